#include "BatchCommit.h"

#include <algorithm>
#include <array>

namespace animidx {
namespace {

constexpr std::size_t kMarkerSize = IndexRecord::kMarkerSize;

std::int64_t At(std::int64_t offset, std::size_t from) { return offset + static_cast<std::int64_t>(from); }

// The write order of the README's "The promise and its limits": the bodies,
// flushed, then the markers, flushed. Returns the first failure.
std::error_code WriteAll(IndexFile& file, Places& places) {
    bool bodies = false;
    for (auto& [offset, place] : places) {
        if (place.bytes.size() <= kMarkerSize) continue;
        bodies = true;
        place.bodyTried = true;
        const Transfer body = file.WriteAt(At(offset, kMarkerSize), place.bytes.subspan(kMarkerSize));
        place.bodyWritten = body.count;
        if (body.Failed()) return body.error;
    }
    if (bodies) {
        if (const std::error_code flush = file.Sync()) return flush;
    }
    for (auto& [offset, place] : places) {
        place.markerTried = true;
        const Transfer marker = file.WriteAt(offset, place.bytes.first(kMarkerSize));
        place.markerWritten = marker.count;
        if (marker.Failed()) return marker.error;
    }
    if (const std::error_code flush = file.Sync()) return flush;
    // Written and flushed, but into the file the path named at the open.
    return file.CheckStillAtPath();
}

// Whether the file holds `expected` at `offset`, read in pieces so that
// nothing is allocated while a failure is undone.
bool ReadsAs(IndexFile& file, std::int64_t offset, std::span<const std::byte> expected) {
    std::array<std::byte, 4096> piece;
    for (std::size_t done = 0; done < expected.size();) {
        const std::size_t size = std::min(piece.size(), expected.size() - done);
        const Transfer read = file.ReadAt(At(offset, done), std::span(piece).first(size));
        if (read.Failed() || read.count != size) return false;
        if (!std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(size),
                        expected.begin() + static_cast<std::ptrdiff_t>(done)))
            return false;
        done += size;
    }
    return true;
}

// Writes back the kept bytes [from, to) of a place; true when they are back.
// A write-back the system refuses (a full disk under a hole, a size limit)
// may be refused where the failed write never reached: what reads as it was
// is as it was.
bool PutBack(IndexFile& file, std::int64_t offset, const Place& place, std::size_t from, std::size_t to) {
    to = std::min(to, place.before.size());
    if (to <= from) return true;
    const std::span<const std::byte> kept = place.before.subspan(from, to - from);
    return !file.WriteAt(At(offset, from), kept).Failed() || ReadsAs(file, At(offset, from), kept);
}

// Puts back what was there wherever a write was tried, since a write that
// reported a failure may still have reached the file, then the file's size.
// The markers go first, flushed, so that a power cut meanwhile never leaves
// a marker in use over a block that is only partly put back. False when any
// step failed; each place says whether it is back.
bool Restore(IndexFile& file, Places& places, bool grew) {
    bool markers = false;
    for (auto& [offset, place] : places) {
        place.putBack = !place.markerTried || PutBack(file, offset, place, 0, kMarkerSize);
        markers = markers || place.markerTried;
    }
    bool settled = !markers || !file.Sync();
    for (auto& [offset, place] : places) {
        if (place.bodyTried)
            place.putBack = PutBack(file, offset, place, kMarkerSize, place.before.size()) && place.putBack;
    }
    if (grew) settled = !file.Truncate(file.Size()) && settled;
    settled = !file.Sync() && settled;
    bool all = settled;
    for (auto& [offset, place] : places) {
        place.putBack = place.putBack && settled;
        all = all && place.putBack;
    }
    return all;
}

}  // namespace

CommitResult Commit(IndexFile& file, Plan& plan) {
    const std::error_code failure = WriteAll(file, plan.Changes());
    if (!failure) return {BatchState::Done, {}, file.Close()};
    const bool restored = Restore(file, plan.Changes(), plan.Grows());
    file.Close();
    return {restored ? BatchState::Undone : BatchState::Unknown, failure, {}};
}

}  // namespace animidx
