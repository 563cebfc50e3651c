// The resources of both programs, read from the built files beside this test:
// the version information with the project's version, the icon at every size
// and the manifest's settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ProgramResources.h"
#include "ProgramVersion.h"
#include "WideTextWin32.h"

namespace {

std::wstring Beside(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

class Program {
public:
    explicit Program(const std::wstring& path)
        : path_(path), module_(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~Program() {
        if (module_) ::FreeLibrary(module_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Loaded() const { return module_ != nullptr; }

    // A resource's bytes; empty when there is none.
    std::string Resource(LPCSTR type, int id) const {
        const HRSRC found = ::FindResourceA(module_, MAKEINTRESOURCEA(id), type);
        if (!found) return {};
        const auto* data = static_cast<const char*>(::LockResource(::LoadResource(module_, found)));
        return std::string(data, ::SizeofResource(module_, found));
    }

    // A string of the version information, or "(none)".
    std::string Version(const std::wstring& name) const {
        DWORD ignored = 0;
        std::vector<char> info(::GetFileVersionInfoSizeW(path_.c_str(), &ignored));
        if (info.empty() || !::GetFileVersionInfoW(path_.c_str(), 0, static_cast<DWORD>(info.size()), info.data())) {
            return "(none)";
        }
        wchar_t* value = nullptr;
        UINT length = 0;
        if (name.empty()) {  // the fixed part's file version as text
            VS_FIXEDFILEINFO* fixed = nullptr;
            if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) return "(none)";
            return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionLS));
        }
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
        if (!::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) {
            return "(none)";
        }
        return animidx::Narrow(std::wstring(value, length - 1));
    }

private:
    std::wstring path_;
    HMODULE module_;
};

#pragma pack(push, 2)
struct IconEntry {  // an entry of an icon group resource
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

struct Case {
    const wchar_t* file;
    const char* name;
    const char* description;  // short: Task Manager shows it as the process's name
    const char* identity;     // the manifest's assembly name
    bool window;              // a window's manifest, not a console program's
};
const Case kPrograms[] = {
    {L"animidx.exe", "animidx.exe", "animidx anim.idx editor", "animidx", true},
    {L"animidx-cli.exe", "animidx-cli.exe", "animidx-cli anim.idx command line", "animidx-cli", false},
};

// A program's PE headers; all zeros where the file has none.
IMAGE_NT_HEADERS64 HeadersOf(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    file.read(reinterpret_cast<char*>(&dos), sizeof dos);
    IMAGE_NT_HEADERS64 nt{};
    file.seekg(dos.e_lfanew);
    file.read(reinterpret_cast<char*>(&nt), sizeof nt);
    if (!file || nt.Signature != IMAGE_NT_SIGNATURE) return {};
    return nt;
}

TEST(ResourcesTest, VersionInformationCarriesTheProjectsVersion) {
    for (const auto& [file, name, description, identity, window] : kPrograms) {
        SCOPED_TRACE(name);
        const Program program(Beside(file));
        ASSERT_TRUE(program.Loaded());
        EXPECT_EQ(program.Version(L""), ANIMIDX_VERSION ".0");
        EXPECT_EQ(program.Version(L"FileVersion"), ANIMIDX_VERSION);
        EXPECT_EQ(program.Version(L"ProductVersion"), ANIMIDX_VERSION);
        EXPECT_EQ(program.Version(L"ProductName"), "animidx");
        EXPECT_EQ(program.Version(L"OriginalFilename"), name);
        EXPECT_EQ(program.Version(L"FileDescription"), description);
        EXPECT_EQ(program.Version(L"LegalCopyright"), "Copyright \u00A9 2026 the animidx developers");
        EXPECT_EQ(program.Version(L"CompanyName"), ANIMIDX_PUBLISHER);
    }
}

// Every size Windows asks for at 100 to 200 % scaling, each in 32 bits.
TEST(ResourcesTest, TheIconHasEverySizeInThirtyTwoBits) {
    for (const auto& [file, name, description, identity, window] : kPrograms) {
        SCOPED_TRACE(name);
        const Program program(Beside(file));
        const std::string group = program.Resource(RT_GROUP_ICON, ANIMIDX_ICON);
        ASSERT_GE(group.size(), 6u);
        const auto count = *reinterpret_cast<const WORD*>(group.data() + 4);
        ASSERT_EQ(group.size(), 6u + count * sizeof(IconEntry));
        std::set<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            const auto* entry = reinterpret_cast<const IconEntry*>(group.data() + 6 + i * sizeof(IconEntry));
            sizes.insert(entry->width == 0 ? 256 : entry->width);
            EXPECT_EQ(entry->width, entry->height);
            EXPECT_EQ(entry->bitCount, 32) << "at " << (entry->width == 0 ? 256 : entry->width) << " pixels";
            EXPECT_FALSE(program.Resource(RT_ICON, entry->id).empty());
        }
        EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
    }
}

// Both programs run with the invoker's rights, take UTF-8 and long paths, and
// name the systems they know; only the window asks for visual styles and DPI
// awareness, since a console program has no window of its own.
TEST(ResourcesTest, TheManifestAsksForWhatEachProgramUses) {
    const char* const everyProgram[] = {
        ">UTF-8</activeCodePage>",
        ">true</longPathAware>",
        "version=\"" ANIMIDX_VERSION ".0\"",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
        "<requestedExecutionLevel level=\"asInvoker\"",
    };
    const char* const windowOnly[] = {
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
    };
    for (const auto& [file, name, description, identity, window] : kPrograms) {
        SCOPED_TRACE(name);
        const std::string manifest = Program(Beside(file)).Resource(RT_MANIFEST, 1);
        for (const char* setting : everyProgram) EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
        for (const char* setting : windowOnly) {
            EXPECT_EQ(manifest.find(setting) != std::string::npos, window) << setting;
        }
        EXPECT_EQ(manifest.find('@'), std::string::npos);  // every mark of the template replaced
        if (!window) {
            EXPECT_EQ(manifest.find("dpi"), std::string::npos);
        }
        const std::string own = std::string("<assemblyIdentity type=\"win32\" name=\"") + identity + "\"";
        EXPECT_NE(manifest.find(own), std::string::npos) << own;
    }
}

// Terminal-server aware, beside the address-space layout and data-execution
// settings the linker sets by default.
TEST(ResourcesTest, TheProgramsAreTerminalServerAware) {
    constexpr WORD expected = IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT |
                              IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA;
    for (const auto& [file, name, description, identity, window] : kPrograms) {
        SCOPED_TRACE(name);
        EXPECT_EQ(HeadersOf(Beside(file)).OptionalHeader.DllCharacteristics & expected, expected);
    }
}

// No time of linking in the header, so that two builds of one commit make the
// same programs.
TEST(ResourcesTest, TheProgramsCarryNoBuildTime) {
    for (const auto& [file, name, description, identity, window] : kPrograms) {
        SCOPED_TRACE(name);
        const IMAGE_NT_HEADERS64 headers = HeadersOf(Beside(file));
        ASSERT_EQ(headers.Signature, IMAGE_NT_SIGNATURE);
        EXPECT_EQ(headers.FileHeader.TimeDateStamp, 0u);
    }
}

}  // namespace
