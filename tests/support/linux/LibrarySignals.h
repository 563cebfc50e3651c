// The real-time signals the C library keeps for itself (32 and 33 with
// glibc), below SIGRTMIN. glibc's posix_spawn leaves them ignored in the
// program it starts, an ignored signal stays so across exec, and glibc's
// sigaction refuses them: only the system call puts them back to their
// default, which ends a program.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace animidx::testing {

inline constexpr int kFirstRealTimeSignal = 32;  // the kernel's

inline void PutLibrarySignalsToDefault() {
    // The kernel's sigaction; all zeros is SIG_DFL.
    struct {
        void* handler;
        unsigned long flags;
        void* restorer;
        std::uint64_t mask;
    } byDefault{};
    for (int signal = kFirstRealTimeSignal; signal < SIGRTMIN; ++signal)
        ::syscall(SYS_rt_sigaction, signal, &byDefault, nullptr, sizeof byDefault.mask);
}

}  // namespace animidx::testing
