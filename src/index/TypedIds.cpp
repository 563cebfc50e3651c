#include "TypedIds.h"

#include "Texts.h"

namespace animidx {

std::optional<TypedId> TypedWords::Read(std::string_view text) {
    const std::optional<AnimationId> value = ParseAnimationId(text);
    if (!value) return std::nullopt;
    words_.emplace_back(text);
    return TypedId(*value, words_.size() - 1);
}

TypedItems<IdPair> ReadPairs(std::span<const CopyPair> pairs) {
    TypedItems<IdPair> read;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::optional<TypedId> oldId = read.words.Read(pairs[i].oldIdText);
        const std::optional<TypedId> newId = oldId ? read.words.Read(pairs[i].newIdText) : std::nullopt;
        if (!newId) {
            read.refused = NoticeRefusal(Outcome::Reason::InvalidId, oldId ? text::kNewIdInvalid : text::kOldIdInvalid);
            read.refused->item = i;
            return read;
        }
        read.items.push_back({*oldId, *newId});
    }
    return read;
}

}  // namespace animidx
