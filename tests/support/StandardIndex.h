// The index file most tests start from, and what copying C8 to C9 makes of it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TempIndex.h"

namespace animidx::testing {

using Lines = std::vector<std::string>;

inline const std::string kChecking = "Checking if new Animation ID is in use";
// The band lines of a copy, by the old ID's band.
inline const std::string kHighLine = "Creature is a High Detail Critter";
inline const std::string kLowLine = "Creature is a Low Detail Critter";
inline const std::string kHumanLine = "Creature is a Human or an Accessoire";

// The log of copying C8 (200) to C9 (201).
inline const Lines kC8ToC9Lines = {kChecking, kLowLine, "Read 780 bytes of index-data for cID 200",
                                   "Seeking to 264780 for writing", "Wrote 780 bytes of index-data to cID 201"};

// A file that ends with ID 402's block, in which IDs 1, 2, 5, C9, CA, CB and
// 191 are free and every other byte tells where it came from.
struct StandardIndex {
    explicit StandardIndex(std::string at) : path(std::move(at)) { WriteFile(path, before); }

    static Bytes Content() {
        Bytes bytes = Pattern(EndOf(402));
        for (AnimationId id : {1, 2, 5, 201, 202, 203, 401}) MarkEmpty(bytes, id);
        return bytes;
    }
    // The file once C8 is copied to C9.
    Bytes CopiedC8ToC9() const { return Copied(before, 264000, 264780, 780); }

    std::string path;
    Bytes before = Content();
};

}  // namespace animidx::testing
