// Paths travel through the program as UTF-8 text; these turn one into the
// system's own form and back.
#pragma once

#include <filesystem>
#include <string>

namespace animidx {

// Built from char8_t, so that the bytes are read as UTF-8 on every system: a
// path built from a plain std::string takes them one by one on Windows.
inline std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The way back, for names the system gives.
inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace animidx
