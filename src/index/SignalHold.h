// The signals a write phase holds. SignalHold.cpp holds what every system
// shares; SignalHoldPosix.cpp and SignalHoldWin32.cpp the rest.
#pragma once

namespace animidx {

// While one lives, every signal that would end the program (on Windows
// Ctrl+C, Ctrl+Break and a closed console) waits: a write phase is finished,
// or undone, and its log written before it takes effect. Holds nest; the last
// one to go lets them through. Both programs hold from one thread only.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    // What the system needs before the first hold; PrepareProcess calls it.
    static void Prepare();

private:
    // The system's side of the outermost hold: what stops the signals, and
    // what lets them go.
    static void Hold();
    static void Release();
};

}  // namespace animidx
