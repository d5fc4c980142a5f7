// The toolbar's window on Qt's offscreen platform, which has no tray: closing, the start
// option, Exit, the menu and tool tips in the user's language, starting programs and the help.
// Where a tray matters it is stood in for.

#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/CWindowPlacement.h"
#include "common/Languages.h"
#include "common/SettingsKeys.h"
#include "common/widgets/CMessageBox.h"
#include "common/widgets/LocalisedUi.h"
#include "tests/support/TestMain.h"
#include "tests/toolbar/ToolbarFixture.h"
#include "toolbar/core/ToolbarIds.h"
#include "toolbar/widgets/CToolbarDlg.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace Twinora;
using namespace Twinora::Toolbar;

namespace {

QStringList Utf8List(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* szText : texts)
        list.append(QString::fromUtf8(szText));
    return list;
}

} // namespace

class CToolbarWindowTest : public QObject
{
    Q_OBJECT

private:
    CStringTable m_texts;
    bool m_bTray = false;

    std::unique_ptr<CToolbarDlg> MakeDialog(bool bStartOption = false, int nOffset = 0)
    {
        auto pDlg = std::make_unique<CToolbarDlg>(m_texts, nOffset, bStartOption);
        pDlg->OnInitDialog();
        return pDlg;
    }

    static int Minimize() { return CSettingsStore().GetProfileInt(Keys::Toolbar::minimize); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_texts.Load(CStringTable::ResourceFolder(EProgram::Toolbar), EProgram::Toolbar));
        CToolbarDlg::SetTrayAvailability([this] { return m_bTray; });
    }

    void init()
    {
        QFile::remove(CSettingsStore::FileName());
        m_bTray = false;
        CToolbarDlg::SetFileChooser({});
        CToolbarDlg::SetUrlOpener({});
        CMessageBox::SetAnswerer({});
    }

    // The platform's own answer: Qt's offscreen platform has no tray.
    void offscreenHasNoTray() { QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); }

    // Without a tray, closing minimises the window (it could not be found again hidden) and
    // remembers that it was closed; showing it again forgets that.
    void closeWithoutTrayMinimises()
    {
        auto pDlg = MakeDialog();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        QCOMPARE(pDlg->windowTitle(), QStringLiteral("Twinora Toolbar"));
        QVERIFY(pDlg->close() == false);
        QVERIFY(pDlg->isVisible());
        QTRY_VERIFY(pDlg->isMinimized());
        QCOMPARE(Minimize(), 1);

        pDlg->ShowWindow();
        QTRY_VERIFY(!pDlg->isMinimized());
        QVERIFY(pDlg->isVisible());
        QCOMPARE(Minimize(), 0);
    }

    // With a tray, closing hides the window in it; the show command brings it back.
    void closeWithTrayHides()
    {
        m_bTray = true;
        auto pDlg = MakeDialog();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        pDlg->close();
        QVERIFY(!pDlg->isVisible());
        QVERIFY(!pDlg->isMinimized());
        QVERIFY(pDlg->IsInTray());
        QCOMPARE(Minimize(), 1);
        pDlg->Action(kIdShow)->trigger();
        QVERIFY(pDlg->isVisible());
        QCOMPARE(Minimize(), 0);
    }

    // How the window starts: with the start option as it was left, otherwise shown.
    void startState_data()
    {
        QTest::addColumn<bool>("bTray");
        QTest::addColumn<int>("nMinimize");
        QTest::addColumn<bool>("bStartOption");
        QTest::addColumn<QString>("strExpected");
        QTest::newRow("closed, option, tray") << true << 1 << true << "hidden";
        QTest::newRow("closed, option, no tray") << false << 1 << true << "minimised";
        QTest::newRow("closed, no option") << true << 1 << false << "shown";
        QTest::newRow("shown, option") << true << 0 << true << "shown";
        QTest::newRow("shown, option, no tray") << false << 0 << true << "shown";
    }

    void startState()
    {
        QFETCH(bool, bTray);
        QFETCH(int, nMinimize);
        QFETCH(bool, bStartOption);
        QFETCH(QString, strExpected);
        m_bTray = bTray;
        CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, nMinimize);
        auto pDlg = MakeDialog(bStartOption);
        QCoreApplication::processEvents();
        const QString strState = !pDlg->isVisible()    ? QStringLiteral("hidden")
                                 : pDlg->isMinimized() ? QStringLiteral("minimised")
                                                       : QStringLiteral("shown");
        QCOMPARE(strState, strExpected);
        // Starting writes nothing.
        QCOMPARE(Minimize(), nMinimize);
    }

    // A window put away in a tray that goes away comes back on the screen; what the user last
    // chose stays as it was for the next start.
    void trayGoneBringsTheWindowBack()
    {
        m_bTray = true;
        CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, 1);
        auto pDlg = MakeDialog(true);
        QVERIFY(!pDlg->isVisible());
        m_bTray = false;
        QTRY_VERIFY_WITH_TIMEOUT(pDlg->isVisible(), 5000);
        QVERIFY(!pDlg->isMinimized());
        QCOMPARE(Minimize(), 1);
        // Closed again without the tray: minimised, not hidden.
        pDlg->close();
        QTRY_VERIFY(pDlg->isMinimized());
        QVERIFY(pDlg->isVisible());
    }

    // A tray that comes after the toolbar (a panel started later at log-in) takes the window
    // that was put away and could only be minimised; one the user brought back stays.
    void trayComingTakesTheMinimisedWindow()
    {
        CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, 1);
        auto pDlg = MakeDialog(true);
        QTRY_VERIFY(pDlg->isMinimized());
        m_bTray = true;
        QTRY_VERIFY_WITH_TIMEOUT(!pDlg->isVisible(), 5000);
        QVERIFY(pDlg->IsInTray());

        m_bTray = false;
        QTRY_VERIFY_WITH_TIMEOUT(pDlg->isVisible(), 5000);
        pDlg->close();
        QTRY_VERIFY(pDlg->isMinimized());
        // Brought back from the task bar before the tray came.
        pDlg->showNormal();
        QTRY_VERIFY(!pDlg->isMinimized());
        m_bTray = true;
        QTest::qWait(1500);
        QVERIFY(pDlg->isVisible());
    }

    // A click or a double click on the icon shows the window, from the tray or minimised; the
    // other buttons do not.
    void trayActivation_data()
    {
        QTest::addColumn<int>("nReason");
        QTest::addColumn<bool>("bShows");
        QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("middle button") << int(QSystemTrayIcon::MiddleClick) << false;
        QTest::newRow("menu") << int(QSystemTrayIcon::Context) << false;
    }

    void trayActivation()
    {
        QFETCH(int, nReason);
        QFETCH(bool, bShows);
        for (bool bTray : {true, false}) {
            m_bTray = bTray;
            auto pDlg = MakeDialog();
            QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
            pDlg->close();
            QTRY_VERIFY(bTray ? !pDlg->isVisible() : pDlg->isMinimized());
            Q_EMIT pDlg->TrayIcon()->activated(static_cast<QSystemTrayIcon::ActivationReason>(nReason));
            QTRY_COMPARE(pDlg->isVisible() && !pDlg->isMinimized(), bShows);
            QCOMPARE(Minimize(), bShows ? 0 : 1);
        }
    }

    // Exit saves the place, and the next start takes it; the window is gone and the program is
    // told to end. "minimize" keeps what closing wrote.
    void exitSavesThePosition()
    {
        auto pDlg = MakeDialog();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        pDlg->move(300, 200);
        QTRY_COMPARE(pDlg->geometry().topLeft(), QPoint(300, 200));
        const QSize size = pDlg->size();
        QSignalSpy exited(pDlg.get(), &CToolbarDlg::exited);
        pDlg->Action(kIdExit)->trigger();
        QCOMPARE(exited.size(), 1);
        QVERIFY(!pDlg->isVisible());
        const std::optional<CWindowPlacement> placement =
            CWindowPlacement::Parse(CSettingsStore().GetProfileString(Keys::Toolbar::ToolbarPos));
        QVERIFY(placement);
        QCOMPARE(QPoint(placement->m_nLeft, placement->m_nTop), QPoint(300, 200));
        QCOMPARE(QSize(placement->m_nRight - placement->m_nLeft, placement->m_nBottom - placement->m_nTop),
                 size);
        QCOMPARE(Minimize(), 0);
        pDlg.reset();

        auto pNext = MakeDialog();
        QVERIFY(QTest::qWaitForWindowExposed(pNext.get()));
        QCOMPARE(pNext->geometry().topLeft(), QPoint(300, 200));
    }

    // Exit from the tray saves the place the window had, and leaves "minimize" at 1, so that the
    // start option starts the next one in the tray again.
    void exitFromTheTray()
    {
        m_bTray = true;
        auto pDlg = MakeDialog();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        pDlg->move(500, 300);
        QTRY_COMPARE(pDlg->geometry().topLeft(), QPoint(500, 300));
        pDlg->close();
        pDlg->Exit();
        const std::optional<CWindowPlacement> placement =
            CWindowPlacement::Parse(CSettingsStore().GetProfileString(Keys::Toolbar::ToolbarPos));
        QVERIFY(placement);
        QCOMPARE(QPoint(placement->m_nLeft, placement->m_nTop), QPoint(500, 300));
        QCOMPARE(Minimize(), 1);
    }

    // The tray menu by position, in English and French: Toolbar, the three programs (their names
    // in every language), Options, Help, Exit; the first item is the default. The window's own
    // context menu is the same, so Exit is there without a tray too.
    void trayMenu_data()
    {
        QTest::addColumn<int>("nLanguage");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << 1033
                                 << Utf8List({"&Toolbar", "Leap&frame", "Trace&list", "Spread&pane", "",
                                              "&Options ...", "&Help", "", "E&xit"});
        QTest::newRow("French") << 1036
                                << Utf8List({"&Barre d'outils", "Leap&frame", "Trace&list", "Spread&pane", "",
                                             "&Options ...", "&Aide", "", "&Quitter"});
        QTest::newRow("Japanese") << 1041
                                  << Utf8List({"ツールバー(&T)", "Leap&frame", "Trace&list", "Spread&pane",
                                               "", "オプション(&O) ...", "ヘルプ(&H)", "", "終了(&X)"});
    }

    void trayMenu()
    {
        QFETCH(int, nLanguage);
        QFETCH(QStringList, texts);
        auto pDlg = MakeDialog(false, LanguageOffset(EProgram::Toolbar, nLanguage));
        const QList<QAction*> actions = pDlg->TrayMenu()->actions();
        QCOMPARE(actions.size(), texts.size());
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions.at(i)->isSeparator(), texts.at(i).isEmpty());
            QCOMPARE(actions.at(i)->text(), texts.at(i));
        }
        QCOMPARE(pDlg->TrayMenu()->defaultAction(), actions.at(0));
        QCOMPARE(pDlg->TrayIcon()->contextMenu(), pDlg->TrayMenu());
        QCOMPARE(pDlg->TrayIcon()->toolTip(), pDlg->windowTitle());
    }

    void windowContextMenuHasExit()
    {
        auto pDlg = MakeDialog();
        QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
        QSignalSpy exited(pDlg.get(), &CToolbarDlg::exited);
        // Choose the last item of the menu the right button opens.
        QTimer::singleShot(0, pDlg.get(), [&] {
            QMenu* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(pMenu);
            QCOMPARE(pMenu->actions().constLast()->text(), QStringLiteral("E&xit"));
            pMenu->actions().constLast()->trigger();
            pMenu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), pDlg->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(pDlg.get(), &event);
        QTRY_COMPARE(exited.size(), 1);
    }

    // The five buttons in order, 32 × 32 pictures drawn sharp at twice the size too, and their
    // tool tips: the programs' names in every language, Options and Help in the user's.
    void buttons()
    {
        for (const CLanguageInfo& language : AllLanguages()) {
            const int nOffset = LanguageOffset(EProgram::Toolbar, language);
            auto pDlg = MakeDialog(false, nOffset);
            QVERIFY(QTest::qWaitForWindowExposed(pDlg.get()));
            QList<int> ids;
            for (QAction* pAction : pDlg->ToolBar()->actions())
                ids.append(pAction->isSeparator() ? 0 : CommandId(*pAction));
            QCOMPARE(ids, (QList<int>{kIdLeapframe, kIdTracelist, kIdSpreadpane, 0, kIdOptions, kIdHelp}));
            QCOMPARE(pDlg->ToolBar()->iconSize(), QSize(32, 32));
            QCOMPARE(pDlg->Action(kIdLeapframe)->toolTip(), QStringLiteral("Leapframe"));
            QCOMPARE(pDlg->Action(kIdTracelist)->toolTip(), QStringLiteral("Tracelist"));
            QCOMPARE(pDlg->Action(kIdSpreadpane)->toolTip(), QStringLiteral("Spreadpane"));
            const QString strOptions = pDlg->Action(kIdOptions)->toolTip();
            QVERIFY2(!strOptions.contains(u'&') && !strOptions.isEmpty(), qPrintable(strOptions));
            if (language.m_nId == 1036) {
                QCOMPARE(strOptions, QStringLiteral("Options ..."));
                QCOMPARE(pDlg->Action(kIdHelp)->toolTip(), QStringLiteral("Aide"));
            }
            if (language.m_nId == 2052)
                QCOMPARE(pDlg->Action(kIdHelp)->toolTip(), QStringLiteral("帮助"));
        }
        auto pDlg = MakeDialog();
        for (int nId : {kIdLeapframe, kIdTracelist, kIdSpreadpane, kIdOptions, kIdHelp}) {
            const QIcon icon = pDlg->Action(nId)->icon();
            for (int nSize : {32, 64}) {
                const QImage image = icon.pixmap(QSize(nSize, nSize)).toImage();
                QCOMPARE(image.size(), QSize(nSize, nSize));
                int nOpaque = 0;
                for (int y = 0; y < nSize; ++y)
                    for (int x = 0; x < nSize; ++x)
                        nOpaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
                // A drawing, not an empty or a scaled-up picture.
                QVERIFY2(nOpaque > nSize * nSize / 4, qPrintable(QString::number(nId)));
            }
        }
        const QSize buttonSize = pDlg->ToolBar()->widgetForAction(pDlg->Action(kIdTracelist))->size();
        QVERIFY2(buttonSize.width() >= 32 && buttonSize.height() >= 32,
                 qPrintable(QString::number(buttonSize.width())));
    }

    // A program beside the toolbar comes first, then one on PATH (absolute folders only); one
    // found nowhere is asked for, with the file dialog's title, filter and name in the user's
    // language, and starts from where the user points; cancelling starts nothing.
    void launching()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strMarkers = dir.filePath(QStringLiteral("markers"));
        QVERIFY(QDir().mkpath(strMarkers));
        const QString strBeside = dir.filePath(QStringLiteral("bin"));
        const QString strOnPath = dir.filePath(QStringLiteral("path"));
        QVERIFY(Test::WriteStubProgram(strBeside + QStringLiteral("/leapframe"), strMarkers));
        QVERIFY(Test::WriteStubProgram(strOnPath + QStringLiteral("/leapframe"), strMarkers));
        QVERIFY(Test::WriteStubProgram(strOnPath + QStringLiteral("/tracelist"), strMarkers));
        QVERIFY(Test::WriteStubProgram(dir.filePath(QStringLiteral("rel/spreadpane")), strMarkers));
        QVERIFY(Test::WriteStubProgram(dir.filePath(QStringLiteral("elsewhere/spreadpane")), strMarkers));
        const QByteArray oldPath = qgetenv("PATH");
        const QString strOldCurrent = QDir::currentPath();
        qputenv("PATH", (QStringLiteral("rel:") + strOnPath).toUtf8());
        QDir::setCurrent(dir.path());
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", oldPath);
            QDir::setCurrent(strOldCurrent);
        });

        struct SAsked
        {
            QString m_strTitle, m_strFolder, m_strFilter, m_strName;
        };
        QList<SAsked> asked;
        QString strAnswer;
        CToolbarDlg::SetFileChooser([&](QWidget*, const QString& strTitle, const QString& strFolder,
                                        const QString& strFilter, const QString& strName) {
            asked.append({strTitle, strFolder, strFilter, strName});
            return strAnswer;
        });
        auto pDlg = MakeDialog(false, LanguageOffset(EProgram::Toolbar, 1036));
        pDlg->SetApplicationFolder(strBeside);

        pDlg->Action(kIdLeapframe)->trigger();
        QTRY_COMPARE(Test::StubStartedAs(strMarkers, QStringLiteral("leapframe")),
                     strBeside + QStringLiteral("/leapframe"));
        pDlg->Action(kIdTracelist)->trigger();
        QTRY_COMPARE(Test::StubStartedAs(strMarkers, QStringLiteral("tracelist")),
                     strOnPath + QStringLiteral("/tracelist"));
        QVERIFY(asked.isEmpty());

        // Only in a relative folder of PATH: asked for; cancelled, nothing starts.
        pDlg->Action(kIdSpreadpane)->trigger();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).m_strTitle, QStringLiteral("Fichier d'application introuvable"));
        QCOMPARE(asked.at(0).m_strFilter, QStringLiteral("Fichiers d'application (*)"));
        QCOMPARE(asked.at(0).m_strName, QStringLiteral("spreadpane"));
        QCOMPARE(QFileInfo(asked.at(0).m_strFolder), QFileInfo(dir.path()));
        QTest::qWait(300);
        QVERIFY(Test::StubStartedAs(strMarkers, QStringLiteral("spreadpane")).isEmpty());

        // Pointed at: started from there, for this start only.
        strAnswer = dir.filePath(QStringLiteral("elsewhere/spreadpane"));
        pDlg->Action(kIdSpreadpane)->trigger();
        QTRY_COMPARE(Test::StubStartedAs(strMarkers, QStringLiteral("spreadpane")), strAnswer);
        QFile::remove(QDir(strMarkers).filePath(QStringLiteral("spreadpane.started")));
        strAnswer.clear();
        pDlg->Action(kIdSpreadpane)->trigger();
        QCOMPARE(asked.size(), 3);

        // A path that cannot be run: nothing starts, the failure is only logged.
        strAnswer = dir.filePath(QStringLiteral("markers"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not start .*markers")));
        pDlg->Action(kIdOptions)->trigger();
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked.at(3).m_strName, QStringLiteral("twinora-options"));
    }

    // Help opens the page in the user's language, else the English one; a missing page is
    // named in a message, as is one no browser could open.
    void help()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strBin = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(strBin));
        QList<QUrl> opened;
        bool bOpens = true;
        CToolbarDlg::SetUrlOpener([&](const QUrl& url) {
            opened.append(url);
            return bOpens;
        });
        QList<CMessageBox::SMessage> messages;
        CMessageBox::SetAnswerer([&](const CMessageBox::SMessage& message) {
            messages.append(message);
            return CMessageBox::SAnswer{QMessageBox::Ok, false};
        });
        auto pDlg = MakeDialog();
        pDlg->SetApplicationFolder(strBin);
        const QString strPage = dir.filePath(QStringLiteral("share/twinora/help/en/index.html"));

        pDlg->Action(kIdHelp)->trigger();
        QVERIFY(opened.isEmpty());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).m_eIcon, QMessageBox::Warning);
        QCOMPARE(messages.at(0).m_strTitle, QStringLiteral("Twinora Toolbar"));
        QCOMPARE(messages.at(0).m_strText, strPage + QStringLiteral("\nFile not found."));

        QVERIFY(Test::WriteStubProgram(strPage, dir.path()));
        pDlg->Action(kIdHelp)->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(strPage)});
        QCOMPARE(messages.size(), 1);

        bOpens = false;
        pDlg->Action(kIdHelp)->trigger();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(1).m_strText, strPage + QStringLiteral("\nFile not found."));
    }
};

TWINORA_TEST_WIDGETS_MAIN(CToolbarWindowTest)
#include "tst_toolbar_window.moc"
