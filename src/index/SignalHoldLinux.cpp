// The signal hold on Linux: a handler that notes each signal, in the
// order they come, whichever thread of the process it reaches (the window's
// toolkit runs threads of its own, which a blocked mask in this one would not
// cover, and a mask would lose the order).
//
// In a program of several threads the handler is there only while a hold
// lasts: a handler left in place would be saved and put back by others, with
// what it took over gone stale, and taking it back from another thread would
// race with a hold. A program of one thread that leaves its signals to the
// holds (the command line) keeps it from the first hold on: outside a hold it
// puts back what was there and raises the signal, which takes effect at once
// as it would have without the handler, and the next hold takes it again.
// That saves the call a signal that putting every handler back would cost.
//
// The real-time signals below SIGRTMIN (32 and 33 with glibc) are the C
// library's own: it lets no program catch or block them, and in a program of
// one thread it has no use for them, so they end it. Such a program blocks
// them with the system call itself while a hold lasts; they take effect once
// the noted signals have, lowest first. In a program of several threads
// another thread would take them, so there they are not held.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

#include "SignalHold.h"

namespace animidx {
namespace {

constexpr HeldSignal kLinuxSignals[] = {
    {"SIGINT", SIGINT},
    {"SIGTERM", SIGTERM},
    {"SIGHUP", SIGHUP},
    {"SIGQUIT", SIGQUIT},
    {"SIGPIPE", SIGPIPE},
    {"SIGALRM", SIGALRM},
    {"SIGUSR1", SIGUSR1},
    {"SIGUSR2", SIGUSR2},
    {"SIGXCPU", SIGXCPU},
    {"SIGXFSZ", SIGXFSZ},
    {"SIGVTALRM", SIGVTALRM},
    {"SIGPROF", SIGPROF},
    {"SIGIO", SIGIO},
    {"SIGPWR", SIGPWR},
    {"SIGSTKFLT", SIGSTKFLT},
    {"the real-time signals", kRealTimeSignals},
    {"SIGABRT", SIGABRT, true},
    {"SIGBUS", SIGBUS, true},
    {"SIGFPE", SIGFPE, true},
    {"SIGILL", SIGILL, true},
    {"SIGSEGV", SIGSEGV, true},
    {"SIGTRAP", SIGTRAP, true},
    {"SIGSYS", SIGSYS, true},
};

constexpr int kMaxSignal = 65;  // above the last real-time signal Linux has

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may use only atomics that take no lock");

// What each signal did before the handler took it, to put it back.
struct sigaction before[kMaxSignal];
std::atomic<bool> taken[kMaxSignal];  // the handler is there, and before[] says what it replaced
std::atomic<bool> noted[kMaxSignal];
std::atomic<int> arrived[kMaxSignal];  // the signals noted, in the order they came; 0 is a slot not yet filled

// How many signals were noted; kNotHolding while no hold lasts. One atomic, so
// that a hold's end and a signal's noting cannot cross.
constexpr int kNotHolding = -1;
std::atomic<int> arrivals{kNotHolding};

template <typename Each>
void ForEachHeld(Each each) {
    for (const HeldSignal& held : kHeldSignals) {
        if (held.number != kRealTimeSignals) {
            each(held.number);
            continue;
        }
        // Their range is known only while the program runs.
        for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < kMaxSignal; ++signal) each(signal);
    }
}

bool OnlyFromOthers(int signal) {
    for (const HeldSignal& held : kHeldSignals) {
        if (held.number == signal) return held.onlyFromOthers;
    }
    return false;
}

// Whether the process raised `info`'s signal itself: only the kernel sends a
// positive code (a fault), and it refuses SI_TKILL from a process to any
// other, so neither can be forged; a sender's pid can be, by sigqueue's code.
bool RaisedByThisProcess(const siginfo_t& info) {
    return info.si_code > 0 || (info.si_code == SI_TKILL && info.si_pid == ::getpid());
}

void GiveBack(int signal) {
    ::sigaction(signal, &before[signal], nullptr);
    taken[signal].store(false);
}

// Raised in the handler, the signal waits for the handler to return, then
// does what it would have done without the hold; a fault's ends the process
// before the faulting instruction runs again.
void TakeEffectNow(int signal) {
    GiveBack(signal);
    ::raise(signal);
}

// Notes `signal` for the end of the hold; false when no hold lasts.
bool Note(int signal) {
    if (arrivals.load() == kNotHolding) return false;
    if (noted[signal].exchange(true)) return true;  // it waits already, as a second one pending would
    int count = arrivals.load();
    do {
        if (count == kNotHolding || count == kMaxSignal) {
            noted[signal].store(false);
            return false;
        }
    } while (!arrivals.compare_exchange_weak(count, count + 1));
    arrived[count].store(signal);
    return true;
}

// A fault of this process ends it at once, with what the fault would have
// done without the hold.
void OnSignal(int signal, siginfo_t* info, void*) {
    if (signal <= 0 || signal >= kMaxSignal) return;
    if (OnlyFromOthers(signal) && RaisedByThisProcess(*info)) return TakeEffectNow(signal);
    if (!Note(signal)) TakeEffectNow(signal);
}

bool Ignored(const struct sigaction& action) { return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN; }

// Blocks (SIG_BLOCK) or unblocks (SIG_UNBLOCK) the C library's own real-time
// signals for the calling thread, past the library's wrapper, which would
// leave them out.
void MaskLibrarySignals(int how) {
    constexpr int kFirstRealTime = 32;  // the kernel's; the C library keeps those below SIGRTMIN
    std::uint64_t mask = 0;             // the kernel's set of 64 signals, signal N at bit N - 1
    for (int signal = kFirstRealTime; signal < SIGRTMIN; ++signal) mask |= std::uint64_t{1} << (signal - 1);
    if (mask != 0) ::syscall(SYS_rt_sigprocmask, how, &mask, nullptr, sizeof mask);
}

}  // namespace

const std::span<const HeldSignal> kHeldSignals = kLinuxSignals;

// The handler takes each signal that is not its own yet with one call, which
// also tells what was there; a signal the program ignores is given back at
// once and stays ignored.
void SignalHold::Hold() {
    if (keepForTheProcess_) MaskLibrarySignals(SIG_BLOCK);
    arrivals.store(0);
    struct sigaction noting {};
    noting.sa_sigaction = OnSignal;
    sigemptyset(&noting.sa_mask);
    ForEachHeld([&](int signal) { sigaddset(&noting.sa_mask, signal); });
    noting.sa_flags = SA_SIGINFO | SA_RESTART;  // the writes and flushes go on undisturbed
    ForEachHeld([&](int signal) {
        if (taken[signal].load()) return;
        if (::sigaction(signal, &noting, &before[signal]) != 0) return;
        if (Ignored(before[signal])) {
            ::sigaction(signal, &before[signal], nullptr);
            return;
        }
        taken[signal].store(true);
    });
}

// The signals noted take effect in the order they came, so that the first to
// come is the one that ends the program; none is left for a later hold. One
// that comes meanwhile is noted after them; the hold ends only once every
// noted one was raised. Without a handler kept for the process, every signal
// is put back as it was first; with it, the C library's signals are let
// through last.
void SignalHold::Release() {
    if (!keepForTheProcess_) {
        ForEachHeld([](int signal) {
            if (taken[signal].load()) GiveBack(signal);
        });
    }
    for (int raised = 0;;) {
        int count = raised;
        if (arrivals.compare_exchange_strong(count, kNotHolding)) break;
        int signal = 0;
        // Another thread may have counted its signal and not yet written it.
        while ((signal = arrived[raised].exchange(0)) == 0) {
        }
        ++raised;
        noted[signal].store(false);
        if (taken[signal].load()) GiveBack(signal);
        ::raise(signal);
    }
    if (keepForTheProcess_) MaskLibrarySignals(SIG_UNBLOCK);
}

}  // namespace animidx
