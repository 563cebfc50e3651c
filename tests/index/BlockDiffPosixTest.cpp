// The comparison's POSIX cases: files past 2 GiB whose holes are never read,
// and files that another program cuts after the open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BlockDiff.h"
#include "FaultyFile.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;
using Differences = std::vector<BlockDifference>;
constexpr auto kReadOnly = IndexFile::Access::ReadOnly;

// Two sparse files as long as the addressable range, a few blocks of data in
// each: only the pieces that hold data are read, and an ID past 2 GiB is
// found as one near the start is.
TEST(BlockDiffPosixTest, HolesPast2GiBAreNotRead) {
    TempDir dir;
    const std::string first = dir / "first.idx", second = dir / "second.idx";
    const std::int64_t middle = BlockOf(500000).ByteOffset(), last = BlockOf(kLastAddressableId).ByteOffset();
    WriteSparse(first, kAddressableEnd, {{middle, Pattern(2100)}, {last, Pattern(2100)}});
    WriteSparse(second, kAddressableEnd,
                {{BlockOf(400).ByteOffset(), Pattern(12)}, {middle, Pattern(2100)}, {last + 2088, Pattern(12)}});
    int reads = 0;
    const Faults counted{.beforeRead = [&](int) { ++reads; }};
    FaultyFile a(first, counted, kReadOnly), b(second, counted, kReadOnly);
    std::vector<std::byte> buffer(2 * kCompareBufferBytes);
    Differences found;
    CompareAll(a, b, buffer, [&](const BlockDifference& d) { found.push_back(d); });
    EXPECT_EQ(found, (Differences{{400, IdStatus::InUse, IdStatus::InUse, 1},
                                  {kLastAddressableId, IdStatus::InUse, IdStatus::InUse, 175}}));
    // A piece from each data place on, for each file: 2 GiB would take 4096.
    EXPECT_LE(reads, 12);
}

// What another program cut after the open is refused, whether the comparison
// would have read the cut bytes or skipped them as a hole.
TEST(BlockDiffPosixTest, AFileCutAfterTheOpenIsRefused) {
    const std::int64_t size = BlockOf(3000).ByteEnd();
    const struct {
        const char* name;
        std::vector<Placed> placed;
    } cases[] = {
        {"data to the end", {{0, Pattern(static_cast<std::size_t>(size))}}},
        {"a hole to the end", {{0, Pattern(4096)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string first = dir / "first.idx", second = dir / "second.idx";
        WriteSparse(first, size, c.placed);
        WriteSparse(second, size, c.placed);
        FaultyFile a(first, {}, kReadOnly), b(second, {}, kReadOnly);
        std::filesystem::resize_file(second, static_cast<std::uintmax_t>(BlockOf(1000).ByteOffset()));
        std::vector<std::byte> buffer(2 * kCompareBufferBytes);
        Differences found;
        try {
            CompareAll(a, b, buffer, [&](const BlockDifference& d) { found.push_back(d); });
            ADD_FAILURE() << "no failure";
        } catch (const CompareReadError& e) {
            EXPECT_EQ(e.File(), ComparedFile::Second);
            EXPECT_EQ(e.Cause(), FileError::Shortened);
        }
        EXPECT_TRUE(found.empty());
    }
}

// What another program adds past the size at the open is not compared: the
// first file still lacks the records the second holds past its end.
TEST(BlockDiffPosixTest, WhatAFileGainsAfterTheOpenIsNotCompared) {
    TempDir dir;
    const std::string first = dir / "first.idx", second = dir / "second.idx";
    const std::int64_t size = BlockOf(3000).ByteEnd();
    WriteSparse(first, size, {});
    WriteSparse(second, BlockOf(3002).ByteEnd(), {});
    FaultyFile a(first, {}, IndexFile::Access::ReadOnly), b(second, {}, IndexFile::Access::ReadOnly);
    {
        std::fstream grow(first, std::ios::binary | std::ios::in | std::ios::out);
        grow.seekp(2 * size);
        grow.write("more", 4);
    }
    std::vector<std::byte> buffer(2 * kCompareBufferBytes);
    Differences found;
    CompareAll(a, b, buffer, [&](const BlockDifference& d) { found.push_back(d); });
    EXPECT_EQ(found, (Differences{{3001, IdStatus::BeyondEnd, IdStatus::InUse, 175},
                                  {3002, IdStatus::BeyondEnd, IdStatus::InUse, 175}}));
}

}  // namespace
}  // namespace animidx
