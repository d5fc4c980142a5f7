// A running Tracelist follows what Twinora Options saves: `tracelist --record`, the built
// program, against the suite's browser headless, picks up a new active filter by its next
// three-second tick, and a page the filter matches is then not recorded.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"
#include "options/core/CFilterTable.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/TracelistProcess.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

QString DefaultFile()
{
    return CTestHome::Instance().DataHome() + u"/Quenrow/Twinora/Tracelist.tlg"_s;
}

// Every address in a history file.
QStringList RecordedUrls(const QString& strPath, QString& strError)
{
    Tracelist::CLinkTree tree;
    Tracelist::CHistoryReader reader;
    if (!reader.ReadFile(strPath, tree)) {
        strError = reader.ErrorString();
        return {};
    }
    QStringList urls;
    for (const Tracelist::CLinkNode* pLink = tree.GetFirstRoot(); pLink;
         pLink = Tracelist::CLinkTree::NextInPreOrder(pLink))
        urls << pLink->GetURL();
    return urls;
}

} // namespace

class COptionsReloadTest : public QObject
{
    Q_OBJECT

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    QProcess m_browser;

    bool Go(const CWindowRef& pWindow, const QString& strUrl, const QString& strTitle)
    {
        if (!pWindow->Navigate({strUrl, 0, {}, {}, {}}))
            return false;
        return QTest::qWaitFor(
            [&] {
                return pWindow->LocationUrl() == strUrl && !pWindow->IsBusy() &&
                       pWindow->LocationName() == strTitle;
            },
            20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<CWindowRef>();
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
        m_browser.setProcessChannelMode(QProcess::ForwardedChannels);
        m_browser.start(QStringLiteral(TWINORA_BROWSER_EXECUTABLE), {u"--serve"_s, u"--headless"_s});
        QVERIFY(m_browser.waitForStarted());
        const QString strSocket = CTestHome::Instance().RuntimeDir() + u"/Quenrow-Twinora/browser.socket"_s;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(strSocket), 30000);
    }

    void cleanupTestCase()
    {
        if (m_browser.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_browser.processId()), SIGTERM);
            if (!m_browser.waitForFinished(20000))
                m_browser.kill();
            m_browser.waitForFinished();
        }
    }

    void recorderFollowsNewFilters()
    {
        CCdpBrowserHost browser([](bool) { return CLocalSocketTransport::ForSuiteHost(false); });
        browser.Start();
        QTRY_VERIFY_WITH_TIMEOUT(browser.IsConnected(), 20000);
        const auto url = [this](const QString& strPage) { return m_server.Url(strPage).toString(); };

        // Into the default history: that recorder answers the handshake, so the flag going
        // back to 0 shows the moment it reloaded.
        QProcess recorder;
        recorder.setProcessEnvironment(WithoutDisplay());
        recorder.start(QStringLiteral(TRACELIST_EXECUTABLE), {u"--record"_s});
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += recorder.readAllStandardOutput()).contains("watching the browser's windows"), 20000);

        QSignalSpy opened(&browser, &IBrowserHost::WindowOpened);
        QVERIFY(browser.CreateWindow({url(u"a.html"_s), {}, true}));
        QVERIFY(opened.wait(20000));
        const CWindowRef pWindow = opened.first().first().value<CWindowRef>();
        QTRY_VERIFY_WITH_TIMEOUT(pWindow->LocationName() == u"Page A"_s && !pWindow->IsBusy(), 20000);
        // The window is watched by the time the first save is picked up: the recorder watches
        // a window the moment the browser reports it, and a tick discovers before it reloads.
        constexpr int kRounds = 5;
        QStringList filtered;
        QStringList recorded;
        QList<qint64> times;
        for (int nRound = 0; nRound < kRounds; ++nRound) {
            // A random moment within the recorder's period.
            QTest::qWait(int(QRandomGenerator::global()->bounded(3000)));
            const QString strPrefix = url(u"b.html?round=%1"_s.arg(nRound));
            CSettingsStore store;
            Options::CFilterTable table;
            table.Load(store, QString());
            table.Add(strPrefix, u"round %1"_s.arg(nRound));
            QElapsedTimer clock;
            table.Save(store);
            clock.start();
            while (store.GetProfileInt(Keys::Tracelist::OptionsChanged) != 0 && clock.elapsed() < 10000)
                QTest::qWait(2);
            const qint64 nPickedUp = clock.elapsed();
            qInfo("round %d: the recorder reloaded the filters %lld ms after the save", nRound + 1,
                  nPickedUp);
            // By its next tick, whatever the moment of the save; twice the period under load.
            QVERIFY2(nPickedUp < 6000, qPrintable(QString::number(nPickedUp)));
            times << nPickedUp;

            // The page the new filter matches is left again at once: it is not recorded; the
            // one left after it, which no filter matches, is.
            QVERIFY(Go(pWindow, strPrefix, u"Page B"_s));
            QVERIFY(Go(pWindow, url(u"c.html?round=%1"_s.arg(nRound)), u"Page C"_s));
            QVERIFY(Go(pWindow, url(u"a.html"_s), u"Page A"_s));
            filtered << strPrefix;
            recorded << url(u"c.html?round=%1"_s.arg(nRound));
        }
        QString strTimes;
        for (qint64 nTime : times)
            strTimes += QString::number(nTime) + u" ms "_s;
        qInfo("reload times: %s", qPrintable(strTimes));

        ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
        QVERIFY(recorder.waitForFinished(30000));
        QCOMPARE(recorder.exitCode(), 0);

        QString strError;
        const QStringList urls = RecordedUrls(DefaultFile(), strError);
        QCOMPARE(strError, QString());
        for (const QString& strUrl : recorded)
            QVERIFY2(urls.contains(strUrl), qPrintable(strUrl + u"\n"_s + urls.join(u'\n')));
        for (const QString& strUrl : filtered)
            QVERIFY2(!urls.contains(strUrl), qPrintable(strUrl));
        QVERIFY(pWindow->Quit());
    }
};

TWINORA_TEST_GUILESS_MAIN(COptionsReloadTest)
#include "tst_options_reload.moc"
