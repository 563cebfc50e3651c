#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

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

constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[std::size(kHeld)];  // what each did before the outermost hold
volatile std::sig_atomic_t caught = 0;

void Note(int signal) { caught = signal; }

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

// While the hold lasts a signal is only noted, whichever thread of the
// process it reaches (the window's toolkit runs threads of its own, which a
// blocked mask in this one would not cover); as the hold ends it is raised
// again, with whatever effect it would have had. Signals the program ignores
// stay ignored.
void HoldSignals() {
    caught = 0;
    struct sigaction noting {};
    noting.sa_handler = Note;
    sigemptyset(&noting.sa_mask);
    for (int signal : kHeld) sigaddset(&noting.sa_mask, signal);
    noting.sa_flags = SA_RESTART;  // the writes and flushes go on undisturbed
    for (std::size_t i = 0; i < std::size(kHeld); ++i) {
        ::sigaction(kHeld[i], nullptr, &before[i]);
        const bool ignored = !(before[i].sa_flags & SA_SIGINFO) && before[i].sa_handler == SIG_IGN;
        if (!ignored) ::sigaction(kHeld[i], &noting, nullptr);
    }
}

void ReleaseSignals() {
    for (std::size_t i = 0; i < std::size(kHeld); ++i) ::sigaction(kHeld[i], &before[i], nullptr);
    if (caught != 0) ::raise(caught);
}

}  // namespace animidx
