// Runs the real animidx-cli against small real index files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "IndexFile.h"
#ifdef _WIN32
#include "ProcessWin32.h"
#else
#include "LockHolder.h"
#endif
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

// Runs animidx-cli with `args`; `prefix` is a command to run it through.
Result RunCli(const TempDir& dir, std::vector<std::string> args, std::vector<std::string> prefix = {}) {
    args.insert(args.begin(), ANIMIDX_CLI);
    args.insert(args.begin(), prefix.begin(), prefix.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string out = dir / "stdout", err = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Result result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = Slurp(out);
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
    "usage: animidx-cli copy FILE OLD NEW [--dry-run]\n"
    "       animidx-cli info FILE ID...\n"
    "       animidx-cli free FILE [--band high|low|human]\n"
    "       animidx-cli --help | --version\n";
const std::string kCopyLines =
    "Checking if new Animation ID is in use\n"
    "Creature is a Low Detail Critter\n"
    "Read 780 bytes of index-data for cID 200\n"
    "Seeking to 264780 for writing\n";

struct CliCase {
    std::vector<std::string> args;
    std::string out;
    std::string err;  // what standard error begins with
    int status;
    bool changesFile = false;  // C8 copied to C9
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        before = Pattern(EndOf(402));
        for (AnimationId id : {1, 2, 5, 201, 202, 203, 401}) MarkEmpty(before, id);
        WriteFile(file, before);
    }

    TempDir dir;
    std::string file = dir / "anim.idx";
    std::string missing = dir / "missing.idx";
    Bytes before;
};

TEST_F(CliTest, CommandLines) {
    const CliCase cases[] = {
        {{"--version"}, "animidx-cli 1.0.0\n", "", 0},
        {{}, "", "animidx-cli: A subcommand is required\n" + kUsage, 2},
        {{"frobnicate"}, "", "animidx-cli: ", 2},
        {{"copy", "@FILE@", "C8"}, "", "animidx-cli: NEW is required\n" + kUsage, 2},
        {{"copy", "@FILE@", "C8", "C9", "CA"}, "", "animidx-cli: ", 2},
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
        EXPECT_EQ(ReadFile(file), c.changesFile ? Copied(before, 264000, 264780, 780) : before);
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

#ifndef _WIN32  // flock(1), file modes and size limits: CliWin32Test.cpp has the Windows cases
TEST_F(CliTest, AnotherProcessHoldingTheFile) {
    LockHolder other(file);
    ASSERT_TRUE(LockHolder::Held(file));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"copy", file, "C8", "C9"}, {"info", file, "C8"}, {"free", file}}) {
        SCOPED_TRACE(args.front());
        const Result result = RunCli(dir, args);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "animidx-cli: Cannot open file " + file + "\n");
    }
    EXPECT_EQ(ReadFile(file), before);
}

// Root may write any file, so the command runs as nobody then.
TEST_F(CliTest, AReadOnlyFileCannotBeOpenedForACopy) {
    ::chmod(dir.path().c_str(), 0777);  // nobody writes the output files here
    ::chmod(file.c_str(), 0444);
    std::vector<std::string> asUser;
    if (::geteuid() == 0) asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

    const Result copy = RunCli(dir, {"copy", file, "C8", "C9"}, asUser);
    EXPECT_EQ(copy.status, 3);
    EXPECT_EQ(copy.err, "animidx-cli: Cannot open file " + file + "\n");
    const Result info = RunCli(dir, {"info", file, "C9"}, asUser);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, "C9\t201\tlow\t22065\t264780\t780\tfree\n");
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(CliTest, AWriteCutShortIsAFailure) {
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit capped = saved;
    capped.rlim_cur = BlockOf(401).ByteOffset() + 1100;  // the copy to ID 401 stops 1000 bytes short
    auto* savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &capped);
    const Result result = RunCli(dir, {"copy", file, "190", "191"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("Wrote 1096 bytes of index-data to cID 401\n"), std::string::npos);
    EXPECT_EQ(result.err, "animidx-cli: Error: Could not write to anim.idx!\n");
    EXPECT_EQ(ReadFile(file), Copied(before, 420004, 422104, 1096));
}
#endif

TEST_F(CliTest, PathsWithBlanksAndNonAsciiLetters) {
    std::filesystem::create_directory(dir / "mes données");
    const std::string odd = dir / "mes données/anim ø.idx";
    std::filesystem::copy_file(dir / "anim.idx", dir / "mes données/anim ø.idx");
    const Result result = RunCli(dir, {"copy", odd, "C8", "C9"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(odd), Copied(before, 264000, 264780, 780));
    EXPECT_EQ(RunCli(dir, {"info", dir / "mes données/gone ø.idx", "C9"}).err,
              "animidx-cli: Cannot open file " + (dir / "mes données/gone ø.idx").string() + "\n");
}

}  // namespace
}  // namespace animidx
