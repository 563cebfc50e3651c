#include "FreeIds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace animidx {
namespace {

void AddFree(std::vector<IdRange>& ranges, AnimationId id) {
    if (!ranges.empty() && ranges.back().last == id - 1) {
        ranges.back().last = id;
    } else {
        ranges.push_back({id, id});
    }
}

}  // namespace

std::vector<IdRange> FreeRanges(IndexFile& file, AnimationBand band, std::span<std::byte> buffer) {
    const IdRange ids = IdsOf(band);
    const AnimationBlock firstBlock = BlockOf(ids.first);
    const auto blockBytes = static_cast<std::int64_t>(firstBlock.ByteLength());
    if (static_cast<std::int64_t>(buffer.size()) < blockBytes)
        throw std::invalid_argument("FreeRanges: the buffer must hold at least one block of the band");
    // A copy takes an ID as the new one when its marker lies inside the file,
    // even when the rest of its block does not.
    constexpr auto markerBytes = static_cast<std::int64_t>(IndexRecord::kMarkerSize);
    const std::int64_t room = file.Size() - firstBlock.ByteOffset() - markerBytes;
    const std::int64_t inside = room < 0 ? 0 : room / blockBytes + 1;
    const std::int64_t last = std::min<std::int64_t>(ids.last, ids.first + inside - 1);

    const std::int64_t blocksPerChunk = static_cast<std::int64_t>(buffer.size()) / blockBytes;
    std::vector<IdRange> ranges;
    FileAsOpened asOpened(file);
    for (std::int64_t id = ids.first; id <= last; id += blocksPerChunk) {
        const std::int64_t count = std::min(blocksPerChunk, last - id + 1);
        // The read may stop at the last marker it needs.
        const auto wanted = static_cast<std::size_t>((count - 1) * blockBytes) + IndexRecord::kMarkerSize;
        // Every marker it needs lies inside the size at the open.
        ReadOrThrow(asOpened, BlockOf(static_cast<AnimationId>(id)).ByteOffset(), buffer.first(wanted));
        for (std::int64_t k = 0; k < count; ++k) {
            const auto at = static_cast<std::size_t>(k * blockBytes);
            const std::span<const std::byte, IndexRecord::kMarkerSize> marker(buffer.data() + at,
                                                                              IndexRecord::kMarkerSize);
            if (IndexRecord::IsEmptyMarker(marker)) AddFree(ranges, static_cast<AnimationId>(id + k));
        }
    }
    return ranges;
}

}  // namespace animidx
