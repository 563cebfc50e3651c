// Another process that holds a file's lock, as a second copy of the tool would.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "IndexFile.h"

extern char** environ;

namespace animidx::testing {

class LockHolder {
public:
    // Uses flock(1), which takes the same kind of lock as the tool.
    explicit LockHolder(const std::string& path) {
        std::string program = "flock", mode = "--exclusive", file = path, sleep = "sleep", seconds = "60";
        char* argv[] = {program.data(), mode.data(), file.data(), sleep.data(), seconds.data(), nullptr};
        // In a group of its own, so that the command flock runs, which keeps
        // the lock, goes with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, "flock", nullptr, &attributes, argv, environ) != 0) pid_ = 0;
        posix_spawnattr_destroy(&attributes);
        for (int tries = 0; pid_ != 0 && tries < 500 && !Held(path); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~LockHolder() {
        if (pid_ == 0) return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    static bool Held(const std::string& path) {
        try {
            IndexFile probe(path, IndexFile::Access::ReadOnly);
            return false;
        } catch (const FileOpenError&) {
            return true;
        }
    }

private:
    pid_t pid_ = 0;
};

}  // namespace animidx::testing
