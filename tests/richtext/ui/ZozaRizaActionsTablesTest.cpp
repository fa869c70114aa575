// The actions on the structure and the cells of the table at the caret: rows and columns
// inserted and deleted, cells merged and split, vertical alignment and visible borders of the
// selected cells, each one undo step.
#include "richtext/ui/ZozaRizaActions_Tables.h"
#include "richtext/ui/ZozaRizaActions_Document.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"

#include "RVALTestSupport.h"
#include "richtext/edit/RVEditSpelling.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/edit/RVEditInput.h"
#include "richtext/ui/FillColorRVFrm.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/IntegerRVFrm.h"
#include "richtext/ui/ItemPropRVFrm.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVAPopup.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/SplitRVFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// An editor with "before", a table of rows x cols whose cells hold "rc" (row and column), and
// "after"; the caret on the table.
class TableActionsTest : public MessageLanguagesTest {
protected:
    void TearDown() override
    {
        RVA_ActionsEnabled = true;
        MessageLanguagesTest::TearDown();
    }
    void MakeTable(int rows, int cols)
    {
        f.Load("before");
        std::unique_ptr<TRVTableItemInfo> made = TRVTableItemInfo::CreateWithSize(rows, cols, &f.Data());
        table = made.get();
        table->CellBorderWidth = 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TRVTableCellData* cell = table->GetCell(r, c);
                cell->Clear();
                cell->AddTextA(std::to_string(r) + std::to_string(c), 0, 0);
            }
        std::string text;
        made->Inserting(&f.Data(), text, false);
        f.Data().AddItem(text, std::move(made));
        table->Inserted(&f.Data(), 1);
        f.Data().AddText("after", 0, 0);
        f.editor.Format();
        f.editor.ClearUndo();
        f.editor.Modified = false;
        f.SetCaret(1, 0);
        start = f.RVF();
    }
    template <class Action>
    Action& Make()
    {
        return static_cast<Action&>(Bind(new Action(&owner)));
    }
    TrvAction& Bind(TrvAction* action)
    {
        action->SetControl(&f.editor);
        return *action;
    }
    // The grid row by row: each position's text, with "(rows x cols)" for a merged cell, or "-"
    // where a merged cell covers it; "no table" once the table is gone.
    std::string Shape()
    {
        if (f.Data().GetItemCount() < 2 || f.Data().GetItemStyle(1) != rvsTable)
            return "no table";
        std::string out;
        for (int r = 0; r < table->RowCount(); ++r) {
            if (r)
                out += "/";
            for (int c = 0; c < table->ColCount(); ++c) {
                if (c)
                    out += " ";
                TRVTableCellData* cell = table->GetCell(r, c);
                if (!cell) {
                    out += "-";
                    continue;
                }
                // The cell's items are in its editor's document while it is edited.
                TCustomRVData& content = *cell->GetRVData();
                out += content.GetItemCount() ? content.GetItemTextA(0) : std::string();
                for (int i = 1; i < content.GetItemCount(); ++i)
                    out += "+" + content.GetItemTextA(i);
                if (cell->RowSpan > 1 || cell->ColSpan > 1)
                    out += "(" + std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + ")";
            }
        }
        return out;
    }
    std::string Selected()
    {
        int top = 0, left = 0, cols = 0, rows = 0;
        if (!table->GetNormalizedSelectionBounds(false, top, left, cols, rows))
            return "none";
        return std::to_string(top) + "," + std::to_string(left) + " " + std::to_string(rows) + "x"
            + std::to_string(cols);
    }
    // After the change: one Undo gives back the document as it was, one Redo the change.
    void ExpectOneUndoStep(const std::string& changed)
    {
        EXPECT_TRUE(f.editor.Modified);
        ASSERT_NE(f.editor.CanUndo(), rvukNone);
        const std::string after = f.RVF();
        // With the caret left in a cell, its editor closes first, from a posted call.
        f.editor.Undo();
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(f.RVF(), start);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        f.editor.Redo();
        EXPECT_EQ(f.RVF(), after);
        EXPECT_EQ(Shape(), changed);
    }

    EditorFixture f;
    QObject owner;
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers{answers};
    TRVTableItemInfo* table = nullptr;
    std::string start;
};

template <class Action>
TrvAction* Create(QObject* owner)
{
    return new Action(owner);
}
using Factory = TrvAction* (*)(QObject*);

struct Selection {
    int Row, Col, RowOffs, ColOffs;
};

TEST_F(TableActionsTest, RowAndColumnCommandsChangeTheGridAsOneUndoStep)
{
    const struct {
        const char* name;
        Factory make;
        Selection selection;
        const char* shape;
        const char* selected;
    } cases[] = {
        {"a row above", Create<TrvActionTableInsertRowsAbove>,
            {1, 1, 0, 0}, "00 01/ /10 11", "1,0 1x2"},
        {"a row below a middle row, without asking",
            Create<TrvActionTableInsertRowsBelow>,
            {0, 0, 0, 1}, "00 01/ /10 11", "1,0 1x2"},
        {"a column left", Create<TrvActionTableInsertColLeft>,
            {0, 1, 1, 0}, "00  01/10  11", "0,1 2x1"},
        {"a column right", Create<TrvActionTableInsertColRight>,
            {1, 1, 0, 0}, "00 01 /10 11 ", "0,2 2x1"},
        {"rows", Create<TrvActionTableDeleteRows>,
            {1, 0, 0, 0}, "00 01", "none"},
        {"columns", Create<TrvActionTableDeleteCols>,
            {0, 0, 1, 0}, "01/11", "none"},
        {"all rows delete the table", Create<TrvActionTableDeleteRows>,
            {0, 1, 1, 0}, "no table", "-"},
        {"all columns delete the table",
            Create<TrvActionTableDeleteCols>, {1, 0, 0, 1},
            "no table", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(2, 2);
        TrvAction& action = Bind(c.make(&owner));
        action.Update();
        EXPECT_FALSE(action.Enabled()) << "nothing selected";
        table->Select(c.selection.Row, c.selection.Col, c.selection.RowOffs, c.selection.ColOffs);
        action.Update();
        ASSERT_TRUE(action.Enabled());
        action.Execute();
        EXPECT_EQ(Shape(), c.shape);
        if (std::string(c.selected) != "-") {
            EXPECT_EQ(Selected(), c.selected);
        }
        ExpectOneUndoStep(c.shape);
    }
    EXPECT_TRUE(answers.Shown().empty());
}

TEST_F(TableActionsTest, ARowBelowTheLastRowAsksHowMany)
{
    MakeTable(2, 2);
    auto& below = Make<TrvActionTableInsertRowsBelow>();
    table->Select(1, 0, 0, 0);
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& count = dynamic_cast<TfrmInteger&>(dialog);
        EXPECT_EQ(count.windowTitle(), "Add Rows");
        EXPECT_EQ(count.GetNumber(), 1);
        count.se->SetValue(3);
        return PressOK(dialog);
    });
    answers.AnswerNext(PressCancel);
    below.Update();
    below.Execute();
    EXPECT_EQ(Shape(), "00 01/10 11/ / / ");
    EXPECT_EQ(Selected(), "2,0 3x2");
    ExpectOneUndoStep("00 01/10 11/ / / ");

    // Cancelled: nothing changes and nothing is recorded.
    MakeTable(2, 2);
    table->Select(1, 0, 0, 1);
    below.Update();
    below.Execute();
    EXPECT_EQ(f.RVF(), start);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    EXPECT_FALSE(f.editor.Modified);

    // Without AllowMultiple the last row gets one row below it, unasked.
    below.AllowMultiple = false;
    below.Execute();
    EXPECT_EQ(Shape(), "00 01/10 11/ ");
    EXPECT_TRUE(answers.AllAnswersUsed());
}

TEST_F(TableActionsTest, MergeLeavesOneSelectedCellAndDropsRowsAndColumnsWithoutOwnCells)
{
    const struct {
        const char* name;
        int rows, cols;
        Selection selection;
        const char* shape;
        const char* selected;
    } cases[] = {
        {"2 x 2 inside 3 x 3", 3, 3, {0, 0, 1, 1}, "00+01+10+11(2x2) - 02/- - 12/20 21 22", "0,0 2x2"},
        {"two whole rows", 3, 3, {1, 0, 1, 2}, "00 01 02/10+11+12+20+21+22(1x3) - -", "1,0 1x3"},
        {"a whole 2 x 2 table", 2, 2, {1, 1, -1, -1}, "00+01+10+11", "0,0 1x1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(c.rows, c.cols);
        auto& merge = Make<TrvActionTableMergeCells>();
        table->Select(c.selection.Row, c.selection.Col, 0, 0);
        merge.Update();
        EXPECT_FALSE(merge.Enabled()) << "one cell cannot be merged";
        table->Select(c.selection.Row, c.selection.Col, c.selection.RowOffs, c.selection.ColOffs);
        merge.Update();
        ASSERT_TRUE(merge.Enabled());
        merge.Execute();
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_EQ(Selected(), c.selected);
        ExpectOneUndoStep(c.shape);
    }
}

TEST_F(TableActionsTest, SplitOffersUnmergingOnlyForSpansAndSplitsOrUnmerges)
{
    MakeTable(3, 3);
    auto& split = Make<TrvActionTableSplitCells>();
    split.Update();
    EXPECT_FALSE(split.Enabled()) << "nothing selected";
    table->Select(0, 0, 0, 1);
    split.Update();
    EXPECT_TRUE(split.Enabled()) << "a mergeable rectangle";
    table->MergeCells(0, 0, 2, 1, true);
    f.editor.ClearUndo();
    start = f.RVF();
    table->Select(0, 0, 0, 0);
    split.Update();
    ASSERT_TRUE(split.Enabled()) << "one merged cell";

    // Split the merged cell into three rows (its two columns stay merged).
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& form = dynamic_cast<TfrmRVSplit&>(dialog);
        EXPECT_FALSE(form.cbUnmergeRows->isEnabled());
        EXPECT_TRUE(form.cbUnmergeCols->isEnabled());
        EXPECT_TRUE(form.cbUnmergeCols->isChecked());
        EXPECT_TRUE(form.rbUnmerge->isEnabled());
        EXPECT_FALSE(form.cbMerge->isEnabled());
        form.seColumns->SetValue(1);
        form.seRows->SetValue(3);
        return PressOK(dialog);
    });
    split.Execute();
    EXPECT_EQ(Shape(), "00+01(1x2) - 02(3x1)/(1x2) - -/(1x2) - -/10 11 12/20 21 22");
    ExpectOneUndoStep("00+01(1x2) - 02(3x1)/(1x2) - -/(1x2) - -/10 11 12/20 21 22");
    f.editor.Undo();

    // Unmerge it.
    table->Select(0, 0, 0, 0);
    answers.AnswerNext([](TfrmRVBase& dialog) {
        dynamic_cast<TfrmRVSplit&>(dialog).rbUnmerge->setChecked(true);
        return PressOK(dialog);
    });
    split.Execute();
    EXPECT_EQ(Shape(), "00+01  02/10 11 12/20 21 22");
    ExpectOneUndoStep("00+01  02/10 11 12/20 21 22");
    f.editor.Undo();

    // Merge first, then split into two columns; cancelled, nothing happens.
    table->Select(1, 1, 1, 1);
    answers.AnswerNext(PressCancel);
    split.Execute();
    EXPECT_EQ(f.RVF(), start);
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& form = dynamic_cast<TfrmRVSplit&>(dialog);
        EXPECT_TRUE(form.cbMerge->isEnabled());
        EXPECT_FALSE(form.rbUnmerge->isEnabled());
        form.cbMerge->setChecked(true);
        form.seColumns->SetValue(2);
        form.seRows->SetValue(1);
        return PressOK(dialog);
    });
    split.Execute();
    EXPECT_EQ(Shape(), "00+01(1x2) - 02/10 11+12+21+22(2x1) (2x1)/20 - -");
    ExpectOneUndoStep("00+01(1x2) - 02/10 11+12+21+22(2x1) (2x1)/20 - -");
    EXPECT_TRUE(answers.AllAnswersUsed());
}

TEST_F(TableActionsTest, VerticalAlignmentOfTheSelectedCellsIsCheckedWhenAllHaveIt)
{
    const struct {
        Factory make;
        TRVCellVAlign value;
    } cases[] = {
        {Create<TrvActionTableCellVAlignTop>, rvcTop},
        {Create<TrvActionTableCellVAlignMiddle>, rvcMiddle},
        {Create<TrvActionTableCellVAlignBottom>, rvcBottom},
        {Create<TrvActionTableCellVAlignDefault>, rvcVDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.value));
        MakeTable(2, 2);
        // A merged first row: the covered position is no cell of its own.
        table->MergeCells(0, 0, 2, 1, true);
        const TRVCellVAlign other = c.value == rvcTop ? rvcBottom : rvcTop;
        table->GetCell(0, 0)->VAlign = other;
        table->GetCell(1, 0)->VAlign = c.value;
        table->GetCell(1, 1)->VAlign = other;
        f.editor.ClearUndo();
        start = f.RVF();
        TrvAction& action = Bind(c.make(&owner));
        table->Select(1, 0, 0, 0);
        action.Update();
        EXPECT_TRUE(action.Enabled());
        EXPECT_TRUE(action.Checked());
        table->Select(0, 0, 1, 1);
        action.Update();
        EXPECT_FALSE(action.Checked());
        action.Execute();
        for (auto [r, col] : {std::pair{0, 0}, {1, 0}, {1, 1}})
            EXPECT_EQ(table->GetCell(r, col)->VAlign, c.value) << r << col;
        action.Update();
        EXPECT_TRUE(action.Checked());
        ExpectOneUndoStep("00+01(1x2) -/10 11");
        f.editor.Undo();
        EXPECT_EQ(table->GetCell(0, 0)->VAlign, other);
    }
}

TEST_F(TableActionsTest, BorderActionsSwitchTheirSidesOfTheSelectedCells)
{
    // Visible sides as "LTRB" letters after executing on cells (0,0) and (0,1) whose sides are all
    // on; then after executing again.
    const struct {
        const char* name;
        Factory make;
        bool checkedAtStart;
        const char* first;
        const char* second;
    } cases[] = {
        {"left", Create<TrvActionTableCellLeftBorder>, true,
            "TRB", "LTRB"},
        {"right", Create<TrvActionTableCellRightBorder>, true,
            "LTB", "LTRB"},
        {"top", Create<TrvActionTableCellTopBorder>, true, "LRB",
            "LTRB"},
        {"bottom", Create<TrvActionTableCellBottomBorder>, true,
            "LTR", "LTRB"},
        {"all", Create<TrvActionTableCellAllBorders>, true, "",
            "LTRB"},
        {"none", Create<TrvActionTableCellNoBorders>, false, "",
            ""},
    };
    auto sides = [](const TRVBooleanRect& b) {
        return std::string(b.Left ? "L" : "") + (b.Top ? "T" : "") + (b.Right ? "R" : "") + (b.Bottom ? "B" : "");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(2, 2);
        TrvAction& action = Bind(c.make(&owner));
        table->Select(0, 0, 0, 1);
        action.Update();
        ASSERT_TRUE(action.Enabled());
        EXPECT_EQ(action.Checked(), c.checkedAtStart);
        action.Execute();
        EXPECT_EQ(sides(table->GetCell(0, 0)->VisibleBorders), c.first);
        EXPECT_EQ(sides(table->GetCell(0, 1)->VisibleBorders), c.first);
        EXPECT_EQ(sides(table->GetCell(1, 0)->VisibleBorders), "LTRB") << "not selected";
        ExpectOneUndoStep("00 01/10 11");
        table->Select(0, 0, 0, 1);
        action.Update();
        ASSERT_TRUE(action.Enabled());
        EXPECT_FALSE(action.Checked());
        action.Execute();
        EXPECT_EQ(sides(table->GetCell(0, 1)->VisibleBorders), c.second);
    }
}

TEST_F(TableActionsTest, BorderActionsNeedCellBordersAndASelection)
{
    MakeTable(2, 2);
    auto& left = Make<TrvActionTableCellLeftBorder>();
    auto& none = Make<TrvActionTableCellNoBorders>();
    table->Select(0, 0, 0, 0);
    left.Update();
    EXPECT_TRUE(left.Checked());
    table->ClearCellSelection();
    left.Update();
    EXPECT_FALSE(left.Enabled());
    EXPECT_FALSE(left.Checked());

    table->Select(0, 0, 0, 0);
    table->CellBorderWidth = 0;
    left.Update();
    none.Update();
    EXPECT_FALSE(left.Enabled());
    EXPECT_FALSE(left.Checked());
    EXPECT_TRUE(none.Enabled()) << "No Borders only needs cells";
    EXPECT_FALSE(none.Checked());

    // Every table action stays off while the actions are off, the grid switch excepted.
    RVA_ActionsEnabled = false;
    none.Update();
    EXPECT_FALSE(none.Enabled());
}

// The context menu at a table offers the commands that apply to the selected cells: deleting
// rows only when the selection spans every column, merging when the cells can be merged.
TEST_F(TableActionsTest, TheContextMenuAtATableFollowsTheCellSelection)
{
    QObject list;
    for (QAction* action : std::initializer_list<QAction*>{new TrvActionTableInsertRowsAbove(&list),
             new TrvActionTableInsertRowsBelow(&list), new TrvActionTableInsertColLeft(&list),
             new TrvActionTableInsertColRight(&list), new TrvActionTableDeleteRows(&list),
             new TrvActionTableDeleteCols(&list), new TrvActionFillColor(&list), new TrvActionTableMergeCells(&list),
             new TrvActionTableSplitCells(&list), new TrvActionTableProperties(&list),
             new TrvActionInsertHyperlink(&list)})
        action->setText(QString(action->metaObject()->className()).remove("TrvAction"));
    TRVAPopupMenu menu;
    menu.SetActionList(&list);
    menu.PopupComponent = &f.editor;
    auto items = [&menu] {
        menu.BuildContextMenu();
        std::string out;
        for (QAction* item : menu.actions())
            out += (out.empty() ? "" : " ") + (item->isSeparator() ? std::string("-") : item->text().toStdString());
        return out;
    };
    MakeTable(2, 2);
    EXPECT_EQ(items(), "FillColor TableSplitCells TableProperties - InsertHyperlink");
    table->Select(0, 0, 0, 1);
    EXPECT_EQ(items(), "TableInsertRowsAbove TableInsertRowsBelow - TableInsertColLeft TableInsertColRight "
                       "TableDeleteRows - FillColor TableMergeCells TableProperties - InsertHyperlink");
    table->Select(0, 1, 1, 0);
    EXPECT_EQ(items(), "TableInsertRowsAbove TableInsertRowsBelow - TableInsertColLeft TableInsertColRight "
                       "TableDeleteCols - FillColor TableMergeCells TableProperties - InsertHyperlink");
    table->Select(1, 1, 0, 0);
    EXPECT_EQ(items(), "TableInsertRowsAbove TableInsertRowsBelow - TableInsertColLeft TableInsertColRight - "
                       "FillColor TableSplitCells TableProperties - InsertHyperlink");
}

// Fill Color at a table: with the table itself current it offers text, paragraph and table with
// the table chosen and its colour preset; with cells selected also the cells, chosen. Either
// change is an undo step of its own.
TEST_F(TableActionsTest, FillColorAtATableOffersAndColoursTheTableOrTheSelectedCells)
{
    const qv::TColor red = qv::RGB(255, 0, 0), blue = qv::RGB(0, 0, 255);
    for (bool cells : {false, true}) {
        SCOPED_TRACE(cells ? "cells selected" : "the table current");
        MakeTable(2, 2);
        table->Color = blue;
        table->GetCell(0, 0)->Color = red;
        table->GetCell(0, 1)->Color = red;
        const std::string coloured = f.RVF();
        // An earlier change the colour must not join.
        f.SetCaret(0, 7);
        f.editor.InsertText("!", false);
        const std::string typed = f.RVF();
        f.SetCaret(1, 0);
        if (cells)
            table->Select(0, 0, 0, 1);
        auto& fill = Make<TrvActionFillColor>();
        answers.AnswerNext([cells, red, blue](TfrmRVBase& dialog) {
            auto& form = dynamic_cast<TfrmRVFillColor&>(dialog);
            EXPECT_EQ(form.cmb->count(), cells ? 4 : 3);
            EXPECT_EQ(form.SelectedTarget(), cells ? rvfctCell : rvfctTable);
            EXPECT_FALSE(form.ColorUndefined);
            EXPECT_EQ(form.Color, cells ? red : blue);
            form.SetColor(qv::RGB(0, 255, 0));
            return int(qv::mrOk);
        });
        fill.Execute();
        ASSERT_TRUE(answers.AllAnswersUsed());
        if (cells) {
            EXPECT_EQ(table->GetCell(0, 0)->Color, qv::RGB(0, 255, 0));
            EXPECT_EQ(table->GetCell(0, 1)->Color, qv::RGB(0, 255, 0));
            EXPECT_EQ(table->GetCell(1, 0)->Color, qv::clNone);
            EXPECT_EQ(table->Color, blue);
        } else {
            EXPECT_EQ(table->Color, qv::RGB(0, 255, 0));
        }
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), typed);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), coloured);
    }
}

// Insert Table, Insert Row Below, a fill colour for the new row's second cell in Table
// Properties, then Ctrl+Z twice and Ctrl+Shift+Z twice: the row comes back with the colour in
// that cell. The redone row is made of new cells, which the colour's records find by their row
// and column.
TEST_F(TableActionsTest, TablePropertiesColouringACellOfANewRowIsRedoneWithTheRow)
{
    f.Load("");
    auto& insert = Make<TrvActionInsertTable>();
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& size = dynamic_cast<TfrmInsTable&>(dialog);
        size.SetRows(2);
        size.SetColumns(2);
        return PressOK(dialog);
    });
    insert.Execute();
    for (int i = 0; i < f.Data().GetItemCount() && !table; ++i)
        table = dynamic_cast<TRVTableItemInfo*>(f.Data().GetItem(i));
    ASSERT_NE(table, nullptr);
    std::vector<std::string> states{f.RVF()};
    auto& below = Make<TrvActionTableInsertRowsBelow>();
    below.Update();
    below.Execute();
    ASSERT_EQ(table->RowCount(), 3);
    EXPECT_EQ(Selected(), "1,0 1x2") << "the new row is selected";
    states.push_back(f.RVF());
    table->Select(1, 1, 0, 0);
    auto& properties = Make<TrvActionTableProperties>();
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& form = dynamic_cast<TfrmRVItemProp&>(dialog);
        EXPECT_TRUE(form.GetTabSheetVisible(form.tsCells));
        form.cmbCellColor->SetChosenColor(qv::clYellow);
        return PressOK(dialog);
    });
    properties.Update();
    properties.Execute();
    ASSERT_TRUE(answers.AllAnswersUsed());
    const auto rowColours = [this](int row) {
        return std::to_string(table->GetCell(row, 0)->Color) + " " + std::to_string(table->GetCell(row, 1)->Color);
    };
    const std::string coloured = std::to_string(qv::clNone) + " " + std::to_string(qv::clYellow);
    EXPECT_EQ(rowColours(1), coloured);
    states.push_back(f.RVF());

    const auto key = [this](Qt::KeyboardModifiers modifiers) {
        QWidget* focused = QApplication::focusWidget();
        edit_input::Key(focused ? *focused : static_cast<QWidget&>(f.editor), Qt::Key_Z, modifiers, "\x1a");
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    key(Qt::ControlModifier);
    EXPECT_EQ(f.RVF(), states[1]);
    key(Qt::ControlModifier);
    EXPECT_EQ(f.RVF(), states[0]);
    key(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.RVF(), states[1]);
    key(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.RVF(), states[2]);
    EXPECT_EQ(rowColours(1), coloured);
}

TEST(TableActionsSpelling, ACommandThatChangesNothingLetsLiveSpellingGoOn)
{
    // A cell selected in a table after "teh one wrold two": selecting the table, or a cell
    // command whose dialog is cancelled, changes nothing, and the live spelling the command's change
    // check stopped reads the text on.
    struct Case {
        const char* name;
        Factory make;
        bool cancelsDialog;
    };
    const Case cases[] = {
        {"Select Table", Create<TrvActionTableSelectTable>, false},
        {"Split Cells cancelled", Create<TrvActionTableSplitCells>, true},
        {"Table Properties cancelled", Create<TrvActionTableProperties>, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRVDialogs answers;
        ScopedDialogAnswerer useAnswers{answers};
        SpellingEditor f;
        f.Load("teh one wrold two");
        std::unique_ptr<TRVTableItemInfo> table = TRVTableItemInfo::CreateWithSize(2, 2, &f.Data());
        TRVTableItemInfo& inserted = *table;
        std::string text;
        table->Inserting(&f.Data(), text, false);
        f.Data().AddItem(text, std::move(table));
        inserted.Inserted(&f.Data(), 1);
        f.editor.Format();
        f.SetCaret(1, 0);
        inserted.Select(0, 0, 0, 0);
        f.StartInsideFirstItem();
        if (c.cancelsDialog)
            answers.AnswerNext(PressCancel);
        QObject owner;
        TrvAction& action = *c.make(&owner);
        action.SetControl(&f.editor);
        action.Execute();
        EXPECT_TRUE(answers.AllAnswersUsed());
        f.ExpectReadOnUnmodified();
    }
}

}

namespace {

// An editor with "after", the tool bar's Insert Table and Table Properties bound to it, keys sent
// to the widget that has the focus (the open cell editor), and the layout compared with a full
// format of the document.
struct NestedTablesTest : MessageLanguagesTest {
    void Pump()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The widget that has the keyboard focus; while no window is active (after a dialog, without
    // a window manager to activate the editor's window again), the focus widget of the editor's
    // window, which its keys still reach.
    QWidget& Focused()
    {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            focused = f.editor.window()->focusWidget();
        return focused ? *focused : static_cast<QWidget&>(f.editor);
    }
    void Key(int key, const QString& text = QString())
    {
        edit_input::Key(Focused(), key, Qt::NoModifier, text);
        Pump();
    }
    void Type(const std::string& text)
    {
        edit_input::Type(Focused(), text);
        Pump();
    }
    void InsertTable(int rows, int cols)
    {
        auto* insert = new TrvActionInsertTable(&owner);
        insert->SetControl(&f.editor);
        answers.AnswerNext([rows, cols](TfrmRVBase& dialog) {
            auto& size = dynamic_cast<TfrmInsTable&>(dialog);
            size.SetRows(rows);
            size.SetColumns(cols);
            return PressOK(dialog);
        });
        insert->Execute();
        Pump();
        ASSERT_TRUE(answers.AllAnswersUsed());
    }
    // The document's pieces are those of a copy read from its RVF and formatted whole (a full
    // format of the document itself would take the open cell editors' layouts as they stand).
    void ExpectLayoutOfAFullFormat()
    {
        EditorFixture copy;
        ASSERT_TRUE(copy.LoadRVF(f.RVF()));
        EXPECT_EQ(f.Layout(), copy.Layout());
    }

    EditorFixture f;
    QObject owner;
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers{answers};
};

} // namespace

// "after", Home, Insert Table 3x3; in its first cell Insert Table 1x2, "a", Tab, "b", Tab: the
// Tab in the nested table's last cell adds a row to it, and the outer table grows with it at once,
// so the new row does not cover "after".
TEST_F(NestedTablesTest, ARowAddedToANestedTableMakesTheOuterTableTallerAtOnce)
{
    f.Load("after");
    edit_input::Focus(f);
    Key(Qt::Key_Home);
    InsertTable(3, 3);
    InsertTable(1, 2);
    Type("a");
    Key(Qt::Key_Tab, "\t");
    Type("b");
    Key(Qt::Key_Tab, "\t");
    ASSERT_EQ(f.Dump(), "{TRVTableItemInfo}\nafter");
    ExpectLayoutOfAFullFormat();
}

// Insert Table 5x3 (its first cell edited), then Table Properties with a cell padding of 0: the
// table is laid out with the new padding at once, as a full format lays it out.
TEST_F(NestedTablesTest, ACellPaddingSetWhileACellIsEditedLaysTheTableOutAtOnce)
{
    f.Load("");
    edit_input::Focus(f);
    InsertTable(5, 3);
    auto* properties = new TrvActionTableProperties(&owner);
    properties->SetControl(&f.editor);
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& form = dynamic_cast<TfrmRVItemProp&>(dialog);
        form.seCellPadding->SetValue(0);
        return PressOK(dialog);
    });
    properties->Update();
    properties->Execute();
    Pump();
    ASSERT_TRUE(answers.AllAnswersUsed());
    ExpectLayoutOfAFullFormat();
}
