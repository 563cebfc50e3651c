// Every way a command can end, and the exit status each ends with.
#pragma once

#include <iterator>
#include <span>
#include <string_view>
#include <vector>

namespace animidx::cli {

// Every way a command can end. What each ends with is decided once, in
// kEndings below and this system's own rows; --help prints them.
enum class Ending {
    Done,
    Refused,        // a check said no; nothing was written
    Unreadable,     // the file could not be read; nothing was written
    Undone,         // a write failed, and the file is back as it was
    ResultLost,     // a report could not write its output, or had too little memory
    Usage,          // an unknown option or command, an operand missing or too many
    BadList,        // a list of pairs or IDs that could not be read, or a line of it that is wrong
    InvalidId,      // an ID text that is not valid
    NoFile,         // no file at the path, or not a regular file
    CannotOpen,     // the file is there but could not be opened
    LogLost,        // a write command did what it was asked, but its log was lost
    StateUnknown,   // a write failed, and putting the file back failed too
    Same,           // diff: no block differs
    Differ,         // diff: some blocks differ
    CompareFailed,  // diff could not tell: a file unreadable, its output lost
    Interrupted,    // Windows: ended by Ctrl+C, Ctrl+Break or a closed console
};

// Which commands can end a way: by what they do, and by what they take.
enum EndsFor : unsigned {
    kWriters = 1,     // the commands that write the file (they take --dry-run)
    kReports = 2,     // those that only read one file and report on it
    kComparers = 4,   // diff, which compares two files
    kEvery = kWriters | kReports | kComparers,
    kTakingIds = 8,   // only those among them that take IDs
    kTakingLists = 16,  // only those among them that take a list
};

struct EndingRow {
    Ending ending;
    int status;
    std::string_view says;  // as --help lists it
    unsigned endsFor;       // EndsFor
};

// Sorted by status. 0, 4 and 5 keep their meaning for good: scripts rely on
// them. For the commands that write, 1, 2 and 3 mean the file is as it was;
// diff ends as cmp does, 1 only when some blocks differ.
inline constexpr EndingRow kEndings[] = {
    {Ending::Done, 0, "done (with --dry-run: every check passed)", kWriters},
    {Ending::Done, 0, "done", kReports},
    {Ending::Same, 0, "no block differs", kComparers},
    {Ending::Differ, 1, "some blocks differ", kComparers},
    {Ending::Refused, 1,
     "refused: a check said no (an ID in use, beyond the end of the file, a batch too large), or the backup could not "
     "be made",
     kWriters},
    {Ending::Unreadable, 1, "the file could not be read", kWriters | kReports},
    {Ending::Undone, 1,
     "a write failed, or another program replaced the file meanwhile, and the change was undone: the file is as it "
     "was",
     kWriters},
    {Ending::ResultLost, 1,
     "the output could not be written, or memory ran out (one whose reader has gone ends by SIGPIPE instead, as cat "
     "does)",
     kReports},
    {Ending::Usage, 2, "an unknown option or command, an operand missing or too many", kEvery},
    {Ending::InvalidId, 2, "an ID text that is not valid, or a range (C9-CF) that holds no ID", kEvery | kTakingIds},
    {Ending::BadList, 2, "a list (--pairs-from, --ids-from) that could not be read, or a line of it that is wrong",
     kEvery | kTakingLists},
    {Ending::CompareFailed, 2,
     "a file could not be read, memory ran out, or the output could not be written (one whose reader has gone ends "
     "by SIGPIPE instead, as cat does): whether blocks differ is not known",
     kComparers},
    {Ending::NoFile, 3, "no file at the path, or not a regular file (a pipe, a device)", kEvery},
    {Ending::CannotOpen, 3, "the file could not be opened: held by another program, or not permitted", kEvery},
    {Ending::LogLost, 4, "done, but the log could not be written", kWriters},
    {Ending::StateUnknown, 5, "a write failed and so did putting the file back: its state is unknown (info shows it)",
     kWriters},
};

// The endings only this system's program has, after those above
// (SystemPosix.cpp, SystemWin32.cpp).
extern const std::span<const EndingRow> kSystemEndings;

// Every ending, in the order --help lists them.
inline std::vector<EndingRow> AllEndings() {
    std::vector<EndingRow> rows(std::begin(kEndings), std::end(kEndings));
    rows.insert(rows.end(), kSystemEndings.begin(), kSystemEndings.end());
    return rows;
}

constexpr int StatusOf(Ending ending) {
    for (const EndingRow& row : kEndings) {
        if (row.ending == ending) return row.status;
    }
    return -1;  // none of this table's
}

// Every ending but a system's own is in the table.
static_assert([] {
    for (int e = 0; e <= static_cast<int>(Ending::CompareFailed); ++e) {
        if (StatusOf(static_cast<Ending>(e)) < 0) return false;
    }
    return true;
}());
static_assert(StatusOf(Ending::Done) == 0 && StatusOf(Ending::LogLost) == 4 && StatusOf(Ending::StateUnknown) == 5);
static_assert(StatusOf(Ending::Undone) != StatusOf(Ending::StateUnknown));
// 1 from diff means only that blocks differ.
static_assert([] {
    for (const EndingRow& row : kEndings) {
        if ((row.endsFor & kComparers) && row.status == 1 && row.ending != Ending::Differ) return false;
    }
    return true;
}());

}  // namespace animidx::cli
