// The copy's POSIX cases: other processes holding the file, pipes and a
// file-size limit.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "CopyAnimationBlock.h"
#include "FileHolder.h"
#include "OpenError.h"
#include "RecordingSink.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// Other programs, however they hold the file, keep the copy out.
TEST(CopyAnimationBlockTest, AFileHeldByAnotherProcessLeavesWithTheOpenError) {
    using Holding = std::function<std::shared_ptr<void>(const std::string&)>;
    // The holders are returned as shared_ptr<void>, which still destroys the real object, so the
    // loop need not know what holds the file.
    const std::pair<const char*, Holding> holders[] = {
        {"locked by another copy of the tool",
         [](const std::string& p) { return std::make_shared<FileHolder>(p, FileHolder::Hold::Lock); }},
        {"kept open for reading by another program",
         [](const std::string& p) { return std::make_shared<FileHolder>(p, FileHolder::Hold::OpenForReading); }},
        {"kept open for writing by another program",
         [](const std::string& p) { return std::make_shared<FileHolder>(p, FileHolder::Hold::OpenForWriting); }},
    };
    for (const auto& [name, hold] : holders) {
        SCOPED_TRACE(name);
        TempDir dir;
        const StandardIndex file(dir / "anim.idx");
        // Must outlive the copy attempt: the file is free again as soon as this pointer goes.
        const std::shared_ptr<void> holder = hold(file.path);
        ExpectOpenErrorFromCopy(file.path);
        EXPECT_EQ(ReadFile(file.path), file.before);
    }
}

TEST(CopyAnimationBlockTest, AFileSwappedForAPipeIsNotOpened) {
    TempDir dir;
    const StandardIndex file(dir / "anim.idx");
    // The swap runs after the copy has checked the path and before it opens it, so the check sees
    // a regular file and the open meets a pipe. Opening a pipe can block until its other end is
    // opened, so a copy that went ahead might hang here.
    ExpectOpenErrorFromCopy(file.path, SwappingOpener([](const std::string& p) {
                                std::filesystem::remove(p);
                                ::mkfifo(p.c_str(), 0644);
                            }));
}
// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. Ignored, it lets a write past the limit fail with
        // EFBIG, which the copy can report.
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    // The limit is lifted before the signal handling returns; the other way round, a write in
    // between could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = nullptr;
};

TEST(CopyAnimationBlockTest, AShortWriteIsReportedNotPassedOffAsDone) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const auto offset402 = static_cast<std::size_t>(BlockOf(402).ByteOffset());
    // The file is 424300 bytes long: ID 402 starts at 424200, and 100 bytes of its block exist.
    Bytes before = Pattern(offset402 + 100);
    MarkEmpty(before, 402);
    WriteFile(path, before);

    LineLog log;
    RecordingSink sink;
    {
        // The limit is byte 424350, so 150 bytes of the block fit. The body goes first, from
        // behind the four-byte marker at 424204, which gives the 146 bytes in the log. The undo
        // runs under the same limit.
        FileSizeLimit limit(before.size() + 50);
        Shown(CopyAnimationBlock(path, "190", "192"), sink, log);
    }

    EXPECT_EQ(log.lines, (Lines{kChecking, kHumanLine, "Read 2100 bytes of index-data for cID 400",
                                "Seeking to 424200 for writing", "Wrote 146 bytes of index-data to cID 402",
                                "Undid the write to cID 402"}));
    EXPECT_EQ(sink.boxes, std::vector<Box>{CouldNotWriteBox(std::make_error_code(std::errc::file_too_large))});
    // What was begun is undone, and the file is cut back to its size.
    EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace animidx
