// The plan's memory: pieces of a megabyte, each place wholly inside one; and
// how the plan reads: the file, the planned places over it, zeros only where
// the planned writes will extend it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "BatchPlan.h"
#include "FaultyFile.h"
#include "TempIndex.h"

namespace animidx {
namespace {

// Fills what was taken, so that the address sanitizer sees every byte of it.
void Fill(std::span<std::byte> taken) { std::fill(taken.begin(), taken.end(), std::byte{0xAB}); }

TEST(ArenaTest, WhatDoesNotFitThePieceLeftGoesToANewOne) {
    const struct {
        const char* name;
        std::size_t first;
        std::size_t second;
        bool samePiece;
    } cases[] = {
        {"fits exactly", Arena::kPiece - 4, 4, true},
        {"four bytes too many", Arena::kPiece - 4, 8, false},
        {"one byte too many", Arena::kPiece - 780, 781, false},
        {"larger than a piece", 10, Arena::kPiece + 1, false},
        {"after one larger than a piece", 2 * Arena::kPiece, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena;
        const std::span<std::byte> first = arena.Take(c.first);
        const std::span<std::byte> second = arena.Take(c.second);
        ASSERT_EQ(second.size(), c.second);
        // Before the bytes are touched: a piece too small for the first
        // would take the second from beyond its end.
        ASSERT_EQ(second.data() == first.data() + first.size(), c.samePiece);
        Fill(first);
        Fill(second);
    }
}

using testing::Bytes;

// What the plan holds: a marker and the body after it inside the file's
// 1200 bytes, and a marker planned at 1300, beyond its end.
constexpr std::size_t kFileSize = 1200;
struct Planned {
    std::int64_t offset;
    Bytes bytes;
};
const std::vector<Planned> kPlaces = {
    {200, Bytes(4, std::byte{0xAA})}, {204, Bytes(100, std::byte{0xBB})}, {1300, Bytes(4, std::byte{0xCC})}};

// The file as the plan reads it once kPlaces are planned: its bytes, zeros up
// to the place beyond its end, the places over both.
Bytes PlannedImage() {
    Bytes image = testing::Pattern(kFileSize);
    for (const auto& [offset, bytes] : kPlaces) {
        const auto at = static_cast<std::size_t>(offset);
        image.resize(std::max(image.size(), at + bytes.size()));
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return image;
}

// Another program may cut the file after the open: what a read does not find
// below the size at the open must never read as zeros, only beyond it.
TEST(PlanTest, ReadsTheFileThePlacesAndZerosOnlyBeyondTheSizeAtTheOpen) {
    const struct {
        const char* name;
        bool planned;                     // kPlaces planned
        std::optional<std::int64_t> cut;  // the file cut to this size after the open
        std::int64_t offset;
        std::size_t size;
        bool shortened;  // the read fails: the file changed
    } cases[] = {
        {"inside the file", false, {}, 100, 50, false},
        {"across its end, nothing planned", false, {}, 1150, 100, false},
        {"across its end, up to a planned place", true, {}, 1150, 200, false},
        {"cut inside the size at the open", false, 1000, 900, 200, true},
        {"cut one byte short of the read's end", false, 1099, 1000, 100, true},
        {"cut at the read's end", false, 1100, 1000, 100, false},
        {"emptied", false, 0, 100, 50, true},
        {"cut, a place planned beyond the end", true, 1000, 1150, 200, true},
        {"cut, read beyond the size at the open", true, 1000, 1250, 54, false},
        {"a place reaching into the read's start", true, {}, 202, 50, false},
        {"a place reaching past the read's end", true, {}, 150, 52, false},
        {"inside one place", true, {}, 220, 10, false},
        {"across two places and the file around them", true, {}, 190, 130, false},
        {"a place beyond the old end, read whole", true, {}, 1300, 4, false},
        {"past the size at the open and the planned end", true, {}, 1250, 200, false},
        {"wholly past the planned end", true, {}, 1400, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string path = dir / "anim.idx";
        testing::WriteFile(path, testing::Pattern(kFileSize));
        // Write reads what each place replaces: the cut comes after those reads.
        const int cutFromRead = !c.cut ? 0 : c.planned ? static_cast<int>(kPlaces.size()) + 1 : 1;
        testing::FaultyFile file(path, {.cutFromRead = cutFromRead, .endsAt = c.cut.value_or(0)},
                                 IndexFile::Access::ReadWrite);
        Plan plan(file);
        for (const auto& [offset, bytes] : c.planned ? kPlaces : std::vector<Planned>{}) plan.Write(offset, bytes);
        Bytes read(c.size);

        const Transfer transfer = plan.ReadAt(c.offset, read);

        if (c.shortened) {
            EXPECT_EQ(transfer.error, std::error_code(FileError::Shortened));
            continue;
        }
        ASSERT_FALSE(transfer.Failed()) << transfer.error.message();
        const Bytes image = c.planned ? PlannedImage() : testing::Pattern(kFileSize);
        const auto from = std::min(static_cast<std::size_t>(c.offset), image.size());
        const std::size_t expected = std::min(c.size, image.size() - from);
        ASSERT_EQ(transfer.count, expected);
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(expected),
                               image.begin() + static_cast<std::ptrdiff_t>(from)));
    }
}

}  // namespace
}  // namespace animidx
