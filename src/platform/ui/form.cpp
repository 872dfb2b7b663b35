#include "platform/ui/form.h"

#include <algorithm>

namespace quarnix::ui {

void Form::Load() {
    if (m_loaded) return;
    m_loaded = true;
    OnLoad();
}

void Form::Show(bool modal) {
    Load();
    if (!Visible()) {
        m_modal = modal;
        setVisible(true);
    } else {
        // Asked again: the view brings the window to the front.
        notify(Property::Visible);
    }
    OnActivate();
    if (!modal || !m_queue) return;
    // Handlers run inside the wait; one of them hides the form.
    while (Visible()) m_queue->WaitForEvents(50);
    m_modal = false;
}

void Form::setLayout(GridLayout* layout) {
    m_layout = layout;
    if (!layout) return;
    // Until the view reports a size, the controls take their minimum.
    m_clientSize = layout->MinimumSize();
    layout->setChangeHandler([this] { Resize(m_clientSize.width, m_clientSize.height); });
    Resize(m_clientSize.width, m_clientSize.height);
}

void Form::Resize(int clientWidthTwips, int clientHeightTwips) {
    m_clientSize = {clientWidthTwips, clientHeightTwips};
    if (m_layout) {
        const Size least = m_layout->MinimumSize();
        m_layout->Apply({0, 0, std::max(clientWidthTwips, least.width), std::max(clientHeightTwips, least.height)});
        // A row shown or hidden changes the least the window may be: the view takes it as a new geometry.
        if (least != m_least) {
            m_least = least;
            notify(Property::Geometry);
        }
    }
    OnResize();
}

bool Form::unload(UnloadMode mode) {
    bool cancel = false;
    OnQueryUnload(cancel, mode);
    if (cancel) return false;
    OnUnload(cancel);
    if (cancel) return false;
    m_loaded = false;
    Hide();
    return true;
}

}  // namespace quarnix::ui
