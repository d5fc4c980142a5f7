#pragma once

#include "tracelist/core/ageing/CAgeColours.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>

#include <vector>

namespace Twinora::Tracelist {

// The tree view's age images: for every colour of the age table a 16 × 16 image with a 10 × 10
// square of that colour, its corner pixels cut off, on the window colour; after them, at index
// N, the grey expired image. Built once per view.
//
// The images are opaque: everything around the square already has the window colour, so nothing
// needs to be transparent, and a black age colour stays black.
class CAgeImages final
{
public:
    static constexpr int kSize = 16;
    // The grey of the expired image's background, which takes the window colour.
    static constexpr COLORREF kExpiredKey = 0x808080;

    // The window colour behind the squares: the palette's base colour, the background of the
    // tree's items.
    static QColor DefaultWindowColour();

    CAgeImages() = default;
    // Builds the images at once (needs a QGuiApplication for the pixmaps).
    explicit CAgeImages(const std::vector<COLORREF>& colourTable,
                        const QColor& window = DefaultWindowColour());

    // Replaces every image: the squares of the table in order, then the expired image.
    void BuildImageList(const std::vector<COLORREF>& colourTable,
                        const QColor& window = DefaultWindowColour());
    bool IsBuilt() const { return !m_images.isEmpty(); }

    // The number of images, the expired one included.
    int Count() const { return static_cast<int>(m_images.size()); }
    int ExpiredImage() const { return Count() - 1; }
    // An index outside the list gives a null image, pixmap or icon.
    QImage Image(int nIndex) const;
    QPixmap Pixmap(int nIndex) const;
    QIcon Icon(int nIndex) const;

    // A 16 × 16 image in the window colour with the 10 × 10 square from (3,3) to (12,12) in
    // crColour, less its four corner pixels.
    static QImage MakeColourSquare(COLORREF crColour, const QColor& window);
    // Every pixel of the key colour takes the window colour.
    static void ReplaceColour(QImage& image, COLORREF crKey, const QColor& window);
    // The expired image: a grey square with a darker cross, on the window colour.
    static QImage MakeExpiredImage(const QColor& window);

private:
    QList<QImage> m_images;
    QList<QIcon> m_icons;
};

} // namespace Twinora::Tracelist
