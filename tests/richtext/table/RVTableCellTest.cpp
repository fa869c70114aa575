// Cells: what they hold, their alignment offsets, attribute copies, minimal widths and their
// answers as documents held inside a table; item documents in general.
#include "RVTableTestSupport.h"

#include "platform/Bitmap.h"
#include "richtext/core/RVItem.h"

#include <functional>

namespace {

// A cell built without a table has no parent and is its own root; inside a table it answers from
// its own item list, with neutral values for margins and area.
TEST(RVItemFormattedData, AnswersFromItsListAndHasNoPlaceOfItsOwn)
{
    TRVDataList list;
    EXPECT_EQ(list.Flags, 0x412);
    TRVTableCellData cell(nullptr);
    EXPECT_EQ(cell.GetParentData(), nullptr);
    EXPECT_EQ(cell.GetAbsoluteParentData(), nullptr);
    EXPECT_EQ(cell.GetRootData(), &cell);
    // With no parent to pass them on to, the cell refuses new flags with an exception instead of
    // ignoring them.
    EXPECT_THROW(cell.SetFlags(0), EZozaRizaError);

    TableHost host;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    TRVTableCellData* inTable = table.GetCell(0, 0);
    EXPECT_EQ(inTable->GetFlags(), 0x412);
    // A new table cell already holds one item, so this text becomes the second and the last
    // visible item is number 1.
    inTable->AddTextA("more", 0, 0);
    EXPECT_EQ(inTable->GetFirstVisibleItem(), 0);
    EXPECT_EQ(inTable->GetLastVisibleItem(), 1);
    EXPECT_EQ(inTable->GetLeftMargin(), 0);
    EXPECT_EQ(inTable->GetAreaHeight(), 0);
}

// The argument decides whether the style of an empty text counts as data. A new cell and a cleared
// one have no data either way.
TEST(RVTableCell, HasData)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    EXPECT_FALSE(cell.HasData(true));
    EXPECT_FALSE(cell.HasData(false));
    SetCellText(cell, "x");
    EXPECT_TRUE(cell.HasData(true));
    cell.Clear();
    // An empty text in style 2: with true the style counts and the cell has data, with false only
    // real content does.
    cell.AddTextA("", 2, 0);
    EXPECT_TRUE(cell.HasData(true));
    EXPECT_FALSE(cell.HasData(false));
    cell.Clear();
    EXPECT_FALSE(cell.HasData(true));
}

// The cell's own alignment wins over the row's, the row's is used when the cell has the default,
// and when both are default the result is the middle.
TEST(RVTableCell, VerticalAlignment)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    TRVTableRow& row = *table.CellGrid->GetRow(0);
    const struct {
        TRVCellVAlign cell, row, expected;
    } cases[] = {
        {rvcVDefault, rvcVDefault, rvcMiddle},
        {rvcVDefault, rvcBottom, rvcBottom},
        {rvcTop, rvcBottom, rvcTop},
        {rvcBottom, rvcTop, rvcBottom},
    };
    for (const auto& c : cases) {
        cell.VAlign = c.cell;
        row.VAlign = c.row;
        EXPECT_EQ(cell.GetEffectiveVAlign(), c.expected);
    }
    // The table lays its one row out 41 pixels high with the paddings.
    host.Format();
    // The stored row height leaves out the paddings, so they are taken off here and BoxHeight adds
    // them back to reach 41.
    table.FFormattingInfo.RowHeights.Put(0, 41 - 2 * table.CellVPadding);
    ASSERT_EQ(cell.BoxHeight(), 41);
    // With a padding of 1 above and below, 41 - 2 leaves 39 pixels and 39 - 20 = 19 are free. The
    // bottom takes all 19, the middle 19 / 2 = 9 in whole pixels, the top none.
    cell.DocumentHeight = 20;
    row.VAlign = rvcTop;
    const struct {
        TRVCellVAlign align;
        int offset;
    } offsets[] = {{rvcMiddle, 9}, {rvcBottom, 19}, {rvcTop, 0}};
    for (const auto& o : offsets) {
        cell.VAlign = o.align;
        EXPECT_EQ(cell.GetVAlignOffset(), o.offset);
    }
}

// The looks are copied in every call; the sizes only when the second argument is true, divided by
// the two numbers that follow, first for the width and then for the height.
TEST(RVTableCell, AssignAttributesFromCopiesLooksAndDividedSizes)
{
    TRVTableItemInfo table(1, 2, nullptr);
    TRVTableCellData& source = *table.GetCell(0, 0);
    TRVTableCellData& target = *table.GetCell(0, 1);
    source.Color = qv::clYellow;
    source.BorderColor = qv::clRed;
    source.VisibleBorders.SetValues(false, true, false, true);
    source.VAlign = rvcBottom;
    source.Hint = "h";
    // A negative best width is a percentage and keeps its sign when divided: -50 / 2 = -25. The
    // height is divided in whole numbers: 100 / 3 = 33.
    source.BestWidth = -50;
    source.BestHeight = 100;
    source.ColSpan = 1;
    target.AssignAttributesFrom(source, true, 2, 3);
    EXPECT_EQ(target.Color, qv::clYellow);
    EXPECT_EQ(target.BorderColor, qv::clRed);
    EXPECT_FALSE(target.VisibleBorders.Left);
    EXPECT_EQ(target.VAlign, rvcBottom);
    EXPECT_EQ(target.Hint, "h");
    EXPECT_EQ(target.BestWidth, -25);
    EXPECT_EQ(target.BestHeight, 33);
    // A value the source does not have, so the copy without sizes can be seen to leave it alone.
    target.BestWidth = 7;
    target.AssignAttributesFrom(source, false, 1, 1);
    EXPECT_EQ(target.BestWidth, 7);
}

// The background object exists only while the style needs one: a picture style creates it, the
// plain colour frees it, and a cell without the object reports rvbsColor.
TEST(RVTableCell, BackgroundStyleBackToColourFreesTheBackground)
{
    TRVTableItemInfo table(1, 1, nullptr);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    cell.SetBackgroundStyle(rvbsTiled);
    EXPECT_TRUE(cell.BackgroundObject);
    EXPECT_EQ(cell.GetBackgroundStyle(), rvbsTiled);
    cell.SetBackgroundStyle(rvbsColor);
    EXPECT_FALSE(cell.BackgroundObject);
    EXPECT_EQ(cell.GetBackgroundStyle(), rvbsColor);
}

// The rows go through the layers from the top down: the paragraph's colour, the selection, the
// cell, the table, the table's paragraph. Where a row sets two of them, the upper one has to win.
// The pictures follow, then the case with no layer at all.
TEST(RVTableCell, AnItemsBackgroundIsTheTopmostLayerUnderIt)
{
    // A stretched picture of one colour, as a cell's or the table's background.
    auto picture = [](qv::TColor color) {
        qv::Bitmap bitmap(8, 8);
        bitmap.Fill(color);
        return TRVBitmapGraphic(bitmap);
    };
    const TRVBitmapGraphic red = picture(qv::clRed), blue = picture(qv::clBlue);
    const struct {
        const char* name;
        std::function<void(TableHost&, TRVTableItemInfo&, TRVTableCellData&)> setup;
        qv::TColor color;
        qv::TColor pixel; // clNone: no bitmap
    } cases[] = {
        {"the paragraph's colour", [](TableHost& h, TRVTableItemInfo&, TRVTableCellData& c) {
             h.style->ParaStyles()[1].Background.Color = qv::clAqua;
             c.GetItem(0)->ParaNo = 1;
             c.Color = qv::clYellow;
         }, qv::clAqua, qv::clNone},
        {"a selected cell", [](TableHost& h, TRVTableItemInfo&, TRVTableCellData& c) {
             h.style->SelColor = qv::clMaroon;
             c.Color = qv::clYellow;
             c.StateFlags |= rvstCompletelySelected;
         }, qv::clMaroon, qv::clNone},
        {"the cell's colour", [](TableHost&, TRVTableItemInfo& t, TRVTableCellData& c) {
             t.Color = qv::clLime;
             c.Color = qv::clYellow;
         }, qv::clYellow, qv::clNone},
        {"the table's colour", [](TableHost&, TRVTableItemInfo& t, TRVTableCellData&) { t.Color = qv::clLime; },
            qv::clLime, qv::clNone},
        {"the table paragraph's colour", [](TableHost& h, TRVTableItemInfo& t, TRVTableCellData&) {
             h.style->ParaStyles()[1].Background.Color = qv::clFuchsia;
             t.ParaNo = 1;
         }, qv::clFuchsia, qv::clNone},
        {"the cell's picture", [&](TableHost&, TRVTableItemInfo& t, TRVTableCellData& c) {
             t.Color = qv::clLime;
             c.SetBackgroundImage(&blue);
             c.SetBackgroundStyle(rvbsStretched);
         }, qv::clNone, qv::clBlue},
        {"the table's picture", [&](TableHost&, TRVTableItemInfo& t, TRVTableCellData&) {
             t.SetBackgroundImage(&red);
             t.SetBackgroundStyle(rvbsStretched);
         }, qv::clNone, qv::clRed},
        {"nothing: the document's", [](TableHost&, TRVTableItemInfo&, TRVTableCellData&) {}, qv::clNone,
            qv::clNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableHost host;
        TRVTableItemInfo& table = host.AddTable(1, 1);
        TRVTableCellData& cell = *table.GetCell(0, 0);
        SetCellText(cell, "x");
        // A new table has a colour of its own, which would hide the layers below it and spoil the
        // rows that expect none, so it is removed before the setup.
        table.Color = qv::clNone;
        c.setup(host, table, cell);
        host.Format();
        qv::TRect rect = qv::Bounds(2, 2, 4, 4);
        // Starting values that the call has to replace: no row expects black, and useBitmap starts
        // as true so that rows without a picture prove that it is turned off.
        qv::TColor color = qv::clBlack;
        std::unique_ptr<qv::Bitmap> bitmap;
        bool useBitmap = true;
        static_cast<TCustomRVFormattedData&>(cell).GetItemBackground(0, rect, false, color, bitmap, useBitmap);
        EXPECT_EQ(color, c.color);
        EXPECT_EQ(useBitmap, c.pixel != qv::clNone);
        if (useBitmap && bitmap && c.pixel != qv::clNone) {
            // The picture is of one colour and stretched, so one pixel is enough to tell whose
            // picture was taken.
            EXPECT_EQ(bitmap->GetPixel(1, 1), c.pixel);
        }
    }
}

// The width needed for an empty text comes from the indents of its paragraph: 10 left + 5 right +
// 3 first line = 18.
TEST(RVTableCell, MinimalWidths)
{
    TableHost host;
    TParaInfo& para = host.style->ParaStyles()[1];
    para.LeftIndent = 10;
    para.RightIndent = 5;
    para.FirstIndent = 3;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    cell.Clear();
    // A cell with no items at all needs nothing; the least width of 10 further down applies only
    // once there is an item.
    EXPECT_EQ(cell.GetMinWidth(nullptr, &host.canvas), 0);
    cell.AddTextA("", 0, 1);
    EXPECT_EQ(cell.GetMinWidth(nullptr, &host.canvas), 18);
    TRVScreenAndDevice sad;
    // The indents are scaled to the device: at 192 pixels per inch the same 18 become 36.
    sad.ppixDevice = 192;
    EXPECT_EQ(cell.GetMinWidth(&sad, &host.canvas), 36);
    // Content that measures 0 still needs 10 pixels.
    cell.Clear();
    cell.AddItem("", MakePicture(&cell, 0, 0, 0));
    EXPECT_EQ(cell.GetMinWidth(nullptr, &host.canvas), 10);
}

// A cell answers with the options of its document, less rvoClientTextWidth; other options, such as
// the selection one here, come through.
TEST(RVTableCell, OptionsNeverHoldClientTextWidth)
{
    TableHost host;
    host.doc.Options = rvoAllowSelection | rvoClientTextWidth;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    EXPECT_EQ(table.GetCell(0, 0)->GetOptions(), rvoAllowSelection);
}

TEST(RVTableCell, ParentInfoAndHints)
{
    TableHost host;
    host.doc.AddTextA("before", 0, 0);
    TRVTableItemInfo& table = host.AddTable(2, 2);
    TRVTableCellData& cell = *table.GetCell(1, 0);
    int parentNo = -1;
    std::unique_ptr<TRVStoreSubRVData> location;
    cell.GetParentInfo(parentNo, location);
    // The text "before" is item 0 of the document, so the table is item 1. The place inside the
    // table comes separately, as a row and a column.
    EXPECT_EQ(parentNo, 1);
    auto* stored = dynamic_cast<TRVTableStoreSubRVData*>(location.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Row, 1);
    EXPECT_EQ(stored->Col, 0);
    // Places are ordered by row first, so (1, 0) comes after (0, 3) although its column is
    // smaller; the column decides only within one row.
    EXPECT_GT(TRVTableStoreSubRVData(1, 0).Compare(TRVTableStoreSubRVData(0, 3)), 0);
    EXPECT_LT(TRVTableStoreSubRVData(1, 0).Compare(TRVTableStoreSubRVData(1, 2)), 0);
    cell.Hint = "cell hint";
    std::string hint;
    // Item 0 has no hint of its own here, so the hint of the cell is the answer.
    cell.GetItemHint(&cell, 0, hint);
    EXPECT_EQ(hint, "cell hint");
}

}
