/*
 * Gives controls their shared state and tells the view when some of it changes. The setters shown
 * here return early on an equal value, otherwise store it and then call notify, so observers read
 * the new state and a repeated set ends quietly. Construction and destruction keep the parent
 * container's child list in step.
 */
#include "platform/ui/control.h"

#include <algorithm>

namespace quarnix::ui {

Control::Control(Container* parent, ControlKind kind, std::string name, int index)
    : m_parent(parent), m_kind(kind), m_name(std::move(name)), m_index(index) {
    if (m_parent) m_parent->addChild(this);
}

Control::~Control() {
    // The parent is dereferenced here, so it must outlive its children.
    if (m_parent) m_parent->removeChild(this);
}

std::string Control::ObjectName() const {
    // Element 0 of a control array also gets the plain name; index 2 gives "Name(2)".
    if (m_index == 0) return m_name;
    return m_name + "(" + std::to_string(m_index) + ")";
}

void Control::setCaption(const std::string& caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    notify(Property::Caption);
}

void Control::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    notify(Property::Enabled);
}

void Control::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    notify(Property::Visible);
}

void Control::setToolTipText(const std::string& text) {
    if (text == m_toolTip) return;
    m_toolTip = text;
    notify(Property::ToolTip);
}

void Control::setAccessibleDescription(const std::string& description) {
    if (description == m_accessibleDescription) return;
    m_accessibleDescription = description;
    // Reported as ToolTip because the description falls back to the tool tip.
    notify(Property::ToolTip);
}

void Control::setAccessibleName(const std::string& name) {
    if (name == m_accessibleName) return;
    m_accessibleName = name;
    notify(Property::AccessibleName);
}

void Control::setForeColor(Color color) {
    if (color == m_foreColor) return;
    m_foreColor = color;
    notify(Property::Colors);
}

void Control::setBackColor(Color color) {
    // The first call goes through even with the default colour, since it also turns HasBackColor
    // on.
    if (m_hasBackColor && color == m_backColor) return;
    m_backColor = color;
    m_hasBackColor = true;
    notify(Property::Colors);
}

void Control::setFont(const Font& font) {
    if (font == m_font) return;
    m_font = font;
    notify(Property::Font);
}

void Control::setBold(bool bold) {
    Font font = m_font;
    font.bold = bold;
    setFont(font);
}

void Control::setGeometry(int left, int top, int width, int height) {
    Geometry geometry{left, top, width, height};
    if (geometry == m_geometry) return;
    m_geometry = geometry;
    notify(Property::Geometry);
}

void Control::Move(int left, int top) { setGeometry(left, top, m_geometry.width, m_geometry.height); }

void Control::notify(Property property) {
    // Observers run synchronously in the order added; one that adds another to this control here
    // would invalidate the iteration.
    for (const auto& observer : m_observers) observer(*this, property);
}

void Container::removeChild(Control* child) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

}  // namespace quarnix::ui
