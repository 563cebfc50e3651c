// The options of animidx-cli as one table, from which the reader of its
// words, every help and the shell completion are made; and that reader.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AnimationIndex.h"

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
    kFrom = 512,
    kQuiet = 1024,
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
    {kSuffix, "suffix", 'S', "SUFFIX", false, "the simple backup's suffix; implies a backup"},
    {kPairsFrom, "pairs-from", 0, "LIST", false, "read further OLD NEW pairs from LIST, one a line"},
    {kIdsFrom, "ids-from", 0, "LIST", false, "read further IDs from LIST, one a line"},
    {kBand, "band", 0, "BAND", false, "only this band: "},
    {kList, "list", 0, "", false, "each free ID on a line of its own"},
    {kFrom, "from", 0, "BACKUP", false, "the file each ID's block is taken from, as it is there (needed)"},
    {kQuiet, "quiet", 'q', "", false, "print no log; every message, warning and exit status stays as without it"},
};

// The options taken before a command.
inline constexpr unsigned kBeforeCommand = kHelp | kVersion;

// The characters of an ID text, as IsOperand tells one from options.
inline constexpr std::string_view kIdTextDigits = "0123456789abcdefABCDEF";

// What a command's words said.
struct Request {
    unsigned given = 0;  // the options given
    unsigned asked = 0;  // kHelp or kVersion, which end the reading
    std::optional<AnimationBand> band;
    std::optional<std::string> control;  // after --backup=
    std::optional<std::string> suffix;
    std::optional<std::string> from;  // after --from, the last one given
    std::vector<std::string> lists;  // after --pairs-from or --ids-from, in their order
    std::vector<std::string> operands;
};

// Reads the words of a command named `owner`, or of the program before its
// command when `owner` is empty, into `request`: among `options`, wherever
// they stand until "--", and the rest operands in their order. Returns the
// status that ends the program when a word is wrong, which it says; 0 once
// --help or --version ended the reading, which `request.asked` tells; or
// nothing.
std::optional<int> ReadWords(std::string_view owner, unsigned options, std::span<char*> words, Request& request);

// Whether a word is an operand: not an option, nor "--".
bool IsOperand(std::string_view word);

// The band of that name; none for any other text.
std::optional<AnimationBand> BandNamed(std::string_view name);

// The band names joined, as "high|low|human" or "high, low or human".
std::string Bands(std::string_view between, std::string_view last);

}  // namespace animidx::cli
