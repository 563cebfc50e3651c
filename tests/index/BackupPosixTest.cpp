// The backup's POSIX cases: a full disk, a folder the user may not write,
// a symbolic link at the backup's name, permission bits, names in the log,
// and the copy by reads and writes where the system has no copy of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CopyBatch.h"
#include "FolderContents.h"
#include "SmallFileSystem.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

const BackupRequest kSimple{BackupControl::Simple};

Outcome Clear200(const std::string& path, const BackupRequest& request) {
    return ClearAnimationIds(path, {200}, BatchMode::Write, OpenForWriting, request);
}

// The cause's words, or "done", where a child can say them.
std::string Said(const Outcome& outcome) { return outcome.state == Outcome::State::Refused ? outcome.text : "done"; }

TEST(BackupTest, ThatFillsTheDiskChangesNothing) {
    TempDir dir;
    const Bytes content = StandardIndex::Content();
    // Room for the file and little more.
    SmallFileSystem small(dir / "small", content.size() + 64 * 1024);
    if (!small.Mounted()) GTEST_SKIP() << "no file system of its own: " << small.Refusal();
    for (const BackupRequest& request : {kSimple, BackupRequest{BackupControl::Numbered}}) {
        const StandardIndex file(dir / "small" / "anim.idx");
        const FolderContents before = ContentsOf(dir / "small");

        const Outcome outcome = Clear200(file.path, request);

        EXPECT_EQ(Said(outcome), "Could not make a backup of anim.idx! (No space left on device)");
        EXPECT_EQ(ContentsOf(dir / "small"), before);
    }
}

// Root may write any folder, so the batch runs in a child that gives root up.
TEST(BackupTest, InAFolderTheUserMayNotWriteChangesNothing) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(file.path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const FolderContents before = ContentsOf(dir.path());
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::fprintf(stderr, "could not give root up\n");
                std::_Exit(1);
            }
            std::fprintf(stderr, "%s\n", Said(Clear200(file.path, kSimple)).c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^Could not make a backup of anim.idx! \\(Permission denied\\)\n$");
    EXPECT_EQ(ContentsOf(dir.path()), before);
    ::chmod(dir.path().c_str(), 0700);
}

TEST(BackupTest, NeverReplacesTheFileThroughASymbolicLink) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    std::filesystem::create_symlink("anim.idx", dir / "anim.idx~");

    EXPECT_EQ(Said(Clear200(file.path, kSimple)),
              "Could not make a backup of anim.idx! (its name names the file itself)");
    EXPECT_EQ(ReadFile(file.path), file.before);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "anim.idx~"));
}

TEST(BackupTest, TakesTheFilesPermissionBits) {
    for (const mode_t mode : {0666, 0640, 0400}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        WriteFile(dir / "anim.idx~", Pattern(12));  // an earlier backup, made with other bits
        ::chmod(file.path.c_str(), mode);

        ASSERT_EQ(Said(Clear200(file.path, kSimple)), "done");
        struct stat backup {};
        ASSERT_EQ(::stat((file.path + "~").c_str(), &backup), 0);
        EXPECT_EQ(backup.st_mode & 07777, mode);
    }
}

// The log names the backup with the characters that would end its line or
// drive a terminal escaped, and every other character as it is.
TEST(BackupTest, ShowsItsNameEscapedInTheLog) {
    const struct {
        std::string suffix;
        std::string shown;
    } cases[] = {
        {"\r", "\\r"},
        {"\n", "\\n"},
        {"\x1b[2J", "\\x1b[2J"},
        {"\x7f", "\\x7f"},
        {"\xc2\x85", "\\u0085"},           // next line
        {"\xc2\x9b[2J", "\\u009b[2J"},     // a terminal's command
        {"\xe2\x80\xa8", "\\u2028"},       // line separator
        {"\xe2\x80\xa9", "\\u2029"},       // paragraph separator
        {"\xc3\xa9", "\xc3\xa9"},          // é
        {"\xe2\x80\xaf", "\xe2\x80\xaf"},  // a narrow no-break space
        {"\xc2", "\xc2"},                  // not text: as it is
        {"\\n", "\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");

        const Outcome outcome = Clear200(file.path, {BackupControl::Simple, c.suffix});

        ASSERT_EQ(Said(outcome), "done");
        ASSERT_TRUE(outcome.log && !outcome.log->empty());
        EXPECT_EQ(outcome.log->front(), "Kept a backup of anim.idx in " + file.path + c.shown);
        EXPECT_EQ(ReadFile(file.path + c.suffix), file.before);
    }
}

// The tests of every system's backup again, in a child whose clone and copy
// in the kernel are refused as a file system without them refuses them.
TEST(BackupTest, CopiesByReadingWhereTheSystemHasNoCopyOfItsOwn) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    // LeakSanitizer cannot run under a tracer; the sanitizer's other checks do.
    const std::string run =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=ioctl,copy_file_range -e "
        "inject=ioctl:error=EOPNOTSUPP "
        "-e inject=copy_file_range:error=EXDEV /proc/" +
        std::to_string(::getpid()) +
        "/exe --gtest_filter='BackupTest.IsTheFile*:BackupTest.IsComplete*' >/dev/null 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0);
}

}  // namespace
}  // namespace animidx
