// The README states what the program has, on each system: the statuses, the
// bands, a list's limits and the signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "AnimationIndex.h"
#include "CliRun.h"
#include "CommandTable.h"
#include "Endings.h"
#include "Help.h"
#include "Lists.h"
#include "Output.h"
#include "ProcessStart.h"
#include "Reports.h"
#include "SignalHold.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// The text from `from` up to the first `end` after it; empty without `from`.
std::string Between(const std::string& text, const std::string& from, char end) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.substr(at, text.find(end, at) - at);
}

// The README states the shared table row for row, and this system's own
// statuses as the system shows them (0xC000013A).
TEST(CliReadme, StatesTheStatusTable) {
    const std::string readme = ReadText(ANIMIDX_SOURCE_DIR "/README.md");
    std::string table;
    for (const cli::EndingRow& row : cli::kEndings) {
        table += "| " + std::to_string(row.status) + " | " + cli::StatusSays(cli::kCommands, row, true) + " |\n";
    }
    EXPECT_NE(readme.find("|---|---|\n" + table), std::string::npos) << table;
    for (const cli::EndingRow& row : cli::kSystemEndings) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(row.status)));
        EXPECT_NE(readme.find(std::string("status ") + shown), std::string::npos) << shown;
    }
    // And the highest ID the core takes, as the window's manual page does.
    const std::string last = FormatAnimationId(kLastAddressableId);
    EXPECT_NE(readme.find("from `0` to `" + last + "`"), std::string::npos);
    EXPECT_NE(ReadText(ANIMIDX_SOURCE_DIR "/data/animidx.1.in").find("from 0 to " + last + ";"), std::string::npos);
}

// The README gives the blocks' lengths and info's status words as the
// program has them.
TEST(CliReadme, StatesTheBandsAndTheStatusWords) {
    const std::string readme = ReadText(ANIMIDX_SOURCE_DIR "/README.md");
    std::string lengths;
    for (const BandLayout& band : kBands) {
        if (!lengths.empty()) lengths += &band == &kBands.back() ? " or " : ", ";
        lengths += std::to_string(band.recordsPerId);
    }
    EXPECT_NE(readme.find("(" + lengths + " records"), std::string::npos) << lengths;
    const std::string said = Between(readme, "`info` says what a copy takes", ';');
    ASSERT_NE(said, "");
    for (const cli::StatusWord& status : cli::kStatusWords) {
        EXPECT_NE(said.find("`" + std::string(status.word) + "`"), std::string::npos) << status.word;
    }
}

// The README gives a list's limits as the program has them.
TEST(CliReadme, StatesTheListsLimits) {
    const std::string readme = ReadText(ANIMIDX_SOURCE_DIR "/README.md");
    EXPECT_NE(readme.find("longer than " + std::to_string(cli::kLongestListLine) + " bytes"), std::string::npos);
    EXPECT_NE(readme.find("at most " + std::to_string(cli::kShownCharacters) + " characters"), std::string::npos);
}

// The help and the README name the signals as the program treats them: each
// it holds; those it ignores from the start are not among those that end it,
// and are said to be ignored.
TEST(CliReadme, NamesTheSignalsAsTheProgramTreatsThem) {
    TempDir dir;
    std::string help = RunCli(dir, {"copy", "--help"}).out;
    help.erase(std::remove(help.begin(), help.end(), '\r'), help.end());
    std::replace(help.begin(), help.end(), '\n', ' ');  // its paragraphs, unwrapped
    const std::string readme = ReadText(ANIMIDX_SOURCE_DIR "/README.md");
    const std::string helpSignals = Between(help, "A signal that ends a program (", '.'),
                      readmeRow = Between(readme, "| a signal that ends a program (", '\n');
    ASSERT_NE(helpSignals, "");
    ASSERT_NE(readmeRow, "");
    for (const HeldSignal& held : kHeldSignals) {
        const bool ignored = std::any_of(kIgnoredSignals.begin(), kIgnoredSignals.end(),
                                         [&held](const IgnoredSignal& i) { return i.number == held.number; });
        if (ignored) continue;  // never comes
        SCOPED_TRACE(held.name);
        EXPECT_NE(helpSignals.find(held.name), std::string::npos) << helpSignals;
        EXPECT_NE(readmeRow.find(held.name), std::string::npos) << readmeRow;
    }
    // What each lists as ending the program.
    const std::string helpList = Between(help, "A signal that ends a program (", ';'),
                      readmeList = Between(readme, "| a signal that ends a program (", ';');
    for (const IgnoredSignal& ignored : kIgnoredSignals) {
        SCOPED_TRACE(ignored.name);
        EXPECT_EQ(helpList.find(ignored.name), std::string::npos) << helpList;
        EXPECT_EQ(readmeList.find(ignored.name), std::string::npos) << readmeList;
    }
    if (kIgnoredSignals.empty()) return;
    EXPECT_NE(help.find("SIGPIPE and SIGXFSZ are ignored from the start"), std::string::npos) << help;
    EXPECT_NE(readme.find("ignore SIGPIPE and SIGXFSZ from the start"), std::string::npos);
}

}  // namespace
}  // namespace animidx
