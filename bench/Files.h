// The benchmarks' test files. ANIMIDX_BENCH_DIR names the folder for them
// (default: the system's temporary folder); the benchmarks remove it at the end.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AnimationIndex.h"

namespace animidx::bench {

constexpr std::int64_t kMiB = 1 << 20;

inline std::filesystem::path BenchDir() {
    const char* given = std::getenv("ANIMIDX_BENCH_DIR");
    return std::filesystem::path(given ? given : std::filesystem::temp_directory_path().string()) / "animidx-bench";
}

inline void PutAt(int fd, std::int64_t offset, const std::vector<std::byte>& bytes) {
    if (::pwrite(fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size())) std::abort();
}

// Marks the IDs `from` to `lastTo` empty in the file at `path`, so copies
// from the first to the others leave them free for the next round.
inline void MarkEmpty(const std::string& path, AnimationId from, AnimationId lastTo) {
    const std::vector<std::byte> empty(IndexRecord::kMarkerSize, std::byte{0xFF});
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) std::abort();
    for (AnimationId id = from; id <= lastTo; ++id) PutAt(fd, BlockOf(id).ByteOffset(), empty);
    ::close(fd);
}

// A sparse file of `size` bytes in which the IDs `from` to `lastTo` are
// marked empty.
inline std::string CopyFile(const std::string& name, std::int64_t size, AnimationId from, AnimationId lastTo) {
    std::filesystem::create_directories(BenchDir());
    const std::string path = BenchDir() / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) std::abort();
    ::close(fd);
    MarkEmpty(path, from, lastTo);
    return path;
}

// A file of `size` bytes written out in full, with no empty records.
inline std::string DataFile(const std::string& name, std::int64_t size) {
    std::filesystem::create_directories(BenchDir());
    const std::string path = BenchDir() / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    std::vector<std::byte> chunk(kMiB);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = std::byte(static_cast<unsigned char>(i % 251));
    for (std::int64_t at = 0; at < size; at += kMiB) PutAt(fd, at, chunk);
    ::close(fd);
    return path;
}

}  // namespace animidx::bench
