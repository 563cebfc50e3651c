// What the file layer is on every system.
#include "IndexFile.h"

#include <algorithm>

namespace animidx {
namespace {

// Carries failures from the per-system transfers to the callers in one form. FileError values
// become std::error_code through one shared category, so they travel in a Transfer just as the
// system's own causes do. On the way out, FileAsOpened makes an error of a read that ends too
// early, and ReadOrThrow makes an exception of either kind.
class FileErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "animidx file"; }
    std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
            case FileError::InUse: return "the file is open in another program";
            case FileError::NotRegular: return "not a regular file";
            case FileError::Replaced: return "the file was replaced or removed while it was being written";
            case FileError::Shortened:
                return "the file changed while it was read: it ended before the size it had at the open";
            case FileError::SameFile: return "its name names the file itself";
        }
        // Reached for a number that is no enumerator, such as 0, which std::error_code takes as no
        // error; hence the enumeration starts at 1.
        return "unknown error";
    }
};

}  // namespace

const std::error_category& FileErrorCategory() {
    // Error codes compare their categories by address, so every code must refer to this one
    // object.
    static const FileErrors category;
    return category;
}

std::error_code make_error_code(FileError error) { return {static_cast<int>(error), FileErrorCategory()}; }

FileOpenError::FileOpenError(const std::string& path, std::error_code cause)
    : std::runtime_error(std::string(text::kCannotOpen) + path), cause_(cause) {}

// The count stays beside the error: 4 of 10 bytes moved gives 4 and io_error. A cause the system
// gave is kept.
Transfer IndexFile::WriteAt(std::int64_t offset, std::span<const std::byte> buffer) {
    Transfer transfer = WriteSome(offset, buffer);
    // A write has no end of file to stop at: stopping short is a failure.
    if (transfer.count < buffer.size() && !transfer.Failed())
        transfer.error = std::make_error_code(std::errc::io_error);
    return transfer;
}

// A short count does not throw; the caller compares it with the buffer's size, or reads through
// FileAsOpened.
std::size_t ReadOrThrow(FileReader& file, std::int64_t offset, std::span<std::byte> buffer) {
    const Transfer read = file.ReadAt(offset, buffer);
    if (read.Failed()) throw ReadError(read.error);
    return read.count;
}

Transfer FileAsOpened::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    Transfer read = file_.ReadAt(offset, buffer);
    // With a size of 100, 32 bytes asked for at 90 must yield at least 10; at 120 the difference
    // of -20 becomes 0, so nothing is missing.
    const auto held = std::clamp<std::int64_t>(file_.Size() - offset, 0, static_cast<std::int64_t>(buffer.size()));
    if (!read.Failed() && static_cast<std::int64_t>(read.count) < held) read.error = FileError::Shortened;
    return read;
}

std::error_code IndexFile::CheckStillAtPath() {
    // A path that cannot be looked up counts as replaced too, as NamedBy then returns false.
    if (NamedBy(path_)) return {};
    return FileError::Replaced;
}

std::unique_ptr<IndexFile> OpenForWriting(const std::string& path) { return std::make_unique<IndexFile>(path); }

std::unique_ptr<IndexFile> OpenForReading(const std::string& path) {
    return std::make_unique<IndexFile>(path, IndexFile::Access::ReadOnly);
}

}  // namespace animidx
