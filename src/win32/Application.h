// The application object: the title the program goes by, the hidden window
// that carries its taskbar entry, the message loop and the report of errors
// nobody handled.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Application {
public:
    explicit Application(HINSTANCE instance);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Owns the forms, so that they have no taskbar entry of their own.
    HWND Handle() const { return handle_; }
    const std::wstring& Title() const { return title_; }

    // Runs the messages of `form` and everything else until the form is gone.
    int Run(HWND form);

private:
    // COM for the thread: the file dialog's shell parts and the fields'
    // accessible objects, which screen readers reach through it, need it.
    struct Apartment {
        Apartment();
        ~Apartment();
        Apartment(const Apartment&) = delete;
        Apartment& operator=(const Apartment&) = delete;
        bool initialised;
    };

    Apartment apartment_;
    std::wstring title_;
    HWND handle_ = nullptr;
};

extern Application* application;

// Hands one message of the loop on: the form's keys as the dialog manager
// and the Alt keys of its buttons take them, everything else to its window.
void Deliver(HWND form, MSG& message);

// The program's topmost visible window that takes input: the box or dialog
// that is up, else the form; null when there is none besides the hidden
// application window.
HWND TopWindowTakingInput();

// Disables every enabled window of this thread while it lives, so that a box
// or dialog shown meanwhile is modal to every window of the program, the
// hidden application window (and so the taskbar entry) included. Then the
// window that was active before is active again.
class ThreadWindowsDisabled {
public:
    ThreadWindowsDisabled();
    ~ThreadWindowsDisabled();
    ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
    ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self);
    HWND active_;
    std::vector<HWND> disabled_;
};

// The program's file name cut to its title; see ApplicationTitle.
std::wstring TitleOfProgram(const std::wstring& programPath);

// Gives a window class the program's icon, at the sizes of a large and a
// small icon.
void SetProgramIcons(WNDCLASSEXW& windowClass, HINSTANCE instance);

// Shows `text` in a box owned by the hidden application window, with an OK
// button and `icon` (an MB_ICON* style or 0). Every window of the program is
// disabled while it is up, so all of them wait for it.
void ShowApplicationBox(const std::string& text, const std::wstring& caption, UINT icon);

// A box captioned with the application's title, with the error icon, that
// shows the text with a full stop added as ReportText says. Every window of
// the program waits for it.
void ReportUnhandledError(const std::string& text);

// Shows `text` in a box captioned with the application's title, no icon, an
// OK button, in the middle of the screen; every window of the program waits.
void ShowNotice(const std::string& text);
