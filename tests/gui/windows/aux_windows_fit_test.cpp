// The small windows as Qt renders them: the splash window, Comm Setup, the About box, the signal
// generator and the compensation window. Nothing overlaps, nothing leaves its window or group, no
// caption or box text is cut, with the longest texts they show.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <string>
#include <vector>

#include "../platform/qt_test_app.h"
#include "platform/qt/form_view.h"
#include "program.h"
#include "support/fake_instrument.h"
#include "support/program_rig.h"

namespace quarnix::test {
namespace {

std::string name(const QWidget& widget) { return widget.objectName().toStdString(); }

// A caption or box text that the widget cannot show whole, or an empty string.
std::string clippedText(const QWidget& widget) {
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty()) return {};
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->sizeHint().width() <= label->width();
        return fits ? std::string() : label->text().toStdString();
    }
    if (auto* box = qobject_cast<const QLineEdit*>(&widget)) {
        // The frame and the text margins take about 3 px a side.
        const int needed = QFontMetrics(box->font()).horizontalAdvance(box->text()) + 6;
        return needed <= box->width() ? std::string() : box->text().toStdString();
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

void checkContainer(const FormView& view, const ui::Container& container, std::vector<std::string>& faults) {
    std::vector<QWidget*> shown;
    for (const ui::Control* child : container.Children()) {
        QWidget* widget = view.widget(child->ObjectName());
        if (!widget || !widget->isVisibleTo(view.window())) continue;
        shown.push_back(widget);
        const auto* group = qobject_cast<const QGroupBox*>(widget->parentWidget());
        const QRect inside = group ? group->contentsRect() : widget->parentWidget()->rect();
        if (!inside.contains(widget->geometry())) faults.push_back(name(*widget) + " leaves its window or group");
        if (std::string text = clippedText(*widget); !text.empty())
            faults.push_back(name(*widget) + " cuts \"" + text + "\"");
        if (auto* inner = dynamic_cast<const ui::Container*>(child)) checkContainer(view, *inner, faults);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults.push_back(name(*shown[i]) + " overlaps " + name(*shown[j]));
}

void expectFits(ui::Form& form) {
    FormView view(form);
    form.Show();
    QApplication::processEvents();
    std::vector<std::string> faults;
    checkContainer(view, form, faults);
    for (const std::string& fault : faults) ADD_FAILURE() << form.ObjectName() << ": " << fault;
    form.Hide();
}

TEST(AuxWindowsFit, NothingOverlapsOrIsCut) {
    QtTestApp();
    ProgramRig rig;
    FakeInstrument unit;
    unit.attach(*rig.scriptedPort());
    // The longest texts a record can put into the boxes.
    for (int w = 0; w < 98; ++w) unit.setWord(w, 65535);
    unit.setWord(98, 19997);
    unit.setWord(100, 2016);
    unit.setWord(101, 12);
    unit.setWord(102, 22);
    unit.setWord(103, 23);
    unit.setWord(104, 59);
    unit.setWord(105, 65535);
    for (int w : {106, 107, 108}) unit.setWord(w, 100);
    unit.setWord(110, 50499);
    rig.devices.AddDevice({"/dev/ttyUSB19", 20, true}, 16);
    Program& prog = rig.startUp();
    ASSERT_EQ(prog.ComPortNo, 20);
    ASSERT_EQ(prog.LevelCompensation.TimebaseFactor.Text(), "1.00998");

    prog.StartupScreen.Message.setCaption("Found scope, reading cal values...");
    expectFits(prog.StartupScreen);
    expectFits(prog.CommSetupForm);
    expectFits(prog.frmAbout);
    prog.SignalGen.FreqVal = 1'888'888;
    prog.SignalGen.UpdateFrequencyAndDuty(false);
    expectFits(prog.SignalGen);
    prog.LevelCompensation.UnlockValues();
    expectFits(prog.LevelCompensation);
}

}  // namespace
}  // namespace quarnix::test
