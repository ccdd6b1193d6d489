/*
 * Checks that Surface draws on a QPainter with the pixel rules of GDI: right and bottom edges left
 * out, line ends left out, text placed by its cell, and twips with y upward. Each test paints on
 * an image filled with a marker colour and then looks at single pixels or at the bounding box of
 * what changed. Paint supplies the image, the painter and the Surface for most tests; the twips
 * test builds its own, because it needs another resolution. The font tests measure the fonts from
 * MakeGdiFont directly.
 */
#include "widgets/surface.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>

namespace {

// No test draws in this colour, so a pixel that differs from it was painted.
const QColor kPaper(255, 0, 255);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

QImage Blank(int w = 60, int h = 40) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kPaper);
    return image;
}

QColor At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Bounding box of the pixels that differ from colour.
QRect Extent(const QImage& image, const QColor& colour, bool equal) {
    // With equal true the box covers the pixels of that colour, with false those of other colours.
    // It starts null, and uniting a null QRect with another gives the other, so no match leaves it
    // empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixelColor(x, y) == colour) == equal)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Each call starts with a fresh image and a fresh Surface, so pens, brushes and modes do not carry
// over from one drawing to the next.
template <class Draw> QImage Paint(Draw draw, int w = 60, int h = 40) {
    QImage image = Blank(w, h);
    QPainter painter(&image);
    Surface dc(painter);
    draw(dc);
    return image;
}

} // namespace

TEST(Surface, RectangleOutlinesAndFillsInsideRightAndBottomEdge) {
    const QImage image = Paint([](Surface& dc) {
        dc.SelectSolidBrush(kGreen);
        dc.Rectangle(2, 3, 10, 8);
    });
    // QRect from two points includes both corners: Rectangle(2, 3, 10, 8) covers x 2 to 9 and y 3
    // to 7.
    EXPECT_EQ(Extent(image, kPaper, false), QRect(QPoint(2, 3), QPoint(9, 7)));
    // Corners and edges are black from the default pen, the inside is green, and the last four
    // points lie one pixel outside each side.
    const struct {
        int x, y;
        QColor colour;
    } cases[] = {
        {2, 3, Qt::black}, {9, 3, Qt::black}, {2, 7, Qt::black}, {9, 7, Qt::black},
        {5, 3, Qt::black}, {2, 5, Qt::black}, {3, 4, kGreen},    {8, 6, kGreen},
        {10, 5, kPaper},   {5, 8, kPaper},    {1, 5, kPaper},    {5, 2, kPaper},
    };
    for (const auto& c : cases)
        EXPECT_EQ(At(image, c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(Surface, GraphAreaBackgroundCoversItsWholeImage) {
    // The image has exactly the rectangle's size, so the outline must fall on its last column,
    // 452, and its last row, 171.
    const QImage image = Paint(
        [](Surface& dc) {
            dc.SelectSolidBrush(kGreen);
            dc.Rectangle(0, 0, 453, 172);
        },
        453, 172);
    EXPECT_EQ(At(image, 0, 0), Qt::black);
    EXPECT_EQ(At(image, 452, 171), Qt::black);
    EXPECT_EQ(At(image, 1, 1), kGreen);
    EXPECT_EQ(At(image, 451, 170), kGreen);
}

TEST(Surface, RectangleWithoutPenOrBrush) {
    QImage image = Paint([](Surface& dc) {
        dc.SelectStockPen(Surface::StockPen::Null);
        dc.SelectSolidBrush(kBlue);
        dc.Rectangle(2, 3, 10, 8);
    });
    // Without a pen the filled area is one pixel smaller at the right and bottom: x 2 to 8 and y 3
    // to 6, where the outline would have reached 9 and 7.
    EXPECT_EQ(Extent(image, kPaper, false), QRect(QPoint(2, 3), QPoint(8, 6)));
    EXPECT_EQ(At(image, 2, 3), kBlue);

    image = Paint([](Surface& dc) {
        dc.SelectStockBrush(Surface::StockBrush::Null);
        dc.Rectangle(2, 3, 10, 8);
    });
    EXPECT_EQ(At(image, 5, 5), kPaper);
    EXPECT_EQ(At(image, 2, 3), Qt::black);

    // The corners are (39, 7) and (42, 10), with the default pen still selected, so outline and
    // fill together give columns 39 to 41.
    image = Paint([](Surface& dc) {
        dc.SelectStockBrush(Surface::StockBrush::Black);
        dc.Rectangle(36 + 3, 7, 39 + 3, 10);
    });
    // A dump cell: 3 x 3, all black with the black stock brush.
    EXPECT_EQ(Extent(image, kPaper, false), QRect(39, 7, 3, 3));
}

TEST(Surface, LineToLeavesOutItsEndPoint) {
    // The lines run in both directions, as the pixel left out must be the end of the movement and
    // not simply the right or lower one. The last case has equal ends and draws nothing.
    const struct {
        QPoint from, to;
        std::vector<QPoint> drawn;
    } cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 2}, {1, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {{3, 10}, {3, 6}, {{3, 10}, {3, 9}, {3, 8}, {3, 7}}},
        {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{45, 32}, {45, 38}, {{45, 32}, {45, 33}, {45, 34}, {45, 35}, {45, 36}, {45, 37}}},
        {{7, 7}, {7, 7}, {}},
    };
    for (const auto& c : cases) {
        QPoint end;
        const QImage image = Paint([&](Surface& dc) {
            dc.MoveTo(c.from.x(), c.from.y());
            dc.LineTo(c.to.x(), c.to.y());
            // Read inside the drawing, since the Surface is gone once Paint returns. The position
            // is the full end point although its pixel is not drawn.
            end = dc.CurrentPosition();
        });
        EXPECT_EQ(end, c.to);
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                black += At(image, x, y) == Qt::black;
        // The count together with the listed points proves that these pixels and no others are
        // black.
        EXPECT_EQ(black, static_cast<int>(c.drawn.size())) << c.from.x() << "," << c.from.y();
        for (QPoint p : c.drawn)
            EXPECT_EQ(At(image, p.x(), p.y()), Qt::black) << p.x() << "," << p.y();
        EXPECT_EQ(At(image, c.to.x(), c.to.y()), kPaper);
    }
}

TEST(Surface, PolylineJoinsWithoutGaps) {
    // A sloped line's pixels are one 8-connected run from the start to one short of the end.
    const QImage image = Paint([](Surface& dc) {
        dc.MoveTo(45, 30);
        dc.LineTo(53, 10);
        // Starts at the position the first LineTo left behind, and so draws the pixel (53, 10)
        // that the first segment left out.
        dc.LineTo(57, 12);
    });
    EXPECT_EQ(At(image, 45, 30), Qt::black);
    EXPECT_EQ(At(image, 53, 10), Qt::black); // start of the second segment
    EXPECT_EQ(At(image, 57, 12), kPaper);
    // The first segment climbs 20 rows over 8 columns, so each row between its ends needs at least
    // one pixel; a row with none is a gap.
    for (int y = 11; y < 30; ++y) {
        int inRow = 0;
        for (int x = 45; x <= 53; ++x)
            inRow += At(image, x, y) == Qt::black;
        EXPECT_GE(inRow, 1) << y;
    }
}

TEST(Surface, NullPenMovesWithoutDrawingAndPixelsAreExact) {
    const QImage image = Paint([](Surface& dc) {
        dc.SelectStockPen(Surface::StockPen::Null);
        dc.MoveTo(0, 0);
        dc.LineTo(20, 20);
        dc.SetPixel(30, 5, kBlue);
        // A grey that is neither end of the scale shows that SetPixel writes the colour unblended,
        // and that the null pen does not affect it.
        dc.SetPixel(31, 5, QColor(127, 127, 127));
    });
    EXPECT_EQ(Extent(image, kPaper, false), QRect(30, 5, 2, 1));
    EXPECT_EQ(At(image, 30, 5), kBlue);
    EXPECT_EQ(At(image, 31, 5), QColor(127, 127, 127));
}

TEST(Surface, PenColourAndFillRect) {
    const QImage image = Paint([](Surface& dc) {
        dc.SelectPen(kBlue);
        dc.MoveTo(0, 0);
        dc.LineTo(3, 0);
        dc.FillRect(10, 10, 13, 12, kGreen);
    });
    EXPECT_EQ(At(image, 2, 0), kBlue);
    // Right and bottom are left out here too, giving 3 by 2 pixels. The blue pen adds no outline,
    // or the green box would be smaller.
    EXPECT_EQ(Extent(image, kGreen, true), QRect(10, 10, 3, 2));
}

TEST(Surface, TextOutPutsTheCellTopLeftAtThePoint) {
    const GdiFont font = MakeGdiFont(14, 10, 0, 600, false, kGreekCharset, "Courier New");
    const QColor bk(255, 255, 0);
    QSize extent;
    const QImage opaque = Paint(
        [&](Surface& dc) {
            dc.SelectFont(font);
            dc.SetTextColor(kBlue);
            dc.SetBkColor(bk);
            extent = dc.TextExtent("HH");
            dc.TextOut(20, 10, "HH");
        },
        80, 40);
    // Two characters of width 10 in a cell of height 14.
    EXPECT_EQ(extent, QSize(20, 14));
    // The background box is the text's cell, from the point on.
    const QRect cell = Extent(opaque, kPaper, false);
    EXPECT_EQ(cell.topLeft(), QPoint(20, 10));
    EXPECT_NEAR(cell.width(), 20, 1);
    EXPECT_NEAR(cell.height(), 14, 1);
    // Looks for the exact text colour, so the letters must contain pixels that are not blended
    // with the background.
    const QRect ink = Extent(opaque, kBlue, true);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(cell.contains(ink));
    EXPECT_GT(ink.top(), 10); // internal leading above the capitals

    const QImage transparent = Paint(
        [&](Surface& dc) {
            dc.SelectFont(font);
            dc.SetTextColor(kBlue);
            dc.SetBkMode(Surface::BkMode::Transparent);
            dc.TextOut(20, 10, "HH");
        },
        80, 40);
    // Only ink, in exactly the text colour, at the same place.
    EXPECT_EQ(Extent(transparent, kPaper, false), ink);
    // Blended edge pixels would count as not paper but also as not blue, and could make the first
    // box larger than the second.
    EXPECT_EQ(Extent(transparent, kPaper, false), Extent(transparent, kBlue, true));
}

TEST(Surface, EscapementRunsTextUpward) {
    // GDI gives escapement in tenths of a degree, so 900 turns the text a quarter turn and it runs
    // up the page.
    const GdiFont axis = MakeGdiFont(13, 10, 900, 600, false, kGreekCharset, "Courier New");
    const QImage image = Paint(
        [&](Surface& dc) {
            dc.SelectFont(axis);
            dc.SetBkMode(Surface::BkMode::Transparent);
            dc.TextOut(12, 102, "DCV[ V  ]");
        },
        60, 120);
    // The nine characters take 90 pixels from y 102 up to about 12. The ink is a little shorter
    // than the cells, hence the looser limit on the height.
    const QRect ink = Extent(image, kPaper, false);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 12);
    EXPECT_LE(ink.right(), 12 + 13);
    EXPECT_LE(ink.bottom(), 102);
    EXPECT_GT(ink.height(), 70); // nine characters of 10 pixels, upward
}

TEST(Surface, DefaultStateIsBlackOnOpaqueWhite) {
    const QImage image = Paint([](Surface& dc) { dc.TextOut(2, 2, "0"); }, 40, 30);
    // The cell's corner holds no ink, so white there is the default background, painted because
    // the default mode is opaque.
    EXPECT_EQ(At(image, 2, 2), Qt::white);
    EXPECT_FALSE(Extent(image, Qt::black, true).isEmpty());
}

TEST(GdiFont, HeightWidthAndFaceOfTheViewFonts) {
    const struct {
        int height, width, escapement, weight, charset;
    } cases[] = {
        {80, 40, 0, 700, 0},   {40, 20, 0, 700, 0},     {30, 15, 0, 400, 161},
        {40, 20, 0, 700, 161}, {13, 10, 900, 600, 161}, {14, 10, 0, 600, 161},
    };
    for (const auto& c : cases) {
        const GdiFont f =
            MakeGdiFont(c.height, c.width, c.escapement, c.weight, false, c.charset, "Courier New");
        // Asking for "Courier New" must end in this family, so the test needs that font to be
        // installed.
        EXPECT_EQ(QFontInfo(f.font).family(), "Liberation Mono");
        const QFontMetricsF m(f.font);
        EXPECT_NEAR(m.ascent() + m.descent(), c.height, 1.0) << c.height;
        // Averages ten digits to even out rounding in a single advance.
        EXPECT_NEAR(m.horizontalAdvance(QStringLiteral("0123456789")) / 10, c.width, 0.5)
            << c.height;
        EXPECT_EQ(f.font.weight(), c.weight);
        EXPECT_EQ(f.escapement, c.escapement);
        EXPECT_EQ(f.charset, c.charset);
    }
    // A negative height is the character height without internal leading.
    const GdiFont em = MakeGdiFont(-20, 0, 0, 400, false, 0, "Courier New");
    EXPECT_EQ(em.font.pixelSize(), 20);
    // Realised for another scale, the same font keeps its proportions.
    const QFont twice = MakeGdiFont(14, 10, 0, 600, false, 161, "Courier New").Realize(2.0);
    const QFontMetricsF m2(twice);
    EXPECT_NEAR(m2.ascent() + m2.descent(), 28, 1.0);
    EXPECT_NEAR(m2.horizontalAdvance(QStringLiteral("0123456789")) / 10, 20, 0.5);
}

TEST(Surface, TwipsModeMapsYUpAndToDevicePixels) {
    // 144 dpi: ten twips to a pixel.
    QImage image = Blank(300, 300);
    // 5669 dots per metre times 0.0254 is 143.99, which Qt rounds to 144 dpi. An inch has 1440
    // twips, so the assertion below protects all the pixel numbers that follow.
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    ASSERT_EQ(image.logicalDpiX(), 144);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        Surface dc(painter);
        dc.SetMapMode(Surface::MapMode::Twips);
        dc.SelectStockBrush(Surface::StockBrush::Black);
        // Negative y lies below the origin: -1000 twips is row 100, and the rectangle covers rows
        // and columns 100 to 109.
        dc.Rectangle(1000, -1000, 1100, -1100);
        dc.MoveTo(1800, -500);
        dc.LineTo(1800, -1300);
        dc.SetPixel(2500, -2500, kBlue);
    }
    // The line gives the top, right and bottom of the box (x 180, y 50 to 129) and the rectangle
    // gives its left edge, 100.
    EXPECT_EQ(Extent(image, Qt::black, true),
              QRect(QPoint(100, 50), QPoint(180, 129)) | QRect(100, 100, 10, 10));
    EXPECT_EQ(At(image, 105, 105), Qt::black);
    EXPECT_EQ(At(image, 180, 50), Qt::black);
    EXPECT_EQ(At(image, 180, 129), Qt::black);
    EXPECT_EQ(At(image, 180, 130), kPaper);
    EXPECT_EQ(At(image, 250, 250), kBlue);
}
