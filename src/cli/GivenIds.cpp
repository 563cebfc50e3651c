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

void Add(std::vector<TypedId>& items, std::span<const TypedId> ids) { items.push_back(ids[0]); }
void Add(std::vector<IdPair>& items, std::span<const TypedId> ids) { items.push_back({ids[0], ids[1]}); }

// The window's text for the ID at `place` of an item: a pair's second is
// the new ID.
std::string_view WindowText(std::size_t place) { return place == 1 ? text::kNewIdInvalid : text::kOldIdInvalid; }

// Reads the IDs of one item from `texts`, in turn: false, with `wrong` the
// text that names no ID, once one is none.
template <class Item>
bool ReadItem(TypedItems<Item>& read, std::span<const std::string> texts, std::vector<TypedId>& ids,
              std::size_t& wrong) {
    ids.clear();
    for (std::size_t place = 0; place < texts.size(); ++place) {
        const std::optional<TypedId> id = read.words.Read(texts[place]);
        if (!id) {
            wrong = place;
            return false;
        }
        ids.push_back(*id);
    }
    Add(read.items, ids);
    return true;
}

// The operands after FILE, as many items as they make. A batch of pairs
// names the pair in its message when it may hold more than one.
template <class Item>
void ReadOperands(const Request& request, TypedItems<Item>& read) {
    constexpr std::size_t per = kIdsPer<Item>;
    const std::span<const std::string> texts = std::span(request.operands).subspan(1);
    std::vector<TypedId> ids;
    std::size_t wrong = 0;
    for (std::size_t at = 0; at + per <= texts.size(); at += per) {
        const std::span<const std::string> item = texts.subspan(at, per);
        if (ReadItem(read, item, ids, wrong)) continue;
        std::string about;
        if (per == 2 && (texts.size() > per || !request.lists.empty())) {
            about = "pair " + std::to_string(at / per + 1) + " (" + item[0] + " -> " + item[1] + "): ";
        }
        read.refused = NoticeRefusal(Reason::InvalidId, about + InvalidIdMessage(WindowText(wrong), item[wrong]));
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
        std::size_t wrong = 0;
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
            if (!ReadItem(read, fields, ids, wrong)) {
                return refuse(InvalidIdMessage(WindowText(wrong), fields[wrong]) + hint);
            }
            first = false;
        }
        if (lines.Error()) read.refused = CannotReadList(list, lines.Error());
    } catch (const std::bad_alloc&) {
        read = {};  // room to say so
        read.refused = CannotReadList(list, std::make_error_code(std::errc::not_enough_memory));
    }
}

template <class Item>
TypedItems<Item> Given(const Request& request) {
    TypedItems<Item> read;
    ReadOperands(request, read);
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

TypedItems<IdPair> PairsGiven(const Request& request) { return Given<IdPair>(request); }

TypedItems<TypedId> IdsGiven(const Request& request) { return Given<TypedId>(request); }

}  // namespace animidx::cli
