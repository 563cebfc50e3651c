// Which IDs of an index file are free to receive a copy, band by band.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "AnimationIndex.h"
#include "IndexFile.h"

namespace animidx {

// How much a scan reads at a time: large enough that the calls cost nothing
// next to the copying, small enough to stay in the processor's caches.
inline constexpr std::size_t kScanBufferBytes = 256 * 1024;

// The free IDs of a band, as runs of consecutive IDs in ascending order.
// Reads the file front to back in pieces as large as `buffer`, which must
// hold at least one block of the band. Throws ReadError.
std::vector<IdRange> FreeRanges(IndexFile& file, AnimationBand band, std::span<std::byte> buffer);

}  // namespace animidx
