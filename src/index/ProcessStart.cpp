#include "ProcessStart.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace animidx {
namespace {

bool Closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lowest free number is the closed one, since those below it are open.
// A program that cannot make sure of that does not go on.
void FillWithNull(int fd) {
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) std::_Exit(EXIT_FAILURE);
}

}  // namespace

ClosedStreams PrepareProcess() {
    ClosedStreams closed;
    bool* flags[] = {&closed.input, &closed.output, &closed.error};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        *flags[fd] = Closed(fd);
        if (*flags[fd]) FillWithNull(fd);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    return closed;
}

}  // namespace animidx
