/*
 * Keeps a drop-down list's items and selection; a new selection reaches the observers first and
 * the Click handler after them.
 */
#include "platform/ui/combo_box.h"

namespace quarnix::ui {

void ComboBox::AddItem(const std::string& item) {
    m_items.push_back(item);
    notify(Property::Items);
}

void ComboBox::Clear() {
    m_items.clear();
    m_listIndex = -1;
    notify(Property::Items);
}

std::string ComboBox::List(int i) const {
    if (i < 0 || i >= ListCount()) return {};
    return m_items[static_cast<std::size_t>(i)];
}

void ComboBox::setListIndex(int index) {
    // -1 passes, so code can drop the selection, and that raises Click too.
    if (index < -1 || index >= ListCount() || index == m_listIndex) return;
    m_listIndex = index;
    notify(Property::Value);
    Click();
}

void ComboBox::setText(const std::string& text) {
    // Among equal texts the first one is selected.
    for (int i = 0; i < ListCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)] == text) {
            setListIndex(i);
            return;
        }
    }
}

}  // namespace quarnix::ui
