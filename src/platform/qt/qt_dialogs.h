#pragma once

#include <QStringList>
#include <map>
#include <optional>
#include <string>

#include "platform/dialogs.h"
#include "platform/settings_store.h"

class QWidget;

namespace quarnix {

// "description|pattern|description|pattern..." as Qt name filters, one per pair, each
// "description (patterns)": ';' between patterns becomes a space and "*.*" means every file.
QStringList QtNameFilters(const std::string& filter);

// The user's documents folder, or the home folder when there is none.
QString DocumentsFolder();

// Message boxes, the input box and the file dialogs as modal Qt dialogs, and the busy pointer.
// An empty title shows the application's title, as the program's own boxes expect. A file dialog
// opens in the folder last used for its kind of file (its filter's first pattern: setup files,
// data, pictures), else in the user's documents folder; with settings, the folders are kept
// between runs.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr, std::string applicationTitle = "Quarnix II",
                       SettingsStore* folders = nullptr);
    ~QtDialogs() override;
    QtDialogs(const QtDialogs&) = delete;
    QtDialogs& operator=(const QtDialogs&) = delete;

    MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                             MessageIcon icon = MessageIcon::None) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    std::optional<FileChoice> OpenFile(const std::string& title, const std::string& filter, int filterIndex,
                                       const std::string& initialName) override;
    std::optional<FileChoice> SaveFile(const std::string& title, const std::string& filter, int filterIndex,
                                       const std::string& initialName) override;
    // Balanced however often it is called: one override cursor at most.
    void SetBusy(bool busy) override;
    // Any modal widget: these dialogs and the windows shown modal.
    bool ModalOpen() const override;

private:
    QString titleOrDefault(const std::string& title) const;
    std::optional<FileChoice> fileDialog(bool save, const std::string& title, const std::string& filter,
                                         int filterIndex, const std::string& initialName);

    QString startFolder(const std::string& kind) const;
    void rememberFolder(const std::string& kind, const QString& chosenFile);

    QWidget* m_parent;
    SettingsStore* m_folders;
    std::map<std::string, QString> m_lastFolders;
    std::string m_applicationTitle;
    bool m_busy = false;
};

}  // namespace quarnix
