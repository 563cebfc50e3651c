// A process that strace runs, and the writes inotify sees: Linux's /proc
// and inotify, for the tests that watch a command at work.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace animidx::testing {

// The animidx-cli that `strace` started, once it runs; strace starts
// short-lived children of its own first, to learn what the system allows.
inline pid_t TracedCli(pid_t tracer) {
    const std::string children = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream list(children);
        for (pid_t child = 0; list >> child;) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string name;
            if (comm >> name && name == "animidx-cli") return child;
        }
        ::usleep(10000);
    }
    return 0;
}

// Waits up to ten seconds for the inotify `watch` to see a write: poll's
// count, 1 once one came.
inline int AwaitWrite(int watch) {
    pollfd written{watch, POLLIN, 0};
    int ready = -1;
    do {
        ready = ::poll(&written, 1, 10000);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

}  // namespace animidx::testing
