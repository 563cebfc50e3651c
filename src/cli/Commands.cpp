#include "Commands.h"

#include <algorithm>
#include <functional>
#include <new>

#include "FreeIds.h"
#include "IdStatus.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace animidx::cli {
namespace {

const std::string kProgram = "animidx-cli: ";

void Put(std::FILE* to, std::string_view text) { Write(to, text); }

// Log lines go to standard output once the operation has handed them over:
// a batch clears its log when it is written, as the window's does. They are
// printed and flushed before the message that ends the command, so that
// both streams in one terminal or file read in the order of events. A log
// that memory cannot hold is lost, like one written to a closed pipe; it
// never turns a copy that was made into a failure.
class KeptLog : public LineLog {
public:
    explicit KeptLog(std::FILE* out) : out_(out) {}
    // An open error leaves the operation with the line it had logged.
    ~KeptLog() override { Print(); }
    void Print() {
        for (const std::string& line : lines) {
            Put(out_, line);
            Put(out_, "\n");
        }
        lines.clear();
        std::fflush(out_);
    }
    KeptLog(const KeptLog&) = delete;
    KeptLog& operator=(const KeptLog&) = delete;

    void Append(const std::string& line) override {
        try {
            LineLog::Append(line);
        } catch (const std::bad_alloc&) {
            lost = true;
        }
    }
    bool lost = false;

private:
    std::FILE* out_;
};

using text::WithCause;

// How a file that could not be opened ends a command. Asked again, as copy
// asks it before it opens the file: the file may have gone since.
Ending CannotOpen(const std::string& path) {
    return IsExistingFile(PathFromUtf8(path)) ? Ending::CannotOpen : Ending::NoFile;
}

// Runs `command`; a file it cannot open, cannot read, or too little memory
// ends it as the status table says.
template <typename Command>
int ReportingFileErrors(const std::string& path, std::FILE* err, Command command) {
    try {
        return command();
    } catch (const FileOpenError& e) {
        Put(err, kProgram + WithCause(e.what(), e.Cause()) + "\n");
        return StatusOf(CannotOpen(path));
    } catch (const ReadError& e) {
        Put(err, kProgram + "Error: " + WithCause(e.what(), e.Cause()) + "\n");
        return StatusOf(Ending::Unreadable);
    } catch (const std::bad_alloc&) {
        Put(err, kProgram + "Error: not enough memory\n");
        return StatusOf(Ending::Refused);
    }
}

// What a command that did its work ends with when its output was lost, for
// example to a closed pipe or a full disk. A command that failed keeps its
// own status.
int CheckedOutput(int status, std::FILE* out, std::FILE* err, int lostStatus) {
    if ((std::fflush(out) == 0 && !std::ferror(out)) || status != kDone) return status;
    Put(err, kProgram + "could not write to standard output\n");
    return lostStatus;
}

// How a copy or a clear that returned ended, from what became of the file
// and why.
Ending EndingOf(const Outcome& outcome, const std::string& path) {
    using Reason = Outcome::Reason;
    switch (outcome.state) {
        case Outcome::State::Done: return Ending::Done;
        case Outcome::State::Unchanged: return Ending::Undone;
        case Outcome::State::Unknown: return Ending::StateUnknown;
        case Outcome::State::Refused: break;
    }
    switch (outcome.reason) {
        case Reason::InvalidId: return Ending::InvalidId;
        case Reason::NoFile: return Ending::NoFile;
        case Reason::Unreadable: return Ending::Unreadable;
        case Reason::CannotOpen: return CannotOpen(path);
        case Reason::Refused:
        case Reason::None: break;
    }
    return Ending::Refused;
}

// The message that ends a command whose outcome was not done: what its box
// says, as one line.
std::string MessageOf(const Outcome& outcome) {
    if (outcome.reason == Outcome::Reason::CannotOpen) return WithCause(outcome.text, outcome.cause);
    std::string message = outcome.caption.empty() ? outcome.text : outcome.caption + ": " + outcome.text;
    if (outcome.state == Outcome::State::Unknown) message += " \"animidx-cli info\" shows it.";
    return message;
}

// The status of a copy or a clear, once its log is out; `about` names the
// pair or ID that a refusal concerns.
int Finish(const Outcome& outcome, KeptLog& log, const std::string& path, std::FILE* err,
           const std::function<std::string(std::size_t)>& about) {
    log.Print();
    const Ending ending = EndingOf(outcome, path);
    if (ending == Ending::Done && (log.lost || outcome.logCut)) {
        Put(err, kProgram + "not enough memory to keep the whole log\n");
        return StatusOf(Ending::LogLost);
    }
    if (ending == Ending::Done) return StatusOf(ending);
    std::string message = kProgram;
    if (outcome.item) message += about(*outcome.item);
    Put(err, message + MessageOf(outcome) + "\n");
    return StatusOf(ending);
}

// The IDs of info and clear; a text that is none ends the command.
std::optional<std::vector<AnimationId>> ParseIds(const std::vector<std::string>& texts, std::FILE* err) {
    std::vector<AnimationId> ids;
    for (const std::string& text : texts) {
        const auto id = ParseAnimationId(text);
        if (!id) {
            Put(err, kProgram + "not a valid animation ID: '" + text + "' (hexadecimal, 0 to " +
                         FormatAnimationId(kLastAddressableId) + ")\n");
            return std::nullopt;
        }
        ids.push_back(*id);
    }
    return ids;
}

std::string_view StatusName(IdStatus status) {
    switch (status) {
        case IdStatus::Free: return "free";
        case IdStatus::FreePartial: return "free-partial";
        case IdStatus::InUse: return "in-use";
        case IdStatus::InUsePartial: return "in-use-partial";
        case IdStatus::BeyondEnd: return "beyond-end";
    }
    return "?";
}

}  // namespace

std::optional<AnimationBand> BandNamed(std::string_view name) {
    const auto named =
        std::find_if(kBands.begin(), kBands.end(), [name](const BandLayout& b) { return b.name == name; });
    if (named == kBands.end()) return std::nullopt;
    return named->band;
}

int Copy(const std::string& path, const std::vector<CopyPair>& pairs, bool dryRun, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open) {
    // The operation holds the signals while it writes; before that, and
    // while the log goes out, a signal takes effect at once.
    // A lost log does not stop the copy: once it has begun, the file's
    // state is what the status must tell.
    const int status = ReportingFileErrors(path, err, [&] {
        KeptLog log(out);
        const Outcome outcome = CopyAnimationBlocks(path, pairs, log, dryRun ? CopyMode::DryRun : CopyMode::Write,
                                                    dryRun ? OpenForReading : open);
        // A single copy speaks as the window does; a batch names the pair.
        return Finish(outcome, log, path, err, [&](std::size_t i) {
            if (pairs.size() == 1) return std::string();
            return "pair " + std::to_string(i + 1) + " (" + pairs[i].oldIdText + " -> " + pairs[i].newIdText + "): ";
        });
    });
    return CheckedOutput(status, out, err, StatusOf(Ending::LogLost));
}

int Clear(const std::string& path, const std::vector<std::string>& ids, bool dryRun, std::FILE* out, std::FILE* err,
          const IndexFileOpener& open) {
    const std::optional<std::vector<AnimationId>> parsed = ParseIds(ids, err);
    if (!parsed) return StatusOf(Ending::InvalidId);
    const int status = ReportingFileErrors(path, err, [&] {
        KeptLog log(out);
        const Outcome outcome = ClearAnimationIds(path, *parsed, log, dryRun ? CopyMode::DryRun : CopyMode::Write,
                                                  dryRun ? OpenForReading : open);
        return Finish(outcome, log, path, err, [&](std::size_t i) { return "ID " + ids[i] + ": "; });
    });
    return CheckedOutput(status, out, err, StatusOf(Ending::LogLost));
}

int Info(const std::string& path, const std::vector<std::string>& ids, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open) {
    const std::optional<std::vector<AnimationId>> parsed = ParseIds(ids, err);
    if (!parsed) return StatusOf(Ending::InvalidId);
    const int status = ReportingFileErrors(path, err, [&] {
        const std::unique_ptr<IndexFile> file = open(path);
        for (AnimationId id : *parsed) {
            const AnimationBlock block = BlockOf(id);
            std::string line = FormatAnimationId(id);
            for (const std::string& field :
                 {std::to_string(id), std::string(BandName(BandOf(id))), std::to_string(block.firstRecord),
                  std::to_string(block.ByteOffset()), std::to_string(block.ByteLength()),
                  std::string(StatusName(StatusOf(*file, id)))}) {
                line += '\t' + field;
            }
            Put(out, line + '\n');
        }
        return StatusOf(Ending::Done);
    });
    return CheckedOutput(status, out, err, StatusOf(Ending::ResultLost));
}

int Free(const std::string& path, std::optional<AnimationBand> band, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open) {
    const int status = ReportingFileErrors(path, err, [&] {
        const std::unique_ptr<IndexFile> file = open(path);
        std::vector<std::byte> buffer(kScanBufferBytes);
        for (const BandLayout& layout : kBands) {
            const AnimationBand each = layout.band;
            if (band && *band != each) continue;
            const std::vector<IdRange> ranges = FreeRanges(*file, each, buffer);
            std::int64_t count = 0;
            std::string list;
            for (const IdRange& r : ranges) {
                count += r.last - r.first + 1;
                if (!list.empty()) list += ',';
                list += FormatAnimationId(r.first);
                if (r.last != r.first) list += '-' + FormatAnimationId(r.last);
            }
            Put(out,
                std::string(layout.name) + '\t' + std::to_string(count) + '\t' + (list.empty() ? "-" : list) + '\n');
        }
        return StatusOf(Ending::Done);
    });
    return CheckedOutput(status, out, err, StatusOf(Ending::ResultLost));
}

}  // namespace animidx::cli
