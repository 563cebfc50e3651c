// Clearing IDs, the way back from a copy: only the markers of IDs in use are
// written, each ID checked first, and a failure undone and told.
#include <gtest/gtest.h>

#include <optional>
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

// The cause expected in the box where cutWrite stops a write short. The landThenFail row expects
// Eio() instead, so a box that named the wrong failure would show.
const std::error_code kNoSpace = std::make_error_code(std::errc::no_space_on_device);

// Works on its own copy of the bytes, so one standard content can serve as the start of many rows
// and as the base of what they expect. Because the rest of the bytes stay as they were, comparing
// whole files also proves that a clear touched nothing but markers.
Bytes Cleared(Bytes bytes, const std::vector<AnimationId>& ids) {
    for (AnimationId id : ids) MarkEmpty(bytes, id);
    return bytes;
}

// Each row writes its own file, clears through a FaultyOpener and compares state, log, boxes and
// bytes. Two rows set failWritesFrom = 1 and still expect Done: a single attempted write would
// fail them, which proves that free IDs and dry runs write nothing.
TEST(ClearTest, WhatAClearWritesAndSays) {
    const Bytes standard = StandardIndex::Content();
    // A file of this length holds the whole marker of ID 402 and none of the block behind it. A
    // clear needs no more than the marker, so the row ends Done; with one byte fewer it is
    // Refused.
    const auto markerEnd = static_cast<std::size_t>(BlockOf(402).MarkerEnd());
    const Bytes endsWithMarker(standard.begin(), standard.begin() + static_cast<std::ptrdiff_t>(markerEnd));
    const Bytes endsInMarker(endsWithMarker.begin(), endsWithMarker.end() - 1);
    const struct {
        const char* name;
        Bytes before;
        std::vector<AnimationId> ids;
        // Writes are counted from 1, undoing writes included. With cutWrite = 1, cutAfter = 2 and
        // failWritesFrom = 2, the first write leaves two bytes of the marker behind, and the write
        // meant to put them back is the second, so it fails as well and the state is Unknown.
        Faults faults;
        BatchMode mode;
        // Refused rows stop before the first write and log nothing. Undone means a write failed
        // and the old bytes were put back; Unknown means that putting them back failed too.
        State state;
        // Lines follow the order in which the IDs were named, not the order of writing. For {200,
        // 0}, ID 0 is written first: when write 1 is cut, cID 0 has something to undo and nothing
        // was written to cID 200, yet the line for 200 comes first.
        Lines lines;
        std::vector<Box> boxes;
        // Left empty in the Unknown row, where it is not compared.
        Bytes after;
    } cases[] = {
        {"an ID in use and a free one",
         standard,
         {200, 201},
         {},
         BatchMode::Write,
         State::Done,
         {"Cleared cID 200: its first record began B9 C0 C7 CE", "cID 201 is already free"},
         {},
         Cleared(standard, {200})},
        {"free IDs are not written at all",
         standard,
         {1, 201},
         {.failWritesFrom = 1},
         BatchMode::Write,
         State::Done,
         {"cID 1 is already free", "cID 201 is already free"},
         {},
         standard},
        {"a dry run",
         standard,
         {200},
         {.failWritesFrom = 1},
         BatchMode::DryRun,
         State::Done,
         {"Dry run: would clear cID 200, whose first record begins B9 C0 C7 CE; nothing was written"},
         {},
         standard},
        // An ID named twice: the second finds it free only once the first
        // is made, so a failed or a dry batch says so of the first.
        {"an ID twice",
         standard,
         {200, 200},
         {},
         BatchMode::Write,
         State::Done,
         {"Cleared cID 200: its first record began B9 C0 C7 CE", "cID 200 is already free"},
         {},
         Cleared(standard, {200})},
        {"an ID twice, whose write fails",
         standard,
         {200, 200},
         {.cutWrite = 1, .cutAfter = 2},
         BatchMode::Write,
         State::Undone,
         {"Undid the write to cID 200", "Undid the write to cID 200"},
         {CouldNotWriteBox(kNoSpace)},
         standard},
        {"an ID twice, on a dry run",
         standard,
         {200, 200},
         {},
         BatchMode::DryRun,
         State::Done,
         {"Dry run: would clear cID 200, whose first record begins B9 C0 C7 CE; nothing was written",
          "Dry run: cID 200 would be free by then; nothing was written"},
         {},
         standard},
        {"a marker that ends the file",
         endsWithMarker,
         {402},
         {},
         BatchMode::Write,
         State::Done,
         {"Cleared cID 402: its first record began 03 0A 11 18"},
         {},
         Cleared(endsWithMarker, {402})},
        {"a marker cut by the end of the file",
         endsInMarker,
         {402},
         {},
         BatchMode::Write,
         State::Refused,
         {},
         {{"error", "The Animation ID lies beyond the end of anim.idx!", "Error"}},
         endsInMarker},
        {"a marker that cannot be read",
         standard,
         {200, 0},
         {.failRead = 1},
         BatchMode::Write,
         State::Refused,
         {},
         {CouldNotReadBox(Eio())},
         standard},
        {"the second marker's write fails",
         standard,
         {200, 0},
         {.cutWrite = 2, .cutAfter = 0},
         BatchMode::Write,
         State::Undone,
         {"Nothing was written to cID 200", "Undid the write to cID 0"},
         {CouldNotWriteBox(kNoSpace)},
         standard},
        {"the first marker's write fails",
         standard,
         {200, 0},
         {.cutWrite = 1, .cutAfter = 2},
         BatchMode::Write,
         State::Undone,
         {"Nothing was written to cID 200", "Undid the write to cID 0"},
         {CouldNotWriteBox(kNoSpace)},
         standard},
        {"a marker's write lands, then fails",
         standard,
         {200},
         {.landThenFail = 1},
         BatchMode::Write,
         State::Undone,
         {"Undid the write to cID 200"},
         {CouldNotWriteBox(Eio())},
         standard},
        {"a failed write that cannot be undone",
         standard,
         {200},
         {.cutWrite = 1, .cutAfter = 2, .failWritesFrom = 2},
         BatchMode::Write,
         State::Unknown,
         {"Could not undo the write to cID 200: its state is unknown"},
         {StateUnknownBox(kNoSpace)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteFile(path, c.before);
        LineLog log;
        RecordingSink sink;

        const Outcome outcome = Shown(ClearAnimationIds(path, c.ids, c.mode, FaultyOpener(c.faults)), sink, log);

        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_EQ(sink.boxes, c.boxes);
        // After a failed undo the file may hold part of a marker, so no content is expected of it.
        if (c.state != State::Unknown) {
            EXPECT_EQ(ReadFile(path), c.after);
        }
    }
}

// IDs an edge read are cleared as the values they name; the edge's refusal
// is told once a file is found at the path, and before the file is opened.
TEST(ClearTest, WhatTheEdgeReadIsToldInTheOrderOfTheChecks) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    // Builds what an edge hands over. The refusal travels beside an ID that was read well, so the
    // unchanged bytes in the refused rows show that the good ID is not cleared either.
    const auto read = [](bool refused) {
        TypedItems<TypedId> ids;
        // Hex 00c8 is 200, and the log is expected to say cID 200: the value counts, not the text
        // as typed. The result is dereferenced unchecked, so the text here must be one that Read
        // accepts.
        ids.items.push_back(*ids.words.Read("00c8"));
        if (refused) ids.refused = NoticeRefusal(Outcome::Reason::InvalidId, "Enter a valid Animation ID");
        return ids;
    };
    const Box refusedBox = {"notice", "Enter a valid Animation ID", ""};
    const struct {
        const char* name;
        // The first row has both faults, a missing file and a refusal, and expects the missing
        // file's box alone.
        std::string path;
        bool refused;
        Lines lines;
        std::vector<Box> boxes;
        Bytes after;
    } cases[] = {
        {"no file, and a refusal", dir / "missing.idx", true, {"earlier"}, {kMissingBox}, file.before},
        {"a refusal", file.path, true, {"earlier"}, {refusedBox}, file.before},
        {"read whole", file.path, false, {"Cleared cID 200: its first record began B9 C0 C7 CE"}, {},
         Cleared(file.before, {200})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one file, so it is written anew each time; otherwise a row placed after a
        // successful clear would start with ID 200 already free.
        WriteFile(file.path, file.before);
        LineLog log;
        // A refusal must leave this line standing, while a clear that goes through replaces it
        // with its own lines.
        log.lines = {"earlier"};
        RecordingSink sink;
        {
            // Held, so that an open would fail: a refusal needs none.
            std::optional<IndexFile> holder;
            // Not held in the row that is read whole, since there the clear has to open the file
            // itself. The inner block releases the holder before the file is read back.
            if (c.refused) holder.emplace(file.path);
            Shown(ClearAnimationIds(c.path, read(c.refused)), sink, log);
        }
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_EQ(sink.boxes, c.boxes);
        EXPECT_EQ(ReadFile(file.path), c.after);
    }
}

}  // namespace
}  // namespace animidx
