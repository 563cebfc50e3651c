#include "Application.h"

#include <gtest/gtest.h>

#include <string>

#include "WideTextWin32.h"
#include "WindowTexts.h"

namespace {

// The shared rule with the system's own lower case, which knows every letter.
TEST(ApplicationTest, TitleOfTheProgramFile) {
    for (const animidx::testing::TitleCase& c : animidx::testing::kTitleCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TitleOfProgram(animidx::Widen(c.path).value_or(L"")), animidx::Widen(c.title).value_or(L"?"));
    }
}

}  // namespace
