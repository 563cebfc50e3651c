// The file layer's POSIX cases: links, pipes, file modes, leases, and the
// file replaced under an open one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "IndexFile.h"
#include "OpenError.h"
#include "SmallFileSystem.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

TEST(IndexFileTest, ExistenceTestAcceptsOnlyRegularFiles) {
    TempDir dir;
    WriteFile(dir / "anim.idx", Pattern(24));
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "anim.idx", dir / "link");
    std::filesystem::create_symlink(dir / "folder", dir / "folder-link");
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    ::mkfifo((dir / "fifo").c_str(), 0644);

    const std::pair<std::string, bool> cases[] = {
        {"anim.idx", true},  {"link", true},     {"folder", false}, {"folder-link", false},
        {"dangling", false}, {"missing", false}, {"fifo", false},
    };
    for (const auto& [name, exists] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsExistingFile(dir / name), exists);
    }
    EXPECT_FALSE(IsExistingFile(""));
    EXPECT_FALSE(IsExistingFile((dir / "anim.idx").string() + std::string("\0/other", 7)));
}

TEST(IndexFileTest, RefusesWhatItCannotOpenForWriting) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ::mkfifo((dir / "fifo").c_str(), 0644);
    for (const char* name : {"missing", "folder", "fifo"}) {
        SCOPED_TRACE(name);
        ExpectOpenError(dir / name);
    }
    // Read up to the NUL, the path would name the existing file.
    WriteFile(dir / "anim.idx", Pattern(24));
    EXPECT_THROW(IndexFile((dir / "anim.idx").string() + std::string("\0/other", 7)), FileOpenError);
}

// Root may write any file, so the check runs in a child that gives root up.
TEST(IndexFileTest, RefusesAReadOnlyFile) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(path.c_str(), 0444);
    // The child says what failed on standard error, which a failure shows.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::fprintf(stderr, "could not give root up\n");
                std::_Exit(1);
            }
            const ::testing::AssertionResult refused = FailsToOpen(path, [&] { IndexFile file(path); });
            std::fprintf(stderr, "%s\n", refused ? "refused" : refused.message());
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^refused\n$");
}

// A pipe with nobody at the other end, or a device, is refused at once with
// its cause, whichever access is asked for. The child ends itself if the open
// waits.
TEST(IndexFileTest, NeverWaitsForAPipeOrADevice) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ::mkfifo(fifo.c_str(), 0644);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        for (IndexFile::Access access : {IndexFile::Access::ReadWrite, IndexFile::Access::ReadOnly}) {
            SCOPED_TRACE(path);
            EXPECT_EXIT(
                {
                    ::alarm(10);
                    try {
                        IndexFile file(path, access);
                    } catch (const FileOpenError& e) {
                        std::fprintf(stderr, "%s\n", e.Cause().message().c_str());
                        std::_Exit(0);
                    }
                    std::_Exit(1);
                },
                ::testing::ExitedWithCode(0), "^not a regular file\n$");
        }
    }
}

// Another process that holds a lease on the file, as a program may to learn
// when anyone else opens it; it ignores the signal that tells it so.
class LeaseHolder {
public:
    LeaseHolder(const std::string& path, int lease) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            std::signal(SIGIO, SIG_IGN);
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char held = fd >= 0 && ::fcntl(fd, F_SETLEASE, lease) == 0 ? '1' : '0';
            [[maybe_unused]] const ssize_t said = ::write(ready[1], &held, 1);
            ::pause();
            std::_Exit(0);
        }
        ::close(ready[1]);
        char held = '0';
        held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == '1';
        ::close(ready[0]);
    }
    ~LeaseHolder() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    bool Held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A file under another program's lease is refused at once, in words that say
// why; the open neither waits for the lease to be broken (which takes the
// kernel most of a minute) nor breaks it.
TEST(IndexFileTest, AFileUnderAnotherProgramsLeaseIsRefusedAtOnce) {
    const struct {
        const char* name;
        int lease;
        IndexFile::Access access;
    } cases[] = {
        {"a read lease, opened for writing", F_RDLCK, IndexFile::Access::ReadWrite},
        {"a write lease, opened for writing", F_WRLCK, IndexFile::Access::ReadWrite},
        {"a write lease, opened for reading", F_WRLCK, IndexFile::Access::ReadOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteFile(path, Pattern(24));
        const LeaseHolder holder(path, c.lease);
        ASSERT_TRUE(holder.Held());
        EXPECT_EXIT(
            {
                ::alarm(10);  // an open that waits for the lease ends here
                try {
                    IndexFile file(path, c.access);
                } catch (const FileOpenError& e) {
                    std::cerr << e.Cause().message() << '\n';
                    std::_Exit(0);
                }
                std::_Exit(1);
            },
            ::testing::ExitedWithCode(0), "^the file is open in another program\n$");
    }
}

// The open takes a lease of its own for a moment, to learn whether another
// program has the file open. Another program that opens the file in that
// moment breaks it, and the kernel says so with a signal that must neither
// end nor disturb this process.
TEST(IndexFileTest, AnotherProgramOpeningTheFileDuringTheLeaseTestDoesNoHarm) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    const pid_t reader = ::fork();
    if (reader == 0) {
        for (;;) ::close(::open(path.c_str(), O_RDONLY));
    }
    ASSERT_GT(reader, 0);
    EXPECT_EXIT(
        {
            int opened = 0;
            for (int i = 0; i < 3000; ++i) {
                try {
                    IndexFile file(path);
                    ++opened;
                } catch (const FileOpenError&) {
                    // the reader had it open just then
                }
            }
            std::cerr << (opened > 0 ? "opened\n" : "never opened\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^opened\n$");
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
}

// Two fresh file systems number their first files alike: a path that comes
// to name the other one names another file, though its inode is the same.
TEST(IndexFileTest, KnowsAFileOfTheSameNumberOnAnotherDevice) {
    TempDir dir;
    const SmallFileSystem first(dir / "first", 1 << 20), second(dir / "second", 1 << 20);
    if (!first.Mounted() || !second.Mounted()) GTEST_SKIP() << "no file system of its own: " << first.Refusal();
    for (const char* each : {"first", "second"}) WriteFile(dir / each / "anim.idx", Pattern(24));
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat((dir / "first/anim.idx").c_str(), &a), 0);
    ASSERT_EQ(::stat((dir / "second/anim.idx").c_str(), &b), 0);
    if (a.st_ino != b.st_ino) GTEST_SKIP() << "the two file systems numbered their files differently";
    const std::filesystem::path link = dir / "anim.idx";
    std::filesystem::create_symlink(dir / "first/anim.idx", link);
    IndexFile file(link);

    std::filesystem::remove(link);
    std::filesystem::create_symlink(dir / "second/anim.idx", link);

    EXPECT_EQ(file.CheckStillAtPath(), std::error_code(FileError::Replaced));
}

// Where the next data lies: the offset itself in data, the end of a hole,
// the size at the open for a hole that runs to the end, and a refusal once
// another program cut the file there.
TEST(IndexFileTest, NextDataSkipsHolesOnly) {
    TempDir dir;
    constexpr std::int64_t kPage = 4096, kSize = 64 * kPage + 100;
    WriteSparse(dir / "anim.idx", kSize, {{16 * kPage, Pattern(2 * kPage)}, {40 * kPage, Pattern(kPage)}});
    IndexFile file(dir / "anim.idx", IndexFile::Access::ReadOnly);
    if (file.NextData(0).offset == 0) GTEST_SKIP() << "the file system keeps no holes";
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 16 * kPage},          {16 * kPage - 1, 16 * kPage},
        {16 * kPage, 16 * kPage}, {18 * kPage - 1, 18 * kPage - 1},
        {18 * kPage, 40 * kPage}, {41 * kPage, kSize},
        {kSize - 1, kSize},
    };
    for (const auto& [offset, data] : cases) {
        SCOPED_TRACE(offset);
        const IndexFile::DataStart found = file.NextData(offset);
        EXPECT_FALSE(found.error);
        EXPECT_EQ(found.offset, data);
    }
    std::filesystem::resize_file(dir / "anim.idx", 41 * kPage + 1);
    EXPECT_EQ(file.NextData(41 * kPage).error, std::error_code(FileError::Shortened));
    EXPECT_EQ(file.NextData(0).offset, 16 * kPage);
}

}  // namespace
}  // namespace animidx
