// The backup's Windows cases: names that the system reads as the file's
// own, names compared ignoring case, the file's attributes, and a last backup
// marked read-only.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyBatch.h"
#include "FolderContents.h"
#include "StandardIndex.h"
#include "TempIndex.h"
#include "Utf8Path.h"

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

// Windows takes names that differ in case only for one: the numbered backups
// are found whatever case the path and their names are written in.
TEST(BackupTest, FindsTheNumberedBackupsAsWindowsComparesNames) {
    const struct {
        const char* given;  // the file's name as the command names it
        std::vector<std::string> beside;
        BackupControl control;
        const char* backup;
    } cases[] = {
        {"ANIM.IDX", {"anim.idx.~1~", "anim.idx.~9~"}, BackupControl::Existing, "ANIM.IDX.~10~"},
        {"Anim.Idx", {"anim.idx.~1~", "ANIM.IDX.~9~"}, BackupControl::Numbered, "Anim.Idx.~10~"},
        {"anim.idx", {"ANIM.IDX.~3~", "Anim.Idx~"}, BackupControl::Existing, "anim.idx.~4~"},
        {"anim.idx", {"ANIM.IDXX.~3~"}, BackupControl::Existing, "anim.idx~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given + std::string(" -> ") + c.backup);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        for (const std::string& name : c.beside) WriteFile(dir / name, Pattern(12));
        const std::string path = dir / c.given;

        const Outcome outcome = ClearAnimationIds(path, {200}, BatchMode::Write, OpenForWriting, {c.control});

        ASSERT_EQ(outcome.state, Outcome::State::Done) << outcome.text;
        ASSERT_TRUE(outcome.log && !outcome.log->empty());
        EXPECT_EQ(outcome.log->front(), "Kept a backup of anim.idx in " + std::string(dir / c.backup));
        FolderContents expected{{"anim.idx", ReadFile(file.path)}, {c.backup, file.before}};
        for (const std::string& name : c.beside) expected[name] = Pattern(12);
        EXPECT_EQ(ContentsOf(dir.path()), expected);
    }
}

// A hidden file's backup is hidden too, as are the file's other marks.
TEST(BackupTest, TakesTheFilesAttributes) {
    constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const BackupControl control : {BackupControl::Simple, BackupControl::Numbered}) {
        SCOPED_TRACE(control == BackupControl::Simple ? "simple" : "numbered");
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        WriteFile(dir / "anim.idx~", Pattern(12));  // an earlier backup, without marks
        ASSERT_TRUE(::SetFileAttributesW(PathFromUtf8(file.path).c_str(), kMarks));

        const Outcome outcome = ClearAnimationIds(file.path, {200}, BatchMode::Write, OpenForWriting, {control});

        ASSERT_EQ(outcome.state, Outcome::State::Done) << outcome.text;
        const std::string backup = file.path + (control == BackupControl::Simple ? "~" : ".~1~");
        EXPECT_EQ(::GetFileAttributesW(PathFromUtf8(backup).c_str()) & kMarks, kMarks);
        EXPECT_EQ(ReadFile(backup), file.before);
    }
}

// A last simple backup marked read-only is not replaced, as Windows replaces
// no file so marked: the batch is refused, and the backup stays as it was.
TEST(BackupTest, LeavesALastBackupMarkedReadOnlyAsItWas) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    const std::wstring last = PathFromUtf8(dir / "anim.idx~").native();
    WriteFile(dir / "anim.idx~", Pattern(12));
    ASSERT_TRUE(::SetFileAttributesW(last.c_str(), FILE_ATTRIBUTE_READONLY));
    const FolderContents before = ContentsOf(dir.path());

    const Outcome outcome =
        ClearAnimationIds(file.path, {200}, BatchMode::Write, OpenForWriting, {BackupControl::Simple});

    EXPECT_EQ(outcome.state, Outcome::State::Refused);
    EXPECT_EQ(outcome.cause, std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
    EXPECT_EQ(ContentsOf(dir.path()), before);
    EXPECT_TRUE(::GetFileAttributesW(last.c_str()) & FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW(last.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace animidx
