// animidx-cli: the window's copy for scripts, its way back, and two
// read-only reports. It reads its arguments itself, with no allocation, and
// writes with stdio, so that it starts as fast as a C program does.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "ProcessStart.h"

namespace {

namespace cli = animidx::cli;
using cli::Ending;
using cli::StatusOf;

constexpr std::string_view kProgram = "animidx-cli";

// The options, each taken only where its command's row lists it.
enum Option : unsigned { kHelp = 1, kVersion = 2, kDryRun = 4, kBand = 8 };

struct OptionRow {
    Option option;
    std::string_view name;   // after "--"
    char letter;             // after "-", or 0
    std::string_view value;  // what it takes, or nothing
    std::string_view where;  // the commands that take it, if not all
    std::string_view help;
};

constexpr OptionRow kOptions[] = {
    {kHelp, "help", 'h', "", "", "show this help and exit; after a command, the command's"},
    {kVersion, "version", 0, "", "before a command", "show the version and exit"},
    {kDryRun, "dry-run", 0, "", "copy, clear", "check and read everything, write nothing"},
    {kBand, "band", 0, "BAND", "free", "only this band: "},
};

struct Operand {
    std::string_view name;
    std::string_view help;
};

// One command: its words, what it takes and what it says of itself. Held in
// the program's image, so that starting the program allocates nothing.
struct Command {
    std::string_view name;
    std::string_view summary;
    unsigned options;                // kHelp is every command's
    std::string_view synopsis;       // its operands
    std::span<const Operand> needs;  // the operands it must have, in order
    bool more;                       // whether further operands may follow them
    bool pairs;                      // whether the IDs come in pairs
};

constexpr Operand kCopyOperands[] = {
    {"FILE", "the index file"},
    {"OLD", "the ID whose records are copied"},
    {"NEW",
     "the free ID that receives them; further OLD NEW pairs make one batch: all are checked before "
     "anything is written, and written together"},
};
constexpr Operand kClearOperands[] = {
    {"FILE", "the index file"},
    {"ID",
     "one or more IDs: FF FF FF FF goes over the first four bytes of each one's first record, nothing "
     "else; an ID already free stays as it is"},
};
constexpr Operand kInfoOperands[] = {{"FILE", "the index file"}, {"ID", "one or more IDs"}};
constexpr Operand kFreeOperands[] = {{"FILE", "the index file"}};

constexpr Command kCommands[] = {
    {"copy", "Make NEW use OLD's index records, as the window's Process does.", kHelp | kDryRun,
     "FILE OLD NEW [OLD NEW]...", kCopyOperands, true, true},
    {"clear", "Make each ID free again, as it was before a copy.", kHelp | kDryRun, "FILE ID...", kClearOperands, true,
     false},
    {"info", "Show where each ID's block lies and whether it is free.", kHelp, "FILE ID...", kInfoOperands, true,
     false},
    {"free", "List the free IDs of each band.", kHelp | kBand, "FILE", kFreeOperands, false, false},
};

constexpr std::string_view kSummary = ANIMIDX_DESCRIPTION ".";

constexpr std::string_view kOutputs = R"(
Output of info, one line per ID, fields separated by tabs:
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

Output of free, one line per band, fields separated by tabs:
  band, number of free IDs (those copy takes for NEW), and the free IDs
  as comma-separated hex ranges (C9-CF,D2), or - when there are none.

A copy or a clear happens completely or leaves the file as it was. Only a
power cut may leave part of one written; each new ID is then either still
free or wholly copied.

A signal that ends a program (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT, SIGALRM,
SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, the real-time
signals) takes effect at once, except while copy or clear writes: then it
waits until the file is settled and ends the program before the log is
printed (info tells what became of each ID).
)";

void Out(std::string_view text) { cli::Write(stdout, text); }
void Err(std::string_view text) { cli::Write(stderr, text); }

// The band names joined, as "high|low|human" or "high, low or human".
std::string Bands(std::string_view between, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < animidx::kBands.size(); ++i) {
        if (i > 0) text += i + 1 == animidx::kBands.size() ? last : between;
        text += animidx::kBands[i].name;
    }
    return text;
}

void OutSynopsis(const Command& command) {
    Out(kProgram);
    Out(" ");
    Out(command.name);
    if (command.options & kDryRun) Out(" [--dry-run]");
    if (command.options & kBand) {
        Out(" [--band " + Bands("|", "|") + "]");
    }
    Out(" ");
    Out(command.synopsis);
    Out("\n");
}

// Two columns, the second from `column` and wrapped within 79 columns, as
// the option lists of other programs have it.
void OutItem(std::string_view left, std::string_view right, std::size_t column = 24) {
    std::string text(left);
    text += left.size() + 2 <= column ? std::string(column - left.size(), ' ') : "\n" + std::string(column, ' ');
    std::size_t width = column;
    for (std::size_t at = 0; at < right.size();) {
        const std::size_t blank = std::min(right.find(' ', at), right.size());
        const std::string_view word = right.substr(at, blank - at);
        if (width > column && width + 1 + word.size() > 79) {
            text += "\n" + std::string(column, ' ');
            width = column;
        } else if (width > column) {
            text += ' ';
            ++width;
        }
        text += word;
        width += word.size();
        at = blank + 1;
    }
    Out(text + "\n");
}

// The options of `options`; `where` tells which commands take each.
void OutOptions(unsigned options, bool where) {
    Out("\nOptions:\n");
    for (const OptionRow& row : kOptions) {
        if (!(options & row.option)) continue;
        std::string left = row.letter ? std::string("  -") + row.letter + ", --" : std::string("      --");
        left += row.name;
        if (!row.value.empty()) left += " " + std::string(row.value);
        std::string help = where && !row.where.empty() ? std::string(row.where) + ": " : std::string();
        help += row.help;
        if (row.option == kBand) help += Bands(", ", " or ");
        OutItem(left, help);
    }
}

// What every help ends with: the ID rule, the outputs and the statuses.
void OutFooter() {
    Out("\nIDs are hexadecimal without a prefix or a sign, from 0 to " +
        animidx::FormatAnimationId(animidx::kLastAddressableId) +
        "; a word\nthat begins with - and a hexadecimal digit is an ID, not an option.\n");
    Out(kOutputs);
    Out("\nExit status:\n");
    for (const cli::EndingRow& row : cli::kEndings) OutItem("  " + std::to_string(row.status), row.says, 5);
}

int Flushed() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? StatusOf(Ending::Done) : StatusOf(Ending::ResultLost);
}

int Help() {
    Out("Usage: ");
    for (const Command& command : kCommands) {
        if (&command != kCommands) Out("  or:  ");
        OutSynopsis(command);
    }
    Out("  or:  ");
    Out(kProgram);
    Out(" --help | --version\n");
    Out(kSummary);
    Out("\n\nCommands:\n");
    for (const Command& command : kCommands) OutItem("  " + std::string(command.name), command.summary);
    OutOptions(kHelp | kVersion | kDryRun | kBand, true);
    OutFooter();
    return Flushed();
}

int CommandHelp(const Command& command) {
    Out("Usage: ");
    OutSynopsis(command);
    Out(command.summary);
    Out("\n\nOperands:\n");
    for (const Operand& operand : command.needs) OutItem("  " + std::string(operand.name), operand.help);
    OutOptions(command.options, false);
    OutFooter();
    return Flushed();
}

int Version() {
    Out(kProgram);
    Out(" " ANIMIDX_VERSION "\n");
    return Flushed();
}

// A usage error: the message, then where to read more.
int Wrong(std::initializer_list<std::string_view> message) {
    std::string text(kProgram);
    text += ": ";
    for (std::string_view part : message) text += part;
    text += "\nTry '" + std::string(kProgram) + " --help' for more information.\n";
    Err(text);
    return StatusOf(Ending::Usage);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// How Windows programs are asked for help; elsewhere a path.
bool AsksForHelp(std::string_view word) {
#ifdef _WIN32
    return word == "/?";
#else
    static_cast<void>(word);
    return false;
#endif
}

// An option's long name after a single "-", as in -dry-run.
const OptionRow* SingleDashed(std::string_view word) {
    for (const OptionRow& row : kOptions) {
        if (word.size() > 1 && word[0] == '-' && word.substr(1) == row.name) return &row;
    }
    return nullptr;
}

// An option, unless "-" is followed by a hexadecimal digit (-5 and -C8 are
// ID texts, which the ID check refuses) or stands alone. An option's long
// name after one "-" is a mistyped option, whatever letter it begins with.
bool IsOption(std::string_view word) {
    return (word.size() > 1 && word[0] == '-' && !IsHexDigit(word[1])) || SingleDashed(word);
}

// What the words of a command said.
struct Arguments {
    unsigned given = 0;  // the options given
    std::optional<animidx::AnimationBand> band;
    std::span<char*> operands;
};

// Where the option words left the parse.
enum class Read { Go, Help, Version, Wrong };

// The long option `name` (a full name or a unique beginning of one) among
// `options`.
const OptionRow* LongOption(std::string_view name, unsigned options) {
    const OptionRow* found = nullptr;
    for (const OptionRow& row : kOptions) {
        if (!(options & row.option) || !row.name.starts_with(name)) continue;
        if (row.name == name) return &row;
        if (found) return nullptr;  // two begin so
        found = &row;
    }
    return found;
}

// Reads one option word at words[at], and its value from the next word when
// it takes one and has none after "=".
Read ReadOption(std::span<char*> words, std::size_t& at, unsigned options, Arguments& arguments) {
    const std::string_view word = words[at];
    if (const OptionRow* row = SingleDashed(word)) {
        Wrong({"unknown option '", word, "'; did you mean '--", row->name, "'?"});
        return Read::Wrong;
    }
    if (!word.starts_with("--")) {
        // Short options, perhaps several in one word: -h is the only one.
        for (const char letter : word.substr(1)) {
            if (letter != 'h') {
                const char option[] = {'-', letter, '\0'};
                Wrong({"unknown option '", option, "'"});
                return Read::Wrong;
            }
            return Read::Help;
        }
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
    const OptionRow* row = name.empty() ? nullptr : LongOption(name, options);
    if (!row) {
        Wrong({"unknown option '", word.substr(0, equals), "'"});
        return Read::Wrong;
    }
    if (row->value.empty() && equals != std::string_view::npos) {
        Wrong({"option '--", row->name, "' takes no value"});
        return Read::Wrong;
    }
    switch (row->option) {
        case kHelp: return Read::Help;
        case kVersion: return Read::Version;
        case kDryRun: arguments.given |= kDryRun; return Read::Go;
        case kBand: break;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
        value = word.substr(equals + 1);
    } else if (at + 1 < words.size()) {
        value = words[++at];
    }
    if (value.empty()) {
        Wrong({"option '--band' needs a value (", Bands(", ", " or "), ")"});
        return Read::Wrong;
    }
    arguments.band = cli::BandNamed(value);
    if (!arguments.band) {
        Wrong({"option '--band' takes ", Bands(", ", " or "), ", not '", value, "'"});
        return Read::Wrong;
    }
    arguments.given |= kBand;
    return Read::Go;
}

// Reads a command's words: options wherever they stand until "--", the rest
// operands, gathered at the front of `words` in their order. The first of a
// help request and a wrong word decides.
Read ReadWords(const Command& command, std::span<char*> words, Arguments& arguments) {
    std::size_t operands = 0;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::string_view word = words[at];
        if (!optionsEnded && AsksForHelp(word)) return Read::Help;
        if (optionsEnded || !IsOption(word)) {
            words[operands++] = words[at];
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const Read read = ReadOption(words, at, command.options, arguments);
        if (read != Read::Go) return read;
    }
    arguments.operands = words.first(operands);
    return Read::Go;
}

// Whether the operands are as many as the command takes; says which are not.
bool CountOperands(const Command& command, std::span<char*> operands) {
    if (operands.size() < command.needs.size()) {
        Wrong({"missing operand ", command.needs[operands.size()].name});
        return false;
    }
    if (!command.more && operands.size() > command.needs.size()) {
        Wrong({"unexpected operand '", operands[command.needs.size()], "'"});
        return false;
    }
    if (command.pairs && operands.size() % 2 == 0) {  // FILE and the pairs
        Wrong({command.name, " takes IDs in pairs: OLD NEW [OLD NEW]..."});
        return false;
    }
    return true;
}

int Run(const Command& command, const Arguments& arguments) {
    const std::string path = arguments.operands.front();
    const std::vector<std::string> rest(arguments.operands.begin() + 1, arguments.operands.end());
    const bool dryRun = (arguments.given & kDryRun) != 0;
    if (command.name == "copy") {
        std::vector<animidx::CopyPair> pairs;
        for (std::size_t i = 0; i < rest.size(); i += 2) pairs.push_back({rest[i], rest[i + 1]});
        return cli::Copy(path, pairs, dryRun, stdout, stderr);
    }
    if (command.name == "clear") return cli::Clear(path, rest, dryRun, stdout, stderr);
    if (command.name == "info") return cli::Info(path, rest, stdout, stderr);
    return cli::Free(path, arguments.band, stdout, stderr);
}

int RunCommand(const Command& command, std::span<char*> words) {
    Arguments arguments;
    switch (ReadWords(command, words, arguments)) {
        case Read::Help: return CommandHelp(command);
        case Read::Wrong: return StatusOf(Ending::Usage);
        case Read::Version:  // no command takes --version
        case Read::Go: break;
    }
    if (!CountOperands(command, arguments.operands)) return StatusOf(Ending::Usage);
    return Run(command, arguments);
}

// Before the command only --help and --version; then the command's words.
int Main(std::span<char*> words) {
    Arguments ignored;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::string_view word = words[at];
        const bool ended = word == "--";
        if (ended && ++at == words.size()) break;
        if (!ended && AsksForHelp(word)) return Help();
        if (!ended && IsOption(word)) {
            switch (ReadOption(words, at, kHelp | kVersion, ignored)) {
                case Read::Help: return Help();
                case Read::Version: return Version();
                case Read::Wrong: return StatusOf(Ending::Usage);
                case Read::Go: continue;
            }
        }
        for (const Command& command : kCommands) {
            if (command.name == words[at]) return RunCommand(command, words.subspan(at + 1));
        }
        return Wrong({"unknown command '", words[at], "'"});
    }
    return Wrong({"a command is needed: copy, clear, info or free"});
}

}  // namespace

int main(int argc, char** argv) {
    // Output to a standard stream that was closed is lost, not sent to the
    // null device: a stream open for reading fails every write.
    if (animidx::PrepareProcess().output && !std::freopen(animidx::kNullDevice, "r", stdout)) {
        return StatusOf(Ending::ResultLost);
    }
    try {
        return Main(std::span<char*>(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0));
    } catch (const std::bad_alloc&) {
        std::fputs("animidx-cli: Error: not enough memory\n", stderr);
        return StatusOf(Ending::Refused);
    }
}
