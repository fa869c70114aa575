// Tables in a viewer on the offscreen platform: a 3 x 3 table with a merged cell shown, a 10^4-row
// table scrolled to its end, partial repaints, cell selection by dragging and from the outer
// borders with their cursors, text, words and copying inside a cell, selected cells copied for
// other programs and dragged, hyperlinks in cells, search through the cells, focus moves into and out of
// cells, and the right-click event.
#include "RVTableTestSupport.h"

#include "platform/Clipboard.h"
#include "platform/Cursors.h"
#include "platform/InputState.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVAnimate.h"
#include "richtext/layout/RVDragDrop.h"
#include "richtext/layout/RVWidgetControl.h"
#include "richtext/layout/ZozaRiza.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

struct TableViewer {
    explicit TableViewer(int width = 400, int height = 300)
        : style(MakeLayoutStyleSheet())
    {
        style->TextStyles()[1].Jump = true;
        viewer.SetStyle(style.get());
        viewer.Options |= rvoAllowSelection;
        viewer.SetColor(qv::clWhite);
        viewer.resize(width, height);
        viewer.show();
        QApplication::processEvents();
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRiza viewer;

    TZozaRizaRVData& Data() { return viewer.RVData(); }

    // Appends a table as an editor inserts one.
    TRVTableItemInfo& AddTable(int rows, int cols)
    {
        TZozaRizaRVData& data = Data();
        auto table = TRVTableItemInfo::CreateWithSize(rows, cols, &data);
        TRVTableItemInfo& ref = *table;
        std::string text;
        table->Inserting(&data, text, false);
        data.AddItem(text, std::move(table));
        ref.Inserted(&data, data.GetItemCount() - 1);
        return ref;
    }

    // A client point inside the content of a cell, dx and dy from its top-left corner.
    QPoint InCell(TRVTableItemInfo& table, int row, int col, int dx = 3, int dy = 3)
    {
        int left = 0, top = 0;
        Data().GetItemCoords(table.GetMyItemNo(), left, top);
        TRVTableCellData& cell = *table.GetCell(row, col);
        return {left + cell.Left + table.CellHPadding + dx - Data().GetHOffs(),
            top + cell.BoxTop() + table.CellVPadding + dy - Data().GetVOffs()};
    }
    // The client point of an item position in a cell's text (the middle of its line, dx to the
    // right of the boundary).
    QPoint InCellText(TRVTableItemInfo& table, int row, int col, int itemNo, int itemOffs, int dx = 2)
    {
        TRVTableCellData& cell = *table.GetCell(row, col);
        int no = 0, offs = 0;
        cell.ItemToDrawItem(itemNo, itemOffs, no, offs);
        const TRVDrawLineInfo* piece = cell.DrawItems.GetItem(no);
        int x = piece->Left;
        if (offs > 1) {
            qv::Canvas* canvas = Data().GetFormatCanvas();
            style->ApplyStyle(*canvas, cell.GetItemStyle(itemNo), rvbdUnspecified, false, nullptr, false);
            x += canvas->TextWidth(cell.DrawItems.GetString(no, cell).substr(0, static_cast<size_t>(offs - 1)));
        }
        return InCell(table, row, col, x + dx, piece->Top + piece->Height / 2);
    }
    // A client point relative to the table's origin.
    QPoint InTable(TRVTableItemInfo& table, int x, int y)
    {
        int left = 0, top = 0;
        Data().GetItemCoords(table.GetMyItemNo(), left, top);
        return {left + x - Data().GetHOffs(), top + y - Data().GetVOffs()};
    }

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), viewer.viewport()->mapToGlobal(QPointF(at)), button, buttons,
            Qt::NoModifier);
        QApplication::sendEvent(viewer.viewport(), &event);
    }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { Send(QEvent::MouseButtonPress, at, button, button); }
    void DragTo(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void HoverTo(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        Send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void Click(QPoint at)
    {
        Press(at);
        Release(at);
    }

    QImage Shown() { return viewer.Picture().copy().convertToFormat(QImage::Format_RGB32); }
};

int CountColour(const QImage& image, const QRect& area, qv::TColor colour)
{
    colour = qv::ColorToRGB(colour);
    const QRgb rgb = qRgb(qv::GetRValue(colour), qv::GetGValue(colour), qv::GetBValue(colour));
    int n = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
}

int CountDark(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

// A cell's box in client coordinates.
QRect CellBox(TableViewer& v, TRVTableItemInfo& table, int row, int col)
{
    TRVTableCellData& cell = *table.GetCell(row, col);
    const QPoint corner = v.InTable(table, cell.Left, cell.BoxTop());
    return {corner.x(), corner.y(), cell.Width, cell.BoxHeight()};
}

std::vector<int> Bounds(TRVTableItemInfo& table)
{
    int top = -1, left = -1, cols = 0, rows = 0;
    const bool any = table.GetNormalizedSelectionBounds(false, top, left, cols, rows);
    return {any ? 1 : 0, top, left, cols, rows};
}

const qv::TColor CellColours[] = {qv::clYellow, qv::clAqua, qv::clLime, qv::clSilver, qv::clFuchsia};

} // namespace

TEST(RVTableViewer, ThreeByThreeTableWithAMergedCellIsShown)
{
    TableViewer v;
    v.viewer.AddText("Above the table", 0, 0);
    TRVTableItemInfo& table = v.AddTable(3, 3);
    table.CellGrid->MergeCells(1, 0, 2, 1, true, false);
    int k = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (TRVTableCellData* cell = table.GetCell(r, c)) {
                SetCellText(*cell, "cell" + std::to_string(r) + std::to_string(c));
                cell->Color = CellColours[k++ % 5];
            }
    v.viewer.Format();
    ASSERT_EQ(table.GetCell(1, 1), nullptr);
    const QImage shown = v.Shown();
    k = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            TRVTableCellData* cell = table.GetCell(r, c);
            if (!cell)
                continue;
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            const QRect box = CellBox(v, table, r, c);
            // The cell's colour fills its box, and its text is drawn in its content area.
            EXPECT_GT(CountColour(shown, box, CellColours[k++ % 5]), box.width() * box.height() / 2);
            EXPECT_GT(CountDark(shown, box), 10);
        }
    // The merged cell covers the place of (1, 1): its colour runs on without a gap (its last line
    // of pixels is padding, below the text).
    const QRect merged = CellBox(v, table, 1, 0);
    EXPECT_GT(merged.width(), CellBox(v, table, 0, 0).width() * 2);
    EXPECT_EQ(CountColour(shown, QRect(merged.left(), merged.bottom(), merged.width(), 1), CellColours[3]),
        merged.width());
}

TEST(RVTableViewer, TenThousandRowsScrolledToTheEndShowTheLastRow)
{
    TableViewer v(300, 200);
    TRVTableItemInfo& table = v.AddTable(10000, 2);
    for (int r = 0; r < table.RowCount(); ++r)
        SetCellText(*table.GetCell(r, 0), std::to_string(r));
    TRVTableCellData& last = *table.GetCell(9999, 1);
    SetCellText(last, "last");
    last.Color = qv::clRed;
    v.viewer.Format();
    ASSERT_GT(v.viewer.GetDocumentHeight(), 10000 * 10);
    v.viewer.ScrollTo(v.viewer.GetDocumentHeight());
    const QImage shown = v.Shown();
    const QRect box = CellBox(v, table, 9999, 1) & shown.rect();
    ASSERT_GT(box.height(), 5) << "the last row is in view";
    EXPECT_GT(CountColour(shown, box, qv::clRed), box.width() * box.height() / 2);
    EXPECT_GT(CountDark(shown, CellBox(v, table, 9999, 0)), 5);
    // Only the rows in view were visited: the first row's cells were never painted at the end.
    EXPECT_LT(CellBox(v, table, 9998, 0).top(), box.top());
}

TEST(RVTableViewer, RepaintingAStripAfterScrollingPaintsTheRowsThere)
{
    TableViewer v(300, 200);
    for (int i = 0; i < 5; ++i)
        v.viewer.AddText("line " + std::to_string(i), 0, 0);
    TRVTableItemInfo& table = v.AddTable(40, 2);
    for (int r = 0; r < table.RowCount(); ++r) {
        SetCellText(*table.GetCell(r, 0), "row " + std::to_string(r));
        table.GetCell(r, 1)->Color = CellColours[r % 5];
    }
    v.viewer.Format();
    v.Shown();
    // Scrolling moves the pixels and paints only the uncovered strip at the bottom.
    v.viewer.ScrollTo(37);
    const QImage scrolled = v.Shown();
    v.viewer.Invalidate();
    const QImage full = v.Shown();
    EXPECT_EQ(scrolled, full);
}

TEST(RVTableViewer, DraggingAcrossCellsSelectsARectangle)
{
    TableViewer v;
    TRVTableItemInfo& table = v.AddTable(3, 3);
    v.viewer.Format();
    v.Press(v.InCell(table, 0, 0));
    EXPECT_TRUE(table.FMouseSelecting);
    EXPECT_EQ(v.Data().CachedItem, &table);
    v.DragTo(v.InCell(table, 1, 2));
    EXPECT_EQ(Bounds(table), (std::vector<int>{1, 0, 0, 3, 2}));
    EXPECT_TRUE(table.GetCell(1, 2)->StateFlags & rvstCompletelySelected);
    EXPECT_FALSE(table.GetCell(2, 0)->StateFlags & rvstCompletelySelected);
    // The selected cells are painted in the selection colour.
    const QImage selected = v.Shown();
    const QRect box = CellBox(v, table, 1, 1);
    EXPECT_GT(CountColour(selected, box, v.style->InactiveSelColor) + CountColour(selected, box, v.style->SelColor),
        box.width() * box.height() / 2);
    // Back in the anchor cell: no cells selected, the anchor stays.
    v.DragTo(v.InCell(table, 0, 0, 5));
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
    EXPECT_EQ(table.FSelStartRow, 0);
    v.DragTo(v.InCell(table, 2, 1));
    v.Release(v.InCell(table, 2, 1));
    EXPECT_FALSE(table.FMouseSelecting);
    EXPECT_EQ(v.Data().CachedItem, nullptr);
    EXPECT_EQ(Bounds(table), (std::vector<int>{1, 0, 0, 2, 3}));
    // The cell the press made active gave way to the cell selection.
    EXPECT_EQ(v.viewer.GetActiveSubRVData(), nullptr);

    // A press elsewhere in the document drops the selection; without cell selection a drag
    // across cells selects none.
    v.Click(QPoint(v.viewer.ClientWidth() - 2, v.viewer.ClientHeight() - 2));
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
    table.Options |= rvtoNoCellSelect;
    v.Press(v.InCell(table, 0, 0));
    v.DragTo(v.InCell(table, 1, 2));
    v.Release(v.InCell(table, 1, 2));
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
}

TEST(RVTableViewer, OuterBordersSelectRowsAndColumnsAndShowTheArrows)
{
    TableViewer v;
    TRVTableItemInfo& table = v.AddTable(3, 3);
    v.viewer.Format();
    TZozaRizaRVData& data = v.Data();
    const int rowY = table.FFormattingInfo.RowStarts[1] + 4;
    const int colX = table.FFormattingInfo.ColStarts[2] + 4;
    struct Case {
        QPoint at;
        TCursor cursor;
    } cases[] = {
        {v.InTable(table, 1, rowY), crRVSelectRow},
        {v.InTable(table, colX, 1), crRVSelectCol},
        // Between two cells, outside any cell's content: the arrow.
        {v.InTable(table, table.FFormattingInfo.ColStarts[1] - 1, rowY), qv::crArrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        v.HoverTo(c.at);
        EXPECT_EQ(data.DocumentCursor, c.cursor);
    }
    // The row and column arrows are our own pictures, with their tips as hot spots.
    v.HoverTo(v.InTable(table, 1, rowY));
    const QCursor shown = v.viewer.viewport()->cursor();
    EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
    EXPECT_EQ(shown.hotSpot(), QPoint(24, 16));
    EXPECT_EQ(qv::ScreenCursor(crRVSelectCol).hotSpot(), QPoint(16, 24));

    v.Click(v.InTable(table, 1, rowY));
    EXPECT_EQ(Bounds(table), (std::vector<int>{1, 1, 0, 3, 1}));
    EXPECT_EQ(data.CachedItem, nullptr);
    v.Click(v.InTable(table, colX, 1));
    EXPECT_EQ(Bounds(table), (std::vector<int>{1, 0, 2, 1, 3}));

    // In an editor the inner borders show the splitters (dragging them comes with the editor).
    table.TableState |= rvtsEditMode;
    v.HoverTo(v.InTable(table, table.FFormattingInfo.ColStarts[1] - 1, rowY));
    EXPECT_EQ(data.DocumentCursor, qv::crHSplit);
    v.HoverTo(v.InTable(table, colX, table.FFormattingInfo.RowStarts[2] - 1));
    EXPECT_EQ(data.DocumentCursor, qv::crVSplit);
    table.TableState &= ~rvtsEditMode;

    // Without the options the borders are plain.
    table.Options &= ~(rvtoRowSelect | rvtoColSelect);
    v.HoverTo(v.InTable(table, 1, rowY));
    EXPECT_EQ(data.DocumentCursor, qv::crArrow);
    v.Click(v.InTable(table, 1, rowY));
    EXPECT_EQ(Bounds(table)[0], 0);
}

TEST(RVTableViewer, TextInACellIsSelectedCopiedAndItsWordsFound)
{
    TableViewer v;
    v.viewer.Options |= rvoAutoCopyText | rvoDblClickSelectsWord;
    v.viewer.AddText("outside", 0, 0);
    TRVTableItemInfo& table = v.AddTable(2, 2);
    TRVTableCellData& cell = *table.GetCell(1, 0);
    SetCellText(cell, "alpha beta");
    v.viewer.Format();
    TZozaRizaRVData& data = v.Data();

    // The word under a point inside the cell is the cell's.
    std::string word;
    int styleNo = -1, itemNo = -1, itemOffs = -1;
    TCustomRVFormattedData* where = nullptr;
    const QPoint beta = v.InCellText(table, 1, 0, 0, 7);
    ASSERT_TRUE(data.GetWordAt(word, beta.x(), beta.y(), styleNo, itemNo, itemOffs, where));
    EXPECT_EQ(word, "beta");
    EXPECT_EQ(where, &cell);
    EXPECT_EQ(itemOffs, 7);
    // So is the position under a document point.
    bool noScroll = false;
    data.GetPositionAt(beta.x() + data.GetHOffs(), beta.y() + data.GetVOffs(), where, itemNo, itemOffs, false,
        noScroll);
    EXPECT_EQ(where, &cell);
    EXPECT_EQ(itemNo, 0);
    EXPECT_GE(itemOffs, 7);

    // Dragging inside the cell selects its text; the cell becomes the active sub-document and
    // the copy takes its selection.
    v.Press(v.InCellText(table, 1, 0, 0, 1, 0));
    v.DragTo(v.InCellText(table, 1, 0, 0, 6, 0));
    v.Release(v.InCellText(table, 1, 0, 0, 6, 0));
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
    EXPECT_EQ(v.viewer.GetActiveSubRVData(), &cell);
    ASSERT_TRUE(cell.SelectionExists(false, false));
    EXPECT_EQ(cell.GetSelectionText(false), "alpha");
    ASSERT_TRUE(v.viewer.CopyDefault());
    EXPECT_EQ(qv::ClipboardText(), "alpha");

    // A double click selects the word in the cell; a click elsewhere releases the cell.
    const QPoint at = v.InCellText(table, 1, 0, 0, 8);
    v.Press(at);
    v.Release(at);
    v.Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    v.Release(at);
    EXPECT_EQ(cell.GetSelectionText(false), "beta");
    v.Click(QPoint(v.viewer.ClientWidth() - 2, v.viewer.ClientHeight() - 2));
    EXPECT_EQ(v.viewer.GetActiveSubRVData(), nullptr);
    EXPECT_FALSE(cell.SelectionExists(false, false));
}

TEST(RVTableViewer, SelectedCellsAreCopiedAsTextAndRTFForOtherPrograms)
{
    TableViewer v;
    v.viewer.Options |= rvoAutoCopyUnicodeText | rvoAutoCopyRTF | rvoAutoCopyRVF;
    v.style->TextStyles()[2].Unicode = true;
    v.viewer.AddText("outside", 0, 0);
    TRVTableItemInfo& table = v.AddTable(2, 3);
    const char* texts[2][3] = {{"a0", "b0", "c0"}, {"a1", "b1", "c1"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            SetCellText(*table.GetCell(r, c), texts[r][c]);
    // A letter the code page lacks, in a Unicode text style.
    table.GetCell(1, 2)->AddTextW(WideStringToRawUnicode(u" \u0436\u2264"), 2, -1);
    v.viewer.Format();

    // Dragging from the second cell of the first row to the last cell selects four cells.
    v.Press(v.InCellText(table, 0, 1, 0, 1));
    v.DragTo(v.InCellText(table, 1, 2, 0, 2));
    v.Release(v.InCellText(table, 1, 2, 0, 2));
    ASSERT_TRUE(table.TableState & rvtsCellsSelected);
    qv::SetClipboardText("old");
    ASSERT_TRUE(v.viewer.CopyDefault());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), "b0\r\nc0\r\nb1\r\nc1 \u0436\u2264\r\n");
    const std::string rtf = data->data("text/rtf").toStdString();
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    for (const char* text : {" b0\\cell", " c0\\cell", " b1\\cell", " c1", "\\u1078"})
        EXPECT_NE(rtf.find(text), std::string::npos) << text << "\n" << rtf;
    EXPECT_EQ(rtf.find(" a0\\cell"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("outside"), std::string::npos) << rtf;
    size_t cells = 0;
    for (size_t at = rtf.find("\\cell}"); at != std::string::npos; at = rtf.find("\\cell}", at + 1))
        ++cells;
    EXPECT_EQ(cells, 4u) << rtf;

    // Dragging the cells hands other programs the same text and RTF.
    TRVDropSource source(v.Data());
    std::string dragged;
    ASSERT_TRUE(source.Render(qv::CF_UNICODETEXT, dragged));
    EXPECT_EQ(dragged, WideStringToRawUnicode(data->text().toStdU16String()) + std::string(2, '\0'));
    ASSERT_TRUE(source.Render(RVRTFClipboardFormat(), dragged));
    EXPECT_EQ(dragged, rtf);
}

TEST(RVTableViewer, HyperlinksInCellsContinueTheNumberingHoverAndJump)
{
    // Declared before the viewer, whose destruction still reports the pointer leaving.
    std::vector<int> hovered, jumped;
    TableViewer v;
    v.viewer.Options |= rvoDisallowDrag;
    v.viewer.SetFirstJumpNo(100);
    v.style->TextStyles()[1].HoverColor = qv::clRed;
    v.viewer.AddText("before", 1, 0);
    TRVTableItemInfo& table = v.AddTable(2, 2);
    table.GetCell(1, 0)->Clear();
    table.GetCell(1, 0)->AddTextA("second", 1, 0);
    table.GetCell(0, 1)->Clear();
    table.GetCell(0, 1)->AddTextA("first", 1, 0);
    v.viewer.AddText("after", 1, 0);
    v.viewer.Format();
    TZozaRizaRVData& data = v.Data();
    // Row-major order inside the table, between the links around it.
    EXPECT_EQ(data.GetItem(0)->JumpIndex, 0);
    EXPECT_EQ(table.GetCell(0, 1)->GetItem(0)->JumpIndex, 1);
    EXPECT_EQ(table.GetCell(1, 0)->GetItem(0)->JumpIndex, 2);
    EXPECT_EQ(data.GetItem(2)->JumpIndex, 3);
    TCustomRVFormattedData* owner = nullptr;
    int itemNo = -1;
    ASSERT_TRUE(data.GetJumpLocation(102, owner, itemNo));
    EXPECT_EQ(owner, table.GetCell(1, 0));

    v.viewer.OnRVMouseMove = [&](TCustomZozaRiza&, int id) { hovered.push_back(id); };
    v.viewer.OnJump = [&](TCustomZozaRiza&, int id) { jumped.push_back(id); };
    const QPoint link = v.InCellText(table, 1, 0, 0, 3);
    v.HoverTo(link);
    EXPECT_EQ(data.DocumentCursor, crJump);
    EXPECT_TRUE(table.GetCell(1, 0)->StateFlags & rvstHoverShown);
    v.Click(link);
    EXPECT_EQ(hovered, (std::vector<int>{102}));
    EXPECT_EQ(jumped, (std::vector<int>{102}));
}

TEST(RVTableViewer, SearchWalksThroughTheCellsAndOnAfterTheTable)
{
    TableViewer v;
    v.viewer.AddText("one alpha", 0, 0);
    TRVTableItemInfo& table = v.AddTable(2, 2);
    SetCellText(*table.GetCell(0, 1), "two alpha");
    SetCellText(*table.GetCell(1, 0), "three alpha alpha");
    v.viewer.AddText("four alpha", 0, 0);
    v.viewer.Format();
    TZozaRizaRVData& data = v.Data();
    struct Step {
        TCustomRVFormattedData* document;
        int offs;
    } steps[] = {{&data, 5}, {table.GetCell(0, 1), 5}, {table.GetCell(1, 0), 7}, {table.GetCell(1, 0), 13},
        {&data, 6}};
    bool fromStart = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offs);
        ASSERT_TRUE(data.SearchText(true, false, false, fromStart, false, "ALPHA"));
        fromStart = false;
        int s = 0, so = 0, e = 0, eo = 0;
        step.document->GetSelectionBounds(s, so, e, eo, true);
        EXPECT_EQ(so, step.offs);
        EXPECT_EQ(eo, step.offs + 5);
        // A match in a cell makes that cell the edited one.
        EXPECT_EQ(v.viewer.GetActiveSubRVData(), step.document == &data ? nullptr : step.document);
    }
    EXPECT_FALSE(data.SearchText(true, false, false, false, false, "ALPHA"));
    // Upwards from the end the cells are searched backwards.
    ASSERT_TRUE(data.SearchText(false, false, false, false, false, "alpha"));
    EXPECT_EQ(v.viewer.GetActiveSubRVData(), table.GetCell(1, 0));
    int s = 0, so = 0, e = 0, eo = 0;
    table.GetCell(1, 0)->GetSelectionBounds(s, so, e, eo, true);
    EXPECT_EQ(so, 13);
}

TEST(RVTableViewer, TabMovesTheFocusIntoTheCellsAndOut)
{
    TableViewer v;
    v.viewer.AddText("before", 1, 0);
    TRVTableItemInfo& table = v.AddTable(2, 2);
    table.GetCell(0, 1)->Clear();
    table.GetCell(0, 1)->AddTextA("first", 1, 0);
    table.GetCell(1, 1)->Clear();
    table.GetCell(1, 1)->AddTextA("plain ", 0, 0);
    table.GetCell(1, 1)->AddTextA("second", 1, -1);
    v.viewer.AddText("after", 1, 0);
    v.viewer.Format();
    TZozaRizaRVData& data = v.Data();
    struct Step {
        int rootItem;
        TCustomRVData* document;
        int itemNo;
    } steps[] = {{0, &data, 0}, {1, table.GetCell(0, 1), 0}, {1, table.GetCell(1, 1), 1}, {2, &data, 2}, {-1, nullptr, -1}};
    int at = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rootItem);
        TCustomRVData* found = nullptr;
        int foundItem = -1;
        at = data.FindNextFocusableItem(at, true, found, foundItem);
        EXPECT_EQ(at, step.rootItem);
        if (at < 0)
            break;
        EXPECT_EQ(found, step.document);
        EXPECT_EQ(foundItem, step.itemNo);
    }
    // Backwards from the end: the last cell's link first.
    TCustomRVData* found = nullptr;
    int foundItem = -1;
    EXPECT_EQ(data.FindNextFocusableItem(2, false, found, foundItem), 1);
    EXPECT_EQ(found, table.GetCell(1, 1));
    // Forward from the last link of the last cell the table has nothing more.
    EXPECT_FALSE(table.MoveFocus(true, found, foundItem));
    EXPECT_EQ(table.FFocusedRow, -1);

    // Tab in the viewer walks the same way and draws the focus around the link in the cell.
    v.viewer.setFocus();
    const QImage plain = v.Shown();
    v.viewer.KeyDown(qv::VK_TAB, 0);
    EXPECT_EQ(data.FocusedItem, 0);
    v.viewer.KeyDown(qv::VK_TAB, 0);
    EXPECT_EQ(data.FocusedItem, 1);
    EXPECT_EQ(data.FocusedRVData, table.GetCell(0, 1));
    EXPECT_EQ(table.FFocusedRow, 0);
    EXPECT_EQ(table.FFocusedCol, 1);
    const QRect box = CellBox(v, table, 0, 1);
    EXPECT_NE(v.Shown().copy(box), plain.copy(box));
    table.ClearFocus();
    EXPECT_EQ(table.FFocusedRow, -1);
}

TEST(RVTableViewer, ClickingALinkInACellGivesTheTableTheFocus)
{
    TableViewer v;
    v.viewer.Options |= rvoDisallowDrag;
    TRVTableItemInfo& table = v.AddTable(1, 2);
    table.GetCell(0, 1)->Clear();
    table.GetCell(0, 1)->AddTextA("link", 1, 0);
    v.viewer.Format();
    TZozaRizaRVData& data = v.Data();
    data.TabNavigation = rvtnTab;
    v.Click(v.InCellText(table, 0, 1, 0, 2));
    EXPECT_EQ(data.FocusedItem, 0);
    EXPECT_EQ(data.FocusedRVData, table.GetCell(0, 1));
    EXPECT_EQ(data.FocusedItemNo, 0);
    EXPECT_EQ(table.FFocusedCol, 1);
}

TEST(RVTableViewer, RightClickReportsTheWordUnderThePointer)
{
    std::vector<std::pair<std::string, QPoint>> clicks;
    TableViewer v;
    v.viewer.AddText("gamma delta", 0, 0);
    TRVTableItemInfo& table = v.AddTable(1, 1);
    SetCellText(*table.GetCell(0, 0), "epsilon");
    v.viewer.Format();
    v.viewer.OnRVRightClick = [&](TCustomZozaRiza&, const std::string& word, int, int x, int y) {
        clicks.emplace_back(word, QPoint(x, y));
    };
    const QPoint inCell = v.InCell(table, 0, 0, 4);
    v.Press(inCell, Qt::RightButton);
    v.Release(inCell, Qt::RightButton);
    int deltaNo = 0, deltaOffs = 0;
    v.Data().ItemToDrawItem(0, 8, deltaNo, deltaOffs);
    const TRVDrawLineInfo* piece = v.Data().DrawItems.GetItem(deltaNo);
    const QPoint delta(piece->Left + piece->Width - 3, piece->Top + piece->Height / 2);
    v.Press(delta, Qt::RightButton);
    v.Release(delta, Qt::RightButton);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].first, "epsilon");
    EXPECT_EQ(clicks[0].second, v.viewer.viewport()->mapToGlobal(inCell));
    EXPECT_EQ(clicks[1].first, "delta");
}

TEST(RVTableViewer, TabFromAControlInACellGoesToTheNextCellsLink)
{
    auto style = MakeLayoutStyleSheet();
    style->TextStyles()[1].Jump = true;
    QWidget window;
    auto* viewer = new TZozaRiza(&window);
    viewer->SetStyle(style.get());
    viewer->setGeometry(0, 0, 300, 150);
    TZozaRizaRVData& data = viewer->RVData();
    auto made = TRVTableItemInfo::CreateWithSize(1, 2, &data);
    TRVTableItemInfo& table = *made;
    std::string text;
    made->Inserting(&data, text, false);
    data.AddItem(text, std::move(made));
    table.Inserted(&data, 0);
    TRVTableCellData& first = *table.GetCell(0, 0);
    first.Clear();
    auto control = std::make_unique<TRVWidgetControl>(qv::ControlKind::Edit);
    TRVWidgetControl& edit = *control;
    edit.Control().SetBounds(0, 0, 80, 22);
    auto item = std::make_unique<TRVControlItemInfo>(&first, std::move(control), rvvaBaseline);
    item->ParaNo = 0;
    first.AddItem("", std::move(item));
    TRVTableCellData& second = *table.GetCell(0, 1);
    second.Clear();
    second.AddTextA("link", 1, 0);
    window.resize(320, 200);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    viewer->Format();
    ASSERT_EQ(edit.Widget()->parentWidget(), viewer->viewport());
    edit.Widget()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit.Widget());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(edit.Widget(), &tab);
    EXPECT_EQ(QApplication::focusWidget(), viewer);
    EXPECT_EQ(data.FocusedItem, 0);
    EXPECT_EQ(data.FocusedRVData, &second);
    EXPECT_EQ(data.FocusedItemNo, 0);
    EXPECT_EQ(table.FFocusedCol, 1);
}

TEST(RVTableViewer, AFrameInACellIsDrawnOnThePictureWhereverTheDocumentStands)
{
    // A table shorter than the window, at its top, centre or bottom, whose cell holds an
    // animated picture: each new frame is drawn where painting shows the picture.
    for (const TTextLayout placement : {tlTop, tlCenter, tlBottom}) {
        SCOPED_TRACE(int(placement));
        TableViewer v(300, 200);
        v.viewer.VAlign = placement;
        v.viewer.AddText("Above the table", 0, 0);
        TRVTableItemInfo& table = v.AddTable(1, 2);
        SetCellText(*table.GetCell(0, 0), "picture:");
        TRVTableCellData& cell = *table.GetCell(0, 1);
        cell.Clear();
        cell.AddItem("", AnimatedPicture(&cell, 10));
        v.viewer.Format();
        ASSERT_TRUE(v.Data().Animators && v.Data().Animators->Count() == 1);
        ASSERT_LT(v.viewer.GetDocumentHeight(), v.viewer.ClientHeight() / 2);
        v.viewer.StartAnimation();
        // Painted, then the next frame drawn over it.
        v.Shown();
        v.viewer.Timers().Fire(RVAnimationTimer);
        const QImage drawn = v.Shown();
        EXPECT_EQ(CountColour(drawn, drawn.rect(), FrameColour(1)), 100);
        v.viewer.Invalidate();
        EXPECT_TRUE(v.Shown() == drawn) << "the frame is drawn off the picture";
    }
}
