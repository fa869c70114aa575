// Words of the complex scripts typed into the publication as a user types them: shown on the
// screen and printed with the glyphs the system's text layout shapes them into (Arabic letters
// joined, a Devanagari conjunct and its vowel sign in their places), with the caret after the word
// where the word ends on the screen, on its left for an Arabic word.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/Graphics.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "support/ShapedText.h"

#include <map>

namespace {

struct UserShapedScripts : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // Sets the size for what is typed next in the size box, as a user does.
    void ChooseSize(int points)
    {
        Click(window.framePublic->cmbFontSize);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(QString::number(points));
        Press(Qt::Key_Return);
    }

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

    // The word typed at 36 points is drawn as Qt's layout draws it, and the caret after it stands
    // at its end; printed at 600 dots per inch, the page shows the same glyphs.
    void TypeAndCheck(const QString& word)
    {
        OpenPublication();
        ChooseSize(36);
        Type(word);
        ASSERT_EQ(Editor().RVData().GetItemCount(), 1);
        const TFontInfo& style = Editor().GetStyle()->TextStyles()[Editor().GetCurTextStyleNo()];
        EXPECT_EQ(style.Size, 36);
        const QString family = QString::fromStdString(qv::MapFaceName(style.FontName));

        // On the screen: 36 points are 48 pixels.
        const ShapedLine reference(word, LayoutFont(family, 48));
        const QRect area = WordOnScreen();
        ASSERT_FALSE(area.isEmpty());
        EXPECT_NEAR(area.width(), reference.Width(), 2);
        const QImage shown = PublicationOnScreen();
        const QRect ink = InkBounds(shown, area);
        ASSERT_FALSE(ink.isEmpty()) << "the word is not drawn";
        QImage expected(area.width() + 40, area.height() + 40, QImage::Format_RGB32);
        expected.fill(Qt::white);
        reference.Draw(expected, QPointF(20, 20 + reference.line.ascent()));
        const QRect expectedInk = InkBounds(expected, expected.rect());
        EXPECT_LT(InkMismatch(shown, ink.adjusted(-2, -2, 2, 2), expected, expectedInk.adjusted(-2, -2, 2, 2)), 0.05);

        // The caret after the word: where Qt's layout puts the cursor after it, at the word's end
        // on the screen (its left end for a word read right to left), the word as wide as Qt's
        // layout makes it.
        const qv::TRect caret = qv::Caret::Current().Rect;
        EXPECT_NEAR(caret.Left - area.left(), reference.line.cursorToX(int(word.size())), 2);

        // On paper, rendered at 150 pixels per inch: 36 points are 75 pixels.
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        const QImage page = PrintedPage(QSize(1240, 1754));
        ASSERT_FALSE(page.isNull()) << "pdftoppm gave no page";
        // The word at the top left, away from the page number centred above it.
        const QRect printed = InkBounds(page, QRect(0, 0, page.width() / 3, page.height() / 3));
        ASSERT_FALSE(printed.isEmpty()) << "nothing is printed";
        const ShapedLine paper(word, LayoutFont(family, 75));
        QImage paperExpected(printed.width() + 60, printed.height() + 60, QImage::Format_RGB32);
        paperExpected.fill(Qt::white);
        paper.Draw(paperExpected, QPointF(30, 30 + paper.line.ascent()));
        const QRect paperInk = InkBounds(paperExpected, paperExpected.rect());
        EXPECT_NEAR(printed.width(), paperInk.width(), 3);
        EXPECT_LT(InkMismatch(page, printed.adjusted(-2, -2, 2, 2), paperExpected, paperInk.adjusted(-2, -2, 2, 2)), 0.05);
    }
};

TEST_F(UserShapedScripts, AnArabicWordIsDrawnJoinedOnTheScreenAndOnPaper)
{
    // "marhaba": five letters that join into one shape.
    TypeAndCheck(QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627"));
}

TEST_F(UserShapedScripts, AHindiWordIsDrawnWithItsConjunctOnTheScreenAndOnPaper)
{
    // "namaste": the conjunct of sa and ta, and the vowel sign e over it.
    TypeAndCheck(QString::fromUtf8("\u0928\u092E\u0938\u094D\u0924\u0947"));
}

// Letters with marks above and below them, drawn by a face taller than the style's own: lines as
// tall as the marks, so that none is cut at a cell's edge, none reaches into its border and none
// runs into the next line.
const char* const TallDevanagari = "\u0915\u0943 \u0917\u094D\u0930\u0902 \u0939\u0942\u0901 \u091F\u094D\u0930\u093F";
const char* const StackedThai = "\u0E1B\u0E35\u0E49 \u0E1F\u0E37\u0E49\u0E19 \u0E0D\u0E39";

TEST_F(UserShapedScripts, MarksInATableCellStayInsideTheCell)
{
    OpenPublication();
    InsertTable(1, 3);
    const std::vector<QString> texts {QString::fromUtf8(TallDevanagari), QString::fromUtf8(StackedThai),
        QString::fromUtf8("ก้ำ ที่ครับ")};
    for (size_t c = 0; c < texts.size(); ++c) {
        if (c > 0)
            Press(Qt::Key_Tab);
        ChooseSize(20);
        Type(texts[c]);
    }
    const QImage shown = PublicationOnScreen();
    auto& table = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(0));
    int left = 0, top = 0;
    Editor().GetItemCoords(0, left, top);
    const TFontInfo& style = Editor().GetStyle()->TextStyles()[Editor().GetCurTextStyleNo()];
    const QString family = QString::fromStdString(qv::MapFaceName(style.FontName));
    for (size_t c = 0; c < texts.size(); ++c) {
        SCOPED_TRACE(texts[c].toStdString());
        const TRVTableCellData& cell = *table.GetCell(0, int(c));
        // Inside the cell's borders.
        const QRect inside = QRect(left + cell.Left - Editor().HPos(),
            top + cell.BoxTop() - Editor().VPos() * Editor().GetVSmallStep(), cell.Width, cell.BoxHeight())
                                 .adjusted(2, 2, -2, -2);
        const QRect ink = InkBounds(shown, inside);
        ASSERT_FALSE(ink.isEmpty()) << "the cell shows nothing";
        // All of the text's ink, as Qt's layout draws it at 20 points (27 pixels).
        const ShapedLine reference(texts[c], LayoutFont(family, 27));
        QImage expected(int(reference.Width()) + 60, 120, QImage::Format_RGB32);
        expected.fill(Qt::white);
        reference.Draw(expected, QPointF(30, 60));
        const QRect whole = InkBounds(expected, expected.rect());
        EXPECT_GE(ink.height(), whole.height() - 1) << "marks are cut or drawn over the cell's border";
        EXPECT_GT(ink.top(), inside.top()) << "marks touch the cell's top";
        EXPECT_LT(ink.bottom(), inside.bottom()) << "marks touch the cell's bottom";
    }
    // The cells laid out on their own (the caret out of the table): a cell's line is as tall as
    // every face it draws, so that no mark stands above or below it, between the line and the
    // cell's borders.
    Click(PublicationViewport(), QPoint(PublicationViewport()->width() / 2, PublicationViewport()->height() - 10));
    ASSERT_EQ(Editor().InplaceEditEditor(), nullptr);
    const QImage laidOut = PublicationOnScreen();
    for (size_t c = 0; c < texts.size(); ++c) {
        SCOPED_TRACE(texts[c].toStdString());
        TRVTableCellData& cell = *table.GetCell(0, int(c));
        int x = 0, y = 0;
        cell.GetOrigin(x, y);
        ASSERT_GT(cell.DrawItems.Count(), 0);
        const TRVDrawLineInfo& first = *cell.DrawItems.GetItem(0);
        const TRVDrawLineInfo& last = *cell.DrawItems.GetItem(cell.DrawItems.Count() - 1);
        ASSERT_EQ(first.Top, last.Top) << "the text takes more than one line";
        const int scroll = Editor().VPos() * Editor().GetVSmallStep();
        const int lineTop = y + first.Top - first.LineTopOffset - scroll;
        const int lineBottom = y + last.Top + last.Height + last.LineBottomOffset - scroll;
        const int boxTop = top + cell.BoxTop() - scroll;
        const int boxBottom = boxTop + cell.BoxHeight();
        const int boxLeft = left + cell.Left - Editor().HPos();
        ASSERT_LE(boxTop, lineTop);
        ASSERT_LE(lineBottom, boxBottom);
        ASSERT_FALSE(InkBounds(laidOut, QRect(boxLeft + 2, lineTop, cell.Width - 4, lineBottom - lineTop)).isEmpty())
            << "the line shows nothing";
        EXPECT_TRUE(InkBounds(laidOut, QRect(boxLeft + 2, boxTop, cell.Width - 4, lineTop - boxTop)).isEmpty())
            << "marks stand above the cell's line";
        EXPECT_TRUE(InkBounds(laidOut, QRect(boxLeft + 2, lineBottom, cell.Width - 4, boxBottom - 1 - lineBottom)).isEmpty())
            << "marks stand below the cell's line";
    }
}

// A paragraph of those letters in body text, long enough to wrap, and one of Latin letters:
// between two lines of marks lies a row without ink, and the Latin lines keep the height of the
// style's face.
TEST_F(UserShapedScripts, LinesAreAsTallAsTheirMarks)
{
    OpenPublication();
    ChooseSize(20);
    for (int i = 0; i < 12; ++i)
        Type(QString::fromUtf8(TallDevanagari) + " ");
    Press(Qt::Key_Return);
    for (int i = 0; i < 16; ++i)
        Type("Quiet lines ");
    // The caret goes with the keyboard to the size box.
    Click(window.framePublic->cmbFontSize);
    // The lines on the screen, by their pieces' tops.
    TZozaRizaRVData& data = Editor().RVData();
    std::map<int, QRect> lines;
    for (int p = 0; p < data.DrawItems.Count(); ++p) {
        const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(p);
        if (piece.Width > 0)
            lines[piece.Top] |= QRect(piece.Left - Editor().HPos(), piece.Top - Editor().VPos(), piece.Width, piece.Height);
    }
    ASSERT_GE(lines.size(), 4u);
    const QRect first = lines.begin()->second, second = std::next(lines.begin())->second;
    const QImage shown = PublicationOnScreen();
    bool apart = false;
    for (int y = first.center().y(); y <= second.center().y() && !apart; ++y)
        apart = InkBounds(shown, QRect(first.left(), y, std::max(first.width(), second.width()), 1)).isEmpty();
    EXPECT_TRUE(apart) << "the marks of one line run into the next";
    // The last two lines are the Latin paragraph's.
    const QRect latin = std::prev(lines.end(), 2)->second, next = std::prev(lines.end())->second;
    EXPECT_EQ(next.top() - latin.top(), latin.height());
}
} // namespace
