/*
 * Turns a window placement into one line of ten comma-separated numbers and back. Parse walks the
 * text once with an index it shares with ReadNumber: ReadNumber moves it past one number, Parse
 * checks the comma before and the range after. The fields are filled only once all ten numbers
 * have passed, so a caller gets a whole placement or nothing.
 */
#include "common/CWindowPlacement.h"

#include <array>
#include <cstdint>
#include <limits>

namespace Twinora {

namespace {

// One number in sscanf's manner from position i on; returns it as 64 bits, or nothing.
std::optional<int64_t> ReadNumber(QStringView text, qsizetype& i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        bNegative = text[i] == u'-';
        ++i;
    }
    const qsizetype nStart = i;
    int64_t nValue = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        nValue = nValue * 10 + (text[i].unicode() - u'0');
        // Tested after each digit, so nValue is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits, however long the run of digits.
        if (nValue > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        ++i;
    }
    // A lone sign or a missing number ends here: "1,,3" fails at its second field.
    if (i == nStart)
        return std::nullopt;
    return bNegative ? -nValue : nValue;
}

} // namespace

QString CWindowPlacement::Format() const
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
        .arg(m_nFlags)
        .arg(m_nShowCmd)
        .arg(m_nMinX)
        .arg(m_nMinY)
        .arg(m_nMaxX)
        .arg(m_nMaxY)
        .arg(m_nLeft)
        .arg(m_nTop)
        .arg(m_nRight)
        .arg(m_nBottom);
}

std::optional<CWindowPlacement> CWindowPlacement::Parse(QStringView text)
{
    std::array<int64_t, 10> numbers{};
    qsizetype i = 0;
    for (size_t n = 0; n < numbers.size(); ++n) {
        if (n > 0) {
            if (i >= text.size() || text[i] != u',')
                return std::nullopt;
            ++i;
        }
        const std::optional<int64_t> nValue = ReadNumber(text, i);
        if (!nValue)
            return std::nullopt;
        // ReadNumber bounds only the magnitude, so 3000000000 passes for the flags but is refused
        // for a coordinate, which must fit a signed 32-bit int.
        const bool bUnsigned = n < 2;
        if (bUnsigned ? *nValue < -int64_t(std::numeric_limits<uint32_t>::max())
                      : (*nValue < std::numeric_limits<int32_t>::min() ||
                         *nValue > std::numeric_limits<int32_t>::max()))
            return std::nullopt;
        numbers[n] = *nValue;
    }

    CWindowPlacement placement;
    // The cast wraps modulo 2^32: a stored -1 becomes 4294967295.
    placement.m_nFlags = static_cast<uint32_t>(numbers[0]);
    placement.m_nShowCmd = static_cast<uint32_t>(numbers[1]);
    placement.m_nMinX = static_cast<int>(numbers[2]);
    placement.m_nMinY = static_cast<int>(numbers[3]);
    placement.m_nMaxX = static_cast<int>(numbers[4]);
    placement.m_nMaxY = static_cast<int>(numbers[5]);
    placement.m_nLeft = static_cast<int>(numbers[6]);
    placement.m_nTop = static_cast<int>(numbers[7]);
    placement.m_nRight = static_cast<int>(numbers[8]);
    placement.m_nBottom = static_cast<int>(numbers[9]);
    return placement;
}

} // namespace Twinora
