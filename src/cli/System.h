// What the command line does each system's own way: SystemPosix.cpp and
// SystemWin32.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace animidx::cli {

// Writes `text` to `to`; on a Windows console as characters, not bytes in
// the console's code page. A failure shows in ferror(to).
void Write(std::FILE* to, std::string_view text);

// Whether the word asks for help the way the system's programs are asked.
bool AsksForHelp(std::string_view word);

// Opens a list for reading, by its UTF-8 path; null with errno set when it
// cannot.
std::FILE* OpenToRead(const std::string& path);
// Standard input, to read a list from as bytes.
std::FILE* StandardInputAsBytes();

// The system's own cause for a path where no file is, as its file layer
// words it.
std::error_code NoSuchFile();

// On Windows, when the program's console is its own (it was started from
// Explorer or a shortcut, and the console's window closes as it ends): says
// how the program is used when it was given no words, and keeps the console
// open until a key is pressed. Elsewhere nothing.
void KeepOwnConsoleOpen(bool givenWords);

}  // namespace animidx::cli
