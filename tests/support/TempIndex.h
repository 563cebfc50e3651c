// Real index files in a temporary folder for the tests: what every system
// shares.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AnimationIndex.h"

namespace animidx::testing {

using Bytes = std::vector<std::byte>;

// Content in which every byte tells where it came from and none reads as an
// empty marker.
inline Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::byte(static_cast<unsigned char>((i * 7 + i / 251) % 251));
    return bytes;
}

inline void MarkEmpty(Bytes& bytes, AnimationId id) {
    const auto offset = static_cast<std::size_t>(BlockOf(id).ByteOffset());
    for (std::size_t i = offset; i < offset + IndexRecord::kMarkerSize && i < bytes.size(); ++i)
        bytes[i] = std::byte{0xFF};
}

inline std::size_t EndOf(AnimationId id) { return static_cast<std::size_t>(BlockOf(id).ByteEnd()); }

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts `bytes` in place over the start of an existing file and ends it there:
// a file emptied and written anew is flushed at its close on some file
// systems (ext4), which many runs on one file need not wait for.
inline void Overwrite(const std::filesystem::path& path, const Bytes& bytes) {
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::resize_file(path, bytes.size());
}

// A text file's whole content.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(std::filesystem::file_size(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

struct Placed {
    std::int64_t offset;
    Bytes bytes;
};

// What a copy of `length` bytes from `from` to `to` makes of `before`.
inline Bytes Copied(Bytes before, std::int64_t from, std::int64_t to, std::size_t length) {
    const Bytes source(before.begin() + from, before.begin() + from + static_cast<std::ptrdiff_t>(length));
    if (before.size() < static_cast<std::size_t>(to) + length) before.resize(static_cast<std::size_t>(to) + length);
    std::copy(source.begin(), source.end(), before.begin() + to);
    return before;
}

}  // namespace animidx::testing

// The private folder, names in it, WriteSparse and ReadRange, each system's
// own: the build puts the folder of this system's helpers on the include
// path.
#include "TempIndexPlatform.h"

namespace animidx::testing {

// A private folder removed with everything in it.
class TempDir {
public:
    TempDir() : path_(MakePrivateFolder()) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    auto operator/(const std::string& name) const { return Joined(path_, name); }

private:
    std::filesystem::path path_;
};

}  // namespace animidx::testing
