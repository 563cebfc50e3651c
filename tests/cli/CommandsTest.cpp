// The commands over a file layer that fails on cue, and what their words
// ask for.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "BackupOptions.h"
#include "CommandTable.h"
#include "Endings.h"
#include "FaultyFile.h"
#include "StandardIndex.h"
#include "Output.h"
#include "Reports.h"
#include "TempIndex.h"
#include "WriteCommands.h"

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

// A word as a message shows it: no byte that moves the cursor or hides the
// message reaches the terminal, and a word of any length shows at most
// kShownCharacters characters, never half of one.
TEST(CommandsTest, WordsAsMessagesShowThem) {
    const std::string forty(kShownCharacters, 'x');
    std::string tenNuls, tenNulsShown;
    for (int i = 0; i < 10; ++i) {
        tenNuls += '\0';
        tenNulsShown += "\\x00";
    }
    const struct {
        std::string word;
        std::string quoted;
        std::string cut = {};  // the same when empty
    } cases[] = {
        {"C8", "'C8'"},
        {"\r\n\t", "'\\r\\n\\t'"},
        {"\x7f\x1b[2J\x01", "'\\x7f\\x1b[2J\\x01'"},
        {"\xc3\xa9t\xc3\xa9", "'\xc3\xa9t\xc3\xa9'"},
        {forty, "'" + forty + "'"},
        {forty + "y", "'" + forty + "y'", "'" + forty + "'..."},
        {tenNuls, "'" + tenNulsShown + "'"},
        {tenNuls + "z", "'" + tenNulsShown + "z'", "'" + tenNulsShown + "'..."},
        // 39 characters, then one of two bytes that fits whole, then more.
        {std::string(39, 'x') + "\xc3\xa9\xc3\xa9", "'" + std::string(39, 'x') + "\xc3\xa9\xc3\xa9'",
         "'" + std::string(39, 'x') + "\xc3\xa9'..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(Quoted(c.word), c.quoted);
        EXPECT_EQ(QuotedCut(c.word), c.cut.empty() ? c.quoted : c.cut);
    }
}

// A read the system refuses is no fact about the IDs, and neither is one
// that ends before the size the file had at the open (another program cut
// it): each command stops with status 1 and says so, and the file stays as
// it was. A report prints nothing of the ID it was reading.
TEST(CommandsTest, AReadErrorOrAFileCutEndsEveryCommand) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    Bytes before = Pattern(EndOf(201));
    MarkEmpty(before, 201);
    const struct {
        const char* name;
        Faults faults;
        std::error_code cause;
        std::string freeOut;  // free's lines of the bands read before
    } faults[] = {
        {"a read error", {.failRead = 1}, Eio(), ""},
        // Inside C8's marker, so that each command's first read of the low
        // band ends early.
        {"the file cut after the open", {.cutFromRead = 1, .endsAt = BlockOf(200).ByteOffset() + 2},
         FileError::Shortened, "high\t0\t-\n"},
    };
    using Command = std::function<int(std::FILE*, std::FILE*, const IndexFileOpener&, const IndexFileOpener&)>;
    const auto words = [&](std::vector<std::string> ids) {
        Request request;
        request.operands = {path};
        request.operands.insert(request.operands.end(), ids.begin(), ids.end());
        return request;
    };
    const struct {
        const char* name;
        Command command;
        std::string about;  // what the message names
        std::string out;    // the log, which comes first
    } commands[] = {
        {"copy",
         [&](std::FILE* out, std::FILE* err, const IndexFileOpener& writer, const IndexFileOpener&) {
             return Copy(words({"C8", "C9"}), {out, err, writer});
         },
         "", kChecking + "\n"},
        {"clear",
         [&](std::FILE* out, std::FILE* err, const IndexFileOpener& writer, const IndexFileOpener&) {
             return Clear(words({"C8"}), {out, err, writer});
         },
         "ID C8: ", ""},
        {"info",
         [&](std::FILE* out, std::FILE* err, const IndexFileOpener&, const IndexFileOpener& reader) {
             return Info(words({"C9"}), {out, err, reader});
         },
         "", ""},
        {"records",
         [&](std::FILE* out, std::FILE* err, const IndexFileOpener&, const IndexFileOpener& reader) {
             return Records(words({"C8"}), {out, err, reader});
         },
         "", ""},
        {"free",
         [&](std::FILE* out, std::FILE* err, const IndexFileOpener&, const IndexFileOpener& reader) {
             return Free(words({}), {out, err, reader});
         },
         "", ""},
    };
    for (const auto& fault : faults) {
        const IndexFileOpener writer = FaultyOpener(fault.faults);
        const IndexFileOpener reader = FaultyOpener(fault.faults, IndexFile::Access::ReadOnly);
        for (const auto& [name, command, about, expectedOut] : commands) {
            SCOPED_TRACE(std::string(fault.name) + ": " + name);
            WriteFile(path, before);
            CapturedStream out, err;
            EXPECT_EQ(command(out.get(), err.get(), writer, reader), StatusOf(Ending::Unreadable));
            EXPECT_EQ(err.Text(),
                      "animidx-cli: " + about + "Error: Could not read anim.idx! (" + fault.cause.message() + ")\n");
            EXPECT_EQ(out.Text(), std::string(name) == "free" ? fault.freeOut : expectedOut);
            EXPECT_EQ(ReadFile(path), before);
        }
    }
}

// diff ends as cmp does: 1 only when blocks differ. A file it cannot read,
// named, too little memory or output it cannot write leave it unable to
// tell, which is a status of its own, whatever it found before.
TEST(CommandsTest, ADiffThatCannotTellSaysSo) {
    TempDir dir;
    const std::string first = dir / "anim.idx~", second = dir / "anim.idx";
    Bytes before = Pattern(EndOf(202));
    MarkEmpty(before, 201);
    WriteFile(first, before);
    WriteFile(second, Copied(before, BlockOf(200).ByteOffset(), BlockOf(201).ByteOffset(), 780));
    const std::string readError = "Error: Could not read anim.idx! (", eio = Eio().message();
    const struct {
        const char* name;
        std::vector<std::string> ids;
        Faults firstFaults, secondFaults;
        bool outputLost;
        int status;
        std::string out, err;
    } cases[] = {
        {"none differ", {"C8", "CA"}, {}, {}, false, StatusOf(Ending::Same), "", ""},
        {"one differs", {}, {}, {}, false, StatusOf(Ending::Differ), "C9\tfree\tin-use\t65\n", ""},
        {"the first unreadable", {}, {.failRead = 1}, {}, false, StatusOf(Ending::CompareFailed), "",
         readError + "'" + first + "': " + eio + ")"},
        {"the second unreadable after a difference", {"C9", "CA"}, {}, {.failRead = 2}, false,
         StatusOf(Ending::CompareFailed), "C9\tfree\tin-use\t65\n", readError + "'" + second + "': " + eio + ")"},
        {"the second cut after the open", {}, {}, {.cutFromRead = 1, .endsAt = 100}, false,
         StatusOf(Ending::CompareFailed), "",
         readError + "'" + second + "': " + std::error_code(FileError::Shortened).message() + ")"},
        {"the output lost", {}, {}, {}, true, StatusOf(Ending::CompareFailed), "",
         "could not write to standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.operands = {first, second};
        request.operands.insert(request.operands.end(), c.ids.begin(), c.ids.end());
        const IndexFileOpener open = [&](const std::string& path) {
            const Faults& faults = path == first ? c.firstFaults : c.secondFaults;
            return FaultyOpener(faults, IndexFile::Access::ReadOnly)(path);
        };
        CapturedStream out, err;
        // A stream open only for reading fails every write, as a full disk does.
        std::FILE* const lost = std::fopen(first.c_str(), "rb");
        EXPECT_EQ(Diff(request, {c.outputLost ? lost : out.get(), err.get(), open}), c.status);
        std::fclose(lost);
        EXPECT_EQ(out.Text(), c.out);
        EXPECT_EQ(err.Text(), c.err.empty() ? "" : "animidx-cli: " + c.err + "\n");
    }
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
         StatusOf(Ending::Refused),
         "animidx-cli: Error: Could not write to anim.idx! (" +
             std::make_error_code(std::errc::no_space_on_device).message() + ")\n"},
        {"a flush that fails, and then the restore's too",
         {.failSyncsFrom = 1},
         StatusOf(Ending::StateUnknown),
         "animidx-cli: Error: Could not write to anim.idx (" + Eio().message() +
             "), nor put back what was there: its state is unknown. \"animidx-cli info\" shows it.\n"},
        {"a close that fails after everything was flushed", {.failClose = true}, StatusOf(Ending::Done), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, before);
        CapturedStream out, err;
        Request request;
        request.operands = {path, "C8", "C9"};
        EXPECT_EQ(Copy(request, {out.get(), err.get(), FaultyOpener(c.faults)}), c.status);
        EXPECT_EQ(err.Text(), c.err);
    }
}

// The backup that copy's and clear's words and the environment ask for, as
// cp reads them; what a batch is given.
TEST(CommandsTest, TheBackupOptionsAsCpReadsThem) {
    using enum BackupControl;
    const struct {
        std::vector<std::string> words;  // after the command
        const char* versionControl;
        const char* suffix;
        std::optional<BackupControl> control;  // none for a usage error
        std::string expectedSuffix = "~";
    } cases[] = {
        {{"anim.idx", "C8", "C9"}, "numbered", ".old", None, ".old"},
        {{"-b", "anim.idx", "C8", "C9"}, nullptr, nullptr, Existing},
        {{"anim.idx", "-b", "C8", "C9"}, "t", nullptr, Numbered},
        {{"--backup", "anim.idx", "C8", "C9"}, "never", nullptr, Simple},
        {{"--backup", "anim.idx", "C8", "C9"}, "", nullptr, Existing},
        {{"--backup=nil", "anim.idx", "C8", "C9"}, "numbered", nullptr, Existing},
        {{"--backup=", "anim.idx", "C8", "C9"}, "off", nullptr, None},
        {{"--ba=nu", "anim.idx", "C8", "C9"}, nullptr, nullptr, Numbered},
        {{"--backup=simple", "-S", ".bak", "anim.idx", "C8", "C9"}, nullptr, ".old", Simple, ".bak"},
        {{"-S.bak", "anim.idx", "C8", "C9"}, nullptr, nullptr, Existing, ".bak"},
        {{"-bS", ".bak", "anim.idx", "C8", "C9"}, "simple", nullptr, Simple, ".bak"},
        {{"--suffix=.bak", "anim.idx", "C8", "C9"}, "none", nullptr, None, ".bak"},
        {{"-b", "anim.idx", "C8", "C9"}, nullptr, "", Existing},
        {{"--backup=x", "anim.idx", "C8", "C9"}, nullptr, nullptr, std::nullopt},
        {{"--backup=n", "anim.idx", "C8", "C9"}, nullptr, nullptr, std::nullopt},  // none, nil, never or numbered
        {{"-b", "anim.idx", "C8", "C9"}, "sideways", nullptr, std::nullopt},
    };
    const Command& copy = kCommands.front();
    ASSERT_EQ(copy.name, "copy");
    for (const auto& c : cases) {
        std::vector<std::string> words = c.words;
        std::string line;
        for (const std::string& word : words) line += " " + word;
        SCOPED_TRACE(line + (c.versionControl ? std::string(" VERSION_CONTROL=") + c.versionControl : ""));
        std::vector<char*> pointers;
        for (std::string& word : words) pointers.push_back(word.data());
        Request request;
        ASSERT_EQ(ReadCommandWords(copy, pointers, request), std::nullopt);
        const std::optional<BackupRequest> backup = BackupOf(request, c.versionControl, c.suffix);
        ASSERT_EQ(backup.has_value(), c.control.has_value());
        if (!backup) continue;
        EXPECT_EQ(backup->control, *c.control);
        EXPECT_EQ(backup->suffix, c.expectedSuffix);
    }
}

}  // namespace
}  // namespace animidx::cli
