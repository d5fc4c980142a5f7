// Leapframe's pair on headless Chromium, through the whole of its core: a Ctrl-click or a
// Ctrl-submitted form in one window arrives from the other one at the server exactly as the
// browser itself would send it (a zero byte in a hidden field, the last byte, 303 and 307 after
// a post), and a form with a file chosen goes on in its own window with the file.

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "leapframe/core/CIEEvents.h"
#include "leapframe/core/CVolleoDlg.h"
#include "tests/leapframe/CLeapframePair.h"
#include "tests/support/CChromiumSite.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Leapframe;
using namespace Twinora::Test;

namespace {

// Makes two multipart bodies comparable, since each submission gets its own boundary. Everything
// after "boundary=" (9 characters) counts as the boundary, so it must be the header's last
// parameter: with "multipart/form-data; boundary=abc", each "abc" in the body becomes "BOUNDARY".
// A body whose type names no boundary comes back unchanged.
QByteArray WithoutBoundary(QByteArray body, const QByteArray& contentType)
{
    const qsizetype nAt = contentType.indexOf("boundary=");
    if (nAt >= 0)
        body.replace(contentType.mid(nAt + 9), "BOUNDARY");
    return body;
}

} // namespace

// One browser and one fixture server serve all the tests, started in initTestCase. Each test run,
// and each data row, makes its own prompts and controller on that shared host, so requests from
// earlier runs have to be cleared before counting.
class CLeapframeChromiumTest : public QObject
{
    Q_OBJECT

private:
    CChromiumSite m_site;
    CStringTable m_texts;

    // Turns the asynchronous protocol call into a blocking one by running the event loop until the
    // reply comes. A timeout only logs a warning and yields an empty object, so callers that need
    // a value must check for it.
    QJsonObject Send(const CCdpBrowserWindow& window, const QString& strMethod, const QJsonObject& params)
    {
        // Shared with the callback, so a reply that comes after the timeout still writes to live
        // memory.
        const auto pResult = std::make_shared<std::optional<QJsonObject>>();
        m_site.Host().Connection().Send(strMethod, params, window.SessionId(),
                                        [pResult](const CCdpReply& reply) { *pResult = reply.m_result; });
        if (!QTest::qWaitFor([&] { return pResult->has_value(); }, CChromiumSite::kTimeoutMs))
            qWarning("No reply to %s", qPrintable(strMethod));
        return pResult->value_or(QJsonObject());
    }

    // Presses and releases the left button at a point in the page's viewport. Each event waits for
    // its reply, which keeps the press ahead of the release. The modifiers are the protocol's bit
    // mask, where 2 is Ctrl and 0 is a plain click.
    void Click(const CCdpBrowserWindow& window, QPoint point, int nModifiers)
    {
        for (const char* szType : {"mousePressed", "mouseReleased"})
            Send(window, QStringLiteral("Input.dispatchMouseEvent"),
                 {{QStringLiteral("type"), QLatin1StringView(szType)},
                  {QStringLiteral("x"), point.x()},
                  {QStringLiteral("y"), point.y()},
                  {QStringLiteral("modifiers"), nModifiers},
                  {QStringLiteral("button"), QStringLiteral("left")},
                  {QStringLiteral("buttons"), 1},
                  {QStringLiteral("clickCount"), 1}});
    }

    // Null when the sink's browser is not a DevTools window, which OpenPair checks for window 0.
    static std::shared_ptr<CCdpBrowserWindow> Window(const CVolleoDlg& dlg, int i)
    {
        return std::dynamic_pointer_cast<CCdpBrowserWindow>(dlg.Sink(i)->GetBrowser());
    }

    // The pair made, window 0 on the fixture page.
    bool OpenPair(CVolleoDlg& dlg)
    {
        dlg.OnInitDialog(0);
        // Pairing finishes only as the event loop runs, so both directions are awaited before
        // window 0 is navigated.
        if (!QTest::qWaitFor([&] { return dlg.Sink(0)->GetOtherBrowser() && dlg.Sink(1)->GetOtherBrowser(); },
                             CChromiumSite::kTimeoutMs))
            return false;
        const auto pFirst = Window(dlg, 0);
        CNavigateRequest page;
        page.m_strUrl = m_site.Page(QStringLiteral("leapframe.html"));
        if (!pFirst || !pFirst->Navigate(page))
            return false;
        // Path and ready state are read in one expression, so a complete earlier page cannot pass
        // for the fixture page. Clicks go by coordinates and need the page loaded first.
        return QTest::qWaitFor(
            [&] {
                return m_site.Evaluate(*pFirst,
                                       QStringLiteral("location.pathname + ' ' + document.readyState")) ==
                       QStringLiteral("/leapframe.html complete");
            },
            CChromiumSite::kTimeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Drops settings left by an earlier run. It has to come before the write below, which
        // would otherwise be deleted with them.
        QFile::remove(CSettingsStore::FileName());
        // Not placed: headless windows have no displays to fill.
        CSettingsStore().WriteProfileInt(Keys::Leapframe::PlaceWindows, 0);
        m_texts.Load(CStringTable::ResourceFolder(EProgram::Leapframe), EProgram::Leapframe);
        QVERIFY2(m_site.Start(), qPrintable(m_site.errorString()));
    }

    // The points are tied to the layout of leapframe.html, with rows 40 pixels apart. Path and
    // method describe the request after any redirect: a 303 turns the post into a GET of /echo,
    // while a 307 repeats it as a POST.
    void arrivesAsSent_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("strPath");   // what the server gets last
        QTest::addColumn<QString>("strMethod"); // and with which method
        QTest::newRow("a top link") << QPoint(110, 25) << "/b.html"
                                    << "GET";
        QTest::newRow("a zero byte in a hidden field") << QPoint(110, 65) << "/echo"
                                                       << "POST";
        QTest::newRow("303 after a post") << QPoint(110, 105) << "/echo"
                                          << "GET";
        QTest::newRow("307 after a post") << QPoint(110, 145) << "/echo"
                                          << "POST";
    }

    // From the other window, as the browser sends the same click without Ctrl from this one.
    void arrivesAsSent()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, strPath);
        QFETCH(QString, strMethod);
        CScriptedPrompts prompts;
        CVolleoDlg dlg(m_site.Host(), prompts, m_texts, [] { return QList<QRect>(); });
        QVERIFY(OpenPair(dlg));
        const auto pFirst = Window(dlg, 0);
        const auto pSecond = Window(dlg, 1);

        // Cleared after the page has loaded, so only what the click causes is counted.
        m_site.Server().ClearRequests();
        Click(*pFirst, point, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!m_site.Server().RequestsTo(strPath).isEmpty(), CChromiumSite::kTimeoutMs);
        // The server sees the request before the window shows the new page, so the window's own
        // address is awaited separately.
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Evaluate(*pSecond, QStringLiteral("location.pathname")), strPath,
                                  CChromiumSite::kTimeoutMs);
        // Window 0 must still be on the fixture page, also because the plain click further down
        // has to hit the same form.
        QCOMPARE(m_site.Evaluate(*pFirst, QStringLiteral("location.pathname")),
                 QStringLiteral("/leapframe.html"));
        const CFixtureRequest redirected = m_site.Server().RequestsTo(strPath).constLast();
        QCOMPARE(redirected.m_strMethod, strMethod);
        // A plain link sends no form, so there is no submission to compare.
        if (strPath == QLatin1StringView("/b.html"))
            return;

        // The browser's own submission of the same form.
        m_site.Server().ClearRequests();
        Click(*pFirst, point, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_site.Server().RequestsTo(strPath).isEmpty(), CChromiumSite::kTimeoutMs);
        const CFixtureRequest own = m_site.Server().RequestsTo(strPath).constLast();
        QCOMPARE(redirected.m_strTarget, own.m_strTarget);
        const QByteArray type = redirected.Header("Content-Type");
        const QByteArray ownType = own.Header("Content-Type");
        // Only the media type before the semicolon is compared, as the boundary after it differs
        // between submissions.
        QCOMPARE(type.left(type.indexOf(';')), ownType.left(ownType.indexOf(';')));
        QCOMPARE(WithoutBoundary(redirected.m_body, type), WithoutBoundary(own.m_body, ownType));
        // Picks the zero-byte row by its y coordinate. The length is given because a plain C
        // string would end at the zero. The 7 bytes are a, 0, b, C3 A9 (é in UTF-8), z and the
        // carriage return, so the value's last byte is checked too.
        if (point.y() == 65)
            QVERIFY2(redirected.m_body.contains(QByteArray("a\0b\xc3\xa9z\r\n", 7)),
                     redirected.m_body.constData());
    }

    // A chosen file's bytes are the browser's alone: the form goes on in its own window, whole,
    // and the other window is left as it was.
    void fileProceedsInPlace()
    {
        CScriptedPrompts prompts;
        CVolleoDlg dlg(m_site.Host(), prompts, m_texts, [] { return QList<QRect>(); });
        QVERIFY(OpenPair(dlg));
        const auto pFirst = Window(dlg, 0);
        const auto pSecond = Window(dlg, 1);
        const QString strSecondAt = m_site.Evaluate(*pSecond, QStringLiteral("location.href"));
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("the file's bytes") > 0);
        // Closing flushes the bytes to disk before the browser reads the file by its path.
        file.close();
        // The protocol answers with a handle to the element rather than its value, nested under
        // "result". A missing element leaves the string empty, which the next check catches.
        const QString strObject =
            Send(*pFirst, QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"), QStringLiteral("document.getElementById('file')")}})
                .value(QStringLiteral("result"))
                .toObject()
                .value(QStringLiteral("objectId"))
                .toString();
        QVERIFY(!strObject.isEmpty());
        // Page script cannot put a file path into a file input, so the protocol does it.
        Send(*pFirst, QStringLiteral("DOM.setFileInputFiles"),
             {{QStringLiteral("files"), QJsonArray{file.fileName()}},
              {QStringLiteral("objectId"), strObject}});

        m_site.Server().ClearRequests();
        Click(*pFirst, QPoint(110, 185), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 1,
                                  CChromiumSite::kTimeoutMs);
        QVERIFY(
            m_site.Server().RequestsTo(QStringLiteral("/echo")).first().m_body.contains("the file's bytes"));
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Evaluate(*pFirst, QStringLiteral("location.pathname")),
                                  QStringLiteral("/echo"), CChromiumSite::kTimeoutMs);
        // A stray second submission or a move of the other window can't be awaited, so it gets 300
        // ms to show up before the checks that nothing more happened.
        QTest::qWait(300);
        QCOMPARE(m_site.Evaluate(*pSecond, QStringLiteral("location.href")), strSecondAt);
        QCOMPARE(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 1);
        // Letting the form go on in place must not leave the controller marked as redirecting.
        QCOMPARE(dlg.m_bRedirecting, 0);
    }
};

TWINORA_TEST_GUILESS_MAIN(CLeapframeChromiumTest)
#include "tst_leapframe_chromium.moc"
