// The commands of animidx-cli. Each writes its results to `out` and its
// complaints to `err`, and returns the program's exit status.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnimationIndex.h"
#include "Backup.h"
#include "CopyBatch.h"
#include "IndexFile.h"

namespace animidx::cli {

// Every way a command can end. What each ends with is decided once, in
// kEndings below; --help prints that table.
enum class Ending {
    Done,
    Refused,       // a check said no; nothing was written
    Unreadable,    // the file could not be read; nothing was written
    Undone,        // a write failed, and the file is back as it was
    ResultLost,    // info, records or free could not write their output
    Usage,         // an unknown option or command, an operand missing or too many
    BadList,       // a list of pairs or IDs that could not be read, or a line of it that is wrong
    InvalidId,     // an ID text that is not valid
    NoFile,        // no file at the path, or not a regular file
    CannotOpen,    // the file is there but could not be opened
    LogLost,       // copy or clear did what it was asked, but its log was lost
    StateUnknown,  // a write failed, and putting the file back failed too
    Interrupted,   // Windows: ended by Ctrl+C, Ctrl+Break or a closed console
};

struct EndingRow {
    Ending ending;
    int status;
    std::string_view says;  // as --help lists it
};

// Sorted by status. 0, 4 and 5 keep their meaning for good: scripts rely on
// them. 1 and 3 mean the file is as it was.
inline constexpr EndingRow kEndings[] = {
    {Ending::Done, 0, "done (with --dry-run: every check passed)"},
    {Ending::Refused, 1,
     "refused: a check said no (an ID in use, beyond the end of the file, a batch too large), or the backup could not "
     "be made"},
    {Ending::Unreadable, 1, "the file could not be read"},
    {Ending::Undone, 1,
     "a write failed, or another program replaced the file meanwhile, and the change was undone: the file is as it "
     "was"},
    {Ending::ResultLost, 1,
     "info, records or free could not write their output (one whose reader has gone ends by SIGPIPE instead, as cat "
     "does)"},
    {Ending::Usage, 2, "an unknown option or command, an operand missing or too many"},
    {Ending::InvalidId, 2, "an ID text that is not valid"},
    {Ending::BadList, 2, "a list (--pairs-from, --ids-from) that could not be read, or a line of it that is wrong"},
    {Ending::NoFile, 3, "no file at the path, or not a regular file (a pipe, a device)"},
    {Ending::CannotOpen, 3, "the file could not be opened: held by another program, or not permitted"},
    {Ending::LogLost, 4, "copy or clear did what it was asked, but its log could not be written"},
    {Ending::StateUnknown, 5, "a write failed and so did putting the file back: its state is unknown (info shows it)"},
#ifdef _WIN32
    // STATUS_CONTROL_C_EXIT as cmd and PowerShell show it: last, as the
    // unsigned status Windows keeps.
    {Ending::Interrupted, -1073741510,
     "ended by Ctrl+C, Ctrl+Break or a closed console (0xC000013A): before the first write, or once the change "
     "was finished or undone (info shows which)"},
#endif
};

constexpr int StatusOf(Ending ending) {
    for (const EndingRow& row : kEndings) {
        if (row.ending == ending) return row.status;
    }
    return -1;  // unreachable: the table names every ending
}

static_assert([] {
    for (int e = 0; e <= static_cast<int>(Ending::StateUnknown); ++e) {
        if (StatusOf(static_cast<Ending>(e)) < 0) return false;
    }
    return true;
}());
static_assert(StatusOf(Ending::Done) == 0 && StatusOf(Ending::LogLost) == 4 && StatusOf(Ending::StateUnknown) == 5);
static_assert(StatusOf(Ending::Undone) != StatusOf(Ending::StateUnknown));

// The band of that name; none for any other text.
std::optional<AnimationBand> BandNamed(std::string_view name);

// Writes `text` to `to`; on a Windows console as characters, not bytes in
// the console's code page. A failure shows in ferror(to).
void Write(std::FILE* to, std::string_view text);

// The program's name, as its messages begin with it.
inline constexpr std::string_view kProgram = "animidx-cli";
inline constexpr std::string_view kNoMemory = "Error: not enough memory";

// Writes "animidx-cli: ", the message and a line end to `err`.
void Complain(std::FILE* err, std::string_view message);

// A word as a message shows it, between quotes, with control characters
// escaped (a CR from a spreadsheet as \r), so that no word can move the
// cursor or hide the message.
std::string Quoted(std::string_view word);

// Quoted, cut once it shows kShownCharacters characters (an escape counts as
// what it shows) and followed by "..." when it is longer: for a word that may
// be of any length, as a list's line.
inline constexpr std::size_t kShownCharacters = 40;
std::string QuotedCut(std::string_view word);

// The message for an ID text that is not one: the window's text, then the
// word (cut) and the IDs there are. The same for every command and every
// source.
std::string InvalidIdMessage(std::string_view windowText, std::string_view word);

// Each command flushes `out` before it returns and reports output that was
// lost. `open` stands for the file layer: copy and clear open the file for
// writing, the others for reading. Every ID text is checked first, before
// the file is opened. `backup` goes to the batch as it is.
// One pair is the window's copy; several are one batch.
int Copy(const std::string& path, const std::vector<CopyPair>& pairs, bool dryRun, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open = OpenForWriting, const BackupRequest& backup = {});
int Clear(const std::string& path, const std::vector<std::string>& ids, bool dryRun, std::FILE* out, std::FILE* err,
          const IndexFileOpener& open = OpenForWriting, const BackupRequest& backup = {});
int Info(const std::string& path, const std::vector<std::string>& ids, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open = OpenForReading);
// One line per record of each ID's block that lies inside the file.
int Records(const std::string& path, const std::vector<std::string>& ids, std::FILE* out, std::FILE* err,
            const IndexFileOpener& open = OpenForReading);
// One line per band, or with `list` each free ID on a line of its own.
int Free(const std::string& path, std::optional<AnimationBand> band, bool list, std::FILE* out, std::FILE* err,
         const IndexFileOpener& open = OpenForReading);

}  // namespace animidx::cli
