// Which IDs of an index file are free to receive a copy, band by band.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "AnimationIndex.h"
#include "IndexFile.h"

namespace animidx {

// How much a scan reads at a time, in one buffer for the whole scan. Measured
// against a plain read of the file in the same pieces: 1 MiB came to 1.07 of
// it, 256 KiB to 1.19 (more calls for the same bytes).
inline constexpr std::size_t kScanBufferBytes = 1024 * 1024;

// The IDs of a band that a copy takes as the new ID, as runs of consecutive
// IDs in ascending order. Reads the file front to back in pieces as large as
// `buffer`. Throws std::invalid_argument when `buffer` holds less than one
// block of the band, ReadError when the file cannot be read or ends before
// its size at the open.
std::vector<IdRange> FreeRanges(IndexFile& file, AnimationBand band, std::span<std::byte> buffer);

}  // namespace animidx
