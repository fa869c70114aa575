// The formatted document: an item list laid out for a width on a canvas as lines of drawing
// pieces, with hyperlink areas, the selection anchors and the font caches of a formatting run.
// Layout is split over CRVFData_<Role>.cpp files behind this header: the document and Format
// (CRVFData.cpp), line filling (_Fill), line finishing (_Finish), lookups (_Lookup), partial
// reformatting (_Partial), minimal widths and controls (_MinWidth) and font caches (_FontCache).
#pragma once

#include "richtext/core/CRVData.h"
#include "richtext/layout/DLines.h"

#include <cstdint>
#include <memory>

namespace qv {
class Canvas;
}

class TCustomRVFormattedData;

// One hyperlink area: the rectangle of a piece of a hyperlink item, in root-document coordinates
// once the document is formatted.
class TRVJumpInfo {
public:
    TCustomRVFormattedData* RVData = nullptr; // not owned
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Id = 0;
    int DrawItemNo = -1;
    TCursor Cursor = crJump;
};

// The metrics of one text style as a formatting run selected it.
class TRVFontInfoCacheItem {
public:
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    // Where the font is selected: the item's own canvas (fast cache) or the formatting canvas.
    qv::Canvas* Canvas = nullptr;
    qv::TTextMetric TextMetric;
    int SubSuperSize = 0;
    const TFontInfo* FontInfo = nullptr;
    // Baseline raise: the sub/superscript offset plus the style's VShift percent of tmHeight.
    int Raise = 0;
    int HyphenHeight = 0;
    int HyphenWidth = 0;
    std::unique_ptr<qv::Canvas> OwnCanvas;
};

// Per-text-style metrics for one formatting run: one entry per text style of the style sheet,
// made when first asked. Owns its items; refers to the canvases, style sheet and owner.
class TRVFontInfoCache : public TRVList<TRVFontInfoCacheItem> {
public:
    TRVFontInfoCache(TCustomRVData* owner, bool customResolution, qv::Canvas* refCanvas, qv::Canvas& formatCanvas,
        TRVStyle& style);
    ~TRVFontInfoCache() override;

    qv::Canvas* FormatCanvas;
    qv::Canvas* RefCanvas;
    TRVStyle* Style;
    bool CustomResolution;
    // The document the cache was made for; ReleaseFontCache frees only its own cache.
    TCustomRVData* Owner;
    TRVBiDiMode CurBiDiMode = rvbdUnspecified;
    // The style whose font was selected last; line filling sets it before asking for another.
    int LastStyle = -1;

    // The item of a text style; a style number outside the style sheet gets the style sheet's
    // invalid style.
    virtual TRVFontInfoCacheItem& GetItem(int styleNo) = 0;

protected:
    // The item of a style made so far (the invalid style's for a number outside the list);
    // nullptr when none.
    TRVFontInfoCacheItem* Find(int styleNo) const;
    TRVFontInfoCacheItem& Store(int styleNo, std::unique_ptr<TRVFontInfoCacheItem> item);
    // Sub/superscript size and raise of the style, with its full-size font selected on canvas;
    // false for a normal style (raise 0).
    bool SetupSubSuperScript(TRVFontInfoCacheItem& item, qv::Canvas& canvas);
    // Metrics, VShift raise and hyphen extent of the font now selected on the item's canvas.
    void ReadMetrics(TRVFontInfoCacheItem& item);
    void ApplyStyle(qv::Canvas& canvas, int styleNo, const int* scriptHeight, bool fullSize);

private:
    std::unique_ptr<TRVFontInfoCacheItem> m_invalidItem;
};

// One canvas per text style: switching styles costs nothing.
class TRVFontInfoCacheFast : public TRVFontInfoCache {
public:
    using TRVFontInfoCache::TRVFontInfoCache;
    TRVFontInfoCacheItem& GetItem(int styleNo) override;
};

// The formatting canvas itself, with the font selected again whenever the style changes.
class TRVFontInfoCacheLowResource : public TRVFontInfoCache {
public:
    using TRVFontInfoCache::TRVFontInfoCache;
    TRVFontInfoCacheItem& GetItem(int styleNo) override;
};

// The state of one line-filling run; all lengths in device pixels. Running positions are summed
// in 64 bits and clamped when stored in pieces.
struct TRVLineFillState {
    // Where the next piece goes, relative to LineLeft.
    std::int64_t X = 0;
    // Baseline of the current line; before the first line, the top of the area.
    std::int64_t Y = 0;
    // Depth below the baseline of the current line (plus the spacing for the next line once the
    // line is complete).
    std::int64_t Descent = 0;
    std::int64_t Ascent = 0;
    // The next line starts after a paragraph start or a line break, not after a wrap.
    bool AfterHardBreak = true;
    int AvailableWidth = -1;
    int LineLeft = 0;
    // Where in DrawItems the next piece goes.
    int PieceIndex = 0;
    int TextRaise = 0;
    int TabIndent = 0;
    int RightIndent = 0;
    // Text style whose font is selected; -1 when none or when an item changed the font.
    int CurTextStyle = -1;
    int ParaFirstItem = -1;
    // Characters on the current line; a non-text item counts one.
    int LineChars = 0;
    // Maximal line length in characters; 0 or less: no limit.
    int MaxLength = 0;
    bool ItemFlag1 = false;
    bool ItemFlag2 = false;
    // No line has been started yet; the first finishing call only clears it.
    bool FirstLine = true;
    bool HasAbsItems = false;
    // Piece of a right or centre tab whose width is still open; -1 none.
    int PendingTab = -1;
    std::uint8_t PendingTabAlign = 0;
    int PendingTabPos = 0;
    // The blank at the last break was not placed.
    bool BlankSkipped = false;
    TRVFontInfoCache* FontCache = nullptr;
    // Where the current line started (the top its first piece got).
    std::int64_t LineTop = 0;
    qv::Canvas* Canvas = nullptr;
    qv::TTextMetric Metrics;
    bool WordWrap = true;
};

// Pending right and centre tabs.
constexpr std::uint8_t rvPendingTabRight = 1;
constexpr std::uint8_t rvPendingTabCenter = 2;

// Modes of FindDrawItemByY.
constexpr int rvfdiLineBack = 1;
constexpr int rvfdiLastLine = 3;

// Checkpoint events: when a checkpoint comes into view, or as the start of a section.
enum TCPEventKind { cpeNone, cpeAsSectionStart, cpeWhenVisible };

// A document with its layout. Abstract: where the document is shown (margins, client size,
// scroll offsets, canvas, events) is answered by a subclass through the virtual operations
// below; a document without a control answers the forwarded questions itself.
class TCustomRVFormattedData : public TCustomRVData {
public:
    explicit TCustomRVFormattedData(bool shareItems = false);
    ~TCustomRVFormattedData() override;

    // --- fields ---
    // Checkpoint last reported by CheckCheckpointVisibility.
    TRVCPInfo* LastRaisedCP = nullptr;
    // Item whose origin GetItemOrigin computed last.
    TCustomRVItemInfo* CachedItem = nullptr;
    TRVList<TRVJumpInfo> Jumps;
    int NextJumpNo = 0;
    // Last item covered by a finished format; -1 when none.
    int LastFormattedItem = -1;
    int HoveredJumpNo = -1;
    // Piece under the mouse; also GetItemOrigin's piece cache.
    int DrawItemUnderMouse = -1;
    TCustomRVFormattedData* HoveredJumpDocument = nullptr;
    int PressedJumpNo = -1;
    // Item holding a selection of its own (a table with selected cells).
    TCustomRVItemInfo* PartialSelectedItem = nullptr;
    // True while Format sets the scroll area; a Format arriving meanwhile only clears it.
    bool SettingAreaSize = false;
    int PressedDrawItem = -1;
    // Item at the caret, painted in the current-item colour.
    TCustomRVItemInfo* CurrentItem = nullptr;
    // Formatted width without margins; -1 before the first format.
    int DocumentWidth = -1;
    // Formatted height with margins.
    int DocumentHeight = 0;
    // Width lines wrap to; -1 before the first format.
    int TextWidth = -1;
    int FocusedItem = -1;
    TRVDrawLines DrawItems;
    // Selection anchor (start) and moving end, as piece positions; -1: nothing selected.
    int SelStartNo = -1;
    int SelEndNo = -1;
    int SelStartOffs = 0;
    int SelEndOffs = 0;

    // --- virtual operations answered by the document's place ---
    // The canvas to format on, given this document's canvas: the root's answer; a root without
    // a control formats on the canvas given.
    virtual qv::Canvas* GetFormatCanvasEx(qv::Canvas* canvas);
    // Screen and device resolutions for a canvas.
    virtual void GetScaleInfo(qv::Canvas& canvas, TRVScreenAndDevice& sad);
    // List number and level of an aborted first paragraph; false (-1, -1) here.
    virtual bool GetFirstParaListInfo(int& listNo, int& level);
    // Vertical shift of the whole document inside its area; 0 here.
    virtual int GetVShift() { return 0; }
    // Frees pieces and hyperlink areas and forgets everything that refers to them.
    virtual void ResetFormatting();
    // This document's top-left corner in root coordinates; (0, 0) here.
    virtual void GetOrigin(int& x, int& y);
    virtual int GetAreaWidth() = 0;
    virtual int GetAreaHeight() = 0;
    virtual int GetLeftMargin() = 0;
    virtual int GetRightMargin() = 0;
    virtual int GetTopMargin() = 0;
    virtual int GetBottomMargin() = 0;
    virtual int GetMinTextWidth() = 0;
    virtual int GetMaxTextWidth() = 0;
    // Client width and height of the place the document is shown in.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void SetDocumentAreaSize(int width, int height, bool updateH) = 0;
    virtual void AdjustVScrollUnits() = 0;
    // Scroll offsets; 0 here.
    virtual int GetHOffs() { return 0; }
    virtual int GetVOffs() { return 0; }
    virtual void ScrollTo(int y, bool redraw) = 0;
    virtual void HScrollTo(int x) = 0;
    virtual int GetVSmallStep() = 0;
    // The root document's canvas; nullptr for a root without one.
    virtual qv::Canvas* GetCanvas();
    // Lays the document out; see CRVFData.cpp. Never re-entered: returns at once while a
    // format runs, while the scroll area is set, and at depth 2.
    virtual void Format(bool keepPosition, bool reformatAll, bool noScroll, int depth, qv::Canvas* canvas,
        bool onlyTail, bool itemFlag1, bool itemFlag2);

    // --- dynamic operations ---
    // Told the item range after every complete or partial format.
    virtual void ItemsFormatted(int, int, bool) { }
    // Told at the end of a complete format.
    virtual void AfterFormat() { }
    // Told before a piece is repainted because its position changed.
    virtual void PositionChanged() { }
    virtual void CreateFontCache(qv::Canvas&) { }
    // Clears the reference, freeing the cache when it was made for this document.
    virtual void ReleaseFontCache(TRVFontInfoCache*& cache);
    // The font cache for a formatting run of rvData: the absolute root's answer. A root without
    // a control makes a new cache owned by rvData (the kind by rvoFastFormatting on an NT-family
    // system); nullptr without a style sheet.
    virtual TRVFontInfoCache* GetFontCache(qv::Canvas& canvas, TCustomRVFormattedData* rvData);
    bool AnimationAllowed() override;
    virtual void ResetAnimators();
    // Told by PlaceControls on the absolute root after the controls of rvData moved.
    virtual void ControlsPlaced(TCustomRVFormattedData*) { }
    // The control suspends and resumes the alignment of its child controls around PlaceControls
    // (the root's answer; nothing for a document without a control).
    virtual void DisableControlAlign();
    virtual void EnableControlAlign();
    // Repaint requests to the control that shows the document; nothing without one.
    virtual void InvalidateParentControlRect(const qv::TRect& rect);
    virtual void UpdateParentControl();
    // Event questions, passed to the absolute root; a root without a control has no handlers.
    virtual void DoSelect();
    virtual void DoRVMouseMove(int id);
    virtual bool HasOnCheckpointVisible();
    virtual TCPEventKind GetCPEventKind();
    virtual void DoCheckpointVisible(TRVCPInfo* checkpoint);
    // Clears the partial selection of an item (except the one given).
    virtual void DeselectPartialSelectedItem(TCustomRVItemInfo* except);
    // Item of the first and of the last piece in view; -1 with no pieces.
    virtual int GetFirstVisibleItem();
    virtual int GetLastVisibleItem();

    // --- overrides of the item list ---
    bool IsFormatted() const override { return true; }
    void FreeItem(std::unique_ptr<TCustomRVItemInfo> item, bool clearing) override;
    void Clear() override;

    // --- formatting ---
    // GetFormatCanvasEx(GetCanvas()) of the root document.
    qv::Canvas* GetFormatCanvas();
    // Format with ReformatAll on the format canvas; the flag is the first item flag.
    void FormatFromScratch(bool itemFlag1);
    // 1 for a text piece, 0 for any other; Length + 1 for text, 1 otherwise.
    int GetOffsBeforeDrawItem(int drawItemNo);
    int GetOffsAfterDrawItem(int drawItemNo);
    // Changes the width of one piece and keeps its line aligned.
    void ChangeDrawItemWidth(int drawItemNo, int newWidth);

    // --- pieces and items ---
    // The piece position of an item position; -1 for item -1. A position on the border of two
    // pieces of an item is the end of the earlier one; right after a blank a wrap swallowed, the
    // start of the later one.
    void ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawItemOffs);
    // The item position of a piece position; item -1 for piece -1 or beyond the list.
    void DrawItemToItem(int drawItemNo, int drawItemOffs, int& itemNo, int& itemOffs);
    // The item's first piece: the piece the item remembers when it still is, else found by
    // binary search (and remembered again); -1 for item -1 or an item without pieces.
    int ItemToFirstDrawItem(int itemNo);
    // The same by search alone; -1 when the item has no piece.
    int FindFirstDrawItemOfItem(int itemNo);
    // The pieces of the screen line that holds a piece.
    void GetLineDrawItems(int drawItemNo, int& first, int& last);
    // A piece by y: 0 without pieces or above the first; mode rvfdiLineBack: the last piece of
    // the line two lines above; mode rvfdiLastLine: the first piece from the found one on whose
    // Top is at or below y (the last piece below the last line).
    int FindDrawItemByY(int y, int mode);
    int GetFirstPaintDrawItem(int y) { return FindDrawItemByY(y, rvfdiLineBack); }
    // The piece whose rectangle (right and bottom edges excluded) holds the point; -1 for none.
    int GetDrawItemAtPoint(int x, int y);
    // Repaints one piece grown by inflate on every side.
    void InvalidateDrawItem(int drawItemNo, int inflate);
    // Left and top of the item's first piece (cached by item); false without a piece.
    bool GetItemOrigin(TCustomRVItemInfo* item, int& left, int& top);
    void ForgetCachedItem(const TCustomRVItemInfo* item);
    // The pieces to make again around an edit: from the paragraph before the one of first to
    // the paragraph after the one of last.
    void GetParaDrawItemRange(int firstDrawItemNo, int lastDrawItemNo, int& from, int& to);
    // Reports the checkpoint that scrolling brought into view (by the checkpoint event kind).
    void CheckCheckpointVisibility();

    // --- selection, as far as formatting keeps it ---
    void GetDrawItemSelectionBounds(int& startNo, int& endNo, int& startOffs, int& endOffs, bool normalize);
    void GetItemSelectionBounds(int& startItemNo, int& endItemNo, int& startItemOffs, int& endItemOffs,
        bool normalize);
    // Converts both item positions into the anchor and the moving end; nothing else.
    void StoreSelectionBounds(int startItemNo, int endItemNo, int startItemOffs, int endItemOffs);
    // Drops the selection (anchors -1/0), the focus and the partial selection except `except`;
    // with raiseEvent DoSelect. Nothing when called while it runs.
    void Deselect(TCustomRVItemInfo* except, bool raiseEvent);

    // --- partial reformatting ---
    // Widens a piece range to whole lines and lays it out again; itemDelta items were inserted
    // (positive) or deleted (negative) inside it.
    void ReformatChangedParas(int firstDrawItemNo, int lastDrawItemNo, bool updateNow, int itemDelta);
    void FormatParas(int firstDrawItemNo, int lastDrawItemNo, bool updateNow, bool itemFlag1, int itemDelta);

    // --- minimal widths and embedded controls ---
    // Widths in screen pixels, or device pixels with a resolution record; text is measured on
    // the canvas given, else on the format canvas.
    int CalculateMinDocWidth(int firstItemNo, const TRVScreenAndDevice* sad, qv::Canvas* canvas);
    int GetMinWidthOfItemRange(int firstItemNo, int lastItemNo, qv::Canvas* canvas, const TRVScreenAndDevice* sad,
        int& paraStart);
    int GetMinWidthOfItemRange(int firstItemNo, int lastItemNo);
    int CalculateParaMinWidth(int itemNo);
    int CalculateParaMinWidthOnFormatCanvas(int itemNo);
    // Items a .. b where the lines of a and b count only partly; 0 when b < a.
    int GetMinWidthOfPartialRange(int a, int b);
    // Moves embedded controls to their pieces (not while printing or while bit 9 of State is set).
    void PlaceControls();

protected:
    // --- line filling ---
    void FillLine(const TRVRawByteString* displayText, const TRVRawByteString* storedText, TRVLineFillState& state,
        TRVScreenAndDevice& sad, qv::Canvas& canvas, int itemNo, int count, int offset);
    void FillLineByWords(int itemNo, qv::Canvas& canvas, TRVLineFillState& state, TRVScreenAndDevice& sad);
    // Lays out one item as Format and partial reformatting do (paragraph start, text whole or
    // word by word, non-text items).
    void FillItem(int itemNo, qv::Canvas& canvas, TRVLineFillState& state, TRVScreenAndDevice& sad);
    // Completes the line and starts the next; returns the line spacing to add to Y.
    int NewLine(int itemNo, bool wrapping, TRVLineFillState& state, TRVScreenAndDevice& sad);
    void RaiseLine(std::int64_t ascent, TRVLineFillState& state);
    void CompletePendingTab(TRVLineFillState& state);
    void GetLineIndents(int itemNo, bool afterHardBreak, int& tabIndent, int& rightIndent, int& leftIndent,
        int& paraFirstItem);
    // Finishes the line ending with piece pieceCount - 1; returns the spacing below it.
    int FinishLine(const TRVScreenAndDevice& sad, int rightLimit, bool& firstLine, bool hasAbsItems,
        bool paraEnd, int pieceCount);
    // Lays out the items first .. last into DrawItems at state.PieceIndex and finishes the last
    // line as a paragraph end; returns the last line's spacing.
    int FillItems(int first, int last, TRVLineFillState& state, TRVScreenAndDevice& sad, qv::Canvas& canvas,
        bool paraEnd);
    // Fills the line-filling state for a run on canvas.
    void InitLineFillState(TRVLineFillState& state, bool itemFlag1, bool itemFlag2);

private:
    struct TextRun;
    // The item continues the line of the item before it; an item after one that takes a whole
    // line never does, whatever its options say.
    bool ContinuesPara(int itemNo);
    // The item starts a paragraph: it neither continues one nor follows a line break.
    bool StartsPara(int itemNo);
    const TParaInfo& ParaStyleOf(int itemNo);
    // Where the line that ends with a piece ends: the bottom (Top + Height + SpacingBelow) of its
    // lowest piece and what the line reaches below it, at least the top margin.
    int LineEnd(int lastDrawItemNo);
    // Finishes the line being filled and records its end on its last piece; returns the spacing.
    int FinishCurrentLine(TRVLineFillState& state, const TRVScreenAndDevice& sad, bool paraEnd);
    // Drops the hyperlink areas of the pieces from a piece on.
    void RemoveJumpsFrom(int drawItemNo);
    void FillTextItem(const TRVRawByteString& displayText, const TRVRawByteString& storedText,
        TRVLineFillState& state, TRVScreenAndDevice& sad, int itemNo, int count, int offset);
    void FillNonTextItem(TRVLineFillState& state, TRVScreenAndDevice& sad, qv::Canvas& canvas, int itemNo);
    void FillFullLineItem(TRVLineFillState& state, TRVScreenAndDevice& sad, qv::Canvas& canvas, int itemNo);
    // Selects a text style's font for measuring (itemNo: the item whose paragraph gives the BiDi
    // mode, -1 for none).
    void SelectStyle(int styleNo, int itemNo, TRVLineFillState& state, TRVScreenAndDevice& sad);
    TRVRawByteString DisplayTextOf(int itemNo);
    int MeasurePieceText(int drawItemNo, TRVLineFillState& state, TRVScreenAndDevice& sad);
    // How many of the remaining characters from pos fit the room.
    int FitChars(const TextRun& run, int pos, int remaining, int room, TRVLineFillState& state, int itemNo,
        bool wraps);
    int FitCharsExtent(const TextRun& run, int pos, int n, int room, int itemNo);
    // The boundary at the end of the character cluster that a boundary falls in (UTF-16 items on
    // NT-family systems; the boundary itself otherwise).
    int ClusterEnd(int itemNo, int boundary);
    void AddJump(int drawItemNo, const TRVDrawLineInfo& piece, int id, TCursor cursor);
    std::unique_ptr<TRVDrawLineInfo> NewPiece(TCustomRVItemInfo& item, const TRVScreenAndDevice& sad);
    void Justify(int firstDrawItemNo, int lastDrawItemNo, int amount);
    int PlaceAbsoluteItems(int firstDrawItemNo, int lastDrawItemNo);
    void ReorderBiDi(int firstDrawItemNo, int lastDrawItemNo, TRVBiDiMode mode, const TParaInfo& para,
        const TRVScreenAndDevice& sad);
    void ShiftRtlFirstLine(int firstDrawItemNo, int lastDrawItemNo, const TParaInfo& para,
        const TRVScreenAndDevice& sad);
    void SetJumpCoords(int fromJump);
    void ReformatRange(int firstDrawItemNo, int lastDrawItemNo, bool itemFlag1, int itemDelta, qv::TRect& changed,
        int& firstItem, int& lastItem);
    int GetLineMinWidth(int itemNo, int& paraStart, qv::Canvas* canvas, const TRVScreenAndDevice* sad);
    int GetLineIndentMin(int lineStartItemNo, int& paraStart);
    int ItemMinWidth(int itemNo, qv::Canvas* canvas, const TRVScreenAndDevice* sad);
    int TextWidthOfItem(int itemNo, qv::Canvas& canvas);
    // The minimal width of items from .. to of the line that starts with lineStart (the whole
    // line when it cannot wrap).
    int LineRangeMinWidth(int lineStart, int from, int to, int& paraStart, qv::Canvas* canvas,
        const TRVScreenAndDevice* sad);
    bool IsDrawItemParaStartForRange(int drawItemNo);
    bool PieceHoldsControls(TCustomRVItemInfo& item);
    // The first piece of an item object (its remembered piece when still right); -1 for none.
    int FirstPieceOf(const TCustomRVItemInfo* item);
    void ReportCheckpoint(TRVCPInfo* checkpoint);
    int CheckpointY(TRVCPInfo* checkpoint, bool& hasPiece);
    TCustomRVFormattedData* AbsoluteRoot();

    // A font cache made for this document by a root without a control.
    std::unique_ptr<TRVFontInfoCache> m_madeFontCache;
};
