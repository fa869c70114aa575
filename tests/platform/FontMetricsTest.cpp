#include "QtMessages.h"
#include "support/ShapedText.h"
#include "platform/CharType.h"
#include "platform/FontMetrics.h"
#include "platform/Metafile.h"
#include "platform/MetafileCanvas.h"
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

using namespace qv;

namespace {

TFont Arial(int height)
{
    TFont font;
    font.Name = "Arial";
    font.Height = height;
    return font;
}

class RealFontCanvas : public testing::Test {
protected:
    RealFontCanvas()
        : image(10, 10, QImage::Format_RGB32)
        , canvas(image)
    {
        canvas.Font() = Arial(-12);
    }
    QImage image;
    QtCanvas canvas;
};

}

TEST_F(RealFontCanvas, ExtentsAreTheSumOfTheAdvances)
{
    // Kerning is off, so any split of a text measures the same as the whole.
    for (std::string_view text : {"AVATAR", "To Wa", "P\xF8" "ejete si ulo\x9E" "it?", "iiiWWW", "1.50"}) {
        SCOPED_TRACE(text);
        int sum = 0;
        for (size_t i = 0; i < text.size(); ++i)
            sum += canvas.TextWidth(text.substr(i, 1));
        EXPECT_EQ(canvas.TextWidth(text), sum);
        for (size_t cut = 1; cut < text.size(); ++cut)
            EXPECT_EQ(canvas.TextWidth(text), canvas.TextWidth(text.substr(0, cut)) + canvas.TextWidth(text.substr(cut)));
    }
    // 8-bit text is read in the code page of the font's charset (default: Windows-1250).
    EXPECT_EQ(canvas.TextWidth("\xF8"), canvas.TextWidthW(u"ř"));
    EXPECT_GT(canvas.TextWidth("W"), canvas.TextWidth("i"));
    EXPECT_EQ(canvas.TextExtent("").cx, 0);
    EXPECT_EQ(canvas.TextHeight("x"), canvas.GetTextMetrics().tmHeight);

    // The character extra is added after every character.
    int plain = canvas.TextWidth("abcd");
    canvas.SetTextCharacterExtra(3);
    EXPECT_EQ(canvas.TextWidth("abcd"), plain + 12);
}

TEST_F(RealFontCanvas, SymbolFacesMeasureTheCharactersTheyShow)
{
    canvas.Font().Name = "DejaVu Sans";
    const int bullet = canvas.TextWidthW(u"\u2022");
    canvas.Font().Name = "Symbol";
    canvas.Font().Charset = SYMBOL_CHARSET;
    EXPECT_EQ(canvas.TextWidth("\xB7"), bullet);
    EXPECT_EQ(canvas.TextWidthW(u"\uF0B7"), bullet);
}

TEST_F(RealFontCanvas, ExtentExGivesPrefixWidthsAndTheFit)
{
    const std::u16string text = u"Wrap here";
    std::vector<int> extents(text.size());
    int fit = -1;
    TSize size = canvas.GetTextExtentExPointW(text, -1, &fit, extents.data());
    EXPECT_EQ(fit, int(text.size()));
    EXPECT_EQ(size.cx, extents.back());
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(extents[i], canvas.TextWidthW(text.substr(0, i + 1))) << i;

    struct Case {
        int maxExtent;
        int fit;
    } cases[] = {
        {extents[3], 4},     // exactly the fourth prefix
        {extents[3] - 1, 3}, // one pixel less
        {0, 0},
        {extents.back() + 100, int(text.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxExtent);
        canvas.GetTextExtentExPointW(text, c.maxExtent, &fit, nullptr);
        EXPECT_EQ(fit, c.fit);
    }
}

TEST_F(RealFontCanvas, TextMetricsOfArial)
{
    const TTextMetric tm = canvas.GetTextMetrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 12); // a negative height is the em
    EXPECT_GE(tm.tmAscent, 10);
    EXPECT_LE(tm.tmAscent, 12);
    EXPECT_GE(tm.tmDescent, 2);
    EXPECT_LE(tm.tmDescent, 3);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_LT(tm.tmAveCharWidth, 8);
    EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, 400);

    // A positive height is the cell height.
    canvas.Font().Height = tm.tmHeight;
    EXPECT_EQ(canvas.GetTextMetrics().tmHeight, tm.tmHeight);
    // An absurd height from a damaged document is measured without harm.
    canvas.Font().Height = -2000000000;
    EXPECT_GT(canvas.TextWidth("x"), 0);

    // A width in the font scales the characters horizontally.
    canvas.Font() = Arial(-12);
    const int natural = canvas.TextWidth("abcdefghij");
    canvas.Font().Width = tm.tmAveCharWidth * 2;
    EXPECT_EQ(canvas.GetTextMetrics().tmAveCharWidth, tm.tmAveCharWidth * 2);
    EXPECT_NEAR(canvas.TextWidth("abcdefghij"), natural * 2, 10);

    // Bold is wider; the size in points gives the height at the font's resolution.
    canvas.Font() = Arial(-100);
    int regular = canvas.TextWidth("Hello");
    canvas.Font().Style = fsBold;
    EXPECT_GT(canvas.TextWidth("Hello"), regular);
    EXPECT_EQ(canvas.GetTextMetrics().tmWeight, 700);
}

TEST_F(RealFontCanvas, FacesWithoutMetricTablesTakeTheirHeightFromTheFontFile)
{
    // On Debian these are the URW Type 1 faces, which have no OS/2, hhea or head table.
    for (const char* face : {"Helvetica", "Courier", "Times"}) {
        SCOPED_TRACE(face);
        canvas.Font().Name = face;
        canvas.Font().Height = -100;
        const TTextMetric tm = canvas.GetTextMetrics();
        EXPECT_GE(tm.tmAscent, 70);
        EXPECT_LE(tm.tmAscent, 120);
        EXPECT_GE(tm.tmDescent, 15);
        EXPECT_LE(tm.tmDescent, 40);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmAveCharWidth, 20);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        // A positive height is the cell height there too.
        canvas.Font().Height = tm.tmHeight;
        EXPECT_EQ(canvas.GetTextMetrics().tmHeight, tm.tmHeight);
    }
}

TEST_F(RealFontCanvas, CharactersTheFaceLacksComeFromAFaceThatHasThem)
{
    // Liberation Sans has no Chinese, Japanese or Korean characters; the system's fallback does.
    canvas.Font() = Arial(-32);
    const std::u16string ideographs = u"\u4F60\u597D\u3053\uC548";
    // Full-width characters are about an em wide (Hangul a little narrower in some faces);
    // Liberation Sans's missing-glyph box is three quarters of one.
    for (char16_t c : ideographs) {
        EXPECT_GE(canvas.TextWidthW(std::u16string(1, c)), 28) << int(c);
        EXPECT_LE(canvas.TextWidthW(std::u16string(1, c)), 32) << int(c);
    }
    // Extents stay the sums of the advances across the faces.
    const std::u16string mixed = u"ab\u4F60c\uC548d";
    int sum = 0;
    for (char16_t c : mixed)
        sum += canvas.TextWidthW(std::u16string(1, c));
    EXPECT_EQ(canvas.TextWidthW(mixed), sum);

    // Drawn on an image and into a picture, each character shows its own glyph rather than the
    // face's missing-glyph box, which would look the same for all of them.
    auto drawn = [](char16_t c, bool picture) {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        auto draw = [c](Canvas& target) {
            target.Font() = Arial(-32);
            target.Brush().Style = bsClear;
            target.TextOutW(4, 4, std::u16string(1, c));
        };
        if (picture) {
            QPicture recorded;
            {
                QtCanvas target(static_cast<QPaintDevice&>(recorded));
                draw(target);
            }
            QPainter painter(&image);
            painter.drawPicture(0, 0, recorded);
        } else {
            QtCanvas target(image);
            draw(target);
        }
        return image;
    };
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "picture" : "image");
        std::vector<QImage> images;
        for (char16_t c : ideographs) {
            images.push_back(drawn(c, picture));
            EXPECT_NE(images.back(), drawn(u' ', picture)) << int(c);
        }
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j)
                EXPECT_NE(images[i], images[j]) << i << " " << j;
    }
}

namespace {

// Text drawn on a white image at (20, 40) in the font: the box of its ink.
QRect InkOfText(const TFont& font, const std::u16string& text)
{
    QImage image(600, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QtCanvas target(image);
        target.Font() = font;
        target.Brush().Style = bsClear;
        target.TextOutW(20, 40, text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

}

TEST_F(RealFontCanvas, TextIsAsTallAsTheFacesThatDrawIt)
{
    // Letters with marks above and below them, drawn by the faces the style's face falls back
    // on: their ink lies within the heights given; Latin letters keep the face's own.
    canvas.Font() = Arial(-27);
    const TTextMetric tm = canvas.GetTextMetrics();
    int ascent = 0, descent = 0;
    canvas.GetTextHeightsW(u"Quiet lines", ascent, descent);
    EXPECT_EQ(ascent, tm.tmAscent);
    EXPECT_EQ(descent, tm.tmDescent);
    for (const std::u16string& text : {std::u16string(u"\u0915\u0943 \u0917\u094D\u0930\u0902 \u0939\u0942\u0901 \u091F\u094D\u0930\u093F"),
             std::u16string(u"\u0E1B\u0E35\u0E49 \u0E1F\u0E37\u0E49\u0E19 \u0E0D\u0E39")}) {
        canvas.GetTextHeightsW(text, ascent, descent);
        const QRect ink = InkOfText(canvas.Font(), text);
        ASSERT_FALSE(ink.isEmpty());
        const int baseline = 40 + tm.tmAscent;
        EXPECT_GE(ink.top(), baseline - ascent) << "ink above the ascent";
        EXPECT_LT(ink.bottom(), baseline + descent) << "ink below the descent";
        EXPECT_TRUE(ascent > tm.tmAscent || descent > tm.tmDescent);
    }
}

TEST_F(RealFontCanvas, LettersEmboldenedFromARegularFaceAreMeasuredAsDrawn)
{
    // Lohit Devanagari has no bold face: bold "namaste" is emboldened, wider by the emboldening,
    // and its ink stays within its measured width.
    const std::u16string word = u"\u0928\u092E\u0938\u094D\u0924\u0947";
    canvas.Font() = Arial(-48);
    const int regular = canvas.TextWidthW(word);
    const int regularInk = InkOfText(canvas.Font(), word).width();
    canvas.Font().Style = fsBold;
    const int bold = canvas.TextWidthW(word);
    const QRect boldInk = InkOfText(canvas.Font(), word);
    EXPECT_GT(bold, regular);
    EXPECT_GT(boldInk.width(), regularInk);
    EXPECT_LE(boldInk.right(), 20 + bold + 1);
}

TEST_F(RealFontCanvas, WordsOfComplexScriptsAreMeasuredAndDrawnShaped)
{
    // An Arabic word, whose letters join, and a Hindi one, with a conjunct and a vowel sign over
    // its consonant, in Arial, which has neither (they come from the faces the system falls back
    // to): as wide as Qt's text layout shapes them, and drawn with its glyphs in its places.
    struct Case {
        const char* Script;
        std::u16string Word;
    };
    // Thai words written together, as Thai is: a run of them is shaped word by word and set
    // together, as wide and drawn as the whole run shaped at once.
    const Case cases[] = {{"Arabic", u"\u0645\u0631\u062D\u0628\u0627"},
        {"Hindi", u"\u0928\u092E\u0938\u094D\u0924\u0947"},
        {"Thai", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E40\u0E02\u0E35\u0E22\u0E19\u0E15\u0E34\u0E14\u0E01\u0E31\u0E19"}};
    const QString family = QString::fromStdString(MapFaceName("Arial"));
    canvas.Font() = Arial(-48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        const ShapedLine reference(QString::fromStdU16String(c.Word), LayoutFont(family, 48));
        const int width = canvas.TextWidthW(c.Word);
        EXPECT_NEAR(width, reference.Width(), 2);
        std::vector<int> advances(c.Word.size());
        QtFontMetrics::Shared().GetCharAdvances(canvas.Font(), c.Word, advances.data());
        EXPECT_EQ(std::accumulate(advances.begin(), advances.end(), 0), width);
        // The placement of right-to-left text is as wide, so its callers take it.
        TCharacterPlacement placement;
        ASSERT_TRUE(canvas.GetCharacterPlacementW(c.Word, -1, GCP_REORDER | GCP_GLYPHSHAPE, placement));
        EXPECT_EQ(placement.Size.cx, width);

        QImage drawn(std::max(300, width + 20), 100, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QtCanvas target(drawn);
            target.Font() = Arial(-48);
            target.Brush().Style = bsClear;
            target.TextOutW(10, 10, c.Word);
        }
        QImage expected(drawn.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        reference.Draw(expected, QPointF(10, 10 + canvas.GetTextMetrics().tmAscent));
        EXPECT_LT(InkMismatch(drawn, drawn.rect(), expected, expected.rect()), 0.05);
    }
    // The virama and the vowel sign are drawn with the consonants before them: they advance 0,
    // so no caret position and no line end falls inside their clusters.
    std::vector<int> hindi(cases[1].Word.size());
    QtFontMetrics::Shared().GetCharAdvances(canvas.Font(), cases[1].Word, hindi.data());
    EXPECT_GT(hindi[2], 0);
    EXPECT_EQ(hindi[3], 0);
    EXPECT_GT(hindi[4], 0);
    EXPECT_EQ(hindi[5], 0);
    // Each word is shaped on its own: a line's width is the sum of its words'.
    const std::u16string line = u"abc " + cases[0].Word + u" " + cases[1].Word;
    EXPECT_EQ(canvas.TextWidthW(line),
        canvas.TextWidthW(u"abc ") + canvas.TextWidthW(cases[0].Word) + canvas.TextWidthW(u" ") + canvas.TextWidthW(cases[1].Word));
}

// A letter followed by a combining accent is one letter: as wide as the accented letter of one
// character, its accent drawn over it, in a proportional face and in a fixed-pitch one (whose
// accent's glyph has the advance of a letter of its own).
TEST_F(RealFontCanvas, ALetterWithACombiningAccentIsMeasuredAndDrawnAsTheAccentedLetter)
{
    for (const char* face : {"Arial", "Courier New"}) {
        SCOPED_TRACE(face);
        TFont font = Arial(-48);
        font.Name = face;
        canvas.Font() = font;
        const std::u16string decomposed = u"Le cafe\u0301 noir", precomposed = u"Le caf\u00E9 noir";
        EXPECT_EQ(canvas.TextWidthW(decomposed), canvas.TextWidthW(precomposed));
        std::vector<int> advances(decomposed.size());
        QtFontMetrics::Shared().GetCharAdvances(font, decomposed, advances.data());
        EXPECT_EQ(advances[7], 0) << "the accent advances";
        auto draw = [&](const std::u16string& text) {
            QImage drawn(600, 80, QImage::Format_RGB32);
            drawn.fill(Qt::white);
            QtCanvas target(drawn);
            target.Font() = font;
            target.Brush().Style = bsClear;
            target.TextOutW(10, 10, text);
            return drawn;
        };
        const QImage drawn = draw(decomposed), expected = draw(precomposed);
        EXPECT_LT(InkMismatch(drawn, drawn.rect(), expected, expected.rect(), 0), 0.02);
    }
}

TEST_F(RealFontCanvas, OutlineMetricsOfLiberationSans)
{
    canvas.Font() = Arial(-100);
    TOutlineTextMetric otm;
    ASSERT_TRUE(canvas.GetOutlineTextMetrics(otm));
    EXPECT_EQ(otm.otmEMSquare, 2048);
    EXPECT_EQ(otm.otmTextMetrics.tmHeight, canvas.GetTextMetrics().tmHeight);
    // Sub- and superscripts about two thirds high, below and above the base line.
    EXPECT_GT(otm.otmptSubscriptSize.Y, 55);
    EXPECT_LT(otm.otmptSubscriptSize.Y, 80);
    EXPECT_GT(otm.otmptSubscriptOffset.Y, 5);
    EXPECT_LT(otm.otmptSubscriptOffset.Y, 30);
    EXPECT_GT(otm.otmptSuperscriptOffset.Y, 25);
    EXPECT_LT(otm.otmptSuperscriptOffset.Y, 60);
    // Underline below the base line, strike-out near half the x-height.
    EXPECT_LT(otm.otmsUnderscorePosition, 0);
    EXPECT_GT(otm.otmsUnderscorePosition, -20);
    EXPECT_GE(otm.otmsUnderscoreSize, 5);
    EXPECT_LE(otm.otmsUnderscoreSize, 10);
    EXPECT_GT(otm.otmsStrikeoutPosition, 15);
    EXPECT_LT(otm.otmsStrikeoutPosition, 40);
    EXPECT_GT(otm.otmsXHeight, 40);
    EXPECT_LT(otm.otmsXHeight, 60);
    EXPECT_GT(otm.otmAscent, 65);
    EXPECT_LT(otm.otmDescent, 0);
}

TEST_F(RealFontCanvas, RightToLeftPlacementReordersHebrew)
{
    // Alef, bet, gimel and a space then "ab".
    const std::u16string text = u"\u05D0\u05D1\u05D2 ab";
    TCharacterPlacement placement;
    ASSERT_TRUE(canvas.GetCharacterPlacementW(text, -1, GCP_REORDER, placement));
    ASSERT_EQ(placement.Order.size(), text.size());
    // Left to right paragraph: the Hebrew run is reversed, the Latin one follows.
    EXPECT_EQ(placement.Order[0], 2u);
    EXPECT_EQ(placement.Order[1], 1u);
    EXPECT_EQ(placement.Order[2], 0u);
    EXPECT_EQ(placement.Order[4], 4u);
    EXPECT_EQ(placement.Order[5], 5u);
    EXPECT_EQ(placement.Class[0], GCPCLASS_HEBREW);
    EXPECT_EQ(placement.Class[4], GCPCLASS_LATIN);
    EXPECT_EQ(std::accumulate(placement.Dx.begin(), placement.Dx.end(), 0), canvas.TextWidthW(text));
    EXPECT_EQ(placement.Size.cx, canvas.TextWidthW(text));

    // A right-to-left paragraph puts the Latin run at the left.
    canvas.SetTextAlign(TA_RTLREADING);
    ASSERT_TRUE(canvas.GetCharacterPlacementW(text, -1, GCP_REORDER, placement));
    EXPECT_EQ(placement.Order[4], 0u);
    EXPECT_EQ(placement.Order[5], 1u);
    EXPECT_EQ(placement.Order[0], 5u);

    // Without reordering the logical order stays.
    ASSERT_TRUE(canvas.GetCharacterPlacementW(text, -1, 0, placement));
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(placement.Order[i], i);
    EXPECT_FALSE(canvas.GetCharacterPlacementW(u"", -1, GCP_REORDER, placement));
}

TEST_F(RealFontCanvas, RightToLeftTextIsPlacedInTheOrderTheLayoutDrawsIt)
{
    // Lines of Hebrew and Arabic letters with their marks, blanks, punctuation, brackets, the
    // Arabic joiners and the tatweel, read right to left: every letter, blank and sign stands
    // where Qt's layout of the same line draws it.
    const std::u16string pool[] = {u"\u05D0", u"\u05E9", u"\u05DC", u"\u05B8", u"\u05BC", u"\u0627", u"\u0644",
        u"\u0644\u0627", u"\u0645", u"\u064E", u"\u0651", u"\u06CC", u"\u0640", u" ", u"\u00A0", u".", u",",
        u"!", u"?", u"\u060C", u"\u061F", u"(", u")", u"[", u"\u00AB", u"\u00BB", u"-", u"%", u"\u200C",
        u"\u200D", u"\u200F", u"\u05F4"};
    canvas.Font().Name = "DejaVu Sans";
    canvas.Font().Height = -16;
    canvas.SetTextAlign(TA_RTLREADING);
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    std::srand(7);
    for (int n = 0; n < 400; ++n) {
        std::u16string text;
        const int pieces = 1 + std::rand() % 12;
        for (int k = 0; k < pieces; ++k)
            text += pool[size_t(std::rand()) % std::size(pool)];
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        TCharacterPlacement placement;
        ASSERT_TRUE(canvas.GetCharacterPlacementW(text, -1, GCP_REORDER, placement));
        QTextLayout layout(QString::fromStdU16String(text), font);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        // The left edge of each cluster as drawn, and its visual place in the placement.
        std::vector<std::pair<double, unsigned>> clusters;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::max(start + 1, qv::NextClusterBoundary(text, start));
            double left = 1e12;
            for (const QGlyphRun& run : line.glyphRuns(int(start), int(end - start)))
                for (const QPointF& p : run.positions())
                    left = std::min(left, p.x());
            // A mark without a letter and a joiner are drawn over their neighbours.
            const QChar::Category category = QChar::category(char32_t(text[start]));
            const bool overlaps = category == QChar::Mark_NonSpacing || category == QChar::Other_Format;
            if (left < 1e12 && !overlaps)
                clusters.emplace_back(left, placement.Order[start]);
            start = end;
        }
        for (size_t a = 0; a < clusters.size(); ++a) {
            for (size_t b = a + 1; b < clusters.size(); ++b) {
                if (clusters[a].first != clusters[b].first) {
                    EXPECT_EQ(clusters[a].second < clusters[b].second, clusters[a].first < clusters[b].first);
                }
            }
        }
        for (std::uint8_t reversed : placement.RightToLeft)
            EXPECT_EQ(reversed, 1);
    }
}

TEST(FontMetrics, TextSaidToReadInOneDirectionIsPlacedAsItsAdvancesInThatOrder)
{
    // Where the metrics say that a text reads in one direction, its placement in visual order
    // is its advances in logical order or in reverse, every character read that way; the texts
    // of a line of one level (Latin, Hebrew, Arabic with marks) are said so, and texts that read
    // both ways are not. Checked on real and on fixed metrics, on chosen and on random texts.
    struct Said {
        const char16_t* text;
        bool rightToLeftReading;
        bool oneDirection; // on the real metrics
    };
    const Said chosen[] = {
        {u"model 3.14 (x) ", false, true},
        {u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ", true, true},
        {u"\u0645\u064E\u0631\u062D\u0628\u0627 (\u0644\u0627)", true, true},
        {u"\u05D0 ab", false, false},
        {u"\u05D0 ab", true, false},
        {u"123", true, false},
        {u"abc", true, false},
        {u"\u05D0\u05D1", false, false},
        {u"a\U0001F600b", false, true},
        {u"a\U00010900", false, false}, // a Phoenician letter reads right to left
    };
    const std::u16string pool[] = {u"a", u"Z", u"\u00E9", u"\u0416", u"\u05D0", u"\u05B8", u"\u0627", u"\u064E",
        u"\u0644\u0627", u"1", u"\u0661", u" ", u".", u"(", u")", u"\u200D", u"\u200F", u"\U0001F600",
        // the embedding, override and isolate controls
        u"\u202B", u"\u202E", u"\u202D", u"\u202C", u"\u2067", u"\u2066", u"\u2069",
        u"\U00010900", std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)), u"\t"};
    FixedFontMetrics fixed(7);
    RecordingCanvas fixedCanvas(fixed, 100, 100);
    QImage image(10, 10, QImage::Format_RGB32);
    QtCanvas realCanvas(image);
    realCanvas.Font().Name = "DejaVu Sans";
    realCanvas.Font().Height = -16;
    // Qt's own layout of the text in one line, read in the paragraph's direction, is the placement
    // to check against: it is made without the metrics' shortcut for text said to read in one
    // direction. Every character drawn by a glyph (not a control of no width) must lie in a run
    // of that direction, each character starting at or beyond the one before it in that order.
    const QFont face = [] {
        QFont f("DejaVu Sans");
        f.setPixelSize(16);
        return f;
    }();
    auto readByQt = [&face](const std::u16string& text, bool rightToLeftReading, bool reversed) {
        const QString qtext = QString::fromStdU16String(text);
        QTextLayout layout(qtext, face);
        QTextOption option;
        option.setTextDirection(rightToLeftReading ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        double last = reversed ? 1e12 : -1e12;
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, qtext);
        for (int start = 0; start < qtext.size();) {
            int end = clusters.toNextBoundary();
            if (end <= start)
                end = start + 1;
            const char32_t c = qtext.at(start).isHighSurrogate() && start + 1 < qtext.size()
                ? QChar::surrogateToUcs4(qtext.at(start), qtext.at(start + 1))
                : qtext.at(start).unicode();
            if (QChar::category(c) != QChar::Other_Format && QChar::category(c) != QChar::Other_Control) {
                double left = 1e12;
                for (const QGlyphRun& run : line.glyphRuns(start, end - start)) {
                    EXPECT_EQ(run.isRightToLeft(), reversed) << "unit " << start;
                    for (const QPointF& p : run.positions())
                        left = std::min(left, p.x());
                }
                if (left != 1e12) {
                    EXPECT_TRUE(reversed ? left <= last + 0.01 : left >= last - 0.01) << "unit " << start;
                    last = left;
                }
            }
            start = end;
        }
    };
    auto check = [&readByQt](Canvas& canvas, const std::u16string& text, bool rightToLeftReading) {
        canvas.SetTextAlign(rightToLeftReading ? TA_RTLREADING : 0);
        bool reversed = !rightToLeftReading;
        if (!canvas.PlacesInOneDirection(text, reversed))
            return false;
        if (dynamic_cast<QtCanvas*>(&canvas))
            readByQt(text, rightToLeftReading, reversed);
        TCharacterPlacement placement;
        EXPECT_TRUE(canvas.GetCharacterPlacementW(text, -1, GCP_REORDER | GCP_GLYPHSHAPE, placement));
        std::vector<int> extents(text.size());
        canvas.GetTextExtentExPointW(text, -1, nullptr, extents.data());
        const size_t n = text.size();
        EXPECT_EQ(placement.Order.size(), n);
        EXPECT_EQ(placement.Dx.size(), n);
        for (size_t i = 0; i < n && i < placement.Order.size() && i < placement.Dx.size(); ++i) {
            const size_t visual = reversed ? n - 1 - i : i;
            EXPECT_EQ(placement.Order[i], visual) << i;
            EXPECT_EQ(placement.Dx[visual], extents[i] - (i > 0 ? extents[i - 1] : 0)) << i;
            const bool readRightToLeft = i < placement.RightToLeft.size() ? placement.RightToLeft[i] != 0
                                                                          : placement.Class[i] == GCPCLASS_HEBREW;
            EXPECT_EQ(readRightToLeft, reversed) << i;
        }
        return true;
    };
    for (const Said& c : chosen) {
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        EXPECT_EQ(check(realCanvas, c.text, c.rightToLeftReading), c.oneDirection);
        check(fixedCanvas, c.text, c.rightToLeftReading);
    }
    std::srand(11);
    int saidSo = 0;
    for (int n = 0; n < 600; ++n) {
        std::u16string text;
        for (int k = 1 + std::rand() % 8; k > 0; --k)
            text += pool[size_t(std::rand()) % std::size(pool)];
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        for (bool rightToLeftReading : {false, true})
            saidSo += check(realCanvas, text, rightToLeftReading) + check(fixedCanvas, text, rightToLeftReading);
    }
    EXPECT_GT(saidSo, 100);
}

TEST(FixedFontMetrics, FollowTheirDocumentedRule)
{
    RecordingCanvas canvas;
    struct Case {
        int height;
        int tmHeight, ascent, descent, advance;
    } cases[] = {
        {-10, 10, 8, 2, 5},
        {-12, 12, 10, 2, 6},
        {15, 15, 12, 3, 8},
        {0, 16, 13, 3, 8},
        {-1, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        canvas.Font().Height = c.height;
        TTextMetric tm = canvas.GetTextMetrics();
        EXPECT_EQ(tm.tmHeight, c.tmHeight);
        EXPECT_EQ(tm.tmAscent, c.ascent);
        EXPECT_EQ(tm.tmDescent, c.descent);
        EXPECT_EQ(canvas.TextWidth("iW"), 2 * c.advance);
    }
    // A surrogate pair is one character wide.
    canvas.Font().Height = -10;
    EXPECT_EQ(canvas.TextWidthW(u"a\U0001F600b"), 15);

    // Double-byte text: both bytes of a character report its extent, and the fit counts bytes.
    canvas.Font().Height = -12;
    canvas.Font().Charset = SHIFTJIS_CHARSET;
    const std::string sjis = "\x82\xA0" "a";
    int extents[3] = {};
    int fit = 0;
    EXPECT_EQ(canvas.GetTextExtentExPoint(sjis, 6, &fit, extents).cx, 12);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(extents[0], 6);
    EXPECT_EQ(extents[1], 6);
    EXPECT_EQ(extents[2], 12);
    canvas.Font().Charset = DEFAULT_CHARSET;

    FixedFontMetrics narrow(3);
    RecordingCanvas fixed(narrow, 100, 100);
    fixed.Font().Style = fsBold;
    EXPECT_EQ(fixed.TextWidth("abcd"), 12);
    fixed.Font().Width = 7; // scaled characters: the width asked for
    EXPECT_EQ(fixed.TextWidth("abcd"), 28);
    EXPECT_EQ(fixed.GetTextMetrics().tmAveCharWidth, 7);
    fixed.Font().Width = 0;
    TOutlineTextMetric otm;
    fixed.Font().Height = -30;
    ASSERT_TRUE(fixed.GetOutlineTextMetrics(otm));
    EXPECT_EQ(otm.otmptSubscriptSize.Y, 20);
    EXPECT_EQ(otm.otmptSubscriptOffset.Y, 6);
    EXPECT_EQ(otm.otmptSuperscriptOffset.Y, 10);
    EXPECT_EQ(otm.otmsUnderscoreSize, 1);
    EXPECT_EQ(otm.otmsUnderscorePosition, -3);
}

// Measuring reuses storage between calls: a text shorter than the one before, and one too long
// for the reused storage, still get their own extents and fit.
TEST(FixedFontMetrics, ExtentExOfTextsOfEveryLength)
{
    FixedFontMetrics metrics(3);
    RecordingCanvas canvas(metrics, 100, 100);
    const int advance = canvas.TextWidth("a");
    ASSERT_GT(advance, 0);
    struct Case {
        size_t length;
        int maxChars;
    } cases[] = {{6000, 5000}, {40, 10}, {7, 20}, {5000, 4999}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'a');
        std::vector<int> extents(c.length, -1);
        int fit = -1;
        EXPECT_EQ(canvas.GetTextExtentExPoint(text, c.maxChars * advance, &fit, extents.data()).cx,
            int(c.length) * advance);
        EXPECT_EQ(fit, std::min(int(c.length), c.maxChars));
        for (size_t i = 0; i < c.length; ++i)
            ASSERT_EQ(extents[i], int(i + 1) * advance) << i;
        fit = -1;
        EXPECT_EQ(canvas.GetTextExtentExPoint(text, c.maxChars * advance, &fit, nullptr).cx, int(c.length) * advance);
        EXPECT_EQ(fit, std::min(int(c.length), c.maxChars));
    }
}

TEST_F(RealFontCanvas, CharactersNoFaceHasAreMeasuredAndDrawnAsTheMissingGlyphBox)
{
    // Letters followed by combining marks in scripts the installed faces may lack: Hindi,
    // Bengali, Khmer. Whatever the system has, each is measured, and drawn on an image and into
    // a picture, without a crash.
    const std::u16string texts[] = {u"\u0939\u093F\u0928\u094D\u0926\u0940", u"\u09AC\u09BE\u0982\u09B2\u09BE",
        u"\u1781\u17D2\u1798\u17C2\u179A"};
    for (const std::u16string& text : texts) {
        const int width = canvas.TextWidthW(text);
        EXPECT_GT(width, 0);
        // Where a face has the script the word is shaped, and no longer as wide as its letters
        // measured apart; its advances still add up to it.
        std::vector<int> advances(text.size());
        QtFontMetrics::Shared().GetCharAdvances(canvas.Font(), text, advances.data());
        EXPECT_EQ(width, std::accumulate(advances.begin(), advances.end(), 0));
        QImage image(200, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QtCanvas target(image);
            target.Font() = Arial(-12);
            target.TextOutW(2, 2, text);
        }
        QPicture picture;
        {
            QtCanvas target(static_cast<QPaintDevice&>(picture));
            target.Font() = Arial(-12);
            target.TextOutW(2, 2, text);
        }
        // A picture that keeps the drawing as a metafile, drawn again from its EMF.
        Metafile metafile;
        {
            MetafileCanvas target(metafile);
            target.Font() = Arial(-12);
            target.TextOutW(2, 2, text);
        }
        Metafile reread;
        reread.LoadFromBytes(metafile.Bytes());
        QtCanvas target(image);
        EXPECT_TRUE(reread.Draw(target, TRect{0, 0, 200, 40}));
    }
    // Where no face has Devanagari, every character is the face's missing-glyph box, as wide as
    // that of an unassigned code point.
    if (QFontDatabase::families(QFontDatabase::Devanagari).isEmpty()) {
        const int box = canvas.TextWidthW(u"\u0378");
        EXPECT_GT(box, 0);
        EXPECT_EQ(canvas.TextWidthW(texts[0]), 6 * box);
    }
}

TEST(QtFontMetrics, ScriptsNoFaceHasAreLaidOutWithoutQtTryingEveryFace)
{
    // Hebrew beside Sinhala (a letter, a vowel sign, a sign) and Malayalam, in a font no other
    // test lays out: measured, placed right to left and drawn. Where no face has these scripts,
    // Qt's layout would try every installed face for them and warn about each.
    const std::u16string text = u"\u05E9\u05DC\u05D5\u05DD \u0DC3\u0DD2\u0D82 \u0D2E\u0D32";
    // In a right-to-left paragraph the Hebrew word (0-3) runs right to left from the right edge;
    // the blank after it (4) lies between it and the left-to-right run of Sinhala and Malayalam
    // (5-10, the blank 8 inside it), which stands left of it in its own order.
    const std::vector<unsigned> visualPositions = {10, 9, 8, 7, 6, 0, 1, 2, 3, 4, 5};
    QtMessages messages;
    QImage image(200, 40, QImage::Format_RGB32);
    QtCanvas canvas(image);
    canvas.Font().Name = "Courier New";
    canvas.Font().Height = -17;
    canvas.Font().Style = fsBold | fsItalic;
    canvas.SetTextAlign(TA_RTLREADING);
    EXPECT_GT(canvas.TextWidthW(text), 0);
    TCharacterPlacement placed;
    ASSERT_TRUE(canvas.GetCharacterPlacementW(text, -1, GCP_REORDER, placed));
    EXPECT_EQ(placed.Order, visualPositions);
    canvas.TextOutW(2, 2, text);
    if (QFontDatabase::families(QFontDatabase::Sinhala).isEmpty() && QFontDatabase::families(QFontDatabase::Malayalam).isEmpty()) {
        EXPECT_EQ(messages.Containing("OpenType"), std::vector<std::string>());
    }
}

TEST_F(RealFontCanvas, GlyphIndexesBeyondTheFaceAreItsMissingGlyph)
{
    // Glyph 0 is the face's missing glyph; Liberation Sans has far fewer than 65535 glyphs.
    const std::uint32_t glyphs[] = {0, 65535, 40000};
    int advances[3] = {};
    QtFontMetrics::Shared().GetGlyphAdvances(canvas.Font(), glyphs, 3, advances);
    EXPECT_GT(advances[0], 0);
    EXPECT_EQ(advances[1], advances[0]);
    EXPECT_EQ(advances[2], advances[0]);
    QtMessages messages;
    QImage drawn[2];
    const std::u16string texts[] = {std::u16string(1, u'\0'), u"\uFFFF"};
    for (int i = 0; i < 2; ++i) {
        drawn[i] = QImage(30, 30, QImage::Format_RGB32);
        drawn[i].fill(Qt::white);
        QtCanvas target(drawn[i]);
        target.Font() = Arial(-24);
        target.ExtTextOutW(4, 2, ETO_GLYPH_INDEX, nullptr, texts[i]);
    }
    EXPECT_EQ(drawn[1], drawn[0]);
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            dark += qGray(drawn[0].pixel(x, y)) < 128;
    EXPECT_GT(dark, 10) << "the missing glyph's box";
    EXPECT_EQ(messages.All, std::vector<std::string>());
}

TEST(QtFontMetricsDeathTest, TheSharedMetricsOutliveTheFontEngineAtExit)
{
    // The program ends while the shared metrics still hold faces, Qt's font engine among the
    // first things it takes down: ending must not release the faces into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TFont font;
            font.Name = "URW Gothic";
            font.Height = -23;
            QtFontMetrics::Shared().GetTextMetrics(font);
            // Qt lets go of its own engines for the face (as it does of unused ones in time).
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
            QFontDatabase::removeAllApplicationFonts();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(QtFontMetrics, TextMeasuredAfterAnEditMeasuresAsTheWholeText)
{
    // A paragraph measured, then edited a unit or a word at a time as a user types, deletes and
    // pastes (blanks put in and taken out, words joined and split, its first and last units
    // changed): after every edit its advances are those that metrics which never measured it
    // give. Its words hold Latin, Hebrew and Arabic with marks, Devanagari, Thai (no blanks),
    // emoji sequences, Chinese, and an Arabic word longer than a shaped word.
    const std::u16string words[] = {u"model", u"\u05E9\u05B8\u05DC\u05D5\u05DD", u"\u0644\u0627\u0645\u064E",
        u"\u0928\u092E\u0938\u094D\u0924\u0947", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A",
        u"\U0001F469\u200D\U0001F4BB", u"\u4E2D\u6587", u"3.14", u"(x)", std::u16string(90, u'\u0628')};
    const std::u16string units[] = {u" ", u"a", u"\u05D0", u"\u0628", u"\u0301", u"\u200D", u"\u0E31", u"\U0001F600"};
    TFont font;
    font.Name = "DejaVu Sans";
    font.Height = -16;
    std::mt19937 random(5);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    std::u16string text;
    while (text.size() < 400)
        text += words[pick(std::size(words))] + u" ";
    QtFontMetrics edited;
    std::vector<int> advances(text.size());
    edited.GetCharAdvances(font, text, advances.data());
    for (int step = 0; step < 60; ++step) {
        const size_t at = step % 10 == 0 ? 0 : step % 10 == 1 ? text.size() : pick(text.size() + 1);
        switch (step % 4) {
        case 0: text.insert(at, units[pick(std::size(units))]); break;
        case 1: text.insert(at, words[pick(std::size(words))]); break;
        case 2: text.erase(std::min(at, text.size() - 1), 1); break;
        default: text.erase(std::min(at, text.size() - 1), 1 + pick(8)); break;
        }
        SCOPED_TRACE(step);
        advances.assign(text.size(), -1);
        edited.GetCharAdvances(font, text, advances.data());
        QtFontMetrics fresh;
        std::vector<int> whole(text.size(), -2);
        fresh.GetCharAdvances(font, text, whole.data());
        ASSERT_EQ(advances, whole);
    }
}

TEST(QtFontMetrics, TheVocabularyOfALongTextStaysShapedWithinABound)
{
    // Different Hebrew words of four letters, as a book holds them: every word measured stays
    // shaped, so that measuring the text again shapes nothing anew; ever more words keep the
    // memory bounded.
    auto word = [](int k) {
        std::u16string text;
        for (int letter = 0; letter < 4; ++letter, k /= 27)
            text += char16_t(0x05D0 + k % 27);
        return text;
    };
    QtFontMetrics metrics;
    TFont font;
    font.Name = "Tahoma";
    font.Height = -16;
    std::vector<int> advances(4);
    auto measure = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            metrics.GetCharAdvances(font, word(k), advances.data());
    };
    measure(0, 5000);
    EXPECT_EQ(metrics.ShapedWordCount(), 5000u);
    measure(0, 5000);
    EXPECT_EQ(metrics.ShapedWordCount(), 5000u);
    measure(5000, 70000);
    EXPECT_LE(metrics.ShapedWordCount(), 65536u);
    EXPECT_GE(metrics.ShapedWordCount(), 32768u);
}

TEST(QtFontMetrics, LongWordsAndStylesKeepTheirOwnShapes)
{
    // Arabic words of up to 60 letters that differ only in their last letter, in plain and bold:
    // each is shaped once and measured again as it was measured alone.
    auto word = [](int length, int last) {
        std::u16string text(std::size_t(length - 1), u'\u0628');
        text += char16_t(0x0627 + last);
        return text;
    };
    TFont plain;
    plain.Name = "DejaVu Sans";
    plain.Height = -16;
    TFont bold = plain;
    bold.Style = fsBold;
    QtFontMetrics metrics;
    std::vector<std::vector<int>> first;
    std::size_t words = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t k = 0;
        for (const TFont* font : {&plain, &bold})
            for (int length : {3, 15, 16, 17, 33, 60})
                for (int last : {1, 3, 5}) {
                    const std::u16string text = word(length, last);
                    std::vector<int> advances(text.size());
                    metrics.GetCharAdvances(*font, text, advances.data());
                    if (pass == 0) {
                        QtFontMetrics alone;
                        std::vector<int> aloneAdvances(text.size());
                        alone.GetCharAdvances(*font, text, aloneAdvances.data());
                        EXPECT_EQ(advances, aloneAdvances) << length << " " << last;
                        first.push_back(advances);
                        ++words;
                    } else {
                        EXPECT_EQ(advances, first[k]) << length << " " << last;
                    }
                    ++k;
                }
        EXPECT_EQ(metrics.ShapedWordCount(), words);
    }
}

TEST(QtFontMetrics, APlacementKeptForOneQuestionAnswersNoOther)
{
    // The same text placed in another font, size, direction, extra or fit: each answer is the
    // one metrics that never placed anything give.
    const std::u16string text = u"\u05E9\u05DC\u05D5\u05DD abc 12";
    struct Question {
        const char* Name;
        int Height;
        bool Bold;
        int MaxExtent;
        unsigned Flags;
        bool RightToLeft;
        int Extra;
    };
    const Question questions[] = {
        {"plain", -16, false, -1, GCP_REORDER, false, 0},
        {"larger", -20, false, -1, GCP_REORDER, false, 0},
        {"bold", -16, true, -1, GCP_REORDER, false, 0},
        {"fit", -16, false, 40, GCP_REORDER | GCP_MAXEXTENT, false, 0},
        {"narrower fit", -16, false, 20, GCP_REORDER | GCP_MAXEXTENT, false, 0},
        {"width without fit", -16, false, 20, GCP_REORDER, false, 0},
        {"ligatures and shapes", -16, false, -1, GCP_REORDER | GCP_LIGATE | GCP_GLYPHSHAPE | GCP_DIACRITIC, false, 0},
        {"right to left", -16, false, -1, GCP_REORDER, true, 0},
        {"not reordered", -16, false, -1, 0, false, 0},
        {"extra", -16, false, -1, GCP_REORDER, false, 2},
    };
    QtFontMetrics kept;
    for (int round = 0; round < 2; ++round) {
        for (const Question& q : questions) {
            SCOPED_TRACE(q.Name);
            TFont font;
            font.Name = "Tahoma";
            font.Height = q.Height;
            font.Style = q.Bold ? fsBold : 0;
            TCharacterPlacement answer, fresh;
            ASSERT_TRUE(kept.GetCharacterPlacement(font, text, q.MaxExtent, q.Flags, q.RightToLeft, q.Extra, answer));
            QtFontMetrics unused;
            ASSERT_TRUE(unused.GetCharacterPlacement(font, text, q.MaxExtent, q.Flags, q.RightToLeft, q.Extra, fresh));
            EXPECT_EQ(answer.Order, fresh.Order);
            EXPECT_EQ(answer.Dx, fresh.Dx);
            EXPECT_EQ(answer.CaretPos, fresh.CaretPos);
            EXPECT_EQ(answer.RightToLeft, fresh.RightToLeft);
            EXPECT_EQ(answer.Glyphs, fresh.Glyphs);
            EXPECT_EQ(answer.MaxFit, fresh.MaxFit);
            EXPECT_EQ(answer.Size.cx, fresh.Size.cx);
            EXPECT_EQ(answer.Size.cy, fresh.Size.cy);
        }
    }
}
