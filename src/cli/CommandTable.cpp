/*
 * Holds the commands as rows of one constant table and runs the program from it. Main goes through
 * the words before the command, finds the row by its name and passes on the words after it.
 * ReadCommandWords turns these into a Request and counts the operands, and only when both succeed
 * does the row's run function get the request. The help, the manual and the completion words are
 * made from the same rows, so a change to a row alters what is accepted and what is documented.
 */
#include "CommandTable.h"

#include <string>
#include <string_view>
#include <vector>

#include "Help.h"
#include "Options.h"
#include "Output.h"
#include "Reports.h"
#include "System.h"
#include "WriteCommands.h"

namespace animidx::cli {
namespace {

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
constexpr Operand kRestoreOperands[] = {
    kFileOperand,
    {"ID",
     "one or more IDs: each one's block becomes what it is in BACKUP, byte for byte, in use or free; the block "
     "must lie wholly inside FILE and BACKUP, and BACKUP must not be FILE itself"},
};
constexpr Operand kExtendOperands[] = {
    kFileOperand,
    {"ID",
     "one or more IDs: FILE is lengthened until each one's block lies wholly inside it, every byte added FF (every "
     "record added free); an ID whose block lies inside already stays as it is"},
};
constexpr Operand kIdOperands[] = {kFileOperand, {"ID", "one or more IDs"}};
constexpr Operand kFreeOperands[] = {kFileOperand};
// Two files stand before the IDs here, in step with FilesOf, which gives 2 for a command that
// compares.
constexpr Operand kDiffOperands[] = {
    {"FILE1", "the index file as it was, such as anim.idx~"},
    {"FILE2", "the index file as it is"},
    {"ID", "the IDs to compare; without any, every ID either file addresses", true},
};

// What each report prints, after "Output" (or "Output of info"); info's
// band names and status words are those of the tables it prints from.
std::string InfoOutput() {
    std::string text = ", one line per ID, fields separated by tabs:\n" +
                       Columns("",
                               "ID in hex, ID in decimal, band (" + Bands(", ", " or ") +
                                   "), first record, byte offset, block length in bytes, and the status, which "
                                   "says what copy takes the ID for:",
                               2);
    for (const StatusWord& status : kStatusWords)
        text += Columns("    " + std::string(status.word), status.meaning, 20);
    return text;
}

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

constexpr std::string_view kDiffOutput = R"(, one line per ID whose block differs, in the order given
(without IDs, ascending), fields separated by tabs:
  ID in hex, its status in FILE1 and in FILE2 (the words of info), and
  how many of its records differ. A record differs when its bytes do, or
  when it lies in one file and not wholly in the other.
)";

// Command::output is a plain function pointer without arguments, so each constant text becomes a
// function of its own. The text must have static storage to serve as a template argument.
template <const std::string_view& text>
std::string Text() {
    return std::string(text);
}

// kDryRun is also what makes EndsForOf sort a command among the writers, so a writing command
// without it would be given the endings of a report.
constexpr unsigned kWrites = kHelp | kDryRun | kBackup | kSuffix | kQuiet;

// The order of the rows is the order in which Main names the commands when none was given. Only
// diff sets the last field, compares.
constexpr Command kCommandRows[] = {
    {"copy", "Make NEW use OLD's index records, as the window's Process does.", kWrites | kPairsFrom,
     "FILE OLD NEW [OLD NEW]...", kCopyOperands, true, nullptr, Copy},
    {"clear", "Make each ID free again, as it was before a copy.", kWrites | kIdsFrom, "FILE ID...", kClearOperands,
     true, nullptr, Clear},
    {"restore", "Make each ID's block what it is in a backup, byte for byte.", kWrites | kIdsFrom | kFrom,
     "FILE --from=BACKUP ID...", kRestoreOperands, true, nullptr, Restore},
    {"extend", "Lengthen the file so that each ID's block lies in it, free.", kWrites | kIdsFrom, "FILE ID...",
     kExtendOperands, true, nullptr, Extend},
    {"info", "Show where each ID's block lies and whether it is free.", kHelp | kIdsFrom, "FILE ID...", kIdOperands,
     true, InfoOutput, Info},
    {"records", "Show each record of each ID's block, byte for byte.", kHelp | kIdsFrom, "FILE ID...", kIdOperands,
     true, Text<kRecordsOutput>, Records},
    {"free", "List the free IDs of each band.", kHelp | kBand | kList, "FILE", kFreeOperands, false, Text<kFreeOutput>,
     Free},
    {"diff", "Show which IDs' blocks differ between two files.", kHelp | kIdsFrom, "FILE1 FILE2 [ID]...", kDiffOperands,
     true, Text<kDiffOutput>, Diff, true},
};

// Whether the operands are as many as the command takes; says which are not.
// With a list, only FILE must be given.
std::optional<int> CountOperands(const Command& command, const Request& request) {
    const std::vector<std::string>& operands = request.operands;
    const bool listed = (request.given & (kPairsFrom | kIdsFrom)) != 0;
    // Without a list the loop counts up to the first optional operand: 3 for copy, 2 for diff, 1
    // for free. With one, the IDs may all come from the list and the files alone are needed.
    std::size_t needed = listed ? FilesOf(command) : 0;
    while (!listed && needed < command.operands.size() && !command.operands[needed].optional) ++needed;
    // The number of operands given is also the index of the first one absent: copy with FILE and
    // OLD has two, and entry 2 is NEW.
    if (operands.size() < needed)
        return Wrong("missing operand " + std::string(command.operands[operands.size()].name));
    if (!command.more && operands.size() > needed) return Wrong("unexpected operand " + Quoted(operands[needed]));
    // A right count is odd: 3 for one pair, 5 for two, 1 for FILE alone with a list. An even count
    // leaves an OLD without its NEW.
    if ((command.options & kPairsFrom) && operands.size() % 2 == 0) {  // FILE and the pairs
        return Wrong(std::string(command.name) + " takes IDs in pairs: OLD NEW [OLD NEW]...");
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> ReadCommandWords(const Command& command, std::span<char*> words, Request& request) {
    // A status that comes with request.asked set turns into this command's help; otherwise it is
    // returned as it is. The operands are counted only after this, so asking for help needs no
    // FILE.
    if (std::optional<int> status = ReadWords(command.name, command.options, words, request)) {
        return request.asked ? CommandHelp(command) : *status;
    }
    return CountOperands(command, request);
}

namespace {

int RunCommand(const Command& command, std::span<char*> words) {
    Request request;
    if (std::optional<int> status = ReadCommandWords(command, words, request)) return *status;
    // The empty braces give a default Io: standard output, standard error and no opener.
    return command.run(request, {});
}

}  // namespace

const std::span<const Command> kCommands = kCommandRows;

// Before the command only --help and --version (and "--"); then the
// command's words.
int Main(std::span<char*> words) {
    // Hidden: what the build makes of the tables.
    if (words.size() == 1 && words[0] == std::string_view("--manual")) return Manual(kCommands);
    // Both hidden words count only when they stand alone; with another word beside them they go
    // through the loop below.
    if (words.size() == 1 && words[0] == std::string_view("--complete-words")) return CompletionWords(kCommands);
    std::size_t at = 0;
    bool ended = false;
    // Leaves `at` on the command's word, either by the break at an operand or one past "--", as
    // the step still runs before the condition ends the loop. For "-- copy" it ends at 1, and
    // whatever follows "--" is taken as the command's name.
    for (; at < words.size() && !ended; ++at) {
        const std::string_view word = words[at];
        // Comes before the operand test, so that a word asking for help is not mistaken for a
        // command.
        if (AsksForHelp(word)) return ProgramHelp(kCommands);
        if (IsOperand(word)) break;
        ended = word == "--";
        if (ended) continue;
        Request request;
        // Hands over a single word with a fresh Request, so nothing read here reaches the
        // command's own request.
        if (std::optional<int> status = ReadWords("", kBeforeCommand, words.subspan(at, 1), request)) {
            if (request.asked == kHelp) return ProgramHelp(kCommands);
            return request.asked == kVersion ? Version() : *status;
        }
    }
    // Reached without words, and also when nothing follows the leading ones, as with a lone "--".
    if (at == words.size()) {
        std::string names;
        for (const Command& command : kCommands) {
            // The last row is known by its address and gets " or " before it: "copy, clear,
            // restore, extend, info, records, free or diff".
            names += (names.empty() ? "" : &command == &kCommands.back() ? " or " : ", ") + std::string(command.name);
        }
        return Wrong("a command is needed: " + names);
    }
    for (const Command& command : kCommands) {
        // Names must match exactly. When the command is the last word, the subspan is empty and
        // the operand count reports what is missing.
        if (command.name == words[at]) return RunCommand(command, words.subspan(at + 1));
    }
    return Wrong("unknown command " + Quoted(words[at]));
}

}  // namespace animidx::cli
