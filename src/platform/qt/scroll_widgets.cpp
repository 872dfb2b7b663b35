// The scroll bar and up/down widgets of WidgetFactory.
#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <memory>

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

QWidget* WidgetFactory::createScrollBar(ui::ScrollBar& bar, QWidget* parent) {
    const Qt::Orientation orientation =
        bar.GetOrientation() == ui::Orientation::Vertical ? Qt::Vertical : Qt::Horizontal;
    auto* widget = new QScrollBar(orientation, parent);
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
        if (property == ui::Property::Caption && !bar.Caption().empty())
            widget->setAccessibleName(toQString(bar.Caption()));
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

}  // namespace

// An up/down spinner: two arrow buttons, stacked when the control is taller than wide, else side by
// side with the down arrow on the left. The buttons are named "Up" and "Down".
QWidget* WidgetFactory::createUpDown(ui::UpDown& upDown, QWidget* parent) {
    auto* widget = new QWidget(parent);
    const bool vertical = upDown.Height() >= upDown.Width();
    auto* layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* up = arrowButton(widget, vertical ? Qt::UpArrow : Qt::RightArrow, "Up");
    QToolButton* down = arrowButton(widget, vertical ? Qt::DownArrow : Qt::LeftArrow, "Down");
    if (vertical) {
        layout->addWidget(up);
        layout->addWidget(down);
    } else {
        layout->addWidget(down);
        layout->addWidget(up);
    }
    QObject::connect(up, &QToolButton::clicked, widget, [&upDown] { upDown.Up(); });
    QObject::connect(down, &QToolButton::clicked, widget, [&upDown] { upDown.Down(); });
    bind(upDown, widget, false, [widget, &upDown](ui::Property property) {
        if (property == ui::Property::Caption && !upDown.Caption().empty())
            widget->setAccessibleName(toQString(upDown.Caption()));
    });
    return widget;
}

}  // namespace quarnix
