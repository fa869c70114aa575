// The rich-text editor: a viewer whose document is an editing document. It holds the edit
// protocol every change follows (BeforeChange … Change), forwards every edit to the cell editor
// open inside it, keeps read-only mode, the current styles and their events, and the undo and
// redo entry points.
#pragma once

#include "richtext/edit/RVUndo.h"
#include "richtext/layout/ZozaRiza.h"

#include <cstdint>
#include <functional>
#include <string>

class TRVEditRVData;

using TRVEditorOptions = std::uint16_t;
constexpr TRVEditorOptions rvoClearTagOnStyleApp = 1 << 0;
constexpr TRVEditorOptions rvoCtrlJumps = 1 << 1;
constexpr TRVEditorOptions rvoDoNotWantReturns = 1 << 2;
constexpr TRVEditorOptions rvoDoNotWantShiftReturns = 1 << 3;
constexpr TRVEditorOptions rvoWantTabs = 1 << 4;
constexpr TRVEditorOptions rvoAutoSwitchLang = 1 << 5;
constexpr TRVEditorOptions rvoHideReadOnlyCaret = 1 << 6;
constexpr TRVEditorOptions rvoNoImageResize = 1 << 7;
constexpr TRVEditorOptions rvoNoCaretHighlightJumps = 1 << 8;

using TRVDragDropFormats = std::uint8_t;
constexpr TRVDragDropFormats rvddRVF = 1 << 0;
constexpr TRVDragDropFormats rvddRTF = 1 << 1;
constexpr TRVDragDropFormats rvddText = 1 << 2;
constexpr TRVDragDropFormats rvddUnicodeText = 1 << 3;
constexpr TRVDragDropFormats rvddBitmap = 1 << 4;
constexpr TRVDragDropFormats rvddMetafile = 1 << 5;
constexpr TRVDragDropFormats rvddURL = 1 << 6;
constexpr TRVDragDropFormats rvddFiles = 1 << 7;

enum TRVGetOutDirection { rvdLeft, rvdUp, rvdRight, rvdDown, rvdTop, rvdBottom };

// The conversion a style operation applies to every style of its range: the style number, the
// user value and whether the style is applied to existing text; returns the new number.
using TRVStyleConversionProc = std::function<int(int styleNo, int userData, bool appliedToText)>;

class TCustomZozaRizaEdit : public TCustomZozaRiza {
    Q_OBJECT
public:
    explicit TCustomZozaRizaEdit(QWidget* parent = nullptr);
    ~TCustomZozaRizaEdit() override;

    // --- settings ---
    bool Modified = false;
    TRVEditorOptions EditorOptions = rvoCtrlJumps | rvoWantTabs;
    TRVDragDropFormats AcceptDragDropFormats = 191;
    // Blink period of the custom caret in ms; 0 or less: no blinking timer.
    int CustomCaretInterval = 0;
    // The conversion of the style operation in progress; empty otherwise.
    TRVStyleConversionProc ConversionHandler;

    // --- events (Sender is always the root editor) ---
    std::function<void(TCustomZozaRizaEdit&)> OnChange;
    std::function<void(TCustomZozaRizaEdit&, bool& canEdit)> OnChanging;
    std::function<void(TCustomZozaRizaEdit&)> OnCaretMove;
    std::function<void(TCustomZozaRizaEdit&)> OnCurParaStyleChanged;
    std::function<void(TCustomZozaRizaEdit&)> OnCurTextStyleChanged;
    std::function<void(TCustomZozaRizaEdit&, int styleNo, int userData, bool appliedToText, int& newStyleNo)>
        OnStyleConversion;
    std::function<void(TCustomZozaRizaEdit&, int styleNo, int userData, bool appliedToText, int& newStyleNo)>
        OnParaStyleConversion;
    std::function<void(TCustomZozaRizaEdit&, TRVGetOutDirection direction)> OnCaretGetOut;
    std::function<void(TCustomZozaRizaEdit&, const std::string& oldText, TCustomRVData* rvData, int itemNo,
        TRVTag& newTag, int& newStyleNo)>
        OnItemTextEdit;

    // The document.
    TRVEditRVData& EditData();

    // --- the chain of editors ---
    // The editor that holds the caret: this one, or down the open cell editors.
    TCustomZozaRizaEdit* GetInnermostEditor();
    // The editor of the absolute root document; events are fired with it as Sender.
    TCustomZozaRizaEdit* GetRootEditor();
    // The open cell editor of this editor when it is an editor; nullptr otherwise.
    TCustomZozaRizaEdit* InplaceEditEditor();

    // --- the edit protocol ---
    // Refused (with the document's beep) when read-only, without a style sheet, while an item
    // holds the mouse (unless fromOutside) or when OnChanging refuses.
    virtual bool BeforeChange(bool fromOutside);
    bool CanChange() { return BeforeChange(true); }
    // The start of an insertion: selection deleted as part of one insert action in group mode.
    bool BeginEditing();
    void EndEditing();
    void Change();
    virtual void DoChange(bool clearRedo);
    virtual void DoCurParaStyleChanged();
    virtual void DoCurTextStyleChanged();
    void DoCaretMove();
    virtual void SelectionChanged() { }

    // --- read-only ---
    virtual void SetReadOnly(bool value);
    virtual bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnlyQuietly(bool value) { m_readOnly = value; }

    // --- undo and redo ---
    int GetUndoLimit() const;
    void SetUndoLimit(int value);
    // The kind of the last undo (redo) action; 0 when nothing can be undone.
    TRVUndoKind CanUndo();
    TRVUndoKind CanRedo();
    virtual void Undo();
    virtual void Redo();
    void BeginUndoGroup(TRVUndoKind kind);
    void SetUndoGroupMode(bool on);
    void ClearUndo();
    // Closes the open cell editor, then undoes (redoes); what the posted messages of the
    // platform did.
    void UndoAfterClosingCellEditor();
    void RedoAfterClosingCellEditor();

    // --- current styles ---
    int GetCurParaStyleNo();
    // Resolved for the current paragraph style.
    int GetCurTextStyleNo();
    int GetRawCurTextStyleNo();
    void SetCurParaStyleNo(int value);
    void SetCurTextStyleNo(int value);
    // When the current text style is not Unicode and DefUnicodeStyle is a valid style, it
    // becomes the current text style.
    void SwitchToDefUnicodeStyle();

    // --- edit operations ---
    virtual void DeleteSelection();
    bool InsertItem(const std::string& name, std::unique_ptr<TCustomRVItemInfo> item);
    void InsertText(const std::string& text, bool caretBefore = false);
    void InsertTextW(const std::u16string& text, bool caretBefore = false);
    void InsertRawUnicodeText(const std::string& rawUnicode);
    void InsertPageBreak();
    void RemoveCurrentPageBreak();
    void ApplyParaStyle(int paraNo);
    void ApplyParaStyleConversion(int userData);
    void ApplyTextStyle(int styleNo);
    void ApplyStyleConversion(int userData);
    void ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom);
    void RemoveLists();
    void ChangeListLevels(int step);
    bool SetItemTextUndoable(int itemNo, const std::string& text);
    void SetItemTagUndoable(int itemNo, const TRVTag& tag);
    void SetItemExtraIntPropertyUndoable(int itemNo, int property, int value, bool reformat);
    void SetItemExtraStrPropertyUndoable(int itemNo, int property, const std::string& value, bool notify);

    // --- queries ---
    int GetCurItemNo();
    int GetOffsetInCurItem();

protected:
    // The window keeps its vertical bar, disabled when nothing can be scrolled.
    void CreateWnd() override;
    // The system caret, inverted over the picture when it is this editor's and shown.
    void PaintOverlay(QPainter& painter, const QRect& rect) override;

private:
    void UndoOrRedo(bool redo);

    bool m_readOnly = false;
};

// The editor as forms use it.
class TZozaRizaEdit : public TCustomZozaRizaEdit {
    Q_OBJECT
public:
    explicit TZozaRizaEdit(QWidget* parent = nullptr);
};
