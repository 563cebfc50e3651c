// What a command of animidx-cli is: its words, what it takes, what its help
// says of it, and what runs it.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "IndexFile.h"
#include "Options.h"

namespace animidx::cli {

struct Operand {
    std::string_view name;
    std::string_view help;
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
    std::span<const Operand> operands;  // those it must have, in order, unless a list gives the IDs
    bool more;                          // whether further operands may follow them
    std::string_view output;            // what its help says of its output
    // Runs it once its words were read: writes its results and its
    // complaints, and returns the program's exit status.
    int (*run)(const Request& request, const Io& io);
};

}  // namespace animidx::cli
