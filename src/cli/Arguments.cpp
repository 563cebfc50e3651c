#include "Arguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "Backup.h"
#include "Commands.h"
#include "Texts.h"

namespace animidx::cli {
namespace {

// A usage error: the message, then where to read more.
int Wrong(std::string_view message) {
    Complain(stderr, std::string(message) + "\nTry '" + std::string(kProgram) + " --help' for more information.");
    return StatusOf(Ending::Usage);
}

std::string Dashed(const OptionRow& row) { return "'--" + std::string(row.name) + "'"; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const OptionRow* Lettered(char letter) {
    const auto row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [letter](const OptionRow& r) { return r.letter == letter; });
    return row == std::end(kOptions) ? nullptr : row;
}

// A word of "-" and hexadecimal digits is an ID text, which the ID check
// refuses, unless each of its letters is an option's (-b); so -5, -C8 and
// -a.idx are not taken for options, nor -x.idx for a file.
bool IsOperand(std::string_view word) {
    if (word.size() < 2 || word[0] != '-') return true;
    const std::string_view rest = word.substr(1);
    if (!std::all_of(rest.begin(), rest.end(), IsHexDigit)) return false;
    return !std::all_of(rest.begin(), rest.end(), [](char c) { return Lettered(c) != nullptr; });
}

// The option a long name or a unique beginning of one names among
// `options`; `ambiguous` tells when two begin so.
const OptionRow* Named(std::string_view name, unsigned options, bool& ambiguous) {
    const OptionRow* found = nullptr;
    for (const OptionRow& row : kOptions) {
        if (!(options & row.option) || !row.name.starts_with(name)) continue;
        if (row.name == name) return &row;
        ambiguous = found != nullptr;
        if (ambiguous) return nullptr;
        found = &row;
    }
    return found;
}

// Reads the words of a command, or of the program before its command:
// options wherever they stand until "--", the rest operands in their order.
class Reader {
public:
    Reader(std::string_view owner, unsigned options, std::span<char*> words)
        : owner_(owner), options_(options), words_(words) {}

    // The status that ends the program, or nothing when the words were read.
    std::optional<int> Read(Request& request) {
        bool ended = false;
        for (at_ = 0; at_ < words_.size(); ++at_) {
            const std::string_view word = words_[at_];
            if (!ended && AsksForHelp(word)) return Asked(kHelp);
            if (ended || IsOperand(word)) {
                request.operands.emplace_back(word);
            } else if (word == "--") {
                ended = true;
            } else if (std::optional<int> status = word[1] == '-' ? Long(word, request) : Short(word, request)) {
                return status;
            }
        }
        return std::nullopt;
    }

    unsigned asked = 0;  // --help or --version, which end the reading

private:
    std::optional<int> Asked(Option option) {
        asked = option;
        return 0;
    }

    std::optional<int> Long(std::string_view word, Request& request) {
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
        if (name.empty()) return Wrong("unknown option " + Quoted(word));
        bool ambiguous = false;
        const OptionRow* row = Named(name, options_, ambiguous);
        if (ambiguous) return Wrong("option " + Quoted(word.substr(0, equals)) + " is ambiguous");
        if (!row) {
            const OptionRow* other = Named(name, ~0U, ambiguous);
            return Foreign(other, other ? Dashed(*other) : Quoted(word.substr(0, equals)));
        }
        if (equals != std::string_view::npos) return Take(*row, word.substr(equals + 1), request);
        if (row->value.empty() || row->valueOptional) return Take(*row, std::nullopt, request);
        if (at_ + 1 < words_.size()) return Take(*row, std::string_view(words_[++at_]), request);
        return Take(*row, std::string_view(), request);
    }

    // Short options, several in one word; one that takes a value takes the
    // rest of the word, or the next word.
    std::optional<int> Short(std::string_view word, Request& request) {
        for (const OptionRow& row : kOptions) {
            if (word.substr(1) == row.name) {
                return Wrong("unknown option " + Quoted(word) + "; did you mean " + Dashed(row) + "?");
            }
        }
        for (std::size_t i = 1; i < word.size(); ++i) {
            const OptionRow* row = Lettered(word[i]);
            const std::string named = {'-', word[i]};
            if (!row || !(options_ & row->option)) return Foreign(row, Quoted(named));
            if (row->value.empty() || row->valueOptional) {
                if (std::optional<int> status = Take(*row, std::nullopt, request)) return status;
                continue;
            }
            if (i + 1 < word.size()) return Take(*row, word.substr(i + 1), request);
            return Take(*row, at_ + 1 < words_.size() ? std::string_view(words_[++at_]) : "", request);
        }
        return std::nullopt;
    }

    // An option that is none of this command's, `named` as the message
    // shows it: said so when another command takes it.
    int Foreign(const OptionRow* row, const std::string& named) {
        if (!row) return Wrong("unknown option " + named);
        if (owner_.empty()) return Wrong(named + " is not an option before a command");
        return Wrong(named + " is not an option of " + std::string(owner_));
    }

    std::optional<int> Take(const OptionRow& row, std::optional<std::string_view> value, Request& request) {
        if (row.value.empty() && value) return Wrong("option " + Dashed(row) + " takes no value");
        if (value && value->empty() && !row.valueOptional) {
            return Wrong("option " + Dashed(row) + " needs a value (" +
                         (row.option == kBand ? Bands(", ", " or ") : std::string(row.value)) + ")");
        }
        request.given |= row.option;
        switch (row.option) {
            case kHelp:
            case kVersion: return Asked(row.option);
            case kBand:
                request.band = BandNamed(*value);
                if (!request.band) {
                    return Wrong("option '--band' takes " + Bands(", ", " or ") + ", not " + Quoted(*value));
                }
                break;
            case kBackup:
                if (value) request.control = std::string(*value);
                break;
            case kSuffix: request.suffix = std::string(*value); break;
            case kPairsFrom:
            case kIdsFrom: request.lists.emplace_back(*value); break;
            case kDryRun:
            case kList: break;
        }
        return std::nullopt;
    }

    std::string_view owner_;  // the command, or nothing for the program
    unsigned options_;
    std::span<char*> words_;
    std::size_t at_ = 0;
};

// The backup the options ask for, as cp reads them: -S implies one, and a
// control not given is VERSION_CONTROL's, or existing.
}  // namespace

std::optional<BackupRequest> BackupOf(const Request& request, const char* versionControl, const char* suffix) {
    BackupRequest backup;
    if (request.suffix) {
        backup.suffix = *request.suffix;
    } else if (suffix && *suffix) {
        backup.suffix = suffix;
    }
    if (!(request.given & (kBackup | kSuffix))) return backup;
    const bool given = request.control && !request.control->empty();
    const std::string word = given ? *request.control : versionControl ? versionControl : "";
    if (word.empty()) {
        backup.control = BackupControl::Existing;
        return backup;
    }
    if (const std::optional<BackupControl> control = BackupControlNamed(word)) {
        backup.control = *control;
        return backup;
    }
    std::string message = "invalid argument " + Quoted(word) + " for '" + (given ? "--backup" : "$VERSION_CONTROL") +
                          "'\nValid arguments are:";
    for (std::size_t i = 0; i < std::size(kBackupControlNames); ++i) {
        const bool first = i == 0 || kBackupControlNames[i - 1].second != kBackupControlNames[i].second;
        message += (first ? "\n  - " : ", ") + Quoted(kBackupControlNames[i].first);
    }
    Wrong(message);
    return std::nullopt;
}

namespace {

std::optional<BackupRequest> BackupOf(const Request& request) {
    return BackupOf(request, std::getenv("VERSION_CONTROL"), std::getenv("SIMPLE_BACKUP_SUFFIX"));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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
    std::optional<std::string_view> Next(bool& tooLong) {
        for (;;) {
            const std::size_t end = std::min(text_.find('\n', at_), text_.size());
            std::string_view line = std::string_view(text_).substr(at_, end - at_);
            tooLong = line.size() > kLongestListLine;
            if (tooLong) return line.substr(0, kLongestListLine);
            if (end < text_.size() || (ended_ && !line.empty())) {
                at_ = std::min(end + 1, text_.size());
                if (line.ends_with('\r')) line.remove_suffix(1);
                return line;
            }
            if (ended_) return std::nullopt;
            text_.erase(0, at_);
            at_ = 0;
            Fill();
        }
    }

    std::error_code Error() const { return error_; }

private:
    enum class Encoding { Unknown, Utf8, Utf16LittleEndian, Utf16BigEndian };

    // Reads the next piece and adds it to the text.
    void Fill() {
        const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), from_);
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

    // What the list begins with tells its encoding; the mark is no text.
    std::string_view TakeMark(std::string_view bytes) {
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

    // The UTF-16 units read so far, as UTF-8; a surrogate without its other
    // half, or a last odd byte, becomes U+FFFD, which no ID holds.
    void DecodeUtf16() {
        std::size_t at = 0;
        for (; at + 1 < pending_.size(); at += 2) {
            const auto first = static_cast<unsigned char>(pending_[at]),
                       second = static_cast<unsigned char>(pending_[at + 1]);
            const char32_t unit = encoding_ == Encoding::Utf16LittleEndian ? first | second << 8 : first << 8 | second;
            if (high_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
                high_ = 0;
                continue;
            }
            if (high_ != 0) AppendUtf8(kReplacement);
            high_ = unit >= 0xD800 && unit <= 0xDBFF ? unit : 0;
            if (high_ == 0) AppendUtf8(unit >= 0xDC00 && unit <= 0xDFFF ? kReplacement : unit);
        }
        pending_.erase(0, at);
        if (ended_ && (high_ != 0 || !pending_.empty())) AppendUtf8(kReplacement);
    }

    void AppendUtf8(char32_t c) {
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

    static constexpr char32_t kReplacement = 0xFFFD;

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
        if (inside[at] == '"' && (++at == inside.size() || inside[at] != '"')) return std::string(field);
        text += inside[at];
    }
    return text;
}

// The fields of a list line. Where a comma or a semicolon stands outside
// quotes, they part the fields, each with its blanks trimmed, and an empty
// field is a field (C8,,C9 has three); otherwise blanks and tabs part them.
std::vector<std::string> Fields(std::string_view line) {
    bool quoted = false, delimited = false;
    for (const char c : line) {
        quoted = quoted != (c == '"');
        delimited = delimited || (!quoted && IsDelimiter(c));
    }
    std::vector<std::string> fields;
    quoted = false;
    for (std::size_t at = 0, start = 0; at <= line.size(); ++at) {
        if (at < line.size()) {
            quoted = quoted != (line[at] == '"');
            if (quoted || !(delimited ? IsDelimiter(line[at]) : IsBlank(line[at]))) continue;
        }
        const std::string_view field = Trimmed(line.substr(start, at - start));
        if (delimited || !field.empty()) fields.push_back(Unquoted(field));
        start = at + 1;
    }
    return fields;
}

// A line with nothing to read: blank, a comment, or a spreadsheet's empty row
// (",,").
bool Skipped(std::string_view line, const std::vector<std::string>& fields) {
    return Trimmed(line).starts_with('#') ||
           std::all_of(fields.begin(), fields.end(), [](const std::string& field) { return field.empty(); });
}

int CannotReadList(const std::string& list, std::error_code cause) {
    if (cause == std::errc::no_such_file_or_directory) cause = NoSuchFile();
    Complain(stderr, text::WithCause("cannot read the list " + Quoted(list), cause));
    return StatusOf(Ending::BadList);
}

// What is wrong with a line's fields, or nothing: a line holds `perLine` IDs.
std::optional<std::string> WhatIsWrong(std::string_view line, const std::vector<std::string>& fields,
                                       std::size_t perLine) {
    if (fields.size() != perLine) {
        return (perLine == 2 ? "a line holds one pair, OLD NEW, not " : "a line holds one ID, not ") + QuotedCut(line);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!ParseAnimationId(fields[i])) {
            return InvalidIdMessage(i == 1 ? text::kNewIdInvalid : text::kOldIdInvalid, fields[i]);
        }
    }
    return std::nullopt;
}

// Adds a list's pairs (two IDs a line) or IDs to `words`, each ID text
// checked; a bad line is named as LIST:LINE and ends the command, and so does
// a list that cannot be read, or that memory cannot hold.
std::optional<int> ReadList(const std::string& list, std::size_t perLine, std::vector<std::string>& words) {
    std::unique_ptr<std::FILE, FileCloser> opened;
    if (list != "-") opened.reset(OpenToRead(list));
    std::FILE* const from = list == "-" ? StandardInputAsBytes() : opened.get();
    if (!from) return CannotReadList(list, std::error_code(errno, std::generic_category()));
    try {
        ListLines lines(from);
        bool first = true;  // no line of fields came before: a header would stand here
        bool tooLong = false;
        for (std::size_t number = 1;; ++number) {
            const std::optional<std::string_view> line = lines.Next(tooLong);
            if (!line) break;
            const auto wrongLine = [&](const std::string& what) {
                Complain(stderr, list + ":" + std::to_string(number) + ": " + what);
                return StatusOf(Ending::BadList);
            };
            if (tooLong) {
                return wrongLine("a line longer than " + std::to_string(kLongestListLine) +
                                 " bytes: " + QuotedCut(*line));
            }
            const std::vector<std::string> fields = Fields(*line);
            if (Skipped(*line, fields)) continue;
            if (const std::optional<std::string> wrong = WhatIsWrong(*line, fields, perLine)) {
                return wrongLine(*wrong + (first ? "; a line beginning with # is skipped" : ""));
            }
            first = false;
            words.insert(words.end(), fields.begin(), fields.end());
        }
        if (lines.Error()) return CannotReadList(list, lines.Error());
    } catch (const std::bad_alloc&) {
        std::vector<std::string>().swap(words);  // room to say so
        return CannotReadList(list, std::make_error_code(std::errc::not_enough_memory));
    }
    return std::nullopt;
}

// The IDs after FILE, then those of each list given, in their order.
std::optional<int> Ids(const Request& request, std::size_t perLine, std::vector<std::string>& ids) {
    ids.assign(request.operands.begin() + 1, request.operands.end());
    std::string names;
    for (const std::string& list : request.lists) {
        if (std::optional<int> status = ReadList(list, perLine, ids)) return status;
        names += (names.empty() ? "" : ", ") + list;
    }
    if (request.lists.empty() || !ids.empty()) return std::nullopt;
    Complain(stderr, names + ": " + (perLine == 2 ? "no pair" : "no ID") +
                         (request.lists.size() == 1 ? " in the list" : " in the lists"));
    return StatusOf(Ending::BadList);
}

int RunCopy(const Request& request) {
    std::vector<std::string> ids;
    if (std::optional<int> status = Ids(request, 2, ids)) return *status;
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    std::vector<CopyPair> pairs;
    pairs.reserve(ids.size() / 2);
    for (std::size_t i = 0; i + 1 < ids.size(); i += 2) pairs.push_back({std::move(ids[i]), std::move(ids[i + 1])});
    return Copy(request.operands.front(), pairs, request.given & kDryRun, stdout, stderr, OpenForWriting, *backup);
}

int RunClear(const Request& request) {
    std::vector<std::string> ids;
    if (std::optional<int> status = Ids(request, 1, ids)) return *status;
    const std::optional<BackupRequest> backup = BackupOf(request);
    if (!backup) return StatusOf(Ending::Usage);
    return Clear(request.operands.front(), ids, request.given & kDryRun, stdout, stderr, OpenForWriting, *backup);
}

int RunInfo(const Request& request) {
    std::vector<std::string> ids;
    if (std::optional<int> status = Ids(request, 1, ids)) return *status;
    return Info(request.operands.front(), ids, stdout, stderr);
}

int RunRecords(const Request& request) {
    std::vector<std::string> ids;
    if (std::optional<int> status = Ids(request, 1, ids)) return *status;
    return Records(request.operands.front(), ids, stdout, stderr);
}

int RunFree(const Request& request) {
    return Free(request.operands.front(), request.band, request.given & kList, stdout, stderr);
}

constexpr Operand kFileOperand = {"FILE", "the index file"};
constexpr Operand kCopyOperands[] = {
    kFileOperand,
    {"OLD", "the ID whose records are copied"},
    {"NEW",
     "the free ID that receives them; further OLD NEW pairs make one batch: all are checked before "
     "anything is written, and written together"},
};
constexpr Operand kClearOperands[] = {
    kFileOperand,
    {"ID",
     "one or more IDs: FF FF FF FF goes over the first four bytes of each one's first record, nothing "
     "else; an ID already free stays as it is"},
};
constexpr Operand kIdOperands[] = {kFileOperand, {"ID", "one or more IDs"}};
constexpr Operand kFreeOperands[] = {kFileOperand};

// What each report prints, after "Output" (or "Output of info").
constexpr std::string_view kInfoOutput = R"(, one line per ID, fields separated by tabs:
  ID in hex, ID in decimal, band (high, low or human), first record,
  byte offset, block length in bytes, and the status, which says what
  copy takes the ID for:
    free            first record empty and the block wholly inside the
                    file: NEW or OLD
    free-partial    first record empty, the block runs past the end of
                    the file: NEW only (the copy extends the file)
    in-use          first record not empty, the block wholly inside the
                    file: OLD only
    in-use-partial  first record not empty, the block runs past the end
                    of the file: neither
    beyond-end      the first record does not lie inside the file: neither
)";

constexpr std::string_view kRecordsOutput = R"(, one line per record of each ID's block inside the file,
fields separated by tabs:
  ID in hex, the record's number in the block (from 0), its byte offset,
  and its 12 bytes in hex (40 07 04 00 ...).
)";

constexpr std::string_view kFreeOutput = R"(, one line per band, fields separated by tabs:
  band, number of free IDs (those copy takes for NEW), and the free IDs
  as comma-separated hex ranges (C9-CF,D2), or - when there are none.
With --list, each free ID in hex on a line of its own, band after band.
)";

constexpr unsigned kWrites = kHelp | kDryRun | kBackup | kSuffix;

constexpr Command kCommandRows[] = {
    {"copy", "Make NEW use OLD's index records, as the window's Process does.", kWrites | kPairsFrom,
     "FILE OLD NEW [OLD NEW]...", kCopyOperands, true, "", RunCopy},
    {"clear", "Make each ID free again, as it was before a copy.", kWrites | kIdsFrom, "FILE ID...", kClearOperands,
     true, "", RunClear},
    {"info", "Show where each ID's block lies and whether it is free.", kHelp | kIdsFrom, "FILE ID...", kIdOperands,
     true, kInfoOutput, RunInfo},
    {"records", "Show each record of each ID's block, byte for byte.", kHelp | kIdsFrom, "FILE ID...", kIdOperands,
     true, kRecordsOutput, RunRecords},
    {"free", "List the free IDs of each band.", kHelp | kBand | kList, "FILE", kFreeOperands, false, kFreeOutput,
     RunFree},
};

// Whether the operands are as many as the command takes; says which are not.
// With a list, only FILE must be given.
std::optional<int> CountOperands(const Command& command, const Request& request) {
    const std::vector<std::string>& operands = request.operands;
    const bool listed = (request.given & (kPairsFrom | kIdsFrom)) != 0;
    const std::size_t needed = listed ? 1 : command.operands.size();
    if (operands.size() < needed)
        return Wrong("missing operand " + std::string(command.operands[operands.size()].name));
    if (!command.more && operands.size() > needed) return Wrong("unexpected operand " + Quoted(operands[needed]));
    if ((command.options & kPairsFrom) && operands.size() % 2 == 0) {  // FILE and the pairs
        return Wrong(std::string(command.name) + " takes IDs in pairs: OLD NEW [OLD NEW]...");
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> ReadCommandWords(const Command& command, std::span<char*> words, Request& request) {
    Reader reader(command.name, command.options, words);
    if (std::optional<int> status = reader.Read(request)) return reader.asked ? CommandHelp(command) : *status;
    return CountOperands(command, request);
}

namespace {

int RunCommand(const Command& command, std::span<char*> words) {
    Request request;
    if (std::optional<int> status = ReadCommandWords(command, words, request)) return *status;
    return command.run(request);
}

}  // namespace

const std::span<const Command> kCommands = kCommandRows;

// Before the command only --help and --version (and "--"); then the
// command's words.
int Main(std::span<char*> words) {
    // Hidden: what the build makes of the tables.
    if (words.size() == 1 && words[0] == std::string_view("--manual")) return Manual();
    if (words.size() == 1 && words[0] == std::string_view("--complete-script")) return CompletionScript();
    std::size_t at = 0;
    bool ended = false;
    for (; at < words.size() && !ended; ++at) {
        const std::string_view word = words[at];
        if (AsksForHelp(word)) return Help();
        if (IsOperand(word)) break;
        ended = word == "--";
        if (ended) continue;
        Request request;
        Reader reader("", kHelp | kVersion, words.subspan(at, 1));
        if (std::optional<int> status = reader.Read(request)) {
            if (reader.asked == kHelp) return Help();
            return reader.asked == kVersion ? Version() : *status;
        }
    }
    if (at == words.size()) {
        std::string names;
        for (const Command& command : kCommands) {
            names += (names.empty() ? "" : &command == &kCommands.back() ? " or " : ", ") + std::string(command.name);
        }
        return Wrong("a command is needed: " + names);
    }
    for (const Command& command : kCommands) {
        if (command.name == words[at]) return RunCommand(command, words.subspan(at + 1));
    }
    return Wrong("unknown command " + Quoted(words[at]));
}

}  // namespace animidx::cli
