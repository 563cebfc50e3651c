// The texts made from the tables: each help, the version, the manual page's
// source and the shell completion.
#include "Help.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Endings.h"
#include "Lists.h"
#include "Options.h"
#include "Output.h"
#include "ProcessStart.h"
#include "SignalHold.h"
#include "System.h"
#include "VersionNotice.h"

namespace animidx::cli {
namespace {

constexpr std::string_view kSummary = ANIMIDX_DESCRIPTION ".";

// What the helps say of a list.
std::string ListRules() {
    return "LIST is a path, or - for standard input; each LIST given is read, in their order. One pair (or ID) "
           "a line, its fields parted by blanks and tabs, or by commas or semicolons, and then an empty field counts "
           "(C8,,C9 is wrong); a field in double quotes (\"C8\") is what they hold. Blank lines, empty rows (,,), "
           "lines beginning with # (begin a header so), CRLF line ends, UTF-8 (with or without its byte-order mark) "
           "and UTF-16 (with it) are fine. A bad line, or one longer than " +
           std::to_string(kLongestListLine) +
           " bytes, is named as LIST:LINE and nothing is written; otherwise the batch is the same as from operands, "
           "which come first.";
}

constexpr std::string_view kBackupRules =
    "CONTROL names the backup: none or off (none), numbered or t (FILE.~N~), existing or nil (numbered where "
    "numbered backups exist, simple otherwise), simple or never (FILE and the suffix).";

constexpr Operand kEnvironment[] = {
    {"VERSION_CONTROL", "the CONTROL of -b and of --backup without one (existing when unset)"},
    {"SIMPLE_BACKUP_SUFFIX", "the suffix when -S is not given (~ when unset)"},
};

constexpr std::string_view kPromise =
    "A copy, a clear, a restore or an extension happens completely or leaves the file as it was. Only a power cut "
    "may leave part of one written; each new ID is then either still free or wholly copied, each restored ID free "
    "or wholly as it was or as in BACKUP, and the records an extension adds free or, where the file system shows "
    "the new size before the bytes, zeros (info shows them in use).";

void Out(std::string_view text) { Write(stdout, text); }

int Flushed() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? StatusOf(Ending::Done) : StatusOf(Ending::ResultLost);
}

// Two columns, the second from `column` and wrapped within 79 columns, as
// the option lists of other programs have it; `column` 0 makes a paragraph.
void OutItem(std::string_view left, std::string_view right, std::size_t column = 24) {
    std::string text(left);
    if (column > 0) {
        text += left.size() + 2 <= column ? std::string(column - left.size(), ' ') : "\n" + std::string(column, ' ');
    }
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

void OutParagraph(std::string_view text) {
    Out("\n");
    OutItem("", text, 0);
}

// Names as "A, B and C".
std::string Listed(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

bool IgnoredFromTheStart(int number) {
    return std::any_of(kIgnoredSignals.begin(), kIgnoredSignals.end(),
                       [number](const IgnoredSignal& ignored) { return ignored.number == number; });
}

// The names of the held signals that `fromOthersOnly` picks; those the
// program ignores from its start never come.
std::string HeldSignalNames(bool fromOthersOnly) {
    std::vector<std::string_view> names;
    for (const HeldSignal& held : kHeldSignals) {
        if (held.onlyFromOthers == fromOthersOnly && !IgnoredFromTheStart(held.number)) names.push_back(held.name);
    }
    return Listed(names);
}

std::string IgnoredSignalsSentence() {
    std::vector<std::string_view> names;
    for (const IgnoredSignal& ignored : kIgnoredSignals) names.push_back(ignored.name);
    if (names.empty()) return "";
    return " " + Listed(names) +
           " are ignored from the start, whoever sends them: a closed pipe or a file-size limit makes a write fail, "
           "which the program reports as any failed write. info, records and free whose reader has gone end as cat "
           "does there: by SIGPIPE, without a word, unless SIGPIPE was ignored or blocked when they started.";
}

std::string SignalsParagraph() {
    const std::string fromOthers = HeldSignalNames(true);
    return "A signal that ends a program (" + HeldSignalNames(false) +
           (fromOthers.empty() ? "" : "; " + fromOthers + " when another program sends them") +
           ") takes effect at once, also before the first write, except while copy, clear, restore or extend writes: then it waits "
           "until the whole batch is on the disk, or undone, and ends the program before its log is printed. Once "
           "the file is settled it takes effect at once, also while the log waits in a pipe that nobody reads. A "
           "signal the program ignores stays ignored. info tells what became of each ID." +
           IgnoredSignalsSentence();
}

void OutSynopses(const Command& command, std::string_view lead) {
    const bool options = (command.options & ~unsigned{kHelp}) != 0;
    const std::string start = std::string(kProgram) + " " + std::string(command.name) + (options ? " [OPTION]..." : "");
    Out(std::string(lead) + start + " " + std::string(command.synopsis) + "\n");
    for (const OptionRow& row : kOptions) {
        if ((row.option & (kPairsFrom | kIdsFrom)) && (command.options & row.option)) {
            const std::string from = command.options & kFrom ? " --from=BACKUP" : "";
            Out("  or:  " + start + " FILE" + from + " --" + std::string(row.name) + "=" + std::string(row.value) +
                "\n");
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
    if (count == commands.size()) return "";
    return (count == 0 ? "before a command" : names) + ": ";
}

// The rows of `options`; the program's help, given its `commands`, says
// which commands take each.
void OutOptions(unsigned options, std::span<const Command> commands = {}) {
    Out("\nOptions:\n");
    for (const OptionRow& row : kOptions) {
        if (!(options & row.option)) continue;
        std::string left = row.letter ? std::string("  -") + row.letter + ", --" : std::string("      --");
        left += row.name;
        if (row.valueOptional) {
            left += "[=" + std::string(row.value) + "]";
        } else if (!row.value.empty()) {
            left += "=" + std::string(row.value);
        }
        std::string help = commands.empty() ? std::string() : TakenBy(commands, row);
        help += row.help;
        if (row.option == kBand) help += Bands(", ", " or ");
        OutItem(left, help);
    }
}

// What the helps of the commands that take `options` add, each once.
void OutNotes(unsigned options, bool manual) {
    Out("\nIDs are hexadecimal without a prefix or a sign, from 0 to " +
        animidx::FormatAnimationId(animidx::kLastAddressableId) +
        "; a word\nof - and hexadecimal digits is an ID, not an option.\n");
    if (options & (kPairsFrom | kIdsFrom)) OutParagraph(ListRules());
    if (options & kBackup) OutParagraph(kBackupRules);
    if (options & kDryRun) OutParagraph(kPromise);
    // The signals matter where a command writes; the manual has them in a section of their own.
    if ((options & kDryRun) && !manual) OutParagraph(SignalsParagraph());
}

// What the help ends with: the environment the options read, and the
// statuses.
void OutEnd(unsigned options, bool manual) {
    if (options & kBackup) {
        Out("\nEnvironment:\n");
        for (const Operand& variable : kEnvironment) OutItem("  " + std::string(variable.name), variable.help);
    }
    Out(manual ? "\n*Exit status*\n" : "\nExit status:\n");
    // Every row's text in one column, after the widest status.
    std::size_t widest = 0;
    for (const EndingRow& row : kEndings) widest = std::max(widest, std::to_string(row.status).size());
    for (const EndingRow& row : kEndings) OutItem("  " + std::to_string(row.status), row.says, widest + 4);
}

int OutProgramHelp(std::span<const Command> commands, bool manual) {
    for (const Command& command : commands) {
        OutSynopses(command, &command == &commands.front() ? "Usage: " : "  or:  ");
    }
    Out("  or:  " + std::string(kProgram) + " --help | --version\n");
    Out(std::string(kSummary) + "\n\nCommands:\n");
    unsigned options = kHelp | kVersion;
    for (const Command& command : commands) {
        OutItem("  " + std::string(command.name), command.summary);
        options |= command.options;
    }
    OutOptions(options, commands);
    OutNotes(options, manual);
    for (const Command& command : commands) {
        if (!command.output.empty()) Out("\nOutput of " + std::string(command.name) + std::string(command.output));
    }
    OutEnd(options, manual);
    if (manual) {
        Out("\n*Signals*\n");
        OutItem("", SignalsParagraph(), 0);
    }
    return Flushed();
}

// The bash completion's function, with the tables' words put in.
constexpr std::string_view kCompletion = R"(# bash completion for @PROGRAM@: its commands, each command's options, the
# values of --band, and file names for FILE and LIST. IDs are not completed.
# Made by the program itself from its tables; it needs nothing of the
# bash-completion package, which loads it.

_animidx_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local before= lead=
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()
    # --band=VALUE, which bash splits at the "=" or keeps whole.
    if [[ $cur == = ]]; then
        before=$prev prev=$cur cur=
    elif [[ $cur == --*=* ]]; then
        before=${cur%%=*} prev== lead=${cur%%=*}= cur=${cur#*=}
    fi

    # The command, and whether FILE was given, from the words before this one.
    local command= file= ended= i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $command ]]; then
            [[ $word == -* ]] || command=$word
            continue
        fi
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1; continue ;;
                @VALUED@) ((i++)); [[ ${COMP_WORDS[i]} == = ]] && ((i++)); continue ;;
                @FLAGS@) continue ;;
                -[0-9a-fA-F]*) ;;  # an ID text, not an option
                -*) continue ;;
            esac
        fi
        file=1
        break
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W '@COMMANDS@' -- "$cur")
        fi
        return
    fi

    if [[ -z $ended ]]; then
        local option=$prev
        [[ $prev == = ]] && option=$before
        case $option in
            --band)
                mapfile -t COMPREPLY < <(compgen -P "$lead" -W '@BANDS@' -- "$cur")
                return ;;
            @LISTS@)
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -P "$lead" -f -- "$cur")
                return ;;
            @VALUED@) return ;;
        esac
    fi

    if [[ -z $ended && $cur == -* && $cur != -[0-9a-fA-F]* ]]; then
        local options
        case $command in
@OPTIONS@        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi

    if [[ -z $file ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _animidx_cli @PROGRAM@
)";

void Replace(std::string& text, std::string_view word, const std::string& by) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size())) {
        text.replace(at, word.size(), by);
    }
}

}  // namespace

int ProgramHelp(std::span<const Command> commands) { return OutProgramHelp(commands, false); }

int Manual(std::span<const Command> commands) { return OutProgramHelp(commands, true); }

int CommandHelp(const Command& command) {
    OutSynopses(command, "Usage: ");
    Out(std::string(command.summary) + "\n\nOperands:\n");
    for (const Operand& operand : command.operands) OutItem("  " + std::string(operand.name), operand.help);
    OutOptions(command.options);
    OutNotes(command.options, false);
    if (!command.output.empty()) Out("\nOutput" + std::string(command.output));
    OutEnd(command.options, false);
    return Flushed();
}

// As the GNU coding standards have it.
int Version() {
    Out(std::string(kProgram) + " " ANIMIDX_VERSION "\n" ANIMIDX_VERSION_NOTICE);
    return Flushed();
}

int CompletionScript(std::span<const Command> commands) {
    std::string script(kCompletion);
    std::string names, lists, valued, flags, options;
    for (const Command& command : commands) {
        names += (names.empty() ? "" : " ") + std::string(command.name);
        std::string names;
        for (const OptionRow& row : kOptions) {
            if (command.options & row.option) names += (names.empty() ? "--" : " --") + std::string(row.name);
        }
        options += "            " + std::string(command.name) + ") options='" + names + "' ;;\n";
    }
    for (const OptionRow& row : kOptions) {
        if (row.letter && (row.value.empty() || row.valueOptional)) {
            flags += (flags.empty() ? "-" : " | -") + std::string(1, row.letter);
        }
        if (row.value.empty() || row.valueOptional) continue;
        std::string spelled = "--" + std::string(row.name);
        if (row.letter) spelled += std::string(" | -") + row.letter;
        valued += (valued.empty() ? "" : " | ") + spelled;
        if (row.option & (kPairsFrom | kIdsFrom | kFrom)) lists += (lists.empty() ? "" : " | ") + spelled;
    }
    Replace(script, "@COMMANDS@", names);
    Replace(script, "@OPTIONS@", options);
    Replace(script, "@VALUED@", valued);
    Replace(script, "@LISTS@", lists);
    Replace(script, "@FLAGS@", flags);
    Replace(script, "@BANDS@", Bands(" ", " "));
    Replace(script, "@PROGRAM@", std::string(kProgram));
    Out(script);
    return Flushed();
}

}  // namespace animidx::cli
