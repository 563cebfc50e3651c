// The signal hold on Windows: a console handler that waits for the hold.
#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "SignalHold.h"

namespace animidx {
namespace {

// The console events the handler holds.
constexpr HeldSignal kConsoleEvents[] = {
    {"Ctrl+C", CTRL_C_EVENT}, {"Ctrl+Break", CTRL_BREAK_EVENT}, {"a closed console", CTRL_CLOSE_EVENT}};

std::mutex holdMutex;
std::condition_variable holdEnded;
bool holding = false;

// Windows calls this on a thread of its own. While a hold lasts it waits, so
// the program goes on to the end of its write phase; then Ctrl+C, Ctrl+Break
// and a closed console end the program as Ctrl+C ends any Windows program,
// with STATUS_CONTROL_C_EXIT, which a script can tell from success. It ends
// at once, as a signal would: nothing more is written or flushed. A closed
// console waits at most the few seconds Windows gives. A logoff or shutdown
// takes the system's usual course once the hold is over.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    {
        std::unique_lock lock(holdMutex);
        holdEnded.wait(lock, [] { return !holding; });
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    return FALSE;
}

}  // namespace

const std::span<const HeldSignal> kHeldSignals = kConsoleEvents;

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
