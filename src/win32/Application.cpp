#include "Application.h"

#include <commctrl.h>
#include <ole2.h>

#include <vector>

#include "ProgramResources.h"
#include "WideTextWin32.h"
#include "WindowRules.h"

Application* application = nullptr;

namespace {

constexpr wchar_t kClassName[] = L"TApplication";
// Posted to itself when it gets the focus, to hand it on once the activation
// that brought it is over.
constexpr UINT kHandOnActivation = WM_APP;

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // Closing the taskbar entry closes the forms it owns. While a box
            // is up the close waits for it: the box comes to the front and
            // the close is dropped, as Windows does for a disabled window.
            if (!::IsWindowEnabled(window)) {
                if (const HWND box = TopWindowTakingInput()) ::SetForegroundWindow(box);
                return 0;
            }
            for (HWND owned = ::GetWindow(::GetDesktopWindow(), GW_CHILD); owned;
                 owned = ::GetWindow(owned, GW_HWNDNEXT)) {
                if (::GetWindow(owned, GW_OWNER) == window) ::PostMessageW(owned, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_SETFOCUS:
            // Activated by a click on the taskbar entry or a restore: the
            // hidden window takes no keys, so the form, or the box that is
            // up, gets the activation and with it the focus.
            ::PostMessageW(window, kHandOnActivation, 0, 0);
            break;
        case WM_SYSCOMMAND:
            // A restore from the taskbar shows the forms again; the program
            // comes to the front with the form, or the box that is up.
            if ((wParam & 0xFFF0) == SC_RESTORE) {
                ::DefWindowProcW(window, message, wParam, lParam);
                if (const HWND top = TopWindowTakingInput()) ::SetForegroundWindow(top);
                return 0;
            }
            break;
        case kHandOnActivation:
            if (!::IsIconic(window) && ::GetFocus() == window) {
                if (const HWND top = TopWindowTakingInput()) ::SetActiveWindow(top);
            }
            return 0;
        default: break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

std::wstring ProgramPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// Lower case as the system knows it, for every letter.
std::string SystemLower(std::string_view text) {
    std::wstring wide = animidx::Widen(text).value_or(std::wstring());
    if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return animidx::Narrow(wide);
}

wchar_t Upper(wchar_t letter) {
    ::CharUpperBuffW(&letter, 1);
    return letter;
}

// The letter after a single '&' in a caption, upper-cased; 0 for none.
wchar_t MnemonicOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] != L'&') return Upper(text[i + 1]);
        ++i;  // "&&" is a plain '&'
    }
    return 0;
}

// Alt and a button's underlined letter press the button and leave the focus
// where it was, as in the Linux window; the dialog manager would move the
// focus to the button. The bare letter on a focused button is left to the
// dialog manager, which presses the button as Windows users expect.
bool PressedByAlt(HWND form, const MSG& message) {
    if (message.message != WM_SYSCHAR || (message.hwnd != form && !::IsChild(form, message.hwnd))) return false;
    const wchar_t key = Upper(static_cast<wchar_t>(message.wParam));
    for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const auto code = ::SendMessageW(child, WM_GETDLGCODE, 0, 0);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) || !::IsWindowVisible(child) ||
            !::IsWindowEnabled(child) || MnemonicOf(child) != key) {
            continue;
        }
        ::SendMessageW(form, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(child), BN_CLICKED),
                       reinterpret_cast<LPARAM>(child));
        return true;
    }
    return false;
}

// An arrow key on a control that takes no arrows (a button) moves the focus
// as Tab and Shift+Tab do, as in the Linux window: only to the controls that
// take the focus. The dialog manager would step through every child in
// z-order, the group boxes and labels too.
bool MovedByArrow(HWND form, const MSG& message) {
    if (message.message != WM_KEYDOWN || !::IsChild(form, message.hwnd)) return false;
    bool previous = false;
    switch (message.wParam) {
        case VK_LEFT:
        case VK_UP: previous = true; break;
        case VK_RIGHT:
        case VK_DOWN: break;
        default: return false;
    }
    MSG key = message;
    if (::SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&key)) &
        (DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) {
        return false;
    }
    ::SendMessageW(form, WM_NEXTDLGCTL, previous, FALSE);
    return true;
}

}  // namespace

HWND TopWindowTakingInput() {
    // The thread's windows come top first.
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM result) {
            if (window == application->Handle() || !::IsWindowVisible(window) || !::IsWindowEnabled(window)) {
                return TRUE;
            }
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

ThreadWindowsDisabled::ThreadWindowsDisabled() : active_(::GetActiveWindow()) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &ThreadWindowsDisabled::Disable, reinterpret_cast<LPARAM>(this));
}

ThreadWindowsDisabled::~ThreadWindowsDisabled() {
    for (HWND window : disabled_) ::EnableWindow(window, TRUE);
    // The system found no enabled window to activate when the box closed.
    if (active_ && ::IsWindow(active_)) ::SetActiveWindow(active_);
}

BOOL CALLBACK ThreadWindowsDisabled::Disable(HWND window, LPARAM self) {
    if (::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
        ::EnableWindow(window, FALSE);
        reinterpret_cast<ThreadWindowsDisabled*>(self)->disabled_.push_back(window);
    }
    return TRUE;
}

std::wstring TitleOfProgram(const std::wstring& programPath) {
    return animidx::Widen(animidx::window::ApplicationTitle(animidx::Narrow(programPath), SystemLower))
        .value_or(std::wstring());
}

void SetProgramIcons(WNDCLASSEXW& windowClass, HINSTANCE instance) {
    const auto icon = [instance](int width, int height) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(ANIMIDX_ICON), IMAGE_ICON,
                                               ::GetSystemMetrics(width), ::GetSystemMetrics(height), LR_SHARED));
    };
    windowClass.hIcon = icon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
}

void ShowApplicationBox(const std::string& text, const std::wstring& caption, UINT icon) {
    ThreadWindowsDisabled waiting;
    ::MessageBoxW(application->Handle(), animidx::Widen(text).value_or(L"").c_str(), caption.c_str(), MB_OK | icon);
}

Application::Apartment::Apartment() : initialised(SUCCEEDED(::OleInitialize(nullptr))) {}

Application::Apartment::~Apartment() {
    if (initialised) ::OleUninitialize();
}

Application::Application(HINSTANCE instance) : title_(TitleOfProgram(ProgramPath())) {
    // The common controls of version 6, which the manifest names, draw
    // in the system's visual style.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ApplicationProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    SetProgramIcons(windowClass, instance);  // the taskbar entry's
    ::RegisterClassExW(&windowClass);
    // Of no size, in the middle of the screen: seen only as the taskbar entry.
    handle_ = ::CreateWindowExW(0, kClassName, title_.c_str(),
                                WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                                nullptr, instance, nullptr);
    application = this;
}

Application::~Application() {
    if (handle_) ::DestroyWindow(handle_);
    application = nullptr;
}

int Application::Run(HWND form) {
    ::ShowWindow(handle_, SW_SHOWNOACTIVATE);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(form, message);
    return static_cast<int>(message.wParam);
}

void Deliver(HWND form, MSG& message) {
    // Escape would make the log's multi-line edit close the form: this form
    // has no cancel button, so the key does nothing here.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && ::IsChild(form, message.hwnd)) return;
    if (::IsWindow(form) &&
        (PressedByAlt(form, message) || MovedByArrow(form, message) || ::IsDialogMessageW(form, &message))) {
        return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void ReportUnhandledError(const std::string& text) {
    ShowApplicationBox(animidx::window::ReportText(text), application->Title(), MB_ICONERROR);
}

void ShowNotice(const std::string& text) { ShowApplicationBox(text, application->Title(), 0); }
