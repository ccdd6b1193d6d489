/*
 * Prints text through Surface in twips to a PDF and asks pdftotext where the words ended up. This
 * covers what an image test cannot: the printer's resolution, the page margins and the text as a
 * PDF reader finds it. The painter must finish before the file is read, and the positions are then
 * compared in points. Without pdftotext the test is skipped rather than failed.
 */
#include "widgets/surface.h"

#include "tests/support/program_output.h"

#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

namespace {

// Corners in points with y growing downward, so yMin is the upper edge.
struct Box {
    double xMin, yMin, xMax, yMax;
};

bool HavePdfToText() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty();
}

// Words of the first page with their boxes in points from the page's top-left corner.
std::multimap<std::string, Box> Words(const std::string& pdf) {
    // "-bbox" makes pdftotext write each word with its box, the 1s limit it to the first page, and
    // the final "-" sends the result to stdout.
    const std::string html = ProgramOutput(
        "pdftotext", {"-bbox", "-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // A multimap keeps repeated words, so the size check in the test also notices text that was
    // printed twice.
    std::multimap<std::string, Box> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.emplace(m[5].str(), Box{std::stod(m[1].str()), std::stod(m[2].str()),
                                    std::stod(m[3].str()), std::stod(m[4].str())});
    }
    return out;
}

} // namespace

TEST(SurfacePrint, TwipsTextIsUprightAtItsPoint) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("page.pdf");

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter);
    // Surface's origin is compared with this rectangle's corner, not the paper's: a left margin of
    // 15 mm already moves the text about 42.5 points.
    const QRectF printable = printer.pageLayout().paintRectPoints();

    // Each text is free of blanks, because pdftotext splits at them and the lookup is by whole
    // word.
    const struct {
        int x, y;
        const char* text;
    } cases[] = {
        {1440, -1440, "Inch"},
        {2000, -4000, "12:00:01"},
        {5900, -15500, "Page"},
        {1800, -13100, "Samples"},
    };
    {
        // Destroying the painter at the end of this scope finishes the PDF; reading it earlier
        // would find an incomplete file.
        QPainter painter(&printer);
        Surface dc(painter);
        dc.SetMapMode(Surface::MapMode::Twips);
        dc.SetBkColor(Qt::white);
        for (const auto& c : cases)
            dc.TextOut(c.x, c.y, c.text);
        // A line is no word, so it does not change the count expected below.
        dc.MoveTo(1800, -5000);
        dc.LineTo(1800, -13000);
    }
    const auto words = Words(file.toStdString());
    ASSERT_EQ(words.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto it = words.find(c.text);
        ASSERT_NE(it, words.end()) << c.text;
        const Box& b = it->second;
        // Twenty twips make a point: 1440 is 72 points right of the margin, and y -1440 is 72
        // points below the top.
        const double x = printable.left() + c.x / 20.0;
        const double y = printable.top() - c.y / 20.0;
        // Upright: the text runs right from the point and hangs down from it, one cell of
        // 10-point type high.
        EXPECT_NEAR(b.xMin, x, 1.0) << c.text;
        EXPECT_NEAR(b.yMin, y, 1.5) << c.text;
        EXPECT_NEAR(b.yMax - b.yMin, 11.3, 1.5) << c.text;
        // Each character advances 6 points, so the eight of "12:00:01" should be 48 points wide.
        EXPECT_NEAR(b.xMax - b.xMin, 6.0 * std::string(c.text).size(), 1.0) << c.text;
    }
}
