#include "CopyBatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "BatchCommit.h"
#include "BatchPlan.h"
#include "IdStatus.h"
#include "SignalHold.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

constexpr std::size_t kMarkerSize = IndexRecord::kMarkerSize;
const std::string kChecking(text::kChecking);
const std::string kError(text::kError);
#ifdef EDQUOT
const std::error_code kQuotaExceeded(EDQUOT, std::generic_category());
#else
const std::error_code kQuotaExceeded;  // never a cause: causes are errors
#endif

std::string Text(std::string_view said) { return std::string(said); }

struct Ids {
    AnimationId oldId;
    AnimationId newId;
};

using Reason = Outcome::Reason;

// A refusal told in an error box.
Outcome Refusal(Reason reason, std::string text, std::string caption = kError,
                std::optional<std::size_t> item = std::nullopt, std::error_code cause = {}) {
    Outcome refused = ErrorRefusal(reason, text, caption);
    refused.item = item;
    refused.cause = cause;
    return refused;
}

// Opens the file for a batch. An open that fails is told without a box of
// the operation's own, as the open error's report is the program's.
std::variant<std::unique_ptr<IndexFile>, Outcome> OpenFile(const std::string& path, const IndexFileOpener& open) {
    try {
        return open(path);
    } catch (const FileOpenError& e) {
        Outcome refused = Refusal(Reason::CannotOpen, e.what(), {}, std::nullopt, e.Cause());
        refused.box = Outcome::Box::None;
        return refused;
    }
}

using Lines = std::vector<std::string>;

// The refusal with the lines the log shows for it.
Outcome WithLog(Outcome refused, Lines log) {
    refused.log = std::move(log);
    return refused;
}

// Plans a batch by calling `planItem` for each item in turn, which returns a
// refusal or nothing. A file that cannot be read, or memory that runs out,
// refuses the batch; `at` tells which item was being planned.
template <typename PlanItem>
std::optional<Outcome> PlanEach(std::size_t count, Plan& plan, PlanItem planItem) {
    std::size_t at = 0;
    try {
        for (; at < count; ++at) {
            if (std::optional<Outcome> refused = planItem(at)) {
                refused->item = at;
                return refused;
            }
        }
    } catch (const ReadError& e) {
        return Refusal(Reason::Unreadable, text::WithCause(e.what(), e.Cause()), kError, at, e.Cause());
    } catch (const std::bad_alloc&) {
        plan.DropBytes();
        return Refusal(Reason::CheckFailed, Text(text::kTooLarge));
    }
    return std::nullopt;
}

// The box of a write that failed, with the system's cause.
void TellFailure(Outcome& outcome) {
    if (outcome.state != Outcome::State::Undone && outcome.state != Outcome::State::Unknown) return;
    outcome.box = Outcome::Box::Error;
    outcome.caption = kError;
    if (outcome.state == Outcome::State::Unknown) {
        outcome.text = text::StateUnknown(outcome.cause);
    } else if (outcome.cause == FileError::Replaced) {
        outcome.text = Text(text::kReplaced);
    } else {
        outcome.text = text::CannotWrite(outcome.cause);
    }
}

// The lines the log shows of a batch that stopped before it wrote: Begun
// from the open on, Stopped once an item's checks refused it. A kind without
// lines of its own shows none.
template <typename Kind>
Lines Begun(const Kind& kind) {
    if constexpr (requires { kind.Begun(); }) return kind.Begun();
    return {};
}
template <typename Kind>
Lines Stopped(const Kind& kind) {
    if constexpr (requires { kind.Stopped(); }) return kind.Stopped();
    return {};
}

// Writes the plan, unless this is a dry run, and has `kind` tell what became
// of each item. Signals wait from the backup, or the first write, until the
// file is settled.
template <typename Kind>
Outcome Settle(IndexFile& file, Plan& plan, BatchMode mode, const Kind& kind, const std::string& path,
               const BackupRequest& backup) {
    Outcome outcome;
    KeptBackup kept;
    if (mode == BatchMode::Write && !plan.Changes().empty()) {
        const SignalHold hold;
        // Inside the hold, so that a signal never leaves half a backup.
        kept = KeepBackup(path, file, backup);
        if (kept.failure) {
            return WithLog(
                Refusal(Reason::CheckFailed, text::CannotBackUp(kept.failure), kError, std::nullopt, kept.failure),
                Begun(kind));
        }
        const CommitResult committed = Commit(file, plan);
        outcome.state = committed.state;
        outcome.cause = committed.state == BatchState::Done ? committed.closed : committed.failure;
    }
    plan.DropBytes();
    // The file is settled: from here on nothing may turn into a failure.
    Lines& log = outcome.log.emplace();
    try {
        // First, as it was made before anything was written.
        if (!kept.path.empty()) log.push_back(text::KeptBackupLine(kept.path));
        kind.Tell(outcome, plan, mode, log);
        if (outcome.state == Outcome::State::Done && outcome.cause)
            log.push_back(text::ClosingFailedLine(outcome.cause));
    } catch (const std::bad_alloc&) {
        outcome.logCut = true;
    }
    TellFailure(outcome);
    return outcome;
}

// Whether a place the batch tried to write holds none of it: the system took
// none of its bytes with an error by which it refuses a write whole (a size
// limit, a full disk), and it was put back. Any other error may come after
// the bytes landed, as on a network file system.
bool WroteNothing(const Place& place, std::size_t written, std::error_code cause) {
    if (!place.Tried()) return true;
    const bool refusedWhole =
        cause == std::errc::file_too_large || cause == std::errc::no_space_on_device || cause == kQuotaExceeded;
    return written == 0 && place.putBack && refusedWhole;
}

// After a failed write, what became of one ID's place, of whose bytes the
// system took `written`.
std::string UndoLine(const Place& place, std::size_t written, std::error_code cause, AnimationId id) {
    if (WroteNothing(place, written, cause)) return text::NothingWrittenLine(id);
    if (place.putBack) return text::UndoneLine(id);
    return text::NotUndoneLine(id);
}

std::optional<Outcome> RefusedForNoFile(const std::string& path) {
    if (IsExistingFile(PathFromUtf8(path))) return std::nullopt;
    return Refusal(Reason::NoFile, Text(text::kNoFile));
}

// The lines a copy logs once it has passed each check.
std::string BandLine(Ids ids) { return std::string(BandLogLine(BandOf(ids.oldId))); }
std::string ReadLine(Ids ids) { return text::ReadLine(BlockOf(ids.oldId).ByteLength(), ids.oldId); }
std::string SeekLine(Ids ids) { return text::SeekLine(BlockOf(ids.newId).ByteOffset()); }

// A longer old block is cut to the new ID's own block, so the IDs after it
// keep their records.
std::size_t CopyLength(Ids ids) { return std::min(BlockOf(ids.oldId).ByteLength(), BlockOf(ids.newId).ByteLength()); }

// Checks one copy on the file as the batch will have made it, and plans it:
// the new ID must be free, the old block wholly inside the file. Returns the
// refusal, if any; `newIdFree` tells whether the first check passed. Throws
// ReadError.
std::optional<Outcome> CheckAndPlan(Plan& plan, Ids ids, std::vector<std::byte>& buffer, bool& newIdFree) {
    newIdFree = FirstRecordEmpty(plan, ids.newId);
    if (!newIdFree) {
        const bool beyond = BlockOf(ids.newId).MarkerEnd() > plan.Size();
        return Refusal(beyond ? Reason::NewIdBeyondEnd : Reason::CheckFailed, Text(text::kInUse),
                       Text(text::kInUseCaption));
    }
    buffer.resize(BlockOf(ids.oldId).ByteLength());
    const Transfer read = plan.ReadAt(BlockOf(ids.oldId).ByteOffset(), buffer);
    if (read.Failed()) throw ReadError(read.error);
    // A block cut short by the end of the file would reach the new ID padded
    // with zeros: refuse it before anything is written.
    if (read.count < buffer.size()) return Refusal(Reason::CheckFailed, Text(text::kOldBeyondEnd));
    plan.Write(BlockOf(ids.newId).ByteOffset(), std::span(buffer).first(CopyLength(ids)));
    return std::nullopt;
}

// How many of a copy's bytes reached the file, by both its writes together.
std::size_t WrittenBy(const Place& place, Ids ids) {
    return std::min(place.bodyWritten, CopyLength(ids) - kMarkerSize) + place.markerWritten;
}

// The skeleton every batch shares: a file must be at the path, then the
// edge's refusal of what it read is told, if it made one, before the file is
// opened, once; every item is checked and planned (a refusal stops the batch
// before anything is written), then the plan is written and the log tells
// what became of each item. `Kind` says what makes the batch a copy or a
// clear; a kind without lines before its writes leaves out Begun and
// Stopped.
template <typename Kind>
Outcome RunBatch(const std::string& path, Kind& kind, const std::optional<Outcome>& edgeRefused, BatchMode mode,
                 const IndexFileOpener& open, const BackupRequest& backup) {
    if (std::optional<Outcome> refused = RefusedForNoFile(path)) return *refused;
    if (edgeRefused) return *edgeRefused;
    std::variant<std::unique_ptr<IndexFile>, Outcome> opened = OpenFile(path, open);
    if (Outcome* refused = std::get_if<Outcome>(&opened)) return WithLog(std::move(*refused), Begun(kind));
    const std::unique_ptr<IndexFile> file = std::move(std::get<std::unique_ptr<IndexFile>>(opened));
    Plan plan(*file);
    std::optional<Outcome> refused =
        PlanEach(kind.Count(), plan, [&](std::size_t at) { return kind.PlanItem(plan, at); });
    if (refused) return WithLog(std::move(*refused), Stopped(kind));
    return Settle(*file, plan, mode, kind, path, backup);
}

// Copies of blocks, pair by pair.
class Copies {
public:
    explicit Copies(std::span<const IdPair> pairs) {
        ids_.reserve(pairs.size());
        for (const IdPair& pair : pairs) ids_.push_back({pair.oldId.Value(), pair.newId.Value()});
    }

    // Once the file is found, the log says what is checked first.
    static Lines Begun() { return {kChecking}; }
    std::size_t Count() const { return ids_.size(); }
    std::optional<Outcome> PlanItem(Plan& plan, std::size_t at) {
        checking_ = at;
        newIdFree_ = false;
        return CheckAndPlan(plan, ids_[at], buffer_, newIdFree_);
    }
    // A batch that stops shows the lines of the pair that stopped it, as a
    // single copy does: its band once its new ID was found free.
    Lines Stopped() const {
        if (!newIdFree_) return Begun();
        return {kChecking, BandLine(ids_[checking_])};
    }
    // One that is written shows every pair's lines.
    void Tell(const Outcome& outcome, const Plan& plan, BatchMode mode, Lines& log) const {
        for (const Ids& pair : ids_) {
            log.insert(log.end(), {kChecking, BandLine(pair), ReadLine(pair), SeekLine(pair)});
            if (mode == BatchMode::DryRun) {
                log.push_back(text::WouldWriteLine(CopyLength(pair), pair.newId));
                continue;
            }
            const Place& place = plan.At(BlockOf(pair.newId).ByteOffset());
            const std::size_t written = WrittenBy(place, pair);
            if (outcome.state == Outcome::State::Done) {
                log.push_back(text::WroteLine(written, pair.newId));
                continue;
            }
            if (!WroteNothing(place, written, outcome.cause)) log.push_back(text::WroteLine(written, pair.newId));
            log.push_back(UndoLine(place, written, outcome.cause, pair.newId));
        }
    }

private:
    std::vector<Ids> ids_;
    std::size_t checking_ = 0;  // the pair being checked
    bool newIdFree_ = false;
    std::vector<std::byte> buffer_;
};

// IDs made free again, one by one. Each line of the log says what the ID's
// marker held, so that a mistaken clear can be put back by hand.
class Clears {
public:
    explicit Clears(std::span<const AnimationId> ids) : ids_(ids), items_(ids.size()) {}

    std::size_t Count() const { return ids_.size(); }
    std::optional<Outcome> PlanItem(Plan& plan, std::size_t at) {
        const AnimationBlock block = BlockOf(ids_[at]);
        if (block.MarkerEnd() > plan.SizeAtOpen()) return Refusal(Reason::CheckFailed, Text(text::kIdBeyondEnd));
        Item& item = items_[at];
        const Transfer read = plan.ReadAt(block.ByteOffset(), item.marker);
        if (read.Failed()) throw ReadError(read.error);
        item.wasFree = IndexRecord::IsEmptyMarker(item.marker);
        item.clearedBefore = item.wasFree && plan.Changes().contains(block.ByteOffset());
        if (!item.wasFree) plan.Write(block.ByteOffset(), IndexRecord::kEmptyMarker);
        return std::nullopt;
    }
    void Tell(const Outcome& outcome, const Plan& plan, BatchMode mode, Lines& log) const {
        for (std::size_t i = 0; i < ids_.size(); ++i) log.push_back(Line(outcome, plan, mode, i));
    }

private:
    struct Item {
        std::array<std::byte, kMarkerSize> marker{};  // as the batch finds it at its turn
        bool wasFree = false;
        bool clearedBefore = false;  // free at its turn because an earlier item clears it
    };

    std::string Line(const Outcome& outcome, const Plan& plan, BatchMode mode, std::size_t i) const {
        const AnimationId id = ids_[i];
        const Item& item = items_[i];
        // An ID that an earlier item clears is free at its turn only if the
        // batch is made: a failed one left it as it was.
        const bool changed = !item.wasFree || item.clearedBefore;
        if (mode == BatchMode::Write && outcome.state != Outcome::State::Done && changed) {
            const Place& place = plan.At(BlockOf(id).ByteOffset());
            return UndoLine(place, place.markerWritten, outcome.cause, id);
        }
        if (item.clearedBefore && mode == BatchMode::DryRun) return text::WouldBeFreeLine(id);
        if (item.wasFree) return text::AlreadyFreeLine(id);
        if (mode == BatchMode::DryRun) return text::WouldClearLine(id, item.marker);
        return text::ClearedLine(id, item.marker);
    }

    std::span<const AnimationId> ids_;
    std::vector<Item> items_;
};

}  // namespace

Outcome CopyAnimationBlocks(const std::string& path, const TypedItems<IdPair>& pairs, BatchMode mode,
                            const IndexFileOpener& open, const BackupRequest& backup) {
    Copies copies(pairs.items);
    return RunBatch(path, copies, pairs.refused, mode, open, backup);
}

Outcome CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs, BatchMode mode,
                            const IndexFileOpener& open, const BackupRequest& backup) {
    return CopyAnimationBlocks(path, ReadPairs(pairs), mode, open, backup);
}

Outcome ClearAnimationIds(const std::string& path, const TypedItems<TypedId>& ids, BatchMode mode,
                          const IndexFileOpener& open, const BackupRequest& backup) {
    std::vector<AnimationId> values;
    values.reserve(ids.items.size());
    for (const TypedId& id : ids.items) values.push_back(id.Value());
    Clears clears(values);
    return RunBatch(path, clears, ids.refused, mode, open, backup);
}

Outcome ClearAnimationIds(const std::string& path, const std::vector<AnimationId>& ids, BatchMode mode,
                          const IndexFileOpener& open, const BackupRequest& backup) {
    Clears clears(ids);
    return RunBatch(path, clears, std::nullopt, mode, open, backup);
}

}  // namespace animidx
