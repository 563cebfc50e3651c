#include "CopyBatch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "IdStatus.h"
#include "ProcessStart.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

constexpr std::size_t kMarkerSize = IndexRecord::kMarkerSize;
constexpr std::array<std::byte, kMarkerSize> kEmptyMarker{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                                          std::byte{0xFF}};
const std::string kChecking = "Checking if new Animation ID is in use";
const std::string kError = "Error";

struct Ids {
    AnimationId oldId;
    AnimationId newId;
};

// Memory for the bytes of many places, taken in pieces of a megabyte: one
// allocation for hundreds of blocks, and nothing moves once taken.
class Arena {
public:
    std::span<std::byte> Take(std::size_t size) {
        if (size > room_) {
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
    void Clear() {
        pieces_.clear();
        next_ = nullptr;
        room_ = 0;
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::unique_ptr<std::byte[]>> pieces_;
    std::byte* next_ = nullptr;
    std::size_t room_ = 0;
};

// A place in the file that the batch changes: the start of one ID's block.
struct Place {
    std::span<std::byte> bytes;   // what the batch puts there
    std::span<std::byte> before;  // what was there; shorter where the file ended
    std::size_t bodyWritten = 0;  // of the bytes after the marker, how many reached the file
    std::size_t markerWritten = 0;
};
using Places = std::map<std::int64_t, Place>;

// The file as it will be once the changes planned so far are written, so that
// each change of a batch is checked as if those before it were made. Each
// changed place is held once, with what it held before.
class Plan : public FileReader {
public:
    // `keepBefore`: what each place held is kept, to be put back; a dry run
    // needs none of it.
    Plan(IndexFile& file, bool keepBefore) : file_(file), size_(file.Size()), keepBefore_(keepBefore) {}

    Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
        Transfer read = file_.ReadAt(offset, buffer);
        if (read.Failed() || places_.empty()) return read;
        // Up to where the writes will have extended the file, what it does
        // not hold yet reads as zeros, as a hole does.
        const auto inside = std::clamp<std::int64_t>(size_ - offset, 0, static_cast<std::int64_t>(buffer.size()));
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(std::min<std::int64_t>(read.count, inside)),
                  buffer.begin() + inside, std::byte{0});
        read.count = static_cast<std::size_t>(inside);
        // Places never overlap, so only the one that begins before the read
        // and those that begin inside it can reach into it.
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

    // Plans `bytes` at the start of an ID's block. A later change of the same
    // ID writes over the earlier one, as it would on the disk. Throws
    // ReadError when what was there cannot be read.
    void Put(std::int64_t offset, std::span<const std::byte> bytes) {
        Place& place = places_[offset];
        if (bytes.size() > place.bytes.size()) {
            place.bytes = arena_.Take(bytes.size());  // wholly written below
            if (keepBefore_) {
                place.before = arena_.Take(bytes.size());
                const Transfer read = file_.ReadAt(offset, place.before);
                if (read.Failed()) throw ReadError(read.error);
                place.before = place.before.first(read.count);
            }
        }
        std::copy(bytes.begin(), bytes.end(), place.bytes.begin());
        size_ = std::max(size_, offset + static_cast<std::int64_t>(place.bytes.size()));
    }

    Places& Changes() { return places_; }
    // Once written, only the counts are needed: the memory goes back for the log.
    void DropBytes() {
        for (auto& [offset, place] : places_) place.bytes = place.before = {};
        arena_.Clear();
    }
    const Place& At(std::int64_t offset) const { return places_.at(offset); }
    bool Grows() const { return size_ > file_.Size(); }

private:
    IndexFile& file_;
    std::int64_t size_;
    bool keepBefore_;
    Places places_;
    Arena arena_;
};

// Writes the places so that a failure or a crash at any point leaves each
// changed ID either as it was or wholly changed: first everything after the
// markers, flushed, then the markers, flushed. Only its marker makes an ID
// "in use", and a marker is four bytes at a multiple of twelve, so it never
// straddles a disk sector: it reaches the disk whole or not at all. Returns
// the first failure.
std::error_code WriteAll(IndexFile& file, Places& places) {
    bool bodies = false;
    for (auto& [offset, place] : places) {
        if (place.bytes.size() <= kMarkerSize) continue;
        bodies = true;
        const Transfer body =
            file.WriteAt(offset + static_cast<std::int64_t>(kMarkerSize), std::span(place.bytes).subspan(kMarkerSize));
        place.bodyWritten = body.count;
        if (body.Failed()) return body.error;
    }
    if (bodies) {
        if (const std::error_code flush = file.Sync()) return flush;
    }
    for (auto& [offset, place] : places) {
        const Transfer marker = file.WriteAt(offset, std::span(place.bytes).first(kMarkerSize));
        place.markerWritten = marker.count;
        if (marker.Failed()) return marker.error;
    }
    if (const std::error_code flush = file.Sync()) return flush;
    // Written and flushed, but into the file the path named at the open.
    return file.CheckStillAtPath();
}

// Puts back what the writes reached of each place, and the file's size. The
// markers go first, flushed, so that a power cut while this runs leaves no
// copied ID marked in use over a block that is only partly there. What no
// write reached is left alone: on a full disk or at a size limit, writing
// there would only fail again. False when any step failed.
bool Restore(IndexFile& file, const Places& places, bool grew) {
    bool restored = true;
    const auto putBack = [&](std::int64_t offset, const Place& place, std::size_t from, std::size_t reached) {
        const std::size_t to = std::min(from + reached, place.before.size());
        if (to <= from) return;
        const std::span<const std::byte> before = place.before.subspan(from, to - from);
        restored = !file.WriteAt(offset + static_cast<std::int64_t>(from), before).Failed() && restored;
    };
    bool markers = false;
    for (const auto& [offset, place] : places) {
        markers = markers || place.markerWritten > 0;
        putBack(offset, place, 0, place.markerWritten);
    }
    if (markers) restored = !file.Sync() && restored;
    for (const auto& [offset, place] : places) putBack(offset, place, kMarkerSize, place.bodyWritten);
    if (grew) restored = !file.Truncate(file.Size()) && restored;
    return !file.Sync() && restored;
}

// Writes the plan and closes the file. Anything short of every change on the
// disk is undone.
Outcome Write(IndexFile& file, Plan& plan) {
    const std::error_code failure = WriteAll(file, plan.Changes());
    if (!failure) return {Outcome::State::Done, file.Close(), std::nullopt};
    const bool restored = Restore(file, plan.Changes(), plan.Grows());
    file.Close();
    return {restored ? Outcome::State::Unchanged : Outcome::State::Unknown, failure, std::nullopt};
}

// A close that failed once everything was on the disk is a warning in the
// log, not a failure.
void WarnOfClose(const Outcome& outcome, Log& log) {
    if (outcome.state != Outcome::State::Done || !outcome.cause) return;
    log.Append("Warning: closing anim.idx failed (" + outcome.cause.message() +
               ") after everything had reached the disk");
}

// The box of a write that failed.
void ReportFailure(const Outcome& outcome, MessageSink& sink) {
    if (outcome.state == Outcome::State::Unchanged) sink.ErrorBox("Could not write to anim.idx!", kError);
    if (outcome.state == Outcome::State::Unknown) {
        sink.ErrorBox(
            "Could not write to anim.idx, nor put back what was there: its state is unknown. "
            "\"animidx-cli info\" shows it.",
            kError);
    }
}

Outcome Refusal(std::optional<std::size_t> item, std::error_code cause = {}) {
    return {Outcome::State::Refused, cause, item};
}

void TooLarge(MessageSink& sink) { sink.ErrorBox("Not enough memory for a batch this large", kError); }

bool NoFileAt(const std::string& path, MessageSink& sink) {
    if (IsExistingFile(PathFromUtf8(path))) return false;
    sink.ErrorBox("Could not open anim.idx!", kError);
    return true;
}

std::optional<Ids> ParseIds(const CopyPair& pair, MessageSink& sink) {
    const auto oldId = ParseAnimationId(pair.oldIdText);
    if (!oldId) {
        sink.NoticeBox("Enter a valid Animation ID");
        return std::nullopt;
    }
    const auto newId = ParseAnimationId(pair.newIdText);
    if (!newId) {
        sink.NoticeBox("Enter a valid new Animation ID");
        return std::nullopt;
    }
    return Ids{*oldId, *newId};
}

// The lines a copy logs once it has passed each check.
std::string BandLine(Ids ids) { return std::string(BandLogLine(BandOf(ids.oldId))); }
std::string ReadLine(Ids ids) {
    return "Read " + std::to_string(BlockOf(ids.oldId).ByteLength()) + " bytes of index-data for cID " +
           std::to_string(ids.oldId);
}
std::string SeekLine(Ids ids) {
    return "Seeking to " + std::to_string(BlockOf(ids.newId).ByteOffset()) + " for writing";
}

// A longer old block is cut to the new ID's own block, so the IDs after it
// keep their records.
std::size_t CopyLength(Ids ids) { return std::min(BlockOf(ids.oldId).ByteLength(), BlockOf(ids.newId).ByteLength()); }

// The checks of one copy on the file as the batch will have made it, with
// their log lines: the new ID must be free, the old block wholly inside the
// file. Plans the copy, or shows the box of its refusal. Throws ReadError.
bool Check(Plan& plan, Ids ids, std::vector<std::byte>& buffer, Log& log, MessageSink& sink) {
    if (!FirstRecordEmpty(plan, ids.newId)) {
        sink.ErrorBox("The new Animation ID is already in use!", "New Animation ID is in use!");
        return false;
    }
    log.Append(BandLine(ids));
    buffer.resize(BlockOf(ids.oldId).ByteLength());
    const Transfer read = plan.ReadAt(BlockOf(ids.oldId).ByteOffset(), buffer);
    if (read.Failed()) throw ReadError(read.error);
    // A block cut short by the end of the file would reach the new ID padded
    // with zeros: refuse it before anything is written.
    if (read.count < buffer.size()) {
        sink.ErrorBox("The old Animation ID lies beyond the end of anim.idx!", kError);
        return false;
    }
    plan.Put(BlockOf(ids.newId).ByteOffset(), std::span(buffer).first(CopyLength(ids)));
    log.Append(ReadLine(ids));
    log.Append(SeekLine(ids));
    return true;
}

void AppendAll(Log& log, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) log.Append(line);
}

// How many of a copy's bytes reached the file, by both its writes together.
std::size_t WrittenBy(const Plan& plan, Ids ids) {
    const Place& place = plan.At(BlockOf(ids.newId).ByteOffset());
    return std::min(place.bodyWritten, CopyLength(ids) - kMarkerSize) + place.markerWritten;
}

}  // namespace

Outcome CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs, Log& log, MessageSink& sink,
                            CopyMode mode, const IndexFileOpener& open) {
    if (NoFileAt(path, sink)) return Refusal(std::nullopt);
    std::vector<Ids> ids;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::optional<Ids> parsed = ParseIds(pairs[i], sink);
        if (!parsed) return Refusal(i);
        ids.push_back(*parsed);
    }

    // A batch that stops shows the lines of the pair that stopped it, as a
    // single copy does; one that is written shows every pair's lines.
    LineLog lines;
    const auto stop = [&] {
        log.Clear();
        AppendAll(log, lines.lines);
    };
    log.Clear();
    log.Append(kChecking);
    const std::unique_ptr<IndexFile> file = open(path);
    Plan plan(*file, mode == CopyMode::Write);
    std::vector<std::byte> buffer;
    std::size_t at = 0;
    try {
        for (; at < ids.size(); ++at) {
            lines.Clear();
            lines.Append(kChecking);
            if (!Check(plan, ids[at], buffer, lines, sink)) {
                stop();
                return Refusal(at);
            }
        }
    } catch (const ReadError& e) {
        stop();
        sink.ErrorBox(e.what(), kError);
        return Refusal(at, e.Cause());
    } catch (const std::bad_alloc&) {
        plan.DropBytes();
        stop();
        TooLarge(sink);
        return Refusal(std::nullopt);
    }

    Outcome outcome;
    {
        // Signals wait until the batch is on the disk or undone and its log
        // written, but not for a box, which waits for the user.
        const SignalHold hold;
        if (mode == CopyMode::Write) outcome = Write(*file, plan);
        plan.DropBytes();
        // The file is settled: from here on nothing may turn into a failure.
        try {
            log.Clear();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                for (const std::string& line : {kChecking, BandLine(ids[i]), ReadLine(ids[i]), SeekLine(ids[i])})
                    log.Append(line);
                const std::string newId = std::to_string(ids[i].newId);
                if (mode == CopyMode::DryRun) {
                    log.Append("Dry run: would write " + std::to_string(CopyLength(ids[i])) +
                               " bytes of index-data to cID " + newId + "; nothing was written");
                } else {
                    log.Append("Wrote " + std::to_string(WrittenBy(plan, ids[i])) + " bytes of index-data to cID " +
                               newId);
                }
            }
            WarnOfClose(outcome, log);
        } catch (const std::bad_alloc&) {
            outcome.logCut = true;
        }
    }
    ReportFailure(outcome, sink);
    return outcome;
}

Outcome ClearAnimationIds(const std::string& path, const std::vector<AnimationId>& ids, Log& log, MessageSink& sink,
                          CopyMode mode, const IndexFileOpener& open) {
    if (NoFileAt(path, sink)) return Refusal(std::nullopt);
    log.Clear();
    const std::unique_ptr<IndexFile> file = open(path);
    Plan plan(*file, mode == CopyMode::Write);
    std::vector<bool> wasFree(ids.size());
    std::size_t at = 0;
    try {
        for (; at < ids.size(); ++at) {
            const AnimationBlock block = BlockOf(ids[at]);
            if (block.MarkerEnd() > file->Size()) {
                sink.ErrorBox("The Animation ID lies beyond the end of anim.idx!", kError);
                return Refusal(at);
            }
            wasFree[at] = FirstRecordEmpty(plan, ids[at]);
            if (!wasFree[at]) plan.Put(block.ByteOffset(), kEmptyMarker);
        }
    } catch (const ReadError& e) {
        sink.ErrorBox(e.what(), kError);
        return Refusal(at, e.Cause());
    } catch (const std::bad_alloc&) {
        TooLarge(sink);
        return Refusal(std::nullopt);
    }

    Outcome outcome;
    {
        const SignalHold hold;
        if (mode == CopyMode::Write && !plan.Changes().empty()) outcome = Write(*file, plan);
        try {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const std::string id = "cID " + std::to_string(ids[i]);
                if (wasFree[i]) {
                    log.Append(id + " is already free");
                } else if (mode == CopyMode::DryRun) {
                    log.Append("Dry run: would clear " + id + "; nothing was written");
                } else if (outcome.state == Outcome::State::Done) {
                    log.Append("Cleared " + id);
                }
            }
            WarnOfClose(outcome, log);
        } catch (const std::bad_alloc&) {
            outcome.logCut = true;
        }
    }
    ReportFailure(outcome, sink);
    return outcome;
}

}  // namespace animidx
