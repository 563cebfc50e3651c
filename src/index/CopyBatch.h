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

// How a batch, a copy or a clear, runs: DryRun makes every check and read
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

}  // namespace animidx
