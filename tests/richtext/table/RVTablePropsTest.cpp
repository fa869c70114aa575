// The table's property setters: one undoable action each in an editor, undone to the value and
// the layout before; a changed table in any other document; the field alone outside documents.
#include "RVTableEditorFixture.h"
#include "RVTableTestSupport.h"

#include "richtext/table/RVTableUndo.h"

namespace {

// Holds copies of a table's computed sizes and of its column and row starts, so a shot taken
// before a change stays as it was while the live table is laid out again. The defaulted comparison
// goes through both sizes and then both vectors element by element.
struct LayoutShot {
    int Width, Height;
    std::vector<int> ColStarts, RowStarts;
    bool operator==(const LayoutShot&) const = default;
};

LayoutShot Shot(const TRVTableItemInfo& table)
{
    const TRVTableItemFormattingInfo& fi = table.FFormattingInfo;
    return {fi.Width, fi.Height, fi.ColStarts.Values(), fi.RowStarts.Values()};
}

}

// Each case goes through the same round: save, shoot the layout, set, save again, undo, redo. A
// setter joins the test by adding a row to the table of cases.
TEST(RVTableProps, EachSetterInAnEditorIsOneUndoableAction)
{
    // Declared outside the cases because the BackgroundImage lambda captures it by reference; it
    // has to live until the loop ends.
    TRVBitmapGraphic picture(qv::Bitmap(4, 4));
    struct Case {
        const char* name;
        std::function<void(TRVTableItemInfo&)> set;
        // Must be false for the table that Start makes, since it is expected to be false again
        // after the undo. The value that set writes therefore has to differ from the starting one.
        std::function<bool(const TRVTableItemInfo&)> isSet;
        // Records in the action (CellPadding changes two properties).
        int records = 1;
    };
    const Case cases[] = {
        {"CellHSpacing", [](TRVTableItemInfo& t) { t.SetCellHSpacing(12); },
            [](const TRVTableItemInfo& t) { return t.CellHSpacing == 12; }},
        {"CellVSpacing", [](TRVTableItemInfo& t) { t.SetCellVSpacing(9); },
            [](const TRVTableItemInfo& t) { return t.CellVSpacing == 9; }},
        {"BestWidth in percent", [](TRVTableItemInfo& t) { t.SetBestWidth(-80); },
            [](const TRVTableItemInfo& t) { return t.BestWidth == -80; }},
        {"BorderWidth", [](TRVTableItemInfo& t) { t.SetBorderWidth(3); },
            [](const TRVTableItemInfo& t) { return t.BorderWidth == 3; }},
        {"BorderColor", [](TRVTableItemInfo& t) { t.SetBorderColor(qv::clRed); },
            [](const TRVTableItemInfo& t) { return t.BorderColor == qv::clRed; }},
        {"CellBorderStyle", [](TRVTableItemInfo& t) { t.SetCellBorderStyle(rvtbColor); },
            [](const TRVTableItemInfo& t) { return t.CellBorderStyle == rvtbColor; }},
        {"HOutermostRule", [](TRVTableItemInfo& t) { t.SetHOutermostRule(true); },
            [](const TRVTableItemInfo& t) { return t.HOutermostRule; }},
        {"HeadingRowCount", [](TRVTableItemInfo& t) { t.SetHeadingRowCount(1); },
            [](const TRVTableItemInfo& t) { return t.HeadingRowCount == 1; }},
        // Plain fields, changed undoably by name (as the properties dialog does).
        {"Options by name",
            [](TRVTableItemInfo& t) { t.SetPropertyNamed("Options", t.Options | rvtoHideGridLines, false, false); },
            [](const TRVTableItemInfo& t) { return (t.Options & rvtoHideGridLines) != 0; }},
        {"PrintOptions by name",
            [](TRVTableItemInfo& t) { t.SetPropertyNamed("PrintOptions", rvtoWhiteBackground, false, false); },
            [](const TRVTableItemInfo& t) { return t.PrintOptions == rvtoWhiteBackground; }},
        {"CellPadding: horizontal, then vertical", [](TRVTableItemInfo& t) { t.SetCellPadding(4); },
            [](const TRVTableItemInfo& t) { return t.CellHPadding == 4 && t.CellVPadding == 4; }, 2},
        {"BackgroundStyle", [](TRVTableItemInfo& t) { t.SetBackgroundStyle(rvbsTiled); },
            [](const TRVTableItemInfo& t) { return t.GetBackgroundStyle() == rvbsTiled; }},
        {"BackgroundImage", [&](TRVTableItemInfo& t) { t.SetBackgroundImage(&picture); },
            [](const TRVTableItemInfo& t) { return t.GetBackgroundImage() != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so that the count of 1 below can come only from this setter.
        TableEditor f;
        TRVTableItemInfo& table = f.Start(2, 3);
        const std::string before = f.RVF();
        const LayoutShot layout = Shot(table);
        // The setter runs through the fixture. The test stops here on failure, as undoing nothing
        // would make the later checks meaningless.
        ASSERT_TRUE(f.Do(c.set));
        EXPECT_TRUE(c.isSet(table));
        ASSERT_EQ(f.Actions(), 1);
        EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
        // One action may hold several records: SetCellPadding(4) gives 2, one for each direction,
        // and the single Undo below has to take back both.
        EXPECT_EQ(f.Data().FUndoList->Last()->Count(), c.records);
        const std::string after = f.RVF();
        // Guards the comparisons that follow: if the saved form did not show the property, before
        // and after would be equal and the check after Undo would prove nothing.
        EXPECT_NE(after, before);
        f.editor.Undo();
        EXPECT_FALSE(c.isSet(table));
        EXPECT_EQ(f.RVF(), before);
        // The saved form speaks for the values; this shows that the sizes and starts were also
        // brought back.
        EXPECT_EQ(Shot(table), layout);
        f.editor.Redo();
        // Undo and Redo must work on the same table object, because the reference taken from Start
        // is still in use here.
        EXPECT_TRUE(c.isSet(table));
        EXPECT_EQ(f.RVF(), after);
    }
}

TEST(RVTableProps, UnchangedValuesAndUnknownNamesLeaveNoAction)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    table.SetCellHSpacing(table.CellHSpacing);
    // Both paddings of a new table are 1 already, so neither of the two properties behind this
    // setter changes.
    table.SetCellPadding(1);
    table.ChangeCellColor(table.GetCell(0, 0)->Color, 0, 0);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    // The name is looked up while an editor is listening, so the exception must not leave a begun
    // action behind; the next line checks that.
    EXPECT_THROW(table.SetPropertyNamed("NoSuchProperty", 1, false, false), qv::EReflectionError);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    // The flag the write by name clears for its length is back.
    EXPECT_TRUE(table.TableState & rvtsInserted);
}

TEST(RVTableProps, OutsideAnEditorTheValueIsSetWithoutRecording)
{
    TRVBitmapGraphic picture(qv::Bitmap(4, 4));
    // The position in this array is the case number in expectSet below, so the two have to be
    // changed together. The default branch there stands for the picture at index 5, and would also
    // catch any setter added after it.
    const std::function<void(TRVTableItemInfo&)> setters[] = {
        [](TRVTableItemInfo& t) { t.SetBorderColor(qv::clRed); },
        [](TRVTableItemInfo& t) { t.SetCellHSpacing(7); },
        [](TRVTableItemInfo& t) { t.SetCellPadding(5); },
        [](TRVTableItemInfo& t) { t.SetVOutermostRule(true); },
        [](TRVTableItemInfo& t) { t.SetBackgroundStyle(rvbsStretched); },
        [&](TRVTableItemInfo& t) { t.SetBackgroundImage(&picture); },
    };
    const auto expectSet = [](const TRVTableItemInfo& t, int i) {
        switch (i) {
        case 0: return t.BorderColor == qv::clRed;
        case 1: return t.CellHSpacing == 7;
        case 2: return t.CellHPadding == 5 && t.CellVPadding == 5;
        case 3: return t.VOutermostRule;
        case 4: return t.GetBackgroundStyle() == rvbsStretched;
        default: return t.GetBackgroundImage() != nullptr;
        }
    };
    for (int i = 0; i < static_cast<int>(std::size(setters)); ++i) {
        SCOPED_TRACE(i);
        // Outside any document: the field, and the table is not marked for a new layout.
        auto loose = TRVTableItemInfo::CreateWithSize(2, 2, nullptr);
        // Cleared by hand so that, if the flag is found set afterwards, only the setter can have
        // set it.
        loose->TableState &= ~rvtsWidthChanged;
        setters[i](*loose);
        EXPECT_TRUE(expectSet(*loose, i));
        EXPECT_FALSE(loose->TableState & rvtsWidthChanged);
        EXPECT_EQ(loose->GetUndoItemNo(), -1);
        // In a viewer's document: set by name and marked changed.
        TableHost host;
        TRVTableItemInfo& shown = host.AddTable(2, 2);
        host.Format();
        // Formatting has to have cleared the flag first, or the check after the setter would pass
        // without the setter doing anything.
        ASSERT_FALSE(shown.TableState & rvtsWidthChanged);
        setters[i](shown);
        EXPECT_TRUE(expectSet(shown, i));
        EXPECT_TRUE(shown.TableState & rvtsWidthChanged);
        EXPECT_TRUE(shown.TableState & rvtsInserted);
    }
}

// Compares addresses and not picture contents: undo has to hand back the very object the table
// held, not an equal copy made from it.
TEST(RVTableProps, UndoingABackgroundPictureGivesBackTheOldPictureObject)
{
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2);
    const TRVBitmapGraphic first(qv::Bitmap(4, 4));
    const TRVBitmapGraphic second(qv::Bitmap(6, 6));
    f.Do([&](TRVTableItemInfo& t) { t.SetBackgroundImage(&first); });
    const TRVGraphic* copy = table.GetBackgroundImage();
    ASSERT_TRUE(copy);
    // The table keeps its own copy, so the caller's picture is never the one returned.
    EXPECT_NE(copy, &first);
    f.Do([&](TRVTableItemInfo& t) { t.SetBackgroundImage(&second); });
    // Takes back only the second change. The copy of the first picture must have been kept alive
    // while the second was in place, or its address could not return.
    f.editor.Undo();
    EXPECT_EQ(table.GetBackgroundImage(), copy);
}
