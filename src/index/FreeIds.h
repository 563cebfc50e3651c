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
// does not lie wholly inside the file does not. Throws ReadError.
bool FirstRecordEmpty(FileReader& file, AnimationId id);

// Throws ReadError.
IdStatus StatusOf(IndexFile& file, AnimationId id);

// How much a scan reads at a time: large enough that the calls cost nothing
// next to the copying, small enough to stay in the processor's caches.
inline constexpr std::size_t kScanBufferBytes = 256 * 1024;

// The free IDs of a band, as runs of consecutive IDs in ascending order.
// Reads the file front to back in pieces as large as `buffer`, which must
// hold at least one block of the band. Throws ReadError.
std::vector<IdRange> FreeRanges(IndexFile& file, AnimationBand band, std::span<std::byte> buffer);

}  // namespace animidx
