#pragma once

#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/event.h"

namespace quarnix::ui {

// A drop-down list. ListIndex -1 means no selection. Selecting a different index raises Click,
// so refilling a list and reselecting its index re-runs the list's handler.
class ComboBox : public Control {
public:
    ComboBox(Container* parent, std::string name, int index = 0)
        : Control(parent, ControlKind::ComboBox, std::move(name), index) {}

    void AddItem(const std::string& item);
    // Empties the list; ListIndex becomes -1 without an event.
    void Clear();
    int ListCount() const { return static_cast<int>(m_items.size()); }
    // Item i (0-based); "" outside the list.
    std::string List(int i) const;
    const std::vector<std::string>& Items() const { return m_items; }

    int ListIndex() const { return m_listIndex; }
    // Indices outside -1..ListCount-1 are ignored.
    void setListIndex(int index);
    // The selected item's text, "" without a selection.
    std::string Text() const { return List(m_listIndex); }
    // Selects the item with this text; unknown texts select nothing.
    void setText(const std::string& text);

    Event<> Click;
    Event<> Change;

private:
    std::vector<std::string> m_items;
    int m_listIndex = -1;
};

}  // namespace quarnix::ui
