#include "common/widgets/WindowPlacement.h"

#include "common/CSettingsStore.h"

#include <QRect>
#include <QWidget>

namespace Twinora {

CWindowPlacement GetWindowPlacement(const QWidget& window)
{
    CWindowPlacement placement;
    const Qt::WindowStates states = window.windowState();
    if (states & Qt::WindowMinimized) {
        placement.m_nShowCmd = CWindowPlacement::kShowMinimized;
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
    placement.m_nRight = normal.left() + normal.width();
    placement.m_nBottom = normal.top() + normal.height();
    return placement;
}

void SetWindowPlacement(QWidget& window, const CWindowPlacement& placement)
{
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
    default:
        break;
    }

    const QRect normal(placement.m_nLeft, placement.m_nTop, placement.m_nRight - placement.m_nLeft,
                       placement.m_nBottom - placement.m_nTop);
    // The geometry goes in first, in the normal state, so that it becomes the normal geometry
    // the window returns to from maximised or minimised.
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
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
