#include "GivenIds.h"

#include <cerrno>
#include <memory>
#include <new>

#include "Endings.h"
#include "Lists.h"
#include "Output.h"
#include "System.h"
#include "Texts.h"

namespace animidx::cli {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

int CannotReadList(const std::string& list, std::error_code cause) {
    if (cause == std::errc::no_such_file_or_directory) cause = NoSuchFile();
    Complain(stderr, text::WithCause("cannot read the list " + Quoted(list), cause));
    return StatusOf(Ending::BadList);
}

// What is wrong with a line's fields, or nothing: a line holds `perLine` IDs.
std::optional<std::string> WhatIsWrong(std::string_view line, const std::vector<std::string>& fields,
                                       std::size_t perLine) {
    if (fields.size() != perLine) {
        return (perLine == 2 ? "a line holds one pair, OLD NEW, not " : "a line holds one ID, not ") + QuotedCut(line);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!ParseAnimationId(fields[i])) {
            return InvalidIdMessage(i == 1 ? text::kNewIdInvalid : text::kOldIdInvalid, fields[i]);
        }
    }
    return std::nullopt;
}

// Adds a list's pairs (two IDs a line) or IDs to `words`, each ID text
// checked; a bad line is named as LIST:LINE and ends the command, and so does
// a list that cannot be read, or that memory cannot hold.
std::optional<int> ReadList(const std::string& list, std::size_t perLine, std::vector<std::string>& words) {
    std::unique_ptr<std::FILE, FileCloser> opened;
    if (list != "-") opened.reset(OpenToRead(list));
    std::FILE* const from = list == "-" ? StandardInputAsBytes() : opened.get();
    if (!from) return CannotReadList(list, std::error_code(errno, std::generic_category()));
    try {
        ListLines lines(from);
        bool first = true;  // no line of fields came before: a header would stand here
        bool tooLong = false;
        for (std::size_t number = 1;; ++number) {
            const std::optional<std::string_view> line = lines.Next(tooLong);
            if (!line) break;
            const auto wrongLine = [&](const std::string& what) {
                Complain(stderr, list + ":" + std::to_string(number) + ": " + what);
                return StatusOf(Ending::BadList);
            };
            if (tooLong) {
                return wrongLine("a line longer than " + std::to_string(kLongestListLine) +
                                 " bytes: " + QuotedCut(*line));
            }
            const std::vector<std::string> fields = Fields(*line);
            if (Skipped(*line, fields)) continue;
            if (const std::optional<std::string> wrong = WhatIsWrong(*line, fields, perLine)) {
                return wrongLine(*wrong + (first ? "; a line beginning with # is skipped" : ""));
            }
            first = false;
            words.insert(words.end(), fields.begin(), fields.end());
        }
        if (lines.Error()) return CannotReadList(list, lines.Error());
    } catch (const std::bad_alloc&) {
        std::vector<std::string>().swap(words);  // room to say so
        return CannotReadList(list, std::make_error_code(std::errc::not_enough_memory));
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> WordsGiven(const Request& request, std::size_t perLine, std::vector<std::string>& ids) {
    ids.assign(request.operands.begin() + 1, request.operands.end());
    std::string names;
    for (const std::string& list : request.lists) {
        if (std::optional<int> status = ReadList(list, perLine, ids)) return status;
        names += (names.empty() ? "" : ", ") + list;
    }
    if (request.lists.empty() || !ids.empty()) return std::nullopt;
    Complain(stderr, names + ": " + (perLine == 2 ? "no pair" : "no ID") +
                         (request.lists.size() == 1 ? " in the list" : " in the lists"));
    return StatusOf(Ending::BadList);
}

std::optional<std::vector<AnimationId>> ParseIds(const std::vector<std::string>& texts, std::FILE* err) {
    std::vector<AnimationId> ids;
    for (const std::string& text : texts) {
        const auto id = ParseAnimationId(text);
        if (!id) {
            Complain(err, InvalidIdMessage(text::kOldIdInvalid, text));
            return std::nullopt;
        }
        ids.push_back(*id);
    }
    return ids;
}

}  // namespace animidx::cli
