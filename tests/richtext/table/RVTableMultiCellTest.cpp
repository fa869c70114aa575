// Style operations applied to the selected cells of a table: each cell's contents changed through
// a temporal editor, all of them one undoable action; refused cells and failures.
#include "RVTableEditorFixture.h"

#include "richtext/table/RVTableUndo.h"

#include <QApplication>

namespace {

// The text style of each cell's first item, row by row ("0 0 1 / ...").
std::string CellStyles(TRVTableItemInfo& table)
{
    // A space goes before each number, so the text starts with one: two rows of two read " 1 0 / 1
    // 1". Cells are used unchecked, so the table must have no merged cells, whose covered
    // positions hold none, and each cell needs at least one item.
    std::string result;
    for (int r = 0; r < table.RowCount(); ++r) {
        if (r)
            result += " /";
        for (int c = 0; c < table.ColCount(); ++c)
            result += " " + std::to_string(table.GetCell(r, c)->GetItemStyle(0));
    }
    return result;
}

std::string CellParas(TRVTableItemInfo& table)
{
    std::string result;
    for (int r = 0; r < table.RowCount(); ++r) {
        if (r)
            result += " /";
        for (int c = 0; c < table.ColCount(); ++c)
            result += " " + std::to_string(table.GetCell(r, c)->GetItemPara(0));
    }
    return result;
}

// The multi-cell record of the last undo action; nullptr when it holds none.
TRVUndoMultiCellsModify* MultiCellRecord(TableEditor& f)
{
    // The record found belongs to its action in the undo list and can be used as long as that
    // action stays there. After a failed undo it does, and the tests below go on using it; after a
    // complete one the pointer must not be followed.
    TRVUndoInfos* action = f.Data().FUndoList->Last();
    if (!action)
        return nullptr;
    for (auto& record : action->Records)
        if (auto* multi = dynamic_cast<TRVUndoMultiCellsModify*>(record.get()))
            return multi;
    return nullptr;
}

bool TemporalEditorLeft()
{
    // The editor that a cell's contents pass through is a top-level widget known by its object
    // name. The tests look for it after success and after an exception, since both ways out have
    // to destroy it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "TRVTableTemporalEditor")
            return true;
    return false;
}

}

TEST(RVTableMultiCell, EachOperationOnTheSelectedCellsIsOneUndoStep)
{
    // Each case names an operation, the way to read its effect and the text expected afterwards.
    // The loop makes a new editor for each, so an event handler set by one case cannot reach the
    // next.
    struct Case {
        const char* name;
        std::function<void(TableEditor&)> apply;
        std::function<std::string(TRVTableItemInfo&)> read;
        const char* expected;
    };
    const Case cases[] = {
        {"text style", [](TableEditor& f) { f.editor.ApplyTextStyle(tsBold); }, CellStyles, " 1 1 1 / 0 0 0"},
        {"text style conversion",
            [](TableEditor& f) {
                // The number given to ApplyStyleConversion arrives here as userData, and the
                // handler returns it as the new style. The cells selected therefore end with
                // tsUnicode, which reads as 2.
                f.editor.OnStyleConversion = [](TCustomZozaRizaEdit&, int, int userData, bool, int& newStyleNo) {
                    newStyleNo = userData;
                };
                f.editor.ApplyStyleConversion(tsUnicode);
            },
            CellStyles, " 2 2 2 / 0 0 0"},
        {"paragraph style", [](TableEditor& f) { f.editor.ApplyParaStyle(psTwo); }, CellParas, " 2 2 2 / 0 0 0"},
        {"paragraph style conversion",
            [](TableEditor& f) {
                f.editor.OnParaStyleConversion = [](TCustomZozaRizaEdit&, int, int userData, bool, int& newStyleNo) {
                    newStyleNo = userData;
                };
                f.editor.ApplyParaStyleConversion(psOne);
            },
            CellParas, " 1 1 1 / 0 0 0"},
        {"text style through the table's own call",
            [](TableEditor& f) { f.Table().ApplyToCells(1, tsBold, true); }, CellStyles, " 1 1 1 / 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        TRVTableItemInfo& table = f.Start(2, 3);
        // Select takes a row and a column, then how many further rows and columns the selection
        // covers. This one is row 0 from column 0 to 2, three cells; the second row is left out
        // and has to keep reading 0 0 0.
        table.Select(0, 0, 0, 2);
        const std::string before = f.RVF();
        const std::string readBefore = c.read(table);
        c.apply(f);
        f.ExpectSound();
        EXPECT_EQ(c.read(table), c.expected);
        EXPECT_FALSE(TemporalEditorLeft());
        ASSERT_EQ(f.Actions(), 1);
        EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
        TRVUndoMultiCellsModify* record = MultiCellRecord(f);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Cols, (std::vector<int>{0, 1, 2}));
        const std::string after = f.RVF();
        // Undo has to bring back the saved text of the whole document, not just the styles. The
        // second Undo, after the Redo, shows that redoing leaves a step that can be taken back in
        // its turn.
        f.editor.Undo();
        EXPECT_EQ(c.read(table), readBefore);
        EXPECT_EQ(f.RVF(), before);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        f.editor.Redo();
        EXPECT_EQ(c.read(table), c.expected);
        EXPECT_EQ(f.RVF(), after);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), before);
    }
}

TEST(RVTableMultiCell, ACellThatRefusesEditingKeepsItsStyleAndIsNotRecorded)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    std::vector<std::pair<int, int>> asked;
    table.OnCellEditing = [&](TRVTableItemInfo&, int row, int col, bool automatic, bool& allow) {
        EXPECT_TRUE(automatic);
        asked.emplace_back(row, col);
        allow = !(row == 0 && col == 1);
    };
    table.Select(0, 0, 1, 1);
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(CellStyles(table), " 1 0 / 1 1");
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    TRVUndoMultiCellsModify* record = MultiCellRecord(f);
    ASSERT_TRUE(record);
    // Rows, Cols and Counts run in parallel, one entry for each changed cell. Read together they
    // name (0, 0), (1, 0) and (1, 1); the refused cell (0, 1) was asked but has no entry.
    EXPECT_EQ(record->Rows, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(record->Cols, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(record->Counts, (std::vector<int>{1, 1, 1}));
    // Every cell refusing: nothing changes and nothing is left to undo.
    f.editor.ClearUndo();
    table.OnCellEditing = [](TRVTableItemInfo&, int, int, bool, bool& allow) { allow = false; };
    table.Select(0, 0, 1, 1);
    f.editor.ApplyTextStyle(tsUnicode);
    EXPECT_EQ(CellStyles(table), " 1 0 / 1 1");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST(RVTableMultiCell, AFailureLeavesEveryCellsItemsInPlace)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 3);
    // Cell (0, 1) holds text of a style whose conversion fails.
    TRVTableCellData& failing = *table.GetCell(0, 1);
    failing.Clear();
    failing.AddTextA("x", tsNoAutoSwitch, 0);
    f.editor.Format();
    const std::string before = f.RVF();
    // The cells are converted in order: (0, 0) becomes bold, the handler throws at the text in (0,
    // 1), and (0, 2) is not reached. The 0 passed as user data plays no part, since this handler
    // picks the style itself.
    f.editor.OnStyleConversion = [](TCustomZozaRizaEdit&, int styleNo, int, bool appliedToText, int& newStyleNo) {
        if (appliedToText && styleNo == tsNoAutoSwitch)
            throw EZozaRizaError("conversion failed");
        newStyleNo = tsBold;
    };
    table.Select(0, 0, 0, 2);
    EXPECT_THROW(f.editor.ApplyStyleConversion(0), EZozaRizaError);
    EXPECT_FALSE(TemporalEditorLeft());
    // The first cell was converted, the failing one and the last keep their items.
    EXPECT_EQ(table.GetCell(0, 0)->GetItemTextA(0), "00");
    EXPECT_EQ(table.GetCell(0, 0)->GetItemStyle(0), tsBold);
    ASSERT_EQ(failing.GetItemCount(), 1);
    EXPECT_EQ(failing.GetItemTextA(0), "x");
    EXPECT_EQ(table.GetCell(0, 2)->GetItemTextA(0), "02");
    EXPECT_EQ(table.GetCell(0, 2)->GetItemStyle(0), 0);
    f.ExpectSound();
    // The document is whole: it formats, and the converted cell is undone.
    f.editor.Format();
    // Although the operation ended in an exception, the cell converted before it has been
    // recorded. Without that its new style could not be taken back.
    EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
}

TEST(RVTableMultiCell, ATableInASelectedCellIsConvertedAndUndoneWithIt)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(1, 2);
    TRVTableCellData& outer = *table.GetCell(0, 1);
    // The test reads through this one pointer before the change, after it and after the undo. That
    // works only as long as the cell's items are handed on and returned as the same objects, not
    // replaced by copies.
    TRVTableItemInfo* nested = &AddNestedTable(outer, 1, 2);
    nested->GetCell(0, 0)->Clear();
    nested->GetCell(0, 0)->AddTextA("in", 0, 0);
    f.editor.Format();
    f.editor.ClearUndo();
    const std::string before = f.RVF();
    table.Select(0, 0, 0, 1);
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(table.GetCell(0, 0)->GetItemStyle(0), tsBold);
    EXPECT_EQ(nested->GetCell(0, 0)->GetItemStyle(0), tsBold);
    // While its cell is being changed, the nested table passes through the temporal editor. Back
    // in the cell, it must name the cell as its host document again.
    EXPECT_EQ(nested->CellGrid->HostDocument, &outer);
    const std::string after = f.RVF();
    EXPECT_EQ(f.Actions(), 1);
    f.editor.Undo();
    EXPECT_EQ(nested->GetCell(0, 0)->GetItemStyle(0), 0);
    EXPECT_EQ(f.RVF(), before);
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), after);
}

TEST(RVTableMultiCell, ClearingTheSelectedCellsAsksTheEditorAndTellsTheChange)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    int changes = 0;
    f.editor.OnChange = [&](TCustomZozaRizaEdit&) { ++changes; };
    const std::string before = f.RVF();
    f.editor.SetReadOnlyQuietly(true);
    table.Select(0, 0, 0, 1);
    // Called on a read-only editor, this must change nothing and record nothing. The selection is
    // kept, so the same call clears both cells once the editor is writable, and tells of one
    // change for the two.
    table.DeletePartiallySelected();
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    f.editor.SetReadOnlyQuietly(false);
    f.editor.Modified = false;
    table.DeletePartiallySelected();
    EXPECT_EQ(table.GetCell(0, 1)->GetItemTextA(0), "");
    EXPECT_EQ(table.GetCell(1, 1)->GetItemTextA(0), "11");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(f.editor.Modified);
    // A selected cell holding an item that may not be deleted keeps the command off.
    auto picture = std::make_unique<TRVGraphicItemInfo>(table.GetCell(1, 0));
    // This has to be set before the item is added, as the move hands the picture to the cell and
    // leaves the local pointer empty.
    picture->Unremovable = true;
    table.GetCell(1, 0)->AddItem("", std::move(picture));
    // Row 1, columns 0 and 1: a single item that may not go is enough to refuse the whole
    // selection. With (1, 1) selected alone the picture is outside it and the command is on again.
    table.Select(1, 0, 0, 1);
    EXPECT_FALSE(table.CanDeletePartiallySelected());
    table.Select(1, 1, 0, 0);
    EXPECT_TRUE(table.CanDeletePartiallySelected());
}

namespace {

// A one-row table of three cells made bold at once: one multi-cell step whose undo the tests
// break. `before` is the document before the step.
struct BoldedRow {
    BoldedRow()
        : table(f.Start(1, 3))
        , before(f.RVF())
    {
        table.Select(0, 0, 0, 2);
        f.editor.ApplyTextStyle(tsBold);
    }
    // The order of these members matters, since they are initialised as declared: the editor
    // first, then the table it makes, then the text of the document. The constructor's body makes
    // the cells bold after that, so `before` holds the plain styles.
    TableEditor f;
    TRVTableItemInfo& table;
    const std::string before;
};

// A record whose undo fails.
struct FailingRecord : TRVUndoInfo {
    FailingRecord()
        : TRVUndoInfo(rvurkModifyItem)
    {
    }
    void Undo(TRVEditRVData&) override { throw EZozaRizaError("undo failed"); }
};

}

TEST(RVTableMultiCell, AFailingUndoLeavesTheItemsInTheirCellsAndTheRestToUndo)
{
    BoldedRow bolded;
    TableEditor& f = bolded.f;
    TRVTableItemInfo& table = bolded.table;
    const std::string& before = bolded.before;
    TRVUndoMultiCellsModify* record = MultiCellRecord(f);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->UndoList->Count(), 3);
    // The action the second cell gave fails when it is undone.
    TRVUndoInfos& second = *record->UndoList->Get(1);
    // Placed last, the failing record stops the undo of its action before the cell's own change is
    // taken back, which is why the second cell still reads bold below. The first cell has been
    // undone by then and the third is not reached.
    second.Records.push_back(std::make_unique<FailingRecord>());
    second.Records.back()->List = record->UndoList.get();
    EXPECT_THROW(f.editor.Undo(), EZozaRizaError);
    EXPECT_FALSE(TemporalEditorLeft());
    EXPECT_EQ(CellStyles(table), " 0 1 1");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(table.GetCell(0, c)->GetItemTextA(0), "0" + std::to_string(c));
    // What was not undone stays in the record, first cell first.
    EXPECT_EQ(record->Cols, (std::vector<int>{1, 2}));
    ASSERT_EQ(record->UndoList->Count(), 2);
    // The first cell's action has left the list, so index 0 is now the second cell's. With the
    // failing record taken off its end, another Undo finishes the two remaining cells, and both
    // undos together restore the document.
    record->UndoList->Get(0)->Records.pop_back();
    f.editor.Format();
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
}

namespace {

// A record of a typing run whose undo takes back nothing: its action never leaves the list.
struct StuckTypingRecord : TRVUndoTypingInfo {
    StuckTypingRecord()
        : TRVUndoTypingInfo(0, 1, false)
    {
    }
    void Undo(TRVEditRVData&) override { }
};

}

TEST(RVTableMultiCell, AnActionThatNeverLeavesFailsTheUndoInsteadOfHanging)
{
    BoldedRow bolded;
    TableEditor& f = bolded.f;
    TRVTableItemInfo& table = bolded.table;
    const std::string& before = bolded.before;
    TRVUndoMultiCellsModify* record = MultiCellRecord(f);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->UndoList->Count(), 3);
    // The action the second cell gave begins with a typing run that is never taken back.
    TRVUndoInfos& second = *record->UndoList->Get(1);
    // Here the extra record goes to the front, so the action begins with it, and it is later
    // removed from the front again.
    second.Records.insert(second.Records.begin(), std::make_unique<StuckTypingRecord>());
    second.Records.front()->List = record->UndoList.get();
    // An undo that repeats until the action has gone would run for ever on this record. It has to
    // notice that nothing moves on and throw.
    EXPECT_THROW(f.editor.Undo(), EZozaRizaError);
    EXPECT_FALSE(TemporalEditorLeft());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(table.GetCell(0, c)->GetItemTextA(0), "0" + std::to_string(c));
    // The third cell comes after the stuck one and must not have been touched. The second cell's
    // style is left unchecked at this point; the final comparison covers it.
    EXPECT_EQ(table.GetCell(0, 2)->GetItemStyle(0), tsBold);
    // The action stays in the record with the cells after it.
    EXPECT_EQ(record->Cols, (std::vector<int>{1, 2}));
    ASSERT_EQ(record->UndoList->Count(), 2);
    TRVUndoInfos& stuck = *record->UndoList->Get(0);
    stuck.Records.erase(stuck.Records.begin());
    f.editor.Format();
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
}
