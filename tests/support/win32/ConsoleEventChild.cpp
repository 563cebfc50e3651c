// A program that sends itself Ctrl+C while it holds signals, and says in
// which order the console handlers ran. Run in a console of its own: Windows
// gives a console event to every process of the console.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "ProcessStart.h"
#include "SignalHold.h"

namespace {

HANDLE arrived = nullptr;
HANDLE passedOn = nullptr;
std::atomic<bool> holdEnded = false;

void Say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// Registered after the program's handler: Windows calls it first.
BOOL WINAPI BeforeTheProgramsHandler(DWORD) {
    ::SetEvent(arrived);
    return FALSE;
}

// Registered before the program's handler: Windows calls it once that one
// has passed the event on.
BOOL WINAPI AfterTheProgramsHandler(DWORD) {
    if (!holdEnded) {
        ::SetEvent(passedOn);
        return TRUE;  // the process lives on to say so
    }
    Say("passed on after the hold");
    return FALSE;  // and Windows ends the process
}

}  // namespace

int main() {
    arrived = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    passedOn = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(AfterTheProgramsHandler, TRUE);
    animidx::PrepareProcess();
    ::SetConsoleCtrlHandler(BeforeTheProgramsHandler, TRUE);
    {
        const animidx::SignalHold hold;
        if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
            Say("no console event");
            return 3;
        }
        if (::WaitForSingleObject(arrived, 60000) != WAIT_OBJECT_0) {
            Say("the event did not arrive");
            return 4;
        }
        // A handler that does not wait passes the event on at once; one that
        // waits never does while the hold lives, so this wait always runs out.
        if (::WaitForSingleObject(passedOn, 1000) == WAIT_OBJECT_0) {
            Say("passed on during the hold");
            return 2;
        }
        Say("the hold ends");
        holdEnded = true;
    }
    // The event ends the process now.
    ::Sleep(60000);
    Say("not ended by the event");
    return 5;
}
