// Runs the real animidx-cli against small real index files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "IndexFile.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

const std::string kUsage =
    "usage: animidx-cli copy FILE OLD NEW [OLD NEW]... [--dry-run]\n"
    "       animidx-cli clear FILE ID... [--dry-run]\n"
    "       animidx-cli info FILE ID...\n"
    "       animidx-cli free FILE [--band high|low|human]\n"
    "       animidx-cli --help | --version\n";
// The lines of copying C8 to C9 up to the last, one per line of output.
const std::string kCopyLines = [] {
    std::string text;
    for (auto line = kC8ToC9Lines.begin(); line != kC8ToC9Lines.end() - 1; ++line) text += *line + "\n";
    return text;
}();

struct CliCase {
    std::vector<std::string> args;
    std::string out;
    std::string err;  // what standard error begins with
    int status;
    bool changesFile = false;  // C8 copied to C9
};

TEST_F(CliTest, CommandLines) {
    const CliCase cases[] = {
        {{"--version"}, "animidx-cli " ANIMIDX_VERSION "\n", "", 0},
        {{}, "", "animidx-cli: A subcommand is required\n" + kUsage, 2},
        {{"frobnicate"}, "", "animidx-cli: ", 2},
        {{"copy", "@FILE@", "C8"}, "", "animidx-cli: NEW is required\n" + kUsage, 2},
        {{"copy", "@FILE@", "C8", "C9", "CA"}, "", "animidx-cli: copy takes IDs in pairs: OLD NEW [OLD NEW]...\n", 2},
        {{"copy", "@FILE@", "C8", "C9", "0", "1", "C8", "C9"},
         "Checking if new Animation ID is in use\n",
         "animidx-cli: pair 3 (C8 -> C9): New Animation ID is in use!: The new Animation ID is already in use!\n",
         1},
        {{"copy", "@FILE@", "C8", "C9", "0", "xyz"},
         "",
         "animidx-cli: pair 2 (0 -> xyz): Enter a valid new Animation ID\n",
         1},
        {{"copy", "--dry-run", "@FILE@", "C8", "C9", "C9", "CA"},
         kCopyLines + "Dry run: would write 780 bytes of index-data to cID 201; nothing was written\n" +
             "Checking if new Animation ID is in use\nCreature is a Low Detail Critter\n"
             "Read 780 bytes of index-data for cID 201\nSeeking to 265560 for writing\n"
             "Dry run: would write 780 bytes of index-data to cID 202; nothing was written\n",
         "",
         0},
        {{"copy", "@FILE@", "C8", "C9", "--force"}, "", "animidx-cli: ", 2},
        {{"free", "@FILE@", "--band", "giant"}, "", "animidx-cli: --band: giant not in {high,low,human}\n" + kUsage, 2},
        {{"copy", "@FILE@", "C8", "C9"}, kCopyLines + "Wrote 780 bytes of index-data to cID 201\n", "", 0, true},
        {{"copy", "--dry-run", "@FILE@", "C8", "C9"},
         kCopyLines + "Dry run: would write 780 bytes of index-data to cID 201; nothing was written\n",
         "",
         0},
        {{"copy", "@FILE@", "C8", "CD"},
         "Checking if new Animation ID is in use\n",
         "animidx-cli: New Animation ID is in use!: The new Animation ID is already in use!\n",
         1},
        {{"copy", "@FILE@", "0xC8", "C9"}, "", "animidx-cli: Enter a valid Animation ID\n", 1},
        {{"copy", "@FILE@", "C8", "F9B5C"}, "", "animidx-cli: Enter a valid new Animation ID\n", 1},
        {{"copy", "@MISSING@", "C8", "C9"}, "", "animidx-cli: Error: Could not open anim.idx!\n", 1},
        {{"info", "@FILE@", "C8", "c9", "0", "192", "F9B5B"},
         "C8\t200\tlow\t22000\t264000\t780\tin-use\n"
         "C9\t201\tlow\t22065\t264780\t780\tfree\n"
         "0\t0\thigh\t0\t0\t1320\tin-use\n"
         "192\t402\thuman\t35350\t424200\t2100\tin-use\n"
         "F9B5B\t1022811\thuman\t178956925\t2147483100\t2100\tbeyond-end\n",
         "",
         0},
        {{"info", "@FILE@", "C8", "zz"},
         "",
         "animidx-cli: not a valid animation ID: 'zz' (hexadecimal, 0 to F9B5B)\n",
         2},
        {{"info", "@MISSING@", "C8"}, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n", 3},
        {{"free", "@FILE@"}, "high\t3\t1-2,5\nlow\t3\tC9-CB\nhuman\t1\t191\n", "", 0},
        {{"free", "@FILE@", "--band", "low"}, "low\t3\tC9-CB\n", "", 0},
        {{"free", "@MISSING@"}, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n", 3},
    };
    for (const CliCase& c : cases) {
        std::vector<std::string> args;
        std::string line;
        for (const std::string& arg : c.args) {
            args.push_back(Resolve(arg, file, missing));
            line += " " + arg;
        }
        SCOPED_TRACE("animidx-cli" + line);
        WriteFile(file, before);

        const Result result = RunCli(dir, args);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, Resolve(c.out, file, missing));
        const std::string err = Resolve(c.err, file, missing);
        if (err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.err.substr(0, err.size()), err);
        }
        EXPECT_EQ(ReadFile(file), c.changesFile ? index.CopiedC8ToC9() : before);
    }
}

// clear writes FF FF FF FF over each ID's marker and nothing else, checks
// every ID before it writes, and takes an ID already free as it is.
TEST_F(CliTest, ClearMakesIdsFreeAgain) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
        std::vector<AnimationId> cleared;
    } cases[] = {
        // clang-format off
        {"an ID in use", {"clear", "@FILE@", "C8"}, "Cleared cID 200\n", "", 0, {200}},
        {"an ID already free", {"clear", "@FILE@", "C9"}, "cID 201 is already free\n", "", 0, {}},
        {"several IDs, one twice", {"clear", "@FILE@", "C8", "0", "C9", "c8"}, "Cleared cID 200\nCleared cID 0\ncID 201 is already free\ncID 200 is already free\n", "", 0, {200, 0}},
        {"a dry run", {"clear", "--dry-run", "@FILE@", "C8", "C9"}, "Dry run: would clear cID 200; nothing was written\ncID 201 is already free\n", "", 0, {}},
        {"an ID beyond the end", {"clear", "@FILE@", "C8", "3E8"}, "", "animidx-cli: ID 3E8: Error: The Animation ID lies beyond the end of anim.idx!\n", 1, {}},
        {"an invalid ID", {"clear", "@FILE@", "C8", "zz"}, "", "animidx-cli: not a valid animation ID: 'zz' (hexadecimal, 0 to F9B5B)\n", 2, {}},
        {"no ID", {"clear", "@FILE@"}, "", "animidx-cli: ID is required\n" + kUsage, 2, {}},
        {"no file", {"clear", "@MISSING@", "C8"}, "", "animidx-cli: Error: Could not open anim.idx!\n", 1, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, before);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(Resolve(arg, file, missing));

        const Result result = RunCli(dir, args);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, Resolve(c.err, file, missing));
        Bytes expected = before;
        for (AnimationId id : c.cleared) MarkEmpty(expected, id);
        EXPECT_EQ(ReadFile(file), expected);
    }
}

// The way back from a mistaken copy: clear the new ID, and the same copy can
// be made again.
TEST_F(CliTest, AClearedCopyCanBeMadeAgain) {
    ASSERT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 0);
    ASSERT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 1);
    const Result cleared = RunCli(dir, {"clear", file, "C9"});
    EXPECT_EQ(cleared.status, 0);
    Bytes expected = index.CopiedC8ToC9();
    MarkEmpty(expected, 201);
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(RunCli(dir, {"info", file, "C9"}).out, "C9\t201\tlow\t22065\t264780\t780\tfree\n");
    EXPECT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 0);
    EXPECT_EQ(ReadFile(file), index.CopiedC8ToC9());
}

TEST_F(CliTest, HelpDocumentsTheOutputAndStatuses) {
    for (const char* command : {"copy", "clear", "info", "free"}) {
        SCOPED_TRACE(command);
        const Result result = RunCli(dir, {command, "--help"});
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("Exit status"), std::string::npos);
    }
}

TEST_F(CliTest, LocksAgainstTheWindowAndEachOther) {
    {
        IndexFile writer(file);  // as the window holds it during a copy
        const Result copy = RunCli(dir, {"copy", file, "C8", "C9"});
        EXPECT_EQ(copy.status, 3);
        EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + " (the file is open in another program)\n");
        EXPECT_EQ(RunCli(dir, {"info", file, "C8"}).status, 3);
        EXPECT_EQ(RunCli(dir, {"free", file}).status, 3);
        // ID texts are checked before the file is opened, in a batch as in a single copy.
        const Result invalid = RunCli(dir, {"copy", file, "C8", "C9", "0", "xyz"});
        EXPECT_EQ(invalid.status, 1);
        EXPECT_EQ(invalid.err, "animidx-cli: pair 2 (0 -> xyz): Enter a valid new Animation ID\n");
    }
    IndexFile reader(file, IndexFile::Access::ReadOnly);
    EXPECT_EQ(RunCli(dir, {"free", file, "--band", "high"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 3);
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(CliTest, PathsWithBlanksAndNonAsciiLetters) {
    std::filesystem::create_directory(dir / "mes données");
    const std::string odd = dir / "mes données/anim ø.idx";
    std::filesystem::copy_file(dir / "anim.idx", dir / "mes données/anim ø.idx");
    const Result result = RunCli(dir, {"copy", odd, "C8", "C9"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(odd), index.CopiedC8ToC9());
    EXPECT_EQ(RunCli(dir, {"info", dir / "mes données/gone ø.idx", "C9"}).err,
              "animidx-cli: Cannot open file " + (dir / "mes données/gone ø.idx").string() + " (" +
                  NoSuchFile(dir / "mes données/gone ø.idx") + ")\n");
}

}  // namespace
}  // namespace animidx
