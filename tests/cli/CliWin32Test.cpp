// animidx-cli.exe where Windows differs: options never start with "/", so a
// path may; a program that holds the file; line ends; a console of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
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

// The program started as Explorer starts it: in a console of its own, with
// that console's standard handles. This test process joins the console to
// read its screen and to press keys in it, keeping its own standard handles;
// as the console is then no longer the program's alone, it joins only once
// the program has had the time to see it alone.
class InItsOwnConsole {
public:
    explicit InItsOwnConsole(const std::vector<std::string>& args) {
        std::wstring line = Quoted(ProgramBeside(L"animidx-cli.exe").native());
        for (const std::string& arg : args) line += L" " + Quoted(Widen(arg).value_or(L""));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        const std::wstring program = ProgramBeside(L"animidx-cli.exe").native();
        started_ = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                                    nullptr, nullptr, &startup, &process_);
        for (std::size_t i = 0; i < kStreams.size(); ++i) standard_[i] = ::GetStdHandle(kStreams[i]);
    }
    ~InItsOwnConsole() {
        if (!started_) return;
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 1);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(process_.hThread);
        if (input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
        if (screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(screen_);
        ::FreeConsole();
        for (std::size_t i = 0; i < kStreams.size(); ++i) ::SetStdHandle(kStreams[i], standard_[i]);
    }
    InItsOwnConsole(const InItsOwnConsole&) = delete;
    InItsOwnConsole& operator=(const InItsOwnConsole&) = delete;

    // The console's text, a line for each row without its trailing blanks.
    std::string Screen() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!Joined() || !::GetConsoleScreenBufferInfo(screen_, &info)) return {};
        const auto width = static_cast<std::size_t>(info.dwSize.X);
        std::wstring cells(width * 25, L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen_, cells.data(), static_cast<DWORD>(cells.size()), {0, 0}, &read);
        std::wstring text;
        for (std::size_t row = 0; row < cells.size(); row += width) {
            const std::wstring line = cells.substr(row, width);
            text += line.substr(0, line.find_last_not_of(L' ') + 1) + L"\n";
        }
        return Narrow(text);
    }

    void Press(WORD key, wchar_t character) {
        if (!Joined()) return;
        INPUT_RECORD records[2] = {};
        for (INPUT_RECORD& record : records) {
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = key;
            record.Event.KeyEvent.uChar.UnicodeChar = character;
        }
        records[0].Event.KeyEvent.bKeyDown = TRUE;
        DWORD written = 0;
        ::WriteConsoleInputW(input_, records, 2, &written);
    }

    // Its exit status, once it has ended within `milliseconds`.
    std::optional<DWORD> Ended(DWORD milliseconds) const {
        DWORD status = 0;
        if (!started_ || ::WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(process_.hProcess, &status)) {
            return std::nullopt;
        }
        return status;
    }

private:
    static constexpr std::array<DWORD, 3> kStreams = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

    bool Joined() {
        if (screen_ != INVALID_HANDLE_VALUE) return true;
        if (!started_) return false;
        ::FreeConsole();
        if (!::AttachConsole(process_.dwProcessId)) return false;
        for (std::size_t i = 0; i < kStreams.size(); ++i) ::SetStdHandle(kStreams[i], standard_[i]);
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        screen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        input_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        return screen_ != INVALID_HANDLE_VALUE;
    }

    PROCESS_INFORMATION process_{};
    bool started_ = false;
    std::array<HANDLE, 3> standard_{};
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
};

// Started from Explorer, its console would close as it ends and take the
// message along: it says how it is used when given nothing, and waits for a
// key, not for Shift or Alt alone, which begin other keys (Alt+Tab).
TEST_F(CliWin32Test, InAConsoleOfItsOwnItWaitsForAKeyBeforeItEnds) {
    const std::string prompt = "Press any key to close this window.";
    const struct {
        std::vector<std::string> args;
        const char* shows;
        bool howToUse;
        DWORD status;
    } cases[] = {
        {{}, "animidx-cli: a command is needed", true, 2},
        {{"--version"}, "animidx-cli " ANIMIDX_VERSION, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        InItsOwnConsole run(c.args);
        // Far longer than it takes to print the version and end.
        ASSERT_EQ(run.Ended(4000), std::nullopt) << "it ended without a key";
        const std::string screen = run.Screen();
        EXPECT_TRUE(screen.starts_with(c.shows)) << screen;
        EXPECT_NE(screen.find("\n\n" + prompt + "\n"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("type cmd into the address bar") != std::string::npos, c.howToUse) << screen;
        run.Press(VK_SHIFT, 0);
        run.Press(VK_MENU, 0);
        EXPECT_EQ(run.Ended(1500), std::nullopt) << "a modifier alone closed it";
        run.Press('A', L'a');
        EXPECT_EQ(run.Ended(10000), c.status);
    }
}

// Run from Command Prompt (a console it shares) it ends as it is done.
TEST_F(CliWin32Test, InASharedConsoleItEndsAtOnce) {
    const OwnConsole console;
    if (!console.Ready()) GTEST_SKIP() << "no console to be had: Wine makes one only on a display";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const std::wstring program = ProgramBeside(L"animidx-cli.exe").native();
    std::wstring line = Quoted(program) + L" --version";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process));
    const UniqueHandle child(process.hProcess), thread(process.hThread);
    const bool ended = ::WaitForSingleObject(child.get(), 20000) == WAIT_OBJECT_0;
    if (!ended) ::TerminateProcess(child.get(), 1);
    EXPECT_TRUE(ended) << "it waited in a console it shares";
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
