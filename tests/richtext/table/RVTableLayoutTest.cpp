// Table layout: the worked examples (automatic, fixed, percent, spans, empty rows, border hit
// tests), the two endings of the distribution of the rest, the device scale, the position
// lookups against plain scans, and a property test over random grids.
#include "RVTableTestSupport.h"

#include <random>

namespace {

// Setup runs before the first layout, so a test can set widths, merge cells or fill them without
// telling the table that it changed. Once the table is laid out, later edits need table.Changed()
// before the next Format(). The table stays in the host's document, so the host must outlive the
// returned reference.
TRVTableItemInfo& LaidOut(TableHost& host, int rows, int cols, const std::function<void(TRVTableItemInfo&)>& setup)
{
    TRVTableItemInfo& table = host.AddTable(rows, cols);
    setup(table);
    host.Format();
    return table;
}

TEST(RVTableLayout, AutomaticTableFillsTheWidth)
{
    TableHost host(500);
    TRVTableItemInfo& table = LaidOut(host, 2, 2, [](TRVTableItemInfo&) {});
    const TRVTableItemFormattingInfo& fi = table.FFormattingInfo;
    EXPECT_EQ(fi.Width, 500);
    // The 500 pixels less an overhead of 10 leave 490, or 245 for each of two equal columns. The
    // overhead is 2 before the first cell, 2 between the cells, 2 after the last, and a padding of
    // 1 on both sides of each cell. The first box thus runs from 2 to 249 and the second starts at
    // 251.
    EXPECT_EQ(Values(fi.ColWidths), (std::vector<int>{245, 245}));
    EXPECT_EQ(Values(fi.ColStarts), (std::vector<int>{2, 251}));
    EXPECT_EQ(table.GetCell(0, 0)->Width, 247);
    EXPECT_EQ(table.GetCell(1, 1)->Left + table.GetCell(1, 1)->Width, 498);
    // The cell's document is laid out at its content width.
    EXPECT_EQ(table.GetCell(0, 1)->TextWidth, 245);
    EXPECT_EQ(table.GetWidth(nullptr), 500);
    EXPECT_EQ(table.GetMinWidth(nullptr, &host.canvas, &host.doc), 10);
}

TEST(RVTableLayout, WorkedWidths)
{
    // A table's BestWidth is read by its sign: a positive number means pixels, a negative one a
    // percentage of the document's width, and zero leaves the width to the layout. So -50 in a
    // document of 400 gives 200, while two columns of 100 pixels with the overhead of 10 give 210.
    const struct {
        const char* name;
        int docWidth, cols;
        std::function<void(TRVTableItemInfo&)> setup;
        int width;
    } cases[] = {
        {"pixel cells make a fixed table", 500, 2,
            [](TRVTableItemInfo& t) {
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 2; ++c)
                        t.GetCell(r, c)->BestWidth = 100;
            },
            210},
        {"a fixed table ignores the document's width", 300, 2,
            [](TRVTableItemInfo& t) {
                // Two cells on the diagonal are enough, since each gives its column a pixel width
                // that the other cell of the column follows. The table stays at 210 and is not
                // stretched to the 300 on offer.
                t.GetCell(0, 0)->BestWidth = 100;
                t.GetCell(1, 1)->BestWidth = 100;
            },
            210},
        {"half the document", 400, 2, [](TRVTableItemInfo& t) { t.BestWidth = -50; }, 200},
        {"pixels", 400, 2, [](TRVTableItemInfo& t) { t.BestWidth = 150; }, 150},
        // A picture of 140 pixels: the column needs 140 of the 94 it gets, and the table grows by
        // the difference.
        {"content wider than the table", 400, 1,
            [](TRVTableItemInfo& t) {
                // With one column the overhead is 6: 2 at either edge and 2 of padding. That
                // leaves 100 - 6 = 94 for the column, the picture lacks 46, and 100 + 46 gives the
                // 146 expected.
                t.BestWidth = 100;
                TRVTableCellData& cell = *t.GetCell(0, 0);
                cell.Clear();
                cell.AddItem("", MakePicture(&cell, 140, 10, 0));
            },
            146},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableHost host(c.docWidth);
        TRVTableItemInfo& table = LaidOut(host, 2, c.cols, c.setup);
        EXPECT_EQ(table.FFormattingInfo.Width, c.width);
    }
}

TEST(RVTableLayout, EmptyCellsMakeRowsTenPixelsHigh)
{
    TableHost host;
    TRVTableItemInfo& table = LaidOut(host, 2, 2, [](TRVTableItemInfo& t) {
        // Clear() takes the items out of the cell, so the height of 10 does not come from a line
        // of text: it is what the layout gives a row that has nothing to hold.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                t.GetCell(r, c)->Clear();
    });
    EXPECT_EQ(Values(table.FFormattingInfo.RowHeights), (std::vector<int>{10, 10}));
    EXPECT_EQ(table.GetCell(1, 0)->BoxHeight(), 12);
    // Overhead down: 2 x (2 x 1 + 0 + 2) + 1 x 2, then the two rows.
    EXPECT_EQ(table.FFormattingInfo.Height, 10 + 20);
    EXPECT_EQ(Values(table.FFormattingInfo.RowStarts), (std::vector<int>{2, 16}));
}

TEST(RVTableLayout, ACellSpanningTwoRowsGrowsBothInProportion)
{
    TableHost host;
    TRVTableItemInfo& table = LaidOut(host, 2, 2, [](TRVTableItemInfo& t) {
        // The merged cell spans one column and two rows, and position (1, 0) has no cell of its
        // own from then on. The best height of 30 in the other column makes the two rows unequal;
        // with equal rows, sharing in proportion could not be told from sharing evenly.
        t.CellGrid->MergeCells(0, 0, 1, 2, true, false);
        t.GetCell(1, 1)->BestHeight = 30;
    });
    const std::vector<int> before = Values(table.FFormattingInfo.RowHeights);
    const int heightBefore = table.FFormattingInfo.Height;
    TRVTableCellData& tall = *table.GetCell(0, 0);
    tall.Clear();
    tall.AddItem("", MakePicture(&tall, 20, 200, 0));
    table.Changed();
    host.Format();
    const std::vector<int> after = Values(table.FFormattingInfo.RowHeights);
    const int grown = (after[0] - before[0]) + (after[1] - before[1]);
    EXPECT_GT(after[0], before[0]);
    EXPECT_GT(after[1], before[1]);
    EXPECT_EQ(table.FFormattingInfo.Height - heightBefore, grown);
    // In proportion to the former heights, the second row taking the rounding rest.
    EXPECT_NEAR(static_cast<double>(after[0] - before[0]) / (after[1] - before[1]),
        static_cast<double>(before[0]) / before[1], 0.1);
    // The spanning cell's box holds its content and paddings.
    EXPECT_GE(tall.BoxHeight(), tall.DocumentHeight + 2);
}

TEST(RVTableLayout, IgnoringContentWidthLeavesOnlyBestWidths)
{
    TableHost host(600);
    TRVTableItemInfo& table = LaidOut(host, 1, 2, [](TRVTableItemInfo& t) {
        t.Options |= rvtoIgnoreContentWidth;
        SetCellText(*t.GetCell(0, 0), std::string(60, 'x'));
        t.GetCell(0, 1)->BestWidth = 50;
        t.GetCell(0, 0)->BestWidth = 30;
    });
    // Pixel widths in both columns make the table fixed: 30 + 50 with the overhead, not the
    // document's 600. The first column keeps its 30 although sixty letters without a break need
    // more, because the option takes the contents out of the reckoning.
    EXPECT_EQ(Values(table.FFormattingInfo.ColWidths), (std::vector<int>{30, 50}));
}

TEST(RVTableLayout, TheRestIsAlwaysGivenOut)
{
    // One free column and a rest of one pixel.
    TableHost narrow(21);
    TRVTableItemInfo& one = LaidOut(narrow, 1, 1, [](TRVTableItemInfo& t) {
        TRVTableCellData& cell = *t.GetCell(0, 0);
        cell.Clear();
        cell.AddItem("", MakePicture(&cell, 14, 10, 0));
    });
    // The overhead of one column is 6, so 21 leaves 15 where the picture needs 14. The odd pixel
    // has to go to the column, or the table would end up 20 wide.
    EXPECT_EQ(one.FFormattingInfo.Width, 21);
    EXPECT_EQ(Values(one.FFormattingInfo.ColWidths), (std::vector<int>{15}));

    // Every column holds a percent cell and a spanning pixel cell made both of pixel kind: no
    // column qualifies for the pixel share, so the rest goes to all columns equally.
    TableHost host(500);
    TRVTableItemInfo& table = LaidOut(host, 2, 2, [](TRVTableItemInfo& t) {
        SetCellText(*t.GetCell(0, 0), "x");
        SetCellText(*t.GetCell(0, 1), "x");
        t.GetCell(0, 0)->BestWidth = -1;
        t.GetCell(0, 1)->BestWidth = -1;
        t.CellGrid->MergeCells(1, 0, 2, 1, true, false);
        t.GetCell(1, 0)->BestWidth = 50;
    });
    const TRVTableItemFormattingInfo& fi = table.FFormattingInfo;
    EXPECT_EQ(fi.Width, 500);
    EXPECT_EQ(fi.ColWidths[0] + fi.ColWidths[1], 490);
    EXPECT_LE(std::abs(fi.ColWidths[0] - fi.ColWidths[1]), 1);
}

TEST(RVTableLayout, DeviceScale)
{
    TableHost host;
    TRVTableItemInfo& table = LaidOut(host, 2, 2, [](TRVTableItemInfo& t) {
        t.GetCell(0, 0)->BestWidth = 100;
        t.GetCell(0, 1)->BestWidth = 100;
    });
    EXPECT_EQ(table.FFormattingInfo.Width, 210);
    TRVScreenAndDevice sad;
    // The expected results are the screen's doubled: columns of 100 become 200, the overhead of 10
    // becomes 20, the first start moves from 2 to 4, and 2 x 200 + 20 gives 420.
    sad.ppixDevice = sad.ppiyDevice = 192;
    EXPECT_EQ(table.GetMinWidth(&sad, &host.canvas, &host.doc), 420);
    EXPECT_EQ(table.FScaleInfo, nullptr);
    TRVTableItemFormattingInfo device;
    // The result goes into the layout object passed in, so the table's own FFormattingInfo must
    // keep its 210. Being fixed, the table also ignores the 1000 pixels offered. A cell's Width
    // lies outside that object, which is why it is checked separately below: 100 and two paddings
    // of 1, not the device's size.
    table.FormatLayout(device, 1000, &sad, true, false);
    EXPECT_EQ(device.Width, 420);
    EXPECT_EQ(Values(device.ColWidths), (std::vector<int>{200, 200}));
    EXPECT_EQ(device.ColStarts[0], 4);
    EXPECT_EQ(table.FScaleInfo, nullptr);
    // The screen layout stayed as it was.
    EXPECT_EQ(table.FFormattingInfo.Width, 210);
    EXPECT_EQ(table.GetCell(0, 1)->Width, 102);
}

TEST(RVTableLayout, BorderHitTests)
{
    TableHost host;
    TRVTableItemInfo& table = LaidOut(host, 2, 2, [](TRVTableItemInfo&) {});
    int start = 0, position = 0;
    // The inner border between the columns is 2 pixels thick with its centre at 250.
    EXPECT_EQ(table.ColumnBorderAt(250, start, position), 1);
    // For an inner or right border, start is the left edge of the column before it: 2 for border 1
    // and 251 for border 2. Borders count from 0 at the table's left edge up to the number of
    // columns at the right. A hit reaches 2 pixels from the centre, so 252 still finds border 1
    // and 253 finds none.
    EXPECT_EQ(start, 2);
    EXPECT_EQ(position, 250);
    EXPECT_EQ(table.ColumnBorderAt(252, start, position), 1);
    EXPECT_EQ(table.ColumnBorderAt(253, start, position), -1);
    EXPECT_EQ(table.ColumnBorderAt(1, start, position), 0);
    EXPECT_EQ(table.ColumnBorderAt(499, start, position), 2);
    EXPECT_EQ(start, 251);
    EXPECT_EQ(table.ColumnBorderAt(-1, start, position), -1);
    EXPECT_EQ(table.ColumnBorderAt(501, start, position), -1);
    EXPECT_EQ(table.RowBorderAt(0, start, position), 0);
    EXPECT_EQ(table.RowBorderAt(table.FFormattingInfo.RowStarts[1] - 1, start, position), 1);
}

TEST(RVTableLayout, AFixedTableIsNotLaidOutAgainWhenNothingChanged)
{
    TableHost host;
    TRVTableItemInfo& table = LaidOut(host, 2, 2, [](TRVTableItemInfo& t) {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                t.GetCell(r, c)->BestWidth = 80;
    });
    TRVTableCellData& cell = *table.GetCell(0, 0);
    // A cell laid out again would lose this mark of its former layout.
    cell.DocumentWidth = -77;
    // With no change reported, a second Format() must leave the cells of a fixed table alone, so
    // the mark survives. After Changed() the cells are laid out again and the mark is overwritten.
    host.Format();
    EXPECT_EQ(cell.DocumentWidth, -77);
    table.Changed();
    host.Format();
    EXPECT_NE(cell.DocumentWidth, -77);
}

// The scans that the binary searches must answer like.
int ScanColumnAt(const TRVTableItemInfo& t, int x)
{
    const auto& fi = t.FFormattingInfo;
    for (int c = 0; c < fi.ColStarts.Count(); ++c) {
        if (fi.ColStarts[c] > x)
            return -1;
        // Both ends count as inside. A column that starts at 2 with a width of 245 and a padding
        // of 1 answers for 2 to 249, and 250 lies in the gap before 251. Where negative spacing
        // makes columns overlap, the one with the lower index wins, and the table's own lookup has
        // to agree.
        if (fi.ColStarts[c] + fi.ColWidths[c] + 2 * t.CellHPadding >= x)
            return c;
    }
    return -1;
}

int ScanRowAt(const TRVTableItemInfo& t, int y)
{
    const auto& fi = t.FFormattingInfo;
    for (int r = 0; r < fi.RowStarts.Count(); ++r) {
        if (fi.RowStarts[r] > y)
            return -1;
        if (fi.RowStarts[r] + fi.RowHeights[r] + 2 * t.CellVPadding >= y)
            return r;
    }
    return -1;
}

struct LayoutSnapshot {
    std::vector<int> colWidths, rowHeights, colStarts, rowStarts, boxes;
    int width, height;
    bool operator==(const LayoutSnapshot&) const = default;
};

LayoutSnapshot Snapshot(TRVTableItemInfo& t)
{
    // The braces fill the members in the order of their declaration, and the empty pair stands for
    // boxes, which the loop below fills. Four members share one type, so reordering them would
    // still compile while mixing up widths, heights and starts.
    LayoutSnapshot s{Values(t.FFormattingInfo.ColWidths), Values(t.FFormattingInfo.RowHeights),
        Values(t.FFormattingInfo.ColStarts), Values(t.FFormattingInfo.RowStarts), {}, t.FFormattingInfo.Width,
        t.FFormattingInfo.Height};
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c)
            if (TRVTableCellData* cell = t.GetCell(r, c))
                s.boxes.insert(
                    s.boxes.end(), {cell->Left, cell->BoxTop(), cell->Width, cell->BoxHeight(), cell->DocumentHeight});
    return s;
}

TEST(RVTableLayout, PropertyOverRandomGrids)
{
    // A fixed seed gives the same grids on each run of a build, so a failing round can be reached
    // again by its number. Adding or removing a draw shifts all the draws after it.
    std::mt19937 random(19);
    // Drawn once a statement at most, so that every compiler builds the same grids.
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::string words[] = {"", "a", "xx", "wide words here", "xxxxxxxxxxxx", "1 2 3 4 5"};
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TableHost host(pick(40, 700));
        const int rows = pick(1, 6), cols = pick(1, 6);
        TRVTableItemInfo& table = host.AddTable(rows, cols);
        TRVTableRows& grid = *table.CellGrid;
        for (int m = pick(0, 3); m > 0; --m) {
            const int r = pick(0, rows - 1), c = pick(0, cols - 1);
            int cs = pick(1, 3), rs = pick(1, 3);
            if (grid.CheckMergeRect(r, c, cs, rs) && grid.CanMergeCells(r, c, cs, rs, true))
                grid.MergeCells(r, c, cs, rs, true, false);
        }
        ExpectGridSound(grid);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (TRVTableCellData* cell = table.GetCell(r, c)) {
                    SetCellText(*cell, words[pick(0, 5)]);
                    const int kind = pick(0, 4);
                    cell->BestWidth = kind == 1 ? pick(1, 200) : kind == 2 ? -pick(1, 100) : 0;
                    cell->BestHeight = pick(0, 3) == 0 ? pick(1, 60) : 0;
                }
        const int tableKind = pick(0, 3);
        table.BestWidth = tableKind == 1 ? pick(1, 600) : tableKind == 2 ? -pick(1, 100) : 0;
        const int ignoreWidth = pick(0, 1) ? rvtoIgnoreContentWidth : 0;
        const int ignoreHeight = pick(0, 1) ? rvtoIgnoreContentHeight : 0;
        table.Options = static_cast<TRVTableOptions>(31 | ignoreWidth | ignoreHeight);
        // Spacings below zero make cells overlap each other or the table's border. The slack
        // allowed for boxes and the flag `apart` further down exist for these rounds.
        table.CellHSpacing = pick(-2, 3);
        table.CellVSpacing = pick(-2, 3);
        table.BorderHSpacing = pick(-1, 3);
        table.BorderVSpacing = pick(-1, 3);
        table.CellHPadding = pick(0, 3);
        table.CellVPadding = pick(0, 3);
        table.BorderWidth = pick(0, 2);
        table.CellBorderWidth = pick(0, 2);
        host.Format();

        const TRVTableItemFormattingInfo& fi = table.FFormattingInfo;
        ASSERT_EQ(fi.ColWidths.Count(), cols);
        std::int64_t sum = 0;
        for (int w : fi.ColWidths.Values()) {
            EXPECT_GE(w, 0);
            sum += w;
        }
        // What the columns do not get, counted from the settings. Three columns with a cell
        // spacing of 2, a border of 1 without spacing, cell borders of 1 and a padding of 2 make 2
        // x 2 + 2 x 1 + 3 x 2 x 3 = 24. The columns must add up to the width less that, to the
        // pixel, also with negative spacings.
        const std::int64_t overhead = (cols - 1) * table.CellHSpacing + 2 * (table.BorderWidth + table.BorderHSpacing)
            + cols * 2 * (table.CellBorderWidth + table.CellHPadding);
        EXPECT_EQ(sum + overhead, fi.Width);
        for (int h : fi.RowHeights.Values())
            EXPECT_GT(h, 0);
        // Boxes lie inside the table; negative spacings let them reach over its edges by as
        // much as the cells overlap the border and each other.
        const int slackH = -std::min(0, table.BorderWidth + table.BorderHSpacing + table.CellBorderWidth)
            - std::min(0, table.CellHSpacing) * (cols - 1);
        // Down the table the same sum applies. With a border spacing of -1, no border widths, a
        // cell spacing of -2 and four rows, a box may reach 1 + 2 x 3 = 7 pixels over an edge.
        // Without negative spacings the slack is 0.
        const int slackV = -std::min(0, table.BorderWidth + table.BorderVSpacing + table.CellBorderWidth)
            - std::min(0, table.CellVSpacing) * (rows - 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (TRVTableCellData* cell = table.GetCell(r, c)) {
                    SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
                    EXPECT_GE(cell->Left, -slackH);
                    EXPECT_LE(cell->Left + cell->Width, fi.Width + slackH);
                    EXPECT_GE(cell->BoxTop(), -slackV);
                    EXPECT_LE(cell->BoxTop() + cell->BoxHeight(), fi.Height + slackV);
                    const bool ignoreHeight = table.Options & rvtoIgnoreContentHeight;
                    EXPECT_GE(cell->BoxHeight() - 2 * table.CellVPadding + 1, cell->GetRequiredHeight(ignoreHeight));
                }
        const bool apart = table.CellHSpacing >= 0 && table.CellVSpacing >= 0 && table.BorderHSpacing >= 0
            && table.BorderVSpacing >= 0;
        for (int k = 0; k < 40; ++k) {
            const int x = pick(-5, fi.Width + 5), y = pick(-5, fi.Height + 5);
            EXPECT_EQ(table.ColumnAt(x), ScanColumnAt(table, x)) << x;
            EXPECT_EQ(table.RowAt(y), ScanRowAt(table, y)) << y;
            if (!apart)
                continue;
            // Where cells do not overlap, the cell under a point is the one whose box, less a
            // pixel on every side, holds it.
            TRVTableCellData* scanned = nullptr;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    if (TRVTableCellData* cell = table.GetCell(r, c); cell && x > cell->Left
                        && x < cell->Left + cell->Width - 1 && y > cell->BoxTop()
                        && y < cell->BoxTop() + cell->BoxHeight() - 1)
                        scanned = cell;
            int hitRow = -1, hitCol = -1;
            // GetCellAt fills the column before the row, while GetCell takes the row first. A miss
            // has to match a scan that found nothing.
            const bool hit = table.GetCellAt(x, y, hitCol, hitRow);
            EXPECT_EQ(hit ? table.GetCell(hitRow, hitCol) : nullptr, scanned) << x << "," << y;
        }

        // A change inside one cell laid out alone equals a whole layout.
        const int r = pick(0, rows - 1), c = pick(0, cols - 1);
        // The position drawn may be covered by a merged cell and have no cell of its own.
        // GetMainCell then gives the cell that covers it, so there is one to change at each
        // position.
        int mainRow, mainCol;
        TRVTableCellData* cell = grid.GetMainCell(r, c, mainRow, mainCol);
        ASSERT_TRUE(cell);
        // Drawn in a statement of its own: with both draws inside the concatenation below, the
        // compiler could evaluate them in either order.
        const std::string& second = words[pick(0, 5)];
        SetCellText(*cell, words[pick(0, 5)] + " " + second);
        // The cell and what depends on it are laid out without a call to Changed(). The snapshot
        // must be taken before the whole layout that follows, which overwrites these numbers.
        table.ReformatCell(*cell);
        const LayoutSnapshot partial = Snapshot(table);
        table.Changed();
        host.Format();
        EXPECT_TRUE(partial == Snapshot(table));
    }
}

}
