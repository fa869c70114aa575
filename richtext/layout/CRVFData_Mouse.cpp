// The mouse over a formatted document: the piece under the pointer, hyperlink hover and
// activation, selecting by dragging, double-click word selection, the word and the position at a
// point, and the notifications that the control-bound root turns into the control's events.
#include "platform/Canvas.h"
#include "platform/CharType.h"
#include "platform/DragDrop.h"
#include "platform/Messages.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/layout/RVCtrlData.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The arrow cursor shown over a selection that can be dragged.
constexpr TCursor crArrow = -2;
constexpr int LeftButton = 0;
constexpr int RightButton = 1;
// Shift state bits: the Shift key and the left button.
constexpr int ShiftKey = 1;
constexpr int LeftButtonDown = 8;

// The exclusive form leaves out the right and bottom edges, so adjoining areas do not both claim a
// point: with Left 10 and Width 5 it accepts x from 10 to 14, and the inclusive form accepts 15 as
// well. Hovering uses the exclusive form, press and release the inclusive one. The sums are 64-bit
// because Left + Width could overflow an int.
bool InArea(const TRVJumpInfo& jump, std::int64_t x, std::int64_t y, bool inclusive)
{
    const std::int64_t right = static_cast<std::int64_t>(jump.Left) + jump.Width;
    const std::int64_t bottom = static_cast<std::int64_t>(jump.Top) + jump.Height;
    if (inclusive)
        return x >= jump.Left && x <= right && y >= jump.Top && y <= bottom;
    return x >= jump.Left && x < right && y >= jump.Top && y < bottom;
}

} // namespace

// --- notifications -----------------------------------------------------------------------------------

#define QV_FORWARD_TO_ROOT(call, fallback)                                                                         \
    TCustomRVFormattedData* root = AbsoluteRoot();                                                                 \
    if (root && root != this)                                                                                      \
        return root->call;                                                                                         \
    return fallback;

// In each of these forwarders the fallback is the answer when there is no root or this document is
// the root itself. The root != this test is essential: without it a root that does not override
// the method would call itself without end.
int TCustomRVFormattedData::GetFirstJumpNo() { QV_FORWARD_TO_ROOT(GetFirstJumpNo(), FirstJumpNo) }
bool TCustomRVFormattedData::HasOnJump() { QV_FORWARD_TO_ROOT(HasOnJump(), false) }
bool TCustomRVFormattedData::HasOnRVDblClick() { QV_FORWARD_TO_ROOT(HasOnRVDblClick(), false) }
bool TCustomRVFormattedData::HasOnRVMouseDown() { QV_FORWARD_TO_ROOT(HasOnRVMouseDown(), false) }
bool TCustomRVFormattedData::HasOnRVMouseUp() { QV_FORWARD_TO_ROOT(HasOnRVMouseUp(), false) }
bool TCustomRVFormattedData::HasOnRVRightClick() { QV_FORWARD_TO_ROOT(HasOnRVRightClick(), false) }
void TCustomRVFormattedData::DoRVRightClick(const std::string& word, int styleNo, int screenX, int screenY)
{
    // The empty second argument turns the macro's last line into a plain return, so a notification
    // that reaches no other root is dropped.
    QV_FORWARD_TO_ROOT(DoRVRightClick(word, styleNo, screenX, screenY), )
}
// Without another root to ask, the point comes back unchanged, so callers then go on working in
// client coordinates.
qv::TPoint TCustomRVFormattedData::ClientToScreen(qv::TPoint point) { QV_FORWARD_TO_ROOT(ClientToScreen(point), point) }
void TCustomRVFormattedData::DoRVDblClick(const std::string& word, int styleNo)
{
    QV_FORWARD_TO_ROOT(DoRVDblClick(word, styleNo), )
}
void TCustomRVFormattedData::DoRVMouseDown(int button, int shift, int itemNo, int x, int y)
{
    QV_FORWARD_TO_ROOT(DoRVMouseDown(button, shift, itemNo, x, y), )
}
void TCustomRVFormattedData::DoRVMouseUp(int button, int shift, int itemNo, int x, int y)
{
    QV_FORWARD_TO_ROOT(DoRVMouseUp(button, shift, itemNo, x, y), )
}
TCursor TCustomRVFormattedData::GetNormalCursor() { QV_FORWARD_TO_ROOT(GetNormalCursor(), TCursor(0)) }
// Written out instead of using the macro because its own answer is computed, not constant. A
// nested document hands the question on, so the options and the dragging state that count are the
// root's, not those of a table cell.
bool TCustomRVFormattedData::CanStartDrag()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        return root->CanStartDrag();
    return !(GetOptions() & rvoDisallowDrag) && !IsDragging();
}
bool TCustomRVFormattedData::CanPostDragStart() { QV_FORWARD_TO_ROOT(CanPostDragStart(), false) }
bool TCustomRVFormattedData::PostDragStart(int x, int y) { QV_FORWARD_TO_ROOT(PostDragStart(x, y), false) }

#undef QV_FORWARD_TO_ROOT

// --- the piece under the pointer ------------------------------------------------------------------------

void TCustomRVFormattedData::UpdateMouseDrawItem(int x, int y, int hOffs, int vOffs)
{
    // While CachedItem is set, DrawItemUnderMouse keeps its value, so later steps of the same
    // event go on using the piece found earlier.
    if (CachedItem)
        return;
    const std::int64_t dx = static_cast<std::int64_t>(x) + hOffs;
    const std::int64_t dy = static_cast<std::int64_t>(y) + vOffs;
    // The last piece is tried first, which saves a search on most small pointer moves. The index
    // may date from before a reformat, so it is checked against the current count, and the
    // rectangle tested is that of the piece which holds the index now.
    if (DrawItemUnderMouse >= 0 && DrawItemUnderMouse < DrawItems.Count()) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(DrawItemUnderMouse);
        if (dx >= piece->Left && dx < static_cast<std::int64_t>(piece->Left) + piece->Width && dy >= piece->Top
            && dy < static_cast<std::int64_t>(piece->Top) + piece->Height)
            return;
    }
    DrawItemUnderMouse = GetDrawItemAtPoint(RVClampCoord(dx), RVClampCoord(dy));
}

// --- hyperlinks ------------------------------------------------------------------------------------------

void TCustomRVFormattedData::InvalidateJumpRect(int id)
{
    // The id is the Id stored in the areas, without GetFirstJumpNo added; callers that hold an
    // outward number must subtract that first. A link wrapped over several lines has several areas
    // with one Id, so the loop goes on after a match.
    TRVStyle* style = GetRVStyle();
    if (style && style->FullRedraw) {
        InvalidateParentControl();
    } else {
        for (int i = 0; i < Jumps.Count(); ++i) {
            const TRVJumpInfo& jump = *Jumps[i];
            if (jump.Id != id)
                continue;
            // Areas are kept in document coordinates, so the scroll offsets are taken off, and a
            // margin of 5 is left on each side. With Left 100, Width 50 and an offset of 20 the
            // link shows at 80 to 130 and the rectangle runs from 75 to 135.
            const int left = RVClampCoord(static_cast<std::int64_t>(jump.Left) - GetHOffs() - 5);
            const int top = RVClampCoord(static_cast<std::int64_t>(jump.Top) - GetVOffs() - 5);
            InvalidateParentControlRect(qv::TRect{left, top, RVClampCoord(static_cast<std::int64_t>(left) + jump.Width + 10),
                RVClampCoord(static_cast<std::int64_t>(top) + jump.Height + 10)});
        }
    }
    UpdateParentControl();
}

// Clears the hover in two steps: first in the document that HoveredJumpDocument names, which may
// be a table cell, then in this one. If both are the same document, the first step has already set
// HoveredJumpNo to -1 and the second does nothing, so the notification is not sent twice.
void TCustomRVFormattedData::ResetHover()
{
    if (TCustomRVFormattedData* hovered = HoveredJumpDocument) {
        const int id = hovered->HoveredJumpNo;
        const bool shown = hovered->StateFlags & rvstHoverShown;
        // The state is cleared before the area is invalidated, because InvalidateJumpRect also
        // asks the control to update and a repaint at that moment must find the link no longer
        // hovered.
        hovered->StateFlags &= ~rvstHoverShown;
        hovered->HoveredJumpNo = -1;
        hovered->PressedJumpNo = -1;
        if (shown && id >= 0)
            InvalidateJumpRect(id);
        hovered->DoRVMouseMove(-1);
    }
    if (HoveredJumpNo >= 0) {
        const bool shown = StateFlags & rvstHoverShown;
        const int id = HoveredJumpNo;
        StateFlags &= ~rvstHoverShown;
        HoveredJumpNo = -1;
        PressedJumpNo = -1;
        if (shown)
            InvalidateJumpRect(id);
        DoRVMouseMove(-1);
    }
    HoveredJumpDocument = nullptr;
}

// The result is an index in the document that owns the link, which may be a nested one, and is -1
// for an unknown number. A caller that needs to know which document it belongs to has to use
// GetJumpLocation.
int TCustomRVFormattedData::GetJumpItemNo(int jumpNo)
{
    TCustomRVFormattedData* rvData = nullptr;
    int itemNo = -1;
    GetJumpLocation(jumpNo, rvData, itemNo);
    return itemNo;
}

// The active sub-document is asked first, with the outward number unchanged, since each level
// subtracts its own GetFirstJumpNo. If that fails, the outputs are reset, and on a false return
// they are nullptr and -1.
bool TCustomRVFormattedData::GetJumpLocation(int jumpNo, TCustomRVFormattedData*& rvData, int& itemNo)
{
    if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(GetActiveSubRVData()))
        if (sub->GetJumpLocation(jumpNo, rvData, itemNo))
            return true;
    rvData = nullptr;
    itemNo = -1;
    const int id = jumpNo - GetFirstJumpNo();
    for (int i = 0; i < Jumps.Count(); ++i) {
        const TRVJumpInfo& jump = *Jumps[i];
        // The areas hold piece indexes, and the pieces may have become fewer since the list was
        // built. An area whose index is past the end is passed over instead of being used to look
        // up an item.
        if (jump.Id == id && jump.RVData && jump.DrawItemNo < jump.RVData->DrawItems.Count()) {
            rvData = jump.RVData;
            itemNo = jump.RVData->DrawItems.ItemNoOf(jump.DrawItemNo);
            return true;
        }
    }
    return false;
}

// Returns an index into Jumps, not a link Id, or -1. To avoid testing every area on each pointer
// move it keeps the areas sorted by top, together with the lowest bottom reached so far in that
// order. The empty list must return early because the code below reads the first and last areas.
int TCustomRVFormattedData::FindJumpAt(std::int64_t x, std::int64_t y, bool inclusive)
{
    const int count = Jumps.Count();
    if (count == 0)
        return -1;
    TRVJumpIndex& index = m_jumpIndex;
    const TRVJumpInfo* first = Jumps[0];
    const TRVJumpInfo* last = Jumps[count - 1];
    // The index is rebuilt when the piece version, the number of areas, or the address or top of
    // the first or last area differs. Code that moves areas in the middle of the list without
    // changing any of these would leave the sorted order stale.
    if (index.Version != DrawItems.Version() || index.Count != count || index.First != first || index.Last != last
        || index.FirstTop != first->Top || index.LastTop != last->Top) {
        index.Version = DrawItems.Version();
        index.Count = count;
        index.First = first;
        index.Last = last;
        index.FirstTop = first->Top;
        index.LastTop = last->Top;
        index.ByTop.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            index.ByTop[static_cast<size_t>(i)] = i;
        std::stable_sort(index.ByTop.begin(), index.ByTop.end(),
            [this](int a, int b) { return Jumps[a]->Top < Jumps[b]->Top; });
        index.MaxBottom.resize(static_cast<size_t>(count));
        std::int64_t bottom = INT64_MIN;
        for (size_t k = 0; k < index.ByTop.size(); ++k) {
            const TRVJumpInfo& jump = *Jumps[index.ByTop[k]];
            bottom = std::max(bottom, static_cast<std::int64_t>(jump.Top) + jump.Height);
            // MaxBottom[k] is the largest bottom among the areas 0 to k in sorted order. It never
            // decreases, so once it does not reach the point, no earlier area can.
            index.MaxBottom[k] = bottom;
        }
    }
    // Areas whose top is not below the point, walked back while some of them reach down to it.
    auto after = std::upper_bound(index.ByTop.begin(), index.ByTop.end(), y,
        [this](std::int64_t value, int i) { return value < Jumps[i]->Top; });
    int found = -1;
    // For tops 0, 10, 20 and bottoms 15, 20, 30 with y = 25, the exclusive search starts at the
    // third area, tests it, then sees that the first two reach only to 20 and stops.
    for (std::ptrdiff_t k = (after - index.ByTop.begin()) - 1; k >= 0; --k) {
        const std::int64_t reach = index.MaxBottom[static_cast<size_t>(k)];
        if (inclusive ? reach < y : reach <= y)
            break;
        const int i = index.ByTop[static_cast<size_t>(k)];
        // Where areas overlap, the one with the lowest index in Jumps wins, just as a scan of the
        // list from its start would choose. The walk therefore goes on after a first hit.
        if (InArea(*Jumps[i], x, y, inclusive) && (found < 0 || i < found))
            found = i;
    }
    return found;
}

// --- mouse events ----------------------------------------------------------------------------------------

void TCustomRVFormattedData::MouseMove(int shift, int x, int y)
{
    TRVStyle* style = GetRVStyle();
    if (!style)
        return;
    if (m_dragPress) {
        TCustomRVFormattedData* root = AbsoluteRoot();
        // A copy is needed because m_dragPress is reset before the values are used.
        const TRVDragPress press = *m_dragPress;
        // The time since the press in milliseconds. The divisor is kept at 1 or more so that a
        // zero frequency cannot cause a division by zero.
        const std::int64_t held = (qv::QueryPerformanceCounter() - press.Ticks) * 1000
            / std::max<std::int64_t>(qv::QueryPerformanceFrequency(), 1);
        if (!root || !(root->StateFlags & rvstDragStarting) || !(shift & LeftButtonDown)) {
            // The button went up where the document did not hear of it: no drag.
            m_dragPress.reset();
            if (root)
                root->StateFlags &= ~rvstDragStarting;
        } else if (qv::DragStartReached(press.X, press.Y, x, y, held)) {
            // The press is forgotten before the drag is posted, so a further move handled
            // meanwhile does not post a second one. The drag is given the point of the press, not
            // the present one, since that is where the selection was grabbed.
            m_dragPress.reset();
            root->PostDragStart(press.X, press.Y);
        }
    }
    if ((StateFlags & rvstSelectingByMouse) && !(shift & LeftButtonDown)) {
        // The button went up where the document did not hear of it.
        StateFlags &= ~(rvstSelectingByMouse | rvstSelectingLines);
        ClickSelection.reset();
    }
    // The result is kept so that the drawing is restored at the new point, at the end of the
    // method, only if it was there before.
    const bool xorShown = ClearXorDrawing();
    const int hOffs = GetHOffs();
    const int vOffs = GetVOffs();
    // Becomes false when the selection margin or a hyperlink has set the cursor. The item step
    // below would replace that cursor, and for a link it would also send the item the same move
    // twice.
    bool itemStep = true;
    if (!CachedItem) {
        if (StateFlags & rvstSelectingByMouse)
            ContinueMouseSelection(x, y);
        const std::int64_t dx = static_cast<std::int64_t>(x) + hOffs;
        const std::int64_t dy = static_cast<std::int64_t>(y) + vOffs;
        // The margin beside the text selects whole lines. It takes precedence over hyperlinks, but
        // not while a selection is being dragged, and a LineSelectCursor of -1 turns this branch
        // off.
        if (style->LineSelectCursor != -1 && !(StateFlags & rvstSelectingByMouse)
            && GetBiDiMode() != rvbdRightToLeft && (GetOptions() & rvoAllowSelection) && dx < GetLeftMargin()) {
            SetDocumentCursor(style->LineSelectCursor);
            itemStep = false;
        } else if (GetFlags() & rvflUseJumps) {
            const int foundNo = FindJumpAt(dx, dy, false);
            const TRVJumpInfo* found = foundNo >= 0 ? Jumps[foundNo] : nullptr;
            if (found) {
                itemStep = false;
                // An area in this list may belong to a nested document. The hovered number and the
                // shown flag are kept in that owner, while HoveredJumpDocument of this document
                // remembers which owner it is.
                TCustomRVFormattedData* owner = found->RVData ? found->RVData : this;
                SetDocumentCursor(found->Cursor);
                // The notification is sent only when the pointer comes to another link, not on
                // each move within one. It has to be worked out before HoveredJumpNo is
                // overwritten below.
                const bool wasOver = HoveredJumpDocument == owner && owner->HoveredJumpNo == found->Id;
                if (!wasOver)
                    DoRVMouseMove(found->Id + GetFirstJumpNo());
                // Going straight from one link to another does not pass through the branch for
                // leaving, so the old link's highlight is taken off here. In that case the
                // listener gets the new number without a -1 between.
                if (HoveredJumpDocument && (HoveredJumpDocument->StateFlags & rvstHoverShown)
                    && (HoveredJumpDocument != owner || HoveredJumpDocument->HoveredJumpNo != found->Id)) {
                    HoveredJumpDocument->StateFlags &= ~rvstHoverShown;
                    InvalidateJumpRect(HoveredJumpDocument->HoveredJumpNo);
                }
                owner->HoveredJumpNo = found->Id;
                const int itemNo = owner->DrawItems.ItemNoOf(found->DrawItemNo);
                TCustomRVItemInfo* item = owner->GetItem(itemNo);
                item->MouseMove(shift, RVClampCoord(dx - found->Left), RVClampCoord(dy - found->Top), itemNo, owner);
                HoveredJumpDocument = owner;
                // The flag records that the link has been repainted as hovered. It is set only for
                // items that ask for this, so leaving any other link costs no repaint, and staying
                // on the same link does not repaint it again.
                if (!(owner->StateFlags & rvstHoverShown) && item->GetBoolValueEx(4, style)) {
                    owner->StateFlags |= rvstHoverShown;
                    InvalidateJumpRect(found->Id);
                }
            } else if (HoveredJumpDocument) {
                TCustomRVFormattedData* hovered = HoveredJumpDocument;
                const int id = hovered->HoveredJumpNo;
                if (hovered->StateFlags & rvstHoverShown) {
                    hovered->StateFlags &= ~rvstHoverShown;
                    InvalidateJumpRect(id);
                }
                hovered->HoveredJumpNo = -1;
                HoveredJumpDocument = nullptr;
                DoRVMouseMove(-1);
            }
        }
    }
    if (itemStep) {
        UpdateMouseDrawItem(x, y, hOffs, vOffs);
        if (DrawItemUnderMouse < 0) {
            if (GetOptions() & rvoShowItemHints) {
                std::string hint;
                GetItemHint(this, -1, hint);
                ShowItemHint(hint);
            }
            SetDocumentCursor(GetNormalCursor());
        } else {
            const TRVDrawLineInfo* piece = DrawItems.GetItem(DrawItemUnderMouse);
            const int itemNo = piece->ItemNo;
            const std::int64_t dx = static_cast<std::int64_t>(x) + hOffs;
            const std::int64_t dy = static_cast<std::int64_t>(y) + vOffs;
            const bool handled = GetItem(itemNo)->MouseMove(shift, RVClampCoord(dx - piece->Left),
                RVClampCoord(dy - piece->Top), itemNo, this);
            int no = -1, offs = -1;
            // The strict position is looked up only when a press here could start a drag.
            // Otherwise no stays -1 and the normal cursor is chosen. Shift rules it out because a
            // press with Shift extends the selection.
            if (!handled && !(shift & ShiftKey) && CanStartDrag())
                FindDrawItemAtPos(RVClampCoord(dx), RVClampCoord(dy), no, offs, true);
            if (no >= 0 && IsDrawItemPosInsideSelection(no, offs, true))
                SetDocumentCursor(crArrow);
            else if (!handled)
                SetDocumentCursor(GetNormalCursor());
        }
    }
    if (xorShown)
        MoveXorDrawing(x, y);
}

void TCustomRVFormattedData::MouseDown(int button, int shift, int x, int y)
{
    BeforeCaretMove();
    const int hOffs = GetHOffs();
    const int vOffs = GetVOffs();
    UpdateMouseDrawItem(x, y, hOffs, vOffs);
    // The piece is remembered as it was at the press, since DrawItemUnderMouse changes with the
    // next move.
    PressedDrawItem = DrawItemUnderMouse;
    const std::int64_t dx = static_cast<std::int64_t>(x) + hOffs;
    const std::int64_t dy = static_cast<std::int64_t>(y) + vOffs;
    int itemNo = -1;
    // A press beside an open cell editor closes it (the editor gives the focus back to the
    // control as it closes).
    if (DrawItemUnderMouse < 0) {
        DestroyInplaceEditor();
    } else {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(DrawItemUnderMouse);
        itemNo = piece->ItemNo;
        TCustomRVItemInfo* item = GetItem(itemNo);
        // A selection inside an item, such as a table's cells, is dropped when the press falls on
        // another item. The item that holds it, or that holds the active sub-document, is spared
        // and handles the press itself.
        if (item != PartialSelectedItem && item != GetActiveSubRVDataItem())
            DeselectPartialSelectedItem(nullptr);
        if (void* editor = GetInplaceEditor(); editor && !item->OwnsInplaceEditor(editor))
            DestroyInplaceEditor();
        item->MouseDown(button, shift, RVClampCoord(dx - piece->Left), RVClampCoord(dy - piece->Top), itemNo, this);
    }
    // While a cell editor is open the press is the editor's: no event, no hyperlink.
    const bool editorOpen = GetInplaceEditor() != nullptr;
    if (!editorOpen && HasOnRVMouseDown())
        DoRVMouseDown(button, shift, itemNo, x, y);
    if (button == LeftButton && !editorOpen) {
        // The link's Id is stored instead of its index in Jumps, so the release can recognise it
        // in any of the link's areas. It is -1 if the press missed every link, which also wipes
        // out what an earlier press left.
        const int pressed = FindJumpAt(dx, dy, true);
        PressedJumpNo = pressed >= 0 ? Jumps[pressed]->Id : -1;
    }
    // No drag selection is begun here. The selection is collapsed to one position on the pressed
    // piece, or left alone if no piece was hit.
    if (CachedItem || editorOpen) {
        if (DrawItemUnderMouse >= 0) {
            SelStartNo = SelEndNo = DrawItemUnderMouse;
            SelStartOffs = SelEndOffs = 1;
            SelectionChanged(true);
        }
        return;
    }
    TCustomRVFormattedData* root = AbsoluteRoot();
    // After a double click has selected a word, a further press must not collapse it before the
    // release; ReleaseMouse clears that flag. A drag waiting to start, in whichever document under
    // the same root, also blocks a new selection.
    if (button != LeftButton || (StateFlags & rvstWordSelectedByDblClick)
        || (root && (root->StateFlags & rvstDragStarting)))
        return;
    // With this option the word is reported at the press, and DblClick does not report it again
    // unless it also selects words.
    if ((GetOptions() & rvoSingleClick) && HasOnRVDblClick()) {
        std::string word;
        int styleNo = 0, wordItemNo = -1, wordOffs = 0;
        TCustomRVFormattedData* wordData = nullptr;
        if (GetWordAt(word, x, y, styleNo, wordItemNo, wordOffs, wordData))
            DoRVDblClick(word, styleNo);
    }
    if (!(GetOptions() & rvoAllowSelection) || !(shift & LeftButtonDown))
        return;
    StateFlags &= ~rvstSelectingLines;
    DeselectPartialSelectedItem(nullptr);
    int anchorNo = -1, anchorOffs = 0;
    // The anchor must be read before the selection fields are overwritten below, or a press with
    // Shift would have nothing to extend from.
    GetSelectionStart(anchorNo, anchorOffs);
    int no = -1, offs = -1;
    FindDrawItemAtPos(RVClampCoord(dx), RVClampCoord(dy), no, offs, false);
    const bool shiftHeld = shift & ShiftKey;
    if (no >= 0 && IsDrawItemPosInsideSelection(no, offs, true) && !shiftHeld && dx >= GetLeftMargin()
        && !(root && (root->StateFlags & rvstPointerNotMoved)) && CanStartDrag()) {
        // The first lookup was not strict and can answer for a point beside the text. A drag needs
        // the strict position to lie in the selection as well, which is the test MouseMove uses
        // for the arrow cursor.
        int strictNo = -1, strictOffs = -1;
        FindDrawItemAtPos(RVClampCoord(dx), RVClampCoord(dy), strictNo, strictOffs, true);
        if (strictNo >= 0 && IsDrawItemPosInsideSelection(strictNo, strictOffs, true)) {
            // A drag starts only when the pointer moves on with the button held (MouseMove); the
            // selection stays meanwhile, and a release before that is a plain click (MouseUp). A
            // document without a control to drag from selects instead.
            if (root && root->CanPostDragStart()) {
                // The flag is set on the root so that each document under it sees the pending
                // drag, while the press itself stays in the document that was hit. The early
                // return leaves the selection fields untouched, so there is still something to
                // drag.
                root->StateFlags |= rvstDragStarting;
                m_dragPress = TRVDragPress {x, y, qv::QueryPerformanceCounter()};
                return;
            }
        }
    }
    // Shift extends from the anchor: the selection's, or in an editor without one the caret,
    // wherever the keyboard left it.
    SelEndNo = no;
    SelEndOffs = offs;
    if (shiftHeld && anchorNo >= 0) {
        SelStartNo = anchorNo;
        SelStartOffs = anchorOffs;
    } else {
        SelStartNo = no;
        SelStartOffs = offs;
    }
    StartMouseSelection(RVClampCoord(dx), RVClampCoord(dy), shiftHeld);
}

void TCustomRVFormattedData::MouseUp(int button, int shift, int x, int y)
{
    bool click = false;
    if (button == LeftButton) {
        // The pending press and the root's flag are both cleared before the release is handled, so
        // nothing called from there takes a drag to be still waiting.
        m_dragPress.reset();
        TCustomRVFormattedData* root = AbsoluteRoot();
        click = root && (root->StateFlags & rvstDragStarting);
        if (click)
            root->StateFlags &= ~rvstDragStarting;
    }
    ReleaseMouse(button, shift, x, y);
    // Released on the selection before a drag began: the press was a plain click there.
    if (click)
        ClickAt(x, y);
}

void TCustomRVFormattedData::ReleaseMouse(int button, int shift, int x, int y)
{
    // Taken before anything below can change the selection. It later keeps a release that ends a
    // selection, or falls while one exists, from moving the focus or firing a hyperlink.
    const bool hadSelection = SelectionExists(true, true);
    const int hOffs = GetHOffs();
    const int vOffs = GetVOffs();
    if (!CachedItem) {
        StateFlags &= ~rvstWordSelectedByDblClick;
        if (button == LeftButton && (StateFlags & rvstSelectingByMouse)) {
            // The order matters: the bounds are made final first, then the caches and the active
            // sub-document are brought in line with them, and DoSelect comes last so that its
            // listener sees the finished selection.
            EndMouseSelection(x, y);
            UpdateMouseDrawItem(x, y, hOffs, vOffs);
            AfterMouseSelection();
            SelectionChanged(true);
            if (SelectionExists(false, false))
                ActivateSubDocumentForSelection();
            InvalidateParentControl();
            DoSelect();
        } else if (button == RightButton && (GetOptions() & rvoRClickDeselects)) {
            int no = -1, offs = -1;
            FindDrawItemAtPos(RVClampCoord(static_cast<std::int64_t>(x) + hOffs),
                RVClampCoord(static_cast<std::int64_t>(y) + vOffs), no, offs, false);
            // A right click outside the selection collapses it to the clicked position. One inside
            // leaves it, so that a command chosen there can still apply to the selected text.
            if (no >= 0 && !IsDrawItemPosInsideSelection(no, offs, true)) {
                SelStartNo = SelEndNo = no;
                SelStartOffs = SelEndOffs = offs;
                SelectionChanged(true);
                RefreshParentControl();
                DoSelect();
            }
        }
    }
    UpdateMouseDrawItem(x, y, hOffs, vOffs);
    int itemNo = -1;
    const std::int64_t dx = static_cast<std::int64_t>(x) + hOffs;
    const std::int64_t dy = static_cast<std::int64_t>(y) + vOffs;
    if (DrawItemUnderMouse >= 0) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(DrawItemUnderMouse);
        itemNo = piece->ItemNo;
        GetItem(itemNo)->MouseUp(button, shift, RVClampCoord(dx - piece->Left), RVClampCoord(dy - piece->Top), itemNo,
            this);
    }
    if (CachedItem)
        return;
    if (!hadSelection && (button == LeftButton || button == RightButton) && itemNo >= 0
        && GetItem(itemNo)->GetBoolValueEx(3, GetRVStyle()))
    {
        // A focusable item (a hyperlink) clicked without a selection takes the keyboard focus.
        // A cell passes the focus on to its table, which becomes its document's focused item.
        auto* root = dynamic_cast<TRVControlData*>(AbsoluteRoot());
        if (root && root->TabNavigation != rvtnNone) {
            SetFocusedItem(itemNo, this, itemNo);
            GetItem(itemNo)->Focusing();
        }
    }
    if (HasOnRVMouseUp())
        DoRVMouseUp(button, shift, itemNo, x, y);
    if (button == RightButton && HasOnRVRightClick()) {
        std::string word;
        int styleNo = 0, wordItemNo = -1, wordOffs = 0;
        TCustomRVFormattedData* wordData = nullptr;
        if (GetWordAt(word, x, y, styleNo, wordItemNo, wordOffs, wordData)) {
            const qv::TPoint screen = ClientToScreen(qv::TPoint{x, y});
            DoRVRightClick(word, styleNo, screen.X, screen.Y);
        }
    }
    // A link fires when press and release fall on the same Id and there was no selection. Pressing
    // on the first line of a wrapped link and releasing on its second line counts, because both
    // areas carry that Id.
    if (button == LeftButton && PressedJumpNo != -1 && HasOnJump() && !hadSelection) {
        const int pressed = PressedJumpNo;
        PressedJumpNo = -1;
        for (int i = 0; i < Jumps.Count(); ++i)
            if (Jumps[i]->Id == pressed && InArea(*Jumps[i], dx, dy, true)) {
                // PressedJumpNo is already reset and the method returns at once, since a handler
                // may load another document and the list being walked would then no longer hold.
                FireJump(pressed + GetFirstJumpNo());
                return;
            }
        PressedDrawItem = -1;
    }
}

void TCustomRVFormattedData::MouseLeave()
{
    if (GetFlags() & rvflUseJumps)
        ResetHover();
}

void TCustomRVFormattedData::DblClick(int x, int y)
{
    const TRVOptions options = GetOptions();
    // There is nothing to do if the word needs no reporting, because the press has done so or
    // nobody listens, and double clicks do not select words either.
    if (((options & rvoSingleClick) || !HasOnRVDblClick()) && !(options & rvoDblClickSelectsWord))
        return;
    std::string word;
    int styleNo = 0, itemNo = -1, itemOffs = 0;
    TCustomRVFormattedData* rvData = nullptr;
    const bool found = GetWordAt(word, x, y, styleNo, itemNo, itemOffs, rvData);
    if ((options & rvoDblClickSelectsWord) && (options & rvoAllowSelection)) {
        if (!found)
            return;
        if (!rvData->GetItem(itemNo)->IsText()) {
            rvData->SetSelectionBounds(itemNo, 0, itemNo, 1);
        } else {
            int endItemNo = itemNo;
            // Offsets count characters, but the word is raw bytes with two per character in a
            // Unicode item. A word of 10 bytes starting at offset 3 has 5 characters and ends at
            // offset 8. On a delimiter the word is empty and both bounds coincide.
            const size_t length = rvData->GetItem(itemNo)->IsUnicode() ? word.size() / 2 : word.size();
            int endOffs = itemOffs + static_cast<int>(length);
            // The word's last letter with the marks that the next item (another text style) holds.
            if (endOffs == rvData->GetOffsAfterItem(itemNo) && rvData->ItemContinuesCluster(itemNo + 1)) {
                ++endItemNo;
                endOffs = rvData->NextCharOffs(rvData->GetItemTextRaw(endItemNo), endItemNo, 1);
            }
            rvData->SetSelectionBounds(itemNo, itemOffs, endItemNo, endOffs);
        }
        rvData->ActivateSubDocumentForSelection();
        // The word may lie in a nested document, so both that document and this one are marked.
        // Their next press then leaves the word selected, and clearing the selecting flag keeps
        // the next pointer move from stretching it.
        rvData->StateFlags |= rvstWordSelectedByDblClick;
        rvData->StateFlags &= ~rvstSelectingByMouse;
        InvalidateParentControl();
        StateFlags &= ~rvstSelectingByMouse;
        DoRVDblClick(word, styleNo);
        StateFlags |= rvstWordSelectedByDblClick;
    } else if (found && HasOnRVDblClick()) {
        DoRVDblClick(word, styleNo);
    }
}

// --- the word and the position at a point ------------------------------------------------------------------

bool TCustomRVFormattedData::GetWordAt(std::string& word, int x, int y, int& styleNo, int& itemNo, int& itemOffs,
    TCustomRVFormattedData*& rvData)
{
    // A false result means that no piece lies under the point, here or in the nested document
    // asked; the item outputs are then not to be relied on. A delimiter or an empty item gives
    // true with an empty word.
    rvData = this;
    const std::int64_t dx = static_cast<std::int64_t>(x) + GetHOffs();
    const std::int64_t dy = static_cast<std::int64_t>(y) + GetVOffs();
    const int drawItemNo = GetDrawItemAtPoint(RVClampCoord(dx), RVClampCoord(dy));
    if (drawItemNo < 0)
        return false;
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    itemNo = piece.ItemNo;
    TCustomRVItemInfo* item = GetItem(itemNo);
    word = GetItemTextRaw(itemNo);
    styleNo = GetItemStyle(itemNo);
    itemOffs = 0;
    if (!item->IsText()) {
        // Inside a sub-document (a table cell) the word is that document's; the cell's offsets
        // carry the same client point into it.
        item->UpdateSubRVDataCoords();
        auto* sub = dynamic_cast<TCustomRVFormattedData*>(
            item->GetSubRVDataAt(RVClampCoord(dx - piece.Left), RVClampCoord(dy - piece.Top)));
        // The depth limit ends the recursion if nested documents should lead back to this one.
        // Past it, the item's own text and offset 0 are returned as for any other item that is not
        // text.
        if (sub && sub != this && m_wordAtDepth < RVMaxNestingDepth) {
            TRVScopedValue<int> depth(m_wordAtDepth, m_wordAtDepth + 1);
            // A sub-document shown by a cell editor over this control takes the point in the
            // editor's client area.
            if (sub->GetParentControl() && sub->GetParentControl() != GetParentControl()) {
                // The point goes by way of the screen because the two controls have different
                // client origins. A point at screen 130, 140 and an editor whose origin is at 120,
                // 130 give 10, 10 in the editor.
                const qv::TPoint screen = ClientToScreen(qv::TPoint{x, y});
                const qv::TPoint origin = sub->ClientToScreen(qv::TPoint{0, 0});
                return sub->GetWordAt(word, screen.X - origin.X, screen.Y - origin.Y, styleNo, itemNo, itemOffs, rvData);
            }
            return sub->GetWordAt(word, x, y, styleNo, itemNo, itemOffs, rvData);
        }
        return true;
    }
    TRVStyle* style = GetRVStyle();
    qv::Canvas* canvas = GetFormatCanvas();
    const std::string& text = GetItemTextRaw(itemNo);
    const TRVItemOptions options = item->ItemOptions;
    const int length = GetItemLength(itemNo);
    int chars = 0;
    if (style && canvas) {
        const TRVRawByteString shown = ShownPieceText(drawItemNo, *canvas);
        const unsigned flags = style->TextStyles()[GetActualStyle(*item)].Unicode ? rvItemUnicodeFlag : 0;
        const int n = static_cast<int>(flags ? shown.size() / 2 : shown.size());
        // The distance from the start of the piece's text, with the space that justification puts
        // before it taken off.
        const std::int64_t room = dx - piece.Left - piece.JustifySpace;
        bool placed = false;
        if (n > 0) {
            std::vector<int> positions(static_cast<size_t>(n) + 1);
            if (GetPieceCaretPositions(drawItemNo, *canvas, shown, flags, positions.data())) {
                std::int64_t best = -1;
                // All caret positions are compared because in text of mixed direction they need
                // not rise with k. On a tie the earlier one is kept. For positions 0, 10, 20 and a
                // room of 14 the distances are 14, 4 and 6, so chars becomes 1.
                for (int k = 0; k <= n; ++k) {
                    const std::int64_t d = std::llabs(room - positions[static_cast<size_t>(k)]);
                    if (best < 0 || d < best) {
                        best = d;
                        chars = k;
                    }
                }
                placed = true;
            }
        }
        // When caret positions are not to be had, the text is measured to see how many characters
        // fit in the room. A point left of the text skips this and keeps chars at 0, the first
        // character of the piece.
        if (!placed && n > 0 && room > 0) {
            std::vector<int> extents(static_cast<size_t>(n));
            GetTextExtentEx(*canvas, shown, RVClampCoord(room), flags, extents.data(), chars);
        }
    }
    // The character under the point (1-based in the item).
    const int index = std::clamp(chars + piece.Offs, 1, std::max(1, length));
    // The length is tested first so that an empty text is not examined at position 1.
    if (length == 0 || IsDelimiter(text, index, options)) {
        itemOffs = index;
        word.clear();
        return true;
    }
    // The word grows both ways from the point until a delimiter or the item's end. In "ab cd" with
    // the point on position 4, first stays 4 and last becomes 5, and the copy takes 5 - 4 + 1 = 2
    // characters.
    int first = index;
    while (first > 1 && !IsDelimiter(text, first - 1, options))
        --first;
    int last = index;
    while (last < length && !IsDelimiter(text, last + 1, options))
        ++last;
    // The controls of the reading direction about a word (an isolate's start and end) are not
    // its letters.
    if (options & rvioUnicode) {
        // Position p is 1-based and starts at byte (p - 1) * 2, low byte first. The bounds test
        // keeps a short text from being read past its end.
        auto control = [&](int position) {
            const size_t at = static_cast<size_t>(position - 1) * 2;
            return at + 2 <= text.size()
                && qv::IsBiDiControl(static_cast<unsigned char>(text[at]) | (static_cast<unsigned char>(text[at + 1]) << 8));
        };
        // Both trims stop at index, so the character at the point stays and the copied length is
        // at least 1.
        while (first < index && control(first))
            ++first;
        while (last > index && control(last))
            --last;
    }
    word = CopyItemText(text, first, last - first + 1, options);
    itemOffs = first;
    return true;
}

// Here x and y are document coordinates already, unlike in GetWordAt, so no scroll offsets are
// added. On return, where names the innermost document reached, and itemNo and itemOffs are
// positions in it. If itemNo is negative, no item was found.
void TCustomRVFormattedData::GetPositionAt(int x, int y, TCustomRVFormattedData*& where, int& itemNo, int& itemOffs,
    bool strict, bool& noScroll)
{
    where = this;
    noScroll = false;
    int no = -1, offs = -1;
    FindDrawItemAtPos(x, y, no, offs, strict);
    DrawItemToItem(no, offs, itemNo, itemOffs);
    if (itemNo < 0)
        return;
    TCustomRVItemInfo* item = GetItem(itemNo);
    int left = 0, top = 0;
    if (!item->IsText() && GetItemCoords(itemNo, left, top)) {
        auto* sub = dynamic_cast<TCustomRVFormattedData*>(item->GetSubRVDataAt(
            RVClampCoord(static_cast<std::int64_t>(x) - left), RVClampCoord(static_cast<std::int64_t>(y) - top)));
        if (sub && sub != this && m_wordAtDepth < RVMaxNestingDepth) {
            TRVScopedValue<int> depth(m_wordAtDepth, m_wordAtDepth + 1);
            int ox = 0, oy = 0, subX = 0, subY = 0;
            // The point is moved from this document's coordinates to the nested one's by the
            // difference of their origins. With x = 200, an origin of 10 here and 150 there, the
            // nested document is asked about 60.
            GetOriginEx(ox, oy);
            sub->GetOriginEx(subX, subY);
            sub->GetPositionAt(RVClampCoord(static_cast<std::int64_t>(x) + ox - subX),
                RVClampCoord(static_cast<std::int64_t>(y) + oy - subY), where, itemNo, itemOffs, strict, noScroll);
            return;
        }
    }
    // Reached only when no nested document took over; otherwise the nested call has set noScroll
    // from its own item, so the innermost one decides.
    noScroll = item->GetBoolValue(9);
}

// --- hyperlink areas of a sub-document ----------------------------------------------------------------------

void TCustomRVFormattedData::BuildJumpList(int& startJumpNo, TRVList<TRVJumpInfo>* list)
{
    // A containing document passes its own list down, so the areas of nested documents end up in
    // one list with one run of numbers. Areas are appended, and clearing an old list is left to
    // the caller.
    if (!list)
        list = &Jumps;
    TRVStyle* style = GetRVStyle();
    NextJumpNo = 0;
    int lastItemNo = -1;
    for (int i = 0; i < DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& piece = *DrawItems.GetItem(i);
        const int itemNo = piece.ItemNo;
        TCustomRVItemInfo* item = GetItem(itemNo);
        if (item->GetBoolValueEx(2, style)) {
            // The pieces of one item share its number.
            if (itemNo != lastItemNo)
                ++NextJumpNo;
            lastItemNo = itemNo;
            auto jump = std::make_unique<TRVJumpInfo>();
            jump->RVData = this;
            jump->Left = piece.Left;
            jump->Top = piece.Top;
            jump->Width = piece.Width;
            jump->Height = piece.Height;
            // NextJumpNo has already been raised for this item, hence the -1: with startJumpNo 5
            // the first link gets 5 and the second 6. Further pieces of the same item repeat the
            // number.
            jump->Id = startJumpNo + NextJumpNo - 1;
            // The index refers to the pieces of the document in RVData, which need not be the
            // document that holds the list, so lookups must go through RVData.
            jump->DrawItemNo = i;
            jump->Cursor = item->IsText() ? (style ? style->TextStyles()[GetActualStyle(*item)].JumpCursor : crJump)
                                          : item->GetHypertextCursor(style);
            item->JumpIndex = jump->Id;
            // An item that is no link itself may contain links, as a table does. It is asked at
            // its first piece only, or an item with several pieces would add its links repeatedly.
            list->Add(std::move(jump));
        } else if (!item->IsText() && (i == 0 || DrawItems.ItemNoOf(i - 1) != itemNo)) {
            // The item advances running past the numbers it uses. With startJumpNo 5 and two links
            // so far it starts at 7; if it adds three, running is 10 and NextJumpNo becomes 5.
            int running = startJumpNo + NextJumpNo;
            item->BuildJumps(piece.Left, piece.Top, running, list);
            NextJumpNo = running - startJumpNo;
        }
    }
    // The caller's counter moves to the first free number, so a document built after this one
    // continues without repeating an Id.
    startJumpNo += NextJumpNo;
}
