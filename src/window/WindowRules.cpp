/*
 * Shapes the texts a window shows and picks which message of an outcome reaches the user. Strings
 * are UTF-8 handled as bytes, so cuts fall at ASCII characters or after a whole lead character.
 * ShowOutcome keeps no state and works through the caller's sink and callback.
 */
#include "WindowRules.h"

#include <algorithm>

#include "Texts.h"

namespace animidx::window {
namespace {

// The length of the UTF-8 character that begins with `lead`.
std::size_t CharacterLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    // Bytes of multi-byte characters lie outside A to Z and pass unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::string ApplicationTitle(std::string_view programPath, const CaseMap& lower) {
    const std::size_t slash = programPath.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    // Without a full stop, find returns npos and the whole name stays; a name that begins with one
    // becomes empty.
    name = name.substr(0, name.find('.'));
    if (name.empty()) return {};
    // The minimum keeps substr within a name that ends inside its first character.
    const std::size_t first = std::min(name.size(), CharacterLength(static_cast<unsigned char>(name.front())));
    return std::string(name.substr(0, first)) + lower(name.substr(first));
}

std::string ReportText(std::string_view text) {
    // In UTF-8 only an ASCII character's last byte can be at or below '.'.
    if (text.empty() || static_cast<unsigned char>(text.back()) <= '.') return std::string(text);
    return std::string(text) + '.';
}

void ShowOutcome(const Outcome& outcome, MessageSink& sink,
                 const std::function<void(const std::string&)>& reportUnhandled) {
    if (outcome.log) sink.ShowLog(*outcome.log);
    // Tested before the box, so an open error never reaches the sink's boxes, though its log does.
    if (outcome.reason == Outcome::Reason::CannotOpen) return reportUnhandled(outcome.text);
    if (outcome.box == Outcome::Box::Notice) return sink.NoticeBox(outcome.text);
    if (outcome.box != Outcome::Box::Error) return;
    if (outcome.state != Outcome::State::Unknown) return sink.ErrorBox(outcome.text, outcome.caption);
    sink.ErrorBox(outcome.text + " " + std::string(text::kStateShownByInfo), outcome.caption);
}

}  // namespace animidx::window
