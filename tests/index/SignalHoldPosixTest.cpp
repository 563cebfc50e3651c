// The hold on signals, in a child process each: a signal that comes while a
// hold lasts takes effect as the last hold ends, whichever thread it reaches.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "SignalHold.h"

namespace animidx {
namespace {

// Says `text` on standard error, where the death test looks for it.
void Say(const char* text) { [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, text, std::strlen(text)); }

// Every signal that ends a process unless it is caught: the terminal's, a
// service manager's, timers, CPU-time limits, a lease broken, the real-time
// ones.
std::vector<int> EndingSignals() {
    return {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,  SIGUSR2,
            SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGRTMIN, SIGRTMAX};
}

TEST(SignalHoldTest, ASignalWaitsForTheOutermostHoldToEnd) {
    for (int signal : EndingSignals()) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                // Another thread, as the window's toolkit has: the signal
                // must not end the process through it either.
                std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
                {
                    const SignalHold outer;
                    {
                        const SignalHold inner;
                        ::kill(::getpid(), signal);
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    }
                    Say("inner hold ended\n");
                }
                Say("outer hold ended\n");
                std::_Exit(0);
            },
            ::testing::KilledBySignal(signal), "^inner hold ended\n$");
    }
}

// An ignored signal stays ignored while the hold lasts, and is not raised
// when it ends.
TEST(SignalHoldTest, AnIgnoredSignalStaysIgnored) {
    for (int signal : EndingSignals()) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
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
