#include "platform/qt/widget_factory.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include "platform/qt/control_widgets.h"
#include "platform/qt/focus_frame.h"
#include "platform/qt/readout_announcer.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/line_overlay.h"
#include "platform/ui/option_button.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/text_box.h"
#include "platform/ui/up_down.h"

namespace quarnix {

namespace {

constexpr ui::Property kAllProperties[] = {
    ui::Property::Caption,        ui::Property::Value,    ui::Property::Items,    ui::Property::Range,
    ui::Property::Enabled,        ui::Property::Visible,  ui::Property::Locked,   ui::Property::Colors,
    ui::Property::Font,           ui::Property::ToolTip,  ui::Property::Geometry, ui::Property::Appearance,
    ui::Property::AccessibleName, ui::Property::Shortcut,
};

Qt::Alignment toQt(ui::Alignment alignment) {
    switch (alignment) {
        case ui::Alignment::Center:
            return Qt::AlignHCenter;
        case ui::Alignment::Right:
            return Qt::AlignRight;
        case ui::Alignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

// Command buttons with the narrow margins of the windows' layouts, which leave a caption only a
// few pixels on either side.
class CompactButtonStyle : public QProxyStyle {
public:
    explicit CompactButtonStyle(const QString& baseKey) : QProxyStyle(baseKey) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ButtonMargin) return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    // The desktop style's focus mark is a faint line that a small button ("X") all but hides: a
    // clear frame in the highlight colour instead.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameFocusRect) return QProxyStyle::drawPrimitive(element, option, painter, widget);
        drawFocusFrame(*painter, option->rect, option->palette);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            drawFocusFrame(*painter, option->rect, option->palette);
    }
};

QStyle* compactButtonStyle() {
    static QPointer<QStyle> style;
    if (!style) style = new CompactButtonStyle(QApplication::style()->name());
    return style.data();
}

// A frame without a border: no frame line, no title, its contents filling the whole box. Only its
// background shows (a coloured strip), so a frame can gain or lose its border at any time.
class BorderlessFrameStyle : public QProxyStyle {
public:
    explicit BorderlessFrameStyle(const QString& baseKey) : QProxyStyle(baseKey) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control != CC_GroupBox) QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control != CC_GroupBox) return QProxyStyle::subControlRect(control, option, sub, widget);
        return sub == SC_GroupBoxContents || sub == SC_GroupBoxFrame ? option->rect : QRect();
    }
};

QStyle* borderlessFrameStyle() {
    static QPointer<QStyle> style;
    if (!style) style = new BorderlessFrameStyle(QApplication::style()->name());
    return style.data();
}

// Shrinks a button's font, half a point at a time down to 6 points, until its caption fits: the
// layouts were made for a narrower font than most desktops have, and a cut caption says nothing.
void fitCaption(QPushButton& button, const ui::Font& font) {
    applyFont(button, font);
    const int room = button.width() - 6;
    if (room <= 0 || button.text().isEmpty()) return;
    QFont fitted = button.font();
    const QString text = withoutAccessKeys(button.text().toStdString());
    while (QFontMetrics(fitted).horizontalAdvance(text) > room && fitted.pointSizeF() > 6)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    button.setFont(fitted);
}

// The control's accessible name, else its caption; with neither, the label beside it names the
// widget (FormView) and this leaves that name alone. A status bar's caption is its text.
void nameWidget(QWidget& widget, const ui::Control& control) {
    if (!control.AccessibleName().empty())
        widget.setAccessibleName(toQString(control.AccessibleName()));
    else if (!control.Caption().empty())
        widget.setAccessibleName(withoutAccessKeys(control.Caption()));
}

// A tool tip that names the key of its own: "Starts the acquisition (F5)".
QString withShortcut(const std::string& tip, const std::string& key) {
    if (key.empty()) return toQString(tip);
    const QString shown = QKeySequence(toQString(key), QKeySequence::PortableText).toString(QKeySequence::NativeText);
    return tip.empty() ? shown : toQString(tip) + QStringLiteral(" (") + shown + QLatin1Char(')');
}

Qt::CheckState toCheckState(int value) {
    if (value == 1) return Qt::Checked;
    return value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

}  // namespace

void TextBoxEdit::focusInEvent(QFocusEvent* event) {
    // Tab selects an edit's whole text, ready to be typed over; a read-out's selected text would
    // be spoken "selected" and then "unselected" at the next record.
    if (isReadOnly() && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        QFocusEvent plain(event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
        return;
    }
    QLineEdit::focusInEvent(event);
}

void TextBoxEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    m_model.LostFocus();
}

WidgetFactory::WidgetFactory(const TwipsScale& scale, QMainWindow& window) : m_scale(scale), m_window(window) {
    installControlAccessibility();
}

void WidgetFactory::bind(ui::Control& control, QWidget* widget, bool fillBackground, Refresh refresh) {
    widget->setObjectName(toQString(control.ObjectName()));
    const TwipsScale scale = m_scale;
    const bool placed = control.Kind() != ui::ControlKind::StatusBar;
    auto apply = [widget = QPointer<QWidget>(widget), &control, scale, fillBackground, placed,
                  refresh = std::move(refresh)](ui::Property property) {
        if (!widget) return;
        const QSignalBlocker blocker(widget.data());
        switch (property) {
            case ui::Property::Enabled:
                widget->setEnabled(control.Enabled());
                break;
            case ui::Property::Visible:
                widget->setVisible(control.Visible());
                break;
            case ui::Property::ToolTip:
                widget->setToolTip(toQString(control.ToolTipText()));
                widget->setAccessibleDescription(toQString(
                    control.AccessibleDescription().empty() ? control.ToolTipText() : control.AccessibleDescription()));
                break;
            case ui::Property::Font:
                applyFont(*widget, control.GetFont());
                break;
            case ui::Property::Colors:
                applyColors(*widget, control, fillBackground);
                break;
            case ui::Property::Geometry:
                if (placed) widget->setGeometry(scale.toPixels(control.GetGeometry()));
                break;
            case ui::Property::Caption:
            case ui::Property::AccessibleName:
                nameWidget(*widget, control);
                break;
            default:
                break;
        }
        if (refresh) refresh(property);
    };
    for (ui::Property property : kAllProperties) apply(property);
    control.AddObserver([apply](ui::Control&, ui::Property property) { apply(property); });
}

QWidget* WidgetFactory::create(ui::Control& control, QWidget* parent) {
    switch (control.Kind()) {
        case ui::ControlKind::Button:
            return createButton(static_cast<ui::Button&>(control), parent);
        case ui::ControlKind::CheckBox:
            return createCheckBox(static_cast<ui::CheckBox&>(control), parent);
        case ui::ControlKind::OptionButton:
            return createOptionButton(static_cast<ui::OptionButton&>(control), parent);
        case ui::ControlKind::ComboBox:
            return createComboBox(static_cast<ui::ComboBox&>(control), parent);
        case ui::ControlKind::TextBox:
            return createTextBox(static_cast<ui::TextBox&>(control), parent);
        case ui::ControlKind::Label:
            return createLabel(static_cast<ui::Label&>(control), parent);
        case ui::ControlKind::Frame:
            return createFrame(static_cast<ui::Frame&>(control), parent);
        case ui::ControlKind::ProgressBar:
            return createProgressBar(static_cast<ui::ProgressBar&>(control), parent);
        case ui::ControlKind::StatusBar:
            return createStatusBar(static_cast<ui::StatusBar&>(control));
        case ui::ControlKind::ScrollBar:
            return createScrollBar(static_cast<ui::ScrollBar&>(control), parent);
        case ui::ControlKind::UpDown:
            return createUpDown(static_cast<ui::UpDown&>(control), parent);
        case ui::ControlKind::PictureBox:
            return createPictureBox(static_cast<ui::PictureBox&>(control), parent);
        case ui::ControlKind::LineOverlay:
            return createLineOverlay(static_cast<ui::LineOverlay&>(control), parent);
        case ui::ControlKind::Form:
        case ui::ControlKind::Timer:
            break;
    }
    return nullptr;
}

QWidget* WidgetFactory::createButton(ui::Button& button, QWidget* parent) {
    auto* widget = new QPushButton(parent);
    widget->setAutoDefault(false);
    widget->setStyle(compactButtonStyle());
    QObject::connect(widget, &QPushButton::clicked, widget, [&button] { button.Press(); });
    bind(button, widget, false, [widget, &button](ui::Property property) {
        if (property == ui::Property::Caption) {
            widget->setText(toQString(button.Caption()));
        }
        if (property == ui::Property::Shortcut)
            widget->setShortcut(QKeySequence(toQString(button.Shortcut()), QKeySequence::PortableText));
        if (property == ui::Property::ToolTip || property == ui::Property::Shortcut) {
            const QString tip = withShortcut(button.ToolTipText(), button.Shortcut());
            widget->setToolTip(tip);
            widget->setAccessibleDescription(
                button.AccessibleDescription().empty() ? tip : toQString(button.AccessibleDescription()));
        }
        if (property == ui::Property::Caption || property == ui::Property::Font || property == ui::Property::Geometry)
            fitCaption(*widget, button.GetFont());
    });
    return widget;
}

QWidget* WidgetFactory::createCheckBox(ui::CheckBox& box, QWidget* parent) {
    auto* widget = new QCheckBox(parent);
    // Any change of state the model did not make is the user's: a click, the space bar, a screen
    // reader's toggle. Qt has already flipped its own state; the model decides, and the widget
    // shows its decision.
    QObject::connect(widget, &QCheckBox::stateChanged, widget, [widget, &box] {
        box.Toggle();
        const QSignalBlocker blocker(widget);
        widget->setCheckState(toCheckState(box.Value()));
    });
    bind(box, widget, true, [widget, &box](ui::Property property) {
        if (property == ui::Property::Value) widget->setCheckState(toCheckState(box.Value()));
        if (property == ui::Property::Caption) widget->setText(toQString(box.Caption()));
    });
    return widget;
}

QWidget* WidgetFactory::createOptionButton(ui::OptionButton& option, QWidget* parent) {
    auto* widget = new QRadioButton(parent);
    // The model keeps the group exclusive; Qt's own exclusivity would fight it.
    widget->setAutoExclusive(false);
    // Any change of state the model did not make is the user's (see the check box); turning the
    // selected one off is refused, as a click on it does nothing.
    QObject::connect(widget, &QRadioButton::toggled, widget, [widget, &option] {
        option.Select();
        const QSignalBlocker blocker(widget);
        widget->setChecked(option.Value());
    });
    bind(option, widget, true, [widget, &option](ui::Property property) {
        if (property == ui::Property::Value) widget->setChecked(option.Value());
        if (property == ui::Property::Caption) widget->setText(toQString(option.Caption()));
    });
    return widget;
}

QWidget* WidgetFactory::createComboBox(ui::ComboBox& combo, QWidget* parent) {
    auto* widget = new ComboBoxWidget(parent);
    widget->setMaxVisibleItems(16);
    // Every selection the model did not make is the user's: the list, the arrow keys, the wheel,
    // a screen reader.
    QObject::connect(widget, &QComboBox::currentIndexChanged, widget, [widget, &combo](int index) {
        combo.setListIndex(index);
        const QSignalBlocker blocker(widget);
        widget->setCurrentIndex(combo.ListIndex());
    });
    // Qt tells the reader of a new item only while the list is open.
    QObject::connect(widget, &QComboBox::currentIndexChanged, widget, [widget] {
        if (!widget->view()->isVisible()) announceListValue(*widget);
    });
    bind(combo, widget, false, [widget, &combo](ui::Property property) {
        if (property == ui::Property::Items) {
            widget->clear();
            for (const std::string& item : combo.Items()) widget->addItem(toQString(item));
        }
        if (property == ui::Property::Items || property == ui::Property::Value)
            widget->setCurrentIndex(combo.ListIndex());
    });
    return widget;
}

QWidget* WidgetFactory::createTextBox(ui::TextBox& text, QWidget* parent) {
    auto* widget = new TextBoxEdit(text, parent);
    // Every text the model did not set is the user's: typing, pasting, undo, a screen reader's text.
    QObject::connect(widget, &QLineEdit::textChanged, widget, [widget, &text](const QString& typed) {
        text.Type(typed.toStdString());
        const QString shown = toQString(text.Text());
        if (shown == widget->text()) return;
        const QSignalBlocker blocker(widget);
        widget->setText(shown);
    });
    bind(text, widget, false, [widget, &text](ui::Property property) {
        switch (property) {
            case ui::Property::Value:
                // Only a real difference is set, so the caret stays where the user is typing.
                if (widget->text() != toQString(text.Text())) widget->setText(toQString(text.Text()));
                break;
            case ui::Property::Locked:
                widget->setReadOnly(text.Locked());
                ReadoutAnnouncer::watch(widget, text.Locked());
                break;
            case ui::Property::Appearance:
                widget->setAlignment(toQt(text.GetAlignment()) | Qt::AlignVCenter);
                widget->setFrame(text.Border());
                break;
            default:
                break;
        }
    });
    return widget;
}

QWidget* WidgetFactory::createLabel(ui::Label& label, QWidget* parent) {
    auto* widget = new QLabel(parent);
    widget->setTextFormat(Qt::PlainText);
    widget->setWordWrap(true);
    bind(label, widget, true, [widget, &label](ui::Property property) {
        if (property == ui::Property::Caption) {
            widget->setText(withoutAccessKeys(label.Caption()));
            // A label's text is what it says: an emptied read-out is spoken empty, not as it was.
            if (label.AccessibleName().empty()) widget->setAccessibleName(withoutAccessKeys(label.Caption()));
        }
        if (property != ui::Property::Appearance) return;
        // A sunken label is a read-out: framed, its text centred vertically.
        widget->setFrameStyle(label.Sunken() ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
        ReadoutAnnouncer::watch(widget, label.Sunken());
        widget->setAlignment(toQt(label.GetAlignment()) | (label.Sunken() ? Qt::AlignVCenter : Qt::AlignTop));
    });
    return widget;
}

QWidget* WidgetFactory::createFrame(ui::Frame& frame, QWidget* parent) {
    auto* widget = new QGroupBox(parent);
    bind(frame, widget, true, [widget, &frame](ui::Property property) {
        if (property == ui::Property::Appearance) {
            QStyle* style = frame.Border() ? QApplication::style() : borderlessFrameStyle();
            if (widget->style() != style) widget->setStyle(frame.Border() ? nullptr : style);
        }
        if (property != ui::Property::Caption && property != ui::Property::Appearance) return;
        widget->setTitle(frame.Border() ? toQString(frame.Caption()) : QString());
    });
    return widget;
}

QWidget* WidgetFactory::createProgressBar(ui::ProgressBar& bar, QWidget* parent) {
    auto* widget = new QProgressBar(parent);
    widget->setTextVisible(false);
    bind(bar, widget, false, [widget, &bar](ui::Property property) {
        if (property == ui::Property::Range) widget->setRange(bar.Min(), std::max(bar.Min(), bar.Max()));
        if (property == ui::Property::Range || property == ui::Property::Value) widget->setValue(bar.Value());
    });
    return widget;
}

QWidget* WidgetFactory::createStatusBar(ui::StatusBar& bar) {
    QStatusBar* widget = m_window.statusBar();
    // Fixed windows cannot be resized, and a resizable one is resized by its frame; a grip would
    // only cover the end of the status text.
    widget->setSizeGripEnabled(false);
    auto* text = new QLabel(widget);
    text->setObjectName(QStringLiteral("SimpleText"));
    text->setTextFormat(Qt::PlainText);
    widget->addWidget(text, 1);
    auto* notice = new QLabel(widget);
    notice->setObjectName(QStringLiteral("Notice"));
    notice->setTextFormat(Qt::PlainText);
    widget->addPermanentWidget(notice);
    auto* permanent = new QLabel(widget);
    permanent->setObjectName(QStringLiteral("PermanentText"));
    permanent->setTextFormat(Qt::PlainText);
    permanent->setVisible(false);
    widget->addPermanentWidget(permanent);
    bind(bar, widget, false, [widget, text, notice, permanent, &bar](ui::Property property) {
        if (property == ui::Property::Value) {
            permanent->setText(toQString(bar.PermanentText()));
            permanent->setVisible(!bar.PermanentText().empty());
        }
        if (property != ui::Property::Caption) return;
        text->setText(toQString(bar.SimpleText()));
        notice->setText(toQString(bar.Notice()));
        notice->setAccessibleName(toQString(bar.Notice()));
        const std::string both = bar.Notice().empty() ? bar.SimpleText() : bar.SimpleText() + "  " + bar.Notice();
        widget->setAccessibleName(toQString(both));
    });
    return widget;
}

}  // namespace quarnix
