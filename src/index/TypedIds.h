// IDs as a user types them, read once where the text comes in (the window's
// fields, the command line's words and lists) into values that keep their
// text for the messages that name them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AnimationIndex.h"
#include "Outcome.h"

namespace animidx {

// The texts of a copy's pair, as typed.
struct CopyPair {
    std::string oldIdText;
    std::string newIdText;
};

// An ID read from a word: its value, and where the word is among those it
// was read with (TypedWords), so that a message names it as it was typed.
// Made only by reading a word.
class TypedId {
public:
    AnimationId Value() const { return value_; }
    std::size_t Word() const { return word_; }

private:
    friend class TypedWords;
    TypedId(AnimationId value, std::size_t word) : value_(value), word_(word) {}

    AnimationId value_;
    std::size_t word_;
};

struct IdPair {
    TypedId oldId;
    TypedId newId;
};

// What a text read as a range is: a range, or why not.
enum class RangeRead {
    Range,
    NoRange,    // no "-" between two texts: not meant as a range
    NotAnId,    // FIRST or LAST names no ID
    Backwards,  // LAST lies before FIRST: the range holds no ID
};

// The words IDs were read from, as typed, each kept once.
class TypedWords {
public:
    // The ID `text` names, its text kept; nothing, and nothing kept, when it
    // names none (ParseAnimationId).
    std::optional<TypedId> Read(std::string_view text);
    // Appends to `ids` the IDs a range `text` names, FIRST-LAST (C9-CF), from
    // FIRST up to LAST, each naming the one text, kept once. Nothing is kept
    // nor appended unless it is one.
    RangeRead ReadRange(std::string_view text, std::vector<TypedId>& ids);
    const std::string& Of(TypedId id) const { return words_[id.Word()]; }

private:
    std::vector<std::string> words_;
};

// What an edge read: its items, each ID as typed, or the refusal of the
// first word or line that is none, which a batch tells in its turn: once it
// has found the file, before it opens it.
template <class Item>
struct TypedItems {
    TypedWords words;
    std::vector<Item> items;
    std::optional<Outcome> refused;
};

// The pairs read as a copy checks them, pair by pair, the old ID first. The
// refusal is the window's notice for the first text that names no ID, and
// tells which pair it is in.
TypedItems<IdPair> ReadPairs(std::span<const CopyPair> pairs);

}  // namespace animidx
