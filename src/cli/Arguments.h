// What animidx-cli takes: its options and commands as tables, from which the
// reader of its words, every help, the manual page and the shell completion
// are made.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "AnimationIndex.h"
#include "Backup.h"
#include "Commands.h"

namespace animidx::cli {

enum Option : unsigned {
    kHelp = 1,
    kVersion = 2,
    kDryRun = 4,
    kBackup = 8,
    kSuffix = 16,
    kPairsFrom = 32,
    kIdsFrom = 64,
    kBand = 128,
    kList = 256,
};

struct OptionRow {
    Option option;
    std::string_view name;   // after "--"
    char letter;             // after "-", or 0
    std::string_view value;  // what it takes, or nothing
    bool valueOptional;      // taken only after "=", as --backup[=CONTROL]
    std::string_view help;
};

inline constexpr OptionRow kOptions[] = {
    {kHelp, "help", 'h', "", false, "show this help and exit"},
    {kVersion, "version", 0, "", false, "show the version and exit"},
    {kDryRun, "dry-run", 0, "", false, "check and read everything, write nothing"},
    {kBackup, "backup", 'b', "CONTROL", true,
     "before the first write, keep a copy of FILE named as CONTROL says (-b: as VERSION_CONTROL says)"},
    {kSuffix, "suffix", 'S', "SUFFIX", false, "the backup's suffix instead of ~; implies a backup"},
    {kPairsFrom, "pairs-from", 0, "LIST", false, "read further OLD NEW pairs from LIST, one a line"},
    {kIdsFrom, "ids-from", 0, "LIST", false, "read further IDs from LIST, one a line"},
    {kBand, "band", 0, "BAND", false, "only this band: "},
    {kList, "list", 0, "", false, "each free ID on a line of its own"},
};

// The longest line a list may have, in bytes: no line a list needs comes near
// it (two IDs, a few blanks, a comment), and a list with no line end is
// refused there instead of read whole.
inline constexpr std::size_t kLongestListLine = 4096;

// What a command's words said.
struct Request {
    unsigned given = 0;  // the options given
    std::optional<AnimationBand> band;
    std::optional<std::string> control;  // after --backup=
    std::optional<std::string> suffix;
    std::vector<std::string> lists;  // after --pairs-from or --ids-from, in their order
    std::vector<std::string> operands;
};

struct Operand {
    std::string_view name;
    std::string_view help;
};

// One command: its words, what it takes, what its help says of it, and what
// runs it.
struct Command {
    std::string_view name;
    std::string_view summary;
    unsigned options;                   // kHelp is every command's
    std::string_view synopsis;          // its operands
    std::span<const Operand> operands;  // those it must have, in order, unless a list gives the IDs
    bool more;                          // whether further operands may follow them
    std::string_view output;            // what its help says of its output
    int (*run)(const Request&);
};

extern const std::span<const Command> kCommands;

// The whole program, given its words after its name.
int Main(std::span<char*> words);

// Reads a command's words, after its name, into `request`: the status that
// ends the program when they ask for help or are wrong, which it reports.
std::optional<int> ReadCommandWords(const Command& command, std::span<char*> words, Request& request);

// The backup that the options ask for, given the values of VERSION_CONTROL
// and SIMPLE_BACKUP_SUFFIX (null when unset); nothing after a wrong control,
// which it reports.
std::optional<BackupRequest> BackupOf(const Request& request, const char* versionControl, const char* suffix);

// The helps, the version, and the texts the build makes from the tables.
int Help();
int CommandHelp(const Command& command);
int Version();
int Manual();  // the help as help2man reads it, with sections of its own
int CompletionScript();

// The band names joined, as "high|low|human" or "high, low or human".
std::string Bands(std::string_view between, std::string_view last);

// Whether the word asks for help the way the system's programs are asked.
bool AsksForHelp(std::string_view word);

// Opens a list for reading, by its UTF-8 path; null with errno set when it
// cannot.
std::FILE* OpenToRead(const std::string& path);
// Standard input, to read a list from as bytes.
std::FILE* StandardInputAsBytes();

// The system's own cause for a path where no file is, as its file layer
// words it.
std::error_code NoSuchFile();

// On Windows, when the program's console is its own (it was started from
// Explorer or a shortcut, and the console's window closes as it ends): says
// how the program is used when it was given no words, and keeps the console
// open until a key is pressed. Elsewhere nothing.
void KeepOwnConsoleOpen(bool givenWords);

}  // namespace animidx::cli
