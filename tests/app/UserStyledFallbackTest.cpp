// Words typed in italic, bold or both in letters that the face of that style lacks (Arabic and
// Persian in Arial, whose fallback faces' oblique forms have no Arabic either; Devanagari, Tamil
// and Bengali, whose faces have no bold or italic at all): shown and printed in the regular face
// that has them, slanted or emboldened, never as missing-glyph boxes, and printed as text a
// reader gets back.
#include "UserWindow.h"

#include "support/ShapedText.h"

#include <QRawFont>

namespace {

struct UserStyledFallback : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The area of the document's pieces of text on the screen (the one word typed).
    QRect WordOnScreen()
    {
        QRect area;
        TZozaRizaRVData& data = Editor().RVData();
        for (int p = 0; p < data.DrawItems.Count(); ++p) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(p);
            if (piece.Width > 0)
                area |= QRect(piece.Left - Editor().HPos(), piece.Top - Editor().VPos(), piece.Width, piece.Height);
        }
        return area;
    }

    // The text as Qt draws it in `family` at the pixel size, in the weight and slant asked for:
    // in the faces of that style where they have its letters; else in the regular face that
    // Qt's layout takes for it, drawn in that style by the font engine from the face's outlines
    // (`synthesized`) or as it is. Returns the image and sets the base line there.
    static QImage Reference(const QString& text, const QString& family, int pixels, bool bold, bool italic,
        bool synthesized, QPointF& baseline)
    {
        QFont font = LayoutFont(family, pixels);
        font.setBold(bold);
        font.setItalic(italic);
        // A face without the letters gives glyph 0; where no face of the style has them, Qt's
        // layout draws boxes from a face of its own, which has a glyph even for U+FFFF.
        bool drawn = true;
        const QChar noncharacter(0xFFFF);
        for (const QGlyphRun& run : ShapedLine(text, font).layout.glyphRuns())
            drawn = drawn && !run.glyphIndexes().contains(0u)
                && run.rawFont().glyphIndexesForString(QString(noncharacter)).value(0) == 0;
        if (!drawn) {
            // The face of the first letter.
            const QList<QGlyphRun> runs = ShapedLine(text, LayoutFont(family, pixels)).layout.glyphRuns(0, 1);
            font = LayoutFont(runs.isEmpty() ? family : runs.front().rawFont().familyName(), pixels);
            if (!runs.isEmpty())
                font.setStyleName(runs.front().rawFont().styleName());
            font.setBold(bold && synthesized);
            font.setItalic(italic && synthesized);
        }
        const ShapedLine line(text, font);
        QImage image(int(line.Width()) + 2 * pixels, int(line.line.height()) + 2 * pixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        baseline = QPointF(pixels, pixels + line.line.ascent());
        line.Draw(image, baseline);
        return image;
    }

    // Types "hello" in Arabic and "I want" in Persian (with its zero-width non-joiner) at 36
    // points (48 pixels) in the style, and checks them on the screen and on paper.
    void TypeAndCheck(bool bold, bool italic)
    {
        const QString text = QString::fromUtf8("مرحبا می‌خواهم");
        OpenPublication();
        Click(window.framePublic->cmbFontSize);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("36");
        Press(Qt::Key_Return);
        if (bold)
            ClickToolButtonOf(window.framePublic->rvActionFontBold1);
        if (italic)
            ClickToolButtonOf(window.framePublic->rvActionFontItalic1);
        Type(text);
        const TFontInfo& font = Editor().GetStyle()->TextStyles()[Editor().GetCurTextStyleNo()];
        ASSERT_EQ((font.Style & qv::fsBold) != 0, bold);
        ASSERT_EQ((font.Style & qv::fsItalic) != 0, italic);
        const QString family = QString::fromStdString(qv::MapFaceName(font.FontName));

        // On the screen: the glyphs of the regular face drawn in the style, not boxes (a face
        // with a bold form of the letters draws them in it).
        QPointF baseline;
        const QImage upright = Reference(text, family, 48, bold, italic, false, baseline);
        QImage styled = Reference(text, family, 48, bold, italic, true, baseline);
        // The caret goes with the keyboard to the size box.
        Click(window.framePublic->cmbFontSize);
        const QImage shown = PublicationOnScreen();
        const QRect ink = InkBounds(shown, WordOnScreen());
        ASSERT_FALSE(ink.isEmpty()) << "the words are not drawn";
        // Letters emboldened from a regular face are as much wider as they are emboldened, where
        // Qt's font engine emboldens them within their advances: the reference is compared at
        // the width shown.
        if (bold) {
            const int width = InkBounds(styled, styled.rect()).width();
            styled = styled.scaled(int(std::lround(styled.width() * double(ink.width()) / width)), styled.height(),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        auto mismatchWith = [&](const QImage& reference) {
            return InkMismatch(shown, ink.adjusted(-2, -2, 2, 2), reference,
                InkBounds(reference, reference.rect()).adjusted(-2, -2, 2, 2));
        };
        const double mismatch = mismatchWith(styled);
        EXPECT_LT(mismatch, 0.1);
        if (italic) {
            EXPECT_LT(mismatch, mismatchWith(upright)) << "not slanted";
        }

        // On paper, below the page number: the words as text, every letter typed (the
        // non-joiner between two letters that stay apart included).
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        auto letters = [](QString text) {
            text.remove(QRegularExpression("[\\s\u200E\u200F\u202A-\u202E]"));
            std::sort(text.begin(), text.end());
            return text.toStdString();
        };
        EXPECT_EQ(letters(QString::fromStdString(PrintedText())), letters("-1-" + text));
    }
};

// The ink boxes of the lines of text in an area: rows of ink apart from the next by more than
// `gap` rows are another line.
std::vector<QRect> InkOfLines(const QImage& image, const QRect& area, int gap)
{
    const QRect inside = area.intersected(image.rect());
    std::vector<QRect> lines;
    int last = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRect row = InkBounds(image, QRect(inside.left(), y, inside.width(), 1));
        if (row.isEmpty())
            continue;
        if (!lines.empty() && y - last <= gap)
            lines.back() |= row;
        else
            lines.push_back(row);
        last = y;
    }
    return lines;
}

int InkPixelsIn(const QImage& image, const QRect& area)
{
    return UserWindow::InkPixels(image.copy(area));
}

// How much of the ink of `drawn` (within `area`) and of the ink of `reference` (within
// `referenceArea`) slanted by `slant` (moved right by that much a row up) miss each other.
double SlantedMismatch(const QImage& drawn, const QRect& area, const QImage& reference, const QRect& referenceArea, double slant)
{
    const int margin = int(std::ceil(slant * referenceArea.height())) + 4;
    QImage slanted(referenceArea.width() + 2 * margin, referenceArea.height() + 8, QImage::Format_RGB32);
    slanted.fill(Qt::white);
    for (int y = referenceArea.top(); y <= referenceArea.bottom(); ++y)
        for (int x = referenceArea.left(); x <= referenceArea.right(); ++x)
            if (qGray(reference.pixel(x, y)) < 128)
                slanted.setPixel(x - referenceArea.left() + margin + int(std::lround(slant * (referenceArea.bottom() - y))),
                    y - referenceArea.top() + 4, qRgb(0, 0, 0));
    return InkMismatch(drawn, area.adjusted(-2, -2, 2, 2), slanted, InkBounds(slanted, slanted.rect()).adjusted(-2, -2, 2, 2), 4);
}

// The same word typed in one script regular, bold and italic, each in a paragraph of its own with
// an empty one between: where the style's face lacks the letters and the face that has them has
// no bold or italic of its own, the letters are emboldened and slanted, on the screen and on paper.
struct UserStyledScripts : UserStyledFallback {
    void TypeStyledAndCheck(const QString& word)
    {
        OpenPublication();
        Click(window.framePublic->cmbFontSize);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("36");
        Press(Qt::Key_Return);
        Type(word);
        Press(Qt::Key_Return);
        Press(Qt::Key_Return);
        ClickToolButtonOf(window.framePublic->rvActionFontBold1);
        Type(word);
        Press(Qt::Key_Return);
        Press(Qt::Key_Return);
        ClickToolButtonOf(window.framePublic->rvActionFontBold1);
        ClickToolButtonOf(window.framePublic->rvActionFontItalic1);
        Type(word);
        const TFontInfo& font = Editor().GetStyle()->TextStyles()[Editor().GetCurTextStyleNo()];
        ASSERT_TRUE((font.Style & qv::fsItalic) != 0 && (font.Style & qv::fsBold) == 0);

        // The caret goes with the keyboard to the size box.
        Click(window.framePublic->cmbFontSize);
        auto check = [&](const QImage& image, const std::vector<QRect>& lines, const char* where) {
            ASSERT_EQ(lines.size(), 3u) << where;
            const QRect &regular = lines[0], &bold = lines[1], &italic = lines[2];
            EXPECT_GT(InkPixelsIn(image, bold), 1.15 * InkPixelsIn(image, regular)) << where << ": bold is not emboldened";
            EXPECT_LT(SlantedMismatch(image, italic, image, regular, 0.2), 0.8 * SlantedMismatch(image, italic, image, regular, 0))
                << where << ": italic is not slanted";
        };
        // On the screen, 36 points are 48 pixels.
        const QImage shown = PublicationOnScreen();
        check(shown, InkOfLines(shown, WordOnScreen().adjusted(-10, -30, 30, 30), 12), "on the screen");

        // On paper at 150 pixels per inch, the words at the left margin, away from the page
        // number centred above them.
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        const QImage page = PrintedPage(QSize(1240, 1754));
        ASSERT_FALSE(page.isNull()) << "pdftoppm gave no page";
        check(page, InkOfLines(page, QRect(0, 0, page.width() / 3, page.height() / 2), 20), "on paper");
    }
};

} // namespace

TEST_F(UserStyledScripts, DevanagariIsEmboldenedAndSlanted)
{
    TypeStyledAndCheck(QString::fromUtf8("नमस्ते"));
}

TEST_F(UserStyledScripts, TamilIsEmboldenedAndSlanted)
{
    TypeStyledAndCheck(QString::fromUtf8("வணக்கம்"));
}

TEST_F(UserStyledScripts, BengaliIsEmboldenedAndSlanted)
{
    TypeStyledAndCheck(QString::fromUtf8("নমস্কার"));
}

TEST_F(UserStyledScripts, ArabicIsBoldAndSlanted)
{
    TypeStyledAndCheck(QString::fromUtf8("مرحبا"));
}

TEST_F(UserStyledFallback, ItalicArabicAndPersianShowAndPrintInTheRegularFaceSlanted)
{
    TypeAndCheck(false, true);
}

TEST_F(UserStyledFallback, BoldItalicArabicAndPersianShowAndPrintInTheRegularFaceSlantedAndEmboldened)
{
    TypeAndCheck(true, true);
}

TEST_F(UserStyledFallback, BoldArabicAndPersianShowAndPrintInTheBoldFace)
{
    TypeAndCheck(true, false);
}
