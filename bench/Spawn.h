// Starting a program and waiting for it, for the benchmarks that time whole
// processes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace animidx::bench {

// Starts `argv` with its output thrown away (or sent to `output`, when not
// -1) and the environment `env` (this process's when null); returns its id.
inline pid_t Start(const std::vector<std::string>& argv, char** env = nullptr, int output = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output < 0) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env ? env : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(EXIT_FAILURE);
    }
    return pid;
}

// Waits for `pid` and stops the benchmark unless it ended with `status`;
// returns the page faults the process took.
inline long Await(pid_t pid, const std::string& name, int status = 0) {
    int raw = 0;
    rusage usage{};
    while (::wait4(pid, &raw, 0, &usage) < 0) {
    }
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != status) {
        std::fprintf(stderr, "%s ended with %d, not %d\n", name.c_str(), raw, status);
        std::exit(EXIT_FAILURE);
    }
    return usage.ru_minflt + usage.ru_majflt;
}

inline long Run(const std::vector<std::string>& argv) { return Await(Start(argv), argv[0]); }

}  // namespace animidx::bench
