/*
 * Checks how window text is derived and how a finished operation reaches the user, with no real
 * window involved. The title and report tests compare ApplicationTitle and ReportText with case
 * tables from WindowTexts.h, and a marking map shows which part of a title gets lowered. The last
 * test builds Outcome values, passes each to ShowOutcome with a RecordingWindow and a report
 * callback, then compares what both received.
 */
#include "WindowRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "WindowTexts.h"

namespace animidx::window {
namespace {

TEST(WindowRulesTest, TitleFromTheProgramPath) {
    for (const testing::TitleCase& c : testing::kTitleCases) {
        if (c.beyondAscii) continue;  // the toolkits' tests take these
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ApplicationTitle(c.path), c.title);
    }
}

TEST(WindowRulesTest, TitleLeavesTheFirstCharacterWholeAndLowersTheRestWithTheGivenMap) {
    // A map that marks what it was given shows exactly what is lowered.
    const CaseMap marking = [](std::string_view text) { return "<" + std::string(text) + ">"; };
    // A first character of each UTF-8 length.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/bin/A", "A<>"},
        {"C:\\x\\\u00C9DIT.exe", "\u00C9<DIT>"},
        {"/bin/\u20ACURO.exe", "\u20AC<URO>"},
        {"/bin/\U0001F600XYZ", "\U0001F600<XYZ>"},
    };
    // For "C:\x\ÉDIT.exe" the folder and ".exe" go, the two-byte É stays outside the map and "DIT"
    // comes back as "<DIT>". "/bin/A" leaves nothing to lower, yet the map's marks are still
    // expected: "A<>".
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.path, marking), c.title);
    // Bytes outside ASCII must pass through unchanged, so É keeps its case while "TAT" and "Z" are
    // lowered.
    EXPECT_EQ(AsciiLower("ÉTAT-Z"), "État-z");
}

TEST(WindowRulesTest, ReportTextEndsInAFullStopUnlessItEndsAtOrBelowIt) {
    for (const testing::ReportCase& c : testing::kReportCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReportText(c.text), c.shown);
    }
}

// What a window was given to show, in order.
class RecordingWindow : public MessageSink {
public:
    void ShowLog(const std::vector<std::string>& lines) override { shown.push_back("log: " + Joined(lines)); }
    void ErrorBox(const std::string& text, const std::string& caption) override {
        shown.push_back("error: " + text + " | " + caption);
    }
    void NoticeBox(const std::string& text) override { shown.push_back("notice: " + text); }
    // All three kinds of call share this one list, so comparing it checks their order as well as
    // their text; the prefixes tell them apart.
    std::vector<std::string> shown;

private:
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string joined;
        // The separator follows every line, so two lines give "Checking;Wrote;" and an empty log
        // gives "".
        for (const std::string& line : lines) joined += line + ";";
        return joined;
    }
};

// A copy's outcome in a window: its log, if it has one, then its box, with
// where to look when the file's state is unknown; the open error as the
// program's report instead.
TEST(WindowRulesTest, HowAWindowShowsAnOutcome) {
    const std::error_code eio = std::make_error_code(std::errc::io_error);
    Outcome done;
    done.log = {"Checking", "Wrote"};
    Outcome unknown;
    // With this state the box text is expected to gain a closing sentence; inUse, also an error
    // box, keeps its text as it is.
    unknown.state = Outcome::State::Unknown;
    unknown.box = Outcome::Box::Error;
    unknown.text = "Could not write to anim.idx, nor put back what was there: its state is unknown.";
    unknown.caption = "Error";
    unknown.log = {"Undid nothing"};
    Outcome inUse;
    inUse.state = Outcome::State::Refused;
    inUse.reason = Outcome::Reason::NewIdBeyondEnd;
    inUse.box = Outcome::Box::Error;
    inUse.text = "The new Animation ID is already in use!";
    inUse.caption = "New Animation ID is in use!";
    // An empty log is still a log: it must be shown, recorded as "log: ", whereas notice sets none
    // and records only its box.
    inUse.log = std::vector<std::string>{};
    Outcome notice;
    notice.state = Outcome::State::Refused;
    notice.reason = Outcome::Reason::InvalidId;
    notice.box = Outcome::Box::Notice;
    notice.text = "Enter a valid Animation ID";
    Outcome cannotOpen;
    cannotOpen.state = Outcome::State::Refused;
    cannotOpen.reason = Outcome::Reason::CannotOpen;
    cannotOpen.text = "Cannot open file /tmp/anim.idx";
    // The expected report is the text alone, without this cause and without an added full stop.
    cannotOpen.cause = eio;
    cannotOpen.log = {"Checking"};
    const struct {
        const char* name;
        Outcome outcome;
        std::vector<std::string> shown;
        // An empty value means the report callback must not have run.
        std::optional<std::string> reported;
    } cases[] = {
        {"done", done, {"log: Checking;Wrote;"}, std::nullopt},
        {"done without a log", Outcome{}, {}, std::nullopt},
        {"a notice, the log left as it was", notice, {"notice: Enter a valid Animation ID"}, std::nullopt},
        {"in use, the log emptied",
         inUse,
         {"log: ", "error: The new Animation ID is already in use! | New Animation ID is in use!"},
         std::nullopt},
        {"state unknown",
         unknown,
         {"log: Undid nothing;", "error: " + unknown.text + " \"animidx-cli info\" shows it. | Error"},
         std::nullopt},
        {"the open error", cannotOpen, {"log: Checking;"}, "Cannot open file /tmp/anim.idx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        std::optional<std::string> reported;
        // The callback writes to a local of this iteration, so the report has to arrive before
        // ShowOutcome returns.
        ShowOutcome(c.outcome, window, [&](const std::string& text) { reported = text; });
        EXPECT_EQ(window.shown, c.shown);
        EXPECT_EQ(reported, c.reported);
    }
}

}  // namespace
}  // namespace animidx::window
