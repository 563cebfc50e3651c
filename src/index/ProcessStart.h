// What every program does first, before it opens any file: each system's own
// in ProcessStartPosix.cpp and ProcessStartWin32.cpp.
#pragma once

#include <span>
#include <string_view>

namespace animidx {

// What the program found at its start.
struct ClosedStreams {
    bool output = false;  // standard output was closed
};

// The system's name for the device that takes every write and reads empty.
extern const char* const kNullDevice;

// A signal every program ignores from its start, by the name the help gives it.
struct IgnoredSignal {
    std::string_view name;
    int number;
};

// This system's: none on Windows, where a write cut short or into a closed
// pipe fails as a call.
extern const std::span<const IgnoredSignal> kIgnoredSignals;

// Puts the null device on every standard descriptor that is closed, so that a
// file opened later can never take its number and receive what the program
// writes to that stream. Ignores kIgnoredSignals. Readies the signal hold.
ClosedStreams PrepareProcess();

// For a command that only reads the file, once a write to its output failed
// because nobody reads the pipe any more: it ends as cat and seq do there, by
// SIGPIPE and without a word, unless SIGPIPE was ignored or blocked when the
// program started (or the system has no such signal); then it returns, and
// the failed write is reported as any other.
void EndAsAClosedPipeDoes();

}  // namespace animidx
