// Saves pictures of the viewer under the mouse into the folder given as the argument: a word
// selection being dragged (WordDrag.png), a hovered hyperlink (LinkHover.png), and a table with a
// merged cell whose cells are selected by dragging while a link in a cell is hovered
// (TableCells.png), and the drop caret of an editor while text from another program is dragged over
// it (DropCaret.png). Run on a real X server (scripts/interaction-shots.sh starts one with
// xvfb-run); kept out of the test runs, for a person to look at.
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "richtext/layout/ZozaRiza.h"
#include "ShotMain.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace {

// Puts real widgets into a state that normally needs a hand on the mouse, by sending them made-up
// Qt events, and saves what they paint. Each viewer picture starts from a fresh Shot: the function
// adds its text, calls Format so that positions exist, turns those positions into client points,
// passes them to Send and ends with Save. DropCaret builds an editor of its own and sends drag
// events instead. main runs the functions in turn and stops at the first one that returns false.
struct Shot {
    Shot()
    {
        TFontInfo& link = style.TextStyles().Add();
        link.Jump = true;
        link.Color = qv::clBlue;
        link.HoverColor = qv::clRed;
        link.HoverEffects = rvheUnderline;
        Link = style.TextStyles().Count() - 1;
        style.SelectionMode = rvsmWord;
        viewer.SetStyle(&style);
        viewer.Options |= rvoAllowSelection | rvoDisallowDrag;
        viewer.resize(420, 260);
        viewer.show();
        QApplication::processEvents();
    }
    // The viewer is given this object's address, so the style stands before it: members are
    // destroyed in reverse order and the viewer goes first.
    TRVStyle style;
    TZozaRiza viewer;
    // The text style of the hyperlinks.
    int Link = 0;

    // The buttons argument is the state after the event, as Qt defines it: a press has the left
    // button in both arguments, a drag move has NoButton with the left button held, a release has
    // the left button with none held. Handling queued events at the end lets one step finish
    // before the next is sent.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), viewer.viewport()->mapToGlobal(QPointF(at)), button, buttons,
            Qt::NoModifier);
        QApplication::sendEvent(viewer.viewport(), &event);
        QApplication::processEvents();
    }
    // The client point at a piece's left plus dx, in the middle of its line.
    QPoint AtPiece(TCustomRVFormattedData& data, int drawItemNo, int dx, int ox = 0, int oy = 0)
    {
        const TRVDrawLineInfo* piece = data.DrawItems.GetItem(drawItemNo);
        // Pieces are placed in document coordinates, so the scroll offsets come off to give a
        // client point. For text inside a cell, ox and oy add the origin of that cell. With Left
        // 5, dx 40 and no offsets, x is 45.
        return {ox + piece->Left + dx - viewer.RVData().GetHOffs(),
            oy + piece->Top + piece->Height / 2 - viewer.RVData().GetVOffs()};
    }
    bool Save(const QDir& folder, const char* name)
    {
        QApplication::processEvents();
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (!viewer.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    }
};

bool WordDrag(const QDir& folder)
{
    Shot shot;
    shot.viewer.AddText("Selecting by words: the word under the press is taken whole, and the moving end "
                        "snaps to the edges of the words it reaches while the button is held.",
        0, 0);
    shot.viewer.Format();
    TZozaRizaRVData& data = shot.viewer.RVData();
    shot.Send(QEvent::MouseButtonPress, shot.AtPiece(data, 0, 40), Qt::LeftButton, Qt::LeftButton);
    // Goes to the second piece when there is one and otherwise stays in piece 0, so the index is
    // in range however the text wraps. No release follows, which keeps the drag going while the
    // picture is taken.
    shot.Send(QEvent::MouseMove, shot.AtPiece(data, data.DrawItems.Count() > 1 ? 1 : 0, 60), Qt::NoButton,
        Qt::LeftButton);
    return shot.Save(folder, "WordDrag.png");
}

bool LinkHover(const QDir& folder)
{
    Shot shot;
    shot.viewer.AddText("A paragraph with ", 0, 0);
    // Paragraph number -1 continues the paragraph begun above, so the three texts read as one
    // sentence.
    shot.viewer.AddText("a hyperlink under the pointer", shot.Link, -1);
    shot.viewer.AddText(" and plain text after it.", 0, -1);
    shot.viewer.Format();
    TZozaRizaRVData& data = shot.viewer.RVData();
    // The text holds a single link, so its area is entry 0; it is read after Format, when the
    // layout is known.
    const TRVJumpInfo& jump = *data.Jumps[0];
    shot.Send(QEvent::MouseMove, QPoint(jump.Left + jump.Width / 2, jump.Top + jump.Height / 2), Qt::NoButton,
        Qt::NoButton);
    return shot.Save(folder, "LinkHover.png");
}

bool TableCells(const QDir& folder)
{
    Shot shot;
    shot.viewer.AddText("A table with a merged cell; two rows of cells selected by dragging:", 0, 0);
    TZozaRizaRVData& data = shot.viewer.RVData();
    auto made = TRVTableItemInfo::CreateWithSize(3, 3, &data);
    // Stays valid after made is moved into data below: only the ownership passes on, the table
    // itself does not move.
    TRVTableItemInfo& table = *made;
    table.BorderWidth = 1;
    table.CellBorderWidth = 1;
    table.SetCellPadding(4);
    std::string text;
    // Inserting comes before AddItem and may change the item text that AddItem then takes;
    // Inserted follows, once the item has its number. That number is 1 here, after the text added
    // as item 0, and GetItemCoords below relies on it.
    made->Inserting(&data, text, false);
    data.AddItem(text, std::move(made));
    table.Inserted(&data, data.GetItemCount() - 1);
    // Joins columns 0 and 1 of row 1. The cell at 1,1 is then gone, which is why the loop below
    // tests each pointer.
    table.CellGrid->MergeCells(1, 0, 2, 1, true, false);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (TRVTableCellData* cell = table.GetCell(r, c)) {
                cell->Clear();
                cell->AddTextA("cell " + std::to_string(r) + "," + std::to_string(c), 0, 0);
            }
    table.GetCell(2, 2)->Clear();
    table.GetCell(2, 2)->AddTextA("a link", shot.Link, 0);
    shot.viewer.AddText("Text after the table.", 0, 0);
    shot.viewer.Format();
    int left = 0, top = 0;
    data.GetItemCoords(1, left, top);
    // Gives the client point at the centre of a cell. The pointer is not tested, so it may be
    // asked only for cells that the merge left in place, as 0,0 and 1,2 are.
    auto inCell = [&](int row, int col) {
        TRVTableCellData& cell = *table.GetCell(row, col);
        return QPoint(left + cell.Left + cell.Width / 2 - data.GetHOffs(),
            top + cell.BoxTop() + cell.BoxHeight() / 2 - data.GetVOffs());
    };
    shot.Send(QEvent::MouseButtonPress, inCell(0, 0), Qt::LeftButton, Qt::LeftButton);
    shot.Send(QEvent::MouseMove, inCell(1, 2), Qt::NoButton, Qt::LeftButton);
    // Ends the drag, so that the later move without a button hovers over the link and does not
    // extend the selection.
    shot.Send(QEvent::MouseButtonRelease, inCell(1, 2), Qt::LeftButton, Qt::NoButton);
    TRVTableCellData& linked = *table.GetCell(2, 2);
    int ox = 0, oy = 0;
    // The pieces of a cell are placed relative to the cell, so its origin is needed to reach the
    // link on the viewport.
    linked.GetOriginEx(ox, oy);
    shot.Send(QEvent::MouseMove, shot.AtPiece(linked, 0, 8, ox, oy), Qt::NoButton, Qt::NoButton);
    return shot.Save(folder, "TableCells.png");
}

bool DropCaret(const QDir& folder)
{
    TRVStyle style;
    style.UseSound = false;
    TZozaRizaEdit editor;
    editor.SetStyle(&style);
    editor.setAcceptDrops(true);
    editor.resize(420, 160);
    editor.AddText("Text dragged from another program over the editor: the drop caret shows "
                   "between the characters where the text would go in.",
        0, 0);
    editor.Format();
    editor.show();
    QApplication::processEvents();
    TZozaRizaRVData& data = editor.RVData();
    const TRVDrawLineInfo* piece = data.DrawItems.GetItem(0);
    const QPoint at(piece->Left + 150 - data.GetHOffs(), piece->Top + piece->Height / 2 - data.GetVOffs());
    // The drag events keep only a pointer to this data, so it must outlive both of them.
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter has to come first: Qt hands a drag move to the widget that accepted the enter.
    // Neither a leave nor a drop is sent, so the drag is still over the editor when the picture is
    // taken.
    QApplication::sendEvent(editor.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &move);
    QApplication::processEvents();
    if (!move.isAccepted()) {
        std::fprintf(stderr, "the editor refused the dragged text\n");
        return false;
    }
    const QString path = folder.filePath(QStringLiteral("DropCaret.png"));
    if (!editor.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}

int main(int argc, char** argv)
{
    return RunShots(argc, argv, [&](const QDir& folder) {
        const std::function<bool(const QDir&)> shots[] = {WordDrag, LinkHover, TableCells, DropCaret};
        for (const auto& shot : shots)
            if (!shot(folder))
                return false;
        return true;
    });
}
