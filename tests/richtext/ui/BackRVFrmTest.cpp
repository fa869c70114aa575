/*
 * Drives the background dialog as a user would and checks what reaches the editor. In each test
 * Init copies the editor's picture, style, colour and margins into the dialog, the test works the
 * controls, and Apply writes the choices back. Apply's result tells whether something changed that
 * the document saves, and its optional callback announces margin changes. File and margin dialogs
 * opened on the way take answers queued beforehand.
 */
#include "richtext/ui/BackRVFrm.h"

#include "RVALTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/DialogsTestDouble.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The scoped objects are declared after the scripts they refer to, so they are destroyed first and
// never point to a dead script. The editor likewise follows the style it uses.
class BackgroundDialog : public MessageLanguagesTest {
protected:
    BackgroundDialog()
    {
        // A colour of its own for the style sheet shows later whether the dialog took it for an
        // editor whose own colour is clNone.
        style.Color = qv::clCream;
        editor.SetStyle(&style);
        editor.resize(300, 200);
        editor.show();
    }
    void SetUp() override { ActivateMessageLanguage("Czech"); }

    // Writes a 6 by 4 bitmap into the temporary folder and returns its path in UTF-8. The width of
    // 6 is what the load test looks for in the editor.
    std::string BitmapFile(const char* name)
    {
        qv::Bitmap bitmap(6, 4);
        bitmap.Fill(qv::clTeal);
        const std::string path = qv::QStringToUtf8(folder.filePath(name));
        bitmap.SaveToFile(path);
        return path;
    }

    TRVStyle style;
    TZozaRiza editor;
    QTemporaryDir folder;
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

TEST_F(BackgroundDialog, APictureLoadedOverNoneTilesAndIsKeptOnlyAfterOk)
{
    TfrmRVBack dialog;
    dialog.Init(editor, nullptr, 0);
    EXPECT_EQ(dialog.rg->ItemIndex(), bsNoBitmap);
    EXPECT_FALSE(dialog.btnSave->isEnabled() || dialog.btnClear->isEnabled());
    EXPECT_EQ(dialog.rv->GetItemCount(), 51);
    const std::string file = BitmapFile("tile.bmp");
    // The file dialog runs inside the click, so its answer has to be queued before it.
    boxes.ChooseNextFile(file);
    dialog.btnOpen->click();
    EXPECT_EQ(dialog.rg->ItemIndex(), bsTiled);
    EXPECT_EQ(dialog.PictureFileName(), file);
    EXPECT_TRUE(dialog.btnSave->isEnabled() && dialog.btnClear->isEnabled());
    EXPECT_EQ(editor.GetBackgroundBitmap(), nullptr) << "the editor changes only on Apply";
    EXPECT_FALSE(dialog.Apply(editor)) << "nothing the document saves changed";
    ASSERT_NE(editor.GetBackgroundBitmap(), nullptr);
    EXPECT_EQ(editor.GetBackgroundBitmap()->Width(), 6);
    EXPECT_EQ(editor.GetBackgroundStyle(), bsTiled);
}

// The radio group shows bsTopLeft as centred. Apply must not write that displayed value back, or
// merely opening the dialog and accepting it would move the picture; only a click on a button
// changes the style.
TEST_F(BackgroundDialog, CornerStylesShowAsCentredAndStayUnlessChosen)
{
    TRVBitmapGraphic picture(qv::Bitmap(3, 3));
    editor.SetBackgroundBitmap(&picture);
    editor.SetBackgroundStyle(bsTopLeft);
    TfrmRVBack dialog;
    dialog.Init(editor, nullptr, 0);
    EXPECT_EQ(dialog.rg->ItemIndex(), bsCentered);
    EXPECT_TRUE(dialog.btnSave->isEnabled());
    dialog.Apply(editor);
    EXPECT_EQ(editor.GetBackgroundStyle(), bsTopLeft);

    TfrmRVBack chosen;
    chosen.Init(editor, nullptr, 0);
    chosen.rg->Buttons()[bsStretched]->click();
    chosen.Apply(editor);
    EXPECT_EQ(editor.GetBackgroundStyle(), bsStretched);
}

TEST_F(BackgroundDialog, ClearingThePictureKeepsTheStyle)
{
    TRVBitmapGraphic picture(qv::Bitmap(3, 3));
    editor.SetBackgroundBitmap(&picture);
    editor.SetBackgroundStyle(bsTiledAndScrolled);
    TfrmRVBack dialog;
    dialog.Init(editor, nullptr, 0);
    dialog.btnClear->click();
    EXPECT_FALSE(dialog.btnSave->isEnabled() || dialog.btnClear->isEnabled());
    EXPECT_TRUE(dialog.PictureFileName().empty());
    // Qt ignores click() on a disabled button, so the handler is called directly to reach its own
    // check for a missing picture.
    dialog.btnSaveClick();
    EXPECT_TRUE(boxes.FileRequests().empty()) << "no picture to save: a beep only";
    dialog.Apply(editor);
    EXPECT_EQ(editor.GetBackgroundBitmap(), nullptr);
    EXPECT_EQ(editor.GetBackgroundStyle(), bsTiledAndScrolled);
}

TEST_F(BackgroundDialog, ColourAndMarginsReportWhatTheDocumentSaves)
{
    struct Case {
        const char* name;
        TRVFOptions options;
        bool changeColor;
        bool changeMargins;
        bool reported;
        bool marginsEvent;
    };
    // RVFOptions decides whether a change is reported; the margins event depends on the change
    // alone. The last row therefore expects false from Apply and still one event.
    const Case cases[] = {
        {"colour, background saved", rvfoSaveBack, true, false, true, false},
        {"colour, background not saved", 0, true, false, false, false},
        {"margins, layout saved", rvfoSaveLayout, false, true, true, true},
        {"margins, layout not saved", 0, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.RVFOptions = c.options;
        // Every pass reuses the editor, and Apply has left a colour and perhaps a left margin of
        // 30 in it, so both are reset here.
        editor.SetColor(qv::clNone);
        editor.LeftMargin = editor.TopMargin = editor.RightMargin = editor.BottomMargin = 5;
        TfrmRVBack dialog;
        dialog.Init(editor, nullptr, 0);
        EXPECT_EQ(dialog.cmbColor->ChosenColor(), qv::clCream) << "the style sheet's colour";
        if (c.changeColor) {
            dialog.cmbColor->SetChosenColor(qv::clRed);
            dialog.cmbColorColorChange();
        }
        if (c.changeMargins) {
            answers.AnswerNext([](TfrmRVBase& shown) {
                auto& sides = dynamic_cast<TfrmRVFourSides&>(shown);
                EXPECT_EQ(sides.HelpContext, 90302);
                EXPECT_EQ(sides.seLeft->text(), "5");
                EXPECT_TRUE(sides.cbEqual->isChecked());
                // With cbEqual off the sides differ: left becomes 30, while bottom is left
                // undetermined and must come back as 5.
                sides.cbEqual->setChecked(false);
                sides.seLeft->SetValue(30);
                sides.seBottom->SetIndeterminate(true);
                return PressOK(sides);
            });
            dialog.btnMargins->click();
        }
        int events = 0;
        EXPECT_EQ(dialog.Apply(editor, [&] { ++events; }), c.reported);
        EXPECT_EQ(events, c.marginsEvent ? 1 : 0);
        EXPECT_EQ(editor.GetColor(), c.changeColor ? qv::clRed : qv::clCream) << "the shown colour becomes the editor's own";
        EXPECT_EQ(editor.LeftMargin, c.changeMargins ? 30 : 5);
        EXPECT_EQ(editor.BottomMargin, 5) << "a side left blank keeps its margin";
    }
}

TEST_F(BackgroundDialog, AnUnreadablePictureClearsTheFileNameAndSaysWhy)
{
    TfrmRVBack dialog;
    dialog.Init(editor, nullptr, 0);
    boxes.ChooseNextFile(BitmapFile("good.bmp"));
    dialog.btnOpen->click();
    // This file is never written, so loading it fails after good.bmp has already been loaded.
    boxes.ChooseNextFile(qv::QStringToUtf8(folder.filePath("none.bmp")));
    dialog.btnOpen->click();
    EXPECT_TRUE(dialog.PictureFileName().empty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Only the first ten bytes are compared, so the rest of the message is left unchecked.
    EXPECT_EQ(boxes.Boxes()[0].text.substr(0, 10), qv::QStringToUtf8(TfrmRVBase::RVText(228)).substr(0, 10));
    EXPECT_TRUE(dialog.btnClear->isEnabled()) << "the previous picture stays";
}

}
