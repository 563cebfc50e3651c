// What every program does first, before it opens any file: each system's own
// in ProcessStartPosix.cpp and ProcessStartWin32.cpp.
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
// reports instead of ending it half-way. Readies the signal hold.
ClosedStreams PrepareProcess();

}  // namespace animidx
