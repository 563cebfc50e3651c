// Which file a handle reaches, for the check that a path still names the file
// a copy wrote.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace animidx {

// A file's volume and its number on that volume; files on two volumes may
// have the same number.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::array<unsigned char, 16> index{};
};

// Whether the two are one file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The identity of the file `handle` (a HANDLE) reaches; none where the system
// does not tell it.
std::optional<FileIdentity> IdentityOf(void* handle);

}  // namespace animidx
