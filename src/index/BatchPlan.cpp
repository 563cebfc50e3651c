/*
 * Keeps a batch's changes in memory over the file as it was opened, so that later reads in the
 * batch see the earlier ones. Write and Extend record what is to change, and ReadAt lays it over
 * the file's own bytes: zeros, then free records, then places, the order in which a commit's
 * writes cover one another. The spans in the places point into the arena, so they last only until
 * DropBytes.
 */
#include "BatchPlan.h"

#include <algorithm>

namespace animidx {

std::span<std::byte> Arena::Take(std::size_t size) {
    if (size > room_) {
        // What is left of the last piece is given up; spans already taken from it stay valid.
        const std::size_t piece = std::max(size, kPiece);
        pieces_.push_back(std::make_unique_for_overwrite<std::byte[]>(piece));
        next_ = pieces_.back().get();
        room_ = piece;
    }
    const std::span<std::byte> taken(next_, size);
    next_ += size;
    room_ -= size;
    return taken;
}

void Arena::Clear() {
    pieces_.clear();
    next_ = nullptr;
    room_ = 0;
}

Transfer Plan::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    Transfer read = FileAsOpened(file_).ReadAt(offset, buffer);
    if (read.Failed() || (places_.empty() && !extension_.Planned())) return read;
    const auto inside = std::clamp<std::int64_t>(size_ - offset, 0, static_cast<std::int64_t>(buffer.size()));
    // With 100 bytes in the file and 160 planned, a read of 100 from 90 gets 10, has bytes 10 to
    // 69 zeroed here, and reports 70.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(std::min<std::int64_t>(read.count, inside)),
              buffer.begin() + inside, std::byte{0});
    read.count = static_cast<std::size_t>(inside);
    const std::int64_t freeFrom = std::clamp(extension_.from - offset, std::int64_t{0}, inside);
    const std::int64_t freeTo = std::clamp(extension_.to - offset, freeFrom, inside);
    std::fill(buffer.begin() + freeFrom, buffer.begin() + freeTo, std::byte{0xFF});
    // Places never overlap, so only the one that begins before the read and
    // those that begin inside it can reach into it.
    auto place = places_.upper_bound(offset);
    if (place != places_.begin()) --place;
    for (; place != places_.end() && place->first < offset + inside; ++place) {
        const std::span<const std::byte> bytes = place->second.bytes;
        const std::int64_t from = std::max(offset, place->first);
        const std::int64_t to = std::min(offset + inside, place->first + static_cast<std::int64_t>(bytes.size()));
        if (from < to) {
            std::copy(bytes.begin() + (from - place->first), bytes.begin() + (to - place->first),
                      buffer.begin() + (from - offset));
        }
    }
    return read;
}

void Plan::Write(std::int64_t offset, std::span<const std::byte> bytes) {
    Place& place = places_[offset];
    // A shorter later change keeps the tail of the earlier one; a longer one takes new memory and
    // reads `before` again, from the file and not the plan.
    if (bytes.size() > place.bytes.size()) {
        place.bytes = arena_.Take(bytes.size());  // wholly written below
        place.before = arena_.Take(bytes.size());
        FileAsOpened asOpened(file_);
        place.before = place.before.first(ReadOrThrow(asOpened, offset, place.before));
    }
    std::copy(bytes.begin(), bytes.end(), place.bytes.begin());
    size_ = std::max(size_, offset + static_cast<std::int64_t>(place.bytes.size()));
}

void Plan::Extend(std::int64_t size) {
    if (size <= std::max(size_, extension_.to)) return;
    // Places planned past the end may lie inside this range: they are written after it.
    extension_.from = file_.Size();
    extension_.to = size;
    size_ = std::max(size_, size);
    // A megabyte at most: the extension is written in pieces of it.
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(size - extension_.from, Arena::kPiece));
    if (fill_.size() < piece) fill_.assign(piece, std::byte{0xFF});
}

void Plan::DropBytes() {
    // The spans go before the memory they point into.
    for (auto& [offset, place] : places_) place.bytes = place.before = {};
    arena_.Clear();
    std::vector<std::byte>().swap(fill_);
}

}  // namespace animidx
