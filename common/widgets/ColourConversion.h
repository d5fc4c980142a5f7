#pragma once

#include "common/Colour.h"

#include <QColor>

namespace Twinora {

// A stored colour as Qt paints it, and back (the alpha channel is not stored).
inline QColor ToQColor(COLORREF cr)
{
    return QColor(RedOf(cr), GreenOf(cr), BlueOf(cr));
}
inline COLORREF FromQColor(const QColor& colour)
{
    return MakeColour(colour.red(), colour.green(), colour.blue());
}

} // namespace Twinora
