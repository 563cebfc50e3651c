// The backup's Windows cases: names that the system reads as the file's own.
#include <gtest/gtest.h>

#include <string>

#include "CopyBatch.h"
#include "FolderContents.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// Windows drops a name's trailing dots and blanks, so these suffixes would
// name anim.idx itself.
TEST(BackupTest, NeverReplacesTheFileByANameWindowsReadsAsItsOwn) {
    for (const std::string suffix : {".", " ", ". ."}) {
        SCOPED_TRACE("\"" + suffix + "\"");
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");

        const Outcome outcome =
            ClearAnimationIds(file.path, {200}, BatchMode::Write, OpenForWriting, {BackupControl::Simple, suffix});

        EXPECT_EQ(outcome.state, Outcome::State::Refused);
        EXPECT_EQ(outcome.text, "Could not make a backup of anim.idx! (its name names the file itself)");
        EXPECT_EQ(ContentsOf(dir.path()), (FolderContents{{"anim.idx", file.before}}));
    }
}

}  // namespace
}  // namespace animidx
