// The signals a write phase holds. SignalHold.cpp holds what every system
// shares; SignalHoldLinux.cpp and SignalHoldWin32.cpp the rest, each with
// its system's table of held signals.
#pragma once

#include <span>
#include <string_view>

namespace animidx {

// One signal (on Windows, one console event) that a hold makes wait, by the
// name the help and the README give it.
struct HeldSignal {
    std::string_view name;
    int number;  // the system's number; kRealTimeSignals stands for their whole range
    // Held only when another process sends it: raised by a fault in this
    // process, it ends the program at once, as nothing can make that harmless.
    bool onlyFromOthers = false;
};

inline constexpr int kRealTimeSignals = -1;

// This system's: the signals on Linux, the console events on Windows.
extern const std::span<const HeldSignal> kHeldSignals;

// While one lives, every signal of kHeldSignals waits: a write phase is
// finished, or undone, before it takes effect, and the first to come takes
// effect first. Holds nest; the last one to go lets them through. Both
// programs hold from one thread only.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    // Windows: puts the console's handler in place before the first hold;
    // PrepareProcess calls it there. Other systems need nothing.
    static void Prepare();
    // For a program of one thread that, once started, changes a signal's
    // handling only to put it back (as the lease test does with SIGIO): what
    // the first hold takes stays taken until the program ends, and a signal
    // outside a hold takes effect at once, as it would without it. Saves the
    // system calls that giving everything back at the end of each hold costs.
    // Such a program also holds the real-time signals the C library keeps for
    // itself, which take effect after the others. On Windows the console's
    // handler is the process's from the start: nothing changes.
    static void KeepForTheProcess() { keepForTheProcess_ = true; }

private:
    static inline bool keepForTheProcess_ = false;

    // The system's side of the outermost hold: what stops the signals, and
    // what lets them go.
    static void Hold();
    static void Release();
};

}  // namespace animidx
