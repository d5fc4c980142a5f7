#pragma once

#include <QString>

#include <optional>

namespace Twinora {

// A main window's position as stored in the settings: the ten numbers
// "flags,showCmd,minX,minY,maxX,maxY,left,top,right,bottom", written with
// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d". The normal rectangle's right and bottom are exclusive.
struct CWindowPlacement
{
    // Show states as the stored text has them.
    static constexpr unsigned kShowNormal = 1;
    static constexpr unsigned kShowMinimized = 2;
    static constexpr unsigned kShowMaximized = 3;
    // A minimised window that returns maximised.
    static constexpr unsigned kRestoreToMaximized = 2;

    unsigned m_nFlags = 0;
    unsigned m_nShowCmd = kShowNormal;
    int m_nMinX = -1;
    int m_nMinY = -1;
    int m_nMaxX = -1;
    int m_nMaxY = -1;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;

    bool operator==(const CWindowPlacement&) const = default;

    QString Format() const;

    // Reads the leading ten numbers as sscanf does with the format above: blanks before a number
    // are skipped, a sign is allowed (an unsigned field takes a negative number modulo 2^32), the
    // commas must follow the numbers directly, and text after the tenth number is ignored. Fewer
    // than ten numbers, or a number too large for 32 bits, is a failure.
    static std::optional<CWindowPlacement> Parse(QStringView text);
};

} // namespace Twinora
