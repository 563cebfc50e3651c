// Runs another program of the build on Windows with its output in files, as
// the POSIX tests do with posix_spawn.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "TempIndex.h"
#include "WideTextWin32.h"

namespace animidx::testing {

struct ProgramRun {
    std::string out;  // with the line ends Windows gives them
    std::string err;
    int status = -1;
};

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// A program built beside the running test: the build puts every executable
// into one folder.
inline std::filesystem::path ProgramBeside(const std::wstring& name) {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return std::filesystem::path(self).parent_path() / name;
}

// One argument quoted so that the C runtime's parser gives it back unchanged.
inline std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are escaped, and so is the quote.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline UniqueHandle OutputFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

inline UniqueHandle InputFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Runs `program` with UTF-8 `args` and the given standard handles, which it
// inherits, and waits for it; its exit status, or -1 when it did not start.
// `flags` are CreateProcess's, CREATE_NEW_CONSOLE for one. Standard input is
// this program's unless `in` is given.
inline int RunWithHandles(const std::filesystem::path& program, const std::vector<std::string>& args, HANDLE out,
                          HANDLE err, DWORD flags = 0, HANDLE in = nullptr) {
    std::wstring line = Quoted(program.native());
    for (const std::string& arg : args) line += L" " + Quoted(Widen(arg).value_or(L""));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in ? in : ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                          &process)) {
        return -1;
    }
    const UniqueHandle child(process.hProcess), thread(process.hThread);
    ::WaitForSingleObject(child.get(), INFINITE);
    DWORD status = 0;
    return ::GetExitCodeProcess(child.get(), &status) ? static_cast<int>(status) : -1;
}

// Runs `program` with UTF-8 `args`; its standard output and error go to
// files in `dir`, or both to the first when `merged`; its standard input
// comes from `input` when one is named.
inline ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const std::filesystem::path& dir, bool merged = false, DWORD flags = 0,
                             const std::filesystem::path& input = {}) {
    ProgramRun run;
    {
        const UniqueHandle out = OutputFile(dir / "stdout");
        const UniqueHandle err = OutputFile(dir / "stderr");
        const UniqueHandle in = input.empty() ? UniqueHandle() : InputFile(input);
        run.status = RunWithHandles(program, args, out.get(), merged ? out.get() : err.get(), flags, in.get());
    }
    run.out = ReadText(dir / "stdout");
    run.err = ReadText(dir / "stderr");
    return run;
}

// Text with Windows line ends, "\r\n", turned into "\n".
inline std::string UnixLines(std::string text) {
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    return text;
}

}  // namespace animidx::testing
