#include "platform/ui/form.h"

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
    }
    OnActivate();
    if (!modal || !m_queue) return;
    // Handlers run inside the wait; one of them hides the form.
    while (Visible()) m_queue->WaitForEvents(50);
    m_modal = false;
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
