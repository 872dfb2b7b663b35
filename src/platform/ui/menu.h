#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/event.h"

namespace quarnix::ui {

// A menu bar entry or a menu command. Captions mark their access key with "&".
class MenuItem {
public:
    explicit MenuItem(std::string caption, std::string shortcut = {})
        : m_caption(std::move(caption)), m_shortcut(std::move(shortcut)) {}

    static std::unique_ptr<MenuItem> Separator() {
        auto item = std::make_unique<MenuItem>("-");
        item->m_separator = true;
        return item;
    }

    const std::string& Caption() const { return m_caption; }
    // "Ctrl+L" style, "" for none.
    const std::string& Shortcut() const { return m_shortcut; }
    bool IsSeparator() const { return m_separator; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    MenuItem& Add(std::string caption, std::string shortcut = {}) {
        m_items.push_back(std::make_unique<MenuItem>(std::move(caption), std::move(shortcut)));
        return *m_items.back();
    }
    void AddSeparator() { m_items.push_back(Separator()); }
    const std::vector<std::unique_ptr<MenuItem>>& Items() const { return m_items; }
    // The entry with this caption (ignoring "&"), or nullptr.
    MenuItem* Find(const std::string& caption) const;

    void Invoke() {
        if (m_enabled && !m_separator) Click();
    }

    Event<> Click;

private:
    std::string m_caption;
    std::string m_shortcut;
    bool m_separator = false;
    bool m_enabled = true;
    std::vector<std::unique_ptr<MenuItem>> m_items;
};

}  // namespace quarnix::ui
