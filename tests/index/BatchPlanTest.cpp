// The plan's memory: pieces of a megabyte, each place wholly inside one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>

#include "BatchPlan.h"

namespace animidx {
namespace {

// Fills what was taken, so that the address sanitizer sees every byte of it.
void Fill(std::span<std::byte> taken) { std::fill(taken.begin(), taken.end(), std::byte{0xAB}); }

TEST(ArenaTest, WhatDoesNotFitThePieceLeftGoesToANewOne) {
    const struct {
        const char* name;
        std::size_t first;
        std::size_t second;
        bool samePiece;
    } cases[] = {
        {"fits exactly", Arena::kPiece - 4, 4, true},
        {"four bytes too many", Arena::kPiece - 4, 8, false},
        {"one byte too many", Arena::kPiece - 780, 781, false},
        {"larger than a piece", 10, Arena::kPiece + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena;
        const std::span<std::byte> first = arena.Take(c.first);
        const std::span<std::byte> second = arena.Take(c.second);
        Fill(first);
        Fill(second);
        ASSERT_EQ(second.size(), c.second);
        EXPECT_EQ(second.data() == first.data() + first.size(), c.samePiece);
    }
}

}  // namespace
}  // namespace animidx
