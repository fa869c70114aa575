// The document of an editor: a formatted, control-bound document with a caret, the current text
// and paragraph styles that typed text takes, the undo and redo lists, and every editing
// operation, each made of undoable primitives. The class is split over RVERVData_<Role>.cpp
// files behind this header: the caret and formatting (RVERVData.cpp), deleting (_Delete),
// inserting and typing (_Insert), caret movement (_Caret), styles (_Styles), the undoable
// primitives (_Undoable), lists (_Lists), the item resizer (_Resize) and the shared utilities and
// notifications (_Util).
#pragma once

#include "platform/Graphics.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/layout/RVRVData.h"

#include <memory>
#include <string>
#include <vector>

class TCustomZozaRizaEdit;
class TRVItemResizer;
class TRVTextItemInfo;
class TRVMarkerItemInfo;
class TRVUndoModifyItemProps;
namespace qv {
class Bitmap;
}

// One caret stop of the caret's screen line.
class TRVCharPos {
public:
    // x of the stop in document pixels.
    int CaretX = 0;
    int PieceIndex = -1;
    // Text: 1 (before the piece's first character) .. Length + 1; other items 0 or 1.
    int PieceOffset = -1;
    // The caret is drawn at CaretX + XAdjust - 1.
    int XAdjust = 0;
    // Copies the position, not XAdjust.
    void Assign(const TRVCharPos& source)
    {
        CaretX = source.CaretX;
        PieceIndex = source.PieceIndex;
        PieceOffset = source.PieceOffset;
    }
};

using TRVCharPosCollection = std::vector<TRVCharPos>;

// Where the primitives record: nowhere, the undo list or the redo list.
enum TRVUndoTarget : std::uint8_t { rvutNone = 0, rvutUndo = 1, rvutRedo = 2 };

// Operations of ApplyListOperation.
enum TRVListOperation { rvloApply = 0, rvloRemove = 1, rvloChangeLevels = 2 };

// The editing state flags of a document's State (beyond those of the formatting layer).
// Set while an RVF layout record is applied: formatting waits.
constexpr TRVStateFlags rvstLoadingLayout = 1ull << 33;
// The next Format takes both current styles from the caret's item again.
constexpr TRVStateFlags rvstTakeCurStylesFromCaret = 1ull << 34;
// The editor's current-style setters fire their events even for an unchanged number.
constexpr TRVStateFlags rvstRepeatStyleNotification = 1ull << 35;
// A partially selected item hands its pending undo actions over.
constexpr TRVStateFlags rvstTransferringUndo = 1ull << 36;
// The key-down message has already inserted the character.
constexpr TRVStateFlags rvstKeyDownInserted = 1ull << 37;
// A selection dragged within the editor is being deleted before the drop goes in.
constexpr TRVStateFlags rvstDeletingDraggedSelection = 1ull << 38;

// Document flag of a root document: drops are taken also while the editor is read-only.
constexpr TRVFlags rvflDropIntoReadOnly = 1 << 9;

class TRVEditRVData : public TZozaRizaRVData {
public:
    explicit TRVEditRVData(TCustomZozaRizaEdit& editor);
    ~TRVEditRVData() override;

    // --- fields ---
    // The last text style the current style took from the caret's item (not one marked
    // rvprDoNotAutoSwitch).
    int FAutoSwitchTextStyleNo = 0;
    // The tag new text items of an insertion take.
    TRVTag FTypingTag;
    std::unique_ptr<TRVItemResizer> FResizer;
    // The control the document itself is resizing; its resize notices are ignored.
    TRVControl* FResizingControl = nullptr;
    bool FCustomCaretShown = false;
    qv::TRect FCustomCaretRect{};
    qv::TPoint FCustomCaretBackPos{};
    std::unique_ptr<qv::Bitmap> FCustomCaretBack;
    // The drop caret while data is dragged over the editor (root document only).
    std::unique_ptr<TRVDragDropCaretInfo> FDropCaretInfo;
    int FCurTextStyleNo = 0;
    int FCurParaStyleNo = 0;
    std::unique_ptr<TRVUndoList> FUndoList;
    std::unique_ptr<TRVRedoList> FRedoList;
    TRVUndoTarget FUndoTarget = rvutNone;
    // The piece and stop of the caret; -1 without caret; FCaretStop is 100000 while
    // BuildCaretStops has not found it.
    int FCaretDrawItemNo = -1;
    int FCaretStop = -1;
    TRVCharPosCollection FCaretStops;
    // Height of the caret shown; 0 when none is made.
    int FCaretHeight = 0;
    bool FRVFInsertedAtCaret = false;

    // The editor that owns the document.
    TCustomZozaRizaEdit& Editor() const { return *m_editor; }
    // The editor is being destroyed: the document outlives it briefly and asks it nothing more.
    void DetachEditor() { m_editor = nullptr; }
    bool HasEditor() const { return m_editor != nullptr; }

    // --- caret and formatting (RVERVData.cpp) ---
    void ResetFormatting() override;
    void Clear() override;
    void Format(bool keepPosition, bool reformatAll, bool noScroll, int depth, qv::Canvas* canvas, bool onlyTail,
        bool itemFlag1, bool itemFlag2) override;
    // With a style sheet, an empty document gets one empty text item in the current styles and
    // the caret at its start.
    void EnsureItemExists();
    // The item the caret is in (a partially selected item or an item edited inside first); -1
    // without caret.
    int GetCaretItemNo();
    // 1 for a partially selected item; -1 without caret.
    int GetCaretItemOffset();
    // Rebuilds the stops of the caret piece's line and finds FCaretStop; caretPosition is the
    // caret's offset in FCaretDrawItemNo minus 2 (-1: the piece's start).
    void BuildCaretStops(int caretPosition);
    // Places and shows the caret and takes the current styles from its item; raises "Invalid
    // caret position…" (after resetting the caret to the document's start) for a stop outside
    // the stops.
    void UpdateCaret(bool scrollToCaret, bool refreshResizer, bool keepCurrentStyles);
    // Drops the resizer and makes one for the one resizable item the selection covers whole.
    void UpdateResizer();
    // Makes the resizer again when it is missing or the pieces changed since it was made (its
    // piece may be freed or moved); paints nothing.
    void RefreshResizer();
    // The resizer when its piece is still the one it was made for; a resizer the pieces changed
    // under since is dropped (nullptr), as painting and the mouse must not reach its piece.
    TRVItemResizer* LiveResizer();
    // The one item the selection covers whole (edges at neighbours' ends moved in); -1 none.
    int GetSingleSelectedItem();
    void DrawItemResizer(qv::Canvas& canvas, int xShift, int yShift, int firstNo, int lastNo) override;
    // The reformat every edit ends with: the whole document when full is asked and the minimal
    // document width differs from DocumentWidth, else the paragraphs of the piece range.
    void ReformatAfterEdit(bool full, int firstDrawItemNo, int itemCountChange, int lastDrawItemNo);
    void CollapseSelectionToCaret();
    void ExtendSelectionToCaret();
    virtual void ActivateJumps(bool force);
    virtual void DeactivateJumps();
    // Moves the caret to a piece position: sets the piece, rebuilds the stops and updates the
    // caret (scrolling to it) taking the current styles from its item.
    void SetCaretToDrawItem(int drawItemNo, int drawItemOffs, bool scroll = true);
    // The same from an item position.
    void SetCaretToItem(int itemNo, int itemOffs, bool scroll = true);
    // The caret's stop; nullptr without one.
    const TRVCharPos* CaretStop() const;

    // --- HTML and RTF (RVERVData.cpp) ---
    // The inherited savers (the RTF one also makes the RTF of a copy); an editor's document
    // numbers its hyperlinks first, as they are now, those in table cells included, and drops
    // the numbering afterwards (hyperlinks react to the mouse only in a read-only editor or
    // while Ctrl is held, and then stay numbered).
    bool SaveHTMLToStream(TStream& stream, const std::string& path, const std::string& title,
        const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin,
        int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background,
        TRVList<TRVHTMLBulletInfo>* savedImages) override;
    bool SaveHTMLCSSToStream(TStream& stream, const std::string& path, const std::string& title,
        const std::string& imagesPrefix, const std::string& extraStyles, const std::string& externalCSS,
        const std::string& cpPrefix, TRVSaveOptions options, qv::TColor color, qv::TColor& currentFileColor,
        int& imgSaveNo, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
        const TRVBackground* background, TRVList<TRVHTMLBulletInfo>* savedImages) override;
    bool SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly, int level, qv::TColor color,
        TRVBackground* background, const TRVRTFSaveContext* tables, TCustomRVData* header,
        TCustomRVData* footer) override;

    // --- overrides of the formatted document ---
    void SetPartialSelectedItem(TCustomRVItemInfo* item) override;
    // The inherited operation; the resize handles go with the selection.
    void Deselect(TCustomRVItemInfo* except, bool raiseEvent) override;
    void DeselectPartialSelectedItem(TCustomRVItemInfo* except) override;
    void AfterDeleteStyles(TRVDeleteUnusedStylesData& data) override;
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data) override;
    void BeforeCaretMove() override;
    void SelectionChanged(bool scroll) override;
    // While held (a command selecting match after match), a new selection leaves the caret's
    // stops and the caret itself as they were, and a search goes on from the selection's
    // moving end; released, the caret goes to the last selection as it would have at once.
    void HoldCaret(bool hold);
    void GetSearchStart(bool down, bool fromStart, int& startItemNo, int& startOffs) override;
    void GetSelectionOrCaretBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs,
        bool normalize) override;
    // The items call it with (style, paragraph style, user value, item index).
    void ConvertAssociatedTextStyle(int& styleNo, int paraNo, int userData, int itemNo) override;
    TRVDragDropCaretInfo* GetDragDropCaretInfo() override;
    // The selection start; without a selection, the caret's stop.
    void GetSelectionStart(int& drawItemNo, int& drawItemOffs) override;
    // Selects a range of one item's text without scrolling to it, then moves the caret to its
    // moving end (scrolling) and tells OnSelect.
    void SelectTextRange(int itemNo, int itemOffs, int length, bool backward);

    // --- deleting (RVERVData_Delete.cpp) ---
    bool CanDeleteSelection();
    // False when nothing was deleted and the document beeped.
    bool DeleteSelection();
    // Joins the text item after itemNo into it (the caller checked CanMergeTextItems).
    void JoinWithNextItem(int itemNo);
    // Item itemNo, when it continues the paragraph of an item before it that takes a whole line
    // (a horizontal line, a table) on the same line or after a line break, starts a paragraph of
    // its own in its own paragraph style, undoably, as nothing shares such an item's paragraph.
    // False when it changed nothing (no such item, it starts a paragraph, or the item before it
    // shares its line).
    bool UndoableLeaveWholeLine(int itemNo, bool& fullReformat);
    // Backspace and Delete; each answers whether the document changed.
    bool DeleteBackward(bool byWord, bool wholeCharacter, bool afterPieceStep);
    // Whether Backspace (Ctrl+Backspace with byWord) at the caret would remove characters
    // inside a text item and leave the item: it then edits a word, as typing does. False
    // without a caret.
    bool BackspaceEditsWord(bool byWord);
    bool DeleteForward(bool ctrl, bool afterPieceStep);

    // --- inserting (RVERVData_Insert.cpp) ---
    std::unique_ptr<TRVTextItemInfo> CreateTextItem(const TRVTag& tag, int paraNo, bool lineBreak, bool sameAsPrev,
        int styleNo);
    bool InsertNewTextItem(int index, std::string text, bool lineBreak, bool sameAsPrev, int styleNo, int paraNo,
        const TRVTag& tag);
    bool InsertNewTextItemLike(int index, std::string text, bool lineBreak, bool sameAsPrev,
        const TCustomRVItemInfo& model, const TRVTag& tag);
    bool InsertEmptyTextItem(int index, const TRVTag& tag, bool lineBreak, bool sameAsPrev, int styleNo, int paraNo);
    // Inserts one item at the caret without formatting. The item becomes nullptr when it was
    // dropped or refused (refused: false, and the item is freed).
    bool InsertItemAtCaretPos(std::unique_ptr<TCustomRVItemInfo>& item, std::string& text, bool& fullReformat,
        int& itemsAdded, int& insertedItemNo, bool reportTextEdits, bool takeTags, std::string& outText);
    // Inserts one item at the caret, reformats and puts the caret after it (before it when asked).
    bool InsertItemAtCaret(std::unique_ptr<TCustomRVItemInfo> item, std::string text, bool caretBefore,
        std::string& outText);
    // Enter (lineBreak false) and Shift+Enter; true when something changed.
    bool InsertNewLine(bool lineBreak, bool noEmptyListRule = false);
    // One 8-bit character from the keyboard.
    void KeyPress(char ch);
    // Typed text in the stored form of the current text style (one character, or a pair).
    void InsertTypedText(const std::string& text, char16_t character);
    bool InsertTypedItem(const std::string& text, std::string& outText, bool caretBefore, bool takeTags, int styleNo);
    // Text split into paragraphs, line breaks, page breaks and tab items, inserted at the caret.
    void InsertText(const std::string& text, bool takeTags, bool caretAtStart);
    void InsertTextW(const std::string& rawUnicode, bool takeTags, bool caretAtStart);
    // The bytes of an 8-bit text file (zero bytes made "?") or of a UTF-16 one, inserted as text;
    // the UTF-16 form raises EZozaRizaError "Can't perform Unicode operation" for an odd count.
    void InsertTextFileBytes(std::string text);
    void InsertTextFileBytesW(const std::string& rawUnicode);
    // The rest of the stream, inserted as above.
    void InsertTextFileStream(TStream& stream);
    void InsertTextFileStreamW(TStream& stream);
    // The whole of a text file to insert (UTF-16 with unicode); false, with nothing read, when
    // the file cannot be read (missing, not a regular file, too large) or a UTF-16 file has an
    // odd number of bytes.
    static bool ReadTextFile(const std::string& fileName, bool unicode, std::string& bytes);
    // The bytes ReadTextFile gave, inserted at the caret; false when the insertion raised (what
    // it changed before stays in the caller's undo action).
    bool InsertReadTextFile(std::string bytes, bool unicode);
    // A text file inserted at the caret (the caller began the insert action): false when it
    // cannot be read (then nothing changes) or its insertion raised; an empty file inserts
    // nothing and answers true.
    bool InsertTextFromFile(const std::string& fileName);
    bool InsertTextFromFileW(const std::string& fileName);

    // --- inserting RVF and RTF streams (RVERVData_Stream.cpp) ---
    // The stream's items at the caret (the caller began the insert action): the first through
    // InsertItemAtCaretPos, the others after it, all recorded; the inserted range is joined with
    // its neighbours and the caret goes after it. False (with a beep and a whole format) when the
    // reader failed: what it inserted stays, recorded in the action. An RVF stream without items
    // answers true and changes nothing.
    bool InsertRVFFromStream(TStream& stream);
    // True at once for a stream at its end; false without RTF reader settings.
    bool InsertRTFFromStream(TStream& stream);
    // Joins the inserted range first..last with its neighbours and inside; caretOffs (in the last
    // item) and the indexes follow the joins, itemCountChange drops by one for each.
    void JoinInsertedRange(int& firstItemNo, int& lastItemNo, int& caretOffs, int& itemCountChange);
    // While a stream is inserted at the caret, its first item goes to the caret.
    bool InsertRVFItem(int& index, std::string& text, std::unique_ptr<TCustomRVItemInfo>& item) override;

    // --- drag and drop and the custom caret (RVERVData_Stream.cpp) ---
    // A drag of the selection may move it when the editor may delete it.
    int DragEffectsAllowed() override;
    // A drag that ended as a move deletes the dragged selection as one undoable action.
    void DoneDragging(bool moved) override;
    // The drop caret record of the root document, counted for nested drag entries.
    void BeginDropCaret();
    void EndDropCaret();

    // --- the custom caret (RVERVData_CustomCaret.cpp) ---
    // Timer 3 runs at the editor's CustomCaretInterval (when above 0 and the window exists).
    void StartCustomCaretTimer();
    void StopCustomCaretTimer();
    // Puts back the pixels under the last caret drawn, then, unless something else holds the
    // eye (an in-place editor, no focus, a resizer, a partial selection, a drag over the
    // editor) or no handler draws it, saves the pixels under the caret's rectangle and lets
    // OnDrawCustomCaret draw it. A failing handler is ignored.
    void DrawCustomCaret();
    void EraseCustomCaret();
    void FreeCustomCaretBack();
    // The blink period starts again after each complete format.
    void AfterFormat() override;

    // --- caret movement (RVERVData_Caret.cpp) ---
    // Each answers true when the caret cannot move that way.
    bool MoveCaretLeft(bool shift, bool ctrl);
    bool MoveCaretRight(bool shift, bool ctrl);
    bool MoveCaretUp(bool shift, bool ctrl);
    bool MoveCaretDown(bool shift, bool ctrl);
    bool MoveCaretHome(bool ctrl);
    bool MoveCaretEnd(bool ctrl);
    void MoveCaretPageUp();
    void MoveCaretPageDown();
    void MoveCaretParaUp();
    void MoveCaretParaDown();
    void MoveCaretToPrevParaStart();
    void MoveCaretToNextParaEnd();

    // --- styles (RVERVData_Styles.cpp) ---
    // The paragraphs of the selection (or the caret) take paraNo, or each item's paragraph style
    // goes through the editor's conversion handler with paraNo as the user value.
    void ApplyParaStyleToSelection(int paraNo, bool converting);
    // The text styles of the selected characters (whole paragraphs: of the selection's
    // paragraphs) go through the editor's conversion handler.
    void ApplyTextStyleConversion(int userValue, bool wholeParagraphs);

    // --- recording (RVERVData_Undoable.cpp) ---
    // The list the primitives record into; nullptr: they change without recording.
    TRVUndoList* GetUndoList();
    bool BeginUndoAction(TRVUndoKind kind, bool handOver);
    bool BeginUndoActionWithCaption(TRVUndoKind kind, const std::string& caption, bool handOver);
    bool BeginRedoAction(TRVUndoKind kind, const std::string& caption);
    void SetUndoGroupMode(bool on);
    // Ends an undo action that recorded nothing: it leaves the undo list (not in group mode),
    // and the document records nowhere until the next action begins, so that nothing done
    // afterwards joins the action before it (or raises, with a typing action or none there).
    void DeleteEmptyUndoAction();
    void TransferPendingItemUndo();
    void RecordReformatRange(int firstItemNo, int lastItemNo, bool formatRoot);
    void AddModifyItemTerminator(int itemNo, bool opening);

    // --- the undoable primitives (RVERVData_Undoable.cpp); none of them reformats ---
    void UndoableDeleteItem(int itemNo, bool& fullReformat);
    void UndoableDeleteItems(int firstItemNo, int lastItemNo, bool& fullReformat);
    void UndoableInsertItem(int itemNo, std::string& text, std::unique_ptr<TCustomRVItemInfo> item, bool fromUndo,
        bool& fullReformat);
    TRVUndoInsertItemsInfo* RecordInsertItems(int itemNo, int count);
    void FinishInsertItems(int itemNo, int count, bool& fullReformat, TRVUndoInsertItemsInfo* record);
    // Items in reverse document order (as a deletion record holds them), inserted at itemNo.
    void UndoableInsertItems(int itemNo, std::vector<TRVUndoStringItemListInfo::Entry>& items, bool fromUndo,
        bool& fullReformat);
    void UndoableModifyItem(int itemNo, std::string text, std::unique_ptr<TCustomRVItemInfo> item);
    void UndoableReplaceItem(int itemNo, std::unique_ptr<TCustomRVItemInfo> item);
    void UndoableResizeControl(int itemNo, int width, int height, bool reformat);
    // count -1: to the end of the text.
    void UndoableDeleteSubstring(int itemNo, int position, int count);
    void UndoableInsertSubstring(int itemNo, int position, const std::string& text);
    void UndoableChangeText(int itemNo, const std::string& text);
    void UndoableSetStyleNo(int itemNo, int styleNo);
    void UndoableSetAssociatedTextStyleNo(int itemNo, int styleNo);
    bool UndoableSetParaNo(int firstItemNo, int lastItemNo, bool& fullReformat, int paraNo);
    bool SetParaNoOfRange(int firstItemNo, int lastItemNo, bool& fullReformat, int paraNo);
    bool UndoableRestoreParaNos(int firstItemNo, const std::vector<int>& paraNos, bool& fullReformat);
    // paraNo -1: no paragraph style given.
    void UndoableNewLine(int itemNo, bool sameAsPrev, bool& fullReformat, int paraNo);
    void UndoableSetBR(int itemNo, bool lineBreak, bool& fullReformat);
    // Sets the page break of the paragraph that item itemNo starts: on its list marker when a
    // marker stands before it.
    void UndoableSetPageBreak(int itemNo, bool pageBreak);
    // Sets the page-break option of item itemNo itself, as its record gives it back.
    void UndoableSetItemPageBreak(int itemNo, bool pageBreak);
    void UndoableSetExtraIntProperty(int itemNo, int property, int value);
    void UndoableSetExtraStrProperty(int itemNo, int property, const std::string& value);
    // With handOver the item takes the tag as given (no copy is needed for value tags).
    void UndoableSetTag(int itemNo, const TRVTag& tag, bool handOver);
    // itemNo -1: the pending checkpoint.
    void UndoableAddCheckpoint(int itemNo, std::unique_ptr<TRVCPInfo> checkpoint);
    void UndoableDeleteCheckpoint(int itemNo);
    void UndoableMoveCheckpoint(int fromItemNo, int toItemNo);
    // Changes a published property of the item (object: the item when empty) by name through
    // platform/Reflection; an unknown name raises before anything is recorded. The record (nil
    // when the value was equal or nothing records) is made from `recordClass`'s NewReverseRecord.
    TRVUndoModifyItemProps* ModifyItemIntProperty(int itemNo, qv::ObjectRef object,
        const TRVUndoModifyItemProps* recordClass, const std::string& propertyName, int value, bool affectsWidth,
        bool affectsSize);
    TRVUndoModifyItemProps* ModifyItemStrProperty(int itemNo, qv::ObjectRef object,
        const TRVUndoModifyItemProps* recordClass, const std::string& propertyName, const std::string& value);
    TRVUndoModifyItemProps* ModifyItemIntProperties(int itemNo, qv::ObjectRef object,
        const TRVUndoModifyItemProps* recordClass, bool affectsWidth, bool affectsSize,
        const std::vector<std::pair<std::string, int>>& values);
    int GetParaEndItemNo(int itemNo);

    // --- the item resizer under the mouse and resizing items (RVERVData_Resize.cpp) ---
    // With a resizer: a press on a handle starts dragging it, moves drag the dotted frame, the
    // release resizes the item as one undoable action; elsewhere the document's own handling.
    void MouseDown(int button, int shift, int x, int y) override;
    void MouseMove(int shift, int x, int y) override;
    void MouseUp(int button, int shift, int x, int y) override;
    // While a handle is dragged, the frame is the XOR drawing.
    void XorDrawing() override;
    // A press and release on one resizable item without a selection selects it whole.
    void AfterMouseSelection() override;
    // The handle at a client point; false without a resizer or handle there.
    bool ResizerHandleAt(int x, int y, int& handle);
    // Escape while a handle is dragged: the frame goes, nothing is resized and the next release
    // is swallowed; false (the key goes on) when nothing is dragged.
    bool CancelResize();
    // The item's new size in pixels (a rectangle item's spacing included), as one undoable action
    // followed by OnItemResize; nothing when the editor refuses the change.
    void ResizeItem(int itemNo, int width, int height);
    // Sets a control item's size (left and top kept) without recording; raises EZozaRizaError
    // "Can't get or set this kind of information for this item" for another item.
    void ResizeControl(int itemNo, int width, int height, bool reformat);
    void ReformatAfterControlResize(int itemNo, int oldWidth, int newWidth);

    // --- lists (RVERVData_Lists.cpp) ---
    void ApplyListOperation(int listNo, int levelOrStep, TRVListOperation operation, int startFrom, bool useStartFrom);
    void CollectNumbering(int firstItemNo, int lastItemNo, bool beforeChange, std::vector<std::string>& seqNames,
        std::vector<int>& listNos, int& seqIndex, int& markerIndex, int& outLastItemNo);
    void RefreshNumbering(int lastItemNo, int markerIndex, const std::vector<std::string>& seqNames,
        const std::vector<int>& listNos, int seqIndex);
    void RefreshNumberingOfRange(int firstItemNo, int lastItemNo);
    // At the end of an edit, in the root: the markers and numbered items whose text changed
    // since the last time, wherever they stand (this document, a cell, a cell of a nested table,
    // a cell being edited), are laid out at the width of their new text, as a full format lays
    // them out; the paths of the edits lay out only some of them.
    void LayOutRenumbered();
    bool CopyParaListMarker(int itemNo, int insertIndex, bool undoable, bool& fullReformat);
    void MovePositionOffMarker(int& itemNo, int& itemOffs, bool forward);
    void MoveCaretOffMarker(bool forward, int& offset);

    // --- utilities and notifications (RVERVData_Util.cpp) ---
    void Change(bool clearRedo = true);
    void ReformatAfterItemChange(bool full, bool reformatAll, bool noScroll, int itemNo, bool refresh);
    int BeginItemModify(int itemNo);
    void EndItemModify(int itemNo, int oldWidth);
    void SetCurTextStyleNo(int styleNo);
    void SetCurParaStyleNo(int paraNo);
    int GetActualCurTextStyleNo();
    void InsertPageBreak();
    bool CaretAtParaStart(bool strict);
    bool CaretAtParaEnd(bool strict);
    bool CaretOnLastLine();
    bool CaretAtLineStart();
    bool CaretAtLineEnd();
    qv::TPoint GetCaretClientPoint();
    bool HasPersistentCheckpoint(int itemNo);
    bool ParaHasPersistentCheckpoint(int itemNo);
    bool MovePersistentCheckpoint(int itemNo, bool backwardOnly);
    void ClearTypingTag();
    void TakeTypingTag();
    bool DoItemTextEdit(const std::string& oldText, int itemNo);
    bool DoTypingItemTextEdit(const std::string& oldText, int itemNo, TRVUndoKind kind);
    void LaterSpellCheck(int itemNo, int offset, bool clearMarks);

private:
    // The end of Backspace and Delete: live spelling, the reformat (whole when the changed lines'
    // width, widthBefore before the key, changes the document's), the caret, the joined
    // paragraph's style and the lists renumbered (markerIndex -2: none collected).
    void FinishDeletionKey(bool full, int widthBefore, int firstDrawItemNo, int itemCountChange, int lastDrawItemNo,
        int caretItemNo, int caretOffs, bool applyParaStyle, int markerIndex, const std::vector<std::string>& seqNames,
        const std::vector<int>& listNos, int seqIndex);
    // InsertItemAtCaret, new text items taking the typing tag when asked.
    bool InsertItemAtCaretEx(std::unique_ptr<TCustomRVItemInfo> item, std::string text, bool caretBefore,
        bool takeTags, std::string& outText);
    // Text (UTF-16 bytes with unicode) split into runs inserted at the caret.
    void InsertSplitText(const std::string& text, bool unicode, bool takeTags, bool caretAtStart);
    // The character boundaries of a text piece in units from its start, 0 .. units: every unit,
    // or whole characters (surrogate pairs, combined sequences) of UTF-16 text.
    std::vector<int> CharacterBoundaries(int drawItemNo, int units);

    // Reads the stream through the RVF (rtf false) or RTF reader.
    bool InsertStreamAtCaret(TStream& stream, bool rtf);
    // The RTF reader's insertion of the stream at index through the import settings: the reader's
    // result code, index coming back as that of the first inserted item (-1 when none). Defined
    // with the settings (richtext/io).
    int InsertRTFAt(TStream& stream, int& index);

    TCustomZozaRizaEdit* m_editor;
    // HoldCaret: held, and a selection came meanwhile (with a scroll to it asked for).
    bool m_caretHeld = false;
    bool m_caretPending = false;
    bool m_caretPendingScroll = false;
    // The version of the piece list (TRVDrawLines::Version) when FResizer was made; any change
    // of the list since may have freed or moved the resizer's piece.
    unsigned m_resizerPiecesVersion = 0;
    bool ResizerPiecesChanged() const { return m_resizerPiecesVersion != DrawItems.Version(); }
    // A stream is being inserted at the caret; its first item went to m_streamFirstNo with
    // m_streamFirstAdded items made by that insertion (a split tail, a replaced empty item).
    bool m_streamInsertion = false;
    int m_streamFirstNo = -1;
    int m_streamFirstAdded = 0;
    // Where the next item of the stream goes in this document.
    int m_streamNextIndex = -1;
    bool m_streamFull = false;
    int m_dropCaretCount = 0;
};

// A new text item with the properties, Unicode and continue-paragraph options and a copy of the
// tag of `item`, without checkpoint.
std::unique_ptr<TRVTextItemInfo> CreateTextItemLike(const TCustomRVItemInfo& item, TCustomRVData* rvData);

// The paragraphs an edit may touch, taken as a document file holds them before the edit, with
// the undo list as it stood: an edit that leaves them as they were (and the item count with them)
// changed nothing, whatever it recorded. A deletion over nothing but an empty item (the text of a
// selected empty list item) takes the item out and puts an equal one back: its records are no
// step to undo. Only paragraphs of text, list markers, tabs and lines are weighed, whose records
// are short; with any other item among them the edit is taken as a change.
class TRVUnchangedParagraphs {
public:
    TRVUnchangedParagraphs(TRVEditRVData& data, int firstItemNo, int lastItemNo);
    TRVUnchangedParagraphs(const TRVUnchangedParagraphs&) = delete;
    TRVUnchangedParagraphs& operator=(const TRVUnchangedParagraphs&) = delete;
    // The paragraphs around the caret: its own and the ones before and after it, which
    // Backspace and Delete join.
    static TRVUnchangedParagraphs AroundCaret(TRVEditRVData& data);
    // True when the paragraphs are as they were: then the records the edit added to the undo
    // list are dropped, and its action with them when that leaves the action empty outside an
    // undo group. False (the records kept) when anything else changed the list meanwhile.
    bool DropRecordsIfUnchanged();

private:
    std::string Record() const;
    TRVEditRVData& m_data;
    int m_first = -1;
    int m_last = -1;
    int m_count = 0;
    std::string m_before;
    const TRVUndoInfos* m_lastAction = nullptr;
    int m_actions = 0;
    int m_lastRecords = 0;
};
