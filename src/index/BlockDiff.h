// Two index files compared ID by ID: which IDs' blocks differ, and by how
// many records.
//
// Record n of a file is its bytes from n x 12 on, twelve of them or as many
// as the file holds: a last record cut short by the end of the file counts
// as a record of its own length, and from the end on records are absent. A
// record differs between two files when its bytes differ or its lengths do,
// so one present in one file and not wholly in the other differs, and one
// absent from both does not. A hole reads as zeros, as the system reads it.
// An ID's block differs when any of its records does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <system_error>

#include "AnimationIndex.h"
#include "IdStatus.h"
#include "IndexFile.h"

namespace animidx {

struct BlockDifference {
    AnimationId id;
    IdStatus first;        // the ID's status in the first file
    IdStatus second;       // and in the second
    std::int64_t records;  // how many of its records differ: at least one
    bool operator==(const BlockDifference&) const = default;
};

using DifferenceSink = std::function<void(const BlockDifference&)>;

enum class ComparedFile { First, Second };

// A read of one of the two files failed (ReadError's causes, a read that ends
// before the size at the open among them); which one, for the message.
class CompareReadError : public ReadError {
public:
    CompareReadError(ComparedFile file, std::error_code cause) : ReadError(cause), file_(file) {}
    ComparedFile File() const { return file_; }

private:
    ComparedFile file_;
};

// How many records differ between what two files hold of one block, as
// above: what each holds of it may be shorter than the block.
std::int64_t DifferingRecords(std::span<const std::byte> a, std::span<const std::byte> b);

// How much a comparison reads at a time from each file.
inline constexpr std::size_t kCompareBufferBytes = std::size_t{1} << 20;

// Reports each of `ids` whose block differs, in the order given; an ID given
// twice is reported twice. Reads each ID's block once from each file. Throws
// std::invalid_argument for an ID that is not addressable, CompareReadError
// when a file cannot be read. What `report` throws ends the comparison.
void CompareIds(IndexFile& first, IndexFile& second, std::span<const AnimationId> ids, const DifferenceSink& report);

// Reports, in ascending order, each ID whose block differs among those either
// file addresses: every addressable ID any byte of whose block lies inside
// either file, that is from 0 up to the ID whose block holds the longer
// file's last byte (or the last addressable ID, past whose block no byte
// belongs to an ID and none is compared). Reads both files front to back in
// pieces of half of `buffer` each, and skips without reading the ranges that
// are holes in both. Throws std::invalid_argument when half of `buffer` holds
// less than one block of every band, CompareReadError when a file cannot be
// read. What `report` throws ends the comparison.
void CompareAll(IndexFile& first, IndexFile& second, std::span<std::byte> buffer, const DifferenceSink& report);

}  // namespace animidx
