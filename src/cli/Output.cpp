/*
 * Words the commands' messages and settles the status they exit with. Complain puts the program's
 * name before a message, and both Wrong and CheckedOutput speak through it. Text that came from
 * the user is escaped on its way into a message by Quoted or QuotedCut. EndingOf turns a batch's
 * outcome into an Ending, and CheckedOutput may still replace a successful status once the output
 * has been flushed.
 */
#include "Output.h"

#include <filesystem>

#include "AnimationIndex.h"
#include "IndexFile.h"
#include "System.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace animidx::cli {
void Complain(std::FILE* err, std::string_view message) {
    Write(err, std::string(kProgram) + ": " + std::string(message) + "\n");
}

int Wrong(std::string_view message) {
    Complain(stderr, std::string(message) + "\nTry '" + std::string(kProgram) + " --help' for more information.");
    return StatusOf(Ending::Usage);
}

std::string Quoted(std::string_view word) { return "'" + text::Escaped(word) + "'"; }

std::string QuotedCut(std::string_view word) {
    std::string shown;
    std::size_t width = 0;  // what is shown so far, a character of UTF-8 counted once
    // `end` starts one past `at`, so each pass takes at least one byte and the loop ends even on
    // malformed UTF-8.
    for (std::size_t at = 0, end = 0; at < word.size(); at = end) {
        // Tested before a character is added: 40 plain characters show whole, a 41st brings the
        // dots. An escape is never split, so a CR after 39 characters makes the width 41.
        if (width >= kShownCharacters) return "'" + shown + "'...";
        // A character: its first byte and the bytes that continue it.
        for (end = at + 1; end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80;) ++end;
        const std::string_view character = word.substr(at, end - at);
        const std::string escaped = text::Escaped(character);
        shown += escaped;
        width += escaped == character ? 1 : escaped.size();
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
    // Tested before `error` is returned, so a missing file gets the same cause whichever way the
    // library told it.
    if (missing) return NoSuchFile();
    // Without an error something is there. Its type is not looked at, so the caller must already
    // know that it is no regular file.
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
    // Only a refused batch gets here; for the other states the reason plays no part.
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
    // The flush comes first because buffered output may fail only then; ferror catches a write
    // that failed earlier.
    if ((std::fflush(out) == 0 && !std::ferror(out)) || status != StatusOf(Ending::Done)) return status;
    Complain(err, "could not write to standard output");
    return lostStatus;
}

}  // namespace animidx::cli
