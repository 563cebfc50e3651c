// Runs animidx-cli.exe beside the tests, with its line ends made Unix's.
#pragma once

#include <string>
#include <vector>

#include "ProcessWin32.h"
#include "Utf8Path.h"

namespace animidx::testing {

// How animidx-cli.exe is started: what the POSIX tests' Start has of it.
struct Start {
    bool merged = false;     // standard error goes where standard output goes (2>&1)
    std::string input = {};  // a file for standard input
};

// How Windows users ask for help.
inline const CliCase kSystemCommandLines[] = {
    {{"/?"}, 0, "Usage: animidx-cli copy [OPTION]... FILE OLD NEW [OLD NEW]...\n" + kMore, ""},
    {{"copy", "/?"}, 0, "Usage: animidx-cli copy [OPTION]... FILE OLD NEW [OLD NEW]...\n" + kMore, ""},
};

inline Result RunCli(const TempDir& dir, const std::vector<std::string>& args, const Start& start = {}) {
    const ProgramRun run = RunProgram(ProgramBeside(L"animidx-cli.exe"), args, dir.path(), start.merged, 0,
                                      PathFromUtf8(start.input));
    return {UnixLines(run.out), UnixLines(run.err), run.status};
}

}  // namespace animidx::testing
