// Replace All in the publication's Replace dialog replaces every match that Find Next and Replace
// find one by one, with the same result for each: a match whose letters lie in runs of different
// styles ("a" regular and "b" bold) among them, and a match that starts its run, which keeps the
// run's style searched up as down. The whole of it is one undo step. A blank that a line's wrap
// swallowed at the start of a run is replaced once, by Replace and Replace All in either
// direction, and by a letter typed over it; the letter typed over a selection takes the style of
// the text selected, as a replacement does.
#include "UserWindow.h"

#include "platform/CodePage.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVUni.h"

#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

struct UserReplaceAll : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The publication as the user sees it: its paragraphs one a line, each run of text with its
    // weight and slant ("B" bold, "I" italic) before it, e.g. "xa|B:by".
    std::string Runs() { return Runs(Editor().RVData()); }
    // The same for another document (a cell's).
    std::string Runs(TCustomRVData& data)
    {
        std::string result;
        for (int i = 0; i < data.GetItemCount(); ++i) {
            if (i > 0)
                result += data.IsParaStart(i) ? "\n" : "|";
            TCustomRVItemInfo& item = *data.GetItem(i);
            const TFontInfo& font = Editor().GetStyle()->TextStyles()[data.GetActualStyle(item)];
            if (font.Style & qv::fsBold)
                result += "B";
            if (font.Style & qv::fsItalic)
                result += "I";
            if (font.Style & (qv::fsBold | qv::fsItalic))
                result += ":";
            const std::string& raw = data.GetItemTextRaw(i);
            result += item.IsUnicode()
                ? qv::Utf16ToUtf8(RawUnicodeToWideString(raw))
                : qv::Utf16ToUtf8(RawUnicodeToWideString(AnsiToRawUnicode(data.GetStyleCodePage(data.GetItemStyle(i)), raw)));
        }
        return result;
    }

    // Types the text into a new publication: "*" turns bold on or off with its tool button, "/"
    // italic, "\n" is Enter.
    void Write(const std::string& text)
    {
        NewPublication();
        TypeRuns(text);
    }
    // A new publication, the one of the window when nothing was written in it.
    void NewPublication()
    {
        ClickPage(2);
        if (Editor().Modified || Editor().GetInnermostEditor()->Modified) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        OpenPublication();
    }
    // Types the text where the caret is, as Write does.
    void TypeRuns(const std::string& text)
    {
        for (const char c : text) {
            if (c == '*')
                ClickToolButtonOf(window.framePublic->rvActionFontBold1);
            else if (c == '/')
                ClickToolButtonOf(window.framePublic->rvActionFontItalic1);
            else if (c == '\n')
                Press(Qt::Key_Return);
            else
                Type(QString(QChar(c)));
        }
    }

    // Opens the Replace dialog from the start of the publication (searching down) or its end
    // (up) with the texts typed in.
    qv::TReplaceDialog& ReplaceDialog(const char* find, const char* replacement, bool down)
    {
        Press(down ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        return ReplaceDialogAtCaret(find, replacement, down);
    }
    // The same from where the caret stands.
    qv::TReplaceDialog& ReplaceDialogAtCaret(const char* find, const char* replacement, bool down)
    {
        qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
        Type(QString::fromUtf8(find));
        Press(Qt::Key_Tab);
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_Delete);
        Type(QString::fromUtf8(replacement));
        for (QRadioButton* direction : dialog.findChildren<QRadioButton*>())
            if (direction->text() == (down ? QStringLiteral("&Dolů") : QStringLiteral("N&ahoru")))
                Click(direction);
        EXPECT_EQ(dialog.Down(), down);
        return dialog;
    }
};

TEST_F(UserReplaceAll, ReplacesEveryMatchThatReplaceFindsAsReplaceDoes)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* replaced; // the text of the publication after it
    };
    const Case cases[] = {
        // Runs emptied by a replacement by nothing go, and the runs around them join (or the
        // paragraph keeps its empty run); a run keeps what other matches leave of it.
        {"x*ab*y", "ab", "", "xy"},
        {"xab*ab*y", "ab", "", "xy"},
        {"x*abab*y\n*ab*z", "ab", "", "xy\nz"},
        {"x\n*ab*\ny", "ab", "", "x\n\ny"},
        {"xab*ab*y/ab/ab*xab*z", "ab", "", "xyxz"},
        // A replacement that keeps the run, and one its code page lacks, in a Unicode copy.
        {"xab* ab *yabz", "ab", "QR", "xQR QR yQRz"},
        {"x*ab*yab z", "ab", "\xCE\xB1", "x\xCE\xB1y\xCE\xB1 z"},
        // A match that starts its run (or is the whole run) keeps the run's style, searched down
        // or up.
        {"x*ab*y", "ab", "QR", "xQRy"},
        {"x*abc*y", "ab", "QR", "xQRcy"},
        // Letters of two runs are no match for either: the search finds matches inside a run.
        {"xa*by*z", "ab", "Q", "xabyz"},
    };
    for (const Case& c : cases) {
        for (const bool down : {true, false}) {
            SCOPED_TRACE(std::string(c.text) + (down ? " down" : " up"));
            const bool found = std::string(c.replaced) != QString(c.text).remove('*').remove('/').toStdString();
            // Replace, clicked until there is nothing more to find (and not going on from the
            // other end).
            Write(c.text);
            const std::string written = Runs();
            {
                qv::TReplaceDialog& dialog = ReplaceDialog(c.find, c.replacement, down);
                const size_t boxes = dialogs.Boxes().size();
                if (found)
                    dialogs.AnswerNext(qv::mrNo);
                for (int click = 0; click < 20 && dialogs.Boxes().size() == boxes; ++click)
                    Click(dialog.ReplaceButton());
                EXPECT_TRUE(dialogs.AllAnswersUsed());
                CloseWithEscape(dialog);
            }
            const std::string byReplace = Runs();
            EXPECT_EQ(QString::fromStdString(byReplace).remove(QRegularExpression("[BI]+:")).remove('|').toStdString(),
                c.replaced);

            // Replace All on the same text.
            Write(c.text);
            ASSERT_EQ(Runs(), written);
            {
                qv::TReplaceDialog& dialog = ReplaceDialog(c.find, c.replacement, down);
                if (found)
                    dialogs.AnswerNext(qv::mrNo);
                Click(dialog.ReplaceAllButton());
                EXPECT_TRUE(dialogs.AllAnswersUsed());
                CloseWithEscape(dialog);
            }
            EXPECT_EQ(Runs(), byReplace);
            if (!found)
                continue;
            // One undo step takes it all back, and one redo makes it again.
            Press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Runs(), written);
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(Runs(), byReplace);
        }
    }
}

}

namespace {

// A publication (or the cell of a table in it) in a narrow editor, its lines as wide as it is,
// whose text alternates regular and bold runs.
struct UserReplaceAtAWrap : UserReplaceAll {
    // A new publication in an editor `width` pixels wide with the text typed as Write types it,
    // into the only cell of a table with inCell.
    void WriteNarrow(const std::string& text, int width, bool inCell)
    {
        NewPublication();
        NarrowPublicationTo(width);
        if (HasFatalFailure())
            return;
        if (inCell) {
            InsertTable(1, 1);
            ASSERT_GE(TableNo(), 0);
            Click(PublicationViewport(), CellCentre(TableNo(), 0, 0));
            ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
        }
        TypeRuns(text);
    }
    // The item number of the publication's table; -1 when it has none.
    int TableNo()
    {
        for (int i = 0; i < Editor().GetItemCount(); ++i)
            if (Editor().GetItemStyle(i) == rvsTable)
                return i;
        return -1;
    }
    // The document that holds the text: the publication or its table's cell.
    TCustomRVFormattedData& Text()
    {
        const int tableNo = TableNo();
        if (tableNo < 0)
            return Editor().RVData();
        auto& table = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(tableNo));
        return dynamic_cast<TCustomRVFormattedData&>(*table.GetCell(0, 0)->GetRVData());
    }
    // A blank the wrap before a line swallowed at the start of a run (the run's first piece
    // starts at its second character): the line, counted from 0 (-1 when there is none), the
    // blank's place in the text and how many lines there are.
    struct Swallowed {
        int Line = -1;
        int At = 0;
        int Lines = 0;
    };
    static Swallowed SwallowedBlank(TCustomRVFormattedData& data)
    {
        Swallowed found;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            if (piece.StartsLine())
                ++found.Lines;
            if (found.Line < 0 && data.GetItem(piece.ItemNo)->IsText()
                && (i == 0 || data.DrawItems.GetItem(i - 1)->ItemNo != piece.ItemNo) && piece.Offs > 1) {
                found.Line = found.Lines - 1;
                for (int k = 0; k < piece.ItemNo; ++k)
                    found.At += data.GetItemLength(k);
                EXPECT_EQ(data.GetItemTextA(piece.ItemNo).substr(0, 1), " ");
            }
        }
        return found;
    }
};

// Replace " " by a letter in the code page of the text ("á") or outside it ("α", "א", "ก"): Replace
// clicked until nothing more is found and Replace All, searching down and up, replace each blank
// once and leave the same text; typed over a blank selected with Shift+Left, the letter takes its
// place. So at the root and in a table cell, in lines that wrap after a bold run, where the
// blank starting the regular run after it is swallowed at the wrap (selected from there searching
// up, the blank stayed and the letter went in after it, to be found and replaced again, or
// Replace found it again and again), and in a line that does not wrap.
TEST_F(UserReplaceAtAWrap, ReplacingOrTypingOverABlankSwallowedAtAWrapReplacesIt)
{
    enum class Way { ReplaceDown, ReplaceUp, ReplaceAllDown, ReplaceAllUp, Typed };
    const char* const letters[] = {"\xC3\xA1", "\xCE\xB1", "\xD7\x90", "\xE0\xB8\x81"};
    for (const bool inCell : {false, true}) {
        for (const bool atWrap : {true, false}) {
            // "word ", bold "bold", " ", twelve times (or once), then "end".
            std::string text;
            for (int i = 0; i < (atWrap ? 12 : 1); ++i)
                text += "word *bold* ";
            text += "end";
            const QString plain = QString::fromStdString(text).remove('*');
            const int blanks = int(plain.count(' '));
            for (const char* letter : letters) {
                std::string replacedRuns;
                for (const Way way : {Way::ReplaceDown, Way::ReplaceUp, Way::ReplaceAllDown, Way::ReplaceAllUp, Way::Typed}) {
                    const char* wayName[] = {"Replace down", "Replace up", "Replace All down", "Replace All up", "typed"};
                    SCOPED_TRACE(std::string(inCell ? "in a cell, " : "at the root, ") + (atWrap ? "at a wrap, " : "no wrap, ")
                        + letter + ", " + wayName[int(way)]);
                    // The cell's lines wrap after a bold run where the editor is 201 pixels wide.
                    WriteNarrow(text, inCell ? 201 : 183, inCell);
                    const Swallowed swallowed = SwallowedBlank(Text());
                    ASSERT_EQ(swallowed.Line >= 0, atWrap) << Runs(Text());
                    QString expected = plain;
                    int replaced = 0;
                    if (way == Way::Typed) {
                        // Where the wrap swallowed the blank, the caret from the next line's
                        // start (up from the end, where typing left it); else before "end".
                        if (atWrap) {
                            for (int i = swallowed.Line; i < swallowed.Lines - 1; ++i)
                                Press(Qt::Key_Up);
                            Press(Qt::Key_Home);
                        } else {
                            Press(Qt::Key_End);
                            for (int i = 0; i < 3; ++i)
                                Press(Qt::Key_Left);
                        }
                        Press(Qt::Key_Left, Qt::ShiftModifier);
                        ASSERT_EQ(Editor().GetInnermostEditor()->RVData().GetSelectionText(false), " ");
                        Type(QString::fromUtf8(letter));
                        expected.replace(atWrap ? swallowed.At : int(plain.lastIndexOf(' ')), 1, QString::fromUtf8(letter));
                        replaced = 1;
                    } else {
                        const bool down = way == Way::ReplaceDown || way == Way::ReplaceAllDown;
                        qv::TReplaceDialog& dialog = ReplaceDialog(" ", letter, down);
                        const size_t boxes = dialogs.Boxes().size();
                        // At the root the search reaches the document's other end and asks to
                        // go on from there: no.
                        if (!inCell)
                            dialogs.AnswerNext(qv::mrNo);
                        if (way == Way::ReplaceAllDown || way == Way::ReplaceAllUp) {
                            Click(dialog.ReplaceAllButton());
                            ASSERT_GT(dialogs.Boxes().size(), boxes);
                            const QRegularExpressionMatch count
                                = QRegularExpression("^(\\d+) ").match(QString::fromStdString(dialogs.Boxes()[boxes].text));
                            ASSERT_TRUE(count.hasMatch()) << dialogs.Boxes()[boxes].text;
                            replaced = count.captured(1).toInt();
                        } else {
                            // The first click finds the first blank, each further one replaces
                            // the blank found and finds the next.
                            int clicks = 0;
                            for (; clicks < 3 * blanks && dialogs.Boxes().size() == boxes; ++clicks)
                                Click(dialog.ReplaceButton());
                            replaced = clicks - 1;
                        }
                        EXPECT_TRUE(dialogs.AllAnswersUsed());
                        CloseWithEscape(dialog);
                        expected.replace(' ', QString::fromUtf8(letter));
                    }
                    const std::string runs = Runs(Text());
                    EXPECT_EQ(QString::fromStdString(runs).remove(QRegularExpression("[BI]+:")).remove('|'), expected);
                    EXPECT_EQ(replaced, way == Way::Typed ? 1 : blanks);
                    // The dialog leaves the same runs in every way.
                    if (way != Way::Typed) {
                        if (replacedRuns.empty())
                            replacedRuns = runs;
                        EXPECT_EQ(runs, replacedRuns);
                    }
                }
            }
        }
    }
}

}

namespace {

// A paragraph of a bold word and two regular ones, "bold word more" or "אבגד הוז חטי", in a
// publication (or its table's cell) so narrow that the line wraps after the bold word and the
// blank after it is swallowed at the wrap.
struct UserTypeOverAWrap : UserReplaceAtAWrap {
    struct Script {
        const char* name;
        bool rightToLeft;
        const char* bold;
        const char* regular;
        const char* letter;
    };
    void WriteBoldWordAndWrap(const Script& script, bool inCell)
    {
        // 70 pixels at the root, 80 in the cell (its borders and padding take their part).
        WriteNarrow("", inCell ? 80 : 70, inCell);
        if (script.rightToLeft) {
            window.framePublic->rvActionParaRTL1->trigger();
            Settle();
        }
        ClickToolButtonOf(window.framePublic->rvActionFontBold1);
        Type(QString::fromUtf8(script.bold));
        ClickToolButtonOf(window.framePublic->rvActionFontBold1);
        Type(QString::fromUtf8(script.regular));
    }
    TCustomZozaRizaEdit& Inner() { return *Editor().GetInnermostEditor(); }
    // The index of the piece that starts line `line` (from 0) of the text; -1 when there is none.
    int LineStart(int line)
    {
        for (int i = 0; i < Text().DrawItems.Count(); ++i)
            if (Text().DrawItems.GetItem(i)->StartsLine() && line-- == 0)
                return i;
        return -1;
    }
    // A point of a piece where the editor that shows it has it on the screen, in the coordinates
    // of PublicationViewport: `along` of its width (0 its start, 1 its end) the way it reads.
    QPoint PointOf(int pieceNo, double along)
    {
        TCustomZozaRizaEdit& editor = Inner();
        const TRVDrawLineInfo& piece = *Text().DrawItems.GetItem(pieceNo);
        const bool reversed = piece.BiDiLevel != RVNoBiDiLevel && piece.BiDiLevel % 2 != 0;
        const int x = piece.Left + int((reversed ? 1 - along : along) * piece.Width);
        const QPoint at(x - editor.HPos(), piece.Top + piece.Height / 2 - editor.VPos() * editor.GetVSmallStep());
        return editor.viewport()->mapTo(PublicationViewport(), at);
    }
    // A double click as the window system delivers it: a press and a release, then the double
    // click and its release.
    void DoubleClickAt(QPoint at)
    {
        Mouse(QTest::MousePress, at);
        Mouse(QTest::MouseRelease, at);
        Mouse(QTest::MouseDClick, at);
        Mouse(QTest::MouseRelease, at);
        Settle();
    }
};

// Text typed over a selection takes the style of the text selected, as a replacement does. In a
// line that wraps after a bold word, the regular blank after it is swallowed at the wrap: selected
// by Shift+Left from the next line's start, by Shift+Right from the line's end or by the mouse
// either way, the letter typed over it went into the bold word; found by Replace, the letter put
// in its place stays regular. The bold word selected by a double click gave way to a regular
// letter. So in a left-to-right Latin paragraph and a right-to-left Hebrew one, at the root and in
// a table cell.
TEST_F(UserTypeOverAWrap, TextTypedOverASelectionTakesTheStyleOfTheTextSelected)
{
    enum class Way { ShiftLeft, ShiftRight, DragBack, DragOn, DoubleClickBold, DoubleClickAfter, ReplaceDown, ReplaceUp };
    struct Case {
        const char* name;
        Way way;
        const char* selected[2]; // the text selected before the letter is typed: Latin, Hebrew
        const char* runs[2]; // the runs after it
    };
    const Script scripts[] = {
        {"Latin", false, "bold", " word more", "x"},
        {"Hebrew", true, "\xD7\x90\xD7\x91\xD7\x92\xD7\x93",
            " \xD7\x94\xD7\x95\xD7\x96 \xD7\x97\xD7\x98\xD7\x99", "\xD7\xA9"},
    };
    const char* const blankReplaced[] = {"B:bold|xword more",
        "B:\xD7\x90\xD7\x91\xD7\x92\xD7\x93|\xD7\xA9\xD7\x94\xD7\x95\xD7\x96 \xD7\x97\xD7\x98\xD7\x99"};
    const Case cases[] = {
        {"Shift+Left from the next line's start", Way::ShiftLeft, {" ", " "}, {blankReplaced[0], blankReplaced[1]}},
        {"Shift+Right from the line's end", Way::ShiftRight, {" ", " "}, {blankReplaced[0], blankReplaced[1]}},
        {"dragged from the next line's start to the line's end", Way::DragBack, {" ", " "},
            {blankReplaced[0], blankReplaced[1]}},
        {"dragged from the line's end to the next line's start", Way::DragOn, {" ", " "},
            {blankReplaced[0], blankReplaced[1]}},
        {"the bold word double-clicked", Way::DoubleClickBold, {"bold", "\xD7\x90\xD7\x91\xD7\x92\xD7\x93"},
            {"B:x| word more", "B:\xD7\xA9| \xD7\x94\xD7\x95\xD7\x96 \xD7\x97\xD7\x98\xD7\x99"}},
        {"the word after the wrap double-clicked", Way::DoubleClickAfter, {"word", "\xD7\x94\xD7\x95\xD7\x96"},
            {"B:bold| x more", "B:\xD7\x90\xD7\x91\xD7\x92\xD7\x93| \xD7\xA9 \xD7\x97\xD7\x98\xD7\x99"}},
        {"Replace searching down from the line's end", Way::ReplaceDown, {" ", " "}, {blankReplaced[0], blankReplaced[1]}},
        {"Replace searching up from the next line's start", Way::ReplaceUp, {" ", " "},
            {blankReplaced[0], blankReplaced[1]}},
    };
    for (int s = 0; s < 2; ++s) {
        const Script& script = scripts[s];
        for (const bool inCell : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(script.name) + (inCell ? ", in a cell, " : ", at the root, ") + c.name);
                WriteBoldWordAndWrap(script, inCell);
                // The first line holds the bold word alone; the next starts after the blank.
                const int next = LineStart(1);
                ASSERT_GT(next, 0) << Runs(Text());
                ASSERT_EQ(Text().DrawItems.GetItem(next)->ItemNo, 1);
                ASSERT_EQ(Text().DrawItems.GetItem(next)->Offs, 2);
                int lines = 0;
                while (LineStart(lines) >= 0)
                    ++lines;
                // Typing left the caret at the end of the last line.
                auto toNextLineStart = [&] {
                    for (int line = lines - 1; line > 1; --line)
                        Press(Qt::Key_Up);
                    Press(Qt::Key_Home);
                };
                auto toFirstLineEnd = [&] {
                    for (int line = lines - 1; line > 0; --line)
                        Press(Qt::Key_Up);
                    Press(Qt::Key_End);
                };
                // A click on the bold word first: the press after the click that opened a
                // cell's editor counts as a double click for a while.
                auto drag = [&](QPoint from, QPoint to) {
                    const QPoint bold = PointOf(0, 0.5);
                    Mouse(QTest::MousePress, bold);
                    Mouse(QTest::MouseRelease, bold);
                    Mouse(QTest::MousePress, from);
                    Mouse(QTest::MouseMove, (from + to) / 2);
                    Mouse(QTest::MouseMove, to);
                    Mouse(QTest::MouseRelease, to);
                    Settle();
                };
                const QPoint lineEnd = PointOf(0, 1) + QPoint(script.rightToLeft ? -2 : 2, 0);
                const QPoint nextLineStart = PointOf(next, 0);
                const bool replacing = c.way == Way::ReplaceDown || c.way == Way::ReplaceUp;
                switch (c.way) {
                case Way::ShiftLeft:
                    toNextLineStart();
                    Press(Qt::Key_Left, Qt::ShiftModifier);
                    break;
                case Way::ShiftRight:
                    toFirstLineEnd();
                    Press(Qt::Key_Right, Qt::ShiftModifier);
                    break;
                case Way::DragBack: drag(nextLineStart, lineEnd); break;
                case Way::DragOn: drag(lineEnd, nextLineStart); break;
                case Way::DoubleClickBold: DoubleClickAt(PointOf(0, 0.5)); break;
                // The middle of the word's second letter.
                case Way::DoubleClickAfter: DoubleClickAt(PointOf(next, 1.5 / Text().DrawItems.GetItem(next)->Length)); break;
                case Way::ReplaceDown: toFirstLineEnd(); break;
                case Way::ReplaceUp: toNextLineStart(); break;
                }
                if (replacing) {
                    const bool down = c.way == Way::ReplaceDown;
                    qv::TReplaceDialog& dialog = ReplaceDialogAtCaret(" ", script.letter, down);
                    // The first click finds the blank, the second replaces it and looks for the
                    // next: down the one between the regular words, up nothing (at the root the
                    // search asks to go on from the end: no).
                    Click(dialog.ReplaceButton());
                    EXPECT_EQ(qv::Utf16ToUtf8(Inner().GetSelTextW()), c.selected[s]);
                    if (!down && !inCell)
                        dialogs.AnswerNext(qv::mrNo);
                    Click(dialog.ReplaceButton());
                    EXPECT_TRUE(dialogs.AllAnswersUsed());
                    CloseWithEscape(dialog);
                } else {
                    ASSERT_EQ(qv::Utf16ToUtf8(Inner().GetSelTextW()), c.selected[s]);
                    Type(QString::fromUtf8(script.letter));
                }
                EXPECT_EQ(Runs(Text()), c.runs[s]);
            }
        }
    }
}

}
