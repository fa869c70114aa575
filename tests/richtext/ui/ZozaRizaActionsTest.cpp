// The editor's action framework: the editor an action works on, enabling, message captions,
// the visit of the selected items, and the routines the commands share.
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"

#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "RVALTestSupport.h"
#include "platform/RecordingCanvas.h"
#include "platform/Rtl.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/table/RVTInplace.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/IntegerRVFrm.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <map>

namespace {

// An action that records the items a visit reaches and can stop it.
class VisitingAction : public TrvAction {
public:
    using TrvAction::TrvAction;
    // Labels in the order the visit reached the items: raw text for an ordinary item, the size for
    // a table, so a table of one row and two columns appears as "table1x2".
    std::vector<std::string> Visited;
    // Stops the visit once this many items were processed (-1: never).
    int StopAfter = -1;

    // The data pointer must point to an int, the counter that Visit passes in. It is raised before
    // the item is recorded, so a stop check made afterwards already counts this item.
    void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit*, void* data) override
    {
        ++*static_cast<int*>(data);
        TCustomRVItemInfo* item = rvData->GetItem(itemNo);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            Visited.push_back("table" + std::to_string(table->RowCount()) + "x" + std::to_string(table->ColCount()));
        else
            Visited.push_back(rvData->GetItemTextRaw(itemNo));
    }
    // With StopAfter at 2 the visit may go on at counts 0 and 1 and must stop from 2 upwards. A
    // negative limit short-circuits the test, so the counter is not read at all.
    bool CanContinueIteration(void* data) override { return StopAfter < 0 || *static_cast<int*>(data) < StopAfter; }

    // Runs one visit over the items first to last, both included, and returns a copy of the
    // labels. The list and the counter start afresh, so one action can serve several visits with
    // different limits. The editor may be null because ProcessItem ignores it.
    std::vector<std::string> Visit(TCustomRVData* rvData, int first, int last)
    {
        Visited.clear();
        int processed = 0;
        ForEachSelectedItem(rvData, nullptr, first, last, &processed);
        return Visited;
    }
};

// Appends a table of empty cells to a document as an editor inserts one.
TRVTableItemInfo& AddTable(TCustomRVData& data, int rows, int cols)
{
    std::unique_ptr<TRVTableItemInfo> table = TRVTableItemInfo::CreateWithSize(rows, cols, &data);
    // The reference is taken before the pointer is moved into the document, since the unique_ptr
    // is empty after that. The caller gets a reference to an item the document owns.
    TRVTableItemInfo& ref = *table;
    std::string text;
    // The item is told of the insertion twice: before it joins the document, while the text to
    // store with it can still be changed, and afterwards, when its index is known. AddItem
    // appends, so that index is the last one.
    table->Inserting(&data, text, false);
    data.AddItem(text, std::move(table));
    ref.Inserted(&data, data.GetItemCount() - 1);
    return ref;
}

// Clearing first leaves the new text as the cell's sole content, which the visiting tests rely on
// when they expect exactly one label per cell.
void SetCellText(TRVTableCellData& cell, const std::string& text)
{
    cell.Clear();
    cell.AddTextA(text, 0, 0);
}

// The unit-wide settings the tests change, back to their start values afterwards.
class ActionSettingsTest : public MessageLanguagesTest {
protected:
    // The test framework runs this even when an ASSERT has left a test early, so a changed global
    // setting cannot leak into the next test.
    void TearDown() override
    {
        RVA_ActionsEnabled = true;
        RVA_DefaultControl = nullptr;
        MessageLanguagesTest::TearDown();
    }
};

using TargetTest = ActionSettingsTest;

// Checks the order in which an action looks for its editor: its own control first, then the
// default control, then the focused target itself. Without the first two, a target that is no
// editor is not handled.
TEST_F(TargetTest, DefaultControlServesAnActionWhileTheFocusIsInAnEditBox)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit;
    auto* focusedEditor = new TZozaRizaEdit;
    auto* defaultEditor = new TZozaRizaEdit;
    layout->addWidget(line);
    layout->addWidget(focusedEditor);
    layout->addWidget(defaultEditor);
    window.show();
    window.activateWindow();
    line->setFocus();
    QApplication::processEvents();
    // The rest of the test means something only if the edit box really has the focus, so a failure
    // here ends it.
    ASSERT_EQ(qv::ActionTargets().front(), line);

    TrvAction action(nullptr);
    EXPECT_FALSE(action.HandlesTarget(line));
    // A widget that is no editor raises a cast error, whereas a null target on the next line
    // simply gives null.
    EXPECT_THROW(action.ResolveTargetEditor(line), qv::EInvalidCast);
    EXPECT_EQ(action.ResolveTargetEditor(nullptr), nullptr);

    RVA_DefaultControl = defaultEditor;
    EXPECT_TRUE(action.HandlesTarget(line));
    EXPECT_EQ(action.ResolveTargetEditor(line), defaultEditor);
    // Both controls are set now, and the action's own one wins over the default one.
    action.SetControl(focusedEditor);
    EXPECT_EQ(action.ResolveTargetEditor(line), focusedEditor);

    // Editors that go away are forgotten; the focused editor is then the target.
    delete defaultEditor;
    EXPECT_EQ(RVA_DefaultControl, nullptr);
    delete focusedEditor;
    EXPECT_EQ(action.Control(), nullptr);
    auto* editor = new TZozaRizaEdit(&window);
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden widget cannot take the focus.
    editor->show();
    editor->setFocus();
    QApplication::processEvents();
    QWidget* target = qv::ActionTargets().front();
    EXPECT_EQ(target, editor);
    EXPECT_TRUE(action.HandlesTarget(target));
    EXPECT_EQ(action.ResolveTargetEditor(target), editor);
}

// Each change made by code must leave an update pending, which the event loop then carries out.
// The pending flag is therefore checked before the events are processed, and the enabled state
// after.
TEST_F(TargetTest, ChangesAndSelectionsMadeByTheProgramUpdateTheCommands)
{
    // Without any input: text inserted, undone and selected by code.
    TRVStyle style;
    TZozaRizaEdit editor;
    editor.SetStyle(&style);
    editor.resize(300, 200);
    editor.show();
    editor.Format();
    // Declared after the editor and so destroyed before it, taking the two actions along while
    // their control still exists.
    QObject owner;
    auto* undo = new TrvActionUndo(&owner);
    auto* copy = new TrvActionCopy(&owner);
    undo->SetControl(&editor);
    copy->SetControl(&editor);
    // Works off whatever the setup left pending, so that the starting point is known: nothing to
    // undo and nothing to copy.
    qv::UpdateActions();
    QApplication::processEvents();
    ASSERT_FALSE(undo->isEnabled());
    ASSERT_FALSE(copy->isEnabled());

    editor.InsertText("words");
    EXPECT_TRUE(qv::ActionUpdatePending());
    QApplication::processEvents();
    EXPECT_TRUE(undo->isEnabled());
    editor.SelectAll();
    EXPECT_TRUE(qv::ActionUpdatePending());
    QApplication::processEvents();
    EXPECT_TRUE(copy->isEnabled());
    // Undoing the insertion removes the selected text as well, so both commands go back to
    // disabled.
    editor.Undo();
    QApplication::processEvents();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(TargetTest, AnActionClimbsOutOfNestedCellEditorsToTheEditorThatShowsTheTable)
{
    // A table nested in a cell of a table: editing the nested cell opens the outer cell's editor
    // and the nested cell's editor inside it.
    EditorFixture f;
    f.Load("a\nz");
    auto made = TRVTableItemInfo::CreateWithSize(1, 2, &f.Data());
    // Keeps the table reachable after its pointer has been moved into the document below.
    TRVTableItemInfo& table = *made;
    TRVTableCellData& holder = *table.GetCell(0, 0);
    holder.Clear();
    // The nested table goes into the cell while the outer table is still outside the document, so
    // one insertion brings in both.
    TRVTableItemInfo& nested = AddTable(holder, 2, 2);
    f.Data().BeginUndoAction(rvukInsert, false);
    std::string text;
    bool full = false;
    // Index 1 puts the table between "a" and "z".
    f.Data().UndoableInsertItem(1, text, std::move(made), false, full);
    f.editor.Format();
    // Drops the undo record of the insertion, which is just setup here.
    f.editor.ClearUndo();
    // Called on the nested table alone. The outer cell's editor has to open as a consequence,
    // which the checks below confirm for both levels.
    nested.EditCell(1, 1);
    QApplication::processEvents();
    int row = -1, col = -1;
    TCustomZozaRizaEdit* outerCell = table.GetEditedCell(row, col);
    TCustomZozaRizaEdit* innerCell = nested.GetEditedCell(row, col);
    ASSERT_TRUE(outerCell && innerCell);
    // A child widget of the main editor, just as a cell editor is inside its parent, but not
    // opened by a table. It shows that parentage alone does not make an action climb.
    auto* notOpen = new TZozaRizaEdit(&f.editor);
    f.editor.activateWindow();
    innerCell->setFocus();
    QApplication::processEvents();

    QWidget* target = qv::ActionTargets().front();
    ASSERT_EQ(target, innerCell);
    TrvAction action(nullptr);
    EXPECT_TRUE(action.HandlesTarget(target));
    EXPECT_EQ(action.ResolveTargetEditor(target), &f.editor);
    EXPECT_EQ(action.ResolveTargetEditor(outerCell), &f.editor);
    // An editor inside another that is not its open in-place editor is an editor of its own.
    EXPECT_EQ(action.ResolveTargetEditor(notOpen), notOpen);

    // The conversion handlers reach every editor down the chain.
    int calls = 0;
    // The two handlers add different amounts, 1 and 10, so the total tells how often each kind was
    // called.
    SetStyleConversionHandler(f.editor, [&](TCustomZozaRizaEdit&, int, int, bool, int&) { ++calls; });
    SetParaStyleConversionHandler(f.editor, [&](TCustomZozaRizaEdit&, int, int, bool, int&) { calls += 10; });
    int styleNo = 0;
    // The handlers were set on the main editor alone, yet all three editors must have them.
    for (TCustomZozaRizaEdit* editor : {static_cast<TCustomZozaRizaEdit*>(&f.editor), outerCell, innerCell}) {
        ASSERT_TRUE(editor->OnStyleConversion && editor->OnParaStyleConversion);
        editor->OnStyleConversion(*editor, 0, 0, true, styleNo);
        editor->OnParaStyleConversion(*editor, 0, 0, true, styleNo);
    }
    // Three editors add 1 + 10 each, which makes 33. A handler missing at one level or set as the
    // wrong kind would give another sum.
    EXPECT_EQ(calls, 33);
    EXPECT_FALSE(notOpen->OnStyleConversion);
    table.DestroyInplaceEditor(true);
}

TEST_F(ActionSettingsTest, ActionsEnabledDisablesEveryActionAndDisabledOne)
{
    TZozaRizaEdit editor;
    TrvAction first(nullptr);
    TrvAction second(nullptr);
    first.SetControl(&editor);
    second.SetControl(&editor);
    // The enabled state is worked out during an update, so each change of a flag below is followed
    // by one before it is checked.
    qv::UpdateActions();
    EXPECT_TRUE(first.Enabled());
    EXPECT_TRUE(second.Enabled());

    RVA_ActionsEnabled = false;
    qv::UpdateActions();
    EXPECT_FALSE(first.Enabled());
    EXPECT_FALSE(second.Enabled());

    RVA_ActionsEnabled = true;
    // The action's own flag works alone: the global switch is on again and the first action is
    // enabled.
    second.Disabled = true;
    qv::UpdateActions();
    EXPECT_TRUE(first.Enabled());
    EXPECT_FALSE(second.Enabled());
    // A disabled action also refuses a direct call and reports that by returning false.
    EXPECT_FALSE(second.Execute());
}

TEST_F(ActionSettingsTest, CaptionsComeFromTheActiveTableAndIdZeroKeepsItsOwn)
{
    QObject owner;
    auto* bold = new TrvAction(&owner);
    // This action takes its texts from the message table by number. The next one gets no number
    // and must keep the caption and hint set here, and the plain one is not a TrvAction, so it is
    // passed over.
    bold->MessageID = 164;
    auto* own = new TrvAction(&owner);
    own->SetCaption("Form caption");
    own->SetHint("Form|Hint from the form");
    auto* plain = new qv::TAction(&owner);
    plain->SetCaption("Not ours");

    ApplyCaptionsToActions(&owner);
    EXPECT_EQ(bold->Caption(), "&Bold");
    // The tool tip shows the name without the accelerator mark, and the longer description goes to
    // the status tip.
    EXPECT_EQ(bold->toolTip(), "Bold");
    EXPECT_EQ(bold->statusTip(), "Changes the style of selected text to bold");
    EXPECT_EQ(own->Caption(), "Form caption");
    EXPECT_EQ(own->Hint(), "Form|Hint from the form");
    EXPECT_EQ(plain->Caption(), "Not ours");

    const struct {
        const char* language;
        const char* caption;
        const char* tip;
    } cases[] = {
        {"Czech", "Tučné", "Tučné"},
        {"Russian", "&Полужирный", nullptr},
        // A Big5 trail byte may be "|" or "&": the caption is decoded before either is looked at.
        {"Chinese (Big5)", "粗體(&B)", nullptr},
        {"Chinese (Simplified)", "加粗(&B)", nullptr},
    };
    // The same actions are captioned again for each language, so a caption left over from the
    // previous one would show up as a mismatch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ActivateMessageLanguage(c.language);
        ApplyCaptionsToActions(&owner);
        const QString expected = QString::fromStdU16String(MessageTextToUnicode(MessageTextPtr(164)));
        EXPECT_EQ(bold->Caption(), c.caption ? QString::fromUtf8(c.caption) : expected);
        // A question mark is the usual substitute for a character lost in a conversion, so none
        // may appear.
        EXPECT_FALSE(bold->Caption().contains(u'?'));
        if (c.tip) {
            EXPECT_EQ(bold->toolTip(), QString::fromUtf8(c.tip));
        }
        EXPECT_EQ(own->Caption(), "Form caption");
    }
    // Two children are of this class, and the one created first is returned.
    EXPECT_EQ(FindComponentOfClass<TrvAction>(&owner), bold);
    // Derived classes count as matches: the plain action is the one exact TAction, but it was
    // created after the two others, so the search ends at the first of them.
    EXPECT_EQ(FindComponentOfClass(&owner, qv::TAction::staticMetaObject), bold);
    EXPECT_EQ(FindComponentOfClass<TRVAControlPanel>(&owner), nullptr);
}

TEST_F(MessageLanguagesTest, ColorDisplayNames)
{
    const struct {
        const char* language;
        qv::TColor color;
        const char* name;
    } cases[] = {
        {"English (US)", qv::clNone, "Transparent"},
        {"English (US)", qv::clWindow, "Auto"},
        {"English (US)", qv::clWindowText, "Auto"},
        {"English (US)", qv::clBtnFace, "Auto"},
        {"English (US)", qv::RGB(255, 0, 0), "Red"},
        {"English (US)", qv::RGB(192, 192, 192), "Gray-25%"},
        {"English (US)", qv::RGB(1, 2, 3), "RGB(1,2,3)"},
        // Other system colours are resolved before they are written.
        {"English (US)", qv::clHighlight, nullptr},
        {"Czech", qv::clNone, "není"},
        {"Czech", qv::clWindow, "automatická"},
        {"Czech", qv::RGB(255, 0, 0), "Červená"},
        {"Czech", qv::RGB(1, 2, 3), "RGB(1,2,3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.color));
        ActivateMessageLanguage(c.language);
        // A row without a name gets its expected text computed below, because the value of that
        // system colour depends on the machine.
        if (c.name) {
            EXPECT_EQ(ColorDisplayName(c.color), QString::fromUtf8(c.name));
            continue;
        }
        const qv::TColor rgb = qv::ColorToRGB(c.color);
        EXPECT_EQ(ColorDisplayName(c.color), QStringLiteral("RGB(%1,%2,%3)")
                                                 .arg(qv::GetRValue(rgb))
                                                 .arg(qv::GetGValue(rgb))
                                                 .arg(qv::GetBValue(rgb)));
    }
}

// The accelerator mark goes wherever it stands, and three dots go from the end: "Save &As..."
// becomes "Save As". Two dots are no ellipsis and stay, and a caption of nothing but the ellipsis
// gives an empty title.
TEST(ZozaRizaActions, DialogTitleFromCaption)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Save &As...", "Save As"},
        {"&Open...", "Open"},
        {"...", ""},
        {"&A", "A"},
        {"A...", "A"},
        {"..", ".."},
        {"Otevřít...", "Otevřít"},
        {"Ná&stroje", "Nástroje"},
        {"", ""},
    };
    for (const auto& [caption, title] : cases) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(DialogTitleFromCaption(QString::fromUtf8(caption)), QString::fromUtf8(title));
    }
    EXPECT_EQ(CountChar(u'|', "RTF|*.rtf|Text|*.txt"), 3);
}

// A document "a", a 2 x 2 table whose first cell holds a 1 x 2 table ("x", "y") and whose other
// cells hold "q", "r", "s", then "b".
struct NestedTables {
    // Builds the document from the outside in, then formats it once when it is complete. The top
    // level ends up with item 0 "a", item 1 the outer table and item 2 "b", the numbers the
    // visiting tests pass as ranges.
    NestedTables()
    {
        f.Load("a");
        TRVEditRVData& data = f.Data();
        outer = &AddTable(data, 2, 2);
        TRVTableCellData* first = outer->GetCell(0, 0);
        // The cell must be emptied before the inner table is added, so that the table is its one
        // item and no extra label shows up in a visit.
        first->Clear();
        inner = &AddTable(*first, 1, 2);
        SetCellText(*inner->GetCell(0, 0), "x");
        SetCellText(*inner->GetCell(0, 1), "y");
        SetCellText(*outer->GetCell(0, 1), "q");
        SetCellText(*outer->GetCell(1, 0), "r");
        SetCellText(*outer->GetCell(1, 1), "s");
        data.AddTextA("b", 0, 0);
        f.editor.Format();
    }
    EditorFixture f;
    // This pointer and the next do not own their tables. They are valid as long as the fixture's
    // document keeps the items.
    TRVTableItemInfo* outer;
    TRVTableItemInfo* inner;
};

TEST(ZozaRizaActions, ForEachSelectedItemVisitsCellsBeforeTheirTableAndStopsEarly)
{
    NestedTables doc;
    VisitingAction action(nullptr);
    using V = std::vector<std::string>;
    // Cells are visited row by row, and a table follows its own cells. The first outer cell gives
    // "x", "y" and then its table, the other cells follow, and the outer table comes before "b".
    EXPECT_EQ(action.Visit(&doc.f.Data(), 0, 2), (V{"a", "x", "y", "table1x2", "q", "r", "s", "table2x2", "b"}));
    EXPECT_EQ(action.Visit(&doc.f.Data(), 1, 1), (V{"x", "y", "table1x2", "q", "r", "s", "table2x2"}));
    // A range whose last index lies before its first is empty, not an error.
    EXPECT_EQ(action.Visit(&doc.f.Data(), 2, 1), V{});
    // Stopped in a nested cell: the tables around it are still processed, nothing after them.
    action.StopAfter = 2;
    // "a" and "x" bring the counter to 2, so "y" is skipped. Both enclosing tables are still
    // reported, then "q", "r", "s" and "b" are left out.
    EXPECT_EQ(action.Visit(&doc.f.Data(), 0, 2), (V{"a", "x", "table1x2", "table2x2"}));
    action.StopAfter = 1;
    // Here the limit is reached at "a", before the table is entered, so there is no enclosing
    // table left to finish.
    EXPECT_EQ(action.Visit(&doc.f.Data(), 0, 2), (V{"a"}));
}

TEST(ZozaRizaActions, ForEachSelectedItemVisitsOnlyTheSelectedCellsOfAPartiallySelectedTable)
{
    NestedTables doc;
    VisitingAction action(nullptr);
    using V = std::vector<std::string>;
    // The second column, selected from the bottom up: cells in the table's order, from the
    // selection's first cell; the range is ignored.
    doc.outer->Select(1, 1, -1, 0);
    // The visit takes its special path when the document names a partly selected item, so this
    // condition is confirmed first.
    ASSERT_EQ(doc.f.Data().PartialSelectedItem, doc.outer);
    // The table itself is missing from the result: with a cell selection just the contents of the
    // chosen cells are processed.
    EXPECT_EQ(action.Visit(&doc.f.Data(), -1, -1), (V{"q", "s"}));
    // The last two arguments are extents, not end positions: one more row and one more column from
    // cell (0,0) cover the whole table. Even so it counts as a cell selection, and "table2x2" is
    // not reported.
    doc.outer->Select(0, 0, 1, 1);
    EXPECT_EQ(action.Visit(&doc.f.Data(), 0, 2), (V{"x", "y", "table1x2", "q", "r", "s"}));
    action.StopAfter = 3;
    // The inner table is the third item processed, so the visit ends before "q".
    EXPECT_EQ(action.Visit(&doc.f.Data(), -1, -1), (V{"x", "y", "table1x2"}));
}

TEST(ZozaRizaActions, GetSelectedItemRangeLeavesOutItemsTouchedOnlyAtTheirEdges)
{
    EditorFixture f;
    // Gives three items of three characters. Offset 1 lies before the first character and offset 4
    // after the last, which is where the edge cases below begin or end.
    f.Load("abc|def\nghi");
    const struct {
        const char* name;
        int startItem, startOffs, endItem, endOffs;
        int first, last;
    } cases[] = {
        {"caret", 1, 2, 1, 2, 1, 1},
        {"across", 0, 2, 2, 2, 0, 2},
        {"from the end of the first item", 0, 4, 2, 2, 1, 2},
        {"to the start of the last item", 0, 2, 2, 1, 0, 1},
        {"both edges", 0, 4, 2, 1, 1, 1},
        {"backwards", 2, 2, 0, 2, 0, 2},
        {"inside one item", 1, 1, 1, 4, 1, 1},
    };
    // An item touched just at its edge drops out of the range. From offset 4 of item 0 to offset 1
    // of item 2, both ends drop out and item 1 alone remains. A bare caret still yields the item
    // it stands in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startItem == c.endItem && c.startOffs == c.endOffs)
            f.SetCaret(c.startItem, c.startOffs);
        else
            f.Select(c.startItem, c.startOffs, c.endItem, c.endOffs);
        // The start values are no possible indexes, so a result the function failed to write would
        // be noticed.
        int first = -9, last = -9;
        GetSelectedItemRange(f.editor, first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        // There is a single selected item exactly when the range has equal ends; otherwise the
        // answer is null.
        EXPECT_EQ(GetSingleSelectedItem(f.editor), first == last ? f.editor.GetItem(first) : nullptr);
    }
}

// A 2 x 2 table in an editor's document.
struct TableFixture {
    TableFixture()
    {
        f.Load("a");
        table = &AddTable(f.Data(), 2, 2);
        f.editor.Format();
    }
    // The indexes must lie inside the 2 x 2 grid and the cell must not have been merged away,
    // because the pointer is dereferenced without a check.
    TRVTableCellData& Cell(int row, int col) { return *table->GetCell(row, col); }
    EditorFixture f;
    TRVTableItemInfo* table;
};

TEST(ZozaRizaActions, SelectedCellsColorAndSpansSkipCellsCoveredByMergedCells)
{
    const qv::TColor red = qv::RGB(255, 0, 0), blue = qv::RGB(0, 0, 255);
    const struct {
        const char* name;
        // Colours of the cells (0,0), (0,1), (1,0), (1,1); (1,1) is covered when merged.
        qv::TColor colors[4];
        bool mergeSecondRow;
        int selectRows; // rows selected from the top (0: none)
        bool same;
        qv::TColor color;
        bool rowSpan, colSpan;
    } cases[] = {
        {"two colours in the first row, one in the second", {red, blue, red, red}, true, 2, false, 0, false, true},
        {"one colour, the covered cell left out", {red, red, red, blue}, true, 2, true, red, false, true},
        {"the first row only", {red, red, blue, blue}, false, 1, true, red, false, false},
        {"nothing selected", {red, red, red, red}, false, 0, false, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture table;
        // Turns the flat colour list into grid positions: i = 2 is row 1, column 0. The colours
        // are set before merging, while all four cells still exist.
        for (int i = 0; i < 4; ++i)
            table.Cell(i / 2, i % 2).Color = c.colors[i];
        // Joins the two cells of the second row into one that spans two columns, which is why the
        // merged cases expect a column span and no row span.
        if (c.mergeSecondRow)
            table.table->CellGrid->MergeCells(1, 0, 2, 1, true, false);
        // The row count becomes an extent: 2 rows give 1, 1 row gives 0. The column extent of 1
        // takes in both columns.
        if (c.selectRows)
            table.table->Select(0, 0, c.selectRows - 1, 1);
        qv::TColor color = qv::clNone;
        EXPECT_EQ(GetSelectedCellsColor(*table.table, color), c.same);
        // Without a common colour the output value has no meaning, so it is compared only on
        // success.
        if (c.same) {
            EXPECT_EQ(color, c.color);
        }
        EXPECT_EQ(SelectionHasRowSpan(*table.table), c.rowSpan);
        EXPECT_EQ(SelectionHasColSpan(*table.table), c.colSpan);
    }
}

TEST(ZozaRizaActions, SetSelectedCellsColorIsUndoneInOneStep)
{
    NestedTables doc;
    TRVTableItemInfo& table = *doc.outer;
    // One of the two cells to be changed starts with a colour of its own, so the undo must restore
    // each cell's former value and not one value for both.
    table.GetCell(1, 1)->Color = qv::clYellow;
    // Selects the second column through both rows; the first column serves as the check that other
    // cells stay untouched.
    table.Select(0, 1, 1, 0);
    SetSelectedCellsColor(doc.f.editor, table, qv::clRed);
    EXPECT_EQ(table.GetCell(0, 0)->Color, qv::clNone);
    EXPECT_EQ(table.GetCell(0, 1)->Color, qv::clRed);
    EXPECT_EQ(table.GetCell(1, 0)->Color, qv::clNone);
    EXPECT_EQ(table.GetCell(1, 1)->Color, qv::clRed);
    EXPECT_TRUE(doc.f.editor.Modified);
    ASSERT_EQ(doc.f.editor.CanUndo(), rvukModifyItem);

    doc.f.editor.Undo();
    EXPECT_EQ(table.GetCell(0, 1)->Color, qv::clNone);
    EXPECT_EQ(table.GetCell(1, 1)->Color, qv::clYellow);
    // Nothing is left to undo after a single call, so both cells were changed in one undo step.
    EXPECT_EQ(doc.f.editor.CanUndo(), rvukNone);
    doc.f.editor.Redo();
    EXPECT_EQ(table.GetCell(0, 1)->Color, qv::clRed);
    EXPECT_EQ(table.GetCell(1, 1)->Color, qv::clRed);

    // A table of another document is refused before anything changes.
    EXPECT_THROW(SetSelectedCellsColor(doc.f.editor, *doc.inner, qv::clRed), EZozaRizaError);
}

TEST(ZozaRizaActions, LineAndBorderSamplesOnTheRecordingCanvas)
{
    qv::RecordingCanvas canvas;
    // The line runs at half height, (20 + 40) / 2 = 30, from 7 to 73, three pixels past the
    // rectangle on both sides, so the clip cuts it off at the edges. The highlight frame comes
    // after it with a clear brush, which keeps the line visible.
    DrawLineSample(canvas, qv::TRect{10, 20, 70, 40}, 2, qv::clRed, true);
    EXPECT_EQ(canvas.Text(),
        "Clip 10,20,70,40\n"
        "Brush clWindow bsSolid\n"
        "FillRect 10,20,70,40\n"
        "MoveTo 7,30\n"
        "Pen clRed psSolid 3 pmCopy\n"
        "LineTo 73,30\n"
        "Pen clHighlight psInsideFrame 2 pmCopy\n"
        "Brush clHighlight bsClear\n"
        "Rectangle 10,20,70,40\n"
        "RestoreDC\n");

    canvas.Clear();
    // Two frames are expected, one a pixel inside the other. Each starts at its bottom left
    // corner, goes up and right in the first colour, then down and back in the second. The outer
    // one spans 4 to 15 across and 4 to 7 down, a margin of four pixels on all sides.
    DrawBorderSample(canvas, qv::TRect{0, 0, 20, 12}, 1, qv::clGray, qv::clSilver, false);
    EXPECT_EQ(canvas.Text(),
        "Brush clWindow bsSolid\n"
        "FillRect 0,0,20,12\n"
        "MoveTo 4,7\n"
        "Pen clGray psSolid 1 pmCopy\n"
        "LineTo 4,4\n"
        "LineTo 15,4\n"
        "Pen clSilver psSolid 1 pmCopy\n"
        "LineTo 15,7\n"
        "LineTo 4,7\n"
        "MoveTo 5,6\n"
        "Pen clGray psSolid 1 pmCopy\n"
        "LineTo 5,5\n"
        "LineTo 14,5\n"
        "Pen clSilver psSolid 1 pmCopy\n"
        "LineTo 14,6\n"
        "LineTo 5,6\n");
    // No room inside: nothing is drawn past the fill.
    canvas.Clear();
    DrawBorderSample(canvas, qv::TRect{0, 0, 8, 8}, 3, qv::clGray, qv::clSilver, false);
    // Margins of four pixels on both sides use up all eight, so there is no frame to draw.
    EXPECT_EQ(canvas.Lines("LineTo").size(), 0u);
}

TEST(ZozaRizaActions, InputIntegerGivesTheNumberOnlyOnOK)
{
    ScriptedRVDialogs answers;
    // The scripted answers stand in for a user while this object lives. They are declared before
    // it and so outlive it.
    ScopedDialogAnswerer use(answers);
    // Answers are used in the order they were queued, one per dialog. The cast to a reference
    // throws if another kind of dialog appears.
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& integer = dynamic_cast<TfrmInteger&>(dialog);
        EXPECT_EQ(integer.windowTitle(), "Add Rows");
        EXPECT_EQ(integer.lbl->text(), "Row &count:");
        // The dialog opens with the caller's current value.
        EXPECT_EQ(integer.GetNumber(), 3);
        integer.se->SetValue(7);
        return PressOK(dialog);
    });
    answers.AnswerNext([](TfrmRVBase& dialog) {
        // Enters a different number before cancelling, so a value that slipped through would show
        // as 9.
        dynamic_cast<TfrmInteger&>(dialog).se->SetValue(9);
        return PressCancel(dialog);
    });
    int value = 3;
    EXPECT_TRUE(InputInteger("Add Rows", "Row &count:", value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(InputInteger("Add Rows", "Row &count:", value));
    // Still the 7 from the first dialog: cancelling leaves the caller's variable alone.
    EXPECT_EQ(value, 7);
    // Confirms that both dialogs really appeared, since an unused answer would mean that a call
    // returned without asking.
    EXPECT_TRUE(answers.AllAnswersUsed());
}

}
