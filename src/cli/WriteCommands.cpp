#include "WriteCommands.h"

#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "BackupOptions.h"
#include "CopyBatch.h"
#include "Endings.h"
#include "GivenIds.h"
#include "Output.h"
#include "System.h"
#include "Texts.h"

namespace animidx::cli {
namespace {

using text::WithCause;

// Prints the log an operation handed back, and flushes it before the
// message that ends the command, so that both streams in one terminal or
// file read in the order of events.
void PrintLog(const Outcome& outcome, std::FILE* out) {
    if (!outcome.log) return;
    for (const std::string& line : *outcome.log) {
        Write(out, line);
        Write(out, "\n");
    }
    std::fflush(out);
}

// What the window shows beside its "Could not open" box: the path as given,
// and why no regular file is there.
std::string NoFileDetail(const std::string& path) {
    return " (" + Quoted(path) + ": " + NoFileCause(path).message() + ")";
}

// The message that ends a command whose outcome was not done: what its box
// says, as one line, and what the command line adds to it.
std::string MessageOf(const Outcome& outcome, const std::string& path) {
    using Reason = Outcome::Reason;
    if (outcome.reason == Reason::CannotOpen) return WithCause(outcome.text, outcome.cause);
    std::string message = outcome.caption.empty() ? outcome.text : outcome.caption + ": " + outcome.text;
    if (outcome.reason == Reason::NoFile) message += NoFileDetail(path);
    // The window does not say so.
    if (outcome.reason == Reason::NewIdBeyondEnd) message += " (it lies beyond the end of the file)";
    if (outcome.state == BatchState::Unknown) message += " " + std::string(text::kStateShownByInfo);
    return message;
}

// The status of a batch, once its log is out (unless `quiet`); `about`
// names the pair or ID that a refusal concerns. A batch that was made (or
// would be) is followed by its `warnings`.
int Finish(const Outcome& outcome, const std::string& path, const Io& io, std::string_view about, bool quiet,
           const std::vector<std::string>& warnings) {
    const Ending ending = EndingOf(outcome);
    if (!quiet) {
        PrintLog(outcome, io.out);
    } else if (ending == Ending::Done && outcome.cause) {
        // The one line of the log that is a warning.
        Complain(io.err, text::ClosingFailedLine(outcome.cause));
    }
    if (ending == Ending::Done) {
        for (const std::string& warning : warnings) Complain(io.err, "warning: " + warning);
    }
    if (ending == Ending::Done && outcome.logCut) {
        Complain(io.err, "not enough memory to keep the whole log");
        return StatusOf(Ending::LogLost);
    }
    if (ending == Ending::Done) return StatusOf(ending);
    Complain(io.err, std::string(outcome.item ? about : "") + MessageOf(outcome, path));
    return StatusOf(ending);
}

// How a batch names the item a refusal concerns; a single copy speaks as
// the window does.
std::string About(const TypedItems<IdPair>& pairs, std::size_t i) {
    if (pairs.items.size() == 1) return {};
    const IdPair& pair = pairs.items[i];
    return "pair " + std::to_string(i + 1) + " (" + pairs.words.Of(pair.oldId) + " -> " + pairs.words.Of(pair.newId) +
           "): ";
}
std::string About(const TypedItems<TypedId>& ids, std::size_t i) { return "ID " + IdNamed(ids, ids.items[i]) + ": "; }

// A copy between blocks of different lengths is likely a mistake (a human's
// block onto a critter's): each such pair, with what the new block keeps.
std::vector<std::string> Warnings(const TypedItems<IdPair>& pairs) {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < pairs.items.size(); ++i) {
        const IdPair& pair = pairs.items[i];
        const std::int64_t oldRecords = BlockOf(pair.oldId.Value()).recordCount;
        const std::int64_t newRecords = BlockOf(pair.newId.Value()).recordCount;
        if (oldRecords == newRecords) continue;
        std::string warning = "pair " + std::to_string(i + 1) + " (" + pairs.words.Of(pair.oldId) + " -> " +
                              pairs.words.Of(pair.newId) + "): the old block has " + std::to_string(oldRecords) +
                              " records and the new one " + std::to_string(newRecords) + ": ";
        if (oldRecords > newRecords) {
            warning += "the copy takes only the first " + std::to_string(newRecords);
        } else {
            warning += "the copy leaves " + std::to_string(newRecords - oldRecords) +
                       " of the new block's records as they were";
        }
        warnings.push_back(std::move(warning));
    }
    return warnings;
}
std::vector<std::string> Warnings(const TypedItems<TypedId>&) { return {}; }

// The file layer a batch opens the file with.
IndexFileOpener OpenerOf(const Request& request, const Io& io) {
    if (request.given & kDryRun) return OpenForReading;
    return io.open ? io.open : OpenForWriting;
}

// Runs the batch `run` makes of what the command was given. The batch holds
// the signals while it writes; before that, and while the log goes out, a
// signal takes effect at once. A lost log does not stop it: once it has
// begun, the file's state is what the status must tell.
template <class Item, typename Run>
int RunBatch(const Request& request, const Io& io, const BackupRequest& backup, const TypedItems<Item>& given,
             Run run) {
    const std::string& path = request.operands.front();
    const BatchMode mode = request.given & kDryRun ? BatchMode::DryRun : BatchMode::Write;
    const Outcome outcome = run(path, given, mode, OpenerOf(request, io), backup);
    const int status = Finish(outcome, path, io, outcome.item ? About(given, *outcome.item) : "",
                              (request.given & kQuiet) != 0, Warnings(given));
    return CheckedOutput(status, io.out, io.err, StatusOf(Ending::LogLost));
}

}  // namespace

// The backup options are words, read before any ID or list.
int Copy(const Request& request, const Io& io) {
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    return RunBatch(request, io, *backup, PairsGiven(request),
                    [](auto&&... batch) { return CopyAnimationBlocks(batch...); });
}

int Clear(const Request& request, const Io& io) {
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    return RunBatch(request, io, *backup, IdsGiven(request),
                    [](auto&&... batch) { return ClearAnimationIds(batch...); });
}

}  // namespace animidx::cli

namespace animidx::cli {

int Restore(const Request& request, const Io& io) {
    if (!request.from) return Wrong("missing option '--from=BACKUP'");
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    return RunBatch(request, io, *backup, IdsGiven(request), [&](const std::string& path, auto&&... batch) {
        return RestoreAnimationIds(path, *request.from, batch...);
    });
}

int Extend(const Request& request, const Io& io) {
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    return RunBatch(request, io, *backup, IdsGiven(request), [](auto&&... batch) { return ExtendForIds(batch...); });
}

}  // namespace animidx::cli
