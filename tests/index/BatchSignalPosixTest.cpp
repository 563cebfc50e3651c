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

using Run = std::function<Outcome(const std::string& path, Log& log, MessageSink& sink, const IndexFileOpener& open)>;

struct Operation {
    const char* name;
    Run run;
    std::size_t lines;  // how many lines its log ends with
};

std::vector<Operation> Operations() {
    return {
        {"copy",
         [](const std::string& path, Log& log, MessageSink& sink, const IndexFileOpener& open) {
             return Shown(CopyAnimationBlock(path, "C8", "C9", log, CopyMode::Write, open), sink);
         },
         5},
        {"clear",
         [](const std::string& path, Log& log, MessageSink& sink, const IndexFileOpener& open) {
             return Shown(ClearAnimationIds(path, {200, 0}, log, CopyMode::Write, open), sink);
         },
         2},
    };
}

TEST(BatchSignalTest, ASignalDuringTheWritesWaitsUntilTheFileIsSettledAndTheLogWhole) {
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        LineLog log;
        RecordingSink sink;
        const RecordingHandler handler(log);
        bool heldDuringTheWrite = false;
        Faults faults;
        faults.beforeWrite = [&](int write) {
            if (write != 1) return;
            ::raise(SIGUSR1);
            heldDuringTheWrite = delivered == 0;
        };

        EXPECT_EQ(operation.run(file.path, log, sink, FaultyOpener(faults)).state, Outcome::State::Done);

        EXPECT_TRUE(heldDuringTheWrite);
        EXPECT_EQ(delivered, 1);
        EXPECT_EQ(linesWhenDelivered, operation.lines);
        EXPECT_EQ(log.lines.size(), operation.lines);
    }
}

TEST(BatchSignalTest, ASignalBeforeTheFirstWriteTakesEffectAtOnce) {
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        LineLog log;
        RecordingSink sink;
        const RecordingHandler handler(log);
        bool deliveredAtOnce = false;
        Faults faults;
        faults.beforeRead = [&](int read) {
            if (read != 1) return;
            ::raise(SIGUSR1);
            deliveredAtOnce = delivered == 1;
        };

        operation.run(file.path, log, sink, FaultyOpener(faults));

        EXPECT_TRUE(deliveredAtOnce);
    }
}

}  // namespace
}  // namespace animidx
