/*
 * Checks the toolbar strip, the images cut from it, the button table and the application's icon by
 * reading single pixels and counting colours. The strip is held against a sixteen-colour palette,
 * and the cut images must be transparent where the strip shows its background. Shapes are tested
 * with thresholds and column counts rather than a stored picture, so a drawing may change in
 * detail and still pass.
 */
#include "resources/ids.h"
#include "resources/toolbar.h"
#include "widgets/resource_images.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace {

// qRgb gives alpha 255, so table entries and pixels are made opaque with 0xFF000000 before they
// are compared with this set.
const std::set<QRgb> kPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// The comparison includes alpha, so a transparent pixel does not count as an opaque colour,
// whatever its red, green and blue are.
int Count(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(Toolbar, StripIs96By15InSixteenColours) {
    const QImage strip = ToolbarStripImage();
    ASSERT_FALSE(strip.isNull());
    // Six images of 16 by 15 side by side: 6 * 16 = 96.
    EXPECT_EQ(strip.size(), QSize(96, 15));
    EXPECT_EQ(strip.colorCount(), 16);
    std::set<QRgb> table;
    for (QRgb c : strip.colorTable())
        table.insert(c | 0xFF000000u);
    // Sets ignore the table's order; with 16 entries, equality also means that no colour is
    // repeated.
    EXPECT_EQ(table, kPalette);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            EXPECT_TRUE(kPalette.count(strip.pixel(x, y) | 0xFF000000u)) << x << "," << y;
}

// The face colour the buttons show behind a cut image is the strip's own background.
TEST(Toolbar, FaceColourIsTheStripsBackground) {
    const QImage strip = ToolbarStripImage();
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.pixel(0, 0) & 0xFFFFFFu, kToolbarFaceRgb);
    EXPECT_EQ(strip.pixel(95, 14) & 0xFFFFFFu, kToolbarFaceRgb);
    EXPECT_EQ(qAlpha(ToolbarButtonImage(kImageOpen).pixel(0, 0)), 0);
}

TEST(Toolbar, ButtonTableInOrder) {
    // The ids are plain numbers, so a command whose number changes shows up here. Rows of id 0 and
    // image -1 stand between the groups of buttons.
    const struct {
        int id, image;
    } expected[] = {
        {57601, kImageOpen},
        {57603, kImageSave},
        {0, -1},
        {57607, kImagePrint},
        {0, -1},
        {32771, kImageStart},
        {32772, kImageStop},
        {32804, kImagePause},
    };
    const auto buttons = ToolbarButtons();
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i].id, expected[i].id) << i;
        EXPECT_EQ(buttons[i].image, expected[i].image) << i;
    }
}

// Each image shows what its button stands for, on a transparent face.
TEST(Toolbar, ImagesShowTheirSubjects) {
    const QRgb black = qRgb(0, 0, 0);
    const QRgb green = qRgb(0, 255, 0);
    const struct {
        int image;
        QRgb colour;
        int atLeast;
    } cases[] = {
        {kImageOpen, qRgb(255, 255, 0), 20},
        {kImageSave, qRgb(0, 0, 128), 30},
        {kImagePrint, qRgb(128, 128, 128), 20},
        {kImageStart, black, 40},
        {kImageStop, green, 60},
        {kImagePause, green, 30},
    };
    for (const auto& c : cases) {
        const QImage image = ToolbarButtonImage(c.image);
        ASSERT_EQ(image.size(), QSize(16, 15)) << c.image;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.image;
        EXPECT_GE(Count(image, c.colour), c.atLeast) << c.image;
        EXPECT_FALSE(ToolbarIcon(c.image).isNull());
    }
    // The triangle is black only and points right: its columns shrink from left to right.
    const QImage start = ToolbarButtonImage(kImageStart);
    EXPECT_EQ(Count(start, green), 0);
    // More than the image's height of 15, so the first column passes whatever it holds.
    int previous = 16;
    for (int x = 4; x < 12; ++x) {
        int column = 0;
        for (int y = 0; y < 15; ++y)
            column += start.pixel(x, y) == black;
        // Equal neighbours pass: counts of 9, 9, 7 are accepted, 7 followed by 9 is not.
        EXPECT_LE(column, previous) << x;
        previous = column;
    }
    // Two bars: a transparent gap between two green columns in the middle row.
    const QImage pause = ToolbarButtonImage(kImagePause);
    EXPECT_EQ(pause.pixel(4, 7), green);
    EXPECT_EQ(qAlpha(pause.pixel(7, 7)), 0);
    EXPECT_EQ(pause.pixel(10, 7), green);
    // The strip's six images have the indexes 0 to 5; the index just past either end gives a null
    // image.
    EXPECT_TRUE(ToolbarButtonImage(6).isNull());
    EXPECT_TRUE(ToolbarButtonImage(-1).isNull());
}

TEST(AppIcon, IsA32PixelMeter) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // Yellow must cover more than 200 of the 32 * 32 = 1024 pixels.
    EXPECT_GT(Count(image, qRgb(255, 255, 0)), 200);
}
