// The custom caret: drawn by the handler on timer 3 over the control's picture, whose pixels it
// puts back; not drawn while a picture is being resized or something is dragged over the editor.
#include "RVEditInput.h"

#include "platform/Bitmap.h"
#include "platform/Caret.h"
#include "richtext/core/RVItem.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(RVERVDataCustomCaret, TheHandlerDrawsOnTimerThreeAndThePixelsComeBack)
{
    EditorFixture f;
    edit_input::Focus(f);
    f.Load("abc");
    // Without an interval no timer runs and the platform caret is used.
    f.SetCaret(0, 2);
    EXPECT_FALSE(f.editor.Timers().IsActive(RVCustomCaretTimer));
    EXPECT_EQ(qv::Caret::Current().Owner, &f.editor);

    int drawn = 0;
    qv::TRect drawnRect{};
    f.editor.CustomCaretInterval = 500;
    f.editor.OnMeasureCustomCaret = [](TCustomZozaRizaEdit&, qv::TRect& rect) { rect.Right = rect.Left + 3; };
    f.editor.OnDrawCustomCaret = [&](TCustomZozaRizaEdit&, qv::Canvas& canvas, const qv::TRect& rect) {
        ++drawn;
        drawnRect = rect;
        canvas.Brush().Color = qv::clRed;
        canvas.Brush().Style = qv::bsSolid;
        canvas.FillRect(rect);
    };
    f.editor.Format();
    f.SetCaret(0, 2);
    ASSERT_TRUE(f.editor.Timers().IsActive(RVCustomCaretTimer));
    EXPECT_EQ(f.editor.Timers().Interval(RVCustomCaretTimer), 500u);
    // Painting draws the caret again over what it painted.
    f.editor.Picture();
    drawn = 0;
    f.editor.Timers().Fire(RVCustomCaretTimer);
    ASSERT_EQ(drawn, 1);
    EXPECT_EQ(drawnRect.Width(), 3);
    const QColor red(Qt::red);
    EXPECT_EQ(f.editor.Picture().pixelColor(drawnRect.Left + 1, drawnRect.Top + 1), red);
    // Erasing puts back the pixels that were under it; the next tick draws it again.
    f.Data().EraseCustomCaret();
    EXPECT_NE(f.editor.Picture().pixelColor(drawnRect.Left + 1, drawnRect.Top + 1), red);
    f.editor.Timers().Fire(RVCustomCaretTimer);
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(f.editor.Picture().pixelColor(drawnRect.Left + 1, drawnRect.Top + 1), red);

    // A failing handler is ignored and the timer goes on.
    f.editor.OnDrawCustomCaret = [&](TCustomZozaRizaEdit&, qv::Canvas&, const qv::TRect&) {
        ++drawn;
        throw std::runtime_error("caret");
    };
    f.editor.Timers().Fire(RVCustomCaretTimer);
    EXPECT_EQ(drawn, 3);
    EXPECT_TRUE(f.editor.Timers().IsActive(RVCustomCaretTimer));

    // Nothing is drawn while something is dragged over the editor.
    f.Data().BeginDropCaret();
    f.editor.Timers().Fire(RVCustomCaretTimer);
    EXPECT_EQ(drawn, 3);
    f.Data().EndDropCaret();
    f.editor.Timers().Fire(RVCustomCaretTimer);
    EXPECT_EQ(drawn, 4);
}

TEST(RVERVDataCustomCaret, NotDrawnWhileAPictureCanBeResized)
{
    EditorFixture f;
    edit_input::Focus(f);
    f.editor.CustomCaretInterval = 100;
    int drawn = 0;
    f.editor.OnDrawCustomCaret = [&](TCustomZozaRizaEdit&, qv::Canvas&, const qv::TRect&) { ++drawn; };
    f.Load("a|{pic}|b");
    auto* picture = static_cast<TRVGraphicItemInfo*>(f.Data().GetItem(1));
    picture->Image = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(30, 20));
    picture->ImageWidth = picture->ImageHeight = 0;
    f.editor.Format();
    f.SetCaret(0, 1);
    drawn = 0;
    f.editor.Timers().Fire(RVCustomCaretTimer);
    EXPECT_EQ(drawn, 1);
    f.Select(1, 0, 1, 1);
    f.Data().UpdateResizer();
    ASSERT_TRUE(f.Data().FResizer);
    f.editor.Timers().Fire(RVCustomCaretTimer);
    EXPECT_EQ(drawn, 1);
}

TEST(RVERVDataCustomCaret, ClearingTheDocumentEndsItSoThatAZeroIntervalSwitchesItOff)
{
    EditorFixture f;
    edit_input::Focus(f);
    int drawn = 0;
    f.editor.OnDrawCustomCaret = [&](TCustomZozaRizaEdit&, qv::Canvas&, const qv::TRect&) { ++drawn; };
    f.editor.CustomCaretInterval = 200;
    f.Load("abc");
    f.SetCaret(0, 2);
    ASSERT_TRUE(f.editor.Timers().IsActive(RVCustomCaretTimer));
    // Clearing drops the formatting and with it the custom caret and its timer; formatted again
    // with the interval at 0, the editor has the platform caret alone.
    f.editor.CustomCaretInterval = 0;
    f.Load("abc");
    f.SetCaret(0, 2);
    EXPECT_FALSE(f.editor.Timers().IsActive(RVCustomCaretTimer));
    EXPECT_EQ(qv::Caret::Current().Owner, &f.editor);
}
