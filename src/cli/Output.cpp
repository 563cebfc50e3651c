#include "Output.h"

#include "AnimationIndex.h"
#include "Endings.h"
#include "System.h"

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

int CheckedOutput(int status, std::FILE* out, std::FILE* err, int lostStatus) {
    if ((std::fflush(out) == 0 && !std::ferror(out)) || status != StatusOf(Ending::Done)) return status;
    Complain(err, "could not write to standard output");
    return lostStatus;
}

}  // namespace animidx::cli
