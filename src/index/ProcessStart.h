// What both programs do first, before they open any file, and the signals
// they hold while they write. ProcessStart.cpp holds what every system
// shares; ProcessStartPosix.cpp and ProcessStartWin32.cpp the rest.
#pragma once

namespace animidx {

// What the program found at its start.
struct ClosedStreams {
    bool output = false;  // standard output was closed
};

// The system's name for the device that takes every write and reads empty.
extern const char* const kNullDevice;

// Puts the null device on every standard descriptor that is closed, so that a
// file opened later can never take its number and receive what the program
// writes to that stream. Ignores SIGXFSZ and SIGPIPE, so that a write cut
// short by a file-size limit or a closed pipe fails as a call the program
// reports instead of ending it half-way. Prepares the signal hold below.
ClosedStreams PrepareProcess();

// While one lives, SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break
// and a closed console) wait: a write phase is finished, or undone, and its
// log written before they end the program. Holds nest; the last one to go
// lets them through.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// The system's side of the hold: what stops the signals, what lets them go.
void HoldSignals();
void ReleaseSignals();

}  // namespace animidx
