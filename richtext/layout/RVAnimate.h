// Animated pictures: the bitmap animator that shows the frames of a picture laid out as a grid,
// and the list of animators that the viewer's animation timer steps.
#pragma once

#include "richtext/core/RVItem.h"

#include <climits>
#include <memory>

// Frames are cells of the item's image size in its bitmap, row by row.
class TRVBitmapAnimator : public TRVAnimator {
public:
    using TRVAnimator::TRVAnimator;

    // Cells per row times rows; 0 when the image size is 0 or no whole cell fits.
    int GetFrameCount() override;
    // Frame 0; the interval is the item's (in hundredths of a second) in milliseconds, clamped to
    // MaxInt; an item interval of 0 or less stops the animator (MaxInt, never due).
    void Reset() override;
    void ChangeFrame() override;
    // Copies the current frame's cell to (x, y); frame 0's cell when the grid has no frame.
    void Draw(int x, int y, qv::Canvas& canvas) override;
    // Frame 0 at (0, 0); the current frame stays.
    void DrawForExport(qv::Canvas& canvas) override;
    bool HasExportFrame() const override { return true; }
    bool OwnsFrames() const override { return true; }

    // The item's interval as timer milliseconds; MaxInt when it does not animate.
    static int TimerInterval(const TRVGraphicItemInfo& item);

private:
    const qv::Bitmap* Frames() const;
    void CellSize(int& width, int& height) const;
};

// The animators of a root document in the order they were added; does not own them (their items
// do). Holds at most MaxCount.
class TRVAnimatorList {
public:
    static constexpr int MaxCount = 100000;

    TRVAnimatorList() = default;
    // Lets every animator go (they stay with their items).
    ~TRVAnimatorList();
    TRVAnimatorList(const TRVAnimatorList&) = delete;
    TRVAnimatorList& operator=(const TRVAnimatorList&) = delete;

    // The viewer's animation timer runs for this list.
    bool Active = false;
    // The interval the timer was last set to.
    int CurrentTimerInterval = INT_MAX;
    // The smallest interval left among the animators.
    int MinInterval = INT_MAX;

    int Count() const { return m_count; }
    // Resets the animator and appends it; false (nothing added) when the list is full.
    bool Add(TRVAnimator& animator);
    // Takes the animator out; a list left empty is no longer active.
    void Remove(TRVAnimator& animator);
    // Lets every animator go without freeing it; the list is no longer active.
    void Clear();
    // Frees every animator (through its item) and empties the list.
    void FreeAll();
    void RefreshAll();
    // One timer tick: the smallest interval has passed. Every animator that is due shows its next
    // frame, drawn at once on its document's control when the item is in view (only vertical
    // position counts); MinInterval becomes the smallest interval left.
    void Step();

    TRVAnimator* First() const { return m_first; }
    static TRVAnimator* Next(const TRVAnimator& animator) { return animator.m_next; }

private:
    void DrawInView(TRVAnimator& animator);

    TRVAnimator* m_first = nullptr;
    TRVAnimator* m_last = nullptr;
    int m_count = 0;
};

// The factory of animators for picture items: a bitmap animator for a bitmap picture of more
// than one frame with a positive interval; none (the animator freed) otherwise.
void MakeBitmapAnimator(TRVGraphicItemInfo& item, TCustomRVData& rvData, std::unique_ptr<TRVAnimator>& animator);
// Installs MakeBitmapAnimator as the picture items' animation hook; the viewer's document does it.
void RegisterBitmapAnimator();
