// Another process that holds a file: with the lock a second copy of the tool
// takes, or simply open, as a game or an editor keeps it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "IndexFile.h"

extern char** environ;

namespace animidx::testing {

class FileHolder {
public:
    enum class Hold { Lock, OpenForReading, OpenForWriting };

    FileHolder(const std::string& path, Hold hold) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::vector<std::string> args = {"sleep", "60"};
        if (hold == Hold::Lock) {
            // flock(1) takes the same kind of lock as the tool.
            args.insert(args.begin(), {"flock", "--exclusive", path});
        } else {
            // Open before the program runs, so it is held once spawn returns.
            const int fd = hold == Hold::OpenForReading ? 0 : 1;
            posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), fd == 0 ? O_RDONLY : O_WRONLY, 0);
        }
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // In a group of its own, so that the command flock runs, which keeps
        // the lock, goes with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        for (int tries = 0; hold == Hold::Lock && pid_ != 0 && tries < 500 && !Locked(path); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FileHolder() {
        if (pid_ == 0) return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool Running() const { return pid_ != 0; }

    static bool Locked(const std::string& path) {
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
