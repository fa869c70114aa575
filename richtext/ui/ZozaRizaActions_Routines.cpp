// The routines the editor's commands share: colour names, the width samples of the border
// dialogs, conversion handlers, the integer question, the selection's items and cells, and
// repainting every viewer.
#include "richtext/ui/ZozaRizaActions.h"

#include "platform/Canvas.h"
#include "platform/QtConvert.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/IntegerRVFrm.h"
#include "richtext/ui/RVALocalize.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace {

QString MessageAsText(TRVAMessageID id)
{
    return qv::ToQString(MessageTextToUnicode(MessageTextPtr(id)));
}

// The 2-pixel highlight frame of a selected sample, inside its rectangle.
void FrameSelected(qv::Canvas& canvas, const qv::TRect& rect)
{
    // psInsideFrame keeps the 2-pixel line within rect, and the clear brush leaves the sample
    // drawn before it visible.
    canvas.Pen() = qv::TPen{qv::clHighlight, qv::psInsideFrame, 2, qv::pmCopy};
    canvas.Brush() = qv::TBrush{qv::clHighlight, qv::bsClear};
    canvas.Rectangle(rect);
}

// Whether a cell inside the selected rectangle spans more than one row (or column).
bool SelectionHasSpan(TRVTableItemInfo& table, bool rows)
{
    int top = 0, left = 0, colCount = 0, rowCount = 0;
    // With no selected rectangle there is nothing to test, so the answer is false. Positions
    // without a cell are passed over in the loop.
    if (!table.GetNormalizedSelectionBounds(true, top, left, colCount, rowCount))
        return false;
    for (int r = top; r < top + rowCount; ++r)
        for (int c = left; c < left + colCount; ++c)
            if (TRVTableCellData* cell = table.GetCell(r, c); cell && (rows ? cell->RowSpan : cell->ColSpan) > 1)
                return true;
    return false;
}

// A cell whose document is shown by an editor open in it (the cell then answers with that
// editor's document) is being edited in place.
bool EditedInPlace(TRVTableCellData& cell)
{
    return cell.GetRVData() != &cell;
}

// Undo group mode of an editor for the length of a scope, left on every path.
class UndoGroupScope {
public:
    explicit UndoGroupScope(TCustomZozaRizaEdit& editor)
        : m_editor(editor)
    {
        m_editor.SetUndoGroupMode(true);
    }
    ~UndoGroupScope() { m_editor.SetUndoGroupMode(false); }
    // A copy would switch group mode off in its own destructor, while the first scope still needs
    // it.
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
};

// Goes depth first, children before the control itself. Control must not be null. Widgets nested
// deeper than RVMaxNestingDepth are not reached, which bounds the recursion.
void InvalidateViewers(QWidget* control, int depth)
{
    if (depth > RVMaxNestingDepth)
        return;
    // A widget's children may include objects that are not widgets, such as layouts, so
    // isWidgetType has to come before the static_cast.
    for (QObject* child : control->children())
        if (child->isWidgetType())
            InvalidateViewers(static_cast<QWidget*>(child), depth + 1);
    if (auto* viewer = qobject_cast<TCustomZozaRiza*>(control))
        viewer->Invalidate();
}

}

// Tries the most specific names first: no colour, then three system colours that share one text,
// then the palette, and last the numbers. Palette entries match by exact value, before any system
// colour is resolved.
QString ColorDisplayName(qv::TColor color)
{
    if (color == qv::clNone)
        return MessageAsText(245);
    if (color == qv::clWindow || color == qv::clWindowText || color == qv::clBtnFace)
        return MessageAsText(246);
    for (const TRVAColorName& entry : ColorPaletteNames())
        if (entry.Color == color)
            return qv::ToQString(MessageTextToUnicode(entry.Name));
    // A system colour has no components of its own until it is resolved. An unnamed colour of red
    // 10, green 20 and blue 30 gives RGB(10,20,30).
    const qv::TColor rgb = qv::ColorToRGB(color);
    return QStringLiteral("RGB(%1,%2,%3)").arg(qv::GetRValue(rgb)).arg(qv::GetGValue(rgb)).arg(qv::GetBValue(rgb));
}

void DrawLineSample(qv::Canvas& canvas, const qv::TRect& rect, int width, qv::TColor color, bool selected)
{
    // The clip set next can only be narrowed further, so restoring the saved state is what gives
    // the caller its own clip back.
    const int saved = canvas.SaveDC();
    canvas.IntersectClipRect(rect);
    canvas.Brush() = qv::TBrush{qv::clWindow, qv::bsSolid};
    canvas.FillRect(rect);
    // The pen is one wider than asked, so width 0 still shows a 1-pixel line and width 2 shows 3
    // pixels.
    canvas.Pen() = qv::TPen{color, qv::psSolid, width + 1, qv::pmCopy};
    const int y = (rect.Top + rect.Bottom) / 2;
    // The line overruns the sample by 3 pixels at both sides. The clip cuts this off, so that the
    // line's ends don't show.
    canvas.MoveTo(rect.Left - 3, y);
    canvas.LineTo(rect.Right + 3, y);
    if (selected)
        FrameSelected(canvas, rect);
    canvas.RestoreDC(saved);
}

// The rectangle is taken by value because the loop shrinks it. Nested one-pixel frames are drawn
// from the outside inwards.
void DrawBorderSample(
    qv::Canvas& canvas, qv::TRect rect, int count, qv::TColor topLeftColor, qv::TColor bottomRightColor, bool selected)
{
    canvas.Brush() = qv::TBrush{qv::clWindow, qv::bsSolid};
    canvas.FillRect(rect);
    if (selected)
        FrameSelected(canvas, rect);
    // The inset keeps the border clear of the 2-pixel selection frame, and applies unselected too,
    // so the sample doesn't shift when selected.
    rect = qv::TRect{rect.Left + 4, rect.Top + 4, rect.Right - 4, rect.Bottom - 4};
    // Draws count + 1 frames: count 0 gives one, count 2 gives three. A small sample stops
    // earlier: a 20 by 20 rectangle is 12 by 12 after the inset and has room for six.
    for (int i = 0; i <= count && !rect.IsEmpty(); ++i) {
        canvas.Pen() = qv::TPen{topLeftColor, qv::psSolid, 1, qv::pmCopy};
        canvas.MoveTo(rect.Left, rect.Bottom - 1);
        canvas.LineTo(rect.Left, rect.Top);
        canvas.LineTo(rect.Right - 1, rect.Top);
        // Only the pen changes here. The second stroke goes on from the top right corner, where
        // the first one ended.
        canvas.Pen() = qv::TPen{bottomRightColor, qv::psSolid, 1, qv::pmCopy};
        canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
        canvas.LineTo(rect.Left, rect.Bottom - 1);
        rect = qv::TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    }
}

// Walks from the editor through the cell editors open inside it at this moment, giving each the
// handler. An editor opened later is not reached by this call.
void SetStyleConversionHandler(TCustomZozaRizaEdit& editor, const TRVStyleConversionEvent& handler)
{
    TCustomZozaRizaEdit* current = &editor;
    for (int depth = 0; current && depth <= RVMaxNestingDepth; ++depth, current = current->InplaceEditEditor())
        current->OnStyleConversion = handler;
}

void SetParaStyleConversionHandler(TCustomZozaRizaEdit& editor, const TRVStyleConversionEvent& handler)
{
    TCustomZozaRizaEdit* current = &editor;
    for (int depth = 0; current && depth <= RVMaxNestingDepth; ++depth, current = current->InplaceEditEditor())
        current->OnParaStyleConversion = handler;
}

// The value is both the number first shown and the result. It stays unchanged unless the dialog is
// closed with OK.
bool InputInteger(const QString& caption, const QString& prompt, int& value)
{
    TfrmInteger dialog(QApplication::activeWindow());
    dialog.SetFormCaption(caption);
    dialog.lbl->setText(prompt);
    dialog.SetNumber(value);
    if (dialog.ShowModal() != qv::mrOk)
        return false;
    value = dialog.GetNumber();
    return true;
}

bool SelectionHasRowSpan(TRVTableItemInfo& table) { return SelectionHasSpan(table, true); }

bool SelectionHasColSpan(TRVTableItemInfo& table) { return SelectionHasSpan(table, false); }

int CountChar(QChar ch, const QString& text) { return int(text.count(ch)); }

// Items the selection merely touches at an edge are left out. From the end of item 2 to the middle
// of item 4 gives 3 to 4. From the end of item 2 to the start of item 3 gives 3 to 2, an empty
// range, so callers must allow for start above end.
void GetSelectedItemRange(TCustomZozaRiza& viewer, int& startItemNo, int& endItemNo)
{
    TCustomRVFormattedData& data = viewer.RVData();
    int startOffs = 0, endOffs = 0;
    data.GetSelectionOrCaretBounds(startItemNo, startOffs, endItemNo, endOffs, true);
    if (startItemNo < 0 || endItemNo < 0) {
        startItemNo = endItemNo = -1;
        return;
    }
    // A bare caret keeps its item. Without this return, a caret at the end of item 3 would give 4
    // to 3.
    if (startItemNo == endItemNo && startOffs == endOffs)
        return;
    if (startOffs >= data.GetOffsAfterItem(startItemNo))
        ++startItemNo;
    if (data.GetOffsBeforeItem(endItemNo) >= endOffs)
        --endItemNo;
}

// An empty range has different ends, so it gives null here, as a range of several items does.
TCustomRVItemInfo* GetSingleSelectedItem(TCustomZozaRiza& viewer)
{
    int startItemNo = -1, endItemNo = -1;
    GetSelectedItemRange(viewer, startItemNo, endItemNo);
    if (startItemNo < 0 || startItemNo != endItemNo)
        return nullptr;
    return viewer.GetItem(startItemNo);
}

// True only when at least one cell is selected and all selected cells share a colour. With mixed
// colours the result is false, yet color already holds that of the first selected cell.
bool GetSelectedCellsColor(TRVTableItemInfo& table, qv::TColor& color)
{
    bool found = false;
    for (int r = 0; r < table.RowCount(); ++r) {
        for (int c = 0; c < table.ColCount(); ++c) {
            TRVTableCellData* cell = table.GetCell(r, c);
            if (!cell || !table.IsCellSelected(r, c))
                continue;
            if (!found) {
                color = cell->Color;
                found = true;
            } else if (cell->Color != color) {
                return false;
            }
        }
    }
    return found;
}

void SetSelectedCellsColor(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, qv::TColor color)
{
    TRVEditRVData& data = editor.EditData();
    int tableItemNo = -1;
    for (int i = 0; i < data.GetItemCount() && tableItemNo < 0; ++i)
        if (data.GetItem(i) == &table)
            tableItemNo = i;
    // Raised before the undo group is begun, so a failure here leaves no group open.
    if (tableItemNo < 0)
        throw EZozaRizaError("The table is not in the editor's document");
    editor.BeginUndoGroup(rvukModifyItem);
    {
        // The inner block ends group mode before Change is called, and also when a colour change
        // throws.
        UndoGroupScope group(editor);
        for (int r = 0; r < table.RowCount(); ++r) {
            for (int c = 0; c < table.ColCount(); ++c) {
                TRVTableCellData* cell = table.GetCell(r, c);
                // A cell being edited in place counts as selected even when the table doesn't
                // report it so.
                if (!cell || !(table.IsCellSelected(r, c) || EditedInPlace(*cell)))
                    continue;
                table.ChangeCellColor(color, r, c);
            }
        }
    }
    editor.Change();
    editor.Invalidate();
}

void InvalidateZozaRizas(QWidget* control)
{
    if (control)
        InvalidateViewers(control, 0);
}

void InvalidateAllZozaRizas()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        InvalidateZozaRizas(window);
}

QString MessageTextQ(std::uint32_t id)
{
    // Ids up to 65535 are looked up. A larger one gives an empty string and never reaches the
    // cast.
    return id > 0xFFFF ? QString() : MessageAsText(TRVAMessageID(id));
}

// Turns a menu caption into a window title: "&Find..." becomes "Find". Only three separate dots at
// the end are cut, not a single ellipsis character.
QString DialogTitleFromCaption(const QString& caption)
{
    QString title = caption;
    title.remove(u'&');
    if (title.size() > 2 && title.endsWith(QLatin1String("...")))
        title.chop(3);
    return title;
}
