#include "WriteCommands.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "BackupOptions.h"
#include "CopyBatch.h"
#include "Endings.h"
#include "GivenIds.h"
#include "Output.h"
#include "System.h"
#include "Texts.h"
#include "Utf8Path.h"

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

// How a copy or a clear that returned ended, from what became of the file
// and why.
Ending EndingOf(const Outcome& outcome) {
    using Reason = Outcome::Reason;
    switch (outcome.state) {
        case BatchState::Done: return Ending::Done;
        case BatchState::Undone: return Ending::Undone;
        case BatchState::Unknown: return Ending::StateUnknown;
        case BatchState::Refused: break;
    }
    switch (outcome.reason) {
        case Reason::InvalidId: return Ending::InvalidId;
        case Reason::NoFile: return Ending::NoFile;
        case Reason::Unreadable: return Ending::Unreadable;
        case Reason::CannotOpen: return Ending::CannotOpen;
        case Reason::CheckFailed:
        case Reason::NewIdBeyondEnd:
        case Reason::None: break;
    }
    return Ending::Refused;
}

// What the window shows beside its "Could not open" box: the path as given,
// and why no regular file is there.
std::string NoFileDetail(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
    // Some systems' libraries call a missing file an error, others a status.
    const bool missing = error == std::errc::no_such_file_or_directory || (!error && !std::filesystem::exists(status));
    const std::string why = missing ? NoSuchFile().message() : error ? error.message() : "not a regular file";
    return " (" + Quoted(path) + ": " + why + ")";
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
    if (outcome.state == BatchState::Unknown) message += " \"" + std::string(kProgram) + " info\" shows it.";
    return message;
}

// The status of a copy or a clear, once its log is out; `about` names the
// pair or ID that a refusal concerns.
int Finish(const Outcome& outcome, const std::string& path, const Io& io, std::string_view about) {
    PrintLog(outcome, io.out);
    const Ending ending = EndingOf(outcome);
    if (ending == Ending::Done && outcome.logCut) {
        Complain(io.err, "not enough memory to keep the whole log");
        return StatusOf(Ending::LogLost);
    }
    if (ending == Ending::Done) return StatusOf(ending);
    Complain(io.err, std::string(outcome.item ? about : "") + MessageOf(outcome, path));
    return StatusOf(ending);
}

// How a batch names a pair in its messages; a single copy speaks as the
// window does.
std::string AboutPair(const std::vector<CopyPair>& pairs, std::size_t i) {
    if (pairs.size() == 1) return {};
    return "pair " + std::to_string(i + 1) + " (" + pairs[i].oldIdText + " -> " + pairs[i].newIdText + "): ";
}

// Each pair's IDs, checked as the core checks them, so that the message
// names the word; false once one is none.
bool CheckPairs(const std::vector<CopyPair>& pairs, std::FILE* err) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (const auto& [word, windowText] : {std::pair{&pairs[i].oldIdText, text::kOldIdInvalid},
                                               std::pair{&pairs[i].newIdText, text::kNewIdInvalid}}) {
            if (ParseAnimationId(*word)) continue;
            Complain(err, AboutPair(pairs, i) + InvalidIdMessage(windowText, *word));
            return false;
        }
    }
    return true;
}

// The file layer a batch opens the file with.
IndexFileOpener OpenerOf(const Request& request, const Io& io) {
    if (request.given & kDryRun) return OpenForReading;
    return io.open ? io.open : OpenForWriting;
}

BatchMode ModeOf(const Request& request) { return request.given & kDryRun ? BatchMode::DryRun : BatchMode::Write; }

}  // namespace

int Copy(const Request& request, const Io& io) {
    std::vector<std::string> ids;
    if (std::optional<int> status = WordsGiven(request, 2, ids)) return *status;
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    std::vector<CopyPair> pairs;
    pairs.reserve(ids.size() / 2);
    for (std::size_t i = 0; i + 1 < ids.size(); i += 2) pairs.push_back({std::move(ids[i]), std::move(ids[i + 1])});
    if (!CheckPairs(pairs, io.err)) return StatusOf(Ending::InvalidId);
    // The batch holds the signals while it writes; before that, and while
    // the log goes out, a signal takes effect at once. A lost log does not
    // stop the copy: once it has begun, the file's state is what the status
    // must tell.
    const std::string& path = request.operands.front();
    const Outcome outcome = CopyAnimationBlocks(path, pairs, ModeOf(request), OpenerOf(request, io), *backup);
    const int status = Finish(outcome, path, io, outcome.item ? AboutPair(pairs, *outcome.item) : "");
    return CheckedOutput(status, io.out, io.err, StatusOf(Ending::LogLost));
}

int Clear(const Request& request, const Io& io) {
    std::vector<std::string> ids;
    if (std::optional<int> status = WordsGiven(request, 1, ids)) return *status;
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    const std::optional<std::vector<AnimationId>> parsed = ParseIds(ids, io.err);
    if (!parsed) return StatusOf(Ending::InvalidId);
    const std::string& path = request.operands.front();
    const Outcome outcome = ClearAnimationIds(path, *parsed, ModeOf(request), OpenerOf(request, io), *backup);
    const int status = Finish(outcome, path, io, outcome.item ? "ID " + ids[*outcome.item] + ": " : "");
    return CheckedOutput(status, io.out, io.err, StatusOf(Ending::LogLost));
}

}  // namespace animidx::cli
