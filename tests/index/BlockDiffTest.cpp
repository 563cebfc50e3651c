// Two index files compared ID by ID: records that differ by their bytes or
// their length, at the ends of files and of bands, across holes in one file
// or both, and reads that fail or end early.
#include "BlockDiff.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaultyFile.h"
#include "TempIndex.h"

namespace animidx {

void PrintTo(const BlockDifference& d, std::ostream* out) {
    *out << FormatAnimationId(d.id) << ": " << static_cast<int>(d.first) << "/" << static_cast<int>(d.second) << ", "
         << d.records << " records";
}

namespace {

using namespace animidx::testing;
using Differences = std::vector<BlockDifference>;
using enum IdStatus;
constexpr auto kReadOnly = IndexFile::Access::ReadOnly;

// The last ID of the base file, whose block ends it.
constexpr AnimationId kLastWhole = 402;

Bytes Base() {
    Bytes bytes = Pattern(EndOf(kLastWhole));
    for (AnimationId id : {0, 199, 200, 399, 400, 401}) MarkEmpty(bytes, id);
    return bytes;
}

std::size_t At(AnimationId id, std::int64_t record, std::size_t byte) {
    return static_cast<std::size_t>(BlockOf(id).ByteOffset() + record * 12) + byte;
}

// Changes one byte of one record of an ID's block.
Bytes Flipped(Bytes bytes, AnimationId id, std::int64_t record, std::size_t byte = 5) {
    bytes[At(id, record, byte)] ^= std::byte{0x5A};
    return bytes;
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes Joined(Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// One human block to a piece (and so one high block: every band's blocks
// straddle the pieces), an odd size, and the real size.
const std::size_t kBufferSizes[] = {4200, 10003, 2 * kCompareBufferBytes};

Differences CompareAllOf(const std::string& first, const std::string& second, std::size_t bufferSize,
                         Faults firstFaults = {}, Faults secondFaults = {}) {
    FaultyFile a(first, firstFaults, kReadOnly), b(second, secondFaults, kReadOnly);
    std::vector<std::byte> buffer(bufferSize);
    Differences found;
    CompareAll(a, b, buffer, [&](const BlockDifference& d) { found.push_back(d); });
    return found;
}

Differences CompareIdsOf(const std::string& first, const std::string& second, const std::vector<AnimationId>& ids,
                         Faults firstFaults = {}, Faults secondFaults = {}) {
    FaultyFile a(first, firstFaults, kReadOnly), b(second, secondFaults, kReadOnly);
    Differences found;
    CompareIds(a, b, ids, [&](const BlockDifference& d) { found.push_back(d); });
    return found;
}

// Every ID up to two past the base file, and the last addressable one.
std::vector<AnimationId> AscendingIds() {
    std::vector<AnimationId> ids;
    for (AnimationId id = 0; id <= kLastWhole + 2; ++id) ids.push_back(id);
    ids.push_back(kLastAddressableId);
    return ids;
}

struct Case {
    const char* name;
    Bytes first;
    Bytes second;
    Differences expected;
};

std::vector<Case> Cases() {
    const Bytes base = Base();
    const std::size_t end = EndOf(kLastWhole);
    const std::size_t lastMarker = static_cast<std::size_t>(BlockOf(kLastWhole).ByteOffset());
    Differences everyId;  // an empty file against the base
    for (AnimationId id = 0; id <= kLastWhole; ++id) {
        const bool empty = id == 0 || id == 199 || id == 200 || id == 399 || id == 400 || id == 401;
        everyId.push_back({id, BeyondEnd, empty ? Free : InUse, BlockOf(id).recordCount});
    }
    return {
        {"equal files", base, base, {}},
        {"one record changed", base, Flipped(base, 3, 7), {{3, InUse, InUse, 1}}},
        {"records of two IDs changed, the marker kept",
         base,
         Flipped(Flipped(Flipped(base, 401, 0, 6), 401, 174), 250, 64),
         {{250, InUse, InUse, 1}, {401, Free, Free, 2}}},
        {"markers changed",
         base,
         Flipped(
             [&] {
                 Bytes b = base;
                 MarkEmpty(b, 2);
                 return b;
             }(),
             400, 0, 0),
         {{2, InUse, Free, 1}, {400, Free, InUse, 1}}},
        {"the last record of C7 and the first of C8",
         base,
         Flipped(Flipped(base, 199, 109, 11), 200, 0, 0),
         {{199, Free, Free, 1}, {200, Free, InUse, 1}}},
        {"the last record of 18F and the first of 190",
         base,
         Flipped(Flipped(base, 399, 64, 11), 400, 0, 0),
         {{399, Free, Free, 1}, {400, Free, InUse, 1}}},
        {"the second shorter by a block", base, Cut(base, EndOf(kLastWhole - 1)), {{402, InUse, BeyondEnd, 175}}},
        {"the second longer by a block", base, Joined(base, Pattern(2100)), {{403, BeyondEnd, InUse, 175}}},
        {"the last record cut short", base, Cut(base, end - 5), {{402, InUse, InUsePartial, 1}}},
        {"both cut short alike", Cut(base, end - 5), Cut(base, end - 5), {}},
        {"both cut short, at two places",
         Cut(base, end - 5),
         Cut(base, end - 7),
         {{402, InUsePartial, InUsePartial, 1}}},
        {"the second cut inside a marker", base, Cut(base, lastMarker + 2), {{402, InUse, BeyondEnd, 175}}},
        {"the second longer by less than a marker", base, Joined(base, Pattern(3)), {{403, BeyondEnd, BeyondEnd, 1}}},
        {"the first empty", {}, base, everyId},
        {"both empty", {}, {}, {}},
    };
}

TEST(BlockDiffTest, EveryIdAndGivenIds) {
    TempDir dir;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string first = dir / "first.idx", second = dir / "second.idx";
        WriteFile(first, c.first);
        WriteFile(second, c.second);
        for (const std::size_t size : kBufferSizes) {
            SCOPED_TRACE("buffer " + std::to_string(size));
            EXPECT_EQ(CompareAllOf(first, second, size), c.expected);
        }
        EXPECT_EQ(CompareIdsOf(first, second, AscendingIds()), c.expected);
    }
}

// The given IDs come back in the order given, as often as given; IDs past
// both files' ends are equal in both.
TEST(BlockDiffTest, GivenIdsInTheOrderGiven) {
    TempDir dir;
    const std::string first = dir / "first.idx", second = dir / "second.idx";
    Bytes changed = Flipped(Base(), 3, 7);
    MarkEmpty(changed, 2);
    WriteFile(first, Base());
    WriteFile(second, changed);
    EXPECT_EQ(CompareIdsOf(first, second, {402, 3, 3, 2, 5000, kLastAddressableId}),
              (Differences{{3, InUse, InUse, 1}, {3, InUse, InUse, 1}, {2, InUse, Free, 1}}));
    EXPECT_TRUE(CompareIdsOf(first, second, {}).empty());
}

TEST(BlockDiffTest, RefusesIdsNotAddressableAndBuffersTooSmall) {
    TempDir dir;
    const std::string first = dir / "first.idx", second = dir / "second.idx";
    WriteFile(first, Base());
    WriteFile(second, Flipped(Base(), 3, 7));
    for (const AnimationId id : {-1, kLastAddressableId + 1}) {
        SCOPED_TRACE(id);
        // Nothing is reported before the refusal, not even the ID before it.
        Differences found;
        FaultyFile a(first, {}, kReadOnly), b(second, {}, kReadOnly);
        const std::vector<AnimationId> ids{3, id};
        EXPECT_THROW(CompareIds(a, b, ids, [&](const BlockDifference& d) { found.push_back(d); }),
                     std::invalid_argument);
        EXPECT_TRUE(found.empty());
    }
    EXPECT_THROW(CompareAllOf(first, second, 4199), std::invalid_argument);
    EXPECT_EQ(CompareAllOf(first, second, 4200).size(), 1u);
}

struct Failure {
    ComparedFile file;
    std::error_code cause;
    bool operator==(const Failure&) const = default;
};

// Runs a comparison; what it reported and the failure it ended with.
template <typename Run>
std::pair<Differences, std::optional<Failure>> Outcome(Run run) {
    Differences found;
    try {
        run(found);
    } catch (const CompareReadError& e) {
        return {found, Failure{e.File(), e.Cause()}};
    }
    return {found, std::nullopt};
}

// A read the system refuses, and one that ends before the size at the open,
// end the comparison with the file's name for it; what was not read is never
// taken for a difference (both files are equal but for ID 3).
TEST(BlockDiffTest, AReadThatFailsOrEndsEarlyEndsTheComparison) {
    TempDir dir;
    const std::string first = dir / "first.idx", second = dir / "second.idx";
    WriteFile(first, Base());
    WriteFile(second, Flipped(Base(), 3, 7));
    const std::error_code eio = Eio(), shortened = FileError::Shortened;
    const std::int64_t midRecord = BlockOf(100).ByteOffset() + 5;
    const struct {
        const char* name;
        Faults first;
        Faults second;
        Failure failure;
    } cases[] = {
        {"the first read of the first file", {.failRead = 1}, {}, {ComparedFile::First, eio}},
        {"the first read of the second file", {}, {.failRead = 1}, {ComparedFile::Second, eio}},
        {"a later read of the first file", {.failRead = 3}, {}, {ComparedFile::First, eio}},
        {"the first file ends early", {.cutFromRead = 1, .endsAt = midRecord}, {}, {ComparedFile::First, shortened}},
        {"the second file ends early", {}, {.cutFromRead = 2, .endsAt = midRecord}, {ComparedFile::Second, shortened}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t size : kBufferSizes) {
            SCOPED_TRACE("buffer " + std::to_string(size));
            const auto [found, failure] = Outcome([&](Differences& out) {
                FaultyFile a(first, c.first, kReadOnly), b(second, c.second, kReadOnly);
                std::vector<std::byte> buffer(size);
                CompareAll(a, b, buffer, [&](const BlockDifference& d) { out.push_back(d); });
            });
            EXPECT_EQ(failure, c.failure);
            for (const BlockDifference& d : found) EXPECT_EQ(d.id, 3);
        }
        const auto [found, failure] = Outcome([&](Differences& out) {
            FaultyFile a(first, c.first, kReadOnly), b(second, c.second, kReadOnly);
            const std::vector<AnimationId> ids = AscendingIds();
            CompareIds(a, b, ids, [&](const BlockDifference& d) { out.push_back(d); });
        });
        EXPECT_EQ(failure, c.failure);
        for (const BlockDifference& d : found) EXPECT_EQ(d.id, 3);
    }
}

// Sparse files of some 16 MiB, whose end is the end of ID 8000's block;
// each place holds data in the first file, the second or both.
constexpr AnimationId kSparseLast = 8000;
const std::int64_t kSparseSize = BlockOf(kSparseLast).ByteEnd();
// A page of data in both whose first bytes end the block of the ID before it,
// which begins in a hole of both: 10 MiB lies inside ID 5193's block.
constexpr std::int64_t kPage = 10 * 1024 * 1024;
constexpr AnimationId kStraddling = 5193;

struct SparseCase {
    const char* name;
    std::int64_t firstSize;
    std::vector<Placed> first;
    std::int64_t secondSize;
    std::vector<Placed> second;
    Differences expected;
};

std::vector<SparseCase> SparseCases() {
    const Bytes page = Pattern(4096);
    const Bytes changedPage = [&] {
        Bytes b = page;
        b[100] ^= std::byte{1};
        return b;
    }();
    const std::int64_t atEnd = kSparseSize - 1;
    const std::vector<Placed> shared = {
        {BlockOf(999).ByteOffset(), Pattern(3 * 2100)},  // the same data in both
        {kPage, page},
    };
    std::vector<Placed> first = shared, second = shared;
    first.push_back({BlockOf(5000).ByteOffset(), Pattern(2100)});  // data against a hole
    first.push_back({BlockOf(7000).ByteOffset(), Bytes(8192)});   // zeros as data against a hole
    second[1] = {kPage, changedPage};
    second.push_back({atEnd, Bytes(1, std::byte{1})});  // the last byte of the file
    Differences longer;
    for (AnimationId id = kSparseLast + 1; id <= kSparseLast + 10; ++id) longer.push_back({id, BeyondEnd, InUse, 175});
    return {
        {"holes in one file or both",
         kSparseSize,
         first,
         kSparseSize,
         second,
         {{5000, InUse, InUse, 175}, {kStraddling, InUse, InUse, 1}, {kSparseLast, InUse, InUse, 1}}},
        {"a hole to the end of both", kSparseSize, shared, kSparseSize, shared, {}},
        // A hole beyond the first file's end holds records that it lacks.
        {"the second longer, in a hole", kSparseSize, {}, BlockOf(kSparseLast + 10).ByteEnd(), {}, longer},
        {"the second longer, in a hole after data at the first's end",
         kSparseSize,
         {{atEnd, Bytes(1)}},
         BlockOf(kSparseLast + 10).ByteEnd(),
         {{atEnd, Bytes(1)}},
         longer},
    };
}

// Skipping holes gives what reading them gives.
TEST(BlockDiffTest, HolesInOneFileOrBoth) {
    ASSERT_LT(BlockOf(kStraddling).ByteOffset(), kPage);
    ASSERT_GT(BlockOf(kStraddling).ByteEnd(), kPage + 100);
    TempDir dir;
    const std::string first = dir / "first.idx", second = dir / "second.idx";
    for (const SparseCase& c : SparseCases()) {
        SCOPED_TRACE(c.name);
        WriteSparse(first, c.firstSize, c.first);
        WriteSparse(second, c.secondSize, c.second);
        for (const bool holes : {true, false}) {
            SCOPED_TRACE(holes ? "holes skipped" : "holes read");
            const Faults faults{.noHoles = !holes};
            for (const std::size_t size : {std::size_t{4200}, 2 * kCompareBufferBytes}) {
                SCOPED_TRACE("buffer " + std::to_string(size));
                EXPECT_EQ(CompareAllOf(first, second, size, faults, faults), c.expected);
            }
        }
    }
}

}  // namespace
}  // namespace animidx
