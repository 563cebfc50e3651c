#include "Options.h"

#include <algorithm>

#include "Output.h"
#include "System.h"

namespace animidx::cli {
namespace {

std::string Dashed(const OptionRow& row) { return "'--" + std::string(row.name) + "'"; }

bool IsHexDigit(char c) { return kIdTextDigits.find(c) != std::string_view::npos; }

const OptionRow* Lettered(char letter) {
    const auto row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [letter](const OptionRow& r) { return r.letter == letter; });
    return row == std::end(kOptions) ? nullptr : row;
}

// The option a long name or a unique beginning of one names among
// `options`; `ambiguous` tells when two begin so.
const OptionRow* Named(std::string_view name, unsigned options, bool& ambiguous) {
    const OptionRow* found = nullptr;
    for (const OptionRow& row : kOptions) {
        if (!(options & row.option) || !row.name.starts_with(name)) continue;
        if (row.name == name) {  // the whole name, whatever else begins so
            ambiguous = false;
            return &row;
        }
        ambiguous = ambiguous || found != nullptr;
        found = &row;
    }
    return ambiguous ? nullptr : found;
}

// Reads the words of a command, or of the program before its command:
// options wherever they stand until "--", the rest operands in their order.
class Reader {
public:
    Reader(std::string_view owner, unsigned options, std::span<char*> words)
        : owner_(owner), options_(options), words_(words) {}

    std::optional<int> Read(Request& request) {
        bool ended = false;
        for (at_ = 0; at_ < words_.size(); ++at_) {
            const std::string_view word = words_[at_];
            if (!ended && AsksForHelp(word)) return Asked(kHelp, request);
            if (ended || IsOperand(word)) {
                request.operands.emplace_back(word);
            } else if (word == "--") {
                ended = true;
            } else if (std::optional<int> status = word[1] == '-' ? Long(word, request) : Short(word, request)) {
                return status;
            }
        }
        return std::nullopt;
    }

private:
    static std::optional<int> Asked(Option option, Request& request) {
        request.asked = option;
        return 0;
    }

    std::optional<int> Long(std::string_view word, Request& request) {
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
        if (name.empty()) return Wrong("unknown option " + Quoted(word));
        bool ambiguous = false;
        const OptionRow* row = Named(name, options_, ambiguous);
        if (ambiguous) return Wrong("option " + Quoted(word.substr(0, equals)) + " is ambiguous");
        if (!row) {
            const OptionRow* other = Named(name, ~0U, ambiguous);
            return Foreign(other, other ? Dashed(*other) : Quoted(word.substr(0, equals)));
        }
        if (equals != std::string_view::npos) return Take(*row, word.substr(equals + 1), request);
        if (row->value.empty() || row->valueOptional) return Take(*row, std::nullopt, request);
        if (at_ + 1 < words_.size()) return Take(*row, std::string_view(words_[++at_]), request);
        return Take(*row, std::string_view(), request);
    }

    // Short options, several in one word; one that takes a value takes the
    // rest of the word, or the next word.
    std::optional<int> Short(std::string_view word, Request& request) {
        for (const OptionRow& row : kOptions) {
            if (word.substr(1) == row.name && (options_ & row.option)) {
                return Wrong("unknown option " + Quoted(word) + "; did you mean " + Dashed(row) + "?");
            }
        }
        for (std::size_t i = 1; i < word.size(); ++i) {
            const OptionRow* row = Lettered(word[i]);
            const std::string named = {'-', word[i]};
            if (!row || !(options_ & row->option)) return Foreign(row, Quoted(named));
            if (row->value.empty() || row->valueOptional) {
                if (std::optional<int> status = Take(*row, std::nullopt, request)) return status;
                continue;
            }
            if (i + 1 < word.size()) return Take(*row, word.substr(i + 1), request);
            return Take(*row, at_ + 1 < words_.size() ? std::string_view(words_[++at_]) : "", request);
        }
        return std::nullopt;
    }

    // An option that is none of this command's, `named` as the message
    // shows it: said so when another command takes it.
    int Foreign(const OptionRow* row, const std::string& named) {
        if (!row) return Wrong("unknown option " + named);
        if (owner_.empty()) return Wrong(named + " is not an option before a command");
        return Wrong(named + " is not an option of " + std::string(owner_));
    }

    std::optional<int> Take(const OptionRow& row, std::optional<std::string_view> value, Request& request) {
        if (row.value.empty() && value) return Wrong("option " + Dashed(row) + " takes no value");
        if (value && value->empty() && !row.valueOptional) {
            return Wrong("option " + Dashed(row) + " needs a value (" +
                         (row.option == kBand ? Bands(", ", " or ") : std::string(row.value)) + ")");
        }
        request.given |= row.option;
        switch (row.option) {
            case kHelp:
            case kVersion: return Asked(row.option, request);
            case kBand:
                request.band = BandNamed(*value);
                if (!request.band) {
                    return Wrong("option '--band' takes " + Bands(", ", " or ") + ", not " + Quoted(*value));
                }
                break;
            case kBackup:
                if (value) request.control = std::string(*value);
                break;
            case kSuffix: request.suffix = std::string(*value); break;
            case kFrom: request.from = std::string(*value); break;
            case kPairsFrom:
            case kIdsFrom: request.lists.emplace_back(*value); break;
            case kDryRun:
            case kQuiet:
            case kList: break;
        }
        return std::nullopt;
    }

    std::string_view owner_;  // the command, or nothing for the program
    unsigned options_;
    std::span<char*> words_;
    std::size_t at_ = 0;
};

}  // namespace

// A word of "-" and hexadecimal digits is an ID text, which the ID check
// refuses, unless each of its letters is an option's (-b); so -5, -C8 and
// -a.idx are not taken for options, nor -x.idx for a file.
bool IsOperand(std::string_view word) {
    if (word.size() < 2 || word[0] != '-') return true;
    const std::string_view rest = word.substr(1);
    if (!std::all_of(rest.begin(), rest.end(), IsHexDigit)) return false;
    return !std::all_of(rest.begin(), rest.end(), [](char c) { return Lettered(c) != nullptr; });
}

std::optional<int> ReadWords(std::string_view owner, unsigned options, std::span<char*> words, Request& request) {
    return Reader(owner, options, words).Read(request);
}

std::optional<AnimationBand> BandNamed(std::string_view name) {
    const auto named =
        std::find_if(kBands.begin(), kBands.end(), [name](const BandLayout& b) { return b.name == name; });
    if (named == kBands.end()) return std::nullopt;
    return named->band;
}

std::string Bands(std::string_view between, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < kBands.size(); ++i) {
        if (i > 0) text += i + 1 == kBands.size() ? last : between;
        text += kBands[i].name;
    }
    return text;
}

}  // namespace animidx::cli
