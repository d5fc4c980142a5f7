// Tracelist's window on Qt's offscreen platform: start-up with the default history file, the
// menus and prompts in the chosen language, the file commands greyed by AutoLoad, and the save at
// closing, which never replaces a history that could not be read.

#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "common/widgets/CMessageBox.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/ageing/CAgeColours.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"
#include "tracelist/core/models/CLinkFilterModel.h"
#include "tracelist/core/models/CLinkTreeModel.h"
#include "tracelist/widgets/CMainFrame.h"
#include "tracelist/widgets/CPropertiesDlg.h"
#include "tracelist/widgets/CTracelistApp.h"
#include "tracelist/widgets/CTracelistView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <chrono>

using namespace Twinora;
using namespace Twinora::Tracelist;

namespace {

void WriteFile(const QString& strPath, const QByteArray& data)
{
    QVERIFY(Test::WriteFileWithNewTime(strPath, data));
}

QByteArray ReadFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetLanguage(int nLanguage)
{
    WriteFile(Test::CTestHome::Instance().SystemConfig() + QStringLiteral("/Quenrow/Twinora.conf"),
              QByteArrayLiteral("[General]\nLanguage=") + QByteArray::number(nLanguage) + '\n');
}

QString DefaultFile()
{
    return Test::CTestHome::Instance().DataHome() + QStringLiteral("/Quenrow/Twinora/Tracelist.tlg");
}

// One root "ab" titled "c": the smallest history file, a seed of the fuzzer.
QByteArray Smallest()
{
    return Test::Seed(QStringLiteral("smallest.tlg"));
}

// Every message box is answered with eButton, its check box left as it is.
void AnswerBoxes(QMessageBox::StandardButton eButton, bool bChecked = false)
{
    CMessageBox::SetAnswerer([eButton, bChecked](const CMessageBox::SMessage&) {
        return CMessageBox::SAnswer{eButton, bChecked};
    });
}

// The links of a history file (empty when it cannot be read), by address in pre-order.
QStringList SavedUrls(const QString& strPath)
{
    CLinkTree saved;
    CHistoryReader reader;
    if (!reader.ReadFile(strPath, saved))
        return {};
    QStringList urls;
    std::vector<const CLinkNode*> stack;
    for (const CLinkNode* pRoot = saved.GetLastRoot(); pRoot; pRoot = pRoot->GetPrev())
        stack.push_back(pRoot);
    while (!stack.empty()) {
        const CLinkNode* pLink = stack.back();
        stack.pop_back();
        urls << pLink->GetURL();
        for (const CLinkNode* pChild = pLink->GetLastChild(); pChild; pChild = pChild->GetPrev())
            stack.push_back(pChild);
    }
    return urls;
}

// The autosave's bound shortened for one test; the window reads it when it starts.
[[nodiscard]] auto ShortAutoSave(const QByteArray& milliseconds = QByteArrayLiteral("200"))
{
    qputenv("TWINORA_TRACELIST_AUTOSAVE_MS", milliseconds);
    return qScopeGuard([] { qunsetenv("TWINORA_TRACELIST_AUTOSAVE_MS"); });
}

// Tracelist started on the smallest history; its link from 2023 has expired and stays at closing.
void StartOnSmallest(CTracelistApp& app)
{
    WriteFile(DefaultFile(), Smallest());
    QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
    AnswerBoxes(QMessageBox::Cancel);
}

} // namespace

class CTracelistWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { CMessageBox::SetAnswerer({}); }

    void init()
    {
        QFile::remove(CSettingsStore::FileName());
        QFile::remove(DefaultFile());
        SetLanguage(1033);
    }

    // The first start creates the default history file and shows it; New, Open, Save and Save
    // As belong to the user only with AutoLoad 0.
    void firstStart()
    {
        {
            CTracelistApp app;
            QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
            QCOMPARE(app.DefaultFile(), DefaultFile());
            QVERIFY(QFile::exists(DefaultFile()));
            CMainFrame& frame = *app.MainFrame();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            QCOMPARE(frame.geometry(), QRect(200, 154, 640, 480));
            for (int nCommand : {CMainFrame::ID_FILE_NEW, CMainFrame::ID_FILE_OPEN, CMainFrame::ID_FILE_SAVE,
                                 CMainFrame::ID_FILE_SAVE_AS})
                QVERIFY(!frame.Action(nCommand)->isEnabled());
            QVERIFY(!frame.Action(CMainFrame::ID_DELETE_ALL_LINKS)->isEnabled());
            // The default file is the most recent list, shown greyed.
            QCOMPARE(frame.RecentFiles().Files(), QStringList{DefaultFile()});
            QCOMPARE(CSettingsStore().GetProfileString(*Keys::RecentFiles::kFiles[0]), DefaultFile());
            QVERIFY(!frame.Action(CMainFrame::ID_FILE_MRU_FILE1)->isVisible());
            const QList<QAction*> recent = frame.findChildren<QAction*>();
            const auto entry = std::find_if(recent.begin(), recent.end(), [](const QAction* pAction) {
                return pAction->isVisible() && pAction->text().startsWith(u"&1 ");
            });
            QVERIFY(entry != recent.end());
            QVERIFY(!(*entry)->isEnabled());
            QVERIFY((*entry)->text().endsWith(u"Tracelist.tlg"));
            frame.close();
            // An empty list is saved as the empty forest.
            QCOMPARE(ReadFile(DefaultFile()), QByteArray(4, '\0'));
        }
        // Where the history was kept is noted when the program ends.
        QCOMPARE(CSettingsStore().GetProfileString(Keys::Tracelist::DefaultFile), DefaultFile());
    }

    void autoLoadOff()
    {
        CSettingsStore().WriteProfileInt(Keys::Tracelist::AutoLoad, 0);
        const QString strNamed = Test::CTestHome::Instance().Root() + QStringLiteral("/named.tlg");
        WriteFile(strNamed, Smallest());
        CTracelistApp app;
        QVERIFY(app.InitInstance({QStringLiteral("tracelist"), strNamed}));
        QVERIFY(app.DefaultFile().isEmpty());
        QCOMPARE(app.Document().GetPathName(), strNamed);
        QCOMPARE(app.Document().GetTree()->GetLinkCount(), std::size_t(1));
        QVERIFY(app.MainFrame()->Action(CMainFrame::ID_FILE_OPEN)->isEnabled());
        QVERIFY(app.MainFrame()->Action(CMainFrame::ID_DELETE_ALL_LINKS)->isEnabled());
        QCOMPARE(app.MainFrame()->RecentFiles().Files(), QStringList{strNamed});
    }

    void languages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QString>("newPrompt");
        QTest::newRow("English") << 1033 << QStringList{u"&File"_qs, u"&View"_qs, u"&Link"_qs, u"&Help"_qs}
                                 << "Create a new list";
        QTest::newRow("French") << 1036
                                << QStringList{u"&Fichier"_qs, u"&Affichage"_qs, u"&Lien"_qs, u"Aid&e"_qs}
                                << "Crée une nouvelle liste";
        QTest::newRow("German") << 1031 << QStringList{} << "Erstellt eine neue Liste";
        QTest::newRow("Korean") << 1042 << QStringList{} << "";
    }

    void languages()
    {
        QFETCH(int, language);
        QFETCH(QStringList, menus);
        QFETCH(QString, newPrompt);
        SetLanguage(language);
        CTracelistApp app;
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CMainFrame& frame = *app.MainFrame();
        QStringList titles;
        for (QAction* pMenu : frame.menuBar()->actions())
            titles << pMenu->text();
        QCOMPARE(titles.size(), 4);
        if (!menus.isEmpty())
            QCOMPARE(titles, menus);
        for (const QString& strTitle : titles)
            QVERIFY2(!strTitle.isEmpty() && strTitle.contains(u'&'), qPrintable(strTitle));
        // Every item of every menu has a text, and the Link items their key names.
        for (QAction* pMenu : frame.menuBar()->actions()) {
            for (QAction* pItem : pMenu->menu()->actions())
                QVERIFY2(pItem->isSeparator() || !pItem->isVisible() || !pItem->text().isEmpty(),
                         qPrintable(pMenu->text()));
        }
        QVERIFY(frame.Action(CMainFrame::ID_LINK_DELETE)->text().endsWith(u"\tShift+Delete"));
        const QString strPrompt = frame.Action(CMainFrame::ID_FILE_NEW)->statusTip();
        QVERIFY(!strPrompt.isEmpty() && !strPrompt.contains(u'\n'));
        if (!newPrompt.isEmpty())
            QCOMPARE(strPrompt, newPrompt);
        // Qt's own texts follow, where Qt's translations are installed.
        if (language == 1036 && QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                              QStringLiteral("/qtbase_fr.qm"))) {
            const std::unique_ptr<QMenu> pMenu(frame.SearchField().createStandardContextMenu());
            QStringList texts;
            for (const QAction* pAction : pMenu->actions())
                texts << pAction->text().remove(u'&').section(u'\t', 0, 0);
            QVERIFY2(texts.contains(QStringLiteral("Copier")), qPrintable(texts.join(u", ")));
        }
    }

    // The status bar says "Ready" in the user's language whenever no prompt is shown: at start
    // and again after a menu item's prompt.
    void readyAfterPrompts()
    {
        SetLanguage(1036);
        CTracelistApp app;
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CMainFrame& frame = *app.MainFrame();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QStatusBar& status = *frame.statusBar();
        QCOMPARE(status.currentMessage(), QStringLiteral("Prêt"));
        for (int nRound = 0; nRound < 2; ++nRound) {
            QMenuBar& bar = *frame.menuBar();
            QAction* pFileMenu = bar.actions().at(0);
            QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(pFileMenu).center());
            QMenu& menu = *pFileMenu->menu();
            QTRY_VERIFY(menu.isVisible());
            // Up from the top wraps round to Exit, the last item.
            QTest::keyClick(&menu, Qt::Key_Up);
            QTRY_COMPARE(status.currentMessage(), frame.Action(CMainFrame::ID_APP_EXIT)->statusTip());
            QVERIFY(status.currentMessage().startsWith(QStringLiteral("Quitte")));
            QTest::keyClick(&menu, Qt::Key_Escape);
            QTest::keyClick(&bar, Qt::Key_Escape);
            QTRY_VERIFY(!menu.isVisible());
            QTRY_COMPARE(status.currentMessage(), QStringLiteral("Prêt"));
        }
    }

    // A link older than the expiry time shows the expired image, one seen just now the newest
    // colour; both are in the view's items.
    void ageImages()
    {
        WriteFile(DefaultFile(), Smallest()); // visited in 2023
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CTracelistView& view = app.MainFrame()->View();
        QVERIFY(view.IsExpiredSeen());
        const int nExpired = view.AgeColours().GetExpiredImage();
        QCOMPARE(view.model()->index(0, 0).data(CLinkTreeModel::AgeImageRole).toInt(), nExpired);
        host.OpenWindow(QStringLiteral("http://new.example/"), QStringLiteral("New"));
        view.UpdateAgeImages();
        QCOMPARE(view.model()->index(1, 0).data(CLinkTreeModel::AgeImageRole).toInt(), 0);
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        // The square is painted: the item's decoration is the age image (of an item not selected,
        // since a selected one shows its image in the selection's tint).
        view.setCurrentIndex(view.model()->index(0, 0));
        const QRect rect = view.visualRect(view.model()->index(1, 0));
        const QImage shot = view.viewport()->grab(rect).toImage();
        bool bRed = false;
        for (int x = 0; x < std::min(24, shot.width()) && !bRed; ++x) {
            for (int y = 0; y < shot.height() && !bRed; ++y)
                bRed = shot.pixelColor(x, y) == QColor(255, 0, 0);
        }
        QVERIFY2(bRed, "no newest-colour square in the item");
    }

    // Every open item is aged, on screen or scrolled away: a row scrolled back into view shows
    // its age as of the last pass at once, and an open link that expired off screen is seen, so
    // closing asks about it and deletes it. A link in a closed branch counts once it is opened.
    void ageingBeyondTheScreen_data()
    {
        QTest::addColumn<QString>("oldLink");
        QTest::addColumn<bool>("openBranch"); // the user opens the closed branch after the pass
        QTest::addColumn<bool>("seen");
        QTest::newRow("scrolled away") << "http://a/150" << false << true;
        QTest::newRow("closed branch") << "http://z/old" << false << false;
        QTest::newRow("branch opened later") << "http://z/old" << true << true;
    }

    void ageingBeyondTheScreen()
    {
        QFETCH(QString, oldLink);
        QFETCH(bool, openBranch);
        QFETCH(bool, seen);
        // Expiry off at start; the options editor switches it on later.
        CSettingsStore().WriteProfileInt(Keys::Tracelist::UseLinkExpire, 0);
        CSettingsStore().WriteProfileInt(Keys::Tracelist::ExpireTime, 60);
        const LinkTime tNow = CurrentLinkTime();
        {
            CLinkTree forest;
            CLinkNode* pRoot = Test::Add(forest, nullptr, QStringLiteral("http://a/"), tNow);
            pRoot->SetExpanded(true);
            for (int i = 0; i < 200; ++i) {
                const QString strUrl = QStringLiteral("http://a/%1").arg(i);
                Test::Add(forest, pRoot, strUrl, strUrl == oldLink ? tNow - 7200 : tNow);
            }
            CLinkNode* pClosed = Test::Add(forest, nullptr, QStringLiteral("http://z/"), tNow);
            pClosed->SetExpanded(false);
            Test::Add(forest, pClosed, QStringLiteral("http://z/old"),
                      oldLink == u"http://z/old" ? tNow - 7200 : tNow);
            forest.SetCurrent(pRoot);
            QVERIFY(CHistoryWriter().WriteFile(DefaultFile(), forest));
        }
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CTracelistView& view = app.MainFrame()->View();
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        QVERIFY(!view.IsExpiredSeen());
        const QModelIndex root = view.model()->index(0, 0);
        const QModelIndex far = view.model()->index(199, 0, root);
        const QModelIndex top = view.model()->index(0, 0, root);
        QVERIFY(!view.viewport()->rect().intersects(view.visualRect(far)));

        // A row is painted, scrolled away, and ages meanwhile (its last visit moves back a
        // thousand seconds: 71 steps of 14 s); a pass runs over the rows on screen then.
        view.scrollTo(far);
        view.viewport()->grab();
        QCOMPARE(far.data(CLinkTreeModel::AgeImageRole).toInt(), 0);
        CLinkNode* pFar = view.Model().Link(far);
        pFar->TouchLastVisit(tNow - 1000);
        view.scrollTo(top);
        view.viewport()->grab();
        view.UpdateAgeImages();
        view.scrollTo(far);
        view.viewport()->grab();
        const int nAged = view.AgeColours().AgeImageIndex(pFar);
        QVERIFY(nAged >= 70);
        QCOMPARE(far.data(CLinkTreeModel::AgeImageRole).toInt(), nAged);
        pFar->TouchLastVisit(tNow);
        view.scrollTo(top);

        // Expiry on (60 minutes): the next pass knows whether an open link is older.
        CSettingsStore().WriteProfileInt(Keys::Tracelist::UseLinkExpire, 1);
        CSettingsStore().WriteProfileInt(Keys::Tracelist::OptionsChanged, 1);
        view.ReloadChangedOptions();
        view.UpdateAgeImages();
        QCOMPARE(view.IsExpiredSeen(), seen && !openBranch ? 1 : 0);
        if (openBranch) {
            view.setFocus();
            view.setCurrentIndex(view.model()->index(1, 0));
            QTest::keyClick(&view, Qt::Key_Right);
            QVERIFY(view.isExpanded(view.model()->index(1, 0)));
            view.UpdateAgeImages();
            QCOMPARE(view.IsExpiredSeen(), 1);
        }

        int nAsked = 0;
        CMessageBox::SetAnswerer([&](const CMessageBox::SMessage&) {
            ++nAsked;
            return CMessageBox::SAnswer{QMessageBox::Ok, false};
        });
        app.MainFrame()->close();
        QCOMPARE(nAsked, seen ? 1 : 0);
        QCOMPARE(SavedUrls(DefaultFile()).contains(oldLink), !seen);
        QCOMPARE(SavedUrls(DefaultFile()).size(), seen ? 202 : 203);
    }

    void expiredLinksAtClosing_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("answer"); // -1 not asked; 0 Cancel, 1 OK
        QTest::addColumn<bool>("dontShow");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("optionAfter");
        QTest::addColumn<bool>("unattended"); // closed by a signal, nobody there to answer
        QTest::newRow("delete without asking") << 0 << -1 << false << true << 0 << false;
        QTest::newRow("keep without asking") << 1 << -1 << false << false << 1 << false;
        QTest::newRow("asked, OK") << 2 << 1 << false << true << 2 << false;
        QTest::newRow("asked, Cancel") << 2 << 0 << false << false << 2 << false;
        QTest::newRow("asked, OK, never again") << 2 << 1 << true << true << 0 << false;
        QTest::newRow("asked, Cancel, never again") << 2 << 0 << true << false << 1 << false;
        QTest::newRow("unknown option keeps") << 7 << -1 << false << false << 7 << false;
        QTest::newRow("unattended: kept, not asked") << 2 << -1 << false << false << 2 << true;
        QTest::newRow("unattended: the user's 'always delete'") << 0 << -1 << false << true << 0 << true;
    }

    // The link visited in 2023 has expired: at closing it goes, stays, or the user is asked.
    void expiredLinksAtClosing()
    {
        QFETCH(int, option);
        QFETCH(int, answer);
        QFETCH(bool, dontShow);
        QFETCH(bool, deleted);
        QFETCH(int, optionAfter);
        QFETCH(bool, unattended);
        WriteFile(DefaultFile(), Smallest());
        CSettingsStore().WriteProfileInt(Keys::Tracelist::ExpiredOption, option);
        {
            CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
            QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
            int nAsked = 0;
            CMessageBox::SetAnswerer([&](const CMessageBox::SMessage& message) {
                ++nAsked;
                [&] { QCOMPARE(message.m_strCheckBox, QStringLiteral("Don't show this message again")); }();
                return CMessageBox::SAnswer{answer == 1 ? QMessageBox::Ok : QMessageBox::Cancel, dontShow};
            });
            if (unattended)
                app.MainFrame()->CloseUnattended();
            else
                app.MainFrame()->close();
            QCOMPARE(nAsked, answer < 0 ? 0 : 1);
            QVERIFY(!app.MainFrame()->isVisible());
        }
        QCOMPARE(ReadFile(DefaultFile()), deleted ? QByteArray(4, '\0') : Smallest());
        QCOMPARE(CSettingsStore().GetProfileInt(Keys::Tracelist::ExpiredOption), optionAfter);
    }

    // A signal (a logout) while the question is on screen: nobody answers it, so it goes away,
    // the links stay, the option is not touched, and the program ends.
    void signalWhileAsking()
    {
        WriteFile(DefaultFile(), Smallest());
        {
            CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
            QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
            CMainFrame* pFrame = app.MainFrame();
            bool bAsking = false;
            QTimer::singleShot(300, pFrame, [&] {
                bAsking = QApplication::activeModalWidget() != nullptr;
                pFrame->CloseUnattended();
            });
            pFrame->close();
            QVERIFY(bAsking);
            QVERIFY(!pFrame->isVisible());
        }
        QCOMPARE(ReadFile(DefaultFile()), Smallest());
        QCOMPARE(CSettingsStore().GetProfileInt(Keys::Tracelist::ExpiredOption), 2);
    }

    // Nothing has shown the expired image in this run: never asked, whatever the option says.
    void nothingExpiredNeverAsks()
    {
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        bool bAsked = false;
        CMessageBox::SetAnswerer([&](const CMessageBox::SMessage&) {
            bAsked = true;
            return CMessageBox::SAnswer{QMessageBox::Cancel, false};
        });
        app.MainFrame()->close();
        QVERIFY(!bAsked);
    }

    // Open Location shows a link in the window that recorded it, without recording the page that
    // window leaves for it; a link without an open window gets a new one, bound to its branch.
    void openLocation()
    {
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        StartOnSmallest(app);
        if (QTest::currentTestFailed())
            return;
        CTracelistView& view = app.MainFrame()->View();
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a.example/"), QStringLiteral("Page A"));
        QVERIFY(pWindow->Browse(QStringLiteral("http://b.example/"), QStringLiteral("Page B")));
        CLinkNode* pA = view.Tree().GetLastRoot();
        QCOMPARE(pA->GetURL(), QStringLiteral("http://a.example/"));
        const std::size_t nLinks = view.Tree().GetLinkCount();

        pWindow->ClearCommands();
        view.OpenLocation(pA);
        QCOMPARE(pWindow->Commands(), (QStringList{u"Navigate http://a.example/"_qs, u"BringToFront"_qs}));
        QVERIFY(pWindow->Browse(QStringLiteral("http://a.example/"), QStringLiteral("Page A")));
        QCOMPARE(view.Tree().GetLinkCount(), nLinks);
        // Leaving the opened link folds into it; the page after it is recorded as its child.
        QVERIFY(pWindow->Browse(QStringLiteral("http://c.example/"), QStringLiteral("Page C")));
        QCOMPARE(view.Tree().GetLinkCount(), nLinks);
        QVERIFY(pWindow->Browse(QStringLiteral("http://d.example/"), QStringLiteral("Page D")));
        QVERIFY(pA->GetLastChild());
        QCOMPARE(pA->GetLastChild()->GetURL(), QStringLiteral("http://c.example/"));

        // The link from the file has no window: a new one opens on its address.
        CLinkNode* pOld = view.Tree().GetFirstRoot();
        QVERIFY(pOld->GetBrowser().IsEmpty());
        view.OpenLocation(pOld);
        QCOMPARE(host.CreateRequests().size(), 1);
        QCOMPARE(host.CreateRequests().first().m_strUrl, pOld->GetURL());
        const std::size_t nBefore = view.Tree().GetLinkCount();
        QTRY_VERIFY(!pOld->GetBrowser().IsEmpty());
        QCOMPARE(pOld->GetBrowser().Get()->LocationUrl(), pOld->GetURL());
        // The page it opened on is the link itself, not a new root.
        QCOMPARE(view.Tree().GetLinkCount(), nBefore);
        QCOMPARE(pOld->GetVisits(), 2);
    }

    void contextMenu_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("pageDesc");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("rename");
        QTest::newRow("English") << 1033 << 1 << QStringList{u"&Open Location"_qs, u"&Delete Link"_qs,
                                                             u"Delete &Branch"_qs, u"Make &Root"_qs,
                                                             u"Rena&me"_qs,        u"&Properties..."_qs}
                                 << true;
        QTest::newRow("French, addresses as labels")
            << 1036 << 0
            << QStringList{u"&Ouvrir le lien"_qs,   u"&Effacer le lien"_qs, u"Effacer la &branche"_qs,
                           u"Faire une &racine"_qs, u"Re&nommer"_qs,        u"&Propriétés..."_qs}
            << false;
    }

    // The context menu: the six link commands in the chosen language, without key names.
    void contextMenu()
    {
        QFETCH(int, language);
        QFETCH(int, pageDesc);
        QFETCH(QStringList, texts);
        QFETCH(bool, rename);
        SetLanguage(language);
        CSettingsStore().WriteProfileInt(Keys::Tracelist::PageDesc, pageDesc);
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        StartOnSmallest(app);
        if (QTest::currentTestFailed())
            return;
        CTracelistView& view = app.MainFrame()->View();
        view.setCurrentIndex(view.model()->index(0, 0));
        QStringList actual;
        QAction* pRename = nullptr;
        for (QAction* pItem : app.MainFrame()->ContextMenu()->actions()) {
            if (pItem->isSeparator())
                continue;
            actual << pItem->text();
            if (actual.size() == 5)
                pRename = pItem;
        }
        QCOMPARE(actual, texts);
        QVERIFY(pRename);
        QCOMPARE(pRename->isEnabled(), rename);
        QVERIFY(!actual.join(u' ').contains(u'\t'));
    }

    // The Properties dialog in the chosen language.
    void propertiesTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tab");
        QTest::newRow("English") << 1033 << "Properties"
                                 << "General";
        QTest::newRow("Korean") << 1042 << "등록 정보"
                                << "";
        QTest::newRow("German") << 1031 << "Eigenschaften"
                                << "Allgemein";
    }

    void propertiesTexts()
    {
        QFETCH(int, language);
        QFETCH(QString, caption);
        QFETCH(QString, tab);
        SetLanguage(language);
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        StartOnSmallest(app);
        if (QTest::currentTestFailed())
            return;
        CTracelistView& view = app.MainFrame()->View();
        view.setCurrentIndex(view.model()->index(0, 0));
        QStringList texts;
        view.SetPropertiesAnswer([&](CPropertiesDlg& dialog) {
            texts << dialog.windowTitle() << dialog.findChild<QTabWidget*>()->tabText(0);
            for (QLabel* pLabel : dialog.findChildren<QLabel*>())
                texts << pLabel->text();
            return false;
        });
        QAction* pProperties = app.MainFrame()->Action(CMainFrame::ID_LINK_PROPERTIES);
        QVERIFY(pProperties->isEnabled());
        pProperties->trigger();
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts.at(0), caption);
        if (!tab.isEmpty())
            QCOMPARE(texts.at(1), tab);
        for (const QString& strText : std::as_const(texts))
            QVERIFY(!strText.isEmpty());
    }

    // With AutoLoad 0 a modified list is not given up without asking: Cancel keeps it, No gives
    // it up, Yes saves it first. Lists opened go to the recent files; one that cannot be read
    // leaves them. A list dropped on the window opens.
    void listsOfTheUser()
    {
        CSettingsStore().WriteProfileInt(Keys::Tracelist::AutoLoad, 0);
        const QString strFirst = Test::CTestHome::Instance().Root() + QStringLiteral("/first.tlg");
        const QString strSecond = Test::CTestHome::Instance().Root() + QStringLiteral("/second.tlg");
        const QString strBroken = Test::CTestHome::Instance().Root() + QStringLiteral("/broken.tlg");
        WriteFile(strFirst, Smallest());
        WriteFile(strSecond, QByteArray(4, '\0'));
        WriteFile(strBroken, Smallest().left(20));
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist"), strFirst}));
        CMainFrame& frame = *app.MainFrame();
        // The save question is answered eAnswer; warnings are kept.
        QStringList asked;
        QStringList warned;
        QMessageBox::StandardButton eAnswer = QMessageBox::Cancel;
        CMessageBox::SetAnswerer([&](const CMessageBox::SMessage& message) {
            if (message.m_buttons != (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
                warned << message.m_strText;
                return CMessageBox::SAnswer{QMessageBox::Ok, false};
            }
            asked << message.m_strText;
            return CMessageBox::SAnswer{eAnswer, false};
        });
        CTracelistDoc& doc = app.Document();
        frame.View().DeleteLink(doc.GetTree()->GetFirstRoot(), false);
        QVERIFY(doc.IsModified());

        QVERIFY(!frame.OpenFile(strSecond));
        QCOMPARE(asked, QStringList{u"Save changes to first.tlg?"_qs});
        QCOMPARE(doc.GetPathName(), strFirst);
        eAnswer = QMessageBox::Yes;
        QVERIFY(frame.OpenFile(strSecond));
        QCOMPARE(ReadFile(strFirst), QByteArray(4, '\0'));
        QCOMPARE(doc.GetPathName(), strSecond);
        QCOMPARE(frame.RecentFiles().Files(), (QStringList{strSecond, strFirst}));

        // The broken list is refused with a message and does not stay in the recent files.
        QVERIFY(!frame.OpenFile(strBroken));
        QCOMPARE(warned.size(), 1);
        QVERIFY2(warned.first().startsWith(QStringLiteral("The list %1 could not be opened.").arg(strBroken)),
                 qPrintable(warned.first()));
        QCOMPARE(frame.RecentFiles().Files(), (QStringList{strSecond, strFirst}));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(strFirst)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&frame, &drop);
        QTRY_COMPARE(doc.GetPathName(), strFirst);
        QCOMPARE(doc.GetTree()->GetLinkCount(), std::size_t(0));
        QCOMPARE(frame.RecentFiles().Files(), (QStringList{strFirst, strSecond}));
        // Kept for the next start, where the menu shows them.
        CTracelistApp next(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(next.InitInstance({QStringLiteral("tracelist")}));
        QCOMPARE(next.MainFrame()->RecentFiles().Files(), (QStringList{strFirst, strSecond}));
        QVERIFY(!next.MainFrame()->Action(CMainFrame::ID_FILE_MRU_FILE1)->isVisible());

        // The window closes without asking once nothing is modified; No gives changes up.
        asked.clear();
        eAnswer = QMessageBox::No;
        frame.close();
        QVERIFY(asked.isEmpty());
        QVERIFY(!frame.isVisible());
    }

    // Save As adds the list's extension to a name typed without one, so that Open's filter
    // finds the file again; a name with an extension of its own keeps it.
    void saveAsExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "mine"
                                      << "mine.tlg";
        QTest::newRow("a dot at the end") << "mine."
                                          << "mine.tlg";
        QTest::newRow("the list's extension") << "mine.tlg"
                                              << "mine.tlg";
        QTest::newRow("an extension of its own") << "mine.old"
                                                 << "mine.old";
        QTest::newRow("a folder with a dot") << "v1.2/mine"
                                             << "v1.2/mine.tlg";
    }

    void saveAsExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        CSettingsStore().WriteProfileInt(Keys::Tracelist::AutoLoad, 0);
        const QString strFolder = Test::CTestHome::Instance().Root() + QStringLiteral("/lists");
        QDir().mkpath(strFolder + QStringLiteral("/v1.2"));
        const QString strNamed = strFolder + QStringLiteral("/named.tlg");
        WriteFile(strNamed, Smallest());
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist"), strNamed}));
        CMainFrame& frame = *app.MainFrame();
        QString strFilter;
        frame.SetFileDialog([&](CMainFrame::EFileDialog eDialog, const QString& strShown) {
            if (eDialog != CMainFrame::EFileDialog::Save)
                return QString();
            strFilter = strShown;
            return strFolder + u'/' + typed;
        });
        frame.Action(CMainFrame::ID_FILE_SAVE_AS)->trigger();
        const QString strSaved = strFolder + u'/' + saved;
        QCOMPARE(app.Document().GetPathName(), strSaved);
        QCOMPARE(ReadFile(strSaved), Smallest());
        QCOMPARE(frame.RecentFiles().Files().constFirst(), strSaved);
        QCOMPARE(strFilter, QStringLiteral("Tracelist Files (*.tlg)"));
        if (saved.endsWith(QStringLiteral(".tlg")))
            QVERIFY(QDir::match(QStringLiteral("*.tlg"), QFileInfo(strSaved).fileName()));
        QFile::remove(strSaved);
    }

    // With AutoLoad 1 a list named at start-up (as the file manager names it) is not opened,
    // and the window says so, naming it, in the chosen language.
    void namedListWithAutoLoad_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("words"); // in the message besides the file's path
        QTest::newRow("English") << 1033 << "AutoLoad";
        QTest::newRow("French") << 1036 << "n'a pas été ouverte";
        QTest::newRow("Japanese") << 1041 << "開かれませんでした";
    }

    void namedListWithAutoLoad()
    {
        QFETCH(int, language);
        QFETCH(QString, words);
        SetLanguage(language);
        WriteFile(DefaultFile(), Smallest());
        const QString strNamed = Test::CTestHome::Instance().Root() + QStringLiteral("/named list.tlg");
        WriteFile(strNamed, QByteArray(4, '\0'));
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist"), strNamed}));
        QCOMPARE(app.Document().GetPathName(), DefaultFile());
        QCOMPARE(app.Document().GetTree()->GetLinkCount(), std::size_t(1));
        const QString strMessage = app.MainFrame()->statusBar()->currentMessage();
        QVERIFY2(strMessage.contains(strNamed) && strMessage.contains(words), qPrintable(strMessage));
        QCOMPARE(app.MainFrame()->RecentFiles().Files(), QStringList{DefaultFile()});
    }

    // With AutoLoad 1 the default file is the list: no other list is opened, not even dropped.
    void noOtherListWithAutoLoad()
    {
        const QString strOther = Test::CTestHome::Instance().Root() + QStringLiteral("/other.tlg");
        WriteFile(strOther, Smallest());
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CMainFrame& frame = *app.MainFrame();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(strOther)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&frame, &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!frame.OpenFile(strOther));
        QCOMPARE(app.Document().GetPathName(), DefaultFile());
    }

    // The search field filters the tree to the links that contain its text, with their
    // ancestors opened; Escape brings the forest back as it was, stored expanded states and all.
    void search()
    {
        SetLanguage(1036);
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        AnswerBoxes(QMessageBox::Cancel);
        CMainFrame& frame = *app.MainFrame();
        CTracelistView& view = frame.View();
        CLinkTree& tree = *app.Document().GetTree();
        view.BeginRefill();
        CLinkNode* pNews = Test::Add(tree, nullptr, QStringLiteral("http://news.example/"));
        CLinkNode* pSport = Test::Add(tree, pNews, QStringLiteral("http://news.example/sport"));
        Test::Add(tree, pSport, QStringLiteral("http://news.example/sport/Tennis"));
        Test::Add(tree, pNews, QStringLiteral("http://news.example/weather"));
        CLinkNode* pShop = Test::Add(tree, nullptr, QStringLiteral("http://shop.example/"));
        pShop->SetDescription(QStringLiteral("Racquets for TENNIS"));
        // The history keeps the news closed.
        pNews->SetExpanded(false);
        Test::Add(tree, pShop, QStringLiteral("http://shop.example/cart"));
        view.OnUpdate();
        QLineEdit& field = frame.SearchField();
        QCOMPARE(field.placeholderText(),
                 QStringLiteral("Rechercher dans les titres, les adresses et les descriptions"));

        QTest::keyClicks(&field, QStringLiteral("tennis"));
        QTRY_VERIFY(view.Filter().IsSearching());
        QAbstractItemModel& shown = *view.model();
        QCOMPARE(shown.rowCount(), 2);
        const QModelIndex news = shown.index(0, 0);
        QCOMPARE(shown.rowCount(news), 1); // sport, not weather
        const QModelIndex sport = shown.index(0, 0, news);
        QVERIFY(view.isExpanded(news) && view.isExpanded(sport));
        QCOMPARE(view.Model().Link(shown.index(0, 0, sport))->GetURL(),
                 QStringLiteral("http://news.example/sport/Tennis"));
        QCOMPARE(shown.rowCount(shown.index(1, 0)), 0); // the cart hides
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Liens affichés : 4 sur 6"));
        // What the search opened is not kept in the history.
        QVERIFY(!pNews->IsExpanded());
        // A page captured meanwhile appears when it matches.
        const auto pWindow =
            host.OpenWindow(QStringLiteral("http://tennis.example/"), QStringLiteral("Tennis"));
        QVERIFY(pWindow->Browse(QStringLiteral("http://else.example/"), QStringLiteral("Else")));
        QCOMPARE(shown.rowCount(), 3);

        QTest::keyClicks(&field, QStringLiteral("xyz"));
        QTRY_COMPARE(frame.statusBar()->currentMessage(),
                     QStringLiteral("Aucun lien ne correspond à « tennisxyz »"));
        QCOMPARE(shown.rowCount(), 0);

        QTest::keyClick(&field, Qt::Key_Escape);
        QVERIFY(field.text().isEmpty());
        QCOMPARE(view.model(), &view.Model());
        QCOMPARE(view.model()->rowCount(), 3);
        QVERIFY(!view.isExpanded(view.ShownIndex(pNews)));
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Prêt"));
    }

    // Enter in the search field goes to the first link that matches, in the tree's order, and
    // gives the tree the keys; it never opens the link selected before, which the search hides.
    void enterInSearchField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("waitForSearch");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected"); // empty: the field keeps the keys
        QTest::newRow("at once") << int(Qt::Key_Return) << 0 << false << "tennis"
                                 << "http://b.example/tennis";
        QTest::newRow("once shown") << int(Qt::Key_Return) << 0 << true << "tennis"
                                    << "http://b.example/tennis";
        QTest::newRow("keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << "tennis"
                                << "http://b.example/tennis";
        QTest::newRow("no match") << int(Qt::Key_Return) << 0 << true << "golf"
                                  << "";
        QTest::newRow("no search") << int(Qt::Key_Return) << 0 << false << ""
                                   << "http://a.example/";
    }

    void enterInSearchField()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, waitForSearch);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CMainFrame& frame = *app.MainFrame();
        CTracelistView& view = frame.View();
        CLinkTree& tree = *app.Document().GetTree();
        view.BeginRefill();
        CLinkNode* pA = Test::Add(tree, nullptr, QStringLiteral("http://a.example/"));
        CLinkNode* pB = Test::Add(tree, nullptr, QStringLiteral("http://b.example/"));
        Test::Add(tree, pB, QStringLiteral("http://b.example/tennis"));
        Test::Add(tree, nullptr, QStringLiteral("http://c.example/tennis"));
        tree.SetCurrent(pA);
        view.OnUpdate();
        QCOMPARE(view.GetSelectedLink(), pA);
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QLineEdit& field = frame.SearchField();
        field.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &field);

        QTest::keyClicks(&field, text);
        if (waitForSearch)
            QTRY_VERIFY(view.Filter().IsSearching());
        QTest::keyClick(&field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(host.CreateRequests().isEmpty());
        QCOMPARE(view.Filter().SearchText(), text);
        if (selected.isEmpty()) {
            QCOMPARE(QApplication::focusWidget(), &field);
            return;
        }
        QTRY_COMPARE(QApplication::focusWidget(), &view);
        QCOMPARE(view.GetSelectedLink()->GetURL(), selected);
        QVERIFY(view.visualRect(view.currentIndex()).intersects(view.viewport()->rect()));
        // Enter in the tree then opens it, as ever.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(host.CreateRequests().size(), 1);
    }

    // A search over more links than a slice takes, with more matches than a page: every key is
    // applied at once, Enter goes to the first match before the walk has come to it, and the
    // tree scrolled to the end shows the rest of the matches.
    void searchInSlices()
    {
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CMainFrame& frame = *app.MainFrame();
        CTracelistView& view = frame.View();
        CLinkTree& tree = *app.Document().GetTree();
        view.BeginRefill();
        for (int i = 0; i < 3000; ++i)
            Test::Add(tree, nullptr, QStringLiteral("http://plain.example/%1").arg(i));
        for (int i = 0; i < 60; ++i)
            Test::Add(tree, nullptr, QStringLiteral("http://needle.example/%1").arg(i));
        view.OnUpdate();
        // 128 links a slice, 10 matches a page.
        view.Filter().SetPaging(10, std::chrono::microseconds(1), std::chrono::microseconds(1));
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QLineEdit& field = frame.SearchField();
        field.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &field);

        // Escape during a walk shows the whole forest and ends the walk.
        QTest::keyClicks(&field, QStringLiteral("plain"));
        QVERIFY(view.Filter().IsWalking());
        QTest::keyClick(&field, Qt::Key_Escape);
        QCOMPARE(view.model(), &view.Model());
        QVERIFY(!view.Filter().IsWalking());
        QCOMPARE(view.model()->rowCount(), 3060);

        QTest::keyClicks(&field, QStringLiteral("needle"));
        QCOMPARE(view.Filter().SearchText(), QStringLiteral("needle"));
        QVERIFY(view.Filter().IsWalking());
        QCOMPARE(view.model()->rowCount(), 0);
        QTest::keyClick(&field, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), &view);
        QCOMPARE(view.GetSelectedLink()->GetURL(), QStringLiteral("http://needle.example/0"));

        QTRY_VERIFY(!view.Filter().IsWalking());
        QCOMPARE(view.Filter().MatchCount(), std::size_t(60));
        QVERIFY(view.model()->rowCount() < 60);
        for (int nScrolls = 0; nScrolls < 20 && view.model()->rowCount() < 60; ++nScrolls) {
            view.scrollToBottom();
            QTest::qWait(20);
        }
        QCOMPARE(view.model()->rowCount(), 60);
        QCOMPARE(view.Filter().HiddenMatchCount(), std::size_t(0));
        QVERIFY(frame.statusBar()->currentMessage().contains(QStringLiteral("3060")));
    }

    // While a label is edited the keys are the editor's: Enter ends the edit with the new label
    // as Tab does, and no link command acts on the tree under the editor (the label typed
    // stays, then Enter ends the edit), neither by its key nor clicked in the Link menu.
    void keysWhileEditing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("menuCommand"); // clicked in the Link menu in place of a key
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 0;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier) << 0;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << 0;
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 0;
        QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 0;
        QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier) << 0;
        const std::pair<const char*, int> commands[] = {
            {"Open Location clicked", CMainFrame::ID_LINK_OPEN},
            {"Delete Link clicked", CMainFrame::ID_LINK_DELETE},
            {"Delete Branch clicked", CMainFrame::ID_LINK_DELETE_BRANCH},
            {"Make Root clicked", CMainFrame::ID_LINK_MAKE_ROOT},
            {"Rename clicked", CMainFrame::ID_LINK_RENAME},
            {"Properties clicked", CMainFrame::ID_LINK_PROPERTIES},
        };
        for (const auto& [szName, nCommand] : commands)
            QTest::newRow(szName) << 0 << 0 << nCommand;
    }

    void keysWhileEditing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, menuCommand);
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CMainFrame& frame = *app.MainFrame();
        CTracelistView& view = frame.View();
        int nProperties = 0;
        view.SetPropertiesAnswer([&nProperties](CPropertiesDlg&) {
            ++nProperties;
            return false;
        });
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a.example/"), QStringLiteral("A"));
        QVERIFY(pWindow->Browse(QStringLiteral("http://b.example/"), QStringLiteral("B")));
        QVERIFY(pWindow->Browse(QStringLiteral("http://c.example/"), QStringLiteral("C")));
        CLinkNode* pB = view.Tree().GetFirstRoot()->GetFirstChild();
        QVERIFY(pB);
        view.SelectLink(pB);
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        view.setFocus();
        pWindow->ClearCommands();

        QTest::keyClick(&view, Qt::Key_F2);
        const QPointer<QLineEdit> pEditor = view.viewport()->findChild<QLineEdit*>();
        QVERIFY(pEditor);
        QTRY_COMPARE(QApplication::focusWidget(), pEditor);
        QTest::keyClicks(pEditor, QStringLiteral("typed"));
        if (menuCommand != 0) {
            QMenuBar& bar = *frame.menuBar();
            QAction* pLinkMenu = bar.actions().at(2);
            QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(pLinkMenu).center());
            QMenu& menu = *pLinkMenu->menu();
            QTRY_VERIFY(menu.isVisible());
            QTest::mouseClick(&menu, Qt::LeftButton, {},
                              menu.actionGeometry(frame.Action(menuCommand)).center());
            QTRY_VERIFY(!menu.isVisible());
        } else {
            QTest::keyClick(pEditor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        const auto editing = [&pEditor] { return pEditor && pEditor->isVisible(); };
        if (editing())
            QTest::keyClick(pEditor, Qt::Key_Return);
        QTRY_VERIFY(!editing());

        QCOMPARE(pB->GetDescription(), QStringLiteral("typed"));
        QCOMPARE(view.model()->index(0, 0, view.model()->index(0, 0)).data().toString(),
                 QStringLiteral("typed"));
        QCOMPARE(Test::Shape(view.Tree()), QStringLiteral("http://a.example/(http://b.example/)"));
        QVERIFY2(pWindow->Commands().isEmpty(), qPrintable(pWindow->Commands().join(u", ")));
        QVERIFY(host.CreateRequests().isEmpty());
        QCOMPARE(nProperties, 0);
    }

    // A link whose page is still loading in its window is not deleted.
    void busyLinkIsNotDeleted()
    {
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CTracelistView& view = app.MainFrame()->View();
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a.example/"), QStringLiteral("A"));
        CLinkNode* pRoot = view.Tree().GetFirstRoot();
        QVERIFY(pRoot);
        pWindow->SetBusy(true);
        view.DeleteLink(pRoot, false);
        QCOMPARE(view.Tree().GetLinkCount(), std::size_t(1));
        pWindow->SetBusy(false);
        view.DeleteLink(pRoot, false);
        QCOMPARE(view.Tree().GetLinkCount(), std::size_t(0));
        QCOMPARE(view.model()->rowCount(), 0);
    }

    // A default history file that cannot be read is shown as an empty list, and the user is told
    // once, at start, that it is kept where it is, untouched. Pages browsed meanwhile change
    // nothing of it: neither the autosave nor the closing writes it, and closing asks nothing.
    void damagedDefaultFileIsKept()
    {
        QCOMPARE(Smallest().size(), 62);
        const QByteArray damaged = Smallest().left(30);
        WriteFile(DefaultFile(), damaged);
        QStringList messages;
        CMessageBox::SetAnswerer([&messages](const CMessageBox::SMessage& message) {
            messages << message.m_strText;
            return CMessageBox::SAnswer{QMessageBox::Yes, false};
        });
        const auto shortBound = ShortAutoSave();
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        QVERIFY(app.Document().GetTree()->IsEmpty());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(
            messages.first().startsWith(QStringLiteral("Your history file %1 could not be read. It is kept "
                                                       "there as it is, untouched")
                                            .arg(QDir::toNativeSeparators(DefaultFile()))),
            qPrintable(messages.first()));

        const auto pWindow = host.OpenWindow(QStringLiteral("http://a.example/"), QStringLiteral("Page A"));
        QVERIFY(pWindow->Browse(QStringLiteral("http://b.example/"), QStringLiteral("Page B")));
        QVERIFY(app.Document().IsModified());
        QTest::qWait(600);
        QCOMPARE(ReadFile(DefaultFile()), damaged);
        app.MainFrame()->close();
        QVERIFY(!app.MainFrame()->isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(ReadFile(DefaultFile()), damaged);
    }

    // Pages captured in the default history reach its file on their own, the window still open,
    // and the list is no longer modified. A list of the user's own (AutoLoad 0) is theirs to
    // save, and a default file that could not be read is never replaced.
    void autoSave_data()
    {
        QTest::addColumn<bool>("autoLoad");
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<bool>("saved");
        QTest::newRow("default history") << true << Smallest() << true;
        QTest::newRow("list of the user's own") << false << Smallest() << false;
        QTest::newRow("damaged default history") << true << Smallest().left(30) << false;
    }

    void autoSave()
    {
        QFETCH(bool, autoLoad);
        QFETCH(QByteArray, history);
        QFETCH(bool, saved);
        const auto shortBound = ShortAutoSave();
        const QString strList =
            autoLoad ? DefaultFile() : Test::CTestHome::Instance().Root() + QStringLiteral("/own.tlg");
        CSettingsStore().WriteProfileInt(Keys::Tracelist::AutoLoad, autoLoad ? 1 : 0);
        WriteFile(strList, history);
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        CTracelistApp app(std::move(pOwnedHost));
        // The damaged file's message goes away as if read.
        QTimer::singleShot(200, [] {
            if (QWidget* pBox = QApplication::activeModalWidget())
                pBox->close();
        });
        QVERIFY(app.InitInstance({QStringLiteral("tracelist"), strList}));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Expired links stay, changes are given up.
        AnswerBoxes(QMessageBox::No);

        const auto pWindow = host.OpenWindow(QStringLiteral("http://a.example/"), QStringLiteral("Page A"));
        QVERIFY(pWindow->Browse(QStringLiteral("http://b.example/"), QStringLiteral("Page B")));
        QVERIFY(app.Document().IsModified());
        if (saved) {
            QTRY_COMPARE(SavedUrls(strList), (QStringList{QStringLiteral("ab"), u"http://a.example/"_qs}));
            QVERIFY(!app.Document().IsModified());
            QVERIFY(app.MainFrame()->isVisible());
        } else {
            QTest::qWait(600);
            QCOMPARE(ReadFile(strList), history);
            QVERIFY(app.Document().IsModified());
        }
    }

    // A save that falls due while a label is being edited waits until the edit ends.
    void autoSaveWaitsForLabelEdit()
    {
        const auto shortBound = ShortAutoSave();
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        WriteFile(DefaultFile(), Smallest());
        CTracelistApp app(std::move(pOwnedHost));
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        AnswerBoxes(QMessageBox::Cancel);
        CTracelistView& view = app.MainFrame()->View();
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        // A capture, then an edit begun before the save is due (a capture selects its link,
        // which would end an edit begun earlier).
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a.example/"), QStringLiteral("Page A"));
        QVERIFY(pWindow->Browse(QStringLiteral("http://b.example/"), QStringLiteral("Page B")));
        QVERIFY(app.Document().IsModified());
        view.SelectLink(view.Tree().GetFirstRoot());
        view.Rename();
        QVERIFY(view.IsEditingLabel());
        QTest::qWait(600);
        QCOMPARE(ReadFile(DefaultFile()), Smallest());
        QVERIFY(view.IsEditingLabel());

        QWidget* pEditor = QApplication::focusWidget();
        QVERIFY(pEditor);
        QTest::keyClick(pEditor, Qt::Key_Escape);
        QVERIFY(!view.IsEditingLabel());
        QTRY_COMPARE(SavedUrls(DefaultFile()), (QStringList{QStringLiteral("ab"), u"http://a.example/"_qs}));
        QVERIFY(!app.Document().IsModified());
    }

    // Pages browsed in a watched window appear in the tree at once; at closing the page still
    // shown is recorded too, and everything is in the default history file.
    void browsingAndClosing()
    {
        WriteFile(DefaultFile(), Smallest());
        auto pOwnedHost = std::make_unique<Browser::CFakeBrowserHost>();
        Browser::CFakeBrowserHost& host = *pOwnedHost;
        {
            CTracelistApp app(std::move(pOwnedHost));
            QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
            CTracelistView& view = app.MainFrame()->View();
            QCOMPARE(view.model()->rowCount(), 1);
            const auto pWindow =
                host.OpenWindow(QStringLiteral("http://a.example/"), QStringLiteral("Page A"));
            QVERIFY(pWindow->Browse(QStringLiteral("http://b.example/"), QStringLiteral("Page B")));
            QVERIFY(pWindow->Browse(QStringLiteral("http://c.example/"), QStringLiteral("Page C")));
            // The new window's root, and the pages left from it, in the view as they come.
            QCOMPARE(view.model()->rowCount(), 2);
            const QModelIndex root = view.model()->index(1, 0);
            QCOMPARE(root.data().toString(), QStringLiteral("Page A"));
            QCOMPARE(view.model()->index(0, 0, root).data().toString(), QStringLiteral("Page B"));
            QCOMPARE(view.GetSelectedLink()->GetURL(), QStringLiteral("http://b.example/"));
            // The link from 2023 has expired: it stays.
            AnswerBoxes(QMessageBox::Cancel);
            app.MainFrame()->close();
        }
        CLinkTree saved;
        CHistoryReader reader;
        QVERIFY2(reader.ReadFile(DefaultFile(), saved), qPrintable(reader.ErrorString()));
        QStringList urls;
        std::vector<const CLinkNode*> stack{saved.GetFirstRoot()->GetNext()};
        while (!stack.empty()) {
            const CLinkNode* pLink = stack.back();
            stack.pop_back();
            urls << pLink->GetURL();
            for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
                stack.push_back(pChild);
        }
        QCOMPARE(urls,
                 (QStringList{u"http://a.example/"_qs, u"http://b.example/"_qs, u"http://c.example/"_qs}));
        QVERIFY(!CSettingsStore().GetProfileString(Keys::Tracelist::WindowPos).isEmpty());
    }
};

TWINORA_TEST_WIDGETS_MAIN(CTracelistWindowTest)
#include "tst_tracelist_window.moc"
