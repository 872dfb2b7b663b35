#pragma once

#include <string>
#include <vector>

#include "platform/event_queue.h"
#include "platform/ui/control.h"
#include "platform/ui/event.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/menu.h"

namespace quarnix::ui {

enum class BorderStyle { None, FixedSingle, FixedDialog, Sizable, FixedToolWindow };

// Why a form is asked to close.
enum class UnloadMode { UserClose, Code };

// A window. It is loaded on its first Show (OnLoad), activated on every Show (OnActivate; a shown
// window comes to the front with the keyboard focus),
// and a close request runs OnQueryUnload and then OnUnload, either of which may cancel.
// A modal Show returns when the form is hidden, running the event queue meanwhile.
class Form : public Container {
public:
    explicit Form(std::string name) : Container(nullptr, ControlKind::Form, std::move(name)) { setVisible(false); }

    void setEventQueue(EventQueue* queue) { m_queue = queue; }

    void Show(bool modal = false);
    void Hide() { setVisible(false); }
    bool Loaded() const { return m_loaded; }
    bool Modal() const { return m_modal; }
    // Loads without showing (a window's controls are read before it is first shown).
    void Load();

    // The user closed the window; returns true when it did close.
    bool RequestClose() { return unload(UnloadMode::UserClose); }
    // Code unloads the form; returns true when it did close.
    bool Unload() { return unload(UnloadMode::Code); }

    BorderStyle GetBorderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style) { m_borderStyle = style; }
    bool MaxButton() const { return m_maxButton; }
    void setMaxButton(bool on) { m_maxButton = on; }
    bool MinButton() const { return m_minButton; }
    void setMinButton(bool on) { m_minButton = on; }
    bool ShowInTaskbar() const { return m_showInTaskbar; }
    void setShowInTaskbar(bool on) { m_showInTaskbar = on; }
    bool CenterOnScreen() const { return m_center; }
    void setCenterOnScreen(bool on) { m_center = on; }
    void setSize(int widthTwips, int heightTwips) { setGeometry(Left(), Top(), widthTwips, heightTwips); }

    // A window that declares a layout grows with its window: the view reports the size of the
    // client area (between menu bar and status line) and the layout places the controls in it.
    // The form's own size stays the size the window opens at; the layout's minimum is the least.
    GridLayout* Layout() const { return m_layout; }
    void setLayout(GridLayout* layout);
    // The client area now measures this much (twips); lays the controls out and raises OnResize.
    // When the layout's minimum changed (a row shown or hidden), the form's Geometry changes too.
    void Resize(int clientWidthTwips, int clientHeightTwips);
    Size ClientSize() const { return m_clientSize; }

    // The order the Tab key visits the controls in, focus starting at the first; controls left out
    // follow in the order of declaration. Empty: the order of declaration.
    const std::vector<Control*>& TabOrder() const { return m_tabOrder; }
    void setTabOrder(std::vector<Control*> order) { m_tabOrder = std::move(order); }

    // Top-level menus are the items of this root.
    MenuItem& MenuBar() { return m_menuBar; }

    Event<> OnLoad;
    Event<> OnActivate;
    // A key the window got that no control used ("F5", "Esc"); set handled when acting on it.
    Event<const std::string&, bool&> OnUnusedKey;
    Event<bool&, UnloadMode> OnQueryUnload;
    Event<bool&> OnUnload;
    // After the layout placed the controls in a new client size (or again after a control of it
    // was shown or hidden).
    Event<> OnResize;

private:
    bool unload(UnloadMode mode);

    EventQueue* m_queue = nullptr;
    bool m_loaded = false;
    bool m_modal = false;
    BorderStyle m_borderStyle = BorderStyle::FixedSingle;
    bool m_maxButton = false;
    bool m_minButton = true;
    bool m_showInTaskbar = true;
    bool m_center = true;
    std::vector<Control*> m_tabOrder;
    MenuItem m_menuBar{""};
    GridLayout* m_layout = nullptr;
    Size m_clientSize;
    Size m_least;
};

}  // namespace quarnix::ui
