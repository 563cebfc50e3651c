// The command line against what other programs and the system do to it while
// it runs: signals during the writes, interrupted calls, a file cut between
// its checks, small stacks, memory limits and files it may only read. The
// calls are slowed or interrupted by `strace`, as a loaded system may.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "LibrarySignals.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "TracedProcess.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// The sanitizer's leak check cannot run under a tracer, and says so on
// standard error.
const std::vector<std::string> kStrace = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", "/dev/null"};
constexpr int kFlushDelay = 300000;  // microseconds

// strace's arguments that slow each call of `call` by `micros` microseconds.
std::vector<std::string> Slowed(const std::string& call, int micros) {
    std::vector<std::string> prefix = kStrace;
    for (const std::string& arg : {std::string("-e"), "trace=" + call, std::string("-e"),
                                   "inject=" + call + ":delay_enter=" + std::to_string(micros)})
        prefix.push_back(arg);
    return prefix;
}

// The system call `pid` is stopped in, as /proc shows it: its number, then its
// arguments; empty while it runs.
std::vector<unsigned long long> CallOf(pid_t pid) {
    std::ifstream shown("/proc/" + std::to_string(pid) + "/syscall");
    std::string word;
    if (!(shown >> word) || word == "running") return {};
    std::vector<unsigned long long> call = {static_cast<unsigned long long>(std::stoll(word))};
    while (shown >> word) call.push_back(std::stoull(word, nullptr, 16));
    return call;
}

// How many writes `pid` has made, of any kind, to any file.
long long WritesOf(pid_t pid) {
    std::ifstream counts("/proc/" + std::to_string(pid) + "/io");
    for (std::string name; counts >> name;) {
        long long count = 0;
        if (counts >> count && name == "syscw:") return count;
    }
    return -1;
}

// Looks at `pid` until `reached` says yes, for up to ten seconds: the calls
// that matter are slowed for far longer than a look takes.
template <typename Reached>
bool AwaitState(pid_t pid, Reached reached) {
    for (int looks = 0; pid != 0 && looks < 10000; ++looks) {
        if (reached()) return true;
        ::usleep(1000);
    }
    return false;
}

bool InCall(pid_t pid, long number) {
    const std::vector<unsigned long long> call = CallOf(pid);
    return !call.empty() && call[0] == static_cast<unsigned long long>(number);
}

// Waits until the file is written to, without opening it (the copy would
// take that for another program's hold), then sends `signals` in turn.
struct SignalsAtFirstWrite {
    SignalsAtFirstWrite(const std::string& file, std::vector<int> signals) : signals_(std::move(signals)) {
        watch_ = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(watch_, file.c_str(), IN_MODIFY);
    }
    ~SignalsAtFirstWrite() { ::close(watch_); }
    SignalsAtFirstWrite(const SignalsAtFirstWrite&) = delete;
    SignalsAtFirstWrite& operator=(const SignalsAtFirstWrite&) = delete;

    void operator()(pid_t tracer) {
        const pid_t cli = TracedCli(tracer);
        const int ready = AwaitWrite(watch_);
        sent = cli != 0 && ready == 1;
        long long writes = -1;
        for (int signal : signals_) {
            // Each during a flush of its own, with writes between them:
            // signals that come during one system call reach the program
            // together, by their numbers.
            sent = sent && AwaitState(cli, [&] { return InCall(cli, SYS_fdatasync) && WritesOf(cli) > writes; });
            writes = WritesOf(cli);
            sent = sent && ::kill(cli, signal) == 0;
        }
    }

    bool sent = false;

private:
    std::vector<int> signals_;
    int watch_ = -1;
};

// Whether a program's status says it ended by `signal`. The address
// sanitizer reports the faults' signals it handles and exits with 1 instead.
bool EndedBy(int status, int signal) {
#if defined(__SANITIZE_ADDRESS__)
    if (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE) return status == 1;
#endif
    return status == 128 + signal;
}

class CliSignalTest : public CliTest {
protected:
    const std::vector<std::string> batch = {"copy", file, "C8", "C9", "0", "1", "190", "191"};
    const Bytes copied = Copied(Copied(index.CopiedC8ToC9(), 0, 1320, 1320), 420000, 422100, 2100);

    // Runs the batch with its flushes slowed, sending `signals` at its
    // first write; expects the whole batch on the disk and the program
    // ended by `endedBy`, before it printed its log.
    void ExpectWholeBatchThenEnd(const std::vector<int>& signals, int endedBy) {
        WriteFile(file, before);
        SignalsAtFirstWrite send(file, signals);
        Start start{.prefix = Slowed("fdatasync", kFlushDelay)};
        start.prefix.insert(start.prefix.begin(), LIBRARY_SIGNALS_DEFAULT);
        start.whileRunning = [&](pid_t tracer) { send(tracer); };

        const Result result = RunCli(dir, batch, start);

        ASSERT_TRUE(send.sent) << "status " << result.status << ": " << result.err;
        EXPECT_TRUE(EndedBy(result.status, endedBy)) << "status " << result.status;
        EXPECT_EQ(ReadFile(file), copied);
        EXPECT_EQ(result.out, "");
    }
};

// Two signals during the writes, one in each flush: the first to come ends
// the program, once the batch is on the disk.
TEST_F(CliSignalTest, TheFirstOfTwoSignalsEndsTheProgram) {
    const std::pair<int, int> orders[] = {{SIGTERM, SIGINT}, {SIGINT, SIGTERM}, {SIGUSR2, SIGHUP}};
    for (const auto& [first, second] : orders) {
        SCOPED_TRACE(std::string(strsignal(first)) + " then " + strsignal(second));
        ExpectWholeBatchThenEnd({first, second}, first);
    }
}

// A fault's signal sent by another program (a service manager's watchdog
// sends SIGABRT) waits like the others.
TEST_F(CliSignalTest, AFaultsSignalFromAnotherProgramWaitsForTheWholeBatch) {
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGTRAP}) {
        SCOPED_TRACE(strsignal(signal));
        ExpectWholeBatchThenEnd({signal}, signal);
    }
}

// SIGPIPE and SIGXFSZ are ignored from the start, whoever sends them: during
// the writes they change nothing, and the batch ends as without them.
TEST_F(CliSignalTest, SigpipeAndSigxfszFromAnotherProgramDoNothing) {
    WriteFile(file, before);
    SignalsAtFirstWrite send(file, {SIGPIPE, SIGXFSZ});
    Start start{.prefix = Slowed("fdatasync", kFlushDelay)};
    start.whileRunning = [&](pid_t tracer) { send(tracer); };

    const Result result = RunCli(dir, batch, start);

    ASSERT_TRUE(send.sent) << "status " << result.status << ": " << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(file), copied);
    EXPECT_TRUE(result.out.ends_with("Wrote 2100 bytes of index-data to cID 401\n")) << result.out;
}

// The real-time signals the C library keeps for itself (32 and 33), which no
// handler can take, wait too, and take effect after those that came with
// them.
TEST_F(CliSignalTest, TheCLibrarysOwnSignalsWaitForTheWholeBatch) {
    for (int signal = kFirstRealTimeSignal; signal < SIGRTMIN; ++signal) {
        SCOPED_TRACE(signal);
        ExpectWholeBatchThenEnd({signal}, signal);
        ExpectWholeBatchThenEnd({signal, SIGTERM}, SIGTERM);
    }
}

// A read, a write or a flush that a signal interrupts before it moved a byte
// is made again: the system may return EINTR whenever a handler ran
// meanwhile.
TEST_F(CliSignalTest, AnInterruptedReadWriteOrFlushIsMadeAgain) {
    for (const std::string call : {"pread64", "pwrite64", "fdatasync"}) {
        SCOPED_TRACE(call);
        WriteFile(file, before);
        // Only the calls on the file: the loader's reads come first.
        std::vector<std::string> prefix = kStrace;
        prefix.insert(prefix.end(), {"-P", file});
        for (const std::string& arg :
             {std::string("-e"), "trace=" + call, std::string("-e"), "inject=" + call + ":error=EINTR:when=1"})
            prefix.push_back(arg);

        const Result result = RunCli(dir, {"copy", file, "C8", "C9"}, {.prefix = prefix});

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(file), index.CopiedC8ToC9());
    }
}

// Another program cuts the file while a batch is checked, after the first
// pair's reads and before the second pair's old block is read: the batch is
// refused for that pair, with what happened, and nothing is written.
TEST_F(CliSignalTest, AFileCutWhileABatchIsCheckedIsNeverCopiedFrom) {
    constexpr std::uintmax_t kCut = 1000;  // inside ID 0's block
    const std::vector<std::string> args = {"copy", file, "C8", "C9", "0", "1"};
    Start start{.prefix = kStrace};
    start.prefix.insert(start.prefix.end(), {"-P", file});
    // Its reads: C9's marker, C8's block, what C9 holds, 1's marker, 0's block.
    for (const std::string arg : {"-e", "trace=pread64", "-e", "inject=pread64:delay_enter=600000:when=5"})
        start.prefix.push_back(arg);
    bool cut = false;
    start.whileRunning = [&](pid_t tracer) {
        const pid_t cli = TracedCli(tracer);
        // The fifth read, 0's block: the only one of 1320 bytes from the
        // file's start.
        const bool reading = AwaitState(cli, [&] {
            const std::vector<unsigned long long> call = CallOf(cli);
            return call.size() > 4 && call[0] == SYS_pread64 && call[3] == 1320 && call[4] == 0;
        });
        if (!reading) return;
        std::error_code failed;
        std::filesystem::resize_file(file, kCut, failed);
        cut = !failed;
    };

    const Result result = RunCli(dir, args, start);

    ASSERT_TRUE(cut);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "animidx-cli: pair 2 (0 -> 1): Error: Could not read anim.idx! (the file changed while it was read: it "
              "ended before the size it had at the open)\n");
    EXPECT_EQ(ReadFile(file), Bytes(before.begin(), before.begin() + kCut));
}

// No stack limit the program can start under makes copy, clear or a dry run
// crash.
TEST_F(CliSignalTest, EveryStackLimitTheProgramStartsUnder) {
    const std::vector<std::vector<std::string>> commands = {{"copy", file, "C8", "C9"},
                                                            {"copy", "--dry-run", file, "C8", "C9"},
                                                            {"clear", file, "C9"},
                                                            {"clear", "--dry-run", file, "C8"}};
    for (int kib = 128; kib <= 8192; kib *= 2) {
        for (const auto& args : commands) {
            SCOPED_TRACE(std::to_string(kib) + " KiB: " + args[0] + " " + args[1]);
            WriteFile(file, before);
            const Result result = RunCli(dir, args, {.prefix = {"prlimit", "--stack=" + std::to_string(kib << 10)}});
            EXPECT_EQ(result.status, 0) << result.err;
        }
    }
}

// A batch under a memory limit: a dry run says what the real run does, at
// every limit from where neither can start to where both succeed.
TEST_F(CliSignalTest, ADryRunGivesTheRealRunsVerdictUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    // Free human IDs from 400 on, each copied onto itself, in a file that is
    // mostly a hole.
    constexpr AnimationId kFirst = 400, kCount = 4000;
    const std::string many = dir / "many.idx";
    std::vector<Placed> markers;
    std::vector<std::string> pairs;
    for (AnimationId id = kFirst; id < kFirst + kCount; ++id) {
        markers.push_back({BlockOf(id).ByteOffset(), Bytes(4, std::byte{0xFF})});
        pairs.push_back(FormatAnimationId(id));
        pairs.push_back(FormatAnimationId(id));
    }
    WriteSparse(many, BlockOf(kFirst + kCount).ByteOffset(), markers);
    std::vector<std::string> dry = {"copy", "--dry-run", many}, real = {"copy", many};
    dry.insert(dry.end(), pairs.begin(), pairs.end());
    real.insert(real.end(), pairs.begin(), pairs.end());
    bool refused = false, done = false;
    for (int mib = 4; mib <= 48; mib += 2) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        const Start limited{.prefix = {"prlimit", "--as=" + std::to_string(mib << 20)}};
        const Result dryRun = RunCli(dir, dry, limited);
        const Result realRun = RunCli(dir, real, limited);
        EXPECT_EQ(dryRun.status, realRun.status) << dryRun.err << realRun.err;
        EXPECT_EQ(dryRun.err, realRun.err);
        refused = refused || realRun.status == 1;
        done = done || realRun.status == 0;
    }
    EXPECT_TRUE(refused && done) << "the limits do not span both verdicts";
}

// A dry run needs only to read the file, so it works on a file the user may
// only read. Root may write any file, so the command runs as nobody then.
TEST_F(CliSignalTest, ADryRunWorksOnAFileTheUserMayOnlyRead) {
    ::chmod(dir.path().c_str(), 0777);  // nobody writes the output files here
    ::chmod(file.c_str(), 0444);
    Start asUser;
    if (::geteuid() == 0) asUser.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"copy", "--dry-run", file, "C8", "C9"}, {"clear", "--dry-run", file, "C8"}}) {
        SCOPED_TRACE(args[0]);
        const Result result = RunCli(dir, args, asUser);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(ReadFile(file), before);
}

}  // namespace
}  // namespace animidx
