/*
 * Turns a byte stream into lines of UTF-8 text and parts a line into its fields. Next hands out
 * lines from one text buffer and calls Fill when no whole line is left in it; Fill reads a piece,
 * settles the encoding on the first and adds the text, directly or through DecodeUtf16. The views
 * Next returns point into that buffer, so a later call may invalidate them. Fields and Skipped
 * keep no state.
 */
#include "Lists.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace animidx::cli {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDelimiter(char c) { return c == ',' || c == ';'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A field as a spreadsheet quotes it ("C8", with "" for a quote inside) is
// its text; one whose quotes are not so is taken as it is.
std::string Unquoted(std::string_view field) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::string(field);
    const std::string_view inside = field.substr(1, field.size() - 2);
    std::string text;
    for (std::size_t at = 0; at < inside.size(); ++at) {
        // A quote inside must be followed by a second, and the pair adds one: "a""b" gives a"b,
        // while "a"b" comes back with its quotes.
        if (inside[at] == '"' && (++at == inside.size() || inside[at] != '"')) return std::string(field);
        text += inside[at];
    }
    return text;
}

}  // namespace

std::optional<std::string_view> ListLines::Next(bool& tooLong) {
    for (;;) {
        const std::size_t end = std::min(text_.find('\n', at_), text_.size());
        std::string_view line = std::string_view(text_).substr(at_, end - at_);
        // Measured before a line end is required, so an endless line stops here; at_ stays, and
        // another call gives the same cut line.
        tooLong = line.size() > kLongestListLine;
        if (tooLong) return line.substr(0, kLongestListLine);
        // A last line without a line end still counts, but nothing after a final one does: "a\n"
        // is one line.
        if (end < text_.size() || (ended_ && !line.empty())) {
            at_ = std::min(end + 1, text_.size());
            if (line.ends_with('\r')) line.remove_suffix(1);
            return line;
        }
        if (ended_) return std::nullopt;
        // What is left is an unfinished line of at most kLongestListLine bytes, which keeps the
        // buffer small.
        text_.erase(0, at_);
        at_ = 0;
        Fill();
    }
}

void ListLines::Fill() {
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), from_);
    // fread comes short only at the end or on an error; the bytes it did read are still handed out
    // before Next returns nothing.
    if (got < buffer_.size()) {
        ended_ = true;
        if (std::ferror(from_)) error_ = std::error_code(errno, std::generic_category());
    }
    std::string_view bytes(buffer_.data(), got);
    if (encoding_ == Encoding::Unknown) bytes = TakeMark(bytes);
    if (encoding_ == Encoding::Utf8) {
        text_.append(bytes);
        return;
    }
    pending_.append(bytes);
    DecodeUtf16();
}

std::string_view ListLines::TakeMark(std::string_view bytes) {
    encoding_ = Encoding::Utf8;
    for (const auto& [mark, encoding] : {std::pair{std::string_view("\xEF\xBB\xBF"), Encoding::Utf8},
                                         std::pair{std::string_view("\xFF\xFE"), Encoding::Utf16LittleEndian},
                                         std::pair{std::string_view("\xFE\xFF"), Encoding::Utf16BigEndian}}) {
        if (!bytes.starts_with(mark)) continue;
        encoding_ = encoding;
        return bytes.substr(mark.size());
    }
    return bytes;
}

void ListLines::DecodeUtf16() {
    std::size_t at = 0;
    for (; at + 1 < pending_.size(); at += 2) {
        const auto first = static_cast<unsigned char>(pending_[at]),
                   second = static_cast<unsigned char>(pending_[at + 1]);
        const char32_t unit = encoding_ == Encoding::Utf16LittleEndian ? first | second << 8 : first << 8 | second;
        if (high_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
            // D83D then DE00 gives 0x10000 + 0xF400 + 0x200, U+1F600; high_ outlasts the call, so
            // a pair split between two pieces still joins.
            AppendUtf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
            high_ = 0;
            continue;
        }
        // The waiting half is lost, but the present unit is still read, and may itself be a high
        // surrogate.
        if (high_ != 0) AppendUtf8(kReplacement);
        high_ = unit >= 0xD800 && unit <= 0xDBFF ? unit : 0;
        if (high_ == 0) AppendUtf8(unit >= 0xDC00 && unit <= 0xDFFF ? kReplacement : unit);
    }
    pending_.erase(0, at);
    // Before the end, a half pair or odd byte just waits for the next piece.
    if (ended_ && (high_ != 0 || !pending_.empty())) AppendUtf8(kReplacement);
}

void ListLines::AppendUtf8(char32_t c) {
    if (c < 0x80) {
        text_ += static_cast<char>(c);
    } else if (c < 0x800) {
        text_ += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
        text_ += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                  static_cast<char>(0x80 | (c & 0x3F))};
    } else {
        text_ += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                  static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
}

std::vector<std::string> Fields(std::string_view line) {
    bool quoted = false, delimited = false;
    for (const char c : line) {
        // A doubled quote flips this twice, so it changes nothing for what follows.
        quoted = quoted != (c == '"');
        delimited = delimited || (!quoted && IsDelimiter(c));
    }
    std::vector<std::string> fields;
    quoted = false;
    // The step past the last character closes the last field, so "C8," gives C8 and an empty one.
    for (std::size_t at = 0, start = 0; at <= line.size(); ++at) {
        if (at < line.size()) {
            quoted = quoted != (line[at] == '"');
            if (quoted || !(delimited ? IsDelimiter(line[at]) : IsBlank(line[at]))) continue;
        }
        const std::string_view field = Trimmed(line.substr(start, at - start));
        // Between blanks, an empty piece is only a run of them, not a field.
        if (delimited || !field.empty()) fields.push_back(Unquoted(field));
        start = at + 1;
    }
    return fields;
}

bool Skipped(std::string_view line, const std::vector<std::string>& fields) {
    // all_of holds for no fields at all, which covers a blank line.
    return Trimmed(line).starts_with('#') ||
           std::all_of(fields.begin(), fields.end(), [](const std::string& field) { return field.empty(); });
}

}  // namespace animidx::cli
