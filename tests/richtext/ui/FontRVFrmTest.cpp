/*
 * Checks the font dialog, which is filled from a text style and a mask of valid properties,
 * edited, and read back into another style with a new mask. Properties outside the mask stand for
 * mixed values: they appear blank or grayed and must stay out of the result unless the user sets
 * them. Edits also feed a sample, whose text and style the tests read directly from the dialog. A
 * fake font list supplies the faces and scripts, and scripted callbacks act as the user while a
 * dialog is modal.
 */
#include "richtext/ui/FontRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/FontListTestDouble.h"
#include "platform/QtCanvas.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class FontDialog : public MessageLanguagesTest {
protected:
    FontDialog()
    {
        // The two faces differ in their number of scripts, and the counts expected in the script
        // list depend on these entries.
        fonts.AddTrueTypeFace("Arial",
            {{qv::ANSI_CHARSET, "Western"}, {qv::EASTEUROPE_CHARSET, "Central European"},
                {qv::RUSSIAN_CHARSET, "Cyrillic"}});
        fonts.AddTrueTypeFace("Courier New", {{qv::ANSI_CHARSET, "Western"}});
    }
    void SetUp() override { ActivateMessageLanguage("Czech"); }

    static const TFontInfo& Sample(const TfrmRVFont& dialog) { return dialog.rvs->TextStyles()[0]; }
    static std::u16string SampleItemText(const TfrmRVFont& dialog)
    {
        // Item 0 of the sample cell holds the arrows, so the text being shown is item 1. It is
        // stored as raw bytes and converted before comparing.
        return RawUnicodeToWideString(dialog.SampleTable()->GetCell(0, 0)->GetItemTextRaw(1));
    }
    static void Leave(QWidget* widget)
    {
        // The event is sent straight to the widget, so its handling of lost focus runs without the
        // test window having to own the real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }

    qv::FakeFontList fonts;
    qv::ScopedFontList useFonts{fonts};
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
};

void SetSomeFont(TFontInfo& font)
{
    // Sets each property to something unlike a plain style, so that one lost on the way through
    // the dialog shows up in the comparison. Negative spacing means condensed and a negative shift
    // means lowered.
    font.FontName = "Arial";
    font.Size = 12;
    font.Charset = qv::EASTEUROPE_CHARSET;
    font.Style = qv::fsBold | qv::fsUnderline;
    font.StyleEx = rvfsAllCaps;
    font.UnderlineType = rvutDotted;
    font.UnderlineColor = qv::clRed;
    font.Color = qv::clNavy;
    font.VShift = -30;
    font.CharSpacing = -3;
    font.CharScale = 150;
    font.SubSuperScriptType = rvsssSuperScript;
}

// A filled text style as the font action gathers it.
struct SomeFont : TFontInfo {
    SomeFont() { SetSomeFont(*this); }
};

TEST_F(FontDialog, FilledPropertiesComeBackAndMixedOnesStayOut)
{
    const struct {
        const char* name;
        // The properties on which the whole selection agrees. A cleared bit makes the dialog show
        // that property as mixed.
        TRVFontInfoProperties valid;
    } cases[] = {
        {"all", RVFontDialogProperties},
        {"face, size and script mixed", RVFontDialogProperties & ~(rvfiFontName | rvfiSize | rvfiCharset)},
        {"styles and colours mixed",
            RVFontDialogProperties & ~(rvfiBold | rvfiItalic | rvfiColor | rvfiAllCaps | rvfiUnderlineColor)},
        {"layout mixed",
            RVFontDialogProperties & ~(rvfiVShift | rvfiCharSpacing | rvfiCharScale | rvfiSubSuperScriptType)},
        {"underline mixed", RVFontDialogProperties & ~(rvfiUnderline | rvfiUnderlineType | rvfiUnderlineColor)},
    };
    const SomeFont filled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmRVFont dialog;
        dialog.FillFrom(filled, c.valid);
        answers.AnswerNext(PressOK);
        ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
        TFontInfo read;
        // A marker that must survive when the face is mixed. The expected style starts with the
        // same marker, so a ReadTo that writes a property outside its mask makes the two differ.
        read.FontName = "Untouched";
        // Without any edit the returned mask has to equal the one passed in: nothing gets lost,
        // and no mixed property turns into a value.
        EXPECT_EQ(dialog.ReadTo(read), c.valid);
        TFontInfo expected;
        expected.FontName = "Untouched";
        expected.AssignSelectedProperties(filled, c.valid);
        EXPECT_TRUE(read.IsEqualTo(expected, false, true));
        if (c.valid & rvfiBold)
            EXPECT_EQ(dialog.GetCheckBoxState(dialog.cbB), cbChecked);
        else
            EXPECT_EQ(dialog.GetCheckBoxState(dialog.cbB), cbGrayed) << "a grayed box the user did not click";
    }
}

TEST_F(FontDialog, AFaceRefillsSizesAndScripts)
{
    TfrmRVFont dialog;
    dialog.FillFrom(SomeFont(), RVFontDialogProperties);
    EXPECT_EQ(dialog.SelectedFace(), "Arial");
    EXPECT_EQ(dialog.cmbSize->count(), 16);
    // The script list is built from the chosen face, so it follows the scripts registered for
    // Arial, with (Default) as the last entry at index 3.
    EXPECT_EQ(dialog.cmbCharset->count(), 4) << "three scripts and (Default)";
    EXPECT_EQ(dialog.cmbCharset->itemText(3), TfrmRVBase::RVText(321));
    EXPECT_EQ(dialog.cmbCharset->Charsets(dialog.cmbCharset->currentIndex()), qv::EASTEUROPE_CHARSET);
    TfrmRVFont mixed;
    mixed.FillFrom(SomeFont(), RVFontDialogProperties & ~(rvfiFontName | rvfiCharset));
    EXPECT_TRUE(mixed.SelectedFace().isEmpty());
    // Without a face there is no script to select, even though the filled style carries one.
    EXPECT_EQ(mixed.cmbCharset->currentIndex(), -1);
}

TEST_F(FontDialog, SizeIsBroughtWithinOneToAHundredWhenTheBoxIsLeft)
{
    const struct {
        const char* typed;
        const char* shown;
        // What the sample uses after the box is left. Numbers are clamped, so 250 gives 100, while
        // text that is no number stays in the box and the sample takes 10 instead of the filled
        // 12.
        int sampleSize;
    } cases[] = {{"0", "1", 1}, {"250", "100", 100}, {"12", "12", 12}, {"1x", "1x", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmRVFont dialog;
        dialog.FillFrom(SomeFont(), RVFontDialogProperties);
        answers.AnswerNext([&](TfrmRVBase&) {
            dialog.cmbSize->setEditText(QString::fromLatin1(c.typed));
            // The range is applied when the focus goes, so the check on the shown text has to come
            // after this call.
            Leave(dialog.cmbSize->lineEdit());
            EXPECT_EQ(dialog.cmbSize->currentText(), c.shown);
            EXPECT_EQ(Sample(dialog).Size, c.sampleSize);
            return PressOK(dialog);
        });
        dialog.ShowModal();
    }
}

TEST_F(FontDialog, TheSampleShowsTheGivenTextElseTheFaceElseSampleTextInArial)
{
    TfrmRVFont mixed;
    mixed.FillFrom(SomeFont(), RVFontDialogProperties & ~rvfiFontName);
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_EQ(SampleItemText(mixed), MessageTextToUnicode(MessageText(328)));
        EXPECT_EQ(Sample(mixed).FontName, "Arial");
        mixed.SampleText = u"Dravec a kořist";
        // Assigning SampleText does not redraw by itself here, so the sample is refreshed
        // explicitly.
        mixed.UpdateSample();
        EXPECT_EQ(SampleItemText(mixed), u"Dravec a kořist");
        return PressCancel(mixed);
    });
    mixed.ShowModal();
    TfrmRVFont courier;
    SomeFont font;
    // Spelled in lower case on purpose: the dialog matches the face without regard to case and
    // then uses the spelling of the font list.
    font.FontName = "courier new";
    courier.FillFrom(font, RVFontDialogProperties);
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_EQ(SampleItemText(courier), u"Courier New");
        EXPECT_EQ(Sample(courier).FontName, "Courier New");
        EXPECT_EQ(Sample(courier).Style & qv::fsBold, qv::fsBold);
        EXPECT_EQ(Sample(courier).StyleEx, rvfsAllCaps);
        EXPECT_EQ(Sample(courier).VShift, -30);
        EXPECT_EQ(Sample(courier).CharSpacing, -3);
        EXPECT_EQ(Sample(courier).CharScale, 150);
        EXPECT_EQ(Sample(courier).UnderlineType, rvutDotted);
        EXPECT_EQ(Sample(courier).SubSuperScriptType, rvsssSuperScript);
        // A grayed box draws as off.
        courier.SetCheckBoxState(courier.cbB, cbGrayed);
        EXPECT_EQ(Sample(courier).Style & qv::fsBold, 0);
        return PressCancel(courier);
    });
    courier.ShowModal();
}

TEST_F(FontDialog, CondensedSpacingStopsAtTwentyAndExpandedAllowsAHundred)
{
    TfrmRVFont dialog;
    TFontInfo font;
    font.CharSpacing = 50;
    dialog.FillFrom(font, rvfiCharSpacing);
    EXPECT_TRUE(dialog.rbExp->isChecked());
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.rbCond->click();
        // The filled 50 is above the limit for condensed text and is cut to 20. Going back to
        // expanded raises the limit to 100 but does not bring the 50 back.
        EXPECT_EQ(dialog.seSpacing->text(), "20");
        EXPECT_EQ(dialog.seSpacing->MaxValue(), 20);
        dialog.rbExp->click();
        EXPECT_EQ(dialog.seSpacing->MaxValue(), 100);
        EXPECT_EQ(dialog.seSpacing->text(), "20");
        dialog.seSpacing->clear();
        // A blank spacing has no direction, so clearing the number also clears both radio buttons.
        EXPECT_FALSE(dialog.rbExp->isChecked() || dialog.rbCond->isChecked());
        dialog.rbCond->click();
        EXPECT_EQ(dialog.seSpacing->text(), "1") << "a direction fills a blank spacing";
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    TFontInfo read;
    dialog.ReadTo(read);
    // The box shows a positive amount and the direction gives the sign, so a condensed 1 is read
    // back as -1.
    EXPECT_EQ(read.CharSpacing, -1);
}

TEST_F(FontDialog, AnOffsetWithoutDirectionLowersAndABlankOneHasNone)
{
    TfrmRVFont dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_FALSE(dialog.rbDown->isChecked() || dialog.rbUp->isChecked());
        TypeText(dialog.seShift, "30");
        EXPECT_TRUE(dialog.rbDown->isChecked());
        // The amount is typed as 30, and the default direction, down, makes it -30. Choosing up
        // flips the sign without changing the number.
        EXPECT_EQ(Sample(dialog).VShift, -30);
        dialog.rbUp->click();
        EXPECT_EQ(Sample(dialog).VShift, 30);
        dialog.seShift->clear();
        EXPECT_FALSE(dialog.rbDown->isChecked() || dialog.rbUp->isChecked());
        EXPECT_EQ(Sample(dialog).VShift, 0);
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    TFontInfo read;
    // A blank offset counts as mixed, so its bit is missing from the mask even though the sample
    // was drawn with a shift of 0.
    EXPECT_EQ(dialog.ReadTo(read) & rvfiVShift, 0u);

    // Zero offset and spacing shown without a direction get one when the dialog opens.
    TfrmRVFont zero;
    zero.seShift->SetValue(0);
    zero.seSpacing->SetValue(0);
    // Setting the numbers from code does not pick a direction for zero. The callback below finds
    // both directions set, so that happens on showing.
    EXPECT_FALSE(zero.rbDown->isChecked() || zero.rbExp->isChecked());
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_TRUE(zero.rbDown->isChecked());
        EXPECT_TRUE(zero.rbExp->isChecked());
        EXPECT_EQ(zero.seShift->text(), "0");
        EXPECT_EQ(zero.seSpacing->text(), "0");
        return PressCancel(zero);
    });
    zero.ShowModal();
}

TEST_F(FontDialog, NoUnderlineDisablesAndBlanksItsColour)
{
    TfrmRVFont dialog;
    dialog.FillFrom(SomeFont(), RVFontDialogProperties);
    // Entry 0 is "no underline", so the list index is the underline type plus one.
    EXPECT_EQ(dialog.cmbUnderline->currentIndex(), int(rvutDotted) + 1);
    EXPECT_EQ(dialog.cmbUnderlineColor->ChosenColor(), qv::clRed);
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.cmbUnderline->setCurrentIndex(0);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the handler is
        // called directly after each change of the index.
        dialog.cmbUnderlineClick();
        EXPECT_FALSE(dialog.cmbUnderlineColor->isEnabled());
        EXPECT_TRUE(dialog.cmbUnderlineColor->Indeterminate());
        EXPECT_EQ(Sample(dialog).Style & qv::fsUnderline, 0);
        dialog.cmbUnderline->setCurrentIndex(3);
        dialog.cmbUnderlineClick();
        EXPECT_TRUE(dialog.cmbUnderlineColor->isEnabled());
        // Turning the underline back on enables the colour box but does not restore its earlier
        // colour, which stays open until the user picks one.
        EXPECT_TRUE(dialog.cmbUnderlineColor->Indeterminate());
        EXPECT_EQ(Sample(dialog).UnderlineColor, qv::clRed) << "the sample keeps the colour it had";
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    TFontInfo read;
    const TRVFontInfoProperties valid = dialog.ReadTo(read);
    EXPECT_TRUE(valid & rvfiUnderlineType);
    // List entry 3 minus the "no underline" entry gives type 2.
    EXPECT_EQ(read.UnderlineType, TRVUnderlineType(2));
    EXPECT_FALSE(valid & rvfiUnderlineColor);

    // A filled "no underline" disables the colour.
    TfrmRVFont plain;
    TFontInfo font;
    // A default style has no underline. The colour is marked valid here, yet its box must still be
    // blank, because there is no line to colour.
    plain.FillFrom(font, rvfiUnderline | rvfiUnderlineColor);
    EXPECT_EQ(plain.cmbUnderline->currentIndex(), 0);
    EXPECT_FALSE(plain.cmbUnderlineColor->isEnabled());
    EXPECT_TRUE(plain.cmbUnderlineColor->Indeterminate());
}

TEST_F(FontDialog, EscapeCancelsFromTheFaceBoxAndTheSampleFollowsThePage)
{
    TfrmRVFont dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.pc->setCurrentIndex(1);
        // Both pages share one sample group box, which moves to the page being shown. Its parent
        // is therefore the thing to check.
        EXPECT_EQ(dialog.gbSample->parentWidget(), dialog.ts2);
        EXPECT_TRUE(dialog.gbSample->isVisible());
        dialog.pc->setCurrentIndex(0);
        EXPECT_EQ(dialog.gbSample->parentWidget(), dialog.ts1);
        // The key goes to the edit line inside the editable combo, which must not keep Escape from
        // reaching the dialog.
        PressKey(dialog.cmbFont->lineEdit(), Qt::Key_Escape);
        return qv::mrNone;
    });
    EXPECT_EQ(dialog.ShowModal(), qv::mrCancel);
}

TEST_F(FontDialog, TheSampleDrawsTheBaseLineBeforeItsFirstArrows)
{
    TfrmRVFont dialog;
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    qv::QtCanvas canvas(image);
    qv::TFont font;
    font.Color = qv::clBlue;
    canvas.SetFont(font);
    TRVStyle& style = *dialog.rvs;
    bool doDefault = true;
    // The drawing handler is called directly, so the item index it would find during normal
    // painting has to be set before each call.
    style.DrawItemIndex = 0;
    style.OnDrawStyleText(style, ">>>", canvas, 1, 0, 10, 20, 30, 16, 0, doDefault);
    style.DrawItemIndex = 1;
    style.OnDrawStyleText(style, "x", canvas, 0, 0, 10, 40, 30, 16, 0, doDefault);
    // Painting has to end before the image's pixels are read.
    canvas.EndPaint();
    EXPECT_TRUE(doDefault) << "the text is drawn as well";
    // The item's top is 20, and the base line lies one font ascent below it.
    const int y = 20 + canvas.GetTextMetrics().tmAscent;
    EXPECT_EQ(PixelAt(image, 0, y), Rgb(qv::clBlue));
    // The line reaches across the sample's viewport, but the test image is 200 pixels wide, so the
    // last column that can be checked is 199.
    const int right = std::min(199, dialog.rv->viewport()->width());
    EXPECT_EQ(PixelAt(image, right, y), Rgb(qv::clBlue)) << "across the sample";
    EXPECT_EQ(PixelAt(image, 0, 40 + canvas.GetTextMetrics().tmAscent), Rgb(qv::clWhite)) << "only before item 0";
}

TEST_F(FontDialog, UnderlineItemsDrawNoneAsTextAndTypesAsLines)
{
    TfrmRVFont dialog;
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painting before the pixels are read and before a second canvas
        // opens on the same image.
        qv::QtCanvas canvas(image);
        dialog.DrawUnderlineItem(canvas, 1, qv::TRect{0, 0, 120, 20}, true);
    }
    EXPECT_EQ(PixelAt(image, 60, 5), Rgb(qv::clHighlight));
    // The item is 20 pixels high, so the middle is row 10. Entry 1 is type 0, the normal line,
    // drawn in the highlight text colour because the item is selected.
    EXPECT_EQ(PixelAt(image, 60, 10), Rgb(qv::clHighlightText)) << "a normal underline through the middle";
    {
        qv::QtCanvas canvas(image);
        dialog.DrawUnderlineItem(canvas, 0, qv::TRect{0, 0, 120, 20}, false);
    }
    // The image still holds the selected item from before, so this also shows that an item paints
    // its whole background itself.
    EXPECT_EQ(PixelAt(image, 2, 10), Rgb(qv::clWindow));
    // Glyph shapes depend on the installed font, so the test counts dark pixels in the text area
    // instead of comparing single ones.
    int dark = 0;
    for (int x = 5; x < 60; ++x)
        for (int yy = 0; yy < 20; ++yy)
            dark += qGray(image.pixel(x, yy)) < 128;
    EXPECT_GT(dark, 10) << "\"(žádný)\" is written from 5 pixels in";
}

}
