/*
 * Checks how text styles turn into canvas calls and, at the end, into pixels. The fixture shares a
 * style sheet and a canvas that logs calls as text; a typical check selects a style, clears the
 * log, draws, and compares the lines that start with a given word. Because the log keeps growing,
 * it must be cleared between two draws that are compared by the same word. The tests on real fonts
 * use Qt canvases instead, and compare rendered images or caret positions, since fixed metrics
 * cannot show font fallback, joining or reordering.
 */
#include "richtext/core/RVStyle.h"

#include "platform/Bitmap.h"
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVWordPaint.h"
#include "RVTestSupport.h"
#include "support/ShapedText.h"

#include <gtest/gtest.h>

// Drawing text styles on the recording canvas. Its fixed metrics give Arial 10 points at 96
// pixels per inch a cell of 13 pixels and 7 pixels per character.
class RVStyleRender : public testing::Test {
protected:
    // Puts a style on the canvas as a caller would before drawing, then empties the log so that
    // the expectations see just what the drawing itself does.
    void Select(int styleNo, TRVTextDrawStates state = 0, bool printing = false, TRVColorMode mode = rvcmColor)
    {
        // Font first, colours second: the colour step also touches the font, for example to add a
        // hover underline, so it has to work on the font already chosen.
        sheet.ApplyStyle(canvas, styleNo, rvbdUnspecified, false, nullptr, false);
        sheet.ApplyStyleColor(canvas, styleNo, state, printing, mode);
        canvas.Clear();
    }
    // Draws at 10,20 in a box 16 pixels high. The width includes spaceBefore, so a text that
    // should fill 73 pixels after a space of 5 is passed as 5 + 73.
    void DrawText(const std::string& s, int styleNo, int spaceBefore, int width, TRVTextDrawStates state = 0,
        bool printing = false, bool previewCorrection = false)
    {
        sheet.DrawStyleText(s, canvas, 0, 1, styleNo, nullptr, spaceBefore, 10, 20, width, 16, 0, state, printing,
            previewCorrection, rvcmColor, rvbdUnspecified, nullptr);
    }

    TRVStyle sheet;
    qv::RecordingCanvas canvas;
};

TEST_F(RVStyleRender, PrintedTextIsSpreadOverItsBox)
{
    Select(0, 0, true);
    // 10 characters of 7 pixels, 3 pixels narrower than the box: one more pixel after the
    // characters at 2, 4 and 6.
    DrawText("abcdefghij", 0, 5, 5 + 73, 0, true, true);
    // The text starts at 10 + 5 = 15, and the advances add up to 73, the width left after the
    // space before.
    EXPECT_EQ(canvas.Lines("ExtTextOut"), std::vector<std::string>{"ExtTextOut 15,20 \"abcdefghij\" dx=7,7,8,7,8,7,8,7,7,7"});

    canvas.Clear();
    DrawText("abcdefghij", 0, 0, 70, 0, true, true); // already the width of the box
    EXPECT_TRUE(canvas.Lines("ExtTextOut").empty());
    EXPECT_EQ(canvas.Lines("TextOut"), std::vector<std::string>{"TextOut 10,20 \"abcdefghij\""});

    canvas.Clear();
    DrawText("a", 0, 0, 30, 0, true, true); // one character is never positioned
    EXPECT_EQ(canvas.Lines("TextOut"), std::vector<std::string>{"TextOut 10,20 \"a\""});
}

// Each row's advances add up to its box width. For 83 pixels every character gets one more, which
// uses 10 of the 13, and the other 3 go to the same places as in the 73 pixel row. A box that is
// too narrow takes pixels away at those places instead.
TEST_F(RVStyleRender, SpreadingTable)
{
    const struct {
        int boxWidth;
        const char* dx;
    } cases[] = {{70 + 3, "7,7,8,7,8,7,8,7,7,7"}, {70 - 3, "7,7,6,7,6,7,6,7,7,7"}, {70 + 13, "8,8,9,8,9,8,9,8,8,8"},
        {70 + 1, "7,7,7,7,8,7,7,7,7,7"}, {70 + 9, "8,8,8,8,8,8,8,8,8,7"}};
    // One selection serves all rows; only the log has to be emptied for each.
    Select(0, 0, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxWidth);
        canvas.Clear();
        DrawText("abcdefghij", 0, 0, c.boxWidth, 0, true, true);
        EXPECT_EQ(canvas.Lines("ExtTextOut"),
            std::vector<std::string>{std::string("ExtTextOut 10,20 \"abcdefghij\" dx=") + c.dx});
    }
}

TEST_F(RVStyleRender, UnderlineDrawnByCode)
{
    // The underline needs both the font flag and a type or colour of its own to be drawn by code;
    // the flag alone is not what is tested here.
    TFontInfo& style = sheet.TextStyles()[0];
    style.Style = qv::fsUnderline;
    style.UnderlineType = rvutDotted;
    style.UnderlineColor = qv::clRed;
    Select(0);
    // Four characters of 7 pixels fill the 28 pixel box from 10 to 38. The blank is the third, so
    // its dot goes to 10 + 2 x 7 = 24; the dot is as wide as the blank, so centring adds nothing.
    DrawText("ab c", 0, 0, 28, rvtsSpecialCharacters);
    // The font itself does not underline; the dotted line (2 pixels every 4) runs under the box
    // at the outline metrics' underline position.
    EXPECT_EQ(canvas.Lines("Font"), std::vector<std::string>{"Font \"Arial\" -13 clWindowText"});
    // Seven dots start at 10, 14 and so on up to 34; the next would start at 38, the end of the
    // box, and is left out.
    const std::vector<std::string> expected{"FillRect 10,32,12,33", "FillRect 14,32,16,33", "FillRect 18,32,20,33",
        "FillRect 22,32,24,33", "FillRect 26,32,28,33", "FillRect 30,32,32,33", "FillRect 34,32,36,33"};
    EXPECT_EQ(canvas.Lines("FillRect"), expected);
    EXPECT_EQ(canvas.Lines("Brush clRed"), std::vector<std::string>{"Brush clRed bsSolid"});
    // The middle dot of the blank, centred in the blank's width.
    EXPECT_EQ(canvas.Lines("TextOut"), (std::vector<std::string>{"TextOut 10,20 \"ab c\"", "TextOut 24,20 \"\xC2\xB7\""}));
    EXPECT_TRUE(canvas.Font().Style & qv::fsUnderline); // put back afterwards
}

TEST_F(RVStyleRender, UnderlineGeometry)
{
    // All cases run from x 0 to 10 around y 50. A thick line of width 1 becomes a band 2 pixels
    // high, 49 to 51. A double line of width 1 is two plain lines one pixel above and below the
    // centre, while at width 4 it becomes two filled bands of 2 pixels at 45 and 53. The dashed
    // cases show a single dash of 8 pixels, as no second piece fits before 10.
    const struct {
        TRVUnderlineType type;
        int lineWidth;
        std::vector<std::string> lines;
    } cases[] = {
        {rvutNormal, 1, {"MoveTo 0,50", "LineTo 10,50"}},
        {rvutDouble, 1, {"MoveTo 0,49", "LineTo 10,49", "MoveTo 0,51", "LineTo 10,51"}},
        {rvutThick, 1, {"FillRect 0,49,10,51"}},
        {rvutDouble, 4, {"FillRect 0,45,10,47", "FillRect 0,53,10,55"}},
        {rvutDashed, 1, {"FillRect 0,50,8,51"}},
        {rvutThickDotted, 1, {"FillRect 0,49,2,51", "FillRect 4,49,6,51", "FillRect 8,49,10,51"}},
        {rvutDashDotted, 2, {"FillRect 0,49,8,51"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        canvas.Clear();
        TFontInfo::DrawUnderline(canvas, c.type, qv::clBlack, 0, 10, 50, c.lineWidth);
        std::vector<std::string> drawn;
        // The log also holds changes of drawing tools, which are not part of the geometry, so only
        // the shapes are kept.
        for (const std::string& line : canvas.Log())
            if (line.starts_with("MoveTo") || line.starts_with("LineTo") || line.starts_with("FillRect"))
                drawn.push_back(line);
        EXPECT_EQ(drawn, c.lines);
    }
}

TEST_F(RVStyleRender, LinePatternsFromThickness)
{
    // The line runs from x 0 to 13 at y 10. Pattern 1 drops a dot that does not fit whole: at
    // thickness 2 the next one would cover 12 to 14. Patterns 2, 3 and 5 cut their last piece at
    // 13 instead. Pattern 4 repeats every 5 pixels (2 on, 1 off, 1 on, 1 off) and pattern 5 every
    // 7, with a second dot. At thickness 3 pattern 1 changes from squares to ellipses, 6 pixels
    // apart.
    const struct {
        int pattern;
        int thickness;
        std::vector<std::string> lines;
    } cases[] = {
        {1, 2, {"FillRect 0,9,2,11", "FillRect 4,9,6,11", "FillRect 8,9,10,11"}},
        {1, 3, {"Ellipse 0,9,4,13", "Ellipse 6,9,10,13"}},
        {2, 2, {"FillRect 0,9,2,11", "FillRect 4,9,6,11", "FillRect 8,9,10,11", "FillRect 12,9,13,11"}},
        {3, 2, {"FillRect 0,9,4,11", "FillRect 6,9,10,11", "FillRect 12,9,13,11"}},
        {4, 1, {"FillRect 0,10,2,11", "FillRect 3,10,4,11", "FillRect 5,10,7,11", "FillRect 8,10,9,11",
                   "FillRect 10,10,12,11"}},
        {5, 1, {"FillRect 0,10,2,11", "FillRect 3,10,4,11", "FillRect 5,10,6,11", "FillRect 7,10,9,11",
                   "FillRect 10,10,11,11", "FillRect 12,10,13,11"}},
    };
    for (const auto& c : cases) {
        // Both numbers go into the trace, since pattern 1 occurs twice and would not identify the
        // row.
        SCOPED_TRACE(testing::Message() << c.pattern << "/" << c.thickness);
        canvas.Clear();
        DrawLineWithStyle(canvas, qv::clBlue, c.pattern, c.thickness, 0, 13, 10, 0);
        std::vector<std::string> drawn;
        for (const std::string& line : canvas.Log())
            if (line.starts_with("FillRect") || line.starts_with("Ellipse"))
                drawn.push_back(line);
        EXPECT_EQ(drawn, c.lines);
    }
}

TEST_F(RVStyleRender, ReadingOrderAndSpacing)
{
    TFontInfo& style = sheet.TextStyles()[0];
    // Spacing reaches the canvas as character extra only while the style has no reading order of
    // its own; with an explicit order the canvas gets 0, as the next checks show.
    style.CharSpacing = 2;
    sheet.ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    EXPECT_EQ(canvas.GetTextCharacterExtra(), 2);
    style.BiDiMode = rvbdLeftToRight;
    sheet.ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    EXPECT_EQ(canvas.GetTextCharacterExtra(), 0);
    EXPECT_EQ(canvas.GetTextAlign(), qv::TA_LEFT);
    style.BiDiMode = rvbdUnspecified;
    // The style has no order again, so the one passed in by the caller decides.
    sheet.ApplyStyle(canvas, 0, rvbdRightToLeft, false, nullptr, false);
    EXPECT_EQ(canvas.GetTextAlign(), qv::TA_RTLREADING);

    // Printed with character spacing and no explicit order: positioned with the extra added.
    style.BiDiMode = rvbdUnspecified;
    // The call above left right-to-left reading on the canvas, so this part starts again from
    // plain left alignment.
    canvas.SetTextAlign(qv::TA_LEFT);
    Select(0, 0, true);
    // Without the preview correction the text is not stretched to its 30 pixels: the advances are
    // 7 + 2 = 9 each, 27 in all.
    DrawText("abc", 0, 0, 30, 0, true, false);
    EXPECT_EQ(canvas.Lines("ExtTextOut"), std::vector<std::string>{"ExtTextOut 10,20 \"abc\" dx=9,9,9"});
    // The advances already contain the spacing, yet the canvas must end up with its extra of 2 as
    // before, or the next text in this style would lose it.
    EXPECT_EQ(canvas.GetTextCharacterExtra(), 2);
}

TEST_F(RVStyleRender, FontSelection)
{
    TFontInfo& style = sheet.TextStyles()[1];
    style.Size = 12;
    style.FontName = "Times New Roman";
    style.Charset = 238;
    sheet.ApplyStyle(canvas, 1, rvbdUnspecified, false, nullptr, false);
    // 12 points at 96 pixels per inch are 12 x 96 / 72 = 16 pixels. The minus sign, as in Windows
    // fonts, means character height rather than cell height.
    EXPECT_EQ(canvas.Font().Height, -16);
    EXPECT_EQ(canvas.Font().Name, "Times New Roman");
    EXPECT_EQ(canvas.Font().Charset, 238);
    // Bold was not set above; it comes from the sheet's own default for style 1.
    EXPECT_EQ(canvas.Font().Style, qv::fsBold);

    // A resolution set on the collection replaces the canvas's: 12 x 144 / 72 = 24.
    sheet.TextStyles().PixelsPerInch = 144;
    sheet.ApplyStyle(canvas, 1, rvbdUnspecified, true, nullptr, false);
    EXPECT_EQ(canvas.Font().Height, -24);
    // Zero hands the choice back to the canvas, so the heights below are again based on 16 pixels.
    sheet.TextStyles().PixelsPerInch = 0;

    style.SubSuperScriptType = rvsssSubscript;
    sheet.ApplyStyle(canvas, 1, rvbdUnspecified, false, nullptr, false);
    EXPECT_EQ(canvas.Font().Height, -11); // the outline metrics' subscript size: 2 x 16 / 3
    // A size passed by pointer is used as it is, ahead of the size worked out from the metrics.
    const int preset = 5;
    sheet.ApplyStyle(canvas, 1, rvbdUnspecified, false, &preset, false);
    EXPECT_EQ(canvas.Font().Height, -5);
    // The last argument switches the reduction off: the style is still a subscript but gets its
    // full 16 pixels.
    sheet.ApplyStyle(canvas, 1, rvbdUnspecified, false, nullptr, true);
    EXPECT_EQ(canvas.Font().Height, -16);

    style.SubSuperScriptType = rvsssNormal;
    style.CharScale = 50;
    sheet.ApplyStyle(canvas, 1, rvbdUnspecified, false, nullptr, false);
    EXPECT_EQ(canvas.Font().Width, 4); // average width 8 at half scale

    // The handler can replace the default work by clearing doDefault. Style 0 differs from the
    // font now on the canvas in name, size and weight, so an unchanged font proves that nothing
    // was applied.
    bool called = false;
    sheet.OnApplyStyle = [&](TRVStyle&, qv::Canvas&, int, bool& doDefault) {
        called = true;
        doDefault = false;
    };
    const qv::TFont before = canvas.Font();
    sheet.ApplyStyle(canvas, 0, rvbdUnspecified, false, nullptr, false);
    EXPECT_TRUE(called);
    EXPECT_EQ(canvas.Font(), before);
}

TEST_F(RVStyleRender, ColoursPerStateAndMode)
{
    TFontInfo& style = sheet.TextStyles()[1];
    // clNone as the selected text colour means that the text keeps its own colour and only the
    // background shows the selection.
    sheet.SelTextColor = qv::clNone;
    sheet.ApplyStyleColor(canvas, 1, rvtsSelected | rvtsControlFocused, false, rvcmColor);
    EXPECT_EQ(canvas.Font().Color, style.Color);
    EXPECT_EQ(canvas.Brush().Color, qv::clHighlight);
    EXPECT_EQ(canvas.Brush().Style, qv::bsSolid);
    // Without the focus flag another text colour applies, so the clNone set above has no effect
    // here.
    sheet.ApplyStyleColor(canvas, 1, rvtsSelected, false, rvcmColor);
    EXPECT_EQ(canvas.Font().Color, qv::clHighlightText);

    TFontInfo& link = sheet.TextStyles()[4];
    link.HoverEffects = rvheUnderline;
    // With the style's own flags cleared, an underline can only come from the hover effect.
    link.Style = 0;
    sheet.HoverColor = qv::clRed;
    sheet.ApplyStyleColor(canvas, 4, rvtsHover, false, rvcmColor);
    EXPECT_EQ(canvas.Font().Color, qv::clRed);
    EXPECT_TRUE(canvas.Font().Style & qv::fsUnderline);
    EXPECT_EQ(canvas.Brush().Style, qv::bsClear);

    // In black and white the text and its background must stay apart: yellow on navy becomes white
    // on black, navy on yellow black on white. Without a background, white text stays white and
    // any other colour tried here becomes black. rvcmBlackOnWhite drops the background. For a
    // printer, system colours become fixed ones, clBtnFace turning into silver. Grey is weighted:
    // full blue gives about 0.11 x 255 = 28.
    const struct {
        qv::TColor text, back;
        TRVColorMode mode;
        qv::TColor font, brush;
    } cases[] = {
        {qv::clYellow, qv::clNavy, rvcmBlackAndWhite, qv::clWhite, qv::clBlack},
        {qv::clNavy, qv::clYellow, rvcmBlackAndWhite, qv::clBlack, qv::clWhite},
        {qv::clWhite, qv::clNone, rvcmBlackAndWhite, qv::clWhite, qv::clNone},
        {qv::clRed, qv::clNone, rvcmBlackAndWhite, qv::clBlack, qv::clNone},
        {qv::clRed, qv::clYellow, rvcmBlackOnWhite, qv::clBlack, qv::clNone},
        {qv::clWindowText, qv::clBtnFace, rvcmPrinterColor, qv::clBlack, qv::clSilver},
        {qv::clBlue, qv::clNone, rvcmGrayScale, qv::RGB(28, 28, 28), qv::clNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        style.Color = c.text;
        style.BackColor = c.back;
        sheet.ApplyStyleColor(canvas, 1, 0, true, c.mode);
        EXPECT_EQ(canvas.Font().Color, c.font);
        EXPECT_EQ(canvas.Brush().Color, c.brush);
        // A background of clNone must leave the brush clear, or what lies under the text would be
        // painted over.
        EXPECT_EQ(canvas.Brush().Style, c.brush == qv::clNone ? qv::bsClear : qv::bsSolid);
    }
}

TEST_F(RVStyleRender, HoverSensitivity)
{
    // Style 4 has nothing to change under the mouse until the sheet gets a hover colour.
    EXPECT_FALSE(sheet.StyleHoverSensitive(4));
    sheet.HoverColor = qv::clBlue;
    EXPECT_TRUE(sheet.StyleHoverSensitive(4));
    // The handler runs after the built-in answer and can overrule it.
    sheet.OnStyleHoverSensitive = [](TRVStyle&, int, bool& sensitive) { sensitive = false; };
    EXPECT_FALSE(sheet.StyleHoverSensitive(4));
}

TEST_F(RVStyleRender, MarksAndBackgrounds)
{
    sheet.LiveSpellingColor = qv::clRed;
    // The zigzag is 2 pixels high, touches the bottom of the box at 20, and ends exactly at its
    // right edge. A box one pixel wide has no room for a stroke and gets none.
    TRVWordMisspellPainter painter(1, 5);
    painter.Draw(canvas, 0, qv::TRect{10, 0, 15, 20}, sheet);
    EXPECT_EQ(canvas.Lines("Polyline"), std::vector<std::string>{"Polyline 10,18 12,20 15,18"});
    canvas.Clear();
    painter.Draw(canvas, 0, qv::TRect{10, 0, 11, 20}, sheet);
    EXPECT_TRUE(canvas.Lines("Polyline").empty());

    TRVBorder border;
    border.Style = rvbDouble;
    border.Draw(qv::TRect{10, 10, 50, 30}, canvas);
    const std::vector<std::string> moves = canvas.Lines("MoveTo");
    // Two frames of four sides make eight moves. The test stops here if the count is wrong,
    // because the lines below index into the list; index 4 starts the outer frame.
    ASSERT_EQ(moves.size(), 8u);
    EXPECT_EQ(moves[0], "MoveTo 10,10");
    EXPECT_EQ(moves[4], "MoveTo 8,8"); // gap 1 plus one pixel
    canvas.Clear();
    border.Style = rvbNone;
    border.Draw(qv::TRect{10, 10, 50, 30}, canvas);
    // Even changes of pen or brush are left out when there is no border, hence the check of the
    // whole log.
    EXPECT_TRUE(canvas.Log().empty());

    sheet.ParaStyles()[0].Background.Color = qv::clYellow;
    sheet.DrawParaBack(canvas, 0, qv::TRect{0, 0, 10, 5}, false, rvcmColor);
    // The rectangle goes one pixel past the given right and bottom, because Rectangle in the
    // Windows manner leaves out those two edges.
    EXPECT_EQ(canvas.Lines("Rectangle"), std::vector<std::string>{"Rectangle 0,0,11,6"});
    canvas.Clear();
    // Printing in black and white leaves the paragraph background out altogether.
    sheet.DrawParaBack(canvas, 0, qv::TRect{0, 0, 10, 5}, true, rvcmBlackAndWhite);
    EXPECT_TRUE(canvas.Log().empty());

    // The break ends in a folded corner of 8 pixels: the line stops at 100 - 8 = 92, and the
    // triangle fills the rest down to 48.
    sheet.DrawPageBreak(canvas, 40, 0, rvpbPageBreak, nullptr, nullptr, 0, 100);
    EXPECT_EQ(canvas.Lines("Polygon"), std::vector<std::string>{"Polygon 92,40 100,48 92,48"});
    EXPECT_EQ(canvas.Lines("LineTo"), std::vector<std::string>{"LineTo 92,40"});
}

TEST_F(RVStyleRender, MeasuringWithoutZeroWidthCharacters)
{
    // No style is selected in this test, so the height that gives 7 pixels per character is set by
    // hand.
    canvas.Font().Height = -13;
    // Five code units, but only three of them take room: 3 x 7 = 21.
    EXPECT_EQ(GetTextExtentW(canvas, u"ab\u200Bc\u2060").cx, 21);
    // Unicode text travels as raw bytes in a std::string; the flag tells the measuring code to
    // read it as UTF-16. Without it, as in the next check, each byte is a character.
    EXPECT_EQ(GetItemTextWidth(Raw(u"a\u200Db"), canvas, rvItemUnicodeFlag), 14);
    EXPECT_EQ(GetItemTextWidth("abc", canvas, 0), 21);

    int extents[4] = {};
    int fit = 0;
    // Extents are running totals with one entry per code unit, also for those beyond the limit, so
    // the array needs room for the whole text. The zero-width space repeats the 7 before it and
    // counts as fitting: three units end at 14, within 16, and the fourth at 21 does not.
    GetTextExtentEx(canvas, Raw(u"a\u200Bbc"), 16, rvItemUnicodeFlag, extents, fit);
    EXPECT_EQ(std::vector<int>(extents, extents + 4), (std::vector<int>{7, 7, 14, 21}));
    EXPECT_EQ(fit, 3);
    GetTextExtentEx(canvas, "abcd", 16, 0, extents, fit);
    EXPECT_EQ(fit, 2);
    // Empty text writes no extents, so a null array is allowed, and the count must be reset from
    // the 2 left by the call before.
    GetTextExtentEx(canvas, "", 16, 0, nullptr, fit);
    EXPECT_EQ(fit, 0);
}

TEST_F(RVStyleRender, RightToLeftPlacement)
{
    canvas.Font().Height = -13;
    const std::string text = Raw(u"abc");
    // A text of n units has n + 1 caret places, one before each and one after the last.
    int positions[4] = {};
    ASSERT_TRUE(GetBiDiCaretPositions(canvas, text, positions, 21, rvItemUnicodeFlag));
    // The caret after a letter read left to right stands at its right edge.
    EXPECT_EQ(std::vector<int>(positions, positions + 4), (std::vector<int>{0, 7, 14, 21}));
    // The caller's width has to match the placement; otherwise the positions would not fit the
    // text on screen, and the function refuses.
    EXPECT_FALSE(GetBiDiCaretPositions(canvas, text, positions, 30, rvItemUnicodeFlag)); // width does not match

    int left = 0, right = 0;
    // The result arguments come right before left. Index 2 counts from 1, so the second letter
    // covers 7 to 14. The width of 22 is one off the real 21 and is still accepted.
    ASSERT_TRUE(GetBiDiSelectionBounds(canvas, "abc", 2, right, left, 22, 0, 1));
    EXPECT_EQ(left, 7);
    EXPECT_EQ(right, 14);
    // Index 3 is the last letter, so two letters from there would run past the end.
    EXPECT_FALSE(GetBiDiSelectionBounds(canvas, "abc", 3, right, left, 21, 0, 2));

    std::vector<int> advances;
    std::vector<std::uint32_t> glyphs;
    int glyphCount = 0;
    ASSERT_TRUE(GetBiDiGlyphs(canvas, text, advances, glyphCount, 21, rvItemUnicodeFlag, glyphs));
    EXPECT_EQ(glyphCount, 3);
    EXPECT_EQ(advances, (std::vector<int>{7, 7, 7}));

    // With false as the fourth argument nothing may be drawn and the caller has to draw the text
    // another way; the same call with true succeeds.
    EXPECT_FALSE(DrawBiDiTextPart(10, 20, 21, false, rvItemUnicodeFlag, 2, 3, canvas, canvas, text, 16));
    EXPECT_TRUE(canvas.Lines("ExtTextOutW").empty());
    ASSERT_TRUE(DrawBiDiTextPart(10, 20, 21, true, rvItemUnicodeFlag, 2, 3, canvas, canvas, text, 16));
    const std::vector<std::string> runs = canvas.Lines("ExtTextOutW");
    ASSERT_EQ(runs.size(), 1u);
    // Letters 2 to 3 cover 10 + 7 = 17 to 10 + 21 = 31, and 20 to 20 + 16 = 36 downwards. Only the
    // clipping rectangle is compared, not the rest of the line.
    EXPECT_NE(runs[0].find("rect=17,20,31,36"), std::string::npos) << runs[0];
}

TEST(RVStyleRenderRealFonts, RightToLeftTextDrawnFromItsPlacementShowsItsOwnGlyphs)
{
    // Words in a right-to-left paragraph in Arial, which has neither Arabic nor Chinese: printed
    // from the placement on the reference canvas, and drawn selected by the placement, they show
    // the glyphs of the faces the system falls back to (the Arabic letters joined), where the
    // placement's glyph indexes (of Arial) would draw Arial's missing-glyph boxes.
    const std::u16string words[] = {u"\u0645\u0631\u062D\u0628\u0627", u"\u4E2D\u6587\u5B57"};
    TRVStyle sheet;
    TFontInfo& font = sheet.TextStyles()[0];
    font.FontName = "Arial";
    font.Size = 36;
    font.Unicode = true;
    // This image receives no text; the canvas on it serves for measuring and as the reference when
    // printing.
    QImage measuring(10, 10, QImage::Format_RGB32);
    qv::QtCanvas reference(measuring);
    sheet.ApplyStyle(reference, 0, rvbdRightToLeft, false, nullptr, false);
    // 36 points at 96 pixels per inch. The expected picture below is shaped at the same 48 pixels,
    // so another resolution would make the comparison meaningless.
    ASSERT_EQ(reference.Font().Height, -48);
    for (const std::u16string& word : words) {
        const std::string raw = Raw(word);
        const int n = static_cast<int>(word.size());
        QImage expected(300, 100, QImage::Format_RGB32);
        expected.fill(Qt::white);
        // The expected picture is shaped directly, without the style code. It is placed by its
        // baseline, so the ascent is added to the top of 10 that the drawing calls use.
        const ShapedLine shaped(
            QString::fromStdU16String(word), LayoutFont(QString::fromStdString(qv::MapFaceName("Arial")), 48));
        shaped.Draw(expected, QPointF(10, 10 + reference.GetTextMetrics().tmAscent));
        const int width = GetItemTextWidth(raw, reference, rvItemUnicodeFlag);
        EXPECT_NEAR(width, shaped.Width(), 2);
        // Both paths must give the same picture: printing through DrawStyleText with a reference
        // canvas, and the selected part from letter 1 to n, which is the whole word.
        for (const bool printing : {true, false}) {
            SCOPED_TRACE(std::string(printing ? "printed " : "selected ") + std::to_string(word[0]));
            QImage drawn(expected.size(), QImage::Format_RGB32);
            drawn.fill(Qt::white);
            {
                // The inner block ends the canvas before the image is compared.
                qv::QtCanvas canvas(drawn);
                sheet.ApplyStyle(canvas, 0, rvbdRightToLeft, false, nullptr, false);
                // A clear brush keeps the text background out of the picture, so that only glyph
                // ink is compared.
                canvas.Brush().Style = qv::bsClear;
                if (printing)
                    sheet.DrawStyleText(raw, canvas, 0, 1, 0, nullptr, 0, 10, 10, width, 60, 0, 0, true, true,
                        rvcmColor, rvbdRightToLeft, &reference);
                else
                    ASSERT_TRUE(DrawBiDiTextPart(10, 10, width, true, rvItemUnicodeFlag, 1, n, canvas, canvas, raw, 60));
            }
            EXPECT_LT(InkMismatch(drawn, drawn.rect(), expected, expected.rect()), 0.05);
        }
    }
}

TEST(RVStyleRenderRealFonts, CaretPlacesOfTextReadInOneDirectionAreThoseOfItsPlacement)
{
    // The caret places of a run read in one direction come from its advances; the same metrics
    // made to place every text give the same places, for letters with marks, clusters, joiners,
    // zero-width characters, surrogate pairs and numbers, read either way, and the same refusal
    // when the width does not match.
    class PlacingMetrics : public qv::FontMetrics {
    public:
        // Each call is passed on to the shared Qt metrics, so the two canvases below measure with
        // the same numbers and can differ only in how they find the caret places.
        qv::FontMetrics& Real = qv::QtFontMetrics::Shared();
        qv::TTextMetric GetTextMetrics(const qv::TFont& font) override { return Real.GetTextMetrics(font); }
        bool GetOutlineTextMetrics(const qv::TFont& font, qv::TOutlineTextMetric& result) override
        {
            return Real.GetOutlineTextMetrics(font, result);
        }
        void GetCharAdvances(const qv::TFont& font, std::u16string_view text, int* advances) override
        {
            Real.GetCharAdvances(font, text, advances);
        }
        void GetGlyphIndices(const qv::TFont& font, std::u16string_view text, std::uint32_t* glyphs) override
        {
            Real.GetGlyphIndices(font, text, glyphs);
        }
        void GetGlyphAdvances(const qv::TFont& font, const std::uint32_t* glyphs, int count, int* advances) override
        {
            Real.GetGlyphAdvances(font, glyphs, count, advances);
        }
        bool GetCharacterPlacement(const qv::TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
            bool rightToLeftReading, int charExtra, qv::TCharacterPlacement& result) override
        {
            return Real.GetCharacterPlacement(font, text, maxExtent, flags, rightToLeftReading, charExtra, result);
        }
        bool HasLigatures(const qv::TFont& font) override { return Real.HasLigatures(font); }
    } placing;
    const std::u16string texts[] = {u"model x", u"e\u0301te\u0301 \u200Bab", u"a\u200Db \U0001F600 3.14",
        u"\u05E9\u05B8\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ",
        u"\u0645\u064E\u0631\u062D\u0628\u0627 \u0644\u0627 (\u0628)", u"\u05D0\u200B\u05D1\u05D2", u"1,000"};
    QImage image(10, 10, QImage::Format_RGB32);
    qv::QtCanvas fromAdvances(image);
    qv::QtCanvas fromPlacement(image, placing);
    int oneDirection = 0;
    for (qv::QtCanvas* canvas : {&fromAdvances, &fromPlacement}) {
        canvas->Font().Name = "DejaVu Sans";
        canvas->Font().Height = -16;
    }
    for (const std::u16string& text : texts) {
        for (const bool rightToLeft : {false, true}) {
            SCOPED_TRACE(QString::fromStdU16String(text).toStdString() + (rightToLeft ? " read right to left" : ""));
            // Both canvases need the same reading order, or the comparison would be between two
            // different layouts.
            fromAdvances.SetTextAlign(rightToLeft ? qv::TA_RTLREADING : 0);
            fromPlacement.SetTextAlign(rightToLeft ? qv::TA_RTLREADING : 0);
            bool reversed = false;
            // The result is added as 0 or 1, to count how many of the 14 combinations really take
            // the path by advances.
            oneDirection += fromAdvances.PlacesInOneDirection(text, reversed);
            const std::string raw = Raw(text);
            const int width = GetItemTextWidth(raw, fromAdvances, rvItemUnicodeFlag);
            // The true width must be accepted and one 5 pixels larger refused, by both canvases
            // alike.
            for (const int expected : {width, width + 5}) {
                // The filler of -7 makes a place that only one of the two fills in show up as a
                // difference.
                std::vector<int> mine(text.size() + 1, -7), placed(text.size() + 1, -7);
                const bool own = GetBiDiCaretPositions(fromAdvances, raw, mine.data(), expected, rvItemUnicodeFlag);
                EXPECT_EQ(own, GetBiDiCaretPositions(fromPlacement, raw, placed.data(), expected, rvItemUnicodeFlag));
                EXPECT_EQ(own, expected == width);
                if (own) {
                    EXPECT_EQ(mine, placed);
                }
            }
        }
    }
    // Without this the test could pass while every text went through the placement, and the two
    // ways would never be compared.
    EXPECT_GE(oneDirection, 6);
}

TEST(RVStyleRenderRealFonts, AZeroWidthSpaceInRightToLeftTextTakesNoRoomOfItsNeighbours)
{
    // Hebrew letters with a zero-width space after the first, read right to left: the space
    // takes no room, and every letter its own, wherever the reading puts them.
    TRVStyle sheet;
    TFontInfo& font = sheet.TextStyles()[0];
    font.FontName = "Arial";
    font.Size = 20;
    font.Unicode = true;
    QImage measuring(10, 10, QImage::Format_RGB32);
    qv::QtCanvas canvas(measuring);
    sheet.ApplyStyle(canvas, 0, rvbdRightToLeft, false, nullptr, false);
    const std::string text = Raw(u"\u05D0\u200B\u05D1\u05D2");
    const int width = GetItemTextWidth(text, canvas, rvItemUnicodeFlag);
    // Four code units give five places. Read right to left, they fall from the full width to 0.
    int positions[5] = {};
    ASSERT_TRUE(GetBiDiCaretPositions(canvas, text, positions, width, rvItemUnicodeFlag));
    // Before the first letter at the right end, after the last at the left end.
    EXPECT_EQ(positions[0], width);
    EXPECT_EQ(positions[4], 0);
    EXPECT_GT(positions[0], positions[1]);
    // The places before and after the zero-width space coincide, so the step from 2 to 3 is the
    // second letter alone.
    EXPECT_EQ(positions[1], positions[2]);
    EXPECT_GT(positions[2], positions[3]);
    EXPECT_GT(positions[3], positions[4]);
    // One pixel is allowed for rounding between a letter measured alone and inside the text.
    EXPECT_NEAR(positions[2] - positions[3], GetItemTextWidth(Raw(u"\u05D1"), canvas, rvItemUnicodeFlag), 1);
}

TEST_F(RVStyleRender, PicturesAtDeviceResolution)
{
    qv::Bitmap bitmap(10, 4);
    // At 600 to 96 pixels per inch a picture grows 6.25 times: 10 x 4 becomes 62.5, rounded to 63,
    // by 25. Drawn at 5,6 it ends at 68,31.
    const TRVScreenAndDevice printer{96, 96, 600, 600, 0};
    DrawGraphicScaled(canvas, 5, 6, -1, -1, &printer, bitmap, true);
    // A size of -1 means the picture's own: the width is forced to 20 while the height stays 4.
    // Without a device there is no scaling, and the last argument selects CopyRect instead of
    // StretchDraw.
    DrawGraphicScaled(canvas, 5, 6, 20, -1, nullptr, bitmap, false);
    EXPECT_EQ(canvas.Lines("StretchDraw"), std::vector<std::string>{"StretchDraw 5,6,68,31 10x4"});
    EXPECT_EQ(canvas.Lines("CopyRect"), std::vector<std::string>{"CopyRect 5,6,25,10 from 0,0,10,4 of 10x4"});
}
