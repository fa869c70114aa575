// Table painting: pixel probes of borders and rules on an image, grid lines only in an editable
// editor, selection colours, the border event, the clip restored on every path, and only the
// rows and columns crossing the clip visited.
#include "RVTableTestSupport.h"

#include "platform/Bitmap.h"
#include "platform/QtCanvas.h"
#include "richtext/core/RVItem.h"

#include <QImage>

#include <algorithm>

namespace {

// An image canvas cleared to white.
struct ImageCanvas {
    explicit ImageCanvas(int width = 300, int height = 200)
        : image(width, height, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
    }
    // The image must be declared before the canvas, which is constructed on it and draws into it.
    QImage image;
    qv::QtCanvas canvas{image};
    qv::TColor Pixel(int x, int y)
    {
        // Ending the paint first makes sure that what was drawn has reached the image before a
        // pixel is read from it.
        canvas.EndPaint();
        const QRgb rgb = image.pixel(x, y);
        return qv::RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
    }
};

// Paints the table at the document's origin with a clip over the whole canvas.
void Paint(TRVTableItemInfo& table, qv::Canvas& canvas, TRVStyle& style, TRVItemDrawStates state = 0,
    qv::TRect clip = {0, 0, 3000, 3000}, int vOffs = 0)
{
    // The last offset is the vertical scroll. A caller that scrolls gives the clip in the table's
    // own coordinates, so the last 300 pixels are the clip from vOffs to vOffs + 300.
    table.PaintTo(0, 0, 0, vOffs, canvas, clip, rvcmColor, state, style);
}

// Restores the process-wide painting hooks after a test.
struct Hooks {
    ~Hooks()
    {
        // These hooks are static and outlast the test. Some are lambdas holding references to a
        // test's local vectors, so one left set would reach into variables that are gone. A
        // destructor clears them also when an assertion or an exception ends the test early.
        TRVTableItemInfo::CellContentPainter = nullptr;
        TRVTableItemInfo::AnyInChainFocused = nullptr;
    }
};

TEST(RVTablePaint, RaisedBorderOnAHighlightBackgroundUsesTheButtonFace)
{
    TRVTableItemInfo table(1, 1, nullptr);
    const struct {
        qv::TColor background, light;
    } cases[] = {{qv::clBtnHighlight, qv::clBtnFace}, {qv::clYellow, qv::clBtnHighlight}};
    for (const auto& c : cases) {
        ImageCanvas image;
        // The box runs from 10 to 60 and from 10 to 40, with the right and bottom edges excluded.
        // A border of 2 covers columns 10 and 11 on the left, its outermost right column is 59 and
        // its lowest row 39; column 12 is inside and stays white. On a highlight background the
        // light sides change to the button face, as highlight lines would vanish there.
        table.DrawTableBorder(image.canvas, 10, 10, 60, 40, 2, qv::clBlack, qv::clBlack, c.background, rvtbRaised,
            false, nullptr, -1, -1, {0, 0, 300, 200}, rvcmColor, false, true);
        EXPECT_EQ(image.Pixel(10, 20), qv::ColorToRGB(c.light));
        EXPECT_EQ(image.Pixel(11, 20), qv::ColorToRGB(c.light));
        EXPECT_EQ(image.Pixel(30, 10), qv::ColorToRGB(c.light));
        EXPECT_EQ(image.Pixel(59, 20), qv::ColorToRGB(qv::clBtnShadow));
        EXPECT_EQ(image.Pixel(30, 39), qv::ColorToRGB(qv::clBtnShadow));
        EXPECT_EQ(image.Pixel(12, 20), qv::clWhite);
    }
}

TEST(RVTablePaint, BorderStyles)
{
    TRVTableItemInfo table(1, 1, nullptr);
    TRVBooleanRect noTop;
    noTop.Top = false;
    const struct {
        TRVTableBorderStyle style;
        const TRVBooleanRect* visible;
        qv::TColor left, bottom, top;
    } cases[] = {
        {rvtbLowered, nullptr, qv::ColorToRGB(qv::clBtnShadow), qv::clWhite, qv::ColorToRGB(qv::clBtnShadow)},
        {rvtbColor, nullptr, qv::clRed, qv::clRed, qv::clRed},
        {rvtbColor, &noTop, qv::clRed, qv::clRed, qv::clWhite},
        {rvtbRaisedColor, nullptr, qv::clBlue, qv::clRed, qv::clBlue},
        {rvtbLoweredColor, nullptr, qv::clRed, qv::clBlue, qv::clRed},
    };
    // Red is passed as the first colour, blue as the second, yellow as the background. A plain
    // colour border takes red on all visible sides; the raised one has blue on the left and top
    // and red at the bottom, and the lowered one swaps them. A hidden side leaves the canvas
    // white.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        ImageCanvas image;
        table.DrawTableBorder(image.canvas, 10, 10, 60, 40, 2, qv::clRed, qv::clBlue, qv::clYellow, c.style, false,
            c.visible, -1, -1, {0, 0, 300, 200}, rvcmColor, false, true);
        EXPECT_EQ(image.Pixel(11, 25), c.left);
        EXPECT_EQ(image.Pixel(35, 38), c.bottom);
        EXPECT_EQ(image.Pixel(35, 10), c.top);
        EXPECT_EQ(image.Pixel(35, 25), qv::clWhite);
    }
}

TEST(RVTablePaint, PrintedBordersAreHalftoneBandsOfOneLine)
{
    TRVTableItemInfo table(1, 1, nullptr);
    // A colour border with a side hidden is drawn line by line, as the 3-D styles are.
    TRVBooleanRect noTop;
    noTop.Top = false;
    // The counts follow from a border 3 pixels wide. Drawn line by line, four sides take 4 x 3 =
    // 12 lines, and three sides, with the top hidden, 9. As halftone each side is one line of a
    // pen 3 wide, so 4 and 3. Off the printer the same options give the line by line form.
    const struct {
        const char* name;
        TRVTableBorderStyle style;
        TRVTablePrintOptions options;
        bool printing;
        const char* pen;
        std::size_t lines;
    } cases[] = {
        {"screen", rvtbLowered, 3, false, "Pen clBtnShadow psSolid 1 pmCopy", 12},
        {"printed halftone", rvtbLowered, 3, true, "Pen clBtnShadow psInsideFrame 3 pmCopy", 4},
        {"printed without halftone", rvtbLowered, 2, true, "Pen clBtnShadow psSolid 1 pmCopy", 12},
        {"colour on screen", rvtbColor, 3, false, "Pen clRed psSolid 1 pmCopy", 9},
        {"colour printed halftone", rvtbColor, 3, true, "Pen clRed psInsideFrame 3 pmCopy", 3},
        {"colour printed without halftone", rvtbColor, 2, true, "Pen clRed psSolid 1 pmCopy", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.PrintOptions = c.options;
        qv::RecordingCanvas canvas;
        table.DrawTableBorder(canvas, 10, 10, 60, 40, 3, qv::clRed, qv::clBlack, qv::clWhite, c.style, c.printing,
            c.style == rvtbColor ? &noTop : nullptr, -1, -1, {0, 0, 300, 200}, rvcmColor, false, true);
        const std::vector<std::string> pens = canvas.Lines("Pen");
        EXPECT_NE(std::find(pens.begin(), pens.end(), c.pen), pens.end());
        EXPECT_EQ(canvas.Lines("LineTo").size(), c.lines);
    }
}

// The rows of an image column in a colour.
std::vector<int> RowsIn(ImageCanvas& image, int x, qv::TColor color)
{
    // Rows are collected from the top down, so the last entry is the lowest one.
    std::vector<int> rows;
    for (int y = 0; y < image.image.height(); ++y)
        if (image.Pixel(x, y) == color)
            rows.push_back(y);
    return rows;
}

TEST(RVTablePaint, TheOutermostBottomRuleOfWidthTwoSitsOnePixelLower)
{
    std::vector<int> bottoms;
    for (int width : {1, 2}) {
        TableHost host(200);
        TRVTableItemInfo& table = host.AddTable(2, 2);
        table.Color = qv::clNone;
        table.HRuleWidth = width;
        table.HRuleColor = qv::clRed;
        table.HOutermostRule = true;
        host.Format();
        ImageCanvas image;
        Paint(table, image.canvas, *host.style);
        const std::vector<int> rows = RowsIn(image, 100, qv::clRed);
        ASSERT_FALSE(rows.empty());
        // Two rows of cells have three rules: above the first, between them and below the last.
        // Each is `width` pixels thick, which makes 3 rows of red for width 1 and 6 for width 2.
        EXPECT_EQ(static_cast<int>(rows.size()), 3 * width);
        bottoms.push_back(rows.back());
        // One pixel above the table's bottom edge, one pixel lower for the even width.
        EXPECT_EQ(rows.back(), table.FFormattingInfo.Height - 2 + (width == 2 ? 1 : 0));
    }
    // The two lowest rows are 2 and 1 pixels above each table's height, so their difference is 1
    // only if both tables are equally high: a wider rule must not make the table grow.
    EXPECT_EQ(bottoms[1], bottoms[0] + 1);
}

TEST(RVTablePaint, GridLinesOnlyInAnEditableEditor)
{
    const struct {
        const char* name;
        bool editMode;
        TRVTableOptions options;
        TRVItemDrawStates state;
        bool grid;
    } cases[] = {
        {"editor", true, 31, 0, true},
        {"viewer", false, 31, 0, false},
        {"hidden grid lines", true, 31 | rvtoHideGridLines, 0, false},
        {"printing", true, 31, rvidsPrinting, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableHost host;
        TRVTableItemInfo& table = host.AddTable(1, 2);
        table.Options = c.options;
        // Grid lines need this state, the option to hide them unset and a draw state other than
        // printing. Each later case takes away one of the three, and no rectangle may remain.
        if (c.editMode)
            table.TableState |= rvtsEditMode;
        host.Format();
        // The log is emptied after the layout, so that the counts below cover the painting alone.
        host.canvas.Clear();
        Paint(table, host.canvas, *host.style, c.state);
        const auto pens = host.canvas.Lines("Pen");
        const bool dotted = std::any_of(pens.begin(), pens.end(),
            [](const std::string& line) { return line.find("clBtnFace psDot") != std::string::npos; });
        EXPECT_EQ(dotted, c.grid);
        // The table and both cells get a grid rectangle.
        EXPECT_EQ(host.canvas.Lines("Rectangle").size(), c.grid ? 3u : 0u);
    }
}

TEST(RVTablePaint, DrawnForPrintingACellShowsItsColourThroughATransparentPicture)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    cell.Color = qv::clYellow;
    auto item = std::make_unique<TRVGraphicItemInfo>(&cell, HalfTransparentPicture(), rvvaBaseline);
    // Without spacing the picture starts right at the corner of its draw item, so the offsets
    // probed below fall inside the picture itself.
    item->Spacing = 0;
    cell.Clear();
    cell.AddItem("", std::move(item));
    host.Format();
    int left = 0, top = 0;
    cell.GetOrigin(left, top);
    const TRVDrawLineInfo& piece = *cell.DrawItems.GetItem(0);
    left += piece.Left;
    top += piece.Top;
    ImageCanvas image(600, 200);
    host.doc.PaintTo(image.canvas, {0, 0, 600, 200}, false, false, false, true, 0, 0);
    EXPECT_EQ(image.Pixel(left + 3, top + 3), qv::clBlue);
    // The probe at 15 falls on the transparent part, where the cell's yellow must come through;
    // the one at 3 falls on the opaque blue.
    EXPECT_EQ(image.Pixel(left + 15, top + 3), qv::clYellow);
}

TEST(RVTablePaint, AnInvisibleCellSideIsAGridLineUnlessTheNeighbourDrawsIt)
{
    for (int spacing : {2, -1}) {
        SCOPED_TRACE(spacing);
        TableHost host;
        TRVTableItemInfo& table = host.AddTable(1, 2);
        table.TableState |= rvtsEditMode;
        table.CellBorderWidth = 1;
        // With cell borders of 1, a spacing of 2 sets the cells 4 pixels apart, so the hidden side
        // has a place of its own and gets a grid line. A spacing of -1 leaves one pixel that both
        // borders share: the neighbour's right border is already drawn there and no grid line may
        // cover it.
        table.CellHSpacing = spacing;
        table.GetCell(0, 1)->VisibleBorders.Left = false;
        host.Format();
        host.canvas.Clear();
        Paint(table, host.canvas, *host.style);
        // Lines begun at the cell's left border edge while the dotted grid pen is chosen.
        const int x = table.GetCell(0, 1)->Left - 1;
        // The comma ends the number, so that a move to 25 is not found in one to 250.
        const std::string move = "MoveTo " + std::to_string(x) + ",";
        bool dotted = false, gridLine = false;
        // The log is read in the order of drawing, because a move does not tell its pen. The flag
        // `dotted` follows the pen chosen last, and a move to the cell's border counts only while
        // that pen is the dotted one.
        for (const std::string& line : host.canvas.Log()) {
            if (line.rfind("Pen ", 0) == 0)
                dotted = line.find("clBtnFace psDot") != std::string::npos;
            if (dotted && line.rfind(move, 0) == 0)
                gridLine = true;
        }
        EXPECT_EQ(gridLine, spacing > 0);
    }
}

TEST(RVTablePaint, SelectedCellsTakeTheSelectionColourUnlessItIsNone)
{
    // No focus hook is set at this point, so the selection takes the inactive colour. Red must
    // cover the cell's yellow, while clNone means no selection colour at all and lets the yellow
    // stay.
    for (qv::TColor selection : {qv::clRed, qv::clNone}) {
        TableHost host;
        host.style->InactiveSelColor = selection;
        TRVTableItemInfo& table = host.AddTable(2, 2);
        table.GetCell(0, 0)->Color = qv::clYellow;
        host.Format();
        table.Select(0, 0, 0, 0);
        ImageCanvas image(600, 200);
        Paint(table, image.canvas, *host.style);
        const TRVTableCellData& cell = *table.GetCell(0, 0);
        EXPECT_EQ(image.Pixel(cell.Left + 5, cell.BoxTop() + 3), selection == qv::clNone ? qv::clYellow : qv::clRed);
    }
    // The active selection colour while the control has the focus.
    Hooks hooks;
    TRVTableItemInfo::AnyInChainFocused = [](TCustomRVData&) { return true; };
    TableHost host;
    host.style->SelColor = qv::clBlue;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    host.Format();
    table.Select(0, 0, 0, 0);
    ImageCanvas image(600, 200);
    Paint(table, image.canvas, *host.style);
    EXPECT_EQ(image.Pixel(table.GetCell(0, 0)->Left + 5, table.GetCell(0, 0)->BoxTop() + 3), qv::clBlue);
}

TEST(RVTablePaint, TheBorderEventCanSuppressABorderAndItsGridLines)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(1, 2);
    table.TableState |= rvtsEditMode;
    std::vector<std::pair<int, int>> asked;
    table.OnDrawBorder = [&asked](TRVTableItemInfo&, qv::Canvas&, int, int, int, int, int, qv::TColor, qv::TColor,
                             qv::TColor, TRVTableBorderStyle, bool, const TRVBooleanRect*, int row, int col,
                             bool& doDefault) {
        asked.emplace_back(row, col);
        doDefault = !(row == 0 && col == 1);
    };
    host.Format();
    host.canvas.Clear();
    Paint(table, host.canvas, *host.style);
    // The event is asked first for the table's own border, with -1 for row and column, then for
    // the cells. Refusing (0, 1) takes away its rectangle as well, which leaves 2 of the 3.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{-1, -1}, {0, 0}, {0, 1}}));
    EXPECT_EQ(host.canvas.Lines("Rectangle").size(), 2u);
}

TEST(RVTablePaint, TheClipIsRestoredEvenWhenACellFailsToPaint)
{
    Hooks hooks;
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    host.Format();
    std::vector<qv::TRect> clips;
    TRVTableItemInfo::CellContentPainter = [&clips](TCustomRVFormattedData&, qv::Canvas& canvas, int, int,
                                               const qv::TRect&, unsigned) { clips.push_back(canvas.GetClipBox()); };
    Paint(table, host.canvas, *host.style);
    ASSERT_EQ(clips.size(), 4u);
    // The hook stands in for the painting of the contents and notes the clip in force at that
    // moment. Cells come row by row, so the fourth clip belongs to (1, 1) and has to match its
    // box.
    const TRVTableCellData& cell = *table.GetCell(1, 1);
    EXPECT_EQ(clips[3].Left, cell.Left);
    EXPECT_EQ(clips[3].Bottom, cell.BoxTop() + cell.BoxHeight());
    EXPECT_FALSE(host.canvas.HasClipRgn());

    TRVTableItemInfo::CellContentPainter = [](TCustomRVFormattedData&, qv::Canvas&, int, int, const qv::TRect&,
                                               unsigned) { throw EZozaRizaError("cannot paint"); };
    host.canvas.SelectClipRect({0, 0, 400, 300});
    // The caller has its own clip, and the first cell throws while a narrower one is in force. The
    // right edge of 400 found afterwards shows that the caller's clip was put back on the way out.
    EXPECT_THROW(Paint(table, host.canvas, *host.style), EZozaRizaError);
    ASSERT_TRUE(host.canvas.HasClipRgn());
    EXPECT_EQ(host.canvas.GetClipBox().Right, 400);
}

TEST(RVTablePaint, OnlyRowsAndColumnsCrossingTheClipArePainted)
{
    Hooks hooks;
    TableHost host(400);
    TRVTableItemInfo& table = host.AddTable(10000, 4);
    host.Format();
    std::vector<std::pair<int, int>> painted;
    TRVTableItemInfo::CellContentPainter = [&painted](TCustomRVFormattedData& doc, qv::Canvas&, int, int,
                                               const qv::TRect&, unsigned) {
        // The hook is given the base type, but the documents painted through it here are the
        // table's cells, so the cast holds.
        auto& cell = static_cast<TRVTableCellData&>(doc);
        painted.emplace_back(cell.GetRowIndex(), cell.GetColIndex());
    };
    const int height = table.FFormattingInfo.Height;
    // The last screen of the table, scrolled there.
    const int vOffs = height - 300;
    Paint(table, host.canvas, *host.style, 0, {0, vOffs, 400, vOffs + 300}, vOffs);
    ASSERT_FALSE(painted.empty());
    // Four cells in fewer than 40 rows. A screen of 300 pixels would reach that bound only with
    // rows 7.5 pixels apart, while a walk over the whole table would paint 40000 cells.
    EXPECT_LT(painted.size(), 4u * 40);
    EXPECT_EQ(painted.back(), (std::pair<int, int>{9999, 3}));
    // A narrow clip on the left paints the first column only.
    painted.clear();
    // Four columns share the 400 pixels, so a clip 50 wide ends within the first of them.
    Paint(table, host.canvas, *host.style, 0, {0, 0, 50, 100});
    for (const auto& [row, col] : painted)
        EXPECT_EQ(col, 0);
}

TEST(RVTablePaint, PageBreakMarksBeforeRows)
{
    TableHost host;
    host.doc.Options |= rvoShowPageBreaks;
    TRVTableItemInfo& table = host.AddTable(3, 1);
    host.Format();
    host.canvas.Clear();
    Paint(table, host.canvas, *host.style);
    const std::size_t plain = host.canvas.Log().size();
    table.CellGrid->GetRow(2)->PageBreakBefore = true;
    // Row 0 never gets a mark.
    table.CellGrid->GetRow(0)->PageBreakBefore = true;
    host.canvas.Clear();
    Paint(table, host.canvas, *host.style);
    EXPECT_GT(host.canvas.Log().size(), plain);
    const std::size_t marked = host.canvas.Log().size();
    // Row 0 keeps its flag while row 2 loses it. A log as long as the plain one therefore proves
    // that the first row's flag draws nothing. The table is not laid out again in between, so the
    // marks must follow the flags at painting time.
    table.CellGrid->GetRow(2)->PageBreakBefore = false;
    host.canvas.Clear();
    Paint(table, host.canvas, *host.style);
    EXPECT_EQ(host.canvas.Log().size(), plain);
    EXPECT_GT(marked, plain);
}

}

namespace {

// A picture of one colour with a black diagonal, w x h.
std::unique_ptr<TRVBitmapGraphic> FilledPicture(int width, int height, qv::TColor colour)
{
    // The whole bitmap takes the given colour, so a probe anywhere in the picture can be compared
    // with it.
    qv::Bitmap bitmap(width, height);
    bitmap.Fill(colour);
    return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
}

} // namespace

TEST(RVTablePaint, BackgroundPicturesOfTheTableAndOfACell)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    table.Color = qv::clYellow;
    // The wide spacing makes room for a probe between the cells: 3 pixels left of the second cell
    // is the middle of the gap, clear of both boxes.
    table.CellHSpacing = table.CellVSpacing = 6;
    const auto tableTile = FilledPicture(4, 4, qv::clLime);
    table.SetBackgroundImage(tableTile.get());
    table.SetBackgroundStyle(rvbsTiled);
    TRVTableCellData& cell = *table.GetCell(1, 1);
    cell.Color = qv::clRed;
    const auto centred = FilledPicture(6, 6, qv::clBlue);
    cell.SetBackgroundImage(centred.get());
    cell.SetBackgroundStyle(rvbsCentered);
    host.Format();
    ImageCanvas image(600, 200);
    Paint(table, image.canvas, *host.style);
    // The table's tiles show between the cells; the cell's picture sits in its middle over the
    // cell colour, which shows around it.
    const int gapX = table.GetCell(0, 1)->Left - 3;
    EXPECT_EQ(image.Pixel(gapX, 4), qv::clLime);
    EXPECT_EQ(image.Pixel(cell.Left + cell.Width / 2, cell.BoxTop() + cell.BoxHeight() / 2), qv::clBlue);
    EXPECT_EQ(image.Pixel(cell.Left + 1, cell.BoxTop() + 1), qv::clRed);
    // A cell without a colour or picture shows the table's background through.
    const TRVTableCellData& plain = *table.GetCell(0, 0);
    EXPECT_EQ(image.Pixel(plain.Left + plain.Width - 2, plain.BoxTop() + plain.BoxHeight() - 2), qv::clLime);

    // A selected cell shows the selection colour, not its picture.
    table.Select(1, 1, 0, 0);
    // The colour is set after the layout and after the selection. It still has to take effect,
    // since it is looked up when the table is painted.
    host.style->InactiveSelColor = qv::clGray;
    ImageCanvas selected(600, 200);
    Paint(table, selected.canvas, *host.style);
    EXPECT_EQ(selected.Pixel(cell.Left + cell.Width / 2, cell.BoxTop() + cell.BoxHeight() / 2), qv::clGray);
}

TEST(RVTablePaint, PrintedItemBitmapsGetTheTableAndThePrintedCellBackground)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    table.Color = qv::clYellow;
    TRVTableCellData& cell = *table.GetCell(1, 1);
    cell.Color = qv::clRed;
    const auto centred = FilledPicture(4, 4, qv::clBlue);
    host.Format();
    // The table lies at (-20, -10) of the bitmap; the printed cell at (30, 20, 50, 40) of it.
    const qv::TRect itemRect{-20, -10, 180, 90};
    // This rectangle counts from the table's corner. With the table at (-20, -10) of the bitmap,
    // 50, 30, 70, 50 becomes 30, 20, 50, 40, whose middle is the point (40, 30) probed below.
    const qv::TRect cellRect{50, 30, 70, 50};
    struct Case {
        const char* name;
        bool printedCell;
        bool cellPicture;
        bool white;
        qv::TColor corner, middle;
    } cases[] = {
        {"table only", false, false, false, qv::clYellow, qv::clYellow},
        {"printed cell", true, false, false, qv::clRed, qv::clRed},
        {"cell picture centred in the cell", true, true, false, qv::clRed, qv::clBlue},
        {"white background", true, false, true, qv::clWhite, qv::clWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.FPrintedCell = c.printedCell ? &cell : nullptr;
        table.FPrintedCellRect = cellRect;
        // One table serves all the cases, so picture, style and print options are set anew in
        // each, also where a case has none. Otherwise the picture of one case would show in the
        // next.
        cell.SetBackgroundImage(c.cellPicture ? centred.get() : nullptr);
        cell.SetBackgroundStyle(c.cellPicture ? rvbsCentered : rvbsColor);
        table.PrintOptions = c.white ? rvtoWhiteBackground : 0;
        ImageCanvas image(60, 40);
        table.DrawBackgroundForPrinting(image.canvas, itemRect, {0, 0, 60, 40}, TRVBackgroundLayers::TableAndCell,
            rvcmColor);
        // Both corners probed lie outside the printed cell's rectangle and still turn red: the
        // cell's colour covers the whole bitmap. Its picture goes by the rectangle instead, 4 x 4
        // pixels around (40, 30), and leaves the corners alone.
        EXPECT_EQ(image.Pixel(0, 0), c.corner);
        EXPECT_EQ(image.Pixel(40, 30), c.middle); // the middle of the printed cell
        EXPECT_EQ(image.Pixel(59, 39), c.corner);
    }
    // Fewer layers: the table's alone, or nothing of the item.
    table.FPrintedCell = &cell;
    table.PrintOptions = 0;
    cell.SetBackgroundImage(nullptr);
    const struct {
        TRVBackgroundLayers layers;
        qv::TColor middle;
    } layers[] = {{TRVBackgroundLayers::Table, qv::clYellow}, {TRVBackgroundLayers::None, qv::clWhite}};
    for (const auto& l : layers) {
        SCOPED_TRACE(static_cast<int>(l.layers));
        ImageCanvas image(60, 40);
        // With the layer for the table alone the yellow stays, although a red printed cell is set.
        // With no layer the white of the canvas is untouched.
        table.DrawBackgroundForPrinting(image.canvas, itemRect, {0, 0, 60, 40}, l.layers, rvcmColor);
        EXPECT_EQ(image.Pixel(40, 30), l.middle);
    }
    // A table without a colour leaves what lies beneath.
    table.FPrintedCell = nullptr;
    table.Color = qv::clNone;
    ImageCanvas image(60, 40);
    table.DrawBackgroundForPrinting(image.canvas, itemRect, {0, 0, 60, 40}, TRVBackgroundLayers::TableAndCell,
        rvcmColor);
    EXPECT_EQ(image.Pixel(10, 10), qv::clWhite);
}

TEST(RVTablePaint, ACellTheEditorCannotShowWhollyIsHatched)
{
    Hooks hooks;
    struct Restore {
        // Hooks does not clear this hook, so the test does it here. The lambda set below keeps a
        // pointer to a cell that goes away with the host.
        ~Restore() { TRVTableItemInfo::CellEditorClipped = nullptr; }
    } restore;
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(1, 2);
    table.CellBorderColor = qv::clBlue;
    for (int c = 0; c < 2; ++c)
        table.GetCell(0, c)->BestHeight = 40;
    host.Format();
    TRVTableCellData* clipped = table.GetCell(0, 1);
    TRVTableItemInfo::CellEditorClipped = [clipped](TRVTableItemInfo&, TRVTableCellData& cell) {
        return &cell == clipped;
    };
    auto hatchPixels = [&](const TRVTableCellData& cell, TRVItemDrawStates state) {
        ImageCanvas image(600, 200);
        Paint(table, image.canvas, *host.style, state);
        int blue = 0, window = 0;
        // Two pixels along each side are left out, so that a cell border in the same blue is not
        // counted as hatching.
        for (int y = cell.BoxTop() + 2; y < cell.BoxTop() + cell.BoxHeight() - 2; ++y)
            for (int x = cell.Left + 2; x < cell.Left + cell.Width - 2; ++x) {
                const qv::TColor pixel = image.Pixel(x, y);
                blue += pixel == qv::clBlue;
                window += pixel == qv::ColorToRGB(qv::clWindow);
            }
        return std::pair<int, int>{blue, window};
    };
    // Diagonal lines in the border colour over the window colour (the cell has none of its own).
    const auto [blue, window] = hatchPixels(*clipped, 0);
    // The bounds are loose on purpose: more than 20 blue pixels show that lines are there, and
    // more window colour than blue shows that they are lines and not a filled area.
    EXPECT_GT(blue, 20);
    EXPECT_GT(window, blue);
    EXPECT_EQ(hatchPixels(*table.GetCell(0, 0), 0).first, 0);
    // Painting the editor's own picture (draw state 1024) draws no hatch.
    EXPECT_EQ(hatchPixels(*clipped, 1024).first, 0);
}
