// Runs the real animidx-cli against small real index files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "CommandTable.h"
#include "Help.h"
#include "Endings.h"
#include "FolderContents.h"
#include "IndexFile.h"
#include "ProcessStart.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "Utf8Path.h"
#include "VersionNotice.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// The lines of copying C8 to C9 up to the last, one per line of output.
const std::string kCopyLines = [] {
    // The last of the lines is left out because a real copy and a dry run differ only there: one
    // ends with "Wrote 780 bytes", the other with "Dry run: would write 780 bytes". Each case adds
    // the ending it expects, so one constant serves both.
    std::string text;
    // Stopping at end() - 1 needs at least one line in the container. The line end is added here,
    // so the entries themselves carry none, and the result can be joined directly to the next
    // expected text.
    for (auto line = kC8ToC9Lines.begin(); line != kC8ToC9Lines.end() - 1; ++line) text += *line + "\n";
    return text;
}();
// The text ends with its line end. Where a reason follows the message, as for a new ID beyond the
// end of the file, a case cuts that last character off and adds the reason and a new line end.
const std::string kInUse = "animidx-cli: New Animation ID is in use!: The new Animation ID is already in use!\n";
// Holds placeholders, not a finished message: @MISSING@ and @NOFILE@ stay in the text until
// Resolve fills them in. An expectation built from this constant must therefore pass through
// Resolve or WithList before it is compared.
const std::string kNoFile = "animidx-cli: Error: Could not open anim.idx! ('@MISSING@': @NOFILE@)\n";
// Serves two helps: the program's own help is expected to begin with the synopsis of copy, so the
// rows for a bare --help and for copy --help share this first line.
const std::string kCopyUsage = "Usage: animidx-cli copy [OPTION]... FILE OLD NEW [OLD NEW]...\n";
// The ID check's message, for the window's text and the word.
std::string Invalid(const std::string& windowText, const std::string& word) {
    // F9B5B is 1022811, the highest ID taken, so F9B5C is the first one refused. The line end is
    // part of the result. The list cases that expect a hint after the closing bracket spell the
    // message out instead, since the hint comes before the line end.
    return windowText + ": '" + word + "' (hexadecimal, 0 to F9B5B)\n";
}
// Which of the two applies depends on the place of the word: the second ID of a copy's pair gets
// kNew, and the first one, like an ID given to clear, info, records, diff or restore, gets kOld.
const std::string kOld = "Enter a valid Animation ID", kNew = "Enter a valid new Animation ID";

// Compares exactly, unless the expected text ends with the marker kMore, which means that anything
// may follow. Long helps and record lists can then be checked by their beginning without being
// repeated in a table.
void ExpectText(const std::string& actual, const std::string& expected) {
    if (expected.ends_with(kMore)) {
        // The marker is not part of the output, so it is taken off before the comparison. Only
        // what stands before it has to match.
        const std::string begins = expected.substr(0, expected.size() - kMore.size());
        // Both sides are cut to the same length, so a failure shows just the part that counts. An
        // output shorter than the expected beginning stays as it is and fails the comparison, as
        // it should.
        EXPECT_EQ(actual.substr(0, begins.size()), begins);
    } else {
        // Without the marker a missing line end or one extra line is a failure, which is how the
        // rows that expect an empty output prove that nothing at all was printed.
        EXPECT_EQ(actual, expected);
    }
}

// Every argument list a user or a script may give, with what it ends with
// and prints; the same table for every system.
TEST_F(CliTest, CommandLines) {
    // A row gives the words, the status, standard output, standard error and, last, whether the
    // file changes. That last field is left out where the file must stay as it was. In these rows
    // 2 stands for words that are wrong, 3 for a file that could not be opened and 1 for a request
    // that was understood but refused.
    const CliCase cases[] = {
        // clang-format off
        // Help and version.
        {{"--version"}, 0, "animidx-cli " ANIMIDX_VERSION "\n" ANIMIDX_VERSION_NOTICE, ""},
        {{"--vers"}, 0, "animidx-cli " ANIMIDX_VERSION "\n" + kMore, ""},
        {{"--", "--version"}, 2, "", "animidx-cli: unknown command '--version'\n" + kTry},
        {{"--help"}, 0, kCopyUsage + kMore, ""},
        {{"-h"}, 0, kCopyUsage + kMore, ""},
        {{"-hx"}, 0, "Usage: " + kMore, ""},
        {{"--he"}, 0, "Usage: " + kMore, ""},
        {{"copy", "--help"}, 0, kCopyUsage + kMore, ""},
        {{"clear", "-h"}, 0, "Usage: animidx-cli clear [OPTION]... FILE ID...\n" + kMore, ""},
        {{"info", "@FILE@", "--h"}, 0, "Usage: animidx-cli info [OPTION]... FILE ID...\n" + kMore, ""},
        {{"records", "-h"}, 0, "Usage: animidx-cli records [OPTION]... FILE ID...\n" + kMore, ""},
        {{"free", "--help", "--bogus"}, 0, "Usage: animidx-cli free [OPTION]... FILE\n" + kMore, ""},
        {{"diff", "-h"}, 0, "Usage: animidx-cli diff [OPTION]... FILE1 FILE2 [ID]...\n"
            "  or:  animidx-cli diff [OPTION]... FILE1 FILE2 --ids-from=LIST\n" + kMore, ""},
        // Usage errors name the wrong word, once.
        {{}, 2, "", "animidx-cli: a command is needed: copy, clear, restore, extend, info, records, free or diff\n" + kTry},
        {{"--"}, 2, "", "animidx-cli: a command is needed: copy, clear, restore, extend, info, records, free or diff\n" + kTry},
        {{"bogus\x1b[2J"}, 2, "", "animidx-cli: unknown command 'bogus\\x1b[2J'\n" + kTry},
        {{"--=x"}, 2, "", "animidx-cli: unknown option '--=x'\n" + kTry},
        {{"bogus", "@FILE@"}, 2, "", "animidx-cli: unknown command 'bogus'\n" + kTry},
        {{"COPY", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: unknown command 'COPY'\n" + kTry},
        {{"-x"}, 2, "", "animidx-cli: unknown option '-x'\n" + kTry},
        {{"-xh"}, 2, "", "animidx-cli: unknown option '-x'\n" + kTry},
        {{"--dry-run", "copy", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: '--dry-run' is not an option before a command\n" + kTry},
        {{"copy", "-a.idx", "C8", "C9"}, 2, "", "animidx-cli: unknown option '-a'\n" + kTry},
        {{"copy", "-x.idx", "C8", "C9"}, 2, "", "animidx-cli: unknown option '-x'\n" + kTry},
        {{"copy", "--band=low", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: '--band' is not an option of copy\n" + kTry},
        {{"copy", "--list", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: '--list' is not an option of copy\n" + kTry},
        {{"copy", "--ids-from=-", "@FILE@"}, 2, "", "animidx-cli: '--ids-from' is not an option of copy\n" + kTry},
        {{"info", "-b", "@FILE@", "C8"}, 2, "", "animidx-cli: '-b' is not an option of info\n" + kTry},
        {{"free", "--d", "@FILE@"}, 2, "", "animidx-cli: '--dry-run' is not an option of free\n" + kTry},
        {{"copy", "--backup=x", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: invalid argument 'x' for '--backup'\nValid arguments are:\n"
            "  - 'none', 'off'\n  - 'simple', 'never'\n  - 'existing', 'nil'\n  - 'numbered', 't'\n" + kTry},
        {{"clear", "@FILE@", "C8", "-S"}, 2, "", "animidx-cli: option '--suffix' needs a value (SUFFIX)\n" + kTry},
        {{"copy", "@FILE@", "-xy", "C8", "C9"}, 2, "", "animidx-cli: unknown option '-x'\n" + kTry},
        {{"copy", "-xh", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: unknown option '-x'\n" + kTry},
        {{"copy", "-dry-run", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: unknown option '-dry-run'; did you mean '--dry-run'?\n" + kTry},
        {{"free", "-list", "@FILE@"}, 2, "", "animidx-cli: unknown option '-list'; did you mean '--list'?\n" + kTry},
        // copy has no --list to hint at.
        {{"copy", "-list", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: unknown option '-l'\n" + kTry},
        {{"copy", "@FILE@", "C8", "C9", "--force"}, 2, "", "animidx-cli: unknown option '--force'\n" + kTry},
        {{"copy", "--version", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: '--version' is not an option of copy\n" + kTry},
        {{"copy", "--dry-run=1", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: option '--dry-run' takes no value\n" + kTry},
        {{"info", "--dry-run", "@FILE@", "C8"}, 2, "", "animidx-cli: '--dry-run' is not an option of info\n" + kTry},
        {{"free", "@FILE@", "--band"}, 2, "", "animidx-cli: option '--band' needs a value (high, low or human)\n" + kTry},
        {{"free", "@FILE@", "--band="}, 2, "", "animidx-cli: option '--band' needs a value (high, low or human)\n" + kTry},
        {{"free", "@FILE@", "--band", "giant"}, 2, "", "animidx-cli: option '--band' takes high, low or human, not 'giant'\n" + kTry},
        {{"free", "@FILE@", "--band=LOW"}, 2, "", "animidx-cli: option '--band' takes high, low or human, not 'LOW'\n" + kTry},
        {{"free", "@FILE@", "more"}, 2, "", "animidx-cli: unexpected operand 'more'\n" + kTry},
        {{"copy"}, 2, "", "animidx-cli: missing operand FILE\n" + kTry},
        {{"copy", "@FILE@", "C8"}, 2, "", "animidx-cli: missing operand NEW\n" + kTry},
        {{"clear", "@FILE@"}, 2, "", "animidx-cli: missing operand ID\n" + kTry},
        {{"info", "@FILE@"}, 2, "", "animidx-cli: missing operand ID\n" + kTry},
        {{"free"}, 2, "", "animidx-cli: missing operand FILE\n" + kTry},
        {{"diff", "@FILE@"}, 2, "", "animidx-cli: missing operand FILE2\n" + kTry},
        {{"diff", "@FILE@", "--ids-from=@MISSING@"}, 2, "", "animidx-cli: missing operand FILE2\n" + kTry},
        {{"diff", "--list", "@FILE@", "@FILE@"}, 2, "", "animidx-cli: '--list' is not an option of diff\n" + kTry},
        {{"copy", "@FILE@", "C8", "C9", "CA"}, 2, "", "animidx-cli: copy takes IDs in pairs: OLD NEW [OLD NEW]...\n" + kTry},
        // A word of "-" and a hexadecimal digit is an ID text, and the ID check refuses it.
        {{"copy", "@FILE@", "-5", "C9"}, 2, "", "animidx-cli: " + Invalid(kOld, "-5")},
        {{"copy", "@FILE@", "C8", "-5"}, 2, "", "animidx-cli: " + Invalid(kNew, "-5")},
        {{"copy", "@FILE@", "-C8", "C9"}, 2, "", "animidx-cli: " + Invalid(kOld, "-C8")},
        {{"copy", "@FILE@", "C8", "C9", "-0", "1"}, 2, "", "animidx-cli: pair 2 (-0 -> 1): " + Invalid(kOld, "-0")},
        {{"info", "@FILE@", "-c8"}, 2, "", "animidx-cli: " + Invalid(kOld, "-c8")},
        {{"clear", "@FILE@", "-5"}, 2, "", "animidx-cli: " + Invalid(kOld, "-5")},
        {{"records", "@FILE@", "-5"}, 2, "", "animidx-cli: " + Invalid(kOld, "-5")},
        // Control characters in a word are shown escaped.
        {{"info", "@FILE@", "193\r"}, 2, "", "animidx-cli: " + Invalid(kOld, "193\\r")},
        {{"copy", "@FILE@", "C8", "C9\t"}, 2, "", "animidx-cli: " + Invalid(kNew, "C9\\t")},
        // "--" ends the options; options may stand anywhere before it.
        {{"copy", "--", "@FILE@", "C8", "--dry-run"}, 2, "", "animidx-cli: " + Invalid(kNew, "--dry-run")},
        {{"--", "info", "@FILE@", "C9"}, 0, "C9\t201\tlow\t22065\t264780\t780\tfree\n", ""},
        {{"-b", "copy", "@FILE@", "C8", "C9"}, 2, "", "animidx-cli: '-b' is not an option before a command\n" + kTry},
        {{"copy", "-S", ".bak", "@FILE@", "C8", "C9"}, 0, "Kept a backup of anim.idx in @FILE@.bak\n" + kCopyLines + "Wrote 780 bytes of index-data to cID 201\n", "", true},
        {{"copy", "@FILE@", "C8", "C9", "--dry-run"}, 0, kCopyLines + "Dry run: would write 780 bytes of index-data to cID 201; nothing was written\n", ""},
        {{"copy", "--dr", "@FILE@", "C8", "C9"}, 0, kCopyLines + "Dry run: would write 780 bytes of index-data to cID 201; nothing was written\n", ""},
        {{"free", "--b", "low", "@FILE@"}, 0, "low\t3\tC9-CB\n", ""},
        {{"free", "@FILE@", "--band=human"}, 0, "human\t1\t191\n", ""},
        // One status for one condition, whichever command meets it.
        {{"copy", "@MISSING@", "C8", "C9"}, 3, "", kNoFile},
        {{"clear", "@MISSING@", "C8"}, 3, "", kNoFile},
        {{"records", "@MISSING@", "C8"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {{"info", "@MISSING@", "C8"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {{"free", "@MISSING@"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {{"diff", "@FILE@", "@MISSING@"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {{"diff", "@MISSING@", "@FILE@", "zz"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        // The file is checked before the IDs, as the window checks them.
        {{"copy", "@MISSING@", "zz", "C9"}, 3, "", kNoFile},
        {{"clear", "@MISSING@", "zz"}, 3, "", kNoFile},
        {{"info", "@MISSING@", "zz"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {{"records", "@MISSING@", "C8", "zz"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {{"copy", "@FILE@", "0xC8", "C9"}, 2, "", "animidx-cli: " + Invalid(kOld, "0xC8")},
        {{"copy", "@FILE@", "C8", "F9B5C"}, 2, "", "animidx-cli: " + Invalid(kNew, "F9B5C")},
        {{"copy", "@FILE@", "C8", "C9", "0", "xyz"}, 2, "", "animidx-cli: pair 2 (0 -> xyz): " + Invalid(kNew, "xyz")},
        {{"info", "@FILE@", "C8", "zz"}, 2, "", "animidx-cli: " + Invalid(kOld, "zz")},
        {{"clear", "@FILE@", "zz"}, 2, "", "animidx-cli: " + Invalid(kOld, "zz")},
        {{"diff", "@FILE@", "@FILE@", "C8", "zz"}, 2, "", "animidx-cli: " + Invalid(kOld, "zz")},
        // A range stands for its IDs wherever IDs are taken one by one; one
        // that holds no ID is wrong, and so is a range of copy's.
        {{"info", "@FILE@", "C8-CA", "0"}, 0, "C8\t200\tlow\t22000\t264000\t780\tin-use\n"
            "C9\t201\tlow\t22065\t264780\t780\tfree\n" "CA\t202\tlow\t22130\t265560\t780\tfree\n"
            "0\t0\thigh\t0\t0\t1320\tin-use\n", ""},
        {{"info", "@FILE@", "c9-c9"}, 0, "C9\t201\tlow\t22065\t264780\t780\tfree\n", ""},
        {{"info", "@FILE@", "CA-C8"}, 2, "", "animidx-cli: the range 'CA-C8' holds no ID: its first ID lies past its last\n"},
        {{"records", "@FILE@", "C8", "F9B5B-0"}, 2, "", "animidx-cli: the range 'F9B5B-0' holds no ID: its first ID lies past its last\n"},
        {{"info", "@FILE@", "C8-"}, 2, "", "animidx-cli: " + Invalid(kOld, "C8-")},
        {{"info", "@FILE@", "C8-F9B5C"}, 2, "", "animidx-cli: " + Invalid(kOld, "C8-F9B5C")},
        {{"info", "@FILE@", "C8--C9"}, 2, "", "animidx-cli: " + Invalid(kOld, "C8--C9")},
        {{"diff", "@FILE@", "@FILE@", "C9-C8"}, 2, "", "animidx-cli: the range 'C9-C8' holds no ID: its first ID lies past its last\n"},
        {{"copy", "@FILE@", "C8-C8", "C9"}, 2, "", "animidx-cli: " + Invalid(kOld, "C8-C8")},
        {{"clear", "@FILE@", "C9-CB"}, 0, "cID 201 is already free\ncID 202 is already free\ncID 203 is already free\n", ""},
        {{"clear", "@FILE@", "C9", "F9B5A-F9B5B"}, 1, "", "animidx-cli: ID F9B5A in F9B5A-F9B5B: Error: The Animation ID lies beyond the end of anim.idx!\n"},
        {{"copy", "@FILE@", "C8", "CD"}, 1, "Checking if new Animation ID is in use\n", kInUse},
        // The window's words for a new ID beyond the end, and why.
        {{"copy", "@FILE@", "C8", "3E8"}, 1, "Checking if new Animation ID is in use\n", kInUse.substr(0, kInUse.size() - 1) + " (it lies beyond the end of the file)\n"},
        {{"copy", "@FILE@", "C8", "C9", "C8", "3E8"}, 1, "Checking if new Animation ID is in use\n", "animidx-cli: pair 2 (C8 -> 3E8): New Animation ID is in use!: The new Animation ID is already in use! (it lies beyond the end of the file)\n"},
        {{"copy", "@FILE@", "C8", "C9", "0", "1", "C8", "C9"}, 1, "Checking if new Animation ID is in use\n", "animidx-cli: pair 3 (C8 -> C9): New Animation ID is in use!: The new Animation ID is already in use!\n"},
        {{"clear", "@FILE@", "C8", "3E8"}, 1, "", "animidx-cli: ID 3E8: Error: The Animation ID lies beyond the end of anim.idx!\n"},
        // Done.
        {{"copy", "@FILE@", "C8", "C9"}, 0, kCopyLines + "Wrote 780 bytes of index-data to cID 201\n", "", true},
        {{"copy", "--dry-run", "@FILE@", "C8", "C9", "C9", "CA"}, 0,
         kCopyLines + "Dry run: would write 780 bytes of index-data to cID 201; nothing was written\n" +
             "Checking if new Animation ID is in use\nCreature is a Low Detail Critter\n"
             "Read 780 bytes of index-data for cID 201\nSeeking to 265560 for writing\n"
             "Dry run: would write 780 bytes of index-data to cID 202; nothing was written\n", ""},
        {{"info", "@FILE@", "C8", "c9", "0", "192", "F9B5B"}, 0,
         "C8\t200\tlow\t22000\t264000\t780\tin-use\n"
         "C9\t201\tlow\t22065\t264780\t780\tfree\n"
         "0\t0\thigh\t0\t0\t1320\tin-use\n"
         "192\t402\thuman\t35350\t424200\t2100\tin-use\n"
         "F9B5B\t1022811\thuman\t178956925\t2147483100\t2100\tbeyond-end\n", ""},
        {{"free", "@FILE@"}, 0, "high\t3\t1-2,5\nlow\t3\tC9-CB\nhuman\t1\t191\n", ""},
        {{"free", "@FILE@", "--band", "low"}, 0, "low\t3\tC9-CB\n", ""},
        {{"free", "--list", "@FILE@"}, 0, "1\n2\n5\nC9\nCA\nCB\n191\n", ""},
        {{"free", "--li", "@FILE@", "--band=human"}, 0, "191\n", ""},
        {{"records", "@FILE@", "C8", "3E8"}, 0, "C8\t0\t264000\t" + kMore, ""},
        // A file does not differ from itself, wherever the IDs lie.
        {{"diff", "@FILE@", "@FILE@"}, 0, "", ""},
        {{"diff", "@FILE@", "@FILE@", "0-F9B5B", "C8"}, 0, "", ""},
        // The way back and the way forward.
        {{"restore", "@FILE@", "C8"}, 2, "", "animidx-cli: missing option '--from=BACKUP'\n" + kTry},
        {{"restore", "--from", "@FILE@", "C8"}, 2, "", "animidx-cli: missing operand ID\n" + kTry},
        {{"restore", "--from=@FILE@", "@MISSING@", "C8"}, 3, "", kNoFile},
        {{"restore", "--from=@MISSING@", "@FILE@", "C8"}, 3, "", "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {{"restore", "--from=@MISSING@", "@FILE@", "zz"}, 2, "", "animidx-cli: " + Invalid(kOld, "zz")},
        {{"restore", "--from=@FILE@", "@FILE@", "C8"}, 1, "", "animidx-cli: Error: The backup is anim.idx itself!\n"},
        {{"info", "--from=@FILE@", "@FILE@", "C8"}, 2, "", "animidx-cli: '--from' is not an option of info\n" + kTry},
        {{"extend", "@FILE@"}, 2, "", "animidx-cli: missing operand ID\n" + kTry},
        {{"extend", "@FILE@", "C8", "192"}, 0, "cID 200 already lies in the file\ncID 402 already lies in the file\n", ""},
        {{"extend", "--dry-run", "@FILE@", "193", "C8"}, 0, "Dry run: would extend anim.idx from 426300 to 428400 bytes; nothing was written\nDry run: cID 403 would lie in the file, free\ncID 200 already lies in the file\n", ""},
        {{"extend", "-q", "--dry-run", "@FILE@", "193"}, 0, "", ""},
        // Quiet: no log, and the rest as without it.
        {{"copy", "-q", "@FILE@", "C8", "C9"}, 0, "", "", true},
        {{"copy", "--quiet", "@FILE@", "C8", "CD"}, 1, "", kInUse},
        {{"clear", "-qn", "@FILE@", "C8"}, 2, "", "animidx-cli: unknown option '-n'\n" + kTry},
        {{"clear", "-q", "--dry-run", "@FILE@", "C8"}, 0, "", ""},
        {{"info", "-q", "@FILE@", "C8"}, 2, "", "animidx-cli: '-q' is not an option of info\n" + kTry},
        // Blocks of different lengths: made as asked, and said after the log.
        {{"copy", "--dry-run", "@FILE@", "C8", "191"}, 0, "Checking if new Animation ID is in use\nCreature is a Low Detail Critter\nRead 780 bytes of index-data for cID 200\nSeeking to 422100 for writing\nDry run: would write 780 bytes of index-data to cID 401; nothing was written\n",
         "animidx-cli: warning: pair 1 (C8 -> 191): the old block has 65 records and the new one 175: the copy leaves 110 of the new block's records as they were\n"},
        {{"copy", "-q", "--dry-run", "@FILE@", "C8", "C9", "0190", "ca"}, 0, "",
         "animidx-cli: warning: pair 2 (0190 -> ca): the old block has 175 records and the new one 65: the copy takes only the first 65\n"},
        {{"copy", "-q", "@FILE@", "190", "C9", "190", "C9"}, 1, "", "animidx-cli: pair 2 (190 -> C9): New Animation ID is in use!: The new Animation ID is already in use!\n"},
        // clang-format on
    };
    // The shared rows are copied into a vector so that the rows of the system the test runs on can
    // be added behind them. Both kinds then go through one loop and are held to the same checks.
    std::vector<CliCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(kSystemCommandLines), std::end(kSystemCommandLines));
    for (const CliCase& c : all) {
        // Two forms of the words are kept: args has the real paths for the run, while line keeps
        // the placeholders, so that the trace of a failing row reads the same on every machine and
        // can be found in the table.
        std::vector<std::string> args;
        std::string line;
        for (const std::string& arg : c.args) {
            args.push_back(Resolve(arg, file, missing));
            line += " " + arg;
        }
        SCOPED_TRACE("animidx-cli" + line);
        // Some rows change the file, so each starts from fresh contents. Without this, a row that
        // copies C8 to C9 would find C9 in use after an earlier row had done the same copy.
        WriteFile(file, before);

        const Result result = RunCli(dir, args);

        // These checks do not stop the test, so one run shows all the rows that fail and, for
        // each, whether the status, the texts or the file is wrong.
        EXPECT_EQ(result.status, c.status);
        ExpectText(result.out, Resolve(c.out, file, missing));
        ExpectText(result.err, Resolve(c.err, file, missing));
        // Checked for refused commands and dry runs too, which proves that they wrote nothing. The
        // one change a row can ask for is C8 copied to C9. A row with another result needs a test
        // of its own.
        EXPECT_EQ(ReadFile(file), c.changesFile ? index.CopiedC8ToC9() : before);
    }
}

// Resolve, and @LIST@ and @LIST2@ made the lists' paths.
std::string WithList(std::string text, const std::string& file, const std::string& missing, const std::string& list,
                     const std::string& second = {}) {
    // The order of the two words does not matter: @LIST@ is not found inside @LIST2@, because the
    // character after the T differs. An empty path simply removes its word from the text.
    for (const auto& [word, path] :
         {std::pair{std::string("@LIST@"), list}, std::pair{std::string("@LIST2@"), second}}) {
        // The search goes on behind the path just put in, not at its beginning. A path that itself
        // held the word would otherwise be replaced again and again without end.
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + path.size())) {
            text.replace(at, word.size(), path);
        }
    }
    // The list words are replaced first and the common placeholders last, so a case may mix @LIST@
    // with @FILE@ or @MISSING@ in one word or message.
    return Resolve(text, file, missing);
}

// Replaces the placeholders word by word and keeps the number and order of the words. A path with
// blanks therefore stays one argument.
std::vector<std::string> Resolved(const std::vector<std::string>& args, const std::string& file,
                                  const std::string& missing, const std::string& list, const std::string& second) {
    std::vector<std::string> resolved;
    for (const std::string& arg : args) resolved.push_back(WithList(arg, file, missing, list, second));
    return resolved;
}

// `text` in UTF-16 with its byte-order mark, as Windows PowerShell 5 writes a
// file (little-endian) or as others may.
std::string Utf16(std::u16string_view text, bool littleEndian = true) {
    // The mark tells the reader the byte order: FF FE before little-endian text, FE FF before
    // big-endian text. It is written as raw bytes, since the result is a file's contents and not
    // text to be printed.
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // Works on 16-bit units and not on whole characters. A character beyond U+FFFF passes as its
    // two surrogates, and a lone surrogate passes unchanged, which lets a case build a list that
    // is not valid UTF-16.
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        // U+011A has the low byte 1A and the high byte 01, so it becomes 1A 01 in little-endian
        // order and 01 1A in big-endian order. For plain letters the high byte is zero. The string
        // keeps its length beside its bytes, so these zeros are not lost.
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// Takes the characters as they are, with no conversion of line ends or encoding. The length comes
// from the string, so zero bytes inside UTF-16 text are kept, and an empty text gives an empty
// file.
Bytes AsBytes(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(bytes, bytes + text.size());
}

const std::string kHeaderHint = "; a line beginning with # is skipped";

// A list gives the batch that the same IDs as operands give: the same log,
// message, status and file. A bad line is named and nothing is written.
TEST_F(CliTest, ListsGiveTheBatchOfTheSameOperands) {
    const std::string list = dir / "pairs.csv", second = dir / "more.csv";
    // A case comes in one of two kinds. With operands, the list is checked against a second run
    // that gets the same IDs as words, so no log has to be written out here. Without operands, the
    // list is bad and the message is given in err.
    const struct {
        const char* name;
        std::string text;                   // the list
        std::vector<std::string> args;      // with the list
        std::vector<std::string> operands;  // the same as operands, or none for a bad list
        // Both runs of a case with operands must end with this status. Comparing the two runs
        // alone would not notice if both failed in the same way.
        int status = 0;
        std::string err = {};         // for a bad list
        std::string secondText = {};  // a second list, @LIST2@
    } cases[] = {
        // clang-format off
        {"one pair", "C8 C9\n", {"copy", "@FILE@", "--pairs-from", "@LIST@"}, {"copy", "@FILE@", "C8", "C9"}},
        {"a spreadsheet's", "\xEF\xBB\xBF# remap\r\nC8,C9\r\n\r\nC9;CA\r\n", {"copy", "--pairs-from=@LIST@", "@FILE@"}, {"copy", "@FILE@", "C8", "C9", "C9", "CA"}},
        {"tabs, blanks, no last line end", "C8\tC9\n  0 , 1 ", {"copy", "--dry-run", "@FILE@", "--pairs-from=@LIST@"}, {"copy", "--dry-run", "@FILE@", "C8", "C9", "0", "1"}},
        {"quoted fields", "\"C8\",\"C9\"\r\n\"0\" ; \"1\"\r\n\"190\" \"191\"\n", {"copy", "--dry-run", "@FILE@", "--pairs-from=@LIST@"}, {"copy", "--dry-run", "@FILE@", "C8", "C9", "0", "1", "190", "191"}},
        {"a spreadsheet's empty rows", ",\r\n;;\r\nC8,C9\r\n\"\",\"\"\r\n", {"copy", "--dry-run", "@FILE@", "--pairs-from=@LIST@"}, {"copy", "--dry-run", "@FILE@", "C8", "C9"}},
        {"UTF-16 from Windows PowerShell", Utf16(u"# n\u011A\r\nC8 C9\r\n0,1\r\n"), {"copy", "--dry-run", "@FILE@", "--pairs-from=@LIST@"}, {"copy", "--dry-run", "@FILE@", "C8", "C9", "0", "1"}},
        {"UTF-16, big-endian", Utf16(u"C8;C9\n# \U0001F600\n", false), {"copy", "--dry-run", "@FILE@", "--pairs-from=@LIST@"}, {"copy", "--dry-run", "@FILE@", "C8", "C9"}},
        {"two lists, in their order", "C9 CA\n", {"copy", "--dry-run", "@FILE@", "--pairs-from=@LIST2@", "--pairs-from=@LIST@"}, {"copy", "--dry-run", "@FILE@", "C8", "C9", "C9", "CA"}, 0, "", "C8 C9\n"},
        {"operands first", "C9 CA\n", {"copy", "@FILE@", "C8", "C9", "--pairs-from=@LIST@"}, {"copy", "@FILE@", "C8", "C9", "C9", "CA"}},
        {"a refused pair", "C8 C9\n#\nC8 C9\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {"copy", "@FILE@", "C8", "C9", "C8", "C9"}, 1},
        {"IDs to clear", "C8\n0\n", {"clear", "@FILE@", "--ids-from=@LIST@"}, {"clear", "@FILE@", "C8", "0"}},
        {"IDs to tell", "C8\r\nC9", {"info", "@FILE@", "--ids-from", "@LIST@"}, {"info", "@FILE@", "C8", "C9"}},
        {"one list twice", "C8\n", {"info", "@FILE@", "--ids-from=@LIST@", "--ids-from=@LIST@"}, {"info", "@FILE@", "C8", "C8"}},
        {"records", "C9\n", {"records", "@FILE@", "--ids-from", "@LIST@"}, {"records", "@FILE@", "C9"}},
        {"a lone ID", "C8 C9\nC8\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:2: a line holds one pair, OLD NEW, not 'C8'\n"},
        {"three IDs", "C8 C9 CA\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:1: a line holds one pair, OLD NEW, not 'C8 C9 CA'" + kHeaderHint + "\n"},
        {"an empty field", "C8 C9\nC8,,C9\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:2: a line holds one pair, OLD NEW, not 'C8,,C9'\n"},
        {"a field after the last comma", "C8;C9;\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:1: a line holds one pair, OLD NEW, not 'C8;C9;'" + kHeaderHint + "\n"},
        {"a quote that does not close", "C8 \"C9\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:1: Enter a valid new Animation ID: '\"C9' (hexadecimal, 0 to F9B5B)" + kHeaderHint + "\n"},
        {"a header", "Old ID,New ID\r\nC8,C9\r\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:1: Enter a valid Animation ID: 'Old ID' (hexadecimal, 0 to F9B5B)" + kHeaderHint + "\n"},
        {"a wrong new ID", "C8 C9\r\n# next\r\n0 zz\r\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:3: Enter a valid new Animation ID: 'zz' (hexadecimal, 0 to F9B5B)\n"},
        {"a blank line counted", "C8 C9\n\n0 zz\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:3: Enter a valid new Animation ID: 'zz' (hexadecimal, 0 to F9B5B)\n"},
        {"a line too long", "C8 C9\n" + std::string(5000, 'x') + "\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:2: a line longer than 4096 bytes: '" + std::string(40, 'x') + "'...\n"},
        {"a long ID", "C8 " + std::string(100, '9') + "\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:1: Enter a valid new Animation ID: '" + std::string(40, '9') + "'... (hexadecimal, 0 to F9B5B)" + kHeaderHint + "\n"},
        {"a lone surrogate in UTF-16", Utf16(u"C8 C9\r\n0 1\xD800\r\n"), {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:2: Enter a valid new Animation ID: '1\xEF\xBF\xBD' (hexadecimal, 0 to F9B5B)\n"},
        {"a control character", "193\x01\n", {"clear", "@FILE@", "--ids-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:1: Enter a valid Animation ID: '193\\x01' (hexadecimal, 0 to F9B5B)" + kHeaderHint + "\n"},
        {"a pair to clear", "C8 C9\n", {"clear", "@FILE@", "--ids-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@:1: a line holds one ID, not 'C8 C9'" + kHeaderHint + "\n"},
        {"no pair", "# none yet\n\n", {"copy", "@FILE@", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: @LIST@: no pair in the list\n"},
        {"no ID in two lists", "\n", {"info", "@FILE@", "--ids-from=@LIST@", "--ids-from=@LIST2@"}, {}, 2, "animidx-cli: @LIST@, @LIST2@: no ID in the lists\n", "# none\n"},
        {"a bad line in the second list", "C8\n", {"info", "@FILE@", "--ids-from=@LIST@", "--ids-from=@LIST2@"}, {}, 2, "animidx-cli: @LIST2@:2: Enter a valid Animation ID: 'zz' (hexadecimal, 0 to F9B5B)\n", "C9\nzz\n"},
        {"no list", "", {"info", "@FILE@", "--ids-from=@MISSING@"}, {}, 2, "animidx-cli: cannot read the list '@MISSING@' (@NOFILE@)\n"},
        // Operands first, then each list's lines in order, once the file was found.
        {"a wrong operand before a wrong list", "C8 C9\nzz\n", {"copy", "@FILE@", "zz", "C9", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: pair 1 (zz -> C9): Enter a valid Animation ID: 'zz' (hexadecimal, 0 to F9B5B)\n"},
        {"a wrong line before a list that cannot be read", "zz\n", {"clear", "@FILE@", "C8", "--ids-from=@LIST@", "--ids-from=@MISSING@"}, {}, 2, "animidx-cli: @LIST@:1: Enter a valid Animation ID: 'zz' (hexadecimal, 0 to F9B5B)" + kHeaderHint + "\n"},
        {"no file, and a wrong list", "zz C9\n", {"copy", "@MISSING@", "--pairs-from=@LIST@"}, {}, 3, kNoFile},
        {"no file, and a list that cannot be read", "", {"info", "@MISSING@", "--ids-from=@MISSING@"}, {}, 3, "animidx-cli: Cannot open file @MISSING@ (@NOFILE@)\n"},
        {"a list and no FILE", "C8 C9\n", {"copy", "--pairs-from=@LIST@"}, {}, 2, "animidx-cli: missing operand FILE\n" + kTry},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text goes to the disk as bytes, so that the CR of a line end, the byte-order marks
        // and the control characters of the cases reach the program just as they are written
        // above.
        WriteFile(list, AsBytes(c.text));
        // Written for each case, with nothing in it where the case has no second list. This also
        // clears away what an earlier case left under that name.
        WriteFile(second, AsBytes(c.secondText));
        WriteFile(file, before);
        const Result listed = RunCli(dir, Resolved(c.args, file, missing, list, second));
        // Read now because the file is reset for the second run below. This is the only trace of
        // what the run with the list did to it.
        const Bytes after = ReadFile(file);
        EXPECT_EQ(listed.status, c.status);
        // No operands marks a bad list: there is nothing to compare it with, so its message is
        // checked directly. A bad line must stop the whole batch, including good pairs before it,
        // so the log is empty and the file unchanged.
        if (c.operands.empty()) {
            EXPECT_EQ(listed.out, "");
            EXPECT_EQ(listed.err, WithList(c.err, file, missing, list, second));
            EXPECT_EQ(after, before);
            continue;
        }
        // The second run must start where the first did. If the list's run had already copied C8
        // to C9, the same pair given as operands would be refused because C9 is in use.
        WriteFile(file, before);
        const Result given = RunCli(dir, Resolved(c.operands, file, missing, list, second));
        EXPECT_EQ(listed.out, given.out);
        EXPECT_EQ(listed.err, given.err);
        EXPECT_EQ(listed.status, given.status);
        EXPECT_EQ(after, ReadFile(file));
    }
}

// A list that cannot be read, as a folder, is named with the system's
// cause, never read as an empty list.
TEST_F(CliTest, AFolderIsNoList) {
    // A relative and an absolute path to a folder. An ID is given as an operand as well, so a
    // folder wrongly taken for an empty list would let the command succeed and the test would
    // notice.
    for (const std::string& folder : {std::string("."), dir.path().string()}) {
        SCOPED_TRACE(folder);
        const Result result = RunCli(dir, {"info", file, "C8", "--ids-from=" + folder});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // Only the beginning is compared, up to the opening bracket, because the cause behind it
        // is worded by the system and differs between systems.
        EXPECT_TRUE(result.err.starts_with("animidx-cli: cannot read the list '" + folder + "' (")) << result.err;
    }
}

// A list on standard input is read as bytes, as one from a file: on Windows
// too, where text would end at the byte 1A (of U+011A in UTF-16) and lose
// its CRs.
TEST_F(CliTest, AListOnStandardInputIsReadAsBytes) {
    const std::string list = dir / "pairs.txt";
    // The comment line with U+011A stands before the only pair. If reading ended at its byte 1A,
    // the pair would never be seen and the copy could not happen, so the file's contents below
    // show whether all bytes arrived.
    WriteFile(list, AsBytes(Utf16(u"# \u011A\r\nC8,C9\r\n")));
    // The name "-" means standard input, which the run takes from the list file. The path of that
    // file is not among the program's words.
    const Result result = RunCli(dir, {"copy", file, "--pairs-from=-"}, {.input = list});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(file), index.CopiedC8ToC9());
}

// records prints each record of a block that lies inside the file, with
// its number, offset and bytes as the file holds them.
TEST_F(CliTest, RecordsShowTheBytesOfEachBlock) {
    // 3E8 is ID 1000, which lies beyond the end of this file. It stands between two good IDs to
    // show that it adds no line, gives no message and does not keep the block after it from being
    // printed.
    const Result result = RunCli(dir, {"records", file, "C8", "3E8", "191"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string expected;
    // The IDs 200 and 401 are C8 and 191 in decimal, in the order in which the command gets them.
    // Nothing is expected for 3E8, so a line printed for it fails the comparison of the whole
    // text.
    for (const AnimationId id : {AnimationId{200}, AnimationId{401}}) {
        const AnimationBlock block = BlockOf(id);
        for (std::int64_t number = 0; number < block.recordCount; ++number) {
            // A record has 12 bytes. C8's block begins at 264000, so its record 1 begins at
            // 264012, and its 65 records fill the 780 bytes up to the block of C9.
            const std::int64_t offset = block.ByteOffset() + number * 12;
            std::string bytes;
            for (std::int64_t at = offset; at < offset + 12; ++at) {
                static constexpr char kDigits[] = "0123456789ABCDEF";
                // Taken from the contents the fixture wrote and not from the program's output, so
                // the expectation does not depend on the code under test.
                const auto byte = std::to_integer<unsigned>(before[static_cast<std::size_t>(at)]);
                // The upper four bits give the first digit and the lower four the second: the byte
                // B9 becomes B and then 9. The blank goes before each byte but the first, so the
                // line has none at its end.
                bytes += std::string(at > offset ? " " : "") + kDigits[byte >> 4] + kDigits[byte & 0xF];
            }
            // The ID is printed in hexadecimal, as the user types it, while the record's number
            // and its offset in the file are decimal. Tabs part the fields, since the bytes are
            // themselves parted by blanks.
            expected += FormatAnimationId(id) + "\t" + std::to_string(number) + "\t" + std::to_string(offset) + "\t" +
                        bytes + "\n";
        }
    }
    EXPECT_EQ(result.out, expected);
}

// Where the file ends decides what lies beyond it, to the byte: C8's marker
// (in use) ends at 264004, C9's (free) at 264784 and its first record at
// 264792.
TEST_F(CliTest, TheFilesEndToTheByte) {
    // The part of info's line that does not depend on the file's length: number, band, first
    // record, offset and size follow from the ID alone. Each case adds the last field, which does
    // depend on it.
    const std::string c9 = "C9\t201\tlow\t22065\t264780\t780\t";
    const std::string beyond =
        "animidx-cli: New Animation ID is in use!: The new Animation ID is already in use! (it "
        "lies beyond the end of the file)\n";
    // The sizes come in neighbouring pairs around a border. C9 begins at 264780 and its marker
    // takes 4 bytes, so 264784 is the smallest file that holds the marker, while at 264783 one
    // byte is missing and the ID counts as beyond the end.
    const struct {
        std::size_t size;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
        bool copied = false;  // C8's block copied to C9, the file grown to hold it
    } cases[] = {
        // clang-format off
        {264784, {"info", "@FILE@", "C9"}, 0, c9 + "free-partial\n", ""},
        {264783, {"info", "@FILE@", "C9"}, 0, c9 + "beyond-end\n", ""},
        {264784, {"copy", "@FILE@", "C8", "C9"}, 0, kCopyLines + "Wrote 780 bytes of index-data to cID 201\n", "", true},
        {264783, {"copy", "@FILE@", "C8", "C9"}, 1, kChecking + "\n", beyond},
        {264004, {"copy", "@FILE@", "0", "C8"}, 1, kChecking + "\n", kInUse},
        {264003, {"copy", "@FILE@", "0", "C8"}, 1, kChecking + "\n", beyond},
        {264784, {"clear", "@FILE@", "C9"}, 0, "cID 201 is already free\n", ""},
        {264783, {"clear", "@FILE@", "C9"}, 1, "", "animidx-cli: ID C9: Error: The Animation ID lies beyond the end of anim.idx!\n"},
        {264791, {"records", "@FILE@", "C9"}, 0, "", ""},
        {264792, {"records", "@FILE@", "C9"}, 0, "C9\t0\t264780\tFF FF FF FF " + kMore, ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += " " + arg;
        SCOPED_TRACE(std::to_string(c.size) + " bytes:" + line);
        // Keeps the first bytes of the normal contents up to the size of the case. The size must
        // not be greater than that of the full contents, or the range would run past their end.
        const Bytes cut(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(c.size));
        WriteFile(file, cut);

        const Result result = RunCli(dir, Resolved(c.args, file, missing, {}, {}));

        EXPECT_EQ(result.status, c.status);
        ExpectText(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // In the case that copies, the file ends at 264784, but C9's block needs the bytes up to
        // 265560, so the copy has to make the file longer. In the other cases even a refused
        // command must leave the cut file at its exact length.
        EXPECT_EQ(ReadFile(file), c.copied ? Copied(cut, 264000, 264780, 780) : cut);
    }
    WriteFile(file, before);
}

// A backup holds the file as it was before the copy; one that cannot be
// made refuses the copy, and the file and its folder stay as they were.
TEST_F(CliTest, ABackupKeepsTheFileBeforeTheCopyOrRefusesIt) {
    // No numbered backup exists yet, so this one gets the number 1. The name is checked below
    // together with its contents, which must be those from before the copy.
    const Result kept = RunCli(dir, {"copy", "--backup=numbered", file, "C8", "C9"});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(ReadFile(file), index.CopiedC8ToC9());
    EXPECT_EQ(ReadFile(file + ".~1~"), before);

    WriteFile(file, before);
    // A folder under the name of the backup makes the backup impossible whatever rights the user
    // has, so the test does not depend on who runs it.
    std::filesystem::create_directory(PathFromUtf8(file + "~"));  // where the simple backup would go
    // The run's own output files aside.
    const auto contents = [&] {
        // Keeps only the entries whose names begin with that of the index file. The numbered
        // backup of the first half and the blocking folder stay in the picture, so the comparison
        // also notices if either of them changes.
        FolderContents held = ContentsOf(dir.path());
        std::erase_if(held, [&](const auto& entry) { return !entry.first.starts_with("anim.idx"); });
        return held;
    };
    // Taken after the file was reset and the folder made, so that the refused run is the only
    // thing that happens between this state and the one it is compared with.
    const FolderContents was = contents();
    const Result refused = RunCli(dir, {"copy", "--backup=simple", file, "C8", "C9"});
    EXPECT_EQ(refused.status, 1);
    // The first line of the log is out before the backup fails, which shows that the new ID is
    // checked first. A copy that is refused for its IDs has no need of a backup.
    EXPECT_EQ(refused.out, kChecking + "\n");
    EXPECT_TRUE(refused.err.starts_with("animidx-cli: Error: Could not make a backup of anim.idx! (")) << refused.err;
    EXPECT_EQ(contents(), was);
}

// Standard output and error in one file read in the order of events: the
// log, then the message that ends the command.
TEST_F(CliTest, TheLogComesBeforeTheMessage) {
    // Each case names the command, the file and at least one pair, since the trace below reads the
    // words at positions 2 and 3. A shorter list of words would be read past its end.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string both;
    } cases[] = {
        {{"copy", "@FILE@", "C8", "CD"}, 1, kChecking + "\n" + kInUse},
        {{"copy", "@FILE@", "C8", "C9", "C8", "C9"},
         1,
         kChecking + "\nanimidx-cli: pair 2 (C8 -> C9): New Animation ID is in use!: The new Animation ID is already "
                     "in use!\n"},
        {{"copy", "@FILE@", "3E8", "C9"},
         1,
         kChecking + "\nCreature is a Human or an Accessoire\nanimidx-cli: Error: The old Animation ID lies beyond the "
                     "end of anim.idx!\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(Resolve(arg, file, missing));
        SCOPED_TRACE(args.front() + " " + args[2] + " " + args[3]);
        // Both streams go into one file, so out holds them as they arrived. With separate files
        // each text could be right and the order still wrong, for instance if the log were kept
        // back until the program ends.
        const Result result = RunCli(dir, args, {.merged = true});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.both);
    }
    // The open fails after the first line, which stays, as in the window.
    const IndexFile holder(file);
    // The holder keeps the file open during this run, so the command cannot open it and ends with
    // 3. A missing file has the same status but is noticed before the log begins, as the rows of
    // the big table show.
    const Result held = RunCli(dir, {"copy", file, "C8", "C9"}, {.merged = true});
    EXPECT_EQ(held.status, 3);
    EXPECT_EQ(held.out,
              kChecking + "\nanimidx-cli: Cannot open file " + file + " (the file is open in another program)\n");
}

// clear writes FF FF FF FF over each ID's marker and nothing else, checks
// every ID before it writes, and takes an ID already free as it is.
TEST_F(CliTest, ClearMakesIdsFreeAgain) {
    // The last field lists the IDs whose markers must change. It is empty for a dry run, for IDs
    // already free and for each refusal, and those cases then demand an unchanged file.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
        std::vector<AnimationId> cleared;
    } cases[] = {
        // clang-format off
        {"an ID in use", {"clear", "@FILE@", "C8"}, "Cleared cID 200: its first record began B9 C0 C7 CE\n", "", 0, {200}},
        {"an ID already free", {"clear", "@FILE@", "C9"}, "cID 201 is already free\n", "", 0, {}},
        {"several IDs, one twice", {"clear", "@FILE@", "C8", "0", "C9", "c8"}, "Cleared cID 200: its first record began B9 C0 C7 CE\nCleared cID 0: its first record began 00 07 0E 15\ncID 201 is already free\ncID 200 is already free\n", "", 0, {200, 0}},
        {"a dry run", {"clear", "--dry-run", "@FILE@", "C8", "C9"}, "Dry run: would clear cID 200, whose first record begins B9 C0 C7 CE; nothing was written\ncID 201 is already free\n", "", 0, {}},
        {"an ID beyond the end", {"clear", "@FILE@", "C8", "3E8"}, "", "animidx-cli: ID 3E8: Error: The Animation ID lies beyond the end of anim.idx!\n", 1, {}},
        {"an invalid ID", {"clear", "@FILE@", "C8", "zz"}, "", "animidx-cli: " + Invalid(kOld, "zz"), 2, {}},
        {"no ID", {"clear", "@FILE@"}, "", "animidx-cli: missing operand ID\n" + kTry, 2, {}},
        {"no file", {"clear", "@MISSING@", "C8"}, "", kNoFile, 3, {}},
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
        // The expected file is built from the original by marking only the listed IDs. In the case
        // that names C8 twice, the second time finds the ID already free, so it appears once in
        // the list and gets a different line in the output.
        Bytes expected = before;
        for (AnimationId id : c.cleared) MarkEmpty(expected, id);
        EXPECT_EQ(ReadFile(file), expected);
    }
}

// The way back from a mistaken copy: clear the new ID, and the same copy can
// be made again.
TEST_F(CliTest, AClearedCopyCanBeMadeAgain) {
    // The later steps make sense only if this copy worked and the next one is refused because C9
    // is now in use. That is why both are asserted and end the test when they fail.
    ASSERT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 0);
    ASSERT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 1);
    const Result cleared = RunCli(dir, {"clear", file, "C9"});
    EXPECT_EQ(cleared.status, 0);
    // Starts from the copied file, not from the original: clear touches only the 4 bytes of the
    // marker, so the rest of C9's block still holds what came from C8.
    Bytes expected = index.CopiedC8ToC9();
    MarkEmpty(expected, 201);
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(RunCli(dir, {"info", file, "C9"}).out, "C9\t201\tlow\t22065\t264780\t780\tfree\n");
    EXPECT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 0);
    // The second copy must give the same file as the first, although it was written over a block
    // that held the old copy's data and not the original contents.
    EXPECT_EQ(ReadFile(file), index.CopiedC8ToC9());
}

// The way back from a mistake that later changes followed: restore takes
// back only the IDs named, from the backup the mistake made, and keeps the
// rest; run again, it finds nothing to do.
TEST_F(CliTest, RestoreTakesBackOnlyTheIdsNamed) {
    // Two IDs are cleared here but only C8 is restored later. ID 0 then shows whether restore
    // leaves alone what it was not asked for, even though the backup holds a different state of
    // it.
    ASSERT_EQ(RunCli(dir, {"clear", "--backup=simple", file, "C8", "0"}).status, 0);  // the mistake
    ASSERT_EQ(RunCli(dir, {"copy", file, "C9", "CA"}).status, 0);                     // a later change
    // The state with both the mistake and the later change in it. It is what restore must preserve
    // outside C8's block.
    const Bytes later = ReadFile(file);
    const std::string backup = file + "~";
    // The later copy was made without a backup option, so the simple backup is still the one from
    // the mistake. If it had been replaced, restoring from it would bring back a file that was
    // already wrong.
    ASSERT_EQ(ReadFile(backup), before);

    const Result restored = RunCli(dir, {"restore", file, "--from=" + backup, "C8"});

    EXPECT_EQ(restored.status, 0);
    // One record of 65 differs because clear wrote over 4 bytes only, and these lie in the block's
    // first record. The 65 comes from 780 bytes of 12 each.
    EXPECT_EQ(restored.out, "Restored cID 200 from the backup: 1 of its 65 records differed; it is now in use\n");
    EXPECT_EQ(restored.err, "");
    Bytes expected = later;
    // Only the bytes from 264000 to 264003 come back, the marker that was cleared. The missing
    // marker of ID 0 and the change to CA remain as they are in the later state.
    std::copy(before.begin() + 264000, before.begin() + 264004, expected.begin() + 264000);
    EXPECT_EQ(ReadFile(file), expected);
    // The backup option names the very file that is being restored from. If a run with nothing to
    // do made a backup all the same, it would write over that file, and the last check of this
    // test would fail.
    const Result again = RunCli(dir, {"restore", "-q", "--backup=simple", file, "--from", backup, "C8"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(ReadFile(backup), before);  // nothing written, no backup made
}

// A new ID past the end: refused until extend makes room, then copied.
TEST_F(CliTest, ExtendMakesRoomForNewIds) {
    // ID 402 has the last block of the file, from 424200 to 426300, so 403 would begin exactly at
    // the end. It is the nearest ID that needs more room.
    const std::string newId = "193";  // 403, just past the end of the file
    ASSERT_EQ(RunCli(dir, {"copy", file, "190", newId}).status, 1);
    const Result extended = RunCli(dir, {"extend", "--backup=numbered", file, newId});
    EXPECT_EQ(extended.status, 0);
    // One human block of 175 records is 2100 bytes, which takes the file from 426300 to 428400.
    // The order of the lines matters too: the backup is reported before the change it protects
    // against.
    EXPECT_EQ(extended.out, "Kept a backup of anim.idx in " + file + ".~1~\n"
                            "Extended anim.idx from 426300 to 428400 bytes, every record added free\n"
                            "cID 403 now lies in the file, free\n");
    // The first record of the new block is 35525, and 35525 times 12 is 426300, the old length of
    // the file. The state free shows that the added marker can be copied over.
    EXPECT_EQ(RunCli(dir, {"info", file, newId}).out, "193\t403\thuman\t35525\t426300\t2100\tfree\n");
    EXPECT_EQ(ReadFile(file + ".~1~"), before);
    EXPECT_EQ(RunCli(dir, {"copy", file, "190", newId}).status, 0);
    // The expectation starts from the contents before the extension. The copied block of 190 fills
    // all 2100 added bytes, so nothing is left of the free records that extend wrote.
    EXPECT_EQ(ReadFile(file), Copied(before, 420000, 426300, 2100));
}

// Text with every run of blanks and line ends made one blank, as a reader
// takes a wrapped paragraph.
std::string Flowed(const std::string& text) {
    std::string flowed;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r';
        // A blank is added only behind a character that is not one, so a run becomes a single
        // blank and blanks at the beginning vanish. One blank can remain at the end, which a
        // caller has to take off if it matters.
        if (!blank || (!flowed.empty() && flowed.back() != ' ')) flowed += blank ? ' ' : c;
    }
    return flowed;
}

// Where the text of each row of the status table begins; npos for a status
// alone on its line.
std::vector<std::size_t> StatusTextColumns(const std::string& help) {
    // The line end belongs to the text searched for, so a mention of the words within a sentence
    // is not taken for the heading of the table.
    const std::string heading = "Exit status:\n";
    const std::size_t table = help.find(heading);
    // Without the heading the result is empty. The caller compares the number of columns with the
    // number of rows it expects, so a help that lost its table does not pass.
    if (table == std::string::npos) return {};
    std::vector<std::size_t> columns;
    std::istringstream lines(help.substr(table + heading.size()));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        // A row begins with exactly two blanks. A third one means that the line continues the text
        // of the row above, which has no status and must not be counted.
        if (!line.starts_with("  ") || line.size() < 3 || line[2] == ' ') continue;  // a row's next line
        const std::size_t statusEnd = line.find(' ', 2);
        // In a line of two blanks, the status 0, two more blanks and a text, the status ends at
        // column 3 and the text begins at column 5. Where no blank follows the status there is no
        // text beside it, and npos is passed on as the sign for that.
        columns.push_back(statusEnd == std::string::npos ? statusEnd : line.find_first_not_of(' ', statusEnd));
    }
    return columns;
}

// diff after a batch made with a backup lists what the batch did, by IDs
// given (ranges too, and from a list) or by every ID either file addresses,
// including where one file is longer.
TEST_F(CliTest, DiffListsWhatABatchChanged) {
    // C8 is a low block with 65 records and 191 a human one with 175. The copy to 191 therefore
    // changes only its first 65 records, and diff must report 65 there and not 175.
    ASSERT_EQ(RunCli(dir, {"copy", "-b", file, "C8", "C9", "C8", "191"}).status, 0);
    const std::string backup = file + "~", shorter = dir / "shorter.idx", list = dir / "ids.txt";
    Bytes cut = index.before;
    // ID 191 begins at 422100, so the file ends at 423305, after 100 whole records and 5 bytes of
    // the next. That leaves 75 of its 175 records missing or incomplete, the number diff must
    // give, while 192 lies wholly past the end.
    cut.resize(static_cast<std::size_t>(BlockOf(0x191).ByteOffset() + 12 * 100 + 5));
    WriteFile(shorter, cut);
    // The range also takes in C7 and C8, which the batch did not change. They must not appear in
    // the output, so the result is the same as when all IDs are compared.
    WriteFile(list, AsBytes("C7-C9\n191\n"));
    const std::string c9 = "C9\tfree\tin-use\t65\n", human = "191\tfree\tin-use\t65\n";  // only C8's 65 records
    // The status tells whether the files differ: 1 when a line was printed and 0 when none was.
    // The cases also fix the order, which follows the IDs as given: 191 before C9 when asked so,
    // and C9 twice when it is named twice.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"diff", backup, file}, 1, c9 + human},
        {{"diff", file, backup, "191", "C9", "C8"}, 1, "191\tin-use\tfree\t65\nC9\tin-use\tfree\t65\n"},
        {{"diff", backup, file, "C0-C8", "192"}, 0, ""},
        {{"diff", backup, file, "--ids-from", list}, 1, c9 + human},
        {{"diff", backup, file, "C9-C9", "--ids-from=" + list}, 1, c9 + c9 + human},
        // The shorter file's IDs from 191 on lie partly or wholly past its end.
        {{"diff", shorter, backup, "190-192"}, 1, "191\tfree-partial\tfree\t75\n192\tbeyond-end\tin-use\t175\n"},
        {{"diff", backup, shorter}, 1, "191\tfree\tfree-partial\t75\n192\tin-use\tbeyond-end\t175\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += " " + arg;
        SCOPED_TRACE(line);
        const Result result = RunCli(dir, c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

// The help's status table, flowed: from its heading to the first empty line.
std::string StatusSection(const std::string& help) {
    const std::size_t table = help.find("Exit status:\n");
    if (table == std::string::npos) return {};
    // The table may be the last part of a help, with no empty line behind it. The section then
    // reaches to the end of the text.
    const std::size_t end = help.find("\n\n", table);
    std::string flowed = Flowed(help.substr(table, end == std::string::npos ? end : end - table));
    // Flowed leaves a blank for a line end at the close of the section. The expected text is
    // joined with blanks only between its parts, so that last one has to go.
    if (flowed.ends_with(' ')) flowed.pop_back();
    return flowed;
}

// Every help tells the statuses from the one table, each command's only the
// rows that can happen to it, the program's every row with the commands it
// concerns; and the highest ID from the core's, where IDs are taken.
TEST_F(CliTest, HelpDocumentsTheOutputAndStatuses) {
    // A null pointer stands for the program's own help. The loop below tests the pointer wherever
    // the two kinds of help differ, and must not read a name or synopsis through it before that.
    std::vector<const cli::Command*> helps = {nullptr};  // the program's, then each command's
    for (const cli::Command& command : cli::kCommands) helps.push_back(&command);
    for (const cli::Command* command : helps) {
        const std::string name = command ? std::string(command->name) : "";
        SCOPED_TRACE(name);
        std::vector<std::string> args = {"--help"};
        if (command) args.insert(args.begin(), name);
        const Result result = RunCli(dir, args);
        EXPECT_EQ(result.status, 0);
        // Each help begins with its own synopsis; the program's holds every one.
        for (const cli::Command& other : cli::kCommands) {
            const std::string synopsis = "animidx-cli " + std::string(other.name) + " [OPTION]... " +
                                         std::string(other.synopsis) + "\n";
            // The addresses can be compared because both loops refer to the entries of the one
            // command table and not to copies. Storing commands by value in helps would make this
            // test false for all of them.
            if (command == &other) {
                EXPECT_TRUE(result.out.starts_with("Usage: " + synopsis)) << result.out;
            }
            if (!command) {
                EXPECT_NE(result.out.find(synopsis), std::string::npos) << synopsis;
            }
        }
        // Gives both kinds of help the same form: one command is a span of length 1, and the
        // program's help concerns the whole table. The rows can then be chosen by one rule.
        const std::span<const cli::Command> concerned = command ? std::span(command, 1) : cli::kCommands;
        std::string statuses = "Exit status:";
        std::size_t rows = 0;
        // The expected section is put together in the order of the table, so the help must have
        // the right rows with the right texts and also in the same order.
        for (const cli::EndingRow& row : cli::AllEndings()) {
            const bool ends = std::any_of(concerned.begin(), concerned.end(),
                                          [&row](const cli::Command& c) { return cli::CanEnd(c, row); });
            if (!ends) continue;
            // The last argument is true for the program's help only, where the text has to say
            // which commands a row concerns. In the help of a single command that would tell the
            // reader nothing.
            statuses += " " + std::to_string(row.status) + " " + cli::StatusSays(concerned, row, !command);
            ++rows;
        }
        EXPECT_EQ(StatusSection(result.out), statuses);
        const bool takesIds = !command || command->more;
        // Compared with a truth value so that it works both ways: a help where IDs are taken must
        // give the range, and one where none are, such as that of free, must not.
        EXPECT_EQ(Flowed(result.out).find("from 0 to " + FormatAnimationId(kLastAddressableId) + ";") !=
                      std::string::npos,
                  takesIds);
        // One column for the texts of all rows, each beside its status.
        const std::vector<std::size_t> columns = StatusTextColumns(result.out);
        EXPECT_EQ(columns.size(), rows) << result.out;
        // A set keeps equal values once, so a size of 1 means that all texts begin in the same
        // column. An empty table gives 0 and fails as well.
        EXPECT_EQ(std::set<std::size_t>(columns.begin(), columns.end()).size(), 1u) << result.out;
        // Needed beside the check above: if each status stood alone on its line, all columns would
        // be npos, equal to each other, and the set would still have the size 1.
        EXPECT_EQ(std::count(columns.begin(), columns.end(), std::string::npos), 0) << result.out;
        // The program's help ends with where to report bugs and the home page.
        const std::string end = "\nReport bugs to: " ANIMIDX_BUGS "\nanimidx-cli home page: <" ANIMIDX_HOMEPAGE ">\n";
        EXPECT_EQ(result.out.ends_with(end), !command) << result.out;
    }
    // The statuses each command's help lists, in order.
    const struct {
        const char* command;
        std::string statuses;
    } lists[] = {
        {"copy", "0 1 1 1 2 2 2 3 3 4 5"}, {"clear", "0 1 1 1 2 2 2 3 3 4 5"}, {"info", "0 1 1 2 2 2 3 3"},
        {"records", "0 1 1 2 2 2 3 3"},   {"free", "0 1 1 2 3 3"},             {"diff", "0 1 2 2 2 2 3 3"},
    };
    for (const auto& [command, expected] : lists) {
        SCOPED_TRACE(command);
        std::string statuses;
        const std::string help = RunCli(dir, {command, "--help"}).out;
        // A help without the heading makes find return npos, for which substr throws, so the test
        // fails instead of passing with an empty list.
        std::istringstream lines(help.substr(help.find("Exit status:\n")));
        // Reads to the end of the help and does not stop at the empty line after the table. A
        // later line that begins with exactly two blanks would therefore be counted as a status
        // too.
        for (std::string line; std::getline(lines, line);) {
            if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ') {
                statuses += (statuses.empty() ? "" : " ") + line.substr(2, line.find(' ', 2) - 2);
            }
        }
#ifdef _WIN32
        // On Windows there is one more row, the status of a program ended by Ctrl+C. It is
        // 0xC000013A, which reads as -1073741510 when taken as a signed number of 32 bits.
        EXPECT_EQ(statuses, expected + " -1073741510");
#else
        EXPECT_EQ(statuses, expected);
#endif
    }
    // The program's help names the commands that hold signals while they
    // write, and those that end as cat does, as a list is written.
    const std::string program = Flowed(RunCli(dir, {"--help"}).out);
    // Gives the text from one phrase up to the next, the first phrase included. It is empty when
    // the first is not found, so the checks on it fail, and it runs to the end of the help when
    // only the second is missing.
    const auto between = [&program](const std::string& from, const std::string& to) {
        const std::size_t at = program.find(from);
        return at == std::string::npos ? std::string() : program.substr(at, program.find(to, at) - at);
    };
    const std::string writers = between("except while ", " writes:"), readers = between(". info, ", " whose reader");
    const std::size_t lastOr = writers.rfind(" or ");
    EXPECT_TRUE(writers.starts_with("except while copy") && writers.find("clear") != std::string::npos) << writers;
    // The names must read as a list in a sentence, with commas between them and "or" before the
    // last. A comma behind the last "or" would mean that the word was put in the wrong place.
    EXPECT_TRUE(lastOr != std::string::npos && writers.find(", ", lastOr) == std::string::npos) << writers;
    // Only where a closed pipe raises a signal.
    if (kIgnoredSignals.begin() != kIgnoredSignals.end()) {
        EXPECT_NE(readers.find(", records, free and diff"), std::string::npos) << readers;
    }
    // What a command that only reads says nothing of: backups, dry runs, signals held.
    for (const char* reader : {"info", "records", "free", "diff"}) {
        SCOPED_TRACE(reader);
        const std::string help = RunCli(dir, {reader, "--help"}).out;
        // The words are looked for anywhere in the text, as parts of longer words too, and with
        // their exact case. A new sentence in one of these helps that uses "catalog" would fail
        // because of "log".
        for (const char* word : {"backup", "VERSION_CONTROL", "dry-run", "SIGTERM", "log"}) {
            EXPECT_EQ(help.find(word), std::string::npos) << word;
        }
    }
}

// The help of a command that keeps backups names every control by all its
// names, and the suffix a simple backup takes when none is given.
TEST_F(CliTest, HelpNamesEveryBackupControl) {
    for (const char* command : {"copy", "clear"}) {
        SCOPED_TRACE(command);
        // The help is flowed first, so the long sentence can be compared as a whole wherever its
        // lines are broken. A change of the line width does not disturb this test, but a change of
        // the wording does.
        const std::string help = Flowed(RunCli(dir, {command, "--help"}).out);
        EXPECT_NE(help.find("CONTROL names the backup: none or off (none), numbered or t (FILE.~N~), existing or nil "
                            "(numbered where numbered backups exist, simple otherwise), simple or never (FILE and the "
                            "suffix)."),
                  std::string::npos)
            << help;
        EXPECT_NE(help.find("the suffix when -S is not given (~ when unset)"), std::string::npos) << help;
    }
}

TEST_F(CliTest, LocksAgainstTheWindowAndEachOther) {
    {
        // Lives until the end of the inner block and is closed there. The second half of the test
        // needs that, since it opens the file for reading and expects another reader to get in
        // beside it.
        IndexFile writer(file);  // as the window holds it during a copy
        const Result copy = RunCli(dir, {"copy", file, "C8", "C9"});
        EXPECT_EQ(copy.status, 3);
        EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + " (the file is open in another program)\n");
        // Commands that only read are refused as well while another program has the file open for
        // writing, so they cannot print a block that is half old and half new.
        EXPECT_EQ(RunCli(dir, {"info", file, "C8"}).status, 3);
        EXPECT_EQ(RunCli(dir, {"free", file}).status, 3);
        // ID texts are checked before the file is opened, in a batch as in a
        // single copy, and by every command.
        const Result invalid = RunCli(dir, {"copy", file, "C8", "C9", "0", "xyz"});
        // The status is 2 although the file is held, so the wrong ID is found before the open is
        // tried. For a missing file it is the other way round, with 3 reported first: existence is
        // checked, then the IDs, then the file is opened.
        EXPECT_EQ(invalid.status, 2);
        EXPECT_EQ(invalid.err, "animidx-cli: pair 2 (0 -> xyz): " + Invalid(kNew, "xyz"));
        for (const char* command : {"clear", "info", "records"}) {
            SCOPED_TRACE(command);
            const Result id = RunCli(dir, {command, file, "xyz"});
            EXPECT_EQ(id.status, 2);
            EXPECT_EQ(id.err, "animidx-cli: " + Invalid(kOld, "xyz"));
        }
    }
    // Readers can share the file, so free succeeds next to this one, while copy needs to write and
    // is refused with 3. The file's contents are checked last to show that the refused copy left
    // no trace.
    IndexFile reader(file, IndexFile::Access::ReadOnly);
    EXPECT_EQ(RunCli(dir, {"free", file, "--band", "high"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 3);
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(CliTest, PathsWithBlanksAndNonAsciiLetters) {
    std::filesystem::create_directory(dir / "mes données");
    // Blanks test how the words are passed on, and the letters outside ASCII test how the path is
    // converted. They stand in both the folder's and the file's name.
    const std::string odd = dir / "mes données/anim ø.idx";
    std::filesystem::copy_file(dir / "anim.idx", dir / "mes données/anim ø.idx");
    const Result result = RunCli(dir, {"copy", odd, "C8", "C9"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(odd), index.CopiedC8ToC9());
    // The message must show the path in its own letters. The escaping used for control characters
    // in a wrong word must not touch letters such as é and ø.
    EXPECT_EQ(
        RunCli(dir, {"info", dir / "mes données/gone ø.idx", "C9"}).err,
        "animidx-cli: Cannot open file " + (dir / "mes données/gone ø.idx").string() + " (" + NoSuchFile() + ")\n");
}

}  // namespace
}  // namespace animidx
