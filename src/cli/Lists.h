// Reading a list of IDs: its lines as they come, and the fields of each.
//
// Hand-written, for what a list needs that no reader at hand gives:
// std::getline reads a line without end whole, where a list's line is
// refused once it is longer than kLongestListLine; the standard library's
// UTF-16 converters are deprecated and give up at a lone surrogate; iconv is
// not in the C library the Windows programs are built with; and a CSV
// library is one more dependency on both systems for a spreadsheet's quoting
// of one or two fields, which is a few lines here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace animidx::cli {

// The longest line a list may have, in bytes: no line a list needs comes near
// it (two IDs, a few blanks, a comment), and a list with no line end is
// refused there instead of read whole.
inline constexpr std::size_t kLongestListLine = 4096;

// A list's lines as they come, so that a list of any size, or no end, is
// read in little memory: UTF-8 with or without its byte-order mark, or UTF-16
// with its mark (little-endian is what Windows PowerShell 5 writes), which is
// read as the same text in UTF-8.
class ListLines {
public:
    explicit ListLines(std::FILE* from) : from_(from) {}

    // The next line without its end (LF or CRLF), or nothing once the list
    // ended or could not be read, which Error() then tells. A line longer
    // than kLongestListLine bytes comes cut there, with `tooLong` set.
    std::optional<std::string_view> Next(bool& tooLong);

    std::error_code Error() const { return error_; }

private:
    enum class Encoding { Unknown, Utf8, Utf16LittleEndian, Utf16BigEndian };

    // Reads the next piece and adds it to the text.
    void Fill();
    // What the list begins with tells its encoding; the mark is no text.
    std::string_view TakeMark(std::string_view bytes);
    // The UTF-16 units read so far, as UTF-8; a surrogate without its other
    // half, or a last odd byte, becomes U+FFFD, which no ID holds.
    void DecodeUtf16();
    void AppendUtf8(char32_t c);

    std::FILE* from_;
    std::vector<char> buffer_ = std::vector<char>(std::size_t{64} << 10);  // not on the stack, which may be small
    Encoding encoding_ = Encoding::Unknown;
    std::string text_;  // the text read and not yet handed out, from at_
    std::size_t at_ = 0;
    std::string pending_;  // UTF-16 bytes not yet decoded: an odd last one
    char32_t high_ = 0;    // a high surrogate waiting for its low one
    bool ended_ = false;
    std::error_code error_;
};

// The fields of a list line. Where a comma or a semicolon stands outside
// quotes, they part the fields, each with its blanks trimmed, and an empty
// field is a field (C8,,C9 has three); otherwise blanks and tabs part them.
// A field in double quotes is what they hold.
std::vector<std::string> Fields(std::string_view line);

// A line with nothing to read: blank, a comment, or a spreadsheet's empty row
// (",,").
bool Skipped(std::string_view line, const std::vector<std::string>& fields);

}  // namespace animidx::cli
