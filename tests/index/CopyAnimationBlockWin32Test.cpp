// The copy's Windows cases: the file replaced by a program Windows does not
// stop, here a Unix program under Wine, while the copy runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CopyAnimationBlock.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "UnixShell.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// The real file, changed from outside at one flush, or just before the file
// checks that its path still names it.
class ChangedFromOutside : public IndexFile {
public:
    ChangedFromOutside(const std::string& path, int atFlush, std::function<void()> change)
        : IndexFile(path), atFlush_(atFlush), change_(std::move(change)) {}

    std::error_code Sync() override {
        const std::error_code failed = IndexFile::Sync();
        if (++flushes_ == atFlush_) change_();
        return failed;
    }
    std::error_code CheckStillAtPath() override {
        if (atFlush_ == 0) change_();
        return IndexFile::CheckStillAtPath();
    }

private:
    int atFlush_;
    std::function<void()> change_;
    int flushes_ = 0;
};

// The copy goes to a file nobody will read: a failure, that file put back,
// and the one now at the path left alone.
TEST(CopyAnimationBlockTest, AFileAUnixProgramReplacesWhileTheCopyRunsIsAFailure) {
    if (!UnderWine()) GTEST_SKIP() << "only a program outside Windows can replace a held file";
    const struct {
        const char* name;
        int atFlush;    // 0: just before the check
        bool saveOver;  // otherwise removed
    } cases[] = {
        {"saved over by rename before the check", 0, true},
        {"removed before the check", 0, false},
        // A copy of one ID flushes twice: the bodies, then the markers.
        {"saved over by rename as the last flush ends", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        const std::string away = dir / "anim.idx.old";
        WriteFile(dir / "anim.idx.new", file.before);
        const std::string change =
            // The link keeps the copied-to file readable.
            "set -- " + ShellWord(UnixName(PathFromUtf8(file.path))) + "; ln \"$1\" \"$1.old\" && " +
            (c.saveOver ? "mv \"$1.new\" \"$1\"" : "rm \"$1\"");
        const IndexFileOpener open = [&](const std::string& path) {
            return std::make_unique<ChangedFromOutside>(path, c.atFlush,
                                                        [&] { ASSERT_EQ(RunUnixShell(change, dir.path()), 0); });
        };
        LineLog log;
        RecordingSink sink;

        const Outcome outcome = Shown(CopyAnimationBlock(file.path, "C8", "C9", BatchMode::Write, open), sink, log);

        EXPECT_EQ(outcome.state, Outcome::State::Undone);
        EXPECT_EQ(outcome.cause, std::error_code(FileError::Replaced));
        EXPECT_EQ(sink.boxes, std::vector<Box>{kReplacedBox});
        EXPECT_EQ(log.lines.back(), "Undid the write to cID 201");
        EXPECT_EQ(ReadFile(away), file.before);
        EXPECT_EQ(std::filesystem::exists(PathFromUtf8(file.path)), c.saveOver);
        if (c.saveOver) {
            EXPECT_EQ(ReadFile(file.path), file.before);
        }
    }
}

}  // namespace
}  // namespace animidx
