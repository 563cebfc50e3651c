// The backup on Windows. The index file is held with no sharing, so no copy
// by path (CopyFileW) can read it: the backup is read from the held handle
// and written to a temporary file beside it, made with the file's
// attributes, flushed, and given its name by a move that is written through
// to the disk. A kill or a power cut while it is written can leave that
// temporary file, never a part of a backup under a backup's name. The
// backup is written whole, holes included; it takes the folder's
// permissions, as any new file there.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "BackupFile.h"
#include "IndexFile.h"
#include "SystemPathWin32.h"
#include "WideTextWin32.h"

namespace animidx {
namespace {

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

HANDLE HandleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

std::error_code Invalid() { return std::make_error_code(std::errc::invalid_argument); }

// The attributes of the held file that its backup takes: a hidden file's
// backup is hidden too. One marked read-only is never held for writing, so
// there is no such mark to take.
DWORD AttributesOf(HANDLE file) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return FILE_ATTRIBUTE_NORMAL;
    const DWORD kept = info.dwFileAttributes & kKept;
    return kept ? kept : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

// Both kinds are written at a temporary name: the move that names a numbered
// backup refuses a name that exists, the one that names a simple backup
// replaces the last, unless the last is marked read-only.
BackupFile::BackupFile(const std::string& name, bool numbered, const IndexFile& original)
    : original_(original), name_(name), numbered_(numbered) {
    std::random_device random;
    made_ = name + "." + std::to_string(random()) + ".tmp";
    const std::optional<std::wstring> wide = Widen(made_);
    if (!wide) {
        made_.clear();
        failure_ = Invalid();
        return;
    }
    const HANDLE handle = ::CreateFileW(SystemPath(*wide).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        AttributesOf(HandleOf(original_.Native())), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        made_.clear();
        failure_ = LastError();
        return;
    }
    native_ = reinterpret_cast<std::intptr_t>(handle);
}

BackupFile::~BackupFile() {
    if (HandleOf(native_) != INVALID_HANDLE_VALUE) ::CloseHandle(HandleOf(native_));
    if (made_.empty()) return;
    if (const std::optional<std::wstring> wide = Widen(made_)) ::DeleteFileW(SystemPath(*wide).c_str());
}

std::error_code BackupFile::WriteAt(std::int64_t offset, std::span<const std::byte> bytes) {
    for (std::size_t put = 0; put < bytes.size();) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - put, DWORD{1} << 30));
        const auto at = static_cast<std::uint64_t>(offset) + put;
        OVERLAPPED overlapped{};
        overlapped.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        overlapped.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        if (!::WriteFile(HandleOf(native_), bytes.data() + put, want, &n, &overlapped)) return LastError();
        if (n == 0) return std::make_error_code(std::errc::io_error);
        put += n;
    }
    return {};
}

std::error_code BackupFile::Keep() {
    if (!::FlushFileBuffers(HandleOf(native_))) return LastError();
    // Held without sharing, the file cannot be moved until it is closed.
    const HANDLE handle = HandleOf(native_);
    native_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (!::CloseHandle(handle)) return LastError();
    const std::optional<std::wstring> from = Widen(made_), to = Widen(name_);
    if (!from || !to) return Invalid();
    // Windows replaces no file marked read-only, and neither does the
    // backup where the system would (Wine run by root).
    const DWORD last = ::GetFileAttributesW(SystemPath(*to).c_str());
    if (!numbered_ && last != INVALID_FILE_ATTRIBUTES && (last & FILE_ATTRIBUTE_READONLY))
        return {ERROR_ACCESS_DENIED, std::system_category()};
    const DWORD how = MOVEFILE_WRITE_THROUGH | (numbered_ ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!::MoveFileExW(SystemPath(*from).c_str(), SystemPath(*to).c_str(), how)) return LastError();
    made_.clear();
    return {};
}

std::error_code IndexFile::CopyTo(BackupFile& backup) { return CopyByReading(*this, backup, 0, Size()); }

// Compared as the file system compares names: ignoring case, character by
// character, whatever the language.
std::optional<std::string> AfterBase(std::string_view name, std::string_view base) {
    const std::optional<std::wstring> wideName = Widen(name), wideBase = Widen(base);
    if (!wideName || !wideBase || wideName->size() < wideBase->size()) return std::nullopt;
    const auto length = static_cast<int>(wideBase->size());
    if (::CompareStringOrdinal(wideName->c_str(), length, wideBase->c_str(), length, TRUE) != CSTR_EQUAL)
        return std::nullopt;
    return Narrow(std::wstring_view(*wideName).substr(wideBase->size()));
}

}  // namespace animidx
