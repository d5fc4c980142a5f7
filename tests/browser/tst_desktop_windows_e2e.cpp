// The browser layer's windows on a real X desktop of two displays, with the suite's headed browser:
// where they are placed, that the user cannot resize a window the program fixed (while the
// program can), and the program's caption over the page's title, all read back from the X server.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CCdpConnection.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

constexpr int kTimeoutMs = 10000;
// Under the load of the whole suite beside it, the caption has taken 10-20 s to come back after
// the page changed its title; alone it takes milliseconds. Why is not known yet.
constexpr int kCaptionTimeoutMs = 40000;
const QString kCaption = QStringLiteral("Spreadpane 1 - %s");

QString XProperty(quint32 nWindow, const char* szName)
{
    return RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(nWindow),
                                             QStringLiteral("-notype"), QLatin1StringView(szName)})
        .trimmed();
}

// A text property as xprop shows it, without its quotes.
QString XTitle(quint32 nWindow, const char* szName)
{
    const QString strLine = XProperty(nWindow, szName);
    const qsizetype nFirst = strLine.indexOf(u'"');
    return nFirst < 0 ? QString() : strLine.mid(nFirst + 1).chopped(1);
}

// The minimum and maximum size in WM_NORMAL_HINTS as the window manager reads them; empty sizes
// for limits that are not set.
std::pair<QSize, QSize> XSizeLimits(quint32 nWindow)
{
    const QString strHints = XProperty(nWindow, "WM_NORMAL_HINTS");
    const auto limit = [&](const char* szWhich) {
        const QRegularExpressionMatch match =
            QRegularExpression(
                QStringLiteral("program specified %1 size: (\\d+) by (\\d+)").arg(QLatin1StringView(szWhich)))
                .match(strHints);
        return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
    };
    return {limit("minimum"), limit("maximum")};
}

// Limits that fix a window at its size, which the window manager counts without its frame.
std::pair<QSize, QSize> XFixedAtItsSize(quint32 nWindow)
{
    const QSize size = XClientArea(nWindow).size();
    return {size, size};
}

// Another client replaces the window's WM_NORMAL_HINTS with hints of its own that say nothing of
// limits, as the browser does when it rebuilds its window.
void ResetSizeHintsFromOutside(quint32 nWindow)
{
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(pConnection)) {
        xcb_disconnect(pConnection);
        return;
    }
    std::array<quint32, 18> hints{};
    hints[0] = 1U << 3; // program-specified size only
    xcb_change_property(pConnection, XCB_PROP_MODE_REPLACE, nWindow, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, static_cast<quint32>(hints.size()), hints.data());
    std::free(xcb_get_input_focus_reply(pConnection, xcb_get_input_focus(pConnection), nullptr));
    xcb_disconnect(pConnection);
}

// The windows the window manager lists, read through a connection of the test's own: their
// titles, and the rectangles of those that are viewable, frame and all.
class CXClients
{
public:
    CXClients() : m_pConnection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_pConnection))
            return;
        m_nRoot = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data->root;
        m_nClientList = Atom("_NET_CLIENT_LIST");
        m_nName = Atom("_NET_WM_NAME");
        m_nUtf8 = Atom("UTF8_STRING");
    }
    ~CXClients() { xcb_disconnect(m_pConnection); }
    CXClients(const CXClients&) = delete;
    CXClients& operator=(const CXClients&) = delete;

    QList<quint32> Clients()
    {
        const QByteArray list = Property(m_nRoot, m_nClientList, XCB_ATOM_WINDOW);
        QList<quint32> clients(list.size() / 4);
        if (!clients.isEmpty())
            std::memcpy(clients.data(), list.constData(), size_t(clients.size()) * 4);
        return clients;
    }
    QString Title(quint32 nWindow) { return QString::fromUtf8(Property(nWindow, m_nName, m_nUtf8)); }
    // Null while the window is not viewable.
    QRect Viewable(quint32 nWindow)
    {
        const auto pAttributes = Take(xcb_get_window_attributes_reply(
            m_pConnection, xcb_get_window_attributes(m_pConnection, nWindow), nullptr));
        if (!pAttributes || pAttributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return {};
        const auto pGeometry =
            Take(xcb_get_geometry_reply(m_pConnection, xcb_get_geometry(m_pConnection, nWindow), nullptr));
        const auto pAt = Take(xcb_translate_coordinates_reply(
            m_pConnection, xcb_translate_coordinates(m_pConnection, nWindow, m_nRoot, 0, 0), nullptr));
        if (!pGeometry || !pAt)
            return {};
        return QRect(pAt->dst_x, pAt->dst_y, pGeometry->width, pGeometry->height);
    }

private:
    template <typename T> static std::unique_ptr<T, decltype(&std::free)> Take(T* pReply)
    {
        return {pReply, &std::free};
    }
    quint32 Atom(const char* szName)
    {
        const auto pReply = Take(xcb_intern_atom_reply(
            m_pConnection, xcb_intern_atom(m_pConnection, 0, uint16_t(std::strlen(szName)), szName),
            nullptr));
        return pReply ? pReply->atom : 0;
    }
    QByteArray Property(quint32 nWindow, quint32 nProperty, quint32 nType)
    {
        const auto pReply = Take(xcb_get_property_reply(
            m_pConnection, xcb_get_property(m_pConnection, 0, nWindow, nProperty, nType, 0, 4096), nullptr));
        if (!pReply)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(pReply.get())),
                          xcb_get_property_value_length(pReply.get()));
    }

    xcb_connection_t* m_pConnection = nullptr;
    quint32 m_nRoot = 0;
    quint32 m_nClientList = 0;
    quint32 m_nName = 0;
    quint32 m_nUtf8 = 0;
};

} // namespace

class CDesktopWindowsEndToEndTest : public QObject
{
    Q_OBJECT

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    std::unique_ptr<CCdpBrowserHost> m_pHost;
    CLocalSocketTransport* m_pTransport = nullptr;
    qint64 m_nBrowserHost = 0;
    QList<QRect> m_displays;

    std::shared_ptr<CCdpBrowserWindow> Open(CCreateWindow request)
    {
        QSignalSpy opened(m_pHost.get(), &IBrowserHost::WindowOpened);
        QSignalSpy failed(m_pHost.get(), &IBrowserHost::CreateFailed);
        const CCreateRequestId nRequest = m_pHost->CreateWindow(request);
        std::shared_ptr<CCdpBrowserWindow> pWindow;
        (void)QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& arguments : std::as_const(opened)) {
                    if (arguments.value(1).value<CCreateRequestId>() == nRequest)
                        pWindow = std::dynamic_pointer_cast<CCdpBrowserWindow>(
                            arguments.value(0).value<CWindowRef>());
                }
                return pWindow || !failed.isEmpty();
            },
            kTimeoutMs);
        if (!m_nBrowserHost && m_pTransport)
            m_nBrowserHost = m_pTransport->StartedHostId();
        return pWindow;
    }

    QString Evaluate(const CCdpBrowserWindow& window, const QString& strScript)
    {
        const auto pResult = std::make_shared<std::optional<QString>>();
        m_pHost->Connection().Send(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"), strScript}, {QStringLiteral("returnByValue"), true}},
            window.SessionId(), [pResult](const CCdpReply& reply) {
                *pResult = reply.m_result.value(QStringLiteral("result"))
                               .toObject()
                               .value(QStringLiteral("value"))
                               .toString();
            });
        (void)QTest::qWaitFor([&] { return pResult->has_value(); }, kTimeoutMs);
        return pResult->value_or(QString());
    }

    static void Close(const std::shared_ptr<CCdpBrowserWindow>& pWindow)
    {
        if (!pWindow || !pWindow->IsOpen())
            return;
        // Also after a failure, so that the next case has the desktop to itself.
        pWindow->Quit();
        if (!QTest::qWaitFor([&] { return !pWindow->IsOpen(); }, kTimeoutMs))
            qWarning("A window of the test did not close");
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            RunTool(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .isEmpty())
            QSKIP("No X server with a window manager: run this test inside tests/desktop/twinora-desktop");
        for (const QString& strDisplay :
             qEnvironmentVariable("TWINORA_DESKTOP_DISPLAYS").split(u',', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$")).match(strDisplay);
            QVERIFY2(match.hasMatch(), qPrintable(strDisplay));
            m_displays.append(QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                                    match.captured(1).toInt(), match.captured(2).toInt()));
        }
        QVERIFY2(m_displays.size() >= 2, "the desktop needs two displays");
        qRegisterMetaType<CWindowRef>();
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
        m_pHost = std::make_unique<CCdpBrowserHost>([this](bool bStart) {
            auto pNew = CLocalSocketTransport::ForSuiteHost(bStart);
            m_pTransport = pNew.get();
            return pNew;
        });
        QVERIFY2(m_pHost->DesktopWindows(), "the layer found no X server");
    }

    void cleanupTestCase()
    {
        m_pHost.reset();
        // Ended before the test's home goes, which its browser's profile is in.
        const auto pid = static_cast<pid_t>(m_nBrowserHost);
        if (pid > 0 && ::kill(pid, SIGTERM) == 0 &&
            !QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000))
            qWarning("The suite's browser did not end");
    }

    // Placed where asked on either display, with or without bars, as far as the browser goes (a
    // window is never narrower than the browser's minimum); the layer's bounds are the X server's,
    // the size is fixed at them and the caption is the program's.
    void placement_data()
    {
        QTest::addColumn<int>("nDisplay");
        QTest::addColumn<QRect>("offset"); // within the display
        QTest::addColumn<bool>("bBars");
        // Narrower than the browser allows (a window with bars about 500 px, one without about 140).
        QTest::addColumn<bool>("bClamped");

        QTest::newRow("without bars, first display") << 0 << QRect(40, 60, 640, 480) << false << false;
        QTest::newRow("without bars, second display") << 1 << QRect(100, 50, 700, 500) << false << false;
        QTest::newRow("without bars, narrow") << 1 << QRect(20, 100, 100, 400) << false << true;
        QTest::newRow("with bars, first display") << 0 << QRect(200, 120, 800, 600) << true << false;
        QTest::newRow("with bars, second display") << 1 << QRect(30, 30, 720, 560) << true << false;
        QTest::newRow("with bars, narrow") << 0 << QRect(300, 300, 320, 500) << true << true;
    }

    void placement()
    {
        QFETCH(int, nDisplay);
        QFETCH(QRect, offset);
        QFETCH(bool, bBars);
        QFETCH(bool, bClamped);
        const QRect asked = offset.translated(m_displays.at(nDisplay).topLeft());
        CCreateWindow request(m_server.Url(QStringLiteral("a.html")).toString(), asked);
        request.m_bBars = bBars;
        request.m_bResizable = false;
        request.m_strCaption = kCaption;
        const auto pWindow = Open(request);
        QVERIFY(pWindow);
        const auto close = qScopeGuard([&] { Close(pWindow); });
        const quint32 nDesktop = pWindow->DesktopWindow();
        QVERIFY(nDesktop != 0);

        QTRY_COMPARE_WITH_TIMEOUT(XOuterRect(nDesktop), pWindow->Bounds(), kTimeoutMs);
        const QRect placed = pWindow->Bounds();
        QCOMPARE(placed.topLeft(), asked.topLeft());
        QCOMPARE(placed.height(), asked.height());
        if (bClamped)
            QVERIFY2(placed.width() > asked.width() && placed.width() < 600,
                     qPrintable(QString::number(placed.width())));
        else
            QCOMPARE(placed.width(), asked.width());
        QVERIFY(m_displays.at(nDisplay).contains(placed));

        QTRY_COMPARE_WITH_TIMEOUT(XSizeLimits(nDesktop), XFixedAtItsSize(nDesktop), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(nDesktop, "_NET_WM_NAME"), QStringLiteral("Spreadpane 1 - Page A"),
                                  kTimeoutMs);
        QCOMPARE(pWindow->LocationName(), QStringLiteral("Page A"));
    }

    // The window manager's resizing is held back by the size limit, the layer's own is not, and a
    // limit someone else takes away comes back.
    void notResizable_data()
    {
        QTest::addColumn<bool>("bBars");
        QTest::newRow("without bars") << false;
        QTest::newRow("with bars") << true;
    }

    void notResizable()
    {
        QFETCH(bool, bBars);
        const QRect asked = QRect(60, 80, 600, 450).translated(m_displays.at(1).topLeft());
        CCreateWindow request(m_server.Url(QStringLiteral("b.html")).toString(), asked);
        request.m_bBars = bBars;
        request.m_bResizable = false;
        request.m_strCaption = kCaption;
        const auto pWindow = Open(request);
        QVERIFY(pWindow);
        const auto close = qScopeGuard([&] { Close(pWindow); });
        const quint32 nDesktop = pWindow->DesktopWindow();
        QVERIFY(nDesktop != 0);
        QTRY_COMPARE_WITH_TIMEOUT(XOuterRect(nDesktop), asked, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(XSizeLimits(nDesktop), XFixedAtItsSize(nDesktop), kTimeoutMs);

        // As a user's resize reaches the window manager: a request to configure the window.
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(nDesktop),
                                            QStringLiteral("900"), QStringLiteral("700")});
        QTest::qWait(700);
        QCOMPARE(XOuterRect(nDesktop).size(), asked.size());
        QCOMPARE(pWindow->Bounds(), asked);

        // The program resizes it: the limit follows.
        const QRect resized = QRect(40, 40, 760, 520).translated(m_displays.at(1).topLeft());
        QSignalSpy changed(pWindow.get(), &IBrowserWindow::BoundsChanged);
        QVERIFY(pWindow->SetBounds(resized));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->Bounds(), resized, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(XOuterRect(nDesktop), resized, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(XSizeLimits(nDesktop), XFixedAtItsSize(nDesktop), kTimeoutMs);
        QVERIFY(!changed.isEmpty());

        ResetSizeHintsFromOutside(nDesktop);
        QTRY_COMPARE_WITH_TIMEOUT(XSizeLimits(nDesktop), XFixedAtItsSize(nDesktop), kTimeoutMs);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(nDesktop),
                                            QStringLiteral("500"), QStringLiteral("300")});
        QTest::qWait(700);
        QCOMPARE(XOuterRect(nDesktop).size(), resized.size());

        // Resizable again: the window manager's resizing goes through.
        QVERIFY(pWindow->SetResizable(true));
        QTRY_COMPARE_WITH_TIMEOUT(XSizeLimits(nDesktop).second, QSize(), kTimeoutMs);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(nDesktop),
                                            QStringLiteral("640"), QStringLiteral("480")});
        QTRY_COMPARE_WITH_TIMEOUT(XClientArea(nDesktop).size(), QSize(640, 480), kTimeoutMs);
    }

    // A window created with neither caption nor fixed size was never looked for on the desktop:
    // a caption or a fixed size asked for later is refused, not pretended.
    void captionNeedsItsWindow()
    {
        const auto pWindow = Open(CCreateWindow(m_server.Url(QStringLiteral("a.html")).toString(), {}));
        QVERIFY(pWindow);
        const auto close = qScopeGuard([&] { Close(pWindow); });
        QCOMPARE(pWindow->DesktopWindow(), 0u);
        QVERIFY(!pWindow->SetCaption(kCaption));
        QVERIFY(!pWindow->SetResizable(false));
        QVERIFY(pWindow->SetResizable(true));
        QVERIFY(pWindow->SetCaption({}));
    }

    // Windows without bars asked for together: the page of the layer's that opens them is never
    // seen on a display (the browser keeps a sliver of any window on one: at most that), and it
    // is gone once they are open.
    void openerNeverSeen()
    {
        CXClients clients;
        const QList<quint32> before = clients.Clients();
        QSignalSpy opened(m_pHost.get(), &IBrowserHost::WindowOpened);
        QList<CCreateRequestId> requests;
        for (int i = 0; i < 3; ++i) {
            CCreateWindow request(m_server.Url(QStringLiteral("a.html")).toString(),
                                  QRect(40 + 300 * i, 40, 520, 400).translated(m_displays.at(0).topLeft()));
            request.m_bBars = false;
            request.m_bResizable = false;
            request.m_strCaption = kCaption;
            requests.append(m_pHost->CreateWindow(request));
        }
        QHash<quint32, QRect> largestSeen;
        QList<std::shared_ptr<CCdpBrowserWindow>> windows;
        const auto closeAll = qScopeGuard([&] {
            for (const auto& pWindow : std::as_const(windows))
                Close(pWindow);
        });
        const bool bOpened = QTest::qWaitFor(
            [&] {
                for (const quint32 nWindow : clients.Clients()) {
                    QRect shown;
                    for (const QRect& display : std::as_const(m_displays))
                        shown = std::max(shown, clients.Viewable(nWindow).intersected(display),
                                         [](const QRect& a, const QRect& b) {
                                             return a.width() * a.height() < b.width() * b.height();
                                         });
                    if (!before.contains(nWindow) && !shown.isEmpty() &&
                        shown.width() * shown.height() >
                            largestSeen.value(nWindow).width() * largestSeen.value(nWindow).height())
                        largestSeen[nWindow] = shown;
                }
                return opened.size() >= 3;
            },
            kTimeoutMs);
        for (const QList<QVariant>& arguments : std::as_const(opened))
            windows.append(
                std::dynamic_pointer_cast<CCdpBrowserWindow>(arguments.value(0).value<CWindowRef>()));
        QVERIFY(bOpened);
        for (const auto& pWindow : std::as_const(windows)) {
            QVERIFY(pWindow && pWindow->DesktopWindow() != 0);
            largestSeen.remove(pWindow->DesktopWindow());
        }
        for (auto it = largestSeen.cbegin(); it != largestSeen.cend(); ++it)
            QVERIFY2(it->width() * it->height() <= 64 * 64,
                     qPrintable(QStringLiteral("window %1 was seen at %2,%3 %4x%5")
                                    .arg(it.key())
                                    .arg(it->x())
                                    .arg(it->y())
                                    .arg(it->width())
                                    .arg(it->height())));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<quint32> now = clients.Clients();
                return std::none_of(now.cbegin(), now.cend(), [&](quint32 nWindow) {
                    return clients.Title(nWindow).contains(QStringLiteral("twinora-opener"));
                });
            }(),
            kTimeoutMs);
    }

    // A move keeps the size exactly, fixed or not, with and without the window manager's frame,
    // also where the window is fixed at its size and its limit has to hold through the move.
    void moveKeepsSize_data()
    {
        QTest::addColumn<bool>("bBars");
        QTest::addColumn<bool>("bResizable");
        QTest::newRow("without bars, fixed") << false << false;
        QTest::newRow("without bars, resizable") << false << true;
        QTest::newRow("with bars, fixed") << true << false;
    }

    void moveKeepsSize()
    {
        QFETCH(bool, bBars);
        QFETCH(bool, bResizable);
        const QRect asked = QRect(60, 30, 600, 500).translated(m_displays.at(1).topLeft());
        CCreateWindow request(m_server.Url(QStringLiteral("a.html")).toString(), asked);
        request.m_bBars = bBars;
        request.m_bResizable = bResizable;
        request.m_strCaption = kCaption;
        const auto pWindow = Open(request);
        QVERIFY(pWindow);
        const auto close = qScopeGuard([&] { Close(pWindow); });
        const quint32 nDesktop = pWindow->DesktopWindow();
        QVERIFY(nDesktop != 0);
        QTRY_COMPARE_WITH_TIMEOUT(XOuterRect(nDesktop), asked, kTimeoutMs);
        if (!bResizable)
            QTRY_COMPARE_WITH_TIMEOUT(XSizeLimits(nDesktop), XFixedAtItsSize(nDesktop), kTimeoutMs);

        for (const QPoint& offset : {QPoint(0, 30), QPoint(-40, 60), QPoint(100, 0)}) {
            const QRect moved = asked.translated(offset);
            QVERIFY(pWindow->MoveTo(moved.topLeft()));
            QTRY_COMPARE_WITH_TIMEOUT(XOuterRect(nDesktop), moved, kTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(pWindow->Bounds(), moved, kTimeoutMs);
            // Nothing comes after it that changes the size.
            QTest::qWait(300);
            QCOMPARE(XOuterRect(nDesktop), moved);
            if (!bResizable)
                QCOMPARE(XSizeLimits(nDesktop), XFixedAtItsSize(nDesktop));
        }
    }

    // The desktop shows the program's prefix before the page's title, through every change of the
    // title; the page's own title stays as the page set it.
    void caption()
    {
        const QRect asked = QRect(100, 100, 700, 500).translated(m_displays.at(0).topLeft());
        CCreateWindow request(m_server.Url(QStringLiteral("a.html")).toString(), asked);
        request.m_bBars = false;
        request.m_strCaption = kCaption;
        const auto pWindow = Open(request);
        QVERIFY(pWindow);
        const auto close = qScopeGuard([&] { Close(pWindow); });
        const quint32 nDesktop = pWindow->DesktopWindow();
        QVERIFY(nDesktop != 0);
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(nDesktop, "_NET_WM_NAME"), QStringLiteral("Spreadpane 1 - Page A"),
                                  kTimeoutMs);
        QCOMPARE(XTitle(nDesktop, "WM_NAME"), QStringLiteral("Spreadpane 1 - Page A"));
        QCOMPARE(pWindow->LocationName(), QStringLiteral("Page A"));
        QCOMPARE(Evaluate(*pWindow, QStringLiteral("document.title")), QStringLiteral("Page A"));
        // Resizable: no size limit of the layer's.
        QCOMPARE(XSizeLimits(nDesktop).second, QSize());

        Evaluate(*pWindow, QStringLiteral("document.title = 'Renamed'"));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Renamed"), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(nDesktop, "_NET_WM_NAME"), QStringLiteral("Spreadpane 1 - Renamed"),
                                  kCaptionTimeoutMs);
        // The browser's own title, written after the page's change, does not come back.
        QTest::qWait(500);
        QCOMPARE(XTitle(nDesktop, "_NET_WM_NAME"), QStringLiteral("Spreadpane 1 - Renamed"));
        QCOMPARE(XTitle(nDesktop, "WM_NAME"), QStringLiteral("Spreadpane 1 - Renamed"));

        QVERIFY(pWindow->Navigate({m_server.Url(QStringLiteral("c.html")).toString(), 0, {}, {}, {}}));
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(nDesktop, "_NET_WM_NAME"), QStringLiteral("Spreadpane 1 - Page C"),
                                  kCaptionTimeoutMs);
        QCOMPARE(pWindow->LocationName(), QStringLiteral("Page C"));
        QCOMPARE(Evaluate(*pWindow, QStringLiteral("document.title")), QStringLiteral("Page C"));

        // No caption of the program's: the browser's title is back.
        QVERIFY(pWindow->SetCaption({}));
        QTRY_COMPARE_WITH_TIMEOUT(XTitle(nDesktop, "_NET_WM_NAME").startsWith(QStringLiteral("Page C")), true,
                                  kTimeoutMs);
    }
};

TWINORA_TEST_GUILESS_MAIN(CDesktopWindowsEndToEndTest)
#include "tst_desktop_windows_e2e.moc"
