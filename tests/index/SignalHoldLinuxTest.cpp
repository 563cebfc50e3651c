// The hold on signals, in a child process each: a signal that comes while a
// hold lasts takes effect as the last hold ends, whichever thread it reaches.
// Every promise is checked both ways a program may use the hold: giving the
// handlers back at the end of each hold, as the window does, and keeping them
// for the process, as the command line does.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LibrarySignals.h"
#include "SignalHold.h"

namespace animidx {
namespace {

using testing::kFirstRealTimeSignal;
using testing::PutLibrarySignalsToDefault;

// Says `text` on standard error, where the death test looks for it.
void Say(const char* text) { [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, text, std::strlen(text)); }

// Every signal that ends a process unless it is caught: the terminal's, a
// service manager's, timers, CPU-time limits, a lease broken, the real-time
// ones.
std::vector<int> EndingSignals() {
    return {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,   SIGUSR2,  SIGXCPU, SIGXFSZ,
            SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
}

// The signals a fault raises: held only when another process sends them.
std::vector<int> FaultSignals() { return {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP, SIGSYS}; }

// How a process ends by a fault's signal: the address sanitizer reports those
// it handles and exits instead.
std::function<bool(int)> EndedByFault(int signal) {
#if defined(__SANITIZE_ADDRESS__)
    static_cast<void>(signal);
    return [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
#else
    return ::testing::KilledBySignal(signal);
#endif
}

struct Way {
    const char* name;
    bool keep;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class SignalHoldTest : public ::testing::TestWithParam<Way> {
protected:
    // What the program does at its start, in the child.
    void Begin() const {
        if (GetParam().keep) SignalHold::KeepForTheProcess();
    }
};

INSTANTIATE_TEST_SUITE_P(Ways, SignalHoldTest,
                         ::testing::Values(Way{"handlers given back at each hold's end", false},
                                           Way{"handlers kept for the process", true}),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return info.param.keep ? "KeptForTheProcess" : "GivenBackAtEachEnd";
                         });

// A way of sending a signal to a process.
struct Sending {
    const char* name;
    void (*send)(pid_t to, int signal);
};

void Kill(pid_t to, int signal) { ::kill(to, signal); }

// sigqueue's information, with the pid of the process it goes to in place of
// the sender's: the system lets any process claim any pid there.
void QueueAsItsOwn(pid_t to, int signal) {
    siginfo_t info{};
    info.si_signo = signal;
    info.si_code = SI_QUEUE;
    info.si_pid = to;
    info.si_uid = ::getuid();
    ::syscall(SYS_rt_sigqueueinfo, to, signal, &info);
}

const Sending kSendings[] = {
    {"kill", Kill},
    {"sigqueue", [](pid_t to, int signal) { ::sigqueue(to, signal, sigval{}); }},
    {"tgkill", [](pid_t to, int signal) { ::syscall(SYS_tgkill, to, to, signal); }},
    {"sigqueue claiming the receiver's pid", QueueAsItsOwn},
};

// Sends `signal` to this process from another one, and returns once it was
// sent and has reached this process.
void SendFromAnotherProcess(int signal, void (*send)(pid_t to, int signal) = Kill) {
    const pid_t self = ::getpid();
    const pid_t sender = ::fork();
    if (sender == 0) {
        send(self, signal);
        std::_Exit(0);
    }
    // A signal sent is handled before this process returns from its wait.
    int status = 0;
    while (::waitpid(sender, &status, 0) < 0) {
    }
}

// Waits until a thread of this process has taken `signal` from the pending
// ones: sent to the process, it may reach another thread, later.
void AwaitTaken(int signal) {
    for (;;) {
        sigset_t pending;
        ::sigpending(&pending);
        if (!sigismember(&pending, signal)) return;
        std::this_thread::yield();
    }
}

TEST_P(SignalHoldTest, ASignalWaitsForTheOutermostHoldToEnd) {
    for (int signal : EndingSignals()) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                Begin();
                // Another thread, as the window's toolkit has: the signal
                // must not end the process through it either.
                std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
                {
                    const SignalHold outer;
                    {
                        const SignalHold inner;
                        ::kill(::getpid(), signal);
                        AwaitTaken(signal);
                    }
                    Say("inner hold ended\n");
                }
                Say("outer hold ended\n");
                std::_Exit(0);
            },
            ::testing::KilledBySignal(signal), "^inner hold ended\n$");
    }
}

// A watchdog's SIGABRT, or any fault's signal that another process sends,
// however it sends it, waits as the others do; so does one that claims to
// come from this process, sent by another or by this one.
TEST_P(SignalHoldTest, AFaultsSignalSentByAnotherProcessWaits) {
    for (int signal : FaultSignals()) {
        for (const Sending& sending : kSendings) {
            SCOPED_TRACE(std::to_string(signal) + " by " + sending.name);
            EXPECT_EXIT(
                {
                    Begin();
                    {
                        const SignalHold hold;
                        SendFromAnotherProcess(signal, sending.send);
                        Say("hold ended\n");
                    }
                    Say("still running\n");
                    std::_Exit(0);
                },
                EndedByFault(signal), "^hold ended\n");
        }
        SCOPED_TRACE(std::to_string(signal) + " queued by this process with its own pid");
        EXPECT_EXIT(
            {
                Begin();
                {
                    const SignalHold hold;
                    QueueAsItsOwn(::getpid(), signal);
                    Say("hold ended\n");
                }
                Say("still running\n");
                std::_Exit(0);
            },
            EndedByFault(signal), "^hold ended\n");
    }
}

// The real-time signals below SIGRTMIN are the C library's own, which no
// program can catch or block through it, and they end a program of one
// thread. Held in the command line's way however they are sent, they take
// effect as the hold ends, after the signals it noted, whichever came first.
TEST(SignalHoldKeptTest, TheCLibrarysOwnSignalsWaitAndComeLast) {
    ASSERT_GT(SIGRTMIN, kFirstRealTimeSignal) << "this C library keeps no real-time signal for itself";
    for (int signal = kFirstRealTimeSignal; signal < SIGRTMIN; ++signal) {
        for (const Sending& sending : kSendings) {
            SCOPED_TRACE(std::to_string(signal) + " by " + sending.name);
            EXPECT_EXIT(
                {
                    PutLibrarySignalsToDefault();
                    SignalHold::KeepForTheProcess();
                    {
                        const SignalHold hold;
                        SendFromAnotherProcess(signal, sending.send);
                        Say("hold ended\n");
                    }
                    Say("still running\n");
                    std::_Exit(0);
                },
                ::testing::KilledBySignal(signal), "^hold ended\n$");
        }
        SCOPED_TRACE(std::to_string(signal) + " then SIGTERM");
        EXPECT_EXIT(
            {
                PutLibrarySignalsToDefault();
                SignalHold::KeepForTheProcess();
                {
                    const SignalHold hold;
                    SendFromAnotherProcess(signal);
                    SendFromAnotherProcess(SIGTERM);
                }
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGTERM), "");
    }
}

// A real fault of this process, or a fault's signal it raises itself (abort),
// ends it at once, hold or not: nothing after it can be trusted.
TEST_P(SignalHoldTest, AFaultInThisProcessEndsItAtOnce) {
    const struct {
        const char* name;
        int signal;
        void (*fault)();
    } faults[] = {
        {"a write through a null pointer", SIGSEGV,
         [] {
             volatile int* nowhere = nullptr;
             *nowhere = 1;
         }},
        {"a trap instruction", SIGILL, [] { __builtin_trap(); }},
        {"abort", SIGABRT, [] { std::abort(); }},
        {"a bus error raised here", SIGBUS, [] { ::raise(SIGBUS); }},
    };
    for (const bool holding : {true, false})
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(holding ? "in a hold: " : "after a hold: ") + f.name);
            EXPECT_EXIT(
                {
                    Begin();
                    std::optional<SignalHold> hold;
                    hold.emplace();
                    if (!holding) hold.reset();
                    f.fault();
                    Say("survived the fault\n");
                    std::_Exit(0);
                },
                EndedByFault(f.signal), "");
        }
}

// The first signal to come is the one that takes effect first, whatever
// their numbers: a program sent SIGTERM and then SIGINT ends by SIGTERM.
TEST_P(SignalHoldTest, TheFirstSignalToComeEndsTheProgram) {
    const std::pair<int, int> orders[] = {
        {SIGTERM, SIGINT}, {SIGINT, SIGTERM}, {SIGRTMAX, SIGHUP}, {SIGUSR2, SIGUSR1}, {SIGABRT, SIGTERM}};
    for (const auto& [first, second] : orders) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
        EXPECT_EXIT(
            {
                Begin();
                {
                    const SignalHold hold;
                    SendFromAnotherProcess(first);
                    SendFromAnotherProcess(second);
                }
                std::_Exit(0);
            },
            ::testing::KilledBySignal(first), "");
    }
}

// A signal that a handler of the program takes is raised once, as the hold
// it came in ends, and not again at the end of every later hold.
volatile std::sig_atomic_t handled = 0;
void CountHandled(int) { handled = handled + 1; }

TEST_P(SignalHoldTest, ASignalIsRaisedOnceAtTheEndOfTheHoldItCameIn) {
    EXPECT_EXIT(
        {
            Begin();
            std::signal(SIGUSR1, CountHandled);
            {
                const SignalHold hold;
                ::raise(SIGUSR1);
                if (handled != 0) Say("handled during the hold\n");
            }
            for (int later = 0; later < 3; ++later) const SignalHold hold;
            const std::string said = "handled " + std::to_string(handled) + " time(s)\n";
            Say(said.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^handled 1 time\\(s\\)\n$");
}

// A signal that comes while the end of the hold raises the noted ones (here
// the program's handler of the first raises another) is noted too, and takes
// effect before the hold is over.
void RaiseSigusr2(int) { ::raise(SIGUSR2); }

TEST_P(SignalHoldTest, ASignalThatComesAsTheHoldEndsIsNotLost) {
    EXPECT_EXIT(
        {
            Begin();
            std::signal(SIGUSR1, RaiseSigusr2);
            {
                const SignalHold hold;
                ::raise(SIGUSR1);
            }
            Say("the hold ended without SIGUSR2\n");
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGUSR2), "^$");
}

// Between holds a signal does at once what it would do without them: the
// program's handler runs before raise returns, and the default action ends
// the program.
TEST_P(SignalHoldTest, ASignalBetweenHoldsTakesEffectAtOnce) {
    EXPECT_EXIT(
        {
            Begin();
            std::signal(SIGUSR1, CountHandled);
            { const SignalHold hold; }
            ::raise(SIGUSR1);
            if (handled != 1) Say("the handler did not run at once\n");
            Say("handled\n");
            SendFromAnotherProcess(SIGTERM);
            Say("survived\n");
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "^handled\n$");
}

// A signal that took effect, between holds or at the end of one, waits again
// in the next hold: the handler, put back for it, is taken again.
TEST_P(SignalHoldTest, ASignalThatTookEffectWaitsAgainInTheNextHold) {
    for (const bool inAHold : {false, true}) {
        SCOPED_TRACE(inAHold ? "first raised in a hold" : "first raised between holds");
        EXPECT_EXIT(
            {
                Begin();
                std::signal(SIGUSR1, CountHandled);
                {
                    const SignalHold earlier;
                    if (inAHold) ::raise(SIGUSR1);
                }
                if (!inAHold) ::raise(SIGUSR1);
                {
                    const SignalHold hold;
                    ::raise(SIGUSR1);
                    if (handled != 1) Say("handled during the next hold\n");
                }
                const std::string said = "handled " + std::to_string(handled) + " time(s)\n";
                Say(said.c_str());
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "^handled 2 time\\(s\\)\n$");
    }
}

// A program of several threads gets every signal back as it was when the
// last hold ends: a handler left in place would be saved and put back by
// others with what it replaced gone stale.
TEST(SignalHoldGivenBackTest, EverySignalIsHandledAsBeforeOnceTheHoldEnds) {
    EXPECT_EXIT(
        {
            std::vector<int> signals = EndingSignals();
            for (int signal : FaultSignals()) signals.push_back(signal);
            std::signal(SIGUSR1, CountHandled);
            // The address sanitizer has handlers of its own on some.
            std::vector<struct sigaction> before(signals.size());
            for (std::size_t i = 0; i < signals.size(); ++i) ::sigaction(signals[i], nullptr, &before[i]);
            { const SignalHold hold; }
            for (std::size_t i = 0; i < signals.size(); ++i) {
                struct sigaction after {};
                ::sigaction(signals[i], nullptr, &after);
                const bool asBefore = after.sa_handler == before[i].sa_handler &&
                                      (after.sa_flags & SA_SIGINFO) == (before[i].sa_flags & SA_SIGINFO);
                if (!asBefore) Say((std::string(strsignal(signals[i])) + " handled otherwise\n").c_str());
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// An ignored signal stays ignored while the hold lasts, and is not raised
// when it ends.
TEST_P(SignalHoldTest, AnIgnoredSignalStaysIgnored) {
    for (int signal : EndingSignals()) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                Begin();
                std::signal(signal, SIG_IGN);
                {
                    const SignalHold hold;
                    struct sigaction during {};
                    ::sigaction(signal, nullptr, &during);
                    if (during.sa_handler != SIG_IGN) Say("the hold caught an ignored signal\n");
                    ::kill(::getpid(), signal);
                }
                Say("still running\n");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "^still running\n$");
    }
}

}  // namespace
}  // namespace animidx
