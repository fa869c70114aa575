// Formatting with real fonts: a Qt canvas over an image and a recording canvas measuring with
// the same fonts give the same pieces, and each text piece is as wide as its characters.
#include "RVLayoutTestSupport.h"
#include "platform/CodePage.h"
#include "platform/QtCanvas.h"
#include "richtext/core/RVTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

void Build(TestFormattedDoc& doc, TRVStyle& style)
{
    style.TextStyles()[0].FontName = "Times New Roman";
    style.TextStyles()[0].Size = 12;
    style.TextStyles()[1].FontName = "Times New Roman";
    style.TextStyles()[1].Style = qv::fsBold;
    style.TextStyles()[1].Unicode = true;
    style.TextStyles()[2].FontName = "Times New Roman";
    style.TextStyles()[2].SubSuperScriptType = rvsssSuperScript;
    style.ParaStyles()[1].Alignment = rvaJustify;
    doc.AddTextA("Formatting a paragraph of Liberation Serif, in which words of many widths wrap at the "
                 "right edge of a narrow column, so that every line is measured.",
        0, 0);
    doc.AddTextW(Raw(u"Ko\u0148 \u0161\u0165astn\u011B \u00FAp\u011Bl \u010D\u00EDnsk\u00E9 \u00F3dy."), 1, -1);
    doc.AddTextA("2", 2, -1);
    doc.AddTextA("A justified paragraph spreads the words of its inner lines over the width of the column, "
                 "while its last line stays at the left.",
        0, 1);
}

} // namespace

TEST(CRVFDataQtTest, LiberationSerifOnAnImageAsOnARecordingCanvas)
{
    std::vector<std::string> pieces[2];
    for (int kind = 0; kind < 2; ++kind) {
        auto style = MakeLayoutStyleSheet();
        QImage image(400, 400, QImage::Format_RGB32);
        qv::QtCanvas qt(image);
        qv::RecordingCanvas recording(qv::QtFontMetrics::Shared(), 400, 400);
        qv::Canvas& canvas = kind == 0 ? static_cast<qv::Canvas&>(qt) : recording;
        TestFormattedDoc doc(style.get(), &canvas);
        doc.ClientWidth = 250;
        Build(doc, *style);
        doc.FormatAll();
        pieces[kind] = Pieces(doc);
        // Every text piece is as wide as the advances of its characters (and its justification).
        for (int i = 0; i < doc.DrawItems.Count(); ++i) {
            TRVDrawLineInfo& piece = *doc.DrawItems.GetItem(i);
            TCustomRVItemInfo* item = doc.GetItem(piece.ItemNo);
            style->ApplyStyle(canvas, doc.GetActualStyle(*item), rvbdUnspecified, false, nullptr, false);
            const std::string text = doc.DrawItems.GetString(i, doc);
            const std::u16string wide = item->IsUnicode() ? RawUnicodeToWideString(text)
                                                          : qv::CodePageToUtf16(text, 1250);
            std::vector<int> advances(wide.size());
            if (!wide.empty())
                qv::QtFontMetrics::Shared().GetCharAdvances(canvas.Font(), wide, advances.data());
            int width = piece.JustifySpace;
            for (int a : advances)
                width += a;
            EXPECT_EQ(piece.Width, width) << PieceText(piece);
        }
    }
    EXPECT_GT(pieces[0].size(), 10u);
    EXPECT_EQ(pieces[0], pieces[1]);
}

TEST(CRVFDataQtTest, EveryPieceOfShapedTextIsAsWideAsItsTextDrawnAlone)
{
    // Hebrew, Arabic and mixed paragraphs in a narrow column, read in either direction, with an
    // Arabic word longer than a line: each piece, whether its text was measured with its line's
    // neighbours or cut out of a word, is as wide as its characters measured on their own.
    const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05DE\u05D5\u05D3\u05DC ";
    const std::u16string arabic = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ";
    std::u16string longWord;
    for (int k = 0; k < 20; ++k)
        longWord += u"\u0628\u0633\u0645";
    const std::u16string paragraphs[] = {
        hebrew + hebrew + hebrew + hebrew,
        arabic + arabic + longWord + u" " + arabic + arabic,
        u"The model " + hebrew + u"runs (3.14) " + arabic + u"1,000 steps [" + hebrew + u"] " + arabic + u"again.",
    };
    for (const TRVBiDiMode direction : {rvbdLeftToRight, rvbdRightToLeft}) {
        SCOPED_TRACE(direction);
        auto style = MakeLayoutStyleSheet();
        qv::RecordingCanvas canvas(qv::QtFontMetrics::Shared(), 400, 400);
        TestFormattedDoc doc(style.get(), &canvas);
        doc.ClientWidth = 180;
        style->TextStyles()[1].FontName = "Tahoma";
        style->TextStyles()[1].Size = 12;
        style->TextStyles()[1].Unicode = true;
        style->ParaStyles()[1].BiDiMode = direction;
        for (const std::u16string& text : paragraphs)
            doc.AddTextW(Raw(text), 1, 1);
        doc.FormatAll();
        EXPECT_GT(doc.DrawItems.Count(), 20);
        for (int i = 0; i < doc.DrawItems.Count(); ++i) {
            TRVDrawLineInfo& piece = *doc.DrawItems.GetItem(i);
            style->ApplyStyle(canvas, 1, direction, false, nullptr, false);
            const std::u16string wide = RawUnicodeToWideString(doc.DrawItems.GetString(i, doc));
            EXPECT_EQ(piece.Width, canvas.TextWidthW(wide)) << PieceText(piece);
        }
    }
}
