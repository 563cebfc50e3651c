/*
 * Answers questions about the form table by scanning kMainControls: a control by name, its place,
 * its spoken name and two orders. Rows refer to their parent and to the control they label by
 * name, so the walks up and down the tree compare names and start or end at kMainForm.name. The
 * pointers handed out point into the constant table and stay valid for the whole run.
 */
#include "FormLayout.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace animidx::window {
namespace {

void AddChildren(std::string_view parent, std::vector<const ControlRow*>& sequence) {
    std::vector<const ControlRow*> children;
    for (const ControlRow& control : kMainControls) {
        if (control.parent == parent) children.push_back(&control);
    }
    // Controls without a tab stop go last, in the table's order.
    std::stable_sort(children.begin(), children.end(), [](const ControlRow* a, const ControlRow* b) {
        // kNoTabStop is -1 and would sort first, so it counts as the largest int: grpPatch gives
        // btnProcess, eCreatureID1, eCreatureID2, lbl1, lbl2.
        const auto key = [](const ControlRow* c) {
            return c->tabOrder == kNoTabStop ? std::numeric_limits<int>::max() : c->tabOrder;
        };
        return key(a) < key(b);
    });
    for (const ControlRow* child : children) {
        sequence.push_back(child);
        // The recursion ends at a control that is no row's parent, so the table must hold no cycle
        // of parents.
        AddChildren(child->name, sequence);
    }
}

}  // namespace

bool TakesFocus(const ControlRow& control) {
    return control.kind != ControlKind::GroupBox && control.kind != ControlKind::Label;
}

const ControlRow& Control(std::string_view name) {
    const auto found = std::find_if(kMainControls.begin(), kMainControls.end(),
                                    [name](const ControlRow& c) { return c.name == name; });
    if (found == kMainControls.end()) throw std::out_of_range("no control named " + std::string(name));
    return *found;
}

std::string_view AccessibleName(const ControlRow& control) {
    if (!control.accessibleName.empty()) return control.accessibleName;
    for (const ControlRow& label : kMainControls) {
        if (label.names == control.name) return label.caption;
    }
    return {};
}

Bounds OnForm(const ControlRow& control) {
    if (control.parent == kMainForm.name) return control.bounds;
    // eCreatureID1 at (72, 16) in grpPatch at (8, 64) lies at (80, 80).
    const Bounds parent = OnForm(Control(control.parent));
    return {parent.left + control.bounds.left, parent.top + control.bounds.top, control.bounds.width,
            control.bounds.height};
}

std::vector<const ControlRow*> TabSequence() {
    std::vector<const ControlRow*> sequence;
    AddChildren(kMainForm.name, sequence);
    return sequence;
}

std::vector<const ControlRow*> ReadingOrder() {
    const std::vector<const ControlRow*> tabs = TabSequence();
    std::vector<const ControlRow*> order;
    for (const ControlRow* control : tabs) {
        // A label enters only through the control it names; one naming no row would be dropped.
        if (!control->names.empty()) continue;
        for (const ControlRow* label : tabs) {
            if (label->names == control->name) order.push_back(label);
        }
        order.push_back(control);
    }
    return order;
}

}  // namespace animidx::window
