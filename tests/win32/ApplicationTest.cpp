#include "Application.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The shared rule with the system's own lower case, which knows every letter.
TEST(ApplicationTest, TitleOfTheProgramFile) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Tools\\IdxTool.Main.exe", L"Idxtool"},
        {L"C:\\Program Files\\animidx\\animidx.exe", L"animidx"},
        {L"Z:\\work\\build\\bin\\ANIMIDX.EXE", L"Animidx"},
        {L"C:\\Outils\\\u00C9DITEUR\u00C9.exe", L"\u00C9diteur\u00E9"},
        {L"\\\\server\\share\\\u0416\u0423\u041A.exe", L"\u0416\u0443\u043A"},
    };
    for (const auto& [path, title] : cases) {
        SCOPED_TRACE(testing::PrintToString(path));
        EXPECT_EQ(TitleOfProgram(path), title);
    }
}

}  // namespace
