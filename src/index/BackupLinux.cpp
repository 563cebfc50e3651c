// The backup on Linux. It is written into a file that has no name yet
// (O_TMPFILE), by the file system's own copy where it has one (a clone that
// shares the blocks, or a copy inside the kernel) and else by reads and
// writes, holes kept; given the file's owner, group, extended attributes and
// permission bits; flushed; and only then linked into the folder, whose
// entry is flushed in turn. A kill or a power cut at any point leaves no
// file of the backup's, or a whole one. Where the file system has no files
// without a name, a temporary name beside the backup's stands in for it: a
// kill can then leave that temporary file, never a part of a backup under a
// backup's name.
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>  // renameat2
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "BackupFile.h"
#include "IndexFile.h"
#include "Utf8Path.h"

namespace animidx {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Calls `call` again while a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
}

// What a file system or a kernel says when it has no such copy, or not
// between these two files: the next way is tried.
bool NoSuchCopy(int error) {
    return error == EXDEV || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS || error == ENOTTY;
}

std::string FolderOf(const std::string& name) {
    const std::filesystem::path file = PathFromUtf8(name);
    return file.has_parent_path() ? file.parent_path().native() : ".";
}

// `name` and six letters, a name nothing is likely to have; whoever takes
// it makes sure that nothing has.
std::string BesideName(const std::string& name) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        for (unsigned char& letter : random) letter = static_cast<unsigned char>(::getpid() + counter++ * 7);
    }
    std::string beside = name + ".";
    for (const unsigned char letter : random) beside += kLetters[letter % (sizeof kLetters - 1)];
    return beside;
}

// Takes a name beside `name` that nothing has, through `take`, which fails
// with EEXIST for a name that something has.
template <typename Take>
std::optional<std::string> TakeBesideName(const std::string& name, Take take) {
    for (int tries = 0; tries < 100; ++tries) {
        std::string beside = BesideName(name);
        if (take(beside)) return beside;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The file with no name behind the descriptor, by the link /proc keeps to it.
std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A new file without a name in `folder`; -1 with the reason in errno. Such a
// file is only named through /proc.
int OpenUnnamed(const std::string& folder) {
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Retried([&] { return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
}

// What a file system without files that have no name says (EISDIR from a
// kernel that does not know O_TMPFILE).
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::error_code SyncFolder(const std::string& folder) {
    const int fd = Retried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return LastError();
    // A file system that cannot flush a folder says EINVAL: it keeps names
    // its own way.
    const bool synced = Retried([&] { return ::fsync(fd); }) == 0 || errno == EINVAL;
    const std::error_code failure = synced ? std::error_code() : LastError();
    ::close(fd);
    return failure;
}

// A list or a value the system hands out by size: its size is asked first,
// and asked again if it grew meanwhile. Nothing, with errno set, on a failure.
template <typename Get>
std::optional<std::string> Sized(Get get) {
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size <= 0) return size == 0 ? std::optional<std::string>(std::in_place) : std::nullopt;
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t got = get(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) return std::nullopt;
    }
}

constexpr char kAcl[] = "system.posix_acl_access";

// An attribute this user may not give a file, or one the system keeps for
// itself (a security module's label): the backup goes without it. The ACL
// is never left out, as it may keep people out.
bool MayGoWithout(const std::string& name, int error) {
    return name != kAcl && (error == EPERM || error == EACCES || error == EOPNOTSUPP);
}

// Every extended attribute of `source`, its ACL among them, on `target`;
// and no ACL on `target` where `source` has none (the folder's default ACL
// gives a new file one). A file system without them has nothing to copy.
std::error_code CopyExtendedAttributes(int source, int target) {
    const std::optional<std::string> names =
        Sized([&](char* list, std::size_t size) { return ::flistxattr(source, list, size); });
    if (!names) return errno == EOPNOTSUPP ? std::error_code() : LastError();
    bool hasAcl = false;
    for (std::size_t at = 0; at < names->size();) {
        const std::string name(names->c_str() + at);
        at += name.size() + 1;
        const std::optional<std::string> value =
            Sized([&](char* bytes, std::size_t size) { return ::fgetxattr(source, name.c_str(), bytes, size); });
        // Removed since it was listed.
        if (!value && errno == ENODATA) continue;
        if (!value) return LastError();
        hasAcl = hasAcl || name == kAcl;
        if (::fsetxattr(target, name.c_str(), value->data(), value->size(), 0) != 0 && !MayGoWithout(name, errno))
            return LastError();
    }
    if (!hasAcl && ::fremovexattr(target, kAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP) return LastError();
    return {};
}

// The file's owner and group where this user may give them (root both, a
// member of the file's group the group), its extended attributes, then its
// permission bits, which a change of owner would clear the set-ID bits of.
// Where the backup's group is not the file's, its group and others get
// nothing: that group is not the one the file's bits were meant for.
std::error_code TakeAttributes(int source, const struct stat& held, int target) {
    if (::fchown(target, held.st_uid, held.st_gid) != 0 && ::fchown(target, static_cast<uid_t>(-1), held.st_gid) != 0) {
        // The group stays the one the backup was made with: narrowed below.
    }
    struct stat got {};
    if (::fstat(target, &got) != 0) return LastError();
    if (const std::error_code failure = CopyExtendedAttributes(source, target)) return failure;
    const bool groupKept = got.st_gid == held.st_gid;
    mode_t mode = held.st_mode & (groupKept && got.st_uid == held.st_uid ? 07777 : 0777);
    if (!groupKept) mode &= S_IRWXU;
    if (::fchmod(target, mode) != 0) return LastError();
    return {};
}

}  // namespace

BackupFile::BackupFile(const std::string& name, bool numbered, const IndexFile& original)
    : original_(original), name_(name), folder_(FolderOf(name)), numbered_(numbered) {
    int fd = OpenUnnamed(folder_);
    if (fd < 0 && NoUnnamedFiles(errno)) {
        std::optional<std::string> made = TakeBesideName(name, [&](const std::string& beside) {
            fd = Retried(
                [&] { return ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600); });
            return fd >= 0;
        });
        if (made) made_ = std::move(*made);
    }
    if (fd < 0) {
        failure_ = LastError();
        return;
    }
    native_ = fd;
}

BackupFile::~BackupFile() {
    if (native_ >= 0) ::close(static_cast<int>(native_));
    if (!made_.empty()) ::unlink(made_.c_str());
    if (named_) ::unlink(name_.c_str());
}

std::error_code BackupFile::WriteAt(std::int64_t offset, std::span<const std::byte> bytes) {
    for (std::size_t put = 0; put < bytes.size();) {
        const ssize_t n = Retried([&] {
            return ::pwrite(static_cast<int>(native_), bytes.data() + put, bytes.size() - put,
                            static_cast<off_t>(offset + static_cast<std::int64_t>(put)));
        });
        if (n < 0) return LastError();
        put += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code BackupFile::Keep() {
    const int fd = static_cast<int>(native_), source = static_cast<int>(original_.Native());
    struct stat held {};
    if (::fstat(source, &held) != 0) return LastError();
    if (const std::error_code failure = TakeAttributes(source, held, fd)) return failure;
    // Whole and flushed before any name of a backup's leads to it.
    if (Retried([&] { return ::fsync(fd); }) != 0) return LastError();
    if (const std::error_code failure = Name()) return failure;
    if (const std::error_code failure = SyncFolder(folder_)) {
        // The name may not be on the disk: the last simple backup goes back
        // to its name, and this one goes.
        if (!made_.empty() && ::renameat2(AT_FDCWD, made_.c_str(), AT_FDCWD, name_.c_str(), RENAME_EXCHANGE) != 0) {
            last_.movedTo = std::move(made_);
            made_.clear();
        }
        return failure;
    }
    named_ = false;
    // Swapped out: the last simple backup, replaced now.
    if (!made_.empty() && ::unlink(made_.c_str()) == 0) made_.clear();
    return {};
}

// A numbered backup takes its name only where nothing has it. A simple one
// takes a temporary name first, when it has none, and then swaps names with
// the last, which stays until the new name is flushed.
std::error_code BackupFile::Name() {
    const int fd = static_cast<int>(native_);
    if (made_.empty()) {
        const std::string proc = ProcPathOf(fd);
        const auto link = [&](const std::string& to) {
            return Retried([&] { return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW); }) ==
                   0;
        };
        if (numbered_) {
            if (!link(name_)) return LastError();
            named_ = true;
            return {};
        }
        std::optional<std::string> beside = TakeBesideName(name_, link);
        if (!beside) return LastError();
        made_ = std::move(*beside);
    }
    if (!numbered_) return ReplaceLast();
    if (::renameat2(AT_FDCWD, made_.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system that cannot refuse to replace in a rename refuses it
        // in a link.
        if (errno != EINVAL || ::link(made_.c_str(), name_.c_str()) != 0) return LastError();
        ::unlink(made_.c_str());
    }
    made_.clear();
    named_ = true;
    return {};
}

// Swaps the backup at its temporary name with the last simple backup, which
// then has the temporary name. Where there is no last backup, or the file
// system cannot swap, the backup is renamed over the name. Nothing is
// allocated from the swap on, so that a failure can always tell where the
// last backup is.
std::error_code BackupFile::ReplaceLast() {
    struct stat there {};
    const bool lastThere = ::lstat(name_.c_str(), &there) == 0;
    // A swap would move a folder out of the way: a rename refuses it.
    if (lastThere && S_ISDIR(there.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (lastThere && ::renameat2(AT_FDCWD, made_.c_str(), AT_FDCWD, name_.c_str(), RENAME_EXCHANGE) == 0) return {};
    const bool cannotSwap = lastThere && errno == EINVAL;
    // Gone since it was looked at, or never there.
    if (lastThere && !cannotSwap && errno != ENOENT) return LastError();
    if (::rename(made_.c_str(), name_.c_str()) != 0) return LastError();
    last_.replaced = cannotSwap;
    made_.clear();
    named_ = true;
    return {};
}

std::error_code IndexFile::CopyTo(BackupFile& backup) {
    const int source = static_cast<int>(Native()), target = static_cast<int>(backup.Native());
    if (Retried([&] { return ::ioctl(target, FICLONE, source); }) == 0) return {};
    if (!NoSuchCopy(errno)) return LastError();
    struct stat held {};
    if (::fstat(source, &held) != 0) return LastError();
    bool inKernel = true;
    // Copies [from, to) to the same place: inside the kernel until it has no
    // such copy between these two files, then by reads and writes.
    const auto copy = [&](off_t from, off_t to) -> std::error_code {
        for (off_t out = from; inKernel && from < to;) {
            const ssize_t n = ::copy_file_range(source, &from, target, &out, static_cast<std::size_t>(to - from), 0);
            if (n == 0) return FileError::Shortened;
            if (n > 0 || errno == EINTR) continue;
            if (!NoSuchCopy(errno)) return LastError();
            inKernel = false;
        }
        return from < to ? CopyByReading(*this, backup, from, to) : std::error_code();
    };
    // Range of data by range of data: the holes between them stay holes.
    for (off_t at = 0; at < held.st_size;) {
        const off_t data = ::lseek(source, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // a hole to the end
        // Where the system cannot tell holes, the rest is data.
        if (data < 0 && errno == EINVAL) {
            if (const std::error_code failure = copy(at, held.st_size)) return failure;
            break;
        }
        if (data < 0) return LastError();
        const off_t hole = ::lseek(source, data, SEEK_HOLE);
        if (hole < 0) return LastError();
        at = std::min(hole, held.st_size);
        if (const std::error_code failure = copy(data, at)) return failure;
    }
    // The size, and with it the hole at the end that no range of data reaches.
    if (Retried([&] { return ::ftruncate(target, held.st_size); }) != 0) return LastError();
    return {};
}

std::optional<std::string> AfterBase(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) return std::nullopt;
    return std::string(name.substr(base.size()));
}

}  // namespace animidx
