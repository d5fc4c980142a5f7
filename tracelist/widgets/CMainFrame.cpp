#include "tracelist/widgets/CMainFrame.h"

#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/Logging.h"
#include "common/widgets/CMessageBox.h"
#include "common/widgets/LocalisedUi.h"
#include "common/widgets/WindowPlacement.h"
#include "tracelist/core/ageing/CAgeColours.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/models/CLinkFilterModel.h"
#include "tracelist/core/models/CLinkTreeModel.h"
#include "tracelist/widgets/CTracelistView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace Twinora::Tracelist {

CMainFrame::CMainFrame(CTracelistDoc& doc, const CStringTable& texts, int nLangOffset, bool bAutoLoad,
                       const QString& strDefaultFile, Browser::IBrowserHost* pHost)
    : m_doc(doc), m_texts(texts), m_nLangOffset(nLangOffset), m_bAutoLoad(bAutoLoad),
      m_strDefaultFile(strDefaultFile)
{
    m_pView = new CTracelistView(doc, pHost, this);
    m_pView->SetTexts(texts, nLangOffset);
    m_pView->SetDefaultFile(bAutoLoad, strDefaultFile);
    BuildSearchField();
    BuildMenus();
    // "Ready" whenever no prompt is shown: a prompt leaves an empty message behind it.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& strMessage) {
        if (strMessage.isEmpty() && !m_strIdleMessage.isEmpty())
            statusBar()->showMessage(m_strIdleMessage);
    });
    ShowIdleMessage(Text(7010));
    m_recentFiles.Load(CSettingsStore());
    UpdateRecentFiles();
    // A list dropped on the window opens.
    setAcceptDrops(true);
    connect(m_pView, &CTracelistView::SelectionChanged, this, &CMainFrame::UpdateCommands);
    connect(&m_pView->Model(), &QAbstractItemModel::rowsInserted, this, &CMainFrame::UpdateCommands);
    connect(&m_pView->Model(), &QAbstractItemModel::rowsRemoved, this, &CMainFrame::UpdateCommands);
    connect(&m_pView->Model(), &QAbstractItemModel::modelReset, this, &CMainFrame::UpdateCommands);
    resize(640, 480);
    UpdateCommands();
    UpdateTitle();
}

CMainFrame::~CMainFrame() = default;

QString CMainFrame::Text(int nId) const
{
    // Texts of the program's own additions are translated like the rest.
    return m_texts.LoadString(nId + m_nLangOffset);
}

QString CMainFrame::FileFilter() const
{
    // The fourth field of the document strings: "Tracelist Files (*.tlg)".
    return Text(6000).section(u'\n', 3, 3);
}

QString CMainFrame::DefaultExtension() const
{
    // The fifth field of the document strings, ".tlg", without its dot.
    const QString strExtension = Text(6000).section(u'\n', 4, 4).mid(1);
    return strExtension.isEmpty() ? QStringLiteral("tlg") : strExtension;
}

QString CMainFrame::WithDefaultExtension(const QString& strPath) const
{
    if (strPath.isEmpty() || !QFileInfo(strPath).suffix().isEmpty())
        return strPath;
    return strPath + (strPath.endsWith(u'.') ? QString() : QStringLiteral(".")) + DefaultExtension();
}

QString CMainFrame::AskForFile(EFileDialog eDialog)
{
    const QString strFilter = FileFilter();
    if (m_fileDialog)
        return m_fileDialog(eDialog, strFilter);
    QFileDialog dialog(this, {}, {}, strFilter);
    if (eDialog == EFileDialog::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog asks about replacing a file under the name that will be written.
        dialog.setDefaultSuffix(DefaultExtension());
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QAction* CMainFrame::Action(int nCommandId) const
{
    return m_actions.value(nCommandId);
}

QAction* CMainFrame::AddCommand(QMenu& menu, int nCommandId, const QString& strEnglish,
                                const QKeySequence& keys)
{
    QAction* pAction = menu.addAction(strEnglish);
    SetCommandId(*pAction, nCommandId);
    if (!keys.isEmpty())
        pAction->setShortcut(keys);
    m_actions.insert(nCommandId, pAction);
    return pAction;
}

void CMainFrame::BuildMenus()
{
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("&File"));
    connect(AddCommand(*pFile, ID_FILE_NEW, QStringLiteral("&New"), QKeySequence::New), &QAction::triggered,
            this, &CMainFrame::OnNew);
    connect(AddCommand(*pFile, ID_FILE_OPEN, QStringLiteral("&Open..."), QKeySequence::Open),
            &QAction::triggered, this, &CMainFrame::OnOpen);
    connect(AddCommand(*pFile, ID_FILE_SAVE, QStringLiteral("&Save"), QKeySequence::Save),
            &QAction::triggered, this, &CMainFrame::OnSave);
    connect(AddCommand(*pFile, ID_FILE_SAVE_AS, QStringLiteral("Save &As...")), &QAction::triggered, this,
            &CMainFrame::OnSaveAs);
    pFile->addSeparator();
    connect(AddCommand(*pFile, ID_DELETE_ALL_LINKS, QStringLiteral("&Delete All Links")), &QAction::triggered,
            this, &CMainFrame::OnDeleteAllLinks);
    pFile->addSeparator();
    AddCommand(*pFile, ID_FILE_MRU_FILE1, QStringLiteral("Recent File"))->setEnabled(false);
    QAction* pAfterRecent = pFile->addSeparator();
    connect(AddCommand(*pFile, ID_APP_EXIT, QStringLiteral("E&xit")), &QAction::triggered, this,
            &QWidget::close);

    QMenu* pViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* pToolbar = AddCommand(*pViewMenu, ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"));
    QAction* pStatus = AddCommand(*pViewMenu, ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"));

    QMenu* pLink = menuBar()->addMenu(QStringLiteral("&Link"));
    QAction* pOpen = AddCommand(*pLink, ID_LINK_OPEN, QStringLiteral("&Open Location"), Qt::Key_Return);
    pLink->addSeparator();
    QAction* pDelete =
        AddCommand(*pLink, ID_LINK_DELETE, QStringLiteral("&Delete Link"), Qt::SHIFT | Qt::Key_Delete);
    QAction* pBranch = AddCommand(*pLink, ID_LINK_DELETE_BRANCH, QStringLiteral("Delete &Branch"),
                                  Qt::CTRL | Qt::Key_Delete);
    pLink->addSeparator();
    QAction* pRoot =
        AddCommand(*pLink, ID_LINK_MAKE_ROOT, QStringLiteral("Make &Root"), Qt::CTRL | Qt::Key_R);
    pLink->addSeparator();
    QAction* pRename = AddCommand(*pLink, ID_LINK_RENAME, QStringLiteral("Rena&me"), Qt::Key_F2);
    QAction* pProperties =
        AddCommand(*pLink, ID_LINK_PROPERTIES, QStringLiteral("&Properties..."), Qt::ALT | Qt::Key_Return);

    QMenu* pHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(AddCommand(*pHelp, ID_APP_ABOUT, QStringLiteral("&About Tracelist...")), &QAction::triggered,
            this, &CMainFrame::OnAbout);

    // The link commands the tree can carry out itself.
    connect(pDelete, &QAction::triggered, this,
            [this] { m_pView->DeleteLink(m_pView->GetSelectedLink(), false); });
    connect(pBranch, &QAction::triggered, this,
            [this] { m_pView->DeleteLink(m_pView->GetSelectedLink(), true); });
    connect(pRoot, &QAction::triggered, this, [this] { m_pView->MakeRoot(m_pView->GetSelectedLink()); });
    connect(pOpen, &QAction::triggered, this, [this] { m_pView->OpenLocation(m_pView->GetSelectedLink()); });
    connect(pRename, &QAction::triggered, this, [this] { m_pView->Rename(); });
    connect(pProperties, &QAction::triggered, this,
            [this] { m_pView->ShowProperties(m_pView->GetSelectedLink()); });

    // The context menu carries the same commands, relabelled only in another language and
    // without key names.
    m_pContextMenu = new QMenu(QStringLiteral("Tracelist Actions"), this);
    const auto contextItem = [this](int nCommandId) {
        QAction* pCommand = Action(nCommandId);
        QAction* pItem = m_pContextMenu->addAction(pCommand->text().section(u'\t', 0, 0));
        SetCommandId(*pItem, nCommandId);
        connect(pItem, &QAction::triggered, pCommand, &QAction::trigger);
    };
    contextItem(ID_LINK_OPEN);
    m_pContextMenu->addSeparator();
    contextItem(ID_LINK_DELETE);
    contextItem(ID_LINK_DELETE_BRANCH);
    m_pContextMenu->addSeparator();
    contextItem(ID_LINK_MAKE_ROOT);
    m_pContextMenu->addSeparator();
    contextItem(ID_LINK_RENAME);
    contextItem(ID_LINK_PROPERTIES);
    if (m_nLangOffset != 0)
        RelabelMenu(*m_pContextMenu, m_texts, 55000, m_nLangOffset);
    connect(m_pView, &CTracelistView::ContextMenuRequested, this, &CMainFrame::OnContextMenuRequested);

    m_pToolBar = addToolBar(QStringLiteral("Toolbar"));
    m_pToolBar->setObjectName(QStringLiteral("toolbar"));
    m_pToolBar->setMovable(false);
    const auto button = [this](int nCommandId, QStyle::StandardPixmap eIcon) {
        QAction* pAction = Action(nCommandId);
        pAction->setIcon(style()->standardIcon(eIcon));
        m_pToolBar->addAction(pAction);
    };
    button(ID_FILE_NEW, QStyle::SP_FileIcon);
    button(ID_FILE_OPEN, QStyle::SP_DialogOpenButton);
    button(ID_FILE_SAVE, QStyle::SP_DialogSaveButton);
    m_pToolBar->addSeparator();
    button(ID_APP_ABOUT, QStyle::SP_MessageBoxQuestion);

    pToolbar->setCheckable(true);
    pToolbar->setChecked(true);
    connect(pToolbar, &QAction::toggled, m_pToolBar, &QWidget::setVisible);
    pStatus->setCheckable(true);
    pStatus->setChecked(true);
    connect(pStatus, &QAction::toggled, statusBar(), &QWidget::setVisible);

    // In the chosen language: popups by position, items by their first id; the Link popup
    // carries its key names in English and takes them from a list of their own elsewhere.
    const bool bEnglish = m_nLangOffset == 0;
    const CPopupTexts popups[] = {
        {5030, 5021},
        {5043, 5044},
        {5013, bEnglish ? 5050 : 55000, bEnglish ? 0 : 5058},
        {5046, 5047},
    };
    RelabelMenuBar(*menuBar(), m_texts, popups, m_nLangOffset);
    // The entries of the recent files take the place of the placeholder once there are any;
    // they come after the relabelling, which knows the menu as it was designed.
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        auto* pEntry = new QAction(pFile);
        pFile->insertAction(pAfterRecent, pEntry);
        SetCommandId(*pEntry, ID_FILE_MRU_FILE1 + i);
        pEntry->setVisible(false);
        connect(pEntry, &QAction::triggered, this, [this, i] {
            if (i < m_recentFiles.Files().size())
                OpenFile(m_recentFiles.Files().at(i));
        });
        m_recentActions << pEntry;
    }
    for (QAction* pMenu : menuBar()->actions()) {
        if (QMenu* pPopup = pMenu->menu())
            ApplyCommandPrompts(*pPopup, m_texts, m_nLangOffset);
    }
    // Tool bar buttons take the tool-tip part of the prompt (after its "\n").
    for (QAction* pAction : m_pToolBar->actions()) {
        if (const int nCommandId = CommandId(*pAction))
            pAction->setToolTip(m_texts.LoadString(nCommandId + 1000 + m_nLangOffset).section(u'\n', 1));
    }
}

void CMainFrame::UpdateCommands()
{
    // With the default history file in use, the file is the program's, not the user's.
    for (int nCommandId : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS})
        Action(nCommandId)->setEnabled(!m_bAutoLoad);
    for (QAction* pEntry : std::as_const(m_recentActions))
        pEntry->setEnabled(!m_bAutoLoad);
    const bool bSelected = m_pView->GetSelectedLink() != nullptr;
    for (int nCommandId :
         {ID_LINK_OPEN, ID_LINK_DELETE, ID_LINK_DELETE_BRANCH, ID_LINK_MAKE_ROOT, ID_LINK_PROPERTIES})
        Action(nCommandId)->setEnabled(bSelected);
    Action(ID_LINK_RENAME)
        ->setEnabled(bSelected && CSettingsStore().GetProfileInt(Keys::Tracelist::PageDesc) != 0);
    Action(ID_DELETE_ALL_LINKS)->setEnabled(m_pView->Tree().GetFirstRoot() != nullptr);
}

QMenu* CMainFrame::ContextMenu()
{
    const bool bRename = CSettingsStore().GetProfileInt(Keys::Tracelist::PageDesc) != 0;
    for (QAction* pItem : m_pContextMenu->actions()) {
        if (QAction* pCommand = Action(CommandId(*pItem)))
            pItem->setEnabled(pCommand->isEnabled() && (CommandId(*pItem) != ID_LINK_RENAME || bRename));
    }
    return m_pContextMenu;
}

void CMainFrame::OnContextMenuRequested(const QPoint& globalPos)
{
    UpdateCommands();
    ContextMenu()->exec(globalPos);
}

void CMainFrame::UpdateTitle()
{
    const QString strPath = m_doc.GetPathName();
    const QString strName = strPath.isEmpty() ? Text(7011) : QFileInfo(strPath).fileName();
    setWindowTitle(strName + QStringLiteral(" - Tracelist"));
}

void CMainFrame::BuildSearchField()
{
    auto* pCentral = new QWidget(this);
    m_pSearch = new QLineEdit(pCentral);
    m_pSearch->setObjectName(QStringLiteral("search"));
    m_pSearch->setPlaceholderText(Text(7000));
    m_pSearch->setToolTip(Text(7001));
    m_pSearch->setAccessibleName(Text(7003));
    m_pSearch->setClearButtonEnabled(true);
    for (QAction* pAction : m_pSearch->findChildren<QAction*>()) {
        if (pAction->objectName() == QLatin1StringView("_q_qlineeditclearaction"))
            pAction->setToolTip(Text(7002));
    }
    // Escape clears the search (eventFilter); Ctrl+F comes back to it.
    m_pSearch->installEventFilter(this);
    auto* pFind = new QAction(this);
    pFind->setShortcut(QKeySequence::Find);
    connect(pFind, &QAction::triggered, m_pSearch, [this] {
        m_pSearch->setFocus(Qt::ShortcutFocusReason);
        m_pSearch->selectAll();
    });
    addAction(pFind);
    // The tree follows every character typed: a search takes a slice of the forest at a time
    // and the next character drops it.
    connect(m_pSearch, &QLineEdit::textChanged, this, &CMainFrame::ApplySearch);
    connect(&m_pView->Filter(), &CLinkFilterModel::CountsChanged, this, &CMainFrame::UpdateSearchStatus);

    auto* pLayout = new QVBoxLayout(pCentral);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    pLayout->addWidget(m_pSearch);
    pLayout->addWidget(m_pView);
    m_pView->setParent(pCentral);
    setCentralWidget(pCentral);
    setTabOrder(m_pSearch, m_pView);
}

namespace {

// Enter, of the main keys or the keypad, without Alt, Ctrl or Shift.
bool IsPlainEnter(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type eType = pEvent->type();
    if (pWatched == m_pSearch && (eType == QEvent::ShortcutOverride || eType == QEvent::KeyPress)) {
        const auto& key = static_cast<const QKeyEvent&>(*pEvent);
        if (IsPlainEnter(key)) {
            // Enter is the field's: Open Location would show the selected link, perhaps one the
            // search is about to hide.
            pEvent->accept();
            if (eType == QEvent::KeyPress)
                GoToFirstMatch();
            return true;
        }
        if (eType == QEvent::KeyPress && key.key() == Qt::Key_Escape && !m_pSearch->text().isEmpty()) {
            m_pSearch->clear();
            return true;
        }
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CMainFrame::GoToFirstMatch()
{
    ApplySearch();
    // The first match now, even when the walk has not come to one yet.
    CLinkFilterModel& filter = m_pView->Filter();
    filter.WalkToFirstMatch();
    CLinkNode* pMatch = filter.IsSearching() ? filter.FirstMatch() : nullptr;
    if (filter.IsSearching() && !pMatch)
        return; // nothing to go to: the field keeps the text to be corrected
    if (pMatch)
        m_pView->SelectLink(pMatch);
    m_pView->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::ApplySearch()
{
    // The filter reports its counts (UpdateSearchStatus) when the text changes.
    m_pView->SetSearchText(m_pSearch->text().trimmed());
}

void CMainFrame::UpdateSearchStatus()
{
    const CLinkFilterModel& filter = m_pView->Filter();
    if (!filter.IsSearching())
        ShowIdleMessage(Text(7010));
    else if (filter.IsWalking())
        ShowIdleMessage(Text(7006).arg(filter.MatchCount()).arg(filter.TotalCount()));
    else if (filter.MatchCount() == 0)
        ShowIdleMessage(Text(7004).arg(filter.SearchText()));
    else if (filter.HiddenMatchCount() != 0)
        ShowIdleMessage(
            Text(7007).arg(filter.ShownCount()).arg(filter.TotalCount()).arg(filter.HiddenMatchCount()));
    else
        ShowIdleMessage(Text(7005).arg(filter.ShownCount()).arg(filter.TotalCount()));
}

void CMainFrame::ShowIdleMessage(const QString& strMessage)
{
    m_strIdleMessage = strMessage;
    statusBar()->showMessage(strMessage);
}

void CMainFrame::AddRecentFile(const QString& strPath)
{
    CSettingsStore store;
    m_recentFiles.Add(strPath, store);
    UpdateRecentFiles();
}

void CMainFrame::UpdateRecentFiles()
{
    const QStringList& files = m_recentFiles.Files();
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* pEntry = m_recentActions.at(i);
        pEntry->setVisible(i < files.size());
        if (i < files.size())
            pEntry->setText(m_recentFiles.MenuText(i));
    }
    // The placeholder shows, greyed, only while the list is empty.
    Action(ID_FILE_MRU_FILE1)->setVisible(files.isEmpty());
}

bool CMainFrame::SaveModified()
{
    // A default history that could not be read is kept as it is, and the user was told so at
    // start: there is nowhere else to put the list (Save and Save As are not the user's then).
    if (!m_doc.IsModified() || (m_bAutoLoad && !m_doc.IsLoaded()))
        return true;
    const QString strPath = m_doc.GetPathName();
    if (m_bUnattended) {
        if (strPath.isEmpty()) {
            qCWarning(lcTracelist,
                      "An untitled list with changes is given up: nobody can be asked for a name");
            return true;
        }
        if (!m_doc.Save())
            qCWarning(lcTracelist, "%s", qUtf8Printable(m_doc.ErrorString()));
        return true;
    }
    const QString strName = strPath.isEmpty() ? Text(7011) : QFileInfo(strPath).fileName();
    const QMessageBox::StandardButton eAnswer =
        CMessageBox::Show(this, {QMessageBox::Warning,
                                 m_texts.LoadString(101),
                                 Text(7012).arg(strName),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes,
                                 {}})
            .m_eButton;
    switch (eAnswer) {
    case QMessageBox::Yes:
        OnSave();
        // A save that failed or was cancelled keeps the list.
        return !m_doc.IsModified();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnNew()
{
    if (!SaveModified())
        return;
    m_pView->BeginRefill();
    m_doc.OnNewDocument();
    m_pView->OnUpdate();
    UpdateTitle();
}

void CMainFrame::OnOpen()
{
    // The list is chosen first; OpenFile asks whether to save the current one.
    const QString strPath = AskForFile(EFileDialog::Open);
    if (!strPath.isEmpty())
        OpenFile(strPath);
}

bool CMainFrame::OpenFile(const QString& strPath)
{
    if (m_bAutoLoad || !SaveModified())
        return false;
    m_pView->BeginRefill();
    const bool bOpened = m_doc.OnOpenDocument(strPath);
    m_pView->OnUpdate();
    UpdateTitle();
    if (bOpened) {
        AddRecentFile(strPath);
    } else {
        // A list that cannot be read leaves the recent files; one being recorded stays.
        if (!m_doc.WasLockRefused()) {
            CSettingsStore store;
            m_recentFiles.Remove(strPath, store);
            UpdateRecentFiles();
        }
        CMessageBox::Warning(this, m_texts.LoadString(101),
                             Text(7013).arg(strPath) + QStringLiteral("\n\n") + m_doc.ErrorString());
    }
    return bOpened;
}

QString CMainFrame::DroppedList(const QMimeData* pData)
{
    if (!pData || !pData->hasUrls())
        return {};
    for (const QUrl& url : pData->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".tlg"), Qt::CaseInsensitive))
            return url.toLocalFile();
    }
    return {};
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // While the default file is the list, no other list is opened (as Open is greyed).
    if (!m_bAutoLoad && !DroppedList(pEvent->mimeData()).isEmpty())
        pEvent->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* pEvent)
{
    const QString strPath = DroppedList(pEvent->mimeData());
    if (m_bAutoLoad || strPath.isEmpty())
        return;
    pEvent->acceptProposedAction();
    // The drag's source waits for the drop to end: the list opens (and may ask) afterwards.
    QMetaObject::invokeMethod(
        this, [this, strPath] { OpenFile(strPath); }, Qt::QueuedConnection);
}

void CMainFrame::OnSave()
{
    if (m_doc.GetPathName().isEmpty()) {
        OnSaveAs();
        return;
    }
    if (!m_doc.Save())
        CMessageBox::Warning(this, m_texts.LoadString(101), m_doc.ErrorString());
}

void CMainFrame::OnSaveAs()
{
    const QString strPath = WithDefaultExtension(AskForFile(EFileDialog::Save));
    if (strPath.isEmpty())
        return;
    if (m_doc.SaveAs(strPath)) {
        AddRecentFile(strPath);
    } else {
        CMessageBox::Warning(this, m_texts.LoadString(101), m_doc.ErrorString());
    }
    UpdateTitle();
}

void CMainFrame::OnDeleteAllLinks()
{
    if (CMessageBox::Show(this, {QMessageBox::Warning,
                                 m_texts.LoadString(101),
                                 Text(5048),
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok,
                                 {}})
            .m_eButton != QMessageBox::Ok)
        return;
    const QString strPath = m_doc.GetPathName();
    m_pView->ResetWatchers();
    m_pView->BeginRefill();
    m_doc.DeleteAllLinks();
    m_doc.OnNewDocument();
    // Opened again, as any list opened, it is the most recent one.
    if (!strPath.isEmpty() && m_doc.OnOpenDocument(strPath))
        AddRecentFile(strPath);
    m_pView->OnUpdate();
    UpdateTitle();
}

void CMainFrame::OnAbout()
{
    CMessageBox::Information(this, Text(63104), Text(63100) + QStringLiteral("\n\n") + Text(63101));
}

CMainFrame::CExpiredAnswer CMainFrame::AskAboutExpiredLinks()
{
    const CMessageBox::SAnswer answer =
        CMessageBox::Show(this, {QMessageBox::Question, m_texts.LoadString(101), Text(5056),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, Text(5057)});
    // The box counts after Cancel too.
    return {answer.m_eButton == QMessageBox::Ok, answer.m_bChecked};
}

void CMainFrame::DeleteExpiredLinks()
{
    CTracelistView& view = *m_pView;
    view.BeginRefill();
    const int nDeleted = view.AgeColours().DeleteExpiredLinks(view.Tree(), [&view](CLinkNode* pLink) {
        view.Watching().ForgetLink(pLink);
        view.Tree().DestroyNode(pLink);
    });
    view.OnUpdate();
    if (nDeleted > 0)
        m_doc.SetModifiedFlag(true);
}

// Links that showed the expired image in this run go, stay, or the user is asked, as
// ExpiredOption says; a ticked "Don't show this message again" makes the answer the option.
void CMainFrame::SettleExpiredLinks()
{
    if (m_pView->AgeColours().GetUseLinkExpire() != 1 || !m_pView->IsExpiredSeen())
        return;
    CSettingsStore store;
    switch (store.GetProfileInt(Keys::Tracelist::ExpiredOption)) {
    case 0:
        DeleteExpiredLinks();
        break;
    case 2: {
        // Nobody is there to answer: the links stay, and the option is left as it is.
        if (m_bUnattended)
            break;
        const CExpiredAnswer answer = AskAboutExpiredLinks();
        if (m_bUnattended)
            break; // the question was taken away by a signal
        if (answer.m_bDelete)
            DeleteExpiredLinks();
        store.WriteProfileInt(Keys::Tracelist::ExpiredOption, answer.m_bDelete ? 0 : 1);
        if (!answer.m_bDontShow)
            store.WriteProfileInt(Keys::Tracelist::ExpiredOption, 2);
        break;
    }
    default:
        break; // 1, or a value nobody knows: they stay
    }
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // A second close while this one waits for an answer (a signal meanwhile) is this one's.
    if (m_bClosing) {
        pEvent->ignore();
        return;
    }
    m_bClosing = true;
    const auto closed = qScopeGuard([this] { m_bClosing = false; });
    CSettingsStore store;
    SaveWindowPlacement(*this, store, Keys::Tracelist::WindowPos);
    // The pages still shown in the watched windows are recorded before the save.
    m_pView->Watching().KillPollTimer();
    m_pView->Watching().CaptureOpenPages();
    SettleExpiredLinks();
    // A history that could not be read is not replaced by the empty one shown instead.
    if (m_bAutoLoad && !m_strDefaultFile.isEmpty() && m_doc.IsLoaded())
        m_doc.OnSaveDocument(m_strDefaultFile);
    if (!SaveModified()) {
        // Cancelled: the program goes on watching.
        m_pView->Watching().SetPollTimer();
        pEvent->ignore();
        return;
    }
    pEvent->accept();
}

void CMainFrame::CloseUnattended()
{
    m_bUnattended = true;
    // A question or dialog on screen goes away as if cancelled: nobody is there to answer it.
    // A closing under way then goes on without questions; else the window closes afterwards.
    QWidget* pModal = QApplication::activeModalWidget();
    if (pModal)
        pModal->close();
    if (m_bClosing)
        return;
    if (pModal)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    else
        close();
}

} // namespace Twinora::Tracelist
