// Writing a planned batch to the file, and undoing it when a write fails.
// This is the one place that decides the order of the writes and flushes.
#pragma once

#include <system_error>

#include "AnimationIndex.h"
#include "BatchPlan.h"
#include "IndexFile.h"
#include "Outcome.h"

namespace animidx {

// How a commit ended (Done, Undone or Unknown); each place of the plan says
// what became of it.
struct CommitResult {
    BatchState state = BatchState::Done;
    std::error_code failure;  // the first failure, when there was one
    std::error_code closed;   // a close that failed once everything was settled
};

// Writes the plan's places (the README's "The promise and its limits" tells
// the order and why), checks that the path still names the file, and closes
// it. On any failure puts back what was there and closes the file.
CommitResult Commit(IndexFile& file, Plan& plan);

}  // namespace animidx
