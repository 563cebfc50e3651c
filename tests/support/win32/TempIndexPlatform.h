// The parts of TempIndex.h that differ on Windows. Test paths are UTF-8
// std::string, as the core takes them; a std::filesystem::path built from a
// plain std::string would read the bytes one by one here.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "Utf8Path.h"

namespace animidx::testing {

inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A path in the test folder that turns into UTF-8 text where a test wants a
// std::string.
class TempPath : public std::filesystem::path {
public:
    explicit TempPath(std::filesystem::path path) : std::filesystem::path(std::move(path)) {}
    operator std::string() const { return Utf8(*this); }
    std::string string() const { return Utf8(*this); }
};

// The system's cause for a name that names no file.
inline std::error_code NoSuchFileCause() { return {ERROR_FILE_NOT_FOUND, std::system_category()}; }

// A new private folder for a test.
inline std::filesystem::path MakePrivateFolder() {
    std::random_device random;
    std::filesystem::path folder;
    do {
        folder = std::filesystem::temp_directory_path() / ("animidx-test-" + std::to_string(random()));
    } while (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() == ERROR_ALREADY_EXISTS);
    return folder;
}

// A name in a test's folder, UTF-8 where a test wants a std::string.
inline TempPath Joined(const std::filesystem::path& folder, const std::string& name) {
    return TempPath(folder / PathFromUtf8(name));
}

inline void WriteFile(const std::string& path, const Bytes& bytes) { WriteFile(PathFromUtf8(path), bytes); }
inline Bytes ReadFile(const std::string& path) { return ReadFile(PathFromUtf8(path)); }

// A file of `size` bytes that holds data only where it is placed; the rest is
// left to the file system, which keeps it sparse where it can.
inline void WriteSparse(const std::filesystem::path& path, std::int64_t size, const std::vector<Placed>& placed) {
    { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const Placed& p : placed) {
        out.seekp(p.offset);
        out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    }
}
inline void WriteSparse(const std::string& path, std::int64_t size, const std::vector<Placed>& placed) {
    WriteSparse(PathFromUtf8(path), size, placed);
}

inline Bytes ReadRange(const std::filesystem::path& path, std::int64_t offset, std::size_t length) {
    Bytes bytes(length);
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    return bytes;
}
inline Bytes ReadRange(const std::string& path, std::int64_t offset, std::size_t length) {
    return ReadRange(PathFromUtf8(path), offset, length);
}

// Makes `folder` the current one while it lives, and so its drive the one a
// path beginning with "/" is on.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path saved_;
};

// Whether these tests run under Wine rather than on Windows itself.
inline bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// `file` named by a path that begins with "/". Windows takes such a path as
// one on the current drive; Wine takes it as a path of the Unix system below.
inline std::string SlashPath(const std::filesystem::path& file) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto unixName =
        kernel
            ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")))
            : nullptr;
    if (unixName) {
        char* name = unixName(file.c_str());
        const std::string path = name ? name : "";
        ::HeapFree(::GetProcessHeap(), 0, name);
        return path;
    }
    return "/" + Utf8(file.relative_path().generic_u8string());
}

}  // namespace animidx::testing
