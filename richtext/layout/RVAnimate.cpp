// Animated pictures: the animator base, the bitmap animator, the animator list and the factory
// installed into the picture items' animation hook.
#include "richtext/layout/RVAnimate.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "richtext/layout/CRVFData.h"

#include <algorithm>

// --- the animator base ----------------------------------------------------------------------------------

TRVAnimator::TRVAnimator(TCustomRVData* rvData, TRVGraphicItemInfo* item) { Rebind(rvData, item); }

// The list links its animators through raw pointers, so a dying animator unlinks itself; otherwise
// its neighbours would keep pointing at freed memory.
TRVAnimator::~TRVAnimator()
{
    if (List)
        List->Remove(*this);
}

// A null document keeps the one already bound, while the item is replaced even by null. List
// membership, frame and interval stay as they are.
void TRVAnimator::Rebind(TCustomRVData* rvData, TRVGraphicItemInfo* item)
{
    if (rvData)
        RVData = rvData;
    Item = item;
}

void TRVAnimator::Reset() { FrameIndex = 0; }

void TRVAnimator::ChangeFrame() { NextFrame(); }

void TRVAnimator::NextFrame()
{
    ++FrameIndex;
    // The test is >= so that an index left beyond a grid that has shrunk also returns to 0. With 4
    // frames, 3 is followed by 0.
    if (FrameIndex >= GetFrameCount())
        FrameIndex = 0;
}

void TRVAnimator::GetExportImageSize(int& width, int& height)
{
    const TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    width = Item ? Item->GetImageWidth(style) : 0;
    height = Item ? Item->GetImageHeight(style) : 0;
}

void TRVAnimator::DrawForExport(qv::Canvas& canvas) { Draw(0, 0, canvas); }

// --- the bitmap animator ------------------------------------------------------------------------------------

int TRVBitmapAnimator::TimerInterval(const TRVGraphicItemInfo& item)
{
    if (item.Interval <= 0)
        return INT_MAX;
    // Multiplied in 64 bits, since a large interval would overflow int: 10 gives 100 ms, while
    // 300000000 would give 3000000000 and becomes INT_MAX.
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(item.Interval) * 10, INT_MAX));
}

const qv::Bitmap* TRVBitmapAnimator::Frames() const
{
    if (!Item)
        return nullptr;
    const TRVGraphic* picture = Item->PaletteCopy ? Item->PaletteCopy.get() : Item->Image.get();
    auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(picture);
    return bitmap ? &bitmap->Picture : nullptr;
}

void TRVBitmapAnimator::CellSize(int& width, int& height) const
{
    const TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
    width = Item ? Item->GetImageWidth(style) : 0;
    height = Item ? Item->GetImageHeight(style) : 0;
}

int TRVBitmapAnimator::GetFrameCount()
{
    const qv::Bitmap* frames = Frames();
    int w = 0, h = 0;
    CellSize(w, h);
    if (!frames || w <= 0 || h <= 0)
        return 0;
    // Both divisions drop partial cells: a 100 x 50 bitmap with 30 x 25 cells holds 3 x 2 = 6
    // frames, and its last 10 columns are unused.
    return static_cast<int>(std::min<std::int64_t>(
        static_cast<std::int64_t>(frames->Width() / w) * (frames->Height() / h), INT_MAX));
}

void TRVBitmapAnimator::Reset()
{
    Interval = Item ? TimerInterval(*Item) : INT_MAX;
    FrameIndex = 0;
}

void TRVBitmapAnimator::ChangeFrame()
{
    // The wait restarts at the full interval, so the time by which a frame was late is not carried
    // over.
    Interval = Item ? TimerInterval(*Item) : INT_MAX;
    NextFrame();
}

void TRVBitmapAnimator::Draw(int x, int y, qv::Canvas& canvas)
{
    const qv::Bitmap* frames = Frames();
    int w = 0, h = 0;
    CellSize(w, h);
    if (!frames || w <= 0 || h <= 0)
        return;
    const int perRow = frames->Width() / w;
    // A grid that lost its frames (the image size grew) shows the first cell.
    const int frame = perRow > 0 && FrameIndex < GetFrameCount() ? FrameIndex : 0;
    // Frames run along a row first: with 3 cells per row, frame 4 is column 1, row 1. The test of
    // perRow avoids dividing by zero when the bitmap is narrower than one cell.
    const int column = perRow > 0 ? frame % perRow : 0;
    const int row = perRow > 0 ? frame / perRow : 0;
    canvas.CopyRect(qv::Bounds(x, y, w, h), *frames, qv::Bounds(column * w, row * h, w, h));
}

void TRVBitmapAnimator::DrawForExport(qv::Canvas& canvas)
{
    const int current = FrameIndex;
    FrameIndex = 0;
    Draw(0, 0, canvas);
    FrameIndex = current;
}

// --- the list --------------------------------------------------------------------------------------------------

TRVAnimatorList::~TRVAnimatorList() { Clear(); }

bool TRVAnimatorList::Add(TRVAnimator& animator)
{
    if (animator.List == this)
        return true;
    // Checked before the animator leaves its old list, so a refused one stays where it was.
    if (m_count >= MaxCount)
        return false;
    if (animator.List)
        animator.List->Remove(animator);
    // Reset must come first, because it sets the interval that may lower MinInterval.
    animator.Reset();
    MinInterval = std::min(MinInterval, animator.Interval);
    animator.m_prev = m_last;
    animator.m_next = nullptr;
    if (m_last)
        m_last->m_next = &animator;
    else
        m_first = &animator;
    m_last = &animator;
    animator.List = this;
    ++m_count;
    return true;
}

void TRVAnimatorList::Remove(TRVAnimator& animator)
{
    if (animator.List != this)
        return;
    if (animator.m_prev)
        animator.m_prev->m_next = animator.m_next;
    else
        m_first = animator.m_next;
    if (animator.m_next)
        animator.m_next->m_prev = animator.m_prev;
    else
        m_last = animator.m_prev;
    animator.m_prev = animator.m_next = nullptr;
    animator.List = nullptr;
    // MinInterval is left alone; the next Step computes it again from the animators that remain.
    if (--m_count == 0)
        Active = false;
}

void TRVAnimatorList::Clear()
{
    for (TRVAnimator* a = m_first; a;) {
        TRVAnimator* next = a->m_next;
        a->List = nullptr;
        a->m_prev = a->m_next = nullptr;
        a = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
    Active = false;
}

void TRVAnimatorList::FreeAll()
{
    while (TRVAnimator* a = m_first) {
        // Unlinking first moves m_first on, which ends the loop, and leaves List null, so the
        // destructor does not remove the animator again.
        Remove(*a);
        // An animator held by its item is freed through the item's pointer, which would otherwise
        // be left dangling; one that its item does not hold is deleted directly.
        if (a->Item && a->Item->Animator.get() == a)
            a->Item->Animator.reset();
        else
            delete a;
    }
    Active = false;
}

void TRVAnimatorList::RefreshAll()
{
    for (TRVAnimator* a = m_first; a; a = a->m_next)
        a->Refresh();
}

void TRVAnimatorList::DrawInView(TRVAnimator& animator)
{
    auto* rvData = dynamic_cast<TCustomRVFormattedData*>(animator.RVData);
    auto* root = rvData ? dynamic_cast<TCustomRVFormattedData*>(rvData->GetAbsoluteRootData()) : nullptr;
    qv::Canvas* canvas = root ? root->GetCanvas() : nullptr;
    const int piece = rvData && animator.Item ? rvData->ItemObjectToFirstDrawItem(animator.Item) : -1;
    // Without a canvas or a drawing item for the picture there is no place to draw, so a refresh
    // is requested instead. A null Item also ends here, so the code below can use it.
    if (!canvas || piece < 0) {
        animator.Refresh();
        return;
    }
    const TRVDrawLineInfo* p = rvData->DrawItems.GetItem(piece);
    // The origin holds the shift of a document shorter than the window (centred or at the
    // bottom), which the root's vertical offset takes off again: the scroll position alone
    // is what lies above the window.
    int ox = 0, oy = 0;
    rvData->GetOrigin(ox, oy);
    const std::int64_t scrolled = static_cast<std::int64_t>(root->GetVOffs()) + root->GetVShift();
    const std::int64_t y = static_cast<std::int64_t>(oy) + p->Top - scrolled;
    const TRVStyle* style = rvData->GetRVStyle();
    // y is relative to the top of the window; an item wholly above or below it is refreshed, not
    // drawn.
    if (y >= root->GetHeight() || y + animator.Item->GetHeight(style) <= 0) {
        animator.Refresh();
        return;
    }
    const std::int64_t x = static_cast<std::int64_t>(ox) + p->Left - root->GetHOffs();
    const int fx = RVClampCoord(x + animator.Item->GetBorderWidth());
    const int fy = RVClampCoord(y + animator.Item->GetBorderHeight());
    animator.Draw(fx, fy, *canvas);
    root->CanvasDrawn(qv::Bounds(fx, fy, animator.Item->GetImageWidth(style), animator.Item->GetImageHeight(style)));
}

void TRVAnimatorList::Step()
{
    // Read before the minimum is rebuilt. With intervals 100 and 250, the first tick makes the
    // first animator due, which restarts at 100, and leaves the second 150. The next tick leaves
    // 100 and 50, so MinInterval becomes 50.
    const int elapsed = MinInterval;
    MinInterval = INT_MAX;
    for (TRVAnimator* a = m_first; a;) {
        // Fetched first so that the walk can go on if changing or drawing the frame takes this
        // animator out of the list.
        TRVAnimator* next = a->m_next;
        // An animator whose item stopped animating keeps its frame and is never due.
        if (a->Item && a->Item->Interval > 0) {
            a->Interval = static_cast<int>(std::max<std::int64_t>(static_cast<std::int64_t>(a->Interval) - elapsed, INT_MIN));
            if (a->Interval < 1) {
                a->ChangeFrame();
                DrawInView(*a);
            }
        } else {
            a->Interval = INT_MAX;
        }
        MinInterval = std::min(MinInterval, a->Interval);
        a = next;
    }
}

// --- the factory -----------------------------------------------------------------------------------------------

void MakeBitmapAnimator(TRVGraphicItemInfo& item, TCustomRVData& rvData, std::unique_ptr<TRVAnimator>& animator)
{
    // A temporary animator counts the frames with the same cell arithmetic that drawing uses. It
    // joins no list, so its destruction affects none.
    TRVBitmapAnimator probe(&rvData, &item);
    const bool animated = item.Interval > 0 && dynamic_cast<const TRVBitmapGraphic*>(item.Image.get())
        && probe.GetFrameCount() > 1;
    if (!animated) {
        animator.reset();
        return;
    }
    if (animator && !dynamic_cast<TRVBitmapAnimator*>(animator.get()))
        animator.reset();
    if (!animator) {
        auto made = std::make_unique<TRVBitmapAnimator>(&rvData, &item);
        auto* formatted = dynamic_cast<TCustomRVFormattedData*>(&rvData);
        // A refused animator is freed here, and the item stays still.
        if (formatted && formatted->AddAnimator(*made))
            animator = std::move(made);
        return;
    }
    // An existing bitmap animator keeps its place in the list and starts again at frame 0.
    animator->Rebind(&rvData, &item);
    animator->Reset();
}

void RegisterBitmapAnimator() { TRVGraphicItemInfo::AnimationHook = MakeBitmapAnimator; }
