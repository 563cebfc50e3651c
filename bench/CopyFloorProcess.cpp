// The process floor of `animidx-cli copy`: one process that makes the copy's
// system calls and nothing else, linked to the C library alone, like the
// system's own small tools. Usage: copy_floor FILE FROM TO LENGTH (bytes).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr long kMarker = 4;
unsigned char block[1 << 16];

[[noreturn]] void Fail() { std::_Exit(1); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) Fail();
    const char* path = argv[1];
    const long from = std::atol(argv[2]), to = std::atol(argv[3]), length = std::atol(argv[4]);
    if (length <= kMarker || length > static_cast<long>(sizeof block)) Fail();
    struct statx st {};
    unsigned char marker[kMarker];
    if (::statx(AT_FDCWD, path, 0, STATX_TYPE, &st) != 0) Fail();
    const int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &st) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) Fail();
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) Fail();
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    if (::pread(fd, marker, kMarker, to) != kMarker || ::pread(fd, block, length, from) != length) Fail();
    if (::pwrite(fd, block + kMarker, length - kMarker, to + kMarker) != length - kMarker || ::fdatasync(fd) != 0)
        Fail();
    if (::pwrite(fd, block, kMarker, to) != kMarker || ::fdatasync(fd) != 0) Fail();
    return ::close(fd) == 0 ? 0 : 1;
}
