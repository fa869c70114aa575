/*
 * Checks the small drawing types and conversions on plain values, with nothing painted: colours,
 * font heights, face and charset mapping, rectangles, regions and ANSI text. Each test builds its
 * own data and shares no state with the others. The larger ones walk a local table of cases, where
 * SCOPED_TRACE makes a failure name its row and EXPECT lets the remaining rows still run.
 */
#include "platform/Canvas.h"
#include "platform/Graphics.h"
#include "platform/QtConvert.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(Graphics, ColorsResolveToRgb)
{
    struct Case {
        TColor color;
        TColor rgb;
    } cases[] = {
        {clRed, RGB(255, 0, 0)},
        {clBlue, RGB(0, 0, 255)},
        {clWindow, clWhite},
        {clWindowText, clBlack},
        {clBtnFace, RGB(212, 208, 200)},
        {clBtnShadow, clGray},
        {clHighlight, RGB(10, 36, 106)},
        {clInfoBk, RGB(255, 255, 225)},
        {SystemColor(200), clBlack}, // beyond the table
        {clNone, clWhite},
        {clDefault, clBlack},
        {TColor(0x02123456), 0x123456}, // a palette-relative colour loses its flag byte
    };
    for (const Case& c : cases) {
        // Labels the row with the unresolved colour, since two rows can resolve to the same RGB
        // value.
        SCOPED_TRACE(ColorToString(c.color));
        EXPECT_EQ(ColorToRGB(c.color), c.rgb);
    }
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_EQ(clBtnFace, TColor(0xFF00000F));
    EXPECT_LT(clBtnFace, 0); // stored as the signed value -16777201
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    // Red sits in the lowest byte, so RGB(1, 2, 3) is 0x030201 and the hex text shows blue first.
    EXPECT_EQ(ColorToString(RGB(1, 2, 3)), "$00030201");
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(FromQColor(QColor(0, 128, 0)), clGreen);
}

TEST(Graphics, FontSizeAndHeightFollowTheResolution)
{
    TFont font;
    EXPECT_EQ(font.GetSize(), 8);
    font.SetSize(9);
    // Height is minus size times PixelsPerInch over 72: 9 * 96 / 72 = 12. The minus sign marks a
    // character height, as opposed to a cell height.
    EXPECT_EQ(font.Height, -12);
    font.SetSize(10);
    EXPECT_EQ(font.Height, -13); // 13.33 rounded
    // Going back, 13 * 72 / 96 is 9.75, so the size must be rounded too; cutting it off would give
    // 9.
    EXPECT_EQ(font.GetSize(), 10);
    font.PixelsPerInch = 600;
    font.SetSize(12);
    // 12 * 600 / 72 = 100: the height follows the resolution set just before, not the default of
    // 96.
    EXPECT_EQ(font.Height, -100);
    font.Height = 20; // a cell height gives a negative size
    EXPECT_LT(font.GetSize(), 0);
    font.Style = fsBold | fsItalic;
    EXPECT_EQ(font.Weight(), 700);
    EXPECT_TRUE(font.IsItalic());
}

TEST(Graphics, WindowsFacesMapToLinuxFamilies)
{
    struct Case {
        const char* face;
        const char* family;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"MS Sans Serif", "DejaVu Sans"},
        {"Tahoma", "DejaVu Sans"},
        {"Symbol", "DejaVu Sans"},
        {"WINGDINGS", "DejaVu Sans"},
        {"DejaVu Serif", "DejaVu Serif"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // Lookup ignores case ("arial", "WINGDINGS"), while a name without a mapping, such as
        // "DejaVu Serif", and the empty name come back unchanged.
        EXPECT_EQ(MapFaceName(c.face), c.family);
    }
}

TEST(Graphics, SymbolFacesShowTheirCharactersAsUnicode)
{
    struct Case {
        SymbolFace face;
        unsigned char code;
        char16_t shown;
    } cases[] = {
        {SymbolFace::Symbol, 0xB7, u'\u2022'}, // the bullet of bulleted lists
        {SymbolFace::Symbol, 'a', u'\u03B1'},
        {SymbolFace::Symbol, 'W', u'\u03A9'},
        {SymbolFace::Symbol, 0xA5, u'\u221E'},
        {SymbolFace::Symbol, 0xF0, u'\u20AC'},
        {SymbolFace::Symbol, '1', u'1'},
        {SymbolFace::Wingdings, 0xA7, u'\u25AA'}, // 9642, the small square bullet
        {SymbolFace::Wingdings, 'l', u'\u25CF'},  // 9679
        {SymbolFace::Wingdings, 'v', u'\u25C6'},  // 9670
        {SymbolFace::Wingdings, 0xFD, u'\u25A1'}, // 9633
        {SymbolFace::Wingdings, 0x85, u'5'},       // code - 80
        {SymbolFace::Wingdings, 'A', u'\u2022'},  // no entry: a bullet
        {SymbolFace::Wingdings, ' ', u' '},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; an unsigned char would be printed as a raw
        // character.
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(SymbolFaceCharToUnicode(c.face, c.code), c.shown);
    }
    // Drawn, the check mark and cross of the bullet choices are themselves; written, bullets.
    EXPECT_EQ(SymbolFaceGlyph(SymbolFace::Wingdings, 0xFC), u'\u2714');
    // The same code gives different results in the two functions, so a change to the drawn glyph
    // must not leak into the converted text.
    EXPECT_EQ(SymbolFaceCharToUnicode(SymbolFace::Wingdings, 0xFC), u'\u2022');
    EXPECT_EQ(SymbolFaceGlyph(SymbolFace::Symbol, 'W'), u'\u03A9');
    EXPECT_EQ(SymbolFaceOf("symbol"), SymbolFace::Symbol);
    EXPECT_EQ(SymbolFaceOf("Arial"), SymbolFace::None);
}

TEST(Graphics, CharsetsGiveTheirCodePages)
{
    EXPECT_EQ(FontCharsetCodePage(EASTEUROPE_CHARSET), 1250u);
    EXPECT_EQ(FontCharsetCodePage(RUSSIAN_CHARSET), 1251u);
    EXPECT_EQ(FontCharsetCodePage(ANSI_CHARSET), 1252u);
    EXPECT_EQ(FontCharsetCodePage(SHIFTJIS_CHARSET), 932u);
    EXPECT_EQ(FontCharsetCodePage(DEFAULT_CHARSET), 1250u); // the ANSI code page
    // An unknown charset falls back to the same code page as DEFAULT_CHARSET.
    EXPECT_EQ(FontCharsetCodePage(99), 1250u);
}

TEST(Graphics, RectanglesAndRegions)
{
    // The expected rectangle needs its own parentheses, because the macro would otherwise split
    // its arguments at the commas inside the braces.
    EXPECT_EQ(IntersectRect(TRect{0, 0, 10, 10}, TRect{5, 5, 20, 20}), (TRect{5, 5, 10, 10}));
    EXPECT_EQ(IntersectRect(TRect{0, 0, 10, 10}, TRect{10, 0, 20, 10}), TRect{}); // edges do not meet
    // An empty rectangle adds nothing to a union; counted as a point at the origin, it would
    // stretch the result to (0, 0, 3, 4).
    EXPECT_EQ(UnionRect(TRect{}, TRect{1, 2, 3, 4}), (TRect{1, 2, 3, 4}));
    // The last two arguments are a width and a height: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(Bounds(1, 2, 3, 4), (TRect{1, 2, 4, 6}));
    // The right edge is exclusive, so x = 10 already lies outside a box that ends at 10.
    EXPECT_FALSE((TRect{0, 0, 10, 10}).Contains(10, 5));
    EXPECT_EQ(ToQRect(TRect{1, 2, 11, 7}), QRect(1, 2, 10, 5));
    EXPECT_EQ(FromQRect(QRect(1, 2, 10, 5)), (TRect{1, 2, 11, 7}));

    TRegion region(TRect{0, 0, 10, 10});
    region.Unite(TRect{5, 5, 15, 15}); // overlapping: stored without overlap
    int area = 0;
    for (const TRect& r : region.Rects())
        area += r.Width() * r.Height();
    // The squares share (5, 5)-(10, 10), 25 pixels. Rectangles stored with the overlap would add
    // up to 200 instead of 175.
    EXPECT_EQ(area, 100 + 100 - 25);
    EXPECT_TRUE(region.Contains(12, 12));
    EXPECT_FALSE(region.Contains(12, 2));
    region.Subtract(TRect{0, 0, 15, 8});
    EXPECT_FALSE(region.Contains(1, 1));
    EXPECT_TRUE(region.Contains(6, 9));
    // Everything above y = 8 is gone, leaving (0, 8)-(10, 10) from the first square and (5,
    // 8)-(15, 15) from the second.
    EXPECT_EQ(region.Bounds(), (TRect{0, 8, 15, 15}));
    region.Intersect(TRect{100, 100, 110, 110});
    EXPECT_TRUE(region.IsEmpty());
}

TEST(Graphics, AnsiWidgetTextsPassThroughTheCodePage)
{
    // The literal is split after \xE8 because the e that follows is a hex digit and would be read
    // as part of the escape.
    const std::string ansi = "\xE8" "esk\xFD"; // "český" in Windows-1250
    EXPECT_EQ(AnsiToQString(ansi), QString::fromUtf8("český"));
    EXPECT_EQ(QStringToAnsi(QString::fromUtf8("český")), ansi);
    // A character the code page lacks becomes a question mark and is not dropped.
    EXPECT_EQ(QStringToAnsi(QString::fromUtf8("日")), "?");
}
