// Runs animidx-cli.exe beside the tests, with its line ends made Unix's.
#pragma once

#include <string>
#include <vector>

#include "ProcessWin32.h"

namespace animidx::testing {

inline Result RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    const ProgramRun run = RunProgram(ProgramBeside(L"animidx-cli.exe"), args, dir.path());
    return {UnixLines(run.out), UnixLines(run.err), run.status};
}

}  // namespace animidx::testing
