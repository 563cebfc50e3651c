// What a screen reader reads of a control, through the system's
// accessibility interface as it asks for it. __uuidof: oleacc's own
// IID_IAccessible is a variable of the DLL, which a plain link reaches as
// code. The caller's thread has COM initialised.
#pragma once

#include <oleacc.h>
#include <windows.h>

#include <string>

namespace animidx::testing {

// Runs `read` on the control's accessible object itself (CHILDID_SELF);
// false when the control has none.
template <typename Read>
bool ReadAccessible(HWND control, Read read) {
    IAccessible* accessible = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&accessible)))) {
        return false;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    read(*accessible, self);
    accessible->Release();
    return true;
}

inline std::wstring AccessibleNameOf(HWND control) {
    std::wstring text = L"(no name)";
    const bool found = ReadAccessible(control, [&text](IAccessible& accessible, VARIANT self) {
        BSTR name = nullptr;
        if (accessible.get_accName(self, &name) == S_OK && name) text.assign(name, ::SysStringLen(name));
        ::SysFreeString(name);
    });
    return found ? text : L"(no accessible object)";
}

inline long AccessibleRoleOf(HWND control) {
    long role = -1;
    ReadAccessible(control, [&role](IAccessible& accessible, VARIANT self) {
        VARIANT value{};
        if (accessible.get_accRole(self, &value) == S_OK && value.vt == VT_I4) role = value.lVal;
    });
    return role;
}

}  // namespace animidx::testing
