// Ctrl+C, Ctrl+Break and a closed console during a copy: before the first
// write they end the program at once; from the first write on they wait
// until the file is settled. Either way the program ends as Windows programs
// that Ctrl+C ends do, with STATUS_CONTROL_C_EXIT.
#include <windows.h>

#include <gtest/gtest.h>

#include "ProcessWin32.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(SignalHoldWin32Test, AConsoleEventEndsTheCopyWithTheControlCStatusOnceTheFileIsSettled) {
    const struct {
        const char* event;
        const char* before;
        bool copied;
    } cases[] = {
        {"c", "read", false},     {"c", "write", true},     {"break", "read", false},
        {"break", "write", true}, {"close", "read", false}, {"close", "write", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " before the first " + c.before);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        const ProgramRun run = RunProgram(ProgramBeside(L"console_event_child.exe"), {c.event, c.before, file.path},
                                          dir.path(), false, CREATE_NEW_CONSOLE);
        EXPECT_EQ(static_cast<DWORD>(run.status), static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) << run.out;
        EXPECT_EQ(ReadFile(file.path), c.copied ? file.CopiedC8ToC9() : file.before);
        // The event ends the program once the hold is over, on a thread of
        // its own: the copy may have printed its log by then, whole.
        if (c.copied) {
            EXPECT_TRUE(run.out.empty() || UnixLines(run.out) == Joined(kC8ToC9Lines)) << run.out;
        }
    }
}

}  // namespace
}  // namespace animidx
