/*
 * Keeps a table of invented desktop windows, numbered from 0x100: looking one up by title adds it
 * when none matches, so a lookup always gives a number, while the setters return false for an
 * unknown one.
 */
#include "browser/fake/CFakeDesktopWindows.h"

namespace Twinora::Browser {

quint32 CFakeDesktopWindows::FindByTitle(const QString& strMarker)
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it->m_strTitle.contains(strMarker))
            return it.key();
    }
    // Every browser window has one on a desktop: it is there the moment it is looked for.
    return AddWindow(strMarker);
}

bool CFakeDesktopWindows::SetFixedSize(quint32 nWindow, const QSize& size)
{
    const auto it = m_windows.find(nWindow);
    if (it == m_windows.end())
        return false;
    it->m_fixedSize = size;
    // Counts writes, not changes: setting the same size twice gives 2.
    ++it->m_nSizeWrites;
    return true;
}

bool CFakeDesktopWindows::SetTitle(quint32 nWindow, const QString& strTitle)
{
    const auto it = m_windows.find(nWindow);
    if (it == m_windows.end())
        return false;
    it->m_strTitle = strTitle;
    return true;
}

quint32 CFakeDesktopWindows::AddWindow(const QString& strTitle)
{
    const quint32 nWindow = m_nNext++;
    m_windows.insert(nWindow, {strTitle, {}, false, 0, m_frame});
    return nWindow;
}

void CFakeDesktopWindows::ChangeFromOutside(quint32 nWindow, const QString& strTitle, const QSize& fixedSize)
{
    // An unknown number gets a fresh, unwatched entry here, so nothing is emitted for it.
    CWindow& window = m_windows[nWindow];
    window.m_strTitle = strTitle;
    window.m_fixedSize = fixedSize;
    if (window.m_bWatched)
        Q_EMIT Changed(nWindow);
}

} // namespace Twinora::Browser
