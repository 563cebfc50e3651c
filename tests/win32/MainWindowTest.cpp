// The Win32 window in this process, on Wine's display: its layout at each
// DPI, the order and the names screen readers read it by, its keys, its
// boxes and dialog, and a restore from the taskbar. Keys are
// handed to the program's own message loop step, as the system would post
// them to the focused control.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "AccessibleOf.h"
#include "Application.h"
#include "FormLayout.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "WideTextWin32.h"
#include "uMain.h"

using namespace animidx::testing;
using animidx::window::Bounds;
using animidx::window::ControlKind;
using animidx::window::ControlRow;
using animidx::window::kMainForm;

namespace {

int Scaled(int length, UINT dpi) { return ::MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

// Where `control` lies in the form's client area.
Bounds PlaceOf(HWND form, HWND control) {
    RECT at{};
    ::GetWindowRect(control, &at);
    ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&at), 2);
    return {at.left, at.top, at.right - at.left, at.bottom - at.top};
}

std::vector<std::string> LogLines(HWND log) {
    std::vector<std::string> lines;
    std::string text = TextOf(log);
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class Win32WindowTest : public ::testing::Test {
protected:
    Win32WindowTest() {
        ::ShowWindow(app.Handle(), SW_SHOWNOACTIVATE);  // the taskbar entry, as Run shows it
        form.Show();
        Pump();
    }
    ~Win32WindowTest() override { SetShift(false); }

    // Delivers what waits in the thread's queue as the program's loop does.
    void Pump() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) Deliver(form.Handle(), message);
    }
    // A key as the system posts it to the focused control.
    void Key(UINT message, WPARAM key) {
        MSG posted{::GetFocus(), message, key, 0, 0, {}};
        Deliver(form.Handle(), posted);
        Pump();
    }
    static void SetShift(bool down) {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        ::SetKeyboardState(keys);
    }
    // The form's member that holds `control`.
    HWND Child(const ControlRow& control) const {
        const auto members = std::apply([](const auto&... binding) { return std::array{binding.member...}; },
                                        animidx::window::MainBindings<TfrmMain>());
        return form.*members[static_cast<std::size_t>(control.id)];
    }

    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    Application app{instance};
    TfrmMain form{instance, app.Handle()};
};

// Every place and size of the table and the font scaled by DPI/96; the
// client area 254 x 290 at 96 DPI. A DPI change moves the form to the
// rectangle the system suggests.
TEST_F(Win32WindowTest, LaidOutAtTheDpiOfItsMonitor) {
    UINT laidOutAt = ::GetDpiForWindow(form.Handle());
    for (const UINT dpi : {laidOutAt, 144u, 192u, 96u}) {
        SCOPED_TRACE("DPI " + std::to_string(dpi));
        if (dpi != laidOutAt) {
            // The frame as it is drawn now: under Wine it keeps the
            // system's DPI.
            RECT frame{}, client{};
            ::GetWindowRect(form.Handle(), &frame);
            ::GetClientRect(form.Handle(), &client);
            RECT suggested{40, 30, 40 + Scaled(kMainForm.clientWidth, dpi) + (frame.right - frame.left - client.right),
                           30 + Scaled(kMainForm.clientHeight, dpi) + (frame.bottom - frame.top - client.bottom)};
            ::SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            ::GetWindowRect(form.Handle(), &frame);
            EXPECT_EQ(frame.left, suggested.left);
            EXPECT_EQ(frame.bottom, suggested.bottom);
            laidOutAt = dpi;
        }
        RECT client{};
        ::GetClientRect(form.Handle(), &client);
        EXPECT_EQ(client.right, Scaled(254, dpi));
        EXPECT_EQ(client.bottom, Scaled(290, dpi));
        // One font for every control, at the DPI's size.
        const auto formFont = reinterpret_cast<HFONT>(::SendMessageW(form.Output, WM_GETFONT, 0, 0));
        LOGFONTW font{};
        ASSERT_NE(::GetObjectW(formFont, sizeof font, &font), 0);
        EXPECT_EQ(font.lfHeight, Scaled(kMainForm.fontHeight, dpi));
        for (const ControlRow& control : animidx::window::kMainControls) {
            SCOPED_TRACE(std::string(control.name));
            const HWND child = Child(control);
            const Bounds table = animidx::window::OnForm(control);
            const Bounds at = PlaceOf(form.Handle(), child);
            EXPECT_EQ(at.left, Scaled(table.left, dpi));
            EXPECT_EQ(at.top, Scaled(table.top, dpi));
            EXPECT_EQ(at.height, Scaled(table.height, dpi));
            // A label grows where a wider face needs it; Wine's own fonts,
            // like Windows', fit the table at 96 DPI.
            if (control.kind == ControlKind::Label && dpi != USER_DEFAULT_SCREEN_DPI) {
                EXPECT_GE(at.width, Scaled(table.width, dpi));
            } else {
                EXPECT_EQ(at.width, Scaled(table.width, dpi));
            }
            EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0)), formFont);
        }
    }
}

// Screen readers name an edit by the window just before it; Tab keeps the
// table's order.
TEST_F(Win32WindowTest, EachEditFollowsItsLabelAndTabKeepsItsOrder) {
    const std::pair<HWND, std::string> labelled[] = {
        {form.Filename, "File"}, {form.eCreatureID1, "O. CID"}, {form.eCreatureID2, "N. CID"}};
    for (const auto& [edit, label] : labelled) {
        SCOPED_TRACE(label);
        EXPECT_EQ(TextOf(::GetWindow(edit, GW_HWNDPREV)), label);
    }
    std::vector<HWND> visited;
    HWND at = form.Output;
    do {
        at = ::GetNextDlgTabItem(form.Handle(), at, FALSE);
        visited.push_back(at);
    } while (at != form.Output && visited.size() < 10);
    EXPECT_EQ(visited, (std::vector<HWND>{form.Filename, form.btnBrowse, form.btnProcess, form.eCreatureID1,
                                          form.eCreatureID2, form.Output}));
}

// An arrow key on a button moves the focus as Tab or Shift+Tab would, only
// between the controls that take it; in an edit or the log it stays for the
// caret. From "..." Down never lands on a group box or a label.
TEST_F(Win32WindowTest, ArrowKeysMoveOnlyBetweenControlsThatTakeTheFocus) {
    struct Press {
        HWND focused;
        WPARAM key;
        HWND focusAfter;
    };
    const Press presses[] = {
        {form.btnBrowse, VK_DOWN, form.btnProcess},      {form.btnBrowse, VK_RIGHT, form.btnProcess},
        {form.btnBrowse, VK_UP, form.Filename},          {form.btnBrowse, VK_LEFT, form.Filename},
        {form.btnProcess, VK_DOWN, form.eCreatureID1},   {form.btnProcess, VK_UP, form.btnBrowse},
        {form.eCreatureID1, VK_DOWN, form.eCreatureID1}, {form.eCreatureID2, VK_UP, form.eCreatureID2},
        {form.Filename, VK_RIGHT, form.Filename},        {form.Output, VK_DOWN, form.Output},
    };
    for (const auto& [focused, key, focusAfter] : presses) {
        SCOPED_TRACE(std::to_string(::GetDlgCtrlID(focused)) + ", key " + std::to_string(key));
        ::SetFocus(focused);
        Key(WM_KEYDOWN, key);
        EXPECT_EQ(::GetFocus(), focusAfter);
    }
    // Typed keys reach the field an arrow moved to: into an ID field the
    // arrow selects all, as Tab does, so a typed ID replaces the old one.
    ::SetWindowTextW(form.eCreatureID1, L"C8");
    ::SetFocus(form.btnProcess);
    Key(WM_KEYDOWN, VK_DOWN);
    Key(WM_CHAR, 'A');
    EXPECT_EQ(TextOf(form.eCreatureID1), "A");
}

// Every field has the name the form table gives it, as a screen reader asks
// for it; the buttons keep their captions.
TEST_F(Win32WindowTest, EveryFieldHasItsNameForScreenReaders) {
    const std::pair<HWND, std::wstring> named[] = {
        {form.Output, L"Log"},          {form.Filename, L"File"}, {form.eCreatureID1, L"O. CID"},
        {form.eCreatureID2, L"N. CID"}, {form.btnBrowse, L"..."}, {form.btnProcess, L"Process"},
    };
    for (const auto& [control, name] : named) {
        SCOPED_TRACE(animidx::Narrow(name));
        EXPECT_EQ(AccessibleNameOf(control), name);
    }
    EXPECT_EQ(AccessibleRoleOf(form.Output), ROLE_SYSTEM_TEXT);  // the rest is the system's
}

// Tab or Shift+Tab into the log leaves its text unselected, so the next key
// adds to the log instead of replacing it. Into an ID field, Tab selects all,
// as in the Linux window.
TEST_F(Win32WindowTest, TabIntoTheLogKeepsItsLines) {
    const std::vector<std::string> lines{"Checking if new Animation ID is in use", "Creature is a Low Detail Critter"};
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
        ::SetWindowTextW(form.Output, L"Checking if new Animation ID is in use\r\nCreature is a Low Detail Critter");
        ::SetFocus(backwards ? form.Filename : form.eCreatureID2);
        SetShift(backwards);
        Key(WM_KEYDOWN, VK_TAB);
        SetShift(false);
        ASSERT_EQ(::GetFocus(), form.Output);
        DWORD start = 0, end = 0;
        ::SendMessageW(form.Output, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, end);
        Key(WM_CHAR, 'x');
        const std::vector<std::string> after = LogLines(form.Output);
        ASSERT_EQ(after.size(), lines.size());
        EXPECT_NE(after[0].find(lines[0]), std::string::npos);
        EXPECT_NE(after[1].find(lines[1]), std::string::npos);
    }
    ::SetWindowTextW(form.eCreatureID1, L"C8");
    ::SetFocus(form.btnProcess);
    Key(WM_KEYDOWN, VK_TAB);
    ASSERT_EQ(::GetFocus(), form.eCreatureID1);
    DWORD start = 1, end = 0;
    ::SendMessageW(form.eCreatureID1, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
}

// Alt+P copies and the focus stays where it was, in every field. Windows'
// own keys stay: Enter on the focused Process, and the bare P while the focus
// is on a button, press it as well.
TEST_F(Win32WindowTest, AltPCopiesAndLeavesTheFocusWhereItWas) {
    struct Press {
        HWND focused;
        UINT message;
        WPARAM key;
        HWND focusAfter;
    };
    const Press presses[] = {
        {form.Filename, WM_SYSCHAR, 'p', form.Filename},
        {form.eCreatureID1, WM_SYSCHAR, 'p', form.eCreatureID1},
        {form.eCreatureID2, WM_SYSCHAR, 'P', form.eCreatureID2},
        {form.Output, WM_SYSCHAR, 'p', form.Output},
        {form.btnBrowse, WM_SYSCHAR, 'p', form.btnBrowse},
        {form.btnProcess, WM_KEYDOWN, VK_RETURN, form.btnProcess},
        {form.btnBrowse, WM_CHAR, 'p', form.btnProcess},
    };
    for (const auto& [focused, message, key, focusAfter] : presses) {
        SCOPED_TRACE(std::to_string(::GetDlgCtrlID(focused)) + ", message " + std::to_string(message) + ", key " +
                     std::to_string(key));
        TempDir dir;
        const StandardIndex index(Utf8(dir / "anim.idx"));
        ::SetWindowTextW(form.Output, L"");
        ::SetWindowTextW(form.Filename, animidx::Widen(index.path).value().c_str());
        ::SetWindowTextW(form.eCreatureID1, L"c8");
        ::SetWindowTextW(form.eCreatureID2, L"C9");
        ::SetFocus(focused);
        Key(message, key);
        EXPECT_EQ(::GetFocus(), focusAfter);
        EXPECT_EQ(LogLines(form.Output), kC8ToC9Lines);
        EXPECT_EQ(ReadFile(index.path), index.CopiedC8ToC9());
    }
}

// What a box saw of the program while it was up.
struct BoxSeen {
    std::string text;
    HWND owner = nullptr;
    bool applicationEnabled = true;
    bool formEnabled = true;
    bool upAfterTheCloses = false;
    bool activeAfterTheCloses = false;
};

BoxSeen* seen = nullptr;
HWND closeTarget = nullptr;

// Run by a timer in the box's own message loop: notes what it sees, sends a
// close to the taskbar entry (as a click on its Close does) and to the form
// (as taskkill does), then answers the box.
void CALLBACK InspectBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            if (std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    ::KillTimer(nullptr, timer);
    HWND text = nullptr;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == 0xFFFF) text = child;  // a message box's text
    }
    *seen = {text ? TextOf(text) : "", ::GetWindow(box, GW_OWNER), ::IsWindowEnabled(application->Handle()) != FALSE,
             ::IsWindowEnabled(closeTarget) != FALSE};
    ::SendMessageW(application->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ::SendMessageW(closeTarget, WM_CLOSE, 0, 0);
    seen->upAfterTheCloses = ::IsWindow(box) && ::IsWindowVisible(box);
    seen->activeAfterTheCloses = ::GetActiveWindow() == box;
    // Cancel answers the file dialog, and a box with only OK as OK does.
    ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
}

// Every box, and the file dialog, keeps every window of the program disabled
// while it is up; a close from the taskbar or to the form then waits for it:
// the box stays up, in front, and the program goes on.
TEST_F(Win32WindowTest, EveryBoxDisablesEveryWindowUntilItCloses) {
    TempDir dir;
    const std::string missing = Utf8(dir / "none.idx");
    struct Box {
        std::string kind;
        std::function<void()> show;
        HWND owner;
        bool hasText;
    };
    const Box boxes[] = {
        {"error box",
         [&] {
             ::SetWindowTextW(form.Filename, animidx::Widen(missing).value().c_str());
             ::SetWindowTextW(form.eCreatureID1, L"C8");
             ::SetWindowTextW(form.eCreatureID2, L"C9");
             form.btnProcessClick();
         },
         app.Handle(), true},
        {"notice box", [] { ShowNotice("Enter a valid Animation ID"); }, app.Handle(), true},
        {"unhandled-error report", [] { ReportUnhandledError("Cannot open file C:\\anim.idx"); }, app.Handle(), true},
        {"file dialog", [&] { form.btnBrowseClick(); }, form.Handle(), false},
    };
    for (const auto& [kind, show, owner, hasText] : boxes) {
        SCOPED_TRACE(kind);
        BoxSeen box;
        seen = &box;
        closeTarget = form.Handle();
        ::SetTimer(nullptr, 0, 20, &InspectBox);
        show();
        Pump();
        EXPECT_EQ(box.text.empty(), !hasText);
        EXPECT_EQ(box.owner, owner);
        EXPECT_FALSE(box.applicationEnabled);
        EXPECT_FALSE(box.formEnabled);
        EXPECT_TRUE(box.upAfterTheCloses);
        EXPECT_TRUE(box.activeAfterTheCloses);
        ASSERT_TRUE(::IsWindow(form.Handle()));  // the closes waited for the box, and were dropped
        EXPECT_TRUE(::IsWindowEnabled(app.Handle()));
        EXPECT_TRUE(::IsWindowEnabled(form.Handle()));
        EXPECT_EQ(::GetActiveWindow(), form.Handle());
    }
    seen = nullptr;
}

// Minimised and restored through the taskbar entry, the program gives the
// activation back to the form, and the focus to the field that had it, so
// typed keys reach it; the hidden window takes no keys.
TEST_F(Win32WindowTest, ARestoreFromTheTaskbarGivesTheFocusBack) {
    ::SetFocus(form.eCreatureID2);
    ::SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_TRUE(::IsIconic(app.Handle()));
    EXPECT_FALSE(::IsWindowVisible(form.Handle()));
    ::SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    EXPECT_TRUE(::IsWindowVisible(form.Handle()));
    EXPECT_EQ(::GetActiveWindow(), form.Handle());
    ASSERT_EQ(::GetFocus(), form.eCreatureID2);
    Key(WM_CHAR, 'C');
    EXPECT_EQ(TextOf(form.eCreatureID2), "C");
}

// The program's icon, large and small, on the form's and the taskbar entry's
// window classes.
TEST_F(Win32WindowTest, BothWindowsCarryTheProgramsIcon) {
    for (HWND window : {form.Handle(), app.Handle()}) {
        EXPECT_NE(::GetClassLongPtrW(window, GCLP_HICON), 0);
        EXPECT_NE(::GetClassLongPtrW(window, GCLP_HICONSM), 0);
    }
}

}  // namespace
