// The Unix shell, which changes files as any other program does; on Windows
// (win32/UnixShell.h) the one below Wine.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PathChanges.h"

namespace animidx::testing {

// `path` as the shell names it.
inline std::string UnixName(const std::filesystem::path& path) { return path.string(); }

// Runs `script` with /bin/sh and waits for its end; its status, or -1 when
// it did not end by itself. `dir`, the test's folder, is Windows' concern.
inline int RunUnixShell(const std::string& script, const std::filesystem::path& /*dir*/) {
    const int status = std::system(("sh -c " + ShellWord(script)).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace animidx::testing
