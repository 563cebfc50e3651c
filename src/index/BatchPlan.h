// The file as a batch will leave it: every place the batch changes, with
// what it puts there and what was there before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "IndexFile.h"

namespace animidx {

// Memory for the bytes of many places, taken in pieces of a megabyte: one
// allocation for hundreds of blocks, and nothing moves once taken.
class Arena {
public:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    std::span<std::byte> Take(std::size_t size);
    void Clear();

private:
    std::vector<std::unique_ptr<std::byte[]>> pieces_;
    std::byte* next_ = nullptr;
    std::size_t room_ = 0;
};

// A place in the file that the batch changes: the start of one ID's block,
// its first four bytes (the marker) apart from the rest (the body).
struct Place {
    std::span<std::byte> bytes;   // what the batch puts there
    std::span<std::byte> before;  // what was there; shorter where the file ended
    // What the writes did: whether each part was tried (a write that failed
    // may still have landed) and how many of its bytes the system took.
    bool bodyTried = false;
    bool markerTried = false;
    std::size_t bodyWritten = 0;
    std::size_t markerWritten = 0;
    bool putBack = false;  // after a failure: what was there is back, flushed

    // The marker was made free before the body was written, and goes back
    // last when a failure is undone: the place was in use before, and its
    // body changes.
    bool freedFirst = false;

    bool Tried() const { return bodyTried || markerTried; }
};
using Places = std::map<std::int64_t, Place>;

// Free records the batch adds after the file's end: [from, to), every byte
// FF, written before any place. A failure cuts the file back to `from`.
struct Extension {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool tried = false;
    std::int64_t written = 0;  // how many of its bytes the system took
    bool putBack = false;      // after a failure: the file is cut back, flushed

    bool Planned() const { return to > from; }
};

// Reads as the file will read once the changes planned so far are written,
// so that each change of a batch is checked as if those before it were made.
// Each changed place is held once, with what it held before.
class Plan : public FileReader {
public:
    // What each place held is kept, to be put back; a dry run keeps it too,
    // so that it needs the memory the real run needs and gives its verdict.
    explicit Plan(IndexFile& file) : file_(file), size_(file.Size()) {}

    // Beyond the file's size at the open and up to where the planned writes
    // reach, the file reads as zeros, as a hole does. A read that ends before
    // the size at the open fails with FileError::Shortened, as FileAsOpened.
    Transfer ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;

    // Plans `bytes` at the start of an ID's block. A later change of the same
    // ID writes over the earlier one, as it would on the disk. Throws
    // ReadError when what was there cannot be read, std::bad_alloc when
    // memory runs out.
    void Write(std::int64_t offset, std::span<const std::byte> bytes);

    // Plans free records (every byte FF) from the file's size at the open up
    // to `size`, where the file is shorter: read as such from here on. Throws
    // std::bad_alloc when memory runs out.
    void Extend(std::int64_t size);
    Extension& Extended() { return extension_; }
    const Extension& Extended() const { return extension_; }
    // The bytes the extension is written from, piece by piece.
    std::span<const std::byte> Fill() const { return fill_; }

    std::int64_t SizeAtOpen() const { return file_.Size(); }
    // The size the file will have once the changes planned so far are made.
    std::int64_t Size() const { return size_; }
    Places& Changes() { return places_; }
    const Place& At(std::int64_t offset) const { return places_.at(offset); }
    // Once written, only the counts are needed: the memory goes back for the log.
    void DropBytes();
    bool Grows() const { return size_ > file_.Size(); }
    // Whether the batch writes anything at all.
    bool Writes() const { return !places_.empty() || extension_.Planned(); }

private:
    IndexFile& file_;
    std::int64_t size_;
    Places places_;
    Arena arena_;
    Extension extension_;
    std::vector<std::byte> fill_;
};

}  // namespace animidx
