/*
 * Shows message boxes, text prompts and file choosers as modal Qt dialogs and turns their outcome
 * into the program's own result types. Opening and saving share one routine: the filter string
 * becomes Qt name filters, its first pattern gives the key for the remembered folder, and the
 * filter in use at the end is mapped back to an index. Remembered folders are looked up in memory
 * first, then in the settings store if there is one. The busy pointer is separate state, released
 * on destruction.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>

namespace quarnix {

namespace {

QString qtPatterns(QString pattern) {
    // Semicolons become spaces before the split, so "*.bmp; *.png" gives two clean patterns and a
    // doubled or trailing separator leaves no empty one.
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    QStringList patterns = pattern.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "*.*" matches every file where the filter convention comes from; in Qt it needs a dot.
    for (QString& p : patterns) {
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    // An empty pattern field would leave the filter's parentheses empty, so it accepts every file
    // instead.
    return patterns.isEmpty() ? QStringLiteral("*") : patterns.join(QLatin1Char(' '));
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Paragraphs arrive separated by CR LF CR LF; Qt wants bare line feeds.
QString plainText(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// 1-based position of the filter the dialog reports; it reports the shown text, which lacks the
// added patterns when their details are hidden.
int chosenFilterIndex(const QStringList& filters, const QString& selected) {
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& f = filters[i];
        // The last " (" is where the patterns begin, so a description with its own parentheses
        // stays whole: "Data (raw) (*.dat)" is compared as "Data (raw)". Of two filters with the
        // same description the first wins.
        if (f == selected || f.left(f.lastIndexOf(QStringLiteral(" ("))) == selected) return static_cast<int>(i) + 1;
    }
    return 1;
}

constexpr char kFolderSection[] = "Folders";

// The kind of file a filter is for: its first pattern's extension ("qrx" for "Setup|*.qrx").
std::string fileKind(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // With "Setup|*.QRX;*.bak" the first pattern is "*.QRX" and the kind "qrx". "*.*" loses its
    // "*." and then the remaining star and ends as "any", as does a string without a pattern.
    QString pattern = parts.size() > 1 ? parts[1].split(QLatin1Char(';')).first().trimmed() : QString();
    pattern.remove(QStringLiteral("*.")).remove(QLatin1Char('*'));
    return pattern.isEmpty() ? std::string("any") : pattern.toLower().toStdString();
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // A last description without its pattern is dropped, and an empty string gives no filters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        filters << parts[i].trimmed() + QStringLiteral(" (") + qtPatterns(parts[i + 1]) + QLatin1Char(')');
    }
    return filters;
}

QtDialogs::QtDialogs(QWidget* parent, std::string applicationTitle, SettingsStore* folders)
    : m_parent(parent), m_folders(folders), m_applicationTitle(std::move(applicationTitle)) {}

// The override cursor belongs to the application and would outlive this object if it were
// destroyed while busy.
QtDialogs::~QtDialogs() { SetBusy(false); }

QString QtDialogs::titleOrDefault(const std::string& title) const {
    return QString::fromStdString(title.empty() ? m_applicationTitle : title);
}

MessageResult QtDialogs::MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                                    MessageIcon icon) {
    QMessageBox box(qtIcon(icon), titleOrDefault(title), plainText(text), QMessageBox::NoButton, m_parent);
    // Set explicitly because the default guesses the format, and a text with angle brackets could
    // be taken for markup.
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
        case MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            // Esc and closing the window then act as Cancel, so neither can confirm by accident.
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
    }
    box.exec();
    // If no button was clicked the lookup gives NoButton, which lands in the default branch.
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return MessageResult::Yes;
        case QMessageBox::No:
            return MessageResult::No;
        case QMessageBox::Ok:
            return MessageResult::Ok;
        case QMessageBox::Cancel:
            return MessageResult::Cancel;
        default:
            // A box closed without a button counts as its safe answer.
            if (buttons == MessageButtons::OkCancel) return MessageResult::Cancel;
            if (buttons == MessageButtons::YesNo) return MessageResult::No;
            return MessageResult::Ok;
    }
}

std::optional<std::string> QtDialogs::InputBox(const std::string& prompt, const std::string& title,
                                               const std::string& defaultText) {
    QInputDialog dialog(m_parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(titleOrDefault(title));
    dialog.setLabelText(QString::fromStdString(prompt));
    dialog.setTextValue(QString::fromStdString(defaultText));
    // Cancelling gives no value, while accepting an empty field gives an empty string, so callers
    // can tell the two apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<FileChoice> QtDialogs::OpenFile(const std::string& title, const std::string& filter, int filterIndex,
                                              const std::string& initialName) {
    return fileDialog(false, title, filter, filterIndex, initialName);
}

std::optional<FileChoice> QtDialogs::SaveFile(const std::string& title, const std::string& filter, int filterIndex,
                                              const std::string& initialName) {
    return fileDialog(true, title, filter, filterIndex, initialName);
}

QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString QtDialogs::startFolder(const std::string& kind) const {
    auto found = m_lastFolders.find(kind);
    QString folder = found != m_lastFolders.end() ? found->second : QString();
    if (folder.isEmpty() && m_folders)
        folder = QString::fromStdString(m_folders->Get(kFolderSection, kind).value_or(""));
    // A folder removed since is no place to start.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = DocumentsFolder();
    return folder;
}

// Keeps the folder without the file name, "/data" for "/data/run1.qrx", replacing the earlier one
// for that kind.
void QtDialogs::rememberFolder(const std::string& kind, const QString& chosenFile) {
    const QString folder = QFileInfo(chosenFile).absolutePath();
    m_lastFolders[kind] = folder;
    if (m_folders) m_folders->Set(kFolderSection, kind, folder.toStdString());
}

std::optional<FileChoice> QtDialogs::fileDialog(bool save, const std::string& title, const std::string& filter,
                                                int filterIndex, const std::string& initialName) {
    QFileDialog dialog(m_parent, titleOrDefault(title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks its own "already exists! Overwrite?" question; one question is enough.
    // The list shows the descriptions as given, without the patterns added for Qt.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    const QStringList filters = QtNameFilters(filter);
    // The clamp needs at least one filter, as its upper bound must not fall below its lower one.
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index counts from 1: with three filters 0 selects the first, 2 the second and 9 the
        // third.
        dialog.selectNameFilter(filters.value(std::clamp<qsizetype>(filterIndex, 1, filters.size()) - 1));
    }
    const std::string kind = fileKind(filter);
    // Set before the initial name, so a bare file name is taken within this folder.
    dialog.setDirectory(startFolder(kind));
    if (!initialName.empty()) dialog.selectFile(QString::fromStdString(initialName));
    // Cancelling returns before the folder is remembered, so browsing alone changes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    rememberFolder(kind, chosen);
    return FileChoice{chosen.toStdString(), chosenFilterIndex(filters, dialog.selectedNameFilter())};
}

void QtDialogs::SetBusy(bool busy) {
    // Qt stacks override cursors, so a repeated call with the same state must not push or pop
    // another one.
    if (busy == m_busy) return;
    m_busy = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

bool QtDialogs::ModalOpen() const { return QApplication::activeModalWidget() != nullptr; }

}  // namespace quarnix
