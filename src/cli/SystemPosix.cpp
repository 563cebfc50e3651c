#include "System.h"

#include <cerrno>

#include "Endings.h"

namespace animidx::cli {

// A signal ends the program as it ends any other: no status of its own.
const std::span<const EndingRow> kSystemEndings{};

// A terminal takes the bytes as they are: its locale decides how they show.
void Write(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

// "/?" is a path here.
bool AsksForHelp(std::string_view) { return false; }

std::FILE* OpenToRead(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* StandardInputAsBytes() { return stdin; }

std::error_code NoSuchFile() { return {ENOENT, std::generic_category()}; }

// A terminal stays open when the program ends.
void KeepOwnConsoleOpen(bool) {}

}  // namespace animidx::cli
