/*
 * Draws the small pictures that stand for link ages: one square for each colour of the table, then
 * a crossed one for expired links. A table of 5 colours thus gives squares 0 to 4 and the expired
 * picture at 5. The window colour is painted in as an opaque background, so another background
 * needs BuildImageList again.
 */
#include "tracelist/widgets/CAgeImages.h"

#include "common/widgets/ColourConversion.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace Twinora::Tracelist {

QColor CAgeImages::DefaultWindowColour()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
}

CAgeImages::CAgeImages(const std::vector<COLORREF>& colourTable, const QColor& window)
{
    BuildImageList(colourTable, window);
}

void CAgeImages::BuildImageList(const std::vector<COLORREF>& colourTable, const QColor& window)
{
    m_images.clear();
    m_icons.clear();
    m_images.reserve(static_cast<qsizetype>(colourTable.size()) + 1);
    for (COLORREF cr : colourTable)
        m_images.append(MakeColourSquare(cr, window));
    m_images.append(MakeExpiredImage(window));
    // Icons are built from the finished images in the same order, so an index means the same in
    // both lists.
    m_icons.reserve(m_images.size());
    for (const QImage& image : std::as_const(m_images))
        m_icons.append(QIcon(QPixmap::fromImage(image)));
}

QImage CAgeImages::Image(int nIndex) const
{
    return nIndex >= 0 && nIndex < Count() ? m_images.at(nIndex) : QImage();
}

// Converts the image on each call, whereas Icon() hands out a stored one.
QPixmap CAgeImages::Pixmap(int nIndex) const
{
    return nIndex >= 0 && nIndex < Count() ? QPixmap::fromImage(m_images.at(nIndex)) : QPixmap();
}

QIcon CAgeImages::Icon(int nIndex) const
{
    return nIndex >= 0 && nIndex < Count() ? m_icons.at(nIndex) : QIcon();
}

QImage CAgeImages::MakeColourSquare(COLORREF crColour, const QColor& window)
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(window);
    // Two overlapping rectangles make the square with its corners left out.
    const QColor colour = ToQColor(crColour);
    QPainter painter(&image);
    // Both corners of such a QRect are included: this one is 8 by 10 pixels, the next 10 by 8.
    // Together they cover 3 to 12 each way, less four corner pixels.
    painter.fillRect(QRect(QPoint(4, 3), QPoint(11, 12)), colour);
    painter.fillRect(QRect(QPoint(3, 4), QPoint(12, 11)), colour);
    return image;
}

void CAgeImages::ReplaceColour(QImage& image, COLORREF crKey, const QColor& window)
{
    const QRgb key = ToQColor(crKey).rgb();
    const QRgb replacement = window.rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only an exact match is replaced; both sides are fully opaque values, so alpha does
            // not disturb the comparison.
            if (image.pixel(x, y) == key)
                image.setPixel(x, y, replacement);
        }
    }
}

QImage CAgeImages::MakeExpiredImage(const QColor& window)
{
    // Drawn on the key grey, which then becomes the window colour like the squares' background.
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(ToQColor(kExpiredKey));
    const QColor light(0xC0, 0xC0, 0xC0);
    const QColor dark(0x60, 0x60, 0x60);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(4, 3), QPoint(11, 12)), light);
    painter.fillRect(QRect(QPoint(3, 4), QPoint(12, 11)), light);
    // The two diagonals of a cross: from (5,5) to (10,10) and from (10,5) to (5,10).
    for (int i = 0; i < 6; ++i) {
        painter.fillRect(QRect(5 + i, 5 + i, 1, 1), dark);
        painter.fillRect(QRect(10 - i, 5 + i, 1, 1), dark);
    }
    // The painter must release the image before ReplaceColour writes its pixels directly.
    painter.end();
    ReplaceColour(image, kExpiredKey, window);
    return image;
}

} // namespace Twinora::Tracelist
