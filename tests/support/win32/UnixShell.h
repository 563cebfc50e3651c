// Under Wine, the Unix system below: its programs change files without
// asking Wine, as a program on a network share's server would, and Wine's
// sharing modes do not stop them.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "PathChanges.h"
#include "ProcessWin32.h"
#include "TempIndex.h"
#include "TempIndexPlatform.h"

namespace animidx::testing {

// `path` as the Unix system names it, or "" on Windows itself.
inline std::string UnixName(const std::filesystem::path& path) { return UnderWine() ? SlashPath(path) : std::string(); }

// Runs `script` with the Unix /bin/sh and waits for its end; its status, or
// -1 when it could not be run. Wine runs a Unix program without giving its
// process a handle, so the script leaves a file in `dir` as its last step,
// and the folder's change notifications say when to look for it.
inline int RunUnixShell(const std::string& script, const std::filesystem::path& dir) {
    using DosName = WCHAR*(CDECL*)(LPCSTR);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto dosName =
        kernel ? reinterpret_cast<DosName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")))
               : nullptr;
    if (!dosName) return -1;
    WCHAR* shellName = dosName("/bin/sh");
    if (!shellName) return -1;
    const std::wstring shell = shellName;
    ::HeapFree(::GetProcessHeap(), 0, shellName);

    const std::filesystem::path done = dir / "unix-shell-status";
    std::filesystem::remove(done);
    const std::string status = UnixName(done);
    const std::string whole = "(" + script + "); echo $? >" + ShellWord(status + ".new") + " && mv " +
                              ShellWord(status + ".new") + " " + ShellWord(status);
    const UniqueHandle changes(::FindFirstChangeNotificationW(dir.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    if (changes.get() == INVALID_HANDLE_VALUE) return -1;
    std::wstring line = L"sh -c " + Quoted(Widen(whole).value_or(L""));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    if (process.hProcess) ::CloseHandle(process.hProcess);
    if (process.hThread) ::CloseHandle(process.hThread);
    while (!std::filesystem::exists(done)) {
        // A minute is far beyond any script here: only a broken set-up waits that long.
        if (::WaitForSingleObject(changes.get(), 60000) != WAIT_OBJECT_0) return -1;
        ::FindNextChangeNotification(changes.get());
    }
    return std::stoi(ReadText(done));
}

}  // namespace animidx::testing
