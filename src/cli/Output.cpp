#include "Output.h"

#include <filesystem>

#include "AnimationIndex.h"
#include "IndexFile.h"
#include "System.h"
#include "Utf8Path.h"

namespace animidx::cli {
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

void Complain(std::FILE* err, std::string_view message) {
    Write(err, std::string(kProgram) + ": " + std::string(message) + "\n");
}

int Wrong(std::string_view message) {
    Complain(stderr, std::string(message) + "\nTry '" + std::string(kProgram) + " --help' for more information.");
    return StatusOf(Ending::Usage);
}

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

std::error_code NoFileCause(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
    // Some systems' libraries call a missing file an error, others a status.
    const bool missing = error == std::errc::no_such_file_or_directory || (!error && !std::filesystem::exists(status));
    if (missing) return NoSuchFile();
    return error ? error : FileError::NotRegular;
}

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
        case Reason::BadList: return Ending::BadList;
        case Reason::NoFile: return Ending::NoFile;
        case Reason::Unreadable: return Ending::Unreadable;
        case Reason::CannotOpen: return Ending::CannotOpen;
        case Reason::CheckFailed:
        case Reason::NewIdBeyondEnd:
        case Reason::None: break;
    }
    return Ending::Refused;
}

int CheckedOutput(int status, std::FILE* out, std::FILE* err, int lostStatus) {
    if ((std::fflush(out) == 0 && !std::ferror(out)) || status != StatusOf(Ending::Done)) return status;
    Complain(err, "could not write to standard output");
    return lostStatus;
}

}  // namespace animidx::cli
