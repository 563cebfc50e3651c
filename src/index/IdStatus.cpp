#include "IdStatus.h"

#include <array>
#include <cstddef>

namespace animidx {

bool FirstRecordEmpty(FileReader& file, AnimationId id) {
    std::array<std::byte, IndexRecord::kMarkerSize> marker{};
    if (file.ReadAt(BlockOf(id).ByteOffset(), marker).Failed()) throw ReadError();
    return IndexRecord::IsEmptyMarker(marker);
}

IdStatus StatusOf(IndexFile& file, AnimationId id) {
    if (BlockOf(id).ByteEnd() > file.Size()) return IdStatus::BeyondEnd;
    return FirstRecordEmpty(file, id) ? IdStatus::Free : IdStatus::InUse;
}

}  // namespace animidx
