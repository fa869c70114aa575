/*
 * Drives the item properties dialog over a small live document and checks what it writes back. A
 * test puts a picture, line or table between two text paragraphs with the caret on it, lets the
 * dialog fill itself from that item, changes widgets as a user would and applies the result to the
 * editor. Picture and line tests then fetch item 1 from the document again, while table tests read
 * on through the reference they got at the start. The undo list is emptied during setup, so what
 * the editor can undo afterwards comes from the dialog. Nested dialogs get scripted answers, which
 * must be queued before the click that opens them.
 */
#include "richtext/ui/ItemPropRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/DialogsTestDouble.h"
#include "richtext/edit/RVEditSpelling.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/SpacingRVFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Indexes of the entries in the unit combo boxes for width, height, shift and table width. An
// index of -1 means that no unit is chosen.
enum { Percent = 0, Pixels = 1 };

// Makes a picture out of one solid colour, so no image file is needed. Only the size matters to
// the tests, as percentages are worked out from it.
std::unique_ptr<TRVGraphic> Jpeg(int width, int height)
{
    qv::Bitmap bitmap(width, height);
    bitmap.Fill(qv::clTeal);
    auto jpeg = std::make_unique<TRVJpegGraphic>();
    jpeg->Picture.Assign(bitmap);
    return jpeg;
}

std::unique_ptr<TRVGraphic> Bmp(int width, int height)
{
    qv::Bitmap bitmap(width, height);
    bitmap.Fill(qv::clYellow);
    return std::make_unique<TRVBitmapGraphic>(bitmap);
}

// An editor holding "a", then the item under test in a paragraph of its own, then "z"; the caret
// on that item.
class ItemPropDialog : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }

    // Takes ownership of the item and returns a reference to it inside the document. Each call
    // loads the document afresh, so a loop may call it once per case, and references from an
    // earlier call must not be used after it.
    template <class Item>
    Item& Put(std::unique_ptr<Item> item)
    {
        f.Load("a");
        TRVEditRVData& data = f.Data();
        // The reference is taken before the move below, which leaves the pointer null.
        Item& ref = *item;
        std::string text;
        item->ParaNo = 0;
        // The order matters: Inserting runs before the item joins the data and is handed the text
        // that AddItem then stores, and Inserted runs after it, with the item's index 1.
        item->Inserting(&data, text, false);
        data.AddItem(text, std::move(item));
        ref.Inserted(&data, 1);
        data.AddParaText("z", 0, 0);
        f.editor.Format();
        // Building the document must not count as an undoable change: tests expect rvukNone after
        // undoing the dialog's single step.
        data.FUndoList->Clear();
        f.SetCaret(1, 0);
        return ref;
    }
    // Pictures start with baseline alignment, so a test that finds another alignment afterwards
    // knows that it was set on purpose.
    TRVGraphicItemInfo& PutPicture(std::unique_ptr<TRVGraphic> graphic)
    {
        return Put(std::make_unique<TRVGraphicItemInfo>(&f.Data(), std::move(graphic), rvvaBaseline));
    }
    // A table of rows x cols whose cells hold one letter each.
    TRVTableItemInfo& PutTable(int rows, int cols)
    {
        auto table = TRVTableItemInfo::CreateWithSize(rows, cols, &f.Data());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Letters run on row by row: in a 2 x 2 table, row 1 column 0 gets 'a' + 1 * 2 +
                // 0, which is "c". The cell is cleared first so that the letter is its only
                // content.
                TRVTableCellData& cell = *table->GetCell(r, c);
                cell.Clear();
                cell.AddTextA(std::string(1, char('a' + r * cols + c)), 0, 0);
            }
        return Put(std::move(table));
    }
    // Loads the dialog from the item at the caret, so the caret and any cell selection must be set
    // before the call. A failed assertion here leaves only this helper; the calling test goes on
    // with the dialog unfilled.
    void Fill(TfrmRVItemProp& dialog)
    {
        ASSERT_TRUE(dialog.FillFromItem(f.editor));
        dialog.show();
    }

    EditorFixture f;
    // Each scripted object is declared before the scope that installs it. Members are destroyed in
    // reverse order, so the scope goes first and never refers to a dead object.
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers{answers};
};

TEST_F(ItemPropDialog, JpegAtFiftyPercentStoresHalfItsWidthAsOneUndoableStep)
{
    TRVGraphicItemInfo& before = PutPicture(Jpeg(640, 480));
    before.VAlign = rvvaAbsMiddle;
    // The width stays 0, which stands for the picture's own size, and only the height is set. The
    // dialog therefore has to show one blank field and one filled field.
    before.ImageHeight = 240;
    TfrmRVItemProp dialog;
    Fill(dialog);
    EXPECT_TRUE(dialog.gbTransp->isHidden()) << "no transparency for a JPEG";
    EXPECT_FALSE(dialog.GetTabSheetVisible(dialog.tsBreak) || dialog.GetTabSheetVisible(dialog.tsTable));
    EXPECT_EQ(dialog.pc->currentWidget(), dialog.tsImage);
    EXPECT_TRUE(dialog.lblDefSize->text().contains("640") && dialog.lblDefSize->text().contains("480"));
    EXPECT_EQ(dialog.cmbAlignTo->currentIndex(), -1) << "an alignment the list does not have";
    EXPECT_TRUE(dialog.seWidth->text().isEmpty()) << "the own size leaves the field blank";
    EXPECT_EQ(dialog.seHeight->text(), "240");
    // The unit is chosen while the field is still blank, so there is nothing to convert; the 50
    // typed next is read as a percentage. Applying stores pixels: 640 * 50 / 100 = 320.
    dialog.cmbWType->setCurrentIndex(Percent);
    dialog.seWidth->setText("50");
    dialog.txtAlt->setText("Graf");
    dialog.ApplyToItem(f.editor);

    // The item is looked up again by index, so the checks look at what the document holds now and
    // do not rely on the reference taken before the change.
    auto& after = static_cast<TRVGraphicItemInfo&>(*f.Data().GetItem(1));
    EXPECT_EQ(after.ImageWidth, 320);
    EXPECT_EQ(after.ImageHeight, 240);
    EXPECT_EQ(after.VAlign, rvvaAbsMiddle) << "no alignment chosen keeps the item's";
    EXPECT_EQ(after.Alt, "Graf");
    EXPECT_STREQ(after.Image->ClassName(), "TJPEGImage");
    EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
    f.editor.Undo();
    auto& undone = static_cast<TRVGraphicItemInfo&>(*f.Data().GetItem(1));
    EXPECT_EQ(undone.ImageWidth, 0);
    EXPECT_EQ(undone.Alt, "");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone) << "the whole change was one step";
}

// The alternate text is 8-bit text in the document's code page, the one its HTML is written from.
TEST_F(ItemPropDialog, TheAlternateTextIsHeldInTheDocumentsCodePage)
{
    // The stored bytes are spelled out so that the expectation does not depend on the encoding of
    // the source. The Czech literal is cut into pieces because a hex escape takes in every hex
    // digit that follows: without the break after \xF8, the letter "e" would become part of the
    // escape.
    const struct {
        unsigned codePage;
        const char* alt;
        const char* stored;
    } cases[] = {
        {1250, "Schéma řešení", "Sch\xE9ma \xF8" "e\x9A" "en\xED"},
        {1251, "Схема решения", "\xD1\xF5\xE5\xEC\xE0 \xF0\xE5\xF8\xE5\xED\xE8\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The code page is set before the dialog reads or writes the text, because both directions
        // convert through it.
        f.style->DefCodePage = c.codePage;
        PutPicture(Bmp(4, 4));
        {
            TfrmRVItemProp dialog;
            Fill(dialog);
            dialog.txtAlt->setText(QString::fromUtf8(c.alt));
            dialog.ApplyToItem(f.editor);
        }
        EXPECT_EQ(static_cast<TRVGraphicItemInfo&>(*f.Data().GetItem(1)).Alt, c.stored);
        // A second dialog reads the stored bytes back, which proves that the conversion loses
        // nothing on the way in and out.
        TfrmRVItemProp dialog;
        Fill(dialog);
        EXPECT_EQ(dialog.txtAlt->text(), QString::fromUtf8(c.alt));
    }
}

// The width field goes no higher than 500 pixels, yet an item may already be wider. Opening the
// dialog and changing something else must not shrink it, so the 640 set here has to come back as
// 640.
TEST_F(ItemPropDialog, FilledValuesBeyondTheFieldRangeAreKept)
{
    TRVGraphicItemInfo& picture = PutPicture(Jpeg(64, 48));
    picture.ImageWidth = 640;
    picture.Spacing = 3;
    TfrmRVItemProp dialog;
    Fill(dialog);
    dialog.cmbAlignTo->setCurrentIndex(1);
    dialog.seSpacing->setText("");
    dialog.ApplyToItem(f.editor);
    auto& after = static_cast<TRVGraphicItemInfo&>(*f.Data().GetItem(1));
    EXPECT_EQ(after.ImageWidth, 640) << "not clamped to 500";
    EXPECT_EQ(after.VAlign, rvvaMiddle);
    EXPECT_EQ(after.Spacing, 3) << "a blank spacing keeps the item's";
}

// A picture a document could not give has an empty graphic; the dialog shows no preview for it
// and still applies the layout the user set.
TEST_F(ItemPropDialog, APictureWithAnEmptyGraphicTakesTheLayoutSet)
{
    // Each case holds a factory and not a graphic, because the picture item takes ownership of the
    // graphic it is given.
    const struct {
        const char* what;
        std::function<std::unique_ptr<TRVGraphic>()> make;
        const char* className;
    } cases[] = {
        {"empty bitmap", [] { return std::make_unique<TRVBitmapGraphic>(); }, "TBitmap"},
        {"empty JPEG", [] { return std::make_unique<TRVJpegGraphic>(); }, "TJPEGImage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutPicture(c.make());
        {
            TfrmRVItemProp dialog;
            Fill(dialog);
            dialog.cmbAlignTo->setCurrentIndex(1);
            dialog.seWidth->setText("120");
            dialog.seHeight->setText("80");
            dialog.seVShift->setText("4");
            dialog.seSpacing->setText("7");
            dialog.txtAlt->setText("Graf");
            dialog.ApplyToItem(f.editor);
        }
        auto& after = static_cast<TRVGraphicItemInfo&>(*f.Data().GetItem(1));
        EXPECT_EQ(after.VAlign, rvvaMiddle);
        EXPECT_EQ(after.ImageWidth, 120);
        EXPECT_EQ(after.ImageHeight, 80);
        EXPECT_EQ(after.VShift, 4);
        EXPECT_EQ(after.Spacing, 7);
        EXPECT_EQ(after.Alt, "Graf");
        // The item must still own a graphic object of the same class, only without content. A null
        // pointer here would crash the two checks that follow.
        ASSERT_TRUE(after.Image);
        EXPECT_STREQ(after.Image->ClassName(), c.className);
        EXPECT_TRUE(after.Image->Empty());
        EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
    }
}

// Switching the unit converts the number already in the field, based on the 640 x 200 picture.
// Width 320 becomes 320 * 100 / 640 = 50, and 600 gives 93.75, shown as 94. Going back, 100
// percent would be 640 but is held to the limit of 500. The shift is measured against the height:
// 10 percent of 200 is 20, and -30 becomes -15. A blank field stays blank. No dialog is applied,
// so one picture serves all the rows.
TEST_F(ItemPropDialog, UnitSwitches)
{
    PutPicture(Jpeg(640, 200));
    struct Row {
        const char* name;
        int from;
        const char* value;
        int to;
        const char* shown;
    };
    const Row rows[] = {
        {"width", Pixels, "320", Percent, "50"},
        {"width", Percent, "50", Pixels, "320"},
        {"width", Pixels, "600", Percent, "94"},
        {"width", Percent, "100", Pixels, "500"},
        {"width", Pixels, "", Percent, ""},
        {"height", Pixels, "50", Percent, "25"},
        {"shift", Percent, "10", Pixels, "20"},
        {"shift", Pixels, "-30", Percent, "-15"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.value);
        TfrmRVItemProp dialog;
        Fill(dialog);
        QComboBox* unit = std::string(row.name) == "width" ? dialog.cmbWType
            : std::string(row.name) == "height"            ? dialog.cmbHType
                                                           : dialog.cmbVShiftType;
        TRVSpinEdit* edit = std::string(row.name) == "width" ? dialog.seWidth
            : std::string(row.name) == "height"              ? dialog.seHeight
                                                             : dialog.seVShift;
        // The starting unit is set before the text is typed, so only the second switch converts
        // the value under test.
        unit->setCurrentIndex(row.from);
        edit->setText(QString::fromLatin1(row.value));
        unit->setCurrentIndex(row.to);
        EXPECT_EQ(edit->text(), QString::fromLatin1(row.shown));
    }
}

TEST_F(ItemPropDialog, BitmapTransparencyAndANewPictureFile)
{
    PutPicture(Bmp(30, 20));
    QTemporaryDir folder;
    // The replacement differs in size from the 30 x 20 original, so the size label and the stored
    // width show which picture is in use. The temporary folder has to outlive the click that loads
    // the file.
    const std::string file = qv::QStringToUtf8(folder.filePath("new.bmp"));
    qv::Bitmap(50, 40).SaveToFile(file);
    {
        TfrmRVItemProp dialog;
        Fill(dialog);
        EXPECT_FALSE(dialog.gbTransp->isHidden());
        EXPECT_FALSE(dialog.cbTransp->isChecked());
        dialog.cmbColor->SetChosenColor(qv::clRed);
        // The test calls the colour handler itself to stand in for a user's pick, then checks that
        // the handler ticked the box.
        dialog.cmbColor->OnColorChange(*dialog.cmbColor);
        EXPECT_TRUE(dialog.cbTransp->isChecked()) << "choosing a colour ticks Transparent";
        // The answer is queued first because the click opens the file dialog and waits for its
        // result.
        boxes.ChooseNextFile(file);
        dialog.btnChangeImage->click();
        EXPECT_TRUE(dialog.lblDefSize->text().contains("50")) << dialog.lblDefSize->text().toStdString();
        EXPECT_TRUE(dialog.ImageChanged);
        dialog.ApplyToItem(f.editor);
    }
    auto& after = static_cast<TRVGraphicItemInfo&>(*f.Data().GetItem(1));
    EXPECT_EQ(after.Image->Width(), 50);
    EXPECT_EQ(after.ImageFileName, "") << "StoreImageFileName is off";
    auto& bitmap = static_cast<TRVBitmapGraphic&>(*after.Image);
    EXPECT_TRUE(bitmap.Picture.Transparent);
    EXPECT_EQ(bitmap.Picture.TransparentColor, qv::clRed);

    // A fresh dialog starts from the picture just applied, whose transparent colour is red.
    // Choosing the automatic entry must replace that with clDefault.
    TfrmRVItemProp dialog;
    Fill(dialog);
    dialog.cmbColor->SetChosenColor(dialog.cmbColor->AutoColor());
    dialog.ApplyToItem(f.editor);
    EXPECT_EQ(static_cast<TRVBitmapGraphic&>(*static_cast<TRVGraphicItemInfo&>(*f.Data().GetItem(1)).Image)
                  .Picture.TransparentColor,
        qv::clDefault)
        << "Auto is the automatic transparent colour";
}

TEST_F(ItemPropDialog, HorizontalLineAndOtherItems)
{
    auto line = std::make_unique<TRVBreakItemInfo>(&f.Data(), 8, rvbrsLine, qv::clBlue);
    // The dialog has no part in the tag; it is set so that the check after applying shows that
    // data the dialog does not edit survives.
    line->Tag = TRVTag::FromInt(7);
    Put(std::move(line));
    TfrmRVItemProp dialog;
    Fill(dialog);
    EXPECT_EQ(dialog.pc->currentWidget(), dialog.tsBreak);
    EXPECT_EQ(dialog.cmbWidth->currentIndex(), 5) << "width 8 shows the last item";
    EXPECT_EQ(dialog.cmbBreakColor->ChosenColor(), qv::clBlue);
    // The entry at index 2 stands for a width of 3. A width of 8 lies past the end of the list, so
    // it was shown as the last entry.
    dialog.cmbWidth->setCurrentIndex(2);
    dialog.cmbBreakColor->SetChosenColor(qv::clGreen);
    dialog.ApplyToItem(f.editor);
    auto& after = static_cast<TRVBreakItemInfo&>(*f.Data().GetItem(1));
    EXPECT_EQ(after.LineWidth, 3);
    EXPECT_EQ(after.Color, qv::clGreen);
    EXPECT_EQ(after.Tag.Value, 7);
    EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);

    // The caret moves to the text "a". Filling must report false there, and the caller must then
    // not use the dialog.
    f.SetCaret(0, 1);
    TfrmRVItemProp text;
    EXPECT_FALSE(text.FillFromItem(f.editor)) << "a text item has no properties here";
}

TEST_F(ItemPropDialog, TableWidthAndValuesKeptAsFilled)
{
    struct Row {
        // The sign carries the unit: a negative value is a percentage, a positive one is pixels
        // and 0 means no width was set. So -80 is shown as 80 percent, and 0 as a blank field with
        // no unit.
        int bestWidth;
        const char* shown;
        int unit;
        // Null leaves the field untouched, while an empty string clears it. Untouched values are
        // kept even when large, such as 1200, and a cleared field stores 0.
        const char* typed;
        int typedUnit;
        int stored;
    };
    // Typing 150 percent stores -100, the upper limit for a percentage. Typing 300 where no unit
    // was chosen makes the unit pixels.
    const Row rows[] = {
        {-80, "80", Percent, "150", Percent, -100},
        {-80, "80", Percent, nullptr, Percent, -80},
        {1200, "1200", Pixels, nullptr, Pixels, 1200},
        {0, "", -1, "300", Pixels, 300},
        {400, "400", Pixels, "", Pixels, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bestWidth);
        TRVTableItemInfo& table = PutTable(1, 2);
        table.BestWidth = row.bestWidth;
        table.SetCellPadding(40);
        TfrmRVItemProp dialog;
        Fill(dialog);
        EXPECT_EQ(dialog.seTableWidth->text(), QString::fromLatin1(row.shown));
        EXPECT_EQ(dialog.cmbTWType->currentIndex(), row.unit);
        EXPECT_FALSE(dialog.GetTabSheetVisible(dialog.tsCells)) << "no cells selected";
        if (row.typed) {
            dialog.seTableWidth->setFocus();
            // Selecting the old text first makes the typed characters replace it instead of being
            // added to it.
            dialog.seTableWidth->selectAll();
            if (*row.typed)
                TypeText(dialog.seTableWidth, QString::fromLatin1(row.typed));
            else
                dialog.seTableWidth->clear();
        }
        EXPECT_EQ(dialog.cmbTWType->currentIndex(), row.typedUnit);
        dialog.ApplyToItem(f.editor);
        EXPECT_EQ(table.BestWidth, row.stored);
        EXPECT_EQ(table.CellHPadding, 40) << "a padding beyond 30 stays";
    }
}

TEST_F(ItemPropDialog, CellsOfDifferentColoursStayMixedAndRowsOfMixedAlignmentStillGetCellSettings)
{
    TRVTableItemInfo& table = PutTable(2, 2);
    table.CellBorderWidth = 1;
    // The two cells of the left column are made to differ in colour and in their top border, and
    // their rows in alignment, so the dialog meets a mixed value in each of these three settings.
    // The column is then selected.
    table.GetCell(0, 0)->SetColor(qv::clRed);
    table.GetCell(1, 0)->SetColor(qv::clBlue);
    table.GetCell(1, 0)->VisibleBorders.Top = false;
    table.CellGrid->GetRow(1)->VAlign = rvcBottom;
    table.Select(0, 0, 1, 0);
    f.SetCaret(1, 0);
    {
        TfrmRVItemProp dialog;
        Fill(dialog);
        ASSERT_TRUE(dialog.GetTabSheetVisible(dialog.tsCells));
        EXPECT_TRUE(dialog.cmbCellColor->Indeterminate());
        EXPECT_EQ(dialog.rgRowVAlign->ItemIndex(), -1) << "rows of different alignments";
        // A side button shows three states: checked or unchecked when all selected cells agree,
        // and flat, meaning autoRaise is on, when they differ. Applying writes only the sides that
        // are not flat.
        EXPECT_TRUE(dialog.btnLeft->isChecked());
        EXPECT_FALSE(dialog.btnLeft->autoRaise());
        EXPECT_FALSE(dialog.btnTop->isChecked());
        EXPECT_TRUE(dialog.btnTop->autoRaise()) << "the cells differ on the top side";
        // Index 2 is bottom alignment for cells. The row group stays at -1, so applying must write
        // the cells while leaving both rows as they were.
        dialog.rgCellVAlign->SetItemIndex(2);
        dialog.ApplyToItem(f.editor);
    }
    EXPECT_EQ(table.GetCell(0, 0)->Color, qv::clRed);
    EXPECT_EQ(table.GetCell(1, 0)->Color, qv::clBlue);
    EXPECT_EQ(table.GetCell(0, 0)->VAlign, rvcBottom) << "the cell settings are written without a row alignment";
    EXPECT_EQ(table.GetCell(1, 0)->VAlign, rvcBottom);
    EXPECT_EQ(table.GetCell(0, 1)->VAlign, rvcVDefault) << "an unselected cell";
    EXPECT_TRUE(table.GetCell(0, 0)->VisibleBorders.Top) << "a flat side keeps each cell's";
    EXPECT_FALSE(table.GetCell(1, 0)->VisibleBorders.Top);
    EXPECT_EQ(table.CellGrid->GetRow(0)->VAlign, rvcTop);

    TfrmRVItemProp dialog;
    Fill(dialog);
    // The first dialog left the colours and top sides mixed, so the button starts out flat again
    // here. The shortcut makes it checked and no longer flat, and the side is then written to both
    // cells.
    PressKey(&dialog, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(dialog.btnTop->isChecked());
    EXPECT_FALSE(dialog.btnTop->autoRaise()) << "Ctrl+T makes the side explicit";
    dialog.cmbCellColor->SetChosenColor(qv::clLime);
    dialog.rgRowVAlign->SetItemIndex(1);
    dialog.ApplyToItem(f.editor);
    EXPECT_TRUE(table.GetCell(1, 0)->VisibleBorders.Top);
    EXPECT_EQ(table.GetCell(0, 0)->Color, qv::clLime);
    EXPECT_EQ(table.GetCell(1, 0)->Color, qv::clLime);
    EXPECT_EQ(table.CellGrid->GetRow(0)->VAlign, rvcMiddle);
    EXPECT_EQ(table.CellGrid->GetRow(1)->VAlign, rvcMiddle);
    // Undo takes back just the second dialog's changes, returning to the state the first one left:
    // red in the upper cell, bottom alignment in row 1 and no top border in the lower cell.
    f.editor.Undo();
    EXPECT_EQ(table.GetCell(0, 0)->Color, qv::clRed) << "one step undoes the cells and rows";
    EXPECT_EQ(table.CellGrid->GetRow(1)->VAlign, rvcBottom);
    EXPECT_FALSE(table.GetCell(1, 0)->VisibleBorders.Top);
}

TEST_F(ItemPropDialog, SpacingBordersAndBackground)
{
    TRVTableItemInfo& table = PutTable(1, 1);
    table.CellBorderWidth = 0;
    table.Select(0, 0, 0, 0);
    f.SetCaret(1, 0);
    TfrmRVItemProp dialog;
    Fill(dialog);
    EXPECT_TRUE(dialog.gbCellBorder->isHidden()) << "a default cell border width of 0";
    EXPECT_EQ(dialog.seCellSpacing->text(), "2");
    // A single number in the field sets both directions, as the vertical spacing shows here. The
    // spacing dialog then gives 2 horizontally and 3 vertically, which one field cannot show, so
    // it goes blank. Applying must still store 2 and 3 and not take the blank for 0.
    dialog.seCellSpacing->setText("5");
    EXPECT_EQ(dialog.BorderVSpacing, 5);
    answers.AnswerNext([](TfrmRVBase& base) {
        // Left and top are the horizontal spacings, right and bottom the vertical ones.
        auto& spacing = static_cast<TfrmRVSpacing&>(base);
        spacing.cbEqual->setChecked(false);
        spacing.seLeft->setText("2");
        spacing.seTop->setText("2");
        spacing.seRight->setText("3");
        spacing.seBottom->setText("3");
        return PressOK(spacing);
    });
    dialog.btnSpacing->click();
    EXPECT_TRUE(dialog.seCellSpacing->text().isEmpty()) << "2, 2, 3, 3 blank the field";

    answers.AnswerNext([](TfrmRVBase& borders) {
        // The controls are found by object name, so the script needs only the base dialog type.
        // Index 3 is the single-colour style, and index 1 of the width list is a width of 2.
        auto* group = borders.findChild<TRVOfficeRadioGroup*>("rgBorderType");
        group->SetItemIndex(3);
        borders.findChild<QComboBox*>("cmbBorderWidth")->setCurrentIndex(1);
        return PressOK(borders);
    });
    dialog.btnCellBorder->click();
    EXPECT_EQ(dialog.CellBorderStyle, rvtbColor);
    // With a border width above 0 the colour group appears. The rvtbColor style uses one colour,
    // so the field for the light colour stays hidden.
    EXPECT_FALSE(dialog.gbCellBorder->isHidden());
    EXPECT_FALSE(dialog.cmbCellBorderColor->isHidden());
    EXPECT_TRUE(dialog.cmbCellBorderLightColor->isHidden());
    EXPECT_EQ(dialog.lblCellBorderColor->text(), TfrmRVBase::RVText(436));

    answers.AnswerNext([](TfrmRVBase& back) { return PressCancel(back); });
    dialog.btnTableBack->click();
    EXPECT_FALSE(dialog.TableBackChanged) << "Cancel changes nothing";
    dialog.ApplyToItem(f.editor);
    EXPECT_EQ(table.CellHSpacing, 2);
    EXPECT_EQ(table.BorderVSpacing, 3);
    EXPECT_EQ(table.CellBorderStyle, rvtbColor);
    EXPECT_EQ(table.CellBorderWidth, 2);
    EXPECT_EQ(table.GetBackgroundImage(), nullptr);
}


TEST_F(ItemPropDialog, ATableBackgroundIsUndoneAndRedoneWithTheOtherChanges)
{
    TRVTableItemInfo& table = PutTable(1, 1);
    // The table had a background already.
    const auto first = Bmp(2, 2);
    table.BackgroundObject = std::make_unique<TRVBackground>();
    table.BackgroundObject->AssignImage(first.get());
    table.BackgroundObject->SetItemBackStyle(rvbsCentered);
    TfrmRVItemProp dialog;
    Fill(dialog);
    // The background fields are set directly, as an accepted background dialog would leave them.
    // Applying looks at TableBackChanged, and the graphic passes into the dialog's ownership.
    dialog.TableBackChanged = true;
    dialog.TableBackGraphic = Bmp(4, 4);
    dialog.TableBackStyle = rvbsTiled;
    dialog.ApplyToItem(f.editor);
    ASSERT_NE(table.GetBackgroundImage(), nullptr);
    EXPECT_EQ(table.GetBackgroundImage()->Width(), 4);
    EXPECT_EQ(table.GetBackgroundStyle(), rvbsTiled);
    EXPECT_EQ(f.Data().FUndoList->Count(), 1);
    // Undo must bring back the earlier picture together with its style, not merely remove the new
    // one: width 4 tiled returns to width 2 centred. Redo swaps them again, and the list still
    // holds one entry.
    f.editor.Undo();
    ASSERT_NE(table.GetBackgroundImage(), nullptr);
    EXPECT_EQ(table.GetBackgroundImage()->Width(), 2);
    EXPECT_EQ(table.GetBackgroundStyle(), rvbsCentered);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    f.editor.Redo();
    ASSERT_NE(table.GetBackgroundImage(), nullptr);
    EXPECT_EQ(table.GetBackgroundImage()->Width(), 4);
    EXPECT_EQ(table.GetBackgroundStyle(), rvbsTiled);
    EXPECT_EQ(f.editor.CanRedo(), rvukNone);
    EXPECT_EQ(f.Data().FUndoList->Count(), 1);
}

TEST(ItemPropSpelling, PropertiesAppliedLetLiveSpellingGoOn)
{
    // The dialog tells its change inside the undo group of its own: the live spelling that its
    // change check stopped goes on once the group has ended, reading the text before the line.
    SpellingEditor f;
    f.Load("teh one wrold two");
    auto made = std::make_unique<TRVBreakItemInfo>(&f.Data(), 8, rvbrsLine, qv::clBlue);
    TRVBreakItemInfo& line = *made;
    std::string text;
    made->Inserting(&f.Data(), text, false);
    f.Data().AddItem(text, std::move(made));
    line.Inserted(&f.Data(), 1);
    f.editor.Format();
    f.SetCaret(1, 0);
    // Spelling is left part way through the text before the dialog opens, so there is unfinished
    // checking for the change to interrupt.
    f.StartInsideFirstItem();
    TfrmRVItemProp dialog;
    ASSERT_TRUE(dialog.FillFromItem(f.editor));
    dialog.cmbWidth->setCurrentIndex(2);
    dialog.ApplyToItem(f.editor);
    EXPECT_EQ(static_cast<TRVBreakItemInfo&>(*f.Data().GetItem(1)).LineWidth, 3);
    // Both misspelt words must end up marked, and "two" must have been looked up. As it is the
    // last word, that shows the check ran through to the end of the text.
    f.CheckAll();
    EXPECT_EQ(f.Marked(), (std::vector<std::string>{"teh", "wrold"}));
    EXPECT_TRUE(f.Asked("two"));
}

}
