/*
 * Checks the form's table of controls as plain data, without opening a window. The tests walk the
 * rows of kMainControls and the two orders derived from them, TabSequence and ReadingOrder, and
 * look rows up by name or id through Control. They share no state and can run in any sequence. The
 * checks on MainBindings are mostly static_asserts, so a wrong binding there stops the build
 * instead of failing a test run.
 */
#include "FormLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace animidx::window {
namespace {

TEST(FormLayoutTest, TabVisitsTheFocusableControlsInTheFormsOrder) {
    std::vector<std::string> focusable;
    for (const ControlRow* control : TabSequence()) {
        if (TakesFocus(*control)) focusable.emplace_back(control->name);
    }
    EXPECT_EQ(focusable, (std::vector<std::string>{"Output", "Filename", "btnBrowse", "btnProcess", "eCreatureID1",
                                                   "eCreatureID2"}));
    // The sequence also holds the controls that cannot take the focus, so its length is that of
    // the whole table, not of the six names above.
    EXPECT_EQ(TabSequence().size(), kMainControls.size());
}

TEST(FormLayoutTest, EveryParentNumbersItsTabStopsFromZeroWithoutGaps) {
    std::map<std::string_view, std::set<int>> orders;
    std::map<std::string_view, int> count;
    for (const ControlRow& control : kMainControls) {
        // A row without a tab stop stays out of the numbering below, so it must not be a control
        // that takes the focus.
        if (control.tabOrder == kNoTabStop) {
            EXPECT_FALSE(TakesFocus(control)) << control.name;
            continue;
        }
        orders[control.parent].insert(control.tabOrder);
        ++count[control.parent];
    }
    for (const auto& [parent, numbers] : orders) {
        SCOPED_TRACE(std::string(parent));
        // The set drops a repeated number while the count still rises, so a duplicate makes the
        // two differ.
        EXPECT_EQ(static_cast<int>(numbers.size()), count[parent]);  // none twice
        // With no duplicates, a gap shows in the largest number: 0, 1, 2 ends at 3 - 1, but 0, 2
        // ends at 2 where 2 - 1 is expected.
        EXPECT_EQ(*numbers.rbegin(), count[parent] - 1);
    }
}

TEST(FormLayoutTest, ControlsLieInsideTheirParentsAndHaveUniqueNames) {
    std::set<std::string_view> names;
    for (const ControlRow& control : kMainControls) {
        SCOPED_TRACE(std::string(control.name));
        EXPECT_TRUE(names.insert(control.name).second);
        const Bounds& b = control.bounds;
        const bool onForm = control.parent == kMainForm.name;
        // Bounds are relative to the direct parent, so the limit is the form's client area or the
        // parent's own size. Control throws for a name without a row, so a misspelt parent fails
        // here too.
        const int width = onForm ? kMainForm.clientWidth : Control(control.parent).bounds.width;
        const int height = onForm ? kMainForm.clientHeight : Control(control.parent).bounds.height;
        EXPECT_TRUE(onForm || Control(control.parent).kind == ControlKind::GroupBox);
        EXPECT_GE(b.left, 0);
        EXPECT_GE(b.top, 0);
        // Touching the parent's right or bottom edge is allowed.
        EXPECT_LE(b.left + b.width, width);
        EXPECT_LE(b.top + b.height, height);
    }
}

TEST(FormLayoutTest, PlacesOnTheFormAddTheGroupBoxesOffsets) {
    const std::pair<std::string_view, Bounds> cases[] = {
        {"Output", {8, 168, 239, 113}},     {"Filename", {15, 26, 182, 21}},    {"btnBrowse", {210, 25, 26, 22}},
        {"btnProcess", {184, 104, 56, 22}}, {"eCreatureID1", {80, 80, 89, 21}}, {"eCreatureID2", {80, 128, 89, 21}},
        {"lbl1", {16, 83, 32, 13}},         {"lbl2", {17, 131, 32, 13}},
    };
    for (const auto& [name, bounds] : cases) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(OnForm(Control(name)), bounds);
    }
    EXPECT_THROW(Control("OpenDialog"), std::out_of_range);  // a dialog, not a control of the form
}

// Screen readers take the window before an edit as its label: each label
// lies just before the control it names, and Tab, which skips labels, keeps
// the tab sequence.
TEST(FormLayoutTest, ReadingOrderPutsEachLabelBeforeTheControlItNames) {
    std::vector<std::string> reading;
    for (const ControlRow* control : ReadingOrder()) reading.emplace_back(control->name);
    EXPECT_EQ(reading, (std::vector<std::string>{"Output", "grpFile", "Filename", "btnBrowse", "grpPatch", "btnProcess",
                                                 "lbl1", "eCreatureID1", "lbl2", "eCreatureID2"}));
    std::vector<const ControlRow*> focusable;
    for (const ControlRow* control : ReadingOrder()) {
        if (TakesFocus(*control)) focusable.push_back(control);
    }
    std::vector<const ControlRow*> tabbed;
    for (const ControlRow* control : TabSequence()) {
        if (TakesFocus(*control)) tabbed.push_back(control);
    }
    // These are pointers, so both orders must point at the same rows of the table, not at copies.
    EXPECT_EQ(focusable, tabbed);
    for (const ControlRow& control : kMainControls) {
        // Only a row that names another control is checked; a name without a row makes Control
        // throw.
        if (control.names.empty()) continue;
        SCOPED_TRACE(std::string(control.name));
        EXPECT_EQ(control.kind, ControlKind::Label);
        EXPECT_EQ(Control(control.names).kind, ControlKind::Edit);
    }
}

// What the windows rely on when they bind their members by id.
TEST(FormLayoutTest, IdsIndexTheTableAndBindingsCoverEveryControlInOrder) {
    for (std::size_t i = 0; i < kMainControls.size(); ++i) {
        // Comparing addresses proves that the id, used as an index, and the name lead to the same
        // row. An id out of step with the table would fail here.
        EXPECT_EQ(&Control(static_cast<ControlId>(i)), &Control(kMainControls[i].name));
    }
    // Plain ints can stand in for window handles because the bindings need only members with these
    // names. Their order here is free: btnProcess is declared after both labels.
    struct Form {
        int Output, grpFile, Filename, btnBrowse, grpPatch, lbl1, lbl2, btnProcess, eCreatureID1, eCreatureID2;
    };
    using Member = int Form::*;
    static_assert(std::tuple_size_v<decltype(MainBindings<Form>())> == kControlCount);
    static_assert(std::get<7>(MainBindings<Form>()).member == &Form::btnProcess);
    // A control left out, or two in the wrong order, is refused.
    constexpr Binding<Member> output{ControlId::Output, &Form::Output};
    constexpr Binding<Member> file{ControlId::grpFile, &Form::grpFile};
    // Both bindings have their member set, so the refusal comes from the controls left out.
    static_assert(!BindsEveryControlInOrder(std::tuple{output, file}));
    // Every binding is kept and only the first two change places, so the order alone is at fault.
    constexpr auto swapped = std::apply(
        [](auto first, auto second, auto... rest) {
            return std::tuple{second, first, rest...};
        },
        MainBindings<Form>());
    static_assert(!BindsEveryControlInOrder(swapped));
    // Ids, order and count stay right and only the first member pointer is null. Reading a form's
    // member through a null pointer would be undefined behaviour.
    constexpr auto unset = std::apply(
        [](auto first, auto... rest) {
            return std::tuple{Binding<Member>{first.id, nullptr}, rest...};
        },
        MainBindings<Form>());
    static_assert(!BindsEveryControlInOrder(unset));
}

}  // namespace
}  // namespace animidx::window
