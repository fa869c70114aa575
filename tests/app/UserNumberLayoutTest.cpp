// List numbers and note numbers that an edit changes, as a user gives the commands in the shown
// main window: wherever a number changes (the root, a cell, a cell of a nested table), it shows
// the number a full format gives it, in the document's order, at the width a full format lays it
// out with.
#include "UserLayout.h"

#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/SplitRVFrm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QMimeData>

namespace {

struct UserNumberLayout : UserLayout {
    UserNumberLayout()
    {
        // RTF files that hold one note each, as the page's Insert File brings a note in.
        for (const bool endnote : {false, true}) {
            QFile file(PathOf(endnote ? "endnote.rtf" : "footnote.rtf"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\plain\\f0\\fs20 \\chftn{\\footnote")
                + (endnote ? "\\ftnalt" : "") + "\\uc0 \\pard\\plain\\f0\\fs20 \\chftn  the "
                + (endnote ? "endnote" : "footnote") + "}}");
        }
    }
    // Insert Endnote (Insert Footnote): Insert File of a document that is one note, at the caret.
    void InsertNote(bool endnote)
    {
        TrvActionInsertFile& insert = *window.framePublic->rvActionInsertFile1;
        std::vector<int> entries;
        BuildImportFilter(insert.Filter, entries, insert.CustomFilter, nullptr);
        const int entry = int(std::find(entries.begin(), entries.end(), int(ffiRTF)) - entries.begin()) + 1;
        dialogs.ChooseNextFile(PathOf(endnote ? "endnote.rtf" : "footnote.rtf").toStdString(), entry);
        insert.trigger();
        Settle();
    }
    // A click at a point of the publication's document area.
    void ClickAt(QPoint at)
    {
        Mouse(QTest::MousePress, at);
        Mouse(QTest::MouseRelease, at);
        Settle();
    }
    // A drag with the left button from one point of the publication's document area to another
    // (across cells it selects them).
    void DragAcross(QPoint from, QPoint to)
    {
        Mouse(QTest::MousePress, from);
        Mouse(QTest::MouseMove, (from + to) / 2);
        Mouse(QTest::MouseMove, to);
        Mouse(QTest::MouseRelease, to);
        Settle();
    }
    // Where the screen shows a point of the root document; one beyond the editor's sides is
    // scrolled into view first, as the horizontal scroll bar brings it.
    QPoint OnScreen(int x, int y)
    {
        if (x < Editor().HPos() || x >= Editor().HPos() + Editor().ClientWidth()) {
            Editor().SetHPos(std::max(0, x - Editor().ClientWidth() / 2));
            Settle();
        }
        const int step = std::max(1, Editor().GetVSmallStep());
        if (y < Editor().VPos() * step || y >= Editor().VPos() * step + Editor().ClientHeight()) {
            Editor().SetVPos(std::max(0, y - Editor().ClientHeight() / 2) / step, true);
            Settle();
        }
        return QPoint(x - Editor().HPos(), y - Editor().VPos() * Editor().GetVSmallStep());
    }
    // The item number of the publication's n-th table (from 0); -1 when there is none.
    int Table(int n = 0)
    {
        for (int i = 0; i < Editor().RVData().GetItemCount(); ++i)
            if (dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(i)) && n-- == 0)
                return i;
        return -1;
    }
    // The middle of the first line of a cell of a table at any depth, where the screen shows it.
    QPoint FirstLineOf(TRVTableItemInfo& table, int row, int col)
    {
        const TRVTableCellData* cell = table.GetCell(row, col);
        return CentreOf(table, row, col) - QPoint(0, cell ? cell->BoxHeight() / 2 - 5 : 0);
    }
    // The centre of a cell of a table at any depth, where the screen shows it.
    QPoint CentreOf(TRVTableItemInfo& table, int row, int col)
    {
        TCustomRVFormattedData* host = table.FormattedHost();
        const TRVTableCellData* cell = table.GetCell(row, col);
        EXPECT_TRUE(host && cell) << "no cell " << row << "," << col;
        if (!host || !cell)
            return {};
        int x = 0, y = 0, left = 0, top = 0;
        host->GetOriginEx(x, y);
        host->GetItemCoords(table.GetMyItemNo(), left, top);
        return OnScreen(x + left + cell->Left + cell->Width / 2, y + top + cell->BoxTop() + cell->BoxHeight() / 2);
    }
};

} // namespace

// An empty publication: Insert Table 1x1; a click after it and "xy"; Insert Table 1x2, the caret
// in its first cell; Insert Endnote; the caret before the 1x2 table, Shift+Right, Ctrl+C; a click
// into the 1x1 table's cell, Ctrl+V. The copied table's note reads "ii" now, at the width of "ii"
// as a full format lays it out.
TEST_F(UserNumberLayout, ATableWithANotePastedIntoACellBeforeIt)
{
    OpenPublication();
    InsertTable(1, 1);
    const int first = Table(0);
    ASSERT_GE(first, 0);
    const TRVDrawLineInfo& piece = *Editor().RVData().DrawItems.GetItem(Editor().RVData().ItemToFirstDrawItem(first));
    ClickAt(OnScreen(piece.Left + piece.Width + 5, piece.Top + piece.Height / 2));
    Type("xy");
    InsertTable(1, 2);
    InsertNote(true);
    const int second = Table(1);
    ASSERT_GE(second, 0);
    // The caret before the 1x2 table: a click on "xy", End, Right.
    int left = 0, top = 0;
    ASSERT_TRUE(Editor().GetItemCoords(second - 1, left, top));
    ClickAt(OnScreen(left + 2, top + 5));
    Press(Qt::Key_End);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    Editor().GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    ASSERT_TRUE(startNo == second && endNo == second && startOffs != endOffs) << "the 1x2 table is not selected";
    Press(Qt::Key_C, Qt::ControlModifier);
    ClickAt(CentreOf(dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(first)), 0, 0));
    Press(Qt::Key_V, Qt::ControlModifier);
    auto& copied = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(Table(1)));
    TCustomRVData& cell = *copied.GetCell(0, 0)->GetRVData();
    std::string note;
    for (int i = 0; i < cell.GetItemCount(); ++i)
        if (auto* endnote = dynamic_cast<TRVEndnoteItemInfo*>(cell.GetItem(i)))
            note = endnote->Text;
    EXPECT_EQ(note, "ii");
    ExpectTheLayoutOfAFullFormat("pasted");
}

// Paste Special (RTF) of two paragraphs, the first ending with an endnote, just before a table
// whose cell holds an endnote (Insert Table 1x1, the caret in its cell, Insert Endnote): the
// cell's note reads "ii", at the width of "ii" as a full format lays it out; also after Undo and
// Redo. Just before the table: at its left side (the table first in the document), at the end of
// a paragraph "text" before it, in an empty paragraph before it.
TEST_F(UserNumberLayout, TwoParagraphsWithAnEndnotePastedAsRtfBeforeATable)
{
    enum class Before { TableStart, EndOfText, EmptyParagraph };
    OpenPublication();
    for (const Before before : {Before::TableStart, Before::EndOfText, Before::EmptyParagraph}) {
        SCOPED_TRACE(before == Before::TableStart ? "at the table's start"
                : before == Before::EndOfText     ? "after text before the table"
                                                  : "in an empty paragraph before the table");
        dialogs.AnswerNext(qv::mrNo); // the changes before are not saved
        ClickToolButtonOf(window.framePublic->rvActionNew1);
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        OpenPublication();
        if (before == Before::EndOfText)
            Type("text");
        if (before != Before::TableStart)
            Press(Qt::Key_Return);
        InsertTable(1, 1);
        InsertNote(true);
        ClickAt(OnScreen(Editor().EditData().DocumentWidth - 2, 5));
        Press(Qt::Key_Home, Qt::ControlModifier);
        if (before == Before::EndOfText)
            Press(Qt::Key_End);
        CopyRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard one{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} end}}"
                "\\par\n\\pard two\\par}");
        PasteSpecial(rvpfRTF);
        auto& table = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(Table(0)));
        TCustomRVData& cell = *table.GetCell(0, 0)->GetRVData();
        std::string note;
        for (int i = 0; i < cell.GetItemCount(); ++i)
            if (auto* endnote = dynamic_cast<TRVEndnoteItemInfo*>(cell.GetItem(i)))
                note = endnote->Text;
        EXPECT_EQ(note, "ii");
        ExpectTheLayoutOfAFullFormat("pasted");
        Press(Qt::Key_Z, Qt::ControlModifier);
        ExpectTheLayoutOfAFullFormat("undone");
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ExpectTheLayoutOfAFullFormat("redone");
    }
}

// --- numbers renumbered by an edit elsewhere ---------------------------------------------------

namespace {

enum class NumberKind { Endnote, Footnote, Marker };
// Where an edit is made, or where the number it renumbers stands: the root document (before
// the table, or after it), a cell of the table, a cell of a table nested in a cell.
enum class Place { Root, Cell, NestedCell };

const char* NameOf(NumberKind kind)
{
    return kind == NumberKind::Endnote ? "endnote" : kind == NumberKind::Footnote ? "footnote" : "list marker";
}
const char* NameOf(Place place)
{
    return place == Place::Root ? "root" : place == Place::Cell ? "cell" : "nested cell";
}

// The RTF of a place's paragraphs: `count` notes followed by "text", or `count` list items of
// "text" (one paragraph of "text" for none). itap: 0 in the root, 1 in a cell, 2 in a nested
// cell; `end` ends the last paragraph (\par, \cell, \nestcell).
std::string PlaceRtf(NumberKind kind, int count, const char* text, int itap, const char* end)
{
    const std::string in = itap == 0 ? std::string() : "\\intbl\\itap" + std::to_string(itap);
    std::string rtf;
    if (kind == NumberKind::Marker && count > 0) {
        for (int i = 0; i < count; ++i)
            rtf += "\\pard" + in + "\\ls1\\ilvl0\\fi-360\\li720 " + text + (i + 1 < count ? "\\par\n" : end);
        return rtf;
    }
    rtf = "\\pard" + in + " ";
    for (int i = 0; i < count; ++i)
        rtf += kind == NumberKind::Endnote ? "{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} end}}"
                                           : "{\\chftn{\\footnote\\pard{\\chftn} foot}}";
    return rtf + text + end;
}

// A document of a first paragraph, a table of 2x2 whose cells (0,1) and (1,0) hold a table of
// 1x1, a paragraph after it, then the numbers an edit copies: a table of 1x1 whose cell holds
// one, and two paragraphs, one of them holding one (a note in the first, a list item second).
// The `count` numbers before the renumbered one stand where the edit is made (the first
// paragraph, cell (0,0), the nested cell of (0,1)); the renumbered one stands after them (cell
// (1,1), the nested cell of (1,0), the paragraph after the table). When `wide`, the tables'
// cells fit their contents and the renumbered number begins a line wider than the others: when
// its lines do not wrap, it sets the width of its column, of the tables around it and of the
// document.
QByteArray DocumentRtf(NumberKind kind, Place edited, int count, Place renumbered, bool wide = false)
{
    const std::string word(60, 'w');
    // A cell's right side; a cell of no width of its own (0 pixels) fits its content.
    const std::string cellx = wide ? "\\zozarizacbw0\\cellx" : "\\cellx";
    auto content = [&](bool edit, bool number, const char* text, int itap, const char* end) {
        const char* shown = number && wide ? word.c_str() : text;
        return PlaceRtf(kind, edit ? count : number ? 1 : 0, shown, itap, end);
    };
    auto nested = [&](bool edit, bool number, const char* text) {
        return content(edit, number, text, 2, "\\nestcell\n")
            + "{\\*\\nesttableprops\\trowd\\itap2" + cellx
            + "2400\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell\n";
    };
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel"
                      "\\levelnfc0\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
                      "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";
    rtf += content(edited == Place::Root, false, "start", 0, "\\par\n");
    const std::string row = "\\trowd" + cellx + "3000" + cellx + "6000\n";
    rtf += row;
    rtf += content(edited == Place::Cell, false, "e", 1, "\\cell\n");
    rtf += nested(edited == Place::NestedCell, false, "f");
    rtf += "\\row\n" + row;
    rtf += nested(false, renumbered == Place::NestedCell, "g");
    rtf += content(false, renumbered == Place::Cell, "h", 1, "\\cell\n");
    rtf += "\\row\n";
    rtf += content(false, renumbered == Place::Root, "end", 0, "\\par\n");
    rtf += "\\trowd\\cellx3000\n" + PlaceRtf(kind, 1, "u", 1, "\\cell\n") + "\\row\n";
    // A list item pasted at a list item's start joins it: the list item comes second.
    if (kind == NumberKind::Marker)
        rtf += "\\pard t\\par\n" + PlaceRtf(kind, 1, "s", 0, "\\par}");
    else
        rtf += PlaceRtf(kind, 1, "s", 0, "\\par\n") + "\\pard t\\par}";
    return QByteArray::fromStdString(rtf);
}

} // namespace

struct UserRenumberedWidths : UserNumberLayout {
    // The outer table, and the tables nested in its cells (0,1) and (1,0).
    TRVTableItemInfo& Outer() { return dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(Table(0))); }
    TRVTableItemInfo& NestedIn(int row, int col)
    {
        TCustomRVData& cell = *Outer().GetCell(row, col)->GetRVData();
        for (int i = 0; i < cell.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(cell.GetItem(i)))
                return *table;
        ADD_FAILURE() << "no table in cell " << row << "," << col;
        return Outer();
    }
    // The numbers of the kind the document shows, in its order (a table's cells row by row).
    static void CollectNumbers(TCustomRVData& data, NumberKind kind, std::vector<std::string>& numbers)
    {
        for (int i = 0; i < data.GetItemCount(); ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item); marker && kind == NumberKind::Marker)
                numbers.push_back(marker->DisplayString);
            if ((kind == NumberKind::Endnote && dynamic_cast<TRVEndnoteItemInfo*>(item))
                || (kind == NumberKind::Footnote && dynamic_cast<TRVFootnoteItemInfo*>(item)))
                numbers.push_back(static_cast<TRVSeqItemInfo*>(item)->Text);
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c))
                            CollectNumbers(*cell->GetRVData(), kind, numbers);
        }
    }
    std::vector<std::string> Numbers()
    {
        std::vector<std::string> numbers;
        CollectNumbers(Editor().RVData(), Kind, numbers);
        return numbers;
    }
    // The numbers 1 to count (roman numerals for endnotes, "1." for list items).
    static std::vector<std::string> Expected(NumberKind kind, int count)
    {
        static const char* const roman[] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi", "xii"};
        std::vector<std::string> numbers;
        for (int n = 1; n <= count; ++n)
            numbers.push_back(kind == NumberKind::Endnote ? roman[n - 1]
                    : kind == NumberKind::Footnote        ? std::to_string(n)
                                                          : std::to_string(n) + ".");
        return numbers;
    }
    NumberKind Kind = NumberKind::Endnote;
    // The two paragraphs at the document's end selected (from the end, Shift+Up, Shift+Home).
    void SelectTheLastParagraphs()
    {
        CaretAtTheStart(Place::Root);
        Press(Qt::Key_End, Qt::ControlModifier);
        Press(Qt::Key_Up, Qt::ShiftModifier);
        Press(Qt::Key_Home, Qt::ShiftModifier);
    }
    // The table before the last two paragraphs selected: the caret before the first of them,
    // Left, Shift+Left.
    void SelectTheLastTable()
    {
        CaretAtTheStart(Place::Root);
        Press(Qt::Key_End, Qt::ControlModifier);
        Press(Qt::Key_Up);
        Press(Qt::Key_Home);
        Press(Qt::Key_Left);
        Press(Qt::Key_Left, Qt::ShiftModifier);
    }
    // The caret at the start of the place where the edit is made: Ctrl+Home in the root; in a
    // cell (where Ctrl+Home goes to the root's start) a click on its first line and Home. A cell
    // whose editor has the keyboard is left first (a second click on a cell soon after the one
    // that opened its editor would be a double click).
    void CaretAtTheStart(Place place)
    {
        auto* focused = dynamic_cast<TCustomZozaRizaEdit*>(Focus());
        if (place == Place::Root) {
            if (focused != &Editor())
                ClickAt(OnScreen(20, 10));
            Press(Qt::Key_Home, Qt::ControlModifier);
            return;
        }
        if (focused != &Editor())
            ClickAt(OnScreen(20, 10));
        TRVTableItemInfo& table = place == Place::Cell ? Outer() : NestedIn(0, 1);
        ClickAt(FirstLineOf(table, 0, 0));
        focused = dynamic_cast<TCustomZozaRizaEdit*>(Focus());
        ASSERT_TRUE(focused && &focused->RVData() == table.GetCell(0, 0)->GetRVData())
            << "the keyboard is not in the " << NameOf(place);
        Press(Qt::Key_Home);
    }
    // A click on the first line of the paragraph whose number the edit renumbers.
    void ClickTheRenumberedLine(Place place)
    {
        if (dynamic_cast<TCustomZozaRizaEdit*>(Focus()) != &Editor())
            ClickAt(OnScreen(20, 10));
        if (place == Place::Root) {
            int left = 0, top = 0;
            ASSERT_TRUE(Editor().GetItemCoords(Table(0) + 1, left, top));
            ClickAt(OnScreen(left + 2, top + 5));
            return;
        }
        ClickAt(place == Place::Cell ? FirstLineOf(Outer(), 1, 1) : FirstLineOf(NestedIn(1, 0), 0, 0));
    }
    // The first number where the edit is made selected: a note, or the first two list items (a
    // list item alone, with its paragraph's end, goes as RTF without its number).
    void SelectTheFirstNumber(NumberKind kind, Place place)
    {
        CaretAtTheStart(place);
        if (kind == NumberKind::Marker) {
            Press(Qt::Key_Down, Qt::ShiftModifier);
            Press(Qt::Key_End, Qt::ShiftModifier);
        } else {
            Press(Qt::Key_Right, Qt::ShiftModifier);
        }
    }
};

// An endnote, a footnote or a list marker after the place of an edit, in another document (the
// root, a cell, a nested cell) or in the same, takes the new number the edit gives it and the
// width of that number, as a full format lays it out: after Insert Endnote (Footnote) at the
// place's start, Ctrl+V and Paste Special RTF there of two paragraphs copied from the document's
// end (one holding a number), Paste Special RVF there of a table copied from there (its cell
// holding one), each undone and redone, and after Delete of the first number of the place, undone
// and redone. The numbers change width: endnotes from "ii" to "iii" and back, footnotes and list
// items from 9 to 10 and back. Also where the renumbered number's line sets the width of the
// tables around it and of the document: tables that fit their contents, and Word Wrap turned off
// in the paragraph of a long word after the number, in an editor narrower than the table.
TEST_F(UserRenumberedWidths, NumbersAfterAnEditTakeTheirNewWidths)
{
    struct Case {
        Place edited, renumbered;
    };
    const Case cases[] = {{Place::Root, Place::Cell}, {Place::Root, Place::NestedCell}, {Place::Cell, Place::Root},
        {Place::Cell, Place::NestedCell}, {Place::NestedCell, Place::Root}, {Place::NestedCell, Place::Cell}};
    OpenPublication();
    for (const bool wide : {false, true})
        for (const NumberKind kind : {NumberKind::Endnote, NumberKind::Footnote, NumberKind::Marker})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(NameOf(kind)) + ", edit in the " + NameOf(c.edited) + ", renumbered in the "
                    + NameOf(c.renumbered) + (wide ? ", lines as wide as the table" : ""));
                Kind = kind;
                if (wide && Editor().width() != 300)
                    NarrowPublicationTo(300);
                // The numbers before the renumbered one, and those the document holds.
                const int before = kind == NumberKind::Endnote ? 1 : 8;
                const int numbers = before + 3;
                // The changes of the document before are not saved.
                dialogs.AnswerNext(qv::mrNo);
                OpenRtf("numbers.rtf", DocumentRtf(kind, c.edited, before, c.renumbered, wide));
                ASSERT_EQ(Numbers(), Expected(kind, numbers));
                ExpectTheLayoutOfAFullFormat("opened");
                if (wide) {
                    ClickTheRenumberedLine(c.renumbered);
                    window.framePublic->rvActionWordWrap1->trigger();
                    Settle();
                    ExpectTheLayoutOfAFullFormat("without wrap");
                    ASSERT_GT(Editor().EditData().DocumentWidth, Editor().ClientWidth()) << "the table fits the editor";
                }
                auto check = [&](const std::string& step, int count) {
                    EXPECT_EQ(Numbers(), Expected(kind, count)) << step;
                    ExpectTheLayoutOfAFullFormat(step);
                };
                auto undo = [] { Press(Qt::Key_Z, Qt::ControlModifier); };
                auto redo = [] { Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };
                // The edit adds a number before the renumbered one, then Delete takes the first number
                // of the place away; Ctrl+Z gives the document back.
                auto edit = [&](const std::string& name, const std::function<void()>& add, bool thenDelete) {
                    add();
                    check(name, numbers + 1);
                    undo();
                    check(name + ", undone", numbers);
                    redo();
                    check(name + ", redone", numbers + 1);
                    if (thenDelete) {
                        SelectTheFirstNumber(kind, c.edited);
                        Press(Qt::Key_Delete);
                        check(name + ", Delete", numbers);
                        undo();
                        check(name + ", Delete undone", numbers + 1);
                        redo();
                        check(name + ", Delete redone", numbers);
                        undo();
                    }
                    undo();
                    check(name + ", all undone", numbers);
                };
                if (kind != NumberKind::Marker)
                    edit(kind == NumberKind::Endnote ? "Insert Endnote" : "Insert Footnote", [&] {
                        CaretAtTheStart(c.edited);
                        InsertNote(kind == NumberKind::Endnote);
                    }, true);
                for (const bool rtf : {false, true})
                    edit(rtf ? "Paste Special RTF of two paragraphs" : "Ctrl+V of two paragraphs", [&] {
                        SelectTheLastParagraphs();
                        Press(Qt::Key_C, Qt::ControlModifier);
                        CaretAtTheStart(c.edited);
                        if (rtf)
                            PasteSpecial(rvpfRTF);
                        else
                            Press(Qt::Key_V, Qt::ControlModifier);
                    }, true);
                edit("Paste Special RVF of a table", [&] {
                    SelectTheLastTable();
                    Press(Qt::Key_C, Qt::ControlModifier);
                    CaretAtTheStart(c.edited);
                    PasteSpecial(rvpfRVF);
                }, false);
            }
}

// --- numbers in a table's cells after a table command ----------------------------------------

namespace {

// The RTF of one list (ls1, numbered "1.", "2.", ...) and the paragraphs of a cell at a depth
// (itap 0 to 2, ended by `end`): none, "first" alone or "first" and "second", items of the list or
// each ending with an endnote.
const char* const ListTableRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1"
                                 "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers"
                                 "\\'01;}\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
                                 "\\listoverridecount0\\ls1}}\n";
std::string NumberedRtf(NumberKind kind, const char* first, const char* second, int itap, const char* end)
{
    const std::string in = itap == 0 ? std::string() : "\\intbl\\itap" + std::to_string(itap);
    if (!first)
        return "\\pard" + in + " " + end;
    const std::string note = "{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} end}}";
    auto paragraph = [&](const char* text) {
        return kind == NumberKind::Marker ? "\\pard" + in + "\\ls1\\ilvl0\\fi-360\\li720 " + text
                                          : "\\pard" + in + " " + text + note;
    };
    return paragraph(first) + (second ? "\\par\n" + paragraph(second) : std::string()) + end;
}

// A paragraph "start", a table of 2x3 (in the root, or in the cell of a 1x1 table) whose cell
// (0,2) holds "a" and "b", (1,1) "c" and "d", numbered 1. to 4. (list items or endnotes), and a
// paragraph "e", the fifth number.
QByteArray TwoNumberedCellsRtf(NumberKind kind, bool nested)
{
    const int itap = nested ? 2 : 1;
    const char* cellEnd = nested ? "\\nestcell\n" : "\\cell\n";
    const char* const row[2][3][2] = {{{nullptr, nullptr}, {nullptr, nullptr}, {"a", "b"}},
        {{nullptr, nullptr}, {"c", "d"}, {nullptr, nullptr}}};
    std::string rtf = ListTableRtf;
    rtf += "\\pard start\\par\n";
    if (nested)
        rtf += "\\trowd\\cellx9000\n";
    for (int r = 0; r < 2; ++r) {
        if (!nested)
            rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000\n";
        for (int c = 0; c < 3; ++c)
            rtf += NumberedRtf(kind, row[r][c][0], row[r][c][1], itap, cellEnd);
        rtf += nested ? "{\\*\\nesttableprops\\trowd\\itap2\\cellx2000\\cellx4000\\cellx6000\\nestrow}{\\nonesttables\\par}\n"
                      : "\\row\n";
    }
    if (nested)
        rtf += "\\pard\\intbl\\itap1 \\cell\n\\row\n";
    rtf += NumberedRtf(kind, "e", nullptr, 0, "\\par}");
    return QByteArray::fromStdString(rtf);
}

struct UserTableNumbers : UserNumberLayout {
    // The 2x3 table the numbers stand in: the first of the publication, or the one in the first
    // cell of a 1x1 table.
    TRVTableItemInfo& Numbered(bool nested)
    {
        auto& outer = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(Table(0)));
        if (!nested)
            return outer;
        TCustomRVData& cell = *outer.GetCell(0, 0)->GetRVData();
        for (int i = 0; i < cell.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(cell.GetItem(i)))
                return *table;
        ADD_FAILURE() << "no nested table";
        return outer;
    }
    // The numbers the document shows in its order: list markers' texts and notes' numbers.
    static void CollectAll(TCustomRVData& data, std::vector<std::string>& numbers)
    {
        for (int i = 0; i < data.GetItemCount(); ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
                numbers.push_back(marker->DisplayString);
            else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
                numbers.push_back(seq->Text);
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c))
                            CollectAll(*cell->GetRVData(), numbers);
        }
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> numbers;
        CollectAll(Editor().RVData(), numbers);
        return numbers;
    }
    // The texts of the paragraphs of a cell, one after another.
    std::string TextOf(bool nested, int row, int col)
    {
        TRVTableCellData* cell = Numbered(nested).GetCell(row, col);
        std::string text;
        if (!cell)
            return text;
        TCustomRVData& data = *cell->GetRVData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (data.GetItem(i)->IsText())
                text += data.GetItemTextA(i);
        return text;
    }
    // The cells from (top,left) to (bottom,right) selected by a drag across them.
    void SelectCells(bool nested, int top, int left, int bottom, int right)
    {
        DragAcross(CentreOf(Numbered(nested), top, left), CentreOf(Numbered(nested), bottom, right));
    }
    // Split Cells with "merge first" checked, into the dialog's default count.
    void SplitMergingFirst()
    {
        WhenModal([](QWidget& dialog) {
            auto& split = dynamic_cast<TfrmRVSplit&>(dialog);
            Click(split.cbMerge);
            EXPECT_TRUE(split.cbMerge->isChecked());
            Click(split.btnOk);
        });
        ClickToolButtonOf(window.framePublic->rvActionTableSplitCells1);
    }
    // The numbers 1 to count, in the document's order.
    std::vector<std::string> InOrder(NumberKind kind, int count)
    {
        return UserRenumberedWidths::Expected(kind, count);
    }
};

} // namespace

// A 2x3 table whose cell (0,2) holds "a" and "b", numbered 1. and 2., and cell (1,1) "c" and "d",
// 3. and 4., of the same list (a file opened); cells (0,1) to (1,1) selected; Merge Cells: "c"
// and "d" now stand in cell (0,1), before "a" and "b", and are numbered 1. and 2., "a" and "b" 3.
// and 4.; the same after Split Cells with "merge first" checked.
TEST_F(UserTableNumbers, NumbersFollowTheMergedCellsInReadingOrder)
{
    OpenPublication();
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "Split Cells merging first" : "Merge Cells");
        dialogs.AnswerNext(qv::mrNo); // the changes before are not saved
        OpenRtf("cells.rtf", TwoNumberedCellsRtf(NumberKind::Marker, false));
        ASSERT_EQ(Shown(), InOrder(NumberKind::Marker, 5));
        SelectCells(false, 0, 1, 1, 1);
        if (split)
            SplitMergingFirst();
        else
            ClickToolButtonOf(window.framePublic->rvActionTableMergeCells1);
        EXPECT_EQ(TextOf(false, 0, 1), "cd") << "the cells are not merged";
        EXPECT_EQ(Shown(), InOrder(NumberKind::Marker, 5));
        ExpectTheLayoutOfAFullFormat("merged");
    }
}

// The numbers of two cells of a 2x3 table (list items of one list, or paragraphs ending with an
// endnote, in cells (0,2) and (1,1), a fifth after the table), the table in the root or in a cell,
// follow the document's order, at the widths of their numbers, after Merge Cells and Split Cells
// merging first over cells (0,1) to (1,1), Delete Rows and Delete Columns at cell (0,2), Insert
// Rows (above) and Insert Columns (left) at cell (0,0), each undone and redone.
TEST_F(UserTableNumbers, NumbersFollowTheDocumentAfterEveryTableCommand)
{
    struct Command {
        const char* name;
        int left; // the numbers the command leaves
        std::function<void(UserTableNumbers&, bool)> run;
    };
    auto& frame = *window.framePublic;
    const Command commands[] = {
        {"Merge Cells", 5, [&](UserTableNumbers& t, bool nested) {
             t.SelectCells(nested, 0, 1, 1, 1);
             t.ClickToolButtonOf(frame.rvActionTableMergeCells1);
         }},
        {"Split Cells merging first", 5, [&](UserTableNumbers& t, bool nested) {
             t.SelectCells(nested, 0, 1, 1, 1);
             t.SplitMergingFirst();
         }},
        {"Merge Cells of a column", 5, [&](UserTableNumbers& t, bool nested) {
             t.SelectCells(nested, 0, 2, 1, 2);
             t.ClickToolButtonOf(frame.rvActionTableMergeCells1);
         }},
        {"Delete Rows", 3, [&](UserTableNumbers& t, bool nested) {
             t.ClickAt(t.CentreOf(t.Numbered(nested), 0, 2));
             t.ClickToolButtonOf(frame.rvActionTableDeleteRows1);
         }},
        {"Delete Columns", 3, [&](UserTableNumbers& t, bool nested) {
             t.ClickAt(t.CentreOf(t.Numbered(nested), 0, 2));
             t.ClickToolButtonOf(frame.rvActionTableDeleteCols1);
         }},
        {"Insert Rows", 5, [&](UserTableNumbers& t, bool nested) {
             t.ClickAt(t.CentreOf(t.Numbered(nested), 0, 0));
             t.ClickToolButtonOf(frame.rvActionTableInsertRowsAbove1);
         }},
        {"Insert Columns", 5, [&](UserTableNumbers& t, bool nested) {
             t.ClickAt(t.CentreOf(t.Numbered(nested), 0, 0));
             t.ClickToolButtonOf(frame.rvActionTableInsertColLeft1);
         }},
    };
    OpenPublication();
    for (const NumberKind kind : {NumberKind::Marker, NumberKind::Endnote})
        for (const bool nested : {false, true})
            for (const Command& command : commands) {
                SCOPED_TRACE(std::string(command.name) + ", " + NameOf(kind) + "s"
                    + (nested ? ", nested table" : ", table in the root"));
                dialogs.AnswerNext(qv::mrNo); // the changes before are not saved
                OpenRtf("cells.rtf", TwoNumberedCellsRtf(kind, nested));
                ASSERT_EQ(Shown(), InOrder(kind, 5));
                command.run(*this, nested);
                EXPECT_EQ(Shown(), InOrder(kind, command.left)) << "done";
                ExpectTheLayoutOfAFullFormat("done");
                Press(Qt::Key_Z, Qt::ControlModifier);
                EXPECT_EQ(Shown(), InOrder(kind, 5)) << "undone";
                ExpectTheLayoutOfAFullFormat("undone");
                Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_EQ(Shown(), InOrder(kind, command.left)) << "redone";
                ExpectTheLayoutOfAFullFormat("redone");
            }
}

// Cells (0,0) and (0,1) of a 2x2 table, the first holding the numbers before (eight list items or
// footnotes, one endnote), cut (Ctrl+X) and pasted back into cell (0,0) (Ctrl+V): the number after
// them, after the table, in cell (1,1) or in the cell of a table nested in cell (1,0), is
// renumbered and laid out at the width of its new number as a full format lays it out; also after
// Undo and Redo of both. A marker in a nested cell goes from "9." to "1." and back, the numbers
// after it from "10." to "2.".
TEST_F(UserRenumberedWidths, NumbersAfterCellsCutAndPastedTakeTheirNewWidths)
{
    OpenPublication();
    for (const NumberKind kind : {NumberKind::Marker, NumberKind::Footnote, NumberKind::Endnote})
        for (const Place renumbered : {Place::NestedCell, Place::Cell, Place::Root}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", renumbered in the " + NameOf(renumbered));
            Kind = kind;
            const int before = kind == NumberKind::Endnote ? 1 : 8;
            const int numbers = before + 3;
            dialogs.AnswerNext(qv::mrNo); // the changes before are not saved
            OpenRtf("numbers.rtf", DocumentRtf(kind, Place::Cell, before, renumbered));
            ASSERT_EQ(Numbers(), Expected(kind, numbers));
            auto check = [&](const std::string& step, int count) {
                EXPECT_EQ(Numbers(), Expected(kind, count)) << step;
                ExpectTheLayoutOfAFullFormat(step);
            };
            DragAcross(CentreOf(Outer(), 0, 0), CentreOf(Outer(), 0, 1));
            Press(Qt::Key_X, Qt::ControlModifier);
            check("cut", numbers - before);
            ClickAt(CentreOf(Outer(), 0, 0));
            Press(Qt::Key_V, Qt::ControlModifier);
            check("pasted", numbers);
            Press(Qt::Key_Z, Qt::ControlModifier);
            check("paste undone", numbers - before);
            Press(Qt::Key_Z, Qt::ControlModifier);
            check("cut undone", numbers);
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            check("cut redone", numbers - before);
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            check("paste redone", numbers);
        }
}

// --- the document's width after numbers beside an edit are renumbered ----------------------------

namespace {

// Text as RTF: ASCII as it is, every other UTF-16 unit as \uN?.
std::string RtfText(const QString& text)
{
    std::string rtf;
    for (const QChar c : text)
        rtf += c.unicode() < 0x80 ? std::string(1, char(c.unicode())) : "\\u" + std::to_string(short(c.unicode())) + "?";
    return rtf;
}

// Two paragraphs at a place (the root, a cell, the cell of a table nested in a cell) between
// "start" and "end": an endnote and "a", then `text`, a second endnote and `text` again.
QByteArray TwoNotedParagraphsRtf(Place place, const QString& text)
{
    const std::string note = "{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} end}}";
    const std::string in = place == Place::Root ? std::string()
        : place == Place::Cell                  ? std::string("\\intbl\\itap1")
                                                : std::string("\\intbl\\itap2");
    const std::string paragraphs = "\\pard" + in + " " + note + "a\\par\n\\pard" + in + " " + RtfText(text) + note
        + RtfText(text) + (place == Place::Root ? "\\par\n" : place == Place::Cell ? "\\cell\n" : "\\nestcell\n");
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n\\pard start\\par\n";
    if (place == Place::Root)
        rtf += paragraphs;
    else if (place == Place::Cell)
        rtf += "\\trowd\\cellx3000\n" + paragraphs + "\\row\n";
    else
        rtf += "\\trowd\\cellx3000\n" + paragraphs
            + "{\\*\\nesttableprops\\trowd\\itap2\\cellx2400\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell\n"
              "\\row\n";
    return QByteArray::fromStdString(rtf + "\\pard end\\par}");
}

} // namespace

// Word Wrap turned off in the second of two paragraphs (the root's, a cell's, a nested cell's),
// whose line is the widest of the document and holds the second endnote: a command that takes the
// first endnote away (Delete before it, Backspace after it, Shift+Delete over it and Ctrl+V of it
// back) gives the second one the number "i" and its line the width of "i", and Undo gives it "ii"
// and the width of "ii" back, Redo "i" again: the document is as wide as its widest line, as a
// full format makes it, in Latin, Hebrew, Thai and mixed text.
TEST_F(UserNumberLayout, UndoneNotesWidenTheUnwrappedLineAfterThem)
{
    const struct {
        const char* name;
        QString text;
    } scripts[] = {
        {"Latin", QString::fromUtf8("Žluťoučký kůň úpěl ďábelské ódy")},
        {"Hebrew", QString::fromUtf8("שלום עולם ומה שלומך היום")},
        {"Thai", QString::fromUtf8("ภาษาไทยเป็นภาษาที่สวยงาม")},
        {"mixed", QString::fromUtf8("word שלום ภาษา मरहबा مرحبا")},
    };
    const struct {
        const char* name;
        std::function<void(UserNumberLayout&)> run;
    } commands[] = {
        {"Delete", [](UserNumberLayout&) { Press(Qt::Key_Delete); }},
        {"Backspace",
            [](UserNumberLayout&) {
                Press(Qt::Key_Right);
                Press(Qt::Key_Backspace);
            }},
        {"Shift+Delete",
            [](UserNumberLayout&) {
                Press(Qt::Key_Right, Qt::ShiftModifier);
                Press(Qt::Key_Delete, Qt::ShiftModifier);
            }},
    };
    OpenPublication();
    // An editor narrower than the unwrapped line.
    Editor().MinTextWidth = 0;
    Editor().MaxTextWidth = 0;
    Editor().setFixedWidth(260);
    Settle();
    for (const Place place : {Place::Root, Place::Cell, Place::NestedCell})
        for (const auto& script : scripts)
            for (const auto& command : commands) {
                SCOPED_TRACE(std::string(command.name) + " in the " + NameOf(place) + ", " + script.name);
                dialogs.AnswerNext(qv::mrNo); // the changes before are not saved
                OpenRtf("notes.rtf", TwoNotedParagraphsRtf(place, script.text));
                // The caret at the place's start.
                if (place == Place::Root) {
                    ClickAt(OnScreen(20, 10));
                    Press(Qt::Key_Home, Qt::ControlModifier);
                    Press(Qt::Key_Down);
                } else {
                    auto* table = dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(Table(0)));
                    ASSERT_NE(table, nullptr);
                    if (place == Place::NestedCell) {
                        TCustomRVData& cell = *table->GetCell(0, 0)->GetRVData();
                        for (int i = 0; i < cell.GetItemCount(); ++i)
                            if (auto* nested = dynamic_cast<TRVTableItemInfo*>(cell.GetItem(i)))
                                table = nested;
                    }
                    ClickAt(FirstLineOf(*table, 0, 0));
                    Press(Qt::Key_Home);
                }
                // Word Wrap off in the second paragraph, and back to the first one's start.
                Press(Qt::Key_Down);
                window.framePublic->rvActionWordWrap1->trigger();
                Settle();
                Press(Qt::Key_Up);
                Press(Qt::Key_Home);
                const int wide = Editor().EditData().DocumentWidth;
                ASSERT_GT(wide, Editor().ClientWidth()) << "the unwrapped line is not the widest";
                ExpectTheLayoutOfAFullFormat("opened");
                command.run(*this);
                ExpectTheLayoutOfAFullFormat("done");
                EXPECT_LT(Editor().EditData().DocumentWidth, wide) << "the line narrows with its note";
                Press(Qt::Key_Z, Qt::ControlModifier);
                ExpectTheLayoutOfAFullFormat("undone");
                EXPECT_EQ(Editor().EditData().DocumentWidth, wide);
                Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                ExpectTheLayoutOfAFullFormat("redone");
                if (std::string(command.name) == "Shift+Delete") {
                    Press(Qt::Key_V, Qt::ControlModifier);
                    ExpectTheLayoutOfAFullFormat("pasted back");
                    Press(Qt::Key_Z, Qt::ControlModifier);
                    ExpectTheLayoutOfAFullFormat("paste undone");
                    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                    ExpectTheLayoutOfAFullFormat("paste redone");
                }
            }
}
