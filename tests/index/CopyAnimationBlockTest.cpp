#include "CopyAnimationBlock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "AnimationIndex.h"
#include "IndexFile.h"
#ifndef _WIN32
#include "LockHolder.h"
#endif
#include "RecordingSink.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;
using Lines = std::vector<std::string>;

const std::string kChecking = "Checking if new Animation ID is in use";
const std::string kHigh = "Creature is a High Detail Critter";
const std::string kLow = "Creature is a Low Detail Critter";
const std::string kHuman = "Creature is a Human or an Accessoire";
const Lines kEarlier = {"line of an earlier run"};
const Box kInUse = {"error", "The new Animation ID is already in use!", "New Animation ID is in use!"};
const Box kOldBeyondEnd = {"error", "The old Animation ID lies beyond the end of anim.idx!", "Error"};
const Box kOldInvalid = {"notice", "Enter a valid Animation ID", ""};
const Box kNewInvalid = {"notice", "Enter a valid new Animation ID", ""};
const Box kMissing = {"error", "Could not open anim.idx!", "Error"};

// A file that ends with ID 402's block.
const std::size_t kFullSize = EndOf(402);
const std::size_t kOffset402 = static_cast<std::size_t>(BlockOf(402).ByteOffset());

struct Move {
    std::int64_t from;
    std::int64_t to;
    std::size_t length;
};

struct CopyCase {
    std::string name;
    std::string oldText;
    std::string newText;
    std::vector<AnimationId> emptyIds;
    std::size_t fileSize;
    Lines lines;
    std::vector<Box> boxes;
    std::optional<Move> move;  // none: the file stays as it was
};

struct Outcome {
    Lines lines;
    std::vector<Box> boxes;
};

Outcome RunCopy(const std::string& path, const std::string& oldText, const std::string& newText,
                CopyMode mode = CopyMode::Write) {
    LineLog log;
    log.lines = kEarlier;
    RecordingSink sink;
    CopyAnimationBlock(path, oldText, newText, log, sink, mode);
    return {log.lines, sink.boxes};
}

// Writes a full file in which C9 is free, and returns its bytes.
Bytes WriteIndexWithC9Free(const std::string& path) {
    Bytes before = Pattern(kFullSize);
    MarkEmpty(before, 201);
    WriteFile(path, before);
    return before;
}

// Copies C8 to C9 and expects the open error to leave the operation, after
// the first log line and without a box.
void ExpectOpenErrorFromCopy(const std::string& path, LineLog& log) {
    RecordingSink sink;
    try {
        CopyAnimationBlock(path, "C8", "C9", log, sink);
        ADD_FAILURE() << "no open error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(log.lines, Lines{kChecking});
    EXPECT_TRUE(sink.boxes.empty());
}

TEST(CopyAnimationBlockTest, OutcomesOnARealFile) {
    const CopyCase cases[] = {
        {"low to low",
         "C8",
         "C9",
         {201},
         kFullSize,
         {kChecking, kLow, "Read 780 bytes of index-data for cID 200", "Seeking to 264780 for writing",
          "Wrote 780 bytes of index-data to cID 201"},
         {},
         Move{264000, 264780, 780}},
        {"high to high",
         "0",
         "1",
         {1},
         kFullSize,
         {kChecking, kHigh, "Read 1320 bytes of index-data for cID 0", "Seeking to 1320 for writing",
          "Wrote 1320 bytes of index-data to cID 1"},
         {},
         Move{0, 1320, 1320}},
        {"human to human, lower case",
         "190",
         "191",
         {401},
         kFullSize,
         {kChecking, kHuman, "Read 2100 bytes of index-data for cID 400", "Seeking to 422100 for writing",
          "Wrote 2100 bytes of index-data to cID 401"},
         {},
         Move{420000, 422100, 2100}},
        {"shorter block into a longer one keeps the rest",
         "c8",
         "00190",
         {400},
         kFullSize,
         {kChecking, kLow, "Read 780 bytes of index-data for cID 200", "Seeking to 420000 for writing",
          "Wrote 780 bytes of index-data to cID 400"},
         {},
         Move{264000, 420000, 780}},
        {"longer human block is cut to the new block",
         "190",
         "C9",
         {201},
         kFullSize,
         {kChecking, kHuman, "Read 2100 bytes of index-data for cID 400", "Seeking to 264780 for writing",
          "Wrote 780 bytes of index-data to cID 201"},
         {},
         Move{420000, 264780, 780}},
        {"longer high block is cut to the new block",
         "1",
         "C9",
         {201},
         kFullSize,
         {kChecking, kHigh, "Read 1320 bytes of index-data for cID 1", "Seeking to 264780 for writing",
          "Wrote 780 bytes of index-data to cID 201"},
         {},
         Move{1320, 264780, 780}},
        {"an empty old ID is copied like any other",
         "2",
         "1",
         {1, 2},
         kFullSize,
         {kChecking, kHigh, "Read 1320 bytes of index-data for cID 2", "Seeking to 1320 for writing",
          "Wrote 1320 bytes of index-data to cID 1"},
         {},
         Move{2640, 1320, 1320}},
        {"the same free ID is written back unchanged",
         "5",
         "5",
         {5},
         kFullSize,
         {kChecking, kHigh, "Read 1320 bytes of index-data for cID 5", "Seeking to 6600 for writing",
          "Wrote 1320 bytes of index-data to cID 5"},
         {},
         Move{6600, 6600, 1320}},
        {"a new block past the end extends the file",
         "190",
         "192",
         {402},
         kOffset402 + 100,
         {kChecking, kHuman, "Read 2100 bytes of index-data for cID 400", "Seeking to 424200 for writing",
          "Wrote 2100 bytes of index-data to cID 402"},
         {},
         Move{420000, 424200, 2100}},
        {"new ID in use", "C8", "C9", {}, kFullSize, {kChecking}, {kInUse}, std::nullopt},
        {"the same ID in use", "5", "5", {}, kFullSize, {kChecking}, {kInUse}, std::nullopt},
        {"new ID beyond the end of the file", "C8", "3E8", {}, kFullSize, {kChecking}, {kInUse}, std::nullopt},
        {"new marker cut by the end of the file",
         "C8",
         "192",
         {402},
         kOffset402 + 2,
         {kChecking},
         {kInUse},
         std::nullopt},
        {"old ID beyond the end of the file",
         "3E8",
         "C9",
         {201},
         kFullSize,
         {kChecking, kHuman},
         {kOldBeyondEnd},
         std::nullopt},
        {"old block cut by the end of the file",
         "192",
         "C9",
         {201},
         kOffset402 + 100,
         {kChecking, kHuman},
         {kOldBeyondEnd},
         std::nullopt},
        {"old ID text refused", "xyz", "C9", {201}, kFullSize, kEarlier, {kOldInvalid}, std::nullopt},
        {"new ID text refused", "C8", "", {201}, kFullSize, kEarlier, {kNewInvalid}, std::nullopt},
        {"both refused: the old one is reported", "-1", " C9", {201}, kFullSize, kEarlier, {kOldInvalid}, std::nullopt},
        {"old ID not addressable", "80000000", "C9", {201}, kFullSize, kEarlier, {kOldInvalid}, std::nullopt},
        {"new ID not addressable", "C8", "F9B5C", {201}, kFullSize, kEarlier, {kNewInvalid}, std::nullopt},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        Bytes before = Pattern(c.fileSize);
        for (AnimationId id : c.emptyIds) MarkEmpty(before, id);
        WriteFile(path, before);

        const Outcome outcome = RunCopy(path, c.oldText, c.newText);

        EXPECT_EQ(outcome.lines, c.lines);
        EXPECT_EQ(outcome.boxes, c.boxes);
        const Bytes expected = c.move ? Copied(before, c.move->from, c.move->to, c.move->length) : before;
        EXPECT_EQ(ReadFile(path), expected);
    }
}

TEST(CopyAnimationBlockTest, NoFileAtThePathIsReportedBeforeTheIds) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {"missing", "folder"}) {
        for (const auto& [oldText, newText] : {std::pair{"C8", "C9"}, std::pair{"", ""}}) {
            SCOPED_TRACE(std::string(name) + " with \"" + oldText + "\"");
            const Outcome outcome = RunCopy(dir / name, oldText, newText);
            EXPECT_EQ(outcome.lines, kEarlier);
            EXPECT_EQ(outcome.boxes, std::vector<Box>{kMissing});
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(CopyAnimationBlockTest, AFileHeldByAnotherLeavesWithTheOpenError) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const Bytes before = WriteIndexWithC9Free(path);
    {  // released before the file is read back: on Windows the hold keeps out readers too
        IndexFile holder(path);
        LineLog log;
        ExpectOpenErrorFromCopy(path, log);
    }
    EXPECT_EQ(ReadFile(path), before);
}

TEST(CopyAnimationBlockTest, ADryRunChecksAndReadsButWritesNothing) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const Bytes before = WriteIndexWithC9Free(path);

    const Outcome done = RunCopy(path, "190", "C9", CopyMode::DryRun);
    EXPECT_EQ(done.lines,
              (Lines{kChecking, kHuman, "Read 2100 bytes of index-data for cID 400", "Seeking to 264780 for writing",
                     "Dry run: would write 780 bytes of index-data to cID 201; nothing was written"}));
    EXPECT_TRUE(done.boxes.empty());

    const Outcome refused = RunCopy(path, "C8", "CA", CopyMode::DryRun);
    EXPECT_EQ(refused.lines, Lines{kChecking});
    EXPECT_EQ(refused.boxes, std::vector<Box>{kInUse});
    EXPECT_EQ(ReadFile(path), before);
}

#ifndef _WIN32  // no flock(1): the CLI tests hold the file from another process there
TEST(CopyAnimationBlockTest, AFileHeldByAnotherProcessCannotBeOpened) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const Bytes before = WriteIndexWithC9Free(path);
    LockHolder other(path);
    ASSERT_TRUE(LockHolder::Held(path));

    LineLog log;
    ExpectOpenErrorFromCopy(path, log);
    EXPECT_EQ(ReadFile(path), before);
}
#endif

// A log that changes the file at the moment the first log line is written:
// after the file was found, before it is opened.
class SwappingLog : public LineLog {
public:
    SwappingLog(std::string path, std::function<void(const std::string&)> swap)
        : path_(std::move(path)), swap_(std::move(swap)) {}
    void Append(const std::string& line) override {
        if (lines.empty()) swap_(path_);
        LineLog::Append(line);
    }

private:
    std::string path_;
    std::function<void(const std::string&)> swap_;
};

TEST(CopyAnimationBlockTest, AFileSwappedAfterTheCheckIsNotOpened) {
    const std::pair<const char*, std::function<void(const std::string&)>> swaps[] = {
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }},
        {"replaced by a directory",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
#ifndef _WIN32
        {"replaced by a pipe",
         [](const std::string& p) {
             std::filesystem::remove(p);
             ::mkfifo(p.c_str(), 0644);
         }},
#endif
    };
    for (const auto& [name, swap] : swaps) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir / "anim.idx";
        WriteIndexWithC9Free(path);

        SwappingLog log(path, swap);
        ExpectOpenErrorFromCopy(path, log);
    }
}

TEST(CopyAnimationBlockTest, PathsWithBlanksAndNonAsciiLetters) {
    TempDir dir;
    std::filesystem::create_directory(dir / "my files ø");
    const std::string path = dir / "my files ø/anim ä.idx";
    const Bytes before = WriteIndexWithC9Free(path);

    const Outcome outcome = RunCopy(path, "C8", "C9");
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(ReadFile(path), Copied(before, 264000, 264780, 780));

#ifdef _WIN32
    IndexFile other(path);  // held as another program holds it
#else
    LockHolder other(path);
#endif
    try {
        RunCopy(path, "C8", "CA");
        ADD_FAILURE() << "no open error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
}

#ifndef _WIN32  // no file-size limit to set there
// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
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
    Bytes before = Pattern(kOffset402 + 100);
    MarkEmpty(before, 402);
    WriteFile(path, before);

    Outcome outcome;
    {
        FileSizeLimit limit(before.size() + 50);
        outcome = RunCopy(path, "190", "192");
    }

    EXPECT_EQ(outcome.lines, (Lines{kChecking, kHuman, "Read 2100 bytes of index-data for cID 400",
                                    "Seeking to 424200 for writing", "Wrote 146 bytes of index-data to cID 402"}));
    EXPECT_EQ(outcome.boxes, (std::vector<Box>{{"error", "Could not write to anim.idx!", "Error"}}));
    // The records after the marker were begun; the marker was not: ID 402 is still free.
    EXPECT_EQ(ReadFile(path), Copied(before, 420004, 424204, 146));
}
#endif

TEST(CopyAnimationBlockTest, TheLastAddressableIdIsReachedWithoutWrapping) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const AnimationBlock source = BlockOf(400);
    const AnimationBlock target = BlockOf(kLastAddressableId);
    const std::int64_t size = target.ByteOffset() + static_cast<std::int64_t>(target.ByteLength());
    const Bytes block = Pattern(source.ByteLength());
    WriteSparse(path, size, {{source.ByteOffset(), block}, {target.ByteOffset(), Bytes(4, std::byte{0xFF})}});

    const Outcome outcome = RunCopy(path, "190", "F9B5B");

    EXPECT_EQ(outcome.lines,
              (Lines{kChecking, kHuman, "Read 2100 bytes of index-data for cID 400",
                     "Seeking to 2147483100 for writing", "Wrote 2100 bytes of index-data to cID 1022811"}));
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(ReadRange(path, target.ByteOffset(), block.size()), block);
    EXPECT_EQ(ReadRange(path, target.ByteOffset() - 16, 16), Bytes(16));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(size));
}

}  // namespace
}  // namespace animidx
