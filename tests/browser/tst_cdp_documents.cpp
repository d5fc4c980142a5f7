// The documents of a Chromium window against headless Chromium: frames by their index in
// window.frames, scroll reports (the user's, and the program's own, marked), ScrollTo, and links
// and forms activated with Ctrl, in the top document and in frames of both origins. The page
// (tests/site/documents.html) places every spot a test clicks at exactly; its frames sit at
// (0, 0) and (320, 0), 300 × 200, the left one of the page's origin, the right one of the other.

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "tests/support/CChromiumSite.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

struct CScrollReport
{
    int m_nFrame = 0;
    CScrollMetrics m_metrics;
    bool m_bOwn = false;
};

// The multipart boundary named by a Content-Type, replaced in the body, so that two bodies
// of one form compare.
QByteArray WithoutBoundary(QByteArray body, const QByteArray& contentType)
{
    const qsizetype nAt = contentType.indexOf("boundary=");
    if (nAt >= 0)
        body.replace(contentType.mid(nAt + 9), "BOUNDARY");
    return body;
}

} // namespace

class CCdpDocumentsTest : public QObject
{
    Q_OBJECT

private:
    CChromiumSite m_site;

    QJsonObject Send(const CCdpBrowserWindow& window, const QString& strMethod, const QJsonObject& params)
    {
        const auto pResult = std::make_shared<std::optional<QJsonObject>>();
        m_site.Host().Connection().Send(strMethod, params, window.SessionId(),
                                        [pResult](const CCdpReply& reply) { *pResult = reply.m_result; });
        if (!QTest::qWaitFor([&] { return pResult->has_value(); }, CChromiumSite::kTimeoutMs))
            qWarning("No reply to %s", qPrintable(strMethod));
        return pResult->value_or(QJsonObject());
    }

    // Input as the user gives it: the browser routes it to the frame under the point.
    void Click(const CCdpBrowserWindow& window, QPoint point, int nModifiers, bool bMiddle = false)
    {
        for (const char* szType : {"mousePressed", "mouseReleased"})
            Send(window, QStringLiteral("Input.dispatchMouseEvent"),
                 {{QStringLiteral("type"), QLatin1StringView(szType)},
                  {QStringLiteral("x"), point.x()},
                  {QStringLiteral("y"), point.y()},
                  {QStringLiteral("modifiers"), nModifiers},
                  {QStringLiteral("button"), bMiddle ? QStringLiteral("middle") : QStringLiteral("left")},
                  {QStringLiteral("buttons"), bMiddle ? 4 : 1},
                  {QStringLiteral("clickCount"), 1}});
    }

    void Wheel(const CCdpBrowserWindow& window, QPoint point, int nDeltaY)
    {
        Send(window, QStringLiteral("Input.dispatchMouseEvent"),
             {{QStringLiteral("type"), QStringLiteral("mouseWheel")},
              {QStringLiteral("x"), point.x()},
              {QStringLiteral("y"), point.y()},
              {QStringLiteral("deltaX"), 0},
              {QStringLiteral("deltaY"), nDeltaY}});
    }

    // documents.html, loaded, with both frames known by their index and measured.
    std::shared_ptr<CCdpBrowserWindow> OpenDocuments()
    {
        auto pWindow = m_site.OpenWindow(QStringLiteral("documents.html"));
        if (!pWindow)
            return nullptr;
        const bool bReady = QTest::qWaitFor(
            [&] {
                const QList<CFrame> frames = pWindow->Frames();
                return frames.size() == 3 && frames[1].m_nIndex == 0 && frames[2].m_nIndex == 1 &&
                       pWindow->Metrics(0).m_nScrollHeight > 0 && pWindow->Metrics(1).m_nScrollHeight > 0 &&
                       pWindow->Metrics(CFrame::kTopDocument).m_nScrollHeight > 0;
            },
            CChromiumSite::kTimeoutMs);
        if (!bReady) {
            QStringList state;
            for (const CFrame& frame : pWindow->Frames())
                state << QStringLiteral("%1 index %2").arg(frame.m_strId).arg(frame.m_nIndex);
            for (int nFrame : {-1, 0, 1})
                state << QStringLiteral("height %1: %2")
                             .arg(nFrame)
                             .arg(pWindow->Metrics(nFrame).m_nScrollHeight);
            qWarning("The documents did not report: %s", qPrintable(state.join(QStringLiteral(", "))));
            return nullptr;
        }
        // Input reaches a frame of another process only once the browser has its drawn surface:
        // wait for a few display frames of the page and of that frame.
        QSignalSpy done(pWindow.get(), &IBrowserWindow::ScrollToDone);
        QSignalSpy scrolled(pWindow.get(), &IBrowserWindow::Scrolled);
        // A frame whose first page is replacing its empty document has no context to scroll in
        // until the new one reports: ScrollTo says no until then.
        if (!QTest::qWaitFor([&] { return pWindow->ScrollTo(1, 0, 1); }, CChromiumSite::kTimeoutMs)) {
            qWarning("The cross-origin frame cannot be scrolled");
            return nullptr;
        }
        if (!scrolled.wait(CChromiumSite::kTimeoutMs)) {
            qWarning("The cross-origin frame did not scroll (%lld done)", qlonglong(done.size()));
            return nullptr;
        }
        pWindow->ScrollTo(1, 0, 0);
        if (!QTest::qWaitFor([&] { return scrolled.size() == 2; }, CChromiumSite::kTimeoutMs)) {
            qWarning("The cross-origin frame did not scroll back");
            return nullptr;
        }
        Send(*pWindow, QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"),
               QStringLiteral(
                   "new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")},
              {QStringLiteral("awaitPromise"), true}});
        return pWindow;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<CScrollMetrics>();
        qRegisterMetaType<CCtrlActivation>();
        QVERIFY2(m_site.Start(), qPrintable(m_site.errorString()));
    }

    // window.frames order, with each frame's index, and metrics of every document from the page.
    void framesAndMetrics()
    {
        const auto pWindow = OpenDocuments();
        QVERIFY(pWindow);
        const QList<CFrame> frames = pWindow->Frames();
        QVERIFY(frames[0].m_bTop);
        QCOMPARE(frames[0].m_nIndex, CFrame::kTopDocument);
        QCOMPARE(frames[1].m_strParentId, pWindow->Id());
        QCOMPARE(frames[2].m_strParentId, pWindow->Id());
        // The cross-origin frame is a target of its own: its id is its target's.
        QCOMPARE(m_site.Evaluate(*pWindow, QStringLiteral("String(window.frames.length)")),
                 QStringLiteral("2"));

        const CScrollMetrics top = pWindow->Metrics(CFrame::kTopDocument);
        QCOMPARE(QString::number(top.m_nClientHeight),
                 m_site.Evaluate(*pWindow, QStringLiteral("String(document.documentElement.clientHeight)")));
        QCOMPARE(QString::number(top.m_nScrollHeight),
                 m_site.Evaluate(*pWindow, QStringLiteral("String(document.documentElement.scrollHeight)")));
        // Both frames show the same page at the same size.
        const QString strFrameHeight = m_site.Evaluate(
            *pWindow, QStringLiteral("String(frames[0].document.documentElement.clientHeight)"));
        for (int nFrame : {0, 1}) {
            const CScrollMetrics metrics = pWindow->Metrics(nFrame);
            QCOMPARE(QString::number(metrics.m_nClientHeight), strFrameHeight);
            QVERIFY2(metrics.m_nScrollHeight >= 3000, qPrintable(QString::number(metrics.m_nScrollHeight)));
            QCOMPARE(metrics.m_nScrollTop, 0);
        }
        QCOMPARE(pWindow->Metrics(2), CScrollMetrics());
        QVERIFY(!pWindow->ScrollTo(2, 0, 10));
        pWindow->Quit();
    }

    void scrolls_data()
    {
        QTest::addColumn<int>("nFrame");
        QTest::addColumn<QPoint>("point");
        QTest::newRow("top document") << int(CFrame::kTopDocument) << QPoint(600, 400);
        QTest::newRow("same-origin frame") << 0 << QPoint(150, 100);
        QTest::newRow("cross-origin frame") << 1 << QPoint(470, 100);
    }

    // The program's own scroll is reported as its own; a ScrollTo that does not move reports
    // nothing; the user's next scroll is the user's. Only the scrolled document reports.
    void scrolls()
    {
        QFETCH(int, nFrame);
        QFETCH(QPoint, point);
        const auto pWindow = OpenDocuments();
        QVERIFY(pWindow);
        QList<CScrollReport> reports;
        connect(pWindow.get(), &IBrowserWindow::Scrolled, this,
                [&](int nScrolled, const CScrollMetrics& metrics, bool bOwn) {
                    reports.append({nScrolled, metrics, bOwn});
                });
        QSignalSpy done(pWindow.get(), &IBrowserWindow::ScrollToDone);

        QVERIFY(pWindow->ScrollTo(nFrame, 0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, CChromiumSite::kTimeoutMs);
        QCOMPARE(done[0][0].toInt(), nFrame);
        QCOMPARE(done[0][1].value<CScrollMetrics>().m_nScrollTop, 300);
        QVERIFY(done[0][2].toBool());
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, CChromiumSite::kTimeoutMs);
        QCOMPARE(reports[0].m_nFrame, nFrame);
        QCOMPARE(reports[0].m_metrics.m_nScrollTop, 300);
        QVERIFY(reports[0].m_bOwn);

        // Already there.
        QVERIFY(pWindow->ScrollTo(nFrame, 0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, CChromiumSite::kTimeoutMs);
        QVERIFY(!done[1][2].toBool());

        // The user's wheel: had the ScrollTo above reported anything, it would come first.
        Wheel(*pWindow, point, 120);
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 2 && reports.last().m_metrics.m_nScrollTop >= 420,
                                 CChromiumSite::kTimeoutMs);
        for (qsizetype i = 1; i < reports.size(); ++i) {
            QCOMPARE(reports[i].m_nFrame, nFrame);
            QVERIFY(!reports[i].m_bOwn);
            QVERIFY(reports[i].m_metrics.m_nScrollTop > 300);
        }
        QCOMPARE(pWindow->Metrics(nFrame), reports.last().m_metrics);
        if (nFrame == CFrame::kTopDocument)
            QCOMPARE(m_site.Evaluate(*pWindow, QStringLiteral("String(scrollY)")),
                     QString::number(reports.last().m_metrics.m_nScrollTop));
        pWindow->Quit();
    }

    void ctrlActivation_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("bMiddle");
        QTest::addColumn<int>("nFrame");
        QTest::addColumn<QString>("strUrl");
        QTest::addColumn<QString>("strTarget");
        QTest::addColumn<bool>("bForm");

        const QString strOther =
            m_site.Server().Origin(CFixtureServer::EHost::Localhost) + QStringLiteral("/");
        QTest::newRow("top link") << QPoint(110, 235) << false << int(CFrame::kTopDocument)
                                  << m_site.Page(QStringLiteral("b.html?from=top")) << "elsewhere" << false;
        QTest::newRow("top link, middle button")
            << QPoint(110, 235) << true << int(CFrame::kTopDocument)
            << m_site.Page(QStringLiteral("b.html?from=top")) << "elsewhere" << false;
        QTest::newRow("top form, urlencoded") << QPoint(110, 275) << false << int(CFrame::kTopDocument)
                                              << m_site.Page(QStringLiteral("echo?form=top")) << "" << true;
        QTest::newRow("top form, GET, the button's own action")
            << QPoint(110, 355) << false << int(CFrame::kTopDocument)
            << m_site.Page(QStringLiteral("echo?q=fixture+site+%26+more")) << "" << true;
        QTest::newRow("same-origin frame link")
            << QPoint(110, 25) << false << 0 << m_site.Page(QStringLiteral("a.html?from=frame")) << ""
            << false;
        QTest::newRow("cross-origin frame link")
            << QPoint(430, 25) << false << 1 << strOther + QStringLiteral("a.html?from=frame") << "" << false;
        QTest::newRow("cross-origin frame form, multipart")
            << QPoint(430, 65) << false << 1 << strOther + QStringLiteral("echo?form=frame") << "" << true;
    }

    // Reported with its frame, and the browser does nothing of its own: no tab opens, nothing
    // navigates. A form's body is the one the browser sends when the same form is submitted.
    void ctrlActivation()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, bMiddle);
        QFETCH(int, nFrame);
        QFETCH(QString, strUrl);
        QFETCH(QString, strTarget);
        QFETCH(bool, bForm);
        const auto pWindow = OpenDocuments();
        QVERIFY(pWindow);
        QSignalSpy activated(pWindow.get(), &IBrowserWindow::CtrlActivated);
        QSignalSpy opened(&m_site.Host(), &IBrowserHost::WindowOpened);
        int nNavigations = 0;
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this,
                [&](CBeforeNavigate&) { ++nNavigations; });

        Click(*pWindow, point, bMiddle ? 0 : 2, bMiddle);
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, CChromiumSite::kTimeoutMs);
        const auto activation = activated[0][0].value<CCtrlActivation>();
        QCOMPARE(activation.m_strUrl, strUrl);
        QCOMPARE(activation.m_frame.m_bTop, nFrame == CFrame::kTopDocument);
        QCOMPARE(activation.m_frame.m_nIndex, nFrame);
        QCOMPARE(activation.m_frame.m_strId, pWindow->Frames()[nFrame + 1].m_strId);
        QCOMPARE(activation.m_strTargetFrame, strTarget);
        QCOMPARE(activation.m_bForm, bForm);
        QCOMPARE(activation.m_bMiddleButton, bMiddle);
        QVERIFY(!activation.m_bIncomplete);
        // A new tab would have been reported within about 100 ms.
        QTest::qWait(500);
        QCOMPARE(opened.size(), 0);
        QCOMPARE(nNavigations, 0);
        QCOMPARE(activated.size(), 1);

        if (activation.m_method == "GET") {
            QVERIFY(activation.m_postData.isEmpty());
            QVERIFY(activation.m_headers.isEmpty());
        }
        if (bForm && activation.m_method == "GET") {
            // Where the browser's own submission goes.
            m_site.Server().ClearRequests();
            Click(*pWindow, point, 0);
            QTRY_COMPARE_WITH_TIMEOUT(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 1,
                                      CChromiumSite::kTimeoutMs);
            QCOMPARE(m_site.Server().RequestsTo(QStringLiteral("/echo")).first().m_strTarget,
                     QUrl(activation.m_strUrl)
                         .toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded));
        } else if (bForm) {
            QCOMPARE(activation.m_method, QByteArray("POST"));
            QCOMPARE(activation.m_headers.size(), 1);
            QCOMPARE(activation.m_headers[0].first, QByteArray("Content-Type"));
            const QByteArray type = activation.m_headers[0].second;
            // The same form, submitted the browser's way.
            m_site.Server().ClearRequests();
            Click(*pWindow, point, 0);
            QTRY_COMPARE_WITH_TIMEOUT(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 1,
                                      CChromiumSite::kTimeoutMs);
            const CFixtureRequest sent = m_site.Server().RequestsTo(QStringLiteral("/echo")).first();
            QCOMPARE(sent.m_strMethod, QStringLiteral("POST"));
            const QByteArray sentType = sent.Header("Content-Type");
            QCOMPARE(type.left(type.indexOf(';')), sentType.left(sentType.indexOf(';')));
            QCOMPARE(WithoutBoundary(activation.m_postData, type), WithoutBoundary(sent.m_body, sentType));
        }
        pWindow->Quit();
    }

    // A chosen file is named in the body without its bytes, and the report says the body is not
    // whole; the form is then submitted where it was, with the file.
    void fileMakesFormIncomplete()
    {
        const auto pWindow = OpenDocuments();
        QVERIFY(pWindow);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("the file's bytes") > 0);
        file.close();
        const QString strObject =
            Send(*pWindow, QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"),
                   QStringLiteral("document.getElementById('same').contentDocument.getElementById('file')")}})
                .value(QStringLiteral("result"))
                .toObject()
                .value(QStringLiteral("objectId"))
                .toString();
        QVERIFY(!strObject.isEmpty());
        Send(*pWindow, QStringLiteral("DOM.setFileInputFiles"),
             {{QStringLiteral("files"), QJsonArray{file.fileName()}},
              {QStringLiteral("objectId"), strObject}});
        QSignalSpy activated(pWindow.get(), &IBrowserWindow::CtrlActivated);
        QSignalSpy opened(&m_site.Host(), &IBrowserHost::WindowOpened);
        m_site.Server().ClearRequests();
        Click(*pWindow, QPoint(110, 65), 2);
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, CChromiumSite::kTimeoutMs);
        const auto activation = activated[0][0].value<CCtrlActivation>();
        QVERIFY(activation.m_bIncomplete);
        QCOMPARE(activation.m_frame.m_nIndex, 0);
        QVERIFY2(activation.m_postData.contains(
                     "name=\"file\"; filename=\"notes.txt\"\r\nContent-Type: text/plain"),
                 activation.m_postData.constData());
        QVERIFY(!activation.m_postData.contains("the file's bytes"));
        // It cannot go anywhere else whole, so it goes on where it was, as without Ctrl: the
        // server gets the file's bytes from this window, and no other window opens.
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 1,
                                  CChromiumSite::kTimeoutMs);
        QVERIFY(
            m_site.Server().RequestsTo(QStringLiteral("/echo")).first().m_body.contains("the file's bytes"));
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Evaluate(*pWindow, QStringLiteral("frames[0].location.pathname")),
                                  QStringLiteral("/echo"), CChromiumSite::kTimeoutMs);
        QCOMPARE(opened.size(), 0);
        QCOMPARE(activated.size(), 1);
        pWindow->Quit();
    }

    void pageHandlers_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("strScript");
        QTest::addColumn<QString>("strReported"); // empty: nothing reported

        const QPoint link(110, 235);
        const QPoint form(110, 275);
        const QString strB = m_site.Page(QStringLiteral("b.html?from=top"));
        QTest::newRow("the link's own handler prevents it")
            << link << "link.addEventListener('click', (e) => { ran = true; e.preventDefault(); })"
            << "";
        QTest::newRow("a router on the document prevents it")
            << link << "document.addEventListener('click', (e) => { ran = true; e.preventDefault(); })"
            << "";
        QTest::newRow("a capturing handler of the window prevents it")
            << link << "addEventListener('click', (e) => { ran = true; e.preventDefault(); }, true)"
            << "";
        QTest::newRow("a handler prevents the submission")
            << form << "form.addEventListener('submit', (e) => { ran = true; e.preventDefault(); })"
            << "";
        QTest::newRow("a handler on the window prevents the submission")
            << form << "addEventListener('submit', (e) => { ran = true; e.preventDefault(); })"
            << "";
        QTest::newRow("the link's handler stops propagation, and does not prevent it")
            << link << "link.addEventListener('click', (e) => { ran = true; e.stopPropagation(); })" << strB;
        QTest::newRow("the body's handler stops propagation")
            << link << "document.body.addEventListener('click', (e) => { ran = true; e.stopPropagation(); })"
            << strB;
        QTest::newRow("a handler changes the address")
            << link << "link.addEventListener('click', () => { ran = true; link.href = 'c.html?changed=1'; })"
            << m_site.Page(QStringLiteral("c.html?changed=1"));
        QTest::newRow("a handler that lets the submission be")
            << form << "form.addEventListener('submit', () => { ran = true; })"
            << m_site.Page(QStringLiteral("echo?form=top"));
    }

    // The page's own handlers have the click first: one that prevents it keeps it, and nothing
    // is reported; one that only stops its propagation, or changes the link, does not.
    void pageHandlers()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, strScript);
        QFETCH(QString, strReported);
        const auto pWindow = OpenDocuments();
        QVERIFY(pWindow);
        m_site.Evaluate(*pWindow,
                        QStringLiteral("var ran = false; var link = document.getElementById('link'); "
                                       "var form = document.getElementById('form'); ") +
                            strScript + QStringLiteral("; 'installed'"));
        QSignalSpy activated(pWindow.get(), &IBrowserWindow::CtrlActivated);
        QSignalSpy opened(&m_site.Host(), &IBrowserHost::WindowOpened);
        m_site.Server().ClearRequests();
        Click(*pWindow, point, 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Evaluate(*pWindow, QStringLiteral("String(ran)")),
                                  QStringLiteral("true"), CChromiumSite::kTimeoutMs);
        if (!strReported.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, CChromiumSite::kTimeoutMs);
            QCOMPARE(activated[0][0].value<CCtrlActivation>().m_strUrl, strReported);
        }
        // A report, a tab or a request would have come within about 100 ms.
        QTest::qWait(500);
        QCOMPARE(activated.size(), strReported.isEmpty() ? 0 : 1);
        QCOMPARE(opened.size(), 0);
        QCOMPARE(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 0);
        QCOMPARE(m_site.Evaluate(*pWindow, QStringLiteral("location.pathname")),
                 QStringLiteral("/documents.html"));
        pWindow->Quit();
    }

    // The page cannot reach the layer's world, and events it makes up are not the user's.
    void forgedReports()
    {
        const auto pWindow = OpenDocuments();
        QVERIFY(pWindow);
        QSignalSpy activated(pWindow.get(), &IBrowserWindow::CtrlActivated);
        QCOMPARE(
            m_site.Evaluate(*pWindow, QStringLiteral("[typeof __twinoraDocuments, typeof __twinoraScroll, "
                                                     "typeof frames[0].__twinoraDocuments].join()")),
            QStringLiteral("undefined,undefined,undefined"));
        m_site.Evaluate(*pWindow, QStringLiteral(R"js(
            const forged = document.getElementById('forged');
            forged.addEventListener('click', (event) => event.preventDefault());
            forged.dispatchEvent(new MouseEvent('click', {ctrlKey: true, bubbles: true, cancelable: true}));
            const form = document.getElementById('form');
            form.addEventListener('submit', (event) => event.preventDefault());
            form.dispatchEvent(
                new SubmitEvent('submit', {bubbles: true, cancelable: true}));
            document.getElementById('submit').dispatchEvent(
                new MouseEvent('click', {ctrlKey: true, bubbles: true, cancelable: true}));
            'forged')js"));
        // A real Ctrl-click after them: the first report is the real one.
        Click(*pWindow, QPoint(110, 235), 2);
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, CChromiumSite::kTimeoutMs);
        QCOMPARE(activated[0][0].value<CCtrlActivation>().m_strUrl,
                 m_site.Page(QStringLiteral("b.html?from=top")));
        pWindow->Quit();
    }
};

TWINORA_TEST_GUILESS_MAIN(CCdpDocumentsTest)
#include "tst_cdp_documents.moc"
