/*
 * Checks the 16 x 16 images CAgeImages makes: a square in one colour, the expired image, the
 * colour replacement both can be judged by, and the whole list built from a CAgeColours table.
 * CheckSquare compares an image pixel by pixel with the shape InSquare describes and returns a
 * text, so a failed QCOMPARE against an empty string shows the first wrong pixel. The single
 * images are tested on their own first, and the list test then compares its entries with them.
 */
#include "tests/support/CFixedClock.h"
#include "tests/support/TestMain.h"
#include "tracelist/core/ageing/CAgeColours.h"
#include "tracelist/core/forest/IClock.h"
#include "tracelist/widgets/CAgeImages.h"

#include <QApplication>
#include <QPalette>

using namespace Twinora;
using namespace Twinora::Tracelist;

namespace {

// The 10 x 10 square from (3,3) to (12,12) without its four corner pixels.
bool InSquare(int x, int y)
{
    const bool bInside = x >= 3 && x <= 12 && y >= 3 && y <= 12;
    const bool bCorner = (x == 3 || x == 12) && (y == 3 || y == 12);
    return bInside && !bCorner;
}

// What is wrong with the image's shape and colours, or an empty string.
QString CheckSquare(const QImage& image, const QColor& colour, const QColor& window)
{
    // The size has to be right before the loops, which read pixels up to (15,15) and would
    // otherwise reach outside a smaller image.
    if (image.size() != QSize(16, 16))
        return QStringLiteral("size %1 x %2").arg(image.width()).arg(image.height());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // QColor::rgb() gives an opaque value, so the comparison covers the alpha byte as well
            // as the three colours.
            const QRgb expected = InSquare(x, y) ? colour.rgb() : window.rgb();
            if (image.pixel(x, y) != expected)
                return QStringLiteral("pixel (%1,%2) is %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16);
        }
    }
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test; colourSquare_data only supplies the rows for
// colourSquare.
class CAgeImagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourSquare_data();
    void colourSquare();
    void expiredImage();
    void replaceColour();
    void imageList();
};

void CAgeImagesTest::colourSquare_data()
{
    QTest::addColumn<uint>("colour");
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("expected");

    // The settings' byte order is blue, green, red from the top.
    QTest::newRow("red") << 0x0000FFu << QColor(Qt::white) << QColor(255, 0, 0);
    // Three different bytes show any swap: the low byte 0x56 is red, 0x34 green and 0x12 blue.
    QTest::newRow("byte order") << 0x123456u << QColor(Qt::white) << QColor(0x56, 0x34, 0x12);
    QTest::newRow("dark window") << 0xFF0000u << QColor(0x20, 0x20, 0x20) << QColor(0, 0, 255);
    // Black is a colour like any other, not a transparent hole.
    QTest::newRow("black") << 0x000000u << QColor(Qt::white) << QColor(Qt::black);
    // The top byte 0xAB must be dropped, leaving 0x00FF00, plain green.
    QTest::newRow("high byte ignored") << 0xAB00FF00u << QColor(Qt::white) << QColor(0, 255, 0);
}

void CAgeImagesTest::colourSquare()
{
    QFETCH(uint, colour);
    QFETCH(QColor, window);
    QFETCH(QColor, expected);
    const QImage image = CAgeImages::MakeColourSquare(colour, window);
    QVERIFY(!image.hasAlphaChannel());
    QCOMPARE(CheckSquare(image, expected, window), QString());
}

void CAgeImagesTest::expiredImage()
{
    // Red and blue differ in this window colour, so a background pixel left inside the square
    // fails the grey check below.
    const QColor window(0xFF, 0xFF, 0xE0);
    const QImage image = CAgeImages::MakeExpiredImage(window);
    QCOMPARE(image.size(), QSize(16, 16));
    int nGrey = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // No key grey survives: it all took the window colour.
            QVERIFY(pixel != QColor(0x80, 0x80, 0x80));
            if (!InSquare(x, y)) {
                QCOMPARE(pixel, window);
            } else {
                QCOMPARE(pixel.red(), pixel.green());
                QCOMPARE(pixel.green(), pixel.blue());
                ++nGrey;
            }
        }
    }
    // 10 x 10 pixels less the four corners.
    QCOMPARE(nGrey, 96);
    // A different window colour changes only the background.
    const QImage other = CAgeImages::MakeExpiredImage(Qt::black);
    QCOMPARE(other.pixelColor(0, 0), QColor(Qt::black));
    // (3,3) is a cut-off corner, so it belongs to the background, while (7,7) lies inside the
    // square and must not depend on the window colour.
    QCOMPARE(other.pixelColor(3, 3), QColor(Qt::black));
    QCOMPARE(other.pixelColor(7, 7), image.pixelColor(7, 7));
}

void CAgeImagesTest::replaceColour()
{
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixelColor(0, 0, QColor(0x80, 0x80, 0x80));
    // One step off in blue: only an exact match may be replaced.
    image.setPixelColor(1, 0, QColor(0x80, 0x80, 0x81));
    image.setPixelColor(2, 0, QColor(0x80, 0x80, 0x80));
    image.setPixelColor(3, 0, QColor(0x10, 0x20, 0x30));
    CAgeImages::ReplaceColour(image, 0x808080, QColor(Qt::white));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(1, 0), QColor(0x80, 0x80, 0x81));
    QCOMPARE(image.pixelColor(2, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(3, 0), QColor(0x10, 0x20, 0x30));
}

void CAgeImagesTest::imageList()
{
    Test::CFixedClock clock;
    CAgeColours colours(clock);
    const QColor window(Qt::white);
    CAgeImages images(colours.GetColourTable(), window);
    QVERIFY(images.IsBuilt());
    // 255 colours and the expired image after them, where the colours expect it.
    QCOMPARE(images.Count(), 256);
    QCOMPARE(images.ExpiredImage(), colours.GetExpiredImage());
    QCOMPARE(CheckSquare(images.Image(0), QColor(255, 0, 0), window), QString());
    // The default colours run from red at index 0 to blue at 254; one step takes 1 from red and
    // adds 1 to blue.
    QCOMPARE(CheckSquare(images.Image(1), QColor(254, 0, 1), window), QString());
    QCOMPARE(CheckSquare(images.Image(254), QColor(0, 0, 255), window), QString());
    QCOMPARE(images.Image(255), CAgeImages::MakeExpiredImage(window));
    for (int nIndex : {0, 128, 255}) {
        QCOMPARE(images.Pixmap(nIndex).size(), QSize(16, 16));
        QVERIFY(!images.Icon(nIndex).isNull());
        // QImage equality also compares the format, so the icon's image is converted to RGB32
        // first.
        QCOMPARE(images.Icon(nIndex).pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32),
                 images.Image(nIndex));
    }
    // -1 and 256 lie just outside the valid 0 to 255 and must give null objects.
    QVERIFY(images.Image(-1).isNull());
    QVERIFY(images.Image(256).isNull());
    QVERIFY(images.Pixmap(256).isNull());
    QVERIFY(images.Icon(256).isNull());

    // Rebuilt for a one-step table: the expired image moves to index 1.
    colours.SetDecay(0x00FF00, 0x00FF00, 255, 3600);
    // Building again replaces the 256 old images: one green square and the expired image remain.
    images.BuildImageList(colours.GetColourTable(), window);
    QCOMPARE(images.Count(), 2);
    QCOMPARE(images.ExpiredImage(), 1);
    QCOMPARE(CheckSquare(images.Image(0), QColor(0, 255, 0), window), QString());

    // Without a colour given, the background is the palette's.
    CAgeImages themed(colours.GetColourTable());
    // Pixel (0,0) is outside the square and so shows the background alone.
    QCOMPARE(themed.Image(0).pixelColor(0, 0),
             QApplication::palette().color(QPalette::Active, QPalette::Base));
}

// QPixmap and the application palette need a QApplication to exist while the tests run.
TWINORA_TEST_WIDGETS_MAIN(CAgeImagesTest)
#include "tst_age_images.moc"
