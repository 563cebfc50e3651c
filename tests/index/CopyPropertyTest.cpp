// Random files and ID texts around the band boundaries; after every copy the
// rules in CopyInvariants.h must hold. ANIMIDX_SEED=N replays a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "CopyInvariants.h"
#include "FaultyFile.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

constexpr int kCases = 3000;
constexpr AnimationId kNearBoundaries[] = {0, 1, 2, 3, 197, 198, 199, 200, 201, 202, 397, 398, 399, 400, 401, 402};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    AnimationId Id() { return Pick(kNearBoundaries); }

    // Holds every ID near a boundary, or ends near the start or the end of
    // some ID's block.
    std::size_t FileSize() {
        if (Chance(2))
            return EndOf(kNearBoundaries[std::size(kNearBoundaries) - 1]) + static_cast<std::size_t>(Between(0, 99));
        const AnimationBlock block = BlockOf(Id());
        const std::int64_t edge = block.ByteOffset() + (Chance(2) ? 0 : static_cast<std::int64_t>(block.ByteLength()));
        return static_cast<std::size_t>(std::max<std::int64_t>(0, edge + Between(-14, 14)));
    }

    // Mostly the ID as a user types it; now and then text that must be refused.
    std::string IdText(AnimationId id) {
        if (!Chance(8)) return std::string(static_cast<std::size_t>(Between(0, 3)), '0') + Hex(id);
        switch (Between(0, 4)) {
            case 0: return "";
            case 1: return Pick({"0x", "$", " ", "-", "+", "\t"}) + Hex(id);
            case 2: return Hex(id) + Pick({" ", "h", "\n", ".", "g"});
            case 3: return Pick({"F9B5C", "7FFFFFFF", "80000000", "FFFFFFFF", "100000000", "0000000123456789"});
            default: return std::string(1, static_cast<char>(Between(0, 255)));
        }
    }

    bool Chance(int oneIn) { return Between(1, oneIn) == 1; }
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(rng_);
    }

private:
    template <typename T, std::size_t N>
    T Pick(const T (&items)[N]) {
        return items[Between(0, N - 1)];
    }
    std::string Pick(std::initializer_list<const char*> items) {
        return *(items.begin() + Between(0, items.size() - 1));
    }

    // Random letter case, as users type it.
    std::string Hex(AnimationId id) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        do {
            char digit = kDigits[id % 16];
            if (Chance(2)) digit = static_cast<char>(std::toupper(digit));
            text.insert(text.begin(), digit);
            id /= 16;
        } while (id > 0);
        return text;
    }

    std::mt19937_64 rng_;
};

std::uint64_t Seed() {
    if (const char* given = std::getenv("ANIMIDX_SEED")) return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

TEST(CopyPropertyTest, RandomFilesAndIdsNeverBreakTheRules) {
    const std::uint64_t seed = Seed();
    Generator random(seed);
    TempDir dir;
    const std::string path = dir / "anim.idx";
    // Thousands of copies, none of which cuts the power: the flushes need not
    // wait for the disk.
    const IndexFileOpener open = FaultyOpener({.flushesInMemory = true});
    std::map<std::string, int> outcomes;
    for (int i = 0; i < kCases; ++i) {
        const AnimationId oldId = random.Id();
        const AnimationId newId = random.Chance(10) ? oldId : random.Id();
        Bytes before = Pattern(random.FileSize());
        for (int marks = static_cast<int>(random.Between(0, 6)); marks > 0; --marks) MarkEmpty(before, random.Id());
        if (random.Chance(2)) MarkEmpty(before, newId);
        const CopyRun run = RunCopyOn(path, std::move(before), random.IdText(oldId), random.IdText(newId), open);

        ++outcomes[run.boxes.empty() ? "copied" : run.boxes.front().text];
        const std::string broken = BrokenRule(run);
        ASSERT_EQ(broken, "") << "replay with ANIMIDX_SEED=" << seed << " (case " << i << "): old \"" << run.oldText
                              << "\", new \"" << run.newText << "\", file of " << run.before.size() << " bytes";
    }
    // A generator that never reaches an outcome would prove nothing about it.
    for (const char* outcome :
         {"copied", "Enter a valid Animation ID", "Enter a valid new Animation ID",
          "The new Animation ID is already in use!", "The old Animation ID lies beyond the end of anim.idx!"}) {
        EXPECT_GE(outcomes[outcome], 10) << outcome << " (seed " << seed << ")";
    }
}

}  // namespace
}  // namespace animidx
