// Editing table cells in place in an editor on the offscreen platform, by synthetic key and mouse
// events with the posted calls pumped: typing, moving between cells and out of the table, adding
// a row from the last cell, undo across cells and into the document around, a mouse drag that
// selects cells, double clicks, the read-only state the cell shares with the editor around and
// keeps through deferred undo, border drags with their guide, and the ruler closing the editor
// around a column drag.
#include "../edit/RVEditInput.h"
#include "RVTableEditorFixture.h"
#include "../ui/RulerTestSupport.h"

#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/DragDrop.h"
#include "platform/InputState.h"
#include "platform/Messages.h"
#include "richtext/core/RVNote.h"
#include "richtext/table/RVTInplace.h"
#include "richtext/table/RVTable.h"
#include "richtext/table/RVTableUndo.h"
#include "richtext/ui/RVRuler.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QMimeData>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

// A clock the test moves by hand.
class ManualClock : public qv::Clock {
public:
    std::int64_t Now = 1000;
    std::int64_t Milliseconds() override { return Now; }
    void Sleep(unsigned milliseconds) override { Now += milliseconds; }
};

struct CellEditor : TableEditor {
    CellEditor()
    {
        // The pointer is never over the editors: no replayed moves from the real cursor.
        editor.CursorPos = [] { return qv::TPoint{-1, -1}; };
        editor.activateWindow();
        editor.setFocus();
        QApplication::processEvents();
    }
    ~CellEditor() { Pump(); }

    // TableEditor's document, the table with borders of one pixel.
    TRVTableItemInfo& Start(int rows, int cols, const std::function<void(TRVTableItemInfo&)>& prepare = {},
        const std::string& around = "a\nz")
    {
        return TableEditor::Start(
            rows, cols,
            [&](TRVTableItemInfo& table) {
                table.BorderWidth = 1;
                table.CellBorderWidth = 1;
                if (prepare)
                    prepare(table);
            },
            around);
    }
    TRVTableInplaceEdit* Inplace()
    {
        int r = -1, c = -1;
        return Table().GetEditedCell(r, c);
    }
    // The edited cell as "row,col"; "none" without an editor.
    std::string Edited()
    {
        int r = -1, c = -1;
        return Table().GetEditedCell(r, c) ? std::to_string(r) + "," + std::to_string(c) : "none";
    }
    // The posted calls run and closed editors are deleted.
    static void Pump()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QWidget& Focused()
    {
        QWidget* widget = QApplication::focusWidget();
        return widget ? *widget : static_cast<QWidget&>(editor);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        edit_input::Key(Focused(), key, modifiers, text);
        Pump();
    }
    void Type(const std::string& text)
    {
        edit_input::Type(Focused(), text);
        Pump();
    }
    // Insert Table of the tool bar: a table of rows x cols where the caret is (into the open cell
    // editor), then its first cell edited.
    TRVTableItemInfo& InsertTable(int rows, int cols)
    {
        auto made = TRVTableItemInfo::CreateWithSize(rows, cols, &Data());
        TRVTableItemInfo& table = *made;
        EXPECT_TRUE(editor.InsertItem("", std::move(made)));
        table.EditCell(0, 0);
        Pump();
        return table;
    }
    void Open(int row, int col, bool caretToEnd = false)
    {
        Table().OpenCellEditor(-1, row, col, false, !caretToEnd, caretToEnd, false, false);
        Pump();
    }
    // The cell's document in the notation (the editor's while it is open on the cell).
    std::string Cell(int row, int col) { return DumpDocument(*Table().GetCell(row, col)->GetRVData()); }
    // The caret in the open editor's document, as "item:offset".
    std::string InnerCaret()
    {
        TRVEditRVData& data = Inplace()->EditData();
        return std::to_string(data.GetCaretItemNo()) + ":" + std::to_string(data.GetCaretItemOffset());
    }
    // The client point of the control at (dx, dy) from the top-left corner of a cell's content.
    QPoint InCell(int row, int col, int dx = 3, int dy = 3) { return InCellOf(Table(), row, col, dx, dy); }
    QPoint InCellOf(TRVTableItemInfo& table, int row, int col, int dx = 3, int dy = 3)
    {
        int left = 0, top = 0;
        Data().GetItemClientCoords(table.GetMyItemNo(), left, top);
        const TRVTableCellData& cell = *table.GetCell(row, col);
        return {left + cell.Left + table.CellHPadding + dx, top + cell.BoxTop() + table.CellVPadding + dy};
    }
    // A mouse event where the window system sends it: to the widget holding the mouse, else to the
    // topmost widget under the point; the point is the control's client point.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF global = editor.viewport()->mapToGlobal(QPointF(at));
        QWidget* target = QWidget::mouseGrabber();
        if (!target) {
            target = editor.viewport();
            if (QWidget* child = target->childAt(at))
                target = child;
        }
        QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }
    void Press(QPoint at) { Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void DragTo(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void Release(QPoint at)
    {
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        Pump();
    }
};

}

TEST(RVTableCellEdit, TypedTextGoesIntoTheCellAndEachEditedCellBecomesOneAction)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(2, 3);
    int changes = 0;
    f.editor.OnChange = [&](TCustomZozaRizaEdit&) { ++changes; };
    table.EditCell(0, 0);
    ASSERT_EQ(f.Edited(), "0,0");
    EXPECT_EQ(&f.Focused(), f.Inplace());
    f.Type("xy");
    EXPECT_EQ(f.Cell(0, 0), "xy00");
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(f.editor.Modified);
    // The cell's actions stay with its editor until it closes.
    EXPECT_EQ(f.Actions(), 0);
    f.Key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(f.Edited(), "0,1");
    EXPECT_EQ(f.Cell(0, 0), "xy00");
    ASSERT_EQ(f.Actions(), 1);
    EXPECT_EQ(f.Data().FUndoList->Last()->UndoKind, rvukModifyItem);
    // A cell passed through without typing adds nothing.
    f.Key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(f.Edited(), "0,2");
    EXPECT_EQ(f.Actions(), 1);
    f.Type("q");
    table.DestroyInplaceEditor(true);
    EXPECT_EQ(f.Edited(), "none");
    EXPECT_EQ(f.Cell(0, 2), "q02");
    EXPECT_EQ(f.Actions(), 2);

    // A refused OnCellEditing keeps the editor closed and records nothing.
    table.OnCellEditing = [](TRVTableItemInfo&, int, int, bool, bool& allow) { allow = false; };
    table.EditCell(1, 1);
    EXPECT_EQ(f.Edited(), "none");
    EXPECT_EQ(f.Actions(), 2);
}

TEST(RVTableCellEdit, TabShiftTabAndCaretKeysMoveBetweenCellsAndOutOfTheTable)
{
    struct Case {
        const char* name;
        int row, col;
        bool caretAtEnd;
        int key;
        Qt::KeyboardModifiers modifiers;
        // "r,c:caret" for the cell the editor moved to, "outer item:offset" when it left.
        const char* expected;
    };
    const Case cases[] = {
        {"Tab", 0, 0, false, Qt::Key_Tab, Qt::NoModifier, "0,1:0:1"},
        {"Tab at a row's end", 0, 2, false, Qt::Key_Tab, Qt::NoModifier, "1,0:0:1"},
        {"Shift+Tab", 1, 0, false, Qt::Key_Backtab, Qt::ShiftModifier, "0,2:0:3"},
        {"Shift+Tab in the first cell", 0, 0, false, Qt::Key_Backtab, Qt::ShiftModifier, "outer 1:0"},
        {"Right at a cell's end", 0, 1, true, Qt::Key_Right, Qt::NoModifier, "0,2:0:1"},
        {"Left at a cell's start", 0, 1, false, Qt::Key_Left, Qt::NoModifier, "0,0:0:3"},
        {"Left at a row's start", 1, 0, false, Qt::Key_Left, Qt::NoModifier, "0,2:0:3"},
        {"Down", 0, 1, false, Qt::Key_Down, Qt::NoModifier, "1,1:0:1"},
        {"Up in the first row", 0, 1, false, Qt::Key_Up, Qt::NoModifier, "outer 1:0"},
        {"Down in the last row", 1, 2, false, Qt::Key_Down, Qt::NoModifier, "outer 1:1"},
        {"Right at the last cell's end", 1, 2, true, Qt::Key_Right, Qt::NoModifier, "outer 1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        f.Start(2, 3);
        f.Open(c.row, c.col, c.caretAtEnd);
        ASSERT_EQ(f.Edited(), std::to_string(c.row) + "," + std::to_string(c.col));
        f.Key(c.key, c.modifiers, c.key == Qt::Key_Tab || c.key == Qt::Key_Backtab ? "\t" : "");
        const std::string got = f.Inplace() ? f.Edited() + ":" + f.InnerCaret() : "outer " + f.Caret();
        EXPECT_EQ(got, c.expected);
        // Moving never types a tab or changes a cell.
        EXPECT_EQ(f.Cell(c.row, c.col), std::to_string(c.row) + std::to_string(c.col));
        if (!f.Inplace()) {
            EXPECT_EQ(&f.Focused(), &f.editor);
        }
    }
}

TEST(RVTableCellEdit, TabInTheLastCellAddsARowOnlyWhenAllowed)
{
    struct Restore {
        bool saved = ZozaRizaTableAutoAddRow;
        ~Restore() { ZozaRizaTableAutoAddRow = saved; }
    } restore;
    {
        CellEditor f;
        TRVTableItemInfo& table = f.Start(2, 2);
        f.Open(1, 1);
        f.Type("k");
        f.Key(Qt::Key_Tab, Qt::NoModifier, "\t");
        EXPECT_EQ(table.RowCount(), 3);
        EXPECT_EQ(f.Edited(), "2,0");
        EXPECT_EQ(f.Cell(1, 1), "k11");
        // The cell's typing and the new row are an action each.
        EXPECT_EQ(f.Actions(), 2);
        std::string fault;
        EXPECT_TRUE(table.CellGrid->CheckInvariants(&fault)) << fault;
    }
    {
        ZozaRizaTableAutoAddRow = false;
        CellEditor f;
        TRVTableItemInfo& table = f.Start(2, 2);
        f.style->UseSound = true;
        int beeps = 0;
        qv::ScopedBeep beep([&] { ++beeps; });
        f.Open(1, 1);
        f.Key(Qt::Key_Tab, Qt::NoModifier, "\t");
        EXPECT_EQ(table.RowCount(), 2);
        EXPECT_EQ(f.Edited(), "1,1");
        EXPECT_EQ(beeps, 1);
    }
}

TEST(RVTableCellEdit, CtrlTabTypesATabInTheCell)
{
    CellEditor f;
    f.Start(2, 2);
    f.Open(0, 0);
    f.Key(Qt::Key_Tab, Qt::ControlModifier, "\t");
    EXPECT_EQ(f.Edited(), "0,0");
    EXPECT_EQ(f.Cell(0, 0), "{tab}|00");
}

TEST(RVTableCellEdit, UndoReopensTheEditedCellAndTakesBackItsLastCharacter)
{
    CellEditor f;
    f.Start(2, 2);
    f.Open(0, 0, true);
    f.Type("xy");
    f.Key(Qt::Key_Tab, Qt::NoModifier, "\t");
    ASSERT_EQ(f.Edited(), "0,1");
    ASSERT_EQ(f.Actions(), 1);
    // Ctrl+Z in the next cell: it has nothing of its own, so the document's action is undone,
    // which opens the first cell again; the editor there takes back the last character.
    f.Key(Qt::Key_Z, Qt::ControlModifier, "");
    EXPECT_EQ(f.Edited(), "0,0");
    EXPECT_EQ(f.Cell(0, 0), "00x");
    EXPECT_EQ(f.Actions(), 0);
    f.Key(Qt::Key_Z, Qt::ControlModifier, "");
    EXPECT_EQ(f.Cell(0, 0), "00");
    // Redo types both again, and closing hands the redo back to the document, not lost.
    f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "");
    f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "");
    EXPECT_EQ(f.Cell(0, 0), "00xy");
    f.Table().DestroyInplaceEditor(true);
    EXPECT_EQ(f.Cell(0, 0), "00xy");
    EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
}

TEST(RVTableCellEdit, AGroupJoinedToACellsActionComesBackByOneRedo)
{
    CellEditor f;
    f.Start(2, 2);
    f.Open(0, 0, true);
    f.Type("xy");
    f.Table().DestroyInplaceEditor(true);
    ASSERT_EQ(f.Actions(), 1);
    // Edits in group mode join the cell's action.
    f.SetCaret(0, 2);
    f.editor.SetUndoGroupMode(true);
    f.editor.InsertText("g");
    f.editor.InsertText("h");
    f.editor.SetUndoGroupMode(false);
    ASSERT_EQ(f.Actions(), 1);
    const std::string whole = "agh\n{TRVTableItemInfo}\nz 00xy";
    ASSERT_EQ(f.Dump() + " " + f.Cell(0, 0), whole);
    const std::string undone = "a\n{TRVTableItemInfo}\nz 00x";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        f.Key(Qt::Key_Z, Qt::ControlModifier, "");
        EXPECT_EQ(f.Dump() + " " + f.Cell(0, 0), undone);
        EXPECT_EQ(f.Edited(), "0,0");
        f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "");
        EXPECT_EQ(f.Dump() + " " + f.Cell(0, 0), whole);
    }
    // The cell's first character is still an undo step of its own.
    f.Key(Qt::Key_Z, Qt::ControlModifier, "");
    f.Key(Qt::Key_Z, Qt::ControlModifier, "");
    EXPECT_EQ(f.Dump() + " " + f.Cell(0, 0), "a\n{TRVTableItemInfo}\nz 00");
}

TEST(RVTableCellEdit, UndoInAFreshEditorUndoesTheDocumentsLastAction)
{
    CellEditor f;
    f.Start(2, 2);
    f.SetCaret(0, 2);
    f.editor.InsertText("q");
    ASSERT_EQ(f.Data().GetItemTextA(0), "aq");
    f.Open(1, 1);
    ASSERT_EQ(f.Inplace()->CanUndo(), rvukNone);
    f.Key(Qt::Key_Z, Qt::ControlModifier, "");
    EXPECT_EQ(f.Data().GetItemTextA(0), "a");
    EXPECT_EQ(f.Edited(), "none");
}

TEST(RVTableCellEdit, ADragFromACellAcrossOthersSelectsThemAndClosesTheEditor)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(3, 3);
    f.Press(f.InCell(0, 0));
    ASSERT_EQ(f.Edited(), "0,0");
    TRVTableInplaceEdit* editor = f.Inplace();
    EXPECT_EQ(QWidget::mouseGrabber(), editor->viewport());
    f.DragTo(f.InCell(1, 1));
    EXPECT_TRUE(table.TableState & rvtsCellsSelected);
    // The edited cell is inside the selection: the editor shows it selected.
    EXPECT_TRUE(editor->EditData().StateFlags & rvstCompletelySelected);
    f.Release(f.InCell(1, 1));
    EXPECT_EQ(f.Edited(), "none");
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    int top, left, cols, rows;
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ(std::vector<int>({top, left, rows, cols}), std::vector<int>({0, 0, 2, 2}));
    EXPECT_EQ(f.Cell(0, 0), "00");
    EXPECT_EQ(f.Actions(), 0);

    // A click and release inside one cell leaves the editor open there.
    f.Press(f.InCell(2, 2, 12));
    f.Release(f.InCell(2, 2, 12));
    EXPECT_EQ(f.Edited(), "2,2");
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
}

TEST(RVTableCellEdit, AClickSoonAfterTheOneThatOpenedTheEditorIsADoubleClick)
{
    for (const int delay : {50, 5000}) {
        SCOPED_TRACE(delay);
        ManualClock clock;
        qv::ScopedClock use(clock);
        CellEditor f;
        TRVTableItemInfo& table = f.Start(1, 2);
        // The double click's events come from the control around the table, posted.
        std::vector<std::string> events;
        f.editor.OnDblClick = [&](TCustomZozaRiza& sender) {
            events.push_back(&sender == &f.editor ? "double click" : "double click from elsewhere");
        };
        f.editor.OnRVDblClick = [&](TCustomZozaRiza& sender, const std::string& word, int) {
            events.push_back(&sender == &f.editor ? word : "word from elsewhere");
        };
        TRVTableCellData& cell = *table.GetCell(0, 1);
        cell.Clear();
        cell.AddTextA("alpha beta", 0, 0);
        f.editor.Options |= rvoDblClickSelectsWord;
        f.editor.Format();
        const QPoint inAlpha = f.InCell(0, 1, 12);
        f.Press(inAlpha);
        f.Release(inAlpha);
        ASSERT_EQ(f.Edited(), "0,1");
        clock.Now += delay;
        f.Press(inAlpha);
        f.Release(inAlpha);
        TRVEditRVData& data = f.Inplace()->EditData();
        int startNo, startOffs, endNo, endOffs;
        data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
        if (delay < QApplication::doubleClickInterval()) {
            EXPECT_EQ(std::vector<int>({startOffs, endOffs}), std::vector<int>({1, 6}));
            EXPECT_EQ(events, (std::vector<std::string>{"double click", "alpha"}));
        } else {
            EXPECT_EQ(startOffs, endOffs);
            EXPECT_TRUE(events.empty());
        }
    }
}

TEST(RVTableCellEdit, DeferredUndoAndRedoKeepTheReadOnlyStateOfTheEditorAround)
{
    CellEditor f;
    f.Start(1, 2);
    f.Open(0, 0);
    f.Type("x");
    TRVTableInplaceEdit* editor = f.Inplace();
    ASSERT_EQ(editor->CanUndo(), rvukTyping);
    // The document around turned read-only meanwhile: the posted undo is refused.
    f.editor.SetReadOnly(true);
    editor->PostUndo();
    CellEditor::Pump();
    EXPECT_TRUE(f.editor.GetReadOnly());
    EXPECT_EQ(f.Cell(0, 0), "x00");
    f.editor.SetReadOnly(false);
    editor->PostUndo();
    CellEditor::Pump();
    EXPECT_EQ(f.Cell(0, 0), "00");
    EXPECT_FALSE(f.editor.GetReadOnly());
    f.editor.SetReadOnly(true);
    editor->PostRedo();
    CellEditor::Pump();
    EXPECT_TRUE(f.editor.GetReadOnly());
    EXPECT_EQ(f.Cell(0, 0), "00");
}

TEST(RVTableCellEdit, MakingTheCellEditorReadOnlyMakesTheEditorAroundReadOnly)
{
    CellEditor f;
    f.Start(1, 2);
    f.Open(0, 0);
    TRVTableInplaceEdit* editor = f.Inplace();
    ASSERT_NE(editor, nullptr);
    editor->SetReadOnly(true);
    EXPECT_TRUE(f.editor.GetReadOnly());
    EXPECT_TRUE(editor->GetReadOnly());
    // The cell takes no typing, and tells the input method so.
    f.Type("x");
    EXPECT_EQ(f.Cell(0, 0), "00");
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(editor, &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());

    editor->SetReadOnly(false);
    EXPECT_FALSE(f.editor.GetReadOnly());
    f.Type("y");
    EXPECT_EQ(f.Cell(0, 0), "y00");
}

TEST(RVTableCellEdit, AColumnBorderDragResizesAsOneActionAndKeepsTheEditor)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(2, 3);
    f.Open(1, 1);
    f.Type("w");
    table.DestroyInplaceEditor(true);
    const std::string before = f.RVF();
    f.Open(1, 1);
    f.Type("v");
    const int width0 = table.GetCell(0, 0)->Width;
    const int width1 = table.GetCell(0, 1)->Width;
    const QPoint border = f.FirstColumnBorder();
    ASSERT_GE(border.x(), 0);
    f.Press(border);
    // While the border is dragged the editor is closed (its typing handed over) and the guide
    // line shows in the control's picture.
    EXPECT_EQ(f.Edited(), "none");
    EXPECT_EQ(f.Actions(), 2);
    f.DragTo(border + QPoint(20, 0));
    // A dot of the guide below the text, where the control shows its white background otherwise.
    const QPoint dot(border.x() + 20, 280);
    EXPECT_TRUE(f.Data().XorDrawingShown);
    EXPECT_NE(f.editor.Picture().pixel(dot), QColor(Qt::white).rgb());
    f.Release(border + QPoint(20, 0));
    EXPECT_FALSE(f.Data().XorDrawingShown);
    EXPECT_EQ(f.editor.Picture().pixel(dot), QColor(Qt::white).rgb());
    EXPECT_EQ(table.GetCell(0, 0)->Width, width0 + 20);
    EXPECT_EQ(table.GetCell(0, 1)->Width, width1 - 20);
    EXPECT_EQ(f.Edited(), "1,1");
    EXPECT_EQ(f.Cell(1, 1), "vw11");
    EXPECT_EQ(f.Actions(), 3);
    // Undo takes the resize back (the editor closes first), then the typing.
    f.Key(Qt::Key_Z, Qt::ControlModifier, "");
    EXPECT_EQ(table.GetCell(0, 0)->BestWidth, 0);
    f.Key(Qt::Key_Z, Qt::ControlModifier, "");
    f.Table().DestroyInplaceEditor(true);
    EXPECT_EQ(f.RVF(), before);

    // A release where the press was changes nothing.
    const int actions = f.Actions();
    f.Press(border);
    f.Release(border);
    EXPECT_EQ(f.Actions(), actions);
}

TEST(RVTableCellEdit, TheRulerClosesTheCellEditorAroundAColumnDragAndOpensItAgain)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(2, 3);
    RecordingRulerWindow window;
    TRVRuler ruler;
    ruler.Resize(900, 25);
    ruler.SetWindow(&window);
    ruler.SetZozaRizaEdit(&f.editor);
    f.Open(1, 2);
    f.Type("r");
    ruler.LoadFromEditor();
    TRulerTableEditor& te = ruler.TableEditor();
    ASSERT_TRUE(te.Active());
    EXPECT_EQ(te.RowIndex(), 1);
    EXPECT_EQ(te.CellIndex(), 2);
    const int width0 = table.GetCell(0, 0)->Width;
    qv::RecordingCanvas canvas(ruler.Width(), ruler.Height());
    ruler.Paint(canvas);
    const int marker = te.Cells()[0].Position;
    ruler.MouseDown(RulerLeftButton, 0, marker + 4, 8);
    EXPECT_EQ(ruler.DragKind(), dkTableColumn);
    EXPECT_EQ(f.Edited(), "none");
    ruler.MouseMove(qv::ssLeft, marker + 4 + 30, 8);
    ruler.Paint(canvas);
    ruler.MouseUp(RulerLeftButton, 0, marker + 4 + 30, 8);
    CellEditor::Pump();
    EXPECT_EQ(f.Edited(), "1,2");
    EXPECT_EQ(f.Cell(1, 2), "r12");
    EXPECT_NE(table.GetCell(0, 0)->Width, width0);
    ruler.SetZozaRizaEdit(nullptr);
}

TEST(RVTableCellEdit, TheCaretEntersTheTableFromItsSidesAboveAndBelow)
{
    struct Case {
        const char* name;
        // The caret in the document before the key, as item and offset.
        int itemNo, itemOffs;
        int key;
        const char* expected;
    };
    const Case cases[] = {
        {"Right from before the table", 1, 0, Qt::Key_Right, "0,0:0:1"},
        {"Left from after the table", 1, 1, Qt::Key_Left, "1,2:0:3"},
        {"Down from the paragraph above", 0, 2, Qt::Key_Down, "0,0:0:1"},
        {"Up from the paragraph below", 2, 2, Qt::Key_Up, "1,0:0:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        f.Start(2, 3);
        f.SetCaret(c.itemNo, c.itemOffs);
        f.Key(c.key);
        ASSERT_NE(f.Inplace(), nullptr);
        EXPECT_EQ(f.Edited() + ":" + f.InnerCaret(), c.expected);
        EXPECT_EQ(&f.Focused(), f.Inplace());
    }
    // A table that is not edited in place is passed by.
    CellEditor f;
    f.Start(2, 3).Options &= ~rvtoEditing;
    f.SetCaret(1, 0);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.Inplace(), nullptr);
    EXPECT_EQ(f.Caret(), "1:1");
}

TEST(RVTableCellEdit, TypingLaysOutOnlyTheEditedCellUntilAColumnMustWiden)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(30, 2);
    f.editor.Format();
    f.Open(0, 0, true);
    TRVTableCellData& far = *table.GetCell(25, 1);
    const unsigned pieces = far.DrawItems.Version();
    const int farTop = far.BoxTop();
    const int height = table.GetHeight(nullptr);
    // Text keeps the columns; a new line grows the row and moves the rows below.
    f.Type(" ab");
    f.Key(Qt::Key_Return, Qt::NoModifier, "\r");
    f.Type("cd");
    EXPECT_EQ(f.Cell(0, 0), "00 ab\ncd");
    EXPECT_EQ(far.DrawItems.Version(), pieces);
    EXPECT_GT(far.BoxTop(), farTop);
    EXPECT_EQ(table.GetHeight(nullptr) - height, far.BoxTop() - farTop);
    // The editor grew with its cell.
    EXPECT_EQ(f.Inplace()->height(), table.GetCell(0, 0)->BoxHeight());
    // A longer word widens the column: the whole table is laid out again.
    // A picture wider than the column widens it: the whole table is laid out again.
    f.editor.InsertPicture("", std::make_unique<TRVBitmapGraphic>(qv::Bitmap(300, 10)), rvvaBaseline);
    CellEditor::Pump();
    EXPECT_NE(far.DrawItems.Version(), pieces);
    EXPECT_GE(table.GetCell(0, 0)->Width, 300);
    EXPECT_EQ(f.Inplace()->width(), table.GetCell(0, 0)->Width);
}

TEST(RVTableCellEdit, TypingInACellFarBelowTheViewScrollsItIntoViewAtOnce)
{
    // The editor's widget stands clamped a window's reach below the view; the scroll goes by the
    // cell's real place, not by the widget's.
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1500, 1);
    f.Open(1499, 0, true);
    ASSERT_GT(table.GetCell(1499, 0)->BoxTop(), 2 * RVChildTopLimit);
    f.Type("x");
    EXPECT_EQ(f.Cell(1499, 0), "14990x");
    const int top = TRVScroller::ChildTag(*f.Inplace());
    EXPECT_GE(top, 0);
    EXPECT_LE(top + f.Inplace()->height(), f.editor.viewport()->height());
}

TEST(RVTableCellEdit, ATransparentCellShowsTheDocumentBehindItsEditor)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 2);
    table.Color = qv::clNone;
    table.GetCell(0, 1)->Color = qv::clAqua;
    // The document's background is a picture of yellow and red halves, tiled.
    qv::Bitmap halves(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            halves.SetPixel(x, y, x < 4 ? qv::clYellow : qv::clRed);
    TRVBitmapGraphic picture(halves);
    f.editor.SetBackgroundBitmap(&picture);
    f.editor.SetBackgroundStyle(bsTiled);
    f.editor.Format();
    auto colours = [&] {
        const QImage image = f.Inplace()->Picture();
        std::set<QRgb> seen;
        for (int x = 0; x < 8; ++x)
            seen.insert(image.pixel(image.width() - 1 - x, image.height() - 1));
        return seen;
    };
    f.Open(0, 0);
    ASSERT_TRUE(f.Inplace()->CellTransparent);
    EXPECT_EQ(colours(), (std::set<QRgb>{qv::ToQColor(qv::clYellow).rgb(), qv::ToQColor(qv::clRed).rgb()}));
    f.Open(0, 1);
    EXPECT_FALSE(f.Inplace()->CellTransparent);
    EXPECT_EQ(colours(), (std::set<QRgb>{qv::ToQColor(qv::clAqua).rgb()}));
    // The cell's colour changed meanwhile shows at once; the editor stays open.
    table.ChangeCellColor(qv::clLime, 0, 1);
    EXPECT_EQ(f.Edited(), "0,1");
    EXPECT_EQ(colours(), (std::set<QRgb>{qv::ToQColor(qv::clLime).rgb()}));
}

TEST(RVTableCellEdit, ANestedTablesCellIsEditedInsideItsOuterCellAndUndoneThroughBoth)
{
    CellEditor f;
    f.Load("a\nz");
    auto outer = TRVTableItemInfo::CreateWithSize(1, 2, &f.Data());
    TRVTableCellData& holder = *outer->GetCell(0, 0);
    holder.Clear();
    TRVTableItemInfo& inner = AddNestedTable(holder, 2, 2);
    inner.GetCell(1, 1)->Clear();
    inner.GetCell(1, 1)->AddTextA("11", 0, 0);
    f.Data().BeginUndoAction(rvukInsert, false);
    std::string text;
    bool full = false;
    f.Data().UndoableInsertItem(1, text, std::move(outer), false, full);
    f.editor.Format();
    f.editor.ClearUndo();

    // Editing the nested cell opens the outer cell first; the nested editor sits inside it.
    inner.EditCell(1, 1);
    CellEditor::Pump();
    ASSERT_EQ(f.Edited(), "0,0");
    int row = -1, col = -1;
    TRVTableInplaceEdit* nestedEditor = inner.GetEditedCell(row, col);
    ASSERT_NE(nestedEditor, nullptr);
    EXPECT_EQ(std::to_string(row) + "," + std::to_string(col), "1,1");
    EXPECT_EQ(nestedEditor->parentWidget(), f.Inplace()->viewport());
    EXPECT_EQ(f.editor.GetInnermostEditor(), nestedEditor);
    f.Type("n");
    EXPECT_EQ(CellEditor::DumpDocument(*inner.GetCell(1, 1)->GetRVData()), "n11");

    // Closing the outer editor closes the nested one first: one action of the document holds both.
    f.Table().DestroyInplaceEditor(true);
    EXPECT_EQ(f.Edited(), "none");
    EXPECT_EQ(CellEditor::DumpDocument(*inner.GetCell(1, 1)), "n11");
    ASSERT_EQ(f.Actions(), 1);
    f.editor.Undo();
    CellEditor::Pump();
    EXPECT_EQ(f.Edited(), "0,0");
    ASSERT_NE(inner.GetEditedCell(row, col), nullptr);
    EXPECT_EQ(CellEditor::DumpDocument(*inner.GetCell(1, 1)->GetRVData()), "11");
}

TEST(RVTableCellEdit, ATableInsertedIntoACellIsUndoneAndRedoneByKeys)
{
    CellEditor f;
    f.Load("");
    const std::string empty = f.RVF();
    TRVTableItemInfo& outer = f.InsertTable(1, 3);
    ASSERT_NE(outer.GetMyItemNo(), -1);
    TRVTableItemInfo& inner = f.InsertTable(5, 3);
    int row = -1, col = -1;
    ASSERT_NE(inner.GetEditedCell(row, col), nullptr) << "the nested table's first cell is edited";
    ASSERT_EQ(outer.GetCell(0, 0)->GetRVData()->GetItem(0), &inner);
    const std::string both = f.RVF();
    // Each Ctrl+Z takes one table back, the second one closing the outer cell's editor; each
    // Ctrl+Shift+Z brings one back, the nested table's cells with it.
    f.Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    f.Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(f.RVF(), empty);
    f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
    f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
    EXPECT_EQ(f.RVF(), both);
    TCustomRVData& holder = *outer.GetCell(0, 0)->GetRVData();
    ASSERT_EQ(holder.GetItemStyle(0), rvsTable);
    auto& back = static_cast<TRVTableItemInfo&>(*holder.GetItem(0));
    EXPECT_EQ(back.RowCount() * 10 + back.ColCount(), 53);
    std::string fault;
    EXPECT_TRUE(back.CellGrid->CheckInvariants(&fault)) << fault;
    // The cells work as before: typing reaches the nested table.
    back.EditCell(4, 2);
    CellEditor::Pump();
    f.Type("q");
    EXPECT_EQ(CellEditor::DumpDocument(*back.GetCell(4, 2)->GetRVData()), "q");
}

// A note deleted in a cell with the text around it goes into the undo record with the outermost
// document as its own: the cell editor it left is freed when the editor closes, and Undo, opening
// another editor on the cell to bring the items back, numbered the note through that freed
// document's style sheet before the note was back in a document.
TEST(RVTableCellEdit, ANoteDeletedInACellComesBackByUndoAfterItsEditorClosed)
{
    CellEditor f;
    f.Start(1, 2);
    f.Open(0, 0, true);
    ASSERT_TRUE(f.editor.InsertItem("", std::make_unique<TRVEndnoteItemInfo>(&f.Data(), 0, 1, false)));
    f.Type("x");
    ASSERT_EQ(f.Cell(0, 0), "00|{TRVEndnoteItemInfo}|x");
    const std::string withNote = f.RVF();
    f.Key(Qt::Key_Home, Qt::ShiftModifier);
    f.Key(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    ASSERT_EQ(f.Cell(0, 0), "");
    const std::string without = f.RVF();
    f.Open(0, 1);
    ASSERT_EQ(f.Edited(), "0,1");
    f.Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(f.Cell(0, 0), "00|{TRVEndnoteItemInfo}|x");
    EXPECT_EQ(f.RVF(), withNote);
    f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
    EXPECT_EQ(f.RVF(), without);
}

// A note renumbered because the selection typed over held a table with an earlier note: its
// number is shorter now ("ii" became "i"), and its line, on a paragraph that the edit's own layout
// does not reach, is laid out as a full format lays it out.
TEST(RVTableCellEdit, ANoteRenumberedByTypingOverATableWithAnEarlierNoteIsMeasuredAgain)
{
    CellEditor f;
    f.Start(1, 1, {}, "a\n{list 0}|y\nm\nn\nz|^w\nend");
    f.SetCaret(7, 2);
    ASSERT_TRUE(f.editor.InsertItem("", std::make_unique<TRVEndnoteItemInfo>(&f.Data(), 0, 1, false)));
    f.editor.ClearUndo();
    f.Open(0, 0, true);
    ASSERT_TRUE(f.editor.InsertItem("", std::make_unique<TRVEndnoteItemInfo>(&f.Data(), 0, 1, false)));
    ASSERT_EQ(f.Dump(), "a\n{TRVTableItemInfo}\n{list 0}|y\nm\nn\nz|^w|{TRVEndnoteItemInfo}\nend");
    const int wide = f.Data().DrawItems.GetItem(f.Data().ItemToFirstDrawItem(8))->Width;
    // A click on "y" closes the cell editor; the selection from its end to the document's start
    // takes the table, and "q" replaces it.
    int left = 0, top = 0;
    f.Data().GetItemClientCoords(3, left, top);
    f.Press({left + 2, top + 2});
    f.Release({left + 2, top + 2});
    ASSERT_EQ(f.Edited(), "none");
    f.Key(Qt::Key_End);
    f.Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    f.Type("q");
    ASSERT_EQ(f.Dump(), "q\nm\nn\nz|^w|{TRVEndnoteItemInfo}\nend");
    const TRVDrawLineInfo& note = *f.Data().DrawItems.GetItem(f.Data().ItemToFirstDrawItem(5));
    EXPECT_LT(note.Width, wide);
    const std::string layout = f.Layout();
    f.Data().Format(true, true, true, 0, f.Data().GetFormatCanvas(), false, false, false);
    EXPECT_EQ(f.Layout(), layout);
}

// A numbered list whose indent makes the edited cell wider than its column widens the table; when
// the cell narrows again (Undo, a list level less) the table narrows with it, as a full format
// lays it out, and widens again with the cell (Redo, a level more). A list marker that alone takes
// the text past the cell's width is measured only when its paragraph is laid out, after the Redo
// that brings it back measured the text.
TEST(RVTableCellEdit, ATableNarrowsAgainWhenItsEditedCellDoes)
{
    struct Row {
        const char* name;
        int cellWidth;
        int level;
        std::function<void(CellEditor&)> narrow, widen;
    };
    auto undo = [](CellEditor& f) { f.Key(Qt::Key_Z, Qt::ControlModifier, "\x1a"); };
    auto redo = [](CellEditor& f) { f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a"); };
    const Row rows[] = {
        {"Undo and Redo", 100, 1, undo, redo},
        {"a level less and more", 100, 1, [](CellEditor& f) { f.editor.ChangeListLevels(-1); },
            [](CellEditor& f) { f.editor.ChangeListLevels(1); }},
        {"Undo and Redo of a marker that alone overflows the cell", 50, 0, undo, redo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CellEditor f;
        TRVListInfo& list = f.style->ListStyles()[lsTwoLevels];
        list.Levels[0].LeftIndent = 24;
        list.Levels[0].FirstIndent = 0;
        list.Levels[1].LeftIndent = 500;
        f.Start(1, 2, [&row](TRVTableItemInfo& table) {
            table.GetCell(0, 0)->SetBestWidth(row.cellWidth);
            table.GetCell(0, 1)->SetBestWidth(row.cellWidth);
        });
        auto tableWidth = [&f] { return f.Data().DrawItems.GetItem(f.Data().ItemToFirstDrawItem(1))->Width; };
        const int narrow = tableWidth();
        f.Open(0, 0);
        f.editor.ApplyListStyle(lsTwoLevels, row.level, 1, false);
        const int wide = tableWidth();
        ASSERT_GT(wide, narrow) << "the list widened the cell";
        row.narrow(f);
        EXPECT_EQ(tableWidth(), narrow);
        const std::string layout = f.Layout();
        f.Data().Format(true, true, true, 0, f.Data().GetFormatCanvas(), false, false, false);
        EXPECT_EQ(f.Layout(), layout);
        row.widen(f);
        EXPECT_EQ(tableWidth(), wide);
    }
}

TEST(RVTableCellEdit, ReplaceAllThroughTheCellsIsUndoneAndRedoneAsOneStep)
{
    // Replace All as the Replace dialog gives it: one undo group in which every match found is
    // replaced, around the table and in its cells (a cell editor opening on each cell matched,
    // and on a cell of a table nested in a cell). One Ctrl+Z takes every replacement back, in
    // every cell, also two in one cell and the last cell's when its editor is still open; one
    // Ctrl+Shift+Z brings every one back.
    struct Case {
        const char* name;
        const char* around;
        const char* cellText;
        bool nested;
        const char* replaced;
    };
    const Case cases[] = {
        {"a match after the table", "a\na", "a", false, "b\n{TRVTableItemInfo}\nb | b | b"},
        {"two matches in a cell", "x\na", "a a", false, "x\n{TRVTableItemInfo}\nb | b b | b b"},
        {"the last match in a cell", "a\nx", "a", false, "b\n{TRVTableItemInfo}\nx | b | b"},
        {"a nested table", "a\nx", "a a", true, "b\n{TRVTableItemInfo}\nx | b b | b b\n{TRVTableItemInfo} | b b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        TRVTableItemInfo* nested = nullptr;
        f.Start(
            1, 2,
            [&](TRVTableItemInfo& table) {
                for (int col = 0; col < 2; ++col) {
                    table.GetCell(0, col)->Clear();
                    table.GetCell(0, col)->AddTextA(c.cellText, 0, 0);
                }
                if (c.nested) {
                    nested = &AddNestedTable(*table.GetCell(0, 1), 1, 1);
                    nested->GetCell(0, 0)->Clear();
                    nested->GetCell(0, 0)->AddTextA(c.cellText, 0, 0);
                }
            },
            c.around);
        auto texts = [&] {
            std::string all = f.Dump() + " | " + f.Cell(0, 0) + " | " + f.Cell(0, 1);
            if (nested)
                all += " | " + CellEditor::DumpDocument(*nested->GetCell(0, 0)->GetRVData());
            return all;
        };
        const std::string before = f.RVF();
        f.SetCaret(0, 0);
        f.editor.BeginUndoGroup(rvukInsert);
        f.editor.SetUndoGroupMode(true);
        for (int found = 0; found < 20 && f.editor.SearchText("a", 2); ++found) {
            f.editor.InsertText("b");
            CellEditor::Pump();
        }
        f.editor.SetUndoGroupMode(false);
        EXPECT_EQ(texts(), c.replaced);
        const std::string after = f.RVF();
        EXPECT_EQ(f.RVFReadBack(), after);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            f.Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
            EXPECT_EQ(f.RVF(), before);
            EXPECT_EQ(f.editor.CanUndo(), rvukNone);
            f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
            EXPECT_EQ(f.RVF(), after);
            EXPECT_EQ(f.editor.CanRedo(), rvukNone);
        }
    }
}

TEST(RVTableCellEdit, TheTablesColourSetWhileACellIsEditedIsUndoneBeforeTheCellsPaste)
{
    CellEditor f;
    f.Load("");
    std::vector<std::string> states{f.RVF()};
    TRVTableItemInfo& table = f.InsertTable(1, 1);
    states.push_back(f.RVF());
    // Typing is taken back a character at a time.
    for (const char* letter : {"a", "b", "c"}) {
        f.Type(letter);
        states.push_back(f.RVF());
    }
    // Select Table, then a click into the cell, Home, Shift+Right and a paste of two lines over
    // the selected letter.
    table.SelectRows(0, table.RowCount());
    CellEditor::Pump();
    f.Press(f.InCellOf(table, 0, 0));
    f.Release(f.InCellOf(table, 0, 0));
    int row = -1, col = -1;
    ASSERT_NE(table.GetEditedCell(row, col), nullptr);
    f.Key(Qt::Key_Home);
    f.Key(Qt::Key_Right, Qt::ShiftModifier);
    qv::SetClipboardText("x\r\ny");
    f.Key(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(CellEditor::DumpDocument(*table.GetCell(0, 0)->GetRVData()), "x\nybc");
    states.push_back(f.RVF());
    // Fill Colour of the table, as the tool bar's action sets it, while the cell editor is open.
    table.SetColor(qv::clRed);
    f.editor.Change();
    states.push_back(f.RVF());

    // Each Ctrl+Z takes back one step, the colour first; each Ctrl+Shift+Z brings one back.
    for (int step = int(states.size()) - 2; step >= 0; --step) {
        SCOPED_TRACE(step);
        f.Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
        EXPECT_EQ(f.RVF(), states[std::size_t(step)]);
    }
    for (std::size_t step = 1; step < states.size(); ++step) {
        SCOPED_TRACE(step);
        f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
        EXPECT_EQ(f.RVF(), states[step]);
    }
}

TEST(RVTableCellEdit, TextAfterATableStaysAParagraphWhenTheTextBeforeItInItsParagraphGoes)
{
    // "ab", Enter, "cd" and "жук"; a table inserted at the end of "ab"; from right after the
    // table Shift+Right three times selects "cd", which goes: "жук" begins its own paragraph,
    // as nothing continues a line a table takes whole. The caret stays right after the table,
    // where text typed or pasted over "cd" makes a paragraph of its own.
    struct Case {
        const char* name;
        std::function<void(CellEditor&)> over;
        const char* after;
    };
    const Case cases[] = {
        {"Delete", [](CellEditor& f) { f.Key(Qt::Key_Delete, Qt::NoModifier, "\x7f"); },
            "ab\n{TRVTableItemInfo}\n2:жук"},
        {"typing", [](CellEditor& f) { f.Type("x"); }, "ab\n{TRVTableItemInfo}\nx\n2:жук"},
        {"a paste",
            [](CellEditor& f) {
                qv::SetClipboardText("y");
                f.Key(Qt::Key_V, Qt::ControlModifier, "\x16");
            },
            "ab\n{TRVTableItemInfo}\ny\n2:жук"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        f.Load("");
        f.Type("ab");
        f.Key(Qt::Key_Return, Qt::NoModifier, "\r");
        f.Type("cdжук");
        f.Key(Qt::Key_Up);
        f.Key(Qt::Key_End);
        TRVTableItemInfo& table = f.InsertTable(2, 2);
        // Down from the last row leaves the table: the caret stands right after it.
        f.Key(Qt::Key_Down);
        f.Key(Qt::Key_Down);
        ASSERT_EQ(f.Caret(), std::to_string(table.GetMyItemNo()) + ":1");
        for (int i = 0; i < 3; ++i)
            f.Key(Qt::Key_Right, Qt::ShiftModifier);
        c.over(f);
        EXPECT_EQ(f.Dump(), c.after);
        // The document read back is the same.
        const std::string saved = f.RVF();
        EditorFixture copy;
        TRVMemoryStream stream;
        stream.WriteString(saved);
        stream.SetPosition(0);
        ASSERT_TRUE(copy.editor.LoadRVFFromStream(stream));
        EXPECT_EQ(copy.RVF(), saved);
    }
}

TEST(RVTableCellEdit, ListsInATableInACellAreNumbered)
{
    // "a", a table of 1 x 2, a table in its first cell and "x" typed there: Numbering numbers
    // the paragraph in the nested cell, and a list paragraph pasted there keeps its text.
    struct Case {
        const char* name;
        std::function<void(CellEditor&)> list;
        const char* cell;
    };
    const Case cases[] = {
        {"Numbering", [](CellEditor& f) { f.editor.ApplyListStyle(lsNumbered, 0, 1, false); }, "{list 0}|x"},
        {"a paste on a line of its own",
            [](CellEditor& f) {
                f.Key(Qt::Key_Return, Qt::NoModifier, "\r");
                EditorFixture source;
                source.Load("{list 0}|item");
                source.editor.SelectAll();
                ASSERT_TRUE(source.editor.CopyDefault());
                f.Key(Qt::Key_V, Qt::ControlModifier, "\x16");
            },
            "x\n{list 0}|item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        f.Load("");
        f.Type("a");
        f.InsertTable(1, 2);
        TRVTableItemInfo& inner = f.InsertTable(1, 1);
        f.Type("x");
        c.list(f);
        TCustomRVData& cell = *inner.GetCell(0, 0)->GetRVData();
        EXPECT_EQ(CellEditor::DumpDocument(cell), c.cell);
        for (int i = 0; i < cell.GetItemCount(); ++i) {
            if (cell.GetItemStyle(i) == rvsListMarker) {
                EXPECT_EQ(static_cast<TRVMarkerItemInfo&>(*cell.GetItem(i)).DisplayString, "1.");
            }
        }
    }
}

TEST(RVTableCellEdit, ClearedCellsComeBackByUndoWithTheirListNumbers)
{
    // "1. a" and "2. b" in the first cell of a table, "3. c" after it: both cells selected,
    // Delete clears them and Ctrl+Z gives them back numbered as they were.
    CellEditor f;
    TRVTableItemInfo& table = f.Start(
        1, 2,
        [&f](TRVTableItemInfo& t) {
            TRVTableCellData& cell = *t.GetCell(0, 0);
            cell.Clear();
            f.AddItems(cell, "{list 0}|a\n{list 0}|b");
        },
        "p\n{list 0}|c");
    const auto numbers = [&] {
        std::string out;
        const auto add = [&out](TCustomRVData& data) {
            for (int i = 0; i < data.GetItemCount(); ++i)
                if (data.GetItemStyle(i) == rvsListMarker)
                    out += static_cast<TRVMarkerItemInfo&>(*data.GetItem(i)).DisplayString + data.GetItemTextA(i + 1) + " ";
        };
        add(*table.GetCell(0, 0)->GetRVData());
        add(f.Data());
        return out;
    };
    ASSERT_EQ(numbers(), "1.a 2.b 3.c ");
    table.Select(0, 0, 0, 1);
    f.Key(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    EXPECT_EQ(f.Cell(0, 0), "");
    EXPECT_EQ(numbers(), "1.c ");
    f.Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(numbers(), "1.a 2.b 3.c ");
    f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
    EXPECT_EQ(numbers(), "1.c ");
}

TEST(RVTableCellEdit, APictureStartingTheParagraphAfterATableIsReadBackFromRTFThere)
{
    // "top", a table, Down out of it, a picture and " text", Enter and another table; saved as
    // RTF and opened: the picture's paragraph stands between the tables, not in the second one.
    CellEditor f;
    f.Load("");
    f.Type("top");
    TRVTableItemInfo& first = f.InsertTable(1, 1);
    f.Key(Qt::Key_Down);
    ASSERT_EQ(f.Caret(), std::to_string(first.GetMyItemNo()) + ":1");
    qv::Bitmap pixels(20, 20);
    pixels.Fill(qv::clBlue);
    ASSERT_TRUE(f.editor.InsertPicture("", std::make_unique<TRVBitmapGraphic>(pixels), rvvaBaseline));
    f.Type(" text");
    f.Key(Qt::Key_Return, Qt::NoModifier, "\r");
    f.InsertTable(2, 2);
    const std::string written = f.Dump();
    ASSERT_EQ(written, "top\n{TRVTableItemInfo}\n{pic 0x0}| text\n{TRVTableItemInfo}");
    const std::string path = testing::TempDir() + "/picture-after-table.rtf";
    ASSERT_TRUE(f.editor.SaveRTF(path, false));
    EditorFixture opened;
    opened.editor.Clear();
    ASSERT_TRUE(opened.editor.LoadRTF(path));
    // The document comes back as it was, ending with its last table.
    EXPECT_EQ(opened.Dump(), written);
    for (int i = 0; i < opened.Data().GetItemCount(); ++i) {
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(opened.Data().GetItem(i))) {
            for (int r = 0; r < table->RowCount(); ++r) {
                for (int c = 0; c < table->ColCount(); ++c) {
                    EXPECT_EQ(CellEditor::DumpDocument(*table->GetCell(r, c)), "") << i << ": " << r << "," << c;
                }
            }
        }
    }
}

TEST(RVTableCellEdit, StructuralChangesCloseTheEditorAfterItsTypingAndTakeItsCellForTheSelection)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    f.Open(0, 1);
    f.Type("t");
    // The edited cell is where columns go when no cells are selected.
    table.InsertColsRight(1);
    EXPECT_EQ(f.Edited(), "none");
    EXPECT_EQ(table.ColCount(), 3);
    EXPECT_EQ(f.Cell(0, 1), "t01");
    ASSERT_EQ(f.Actions(), 2);
    f.editor.Undo();
    EXPECT_EQ(table.ColCount(), 2);
    EXPECT_EQ(f.Cell(0, 1), "t01");

    // Deleting the edited row moves the editor to the row that takes its place.
    f.Open(0, 0);
    table.DeleteRows(0, 1, true);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(f.Edited(), "0,0");
    EXPECT_EQ(f.Cell(0, 0), "10");
}

TEST(RVTableCellEdit, TheEditorIsNotClosedFromInsideOneOfItsOwnHandlers)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 2);
    f.Open(0, 0);
    int refused = 0;
    f.editor.OnKeyPress = [&](TCustomZozaRizaEdit&, char&) {
        try {
            table.SaveAndCloseInplaceEditor();
        } catch (const ERVTableInplaceError& e) {
            EXPECT_STREQ(e.what(), "Cannot destroy cell inplace editor at this time");
            ++refused;
        }
    };
    f.Open(0, 1);
    f.Type("k");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(f.Edited(), "0,1");
    EXPECT_EQ(f.Cell(0, 1), "k01");
    // From outside the editor it closes and opens again with its caret.
    table.SaveAndCloseInplaceEditor();
    EXPECT_EQ(f.Edited(), "none");
    table.RestoreInplaceEditor();
    EXPECT_EQ(f.Edited(), "0,1");
    EXPECT_EQ(f.InnerCaret(), "0:2");
}

TEST(RVTableCellEdit, TheEditorsOperationsGoToTheOpenCellEditor)
{
    struct Row {
        const char* name;
        std::function<void(TCustomZozaRizaEdit&, TRVTableInplaceEdit&)> op;
        const char* cell;
    };
    const Row rows[] = {
        {"InsertText", [](TCustomZozaRizaEdit& e, TRVTableInplaceEdit&) { e.InsertText("x"); }, "x00"},
        {"InsertTab", [](TCustomZozaRizaEdit& e, TRVTableInplaceEdit&) { e.InsertTab(); }, "{tab}|00"},
        {"ApplyParaStyle", [](TCustomZozaRizaEdit& e, TRVTableInplaceEdit&) { e.ApplyParaStyle(psOne); }, "#1>00"},
        {"ApplyTextStyle",
            [](TCustomZozaRizaEdit& e, TRVTableInplaceEdit& cell) {
                cell.SelectAll();
                e.ApplyTextStyle(tsBold);
            },
            "1:00"},
        {"DeleteSelection",
            [](TCustomZozaRizaEdit& e, TRVTableInplaceEdit& cell) {
                cell.SelectAll();
                e.DeleteSelection();
            },
            ""},
        {"InsertPicture",
            [](TCustomZozaRizaEdit& e, TRVTableInplaceEdit&) {
                e.InsertPicture("", std::make_unique<TRVBitmapGraphic>(qv::Bitmap(20, 20)), rvvaBaseline);
            },
            "{pic 0x0}|00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CellEditor f;
        f.Start(1, 2);
        f.Open(0, 0);
        row.op(f.editor, *f.Inplace());
        EXPECT_EQ(f.Cell(0, 0), row.cell);
        EXPECT_EQ(f.Actions(), 0);
        f.Table().DestroyInplaceEditor(true);
        EXPECT_EQ(f.Dump(), "a\n{TRVTableItemInfo}\nz");
        EXPECT_EQ(f.Actions(), 1);
        // The document's undo takes the cell back.
        f.editor.Undo();
        CellEditor::Pump();
        f.Table().DestroyInplaceEditor(true);
        EXPECT_EQ(f.Cell(0, 0), "00");
    }
    // Page breaks belong to the document around the table: refused while a cell is edited.
    CellEditor f;
    f.Start(1, 2);
    f.Open(0, 0);
    const std::string before = f.RVF();
    f.editor.InsertPageBreak();
    EXPECT_EQ(f.RVF(), before);
}

TEST(RVTableCellEdit, PaddingsAndColoursSetOnTheTableReachTheOpenEditor)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 2);
    f.Open(0, 1);
    f.Type("p");
    table.SetCellPadding(6);
    table.SetColor(qv::clYellow);
    // At once, before any layout.
    ASSERT_EQ(f.Edited(), "0,1");
    TRVTableInplaceEdit& editor = *f.Inplace();
    EXPECT_EQ(editor.GetColor(), qv::clYellow);
    EXPECT_FALSE(editor.CellTransparent);
    EXPECT_EQ(editor.LeftMargin, 6);
    EXPECT_EQ(editor.TopMargin, 6);
    f.editor.Format();
    ASSERT_EQ(f.Edited(), "0,1");
    // The editor covers its cell's box; its text starts at the new padding.
    const TRVTableCellData& cell = *table.GetCell(0, 1);
    EXPECT_EQ(editor.width(), cell.Width);
    EXPECT_EQ(editor.height(), cell.BoxHeight());
    EXPECT_EQ(editor.EditData().DrawItems.GetItem(0)->Left, 6);
    EXPECT_EQ(f.Cell(0, 1), "p01");
}

TEST(RVTableCellEdit, DeletingSelectedRowsOrColumnsLeavesTheCaretInTheTable)
{
    const struct {
        const char* name;
        std::function<void(TRVTableItemInfo&)> change;
        const char* edited;
        const char* cell;
    } cases[] = {
        {"row 1 of 3: the row moving up", [](TRVTableItemInfo& t) { t.SelectRows(1, 1); t.DeleteSelectedRows(); },
            "1,0", "20"},
        {"the last row: the row above", [](TRVTableItemInfo& t) { t.SelectRows(2, 1); t.DeleteSelectedRows(); },
            "1,0", "10"},
        {"column 1 of 3", [](TRVTableItemInfo& t) { t.SelectCols(1, 1); t.DeleteSelectedCols(); }, "0,1", "02"},
        {"the last two columns", [](TRVTableItemInfo& t) { t.SelectCols(1, 2); t.DeleteSelectedCols(); }, "0,0",
            "00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        TRVTableItemInfo& table = f.Start(3, 3);
        ASSERT_EQ(f.Edited(), "none");
        c.change(table);
        CellEditor::Pump();
        ASSERT_EQ(f.Edited(), c.edited);
        EXPECT_EQ(f.InnerCaret(), "0:1");
        EXPECT_EQ(f.Cell(f.Inplace()->FRow, f.Inplace()->FCol), c.cell);
        // The change is one action, undone through the editor.
        EXPECT_EQ(f.Actions(), 1);
    }
}

TEST(RVTableCellEdit, TheCellEditorsClickAndDragsAreTheRootControlsEvents)
{
    CellEditor f;
    f.Start(1, 2);
    std::vector<std::string> events;
    auto point = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    f.editor.OnClick = [&](TCustomZozaRiza& sender) {
        EXPECT_EQ(&sender, &f.editor);
        events.push_back("click");
    };
    f.editor.OnDragDrop = [&](TCustomZozaRiza& sender, QObject* source, int x, int y) {
        EXPECT_EQ(&sender, &f.editor);
        EXPECT_EQ(source, &f.editor);
        events.push_back("drop " + point(x, y));
    };
    f.editor.OnEndDrag = [&](TCustomZozaRiza&, QObject* target, int x, int y) {
        EXPECT_EQ(target, nullptr);
        events.push_back("end " + point(x, y));
    };
    f.editor.OnDragOver = [&](TCustomZozaRiza&, QObject*, int x, int y, int, bool& accept) {
        events.push_back("over " + point(x, y));
        accept = true;
    };
    f.Open(0, 1);
    TRVTableInplaceEdit& cell = *f.Inplace();
    const QPoint in = f.InCell(0, 1);
    f.Press(in);
    f.Release(in);
    ASSERT_EQ(events, std::vector<std::string>{"click"});
    // Drops and the end of a drag are posted; points are the control's client points.
    const QPoint at = f.editor.viewport()->mapFromGlobal(cell.viewport()->mapToGlobal(QPoint(4, 5)));
    cell.DragDrop(&f.editor, 4, 5);
    cell.DoEndDrag(nullptr, 4, 5);
    EXPECT_EQ(events.size(), 1u);
    CellEditor::Pump();
    bool accept = false;
    cell.DragOver(&f.editor, 4, 5, 0, accept);
    EXPECT_TRUE(accept);
    cell.OnDragDrop(cell, &f.editor, 4, 5);
    const std::string moved = point(4 + cell.x(), 5 + cell.y());
    EXPECT_EQ(events, (std::vector<std::string>{"click", "drop " + point(at.x(), at.y()), "end " + point(at.x(), at.y()),
                          "over " + moved, "drop " + moved}));
}

TEST(RVTableCellEdit, DrawnOnAnotherCanvasAnEditedCellShowsItsText)
{
    CellEditor f;
    f.Start(2, 2);
    auto texts = [&] {
        qv::RecordingCanvas canvas(f.metrics, 800, 600);
        f.Data().PaintTo(canvas, {0, 0, 800, 600}, false, false, true, false, 0, 0);
        return canvas.Lines("TextOut");
    };
    const std::vector<std::string> closed = texts();
    f.Open(1, 1);
    f.Inplace()->Clipped = true;
    EXPECT_EQ(texts(), closed);
}

TEST(RVTableCellEdit, TheDottedGridShowsOnlyInAnEditorThatIsNotReadOnly)
{
    CellEditor f;
    f.TableEditor::Start(1, 2, [](TRVTableItemInfo& t) {
        t.BorderWidth = 0;
        t.CellBorderWidth = 0;
    });
    auto dotted = [&] {
        qv::RecordingCanvas canvas(f.metrics, 800, 600);
        f.Data().PaintTo(canvas, {0, 0, 800, 600}, false, false, false, false, 0, 0);
        const auto pens = canvas.Lines("Pen");
        return std::any_of(pens.begin(), pens.end(),
            [](const std::string& line) { return line.find("psDot") != std::string::npos; });
    };
    EXPECT_TRUE(dotted());
    f.editor.SetReadOnly(true);
    EXPECT_FALSE(dotted());
}

TEST(RVTableCellEdit, LeavingACellWhoseColumnIsGoneDoesNothing)
{
    CellEditor f;
    f.Start(1, 2);
    f.Open(0, 1);
    TRVTableInplaceEdit& cell = *f.Inplace();
    cell.FCol = 5;
    testing::internal::CaptureStderr();
    cell.PostLeaveCell(rvdRight);
    CellEditor::Pump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(f.Inplace(), &cell);
    cell.FCol = 1;
}

TEST(RVTableCellEdit, APaddingBecomesTheOpenEditorsMarginAtOnce)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 2);
    f.Open(0, 1);
    TRVTableInplaceEdit& editor = *f.Inplace();
    table.SetCellHPadding(7);
    EXPECT_EQ(editor.LeftMargin, 7);
    EXPECT_EQ(editor.RightMargin, 7);
    EXPECT_TRUE(table.TableState & rvtsEditorMarginsChanged);
    f.editor.Format();
    EXPECT_FALSE(table.TableState & rvtsEditorMarginsChanged);
    EXPECT_EQ(editor.EditData().DrawItems.GetItem(0)->Left, 7);
}

TEST(RVTableCellEdit, ACellsBackgroundChangedWhileItIsEditedShowsInItsEditor)
{
    qv::Bitmap red(8, 8);
    red.Fill(qv::clRed);
    const TRVBitmapGraphic picture(red);
    const struct {
        const char* name;
        std::function<void(TRVTableCellData&)> change;
        bool red;
    } steps[] = {
        {"a picture", [&](TRVTableCellData& c) { c.SetBackgroundImage(&picture); }, true},
        {"its style back to colour", [](TRVTableCellData& c) { c.SetBackgroundStyle(rvbsColor); }, false},
        {"its style stretched", [](TRVTableCellData& c) { c.SetBackgroundStyle(rvbsStretched); }, true},
        {"no picture", [](TRVTableCellData& c) { c.SetBackgroundImage(nullptr); }, false},
    };
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 2);
    table.GetCell(0, 1)->SetBackgroundStyle(rvbsStretched);
    f.Open(0, 1);
    TRVTableInplaceEdit& editor = *f.Inplace();
    editor.Picture();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*table.GetCell(0, 1));
        const QColor corner = editor.Picture().pixelColor(editor.width() - 2, editor.height() - 2);
        EXPECT_EQ(corner == QColor(Qt::red), step.red);
    }
}

TEST(RVTableCellEdit, TheTablesColourAndBackgroundReachTheOpenEditorAtOnce)
{
    qv::Bitmap red(8, 8);
    red.Fill(qv::clRed);
    const TRVBitmapGraphic picture(red);
    const QColor white(Qt::white), yellow(Qt::yellow), redShown(Qt::red);
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 2, [](TRVTableItemInfo& t) { t.SetBackgroundStyle(rvbsStretched); });
    // Undo and redo write the old or new value back by name between the item's brackets (the
    // properties dialog too), and put a kept picture back through AssignBackgroundImage.
    const auto byName = [&](const char* name, int value) {
        table.BeforePropertyChange();
        TRVTableItemInfo::ReflectionClass().SetProperty(&table, name, qv::Variant(value));
        table.AfterPropertyChange();
    };
    const struct {
        const char* name;
        std::function<void()> change, back, forth;
        QColor before, after;
    } steps[] = {
        {"a colour", [&] { table.SetColor(qv::clYellow); }, [&] { byName("Color", int(qv::clWindow)); },
            [&] { byName("Color", int(qv::clYellow)); }, white, yellow},
        // The cell turns transparent: the document shows through it.
        {"no colour", [&] { table.SetColor(qv::clNone); }, [&] { byName("Color", int(qv::clYellow)); },
            [&] { byName("Color", int(qv::clNone)); }, yellow, white},
        {"a picture", [&] { table.SetBackgroundImage(&picture); },
            [&] { table.AssignBackgroundImage(std::unique_ptr<TRVGraphic>()); },
            [&] { table.AssignBackgroundImage(picture.Clone()); }, white, redShown},
        {"its style back to colour", [&] { table.SetBackgroundStyle(rvbsColor); },
            [&] { byName("BackgroundStyle", rvbsStretched); }, [&] { byName("BackgroundStyle", rvbsColor); }, redShown,
            white},
    };
    f.Open(0, 1);
    TRVTableInplaceEdit& editor = *f.Inplace();
    const auto corner = [&] { return editor.Picture().pixelColor(editor.width() - 2, editor.height() - 2); };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(corner(), step.before);
        step.change();
        EXPECT_EQ(corner(), step.after);
        step.back();
        EXPECT_EQ(corner(), step.before);
        step.forth();
        EXPECT_EQ(corner(), step.after);
        ASSERT_EQ(f.Inplace(), &editor);
    }
}

TEST(RVTableCellEdit, ACellsPictureLinesUpWithItsBoxAboveAnAlignedEditor)
{
    // The second cell's text sits at the bottom of a row the first cell's four lines make tall;
    // its picture, red above blue, is stretched over its whole box.
    qv::Bitmap halves(1, 2);
    halves.SetPixel(0, 0, qv::clRed);
    halves.SetPixel(0, 1, qv::clBlue);
    const TRVBitmapGraphic picture(halves);
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 2, [&](TRVTableItemInfo& t) {
        TRVTableCellData& tall = *t.GetCell(0, 0);
        for (int i = 0; i < 3; ++i)
            tall.AddTextA("x", 0, 0);
        TRVTableCellData& cell = *t.GetCell(0, 1);
        cell.VAlign = rvcBottom;
        cell.SetBackgroundImage(&picture);
        cell.SetBackgroundStyle(rvbsStretched);
    });
    f.Open(0, 1);
    TRVTableInplaceEdit& editor = *f.Inplace();
    TRVTableCellData& cell = *table.GetCell(0, 1);
    // The editor begins low in the box, in the picture's blue half.
    ASSERT_GT(cell.GetVAlignOffset(), cell.BoxHeight() * 3 / 5);
    EXPECT_EQ(editor.Picture().pixelColor(editor.width() / 2, 1), QColor(Qt::blue));
}

TEST(RVTableCellEdit, APersistentBookmarkInACellStaysPersistentThroughItsEditor)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    cell.Clear();
    cell.AddTextA("jedna", 0, 0);
    cell.AddCheckpoint("kotva", false, {});
    cell.PendingCheckpoint->IsPersistent = true;
    cell.AddTextA("dva", 0, 0);
    f.editor.Format();
    const auto persistent = [&cell] {
        const TRVCPInfo* checkpoint = cell.GetItemCheckpoint(1);
        return checkpoint && checkpoint->Name == "kotva" && checkpoint->IsPersistent;
    };

    // Twice through the editor: the paragraph that holds the bookmark cannot be joined to the
    // one before it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        f.Open(0, 0, true);
        ASSERT_EQ(f.Edited(), "0,0");
        f.Key(Qt::Key_Home);
        ASSERT_EQ(f.InnerCaret(), "1:1");
        f.Key(Qt::Key_Backspace, Qt::NoModifier, "\b");
        EXPECT_EQ(f.Inplace()->EditData().GetItemCount(), 2);
        EXPECT_TRUE(f.Inplace()->EditData().IsParaStart(1));
        table.DestroyInplaceEditor(true);
        ASSERT_EQ(f.Edited(), "none");
        EXPECT_TRUE(persistent());
    }

    // The saved document keeps the flag.
    TRVMemoryStream stream;
    ASSERT_TRUE(f.editor.SaveRVFToStream(stream, false));
    const std::string rvf(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.GetSize()));
    const size_t name = rvf.find("\r\nkotva\r\n");
    ASSERT_NE(name, std::string::npos);
    const std::string header = rvf.substr(rvf.rfind("\r\n", name - 1) + 2, name - rvf.rfind("\r\n", name - 1) - 2);
    EXPECT_EQ(header.substr(0, 3), "-2 ");
    EXPECT_EQ(header.back(), '1') << header;
}

namespace {

// The document around the table, then the cells of its first row.
std::string TextWithCells(CellEditor& f)
{
    return f.Dump() + " [" + f.Cell(0, 0) + "|" + f.Cell(0, 1) + "]";
}

// The control's client point of a position in a paragraph of the document around the table.
QPoint InOuterText(CellEditor& f, int itemNo, int itemOffs)
{
    TRVEditRVData& d = f.Data();
    int no = -1, offs = 0;
    d.ItemToDrawItem(itemNo, itemOffs, no, offs);
    const TRVDrawLineInfo& piece = *d.DrawItems.GetItem(no);
    return {piece.Left + (offs - 1) * 10 + 1 - d.GetHOffs(), piece.Top + 3 - d.GetVOffs()};
}

// Drops the dragged data as the window system does: Qt's drag events go to the widget under the
// control's client point that takes drops (the open cell editor or the control itself).
int DropThroughQt(CellEditor& f, qv::DataObject& data, int allowed, QPoint at)
{
    const QPointF global = f.editor.viewport()->mapToGlobal(QPointF(at));
    QWidget* target = f.editor.viewport()->childAt(at);
    if (!target)
        target = f.editor.viewport();
    while (!target->acceptDrops() && target->parentWidget())
        target = target->parentWidget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
        target = area->viewport();
    const QPoint point = target->mapFromGlobal(global).toPoint();
    const std::unique_ptr<QMimeData> mime = qv::MimeDataFromObject(data);
    const auto actions = static_cast<Qt::DropActions>(qv::QtDropActionsOf(allowed));
    QDragEnterEvent enter(point, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent over(point, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &over);
    QDropEvent drop(QPointF(point), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? qv::EffectOfQtDropAction(drop.dropAction()) : qv::DROPEFFECT_NONE;
}

}

// Selected text dragged with the mouse (no Ctrl) and dropped in the same cell, in another cell, in
// the text around the table, or from that text into a cell: it leaves where it was, arrives at the
// drop point, and one undo brings the document back (two from one cell to another: the insertion
// is a step of the cell it went to).
TEST(RVTableCellEdit, SelectedTextDraggedOutOfOrIntoACellMoves)
{
    const std::string start = "first line\n{TRVTableItemInfo}\nlast line [alpha beta|gamma]";
    struct Case {
        const char* name;
        bool fromCell; // "alpha" selected in the first cell's editor, else "first" in the first line
        std::function<QPoint(CellEditor&)> to;
        const char* expected;
        int undos = 1;
    };
    const Case cases[] = {
        {"within the cell", true, [](CellEditor& f) { return f.InCell(0, 0, 101); },
            "first line\n{TRVTableItemInfo}\nlast line [ betaalpha|gamma]"},
        {"within the cell, into its text", true, [](CellEditor& f) { return f.InCell(0, 0, 81); },
            "first line\n{TRVTableItemInfo}\nlast line [ bealphata|gamma]"},
        {"to another cell", true, [](CellEditor& f) { return f.InCell(0, 1, 51); },
            "first line\n{TRVTableItemInfo}\nlast line [ beta|gammaalpha]", 2},
        {"to the text around", true, [](CellEditor& f) { return InOuterText(f, 2, 10); },
            "first line\n{TRVTableItemInfo}\nlast linealpha [ beta|gamma]"},
        {"into a cell", false, [](CellEditor& f) { return f.InCell(0, 1, 51); },
            " line\n{TRVTableItemInfo}\nlast line [alpha beta|gammafirst]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        f.Start(1, 2, [](TRVTableItemInfo& table) {
            const char* texts[] = {"alpha beta", "gamma"};
            for (int col = 0; col < 2; ++col) {
                TRVTableCellData* cell = table.GetCell(0, col);
                cell->Clear();
                cell->AddTextA(texts[col], 0, 0);
            }
            table.BestWidth = -100;
        }, "first line\nlast line");
        ASSERT_EQ(TextWithCells(f), start);
        QPoint press;
        if (c.fromCell) {
            f.Open(0, 0);
            for (int i = 0; i < 5; ++i)
                f.Key(Qt::Key_Right, Qt::ShiftModifier);
            ASSERT_EQ(f.Inplace()->GetSelText(), "alpha");
            press = f.InCell(0, 0, 21);
        } else {
            f.Select(0, 1, 0, 6);
            f.editor.Invalidate();
            press = InOuterText(f, 0, 3);
        }
        qv::ScriptedDragRunner runner;
        runner.Steps = {{qv::MK_LBUTTON, false}};
        int effect = -1;
        runner.Target = [&](qv::DataObject& data, int allowed) {
            EXPECT_TRUE(allowed & qv::DROPEFFECT_MOVE);
            effect = DropThroughQt(f, data, allowed, c.to(f));
            return effect;
        };
        qv::ScopedDragRunner scoped(runner);
        f.Press(press);
        f.DragTo(press + QPoint(QApplication::startDragDistance() + 5, 0));
        CellEditor::Pump();
        ASSERT_EQ(runner.Runs, 1);
        EXPECT_EQ(effect, qv::DROPEFFECT_MOVE);
        EXPECT_EQ(TextWithCells(f), c.expected);
        for (int i = 0; i < c.undos; ++i) {
            f.editor.Undo();
            CellEditor::Pump();
        }
        EXPECT_EQ(TextWithCells(f), start);
    }
}

// Cells cut and pasted as RTF into another cell (a table of 2 x 1 lands in it), a row inserted
// above that cell and the cells from the new row down merged: the pasted table moves into the
// merged cell. Undone, it is in its own cell again and has that cell for its document, not the
// merged cell, which the undo of the row then takes out of the grid and a new edit frees; it is
// painted there at every step.
TEST(RVTableCellEdit, UndoingAMergeGivesAPastedTableItsCellBackAsItsDocument)
{
    CellEditor f;
    TRVTableItemInfo& table = f.Start(4, 2);
    // Where the table pasted into a cell is: "row,col", and whether that cell is its document.
    auto pasted = [&table] {
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c) {
                TRVTableCellData* cell = table.GetCell(r, c);
                TCustomRVData* data = cell ? cell->GetRVData() : nullptr;
                for (int i = 0; data && i < data->GetItemCount(); ++i)
                    if (auto* nested = dynamic_cast<TRVTableItemInfo*>(data->GetItem(i)))
                        return std::to_string(r) + "," + std::to_string(c)
                            + (nested->CellGrid->HostDocument == data ? "" : " (in another document)");
            }
        return std::string("nowhere");
    };
    f.Press(f.InCell(2, 1));
    f.DragTo(f.InCell(3, 1));
    f.Release(f.InCell(3, 1));
    f.Key(Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18)));
    f.Press(f.InCell(1, 0));
    f.Release(f.InCell(1, 0));
    f.editor.PasteRTF();
    CellEditor::Pump();
    ASSERT_EQ(pasted(), "1,0");
    std::vector<std::string> states {f.RVF()};
    f.Do([](TRVTableItemInfo& t) { t.InsertRowsAbove(1); });
    states.push_back(f.RVF());
    f.Press(f.InCell(1, 0));
    f.DragTo(f.InCell(3, 1));
    f.Release(f.InCell(3, 1));
    f.Do([](TRVTableItemInfo& t) { t.MergeSelectedCells(true); });
    states.push_back(f.RVF());
    ASSERT_EQ(pasted(), "1,0");

    const char* const places[] = {"1,0", "2,0", "1,0"};
    for (size_t step = states.size() - 1; step > 0; --step) {
        SCOPED_TRACE(step);
        f.Key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)));
        f.editor.grab();
        EXPECT_EQ(f.RVF(), states[step - 1]);
        EXPECT_EQ(pasted(), places[step - 1]);
    }
    for (size_t step = 1; step < states.size(); ++step) {
        f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x1A)));
        f.editor.grab();
        EXPECT_EQ(f.RVF(), states[step]);
    }
    f.Key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)));
    f.Key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)));
    f.SetCaret(2, 2);
    f.Type("s");
    f.editor.grab();
    EXPECT_EQ(f.Dump(), "a\n{TRVTableItemInfo}\nzs");
    EXPECT_EQ(pasted(), "1,0");
}

// A 2x1 table whose cells hold numbered items of the list that nine numbered paragraphs after it
// continue: both cells selected with the mouse and cleared with Delete, the later items are
// renumbered ("10." becomes "8.") and their lines take the new numbers' widths at once, as a full
// format lays them out; after Undo and Redo too.
TEST(RVTableCellEdit, ItemsRenumberedByClearingCellsTakeTheirNewWidths)
{
    CellEditor f;
    std::string around = "a";
    for (int i = 0; i < 9; ++i)
        around += "\n{list 0}|item";
    f.Start(
        2, 1,
        [&](TRVTableItemInfo& table) {
            for (int r = 0; r < 2; ++r) {
                TRVTableCellData& cell = *table.GetCell(r, 0);
                cell.Clear();
                f.AddItems(cell, "{list 0}|c");
            }
        },
        around);
    const auto expectFullFormat = [&](const char* step) {
        SCOPED_TRACE(step);
        const std::string layout = f.Layout();
        f.Data().Format(true, true, true, 0, f.Data().GetFormatCanvas(), false, false, false);
        EXPECT_EQ(f.Layout(), layout);
    };
    expectFullFormat("numbered");
    std::string numbers;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(f.Data().GetItem(i)))
            numbers += marker->DisplayString + " ";
    ASSERT_EQ(numbers, "3. 4. 5. 6. 7. 8. 9. 10. 11. ");
    f.Press(f.InCell(0, 0));
    f.DragTo(f.InCell(1, 0));
    f.Release(f.InCell(1, 0));
    f.Key(Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    numbers.clear();
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(f.Data().GetItem(i)))
            numbers += marker->DisplayString + " ";
    ASSERT_EQ(numbers, "1. 2. 3. 4. 5. 6. 7. 8. 9. ");
    expectFullFormat("cleared");
    f.editor.Undo();
    CellEditor::Pump();
    expectFullFormat("undone");
    f.editor.Redo();
    CellEditor::Pump();
    expectFullFormat("redone");
}

// A table of two rows nested in the cell of a table: its bottom border (the last row's) dragged
// down with the mouse, and the border between its rows dragged down until the pointer leaves the
// outer cell, each make the row above the border taller as one undo step, which Undo takes back.
TEST(RVTableCellEdit, ANestedTablesRowBordersDraggedDownMakeTheRowsTaller)
{
    struct Case {
        const char* name;
        int border; // 1: between the rows, 2: the bottom one
        int down;
    };
    for (const Case& c : {Case {"the inner border", 1, 20}, Case {"the bottom border", 2, 20}, Case {"the inner border beyond the outer cell", 1, 200}}) {
        SCOPED_TRACE(c.name);
        CellEditor f;
        f.editor.resize(400, 500);
        f.Start(1, 1);
        f.Open(0, 0);
        TRVTableItemInfo& nested = f.InsertTable(2, 1);
        f.Type("x");
        f.Key(Qt::Key_Down);
        f.Type("y");
        const std::string before = f.RVF();
        TRVTableInplaceEdit* outer = f.Inplace();
        ASSERT_NE(outer, nullptr);
        const int row = c.border - 1;
        const int heightBefore = nested.FFormattingInfo.RowStarts.Count() == 2
            ? (row == 0 ? nested.FFormattingInfo.RowStarts[1] : nested.FFormattingInfo.Height)
                - nested.FFormattingInfo.RowStarts[row]
            : 0;
        // The border's line, in the outer editor's client area, then in the control's.
        int left = 0, top = 0;
        outer->EditData().GetItemClientCoords(nested.GetMyItemNo(), left, top);
        int y = -1, start = 0, position = 0;
        for (int at = 0; at <= nested.FFormattingInfo.Height && y < 0; ++at)
            if (nested.RowBorderAt(at, start, position) == c.border)
                y = position;
        ASSERT_GE(y, 0);
        const QPoint at = outer->viewport()->mapTo(f.editor.viewport(), QPoint(left + 10, top + y));
        f.Press(at);
        f.DragTo(at + QPoint(0, c.down / 2));
        f.DragTo(at + QPoint(0, c.down));
        f.Release(at + QPoint(0, c.down));
        ASSERT_EQ(nested.FFormattingInfo.RowStarts.Count(), 2);
        const int heightAfter = (row == 0 ? nested.FFormattingInfo.RowStarts[1] : nested.FFormattingInfo.Height)
            - nested.FFormattingInfo.RowStarts[row];
        EXPECT_GT(heightAfter, heightBefore + c.down / 2);
        EXPECT_NE(f.editor.CanUndo(), rvukNone);
        f.editor.Undo();
        CellEditor::Pump();
        EXPECT_EQ(f.RVF(), before);
    }
}
