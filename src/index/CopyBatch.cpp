#include "CopyBatch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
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
constexpr std::array<std::byte, kMarkerSize> kEmptyMarker{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                                          std::byte{0xFF}};
const std::string kChecking(text::kChecking);
const std::string kError(text::kError);

std::string Text(std::string_view said) { return std::string(said); }

struct Ids {
    AnimationId oldId;
    AnimationId newId;
};

// Keeps the box of a refusal until the log tells the story that leads to it.
class DeferredSink : public MessageSink {
public:
    void ErrorBox(const std::string& text, const std::string& caption) override { box_ = {text, caption, true}; }
    void NoticeBox(const std::string& text) override { box_ = {text, {}, false}; }
    void ShowOn(MessageSink& sink) const {
        if (!box_) return;
        if (box_->error) {
            sink.ErrorBox(box_->text, box_->caption);
        } else {
            sink.NoticeBox(box_->text);
        }
    }

private:
    struct Box {
        std::string text;
        std::string caption;
        bool error;
    };
    std::optional<Box> box_;
};

Outcome Refusal(std::optional<std::size_t> item, std::error_code cause = {}) {
    return {Outcome::State::Refused, cause, item};
}

// Touches the stack that the rest of the batch may need while there is still
// address space for it: a batch that takes all the memory a limit leaves must
// still unwind and say so, and a stack that cannot grow then is a crash.
[[gnu::noinline]] void ReserveStack() {
    volatile std::byte stack[256 * 1024];
    for (std::size_t i = 0; i < sizeof stack; i += 1024) stack[i] = std::byte{0};
}

// Plans a batch by calling `plan` for each item in turn. A file that cannot be
// read, or memory that runs out, refuses the batch with its box; `at` tells
// which item was being planned.
template <typename PlanItem>
std::optional<Outcome> PlanEach(std::size_t count, Plan& plan, MessageSink& sink, PlanItem planItem) {
    std::size_t at = 0;
    try {
        for (; at < count; ++at) {
            if (!planItem(at)) return Refusal(at);
        }
    } catch (const ReadError& e) {
        sink.ErrorBox(text::WithCause(e.what(), e.Cause()), kError);
        return Refusal(at, e.Cause());
    } catch (const std::bad_alloc&) {
        plan.DropBytes();
        sink.ErrorBox(Text(text::kTooLarge), kError);
        return Refusal(std::nullopt);
    }
    return std::nullopt;
}

// The box of a write that failed, with the system's cause.
void ReportFailure(const Outcome& outcome, MessageSink& sink) {
    if (outcome.state == Outcome::State::Unchanged && outcome.cause == FileError::Replaced) {
        sink.ErrorBox(Text(text::kReplaced), kError);
    } else if (outcome.state == Outcome::State::Unchanged) {
        sink.ErrorBox(text::CannotWrite(outcome.cause), kError);
    } else if (outcome.state == Outcome::State::Unknown) {
        sink.ErrorBox(text::StateUnknown(outcome.cause), kError);
    }
}

// Writes the plan, unless this is a dry run, and lets `tell` log what became
// of each item. Signals wait from the first write until the file is settled
// and the log has every line, but not for a box, which waits for the user.
template <typename Tell>
Outcome Settle(IndexFile& file, Plan& plan, CopyMode mode, Log& log, MessageSink& sink, Tell tell) {
    Outcome outcome;
    {
        std::optional<SignalHold> hold;
        if (mode == CopyMode::Write && !plan.Changes().empty()) {
            hold.emplace();
            const CommitResult committed = Commit(file, plan);
            constexpr Outcome::State kStates[] = {Outcome::State::Done, Outcome::State::Unchanged,
                                                  Outcome::State::Unknown};
            outcome.state = kStates[static_cast<int>(committed.state)];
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
    ReportFailure(outcome, sink);
    return outcome;
}

// After a failed write, what became of one ID's place.
std::optional<std::string> UndoLine(const Outcome& outcome, const Place& place, AnimationId id) {
    if (outcome.state == Outcome::State::Done) return std::nullopt;
    if (!place.Tried()) return text::NothingWrittenLine(id);
    if (place.putBack) return text::UndoneLine(id);
    return text::NotUndoneLine(id);
}

bool RefusedForNoFile(const std::string& path, MessageSink& sink) {
    if (IsExistingFile(PathFromUtf8(path))) return false;
    sink.ErrorBox(Text(text::kNoFile), kError);
    return true;
}

std::optional<Ids> ParsePair(const CopyPair& pair, MessageSink& sink) {
    const auto oldId = ParseAnimationId(pair.oldIdText);
    if (!oldId) {
        sink.NoticeBox(Text(text::kOldIdInvalid));
        return std::nullopt;
    }
    const auto newId = ParseAnimationId(pair.newIdText);
    if (!newId) {
        sink.NoticeBox(Text(text::kNewIdInvalid));
        return std::nullopt;
    }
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
// the file. Shows the box of a refusal. Throws ReadError.
bool CheckAndPlan(Plan& plan, Ids ids, std::vector<std::byte>& buffer, Log& log, MessageSink& sink) {
    if (!FirstRecordEmpty(plan, ids.newId)) {
        sink.ErrorBox(Text(text::kInUse), Text(text::kInUseCaption));
        return false;
    }
    log.Append(BandLine(ids));
    buffer.resize(BlockOf(ids.oldId).ByteLength());
    const Transfer read = plan.ReadAt(BlockOf(ids.oldId).ByteOffset(), buffer);
    if (read.Failed()) throw ReadError(read.error);
    // A block cut short by the end of the file would reach the new ID padded
    // with zeros: refuse it before anything is written.
    if (read.count < buffer.size()) {
        sink.ErrorBox(Text(text::kOldBeyondEnd), kError);
        return false;
    }
    plan.Put(BlockOf(ids.newId).ByteOffset(), std::span(buffer).first(CopyLength(ids)));
    log.Append(ReadLine(ids));
    log.Append(SeekLine(ids));
    return true;
}

// How many of a copy's bytes reached the file, by both its writes together.
std::size_t WrittenBy(const Place& place, Ids ids) {
    return std::min(place.bodyWritten, CopyLength(ids) - kMarkerSize) + place.markerWritten;
}

}  // namespace

Outcome CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs, Log& log, MessageSink& sink,
                            CopyMode mode, const IndexFileOpener& open) {
    if (RefusedForNoFile(path, sink)) return Refusal(std::nullopt);
    std::vector<Ids> ids;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::optional<Ids> parsed = ParsePair(pairs[i], sink);
        if (!parsed) return Refusal(i);
        ids.push_back(*parsed);
    }
    ReserveStack();
    log.Clear();
    log.Append(kChecking);
    const std::unique_ptr<IndexFile> file = open(path);
    Plan plan(*file, mode == CopyMode::Write);
    // A batch that stops shows the lines of the pair that stopped it, as a
    // single copy does, and then its box; one that is written shows every
    // pair's lines.
    LineLog lines;
    DeferredSink refusal;
    std::vector<std::byte> buffer;
    const std::optional<Outcome> refused = PlanEach(ids.size(), plan, refusal, [&](std::size_t at) {
        lines.Clear();
        lines.Append(kChecking);
        return CheckAndPlan(plan, ids[at], buffer, lines, refusal);
    });
    if (refused) {
        log.Clear();
        for (const std::string& line : lines.lines) log.Append(line);
        refusal.ShowOn(sink);
        return *refused;
    }

    return Settle(*file, plan, mode, log, sink, [&](const Outcome& outcome) {
        log.Clear();
        for (const Ids& pair : ids) {
            for (const std::string& line : {kChecking, BandLine(pair), ReadLine(pair), SeekLine(pair)})
                log.Append(line);

            if (mode == CopyMode::DryRun) {
                log.Append(text::WouldWriteLine(CopyLength(pair), pair.newId));
                continue;
            }
            const Place& place = plan.At(BlockOf(pair.newId).ByteOffset());
            log.Append(text::WroteLine(WrittenBy(place, pair), pair.newId));
            if (const auto undo = UndoLine(outcome, place, pair.newId)) log.Append(*undo);
        }
    });
}

Outcome ClearAnimationIds(const std::string& path, const std::vector<AnimationId>& ids, Log& log, MessageSink& sink,
                          CopyMode mode, const IndexFileOpener& open) {
    if (RefusedForNoFile(path, sink)) return Refusal(std::nullopt);
    ReserveStack();
    log.Clear();
    const std::unique_ptr<IndexFile> file = open(path);
    Plan plan(*file, mode == CopyMode::Write);
    std::vector<bool> wasFree(ids.size());
    const std::optional<Outcome> refused = PlanEach(ids.size(), plan, sink, [&](std::size_t at) {
        const AnimationBlock block = BlockOf(ids[at]);
        if (block.MarkerEnd() > file->Size()) {
            sink.ErrorBox(Text(text::kIdBeyondEnd), kError);
            return false;
        }
        wasFree[at] = FirstRecordEmpty(plan, ids[at]);
        if (!wasFree[at]) plan.Put(block.ByteOffset(), kEmptyMarker);
        return true;
    });
    if (refused) return *refused;

    return Settle(*file, plan, mode, log, sink, [&](const Outcome& outcome) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (wasFree[i]) {
                log.Append(text::AlreadyFreeLine(ids[i]));
            } else if (mode == CopyMode::DryRun) {
                log.Append(text::WouldClearLine(ids[i]));
            } else if (outcome.state == Outcome::State::Done) {
                log.Append(text::ClearedLine(ids[i]));
            } else {
                log.Append(*UndoLine(outcome, plan.At(BlockOf(ids[i]).ByteOffset()), ids[i]));
            }
        }
    });
}

}  // namespace animidx
