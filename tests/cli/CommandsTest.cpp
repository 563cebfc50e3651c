// The commands over a file layer that fails on cue.
#include "Commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "FaultyFile.h"
#include "StandardIndex.h"
#include "TempIndex.h"

namespace animidx::cli {
namespace {

using namespace animidx::testing;

// A temporary C stream whose text can be read back.
class CapturedStream {
public:
    CapturedStream() : file_(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(file_); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* get() const { return file_; }
    std::string Text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* file_;
};

// A read the system refuses is no fact about the IDs: each command stops
// with status 1 and says so, with the system's words, and the file stays as
// it was.
TEST(CommandsTest, AReadErrorEndsEveryCommand) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    Bytes before = Pattern(EndOf(201));
    MarkEmpty(before, 201);
    WriteFile(path, before);
    const IndexFileOpener writer = FaultyOpener({.failRead = 1});
    const IndexFileOpener reader = FaultyOpener({.failRead = 1}, IndexFile::Access::ReadOnly);
    using Command = std::function<int(std::FILE*, std::FILE*)>;
    const struct {
        const char* name;
        Command command;
        std::string about;  // what the message names
        std::string out;    // the log, which comes first
    } commands[] = {
        {"copy",
         [&](std::FILE* out, std::FILE* err) {
             return Copy(path, {{"C8", "C9"}}, false, out, err, writer);
         },
         "", kChecking + "\n"},
        {"clear", [&](std::FILE* out, std::FILE* err) { return Clear(path, {"C8"}, false, out, err, writer); },
         "ID C8: ", ""},
        {"info", [&](std::FILE* out, std::FILE* err) { return Info(path, {"C9"}, out, err, reader); }, "", ""},
        {"free", [&](std::FILE* out, std::FILE* err) { return Free(path, std::nullopt, out, err, reader); }, "", ""},
    };
    for (const auto& [name, command, about, expectedOut] : commands) {
        SCOPED_TRACE(name);
        CapturedStream out, err;
        EXPECT_EQ(command(out.get(), err.get()), kRefused);
        EXPECT_EQ(err.Text(), "animidx-cli: " + about + "Error: Could not read anim.idx! (" + Eio().message() + ")\n");
        EXPECT_EQ(out.Text(), expectedOut);
    }
    EXPECT_EQ(ReadFile(path), before);
}

// What the command line says of a write that failed, by what became of the
// file: the system's cause after the message, and status 1 only while the
// file is as it was.
TEST(CommandsTest, AFailedWriteSaysWhyAndWhatBecameOfTheFile) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    Bytes before = Pattern(EndOf(201));
    MarkEmpty(before, 201);
    const struct {
        const char* name;
        Faults faults;
        int status;
        std::string err;
    } cases[] = {
        {"a full disk",
         {.cutWrite = 1, .cutAfter = 10},
         kRefused,
         "animidx-cli: Error: Could not write to anim.idx! (" +
             std::make_error_code(std::errc::no_space_on_device).message() + ")\n"},
        {"a flush that fails, and then the restore's too",
         {.failSyncsFrom = 1},
         kStateUnknown,
         "animidx-cli: Error: Could not write to anim.idx (" + Eio().message() +
             "), nor put back what was there: its state is unknown. \"animidx-cli info\" shows it.\n"},
        {"a close that fails after everything was flushed", {.failClose = true}, kDone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, before);
        CapturedStream out, err;
        EXPECT_EQ(Copy(path, {{"C8", "C9"}}, false, out.get(), err.get(), FaultyOpener(c.faults)), c.status);
        EXPECT_EQ(err.Text(), c.err);
    }
}

}  // namespace
}  // namespace animidx::cli
