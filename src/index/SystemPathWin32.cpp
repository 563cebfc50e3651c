/*
 * Makes a name a full Windows path, prefixed to pass the MAX_PATH limit only when long.
 */
#include "SystemPathWin32.h"

#include <windows.h>

namespace animidx {

std::wstring LongPathForm(std::wstring_view full) {
    std::wstring form(full);
    if (full.size() < MAX_PATH || full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return form;
    // The prefix replaces both leading backslashes: \\server\share becomes \\?\UNC\server\share.
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + form.substr(2);
    return L"\\\\?\\" + form;
}

std::wstring SystemPath(const std::wstring& name) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // The length without the NUL when it fits, else the size it needs.
        const DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return name;
        const bool fits = length < full.size();
        // Trims to the path or grows for another pass: a 300-character path returns 301, then 300.
        full.resize(length);
        if (fits) return LongPathForm(full);
    }
}

}  // namespace animidx
