#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "ProcessStart.h"

namespace animidx {

const char* const kNullDevice = "NUL";

namespace {

bool Missing(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

std::mutex holdMutex;
std::condition_variable holdEnded;
bool holding = false;

// Windows calls this on a thread of its own. While a hold lasts it waits, so
// the program goes on to the end of its write phase; then the event takes its
// usual course. A closed console waits at most the few seconds Windows gives.
BOOL WINAPI OnConsoleEvent(DWORD) {
    std::unique_lock lock(holdMutex);
    holdEnded.wait(lock, [] { return !holding; });
    return FALSE;
}

}  // namespace

// Windows gives a file opened later a handle of its own, never a standard
// stream's slot, so nothing has to be filled in; and a write cut short or into
// a closed pipe fails as a call, there being no SIGXFSZ or SIGPIPE to ignore.
ClosedStreams PrepareProcess() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return {Missing(STD_OUTPUT_HANDLE)};
}

void HoldSignals() {
    const std::lock_guard lock(holdMutex);
    holding = true;
}

void ReleaseSignals() {
    {
        const std::lock_guard lock(holdMutex);
        holding = false;
    }
    holdEnded.notify_all();
}

}  // namespace animidx
