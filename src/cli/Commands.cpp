#include "Commands.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "Arguments.h"
#include "FreeIds.h"
#include "IdStatus.h"
#include "ProcessStart.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace animidx::cli {
namespace {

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

using text::WithCause;

// Runs `command`; a file it cannot open, cannot read, or too little memory
// ends it as the status table says.
template <typename Command>
int ReportingFileErrors(std::FILE* err, Command command) {
    try {
        return command();
    } catch (const FileOpenError& e) {
        Complain(err, WithCause(e.what(), e.Cause()));
        return StatusOf(Ending::CannotOpen);
    } catch (const ReadError& e) {
        Complain(err, "Error: " + WithCause(e.what(), e.Cause()));
        return StatusOf(Ending::Unreadable);
    } catch (const std::bad_alloc&) {
        Complain(err, kNoMemory);
        return StatusOf(Ending::Refused);
    }
}

// What a command that did its work ends with when its output was lost, for
// example to a closed pipe or a full disk. A command that failed keeps its
// own status.
int CheckedOutput(int status, std::FILE* out, std::FILE* err, int lostStatus) {
    if ((std::fflush(out) == 0 && !std::ferror(out)) || status != StatusOf(Ending::Done)) return status;
    Complain(err, "could not write to standard output");
    return lostStatus;
}

// Whether a report's output still goes somewhere, after a write to `out`.
// Once nobody reads the pipe, the report ends as cat does there.
bool ReportGoesOn(std::FILE* out) {
    if (!std::ferror(out)) return true;
    if (errno == EPIPE) EndAsAClosedPipeDoes();
    return false;
}

// CheckedOutput for info, records and free, whose output is all they do.
int CheckedReport(int status, std::FILE* out, std::FILE* err) {
    if (std::fflush(out) != 0) ReportGoesOn(out);
    return CheckedOutput(status, out, err, StatusOf(Ending::ResultLost));
}

// How a copy or a clear that returned ended, from what became of the file
// and why.
Ending EndingOf(const Outcome& outcome) {
    using Reason = Outcome::Reason;
    switch (outcome.state) {
        case Outcome::State::Done: return Ending::Done;
        case Outcome::State::Undone: return Ending::Undone;
        case Outcome::State::Unknown: return Ending::StateUnknown;
        case Outcome::State::Refused: break;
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
    if (outcome.state == Outcome::State::Unknown) message += " \"" + std::string(kProgram) + " info\" shows it.";
    return message;
}

// The status of a copy or a clear, once its log is out; `about` names the
// pair or ID that a refusal concerns.
int Finish(const Outcome& outcome, const std::string& path, std::FILE* out, std::FILE* err, std::string_view about) {
    PrintLog(outcome, out);
    const Ending ending = EndingOf(outcome);
    if (ending == Ending::Done && outcome.logCut) {
        Complain(err, "not enough memory to keep the whole log");
        return StatusOf(Ending::LogLost);
    }
    if (ending == Ending::Done) return StatusOf(ending);
    Complain(err, std::string(outcome.item ? about : "") + MessageOf(outcome, path));
    return StatusOf(ending);
}

// The IDs of clear, info and records; a text that is none ends the command.
std::optional<std::vector<AnimationId>> ParseIds(const std::vector<std::string>& texts, std::FILE* err) {
    std::vector<AnimationId> ids;
    for (const std::string& text : texts) {
        const auto id = ParseAnimationId(text);
        if (!id) {
            Complain(err, InvalidIdMessage(text::kOldIdInvalid, text));
            return std::nullopt;
        }
        ids.push_back(*id);
    }
    return ids;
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

// Runs `each` for every ID of a read-only command on the file it opens.
template <typename Each>
int ForEachId(const std::string& path, const std::vector<std::string>& texts, std::FILE* out, std::FILE* err,
              const IndexFileOpener& open, Each each) {
    const std::optional<std::vector<AnimationId>> ids = ParseIds(texts, err);
    if (!ids) return StatusOf(Ending::InvalidId);
    const int status = ReportingFileErrors(err, [&] {
        const std::unique_ptr<IndexFile> file = open(path);
        for (AnimationId id : *ids) {
            each(*file, id);
            if (!ReportGoesOn(out)) break;
        }
        return StatusOf(Ending::Done);
    });
    return CheckedReport(status, out, err);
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

// A band's line of free: its name, how many IDs are free, and their ranges.
std::string BandLine(std::string_view name, const std::vector<IdRange>& ranges) {
    std::int64_t count = 0;
    std::string list;
    for (const IdRange& r : ranges) {
        count += r.last - r.first + 1;
        if (!list.empty()) list += ',';
        list += FormatAnimationId(r.first);
        if (r.last != r.first) list += '-' + FormatAnimationId(r.last);
    }
    return std::string(name) + '\t' + std::to_string(count) + '\t' + (list.empty() ? "-" : list) + '\n';
}

// free --list: each free ID on a line of its own.
std::string IdLines(const std::vector<IdRange>& ranges) {
    std::string lines;
    for (const IdRange& r : ranges) {
        for (AnimationId id = r.first; id <= r.last; ++id) lines += FormatAnimationId(id) + '\n';
    }
    return lines;
}

}  // namespace

std::optional<AnimationBand> BandNamed(std::string_view name) {
    const auto named =
        std::find_if(kBands.begin(), kBands.end(), [name](const BandLayout& b) { return b.name == name; });
    if (named == kBands.end()) return std::nullopt;
    return named->band;
}

void Complain(std::FILE* err, std::string_view message) {
    Write(err, std::string(kProgram) + ": " + std::string(message) + "\n");
}

namespace {

// Adds how a message shows one byte of a word.
void AppendShown(std::string& shown, char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
        shown += c;
    } else if (c == '\r' || c == '\n' || c == '\t') {
        shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\t";
    } else {
        shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
}

}  // namespace

std::string Quoted(std::string_view word) {
    std::string shown;
    for (const char c : word) AppendShown(shown, c);
    return "'" + shown + "'";
}

std::string QuotedCut(std::string_view word) {
    std::string shown;
    std::size_t width = 0;  // what is shown so far, a character of UTF-8 counted once
    for (const char c : word) {
        const bool continues = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continues && width >= kShownCharacters) return "'" + shown + "'...";
        const std::size_t before = shown.size();
        AppendShown(shown, c);
        if (!continues) width += shown.size() - before;
    }
    return "'" + shown + "'";
}

std::string InvalidIdMessage(std::string_view windowText, std::string_view word) {
    return std::string(windowText) + ": " + QuotedCut(word) + " (hexadecimal, 0 to " +
           FormatAnimationId(kLastAddressableId) + ")";
}

int Copy(const std::string& path, const std::vector<CopyPair>& pairs, bool dryRun, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open, const BackupRequest& backup) {
    if (!CheckPairs(pairs, err)) return StatusOf(Ending::InvalidId);
    // The operation holds the signals while it writes; before that, and
    // while the log goes out, a signal takes effect at once.
    // A lost log does not stop the copy: once it has begun, the file's
    // state is what the status must tell.
    const int status = ReportingFileErrors(err, [&] {
        const Outcome outcome = CopyAnimationBlocks(path, pairs, dryRun ? BatchMode::DryRun : BatchMode::Write,
                                                    dryRun ? OpenForReading : open, backup);
        return Finish(outcome, path, out, err, outcome.item ? AboutPair(pairs, *outcome.item) : "");
    });
    return CheckedOutput(status, out, err, StatusOf(Ending::LogLost));
}

int Clear(const std::string& path, const std::vector<std::string>& ids, bool dryRun, std::FILE* out, std::FILE* err,
          const IndexFileOpener& open, const BackupRequest& backup) {
    const std::optional<std::vector<AnimationId>> parsed = ParseIds(ids, err);
    if (!parsed) return StatusOf(Ending::InvalidId);
    const int status = ReportingFileErrors(err, [&] {
        const Outcome outcome = ClearAnimationIds(path, *parsed, dryRun ? BatchMode::DryRun : BatchMode::Write,
                                                  dryRun ? OpenForReading : open, backup);
        return Finish(outcome, path, out, err, outcome.item ? "ID " + ids[*outcome.item] + ": " : "");
    });
    return CheckedOutput(status, out, err, StatusOf(Ending::LogLost));
}

int Info(const std::string& path, const std::vector<std::string>& ids, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open) {
    return ForEachId(path, ids, out, err, open, [out](IndexFile& file, AnimationId id) {
        const AnimationBlock block = BlockOf(id);
        std::string line = FormatAnimationId(id);
        for (const std::string& field :
             {std::to_string(id), std::string(BandName(BandOf(id))), std::to_string(block.firstRecord),
              std::to_string(block.ByteOffset()), std::to_string(block.ByteLength()),
              std::string(StatusName(StatusOf(file, id)))}) {
            line += '\t' + field;
        }
        Write(out, line + '\n');
    });
}

int Records(const std::string& path, const std::vector<std::string>& ids, std::FILE* out, std::FILE* err,
            const IndexFileOpener& open) {
    std::vector<std::byte> bytes;
    return ForEachId(path, ids, out, err, open, [out, &bytes](IndexFile& file, AnimationId id) {
        const AnimationBlock block = BlockOf(id);
        bytes.resize(block.ByteLength());
        const Transfer read = FileAsOpened(file).ReadAt(block.ByteOffset(), bytes);
        if (read.Failed()) throw ReadError(read.error);
        // The records wholly inside the file; the rest lie beyond its end.
        for (std::size_t number = 0; number < read.count / IndexRecord::kSize; ++number) {
            const std::size_t at = number * IndexRecord::kSize;
            Write(out, FormatAnimationId(id) + '\t' + std::to_string(number) + '\t' +
                           std::to_string(block.ByteOffset() + static_cast<std::int64_t>(at)) + '\t' +
                           text::HexBytes(std::span(bytes).subspan(at, IndexRecord::kSize)) + '\n');
        }
    });
}

int Free(const std::string& path, std::optional<AnimationBand> band, bool list, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open) {
    const int status = ReportingFileErrors(err, [&] {
        const std::unique_ptr<IndexFile> file = open(path);
        std::vector<std::byte> buffer(kScanBufferBytes);
        for (const BandLayout& layout : kBands) {
            const AnimationBand each = layout.band;
            if (band && *band != each) continue;
            const std::vector<IdRange> ranges = FreeRanges(*file, each, buffer);
            Write(out, list ? IdLines(ranges) : BandLine(layout.name, ranges));
            if (!ReportGoesOn(out)) break;
        }
        return StatusOf(Ending::Done);
    });
    return CheckedReport(status, out, err);
}

}  // namespace animidx::cli
