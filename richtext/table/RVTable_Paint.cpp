// Table painting: background, rules, the outer border, the visible cells with their colours,
// content and borders, page-break marks, and the border routine with its five styles and the
// grid lines of invisible borders. Only rows and columns crossing the clip are visited.
#include "richtext/table/RVTable.h"

#include "platform/Canvas.h"
#include "richtext/core/RVClasses.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTInplace.h"

#include <algorithm>

// When set, this hook replaces PaintCellContent for cell documents that PaintContent is asked to
// draw. PrintTo does not pass through it, because it draws printable pages with DrawPage.
TRVCellContentPainter TRVTableItemInfo::CellContentPainter;
// Asked with the absolute root document whether focus lies somewhere in it. PaintTo treats an
// unset hook, or a table without a host, as unfocused and uses the inactive selection colour.
std::function<bool(TCustomRVData& root)> TRVTableItemInfo::AnyInChainFocused;

namespace {

bool Intersects(const qv::TRect& a, const qv::TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Callers treat x2 as one past the last pixel: once they have lowered right to the last pixel,
// they pass right + 1. VLine follows the same rule for y2.
void HLine(qv::Canvas& canvas, int x1, int x2, int y)
{
    canvas.MoveTo(x1, y);
    canvas.LineTo(x2, y);
}

void VLine(qv::Canvas& canvas, int x, int y1, int y2)
{
    canvas.MoveTo(x, y1);
    canvas.LineTo(x, y2);
}

}

// Paints what lies under printed content: the table's background first, then, if asked for, that
// of the cell being printed. That cell comes from FPrintedCell and FPrintedCellRect, which PrintTo
// sets around DrawPage, so the cell layer depends on being called during that time. Both layers
// fill the same rect; itemRect and the cell's area only position and size their pictures.
void TRVTableItemInfo::DrawBackgroundForPrinting(qv::Canvas& canvas, const qv::TRect& itemRect, const qv::TRect& rect,
    TRVBackgroundLayers layers, TRVColorMode colorMode)
{
    if (layers == TRVBackgroundLayers::None)
        return;
    qv::CanvasStateSaver saver(canvas);
    const auto printedColor = [&](qv::TColor color) {
        // No colour is tested before the white option, so a layer without a colour stays
        // transparent instead of turning white.
        if (color == qv::clNone)
            return color;
        return (PrintOptions & rvtoWhiteBackground) ? qv::clWhite : ConvertBackColorForMode(color, colorMode);
    };
    // One background over rect: its picture placed over area, else its colour.
    const auto draw = [&](const TRVBackground* background, qv::TColor color, const qv::TRect& area) {
        if (background && background->IsVisible())
            background->Draw(canvas, rect, 0, 0, area.Left, area.Top, area.Width(), area.Height(), color, true, true);
        else if (color != qv::clNone) {
            canvas.Brush() = {color, qv::bsSolid};
            canvas.FillRect(rect);
        }
    };
    draw(BackgroundObject.get(), printedColor(Color), itemRect);
    // The cast gives null when no cell is being printed, which leaves only the table's layer.
    auto* cell = dynamic_cast<TRVTableCellData*>(FPrintedCell);
    if (cell && layers == TRVBackgroundLayers::TableAndCell) {
        // FPrintedCellRect is relative to the table, so itemRect's corner is added: a table at 100
        // with a cell at 20 gives a picture area starting at 120.
        const qv::TRect area{itemRect.Left + FPrintedCellRect.Left, itemRect.Top + FPrintedCellRect.Top,
            itemRect.Left + FPrintedCellRect.Right, itemRect.Top + FPrintedCellRect.Bottom};
        draw(cell->BackgroundObject.get(), printedColor(cell->Color), area);
    }
}

// Builds the callback with which a background picture being printed fetches what is under it. The
// layers argument keeps a background from including itself: the table's own picture asks for None,
// a cell's picture for Table. Without a printing document or a scale the result is an empty
// function.
std::function<void(qv::Bitmap&, const qv::TRect&)> TRVTableItemInfo::PrintedBeneath(TRVBackgroundLayers layers)
{
    TCustomPrintableRVData* document = m_printingDocument;
    if (!document || !FScaleInfo)
        return {};
    // The scale and the table's position are copied into the closure, so later changes to the
    // fields do not affect it. The document is held as a plain pointer and must outlive the
    // callback.
    const TRVScreenAndDevice sad = *FScaleInfo;
    const int left = FDrawLeft, top = FDrawTop;
    return [document, sad, left, top, layers](qv::Bitmap& bitmap, const qv::TRect& pageRect) {
        // The document gives what lies beneath in screen pixels, relative to the table's piece;
        // the picture is composed at the device size.
        qv::Bitmap beneath(std::max(1, DeviceToScreenX(pageRect.Width(), &sad)),
            std::max(1, DeviceToScreenY(pageRect.Height(), &sad)));
        // Page positions become offsets from the table before they are scaled: a rectangle at 340
        // in a table drawn at 300 asks for what lies 40 device pixels in, converted to screen
        // pixels. The bitmap's size is at least 1 by 1 even when a thin rectangle scales down to
        // zero.
        document->DrawBackgroundToBitmap(DeviceToScreenX(pageRect.Left - left, &sad),
            DeviceToScreenY(pageRect.Top - top, &sad), true, layers, sad, beneath);
        bitmap.GetCanvas().StretchDraw(qv::TRect{0, 0, bitmap.Width(), bitmap.Height()}, beneath);
    };
}

// The first colour that is set wins, in the order cell, table, the paragraph style of the table's
// own item, document. Without a host document the search ends after the table with clNone.
qv::TColor TRVTableItemInfo::GetEffectiveCellColor(const TRVTableCellData& cell)
{
    if (cell.Color != qv::clNone)
        return cell.Color;
    if (Color != qv::clNone)
        return Color;
    TCustomRVData* host = CellGrid->HostDocument;
    if (host) {
        if (TRVStyle* style = host->GetRVStyle()) {
            const qv::TColor para = style->ParaStyles()[ParaNo].Background.Color;
            if (para != qv::clNone)
                return para;
        }
        return host->GetColor();
    }
    return qv::clNone;
}

// Passes left and top on with the extra shifts still in them, since PaintTo subtracts those
// itself, and paints in plain colour mode.
void TRVTableItemInfo::PaintFullWidth(int left, int, int top, qv::Canvas& canvas, TRVItemDrawStates state,
    const TRVStyle& rvStyle, const qv::TRect& clipRect, int extraX, int extraY)
{
    // The document paints on a canvas whose origin is the clip rectangle's top-left corner, and
    // left and top are canvas positions shifted by the extra shifts: the clip, in the same terms,
    // is the clip rectangle's size at the origin.
    const qv::TRect clip{0, 0, clipRect.Width(), clipRect.Height()};
    PaintTo(left, top, extraX, extraY, canvas, clip, rvcmColor, state, rvStyle);
}

void TRVTableItemInfo::PaintContent(TCustomRVFormattedData& document, qv::Canvas& canvas, int left, int top,
    const qv::TRect& clip, unsigned drawStates)
{
    if (CellContentPainter)
        CellContentPainter(document, canvas, left, top, clip, drawStates);
    else
        PaintCellContent(document, canvas, left, top, clip, drawStates);
}

void TRVTableItemInfo::PaintCellContent(TCustomRVFormattedData& cell, qv::Canvas& canvas, int left, int top,
    const qv::TRect& clip, unsigned drawStates)
{
    // An empty or inverted clip is turned away here, before it can be turned into a document
    // rectangle.
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom)
        return;
    // The document draws the part of itself that crosses its clip rectangle (in its client
    // terms, its scroll offsets added) with that rectangle's corner at the canvas origin; the
    // extra shifts put its pieces at left and top instead.
    const std::int64_t h = cell.GetHOffs(), v = cell.GetVOffs();
    // The scroll offsets are held in 64 bits so that subtracting them is done wide, and
    // RVClampCoord brings the result back into coordinate range. With clip.Left 50, left 20 and no
    // scrolling, the document is asked for its part from 30 on.
    const qv::TRect documentClip{RVClampCoord(clip.Left - left - h), RVClampCoord(clip.Top - top - v),
        RVClampCoord(clip.Right - left - h), RVClampCoord(clip.Bottom - top - v)};
    // The negated clip corner undoes the document's habit of drawing that part at the origin. In
    // the same example the pixel at document position 30 lands on canvas 50, which is left plus
    // 30.
    cell.PaintTo(canvas, documentClip, false, false, drawStates & rvidsPaintPreview, drawStates & rvidsPaintPrinting,
        -clip.Left, -clip.Top);
}

// Paints back to front: table background, rules, outer border, then the cells. Cells come last so
// that, with negative spacing, they lie over the table's border. Each cell goes through PaintCell,
// which leaves out the content when the state says printing.
void TRVTableItemInfo::PaintTo(int left, int top, int hOffs, int vOffs, qv::Canvas& canvas,
    const qv::TRect& clipRect, TRVColorMode colorMode, TRVItemDrawStates state, const TRVStyle& rvStyle)
{
    // PrintedBeneath copies these two, so they have to be set before a background is printed.
    FDrawLeft = left;
    FDrawTop = top;
    // The clip and the table's corner are shifted by the same offsets, so their distance is kept:
    // clip 0 and left 30 with a shift of 10 become -10 and 20.
    const qv::TRect clip{clipRect.Left - hOffs, clipRect.Top - vOffs, clipRect.Right - hOffs, clipRect.Bottom - vOffs};
    const int L = left - hOffs;
    const int T = top - vOffs;
    const TRVTableItemFormattingInfo& fi = FFormattingInfo;
    const int rows = RowCount();
    const int cols = ColCount();
    const bool printing = state & rvidsPrinting;
    const bool vRules = VRuleWidth > 0 && VRuleColor != qv::clNone;
    const bool hRules = HRuleWidth > 0 && HRuleColor != qv::clNone;
    TCustomRVFormattedData* host = FormattedHost();
    // The dotted grid shows where borders are invisible only to whoever can edit the table: not
    // in a read-only editor.
    auto* editHost = host ? dynamic_cast<TRVEditRVData*>(host->GetRootData()) : nullptr;
    // Edit mode alone turns the grid on when the root document has no editor; an editor can only
    // turn it off by being read-only.
    const bool editGrid = (TableState & rvtsEditMode)
        && !(editHost && editHost->HasEditor() && editHost->Editor().GetReadOnly());
    bool focused = false;
    if (host && AnyInChainFocused)
        focused = AnyInChainFocused(*host->GetAbsoluteRootData());
    const qv::TColor selColor = focused ? rvStyle.SelColor : rvStyle.InactiveSelColor;

    qv::CanvasStateSaver saver(canvas);
    const qv::TRect tableRect{L, T, L + fi.Width, T + fi.Height};
    // The layout arrays are indexed by row and column below, so they are used only when their
    // lengths match the grid. Otherwise just the background and the outer border are painted.
    const bool laidOut = fi.RowStarts.Count() == rows && fi.ColStarts.Count() == cols && rows > 0 && cols > 0;
    // The search wants a position relative to the table and past its border: clip top 250, table
    // top 100 and a border of 2 search for 148.
    const int firstRow = laidOut ? FindRowStart(clip.Top - T - ScaleV(BorderWidth), fi.RowStarts) : 0;

    // Background.
    const qv::TRect back{std::max(tableRect.Left, clip.Left), std::max(tableRect.Top, clip.Top),
        std::min(tableRect.Right, clip.Right), std::min(tableRect.Bottom, clip.Bottom)};
    qv::TColor color = Color;
    if (printing && (PrintOptions & rvtoWhiteBackground))
        color = qv::clWhite;
    if (back.Left < back.Right && back.Top < back.Bottom) {
        const qv::TColor converted = color == qv::clNone ? qv::clNone : ConvertBackColorForMode(color, colorMode);
        // With a known scale a printed picture goes through Print, which gets the callback for
        // what lies beneath. Drawing on screen, or printing without a scale, uses Draw.
        if (BackgroundObject && BackgroundObject->IsVisible() && printing && FScaleInfo) {
            BackgroundObject->Print(
                canvas, back, tableRect, *FScaleInfo, converted, false, PrintedBeneath(TRVBackgroundLayers::None));
        } else if (BackgroundObject && BackgroundObject->IsVisible()) {
            BackgroundObject->Draw(canvas, back, 0, 0, tableRect.Left, tableRect.Top, fi.Width, fi.Height, converted,
                true, printing);
        } else if (converted != qv::clNone) {
            canvas.Brush() = {converted, qv::bsSolid};
            canvas.FillRect(back);
        }
    }
    // The rule loops below change only the pen's colour, so they rely on this solid one-pixel pen.
    canvas.Pen() = {qv::clBlack, qv::psSolid, 1, qv::pmCopy};

    if (laidOut && vRules) {
        const int w = ScaleH(VRuleWidth);
        // Vertical rules stop where the outermost horizontal rules run, in the middle of the gap
        // between border and cells. At scale 1 a border of 2 and a spacing of 6 give an inset of
        // 5.
        const int inset = hRules && HOutermostRule ? ScaleH(BorderWidth + BorderVSpacing / 2) : 0;
        // Long tables are cut to one pixel beyond the clip, so the line length follows the visible
        // area and not the table's height.
        const int y1 = std::max(tableRect.Top + inset, clip.Top - 1);
        const int y2 = std::min(tableRect.Bottom - inset, clip.Bottom + 1);
        canvas.Pen().Color = VRuleColor;
        // A rule is w thin lines centred on x: width 3 covers x - 1 to x + 1, width 2 covers x - 1
        // and x.
        auto band = [&](int x) {
            for (int i = 0; i < w; ++i)
                VLine(canvas, x - w / 2 + i, y1, y2);
        };
        const int firstCol
            = FindColumnStart(clip.Left - L - ScaleH(BorderWidth + CellHSpacing + BorderHSpacing), fi.ColStarts);
        if (VOutermostRule && firstCol == 0)
            band(L + ScaleH(BorderWidth + BorderHSpacing / 2));
        // The rule of column c lies to the left of that column. Column 0 has no inner rule, only
        // the outermost one above.
        for (int c = std::max(firstCol, 1); c < cols; ++c) {
            // ColStarts points at the cell's box inside its border, so the middle of the gap is
            // half of the spacing and two borders back, rounded up. With spacing 4, border 1 and a
            // start of 100, the rule is centred on 100 - 3 = 97.
            const int x = L + fi.ColStarts[c] - (ScaleH(CellHSpacing + 2 * CellBorderWidth) + 1) / 2;
            // Column starts ascend, so the first rule beyond the clip ends the loop.
            if (x - w / 2 > clip.Right)
                break;
            band(x);
        }
        // The extra pixel for odd widths mirrors the left rule. With an offset of 5 and a width of
        // 3, the left rule covers pixels 4 to 6, and the right one covers Width - 7 to Width - 5,
        // which is the same distance from its edge.
        if (VOutermostRule)
            band(L + fi.Width - ScaleH(BorderWidth + BorderHSpacing / 2) - (w % 2 ? 1 : 0));
    }
    if (laidOut && hRules) {
        const int w = ScaleV(HRuleWidth);
        const int inset = vRules && VOutermostRule ? ScaleV(BorderWidth + BorderHSpacing / 2) : 0;
        const int x1 = std::max(tableRect.Left + inset, clip.Left - 1);
        const int x2 = std::min(tableRect.Right - inset, clip.Right + 1);
        canvas.Pen().Color = HRuleColor;
        auto band = [&](int y) {
            for (int i = 0; i < w; ++i)
                HLine(canvas, x1, x2, y - w / 2 + i);
        };
        // When painting starts at the third row or lower the top rule is skipped, unless printing.
        if (HOutermostRule && (firstRow < 2 || printing))
            band(T + ScaleV(BorderWidth + BorderVSpacing / 2));
        for (int r = std::max(firstRow, 1); r < rows; ++r) {
            const int y = T + fi.RowStarts[r] - (ScaleV(CellVSpacing + 2 * CellBorderWidth) + 1) / 2;
            if (y - w / 2 > clip.Bottom)
                break;
            band(y);
        }
        // The correction is the vertical one written the other way round: odd widths move up by
        // one pixel, even widths by none.
        if (HOutermostRule)
            band(tableRect.Bottom - ScaleV(BorderWidth + BorderVSpacing / 2) - 1 + (w % 2 == 0 ? 1 : 0));
    }

    const qv::TColor documentColor = host ? host->GetColor() : qv::clNone;
    // Row and column -1 tell DrawTableBorder, and an OnDrawBorder handler, that this is the
    // table's own border and not a cell's.
    DrawTableBorder(canvas, tableRect.Left, tableRect.Top, tableRect.Right, tableRect.Bottom, BorderWidth, BorderColor,
        BorderLightColor, documentColor, BorderStyle, printing, &VisibleBorders, -1, -1, clip, colorMode, editGrid,
        !(Options & rvtoHideGridLines));
    if (!laidOut)
        return;

    const int b = ScaleV(CellBorderWidth);
    // A grid position with no cell of its own is skipped. If a spanning cell covers it, that cell
    // is painted from its main position.
    auto paint = [&](int r, int c) {
        if (TRVTableCellData* cell = CellGrid->GetRow(r)->GetCell(c))
            PaintCell(canvas, *cell, r, c, L, T, clip, colorMode, state, rvStyle, editGrid, selColor);
    };
    // Cells that start above the first painted row and reach into it, found right to left.
    if (firstRow > 0) {
        // Each step jumps to the column before the main cell found, so a cell spanning several
        // columns is painted once. With firstRow 5, a cell at row 3 over columns 2 and 3 is met at
        // c = 3, painted, and the search goes on at c = 1. Cells whose main row is firstRow itself
        // are left to the loop below.
        for (int c = cols - 1; c >= 0;) {
            int mainRow, mainCol;
            TRVTableCellData* cell = CellGrid->GetMainCell(firstRow, c, mainRow, mainCol);
            if (!cell) {
                --c;
                continue;
            }
            if (mainRow < firstRow)
                paint(mainRow, mainCol);
            c = mainCol - 1;
        }
    }
    const bool pageBreaks = host && (host->GetOptions() & rvoShowPageBreaks) && !printing;
    for (int r = firstRow; r < rows; ++r) {
        const int rowTop = T + fi.RowStarts[r];
        // The row start is the top of the box and the border lies above it, so a row is still
        // needed while its border touches the clip.
        if (rowTop - b > clip.Bottom)
            break;
        for (int c = 0; c < cols; ++c) {
            if (L + fi.ColStarts[c] - b > clip.Right)
                break;
            paint(r, c);
        }
        // The mark follows the row's cells so that they cannot cover it. The first row gets none,
        // as a break before it would not divide the table.
        if (r > 0 && pageBreaks && CellGrid->GetRow(r)->PageBreakBefore)
            if (TRVStyle* sheet = host->GetRVStyle())
                sheet->DrawPageBreak(canvas, rowTop, hOffs, rvpbPageBreak, nullptr, host, GetMyItemNo(), fi.Width);
    }
}

// Places the cell on the canvas and leaves the painting to PaintCellBox, handing it the content as
// a callback so that it is drawn over the background and under the border. The box holds content
// and paddings but not the border.
void TRVTableItemInfo::PaintCell(qv::Canvas& canvas, TRVTableCellData& cell, int row, int col, int canvasLeft,
    int canvasTop, const qv::TRect& clip, TRVColorMode colorMode, TRVItemDrawStates state, const TRVStyle&,
    bool editGrid, qv::TColor selColor)
{
    const qv::TRect box{canvasLeft + cell.Left, canvasTop + cell.BoxTop(), canvasLeft + cell.Left + cell.Width,
        canvasTop + cell.BoxTop() + cell.BoxHeight()};
    PaintCellBox(canvas, cell, row, col, box, clip, colorMode, state, editGrid, selColor, [&] {
        // Printed content comes from the printable documents that PrintTo draws page by page; only
        // the background and border are wanted here.
        if (state & rvidsPrinting)
            return;
        // The clip is narrowed to the box and restored however the content painting ends.
        qv::CanvasStateSaver saver(canvas);
        canvas.IntersectClipRect(box);
        const qv::TRect contentClip{std::max(box.Left, clip.Left), std::max(box.Top, clip.Top),
            std::min(box.Right, clip.Right), std::min(box.Bottom, clip.Bottom)};
        const int contentLeft = box.Left + ScaleH(CellHPadding);
        const int contentTop = box.Top + ScaleV(CellVPadding) + cell.GetVAlignOffset();
        const unsigned flags = state & (rvidsPaintPreview | rvidsPaintPrinting);
        // Drawn on another canvas while the cell is edited, the cell shows the editor's document
        // (the cell itself is empty meanwhile), its margins being the paddings.
        TRVTableInplaceEdit* editor = (state & rvidsPaintPreview) ? cell.GetCellEditor() : nullptr;
        // An editor that is closing is ignored, and the cell then shows only its own document.
        if (editor && !editor->IsClosing()) {
            auto& edited = static_cast<TRVTableInplaceRVData&>(editor->EditData());
            // The flag tells the editor's document that it is being drawn as part of the table.
            // Done lowers it again even if the painting throws.
            edited.FPaintingInTable = true;
            struct Done {
                TRVTableInplaceRVData& data;
                ~Done() { data.FPaintingInTable = false; }
            } done{edited};
            // The editor's document already has the paddings as margins, so they are taken off
            // again. With box top 40, padding 3 and an alignment offset of 10, the cell's content
            // starts at 53 but the editor's document at 50.
            PaintContent(edited, canvas, box.Left, contentTop - ScaleV(CellVPadding), contentClip, flags);
        }
        PaintContent(cell, canvas, contentLeft, contentTop, contentClip, flags);
    });
}

// Shared by PaintCell and PrintTo, which differ in how they find the box and draw the content. The
// order is selection mark, background, content, border, so the border stays on top of both.
void TRVTableItemInfo::PaintCellBox(qv::Canvas& canvas, TRVTableCellData& cell, int row, int col,
    const qv::TRect& box, const qv::TRect& clip, TRVColorMode colorMode, TRVItemDrawStates state, bool editGrid,
    qv::TColor selColor, const std::function<void()>& content)
{
    const bool printing = state & rvidsPrinting;
    const int b = ScaleV(CellBorderWidth);
    const qv::TRect outer{box.Left - ScaleH(CellBorderWidth), box.Top - b, box.Right + ScaleH(CellBorderWidth),
        box.Bottom + b};
    // The test uses the outer rectangle, because a cell whose box is outside the clip may still
    // show its border.
    if (!Intersects(outer, clip))
        return;

    // Selection: the whole table drawn selected marks every cell for the duration.
    bool markedHere = false;
    bool shownSelected = false;
    if (state & rvidsSelected) {
        shownSelected = true;
        // Only a mark set here is removed again; a cell that was already completely selected keeps
        // its flag. The mark stays through the content and border painting, and Unmark clears it
        // on leaving the function.
        if (!(cell.StateFlags & rvstCompletelySelected)) {
            cell.StateFlags |= rvstCompletelySelected;
            markedHere = true;
        }
    } else if (!printing) {
        shownSelected = IsCellSelected(row, col);
    }
    struct Unmark {
        TRVTableCellData& cell;
        bool active;
        ~Unmark()
        {
            if (active)
                cell.StateFlags &= ~rvstCompletelySelected;
        }
    } unmark{cell, markedHere};
    // PrintTo passes no selection colour, so its cells keep their normal background even when the
    // state says selected.
    if (shownSelected && selColor == qv::clNone)
        shownSelected = false;
    qv::TColor color = shownSelected ? selColor : cell.Color;
    // The cell editor that cannot show its whole cell leaves the box hatched.
    const bool hatched
        = !printing && !(state & rvidsPaintPreview) && CellEditorClipped && CellEditorClipped(*this, cell);
    // The hatch is painted over a solid fill and so needs a base colour.
    if (hatched && color == qv::clNone)
        color = qv::clWindow;
    // A visible picture is enough to paint a background even with no colour. In a selected cell
    // the picture is left out and the selection colour fills the box.
    const bool picture = cell.BackgroundObject && cell.BackgroundObject->IsVisible();

    if (color != qv::clNone || picture) {
        // White replaces the colour only for a cell that has a colour or picture. One with neither
        // stays transparent and shows the table's background.
        if (printing && (PrintOptions & rvtoWhiteBackground))
            color = qv::clWhite;
        if (color != qv::clNone)
            color = ConvertBackColorForMode(color, colorMode);
        qv::TRect fill = box;
        if (Options & rvtoCellBelowBorders)
            fill = outer;
        if (hatched) {
            // A forward-diagonal hatch in the cell border colour over the colour (the canvas's
            // pattern fills leave the gaps alone, so the colour goes first).
            canvas.Brush() = {color, qv::bsSolid};
            canvas.FillRect(fill);
            canvas.Brush() = {CellBorderColor, qv::bsFDiagonal};
            canvas.FillRect(fill);
        } else if (picture && !shownSelected && printing && FScaleInfo) {
            // The fill rectangle is both the part to paint and the picture's area, so the picture
            // is laid out within this cell. Only the table's layer is asked for beneath it.
            cell.BackgroundObject->Print(
                canvas, fill, fill, *FScaleInfo, color, false, PrintedBeneath(TRVBackgroundLayers::Table));
        } else if (picture && !shownSelected) {
            cell.BackgroundObject->Draw(canvas, fill, 0, 0, fill.Left, fill.Top, fill.Width(), fill.Height(), color, true,
                printing);
        } else if (color != qv::clNone) {
            canvas.Brush() = {color, qv::bsSolid};
            canvas.FillRect(fill);
        }
        // The hatch must not carry over into what is painted next with this brush.
        canvas.Brush().Style = qv::bsSolid;
    }

    if (content)
        content();

    // A cell colour that is not set falls back to the table's. The table's own colour is passed as
    // the background, against which the border's light side must stand out.
    DrawTableBorder(canvas, outer.Left, outer.Top, outer.Right, outer.Bottom, CellBorderWidth,
        cell.BorderColor == qv::clNone ? CellBorderColor : cell.BorderColor,
        cell.BorderLightColor == qv::clNone ? CellBorderLightColor : cell.BorderLightColor, Color, CellBorderStyle,
        printing, &cell.VisibleBorders, row, col, clip, colorMode, editGrid, !(Options & rvtoHideGridLines));
}

// Draws one border, the table's or a cell's, in a rectangle whose right and bottom are exclusive.
// The width is unscaled and is scaled here. A null visibleBorders means that all four sides show.
// Grid lines stand in for hidden sides, or for the whole frame when the width is zero.
void TRVTableItemInfo::DrawTableBorder(qv::Canvas& canvas, int left, int top, int right, int bottom, int width,
    qv::TColor color, qv::TColor lightColor, qv::TColor backgroundColor, TRVTableBorderStyle style, bool printing,
    const TRVBooleanRect* visibleBorders, int row, int col, const qv::TRect& clip, TRVColorMode colorMode,
    bool editGrid, bool gridLinesWanted)
{
    if (!Intersects({left, top, right + 1, bottom + 1}, clip))
        return;
    // The handler gets the light colour before the main one, the reverse of this method's own
    // parameter order. It stops the default drawing by clearing doDefault.
    if (OnDrawBorder) {
        bool doDefault = true;
        OnDrawBorder(*this, canvas, left, top, right, bottom, width, lightColor, color, backgroundColor, style,
            printing, visibleBorders, row, col, doDefault);
        if (!doDefault)
            return;
    }
    const qv::TPenStyle gridStyle = editGrid ? TableGridPenStyle : qv::psClear;
    const bool gridLines = gridLinesWanted && !printing && gridStyle != qv::psClear;
    auto visible = [visibleBorders](bool TRVBooleanRect::*side) { return !visibleBorders || visibleBorders->*side; };
    auto gridPen = [&] {
        canvas.Pen() = {TableGridColor, gridStyle, 1, qv::pmCopy};
        canvas.Brush() = {qv::clNone, qv::bsClear};
    };

    if (width > 0) {
        if (gridLines && visibleBorders && !visibleBorders->IsAll(true)) {
            gridPen();
            // A neighbour draws the shared side itself when the borders overlap and its facing
            // side is visible; at the table's edge the table's own border stands in.
            auto neighbourDraws = [&](int dr, int dc, bool TRVBooleanRect::*facing, bool TRVBooleanRect::*tableSide,
                                      int spacing, int borderSpacing) {
                // For the table's own border there is no neighbouring cell, so only the table's
                // spacing and sides count.
                if (row < 0 || col < 0)
                    return spacing < 0 && BorderWidth > 0 && VisibleBorders.*tableSide;
                TRVTableCellData* self = CellGrid->GetRow(row)->GetCell(col);
                // The position just past a spanning cell is found by adding its span: a cell at
                // column 2 with ColSpan 3 has its right neighbour at column 5.
                int r = dr < 0 ? row - 1 : dr > 0 ? row + (self ? self->RowSpan : 1) : row;
                int c = dc < 0 ? col - 1 : dc > 0 ? col + (self ? self->ColSpan : 1) : col;
                if (r < 0 || c < 0 || r >= RowCount() || c >= ColCount())
                    return borderSpacing < 0 && BorderWidth > 0 && VisibleBorders.*tableSide;
                int mainRow, mainCol;
                // The position may belong to a merged cell, so its main cell is looked up. Only
                // the position level with this cell's first row or column is tested, even if
                // several neighbours share the side.
                TRVTableCellData* other = CellGrid->GetMainCell(r, c, mainRow, mainCol);
                return spacing < 0 && other && other->VisibleBorders.*facing;
            };
            const int y1 = std::max(top, clip.Top - 1);
            const int y2 = std::min(bottom, clip.Bottom + 1);
            if (!visibleBorders->Left
                && !neighbourDraws(0, -1, &TRVBooleanRect::Right, &TRVBooleanRect::Left, CellHSpacing, BorderHSpacing))
                VLine(canvas, left, y1, y2);
            if (!visibleBorders->Top
                && !neighbourDraws(-1, 0, &TRVBooleanRect::Bottom, &TRVBooleanRect::Top, CellVSpacing, BorderVSpacing))
                HLine(canvas, left, right, top);
            if (!visibleBorders->Right
                && !neighbourDraws(0, 1, &TRVBooleanRect::Left, &TRVBooleanRect::Right, CellHSpacing, BorderHSpacing))
                VLine(canvas, right - 1, y1, y2);
            if (!visibleBorders->Bottom
                && !neighbourDraws(1, 0, &TRVBooleanRect::Top, &TRVBooleanRect::Bottom, CellVSpacing, BorderVSpacing))
                HLine(canvas, left, right, bottom - 1);
            canvas.Pen().Mode = qv::pmCopy;
            canvas.Pen().Style = qv::psSolid;
        }
        // The frame is drawn with Rectangle in one of the cases below, which would cover the
        // cell's content if the brush filled it.
        canvas.Brush().Style = qv::bsClear;
        const bool halftone = printing && (PrintOptions & rvtoHalftoneBorders);
        // At a higher resolution than the screen's, the halftone and flat branches thicken lines
        // by one device pixel and move their left and top edges out by one.
        const bool largerDevice = printing && FScaleInfo && FScaleInfo->ppiyDevice > FScaleInfo->ppiyScreen;
        if (style != rvtbColor) {
            // From here right and bottom are the last pixels inside the frame, so line ends add 1
            // again. The flat style does the same step in its own branch.
            --right;
            --bottom;
            const int w = ScaleV(width);
            // A light edge on a background of the same colour would vanish, so the button face
            // colour takes its place. Both are converted to RGB first so that system colours
            // compare by their actual value.
            const bool sameAsLight = qv::ColorToRGB(backgroundColor) == qv::ColorToRGB(qv::clBtnHighlight);
            const qv::TColor highlight = sameAsLight ? qv::clBtnFace : qv::clBtnHighlight;
            qv::TColor topLeft = qv::clBtnHighlight, bottomRight = qv::clBtnShadow;
            switch (style) {
            case rvtbRaised:
                topLeft = highlight;
                bottomRight = qv::clBtnShadow;
                break;
            case rvtbLowered:
                topLeft = qv::clBtnShadow;
                bottomRight = highlight;
                break;
            case rvtbRaisedColor:
                topLeft = lightColor;
                bottomRight = color;
                break;
            default:
                topLeft = color;
                bottomRight = lightColor;
                break;
            }
            topLeft = ConvertColorForMode(topLeft, colorMode);
            bottomRight = ConvertColorForMode(bottomRight, colorMode);
            if (halftone) {
                // One line of the full width centred in the band.
                int l = left + w / 2, t = top + w / 2, r = right - w / 2, btm = bottom - w / 2;
                // For example, left 10, right 49 and a width of 4 centre the side lines on 12 and
                // 47.
                int penWidth = w;
                if (largerDevice) {
                    ++penWidth;
                    --l;
                    --t;
                }
                canvas.Pen() = {topLeft, qv::psInsideFrame, penWidth, qv::pmCopy};
                if (visible(&TRVBooleanRect::Top))
                    HLine(canvas, l, r + 1, t);
                if (visible(&TRVBooleanRect::Left))
                    VLine(canvas, l, t, btm + 1);
                canvas.Pen().Color = bottomRight;
                if (visible(&TRVBooleanRect::Bottom))
                    HLine(canvas, l, r + 1, btm);
                if (visible(&TRVBooleanRect::Right))
                    VLine(canvas, r, t, btm + 1);
            } else {
                canvas.Pen() = {topLeft, qv::psSolid, 1, qv::pmCopy};
                // Line i lies i pixels further in and is shorter at both ends, which slants the
                // corners. With left 10 and right 49, the third top line runs from 12 to 47.
                for (int i = 0; i < w; ++i) {
                    if (visible(&TRVBooleanRect::Top))
                        HLine(canvas, left + i, right - i + 1, top + i);
                    if (visible(&TRVBooleanRect::Left))
                        VLine(canvas, left + i, top + i, bottom - i + 1);
                }
                // The dark or light second pair is drawn last, so it takes the diagonal pixels it
                // shares with the first pair at the top right and bottom left.
                canvas.Pen().Color = bottomRight;
                for (int i = 0; i < w; ++i) {
                    if (visible(&TRVBooleanRect::Bottom))
                        HLine(canvas, left + i, right - i + 1, bottom - i);
                    if (visible(&TRVBooleanRect::Right))
                        VLine(canvas, right - i, top + i, bottom - i + 1);
                }
            }
        } else if (color != qv::clNone) {
            const qv::TColor penColor = ConvertColorForMode(color, colorMode);
            int w = ScaleV(width);
            if (largerDevice) {
                ++w;
                --left;
                --top;
            }
            if (visibleBorders == nullptr || visibleBorders->IsAll(true)) {
                // The platform has no 16-bit coordinate limit, so one rectangle serves every height.
                canvas.Pen() = {penColor, qv::psInsideFrame, w, qv::pmCopy};
                canvas.Rectangle(left, top, right, bottom);
                canvas.Pen() = {penColor, qv::psSolid, 1, qv::pmCopy};
            } else {
                canvas.Pen() = {penColor, qv::psSolid, 1, qv::pmCopy};
                if (halftone) {
                    // One line of the full width centred in the band, as the 3-D styles print.
                    left += w / 2;
                    top += w / 2;
                    right -= w / 2;
                    bottom -= w / 2;
                    canvas.Pen() = {penColor, qv::psInsideFrame, w, qv::pmCopy};
                    // One pass with the thick pen already gives the full width, so the loops below
                    // must run only once.
                    w = 1;
                }
                --right;
                --bottom;
                // With overlapping corners each line runs the full length, so a side fills the
                // corner squares even where the adjoining side is hidden. Otherwise the frame
                // shrinks by a pixel per pass: the third top line of a frame from 10 to 49 runs
                // from 12 to 47, leaving a slanted end beside a hidden side.
                if (Options & rvtoOverlappingCorners) {
                    for (int k = 0; k < w; ++k) {
                        if (visible(&TRVBooleanRect::Left))
                            VLine(canvas, left + k, top, bottom + 1);
                        if (visible(&TRVBooleanRect::Right))
                            VLine(canvas, right - k, top, bottom + 1);
                        if (visible(&TRVBooleanRect::Top))
                            HLine(canvas, left, right + 1, top + k);
                        if (visible(&TRVBooleanRect::Bottom))
                            HLine(canvas, left, right + 1, bottom - k);
                    }
                } else {
                    for (int k = 0; k < w; ++k) {
                        if (visible(&TRVBooleanRect::Left))
                            VLine(canvas, left, top, bottom + 1);
                        if (visible(&TRVBooleanRect::Right))
                            VLine(canvas, right, top, bottom + 1);
                        if (visible(&TRVBooleanRect::Top))
                            HLine(canvas, left, right + 1, top);
                        if (visible(&TRVBooleanRect::Bottom))
                            HLine(canvas, left, right + 1, bottom);
                        ++left;
                        ++top;
                        --right;
                        --bottom;
                    }
                }
            }
        }
    } else if (gridLines) {
        // With no border width there are no sides to tell apart, so the whole outline is drawn
        // whatever visibleBorders says. The clear brush keeps it unfilled.
        gridPen();
        canvas.Rectangle(left, top, right, bottom);
        canvas.Pen().Mode = qv::pmCopy;
    }
    // Callers go on with the same pen, so the grid's style is not left in it.
    canvas.Pen().Style = qv::psSolid;
}

// --- printing ------------------------------------------------------------------------------------------

void TRVTableItemInfo::PrintTo(qv::Canvas& canvas, int left, int top, TRVColorMode colorMode, TRVItemDrawStates state,
    const TRVStyle&, TRVTablePrintInfo& info, const TRVTablePrintPart* part)
{
    // Printing takes the same order as PaintTo but measures with the layout in info. A part covers
    // a run of rows, with heading rows repeated above it; no part means the whole table. The
    // position is stored first because PrintedBeneath reads it.
    FDrawLeft = left;
    FDrawTop = top;
    const TRVTableItemFormattingInfo& fi = info.Layout;
    const int rows = RowCount();
    const int cols = ColCount();
    // Row heights and column widths are checked as well, since boxOf adds them up to size the
    // cells.
    const bool laidOut = rows > 0 && cols > 0 && fi.RowStarts.Count() == rows && fi.RowHeights.Count() == rows
        && fi.ColStarts.Count() == cols && fi.ColWidths.Count() == cols;
    // The last entry of RowTops is the end of the last row, so a usable part has at least two. A
    // part that does not fit this is dropped and the whole table is painted.
    if (part && (part->RowTops.Count() < 2 || part->RowNumbers.Count() != part->RowTops.Count()))
        part = nullptr;
    const qv::TRect tableRect{left, top, left + fi.Width, top + (part ? part->Height : fi.Height)};
    const qv::TRect& clip = tableRect;
    const bool vRules = VRuleWidth > 0 && VRuleColor != qv::clNone;
    const bool hRules = HRuleWidth > 0 && HRuleColor != qv::clNone;
    const int b = ScaleV(CellBorderWidth);
    qv::CanvasStateSaver saver(canvas);

    // Background.
    const qv::TColor color = (PrintOptions & rvtoWhiteBackground) ? qv::clWhite : Color;
    const qv::TColor converted = color == qv::clNone ? qv::clNone : ConvertBackColorForMode(color, colorMode);
    if (BackgroundObject && BackgroundObject->IsVisible() && FScaleInfo) {
        BackgroundObject->Print(
            canvas, tableRect, tableRect, *FScaleInfo, converted, false, PrintedBeneath(TRVBackgroundLayers::None));
    } else if (converted != qv::clNone) {
        canvas.Brush() = {converted, qv::bsSolid};
        canvas.FillRect(tableRect);
    }
    canvas.Pen() = {qv::clBlack, qv::psSolid, 1, qv::pmCopy};

    // The tops of the painted rows' boxes (relative to the table): the repeated heading rows and
    // the part's rows, or every row of the whole table.
    std::vector<int> rowTops;
    if (laidOut) {
        if (part) {
            // A heading row that belongs to the part itself is not listed twice. With two heading
            // rows and a part starting at row 1, only row 0 is added here; a part starting at row
            // 0 adds none.
            for (int r = 0; r < std::min(info.HeadingRows, part->FirstRow()); ++r)
                rowTops.push_back(fi.RowStarts[r]);
            for (int i = 0; i + 1 < part->RowTops.Count(); ++i)
                rowTops.push_back(part->RowTops[i] + b);
        } else {
            rowTops = fi.RowStarts.Values();
        }
    }

    if (laidOut && vRules) {
        const int w = ScaleH(VRuleWidth);
        const int inset = hRules && HOutermostRule ? ScaleH(BorderWidth + BorderVSpacing / 2) : 0;
        canvas.Pen().Color = VRuleColor;
        auto band = [&](int x) {
            for (int i = 0; i < w; ++i)
                VLine(canvas, x - w / 2 + i, tableRect.Top + inset, tableRect.Bottom - inset);
        };
        if (VOutermostRule)
            band(left + ScaleH(BorderWidth + BorderHSpacing / 2));
        for (int c = 1; c < cols; ++c)
            band(left + fi.ColStarts[c] - (ScaleH(CellHSpacing + 2 * CellBorderWidth) + 1) / 2);
        if (VOutermostRule)
            band(left + fi.Width - ScaleH(BorderWidth + BorderHSpacing / 2) - (w % 2 ? 1 : 0));
    }
    if (laidOut && hRules) {
        const int w = ScaleV(HRuleWidth);
        const int inset = vRules && VOutermostRule ? ScaleV(BorderWidth + BorderHSpacing / 2) : 0;
        canvas.Pen().Color = HRuleColor;
        auto band = [&](int y) {
            for (int i = 0; i < w; ++i)
                HLine(canvas, tableRect.Left + inset, tableRect.Right - inset, y - w / 2 + i);
        };
        if (HOutermostRule)
            band(top + ScaleV(BorderWidth + BorderVSpacing / 2));
        // One rule goes above each painted row except the first, which includes the one between
        // the repeated headings and the part.
        for (std::size_t i = 1; i < rowTops.size(); ++i)
            band(top + rowTops[i] - (ScaleV(CellVSpacing + 2 * CellBorderWidth) + 1) / 2);
        if (HOutermostRule)
            band(tableRect.Bottom - ScaleV(BorderWidth + BorderVSpacing / 2) - 1 + (w % 2 == 0 ? 1 : 0));
    }

    TCustomRVFormattedData* host = FormattedHost();
    // Printing is passed as true and the edit grid as false, so hidden sides get no grid lines.
    DrawTableBorder(canvas, tableRect.Left, tableRect.Top, tableRect.Right, tableRect.Bottom, BorderWidth, BorderColor,
        BorderLightColor, host ? host->GetColor() : qv::clNone, BorderStyle, true, &VisibleBorders, -1, -1, clip,
        colorMode, false, !(Options & rvtoHideGridLines));
    if (!laidOut)
        return;

    // Cell boxes: across as the layout has them; down as the layout has them for heading rows and
    // a whole table, else from the part's rows, cut at its last row.
    const std::int64_t gapH = ScaleH(cols * (2 * (CellHPadding + CellBorderWidth) + CellHSpacing));
    // The gaps of all rows are scaled as one sum, and a spanning cell takes its share of it, which
    // avoids adding up a rounding error per row. At scale 1, padding 2, border 1 and spacing 2
    // make 8 per row and 40 for five rows; a cell over three rows gets 40 * 2 / 5 = 16.
    const std::int64_t gapV = ScaleV(rows * (2 * (CellVPadding + CellBorderWidth) + CellVSpacing));
    auto boxOf = [&](const TRVTableCellData& cell, int mainRow, int mainCol) {
        // A span that reaches beyond the grid is cut, so the sum below stays inside ColWidths.
        const int colSpan = std::min(cell.ColSpan, cols - mainCol);
        std::int64_t width = ScaleH(2 * CellHPadding) + RVMulDiv(static_cast<int>(gapH), colSpan - 1, cols);
        for (int c = mainCol; c < mainCol + colSpan; ++c)
            width += fi.ColWidths[c];
        qv::TRect box;
        box.Left = left + fi.ColStarts[mainCol];
        box.Right = RVClampCoord(box.Left + width);
        const int rowSpan = std::min(cell.RowSpan, rows - mainRow);
        // A cell that ends above the part's first row can only be in a repeated heading, and
        // headings keep their places from the layout.
        if (!part || mainRow + rowSpan - 1 < part->FirstRow()) {
            std::int64_t height = ScaleV(2 * CellVPadding) + RVMulDiv(static_cast<int>(gapV), rowSpan - 1, rows);
            for (int r = mainRow; r < mainRow + rowSpan; ++r)
                height += fi.RowHeights[r];
            box.Top = top + fi.RowStarts[mainRow];
            box.Bottom = RVClampCoord(box.Top + height);
        } else {
            const int first = part->FirstRow();
            const int lastRow = std::min(mainRow + rowSpan - 1, part->LastRow());
            // A cell that began above the part starts at the part's first row. With first row 4, a
            // cell at row 3 spanning three rows uses RowTops[0] for its top and RowTops[2] for its
            // end. If those are 0 and 62, with a border of 1 and a spacing of 2, the box runs from
            // 1 to 59.
            box.Top = top + part->RowTops[std::max(mainRow - first, 0)] + b;
            box.Bottom = top + part->RowTops[std::min(lastRow - first + 1, part->RowTops.Count() - 1)] - b
                - ScaleV(CellVSpacing);
        }
        return box;
    };
    info.ForEachShownCell(part, part != nullptr,
        [&](TRVTableCellData& cell, int mainRow, int mainCol, TCellPtblRVData* doc, int page) {
            const qv::TRect box = boxOf(cell, mainRow, mainCol);
            PaintCellBox(canvas, cell, mainRow, mainCol, box, clip, colorMode, state, false, qv::clNone, [&] {
                // Without a document or a page for this piece, the cell still gets its background
                // and border.
                if (!doc || page < 1)
                    return;
                // The printable document draws its page inside the paddings, shifted by the
                // table's place and the vertical alignment of the content on that page.
                const int available = box.Height() - ScaleV(2 * CellVPadding);
                const int content = doc->PageContentHeight(page);
                int offset = 0;
                switch (cell.GetEffectiveVAlign()) {
                case rvcMiddle: offset = (available - content) / 2; break;
                case rvcBottom: offset = available - content; break;
                default: break;
                }
                // Top is relative to the table, while DX and DY carry the table's place on the
                // page and the alignment shift. All three must be set before DrawPage.
                doc->Top = box.Top - top + ScaleV(CellVPadding);
                doc->DX = left;
                doc->DY = top + offset;
                // DrawBackgroundForPrinting adds this rectangle to the table's position, so it is
                // made relative to the table and converted from device to screen pixels.
                qv::TRect relative{box.Left - left, box.Top - top, box.Right - left, box.Bottom - top};
                DeviceToScreenRect(relative, FScaleInfo);
                qv::CanvasStateSaver cellSaver(canvas);
                canvas.IntersectClipRect(box);
                // These tell DrawBackgroundForPrinting which cell lies under the content. They
                // hold only while the page is drawn, and the earlier values come back afterwards.
                TRVScopedValue<TCustomRVFormattedData*> printed(FPrintedCell, &cell);
                TRVScopedValue<qv::TRect> printedRect(FPrintedCellRect, relative);
                doc->DrawPage(page, canvas, state & rvidsPreview, state & rvidsPreviewCorrection);
            });
        });
}
