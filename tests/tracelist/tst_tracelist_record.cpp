// Tracelist's recorder without a window (tracelist --record) and its printed tree
// (tracelist --print): the built program, run without a display, with the suite's browser
// headless and real history files.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "common/CInstanceGuard.h"
#include "common/CSettingsStore.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tests/tracelist/TracelistProcess.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/document/CTracelistRecorder.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

QString SettingsFile()
{
    return CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow/Twinora.conf");
}

QString DefaultFile()
{
    return CTestHome::Instance().DataHome() + QStringLiteral("/Quenrow/Twinora/Tracelist.tlg");
}

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool WriteAll(const QString& strPath, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray HistoryBytes(CLinkTree& tree)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHistoryWriter writer;
    return writer.Write(buffer, tree) ? buffer.data() : QByteArray();
}

// The forest of a history file, one "title <url>" line per link, indented by level.
QStringList Outline(const QString& strPath, QString& strError)
{
    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.ReadFile(strPath, tree)) {
        strError = reader.ErrorString();
        return {};
    }
    QStringList lines;
    std::vector<std::pair<const CLinkNode*, int>> stack;
    for (const CLinkNode* pRoot = tree.GetLastRoot(); pRoot; pRoot = pRoot->GetPrev())
        stack.emplace_back(pRoot, 0);
    while (!stack.empty()) {
        const auto [pLink, nLevel] = stack.back();
        stack.pop_back();
        lines << QString(2 * nLevel, u' ') + pLink->GetTitle() + QStringLiteral(" <") + pLink->GetURL() +
                     u'>';
        for (const CLinkNode* pChild = pLink->GetLastChild(); pChild; pChild = pChild->GetPrev())
            stack.emplace_back(pChild, nLevel + 1);
    }
    return lines;
}

// A recorder running in the background, with what it has said so far.
class CRecorderProcess final
{
public:
    explicit CRecorderProcess(const QStringList& args, const QProcessEnvironment& env = WithoutDisplay())
    {
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(TRACELIST_EXECUTABLE), QStringList{QStringLiteral("--record")} + args);
    }
    ~CRecorderProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    CRecorderProcess(const CRecorderProcess&) = delete;
    CRecorderProcess& operator=(const CRecorderProcess&) = delete;

    QByteArray& Out()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    QProcess& Process() { return m_process; }
    void Terminate() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }
    void Kill() { ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL); }

private:
    QProcess m_process;
    QByteArray m_out;
};

} // namespace

class CTracelistRecordTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    QProcess m_browser;

    QString Line(const QString& strTitle, const QString& strPage) const
    {
        return strTitle + QStringLiteral(" <") + m_server.Url(strPage).toString() + u'>';
    }

    // The suite's browser, headless, started by the first test that needs it.
    void StartBrowser()
    {
        if (m_browser.state() != QProcess::NotRunning)
            return;
        m_browser.setProcessChannelMode(QProcess::ForwardedChannels);
        m_browser.start(QStringLiteral(TWINORA_BROWSER_EXECUTABLE),
                        {QStringLiteral("--serve"), QStringLiteral("--headless")});
        QVERIFY(m_browser.waitForStarted());
        const QString strSocket =
            CTestHome::Instance().RuntimeDir() + QStringLiteral("/Quenrow-Twinora/browser.socket");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(strSocket), 30000);
    }

    // A new window of the browser on a page, once the page has loaded and has its title.
    static CWindowRef OpenWindow(CCdpBrowserHost& browser, const QString& strUrl, const QString& strTitle)
    {
        QSignalSpy opened(&browser, &IBrowserHost::WindowOpened);
        if (!browser.CreateWindow({strUrl, {}, true}) || !opened.wait(20000))
            return nullptr;
        const CWindowRef pWindow = opened.first().first().value<CWindowRef>();
        return QTest::qWaitFor(
                   [&] {
                       return pWindow->LocationUrl() == strUrl && !pWindow->IsBusy() &&
                              pWindow->LocationName() == strTitle;
                   },
                   20000)
                   ? pWindow
                   : nullptr;
    }

    // The window goes to a page: done once it has loaded, and a little more, as a user takes.
    static bool Go(const CWindowRef& pWindow, const QString& strUrl, const QString& strTitle)
    {
        if (!pWindow->Navigate({strUrl, 0, {}, {}, {}}))
            return false;
        const bool bLoaded = QTest::qWaitFor(
            [&] {
                return pWindow->LocationUrl() == strUrl && !pWindow->IsBusy() &&
                       pWindow->LocationName() == strTitle;
            },
            20000);
        QTest::qWait(400);
        return bLoaded;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<CWindowRef>();
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
    }

    // The default file and its folder, made by the first recording, are the user's alone, as
    // the browser's profile beside them is. Before any browser runs, so that the folder is new.
    void defaultFileIsPrivate()
    {
        QCOMPARE(m_browser.state(), QProcess::NotRunning);
        QVERIFY(QDir(CTestHome::Instance().DataHome() + QStringLiteral("/Quenrow")).removeRecursively());
        const SRun run =
            RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"), QStringLiteral("1")});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.nExit, 0);
        const auto modeOf = [](const QString& strPath) {
            struct stat info = {};
            return ::stat(QFile::encodeName(strPath).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                              : -1;
        };
        QCOMPARE(modeOf(QFileInfo(DefaultFile()).path()), 0700);
        QCOMPARE(modeOf(DefaultFile()), 0600);
    }

    void cleanup()
    {
        // The next test starts from the defaults and an empty default file.
        QVERIFY(WriteFileWithNewTime(SettingsFile(), QByteArray()));
        QFile::remove(DefaultFile());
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

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fault");
        QTest::newRow("--seconds alone") << QStringList{u"--seconds"_s, u"5"_s} << "goes with --record";
        QTest::newRow("--output alone") << QStringList{u"--output"_s, u"a.tlg"_s} << "goes with --record";
        QTest::newRow("no seconds") << QStringList{u"--record"_s, u"--seconds"_s} << "whole number";
        QTest::newRow("zero seconds") << QStringList{u"--record"_s, u"--seconds"_s, u"0"_s} << "whole number";
        QTest::newRow("negative seconds")
            << QStringList{u"--record"_s, u"--seconds"_s, u"-3"_s} << "whole number";
        QTest::newRow("fraction") << QStringList{u"--record"_s, u"--seconds"_s, u"1.5"_s} << "whole number";
        QTest::newRow("too long") << QStringList{u"--record"_s, u"--seconds"_s, u"99999999"_s}
                                  << "whole number";
        QTest::newRow("seconds twice")
            << QStringList{u"--record"_s, u"--seconds"_s, u"1"_s, u"--seconds"_s, u"2"_s} << "given twice";
        QTest::newRow("no output file")
            << QStringList{u"--record"_s, u"--output"_s, u"--seconds"_s, u"1"_s} << "--output takes a file";
        QTest::newRow("output twice")
            << QStringList{u"--record"_s, u"--output"_s, u"a"_s, u"--output"_s, u"b"_s} << "given twice";
        QTest::newRow("a stray file") << QStringList{u"--record"_s, u"a.tlg"_s} << "does not take a.tlg";
        QTest::newRow("print without a file") << QStringList{u"--print"_s} << "takes one file";
        QTest::newRow("print two files") << QStringList{u"--print"_s, u"a"_s, u"b"_s} << "takes one file";
    }
    void badCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, fault);
        const SRun run = RunTracelist(args);
        QCOMPARE(run.nExit, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromUtf8(run.err).contains(fault), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        // Nothing was recorded, so nothing was made.
        QVERIFY(!QFile::exists(DefaultFile()));
    }

    void helpNamesTheNewOptions()
    {
        const SRun run = RunTracelist({QStringLiteral("--help")});
        QCOMPARE(run.nExit, 0);
        for (const char* szText : {"--record [--seconds N] [--output FILE.tlg]", "--print FILE.tlg"})
            QVERIFY2(run.out.contains(szText), szText);
    }

    // The history as people read it: one line per link, title then address, children two
    // blanks further in, and nothing that can break a line or drive the terminal.
    void print_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no bytes") << QByteArray() << QByteArray();
        QTest::newRow("empty history") << Seed(QStringLiteral("empty.tlg")) << QByteArray();
        QTest::newRow("smallest") << Seed(QStringLiteral("smallest.tlg")) << QByteArray("c <ab>\n");

        CLinkTree tree;
        CLinkNode* pRoot = Add(tree, nullptr, QStringLiteral("http://e/r1"));
        pRoot->SetTitle(QStringLiteral("Root\none\t"));
        CLinkNode* pFirst = Add(tree, pRoot, QStringLiteral("http://e/c1"));
        Add(tree, pFirst, QStringLiteral("http://e/g"))->SetText(CLinkInfo::EText::Title, QByteArray("\xff"));
        Add(tree, pRoot, QStringLiteral("http://e/c2"))->SetTitle(QStringLiteral("Zwei \x1b[31m"));
        Add(tree, nullptr, QStringLiteral("http://e/r2"))->SetTitle(QStringLiteral("日本語"));
        QTest::newRow("forest") << HistoryBytes(tree)
                                << QByteArray("Root one <http://e/r1>\n"
                                              "  <http://e/c1>\n"
                                              "    \xEF\xBF\xBD <http://e/g>\n"
                                              "  Zwei  [31m <http://e/c2>\n"
                                              "日本語 <http://e/r2>\n");

        // Direction controls are shown, not obeyed, so that no title turns its address round.
        CLinkTree bidi;
        Add(bidi, nullptr, QStringLiteral("http://e/\u202Egpj.exe"))
            ->SetTitle(QStringLiteral("a\u202Eb\u2066c\u2069"));
        Add(bidi, nullptr, QStringLiteral("http://e/2"))
            ->SetTitle(QStringLiteral("\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2067\u2068 x"));
        QTest::newRow("direction controls")
            << HistoryBytes(bidi)
            << QByteArray("a<U+202E>b<U+2066>c<U+2069> <http://e/<U+202E>gpj.exe>\n"
                          "<U+200E><U+200F><U+061C><U+202A><U+202B><U+202C><U+202D><U+2067><U+2068> x "
                          "<http://e/2>\n");

        // Beyond 40 levels the indentation stays and the level is written out.
        CLinkTree chain;
        CLinkNode* pLink = nullptr;
        QByteArray expected;
        for (int nLevel = 0; nLevel < 43; ++nLevel) {
            pLink = Add(chain, pLink, QStringLiteral("u%1").arg(nLevel));
            expected += QByteArray(2 * std::min(nLevel, 40), ' ');
            if (nLevel > 40)
                expected += "[level " + QByteArray::number(nLevel) + "] ";
            expected += "<u" + QByteArray::number(nLevel) + ">\n";
        }
        QTest::newRow("deep chain") << HistoryBytes(chain) << expected;
    }
    void print()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        const QString strPath = m_dir.filePath(QStringLiteral("print.tlg"));
        QVERIFY(WriteAll(strPath, file));
        const SRun run = RunTracelist({QStringLiteral("--print"), strPath});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.nExit, 0);
        QCOMPARE(run.out, expected);
    }

    // A history that cannot be used is refused before anything is watched, with one line that
    // names it, and it stays exactly as it was: damaged files are never written over.
    void unusableFileRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray damaged = Seed(QStringLiteral("smallest.tlg")).chopped(5);
        const QString strOutput = m_dir.filePath(QStringLiteral("damaged.tlg"));
        const QStringList record = {u"--record"_s, u"--seconds"_s, u"1"_s};
        QTest::newRow("damaged output")
            << record + QStringList{u"--output"_s, strOutput} << strOutput << damaged;
        QTest::newRow("damaged default file") << record << DefaultFile() << damaged;
        QTest::newRow("print a damaged file") << QStringList{u"--print"_s, strOutput} << strOutput << damaged;
        const QString strMissing = m_dir.filePath(QStringLiteral("no-such-folder/out.tlg"));
        QTest::newRow("output in a missing folder")
            << record + QStringList{u"--output"_s, strMissing} << strMissing << QByteArray();
        QTest::newRow("output is a folder")
            << record + QStringList{u"--output"_s, m_dir.path()} << m_dir.path() << QByteArray();
    }
    void unusableFileRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        if (!bytes.isEmpty())
            QVERIFY(WriteAll(path, bytes));
        const SRun run = RunTracelist(args);
        QCOMPARE(run.nExit, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(run.err).contains(path), run.err.constData());
        if (!bytes.isEmpty())
            QCOMPARE(ReadAll(path), bytes);
        else
            QVERIFY(!QFileInfo(path).isFile());
    }

    // Without --output the recording goes into the default file, loaded first and saved back;
    // it keeps the window's instance guard while it runs, and is refused while a window has it.
    void defaultFile()
    {
        const QByteArray seed = Seed(QStringLiteral("long-texts.tlg"));
        QVERIFY(WriteAll(DefaultFile(), seed));
        {
            CRecorderProcess recorder({});
            QTRY_VERIFY_WITH_TIMEOUT(recorder.Out().contains("recording into " + DefaultFile().toUtf8()),
                                     20000);
            // A Tracelist window started now would find the guard taken, and not open.
            const CInstanceGuard window(QLatin1StringView(CInstanceGuard::kTracelistName));
            QVERIFY(window.AlreadyExists());
            recorder.Terminate();
            QVERIFY(recorder.Process().waitForFinished(30000));
            QCOMPARE(recorder.Process().exitCode(), 0);
            QVERIFY2(recorder.Out().contains("saved"), recorder.Out().constData());
        }
        // Nothing was browsed: the history saves back byte for byte.
        QCOMPARE(ReadAll(DefaultFile()), seed);

        const CInstanceGuard window(QLatin1StringView(CInstanceGuard::kTracelistName));
        QVERIFY(!window.AlreadyExists());
        const SRun refused =
            RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"), QStringLiteral("1")});
        QCOMPARE(refused.nExit, 1);
        QCOMPARE(refused.err.count('\n'), 1);
        QVERIFY2(refused.err.contains(DefaultFile().toUtf8()) && refused.err.contains("--output"),
                 refused.err.constData());
        QCOMPARE(ReadAll(DefaultFile()), seed);
        // Into a file of its own it records beside the window.
        const QString strOwn = m_dir.filePath(QStringLiteral("beside-the-window.tlg"));
        const SRun beside = RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"),
                                          QStringLiteral("1"), QStringLiteral("--output"), strOwn});
        QCOMPARE(beside.nExit, 0);
        QCOMPARE(ReadAll(strOwn), QByteArray(4, '\0'));
    }

    void withoutAutoLoadAFileMustBeNamed()
    {
        QVERIFY(WriteFileWithNewTime(SettingsFile(), "[Tracelist]\nAutoLoad=0\n"));
        const SRun run =
            RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"), QStringLiteral("1")});
        QCOMPARE(run.nExit, 2);
        QVERIFY2(run.err.contains("AutoLoad=0") && run.err.contains("--output FILE.tlg"),
                 run.err.constData());
        QVERIFY(!QFile::exists(DefaultFile()));
    }

    // The default file is the window's however it is spelled: while the window's guard is
    // taken, --output naming it through ".." or a link is refused as the plain name is.
    void defaultFileUnderEverySpelling_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("exists");
        const QString strFolder = QFileInfo(DefaultFile()).path();
        QTest::newRow("its name") << DefaultFile() << true;
        QTest::newRow("through ..") << strFolder + QStringLiteral("/../Twinora/Tracelist.tlg") << true;
        QTest::newRow("through a link") << m_dir.filePath(QStringLiteral("link-to-default.tlg")) << true;
        QTest::newRow("through a link, not made yet")
            << m_dir.filePath(QStringLiteral("link-to-default.tlg")) << false;
    }
    void defaultFileUnderEverySpelling()
    {
        QFETCH(QString, spelling);
        QFETCH(bool, exists);
        const QByteArray seed = Seed(QStringLiteral("smallest.tlg"));
        QVERIFY(QDir().mkpath(QFileInfo(DefaultFile()).path()));
        if (exists)
            QVERIFY(WriteAll(DefaultFile(), seed));
        const QString strLink = m_dir.filePath(QStringLiteral("link-to-default.tlg"));
        QFile::remove(strLink);
        QVERIFY(QFile::link(DefaultFile(), strLink));

        const CInstanceGuard window(QLatin1StringView(CInstanceGuard::kTracelistName));
        QVERIFY(!window.AlreadyExists());
        const SRun run = RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"),
                                       QStringLiteral("1"), QStringLiteral("--output"), spelling});
        QCOMPARE(run.nExit, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.contains("window") && run.err.contains("--output"), run.err.constData());
        QCOMPARE(ReadAll(DefaultFile()), exists ? seed : QByteArray("(missing)"));
    }

    // Two recordings into one file would each save a forest of its own, the last dropping the
    // other's links: a second one is refused for as long as the first runs, under any name.
    void oneRecordingPerFile()
    {
        const QString strFile = m_dir.filePath(QStringLiteral("shared.tlg"));
        const QString strLink = m_dir.filePath(QStringLiteral("link-to-shared.tlg"));
        QFile::remove(strFile);
        QFile::remove(strLink);
        QVERIFY(QFile::link(strFile, strLink));
        {
            CRecorderProcess first({QStringLiteral("--output"), strFile});
            QTRY_VERIFY_WITH_TIMEOUT(first.Out().contains("recording into"), 20000);
            for (const QString& strSpelling : {strFile, strLink}) {
                const SRun second =
                    RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"),
                                  QStringLiteral("1"), QStringLiteral("--output"), strSpelling});
                QCOMPARE(second.nExit, 1);
                QCOMPARE(second.err.count('\n'), 1);
                QVERIFY2(second.err.contains(strSpelling.toUtf8()) &&
                             second.err.contains("another recording"),
                         second.err.constData());
            }
            first.Terminate();
            QVERIFY(first.Process().waitForFinished(30000));
            QCOMPARE(first.Process().exitCode(), 0);
        }
        // Once it has ended, the file is free again.
        const SRun next = RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"),
                                        QStringLiteral("1"), QStringLiteral("--output"), strLink});
        QCOMPARE(next.nExit, 0);
    }

    // A RemoteDebugging setting naming a FIFO is not opened (it would hold the recorder before
    // it can answer a signal): --seconds is kept, and the recording ends by itself.
    void remoteDebuggingFifoDoesNotBlock()
    {
        const QString strFifo = m_dir.filePath(QStringLiteral("DevToolsActivePort"));
        QFile::remove(strFifo);
        QCOMPARE(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
        QVERIFY(
            WriteFileWithNewTime(SettingsFile(), "[Browser]\nRemoteDebugging=" + strFifo.toUtf8() + "\n"));
        const QString strOut = m_dir.filePath(QStringLiteral("fifo-setting.tlg"));
        QElapsedTimer clock;
        clock.start();
        const SRun run = RunTracelist({QStringLiteral("--record"), QStringLiteral("--seconds"),
                                       QStringLiteral("1"), QStringLiteral("--output"), strOut});
        QCOMPARE(run.nExit, 0);
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(QFileInfo(strOut).isFile());
    }

    // The option handshake at the end of every tick: changed filters are picked up; the flag
    // is cleared only by the recorder that owns the default history.
    void optionReload_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("owns the default file") << true;
        QTest::newRow("beside a window") << false;
    }
    void optionReload()
    {
        QFETCH(bool, answers);
        CTracelistRecorder recorder(nullptr);
        recorder.SetAnswersOptionsChanged(answers);
        const QString strUrl = QStringLiteral("http://example.org/");
        QCOMPARE(recorder.Rules().IsExcluded(strUrl, QString()), 0);
        CSettingsStore store;
        store.WriteProfileString(Keys::Tracelist::Filters, QStringLiteral("http:"));
        store.WriteProfileString(Keys::Tracelist::FiltersActive, QStringLiteral("1"));
        recorder.Watching().OnTimer();
        QCOMPARE(recorder.Rules().IsExcluded(strUrl, QString()), 0);
        store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 1);
        recorder.Watching().OnTimer();
        QVERIFY(recorder.Rules().IsExcluded(strUrl, QString()) != 0);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), answers ? 0 : 1);
        // A save after a reload raises the flag again, and the next tick reads what it saved.
        store.WriteProfileString(Keys::Tracelist::FiltersActive, QStringLiteral("0"));
        store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 1);
        recorder.Watching().OnTimer();
        QCOMPARE(recorder.Rules().IsExcluded(strUrl, QString()), 0);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), answers ? 0 : 1);
    }

    // A real headless browser goes from A to B to C while the recorder runs; SIGTERM ends it,
    // and the file holds the window's path. A second recording adds to that file and ends by
    // itself when its time is up.
    void recordsBrowsing()
    {
        StartBrowser();
        if (QTest::currentTestFailed())
            return;
        CCdpBrowserHost browser([](bool) { return CLocalSocketTransport::ForSuiteHost(false); });
        browser.Start();
        QTRY_VERIFY_WITH_TIMEOUT(browser.IsConnected(), 20000);

        const QString strOutput = m_dir.filePath(QStringLiteral("browsed.tlg"));
        CRecorderProcess recorder({QStringLiteral("--output"), strOutput});
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Out().contains("watching the browser's windows"), 20000);

        QSignalSpy opened(&browser, &IBrowserHost::WindowOpened);
        QVERIFY(browser.CreateWindow({m_server.Url(QStringLiteral("a.html")).toString(), {}, true}));
        QVERIFY(opened.wait(20000));
        const CWindowRef pWindow = opened.first().first().value<CWindowRef>();
        QTRY_VERIFY_WITH_TIMEOUT(pWindow->LocationName() == QStringLiteral("Page A") && !pWindow->IsBusy(),
                                 20000);
        for (const char* szPage : {"b.html", "c.html"}) {
            const QString strUrl = m_server.Url(QLatin1StringView(szPage)).toString();
            QVERIFY(pWindow->Navigate({strUrl, 0, {}, {}, {}}));
            QTRY_VERIFY_WITH_TIMEOUT(pWindow->LocationUrl() == strUrl && !pWindow->IsBusy(), 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Page C"), 20000);
        recorder.Terminate();
        QVERIFY(recorder.Process().waitForFinished(30000));
        QCOMPARE(recorder.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.Process().exitCode(), 0);

        // The pages left are a chain from the window's root; the page still shown when the
        // recorder stopped is its last link.
        QString strError;
        const QStringList expected = {Line(QStringLiteral("Page A"), QStringLiteral("a.html")),
                                      u"  "_s + Line(QStringLiteral("Page B"), QStringLiteral("b.html")),
                                      u"    "_s + Line(QStringLiteral("Page C"), QStringLiteral("c.html"))};
        QCOMPARE(Outline(strOutput, strError), expected);
        QCOMPARE(strError, QString());

        CRecorderProcess again(
            {QStringLiteral("--output"), strOutput, QStringLiteral("--seconds"), QStringLiteral("5")});
        QTRY_VERIFY_WITH_TIMEOUT(again.Out().contains("watching the browser's windows"), 20000);
        const QString strIndex = m_server.Url(QStringLiteral("index.html")).toString();
        QVERIFY(pWindow->Navigate({strIndex, 0, {}, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(
            pWindow->LocationName() == QStringLiteral("Fixture index") && !pWindow->IsBusy(), 20000);
        QVERIFY(again.Process().waitForFinished(30000));
        QCOMPARE(again.Process().exitCode(), 0);
        const QStringList outline = Outline(strOutput, strError);
        QVERIFY2(outline.size() >= 4 && outline.mid(0, 3) == expected, qPrintable(outline.join(u'\n')));
        QVERIFY2(
            outline.join(u'\n').contains(Line(QStringLiteral("Fixture index"), QStringLiteral("index.html"))),
            qPrintable(outline.join(u'\n')));
    }

    // The window opened first, behind the other, reaches the page the other started its branch
    // with and is closed soon after: that page is still the last of its own path.
    void recordsAWindowBehindAnother()
    {
        StartBrowser();
        if (QTest::currentTestFailed())
            return;
        CCdpBrowserHost browser([](bool) { return CLocalSocketTransport::ForSuiteHost(false); });
        browser.Start();
        QTRY_VERIFY_WITH_TIMEOUT(browser.IsConnected(), 20000);
        const QString strOutput = m_dir.filePath(QStringLiteral("behind.tlg"));
        CRecorderProcess recorder({QStringLiteral("--output"), strOutput});
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Out().contains("watching the browser's windows"), 20000);

        const auto url = [this](const char* szPage) {
            return m_server.Url(QLatin1StringView(szPage)).toString();
        };
        const CWindowRef pBehind = OpenWindow(browser, url("a.html"), QStringLiteral("Page A"));
        QVERIFY(pBehind != nullptr);
        // Each window leaves its first page, so that its root is recorded however it was found.
        QVERIFY(Go(pBehind, url("b.html"), QStringLiteral("Page B")));
        const CWindowRef pFront = OpenWindow(browser, url("c.html"), QStringLiteral("Page C"));
        QVERIFY(pFront != nullptr);
        QVERIFY(Go(pFront, url("index.html"), QStringLiteral("Fixture index")));
        QVERIFY(Go(pBehind, url("c.html"), QStringLiteral("Page C")));
        QVERIFY(pBehind->Quit());
        QTRY_VERIFY_WITH_TIMEOUT(!pBehind->IsOpen(), 20000);
        QVERIFY(pFront->Quit());
        QTRY_VERIFY_WITH_TIMEOUT(!pFront->IsOpen(), 20000);
        recorder.Terminate();
        QVERIFY(recorder.Process().waitForFinished(30000));
        QCOMPARE(recorder.Process().exitCode(), 0);

        // Windows left open by earlier tests may add roots of their own around these.
        QString strError;
        const QString strOutline = Outline(strOutput, strError).join(u'\n');
        QCOMPARE(strError, QString());
        const QStringList behind = {Line(QStringLiteral("Page A"), QStringLiteral("a.html")),
                                    u"  "_s + Line(QStringLiteral("Page B"), QStringLiteral("b.html")),
                                    u"    "_s + Line(QStringLiteral("Page C"), QStringLiteral("c.html"))};
        const QStringList front = {Line(QStringLiteral("Page C"), QStringLiteral("c.html")),
                                   u"  "_s +
                                       Line(QStringLiteral("Fixture index"), QStringLiteral("index.html"))};
        QVERIFY2(strOutline.contains(behind.join(u'\n') + u'\n' + front.join(u'\n')), qPrintable(strOutline));
    }

    // A recorder that is killed outright (a crash, kill -9, a power cut) has saved what it
    // recorded up to the last autosave: the pages left before are in its file, which is whole.
    void killedRecorderKeepsItsPages()
    {
        StartBrowser();
        if (QTest::currentTestFailed())
            return;
        CCdpBrowserHost browser([](bool) { return CLocalSocketTransport::ForSuiteHost(false); });
        browser.Start();
        QTRY_VERIFY_WITH_TIMEOUT(browser.IsConnected(), 20000);

        const QString strOutput = m_dir.filePath(QStringLiteral("killed.tlg"));
        QProcessEnvironment env = WithoutDisplay();
        env.insert(QStringLiteral("TWINORA_TRACELIST_AUTOSAVE_MS"), QStringLiteral("1000"));
        CRecorderProcess recorder({QStringLiteral("--output"), strOutput}, env);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Out().contains("watching the browser's windows"), 20000);

        QSignalSpy opened(&browser, &IBrowserHost::WindowOpened);
        QVERIFY(browser.CreateWindow({m_server.Url(QStringLiteral("a.html")).toString(), {}, true}));
        QVERIFY(opened.wait(20000));
        const CWindowRef pWindow = opened.first().first().value<CWindowRef>();
        QTRY_VERIFY_WITH_TIMEOUT(pWindow->LocationName() == QStringLiteral("Page A") && !pWindow->IsBusy(),
                                 20000);
        const QString strUrl = m_server.Url(QStringLiteral("b.html")).toString();
        QVERIFY(pWindow->Navigate({strUrl, 0, {}, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(pWindow->LocationName() == QStringLiteral("Page B") && !pWindow->IsBusy(),
                                 20000);

        // Page A, left for B, is recorded; a second after that it is in the file (with the
        // pages of windows other tests left open).
        const QString strA = Line(QStringLiteral("Page A"), QStringLiteral("a.html"));
        QString strError;
        QTRY_VERIFY_WITH_TIMEOUT(Outline(strOutput, strError).contains(strA), 20000);
        strError.clear();
        const QStringList saved = Outline(strOutput, strError);
        QCOMPARE(strError, QString());
        recorder.Kill();
        QVERIFY(recorder.Process().waitForFinished(10000));
        QCOMPARE(recorder.Process().exitStatus(), QProcess::CrashExit);
        QCOMPARE(Outline(strOutput, strError), saved);
        QCOMPARE(strError, QString());
        pWindow->Quit();
    }
};

TWINORA_TEST_GUILESS_MAIN(CTracelistRecordTest)
#include "tst_tracelist_record.moc"
