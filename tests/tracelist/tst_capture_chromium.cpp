// The capture rules end to end: the real watching and rules on the Chromium back end, against a
// headless Chromium browsing the fixture site. Each scenario is a script of what the user does in
// the browser's windows, and the forest it leaves behind.

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "tests/support/CChromiumSite.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/capture/CIEEvents.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/capture/IWatchingView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <optional>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

constexpr int kTimeoutMs = 15000;

// The view side of the watching: nothing to show, the rules only need the calls.
class CView final : public ILinkView, public IWatchingView
{
public:
    void BeginInsertItem(CLinkNode*) override {}
    void EndInsertItem(CLinkNode*) override {}
    void SelectItem(CLinkNode*) override {}
    void SetDocumentModified() override {}
    void ReloadChangedOptions() override {}
};

CLinkNode* FindLink(const CLinkTree& tree, const QString& strURL)
{
    for (CLinkNode* pRoot = tree.GetFirstRoot(); pRoot != nullptr; pRoot = pRoot->GetNext()) {
        if (CLinkNode* pFound = CLinkTree::FindInBranch(strURL, pRoot))
            return pFound;
    }
    return nullptr;
}

// The title a page of the fixture site gives itself, read from its file.
QString SiteTitle(const QUrl& url)
{
    QFile file(CFixtureServer::SiteFolder() + u'/' + url.path().split(u'/', Qt::SkipEmptyParts).value(0));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    return title.match(QString::fromUtf8(file.readAll())).captured(1);
}

// One window of a script, with what it raised, one line an event, to tell what Chromium did when
// a step goes wrong.
struct SWindow
{
    std::shared_ptr<CCdpBrowserWindow> pWindow;
    QStringList log;
    // The address of every document completed in it, top frame or not, in order.
    QStringList completed;
};

} // namespace

class CCaptureChromiumTest : public QObject
{
    Q_OBJECT

private:
    CChromiumSite m_site;
    CCdpBrowserHost* m_pHost = nullptr;

    QString Origin() const { return m_site.Server().Origin() + u'/'; }
    QString Page(const QString& strPath) const { return m_site.Page(strPath); }
    QString Evaluate(const CCdpBrowserWindow& window, const QString& strScript)
    {
        return m_site.Evaluate(window, strScript);
    }
    void Run(const CCdpBrowserWindow& window, const QString& strScript) { m_site.Run(window, strScript); }

    // The rules and the watching of one scenario, with the settings it asks for written to the
    // private home before the rules read them, and the windows it opened.
    class CScenario final
    {
    public:
        // strSettings: "Name=value" of the Tracelist section, separated by "|"; the others have
        // their defaults. "{site}" in a value is the server's origin with its "/".
        explicit CScenario(CCaptureChromiumTest& test, const QString& strSettings = {}) : m_test(test)
        {
            CSettingsStore store;
            for (const CIntKey* pKey : {&Keys::Tracelist::FastTracking, &Keys::Tracelist::CheckDuplicates})
                store.WriteProfileInt(*pKey, pKey->m_nDefault);
            for (const CStringKey* pKey : {&Keys::Tracelist::Filters, &Keys::Tracelist::FiltersActive})
                store.WriteProfileString(*pKey, QString::fromLatin1(pKey->m_szDefault));
            for (const QString& strSetting : strSettings.split(u'|', Qt::SkipEmptyParts)) {
                const QString strName = strSetting.section(u'=', 0, 0);
                const QString strValue =
                    strSetting.section(u'=', 1).replace(QStringLiteral("{site}"), test.Origin());
                if (strName == u"Filters" || strName == u"FiltersActive")
                    store.WriteProfileString(strName == u"Filters" ? Keys::Tracelist::Filters
                                                                   : Keys::Tracelist::FiltersActive,
                                             strValue);
                else
                    store.WriteProfileInt(strName == u"FastTracking" ? Keys::Tracelist::FastTracking
                                                                     : Keys::Tracelist::CheckDuplicates,
                                          strValue.toInt());
            }
            m_rules.LoadSettings(store);
            m_pWatching = std::make_unique<CTracelistWatching>(m_tree, m_rules, m_test.m_pHost, &m_view);
            m_pWatching->SetPollTimer();
        }
        ~CScenario() { m_pWatching.reset(); }
        CScenario(const CScenario&) = delete;
        CScenario& operator=(const CScenario&) = delete;

        const CLinkTree& Tree() const { return m_tree; }

        // The forest with the server's origin left out: "a.html(b.html)".
        QString Shape() const { return Test::Shape(m_tree).remove(m_test.Origin()); }

        // What every window raised, to tell what Chromium did when a step goes wrong.
        QString Log() const
        {
            QStringList lines;
            for (std::size_t i = 0; i < m_windows.size(); ++i) {
                lines << QStringLiteral("w%1:").arg(i + 1);
                for (const QString& strLine : m_windows[i]->log)
                    lines << QStringLiteral("  ") + QString(strLine).remove(m_test.Origin());
            }
            return lines.join(u'\n');
        }

        // A script of steps separated by ";"; an empty string when every step went as it should,
        // else the step that failed, why, and what the windows raised.
        QString Play(const QString& strScript)
        {
            for (const QString& strStep : strScript.split(u';')) {
                const QString strError = Run(strStep.trimmed());
                if (!strError.isEmpty())
                    return strStep.trimmed() + QStringLiteral(": ") + strError + u'\n' + Log();
            }
            return {};
        }

        // One step of a script; an empty string when it went as it should, else what failed.
        QString Run(const QString& strStep)
        {
            const QStringList words = strStep.split(u' ', Qt::SkipEmptyParts);
            const QString strVerb = words.value(0);
            if (strVerb == u"open") // open <page>: the user opens a window on a page
                return Open(words.value(1));
            if (strVerb == u"blank") // blank <address>: a new window that goes nowhere yet
                return OpenBlank(words.value(1));
            if (strVerb == u"closing") { // Tracelist closes
                m_pWatching->CaptureOpenPages();
                return {};
            }
            if (strVerb == u"pause") { // pause <ms>: the user does nothing for a while
                QTest::qWait(words.value(1).toInt());
                return {};
            }
            if (strVerb == u"expect") { // expect <shape>: the forest so far
                const QString strShape = strStep.section(u' ', 1);
                return Shape() == strShape ? QString() : QStringLiteral("the forest is %1").arg(Shape());
            }
            SWindow* pWindow = Window(words.value(1));
            if (pWindow == nullptr)
                return QStringLiteral("no such window");
            const QString strArg = words.value(2);
            if (strVerb == u"click") // click wN <id>|<frame id>/<id> <page>: the user follows a link
                return Click(*pWindow, strArg, words.value(3));
            if (strVerb == u"go") { // go wN <page>: the page sets its location
                return Navigate(*pWindow, Page(strArg), [&] {
                    m_test.Run(*pWindow->pWindow, QStringLiteral("location.href = '%1'").arg(Page(strArg)));
                });
            }
            if (strVerb == u"type") { // type wN <page>: the user types an address
                return Navigate(*pWindow, Page(strArg), [&] {
                    pWindow->pWindow->Navigate({Page(strArg), 0, {}, {}, {}});
                });
            }
            if (strVerb == u"reload") { // reload wN: the same page again
                return Navigate(*pWindow, pWindow->pWindow->LocationUrl(),
                                [&] { m_test.Run(*pWindow->pWindow, QStringLiteral("location.reload()")); });
            }
            if (strVerb == u"back") { // back wN <page>: the browser's Back
                return Navigate(*pWindow, Page(strArg),
                                [&] { m_test.Run(*pWindow->pWindow, QStringLiteral("history.back()")); });
            }
            if (strVerb == u"popup") // popup wN <id> <page>: the page opens a new window
                return Popup(*pWindow, strArg, words.value(3));
            if (strVerb == u"locate") // locate wN <page>: Open Location of that page's link
                return OpenLocation(*pWindow, Page(strArg));
            if (strVerb == u"settled") // settled wN [ms]: Open Location can use the window again
                return Settled(*pWindow, strArg.isEmpty() ? kTimeoutMs : strArg.toInt());
            if (strVerb == u"quit") { // quit wN: the user closes the window
                if (!pWindow->pWindow->Quit())
                    return QStringLiteral("the window refused to quit");
                return Wait([&] { return !pWindow->pWindow->IsOpen(); }, QStringLiteral("closed"));
            }
            return QStringLiteral("unknown step");
        }

    private:
        QString Page(const QString& strPath) const { return m_test.Page(strPath); }

        SWindow* Window(const QString& strName)
        {
            const int nIndex = strName.mid(1).toInt() - 1;
            return nIndex >= 0 && static_cast<std::size_t>(nIndex) < m_windows.size()
                       ? m_windows[static_cast<std::size_t>(nIndex)].get()
                       : nullptr;
        }

        static QString Wait(const std::function<bool()>& condition, const QString& strWhat)
        {
            return QTest::qWaitFor(condition, kTimeoutMs) ? QString()
                                                          : QStringLiteral("not %1 in time").arg(strWhat);
        }

        // The window shows the page, loaded, with its title known: what a user waits for before
        // going on, and what the rules read when the page is left.
        QString WaitLoaded(SWindow& window, const QString& strUrl)
        {
            CCdpBrowserWindow& browser = *window.pWindow;
            return Wait(
                [&] {
                    if (browser.LocationUrl() != strUrl || browser.IsBusy())
                        return false;
                    const QStringList page =
                        m_test
                            .Evaluate(browser, QStringLiteral("[location.href, document.readyState, "
                                                              "document.title].join('\\n')"))
                            .split(u'\n');
                    // A page without a title is named by its address.
                    return page.size() == 3 && page[0] == strUrl && page[1] == u"complete" &&
                           browser.LocationName() == (page[2].isEmpty() ? strUrl : page[2]);
                },
                QStringLiteral("loaded ") + strUrl);
        }

        SWindow& Adopt(const CWindowRef& pWindow)
        {
            auto pEntry = std::make_unique<SWindow>();
            pEntry->pWindow = std::static_pointer_cast<CCdpBrowserWindow>(pWindow);
            SWindow& window = *pEntry;
            m_windows.push_back(std::move(pEntry));
            IBrowserWindow* pBrowser = window.pWindow.get();
            // The watching has attached to it already, and recorded its page when it was idle.
            window.log << QStringLiteral("reported showing %1%2, forest %3")
                              .arg(pBrowser->LocationUrl(),
                                   pBrowser->IsBusy() ? QStringLiteral(" (busy)") : QString(), Shape());
            const auto kind = [](const CFrame& frame) {
                return frame.m_bTop ? QStringLiteral("top") : QStringLiteral("frame");
            };
            QObject::connect(pBrowser, &IBrowserWindow::BeforeNavigate, &m_context,
                             [&window, pBrowser, kind](CBeforeNavigate& event) {
                                 window.log << QStringLiteral("before %1 %2 leaving %3")
                                                   .arg(kind(event.m_frame), event.m_strUrl,
                                                        pBrowser->LocationUrl());
                             });
            QObject::connect(pBrowser, &IBrowserWindow::NavigateComplete, &m_context,
                             [&window, kind](const CFrame& frame, const QString& strUrl) {
                                 window.log << QStringLiteral("navigated %1 %2").arg(kind(frame), strUrl);
                             });
            QObject::connect(pBrowser, &IBrowserWindow::DocumentComplete, &m_context,
                             [&window, kind](const CFrame& frame, const QString& strUrl) {
                                 window.log << QStringLiteral("complete %1 %2").arg(kind(frame), strUrl);
                                 window.completed << strUrl;
                             });
            QObject::connect(
                pBrowser, &IBrowserWindow::TitleChange, &m_context,
                [&window](const QString& strTitle) { window.log << QStringLiteral("title ") + strTitle; });
            QObject::connect(pBrowser, &IBrowserWindow::NewWindow, &m_context, [&window](CNewWindow& event) {
                window.log << QStringLiteral("new window ") + event.m_strUrl;
            });
            QObject::connect(pBrowser, &IBrowserWindow::Closed, &m_context, [&window, pBrowser] {
                window.log << QStringLiteral("closed showing ") + pBrowser->LocationUrl();
            });
            return window;
        }

        // The next window the browser reports, after start() asked for one.
        QString NewWindow(const std::function<void()>& start, const QString& strUrl)
        {
            CWindowRef pOpened;
            QObject scope;
            QObject::connect(m_test.m_pHost, &IBrowserHost::WindowOpened, &scope,
                             [&pOpened](const CWindowRef& pWindow) { pOpened = pWindow; });
            start();
            if (!QTest::qWaitFor([&] { return pOpened != nullptr; }, kTimeoutMs))
                return QStringLiteral("no window opened");
            return WaitLoaded(Adopt(pOpened), strUrl);
        }

        // A blank window has nothing to load but the browser's own page, whose address may
        // change once (a new tab opens as chrome://newtab/ and settles on the page it stands for).
        QString OpenBlank(const QString& strUrl)
        {
            CWindowRef pOpened;
            QObject scope;
            QObject::connect(m_test.m_pHost, &IBrowserHost::WindowOpened, &scope,
                             [&pOpened](const CWindowRef& pWindow) { pOpened = pWindow; });
            m_test.m_pHost->CreateWindow({strUrl, {}, true});
            if (!QTest::qWaitFor([&] { return pOpened != nullptr; }, kTimeoutMs))
                return QStringLiteral("no window opened");
            SWindow& window = Adopt(pOpened);
            const QString strError = Wait(
                [&] {
                    const QString strShown = window.pWindow->LocationUrl();
                    return !window.pWindow->IsBusy() &&
                           (strShown == u"about:blank" || strShown.startsWith(u"chrome://new")) &&
                           !m_test
                                .Evaluate(*window.pWindow,
                                          QStringLiteral("document.readyState == 'complete' ? "
                                                         "location.href : ''"))
                                .isEmpty();
                },
                QStringLiteral("blank"));
            window.log << QStringLiteral("blank showing ") + window.pWindow->LocationUrl();
            return strError;
        }

        QString Open(const QString& strPath)
        {
            return NewWindow([&] { m_test.m_pHost->CreateWindow({Page(strPath), {}, true}); }, Page(strPath));
        }

        // A navigation of the window, started by start(), is over when a document of strUrl
        // has completed in it since, and the window has its page loaded.
        QString Navigate(SWindow& window, const QString& strUrl, const std::function<void()>& start)
        {
            const qsizetype nCompleted = window.completed.size();
            start();
            const QString strError = Wait([&] { return window.completed.indexOf(strUrl, nCompleted) >= 0; },
                                          QStringLiteral("completed ") + strUrl);
            return strError.isEmpty() ? WaitLoaded(window, window.pWindow->LocationUrl()) : strError;
        }

        static QString ClickScript(const QString& strElement)
        {
            // "same/self": the element self in the document of the frame same.
            const QString strFrame = strElement.section(u'/', 0, 0);
            const QString strId = strElement.section(u'/', -1);
            const QString strDocument =
                strElement.contains(u'/')
                    ? QStringLiteral("document.getElementById('%1').contentDocument").arg(strFrame)
                    : QStringLiteral("document");
            return QStringLiteral("%1.getElementById('%2').click()").arg(strDocument, strId);
        }

        QString Click(SWindow& window, const QString& strElement, const QString& strPath)
        {
            return Navigate(window, Page(strPath),
                            [&] { m_test.Run(*window.pWindow, ClickScript(strElement)); });
        }

        QString Popup(SWindow& window, const QString& strElement, const QString& strPath)
        {
            return NewWindow([&] { m_test.Run(*window.pWindow, ClickScript(strElement)); }, Page(strPath));
        }

        // Open Location of a link shown in a watched window, as the tree view does it: the link
        // becomes the window's current link, the page the window leaves for it is not to be
        // recorded, and the window is navigated to it.
        QString OpenLocation(SWindow& window, const QString& strUrl)
        {
            CLinkNode* pLink = FindLink(m_tree, strUrl);
            if (pLink == nullptr)
                return QStringLiteral("no link of that page");
            if (!pLink->GetBrowser().IsSameWindow(window.pWindow))
                return QStringLiteral("the link does not know its window");
            CIEEvents* pWatcher = m_pWatching->FindWatcher(pLink);
            if (pWatcher == nullptr)
                return QStringLiteral("no watcher for the link's window");
            if (pWatcher->IsNavigating() != 0 || window.pWindow->IsBusy())
                return QStringLiteral("the window is still navigating");
            m_pWatching->SetPolling(0);
            m_pWatching->KillPollTimer();
            pWatcher->SetCurrentNode(pLink);
            pWatcher->SetNavigating(1);
            pWatcher->SetSkipCapture(1);
            const QString strError = Navigate(window, strUrl, [&] {
                window.pWindow->Navigate({strUrl, 0, {}, {}, {}});
            });
            m_pWatching->SetPolling(1);
            m_pWatching->SetPollTimer();
            return strError;
        }

        // The window's watcher is done with the navigation Open Location started: the new page's
        // title ends it.
        QString Settled(SWindow& window, int nTimeoutMs)
        {
            CIEEvents* pWatcher = nullptr;
            for (int i = 0; i < m_pWatching->GetWatcherCount(); ++i) {
                if (CWindowHandle(window.pWindow).IsSameWindow(m_pWatching->GetWatcher(i)->GetBrowser()))
                    pWatcher = m_pWatching->GetWatcher(i);
            }
            if (pWatcher == nullptr)
                return QStringLiteral("no watcher for the window");
            return QTest::qWaitFor([&] { return pWatcher->IsNavigating() == 0; }, nTimeoutMs)
                       ? QString()
                       : QStringLiteral("still navigating");
        }

        CCaptureChromiumTest& m_test;
        CLinkTree m_tree;
        CView m_view;
        CSystemClock m_clock;
        CCaptureRules m_rules{m_tree, m_view, m_clock};
        std::unique_ptr<CTracelistWatching> m_pWatching;
        std::vector<std::unique_ptr<SWindow>> m_windows;
        QObject m_context;
    };

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_site.Start(), qPrintable(m_site.errorString()));
        m_pHost = &m_site.Host();
        // The blank page the browser starts with is no window of any scenario.
        QTRY_COMPARE_WITH_TIMEOUT(m_pHost->Windows().size(), 1, kTimeoutMs);
        cleanup();
    }

    // Every scenario starts with no window open.
    void cleanup()
    {
        for (const CWindowRef& pWindow : m_pHost->Windows())
            pWindow->Quit();
        QTRY_VERIFY_WITH_TIMEOUT(m_pHost->Windows().isEmpty(), kTimeoutMs);
    }

    // Scripts of what the user does in the browser, and the forest they leave behind. Pages are
    // paths of the fixture site; the forest leaves out the server's origin.
    void scenarios_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shape");

        // A page is recorded when it is left: C, still shown, only when Tracelist closes. A
        // window found idle has its page recorded at once, which leaving it then does not repeat.
        QTest::newRow("A to B to C, closing")
            << ""
            << "open a.html; click w1 next b.html; click w1 next c.html; expect a.html(b.html); closing"
            << "a.html(b.html(c.html))";
        // Location assignments count as links; the last page is recorded when the window quits.
        QTest::newRow("A to B to C, quit")
            << "FastTracking=0"
            << "open a.html; go w1 b.html; go w1 c.html; expect a.html(b.html); quit w1"
            << "a.html(b.html(c.html))";
        QTest::newRow("reload")
            << ""
            << "open a.html; click w1 next b.html; reload w1; reload w1; click w1 next c.html; quit w1"
            << "a.html(b.html(c.html))";
        QTest::newRow("trailing slash added") << ""
                                              << "open a.html; go w1 a.html/; go w1 b.html; quit w1"
                                              << "a.html(b.html)";
        QTest::newRow("trailing slash dropped") << "FastTracking=0"
                                                << "open a.html/; go w1 a.html; go w1 b.html; quit w1"
                                                << "a.html/(b.html)";
        // Left out by a filter of the user's: B; the rest hangs on from A.
        QTest::newRow("filtered page")
            << "Filters=file, ftp,mailto,{site}b.html|FiltersActive=1,0,1,1"
            << "open a.html; click w1 next b.html; click w1 next c.html; expect a.html; quit w1"
            << "a.html(c.html)";
        QTest::newRow("filter not active")
            << "Filters=file,ftp,mailto,{site}b.html|FiltersActive=1,0,1,0"
            << "open a.html; click w1 next b.html; click w1 next c.html; quit w1"
            << "a.html(b.html(c.html))";
        // Links followed inside a frame (same origin) are the frame's; the window's page stays
        // the page of frames, left when a link in the frame navigates the whole window.
        QTest::newRow("frames") << ""
                                << "open a.html; go w1 frames.html; click w1 same/self frame-next.html; "
                                   "expect a.html; click w1 same/top c.html; quit w1"
                                << "a.html(frames.html(c.html))";
        // Back to a page of the branch: the window goes on from its link.
        QTest::newRow("duplicate folded") << ""
                                          << "open a.html; click w1 next b.html; click w1 next c.html; "
                                             "go w1 a.html; go w1 index.html; quit w1"
                                          << "a.html(b.html(c.html),index.html)";
        QTest::newRow("duplicate kept") << "CheckDuplicates=0"
                                        << "open a.html; click w1 next b.html; click w1 next c.html; "
                                           "go w1 a.html; go w1 index.html; quit w1"
                                        << "a.html(b.html(c.html(a.html(index.html))))";
        QTest::newRow("back") << ""
                              << "open a.html; click w1 next b.html; click w1 next c.html; back w1 b.html; "
                                 "go w1 index.html; quit w1"
                              << "a.html(b.html(c.html,index.html))";
        // A window opened by a page starts a branch of its own.
        QTest::newRow("window.open") << ""
                                     << "open a.html; go w1 popup.html; popup w1 open b.html; "
                                        "click w2 next c.html; quit w2; quit w1"
                                     << "a.html(popup.html) b.html(c.html)";
        QTest::newRow("target=_blank") << ""
                                       << "open index.html; go w1 popup.html; popup w1 blank a.html; "
                                          "click w2 next b.html; quit w1; quit w2"
                                       << "index.html(popup.html) a.html(b.html)";
        // A blank new window records nothing, at discovery, at close or when it quits; one that
        // goes on from it starts its branch with the page it goes to.
        QTest::newRow("blank window") << ""
                                      << "blank about:blank; closing; quit w1"
                                      << "";
        QTest::newRow("new tab") << ""
                                 << "blank chrome://newtab/; closing; quit w1"
                                 << "";
        QTest::newRow("blank window, then a page")
            << ""
            << "blank about:blank; type w1 a.html; click w1 next b.html; quit w1"
            << "a.html(b.html)";
        QTest::newRow("new tab, then a page, closing") << ""
                                                       << "blank chrome://newtab/; type w1 a.html; closing"
                                                       << "a.html";
        // The window behind another, closed (or left, or captured at close) soon after its last
        // page loaded: a page another window started its branch with is still this window's
        // page, whichever of the two windows opened first. Each window leaves its first page
        // before the next step, so that its root is in the forest whether or not the window was
        // still loading when it was found.
        QTest::newRow("behind, quit") << ""
                                      << "open a.html; click w1 next b.html; pause 1500; open c.html; click "
                                         "w2 next index.html; pause 400; "
                                         "click w1 next c.html; pause 400; quit w1; quit w2"
                                      << "a.html(b.html(c.html)) c.html(index.html)";
        QTest::newRow("in front, quit") << ""
                                        << "open c.html; click w1 next index.html; pause 1500; open a.html; "
                                           "click w2 next b.html; pause 400; "
                                           "click w2 next c.html; pause 400; quit w2; quit w1"
                                        << "c.html(index.html) a.html(b.html(c.html))";
        QTest::newRow("behind, leaving") << ""
                                         << "open a.html; click w1 next b.html; open c.html; click w2 next "
                                            "index.html; click w1 next c.html; "
                                            "click w1 next index.html; pause 400; quit w1; quit w2"
                                         << "a.html(b.html(c.html(index.html))) c.html(index.html)";
        QTest::newRow("behind, closing") << ""
                                         << "open a.html; click w1 next b.html; open c.html; click w2 next "
                                            "index.html; click w1 next c.html; "
                                            "pause 400; closing"
                                         << "a.html(b.html(c.html)) c.html(index.html)";
        // Open Location in the window behind: the skip flag goes with the new page's document.
        QTest::newRow("behind, open location")
            << ""
            << "open a.html; click w1 next b.html; click w1 next c.html; open c.html; click w2 next "
               "index.html; "
               "locate w1 b.html; settled w1; go w1 c.html; go w1 index.html; pause 400; quit w1; quit w2"
            << "a.html(b.html(c.html(index.html))) c.html(index.html)";
        // Open Location: the page the window leaves for the link is not recorded, nor is the link
        // itself when it is left; the next page left hangs on from it.
        QTest::newRow("open location")
            << ""
            << "open a.html; click w1 next b.html; click w1 next c.html; locate w1 a.html; settled w1; "
               "expect a.html(b.html); go w1 index.html; expect a.html(b.html); go w1 hash.html; "
               "expect a.html(b.html,index.html); quit w1"
            << "a.html(b.html,index.html(hash.html))";
    }

    void scenarios()
    {
        QFETCH(QString, settings);
        QFETCH(QString, script);
        QFETCH(QString, shape);

        CScenario scenario(*this, settings);
        const QString strError = scenario.Play(script);
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QVERIFY2(scenario.Shape() == shape, qPrintable(scenario.Shape() + u'\n' + scenario.Log()));
        QCOMPARE(CheckForest(scenario.Tree()), QString());
        // Every link has the title of its own page, read while the page was still shown.
        std::vector<const CLinkNode*> pending;
        for (const CLinkNode* pRoot = scenario.Tree().GetFirstRoot(); pRoot != nullptr;
             pRoot = pRoot->GetNext())
            pending.push_back(pRoot);
        while (!pending.empty()) {
            const CLinkNode* pLink = pending.back();
            pending.pop_back();
            const QString strTitle = SiteTitle(QUrl(pLink->GetURL()));
            QCOMPARE(pLink->GetTitle(), strTitle.isEmpty() ? pLink->GetURL() : strTitle);
            for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild != nullptr;
                 pChild = pChild->GetNext())
                pending.push_back(pChild);
        }
    }

    // Open Location keeps its window marked navigating until the page opened has its title, and
    // does nothing in that window meanwhile. A page without a title is named by its address, and
    // its window is to be free for the next Open Location all the same.
    void openLocationOfAPageWithoutTitle()
    {
        CScenario scenario(*this);
        QString strError =
            scenario.Play(QStringLiteral("open a.html; go w1 title-none.html; go w1 b.html; "
                                         "locate w1 title-none.html; expect a.html(title-none.html)"));
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        // The page is loaded and named by its address now; a page with a title has its title
        // change before it completes.
        strError = scenario.Play(QStringLiteral("settled w1 3000"));
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        strError = scenario.Play(QStringLiteral("locate w1 a.html; settled w1; go w1 c.html; quit w1"));
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QCOMPARE(scenario.Shape(), QStringLiteral("a.html(title-none.html,c.html)"));
    }
};

TWINORA_TEST_GUILESS_MAIN(CCaptureChromiumTest)
#include "tst_capture_chromium.moc"
