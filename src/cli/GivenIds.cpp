#include "GivenIds.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Lists.h"
#include "Output.h"
#include "System.h"
#include "Texts.h"

namespace animidx::cli {
namespace {

using Reason = Outcome::Reason;

// How many IDs make an item, and the item they make.
template <class Item>
constexpr std::size_t kIdsPer = 1;
template <>
constexpr std::size_t kIdsPer<IdPair> = 2;

void Add(std::vector<IdPair>& items, std::span<const TypedId> ids) { items.push_back({ids[0], ids[1]}); }

// The window's text for the ID at `place` of an item: a pair's second is
// the new ID.
std::string_view WindowText(std::size_t place) { return place == 1 ? text::kNewIdInvalid : text::kOldIdInvalid; }

// Reads the IDs of one item from `texts`: nothing once they are read, or
// what is wrong with the first text that names no ID.
std::optional<std::string> ReadItem(TypedItems<IdPair>& read, std::span<const std::string> texts,
                                    std::vector<TypedId>& ids) {
    ids.clear();
    for (std::size_t place = 0; place < texts.size(); ++place) {
        const std::optional<TypedId> id = read.words.Read(texts[place]);
        if (!id) return InvalidIdMessage(WindowText(place), texts[place]);
        ids.push_back(*id);
    }
    Add(read.items, ids);
    return std::nullopt;
}

// An ID, or a range of them (C9-CF), which stands for each of its IDs.
std::optional<std::string> ReadItem(TypedItems<TypedId>& read, std::span<const std::string> texts,
                                    std::vector<TypedId>&) {
    const std::string& text = texts[0];
    switch (read.words.ReadRange(text, read.items)) {
        case RangeRead::Range: return std::nullopt;
        case RangeRead::Backwards:
            return "the range " + QuotedCut(text) + " holds no ID: its first ID lies past its last";
        case RangeRead::NotAnId: return InvalidIdMessage(text::kOldIdInvalid, text);
        case RangeRead::NoRange: break;
    }
    const std::optional<TypedId> id = read.words.Read(text);
    if (!id) return InvalidIdMessage(text::kOldIdInvalid, text);
    read.items.push_back(*id);
    return std::nullopt;
}

// The operands after FILE, as many items as they make. A batch of pairs
// names the pair in its message when it may hold more than one.
template <class Item>
void ReadOperands(const Request& request, std::size_t files, TypedItems<Item>& read) {
    constexpr std::size_t per = kIdsPer<Item>;
    const std::span<const std::string> texts = std::span(request.operands).subspan(files);
    std::vector<TypedId> ids;
    for (std::size_t at = 0; at + per <= texts.size(); at += per) {
        const std::span<const std::string> item = texts.subspan(at, per);
        const std::optional<std::string> wrong = ReadItem(read, item, ids);
        if (!wrong) continue;
        std::string about;
        if (per == 2 && (texts.size() > per || !request.lists.empty())) {
            about = "pair " + std::to_string(at / per + 1) + " (" + item[0] + " -> " + item[1] + "): ";
        }
        read.refused = NoticeRefusal(Reason::InvalidId, about + *wrong);
        return;
    }
}

Outcome CannotReadList(const std::string& list, std::error_code cause) {
    if (cause == std::errc::no_such_file_or_directory) cause = NoSuchFile();
    return NoticeRefusal(Reason::BadList, text::WithCause("cannot read the list " + Quoted(list), cause));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Adds a list's items, each line's IDs read as the line comes. A wrong line
// is named as LIST:LINE and refuses the batch, and so does a list that
// cannot be read, or that memory cannot hold.
template <class Item>
void ReadList(const std::string& list, TypedItems<Item>& read) {
    constexpr std::size_t per = kIdsPer<Item>;
    std::unique_ptr<std::FILE, FileCloser> opened;
    if (list != "-") opened.reset(OpenToRead(list));
    std::FILE* const from = list == "-" ? StandardInputAsBytes() : opened.get();
    if (!from) {
        read.refused = CannotReadList(list, std::error_code(errno, std::generic_category()));
        return;
    }
    try {
        ListLines lines(from);
        bool first = true;  // no line of fields came before: a header would stand here
        bool tooLong = false;
        std::vector<TypedId> ids;
        for (std::size_t number = 1;; ++number) {
            const std::optional<std::string_view> line = lines.Next(tooLong);
            if (!line) break;
            const auto refuse = [&](const std::string& what) {
                read.refused = NoticeRefusal(Reason::BadList, list + ":" + std::to_string(number) + ": " + what);
            };
            const std::string hint = first ? "; a line beginning with # is skipped" : "";
            if (tooLong) {
                return refuse("a line longer than " + std::to_string(kLongestListLine) + " bytes: " + QuotedCut(*line));
            }
            const std::vector<std::string> fields = Fields(*line);
            if (Skipped(*line, fields)) continue;
            if (fields.size() != per) {
                return refuse((per == 2 ? "a line holds one pair, OLD NEW, not " : "a line holds one ID, not ") +
                              QuotedCut(*line) + hint);
            }
            if (const std::optional<std::string> wrong = ReadItem(read, fields, ids)) return refuse(*wrong + hint);
            first = false;
        }
        if (lines.Error()) read.refused = CannotReadList(list, lines.Error());
    } catch (const std::bad_alloc&) {
        read = {};  // room to say so
        read.refused = CannotReadList(list, std::make_error_code(std::errc::not_enough_memory));
    }
}

template <class Item>
TypedItems<Item> Given(const Request& request, std::size_t files) {
    TypedItems<Item> read;
    ReadOperands(request, files, read);
    std::string names;
    for (const std::string& list : request.lists) {
        if (read.refused) return read;
        ReadList(list, read);
        names += (names.empty() ? "" : ", ") + list;
    }
    if (read.refused || request.lists.empty() || !read.items.empty()) return read;
    read.refused = NoticeRefusal(Reason::BadList, names + ": " + (kIdsPer<Item> == 2 ? "no pair" : "no ID") +
                                                      (request.lists.size() == 1 ? " in the list" : " in the lists"));
    return read;
}

}  // namespace

std::string IdNamed(const TypedItems<TypedId>& ids, TypedId id) {
    const std::string& word = ids.words.Of(id);
    if (ParseAnimationId(word)) return word;
    return FormatAnimationId(id.Value()) + " in " + word;
}

TypedItems<IdPair> PairsGiven(const Request& request) { return Given<IdPair>(request, 1); }

TypedItems<TypedId> IdsGiven(const Request& request, std::size_t files) { return Given<TypedId>(request, files); }

}  // namespace animidx::cli
