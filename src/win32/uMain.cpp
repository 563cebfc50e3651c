#include "uMain.h"

#include <commdlg.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "Application.h"
#include "CopyAnimationBlock.h"
#include "FormLayout.h"
#include "WideText.h"

TfrmMain* frmMain = nullptr;

namespace {

using animidx::window::ControlKind;
using animidx::window::ControlSpec;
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

// The member that holds each control of the table.
HWND TfrmMain::*Slot(std::string_view name) {
    const std::pair<std::string_view, HWND TfrmMain::*> slots[] = {
        {"Output", &TfrmMain::Output},
        {"grpFile", &TfrmMain::grpFile},
        {"Filename", &TfrmMain::Filename},
        {"btnBrowse", &TfrmMain::btnBrowse},
        {"grpPatch", &TfrmMain::grpPatch},
        {"btnProcess", &TfrmMain::btnProcess},
        {"eCreatureID1", &TfrmMain::eCreatureID1},
        {"eCreatureID2", &TfrmMain::eCreatureID2},
        {"lbl1", &TfrmMain::lbl1},
        {"lbl2", &TfrmMain::lbl2},
    };
    for (const auto& [slotName, slot] : slots) {
        if (slotName == name) return slot;
    }
    return nullptr;
}

// The lines of the memo are the operation's log.
class MemoLog : public animidx::Log {
public:
    explicit MemoLog(HWND memo) : memo_(memo) {}
    void Clear() override { ::SetWindowTextW(memo_, L""); }
    void Append(const std::string& line) override {
        const int end = ::GetWindowTextLengthW(memo_);
        const std::wstring text = (end > 0 ? L"\r\n" : L"") + Wide(line);
        ::SendMessageW(memo_, EM_SETSEL, end, end);
        ::SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    }

private:
    HWND memo_;
};

class WindowMessageSink : public animidx::MessageSink {
public:
    explicit WindowMessageSink(HWND window) : window_(window) {}
    void ErrorBox(const std::string& text, const std::string& caption) override {
        ::MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(), MB_ICONERROR | MB_OK | MB_APPLMODAL);
    }
    void NoticeBox(const std::string& text) override { ShowNotice(text); }

private:
    HWND window_;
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
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &TfrmMain::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass);

    RECT frame{0, 0, kMainForm.clientWidth, kMainForm.clientHeight};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    handle_ =
        ::CreateWindowExW(kExStyle, kClassName, Wide(kMainForm.caption).c_str(), kStyle, kMainForm.left, kMainForm.top,
                          frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance, this);
    font_.reset(::CreateFontW(kMainForm.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              Wide(kMainForm.fontName).c_str()));
    CreateControls(instance);
    lastFocus_ = Output;
}

TfrmMain::~TfrmMain() {
    if (handle_) ::DestroyWindow(handle_);
}

// Created in the order Tab visits them, which is the order the dialog
// manager walks.
void TfrmMain::CreateControls(HINSTANCE instance) {
    int id = kFirstControlId;
    for (const ControlSpec* control : animidx::window::TabSequence()) {
        const WindowClass kind = ClassOf(control->kind);
        const animidx::window::Bounds at = animidx::window::OnForm(*control);
        const HWND child =
            ::CreateWindowExW(kind.exStyle, kind.name, Wide(control->caption).c_str(),
                              WS_CHILD | WS_VISIBLE | kind.style, at.left, at.top, at.width, at.height, handle_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        if (control->kind == ControlKind::Label) FitToText(child, font_.get(), Wide(control->caption));
        // No length limit: the largest the system allows.
        if (control->kind == ControlKind::Edit || control->kind == ControlKind::Memo) {
            ::SendMessageW(child, EM_SETLIMITTEXT, 0, 0);
        }
        if (const auto slot = Slot(control->name)) this->*slot = child;
    }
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
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) Command(reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_NEXTDLGCTL:
            // Sent by the multi-line log on Tab, as it would be in a dialog.
            FocusNext(LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : nullptr, !LOWORD(lParam) && wParam != 0);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                if (focus && ::IsChild(handle_, focus)) lastFocus_ = focus;
            } else if (lastFocus_) {
                ::SetFocus(lastFocus_);
            }
            return 0;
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
    if (!OpenDialog.Execute(handle_)) return;
    ::SetWindowTextW(Filename, OpenDialog.FileName.c_str());
}

void TfrmMain::btnProcessClick() {
    MemoLog log(Output);
    WindowMessageSink sink(handle_);
    animidx::CopyAnimationBlock(TextOf(Filename), TextOf(eCreatureID1), TextOf(eCreatureID2), log, sink);
}
