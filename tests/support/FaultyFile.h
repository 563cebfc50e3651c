// Index files that fail on cue, in the spirit of a failing device, and one
// that keeps a journal of what it wrote, to play a crash back at any point.
#pragma once

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IndexFile.h"
#include "TempIndex.h"

namespace animidx::testing {

// What reached the file, in order: a write, or a flush (no bytes).
struct JournalEntry {
    std::int64_t offset = 0;
    Bytes bytes;
    bool flush = false;
};

// Which call fails; calls of each kind are counted from 1, 0 is none.
struct Faults {
    int failRead = 0;  // fails with EIO before moving anything
    // From this read on, the file ends at `endsAt`, as once another program
    // cut it there (which Windows, holding the file unshared, would refuse).
    int cutFromRead = 0;
    std::int64_t endsAt = 0;
    int cutWrite = 0;  // stops with `cutErrno` after `cutAfter` bytes
    std::size_t cutAfter = 0;
    int cutErrno = ENOSPC;
    int failWritesFrom = 0;  // this write and every later one fail with EIO
    int landThenFail = 0;    // reaches the file whole, then reports EIO, as a network file system may
    int failSync = 0;        // fails with EIO without flushing
    int failSyncsFrom = 0;   // this flush and every later one fail
    bool failTruncate = false;
    bool failClose = false;  // closes, then reports EIO
    // Runs once the file is closed, the batch's last call on it.
    std::function<void()> afterClose = {};
    // The copy into a backup lands whole, then reports EIO.
    bool failBackupCopy = false;
    // Runs just before the file checks that its path still names it, as
    // another program that replaces or removes the file would.
    std::function<void()> beforePathCheck = {};
    // Runs just before each flush, given its number, as another program
    // that acts while the disk is busy would.
    std::function<void(int sync)> beforeSync = {};
    // Runs just before each read and each write, given its number.
    std::function<void(int read)> beforeRead = {};
    std::function<void(int write)> beforeWrite = {};
    // The system cannot tell holes from data: every byte counts as data.
    bool noHoles = false;
    // Where given, every write and flush that reached the file is noted, to
    // play a crash back at any point.
    std::vector<JournalEntry>* journal = nullptr;
    // A flush that is not failed succeeds at once without waiting for the
    // disk: for the many runs of a test that never cuts the power.
    bool flushesInMemory = false;
};

inline std::error_code Eio() { return {EIO, std::generic_category()}; }

// A real file whose calls fail as `faults` says; the rest go through.
class FaultyFile : public IndexFile {
public:
    FaultyFile(const std::string& path, Faults faults, Access access) : IndexFile(path, access), faults_(faults) {}

    Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
        ++reads_;
        if (faults_.beforeRead) faults_.beforeRead(reads_);
        if (reads_ == faults_.failRead) return {0, Eio()};
        if (faults_.cutFromRead && reads_ >= faults_.cutFromRead)
            buffer = buffer.first(static_cast<std::size_t>(
                std::clamp<std::int64_t>(faults_.endsAt - offset, 0, static_cast<std::int64_t>(buffer.size()))));
        return IndexFile::ReadAt(offset, buffer);
    }
    DataStart NextData(std::int64_t offset) override {
        return faults_.noHoles ? DataStart{offset, {}} : IndexFile::NextData(offset);
    }
    Transfer WriteAt(std::int64_t offset, std::span<const std::byte> buffer) override {
        ++writes_;
        if (faults_.beforeWrite) faults_.beforeWrite(writes_);
        if (faults_.failWritesFrom && writes_ >= faults_.failWritesFrom) return {0, Eio()};
        if (writes_ == faults_.landThenFail) {
            Landed(offset, buffer);
            return {0, Eio()};
        }
        if (writes_ != faults_.cutWrite) return Landed(offset, buffer);
        Transfer moved = Landed(offset, buffer.first(std::min(faults_.cutAfter, buffer.size())));
        moved.error = std::error_code(faults_.cutErrno, std::generic_category());
        return moved;
    }
    std::error_code Sync() override {
        ++syncs_;
        if (faults_.beforeSync) faults_.beforeSync(syncs_);
        if (syncs_ == faults_.failSync || (faults_.failSyncsFrom && syncs_ >= faults_.failSyncsFrom)) return Eio();
        const std::error_code failed = faults_.flushesInMemory ? std::error_code{} : IndexFile::Sync();
        if (!failed && faults_.journal) faults_.journal->push_back({0, {}, true});
        return failed;
    }
    std::error_code Truncate(std::int64_t size) override {
        return faults_.failTruncate ? Eio() : IndexFile::Truncate(size);
    }
    std::error_code CheckStillAtPath() override {
        if (faults_.beforePathCheck) faults_.beforePathCheck();
        return IndexFile::CheckStillAtPath();
    }
    std::error_code CopyTo(BackupFile& backup) override {
        const std::error_code copied = IndexFile::CopyTo(backup);
        return faults_.failBackupCopy && !copied ? Eio() : copied;
    }
    std::error_code Close() override {
        const std::error_code closed = IndexFile::Close();
        if (faults_.afterClose) faults_.afterClose();
        return faults_.failClose && !closed ? Eio() : closed;
    }

private:
    // A write that goes through to the file, noted in the journal.
    Transfer Landed(std::int64_t offset, std::span<const std::byte> buffer) {
        const Transfer moved = IndexFile::WriteAt(offset, buffer);
        if (faults_.journal)
            faults_.journal->push_back(
                {offset, Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(moved.count))});
        return moved;
    }

    Faults faults_;
    int reads_ = 0, writes_ = 0, syncs_ = 0;
};

inline IndexFileOpener FaultyOpener(Faults faults, IndexFile::Access access = IndexFile::Access::ReadWrite) {
    return [=](const std::string& path) { return std::make_unique<FaultyFile>(path, faults, access); };
}

// A real file that notes every write and flush that reached it.
inline IndexFileOpener JournalOpener(std::vector<JournalEntry>& journal) { return FaultyOpener({.journal = &journal}); }

inline void Apply(Bytes& image, std::int64_t offset, const Bytes& bytes, std::size_t from, std::size_t to) {
    const auto end = static_cast<std::size_t>(offset) + to;
    if (image.size() < end) image.resize(end);
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to),
              image.begin() + offset + static_cast<std::ptrdiff_t>(from));
}

// Every state a disk may be left in by a power cut at any point of the
// journal: everything flushed before the cut is there; of what was written
// since the last flush, any set of whole 512-byte sectors may be.
inline std::vector<Bytes> CrashImages(const Bytes& before, const std::vector<JournalEntry>& journal) {
    constexpr std::int64_t kSector = 512;
    std::vector<Bytes> images;
    Bytes durable = before;
    std::vector<JournalEntry> pending;
    for (std::size_t cut = 0; cut <= journal.size(); ++cut) {
        // The pieces written since the last flush, split at sector edges.
        std::vector<std::pair<const JournalEntry*, std::pair<std::size_t, std::size_t>>> pieces;
        for (const JournalEntry& w : pending) {
            for (std::size_t from = 0; from < w.bytes.size();) {
                const std::int64_t at = w.offset + static_cast<std::int64_t>(from);
                const std::size_t to =
                    std::min(w.bytes.size(), from + static_cast<std::size_t>(kSector - at % kSector));
                pieces.push_back({&w, {from, to}});
                from = to;
            }
        }
        for (unsigned long subset = 0; subset < (1ul << pieces.size()); ++subset) {
            Bytes image = durable;
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                if (subset & (1ul << k))
                    Apply(image, pieces[k].first->offset, pieces[k].first->bytes, pieces[k].second.first,
                          pieces[k].second.second);
            }
            images.push_back(std::move(image));
        }
        if (cut == journal.size()) break;
        const JournalEntry& next = journal[cut];
        if (next.flush) {
            for (const JournalEntry& w : pending) Apply(durable, w.offset, w.bytes, 0, w.bytes.size());
            pending.clear();
        } else {
            pending.push_back(next);
        }
    }
    return images;
}

}  // namespace animidx::testing
