// The backup on Windows. The index file is held with no sharing, so no copy
// by path (CopyFileW) can read it: the backup is read from the held handle
// and written to a temporary file beside it, flushed, and given its name by
// a move that is written through to the disk.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <span>

#include "BackupFile.h"
#include "IndexFile.h"
#include "SystemPathWin32.h"
#include "WideTextWin32.h"

namespace animidx {
namespace {

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

HANDLE HandleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

std::error_code Invalid() { return std::make_error_code(std::errc::invalid_argument); }

}  // namespace

// Both kinds are written at a temporary name: the move that names a numbered
// backup refuses a name that exists, the one that names a simple backup
// replaces the last.
BackupFile::BackupFile(const std::string& name, bool numbered, const IndexFile&) : name_(name), numbered_(numbered) {
    std::random_device random;
    made_ = name + "." + std::to_string(random()) + ".tmp";
    const std::optional<std::wstring> wide = Widen(made_);
    if (!wide) {
        made_.clear();
        failure_ = Invalid();
        return;
    }
    // The folder's permissions apply, as to any new file in it: a file
    // marked read-only is never held for writing, so there is no mark to take.
    const HANDLE handle =
        ::CreateFileW(SystemPath(*wide).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

std::error_code BackupFile::Append(std::span<const std::byte> bytes) {
    for (std::size_t put = 0; put < bytes.size();) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - put, DWORD{1} << 30));
        DWORD n = 0;
        if (!::WriteFile(HandleOf(native_), bytes.data() + put, want, &n, nullptr)) return LastError();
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
    const DWORD how = MOVEFILE_WRITE_THROUGH | (numbered_ ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!::MoveFileExW(SystemPath(*from).c_str(), SystemPath(*to).c_str(), how)) return LastError();
    made_.clear();
    return {};
}

std::error_code IndexFile::CopyTo(BackupFile& backup) { return CopyByReading(*this, backup, 0); }

}  // namespace animidx
