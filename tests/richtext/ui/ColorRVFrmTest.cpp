#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/RVColorCombo.h"

#include "RVWidgetTestSupport.h"
#include "platform/DialogsTestDouble.h"
#include "platform/FontMetrics.h"
#include "platform/Messages.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVGrids.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Frees the forms that closed (they are freed from the event loop).
void FreeClosedForms()
{
    // A plain processEvents would not deliver DeferredDelete events, so they are requested by
    // type. The null receiver means the pending deletions of all objects in this thread, and
    // OnDestroy handlers run inside this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ColorPalette, LayoutPlacesButtonsFromTheMargin)
{
    const TRVPaletteLayout layout = BuildPaletteLayout(qv::clNone, false, qv::clNone);
    // One wide button for transparent plus 40 colour cells. An automatic colour adds a second wide
    // button, which gives the 42 below and moves the first colour to index 2.
    ASSERT_EQ(layout.Buttons.size(), 41u);
    EXPECT_EQ(layout.FirstColorIndex, 1);
    EXPECT_EQ(layout.Buttons[0].Bounds, qv::Bounds(6, 6, 144, 22));
    EXPECT_EQ(layout.Buttons[0].CaptionId, 287) << "Transparent";
    EXPECT_FALSE(layout.Buttons[0].HasGlyph);
    EXPECT_EQ(layout.Buttons[1].Bounds, qv::Bounds(6, 32, 18, 18));
    // Button 40 is colour 39, and 39 = 4 * 8 + 7, so it sits in row 4, column 7 of an eight-column
    // grid of 18-pixel cells.
    EXPECT_EQ(layout.Buttons[40].Bounds, qv::Bounds(6 + 7 * 18, 32 + 4 * 18, 18, 18));
    EXPECT_EQ(layout.Buttons[40].Color, ColorPaletteNames()[39].Color);
    EXPECT_EQ(layout.MoreColors.Bounds, qv::Bounds(6, 126, 144, 22));
    EXPECT_EQ(layout.ClientSize, (qv::TSize{156, 156}));

    const TRVPaletteLayout automatic = BuildPaletteLayout(qv::clBlack, true, qv::clNone);
    ASSERT_EQ(automatic.Buttons.size(), 42u);
    EXPECT_EQ(automatic.FirstColorIndex, 2);
    EXPECT_EQ(automatic.Buttons[0].CaptionId, 290) << "Default";
    EXPECT_EQ(automatic.Buttons[1].CaptionId, 288) << "Auto";
    EXPECT_TRUE(automatic.Buttons[1].HasGlyph);
    // The extra wide button makes the form taller by its height of 22 plus a gap of 4.
    EXPECT_EQ(automatic.ClientSize.cy, 156 + 26);
}

TEST(ColorPalette, KeyboardWalksRowsColumnsAndWraps)
{
    struct Case {
        int from;
        TRVArrowKey key;
        int to;
    };
    // Indexes are button indexes with colours starting at 1, and -1 means nothing is selected yet.
    // Down adds 8 within a column, so 3 goes to 11. From the bottom row it goes on at the top of
    // the next column: 35 is colour 34 (row 4, column 2), so the next is colour 3, which is button
    // 4. Up reverses this, and the last button wraps to button 0.
    const Case cases[] = {
        {-1, TRVArrowKey::Left, 0}, {0, TRVArrowKey::Left, 40}, {5, TRVArrowKey::Left, 4},
        {-1, TRVArrowKey::Right, 0}, {40, TRVArrowKey::Right, 0}, {5, TRVArrowKey::Right, 6},
        {-1, TRVArrowKey::Down, 0}, {0, TRVArrowKey::Down, 1}, {3, TRVArrowKey::Down, 11},
        {35, TRVArrowKey::Down, 4}, {40, TRVArrowKey::Down, 0},
        {-1, TRVArrowKey::Up, 0}, {1, TRVArrowKey::Up, 0}, {0, TRVArrowKey::Up, 40}, {11, TRVArrowKey::Up, 3},
        {4, TRVArrowKey::Up, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << int(c.key));
        EXPECT_EQ(PaletteKeyMove(c.from, c.key, 1), c.to);
    }
}

TEST(ColorPalette, GlyphsLeaveTheirRingTransparent)
{
    const qv::Bitmap blue = MakeColorGlyph(qv::clBlue);
    EXPECT_EQ(blue.GetPixel(0, 13), qv::clRed) << "the ring marks what is left out";
    EXPECT_EQ(blue.GetPixel(1, 1), Rgb(qv::clBtnShadow));
    EXPECT_EQ(blue.GetPixel(6, 6), qv::clBlue);
    // The ring colour has to differ from the swatch, or the swatch would become transparent too.
    // Red is the ring colour for blue, so a red glyph needs another one and gets white.
    EXPECT_EQ(MakeColorGlyph(qv::clRed).GetPixel(0, 13), qv::clWhite);

    TRVPaletteButton button;
    button.resize(18, 18);
    button.Glyph = blue;
    const QImage image = Picture(&button);
    // The glyph starts 2 pixels inside the 18-pixel button, so button pixel (2, 2) is glyph pixel
    // (0, 0) on the ring and (3, 3) is glyph pixel (1, 1) on the frame.
    EXPECT_EQ(PixelAt(image, 2, 2), Rgb(qv::clBtnFace)) << "the ring is not drawn";
    EXPECT_EQ(PixelAt(image, 3, 3), Rgb(qv::clBtnShadow));
    EXPECT_EQ(PixelAt(image, 9, 9), qv::clBlue);
    button.setChecked(true);
    EXPECT_EQ(PixelAt(Picture(&button), 0, 0), Rgb(qv::clBtnShadow)) << "pressed: a sunken edge";
}

TEST(ColorPalette, PopupStaysOnTheScreen)
{
    struct Case {
        qv::TRect control;
        qv::TPoint expected;
    };
    const qv::TSize form{156, 156};
    const qv::TSize screen{800, 600};
    // The form is 156 pixels square. In the second case 520 + 156 passes the bottom at 600, so the
    // top becomes 500 - 156 = 344. In the third 700 + 156 passes 800, so the left becomes 780 -
    // 156 = 624.
    const Case cases[] = {
        {{100, 100, 200, 120}, {100, 120}},
        {{100, 500, 200, 520}, {100, 344}}, // near the bottom: above the control
        {{700, 100, 780, 120}, {624, 120}}, // near the right: right edges aligned
        {{-50, 100, 50, 120}, {0, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.Left);
        EXPECT_EQ(PopupAtRectPosition(c.control, form, screen), c.expected);
    }
    // At the cursor there is no control to align to, so the form is pushed back inside the screen:
    // 800 - 156 = 644 and 600 - 156 = 444.
    EXPECT_EQ(PopupAtCursorPosition({790, 590}, form, screen), (qv::TPoint{644, 444}));
}

// A palette as the combo opens it, whose outcome is read when it is freed.
class PaletteForm : public testing::Test {
protected:
    TfrmColor* Open(qv::TColor chosen)
    {
        auto* form = new TfrmColor;
        // The results are copied out here because the form no longer exists when a test checks
        // them. The lambda holds the fixture, so the form must be freed before the test ends.
        form->OnDestroy = [this](TfrmColor& closed) {
            destroyed = true;
            chosenAtEnd = closed.Chosen;
            colorAtEnd = closed.ChosenColor;
        };
        form->Init(qv::clNone, nullptr, chosen, false, qv::clNone);
        form->show();
        return form;
    }
    bool destroyed = false;
    bool chosenAtEnd = false;
    qv::TColor colorAtEnd = qv::clNone;
};

TEST_F(PaletteForm, KeysMoveTheSelectionAndEnterPicksIt)
{
    const auto& palette = ColorPaletteNames();
    TfrmColor* form = Open(palette[5].Color);
    EXPECT_EQ(form->SelectedIndex, 6);
    EXPECT_TRUE(form->Buttons()[6]->isChecked());
    EXPECT_EQ(form->size(), QSize(156, 156));
    PressKey(form, Qt::Key_Right);
    PressKey(form, Qt::Key_Down);
    // The selection starts at button 6 for colour 5, moves right to 7, then down one row of 8 to
    // 15, which is colour 14.
    EXPECT_EQ(form->SelectedIndex, 15);
    EXPECT_TRUE(form->Buttons()[15]->isChecked());
    EXPECT_FALSE(form->Buttons()[6]->isChecked()) << "exactly one button is pressed";
    PressKey(form, Qt::Key_Return);
    FreeClosedForms();
    ASSERT_TRUE(destroyed);
    EXPECT_TRUE(chosenAtEnd);
    EXPECT_EQ(colorAtEnd, palette[14].Color);
}

TEST_F(PaletteForm, EscapeAndDeactivationCloseWithoutChoosing)
{
    TfrmColor* form = Open(qv::clNone);
    EXPECT_EQ(form->SelectedIndex, 0) << "transparent is the first button";
    PressKey(form, Qt::Key_Down);
    PressKey(form, Qt::Key_Escape);
    FreeClosedForms();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(chosenAtEnd);

    // The fixture still holds the first form's result, so the flag is cleared to prove that the
    // second form is freed as well.
    destroyed = false;
    form = Open(qv::clNone);
    form->FormDeactivate();
    FreeClosedForms();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(chosenAtEnd);
}

TEST_F(PaletteForm, MoreColorsStartsAtYellowForTransparentAndCancelKeepsItOpen)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider use(dialogs);
    // Answers are used up in order: the first dialog is cancelled, the second returns a colour.
    dialogs.ChooseNextColor(std::nullopt);
    dialogs.ChooseNextColor(qv::RGB(12, 34, 56));
    TfrmColor* form = Open(qv::clNone);
    form->MoreColorsButton()->click();
    EXPECT_EQ(dialogs.ColorRequests().at(0), qv::RGB(255, 255, 0));
    EXPECT_FALSE(form->Chosen);
    // Runs any pending release, so that a palette closed by mistake would show up as destroyed in
    // the next check.
    FreeClosedForms();
    EXPECT_FALSE(destroyed) << "a cancelled colour dialog leaves the palette open";
    form->MoreColorsClick();
    FreeClosedForms();
    ASSERT_TRUE(destroyed);
    EXPECT_TRUE(chosenAtEnd);
    EXPECT_EQ(colorAtEnd, qv::RGB(12, 34, 56));
}

// The colour dialog takes the activation away from the palette while it runs.
class DeactivatingDialogs : public qv::ScriptedDialogs {
public:
    QPointer<TfrmColor> Palette;
    std::optional<qv::TColor> ColorDialog(qv::TColor color, std::array<qv::TColor, 16>& custom) override
    {
        // Outside a colour dialog this call closes the palette, as the deactivation test shows.
        // While the dialog runs it must not, because MoreColorsClick still has to store the result
        // in the form.
        if (Palette)
            Palette->FormDeactivate();
        FreeClosedForms();
        // QPointer turns null when its object is deleted, so this can be asked even if the release
        // above had freed the palette.
        PaletteAliveDuringDialog = !Palette.isNull();
        return qv::ScriptedDialogs::ColorDialog(color, custom);
    }
    bool PaletteAliveDuringDialog = false;
};

TEST_F(PaletteForm, PaletteOutlivesTheColourDialogThatTookTheActivation)
{
    DeactivatingDialogs dialogs;
    qv::ScopedDialogProvider use(dialogs);
    dialogs.ChooseNextColor(qv::RGB(1, 2, 3));
    dialogs.Palette = Open(qv::clRed);
    dialogs.Palette->MoreColorsClick();
    EXPECT_TRUE(dialogs.PaletteAliveDuringDialog);
    EXPECT_EQ(dialogs.ColorRequests().at(0), qv::clRed);
    FreeClosedForms();
    ASSERT_TRUE(destroyed);
    EXPECT_TRUE(chosenAtEnd);
    EXPECT_EQ(colorAtEnd, qv::RGB(1, 2, 3));
}

TEST_F(PaletteForm, WhenShownItAsksForThePopupSoundUnlessSilent)
{
    std::vector<std::string> sounds;
    // Records the names of requested sounds, so the test can tell a silent opening from an audible
    // one.
    qv::ScopedEventSound record([&sounds](const std::string& alias) { sounds.push_back(alias); });
    TfrmColor* form = Open(qv::clRed);
    EXPECT_EQ(sounds, std::vector<std::string>{"MenuPopup"});
    PressKey(form, Qt::Key_Escape);
    FreeClosedForms();

    // The combo opens its palette silently.
    TRVColorCombo combo;
    combo.show();
    combo.DropDown();
    ASSERT_NE(combo.PaletteForm(), nullptr);
    EXPECT_TRUE(combo.PaletteForm()->isVisible());
    EXPECT_EQ(sounds.size(), 1u);
}

TEST(ColorCombo, CaptionsLightnessAndHeight)
{
    struct Case {
        qv::TColor color;
        int lightness;
    };
    // Lightness runs from 0 for black to 240 for white, with pure red halfway at 120. A system
    // colour such as clWindowText is accepted as well.
    for (const Case& c : {Case{qv::clBlack, 0}, Case{qv::clWhite, 240}, Case{qv::clRed, 120}, Case{qv::clWindowText, 0},
             Case{qv::RGB(128, 128, 0), 61}, Case{qv::RGB(17, 0, 0), 8}}) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(ColorLightness(c.color), c.lightness);
    }

    TRVColorCombo combo;
    EXPECT_EQ(combo.DisplayCaption(), "Transparent");
    combo.SetAutoColor(qv::clBlack);
    EXPECT_EQ(combo.DisplayCaption(), "Auto");
    combo.SetDefaultCaption("Default");
    EXPECT_EQ(combo.DisplayCaption(), "Default");
    const int text = qv::QtFontMetrics::Shared().GetTextMetrics(qv::FromQFont(combo.font())).tmHeight;
    const int system = qv::QtFontMetrics::Shared().GetTextMetrics(qv::TFont{}).tmHeight;
    // Metrics are measured so that the check holds for whatever font is installed. With both
    // heights at 16 the combo would be 16 + 16 / 4 + 4 + 6 = 30 pixels high.
    EXPECT_EQ(combo.height(), text + std::min(text, system) / 4 + 4 + 6);

    // The swatch fills the colour area; an indeterminate combo shows none.
    combo.resize(100, combo.height());
    combo.SetChosenColor(qv::clLime);
    EXPECT_EQ(PixelAt(Picture(&combo), 10, combo.height() / 2), qv::clLime);
    combo.SetIndeterminate(true);
    EXPECT_EQ(PixelAt(Picture(&combo), 10, combo.height() / 2), Rgb(qv::clWindow));
}

TEST(ColorCombo, PickingFromThePaletteSetsTheColourAndNotifies)
{
    TRVColorCombo combo;
    combo.SetDefaultCaption("Default");
    // Starting indeterminate makes both outcomes visible: cancelling must leave this state,
    // picking a colour must end it.
    combo.SetIndeterminate(true);
    int changes = 0;
    combo.OnColorChange = [&](TRVColorCombo&) { ++changes; };
    combo.show();

    combo.DropDown();
    TfrmColor* palette = combo.PaletteForm();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Buttons()[0]->text(), "Default") << "DefaultCaption renames the first button";
    PressKey(palette, Qt::Key_Escape);
    FreeClosedForms();
    EXPECT_EQ(combo.PaletteForm(), nullptr);
    EXPECT_TRUE(combo.Indeterminate()) << "cancelling changes nothing";
    EXPECT_EQ(changes, 0);

    combo.DropDown();
    combo.DropDown();
    FreeClosedForms();
    EXPECT_EQ(combo.PaletteForm(), nullptr) << "a second click closes the palette";

    combo.DropDown();
    combo.PaletteForm()->Buttons()[3]->click();
    FreeClosedForms();
    EXPECT_FALSE(combo.Indeterminate());
    // Button 0 is the default one, so button 3 carries palette colour 2.
    EXPECT_EQ(combo.ChosenColor(), ColorPaletteNames()[2].Color);
    EXPECT_EQ(changes, 1);

}

TEST(ColorCombo, DestroyingTheComboClosesItsPalette)
{
    // Declared outside the inner block so that it outlives the combo and can report whether the
    // palette went with it.
    QPointer<TfrmColor> palette;
    {
        TRVColorCombo combo;
        combo.show();
        combo.DropDown();
        palette = combo.PaletteForm();
        ASSERT_FALSE(palette.isNull());
    }
    FreeClosedForms();
    EXPECT_TRUE(palette.isNull());
}

}
