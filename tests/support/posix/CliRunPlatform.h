// Runs animidx-cli with posix_spawn, its output in files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace animidx::testing {

// How animidx-cli is started. Its standard error always goes to a file that
// is read back; so does its standard output unless `output` names another.
struct Start {
    std::vector<std::string> prefix = {};          // a command to run it through
    std::vector<int> closed = {};                  // descriptors closed before it starts
    std::string output = {};                       // a file for standard output
    bool readerGone = false;                       // standard output is a pipe nobody reads
    bool readerStuck = false;                      // standard output is a pipe whose reader never reads
    std::function<void(pid_t)> whileRunning = {};  // given the started process, before it is waited for
    bool merged = false;                           // standard error goes where standard output goes (2>&1)
    std::string input = {};                        // a file for standard input
};

// "/?" is a path here.
inline const CliCase kSystemCommandLines[] = {
    {{"/?"}, 2, "", "animidx-cli: unknown command '/?'\n" + kTry},
    {{"copy", "/?", "C8", "C9"}, 3, "", "animidx-cli: Error: Could not open anim.idx! ('/?': @NOFILE@)\n"},
};

// Runs animidx-cli with `args`, with SIGPIPE and SIGXFSZ at their defaults
// whatever this process does with them, so the program's own handling shows.
inline Result RunCli(const TempDir& dir, std::vector<std::string> args, const Start& start = {}) {
    args.insert(args.begin(), ANIMIDX_CLI);
    args.insert(args.begin(), start.prefix.begin(), start.prefix.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string out = dir / "stdout", err = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = {-1, -1};
    if ((start.readerGone || start.readerStuck) && ::pipe2(pipeEnds, O_CLOEXEC) == 0) {
        if (start.readerGone) ::close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    } else {
        const std::string& output = start.output.empty() ? out : start.output;
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (start.merged) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!start.input.empty()) posix_spawn_file_actions_addopen(&actions, 0, start.input.c_str(), O_RDONLY, 0);
    for (int fd : start.closed) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    Result result;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        int status = 0;
        if (start.whileRunning) start.whileRunning(pid);
        ::waitpid(pid, &status, 0);
        if (start.readerStuck) ::close(pipeEnds[0]);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (start.output.empty() && !start.readerGone && !start.readerStuck) result.out = ReadText(out);
    if (!start.merged) result.err = ReadText(err);
    return result;
}

}  // namespace animidx::testing
