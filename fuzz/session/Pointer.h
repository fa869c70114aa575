// The mouse of an editing session: points on the page chosen by the input's bytes (a piece of
// the document or of a cell's document, a place across it), the widget under a point, drags as
// the window system delivers them, and the drop at the end of a drag of selected text.
#pragma once

#include "fuzz/session/Events.h"
#include "platform/DragDrop.h"

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TCustomRVFormattedData;
class TRVTableCellData;
class TRVTableItemInfo;
class TZozaRizaEdit;

namespace session {

// A table of the page (or of a cell editor's document) and the place of its item.
struct TablePlace {
    TCustomRVFormattedData* Data = nullptr;
    TRVTableItemInfo* Table = nullptr;
    int ItemNo = -1;
};

// The pointer over a page editor (not owned) and the cell editors open in it. While it exists,
// a drag of text that the editor starts ends with a drop where the last drag's pointer went.
class Pointer : private qv::DragRunner {
public:
    Pointer(TZozaRizaEdit& root, Input& in);
    ~Pointer() override;
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    // The page editor's document area.
    QWidget& Viewport();

    // A point of a document of the editor or of one of its cell editors, in the coordinates of
    // the page editor's document area.
    QPoint OnScreen(TCustomRVFormattedData& data, int x, int y);

    // A point on the page chosen by the bytes: a piece of the document (a piece of a cell's
    // document for a table, down the tables) and a place across it; a point of the document
    // area when the page shows no piece. `said` gets how the user would name it.
    QPoint PickPoint(std::string& said);

    // The widget under a point of the document area: a cell editor's area over it, or the
    // page's; `local` gets the point in its coordinates.
    QWidget* WidgetAt(QPoint at, QPoint& local);

    // A press, moves and a release where the window system sends them: to the widget that took
    // the press.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The tables of the page and of the documents of its open cell editors, outermost first.
    std::vector<TablePlace> Tables();

    // The centre of a cell (where 0), or a point of its right (1) or bottom (2) border line, on
    // the page.
    QPoint CellPoint(const TablePlace& place, TRVTableCellData& cell, int where);

private:
    // The drop of a drag of text: where the window system reports the drag going, then the drop.
    int DoDragDrop(QWidget*, qv::DataObject& data, qv::DragSourceCallbacks& callbacks, int allowedEffects) override;

    TZozaRizaEdit& m_root;
    Input& m_in;
    QPoint m_dropAt;
    qv::ScopedDragRunner m_useDrags;
};

} // namespace session
