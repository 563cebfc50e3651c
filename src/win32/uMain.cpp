#include "uMain.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <exception>
#include <tuple>
#include <vector>

#include "AccessibleName.h"
#include "Application.h"
#include "CopyAnimationBlock.h"
#include "FormLayout.h"
#include "WideTextWin32.h"
#include "WindowRules.h"

namespace {

using animidx::window::ControlId;
using animidx::window::ControlKind;
using animidx::window::ControlRow;
using animidx::window::kMainForm;

constexpr wchar_t kClassName[] = L"TfrmMain";
// Not WS_CLIPCHILDREN: the form paints the inside of the group boxes, which
// draw only their frame and caption.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send

std::wstring Wide(std::string_view text) { return animidx::Widen(text).value_or(std::wstring()); }

struct WindowClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

// Child windows, all parented to the form: the group boxes are drawn around
// their controls as in a dialog template, so the buttons' notifications, Tab
// and the Alt keys all reach the form without subclassing anything.
WindowClass ClassOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Memo:
            return {L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP, WS_EX_CLIENTEDGE};
        case ControlKind::Edit: return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
        case ControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
        case ControlKind::GroupBox: return {L"BUTTON", BS_GROUPBOX, 0};
        case ControlKind::Label: return {L"STATIC", SS_LEFTNOWORDWRAP, 0};
    }
    return {L"STATIC", 0, 0};
}

using Member = HWND TfrmMain::*;
constexpr auto kBindings = animidx::window::MainBindings<TfrmMain>();

Member MemberOf(ControlId id) {
    const auto members = std::apply([](const auto&... binding) { return std::array{binding.member...}; }, kBindings);
    return members[static_cast<std::size_t>(id)];
}

// Windows 10 version 1607 and later tell each window its monitor's DPI;
// before that the system's DPI holds for every window.
template <typename Function>
Function* FromUser32(const char* name) {
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

UINT DpiOf(HWND window) {
    static const auto perWindow = FromUser32<decltype(::GetDpiForWindow)>("GetDpiForWindow");
    UINT dpi = 0;
    if (perWindow) {
        dpi = perWindow(window);
    } else {
        const HDC dc = ::GetDC(window);
        dpi = static_cast<UINT>(::GetDeviceCaps(dc, LOGPIXELSY));
        ::ReleaseDC(window, dc);
    }
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;  // 0 without a display
}

// The window's rectangle around a client area at `dpi`, whose caption and
// frame are as large as that DPI draws them.
RECT FrameAround(RECT client, UINT dpi) {
    static const auto forDpi = FromUser32<decltype(::AdjustWindowRectExForDpi)>("AdjustWindowRectExForDpi");
    if (forDpi) {
        forDpi(&client, kStyle, FALSE, kExStyle, dpi);
    } else {
        ::AdjustWindowRectEx(&client, kStyle, FALSE, kExStyle);
    }
    return client;
}

int Scaled(int length, UINT dpi) { return ::MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

// Tab into the log leaves its text unselected, as in the Linux window: the
// dialog keys select the whole text of a control that says it has a selection.
LRESULT CALLBACK KeepsItsSelection(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
    return message == WM_GETDLGCODE ? result & ~static_cast<LRESULT>(DLGC_HASSETSEL) : result;
}

// The lines of the memo are the operation's log. Every box is owned by the
// application's hidden window and keeps every window of the program waiting.
class WindowMessageSink : public animidx::window::MessageSink {
public:
    explicit WindowMessageSink(HWND memo) : memo_(memo) {}
    // Each line is added at the end, which scrolls the memo to it.
    void ShowLog(const std::vector<std::string>& lines) override {
        ::SetWindowTextW(memo_, L"");
        for (const std::string& line : lines) {
            const int end = ::GetWindowTextLengthW(memo_);
            const std::wstring text = (end > 0 ? L"\r\n" : L"") + Wide(line);
            ::SendMessageW(memo_, EM_SETSEL, end, end);
            ::SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    void ErrorBox(const std::string& text, const std::string& caption) override {
        ShowApplicationBox(text, Wide(caption), MB_ICONERROR);
    }
    void NoticeBox(const std::string& text) override { ShowNotice(text); }

private:
    HWND memo_;
};

// A label grows to its caption's width, so that a wider face than the one the
// layout was made with does not cut it.
void FitToText(HWND label, HFONT font, const std::wstring& caption) {
    const HDC dc = ::GetDC(label);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(label, dc);
    RECT bounds{};
    ::GetWindowRect(label, &bounds);
    const int width = bounds.right - bounds.left;
    if (extent.cx > width) {
        ::SetWindowPos(label, nullptr, 0, 0, extent.cx, bounds.bottom - bounds.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace

std::string TextOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return animidx::Narrow(text);
}

bool TOpenDialog::Execute(HWND owner) {
    std::vector<wchar_t> file(32768, L'\0');
    FileName.copy(file.data(), std::min(FileName.size(), file.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    // Any name is taken, also one of a file that does not exist yet.
    dialog.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    if (!::GetOpenFileNameW(&dialog)) return false;
    FileName = file.data();
    return true;
}

TfrmMain::TfrmMain(HINSTANCE instance, HWND owner) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TfrmMain::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    SetProgramIcons(windowClass, instance);
    ::RegisterClassExW(&windowClass);

    // Made at the table's size, then laid out again at its monitor's DPI.
    const RECT frame = FrameAround({0, 0, kMainForm.clientWidth, kMainForm.clientHeight}, USER_DEFAULT_SCREEN_DPI);
    handle_ =
        ::CreateWindowExW(kExStyle, kClassName, Wide(kMainForm.caption).c_str(), kStyle, kMainForm.left, kMainForm.top,
                          frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance, this);
    CreateControls(instance);
    const UINT dpi = DpiOf(handle_);
    LayOut(dpi);
    const RECT scaled =
        FrameAround({0, 0, Scaled(kMainForm.clientWidth, dpi), Scaled(kMainForm.clientHeight, dpi)}, dpi);
    ::SetWindowPos(handle_, nullptr, Scaled(kMainForm.left, dpi), Scaled(kMainForm.top, dpi),
                   scaled.right - scaled.left, scaled.bottom - scaled.top, SWP_NOZORDER | SWP_NOACTIVATE);
    lastFocus_ = Output;
}

TfrmMain::~TfrmMain() {
    if (handle_) ::DestroyWindow(handle_);
}

// Created in the reading order, so that each label lies just before the
// edit it names; the dialog manager's Tab walks the same order, past the
// labels, which have no tab stop.
void TfrmMain::CreateControls(HINSTANCE instance) {
    int id = kFirstControlId;
    for (const ControlRow* control : animidx::window::ReadingOrder()) {
        const WindowClass kind = ClassOf(control->kind);
        const HWND child = ::CreateWindowExW(kind.exStyle, kind.name, Wide(control->caption).c_str(),
                                             WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0, handle_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        // No length limit: the largest the system allows.
        if (control->kind == ControlKind::Edit || control->kind == ControlKind::Memo) {
            ::SendMessageW(child, EM_SETLIMITTEXT, 0, 0);
        }
        if (control->kind == ControlKind::Memo) ::SetWindowSubclass(child, &KeepsItsSelection, 0, 0);
        if (const std::string_view name = animidx::window::AccessibleName(*control); !name.empty()) {
            SetAccessibleName(child, Wide(name));
        }
        this->*MemberOf(control->id) = child;
    }
}

void TfrmMain::LayOut(UINT dpi) {
    decltype(font_) font(::CreateFontW(Scaled(kMainForm.fontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, Wide(kMainForm.fontName).c_str()),
                         &::DeleteObject);
    for (const ControlRow& control : animidx::window::kMainControls) {
        const HWND child = this->*MemberOf(control.id);
        const animidx::window::Bounds at = animidx::window::OnForm(control);
        ::SetWindowPos(child, nullptr, Scaled(at.left, dpi), Scaled(at.top, dpi), Scaled(at.width, dpi),
                       Scaled(at.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
        if (control.kind == ControlKind::Label) FitToText(child, font.get(), Wide(control.caption));
    }
    font_ = std::move(font);  // the controls no longer use the old one
}

void TfrmMain::Show() {
    ::ShowWindow(handle_, SW_SHOW);
    ::SetForegroundWindow(handle_);
    ::SetFocus(lastFocus_);
}

LRESULT CALLBACK TfrmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TfrmMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TfrmMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(window, message, wParam, lParam);
    // Nothing a handler throws may unwind through the system's code.
    try {
        return form->Dispatch(message, wParam, lParam);
    } catch (const std::exception& e) {
        ReportUnhandledError(e.what());
    } catch (...) {
        ReportUnhandledError("");
    }
    return 0;
}

LRESULT TfrmMain::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                Command(reinterpret_cast<HWND>(lParam));
            } else if (LOWORD(wParam) == IDOK) {
                // Enter, as the dialog manager sends it: on a focused button
                // it presses that button, as in any Windows dialog.
                Command(::GetFocus());
            }
            return 0;
        case WM_NEXTDLGCTL:
            // Sent by the multi-line log on Tab, as it would be in a dialog.
            FocusNext(LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : nullptr, !LOWORD(lParam) && wParam != 0);
            return 0;
        case WM_DPICHANGED: {
            // Moved to another monitor, or its scale changed: the system
            // suggests where the form goes at the new size.
            LayOut(LOWORD(wParam));
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                           suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                if (focus && ::IsChild(handle_, focus)) lastFocus_ = focus;
            } else if (lastFocus_) {
                ::SetFocus(lastFocus_);
            }
            return 0;
        case WM_CLOSE:
            // A close while a box or dialog is up (the form is disabled
            // then) waits for it: the box comes to the front and the close
            // is dropped.
            if (!::IsWindowEnabled(handle_)) {
                if (const HWND box = TopWindowTakingInput()) ::SetForegroundWindow(box);
                return 0;
            }
            return ::DefWindowProcW(handle_, message, wParam, lParam);
        case WM_DESTROY:
            handle_ = nullptr;
            ::PostQuitMessage(0);
            return 0;
        default: return ::DefWindowProcW(handle_, message, wParam, lParam);
    }
}

void TfrmMain::FocusNext(HWND target, bool previous) {
    if (!target) target = ::GetNextDlgTabItem(handle_, ::GetFocus(), previous);
    if (!target) return;
    wchar_t kind[8] = {};
    ::GetClassNameW(target, kind, 8);
    const bool singleLineEdit =
        ::lstrcmpiW(kind, L"EDIT") == 0 && !(::GetWindowLongPtrW(target, GWL_STYLE) & ES_MULTILINE);
    if (singleLineEdit) ::SendMessageW(target, EM_SETSEL, 0, -1);
    ::SetFocus(target);
}

void TfrmMain::Command(HWND control) {
    if (control == btnBrowse) btnBrowseClick();
    if (control == btnProcess) btnProcessClick();
}

void TfrmMain::btnBrowseClick() {
    // The dialog keeps the file last chosen in it; the field may hold another.
    // Like the boxes, it keeps every window of the program waiting, the
    // taskbar entry's too.
    bool chosen = false;
    {
        ThreadWindowsDisabled waiting;
        chosen = OpenDialog.Execute(handle_);
    }
    if (!chosen) return;
    ::SetWindowTextW(Filename, OpenDialog.FileName.c_str());
}

void TfrmMain::btnProcessClick() {
    WindowMessageSink sink(Output);
    const animidx::Outcome outcome =
        animidx::CopyAnimationBlock(TextOf(Filename), TextOf(eCreatureID1), TextOf(eCreatureID2));
    animidx::window::ShowOutcome(outcome, sink, [](const std::string& text) { ReportUnhandledError(text); });
}
