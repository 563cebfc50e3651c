// The tool's one window, in plain Win32. Its controls are real child windows
// laid out from the shared form table at the DPI of the form's monitor.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

// The file dialog keeps the file last chosen in it, as its own state.
class TOpenDialog {
public:
    // Shows the dialog with FileName in it; true, and the new FileName, when
    // a file was confirmed.
    bool Execute(HWND owner);

    std::wstring FileName;
};

class TfrmMain {
public:
    explicit TfrmMain(HINSTANCE instance, HWND owner);
    ~TfrmMain();
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    void Show();
    HWND Handle() const { return handle_; }

    TOpenDialog OpenDialog;
    HWND Output = nullptr;
    HWND grpFile = nullptr;
    HWND Filename = nullptr;
    HWND btnBrowse = nullptr;
    HWND grpPatch = nullptr;
    HWND lbl1 = nullptr;
    HWND lbl2 = nullptr;
    HWND btnProcess = nullptr;
    HWND eCreatureID1 = nullptr;
    HWND eCreatureID2 = nullptr;

    void btnBrowseClick();
    void btnProcessClick();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls(HINSTANCE instance);
    // Places every control and sizes the font for `dpi`.
    void LayOut(UINT dpi);
    void Command(HWND control);
    void FocusNext(HWND target, bool previous);

    HWND handle_ = nullptr;
    HWND lastFocus_ = nullptr;  // given the focus back when the form is activated again
    std::unique_ptr<std::remove_pointer_t<HFONT>, decltype(&::DeleteObject)> font_{nullptr, &::DeleteObject};
};

// The text of an edit control as UTF-8.
std::string TextOf(HWND control);
