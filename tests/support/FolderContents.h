// What a folder holds, to tell that an operation left it as it was: each
// regular file's bytes by name, anything else by its name alone.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "TempIndex.h"

namespace animidx::testing {

using FolderContents = std::map<std::string, std::optional<Bytes>>;

inline FolderContents ContentsOf(const std::filesystem::path& folder) {
    FolderContents contents;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        contents[std::string(name.begin(), name.end())] =
            entry.is_regular_file() ? std::optional<Bytes>(ReadFile(entry.path())) : std::nullopt;
    }
    return contents;
}

}  // namespace animidx::testing
