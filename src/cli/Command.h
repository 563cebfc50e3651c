// What a command of animidx-cli is: its words, what it takes, what its help
// says of it, and what runs it.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "Endings.h"
#include "IndexFile.h"
#include "Options.h"

namespace animidx::cli {

struct Operand {
    std::string_view name;
    std::string_view help;
    bool optional = false;  // may be left out, as may all after it
};

// Where a command writes and how it opens the file: the program's streams
// and file layer, or what a test hands in. Without an opener a command opens
// the file as it needs it, for writing or for reading.
struct Io {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    IndexFileOpener open = {};
};

struct Command {
    std::string_view name;
    std::string_view summary;
    unsigned options;                   // kHelp is every command's
    std::string_view synopsis;          // its operands
    std::span<const Operand> operands;  // those it takes, in order; a list may give the IDs instead
    bool more;                          // whether further operands may follow them
    std::string (*output)();            // what its help says of its output, if anything
    // Runs it once its words were read: writes its results and its
    // complaints, and returns the program's exit status.
    int (*run)(const Request& request, const Io& io);
    bool compares = false;  // whether it compares two files, and ends as cmp does
};

// What a command is, as the status table sorts commands: one that takes
// --dry-run writes the file.
constexpr unsigned EndsForOf(const Command& command) {
    unsigned kind = command.compares ? kComparers : (command.options & kDryRun) ? kWriters : kReports;
    if (command.more) kind |= kTakingIds;
    if (command.options & (kPairsFrom | kIdsFrom)) kind |= kTakingLists;
    return kind;
}

// How many of a command's operands name files, before its IDs.
constexpr std::size_t FilesOf(const Command& command) { return command.compares ? 2 : 1; }

// Whether `command` can end as `row` says.
constexpr bool CanEnd(const Command& command, const EndingRow& row) {
    const unsigned is = EndsForOf(command);
    const unsigned needs = row.endsFor & (kTakingIds | kTakingLists);
    return (row.endsFor & is & kEvery) != 0 && (is & needs) == needs;
}

}  // namespace animidx::cli
