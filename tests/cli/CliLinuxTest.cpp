// The command line's POSIX cases: other processes, file modes, size limits,
// mounts, descriptors, pipes and signals.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "CommandTable.h"
#include "Endings.h"
#include "Help.h"
#include "FileHolder.h"
#include "IndexFile.h"
#include "Lists.h"
#include "Output.h"
#include "ProcessStart.h"
#include "SmallFileSystem.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "TracedProcess.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// A second copy of the tool locks the file; a game or an editor keeps it open
// without a lock. Readers exclude a copy; a writer excludes everybody.
TEST_F(CliTest, AnotherProcessHoldingTheFile) {
    using Hold = FileHolder::Hold;
    const struct {
        const char* name;
        Hold hold;
        int copy, info, free;
    } holders[] = {
        {"another copy of the tool", Hold::Lock, 3, 3, 3},
        {"a program that reads it", Hold::OpenForReading, 3, 0, 0},
        {"a program that writes it", Hold::OpenForWriting, 3, 3, 3},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.name);
        FileHolder other(file, h.hold);
        ASSERT_TRUE(other.Running());
        const Result copy = RunCli(dir, {"copy", file, "C8", "C9"});
        EXPECT_EQ(copy.status, h.copy);
        EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + " (the file is open in another program)\n");
        EXPECT_EQ(RunCli(dir, {"info", file, "C8"}).status, h.info);
        EXPECT_EQ(RunCli(dir, {"free", file}).status, h.free);
    }
    EXPECT_EQ(ReadFile(file), before);
}

// Root may write any file, so the command runs as nobody then.
TEST_F(CliTest, AReadOnlyFileCannotBeOpenedForACopy) {
    ::chmod(dir.path().c_str(), 0777);  // nobody writes the output files here
    ::chmod(file.c_str(), 0444);
    Start asUser;
    if (::geteuid() == 0) asUser.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

    const Result copy = RunCli(dir, {"copy", file, "C8", "C9"}, asUser);
    EXPECT_EQ(copy.status, 3);
    EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + " (Permission denied)\n");
    const Result info = RunCli(dir, {"info", file, "C9"}, asUser);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, "C9\t201\tlow\t22065\t264780\t780\tfree\n");
    EXPECT_EQ(ReadFile(file), before);
}

// Nobody may take a lease on a file that is not theirs: the lock alone then
// keeps two copies apart.
TEST_F(CliTest, WithoutALeaseTheLockAloneDecides) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the command as another user";
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(file.c_str(), 0666);
    const Start asNobody{.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}};
    FileHolder reader(file, FileHolder::Hold::OpenForReading);

    EXPECT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}, asNobody).status, 0);
    EXPECT_EQ(ReadFile(file), index.CopiedC8ToC9());
    FileHolder locker(file, FileHolder::Hold::Lock);
    EXPECT_EQ(RunCli(dir, {"copy", file, "C8", "CA"}, asNobody).status, 3);
}

// The write is cut short by a file-size limit, with SIGXFSZ at its default:
// the program must neither die of it nor leave the new ID in use.
TEST_F(CliTest, AWriteCutShortLeavesTheNewIdFree) {
    const std::int64_t limit = BlockOf(401).ByteOffset() + 1100;
    const Result result =
        RunCli(dir, {"copy", file, "190", "191"}, {.prefix = {"prlimit", "--fsize=" + std::to_string(limit)}});

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("Wrote 1096 bytes of index-data to cID 401\n"), std::string::npos);
    EXPECT_EQ(result.err, "animidx-cli: Error: Could not write to anim.idx! (File too large)\n");
    const Bytes after = ReadFile(file);
    EXPECT_EQ(after, before);

    EXPECT_EQ(RunCli(dir, {"copy", file, "190", "191"}).status, 0);
    EXPECT_EQ(ReadFile(file), Copied(before, 420000, 422100, 2100));
}

// The new ID's block begins on a page of the file and ends on the next one,
// a hole: on a full disk the write stops at the page's edge.
TEST_F(CliTest, AFullDiskLeavesTheNewIdFree) {
    const std::int64_t pageEdge = 266240;
    SmallFileSystem small(dir / "small", 64 * 1024);
    std::string index = small.Mounted() ? (dir / "small/anim.idx").string() : file;
    Start start;
    if (!small.Mounted()) {
        std::cout << "note: no file system of its own (" << small.Refusal()
                  << "); a file-size limit stops the write at the same byte instead\n";
        start.prefix = {"prlimit", "--fsize=" + std::to_string(pageEdge)};
    }
    Bytes sparse(EndOf(202));
    const Bytes block = Pattern(780);
    std::copy(block.begin(), block.end(), sparse.begin() + 264000);
    MarkEmpty(sparse, 202);
    WriteSparse(index, static_cast<std::int64_t>(sparse.size()),
                {{264000, block}, {BlockOf(202).ByteOffset(), Bytes(4, std::byte{0xFF})}});
    if (small.Mounted()) small.Fill(dir / "small/filler");

    const Result full = RunCli(dir, {"copy", index, "C8", "CA"}, start);

    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.out.find("Wrote 676 bytes of index-data to cID 202\n"), std::string::npos) << full.out;
    EXPECT_EQ(full.err, std::string("animidx-cli: Error: Could not write to anim.idx! (") +
                            (small.Mounted() ? "No space left on device" : "File too large") + ")\n");
    EXPECT_EQ(ReadFile(index), sparse);

    std::filesystem::remove(dir / "small/filler");
    EXPECT_EQ(RunCli(dir, {"copy", index, "C8", "CA"}).status, 0);
    EXPECT_EQ(ReadFile(index), Copied(sparse, 264000, 265560, 780));
}

// The index file must never take the number of a closed standard stream, and
// the status tells what happened to the file when the output is lost.
TEST_F(CliTest, ClosedOrLostStandardStreams) {
    const std::string lost = "animidx-cli: could not write to standard output\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        Start start;
        int status;
        std::string err;
        bool changesFile;
    } cases[] = {
        // clang-format off
        {"a refusal with standard error closed", {"copy", "--dry-run", "@FILE@", "C8", "C8"}, {.closed = {2}}, 1, "", false},
        {"an old block beyond the end with standard error closed", {"copy", "@FILE@", "3E8", "C9"}, {.closed = {2}}, 1, "", false},
        {"a copy with all three closed", {"copy", "@FILE@", "C8", "C9"}, {.closed = {0, 1, 2}}, 4, "", true},
        {"a copy with standard output closed", {"copy", "@FILE@", "C8", "C9"}, {.closed = {1}}, 4, lost, true},
        {"a refusal with standard output closed", {"copy", "@FILE@", "C8", "CD"}, {.closed = {1}}, 1, "animidx-cli: New Animation ID is in use!: The new Animation ID is already in use!\n", false},
        {"a copy whose reader has gone", {"copy", "@FILE@", "C8", "C9"}, {.readerGone = true}, 4, lost, true},
        {"a copy logging to a full disk", {"copy", "@FILE@", "C8", "C9"}, {.output = "/dev/full"}, 4, lost, true},
        {"a dry run logging to a full disk", {"copy", "--dry-run", "@FILE@", "C8", "C9"}, {.output = "/dev/full"}, 4, lost, false},
        {"info to a full disk", {"info", "@FILE@", "C8"}, {.output = "/dev/full"}, 1, lost, false},
        {"info with standard output closed", {"info", "@FILE@", "C8"}, {.closed = {1}}, 1, lost, false},
        {"free to a full disk", {"free", "@FILE@"}, {.output = "/dev/full"}, 1, lost, false},
        {"a clear whose reader has gone", {"clear", "@FILE@", "C9"}, {.readerGone = true}, 4, lost, false},
        {"a clear logging to a full disk", {"clear", "@FILE@", "C9"}, {.output = "/dev/full"}, 4, lost, false},
        // A report whose reader has gone ends as cat does, by SIGPIPE, without a word...
        {"info whose reader has gone", {"info", "@FILE@", "C8"}, {.readerGone = true}, 128 + SIGPIPE, "", false},
        {"records whose reader has gone", {"records", "@FILE@", "C8", "C9"}, {.readerGone = true}, 128 + SIGPIPE, "", false},
        {"free whose reader has gone", {"free", "@FILE@"}, {.readerGone = true}, 128 + SIGPIPE, "", false},
        // ...unless SIGPIPE was ignored or blocked when it started: then it is a failed write.
        {"records whose reader has gone, SIGPIPE ignored", {"records", "@FILE@", "C8"}, {.prefix = {"env", "--ignore-signal=PIPE"}, .readerGone = true}, 1, lost, false},
        {"info whose reader has gone, SIGPIPE blocked", {"info", "@FILE@", "C8"}, {.prefix = {"env", "--block-signal=PIPE"}, .readerGone = true}, 1, lost, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, before);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(Resolve(arg, file, missing));

        const Result result = RunCli(dir, args, c.start);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadFile(file), c.changesFile ? index.CopiedC8ToC9() : before);
    }
}

// Neither a pipe nor a device makes any command wait; `timeout` ends one that
// does.
TEST_F(CliTest, APipeAtThePathIsRefusedAtOnce) {
    const std::string fifo = dir / "fifo";
    ::mkfifo(fifo.c_str(), 0644);
    const std::string notRegular = "animidx-cli: Cannot open file " + fifo + " (not a regular file)\n";
    const std::string noFile = "animidx-cli: Error: Could not open anim.idx! ('" + fifo + "': not a regular file)\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"copy", fifo, "C8", "C9"}, 3, noFile},
        {{"clear", fifo, "C9"}, 3, noFile},
        {{"info", fifo, "C9"}, 3, notRegular},
        {{"free", fifo}, 3, notRegular},
        {{"info", "/dev/zero", "C9"}, 3, "animidx-cli: Cannot open file /dev/zero (not a regular file)\n"},
        {{"records", fifo, "C9"}, 3, notRegular},
        {{"copy", ".", "C8", "C9"}, 3, "animidx-cli: Error: Could not open anim.idx! ('.': not a regular file)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const Result result = RunCli(dir, c.args, {.prefix = {"timeout", "10"}});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
    }
}

// A signal in the middle of a batch's writes waits until the whole batch is
// on the disk, then ends the program before it prints the log: the flushes
// are slowed by `strace`, and the signal comes with the first write. inotify
// tells of the write without opening the file, which the copy would take for
// another program's hold.
TEST_F(CliTest, ASignalDuringABatchsWritesWaitsForTheWholeBatch) {
    const std::vector<std::string> batch = {"copy", file, "C8", "C9", "0", "1", "190", "191"};
    const Bytes copied = Copied(Copied(index.CopiedC8ToC9(), 0, 1320, 1320), 420000, 422100, 2100);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(signal));
        WriteFile(file, before);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_MODIFY), 0);
        bool sent = false;
        std::string seen;  // what went wrong, when the signal could not be sent
        Start slowed{.prefix = {"strace", "-f", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                                "inject=fdatasync:delay_enter=500000"}};
        slowed.whileRunning = [&](pid_t tracer) {
            const pid_t cli = TracedCli(tracer);
            const int ready = AwaitWrite(watch);
            sent = cli != 0 && ready == 1 && ::kill(cli, signal) == 0;
            seen = "process " + std::to_string(cli) + ", poll " + std::to_string(ready) + ", " + std::strerror(errno);
        };

        const Result result = RunCli(dir, batch, slowed);
        ::close(watch);

        ASSERT_TRUE(sent) << seen << "; status " << result.status << ": " << result.err;
        EXPECT_EQ(result.status, 128 + signal);
        EXPECT_EQ(ReadFile(file), copied);
        EXPECT_EQ(result.out, "");
    }
}

// A batch whose copies are all from ID 400 onto free human IDs, on a file
// that is mostly a hole: `count` pairs, whose log fills a pipe many times.
struct LargeBatch {
    LargeBatch(const std::string& path, AnimationId count) : last(kFirst + count - 1) {
        std::vector<Placed> markers;
        for (AnimationId id = kFirst; id <= last; ++id)
            markers.push_back({BlockOf(id).ByteOffset(), Bytes(4, std::byte{0xFF})});
        WriteSparse(path, BlockOf(last).ByteEnd(), markers);
        args = {"copy", path};
        for (AnimationId id = kFirst; id <= last; ++id) {
            args.push_back("190");
            args.push_back(FormatAnimationId(id));
        }
    }
    static constexpr AnimationId kFirst = 401;
    AnimationId last;
    std::vector<std::string> args;
};

bool Settled(const std::string& path, AnimationId last) {
    return ReadRange(path, BlockOf(last).ByteOffset(), 4) == Bytes(4, std::byte{0});
}

// Once the file is settled, a signal ends the program even while its log is
// stuck in a pipe whose reader does not read.
TEST_F(CliTest, ASignalEndsTheProgramWhileItsLogIsStuckInAPipe) {
    const std::string many = dir / "many.idx";
    const LargeBatch batch(many, 3000);
    bool stuck = false;
    int status = 0;
    const Result result =
        RunCli(dir, batch.args, {.readerStuck = true, .whileRunning = [&](pid_t cli) {
                                     for (int tries = 0; tries < 1000 && !Settled(many, batch.last); ++tries)
                                         ::usleep(10000);
                                     for (int tries = 0; tries < 1000 && !stuck; ++tries) {
                                         std::ifstream wchan("/proc/" + std::to_string(cli) + "/wchan");
                                         std::string waiting;
                                         stuck = wchan >> waiting && waiting.find("pipe_write") != std::string::npos;
                                         if (!stuck) ::usleep(10000);
                                     }
                                     ::kill(cli, SIGTERM);
                                     // Whatever happens, the test ends: a program that did not
                                     // end by the signal is ended here.
                                     for (int tries = 0; tries < 1000; ++tries) {
                                         if (::waitpid(cli, &status, WNOHANG) == cli) return;
                                         ::usleep(10000);
                                     }
                                     ::kill(cli, SIGKILL);
                                 }});
    EXPECT_TRUE(stuck) << "the log never filled the pipe";
    EXPECT_TRUE(Settled(many, batch.last));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status << ": " << result.err;
}

// Before the first write a signal takes effect at once: a batch stopped while
// it is being checked has written nothing. Its reads are slowed by `strace`.
TEST_F(CliTest, ASignalWhileABatchIsCheckedStopsItBeforeAnyWrite) {
    const std::vector<std::string> batch = {"copy", file, "C8", "C9", "0", "1", "190", "191"};
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        WriteFile(file, before);
        bool sent = false;
        Start slowed{.prefix = {"strace", "-f", "-o", "/dev/null", "-e", "trace=pread64", "-e",
                                "inject=pread64:delay_enter=300000"}};
        slowed.whileRunning = [&](pid_t tracer) {
            const pid_t cli = TracedCli(tracer);
            // Into the checks: the file is open, and its first read takes
            // 300 ms.
            bool open = false;
            for (int tries = 0; cli != 0 && tries < 1000 && !open; ++tries) {
                std::error_code unreadable;
                for (const auto& fd :
                     std::filesystem::directory_iterator("/proc/" + std::to_string(cli) + "/fd", unreadable)) {
                    open = open || std::filesystem::read_symlink(fd.path(), unreadable) == file;
                }
                if (!open) ::usleep(10000);
            }
            // Held by strace on entry to that read.
            bool reading = false;
            for (int tries = 0; open && tries < 1000 && !reading; ++tries) {
                std::ifstream call("/proc/" + std::to_string(cli) + "/syscall");
                long number = -1;
                reading = call >> number && number == SYS_pread64;
                if (!reading) ::usleep(10000);
            }
            sent = reading && ::kill(cli, signal) == 0;
        };

        const Result result = RunCli(dir, batch, slowed);

        ASSERT_TRUE(sent);
        EXPECT_EQ(result.status, 128 + signal);
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(result.out, "");
    }
}

// A batch too large for the memory it may have is refused whole, never
// aborted half-way, and never by a crash: where the memory runs out varies
// from run to run, so a smaller batch under a tighter limit is refused many
// times over.
TEST_F(CliTest, ABatchTooLargeForMemoryIsRefusedEveryTime) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    // Free human IDs, each copied onto itself: every block is held with what
    // it replaces, in a file that is mostly a hole.
    const struct {
        AnimationId count;
        int megabytes;
        int runs;
    } cases[] = {{20000, 64, 1}, {1000, 6, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pairs in " + std::to_string(c.megabytes) + " MiB");
        constexpr AnimationId kFirst = 400;
        const std::string many = dir / "many.idx";
        std::vector<Placed> markers;
        for (AnimationId id = kFirst; id < kFirst + c.count; ++id)
            markers.push_back({BlockOf(id).ByteOffset(), Bytes(4, std::byte{0xFF})});
        WriteSparse(many, BlockOf(kFirst + c.count).ByteOffset(), markers);
        const Bytes manyBefore = ReadFile(many);
        std::vector<std::string> args = {"copy", many};
        for (AnimationId id = kFirst; id < kFirst + c.count; ++id) {
            args.push_back(FormatAnimationId(id));
            args.push_back(FormatAnimationId(id));
        }
        for (int run = 0; run < c.runs; ++run) {
            const Result result =
                RunCli(dir, args, {.prefix = {"prlimit", "--as=" + std::to_string(c.megabytes << 20)}});
            ASSERT_EQ(result.status, 1) << "run " << run << ": " << result.err;
            // Where the memory runs out first decides which of the two messages.
            ASSERT_TRUE(result.err == "animidx-cli: Error: Not enough memory for a batch this large\n" ||
                        result.err == "animidx-cli: Error: not enough memory\n")
                << result.err;
        }
        EXPECT_EQ(ReadFile(many), manyBefore);
    }
}

// A list that never ends is refused and named, status 2, never read into
// memory without bound: one without a line end by its first line, one of
// lines without end once memory runs out. The limit (a large one for the
// first) keeps a reader that did grow from taking the machine's memory.
TEST_F(CliTest, AListWithoutEndIsRefusedAndNamed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    std::string nuls;  // as many as the message shows
    for (int shown = 0; shown < 10; ++shown) nuls += "\\x00";
    const std::string zeros = "animidx-cli: /dev/zero:1: a line longer than 4096 bytes: '" + nuls + "'...\n";
    const auto limit = [](int mib) { return "--as=" + std::to_string(mib << 20); };
    const struct {
        const char* name;
        std::vector<std::string> prefix;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"zeros", {"prlimit", limit(1024)}, {"copy", "@FILE@", "--pairs-from=/dev/zero"}, zeros},
        {"zeros in little memory", {"prlimit", limit(16)}, {"copy", "@FILE@", "--pairs-from=/dev/zero"}, zeros},
        {"IDs without end",
         {"prlimit", limit(64), "sh", "-c", "yes C8 | \"$0\" \"$@\""},
         {"info", "@FILE@", "--ids-from=-"},
         "animidx-cli: cannot read the list '-' (Cannot allocate memory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(Resolve(arg, file, missing));

        const Result result = RunCli(dir, args, {.prefix = c.prefix});

        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadFile(file), before);
    }
}

// The manual page's examples work when pasted in order on a file like the
// reader's, and a list given on standard input is read as one from a file.
TEST_F(CliTest, TheManualsExamplesWorkInOrder) {
    const std::string page = ReadText(ANIMIDX_SOURCE_DIR "/data/animidx-cli.h2m");
    const std::size_t examples = page.find("[EXAMPLES]\n.nf\n");
    ASSERT_NE(examples, std::string::npos);
    std::istringstream lines(page.substr(examples, page.find(".fi\n", examples) - examples));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    int run = 0;
    while (std::getline(lines, line)) {
        for (auto at = line.find("\\-"); at != std::string::npos; at = line.find("\\-")) line.erase(at, 1);
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::vector<std::string> args;
        for (std::string word; words >> word;) {
            // anim.idx, and the backup named after it (--from=anim.idx~).
            const std::size_t at = word.find("anim.idx");
            if (at != std::string::npos) word.replace(at, std::string("anim.idx").size(), file);
            args.push_back(word);
        }
        ASSERT_EQ(args.front(), "animidx-cli");
        args.erase(args.begin());
        // diff ends with 1 when blocks differ, as they do after the batch.
        EXPECT_EQ(RunCli(dir, args).status, args.front() == "diff" ? 1 : 0);
        ++run;
    }
    EXPECT_GE(run, 5);

    const std::string list = dir / "pairs.csv";
    WriteFile(list, {std::byte{'C'}, std::byte{'8'}, std::byte{','}, std::byte{'C'}, std::byte{'9'}});
    const Result fromInput = RunCli(dir, {"info", file, "--ids-from=-"}, {.input = list});
    EXPECT_EQ(fromInput.status, 2);
    EXPECT_EQ(fromInput.err,
              "animidx-cli: -:1: a line holds one ID, not 'C8,C9'; a line beginning with # is skipped\n");
    EXPECT_EQ(RunCli(dir, {"copy", file, "--pairs-from", "-"}, {.input = list}).status, 0);
    EXPECT_EQ(RunCli(dir, {"info", file, "C9"}).out, "C9\t201\tlow\t22065\t264780\t780\tin-use\n");
}

}  // namespace
}  // namespace animidx
