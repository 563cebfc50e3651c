#include "BatchCommit.h"

#include <algorithm>
#include <array>

namespace animidx {
namespace {

constexpr std::size_t kMarkerSize = IndexRecord::kMarkerSize;

std::int64_t At(std::int64_t offset, std::size_t from) { return offset + static_cast<std::int64_t>(from); }

// Whether the marker of `bytes`, a place's start, makes its ID in use.
bool MarkerInUse(std::span<const std::byte> bytes) {
    return bytes.size() >= kMarkerSize && !IndexRecord::IsEmptyMarker(bytes.first<kMarkerSize>());
}

// Whether the records after the marker change.
bool BodyChanges(const Place& place) {
    return place.bytes.size() > kMarkerSize &&
           !std::ranges::equal(place.bytes.subspan(kMarkerSize), place.before.subspan(std::min(kMarkerSize, place.before.size())));
}

// Writes the free records after the file's end, piece by piece, so that a
// kill leaves no record past the old end whose marker is not FF FF FF FF.
std::error_code WriteExtension(IndexFile& file, Extension& extension, std::span<const std::byte> fill) {
    extension.tried = true;
    for (std::int64_t at = extension.from; at < extension.to;) {
        const auto size = static_cast<std::size_t>(std::min<std::int64_t>(extension.to - at, static_cast<std::int64_t>(fill.size())));
        const Transfer piece = file.WriteAt(at, fill.first(size));
        extension.written += static_cast<std::int64_t>(piece.count);
        if (piece.Failed()) return piece.error;
        at += static_cast<std::int64_t>(size);
    }
    return {};
}

// The write order of the README's "The promise and its limits": the markers
// of places in use whose records change go free first, flushed; then the
// free records after the end and the bodies, flushed; then the markers,
// flushed. An ID is so never in use over records that are neither wholly
// the ones it had nor wholly the ones it gets. Returns the first failure.
std::error_code WriteAll(IndexFile& file, Plan& plan) {
    Places& places = plan.Changes();
    bool freed = false;
    for (auto& [offset, place] : places) {
        if (!MarkerInUse(place.before) || !BodyChanges(place)) continue;
        freed = place.freedFirst = place.markerTried = true;
        const Transfer marker = file.WriteAt(offset, IndexRecord::kEmptyMarker);
        place.markerWritten = marker.count;
        if (marker.Failed()) return marker.error;
    }
    if (freed) {
        if (const std::error_code flush = file.Sync()) return flush;
    }
    bool bodies = false;
    if (plan.Extended().Planned()) {
        bodies = true;
        if (const std::error_code failed = WriteExtension(file, plan.Extended(), plan.Fill())) return failed;
    }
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
    bool markers = false;
    for (auto& [offset, place] : places) {
        // A place made free first that stays free holds its marker already.
        if (place.freedFirst && !MarkerInUse(place.bytes)) continue;
        markers = place.markerTried = true;
        const Transfer marker = file.WriteAt(offset, place.bytes.first(kMarkerSize));
        place.markerWritten = marker.count;
        if (marker.Failed()) return marker.error;
    }
    if (markers) {
        if (const std::error_code flush = file.Sync()) return flush;
    }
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

// Writes `bytes` at `offset`; true when the file holds them. A write-back
// the system refuses (a full disk under a hole, a size limit) may be refused
// where the failed write never reached: what reads as it was is as it was.
bool Put(IndexFile& file, std::int64_t offset, std::span<const std::byte> bytes) {
    return !file.WriteAt(offset, bytes).Failed() || ReadsAs(file, offset, bytes);
}

// Writes back the kept bytes [from, to) of a place; true when they are back.
bool PutBack(IndexFile& file, std::int64_t offset, const Place& place, std::size_t from, std::size_t to) {
    to = std::min(to, place.before.size());
    if (to <= from) return true;
    return Put(file, At(offset, from), place.before.subspan(from, to - from));
}

// Puts back what was there wherever a write was tried, since a write that
// reported a failure may still have reached the file, then the file's size.
// The markers go first, flushed, so that a power cut meanwhile never leaves
// a marker in use over a block that is only partly put back; a place that
// was in use before and whose body was tried stays free until its body is
// back, flushed, and gets its marker last. False when any step failed; each
// place says whether it is back.
bool Restore(IndexFile& file, Plan& plan) {
    Places& places = plan.Changes();
    bool markers = false, last = false;
    for (auto& [offset, place] : places) {
        const bool freeUntilBack = place.freedFirst && place.bodyTried;
        if (freeUntilBack) {
            place.putBack = Put(file, offset, IndexRecord::kEmptyMarker);
        } else {
            place.putBack = !place.markerTried || PutBack(file, offset, place, 0, kMarkerSize);
        }
        markers = markers || place.markerTried;
        last = last || freeUntilBack;
    }
    bool settled = !markers || !file.Sync();
    for (auto& [offset, place] : places) {
        if (place.bodyTried)
            place.putBack = PutBack(file, offset, place, kMarkerSize, place.before.size()) && place.putBack;
    }
    if (plan.Grows()) settled = !file.Truncate(file.Size()) && settled;
    settled = !file.Sync() && settled;
    if (last) {
        for (auto& [offset, place] : places) {
            if (place.freedFirst && place.bodyTried)
                place.putBack = PutBack(file, offset, place, 0, kMarkerSize) && place.putBack;
        }
        settled = !file.Sync() && settled;
    }
    bool all = settled;
    for (auto& [offset, place] : places) {
        place.putBack = place.putBack && settled;
        all = all && place.putBack;
    }
    plan.Extended().putBack = settled;
    return all;
}

}  // namespace

CommitResult Commit(IndexFile& file, Plan& plan) {
    const std::error_code failure = WriteAll(file, plan);
    if (!failure) return {BatchState::Done, {}, file.Close()};
    const bool restored = Restore(file, plan);
    file.Close();
    return {restored ? BatchState::Undone : BatchState::Unknown, failure, {}};
}

}  // namespace animidx
