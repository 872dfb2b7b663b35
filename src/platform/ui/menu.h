#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/event.h"

namespace quarnix::ui {

// A menu bar entry or a menu command. Captions mark their access key with "&". Caption, Enabled,
// Visible and Checked are observed by the view, so a change shows at once (a disabled entry greys).
class MenuItem {
public:
    using Observer = std::function<void(MenuItem&)>;

    explicit MenuItem(std::string caption, std::string shortcut = {})
        : m_caption(std::move(caption)), m_shortcut(std::move(shortcut)) {}
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    static std::unique_ptr<MenuItem> Separator() {
        auto item = std::make_unique<MenuItem>("-");
        item->m_separator = true;
        return item;
    }

    const std::string& Caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    // "Ctrl+L" style, "" for none.
    const std::string& Shortcut() const { return m_shortcut; }
    bool IsSeparator() const { return m_separator; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    // A check mark beside the entry; choosing the entry does not toggle it, its handler decides.
    bool Checked() const { return m_checked; }
    void setChecked(bool checked);

    MenuItem& Add(std::string caption, std::string shortcut = {}) {
        m_items.push_back(std::make_unique<MenuItem>(std::move(caption), std::move(shortcut)));
        return *m_items.back();
    }
    void AddSeparator() { m_items.push_back(Separator()); }
    const std::vector<std::unique_ptr<MenuItem>>& Items() const { return m_items; }
    // The entry with this caption (ignoring "&"), or nullptr.
    MenuItem* Find(const std::string& caption) const;

    // The user chose the entry; a disabled or hidden one does nothing.
    void Invoke() {
        if (m_enabled && m_visible && !m_separator) Click();
    }

    void AddObserver(Observer observer) { m_observers.push_back(std::move(observer)); }

    Event<> Click;

private:
    void notify();

    std::string m_caption;
    std::string m_shortcut;
    bool m_separator = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    std::vector<std::unique_ptr<MenuItem>> m_items;
    std::vector<Observer> m_observers;
};

}  // namespace quarnix::ui
