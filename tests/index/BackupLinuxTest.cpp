// The backup's Linux cases: a full disk, a folder the user may not write,
// a symbolic link at the backup's name, the file's owner, group, ACL,
// extended attributes, permission bits and holes, names that differ in case
// only, names in the log, and the copy by reads and writes where the system
// has no copy of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Each extended attribute of a file, by name, its ACL among them.
std::map<std::string, std::string> ExtendedAttributesOf(const std::string& path) {
    std::map<std::string, std::string> attributes;
    std::string names(::listxattr(path.c_str(), nullptr, 0) > 0 ? 4096 : 0, '\0');
    names.resize(static_cast<std::size_t>(std::max<ssize_t>(::listxattr(path.c_str(), names.data(), names.size()), 0)));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        std::string value(4096, '\0');
        value.resize(static_cast<std::size_t>(::getxattr(path.c_str(), name.c_str(), value.data(), value.size())));
        attributes[name] = value;
    }
    return attributes;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Root makes a backup whose owner, group, ACL, other extended attributes and
// permission bits are the file's, whatever the folder would give a new file.
TEST(BackupTest, KeepsTheFilesOwnerGroupAclAndAttributes) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the file another owner";
    const bool acl = Shell("setfacl --version >/dev/null 2>&1");
    const struct {
        const char* name;
        bool needsAcl;
        void (*prepare)(const TempDir& dir, const std::string& path);
    } cases[] = {
        {"another owner and group", false,
         [](const TempDir&, const std::string& path) {
             ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
             ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
         }},
        {"a folder that gives new files its own group", false,
         [](const TempDir& dir, const std::string& path) {
             ASSERT_EQ(::chown(dir.path().c_str(), 0, 4321), 0);
             ASSERT_EQ(::chmod(dir.path().c_str(), 02755), 0);
             ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
             ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
         }},
        {"set-ID bits", false,
         [](const TempDir&, const std::string& path) {
             ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
             ASSERT_EQ(::chmod(path.c_str(), 06640), 0);
         }},
        {"an ACL that keeps the file's group out", true,
         [](const TempDir&, const std::string& path) {
             ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
             ASSERT_TRUE(Shell("setfacl -m u:4321:rw,g::---,m::rw,o::--- '" + path + "'"));
         }},
        {"a folder whose default ACL would let another user in", true,
         [](const TempDir& dir, const std::string& path) {
             ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
             ASSERT_TRUE(Shell("setfacl -d -m u:4321:rw '" + dir.path().string() + "'"));
         }},
        {"an extended attribute of the user's", false,
         [](const TempDir&, const std::string& path) {
             ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "archive", 7, 0), 0) << std::strerror(errno);
         }},
    };
    for (const auto& c : cases) {
        if (c.needsAcl && !acl) {
            std::printf("note: setfacl is not installed: %s is not tried\n", c.name);
            continue;
        }
        for (const BackupRequest& request : {kSimple, BackupRequest{BackupControl::Numbered}}) {
            SCOPED_TRACE(std::string(c.name) + (request.control == BackupControl::Simple ? ", simple" : ", numbered"));
            TempDir dir;
            const StandardIndex file(dir / "anim.idx");
            WriteFile(dir / "anim.idx~", Pattern(12));  // an earlier backup, root's own
            c.prepare(dir, file.path);
            struct stat held {};
            ASSERT_EQ(::stat(file.path.c_str(), &held), 0);
            const std::map<std::string, std::string> attributes = ExtendedAttributesOf(file.path);

            ASSERT_EQ(Said(Clear200(file.path, request)), "done");

            const std::string backup = file.path + (request.control == BackupControl::Simple ? "~" : ".~1~");
            struct stat kept {};
            ASSERT_EQ(::stat(backup.c_str(), &kept), 0);
            EXPECT_EQ(kept.st_uid, held.st_uid);
            EXPECT_EQ(kept.st_gid, held.st_gid);
            EXPECT_EQ(kept.st_mode & 07777, held.st_mode & 07777);
            EXPECT_EQ(ExtendedAttributesOf(backup), attributes);
            EXPECT_EQ(ReadFile(backup), file.before);
        }
    }
}

// The ranges of a file that hold data, as the system finds them.
std::vector<std::pair<off_t, off_t>> DataRangesOf(const std::string& path) {
    std::vector<std::pair<off_t, off_t>> ranges;
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (off_t at = 0, data = 0; (data = ::lseek(fd, at, SEEK_DATA)) >= 0;) {
        at = ::lseek(fd, data, SEEK_HOLE);
        ranges.emplace_back(data, at);
    }
    ::close(fd);
    return ranges;
}

// A sparse file's backup has its holes: the same ranges of data, the same
// bytes in them, the same size.
TEST(BackupTest, IsTheFileWithItsHoles) {
    const Bytes index = StandardIndex::Content(), far = Pattern(8192);
    constexpr std::int64_t kFar = std::int64_t{32} << 20, kSize = std::int64_t{64} << 20;
    for (const BackupRequest& request : {kSimple, BackupRequest{BackupControl::Numbered}}) {
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteSparse(path, kSize, {{0, index}, {kFar, far}});
        const std::vector<std::pair<off_t, off_t>> ranges = DataRangesOf(path);

        ASSERT_EQ(Said(Clear200(path, request)), "done");

        const std::string backup = path + (request.control == BackupControl::Simple ? "~" : ".~1~");
        EXPECT_EQ(DataRangesOf(backup), ranges);
        EXPECT_EQ(std::filesystem::file_size(backup), static_cast<std::uintmax_t>(kSize));
        EXPECT_EQ(ReadRange(backup, 0, index.size()), index);
        EXPECT_EQ(ReadRange(backup, kFar, far.size()), far);
    }
}

// Names are compared byte for byte: one that differs in case is another
// file's, and not a numbered backup of this one.
TEST(BackupTest, NamesThatDifferInCaseAreOtherFiles) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    for (const char* name : {"ANIM.IDX.~9~", "Anim.idx.~3~"}) WriteFile(dir / name, Pattern(12));

    const std::optional<BackupName> named = BackupNameFor(path, {BackupControl::Existing});

    ASSERT_TRUE(named);
    EXPECT_EQ(named->path, path + "~");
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
