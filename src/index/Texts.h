// What the index's operations say to the user, in the system's own words:
// the lines of the log and the texts and captions of the boxes. The band
// lines stand in the band table, the file layer's causes in its error
// category.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "AnimationIndex.h"

namespace animidx::text {

inline constexpr std::string_view kChecking = "Checking if new Animation ID is in use";
inline constexpr std::string_view kError = "Error";  // the caption of most error boxes

inline constexpr std::string_view kNoFile = "Could not open anim.idx!";
inline constexpr std::string_view kOldIdInvalid = "Enter a valid Animation ID";
inline constexpr std::string_view kNewIdInvalid = "Enter a valid new Animation ID";
inline constexpr std::string_view kInUse = "The new Animation ID is already in use!";
inline constexpr std::string_view kInUseCaption = "New Animation ID is in use!";
inline constexpr std::string_view kOldBeyondEnd = "The old Animation ID lies beyond the end of anim.idx!";
inline constexpr std::string_view kIdBeyondEnd = "The Animation ID lies beyond the end of anim.idx!";
inline constexpr std::string_view kBlockBeyondEnd = "The Animation ID's block does not lie wholly inside anim.idx!";
inline constexpr std::string_view kBlockBeyondBackupEnd =
    "The Animation ID's block does not lie wholly inside the backup!";
inline constexpr std::string_view kBackupIsFile = "The backup is anim.idx itself!";
inline constexpr std::string_view kTooLarge = "Not enough memory for a batch this large";
inline constexpr std::string_view kCannotOpen = "Cannot open file ";  // followed by the path
inline constexpr std::string_view kCannotRead = "Could not read anim.idx!";
// What a message adds when the file's state is unknown: the report that
// tells it, which the window comes with too.
inline constexpr std::string_view kStateShownByInfo = "\"animidx-cli info\" shows it.";
inline constexpr std::string_view kReplaced =
    "anim.idx was replaced or removed while it was being written: the file at its path was not changed";

// Text from outside the program (a path, a word) as a line shows it: the
// characters that would end the line, move a terminal's cursor or start one
// of its commands are escaped, so that no text can add a line of its own to
// a log or a message: C0 controls as \r, \n, \t or \xHH, DEL as \x7f, C1
// controls and the line and paragraph separators a window breaks lines at as
// \uHHHH.
inline std::string Escaped(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto hex = [](unsigned value, int digits) {
        std::string said;
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) said += kDigits[(value >> shift) & 0xF];
        return said;
    };
    std::string shown;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const auto next = [&](std::size_t ahead) {
            return at + ahead < text.size() ? static_cast<unsigned char>(text[at + ahead]) : 0u;
        };
        if (byte == '\r' || byte == '\n' || byte == '\t') {
            shown += byte == '\r' ? "\\r" : byte == '\n' ? "\\n" : "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x" + hex(byte, 2);
        } else if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080 to U+009F
            shown += "\\u" + hex(next(1), 4);
            at += 1;
        } else if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {  // U+2028, U+2029
            shown += "\\u" + hex(0x2000 | (next(2) - 0x80), 4);
            at += 2;
        } else {
            shown += text[at];
        }
    }
    return shown;
}

// The system's own words for a cause, after a text.
inline std::string WithCause(std::string_view text, std::error_code cause) {
    std::string said(text);
    if (cause) said += " (" + cause.message() + ")";
    return said;
}

inline std::string CannotWrite(std::error_code cause) { return WithCause("Could not write to anim.idx!", cause); }
inline std::string StateUnknown(std::error_code cause) {
    return WithCause("Could not write to anim.idx", cause) + ", nor put back what was there: its state is unknown.";
}

inline std::string CannotBackUp(std::error_code cause) {
    return WithCause("Could not make a backup of anim.idx!", cause);
}
// After CannotBackUp, where the failure left the last simple backup, when it
// came after the new backup took the last one's name `backup`: swapped out
// to `movedTo` and not back, or replaced where the file system cannot swap.
inline std::string LastBackupMovedNote(const std::string& backup, const std::string& movedTo) {
    return "; the last backup is now in " + Escaped(movedTo) + ", and " + Escaped(backup) + " holds the file as it is";
}
inline std::string LastBackupLostNote(const std::string& backup) {
    return "; the last backup, " + Escaped(backup) +
           ", was replaced and is lost (this file system cannot swap two names)";
}
// Where the backup is, by its path as the user gave the file's.
inline std::string KeptBackupLine(const std::string& where) { return "Kept a backup of anim.idx in " + Escaped(where); }

inline std::string Cid(AnimationId id) { return "cID " + std::to_string(id); }

inline std::string ReadLine(std::size_t length, AnimationId oldId) {
    return "Read " + std::to_string(length) + " bytes of index-data for " + Cid(oldId);
}
inline std::string SeekLine(std::int64_t offset) { return "Seeking to " + std::to_string(offset) + " for writing"; }
inline std::string WroteLine(std::size_t count, AnimationId newId) {
    return "Wrote " + std::to_string(count) + " bytes of index-data to " + Cid(newId);
}
inline std::string WouldWriteLine(std::size_t count, AnimationId newId) {
    return "Dry run: would write " + std::to_string(count) + " bytes of index-data to " + Cid(newId) +
           "; nothing was written";
}
inline std::string ClosingFailedLine(std::error_code cause) {
    return "Warning: closing anim.idx failed (" + cause.message() + ") after everything had reached the disk";
}

// After a failed write, what became of one ID's place.
inline std::string NothingWrittenLine(AnimationId id) { return "Nothing was written to " + Cid(id); }
inline std::string UndoneLine(AnimationId id) { return "Undid the write to " + Cid(id); }
inline std::string NotUndoneLine(AnimationId id) {
    return "Could not undo the write to " + Cid(id) + ": its state is unknown";
}

// Bytes as a user reads and types them back: "40 07 04 00".
inline std::string HexBytes(std::span<const std::byte> bytes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string said;
    for (const std::byte b : bytes) {
        if (!said.empty()) said += ' ';
        said += kDigits[std::to_integer<unsigned>(b) >> 4];
        said += kDigits[std::to_integer<unsigned>(b) & 0xF];
    }
    return said;
}
inline std::string ClearedLine(AnimationId id, std::span<const std::byte> marker) {
    return "Cleared " + Cid(id) + ": its first record began " + HexBytes(marker);
}
inline std::string AlreadyFreeLine(AnimationId id) { return Cid(id) + " is already free"; }
inline std::string WouldClearLine(AnimationId id, std::span<const std::byte> marker) {
    return "Dry run: would clear " + Cid(id) + ", whose first record begins " + HexBytes(marker) +
           "; nothing was written";
}
// An ID named twice: an earlier item of the batch clears it.
inline std::string WouldBeFreeLine(AnimationId id) {
    return "Dry run: " + Cid(id) + " would be free by then; nothing was written";
}

// A restore: how many of the ID's records it changes, and what the ID is then.
inline std::string_view StateWords(bool free) { return free ? "free" : "in use"; }
inline std::string RestoredLine(AnimationId id, std::size_t differ, std::size_t records, bool free) {
    return "Restored " + Cid(id) + " from the backup: " + std::to_string(differ) + " of its " +
           std::to_string(records) + " records differed; it is now " + std::string(StateWords(free));
}
inline std::string WouldRestoreLine(AnimationId id, std::size_t differ, std::size_t records, bool free) {
    return "Dry run: would restore " + Cid(id) + " from the backup: " + std::to_string(differ) + " of its " +
           std::to_string(records) + " records differ; it would be " + std::string(StateWords(free)) +
           "; nothing was written";
}
inline std::string AlreadyAsBackupLine(AnimationId id) { return Cid(id) + " is already as in the backup"; }
// An ID named twice: an earlier item of the batch restores it.
inline std::string WouldBeRestoredLine(AnimationId id) {
    return "Dry run: " + Cid(id) + " would be as in the backup by then; nothing was written";
}

// An extension of the file, then what each ID is in it.
inline std::string ExtendedLine(std::int64_t from, std::int64_t to) {
    return "Extended anim.idx from " + std::to_string(from) + " to " + std::to_string(to) +
           " bytes, every record added free";
}
inline std::string WouldExtendLine(std::int64_t from, std::int64_t to) {
    return "Dry run: would extend anim.idx from " + std::to_string(from) + " to " + std::to_string(to) +
           " bytes; nothing was written";
}
inline std::string LiesInsideLine(AnimationId id, bool free) {
    return Cid(id) + " now lies in the file, " + std::string(StateWords(free));
}
inline std::string WouldLieInsideLine(AnimationId id, bool free) {
    return "Dry run: " + Cid(id) + " would lie in the file, " + std::string(StateWords(free));
}
inline std::string AlreadyInsideLine(AnimationId id) { return Cid(id) + " already lies in the file"; }

}  // namespace animidx::text
