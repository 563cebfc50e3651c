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
    Outcome refused;
    refused.state = Outcome::State::Refused;
    refused.reason = reason;
    refused.box = Outcome::Box::Error;
    refused.text = std::move(text);
    refused.caption = std::move(caption);
    refused.item = item;
    refused.cause = cause;
    return refused;
}

// An ID text refused: a notice, which has no caption of its own.
Outcome InvalidId(std::string_view text, std::size_t item) {
    Outcome refused = Refusal(Reason::InvalidId, Text(text), {}, item);
    refused.box = Outcome::Box::Notice;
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

// A log whose first line, once led with, stays through every clear: the
// backup's, made before the writes whatever the batch then tells of them.
class LedLog : public Log {
public:
    explicit LedLog(Log& log) : log_(log) {}
    void Lead(std::string line) {
        lead_ = std::move(line);
        log_.Append(lead_);
    }
    void Clear() override {
        log_.Clear();
        if (!lead_.empty()) log_.Append(lead_);
    }
    void Append(const std::string& line) override { log_.Append(line); }

private:
    Log& log_;
    std::string lead_;
};

// Keeps the backup asked for, and tells where; a backup that fails refuses
// the batch. Memory that runs out for the line only cuts the log.
std::optional<Outcome> BackUp(const std::string& path, IndexFile& file, const BackupRequest& request, LedLog& log,
                              bool& logCut) {
    const KeptBackup kept = KeepBackup(path, file, request);
    if (kept.failure)
        return Refusal(Reason::CheckFailed, text::CannotBackUp(kept.failure), kError, std::nullopt, kept.failure);
    try {
        if (!kept.path.empty()) log.Lead(text::KeptBackupLine(kept.path));
    } catch (const std::bad_alloc&) {
        logCut = true;
    }
    return std::nullopt;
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

Outcome::State StateOf(Committed committed) {
    switch (committed) {
        case Committed::Done: return Outcome::State::Done;
        case Committed::Undone: return Outcome::State::Undone;
        case Committed::Unknown: break;
    }
    return Outcome::State::Unknown;
}

// Writes the plan, unless this is a dry run, and lets `tell` log what became
// of each item. Signals wait from the backup, or the first write, until the
// file is settled and the log has every line, but not for a box, which waits
// for the user.
template <typename Tell>
Outcome Settle(IndexFile& file, Plan& plan, BatchMode mode, LedLog& log, Tell tell, const std::string& path,
               const BackupRequest& backup) {
    Outcome outcome;
    {
        std::optional<SignalHold> hold;
        if (mode == BatchMode::Write && !plan.Changes().empty()) {
            hold.emplace();
            // Inside the hold, so that a signal never leaves half a backup.
            if (std::optional<Outcome> refused = BackUp(path, file, backup, log, outcome.logCut))
                return std::move(*refused);
            const CommitResult committed = Commit(file, plan);
            outcome.state = StateOf(committed.state);
            outcome.cause = committed.state == Committed::Done ? committed.closed : committed.failure;
        }
        plan.DropBytes();
        // The file is settled: from here on nothing may turn into a failure.
        try {
            tell(outcome);
            if (outcome.state == Outcome::State::Done && outcome.cause) {
                log.Append(text::ClosingFailedLine(outcome.cause));
            }
        } catch (const std::bad_alloc&) {
            outcome.logCut = true;
        }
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

// Both IDs of a pair, or the refusal of the first that is none.
std::variant<Ids, Outcome> ParsePair(const CopyPair& pair, std::size_t item) {
    const auto oldId = ParseAnimationId(pair.oldIdText);
    if (!oldId) return InvalidId(text::kOldIdInvalid, item);
    const auto newId = ParseAnimationId(pair.newIdText);
    if (!newId) return InvalidId(text::kNewIdInvalid, item);
    return Ids{*oldId, *newId};
}

// The lines a copy logs once it has passed each check.
std::string BandLine(Ids ids) { return std::string(BandLogLine(BandOf(ids.oldId))); }
std::string ReadLine(Ids ids) { return text::ReadLine(BlockOf(ids.oldId).ByteLength(), ids.oldId); }
std::string SeekLine(Ids ids) { return text::SeekLine(BlockOf(ids.newId).ByteOffset()); }

// A longer old block is cut to the new ID's own block, so the IDs after it
// keep their records.
std::size_t CopyLength(Ids ids) { return std::min(BlockOf(ids.oldId).ByteLength(), BlockOf(ids.newId).ByteLength()); }

// Checks one copy on the file as the batch will have made it, with its log
// lines, and plans it: the new ID must be free, the old block wholly inside
// the file. Returns the refusal, if any. Throws ReadError.
std::optional<Outcome> CheckAndPlan(Plan& plan, Ids ids, std::vector<std::byte>& buffer, Log& log) {
    if (!FirstRecordEmpty(plan, ids.newId))
        return Refusal(Reason::CheckFailed, Text(text::kInUse), Text(text::kInUseCaption));
    log.Append(BandLine(ids));
    buffer.resize(BlockOf(ids.oldId).ByteLength());
    const Transfer read = plan.ReadAt(BlockOf(ids.oldId).ByteOffset(), buffer);
    if (read.Failed()) throw ReadError(read.error);
    // A block cut short by the end of the file would reach the new ID padded
    // with zeros: refuse it before anything is written.
    if (read.count < buffer.size()) return Refusal(Reason::CheckFailed, Text(text::kOldBeyondEnd));
    plan.Write(BlockOf(ids.newId).ByteOffset(), std::span(buffer).first(CopyLength(ids)));
    log.Append(ReadLine(ids));
    log.Append(SeekLine(ids));
    return std::nullopt;
}

// How many of a copy's bytes reached the file, by both its writes together.
std::size_t WrittenBy(const Place& place, Ids ids) {
    return std::min(place.bodyWritten, CopyLength(ids) - kMarkerSize) + place.markerWritten;
}

// The skeleton every batch shares: a file must be at the path, the texts are
// checked before it is opened, the file is opened once, every item is checked
// and planned (a refusal stops the batch before anything is written), then
// the plan is written and the log tells what became of each item. `Kind`
// says what makes the batch a copy or a clear; a kind without texts to check
// or lines before the open leaves out Prepare, Begin and ShowRefused.
template <typename Kind>
Outcome RunBatch(const std::string& path, Kind& kind, Log& shown, BatchMode mode, const IndexFileOpener& open,
                 const BackupRequest& backup) {
    LedLog log(shown);
    if (std::optional<Outcome> refused = RefusedForNoFile(path)) return *refused;
    if constexpr (requires { kind.Prepare(); }) {
        if (std::optional<Outcome> refused = kind.Prepare()) return *refused;
    }
    log.Clear();
    if constexpr (requires { kind.Begin(log); }) kind.Begin(log);
    std::variant<std::unique_ptr<IndexFile>, Outcome> opened = OpenFile(path, open);
    if (Outcome* refused = std::get_if<Outcome>(&opened)) return std::move(*refused);
    const std::unique_ptr<IndexFile> file = std::move(std::get<std::unique_ptr<IndexFile>>(opened));
    Plan plan(*file);
    const std::optional<Outcome> refused =
        PlanEach(kind.Count(), plan, [&](std::size_t at) { return kind.PlanItem(plan, at); });
    if (refused) {
        if constexpr (requires { kind.ShowRefused(log); }) kind.ShowRefused(log);
        return *refused;
    }
    return Settle(
        *file, plan, mode, log, [&](const Outcome& outcome) { kind.Tell(outcome, plan, mode, log); }, path, backup);
}

// Copies of blocks, pair by pair.
class Copies {
public:
    explicit Copies(const std::vector<CopyPair>& pairs) : pairs_(pairs) {}

    std::optional<Outcome> Prepare() {
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            std::variant<Ids, Outcome> parsed = ParsePair(pairs_[i], i);
            if (Outcome* refused = std::get_if<Outcome>(&parsed)) return std::move(*refused);
            ids_.push_back(std::get<Ids>(parsed));
        }
        return std::nullopt;
    }
    void Begin(Log& log) const { log.Append(kChecking); }
    std::size_t Count() const { return ids_.size(); }
    std::optional<Outcome> PlanItem(Plan& plan, std::size_t at) {
        lines_.Clear();
        lines_.Append(kChecking);
        return CheckAndPlan(plan, ids_[at], buffer_, lines_);
    }
    // A batch that stops shows the lines of the pair that stopped it, as a
    // single copy does.
    void ShowRefused(Log& log) const {
        log.Clear();
        for (const std::string& line : lines_.lines) log.Append(line);
    }
    // One that is written shows every pair's lines.
    void Tell(const Outcome& outcome, const Plan& plan, BatchMode mode, Log& log) const {
        log.Clear();
        for (const Ids& pair : ids_) {
            for (const std::string& line : {kChecking, BandLine(pair), ReadLine(pair), SeekLine(pair)})
                log.Append(line);
            if (mode == BatchMode::DryRun) {
                log.Append(text::WouldWriteLine(CopyLength(pair), pair.newId));
                continue;
            }
            const Place& place = plan.At(BlockOf(pair.newId).ByteOffset());
            const std::size_t written = WrittenBy(place, pair);
            if (outcome.state == Outcome::State::Done) {
                log.Append(text::WroteLine(written, pair.newId));
                continue;
            }
            if (!WroteNothing(place, written, outcome.cause)) log.Append(text::WroteLine(written, pair.newId));
            log.Append(UndoLine(place, written, outcome.cause, pair.newId));
        }
    }

private:
    const std::vector<CopyPair>& pairs_;
    std::vector<Ids> ids_;
    LineLog lines_;  // the checks of the pair being planned
    std::vector<std::byte> buffer_;
};

// IDs made free again, one by one. Each line of the log says what the ID's
// marker held, so that a mistaken clear can be put back by hand.
class Clears {
public:
    explicit Clears(const std::vector<AnimationId>& ids) : ids_(ids), items_(ids.size()) {}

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
    void Tell(const Outcome& outcome, const Plan& plan, BatchMode mode, Log& log) const {
        for (std::size_t i = 0; i < ids_.size(); ++i) log.Append(Line(outcome, plan, mode, i));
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

    const std::vector<AnimationId>& ids_;
    std::vector<Item> items_;
};

}  // namespace

Outcome CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs, Log& log, BatchMode mode,
                            const IndexFileOpener& open, const BackupRequest& backup) {
    Copies copies(pairs);
    return RunBatch(path, copies, log, mode, open, backup);
}

Outcome ClearAnimationIds(const std::string& path, const std::vector<AnimationId>& ids, Log& log, BatchMode mode,
                          const IndexFileOpener& open, const BackupRequest& backup) {
    Clears clears(ids);
    return RunBatch(path, clears, log, mode, open, backup);
}

void ShowBox(const Outcome& outcome, MessageSink& sink) {
    if (outcome.box == Outcome::Box::Error) sink.ErrorBox(outcome.text, outcome.caption);
    if (outcome.box == Outcome::Box::Notice) sink.NoticeBox(outcome.text);
}

}  // namespace animidx
