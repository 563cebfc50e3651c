// The backup a copy or a clear keeps before it writes: cp's names, made only
// when the batch writes, whole before the first write, and a backup that
// fails refuses the batch and leaves the file and its folder as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CopyBatch.h"
#include "FaultyFile.h"
#include "FolderContents.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

using namespace animidx::testing;
using State = Outcome::State;

// Checks the naming rule by itself through BackupNameFor, then runs real copies and clears on a
// fresh standard index in a temporary folder. RunWithBackup turns a table's Batch value into such
// a call, with faults injected through the opener, and gathers its lines in a LineLog. The tests
// then compare the outcome, the log and the contents of the whole folder with what the case
// expects, so a stray or missing file shows up as well as a wrong byte. One test looks at the
// folder in the middle of a batch, through a hook that runs before a write.
constexpr BackupRequest kNumbered{BackupControl::Numbered};
constexpr BackupRequest kExisting{BackupControl::Existing};
const BackupRequest kSimple{BackupControl::Simple};

// A name a rule reads as a numbered backup of anim.idx, or one it must not.
TEST(BackupTest, NamesAsCpNamesThem) {
    // On Windows preferred_separator is a wide character, hence the cast to char. There it is a
    // backslash; on POSIX it is the slash that the case before it already tries.
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
    // A suffix that could not end a plain file name falls back to "~". The one with a NUL is built
    // with its length, 2, because a plain literal would stop at the NUL and be empty. The highest
    // number counts, not how many there are: 1 and 3 give 4. The number 99999999999999999999 is
    // past what 64 bits hold, so the next one, with 21 digits, can't come from an ordinary
    // integer. A zero, a leading zero or a missing closing tilde keeps a name from counting.
    const struct {
        const char* name;
        std::vector<std::string> beside;  // in the folder besides anim.idx
        BackupRequest request;
        // No value means that no backup is to be made, which is not the same as an empty suffix.
        std::optional<std::string> backup;  // after the file's path
        bool numbered = false;
    } cases[] = {
        {"none", {"anim.idx.~1~"}, {BackupControl::None}, std::nullopt},
        {"simple, with cp's suffix", {"anim.idx.~1~"}, kSimple, "~"},
        {"simple, with a suffix of its own", {}, {BackupControl::Simple, ".bak"}, ".bak"},
        {"an empty suffix", {}, {BackupControl::Simple, ""}, "~"},
        {"a suffix that leads into a folder", {}, {BackupControl::Simple, "/x"}, "~"},
        {"a suffix with the system's separator", {}, {BackupControl::Simple, "a" + separator + "b"}, "~"},
        {"a suffix that a NUL would cut off", {}, {BackupControl::Simple, std::string("\0x", 2)}, "~"},
        {"numbered, the first", {}, kNumbered, ".~1~", true},
        {"numbered, above the highest, gaps left as they are",
         {"anim.idx.~1~", "anim.idx.~3~"},
         kNumbered,
         ".~4~",
         true},
        {"numbered, compared as numbers", {"anim.idx.~9~", "anim.idx.~10~", "anim.idx.~2~"}, kNumbered, ".~11~", true},
        {"numbered, of any length", {"anim.idx.~99999999999999999999~"}, kNumbered, ".~100000000000000000000~", true},
        {"numbered, not taken in by other names",
         {"anim.idx.~0~", "anim.idx.~07~", "anim.idx.~5a~", "anim.idx.~~", "anim.idx.~6", "anim.idxx.~8~", "other.~9~",
          "anim.idx~"},
         kNumbered,
         ".~1~",
         true},
        {"existing, without numbered backups", {"anim.idx~", "anim.idx.~0~"}, kExisting, "~"},
        {"existing, with a numbered backup", {"anim.idx.~2~"}, kExisting, ".~3~", true},
        {"existing, with a suffix of its own", {}, {BackupControl::Existing, ".old"}, ".old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, or the numbered names of one would raise the number expected
        // in the next.
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteFile(path, Pattern(24));
        for (const std::string& name : c.beside) WriteFile(dir / name, Pattern(12));

        const std::optional<BackupName> named = BackupNameFor(path, c.request);

        // Stops the case when only one side has a name, so that both can be dereferenced below.
        ASSERT_EQ(named.has_value(), c.backup.has_value());
        if (!named) continue;
        EXPECT_EQ(named->path, path + *c.backup);
        EXPECT_EQ(named->numbered, c.numbered);
    }
}

// In decimal C8 is 200 and C9 is 201. Copying C8 onto itself is refused, and 201 is already free
// in the standard index, so these two give batches that end without a write.
enum class Batch { CopyC8ToC9, CopyC8ToC8, Clear200, Clear201 };

Outcome RunWithBackup(Batch batch, const std::string& path, LineLog& log, BatchMode mode, const BackupRequest& request,
                      const Faults& faults = {}) {
    const IndexFileOpener open = FaultyOpener(faults);
    switch (batch) {
        case Batch::CopyC8ToC9: return Logged(CopyAnimationBlocks(path, {{"C8", "C9"}}, mode, open, request), log);
        case Batch::CopyC8ToC8: return Logged(CopyAnimationBlocks(path, {{"C8", "C8"}}, mode, open, request), log);
        case Batch::Clear200: return Logged(ClearAnimationIds(path, {200}, mode, open, request), log);
        case Batch::Clear201: return Logged(ClearAnimationIds(path, {201}, mode, open, request), log);
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

std::string Kept(const std::string& backup) { return "Kept a backup of anim.idx in " + backup; }

TEST(BackupTest, IsTheFileBeforeTheBatchAndOnlyWhenTheBatchWrites) {
    const Bytes standard = StandardIndex::Content();
    // C8's block begins at 200 * 110 records * 12 bytes = 264000 and holds 65 records, 780 bytes;
    // C9's follows it at 264780.
    const Bytes copied = Copied(standard, 264000, 264780, 780);
    Bytes cleared = standard;
    MarkEmpty(cleared, 200);
    const struct {
        const char* name;
        Batch batch;
        BatchMode mode;
        BackupRequest request;
        // With landThenFail = 1 the first write reaches the file and still reports a failure, so
        // the batch has to put the old bytes back.
        Faults faults;
        std::optional<std::string> backup;  // after the file's path
        State state;
        Bytes after;
        Lines log;  // after the backup's line, if any
    } cases[] = {
        {"a copy", Batch::CopyC8ToC9, BatchMode::Write, kSimple, {}, "~", State::Done, copied, kC8ToC9Lines},
        {"a clear", Batch::Clear200, BatchMode::Write, kNumbered, {}, ".~1~", State::Done, cleared, {"Cleared cID 200: its first record began B9 C0 C7 CE"}},
        {"a write that lands, fails and is undone",
         Batch::Clear200,
         BatchMode::Write,
         kExisting,
         {.landThenFail = 1},
         "~",
         State::Undone,
         standard,
         {"Undid the write to cID 200"}},
        {"none asked for",
         Batch::Clear200,
         BatchMode::Write,
         {},
         {},
         std::nullopt,
         State::Done,
         cleared,
         {"Cleared cID 200: its first record began B9 C0 C7 CE"}},
        {"a dry run",
         Batch::CopyC8ToC9,
         BatchMode::DryRun,
         kSimple,
         {},
         std::nullopt,
         State::Done,
         standard,
         {kChecking, kLowLine, "Read 780 bytes of index-data for cID 200", "Seeking to 264780 for writing",
          "Dry run: would write 780 bytes of index-data to cID 201; nothing was written"}},
        {"a refusal",
         Batch::CopyC8ToC8,
         BatchMode::Write,
         kNumbered,
         {},
         std::nullopt,
         State::Refused,
         standard,
         {kChecking}},
        {"a clear of an ID already free",
         Batch::Clear201,
         BatchMode::Write,
         kSimple,
         {},
         std::nullopt,
         State::Done,
         standard,
         {"cID 201 is already free"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        LineLog log;

        const Outcome outcome = RunWithBackup(c.batch, file.path, log, c.mode, c.request, c.faults);

        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(ReadFile(file.path), c.after);
        // Starts from the index alone: where no backup is expected, any other file in the folder
        // fails the comparison.
        FolderContents expected{{"anim.idx", c.after}};
        Lines expectedLog = c.log;
        if (c.backup) {
            // The backup holds the bytes from before the batch, and it stays even when the write
            // was undone and the file equals it again.
            expected["anim.idx" + *c.backup] = standard;
            // The backup is made before the writes, so its line comes ahead of theirs.
            expectedLog.insert(expectedLog.begin(), Kept(file.path + *c.backup));
        }
        EXPECT_EQ(ContentsOf(dir.path()), expected);
        EXPECT_EQ(log.lines, expectedLog);
    }
}

// Whole, under its own name and alone (no temporary file beside it) by the
// time the batch first writes to the file.
TEST(BackupTest, IsCompleteBeforeTheFirstWrite) {
    for (const BackupRequest& request : {kSimple, kNumbered}) {
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        WriteFile(dir / "anim.idx~", Pattern(36));  // the last simple backup
        const std::string backup = request.control == BackupControl::Simple ? "anim.idx~" : "anim.idx.~1~";
        // Empty until the hook runs, which tells a batch that never wrote from a folder without
        // files.
        std::optional<FolderContents> atFirstWrite;
        LineLog log;

        Logged(CopyAnimationBlocks(file.path, {{"C8", "C9"}}, BatchMode::Write,
                                   FaultyOpener({.beforeWrite =
                                                     [&](int write) {
                                                         // Only the first write counts; a later one would
                                                         // overwrite the snapshot with a later state.
                                                         if (write == 1) atFirstWrite = ContentsOf(dir.path());
                                                     }}),
                                   request),
               log);

        ASSERT_TRUE(atFirstWrite);
        // The file itself is held, and on Windows no other open may read it.
        atFirstWrite->erase("anim.idx");
        FolderContents expected{{"anim.idx~", Pattern(36)}};
        // For the simple request this is the same key, so the old 36 bytes give way to the file's;
        // for the numbered one it adds a second entry and the old backup stays.
        expected[backup] = file.before;
        EXPECT_EQ(*atFirstWrite, expected);
    }
}

// However the backup fails, the batch is refused with the cause, the file is
// as it was, and so is its folder: an earlier backup stays, no temporary
// file is left.
TEST(BackupTest, ThatFailsRefusesTheBatchAndChangesNothing) {
    const struct {
        const char* name;
        BackupRequest request;
        Faults faults;
        // Puts in place what the backup will run into. The lambdas capture nothing, so they
        // convert to plain function pointers.
        void (*prepare)(const TempDir& dir, const std::string& path);
        // Left empty for the folder in the way, where the error code depends on the system; the
        // test then asks only that there is some cause.
        std::optional<std::error_code> cause;  // where the system's own words are known
    } cases[] = {
        {"the copy into a new simple backup fails",
         kSimple,
         {.failBackupCopy = true},
         [](const TempDir& dir, const std::string&) { WriteFile(dir / "anim.idx~", Pattern(36)); },
         Eio()},
        {"the copy into a numbered backup fails",
         kNumbered,
         {.failBackupCopy = true},
         [](const TempDir& dir, const std::string&) { WriteFile(dir / "anim.idx.~1~", Pattern(36)); },
         Eio()},
        {"the simple backup's name is taken by a folder",
         kSimple,
         {},
         [](const TempDir& dir, const std::string&) {
             std::filesystem::create_directory(dir / "anim.idx~");
             WriteFile(dir / "anim.idx~" / "inside", Pattern(12));
         },
         std::nullopt},
        {"the simple backup's name is another link to the file",
         kSimple,
         {},
         [](const TempDir& dir, const std::string& path) {
             std::filesystem::create_hard_link(PathFromUtf8(path), dir / "anim.idx~");
         },
         FileError::SameFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        c.prepare(dir, file.path);
        // Taken after prepare, so that the earlier backup, folder or link it made must survive
        // too.
        const FolderContents before = ContentsOf(dir.path());
        LineLog log;

        // The same clear succeeds in the earlier test, so a refusal here comes from the backup.
        const Outcome outcome = RunWithBackup(Batch::Clear200, file.path, log, BatchMode::Write, c.request, c.faults);

        EXPECT_EQ(outcome.state, State::Refused);
        EXPECT_EQ(outcome.reason, Outcome::Reason::CheckFailed);
        EXPECT_EQ(outcome.box, Outcome::Box::Error);
        EXPECT_EQ(outcome.caption, "Error");
        ASSERT_TRUE(outcome.cause);
        if (c.cause) {
            EXPECT_EQ(outcome.cause, *c.cause);
        }
        // Built from the cause's own message, so the check holds whatever words the system uses.
        EXPECT_EQ(outcome.text, "Could not make a backup of anim.idx! (" + outcome.cause.message() + ")");
        EXPECT_EQ(ContentsOf(dir.path()), before);
        // Not even the line about a kept backup may appear.
        EXPECT_EQ(log.lines, Lines{});
    }
}

}  // namespace
}  // namespace animidx
