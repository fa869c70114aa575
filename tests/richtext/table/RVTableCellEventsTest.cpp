// A table's cell editor raises the handlers of the editor it sits in: the document's answers, the
// key, paste and drag events and the rest of the events the editor hands over when it opens a
// cell; and a style deletion renumbers the open cell editor's current styles too.
#include "RVTableEditorFixture.h"

#include "platform/Clipboard.h"
#include "platform/DragDrop.h"
#include "platform/QtConvert.h"
#include "richtext/table/RVTInplace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <functional>
#include <map>

namespace {

// Gives the editor what it needs to host an open cell editor: activation, keyboard focus and
// rounds of event handling, because part of the opening and closing work arrives as posted events.
struct CellEvents : TableEditor {
    CellEvents()
    {
        // The pointer is reported at (-1, -1) whatever the real mouse does, so the results do not
        // depend on where it stands.
        editor.CursorPos = [] { return qv::TPoint{-1, -1}; };
        editor.activateWindow();
        editor.setFocus();
        QApplication::processEvents();
    }
    // Runs before the base fixture is destroyed, so deletions still queued for widgets are carried
    // out while the editor is alive.
    ~CellEvents() { Pump(); }

    static void Pump()
    {
        // A plain processEvents leaves DeferredDelete events posted outside an event loop
        // undelivered, so they are sent explicitly. Handling one event may post another, hence
        // several rounds.
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    TRVTableInplaceEdit* Open(int row, int col)
    {
        // A cell that was open before may go through a deferred deletion, so events are pumped
        // before the new editor is asked for.
        Table().OpenCellEditor(-1, row, col, false, true, false, false, false);
        Pump();
        // The table reports the position of the edited cell through these two; only the returned
        // editor matters here, and null means that no cell is open.
        int r = -1, c = -1;
        return Table().GetEditedCell(r, c);
    }
};

} // namespace

TEST(RVTableCellEvents, TheCellEditorRaisesTheHandlersOfTheEditorItSitsIn)
{
    CellEvents f;
    f.Start(2, 2);
    std::map<std::string, int> calls;
    // Makes a handler that accepts whatever arguments an event passes, so one helper fits many
    // signatures. It holds a reference to calls, which must therefore outlive the editor's use of
    // the handlers.
    auto count = [&](const char* name) { return [&calls, name](auto&&...) { ++calls[name]; }; };
    TCustomZozaRizaEdit& e = f.editor;
    // Besides counting, this handler answers in place of the item's text: with doDefault false the
    // saved output is the "*" that the first row below looks for.
    e.OnSaveItemToFile = [&](TCustomZozaRiza&, const std::string&, TCustomRVData*, int, TRVSaveFormat, bool,
                             std::string& out, bool& doDefault) {
        ++calls["OnSaveItemToFile"];
        out = "*";
        doDefault = false;
    };
    e.OnItemHint = count("OnItemHint");
    // Counts the release of Q alone, so a release of another key cannot change the result.
    e.OnKeyUp = [&](TCustomZozaRiza&, std::uint16_t& key, int) {
        if (key == 'Q')
            ++calls["OnKeyUp"];
    };
    // Clearing doDefault declines the default paste, so the clipboard's content plays no part.
    e.OnPaste = [&](TCustomZozaRizaEdit&, bool& doDefault) {
        ++calls["OnPaste"];
        doDefault = false;
    };
    e.OnOleDragEnter = count("OnOleDragEnter");
    e.OnOleDragOver = count("OnOleDragOver");
    e.OnOleDragLeave = count("OnOleDragLeave");
    e.OnOleDrop = count("OnOleDrop");
    e.OnDropFiles = count("OnDropFiles");
    e.OnDrawCustomCaret = count("OnDrawCustomCaret");
    e.OnMeasureCustomCaret = count("OnMeasureCustomCaret");
    e.OnSaveImage2 = count("OnSaveImage2");

    // The cell is opened only after the handlers are assigned, because it takes them over from the
    // editor at opening.
    TRVTableInplaceEdit* cell = f.Open(0, 1);
    ASSERT_NE(cell, nullptr);
    QMimeData mime;
    qv::MimeDataObject object(mime);
    struct Row {
        const char* name;
        std::function<void()> raise;
    };
    // Each row names an event and holds an action that raises it. Most act on the cell editor
    // directly, so the count shows that the editor's handler was reached from there.
    const Row rows[] = {
        {"OnSaveItemToFile",
            [&] {
                TRVMemoryStream stream;
                // The cell holds one text item, "01", so the whole output is the single "*" given
                // by the handler.
                cell->SaveTextToStream("", stream, 80, false, false);
                EXPECT_EQ(std::string(stream.Bytes()), "*");
            }},
        {"OnItemHint",
            [&] {
                std::string hint;
                cell->RVData().GetItemHint(&cell->RVData(), 0, hint);
            }},
        {"OnKeyUp",
            [&] {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
                QApplication::sendEvent(cell, &release);
            }},
        // The editor hands the paste to its open cell editor.
        {"OnPaste", [&] { e.Paste(); }},
        {"OnOleDragEnter",
            [&] {
                int effect = 0;
                cell->CallOleDragEnterEvent(object, 0, 1, 1, qv::DROPEFFECT_COPY, effect);
            }},
        {"OnOleDragOver",
            [&] {
                int effect = 0;
                cell->CallOleDragOverEvent(0, 1, 1, qv::DROPEFFECT_COPY, effect);
            }},
        {"OnOleDragLeave", [&] { cell->OleDragLeave(); }},
        {"OnSaveImage2",
            [&] {
                const TRVBitmapGraphic picture(qv::Bitmap(1, 1));
                int number = 0;
                std::string location;
                bool doDefault = true;
                cell->RVData().SaveImage2(picture, rvsfHTML, "", "img", number, location, doDefault);
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied before each action, so the count of exactly 1 belongs to this row alone and also
        // catches a handler raised twice. An event that never came reads as 0, since the map
        // creates the entry.
        calls.clear();
        row.raise();
        EXPECT_EQ(calls[row.name], 1);
    }
    // The rest of the events the cell editor takes over, raised by drops and its custom caret.
    for (const auto& [name, assigned] : {std::pair{"OnOleDrop", bool(cell->OnOleDrop)},
             std::pair{"OnDropFiles", bool(cell->OnDropFiles)},
             std::pair{"OnDrawCustomCaret", bool(cell->OnDrawCustomCaret)},
             std::pair{"OnMeasureCustomCaret", bool(cell->OnMeasureCustomCaret)}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(assigned);
    }
}

TEST(RVTableCellEvents, DeletedStylesRenumberTheOpenCellEditorsCurrentStyles)
{
    CellEvents f;
    // The second cell's text is a link (style 5); no item uses the styles 1 to 4 and 6.
    f.TableEditor::Start(1, 2, [](TRVTableItemInfo& table) { table.GetCell(0, 1)->GetItem(0)->StyleNo = tsLink; });
    TRVTableInplaceEdit* cell = f.Open(0, 0);
    ASSERT_NE(cell, nullptr);
    // The text of cell (0, 0) is in style 0, so the link style has to be made current by hand; it
    // then exists in the cell editor as a number that no item of this cell uses.
    cell->SetCurTextStyleNo(tsLink);
    ASSERT_EQ(cell->GetRawCurTextStyleNo(), tsLink);
    f.Data().DeleteUnusedStyles(true, false, false);
    // Of the styles 0 to 6 only 0 and 5 are used, so two remain. Four unused styles lay below the
    // link's, which moves it from 5 to 1, and the current style has to follow.
    ASSERT_EQ(f.style->TextStyles().Count(), 2);
    EXPECT_EQ(cell->GetRawCurTextStyleNo(), 1);
}

TEST(RVTableCellEvents, ContextMenusOfACellAreTheEditorsAndOpenWhereAsked)
{
    CellEvents f;
    f.Start(2, 2);
    QMenu menu;
    menu.addAction("Vlastnosti");
    f.editor.PopupMenu = &menu;
    std::vector<qv::TPoint> asked;
    // The last argument is left untouched, so the handler only records the point and the menu
    // still opens. The sender has to be the outer editor, not the cell's.
    f.editor.OnContextPopup = [&](TCustomZozaRiza& sender, qv::TPoint point, bool&) {
        EXPECT_EQ(&sender, &f.editor);
        asked.push_back(point);
    };
    TRVTableInplaceEdit* cell = f.Open(1, 1);
    ASSERT_NE(cell, nullptr);
    // The Menu key in the cell: the editor's menu below the cell's caret.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    // The menu must open without blocking: the checks below run while it is still shown.
    QApplication::sendEvent(cell, &press);
    ASSERT_TRUE(menu.isVisible());
    const qv::TRect caret = cell->CaretClientRect();
    // The caret's rectangle is in the coordinates of the cell's viewport, while the position of a
    // menu, a window of its own, is in screen coordinates.
    const QPoint belowCaret = cell->viewport()->mapToGlobal(QPoint(caret.Left, caret.Bottom));
    EXPECT_EQ(menu.pos(), belowCaret);
    // Hidden here so that the visibility check at the end can only be met by the right click.
    menu.hide();
    // A right click in the cell: the editor is asked with the point in its own coordinates.
    const QPoint at(4, 4);
    // A whole click is sent. In Qt the buttons of a release event no longer include the one let
    // go, hence NoButton for the second event.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, cell->viewport()->mapToGlobal(QPointF(at)), Qt::RightButton,
            type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(cell->viewport(), &event);
    }
    // One request came from the Menu key and one from the click, so the press and the release
    // together ask once. The click's point is therefore asked[1].
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(qv::ToQPoint(asked[1]), f.editor.viewport()->mapFromGlobal(cell->viewport()->mapToGlobal(at)));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}
