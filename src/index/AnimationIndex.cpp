#include "AnimationIndex.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace animidx {
namespace {

struct BandLayout {
    AnimationBand band;
    AnimationId lastId;  // inclusive upper end of the band
    AnimationId firstId;
    std::int64_t firstRecord;
    std::int64_t recordsPerId;
    std::string_view logLine;
};

constexpr AnimationId kNoUpperEnd = INT32_MAX;

constexpr std::array<BandLayout, 3> kBands{{
    {AnimationBand::HighDetailCritter, 199, 0, 0, 110, "Creature is a High Detail Critter"},
    {AnimationBand::LowDetailCritter, 399, 200, 22000, 65, "Creature is a Low Detail Critter"},
    {AnimationBand::HumanOrAccessoire, kNoUpperEnd, 400, 35000, 175, "Creature is a Human or an Accessoire"},
}};

const BandLayout& LayoutOf(AnimationId id) {
    return *std::find_if(kBands.begin(), kBands.end(), [id](const BandLayout& b) { return id <= b.lastId; });
}

const BandLayout& LayoutOf(AnimationBand band) {
    return *std::find_if(kBands.begin(), kBands.end(), [band](const BandLayout& b) { return b.band == band; });
}

}  // namespace

bool IndexRecord::IsEmptyMarker(std::span<const std::byte, kMarkerSize> marker) {
    return std::all_of(marker.begin(), marker.end(), [](std::byte b) { return b == std::byte{0xFF}; });
}

AnimationBand BandOf(AnimationId id) { return LayoutOf(id).band; }

IdRange IdsOf(AnimationBand band) {
    const BandLayout& layout = LayoutOf(band);
    return {layout.firstId, std::min(layout.lastId, kLastAddressableId)};
}

AnimationBlock BlockOf(AnimationId id) {
    const BandLayout& layout = LayoutOf(id);
    return {layout.firstRecord + (static_cast<std::int64_t>(id) - layout.firstId) * layout.recordsPerId,
            layout.recordsPerId};
}

std::string_view BandLogLine(AnimationBand band) { return LayoutOf(band).logLine; }

std::optional<AnimationId> ParseAnimationId(std::string_view text) {
    // from_chars on an unsigned type takes neither sign nor prefix nor blank,
    // and reports overflow, so "all consumed, no error" is the whole text rule.
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    if (ec != std::errc{} || ptr != end || value > static_cast<std::uint32_t>(kLastAddressableId)) {
        return std::nullopt;
    }
    return static_cast<AnimationId>(value);
}

}  // namespace animidx
