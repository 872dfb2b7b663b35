#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "../platform/qt_test_app.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix::test {
namespace {

// The cursor lines lie on the plot by design; timers have no widget.
bool checked(const ui::Control& control) {
    return control.Kind() != ui::ControlKind::LineOverlay && control.Kind() != ui::ControlKind::Timer &&
           control.Kind() != ui::ControlKind::StatusBar;
}

std::string name(const QWidget& widget) { return widget.objectName().toStdString(); }

// A caption that the widget cannot show whole, or an empty string.
std::string clippedText(const QWidget& widget) {
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty()) return {};
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->sizeHint().width() <= label->width();
        return fits ? std::string() : label->text().toStdString();
    }
    if (auto* button = qobject_cast<const QPushButton*>(&widget)) {
        const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text()) + 4;
        return needed <= button->width() ? std::string() : button->text().toStdString();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->sizeHint().width() <= button->width() ? std::string() : button->text().toStdString();
    if (auto* combo = qobject_cast<const QComboBox*>(&widget))
        return combo->sizeHint().width() <= combo->width() ? std::string() : combo->currentText().toStdString();
    return {};
}

// Visible siblings in one group must not share pixels, must stay inside their group (below its
// title), and must show their whole caption.
void checkContainer(const FormView& view, const ui::Container& container, std::vector<std::string>& faults) {
    std::vector<QWidget*> shown;
    for (const ui::Control* child : container.Children()) {
        if (!checked(*child)) continue;
        QWidget* widget = view.widget(child->ObjectName());
        if (!widget || !widget->isVisibleTo(view.window())) continue;
        shown.push_back(widget);
        if (auto* group = qobject_cast<QGroupBox*>(widget->parentWidget())) {
            if (!group->contentsRect().contains(widget->geometry()))
                faults.push_back(name(*widget) + " leaves the inside of " + name(*group) +
                                 QString(" %1,%2 %3x%4 in %5,%6 %7x%8")
                                     .arg(widget->x())
                                     .arg(widget->y())
                                     .arg(widget->width())
                                     .arg(widget->height())
                                     .arg(group->contentsRect().x())
                                     .arg(group->contentsRect().y())
                                     .arg(group->contentsRect().width())
                                     .arg(group->contentsRect().height())
                                     .toStdString());
        } else if (!widget->parentWidget()->rect().contains(widget->geometry())) {
            faults.push_back(name(*widget) + " leaves " + name(*widget->parentWidget()));
        }
        if (std::string text = clippedText(*widget); !text.empty())
            faults.push_back(name(*widget) + " cuts \"" + text + "\"");
        if (auto* inner = dynamic_cast<const ui::Container*>(child)) checkContainer(view, *inner, faults);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults.push_back(name(*shown[i]) + " overlaps " + name(*shown[j]));
}

struct PanelState {
    const char* name;
    std::function<void(MainPanel&)> apply;
};

// The rendered window in the states that show other controls or longer texts: nothing overlaps,
// nothing leaves its group, no caption is cut, and the window is its fixed size.
TEST(MainPanelFit, NoWidgetOverlapsAnotherOrCutsItsText) {
    QtTestApp();
    ProgramRig rig;
    MainPanel& mp = rig.prog().MainPanel;
    FormView view(mp);
    mp.Init();
    mp.Show();
    QApplication::processEvents();
    EXPECT_EQ(view.window()->size(), QSize(1022, 633));

    auto check = [&](const std::string& state) {
        QApplication::processEvents();
        std::vector<std::string> faults;
        checkContainer(view, mp, faults);
        for (const std::string& fault : faults) ADD_FAILURE() << state << ": " << fault;
    };
    // Each time base has its own sample-rate, delay and position texts.
    auto everyTimeBase = [&](const std::string& mode) {
        for (int i = 0; i < mp.TimeBase.ListCount(); ++i) {
            mp.TimeBase.setListIndex(i);
            mp.HorPos.setValue(mp.HorPos.Max());
            mp.Delay.setValue(mp.Delay.Max());
            check(mode + " " + mp.TimeBase.List(i));
        }
    };
    const PanelState states[] = {
        {"idle", [](MainPanel&) {}},
        {"cursors and averaging",
         [](MainPanel& panel) {
             panel.Cursors.setValue(1);
             panel.AcqAvg.setListIndex(6);
         }},
        {"probes 1:10", [](MainPanel& panel) { panel.Attenuation[1].setListIndex(1); }},
        {"spectrum", [](MainPanel& panel) { panel.DoFFT.setValue(1); }},
    };
    for (const PanelState& state : states) {
        state.apply(mp);
        check(state.name);
    }
    mp.DoFFT.setValue(0);
    everyTimeBase("scope");
    mp.PreTriggerMode.setValue(1);
    everyTimeBase("pre-trigger");
    mp.ShowFullRecord.setValue(1);
    everyTimeBase("full record");
    mp.RollMode.setValue(1);
    everyTimeBase("roll");
}

}  // namespace
}  // namespace quarnix::test
