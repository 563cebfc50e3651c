#include "IndexFile.h"

#include <gtest/gtest.h>

#include <string>

#include "OpenError.h"
#include "PathChanges.h"
#include "TempIndex.h"
#include "UnixShell.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

using namespace animidx::testing;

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

// After the writes, the file checks that its path still names it: another
// program may have saved over it by rename, or removed it. Windows keeps its
// own programs from that while the file is held, so there the program is a
// Unix one under Wine, as a network share's server would be.
TEST(IndexFileTest, KnowsWhenItsPathNamesAnotherFile) {
    for (const PathChange& c : kPathChanges) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteFile(path, Pattern(24));
        IndexFile file(path);
        const std::string shellPath = UnixName(PathFromUtf8(path));
        if (shellPath.empty()) GTEST_SKIP() << "only a program outside Windows can replace a held file";
        ASSERT_EQ(RunUnixShell("set -- " + ShellWord(shellPath) + "; " + c.script, dir.path()), 0);
        EXPECT_EQ(file.CheckStillAtPath(), c.replaced ? std::error_code(FileError::Replaced) : std::error_code());
    }
}

}  // namespace
}  // namespace animidx
