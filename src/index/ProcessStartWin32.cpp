#include <windows.h>

#include "ProcessStart.h"
#include "SignalHold.h"

namespace animidx {

const char* const kNullDevice = "NUL";

const std::span<const IgnoredSignal> kIgnoredSignals{};

namespace {

bool Missing(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

// Windows gives a file opened later a handle of its own, never a standard
// stream's slot, so nothing has to be filled in; and a write cut short or into
// a closed pipe fails as a call, there being no SIGXFSZ or SIGPIPE to ignore.
ClosedStreams PrepareProcess() {
    SignalHold::Prepare();
    return {Missing(STD_OUTPUT_HANDLE)};
}

void EndAsAClosedPipeDoes() {}

}  // namespace animidx
