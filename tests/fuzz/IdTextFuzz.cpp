// The ID text rule against a plain reading of it, digit by digit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "AnimationIndex.h"

namespace {

// Gives nothing for an empty text, for a character that is not a hex digit, and for a value above
// kLastAddressableId.
std::optional<animidx::AnimationId> Reference(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    int significant = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // The value stays 0 until the first other digit, so "00C8" skips two zeros, then goes 12,
        // 12 * 16 + 8 = 200.
        if (value == 0 && digit == 0) continue;  // a leading zero
        // Eight hex digits fit in 32 bits, so the 64-bit value cannot wrap before the range check.
        if (++significant > 8) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    if (value > static_cast<std::uint64_t>(animidx::kLastAddressableId)) return std::nullopt;
    return static_cast<animidx::AnimationId>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Optionals are compared, so a refusal on one side only fails too.
    if (animidx::ParseAnimationId(text) != Reference(text)) std::abort();
    return 0;
}
