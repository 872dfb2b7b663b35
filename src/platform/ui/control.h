#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"

namespace quarnix::ui {

class Container;

enum class ControlKind {
    Form,
    Frame,
    Button,
    CheckBox,
    OptionButton,
    ComboBox,
    TextBox,
    Label,
    ScrollBar,
    UpDown,
    StatusBar,
    ProgressBar,
    Timer,
    LineOverlay,
    PictureBox,
};

// What changed on a control; the view refreshes only that aspect. Appearance is how the control is
// drawn: a frame's border, a flat scroll bar, a sunken label, a text's alignment.
enum class Property {
    Caption,
    Value,
    Items,
    Range,
    Enabled,
    Visible,
    Locked,
    Colors,
    Font,
    ToolTip,
    Geometry,
    Appearance,
    AccessibleName,
    Shortcut,
};

struct Font {
    std::string family = "Sans Serif";
    double pointSize = 8.25;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const Font&, const Font&) = default;
};

enum class Alignment { Left, Center, Right };

// Position and size in twips (1/1440 inch) relative to the parent container.
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// Base of every control: name, index in its control array, the common properties and the
// observer list the view binds to. Controls are declared as members of their window and
// register with the container they sit in; they are neither copied nor moved.
class Control {
public:
    using Observer = std::function<void(Control&, Property)>;

    Control(Container* parent, ControlKind kind, std::string name, int index = 0);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind Kind() const { return m_kind; }
    const std::string& Name() const { return m_name; }
    int Index() const { return m_index; }
    // "AmpGain(1)" for a member of a control array, else the plain name.
    std::string ObjectName() const;
    Container* Parent() const { return m_parent; }

    const std::string& Caption() const { return m_caption; }
    void setCaption(const std::string& caption);

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    virtual void setVisible(bool visible);

    const std::string& ToolTipText() const { return m_toolTip; }
    void setToolTipText(const std::string& text);

    // What a screen reader calls the control where its caption does not say it ("X" is "Reset CH1
    // offset to centre"); the caption on screen stays. Empty: the caption, else the label beside it.
    const std::string& AccessibleName() const { return m_accessibleName; }
    void setAccessibleName(const std::string& name);
    // What a screen reader says after the name, where the tool tip is not enough (a window's
    // instructions on its one button). Empty: the tool tip.
    const std::string& AccessibleDescription() const { return m_accessibleDescription; }
    void setAccessibleDescription(const std::string& description);

    Color ForeColor() const { return m_foreColor; }
    void setForeColor(Color color);
    Color BackColor() const { return m_backColor; }
    void setBackColor(Color color);
    bool HasBackColor() const { return m_hasBackColor; }

    const Font& GetFont() const { return m_font; }
    void setFont(const Font& font);
    void setBold(bool bold);

    const Geometry& GetGeometry() const { return m_geometry; }
    void setGeometry(int left, int top, int width, int height);
    int Left() const { return m_geometry.left; }
    int Top() const { return m_geometry.top; }
    int Width() const { return m_geometry.width; }
    int Height() const { return m_geometry.height; }
    void Move(int left, int top);

    void AddObserver(Observer observer) { m_observers.push_back(std::move(observer)); }

protected:
    void notify(Property property);

private:
    Container* m_parent;
    ControlKind m_kind;
    std::string m_name;
    int m_index;
    std::string m_caption;
    bool m_enabled = true;
    bool m_visible = true;
    std::string m_toolTip;
    std::string m_accessibleName;
    std::string m_accessibleDescription;
    Color m_foreColor = kWindowText;
    Color m_backColor = kButtonFace;
    bool m_hasBackColor = false;
    Font m_font;
    Geometry m_geometry;
    std::vector<Observer> m_observers;
};

// A control that holds other controls (a form or a frame). Option buttons group by container.
class Container : public Control {
public:
    using Control::Control;

    const std::vector<Control*>& Children() const { return m_children; }

private:
    friend class Control;
    void addChild(Control* child) { m_children.push_back(child); }
    void removeChild(Control* child);

    std::vector<Control*> m_children;
};

}  // namespace quarnix::ui
