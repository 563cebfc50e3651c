// Changes to the index as one batch: every change is checked first, as if
// those before it were made, then all are written with one open and undone
// together if any write fails. A single copy is the batch of one pair.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "AnimationIndex.h"
#include "Backup.h"
#include "IndexFile.h"

namespace animidx {

struct CopyPair {
    std::string oldIdText;
    std::string newIdText;
};

// How a batch, a copy or a clear, runs: DryRun makes every check and read
// but writes nothing.
enum class BatchMode { Write, DryRun };

// What a batch did and what the user is to be told of it, in one value, so
// that what a program says agrees with the file.
struct Outcome {
    enum class State {
        Done,       // every change is on disk; on a dry run, every check passed
        Refused,    // a check said no, or the file could not be read: nothing was written
        Undone,     // a write failed, and the file is back as it was, size included
        Unknown,    // a write failed, and putting the file back failed too
    };
    State state = State::Done;
    // Why a refusal: what a program's status and message tell apart.
    enum class Reason {
        None,
        NoFile,       // no regular file at the path
        InvalidId,    // an ID text that is not one
        CannotOpen,   // the file could not be opened for the batch
        Unreadable,   // the file could not be read
        CheckFailed,  // a check said no, or the batch is too large for memory
        // The new ID's first record lies beyond the end of the file as the
        // pairs before it leave it: refused as in use, as any other.
        NewIdBeyondEnd,
    };
    Reason reason = Reason::None;
    // The box that tells a refusal or a failure, if any: an error box with its
    // caption, or a notice, which has none.
    enum class Box { None, Error, Notice };
    Box box = Box::None;
    std::string text;
    std::string caption;
    // The system's first error of a failure; after Done, a close that failed
    // once everything was on disk.
    std::error_code cause;
    // Which pair or ID a refusal concerns, when it concerns one.
    std::optional<std::size_t> item;
    // What the log is to show, line by line, in place of what it showed;
    // none when the batch was refused before it began (no file, an ID text
    // that is none), which leaves the log as it was.
    std::optional<std::vector<std::string>> log;
    // Memory ran out while the log was written, after the file was settled:
    // the log is incomplete, the state above still true.
    bool logCut = false;
};

// The pairs mean what running them as copies one after another means; the
// log has each pair's lines in turn. Every ID text is checked before the
// file is opened, in the order a single copy checks them.
// `backup` asks for a copy of the whole file before the first write.
Outcome CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs,
                            BatchMode mode = BatchMode::Write, const IndexFileOpener& open = OpenForWriting,
                            const BackupRequest& backup = {});

// Makes each ID free again: FF FF FF FF over the first four bytes of its first
// record, nothing else. An ID already free is left as it is; one whose first
// record does not lie inside the file is refused. One log line per ID.
Outcome ClearAnimationIds(const std::string& path, const std::vector<AnimationId>& ids,
                          BatchMode mode = BatchMode::Write, const IndexFileOpener& open = OpenForWriting,
                          const BackupRequest& backup = {});

}  // namespace animidx
