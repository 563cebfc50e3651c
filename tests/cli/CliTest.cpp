// Runs the real animidx-cli against small real index files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "IndexFile.h"
#ifdef _WIN32
#include "ProcessWin32.h"
#else
#include "FileHolder.h"
#endif
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

#ifdef _WIN32
Result RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    const ProgramRun run = RunProgram(ProgramBeside(L"animidx-cli.exe"), args, dir.path());
    return {UnixLines(run.out), UnixLines(run.err), run.status};
}
#else
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How animidx-cli is started. Its standard error always goes to a file that
// is read back; so does its standard output unless `output` names another.
struct Start {
    std::vector<std::string> prefix = {};  // a command to run it through
    std::vector<int> closed = {};          // descriptors closed before it starts
    std::string output = {};               // a file for standard output
    bool readerGone = false;               // standard output is a pipe nobody reads
};

// Runs animidx-cli with `args`, with SIGPIPE and SIGXFSZ at their defaults
// whatever this process does with them, so the program's own handling shows.
Result RunCli(const TempDir& dir, std::vector<std::string> args, const Start& start = {}) {
    args.insert(args.begin(), ANIMIDX_CLI);
    args.insert(args.begin(), start.prefix.begin(), start.prefix.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string out = dir / "stdout", err = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = {-1, -1};
    if (start.readerGone && ::pipe(pipeEnds) == 0) {
        ::close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    } else {
        const std::string& output = start.output.empty() ? out : start.output;
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int fd : start.closed) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    Result result;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (start.output.empty() && !start.readerGone) result.out = Slurp(out);
    result.err = Slurp(err);
    return result;
}
#endif

// Replaces @FILE@ and @MISSING@ by real paths.
std::string Resolve(std::string text, const std::string& file, const std::string& missing) {
    for (const auto& [word, path] :
         {std::pair{std::string("@FILE@"), file}, std::pair{std::string("@MISSING@"), missing}}) {
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + path.size())) {
            text.replace(at, word.size(), path);
        }
    }
    return text;
}

const std::string kUsage =
    "usage: animidx-cli copy FILE OLD NEW [OLD NEW]... [--dry-run]\n"
    "       animidx-cli info FILE ID...\n"
    "       animidx-cli free FILE [--band high|low|human]\n"
    "       animidx-cli --help | --version\n";
// The lines of copying C8 to C9 up to the last, one per line of output.
const std::string kCopyLines = [] {
    std::string text;
    for (auto line = kC8ToC9Lines.begin(); line != kC8ToC9Lines.end() - 1; ++line) text += *line + "\n";
    return text;
}();

struct CliCase {
    std::vector<std::string> args;
    std::string out;
    std::string err;  // what standard error begins with
    int status;
    bool changesFile = false;  // C8 copied to C9
};

class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    StandardIndex index{dir / "anim.idx"};
    const std::string& file = index.path;
    const Bytes& before = index.before;
    std::string missing = dir / "missing.idx";
};

TEST_F(CliTest, CommandLines) {
    const CliCase cases[] = {
        {{"--version"}, "animidx-cli " ANIMIDX_VERSION "\n", "", 0},
        {{}, "", "animidx-cli: A subcommand is required\n" + kUsage, 2},
        {{"frobnicate"}, "", "animidx-cli: ", 2},
        {{"copy", "@FILE@", "C8"}, "", "animidx-cli: NEW is required\n" + kUsage, 2},
        {{"copy", "@FILE@", "C8", "C9", "CA"}, "", "animidx-cli: copy takes IDs in pairs: OLD NEW [OLD NEW]...\n", 2},
        {{"copy", "@FILE@", "C8", "C9", "0", "1", "C8", "C9"},
         "",
         "animidx-cli: pair 3 (C8 -> C9): New Animation ID is in use!: The new Animation ID is already in use!\n",
         1},
        {{"copy", "@FILE@", "C8", "C9", "0", "xyz"},
         "",
         "animidx-cli: pair 2 (0 -> xyz): Enter a valid new Animation ID\n",
         1},
        {{"copy", "--dry-run", "@FILE@", "C8", "C9", "C9", "CA"},
         kCopyLines + "Dry run: would write 780 bytes of index-data to cID 201; nothing was written\n" +
             "Checking if new Animation ID is in use\nCreature is a Low Detail Critter\n"
             "Read 780 bytes of index-data for cID 201\nSeeking to 265560 for writing\n"
             "Dry run: would write 780 bytes of index-data to cID 202; nothing was written\n",
         "",
         0},
        {{"copy", "@FILE@", "C8", "C9", "--force"}, "", "animidx-cli: ", 2},
        {{"free", "@FILE@", "--band", "giant"}, "", "animidx-cli: --band: giant not in {high,low,human}\n" + kUsage, 2},
        {{"copy", "@FILE@", "C8", "C9"}, kCopyLines + "Wrote 780 bytes of index-data to cID 201\n", "", 0, true},
        {{"copy", "--dry-run", "@FILE@", "C8", "C9"},
         kCopyLines + "Dry run: would write 780 bytes of index-data to cID 201; nothing was written\n",
         "",
         0},
        {{"copy", "@FILE@", "C8", "CD"},
         "Checking if new Animation ID is in use\n",
         "animidx-cli: New Animation ID is in use!: The new Animation ID is already in use!\n",
         1},
        {{"copy", "@FILE@", "0xC8", "C9"}, "", "animidx-cli: Enter a valid Animation ID\n", 1},
        {{"copy", "@FILE@", "C8", "F9B5C"}, "", "animidx-cli: Enter a valid new Animation ID\n", 1},
        {{"copy", "@MISSING@", "C8", "C9"}, "", "animidx-cli: Error: Could not open anim.idx!\n", 1},
        {{"info", "@FILE@", "C8", "c9", "0", "192", "F9B5B"},
         "C8\t200\tlow\t22000\t264000\t780\tin-use\n"
         "C9\t201\tlow\t22065\t264780\t780\tfree\n"
         "0\t0\thigh\t0\t0\t1320\tin-use\n"
         "192\t402\thuman\t35350\t424200\t2100\tin-use\n"
         "F9B5B\t1022811\thuman\t178956925\t2147483100\t2100\tbeyond-end\n",
         "",
         0},
        {{"info", "@FILE@", "C8", "zz"},
         "",
         "animidx-cli: not a valid animation ID: 'zz' (hexadecimal, 0 to F9B5B)\n",
         2},
        {{"info", "@MISSING@", "C8"}, "", "animidx-cli: Cannot open file @MISSING@\n", 3},
        {{"free", "@FILE@"}, "high\t3\t1-2,5\nlow\t3\tC9-CB\nhuman\t1\t191\n", "", 0},
        {{"free", "@FILE@", "--band", "low"}, "low\t3\tC9-CB\n", "", 0},
        {{"free", "@MISSING@"}, "", "animidx-cli: Cannot open file @MISSING@\n", 3},
    };
    for (const CliCase& c : cases) {
        std::vector<std::string> args;
        std::string line;
        for (const std::string& arg : c.args) {
            args.push_back(Resolve(arg, file, missing));
            line += " " + arg;
        }
        SCOPED_TRACE("animidx-cli" + line);
        WriteFile(file, before);

        const Result result = RunCli(dir, args);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, Resolve(c.out, file, missing));
        const std::string err = Resolve(c.err, file, missing);
        if (err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.err.substr(0, err.size()), err);
        }
        EXPECT_EQ(ReadFile(file), c.changesFile ? index.CopiedC8ToC9() : before);
    }
}

TEST_F(CliTest, HelpDocumentsTheOutputAndStatuses) {
    for (const char* command : {"copy", "info", "free"}) {
        SCOPED_TRACE(command);
        const Result result = RunCli(dir, {command, "--help"});
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("Exit status"), std::string::npos);
    }
}

TEST_F(CliTest, LocksAgainstTheWindowAndEachOther) {
    {
        IndexFile writer(file);  // as the window holds it during a copy
        const Result copy = RunCli(dir, {"copy", file, "C8", "C9"});
        EXPECT_EQ(copy.status, 3);
        EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + "\n");
        EXPECT_EQ(RunCli(dir, {"info", file, "C8"}).status, 3);
        EXPECT_EQ(RunCli(dir, {"free", file}).status, 3);
    }
    IndexFile reader(file, IndexFile::Access::ReadOnly);
    EXPECT_EQ(RunCli(dir, {"free", file, "--band", "high"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"copy", file, "C8", "C9"}).status, 3);
    EXPECT_EQ(ReadFile(file), before);
}

#ifndef _WIN32  // other processes, file modes, size limits, mounts, descriptors: CliWin32Test.cpp has the Windows cases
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
        EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + "\n");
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
    EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + "\n");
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
    EXPECT_EQ(result.err, "animidx-cli: Error: Could not write to anim.idx!\n");
    const Bytes after = ReadFile(file);
    EXPECT_EQ(after, Copied(before, 420004, 422104, 1096));

    EXPECT_EQ(RunCli(dir, {"copy", file, "190", "191"}).status, 0);
    EXPECT_EQ(ReadFile(file), Copied(before, 420000, 422100, 2100));
}

// A file system of its own size, mounted for the test, so a full disk is
// one the system really reports. Only root may mount one.
class SmallFileSystem {
public:
    SmallFileSystem(std::filesystem::path at, std::size_t bytes) : path_(std::move(at)) {
        std::filesystem::create_directory(path_);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) refusal_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Refusal() const { return refusal_; }

    // Writes a file until the file system is full.
    void Fill(const std::filesystem::path& file) const {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::vector<char> chunk(4096, 'x');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string refusal_;
};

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
    EXPECT_EQ(full.err, "animidx-cli: Error: Could not write to anim.idx!\n");
    EXPECT_EQ(ReadFile(index), Copied(sparse, 264004, 265564, pageEdge - 265564));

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
        {"free whose reader has gone", {"free", "@FILE@"}, {.readerGone = true}, 1, lost, false},
        {"free to a full disk", {"free", "@FILE@"}, {.output = "/dev/full"}, 1, lost, false},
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

#endif

TEST_F(CliTest, PathsWithBlanksAndNonAsciiLetters) {
    std::filesystem::create_directory(dir / "mes données");
    const std::string odd = dir / "mes données/anim ø.idx";
    std::filesystem::copy_file(dir / "anim.idx", dir / "mes données/anim ø.idx");
    const Result result = RunCli(dir, {"copy", odd, "C8", "C9"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(odd), index.CopiedC8ToC9());
    EXPECT_EQ(RunCli(dir, {"info", dir / "mes données/gone ø.idx", "C9"}).err,
              "animidx-cli: Cannot open file " + (dir / "mes données/gone ø.idx").string() + "\n");
}

}  // namespace
}  // namespace animidx
