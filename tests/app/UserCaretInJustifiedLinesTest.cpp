// The caret in justified lines of list items and plain paragraphs, as a user writes them in
// either reading direction, in the document and in a table cell: before a letter is typed, the
// caret stands on an edge of the place that letter takes, also at the start of a line whose first
// word begins with the blank that justification widens.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/QtConvert.h"

namespace {

struct UserCaretInJustifiedLines : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    TCustomZozaRizaEdit& Inner() { return *Editor().GetInnermostEditor(); }

    // The area of the publication drawn in the selection's colour.
    QRect Highlighted()
    {
        const QImage screen = PublicationRepainted();
        const QRgb fill = qv::ToQColor(qv::ColorToRGB(Inner().GetStyle()->SelColor)).rgb();
        QRect marked;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (screen.pixel(x, y) == fill)
                    marked |= QRect(x, y, 1, 1);
        return marked;
    }
};

} // namespace

// Words typed after a blank into a justified paragraph (a numbered one or not, its text given a
// reading order of its own or not), wider than a line, so that the first line is justified with
// room to spare: the caret put at the start of the paragraph, into its first word or at the end of
// its first line, then a letter typed there. The letter is drawn beside the place the caret stood:
// the caret stood on one of its edges (on the near one in the letter's reading order, on the far
// one where the letter reads the other way).
TEST_F(UserCaretInJustifiedLines, TheCaretStandsWhereTheNextLetterGoes)
{
    enum class Place { Start, Middle, End };
    enum class Order { Own, LeftToRight, RightToLeft };
    const QString thai = QString::fromUtf8("ภ"), hebrew = QString::fromUtf8("ש");
    const struct {
        const char* name;
        bool list;
        Order order;
        int depth;
        Place place;
        QString letter;
    } cases[] = {
        {"Thai at the start of a list item read left to right", true, Order::LeftToRight, 0, Place::Start, thai},
        {"Latin at the start of a list item read left to right in a cell", true, Order::LeftToRight, 1, Place::Start,
            "x"},
        {"Hebrew at the start of a list item read left to right", true, Order::LeftToRight, 0, Place::Start, hebrew},
        {"a digit at the start of a list item read left to right in a cell", true, Order::LeftToRight, 1,
            Place::Start, "5"},
        {"Thai at the start of a list item of mixed words", true, Order::Own, 0, Place::Start, thai},
        {"Hebrew at the start of a list item read right to left", true, Order::RightToLeft, 0, Place::Start, hebrew},
        {"Latin at the start of a list item read right to left in a cell", true, Order::RightToLeft, 1, Place::Start,
            "x"},
        {"Thai at the start of a paragraph read left to right", false, Order::LeftToRight, 0, Place::Start, thai},
        {"Latin at the start of a paragraph of mixed words in a cell", false, Order::Own, 1, Place::Start, "x"},
        {"Thai inside the first word of a list item read left to right", true, Order::LeftToRight, 0, Place::Middle,
            thai},
        {"Latin inside the first word of a list item read right to left", true, Order::RightToLeft, 0,
            Place::Middle, "x"},
        {"a digit at the end of the first line of a list item read left to right", true, Order::LeftToRight, 0,
            Place::End, "5"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        first = false;
        OpenPublication();
        for (int depth = 0; depth < c.depth; ++depth)
            InsertTable(1, 1);
        if (c.list)
            ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
        ClickToolButtonOf(window.framePublic->rvActionAlignJustify1);
        // Text, Left to Right or Right to Left in the menu.
        if (c.order != Order::Own) {
            (c.order == Order::LeftToRight ? static_cast<QAction*>(window.framePublic->rvActionTextLTR1)
                                           : static_cast<QAction*>(window.framePublic->rvActionTextRTL1))
                ->trigger();
            Settle();
        }
        // Four words after a blank, then one too long for the rest of the line.
        Type(QString::fromUtf8(" ŽΕλλάδα שלום 한국 ŽΕλλάδα שלום 한국 ŽΕλλάδα שלום 한국 ŽΕλλάδα "));
        Type(QString::fromUtf8("Žluťoučkýkůňúpělďábelskéódy").repeated(3));
        TRVEditRVData& data = Inner().EditData();
        int lines = 0, justified = 0;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            lines += data.DrawItems.GetItem(i)->StartsLine();
            justified += lines == 1 && data.DrawItems.GetItem(i)->JustifySpace > 0;
        }
        ASSERT_GE(lines, 2);
        ASSERT_GT(justified, 0) << "the first line is not justified";

        Press(Qt::Key_Home, Qt::ControlModifier);
        if (c.place == Place::Middle) {
            Press(Qt::Key_Right);
            Press(Qt::Key_Right);
        } else if (c.place == Place::End)
            Press(Qt::Key_End);
        const qv::Caret::State& caret = qv::Caret::Current();
        ASSERT_EQ(caret.Owner, static_cast<const void*>(&Inner()));
        ASSERT_TRUE(caret.Visible());
        const int before = caret.Rect.Left;
        Type(c.letter);
        const int itemNo = Inner().GetCurItemNo(), offset = Inner().GetOffsetInCurItem();
        Inner().SetSelectionBounds(itemNo, offset - 1, itemNo, offset);
        const QRect letter = Highlighted();
        ASSERT_FALSE(letter.isEmpty());
        EXPECT_LE(std::min(std::abs(before - letter.left()), std::abs(before - letter.right() - 1)), 1)
            << "the caret stood at " << before << ", the letter typed there is drawn at " << letter.left()
            << " to " << letter.right() + 1;
    }
}
