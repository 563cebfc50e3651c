#include "AnimationIndex.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace animidx {

bool IndexRecord::IsEmptyMarker(std::span<const std::byte, kMarkerSize> marker) {
    return std::ranges::equal(marker, kEmptyMarker);
}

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

std::string FormatAnimationId(AnimationId id) {
    std::array<char, 16> digits{};
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), id, 16).ptr;
    std::string text(digits.data(), end);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace animidx
