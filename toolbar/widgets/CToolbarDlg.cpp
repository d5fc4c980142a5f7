#include "toolbar/widgets/CToolbarDlg.h"

#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/Languages.h"
#include "common/Logging.h"
#include "common/Programs.h"
#include "common/SettingsKeys.h"
#include "common/widgets/CMessageBox.h"
#include "common/widgets/LocalisedUi.h"
#include "common/widgets/WindowPlacement.h"
#include "toolbar/core/Applications.h"
#include "toolbar/core/CHelpResolver.h"
#include "toolbar/core/ToolbarIds.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QToolBar>

namespace Twinora::Toolbar {

namespace {

// How often the window looks whether the tray is still there: Qt tells no one when it goes.
constexpr int kTrayWatchMs = 1000;
constexpr int kButtonImageSize = 32;

QString DefaultChooseFile(QWidget* pParent, const QString& strTitle, const QString& strFolder,
                          const QString& strFilter, const QString& strFileName)
{
    QFileDialog dialog(pParent, strTitle, strFolder, strFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, which lists only the folders and the files that can be run.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    dialog.selectFile(strFileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool StartDetached(const QString& strProgram, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(strProgram);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    qCWarning(lcToolbar, "could not start %s: %s", qUtf8Printable(strProgram),
              qUtf8Printable(process.errorString()));
    return false;
}

// The desktop's browser, else the suite's own.
bool DefaultOpenUrl(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    const QString strBrowser = FindSiblingProgram(QStringLiteral("twinora-browser"));
    return !strBrowser.isEmpty() && StartDetached(strBrowser, {url.toString(QUrl::FullyEncoded)});
}

CToolbarDlg::CFileChooser& FileChooser()
{
    static CToolbarDlg::CFileChooser chooser;
    return chooser;
}

CToolbarDlg::CUrlOpener& UrlOpener()
{
    static CToolbarDlg::CUrlOpener opener;
    return opener;
}

std::function<bool()>& TrayAvailability()
{
    static std::function<bool()> isAvailable;
    return isAvailable;
}

// A tool tip shows a menu text without its mnemonic: "&Options ..." reads "Options ...", and
// "帮助(&H)" reads "帮助".
QString WithoutMnemonic(const QString& strText)
{
    QString strResult;
    strResult.reserve(strText.size());
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar c = strText.at(i);
        if (c == u'(' && i + 3 < strText.size() && strText.at(i + 1) == u'&' && strText.at(i + 3) == u')') {
            i += 3;
            continue;
        }
        // "&O" is an O, "&&" an ampersand.
        if (c == u'&') {
            if (i + 1 < strText.size())
                strResult.append(strText.at(++i));
            continue;
        }
        strResult.append(c);
    }
    return strResult.trimmed();
}

} // namespace

CToolbarDlg::CToolbarDlg(const CStringTable& texts, int nLangOffset, bool bStartOption)
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_texts(texts), m_nLangOffset(nLangOffset), m_bStartOption(bStartOption)
{
    setObjectName(QStringLiteral("ToolbarDlg"));
}

CToolbarDlg::~CToolbarDlg() = default;

void CToolbarDlg::SetFileChooser(CFileChooser chooser)
{
    FileChooser() = std::move(chooser);
}

void CToolbarDlg::SetUrlOpener(CUrlOpener opener)
{
    UrlOpener() = std::move(opener);
}

void CToolbarDlg::SetTrayAvailability(std::function<bool()> isAvailable)
{
    TrayAvailability() = std::move(isAvailable);
}

bool CToolbarDlg::IsTrayAvailable()
{
    if (TrayAvailability())
        return TrayAvailability()();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString CToolbarDlg::ApplicationFolder() const
{
    return m_strApplicationFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_strApplicationFolder;
}

QAction* CToolbarDlg::AddCommand(int nCommandId, const QString& strText, const QString& strIcon)
{
    auto* pAction = new QAction(strText, this);
    SetCommandId(*pAction, nCommandId);
    if (!strIcon.isEmpty())
        pAction->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(strIcon)));
    connect(pAction, &QAction::triggered, this, [this, nCommandId] { OnCommand(nCommandId); });
    m_commands.append(pAction);
    return pAction;
}

QAction* CToolbarDlg::Action(int nCommandId) const
{
    for (QAction* pAction : m_commands) {
        if (CommandId(*pAction) == nCommandId)
            return pAction;
    }
    return nullptr;
}

void CToolbarDlg::OnInitDialog()
{
    const QIcon icon(QStringLiteral(":/icons/twinora-toolbar.svg"));
    setWindowIcon(icon);
    m_strTitle = m_texts.LoadString(kIdsTitle + m_nLangOffset);
    setWindowTitle(m_strTitle);

    // The commands, each with the text its menu item has in the user's language.
    AddCommand(kIdShow, m_texts.LoadString(kIdsToolbar + m_nLangOffset), {});
    AddCommand(kIdLeapframe, m_texts.LoadString(kIdsMenuLeapframe), QStringLiteral("leapframe"));
    AddCommand(kIdTracelist, m_texts.LoadString(kIdsMenuTracelist), QStringLiteral("tracelist"));
    AddCommand(kIdSpreadpane, m_texts.LoadString(kIdsMenuSpreadpane), QStringLiteral("spreadpane"));
    AddCommand(kIdOptions, m_texts.LoadString(kIdsOptions + m_nLangOffset),
               QStringLiteral("twinora-options"));
    AddCommand(kIdHelp, m_texts.LoadString(kIdsHelp + m_nLangOffset), QStringLiteral("twinora-help"));
    AddCommand(kIdExit, m_texts.LoadString(kIdsExit + m_nLangOffset), {});
    // The tool tips: the programs' names, and the texts of Options and Help.
    for (int nId : {kIdLeapframe, kIdTracelist, kIdSpreadpane})
        Action(nId)->setToolTip(m_texts.LoadString(nId));
    Action(kIdOptions)->setToolTip(WithoutMnemonic(m_texts.LoadString(kIdsOptions + m_nLangOffset)));
    Action(kIdHelp)->setToolTip(WithoutMnemonic(m_texts.LoadString(kIdsHelp + m_nLangOffset)));

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("Buttons"));
    m_pToolBar->setIconSize(QSize(kButtonImageSize, kButtonImageSize));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->addAction(Action(kIdLeapframe));
    m_pToolBar->addAction(Action(kIdTracelist));
    m_pToolBar->addAction(Action(kIdSpreadpane));
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(Action(kIdOptions));
    m_pToolBar->addAction(Action(kIdHelp));
    // The suite's sign at the right end.
    auto* pSign = new QLabel(this);
    pSign->setPixmap(icon.pixmap(kButtonImageSize, kButtonImageSize));
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(2, 2, 6, 2);
    pLayout->addWidget(m_pToolBar);
    pLayout->addStretch(1);
    pLayout->addWidget(pSign);
    pLayout->setSizeConstraint(QLayout::SetFixedSize);

    BuildTrayMenu();
    AddTrayIcon(icon, m_strTitle);
    m_bTrayAvailable = IsTrayAvailable();
    m_pTrayWatch = new QTimer(this);
    m_pTrayWatch->setInterval(kTrayWatchMs);
    connect(m_pTrayWatch, &QTimer::timeout, this, &CToolbarDlg::CheckTray);
    m_pTrayWatch->start();

    // Without a saved place the window stays where the window manager puts it.
    LoadPlacement();
    m_bMinimize = CSettingsStore().GetProfileInt(Keys::Toolbar::minimize);
    if (m_bStartOption && m_bMinimize != 0) {
        // Back the way it was left: in the tray, or minimised where no tray can hold it.
        if (!m_bTrayAvailable) {
            m_bMinimisedForTray = true;
            showMinimized();
        }
        return;
    }
    show();
}

void CToolbarDlg::AddTrayIcon(const QIcon& icon, const QString& strTip)
{
    m_pTrayIcon = new QSystemTrayIcon(icon, this);
    m_pTrayIcon->setToolTip(strTip.left(127));
    m_pTrayIcon->setContextMenu(m_pTrayMenu.get());
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &CToolbarDlg::OnTrayNotify);
    m_pTrayIcon->show();
}

void CToolbarDlg::RemoveTrayIcon()
{
    if (m_pTrayIcon)
        m_pTrayIcon->hide();
}

void CToolbarDlg::SavePlacement()
{
    CSettingsStore store;
    SaveWindowPlacement(*this, store, Keys::Toolbar::ToolbarPos);
}

bool CToolbarDlg::LoadPlacement()
{
    return LoadWindowPlacement(*this, CSettingsStore(), Keys::Toolbar::ToolbarPos);
}

void CToolbarDlg::BuildTrayMenu()
{
    // By position: the window, the three programs, Options and Help, Exit; the window's item is
    // the default one.
    m_pTrayMenu = std::make_unique<QMenu>();
    m_pTrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    m_pTrayMenu->addAction(Action(kIdShow));
    m_pTrayMenu->addAction(Action(kIdLeapframe));
    m_pTrayMenu->addAction(Action(kIdTracelist));
    m_pTrayMenu->addAction(Action(kIdSpreadpane));
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(Action(kIdOptions));
    m_pTrayMenu->addAction(Action(kIdHelp));
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(Action(kIdExit));
    m_pTrayMenu->setDefaultAction(Action(kIdShow));
}

bool CToolbarDlg::IsInTray() const
{
    return !isVisible() && m_pTrayIcon && m_pTrayIcon->isVisible() && m_bTrayAvailable;
}

void CToolbarDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason eReason)
{
    // A click or a double click on the icon shows the window; the menu is the platform's.
    if (eReason == QSystemTrayIcon::Trigger || eReason == QSystemTrayIcon::DoubleClick)
        ShowWindow();
}

void CToolbarDlg::CheckTray()
{
    const bool bAvailable = IsTrayAvailable();
    if (bAvailable == m_bTrayAvailable)
        return;
    m_bTrayAvailable = bAvailable;
    if (m_bExiting)
        return;
    if (bAvailable) {
        // A tray came (a panel that started after the toolbar at log-in): a window that was put
        // away and could only be minimised goes into it, unless the user has brought it back.
        if (m_bMinimisedForTray && isMinimized())
            hide();
        m_bMinimisedForTray = false;
        return;
    }
    // The tray went away: a window put away in it would be out of reach. It comes back on the
    // screen; "minimize" keeps the user's own last choice (a tray that ends at logout before the
    // toolbar does must not change how the next session starts).
    if (!isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
    }
}

void CToolbarDlg::OnCommand(int nCommandId)
{
    switch (nCommandId) {
    case kIdShow:
        ShowWindow();
        break;
    case kIdExit:
        Exit();
        break;
    case kIdHelp:
        OpenHelp();
        break;
    default:
        LaunchApplication(ApplicationFileName(nCommandId));
        break;
    }
}

void CToolbarDlg::ShowWindow()
{
    CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, 0);
    m_bMinimize = 0;
    m_bMinimisedForTray = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CToolbarDlg::closeEvent(QCloseEvent* pEvent)
{
    if (m_bExiting) {
        pEvent->accept();
        return;
    }
    // Closing puts the window away; the program goes on.
    pEvent->ignore();
    CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, 1);
    m_bMinimize = 1;
    if (IsTrayAvailable()) {
        hide();
    } else {
        m_bMinimisedForTray = true;
        showMinimized();
    }
}

void CToolbarDlg::contextMenuEvent(QContextMenuEvent* pEvent)
{
    // The tray's menu, Exit included, also where there is no tray.
    m_pTrayMenu->exec(pEvent->globalPos());
}

void CToolbarDlg::Exit()
{
    if (m_bExiting)
        return;
    SavePlacement();
    m_bExiting = true;
    m_pTrayWatch->stop();
    RemoveTrayIcon();
    close();
    Q_EMIT exited();
}

QString CToolbarDlg::FindApplication(const QString& strName) const
{
    return Twinora::Toolbar::FindApplication(strName, ApplicationFolder(), qEnvironmentVariable("PATH"));
}

QString CToolbarDlg::BrowseForApplication(const QString& strName)
{
    const QString strTitle = m_texts.LoadString(kIdsAppNotFound + m_nLangOffset);
    // Programs here have no extension: the filter lists the files that can be run.
    const QString strFilter = m_texts.LoadString(kIdsAppFiles + m_nLangOffset) + QStringLiteral(" (*)");
    const CFileChooser& chooser = FileChooser();
    return chooser ? chooser(this, strTitle, QDir::currentPath(), strFilter, strName)
                   : DefaultChooseFile(this, strTitle, QDir::currentPath(), strFilter, strName);
}

void CToolbarDlg::LaunchApplication(const QString& strName)
{
    QString strPath = FindApplication(strName);
    if (strPath.isEmpty())
        strPath = BrowseForApplication(strName);
    // Cancelled: nothing starts, and nothing is said.
    if (strPath.isEmpty())
        return;
    // The chosen path serves this start only; the program runs on its own.
    StartDetached(strPath, {});
}

void CToolbarDlg::OpenHelp()
{
    const CLanguageInfo* pLanguage = FindLanguage(CSettingsStore::ReadLanguage());
    const QString strCode = QLatin1StringView(pLanguage ? pLanguage->m_szCode : "en");
    const CHelpResolver::SHelpFile file =
        CHelpResolver::Resolve(CHelpResolver::HelpFolder(ApplicationFolder()), strCode);
    if (file.m_bFound) {
        const QUrl url = QUrl::fromLocalFile(file.m_strPath);
        const CUrlOpener& opener = UrlOpener();
        if (opener ? opener(url) : DefaultOpenUrl(url))
            return;
    }
    CMessageBox::Warning(this, m_strTitle,
                         QDir::toNativeSeparators(file.m_strPath) + u'\n' +
                             m_texts.LoadString(kIdsFileNotFound + m_nLangOffset));
}

} // namespace Twinora::Toolbar
