#pragma once

#include <QString>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;
class QToolBar;

namespace Twinora {
class CStringTable;
}

namespace Twinora::Toolbar {

// The toolbar's window: five 32 × 32 buttons (Leapframe, Tracelist, Spreadpane, Options, Help)
// and a tray icon whose menu offers the same commands, with Toolbar (show the window) and Exit.
// Closing the window puts it away in the tray; the program ends through Exit. The window never
// leaves the user without a way back: where there is no tray, closing minimises it instead, and a
// window hidden in a tray that goes away is shown again.
class CToolbarDlg final : public QWidget
{
    Q_OBJECT

public:
    // What asks the user where a program is; the tests answer in place of the file dialog. The
    // chosen path, or empty when the user cancelled.
    using CFileChooser =
        std::function<QString(QWidget* pParent, const QString& strTitle, const QString& strFolder,
                              const QString& strFilter, const QString& strFileName)>;
    // Opens a page of the help in the desktop's browser; false when it could not.
    using CUrlOpener = std::function<bool(const QUrl& url)>;

    // bStartOption: started with -useLastState.
    CToolbarDlg(const CStringTable& texts, int nLangOffset, bool bStartOption);
    ~CToolbarDlg() override;

    // Builds the buttons and the tray icon, applies the saved placement and shows the window, or
    // leaves it in the tray (minimised where there is no tray) when it was last closed and the
    // start option asks for the last state.
    void OnInitDialog();

    // The commands.
    void ShowWindow();
    void Exit();
    void LaunchApplication(const QString& strName);
    QString FindApplication(const QString& strName) const;
    QString BrowseForApplication(const QString& strName);
    void OpenHelp();

    // Where programs beside the toolbar and the help are looked for: the folder of the running
    // executable unless set.
    void SetApplicationFolder(const QString& strFolder) { m_strApplicationFolder = strFolder; }
    QString ApplicationFolder() const;

    static void SetFileChooser(CFileChooser chooser);
    static void SetUrlOpener(CUrlOpener opener);
    // Whether a tray is there to hide the window in; tests replace what the platform says.
    static void SetTrayAvailability(std::function<bool()> isAvailable);

    QString Title() const { return m_strTitle; }
    QAction* Action(int nCommandId) const;
    QToolBar* ToolBar() const { return m_pToolBar; }
    QMenu* TrayMenu() const { return m_pTrayMenu.get(); }
    QSystemTrayIcon* TrayIcon() const { return m_pTrayIcon; }
    // Whether the window is put away in the tray (hidden with the tray icon shown).
    bool IsInTray() const;

Q_SIGNALS:
    // Exit: the window has saved its place and is gone; the program ends.
    void exited();

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    static bool IsTrayAvailable();
    QAction* AddCommand(int nCommandId, const QString& strText, const QString& strIcon);
    void BuildTrayMenu();
    void AddTrayIcon(const QIcon& icon, const QString& strTip);
    void RemoveTrayIcon();
    void SavePlacement();
    bool LoadPlacement();
    void OnTrayNotify(QSystemTrayIcon::ActivationReason eReason);
    void CheckTray();
    void OnCommand(int nCommandId);

    const CStringTable& m_texts;
    int m_nLangOffset = 0;
    bool m_bStartOption = false;
    int m_bMinimize = 0;
    bool m_bExiting = false;
    bool m_bTrayAvailable = false;
    // Minimised only because no tray could hold it: it goes into the tray when one comes.
    bool m_bMinimisedForTray = false;
    QString m_strTitle;
    QString m_strApplicationFolder;
    QToolBar* m_pToolBar = nullptr;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    std::unique_ptr<QMenu> m_pTrayMenu;
    QTimer* m_pTrayWatch = nullptr;
    QList<QAction*> m_commands;
};

} // namespace Twinora::Toolbar
