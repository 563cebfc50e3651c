#include "FreeIds.h"
#include "IdStatus.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CopyAnimationBlock.h"
#include "TempIndex.h"

namespace animidx {

void PrintTo(const IdRange& r, std::ostream* out) { *out << r.first << "-" << r.last; }

namespace {

using namespace animidx::testing;
using Ranges = std::vector<IdRange>;

constexpr AnimationId kLastWhole = 1000;

class FreeIdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file ends 100 bytes into ID 1001's block, whose marker is empty.
        Bytes bytes = Pattern(EndOf(kLastWhole) + 100);
        for (AnimationId id : {0, 1, 2, 5, 199, 200, 399, 400, 897, 898, 899, 900, 1000, 1001}) MarkEmpty(bytes, id);
        WriteFile(dir / "anim.idx", bytes);
    }

    TempDir dir;
};

// The runs must not depend on where the scan's pieces end: from one human
// block a piece, so that every run straddles pieces, up to the real size.
TEST_F(FreeIdsTest, RangesPerBand) {
    IndexFile file(dir / "anim.idx", IndexFile::Access::ReadOnly);
    for (std::size_t size : {std::size_t{2100}, std::size_t{5000}, kScanBufferBytes}) {
        SCOPED_TRACE(size);
        std::vector<std::byte> buffer(size);
        EXPECT_EQ(FreeRanges(file, AnimationBand::HighDetailCritter, buffer), (Ranges{{0, 2}, {5, 5}, {199, 199}}));
        EXPECT_EQ(FreeRanges(file, AnimationBand::LowDetailCritter, buffer), (Ranges{{200, 200}, {399, 399}}));
        EXPECT_EQ(FreeRanges(file, AnimationBand::HumanOrAccessoire, buffer),
                  (Ranges{{400, 400}, {897, 900}, {1000, 1001}}));
    }
}

TEST_F(FreeIdsTest, StatusOfSingleIds) {
    IndexFile file(dir / "anim.idx", IndexFile::Access::ReadOnly);
    const std::pair<AnimationId, IdStatus> cases[] = {
        {0, IdStatus::Free},
        {3, IdStatus::InUse},
        {399, IdStatus::Free},
        {1000, IdStatus::Free},
        {1001, IdStatus::FreePartial},
        {1002, IdStatus::BeyondEnd},
        {kLastAddressableId, IdStatus::BeyondEnd},
    };
    for (const auto& [id, status] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(StatusOf(file, id), status);
    }
}

// What info and free say of an ID is what a copy does with it: free is what
// it takes as the new ID, a whole block what it takes as the old one.
TEST_F(FreeIdsTest, StatusAndFreeAgreeWithCopy) {
    const std::string path = dir / "anim.idx";
    const Bytes original = ReadFile(path);
    std::vector<std::byte> buffer(kScanBufferBytes);
    // ID 1001's block is cut by the end of the file; its marker empty, then not.
    for (bool lastEmpty : {true, false}) {
        Bytes bytes = original;
        if (!lastEmpty) bytes[static_cast<std::size_t>(BlockOf(1001).ByteOffset())] = std::byte{0};
        WriteFile(path, bytes);
        for (AnimationId id : {0, 3, 5, 199, 399, 1000, 1001, 1002}) {
            SCOPED_TRACE(std::to_string(id) + (lastEmpty ? "" : ", 1001 in use"));
            IdStatus status;
            bool listed = false;
            {
                IndexFile file(path, IndexFile::Access::ReadOnly);
                status = StatusOf(file, id);
                for (const IdRange& r : FreeRanges(file, BandOf(id), buffer))
                    listed = listed || (r.first <= id && id <= r.last);
            }
            const auto accepted = [&](AnimationId oldId, AnimationId newId) {
                return CopyAnimationBlock(path, FormatAnimationId(oldId), FormatAnimationId(newId), BatchMode::DryRun)
                           .state == Outcome::State::Done;
            };
            const bool asNew = accepted(0, id), asOld = accepted(id, 1);
            EXPECT_EQ(asNew, status == IdStatus::Free || status == IdStatus::FreePartial);
            EXPECT_EQ(asOld, status == IdStatus::Free || status == IdStatus::InUse);
            EXPECT_EQ(listed, asNew);
            if (id == 1001) {
                EXPECT_EQ(status, lastEmpty ? IdStatus::FreePartial : IdStatus::InUsePartial);
            }
        }
    }
}

// Only the marker must lie inside the file: a file that ends exactly after
// it holds it, one that ends a byte earlier does not.
TEST(IdStatusTest, TheMarkerAtTheEndOfTheFile) {
    const std::int64_t markerEnd = BlockOf(3).MarkerEnd();
    const struct {
        const char* name;
        std::int64_t size;
        bool empty;
        IdStatus status;
    } cases[] = {
        {"ends with the empty marker", markerEnd, true, IdStatus::FreePartial},
        {"ends with a marker in use", markerEnd, false, IdStatus::InUsePartial},
        {"ends a byte into the empty marker", markerEnd - 1, true, IdStatus::BeyondEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Bytes bytes = Pattern(static_cast<std::size_t>(c.size));
        if (c.empty) MarkEmpty(bytes, 3);
        WriteFile(dir / "anim.idx", bytes);
        IndexFile file(dir / "anim.idx", IndexFile::Access::ReadOnly);
        EXPECT_EQ(StatusOf(file, 3), c.status);
    }
}

// A buffer smaller than one block would never move the scan on.
TEST_F(FreeIdsTest, ABufferSmallerThanABlockIsRefused) {
    IndexFile file(dir / "anim.idx", IndexFile::Access::ReadOnly);
    std::vector<std::byte> buffer(2099);
    EXPECT_THROW(FreeRanges(file, AnimationBand::HumanOrAccessoire, buffer), std::invalid_argument);
    EXPECT_NO_THROW(FreeRanges(file, AnimationBand::LowDetailCritter, buffer));
}

TEST(FreeIdsShortFileTest, BandsPastTheEndHaveNoFreeIds) {
    TempDir dir;
    Bytes bytes = Pattern(EndOf(1));
    MarkEmpty(bytes, 1);
    WriteFile(dir / "anim.idx", bytes);
    IndexFile file(dir / "anim.idx", IndexFile::Access::ReadOnly);
    std::vector<std::byte> buffer(kScanBufferBytes);
    EXPECT_EQ(FreeRanges(file, AnimationBand::HighDetailCritter, buffer), (Ranges{{1, 1}}));
    EXPECT_TRUE(FreeRanges(file, AnimationBand::LowDetailCritter, buffer).empty());
    EXPECT_TRUE(FreeRanges(file, AnimationBand::HumanOrAccessoire, buffer).empty());
}

}  // namespace
}  // namespace animidx
