// Changes to the index as one batch: every change is checked first, as if
// those before it were made, then all are written with one open and undone
// together if any write fails. A single copy is the batch of one pair.
#pragma once

#include <string>
#include <vector>

#include "AnimationIndex.h"
#include "Backup.h"
#include "IndexFile.h"
#include "Outcome.h"
#include "TypedIds.h"

namespace animidx {

// How a batch (a copy, a clear, a restore, an extension) runs: DryRun makes every check and read
// but writes nothing.
enum class BatchMode { Write, DryRun };

// Every batch checks first that a regular file is at the path ("Could not
// open anim.idx!"), then tells the refusal of what its edge read, if there is
// one, then opens the file: the order a copy checks in, whoever reads its IDs.
// `backup` asks for a copy of the whole file before the first write.

// The pairs mean what running them as copies one after another means; the
// log has each pair's lines in turn.
Outcome CopyAnimationBlocks(const std::string& path, const TypedItems<IdPair>& pairs, BatchMode mode = BatchMode::Write,
                            const IndexFileOpener& open = OpenForWriting, const BackupRequest& backup = {});
// The same for pairs as typed, each text read here (ReadPairs).
Outcome CopyAnimationBlocks(const std::string& path, const std::vector<CopyPair>& pairs,
                            BatchMode mode = BatchMode::Write, const IndexFileOpener& open = OpenForWriting,
                            const BackupRequest& backup = {});

// Makes each ID free again: FF FF FF FF over the first four bytes of its first
// record, nothing else. An ID already free is left as it is; one whose first
// record does not lie inside the file is refused. One log line per ID.
Outcome ClearAnimationIds(const std::string& path, const TypedItems<TypedId>& ids, BatchMode mode = BatchMode::Write,
                          const IndexFileOpener& open = OpenForWriting, const BackupRequest& backup = {});
// The same for IDs a program holds as values, which no text names.
Outcome ClearAnimationIds(const std::string& path, const std::vector<AnimationId>& ids,
                          BatchMode mode = BatchMode::Write, const IndexFileOpener& open = OpenForWriting,
                          const BackupRequest& backup = {});

// Makes each ID's block what it is in the file at `backupPath`, byte for
// byte, in use or free. The backup is opened to read and held for the batch;
// it must not be the file itself. Each block must lie wholly inside both
// files: the file neither grows nor shrinks. An ID whose block is already
// the backup's is left as it is. One log line per ID.
Outcome RestoreAnimationIds(const std::string& path, const std::string& backupPath, const TypedItems<TypedId>& ids,
                            BatchMode mode = BatchMode::Write, const IndexFileOpener& open = OpenForWriting,
                            const BackupRequest& backup = {});

// Lengthens the file so that each ID's block lies wholly inside it: every
// byte added is FF, so every record added is free. An ID whose block lies
// inside already is left as it is. A line for the extension, then one per ID.
Outcome ExtendForIds(const std::string& path, const TypedItems<TypedId>& ids, BatchMode mode = BatchMode::Write,
                     const IndexFileOpener& open = OpenForWriting, const BackupRequest& backup = {});

}  // namespace animidx
