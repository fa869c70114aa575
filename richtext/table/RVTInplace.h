// The in-place editor of a table cell: a borderless editor the table places over the cell it
// edits. Its document holds the cell's items while the cell is edited and answers for the cell in
// the document tree; the editor takes its read-only state and its events from the editor around
// it, hands the mouse to the table so that a drag selects several cells, asks the table to move
// to a neighbouring cell for Tab and for caret keys that leave the cell, and posts its events to
// the control of the root document.
#pragma once

#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"

#include <cstdint>
#include <functional>

class TRVTableItemInfo;
class TRVTableCellData;
class TRVTableInplaceEdit;

// The document of a cell editor. While the cell is edited it stands for the cell: its source
// document, parents, roots, origin, hints and soft page breaks are the cell's, its hyperlink and
// double-click events go to the root control, and scrolling it into view scrolls the document
// around the table (unless the editor scrolls itself).
class TRVTableInplaceRVData : public TRVEditRVData {
public:
    explicit TRVTableInplaceRVData(TCustomZozaRizaEdit& editor);

    // The document set its scrollable area (after a format that changed its size); read and
    // cleared by TRVTableInplaceEdit::TakeAreaSizeChanged.
    bool FAreaSizeSet = false;
    // The table paints this document in its cell's place (drawing the document around it on
    // another canvas): the offsets are then the cell's.
    bool FPaintingInTable = false;

    // The editor this document belongs to; nullptr once it is closed.
    TRVTableInplaceEdit* InplaceEditor() const;

    // --- the cell's answers (the document's own ones once the editor is closed) ---
    TCustomRVData* GetSourceRVData() override;
    TCustomRVData* GetAbsoluteParentData() override;
    TCustomRVData* GetAbsoluteRootData() override;
    TRVSoftPageBreakList* GetSoftPageBreaks() override;
    bool IsMainDocument() const override { return false; }
    void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) override;
    void GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint) override;
    // The cell box's place in the document around the table (the cell content's origin less the
    // paddings, which are this document's margins).
    void GetOriginEx(int& x, int& y) override;
    // The RTF import settings and page parameters of the document around the table.
    TRVRTFReaderProperties* GetRTFReadProperties() override;
    TRVDocParameters* GetDocParameters(bool allowCreate) override;

    void SetDocumentAreaSize(int width, int height, bool updateH) override;
    // While painted in the table: the cell's offsets, moved by the paddings (this document's
    // margins); otherwise the editor's scroll offsets.
    int GetHOffs() override;
    int GetVOffs() override;
    // The cell's picture, unless the cell shows selected; else the editor's.
    TRVBackground* GetBackground() override;
    // A transparent cell shows the document and the table behind it.
    void PaintBackground(qv::Canvas& canvas, const qv::TRect& rect) override;
    // What lies behind an item: the cell's answer (its items are this document's meanwhile).
    void GetItemBackground(int itemNo, qv::TRect& rect, bool useItemSize, qv::TColor& color,
        std::unique_ptr<qv::Bitmap>& bitmap, bool& useBitmap) override;
    // A document that the editor cannot scroll is shown by scrolling the document around it.
    void ShowRectangle(int x, int y, int width, int height) override;
    // Hyperlink and double-click events go to the root control as deferred events.
    void FireJump(int id) override;
    void DoRVDblClick(const std::string& word, int styleNo) override;
    // The hyperlinks are built by the document around the table, which takes in this document's
    // through TRVTableInplaceEdit::ActivateEditorJumps.
    void ActivateJumps(bool force) override;
    void DeactivateJumps() override;
};

// The cell editor. Made hidden by the table and set up by it (TRVTableItemInfo::OpenCellEditor);
// a child of the viewport of the control that shows the table. Does not own the table, the cell
// or the document around the table. Closing it (DestroyEditor) gives the items back to the cell
// at once and leaves the widget to be deleted by the event loop, so that closing is safe also
// from inside one of its own handlers; nothing of it is used after that.
class TRVTableInplaceEdit : public TZozaRizaEdit {
    Q_OBJECT
public:
    explicit TRVTableInplaceEdit(QWidget* parent = nullptr);
    ~TRVTableInplaceEdit() override;

    // --- fields ---
    // The document that holds the table (the outer document).
    TCustomRVFormattedData* FTableDocument = nullptr;
    TRVTableItemInfo* OwnerTable = nullptr;
    // The editor goes without handing its undo actions to the outer document.
    bool FDiscarded = false;
    // The editor's own colour while it shows its cell selected.
    qv::TColor FSavedColor = qv::clNone;
    // A left press in the editor started a cell selection.
    bool FSelectingCells = false;
    // Called after every change notification of the editor with its clear-redo argument.
    std::function<void(TRVTableInplaceEdit& editor, bool clearRedo)> FOnEditorChange;
    // The cell has no colour of its own: what lies behind it shows through.
    bool CellTransparent = false;
    // When the click that opened the editor came, on the platform's clock in milliseconds; 0 none.
    std::int64_t LastClickTime = 0;
    int FTableItemNo = -1;
    TRVTableCellData* FCell = nullptr;
    int FRow = -1;
    int FCol = -1;
    // The cell's document is taller than the editor: only then does it scroll vertically.
    bool FScrollable = false;
    // The editor cannot show its whole cell (its height was capped, or the document is taller).
    bool Clipped = false;

    // --- setup, in the order the table calls it ---
    // The document around the table gives the options, the style sheet and the vertical step.
    void AssignParentDocument(TCustomRVFormattedData& document);
    // The edited cell, its paddings as margins, and the undo lists bound to the absolute root.
    void AssignCell(int row, int col, int vPadding, int hPadding, TRVTableItemInfo& table);
    void MarkDiscarded() { FDiscarded = true; }
    // Whether the document set its area since the last call; clears the mark.
    bool TakeAreaSizeChanged();
    // The editor shows its cell selected (the selection colour) or not (its own colour back).
    void SetShownSelected(bool selected);
    // The hyperlinks of the editor's document are made (also in a read-only editor), numbered
    // from 0; their number.
    int ActivateEditorJumps();

    // The editor around this one (the control of the outer document); nullptr when it is none or
    // the editor is closed.
    TCustomZozaRizaEdit* OuterEditor() const;
    // The control of the absolute root document; nullptr when the editor is closed.
    TCustomZozaRiza* RootControl() const;
    // Places the editor in the client area of its parent: the top is kept as the widget's tag
    // (scrolling moves it), the position clamped as child windows are.
    void SetEditorBounds(int left, int top, int width, int height);
    // The editor becomes visible (and gets its window) / takes the mouse until its release.
    void ShowEditor();
    void CaptureMouse();

    // The editor closes: an inner cell editor closes first (discarded with this one), the outer
    // document releases the cell, the table takes the items back (CellEditorClosing), and unless
    // discarded the control around it takes the focus. The widget is hidden and deleted later by
    // the event loop. Nothing when it is closed already.
    void DestroyEditor();
    bool IsClosed() const { return m_closed; }
    // Closed, or on its way (DestroyEditor runs).
    bool IsClosing() const { return m_closing || m_closed; }
    // One of the editor's own handlers is running (an event, a deferred message): closing it now
    // would pull the editor away under that handler.
    bool IsBusy() const { return m_busy > 0; }

    // --- the deferred messages (each a call posted to the editor's message loop; dropped when
    // the editor is closed by then) ---
    // The caret leaves the cell in a direction (TRVGetOutDirection, 6 next, 7 previous).
    void PostLeaveCell(int direction);
    // Undo (redo) the last action of the editor's own list (after the outer document gave it the
    // actions of a cell record). The read-only state of the editor around stays as it is. With
    // handBack the step's reverse goes to the cell record waiting for it in the document around.
    void PostUndo(bool handBack = false);
    void PostRedo(bool handBack = false);
    // The editor closes itself through its table and the control around it takes the focus.
    void PostClose();

    // --- overridden operations ---
    void SetVPos(int position, bool redraw) override;
    void SetHPos(int position) override;
    void RefreshAfterScroll(bool redraw) override;
    // The outer editor's read-only state, set and read there; without one (the editor closed)
    // the setter does nothing and the getter answers false.
    void SetReadOnly(bool value) override;
    bool GetReadOnly() const override;
    // The outer editor decides (as a change from outside); false without one.
    bool BeforeChange(bool fromOutside) override;
    void DoChange(bool clearRedo) override;
    // The editor's own actions first, else the outer editor's.
    void Undo() override;
    void Redo() override;
    bool UndoMessage() override;
    bool RedoMessage() override;
    // Tab and Shift+Tab move to the next and previous cell; Ctrl+Tab types a tab.
    bool KeyDown(std::uint16_t key, int shift) override;
    void KeyPress(char& key) override;
    // A left press may start a cell selection of the table; a drag with the left button goes on
    // to the control around (so the table extends the selection); the release ends it and closes
    // the editor when its cell came to be selected whole.
    void MouseDown(int button, int shift, int x, int y) override;
    void MouseMove(int shift, int x, int y) override;
    void MouseUp(int button, int shift, int x, int y) override;
    // The click, a drop of the class library's drag and the end of such a drag are the root
    // control's events: posted to it, with points in its client area.
    void Click() override;
    void DragDrop(QObject* source, int x, int y) override;
    void DoEndDrag(QObject* target, int x, int y) override;

protected:
    // Every event of the editor and of its viewport counts as busy time.
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // A press within the double-click time after the click that opened the editor is a double
    // click.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Only a change of width lays the document out again.
    void resizeEvent(QResizeEvent* event) override;

private:
    void LeaveCell(int direction);
    // Posts a drag record of a kind to the root control.
    void PostDragRecord(std::uint8_t kind, QObject* object, int x, int y);
    void DeferredUndoOrRedo(bool redo, bool handBack);
    TRVTableInplaceRVData& InplaceData();

    int m_busy = 0;
    bool m_closed = false;
    bool m_closing = false;
    // The Tab key went down with Ctrl: the tab character that follows is typed.
    bool m_ctrlTab = false;
    // The last press was turned into a double click; Qt's own double-click event of it is dropped.
    bool m_pressMadeDoubleClick = false;
};
