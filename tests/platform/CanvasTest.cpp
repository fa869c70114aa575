#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/RecordingCanvas.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QWidget>

#include <gtest/gtest.h>

#include <random>

using namespace qv;

namespace {

// A white 120 x 120 image with a canvas on it; probes read pixels after painting ends.
class ImageCanvas : public testing::Test {
protected:
    ImageCanvas()
        : image(120, 120, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        canvas = std::make_unique<QtCanvas>(image);
    }

    TColor At(int x, int y)
    {
        canvas->EndPaint();
        return FromQRgb(image.pixel(x, y));
    }

    bool Dark(int x, int y) { return ColorToRGB(At(x, y)) != clWhite && GetRValue(At(x, y)) < 160; }

    // The bounding box of the pixels that are not white; empty when there are none.
    TRect InkBox(const QImage& reference)
    {
        canvas->EndPaint();
        TRect box{1000, 1000, -1, -1};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != reference.pixel(x, y)) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box.Right < 0 ? TRect{} : box;
    }

    TRect InkBox()
    {
        QImage white(image.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        return InkBox(white);
    }

    QImage image;
    std::unique_ptr<QtCanvas> canvas;
};

}

TEST_F(ImageCanvas, LineToLeavesOutTheEndPixel)
{
    struct Case {
        TPoint from, to;
    } cases[] = {
        {{10, 10}, {30, 10}}, // right
        {{30, 20}, {10, 20}}, // left
        {{50, 10}, {50, 40}}, // down
        {{60, 40}, {60, 10}}, // up
        {{70, 10}, {90, 30}}, // diagonal
        {{70, 70}, {100, 80}}, // shallow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.X << "," << c.from.Y << " -> " << c.to.X << "," << c.to.Y);
        image.fill(Qt::white);
        canvas->MoveTo(c.from.X, c.from.Y);
        canvas->LineTo(c.to.X, c.to.Y);
        EXPECT_EQ(At(c.from.X, c.from.Y), clBlack);
        EXPECT_EQ(At(c.to.X, c.to.Y), clWhite);
        EXPECT_EQ(canvas->PenPos(), c.to);
        TRect ink = InkBox();
        // Exactly the pixels from the start to one step before the end.
        int steps = std::max(std::abs(c.to.X - c.from.X), std::abs(c.to.Y - c.from.Y));
        EXPECT_EQ(std::max(ink.Width(), ink.Height()), steps);
    }
}

TEST_F(ImageCanvas, LinesFarOutsideTheSurfaceDrawOnlyWhatShows)
{
    // A point of a graph far off the picture: the visible part of the line is drawn at once.
    canvas->MoveTo(-2000000000, 50);
    canvas->LineTo(2000000000, 50);
    EXPECT_EQ(At(0, 50), clBlack);
    EXPECT_EQ(At(119, 50), clBlack);
    canvas->MoveTo(10, 10);
    canvas->LineTo(2000000000, 1000000010); // slope 1/2
    EXPECT_EQ(At(10, 10), clBlack);
    EXPECT_EQ(At(30, 20), clBlack);
    EXPECT_EQ(At(31, 21), clBlack);
    EXPECT_EQ(At(32, 21), clBlack);
    EXPECT_EQ(At(119, 65), clBlack);
    EXPECT_EQ(canvas->PenPos(), (TPoint{2000000000, 1000000010}));
    // A dashed line keeps its pattern from its far start.
    image.fill(Qt::white);
    canvas->Pen().Style = psDash;
    canvas->Brush().Style = bsClear;
    canvas->MoveTo(-24000, 60);
    canvas->LineTo(100, 60);
    EXPECT_EQ(At(0, 60), clBlack);
    EXPECT_EQ(At(17, 60), clBlack);
    EXPECT_EQ(At(18, 60), clWhite);
    EXPECT_EQ(At(24, 60), clBlack);
}

// One-pixel lines on a 32-bit image are written straight into its pixels, within a clip region
// of one rectangle too; on an image of another format the same lines go through the painter,
// pixel for pixel the same: solid and styled, with their gaps left or filled, clipped or not.
TEST(DirectImageLines, SetTheSamePixelsAsThePainter)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-150, 270);
    struct Case {
        TPoint Origin;
        TPenStyle Style;
        bool OpaqueGaps;
        bool Clipped;
    };
    const Case cases[] = {
        {{0, 0}, psSolid, false, false},
        {{7, -5}, psSolid, false, false},
        {{0, 0}, psDash, false, false},
        {{7, -5}, psDot, true, false},
        {{0, 0}, psSolid, false, true},
        {{3, 4}, psDashDotDot, true, true},
        {{-6, 2}, psDashDot, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.Origin.X << "," << c.Origin.Y << " style " << int(c.Style)
                                        << (c.OpaqueGaps ? " opaque" : "") << (c.Clipped ? " clipped" : ""));
        QImage direct(120, 120, QImage::Format_RGB32), painted(120, 120, QImage::Format_RGB888);
        direct.fill(Qt::white);
        painted.fill(Qt::white);
        QtCanvas first(direct), second(painted);
        TRegion part(TRect {10, 20, 90, 100});
        TPoint offset;
        EXPECT_NE(first.DirectImage(offset), nullptr);
        EXPECT_EQ(second.DirectImage(offset), nullptr);
        for (QtCanvas* canvas : {&first, &second}) {
            if (c.Clipped)
                canvas->SelectClipRgn(&part);
            canvas->SetViewportOrgEx(c.Origin.X, c.Origin.Y);
            canvas->Pen().Color = clNavy;
            canvas->Pen().Style = c.Style;
            canvas->SetBkMode(c.OpaqueGaps ? OPAQUE : TRANSPARENT);
            canvas->SetBkColor(clYellow);
        }
        for (int line = 0; line < 300; ++line) {
            std::vector<TPoint> points;
            for (int i = 0; i < 6; ++i)
                points.push_back(TPoint {coordinate(random) / (i % 3 + 1), coordinate(random) / (i % 2 + 1)});
            for (QtCanvas* canvas : {&first, &second}) {
                canvas->Polyline(points);
                canvas->MoveTo(points[0].X, points[0].Y);
                canvas->LineTo(points[1].X, points[1].Y);
            }
        }
        first.EndPaint();
        second.EndPaint();
        int differing = 0, drawn = 0, outside = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const QRgb pixel = direct.pixel(x, y);
                if (pixel != painted.pixel(x, y) && differing++ == 0)
                    ADD_FAILURE() << "first difference at " << x << "," << y;
                const bool set = pixel != qRgb(255, 255, 255);
                drawn += set;
                outside += set && c.Clipped && !(x >= 10 && x < 90 && y >= 20 && y < 100);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(drawn, 1500);
    }
}

TEST_F(ImageCanvas, RectangleAndEllipseStayInsideTheirBox)
{
    canvas->Brush().Color = clRed;
    canvas->Rectangle(10, 10, 20, 16);
    EXPECT_EQ(At(10, 10), clBlack);
    EXPECT_EQ(At(19, 15), clBlack);
    EXPECT_EQ(At(15, 12), clRed);
    EXPECT_EQ(InkBox(), (TRect{10, 10, 20, 16}));
    // Every pixel inside the outline is filled, up to the last column and row.
    for (int x = 11; x <= 18; ++x)
        for (int y = 11; y <= 14; ++y)
            EXPECT_EQ(At(x, y), clRed) << x << "," << y;

    image.fill(Qt::white);
    canvas->Ellipse(30, 40, 51, 55);
    EXPECT_EQ(InkBox(), (TRect{30, 40, 51, 55}));
    EXPECT_EQ(At(40, 47), clRed);

    // A clear pen fills one pixel less on the right and at the bottom.
    image.fill(Qt::white);
    canvas->Pen().Style = psClear;
    canvas->Rectangle(10, 10, 20, 16);
    EXPECT_EQ(InkBox(), (TRect{10, 10, 19, 15}));
    EXPECT_EQ(At(10, 10), clRed);

    // Reversed corners give the same box.
    image.fill(Qt::white);
    canvas->Pen().Style = psSolid;
    canvas->Rectangle(20, 16, 10, 10);
    EXPECT_EQ(InkBox(), (TRect{10, 10, 20, 16}));
}

TEST_F(ImageCanvas, WidePensPolygonsAndRoundedCorners)
{
    // An inside-frame pen keeps a wide outline within the box; a plain wide pen is centred on it.
    canvas->Pen().Width = 5;
    canvas->Pen().Style = psInsideFrame;
    canvas->Brush().Style = bsClear;
    canvas->Rectangle(10, 10, 40, 30);
    EXPECT_EQ(InkBox(), (TRect{10, 10, 40, 30}));
    EXPECT_EQ(At(14, 20), clBlack);
    EXPECT_EQ(At(15, 20), clWhite);

    image.fill(Qt::white);
    canvas->Pen().Style = psSolid;
    canvas->Rectangle(10, 10, 40, 30);
    EXPECT_EQ(InkBox(), (TRect{8, 8, 42, 32}));

    image.fill(Qt::white);
    canvas->Pen().Width = 1;
    canvas->Brush() = TBrush{clRed, bsSolid};
    canvas->Polygon({TPoint{10, 10}, TPoint{50, 10}, TPoint{30, 40}});
    EXPECT_EQ(At(30, 15), clRed);
    EXPECT_EQ(At(10, 10), clBlack);
    EXPECT_EQ(At(30, 40), clBlack);
    EXPECT_EQ(At(12, 30), clWhite);

    // Rounded corners leave the corner pixels of the box out.
    image.fill(Qt::white);
    canvas->RoundRect(60, 60, 100, 90, 16, 16);
    EXPECT_EQ(At(60, 60), clWhite);
    EXPECT_EQ(At(80, 60), clBlack);
    EXPECT_EQ(At(80, 75), clRed);
    EXPECT_EQ(InkBox(), (TRect{60, 60, 100, 90}));
}

TEST_F(ImageCanvas, PenStylesDrawGdiDashPatterns)
{
    // Runs of drawn / left pixels along a 60-pixel line, starting with a drawn run.
    struct Case {
        TPenStyle style;
        std::vector<int> runs;
    } cases[] = {
        {psSolid, {60}},
        {psDash, {18, 6, 18, 6, 12}},
        {psDot, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {psDashDot, {9, 6, 3, 6, 9, 6, 3, 6, 9, 3}},
        {psDashDotDot, {9, 3, 3, 3, 3, 3, 9, 3, 3, 3, 3, 3, 9, 3}},
        {psClear, {0, 60}},
        {TPenStyle(200), {60}}, // a style number read from a file that no pen has draws solid
    };
    canvas->Brush().Style = bsClear; // gaps stay transparent
    for (const Case& c : cases) {
        SCOPED_TRACE(PenStyleName(c.style));
        image.fill(Qt::white);
        canvas->Pen().Style = c.style;
        canvas->MoveTo(0, 5);
        canvas->LineTo(60, 5);
        std::vector<int> runs;
        bool drawn = true;
        int length = 0;
        for (int x = 0; x < 60; ++x) {
            bool pixel = At(x, 5) == clBlack;
            if (!pixel) {
                EXPECT_EQ(At(x, 5), clWhite) << x; // gaps stay untouched
            }
            if (pixel != drawn) {
                runs.push_back(length);
                drawn = pixel;
                length = 0;
            }
            ++length;
        }
        runs.push_back(length);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(ImageCanvas, StyledLinesFillTheirGapsWithASolidBrush)
{
    canvas->Brush().Color = clYellow;
    canvas->Pen().Style = psDot;
    canvas->MoveTo(0, 5);
    canvas->LineTo(30, 5);
    EXPECT_EQ(At(0, 5), clBlack);
    EXPECT_EQ(At(3, 5), clYellow);
    // A wide pen of a dashed style draws solid.
    canvas->Pen().Width = 2;
    canvas->MoveTo(0, 20);
    canvas->LineTo(30, 20);
    for (int x = 0; x < 29; ++x)
        EXPECT_EQ(At(x, 20), clBlack) << x;
}

TEST_F(ImageCanvas, XorAndNotTwiceRestoreThePicture)
{
    canvas->Brush().Color = clAqua;
    canvas->FillRect(TRect{0, 0, 60, 60});
    canvas->Brush().Color = clRed;
    canvas->Ellipse(20, 20, 80, 80);
    canvas->EndPaint();
    const QImage before = image.copy();

    for (TPenMode mode : {pmXor, pmNot, pmNotXor}) {
        SCOPED_TRACE(PenModeName(mode));
        canvas->Pen().Mode = mode;
        canvas->Pen().Color = clLime;
        canvas->Brush().Style = bsClear;
        for (int pass = 0; pass < 2; ++pass) {
            canvas->MoveTo(5, 50);
            canvas->LineTo(110, 50);
            canvas->Rectangle(10, 10, 70, 40);
            if (pass == 0) {
                EXPECT_NE(InkBox(before), TRect{});
            }
        }
        EXPECT_EQ(InkBox(before), TRect{});
    }
    canvas->Pen().Mode = pmCopy;

    canvas->DrawFocusRect(TRect{5, 5, 40, 30});
    EXPECT_NE(InkBox(before), TRect{});
    canvas->DrawFocusRect(TRect{5, 5, 40, 30});
    canvas->InvertRect(TRect{50, 50, 90, 90});
    EXPECT_EQ(At(55, 55), ColorToRGB(clRed) ^ 0xFFFFFF);
    canvas->InvertRect(TRect{50, 50, 90, 90});
    EXPECT_EQ(InkBox(before), TRect{});

    // A filled rectangle under XOR changes each of its pixels once.
    image.fill(Qt::white);
    canvas->Pen() = TPen{clRed, psSolid, 1, pmXor};
    canvas->Brush() = TBrush{clRed, bsSolid};
    canvas->Rectangle(10, 10, 20, 20);
    EXPECT_EQ(At(10, 10), clAqua); // white xor red
    EXPECT_EQ(At(19, 15), clAqua);
    EXPECT_EQ(At(15, 15), clAqua);
    EXPECT_EQ(At(20, 20), clWhite);

    // The XOR of a pen colour shows on white as its inverse.
    canvas->Pen().Mode = pmXor;
    canvas->Pen().Color = clRed;
    canvas->MoveTo(0, 110);
    canvas->LineTo(10, 110);
    EXPECT_EQ(At(5, 110), clAqua); // white xor red = cyan
}

TEST_F(ImageCanvas, TextStartsAtItsTopLeftCornerOrOnTheBaseLine)
{
    canvas->Font().Name = "Arial";
    canvas->Font().SetSize(9);
    canvas->Brush().Style = bsClear;
    const TTextMetric tm = canvas->GetTextMetrics();
    const TSize extent = canvas->TextExtent("HHH");

    // "HHH" drawn on a white image with that alignment at (x, y), and the box of its ink.
    const auto inkOfText = [&](unsigned align, int x, int y) {
        image.fill(Qt::white);
        canvas->SetTextAlign(align);
        canvas->TextOut(x, y, "HHH");
        return InkBox();
    };

    canvas->TextOut(20, 30, "HHH");
    TRect ink = InkBox();
    EXPECT_GE(ink.Left, 20);
    EXPECT_LE(ink.Left, 22);
    EXPECT_GE(ink.Top, 30);
    EXPECT_LE(ink.Bottom, 30 + tm.tmAscent + 1);
    EXPECT_GE(ink.Bottom, 30 + tm.tmAscent - 1);
    EXPECT_LE(ink.Right, 20 + extent.cx);

    // On the base line the capitals end just above y.
    ink = inkOfText(TA_BASELINE | TA_LEFT, 20, 60);
    EXPECT_GE(ink.Bottom, 59);
    EXPECT_LE(ink.Bottom, 61);
    EXPECT_LE(ink.Top, 60 - tm.tmAscent + 4);

    // Right-aligned text ends at x; centred text straddles it.
    ink = inkOfText(TA_RIGHT | TA_TOP, 100, 10);
    EXPECT_LE(ink.Right, 100);
    EXPECT_GE(ink.Left, 100 - extent.cx);

    ink = inkOfText(TA_CENTER | TA_BOTTOM, 60, 50);
    EXPECT_LT(ink.Left, 60);
    EXPECT_GT(ink.Right, 60);
    EXPECT_LE(ink.Bottom, 50 - tm.tmDescent + 1);
}

TEST_F(ImageCanvas, UnderlineRunsBelowTheBaseLineAcrossTheText)
{
    canvas->Font().Name = "Arial";
    canvas->Font().Height = -40;
    canvas->Font().Style = fsUnderline;
    canvas->Brush().Style = bsClear;
    const TTextMetric tm = canvas->GetTextMetrics();
    TOutlineTextMetric otm;
    ASSERT_TRUE(canvas->GetOutlineTextMetrics(otm));
    const int width = canvas->TextWidth("xx");
    canvas->TextOut(10, 10, "xx");
    const int line = 10 + tm.tmAscent - otm.otmsUnderscorePosition;
    for (int x = 10; x < 10 + width; ++x)
        EXPECT_EQ(At(x, line), clBlack) << x;
    EXPECT_EQ(At(10 + width, line), clWhite);
    EXPECT_GT(line, 10 + tm.tmAscent);
}

TEST_F(ImageCanvas, TextBackgroundFollowsTheBrush)
{
    canvas->Font().Name = "Arial";
    canvas->Font().SetSize(9);
    canvas->Brush().Color = clYellow;
    canvas->TextOut(10, 10, "ab");
    const TSize extent = canvas->TextExtent("ab");
    EXPECT_EQ(InkBox(), (TRect{10, 10, 10 + extent.cx, 10 + extent.cy}));
    EXPECT_EQ(At(10, 10), clYellow);

    image.fill(Qt::white);
    canvas->Brush().Style = bsClear;
    canvas->TextOut(10, 10, "ab");
    EXPECT_EQ(At(10, 10), clWhite);

    // A background set on the device context lasts until the brush changes.
    image.fill(Qt::white);
    EXPECT_EQ(canvas->SetBkMode(OPAQUE), TRANSPARENT);
    EXPECT_EQ(canvas->SetBkColor(clLime), clYellow);
    canvas->TextOut(10, 10, "ab");
    EXPECT_EQ(At(10, 10), clLime);
    canvas->Brush().Color = clRed;
    EXPECT_EQ(canvas->GetBkMode(), TRANSPARENT);
    EXPECT_EQ(canvas->GetBkColor(), clRed);

    // ExtTextOut with ETO_OPAQUE fills its rectangle; ETO_CLIPPED keeps the text inside it.
    image.fill(Qt::white);
    canvas->Brush() = TBrush{clYellow, bsSolid};
    TRect rect{5, 5, 15, 40};
    canvas->ExtTextOut(8, 10, ETO_OPAQUE | ETO_CLIPPED, &rect, "WWWW");
    EXPECT_EQ(InkBox(), rect);
}

TEST_F(ImageCanvas, PositionedTextPutsEachCharacterAtItsAdvance)
{
    canvas->Font().Name = "Arial";
    canvas->Font().SetSize(9);
    canvas->Brush().Style = bsClear;
    const int width = canvas->TextWidth("I");
    int dx[] = {30, 5};
    canvas->ExtTextOut(10, 10, 0, nullptr, "II", dx);
    auto column = [&](int x) {
        for (int y = 0; y < 40; ++y)
            if (Dark(x, y))
                return true;
        return false;
    };
    int first = -1, second = -1;
    for (int x = 0; x < 120; ++x)
        if (column(x)) {
            if (first < 0)
                first = x;
            else if (x > first + width + 2 && second < 0)
                second = x;
        }
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 10 + width);
    EXPECT_EQ(second - first, 30);

    // The character extra still comes on top of the given advances.
    image.fill(Qt::white);
    canvas->SetTextCharacterExtra(4);
    canvas->ExtTextOut(10, 10, 0, nullptr, "II", dx);
    first = second = -1;
    for (int x = 0; x < 120; ++x)
        if (column(x)) {
            if (first < 0)
                first = x;
            else if (x > first + width + 2 && second < 0)
                second = x;
        }
    EXPECT_EQ(second - first, 34);
}

TEST(BorrowedPainter, DrawsThroughTheCallersTransform)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-100, 0);
    {
        QtCanvas canvas(painter);
        canvas.MoveTo(-1000000, 5);
        canvas.LineTo(1000000, 5);
        canvas.MoveTo(110, 10);
        canvas.LineTo(120, 10);
    }
    painter.end();
    EXPECT_EQ(FromQRgb(image.pixel(0, 5)), clBlack);
    EXPECT_EQ(FromQRgb(image.pixel(59, 5)), clBlack);
    EXPECT_EQ(FromQRgb(image.pixel(10, 10)), clBlack);
    EXPECT_EQ(FromQRgb(image.pixel(20, 10)), clWhite);
}

TEST(PrinterCanvas, ReportsThePrintersResolutionAndPaper)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QtCanvas canvas(static_cast<QPaintDevice&>(printer));
    EXPECT_EQ(canvas.GetDeviceCaps(LOGPIXELSY), 600);
    EXPECT_EQ(canvas.Font().PixelsPerInch, 600);
    EXPECT_NEAR(canvas.GetDeviceCaps(PHYSICALWIDTH), 4961, 5); // 210 mm
    EXPECT_NEAR(canvas.GetDeviceCaps(PHYSICALOFFSETX), 236, 5); // 10 mm
    EXPECT_NEAR(canvas.GetDeviceCaps(HORZRES), 4961 - 2 * 236, 8);
}

TEST(PictureCanvas, RecordsDrawingThatPlaysBackTheSame)
{
    QPicture picture;
    {
        QtCanvas canvas(static_cast<QPaintDevice&>(picture));
        canvas.Brush().Color = clRed;
        canvas.Rectangle(2, 2, 12, 8);
        canvas.MoveTo(0, 20);
        canvas.LineTo(30, 20);
    }
    QImage played(40, 30, QImage::Format_RGB32);
    played.fill(Qt::white);
    QPainter painter(&played);
    painter.drawPicture(0, 0, picture);
    painter.end();
    EXPECT_EQ(FromQRgb(played.pixel(2, 2)), clBlack);
    EXPECT_EQ(FromQRgb(played.pixel(5, 5)), clRed);
    EXPECT_EQ(FromQRgb(played.pixel(12, 8)), clWhite);
    EXPECT_EQ(FromQRgb(played.pixel(29, 20)), clBlack);
    EXPECT_EQ(FromQRgb(played.pixel(30, 20)), clWhite);
}

TEST_F(ImageCanvas, EscapementTurnsTextUpwards)
{
    canvas->Font().Name = "Arial";
    canvas->Font().SetSize(9);
    canvas->Brush().Style = bsClear;
    const TSize extent = canvas->TextExtent("HHHHHH");
    canvas->Font().Escapement = 900;
    canvas->TextOut(50, 100, "HHHHHH");
    TRect ink = InkBox();
    // Reading upwards from (50, 100), the tops of the letters facing left.
    EXPECT_GT(ink.Height(), ink.Width());
    EXPECT_GE(ink.Left, 50);
    EXPECT_LE(ink.Right, 50 + extent.cy);
    EXPECT_LE(ink.Bottom, 101);
    EXPECT_GE(ink.Top, 100 - extent.cx - 1);
    EXPECT_LE(ink.Top, 100 - extent.cx + 3);
}

TEST_F(ImageCanvas, ClipRegionsAndMappingModes)
{
    canvas->Brush().Color = clBlue;
    canvas->SelectClipRect(TRect{10, 10, 30, 30});
    canvas->ExcludeClipRect(TRect{10, 10, 20, 20});
    canvas->FillRect(TRect{0, 0, 100, 100});
    EXPECT_EQ(InkBox(), (TRect{10, 10, 30, 30}));
    EXPECT_EQ(At(15, 15), clWhite);
    EXPECT_EQ(At(25, 15), clBlue);
    EXPECT_EQ(canvas->GetClipBox(), (TRect{10, 10, 30, 30}));
    canvas->SelectClipRgn(nullptr);

    // Window 0..200 shown on viewport 10..110: half size, moved by 10.
    image.fill(Qt::white);
    canvas->SetMapMode(MM_ANISOTROPIC);
    canvas->SetWindowExtEx(200, 200);
    canvas->SetViewportExtEx(100, 100);
    canvas->SetViewportOrgEx(10, 10);
    EXPECT_EQ(canvas->LPtoDP(TPoint{100, 40}), (TPoint{60, 30}));
    EXPECT_EQ(canvas->DPtoLP(TPoint{60, 30}), (TPoint{100, 40}));
    canvas->FillRect(TRect{0, 0, 100, 60});
    EXPECT_EQ(InkBox(), (TRect{10, 10, 60, 40}));
    EXPECT_FALSE(canvas->SetWindowExtEx(0, 5)); // refused, no division by zero

    // A saved state brings the mapping back.
    int level = canvas->SaveDC();
    canvas->SetMapMode(MM_TEXT);
    canvas->SetViewportOrgEx(0, 0);
    EXPECT_TRUE(canvas->RestoreDC(level));
    EXPECT_EQ(canvas->GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(canvas->LPtoDP(TPoint{100, 40}), (TPoint{60, 30}));
    EXPECT_FALSE(canvas->RestoreDC(level));
}

TEST_F(ImageCanvas, HatchBrushesLeaveTheGroundTransparent)
{
    // One line of 8 pixels per 8 x 8 cell, in the direction of the style.
    struct Case {
        TBrushStyle style;
        TPoint step;
    } cases[] = {
        {bsFDiagonal, {1, 1}}, // "\\"
        {bsBDiagonal, {1, -1}}, // "/"
        {bsHorizontal, {1, 0}},
        {bsVertical, {0, 1}},
    };
    canvas->Brush().Color = clBlue;
    for (const Case& c : cases) {
        SCOPED_TRACE(BrushStyleName(c.style));
        image.fill(Qt::white);
        canvas->Brush().Style = c.style;
        canvas->FillRect(TRect{0, 0, 8, 8});
        std::vector<TPoint> blue;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (At(x, y) == clBlue)
                    blue.push_back(TPoint{x, y});
        ASSERT_EQ(blue.size(), 8u);
        TPoint start = blue.front();
        if (c.step.Y < 0)
            start = TPoint{0, blue.front().X + blue.front().Y};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(At((start.X + i * c.step.X) & 7, (start.Y + i * c.step.Y) & 7), clBlue) << i;
    }
}

TEST_F(ImageCanvas, PixelsAndBitmaps)
{
    canvas->SetPixel(3, 4, clRed);
    EXPECT_EQ(canvas->GetPixel(3, 4), clRed);
    EXPECT_EQ(canvas->GetPixel(-1, 4), clInvalid);
    EXPECT_EQ(canvas->GetPixel(120, 0), clInvalid);

    Bitmap bitmap(4, 3);
    bitmap.Fill(clGreen);
    bitmap.SetPixel(0, 2, clBlue);
    canvas->Draw(50, 50, bitmap);
    EXPECT_EQ(At(50, 52), clBlue);
    EXPECT_EQ(At(53, 50), clGreen);
    EXPECT_EQ(At(54, 50), clWhite);

    // Transparent: the bottom-left colour (blue) is left out.
    bitmap.Transparent = true;
    image.fill(Qt::white);
    canvas->Draw(50, 50, bitmap);
    EXPECT_EQ(At(50, 52), clWhite);
    EXPECT_EQ(At(51, 52), clGreen);

    image.fill(Qt::white);
    bitmap.Transparent = false;
    canvas->StretchDraw(TRect{0, 0, 40, 30}, bitmap);
    EXPECT_EQ(InkBox(), (TRect{0, 0, 40, 30}));
    EXPECT_EQ(At(2, 28), clBlue);
}

TEST_F(ImageCanvas, CopiesPixelsBetweenCanvases)
{
    // Saving the pixels under a caret and putting them back.
    canvas->Brush().Color = clRed;
    canvas->FillRect(TRect{10, 10, 20, 20});
    Bitmap saved;
    ASSERT_TRUE(canvas->CopyToBitmap(TRect{15, 15, 25, 22}, saved));
    EXPECT_EQ(saved.Width(), 10);
    EXPECT_EQ(saved.Height(), 7);
    EXPECT_EQ(saved.GetPixel(0, 0), clRed);
    EXPECT_EQ(saved.GetPixel(5, 5), clWhite);

    Bitmap target(30, 30);
    target.GetCanvas().CopyRect(TRect{0, 0, 10, 7}, *canvas, TRect{15, 15, 25, 22});
    EXPECT_EQ(target.GetPixel(4, 4), clRed);
    EXPECT_EQ(target.GetPixel(5, 5), clWhite);
    EXPECT_EQ(target.GetPixel(12, 12), clWhite);

    // A surface that cannot be read gives nothing.
    QPicture picture;
    QtCanvas unreadable(static_cast<QPaintDevice&>(picture));
    EXPECT_FALSE(unreadable.CopyToBitmap(TRect{0, 0, 5, 5}, saved));
    EXPECT_EQ(saved.Width(), 10);
}

TEST(BitmapCanvas, PaintsIntoTheBitmapsPixels)
{
    Bitmap bitmap(50, 40);
    Canvas& canvas = bitmap.GetCanvas();
    EXPECT_EQ(canvas.PixelsPerInchY(), 96);
    EXPECT_EQ(canvas.Font().PixelsPerInch, 96);
    canvas.Brush().Color = clRed;
    canvas.FillRect(TRect{0, 0, 10, 10});
    EXPECT_EQ(bitmap.GetPixel(9, 9), clRed);
    EXPECT_EQ(bitmap.GetPixel(10, 10), clWhite);
    canvas.MoveTo(0, 20);
    canvas.LineTo(50, 20);
    EXPECT_EQ(bitmap.GetPixel(49, 20), clBlack);
    bitmap.SetSize(60, 40);
    EXPECT_EQ(bitmap.GetPixel(49, 20), clBlack);
    EXPECT_EQ(bitmap.GetPixel(55, 20), clWhite);
}

TEST(RecordingCanvas, WritesEveryCallWithTheToolsItUses)
{
    RecordingCanvas canvas(400, 300);
    canvas.Pen().Color = clRed;
    canvas.Pen().Style = psDash;
    canvas.MoveTo(10, 20);
    canvas.LineTo(30, 20);
    canvas.LineTo(30, 40);
    canvas.Brush().Style = bsClear;
    canvas.Font().Name = "Arial";
    canvas.Font().SetSize(9);
    canvas.Font().Escapement = 900;
    canvas.TextOut(5, 6, "a\"b");
    canvas.Pen().Style = psSolid;
    canvas.Rectangle(1, 2, 3, 4);
    canvas.SetPixel(7, 8, clBlue);
    canvas.SetTextCharacterExtra(2);
    canvas.Font().Escapement = 0;
    canvas.TextOutW(0, 0, u"xy");
    EXPECT_EQ(canvas.Text(),
        "MoveTo 10,20\n"
        "Pen clRed psDash 1 pmCopy\n"
        "Brush clWhite bsSolid\n"
        "LineTo 30,20\n"
        "LineTo 30,40\n"
        "Font \"Arial\" -12 clWindowText esc=900\n"
        "TextOut 5,6 \"a\\\"b\"\n"
        "Pen clRed psSolid 1 pmCopy\n"
        "Brush clWhite bsClear\n"
        "Rectangle 1,2,3,4\n"
        "SetPixel 7,8 clBlue\n"
        "Font \"Arial\" -12 clWindowText\n"
        "TextOutW 0,0 \"xy\" dx=8,8\n");
    EXPECT_EQ(canvas.GetPixel(7, 8), clBlue);
    EXPECT_EQ(canvas.GetPixel(8, 8), clInvalid);
    EXPECT_EQ(canvas.Lines("LineTo").size(), 2u);

    // Measurements come from the fixed metrics: 12-pixel font, 6 pixels a character + extra 2.
    EXPECT_EQ(canvas.TextExtent("abc"), (TSize{24, 12}));
    canvas.Clear();
    canvas.SetTextCharacterExtra(0);
    int dx[] = {5, 7};
    canvas.SetTextAlign(TA_BASELINE | TA_RIGHT);
    canvas.ExtTextOut(1, 2, ETO_CLIPPED, nullptr, "pq", dx);
    EXPECT_EQ(canvas.Text(), "Font \"Arial\" -12 clWindowText\nExtTextOut 1,2 align=right,baseline \"pq\" dx=5,7\n");
}

// 8-bit text is read in the code page of the font's charset, the same whether the page is a
// table of single bytes or a converter that joins a letter with the tone mark after it.
TEST(RecordingCanvas, EightBitTextReadsAsTheCodePageConvertsIt)
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += char(b);
    bytes += "a\xEC\xE0\xD2 \xF9\xC8z"; // Vietnamese and Hebrew marks after letters
    const int charsets[] = {ANSI_CHARSET, DEFAULT_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET,
        TURKISH_CHARSET, BALTIC_CHARSET, THAI_CHARSET, HEBREW_CHARSET, ARABIC_CHARSET, VIETNAMESE_CHARSET,
        SHIFTJIS_CHARSET};
    for (int charset : charsets) {
        SCOPED_TRACE(charset);
        RecordingCanvas canvas;
        canvas.Font().Charset = charset;
        const std::u16string wide = CodePageToUtf16(bytes, FontCharsetCodePage(charset));
        canvas.TextOut(0, 0, bytes);
        canvas.TextOutW(0, 0, wide);
        const std::vector<std::string> eight = canvas.Lines("TextOut"), sixteen = canvas.Lines("TextOutW");
        ASSERT_EQ(eight.size(), 1u);
        ASSERT_EQ(sixteen.size(), 1u);
        EXPECT_EQ(eight[0].substr(std::string("TextOut").size()), sixteen[0].substr(std::string("TextOutW").size()));
        EXPECT_EQ(canvas.TextExtent(bytes), canvas.TextExtentW(wide));
    }
}

TEST(RecordingCanvas, TextAlignmentWithTheCurrentPosition)
{
    RecordingCanvas canvas;
    canvas.Font().Height = -10; // 5 pixels a character
    canvas.SetTextAlign(TA_UPDATECP);
    canvas.MoveTo(10, 20);
    canvas.TextOut(0, 0, "abcd");
    EXPECT_EQ(canvas.PenPos(), (TPoint{30, 20}));
    EXPECT_NE(canvas.Text().find("TextOut 10,20"), std::string::npos);
}

TEST(RecordingCanvas, AFontOfAnotherResolutionKeepsItsSizeInPoints)
{
    FixedFontMetrics metrics;
    RecordingCanvas printer(metrics, 4961, 7016, 600);
    TFont screen;
    screen.Name = "Arial";
    screen.SetSize(12);
    ASSERT_EQ(screen.Height, -16);
    printer.SetFont(screen);
    EXPECT_EQ(printer.Font().PixelsPerInch, 600);
    EXPECT_EQ(printer.Font().Height, -100);
    EXPECT_EQ(printer.Font().Name, "Arial");
    // A font of the canvas's own resolution keeps its height, a cell height included.
    TFont cell = printer.Font();
    cell.Height = 37;
    printer.SetFont(cell);
    EXPECT_EQ(printer.Font().Height, 37);
    // The height as it is, when that is wanted.
    printer.Font() = screen;
    EXPECT_EQ(printer.Font().Height, -16);
}

TEST(RecordingCanvas, CompatibleCanvasMeasuresLikeItsModel)
{
    QImage image(300, 200, QImage::Format_RGB32);
    QtCanvas model(image);
    model.Font().Name = "Times New Roman";
    model.Font().Height = -17;
    model.SetTextCharacterExtra(1);
    model.SetMapMode(MM_ANISOTROPIC);
    model.SetWindowExtEx(2, 2);
    model.SetViewportExtEx(1, 1);
    std::unique_ptr<RecordingCanvas> memory = CreateCompatibleCanvas(model);
    EXPECT_EQ(memory->TextExtent("Compatible"), model.TextExtent("Compatible"));
    EXPECT_EQ(memory->GetTextMetrics().tmAscent, model.GetTextMetrics().tmAscent);
    EXPECT_EQ(memory->PixelsPerInchY(), 96);
    EXPECT_EQ(memory->LPtoDP(TPoint{100, 50}), (TPoint{50, 25}));
    EXPECT_TRUE(memory->Log().empty());
    // Copying the model's state writes nothing, yet the first text drawn names the copied font,
    // and a later change of the mapping is recorded.
    memory->TextOut(1, 2, "a");
    ASSERT_EQ(memory->Lines("Font").size(), 1u);
    EXPECT_NE(memory->Lines("Font")[0].find("\"Times New Roman\""), std::string::npos);
    EXPECT_EQ(memory->Lines("TextOut").size(), 1u);
    memory->SetMapMode(MM_TEXT);
    EXPECT_EQ(memory->Lines("Mapping").size(), 1u);
}

// A control whose text is drawn through the canvas, as the dialogs' picture buttons and the ruler
// draw their captions and numbers.
class TextControl : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QtCanvas canvas(painter);
        canvas.Brush() = TBrush{clWhite, bsSolid};
        canvas.FillRect(TRect{0, 0, width(), height()});
        canvas.Font().Name = "Arial";
        canvas.Font().Height = -14;
        canvas.Font().Color = clBlack;
        canvas.SetBkMode(TRANSPARENT);
        canvas.TextOutW(4, 4, u"Na výšku 12");
    }
};

// A control standing anywhere in its window paints there what it paints on its own: painted into
// the window's picture it is offset within a picture far larger than itself, and none of its
// text is taken for lying outside it.
TEST(WidgetText, AControlShowsItsTextWhereverItStandsInItsWindow)
{
    QWidget window;
    window.resize(400, 300);
    auto* control = new TextControl(&window);
    const QPoint places[] = {{0, 0}, {250, 20}, {20, 240}, {280, 250}};
    for (const QPoint& place : places) {
        SCOPED_TRACE(testing::Message() << place.x() << "," << place.y());
        control->setGeometry(QRect(place, QSize(110, 30)));
        const QImage alone = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage inWindow = window.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(control->geometry());
        int ink = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                ink += qGray(alone.pixel(x, y)) < 128;
        EXPECT_GT(ink, 40) << "the control draws its text";
        EXPECT_TRUE(inWindow == alone) << "the window shows the control as it paints itself";
    }
}

// Text on an image leaves out the glyphs that fall wholly outside it: a small image showing a
// window of a large one gets, pixel for pixel, what the large one shows there, in any mapping,
// for lines running far beyond the small image on every side.
TEST(ImageText, GlyphsOutsideTheImageChangeNothingInIt)
{
    std::mt19937 random(45);
    const char* faces[] = {"Arial", "Times New Roman", "Courier New", "Symbol"};
    const std::string texts[] = {std::string(104, '-'), "The quick brown fox jumps over the lazy dog",
        CodePageToUtf8("\xd8\xed\x9a\x9d \x9e\x6c\x75\x9d\x6f\x75\xe8\x6b\xfd \x6b\xf9\xf2", 1250), "WWWWWWWWWWWWWWWWWWWW"};
    int inked = 0;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        QImage large(600, 240, QImage::Format_RGB32), small(120, 60, QImage::Format_RGB32);
        large.fill(Qt::white);
        small.fill(Qt::white);
        const int windowX = int(random() % 480), windowY = int(random() % 180);
        const int scale = 300 + int(random() % 2000);
        const int originX = int(random() % 200), originY = int(random() % 100);
        TFont font;
        font.Name = faces[random() % 4];
        font.Height = -(6 + int(random() % 40));
        font.Style = TFontStyles(random() % 4);
        font.Color = clBlack;
        QtCanvas big(large), part(small);
        for (QtCanvas* canvas : {&big, &part}) {
            canvas->SetMapMode(MM_ANISOTROPIC);
            canvas->SetWindowExtEx(1000, 1000);
            canvas->SetViewportExtEx(scale, scale);
            canvas->Font() = font;
            canvas->Brush().Style = bsClear;
        }
        big.SetViewportOrgEx(originX, originY);
        part.SetViewportOrgEx(originX - windowX, originY - windowY);
        for (int line = 0; line < 8; ++line) {
            const std::string& text = texts[random() % 4];
            const int x = int(random() % 1200) - 400, y = int(random() % 900) - 200;
            big.TextOut(x, y, text);
            part.TextOut(x, y, text);
        }
        big.EndPaint();
        part.EndPaint();
        const QImage window = large.copy(windowX, windowY, 120, 60);
        EXPECT_TRUE(window == small);
        bool anyInk = false;
        for (int y = 0; y < 60 && !anyInk; ++y)
            for (int x = 0; x < 120 && !anyInk; ++x)
                anyInk = small.pixel(x, y) != qRgb(255, 255, 255);
        inked += anyInk;
    }
    EXPECT_GT(inked, 20);
}
