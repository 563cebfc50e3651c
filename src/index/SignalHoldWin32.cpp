// The signal hold on Windows: a console handler that waits for the hold.
#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "SignalHold.h"

namespace animidx {
namespace {

static_assert(kHeldSignals[0].number == CTRL_C_EVENT && kHeldSignals[1].number == CTRL_BREAK_EVENT &&
                  kHeldSignals[2].number == CTRL_CLOSE_EVENT,
              "the table names the console events the handler holds");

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

void SignalHold::Prepare() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void SignalHold::Hold() {
    const std::lock_guard lock(holdMutex);
    holding = true;
}

void SignalHold::Release() {
    {
        const std::lock_guard lock(holdMutex);
        holding = false;
    }
    holdEnded.notify_all();
}

}  // namespace animidx
