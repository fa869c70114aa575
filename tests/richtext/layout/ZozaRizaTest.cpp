// The viewer control on the offscreen platform: the small-step rule, clamps, keys and the wheel,
// autoscroll, deferred events, vertical placement, colours, animation timers, painting through
// the buffer (the error panel, XOR drawn twice, text where the layout puts it), loading and saving.
#include "RVLayoutTestSupport.h"

#include "platform/InputState.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVClasses.h"
#include "RVViewerSample.h"
#include "richtext/layout/RVAnimate.h"
#include "richtext/layout/ZozaRiza.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Puts a laid-out control with its own style sheet on screen at a known size, so that a test can
// fill it, format it and read it back. The tests drive the control by direct calls, such as
// KeyDown, MouseMove or Timers().Fire, so no test waits for real time to pass. Results are read
// from positions, from the laid-out pieces in DrawItems and from the pixels of Picture(). Format
// has to follow a change of the document before heights, scroll limits and pieces mean anything.
struct Viewer {
    explicit Viewer(int width = 300, int height = 200)
        : style(MakeLayoutStyleSheet())
    {
        viewer.SetStyle(style.get());
        viewer.resize(width, height);
        viewer.show();
        // Lets the resize and show events arrive now, so that a later Format and ClientHeight work
        // with the size asked for.
        QApplication::processEvents();
    }
    // Declared before the control, because members are destroyed in reverse order: the control
    // goes while its style sheet still exists.
    std::unique_ptr<TRVStyle> style;
    TZozaRiza viewer;

    // A picture item of the given size in the viewer's document.
    void AddPicture(int width, int height)
    {
        viewer.AddItem("", MakePicture(&viewer.RVData(), width, height, 0));
    }
    void AddLines(int count)
    {
        // Each call starts a new line, since paragraph 0 is given; -1 there would continue the
        // line before.
        for (int i = 0; i < count; ++i)
            viewer.AddText("line " + std::to_string(i), 0, 0);
    }
};

} // namespace

TEST(ZozaRizaTest, SmallStepKeepsTheScrollRangeWithin32000Units)
{
    Viewer v;
    // 399,990 pixels of picture and the two margins of 5.
    v.AddPicture(10, 399990);
    // Format settles the step as well as the layout: with 13 pixels a unit, 400,000 pixels make
    // about 30,769 units, which is within the limit.
    v.viewer.Format();
    ASSERT_EQ(v.viewer.GetDocumentHeight(), 400000);
    // 400,000 div 32000 = 12, and 400,000 div 12 = 33,333 is still too many units.
    EXPECT_EQ(v.viewer.GetVSmallStep(), 13);
    EXPECT_LE(v.viewer.VScrollMax(), 32000);
    // A step that would leave more than 32000 units, 0 or a negative one is refused.
    v.viewer.SetVSmallStep(12);
    v.viewer.SetVSmallStep(0);
    v.viewer.SetVSmallStep(-3);
    EXPECT_EQ(v.viewer.GetVSmallStep(), 13);

    // The height is changed behind the control's back, so only the Format that follows can notice.
    // 319,990 and the margins make 320,000 pixels, exactly 32000 units of 10. The limit itself is
    // allowed, and the step comes back down from 13.
    static_cast<TRVGraphicItemInfo*>(v.viewer.GetItem(0))->ImageHeight = 319990;
    v.viewer.Format();
    EXPECT_EQ(v.viewer.GetVSmallStep(), 10);
}

TEST(ZozaRizaTest, ScrollPositionsClampKeysAndWheel)
{
    Viewer v(300, 200);
    // 990 pixels and the two margins of 5 make 1000, that is 100 units of 10 pixels. The last
    // position is 100 less the units of one page.
    v.AddPicture(10, 990);
    v.viewer.Format();
    const int page = v.viewer.ClientHeight() / 10;
    const int last = v.viewer.GetVScrollMax();
    ASSERT_EQ(last, 100 - page);
    struct Step {
        std::uint16_t key;
        int vpos;
    };
    // The steps form one walk: each starts where the one before ended. Down at the last position
    // and Up at 0 check that a key cannot pass either end.
    const Step steps[] = {{qv::VK_DOWN, 1}, {qv::VK_NEXT, 1 + page}, {qv::VK_END, last}, {qv::VK_DOWN, last},
        {qv::VK_UP, last - 1}, {qv::VK_HOME, 0}, {qv::VK_UP, 0}};
    for (const Step& s : steps) {
        v.viewer.KeyDown(s.key, 0);
        EXPECT_EQ(v.viewer.VPos(), s.vpos) << s.key;
    }
    // Values far outside the range are moved to the nearest end, not refused: 100000 gives the
    // last position and -5 gives 0.
    v.viewer.SetVPos(100000, true);
    EXPECT_EQ(v.viewer.VPos(), last);
    v.viewer.SetVPos(-5, true);
    EXPECT_EQ(v.viewer.VPos(), 0);

    // The wheel: WheelStep x lines / 3 units; 0 neither scrolls nor counts as handled.
    const int lines = TRVScroller::WheelScrollLines();
    // The view stands at 0, so the new position is the distance of one notch. With 3 lines set in
    // the system it is 2.0 x 3 / 3 = 2 units; a negative line count means a page for each notch.
    EXPECT_TRUE(v.viewer.MouseWheel(true, 0));
    EXPECT_EQ(v.viewer.VPos(), lines < 0 ? page : int(std::nearbyint(2.0 * lines / 3)));
    // Back to 0 first, so that a scroll made in spite of the zero step would show in the position.
    v.viewer.SetVPos(0, true);
    v.viewer.WheelStep = 0;
    EXPECT_FALSE(v.viewer.MouseWheel(true, 0));
    EXPECT_EQ(v.viewer.VPos(), 0);

    // Keyboard scrolling off: the keys leave the view.
    v.viewer.KeyboardScroll = false;
    // End would move the view the furthest from 0, so a key still obeyed cannot be missed.
    v.viewer.KeyDown(qv::VK_END, 0);
    EXPECT_EQ(v.viewer.VPos(), 0);
}

// Two lines are lower than the window, so the range is empty: the largest position is 0 and End
// has nowhere to go.
TEST(ZozaRizaTest, OnePageDocumentCannotScroll)
{
    Viewer v;
    v.AddLines(2);
    v.viewer.Format();
    v.viewer.KeyDown(qv::VK_END, 0);
    EXPECT_EQ(v.viewer.VPos(), 0);
    EXPECT_EQ(v.viewer.GetVScrollMax(), 0);
}

TEST(ZozaRizaTest, AutoScrollStepsGrowWithTheDistance)
{
    Viewer v(300, 200);
    // 10,000 pixels with the margins, far more than the window, so that no step below is cut short
    // by the end of the document.
    v.AddPicture(10, 9990);
    v.viewer.Format();
    // Pressing the left button starts the timer at once, with the mouse still inside; the step
    // stays 0 until the mouse leaves the view.
    v.viewer.MouseDown(qv::mbLeft, qv::ssLeft, 10, 10);
    ASSERT_TRUE(v.viewer.Timers().IsActive(RVAutoScrollTimer));
    EXPECT_EQ(v.viewer.Timers().Interval(RVAutoScrollTimer), 100u);
    const int h = v.viewer.ClientHeight();
    struct Case {
        int y, step;
    };
    // The sign gives the direction and the size grows with the distance from the edge: 5 pixels
    // below gives 1, 21 below gives 10. y = h still counts as inside and gives 0, while -1 is
    // already outside.
    const Case cases[] = {{h + 21, 10}, {h + 5, 1}, {h, 0}, {-1, -1}, {-21, -10}, {50, 0}};
    // Starting at 100 leaves room for the steps upwards. The walk goes 110, 111, 111, 110, 100,
    // 100.
    v.viewer.SetVPos(100, false);
    for (const Case& c : cases) {
        v.viewer.MouseMove(qv::ssLeft, 10, c.y);
        EXPECT_EQ(v.viewer.AutoScrollVStep(), c.step) << c.y;
        // Read after the mouse move, so that the difference measured is what one tick of the timer
        // scrolls.
        const int before = v.viewer.VPos();
        v.viewer.Timers().Fire(RVAutoScrollTimer);
        EXPECT_EQ(v.viewer.VPos(), before + c.step) << c.y;
    }
    // Releasing the button has to stop the timer, or the view would go on scrolling by the last
    // step.
    v.viewer.MouseUp(qv::mbLeft, 0, 10, 10);
    EXPECT_FALSE(v.viewer.Timers().IsActive(RVAutoScrollTimer));
    // While something is dragged over the control the timer runs at 300 ms.
    v.viewer.StartAutoScroll(true);
    EXPECT_EQ(v.viewer.Timers().Interval(RVAutoScrollTimer), 300u);
    v.viewer.StopAutoScroll();
}

namespace {

// Counts the records destroyed. It is global because the records are destroyed out of the test's
// reach, so a test that uses it sets it to 0 first.
int g_freed = 0;

// Wraps a record type to count its destruction and changes nothing else. The inherited
// constructors let the kind be passed through for the types that take one.
template <class Base>
struct Counted : Base {
    using Base::Base;
    // The override compiles only if the base destructor is virtual, and that is also what brings a
    // delete through a base pointer here.
    ~Counted() override { ++g_freed; }
};

} // namespace

TEST(ZozaRizaTest, DeferredEventsAreReplayedAndFreed)
{
    g_freed = 0;
    // On the heap, so that the test can destroy the control half-way while a record is still
    // waiting.
    auto v = std::make_unique<Viewer>();
    TZozaRiza& viewer = v->viewer;
    std::vector<std::string> fired;
    viewer.OnRVDblClick = [&](TCustomZozaRiza&, const std::string& word, int style) {
        fired.push_back("dbl " + word + " " + std::to_string(style));
    };
    viewer.OnJump = [&](TCustomZozaRiza&, int id) { fired.push_back("jump " + std::to_string(id)); };
    viewer.OnRVMouseUp = [&](TCustomZozaRiza&, int b, int, int item, int x, int y) {
        fired.push_back("up " + std::to_string(b) + " " + std::to_string(item) + " " + std::to_string(x) + ","
            + std::to_string(y));
    };
    viewer.OnRVMouseDown = [&](TCustomZozaRiza&, int b, int, int, int, int) { fired.push_back("down " + std::to_string(b)); };
    viewer.OnClick = [&](TCustomZozaRiza&) { fired.push_back("click"); };
    viewer.OnDblClick = [&](TCustomZozaRiza&) { fired.push_back("dblclick"); };
    viewer.OnMouseMove = [&](TCustomZozaRiza&, int, int x, int y) {
        fired.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    viewer.OnDragDrop = [&](TCustomZozaRiza&, QObject*, int x, int) { fired.push_back("drop " + std::to_string(x)); };
    viewer.OnEndDrag = [&](TCustomZozaRiza&, QObject*, int x, int) { fired.push_back("enddrag " + std::to_string(x)); };

    auto dbl = std::make_unique<Counted<TRVDblClickMessageData>>();
    dbl->ClickedWord = "word";
    dbl->StyleNo = 2;
    viewer.PostDeferredEvent(std::move(dbl));
    auto jump = std::make_unique<Counted<TRVJumpMessageData>>();
    jump->Id = 7;
    viewer.PostDeferredEvent(std::move(jump));
    // Up is posted before down, against the natural order, so the result shows that records are
    // replayed in the order of posting.
    for (std::uint8_t kind : {rvmkMouseUp, rvmkMouseDown}) {
        auto mouse = std::make_unique<Counted<TRVMouseUpDownMessageData>>(kind);
        mouse->Button = qv::mbRight;
        mouse->ItemNo = 3;
        mouse->X = 4;
        mouse->Y = 5;
        viewer.PostDeferredEvent(std::move(mouse));
    }
    viewer.PostDeferredEvent(std::make_unique<Counted<TRVClickMessageData>>());
    viewer.PostDeferredEvent(std::make_unique<Counted<TRVMessageData>>(rvmkDblClickControl));
    auto move = std::make_unique<Counted<TRVMouseMoveMessageData>>();
    move->X = 8;
    move->Y = 9;
    viewer.PostDeferredEvent(std::move(move));
    for (std::uint8_t kind : {rvmkDragDrop, rvmkEndDrag}) {
        auto dnd = std::make_unique<Counted<TRVDNDMessageData>>(kind);
        dnd->X = 11;
        viewer.PostDeferredEvent(std::move(dnd));
    }
    // A kind with no event of its own: it adds nothing to the list but must still be freed. Hence
    // ten records freed for nine events.
    viewer.PostDeferredEvent(std::make_unique<Counted<TRVMessageData>>(42));
    // Posting alone runs no handler; the events wait until the message loop is processed below.
    EXPECT_TRUE(fired.empty());
    QApplication::processEvents();
    EXPECT_EQ(fired, (std::vector<std::string>{"dbl word 2", "jump 7", "up 1 3 4,5", "down 1", "click", "dblclick",
                         "move 8,9", "drop 11", "enddrag 11"}));
    EXPECT_EQ(g_freed, 10);

    // A record still waiting when the control goes is freed with it.
    viewer.PostDeferredEvent(std::make_unique<Counted<TRVClickMessageData>>());
    // The reference to the control is dead from here on. The loop then runs once more to show that
    // nothing left in the queue reaches the destroyed control or frees the record twice: the count
    // is 11.
    v.reset();
    QApplication::processEvents();
    EXPECT_EQ(g_freed, 11);
}

TEST(ZozaRizaTest, VerticalPlacementAndEffectiveColour)
{
    Viewer v(300, 300);
    // 90 pixels and the margins make a document of 100, lower than the window, which leaves space
    // to place it in.
    v.AddPicture(10, 90);
    v.viewer.VAlign = tlCenter;
    v.viewer.Format();
    ASSERT_EQ(v.viewer.GetDocumentHeight(), 100);
    const int client = v.viewer.ClientHeight();
    EXPECT_EQ(v.viewer.RVData().GetVShift(), (client - 100) / 2);
    // The offset is the shift with its sign turned: a document pushed down by 100 pixels, as with
    // a client height of 300, is seen as if scrolled to -100.
    EXPECT_EQ(v.viewer.RVData().GetVOffs(), -(client - 100) / 2);
    // No Format follows: the new placement counts at once, from the document height already known.
    v.viewer.VAlign = tlBottom;
    EXPECT_EQ(v.viewer.RVData().GetVShift(), client - 100);

    // The colour is looked up in steps: the control's own unless it is clNone, then the style
    // sheet's, and clWindow when there is no style sheet. The checks below go through these from
    // the weakest to the strongest.
    EXPECT_EQ(v.viewer.GetColor(), qv::clNone);
    v.style->Color = qv::clWindow;
    EXPECT_EQ(v.viewer.GetEffectiveColor(), qv::clWindow);
    EXPECT_EQ(v.viewer.RVData().GetColor(), qv::clWindow);
    v.style->Color = qv::clYellow;
    EXPECT_EQ(v.viewer.GetEffectiveColor(), qv::clYellow);
    v.viewer.SetColor(qv::clRed);
    EXPECT_EQ(v.viewer.GetEffectiveColor(), qv::clRed);
    TZozaRiza bare;
    EXPECT_EQ(bare.GetEffectiveColor(), qv::clWindow);
}

TEST(ZozaRizaTest, BitmapAnimatorShowsTheFramesInRowOrder)
{
    Viewer v;
    v.viewer.AddItem("", AnimatedPicture(&v.viewer.RVData(), 10));
    auto* item = static_cast<TRVGraphicItemInfo*>(v.viewer.GetItem(0));
    ASSERT_TRUE(item->Animator);
    TRVAnimator& animator = *item->Animator;
    EXPECT_EQ(animator.GetFrameCount(), 8);
    // The item holds its interval in units of 10 ms, so 10 becomes 100 ms.
    EXPECT_EQ(animator.Interval, 100);
    qv::Bitmap out(10, 10);
    // Nine rounds for eight frames: the last one, step 8, has to show frame 0 again. The pixel
    // read is in the middle of the frame, away from its edges.
    for (int step = 0; step <= 8; ++step) {
        animator.Draw(0, 0, out.GetCanvas());
        EXPECT_EQ(out.GetPixel(5, 5), FrameColour(step % 8)) << step;
        animator.ChangeFrame();
    }
    // A grid that no longer holds a whole frame draws frame 0's place without dividing by zero.
    item->ImageWidth = 50;
    EXPECT_EQ(animator.GetFrameCount(), 0);
    // With no frames there is nothing to advance to, so the index has to stay at 0.
    animator.ChangeFrame();
    EXPECT_EQ(animator.FrameIndex, 0);
    animator.Draw(0, 0, out.GetCanvas());

    // Intervals from a file: a huge one is clamped, one of 0 or less never comes due.
    item->Interval = INT_MAX / 5;
    EXPECT_EQ(TRVBitmapAnimator::TimerInterval(*item), INT_MAX);
    item->Interval = 0;
    // The longest interval stands for one that does not come due; a 0 passed on would make the
    // frame due at every tick.
    EXPECT_EQ(TRVBitmapAnimator::TimerInterval(*item), INT_MAX);
}

TEST(ZozaRizaTest, PicturesThatDoNotAnimateGetNoAnimator)
{
    Viewer v;
    // Two reasons not to animate: the first picture has an interval of 0, and the second has an
    // interval but a single frame, as large as the whole grid.
    v.viewer.AddItem("", AnimatedPicture(&v.viewer.RVData(), 0));
    auto single = AnimatedPicture(&v.viewer.RVData(), 10);
    // The frame size is set before AddItem because the animator is made, or left out, when the
    // item is added; no Format is needed for it.
    single->ImageWidth = 40;
    single->ImageHeight = 20;
    v.viewer.AddItem("", std::move(single));
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(static_cast<TRVGraphicItemInfo*>(v.viewer.GetItem(i))->Animator) << i;
}

// One timer serves all the animators. After each tick it is set to the shortest time any of them
// still has to wait, and a frame advances only when its own time has run out.
TEST(ZozaRizaTest, AnimationTimerFollowsTheSmallestRemainingInterval)
{
    Viewer v;
    v.viewer.AddItem("", AnimatedPicture(&v.viewer.RVData(), 10));
    v.viewer.AddItem("", AnimatedPicture(&v.viewer.RVData(), 25));
    v.viewer.Format();
    v.viewer.StartAnimation();
    qv::WindowTimers& timers = v.viewer.Timers();
    ASSERT_TRUE(timers.IsActive(RVAnimationTimer));
    // The first entry is the interval set by StartAnimation; each tick then adds the one chosen
    // for the next, so there are six intervals for five ticks.
    std::vector<unsigned> intervals{timers.Interval(RVAnimationTimer)};
    auto* first = static_cast<TRVGraphicItemInfo*>(v.viewer.GetItem(0))->Animator.get();
    auto* second = static_cast<TRVGraphicItemInfo*>(v.viewer.GetItem(1))->Animator.get();
    std::vector<std::pair<int, int>> frames;
    for (int tick = 0; tick < 5; ++tick) {
        timers.Fire(RVAnimationTimer);
        intervals.push_back(timers.Interval(RVAnimationTimer));
        frames.emplace_back(first->FrameIndex, second->FrameIndex);
    }
    // At 100, 200, 250, 300, 400 ms.
    EXPECT_EQ(intervals, (std::vector<unsigned>{100, 100, 50, 50, 100, 100}));
    EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}));

    // Disabling stops the timer and drops the list of animators too.
    v.viewer.SetAnimationMode(rvaniDisabled);
    EXPECT_FALSE(timers.IsActive(RVAnimationTimer));
    EXPECT_FALSE(v.viewer.RVData().Animators);
}

TEST(ZozaRizaTest, ANewColourIsShownAtOnceAndRestartsTheAnimations)
{
    Viewer v;
    v.viewer.AddItem("", AnimatedPicture(&v.viewer.RVData(), 10));
    v.viewer.Format();
    v.viewer.StartAnimation();
    qv::WindowTimers& timers = v.viewer.Timers();
    TRVAnimator& animator = *static_cast<TRVGraphicItemInfo*>(v.viewer.GetItem(0))->Animator;
    // Three ticks move the animation off frame 0, so that a restart can be told from no change.
    for (int tick = 0; tick < 3; ++tick)
        timers.Fire(RVAnimationTimer);
    ASSERT_EQ(animator.FrameIndex, 3);
    // Near the bottom right corner, away from the picture, so that the pixel shows plain
    // background.
    const QPoint corner(v.viewer.ClientWidth() - 3, v.viewer.ClientHeight() - 3);
    // Without this the check for red below could pass on a background that was red from the start.
    ASSERT_NE(v.viewer.Picture().pixel(corner) & 0xFFFFFF, 0xFF0000u);

    v.viewer.SetColor(qv::clRed);
    EXPECT_EQ(animator.FrameIndex, 0);
    EXPECT_EQ(v.viewer.Picture().pixel(corner) & 0xFFFFFF, 0xFF0000u);
    // The same colour again is no change.
    timers.Fire(RVAnimationTimer);
    // The tick before moved the animation to frame 1. A restart would put it back to 0, so 1
    // proves that the call did nothing.
    v.viewer.SetColor(qv::clRed);
    EXPECT_EQ(animator.FrameIndex, 1);
}

// The pixels of the image in that colour.
int PixelsOf(const QImage& image, qv::TColor color)
{
    int count = 0;
    // Looks at every pixel of the image. The alpha byte is filled in before comparing, so that an
    // image format without alpha cannot spoil the match.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) | 0xFF000000u) == qv::ToQRgb(color);
    return count;
}

TEST(ZozaRizaTest, AFrameIsDrawnOnThePictureWhereverTheDocumentStandsInTheWindow)
{
    // A document shorter than the window, at its top, centre or bottom: each new frame is drawn
    // where painting shows the picture, whole, so the window looks as if painted afresh.
    for (const TTextLayout placement : {tlTop, tlCenter, tlBottom}) {
        SCOPED_TRACE(int(placement));
        Viewer v(300, 200);
        v.viewer.VAlign = placement;
        v.AddLines(1);
        v.viewer.AddItem("", AnimatedPicture(&v.viewer.RVData(), 10));
        v.viewer.Format();
        // With more than half the window free, top, centre and bottom are clearly different places
        // and a wrong offset shows.
        ASSERT_LT(v.viewer.GetDocumentHeight(), v.viewer.ClientHeight() / 2);
        v.viewer.StartAnimation();
        // Painted, then the next frame drawn over it.
        v.viewer.Picture();
        v.viewer.Timers().Fire(RVAnimationTimer);
        // A copy, because the control goes on painting into its picture and the comparison below
        // needs the state of now.
        const QImage drawn = v.viewer.Picture().copy();
        // A frame of 10 x 10 is 100 pixels; fewer would mean that the frame was cut off or partly
        // drawn elsewhere.
        EXPECT_EQ(PixelsOf(drawn, FrameColour(1)), 100);
        v.viewer.Invalidate();
        EXPECT_TRUE(v.viewer.Picture() == drawn) << "the frame is drawn off the picture";
    }
}

namespace {

// The least an animator needs for the list: it can be added, counted and removed, and draws
// nothing.
struct StillAnimator : TRVAnimator {
    void Draw(int, int, qv::Canvas&) override { }
};

} // namespace

TEST(ZozaRizaTest, AnimatorListRefusesThe100001stAnimator)
{
    TRVAnimatorList list;
    // The vector owns the animators and the list merely refers to them, so neither Clear nor the
    // end of the list may delete one.
    std::vector<std::unique_ptr<StillAnimator>> animators(TRVAnimatorList::MaxCount + 1);
    for (auto& a : animators)
        a = std::make_unique<StillAnimator>();
    for (int i = 0; i < TRVAnimatorList::MaxCount; ++i)
        ASSERT_TRUE(list.Add(*animators[i]));
    EXPECT_FALSE(list.Add(*animators.back()));
    // A refused animator must not point to the list, because it is not in it and has nothing to
    // take itself out of.
    EXPECT_EQ(animators.back()->List, nullptr);
    EXPECT_EQ(list.Count(), TRVAnimatorList::MaxCount);
    // Destroying an animator takes it out of its list, so no dangling entry is left behind.
    animators.front().reset();
    EXPECT_EQ(list.Count(), TRVAnimatorList::MaxCount - 1);
    list.Clear();
}

namespace {

// An item whose painting fails.
struct FailingItem : TRVGraphicItemInfo {
    using TRVGraphicItemInfo::TRVGraphicItemInfo;
    void Paint(int, int, qv::Canvas&, TRVItemDrawStates, const TRVStyle&, TRVDrawLineInfo&) override
    {
        throw std::runtime_error("broken");
    }
};

// Compares the colour without its alpha byte. The area must lie inside the image, as nothing is
// clipped here. bottom() and right() of a QRect are the last row and column inside it, hence <=.
int CountPixels(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace

TEST(ZozaRizaTest, PaintingFailureShowsTheErrorPanel)
{
    Viewer v;
    v.viewer.SetColor(qv::clWhite);
    auto item = std::make_unique<FailingItem>(&v.viewer.RVData());
    // Filled in by hand because the item does not come from the picture helper; with a size and a
    // paragraph it gets a piece near the top and is asked to paint.
    item->ImageWidth = item->ImageHeight = 10;
    item->ParaNo = 0;
    v.viewer.AddItem("", std::move(item));
    v.viewer.Format();
    v.viewer.Invalidate();
    // The exception thrown by the item must end inside the control: this call returns a picture
    // with the message in it.
    const QImage image = v.viewer.Picture().copy();
    // Red text at the top-left corner, on white.
    EXPECT_GT(CountPixels(image, QRect(0, 0, 80, 16), qRgb(255, 0, 0)), 20);
    // The message stays in its corner: rows 40 to 79 hold no red.
    EXPECT_EQ(CountPixels(image, QRect(0, 40, 200, 40), qRgb(255, 0, 0)), 0);
}

namespace {

// Draws by inverting, so a second call with the same position restores the pixels. The rectangle
// returned is the area it has touched, 3 pixels wide and 40 high.
qv::TRect InvertGuide(void*, TCustomRVFormattedData& rvData, int, int x, int y)
{
    const qv::TRect r{x, y, x + 3, y + 40};
    rvData.GetCanvas()->InvertRect(r);
    return r;
}

} // namespace

TEST(ZozaRizaTest, XorGuideDrawnTwiceLeavesThePicture)
{
    Viewer v;
    v.AddLines(5);
    v.viewer.Format();
    const QImage before = v.viewer.Picture().copy();
    TZozaRizaRVData& data = v.viewer.RVData();
    data.AssignXorDrawing(&InvertGuide, nullptr);
    // The guide now covers x 10 to 12 and y 5 to 44, so the pixel (11, 20) checked below lies
    // inside it.
    data.MoveXorDrawing(10, 5);
    const QImage shown = v.viewer.Picture().copy();
    EXPECT_NE(shown, before);
    // Each colour bit has to be flipped exactly once; a guide drawn twice would give the old
    // colour back.
    EXPECT_EQ(shown.pixel(11, 20) & 0xFFFFFF, ~before.pixel(11, 20) & 0xFFFFFF);
    // A repaint erases the guide first and draws it again afterwards.
    v.viewer.Invalidate();
    EXPECT_EQ(v.viewer.Picture(), shown);
    // Clearing draws the guide once more at its last place, which has to give back the first
    // picture pixel for pixel.
    data.ClearXorDrawing();
    EXPECT_EQ(v.viewer.Picture(), before);
}

TEST(ZozaRizaTest, TextIsShownWhereTheLayoutPutsIt)
{
    Viewer v(300, 200);
    v.viewer.SetColor(qv::clWhite);
    v.viewer.AddText("Hello viewer", 0, 0);
    v.viewer.AddText("second line", 0, 0);
    v.viewer.Format();
    TZozaRizaRVData& data = v.viewer.RVData();
    ASSERT_EQ(data.DrawItems.Count(), 2);
    // Grabbed through the widget, so that the way from the buffer to the screen is tested too, and
    // not just the control's own picture.
    const QImage grabbed = v.viewer.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 2; ++i) {
        const TRVDrawLineInfo* piece = data.DrawItems.GetItem(i);
        // The view is not scrolled, so the place of a piece in the document is also its place in
        // the window.
        const QRect text(piece->Left, piece->Top, piece->Width, piece->Height);
        // The area of the piece less its white pixels is what the text has inked.
        EXPECT_GT(text.width() * text.height() - CountPixels(grabbed, text, qRgb(255, 255, 255)), 10) << i;
    }
    // Right of the text and below the last line there is only the background.
    const TRVDrawLineInfo* last = data.DrawItems.GetItem(1);
    EXPECT_EQ(CountPixels(grabbed, QRect(0, last->Top + last->Height + 4, 200, 30), qRgb(255, 255, 255)), 200 * 30);

    // Without a style sheet the control shows its message panel instead.
    v.viewer.SetStyle(nullptr);
    v.viewer.Invalidate();
    const QImage panel = v.viewer.Picture().copy();
    EXPECT_GT(CountPixels(panel, QRect(0, 0, 200, 14), qRgb(255, 255, 255)), 0);
}

// A part of the view painted after the whole of it shows what a paint of the whole shows there,
// without a colour of the control's or the style sheet's (nothing paints the background): the
// part starts white, whatever an earlier and larger paint left in the buffer.
TEST(ZozaRizaTest, APartPaintedAfterTheWholeShowsWhatTheWholeShows)
{
    Viewer v(300, 200);
    // Both have to be clNone: with the control's own colour gone, the style sheet's would be used
    // to fill the background.
    v.viewer.SetColor(qv::clNone);
    v.style->Color = qv::clNone;
    ASSERT_EQ(v.viewer.RVData().GetColor(), qv::clNone);
    v.AddLines(12);
    v.viewer.Format();
    // The strip below covers rows 100 to 129, so the document has to reach into it for text to be
    // painted there.
    ASSERT_GT(v.viewer.GetDocumentHeight(), 120);
    // This paint of the whole is there to leave old contents in the buffer, which the parts must
    // not show.
    v.viewer.Picture();
    // A corner and a strip, each smaller than the whole, then the whole.
    for (const qv::TRect part : {qv::TRect {200, 150, 260, 190}, qv::TRect {0, 100, 300, 130}}) {
        v.viewer.InvalidateRect(part);
        const QImage partly = v.viewer.Picture().copy();
        v.viewer.Invalidate();
        EXPECT_TRUE(v.viewer.Picture() == partly) << part.Left << "," << part.Top;
    }
}

TEST(ZozaRizaTest, RvfRoundTripKeepsLayoutColourAndBackground)
{
    Viewer source;
    // Layout and background are written only on request, and the reading side needs its own pair
    // of flags further down.
    source.viewer.RVFOptions |= rvfoSaveLayout | rvfoSaveBack;
    source.viewer.LeftMargin = 17;
    source.viewer.MaxTextWidth = 250;
    source.viewer.SetColor(qv::clYellow);
    source.viewer.SetBackgroundStyle(bsTiledAndScrolled);
    source.viewer.SetBiDiMode(rvbdRightToLeft);
    source.viewer.AddText("first", 0, 0);
    source.viewer.AddText("second", 1, 0);
    TRVMemoryStream stream;
    ASSERT_TRUE(source.viewer.SaveRVFToStream(stream, false));

    Viewer target;
    target.viewer.RVFOptions |= rvfoLoadLayout | rvfoLoadBack;
    // Writing leaves the stream at its end, so it has to go back to the start before reading.
    stream.Seek(0, 0);
    ASSERT_TRUE(target.viewer.LoadRVFFromStream(stream));
    // The direction read with the layout is applied without formatting the document.
    EXPECT_EQ(target.viewer.GetBiDiMode(), rvbdRightToLeft);
    EXPECT_EQ(target.viewer.RVData().DrawItems.Count(), 0);
    target.viewer.Format();
    // Setting the same direction again neither deselects nor formats.
    target.viewer.SelectAll();
    target.viewer.SetBiDiMode(rvbdRightToLeft);
    EXPECT_TRUE(target.viewer.SelectionExists());
    EXPECT_EQ(target.viewer.GetItemCount(), 2);
    EXPECT_EQ(target.viewer.RVData().GetItemTextA(1), "second");
    EXPECT_EQ(target.viewer.LeftMargin, 17);
    EXPECT_EQ(target.viewer.MaxTextWidth, 250);
    EXPECT_EQ(target.viewer.GetColor(), qv::clYellow);
    EXPECT_EQ(target.viewer.GetBackgroundStyle(), bsTiledAndScrolled);

    // A file without a colour leaves the control's colour alone.
    Viewer plainSource;
    TRVMemoryStream noColour;
    ASSERT_TRUE(plainSource.viewer.SaveRVFToStream(noColour, false));
    noColour.Seek(0, 0);
    Viewer aqua;
    aqua.viewer.SetColor(qv::clAqua);
    ASSERT_TRUE(aqua.viewer.LoadRVFFromStream(noColour));
    EXPECT_EQ(aqua.viewer.GetColor(), qv::clAqua);

    // Text out and in again: lines become paragraphs.
    TRVMemoryStream text;
    ASSERT_TRUE(target.viewer.SaveTextToStream("", text, 80, false, false));
    // The line break stands between the paragraphs and does not follow the last one; reading it
    // back gives two items, not three.
    EXPECT_EQ(text.Bytes(), "first\r\nsecond");
    Viewer plain;
    text.Seek(0, 0);
    ASSERT_TRUE(plain.viewer.RVData().LoadTextFromStream(text, 0, 0, false));
    EXPECT_EQ(plain.viewer.GetItemCount(), 2);
    EXPECT_EQ(plain.viewer.RVData().GetItemTextA(0), "first");
}

TEST(ZozaRizaTest, SetTextNeedsTheTextMessageFlagAndReplacesTheDocument)
{
    Viewer v;
    v.viewer.AddText("old", 1, 1);
    // The old item goes, and both CR LF and a single LF end a line, so there are three items.
    EXPECT_TRUE(v.viewer.SetText("one\r\ntwo\nthree"));
    EXPECT_EQ(v.viewer.GetItemCount(), 3);
    EXPECT_EQ(v.viewer.RVData().GetItemTextA(2), "three");
    // SetText formats as well: the pieces are there without a call to Format.
    EXPECT_EQ(v.viewer.RVData().DrawItems.Count(), 3);
    v.viewer.DocFlags &= ~rvflTextMessages;
    // A refused call must leave the document as it was, so the three items are counted again.
    EXPECT_FALSE(v.viewer.SetText("x"));
    EXPECT_EQ(v.viewer.GetItemCount(), 3);
    // The items are numbered 0 to 2, so 3 is the first number past the end; it raises an error
    // instead of giving an answer.
    EXPECT_THROW(v.viewer.GetPageBreakBefore(3), EZozaRizaError);
}

TEST(ZozaRizaTest, SelectionMessagesGiveWholePositionsBeyond16Bits)
{
    Viewer v;
    // Ten lines of 9,999 characters: every line start counts one character more.
    for (int i = 0; i < 10; ++i)
        v.viewer.AddText(std::string(9999, static_cast<char>('a' + i)), 0, 0);
    v.viewer.Format();
    // Nine of the lines are followed by a line break that counts as one character and the last is
    // not: 99,999 in all.
    EXPECT_EQ(v.viewer.GetTextLength(), 10 * 10000 - 1);
    // Both ends are above 65535, where a 16-bit value would wrap. The line of h is the eighth and
    // starts at 70000, so these are its characters 1 to 4.
    ASSERT_TRUE(v.viewer.SetSel(70001, 70005));
    int start = -1, end = -1;
    ASSERT_TRUE(v.viewer.GetSel(start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(70001, 70005));
    EXPECT_EQ(v.viewer.GetTextRange(start, end), "hhhh");
    // An end of -1 means the end of the text: from 99997 to 99999 there are two characters.
    EXPECT_EQ(v.viewer.GetTextRange(99997, -1), "jj");
    EXPECT_EQ(v.viewer.GetText(100000).size(), 99999u);
}

TEST(ZozaRizaTest, FreedStyleSheetIsForgotten)
{
    Viewer v;
    v.AddLines(30);
    v.viewer.Format();
    ASSERT_GT(v.viewer.RVData().DrawItems.Count(), 0);
    // Another control that used the style sheet and went first is not told.
    {
        TZozaRiza other;
        other.SetStyle(v.style.get());
    }
    // Freeing the sheet has to reach the control that still uses it, which drops its pointer and
    // the pieces laid out with that sheet. The control that went before must no longer be on the
    // sheet's list, or a destroyed object would be told.
    v.style.reset();
    EXPECT_EQ(v.viewer.GetStyle(), nullptr);
    EXPECT_EQ(v.viewer.RVData().DrawItems.Count(), 0);
    // What follows sees no style sheet and no pieces: the message panel, input that finds nothing.
    v.viewer.Invalidate();
    v.viewer.MouseMove(0, 20, 20);
    v.viewer.MouseDown(qv::mbLeft, 0, 20, 20);
    v.viewer.MouseUp(qv::mbLeft, 0, 20, 20);
    v.viewer.KeyDown(qv::VK_NEXT, 0);
    v.viewer.resize(250, 150);
    QApplication::processEvents();
    // A new style sheet is used as before.
    auto style = MakeLayoutStyleSheet();
    v.viewer.SetStyle(style.get());
    v.viewer.Format();
    EXPECT_GT(v.viewer.RVData().DrawItems.Count(), 0);
    // This time the control lets go first and the sheet is freed afterwards, the reverse of the
    // order tested above.
    v.viewer.SetStyle(nullptr);
    style.reset();
}

TEST(ZozaRizaTest, TabMovesTheFocusThroughHyperlinksAndOnToTheNextControl)
{
    // The style sheet outlives the window that shows it.
    auto style = MakeLayoutStyleSheet();
    QWidget window;
    // The window owns its children and deletes them. Qt's default tab order is the order of
    // creation, so before, viewer and after have to be made in this order.
    auto* before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    // Text style 1 becomes a hyperlink, so items 0 and 2 are links and item 1 between them is
    // plain text that Tab has to skip.
    style->TextStyles()[1].Jump = true;
    auto* viewer = new TZozaRiza(&window);
    auto* after = new QWidget(&window);
    after->setFocusPolicy(Qt::StrongFocus);
    viewer->SetStyle(style.get());
    viewer->setGeometry(0, 20, 300, 150);
    viewer->AddText("first link", 1, 0);
    viewer->AddText(" plain ", 0, -1);
    viewer->AddText("second", 1, -1);
    window.resize(320, 200);
    window.show();
    // Qt reports a focus widget only in the active window, so the checks of focusWidget() depend
    // on this.
    window.activateWindow();
    QApplication::processEvents();
    viewer->Format();
    viewer->setFocus();
    TZozaRizaRVData& data = viewer->RVData();
    const QImage plain = viewer->Picture().copy();

    viewer->KeyDown(qv::VK_TAB, 0);
    EXPECT_EQ(data.FocusedItem, 0);
    EXPECT_EQ(data.FocusedItemNo, 0);
    // The dotted rectangle around the link is drawn on the control's picture.
    const TRVDrawLineInfo* link = data.DrawItems.GetItem(0);
    const QImage focused = viewer->Picture().copy();
    EXPECT_NE(focused, plain);
    // The strip just below the link is the same as before, so the rectangle is confined to the
    // link's own surroundings.
    EXPECT_EQ(focused.copy(0, link->Top + link->Height + 2, 300, 40), plain.copy(0, link->Top + link->Height + 2, 300, 40));
    viewer->KeyDown(qv::VK_TAB, 0);
    EXPECT_EQ(data.FocusedItem, 2);
    // After the last link there is nowhere to go inside: the item focus is cleared, the rectangle
    // disappears and the focus moves to the next widget.
    viewer->KeyDown(qv::VK_TAB, 0);
    EXPECT_EQ(data.FocusedItem, -1);
    EXPECT_EQ(viewer->Picture(), plain);
    EXPECT_EQ(QApplication::focusWidget(), after);

    // Shift+Tab from the first link goes to the control before.
    viewer->setFocus();
    viewer->KeyDown(qv::VK_TAB, 0);
    ASSERT_EQ(data.FocusedItem, 0);
    viewer->KeyDown(qv::VK_TAB, qv::ssShift);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // Tab from the control before enters the document at its first link.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(before, &tab);
    EXPECT_EQ(QApplication::focusWidget(), viewer);
    EXPECT_EQ(data.FocusedItem, 0);

    // Without tab navigation Tab leaves the items alone; with Ctrl+Tab navigation only Ctrl+Tab moves.
    viewer->SetTabNavigation(rvtnNone);
    viewer->KeyDown(qv::VK_TAB, 0);
    EXPECT_EQ(data.FocusedItem, 0);
    viewer->SetTabNavigation(rvtnCtrlTab);
    viewer->KeyDown(qv::VK_TAB, 0);
    EXPECT_EQ(data.FocusedItem, 0);
    viewer->KeyDown(qv::VK_TAB, qv::ssCtrl);
    EXPECT_EQ(data.FocusedItem, 2);
    // Enter runs the focused hyperlink (the second one, number 1).
    int jumped = -1;
    viewer->OnJump = [&](TCustomZozaRiza&, int id) { jumped = id; };
    viewer->KeyDown(qv::VK_RETURN, 0);
    EXPECT_EQ(jumped, 1);
}

TEST(ZozaRizaTest, EveryItemKindIsPaintedOverAMovingTiledBackground)
{
    RVViewerSample sample;
    TZozaRiza viewer;
    viewer.resize(420, 300);
    viewer.show();
    QApplication::processEvents();
    // The sample also formats the document and starts its animation, as the checks that follow
    // rely on.
    sample.Fill(viewer);
    TZozaRizaRVData& data = viewer.RVData();
    ASSERT_GT(data.DrawItems.Count(), 20);
    ASSERT_TRUE(data.Animators);
    EXPECT_TRUE(viewer.Timers().IsActive(RVAnimationTimer));
    viewer.ScrollTo(40);
    viewer.Timers().Fire(RVAnimationTimer);
    viewer.Invalidate();
    const QImage grabbed = viewer.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Text pixels are dark where the layout puts the first text piece in view, and the tiles
    // show between the lines.
    const int vOffs = data.GetVOffs();
    int dark = 0, tinted = 0;
    for (int i = 0; i < data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo* piece = data.DrawItems.GetItem(i);
        // Passes over pictures and other items, and over text cut off at the top or bottom edge,
        // until a whole piece of text is in view.
        if (!data.GetItem(piece->ItemNo)->IsText() || piece->Top - vOffs < 0
            || piece->Top - vOffs + piece->Height > grabbed.height())
            continue;
        // Cut to the image, as a piece may reach beyond the right edge and its pixels would then
        // be read outside the image.
        const QRect text = QRect(piece->Left, piece->Top - vOffs, piece->Width, piece->Height) & grabbed.rect();
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                dark += qGray(grabbed.pixel(x, y)) < 100;
        // One piece is enough; the others are not looked at.
        break;
    }
    // Along the bottom row the pixels in the colour of the tiles are counted; a single one shows
    // that the background was drawn that far down.
    for (int x = 0; x < grabbed.width(); ++x)
        tinted += (grabbed.pixel(x, grabbed.height() - 1) & 0xFFFFFF) == 0xECF2FF;
    EXPECT_GT(dark, 10);
    EXPECT_GT(tinted, 0);
}

TEST(ZozaRizaTest, RightClickAsksForTheMenuOnlyWithAStyleSheet)
{
    Viewer v;
    int asked = 0;
    v.viewer.OnContextPopup = [&](TCustomZozaRiza&, qv::TPoint p, bool& handled) {
        ++asked;
        EXPECT_EQ(p.X, 12);
        handled = true;
    };
    // The menu is asked for when the right button is released, at the position of the mouse in the
    // control. The left button must not ask, and without a style sheet the right one does not
    // either.
    v.viewer.MouseUp(qv::mbRight, 0, 12, 7);
    EXPECT_EQ(asked, 1);
    v.viewer.MouseUp(qv::mbLeft, 0, 12, 7);
    EXPECT_EQ(asked, 1);
    v.viewer.SetStyle(nullptr);
    v.viewer.MouseUp(qv::mbRight, 0, 12, 7);
    EXPECT_EQ(asked, 1);
}

TEST(ZozaRizaTest, ItemHintsBecomeTheControlsHint)
{
    Viewer v;
    std::vector<std::string> shown;
    v.viewer.RVData().HintHandler = [&](const std::string& hint) { shown.push_back(hint); };
    v.viewer.RVData().ShowItemHint("a picture");
    // The empty hint is passed on like any other, so that the handler learns that the hint before
    // it has ended.
    v.viewer.RVData().ShowItemHint("");
    EXPECT_EQ(shown, (std::vector<std::string>{"a picture", ""}));
    EXPECT_EQ(v.viewer.Hint, "");
}

TEST(ZozaRizaTest, AnimationFramesOutOfViewAdvanceWithoutDrawing)
{
    Viewer v(300, 200);
    v.viewer.AddItem("", AnimatedPicture(&v.viewer.RVData(), 10));
    // The tall second picture is there to give the view enough room to scroll the first one out of
    // sight.
    v.AddPicture(10, 2000);
    v.viewer.Format();
    v.viewer.StartAnimation();
    auto* animator = static_cast<TRVGraphicItemInfo*>(v.viewer.GetItem(0))->Animator.get();
    const TRVDrawLineInfo* piece = v.viewer.RVData().DrawItems.GetItem(0);
    // In view: the next frame is drawn on the control at once.
    v.viewer.Timers().Fire(RVAnimationTimer);
    // A TColor and a QRgb hold red and blue in different places, so the colour is taken apart and
    // put together again to compare.
    const qv::TColor second = FrameColour(1);
    EXPECT_EQ(v.viewer.Picture().pixel(piece->Left + 5, piece->Top + 5),
        qRgb(qv::GetRValue(second), qv::GetGValue(second), qv::GetBValue(second)));
    // Scrolled out of view: the frame advances and nothing is drawn.
    v.viewer.ScrollTo(500);
    const QImage before = v.viewer.Picture().copy();
    // The count goes on out of view, from frame 1 to frame 2, so the animation is not behind when
    // it is scrolled back in; the picture must not change by a single pixel.
    v.viewer.Timers().Fire(RVAnimationTimer);
    EXPECT_EQ(animator->FrameIndex, 2);
    EXPECT_EQ(v.viewer.Picture(), before);
}

TEST(ZozaRizaTest, PlatformMappingOfPaletteAndBorder)
{
    TZozaRiza viewer;
    const TRVLogPalette palette = viewer.CreateLogPalette();
    // A colour cube of 6 x 6 x 6 = 216 entries with steps of 255 / 5 = 51. Red runs fastest, then
    // green: entry 1 is one step of red, entry 6 one step of green, and 215 = 5 + 5 x 6 + 5 x 36
    // is white.
    ASSERT_EQ(palette.Entries.size(), 216u);
    EXPECT_EQ(palette.Version, 0x300);
    EXPECT_EQ(palette.Entries[0], qv::RGB(0, 0, 0));
    EXPECT_EQ(palette.Entries[1], qv::RGB(51, 0, 0));
    EXPECT_EQ(palette.Entries[6], qv::RGB(0, 51, 0));
    EXPECT_EQ(palette.Entries[215], qv::RGB(255, 255, 255));
    // No palette device: the control keeps no palette.
    viewer.UpdatePaletteInfo();
    EXPECT_EQ(viewer.GetLogPalette(), nullptr);
    // bsSingle is a sunken client edge.
    EXPECT_EQ(viewer.GetBorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(viewer.frameShadow(), QFrame::Sunken);
    viewer.SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_EQ(viewer.frameShape(), QFrame::NoFrame);
}

TEST(ZozaRizaTest, AssignedEventsAndRepaintNotifications)
{
    Viewer source;
    std::vector<int> notified;
    int jumps = 0;
    source.viewer.OnJump = [&](TCustomZozaRiza&, int) { ++jumps; };
    source.viewer.RVData().NotifyHandler = [&](TCustomZozaRiza&, int kind, const qv::TRect*) { notified.push_back(kind); };
    Viewer editor;
    // Takes over the jump handler and the notification handler alike, so what happens in the
    // second control is counted in the variables set up for the first.
    editor.viewer.AssignEvents(source.viewer);
    editor.viewer.RVData().FireJump(3);
    EXPECT_EQ(jumps, 1);
    // Invalidate and Update tell the notification with their kind; a rectangle request tells 0.
    editor.viewer.Invalidate();
    editor.viewer.Update();
    editor.viewer.RVData().InvalidateParentControlRect(qv::TRect{0, 0, 5, 5});
    EXPECT_EQ(notified, (std::vector<int>{0, 1, 0}));
    // Repainting the chain adds exactly one notification to the three before.
    editor.viewer.RepaintChain();
    EXPECT_EQ(notified.size(), 4u);
}
