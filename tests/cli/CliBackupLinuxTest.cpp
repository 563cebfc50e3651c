// The backup through the real animidx-cli, against what can happen while it
// is made: a kill, a failed flush, a file system without files that have no
// name or that cannot swap two names, a folder the user may not read, a
// user who may not give the backup the file's group; and its name in the
// log. Kills and failures come from `strace`, as a loaded or failing system
// would bring them.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "FolderContents.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// The sanitizer's leak check cannot run under a tracer.
const std::vector<std::string> kStrace = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", "/dev/null"};
const std::string kCannot = "animidx-cli: Error: Could not make a backup of anim.idx! ";
const std::string kEio = "(Input/output error)";
const std::string kEnded =
    kCannot + "(the file changed while it was read: it ended before the size it had at the open)\n";

// How the backup's file is made: with no name until it is whole, or, on a
// file system without such files, at a temporary name beside the backup's.
enum class Made { Unnamed, Beside };

// Runs the command with `strace` injecting each of `injections`, as on a file
// system of the kind `made` says; `options` are strace's own.
Start Traced(Made made, const std::vector<std::string>& injections, const std::vector<std::string>& options = {}) {
    Start start{.prefix = kStrace};
    for (const std::string& injection : injections) {
        start.prefix.push_back("-e");
        start.prefix.push_back("inject=" + injection);
    }
    start.prefix.insert(start.prefix.end(), options.begin(), options.end());
    // A copy that never ends (a guard against a file that ends early gone)
    // fails the test instead of stopping it.
    start.prefix.insert(start.prefix.end(), {"timeout", "-s", "KILL", "60"});
    if (made == Made::Beside) start.prefix.push_back(NO_UNNAMED_FILES);
    return start;
}

// The folder's files of the index and its backups, without the run's own
// output files.
FolderContents Backups(const TempDir& dir) {
    FolderContents held = ContentsOf(dir.path());
    std::erase_if(held, [](const auto& entry) { return !entry.first.starts_with("anim.idx"); });
    return held;
}

// Whether `name` is a temporary name beside the backup `backup`: six
// letters or digits after a dot.
bool BesideNameOf(const std::string& name, const std::string& backup) {
    if (name.size() != backup.size() + 7 || !name.starts_with(backup + ".")) return false;
    return std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The names that came to be in a folder while it was watched: made there,
// linked there or moved there.
class NamesAppearing {
public:
    explicit NamesAppearing(const TempDir& dir) : watch_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        ::inotify_add_watch(watch_, dir.path().c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~NamesAppearing() { ::close(watch_); }
    NamesAppearing(const NamesAppearing&) = delete;
    NamesAppearing& operator=(const NamesAppearing&) = delete;

    std::set<std::string> Names() const {
        std::set<std::string> names;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got = 0; (got = ::read(watch_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) names.insert(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int watch_;
};

const struct {
    const char* control;
    const char* backup;  // its name in the folder
} kControls[] = {{"numbered", "anim.idx.~1~"}, {"simple", "anim.idx~"}};

// After a kill at any point, each file of the backup's is absent or whole,
// and the backup's name comes only once its data is flushed: a failed flush
// before it leaves the name unseen, a failed flush of the name takes it away
// again. Either way the last simple backup stays, and the next run makes
// the backup the run that failed would have made.
TEST_F(CliTest, ABackupIsUnderItsNameOnlyWholeAndFlushed) {
    const struct {
        const char* name;
        std::vector<std::string> injections;
        int status;
        std::string err;
        bool nameSeen;          // whether the backup's name may come to be at all
        bool fileOnly = false;  // whether only calls on the file are counted and failed
    } faults[] = {
        {"a kill while the kernel copies",
         {"ioctl:error=EOPNOTSUPP", "copy_file_range:signal=KILL"},
         128 + 9,
         "",
         false},
        {"a kill while it is copied by reading",
         {"ioctl:error=EOPNOTSUPP", "copy_file_range:error=EXDEV", "pwrite64:signal=KILL"},
         128 + 9,
         "",
         false},
        {"a kill as it takes the file's attributes", {"fchmod:signal=KILL"}, 128 + 9, "", false},
        {"a kill as it is flushed", {"fsync:signal=KILL:when=1"}, 128 + 9, "", false},
        {"the file ending early, cut by another program",
         {"ioctl:error=EOPNOTSUPP", "copy_file_range:retval=0"},
         1,
         kEnded,
         false},
        // Calls on the file alone, of which the batch's checks make three
        // reads before the backup is copied.
        {"the file ending early while it is copied by reading",
         {"copy_file_range:error=EXDEV", "pread64:retval=0:when=4+"},
         1,
         kEnded,
         false,
         true},
        {"a failed flush of its data", {"fsync:error=EIO:when=1"}, 1, kCannot + kEio + "\n", false},
        {"a failed flush of its name", {"fsync:error=EIO:when=2"}, 1, kCannot + kEio + "\n", true},
    };
    const Bytes last = Pattern(36);  // the last simple backup
    for (const Made made : {Made::Unnamed, Made::Beside}) {
        for (const auto& control : kControls) {
            for (const auto& fault : faults) {
                SCOPED_TRACE(std::string(made == Made::Unnamed ? "unnamed, " : "beside, ") + control.control + ", " +
                             fault.name);
                WriteFile(file, before);
                for (const auto& [name, bytes] : Backups(dir))
                    if (name != "anim.idx") std::filesystem::remove(dir / name);
                WriteFile(dir / "anim.idx~", last);
                const FolderContents was = Backups(dir);
                const NamesAppearing appearing(dir);

                const Result result =
                    RunCli(dir, {"copy", std::string("--backup=") + control.control, file, "C8", "C9"},
                           Traced(made, fault.injections,
                                  fault.fileOnly ? std::vector<std::string>{"-P", file} : std::vector<std::string>{}));

                EXPECT_EQ(result.status, fault.status);
                EXPECT_EQ(result.err, fault.err);
                EXPECT_EQ(appearing.Names().contains(control.backup), fault.nameSeen);
                // Only a temporary file beside the backup's name may stay, and
                // only where a kill came before it had its name.
                FolderContents left = Backups(dir);
                std::erase_if(left, [&](const auto& entry) {
                    return made == Made::Beside && fault.status != 1 && BesideNameOf(entry.first, control.backup);
                });
                EXPECT_EQ(left, was);

                const Result next = RunCli(dir, {"copy", std::string("--backup=") + control.control, file, "C8", "C9"});
                EXPECT_EQ(next.status, 0) << next.err;
                EXPECT_EQ(ReadFile(dir / control.backup), before);
            }
        }
    }
}

// A failed flush of the new simple backup's name, where the last one cannot
// be put back or the file system cannot swap two names: the message says
// where the last backup is, or that it is lost.
TEST_F(CliTest, AFailedBackupSaysWhereTheLastSimpleBackupIs) {
    const Bytes last = Pattern(36);
    const std::string cannotSwap =
        "; the last backup, " + file + "~, was replaced and is lost (this file system cannot swap two names)\n";
    for (const Made made : {Made::Unnamed, Made::Beside}) {
        SCOPED_TRACE(made == Made::Unnamed ? "unnamed" : "beside");
        // The swap back fails: the last backup keeps the temporary name.
        WriteFile(file, before);
        WriteFile(dir / "anim.idx~", last);
        const Result notBack = RunCli(dir, {"copy", "--backup=simple", file, "C8", "C9"},
                                      Traced(made, {"fsync:error=EIO:when=2", "renameat2:error=EIO:when=2"}));
        EXPECT_EQ(notBack.status, 1);
        FolderContents left = Backups(dir);
        EXPECT_EQ(left["anim.idx"], before);
        EXPECT_EQ(left["anim.idx~"], before);
        left.erase("anim.idx");
        left.erase("anim.idx~");
        ASSERT_EQ(left.size(), 1u);
        const auto& [movedTo, bytes] = *left.begin();
        EXPECT_TRUE(BesideNameOf(movedTo, "anim.idx~")) << movedTo;
        EXPECT_EQ(bytes, last);
        EXPECT_EQ(notBack.err, kCannot + kEio + "; the last backup is now in " + (dir / movedTo).string() + ", and " +
                                   file + "~ holds the file as it is\n");
        std::filesystem::remove(dir / movedTo);

        // No swap at all: the last backup was replaced, and the new one goes.
        WriteFile(file, before);
        WriteFile(dir / "anim.idx~", last);
        const Result noSwap = RunCli(dir, {"copy", "--backup=simple", file, "C8", "C9"},
                                     Traced(made, {"renameat2:error=EINVAL", "fsync:error=EIO:when=2"}));
        EXPECT_EQ(noSwap.status, 1);
        EXPECT_EQ(noSwap.err, kCannot + kEio + cannotSwap);
        EXPECT_EQ(Backups(dir), (FolderContents{{"anim.idx", before}}));

        // Where the system cannot swap, a simple backup still replaces the
        // last; a numbered one still takes only a free name.
        WriteFile(file, before);
        WriteFile(dir / "anim.idx~", last);
        const Result simple =
            RunCli(dir, {"copy", "--backup=simple", file, "C8", "C9"}, Traced(made, {"renameat2:error=EINVAL"}));
        EXPECT_EQ(simple.status, 0) << simple.err;
        WriteFile(file, before);
        WriteFile(dir / "anim.idx.~1~", last);
        const Result numbered =
            RunCli(dir, {"copy", "--backup=numbered", file, "C8", "C9"}, Traced(made, {"renameat2:error=EINVAL"}));
        EXPECT_EQ(numbered.status, 0) << numbered.err;
        EXPECT_EQ(Backups(dir), (FolderContents{{"anim.idx", index.CopiedC8ToC9()},
                                                {"anim.idx~", before},
                                                {"anim.idx.~1~", last},
                                                {"anim.idx.~2~", before}}));
        for (const char* backup : {"anim.idx~", "anim.idx.~1~", "anim.idx.~2~"}) std::filesystem::remove(dir / backup);
    }
}

// In a folder the user may write but not read, the numbered backups in it
// cannot be counted: the backup tries FILE.~1~, which is there, and takes
// nothing from it.
TEST_F(CliTest, ANumberedBackupNeverReplacesOneItCannotSee) {
    const Bytes first = Pattern(36);
    WriteFile(dir / "anim.idx.~1~", first);
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0333);
    std::vector<std::string> asUser;
    if (::geteuid() == 0) asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const Made made : {Made::Unnamed, Made::Beside}) {
        SCOPED_TRACE(made == Made::Unnamed ? "unnamed" : "beside");
        Start start{.prefix = asUser};
        if (made == Made::Beside) start.prefix.push_back(NO_UNNAMED_FILES);

        const Result result = RunCli(dir, {"copy", "--backup=numbered", file, "C8", "C9"}, start);

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, kCannot + "(File exists)\n");
        ::chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(Backups(dir), (FolderContents{{"anim.idx", before}, {"anim.idx.~1~", first}}));
        ::chmod(dir.path().c_str(), 0333);
    }
    ::chmod(dir.path().c_str(), 0700);
}

// A user who may not give the backup the file's group gets a backup only
// its owner may read; one who is of that group keeps it, and the bits.
TEST_F(CliTest, ABackupNobodyElseMayReadWhereTheGroupCannotBeKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the command as another user";
    constexpr gid_t kGroup = 5678;
    const struct {
        const char* name;
        std::string groups;  // setpriv's
        const char* acl;     // setfacl's, or none
        gid_t group;         // the backup's
        mode_t mode;         // the backup's
    } cases[] = {
        {"not of the file's group", "--clear-groups", nullptr, 65534, 0600},
        {"of the file's group", "--groups=5678", nullptr, kGroup, 0666},
        {"not of the file's group, with an ACL", "--clear-groups", "u:65534:rw,g::---,m::rw,o::---", 65534, 0600},
    };
    ::chmod(dir.path().c_str(), 0777);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, before);
        std::filesystem::remove(file + "~");
        ASSERT_EQ(::chown(file.c_str(), 0, kGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        if (c.acl) {
            if (std::system("setfacl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setfacl is not installed";
            ASSERT_EQ(std::system(("setfacl -m '" + std::string(c.acl) + "' '" + file + "'").c_str()), 0);
        }
        const Start asNobody{.prefix = {"setpriv", "--reuid=65534", "--regid=65534", c.groups}};

        const Result result = RunCli(dir, {"clear", "-b", file, "C8"}, asNobody);

        ASSERT_EQ(result.status, 0) << result.err;
        struct stat backup {};
        ASSERT_EQ(::stat((file + "~").c_str(), &backup), 0);
        EXPECT_EQ(backup.st_uid, 65534u);
        EXPECT_EQ(backup.st_gid, c.group);
        // With an ACL, the group's bits are its mask: the most any named
        // user or group gets.
        EXPECT_EQ(backup.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadFile(file + "~"), before);
    }
}

// A suffix that holds a line end shows escaped: the log gets no line that
// the program did not write.
TEST_F(CliTest, TheBackupsNameCannotAddALineToTheLog) {
    const std::string suffix = "\nWrote 780 bytes of index-data to cID 201";

    const Result result = RunCli(dir, {"copy", "-S", suffix, file, "C8", "C9"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Kept a backup of anim.idx in " + file + "\\nWrote 780 bytes of index-data to cID 201\n" +
                              kChecking + "\n" + kLowLine +
                              "\nRead 780 bytes of index-data for cID 200\nSeeking to 264780 for writing\n"
                              "Wrote 780 bytes of index-data to cID 201\n");
    EXPECT_EQ(ReadFile(file + suffix), before);
}

}  // namespace
}  // namespace animidx
