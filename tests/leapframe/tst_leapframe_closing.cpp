// Closing either of Leapframe's windows against the fake browser: by CloseOption and
// ShowCloseWarning, the question and the notice with their check boxes and what they write,
// whether the other window is closed, its caption given back, the end of the program; and the
// whole browser quitting at once.

#include "common/CSettingsStore.h"
#include "leapframe/core/CVolleoDlgAutoProxy.h"
#include "tests/leapframe/CLeapframePair.h"
#include "tests/support/TestMain.h"

#include <QDBusConnection>
#include <QFile>
#include <QSignalSpy>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Leapframe;
using namespace Twinora::Test;

class CLeapframeClosingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(CSettingsStore::FileName()); }

    void closeOption_data()
    {
        QTest::addColumn<int>("nCloseOption");
        QTest::addColumn<int>("nShowCloseWarning");
        QTest::addColumn<int>("nAnswer");
        QTest::addColumn<int>("bTick");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("bOtherQuits");
        QTest::addColumn<int>("nCloseOptionAfter");      // -1: not written
        QTest::addColumn<int>("nShowCloseWarningAfter"); // -1: not written

        const QString strNotice = QStringLiteral("notice: Quenrow Leapframe is now disabled.");
        const QString strQuestion =
            QStringLiteral("question: Leave the other Leapframe browser window open?");
        QTest::newRow("0, warning") << 0 << 1 << 0 << 0 << QStringList{strNotice} << false << -1 << -1;
        QTest::newRow("0, warning, ticked") << 0 << 1 << 0 << 1 << QStringList{strNotice} << false << -1 << 0;
        QTest::newRow("0, no warning") << 0 << 0 << 0 << 1 << QStringList() << false << -1 << -1;
        QTest::newRow("1") << 1 << 1 << 0 << 1 << QStringList() << true << -1 << -1;
        QTest::newRow("2, Yes") << 2 << 1 << 1 << 0 << QStringList{strQuestion, strNotice} << false << -1
                                << -1;
        QTest::newRow("2, Yes, ticked: the notice follows")
            << 2 << 1 << 1 << 1 << QStringList{strQuestion, strNotice} << false << 0 << 0;
        QTest::newRow("2, Yes, ticked, no warning")
            << 2 << 0 << 1 << 1 << QStringList{strQuestion} << false << 0 << -1;
        QTest::newRow("2, No") << 2 << 1 << 0 << 0 << QStringList{strQuestion} << true << -1 << -1;
        QTest::newRow("2, No, ticked") << 2 << 1 << 0 << 1 << QStringList{strQuestion} << true << 1 << -1;
        QTest::newRow("another value") << 7 << 1 << 1 << 1 << QStringList() << false << -1 << -1;
    }

    // Closing either window: what is asked and told, what is written, whether the other window
    // goes; the one left open is an ordinary window again (its caption, no more redirects), and
    // the program ends.
    void closeOption()
    {
        QFETCH(int, nCloseOption);
        QFETCH(int, nShowCloseWarning);
        QFETCH(int, nAnswer);
        QFETCH(int, bTick);
        QFETCH(QStringList, shown);
        QFETCH(bool, bOtherQuits);
        QFETCH(int, nCloseOptionAfter);
        QFETCH(int, nShowCloseWarningAfter);
        for (int nClosed : {0, 1}) {
            QFile::remove(CSettingsStore::FileName());
            CSettingsStore().WriteProfileInt(Keys::Leapframe::CloseOption, nCloseOption);
            CSettingsStore().WriteProfileInt(Keys::Leapframe::ShowCloseWarning, nShowCloseWarning);
            CLeapframePair pair;
            QVERIFY(pair.Open());
            QSignalSpy ended(pair.m_pDlg.get(), &CVolleoDlg::Ended);
            pair.m_prompts.m_nAnswer = nAnswer;
            pair.m_prompts.m_bTick = bTick;
            for (int i : {0, 1})
                pair.Window(i).Browse(QStringLiteral("https://example.org/%1.html").arg(i),
                                      QStringLiteral("Page"));
            CFakeBrowserWindow& left = pair.Window(1 - nClosed);
            QCOMPARE(left.Caption(), QStringLiteral("Leapframe - %s"));
            left.ClearCommands();

            pair.Window(nClosed).RaiseClosed();
            // Handled once the event is over.
            QCOMPARE(pair.m_prompts.m_shown, QStringList());
            QTRY_COMPARE(ended.size(), 1);
            QCOMPARE(pair.m_prompts.m_shown, shown);
            QCOMPARE(left.Commands().contains(QStringLiteral("Quit")), bOtherQuits);
            QCOMPARE(left.Caption(), QString());
            const CSettingsStore store;
            QCOMPARE(store.GetProfileInt({"Leapframe", "CloseOption", -1, 0}),
                     nCloseOptionAfter == -1 ? nCloseOption : nCloseOptionAfter);
            QCOMPARE(store.GetProfileInt({"Leapframe", "ShowCloseWarning", -1, 0}),
                     nShowCloseWarningAfter == -1 ? nShowCloseWarning : nShowCloseWarningAfter);
            // The window left open no longer redirects.
            left.ClearCommands();
            pair.Window(nClosed).ClearCommands();
            CCtrlActivation link;
            link.m_frame = left.TopFrame();
            link.m_strUrl = QStringLiteral("https://example.org/b.html");
            left.RaiseCtrlActivation(link);
            QCOMPARE(left.Commands(), QStringList());
            QCOMPARE(pair.Window(nClosed).Commands(), QStringList());
        }
    }

    // The question and the notice in the user's language.
    void promptsInTheLanguage()
    {
        CLeapframePair pair({}, 300);
        QVERIFY(pair.Open());
        QSignalSpy ended(pair.m_pDlg.get(), &CVolleoDlg::Ended);
        pair.Window(0).RaiseClosed();
        QTRY_COMPARE(ended.size(), 1);
        const CCloseQuestion& question = pair.m_prompts.m_lastQuestion;
        QCOMPARE(question.m_strMessage,
                 QStringLiteral("Das andere Browserfenster von Leapframe geöffnet lassen?"));
        QCOMPARE(question.m_strYes, QStringLiteral("&Ja"));
        QCOMPARE(question.m_strNo, QStringLiteral("&Nein"));
        QCOMPARE(question.m_strCheckLabel, QStringLiteral("Diese Meldung nicht mehr anzeigen"));
    }

    // The browser quits with both windows: nothing to ask about, nothing written, the end.
    void browserQuits()
    {
        CLeapframePair pair;
        QVERIFY(pair.Open());
        QSignalSpy ended(pair.m_pDlg.get(), &CVolleoDlg::Ended);
        pair.m_prompts.m_bTick = 1;
        pair.m_host.KillBrowser();
        QTRY_COMPARE(ended.size(), 1);
        QTest::qWait(20);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(pair.m_prompts.m_shown, QStringList());
        QVERIFY(!QFile::exists(CSettingsStore::FileName()));
    }

    // OK (or a SIGTERM) ends it without closing a window; with a hold taken it waits, hidden,
    // for the hold to be given back.
    void okAndHolds()
    {
        CLeapframePair pair;
        QVERIFY(pair.Open());
        QSignalSpy ended(pair.m_pDlg.get(), &CVolleoDlg::Ended);
        CVolleoDlgAutoProxy proxy(pair.m_pDlg.get(), QDBusConnection(QStringLiteral("none")));
        QCOMPARE(pair.m_pDlg->m_pAutoProxy, &proxy);
        const uint nFirst = proxy.Hold();
        const uint nSecond = proxy.Hold();
        QVERIFY(nFirst != 0 && nSecond != 0 && nFirst != nSecond);
        pair.m_pDlg->OnOK();
        QVERIFY(pair.m_pDlg->IsHidden());
        QCOMPARE(ended.size(), 0);
        proxy.Release(nFirst);
        proxy.Release(nFirst);
        QCOMPARE(proxy.HoldCount(), 1);
        QCOMPARE(ended.size(), 0);
        proxy.Release(nSecond);
        QCOMPARE(ended.size(), 1);
        for (int i : {0, 1}) {
            QVERIFY(!pair.Window(i).Commands().contains(QStringLiteral("Quit")));
            QVERIFY(pair.Window(i).IsOpen());
        }
    }
};

TWINORA_TEST_GUILESS_MAIN(CLeapframeClosingTest)
#include "tst_leapframe_closing.moc"
