// The signal hold on POSIX systems: a handler that notes each signal, in the
// order they come, whichever thread of the process it reaches (the window's
// toolkit runs threads of its own, which a blocked mask in this one would not
// cover, and a mask would lose the order). It is there only while a hold
// lasts: a handler left in place would be saved and put back by others, with
// what it took over gone stale.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "SignalHold.h"

namespace animidx {
namespace {

constexpr int kMaxSignal = 65;  // above the last real-time signal Linux has

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may use only atomics that take no lock");

// What each signal did before the hold took it, to put it back.
struct sigaction before[kMaxSignal];
int taken[kMaxSignal];  // the signals the outermost hold took
int takenCount = 0;
std::atomic<bool> noted[kMaxSignal];
std::atomic<int> arrived[kMaxSignal];  // the signals noted, in the order they came
std::atomic<int> arrivals{0};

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

bool SentByAnotherProcess(const siginfo_t& info) {
    const bool sent = info.si_code == SI_USER || info.si_code == SI_QUEUE || info.si_code == SI_TKILL;
    return sent && info.si_pid != ::getpid();
}

// A fault of this process ends it at once, with what the fault would have
// done without the hold. Raised in the handler, the signal waits for the
// handler to return, then ends the process before the faulting instruction
// runs again.
void OnSignal(int signal, siginfo_t* info, void*) {
    if (signal <= 0 || signal >= kMaxSignal) return;
    if (OnlyFromOthers(signal) && !SentByAnotherProcess(*info)) {
        ::sigaction(signal, &before[signal], nullptr);
        ::raise(signal);
        return;
    }
    if (noted[signal].exchange(true)) return;
    arrived[arrivals.fetch_add(1)].store(signal);
}

bool Ignored(const struct sigaction& action) { return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN; }

}  // namespace

void SignalHold::Prepare() {}

// The handler takes each signal with one call, which also tells what was
// there; a signal the program ignores is given back at once and stays
// ignored.
void SignalHold::Hold() {
    struct sigaction noting {};
    noting.sa_sigaction = OnSignal;
    sigemptyset(&noting.sa_mask);
    ForEachHeld([&](int signal) { sigaddset(&noting.sa_mask, signal); });
    noting.sa_flags = SA_SIGINFO | SA_RESTART;  // the writes and flushes go on undisturbed
    takenCount = 0;
    ForEachHeld([&](int signal) {
        if (::sigaction(signal, &noting, &before[signal]) != 0) return;
        if (Ignored(before[signal])) {
            ::sigaction(signal, &before[signal], nullptr);
            return;
        }
        taken[takenCount++] = signal;
    });
}

// Every signal is put back as it was, then those noted take effect in the
// order they came, so that the first to come is the one that ends the
// program; none is left for a later hold.
void SignalHold::Release() {
    for (int i = 0; i < takenCount; ++i) ::sigaction(taken[i], &before[taken[i]], nullptr);
    takenCount = 0;
    const int count = arrivals.load();
    for (int i = 0; i < count; ++i) {
        const int signal = arrived[i].load();
        noted[signal].store(false);
        ::raise(signal);
    }
    arrivals.store(0);
}

}  // namespace animidx
