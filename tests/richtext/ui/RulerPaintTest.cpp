/*
 * Paints rulers into images and compares single pixels or whole glyphs with the expected ones;
 * where text matters, it paints to a recording canvas and reads the labels from its log. Each test
 * builds its own ruler, widens it, sets values, paints, and then reads both the picture and the
 * positions that painting computed. A change to the ruler shows only after another paint. The
 * tests share the layout of a page that starts at pixel 10 with its margins at 106 and 730, and
 * shift the indent marks away when they would cover what is examined.
 */
#include "richtext/ui/Ruler.h"

#include "platform/RecordingCanvas.h"
#include "RulerTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

using Points = std::set<std::pair<int, int>>;

const qv::TColor Black = qv::clBlack;

// A ruler wide enough to show the whole page: margins at 106 and 730, the indent marks of a
// plain paragraph at 102 (box, first-line, hanging) and 726 (right).
void Widen(TCustomRuler& ruler, int height = 25)
{
    ruler.Resize(900, height);
    ruler.SetParentBackground(false);
}

// The black pixels of the image within a rectangle, relative to its top-left corner or to the
// origin given.
Points BlackIn(const QImage& image, const qv::TRect& r, std::optional<qv::TPoint> origin = std::nullopt)
{
    // A separate origin lets the rectangle be larger than the glyph, so that stray pixels around
    // it appear in the set, some with negative coordinates, and make a comparison fail.
    const qv::TPoint o = origin.value_or(qv::TPoint{r.Left, r.Top});
    Points points;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (Pixel(image, x, y) == Black)
                points.insert({x - o.X, y - o.Y});
    return points;
}

// The texts the scale writes, in order.
std::vector<std::string> ScaleTexts(TCustomRuler& ruler)
{
    qv::RecordingCanvas canvas(ruler.Width(), ruler.Height());
    ruler.Paint(canvas);
    std::vector<std::string> texts;
    for (const std::string& line : canvas.Log()) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        // A label is what stands between the first and the last quote of a log line. Font lines
        // are skipped, so that quoted text in them is not taken for a label, and so are lines with
        // fewer than two quotes.
        if (line.rfind("Font", 0) != 0 && open != std::string::npos && open != close)
            texts.push_back(line.substr(open + 1, close - open - 1));
    }
    return texts;
}

// A pixel's offset from a glyph's corner and the colour it must have.
struct Probe {
    int x, y;
    qv::TColor color;
};

void ExpectPixels(const QImage& image, int originX, int originY, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << "at +" << p.x << ",+" << p.y);
        // The expected colours may be system colours, so they are resolved to RGB before they are
        // compared with a pixel.
        EXPECT_EQ(Pixel(image, originX + p.x, originY + p.y), Rgb(p.color));
    }
}

}

TEST(RulerPaint, IndentMarksAndLevelButtonsHaveTheirGlyphs)
{
    const qv::TColor face = qv::clBtnFace, white = qv::clWhite, shadow = qv::clBtnShadow;
    // Both runs probe the same pixels. Only those at the inner right or lower edge, such as +7,+3,
    // change from the face colour to the shadow colour with the option on.
    for (bool extraShadow : {false, true}) {
        SCOPED_TRACE(extraShadow ? "extra shadow" : "plain");
        TRuler ruler;
        Widen(ruler);
        if (extraShadow)
            ruler.IndentSettings().SetOptions(DefaultIndentOptions | ioExtraShadow);
        // The level buttons are drawn beside the box only with the list editor active. They are 8
        // pixels to either side of it, at 102 - 8 = 94 and 102 + 8 = 110.
        ruler.ListEditor().SetActive(true);
        QImage image = PaintRuler(ruler);
        EXPECT_EQ(ruler.IndentLeft(itBoth), 102);
        EXPECT_EQ(ruler.IndentLeft(itRight), 726);
        EXPECT_EQ(ruler.IndentTop(itFirst), 0);
        EXPECT_EQ(ruler.IndentTop(itLeft), 11);
        EXPECT_EQ(ruler.IndentTop(itBoth), 18);
        // First-line mark (code 2), pointing down.
        ExpectPixels(image, 102, 0, {{0, 0, Black}, {3, 5, white}, {1, 2, white},
                                        {4, 3, face}, {7, 3, extraShadow ? shadow : face}});
        // Hanging mark (code 1) and right-indent mark (code 1), pointing up.
        for (int x : {102, 726})
            ExpectPixels(image, x, 11, {{4, 0, Black}, {3, 2, white}, {1, 5, white}, {4, 5, face},
                                           {7, 5, extraShadow ? shadow : face}});
        // Left-indent box (code 3).
        ExpectPixels(image, 102, 18, {{0, 0, Black}, {8, 6, Black}, {1, 3, white}, {4, 1, white}, {4, 3, face},
                                         {7, 3, extraShadow ? shadow : face}});
        // Level buttons of the first kind (codes 4 and 6) beside the box.
        ExpectPixels(image, 94, 18, {{2, 3, Black}, {4, 2, white}, {6, 3, face}});
        ExpectPixels(image, 110, 18, {{6, 3, Black}, {1, 3, white}, {3, 3, face}});

        // The second kind (codes 5 and 7): boxes with arrows drawn in black.
        ruler.ListEditor().SetLevelGraphic(lgType2);
        image = PaintRuler(ruler);
        ExpectPixels(image, 94, 18, {{0, 0, Black}, {6, 3, Black}, {4, 5, Black}, {3, 4, Black}, {7, 3, extraShadow ? shadow : face}});
        ExpectPixels(image, 110, 18, {{0, 0, Black}, {3, 3, Black}, {4, 5, Black}, {5, 4, Black}, {7, 3, extraShadow ? shadow : face}});
    }
}

TEST(RulerPaint, HiddenMarksAreNotDrawnButKeepTheirPlace)
{
    TRuler ruler;
    Widen(ruler);
    // The first-line mark stands at 3 cm, 113 pixels after the margin, and the hanging mark at 3 +
    // 2 = 5 cm, 189 pixels after it. The options then name only the first-line mark, so the other
    // one must still have a position but leave the background untouched.
    ruler.SetFirstIndent(3);
    ruler.SetLeftIndent(2);
    ruler.IndentSettings().SetOptions(ioShowFirstIndent);
    const QImage image = PaintRuler(ruler);
    // The hanging mark's tip would be at 5 cm.
    EXPECT_EQ(ruler.IndentLeft(itLeft), 106 + 189 - 4);
    EXPECT_EQ(Pixel(image, 106 + 189, 11), Rgb(qv::clWindow));
    EXPECT_EQ(Pixel(image, 106 + 113 - 4, 0), Black);
}

TEST(RulerPaint, TabGlyphsPerAlignmentMirrorInRightToLeftMode)
{
    // Lines without their end pixel, from the glyph's origin.
    const std::map<TTabAlign, Points> glyphs = {
        {taLeftAlign, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {1, 0},
                          {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
        {taRightAlign, {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {4, 5}, {3, 5}, {2, 5}, {1, 5}, {0, 5}, {4, 0},
                           {4, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}}},
        {taCenterAlign, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {0, 4}, {1, 4}, {2, 4}, {3, 4},
                            {4, 4}, {5, 4}, {6, 4}, {7, 4}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        {taDecimalAlign, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {0, 4}, {1, 4}, {2, 4}, {3, 4},
                             {4, 4}, {5, 4}, {6, 4}, {7, 4}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 1}, {4, 2}, {4, 3},
                             {6, 1}, {7, 1}, {6, 2}, {7, 2}}},
        {taWordBarAlign, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
    };
    // The tab stop's place within the glyph, by alignment.
    const std::map<TTabAlign, int> anchors = {
        {taLeftAlign, 0}, {taCenterAlign, 3}, {taRightAlign, 4}, {taDecimalAlign, 3}, {taWordBarAlign, 3}};
    for (TTabAlign align : {taLeftAlign, taCenterAlign, taRightAlign, taDecimalAlign, taWordBarAlign}) {
        SCOPED_TRACE(int(align));
        // A tall ruler keeps the scale's numbers and ticks away from the tab glyphs' rows.
        auto paintWithTab = [align](TRuler& ruler, TBiDiModeRuler direction) {
            Widen(ruler, 60);
            ruler.SetBiDiModeRuler(direction);
            ruler.TabSettings().SetOptions(DefaultTabOptions | toAdvancedTabs);
            ruler.Tabs().Add().SetPosition(5);
            ruler.Tabs()[0].SetAlign(align);
            return PaintRuler(ruler);
        };
        TRuler ltr;
        const QImage left = paintWithTab(ltr, bmLeftToRight);
        const TTab& tab = ltr.Tabs()[0];
        // The glyph starts 15 pixels above the ruler's lower edge, here in row 45.
        EXPECT_EQ(tab.Top, 60 - 7 - 8);
        EXPECT_EQ(tab.Left + anchors.at(align), 106 + ltr.Px(5));
        // Wider than any glyph by at least 3 pixels on each side, so that anything drawn beside
        // the glyph is found too.
        const qv::TRect around{tab.Left - 3, tab.Top, tab.Left + 11, tab.Top + 7};
        EXPECT_EQ(BlackIn(left, around, qv::TPoint{tab.Left, tab.Top}), glyphs.at(align));

        // Right to left: the glyph of the swapped alignment, one pixel further left, at the
        // mirrored place.
        TRuler rtl;
        const QImage right = paintWithTab(rtl, bmRightToLeft);
        const TTab& mirrored = rtl.Tabs()[0];
        const TTabAlign effective = rtl.EffectiveTabAlign(align);
        // Pixel x mirrors to 899 - x in a ruler 900 wide, so the stop at 295 comes to 604. A left
        // tab turns into a right one with its edge at 604 - 4 = 600.
        EXPECT_EQ(mirrored.Left + anchors.at(effective), 899 - (106 + ltr.Px(5)));
        const qv::TRect mirroredAround{mirrored.Left - 4, mirrored.Top, mirrored.Left + 10, mirrored.Top + 7};
        // The shift by one pixel makes the mirror exact. The left tab's glyph covers 295 to 300,
        // which mirrors to 599 to 604, while a glyph drawn from 600 would end at 605.
        EXPECT_EQ(BlackIn(right, mirroredAround, qv::TPoint{mirrored.Left - 1, mirrored.Top}), glyphs.at(effective));
        if (align == taDecimalAlign)
            continue; // its decimal point stays on the right
        // Compares the two pictures pixel by pixel, independently of the glyph tables above, so a
        // mistake in a table cannot hide a failed mirror.
        for (int y = tab.Top; y < tab.Top + 7; ++y)
            for (int x = tab.Left - 3; x < tab.Left + 11; ++x)
                ASSERT_EQ(Pixel(right, 899 - x, y) == Black, Pixel(left, x, y) == Black) << x << "," << y;
    }
}

TEST(RulerPaint, TableMarkersShowBordersAndColumns)
{
    const qv::TColor face = qv::clBtnFace, fore = qv::clBtnShadow;
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "raised");
        TRuler ruler;
        Widen(ruler);
        ruler.SetFlat(flat);
        TRulerTableEditor& table = ruler.TableEditor();
        // The left border's marker starts at 6 and its middle is at 10, the page's edge: an
        // absolute table position does not count from the margin.
        table.SetTablePosition(tpAbsolute);
        table.SetTableWidth(6);
        for (int i = 0; i < 3; ++i)
            table.Cells().Add().SetCellWidth(2);
        table.SetActive(true);
        // The caret cell's indent marks away from the markers.
        table.SetFirstIndent(0.5);
        table.SetRightIndent(0.5);
        const QImage image = PaintRuler(ruler);
        EXPECT_EQ(table.BorderPosition(btLeft), 6);
        EXPECT_EQ(table.Cells()[0].Position, 6 + 75);
        // A cell's position is that of the border at its right side, so the first two cells give
        // the inner borders at 81 and 157. The table's right border is asked for separately.
        EXPECT_EQ(table.Cells()[1].Position, 6 + 151);
        EXPECT_EQ(table.BorderPosition(btRight), 6 + 227);
        // A column border: two brackets; an outer border: rows of three dots.
        for (int column : {81, 157})
            ExpectPixels(image, column, 0, {{2, 5, fore}, {3, 5, fore}, {3, 8, fore}, {4, 8, face}, {6, 5, fore}, {5, 8, fore}});
        for (int border : {6, 233})
            ExpectPixels(image, border, 0, {{2, 3, fore}, {3, 3, face}, {4, 3, fore}, {6, 5, fore}, {5, 5, face}});
        // The brackets and dots are the same in both styles; the frame tells them apart. A flat
        // marker shows the plain face colour at its left edge, where a raised one has a black
        // outline with a white highlight inside.
        if (flat) {
            EXPECT_EQ(Pixel(image, 81, 4), Rgb(face));
            EXPECT_NE(Pixel(image, 81, 0), Rgb(face));
        } else {
            ExpectPixels(image, 81, 0, {{0, 0, Black}, {8, 18, Black}, {3, 1, qv::clWhite}, {1, 10, qv::clWhite}});
        }
    }
}

TEST(RulerPaint, MarginGripsStraddleTheMarginEdge)
{
    // A tall ruler with the indent marks away from the margins: row 40 shows only the margin
    // areas and their grips.
    TRuler ruler;
    Widen(ruler, 60);
    ruler.SetFirstIndent(5);
    ruler.SetRightIndent(5);
    QImage image = PaintRuler(ruler);
    EXPECT_EQ(ruler.MarginPosition(mtLeft), 106);
    EXPECT_EQ(ruler.MarginPosition(mtRight), 730);
    const qv::TColor margin = Rgb(qv::clInfoBk), grip = Rgb(qv::clBtnShadow);
    EXPECT_EQ(Pixel(image, 103, 40), margin);
    // The grip is five pixels wide, the margin's own pixel and two on either side: 104 to 108
    // around 106. The pixels just outside are checked as well, so a wider grip would fail.
    for (int x = 104; x < 109; ++x)
        EXPECT_EQ(Pixel(image, x, 40), grip) << x;
    EXPECT_EQ(Pixel(image, 109, 40), Rgb(qv::clWindow));
    EXPECT_EQ(Pixel(image, 727, 40), Rgb(qv::clWindow));
    for (int x = 728; x < 733; ++x)
        EXPECT_EQ(Pixel(image, x, 40), grip) << x;
    EXPECT_EQ(Pixel(image, 733, 40), margin);

    // A grip in the margin's own colour is not drawn at all. Otherwise the page's side of it, at
    // 107, would show the margin colour instead of the window colour.
    ruler.MarginSettings().SetGripColor(qv::clInfoBk);
    image = PaintRuler(ruler);
    EXPECT_EQ(Pixel(image, 105, 40), margin);
    EXPECT_EQ(Pixel(image, 107, 40), Rgb(qv::clWindow));
}

TEST(RulerPaint, NumbersAtMarginGripsCanBeLeftOut)
{
    // A left margin of 2 cm puts its grip on the number 2.
    TRuler ruler;
    Widen(ruler);
    ruler.SetLeftMargin(2);
    // Moves the marks off the margin, since their black outlines would count as part of the
    // number.
    ruler.SetFirstIndent(5);
    // 2 cm are 76 pixels, so the number is centred at 86, in the middle of this rectangle.
    const qv::TRect label{80, 0, 93, 18};
    EXPECT_FALSE(BlackIn(PaintRuler(ruler), label).empty());
    ruler.SetOptions(roSuppressScaleAtMarginGrips);
    EXPECT_TRUE(BlackIn(PaintRuler(ruler), label).empty());
    // The number under the grip is left out of the sequence and the others keep their values, so 3
    // follows 1.
    EXPECT_EQ(ScaleTexts(ruler)[0], "1");
    EXPECT_EQ(ScaleTexts(ruler)[1], "3");
}

TEST(RulerPaint, ScaleNumbersAndTicksFollowTheZoom)
{
    TRuler ruler;
    Widen(ruler);
    // Tick rows from the height of the digits.
    int h;
    {
        // The image is only there to give the canvas something to measure with, so its size does
        // not matter.
        QImage probe(10, 10, QImage::Format_ARGB32);
        qv::QtCanvas canvas(probe);
        canvas.SetFont(ruler.Font().Font());
        h = canvas.TextHeight("0123456789");
    }
    // The scale's area is the ruler's height of 25 less 7. Ticks are centred in it, a third of the
    // digits' height for long ones and a fifth for short ones, in whole pixels.
    const int bottom = 18;
    const int longTop = (bottom - h / 3 - 2) / 2 + 2, longLength = h / 3;
    const int shortTop = (bottom - (h / 5 + 2)) / 2 + 2, shortLength = h / 5;
    // With a length of 0 the loops over the short ticks would run no checks and the test would
    // pass without having looked at anything.
    ASSERT_GT(shortLength, 0);

    // At 50 % only every second number is written, while at 200 % the step stays at one
    // centimetre.
    struct Case {
        int zoom;
        std::vector<std::string> labels;
    } cases[] = {{100, {"1", "2", "3", "4"}}, {50, {"2", "4", "6", "8"}}, {200, {"1", "2", "3", "4"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        ruler.SetZoom(c.zoom);
        const std::vector<std::string> texts = ScaleTexts(ruler);
        ASSERT_GE(texts.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4), c.labels);

        // Around the first half mark: a long tick at it and short ones a quarter (at 50 %: half) a
        // centimetre away, nothing between.
        const QImage image = PaintRuler(ruler);
        // The half mark lies midway to the first number. At 100 % that is 0.5 cm, about 19 pixels,
        // plus 10 for the page's start; at 50 % the first number is 2, so the middle is at 1 cm
        // and comes to the same pixel.
        const int q = ruler.ZoomPixels(96 * (c.zoom < 100 ? 2 : 1) * 0.5 / 2.54) + 10;
        const int d = ruler.ZoomPixels((c.zoom < 100 ? 0.5 : 0.25) * 96 / 2.54);
        for (int y = longTop; y < longTop + longLength; ++y)
            EXPECT_EQ(Pixel(image, q, y), Black) << y;
        for (int x : {q - d, q + d}) {
            for (int y = shortTop; y < shortTop + shortLength; ++y)
                EXPECT_EQ(Pixel(image, x, y), Black) << x << "," << y;
            // The pixel below a short tick must not be black, which proves that it is not a long
            // one.
            EXPECT_NE(Pixel(image, x, shortTop + shortLength), Black);
        }
        EXPECT_TRUE(BlackIn(image, qv::TRect{q + 2, longTop, q + d - 1, longTop + longLength}).empty());
    }
}

TEST(RulerPaint, DefaultTabMarksStartAfterTheHangingPositionAndTinyStepsDrawNone)
{
    TRuler ruler;
    Widen(ruler);
    ruler.SetDefaultTabWidth(1.27);
    // The hanging position is 3 cm, or 113 pixels, from the margin. The second step at 96 pixels
    // comes before it and gets no mark; the third at 144 is the first one drawn, one pixel wide.
    ruler.SetLeftIndent(3);
    const qv::TColor shadow = Rgb(qv::clBtnShadow);
    QImage image = PaintRuler(ruler);
    // Every 1.27 cm (48 pixels) from the start margin, after the hanging position (3 cm).
    const int start = 106;
    EXPECT_NE(Pixel(image, start + 96, 16), shadow);
    EXPECT_EQ(Pixel(image, start + 144, 16), shadow);
    EXPECT_EQ(Pixel(image, start + 144, 17), shadow);
    EXPECT_NE(Pixel(image, start + 145, 16), shadow);

    // A step below one pixel would not end for a long time; it draws nothing.
    ruler.SetDefaultTabWidth(1e-12);
    image = PaintRuler(ruler);
    for (int x = start; x < 700; ++x)
        ASSERT_NE(Pixel(image, x, 16), shadow) << x;
}

TEST(RulerPaint, ExtremeValuesFromADocumentPaintWithinThePixelRange)
{
    TRuler ruler;
    Widen(ruler);
    // Converting such values straight to int would be undefined in C++, so they have to be limited
    // while they are still floating-point numbers.
    ruler.SetPageWidth(1e15);
    ruler.SetRightMargin(1e14);
    ruler.Tabs().Add().SetPosition(1e300);
    ruler.Tabs().Add().SetPosition(-1e300);
    ruler.SetDefaultTabWidth(1e200);
    PaintRuler(ruler);
    // Positions are cut to 2^28 pixels either way before the margin's 106 is added. The tab added
    // second comes first here, since the list is ordered by position.
    EXPECT_EQ(ruler.Tabs()[0].Left, -(1 << 28) + 106);
    EXPECT_EQ(ruler.Tabs()[1].Left, (1 << 28) + 106);
    EXPECT_GT(ruler.MarginPosition(mtRight), 1 << 20);
}

TEST(RulerPaint, BackgroundEventCanTakeOverTheBackground)
{
    TRuler ruler;
    Widen(ruler);
    ruler.SetColor(qv::clRed);
    // Pixel 1 lies before the page's start at 10, where only the background is painted.
    EXPECT_EQ(Pixel(PaintRuler(ruler), 1, 1), Rgb(qv::clRed));
    // The handler refuses the default drawing and paints nothing itself, so the red must be gone
    // from the same pixel.
    ruler.OnBeforeDrawBackground = [](TCustomRuler&, qv::Canvas&, const qv::TRect& rect, bool& defaultDraw) {
        EXPECT_EQ(rect, (qv::TRect{0, 0, 900, 25}));
        defaultDraw = false;
    };
    EXPECT_EQ(Pixel(PaintRuler(ruler), 1, 1), qv::clWhite);
}

TEST(RulerPaint, ScaleRelativeToTheMarginCountsOutwardFromIt)
{
    TRuler ruler;
    Widen(ruler);
    // Without the option the first number stands one centimetre after the page's edge.
    std::vector<std::string> texts = ScaleTexts(ruler);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), (std::vector<std::string>{"1", "2", "3"}));

    ruler.SetOptions(roScaleRelativeToMargin);
    qv::RecordingCanvas canvas(ruler.Width(), ruler.Height());
    ruler.Paint(canvas);
    std::vector<std::pair<std::string, int>> labels;
    for (const std::string& line : canvas.Log()) {
        const size_t open = line.find('"');
        if (line.rfind("Font", 0) == 0 || open == std::string::npos)
            continue;
        const std::string text = line.substr(open + 1, line.rfind('"') - open - 1);
        // The number after the first space of the log line is the text's left edge. Half the
        // text's width is added to get its centre, because labels are centred on their marks
        // whatever their width.
        const int x = std::stoi(line.substr(line.find(' ') + 1));
        labels.emplace_back(text, x + canvas.TextWidth(text) / 2);
    }
    ASSERT_GE(labels.size(), 5u);
    const std::vector<std::pair<std::string, int>> first(labels.begin(), labels.begin() + 5);
    // Zero stands on the margin at 106 and the numbers grow to both sides in steps of 38 pixels:
    // 68 and 30 to the left, 144 and 182 to the right.
    EXPECT_EQ(first, (std::vector<std::pair<std::string, int>>{{"2", 30}, {"1", 68}, {"0", 106}, {"1", 144}, {"2", 182}}));
}

TEST(RulerPaint, GhostMarksStayWhereTheDragStarted)
{
    TRuler ruler;
    Widen(ruler);
    ruler.SetOptions(roItemsShowLastPos);
    // The first paint gives the marks their places; without it the press below would have nothing
    // to hit.
    PaintRuler(ruler);
    ruler.MouseDown(RulerLeftButton, 0, 104, 3);
    ruler.MouseMove(0, 204, 3);
    QImage image = PaintRuler(ruler);
    // The pointer moved 100 pixels, and so did the mark, from 102 to 202. The ghost stays behind
    // at 102, with a shadow-coloured outline instead of a black one.
    EXPECT_EQ(ruler.IndentLeft(itFirst), 202);
    EXPECT_EQ(Pixel(image, 202, 0), Black);
    EXPECT_EQ(Pixel(image, 102, 0), Rgb(qv::clBtnShadow));
    EXPECT_EQ(Pixel(image, 104, 1), Rgb(qv::clBtnFace)); // a ghost has no highlight
    ruler.MouseUp(RulerLeftButton, 0, 204, 3);
    image = PaintRuler(ruler);
    // The release ends the ghost, and the next paint no longer shows its outline at the old place.
    EXPECT_EQ(ruler.GhostGraphic(itFirst), 0);
    EXPECT_NE(Pixel(image, 102, 0), Rgb(qv::clBtnShadow));
}
