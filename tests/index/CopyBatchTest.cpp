// A batch of copies means what the copies mean one after another; it only
// refuses as a whole and writes together.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "CopyAnimationBlock.h"
#include "CopyInvariants.h"
#include "FailingAllocations.h"
#include "FaultyFile.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// Ends 100 bytes into ID 403's block; ID 2 is empty, so copying it keeps the
// new ID free.
Bytes BatchIndex() {
    Bytes bytes = Pattern(static_cast<std::size_t>(BlockOf(403).ByteOffset()) + 100);
    for (AnimationId id : {1, 2, 5, 201, 202, 203, 401, 403}) MarkEmpty(bytes, id);
    return bytes;
}

// BatchIndex() in a file of a private folder.
struct BatchFile {
    BatchFile() { WriteFile(path, before); }
    TempDir dir;
    std::string path = dir / "anim.idx";
    Bytes before = BatchIndex();
};

struct OneAfterAnother {
    Bytes after;
    Lines lines;
};

// The reference: each pair run as its own copy, in turn.
OneAfterAnother RunOneAfterAnother(const Bytes& before, const std::vector<CopyPair>& pairs) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, before);
    OneAfterAnother result;
    for (const CopyPair& pair : pairs) {
        LineLog log;
        RecordingSink sink;
        Shown(CopyAnimationBlock(path, pair.oldIdText, pair.newIdText), sink, log);
        EXPECT_TRUE(sink.boxes.empty()) << pair.oldIdText << " -> " << pair.newIdText;
        result.lines.insert(result.lines.end(), log.lines.begin(), log.lines.end());
    }
    result.after = ReadFile(path);
    return result;
}

// Refused as a whole for a bad pair or a read that fails (on a dry run too,
// whose verdict must be the real run's), naming the pair it stopped at;
// otherwise the same as its copies one after another.
TEST(CopyBatchTest, ABatchIsItsCopiesOneAfterAnother) {
    const std::vector<CopyPair> threeBands = {{"C8", "C9"}, {"0", "1"}, {"190", "191"}};
    const Box readFailed = CouldNotReadBox(Eio());
    const struct {
        const char* name;
        std::vector<CopyPair> pairs;
        std::optional<std::size_t> refused;  // none: the batch is written
        std::optional<Box> box;
        Lines shown;  // the log of a refused batch, after an "earlier" line
        int failRead = 0;
        BatchMode mode = BatchMode::Write;
    } cases[] = {
        {"all good, one pair per band", threeBands, std::nullopt, std::nullopt, {}},
        {"an old ID that an earlier pair wrote", {{"C8", "C9"}, {"C9", "CA"}, {"CA", "5"}}, std::nullopt, std::nullopt, {}},
        {"an empty old ID leaves the new one free for the next pair",
         {{"2", "1"}, {"0", "1"}},
         std::nullopt,
         std::nullopt,
         {}},
        // A bad ID text stops the batch before the log is touched; a check on
        // the file shows the lines of the pair it stopped.
        {"a bad ID in the middle", {{"C8", "C9"}, {"zz", "1"}, {"190", "191"}}, 1, kOldInvalidBox, {"earlier"}},
        {"two pairs with the same new ID", {{"C8", "C9"}, {"0", "C9"}}, 1, kInUseBox, {kChecking}},
        {"a cut-off old block last",
         {{"C8", "C9"}, {"0", "1"}, {"193", "CA"}},
         2,
         kOldBeyondEndBox,
         {kChecking, kHumanLine}},
        // 193's block runs past the end of the file until the first pair
        // fills it; only the planned growth makes it whole.
        {"an old block an earlier pair wrote past the end", {{"190", "193"}, {"193", "1"}}, std::nullopt, std::nullopt, {}},
        {"the same new ID twice, the first copy keeping it free",
         {{"2", "1"}, {"C8", "1"}},
         std::nullopt,
         std::nullopt,
         {}},
        // Each pair reads its new ID's marker, its old block and what it
        // overwrites.
        {"the second pair's marker unreadable", threeBands, 1, readFailed, {kChecking}, 4},
        {"the third pair's old block unreadable", threeBands, 2, readFailed, {kChecking, kHumanLine}, 8},
        {"the third pair's overwritten block unreadable", threeBands, 2, readFailed, {kChecking, kHumanLine}, 9},
        {"the second pair's marker unreadable, on a dry run", threeBands, 1, readFailed, {kChecking}, 4, BatchMode::DryRun},
        {"the third pair's overwritten block unreadable, on a dry run",
         threeBands,
         2,
         readFailed,
         {kChecking, kHumanLine},
         9,
         BatchMode::DryRun},
        {"a read after the last fails, on a dry run", threeBands, std::nullopt, std::nullopt, {}, 10, BatchMode::DryRun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchFile file;
        const std::string& path = file.path;
        const Bytes& before = file.before;
        LineLog log;
        log.lines = {"earlier"};
        RecordingSink sink;

        const Outcome outcome =
            Shown(CopyAnimationBlocks(path, c.pairs, c.mode, FaultyOpener({.failRead = c.failRead})), sink, log);

        EXPECT_EQ(outcome.item, c.refused);
        if (c.refused) {
            EXPECT_EQ(outcome.state, Outcome::State::Refused);
            if (c.failRead != 0) {
                EXPECT_EQ(outcome.cause, Eio());
            }
            EXPECT_EQ(sink.boxes, std::vector<Box>{*c.box});
            EXPECT_EQ(log.lines, c.shown);
            EXPECT_EQ(ReadFile(path), before);
            continue;
        }
        EXPECT_EQ(outcome.state, Outcome::State::Done);
        EXPECT_TRUE(sink.boxes.empty());
        if (c.mode == BatchMode::DryRun) {
            EXPECT_EQ(ReadFile(path), before);
            continue;
        }
        const OneAfterAnother reference = RunOneAfterAnother(before, c.pairs);
        EXPECT_EQ(log.lines, reference.lines);
        EXPECT_EQ(ReadFile(path), reference.after);
    }
}

TEST(CopyBatchTest, ADryRunChecksTheBatchAndWritesNothing) {
    const BatchFile file;
    const std::string& path = file.path;
    const Bytes& before = file.before;
    LineLog log;
    RecordingSink sink;

    EXPECT_EQ(Shown(CopyAnimationBlocks(path, {{"C8", "C9"}, {"C9", "CA"}}, BatchMode::DryRun), sink, log).state,
              Outcome::State::Done);

    const Lines low = {kChecking, kLowLine};
    EXPECT_EQ(log.lines,
              (Lines{low[0], low[1], "Read 780 bytes of index-data for cID 200", "Seeking to 264780 for writing",
                     "Dry run: would write 780 bytes of index-data to cID 201; nothing was written", low[0], low[1],
                     "Read 780 bytes of index-data for cID 201", "Seeking to 265560 for writing",
                     "Dry run: would write 780 bytes of index-data to cID 202; nothing was written"}));
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(ReadFile(path), before);
}

// Every call failing in turn, and a power cut at every point: each new ID of
// the batch is left free or wholly copied, never in use with half a block.
TEST(CopyBatchTest, FaultsLeaveEveryNewIdFreeOrWhollyCopied) {
    const std::vector<CopyPair> pairs = {{"C8", "C9"}, {"0", "1"}};
    const Bytes before = BatchIndex();
    const OneAfterAnother reference = RunOneAfterAnother(before, pairs);
    const auto freeOrCopied = [&](const Bytes& image) {
        for (AnimationId id : {201, 1}) {
            const auto at = static_cast<std::size_t>(BlockOf(id).ByteOffset());
            const Bytes block(image.begin() + static_cast<std::ptrdiff_t>(at),
                              image.begin() + static_cast<std::ptrdiff_t>(at + BlockOf(id).ByteLength()));
            const Bytes copied(reference.after.begin() + static_cast<std::ptrdiff_t>(at),
                               reference.after.begin() + static_cast<std::ptrdiff_t>(at + block.size()));
            if (!MarkerFree(image, id) && block != copied) return false;
        }
        return true;
    };
    TempDir dir;
    const std::string path = dir / "anim.idx";

    std::vector<Faults> faults = {{.failSync = 1}, {.failSync = 2}};
    for (int write = 1; write <= 4; ++write) {
        for (std::size_t cut : {std::size_t{0}, std::size_t{2}, std::size_t{700}}) {
            faults.push_back({.cutWrite = write, .cutAfter = cut});
        }
    }
    for (const Faults& f : faults) {
        SCOPED_TRACE("write " + std::to_string(f.cutWrite) + " cut after " + std::to_string(f.cutAfter) + ", flush " +
                     std::to_string(f.failSync));
        WriteFile(path, before);
        LineLog log;
        RecordingSink sink;
        const Outcome outcome = Shown(CopyAnimationBlocks(path, pairs, BatchMode::Write, FaultyOpener(f)), sink, log);
        EXPECT_EQ(outcome.state, Outcome::State::Undone);
        EXPECT_EQ(sink.boxes, std::vector<Box>{CouldNotWriteBox(outcome.cause)});
        EXPECT_EQ(ReadFile(path), before);
    }

    WriteFile(path, before);
    std::vector<JournalEntry> journal;
    LineLog log;
    RecordingSink sink;
    Shown(CopyAnimationBlocks(path, pairs, BatchMode::Write, JournalOpener(journal)), sink, log);
    ASSERT_EQ(ReadFile(path), reference.after);
    for (const Bytes& image : CrashImages(before, journal)) EXPECT_TRUE(freeOrCopied(image));
}

// The blocks are written in the order of their places in the file, not of
// the pairs; each "Wrote" line counts what reached the file of its own copy.
TEST(CopyBatchTest, EachWroteLineCountsItsOwnCopyAfterAWriteCutShort) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, BatchIndex());
    LineLog log;
    RecordingSink sink;

    // Write 1 is 0 -> 1's records after its marker, write 2 C8 -> C9's.
    Shown(CopyAnimationBlocks(path, {{"C8", "C9"}, {"0", "1"}}, BatchMode::Write,
                              FaultyOpener({.cutWrite = 2, .cutAfter = 300})),
          sink, log);

    ASSERT_EQ(log.lines.size(), 12u);
    EXPECT_EQ(log.lines[4], "Wrote 300 bytes of index-data to cID 201");
    EXPECT_EQ(log.lines[5], "Undid the write to cID 201");
    EXPECT_EQ(log.lines[10], "Wrote 1316 bytes of index-data to cID 1");
    EXPECT_EQ(log.lines[11], "Undid the write to cID 1");
    EXPECT_EQ(sink.boxes, std::vector<Box>{CouldNotWriteBox(std::make_error_code(std::errc::no_space_on_device))});
}

// A batch whose first write the system refuses whole (a size limit, a full
// disk, a disk quota) wrote nothing: each pair says so, with no "Wrote" line.
// Any other error may come after the bytes landed: the write is undone.
TEST(CopyBatchTest, ABatchWhoseFirstWriteIsRefusedWholeSaysNothingWasWritten) {
    const struct {
        const char* name;
        int error;
        bool refusedWhole;
    } errors[] = {
        {"a full disk", ENOSPC, true},
        {"a size limit", EFBIG, true},
#ifdef EDQUOT
        {"a disk quota", EDQUOT, true},
#endif
        {"an I/O error", EIO, false},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.name);
        const BatchFile file;
        LineLog log;
        RecordingSink sink;

        // Write 1 is 0 -> 1's records after its marker.
        const Outcome outcome =
            Shown(CopyAnimationBlocks(file.path, {{"C8", "C9"}, {"0", "1"}}, BatchMode::Write,
                                      FaultyOpener({.cutWrite = 1, .cutAfter = 0, .cutErrno = e.error})),
                  sink, log);

        EXPECT_EQ(outcome.state, Outcome::State::Undone);
        Lines expected(kC8ToC9Lines.begin(), kC8ToC9Lines.end() - 1);
        expected.push_back("Nothing was written to cID 201");
        for (const std::string& line :
             {kChecking, kHighLine, std::string("Read 1320 bytes of index-data for cID 0"),
              std::string("Seeking to 1320 for writing")})
            expected.push_back(line);
        if (e.refusedWhole) {
            expected.push_back("Nothing was written to cID 1");
        } else {
            expected.push_back("Wrote 0 bytes of index-data to cID 1");
            expected.push_back("Undid the write to cID 1");
        }
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(ReadFile(file.path), file.before);
    }
}

// Another program that cuts the file while a batch is checked, at any of its
// reads: what the file no longer holds never becomes data; the batch is
// refused for the pair being read, and nothing is written. A dry run reads
// as the real run does.
TEST(CopyBatchTest, AFileCutWhileItIsCheckedRefusesTheBatch) {
    const std::vector<CopyPair> pairs = {{"C8", "C9"}, {"0", "1"}, {"190", "191"}};
    const std::int64_t insideThirdOldBlock = BlockOf(0x190).ByteOffset() + 500;
    const struct {
        const char* name;
        int read;  // each pair reads its new ID's marker, its old block, what it overwrites
        std::int64_t cutTo;
        std::size_t item;
    } cases[] = {
        {"emptied before the first marker", 1, 0, 0},
        {"emptied before the second pair's old block", 5, 0, 1},
        {"emptied before what the third pair overwrites", 9, 0, 2},
        {"cut inside the third pair's old block", 8, insideThirdOldBlock, 2},
    };
    for (const BatchMode mode : {BatchMode::Write, BatchMode::DryRun}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == BatchMode::DryRun ? ", on a dry run" : ""));
            const BatchFile file;
            const Faults cut{.cutFromRead = c.read, .endsAt = c.cutTo};
            LineLog log;
            RecordingSink sink;

            const Outcome outcome = Shown(CopyAnimationBlocks(file.path, pairs, mode, FaultyOpener(cut)), sink, log);

            EXPECT_EQ(outcome.state, Outcome::State::Refused);
            EXPECT_EQ(outcome.reason, Outcome::Reason::Unreadable);
            EXPECT_EQ(outcome.item, c.item);
            EXPECT_EQ(outcome.cause, std::error_code(FileError::Shortened));
            EXPECT_EQ(sink.boxes, std::vector<Box>{CouldNotReadBox(outcome.cause)});
            EXPECT_EQ(ReadFile(file.path), file.before);
        }
    }
}

// A log that memory cannot hold once the file is settled never turns a copy
// that was made into a failure: the outcome says the log was cut.
TEST(CopyBatchTest, MemoryRunningOutWhileTheLogIsWrittenLeavesTheCopyDone) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    Faults faults;
    faults.afterClose = [] { FailAllocations(true); };

    const Outcome outcome = CopyAnimationBlock(file.path, "C8", "C9", BatchMode::Write, FaultyOpener(faults));
    FailAllocations(false);

    EXPECT_EQ(outcome.state, Outcome::State::Done);
    EXPECT_TRUE(outcome.logCut);
    EXPECT_EQ(outcome.box, Outcome::Box::None);
    EXPECT_EQ(ReadFile(file.path), file.CopiedC8ToC9());
}

}  // namespace
}  // namespace animidx
