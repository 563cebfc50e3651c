// The texts made from the tables: each help, the version, the manual page's
// source and the shell completion.
#include "Help.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnimationIndex.h"
#include "Backup.h"
#include "Endings.h"
#include "Lists.h"
#include "Options.h"
#include "Output.h"
#include "ProcessStart.h"
#include "SignalHold.h"
#include "System.h"
#include "Texts.h"
#include "VersionNotice.h"

namespace animidx::cli {
namespace {

// Builds the help texts, the manual's source, the version text and the completion's word lists
// from the tables of commands, options, endings, bands and signals, so that much of the wording
// follows the tables. The helpers take a span of commands, which lets the same code describe the
// whole program or a single command; the options of those commands, ORed together, choose which
// notes appear. Text goes to stdout through Out, which reports nothing itself. Each function that
// prints a complete text must therefore end with Flushed, which turns the state of stdout into the
// exit status.
constexpr std::string_view kSummary = ANIMIDX_DESCRIPTION ".";

// What the helps say of a list.
std::string ListRules() {
    // The limit is taken from kLongestListLine, the constant that ReadList also names when it
    // refuses a line, so the help and the message cannot disagree.
    return "LIST is a path, or - for standard input; each LIST given is read, in their order. One pair (or ID) "
           "a line, its fields parted by blanks and tabs, or by commas or semicolons, and then an empty field counts "
           "(C8,,C9 is wrong); a field in double quotes (\"C8\") is what they hold. Blank lines, empty rows (,,), "
           "lines beginning with # (begin a header so), CRLF line ends, UTF-8 (with or without its byte-order mark) "
           "and UTF-16 (with it) are fine. A bad line, or one longer than " +
           std::to_string(kLongestListLine) +
           " bytes, is named as LIST:LINE and nothing is written; otherwise the batch is the same as from operands, "
           "which come first.";
}

// OutNotes prints this only where --ids-from is taken, because the two texts of a pair are each
// read as a single ID. C9-CF stands for seven IDs.
constexpr std::string_view kRangeRules =
    "Where IDs are taken one by one (ID operands and the lines of --ids-from), a range FIRST-LAST such as C9-CF "
    "stands for each ID from FIRST up to LAST; one whose LAST lies before its FIRST holds no ID and is wrong.";

// The backup each control makes.
std::string_view BackupMade(BackupControl control) {
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a BackupControl is added.
    switch (control) {
        case BackupControl::None: return "none";
        case BackupControl::Numbered: return "FILE.~N~";
        case BackupControl::Existing: return "numbered where numbered backups exist, simple otherwise";
        case BackupControl::Simple: return "FILE and the suffix";
    }
    // Reached only by a value that is none of the four enumerators.
    return "";
}

// Each control by its names, as the backup options take them.
std::string BackupRules() {
    std::string rules = "CONTROL names the backup:";
    // None has to stay first in this list: the separator below is a blank for None and a comma for
    // the others.
    for (const BackupControl control :
         {BackupControl::None, BackupControl::Numbered, BackupControl::Existing, BackupControl::Simple}) {
        // One control may have several names in kBackupControlNames; they are gathered here as "A
        // or B" before what the control makes follows in parentheses.
        std::string names;
        for (const auto& [name, named] : kBackupControlNames) {
            if (named == control) names += (names.empty() ? "" : " or ") + std::string(name);
        }
        rules += (control == BackupControl::None ? " " : ", ") + names + " (" + std::string(BackupMade(control)) + ")";
    }
    return rules + ".";
}

// The variables the backup options read, and what each gives.
std::vector<std::pair<std::string_view, std::string>> Environment() {
    // Returned by value because the second text is put together at run time from
    // kDefaultBackupSuffix, so a changed default shows in the help.
    return {{"VERSION_CONTROL", "the CONTROL of -b and of --backup without one (existing when unset)"},
            {"SIMPLE_BACKUP_SUFFIX",
             "the suffix when -S is not given (" + std::string(kDefaultBackupSuffix) + " when unset)"}};
}

constexpr std::string_view kPromise =
    "A copy, a clear, a restore or an extension happens completely or leaves the file as it was. Only a power cut "
    "may leave part of one written; each new ID is then either still free or wholly copied, each restored ID free "
    "or wholly as it was or as in BACKUP, and the records an extension adds free or, where the file system shows "
    "the new size before the bytes, zeros (info shows them in use).";

// A failed write is not reported here. It stays in the error flag of stdout until Flushed looks at
// it.
void Out(std::string_view text) { Write(stdout, text); }

int Flushed() {
    // Both tests are needed: fflush covers what is still buffered, while ferror remembers a write
    // that failed earlier even if this last flush succeeds. Any loss ends as ResultLost, status 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? StatusOf(Ending::Done) : StatusOf(Ending::ResultLost);
}

// Column 24 is where the right-hand texts of commands, options, operands and variables line up;
// the exit statuses work out a column of their own.
void OutItem(std::string_view left, std::string_view right, std::size_t column = 24) {
    Out(Columns(left, right, column));
}

// Column 0 leaves no left part and no indent, so Columns serves here as a plain word wrapper from
// the margin.
void OutParagraph(std::string_view text) {
    Out("\n");
    OutItem("", text, 0);
}

// Names as "A, B and C", or with another word than " and ".
std::string Listed(const std::vector<std::string_view>& names, std::string_view last = " and ") {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last separator comes before the final name only: one name stands alone, two give "A
        // and B", three give "A, B and C". No names give an empty text, which callers test for.
        if (i > 0) text += i + 1 == names.size() ? last : ", ";
        text += names[i];
    }
    return text;
}

// The file's layout, from the core's table of bands.
std::string Layout() {
    std::string bands;
    for (const BandLayout& band : kBands) {
        // First and last are told by address, so the loop must take each band by reference; a copy
        // would never match either.
        const bool first = &band == &kBands.front(), last = &band == &kBands.back();
        if (!first) bands += last ? " and " : ", ";
        // The word "records" follows only the first count, and the last band is written as
        // open-ended, "from X up", without its upper limit.
        bands += std::to_string(band.recordsPerId) + (first ? " records" : "") + " for IDs " +
                 (last ? "from " + FormatAnimationId(band.ids.first) + " up"
                       : FormatAnimationId(band.ids.first) + " to " + FormatAnimationId(band.ids.last)) +
                 " (" + std::string(band.name) + ")";
    }
    return "anim.idx is a flat file of " + std::to_string(IndexRecord::kSize) +
           "-byte records in which every animation ID owns a block of consecutive records: " + bands +
           ". An ID whose first record begins with the bytes " + text::HexBytes(IndexRecord::kEmptyMarker) +
           " is free.";
}

bool IgnoredFromTheStart(int number) {
    // kIgnoredSignals may be empty, and then the answer is false for every number.
    return std::any_of(kIgnoredSignals.begin(), kIgnoredSignals.end(),
                       [number](const IgnoredSignal& ignored) { return ignored.number == number; });
}

// The names of the held signals that `fromOthersOnly` picks; those the
// program ignores from its start never come.
std::string HeldSignalNames(bool fromOthersOnly) {
    std::vector<std::string_view> names;
    for (const HeldSignal& held : kHeldSignals) {
        // A signal ignored from the start is left out even if it is in kHeldSignals, since the
        // help would otherwise promise that it ends the program.
        if (held.onlyFromOthers == fromOthersOnly && !IgnoredFromTheStart(held.number)) names.push_back(held.name);
    }
    return Listed(names);
}

// The names of the commands that are `kind` (EndsFor), as "A, B or C"
// with `last` before the last.
std::string NamesOf(std::span<const Command> commands, unsigned kind, std::string_view last) {
    std::vector<std::string_view> names;
    for (const Command& command : commands) {
        // `kind` is a set of bits, so a command is named when it shares at least one of them;
        // kReports | kComparers picks commands of either kind.
        if (EndsForOf(command) & kind) names.push_back(command.name);
    }
    return Listed(names, last);
}

// `readers` names the commands whose output is all they do, if any.
std::string IgnoredSignalsSentence(const std::string& readers) {
    std::vector<std::string_view> names;
    // With no ignored signals the whole sentence disappears. Otherwise it begins with a blank,
    // because SignalsParagraph appends it directly to its own last sentence.
    for (const IgnoredSignal& ignored : kIgnoredSignals) names.push_back(ignored.name);
    if (names.empty()) return "";
    std::string sentence = " " + Listed(names) +
                           " are ignored from the start, whoever sends them: a closed pipe or a file-size limit makes "
                           "a write fail, which the program reports as any failed write.";
    // Help for commands that only write the file has no readers to name, so the part about SIGPIPE
    // is left out.
    if (readers.empty()) return sentence;
    return sentence + " " + readers +
           " whose reader has gone end as cat does there: by SIGPIPE, without a word, unless SIGPIPE was ignored or "
           "blocked when they started.";
}

// What the signals do to `commands`, the writers among which are named.
std::string SignalsParagraph(std::span<const Command> commands) {
    // This part may be empty, and then its clause is dropped together with the semicolon before
    // it. The writers are named from `commands`, so this paragraph needs at least one writer among
    // them to read as a sentence.
    const std::string fromOthers = HeldSignalNames(true);
    return "A signal that ends a program (" + HeldSignalNames(false) +
           (fromOthers.empty() ? "" : "; " + fromOthers + " when another program sends them") +
           ") takes effect at once, also before the first write, except while " + NamesOf(commands, kWriters, " or ") +
           " writes: then it waits until the whole batch is on the disk, or undone, and ends the program before its "
           "log is printed. Once the file is settled it takes effect at once, also while the log waits in a pipe that "
           "nobody reads. A signal the program ignores stays ignored. info tells what became of each ID." +
           IgnoredSignalsSentence(NamesOf(commands, kReports | kComparers, " and "));
}

void OutSynopses(const Command& command, std::string_view lead) {
    // --help alone does not earn an "[OPTION]..." in the synopsis. The braces turn kHelp into an
    // unsigned before ~ inverts it, so the mask keeps every other bit.
    const bool options = (command.options & ~unsigned{kHelp}) != 0;
    const std::string start = std::string(kProgram) + " " + std::string(command.name) + (options ? " [OPTION]..." : "");
    Out(std::string(lead) + start + " " + std::string(command.synopsis) + "\n");
    std::string files;
    // The forms with a list keep the file operands and replace the ID operands by the list option,
    // so only the first FilesOf(command) names are repeated.
    for (const Operand& file : command.operands.first(FilesOf(command))) files += " " + std::string(file.name);
    for (const OptionRow& row : kOptions) {
        // Gives one more "or:" line for each list option the command takes. A command that has
        // --from shows it in these lines too, ahead of the list.
        if ((row.option & (kPairsFrom | kIdsFrom)) && (command.options & row.option)) {
            const std::string from = command.options & kFrom ? " --from=BACKUP" : "";
            Out("  or:  " + start + files + from + " --" + std::string(row.name) + "=" + std::string(row.value) + "\n");
        }
    }
}

// The commands that take an option, for the program's help; none when every
// command does, "before a command" when none does.
std::string TakenBy(std::span<const Command> commands, const OptionRow& row) {
    std::string names;
    std::size_t count = 0;
    for (const Command& command : commands) {
        if (!(command.options & row.option)) continue;
        names += (names.empty() ? "" : ", ") + std::string(command.name);
        ++count;
    }
    // This test comes before the one for zero, so an option that every command takes gets no
    // prefix. An option that none takes reaches the list through kBeforeCommand in OutProgramHelp.
    if (count == commands.size()) return "";
    return (count == 0 ? "before a command" : names) + ": ";
}

// The rows of `options`; the program's help, given its `commands`, says
// which commands take each.
void OutOptions(unsigned options, std::span<const Command> commands = {}) {
    Out("\nOptions:\n");
    for (const OptionRow& row : kOptions) {
        if (!(options & row.option)) continue;
        // Both beginnings are eight characters wide, so the long names line up whether or not an
        // option has a letter.
        std::string left = row.letter ? std::string("  -") + row.letter + ", --" : std::string("      --");
        left += row.name;
        // An optional value is shown as [=VALUE], which tells the reader that it must be joined by
        // an equals sign; a required one as =VALUE; a row without a value gets neither.
        if (row.valueOptional) {
            left += "[=" + std::string(row.value) + "]";
        } else if (!row.value.empty()) {
            left += "=" + std::string(row.value);
        }
        std::string help = commands.empty() ? std::string() : TakenBy(commands, row);
        help += row.help;
        // The names of the bands are appended from Bands, so the row's own help text has to end
        // where such a list can follow.
        if (row.option == kBand) help += Bands(", ", " or ");
        OutItem(left, help);
    }
}

// The options that `commands` take, together.
unsigned OptionsOf(std::span<const Command> commands) {
    unsigned options = 0;
    for (const Command& command : commands) options |= command.options;
    return options;
}

// What the helps of `commands` add, each once.
void OutNotes(std::span<const Command> commands, bool manual) {
    // The options are joined first, so a note appears once even when several commands call for it.
    const unsigned options = OptionsOf(commands);
    if (options & (kPairsFrom | kIdsFrom)) {
        // This text goes out without Columns, so its line break is set by hand.
        Out("\nIDs are hexadecimal without a prefix or a sign, from 0 to " +
            animidx::FormatAnimationId(animidx::kLastAddressableId) +
            "; a word\nof - and hexadecimal digits is an ID, not an option.\n");
    }
    if (options & kIdsFrom) OutParagraph(kRangeRules);
    if (options & (kPairsFrom | kIdsFrom)) OutParagraph(ListRules());
    if (options & kBackup) OutParagraph(BackupRules());
    // kDryRun stands here for "writes the file": the promise and the signals are told for commands
    // that take that option.
    if (options & kDryRun) OutParagraph(kPromise);
    // The signals matter where a command writes; the manual has them in a section of their own.
    if ((options & kDryRun) && !manual) OutParagraph(SignalsParagraph(commands));
}

// The commands that can end as `row` says, for the program's help: none
// when every command can.
std::string EndedBy(std::span<const Command> commands, const EndingRow& row) {
    std::string names;
    std::size_t count = 0;
    for (const Command& command : commands) {
        if (!CanEnd(command, row)) continue;
        names += (names.empty() ? "" : ", ") + std::string(command.name);
        ++count;
    }
    // Callers must pass a row that at least one command can end with, or the text would begin with
    // a bare colon; OutEnd checks this before it asks.
    return count == commands.size() ? "" : names + ": ";
}

// What the help of `commands` ends with: the environment their options read,
// and the statuses they can end with; `named` says which commands can.
void OutEnd(std::span<const Command> commands, bool named, bool manual) {
    if (OptionsOf(commands) & kBackup) {
        Out("\nEnvironment:\n");
        for (const auto& [name, help] : Environment()) OutItem("  " + std::string(name), help);
    }
    Out(manual ? "\n*Exit status*\n" : "\nExit status:\n");
    // Every row's text in one column, after the widest status.
    std::size_t widest = 0;
    const std::vector<EndingRow> endings = AllEndings();
    // The width is measured over every ending, also those these commands cannot have, so the
    // column is the same in each help.
    for (const EndingRow& row : endings) widest = std::max(widest, std::to_string(row.status).size());
    for (const EndingRow& row : endings) {
        const bool ends = std::any_of(commands.begin(), commands.end(),
                                      [&row](const Command& command) { return CanEnd(command, row); });
        // The 4 is two blanks of indent and the two blanks that Columns wants after the left part.
        // A widest status of one character gives column 5; one as wide as -1073741510, eleven
        // characters, gives column 15.
        if (ends) OutItem("  " + std::to_string(row.status), StatusSays(commands, row, named), widest + 4);
    }
}

int OutProgramHelp(std::span<const Command> commands, bool manual) {
    for (const Command& command : commands) {
        // The address tells the first command from the rest, so this loop needs references too.
        OutSynopses(command, &command == &commands.front() ? "Usage: " : "  or:  ");
    }
    Out("  or:  " + std::string(kProgram) + " --help | --version\n");
    Out(std::string(kSummary) + "\n");
    OutParagraph(Layout());
    Out("\nCommands:\n");
    for (const Command& command : commands) OutItem("  " + std::string(command.name), command.summary);
    // kBeforeCommand is added because these options need not belong to any command; TakenBy then
    // marks them as standing before one.
    OutOptions(kBeforeCommand | OptionsOf(commands), commands);
    OutNotes(commands, manual);
    for (const Command& command : commands) {
        // A command without a description of its output has an empty `output`, which must not be
        // called. Its text follows the name directly, so it has to bring its own punctuation.
        if (command.output) Out("\nOutput of " + std::string(command.name) + command.output());
    }
    OutEnd(commands, true, manual);
    if (manual) {
        // OutNotes leaves the signals out when `manual` is set, so they are told once, here.
        Out("\n*Signals*\n");
        OutItem("", SignalsParagraph(commands), 0);
    }
    Out("\nReport bugs to: " ANIMIDX_BUGS "\n" + std::string(kProgram) + " home page: <" ANIMIDX_HOMEPAGE ">\n");
    return Flushed();
}

}  // namespace

std::string Columns(std::string_view left, std::string_view right, std::size_t column) {
    std::string text(left);
    if (column > 0) {
        // The right part starts on the same line only if at least two blanks fit between. With
        // column 24, a left part of 22 characters still fits, while one of 23 keeps its line and
        // the right part begins on the next, indented by 24.
        text += left.size() + 2 <= column ? std::string(column - left.size(), ' ') : "\n" + std::string(column, ' ');
    }
    // Counts the current line from `column`, not from the left part, so with column 0 the left
    // part is expected to be empty.
    std::size_t width = column;
    for (std::size_t at = 0; at < right.size();) {
        // Without a further blank, find returns npos, and min brings it back to the end of the
        // text.
        const std::size_t blank = std::min(right.find(' ', at), right.size());
        const std::string_view word = right.substr(at, blank - at);
        // A width above `column` means the line already holds a word. So a word too long for any
        // line is still placed instead of opening lines forever, and no line begins with the
        // joining blank. At width 70 a word of 8 makes 79 and stays; one of 9 moves to the next
        // line.
        if (width > column && width + 1 + word.size() > 79) {
            text += "\n" + std::string(column, ' ');
            width = column;
        } else if (width > column) {
            text += ' ';
            ++width;
        }
        text += word;
        width += word.size();
        // Steps over the blank. After the last word this passes the end, which stops the loop. Two
        // blanks in a row give an empty word, so within a line both are kept.
        at = blank + 1;
    }
    return text + "\n";
}

std::string StatusSays(std::span<const Command> commands, const EndingRow& row, bool named) {
    // The names come only when `named` is set; the help of a single command has nobody to tell
    // apart.
    return (named ? EndedBy(commands, row) : std::string()) + std::string(row.says);
}

int ProgramHelp(std::span<const Command> commands) { return OutProgramHelp(commands, false); }

int Manual(std::span<const Command> commands) { return OutProgramHelp(commands, true); }

int CommandHelp(const Command& command) {
    OutSynopses(command, "Usage: ");
    Out(std::string(command.summary) + "\n\nOperands:\n");
    for (const Operand& operand : command.operands) OutItem("  " + std::string(operand.name), operand.help);
    // No commands are passed, so OutOptions adds no "taken by" prefix to the rows.
    OutOptions(command.options);
    // A span over the one command lets it go through the same notes and endings as the whole
    // program.
    const std::span<const Command> alone(&command, 1);
    OutNotes(alone, false);
    if (command.output) Out("\nOutput" + command.output());
    OutEnd(alone, false, false);
    return Flushed();
}

// As the GNU coding standards have it.
int Version() {
    Out(std::string(kProgram) + " " ANIMIDX_VERSION "\n" ANIMIDX_VERSION_NOTICE);
    return Flushed();
}

// A line "KEY WORD..." for each word list the completion's template takes.
int CompletionWords(std::span<const Command> commands) {
    // A key without words is still written, alone on its line, so the template finds every key it
    // looks for.
    const auto line = [](std::string_view key, const std::string& words) {
        Out(std::string(key) + (words.empty() ? "" : " " + words) + "\n");
    };
    const auto add = [](std::string& words, std::string_view word) { words += (words.empty() ? "" : " ") + std::string(word); };
    std::string names, before, valued, optional, lists, banded, controlled, letters, controls;
    for (const Command& command : commands) {
        add(names, command.name);
        std::string options;
        for (const OptionRow& row : kOptions) {
            if (command.options & row.option) add(options, "--" + std::string(row.name));
        }
        // These two lines are printed while the loop runs, so they come before the line "program";
        // the other lists are gathered first and printed at the end.
        line("options-of-" + std::string(command.name), options);
        line("files-of-" + std::string(command.name), std::to_string(FilesOf(command)));
    }
    for (const OptionRow& row : kOptions) {
        std::string spelled = "--" + std::string(row.name);
        // Must come before the letter is added to `spelled`, so this list holds long names only.
        if (row.option & kBeforeCommand) add(before, spelled);
        if (row.letter) {
            letters += row.letter;
            // -b takes no value: its CONTROL comes only after --backup=.
            if (!row.valueOptional) spelled += std::string(" -") + row.letter;
        }
        // What follows sorts options by the kind of value they take, so a plain switch stops here,
        // after its letter and its place before a command are noted.
        if (row.value.empty()) continue;
        // For an option with a letter and a required value, `spelled` holds two words, the long
        // and the short form, and both enter the lists.
        add(row.valueOptional ? optional : valued, spelled);
        if (row.option & (kPairsFrom | kIdsFrom | kFrom)) add(lists, spelled);
        if (row.option == kBand) add(banded, spelled);
        // Takes the long name only, since a CONTROL can be given only after the equals sign.
        if (row.option == kBackup) add(controlled, "--" + std::string(row.name));
    }
    for (const auto& [name, control] : kBackupControlNames) add(controls, name);
    line("program", std::string(kProgram));
    line("program-options", before);
    line("commands", names);
    line("valued", valued);
    line("optional", optional);
    line("lists", lists);
    line("banded", banded);
    line("bands", Bands(" ", " "));
    line("controlled", controlled);
    line("controls", controls);
    // The letters stand together as one word without blanks, unlike the other lists.
    line("letters", letters);
    line("hex", std::string(kIdTextDigits));
    return Flushed();
}

}  // namespace animidx::cli
