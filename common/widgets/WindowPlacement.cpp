/*
 * Converts between a Qt window's geometry and state and the placement record kept in the settings
 * store. Saving reads the normal rectangle and show state and writes them as text; loading parses
 * that text, fits the rectangle to the present screens and applies it before the state.
 */
#include "common/widgets/WindowPlacement.h"

#include "common/CSettingsStore.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <vector>

namespace Twinora {

CWindowPlacement GetWindowPlacement(const QWidget& window)
{
    CWindowPlacement placement;
    const Qt::WindowStates states = window.windowState();
    if (states & Qt::WindowMinimized) {
        placement.m_nShowCmd = CWindowPlacement::kShowMinimized;
        // A minimised window can still carry the maximised bit in Qt; the flag keeps it, so that
        // SetWindowPlacement can set both bits again.
        if (states & Qt::WindowMaximized)
            placement.m_nFlags = CWindowPlacement::kRestoreToMaximized;
    } else if (states & Qt::WindowMaximized) {
        placement.m_nShowCmd = CWindowPlacement::kShowMaximized;
    }
    // normalGeometry() is empty for a window that was never shown; its geometry is then the one
    // it will be shown with.
    QRect normal = window.normalGeometry();
    if (!normal.isValid())
        normal = window.geometry();
    placement.m_nLeft = normal.left();
    placement.m_nTop = normal.top();
    // Right and bottom are exclusive edges: left 100 and width 800 give 900, where QRect::right()
    // would give 899. SetWindowPlacement relies on this when it subtracts to get the size.
    placement.m_nRight = normal.left() + normal.width();
    placement.m_nBottom = normal.top() + normal.height();
    return placement;
}

QRect FitToScreens(const QRect& rect, std::span<const QRect> screens)
{
    if (!rect.isValid() || screens.empty())
        return rect;
    const QRect* pBest = &screens.front();
    // Only a strictly larger overlap replaces the choice, so a tie goes to the earlier screen, and
    // a rectangle that touches none stays with the first.
    qint64 nBestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(rect);
        // Widened before multiplying, since the product of two int sides can exceed int.
        const qint64 nArea = common.isEmpty() ? 0 : static_cast<qint64>(common.width()) * common.height();
        if (nArea > nBestArea) {
            nBestArea = nArea;
            pBest = &screen;
        }
    }
    const QRect& screen = *pBest;
    // The size is cut first, so that the upper bounds below cannot fall under the lower ones,
    // which std::clamp does not allow. On a screen from 0 with width 1920, a rectangle at left
    // 1800 with width 800 has the upper bound 1120 and moves there.
    const int nWidth = std::min(rect.width(), screen.width());
    const int nHeight = std::min(rect.height(), screen.height());
    const int nLeft = std::clamp(rect.left(), screen.left(), screen.left() + screen.width() - nWidth);
    const int nTop = std::clamp(rect.top(), screen.top(), screen.top() + screen.height() - nHeight);
    return QRect(nLeft, nTop, nWidth, nHeight);
}

void SetWindowPlacement(QWidget& window, const CWindowPlacement& placement)
{
    // Only these two bits are replaced; others, such as full screen, stay as they are.
    Qt::WindowStates states = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    switch (placement.m_nShowCmd) {
    case CWindowPlacement::kShowMaximized:
        states |= Qt::WindowMaximized;
        break;
    case CWindowPlacement::kShowMinimized:
    case 6:  // minimise
    case 7:  // minimised, not activated
    case 11: // forced minimise
        states |= Qt::WindowMinimized;
        if (placement.m_nFlags & CWindowPlacement::kRestoreToMaximized)
            states |= Qt::WindowMaximized;
        break;
    // Every other show command means the normal state, with neither bit set.
    default:
        break;
    }

    // The text holds 32-bit numbers: a width beyond int wraps to an invalid rectangle, left alone.
    const qint64 nWidth = static_cast<qint64>(placement.m_nRight) - placement.m_nLeft;
    const qint64 nHeight = static_cast<qint64>(placement.m_nBottom) - placement.m_nTop;
    QRect normal;
    if (nWidth > 0 && nHeight > 0 && nWidth <= INT_MAX && nHeight <= INT_MAX) {
        std::vector<QRect> screens;
        // The primary screen must come first, since FitToScreens falls back to the first entry
        // when the rectangle lies on no screen.
        if (const QScreen* pPrimary = QGuiApplication::primaryScreen())
            screens.push_back(pPrimary->availableGeometry());
        for (const QScreen* pScreen : QGuiApplication::screens()) {
            if (pScreen != QGuiApplication::primaryScreen())
                screens.push_back(pScreen->availableGeometry());
        }
        normal = FitToScreens(
            QRect(placement.m_nLeft, placement.m_nTop, static_cast<int>(nWidth), static_cast<int>(nHeight)),
            screens);
    }
    // The geometry goes in first, in the normal state, so that it becomes the normal geometry
    // the window returns to from maximised or minimised.
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // Without a usable rectangle the window keeps its geometry, but the show state below is still
    // applied.
    if (normal.isValid())
        window.setGeometry(normal);
    window.setWindowState(states);
}

void SaveWindowPlacement(const QWidget& window, CSettingsStore& store, const CStringKey& key)
{
    store.WriteProfileString(key, GetWindowPlacement(window).Format());
}

bool LoadWindowPlacement(QWidget& window, const CSettingsStore& store, const CStringKey& key)
{
    const std::optional<CWindowPlacement> placement = CWindowPlacement::Parse(store.GetProfileString(key));
    if (!placement)
        return false;
    SetWindowPlacement(window, *placement);
    return true;
}

} // namespace Twinora
