#include "CopyBatch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "BatchCommit.h"
#include "BatchPlan.h"
#include "BlockDiff.h"
#include "IdStatus.h"
#include "SignalHold.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

constexpr std::size_t kMarkerSize = IndexRecord::kMarkerSize;

struct Ids {
    AnimationId oldId;
    AnimationId newId;
};

using Reason = Outcome::Reason;
using Lines = std::vector<std::string>;

// The refusal with the lines the log shows for it.
Outcome WithLog(Outcome refused, Lines log) {
    refused.log = std::move(log);
    return refused;
}

// The refusal of a batch whose file could not be read, with the system's cause.
Outcome Unreadable(std::error_code cause) {
    Outcome refused = ErrorRefusal(Reason::Unreadable, text::WithCause(text::kCannotRead, cause));
    refused.cause = cause;
    return refused;
}

// Opens the file for a batch. An open that fails is told without a box of
// the operation's own, as the open error's report is the program's.
std::variant<std::unique_ptr<IndexFile>, Outcome> OpenFile(const std::string& path, const IndexFileOpener& open) {
    try {
        return open(path);
    } catch (const FileOpenError& e) {
        Outcome refused = ErrorRefusal(Reason::CannotOpen, e.what(), {});
        refused.box = Outcome::Box::None;
        refused.cause = e.Cause();
        return refused;
    }
}

// Plans a batch, item by item: each item's refusal comes with the lines the
// log shows for it. Memory that runs out refuses the batch as a whole, with
// the lines the kind shows once it began.
template <typename Kind>
std::optional<Outcome> PlanEach(Kind& kind, Plan& plan) {
    try {
        for (std::size_t at = 0; at < kind.Count(); ++at) {
            if (std::optional<Outcome> refused = kind.PlanItem(plan, at)) {
                refused->item = at;
                return refused;
            }
        }
    } catch (const std::bad_alloc&) {
        plan.DropBytes();
        return WithLog(ErrorRefusal(Reason::CheckFailed, text::kTooLarge), kind.Begun());
    }
    return std::nullopt;
}

// The box of a write that failed, with the system's cause.
void TellFailure(Outcome& outcome) {
    if (outcome.state != Outcome::State::Undone && outcome.state != Outcome::State::Unknown) return;
    outcome.box = Outcome::Box::Error;
    outcome.caption = text::kError;
    if (outcome.state == Outcome::State::Unknown) {
        outcome.text = text::StateUnknown(outcome.cause);
    } else if (outcome.cause == FileError::Replaced) {
        outcome.text = text::kReplaced;
    } else {
        outcome.text = text::CannotWrite(outcome.cause);
    }
}

// Why the backup failed, and where the last simple backup is when the
// failure moved it.
std::string CannotBackUp(const KeptBackup& kept) {
    std::string said = text::CannotBackUp(kept.failure);
    if (!kept.last.movedTo.empty()) said += text::LastBackupMovedNote(kept.path, kept.last.movedTo);
    if (kept.last.replaced) said += text::LastBackupLostNote(kept.path);
    return said;
}

// Writes the plan, unless this is a dry run, and has `kind` tell what became
// of each item. Signals wait from the backup, or the first write, until the
// file is settled.
template <typename Kind>
Outcome Settle(IndexFile& file, Plan& plan, BatchMode mode, const Kind& kind, const std::string& path,
               const BackupRequest& backup) {
    Outcome outcome;
    KeptBackup kept;
    if (mode == BatchMode::Write && plan.Writes()) {
        const SignalHold hold;
        // Inside the hold, so that a signal never leaves half a backup.
        kept = KeepBackup(path, file, backup);
        if (kept.failure) {
            Outcome refused = ErrorRefusal(Reason::CheckFailed, CannotBackUp(kept));
            refused.cause = kept.failure;
            return WithLog(std::move(refused), kind.Begun());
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
// none of its bytes with an error by which it refuses a write whole, and it
// was put back.
bool WroteNothing(bool tried, bool putBack, std::int64_t written, std::error_code cause) {
    if (!tried) return true;
    return written == 0 && putBack && RefusedWhole(cause);
}
bool WroteNothing(const Place& place, std::size_t written, std::error_code cause) {
    return WroteNothing(place.Tried(), place.putBack, static_cast<std::int64_t>(written), cause);
}

// After a failed write, what became of one ID's place (or of the records a
// batch added after the end), of whose bytes the system took `written`.
std::string UndoLine(bool tried, bool putBack, std::int64_t written, std::error_code cause, AnimationId id) {
    if (WroteNothing(tried, putBack, written, cause)) return text::NothingWrittenLine(id);
    if (putBack) return text::UndoneLine(id);
    return text::NotUndoneLine(id);
}
std::string UndoLine(const Place& place, std::size_t written, std::error_code cause, AnimationId id) {
    return UndoLine(place.Tried(), place.putBack, static_cast<std::int64_t>(written), cause, id);
}

std::optional<Outcome> RefusedForNoFile(const std::string& path) {
    if (IsExistingFile(PathFromUtf8(path))) return std::nullopt;
    return ErrorRefusal(Reason::NoFile, text::kNoFile);
}

// The lines a copy logs once it has passed each check.
std::string BandLine(Ids ids) { return std::string(BandLogLine(BandOf(ids.oldId))); }
std::string ReadLine(Ids ids) { return text::ReadLine(BlockOf(ids.oldId).ByteLength(), ids.oldId); }
std::string SeekLine(Ids ids) { return text::SeekLine(BlockOf(ids.newId).ByteOffset()); }

// A longer old block is cut to the new ID's own block, so the IDs after it
// keep their records.
std::size_t CopyLength(Ids ids) { return std::min(BlockOf(ids.oldId).ByteLength(), BlockOf(ids.newId).ByteLength()); }

// Checks one copy on the file as the batch will have made it, and plans it:
// the new ID must be free, the old block wholly inside the file, and the
// file readable. Returns the refusal, if any, with the lines a single copy
// shows when it stops there: its band, once the new ID was found free.
std::optional<Outcome> CheckAndPlan(Plan& plan, Ids ids, std::vector<std::byte>& buffer) {
    bool newIdFree = false;
    const auto refused = [&](Outcome refusal) {
        Lines log{std::string(text::kChecking)};
        if (newIdFree) log.push_back(BandLine(ids));
        return WithLog(std::move(refusal), std::move(log));
    };
    try {
        newIdFree = FirstRecordEmpty(plan, ids.newId);
        if (!newIdFree) {
            const bool beyond = BlockOf(ids.newId).MarkerEnd() > plan.Size();
            return refused(
                ErrorRefusal(beyond ? Reason::NewIdBeyondEnd : Reason::CheckFailed, text::kInUse, text::kInUseCaption));
        }
        buffer.resize(BlockOf(ids.oldId).ByteLength());
        // A block cut short by the end of the file would reach the new ID padded
        // with zeros: refuse it before anything is written.
        if (ReadOrThrow(plan, BlockOf(ids.oldId).ByteOffset(), buffer) < buffer.size())
            return refused(ErrorRefusal(Reason::CheckFailed, text::kOldBeyondEnd));
        plan.Write(BlockOf(ids.newId).ByteOffset(), std::span(buffer).first(CopyLength(ids)));
    } catch (const ReadError& e) {
        return refused(Unreadable(e.Cause()));
    }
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
// what became of each item. `Kind` says what makes the batch a copy, a
// clear, a restore or an extension: the lines its log shows from the open on
// (Begun), what it checks once the file is open (Prepare, where it has one),
// how to check and plan an item, and what became of each (Tell).
template <typename Kind>
Outcome RunBatch(const std::string& path, Kind& kind, const std::optional<Outcome>& edgeRefused, BatchMode mode,
                 const IndexFileOpener& open, const BackupRequest& backup) {
    if (std::optional<Outcome> refused = RefusedForNoFile(path)) return *refused;
    if (edgeRefused) return *edgeRefused;
    std::variant<std::unique_ptr<IndexFile>, Outcome> opened = OpenFile(path, open);
    if (Outcome* refused = std::get_if<Outcome>(&opened)) return WithLog(std::move(*refused), kind.Begun());
    const std::unique_ptr<IndexFile> file = std::move(std::get<std::unique_ptr<IndexFile>>(opened));
    if constexpr (requires { kind.Prepare(*file); }) {
        if (std::optional<Outcome> refused = kind.Prepare(*file)) return WithLog(*std::move(refused), kind.Begun());
    }
    Plan plan(*file);
    if (std::optional<Outcome> refused = PlanEach(kind, plan)) return *std::move(refused);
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
    static Lines Begun() { return {std::string(text::kChecking)}; }
    std::size_t Count() const { return ids_.size(); }
    // A batch that stops shows the lines of the pair that stopped it, as a
    // single copy does.
    std::optional<Outcome> PlanItem(Plan& plan, std::size_t at) { return CheckAndPlan(plan, ids_[at], buffer_); }
    // One that is written shows every pair's lines.
    void Tell(const Outcome& outcome, const Plan& plan, BatchMode mode, Lines& log) const {
        for (const Ids& pair : ids_) {
            log.insert(log.end(), {std::string(text::kChecking), BandLine(pair), ReadLine(pair), SeekLine(pair)});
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
    std::vector<std::byte> buffer_;
};

// A batch of IDs whose log has one line per ID, each made by the kind's
// Line, and none before it writes: a refused one leaves an empty log.
template <class Kind>
class LinePerId {
public:
    explicit LinePerId(std::span<const AnimationId> ids) : ids_(ids) {}

    static Lines Begun() { return {}; }
    std::size_t Count() const { return ids_.size(); }
    void Tell(const Outcome& outcome, const Plan& plan, BatchMode mode, Lines& log) const {
        const Kind& kind = static_cast<const Kind&>(*this);
        for (std::size_t i = 0; i < ids_.size(); ++i) log.push_back(kind.Line(outcome, plan, mode, i));
    }

protected:
    // After a failed write, what became of an ID the batch `changed`; none
    // for one it left alone, or when nothing failed.
    static std::optional<std::string> Failed(const Outcome& outcome, const Plan& plan, BatchMode mode, AnimationId id,
                                             bool changed) {
        if (mode != BatchMode::Write || outcome.state == Outcome::State::Done || !changed) return std::nullopt;
        const Place& place = plan.At(BlockOf(id).ByteOffset());
        return UndoLine(place, place.bodyWritten + place.markerWritten, outcome.cause, id);
    }

    std::span<const AnimationId> ids_;
};

// IDs made free again, one by one. Each line of the log says what the ID's
// marker held, so that a mistaken clear can be put back by hand.
class Clears : public LinePerId<Clears> {
public:
    explicit Clears(std::span<const AnimationId> ids) : LinePerId(ids), items_(ids.size()) {}

    std::optional<Outcome> PlanItem(Plan& plan, std::size_t at) {
        const AnimationBlock block = BlockOf(ids_[at]);
        if (block.MarkerEnd() > plan.SizeAtOpen())
            return WithLog(ErrorRefusal(Reason::CheckFailed, text::kIdBeyondEnd), {});
        Item& item = items_[at];
        try {
            ReadOrThrow(plan, block.ByteOffset(), item.marker);
            item.wasFree = IndexRecord::IsEmptyMarker(item.marker);
            item.clearedBefore = item.wasFree && plan.Changes().contains(block.ByteOffset());
            if (!item.wasFree) plan.Write(block.ByteOffset(), IndexRecord::kEmptyMarker);
        } catch (const ReadError& e) {
            return WithLog(Unreadable(e.Cause()), {});
        }
        return std::nullopt;
    }

private:
    friend LinePerId;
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
        if (std::optional<std::string> failed = Failed(outcome, plan, mode, id, !item.wasFree || item.clearedBefore))
            return *failed;
        if (item.clearedBefore && mode == BatchMode::DryRun) return text::WouldBeFreeLine(id);
        if (item.wasFree) return text::AlreadyFreeLine(id);
        if (mode == BatchMode::DryRun) return text::WouldClearLine(id, item.marker);
        return text::ClearedLine(id, item.marker);
    }

    std::vector<Item> items_;
};

// IDs whose blocks are made what they are in a backup, byte for byte. Each
// block must lie wholly inside both files; the file does not grow.
class Restores : public LinePerId<Restores> {
public:
    Restores(std::span<const AnimationId> ids, const std::string& backupPath)
        : LinePerId(ids), backupPath_(backupPath), items_(ids.size()) {}

    // Opens the backup to read, shared with other readers and held for the
    // batch; it must not be the file itself, under whatever name.
    std::optional<Outcome> Prepare(IndexFile& file) {
        if (file.NamedBy(backupPath_)) return ErrorRefusal(Reason::CheckFailed, text::kBackupIsFile);
        std::variant<std::unique_ptr<IndexFile>, Outcome> opened = OpenFile(backupPath_, OpenForReading);
        if (Outcome* refused = std::get_if<Outcome>(&opened)) return std::move(*refused);
        backup_ = std::move(std::get<std::unique_ptr<IndexFile>>(opened));
        // Named so after the open as well: the name may have moved meanwhile.
        if (file.NamedBy(backupPath_)) return ErrorRefusal(Reason::CheckFailed, text::kBackupIsFile);
        return std::nullopt;
    }

    std::optional<Outcome> PlanItem(Plan& plan, std::size_t at) {
        const AnimationBlock block = BlockOf(ids_[at]);
        if (block.ByteEnd() > plan.SizeAtOpen())
            return WithLog(ErrorRefusal(Reason::CheckFailed, text::kBlockBeyondEnd), {});
        if (block.ByteEnd() > backup_->Size())
            return WithLog(ErrorRefusal(Reason::CheckFailed, text::kBlockBeyondBackupEnd), {});
        Item& item = items_[at];
        try {
            wanted_.resize(block.ByteLength());
            held_.resize(block.ByteLength());
            FileAsOpened backup(*backup_);
            ReadOrThrow(backup, block.ByteOffset(), wanted_);
            ReadOrThrow(plan, block.ByteOffset(), held_);
            item.differ = static_cast<std::size_t>(DifferingRecords(wanted_, held_));
            item.free = IndexRecord::IsEmptyMarker(std::span(wanted_).first<kMarkerSize>());
            item.restoredBefore = item.differ == 0 && plan.Changes().contains(block.ByteOffset());
            if (item.differ > 0) plan.Write(block.ByteOffset(), wanted_);
        } catch (const ReadError& e) {
            return WithLog(Unreadable(e.Cause()), {});
        }
        return std::nullopt;
    }

private:
    friend LinePerId;
    struct Item {
        std::size_t differ = 0;       // records that differ from the backup's, at its turn
        bool free = false;            // the backup's block leaves the ID free
        bool restoredBefore = false;  // as in the backup at its turn because an earlier item restores it
    };

    std::string Line(const Outcome& outcome, const Plan& plan, BatchMode mode, std::size_t i) const {
        const AnimationId id = ids_[i];
        const Item& item = items_[i];
        if (std::optional<std::string> failed = Failed(outcome, plan, mode, id, item.differ > 0 || item.restoredBefore))
            return *failed;
        const auto records = static_cast<std::size_t>(BlockOf(id).recordCount);
        if (item.restoredBefore && mode == BatchMode::DryRun) return text::WouldBeRestoredLine(id);
        if (item.differ == 0) return text::AlreadyAsBackupLine(id);
        if (mode == BatchMode::DryRun) return text::WouldRestoreLine(id, item.differ, records, item.free);
        return text::RestoredLine(id, item.differ, records, item.free);
    }

    std::string backupPath_;
    std::unique_ptr<IndexFile> backup_;
    std::vector<Item> items_;
    std::vector<std::byte> wanted_, held_;
};

// IDs whose blocks the file is lengthened to hold, with free records: every
// byte after the old end FF.
class Extensions {
public:
    explicit Extensions(std::span<const AnimationId> ids) : ids_(ids), items_(ids.size()) {}

    // An extension shows no line before it writes.
    static Lines Begun() { return {}; }
    std::size_t Count() const { return ids_.size(); }
    std::optional<Outcome> PlanItem(Plan& plan, std::size_t at) {
        const AnimationBlock block = BlockOf(ids_[at]);
        Item& item = items_[at];
        item.inside = block.ByteEnd() <= plan.SizeAtOpen();
        if (item.inside) return std::nullopt;
        try {
            plan.Extend(block.ByteEnd());
            item.free = FirstRecordEmpty(plan, ids_[at]);
        } catch (const ReadError& e) {
            return WithLog(Unreadable(e.Cause()), {});
        }
        return std::nullopt;
    }
    void Tell(const Outcome& outcome, const Plan& plan, BatchMode mode, Lines& log) const {
        const Extension& extension = plan.Extended();
        if (extension.Planned() && outcome.state == Outcome::State::Done) {
            log.push_back(mode == BatchMode::DryRun ? text::WouldExtendLine(extension.from, extension.to)
                                                    : text::ExtendedLine(extension.from, extension.to));
        }
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            const AnimationId id = ids_[i];
            const Item& item = items_[i];
            if (item.inside) {
                log.push_back(text::AlreadyInsideLine(id));
            } else if (mode == BatchMode::Write && outcome.state != Outcome::State::Done) {
                log.push_back(UndoLine(extension.tried, extension.putBack, extension.written, outcome.cause, id));
            } else {
                log.push_back(mode == BatchMode::DryRun ? text::WouldLieInsideLine(id, item.free)
                                                        : text::LiesInsideLine(id, item.free));
            }
        }
    }

private:
    struct Item {
        bool inside = false;  // the block lies in the file as it was opened
        bool free = false;    // the ID is free once the file is extended
    };

    std::span<const AnimationId> ids_;
    std::vector<Item> items_;
};

// The values of IDs as typed.
std::vector<AnimationId> ValuesOf(const TypedItems<TypedId>& ids) {
    std::vector<AnimationId> values;
    values.reserve(ids.items.size());
    for (const TypedId& id : ids.items) values.push_back(id.Value());
    return values;
}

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
    const std::vector<AnimationId> values = ValuesOf(ids);
    Clears clears(values);
    return RunBatch(path, clears, ids.refused, mode, open, backup);
}

Outcome ClearAnimationIds(const std::string& path, const std::vector<AnimationId>& ids, BatchMode mode,
                          const IndexFileOpener& open, const BackupRequest& backup) {
    Clears clears(ids);
    return RunBatch(path, clears, std::nullopt, mode, open, backup);
}

}  // namespace animidx

namespace animidx {

Outcome RestoreAnimationIds(const std::string& path, const std::string& backupPath, const TypedItems<TypedId>& ids,
                            BatchMode mode, const IndexFileOpener& open, const BackupRequest& backup) {
    const std::vector<AnimationId> values = ValuesOf(ids);
    Restores restores(values, backupPath);
    return RunBatch(path, restores, ids.refused, mode, open, backup);
}

Outcome ExtendForIds(const std::string& path, const TypedItems<TypedId>& ids, BatchMode mode,
                     const IndexFileOpener& open, const BackupRequest& backup) {
    const std::vector<AnimationId> values = ValuesOf(ids);
    Extensions extensions(values);
    return RunBatch(path, extensions, ids.refused, mode, open, backup);
}

}  // namespace animidx
