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

MenuItem* MenuItem::Find(const std::string& caption) const {
    const std::string wanted = withoutAccessKey(caption);
    for (const auto& item : m_items)
        if (withoutAccessKey(item->Caption()) == wanted) return item.get();
    return nullptr;
}

}  // namespace quarnix::ui
