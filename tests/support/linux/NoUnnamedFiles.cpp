// Runs a command as on a file system that has no files without a name:
// every open with O_TMPFILE is refused with EOPNOTSUPP, as such a file
// system refuses it. Usage: no_unnamed_files COMMAND [ARGUMENT]...
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace {

// The low half of a call's argument, as the filter reads it.
constexpr unsigned ArgumentLow(int n) {
    return static_cast<unsigned>(offsetof(seccomp_data, args) + sizeof(__u64) * static_cast<unsigned>(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: no_unnamed_files COMMAND [ARGUMENT]...\n");
        return 2;
    }
    // __O_TMPFILE alone: O_TMPFILE also holds O_DIRECTORY, which opens of
    // folders carry.
    constexpr unsigned kUnnamed = O_TMPFILE & ~O_DIRECTORY;
#if defined(__x86_64__)
    constexpr __u32 kArch = AUDIT_ARCH_X86_64;
    constexpr __u32 kOpen = SYS_open;
#elif defined(__aarch64__)
    constexpr __u32 kArch = AUDIT_ARCH_AARCH64;
    constexpr __u32 kOpen = ~__u32{0};  // only openat
#else
#error "no_unnamed_files knows the system calls of x86-64 and AArch64 only"
#endif
    sock_filter program[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 2, 0),  // to 7
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpen, 4, 0),       // to 10
        /* 6 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // openat(dirfd, path, flags, mode)
        /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentLow(2)),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 4, 0),  // to 13
        /* 9 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // open(path, flags, mode)
        /* 10 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentLow(1)),
        /* 11 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 1, 0),  // to 13
        /* 12 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 13 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    };
    const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("no_unnamed_files: seccomp");
        return 125;
    }
    ::execvp(argv[1], argv + 1);
    std::perror("no_unnamed_files: exec");
    return 127;
}
