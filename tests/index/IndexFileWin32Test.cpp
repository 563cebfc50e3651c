// How the file layer meets Windows: sharing modes as the lock, system error
// codes, named pipes, and the path forms this system has.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FileIdentityWin32.h"
#include "IndexFile.h"
#include "OpenError.h"
#include "ProcessWin32.h"
#include "SystemPathWin32.h"
#include "TempIndex.h"

namespace animidx {
namespace {

using namespace animidx::testing;

// A named pipe that exists while the object lives: this system's fifo.
class NamedPipe {
public:
    NamedPipe()
        : name_("\\\\.\\pipe\\animidx-test-" + std::to_string(::GetCurrentProcessId())),
          handle_(::CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 512, 512, 0, nullptr)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
    UniqueHandle handle_;
};

// Another program's plain open of the file, as a game or an editor makes it.
DWORD OpenByAnotherProgram(const std::string& path, DWORD access) {
    const std::filesystem::path name = PathFromUtf8(path);
    const UniqueHandle handle(::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle.get() == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
}

TEST(IndexFileWin32Test, ExistenceTestAcceptsOnlyDiskFiles) {
    TempDir dir;
    WriteFile(dir / "anim.idx", Pattern(24));
    std::filesystem::create_directory(dir / "folder");
    const NamedPipe pipe;

    const std::pair<std::filesystem::path, bool> cases[] = {
        {dir / "anim.idx", true},
        {dir / "folder", false},
        {dir / "missing", false},
        {PathFromUtf8(pipe.name()), false},
        {std::filesystem::path(std::wstring(L"anim.idx\0.bak", 13)), false},
        {"", false},
    };
    for (const auto& [path, exists] : cases) {
        SCOPED_TRACE(Utf8(path));
        EXPECT_EQ(IsExistingFile(path), exists);
    }
    IndexFile held(dir / "anim.idx");
    EXPECT_TRUE(IsExistingFile(dir / "anim.idx"));  // found, though nobody else may open it now
}

TEST(IndexFileWin32Test, RefusesWhatIsNoDiskFileOrNoPath) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const NamedPipe pipe;
    const std::string cases[] = {
        dir / "missing", dir / "folder", pipe.name(), std::string("anim.idx\0.bak", 13), "anim\xFF.idx", ""};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        ExpectOpenError(path);
        ExpectOpenError(path, IndexFile::Access::ReadOnly);
    }
}

TEST(IndexFileWin32Test, AHeldFileIsOpenToNoOtherProgram) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    {
        IndexFile writer(path);
        EXPECT_EQ(OpenByAnotherProgram(path, GENERIC_READ), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(OpenByAnotherProgram(path, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    {
        IndexFile reader(path, IndexFile::Access::ReadOnly);
        EXPECT_EQ(OpenByAnotherProgram(path, GENERIC_READ), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(OpenByAnotherProgram(path, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
}

// However another program holds the file, the user reads that it is open in
// another program, whichever access this one asked for.
TEST(IndexFileWin32Test, AFileAnotherProgramHoldsIsOpenInAnotherProgram) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    const std::filesystem::path name = PathFromUtf8(path);
    const struct {
        const char* name;
        DWORD access, sharing;
        bool readable;  // a reader still opens it
    } cases[] = {
        {"written by another program", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"read by a program that shares it with nobody", GENERIC_READ, 0, false},
        {"read by another program", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UniqueHandle other(
            ::CreateFileW(name.c_str(), c.access, c.sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(other.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(ExpectOpenError(path), std::error_code(FileError::InUse));
        if (!c.readable) {
            EXPECT_EQ(ExpectOpenError(path, IndexFile::Access::ReadOnly), std::error_code(FileError::InUse));
        }
    }
}

// A reader shares the file with readers, and one of them may lock a range.
TEST(IndexFileWin32Test, AReadOfARangeAnotherProgramLockedIsOpenInAnotherProgram) {
    if (UnderWine()) GTEST_SKIP() << "Wine does not check byte-range locks on reads";
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    const std::filesystem::path name = PathFromUtf8(path);
    IndexFile reader(path, IndexFile::Access::ReadOnly);
    const UniqueHandle other(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    OVERLAPPED whole{};
    ASSERT_TRUE(::LockFileEx(other.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 24, 0, &whole));
    Bytes buffer(24);
    EXPECT_EQ(reader.ReadAt(0, buffer).error, std::error_code(FileError::InUse));
}

TEST(IndexFileWin32Test, TransfersCarryTheSystemsErrorAndStopAtTheEndWithoutOne) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(100));
    IndexFile reader(path, IndexFile::Access::ReadOnly);

    Bytes buffer(40);
    for (const auto& [offset, count] : {std::pair{80, 20u}, std::pair{100, 0u}, std::pair{5000, 0u}}) {
        SCOPED_TRACE(offset);
        const Transfer read = reader.ReadAt(offset, buffer);
        EXPECT_EQ(read.count, count);
        EXPECT_FALSE(read.Failed());
    }
    const Transfer write = reader.WriteAt(0, buffer);
    EXPECT_EQ(write.count, 0u);
    EXPECT_EQ(write.error, std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
    EXPECT_EQ(reader.Size(), 100);
}

// Windows takes "/" as a separator too, and a path that begins with it as one
// on the current drive (Wine: as a Unix path; see SlashPath).
TEST(IndexFileWin32Test, PathsWithForwardSlashes) {
    TempDir dir;
    const std::filesystem::path full = dir / "anim.idx";
    WriteFile(full, Pattern(24));
    const InFolder onTheSameDrive(dir.path());
    for (const std::string& path : {SlashPath(full), Utf8(full.generic_u8string())}) {
        SCOPED_TRACE(path);
        IndexFile file(path);
        EXPECT_EQ(file.Size(), 24);
        EXPECT_TRUE(IsExistingFile(PathFromUtf8(path)));
    }
}

// Windows takes a path of MAX_PATH characters or more only in its \\?\ form,
// unless long paths are enabled for the whole system, which by default they
// are not. Wine takes any, so what is tested is the form the system is given.
TEST(IndexFileWin32Test, APathTooLongForMaxPathTakesItsLongForm) {
    const std::wstring fits = L"C:\\" + std::wstring(MAX_PATH - 4, L'a');  // MAX_PATH - 1 characters
    const std::wstring longer = fits + L"a";
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(MAX_PATH, L'a');
    const struct {
        const char* name;
        std::wstring full, form;
    } cases[] = {
        {"short", L"C:\\Games\\anim.idx", L"C:\\Games\\anim.idx"},
        {"one character short of MAX_PATH", fits, fits},
        {"MAX_PATH characters", longer, L"\\\\?\\" + longer},
        {"a short one on a share", L"\\\\server\\share\\anim.idx", L"\\\\server\\share\\anim.idx"},
        {"on a share", share, L"\\\\?\\UNC\\" + share.substr(2)},
        {"already in the long form", L"\\\\?\\" + longer, L"\\\\?\\" + longer},
        {"a device's", L"\\\\.\\" + longer, L"\\\\.\\" + longer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LongPathForm(c.full), c.form);
    }
}

// A relative path and its ".." are resolved before the long form, which
// resolves neither; the file layer opens, finds and checks such a path.
TEST(IndexFileWin32Test, ALongRelativePathIsMadeFullFirst) {
    TempDir dir;
    const std::wstring folder(100, L'f');
    const std::filesystem::path deep = dir.path() / folder / folder / folder;
    ASSERT_TRUE(std::filesystem::create_directories(L"\\\\?\\" + deep.native()));
    const std::filesystem::path file = deep / L"anim.idx";
    std::ofstream(std::filesystem::path(L"\\\\?\\" + file.native()), std::ios::binary) << std::string(24, 'x');
    const InFolder inDir(dir.path());
    const std::wstring relative =
        L"other\\..\\" + (std::filesystem::path(folder) / folder / folder / L"anim.idx").native();

    EXPECT_EQ(SystemPath(relative), L"\\\\?\\" + file.native());
    EXPECT_EQ(SystemPath(L"anim.idx"), (dir.path() / L"anim.idx").native());
    IndexFile opened(Utf8(relative));
    EXPECT_EQ(opened.Size(), 24);
    EXPECT_FALSE(opened.CheckStillAtPath());
    EXPECT_TRUE(IsExistingFile(relative));
}

TEST(IndexFileWin32Test, RefusesAReadOnlyFile) {
    // Wine maps the attribute to the file's mode, which root may ignore.
    if (UnderWine()) GTEST_SKIP() << "Wine lets root write a read-only file";
    TempDir dir;
    const std::string path = dir / "anim.idx";
    WriteFile(path, Pattern(24));
    ASSERT_TRUE(::SetFileAttributesW(PathFromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectOpenError(path);
    IndexFile reader(path, IndexFile::Access::ReadOnly);
    EXPECT_EQ(reader.Size(), 24);
    ::SetFileAttributesW(PathFromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The file a copy holds cannot be renamed or removed by another program until
// it is closed, so the path still names the file the copy wrote.
TEST(IndexFileWin32Test, AFileHeldForACopyCannotBeRenamedOrRemoved) {
    TempDir dir;
    const std::string path = dir / "anim.idx";
    const std::filesystem::path name = PathFromUtf8(path), other = PathFromUtf8(dir / "moved.idx");
    WriteFile(path, Pattern(24));
    {
        IndexFile file(path);
        EXPECT_FALSE(::MoveFileExW(name.c_str(), other.c_str(), 0));
        EXPECT_FALSE(::DeleteFileW(name.c_str()));
        EXPECT_FALSE(file.CheckStillAtPath());
    }
    EXPECT_TRUE(::MoveFileExW(name.c_str(), other.c_str(), 0));
    EXPECT_TRUE(::DeleteFileW(other.c_str()));
}

// The check that the path still names the file compares the volume as well
// as the number: two volumes number their files alike (two fresh file
// systems give their first files the same number). Wine gives every file
// system below one drive that drive's serial, so such a pair cannot be made
// there; the comparison is tested on its own, the identities on real files.
TEST(IndexFileWin32Test, AFileIsTheSameOnlyWithTheSameNumberOnTheSameVolume) {
    const FileIdentity file{.volume = 0x1234ABCD, .index = {7, 0, 0, 0, 0, 0, 0, 1}};
    FileIdentity otherVolume = file, otherNumber = file, otherHigh = file;
    otherVolume.volume = 0x5678EF01;
    otherNumber.index[0] = 8;
    otherHigh.index[15] = 1;  // differs only in the 128-bit form's upper half
    const std::pair<const char*, const FileIdentity*> others[] = {
        {"the same number on another volume", &otherVolume},
        {"another number on the same volume", &otherNumber},
        {"another 128-bit number", &otherHigh},
    };
    EXPECT_TRUE(SameFile(file, file));
    for (const auto& [name, other] : others) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SameFile(file, *other));
        EXPECT_FALSE(SameFile(*other, file));
    }

    TempDir dir;
    for (const char* name : {"anim.idx", "other.idx"}) WriteFile(dir / name, Pattern(24));
    const auto open = [&](const char* name) {
        return UniqueHandle(::CreateFileW(PathFromUtf8(dir / name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    const UniqueHandle first = open("anim.idx"), again = open("anim.idx"), other = open("other.idx");
    const std::optional<FileIdentity> a = IdentityOf(first.get()), b = IdentityOf(again.get()),
                                      c = IdentityOf(other.get());
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(SameFile(*a, *b));
    EXPECT_FALSE(SameFile(*a, *c));
}

}  // namespace
}  // namespace animidx
