// Signals and the writes of a copy or a clear: one that comes while the file
// is being written waits until it is settled and the log has every line; one
// that comes before the first write takes effect at once.
#include <signal.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "CopyAnimationBlock.h"
#include "FaultyFile.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// What the test's own handler saw when the signal reached it.
const LineLog* watched = nullptr;
volatile std::sig_atomic_t delivered = 0;
std::size_t linesWhenDelivered = 0;

void Record(int) {
    delivered = 1;
    linesWhenDelivered = watched->lines.size();
}

// Installs Record for SIGUSR1 for as long as it lives.
class RecordingHandler {
public:
    explicit RecordingHandler(const LineLog& log) {
        watched = &log;
        delivered = 0;
        struct sigaction record {};
        record.sa_handler = Record;
        sigemptyset(&record.sa_mask);
        ::sigaction(SIGUSR1, &record, &before_);
    }
    ~RecordingHandler() { ::sigaction(SIGUSR1, &before_, nullptr); }
    RecordingHandler(const RecordingHandler&) = delete;
    RecordingHandler& operator=(const RecordingHandler&) = delete;

private:
    struct sigaction before_ {};
};

using Runner =
    std::function<Outcome(const std::string& path, Log& log, MessageSink& sink, const IndexFileOpener& open)>;

struct Operation {
    const char* name;
    Runner run;
    std::size_t lines;  // how many lines its log ends with
};

std::vector<Operation> Operations() {
    return {
        {"copy",
         [](const std::string& path, Log& log, MessageSink& sink, const IndexFileOpener& open) {
             return Shown(CopyAnimationBlock(path, "C8", "C9", log, BatchMode::Write, open), sink);
         },
         5},
        {"clear",
         [](const std::string& path, Log& log, MessageSink& sink, const IndexFileOpener& open) {
             return Shown(ClearAnimationIds(path, {200, 0}, log, BatchMode::Write, open), sink);
         },
         2},
    };
}

// Where in an operation the signal is raised: just before its first read, or
// its first write.
enum class RaisedBefore { FirstRead, FirstWrite };

struct Raised {
    Outcome outcome;
    bool deliveredAtOnce = false;  // the handler had run when raise returned
    std::size_t lines = 0;         // the log's lines by the end
};

Raised RunRaising(const Operation& operation, RaisedBefore when) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    LineLog log;
    RecordingSink sink;
    const RecordingHandler handler(log);
    Raised run;
    const auto raiseOnFirst = [&](int call) {
        if (call != 1) return;
        ::raise(SIGUSR1);
        run.deliveredAtOnce = delivered == 1;
    };
    Faults faults;
    if (when == RaisedBefore::FirstRead) faults.beforeRead = raiseOnFirst;
    if (when == RaisedBefore::FirstWrite) faults.beforeWrite = raiseOnFirst;
    run.outcome = operation.run(file.path, log, sink, FaultyOpener(faults));
    run.lines = log.lines.size();
    return run;
}

TEST(BatchSignalTest, ASignalDuringTheWritesWaitsUntilTheFileIsSettledAndTheLogWhole) {
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        const Raised run = RunRaising(operation, RaisedBefore::FirstWrite);
        EXPECT_EQ(run.outcome.state, Outcome::State::Done);
        EXPECT_FALSE(run.deliveredAtOnce);
        EXPECT_EQ(delivered, 1);
        EXPECT_EQ(linesWhenDelivered, operation.lines);
        EXPECT_EQ(run.lines, operation.lines);
    }
}

TEST(BatchSignalTest, ASignalBeforeTheFirstWriteTakesEffectAtOnce) {
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        EXPECT_TRUE(RunRaising(operation, RaisedBefore::FirstRead).deliveredAtOnce);
    }
}

}  // namespace
}  // namespace animidx
