// The main form as plain data: its frame and every control's place, size,
// caption and tab order. Both windows build themselves from it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <vector>

namespace animidx::window {

enum class ControlKind { Memo, GroupBox, Edit, Button, Label };

// The form's controls, in the order of kMainControls. The windows reach a
// control's row through its id, never by writing its name again.
enum class ControlId {
    Output,
    grpFile,
    Filename,
    btnBrowse,
    grpPatch,
    lbl1,
    lbl2,
    btnProcess,
    eCreatureID1,
    eCreatureID2
};
inline constexpr std::size_t kControlCount = 10;

struct Bounds {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const Bounds&) const = default;
};

inline constexpr int kNoTabStop = -1;

struct ControlRow {
    ControlId id;
    std::string_view name;
    ControlKind kind;
    std::string_view parent;  // the form's name, or a group box's
    Bounds bounds;            // in the parent's client area
    std::string_view caption;
    int tabOrder;                          // among the parent's controls; kNoTabStop for labels
    std::string_view names = {};           // a label: the control it names for screen readers
    std::string_view accessibleName = {};  // what screen readers call a control no label names
};

struct FormFrame {
    std::string_view name;
    std::string_view caption;
    int clientWidth;
    int clientHeight;
    int left;  // of the whole window, on the screen
    int top;
    std::string_view fontName;
    int fontHeight;  // in pixels; negative: the character height, as Windows takes it
};

inline constexpr FormFrame kMainForm{"frmMain", "Anim.IDX Information...", 254, 290, 378, 177, "MS Sans Serif", -11};

inline constexpr std::array<ControlRow, kControlCount> kMainControls{{
    {ControlId::Output, "Output", ControlKind::Memo, "frmMain", {8, 168, 239, 113}, "", 0, "", "Log"},
    {ControlId::grpFile, "grpFile", ControlKind::GroupBox, "frmMain", {8, 8, 241, 49}, "File", 1},
    {ControlId::Filename, "Filename", ControlKind::Edit, "grpFile", {7, 18, 182, 21}, "", 0, "", "File"},
    {ControlId::btnBrowse, "btnBrowse", ControlKind::Button, "grpFile", {202, 17, 26, 22}, "...", 1},
    {ControlId::grpPatch, "grpPatch", ControlKind::GroupBox, "frmMain", {8, 64, 241, 97}, "Animation", 2},
    {ControlId::lbl1, "lbl1", ControlKind::Label, "grpPatch", {8, 19, 32, 13}, "O. CID", kNoTabStop, "eCreatureID1"},
    {ControlId::lbl2, "lbl2", ControlKind::Label, "grpPatch", {9, 67, 32, 13}, "N. CID", kNoTabStop, "eCreatureID2"},
    {ControlId::btnProcess, "btnProcess", ControlKind::Button, "grpPatch", {176, 40, 56, 22}, "&Process", 0},
    {ControlId::eCreatureID1, "eCreatureID1", ControlKind::Edit, "grpPatch", {72, 16, 89, 21}, "", 1},
    {ControlId::eCreatureID2, "eCreatureID2", ControlKind::Edit, "grpPatch", {72, 64, 89, 21}, "", 2},
}};

constexpr bool RowsInIdOrder() {
    for (std::size_t i = 0; i < kMainControls.size(); ++i) {
        if (kMainControls[i].id != static_cast<ControlId>(i)) return false;
    }
    return true;
}
static_assert(RowsInIdOrder(), "kMainControls[i] is the row of ControlId i");

constexpr const ControlRow& Control(ControlId id) { return kMainControls[static_cast<std::size_t>(id)]; }

// A window's member that holds one control of the table.
template <typename Member>
struct Binding {
    ControlId id;
    Member member;
};

// True when `bindings` holds one member for every control, in the table's
// order, so that a group box is made before its controls.
template <typename... Members>
constexpr bool BindsEveryControlInOrder(const std::tuple<Binding<Members>...>& bindings) {
    if (sizeof...(Members) != kControlCount) return false;
    return std::apply(
        [](const auto&... binding) {
            std::size_t row = 0;
            return ((binding.member != nullptr && binding.id == static_cast<ControlId>(row++)) && ...);
        },
        bindings);
}

// The members of a window class `Form` that hold the table's controls, one
// a control, each named as its control: a window without one of them does
// not compile.
template <typename Form>
constexpr auto MainBindings() {
    constexpr std::tuple bindings{
        Binding{ControlId::Output, &Form::Output},
        Binding{ControlId::grpFile, &Form::grpFile},
        Binding{ControlId::Filename, &Form::Filename},
        Binding{ControlId::btnBrowse, &Form::btnBrowse},
        Binding{ControlId::grpPatch, &Form::grpPatch},
        Binding{ControlId::lbl1, &Form::lbl1},
        Binding{ControlId::lbl2, &Form::lbl2},
        Binding{ControlId::btnProcess, &Form::btnProcess},
        Binding{ControlId::eCreatureID1, &Form::eCreatureID1},
        Binding{ControlId::eCreatureID2, &Form::eCreatureID2},
    };
    static_assert(BindsEveryControlInOrder(bindings));
    return bindings;
}

// Group boxes and labels only hold or name other controls.
bool TakesFocus(const ControlRow& control);

// The control of that name; throws std::out_of_range for any other.
const ControlRow& Control(std::string_view name);

// What screen readers call the control: its own accessible name, else the
// caption of the label that names it; empty for a control the table leaves
// to the toolkit (a button, by its caption).
std::string_view AccessibleName(const ControlRow& control);

// Where the control lies in the form's client area.
Bounds OnForm(const ControlRow& control);

// Every control in the order Tab visits the ones that take the focus: the
// form's controls by tab order, each group box followed by its own controls
// by theirs, and the controls without a tab stop after those of their parent.
std::vector<const ControlRow*> TabSequence();

// The tab sequence with each label moved to just before the control it names:
// the order of the Win32 window's z-order, in which screen readers take the
// window before an edit as its label. Labels take no focus, so Tab still
// follows TabSequence.
std::vector<const ControlRow*> ReadingOrder();

}  // namespace animidx::window
