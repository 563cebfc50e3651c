// The copy under faults: every call of the file layer failing in turn, and a
// power cut at every point of the writes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CopyAnimationBlock.h"
#include "CopyBatch.h"
#include "CopyInvariants.h"
#include "FaultyFile.h"
#include "FreeIds.h"
#include "IdStatus.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// ID 0 copied to the free ID 1: the smallest file that holds both.
constexpr std::size_t kBlock = 1320;
constexpr std::size_t kMarker = IndexRecord::kMarkerSize;

// A file of `size` bytes in which `free` is free.
Bytes IndexWithFree(std::size_t size, AnimationId free) {
    Bytes bytes = Pattern(size);
    MarkEmpty(bytes, free);
    return bytes;
}

Bytes SmallIndex() { return IndexWithFree(EndOf(1), 1); }

Lines WroteLines(std::size_t wrote) {
    return {kChecking, kHighLine, "Read 1320 bytes of index-data for cID 0", "Seeking to 1320 for writing",
            "Wrote " + std::to_string(wrote) + " bytes of index-data to cID 1"};
}

// After a failed write the log says what became of the new ID.
const std::string kUndone = "Undid the write to cID 1";
const std::string kUnknown = "Could not undo the write to cID 1: its state is unknown";
Lines FailedLines(std::size_t wrote, const std::string& after) {
    Lines lines = WroteLines(wrote);
    lines.push_back(after);
    return lines;
}
// A write refused before the system took a byte of it wrote nothing.
Lines NothingWrittenLines() {
    Lines lines = WroteLines(0);
    lines.back() = "Nothing was written to cID 1";
    return lines;
}

using State = Outcome::State;

// A file in a temporary folder whose writes and flushes are journaled, so
// that every disk a power cut can leave is known.
struct JournaledFile {
    Bytes before;
    TempDir dir;
    std::string path = dir / "anim.idx";
    std::vector<JournalEntry> journal;

    explicit JournaledFile(Bytes bytes) : before(std::move(bytes)) { WriteFile(path, before); }

    IndexFileOpener Opener(Faults faults = {}) {
        faults.journal = &journal;
        return FaultyOpener(faults);
    }

    // Whether `sound` (bool or an assertion result) holds for every disk a
    // power cut at any point of the journal can leave.
    template <typename Sound>
    ::testing::AssertionResult EveryDisk(Sound sound) const {
        const std::vector<Bytes> images = CrashImages(before, journal);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const ::testing::AssertionResult result(sound(images[i]));
            if (!result) return ::testing::AssertionFailure() << "disk state " << i << result.message();
        }
        return ::testing::AssertionSuccess();
    }
};
const std::error_code kNoSpace = std::make_error_code(std::errc::no_space_on_device);

struct FaultCase {
    std::string name;
    Faults faults;
    Lines lines;
    std::vector<Box> boxes;
    State state;
};

std::vector<FaultCase> FaultCases() {
    Lines closeWarning = WroteLines(kBlock);
    closeWarning.push_back("Warning: closing anim.idx failed (" + Eio().message() +
                           ") after everything had reached the disk");
    const Box readFailed = CouldNotReadBox(Eio());
    const Box writeFailed = CouldNotWriteBox(Eio());
    std::vector<FaultCase> cases = {
        // clang-format off
        {"the marker cannot be read", {.failRead = 1}, {kChecking}, {readFailed}, State::Refused},
        {"the old block cannot be read", {.failRead = 2}, {kChecking, kHighLine}, {readFailed}, State::Refused},
        {"what the copy overwrites cannot be read", {.failRead = 3}, {kChecking, kHighLine}, {readFailed}, State::Refused},
        {"the flush after the records fails", {.failSync = 1}, FailedLines(kBlock - kMarker, kUndone), {writeFailed}, State::Undone},
        {"the flush after the marker fails", {.failSync = 2}, FailedLines(kBlock, kUndone), {writeFailed}, State::Undone},
        {"the close fails once all is on the disk", {.failClose = true}, closeWarning, {}, State::Done},
        {"the flush after the marker and the restore's flushes fail", {.failSyncsFrom = 2}, FailedLines(kBlock, kUnknown), {StateUnknownBox(Eio())}, State::Unknown},
        {"the marker's write and the restore's writes fail", {.cutWrite = 2, .cutAfter = 2, .failWritesFrom = 3}, FailedLines(kBlock - 2, kUnknown), {StateUnknownBox(kNoSpace)}, State::Unknown},
        // A write that answers an error may still have reached the file.
        {"the records' write lands, then fails", {.landThenFail = 1}, FailedLines(0, kUndone), {writeFailed}, State::Undone},
        {"the marker's write lands, then fails", {.landThenFail = 2}, FailedLines(kBlock - kMarker, kUndone), {writeFailed}, State::Undone},
        {"the marker's write lands and fails, and the restore's flush of the marker fails", {.landThenFail = 2, .failSync = 2}, FailedLines(kBlock - kMarker, kUnknown), {StateUnknownBox(Eio())}, State::Unknown},
        // Putting back may be refused where the failed write never reached:
        // what reads as it was is as it was; what does not is unknown.
        {"the records' write reaches nothing, and the restore's write is refused", {.cutWrite = 1, .cutAfter = 0, .failWritesFrom = 2}, NothingWrittenLines(), {CouldNotWriteBox(kNoSpace)}, State::Undone},
        {"the records' write reaches 100 bytes, and the restore's write is refused", {.cutWrite = 1, .cutAfter = 100, .failWritesFrom = 2}, FailedLines(100, kUnknown), {StateUnknownBox(kNoSpace)}, State::Unknown},
        // clang-format on
    };
    // The records after the marker are written first, then the marker.
    for (std::size_t cut = 0; cut < kBlock - kMarker; ++cut) {
        cases.push_back({"the records' write stops after " + std::to_string(cut) + " bytes",
                         {.cutWrite = 1, .cutAfter = cut},
                         cut == 0 ? NothingWrittenLines() : FailedLines(cut, kUndone),
                         {CouldNotWriteBox(kNoSpace)},
                         State::Undone});
    }
    for (std::size_t cut = 0; cut < kMarker; ++cut) {
        cases.push_back({"the marker's write stops after " + std::to_string(cut) + " bytes",
                         {.cutWrite = 2, .cutAfter = cut},
                         FailedLines(kBlock - kMarker + cut, kUndone),
                         {CouldNotWriteBox(kNoSpace)},
                         State::Undone});
    }
    return cases;
}

// Whatever call fails, what the copy says agrees with the file: done means
// the whole copy is there; a refusal or a failure means the file is byte for
// byte as it was, size included, and the same copy succeeds once the cause
// is gone.
TEST(CopyFaultTest, TheOutcomeAgreesWithTheFileWhateverCallFails) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const Bytes before = SmallIndex();
    const Bytes copied = Copied(before, 0, 1320, kBlock);
    // Over a thousand runs, none of which cuts the power: the flushes need
    // not wait for the disk.
    const IndexFileOpener causeGone = FaultyOpener({.flushesInMemory = true});
    WriteFile(path, before);
    for (FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.name);
        Overwrite(path, before);
        LineLog log;
        RecordingSink sink;
        c.faults.flushesInMemory = true;

        const Outcome outcome =
            Shown(CopyAnimationBlock(path, "0", "1", BatchMode::Write, FaultyOpener(c.faults)), sink, log);

        ASSERT_EQ(outcome.state, c.state);
        ASSERT_EQ(log.lines, c.lines);
        ASSERT_EQ(sink.boxes, c.boxes);
        const Bytes after = ReadFile(path);
        if (c.state == State::Unknown) continue;
        if (c.state == State::Done) {
            ASSERT_EQ(after, copied);
            continue;
        }
        ASSERT_EQ(after, before);
        // The same copy on the same file, as it was left.
        LineLog retryLog;
        RecordingSink retrySink;
        Shown(CopyAnimationBlock(path, "0", "1", BatchMode::Write, causeGone), retrySink, retryLog);
        ASSERT_TRUE(retrySink.boxes.empty());
        ASSERT_EQ(ReadFile(path), copied);
    }
}

// A copy that would extend the file is cut back to the file's old size when
// it fails; where even that fails, the state is unknown.
TEST(CopyFaultTest, AFailedCopyThatGrewTheFileLeavesItsSize) {
    const Bytes before = IndexWithFree(EndOf(400) + 100, 401);
    const struct {
        const char* name;
        Faults faults;
        State state;
    } cases[] = {
        {"the first flush fails", {.failSync = 1}, State::Undone},
        {"the body stops after 300 bytes", {.cutWrite = 1, .cutAfter = 300}, State::Undone},
        {"the flush fails and so does cutting the file back", {.failSync = 1, .failTruncate = true}, State::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteFile(path, before);
        LineLog log;
        RecordingSink sink;

        EXPECT_EQ(
            Shown(CopyAnimationBlock(path, "C8", "191", BatchMode::Write, FaultyOpener(c.faults)), sink, log).state,
            c.state);

        const Bytes after = ReadFile(path);
        if (c.state == State::Undone) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_GT(after.size(), before.size());
        }
    }
}

// A power cut may come at any point, and the disk may then hold any set of
// the sectors written since the last flush. The marker must never be there
// without the rest of the block.
TEST(CopyFaultTest, APowerCutAtAnyPointLeavesTheNewIdFreeOrWhollyCopied) {
    const struct {
        const char* name;
        Bytes before;
        const char* oldId;
        const char* newId;
        Bytes copied;
    } copies[] = {
        {"same band", SmallIndex(), "0", "1", Copied(SmallIndex(), 0, 1320, kBlock)},
        {"a longer block cut to the new one", IndexWithFree(EndOf(400), 201), "190", "C9",
         Copied(IndexWithFree(EndOf(400), 201), 420000, 264780, 780)},
        {"a block that extends the file", IndexWithFree(EndOf(400) + 100, 401), "C8", "191",
         Copied(IndexWithFree(EndOf(400) + 100, 401), 264000, 422100, 780)},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.name);
        JournaledFile run(c.before);
        LineLog log;
        RecordingSink sink;

        Shown(CopyAnimationBlock(run.path, c.oldId, c.newId, BatchMode::Write, run.Opener()), sink, log);

        ASSERT_TRUE(sink.boxes.empty());
        ASSERT_EQ(ReadFile(run.path), c.copied);
        const AnimationId newId = *ParseAnimationId(c.newId);
        EXPECT_TRUE(run.EveryDisk([&](const Bytes& image) { return MarkerFree(image, newId) || image == c.copied; }));
        EXPECT_EQ(CrashImages(c.before, run.journal).back(), c.copied);
    }
}

// A power cut while a failed copy is being undone: the markers are put back
// and flushed before the records, so no image of the disk shows the new ID
// in use over records that are only partly copied.
TEST(CopyFaultTest, APowerCutWhileAFailedCopyIsUndoneLeavesTheNewIdFreeOrWhollyCopied) {
    const Bytes before = SmallIndex();
    const Bytes copied = Copied(before, 0, 1320, kBlock);
    const struct {
        const char* name;
        Faults faults;
    } cases[] = {
        {"the marker's write lands, then fails", {.landThenFail = 2}},
        {"the flush after the marker fails", {.failSync = 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournaledFile run(before);
        LineLog log;
        RecordingSink sink;

        ASSERT_EQ(
            Shown(CopyAnimationBlock(run.path, "0", "1", BatchMode::Write, run.Opener(c.faults)), sink, log).state,
            State::Undone);

        ASSERT_EQ(ReadFile(run.path), before);
        EXPECT_TRUE(run.EveryDisk([&](const Bytes& image) { return MarkerFree(image, 1) || image == copied; }));
    }
}

// A restore of three IDs of the high band, one of each kind: in use with
// other records, in use made free, and free made in use. The backup is the
// file as it was before a mistake.
struct RestoreFiles {
    Bytes backup = IndexWithFree(EndOf(2), 1);
    Bytes file = [this] {
        Bytes bytes = backup;
        std::fill(bytes.begin(), bytes.begin() + kBlock, std::byte{0x11});
        std::fill(bytes.begin() + kBlock, bytes.begin() + 2 * kBlock, std::byte{0x22});
        MarkEmpty(bytes, 2);
        std::fill(bytes.begin() + 2 * kBlock + 60, bytes.begin() + 2 * kBlock + 72, std::byte{0x33});
        return bytes;
    }();

    // Each ID is free, or its block is wholly the file's or wholly the backup's.
    ::testing::AssertionResult Sound(const Bytes& image) const {
        if (image.size() != file.size()) return ::testing::AssertionFailure() << ": the size changed";
        for (AnimationId id = 0; id <= 2; ++id) {
            const auto from = static_cast<std::ptrdiff_t>(id * kBlock), to = from + static_cast<std::ptrdiff_t>(kBlock);
            const auto same = [&](const Bytes& as) {
                return std::equal(image.begin() + from, image.begin() + to, as.begin() + from);
            };
            if (!MarkerFree(image, id) && !same(file) && !same(backup))
                return ::testing::AssertionFailure() << ": ID " << id << " in use over mixed records";
        }
        return ::testing::AssertionSuccess();
    }
};

TypedItems<TypedId> HighIds() {
    TypedItems<TypedId> ids;
    for (const char* text : {"0", "1", "2"}) ids.items.push_back(*ids.words.Read(text));
    return ids;
}

// A power cut at any point of a restore, and of its undoing after a failed
// write, with any set of the sectors written since the last flush: no ID is
// ever in use over records that are neither the ones it had nor the ones it
// gets. ID 0 is why the marker of an ID in use goes free first.
TEST(CopyFaultTest, APowerCutAtAnyPointOfARestoreLeavesEachIdFreeOrWhole) {
    const RestoreFiles files;
    const struct {
        const char* name;
        Faults faults;
        State state;
    } cases[] = {
        {"the restore is made", {}, State::Done},
        {"the last marker's write lands, then fails", {.landThenFail = 7}, State::Undone},
        {"the flush after the markers fails", {.failSync = 3}, State::Undone},
        {"a body's write stops short", {.cutWrite = 5, .cutAfter = 600}, State::Undone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournaledFile run(files.file);
        const std::string backupPath = run.dir / "anim.idx~";
        WriteFile(backupPath, files.backup);

        ASSERT_EQ(RestoreAnimationIds(run.path, backupPath, HighIds(), BatchMode::Write, run.Opener(c.faults)).state,
                  c.state);

        ASSERT_EQ(ReadFile(run.path), c.state == State::Done ? files.backup : files.file);
        EXPECT_TRUE(run.EveryDisk([&](const Bytes& image) { return files.Sound(image); }));
    }
}

// An extension: a kill leaves the file as long as what reached it, all FF
// past the old end; a power cut may also leave zeros where a file system
// showed the new size before the bytes (README says so), but never any
// other byte, and a failure cuts the file back.
TEST(CopyFaultTest, APowerCutAtAnyPointOfAnExtensionLeavesOnlyFreeRecordsOrZeros) {
    const Bytes before = Pattern(EndOf(0) + 5);
    TypedItems<TypedId> ids;
    ids.items.push_back(*ids.words.Read("2"));
    const struct {
        const char* name;
        Faults faults;
        State state;
    } cases[] = {
        {"the extension is made", {}, State::Done},
        {"the flush fails", {.failSync = 1}, State::Undone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournaledFile run(before);

        ASSERT_EQ(ExtendForIds(run.path, ids, BatchMode::Write, run.Opener(c.faults)).state, c.state);

        Bytes extended = before;
        extended.resize(EndOf(2), std::byte{0xFF});
        ASSERT_EQ(ReadFile(run.path), c.state == State::Done ? extended : before);
        EXPECT_TRUE(run.EveryDisk([&](const Bytes& image) {
            return std::equal(before.begin(), before.end(), image.begin()) &&
                   std::all_of(image.begin() + static_cast<std::ptrdiff_t>(before.size()), image.end(),
                               [](std::byte b) { return b == std::byte{0xFF} || b == std::byte{0}; });
        }));
    }
}

TEST(CopyFaultTest, AReadErrorIsNotTakenForAFactAboutTheFile) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, SmallIndex());
    const IndexFileOpener failingReader = FaultyOpener({.failRead = 1}, IndexFile::Access::ReadOnly);
    EXPECT_THROW(StatusOf(*failingReader(path), 1), ReadError);
    std::vector<std::byte> buffer(kScanBufferBytes);
    EXPECT_THROW(FreeRanges(*failingReader(path), AnimationBand::HighDetailCritter, buffer), ReadError);
}

}  // namespace
}  // namespace animidx
