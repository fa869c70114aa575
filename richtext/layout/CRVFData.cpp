// The formatted document: construction, resetting, the forwarded questions and Format.
#include "richtext/layout/CRVFData.h"
#include "richtext/layout/RVDragDrop.h"

#include "platform/Canvas.h"
#include "richtext/core/RVUni.h"

#include <algorithm>

// Keeps the laid out form of a document, its pieces (DrawItems) and hyperlink areas (Jumps), and
// rebuilds it from the items. Format is the centre: it turns selection and scroll position into
// item positions, works out widths, has FillItems make the pieces, reports the new area size, then
// turns the positions back into pieces. Questions about canvas, animation, controls and events go
// up to the root document, which gives a neutral answer here. State bits and the depth argument
// keep formatting, clearing and deselecting from entering themselves. Piece numbers hold only
// until the next layout, item numbers survive it.
TCustomRVFormattedData::TCustomRVFormattedData(bool shareItems)
    : TCustomRVData(shareItems)
{
}

// Both lists are emptied while the object is still whole, before the base class destructor runs.
TCustomRVFormattedData::~TCustomRVFormattedData()
{
    DrawItems.Clear();
    Jumps.Clear();
}

// Gives null when the absolute root is missing or is not a formatted document, so callers test the
// result before using it.
TCustomRVFormattedData* TCustomRVFormattedData::AbsoluteRoot()
{
    return dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
}

// --- resetting --------------------------------------------------------------------------------

void TCustomRVFormattedData::ResetFormatting()
{
    DrawItems.Clear();
    Jumps.Clear();
    // The hovered link may belong to another document, whose numbers have to be reset through this
    // pointer before it is dropped below. The mouse-leave notice with -1 goes out only in that
    // case.
    if (HoveredJumpDocument && HoveredJumpDocument != this) {
        HoveredJumpDocument->HoveredJumpNo = -1;
        HoveredJumpDocument->PressedJumpNo = -1;
        DoRVMouseMove(-1);
    }
    HoveredJumpNo = -1;
    PressedJumpNo = -1;
    NextJumpNo = 0;
    CurrentItem = nullptr;
    CachedItem = nullptr;
    HoveredJumpDocument = nullptr;
    DrawItemUnderMouse = -1;
    PressedDrawItem = -1;
    LastFormattedItem = -1;
    StateFlags &= ~(rvstSelectingByMouse | rvstSelectingLines | rvstHoverShown);
    // The selection and a word or paragraph drag name pieces that are gone; a format that keeps
    // the position puts the selection back from item positions.
    SelStartNo = SelEndNo = -1;
    SelStartOffs = SelEndOffs = 0;
    ClickSelection.reset();
    LastRaisedCP = nullptr;
    DocumentHeight = GetTopMargin() + GetBottomMargin();
}

// Each raw pointer to the item is dropped before ownership moves on to the base class, since
// comparing with item.get() needs the item still held here.
void TCustomRVFormattedData::FreeItem(std::unique_ptr<TCustomRVItemInfo> item, bool clearing)
{
    ForgetCachedItem(item.get());
    if (PartialSelectedItem == item.get())
        PartialSelectedItem = nullptr;
    if (CurrentItem == item.get())
        CurrentItem = nullptr;
    TCustomRVData::FreeItem(std::move(item), clearing);
}

void TCustomRVFormattedData::Clear()
{
    // Remembers whether an enclosing call had already set the bit. Only the outermost Clear takes
    // it off again, on the normal path and after an exception alike.
    const bool wasClearing = StateFlags & rvstClearing;
    StateFlags |= rvstClearing;
    try {
        // The order matters: Deselect still reaches into items, through the focused and the
        // partially selected one, so it has to run before the base class Clear removes them.
        RemoveSoftPageBreaks();
        Deselect(nullptr, true);
        ResetFormatting();
        TCustomRVData::Clear();
    } catch (...) {
        if (!wasClearing)
            StateFlags &= ~rvstClearing;
        throw;
    }
    if (!wasClearing)
        StateFlags &= ~rvstClearing;
}

// --- questions answered by the place of the document --------------------------------------------

qv::Canvas* TCustomRVFormattedData::GetFormatCanvasEx(qv::Canvas* canvas)
{
    // The test against this ends the chain at the root; without it a root that returns itself
    // would call itself forever. The other forwarding methods rely on the same test.
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        return root->GetFormatCanvasEx(canvas);
    return canvas;
}

void TCustomRVFormattedData::GetScaleInfo(qv::Canvas& canvas, TRVScreenAndDevice& sad)
{
    GetScreenAndDeviceResolution(sad, canvas);
}

// The answer for a document whose first paragraph takes no list numbering from outside: false,
// with both outputs set to -1 so that no caller reads stale values.
bool TCustomRVFormattedData::GetFirstParaListInfo(int& listNo, int& level)
{
    listNo = -1;
    level = -1;
    return false;
}

void TCustomRVFormattedData::GetOrigin(int& x, int& y)
{
    x = 0;
    y = 0;
}

// With no other root to ask, the result is null. GetFormatCanvas then passes that null on, and
// Format leaves without laying anything out.
qv::Canvas* TCustomRVFormattedData::GetCanvas()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        return root->GetCanvas();
    return nullptr;
}

// The same owner supplies the canvas and then gets the chance to replace it in GetFormatCanvasEx,
// so a nested document measures text on the canvas its root uses.
qv::Canvas* TCustomRVFormattedData::GetFormatCanvas()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    TCustomRVFormattedData* owner = root ? root : this;
    return owner->GetFormatCanvasEx(owner->GetCanvas());
}

// Discards position and selection (keepPosition false) and forces a new layout (reformatAll true)
// at depth 0, with itemFlag2 off.
void TCustomRVFormattedData::FormatFromScratch(bool itemFlag1)
{
    Format(false, true, false, 0, GetFormatCanvas(), false, itemFlag1, false);
}

// --- font caches, animation and events: a root without a control answers itself -------------------

void TCustomRVFormattedData::ReleaseFontCache(TRVFontInfoCache*& cache)
{
    // The cache object is destroyed only if this document owns it and still holds that very one.
    // In other cases just the caller's pointer is cleared, so a cache held by another document
    // stays alive.
    if (cache && cache->Owner == this && cache == m_madeFontCache.get())
        m_madeFontCache.reset();
    cache = nullptr;
}

// The root chooses the kind of cache, but the object is stored in rvData, the document that asked.
// A second request for the same document replaces the first cache, so an earlier pointer must not
// be used after it. Without a style the result is null and the old cache stays.
TRVFontInfoCache* TCustomRVFormattedData::GetFontCache(qv::Canvas& canvas, TCustomRVFormattedData* rvData)
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        return root->GetFontCache(canvas, rvData);
    TRVStyle* style = rvData->GetRVStyle();
    if (!style)
        return nullptr;
    const bool custom = rvData->GetFlags() & rvflCanUseCustomPPI;
    qv::Canvas* refCanvas = rvData->GetCanvas();
    if ((rvData->GetOptions() & rvoFastFormatting) && IsNTPlatform)
        rvData->m_madeFontCache = std::make_unique<TRVFontInfoCacheFast>(rvData, custom, refCanvas, canvas, *style);
    else
        rvData->m_madeFontCache
            = std::make_unique<TRVFontInfoCacheLowResource>(rvData, custom, refCanvas, canvas, *style);
    return rvData->m_madeFontCache.get();
}

bool TCustomRVFormattedData::AnimationAllowed()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    return root && root != this ? root->AnimationAllowed() : false;
}

void TCustomRVFormattedData::ResetAnimators()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        root->ResetAnimators();
}

void TCustomRVFormattedData::DisableControlAlign()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->DisableControlAlign();
}

void TCustomRVFormattedData::EnableControlAlign()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->EnableControlAlign();
}

void TCustomRVFormattedData::InvalidateParentControlRect(const qv::TRect& rect)
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->InvalidateParentControlRect(rect);
}

void TCustomRVFormattedData::UpdateParentControl()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->UpdateParentControl();
}

void TCustomRVFormattedData::DoSelect()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        root->DoSelect();
}

void TCustomRVFormattedData::DoRVMouseMove(int id)
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        root->DoRVMouseMove(id);
}

bool TCustomRVFormattedData::HasOnCheckpointVisible()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    return root && root != this ? root->HasOnCheckpointVisible() : false;
}

TCPEventKind TCustomRVFormattedData::GetCPEventKind()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    return root && root != this ? root->GetCPEventKind() : cpeNone;
}

void TCustomRVFormattedData::DoCheckpointVisible(TRVCPInfo* checkpoint)
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        root->DoCheckpointVisible(checkpoint);
}

// --- selection kept across formatting -----------------------------------------------------------

void TCustomRVFormattedData::DeselectPartialSelectedItem(TCustomRVItemInfo* except)
{
    // An item passed as except keeps its partial selection, and the second test below likewise
    // keeps its inner document active. With except null both are dropped.
    if (PartialSelectedItem && PartialSelectedItem != except) {
        PartialSelectedItem->DeselectPartial();
        PartialSelectedItem = nullptr;
    }
    TCustomRVItemInfo* activeItem = GetActiveSubRVDataItem();
    if (activeItem && activeItem != except && !IsControlDestroying())
        UnassignActiveSubRVData(GetActiveSubRVData());
}

void TCustomRVFormattedData::Deselect(TCustomRVItemInfo* except, bool raiseEvent)
{
    // ClearFocus, the inner deselection or the DoSelect event may lead back here; such a nested
    // call returns at once. The bit is taken off on both ways out, otherwise no later Deselect
    // would do anything.
    if (StateFlags & rvstDeselecting)
        return;
    StateFlags |= rvstDeselecting;
    try {
        StateFlags &= ~(rvstSelectingByMouse | rvstSelectingLines);
        SelStartNo = -1;
        SelStartOffs = 0;
        SelEndNo = -1;
        SelEndOffs = 0;
        // FocusedItem may lie outside the present item range, so both ends are checked before the
        // item is touched.
        if (FocusedItem >= 0 && FocusedItem < GetItemCount()) {
            GetItem(FocusedItem)->ClearFocus();
            FocusedItem = -1;
        }
        DeselectPartialSelectedItem(except);
        // Raised last, so that a listener already finds the selection bounds empty and the partial
        // selection dropped.
        if (raiseEvent)
            DoSelect();
    } catch (...) {
        StateFlags &= ~rvstDeselecting;
        throw;
    }
    StateFlags &= ~rvstDeselecting;
}

void TCustomRVFormattedData::GetDrawItemSelectionBounds(int& startNo, int& endNo, int& startOffs, int& endOffs,
    bool normalize)
{
    startNo = SelStartNo;
    endNo = SelEndNo;
    startOffs = SelStartOffs;
    endOffs = SelEndOffs;
    if (!normalize)
        return;
    // A selection made backwards has its start after its end. Numbers and offsets are swapped
    // together: piece 5 offset 3 to piece 2 offset 7 becomes piece 2 offset 7 to piece 5 offset 3.
    // Within one piece only the offsets change places.
    if (startNo > endNo) {
        std::swap(startNo, endNo);
        std::swap(startOffs, endOffs);
    } else if (startNo == endNo && startOffs > endOffs) {
        std::swap(startOffs, endOffs);
    }
}

// Ordering happens on pieces before the conversion to items. With normalize false the direction of
// the selection is kept, which Format needs to restore it as it was.
void TCustomRVFormattedData::GetItemSelectionBounds(int& startItemNo, int& endItemNo, int& startItemOffs,
    int& endItemOffs, bool normalize)
{
    int startNo, endNo, startOffs, endOffs;
    GetDrawItemSelectionBounds(startNo, endNo, startOffs, endOffs, normalize);
    DrawItemToItem(startNo, startOffs, startItemNo, startItemOffs);
    DrawItemToItem(endNo, endOffs, endItemNo, endItemOffs);
}

// The inverse of GetItemSelectionBounds. It needs the pieces of the current layout, so it has to
// run after the layout is complete.
void TCustomRVFormattedData::StoreSelectionBounds(int startItemNo, int endItemNo, int startItemOffs,
    int endItemOffs)
{
    ItemToDrawItem(startItemNo, startItemOffs, SelStartNo, SelStartOffs);
    ItemToDrawItem(endItemNo, endItemOffs, SelEndNo, SelEndOffs);
}

int TCustomRVFormattedData::GetFirstVisibleItem()
{
    if (DrawItems.Count() == 0)
        return -1;
    // The cap keeps an index past the last piece from reaching ItemNoOf; the empty list was ruled
    // out above, so the cap is at least 0.
    const int piece = std::min(FindDrawItemByY(GetVOffs(), rvfdiLineBack), DrawItems.Count() - 1);
    return DrawItems.ItemNoOf(piece);
}

int TCustomRVFormattedData::GetLastVisibleItem()
{
    if (DrawItems.Count() == 0)
        return -1;
    const int piece = std::min(FindDrawItemByY(GetVOffs() + GetHeight(), rvfdiLastLine), DrawItems.Count() - 1);
    return DrawItems.ItemNoOf(piece);
}

// Text offsets count from 1 and other items use 0 and 1 for their two sides. A text piece of 5
// characters therefore runs from offset 1 to 6, where GetOffsAfterDrawItem gives Length + 1.
int TCustomRVFormattedData::GetOffsBeforeDrawItem(int drawItemNo)
{
    return GetItem(DrawItems.ItemNoOf(drawItemNo))->IsText() ? 1 : 0;
}

int TCustomRVFormattedData::GetOffsAfterDrawItem(int drawItemNo)
{
    TRVDrawLineInfo* piece = DrawItems.GetItem(drawItemNo);
    return GetItem(piece->ItemNo)->IsText() ? piece->Length + 1 : 1;
}

// --- Format ----------------------------------------------------------------------------------------

namespace {

// Clears a state bit when leaving the scope, also on an exception.
class StateBitGuard {
public:
    StateBitGuard(TRVStateFlags& flags, TRVStateFlags bit)
        : m_flags(flags)
        , m_bit(bit)
    {
    }
    ~StateBitGuard() { m_flags &= ~m_bit; }

private:
    TRVStateFlags& m_flags;
    TRVStateFlags m_bit;
};

}

void TCustomRVFormattedData::InitLineFillState(TRVLineFillState& state, bool itemFlag1, bool itemFlag2)
{
    // Everything is reset first, so the same state object can serve a second layout. Y and
    // PieceIndex are left to the caller, because they depend on where the layout begins.
    state = TRVLineFillState{};
    state.MaxLength = GetMaxLength();
    state.WordWrap = GetWordWrap();
    state.ItemFlag1 = itemFlag1;
    state.ItemFlag2 = itemFlag2;
}

// The largest of three widths wins. With a client width of 800, margins of 10 and 10, a minimal
// content width of 900 and a minimal text width of 300, the result is 900, and the document is
// wider than its view.
int TCustomRVFormattedData::DocumentWidthFrom(int minWidth, const TRVScreenAndDevice& sad)
{
    const int margins = ScreenToDeviceX(GetLeftMargin(), &sad) + ScreenToDeviceX(GetRightMargin(), &sad);
    const int width = std::max({GetWidth() - margins, minWidth, ScreenToDeviceX(GetMinTextWidth(), &sad)});
    return RVClampCoord(width);
}

// Computes the width a whole format would give without touching the pieces. When there is no
// canvas or style to measure with, the width of the last format is returned.
int TCustomRVFormattedData::WidthOfAFullFormat()
{
    qv::Canvas* canvas = GetFormatCanvas();
    if (!canvas || !GetRVStyle())
        return DocumentWidth;
    TRVScreenAndDevice sad;
    GetScaleInfo(*canvas, sad);
    sad.LeftMargin = ScreenToDeviceX(GetLeftMargin(), &sad);
    return DocumentWidthFrom(CalculateMinDocWidth(0, &sad, canvas), sad);
}

void TCustomRVFormattedData::Format(bool keepPosition, bool reformatAll, bool noScroll, int depth, qv::Canvas* canvas,
    bool onlyTail, bool itemFlag1, bool itemFlag2)
{
    // Setting the area size below can resize the control and call Format again from inside. That
    // call is swallowed here and uses up the flag; the size change is handled by the comparison
    // after SetDocumentAreaSize.
    if (SettingAreaSize) {
        SettingAreaSize = false;
        return;
    }
    // Depth 1 is the one repeat for a changed client size; refusing more stops a scroll bar that
    // comes and goes from causing endless formats. A tail format also ends here when no item
    // follows the last formatted one.
    if (depth > 1 || !GetRVStyle() || (StateFlags & rvstFormattingInProgress)
        || (onlyTail && LastFormattedItem >= GetItemCount() - 1))
        return;
    if (!canvas)
        canvas = GetFormatCanvas();
    if (!canvas)
        return;
    if (depth == 0)
        StateFlags |= rvstFormattingInProgress;
    ++WholeFormats;

    // The closing of a format at depth 0 runs also when an exception leaves it.
    bool closed = depth != 0;
    // The progress bit goes off before ItemsFormatted and AfterFormat, so a Format started from
    // them is not refused because of it. For depth 1 closed is true from the start, leaving the
    // closing to the outer call.
    auto close = [&] {
        if (closed)
            return;
        closed = true;
        StateFlags &= ~rvstFormattingInProgress;
        LastFormattedItem = GetItemCount() - 1;
        ItemsFormatted(0, GetItemCount() - 1, false);
        AfterFormat();
    };
    try {
        // The selection as item positions, and the item at the top of the view. The pieces still
        // name the items of the last format: a piece of an item taken away since then (a
        // deletion formatted whole because the document's width changed) keeps no position.
        int selStartItem = -1, selEndItem = -1, selStartOffs = 0, selEndOffs = 0;
        int topItem = -1, topDelta = 0, tailVOffs = 0;
        auto current = [this](int piece) {
            return piece >= 0 && piece < DrawItems.Count() && DrawItems.ItemNoOf(piece) < GetItemCount();
        };
        if (depth == 0 && keepPosition) {
            // Both ends must name existing items, or neither is kept and the item numbers stay -1.
            if (current(SelStartNo) && current(SelEndNo))
                GetItemSelectionBounds(selStartItem, selEndItem, selStartOffs, selEndOffs, false);
            if (!noScroll && DrawItems.Count() > 0) {
                const int piece = std::min(FindDrawItemByY(GetVOffs(), rvfdiLineBack), DrawItems.Count() - 1);
                if (current(piece)) {
                    topItem = DrawItems.ItemNoOf(piece);
                    const int first = ItemToFirstDrawItem(topItem);
                    // The distance from the top of the item's first piece to the top of the view.
                    // With the view at 250 and the item at 200 it is 50; if the item moves to 320,
                    // the view is later scrolled to 370.
                    topDelta = GetVOffs() - DrawItems.TopOf(first >= 0 ? first : piece);
                }
            }
        }
        if (depth == 0 && onlyTail)
            tailVOffs = GetVOffs();

        const int oldTextWidth = TextWidth;
        const int oldDocumentWidth = DocumentWidth;
        TRVScreenAndDevice sad;
        GetScaleInfo(*canvas, sad);
        const int left = ScreenToDeviceX(GetLeftMargin(), &sad);
        const int right = ScreenToDeviceX(GetRightMargin(), &sad);
        sad.LeftMargin = left;

        // Appended items that continue the last paragraph make it again from its start.
        int firstItem = onlyTail ? GetFirstParaItem(LastFormattedItem + 1) : 0;
        // A tail format may widen the document but not narrow it, as the lines kept above still
        // need the old width. Without rvoClientTextWidth, a maximum text width below 1 means no
        // limit: for a document width of 1000, a maximum of 600 gives 600 and a maximum of 0 gives
        // 1000.
        auto computeWidths = [&](int fromItem) {
            DocumentWidth = DocumentWidthFrom(CalculateMinDocWidth(fromItem, &sad, canvas), sad);
            if (onlyTail)
                DocumentWidth = std::max(DocumentWidth, oldDocumentWidth);
            if (GetOptions() & rvoClientTextWidth) {
                TextWidth = std::max(GetWidth() - left - right, ScreenToDeviceX(GetMinTextWidth(), &sad));
            } else {
                const int maxTextWidth = ScreenToDeviceX(GetMaxTextWidth(), &sad);
                TextWidth = maxTextWidth < 1 ? DocumentWidth : std::min(maxTextWidth, DocumentWidth);
            }
            TextWidth = RVClampCoord(TextWidth);
        };
        computeWidths(firstItem);
        // Lines of one document share one width: a tail that needs another lays out everything.
        if (onlyTail && TextWidth != oldTextWidth) {
            // Has to be cleared before computeWidths runs again, because the lambda reads it by
            // reference and would otherwise hold the width at the old value or more.
            onlyTail = false;
            firstItem = 0;
            DocumentWidth = oldDocumentWidth;
            computeWidths(0);
        }

        // When position is kept, nothing is forced and both widths are unchanged, the existing
        // pieces stay and only the area size, scrolling and controls are handled.
        const bool relayout = reformatAll || !keepPosition || onlyTail || TextWidth != oldTextWidth
            || DocumentWidth != oldDocumentWidth;
        if (relayout) {
            TRVLineFillState state;
            InitLineFillState(state, itemFlag1, itemFlag2);
            if (onlyTail) {
                // An item without pieces gives a negative result; then nothing is dropped and the
                // new pieces follow the last one. Y continues at the end of the line before, or at
                // the top margin when no piece is kept.
                const int found = ItemToFirstDrawItem(firstItem);
                const int firstPiece = found >= 0 ? found : DrawItems.Count();
                state.Y = firstPiece > 0 ? LineEnd(firstPiece - 1) : GetTopMargin();
                // The hyperlinks of the paragraph made again keep their numbers.
                for (int i = firstItem; i <= LastFormattedItem; ++i) {
                    TCustomRVItemInfo* item = GetItem(i);
                    if (item->GetBoolValueEx(2, GetRVStyle()) && item->JumpIndex >= 0) {
                        NextJumpNo = item->JumpIndex;
                        break;
                    }
                }
                // Jumps and pieces are cut at the same boundary, so the kept part of both lists
                // ends at the same place.
                RemoveJumpsFrom(firstPiece);
                if (firstPiece < DrawItems.Count())
                    DrawItems.DropSlots(firstPiece, DrawItems.Count() - 1);
            } else {
                // This also wipes the selection, which is why its bounds were turned into item
                // positions beforehand.
                ResetFormatting();
                state.Y = GetTopMargin();
                firstItem = 0;
            }
            state.PieceIndex = DrawItems.Count();
            // Coordinates are set only for jumps from here on. In a whole layout the list has just
            // been emptied, so this is 0 and still fits after the second ResetFormatting below.
            const int firstJump = Jumps.Count();
            int lastSpacing = FillItems(firstItem, GetItemCount() - 1, state, sad, *canvas,
                !(StateFlags & rvstLastParaContinues));
            // Laying out the tables' cells anew (itemFlag2) also measures them anew: the minimal
            // widths they gave before may come from cells changed since without their table
            // being told (numbers renumbered in them). When the document's width they give now
            // is another, the lines are laid out again at it, as a format of a fresh copy does.
            if (itemFlag2 && !onlyTail
                && DocumentWidthFrom(CalculateMinDocWidth(0, &sad, canvas), sad) != DocumentWidth) {
                // Widths come first, since InitLineFillState and FillItems work from them. This
                // correction is made once and is not repeated until the width settles.
                computeWidths(0);
                ResetFormatting();
                InitLineFillState(state, itemFlag1, itemFlag2);
                state.Y = GetTopMargin();
                state.PieceIndex = DrawItems.Count();
                lastSpacing
                    = FillItems(0, GetItemCount() - 1, state, sad, *canvas, !(StateFlags & rvstLastParaContinues));
            }
            // The sum is built in 64 bits so that a very tall document cannot overflow before
            // RVClampCoord limits it. A bottom margin of 10, Y 480, descent 15 and no last spacing
            // give 505; a SpaceAfter of 5 makes it 510.
            std::int64_t height = static_cast<std::int64_t>(GetBottomMargin()) + state.Y + state.Descent + lastSpacing;
            if (GetItemCount() > 0)
                height += ScreenToDeviceY(ParaStyleOf(GetItemCount() - 1).SpaceAfter, &sad);
            DocumentHeight = RVClampCoord(height);
            AdjustVScrollUnits();
            SetJumpCoords(firstJump);
        }

        // Taken before the area size is set, because showing or hiding a scroll bar there changes
        // what GetWidth and GetHeight return.
        const int clientWidth = GetWidth();
        const int clientHeight = GetHeight();
        SettingAreaSize = true;
        try {
            SetDocumentAreaSize(GetLeftMargin() + DocumentWidth + GetRightMargin(), DocumentHeight, true);
        } catch (...) {
            SettingAreaSize = false;
            throw;
        }
        SettingAreaSize = false;
        if (clientWidth != GetWidth() || clientHeight != GetHeight()) {
            // A scroll bar appeared or vanished: once more for the new client size.
            StateFlags &= ~rvstFormattingInProgress;
            try {
                // The repeat is always a whole format, even after a tail one. At depth 1 it
                // neither saves nor restores positions; the item positions held by this outer call
                // stay valid although the pieces may be new.
                Format(keepPosition, reformatAll, false, depth + 1, canvas, false, itemFlag1, itemFlag2);
            } catch (...) {
                // The bit was lifted only to let the repeat pass the entry check; it goes back on
                // so the rest of the outer call is guarded again.
                if (depth == 0)
                    StateFlags |= rvstFormattingInProgress;
                throw;
            }
            if (depth == 0)
                StateFlags |= rvstFormattingInProgress;
        }

        if (depth == 0) {
            if (keepPosition && !noScroll) {
                // The item is looked up anew, since its piece number may have changed. If no top
                // item was kept or it has no piece now, the view goes to 0.
                const int first = topItem >= 0 ? ItemToFirstDrawItem(topItem) : -1;
                ScrollTo(first >= 0 ? DrawItems.TopOf(first) + topDelta : 0, false);
            }
            PlaceControls();
            // The old offset is used unless the option asks to follow the end of the document. A
            // tail format that fell back to a whole layout has onlyTail off and skips this.
            if (onlyTail)
                ScrollTo((GetOptions() & rvoScrollToEnd) ? DocumentHeight : tailVOffs, false);
            if (keepPosition)
                StoreSelectionBounds(selStartItem, selEndItem, selStartOffs, selEndOffs);
        }
    } catch (...) {
        close();
        throw;
    }
    close();
}
