/*
 * Keeps a list of the desktop's displays and announces when it differs from the last reading.
 * Changes of Qt's screens and of the X11 docks all start one zero-length timer, whose timeout runs
 * Refresh, which reads everything again and compares. Where dock information is available, Read
 * replaces Qt's work areas with computed ones, converting to native pixels and back on the way.
 */
#include "common/desktop/CDisplays.h"

#include "common/Logging.h"
#include "common/desktop/CX11Docks.h"
#include "common/desktop/WorkAreas.h"

#include <QGuiApplication>
#include <QScreen>

namespace Twinora {

namespace {

// Qt keeps a screen's top-left corner in the X server's pixels and scales only its size, so a
// rectangle on that screen converts about that corner.
QRect ToNative(const QRect& rcLogical, const QPoint& origin, qreal dRatio)
{
    // With origin (1920, 0) and ratio 2, a 960x540 screen becomes 1920x1080, still at (1920, 0).
    return QRect(origin + (rcLogical.topLeft() - origin) * dRatio, rcLogical.size() * dRatio);
}

QRect FromNative(const QRect& rcNative, const QPoint& origin, qreal dRatio)
{
    // A null area means a fully covered display. Converting it could shift its corner, and it
    // would no longer compare equal to QRect().
    if (rcNative.isNull())
        return {};
    return QRect(origin + (rcNative.topLeft() - origin) / dRatio, rcNative.size() / dRatio);
}

} // namespace

CDisplays::CDisplays(QObject* pParent) : QObject(pParent), m_spDocks(CX11Docks::Create())
{
    m_refreshTimer.setSingleShot(true);
    // Starting a running timer restarts it, so several changes handled in one pass of the event
    // loop lead to a single Refresh.
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CDisplays::Refresh);

    const auto schedule = [this] { m_refreshTimer.start(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* pScreen) {
        Watch(pScreen);
        m_refreshTimer.start();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, schedule);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, schedule);
    for (QScreen* pScreen : QGuiApplication::screens())
        Watch(pScreen);
    if (m_spDocks)
        connect(m_spDocks.get(), &CX11Docks::Changed, this, schedule);

    m_displays = Read();
}

CDisplays::~CDisplays() = default;

void CDisplays::Refresh()
{
    // This reading also covers whatever a pending timeout was going to pick up.
    m_refreshTimer.stop();
    QList<CDisplay> displays = Read();
    if (displays == m_displays)
        return;
    // Stored before the signal, so that a slot calling Displays() gets the new list.
    m_displays = std::move(displays);
    Q_EMIT DisplaysChanged();
}

void CDisplays::Watch(QScreen* pScreen)
{
    const auto schedule = [this] { m_refreshTimer.start(); };
    connect(pScreen, &QScreen::geometryChanged, this, schedule);
    connect(pScreen, &QScreen::availableGeometryChanged, this, schedule);
}

QList<CDisplay> CDisplays::Read()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* const pPrimary = QGuiApplication::primaryScreen();
    QList<CDisplay> displays;
    displays.reserve(screens.size());
    for (const QScreen* pScreen : screens)
        displays.append(
            {pScreen->name(), pScreen->geometry(), pScreen->availableGeometry(), pScreen == pPrimary});

    // The three lists share one order, that of screens, and ComputeWorkAreas returns one area per
    // monitor, so index i means the same display throughout.
    if (m_spDocks) {
        QList<QRect> monitors;
        monitors.reserve(screens.size());
        for (const QScreen* pScreen : screens) {
            const QRect rcScreen = pScreen->geometry();
            monitors.append(ToNative(rcScreen, rcScreen.topLeft(), pScreen->devicePixelRatio()));
        }
        const QSize rootSize = m_spDocks->RootSize();
        const QList<QRect> workAreas = ComputeWorkAreas(monitors, rootSize, m_spDocks->Struts(rootSize));
        for (qsizetype i = 0; i < displays.size(); ++i)
            displays[i].m_rcWork =
                FromNative(workAreas[i], displays[i].m_rcMonitor.topLeft(), screens[i]->devicePixelRatio());
    }

    for (const CDisplay& display : displays)
        qCDebug(lcDisplays) << "display" << display.m_strName << display.m_rcMonitor << "work area"
                            << display.m_rcWork << (display.m_bPrimary ? "primary" : "");
    return displays;
}

} // namespace Twinora
