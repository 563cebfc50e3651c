// The signal hold on Windows: a console event, Ctrl+C here, waits for the
// end of the hold, then ends the program as it would have.
#include <windows.h>

#include <gtest/gtest.h>

#include "ProcessWin32.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

TEST(SignalHoldWin32Test, AConsoleEventWaitsForTheHoldThenEndsTheProgram) {
    TempDir dir;
    const ProgramRun run =
        RunProgram(ProgramBeside(L"console_event_child.exe"), {}, dir.path(), false, CREATE_NEW_CONSOLE);
    EXPECT_EQ(UnixLines(run.out), "the hold ends\npassed on after the hold\n");
}

}  // namespace
}  // namespace animidx
