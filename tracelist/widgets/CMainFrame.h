#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class QToolBar;

namespace Twinora {

namespace Browser {
class IBrowserHost;
}

class CSettingsStore;
class CStringTable;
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

    // The answer to the question whether to delete expired links before exiting: OK or not,
    // and whether "Don't show this message again" was ticked. Tests answer it here; by default
    // the dialog asks.
    struct CExpiredAnswer
    {
        bool m_bDelete = false;
        bool m_bDontShow = false;
    };
    void SetExpiredQuestion(std::function<CExpiredAnswer()> question)
    {
        m_expiredQuestion = std::move(question);
    }
    QAction* Action(int nCommandId) const;

    // The context menu of the tree: the six link commands, in the chosen language without key
    // names, Rename greyed while labels show addresses. Shown over an item's icon or label.
    QMenu* ContextMenu();

    // The document's title in the caption: the file's name, or "Untitled".
    void UpdateTitle();

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    QAction* AddCommand(QMenu& menu, int nCommandId, const QString& strEnglish,
                        const QKeySequence& keys = {});
    void BuildMenus();
    void UpdateCommands();
    void OnContextMenuRequested(const QPoint& pos);
    void OnNew();
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnDeleteAllLinks();
    void OnAbout();
    QString Text(int nId) const;
    QString FileFilter() const;
    void SettleExpiredLinks();
    CExpiredAnswer AskAboutExpiredLinks();
    void DeleteExpiredLinks();

    CTracelistDoc& m_doc;
    const CStringTable& m_texts;
    int m_nLangOffset;
    bool m_bAutoLoad;
    QString m_strDefaultFile;
    CTracelistView* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pContextMenu = nullptr;
    QHash<int, QAction*> m_actions;
    std::function<CExpiredAnswer()> m_expiredQuestion;
};

} // namespace Twinora
