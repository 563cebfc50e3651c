#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Arguments.h"
#include "Commands.h"
#include "WideTextWin32.h"

namespace animidx::cli {

// The status table states the one the signal hold ends the program with.
static_assert(StatusOf(Ending::Interrupted) == static_cast<int>(STATUS_CONTROL_C_EXIT));

namespace {

// Whether the stream writes to a console; asked once for each standard
// stream, which cannot change while the program runs.
bool IsConsole(std::FILE* stream) {
    static std::array<signed char, 3> standard = {-1, -1, -1};
    const int fd = ::_fileno(stream);
    const bool cached = fd >= 0 && fd < static_cast<int>(standard.size());
    if (cached && standard[fd] >= 0) return standard[fd] != 0;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    const bool console = handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
    if (cached) standard[fd] = console ? 1 : 0;
    return console;
}

}  // namespace

// A console shows bytes in its own code page, which is seldom UTF-8, so it is
// given characters; pipes and files keep the UTF-8 bytes.
void Write(std::FILE* to, std::string_view text) {
    if (!text.empty() && IsConsole(to)) {
        const std::optional<std::wstring> wide = Widen(text);
        std::fflush(to);
        DWORD written = 0;
        if (wide && ::WriteConsoleW(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(to))), wide->data(),
                                    static_cast<DWORD>(wide->size()), &written, nullptr)) {
            return;
        }
    }
    // Where the console takes no characters, the bytes go the ordinary way,
    // and a failure there shows on the stream as any other.
    std::fwrite(text.data(), 1, text.size(), to);
}

// How Windows programs are asked for help.
bool AsksForHelp(std::string_view word) { return word == "/?"; }

// The path as characters, so that any name opens, whatever the code page.
std::FILE* OpenToRead(const std::string& path) {
    const std::optional<std::wstring> wide = Widen(path);
    return wide ? ::_wfopen(wide->c_str(), L"rb") : nullptr;
}

// Not as text, which would end the list at its first byte 1A (a UTF-16 list
// holds one in U+011A, say) and take CRs out.
std::FILE* StandardInputAsBytes() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    return stdin;
}

std::error_code NoSuchFile() { return {ERROR_FILE_NOT_FOUND, std::system_category()}; }

}  // namespace animidx::cli
