// Undo and redo of table changes in an editor: each structural change and cell property change
// is one action; undone all the way the document is the first one byte for byte, redone the last.
#include "RVTableEditorFixture.h"
#include "RVTableTestSupport.h"

#include "richtext/table/RVTableUndo.h"

#include <QApplication>

#include <functional>
#include <random>
#include <vector>

namespace {

// The calls posted by cell editors run and closed editors are deleted.
void PumpCellEditors()
{
    // A posted call may itself post another or schedule a deletion, so one round may not be
    // enough. The deferred deletions are sent explicitly because processEvents does not handle
    // them when called like this.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A cell stored in the grid, picked at random.
void RandomCell(TRVTableItemInfo& table, std::mt19937& random, int& row, int& col)
{
    // Positions are drawn again until one holds a cell, since covered positions hold none. The
    // table must have at least one row and one column, or the remainder would divide by zero. In a
    // sound grid the loop can always end, because nothing can cover position (0, 0). The number of
    // values drawn varies, but it is the same on each run with the same seed.
    do {
        row = static_cast<int>(random() % table.RowCount());
        col = static_cast<int>(random() % table.ColCount());
    } while (!table.GetCell(row, col));
}

}

TEST(RVTableUndo, EachOperationIsOneActionThatUndoesAndRedoesToTheByte)
{
    // The setup comes last and defaults to null so that most cases can leave it out.
    struct Case {
        const char* name;
        std::function<void(TRVTableItemInfo&)> change;
        std::function<void(TRVTableItemInfo&)> setup = nullptr;
    };
    // The changes that work on a selection make it themselves inside the same change, since Select
    // decides which cells they touch.
    const Case cases[] = {
        {"insert a column", [](TRVTableItemInfo& t) { t.InsertCols(1, 1, 1, false); }},
        {"insert two rows copying row 0", [](TRVTableItemInfo& t) { t.InsertRows(1, 2, 0, false); }},
        {"delete two rows", [](TRVTableItemInfo& t) { t.DeleteRows(0, 2, true); }},
        {"delete a column", [](TRVTableItemInfo& t) { t.DeleteCols(2, 1, true); }},
        {"merge 2 x 2", [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 2, 2, false); }},
        {"unmerge rows and columns", [](TRVTableItemInfo& t) { t.UnmergeCells(0, 0, 3, 3, true, true); },
            [](TRVTableItemInfo& t) { t.MergeCells(1, 0, 3, 2, true); }},
        {"split a cell into 3 columns",
            [](TRVTableItemInfo& t) {
                // Two zero offsets select just the cell at (1, 1); the last two arguments of
                // Select count further rows and columns, not a size.
                t.Select(1, 1, 0, 0);
                t.SplitSelectedCellsVertically(3);
            }},
        {"split a cell into 4 rows",
            [](TRVTableItemInfo& t) {
                t.Select(0, 2, 0, 0);
                t.SplitSelectedCellsHorizontally(4);
            }},
        {"clear the selected cells",
            [](TRVTableItemInfo& t) {
                // Offsets of 1 and 1 make the selection 2 x 2: rows 0 and 1, columns 0 and 1.
                t.Select(0, 0, 1, 1);
                t.DeletePartiallySelected();
            }},
        {"cell colour", [](TRVTableItemInfo& t) { t.ChangeCellColor(qv::clRed, 1, 1); }},
        {"cell width", [](TRVTableItemInfo& t) { t.ChangeCellBestWidth(-30, 0, 1); }},
        {"cell borders", [](TRVTableItemInfo& t) { t.ChangeCellVisibleBorders(false, true, false, true, 2, 0); }},
        {"cell picture file name", [](TRVTableItemInfo& t) { t.ChangeCellBackgroundImageFileName("a b.png", 2, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        f.Start(3, 3);
        if (c.setup) {
            ASSERT_TRUE(f.Do(c.setup));
            // The setup was recorded like any other change. Dropping its action lets the count of
            // 1 below speak for the change alone, and makes the state after the setup the one that
            // undo has to reach.
            f.editor.ClearUndo();
        }
        const std::string before = f.RVF();
        ASSERT_TRUE(f.Do(c.change));
        f.ExpectSound();
        const std::string after = f.RVF();
        // Without this a change that did nothing would pass the comparisons that follow.
        EXPECT_NE(after, before);
        EXPECT_EQ(f.Actions(), 1);
        EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
        // A deletion leaves the caret in a cell: its editor closes before the document undoes.
        f.editor.Undo();
        // The comparison with the first state is only valid once the pending undo has run from the
        // event loop.
        PumpCellEditors();
        f.ExpectSound();
        EXPECT_EQ(f.RVF(), before);
        f.editor.Redo();
        f.ExpectSound();
        EXPECT_EQ(f.RVF(), after);
        // A second undo after the redo shows that redoing built a record which can itself be
        // undone. Here nothing is pumped: the state must be back as soon as the call returns.
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), before);
    }
}

// The borders of the table itself and those of its cells are separate settings. Setting the former
// changes the saved document yet records nothing, so undo cannot bring them back.
TEST(RVTableUndo, TheTablesOwnBordersAreSetWithoutAnUndoStep)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    const std::string before = f.RVF();
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) {
        TRVBooleanRect sides(true);
        sides.Top = false;
        t.SetVisibleBorders(sides);
    }));
    EXPECT_FALSE(table.VisibleBorders.Top);
    // The corner cell touches the table's top edge but keeps its own top border.
    EXPECT_TRUE(table.GetCell(0, 0)->VisibleBorders.Top);
    EXPECT_NE(f.RVF(), before);
    EXPECT_EQ(f.Actions(), 0);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST(RVTableUndo, UnchangedValuesAndRefusedMergesLeaveTheDocument)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(3, 3);
    const std::string before = f.RVF();
    // These three calls are quiet refusals, not errors: the borders are already all visible, the
    // merge would take two whole rows without the flag that allows it, and the row count is zero.
    // Their results are therefore not looked at, only the unchanged document.
    f.Do([](TRVTableItemInfo& t) { t.ChangeCellVisibleBorders(true, true, true, true, 0, 0); });
    f.Do([](TRVTableItemInfo& t) { t.MergeCells(0, 0, 3, 2, false); });
    f.Do([](TRVTableItemInfo& t) { t.InsertRows(1, 0, 0, false); });
    EXPECT_EQ(f.RVF(), before);
    // An index outside the grid is refused before anything is recorded.
    EXPECT_FALSE(f.Do([](TRVTableItemInfo& t) { t.DeleteRows(3, 1, false); }));
    // The flag that permits whole-row merges does not help here: a negative count is an error, and
    // Do reports it by returning false.
    EXPECT_FALSE(f.Do([](TRVTableItemInfo& t) { t.MergeCells(0, 0, -1, 2, true); }));
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(table.RowCount(), 3);
}

TEST(RVTableUndo, MergedCellsComeBackWithTheirItems)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(3, 3);
    // The raw pointer is kept to compare object identity later. It stays usable only because the
    // merge keeps the covered cell alive for undo instead of destroying it.
    TRVTableCellData* covered = table.GetCell(1, 1);
    f.Do([](TRVTableItemInfo& t) { t.MergeCells(0, 0, 2, 2, false); });
    // The merged cell takes one item from each of the four cells, and after the undo it is back to
    // its own one.
    EXPECT_EQ(table.GetCell(0, 0)->GetItemCount(), 4);
    f.editor.Undo();
    // The very cell object goes back, with its text.
    EXPECT_EQ(table.GetCell(1, 1), covered);
    EXPECT_EQ(covered->GetItemTextA(0), "11");
    EXPECT_EQ(table.GetCell(0, 0)->GetItemCount(), 1);
    f.ExpectSound();
}

TEST(RVTableUndo, RandomEditsUndoneAllTheWayGiveTheFirstTable)
{
    // The seeds are fixed and mt19937 gives the same sequence everywhere, so a failing run can be
    // repeated exactly.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        TableEditor f;
        f.Start(3, 4);
        const std::string first = f.RVF();
        for (int step = 0; step < 40; ++step) {
            // Kinds 4 and 5 both merge, which makes merging twice as likely as the others. Kinds
            // 13 and 14 have no case label and end in the default branch.
            const int kind = static_cast<int>(random() % 17);
            f.Do([&](TRVTableItemInfo& t) {
                const int rows = t.RowCount();
                const int cols = t.ColCount();
                int row, col;
                switch (kind) {
                case 0: {
                    // Values are drawn into locals first, so that no call has more than one
                    // random() among its arguments. C++ leaves the order in which arguments are
                    // evaluated open, and two draws in one call could make the same seed give
                    // different edits with different compilers. Keep to this when adding a kind.
                    const int copyIndex = static_cast<int>(random() % rows);
                    const int count = 1 + static_cast<int>(random() % 2);
                    // The range is 0..rows, so a row can also be added after the last one.
                    t.InsertRows(static_cast<int>(random() % (rows + 1)), count, copyIndex, false);
                    break;
                }
                case 1: {
                    const int copyIndex = static_cast<int>(random() % cols);
                    t.InsertCols(static_cast<int>(random() % (cols + 1)), 1, copyIndex, false);
                    break;
                }
                case 2:
                    // With at least 3 rows and at most 2 deleted, a row always remains. The count
                    // may run past the end, for example 2 rows from the last row, which the table
                    // cuts to what is there.
                    if (rows > 2) {
                        const int count = 1 + static_cast<int>(random() % 2);
                        t.DeleteRows(static_cast<int>(random() % rows), count, true);
                    }
                    break;
                case 3:
                    if (cols > 2)
                        t.DeleteCols(static_cast<int>(random() % cols), 1, true);
                    break;
                case 4:
                case 5: {
                    RandomCell(t, random, row, col);
                    const bool allowMergeRC = random() % 2;
                    const int rowSpan = 1 + static_cast<int>(random() % 3);
                    // The rectangle may run past the grid or cut through a merged cell. The first
                    // is clamped and the second refused without an error, so the step then leaves
                    // the table as it was.
                    t.MergeCells(row, col, 1 + static_cast<int>(random() % 3), rowSpan, allowMergeRC);
                    break;
                }
                case 6: {
                    // Both flags may come out false, in which case there is nothing to unmerge.
                    const bool unmergeCols = random() % 2;
                    t.UnmergeCells(0, 0, cols, rows, random() % 2, unmergeCols);
                    break;
                }
                case 7:
                    RandomCell(t, random, row, col);
                    // The limit keeps repeated splits from making the grid ever wider; insertions
                    // are not held to it. The cell is drawn before the test, so the same values
                    // are used up whether or not the split happens.
                    if (t.ColCount() < 12) {
                        t.Select(row, col, 0, 0);
                        t.SplitSelectedCellsVertically(2 + static_cast<int>(random() % 2));
                    }
                    break;
                case 8:
                    RandomCell(t, random, row, col);
                    if (t.RowCount() < 12) {
                        t.Select(row, col, 0, 0);
                        t.SplitSelectedCellsHorizontally(2 + static_cast<int>(random() % 2));
                    }
                    break;
                case 9:
                    RandomCell(t, random, row, col);
                    t.ChangeCellColor(static_cast<qv::TColor>(random() % 0xFFFFFF), row, col);
                    break;
                case 10:
                    RandomCell(t, random, row, col);
                    // The range -100..99 includes negative widths, zero and positive ones.
                    t.ChangeCellBestWidth(static_cast<int>(random() % 200) - 100, row, col);
                    break;
                case 11: {
                    RandomCell(t, random, row, col);
                    const bool bottom = random() % 2;
                    const bool right = random() % 2;
                    const bool top = random() % 2;
                    t.ChangeCellVisibleBorders(random() % 2, top, right, bottom, row, col);
                    break;
                }
                case 12:
                    // Properties of the whole table. A setter that changed the saved document
                    // without recording an action would make the comparison with the first
                    // document fail at the end.
                    switch (random() % 5) {
                    case 0: t.SetCellHSpacing(static_cast<int>(random() % 8)); break;
                    case 1: t.SetCellPadding(static_cast<int>(random() % 5)); break;
                    case 2: t.SetBorderColor(static_cast<qv::TColor>(random() % 0xFFFFFF)); break;
                    case 3: t.SetBestWidth(static_cast<int>(random() % 400) - 200); break;
                    default: t.SetBorderWidth(static_cast<int>(random() % 4)); break;
                    }
                    break;
                case 15:
                case 16:
                    // Typing in a cell's editor; closing it makes the typing one action.
                    RandomCell(t, random, row, col);
                    // The text below must go into this cell, so its editor has to be open first.
                    // Inside the lambda a failed ASSERT leaves only the lambda; the HasFailure
                    // check after the step is what ends the test.
                    ASSERT_TRUE(t.OpenCellEditor(-1, row, col, false, kind == 15, kind != 15, false, true));
                    // Kind 15 types within one paragraph, while kind 16 adds a line break and so a
                    // second paragraph.
                    f.editor.InsertText(kind == 15 ? "ab" : "c\nd");
                    t.DestroyInplaceEditor(true);
                    break;
                default:
                    // A style applied to a rectangle of cells.
                    RandomCell(t, random, row, col);
                    // Offsets up to cols - col - 1 keep the selection inside the grid: from column
                    // 2 of 4 only 0 or 1 is possible. The row offset below is limited in the same
                    // way.
                    const int colOffs = static_cast<int>(random() % (cols - col));
                    t.Select(row, col, static_cast<int>(random() % (rows - row)), colOffs);
                    // Only kinds 13 and 14 get here, so the other branch is kind 14.
                    if (kind == 13)
                        f.editor.ApplyTextStyle(static_cast<int>(random() % 4));
                    else
                        f.editor.ApplyParaStyle(static_cast<int>(random() % 3));
                    break;
                }
            });
            f.ExpectSound();
            // Stops at the first step that fails. Later steps would work on a damaged table and
            // bury the real cause under further failures.
            if (HasFailure())
                return;
        }
        const std::string last = f.RVF();
        // Undoing a cell's typing opens its editor, which undoes a character at a time; the
        // posted calls of the editors are pumped after each step, and the editor left open at
        // the end closes (handing its actions to the document) before the document is compared.
        for (int guard = 0; f.editor.CanUndo() != rvukNone && guard < 1000; ++guard) {
            // The guard ends the loop if undo never runs out; the check for an empty undo list
            // after the loop then reports it.
            f.editor.Undo();
            PumpCellEditors();
            f.ExpectSound();
        }
        // The table is fetched again here instead of being kept in a reference across the whole
        // run of edits and undos.
        f.Table().DestroyInplaceEditor(true);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        EXPECT_EQ(f.RVF(), first);
        // Redoing takes the same path forward, with the same pumping and closing, and has to
        // arrive at the state after the last edit.
        for (int guard = 0; f.editor.CanRedo() != rvukNone && guard < 1000; ++guard) {
            f.editor.Redo();
            PumpCellEditors();
            f.ExpectSound();
        }
        f.Table().DestroyInplaceEditor(true);
        EXPECT_EQ(f.editor.CanRedo(), rvukNone);
        EXPECT_EQ(f.RVF(), last);
    }
}

namespace {

// Everything the layout of the table and of the document around it holds: column widths and
// starts, row heights and starts, the table's size, every cell's box and content height, and the
// document's pieces.
std::vector<int> LayoutOf(TableEditor& f)
{
    TRVTableItemInfo& t = f.Table();
    const TRVTableItemFormattingInfo& fi = t.FFormattingInfo;
    std::vector<int> v;
    // Each list is preceded by its length, so that values moving from one list to the next cannot
    // make two different layouts look the same.
    for (const TRVIntegerList* list : {&fi.ColWidths, &fi.ColStarts, &fi.RowHeights, &fi.RowStarts}) {
        v.push_back(list->Count());
        v.insert(v.end(), list->Values().begin(), list->Values().end());
    }
    v.insert(v.end(), {fi.Width, fi.Height});
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c)
            if (TRVTableCellData* cell = t.GetCell(r, c))
                v.insert(v.end(), {cell->Left, cell->BoxTop(), cell->Width, cell->BoxHeight(), cell->DocumentHeight});
    // The pieces of the document around the table are included because a table that changes its
    // height must also move or resize what is drawn there.
    for (int i = 0; i < f.Data().DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& piece = *f.Data().DrawItems.GetItem(i);
        v.insert(v.end(), {piece.Left, piece.Top, piece.Width, piece.Height});
    }
    return v;
}

} // namespace

TEST(RVTableUndo, RowsLaidOutAloneMatchAWholeLayout)
{
    // Rows inserted (copying a row or not) and deleted, their undo and redo, typing that widens or
    // heightens a cell, cell heights and widths, and cells merged across rows and unmerged, in
    // random order; every few steps the layout
    // as the changes left it is compared with the whole table laid out again.
    const char* texts[] = {"a", "b\nc", "wide words here", "x"};
    for (unsigned seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        TableEditor f;
        f.Start(8, 3);
        // Gives 0..count-1, so the count must be above zero.
        auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
        // Remembers whether some cell ever spanned several rows. Otherwise the comparisons could
        // all pass without having met that case.
        bool spanned = false;
        for (int step = 0; step < 80; ++step) {
            // Kind 7 with nothing to undo, and kind 8 with nothing to redo, go on into the lambda
            // like kind 6 and end in its default branch, which sets a width.
            const int kind = pick(11);
            if (kind == 7 && f.editor.CanUndo() != rvukNone)
                f.editor.Undo();
            else if (kind == 8 && f.editor.CanRedo() != rvukNone)
                f.editor.Redo();
            else
                f.Do([&](TRVTableItemInfo& t) {
                    const int rows = t.RowCount();
                    // The two declarators are evaluated left to right, so the row is drawn before
                    // the column on every compiler.
                    const int row = pick(rows), col = pick(t.ColCount());
                    switch (kind) {
                    case 0:
                    case 1: {
                        const int copyIndex = kind == 0 ? pick(rows) : -1;
                        const int count = 1 + pick(2);
                        t.InsertRows(pick(rows + 1), count, copyIndex, false);
                        break;
                    }
                    case 2:
                        // As at most 2 rows go and at least 3 are there, the table never becomes
                        // empty. No kind adds or removes columns, so the three columns stay
                        // throughout.
                        if (rows > 2)
                            t.DeleteRows(row, 1 + pick(2), false);
                        break;
                    case 3:
                    case 4:
                        ASSERT_TRUE(t.OpenCellEditor(-1, row, col, false, false, true, false, true));
                        f.editor.InsertText(texts[pick(4)]);
                        t.DestroyInplaceEditor(true);
                        break;
                    // Heights of 0, 15 or 30, so a height can be taken away again as well as set.
                    case 5: t.ChangeCellBestHeight(pick(3) * 15, row, col); break;
                    case 9:
                        // A cell in the last row has none below to merge with. One column over two
                        // rows gives a cell that ties the heights of two rows together, the harder
                        // case for laying out rows alone.
                        if (row + 1 < rows)
                            t.MergeCells(row, col, 1, 2, false);
                        break;
                    case 10: t.UnmergeCells(0, 0, t.ColCount(), rows, true, true); break;
                    // Three draws in four set the width to 0 and only one sets 40..79, so widths
                    // stay rare and the columns often keep their sizes.
                    default: t.ChangeCellBestWidth(pick(4) == 0 ? 40 + pick(40) : 0, row, col); break;
                    }
                });
            f.ExpectSound();
            for (int r = 0; r < f.Table().RowCount(); ++r)
                for (int c = 0; c < f.Table().ColCount(); ++c)
                    if (TRVTableCellData* cell = f.Table().GetCell(r, c); cell && cell->RowSpan > 1)
                        spanned = true;
            // Compares after steps 2, 5, 8 and so on. The changes between two comparisons build on
            // each other's partial layout, so errors that add up have a chance to show.
            if (step % 3 != 2)
                continue;
            const std::vector<int> byRows = LayoutOf(f);
            // Changed followed by Format lays the whole table out afresh. The earlier vector was
            // taken before that, because the new layout overwrites the old one in place.
            f.Table().Changed();
            f.editor.Format();
            ASSERT_EQ(byRows, LayoutOf(f)) << "step " << step;
        }
        EXPECT_TRUE(spanned) << "no cell spanned rows: the steps never left the rows-alone path";
    }
}

TEST(RVTableUndo, ARowChangeFormatsOnlyItsRowsAndMovesTheRowsBelow)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(40, 2);
    TRVTableCellData& far = *table.GetCell(30, 1);
    // The version of the cell's pieces tells whether its content was laid out again: it stays the
    // same while the cell is merely moved. Row 30 lies well below all the rows changed here.
    const unsigned pieces = far.DrawItems.Version();
    const int top = far.BoxTop();
    const int height = table.FFormattingInfo.Height;
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) { t.InsertRows(5, 2, 5, false); }));
    // Two rows as high as the copied one came above: the far cell moved by them and their gaps.
    const int grown = table.FFormattingInfo.Height - height;
    EXPECT_EQ(grown, 2 * (table.FFormattingInfo.RowStarts[6] - table.FFormattingInfo.RowStarts[5]));
    EXPECT_EQ(far.BoxTop(), top + grown);
    f.editor.Undo();
    EXPECT_EQ(far.BoxTop(), top);
    EXPECT_EQ(table.FFormattingInfo.Height, height);
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) { t.DeleteRows(2, 3, false); }));
    EXPECT_LT(far.BoxTop(), top);
    f.editor.Undo();
    PumpCellEditors();
    EXPECT_EQ(far.BoxTop(), top);
    // After an insertion, a deletion and both undos the far cell still has its first pieces, so
    // none of the four laid out its content again.
    EXPECT_EQ(far.DrawItems.Version(), pieces);
    // A row holding the only cell with a width of its own lays the whole table out again as it
    // goes and as it comes back: the column's width changes.
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) { t.ChangeCellBestWidth(150, 5, 1); }));
    // The width of 150 belongs to a cell in row 5, so deleting that row must change column 1, and
    // with it the layout of each cell in that column, the far one included.
    const int widened = table.FFormattingInfo.ColWidths[1];
    unsigned before = far.DrawItems.Version();
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) { t.DeleteRows(5, 1, false); }));
    EXPECT_NE(table.FFormattingInfo.ColWidths[1], widened);
    EXPECT_NE(far.DrawItems.Version(), before);
    // Taken again after the deletion, so that the next comparison is about the undo alone and
    // cannot pass on the strength of the earlier layout.
    before = far.DrawItems.Version();
    f.editor.Undo();
    PumpCellEditors();
    EXPECT_EQ(table.FFormattingInfo.ColWidths[1], widened);
    EXPECT_NE(far.DrawItems.Version(), before);
}

TEST(RVTableUndo, RowsInsertedAndDeletedOverAndOverAreUndoneToTheFirstTable)
{
    // As a program changes the table of an editor: the item's paragraph laid out around each
    // change, then Undo. A deletion leaves a cell editor open, so the Undo after it closes that
    // editor first and runs from the event loop: until then the rows stay deleted.
    TableEditor f;
    TRVTableItemInfo& table = f.Start(8, 3);
    const std::string before = f.RVF();
    // Item 1 is the table. The width that BeginItemModify works with is handed on to
    // EndItemModify, so both calls must surround the change and share the variable.
    const auto change = [&](const std::function<void()>& step) {
        int width = 0;
        f.editor.BeginItemModify(1, width);
        step();
        f.editor.EndItemModify(1, width);
    };
    for (const int row : {1, 4})
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("row " + std::to_string(row) + ", round " + std::to_string(round));
            // The row is its own source: inserted at the index it copies, the new row lands above
            // the original. The table goes from 8 rows to 9, and the undo takes it back at once.
            change([&] { table.InsertRows(row, 1, row, false); });
            ASSERT_EQ(table.RowCount(), 9);
            f.editor.Undo();
            EXPECT_EQ(table.RowCount(), 8);
            EXPECT_EQ(f.RVF(), before);
            change([&] { table.DeleteRows(row, 1, false); });
            ASSERT_EQ(table.RowCount(), 7);
            ASSERT_NE(f.editor.InplaceEditEditor(), nullptr);
            // The undo is only scheduled here. The row count of 7 right after it shows that
            // nothing has happened yet, and the 8 after pumping shows that it has.
            f.editor.Undo();
            EXPECT_EQ(table.RowCount(), 7);
            PumpCellEditors();
            EXPECT_EQ(f.editor.InplaceEditEditor(), nullptr);
            EXPECT_EQ(table.RowCount(), 8);
            EXPECT_EQ(f.RVF(), before);
            // With the undo list empty again, the next round starts as the first one did. What can
            // be redone is the deletion just undone.
            EXPECT_EQ(f.editor.CanUndo(), rvukNone);
            EXPECT_EQ(f.editor.CanRedo(), rvukModifyItem);
            f.ExpectSound();
        }
}

TEST(RVTableUndo, AChangeThatFailsHalfwayIsTakenBack)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(3, 3);
    // The merged cell in row 2 gives the insertion something to change before it fails, so there
    // is something to take back. Clearing the undo list makes the count of 0 below meaningful.
    f.Do([](TRVTableItemInfo& t) { t.MergeCells(2, 0, 2, 1, true); });
    f.editor.ClearUndo();
    // Row 0 loses two cells: inserting a column lengthens the merged cell of row 2 first, then
    // finds no cell covering row 0.
    TRVTableRow& row0 = *table.CellGrid->GetRow(0);
    // Positions without a cell and without a merged cell over them make the grid unsound on
    // purpose.
    row0.PutCell(0, nullptr);
    row0.PutCell(1, nullptr);
    // Called on the table directly and not through Do, so that the exception itself can be seen
    // here.
    EXPECT_THROW(table.InsertCols(1, 1, -1, false), EZozaRizaError);
    // A span of 3 here would mean that the half-finished insertion was left in place. The change
    // must also leave no action behind, neither to undo nor to redo.
    EXPECT_EQ(table.GetCell(2, 0)->ColSpan, 2);
    EXPECT_EQ(table.ColCount(), 3);
    EXPECT_EQ(f.Actions(), 0);
    EXPECT_EQ(f.editor.CanRedo(), rvukNone);
    // The grid is mended before the fixture formats it again.
    row0.PutCell(0, std::make_unique<TRVTableCellData>(&row0));
    row0.PutCell(1, std::make_unique<TRVTableCellData>(&row0));
    f.ExpectSound();
}

TEST(RVTableUndo, ResizingAColumnOrARowIsOneAction)
{
    struct Case {
        const char* name;
        std::function<void(TRVTableItemInfo&)> change;
        // The cells' BestWidth (BestHeight for rows) afterwards, by column (row) 0..2 of row
        // (column) 0.
        std::vector<int> widths;
        std::vector<int> heights;
    };
    // A width of -1 in the list means that the cell's width is not checked. Column 0 gets 100 - 2
    // * 1 - 2 / 2 = 97 and row 1 gets 50 - 2 - 1 = 47 by the same sum. Resizing a column leaves
    // all heights at 0, and resizing a row leaves the widths.
    const Case cases[] = {
        // 100 less both paddings (1) and half the spacing (2); the next column keeps its right
        // border.
        {"column 0 wider", [](TRVTableItemInfo& t) { t.ResizeCol(0, 100, false); }, {97, -1, 0}, {0, 0, 0}},
        {"column 0 wider, the next keeping its width", [](TRVTableItemInfo& t) { t.ResizeCol(0, 100, true); },
            {97, 0, 0}, {0, 0, 0}},
        {"row 1 taller", [](TRVTableItemInfo& t) { t.ResizeRow(1, 50); }, {0, 0, 0}, {0, 47, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        TRVTableItemInfo& table = f.Start(3, 3);
        int resized = 0;
        // The handler counts its calls, so that a resize which notifies twice, or not at all, is
        // noticed.
        f.editor.OnItemResize = [&](TCustomZozaRizaEdit&, TCustomRVData*, int itemNo, int, int) {
            EXPECT_EQ(itemNo, 1);
            ++resized;
        };
        const std::string before = f.RVF();
        // Resizing measures from the laid-out columns, so the table must already have a layout
        // before the change is made.
        ASSERT_EQ(table.FFormattingInfo.ColStarts.Count(), 3);
        ASSERT_GT(table.FFormattingInfo.Width, 0);
        c.change(table);
        EXPECT_EQ(resized, 1);
        EXPECT_EQ(f.Actions(), 1);
        for (int i = 0; i < 3; ++i) {
            if (c.widths[i] >= 0) {
                EXPECT_EQ(table.GetCell(0, i)->BestWidth, c.widths[i]) << i;
            }
            EXPECT_EQ(table.GetCell(i, 0)->BestHeight, c.heights[i]) << i;
        }
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), before);
    }
    // A column of a table that was never laid out cannot be measured: nothing changes.
    auto table = TRVTableItemInfo::CreateWithSize(2, 2, nullptr);
    table->ResizeCol(0, 100, false);
    EXPECT_EQ(table->GetCell(0, 0)->BestWidth, 0);
}

TEST(RVTableUndo, ClearedCellsKeepTheirFirstStylesAndComeBackThemselves)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    TRVTableCellData* cell = table.GetCell(1, 1);
    // The cell is filled directly, outside the undo list, with two items of different text styles,
    // 1 and then 0. The document is then formatted by hand because no recorded change does it.
    cell->Clear();
    cell->AddTextA("x", 1, 0);
    cell->AddTextA("y", 0, 0);
    cell->Color = qv::clAqua;
    f.editor.Format();
    f.Do([](TRVTableItemInfo& t) {
        // Row 1 with both its columns. Row 0 is left out, so its text must survive.
        t.Select(1, 0, 0, 1);
        EXPECT_TRUE(t.CanDeletePartiallySelected());
        t.DeletePartiallySelected();
    });
    TRVTableCellData* emptied = table.GetCell(1, 1);
    // Clearing puts a new cell in place of the old one, which is kept whole for undo. The new cell
    // has one empty item in the style of the old first item, 1 and not 0, and it keeps the cell's
    // colour.
    EXPECT_NE(emptied, cell);
    ASSERT_EQ(emptied->GetItemCount(), 1);
    EXPECT_EQ(emptied->GetItemStyle(0), 1);
    EXPECT_EQ(emptied->GetItemTextA(0), "");
    EXPECT_EQ(emptied->Color, qv::clAqua);
    EXPECT_EQ(table.GetCell(0, 0)->GetItemTextA(0), "00");
    f.editor.Undo();
    EXPECT_EQ(table.GetCell(1, 1), cell);
    EXPECT_EQ(cell->GetItemTextA(1), "y");
    f.ExpectSound();
}

TEST(RVTableUndo, ABackgroundPictureChangeKeepsTheOldPictureObject)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    const TRVBitmapGraphic first(qv::Bitmap(4, 4));
    const TRVBitmapGraphic second(qv::Bitmap(6, 6));
    // The cell stores a copy, so the caller's picture can go away afterwards. The widths 4 and 6
    // tell the two pictures apart.
    f.Do([&](TRVTableItemInfo& t) { t.ChangeCellBackgroundImage(&first, 0, 1); });
    const TRVGraphic* copy = table.GetCell(0, 1)->GetBackgroundImage();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, &first);
    const std::string withFirst = f.RVF();
    f.Do([&](TRVTableItemInfo& t) { t.ChangeCellBackgroundImage(&second, 0, 1); });
    EXPECT_EQ(table.GetCell(0, 1)->GetBackgroundImage()->Width(), 6);
    f.editor.Undo();
    // The very picture object that was there comes back.
    EXPECT_EQ(table.GetCell(0, 1)->GetBackgroundImage(), copy);
    EXPECT_EQ(f.RVF(), withFirst);
    // The second undo goes back past the first picture, to a cell that has none.
    f.editor.Undo();
    EXPECT_FALSE(table.GetCell(0, 1)->GetBackgroundImage());
    f.editor.Redo();
    f.editor.Redo();
    EXPECT_EQ(table.GetCell(0, 1)->GetBackgroundImage()->Width(), 6);
    // A column copying a cell with a picture is redone with the picture.
    f.Do([](TRVTableItemInfo& t) { t.InsertCols(2, 1, 1, false); });
    // Column 2 is a copy of column 1, picture included. Taking the state after the insertion lets
    // the redone column be compared as a whole.
    const std::string inserted = f.RVF();
    ASSERT_TRUE(table.GetCell(0, 2)->GetBackgroundImage());
    f.editor.Undo();
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), inserted);
}

TEST(RVTableUndo, TheIndexedCellFormsJoinTheActionOfTheirCaller)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    const std::string before = f.RVF();
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) {
        // The Ex forms take the item number from the caller. It is -1 when nothing can be
        // recorded, so it is checked before the group is opened; a failure here leaves no group
        // open.
        const int itemNo = t.GetUndoItemNo();
        ASSERT_GE(itemNo, 0);
        t.BeginUndoGroup();
        t.ChangeCellColorEx(itemNo, qv::clRed, 0, 0);
        t.ChangeCellBorderColorEx(itemNo, qv::clBlue, 0, 0);
        t.ChangeCellBorderLightColorEx(itemNo, qv::clLime, 0, 1);
        t.ChangeCellVAlignEx(itemNo, rvcBottom, 0, 1);
        t.ChangeCellBackgroundStyleEx(itemNo, rvbsTiled, 1, 0);
        t.ChangeCellBackgroundImageFileNameEx(itemNo, "back.png", 1, 0);
        t.ChangeCellHintEx(itemNo, "hint", 1, 1);
        t.EndUndoGroup();
    }));
    EXPECT_EQ(table.GetCell(0, 0)->Color, qv::clRed);
    EXPECT_EQ(table.GetCell(1, 1)->Hint, "hint");
    const std::string after = f.RVF();
    ASSERT_EQ(f.Actions(), 1);
    // The seven changes make a single action holding seven records, and one undo takes them all
    // back.
    EXPECT_EQ(f.Data().FUndoList->Last()->Count(), 7);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), after);
}

TEST(RVTableUndo, CellChangesOfANewRowAreRedoneOnTheCellsOfTheRedoneRow)
{
    // Every cell change Table Properties makes, as one step, on a cell of a row just inserted:
    // undoing both steps and redoing them makes the row of new cells, which the cell changes
    // find by their row and column.
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    table.Select(0, 0, 0, 1);
    // Row 0 is selected across both columns, so the new row becomes row 1, the row that the
    // changes below address.
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) { t.InsertRowsBelow(1); }));
    const std::string inserted = f.RVF();
    const TRVBitmapGraphic picture(qv::Bitmap(4, 4));
    ASSERT_TRUE(f.Do([&](TRVTableItemInfo& t) {
        t.BeginUndoGroup();
        t.ChangeCellBackgroundImage(&picture, 1, 1);
        t.ChangeCellBackgroundStyle(rvbsTiled, 1, 1);
        t.ChangeCellBackgroundImageFileName("back.png", 1, 1);
        t.ChangeCellBestWidth(-40, 1, 1);
        t.ChangeCellBestHeight(30, 1, 1);
        t.ChangeCellColor(qv::clYellow, 1, 1);
        t.ChangeCellVAlign(rvcBottom, 1, 1);
        t.ChangeCellBorderColor(qv::clBlue, 1, 1);
        t.ChangeCellBorderLightColor(qv::clLime, 1, 1);
        t.ChangeCellVisibleBorders(false, true, false, true, 1, 1);
        t.EndUndoGroup();
    }));
    const std::string changed = f.RVF();
    // One action for the insertion and one for the whole group of cell changes.
    ASSERT_EQ(f.Actions(), 2);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), inserted);
    f.editor.Undo();
    // The undo before this removed the row, and the redo builds it with other cell objects. A
    // record holding a pointer to the old cell would miss them, so the records have to go by
    // position.
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), inserted);
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), changed);
    EXPECT_EQ(table.GetCell(1, 1)->Color, qv::clYellow);
    // The neighbour in the same new row keeps no colour, so the redone change reached only the
    // cell it was meant for.
    EXPECT_EQ(table.GetCell(1, 0)->Color, qv::clNone);
    f.ExpectSound();
}

TEST(RVTableUndo, ANestedTableAsksTheRootDocumentWhetherItMayRecord)
{
    TableEditor f;
    TRVTableItemInfo& outer = f.Start(1, 1);
    TRVTableItemInfo& nested = AddNestedTable(*outer.GetCell(0, 0), 1, 1);

    // The defaulted comparison checks all four answers at once. The states below are wrapped in
    // parentheses because the macro would otherwise split the braces at their commas.
    struct State {
        bool inEditor, rootInEditor, undo, change;
        bool operator==(const State&) const = default;
    };
    const auto state = [](const TRVTableItemInfo& t) {
        return State{t.InEditorDocument(), t.RootInEditorDocument(), t.UndoEnabled(), t.CanChange()};
    };
    EXPECT_EQ(state(outer), (State{true, true, true, true}));
    // The nested table does not sit directly in the editor's document but finds the editor at the
    // root, so it may record, though it may not be changed from here.
    EXPECT_EQ(state(nested), (State{false, true, true, false}));
    f.editor.SetReadOnly(true);
    // Read-only takes away only the right to change; whether undo is enabled does not depend on
    // it.
    EXPECT_EQ(state(outer), (State{true, true, true, false}));
    f.editor.SetReadOnly(false);
    f.editor.SetUndoLimit(0);
    // An undo limit of 0 does the opposite: the outer table can still be changed, but nothing is
    // recorded. The nested table follows the root in this too.
    EXPECT_EQ(state(outer), (State{true, true, false, true}));
    EXPECT_EQ(state(nested), (State{false, true, false, false}));
    EXPECT_EQ(nested.GetUndoItemNo(), -1);

    // In a viewer's document, and in none.
    TableHost host;
    EXPECT_EQ(state(host.AddTable(1, 1)), (State{false, false, false, false}));
    EXPECT_EQ(state(*TRVTableItemInfo::CreateWithSize(1, 1, nullptr)), (State{false, false, false, false}));
}

TEST(RVTableUndo, AStaleRecordRaisesTheTablesErrorRatherThanReachAMissingCell)
{
    TableEditor f;
    f.Start(2, 2);
    // Position (0, 1) is covered by the merged cell (0, 0).
    ASSERT_TRUE(f.Do([](TRVTableItemInfo& t) { t.MergeCells(0, 0, 2, 1, false); }));
    f.editor.ClearUndo();
    const std::string before = f.RVF();
    // Takes a record of whichever type and points it at the covered position. It returns the same
    // type, which converts to the base pointer as it goes into the vector.
    auto at = [](auto record) {
        record->Row = 0;
        record->Col = 1;
        return record;
    };
    std::vector<std::unique_ptr<TRVUndoInfo>> records;
    records.push_back(at(std::make_unique<TRVUndoChangeEmptyCellStyles>(1)));
    records.push_back(at(std::make_unique<TRVUndoSpan>(1)));
    records.push_back(at(std::make_unique<TRVUndoCellSpitHorz>(1)));
    records.push_back(at(std::make_unique<TRVUndoCellSpitVert>(1)));
    for (auto& record : records) {
        try {
            // Undone directly on the document, past the undo list, as if the table had changed
            // since the record was made.
            record->Undo(f.Data());
            ADD_FAILURE() << "a stale record was undone";
        } catch (const EZozaRizaError& e) {
            EXPECT_STREQ(e.what(), "Invalid row or column index");
        }
        // The position must be checked before anything is altered, so each refused record leaves
        // the document as it was for the next one.
        EXPECT_EQ(f.RVF(), before);
    }
}
