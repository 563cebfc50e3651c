#include "WindowRules.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace animidx::window
