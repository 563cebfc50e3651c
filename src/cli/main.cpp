// animidx-cli: the window's copy for scripts, its way back, and read-only
// reports. CommandTable.cpp runs it by its table of commands; it writes with
// stdio, so that it starts as fast as a C program does.
#include <cstdio>
#include <new>
#include <span>

#include "CommandTable.h"
#include "Endings.h"
#include "Output.h"
#include "ProcessStart.h"
#include "SignalHold.h"
#include "System.h"

int main(int argc, char** argv) {
    namespace cli = animidx::cli;
    // Output to a standard stream that was closed is lost, not sent to the
    // null device: a stream open for reading fails every write.
    if (animidx::PrepareProcess().output && !std::freopen(animidx::kNullDevice, "r", stdout)) {
        return cli::StatusOf(cli::Ending::ResultLost);
    }
    // One thread, and no handler of its own: the hold may keep what it takes.
    animidx::SignalHold::KeepForTheProcess();
    const std::span<char*> words(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    int status = cli::StatusOf(cli::Ending::Refused);
    try {
        status = cli::Main(words);
    } catch (const std::bad_alloc&) {
        cli::Complain(stderr, cli::kNoMemory);
    }
    // A console that closes as the program ends would take its output along.
    cli::KeepOwnConsoleOpen(!words.empty());
    return status;
}
