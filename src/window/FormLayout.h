// The main form as plain data: its frame and every control's place, size,
// caption and tab order. Both windows build themselves from it.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace animidx::window {

enum class ControlKind { Memo, GroupBox, Edit, Button, Label };

struct Bounds {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const Bounds&) const = default;
};

inline constexpr int kNoTabStop = -1;

struct ControlSpec {
    std::string_view name;
    ControlKind kind;
    std::string_view parent;  // the form's name, or a group box's
    Bounds bounds;            // in the parent's client area
    std::string_view caption;
    int tabOrder;  // among the parent's controls; kNoTabStop for labels
};

struct FormSpec {
    std::string_view name;
    std::string_view caption;
    int clientWidth;
    int clientHeight;
    int left;  // of the whole window, on the screen
    int top;
    std::string_view fontName;
    int fontHeight;  // in pixels; negative: the character height, as Windows takes it
};

inline constexpr FormSpec kMainForm{"frmMain", "Anim.IDX Information...", 254, 290, 378, 177, "MS Sans Serif", -11};

inline constexpr std::array<ControlSpec, 10> kMainControls{{
    {"Output", ControlKind::Memo, "frmMain", {8, 168, 239, 113}, "", 0},
    {"grpFile", ControlKind::GroupBox, "frmMain", {8, 8, 241, 49}, "File", 1},
    {"Filename", ControlKind::Edit, "grpFile", {7, 18, 182, 21}, "", 0},
    {"btnBrowse", ControlKind::Button, "grpFile", {202, 17, 26, 22}, "...", 1},
    {"grpPatch", ControlKind::GroupBox, "frmMain", {8, 64, 241, 97}, "Animation", 2},
    {"lbl1", ControlKind::Label, "grpPatch", {8, 19, 32, 13}, "O. CID", kNoTabStop},
    {"lbl2", ControlKind::Label, "grpPatch", {9, 67, 32, 13}, "N. CID", kNoTabStop},
    {"btnProcess", ControlKind::Button, "grpPatch", {176, 40, 56, 22}, "&Process", 0},
    {"eCreatureID1", ControlKind::Edit, "grpPatch", {72, 16, 89, 21}, "", 1},
    {"eCreatureID2", ControlKind::Edit, "grpPatch", {72, 64, 89, 21}, "", 2},
}};

// Group boxes and labels only hold or name other controls.
bool TakesFocus(const ControlSpec& control);

// The control of that name; throws std::out_of_range for any other.
const ControlSpec& Control(std::string_view name);

// Where the control lies in the form's client area.
Bounds OnForm(const ControlSpec& control);

// Every control in the order Tab visits the ones that take the focus: the
// form's controls by tab order, each group box followed by its own controls
// by theirs, and the controls without a tab stop after those of their parent.
std::vector<const ControlSpec*> TabSequence();

}  // namespace animidx::window
