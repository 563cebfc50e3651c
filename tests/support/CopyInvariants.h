// What must hold after any one CopyAnimationBlock on a file nobody else holds,
// whatever the file and the ID texts were.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AnimationIndex.h"
#include "CopyAnimationBlock.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx::testing {

// Makes one copy on a real file, records what it left behind, and judges the record against rules
// worked out independently of the copy. RunCopyOn fills a CopyRun with the file's bytes, the log
// and the boxes; BrokenRule then reads only that record, parsing the same ID texts again and
// testing the bytes from before the copy. A run with a box must be a refusal that left the file
// alone, and a run without one must be a complete copy. The rules are tried in a fixed order, and
// the first one broken is returned as text.
struct CopyRun {
    Bytes before;
    Bytes after;
    std::string oldText;
    std::string newText;
    std::vector<std::string> logBefore;
    std::vector<std::string> log;
    std::vector<Box> boxes;
};

// Writes `before` to `path`, copies, opening it with `open`, and records what
// the copy did.
inline CopyRun RunCopyOn(const std::string& path, Bytes before, std::string oldText, std::string newText,
                         const IndexFileOpener& open = OpenForWriting) {
    // The parameters are moved from here, so everything below reads the bytes and texts through
    // `run`. The "earlier" line shows whether the copy left the log alone or started it afresh.
    CopyRun run{std::move(before), {}, std::move(oldText), std::move(newText), {"earlier"}, {}, {}};
    // Written over, not emptied and written anew, when it is there from an
    // earlier run: see Overwrite.
    if (std::filesystem::exists(path)) {
        Overwrite(path, run.before);
    } else {
        WriteFile(path, run.before);
    }
    LineLog log;
    log.lines = run.logBefore;
    RecordingSink sink;
    Shown(CopyAnimationBlock(path, run.oldText, run.newText, BatchMode::Write, open), sink, log);
    run.log = log.lines;
    run.boxes = sink.boxes;
    run.after = ReadFile(path);
    return run;
}

inline bool MarkerFree(const Bytes& bytes, AnimationId id) {
    const auto at = static_cast<std::size_t>(BlockOf(id).ByteOffset());
    // A marker cut by the end of the file does not count as free.
    if (at + IndexRecord::kMarkerSize > bytes.size()) return false;
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + IndexRecord::kMarkerSize),
                       [](std::byte b) { return b == std::byte{0xFF}; });
}

// A block that ends exactly at the last byte is still inside.
inline bool BlockInside(const Bytes& bytes, AnimationId id) { return EndOf(id) <= bytes.size(); }

// The first rule the run broke, or an empty text.
inline std::string BrokenRule(const CopyRun& run) {
    if (run.boxes.size() > 1) return "more than one box";
    const auto oldId = ParseAnimationId(run.oldText);
    const auto newId = ParseAnimationId(run.newText);

    if (!run.boxes.empty()) {
        const Box& box = run.boxes.front();
        if (run.after != run.before) return "a refusal changed the file";
        if (box == kOldInvalidBox) {
            if (oldId) return "a valid old ID was refused";
            return run.log == run.logBefore ? "" : "a refused old ID touched the log";
        }
        // The old ID is judged first, so this box is right only when the old one parsed and the
        // new one did not.
        if (box == kNewInvalidBox) {
            if (!oldId || newId) return "the new ID was refused out of turn";
            return run.log == run.logBefore ? "" : "a refused new ID touched the log";
        }
        // The boxes below need both IDs, and this check also makes it sound to dereference them.
        if (!oldId || !newId) return "an invalid ID got past the checks";
        if (box == kInUseBox) {
            if (MarkerFree(run.before, *newId)) return "a free new ID was reported in use";
            // With both IDs valid the log starts afresh: "earlier" must be gone.
            return run.log == std::vector<std::string>{kChecking} ? "" : "wrong log after the in-use box";
        }
        if (box == kOldBeyondEndBox) {
            // The new ID's marker is checked before the old block's extent, so this box implies a
            // free marker.
            if (!MarkerFree(run.before, *newId)) return "copied onto an ID in use";
            if (BlockInside(run.before, *oldId)) return "an old block inside the file was refused";
            const std::vector<std::string> expected{kChecking, std::string(BandLogLine(BandOf(*oldId)))};
            return run.log == expected ? "" : "wrong log after the beyond-the-end box";
        }
        return "unexpected box: " + box.text;
    }

    if (!oldId || !newId) return "an invalid ID was copied";
    if (!MarkerFree(run.before, *newId)) return "copied onto an ID in use";
    if (!BlockInside(run.before, *oldId)) return "copied an old block cut by the end of the file";
    const AnimationBlock source = BlockOf(*oldId), target = BlockOf(*newId);
    // The shorter block sets the length: with a source of 100 bytes and a target of 60, the log
    // must say 100 read and 60 written.
    const std::size_t written = std::min(source.ByteLength(), target.ByteLength());
    if (run.after != Copied(run.before, source.ByteOffset(), target.ByteOffset(), written)) {
        return "the file is not the old block copied over the new one, and only that";
    }
    const std::vector<std::string> expected{
        kChecking,
        std::string(BandLogLine(BandOf(*oldId))),
        "Read " + std::to_string(source.ByteLength()) + " bytes of index-data for cID " + std::to_string(*oldId),
        "Seeking to " + std::to_string(target.ByteOffset()) + " for writing",
        "Wrote " + std::to_string(written) + " bytes of index-data to cID " + std::to_string(*newId),
    };
    return run.log == expected ? "" : "the log does not tell the copy that was made";
}

}  // namespace animidx::testing
