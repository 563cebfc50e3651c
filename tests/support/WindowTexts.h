// The title and report rules as every window must follow them: one table
// each, for the rules themselves and for each toolkit's use of them.
#pragma once

#include <string>
#include <vector>

namespace animidx::testing {

struct TitleCase {
    std::string path;  // UTF-8
    std::string title;
    bool beyondAscii;  // needs a case map that knows more than ASCII
};

inline const std::vector<TitleCase> kTitleCases = {
    {"C:\\Program Files\\IdxTool.Main.exe", "Idxtool", false},
    {"animidx.exe", "animidx", false},
    {"/usr/bin/animidx", "animidx", false},
    {"/opt/tools\\ANIMIDX.EXE", "Animidx", false},
    {"D:/games/x/AnimIdx", "Animidx", false},
    {"C:\\a.b\\iDX", "idx", false},  // the first character is kept as it is
    {"C:\\tools\\.hidden.exe", "", false},
    {"", "", false},
    {"C:\\tools\\", "", false},
    {"C:\\Outils\\\u00C9DITEUR\u00C9.exe", "\u00C9diteur\u00E9", true},
    {"\\\\server\\share\\\u0416\u0423\u041A.exe", "\u0416\u0443\u043A", true},
};

struct ReportCase {
    std::string text;
    std::string shown;
};

inline const std::vector<ReportCase> kReportCases = {
    {"", ""},
    {"Cannot open file C:\\games\\anim.idx", "Cannot open file C:\\games\\anim.idx."},
    {"Done.", "Done."},
    {"Really!", "Really!"},
    {"trailing blank ", "trailing blank "},
    {"dash-", "dash-"},
    {"comma,", "comma,"},
    {"(x)", "(x)"},
    {"slash/", "slash/."},
    {"digit 0", "digit 0."},
    {"colon:", "colon:."},
    {"letter \u00F8", "letter \u00F8."},
    {"tab\t", "tab\t"},
};

}  // namespace animidx::testing
