// The name a screen reader gives a control, set by the program: the system's
// own guess takes the window before a control in z-order as its label, which
// the log and the path's edit, inside their frames, do not have.
#pragma once

#include <windows.h>

#include <string>

// Screen readers call `control` `name` from now on; everything else about it
// stays as the system describes it. For as long as the control lives.
void SetAccessibleName(HWND control, const std::wstring& name);
