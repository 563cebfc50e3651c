// Restoring IDs from a backup, and extending the file for IDs past its end:
// every check first, the blocks written whole or not at all, and each ID's
// line in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CopyBatch.h"
#include "FaultyFile.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;
using State = Outcome::State;

const std::error_code kNoSpace = std::make_error_code(std::errc::no_space_on_device);

TypedItems<TypedId> Typed(const std::vector<std::string>& texts) {
    TypedItems<TypedId> ids;
    for (const std::string& text : texts) ids.items.push_back(*ids.words.Read(text));
    return ids;
}

// `bytes` with an ID's block, from record `from` on, filled with `value`.
Bytes Filled(Bytes bytes, AnimationId id, std::byte value, std::int64_t from = 0) {
    const AnimationBlock block = BlockOf(id);
    std::fill(bytes.begin() + block.ByteOffset() + from * 12, bytes.begin() + block.ByteEnd(), value);
    return bytes;
}

Bytes Cut(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

// The standard file after a batch went wrong: C8 cleared (in use, now free),
// C9 given other records (free, now in use), and the last record of ID 0
// changed (in use, and still).
Bytes AfterMistakes() {
    Bytes bytes = StandardIndex::Content();
    MarkEmpty(bytes, 200);
    bytes = Filled(bytes, 201, std::byte{0x11});
    return Filled(bytes, 0, std::byte{0x22}, 109);
}

const std::string kMistakesFixed = "Restored cID 200 from the backup: 1 of its 65 records differed; it is now in use";
const std::string kC9Restored = "Restored cID 201 from the backup: 65 of its 65 records differed; it is now free";
const std::string k0Restored = "Restored cID 0 from the backup: 1 of its 110 records differed; it is now in use";

TEST(RestoreTest, WhatARestoreWritesAndSays) {
    const Bytes backup = StandardIndex::Content();
    const Bytes mistaken = AfterMistakes();
    Bytes c9Restored = Filled(backup, 0, std::byte{0x22}, 109);
    MarkEmpty(c9Restored, 200);
    const struct {
        const char* name;
        Bytes file;
        Bytes backup;
        std::vector<std::string> ids;
        Faults faults;
        BatchMode mode;
        State state;
        Lines lines;
        std::vector<Box> boxes;
        Bytes after;
    } cases[] = {
        {"an ID made free, one made in use, one with other records", mistaken, backup, {"C8", "C9", "0"}, {},
         BatchMode::Write, State::Done, {kMistakesFixed, kC9Restored, k0Restored}, {}, backup},
        // Only what was asked: ID 0 keeps its changed record.
        {"some of them", mistaken, backup, {"C9"}, {}, BatchMode::Write, State::Done, {kC9Restored}, {},
         c9Restored},
        {"an ID as in the backup is not written at all", mistaken, backup, {"1", "c9"}, {.failWritesFrom = 3},
         BatchMode::Write, State::Done, {"cID 1 is already as in the backup", kC9Restored}, {},
         c9Restored},
        {"an ID twice", mistaken, backup, {"C9", "C9"}, {}, BatchMode::Write, State::Done,
         {kC9Restored, "cID 201 is already as in the backup"}, {}, c9Restored},
        {"a dry run", mistaken, backup, {"C9", "C9", "0"}, {.failWritesFrom = 1}, BatchMode::DryRun, State::Done,
         {"Dry run: would restore cID 201 from the backup: 65 of its 65 records differ; it would be free; nothing was "
          "written",
          "Dry run: cID 201 would be as in the backup by then; nothing was written",
          "Dry run: would restore cID 0 from the backup: 1 of its 110 records differ; it would be in use; nothing was "
          "written"},
         {}, mistaken},
        // Both blocks must lie wholly inside their files: the file neither
        // grows nor takes a block cut short.
        {"a block that runs past the end of the file", Cut(mistaken, EndOf(402) - 12), backup, {"C9", "192"}, {},
         BatchMode::Write, State::Refused, {},
         {{"error", "The Animation ID's block does not lie wholly inside anim.idx!", "Error"}},
         Cut(mistaken, EndOf(402) - 12)},
        {"a block that runs past the end of the backup", mistaken, Cut(backup, EndOf(402) - 1), {"C9", "192"}, {},
         BatchMode::Write, State::Refused, {},
         {{"error", "The Animation ID's block does not lie wholly inside the backup!", "Error"}}, mistaken},
        {"a block of the file that cannot be read", mistaken, backup, {"C8", "C9"}, {.failRead = 1},
         BatchMode::Write, State::Refused, {}, {CouldNotReadBox(Eio())}, mistaken},
        {"the records' write fails", mistaken, backup, {"C8", "C9"}, {.cutWrite = 2, .cutAfter = 100},
         BatchMode::Write, State::Undone, {"Undid the write to cID 200", "Undid the write to cID 201"},
         {CouldNotWriteBox(kNoSpace)}, mistaken},
        // ID 0 is in use in both files: it goes free first, and back last.
        {"the write after an ID in use was made free fails", mistaken, backup, {"0"}, {.cutWrite = 2, .cutAfter = 0},
         BatchMode::Write, State::Undone, {"Undid the write to cID 0"}, {CouldNotWriteBox(kNoSpace)}, mistaken},
        {"the last flush fails", mistaken, backup, {"0", "C9"}, {.failSync = 3}, BatchMode::Write, State::Undone,
         {"Undid the write to cID 0", "Undid the write to cID 201"}, {CouldNotWriteBox(Eio())}, mistaken},
        {"a failed write that cannot be undone", mistaken, backup, {"C9"},
         {.cutWrite = 1, .cutAfter = 2, .failWritesFrom = 2}, BatchMode::Write, State::Unknown,
         {"Could not undo the write to cID 201: its state is unknown"}, {StateUnknownBox(kNoSpace)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        const std::string backupPath = dir / "anim.idx~";
        WriteFile(path, c.file);
        WriteFile(backupPath, c.backup);
        LineLog log;
        RecordingSink sink;

        const Outcome outcome =
            Shown(RestoreAnimationIds(path, backupPath, Typed(c.ids), c.mode, FaultyOpener(c.faults)), sink, log);

        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_EQ(sink.boxes, c.boxes);
        if (c.state != State::Unknown) {
            EXPECT_EQ(ReadFile(path), c.after);
        }
        EXPECT_EQ(ReadFile(backupPath), c.backup);
    }
}

// The backup is checked once the file is open, before any ID: it must be
// there, and not be the file under another name.
TEST(RestoreTest, TheBackupMustBeAnotherFile) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const std::string link = dir / "link.idx";
    const Bytes mistaken = AfterMistakes();
    WriteFile(path, mistaken);
    std::filesystem::create_hard_link(path, link);
    const Box sameFile = {"error", "The backup is anim.idx itself!", "Error"};
    const struct {
        const char* name;
        std::string backup;
        Box box;
    } cases[] = {
        {"the same path", path, sameFile},
        {"another link to it", link, sameFile},
        {"a missing backup", dir / "missing.idx", {"none", "", ""}},
        {"a folder", dir.path().string(), {"none", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineLog log;
        RecordingSink sink;

        const Outcome outcome = Shown(RestoreAnimationIds(path, c.backup, Typed({"C9"})), sink, log);

        EXPECT_EQ(outcome.state, State::Refused);
        if (c.box.kind == "none") {
            // The open error is the program's report, told with its cause.
            EXPECT_EQ(outcome.reason, Outcome::Reason::CannotOpen);
            EXPECT_EQ(outcome.text, "Cannot open file " + c.backup);
        } else {
            EXPECT_EQ(sink.boxes, std::vector<Box>{c.box});
        }
        EXPECT_EQ(ReadFile(path), mistaken);
    }
}

// What extend adds: free records up to the end of the last block asked for,
// and nothing where the blocks lie inside already.
TEST(ExtendTest, WhatAnExtensionWritesAndSays) {
    const Bytes standard = StandardIndex::Content();  // ends with 402's block
    const auto freeUpTo = [&](std::size_t size, const Bytes& from) {
        Bytes bytes = from;
        bytes.resize(size, std::byte{0xFF});
        return bytes;
    };
    const Bytes cutInRecord = Cut(standard, EndOf(402) - 5);
    const struct {
        const char* name;
        Bytes before;
        std::vector<std::string> ids;
        Faults faults;
        BatchMode mode;
        State state;
        Lines lines;
        std::vector<Box> boxes;
        Bytes after;
    } cases[] = {
        {"two IDs past the end", standard, {"194", "193"}, {}, BatchMode::Write, State::Done,
         {"Extended anim.idx from 426300 to 430500 bytes, every record added free", "cID 404 now lies in the file, free",
          "cID 403 now lies in the file, free"},
         {}, freeUpTo(EndOf(404), standard)},
        {"IDs inside the file are left alone", standard, {"C8", "192"}, {.failWritesFrom = 1}, BatchMode::Write,
         State::Done, {"cID 200 already lies in the file", "cID 402 already lies in the file"}, {}, standard},
        // The record the old end cuts keeps its bytes, and what it lacked is FF.
        {"a file that ends inside a record", cutInRecord, {"192"}, {}, BatchMode::Write, State::Done,
         {"Extended anim.idx from 426295 to 426300 bytes, every record added free",
          "cID 402 now lies in the file, in use"},
         {}, freeUpTo(EndOf(402), cutInRecord)},
        {"a dry run", standard, {"193", "C8"}, {.failWritesFrom = 1}, BatchMode::DryRun, State::Done,
         {"Dry run: would extend anim.idx from 426300 to 428400 bytes; nothing was written",
          "Dry run: cID 403 would lie in the file, free", "cID 200 already lies in the file"},
         {}, standard},
        {"the write stops short", standard, {"193", "C8"}, {.cutWrite = 1, .cutAfter = 700}, BatchMode::Write,
         State::Undone, {"Undid the write to cID 403", "cID 200 already lies in the file"},
         {CouldNotWriteBox(kNoSpace)}, standard},
        {"the write is refused whole", standard, {"193"}, {.cutWrite = 1, .cutAfter = 0}, BatchMode::Write,
         State::Undone, {"Nothing was written to cID 403"}, {CouldNotWriteBox(kNoSpace)}, standard},
        {"the flush fails", standard, {"193"}, {.failSync = 1}, BatchMode::Write, State::Undone,
         {"Undid the write to cID 403"}, {CouldNotWriteBox(Eio())}, standard},
        {"the file cannot be cut back", standard, {"193"}, {.failSync = 1, .failTruncate = true}, BatchMode::Write,
         State::Unknown, {"Could not undo the write to cID 403: its state is unknown"}, {StateUnknownBox(Eio())},
         freeUpTo(EndOf(403), standard)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteFile(path, c.before);
        LineLog log;
        RecordingSink sink;

        const Outcome outcome = Shown(ExtendForIds(path, Typed(c.ids), c.mode, FaultyOpener(c.faults)), sink, log);

        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_EQ(sink.boxes, c.boxes);
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

// An extension up to the last addressable ID is planned without holding its
// 2 GiB in memory.
TEST(ExtendTest, TheLastIdFromAnEmptyFile) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, {});
    LineLog log;
    RecordingSink sink;

    const Outcome outcome = Shown(ExtendForIds(path, Typed({"F9B5B"}), BatchMode::DryRun), sink, log);

    EXPECT_EQ(outcome.state, State::Done);
    EXPECT_EQ(log.lines, (Lines{"Dry run: would extend anim.idx from 0 to 2147485200 bytes; nothing was written",
                                "Dry run: cID 1022811 would lie in the file, free"}));
}

}  // namespace
}  // namespace animidx
