// What the file says of one ID: whether a copy takes it as the new ID, and
// whether as the old one.
#pragma once

#include <cstddef>
#include <span>

#include "AnimationIndex.h"
#include "IndexFile.h"

namespace animidx {

// A copy takes an ID as the new ID when its first record's marker lies inside
// the file and is empty; it may then extend the file. It takes an ID as the
// old ID when its whole block lies inside the file.
enum class IdStatus {
    Free,          // empty marker, whole block inside: new or old
    FreePartial,   // empty marker, block runs past the end: new only
    InUse,         // marker not empty, whole block inside: old only
    InUsePartial,  // marker not empty, block runs past the end: neither
    BeyondEnd,     // the marker does not lie wholly inside the file: neither
};

// Whether the ID's first record begins with the empty marker. A marker that
// does not lie wholly inside the file does not. Throws ReadError.
bool FirstRecordEmpty(FileReader& file, AnimationId id);

// Throws ReadError, also for a read that ends before the size at the open.
IdStatus StatusOf(IndexFile& file, AnimationId id);

// The status of an ID from what a file holds of its block: the bytes of it
// that lie inside the file, from its start on.
IdStatus StatusOfHeld(AnimationId id, std::span<const std::byte> held);

}  // namespace animidx
