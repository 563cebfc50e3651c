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
        if (posix_spawnp(&pid_, "flock", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
        for (int tries = 0; pid_ != 0 && tries < 500 && !Held(path); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~LockHolder() {
        if (pid_ == 0) return;
        ::kill(pid_, SIGKILL);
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
