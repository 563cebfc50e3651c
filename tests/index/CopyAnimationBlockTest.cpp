/*
 * Runs CopyAnimationBlock on files in temporary folders and compares the log lines, the message
 * boxes and the bytes left behind. A table covers what a file's content and the two ID texts can
 * decide, with RunCopy turning each run into what a user would see. The tests after it reach
 * moments the table cannot, by holding the file, swapping it between check and open, or replacing
 * it while the copy runs. IDs are passed as hex text and logged in decimal: C8 is cID 200. Blocks
 * take 1320 bytes below ID 200, 780 from 200 and 2100 from 400.
 */
#include "CopyAnimationBlock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnimationIndex.h"
#include "FaultyFile.h"
#include "IndexFile.h"
#include "OpenError.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "UnixShell.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// Put in the log before a run. A refused path or ID text leaves it there; once the checks on the
// file begin, the log starts afresh with kChecking.
const Lines kEarlier = {"line of an earlier run"};

// A file that ends with ID 402's block.
const std::size_t kFullSize = EndOf(402);
// 420000 + 2 * 2100 = 424200. Rows add 2 to cut the marker itself, or 100 to keep the marker and
// cut the block behind it.
const std::size_t kOffset402 = static_cast<std::size_t>(BlockOf(402).ByteOffset());

// Byte offsets into the file, not IDs. C8 to C9 is from 264000 to 264780, which is 264000 + 780.
struct Move {
    std::int64_t from;
    std::int64_t to;
    // The shorter of the two blocks. From 400 to 201 it is 780 of the 2100 bytes read; from 200 to
    // 400 it is also 780, and the other 1320 bytes of the new block keep their content.
    std::size_t length;
};

// The defaults describe a full-size file with no free ID that the copy leaves unchanged, so a row
// names just what differs from that.
struct CopyCase {
    std::string name;
    // Hex, in either case and with leading zeros allowed: 00190 is 400. A sign, a blank in front
    // or an ID that cannot be addressed is refused before the log is touched.
    std::string oldText;
    std::string newText;
    // IDs marked free before the run. A new ID that is not listed here counts as in use, and the
    // copy must refuse it.
    std::vector<AnimationId> empty = {};
    // The two sides treat a short file differently. With kOffset402 + 100 bytes, ID 402 is
    // accepted as the new ID, since its marker can be read and the write extends the file, but
    // refused as the old ID, since its block cannot be read whole.
    std::size_t fileSize = kFullSize;
    Lines lines = {};
    std::vector<Box> boxes = {};
    std::optional<Move> move = std::nullopt;  // none: the file stays as it was
};

struct Seen {
    Lines lines;
    std::vector<Box> boxes;
};

// Expects the log to hold either kEarlier, untouched, or the lines of this run alone; a mixture of
// both would match no row.
Seen RunCopy(const std::string& path, const std::string& oldText, const std::string& newText,
             BatchMode mode = BatchMode::Write) {
    LineLog log;
    log.lines = kEarlier;
    RecordingSink sink;
    Shown(CopyAnimationBlock(path, oldText, newText, mode), sink, log);
    return {log.lines, sink.boxes};
}

// clang-format off
const CopyCase kCopyCases[] = {
    {.name = "low to low", .oldText = "C8", .newText = "C9", .empty = {201}, .lines = kC8ToC9Lines, .move = Move{264000, 264780, 780}},
    {.name = "high to high", .oldText = "0", .newText = "1", .empty = {1}, .lines = {kChecking, kHighLine, "Read 1320 bytes of index-data for cID 0", "Seeking to 1320 for writing", "Wrote 1320 bytes of index-data to cID 1"}, .move = Move{0, 1320, 1320}},
    {.name = "human to human", .oldText = "190", .newText = "191", .empty = {401}, .lines = {kChecking, kHumanLine, "Read 2100 bytes of index-data for cID 400", "Seeking to 422100 for writing", "Wrote 2100 bytes of index-data to cID 401"}, .move = Move{420000, 422100, 2100}},
    {.name = "shorter block into a longer one keeps the rest", .oldText = "c8", .newText = "00190", .empty = {400}, .lines = {kChecking, kLowLine, "Read 780 bytes of index-data for cID 200", "Seeking to 420000 for writing", "Wrote 780 bytes of index-data to cID 400"}, .move = Move{264000, 420000, 780}},
    {.name = "longer human block is cut to the new block", .oldText = "190", .newText = "C9", .empty = {201}, .lines = {kChecking, kHumanLine, "Read 2100 bytes of index-data for cID 400", "Seeking to 264780 for writing", "Wrote 780 bytes of index-data to cID 201"}, .move = Move{420000, 264780, 780}},
    {.name = "longer high block is cut to the new block", .oldText = "1", .newText = "C9", .empty = {201}, .lines = {kChecking, kHighLine, "Read 1320 bytes of index-data for cID 1", "Seeking to 264780 for writing", "Wrote 780 bytes of index-data to cID 201"}, .move = Move{1320, 264780, 780}},
    {.name = "an empty old ID is copied like any other", .oldText = "2", .newText = "1", .empty = {1, 2}, .lines = {kChecking, kHighLine, "Read 1320 bytes of index-data for cID 2", "Seeking to 1320 for writing", "Wrote 1320 bytes of index-data to cID 1"}, .move = Move{2640, 1320, 1320}},
    {.name = "the same free ID is written back unchanged", .oldText = "5", .newText = "5", .empty = {5}, .lines = {kChecking, kHighLine, "Read 1320 bytes of index-data for cID 5", "Seeking to 6600 for writing", "Wrote 1320 bytes of index-data to cID 5"}, .move = Move{6600, 6600, 1320}},
    {.name = "a new block past the end extends the file", .oldText = "190", .newText = "192", .empty = {402}, .fileSize = kOffset402 + 100, .lines = {kChecking, kHumanLine, "Read 2100 bytes of index-data for cID 400", "Seeking to 424200 for writing", "Wrote 2100 bytes of index-data to cID 402"}, .move = Move{420000, 424200, 2100}},
    {.name = "new ID in use", .oldText = "C8", .newText = "C9", .lines = {kChecking}, .boxes = {kInUseBox}},
    {.name = "the same ID in use", .oldText = "5", .newText = "5", .lines = {kChecking}, .boxes = {kInUseBox}},
    {.name = "new ID beyond the end of the file", .oldText = "C8", .newText = "3E8", .lines = {kChecking}, .boxes = {kInUseBox}},
    {.name = "new marker cut by the end of the file", .oldText = "C8", .newText = "192", .empty = {402}, .fileSize = kOffset402 + 2, .lines = {kChecking}, .boxes = {kInUseBox}},
    {.name = "old ID beyond the end of the file", .oldText = "3E8", .newText = "C9", .empty = {201}, .lines = {kChecking, kHumanLine}, .boxes = {kOldBeyondEndBox}},
    {.name = "old block cut by the end of the file", .oldText = "192", .newText = "C9", .empty = {201}, .fileSize = kOffset402 + 100, .lines = {kChecking, kHumanLine}, .boxes = {kOldBeyondEndBox}},
    {.name = "old ID text refused", .oldText = "xyz", .newText = "C9", .empty = {201}, .lines = kEarlier, .boxes = {kOldInvalidBox}},
    {.name = "new ID text refused", .oldText = "C8", .newText = "", .empty = {201}, .lines = kEarlier, .boxes = {kNewInvalidBox}},
    {.name = "both refused: the old one is reported", .oldText = "-1", .newText = " C9", .empty = {201}, .lines = kEarlier, .boxes = {kOldInvalidBox}},
    {.name = "old ID not addressable", .oldText = "80000000", .newText = "C9", .empty = {201}, .lines = kEarlier, .boxes = {kOldInvalidBox}},
    {.name = "new ID not addressable", .oldText = "C8", .newText = "F9B5C", .empty = {201}, .lines = kEarlier, .boxes = {kNewInvalidBox}},
};
// clang-format on

TEST(CopyAnimationBlockTest, OutcomesOnARealFile) {
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        Bytes before = Pattern(c.fileSize);
        // Marked after the pattern is laid down, which would otherwise overwrite the markers. It
        // has to come before the file is written, and `before` must include it, because the
        // expected bytes are derived from `before`.
        for (AnimationId id : c.empty) MarkEmpty(before, id);
        WriteFile(path, before);

        const Seen outcome = RunCopy(path, c.oldText, c.newText);

        EXPECT_EQ(outcome.lines, c.lines);
        EXPECT_EQ(outcome.boxes, c.boxes);
        // Built from the starting bytes, so a stray write outside the new block fails the row too.
        // When a free ID is copied, its marker is copied with the rest and the new ID stays free.
        const Bytes expected = c.move ? Copied(before, c.move->from, c.move->to, c.move->length) : before;
        EXPECT_EQ(ReadFile(path), expected);
    }
}

TEST(CopyAnimationBlockTest, NoFileAtThePathIsReportedBeforeTheIds) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const StandardIndex existing(dir / "anim.idx");
    // Read up to the NUL, this path would name another file: the existing one.
    const std::string cutByNul = existing.path + std::string("\0 (not this one)/other.idx", 26);
    // Three ways of naming no file: nothing there, a directory, and a name with a NUL inside.
    for (const std::string& path : {(dir / "missing").string(), (dir / "folder").string(), cutByNul}) {
        // Both pairs of texts must give the same single box, which shows that the path is judged
        // before the IDs.
        for (const auto& [oldText, newText] : {std::pair{"C8", "C9"}, std::pair{"", ""}}) {
            SCOPED_TRACE(path + " with \"" + oldText + "\"");
            const Seen outcome = RunCopy(path, oldText, newText);
            EXPECT_EQ(outcome.lines, kEarlier);
            EXPECT_EQ(outcome.boxes, std::vector<Box>{kMissingBox});
        }
    }
    // Opening must not create the file it fails to find.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(ReadFile(existing.path), existing.before);
}

TEST(CopyAnimationBlockTest, ADryRunChecksAndReadsButWritesNothing) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");

    // From a long block into a shorter one, so the line has to name the 780 bytes that would be
    // written and not the 2100 that were read.
    const Seen done = RunCopy(file.path, "190", "C9", BatchMode::DryRun);
    EXPECT_EQ(done.lines, (Lines{kChecking, kHumanLine, "Read 2100 bytes of index-data for cID 400",
                                 "Seeking to 264780 for writing",
                                 "Dry run: would write 780 bytes of index-data to cID 201; nothing was written"}));
    EXPECT_TRUE(done.boxes.empty());

    // CD is 205, in use in the standard file: a dry run refuses what a real run would refuse, with
    // the same box.
    const Seen refused = RunCopy(file.path, "C8", "CD", BatchMode::DryRun);
    EXPECT_EQ(refused.lines, Lines{kChecking});
    EXPECT_EQ(refused.boxes, std::vector<Box>{kInUseBox});
    EXPECT_EQ(ReadFile(file.path), file.before);
}

// Whoever holds the file, and however, the copy leaves it alone.
TEST(CopyAnimationBlockTest, AFileHeldElsewhereLeavesWithTheOpenError) {
    using Holding = std::function<std::shared_ptr<void>(const std::string&)>;
    const std::pair<const char*, Holding> holders[] = {
        {"held by this process", [](const std::string& p) { return std::make_shared<IndexFile>(p); }},
    };
    for (const auto& [name, hold] : holders) {
        SCOPED_TRACE(name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        {  // released before the file is read back: on Windows a holder keeps readers out too
            // Takes the file through the same class the tool uses, so a second open must fail even
            // within one process.
            const std::shared_ptr<void> holder = hold(file.path);
            ExpectOpenErrorFromCopy(file.path);
            // An ID that is none is told before the open.
            EXPECT_EQ(RunCopy(file.path, "zz", "C9").boxes, std::vector<Box>{kOldInvalidBox});
        }
        EXPECT_EQ(ReadFile(file.path), file.before);
    }
}

TEST(CopyAnimationBlockTest, AFileSwappedAfterTheCheckIsNotOpened) {
    // Neither swap leaves a regular file at the path, though one was there when the path was
    // checked.
    const std::pair<const char*, std::function<void(const std::string&)>> swaps[] = {
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }},
        {"replaced by a directory",
         [](const std::string& p) {
             // A directory cannot be created while a file still has the name.
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
    };
    for (const auto& [name, swap] : swaps) {
        SCOPED_TRACE(name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");

        ExpectOpenErrorFromCopy(file.path, SwappingOpener(swap));
    }
}

// Another program saves over the file by rename, or removes it, between the
// last flush and the check, or while the markers are flushed: the copy went
// to a file nobody will read, so it is a failure, that file is put back too,
// and the one now at the path is left alone. The program is the Unix shell:
// on Windows only one below Wine can change a file the copy holds.
TEST(CopyAnimationBlockTest, AFileReplacedOrRemovedWhileTheCopyRunsIsAFailure) {
    const struct {
        const char* name;
        bool saveOver;        // otherwise removed
        bool duringTheFlush;  // while the markers are flushed, otherwise after
    } cases[] = {
        {"saved over by rename", true, false},
        {"removed", false, false},
        {"saved over by rename during the last flush", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        // The name by which a Unix program reaches the file; empty where there is none, and the
        // test is then skipped.
        const std::string unixName = UnixName(PathFromUtf8(file.path));
        if (unixName.empty()) GTEST_SKIP() << "only a program outside Windows can replace a held file";
        // Holds the same bytes as the original, so if the copy were written to the file now at the
        // path, it would show as a difference.
        WriteFile(dir / "anim.idx.new", file.before);
        // The link keeps the copied-to file readable.
        const std::string change = "set -- " + ShellWord(unixName) + "; ln \"$1\" \"$1.old\" && " +
                                   (c.saveOver ? "mv \"$1.new\" \"$1\"" : "rm \"$1\"");
        // The link is made first and joined with &&, so a failed link leaves the file alone and
        // gives a non-zero status. ASSERT_EQ leaves just this lambda: the failure is recorded, but
        // the test runs on.
        const auto replace = [&] { ASSERT_EQ(RunUnixShell(change, dir.path()), 0); };
        Faults faults;
        if (c.duringTheFlush) {
            // A copy of one ID flushes twice: the bodies, then the markers.
            faults.beforeSync = [&](int sync) {
                if (sync == 2) replace();
            };
        } else {
            // Runs once the flushes are over, right before the copy checks that the path still
            // names the file it holds open.
            faults.beforePathCheck = replace;
        }

        // Called directly and not through RunCopy, because the state and the cause are checked as
        // well as the boxes.
        const Outcome outcome = CopyAnimationBlock(file.path, "C8", "C9", BatchMode::Write, FaultyOpener(faults));

        EXPECT_EQ(outcome.state, Outcome::State::Undone);
        EXPECT_EQ(outcome.cause, std::error_code(FileError::Replaced));
        RecordingSink sink;
        Shown(outcome, sink);
        EXPECT_EQ(sink.boxes, std::vector<Box>{kReplacedBox});
        // The last line is read next, so an absent or empty log has to stop the test here.
        ASSERT_TRUE(outcome.log && !outcome.log->empty());
        EXPECT_EQ(outcome.log->back(), "Undid the write to cID 201");
        // The hard link is a second name for the file the copy was writing to, so this shows that
        // the undo reached that file although its first name was gone or taken over.
        EXPECT_EQ(ReadFile(dir / "anim.idx.old"), file.before);
        // A removed file must stay removed: the undo may not create it again.
        EXPECT_EQ(std::filesystem::exists(PathFromUtf8(file.path)), c.saveOver);
        if (c.saveOver) {
            EXPECT_EQ(ReadFile(file.path), file.before);
        }
    }
}

TEST(CopyAnimationBlockTest, PathsWithBlanksAndNonAsciiLetters) {
    TempDir dir;
    std::filesystem::create_directory(dir / "my files ø");
    const StandardIndex file(dir / "my files ø/anim ä.idx");

    const Seen outcome = RunCopy(file.path, "C8", "C9");
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(ReadFile(file.path), file.CopiedC8ToC9());

    // Opened after the first copy has released the file; while it is held, the next copy must fail
    // with the open error for this same non-ASCII path.
    IndexFile other(file.path);  // held as another copy of the tool holds it
    LineLog log;
    EXPECT_TRUE(IsOpenError(Logged(CopyAnimationBlock(file.path, "C8", "CA"), log), file.path));
}

TEST(CopyAnimationBlockTest, TheLastAddressableIdIsReachedWithoutWrapping) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const AnimationBlock source = BlockOf(400);
    // F9B5B is 1022811, whose block starts at 420000 + 1022411 * 2100 = 2147483100, still below
    // 2^31. The next ID would start at 2147485200, past it, and the table expects F9B5C to be
    // refused.
    const AnimationBlock target = BlockOf(kLastAddressableId);
    // 2147485200, more than a signed 32-bit number holds, although the start of the block fits.
    const std::int64_t size = target.ByteEnd();
    const Bytes block = Pattern(source.ByteLength());
    // Sparse, so some 2 GB need not be written: data exists at the old block and at the new
    // marker, whose four FF bytes make the ID free. The rest reads as zeros.
    WriteSparse(path, size, {{source.ByteOffset(), block}, {target.ByteOffset(), Bytes(4, std::byte{0xFF})}});

    const Seen outcome = RunCopy(path, "190", "F9B5B");

    EXPECT_EQ(outcome.lines,
              (Lines{kChecking, kHumanLine, "Read 2100 bytes of index-data for cID 400",
                     "Seeking to 2147483100 for writing", "Wrote 2100 bytes of index-data to cID 1022811"}));
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(ReadRange(path, target.ByteOffset(), block.size()), block);
    // The 16 bytes before the block must still be zeros, so the write did not start early.
    EXPECT_EQ(ReadRange(path, target.ByteOffset() - 16, 16), Bytes(16));
    // The file already ended where the new block ends, so a correct copy neither extends nor cuts
    // it.
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(size));
}

}  // namespace
}  // namespace animidx
