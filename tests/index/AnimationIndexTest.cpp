/*
 * Pins the index layout and the ID text rule to literal numbers, so a slip in the arithmetic
 * cannot hide behind the same formula. Blocks are checked forward from an ID and back from a
 * record, with the cases crowded around the band edges at 200 and 400 and around the last
 * addressable ID. The text cases then cover parsing, refusal and formatting.
 */
#include "AnimationIndex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace animidx {
namespace {

// Expected values for one ID. Both record numbers are inclusive, and the byte fields are the
// record figures times 12.
struct BandCase {
    AnimationId id;
    AnimationBand band;
    std::int64_t firstRecord;
    std::int64_t lastRecord;
    std::int64_t byteOffset;
    std::size_t byteLength;
};

TEST(AnimationIndexTest, BandsAndBlocksAtEveryBoundary) {
    using enum AnimationBand;
    // The rows sit on both sides of each band edge. ID 201 is one block of 65 records past 22000,
    // so it begins at record 22065, byte 22065 * 12 = 264780, and is 65 * 12 = 780 bytes long.
    const BandCase cases[] = {
        {0, HighDetailCritter, 0, 109, 0, 1320},
        {1, HighDetailCritter, 110, 219, 1320, 1320},
        {199, HighDetailCritter, 21890, 21999, 262680, 1320},
        {200, LowDetailCritter, 22000, 22064, 264000, 780},
        {201, LowDetailCritter, 22065, 22129, 264780, 780},
        {399, LowDetailCritter, 34935, 34999, 419220, 780},
        {400, HumanOrAccessoire, 35000, 35174, 420000, 2100},
        {401, HumanOrAccessoire, 35175, 35349, 422100, 2100},
        // The last ID whose block begins below 2^31 bytes.
        {kLastAddressableId, HumanOrAccessoire, 178956925, 178957099, 2147483100, 2100},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        EXPECT_EQ(BandOf(c.id), c.band);
        const AnimationBlock block = BlockOf(c.id);
        EXPECT_EQ(block.firstRecord, c.firstRecord);
        // A block holds a first record and a count, so the inclusive last one is 110 + 110 - 1 =
        // 219 for ID 1.
        EXPECT_EQ(block.firstRecord + block.recordCount - 1, c.lastRecord);
        EXPECT_EQ(block.ByteOffset(), c.byteOffset);
        EXPECT_EQ(block.ByteLength(), c.byteLength);
    }
}

// Every record of the first bands and of the last addressable IDs maps back
// to the ID whose block holds it; records outside every block map to none.
TEST(AnimationIndexTest, IdOfRecordIsTheInverseOfBlockOf) {
    // The first range crosses both band edges; the second ends at the last ID, where byte offsets
    // come close to 2^31.
    for (const IdRange ids : {IdRange{0, 410}, IdRange{kLastAddressableId - 3, kLastAddressableId}}) {
        for (AnimationId id = ids.first; id <= ids.last; ++id) {
            const AnimationBlock block = BlockOf(id);
            for (std::int64_t record = block.firstRecord; record < block.firstRecord + block.recordCount; ++record) {
                // An assertion ends the test at the first mismatch, instead of reporting one for
                // every record of a wrong block.
                ASSERT_EQ(IdOfRecord(record), id) << "record " << record;
            }
        }
    }
    // Records just inside and just outside the bands. The end, 2147485200 / 12 = 178957100, is the
    // first record past the last block. The largest 64-bit number would overflow if it were
    // multiplied by 12.
    const std::pair<std::int64_t, std::optional<AnimationId>> cases[] = {
        {-1, std::nullopt},
        {21999, 199},
        {22000, 200},
        {34999, 399},
        {35000, 400},
        {kAddressableEnd / 12 - 1, kLastAddressableId},
        {kAddressableEnd / 12, std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const auto& [record, id] : cases) EXPECT_EQ(IdOfRecord(record), id) << "record " << record;
    // The last block begins at 2147483100, below 2^31, but its 2100 bytes run past it, so this end
    // does not fit a signed 32-bit integer.
    EXPECT_EQ(kAddressableEnd, 2147485200);
}

// Ranges include both ends and leave no gap: each band starts one ID after the previous one stops.
TEST(AnimationIndexTest, IdsOfEachBand) {
    EXPECT_EQ(IdsOf(AnimationBand::HighDetailCritter), (IdRange{0, 199}));
    EXPECT_EQ(IdsOf(AnimationBand::LowDetailCritter), (IdRange{200, 399}));
    EXPECT_EQ(IdsOf(AnimationBand::HumanOrAccessoire), (IdRange{400, kLastAddressableId}));
}

TEST(AnimationIndexTest, BandLogLines) {
    EXPECT_EQ(BandLogLine(AnimationBand::HighDetailCritter), "Creature is a High Detail Critter");
    EXPECT_EQ(BandLogLine(AnimationBand::LowDetailCritter), "Creature is a Low Detail Critter");
    EXPECT_EQ(BandLogLine(AnimationBand::HumanOrAccessoire), "Creature is a Human or an Accessoire");
}

// One differing byte at either end is enough to make a marker not empty. M{} is all zeros, which
// also counts as not empty.
TEST(AnimationIndexTest, EmptyMarkerIsFourFFBytes) {
    using M = std::array<std::byte, IndexRecord::kMarkerSize>;
    const std::byte ff{0xFF};
    EXPECT_TRUE(IndexRecord::IsEmptyMarker(M{ff, ff, ff, ff}));
    EXPECT_FALSE(IndexRecord::IsEmptyMarker(M{ff, ff, ff, std::byte{0xFE}}));
    EXPECT_FALSE(IndexRecord::IsEmptyMarker(M{std::byte{0}, ff, ff, ff}));
    EXPECT_FALSE(IndexRecord::IsEmptyMarker(M{}));
}

// The text is a std::string so that a row can hold a NUL byte; no ID means the text must be
// refused.
struct TextCase {
    std::string text;
    std::optional<AnimationId> id;
};

TEST(AnimationIndexTest, IdTextRule) {
    // Leading zeros do not count towards the length, and letters may have either case. F9B5B is
    // 1022811, the last ID accepted, so F9B5C is the nearest refusal by size.
    const TextCase cases[] = {
        {"0", 0},
        {"C8", 200},
        {"c8", 200},
        {"00000000C8", 200},
        {"0000000000000000000000c8", 200},
        {"000000000", 0},
        {"190", 400},
        {"F9B5B", kLastAddressableId},
        {"000F9b5b", kLastAddressableId},
        // refused: empty, blanks, prefixes, signs, foreign characters
        {"", std::nullopt},
        {" C8", std::nullopt},
        {"C8 ", std::nullopt},
        {"C 8", std::nullopt},
        {"\tC8", std::nullopt},
        {"C8\n", std::nullopt},
        {"0xC8", std::nullopt},
        {"0XC8", std::nullopt},
        {"$C8", std::nullopt},
        {"h", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"-0", std::nullopt},
        {"C8h", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt},  // a full-width digit one
        {std::string("C8\0", 3), std::nullopt},
        // refused: not addressable (too large, negative as 32 bits, nine digits)
        {"F9B5C", std::nullopt},
        {"7FFFFFFF", std::nullopt},
        {"80000000", std::nullopt},
        {"FFFFFFFF", std::nullopt},
        {"100000000", std::nullopt},
        {"0000000100000000", std::nullopt},
        {"FFFFFFFFFFFFFFFFFFFF", std::nullopt},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(ParseAnimationId(c.text), c.id);
    }
}

// Formatting is the inverse of parsing, in the form the user types.
TEST(AnimationIndexTest, FormatIsTheInverseOfParse) {
    // Formatting gives upper case without leading zeros. Only ID to text and back is an identity:
    // "c8" parses to 200, which formats as "C8".
    const std::pair<AnimationId, const char*> cases[] = {
        {0, "0"}, {10, "A"}, {199, "C7"}, {200, "C8"}, {400, "190"}, {kLastAddressableId, "F9B5B"},
    };
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormatAnimationId(id), text);
        EXPECT_EQ(ParseAnimationId(FormatAnimationId(id)), id);
    }
}

}  // namespace
}  // namespace animidx
