#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "ProcessStart.h"

namespace animidx {

const char* const kNullDevice = "/dev/null";

namespace {

bool Closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lowest free number is the closed one, since those below it are open.
// A program that cannot make sure of that does not go on.
void FillWithNull(int fd) {
    if (::open(kNullDevice, fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) std::_Exit(EXIT_FAILURE);
}

sigset_t held;       // the signals a hold stops
sigset_t heldSince;  // the mask before the outermost hold

}  // namespace

ClosedStreams PrepareProcess() {
    ClosedStreams closed;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!Closed(fd)) continue;
        if (fd == STDOUT_FILENO) closed.output = true;
        FillWithNull(fd);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    return closed;
}

// A signal that comes while the hold lasts stays pending, and the system
// delivers it as the hold ends, with whatever effect it would have had.
void HoldSignals() {
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &heldSince);
}

void ReleaseSignals() { ::pthread_sigmask(SIG_SETMASK, &heldSince, nullptr); }

}  // namespace animidx
