// Layout of anim.idx.
//
// The file is a flat run of 12-byte records, numbered from 0, with no header
// and no trailer; record n begins at byte n x 12. Only the first 4 bytes of a
// record mean anything here: all FF (the marker) means the record is empty.
// Everything else is copied byte for byte, never read.
//
// Every animation ID owns a block of consecutive records, as long as its band
// allots. The bands lie back to back in the file:
//
//   band                first ID  last ID  records per ID  first record
//   HighDetailCritter          0      199             110             0
//   LowDetailCritter         200      399              65         22000
//   HumanOrAccessoire        400  1022811             175         35000
//
// The human band has no upper end of its own; 1022811 is the last ID whose
// block still begins below 2^31 bytes, the largest offset the file format's
// users can seek to. IDs above it, and negative ones, are not addressable.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace animidx {

using AnimationId = std::int32_t;

struct IndexRecord {
    static constexpr std::size_t kSize = 12;
    static constexpr std::size_t kMarkerSize = 4;
    // The marker of an ID not in use: the first four bytes of its first record.
    static constexpr std::array<std::byte, kMarkerSize> kEmptyMarker{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                                                     std::byte{0xFF}};

    static bool IsEmptyMarker(std::span<const std::byte, kMarkerSize> marker);
};

enum class AnimationBand { HighDetailCritter, LowDetailCritter, HumanOrAccessoire };

// Where one ID's records lie. Offsets are 64-bit so they never wrap.
struct AnimationBlock {
    std::int64_t firstRecord;
    std::int64_t recordCount;

    constexpr std::int64_t ByteOffset() const { return firstRecord * static_cast<std::int64_t>(IndexRecord::kSize); }
    constexpr std::size_t ByteLength() const { return static_cast<std::size_t>(recordCount) * IndexRecord::kSize; }
    // The first byte after the block.
    constexpr std::int64_t ByteEnd() const { return ByteOffset() + static_cast<std::int64_t>(ByteLength()); }
    // The first byte after the marker: a file at least this long holds it whole.
    constexpr std::int64_t MarkerEnd() const {
        return ByteOffset() + static_cast<std::int64_t>(IndexRecord::kMarkerSize);
    }
};

// The IDs of a band, both ends included.
struct IdRange {
    AnimationId first;
    AnimationId last;
    bool operator==(const IdRange&) const = default;
};

struct BandLayout {
    AnimationBand band;
    IdRange ids;
    std::int64_t recordsPerId;
    std::int64_t firstRecord;
    std::string_view logLine;
    std::string_view name;  // as the command line names it
};

inline constexpr AnimationId kLastAddressableId = 1022811;

inline constexpr std::array<BandLayout, 3> kBands{{
    {.band = AnimationBand::HighDetailCritter,
     .ids = {.first = 0, .last = 199},
     .recordsPerId = 110,
     .firstRecord = 0,
     .logLine = "Creature is a High Detail Critter",
     .name = "high"},
    {.band = AnimationBand::LowDetailCritter,
     .ids = {.first = 200, .last = 399},
     .recordsPerId = 65,
     .firstRecord = 22000,
     .logLine = "Creature is a Low Detail Critter",
     .name = "low"},
    {.band = AnimationBand::HumanOrAccessoire,
     .ids = {.first = 400, .last = kLastAddressableId},
     .recordsPerId = 175,
     .firstRecord = 35000,
     .logLine = "Creature is a Human or an Accessoire",
     .name = "human"},
}};

constexpr const BandLayout& LayoutOf(AnimationId id) {
    return *std::find_if(kBands.begin(), kBands.end() - 1, [id](const BandLayout& b) { return id <= b.ids.last; });
}

constexpr const BandLayout& LayoutOf(AnimationBand band) {
    return *std::find_if(kBands.begin(), kBands.end(), [band](const BandLayout& b) { return b.band == band; });
}

constexpr AnimationBand BandOf(AnimationId id) { return LayoutOf(id).band; }

// The addressable IDs of a band.
constexpr IdRange IdsOf(AnimationBand band) { return LayoutOf(band).ids; }

constexpr AnimationBlock BlockOf(AnimationId id) {
    const BandLayout& layout = LayoutOf(id);
    return {layout.firstRecord + (static_cast<std::int64_t>(id) - layout.ids.first) * layout.recordsPerId,
            layout.recordsPerId};
}

// The ID whose block holds record `record`: the inverse of BlockOf. None for
// a negative record and for one past the last addressable ID's block.
constexpr std::optional<AnimationId> IdOfRecord(std::int64_t record) {
    if (record < 0) return std::nullopt;
    const BandLayout& layout = *std::find_if(kBands.rbegin(), kBands.rend() - 1,
                                             [record](const BandLayout& b) { return b.firstRecord <= record; });
    const std::int64_t id = layout.ids.first + (record - layout.firstRecord) / layout.recordsPerId;
    if (id > layout.ids.last) return std::nullopt;
    return static_cast<AnimationId>(id);
}

// The first byte after the last addressable ID's block: no byte from here on
// belongs to an ID.
inline constexpr std::int64_t kAddressableEnd = BlockOf(kLastAddressableId).ByteEnd();

constexpr std::string_view BandLogLine(AnimationBand band) { return LayoutOf(band).logLine; }
constexpr std::string_view BandName(AnimationBand band) { return LayoutOf(band).name; }

// What holds the layout together: each band begins where the one before ends,
// and the last addressable ID is the last whose block begins below 2^31.
static_assert(kBands[0].firstRecord == 0);
static_assert(kBands[0].ids.first == 0);
static_assert(kBands[0].ids.last + 1 == kBands[1].ids.first && kBands[1].ids.last + 1 == kBands[2].ids.first);
static_assert(BlockOf(kBands[0].ids.last).firstRecord + kBands[0].recordsPerId == kBands[1].firstRecord);
static_assert(BlockOf(kBands[1].ids.last).firstRecord + kBands[1].recordsPerId == kBands[2].firstRecord);
static_assert(BlockOf(kLastAddressableId).ByteOffset() < (std::int64_t{1} << 31));
static_assert(BlockOf(kLastAddressableId + 1).ByteOffset() >= (std::int64_t{1} << 31));
// IdOfRecord undoes BlockOf at both ends of every band and stops where the
// addressable IDs do.
static_assert(std::ranges::all_of(kBands, [](const BandLayout& b) {
    const AnimationBlock first = BlockOf(b.ids.first), last = BlockOf(b.ids.last);
    return IdOfRecord(first.firstRecord) == b.ids.first &&
           IdOfRecord(first.firstRecord + b.recordsPerId - 1) == b.ids.first &&
           IdOfRecord(first.firstRecord + b.recordsPerId) == b.ids.first + 1 &&
           IdOfRecord(last.firstRecord + last.recordCount - 1) == b.ids.last;
}));
static_assert(!IdOfRecord(-1) && !IdOfRecord(kAddressableEnd / std::int64_t{IndexRecord::kSize}));

// The ID as typed: bare hexadecimal digits, any number of leading zeros,
// no sign, blank or prefix. Refuses text it does not accept and IDs that
// are not addressable.
std::optional<AnimationId> ParseAnimationId(std::string_view text);

// The ID as the user types it: upper-case hexadecimal without a prefix.
std::string FormatAnimationId(AnimationId id);

}  // namespace animidx
