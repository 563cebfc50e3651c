// Layout of anim.idx: a flat run of 12-byte records, no header, no trailer.
// Every animation ID owns a block of consecutive records whose length
// depends on the ID's band; the bands lie back to back in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace animidx {

using AnimationId = std::int32_t;

struct IndexRecord {
    static constexpr std::size_t kSize = 12;
    // Only the first bytes of a record mean anything to us: all FF marks it empty.
    static constexpr std::size_t kMarkerSize = 4;

    static bool IsEmptyMarker(std::span<const std::byte, kMarkerSize> marker);
};

enum class AnimationBand { HighDetailCritter, LowDetailCritter, HumanOrAccessoire };

// Where one ID's records lie. Offsets are 64-bit so they never wrap.
struct AnimationBlock {
    std::int64_t firstRecord;
    std::int64_t recordCount;

    std::int64_t ByteOffset() const { return firstRecord * static_cast<std::int64_t>(IndexRecord::kSize); }
    std::size_t ByteLength() const { return static_cast<std::size_t>(recordCount) * IndexRecord::kSize; }
};

// The IDs of a band, both ends included.
struct IdRange {
    AnimationId first;
    AnimationId last;
    bool operator==(const IdRange&) const = default;
};

// The highest ID whose block still begins below 2^31 bytes; IDs above it,
// and negative ones, are not addressable.
inline constexpr AnimationId kLastAddressableId = 1022811;

AnimationBand BandOf(AnimationId id);
// The addressable IDs of a band.
IdRange IdsOf(AnimationBand band);
AnimationBlock BlockOf(AnimationId id);
std::string_view BandLogLine(AnimationBand band);

// The ID as typed: bare hexadecimal digits, any number of leading zeros,
// no sign, blank or prefix. Refuses text it does not accept and IDs that
// are not addressable.
std::optional<AnimationId> ParseAnimationId(std::string_view text);

}  // namespace animidx
