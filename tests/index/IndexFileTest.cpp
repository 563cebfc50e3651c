#include "IndexFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "OpenError.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

#ifndef _WIN32  // links and pipes work otherwise there: IndexFileWin32Test.cpp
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
#endif

void ExpectOpenError(const std::string& path, IndexFile::Access access = IndexFile::Access::ReadWrite) {
    EXPECT_TRUE(FailsToOpen(path, [&] { IndexFile file(path, access); }));
}

#ifndef _WIN32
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
#endif

TEST(IndexFileTest, HoldsTheFileExclusivelyUntilClosed) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    {
        IndexFile first(path);
        ExpectOpenError(path);
        EXPECT_FALSE(first.Close());
        IndexFile again(path);
    }
    IndexFile afterDestruction(path);
}

TEST(IndexFileTest, ReadersShareTheFileButNotWithAWriter) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    {
        IndexFile reader(path, IndexFile::Access::ReadOnly);
        IndexFile another(path, IndexFile::Access::ReadOnly);
        ExpectOpenError(path);
        EXPECT_EQ(reader.Size(), 24);
    }
    IndexFile writer(path);
    ExpectOpenError(path, IndexFile::Access::ReadOnly);
}

#ifndef _WIN32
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
#endif

TEST(IndexFileTest, TransfersReportWhatMoved) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const Bytes content = Pattern(100);
    WriteFile(path, content);
    IndexFile file(path);

    Bytes buffer(40);
    EXPECT_EQ(file.ReadAt(10, buffer).count, 40u);
    EXPECT_EQ(buffer, Bytes(content.begin() + 10, content.begin() + 50));
    EXPECT_EQ(file.ReadAt(80, buffer).count, 20u);  // cut short by the end of the file
    EXPECT_EQ(file.ReadAt(500, buffer).count, 0u);

    EXPECT_EQ(file.WriteAt(120, content).count, 100u);  // past the end: the file grows
    EXPECT_FALSE(file.Sync());
    EXPECT_FALSE(file.Close());
    const Bytes after = ReadFile(path);
    ASSERT_EQ(after.size(), 220u);
    EXPECT_EQ(Bytes(after.begin() + 100, after.begin() + 120), Bytes(20));
    EXPECT_EQ(Bytes(after.begin() + 120, after.end()), content);
}

}  // namespace
}  // namespace animidx
