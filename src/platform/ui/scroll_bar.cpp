/*
 * Moves a bounded value along two paths: setValue raises Change at once, while DragTo raises
 * Scroll for each step and leaves a single Change to EndDrag.
 */
#include "platform/ui/scroll_bar.h"

#include <algorithm>

namespace quarnix::ui {

// Min may exceed Max, so the bounds are sorted first: in a range of 10000..0, 12000 becomes 10000.
int ScrollBar::clamp(int value) const { return std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max)); }

void ScrollBar::setMin(int min) { setRange(min, m_max); }
void ScrollBar::setMax(int max) { setRange(m_min, max); }

void ScrollBar::setRange(int min, int max) {
    if (min == m_min && max == m_max) return;
    m_min = min;
    m_max = max;
    notify(Property::Range);
    reclamp();
}

void ScrollBar::setSmallChange(int step) {
    if (step == m_smallChange) return;
    m_smallChange = step;
    notify(Property::Range);
}

void ScrollBar::setLargeChange(int step) {
    if (step == m_largeChange) return;
    m_largeChange = step;
    notify(Property::Range);
}

// Going through setValue means that a value pushed by a new range raises Change too.
void ScrollBar::reclamp() { setValue(m_value); }

void ScrollBar::setValue(int value) {
    value = clamp(value);
    if (value == m_value) return;
    m_value = value;
    notify(Property::Value);
    Change();
}

void ScrollBar::DragTo(int value) {
    if (!Enabled()) return;
    if (!m_dragging) {
        m_dragging = true;
        // Taken once per drag, so a thumb brought back to its start ends without Change.
        m_valueBeforeDrag = m_value;
    }
    value = clamp(value);
    if (value == m_value) return;
    m_value = value;
    notify(Property::Value);
    Scroll();
}

void ScrollBar::EndDrag() {
    if (!m_dragging) return;
    m_dragging = false;
    if (m_value != m_valueBeforeDrag) Change();
}

}  // namespace quarnix::ui
