#include "IdStatus.h"

#include <array>
#include <cstddef>

namespace animidx {

bool FirstRecordEmpty(FileReader& file, AnimationId id) {
    std::array<std::byte, IndexRecord::kMarkerSize> marker{};
    const Transfer read = file.ReadAt(BlockOf(id).ByteOffset(), marker);
    if (read.Failed()) throw ReadError(read.error);
    return read.count == marker.size() && IndexRecord::IsEmptyMarker(marker);
}

IdStatus StatusOf(IndexFile& file, AnimationId id) {
    const AnimationBlock block = BlockOf(id);
    if (block.MarkerEnd() > file.Size()) return IdStatus::BeyondEnd;
    const bool inside = block.ByteEnd() <= file.Size();
    FileAsOpened reader(file);
    if (FirstRecordEmpty(reader, id)) return inside ? IdStatus::Free : IdStatus::FreePartial;
    return inside ? IdStatus::InUse : IdStatus::InUsePartial;
}

}  // namespace animidx
