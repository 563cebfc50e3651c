#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Endings.h"
#include "System.h"
#include "WideTextWin32.h"

namespace animidx::cli {

namespace {

// STATUS_CONTROL_C_EXIT as cmd and PowerShell show it: last, as the unsigned
// status Windows keeps; the one the signal hold ends the program with.
constexpr EndingRow kWindowsEndings[] = {
    {Ending::Interrupted, -1073741510,
     "ended by Ctrl+C, Ctrl+Break or a closed console (0xC000013A): before the first write, or once the change "
     "was finished or undone (info shows which)",
     kEvery},
};
static_assert(kWindowsEndings[0].status == static_cast<int>(STATUS_CONTROL_C_EXIT));

// Whether the stream writes to a console; asked once for each standard
// stream, which cannot change while the program runs.
bool IsConsole(std::FILE* stream) {
    static std::array<signed char, 3> standard = {-1, -1, -1};
    const int fd = ::_fileno(stream);
    const bool cached = fd >= 0 && fd < static_cast<int>(standard.size());
    if (cached && standard[fd] >= 0) return standard[fd] != 0;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    const bool console = handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
    if (cached) standard[fd] = console ? 1 : 0;
    return console;
}

}  // namespace

const std::span<const EndingRow> kSystemEndings = kWindowsEndings;

// A console shows bytes in its own code page, which is seldom UTF-8, so it is
// given characters; pipes and files keep the UTF-8 bytes.
void Write(std::FILE* to, std::string_view text) {
    if (!text.empty() && IsConsole(to)) {
        const std::optional<std::wstring> wide = Widen(text);
        std::fflush(to);
        DWORD written = 0;
        if (wide && ::WriteConsoleW(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(to))), wide->data(),
                                    static_cast<DWORD>(wide->size()), &written, nullptr)) {
            return;
        }
    }
    // Where the console takes no characters, the bytes go the ordinary way,
    // and a failure there shows on the stream as any other.
    std::fwrite(text.data(), 1, text.size(), to);
}

// How Windows programs are asked for help.
bool AsksForHelp(std::string_view word) { return word == "/?"; }

// The path as characters, so that any name opens, whatever the code page.
std::FILE* OpenToRead(const std::string& path) {
    const std::optional<std::wstring> wide = Widen(path);
    return wide ? ::_wfopen(wide->c_str(), L"rb") : nullptr;
}

// Not as text, which would end the list at its first byte 1A (a UTF-16 list
// holds one in U+011A, say) and take CRs out.
std::FILE* StandardInputAsBytes() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    return stdin;
}

std::error_code NoSuchFile() { return {ERROR_FILE_NOT_FOUND, std::system_category()}; }

namespace {

constexpr std::string_view kHowToUse =
    "\nanimidx-cli is a command line, for Command Prompt, PowerShell and scripts.\n"
    "To use it, type cmd into the address bar of the Explorer window that shows\n"
    "its folder and press Enter; in the Command Prompt that opens,\n"
    "animidx-cli --help says what it does. The window is animidx.exe.\n";
constexpr std::string_view kPressAKey = "\nPress any key to close this window.\n";

// A key that is pressed alone to close the console: not Shift, Ctrl, Alt or
// the Windows key, which begin other keys (Alt+Tab to another window).
bool ClosesTheConsole(const KEY_EVENT_RECORD& key) {
    switch (key.wVirtualKeyCode) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
            return false;
        default:
            return key.bKeyDown;
    }
}

}  // namespace

// The console is the program's own when no other process (cmd, PowerShell)
// is attached to it, and closes with it when it is a window of its own (under
// Wine a terminal can be the console, and stays). It is waited on only where
// its keys can be read.
void KeepOwnConsoleOpen(bool givenWords) {
    DWORD processes[2] = {};
    if (::GetConsoleProcessList(processes, 2) != 1) return;
    const HWND window = ::GetConsoleWindow();
    if (!window || !::IsWindowVisible(window)) return;
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) return;
    if (!givenWords) Write(stderr, kHowToUse);
    Write(stderr, kPressAKey);
    std::fflush(stderr);
    // Only a key pressed from now on, not one typed while the program ran.
    ::FlushConsoleInputBuffer(input);
    INPUT_RECORD record{};
    DWORD read = 0;
    while (::ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
        if (record.EventType == KEY_EVENT && ClosesTheConsole(record.Event.KeyEvent)) return;
    }
}

}  // namespace animidx::cli
