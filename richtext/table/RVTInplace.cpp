// The in-place cell editor and its document: setup, the cell's answers, the mouse handed to the
// table, Tab and the caret leaving the cell, undo falling back to the editor around, closing, and
// the deferred messages that replace the ones the editor used to post to its own window.
#include "richtext/table/RVTInplace.h"

#include "platform/Canvas.h"
#include "platform/Caret.h"
#include "platform/InputState.h"
#include "platform/Messages.h"
#include "platform/QtInput.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/RVBack.h"
#include "richtext/table/RVTable.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>

namespace {

// The platform's clock in milliseconds (tests replace the clock).
std::int64_t NowMs()
{
    const std::int64_t frequency = qv::QueryPerformanceFrequency();
    // Multiplying before dividing keeps the part below a second: 25,000,000 counts at 10,000,000
    // per second give 2500. A frequency of 0 gives 0 instead of a division by zero.
    return frequency > 0 ? qv::QueryPerformanceCounter() * 1000 / frequency : 0;
}

// The control that shows a document; nullptr without one.
TCustomZozaRiza* ControlOf(TCustomRVData* document)
{
    // The Qt cast gives null both for a missing control and for one of another class, so callers
    // need a single test.
    return document ? qobject_cast<TCustomZozaRiza*>(static_cast<QWidget*>(document->GetParentControl())) : nullptr;
}

}

// --- the document -----------------------------------------------------------------------------------

TRVTableInplaceRVData::TRVTableInplaceRVData(TCustomZozaRizaEdit& editor)
    : TRVEditRVData(editor)
{
}

TRVTableInplaceEdit* TRVTableInplaceRVData::InplaceEditor() const
{
    // The unchecked cast relies on this document being made by the factory in the constructor of
    // TRVTableInplaceEdit; it must not be attached to another kind of editor.
    return HasEditor() ? static_cast<TRVTableInplaceEdit*>(&Editor()) : nullptr;
}

namespace {

// The switch behind most of the answers below: while the editor is open they come from the cell,
// and with null, for a closed or missing editor, from the base class.
TRVTableCellData* EditedCell(const TRVTableInplaceRVData& data)
{
    TRVTableInplaceEdit* editor = data.InplaceEditor();
    return editor && !editor->IsClosed() ? editor->FCell : nullptr;
}

}

TCustomRVData* TRVTableInplaceRVData::GetSourceRVData()
{
    TRVTableCellData* cell = EditedCell(*this);
    return cell ? static_cast<TCustomRVData*>(cell) : this;
}

// The editor's document is not part of the table itself, so the way up to the surrounding
// documents leads through the cell it stands for.
TCustomRVData* TRVTableInplaceRVData::GetAbsoluteParentData()
{
    TRVTableCellData* cell = EditedCell(*this);
    return cell ? cell->GetAbsoluteParentData() : TRVEditRVData::GetAbsoluteParentData();
}

TCustomRVData* TRVTableInplaceRVData::GetAbsoluteRootData()
{
    TRVTableCellData* cell = EditedCell(*this);
    return cell ? cell->GetAbsoluteRootData() : TRVEditRVData::GetAbsoluteRootData();
}

TRVSoftPageBreakList* TRVTableInplaceRVData::GetSoftPageBreaks()
{
    TRVTableCellData* cell = EditedCell(*this);
    return cell ? cell->GetSoftPageBreaks() : TRVEditRVData::GetSoftPageBreaks();
}

void TRVTableInplaceRVData::GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location)
{
    if (TRVTableCellData* cell = EditedCell(*this)) {
        cell->GetParentInfo(parentItemNo, location);
        return;
    }
    TRVEditRVData::GetParentInfo(parentItemNo, location);
}

void TRVTableInplaceRVData::GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint)
{
    if (TRVTableCellData* cell = EditedCell(*this)) {
        cell->GetItemHint(rvData, itemNo, hint);
        return;
    }
    // Reached without an open cell; the document then answers for itself.
    TRVEditRVData::GetItemHint(rvData, itemNo, hint);
}

void TRVTableInplaceRVData::GetOriginEx(int& x, int& y)
{
    TRVTableCellData* cell = EditedCell(*this);
    TRVTableItemInfo* table = cell ? cell->GetTable() : nullptr;
    if (!table) {
        TRVEditRVData::GetOriginEx(x, y);
        return;
    }
    // The editor takes the cell paddings as its own margins (see AssignCell), so its origin lies
    // that much left of and above the cell's. With a cell origin of 50 and a horizontal padding of
    // 4, x becomes 46.
    cell->GetOriginEx(x, y);
    x -= table->CellHPadding;
    y -= table->CellVPadding;
}

TRVRTFReaderProperties* TRVTableInplaceRVData::GetRTFReadProperties()
{
    TRVTableInplaceEdit* editor = InplaceEditor();
    // The properties are those of the document around the table, not of the cell, so reading into
    // a cell follows the same settings as reading into that document.
    if (editor && !editor->IsClosed() && editor->FTableDocument)
        return editor->FTableDocument->GetRTFReadProperties();
    return TRVEditRVData::GetRTFReadProperties();
}

TRVDocParameters* TRVTableInplaceRVData::GetDocParameters(bool allowCreate)
{
    TRVTableInplaceEdit* editor = InplaceEditor();
    // With allowCreate the parameters may be created in the outer document, since the request is
    // passed on unchanged.
    if (editor && !editor->IsClosed() && editor->FTableDocument)
        return editor->FTableDocument->GetDocParameters(allowCreate);
    return TRVEditRVData::GetDocParameters(allowCreate);
}

void TRVTableInplaceRVData::SetDocumentAreaSize(int width, int height, bool updateH)
{
    TRVEditRVData::SetDocumentAreaSize(width, height, updateH);
    // Remembered until TakeAreaSizeChanged collects it.
    FAreaSizeSet = true;
}

int TRVTableInplaceRVData::GetHOffs()
{
    // The cell's offset counts only while FPaintingInTable is set; at other times the editor is a
    // window with its own scroll offset. The padding is added because the cell's offset does not
    // include the editor's margin.
    TRVTableCellData* cell = FPaintingInTable ? EditedCell(*this) : nullptr;
    TRVTableItemInfo* table = cell ? cell->GetTable() : nullptr;
    return table ? cell->GetHOffs() + table->CellHPadding : TRVEditRVData::GetHOffs();
}

int TRVTableInplaceRVData::GetVOffs()
{
    TRVTableCellData* cell = FPaintingInTable ? EditedCell(*this) : nullptr;
    TRVTableItemInfo* table = cell ? cell->GetTable() : nullptr;
    return table ? cell->GetVOffs() + table->CellVPadding : TRVEditRVData::GetVOffs();
}

TRVBackground* TRVTableInplaceRVData::GetBackground()
{
    TRVTableCellData* cell = EditedCell(*this);
    // A cell shown as completely selected skips its own picture, so that the selection colour set
    // by SetShownSelected is what appears.
    if (cell && !(StateFlags & rvstCompletelySelected) && cell->BackgroundObject)
        return cell->BackgroundObject.get();
    return TRVEditRVData::GetBackground();
}

void TRVTableInplaceRVData::PaintBackground(qv::Canvas& canvas, const qv::TRect& rect)
{
    TRVTableCellData* cell = EditedCell(*this);
    TRVTableInplaceEdit* editor = InplaceEditor();
    TRVTableItemInfo* table = cell ? cell->GetTable() : nullptr;
    const qv::TColor color = GetColor();
    // The cell's picture lines up with the cell's box, which begins above the editor by the
    // vertical alignment's offset: the editor's y is the box's y + offset.
    auto drawOwn = [&](TRVBackground* background, qv::TColor fill) {
        // With an offset of 20 and an editor 60 high, the picture is laid out in a box 80 high
        // that starts at -20.
        const int offset = cell ? cell->GetVAlignOffset() : 0;
        background->Draw(canvas, rect, GetHOffs(), GetVOffs(), 0, -offset, GetWidth(), GetHeight() + offset, fill,
            false, false);
    };
    // An opaque cell, a selected one or an editor without a table needs nothing from behind it:
    // one background or one plain fill does, and clNone without a background paints nothing.
    if (!table || !editor->CellTransparent || (StateFlags & rvstCompletelySelected)) {
        if (TRVBackground* background = GetBackground()) {
            drawOwn(background, color);
        } else if (color != qv::clNone) {
            canvas.Brush().Color = color;
            canvas.Brush().Style = qv::bsSolid;
            canvas.FillRect(qv::TRect{0, 0, rect.Width(), rect.Height()});
        }
        return;
    }
    // What lies behind a transparent cell: the document around the table, then the table.
    if (editor->FTableDocument) {
        // The rectangle is moved into the outer control's coordinates: a left edge of 5 in an
        // editor at x 30 becomes 35.
        const qv::TRect outer{rect.Left + editor->x(), rect.Top + editor->y(), rect.Right + editor->x(),
            rect.Bottom + editor->y()};
        editor->FTableDocument->PaintBackground(canvas, outer);
    }
    // Painted after the document around the table, so that the table's layers cover it; the cell's
    // own picture follows last. Changing this order would hide the upper layers.
    table->DrawCellBackgroundUnderEditor(canvas, *cell, rect);
    if (cell->BackgroundObject && cell->BackgroundObject->IsVisible() && cell->Color == qv::clNone)
        drawOwn(cell->BackgroundObject.get(), cell->Color);
}

void TRVTableInplaceRVData::GetItemBackground(int itemNo, qv::TRect& rect, bool useItemSize, qv::TColor& color,
    std::unique_ptr<qv::Bitmap>& bitmap, bool& useBitmap)
{
    if (TRVTableCellData* cell = EditedCell(*this))
        cell->GetItemBackground(itemNo, rect, useItemSize, color, bitmap, useBitmap);
    else
        TRVEditRVData::GetItemBackground(itemNo, rect, useItemSize, color, bitmap, useBitmap);
}

void TRVTableInplaceRVData::ShowRectangle(int x, int y, int width, int height)
{
    TRVTableInplaceEdit* editor = InplaceEditor();
    // A scrollable editor brings the rectangle into view itself. Otherwise the document around has
    // to scroll, as this editor ignores SetVPos.
    if (!editor || editor->IsClosed() || editor->FScrollable || !editor->FTableDocument) {
        TRVEditRVData::ShowRectangle(x, y, width, height);
        return;
    }
    // The editor's top is its tag: a widget far below the view is clamped where a window can be,
    // and a rectangle taken from that place would scroll the document only part of the way.
    TCustomRVFormattedData& outer = *editor->FTableDocument;
    // Editor positions are relative to the visible part, so the outer scroll offset is added to
    // get document coordinates: y 10 in an editor with tag 120, under an offset of 500, gives 630.
    outer.ShowRectangle(RVClampCoord(static_cast<std::int64_t>(x) + outer.GetHOffs() + editor->x()),
        RVClampCoord(y + outer.GetVOffs() + TRVScroller::ChildTag(*editor)), width, height);
}

void TRVTableInplaceRVData::FireJump(int id)
{
    TRVTableInplaceEdit* editor = InplaceEditor();
    // The jump is queued at the outermost control instead of being raised here, so its handler
    // runs after this editor's mouse handling has ended and may close the editor. Without a root
    // control the jump is dropped.
    if (TCustomZozaRiza* root = editor ? editor->RootControl() : nullptr) {
        auto record = std::make_unique<TRVJumpMessageData>();
        record->Id = id;
        root->PostDeferredEvent(std::move(record));
    }
}

void TRVTableInplaceRVData::DoRVDblClick(const std::string& word, int styleNo)
{
    TRVTableInplaceEdit* editor = InplaceEditor();
    if (TCustomZozaRiza* root = editor ? editor->RootControl() : nullptr) {
        auto record = std::make_unique<TRVDblClickMessageData>();
        // The word is copied into the record, which may outlive both the argument and this editor.
        record->ClickedWord = word;
        record->StyleNo = styleNo;
        root->PostDeferredEvent(std::move(record));
    }
}

void TRVTableInplaceRVData::ActivateJumps(bool force)
{
    TRVTableInplaceEdit* editor = InplaceEditor();
    // The cast gives null when the table's document is not an editing one, and then nothing
    // happens. This document's own base method is not called, unlike in DeactivateJumps.
    if (auto* outer = editor && !editor->IsClosed() ? dynamic_cast<TRVEditRVData*>(editor->FTableDocument) : nullptr)
        outer->ActivateJumps(force);
}

void TRVTableInplaceRVData::DeactivateJumps()
{
    TRVTableInplaceEdit* editor = InplaceEditor();
    if (auto* outer = editor && !editor->IsClosed() ? dynamic_cast<TRVEditRVData*>(editor->FTableDocument) : nullptr)
        outer->DeactivateJumps();
    // The outer document is handled first, then this one, which also happens when the editor is
    // closed.
    TRVEditRVData::DeactivateJumps();
}

// --- the editor: construction and setup ------------------------------------------------------------------

TRVTableInplaceEdit::TRVTableInplaceEdit(QWidget* parent)
    : TZozaRizaEdit(parent, [](TCustomZozaRizaEdit& editor) { return std::make_unique<TRVTableInplaceRVData>(editor); })
{
    setObjectName("TRVTableInplaceEdit");
    SetBorderStyle(TBorderStyle::bsNone);
    // Stays hidden until ShowEditor, so the cell, style and bounds can be set without a
    // half-prepared editor appearing.
    hide();
    // Not a root control: no live spelling and no drag source of its own.
    DocFlags = static_cast<TRVFlags>(DocFlags & ~(rvflEditorDocument | rvflRoot));
    WheelStep = 0;
}

TRVTableInplaceEdit::~TRVTableInplaceEdit()
{
    // Deleted while still open (its parent went first): the table takes the items back.
    if (!m_closed && !m_closing) {
        // An exception that left a destructor would end the program, so a failure while closing is
        // swallowed here.
        try {
            DestroyEditor();
        } catch (...) {
        }
    }
}

TRVTableInplaceRVData& TRVTableInplaceEdit::InplaceData() { return static_cast<TRVTableInplaceRVData&>(EditData()); }

void TRVTableInplaceEdit::AssignParentDocument(TCustomRVFormattedData& document)
{
    // The document is borrowed, not owned; DestroyEditor sets the pointer back to null. The
    // options and the style are taken over at this moment, so a later change of the outer options
    // has to be assigned again.
    FTableDocument = &document;
    Options = document.GetOptions();
    RVFOptions = document.GetRVFOptions();
    RTFOptions = document.GetRTFOptions();
    SetStyle(document.GetRVStyle());
    SetVSmallStep(1);
}

void TRVTableInplaceEdit::AssignCell(int row, int col, int vPadding, int hPadding, TRVTableItemInfo& table)
{
    FRow = row;
    FCol = col;
    // Must be set before the undo lists are given their document below: GetAbsoluteRootData
    // answers from the edited cell, and without one it would fall back to the base class.
    FCell = table.GetCell(row, col);
    OwnerTable = &table;
    FTableItemNo = table.GetMyItemNo();
    // The cell padding becomes the editor's margin, so the text stands where the table draws it.
    // GetOriginEx and the painting offsets count on this.
    LeftMargin = RightMargin = hPadding;
    TopMargin = BottomMargin = vPadding;
    // The records free their items through the outermost document.
    TRVEditRVData& data = EditData();
    data.FUndoList->RVData = data.GetAbsoluteRootData();
    data.FRedoList->RVData = data.GetAbsoluteRootData();
}

bool TRVTableInplaceEdit::TakeAreaSizeChanged()
{
    TRVTableInplaceRVData& data = InplaceData();
    // Reading clears the flag: after one SetDocumentAreaSize the first call gives true and the
    // next gives false.
    const bool set = data.FAreaSizeSet;
    data.FAreaSizeSet = false;
    return set;
}

void TRVTableInplaceEdit::SetShownSelected(bool selected)
{
    TRVEditRVData& data = EditData();
    // More than a shortcut: selecting twice would store the selection colour in FSavedColor, and
    // deselecting could then no longer bring back the cell's own colour.
    if (static_cast<bool>(data.StateFlags & rvstCompletelySelected) == selected)
        return;
    if (selected) {
        data.StateFlags |= rvstCompletelySelected;
        // Saved before SetColor replaces it.
        FSavedColor = GetColor();
        if (TRVStyle* style = GetStyle())
            SetColor(style->SelColor);
    } else {
        data.StateFlags &= ~rvstCompletelySelected;
        SetColor(FSavedColor);
    }
    data.UpdateCaret(false, false, true);
    Invalidate();
}

int TRVTableInplaceEdit::ActivateEditorJumps()
{
    TRVEditRVData& data = EditData();
    // The list is emptied before the rebuild so that no entry of an earlier activation is left in
    // it; the result is NextJumpNo as the rebuild leaves it.
    data.Jumps.Clear();
    data.RebuildJumps();
    data.SetFlags(data.GetFlags() | rvflUseJumps);
    data.StateFlags &= ~rvstHoverShown;
    return data.NextJumpNo;
}

TCustomZozaRizaEdit* TRVTableInplaceEdit::OuterEditor() const
{
    if (m_closed || !FTableDocument)
        return nullptr;
    // Goes one level up. For a cell inside a nested table this is another cell editor, which
    // passes requests further out in the same way. Null when the table is shown in a control that
    // cannot edit.
    return qobject_cast<TCustomZozaRizaEdit*>(static_cast<QWidget*>(FTableDocument->GetParentControl()));
}

TCustomZozaRiza* TRVTableInplaceEdit::RootControl() const
{
    if (m_closed || !FTableDocument)
        return nullptr;
    // Goes to the outermost document, however deeply the tables are nested, unlike OuterEditor,
    // which stops at the next one.
    auto* root = dynamic_cast<TZozaRizaRVData*>(FTableDocument->GetAbsoluteRootData());
    return root ? root->ZozaRiza : nullptr;
}

void TRVTableInplaceEdit::SetEditorBounds(int left, int top, int width, int height)
{
    // A cell smaller than its paddings can ask for a negative size; it becomes 0.
    resize(std::max(width, 0), std::max(height, 0));
    // Moves sideways and leaves y alone. The top is handed over as the child tag, which can hold
    // positions where a widget cannot be placed.
    move(left, y());
    TRVScroller::SetChildTag(*this, top);
}

void TRVTableInplaceEdit::ShowEditor()
{
    HandleNeeded();
    show();
}

// The grab is on the viewport, as mouse events arrive there. MouseUp and DestroyEditor release it
// by testing for that same widget.
void TRVTableInplaceEdit::CaptureMouse() { viewport()->grabMouse(); }

// --- closing ----------------------------------------------------------------------------------------------

void TRVTableInplaceEdit::DestroyEditor()
{
    // Closing calls into the document and the table, which may ask for closing again; the second
    // call ends here.
    if (m_closed || m_closing)
        return;
    m_closing = true;
    // A cell editor open inside this one closes first (discarded with it): its actions go to
    // this editor's lists while this one still takes them.
    if (auto* inner = dynamic_cast<TRVTableInplaceEdit*>(GetInplaceEditor())) {
        if (FDiscarded)
            inner->MarkDiscarded();
        inner->DestroyEditor();
    }
    m_destroying = true;
    // Copied because Detach clears the fields, while the control around is still needed for the
    // focus at the end.
    TRVTableItemInfo* table = OwnerTable;
    TCustomRVFormattedData* document = FTableDocument;
    TCustomZozaRiza* around = ControlOf(document);
    if (document && FCell)
        document->UnassignActiveSubRVData(FCell);
    // Clears the links on leaving the block even when the table throws, so the editor counts as
    // closed from then on and the m_closed tests in the handlers hold.
    struct Detach {
        TRVTableInplaceEdit& editor;
        ~Detach()
        {
            editor.m_closed = true;
            editor.OwnerTable = nullptr;
            editor.FCell = nullptr;
            editor.FTableDocument = nullptr;
            editor.FOnEditorChange = nullptr;
        }
    };
    {
        Detach detach{*this};
        // The table takes the items back while the cell, table and document fields are still set,
        // so it can still ask the editor about them; FDiscarded tells it that the edit is being
        // thrown away.
        if (table)
            table->CellEditorClosing(*this, FDiscarded);
    }
    Timers().Kill(RVCaretBlinkTimer);
    Timers().Kill(RVCustomCaretTimer);
    Timers().Kill(RVAutoScrollTimer);
    qv::Caret::Destroy(this);
    // Otherwise the hidden editor would go on receiving all mouse input of the application.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    // The focus goes back only to a control that is visible and not being destroyed, and not when
    // the edit is discarded.
    if (!FDiscarded && around && !around->IsDestroying() && around->isVisible())
        MakeActiveControl(around);
    hide();
    // The editor may be closing from inside one of its own handlers, so deletion waits for the
    // event loop. If the destructor led here, Qt drops the pending request with the object.
    deleteLater();
}

bool TRVTableInplaceEdit::event(QEvent* event)
{
    // The event that deletes the editor is no handler of its own: nothing is left after it.
    if (event->type() == QEvent::DeferredDelete)
        return TZozaRizaEdit::event(event);
    // Counts the handlers running at the moment, nested ones included. Done lowers the count on
    // return and on an exception, so it cannot stay raised.
    ++m_busy;
    struct Done {
        int& busy;
        ~Done() { --busy; }
    } done{m_busy};
    return TZozaRizaEdit::event(event);
}

bool TRVTableInplaceEdit::viewportEvent(QEvent* event)
{
    // Viewport events such as mouse and paint have their own entry point, so they are counted here
    // as well.
    ++m_busy;
    struct Done {
        int& busy;
        ~Done() { --busy; }
    } done{m_busy};
    return TZozaRizaEdit::viewportEvent(event);
}

// --- the deferred messages -----------------------------------------------------------------------------------

void TRVTableInplaceEdit::PostLeaveCell(int direction)
{
    // Leaving usually opens another cell's editor and closes this one, so it is put off until the
    // current key handler has returned. The test of m_closed belongs inside the call, because the
    // editor may close between posting and running.
    qv::PostCall(this, [this, direction] {
        if (!m_closed)
            Guarded([&] { LeaveCell(direction); });
    });
}

void TRVTableInplaceEdit::PostUndo(bool handBack)
{
    qv::PostCall(this, [this, handBack] {
        if (!m_closed)
            Guarded([&] { DeferredUndoOrRedo(false, handBack); });
    });
}

void TRVTableInplaceEdit::PostRedo(bool handBack)
{
    qv::PostCall(this, [this, handBack] {
        if (!m_closed)
            Guarded([&] { DeferredUndoOrRedo(true, handBack); });
    });
}

void TRVTableInplaceEdit::PostClose()
{
    qv::PostCall(this, [this] {
        if (m_closed)
            return;
        Guarded([&] {
            // Looked up first, as closing sets FTableDocument to null.
            TCustomZozaRiza* around = ControlOf(FTableDocument);
            if (OwnerTable)
                OwnerTable->DestroyInplaceEditor(true);
            else
                DestroyEditor();
            // Nothing of the editor is used from here on.
            if (around && !around->IsDestroying() && around->isVisible())
                MakeActiveControl(around);
        });
    });
}

void TRVTableInplaceEdit::DeferredUndoOrRedo(bool redo, bool handBack)
{
    // Without actions of its own the editor passes the step to the editor around; only a step
    // of its own has a reverse to hand back.
    const bool own = (redo ? CanRedo() : CanUndo()) != rvukNone;
    // The editor around keeps its read-only state: a read-only editor refuses the step.
    if (redo)
        Redo();
    else
        Undo();
    // The step itself may have closed the editor, hence the new test of m_closed. If the editor
    // had no step of its own, the outer editor performed one and nothing is handed back.
    if (handBack && own && !m_closed && OwnerTable)
        OwnerTable->HandBackCellEditorStep(redo);
}

void TRVTableInplaceEdit::LeaveCell(int direction)
{
    TRVTableItemInfo* table = OwnerTable;
    TCustomRVFormattedData* document = FTableDocument;
    if (!table || !document)
        return;
    // Found before any cell is opened or selection set, since those may close this editor and
    // clear its fields.
    TCustomZozaRiza* around = ControlOf(document);
    const int row = FRow, col = FCol;
    auto focusAround = [&] {
        if (around && around->isVisible())
            MakeActiveControl(around);
    };
    // Whatever happens below may close this editor; only the copies above are used.
    if (direction == rvdTop || direction == rvdBottom) {
        // The top and bottom directions leave every table at once and put the caret at the very
        // start or end of the root document. An empty document has no item to select.
        auto* root = dynamic_cast<TCustomRVFormattedData*>(document->GetRootData());
        if (!root || root->GetItemCount() == 0)
            return;
        if (direction == rvdTop)
            root->SetSelectionBounds(0, root->GetOffsBeforeItem(0), 0, root->GetOffsBeforeItem(0));
        else {
            const int last = root->GetItemCount() - 1;
            root->SetSelectionBounds(last, root->GetOffsAfterItem(last), last, root->GetOffsAfterItem(last));
        }
        focusAround();
        return;
    }
    int newRow = -1, newCol = -1;
    // Shift+Tab in the first cell leaves the table quietly, as the caret keys do.
    const bool silent = direction == 7;
    // With ZozaRizaTableAutoAddRow set the table may make a neighbour by adding a row, so success
    // does not mean that the cell existed before.
    if (table->GetNeighbourCell(row, col, ZozaRizaTableAutoAddRow, silent, newCol, newRow, direction)) {
        // Going backwards or up enters the new cell at its end, the other directions at its start,
        // so the caret moves on as it would through running text.
        const bool toEnd = direction == rvdLeft || direction == rvdUp || direction == 7;
        table->OpenCellEditor(table->GetMyItemNo(), newRow, newCol, false, !toEnd, toEnd, false, false);
        return;
    }
    const int itemNo = table->GetMyItemNo();
    // The search above may have changed the table, so the position is checked again before the
    // grid is read.
    if (itemNo < 0 || row < 0 || row >= table->RowCount())
        return;
    const int rowCells = table->CellGrid->GetRow(row)->Count();
    if (col < 0 || col >= rowCells)
        return;
    TRVTableCellData* cell = table->CellGrid->GetRow(row)->GetCell(col);
    int offset = -1;
    // Offset 0 is the place before the table and 1 the place after it; -1 means that the caret
    // stays. Merged cells count in full: in a row of 3, a cell at column 1 with a ColSpan of 2
    // reaches 3 and leaves to the right.
    if (((direction == rvdLeft || direction == 7) && col == 0) || (direction == rvdUp && row == 0))
        offset = 0;
    else if (cell
        && ((direction == rvdRight && col + cell->ColSpan >= rowCells)
            || (direction == rvdDown && row + cell->RowSpan >= table->RowCount())))
        offset = 1;
    // Shift+Tab passes the test above in the first column of any row, but may leave the table only
    // from row 0.
    if (offset < 0 || (direction == 7 && row != 0))
        return;
    // Both ends of the selection are the same, so this places the caret beside the table without
    // selecting it.
    document->SetSelectionBounds(itemNo, offset, itemNo, offset);
    focusAround();
}

// --- overridden operations -------------------------------------------------------------------------------------

void TRVTableInplaceEdit::SetVPos(int position, bool redraw)
{
    // An editor that is not scrollable keeps its place; bringing text into view is left to the
    // outer document through ShowRectangle.
    if (FScrollable)
        TZozaRizaEdit::SetVPos(position, redraw);
}

// Horizontal scrolling requests are ignored in a cell.
void TRVTableInplaceEdit::SetHPos(int) { }

void TRVTableInplaceEdit::RefreshAfterScroll(bool redraw)
{
    // An opaque cell skips this refresh; a transparent one shows what lies behind it, which
    // PaintBackground draws.
    if (CellTransparent)
        TZozaRizaEdit::RefreshAfterScroll(redraw);
}

void TRVTableInplaceEdit::SetReadOnly(bool value)
{
    // The cell has no read-only state of its own: it is that of the editor around.
    if (TCustomZozaRizaEdit* outer = OuterEditor())
        outer->SetReadOnly(value);
}

bool TRVTableInplaceEdit::GetReadOnly() const
{
    TCustomZozaRizaEdit* outer = OuterEditor();
    // Without an outer editor the answer is false, yet changes are still refused, because
    // BeforeChange needs that editor.
    return outer ? outer->GetReadOnly() : false;
}

bool TRVTableInplaceEdit::BeforeChange(bool fromOutside)
{
    TCustomZozaRizaEdit* outer = OuterEditor();
    // Each level asks the next one out, so the outermost editor can veto a change in a nested
    // cell. True tells it that the change comes from inside, so it skips its own test for an item
    // holding the mouse.
    if (!outer || !outer->BeforeChange(true))
        return false;
    TRVEditRVData& data = EditData();
    // A table inside the cell that holds the mouse refuses changes here as in any editor.
    if (!fromOutside && data.CachedItem) {
        data.Beep();
        return false;
    }
    // Comes last, so that a refused change leaves even an empty document untouched.
    data.EnsureItemExists();
    return true;
}

void TRVTableInplaceEdit::DoChange(bool clearRedo)
{
    TZozaRizaEdit::DoChange(clearRedo);
    // Called after the base class has recorded the change. The link is cleared on closing, so a
    // closed editor reports nothing.
    if (!m_closed && FOnEditorChange)
        FOnEditorChange(*this, clearRedo);
}

void TRVTableInplaceEdit::Undo()
{
    if (m_closed)
        return;
    // The cell's own steps go first; when they run out the outer editor's follow, so the user sees
    // one continuous history.
    if (CanUndo() != rvukNone)
        TZozaRizaEdit::Undo();
    else if (TCustomZozaRizaEdit* outer = OuterEditor())
        outer->Undo();
}

void TRVTableInplaceEdit::Redo()
{
    if (m_closed)
        return;
    if (CanRedo() != rvukNone)
        TZozaRizaEdit::Redo();
    else if (TCustomZozaRizaEdit* outer = OuterEditor())
        outer->Redo();
}

bool TRVTableInplaceEdit::UndoMessage()
{
    TCustomZozaRizaEdit* outer = OuterEditor();
    // The outer editor decides, since the step may turn out to be one of its own. Without it the
    // answer is false.
    return outer ? outer->UndoMessage() : false;
}

bool TRVTableInplaceEdit::RedoMessage()
{
    TCustomZozaRizaEdit* outer = OuterEditor();
    return outer ? outer->RedoMessage() : false;
}

bool TRVTableInplaceEdit::KeyDown(std::uint16_t key, int shift)
{
    // Reports the key as handled, so that nobody else acts on a key sent to a closed editor.
    if (m_closed)
        return true;
    if (key == qv::VK_TAB) {
        if (shift & qv::ssCtrl) {
            // Lets KeyPress type the tab character that follows this key; a plain Tab leaves the
            // flag alone, and its character is dropped there.
            m_ctrlTab = true;
            return TZozaRizaEdit::KeyDown(key, shift);
        }
        // In LeaveCell 7 is the way back (Shift+Tab) and 6 the way forward (Tab).
        PostLeaveCell(shift & qv::ssShift ? 7 : 6);
        return true;
    }
    return TZozaRizaEdit::KeyDown(key, shift);
}

void TRVTableInplaceEdit::KeyPress(char& key)
{
    if (key == '\t') {
        // Only the tab that Ctrl+Tab makes is typed; a plain Tab moved to another cell.
        const bool typed = m_ctrlTab;
        // Cleared with each tab character, so one Ctrl+Tab lets through one tab.
        m_ctrlTab = false;
        if (!typed)
            return;
    }
    TZozaRizaEdit::KeyPress(key);
}

void TRVTableInplaceEdit::MouseDown(int button, int shift, int x, int y)
{
    if (m_closed)
        return;
    TZozaRizaEdit::MouseDown(button, shift, x, y);
    // The base handler can run code that closes the editor, so the state is tested again before
    // the table is used.
    if (m_closed || button != qv::mbLeft || !OwnerTable || !FTableDocument)
        return;
    TCustomRVData* root = FTableDocument->GetAbsoluteRootData();
    // A drag being prepared has priority over selecting cells, and the table may refuse to start
    // the selection.
    if ((root->StateFlags & rvstDragStarting) || !OwnerTable->StartCellSelection(FRow, FCol))
        return;
    if (TCustomZozaRiza* around = ControlOf(FTableDocument))
        around->StartAutoScroll(false);
    FSelectingCells = true;
}

void TRVTableInplaceEdit::MouseMove(int shift, int x, int y)
{
    if (m_closed)
        return;
    TRVEditRVData& data = EditData();
    // The selection is still running but the left button is up, so the release went unnoticed. It
    // is made up for here, which may close the editor.
    if (!(shift & qv::ssLeft) && (data.StateFlags & rvstSelectingByMouse)) {
        MouseUp(qv::mbLeft, shift, x, y);
        if (m_closed)
            return;
    }
    if ((shift & qv::ssLeft) && (data.StateFlags & rvstSelectingByMouse))
        if (TCustomZozaRiza* around = ControlOf(FTableDocument)) {
            // The control around gets the move first, in its own coordinates, so the table can
            // extend the cell selection: x 5 in an editor at 40 becomes 45.
            around->MouseMove(shift, x + this->x(), y + this->y());
            if (m_closed)
                return;
        }
    TZozaRizaEdit::MouseMove(shift, x, y);
}

void TRVTableInplaceEdit::MouseUp(int button, int shift, int x, int y)
{
    if (m_closed)
        return;
    // Ends the grab begun by CaptureMouse before any handler runs.
    if ((button == qv::mbLeft || button == qv::mbRight) && QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    TZozaRizaEdit::MouseUp(button, shift, x, y);
    if (m_closed || button != qv::mbLeft)
        return;
    FSelectingCells = false;
    TCustomZozaRiza* around = ControlOf(FTableDocument);
    if (OwnerTable && OwnerTable->FMouseSelecting && around) {
        // The table ends the cell selection; the release is this editor's, not the control's.
        struct Restore {
            TCustomZozaRiza& control;
            decltype(TCustomZozaRiza::OnRVMouseUp) saved;
            ~Restore() { control.OnRVMouseUp = std::move(saved); }
        } restore{*around, std::move(around->OnRVMouseUp)};
        // The handler is taken out for the forwarded release and put back by Restore, even on an
        // exception, so the application does not get a release event from the outer control for a
        // click in this editor.
        around->OnRVMouseUp = nullptr;
        around->MouseUp(button, shift, x + this->x(), y + this->y());
        if (m_closed)
            return;
    }
    // The drag grew into a selection of whole cells, which needs no open editor. Closing is posted
    // because this handler still runs in the editor.
    if (EditData().StateFlags & rvstCompletelySelected)
        PostClose();
    else
        SetShownSelected(false);
}

void TRVTableInplaceEdit::Click()
{
    if (TCustomZozaRiza* root = RootControl())
        root->PostDeferredEvent(std::make_unique<TRVClickMessageData>());
}

void TRVTableInplaceEdit::PostDragRecord(std::uint8_t kind, QObject* object, int x, int y)
{
    TCustomZozaRiza* root = RootControl();
    if (!root)
        return;
    // Converted through screen coordinates because root and editor may be several nested editors
    // apart, so adding one position would not be enough.
    const QPoint point = root->viewport()->mapFromGlobal(viewport()->mapToGlobal(QPoint(x, y)));
    auto record = std::make_unique<TRVDNDMessageData>(kind);
    record->X = point.x();
    record->Y = point.y();
    record->Obj = object;
    root->PostDeferredEvent(std::move(record));
}

void TRVTableInplaceEdit::DragDrop(QObject* source, int x, int y) { PostDragRecord(rvmkDragDrop, source, x, y); }

void TRVTableInplaceEdit::DoEndDrag(QObject* target, int x, int y) { PostDragRecord(rvmkEndDrag, target, x, y); }

void TRVTableInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    m_pressMadeDoubleClick = false;
    const std::int64_t opened = LastClickTime;
    // Used up by this press, whatever the outcome, so a later press is not paired with the same
    // first click.
    LastClickTime = 0;
    // A first click at 10000 and a press at 10300 make a double click with an interval of 500; a
    // press at 10600 does not. The value 0 stands for no click to pair with.
    if (event->button() == Qt::LeftButton && opened != 0
        && NowMs() - opened < QApplication::doubleClickInterval()) {
        // The second click of a double click whose first click opened the editor: the double
        // click comes first, then the press it makes.
        m_pressMadeDoubleClick = true;
        TZozaRizaEdit::mouseDoubleClickEvent(event);
        // Calls MouseDown directly, with ssDouble added, because the base mousePressEvent is
        // skipped on this path.
        Guarded([&] {
            MouseDown(qv::MouseButtonOf(event->button()),
                qv::ShiftStateOf(event->modifiers(), event->buttons()) | qv::ssDouble, int(event->position().x()),
                int(event->position().y()));
        });
        return;
    }
    TZozaRizaEdit::mousePressEvent(event);
}

void TRVTableInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press was already handled as a double click, so one following double-click event is
    // swallowed; the next goes through.
    if (m_pressMadeDoubleClick) {
        m_pressMadeDoubleClick = false;
        return;
    }
    TZozaRizaEdit::mouseDoubleClickEvent(event);
}

void TRVTableInplaceEdit::resizeEvent(QResizeEvent* event)
{
    // Line breaks depend on the width, so a change of height alone goes straight to the scroller's
    // handler and passes over the editor's.
    if (event->oldSize().width() == event->size().width()) {
        TRVScroller::resizeEvent(event);
        return;
    }
    TZozaRizaEdit::resizeEvent(event);
}
