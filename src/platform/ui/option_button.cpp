/*
 * Keeps one selection per container: setValue clears the sibling buttons before it selects this
 * one and raises Click.
 */
#include "platform/ui/option_button.h"

namespace quarnix::ui {

void OptionButton::setValue(bool value) {
    if (value == m_value) return;
    // Deselecting raises no Click and can leave the group with nothing selected.
    if (!value) {
        setState(false);
        return;
    }
    if (Parent()) {
        for (Control* sibling : Parent()->Children()) {
            if (sibling != this && sibling->Kind() == ControlKind::OptionButton)
                static_cast<OptionButton*>(sibling)->setState(false);
        }
    }
    setState(true);
    Click();
}

void OptionButton::setState(bool value) {
    if (value == m_value) return;
    m_value = value;
    notify(Property::Value);
}

}  // namespace quarnix::ui
