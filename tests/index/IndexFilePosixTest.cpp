// The file layer's POSIX cases: links, pipes, file modes, and the file
// replaced under an open one.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <string>

#include "IndexFile.h"
#include "OpenError.h"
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

// After the writes, the file checks that its path still names it: another
// program may have saved over it by rename, or removed it.
TEST(IndexFileTest, KnowsWhenItsPathNamesAnotherFile) {
    const struct {
        const char* name;
        void (*change)(const std::string& path);
        bool replaced;
    } cases[] = {
        {"left alone", [](const std::string&) {}, false},
        {"renamed away and back",
         [](const std::string& p) {
             std::filesystem::rename(p, p + ".away");
             std::filesystem::rename(p + ".away", p);
         },
         false},
        {"renamed away", [](const std::string& p) { std::filesystem::rename(p, p + ".away"); }, true},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }, true},
        {"saved over by rename",
         [](const std::string& p) {
             WriteFile(p + ".new", Pattern(24));
             std::filesystem::rename(p + ".new", p);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteFile(path, Pattern(24));
        IndexFile file(path);
        c.change(path);
        EXPECT_EQ(file.CheckStillAtPath(), c.replaced ? std::error_code(FileError::Replaced) : std::error_code());
    }
}

}  // namespace
}  // namespace animidx
