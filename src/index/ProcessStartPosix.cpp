#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "ProcessStart.h"

namespace animidx {

const char* const kNullDevice = "/dev/null";

namespace {

// So that a write cut short by a closed pipe or a file-size limit fails as a
// call the program reports, instead of ending it half-way.
constexpr IgnoredSignal kPosixIgnored[] = {{"SIGPIPE", SIGPIPE}, {"SIGXFSZ", SIGXFSZ}};

// What SIGPIPE did when the program started: ignored, or its default.
void (*pipeAtStart)(int) = SIG_DFL;

bool Closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lowest free number is the closed one, since those below it are open.
// A program that cannot make sure of that does not go on.
void FillWithNull(int fd) {
    if (::open(kNullDevice, fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) std::_Exit(EXIT_FAILURE);
}

}  // namespace

const std::span<const IgnoredSignal> kIgnoredSignals = kPosixIgnored;

ClosedStreams PrepareProcess() {
    ClosedStreams closed;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!Closed(fd)) continue;
        if (fd == STDOUT_FILENO) closed.output = true;
        FillWithNull(fd);
    }
    for (const IgnoredSignal& ignored : kIgnoredSignals) {
        void (*const before)(int) = std::signal(ignored.number, SIG_IGN);
        if (ignored.number == SIGPIPE) pipeAtStart = before;
    }
    return closed;
}

void EndAsAClosedPipeDoes() {
    std::signal(SIGPIPE, pipeAtStart);
    std::raise(SIGPIPE);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace animidx
