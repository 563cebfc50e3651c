#include "BlockDiff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace animidx {
namespace {

constexpr auto kRecordBytes = static_cast<std::int64_t>(IndexRecord::kSize);

constexpr std::size_t kLargestBlock =
    static_cast<std::size_t>(std::ranges::max(kBands, {}, &BandLayout::recordsPerId).recordsPerId) * IndexRecord::kSize;

bool Same(std::span<const std::byte> a, std::span<const std::byte> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// At most `length` of `bytes` from `from` on: what a file holds of a record
// or a block that begins there.
std::span<const std::byte> Part(std::span<const std::byte> bytes, std::size_t from, std::size_t length) {
    if (from >= bytes.size()) return {};
    return bytes.subspan(from, std::min(length, bytes.size() - from));
}

void ReportIfDiffers(AnimationId id, std::span<const std::byte> a, std::span<const std::byte> b,
                     const DifferenceSink& report) {
    const std::int64_t records = DifferingRecords(a, b);
    if (records > 0) report({id, StatusOfHeld(id, a), StatusOfHeld(id, b), records});
}

// One of the two files, read into a buffer of its own.
class Compared {
public:
    Compared(IndexFile& file, ComparedFile which, std::span<std::byte> buffer)
        : file_(file), which_(which), buffer_(buffer) {}

    // What the file holds of `length` bytes from `offset` on: fewer where it
    // ends, and all of those or CompareReadError.
    std::span<const std::byte> Read(std::int64_t offset, std::size_t length) {
        const auto held = static_cast<std::size_t>(
            std::clamp<std::int64_t>(file_.Size() - offset, 0, static_cast<std::int64_t>(length)));
        const std::span<std::byte> into = buffer_.first(held);
        const Transfer read = FileAsOpened(file_).ReadAt(offset, into);
        if (read.Failed()) throw CompareReadError(which_, read.error);
        return into;
    }

    // The end of the hole that holds `offset`: `offset` itself where the
    // file holds data there, and from its end on, where records are absent
    // rather than zeros.
    std::int64_t HoleEnd(std::int64_t offset) {
        if (offset >= file_.Size()) return offset;
        const IndexFile::DataStart data = file_.NextData(offset);
        if (data.error) throw CompareReadError(which_, data.error);
        return data.offset;
    }

private:
    IndexFile& file_;
    ComparedFile which_;
    std::span<std::byte> buffer_;
};

bool Addressable(AnimationId id) { return id >= 0 && id <= kLastAddressableId; }

}  // namespace

std::int64_t DifferingRecords(std::span<const std::byte> a, std::span<const std::byte> b) {
    if (Same(a, b)) return 0;
    std::int64_t differing = 0;
    const std::size_t end = std::max(a.size(), b.size());
    for (std::size_t at = 0; at < end; at += IndexRecord::kSize) {
        if (!Same(Part(a, at, IndexRecord::kSize), Part(b, at, IndexRecord::kSize))) ++differing;
    }
    return differing;
}

void CompareIds(IndexFile& first, IndexFile& second, std::span<const AnimationId> ids, const DifferenceSink& report) {
    if (!std::ranges::all_of(ids, Addressable))
        throw std::invalid_argument("CompareIds: an ID that is not addressable");
    std::array<std::byte, kLargestBlock> firstBuffer, secondBuffer;
    Compared a(first, ComparedFile::First, firstBuffer), b(second, ComparedFile::Second, secondBuffer);
    for (const AnimationId id : ids) {
        const AnimationBlock block = BlockOf(id);
        const std::span<const std::byte> inFirst = a.Read(block.ByteOffset(), block.ByteLength());
        ReportIfDiffers(id, inFirst, b.Read(block.ByteOffset(), block.ByteLength()), report);
    }
}

void CompareAll(IndexFile& first, IndexFile& second, std::span<std::byte> buffer, const DifferenceSink& report) {
    const std::size_t half = buffer.size() / 2;
    if (half < kLargestBlock)
        throw std::invalid_argument("CompareAll: half the buffer must hold a block of every band");
    Compared a(first, ComparedFile::First, buffer.first(half)), b(second, ComparedFile::Second, buffer.subspan(half));
    const std::int64_t longer = std::max(first.Size(), second.Size());
    if (longer == 0) return;
    const AnimationId last = IdOfRecord((longer - 1) / kRecordBytes).value_or(kLastAddressableId);

    for (AnimationId id = 0; id <= last;) {
        const std::int64_t at = BlockOf(id).ByteOffset();
        // Blocks that lie wholly in a hole of both files are equal: go on
        // from the block that holds the first byte past the holes.
        const std::int64_t dataAt = std::min(a.HoleEnd(at), b.HoleEnd(at));
        if (dataAt > at) {
            const std::optional<AnimationId> holder = IdOfRecord(dataAt / kRecordBytes);
            if (!holder || *holder > last) return;
            if (*holder > id) {
                id = *holder;
                continue;
            }
        }
        // Whole blocks of one band at a time, so that none straddles two reads.
        const BandLayout& band = LayoutOf(id);
        const auto blockBytes = static_cast<std::size_t>(band.recordsPerId) * IndexRecord::kSize;
        const std::int64_t count =
            std::min<std::int64_t>({static_cast<std::int64_t>(half / blockBytes), std::int64_t{band.ids.last} - id + 1,
                                    std::int64_t{last} - id + 1});
        const std::size_t length = static_cast<std::size_t>(count) * blockBytes;
        const std::span<const std::byte> inFirst = a.Read(at, length), inSecond = b.Read(at, length);
        if (!Same(inFirst, inSecond)) {
            for (std::int64_t k = 0; k < count; ++k) {
                const std::size_t from = static_cast<std::size_t>(k) * blockBytes;
                ReportIfDiffers(static_cast<AnimationId>(id + k), Part(inFirst, from, blockBytes),
                                Part(inSecond, from, blockBytes), report);
            }
        }
        id = static_cast<AnimationId>(id + count);
    }
}

}  // namespace animidx
