#include "Application.h"

#include <vector>

#include "WideText.h"
#include "WindowRules.h"

Application* application = nullptr;

namespace {

constexpr wchar_t kClassName[] = L"TApplication";

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Closing the taskbar entry closes the forms it owns.
    if (message == WM_CLOSE) {
        for (HWND owned = ::GetWindow(::GetDesktopWindow(), GW_CHILD); owned; owned = ::GetWindow(owned, GW_HWNDNEXT)) {
            if (::GetWindow(owned, GW_OWNER) == window) ::PostMessageW(owned, WM_CLOSE, 0, 0);
        }
        return 0;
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

// Disables every enabled window of this thread while it lives, so that a
// box owned by the hidden window is modal to the forms as well.
class ThreadWindowsDisabled {
public:
    ThreadWindowsDisabled() {
        ::EnumThreadWindows(::GetCurrentThreadId(), &ThreadWindowsDisabled::Disable, reinterpret_cast<LPARAM>(this));
    }
    ~ThreadWindowsDisabled() {
        for (HWND window : disabled_) ::EnableWindow(window, TRUE);
    }
    ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
    ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self) {
        if (::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
            ::EnableWindow(window, FALSE);
            reinterpret_cast<ThreadWindowsDisabled*>(self)->disabled_.push_back(window);
        }
        return TRUE;
    }
    std::vector<HWND> disabled_;
};

void TitledBox(const std::string& text, UINT icon) {
    const HWND active = ::GetActiveWindow();
    {
        ThreadWindowsDisabled waiting;
        ::MessageBoxW(application->Handle(), animidx::Widen(text).value_or(L"").c_str(), application->Title().c_str(),
                      MB_OK | icon);
    }
    if (active) ::SetActiveWindow(active);
}

}  // namespace

std::wstring TitleOfProgram(const std::wstring& programPath) {
    return animidx::Widen(animidx::window::ApplicationTitle(animidx::Narrow(programPath), SystemLower))
        .value_or(std::wstring());
}

Application::Application(HINSTANCE instance) : instance_(instance), title_(TitleOfProgram(ProgramPath())) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ApplicationProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass);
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
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Escape would make the log's multi-line edit close the form: this
        // form has no cancel button, so the key does nothing here.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && ::IsChild(form, message.hwnd)) continue;
        if (::IsWindow(form) && ::IsDialogMessageW(form, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void ReportUnhandledError(const std::string& text) { TitledBox(animidx::window::ReportText(text), MB_ICONERROR); }

void ShowNotice(const std::string& text) { TitledBox(text, 0); }
