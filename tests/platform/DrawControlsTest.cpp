/*
 * Checks where the control-drawing helpers put their pixels and text. Edges and frame buttons are
 * painted into a small bitmap and sampled at chosen points. Text goes to a recording canvas with
 * fixed metrics, so that positions can be worked out by hand and compared with the recorded calls.
 */
#include "platform/Bitmap.h"
#include "platform/DrawControls.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawControls, EdgesUseTheClassicColoursAndShrinkWithAdjust)
{
    struct Case {
        unsigned edge;
        qv::TColor outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
    };
    const Case cases[] = {
        {qv::EDGE_SUNKEN, qv::clBtnShadow, qv::cl3DDkShadow, qv::cl3DLight, qv::clBtnHighlight},
        {qv::EDGE_RAISED, qv::cl3DLight, qv::clBtnHighlight, qv::clBtnShadow, qv::cl3DDkShadow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        qv::Bitmap bitmap(10, 10);
        qv::TRect rect{0, 0, 10, 10};
        qv::DrawEdge(bitmap.GetCanvas(), rect, c.edge, qv::BF_RECT | qv::BF_ADJUST);
        // An edge is two rings, each one pixel wide, so adjusting takes 2 off every side: 0..10
        // becomes 2..8.
        EXPECT_EQ(rect, (qv::TRect{2, 2, 8, 8}));
        // The four samples lie on the left, top, right and bottom sides in turn, alternating
        // between outer and inner ring.
        EXPECT_EQ(bitmap.GetPixel(0, 5), qv::ColorToRGB(c.outerTopLeft));
        EXPECT_EQ(bitmap.GetPixel(5, 1), qv::ColorToRGB(c.innerTopLeft));
        EXPECT_EQ(bitmap.GetPixel(8, 5), qv::ColorToRGB(c.innerBottomRight));
        EXPECT_EQ(bitmap.GetPixel(5, 9), qv::ColorToRGB(c.outerBottomRight));
        EXPECT_EQ(bitmap.GetPixel(5, 5), qv::clWhite) << "the inside is left alone";
    }
}

TEST(DrawControls, TextBreaksAtBlanksAlignsAndUnderlinesTheAccessKey)
{
    // Fixed metrics: every character 5 wide, lines 10 high.
    qv::FixedFontMetrics metrics(5);
    qv::RecordingCanvas canvas(metrics, 200, 200);
    canvas.Font().Height = -10;
    qv::TRect rect{0, 0, 40, 0};
    // "one two" is 7 characters, 35 pixels; with " three" it would be 65, so the text takes two
    // lines of 10.
    EXPECT_EQ(qv::DrawText(canvas, u"one two three", rect, qv::DT_WORDBREAK | qv::DT_CALCRECT), 20);
    EXPECT_EQ(rect.Bottom, 20) << "\"one two\" fits 40 pixels, \"three\" takes its own line";
    rect = qv::TRect{0, 0, 12, 0};
    EXPECT_EQ(qv::DrawText(canvas, u"one two", rect, qv::DT_WORDBREAK | qv::DT_CALCRECT), 20)
        << "a word wider than the rectangle keeps a line of its own";

    qv::TRect single{0, 0, 0, 0};
    qv::DrawText(canvas, u"&Auto", single, qv::DT_SINGLELINE | qv::DT_CALCRECT);
    EXPECT_EQ(single.Right, 20) << "the prefix mark takes no room";

    // Drops whatever the measuring calls recorded, so that the counts below concern one drawing
    // only.
    canvas.Clear();
    qv::TRect box{0, 0, 60, 30};
    // The first two marks give a literal "&" and the third underlines B. The text is 10 high, so
    // it starts at (30 - 10) / 2 = 10.
    qv::DrawText(canvas, u"A&&&B", box, qv::DT_CENTER | qv::DT_VCENTER | qv::DT_SINGLELINE);
    const std::vector<std::string> text = canvas.Lines("TextOutW");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("22,10 \"A&B\""), std::string::npos) << text[0];
    // Centred: (60 - 15) / 2 = 22; the line under "B" runs from 32 below the ascent.
    EXPECT_EQ(canvas.Lines("MoveTo"), std::vector<std::string>{"MoveTo 32,19"});
    EXPECT_EQ(canvas.Lines("LineTo"), std::vector<std::string>{"LineTo 37,19"})
        << "only the B after a single mark is underlined";
}

TEST(DrawControls, FrameButtonShowsPushedAndInactiveStates)
{
    qv::Bitmap bitmap(15, 17);
    qv::DrawFrameButton(bitmap.GetCanvas(), qv::TRect{0, 0, 15, 17}, qv::FrameButton::ScrollDown, false, false);
    EXPECT_EQ(bitmap.GetPixel(0, 0), qv::ColorToRGB(qv::cl3DLight));
    EXPECT_EQ(bitmap.GetPixel(7, 8), qv::ColorToRGB(qv::clBtnText)) << "the arrow sits in the middle";

    qv::DrawFrameButton(bitmap.GetCanvas(), qv::TRect{0, 0, 15, 17}, qv::FrameButton::ScrollDown, true, true);
    // The corner now has the outer top-left colour of a sunken edge, and the arrow's middle moves
    // from 7,8 to 8,9.
    EXPECT_EQ(bitmap.GetPixel(0, 0), qv::ColorToRGB(qv::clBtnShadow));
    EXPECT_EQ(bitmap.GetPixel(8, 9), qv::ColorToRGB(qv::clBtnShadow)) << "inactive and pushed one pixel on";
}

}
