// Every way a command can end, and the exit status each ends with.
#pragma once

#include <string_view>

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
    LogLost,       // a command that writes did what it was asked, but its log was lost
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
    {Ending::LogLost, 4, "copy, clear, restore or extend did what it was asked, but its log could not be written"},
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

}  // namespace animidx::cli
