#pragma once

// Checks a rendered window as a user would look at it: visible sibling widgets do not overlap, each
// stays inside its group (below the title) or its window, and no caption or list text is cut.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/form_view.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace quarnix::test {

struct FitCheck {
    // Text boxes whose text must show whole too.
    bool textBoxes = true;
    // Controls left out (overlays that lie on others by design, controls without a widget).
    std::function<bool(const ui::Control&)> skip;
};

inline std::string WidgetName(const QWidget& widget) { return widget.objectName().toStdString(); }

// A caption or text that the widget cannot show whole, or an empty string.
inline std::string ClippedText(const QWidget& widget, bool textBoxes) {
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty()) return {};
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->sizeHint().width() <= label->width();
        return fits ? std::string() : label->text().toStdString();
    }
    if (auto* box = qobject_cast<const QLineEdit*>(&widget)) {
        if (!textBoxes) return {};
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

inline std::string GeometryText(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Appends one line per fault found in the container and, recursively, in the containers inside it.
inline void CheckFit(const FormView& view, const ui::Container& container, const FitCheck& options,
                     std::vector<std::string>& faults) {
    std::vector<QWidget*> shown;
    for (const ui::Control* child : container.Children()) {
        if (options.skip && options.skip(*child)) continue;
        QWidget* widget = view.widget(child->ObjectName());
        if (!widget || !widget->isVisibleTo(view.window())) continue;
        shown.push_back(widget);
        const auto* group = qobject_cast<const QGroupBox*>(widget->parentWidget());
        const QRect inside = group ? group->contentsRect() : widget->parentWidget()->rect();
        if (!inside.contains(widget->geometry()))
            faults.push_back(WidgetName(*widget) + " " + GeometryText(widget->geometry()) + " leaves " +
                             WidgetName(*widget->parentWidget()) + " " + GeometryText(inside));
        if (std::string text = ClippedText(*widget, options.textBoxes); !text.empty())
            faults.push_back(WidgetName(*widget) + " cuts \"" + text + "\"");
        if (auto* inner = dynamic_cast<const ui::Container*>(child)) CheckFit(view, *inner, options, faults);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults.push_back(WidgetName(*shown[i]) + " overlaps " + WidgetName(*shown[j]));
}

// Shows the form in a view of its own and fails the test for every fault CheckFit finds in it.
inline void ExpectFormFits(ui::Form& form) {
    FormView view(form);
    form.Show();
    QApplication::processEvents();
    std::vector<std::string> faults;
    CheckFit(view, form, FitCheck{}, faults);
    for (const std::string& fault : faults) ADD_FAILURE() << form.ObjectName() << ": " << fault;
    form.Hide();
}

}  // namespace quarnix::test
