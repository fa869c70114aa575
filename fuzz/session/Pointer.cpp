// The mouse of an editing session.
#include "fuzz/session/Pointer.h"

#include "richtext/edit/RVEdit.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/table/RVTable.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace session {

Pointer::Pointer(TZozaRizaEdit& root, Input& in)
    : m_root(root)
    , m_in(in)
    , m_useDrags(*this)
{
}

Pointer::~Pointer() = default;

QWidget& Pointer::Viewport() { return *m_root.viewport(); }

// Turns a place in the document coordinates of `data` into a point of the root's viewport. Data
// open in an editor of the in-place chain is mapped through that editor's own viewport and scroll
// position. The vertical position counts steps, so y 250 at position 10 with steps of 10 pixels
// gives 150. The result is not clamped and may lie outside the viewport.
QPoint Pointer::OnScreen(TCustomRVFormattedData& data, int x, int y)
{
    for (TCustomZozaRizaEdit* e = &m_root; e; e = e->InplaceEditEditor())
        if (&e->RVData() == &data)
            return e->viewport()->mapTo(&Viewport(), QPoint(x - e->HPos(), y - e->VPos() * e->GetVSmallStep()));
    // Data that no editor of the chain shows is placed by its origin and scrolls with the root.
    int originX = 0, originY = 0;
    data.GetOrigin(originX, originY);
    return QPoint(originX + x - m_root.HPos(), originY + y - m_root.VPos() * m_root.GetVSmallStep());
}

// Each level takes two bytes, one for the piece and one for the place across it, even when there
// are no pieces, so an input always replays alike. An empty document, or more than eight levels of
// cells, ends in a plain viewport point.
QPoint Pointer::PickPoint(std::string& said)
{
    TCustomRVFormattedData* data = &m_root.RVData();
    for (int depth = 0; depth < 8; ++depth) {
        const int count = data->DrawItems.Count();
        const int index = m_in.Pick(std::max(count, 1));
        const std::uint8_t across = m_in.Byte();
        if (count == 0)
            break;
        const TRVDrawLineInfo& piece = *data->DrawItems.GetItem(index);
        auto* table = dynamic_cast<TRVTableItemInfo*>(data->GetItem(piece.ItemNo));
        if (table && (across & 0x80)) {
            // Into a cell: the one the rest of the byte names, through its editor when open.
            std::vector<TRVTableCellData*> cells;
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        cells.push_back(cell);
            if (!cells.empty()) {
                // With four cells the byte 0x85 gives 5 % 4 = 1, the second cell in row order.
                TRVTableCellData* cell = cells[(across & 0x7F) % cells.size()];
                said += "cell " + std::to_string(cell->GetRowIndex()) + "," + std::to_string(cell->GetColIndex())
                    + " ";
                TCustomRVData* shown = cell->GetRVData();
                data = shown == cell ? static_cast<TCustomRVFormattedData*>(cell)
                                     : dynamic_cast<TCustomRVFormattedData*>(shown);
                if (!data)
                    break;
                continue;
            }
        }
        said += "piece " + std::to_string(index) + " at " + std::to_string(across) + "/255";
        // The byte spans the piece from its left edge (0) to its right (255): in a piece 100 wide,
        // 51 gives 20. In a table with cells only bytes below 0x80 get here, so the point falls in
        // its left half.
        return OnScreen(*data, piece.Left + piece.Width * across / 255, piece.Top + piece.Height / 2);
    }
    // x is read in a statement of its own because C++ leaves the order of evaluating function
    // arguments open.
    const int x = m_in.Pick(Viewport().width());
    const QPoint at(x, m_in.Pick(Viewport().height()));
    said += "point " + std::to_string(at.x()) + "," + std::to_string(at.y());
    return at;
}

// childAt gives the deepest child, so the loop climbs to the widget whose direct parent is an
// editor control, or to the root's viewport. `local` receives the point in that widget's
// coordinates.
QWidget* Pointer::WidgetAt(QPoint at, QPoint& local)
{
    QWidget* target = Viewport().childAt(at);
    while (target && !qobject_cast<TCustomZozaRiza*>(target->parentWidget()) && target != &Viewport())
        target = target->parentWidget();
    if (!target)
        target = &Viewport();
    local = target->mapFrom(&Viewport(), at);
    return target;
}

// Both points are in the root's viewport. The widget under `from` gets every event, and equal
// points make a plain click without moves. The release is left for the caller to pump.
void Pointer::Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QPoint local;
    QPointer<QWidget> target = WidgetAt(from, local);
    // Added to a viewport point, this gives the target's own coordinates: a target at (30, 20) has
    // origin (-30, -20), so (50, 50) becomes (20, 30).
    const QPoint origin = target->mapFrom(&Viewport(), QPoint(0, 0));
    // Set before the press, because DoDragDrop reads it if these events start a drag.
    m_dropAt = to;
    session::MousePress(target, local, modifiers);
    Pump();
    if (target && from != to) {
        session::MouseMove(target, (from + to) / 2 + origin, true);
        Pump();
    }
    if (target && from != to) {
        session::MouseMove(target, to + origin, true);
        Pump();
    }
    if (target)
        session::MouseRelease(target, to + origin, modifiers);
}

// Lists the tables that are direct items of the root or of an open in-place editor; one nested in
// a cell that is not open is left out. The entries hold raw pointers and item numbers, so they
// hold good only until the document changes.
std::vector<TablePlace> Pointer::Tables()
{
    std::vector<TablePlace> tables;
    for (TCustomZozaRizaEdit* e = &m_root; e; e = e->InplaceEditEditor()) {
        TCustomRVFormattedData& data = e->RVData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                tables.push_back({&data, table, i});
    }
    return tables;
}

// `where` 1 aims at the middle of the border right of the cell, 2 at the one below it, anything
// else at the cell's centre. `cell` must belong to the table of `place`.
QPoint Pointer::CellPoint(const TablePlace& place, TRVTableCellData& cell, int where)
{
    int left = 0, top = 0;
    place.Data->GetItemCoords(place.ItemNo, left, top);
    const int x = left + cell.Left, y = top + cell.BoxTop();
    if (where == 1)
        return OnScreen(*place.Data, x + cell.Width + place.Table->CellBorderWidth / 2, y + cell.BoxHeight() / 2);
    if (where == 2)
        return OnScreen(*place.Data, x + cell.Width / 2, y + cell.BoxHeight() + place.Table->CellBorderWidth / 2);
    return OnScreen(*place.Data, x + cell.Width / 2, y + cell.BoxHeight() / 2);
}

// Plays the whole drag at once, without waiting for further mouse input: enter, move and drop at
// the point Drag stored.
int Pointer::DoDragDrop(QWidget*, qv::DataObject& data, qv::DragSourceCallbacks& callbacks, int allowedEffects)
{
    // The source is asked once, with the left button held; any answer but S_OK ends the drag with
    // no effect.
    if (callbacks.QueryContinueDrag(false, qv::MK_LBUTTON) != qv::S_OK)
        return qv::DROPEFFECT_NONE;
    QPoint at;
    QWidget* target = WidgetAt(m_dropAt, at);
    QPointer<QWidget> guard(target);
    // The three events keep only a plain pointer to this data, so it must outlive them.
    const std::unique_ptr<QMimeData> mime = qv::MimeDataFromObject(data);
    const auto actions = static_cast<Qt::DropActions>(qv::QtDropActionsOf(allowedEffects));
    QDragEnterEvent enter(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!guard)
        return qv::DROPEFFECT_NONE;
    QDragMoveEvent move(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!guard)
        return qv::DROPEFFECT_NONE;
    QDropEvent drop(QPointF(at), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? qv::EffectOfQtDropAction(drop.dropAction()) : qv::DROPEFFECT_NONE;
}

} // namespace session
