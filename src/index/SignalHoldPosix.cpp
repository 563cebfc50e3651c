// The signal hold on POSIX systems: a handler that notes each signal.
#include <signal.h>

#include <csignal>
#include <iterator>

#include "SignalHold.h"

namespace animidx {
namespace {

// Every signal that ends a process unless it is caught, apart from those a
// fault raises (SIGSEGV and the like), which no hold can make harmless.
constexpr int kEnding[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kMaxSignal = 65;  // above the last real-time signal Linux has

struct Held {
    int signal;
    struct sigaction before;  // what it did before the outermost hold
};
Held held[std::size(kEnding) + kMaxSignal];
std::size_t heldCount = 0;
volatile std::sig_atomic_t pending[kMaxSignal];

void Note(int signal) {
    if (signal > 0 && signal < kMaxSignal) pending[signal] = 1;
}

// The signals held: the fixed ones and the real-time ones, whose range the C
// library tells only while the program runs.
template <typename Each>
void ForEachEnding(Each each) {
    for (int signal : kEnding) each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < kMaxSignal; ++signal) each(signal);
}

}  // namespace

void SignalHold::Prepare() {}

// While the hold lasts a signal is only noted, whichever thread of the
// process it reaches (the window's toolkit runs threads of its own, which a
// blocked mask in this one would not cover); as the hold ends it is raised
// again, with whatever effect it would have had. Signals the program ignores
// stay ignored.
void SignalHold::Hold() {
    struct sigaction noting {};
    noting.sa_handler = Note;
    sigemptyset(&noting.sa_mask);
    ForEachEnding([&](int signal) { sigaddset(&noting.sa_mask, signal); });
    noting.sa_flags = SA_RESTART;  // the writes and flushes go on undisturbed
    heldCount = 0;
    ForEachEnding([&](int signal) {
        pending[signal] = 0;
        Held& entry = held[heldCount];
        if (::sigaction(signal, nullptr, &entry.before) != 0) return;
        const bool ignored = !(entry.before.sa_flags & SA_SIGINFO) && entry.before.sa_handler == SIG_IGN;
        if (ignored || ::sigaction(signal, &noting, nullptr) != 0) return;
        entry.signal = signal;
        ++heldCount;
    });
}

void SignalHold::Release() {
    for (std::size_t i = 0; i < heldCount; ++i) ::sigaction(held[i].signal, &held[i].before, nullptr);
    for (std::size_t i = 0; i < heldCount; ++i) {
        if (pending[held[i].signal] != 0) ::raise(held[i].signal);
    }
    heldCount = 0;
}

}  // namespace animidx
