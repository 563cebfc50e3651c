// What both programs do first, before they open any file.
#pragma once

namespace animidx {

// Which standard streams were closed when the program started.
struct ClosedStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Puts the null device on every standard descriptor that is closed, so that a
// file opened later can never take its number and receive what the program
// writes to that stream. Ignores SIGXFSZ and SIGPIPE, so that a write cut
// short by a file-size limit or a closed pipe fails as a call the program
// reports instead of ending it half-way.
ClosedStreams PrepareProcess();

}  // namespace animidx
