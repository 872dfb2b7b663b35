#include "platform/qt/form_view.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/qt/form_window.h"
#include "platform/qt/menu_binding.h"
#include "platform/qt/qt_timer_binding.h"
#include "platform/qt/widget_factory.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/option_button.h"
#include "platform/ui/timer.h"

namespace quarnix {

namespace {

// How far a label may reach past the control it names (twips), a pixel or four of slack.
constexpr int kLabelSlack = 60;
// A label above a control names it only when this close (twips).
constexpr int kLabelAboveReach = 600;

bool fixedSize(ui::BorderStyle style) { return style != ui::BorderStyle::Sizable; }

Qt::WindowFlags windowFlags(const ui::Form& form) {
    const ui::BorderStyle style = form.GetBorderStyle();
    Qt::WindowFlags flags = Qt::Window;
    if (style == ui::BorderStyle::FixedDialog) flags = Qt::Dialog;
    // Tested after the dialog style and replaces it: a FixedDialog kept out of the taskbar becomes
    // a tool window.
    if (style == ui::BorderStyle::FixedToolWindow || !form.ShowInTaskbar()) flags = Qt::Tool;
    if (style == ui::BorderStyle::None) return flags | Qt::FramelessWindowHint;
    // CustomizeWindowHint switches off Qt's default title bar hints, so each button has to be
    // asked for here.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const bool plainWindow = style == ui::BorderStyle::FixedSingle || style == ui::BorderStyle::Sizable;
    if (plainWindow && form.MinButton()) flags |= Qt::WindowMinimizeButtonHint;
    // A fixed-size window has nothing to maximise to.
    if (style == ui::BorderStyle::Sizable && form.MaxButton()) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// What a window manager's frame adds around a window not yet shown: a title bar and thin borders.
constexpr int kFrameAllowanceWidth = 8;
constexpr int kFrameAllowanceHeight = 32;
// How long after the first show the window manager has framed a window.
constexpr int kFrameSettleMs = 250;

// Reports the client's new size; the layout follows it.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QObject* parent, std::function<void()> resized) : QObject(parent), m_resized(std::move(resized)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) m_resized();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_resized;
};

// Ranges are half-open: 0 to 100 and 100 to 200 only touch and do not overlap.
bool overlaps(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// The label that names a control without a caption: the nearest one to its left on the same row,
// else the nearest one just above it, within the same container.
const ui::Label* labelBeside(const ui::Control& control, const ui::Container& container) {
    const ui::Geometry& c = control.GetGeometry();
    const ui::Label* left = nullptr;
    const ui::Label* above = nullptr;
    for (const ui::Control* sibling : container.Children()) {
        if (sibling->Kind() != ui::ControlKind::Label || sibling->Caption().empty()) continue;
        const ui::Geometry& l = sibling->GetGeometry();
        const int right = l.left + l.width;
        const int bottom = l.top + l.height;
        // For a control at left 1000, a label may end at 1060 at the furthest, but must itself
        // begin before 1000.
        if (right <= c.left + kLabelSlack && l.left < c.left && overlaps(l.top, bottom, c.top, c.top + c.height)) {
            // The label reaching furthest right is the nearest; on a tie the first child stays.
            if (!left || right > left->Left() + left->Width()) left = static_cast<const ui::Label*>(sibling);
        } else if (bottom <= c.top + kLabelSlack && c.top - bottom <= kLabelAboveReach &&
                   overlaps(l.left, right, c.left, c.left + c.width)) {
            // For a control at top 900, the label's bottom lies between 300 and 960, and the
            // lowest one wins.
            if (!above || bottom > above->Top() + above->Height()) above = static_cast<const ui::Label*>(sibling);
        }
    }
    return left ? left : above;
}

bool namedByLabel(ui::ControlKind kind) {
    switch (kind) {
        case ui::ControlKind::Label:
        case ui::ControlKind::Frame:
        case ui::ControlKind::Form:
        case ui::ControlKind::Timer:
        case ui::ControlKind::LineOverlay:
        case ui::ControlKind::StatusBar:
            return false;
        default:
            return true;
    }
}

}  // namespace

FormView::FormView(ui::Form& form) : m_form(form), m_scale(TwipsScale::fromScreen()) { buildWindow(); }

// Defined here, where FormWindow and WidgetFactory are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
FormView::~FormView() = default;

QMainWindow* FormView::window() const { return m_window.get(); }

QWidget* FormView::widget(const std::string& objectName) const {
    if (objectName == m_form.ObjectName()) return m_window.get();
    auto found = m_widgets.find(objectName);
    return found == m_widgets.end() ? nullptr : found->second.data();
}

QTimer* FormView::timer(const std::string& objectName) const {
    auto found = m_timers.find(objectName);
    // The map entry outlives a deleted binding, but its QPointer then reads null.
    return found == m_timers.end() || !found->second ? nullptr : &found->second->timer();
}

QAction* FormView::menuAction(const std::string& path) const {
    // Looked up with findChild because QMainWindow::menuBar() would create an empty bar for a form
    // without a menu.
    QMenuBar* bar = m_window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    return bar ? findMenuAction(*bar, path) : nullptr;
}

void FormView::buildWindow() {
    m_window = std::make_unique<FormWindow>(m_form, windowFlags(m_form));
    m_window->setObjectName(toQString(m_form.ObjectName()));
    auto* client = new QWidget(m_window.get());
    client->setObjectName(QStringLiteral("client"));
    m_window->setCentralWidget(client);
    m_client = client;
    if (!m_form.MenuBar().Items().empty()) buildMenuBar(m_form.MenuBar(), *m_window->menuBar());
    m_factory = std::make_unique<WidgetFactory>(m_scale, *m_window);
    if (m_form.Layout()) {
        ensureScrolling();
        client->installEventFilter(new ResizeWatcher(client, [this] { clientResized(); }));
    }
    buildChildren(m_form, client);
    nameByLabels(m_form);
    orderTabStops();
    for (auto property : {ui::Property::Caption, ui::Property::Colors, ui::Property::Font, ui::Property::Enabled,
                          ui::Property::Geometry})
        onFormChanged(property);
    m_form.AddObserver([this, window = QPointer<FormWindow>(m_window.get())](ui::Control&, ui::Property property) {
        if (window) onFormChanged(property);
    });
    if (m_form.Visible()) showForm();
}

// Walks the control tree depth first, each container's widget becoming the parent of its
// children's widgets. A control the factory makes no widget for is skipped together with its
// children. Object names must be unique across the form, since a later control of the same name
// replaces the earlier entry.
void FormView::buildChildren(ui::Container& container, QWidget* parent) {
    for (ui::Control* child : container.Children()) {
        if (child->Kind() == ui::ControlKind::Timer) {
            m_timers[child->ObjectName()] = new QtTimerBinding(static_cast<ui::Timer&>(*child), m_window.get());
            continue;
        }
        QWidget* widget = m_factory->create(*child, parent);
        if (!widget) continue;
        m_widgets[child->ObjectName()] = widget;
        if (auto* inner = dynamic_cast<ui::Container*>(child)) buildChildren(*inner, widget);
    }
}

// Runs after buildChildren, since it needs the finished widgets. Each container is searched on its
// own, so a label inside a frame never names a control outside it.
void FormView::nameByLabels(ui::Container& container) {
    for (ui::Control* child : container.Children()) {
        if (auto* inner = dynamic_cast<ui::Container*>(child)) nameByLabels(*inner);
        if (!namedByLabel(child->Kind()) || !child->Caption().empty() || !child->AccessibleName().empty()) continue;
        const ui::Label* label = labelBeside(*child, container);
        QPointer<QWidget> widget = this->widget(child->ObjectName());
        if (!label || !widget) continue;
        widget->setAccessibleName(withoutAccessKeys(label->Caption()));
        // The label's text may change later (units, channel names): the name follows it.
        const_cast<ui::Label*>(label)->AddObserver([widget, child](ui::Control& source, ui::Property property) {
            if (widget && property == ui::Property::Caption && child->Caption().empty() &&
                child->AccessibleName().empty())
                widget->setAccessibleName(withoutAccessKeys(source.Caption()));
        });
    }
}

std::vector<QWidget*> FormView::tabStops() const {
    std::vector<QWidget*> stops;
    // A list's drop-down is a window of its own: its widgets are not this window's stops.
    auto add = [this, &stops](QWidget* widget) {
        // Keeps the first mention only, so the form's tab order wins over the order of creation.
        // Controls without a widget arrive as null and drop out.
        if (widget && widget->window() == m_window.get() && (widget->focusPolicy() & Qt::TabFocus) &&
            std::find(stops.begin(), stops.end(), widget) == stops.end())
            stops.push_back(widget);
    };
    for (const ui::Control* control : m_form.TabOrder()) add(widget(control->ObjectName()));
    for (QWidget* widget : m_client->findChildren<QWidget*>()) add(widget);
    return stops;
}

void FormView::orderTabStops() {
    if (m_form.TabOrder().empty()) return;
    const std::vector<QWidget*> stops = tabStops();
    // Links pairs from first to last, (A, B) then (B, C). Each call moves its second widget behind
    // the first, so another order could break links already made.
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

namespace {

// An option button that is not the selected one of its group yields to the selected one: focus
// arriving in a group lands on its choice, as a reader says "selected".
const ui::Control* selectedOption(const ui::Control* control) {
    if (control->Kind() != ui::ControlKind::OptionButton || static_cast<const ui::OptionButton*>(control)->Value())
        return control;
    for (const ui::Control* sibling : control->Parent()->Children())
        if (sibling->Kind() == ui::ControlKind::OptionButton && sibling->Enabled() &&
            static_cast<const ui::OptionButton*>(sibling)->Value())
            return sibling;
    return control;
}

void collectControls(const ui::Container& container, std::vector<const ui::Control*>& out) {
    for (const ui::Control* child : container.Children()) {
        out.push_back(child);
        if (auto* inner = dynamic_cast<const ui::Container*>(child)) collectControls(*inner, out);
    }
}

}  // namespace

void FormView::focusFirstStop() {
    if (m_window->focusWidget()) return;
    // Without a tab order of its own the form is visited in the order of declaration.
    std::vector<const ui::Control*> stops(m_form.TabOrder().begin(), m_form.TabOrder().end());
    if (stops.empty()) collectControls(m_form, stops);
    for (const ui::Control* stop : stops) {
        const ui::Control* control = selectedOption(stop);
        QWidget* first = widget(control->ObjectName());
        if (first && first->isEnabled() && first->isVisibleTo(m_window.get()) &&
            (first->focusPolicy() & Qt::TabFocus)) {
            first->setFocus(Qt::TabFocusReason);
            // The style marks the focus only after a key moved it; a keyboard user must see where it starts.
            m_window->setAttribute(Qt::WA_KeyboardFocusChange);
            return;
        }
    }
}

void FormView::onFormChanged(ui::Property property) {
    switch (property) {
        case ui::Property::Visible:
            if (m_form.Visible())
                showForm();
            else
                m_window->hide();
            break;
        case ui::Property::Caption:
            m_window->setWindowTitle(toQString(m_form.Caption()));
            break;
        case ui::Property::Colors:
            applyColors(*m_client, m_form, true);
            break;
        case ui::Property::Font:
            applyFont(*m_window, m_form.GetFont());
            break;
        case ui::Property::Enabled:
            m_window->setEnabled(m_form.Enabled());
            break;
        case ui::Property::Geometry:
            // Before the first show the position is left to showForm. A centred form is resized
            // without being moved, so it stays where the user dragged it.
            applyFormGeometry(m_shownOnce && !m_form.CenterOnScreen());
            break;
        default:
            break;
    }
}

QSize FormView::clientSize() const {
    // The form's size holds its menu bar and its status bar, which Qt keeps outside the client
    // area; yet the client never gets smaller than what its controls need.
    const int height = m_scale.toPixelsY(m_form.Height()) - barsHeight();
    int needed = 0;
    for (const ui::Control* child : m_form.Children())
        if (child->Kind() != ui::ControlKind::StatusBar && child->Kind() != ui::ControlKind::Timer)
            needed = std::max(needed, m_scale.toPixelsY(child->Top() + child->Height()));
    return QSize(m_scale.toPixelsX(m_form.Width()), std::max(height, needed));
}

QSize FormView::roomOnScreen() const {
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize room = screen->availableGeometry().size();
    const QSize frame = m_window->isVisible() ? m_window->frameGeometry().size() - m_window->geometry().size()
                                              : QSize(kFrameAllowanceWidth, kFrameAllowanceHeight);
    room -= frame.expandedTo(QSize(0, 0));
    room.rheight() -= barsHeight();
    return room.expandedTo(QSize(100, 100));
}

int FormView::barsHeight() const {
    int height = 0;
    if (QMenuBar* bar = m_window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        height += bar->sizeHint().height();
    if (QStatusBar* bar = m_window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        height += bar->sizeHint().height();
    return height;
}

void FormView::ensureScrolling() {
    if (m_scroll) return;
    auto* scroll = new QScrollArea(m_window.get());
    scroll->setObjectName(QStringLiteral("clientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control; the scroll bars follow the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    QWidget* client = m_window->takeCentralWidget();
    scroll->setWidget(client);
    m_window->setCentralWidget(scroll);
    m_scroll = scroll;
}

void FormView::clientResized() {
    m_form.Resize(static_cast<int>(std::lround(m_client->width() * m_scale.twipsPerPixelX())),
                  static_cast<int>(std::lround(m_client->height() * m_scale.twipsPerPixelY())));
}

void FormView::applyFixedGeometry() {
    const QSize client = clientSize();
    m_client->setFixedSize(client);
    const QSize room = roomOnScreen();
    if (client.width() > room.width() || client.height() > room.height()) {
        ensureScrolling();
        m_scroll->setWidgetResizable(false);
        // Room for the scroll bars that now show.
        const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        m_scroll->setFixedSize((client + QSize(bar, bar)).boundedTo(room));
    } else if (m_scroll) {
        m_scroll->setFixedSize(client);
    }
    m_window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_window->adjustSize();
}

void FormView::applyLayoutGeometry(bool place) {
    const ui::Size least = m_form.Layout()->MinimumSize();
    const QSize leastClient(m_scale.toPixelsX(least.width), m_scale.toPixelsY(least.height));
    const QSize room = roomOnScreen();
    m_client->setMinimumSize(leastClient);
    m_scroll->setMinimumSize(leastClient.boundedTo(room));
    if (!place) return;
    const QSize client = clientSize().expandedTo(leastClient).boundedTo(room);
    m_window->resize(client + QSize(0, barsHeight()));
    m_openedSize = m_window->size();
}

void FormView::fitToFrame() {
    // Only a window still at the size it was opened at: the user, or the kept size, has the last word.
    if (m_window->size() != m_openedSize || m_window->isMaximized() || m_window->isFullScreen()) return;
    QScreen* screen = m_window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize frame = m_window->frameGeometry().size() - m_window->geometry().size();
    const QSize client = clientSize().boundedTo(area.size() - frame - QSize(0, barsHeight()));
    m_window->resize(client.expandedTo(m_client->minimumSize().boundedTo(client)) + QSize(0, barsHeight()));
    m_openedSize = m_window->size();
    const QRect framed = m_window->frameGeometry();
    if (framed.top() < area.top() || framed.bottom() > area.bottom())
        m_window->move(framed.left(), std::max(area.top(), area.bottom() + 1 - framed.height()));
}

void FormView::applyFormGeometry(bool place) {
    if (m_form.Layout()) {
        applyLayoutGeometry(place);
    } else if (fixedSize(m_form.GetBorderStyle())) {
        applyFixedGeometry();
    } else {
        m_client->setMinimumSize(clientSize());
        m_window->adjustSize();
    }
    if (!place) return;
    if (!m_form.CenterOnScreen()) {
        m_window->move(m_scale.toPixelsX(m_form.Left()), m_scale.toPixelsY(m_form.Top()));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame's corner is placed: centred with the frame it will get, and never above or left
        // of the screen's area, so a window as tall as the screen keeps its title bar on it.
        const QRect area = screen->availableGeometry();
        const QSize framed =
            m_window->size() + (m_window->isVisible() ? m_window->frameGeometry().size() - m_window->geometry().size()
                                                      : QSize(kFrameAllowanceWidth, kFrameAllowanceHeight));
        const QPoint corner = area.center() - QPoint(framed.width() / 2, framed.height() / 2);
        m_window->move(std::max(corner.x(), area.left()), std::max(corner.y(), area.top()));
    }
}

void FormView::showForm() {
    if (m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    // Flags and modality can only change while the window is hidden; the border style may have
    // been set after the view was built.
    const Qt::WindowFlags flags = windowFlags(m_form);
    if (m_window->windowFlags() != flags) m_window->setWindowFlags(flags);
    // Placed on the first show; later shows keep where the user left the window.
    applyFormGeometry(!m_shownOnce);
    m_window->setWindowModality(m_form.Modal() ? Qt::ApplicationModal : Qt::NonModal);
    const bool first = !m_shownOnce;
    m_shownOnce = true;
    m_window->show();
    // The window manager's frame is known only once it has framed the window.
    if (first && m_form.Layout()) QTimer::singleShot(kFrameSettleMs, m_window.get(), [this] { fitToFrame(); });
    focusFirstStop();
    m_window->raise();
    m_window->activateWindow();
}

}  // namespace quarnix
