#pragma once

#include <cstdint>

namespace Twinora {

// A colour as the settings store keeps it: 0x00BBGGRR, red in the low byte.
using COLORREF = std::uint32_t;

constexpr COLORREF MakeColour(int nRed, int nGreen, int nBlue)
{
    return static_cast<COLORREF>(nRed & 0xFF) | (static_cast<COLORREF>(nGreen & 0xFF) << 8) |
           (static_cast<COLORREF>(nBlue & 0xFF) << 16);
}
constexpr int RedOf(COLORREF cr)
{
    return static_cast<int>(cr & 0xFFu);
}
constexpr int GreenOf(COLORREF cr)
{
    return static_cast<int>((cr >> 8) & 0xFFu);
}
constexpr int BlueOf(COLORREF cr)
{
    return static_cast<int>((cr >> 16) & 0xFFu);
}

} // namespace Twinora
