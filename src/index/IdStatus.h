// What the file says of one ID: whether it is free to receive a copy.
#pragma once

#include "AnimationIndex.h"
#include "IndexFile.h"

namespace animidx {

// Free: the first record is empty and the whole block lies inside the file.
// BeyondEnd: the block does not lie wholly inside the file.
enum class IdStatus { Free, InUse, BeyondEnd };

// Whether the ID's first record begins with the empty marker. A marker that
// does not lie wholly inside the file does not. Throws ReadError.
bool FirstRecordEmpty(FileReader& file, AnimationId id);

// Throws ReadError.
IdStatus StatusOf(IndexFile& file, AnimationId id);

}  // namespace animidx
