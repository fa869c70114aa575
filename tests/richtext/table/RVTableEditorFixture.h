// An editor holding a table between two paragraphs, for the tests of table changes made in an
// editor and their undo.
#pragma once

#include "../edit/RVEditTestSupport.h"

#include "richtext/table/RVTable.h"

#include <QPoint>

#include <functional>
#include <string>

// A new table of rows x cols added at the end of `cell` as a table read into it is.
inline TRVTableItemInfo& AddNestedTable(TRVTableCellData& cell, int rows, int cols)
{
    auto owned = TRVTableItemInfo::CreateWithSize(rows, cols, &cell);
    TRVTableItemInfo& nested = *owned;
    std::string text;
    owned->Inserting(&cell, text, false);
    cell.AddItem(text, std::move(owned));
    nested.Inserted(&cell, cell.GetItemCount() - 1);
    return nested;
}

struct TableEditor : EditorFixture {
    // A document "a", a table of rows x cols whose cells hold "rc", and "z" (or the two paragraphs
    // of `around`); formatted, with empty undo lists. `prepare` sets the table up before it is
    // inserted.
    TRVTableItemInfo& Start(int rows, int cols, const std::function<void(TRVTableItemInfo&)>& prepare = {},
        const std::string& around = "a\nz")
    {
        Load(around);
        auto table = TRVTableItemInfo::CreateWithSize(rows, cols, &Data());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TRVTableCellData* cell = table->CellGrid->GetRow(r)->GetCell(c);
                cell->Clear();
                cell->AddTextA(std::to_string(r) + std::to_string(c), 0, 0);
            }
        if (prepare)
            prepare(*table);
        Data().BeginUndoAction(rvukInsert, false);
        std::string text;
        bool full = false;
        Data().UndoableInsertItem(1, text, std::move(table), false, full);
        editor.Format();
        editor.ClearUndo();
        return Table();
    }
    TRVTableItemInfo& Table() { return *dynamic_cast<TRVTableItemInfo*>(Data().GetItem(1)); }
    // A client point on the border between the table's first two columns, in its first row;
    // (-1, -1) when the table has no such border.
    QPoint FirstColumnBorder()
    {
        TRVTableItemInfo& table = Table();
        int x = table.GetCell(0, 0)->Left + table.GetCell(0, 0)->Width;
        int start = 0, position = 0;
        while (table.ColumnBorderAt(x, start, position) != 1 && x < table.GetCell(0, 1)->Left)
            ++x;
        if (table.ColumnBorderAt(x, start, position) != 1)
            return {-1, -1};
        int left = 0, top = 0;
        Data().GetItemClientCoords(1, left, top);
        return QPoint(left + x, top + table.GetCell(0, 0)->BoxTop() + 3);
    }
    // Runs a change as the editor's action would, then formats; false when it raised.
    bool Do(const std::function<void(TRVTableItemInfo&)>& change)
    {
        bool ok = true;
        try {
            change(Table());
        } catch (const EZozaRizaError&) {
            ok = false;
        }
        editor.Format();
        editor.Change();
        return ok;
    }
    int Actions() { return Data().FUndoList->Count(); }
    void ExpectSound()
    {
        std::string fault;
        EXPECT_TRUE(Table().CellGrid->CheckInvariants(&fault)) << fault;
    }
};

