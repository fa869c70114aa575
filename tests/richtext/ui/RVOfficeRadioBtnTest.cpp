/*
 * Checks a set of Office-style radio buttons from the pure layout functions up to the live group
 * widget. The first tests give the arranging, arrow-key and picture-area functions plain numbers
 * and compare the results. The next ones read pixels from a painted button and count the text
 * calls a recording canvas receives. The last runs one group through a chain of changes, so each
 * of its checks depends on the selection and click count left by the steps before.
 */
#include "richtext/ui/RVOfficeRadioBtn.h"

#include "RVWidgetTestSupport.h"
#include "platform/Exception.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

TEST(OfficeRadio, FiveItemsInTwoColumnsArrangeAndWalk)
{
    // Five items in two columns need three rows, filled downwards: 0, 1, 2 on the left and 3, 4 on
    // the right. Column width is (210 - 20) / 2 = 95.
    const std::vector<qv::TRect> places = ArrangeOfficeButtons(5, 2, 10, 210, 121, 13, false);
    ASSERT_EQ(places.size(), 5u);
    // Columns 95 wide, rows (121 - 14 - 20) / 3 = 29 high below the caption.
    EXPECT_EQ(places[0], qv::Bounds(15, 24, 85, 29));
    EXPECT_EQ(places[2], qv::Bounds(15, 24 + 58, 85, 29));
    EXPECT_EQ(places[3], qv::Bounds(110, 24, 85, 29));
    EXPECT_EQ(ArrangeOfficeButtons(5, 2, 10, 210, 121, 13, true)[0].Left, 210 - 15 - 95 + 10)
        << "right to left from the other side";

    struct Case {
        int from;
        TRVArrowKey key;
        int to;
    };
    // Up and Down follow the item order and wrap at its ends. Left and Right walk row by row (0,
    // 3, 1, 4, 2): Right from 4 runs off its row to 2, and Right from 2, the last, returns to 0.
    const Case cases[] = {
        {2, TRVArrowKey::Down, 3}, {1, TRVArrowKey::Right, 4}, {4, TRVArrowKey::Right, 2}, {1, TRVArrowKey::Left, 3},
        {2, TRVArrowKey::Right, 0}, {0, TRVArrowKey::Left, 2}, {0, TRVArrowKey::Up, 4}, {4, TRVArrowKey::Down, 0},
    };
    const auto all = [](int) { return true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << int(c.key));
        EXPECT_EQ(FindNextOfficeButton(5, 2, c.from, c.key, all), c.to);
    }
    EXPECT_EQ(FindNextOfficeButton(5, 2, 2, TRVArrowKey::Down, [](int i) { return i != 3; }), 4)
        << "a button that cannot take the focus is passed";
    // With no button accepting the focus the search ends with -1 rather than returning the
    // starting button.
    EXPECT_EQ(FindNextOfficeButton(5, 2, 2, TRVArrowKey::Down, [](int) { return false; }), -1);
}

TEST(OfficeRadio, CaptionAreaScalesAndPictureArea)
{
    // 30 * 120 / 96 is 37.5, and the fraction is dropped.
    EXPECT_EQ(ScaledTextAreaHeight(30, 120, 96), 37);
    EXPECT_EQ(ScaledTextAreaHeight(30, 96, 96), 30);
    const qv::TRect client{0, 0, 100, 80};
    EXPECT_EQ(OfficePictureRect(client, 30, orbtpBottom, false), (qv::TRect{0, 0, 100, 50}));
    EXPECT_EQ(OfficePictureRect(client, 30, orbtpTop, false), (qv::TRect{0, 30, 100, 80}));
    // The square option takes the shorter side, 50, and centres it across the width: (100 - 50) /
    // 2 = 25.
    EXPECT_EQ(OfficePictureRect(client, 30, orbtpBottom, true), (qv::TRect{25, 0, 75, 50}));
    EXPECT_EQ(OfficePictureRect(client, 0, orbtpBottom, false), client) << "no caption: the picture fills the button";
}

TEST(OfficeRadio, CheckedButtonShowsItsSelectionFrame)
{
    TRVOfficeRadioButton button;
    button.resize(100, 100);
    button.SetSelColor(qv::clRed);
    button.SetFillColor(qv::clWhite);
    QImage image = Picture(&button);
    // The same pixel is read again once the button is checked, so the red found there can only
    // come from the selection frame.
    EXPECT_EQ(PixelAt(image, 50, 4), qv::clWhite);
    EXPECT_EQ(PixelAt(image, 0, 0), Rgb(qv::clBtnShadow)) << "the picture area's sunken edge";
    button.setChecked(true);
    image = Picture(&button);
    // Picture area (0, 0)-(100, 70), shrunk by 4 when not focused; a 2-pixel frame inside.
    EXPECT_EQ(PixelAt(image, 50, 4), qv::clRed);
    EXPECT_EQ(PixelAt(image, 50, 5), qv::clRed);
    EXPECT_EQ(PixelAt(image, 50, 6), qv::clWhite);
    EXPECT_EQ(PixelAt(image, 4, 40), qv::clRed);
    EXPECT_EQ(PixelAt(image, 50, 75), Rgb(qv::clBtnFace)) << "the caption area keeps the button's colour";
}

TEST(OfficeRadio, DisabledCaptionIsEmbossed)
{
    TRVOfficeButtonLook look;
    look.Client = qv::TRect{0, 0, 100, 100};
    look.Caption = u"Cap";
    look.Enabled = false;
    qv::RecordingCanvas canvas;
    DrawOfficeButton(canvas, look);
    EXPECT_EQ(canvas.Lines("TextOutW").size(), 2u) << "highlight one pixel on, then shadow";
    look.Disabled3D = false;
    // The canvas accumulates its lines; without clearing, the two calls of the embossed drawing
    // would be counted again.
    canvas.Clear();
    DrawOfficeButton(canvas, look);
    EXPECT_EQ(canvas.Lines("TextOutW").size(), 1u);
    // A caption area of zero height suppresses the text even though Caption is still set.
    look.CaptionHeight = 0;
    canvas.Clear();
    DrawOfficeButton(canvas, look);
    EXPECT_TRUE(canvas.Lines("TextOutW").empty());
}

TEST(OfficeRadio, GroupBuildsButtonsAndChoosesItems)
{
    TRVOfficeRadioGroup group;
    group.resize(210, 121);
    group.SetColumns(2);
    for (const char16_t* caption : {u"a", u"b", u"c", u"d", u"e"})
        group.Items().Add().SetCaption(caption);
    ASSERT_EQ(group.Buttons().size(), 5u);
    EXPECT_EQ(group.Buttons()[4]->text(), "e");
    EXPECT_EQ(group.Buttons()[3]->x(), group.Buttons()[0]->x() + 95) << "items fill a column before the next";

    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    // An index past the end is clamped to the last item, and setting it from code raises OnClick
    // just as a user's click does.
    group.SetItemIndex(99);
    EXPECT_EQ(group.ItemIndex(), 4);
    EXPECT_TRUE(group.Buttons()[4]->isChecked());
    EXPECT_EQ(clicks, 1);
    // Negative values all mean no selection here: -5 is stored as -1.
    group.SetItemIndex(-5);
    EXPECT_EQ(group.ItemIndex(), -1);
    for (TOfficeGroupButton* button : group.Buttons())
        EXPECT_FALSE(button->isChecked());

    group.Buttons()[1]->click();
    EXPECT_EQ(group.ItemIndex(), 1);
    // Three clicks: the change to 4, the clearing to -1 and the button click.
    EXPECT_EQ(clicks, 3);
    group.Buttons()[1]->click();
    EXPECT_TRUE(group.Buttons()[1]->isChecked()) << "clicking the checked button keeps it checked";

    group.show();
    // Qt gives a widget keyboard focus only in the active window, so this must precede setFocus.
    QApplication::setActiveWindow(&group);
    group.Buttons()[1]->setFocus();
    PressKey(group.Buttons()[1], Qt::Key_Right);
    EXPECT_EQ(group.ItemIndex(), 4) << "an arrow moves the focus and the check";

    group.Items().GetItem(2).SetCaption(u"changed");
    EXPECT_EQ(group.Buttons()[2]->text(), "changed");
    // Item 4 was selected; four items remain, so the highest valid index is 3.
    group.Items().Delete(0);
    EXPECT_EQ(group.Buttons().size(), 4u);
    EXPECT_EQ(group.ItemIndex(), 3) << "clamped to the items left";
    EXPECT_THROW(group.Items().GetItem(7), qv::Exception);
    EXPECT_THROW(group.Items().GetItem(0).AssignTo(&group), qv::Exception);
}

}
