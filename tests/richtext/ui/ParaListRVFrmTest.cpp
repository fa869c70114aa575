/*
 * Exercises the dialog that customises a list's levels: number formats, bullets, pictures, level
 * count and start values. Tests load a list with Init, act on the widgets as a user would, and
 * read the result from EditedList or, as a copy for the caller, from GetListStyle. Selecting a row
 * in the level list decides which level the other controls show and change. Secondary dialogs are
 * answered by callbacks, fonts and file names queued beforehand. Bullet characters outlive a
 * dialog, so the fixture resets them after each test.
 */
#include "richtext/ui/ParaListRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/DialogsTestDouble.h"
#include "platform/FontListTestDouble.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/InsSymbolRVFrm.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace {

class CustomizeList : public MessageLanguagesTest {
protected:
    // The symbol picker test asks for this face by name, so the faked font list has to offer it.
    CustomizeList() { fonts.AddTrueTypeFace("DejaVu Sans", {{qv::ANSI_CHARSET, "Western"}}); }
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    void TearDown() override
    {
        // A picked bullet stays in a list shared by later dialogs; without the reset it would leak
        // into the next test.
        ResetBulletCharacters();
        MessageLanguagesTest::TearDown();
    }
    void Choose(TfrmRVParaList& dialog, int item)
    {
        dialog.cmbNumbers->setCurrentIndex(item);
        // Setting a combo box index from code does not emit Qt's activated signal, so the handler
        // is called directly.
        dialog.cmbNumbersClick();
    }
    // Returns a reference into the fixture's presets, and each call fills that same collection
    // again. Callers therefore pass the result straight to Init instead of keeping it.
    TRVListInfo& Preset(bool numbered, int index)
    {
        if (numbered)
            FillGalleryNumberPresets(presets.ListStyles());
        else
            FillGalleryBulletPresets(presets.ListStyles());
        return presets.ListStyles()[index];
    }

    TRVStyle presets;
    qv::FakeFontList fonts;
    qv::ScopedFontList useFonts{fonts};
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

TEST_F(CustomizeList, NumberFormatsAreTypedWithLevelCountersAndStoredWithPlaceholders)
{
    TfrmRVParaList dialog;
    dialog.Init(Preset(true, 0));
    // Rows count from 0, so this selects level 2. Its format may use the counters of levels 1 and
    // 2 only, which is why <L5> below stays plain text while <L1> and <L2> become %0:s and %1:s.
    dialog.lstLevels->setCurrentRow(1);
    EXPECT_EQ(dialog.nb->currentIndex(), 1);
    EXPECT_EQ(dialog.cmbLevel->count(), 2) << "level 1 and this level";
    EXPECT_EQ(dialog.cmbLevel->itemText(0), TfrmRVBase::RVText(487).replace("%d", "1"));
    dialog.txtNumbers->setText("<L1>.<L2>.<L5>.");
    EXPECT_EQ(dialog.EditedList().Levels[1].FormatString, "%0:s.%1:s.<L5>.");
    // Inserting a counter at the caret selects what was inserted.
    dialog.txtNumbers->setText("()");
    // Puts the caret between the brackets. The insert button stays disabled until a level is
    // chosen in the combo box.
    dialog.txtNumbers->setCursorPosition(1);
    EXPECT_FALSE(dialog.btnInsert->isEnabled());
    dialog.cmbLevel->setCurrentIndex(1);
    dialog.btnInsert->click();
    EXPECT_EQ(dialog.txtNumbers->text(), "(<L2>)");
    EXPECT_EQ(dialog.txtNumbers->selectedText(), "<L2>");
    EXPECT_EQ(dialog.EditedList().Levels[1].FormatString, "(%1:s)");
    // A level's own format shows in display form when it is selected again.
    dialog.lstLevels->setCurrentRow(0);
    dialog.lstLevels->setCurrentRow(1);
    EXPECT_EQ(dialog.txtNumbers->text(), "(<L2>)");
}

// The number text is held in the code page of the level's font, in which the marker shows it:
// Czech in the ANSI code page of the default font, Russian in that of a Russian font, also when
// the font is chosen after the text was typed.
TEST_F(CustomizeList, NumberTextsAreHeldInTheCodePageOfTheLevelsFont)
{
    TfrmRVParaList dialog;
    dialog.Init(Preset(true, 0));
    TRVListLevel& level = dialog.EditedList().Levels[0];
    dialog.txtNumbers->setText(QString::fromUtf8("Kapitola č. <L1>"));
    // The letter č is the single byte E8 in the Central European code page. The same byte means
    // another letter in the Cyrillic one, so the stored text can be read only together with the
    // level's font.
    EXPECT_EQ(level.FormatString, "Kapitola \xE8. %0:s");
    // The default font's code page has no Cyrillic letters, so the stored bytes cannot carry this
    // text yet. The dialog must keep what was typed and encode it again once the Russian font is
    // chosen.
    dialog.txtNumbers->setText(QString::fromUtf8("Глава <L1>"));
    qv::TFont russian = level.Font();
    russian.Charset = qv::RUSSIAN_CHARSET;
    boxes.ChooseNextFont(russian);
    dialog.btnNumberFont->click();
    EXPECT_EQ(dialog.txtNumbers->text(), QString::fromUtf8("Глава <L1>"));
    EXPECT_EQ(level.FormatString, "\xC3\xEB\xE0\xE2\xE0 %0:s");
    dialog.lstLevels->setCurrentRow(1);
    // Leaving the level and coming back makes the dialog show it afresh, which must give the same
    // text.
    dialog.lstLevels->setCurrentRow(0);
    EXPECT_EQ(dialog.txtNumbers->text(), QString::fromUtf8("Глава <L1>"));
}

TEST_F(CustomizeList, SwitchingKindsRestoresWhatTheLevelHadBefore)
{
    TfrmRVParaList dialog;
    dialog.Init(Preset(false, 0));
    const TRVListLevel& level = dialog.EditedList().Levels[0];
    // Copied as strings, because level refers to the live list and changes with each choice below.
    const std::string bullet = level.FormatString;
    const std::string face = const_cast<TRVListLevel&>(level).Font().Name;
    Choose(dialog, 1);
    EXPECT_EQ(level.ListType, rvlstDecimal);
    // A level turned from bullet to decimal gets a default format and font, while its bullet text
    // and face are remembered for the way back.
    EXPECT_EQ(level.FormatString, "%0:s.");
    EXPECT_EQ(const_cast<TRVListLevel&>(level).Font().Name, "Arial");
    EXPECT_EQ(dialog.txtNumbers->text(), "<L1>.");
    Choose(dialog, 0);
    EXPECT_EQ(level.ListType, rvlstBullet);
    EXPECT_EQ(level.FormatString, bullet);
    EXPECT_EQ(const_cast<TRVListLevel&>(level).Font().Name, face);
    Choose(dialog, 6);
    EXPECT_EQ(level.ListType, rvlstPicture);
    EXPECT_EQ(dialog.nb->currentIndex(), 2);
}

TEST_F(CustomizeList, RaisingTheCountAddsLevelsAndLoweringOnlyHidesThem)
{
    TRVListInfo three;
    for (int i = 0; i < 3; ++i)
        three.Levels.Add().LeftIndent = 10 * (i + 1);
    TfrmRVParaList dialog;
    dialog.Init(three);
    EXPECT_EQ(dialog.lstLevels->count(), 3);
    // Two levels are added to the three loaded, and the selection then moves to the fifth so that
    // lowering the count removes the selected row.
    dialog.seLevels->SetValue(5);
    EXPECT_EQ(dialog.lstLevels->count(), 5);
    dialog.lstLevels->setCurrentRow(4);
    dialog.seLevels->SetValue(2);
    EXPECT_EQ(dialog.lstLevels->count(), 2);
    EXPECT_EQ(dialog.SelectedLevel(), 1) << "the last one left";
    TRVListInfo read;
    dialog.GetListStyle(read);
    // GetListStyle still returns the hidden levels: the count stays 5 although two are listed, and
    // the third keeps its indent of 10 * 3 = 30.
    ASSERT_EQ(read.Levels.Count(), 5);
    EXPECT_EQ(read.Levels[2].LeftIndent, 30);
    // An empty list style gets one level.
    TfrmRVParaList empty;
    empty.Init(TRVListInfo());
    EXPECT_EQ(empty.lstLevels->count(), 1);
}

TEST_F(CustomizeList, APickedUnicodeBulletChangesTheChoiceForTheRestOfTheRun)
{
    TfrmRVParaList dialog;
    dialog.Init(Preset(false, 0));
    dialog.rgBullet->SetItemIndex(0);
    // Queued before the click, because the picker opens and is answered inside the click handler.
    answers.AnswerNext([](TfrmRVBase& shown) {
        // The cast to a reference throws if a dialog other than the symbol picker is shown.
        auto& picker = dynamic_cast<TfrmRVInsertSymbol&>(shown);
        EXPECT_EQ(picker.windowTitle(), TfrmRVBase::RVText(489));
        EXPECT_EQ(picker.btnOk->text(), TfrmRVBase::RVText(208));
        EXPECT_EQ(picker.HelpContext, 90501);
        picker.Init(0x263A, "DejaVu Sans", qv::DEFAULT_CHARSET);
        return PressOK(picker);
    });
    dialog.btnBullet->click();
    const TRVListLevel& level = dialog.EditedList().Levels[0];
    EXPECT_EQ(level.ListType, rvlstUnicodeBullet);
    EXPECT_EQ(level.FormatStringW, u"\u263A");
    // The choice is written in two places: the edited level and the shared bullet list, from which
    // later dialogs take their characters.
    EXPECT_TRUE(BulletCharacters()[0].IsUnicode);
    EXPECT_EQ(BulletCharacters()[0].UnicodeText, u"\u263A");
    EXPECT_EQ(BulletCharacters()[0].Font.Name, "DejaVu Sans");
    // A later dialog's first choice is that character.
    TfrmRVParaList later;
    later.Init(Preset(false, 1));
    later.rgBullet->SetItemIndex(0);
    // Applies the selected bullet to the level; the picker is not opened this time.
    later.rgBulletClick();
    EXPECT_EQ(later.EditedList().Levels[0].FormatStringW, u"\u263A");
}

TEST_F(CustomizeList, StartValuesShowOnlyWhenTheyAreNotOne)
{
    TRVListInfo list;
    // A reference into the list, so StartFrom can be changed below for the second dialog.
    TRVListLevel& level = list.Levels.Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s)";
    TfrmRVParaList ones;
    ones.Init(list);
    // The dialog is never shown, so isVisible would be false in both cases. isHidden tells whether
    // the field itself was hidden.
    EXPECT_TRUE(ones.seStartAt->isHidden());
    level.StartFrom = 5;
    TfrmRVParaList five;
    five.Init(list);
    EXPECT_FALSE(five.seStartAt->isHidden());
    EXPECT_EQ(five.seStartAt->text(), "5");
    five.seStartAt->SetValue(7);
    TRVListInfo read;
    five.GetListStyle(read);
    EXPECT_EQ(read.Levels[0].StartFrom, 7);
}

TEST_F(CustomizeList, ClickingASampleParagraphSelectsItsLevel)
{
    TfrmRVParaList dialog;
    dialog.Init(Preset(true, 1));
    answers.AnswerNext([&](TfrmRVBase&) {
        TCustomRVFormattedData* data = nullptr;
        int itemNo = -1;
        int found = -1;
        // Jump ids are not known in advance, so they are tried in turn until one leads to an item
        // tagged 3, the fourth level. The data and item number are read only when GetJumpLocation
        // succeeds.
        for (int id = 0; id < 100 && found < 0; ++id)
            if (dialog.rv->RVData().GetJumpLocation(id, data, itemNo) && data->GetItemTag(itemNo).Value == 3)
                found = id;
        EXPECT_GE(found, 0) << "the sample's level texts are hyperlinks tagged with their level";
        dialog.rvJump(found);
        EXPECT_EQ(dialog.SelectedLevel(), 3);
        return PressCancel(dialog);
    });
    dialog.ShowModal();
}

TEST_F(CustomizeList, APictureThatCannotBeReadLeavesTheLevelsPicture)
{
    QTemporaryDir folder;
    qv::Bitmap dot(4, 4);
    const std::string good = qv::QStringToUtf8(folder.filePath("dot.bmp"));
    dot.SaveToFile(good);
    const std::string bad = qv::QStringToUtf8(folder.filePath("bad.bmp"));
    // Only the two signature letters look like a bitmap, so loading must fail. The temporary
    // stream closes the file at the end of this statement, before the dialog opens it.
    std::ofstream(bad, std::ios::binary) << "BMxx";
    TfrmRVParaList dialog;
    dialog.Init(Preset(false, 0));
    Choose(dialog, 6);
    boxes.ChooseNextFile(good);
    dialog.btnImage->click();
    ASSERT_TRUE(dialog.EditedList().Levels[0].HasPicture());
    boxes.ChooseNextFile(bad);
    dialog.btnImage->click();
    // Exactly one message after both loads: the good file causes none, the bad one causes one.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, qv::QStringToUtf8(TfrmRVBase::RVText(226)));
    ASSERT_TRUE(dialog.EditedList().Levels[0].HasPicture());
    // Still the 4 pixel wide picture loaded first, so a failed load does not clear or replace it.
    EXPECT_EQ(dialog.EditedList().Levels[0].Picture()->Width(), 4);
}

}
