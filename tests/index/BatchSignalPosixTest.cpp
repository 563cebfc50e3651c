// Signals and the writes of a copy or a clear: one that comes while the file
// is being written waits until it is settled; one that comes before the
// first write takes effect at once.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "CopyAnimationBlock.h"
#include "FaultyFile.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// What the test's own handler saw when the signal reached it: the file's
// bytes, read with calls a handler may make.
volatile std::sig_atomic_t delivered = 0;
const char* watchedPath = nullptr;
std::array<char, 1 << 20> seen;
ssize_t seenSize = -1;

void Record(int) {
    delivered = 1;
    const int fd = ::open(watchedPath, O_RDONLY);
    seenSize = fd < 0 ? -1 : ::pread(fd, seen.data(), seen.size(), 0);
    if (fd >= 0) ::close(fd);
}

// Installs Record for SIGUSR1 for as long as it lives.
class RecordingHandler {
public:
    explicit RecordingHandler(const std::string& path) {
        watchedPath = path.c_str();
        seenSize = -1;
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

struct Operation {
    const char* name;
    std::function<Outcome(const std::string& path, const IndexFileOpener& open)> run;
    std::size_t lines;  // how many lines its log has
    std::function<Bytes(const Bytes& before)> after;
};

std::vector<Operation> Operations() {
    return {
        {"copy",
         [](const std::string& path, const IndexFileOpener& open) {
             return CopyAnimationBlock(path, "C8", "C9", BatchMode::Write, open);
         },
         5, [](const Bytes& before) { return Copied(before, 264000, 264780, 780); }},
        {"clear",
         [](const std::string& path, const IndexFileOpener& open) {
             return ClearAnimationIds(path, {200, 0}, BatchMode::Write, open);
         },
         2,
         [](const Bytes& before) {
             Bytes cleared = before;
             MarkEmpty(cleared, 200);
             MarkEmpty(cleared, 0);
             return cleared;
         }},
    };
}

// Where in an operation the signal is raised: just before its first read, or
// its first write.
enum class RaisedBefore { FirstRead, FirstWrite };

struct Raised {
    Outcome outcome;
    bool deliveredAtOnce = false;       // the handler had run when raise returned
    bool deliveredByTheReturn = false;  // the handler had run when the operation returned
    Bytes seen;                         // the file when the handler ran
};

Raised RunRaising(const Operation& operation, RaisedBefore when) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    const RecordingHandler handler(file.path);
    Raised run;
    const auto raiseOnFirst = [&](int call) {
        if (call != 1) return;
        ::raise(SIGUSR1);
        run.deliveredAtOnce = delivered == 1;
    };
    Faults faults;
    if (when == RaisedBefore::FirstRead) faults.beforeRead = raiseOnFirst;
    if (when == RaisedBefore::FirstWrite) faults.beforeWrite = raiseOnFirst;
    run.outcome = operation.run(file.path, FaultyOpener(faults));
    run.deliveredByTheReturn = delivered == 1;
    if (seenSize >= 0) {
        const auto* bytes = reinterpret_cast<const std::byte*>(seen.data());
        run.seen.assign(bytes, bytes + seenSize);
    }
    EXPECT_EQ(ReadFile(file.path),
              run.outcome.state == Outcome::State::Done ? operation.after(file.before) : file.before);
    return run;
}

TEST(BatchSignalTest, ASignalDuringTheWritesWaitsUntilTheFileIsSettled) {
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        const Raised run = RunRaising(operation, RaisedBefore::FirstWrite);
        EXPECT_EQ(run.outcome.state, Outcome::State::Done);
        EXPECT_FALSE(run.deliveredAtOnce);
        EXPECT_TRUE(run.deliveredByTheReturn);
        EXPECT_EQ(run.seen, operation.after(StandardIndex::Content()));
        ASSERT_TRUE(run.outcome.log);
        EXPECT_EQ(run.outcome.log->size(), operation.lines);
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
