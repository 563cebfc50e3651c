// A program that copies C8 to C9 in the file its arguments name and gets a
// console event (c: Ctrl+C, break: Ctrl+Break, close: its console closed)
// just before the copy's first read or its first write, as from a user who
// acts then. It prints the copy's log once the copy returns, if the event
// has not ended it by then. Run in a console of its own: Windows gives
// Ctrl+C to every process of the console.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CopyAnimationBlock.h"
#include "FaultyFile.h"
#include "ProcessStart.h"

namespace {

HANDLE arrived = nullptr;

// Registered after the program's handler, so Windows calls it first: it says
// that the event has reached the process.
BOOL WINAPI NoteArrival(DWORD) {
    ::SetEvent(arrived);
    return FALSE;
}

[[noreturn]] void Fail(const char* why, int status) {
    std::puts(why);
    std::fflush(stdout);
    std::_Exit(status);
}

// Ctrl+C through the console. Wine sends no other event to a console, so
// the others come as Windows delivers every one of them: on a thread of the
// process that starts at the system's CtrlRoutine with the event.
bool Send(DWORD event) {
    if (event == CTRL_C_EVENT) return ::GenerateConsoleCtrlEvent(event, 0);
    using Routine = DWORD(WINAPI*)(void*);
    const HMODULE kernel = ::GetModuleHandleW(L"kernelbase.dll");
    const auto routine =
        kernel ? reinterpret_cast<Routine>(reinterpret_cast<void*>(::GetProcAddress(kernel, "CtrlRoutine"))) : nullptr;
    if (!routine) return false;
    const HANDLE thread =
        ::CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(std::uintptr_t{event}), 0, nullptr);
    if (!thread) return false;
    ::CloseHandle(thread);
    return true;
}

DWORD EventNamed(const std::string& name) {
    if (name == "break") return CTRL_BREAK_EVENT;
    if (name == "close") return CTRL_CLOSE_EVENT;
    return CTRL_C_EVENT;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) Fail("usage: console_event_child c|break|close read|write FILE", 2);
    const DWORD event = EventNamed(argv[1]);
    const bool beforeWrite = std::string(argv[2]) == "write";
    arrived = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    animidx::PrepareProcess();
    ::SetConsoleCtrlHandler(NoteArrival, TRUE);

    const auto sendOnFirst = [&](int call) {
        if (call != 1) return;
        if (!Send(event)) Fail("no console event", 3);
        if (::WaitForSingleObject(arrived, 60000) != WAIT_OBJECT_0) Fail("the event did not arrive", 4);
        // Before the writes the event ends the program at once; during them
        // the copy goes on while the event waits.
        if (!beforeWrite) ::Sleep(60000);
    };
    animidx::testing::Faults faults;
    (beforeWrite ? faults.beforeWrite : faults.beforeRead) = sendOnFirst;
    const animidx::Outcome outcome = animidx::CopyAnimationBlock(argv[3], "C8", "C9", animidx::BatchMode::Write,
                                                                 animidx::testing::FaultyOpener(faults));
    for (const std::string& line : outcome.log.value_or(std::vector<std::string>{})) std::puts(line.c_str());
    std::fflush(stdout);
    // The end of the hold has ended the program by now, or is about to.
    ::Sleep(60000);
    Fail("not ended by the event", 5);
}
