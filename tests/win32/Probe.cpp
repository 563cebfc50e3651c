// What a screen reader or the taskbar sees of the running window, from
// another process, for the keyboard test:
//   probe names         each field's name through the accessibility interface, "Name" a line
//   probe focus         the name and text of the control with the keyboard focus: "Name|text"
//   probe boxes         how many boxes and dialogs of the program are up
//   probe minimised     1 when the taskbar entry is minimised and the form hidden, else 0
//   probe SC_MINIMIZE | SC_RESTORE | SC_CLOSE   posted to the taskbar entry (the hidden window)
//   probe WM_CLOSE      posted to the form, as taskkill does
//   probe settled       waits until the program has taken what was posted to it before,
//                       and what taking that posted in turn
// Exits with 1 when the window is not found, or is gone before it settled.
#include <windows.h>

#include <cstdio>
#include <string>

#include "AccessibleOf.h"
#include "WideTextWin32.h"

using animidx::testing::AccessibleNameOf;

namespace {

HWND Form() { return ::FindWindowW(L"TfrmMain", L"Anim.IDX Information..."); }

// The hidden window of the form's program that carries its taskbar entry.
HWND TaskbarEntry(HWND form) { return ::GetWindow(form, GW_OWNER); }

std::wstring TextOf(HWND window) {
    std::wstring text(32768, L'\0');
    text.resize(static_cast<std::size_t>(
        ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void Print(const std::wstring& line) { std::printf("%s\n", animidx::Narrow(line).c_str()); }

// The form's log: its multi-line edit.
HWND Log(HWND form) {
    for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[8] = {};
        ::GetClassNameW(child, kind, 8);
        if (::lstrcmpiW(kind, L"EDIT") == 0 && (::GetWindowLongPtrW(child, GWL_STYLE) & ES_MULTILINE)) return child;
    }
    return nullptr;
}

// A thread takes what is posted to it in order: once a mark posted to the
// log now is taken, so is all that was posted before it. The mark is the
// log's modified flag, which the program does not use. A second mark covers
// what taking the first messages posted.
bool Settled(HWND form) {
    const HWND log = Log(form);
    for (int round = 0; round < 2; ++round) {
        ::SendMessageW(log, EM_SETMODIFY, FALSE, 0);
        if (!::PostMessageW(log, EM_SETMODIFY, TRUE, 0)) return false;
        for (int tries = 0; !::SendMessageW(log, EM_GETMODIFY, 0, 0); ++tries) {
            if (!::IsWindow(log) || tries == 2000) return false;
            ::Sleep(10);
        }
    }
    ::SendMessageW(log, EM_SETMODIFY, FALSE, 0);
    return true;
}

int Boxes(HWND form) {
    DWORD process = 0;
    const DWORD thread = ::GetWindowThreadProcessId(form, &process);
    int count = 0;
    ::EnumThreadWindows(
        thread,
        [](HWND window, LPARAM found) {
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            if (std::wstring(name) == L"#32770" && ::IsWindowVisible(window)) ++*reinterpret_cast<int*>(found);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const std::wstring command = argv[1];
    const HWND form = Form();
    if (!form) return 1;
    if (FAILED(::CoInitialize(nullptr))) return 3;
    int status = 0;
    if (command == L"names") {
        // The fields are the children that take the focus and the keys.
        for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (::GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) Print(AccessibleNameOf(child));
        }
    } else if (command == L"focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &info);
        Print(info.hwndFocus ? AccessibleNameOf(info.hwndFocus) + L"|" + TextOf(info.hwndFocus) : L"(none)|");
    } else if (command == L"boxes") {
        std::printf("%d\n", Boxes(form));
    } else if (command == L"minimised") {
        std::printf("%d\n", ::IsIconic(TaskbarEntry(form)) && !::IsWindowVisible(form) ? 1 : 0);
    } else if (command == L"settled") {
        status = Settled(form) ? 0 : 1;
    } else if (command == L"SC_MINIMIZE" || command == L"SC_RESTORE" || command == L"SC_CLOSE") {
        const WPARAM which = command == L"SC_MINIMIZE" ? SC_MINIMIZE : command == L"SC_RESTORE" ? SC_RESTORE : SC_CLOSE;
        ::PostMessageW(TaskbarEntry(form), WM_SYSCOMMAND, which, 0);
    } else if (command == L"WM_CLOSE") {
        ::PostMessageW(form, WM_CLOSE, 0, 0);
    } else {
        status = 2;
    }
    ::CoUninitialize();
    return status;
}
