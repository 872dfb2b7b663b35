/*
 * Drives real modal dialogs: a test first arms a timer that will answer the next dialog, then
 * makes the call that blocks until the dialog closes, and last compares what was shown and what
 * was returned. The arming has to come first, because the timer fires inside the loop that the
 * blocking call runs. The answering lambdas write into locals of the test, which are still alive
 * while that call runs. The other tests cover the translation of filter strings, the folders
 * remembered through shared settings, and the wait cursor, which belongs to the whole application.
 */
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "support/memory_settings.h"
#include "support/qt/qt_test_app.h"

namespace quarnix {
namespace {

// Acts on the next modal dialog of type T as soon as it is shown (the dialog runs its own loop).
// A dialog still open a few seconds after the act is rejected and the test fails, so a dialog that
// ignored its answer ends the test instead of hanging it.
template <typename T>
void whenShown(std::function<void(T&)> act) {
    // Shared with the timer's lambda, because whenShown() returns before the dialog exists. The
    // QPointer turns null when the dialog is destroyed, so a dead dialog is not touched.
    struct State {
        bool acted = false;
        QPointer<T> dialog;
        QDeadlineTimer deadline;
    };
    auto* poll = new QTimer;
    auto state = std::make_shared<State>();
    QObject::connect(poll, &QTimer::timeout, [poll, act, state] {
        // Null when no modal widget is active or it is of another type, so the timer keeps waiting
        // for a T.
        auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!state->acted) {
            if (!shown) return;
            // Set before act() is called, so a tick that arrives while act() is handling events
            // does not answer a second time.
            state->acted = true;
            state->dialog = shown;
            state->deadline = QDeadlineTimer(5000);
            act(*shown);
        } else if (!state->dialog || shown != state->dialog) {
            // The answered dialog is gone or no longer the active one, so the work is done. The
            // timer has no parent and removes itself, with deleteLater() because this code is
            // running inside its own signal.
            poll->stop();
            poll->deleteLater();
        } else if (state->deadline.hasExpired()) {
            ADD_FAILURE() << "the dialog was still open after its answer";
            // Closing the dialog lets the blocked call return, so the test can go on and report
            // the failure.
            shown->reject();
        }
    });
    poll->start(5);
}

// Types the file name as a user would. selectFile() leaves the name field alone while it has the
// focus and selects only what the folder model has already loaded in the background, so an
// accept right after it can find nothing chosen and keep the dialog open.
void chooseFile(QFileDialog& dialog, const QString& path) {
    // Finds the field by the object name it has in Qt's own file dialog.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    // A failure returns from this function only. The dialog then stays open until the deadline in
    // whenShown() rejects it.
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // accept() is not public in QFileDialog, so it is invoked by its slot name.
    QMetaObject::invokeMethod(&dialog, "accept");
}

class QtDialogsTest : public ::testing::Test {
protected:
    // Runs once before the first fixture object is built, so the application exists before
    // m_dialogs and the widgets it shows.
    static void SetUpTestSuite() { test::QtTestApp(); }
    QtDialogs m_dialogs;
};

TEST_F(QtDialogsTest, MessageBoxShowsItsTextAndTitleAndReportsTheButton) {
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        MessageResult expected;
    };
    for (const Case& c : {Case{MessageButtons::Ok, QMessageBox::Ok, MessageResult::Ok},
                          Case{MessageButtons::OkCancel, QMessageBox::Cancel, MessageResult::Cancel},
                          Case{MessageButtons::OkCancel, QMessageBox::Ok, MessageResult::Ok},
                          Case{MessageButtons::YesNo, QMessageBox::No, MessageResult::No},
                          Case{MessageButtons::YesNo, QMessageBox::Yes, MessageResult::Yes}}) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.buttons) << ", pressed " << c.press);
        QString title, text;
        int buttonCount = 0;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            buttonCount = static_cast<int>(box.buttons().size());
            // button() gives null for a button the box does not have, so press must be one of the
            // buttons the row asks for.
            box.button(c.press)->click();
        });
        EXPECT_EQ(m_dialogs.MessageBox("File a.qrx already exists! Overwrite?\r\n\r\n<b>x</b>", c.buttons, "Warning",
                                       MessageIcon::Warning),
                  c.expected);
        EXPECT_EQ(title, "Warning");
        // Each \r\n arrives as a single \n, while the tags stay in the text as they were written.
        EXPECT_EQ(text, "File a.qrx already exists! Overwrite?\n\n<b>x</b>");
        EXPECT_EQ(buttonCount, c.buttons == MessageButtons::Ok ? 1 : 2);
    }
}

TEST_F(QtDialogsTest, EmptyTitleShowsTheApplicationTitleAndEscapeIsTheSafeAnswer) {
    QString title;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        // Closes the box without a click on either button. The call still has to give an answer,
        // and for Yes and No that is No.
        box.reject();
    });
    EXPECT_EQ(m_dialogs.MessageBox("Sure?", MessageButtons::YesNo, ""), MessageResult::No);
    EXPECT_EQ(title, "Quarnix II");
}

TEST_F(QtDialogsTest, InputBoxReturnsTheTextOrNothingOnCancel) {
    QString label, shownDefault, title;
    whenShown<QInputDialog>([&](QInputDialog& dialog) {
        label = dialog.labelText();
        shownDefault = dialog.textValue();
        title = dialog.windowTitle();
        // Differs from the default "3", so the returned "7" can only come from the dialog.
        dialog.setTextValue("7");
        dialog.accept();
    });
    EXPECT_EQ(m_dialogs.InputBox("Enter COM port number (e.g. 2 for COM2)",
                                 "Manual Connect (Automatic Detection Failed)", "3"),
              "7");
    EXPECT_EQ(label, "Enter COM port number (e.g. 2 for COM2)");
    EXPECT_EQ(shownDefault, "3");
    EXPECT_EQ(title, "Manual Connect (Automatic Detection Failed)");

    whenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    // Cancelling gives nothing, not the default "1", so a caller can tell it from an accepted
    // default.
    EXPECT_EQ(m_dialogs.InputBox("Prompt", "", "1"), std::nullopt);
}

TEST(QtNameFilters, PairsBecomeQtFilters) {
    // The description keeps its own parentheses and the pattern is added in a second pair, because
    // Qt takes the pattern from the pair at the end.
    EXPECT_EQ(QtNameFilters("Setup Files (*.qrx)|*.qrx"), QStringList{"Setup Files (*.qrx) (*.qrx)"});
    // Semicolons between patterns become spaces, and *.* becomes *, which also matches names
    // without a dot.
    EXPECT_EQ(QtNameFilters("Data|*.csv;*.txt|All Files (*.*)|*.*"),
              (QStringList{"Data (*.csv *.txt)", "All Files (*.*) (*)"}));
    EXPECT_EQ(QtNameFilters(""), QStringList{});
    // The text is read in pairs of description and pattern, so a last description without a
    // pattern is dropped.
    EXPECT_EQ(QtNameFilters("Odd|*.a|Dangling"), QStringList{"Odd (*.a)"});
}

TEST_F(QtDialogsTest, FileDialogsSelectTheFilterAndReportItOneBased) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("trace.csv");
    // Creates an empty file, which the first dialog can open and the second can save over.
    QFile(existing).open(QIODevice::WriteOnly);
    const std::string filter = "Setup Files (*.qrx)|*.qrx|ASCII Data Files (*.csv)|*.csv";

    QString shownFilter;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        shownFilter = dialog.selectedNameFilter();
        // Qt's list counts from 0 and the program's filter index from 1: value(1) is the CSV
        // filter, which is reported as 2 below. The dialog itself was opened with index 1 and so
        // shows the first filter.
        dialog.selectNameFilter(dialog.nameFilters().value(1));
        chooseFile(dialog, existing);
    });
    const auto opened = m_dialogs.OpenFile("Load Setup", filter, 1, "");
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(shownFilter, "Setup Files (*.qrx)");
    EXPECT_EQ(opened->fileName, existing.toStdString());
    EXPECT_EQ(opened->filterIndex, 2);

    // Saving over an existing file asks nothing here: the program asks its own question.
    bool confirms = true;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        shownFilter = dialog.selectedNameFilter();
        // confirms starts as true, so the check below also fails if no dialog was ever answered.
        confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        chooseFile(dialog, existing);
    });
    const auto saved = m_dialogs.SaveFile("Export Data", filter, 2, "");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(shownFilter, "ASCII Data Files (*.csv)");
    EXPECT_FALSE(confirms);
    EXPECT_EQ(saved->fileName, existing.toStdString());
    EXPECT_EQ(saved->filterIndex, 2);

    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(m_dialogs.SaveFile("Export Data", filter, 1, ""), std::nullopt);
}

// Each kind of file opens where the user last took one of its kind, else in the documents folder,
// and a program started again with the same settings remembers.
TEST_F(QtDialogsTest, FileDialogsStartInTheFolderLastUsedForTheirKind) {
    const std::string documents = DocumentsFolder().toStdString();
    QTemporaryDir setups;
    QTemporaryDir pictures;
    // Both QtDialogs objects get this same store, so what nextRun knows of earlier folders can
    // only have come through it.
    test::MemorySettings settings;
    QtDialogs dialogs(nullptr, "Quarnix II", &settings);
    const std::string setupFilter = "Setup Files (*.qrx)|*.qrx";
    const std::string pictureFilter = "PNG Pictures (*.png)|*.png";
    // Shows the dialog, notes the folder it opened in and answers with a file (or cancels).
    auto choose = [](QtDialogs& d, bool save, const std::string& filter, const QString& file) {
        QString shownIn;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            shownIn = dialog.directory().absolutePath();
            // An empty file name stands for cancelling.
            if (file.isEmpty()) return dialog.reject();
            chooseFile(dialog, file);
        });
        // The result is dropped, since these checks concern only the folder the dialog opened in.
        save ? d.SaveFile("", filter, 1, "") : d.OpenFile("", filter, 1, "");
        return shownIn.toStdString();
    };
    EXPECT_EQ(choose(dialogs, true, setupFilter, setups.filePath("a.qrx")), documents);
    EXPECT_EQ(choose(dialogs, false, setupFilter, QString()), setups.path().toStdString())
        << "saving and loading share a kind";
    // Another filter is another kind, so this dialog starts in the documents folder although the
    // setups folder was used just before.
    EXPECT_EQ(choose(dialogs, true, pictureFilter, pictures.filePath("p.png")), documents);
    EXPECT_EQ(choose(dialogs, true, pictureFilter, QString()), pictures.path().toStdString());
    QtDialogs nextRun(nullptr, "Quarnix II", &settings);
    // The cancelled dialog in between has not changed the folder remembered for setups.
    EXPECT_EQ(choose(nextRun, true, setupFilter, QString()), setups.path().toStdString());
    pictures.remove();
    EXPECT_EQ(choose(nextRun, true, pictureFilter, QString()), documents) << "a removed folder is forgotten";
}

TEST_F(QtDialogsTest, BusyPointerIsBalanced) {
    // Override cursors form one stack for the whole application, so an entry left over from
    // earlier would distort the checks below.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    m_dialogs.SetBusy(true);
    // A repeated true must not push a second cursor, because the single false below has to bring
    // the normal pointer back.
    m_dialogs.SetBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    m_dialogs.SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // One false too many has no effect.
    m_dialogs.SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        QtDialogs scoped;
        // Left busy on purpose: the destructor has to take the wait cursor away when the scope
        // ends.
        scoped.SetBusy(true);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace quarnix
