/*
 * Stores menu entry state and tells the observers about real changes: each setter returns early on
 * an equal value, so setting the same state again causes no notification.
 */
#include "platform/ui/menu.h"

namespace quarnix::ui {

namespace {
std::string withoutAccessKey(const std::string& caption) {
    std::string plain;
    for (char c : caption)
        if (c != '&') plain += c;
    return plain;
}
}  // namespace

void MenuItem::setCaption(const std::string& caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    notify();
}

void MenuItem::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    notify();
}

void MenuItem::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    notify();
}

void MenuItem::setChecked(bool checked) {
    if (checked == m_checked) return;
    m_checked = checked;
    notify();
}

// Looks through the direct entries only, not their submenus, and returns the first match, so
// "Open" finds "&Open". The menu keeps ownership of the result.
MenuItem* MenuItem::Find(const std::string& caption) const {
    const std::string wanted = withoutAccessKey(caption);
    for (const auto& item : m_items)
        if (withoutAccessKey(item->Caption()) == wanted) return item.get();
    return nullptr;
}

void MenuItem::notify() {
    for (const auto& observer : m_observers) observer(*this);
}

}  // namespace quarnix::ui
