#include "IndexFile.h"

#include <gtest/gtest.h>

#include <string>

#include "OpenError.h"
#include "TempIndex.h"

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

}  // namespace
}  // namespace animidx
