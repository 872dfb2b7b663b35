// The scroll bar and up/down widgets of WidgetFactory.
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

#include "platform/qt/control_widgets.h"
#include "platform/qt/focus_frame.h"
#include "platform/qt/widget_factory.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/up_down.h"

namespace quarnix {

namespace {

// Qt wants Min <= Max. A bar whose Min end holds the larger number (a vertical bar running from
// 10000 at the top to 0 at the bottom) is shown mirrored; the mapping is its own inverse.
int mirrored(const ui::ScrollBar& bar, int value) {
    return bar.Min() <= bar.Max() ? value : bar.Min() + bar.Max() - value;
}

void showRange(QScrollBar& widget, const ui::ScrollBar& bar) {
    widget.setRange(std::min(bar.Min(), bar.Max()), std::max(bar.Min(), bar.Max()));
    widget.setSingleStep(bar.SmallChange());
    widget.setPageStep(std::max(1, bar.LargeChange()));
    widget.setValue(mirrored(bar, bar.Value()));
}

// A flat scroll bar: a plain track, a plain thumb and plain arrow buttons, without bevels or
// gradients. Only the drawing differs; the parts sit where the desktop style puts them, so the bar
// responds to the mouse like any other.
class FlatScrollBarStyle : public QProxyStyle {
public:
    explicit FlatScrollBarStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const QPalette& palette = bar->palette;
        const bool enabled = bar->state & State_Enabled;
        painter->save();
        painter->fillRect(bar->rect, palette.color(QPalette::Midlight));
        if (enabled && bar->minimum != bar->maximum) {
            const QRect thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget);
            painter->fillRect(thumb, palette.color(pressed(*bar, SC_ScrollBarSlider) ? QPalette::Dark : QPalette::Mid));
        }
        const bool vertical = bar->orientation == Qt::Vertical;
        drawArrow(*bar, SC_ScrollBarSubLine, vertical ? PE_IndicatorArrowUp : PE_IndicatorArrowLeft, painter, widget);
        drawArrow(*bar, SC_ScrollBarAddLine, vertical ? PE_IndicatorArrowDown : PE_IndicatorArrowRight, painter,
                  widget);
        painter->restore();
    }

private:
    static bool pressed(const QStyleOptionSlider& bar, SubControl part) {
        return (bar.activeSubControls & part) && (bar.state & State_Sunken);
    }

    void drawArrow(const QStyleOptionSlider& bar, SubControl part, PrimitiveElement arrow, QPainter* painter,
                   const QWidget* widget) const {
        const QRect button = subControlRect(CC_ScrollBar, &bar, part, widget);
        if (button.isEmpty()) return;
        painter->fillRect(button, bar.palette.color(pressed(bar, part) ? QPalette::Mid : QPalette::Button));
        QStyleOption option;
        option.QStyleOption::operator=(bar);
        option.rect = button.adjusted(2, 2, -2, -2);
        option.state &= ~State_Sunken;
        proxy()->drawPrimitive(arrow, &option, painter, widget);
    }
};

QStyle* flatScrollBarStyle() {
    static QPointer<QStyle> style;
    if (!style) style = new FlatScrollBarStyle(QApplication::style()->name());
    return style.data();
}

// Runs the model's user action for one of Qt's slider actions. Qt's "add" moves towards the bottom
// or right end, which is always the model's Max end.
void runAction(ui::ScrollBar& bar, QScrollBar& widget, int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            bar.StepSmall(1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            bar.StepSmall(-1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            bar.StepLarge(1);
            break;
        case QAbstractSlider::SliderPageStepSub:
            bar.StepLarge(-1);
            break;
        case QAbstractSlider::SliderToMinimum:
            bar.setValue(bar.Min());
            break;
        case QAbstractSlider::SliderToMaximum:
            bar.setValue(bar.Max());
            break;
        case QAbstractSlider::SliderMove:
            // A wheel turn is a move too, but not a drag: it changes the value at once.
            if (widget.isSliderDown())
                bar.DragTo(mirrored(bar, widget.sliderPosition()));
            else if (bar.Enabled())
                bar.setValue(mirrored(bar, widget.sliderPosition()));
            break;
        default:
            break;
    }
}

}  // namespace

void ScrollBarWidget::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    drawFocusFrame(painter, rect(), palette());
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* event) {
    // Qt's own mapping turns the horizontal arrows round on a scroll bar. "Sub" is the top or left.
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            triggerAction(SliderSingleStepSub);
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            triggerAction(SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            triggerAction(SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            triggerAction(SliderPageStepAdd);
            break;
        case Qt::Key_Home:
            triggerAction(SliderToMinimum);
            break;
        case Qt::Key_End:
            triggerAction(SliderToMaximum);
            break;
        default:
            QScrollBar::keyPressEvent(event);
            return;
    }
    event->accept();
}

QWidget* WidgetFactory::createScrollBar(ui::ScrollBar& bar, QWidget* parent) {
    const Qt::Orientation orientation =
        bar.GetOrientation() == ui::Orientation::Vertical ? Qt::Vertical : Qt::Horizontal;
    auto* widget = new ScrollBarWidget(bar, orientation, parent);
    // A tab stop: the arrow keys and Page Up/Down step it by its small and large change.
    widget->setFocusPolicy(Qt::StrongFocus);
    // While a slider action runs, Qt's own value change that follows it is not a second user action.
    auto inAction = std::make_shared<bool>(false);
    QObject::connect(widget, &QScrollBar::actionTriggered, widget, [widget, &bar, inAction](int action) {
        *inAction = true;
        runAction(bar, *widget, action);
        // Qt applies this position once the action returns: the model's value, whatever it decided.
        widget->setSliderPosition(mirrored(bar, bar.Value()));
        *inAction = false;
    });
    QObject::connect(widget, &QScrollBar::valueChanged, widget, [widget, &bar, inAction](int value) {
        if (*inAction) return;
        // Someone set the widget's value directly (automation): that is a set from code.
        bar.setValue(mirrored(bar, value));
        if (widget->value() == mirrored(bar, bar.Value())) return;
        const QSignalBlocker blocker(widget);
        widget->setValue(mirrored(bar, bar.Value()));
    });
    QObject::connect(widget, &QScrollBar::sliderReleased, widget, [&bar] { bar.EndDrag(); });
    bind(bar, widget, false, [widget, &bar](ui::Property property) {
        if (property == ui::Property::Range || property == ui::Property::Value) showRange(*widget, bar);
        if (property != ui::Property::Appearance) return;
        QStyle* style = bar.Flat() ? flatScrollBarStyle() : QApplication::style();
        if (widget->style() != style) widget->setStyle(bar.Flat() ? style : nullptr);
    });
    return widget;
}

namespace {

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(QLatin1String(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return button;
}

// One wheel notch is 120 eighths of a degree.
constexpr int kWheelNotch = 120;

}  // namespace

// Stacked when the control is taller than wide, else side by side with the down arrow on the left.
// A two-pixel margin leaves room for the focus frame.
UpDownWidget::UpDownWidget(ui::UpDown& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    const bool vertical = model.Height() >= model.Width();
    auto* layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    QToolButton* up = arrowButton(this, vertical ? Qt::UpArrow : Qt::RightArrow, "Up");
    QToolButton* down = arrowButton(this, vertical ? Qt::DownArrow : Qt::LeftArrow, "Down");
    layout->addWidget(vertical ? up : down);
    layout->addWidget(vertical ? down : up);
    QObject::connect(up, &QToolButton::clicked, this, [&model] { model.Up(); });
    QObject::connect(down, &QToolButton::clicked, this, [&model] { model.Down(); });
}

void UpDownWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right:
            m_model.Up();
            break;
        case Qt::Key_Down:
        case Qt::Key_Left:
            m_model.Down();
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void UpDownWidget::wheelEvent(QWheelEvent* event) {
    m_wheelAngle += event->angleDelta().y();
    for (; m_wheelAngle >= kWheelNotch; m_wheelAngle -= kWheelNotch) m_model.Up();
    for (; m_wheelAngle <= -kWheelNotch; m_wheelAngle += kWheelNotch) m_model.Down();
    event->accept();
}

void UpDownWidget::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    drawFocusFrame(painter, rect(), palette());
}

void UpDownWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void UpDownWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

QWidget* WidgetFactory::createUpDown(ui::UpDown& upDown, QWidget* parent) {
    auto* widget = new UpDownWidget(upDown, parent);
    // A plain widget tells the reader nothing of itself: the new value is told here.
    bind(upDown, widget, false, [widget, &upDown](ui::Property property) {
        if (property != ui::Property::Value || !QAccessible::isActive()) return;
        QAccessibleValueChangeEvent event(widget, upDown.Value());
        QAccessible::updateAccessibility(&event);
    });
    return widget;
}

}  // namespace quarnix
