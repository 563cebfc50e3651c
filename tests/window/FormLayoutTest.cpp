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
    for (const ControlSpec* control : TabSequence()) {
        if (TakesFocus(*control)) focusable.emplace_back(control->name);
    }
    EXPECT_EQ(focusable, (std::vector<std::string>{"Output", "Filename", "btnBrowse", "btnProcess", "eCreatureID1",
                                                   "eCreatureID2"}));
    EXPECT_EQ(TabSequence().size(), kMainControls.size());
}

TEST(FormLayoutTest, EveryParentNumbersItsTabStopsFromZeroWithoutGaps) {
    std::map<std::string_view, std::set<int>> orders;
    std::map<std::string_view, int> count;
    for (const ControlSpec& control : kMainControls) {
        if (control.tabOrder == kNoTabStop) {
            EXPECT_FALSE(TakesFocus(control)) << control.name;
            continue;
        }
        orders[control.parent].insert(control.tabOrder);
        ++count[control.parent];
    }
    for (const auto& [parent, numbers] : orders) {
        SCOPED_TRACE(std::string(parent));
        EXPECT_EQ(static_cast<int>(numbers.size()), count[parent]);  // none twice
        EXPECT_EQ(*numbers.rbegin(), count[parent] - 1);
    }
}

TEST(FormLayoutTest, ControlsLieInsideTheirParentsAndHaveUniqueNames) {
    std::set<std::string_view> names;
    for (const ControlSpec& control : kMainControls) {
        SCOPED_TRACE(std::string(control.name));
        EXPECT_TRUE(names.insert(control.name).second);
        const Bounds& b = control.bounds;
        const bool onForm = control.parent == kMainForm.name;
        const int width = onForm ? kMainForm.clientWidth : Control(control.parent).bounds.width;
        const int height = onForm ? kMainForm.clientHeight : Control(control.parent).bounds.height;
        EXPECT_TRUE(onForm || Control(control.parent).kind == ControlKind::GroupBox);
        EXPECT_GE(b.left, 0);
        EXPECT_GE(b.top, 0);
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

}  // namespace
}  // namespace animidx::window
