// The signal hold on POSIX systems: a handler that notes each signal, in the
// order they come, whichever thread of the process it reaches (the window's
// toolkit runs threads of its own, which a blocked mask in this one would not
// cover, and a mask would lose the order).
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

// What each signal did before the handler took it, to give it back.
struct sigaction before[kMaxSignal];
std::atomic<bool> holding{false};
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

// Lets the signal take the course it would have taken without the hold.
// Raised in a handler, it waits for the handler to return: a fault then ends
// the process before the faulting instruction runs again.
void GiveBack(int signal) {
    ::sigaction(signal, &before[signal], nullptr);
    ::raise(signal);
}

void OnSignal(int signal, siginfo_t* info, void*) {
    if (signal <= 0 || signal >= kMaxSignal) return;
    if (!holding.load() || (OnlyFromOthers(signal) && !SentByAnotherProcess(*info))) {
        GiveBack(signal);
        return;
    }
    if (noted[signal].exchange(true)) return;
    arrived[arrivals.fetch_add(1)].store(signal);
}

bool Ignored(const struct sigaction& action) { return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN; }

bool Ours(const struct sigaction& action) { return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == OnSignal; }

}  // namespace

void SignalHold::Prepare() {}

// The handler takes each signal with one call, which also tells what was
// there. It stays in place after the hold, giving each signal back as it
// comes, so that a hold costs one call a signal; another that took the signal
// meanwhile is taken over again. A signal the program ignores stays ignored.
void SignalHold::Hold() {
    struct sigaction noting {};
    noting.sa_sigaction = OnSignal;
    sigemptyset(&noting.sa_mask);
    ForEachHeld([&](int signal) { sigaddset(&noting.sa_mask, signal); });
    noting.sa_flags = SA_SIGINFO | SA_RESTART;  // the writes and flushes go on undisturbed
    holding.store(true);
    ForEachHeld([&](int signal) {
        struct sigaction found {};
        if (::sigaction(signal, &noting, &found) != 0 || Ours(found)) return;
        before[signal] = found;
        if (Ignored(found)) ::sigaction(signal, &found, nullptr);
    });
}

// Each signal noted takes effect in the order they came, so the first to
// come is the one that ends the program; none is noted for a later hold.
void SignalHold::Release() {
    holding.store(false);
    const int count = arrivals.load();
    for (int i = 0; i < count; ++i) {
        const int signal = arrived[i].load();
        noted[signal].store(false);
        GiveBack(signal);
    }
    arrivals.store(0);
}

}  // namespace animidx
