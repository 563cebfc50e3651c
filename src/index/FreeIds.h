// Which IDs of an index file are free to receive a copy.
#pragma once

#include <vector>

#include "AnimationIndex.h"
#include "IndexFile.h"

namespace animidx {

// Free: the first record is empty and the whole block lies inside the file.
// BeyondEnd: the block does not lie wholly inside the file.
enum class IdStatus { Free, InUse, BeyondEnd };

// Whether the ID's first record begins with the empty marker. A marker that
// does not lie wholly inside the file does not.
bool FirstRecordEmpty(IndexFile& file, AnimationId id);

IdStatus StatusOf(IndexFile& file, AnimationId id);

// The free IDs of a band, as runs of consecutive IDs in ascending order.
// Reads the file front to back in large pieces, with a fixed buffer.
std::vector<IdRange> FreeRanges(IndexFile& file, AnimationBand band);

}  // namespace animidx
