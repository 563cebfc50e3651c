/*
 * Turns typed text into ID values that each carry the index of their source word, so that a
 * message can quote it later. Both readers parse before they store, so refused text leaves the
 * word list as it was. ReadPairs builds on Read and stops at the first text that fails.
 */
#include "TypedIds.h"

#include "Texts.h"

namespace animidx {

std::optional<TypedId> TypedWords::Read(std::string_view text) {
    const std::optional<AnimationId> value = ParseAnimationId(text);
    if (!value) return std::nullopt;
    words_.emplace_back(text);
    return TypedId(*value, words_.size() - 1);
}

RangeRead TypedWords::ReadRange(std::string_view text, std::vector<TypedId>& ids) {
    // The search starts at index 1, so a leading "-" is never the separator; "C9-CF" splits at 2
    // and gives seven IDs sharing one word.
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string_view::npos || dash + 1 == text.size()) return RangeRead::NoRange;
    const std::optional<AnimationId> first = ParseAnimationId(text.substr(0, dash));
    const std::optional<AnimationId> last = ParseAnimationId(text.substr(dash + 1));
    if (!first || !last) return RangeRead::NotAnId;
    if (*last < *first) return RangeRead::Backwards;
    // The IDs before the text, so that a failed allocation keeps nothing.
    ids.reserve(ids.size() + static_cast<std::size_t>(*last - *first) + 1);
    words_.emplace_back(text);
    for (AnimationId id = *first; id <= *last; ++id) ids.push_back(TypedId(id, words_.size() - 1));
    return RangeRead::Range;
}

TypedItems<IdPair> ReadPairs(std::span<const CopyPair> pairs) {
    TypedItems<IdPair> read;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::optional<TypedId> oldId = read.words.Read(pairs[i].oldIdText);
        // Read only once the old ID has parsed, so when both are bad the old one is reported.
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
