// A publication edited as a user edits it, saved as RTF through Save As and opened again: what
// comes back is what was saved, the formatting of every paragraph, the list numbers and indents,
// the page breaks, the reading order and the words, and other programs read the same of it.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/CodePage.h"
#include "platform/Graphics.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/ui/InsSymbolRVFrm.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/ParaBrdrRVFrm.h"
#include "richtext/ui/ParaListRVFrm.h"
#include "richtext/ui/ParaRVFrm.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/ZozaRizaActions_Document.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QClipboard>
#include <QMimeData>

#include <functional>
#include <span>

namespace {

struct UserRtfRoundTrip : UserWindow {
    TframePublic& Frame() { return *window.framePublic; }
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    TRVStyle& Styles() { return *Editor().GetStyle(); }

    // Saves the publication as RTF under that name through Save As, as the user picks the RTF
    // filter; the written bytes.
    std::string SaveAsRtf(const char* name)
    {
        const QString path = PathOf(name);
        dialogs.ChooseNextFile(path.toStdString(), EntryOf(Frame().rvActionSaveAs1->Filter, ffeRTF));
        dialogs.AnswerNext(qv::mrYes); // RTF may lose formatting: save all the same
        ClickToolButtonOf(Frame().rvActionSaveAs1);
        EXPECT_TRUE(dialogs.AllAnswersUsed());
        // The files are left there for LibreOffice to read, by hand.
        if (const QString oracleDir = qEnvironmentVariable("QV_RTF_ORACLE_DIR"); !oracleDir.isEmpty()) {
            QFile::remove(oracleDir + "/" + name);
            QFile::copy(path, oracleDir + "/" + name);
        }
        return FileText(path);
    }
    // Opens an RTF file through the open dialog.
    void OpenRtf(const QString& path)
    {
        const size_t boxes = dialogs.Boxes().size();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(Frame().rvActionOpen1);
        ASSERT_EQ(dialogs.Boxes().size(), boxes) << dialogs.Boxes().back().text;
        // The open leaves the focus where it was; the user clicks into the text again.
        Click(PublicationViewport(), QPoint(20, 10));
    }
    // Saves as RTF, then opens what was saved in a new publication, as the program started
    // anew opens it.
    std::string SaveAndOpen(const char* name)
    {
        const std::string written = SaveAsRtf(name);
        ClickToolButtonOf(Frame().rvActionNew1);
        OpenRtf(PathOf(name));
        return written;
    }

    // A new publication, the caret in it.
    void StartAnew()
    {
        ClickToolButtonOf(Frame().rvActionNew1);
        Click(PublicationViewport(), QPoint(20, 10));
    }

    // What the user does in a new publication, and the name of the file it is saved to.
    struct Recipe {
        const char* Name;
        std::function<void()> Make;
    };
    // Plays each recipe in a new publication (after `start`), saves it as RTF and opens the file
    // again: the publication read back must have the outline it was saved with.
    void ExpectEachComesBack(std::span<const Recipe> recipes, const std::function<void()>& start = {})
    {
        for (const Recipe& recipe : recipes) {
            SCOPED_TRACE(recipe.Name);
            StartAnew();
            if (start)
                start();
            recipe.Make();
            const std::vector<std::string> before = Outline();
            const std::string written = SaveAndOpen(recipe.Name);
            EXPECT_EQ(Outline(), before) << written;
        }
    }

    // Picks the entry of a drop-down box with the keys, as the user does: Home, then Down to it.
    static void ChooseEntry(QComboBox& box, int entry)
    {
        ASSERT_GE(entry, 0);
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_Home);
        for (int i = 0; i < entry; ++i)
            QTest::keyClick(&box, Qt::Key_Down);
        Settle();
        ASSERT_EQ(box.currentIndex(), entry);
    }

    // Selects the whole publication with the keys (Ctrl+A selects nothing in it).
    static void SelectAll()
    {
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // A command of the publication's Insert or Paragraph menu, which no tool button shows, chosen
    // as its menu item chooses it.
    void Choose(QAction* action)
    {
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        Settle();
    }

    // The text of a text item.
    static std::u16string ItemText(TCustomRVData& data, int itemNo)
    {
        const std::string& text = data.GetItemTextRaw(itemNo);
        if (data.GetItem(itemNo)->IsUnicode())
            return RawUnicodeToWideString(text);
        return RawUnicodeToWideString(AnsiToRawUnicode(data.GetStyleCodePage(data.GetItemStyle(itemNo)), text));
    }
    // The paragraphs of a document (the publication or a cell) with the items that begin them.
    struct Paragraph {
        std::u16string Text;
        int ItemNo = 0;
    };
    static std::vector<Paragraph> Paragraphs(TCustomRVData& data)
    {
        std::vector<Paragraph> paragraphs;
        for (int i = 0; i < data.GetItemCount(); ++i) {
            if (data.IsParaStart(i))
                paragraphs.push_back({u"", i});
            if (data.GetItem(i)->IsText())
                paragraphs.back().Text += ItemText(data, i);
        }
        return paragraphs;
    }

    // The paragraphs and lines of a document with their text ("table" for a table, "\t" for a
    // tab), "break " in front of those that begin a new page, "line: " in front of a line that a
    // line break begins.
    static std::vector<std::string> WithBreaks(TCustomRVData& data)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < data.GetItemCount(); ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (data.IsParaStart(i) || item->GetBR())
                lines.push_back(std::string(item->GetPageBreakBefore() ? "break " : "")
                    + (item->GetBR() && !data.IsParaStart(i) ? "line: " : ""));
            lines.back() += dynamic_cast<TRVTableItemInfo*>(item) ? "table"
                : item->StyleNo == rvsTab                          ? "\t"
                                                                   : data.GetItemTextRaw(i);
        }
        return lines;
    }

    // A footnote of two paragraphs as another program puts it on the clipboard, to be pasted into
    // a paragraph.
    static constexpr const char* NoteOfTwoParagraphs =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}"
        "\\pard\\plain\\f0\\fs20{\\super\\chftn}{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} Prvn\\'ed odstavec."
        "\\par\\pard\\plain\\f0\\fs20 Druh\\'fd odstavec.}}";

    // Where each line of text begins on the screen, the list numbers left out.
    static std::vector<int> LineLefts(TZozaRizaEdit& editor)
    {
        std::vector<int> lefts;
        TRVEditRVData& data = editor.EditData();
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            const bool afterMarker = i > 0 && data.GetItem(data.DrawItems.GetItem(i - 1)->ItemNo)->StyleNo == rvsListMarker;
            if (data.GetItem(piece.ItemNo)->IsText() && (piece.StartsLine() || afterMarker))
                lefts.push_back(piece.Left);
        }
        return lefts;
    }

    // Another program's numbered list of two items whose override restarts its numbering.
    static constexpr const char* NumberedList =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1\\levelfollow0"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li360\\jclisttab\\tx360}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat"
        "\\levelstartat1}\\ls1}}"
        "{\\listtext 1.\\tab}\\pard\\fi-360\\li360\\jclisttab\\tx360\\ls1 first\\par"
        "{\\listtext 2.\\tab}\\pard\\fi-360\\li360\\jclisttab\\tx360\\ls1 second\\par}";

    // The numbers of the list markers of a document, with the text after each.
    static std::vector<std::string> Numbers(TCustomRVData& data)
    {
        std::vector<std::string> numbers;
        for (int i = 0; i + 1 < data.GetItemCount(); ++i)
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(data.GetItem(i)))
                numbers.push_back(marker->DisplayString + " " + data.GetItemTextRaw(i + 1));
        return numbers;
    }

    // The first table of a document; nullptr when it has none.
    static TRVTableItemInfo* FirstTable(TCustomRVData& data)
    {
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                return table;
        return nullptr;
    }

    // What Ctrl+C puts on the clipboard now; empty when it copies nothing.
    static std::string CopiedText()
    {
        QApplication::clipboard()->setText(QString());
        Press(Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text().toStdString();
    }

    // Where the caret shows after Home and `index` steps right on the caret's line.
    static QPoint CaretAfter(int index)
    {
        Press(Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            Press(Qt::Key_Right);
        const qv::TRect& caret = qv::Caret::Current().Rect;
        return QPoint(caret.Left, (caret.Top + caret.Bottom) / 2);
    }

    // The paragraphs of a document as every reader of it sees them, one a line, the cells of a
    // table indented under it: "=" in front of one that begins a page, "line: " in front of a line
    // that a line break begins, its text in quotes, its list number, alignment, reading order,
    // indents, spacing and border; a table as "table" with its size, a horizontal line as "[line]"
    // (RTF writes it as an empty paragraph with a bottom border).
    void Outline(TCustomRVData& data, std::vector<std::string>& out, const std::string& indent = "")
    {
        for (int i = 0; i < data.GetItemCount(); ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (data.IsParaStart(i) || item->GetBR() || data.GetItem(i - 1)->GetBoolValue(0)) {
                const TParaInfo& para = Styles().ParaStyles()[item->ParaNo];
                const TRVBorder& border = para.Border;
                const TRVBooleanRect& sides = border.VisibleBorders;
                const bool lastOfPara = i + 1 == data.GetItemCount() || data.IsParaStart(i + 1);
                std::string line = indent + (item->GetPageBreakBefore() ? "=" : "")
                    + (data.IsParaStart(i) ? "" : item->GetBR() ? "line: " : "after a whole line: ");
                if (item->StyleNo == rvsBreak
                    || (lastOfPara && item->IsText() && data.GetItemTextRaw(i).empty() && border.Style != rvbNone
                        && sides.Bottom && !sides.Top && !sides.Left && !sides.Right)) {
                    out.push_back(line + "[line]");
                    continue;
                }
                line += "align " + std::to_string(para.Alignment) + " order " + std::to_string(para.BiDiMode);
                // A list paragraph stands where its level puts it at its reading side.
                auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item);
                if (const TRVListLevel* level = marker ? marker->GetLevelInfo(&Styles()) : nullptr)
                    line += " list indents " + std::to_string(level->LeftIndent) + ","
                        + std::to_string(level->MarkerIndent) + " other side "
                        + std::to_string(para.BiDiMode == rvbdRightToLeft ? para.LeftIndent : para.RightIndent);
                else
                    line += " indents " + std::to_string(para.LeftIndent) + "," + std::to_string(para.FirstIndent)
                        + "," + std::to_string(para.RightIndent);
                line += " space " + std::to_string(para.SpaceBefore) + "," + std::to_string(para.SpaceAfter);
                if (border.Style != rvbNone)
                    line += " border " + std::to_string(border.Style) + " width " + std::to_string(border.Width);
                out.push_back(line + " ");
            }
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
                out.back() += "[" + marker->DisplayString + "]";
            else if (item->IsText())
                out.back() += "\"" + QString::fromStdU16String(ItemText(data, i)).toStdString() + "\"";
            else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
                out.back() += "table " + std::to_string(table->RowCount()) + "x" + std::to_string(table->ColCount());
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c)) {
                            out.push_back(indent + "  cell " + std::to_string(r) + "," + std::to_string(c));
                            Outline(*cell->GetRVData(), out, indent + "    ");
                        }
            }
        }
    }
    std::vector<std::string> Outline()
    {
        std::vector<std::string> out;
        Outline(Editor().EditData(), out);
        return out;
    }

    // The text of every note of a document, in order.
    static std::vector<std::u16string> NoteTexts(TCustomRVData& data)
    {
        std::vector<std::u16string> notes;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(data.GetItem(i))) {
                std::u16string text;
                for (const auto& paragraph : Paragraphs(*note->Document))
                    text += (text.empty() ? u"" : u"\r") + paragraph.Text;
                notes.push_back(text);
            }
        return notes;
    }
};

} // namespace

// A horizontal line ends with \pard in RTF: the paragraph after it states its formatting again,
// also when it has the formatting of the paragraph before the line.
TEST_F(UserRtfRoundTrip, AParagraphAfterAHorizontalLineKeepsItsFormatting)
{
    OpenPublication();
    Type("one");
    Press(Qt::Key_Return);
    Choose(Frame().rvActionInsertHLine1);
    Type("two");
    SelectAll();
    ClickToolButtonOf(Frame().rvActionAlignCenter1);
    ClickToolButtonOf(Frame().rvActionIndentInc1);
    const auto before = Paragraphs(Editor().EditData());
    ASSERT_EQ(before.size(), 3u);
    const TParaInfo& centred = Styles().ParaStyles()[Editor().EditData().GetItemPara(before[2].ItemNo)];
    ASSERT_EQ(centred.Alignment, rvaCenter);
    const int indent = centred.LeftIndent;
    ASSERT_GT(indent, 0);

    SaveAndOpen("line.rtf");
    for (const Paragraph& paragraph : Paragraphs(Editor().EditData())) {
        if (paragraph.Text.empty())
            continue;
        SCOPED_TRACE(QString::fromStdU16String(paragraph.Text).toStdString());
        const TParaInfo& read = Styles().ParaStyles()[Editor().EditData().GetItemPara(paragraph.ItemNo)];
        EXPECT_EQ(read.Alignment, rvaCenter);
        EXPECT_EQ(read.LeftIndent, indent);
    }
}

// A list paragraph that holds a note of two paragraphs gets the indents of its list level from
// itself, not from a paragraph of the note.
TEST_F(UserRtfRoundTrip, AListItemHoldingANoteOfTwoParagraphsKeepsItsIndent)
{
    OpenPublication();
    // The first item takes two lines.
    Type("item");
    Press(Qt::Key_Return);
    Type("second item");
    Press(Qt::Key_Up);
    Press(Qt::Key_End);
    CopyRtf(NoteOfTwoParagraphs);
    Press(Qt::Key_V, Qt::ControlModifier);
    SelectAll();
    ClickToolButtonOf(Frame().rvActionParaNumbering1);
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_End);
    Type(QString(" and more words").repeated(12));
    const std::vector<int> lefts = LineLefts(Editor());
    ASSERT_EQ(lefts.size(), 3u);
    EXPECT_GT(lefts[0], 20) << "the numbered items stand indented";
    EXPECT_EQ(lefts[1], lefts[0]) << "the second line of the first item stands under its first";

    SaveAndOpen("list.rtf");
    EXPECT_EQ(LineLefts(Editor()), lefts);
}

// A list pasted into a table cell restarts its numbering there: saved while the cell's editor
// is still open, the file has an override entry for every number its paragraphs name.
TEST_F(UserRtfRoundTrip, AListPastedIntoACellBeingEditedKeepsItsNumbers)
{
    OpenPublication();
    InsertTable(1, 1);
    CopyRtf(NumberedList);
    Press(Qt::Key_V, Qt::ControlModifier);
    TRVTableItemInfo* table = FirstTable(Editor().EditData());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->GetCell(0, 0)->GetCellEditor(), nullptr) << "the caret stays in the cell";
    const std::vector<std::string> numbers = Numbers(*table->GetCell(0, 0)->GetRVData());
    ASSERT_EQ(numbers, (std::vector<std::string> {"1. first", "2. second"}));

    SaveAndOpen("cell.rtf");
    table = FirstTable(Editor().EditData());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Numbers(*table->GetCell(0, 0)->GetRVData()), numbers);
}

// A page break before a table stays on the table, also after an empty paragraph and after one
// that holds only a line break (Shift+Enter).
TEST_F(UserRtfRoundTrip, APageBreakBeforeATableStaysOnTheTable)
{
    OpenPublication();
    for (const bool lineBreak : {false, true}) {
        SCOPED_TRACE(lineBreak ? "after a line break" : "after an empty paragraph");
        ClickToolButtonOf(Frame().rvActionNew1);
        Click(PublicationViewport(), QPoint(20, 10));
        Type("abc");
        Press(Qt::Key_Return);
        if (lineBreak)
            Press(Qt::Key_Return, Qt::ShiftModifier);
        Press(Qt::Key_Return);
        Type("end");
        Press(Qt::Key_Home);
        InsertTable(2, 2);
        TCustomRVData& data = Editor().EditData();
        // The caret before the table: Down to the empty paragraph (and on to its second line),
        // Right to the table's left side.
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_Down);
        if (lineBreak)
            Press(Qt::Key_Down);
        Press(Qt::Key_Right);
        Choose(Frame().rvActionInsertPageBreak1);
        const std::vector<std::string> before = WithBreaks(data);
        ASSERT_EQ(before, lineBreak ? (std::vector<std::string> {"abc", "", "line: ", "break table", "end"})
                                    : (std::vector<std::string> {"abc", "", "break table", "end"}));
        SaveAndOpen(lineBreak ? "line-break.rtf" : "empty.rtf");
        EXPECT_EQ(WithBreaks(data), before);
    }
}

// A table inserted into an indented paragraph stands at that indent, and stays there when the
// publication is saved as RTF and opened again; its columns keep their widths.
TEST_F(UserRtfRoundTrip, ATableInAnIndentedParagraphKeepsItsIndent)
{
    OpenPublication();
    Type("abc");
    ClickToolButtonOf(Frame().rvActionIndentInc1);
    InsertTable(2, 2);
    // The table's paragraph indent, where the table is drawn and its column widths.
    const auto seen = [this] {
        TCustomRVData& data = Editor().EditData();
        TRVTableItemInfo* table = FirstTable(data);
        EXPECT_NE(table, nullptr);
        if (!table)
            return std::vector<int> {};
        int itemNo = 0;
        while (data.GetItem(itemNo) != table)
            ++itemNo;
        int left = 0, top = 0;
        Editor().GetItemCoords(itemNo, left, top);
        std::vector<int> found {Styles().ParaStyles()[table->ParaNo].LeftIndent, left, table->RowCount()};
        for (int c = 0; c < table->ColCount(); ++c)
            found.push_back(table->GetCell(0, c)->Width);
        return found;
    };
    const std::vector<int> before = seen();
    ASSERT_EQ(before.size(), 5u);
    ASSERT_GT(before[0], 0);
    const std::string written = SaveAndOpen("indented-table.rtf");
    EXPECT_EQ(seen(), before) << written;
}

// An empty paragraph that begins a new page keeps its page break, and the paragraph after it
// keeps having none: Enter at the start of a paragraph on a new page, with or without a tab in
// front of its text, an empty last paragraph given a page break, and one whose first line is
// empty (a Shift+Enter in front of its text).
TEST_F(UserRtfRoundTrip, AnEmptyParagraphKeepsItsPageBreak)
{
    OpenPublication();
    const struct {
        const char* Name;
        bool Tab;
        const char* Text;
    } cases[] = {
        {"tab-then-text.rtf", true, ", on a new page"},
        {"text.rtf", false, "on a new page"},
        {"empty-last.rtf", false, ""},
        {"empty-first-line.rtf", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ClickToolButtonOf(Frame().rvActionNew1);
        Click(PublicationViewport(), QPoint(20, 10));
        Type("first");
        Press(Qt::Key_Return);
        if (c.Tab)
            Press(Qt::Key_Tab);
        if (!c.Text) {
            // A paragraph whose first line is empty: Shift+Enter, its text, Up to the empty line.
            Press(Qt::Key_Return, Qt::ShiftModifier);
            Type("second line");
            Press(Qt::Key_Up);
        } else
            Type(c.Text);
        Press(Qt::Key_Home);
        Choose(Frame().rvActionInsertPageBreak1);
        std::vector<std::string> expected {"first", "break "};
        if (!c.Text)
            expected.push_back("line: second line");
        else if (*c.Text) {
            // Enter at the start of the paragraph on the new page: the empty paragraph takes the
            // page break.
            Press(Qt::Key_Home);
            Press(Qt::Key_Return);
            expected.push_back((c.Tab ? "\t" : "") + std::string(c.Text));
        }
        TCustomRVData& data = Editor().EditData();
        ASSERT_EQ(WithBreaks(data), expected);
        SaveAndOpen(c.Name);
        EXPECT_EQ(WithBreaks(data), expected);
    }
}

// An empty list item that begins a new page keeps its page break through RTF, at the end of the
// document and before a list item after it: Numbering on an empty paragraph, Insert Page Break,
// and the item after it typed or not.
TEST_F(UserRtfRoundTrip, AnEmptyListItemKeepsItsPageBreak)
{
    OpenPublication();
    for (const bool itemAfter : {false, true}) {
        SCOPED_TRACE(itemAfter ? "before an item" : "at the end");
        ClickToolButtonOf(Frame().rvActionNew1);
        Click(PublicationViewport(), QPoint(20, 10));
        Type("first");
        Press(Qt::Key_Return);
        ClickToolButtonOf(Frame().rvActionParaNumbering1);
        if (itemAfter) {
            Press(Qt::Key_Return);
            Type("next");
            Press(Qt::Key_Up);
        }
        Choose(Frame().rvActionInsertPageBreak1);
        TCustomRVData& data = Editor().EditData();
        const std::vector<std::string> before = WithBreaks(data);
        ASSERT_EQ(before.size(), itemAfter ? 3u : 2u);
        ASSERT_EQ(before[1].rfind("break ", 0), 0u) << before[1];
        SaveAndOpen(itemAfter ? "empty-item-before-an-item.rtf" : "empty-item-at-the-end.rtf");
        EXPECT_EQ(WithBreaks(data), before);
    }
}

// A word is one word through RTF whether or not the font's code page has its letters: what we
// write comes back as the items it was and selects as it did, and in other programs' RTF, which
// write the letters the code page lacks as \u between 8-bit ones, a double-click and Ctrl+Shift
// with the arrows take the word whole.
TEST_F(UserRtfRoundTrip, WordsWithLettersBeyondTheCodePageStayWholeThroughRtf)
{
    // A paragraph another program wrote in a font of Western European letters (\fcharset0),
    // where the user types Czech words.
    const QString western = PathOf("western.rtf");
    QFile file(western);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
               "\\pard\\plain\\f0\\fs20 Text\\par}");
    file.close();
    OpenPublication();
    OpenRtf(western);
    Press(Qt::Key_End, Qt::ControlModifier);
    Press(Qt::Key_Return);
    // Words: "Nový" 0-4, "řádek" 5-10, "textu" 11-16.
    Type(QString::fromUtf8("Nový řádek textu"));
    TCustomRVData& data = Editor().EditData();
    const int items = data.GetItemCount();
    // What a double-click into "řádek", Ctrl+Shift+Right from its start and Ctrl+Shift+Left from
    // its end select.
    const auto selections = [this] {
        Press(Qt::Key_End, Qt::ControlModifier);
        const QPoint middle((CaretAfter(6).x() + CaretAfter(7).x()) / 2, CaretAfter(7).y());
        QTest::mouseDClick(PublicationViewport(), Qt::LeftButton, Qt::NoModifier, middle);
        Settle();
        std::vector<std::string> taken {CopiedText()};
        CaretAfter(5);
        Press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        taken.push_back(CopiedText());
        CaretAfter(10);
        Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        taken.push_back(CopiedText());
        return taken;
    };
    const std::vector<std::string> typed = selections();
    ASSERT_EQ(typed.front(), "řádek");
    SaveAndOpen("words.rtf");
    EXPECT_EQ(data.GetItemCount(), items);
    EXPECT_EQ(selections(), typed);

    // pandoc's "Last paragraph with Czech: žluťoučký kůň." (its Helvetica names no charset):
    // "žluťoučký" 27-36, "kůň" 37-40.
    OpenRtf(QString(QV_TEST_DATA) + "/richtext/rtf/pandoc.rtf");
    Press(Qt::Key_End, Qt::ControlModifier);
    const QPoint inWord((CaretAfter(30).x() + CaretAfter(31).x()) / 2, CaretAfter(31).y());
    QTest::mouseDClick(PublicationViewport(), Qt::LeftButton, Qt::NoModifier, inWord);
    Settle();
    EXPECT_EQ(CopiedText(), "žluťoučký");
    CaretAfter(27);
    Press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(CopiedText(), "žluťoučký ");
    CaretAfter(40);
    Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(CopiedText(), "kůň");
}

// Readers begin a note with one fallback character after each \u, as LibreOffice does: our
// notes say how many they have, so that such a reader loses no letter of them.
TEST_F(UserRtfRoundTrip, ANoteKeepsItsTextInAReaderThatStartsNotesWithOneFallbackCharacter)
{
    OpenPublication();
    Type(QString::fromUtf8("Krok"));
    CopyRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\pard\\plain\\f0\\fs20{\\super\\chftn}"
            "{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} Men\\u353\\'9a\\u237\\'ed krok zp\\u345\\'3fesn\\u237\\'ed "
            "v\\u253\\'fdsledek.}}");
    Press(Qt::Key_V, Qt::ControlModifier);
    const std::vector<std::u16string> notes = NoteTexts(Editor().EditData());
    ASSERT_EQ(notes, (std::vector<std::u16string> {u" Menší krok zpřesní výsledek."}));

    // Such a reader's \uc1 at the start of every note.
    std::string written = SaveAsRtf("note.rtf");
    for (size_t at = written.find("{\\footnote"); at != std::string::npos; at = written.find("{\\footnote", at + 1))
        written.insert(at + 10, "\\uc1");
    const QString reread = PathOf("note-uc1.rtf");
    QFile file(reread);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(written.data(), qint64(written.size()));
    file.close();
    OpenRtf(reread);
    EXPECT_EQ(NoteTexts(Editor().EditData()), notes);
}

// A paragraph keeps the reading order it was set to through RTF and RVF: none when never set,
// left to right when set so, and right to left also when it begins with a picture or a note.
TEST_F(UserRtfRoundTrip, ParagraphsKeepTheReadingOrderTheyWereSetTo)
{
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString picture = PathOf("red.png");
    ASSERT_TRUE(red.save(picture, "PNG"));
    OpenPublication();
    // A paragraph never set, Latin text set left to right, then a picture and Hebrew text, and a
    // note and Hebrew text, both right to left.
    Type("default");
    Press(Qt::Key_Return);
    Choose(Frame().rvActionParaLTR1);
    Type("left to right");
    Press(Qt::Key_Return);
    Choose(Frame().rvActionParaRTL1);
    dialogs.ChooseNextFile(picture.toStdString());
    ClickToolButtonOf(Frame().rvActionInsertPicture1);
    Type(QString::fromUtf8(" שלום"));
    Press(Qt::Key_Return);
    CopyRtf(NoteOfTwoParagraphs);
    Press(Qt::Key_V, Qt::ControlModifier);
    Type(QString::fromUtf8(" עולם"));
    // The pasted paragraph reads as the other program wrote it; the user sets it right to left.
    Choose(Frame().rvActionParaRTL1);
    const auto orders = [this] {
        std::vector<TRVBiDiMode> modes;
        for (const Paragraph& paragraph : Paragraphs(Editor().EditData()))
            modes.push_back(Styles().ParaStyles()[Editor().EditData().GetItemPara(paragraph.ItemNo)].BiDiMode);
        return modes;
    };
    const std::vector<TRVBiDiMode> set = orders();
    ASSERT_EQ(set, (std::vector<TRVBiDiMode> {rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft, rvbdRightToLeft}));

    const QString rvf = PathOf("order.rvf");
    dialogs.ChooseNextFile(rvf.toStdString(), EntryOf(Frame().rvActionSaveAs1->Filter, ffeRVF));
    ClickToolButtonOf(Frame().rvActionSaveAs1);
    ClickToolButtonOf(Frame().rvActionNew1);
    dialogs.ChooseNextFile(rvf.toStdString(), OpenEntryOf(ffiRVF));
    ClickToolButtonOf(Frame().rvActionOpen1);
    EXPECT_EQ(orders(), set) << "through RVF";

    SaveAndOpen("order.rtf");
    EXPECT_EQ(orders(), set) << "through RTF";
}

// A horizontal line is a paragraph of its own through RTF (an empty one with a bottom border, as
// other programs read it): no empty paragraph follows it, between paragraphs, at the end of the
// document or in a table cell.
TEST_F(UserRtfRoundTrip, AHorizontalLineComesBackWithoutAnEmptyParagraph)
{
    OpenPublication();
    Type("one");
    Press(Qt::Key_Return);
    Choose(Frame().rvActionInsertHLine1);
    Type("two");
    Press(Qt::Key_Return);
    InsertTable(1, 1);
    Type("cell");
    Press(Qt::Key_Return);
    Choose(Frame().rvActionInsertHLine1);
    Type("end of cell");
    Press(Qt::Key_End, Qt::ControlModifier);
    Choose(Frame().rvActionInsertHLine1);
    // The paragraphs, a line as "-" whether it is the line item or the paragraph RTF reads.
    const auto paragraphs = [this](TCustomRVData& data) {
        std::vector<std::string> texts;
        for (const Paragraph& paragraph : Paragraphs(data)) {
            const TParaInfo& para = Styles().ParaStyles()[data.GetItemPara(paragraph.ItemNo)];
            const TRVBooleanRect& sides = para.Border.VisibleBorders;
            const bool line = data.GetItem(paragraph.ItemNo)->StyleNo == rvsBreak
                || (paragraph.Text.empty() && para.Border.Style != rvbNone && sides.Bottom && !sides.Top);
            texts.push_back(line ? "-" : QString::fromStdU16String(paragraph.Text).toStdString());
        }
        return texts;
    };
    TRVTableItemInfo* table = FirstTable(Editor().EditData());
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> body = paragraphs(Editor().EditData());
    const std::vector<std::string> cell = paragraphs(*table->GetCell(0, 0)->GetRVData());
    ASSERT_EQ(cell, (std::vector<std::string> {"cell", "-", "end of cell"}));
    ASSERT_EQ(body.front(), "one");
    ASSERT_EQ(body.back(), "-");

    SaveAndOpen("lines.rtf");
    table = FirstTable(Editor().EditData());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(paragraphs(Editor().EditData()), body);
    EXPECT_EQ(paragraphs(*table->GetCell(0, 0)->GetRVData()), cell);
}

// A numbered paragraph that reads right to left has its number and the list's indent on the
// right, its own indent on the left; one that reads left to right the other way round. Both
// stand where they stood after RTF.
TEST_F(UserRtfRoundTrip, ANumberedParagraphKeepsItsIndentsOnBothSides)
{
    OpenPublication();
    Type(QString::fromUtf8("שלום עולם"));
    Choose(Frame().rvActionParaRTL1);
    ClickToolButtonOf(Frame().rvActionParaNumbering1);
    // Its own indents set in the Paragraph dialog: the left one stands away from the number.
    WhenModal([](QWidget& dialog) {
        auto& paragraph = dynamic_cast<TfrmRVPara&>(dialog);
        for (TRVSpinEdit* indent : {paragraph.seLeftIndent, paragraph.seRightIndent}) {
            Click(indent);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(indent == paragraph.seLeftIndent ? "12" : "0");
        }
        Click(paragraph.GetOKButton());
    });
    Choose(Frame().rvActionParagraph1);
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    Choose(Frame().rvActionParaLTR1);
    Type("left to right");
    ClickToolButtonOf(Frame().rvActionParaNumbering1);
    // Each numbered paragraph: its reading order, the level's indents and its own indents.
    const auto indents = [this] {
        std::vector<std::vector<int>> found;
        TCustomRVData& data = Editor().EditData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(data.GetItem(i))) {
                const TParaInfo& para = Styles().ParaStyles()[marker->ParaNo];
                const TRVListLevel* level = marker->GetLevelInfo(&Styles());
                found.push_back({int(para.BiDiMode), level->LeftIndent, level->MarkerIndent,
                    para.BiDiMode == rvbdRightToLeft ? para.LeftIndent : para.RightIndent});
            }
        return found;
    };
    const std::vector<std::vector<int>> set = indents();
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0][0], int(rvbdRightToLeft));
    EXPECT_GT(set[0][1], 0) << "the list's indent";
    EXPECT_GT(set[0][3], 0) << "its own indent on the left";

    SaveAndOpen("numbered.rtf");
    EXPECT_EQ(indents(), set);
}

// A paragraph bordered with a thick and a thin line keeps its border and the indents that make
// room for it through RTF.
TEST_F(UserRtfRoundTrip, ABorderOfAThickAndAThinLineKeepsItsIndents)
{
    OpenPublication();
    for (const TRVBorderStyle style : {rvbThickInside, rvbThickOutside}) {
        SCOPED_TRACE(int(style));
        ClickToolButtonOf(Frame().rvActionNew1);
        Click(PublicationViewport(), QPoint(20, 10));
        Type("framed");
        WhenModal([style](QWidget& dialog) {
            auto& borders = dynamic_cast<TfrmRVParaBrdr&>(dialog);
            Click(borders.rgBorderType->Buttons().at(size_t(style)));
            Click(borders.GetOKButton());
        });
        Choose(Frame().rvActionParaBorder1);
        const auto framed = [this] {
            const TParaInfo& para = Styles().ParaStyles()[Editor().EditData().GetItemPara(0)];
            const TRVBorder& border = para.Border;
            return std::vector<int> {int(border.Style), border.Width, border.InternalWidth, para.LeftIndent,
                para.RightIndent, para.SpaceBefore, para.SpaceAfter};
        };
        const std::vector<int> set = framed();
        ASSERT_EQ(set[0], int(style));
        ASSERT_GT(set[3], 0) << "the indents make room for the border";

        SaveAndOpen(style == rvbThickInside ? "thick-inside.rtf" : "thick-outside.rtf");
        EXPECT_EQ(framed(), set);
    }
}

// A list whose bullet is a picture stays such a list through RTF: the paragraph keeps its
// bullet, and no picture takes the place of the bullet in its text.
TEST_F(UserRtfRoundTrip, AListWithAPictureBulletStaysAList)
{
    OpenPublication();
    Type("first");
    Press(Qt::Key_Return);
    Type("second");
    SelectAll();
    WhenModal([](QWidget& dialog) {
        auto& gallery = dynamic_cast<TfrmRVListGallery&>(dialog);
        // The sixth bulleted list, a picture bullet.
        Click(gallery.rg1->Buttons().at(6));
        Click(gallery.btnOk);
    });
    Choose(Frame().rvActionParaList1);
    // Each paragraph: its marker's kind and the picture's size, then its items' kinds.
    const auto bullets = [this] {
        std::vector<std::string> found;
        TCustomRVData& data = Editor().EditData();
        for (int i = 0; i < data.GetItemCount(); ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (data.IsParaStart(i))
                found.emplace_back();
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
                const TRVListLevel* level = marker->GetLevelInfo(&Styles());
                found.back() += "bullet " + std::to_string(int(level->ListType));
                if (level->ListType == rvlstPicture && level->Picture())
                    found.back() += " " + std::to_string(level->Picture()->Width()) + "x"
                        + std::to_string(level->Picture()->Height());
            } else if (item->StyleNo == rvsPicture)
                found.back() += " picture";
            else
                found.back() += " " + data.GetItemTextRaw(i);
        }
        return found;
    };
    const std::vector<std::string> set = bullets();
    ASSERT_EQ(set.size(), 2u);
    ASSERT_EQ(set[0].rfind("bullet " + std::to_string(int(rvlstPicture)), 0), 0u) << set[0];

    SaveAndOpen("picture-bullets.rtf");
    EXPECT_EQ(bullets(), set);
}


// Every table keeps its own alignment through RTF: a centred or right-aligned table of one row,
// a left-aligned table right after a centred one, a centred table whose last row holds a nested
// table, and a left-aligned table whose last row holds a centred one.
TEST_F(UserRtfRoundTrip, EveryTableKeepsItsOwnAlignment)
{
    OpenPublication();
    // Two paragraphs, "a" with the alignment of the button and the caret at its end.
    const auto aligned = [this](QAction* alignment) {
        Type("a");
        Press(Qt::Key_Return);
        Type("b");
        Press(Qt::Key_Up);
        ClickToolButtonOf(alignment);
    };
    const Recipe cases[] = {
        {"one-row-centred-then-left.rtf",
            [&] {
                aligned(Frame().rvActionAlignCenter1);
                InsertTable(1, 2);
                // The left-aligned table goes before "b", right after the centred one.
                Press(Qt::Key_End, Qt::ControlModifier);
                Press(Qt::Key_Home);
                InsertTable(2, 2);
            }},
        {"one-row-right.rtf",
            [&] {
                aligned(Frame().rvActionAlignRight1);
                InsertTable(1, 3);
            }},
        {"centred-holding-a-nested-table.rtf",
            [&] {
                aligned(Frame().rvActionAlignCenter1);
                InsertTable(2, 1);
                Press(Qt::Key_Down);
                ClickToolButtonOf(Frame().rvActionAlignLeft1);
                InsertTable(1, 2);
            }},
        {"left-holding-a-centred-table.rtf",
            [&] {
                aligned(Frame().rvActionAlignLeft1);
                InsertTable(2, 1);
                Press(Qt::Key_Down);
                ClickToolButtonOf(Frame().rvActionAlignCenter1);
                InsertTable(1, 2);
            }},
    };
    ExpectEachComesBack(cases);
}

// The paragraph that holds a table keeps the formatting that the row keywords do not carry
// through RTF: justified or right to left (a publication that begins with the table, the caret
// before it), a border around the table (Insert Table at the end of a bordered paragraph), and the
// indent of the paragraph that holds a nested table in its cell.
TEST_F(UserRtfRoundTrip, ATablesParagraphKeepsItsFormatting)
{
    OpenPublication();
    // A table of three rows before "end", the caret before the table.
    const auto tableFirst = [this] {
        Type("end");
        Press(Qt::Key_Home);
        InsertTable(3, 3);
        Type(QString::fromUtf8("שלום"));
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_Home, Qt::ControlModifier);
    };
    const Recipe cases[] = {
        {"justified-table.rtf",
            [&] {
                tableFirst();
                ClickToolButtonOf(Frame().rvActionAlignJustify1);
            }},
        {"right-to-left-table.rtf",
            [&] {
                tableFirst();
                Choose(Frame().rvActionParaRTL1);
            }},
        {"bordered-table.rtf",
            [this] {
                Type("framed");
                Press(Qt::Key_Return);
                Type("end");
                Press(Qt::Key_Up);
                Press(Qt::Key_End);
                WhenModal([](QWidget& dialog) {
                    auto& borders = dynamic_cast<TfrmRVParaBrdr&>(dialog);
                    Click(borders.rgBorderType->Buttons().at(size_t(rvbDouble)));
                    Click(borders.GetOKButton());
                });
                Choose(Frame().rvActionParaBorder1);
                InsertTable(2, 2);
            }},
        {"indented-nested-table.rtf",
            [this] {
                Type("end");
                Press(Qt::Key_Home);
                InsertTable(1, 1);
                ClickToolButtonOf(Frame().rvActionIndentInc1);
                InsertTable(1, 2);
                Type(QString::fromUtf8("مرحبا"));
            }},
    };
    ExpectEachComesBack(cases);
}

// What stands in a cell after a nested table comes back through RTF: two tables pasted into a
// cell one after the other stay two, with the empty paragraph after them; an empty numbered item
// after a nested table keeps its number; a cell that ends with its nested table gets no paragraph
// after it.
TEST_F(UserRtfRoundTrip, WhatFollowsANestedTableInItsCellComesBack)
{
    OpenPublication();
    const Recipe cases[] = {
        {"two-tables-in-a-cell.rtf",
            [this] {
                InsertTable(1, 1);
                // Another program's table of two rows, pasted twice.
                CopyRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
                        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row\\pard\\par}");
                Press(Qt::Key_V, Qt::ControlModifier);
                Press(Qt::Key_V, Qt::ControlModifier);
            }},
        {"numbered-item-after-a-nested-table.rtf",
            [this] {
                InsertTable(1, 1);
                Type("x");
                Press(Qt::Key_Return);
                ClickToolButtonOf(Frame().rvActionParaNumbering1);
                Press(Qt::Key_Up);
                Press(Qt::Key_End);
                InsertTable(1, 2);
                Type("n");
            }},
        {"cell-ending-with-a-table.rtf",
            [this] {
                InsertTable(1, 2);
                InsertTable(1, 1);
            }},
    };
    ExpectEachComesBack(cases, [] {
        Type("end");
        Press(Qt::Key_Home);
    });
}

// A page break stays where it was through RTF: on a table after an empty paragraph that follows
// a table (Insert Page Break there, then Insert Table), and on a horizontal line, also one that
// begins the publication.
TEST_F(UserRtfRoundTrip, APageBreakBeforeATableOrALineStaysThere)
{
    OpenPublication();
    const Recipe cases[] = {
        {"break-between-tables.rtf",
            [this] {
                Type("end");
                Press(Qt::Key_Home);
                InsertTable(1, 1);
                // An empty paragraph between the table and "end".
                Press(Qt::Key_End, Qt::ControlModifier);
                Press(Qt::Key_Home);
                Press(Qt::Key_Return);
                Press(Qt::Key_Up);
                Choose(Frame().rvActionInsertPageBreak1);
                InsertTable(1, 1);
            }},
        {"line-first.rtf",
            [this] {
                Choose(Frame().rvActionInsertHLine1);
                Type("end");
                Press(Qt::Key_Home, Qt::ControlModifier);
                Choose(Frame().rvActionInsertPageBreak1);
            }},
        {"line-between.rtf",
            [this] {
                Type("start");
                Press(Qt::Key_Return);
                Choose(Frame().rvActionInsertHLine1);
                Type("end");
                Press(Qt::Key_Home, Qt::ControlModifier);
                Press(Qt::Key_Down);
                Choose(Frame().rvActionInsertPageBreak1);
            }},
    };
    ExpectEachComesBack(cases);
}

// Shift+Enter right after a horizontal line gives the text after it a paragraph of its own, and
// Backspace in that paragraph keeps the text off the line's paragraph: "one", Enter, Horizontal
// Line, "ab", Home, Shift+Enter, Left, Backspace. The line and "ab" come back through RTF, and the
// XHTML page holds "ab" in a paragraph.
TEST_F(UserRtfRoundTrip, TextAfterAHorizontalLineKeepsAParagraphOfItsOwn)
{
    OpenPublication();
    Type("one");
    Press(Qt::Key_Return);
    Choose(Frame().rvActionInsertHLine1);
    Type("ab");
    Press(Qt::Key_Home);
    Press(Qt::Key_Return, Qt::ShiftModifier);
    Press(Qt::Key_Left);
    const std::vector<std::string> before = Outline();
    Press(Qt::Key_Backspace);
    const std::vector<std::string> edited = Outline();
    ASSERT_EQ(edited.size(), 3u);
    EXPECT_EQ(edited[1], "[line]");
    EXPECT_EQ(edited[2].rfind("align", 0), 0u) << "\"ab\" begins a paragraph: " << edited[2];
    // One undo step takes it back, one redo step does it again.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Outline(), before);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Outline(), edited);

    // The page exported with styles holds "ab" in a paragraph of its own.
    const QString page = PathOf("line.html");
    dialogs.ChooseNextFile(page.toStdString(), EntryOf(Frame().rvActionExport1->Filter, ffeHTMLCSS));
    ClickToolButtonOf(Frame().rvActionExport1);
    EXPECT_EQ(Run("xmllint", {"--html", "--xpath", "count(//p[normalize-space(.)='ab'])", page}), "1\n") << FileText(page);

    const std::string written = SaveAndOpen("line-then-text.rtf");
    EXPECT_EQ(Outline(), edited) << written;
}

namespace {

// The tables of a document in order, each as the left indent of its paragraph and where it is
// drawn from the left.
std::vector<std::vector<int>> TablePlaces(TZozaRizaEdit& editor)
{
    std::vector<std::vector<int>> places;
    TCustomRVData& data = editor.EditData();
    for (int i = 0; i < data.GetItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
            int left = 0, top = 0;
            editor.GetItemCoords(i, left, top);
            places.push_back({editor.GetStyle()->ParaStyles()[table->ParaNo].LeftIndent, left});
        }
    return places;
}

} // namespace

// A table indented 16 px whose first cell holds text and a note, copied and pasted at the end of
// the document right after it, keeps its indent, alignment, spacing and border through RTF: the
// paragraphs of a note, whatever their formatting, are not the formatting of the table that holds
// it. The same without a note, with a footnote and an endnote, and with a note whose paragraph is
// right-aligned, spaced and bordered.
TEST_F(UserRtfRoundTrip, ATableHoldingANoteKeepsItsIndent)
{
    OpenPublication();
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    const struct {
        const char* name;
        std::string note; // RTF pasted after "text" in the first cell; empty for none
    } cases[] = {
        {"indented-table.rtf", ""},
        {"indented-table-footnote.rtf", head + "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} the note}}"},
        {"indented-table-endnote.rtf", head + "{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} the note}}"},
        {"indented-table-formatted-note.rtf",
            head + "{\\super\\chftn}{\\footnote\\pard\\plain\\qr\\sb240\\sa240\\brdrt\\brdrs\\brdrw15\\brdrb\\brdrs"
                   "\\brdrw15{\\super\\chftn} the note\\par\\pard\\plain\\qc\\fi200 second}}"},
    };
    for (const auto& recipe : cases) {
        SCOPED_TRACE(recipe.name);
        StartAnew();
        WhenModal([](QWidget& dialog) {
            auto& paragraph = dynamic_cast<TfrmRVPara&>(dialog);
            Click(paragraph.seLeftIndent);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("16");
            Click(paragraph.GetOKButton());
        });
        Choose(Frame().rvActionParagraph1);
        InsertTable(1, 2);
        ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
        Type("text");
        if (!recipe.note.empty()) {
            CopyRtf(recipe.note);
            Press(Qt::Key_V, Qt::ControlModifier);
        }
        // The table copied and pasted at the end, right after it.
        Click(PublicationViewport(), QPoint(20, PublicationViewport()->height() - 10));
        ASSERT_EQ(Editor().InplaceEditEditor(), nullptr);
        SelectAll();
        Press(Qt::Key_C, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier);
        Press(Qt::Key_V, Qt::ControlModifier);
        const std::vector<std::vector<int>> places = TablePlaces(Editor());
        ASSERT_EQ(places.size(), 2u);
        for (const std::vector<int>& place : places)
            ASSERT_EQ(place[0], 16);
        const std::vector<std::string> before = Outline();
        const std::string written = SaveAndOpen(recipe.name);
        EXPECT_NE(written.find("\\trleft240"), std::string::npos) << written;
        EXPECT_EQ(TablePlaces(Editor()), places) << written;
        EXPECT_EQ(Outline(), before) << written;
    }
}

namespace {

// The keywords of each row definition of RTF before its "\trgaph": its alignment and direction.
std::vector<std::string> RowStarts(const std::string& rtf)
{
    std::vector<std::string> rows;
    for (size_t at = rtf.find("\\trowd"); at != std::string::npos; at = rtf.find("\\trowd", at + 1))
        rows.push_back(rtf.substr(at, rtf.find("\\trgaph", at) - at));
    return rows;
}

// An Arabic document: one right-to-left, right-aligned paragraph, "مرحبا بالعالم".
const char* const ArabicDocument = "{\\rtf1\\ansi\\ansicpg1256\\deff0{\\fonttbl{\\f0\\fnil\\fcharset178 Arial;}}"
                                   "\\pard\\rtlpar\\qr\\f0{\\rtlch \\u1605?\\u1585?\\u1581?\\u1576?\\u1575? "
                                   "\\u1576?\\u1575?\\u1604?\\u1593?\\u1575?\\u1604?\\u1605?}\\par}";

} // namespace

// Open an Arabic document; at the end of its right-to-left, right-aligned paragraph Insert Table
// 3x2, "واحد", Tab, "اثنان", Tab, "ثلاثة": the program shows "واحد" in the first column, at the
// left, and Save As RTF writes the rows reading left to right, as they are shown, so that other
// programs show the same table (a right-to-left row has its first column at the right there).
// Opened again, the table is the same and is written the same. The same for a table nested in a
// right-to-left cell and for a table whose paragraph is made right to left.
TEST_F(UserRtfRoundTrip, ATableIsWrittenInTheDirectionItIsShown)
{
    OpenPublication();
    const QString arabic = PathOf("arabic.rtf");
    {
        QFile file(arabic);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ArabicDocument);
    }
    const QStringList words {QString::fromUtf8("واحد"), QString::fromUtf8("اثنان"), QString::fromUtf8("ثلاثة")};
    const auto typeWords = [&words] {
        Type(words[0]);
        Press(Qt::Key_Tab);
        Type(words[1]);
        Press(Qt::Key_Tab);
        Type(words[2]);
    };
    const Recipe cases[] = {
        {"table-in-arabic.rtf",
            [&] {
                Press(Qt::Key_End, Qt::ControlModifier);
                InsertTable(3, 2);
                typeWords();
            }},
        {"nested-table-in-arabic.rtf",
            [&] {
                Press(Qt::Key_End, Qt::ControlModifier);
                InsertTable(1, 1);
                Choose(Frame().rvActionParaRTL1);
                InsertTable(3, 2);
                typeWords();
            }},
        {"table-made-right-to-left.rtf",
            [&] {
                Press(Qt::Key_End, Qt::ControlModifier);
                Choose(Frame().rvActionParaLTR1);
                InsertTable(3, 2);
                typeWords();
                Press(Qt::Key_Escape);
                Click(PublicationViewport(), QPoint(20, PublicationViewport()->height() - 10));
                Choose(Frame().rvActionParaRTL1);
            }},
    };
    // The innermost table of the publication: its cells' words in the order of their columns on
    // the screen, row by row.
    const auto shownRows = [this] {
        std::vector<std::vector<std::u16string>> rows;
        TRVTableItemInfo* table = FirstTable(Editor().EditData());
        while (table) {
            TRVTableItemInfo* nested = FirstTable(*table->GetCell(0, 0)->GetRVData());
            if (!nested)
                break;
            table = nested;
        }
        if (!table)
            return rows;
        for (int r = 0; r < table->RowCount(); ++r) {
            std::vector<std::pair<int, std::u16string>> cells;
            for (int c = 0; c < table->ColCount(); ++c) {
                TRVTableCellData* cell = table->GetCell(r, c);
                const std::vector<Paragraph> text = Paragraphs(*cell->GetRVData());
                cells.push_back({cell->Left, text.empty() ? u"" : text[0].Text});
            }
            std::sort(cells.begin(), cells.end());
            rows.emplace_back();
            for (const auto& [left, text] : cells)
                rows.back().push_back(text);
        }
        return rows;
    };
    const std::vector<std::vector<std::u16string>> typed {
        {words[0].toStdU16String(), words[1].toStdU16String()}, {words[2].toStdU16String(), u""}, {u"", u""}};
    for (const Recipe& recipe : cases) {
        SCOPED_TRACE(recipe.Name);
        StartAnew();
        OpenRtf(arabic);
        recipe.Make();
        ASSERT_EQ(shownRows(), typed) << "the first column is shown at the left";
        const std::vector<std::string> before = Outline();
        const std::string written = SaveAndOpen(recipe.Name);
        const std::vector<std::string> rows = RowStarts(written);
        ASSERT_FALSE(rows.empty()) << written;
        for (const std::string& row : rows)
            EXPECT_NE(row.find("\\ltrrow"), std::string::npos) << row;
        EXPECT_EQ(shownRows(), typed);
        EXPECT_EQ(Outline(), before);
        EXPECT_EQ(RowStarts(SaveAsRtf(recipe.Name)), rows);
    }
}

// A table read with right-to-left rows (\rtlrow) keeps them through RTF, also when it is copied
// and pasted: other programs show it as the file had it.
TEST_F(UserRtfRoundTrip, ATableReadRightToLeftStaysSo)
{
    OpenPublication();
    const QString path = PathOf("right-to-left-rows.rtf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\rtlpar\\qr \\u1488?\\par"
                   "\\trowd\\trqr\\rtlrow\\trgaph30\\cellx1500\\cellx3000\\pard\\intbl\\rtlpar \\u1489?\\cell"
                   "\\pard\\intbl\\rtlpar \\u1490?\\cell\\row\\pard\\rtlpar\\qr \\u1491?\\par}");
    }
    OpenRtf(path);
    const std::vector<std::string> read {"\\trowd\\trqr\\rtlrow"};
    EXPECT_EQ(RowStarts(SaveAsRtf("read.rtf")), read);
    ClickToolButtonOf(Frame().rvActionNew1);
    OpenRtf(PathOf("read.rtf"));
    EXPECT_EQ(RowStarts(SaveAsRtf("read-again.rtf")), read);
    // Copied and pasted after itself.
    SelectAll();
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_End, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(RowStarts(SaveAsRtf("pasted.rtf")), (std::vector<std::string> {read[0], read[0]}));
}

// Two tables one after the other, the first cell of each holding a list item with a note (an
// endnote in bullets, a footnote in numbering, or a note in a plain paragraph), in a centred
// right-to-left paragraph or a plain one, at the root and in a cell: each table's paragraph comes
// back through RTF with its own formatting, not with that of the cell's paragraph whose note was
// read last (the second table begins where its first cell ends, after that note).
TEST_F(UserRtfRoundTrip, ATableAfterATableWithANoteInAListItemKeepsItsParagraph)
{
    OpenPublication();
    const auto twoTables = [this](bool centredRightToLeft, QAction* list, bool endnote) {
        if (centredRightToLeft) {
            Choose(Frame().rvActionParaRTL1);
            ClickToolButtonOf(Frame().rvActionAlignCenter1);
        }
        for (const char* text : {"X", "\u1513 \u1500 \u1493 \u1501 "}) {
            InsertTable(1, 2);
            if (list)
                ClickToolButtonOf(list);
            CopyRtf(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\chftn{\\footnote")
                + (endnote ? "\\ftnalt" : "") + "\\pard\\chftn  the note}" + text + "}");
            Press(Qt::Key_V, Qt::ControlModifier);
            // Down out of the table: the second table goes right after it.
            Press(Qt::Key_Down);
        }
    };
    const Recipe cases[] = {
        {"centred-right-to-left-tables-after-an-endnote.rtf",
            [&] { twoTables(true, Frame().rvActionParaBullets1, true); }},
        {"tables-after-a-footnote-in-numbering.rtf",
            [&] { twoTables(false, Frame().rvActionParaNumbering1, false); }},
        {"centred-right-to-left-tables-after-a-note-in-a-paragraph.rtf",
            [&] { twoTables(true, nullptr, false); }},
        {"centred-right-to-left-tables-in-a-cell.rtf",
            [&] {
                InsertTable(1, 1);
                twoTables(true, Frame().rvActionParaBullets1, true);
            }},
    };
    ExpectEachComesBack(cases, [] {
        Type("end");
        Press(Qt::Key_Home);
    });
}

// A bullet character picked for a list through Bullets and Numbering, Edit, the first indent one
// step down and the bullet button's Insert Symbol (the set first, then the face, then the block
// of Unicode characters), in a paragraph of the publication, of a table's cell and of a nested
// table's cell: saved as RTF and opened again, the list is of the kind it was, with its character,
// its face and its indents, and every paragraph keeps its list.
TEST_F(UserRtfRoundTrip, ABulletPickedInInsertSymbolComesBackAsPicked)
{
    OpenPublication();
    const struct {
        const char* Name;
        const char* Face;
        bool Unicode;       // the set "Unicode", else the Western one
        const char* Block;  // a block of Unicode characters, its first character; none: the one kept
        const char* Text;
        const char* Expected; // the level as picked
    } picks[] = {
        // The preset's bullet ("q") kept as the Unicode character of that code.
        {"unicode-ascii", "Noto Sans CJK SC", true, nullptr, "word", "unicode \"q\" Noto Sans CJK SC"},
        {"unicode-arrows", "DejaVu Sans", true, "Arrows", "\u0645\u0631\u062D\u0628\u0627",
            "unicode \"\u2190\" DejaVu Sans"},
        {"single-byte", "DejaVu Sans", false, nullptr, "\u05E9\u05DC\u05D5\u05DD", "8-bit \"q\" DejaVu Sans"},
    };
    // The list levels of the markers of a document and of its tables' cells, each as its kind,
    // the characters it shows and its face, with its indents.
    const std::function<void(TCustomRVData&, std::vector<std::string>&)> levels
        = [&](TCustomRVData& data, std::vector<std::string>& out) {
              for (int i = 0; i < data.GetItemCount(); ++i) {
                  TCustomRVItemInfo* item = data.GetItem(i);
                  if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
                      for (int r = 0; r < table->RowCount(); ++r)
                          for (int c = 0; c < table->ColCount(); ++c)
                              if (TRVTableCellData* cell = table->GetCell(r, c))
                                  levels(*cell->GetRVData(), out);
                      continue;
                  }
                  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item);
                  TRVListLevel* level = marker ? const_cast<TRVListLevel*>(marker->GetLevelInfo(&Styles())) : nullptr;
                  if (!level)
                      continue;
                  const bool unicode = level->ListType == rvlstUnicodeBullet;
                  const std::u16string shown = unicode ? level->FormatStringW
                                                       : qv::CodePageToUtf16(level->FormatString,
                                                             qv::FontCharsetCodePage(level->Font().Charset));
                  out.push_back(std::string(unicode ? "unicode" : level->ListType == rvlstBullet ? "8-bit" : "other")
                      + " \"" + qv::Utf16ToUtf8(shown) + "\" " + level->Font().Name + " indents "
                      + std::to_string(level->LeftIndent) + "," + std::to_string(level->MarkerIndent) + ","
                      + std::to_string(level->FirstIndent));
              }
          };
    for (int depth = 0; depth < 3; ++depth)
        for (const auto& pick : picks) {
            const std::string name = std::string(pick.Name) + "-" + std::to_string(depth) + ".rtf";
            SCOPED_TRACE(name);
            // The dialogs offer their first choices again, as in a program started anew: a pick
            // is remembered for the rest of the run, and an edited preset too.
            ResetBulletCharacters();
            FreeGalleryPresets();
            StartAnew();
            for (int d = 0; d < depth; ++d)
                InsertTable(1, 1);
            Type(QString::fromUtf8(pick.Text));
            WhenModal([&](QWidget& dialog) {
                auto& gallery = dynamic_cast<TfrmRVListGallery&>(dialog);
                // The third bulleted list, Wingdings' "q".
                Click(gallery.rg1->Buttons().at(3));
                WhenModal([&](QWidget& listDialog) {
                    auto& list = dynamic_cast<TfrmRVParaList&>(listDialog);
                    list.seFirstIndent->setFocus();
                    QTest::keyClick(list.seFirstIndent, Qt::Key_Down);
                    Settle();
                    WhenModal([&](QWidget& symbolDialog) {
                        auto& symbol = dynamic_cast<TfrmRVInsertSymbol&>(symbolDialog);
                        if (pick.Unicode)
                            ChooseEntry(*symbol.cmbCharset, symbol.cmbCharset->IndexOfCharset(qv::DEFAULT_CHARSET));
                        ChooseEntry(*symbol.cmbFont, symbol.cmbFont->findText(pick.Face));
                        if (!pick.Unicode)
                            ChooseEntry(*symbol.cmbCharset, symbol.cmbCharset->IndexOfCharset(qv::ANSI_CHARSET));
                        if (pick.Block)
                            ChooseEntry(*symbol.cmbBlock, symbol.cmbBlock->findText(pick.Block));
                        Click(symbol.btnOk);
                    });
                    Click(list.btnBullet);
                    Click(list.btnOk);
                });
                Click(gallery.btnEdit1);
            });
            Choose(Frame().rvActionParaList1);
            std::vector<std::string> picked;
            levels(Editor().RVData(), picked);
            ASSERT_EQ(picked.size(), 1u);
            EXPECT_EQ(picked[0].rfind(pick.Expected, 0), 0u) << picked[0];
            const std::vector<std::string> outline = Outline();
            const std::string written = SaveAndOpen(name.c_str());
            std::vector<std::string> back;
            levels(Editor().RVData(), back);
            EXPECT_EQ(back, picked) << written;
            EXPECT_EQ(Outline(), outline) << written;
        }
    ResetBulletCharacters();
    FreeGalleryPresets();
}
