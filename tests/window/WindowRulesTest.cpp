#include "WindowRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "RecordingSink.h"

namespace animidx::window {
namespace {

TEST(WindowRulesTest, TitleFromTheProgramPath) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Program Files\\IdxTool.Main.exe", "Idxtool"},
        {"animidx.exe", "animidx"},
        {"/usr/bin/animidx", "animidx"},
        {"/opt/tools\\ANIMIDX.EXE", "Animidx"},
        {"D:/games/x/AnimIdx", "Animidx"},
        {"C:\\a.b\\iDX", "idx"},  // the first character is kept as it is
        {"C:\\tools\\.hidden.exe", ""},
        {"", ""},
        {"C:\\tools\\", ""},
    };
    for (const auto& [path, title] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ApplicationTitle(path), title);
    }
}

TEST(WindowRulesTest, TitleLeavesTheFirstCharacterWholeAndLowersTheRestWithTheGivenMap) {
    // A map that marks what it was given shows exactly what is lowered.
    const CaseMap marking = [](std::string_view text) { return "<" + std::string(text) + ">"; };
    EXPECT_EQ(ApplicationTitle("C:\\x\\ÉDIT.exe", marking), "É<DIT>");  // É is two bytes
    EXPECT_EQ(ApplicationTitle("/bin/A", marking), "A<>");
    EXPECT_EQ(AsciiLower("ÉTAT-Z"), "État-z");
}

TEST(WindowRulesTest, ReportTextEndsInAFullStopUnlessItEndsAtOrBelowIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Cannot open file C:\\games\\anim.idx", "Cannot open file C:\\games\\anim.idx."},
        {"Done.", "Done."},
        {"Really!", "Really!"},
        {"trailing blank ", "trailing blank "},
        {"dash-", "dash-"},
        {"comma,", "comma,"},
        {"slash/", "slash/."},
        {"digit 0", "digit 0."},
        {"colon:", "colon:."},
        {"letter ø", "letter ø."},
        {"tab\t", "tab\t"},
    };
    for (const auto& [text, report] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReportText(text), report);
    }
}

// A copy's outcome in a window: its box, with where to look when the file's
// state is unknown; the open error as the program's report instead.
TEST(WindowRulesTest, HowAWindowShowsAnOutcome) {
    using testing::Box;
    const std::error_code eio = std::make_error_code(std::errc::io_error);
    Outcome unknown;
    unknown.state = Outcome::State::Unknown;
    unknown.box = Outcome::Box::Error;
    unknown.text = "Could not write to anim.idx, nor put back what was there: its state is unknown.";
    unknown.caption = "Error";
    Outcome notice;
    notice.state = Outcome::State::Refused;
    notice.reason = Outcome::Reason::InvalidId;
    notice.box = Outcome::Box::Notice;
    notice.text = "Enter a valid Animation ID";
    Outcome cannotOpen;
    cannotOpen.state = Outcome::State::Refused;
    cannotOpen.reason = Outcome::Reason::CannotOpen;
    cannotOpen.text = "Cannot open file /tmp/anim.idx";
    cannotOpen.cause = eio;
    const struct {
        const char* name;
        Outcome outcome;
        std::vector<Box> boxes;
        std::optional<std::string> reported;
    } cases[] = {
        {"done", Outcome{}, {}, std::nullopt},
        {"a notice", notice, {{"notice", "Enter a valid Animation ID", ""}}, std::nullopt},
        {"state unknown",
         unknown,
         {{"error", unknown.text + " \"animidx-cli info\" shows it.", "Error"}},
         std::nullopt},
        {"the open error", cannotOpen, {}, "Cannot open file /tmp/anim.idx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingSink sink;
        std::optional<std::string> reported;
        ShowOutcome(c.outcome, sink, [&](const std::string& text) { reported = text; });
        EXPECT_EQ(sink.boxes, c.boxes);
        EXPECT_EQ(reported, c.reported);
    }
}

}  // namespace
}  // namespace animidx::window
