// The file layer on Windows. A file held for writing is opened with no
// sharing at all, which is this system's lock: no other open, for reading or
// writing, succeeds while it is held. Readers share with readers only.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "FileIdentityWin32.h"
#include "IndexFile.h"
#include "SystemPathWin32.h"
#include "WideTextWin32.h"

namespace animidx {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// Why an open was refused, in the terms a user knows.
std::error_code OpenRefusal() {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return FileError::InUse;
    return {static_cast<int>(error), std::system_category()};
}

bool IsDiskFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return overlapped;
}

// Repeats a positioned transfer until it is complete, the file ends or the
// system refuses. `step` moves at most `want` bytes from `done` on and
// returns whether the system accepted the call.
template <typename Step>
Transfer TransferAll(std::size_t size, Step step) {
    Transfer transfer;
    while (transfer.count < size) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - transfer.count, 1u << 30));
        DWORD moved = 0;
        if (!step(transfer.count, want, moved)) {
            const DWORD error = ::GetLastError();
            // A read that begins at or past the end of the file.
            if (error == ERROR_HANDLE_EOF) break;
            // A reader shares the file with readers, and one of them may lock a range of it.
            transfer.error = error == ERROR_LOCK_VIOLATION
                                 ? std::error_code(FileError::InUse)
                                 : std::error_code(static_cast<int>(error), std::system_category());
            break;
        }
        if (moved == 0) break;
        transfer.count += moved;
    }
    return transfer;
}

// No access asked for: this follows links, and finds a file that another
// program holds, this program included, which a real open would refuse.
UniqueHandle OpenToLookAt(const std::wstring& name) {
    const HANDLE handle =
        ::CreateFileW(SystemPath(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.volume == b.volume && a.index == b.index; }

// The 128-bit form where the file system gives it (ReFS needs it), else the
// 64-bit one. Both handles of a comparison are on the same kind of file
// system when they reach the same file, so they take the same form.
std::optional<FileIdentity> IdentityOf(void* handle) {
    FileIdentity identity;
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        identity.volume = id.VolumeSerialNumber;
        std::memcpy(identity.index.data(), id.FileId.Identifier, sizeof id.FileId.Identifier);
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    identity.volume = info.dwVolumeSerialNumber;
    const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    std::memcpy(identity.index.data(), &index, sizeof index);
    return identity;
}

// The system's handle of the open file.
struct IndexFile::System {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

// The C++ library takes ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL for a
// full disk.
bool RefusedWhole(std::error_code cause) {
    return cause == std::errc::file_too_large || cause == std::errc::no_space_on_device;
}

bool IsExistingFile(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    if (name.empty() || name.find(L'\0') != std::wstring::npos) return false;
    const UniqueHandle handle = OpenToLookAt(name);
    return handle && IsDiskFile(handle.get());
}

IndexFile::~IndexFile() { Close(); }

IndexFile::IndexFile(const std::string& path, Access access) : path_(path), system_(std::make_unique<System>()) {
    // The system would read such a path only up to the NUL: another file.
    const auto invalid = std::make_error_code(std::errc::invalid_argument);
    if (path.find('\0') != std::string::npos) throw FileOpenError(path, invalid);
    const std::optional<std::wstring> name = Widen(path);
    if (!name || name->empty()) throw FileOpenError(path, invalid);
    const bool writing = access == Access::ReadWrite;
    const HANDLE handle =
        ::CreateFileW(SystemPath(*name).c_str(), writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                      writing ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileOpenError(path, OpenRefusal());
    system_->handle = handle;
    LARGE_INTEGER size{};
    if (!IsDiskFile(handle)) {
        Close();
        throw FileOpenError(path, FileError::NotRegular);
    }
    if (!::GetFileSizeEx(handle, &size)) {
        const std::error_code cause = LastError();
        Close();
        throw FileOpenError(path, cause);
    }
    size_ = static_cast<std::int64_t>(size.QuadPart);
}

Transfer IndexFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
    const HANDLE handle = system_->handle;
    return TransferAll(buffer.size(), [&](std::size_t done, DWORD want, DWORD& moved) {
        OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
        return ::ReadFile(handle, buffer.data() + done, want, &moved, &at) != FALSE;
    });
}

// The file system lists the ranges of a sparse file it stores; a file that
// is not sparse is one range. Where it cannot say, every byte counts as data,
// so nothing is skipped unread.
IndexFile::DataStart IndexFile::NextData(std::int64_t offset) {
    FILE_ALLOCATED_RANGE_BUFFER asked{};
    asked.FileOffset.QuadPart = offset;
    asked.Length.QuadPart = size_ - offset;
    FILE_ALLOCATED_RANGE_BUFFER first{};
    DWORD returned = 0;
    // The first range is all that is needed: more of them is not a failure.
    if (!::DeviceIoControl(system_->handle, FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked, &first, sizeof first,
                           &returned, nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA)
        return {offset, {}};
    if (returned >= sizeof first) return {std::clamp<std::int64_t>(first.FileOffset.QuadPart, offset, size_), {}};
    // Only a hole up to the end: the end must still be where it was.
    LARGE_INTEGER now{};
    if (!::GetFileSizeEx(system_->handle, &now)) return {offset, {}};
    if (now.QuadPart < size_) return {offset, FileError::Shortened};
    return {size_, {}};
}

Transfer IndexFile::WriteSome(std::int64_t offset, std::span<const std::byte> buffer) {
    const HANDLE handle = system_->handle;
    return TransferAll(buffer.size(), [&](std::size_t done, DWORD want, DWORD& moved) {
        OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
        return ::WriteFile(handle, buffer.data() + done, want, &moved, &at) != FALSE;
    });
}

std::error_code IndexFile::Sync() {
    if (::FlushFileBuffers(system_->handle)) return {};
    return LastError();
}

std::error_code IndexFile::Truncate(std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (::SetFileInformationByHandle(system_->handle, FileEndOfFileInfo, &end, sizeof end)) return {};
    return LastError();
}

// Windows refuses to rename or remove a file held without FILE_SHARE_DELETE,
// but not every program reaches the file through Windows: a Unix program
// under Wine, or a network share's server, can still save over it. The
// handle's identity is read now, as that is the file the writes went to.
bool IndexFile::NamedBy(const std::string& path) const {
    if (path.find('\0') != std::string::npos) return false;
    const std::optional<std::wstring> name = Widen(path);
    const UniqueHandle now = name ? OpenToLookAt(*name) : nullptr;
    if (!now) return false;
    const std::optional<FileIdentity> held = IdentityOf(system_->handle), named = IdentityOf(now.get());
    return held && named && SameFile(*held, *named);
}

std::intptr_t IndexFile::Native() const { return reinterpret_cast<std::intptr_t>(system_->handle); }

std::error_code IndexFile::Close() {
    if (system_->handle == INVALID_HANDLE_VALUE) return {};
    const HANDLE handle = system_->handle;
    system_->handle = INVALID_HANDLE_VALUE;
    // Closing also ends the hold on the file.
    if (::CloseHandle(handle)) return {};
    return LastError();
}

}  // namespace animidx
