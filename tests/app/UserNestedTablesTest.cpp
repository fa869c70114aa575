// Tables nested in cells of the publication, as a user gives the commands in the shown main
// window: after Delete Columns, Table Properties and their Undo and Redo in a table three deep,
// and after a Paste RTF into a cell of tables nested ten deep with every cell editor open, the
// document is laid out as a full format of it lays it out, and the screen shows it.
#include "UserLayout.h"

#include "platform/Caret.h"
#include "richtext/ui/ItemPropRVFrm.h"
#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/SplitRVFrm.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPainter>

namespace {

struct UserNestedTables : UserLayout {
    // The centre of a cell of a table at any depth, where the screen shows it (in the
    // coordinates of PublicationViewport).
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
        return QPoint(x + left + cell->Left + cell->Width / 2 - Editor().HPos(),
            y + top + cell->BoxTop() + cell->BoxHeight() / 2 - Editor().VPos() * Editor().GetVSmallStep());
    }
    void DragAcross(QPoint from, QPoint to)
    {
        Mouse(QTest::MousePress, from);
        Mouse(QTest::MouseMove, (from + to) / 2);
        Mouse(QTest::MouseMove, to);
        Mouse(QTest::MouseRelease, to);
        Settle();
    }
    void ClickAt(QPoint at)
    {
        Mouse(QTest::MousePress, at);
        Mouse(QTest::MouseRelease, at);
        Settle();
    }
    void ClickCell(int depth, int row, int col)
    {
        TRVTableItemInfo* table = TableAtDepth(depth);
        ASSERT_NE(table, nullptr) << "no table " << depth << " deep";
        ClickAt(CentreOf(*table, row, col));
    }
    // Paste Special, as the Edit menu gives it, with RTF clicked in its list of formats.
    void PasteRtf()
    {
        WhenModal([](QWidget& dialog) {
            auto& formats = dynamic_cast<TfrmRVList&>(dialog);
            for (int row = 0; row < formats.lst->count() && formats.SelectedCode() != rvpfRTF; ++row)
                Click(formats.lst->viewport(), formats.lst->visualItemRect(formats.lst->item(row)).center());
            EXPECT_EQ(formats.SelectedCode(), rvpfRTF);
            Click(formats.btnOk);
        });
        window.framePublic->rvActionPasteSpecial1->trigger();
        Settle();
    }
    // Split Cells of the cell with the caret into rows x columns.
    void SplitCells(int rows, int cols)
    {
        WhenModal([rows, cols](QWidget& dialog) {
            auto& split = dynamic_cast<TfrmRVSplit&>(dialog);
            for (auto [field, value] : {std::pair {split.seColumns, cols}, std::pair {split.seRows, rows}}) {
                Click(field);
                Press(Qt::Key_A, Qt::ControlModifier);
                Type(QString::number(value));
            }
            Click(split.btnOk);
        });
        ClickToolButtonOf(window.framePublic->rvActionTableSplitCells1);
    }
    static TRVTableItemInfo* TableIn(TCustomRVData& data)
    {
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                return table;
        return nullptr;
    }
    // The table `depth` deep (1: the publication's first table), down the first cell that holds
    // one.
    TRVTableItemInfo* TableAtDepth(int depth)
    {
        TRVTableItemInfo* table = TableIn(Editor().RVData());
        for (int level = 1; table && level < depth; ++level) {
            TRVTableItemInfo* inner = nullptr;
            for (int r = 0; r < table->RowCount() && !inner; ++r)
                for (int c = 0; c < table->ColCount() && !inner; ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        inner = TableIn(*cell->GetRVData());
            table = inner;
        }
        return table;
    }
    // New, the changes not saved; the box that asked gives the keyboard back to the window.
    void StartAnew()
    {
        dialogs.AnswerNext(qv::mrNo);
        ClickToolButtonOf(window.framePublic->rvActionNew1);
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    }
    // Where the caret of the editor that has the keyboard stands in the window (it blinks).
    QRect CaretInWindow()
    {
        auto* editor = dynamic_cast<TCustomZozaRizaEdit*>(Focus());
        if (!editor)
            return {};
        const qv::TRect& caret = qv::Caret::Current().Rect;
        const QPoint at = editor->viewport()->mapTo(&window, QPoint(caret.Left, caret.Top));
        return QRect(at, QSize(caret.Right - caret.Left, caret.Bottom - caret.Top)).adjusted(-2, -2, 2, 2);
    }
    // The window as it stands, that rectangle painted over.
    QImage ScreenWithout(const QRect& rect)
    {
        QImage picture = Screen();
        QPainter painter(&picture);
        painter.fillRect(rect, Qt::white);
        return picture;
    }
    // The cell editors open, the publication's outermost.
    int OpenCellEditors()
    {
        int open = 0;
        for (TCustomZozaRizaEdit* e = Editor().InplaceEditEditor(); e; e = e->InplaceEditEditor())
            ++open;
        return open;
    }
};

// RTF of a table of rows x cols cells `twips` wide, each holding the text.
std::string TableRtf(int rows, int cols, int twips, const char* text)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    for (int r = 0; r < rows; ++r) {
        rtf += "\\trowd";
        for (int c = 0; c < cols; ++c)
            rtf += "\\cellx" + std::to_string(twips * (c + 1));
        for (int c = 0; c < cols; ++c)
            rtf += std::string("\\pard\\intbl ") + text + "\\cell";
        rtf += "\\row";
    }
    return rtf + "\\pard\\par}";
}

} // namespace

// Tables three deep, made by Insert Table and typing or by Paste RTF of tables (wider than the
// window or not) into cells, then cells split (1x4, 3x2, 9x3) in the nested tables, a range of cells
// copied and pasted as RTF into a cell: Delete Columns over two cells of the table three deep,
// its Undo and its Redo, with the caret left in that table or clicked into it before the undo,
// and with a fourth table in the third. After every step the layout, with its cell editors
// open, is that of a full format.
TEST_F(UserNestedTables, DeleteColumnsThreeDeepAndItsUndoAreLaidOutAsAFullFormat)
{
    struct Case {
        const char* name;
        bool pasted;
        bool split;
        bool clickBeforeUndo;
        bool fourth;
    };
    const Case cases[] = {
        {"typed", false, false, false, false},
        {"pasted wide", true, false, false, false},
        {"typed, cells split", false, true, false, false},
        {"pasted, cells split", true, true, false, false},
        {"pasted, cells split, clicked before Undo", true, true, true, false},
        {"typed, a fourth table", false, false, false, true},
        {"pasted wide, a fourth table", true, false, true, true},
        {"pasted, cells split, a fourth table", true, true, false, true},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            StartAnew();
        }
        first = false;
        OpenPublication();
        if (c.pasted) {
            // Wider than the window, or (where cells are split) within it, so that the user
            // reaches every cell split with the mouse.
            const bool wide = !c.split;
            CopyRtf(TableRtf(2, 2, wide ? 12000 : 7000, "outer"));
            Press(Qt::Key_V, Qt::ControlModifier);
            ClickCell(1, 0, 0);
            CopyRtf(TableRtf(2, 2, wide ? 9000 : 3000, "middle"));
            PasteRtf();
            ClickCell(2, 0, 0);
            CopyRtf(TableRtf(2, 3, wide ? 5000 : 1200, "inner one two"));
            PasteRtf();
        } else {
            InsertTable(2, 2);
            Type("outer");
            InsertTable(2, 2);
            Type("middle");
            InsertTable(2, 3);
            Type("inner one two three four");
        }
        ASSERT_NE(TableAtDepth(3), nullptr);
        if (c.split) {
            ClickCell(2, 1, 1);
            SplitCells(1, 4);
            ClickCell(3, 1, 2);
            SplitCells(3, 2);
            ClickCell(2, 1, 0);
            SplitCells(9, 3);
            ASSERT_EQ(TableAtDepth(2)->ColCount(), 2 + 3 + 2);
            ASSERT_EQ(TableAtDepth(2)->RowCount(), 1 + 9);
            ASSERT_EQ(TableAtDepth(3)->ColCount(), 3 + 1);
            ASSERT_EQ(TableAtDepth(3)->RowCount(), 1 + 3);
            // Two cells of the table three deep copied and pasted as RTF into the last cell of
            // the first row of the table two deep.
            TRVTableItemInfo& inner = *TableAtDepth(3);
            DragAcross(CentreOf(inner, 1, 0), CentreOf(inner, 1, 1));
            Press(Qt::Key_C, Qt::ControlModifier);
            TRVTableItemInfo& middle = *TableAtDepth(2);
            int last = middle.ColCount() - 1;
            while (last > 0 && !middle.GetCell(0, last))
                --last;
            ClickCell(2, 0, last);
            PasteRtf();
        }
        if (c.fourth) {
            ClickCell(3, 0, 1);
            if (c.pasted) {
                CopyRtf(TableRtf(2, 2, 4000, "deepest"));
                PasteRtf();
            } else {
                InsertTable(2, 2);
                Type("deepest words here");
            }
        }
        ExpectTheLayoutOfAFullFormat("made");
        TRVTableItemInfo* inner = TableAtDepth(3);
        ASSERT_NE(inner, nullptr);
        const int columns = inner->ColCount();
        DragAcross(CentreOf(*inner, 0, 0), CentreOf(*inner, 0, 1));
        ClickToolButtonOf(window.framePublic->rvActionTableDeleteCols1);
        ASSERT_NE(TableAtDepth(3), nullptr);
        EXPECT_LT(TableAtDepth(3)->ColCount(), columns);
        ExpectTheLayoutOfAFullFormat("Delete Columns");
        if (c.clickBeforeUndo)
            ClickCell(3, 0, 0);
        Press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_NE(TableAtDepth(3), nullptr);
        EXPECT_EQ(TableAtDepth(3)->ColCount(), columns);
        ExpectTheLayoutOfAFullFormat("Undo");
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ExpectTheLayoutOfAFullFormat("Redo");
        if (HasFailure())
            return;
    }
}

// Table Properties of the innermost of tables one, two and three deep, the caret in its first
// cell (three cell editors open at three deep): a table width, a cell padding, a spacing or a
// cell's width typed in and OK, then Undo and Redo. After each the layout is that of a full
// format.
TEST_F(UserNestedTables, TablePropertiesWithCellEditorsOpenAndItsUndoAreLaidOutAsAFullFormat)
{
    enum Property { TableWidth, Padding, Spacing, CellWidth };
    const char* names[] = {"table width", "cell padding", "cell spacing", "cell width"};
    bool first = true;
    for (const bool pasted : {false, true})
        for (const int depth : {1, 2, 3})
            for (const Property property : {TableWidth, Padding, Spacing, CellWidth}) {
                SCOPED_TRACE(std::string(pasted ? "pasted wide, " : "typed, ") + std::to_string(depth) + " deep, "
                    + names[property]);
                if (!first) {
                    StartAnew();
                }
                first = false;
                OpenPublication();
                for (int level = 0; level < depth; ++level) {
                    if (pasted) {
                        CopyRtf(TableRtf(2, 2, 9000 - 1500 * level, "cell words"));
                        if (level == 0)
                            Press(Qt::Key_V, Qt::ControlModifier);
                        else
                            PasteRtf();
                        ClickCell(level + 1, 0, 0);
                    } else {
                        InsertTable(2, 2);
                        Type("cell words");
                    }
                }
                EXPECT_EQ(OpenCellEditors(), depth);
                ExpectTheLayoutOfAFullFormat("made");
                WhenModal([property](QWidget& dialog) {
                    auto& properties = dynamic_cast<TfrmRVItemProp&>(dialog);
                    TRVSpinEdit* fields[]
                        = {properties.seTableWidth, properties.seCellPadding, properties.seCellSpacing, properties.seCellBestWidth};
                    const char* values[] = {"1500", "20", "10", "300"};
                    if (property == CellWidth) {
                        QTabBar* tabs = properties.pc->tabBar();
                        Click(tabs, tabs->tabRect(properties.pc->indexOf(properties.tsCells)).center());
                        if (!properties.cbCellWidth->isChecked())
                            Click(properties.cbCellWidth);
                    }
                    Click(fields[property]);
                    Press(Qt::Key_A, Qt::ControlModifier);
                    Type(values[property]);
                    Click(properties.btnOk);
                });
                window.framePublic->rvActionTableProperties1->trigger();
                Settle();
                ExpectTheLayoutOfAFullFormat("Table Properties");
                Press(Qt::Key_Z, Qt::ControlModifier);
                ExpectTheLayoutOfAFullFormat("Undo");
                Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                ExpectTheLayoutOfAFullFormat("Redo");
                if (HasFailure())
                    return;
            }
}

// Tables nested 8, 9 and 10 deep, made by Insert Table (2 x 2, words typed in three cells) with
// the caret left in the first cell of each: Paste RTF of a table 1,600 pixels wide into the
// innermost cell, every cell editor open, widens every table around it. The layout is that of a
// full format, and the window shows what a repaint of it shows: each cell editor, resized by
// every level laid out again, is painted at its new size.
TEST_F(UserNestedTables, APasteTenTablesDeepIsLaidOutAsAFullFormatAndShown)
{
    bool first = true;
    for (const int depth : {8, 9, 10}) {
        SCOPED_TRACE(std::to_string(depth) + " deep");
        if (!first) {
            StartAnew();
        }
        first = false;
        OpenPublication();
        for (int level = 0; level < depth; ++level) {
            InsertTable(2, 2);
            for (int k = 0; k < 3; ++k) {
                Press(Qt::Key_Tab);
                Type("word two");
            }
            for (int k = 0; k < 3; ++k)
                Press(Qt::Key_Tab, Qt::ShiftModifier);
        }
        ASSERT_EQ(OpenCellEditors(), depth);
        ASSERT_NE(TableAtDepth(depth), nullptr);
        CopyRtf(TableRtf(2, 2, 12000, "pasted"));
        PasteRtf();
        ASSERT_NE(TableAtDepth(depth + 1), nullptr) << "nothing pasted";
        EXPECT_EQ(OpenCellEditors(), depth);
        ExpectTheLayoutOfAFullFormat("pasted");
        const QRect caret = CaretInWindow();
        const QImage shown = ScreenWithout(caret);
        for (TCustomZozaRizaEdit* e = &Editor(); e; e = e->InplaceEditEditor())
            e->Invalidate();
        Settle();
        EXPECT_TRUE(ScreenWithout(caret) == shown) << "the window shows another picture than a repaint of it";
        if (HasFailure())
            return;
    }
}
