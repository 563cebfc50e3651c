#include "IdStatus.h"

#include <array>
#include <cstddef>

namespace animidx {
namespace {

// The rule itself: `held` bytes of the block lie inside the file, and those
// begin with the empty marker or not.
IdStatus StatusFrom(const AnimationBlock& block, std::int64_t held, bool emptyMarker) {
    if (held < static_cast<std::int64_t>(IndexRecord::kMarkerSize)) return IdStatus::BeyondEnd;
    const bool inside = held >= static_cast<std::int64_t>(block.ByteLength());
    if (emptyMarker) return inside ? IdStatus::Free : IdStatus::FreePartial;
    return inside ? IdStatus::InUse : IdStatus::InUsePartial;
}

}  // namespace

bool FirstRecordEmpty(FileReader& file, AnimationId id) {
    std::array<std::byte, IndexRecord::kMarkerSize> marker{};
    return ReadOrThrow(file, BlockOf(id).ByteOffset(), marker) == marker.size() && IndexRecord::IsEmptyMarker(marker);
}

IdStatus StatusOf(IndexFile& file, AnimationId id) {
    const AnimationBlock block = BlockOf(id);
    const std::int64_t held = file.Size() - block.ByteOffset();
    // A marker beyond the end is not read.
    FileAsOpened reader(file);
    return StatusFrom(block, held,
                      held >= static_cast<std::int64_t>(IndexRecord::kMarkerSize) && FirstRecordEmpty(reader, id));
}

IdStatus StatusOfHeld(AnimationId id, std::span<const std::byte> held) {
    const bool empty =
        held.size() >= IndexRecord::kMarkerSize && IndexRecord::IsEmptyMarker(held.first<IndexRecord::kMarkerSize>());
    return StatusFrom(BlockOf(id), static_cast<std::int64_t>(held.size()), empty);
}

}  // namespace animidx
