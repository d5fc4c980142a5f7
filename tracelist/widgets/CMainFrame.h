#pragma once

#include "tracelist/widgets/CRecentFileList.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QLineEdit;
class QMimeData;
class QToolBar;

namespace Twinora {
class CSettingsStore;
class CStringTable;
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Tracelist {

class CTracelistDoc;
class CTracelistView;

// Tracelist's main window: the localised menus File, View, Link and Help, a tool bar (New,
// Open, Save, About), a one-pane status bar with each command's prompt, the file commands
// (greyed while the default history file is in use), Delete All Links, and the closing sequence:
// placement, the pages still shown, then the save to the default file.
class CMainFrame final : public QMainWindow
{
    Q_OBJECT

public:
    // Command ids, as the string tables know them (prompt = id + 1000).
    enum ECommand
    {
        ID_FILE_NEW = 57600,
        ID_FILE_OPEN = 57601,
        ID_FILE_SAVE = 57603,
        ID_FILE_SAVE_AS = 57604,
        ID_DELETE_ALL_LINKS = 30000,
        ID_FILE_MRU_FILE1 = 57616,
        ID_APP_EXIT = 57665,
        ID_VIEW_TOOLBAR = 59392,
        ID_VIEW_STATUS_BAR = 59393,
        ID_LINK_OPEN = 55000,
        ID_LINK_DELETE = 55001,
        ID_LINK_DELETE_BRANCH = 55002,
        ID_LINK_MAKE_ROOT = 55003,
        ID_LINK_RENAME = 55004,
        ID_LINK_PROPERTIES = 55005,
        ID_APP_ABOUT = 57664,
    };

    CMainFrame(CTracelistDoc& doc, const CStringTable& texts, int nLangOffset, bool bAutoLoad,
               const QString& strDefaultFile, Browser::IBrowserHost* pHost);
    ~CMainFrame() override;

    CTracelistView& View() { return *m_pView; }
    // The search field above the tree.
    QLineEdit& SearchField() { return *m_pSearch; }

    // The file dialogs of Open and Save As: given the filter, the path chosen, or empty when
    // cancelled. Tests answer them here; by default Qt's dialogs ask.
    enum class EFileDialog
    {
        Open,
        Save,
    };
    void SetFileDialog(std::function<QString(EFileDialog, const QString&)> dialog)
    {
        m_fileDialog = std::move(dialog);
    }
    QAction* Action(int nCommandId) const;

    // Opens a list as Open does (after the question whether to save the current one): for the
    // recent files and a list dropped on the window. Refused while the default file is the list.
    bool OpenFile(const QString& strPath);
    const CRecentFileList& RecentFiles() const { return m_recentFiles; }
    void AddRecentFile(const QString& strPath);

    // A close nobody watches (a signal at logout): a modified list that has a file is saved
    // there without asking; an untitled one is given up.
    void CloseUnattended();

    // The context menu of the tree: the six link commands, in the chosen language without key
    // names, Rename greyed while labels show addresses. Shown over an item's icon or label.
    QMenu* ContextMenu();

    // The document's title in the caption: the file's name, or "Untitled".
    void UpdateTitle();

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QAction* AddCommand(QMenu& menu, int nCommandId, const QString& strEnglish,
                        const QKeySequence& keys = {});
    void BuildMenus();
    void UpdateCommands();
    void UpdateRecentFiles();
    void BuildSearchField();
    void ApplySearch();
    // Enter in the search field: the first link that matches is selected and the tree takes
    // the keys.
    void GoToFirstMatch();
    void UpdateSearchStatus();
    // What the status bar shows whenever no prompt is: "Ready", or the search's counts.
    void ShowIdleMessage(const QString& strMessage);
    // Whether the current list may go: saved (Yes), given up (No), or not (Cancel).
    bool SaveModified();
    static QString DroppedList(const QMimeData* pData);
    void OnContextMenuRequested(const QPoint& globalPos);
    void OnNew();
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnDeleteAllLinks();
    void OnAbout();
    QString Text(int nId) const;
    QString FileFilter() const;
    QString AskForFile(EFileDialog eDialog);
    // A name typed without an extension takes the list's own, so that Open's filter and the
    // file's type know it again.
    QString WithDefaultExtension(const QString& strPath) const;
    QString DefaultExtension() const;
    void SettleExpiredLinks();
    // The answer to the question whether to delete expired links before exiting: OK or not,
    // and whether "Don't show this message again" was ticked.
    struct CExpiredAnswer
    {
        bool m_bDelete = false;
        bool m_bDontShow = false;
    };
    CExpiredAnswer AskAboutExpiredLinks();
    void DeleteExpiredLinks();

    CTracelistDoc& m_doc;
    const CStringTable& m_texts;
    int m_nLangOffset;
    bool m_bAutoLoad;
    QString m_strDefaultFile;
    CTracelistView* m_pView = nullptr;
    QLineEdit* m_pSearch = nullptr;
    QString m_strIdleMessage;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pContextMenu = nullptr;
    QHash<int, QAction*> m_actions;
    QList<QAction*> m_recentActions;
    CRecentFileList m_recentFiles;
    bool m_bUnattended = false;
    bool m_bClosing = false;
    std::function<QString(EFileDialog, const QString&)> m_fileDialog;
};

} // namespace Twinora::Tracelist
