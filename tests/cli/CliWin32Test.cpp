// animidx-cli.exe where Windows differs: options never start with "/", so a
// path may; a program that holds the file; line ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "IndexFile.h"
#include "ProcessWin32.h"
#include "TempIndex.h"
#include "Utf8Path.h"
#include "WideTextWin32.h"

namespace animidx {
namespace {

using namespace animidx::testing;

class CliWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        before = Pattern(EndOf(402));
        MarkEmpty(before, 201);
        WriteFile(file, before);
    }
    ProgramRun Run(const std::vector<std::string>& args) {
        return RunProgram(ProgramBeside(L"animidx-cli.exe"), args, dir.path());
    }

    TempDir dir;
    std::string file = dir / "anim.idx";
    Bytes before;
};

TEST_F(CliWin32Test, APathBeginningWithASlashIsAPathNotAnOption) {
    const std::filesystem::path full = PathFromUtf8(file);
    const InFolder onTheSameDrive(dir.path());  // the program starts in it too
    const std::string onDrive = SlashPath(full);
    ASSERT_EQ(onDrive.front(), '/');
    const ProgramRun info = Run({"info", onDrive, "C9"});
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(info.out, "C9\t201\tlow\t22065\t264780\t780\tfree\r\n");

    const ProgramRun copy = Run({"copy", onDrive, "C8", "C9"});
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(copy.err, "");
    EXPECT_EQ(ReadFile(file), Copied(before, 264000, 264780, 780));
    // What would be an option in Windows style is the file's name here: no such file.
    EXPECT_EQ(Run({"copy", "/dry-run", "C8", "C9"}).status, 3);
}

TEST_F(CliWin32Test, OutputLinesEndAsWindowsTextDoes) {
    const ProgramRun copy = Run({"copy", "--dry-run", file, "C8", "C9"});
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(copy.out.substr(0, 40), "Checking if new Animation ID is in use\r\n");
}

// A console of the test's own. Wine gives a program started from a pipe a
// console it cannot use, which is let go first. The new one stays to the end
// of the test program, as programs started after a console is let go do not
// get their standard handles; the handles that the console took over are put
// back.
class OwnConsole {
public:
    OwnConsole() {
        for (std::size_t i = 0; i < kStreams.size(); ++i) standard_[i] = ::GetStdHandle(kStreams[i]);
        ::FreeConsole();
        ready_ = ::AllocConsole() && ::GetConsoleOutputCP() != 0;
    }
    ~OwnConsole() {
        for (std::size_t i = 0; i < kStreams.size(); ++i) ::SetStdHandle(kStreams[i], standard_[i]);
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;

    bool Ready() const { return ready_; }

private:
    static constexpr std::array<DWORD, 3> kStreams = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    std::array<HANDLE, 3> standard_{};
    bool ready_ = false;
};

// A console shows a path's letters whatever its code page, and is left at
// the code page it had; a file gets the UTF-8 bytes (the shared tests).
TEST_F(CliWin32Test, NonAsciiPathsShowOnAConsole) {
    const OwnConsole console;
    if (!console.Ready()) GTEST_SKIP() << "no console to be had: Wine makes one only on a display";
    ASSERT_TRUE(::SetConsoleOutputCP(850));  // a console's usual code page in Western Europe
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const UniqueHandle screen(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                                          CONSOLE_TEXTMODE_BUFFER, nullptr));
    ASSERT_NE(screen.get(), INVALID_HANDLE_VALUE);
    const std::string missing = dir / "\xC3\x84rger \xC3\xB8.idx";  // Ärger ø.idx

    const int status =
        RunWithHandles(ProgramBeside(L"animidx-cli.exe"), {"info", missing, "C8"}, screen.get(), screen.get());

    EXPECT_EQ(status, 3);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen.get(), &info));
    std::wstring shown(static_cast<std::size_t>(info.dwSize.X) * 4, L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(screen.get(), shown.data(), static_cast<DWORD>(shown.size()), {0, 0}, &read);
    const std::wstring expected = L"animidx-cli: Cannot open file " + PathFromUtf8(missing).wstring();
    EXPECT_EQ(shown.substr(0, expected.size()), expected) << Narrow(shown);
    EXPECT_EQ(::GetConsoleOutputCP(), 850u);
}

TEST_F(CliWin32Test, AFileAnotherProgramHoldsIsNotOpened) {
    const std::filesystem::path name = PathFromUtf8(file);
    const std::pair<const char*, DWORD> holders[] = {{"a writer", GENERIC_WRITE}, {"a reader", GENERIC_READ}};
    for (const auto& [who, access] : holders) {
        SCOPED_TRACE(who);
        // Shares everything, as a program that takes no care would; the copy
        // still refuses, since it shares nothing itself.
        const HANDLE other = ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        const ProgramRun copy = Run({"copy", file, "C8", "C9"});
        ::CloseHandle(other);
        EXPECT_EQ(copy.status, 3);
        EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + " (the file is open in another program)\r\n");
    }
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(CliWin32Test, AReadOnlyFileCannotBeOpenedForACopy) {
    if (UnderWine()) GTEST_SKIP() << "Wine lets root write a read-only file";
    ASSERT_TRUE(::SetFileAttributesW(PathFromUtf8(file).c_str(), FILE_ATTRIBUTE_READONLY));
    const ProgramRun copy = Run({"copy", file, "C8", "C9"});
    ::SetFileAttributesW(PathFromUtf8(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(copy.status, 3);
    EXPECT_EQ(ReadFile(file), before);
}

}  // namespace
}  // namespace animidx
