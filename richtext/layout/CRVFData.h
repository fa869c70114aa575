// The formatted document: an item list laid out for a width on a canvas as lines of drawing
// pieces, with hyperlink areas, the selection anchors and the font caches of a formatting run.
// Layout is split over CRVFData_<Role>.cpp files behind this header: the document and Format
// (CRVFData.cpp), line filling (_Fill), line finishing (_Finish), lookups (_Lookup), partial
// reformatting (_Partial), minimal widths and controls (_MinWidth) and font caches (_FontCache).
#pragma once

#include "richtext/core/CRVData.h"
#include "richtext/core/DLines.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {
class Canvas;
class ClipboardGuard;
}

class TCustomRVFormattedData;
class TRVBackground;
class TRVAnimator;
namespace qv {
class Bitmap;
}

// The number of the library's own clipboard format, "ZozaRiza Format": RVF after its 32-bit
// little-endian length.
unsigned RVClipboardFormat();
// The number of "Rich Text Format".
unsigned RVRTFClipboardFormat();

class TRVDropSource;
class QWidget;

// Where the drop caret of a drag over an editor stands, in the coordinates of RVData (nullptr:
// no caret is shown).
class TRVDragDropCaretInfo {
public:
    int X = 0;
    int Y = 0;
    int Height = 0;
    int ItemNo = -1;
    int ItemOffs = 0;
    TCustomRVFormattedData* RVData = nullptr;
};

// The 8-bit form of UTF-16 text (raw bytes) in a code page, converted character by character:
// unitOf receives the 0-based UTF-16 offset each byte came from and the text's length in units at
// the end; lost (when given) marks the bytes of characters the code page lacks (written "?").
std::string RVNarrowUnicode(const TRVRawByteString& raw, TRVCodePage codePage, std::vector<int>& unitOf,
    std::vector<bool>* lost);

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
    // The formatting canvas, which items other than text are measured on (Canvas may be the fast
    // cache's canvas of a text style, whose font stays selected in it).
    qv::Canvas* ItemCanvas = nullptr;
    qv::TTextMetric Metrics;
    bool WordWrap = true;
    // The last item of a word running over several items that was measured ahead and fits the
    // current line; the items of the word before it are not measured ahead again. -1: none.
    int WordFitsThrough = -1;
    // The bidirectional levels of the paragraph being filled (see PrepareBiDiLevels): the items
    // BiDiParaFirst .. BiDiParaLast (-1 while none is known), where each item's units start in
    // BiDiUnitLevels (one value more than it has items), the level of each unit, empty when the
    // paragraph is not put in visual order, and its paragraph level.
    int BiDiParaFirst = -1;
    int BiDiParaLast = -1;
    std::vector<int> BiDiItemStarts;
    std::vector<std::uint8_t> BiDiUnitLevels;
    std::uint8_t BiDiBase = 0;
    // The BiDiLevel that the pieces made now get.
    std::uint8_t PieceLevel = RVNoBiDiLevel;
};

// Pending right and centre tabs.
constexpr std::uint8_t rvPendingTabRight = 1;
constexpr std::uint8_t rvPendingTabCenter = 2;

// Modes of FindDrawItemByY.
constexpr int rvfdiLineBack = 1;
constexpr int rvfdiLastLine = 3;

// The guide that a table draws over the document while a column or row border is dragged,
// in an inverting pen mode so that drawing it twice at the same place erases it. `object` is the
// table item that installed it; flags is 0. Returns the client rectangle it drew into.
using TRVXorDrawingProc = qv::TRect (*)(void* object, TCustomRVFormattedData& rvData, int flags, int x, int y);

// Where a printed page begins: an item position, or a value of an item split over pages
// (ExtraData >= 0) that the item turns into a vertical offset inside itself.
class TRVSoftPageBreakInfo {
public:
    int ItemNo = 0;
    int Offset = 0;
    int ExtraData = -1;
};

// Page starts in page order, so ordered by item and offset; owns its entries.
class TRVSoftPageBreakList : public TRVList<TRVSoftPageBreakInfo> {
public:
    // The first entry whose item is itemNo or later; Count() when none.
    int FindFirstAtOrAfter(int itemNo) const;
};

// The pages of a paginated document as the viewer reads them to show soft page breaks. The
// printable documents implement it.
class TRVPageStarts {
public:
    virtual ~TRVPageStarts() = default;
    virtual int GetPageCount() = 0;
    // A page that begins inside a part of an item split over pages; that part records the break
    // in the shown document itself (RecordPageStartInPart).
    virtual bool PageStartsInPart(int pageNo) = 0;
    virtual void RecordPageStartInPart(int pageNo, TCustomRVFormattedData& shown) = 0;
    virtual void GetPageStartPosition(int pageNo, int& itemNo, int& offset, int& extraData) = 0;
};

// Checkpoint events: when a checkpoint comes into view, or as the start of a section.
enum TCPEventKind { cpeNone, cpeAsSectionStart, cpeWhenVisible };

// The press of a mouse selection by words or paragraphs: where it was, the word it hit and the
// word the moving end is in, so that the moving end can snap to word edges.
class TRVSelectingInfo {
public:
    int StartOffs = 0;
    int EndOffs = 0;
    int StartWordStart = 0;
    int StartWordEnd = 0;
    int EndWordStart = -1;
    int EndWordEnd = -1;
    int StartNo = -1;
    int EndNo = -1;
    // 0 the moving end is in the press word; 1 it left it (the anchor is on the word's far edge);
    // 2 it came back (the anchor is back at the press) or the press hit no word; 3 paragraphs.
    std::uint8_t StartWordState = 0;
    // 0 snapping to word edges; 2 the current word is selected by characters; 3 paragraphs.
    std::uint8_t EndWordState = 0;

    void Init(std::uint8_t state);
    bool IsInStartWord(int no, int offs) const;
    bool IsBeforeStartWord(int no, int offs) const;
    bool IsAfterStartWord(int no, int offs) const;
    // The piece number is not compared.
    bool IsSameEndWord(int no, int wordStart, int wordEnd) const;
    // The pointer moved back toward the anchor.
    bool IsReturningInEndWord(int no, int offs) const;
};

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
    // How many formats of the whole document have begun: one that holds piece numbers across
    // other work sees by a change that they name pieces of another layout.
    unsigned WholeFormats = 0;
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
    // Makes the hyperlink areas of the pieces again, numbered as formatting numbers them (an
    // editor switches hyperlinks on without formatting).
    void RebuildJumps();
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
    // The first piece of an item object of this document (its remembered piece when still right,
    // else found through its index); -1 when it has none.
    int ItemObjectToFirstDrawItem(const TCustomRVItemInfo* item) { return FirstPieceOf(item); }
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
    virtual void Deselect(TCustomRVItemInfo* except, bool raiseEvent);

    // --- partial reformatting ---
    // Widens a piece range to whole lines and lays it out again; itemDelta items were inserted
    // (positive) or deleted (negative) inside it.
    void ReformatChangedParas(int firstDrawItemNo, int lastDrawItemNo, bool updateNow, int itemDelta);
    void FormatParas(int firstDrawItemNo, int lastDrawItemNo, bool updateNow, bool itemFlag1, int itemDelta);

    // --- minimal widths and embedded controls ---
    // Widths in screen pixels, or device pixels with a resolution record; text is measured on
    // the canvas given, else on the format canvas.
    int CalculateMinDocWidth(int firstItemNo, const TRVScreenAndDevice* sad, qv::Canvas* canvas);
    // The document width a full format gives now: the client width less the margins, or the
    // widest line's minimum, or the minimal text width, whichever is widest. A partial
    // reformat keeps DocumentWidth; where this differs from it, the lines need a full format.
    int WidthOfAFullFormat();
    int GetMinWidthOfItemRange(int firstItemNo, int lastItemNo, qv::Canvas* canvas, const TRVScreenAndDevice* sad,
        int& paraStart);
    int GetMinWidthOfItemRange(int firstItemNo, int lastItemNo);
    int CalculateParaMinWidth(int itemNo);
    int CalculateParaMinWidthOnFormatCanvas(int itemNo);
    // Items a .. b where the lines of a and b count only partly; 0 when b < a.
    int GetMinWidthOfPartialRange(int a, int b);
    // Moves embedded controls to their pieces (not while printing or while bit 9 of State is set).
    void PlaceControls();

    // --- painting ---
    // Draws the part of the document that crosses clipRect (client coordinates of the document
    // area) on a canvas whose origin is clipRect's top-left corner: paragraph backgrounds and
    // borders, text backgrounds, soft and hard page breaks, checkpoints, the items with their
    // selection, hover and focus, paragraph marks, word painters and the resizer hook; not the
    // document background. strictTop leaves out lines that begin above the clip, strictBottom
    // pieces that reach below it; preview measures partial runs on the format canvas; printing
    // draws items that print through a bitmap that way. Exceptions of items and of the style
    // sheet pass to the caller.
    void PaintTo(qv::Canvas& canvas, const qv::TRect& clipRect, bool strictTop, bool strictBottom, bool preview,
        bool printing, int extraXShift, int extraYShift);
    // The background object (GetBackground) draws rect at the scroll position plus the origin,
    // over the document colour; the colour alone without one.
    virtual void PaintBackground(qv::Canvas& canvas, const qv::TRect& rect);
    // The background picture and its placement; nullptr: the document colour only.
    virtual TRVBackground* GetBackground() { return nullptr; }
    // What lies behind an item: the colour of its paragraph, else the document colour and, with a
    // background picture, a bitmap of rect (made when nullptr; the caller owns it) holding the
    // background there (useBitmap). With useItemSize rect becomes the item's image rectangle.
    // Painting asks it for an item drawn through a bitmap; a table cell answers with its own
    // layers (selection, cell and table colours and pictures).
    virtual void GetItemBackground(int itemNo, qv::TRect& rect, bool useItemSize, qv::TColor& color,
        std::unique_ptr<qv::Bitmap>& bitmap, bool& useBitmap);
    // The resizing handles of the selected picture or control; nothing here (the editor's).
    virtual void DrawItemResizer(qv::Canvas&, int, int, int, int) { }
    // A hyperlink piece was drawn at rect (canvas coordinates); passed to the absolute root.
    virtual void HyperlinkPainted(TCustomRVFormattedData* rvData, int itemNo, const qv::TRect& rect);
    // The control showing the document, or an in-place editor inside it, has the keyboard focus.
    virtual bool IsControlFocused();
    // The whole control is repainted later (Invalidate) or now (Refresh); nothing without one.
    virtual void InvalidateParentControl();
    virtual void RefreshParentControl();
    // Shows what was drawn on GetCanvas outside painting (the XOR guide, the focus rectangle, an
    // animation frame) at rect, in client coordinates; nothing without a control.
    virtual void CanvasDrawn(const qv::TRect& rect);
    // The control that shows the document is being destroyed.
    virtual bool IsControlDestroying();

    // --- XOR drawing ---
    TRVXorDrawingProc XorDrawingProc = nullptr;
    void* XorDrawingObject = nullptr;
    bool XorDrawingShown = false;
    int XorDrawingX = 0;
    int XorDrawingY = 0;
    // With a callback installed: draws it at the stored point and toggles XorDrawingShown (so a
    // second call erases it); the drawn rectangle is shown at once.
    virtual void XorDrawing();
    // Stores the point and draws there; erase first (ClearXorDrawing) so the guide is drawn once.
    void MoveXorDrawing(int x, int y);
    // Erases the guide when shown, then installs the callback with its table.
    void AssignXorDrawing(TRVXorDrawingProc proc, void* object);
    // Only for the installed procedure: erases the guide when shown (not while the control is
    // destroyed) and removes the callback.
    void UnassignXorDrawing(TRVXorDrawingProc proc, void* object);
    // Whether proc is installed; the object is not compared.
    bool UsesXorDrawing(TRVXorDrawingProc proc, void* object) const;
    // Erases the guide when shown; returns whether it was shown.
    bool ClearXorDrawing();

    // --- soft page breaks ---
    // Page starts recorded by printing; nullptr when there are none.
    std::unique_ptr<TRVSoftPageBreakList> SoftPageBreaks;
    virtual TRVSoftPageBreakList* GetSoftPageBreaks() { return SoftPageBreaks.get(); }
    // Records where page pageNo of a paginated document begins (the list is made when needed;
    // a page that begins inside a split item is recorded by that item).
    void AddSoftPageBreak(TRVPageStarts& printable, int pageNo);
    // Frees the list and the breaks items keep; false when there was none or while items move
    // to another document.
    bool RemoveSoftPageBreaks();

    // --- item focus and scrolling to a rectangle ---
    // Stores the item holding the keyboard focus; rvData and itemNoInData tell where inside it
    // (a table cell), for the control-bound document.
    virtual void SetFocusedItem(int itemNo, TCustomRVFormattedData* rvData, int itemNoInData);
    // The next focusable position after (before) itemNo: the item, with rvData and foundItemNo
    // telling the document and item inside it; -1 when none. itemNo -1 starts at the first
    // (forward) or the last item.
    int FindNextFocusableItem(int itemNo, bool forward, TCustomRVData*& rvData, int& foundItemNo);
    // The focused item drops its focus; FocusedItem outside the list counts as none.
    void ClearItemFocus();
    // Scrolls so that the rectangle (document coordinates) is in view; a document held by an
    // item asks its root with the rectangle moved by its origin.
    virtual void ShowRectangle(int x, int y, int width, int height);
    // The active sub-document (a table cell being worked in). Nothing here but the released
    // mark; the control-bound document keeps it with its control and a cell with its table.
    virtual void AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item);
    // Stores a sub-document as the active one without its item (nullptr forgets both).
    virtual void StoreActiveSubRVData(TCustomRVData* rvData);
    virtual void UnassignActiveSubRVData(TCustomRVData* rvData);
    // The origin used to carry points into this document; (0, 0) here.
    virtual void GetOriginEx(int& x, int& y);

    // --- the mouse, selection and animations, as the viewer calls them ---
    // Client coordinates of the document area (CRVFData_Mouse.cpp): the piece under the pointer,
    // hyperlink hover and activation, selecting by mouse, double-click word selection.
    virtual void MouseDown(int button, int shift, int x, int y);
    virtual void MouseMove(int shift, int x, int y);
    virtual void MouseUp(int button, int shift, int x, int y);
    // Forgets the hover when the document uses hyperlinks.
    virtual void MouseLeave();
    virtual void DblClick(int x, int y);
    // Selects from the start of the first piece to the end of the last; nothing without pieces.
    virtual void SelectAll();
    // Both selection ends are set and lie apart.
    virtual bool SelectionExists();
    // Offers an animator of one of this document's pictures to the absolute root's list; false
    // when it was refused (then the caller frees it).
    virtual bool AddAnimator(TRVAnimator& animator);

    // --- hit testing and selection (CRVFData_Select.cpp) ---
    // The press of a word or paragraph mouse selection; nullptr otherwise.
    std::unique_ptr<TRVSelectingInfo> ClickSelection;
    // The piece and offset at a document point; -1/-1 without pieces. Strict: only a piece that
    // holds the point. Otherwise the nearest piece of the nearest line, never a list marker.
    void FindDrawItemAtPos(int x, int y, int& drawItemNo, int& drawItemOffs, bool strict);
    // The piece holding the item's end position; -1 for item -1.
    void ItemToLastDrawItem(int itemNo, int& drawItemNo);
    // Document coordinates of the item's first piece; false when it has none.
    bool GetItemCoords(int itemNo, int& left, int& top);
    // The same minus the scroll offsets.
    bool GetItemClientCoords(int itemNo, int& left, int& top);
    bool IsDrawItemParaStart(int drawItemNo);
    bool IsDrawItemItemStart(int drawItemNo);
    bool IsDrawItemFromNewLine(int drawItemNo);
    bool IsDrawItemParaEnd(int drawItemNo);
    bool IsDrawItemLineStart(int drawItemNo);
    // The line ends by wrapping, not at a paragraph or line break.
    bool IsDrawItemSoftLineEnd(int drawItemNo);
    int GetDrawItemStyle(int drawItemNo);
    // A character of the item was swallowed at the wrap after this text piece.
    bool IsDrawItemTextTruncatedAtWrap(int drawItemNo);
    bool SelectionCrossesParagraphs();
    // Whether a non-empty selection exists; an active sub-document answers for this one, and
    // with usePartial an item's own selection counts. allowReset drops an empty selection unless
    // the mouse is making it.
    bool SelectionExists(bool allowReset, bool usePartial);
    // The anchor, not normalised (an empty selection is reset first); -1 without a selection.
    // The editing document answers its caret then, which Shift+click extends from.
    virtual void GetSelectionStart(int& drawItemNo, int& drawItemOffs);
    using TCustomRVData::GetSelectionBounds;
    void GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs, bool normalize);
    virtual void GetSelectionOrCaretBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs,
        bool normalize);
    // Scope 1 (the selection): the selected item range, or the partially selected item whose
    // own selection is meant.
    void GetSelectionBounds(int scope, int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
        TCustomRVItemInfo*& selectedItem, TRVMultiDrawItemPart*& firstPart, TRVMultiDrawItemPart*& lastPart) override;
    bool IsDrawItemPosInsideSelection(int drawItemNo, int drawItemOffs, bool inclusive);
    // A sub-document's position counts as selected when its place in the parent is.
    bool IsInsideSelection(int itemNo, int itemOffs, bool inclusive);
    // The picture selected alone (touching the edges of neighbouring text counts); nullptr none.
    const TRVGraphic* GetSelectedImage();
    // The selection as plain text (80 columns, no byte-order mark); empty without one.
    std::string GetSelectionText(bool unicode);
    void ClampSelectionOffsets();
    // Sets the selection from item positions (no caret move notice) and fires DoSelect.
    void ApplySelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs);
    void SetSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs);
    // Selects length characters of one item from itemOffs and scrolls the anchor into view.
    void SelectAndShowRange(int itemNo, int itemOffs, int length, bool backward);
    // An item (a table) took a selection of its own.
    virtual void SetPartialSelectedItem(TCustomRVItemInfo* item);
    // Told before the caret or the selection moves; passed to the absolute root.
    virtual void BeforeCaretMove();
    // The selection changed: the animators are refreshed through the root (an editor moves its
    // caret, scrolling it into view when asked).
    virtual void SelectionChanged(bool scroll);
    // Closes an in-place cell editor of the control; nothing here.
    virtual void DestroyInplaceEditor() { }
    // The in-place cell editor open over the control, as the window an item compares with the
    // one it opened (TCustomRVItemInfo::OwnsInplaceEditor); nullptr here.
    virtual void* GetInplaceEditor() { return nullptr; }
    void DeleteItems(int firstItemNo, int count) override;

    // --- mouse events and hyperlinks (CRVFData_Mouse.cpp) ---
    // Appends the hyperlink areas of the pieces to list (Jumps when nullptr), numbered from
    // startJumpNo with one number per item, the number kept by the item; items with
    // sub-documents add theirs. startJumpNo advances by the numbers given.
    void BuildJumpList(int& startJumpNo, TRVList<TRVJumpInfo>* list);
    // The right-click notification (the control's OnRVRightClick), passed to the absolute root.
    virtual bool HasOnRVRightClick();
    virtual void DoRVRightClick(const std::string& word, int styleNo, int screenX, int screenY);
    // Client to screen coordinates of the control showing the document; unchanged without one.
    virtual qv::TPoint ClientToScreen(qv::TPoint point);
    // The word under a client point; false when no piece is there. A delimiter gives an empty
    // word at its own offset.
    bool GetWordAt(std::string& word, int x, int y, int& styleNo, int& itemNo, int& itemOffs,
        TCustomRVFormattedData*& rvData);
    // The item position under a document point; where receives the document found.
    void GetPositionAt(int x, int y, TCustomRVFormattedData*& where, int& itemNo, int& itemOffs, bool strict,
        bool& noScroll);
    // The first area of Jumps that holds the document point (right and bottom edges included when
    // inclusive); -1 when none.
    int FindJumpAt(std::int64_t x, std::int64_t y, bool inclusive);
    // The item of a public jump number; -1 when none.
    int GetJumpItemNo(int jumpNo);
    bool GetJumpLocation(int jumpNo, TCustomRVFormattedData*& rvData, int& itemNo);
    // Repaints the areas of one jump (grown by 5 pixels), or the whole control with FullRedraw.
    void InvalidateJumpRect(int id);
    // The piece under a client point, kept while it still holds the point.
    void UpdateMouseDrawItem(int x, int y, int hOffs, int vOffs);
    // Forgets the hyperlink under the pointer and tells OnRVMouseMove(-1).
    void ResetHover();
    // Notifications of the mouse, passed to the absolute root; the control-bound root answers
    // them from its control. Without a control nothing is assigned.
    virtual int GetFirstJumpNo();
    virtual bool HasOnJump();
    virtual bool HasOnRVDblClick();
    virtual bool HasOnRVMouseDown();
    virtual bool HasOnRVMouseUp();
    virtual void DoRVDblClick(const std::string& word, int styleNo);
    virtual void DoRVMouseDown(int button, int shift, int itemNo, int x, int y);
    virtual void DoRVMouseUp(int button, int shift, int itemNo, int x, int y);
    virtual TCursor GetNormalCursor();
    // No drag is disallowed or already running from this control.
    virtual bool CanStartDrag();
    // Whether a drag can start from the control of the document (the control-bound root).
    virtual bool CanPostDragStart();
    // Posts the start of the drag that a press at the client point prepared; false without a
    // control to drag from.
    virtual bool PostDragStart(int x, int y);
    // Told when a mouse selection ends (an editor selects a picture-like item at the caret).
    virtual void AfterMouseSelection() { }

    // --- drop caret, insertion tests and dragging (CRVFData_DragDrop.cpp) ---
    // The caret record of the control (an editor's); nullptr for a viewer.
    virtual TRVDragDropCaretInfo* GetDragDropCaretInfo();
    // Erases the caret, moves it to the item position under a client point (inside the
    // sub-document there), draws it and scrolls it into view unless the item forbids.
    void SetDragDropCaretAt(int x, int y);
    void SetDragDropCaret(int itemNo, int itemOffs);
    // Draws (or erases) the caret on the control at once and shows the rectangle touched.
    void DrawDragDropCaret();
    // Draws the caret by inverting (twice erases it); returns the client rectangle touched. The
    // control's painting erases it before and draws it after, so painting never covers it.
    qv::TRect DrawDragDropCaretOn(qv::Canvas& canvas, bool nested);
    bool IsParaOptionSet(int paraNo, TRVParaOptions option);
    bool IsItemParaReadOnly(int itemNo);
    // The option in the item's text style's protection (a non-text item's associated style).
    bool IsItemProtected(int itemNo, TRVProtectOptions option);
    // Nothing may go between itemNo and itemNo + 1 (-1: before the first); beeps unless silent.
    bool IsSticking(int itemNo, bool silent);
    bool CanInsertAt(int itemNo, int itemOffs);
    // Makes the drag source when none exists (true then); the effects the drag allows.
    bool InitDragging(TRVDropSource*& source, int& allowedEffects);
    // Forgets the drag source; an editor deletes the dragged selection after a move.
    virtual void DoneDragging(bool moved);
    bool IsDragging() const;
    // The effects a drag of the selection allows: copy here; an editor adds move.
    virtual int DragEffectsAllowed() { return 1; }
    // Runs the drag that a press at the client point prepared; a release without moving is a
    // plain click there. Returns the drop's effect.
    int StartDragging(QWidget* control, int x, int y);
    // A plain click at the client point: an empty selection at the position there, in the
    // document found there (the one that edits it).
    void ClickAt(int x, int y);

    // --- copying (CRVFData_Copy.cpp) ---
    // Puts the selection on the clipboard in the formats the auto-copy options ask for, after
    // OnCopy; an edited sub-document copies its own selection. Returns whether copying is
    // configured (an option or OnCopy), also when nothing is selected (then the clipboard is
    // untouched). A failing format raises; what was put before it stays on the clipboard.
    bool Copy(qv::TColor color, TRVBackground* background);
    // One format each, on the open clipboard.
    void CopyRVF(qv::ClipboardGuard& clipboard, qv::TColor color, TRVBackground* background);
    void CopyText(qv::ClipboardGuard& clipboard);
    void CopyTextW(qv::ClipboardGuard& clipboard);
    void CopyImage(qv::ClipboardGuard& clipboard);
    void CopyRTF(qv::ClipboardGuard& clipboard, qv::TColor color, TRVBackground* background);
    // The selection as a complete RTF file (with the colour and background given); empty when
    // the writer wrote nothing or failed. Raises EZozaRizaError "No memory" when memory runs out.
    std::string GetSelectionRTF(qv::TColor color, TRVBackground* background);
    // OnCopy, through the root document.
    virtual bool HasOnCopy();
    virtual void DoCopy();

    // --- text search (CRVFData_Search.cpp) ---
    // Finds the next occurrence of text (UTF-16 bytes with unicode, else 8-bit) downwards or
    // upwards from the selection, or from the visible part when nothing is selected (fromStart:
    // from the document's start or end), descending into sub-documents; selects it and scrolls it
    // into view. False, with the selection unchanged, for an empty text or document or no match.
    bool SearchText(bool down, bool matchCase, bool wholeWord, bool fromStart, bool unicode, const std::string& text);
    // Where a search begins (an item position; an upward start may lie one past the item's end).
    virtual void GetSearchStart(bool down, bool fromStart, int& startItemNo, int& startOffs);

    // --- selecting with the mouse (CRVFData_MouseSelect.cpp) ---
    // Inside a word of a text piece: the characters on both sides are no delimiters.
    bool IsInsideWord(int drawItemNo, int offs);
    // The offsets before the first and after the last character of the word at offs.
    void GetWordBounds(int drawItemNo, int offs, int& wordStart, int& wordEnd);
    bool IsSelectionForward();
    void ExtendSelectionToLines(bool atPress);
    bool ExtendSelectionToParagraphs(bool onlyWhenCrossing);
    // Both: document coordinates; true when the selection changed.
    bool ExtendSelectionToPoint(int x, int y);
    bool ExtendLineSelectionToPoint(int x, int y);
    // A left press set the selection ends; begins the drag by characters, words, paragraphs or
    // lines (the press in document coordinates).
    void StartMouseSelection(int x, int y, bool shift);
    // A move with the left button held (client coordinates).
    void ContinueMouseSelection(int x, int y);
    // The release (client coordinates) ends the drag.
    void EndMouseSelection(int x, int y);
    // After a mouse selection inside a sub-document: that sub-document becomes the edited one.
    void ActivateSubDocumentForSelection();

protected:
    // The piece's text as drawn, in its text style's form, with the style's font and the piece's
    // reading order selected on canvas.
    TRVRawByteString ShownPieceText(int drawItemNo, qv::Canvas& canvas);
    // Whether a text piece reads right to left: by its bidirectional level in a paragraph put in
    // visual order, else as its item does (its text style's reading order, else its paragraph's).
    bool PieceReadsRightToLeft(int drawItemNo);
    // Whether text piece drawItemNo starts inside the character cluster that the piece before it
    // ends with: a letter and its marks split by a change of style, or by a piece boundary inside
    // an item.
    bool PieceStartsInsideCluster(int drawItemNo);
    // How many units of combining marks that start text piece drawItemNo the piece before it
    // draws on the letter it ends with, so that the letter and its marks are shaped together as
    // in one text: where that piece ends the item before right beside this one (left of it when
    // both read left to right, right of it when both read right to left, at one level), in a text
    // style of the same font (0 elsewhere). The piece itself leaves them out.
    int MarksDrawnByPieceBefore(int drawItemNo);
    // Whether text piece drawItemNo is blanks that take no width: a blank that hangs past the
    // end of its line, which nothing shows (not even as selected).
    bool PieceIsHangingBlank(int drawItemNo);
    // The marks that text piece drawItemNo draws after its text (see MarksDrawnByPieceBefore),
    // set on canvas for its next text output when the part drawn reaches the piece's end.
    void SetMarksAfterPiece(qv::Canvas& canvas, int drawItemNo);
    // Moves a place that lies between a letter and its marks held in the next piece (another
    // text style) to after the marks; any other place stays.
    void TakeClusterTail(int& drawItemNo, int& drawItemOffs);
    // Selects that reading order on the canvas (TA_RTLREADING), which the piece is drawn and
    // placed in; the other alignment flags stay.
    void ApplyPieceReading(qv::Canvas& canvas, int drawItemNo);
    // Whether a text piece is laid out by the character placement rather than character after
    // character from its left: its item has a reading order, or it holds right-to-left text or
    // stands in a right-to-left run (a level above 0). `shown` is its shown text (8-bit in its
    // style's code page unless `flags` says UTF-16).
    bool PieceHasVisualOrder(int drawItemNo, const TRVRawByteString& shown, unsigned flags);
    // For such a piece, the caret x of every character boundary (positions: its character count
    // + 1 values, from the start of its text) through the character placement on canvas, which
    // holds the piece's font and reading order. False for a piece laid out from its left, or when
    // the placement does not match the piece's width; the caller measures the text then.
    bool GetPieceCaretPositions(int drawItemNo, qv::Canvas& canvas, const TRVRawByteString& shown, unsigned flags,
        int* positions);

    // --- line filling ---
    void FillLine(const TRVRawByteString* displayText, const TRVRawByteString* storedText, TRVLineFillState& state,
        TRVScreenAndDevice& sad, qv::Canvas& canvas, int itemNo, int count, int offset);
    // The units from .. to - 1 of the item (all of it when to is -1); `display`, when given, is
    // its display text (DisplayTextOf).
    void FillLineByWords(int itemNo, qv::Canvas& canvas, TRVLineFillState& state, TRVScreenAndDevice& sad,
        int from = 0, int to = -1, const TRVRawByteString* display = nullptr);
    // Resolves the bidirectional levels of the paragraph that holds itemNo (of its part from the
    // paragraph start or the line break before the item to the next line break) into the state,
    // when they are not there yet: a paragraph with a reading order, or a part holding
    // right-to-left text, is put in visual order. False for one that is not.
    bool PrepareBiDiLevels(int itemNo, TRVLineFillState& state);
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
    // The display text of a text item (see PrepareTextForDisplay), or of its `count` units from
    // the 0-based `from` when count is not -1.
    TRVRawByteString DisplayTextOf(int itemNo, int from = 0, int count = -1);
    int MeasurePieceText(int drawItemNo, TRVLineFillState& state, TRVScreenAndDevice& sad);
    // Width of `count` shown characters of a text item from the 0-based `from`, in the item's own
    // text style, which stays selected.
    int MeasureItemText(int itemNo, int from, int count, TRVLineFillState& state, TRVScreenAndDevice& sad);
    // The stored character of a text item at a 0-based index as UTF-16 (an 8-bit character read
    // in its style's code page).
    char16_t StoredCharAt(int itemNo, int index);
    // Whether the text offers no break between the end of the text item before itemNo and the
    // start of itemNo (both non-empty text in one paragraph): the two are one word.
    bool GluedToPrevious(int itemNo);
    // Width of what follows text item itemNo with no break between: the characters of the next
    // text items of its paragraph up to the first place where their text offers a break; 0 when
    // the item's end offers one. The search stops once the width passes `limit`. `lastItemNo`
    // receives the last item the search reached (itemNo when none).
    int GluedTailWidth(int itemNo, std::int64_t limit, int& lastItemNo, TRVLineFillState& state,
        TRVScreenAndDevice& sad);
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
    // The stored text of a text piece as UTF-16 (8-bit text read in its style's code page).
    std::u16string PieceTextW(const TRVDrawLineInfo& piece);
    void SetJumpCoords(int fromJump);
    // The document width of a full format whose widest line's minimum is minWidth.
    int DocumentWidthFrom(int minWidth, const TRVScreenAndDevice& sad);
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

    // The offset in a piece nearest to document x (hit testing).
    int OffsetAtX(int drawItemNo, int x, bool rtl);

    struct TRVSearch;
    bool SearchFolded(TRVSearch& search, bool fromStart);
    // A match in the item's offsets fromOffs .. toOffs (exclusive), as item offset and length.
    bool SearchItemText(TRVSearch& search, int itemNo, int fromOffs, int toOffs, int& position, int& length);
    bool SearchSubDocuments(TRVSearch& search, int itemNo, TRVSubRVDataPos first);

    // The hyperlink areas ordered by top with the lowest bottom reached so far, so that the area
    // under the pointer is found without walking every link; made again when the pieces or the
    // areas change.
    struct TRVJumpIndex {
        unsigned Version = ~0u;
        int Count = -1;
        const TRVJumpInfo* First = nullptr;
        const TRVJumpInfo* Last = nullptr;
        int FirstTop = 0;
        int LastTop = 0;
        std::vector<int> ByTop;
        std::vector<std::int64_t> MaxBottom;
    };
    TRVJumpIndex m_jumpIndex;

    // The mouse-up handling of the pieces, the selection, links and events; MouseUp adds the
    // click of a press on the selection that did not become a drag.
    void ReleaseMouse(int button, int shift, int x, int y);
    // The source of the running drag of this document's selection.
    std::unique_ptr<TRVDropSource> m_dropSource;
    // A press on the selection that becomes a drag once the pointer moves on far or long enough
    // with the button held (client point, performance-counter ticks); none otherwise.
    struct TRVDragPress {
        int X = 0;
        int Y = 0;
        std::int64_t Ticks = 0;
    };
    std::optional<TRVDragPress> m_dragPress;

    // The depth of GetWordAt and GetPositionAt descending into nested sub-documents.
    int m_wordAtDepth = 0;

    // A font cache made for this document by a root without a control.
    std::unique_ptr<TRVFontInfoCache> m_madeFontCache;

    // --- painting (CRVFData_Paint.cpp) ---
    struct TRVPaintRun;
    // A paragraph's pieces and their extent, computed from the pieces once and kept until the
    // pieces change (TRVDrawLines::Version), so painting never walks a long paragraph again.
    struct TRVParaBounds {
        int First = 0;
        int Last = 0;
        // The first piece starts a paragraph (the document's aborted first part does not).
        bool IsPara = false;
        int Top = 0;
        int Bottom = 0;
        int Right = 0;
    };
    const TRVParaBounds& ParaBoundsOf(int drawItemNo);
    // The last piece worth painting for a clip bottom: the one before the first line that begins
    // at or below it.
    int LastPaintDrawItem(int clipBottom);
    void PaintParaDecoration(qv::Canvas& canvas, TRVStyle& style, int firstNo, int lastNo, int xShift, int yShift);
    void PaintSoftPageBreaks(qv::Canvas& canvas, TRVStyle& style, int firstNo, int lastNo, int xShift, int yShift);
    void PaintTextPiece(qv::Canvas& canvas, qv::Canvas* formatCanvas, TRVStyle& style, TRVPaintRun& run, int drawItemNo);
    void PaintParaMark(qv::Canvas& canvas, TRVStyle& style, TRVPaintRun& run, int drawItemNo);
    void PaintWordPainters(qv::Canvas& canvas, TRVStyle& style, TRVPaintRun& run, int firstNo, int lastNo);
    std::vector<TRVParaBounds> m_paraBounds;
    unsigned m_paraBoundsVersion = 0;
};
