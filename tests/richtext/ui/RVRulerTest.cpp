// The ruler bound to an editor with fixed metrics: what it reads from the caret's paragraph,
// list level and margins, what its drops change in the editor (one undoable step each), the
// guide line in the editor's picture, and the hooked events.
#include "richtext/ui/RVRuler.h"

#include "RulerTestSupport.h"
#include "platform/FormControls.h"
#include "platform/Rtl.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/table/RVTable.h"

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

class RVRulerTest : public testing::Test {
protected:
    RVRulerTest()
    {
        // Paragraph style 1 is indented: first line 20, left 30, right 10 pixels, tabs at 100
        // (right) and 150 (centre).
        TParaInfo& one = f.style->ParaStyles()[psOne];
        one.FirstIndent = 20;
        one.LeftIndent = 30;
        one.RightIndent = 10;
        TRVTabInfo& right = one.Tabs.Add();
        right.SetPosition(100);
        right.Align = rvtaRight;
        TRVTabInfo& centre = one.Tabs.Add();
        centre.SetPosition(150);
        centre.Align = rvtaCenter;
        ruler.Resize(900, 25);
        ruler.SetWindow(&window);
    }

    void Bind(const std::string& notation)
    {
        f.Load(notation);
        f.SetCaret(0, 0);
        ruler.SetZozaRizaEdit(&f.editor);
        ruler.UpdateInset();
        ruler.LoadMargins();
        ruler.LoadParagraph();
        ruler.UpdateListIndents();
        Paint();
    }
    void Paint()
    {
        qv::RecordingCanvas canvas(ruler.Width(), ruler.Height());
        ruler.Paint(canvas);
    }
    void Drag(int x0, int y0, int x1, int y1)
    {
        Paint();
        ruler.MouseDown(RulerLeftButton, 0, x0, y0);
        ruler.MouseMove(qv::ssLeft, x1, y1);
        Paint();
        ruler.MouseUp(RulerLeftButton, 0, x1, y1);
        Paint();
    }
    const TParaInfo& CaretPara() { return f.style->ParaStyles()[f.editor.GetCurParaStyleNo()]; }
    double Px(double units) const { return units * ruler.PixelsPerUnit(); }

    EditorFixture f{600, 300};
    RecordingRulerWindow window;
    TRVRuler ruler;
};

TEST(RVRulerBestWidth, PercentWidthsFollowTheShareOfTheAvailableWidth)
{
    struct Case {
        int best, width, available, expected;
    } cases[] = {
        {-50, 500, 1000, -50}, // no percent gained at every drag
        {-51, 500, 1000, -50},
        {-30, 2000, 1000, -100}, // wider than the page
        {-30, 4, 1000, -1}, // less than half a percent
        {-40, 500, 0, -40}, // no available width: kept
        {-40, 500, -3, -40},
        {0, 700, 1000, 700}, // automatic and pixel widths take the pixels
        {300, 450, 1000, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.best << " " << c.width << "/" << c.available);
        EXPECT_EQ(RulerTableBestWidth(c.best, c.width, c.available), c.expected);
    }
}

TEST_F(RVRulerTest, ReadsTheCaretParagraphBothWays)
{
    Bind("#1>a\nb");
    const double k = 1 / ruler.PixelsPerUnit();
    EXPECT_NEAR(ruler.FirstIndent(), k * 50, 1e-9);
    EXPECT_NEAR(ruler.LeftIndent(), -k * 20, 1e-9);
    EXPECT_NEAR(ruler.RightIndent(), k * 10, 1e-9);
    ASSERT_EQ(ruler.Tabs().Count(), 2);
    EXPECT_NEAR(ruler.Tabs()[0].Position(), k * 100, 1e-9);
    EXPECT_EQ(ruler.Tabs()[0].Align(), taRightAlign);
    EXPECT_EQ(ruler.Tabs()[1].Align(), taCenterAlign);
    // The editor's margins and page: 5 pixels each side of the formatted text width.
    EXPECT_NEAR(ruler.LeftMargin(), k * 5, 1e-9);
    EXPECT_NEAR(ruler.PageWidth(), k * (f.editor.RVData().TextWidth + 10), 1e-9);

    // A right-to-left paragraph mirrors left and right indents.
    f.style->ParaStyles()[psOne].BiDiMode = rvbdRightToLeft;
    f.editor.DoCurParaStyleChanged();
    EXPECT_EQ(ruler.BiDiModeRuler(), bmRightToLeft);
    EXPECT_NEAR(ruler.FirstIndent(), k * (10 + 20), 1e-9);
    EXPECT_NEAR(ruler.RightIndent(), k * 30, 1e-9);

    // The caret in a plain paragraph: no tabs, no indents.
    f.style->ParaStyles()[psOne].BiDiMode = rvbdUnspecified;
    f.SetCaret(1, 0);
    f.editor.DoCurParaStyleChanged();
    EXPECT_EQ(ruler.BiDiModeRuler(), bmUseBiDiMode);
    EXPECT_EQ(ruler.FirstIndent(), 0);
    EXPECT_EQ(ruler.Tabs().Count(), 0);
    // Reading applied nothing back.
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST_F(RVRulerTest, BoxDraggedOneCentimetreMovesTheLeftIndentAsOneUndoableStep)
{
    Bind("a\nb");
    const std::string before = f.Dump();
    const int x = ruler.IndentLeft(itBoth) + 4;
    const int y = ruler.IndentTop(itBoth) + 3;
    const int step = int(qv::Round(ruler.PixelsPerUnit()));
    Drag(x, y, x + step, y);
    EXPECT_EQ(CaretPara().LeftIndent, step);
    EXPECT_EQ(CaretPara().FirstIndent, 0);
    EXPECT_EQ(f.style->ParaStyles()[f.Data().GetItemPara(1)].LeftIndent, 0); // the other paragraph
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), before);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST_F(RVRulerTest, TabsArriveWithTheIndentsAndDecimalTabsAsLeftTabs)
{
    Bind("a");
    int indentChanges = 0, tabChanges = 0;
    ruler.OnIndentChanged = [&](TCustomRuler&) { ++indentChanges; };
    ruler.OnTabChanged = [&](TCustomRuler&) { ++tabChanges; };
    ruler.TabSettings().SetOptions(ruler.TabSettings().Options() | toAdvancedTabs);
    ruler.TabSettings().SetDefaultTabAlign(taDecimalAlign);
    const int x = ruler.MarginPosition(mtLeft) + 200;
    Paint();
    ruler.MouseDown(RulerLeftButton, 0, x, 20);
    ASSERT_EQ(ruler.Tabs().Count(), 1);
    EXPECT_EQ(CaretPara().Tabs.Count(), 0); // not before the release
    ruler.MouseUp(RulerLeftButton, 0, x, 20);
    ASSERT_EQ(CaretPara().Tabs.Count(), 1);
    EXPECT_EQ(CaretPara().Tabs[0].Align, rvtaLeft);
    EXPECT_EQ(CaretPara().Tabs[0].Position(), int(qv::Round(Px(ruler.Tabs()[0].Position()))));
    EXPECT_EQ(indentChanges, 1);
    EXPECT_EQ(tabChanges, 0);

    // Dragged off the ruler, it leaves the paragraph too.
    Paint();
    const int tabX = ruler.Tabs()[0].Left + 2;
    Drag(tabX, 12, tabX, -20);
    EXPECT_EQ(ruler.Tabs().Count(), 0);
    EXPECT_EQ(CaretPara().Tabs.Count(), 0);
}

TEST_F(RVRulerTest, ListLevelIndentsGoToAListStyleNoOtherListUses)
{
    // List styles 3 and 4 are the numbered list 0 with the level indents the drag below gives
    // (left 40, first line -30); paragraph d uses 3. List style 5 is the bulleted list 1 with
    // those indents.
    TRVListInfos& lists = f.style->ListStyles();
    for (int source : {lsNumbered, lsNumbered, lsBullet}) {
        TRVListInfo& copy = lists.Add();
        copy.Assign(lists[source]);
        copy.SetStandard(false);
        copy.Levels[0].LeftIndent = 40;
        copy.Levels[0].FirstIndent = -30;
    }
    const int count = lists.Count();
    Bind("{list 0}|a\n{list 0}|b\n{list 1}|c\n{list 3}|d");
    ASSERT_TRUE(ruler.ListEditor().Active());
    const TRVListLevel& level = lists[lsNumbered].Levels[0];
    const double k = 1 / ruler.PixelsPerUnit();
    EXPECT_NEAR(ruler.FirstIndent(), k * (level.LeftIndent + level.FirstIndent), 1e-9);

    // The hanging mark to 40 pixels with the first line where it was (10 pixels).
    Paint();
    ASSERT_EQ(qv::Round(Px(ruler.FirstIndent())), 10);
    const int hangingX = ruler.IndentLeft(itLeft) + 4;
    const int hangingY = ruler.IndentTop(itLeft) + 2;
    const int move = 40 - int(qv::Round(Px(ruler.FirstIndent() + ruler.LeftIndent())));
    Drag(hangingX, hangingY, hangingX + move, hangingY);
    int listNo = -1, levelNo = 0, start = 1;
    bool useStart = false;
    ASSERT_GE(f.Data().GetListMarker(0, listNo, levelNo, start, useStart), 0);
    // Not 3, which d numbers with: the numbering starts by the paragraph's own marker.
    EXPECT_EQ(listNo, 4);
    EXPECT_EQ(lists[4].Levels[0].LeftIndent, 40);
    ASSERT_GE(f.Data().GetListMarker(2, listNo, levelNo, start, useStart), 0);
    EXPECT_EQ(listNo, lsNumbered); // the other paragraph keeps its list

    // A bulleted paragraph takes the equal list style that exists.
    f.SetCaret(5, 0);
    f.editor.DoCurParaStyleChanged();
    ASSERT_TRUE(ruler.ListEditor().Active());
    ruler.SetFirstIndent(k * 10);
    ruler.SetLeftIndent(k * 30);
    ASSERT_GE(f.Data().GetListMarker(4, listNo, levelNo, start, useStart), 0);
    EXPECT_EQ(listNo, 5);
    EXPECT_EQ(lists.Count(), count);

    // With no unused equal style left, a numbered list gets a new one.
    f.SetCaret(3, 0);
    f.editor.DoCurParaStyleChanged();
    ruler.SetLeftIndent(k * 30);
    ASSERT_GE(f.Data().GetListMarker(2, listNo, levelNo, start, useStart), 0);
    EXPECT_EQ(listNo, count);
    EXPECT_EQ(lists.Count(), count + 1);
}

TEST_F(RVRulerTest, CaretMovesFollowListLevelsAndLeavingAListReloadsTheParagraph)
{
    Bind("{list 2.1}|a\n{list 2}|b\n#1>c");
    EXPECT_TRUE(ruler.ListEditor().Active());
    EXPECT_EQ(ruler.ListEditor().Level(), 1);
    f.SetCaret(3, 0);
    f.editor.DoCaretMove();
    EXPECT_EQ(ruler.ListEditor().Level(), 0);
    f.SetCaret(4, 0);
    f.editor.DoCaretMove();
    EXPECT_FALSE(ruler.ListEditor().Active());
    EXPECT_NEAR(ruler.FirstIndent(), 50 / ruler.PixelsPerUnit(), 1e-9);
    EXPECT_EQ(ruler.Tabs().Count(), 2);
}

TEST_F(RVRulerTest, LevelButtonsChangeTheLevelAsOneUndoableStep)
{
    Bind("{list 2}|a");
    const std::string before = f.Dump();
    ruler.DoLevelButtonUp(+1);
    int listNo = -1, level = 0, start = 1;
    bool useStart = false;
    ASSERT_GE(f.Data().GetListMarker(0, listNo, level, start, useStart), 0);
    EXPECT_EQ(level, 1);
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), before);
}

TEST_F(RVRulerTest, MarginDropsChangeTheEditorUnlessItsLayoutIsFixed)
{
    Bind("a");
    const double k = 1 / ruler.PixelsPerUnit();
    ruler.SetLeftMargin(k * 50);
    EXPECT_EQ(f.editor.LeftMargin, 50);
    const int width = int(qv::Round(Px(ruler.PageWidth()))) - 50 - 5;
    EXPECT_EQ(f.editor.MaxTextWidth, width);
    EXPECT_EQ(f.editor.RVData().TextWidth, width);

    // A read-only editor that saves its layout with the document: the ruler changes alone.
    f.editor.RVFOptions |= rvfoSaveLayout;
    f.editor.SetReadOnly(true);
    ruler.SetLeftMargin(k * 80);
    EXPECT_NEAR(ruler.LeftMargin(), k * 80, 1e-9);
    EXPECT_EQ(f.editor.LeftMargin, 50);
    EXPECT_FALSE(f.editor.Modified);
    ruler.SetPageWidth(ruler.PageWidth() + 1);
    EXPECT_EQ(f.editor.MaxTextWidth, width);

    // An editable one is modified by the change.
    f.editor.SetReadOnly(false);
    ruler.SetLeftMargin(k * 60);
    EXPECT_EQ(f.editor.LeftMargin, 60);
    EXPECT_TRUE(f.editor.Modified);
    // A new page width becomes the text width between the margins.
    ruler.SetPageWidth(ruler.PageWidth() + 1);
    const int wider = int(qv::Round(Px(ruler.PageWidth()) - 60 - 5));
    EXPECT_EQ(f.editor.MinTextWidth, wider);
    EXPECT_EQ(f.editor.RVData().TextWidth, wider);
}

TEST_F(RVRulerTest, InsetFollowsTheEditorsHorizontalScrolling)
{
    f.editor.MinTextWidth = 1500;
    Bind("a");
    ASSERT_GT(f.editor.HScrollMax(), 100);
    // The editor's frame lies between its edge (the ruler's) and its text.
    const int frame = f.editor.viewport()->geometry().x();
    ASSERT_EQ(frame, 1);
    EXPECT_EQ(ruler.Inset(), frame);
    f.editor.SetHPos(100);
    EXPECT_EQ(ruler.Inset(), frame - 100);
    EXPECT_EQ(ruler.EditorOffset(), frame - 100);
    // Without rvroAutoAdjustInset the inset stays.
    ruler.SetRVRulerOptions(rvroAutoAdjustMargins | rvroAutoAdjustPageSize);
    f.editor.SetHPos(0);
    EXPECT_EQ(ruler.Inset(), frame - 100);
}

TEST_F(RVRulerTest, GuideLineIsInTheEditorsPictureDuringADragOnly)
{
    Bind("some text to cross");
    ruler.SetLineStyle(qv::psSolid);
    const QImage before = f.editor.Picture().copy();
    const int x = ruler.IndentLeft(itBoth) + 4;
    const int y = ruler.IndentTop(itBoth) + 3;
    ruler.MouseDown(RulerLeftButton, 0, x, y);
    ruler.MouseMove(qv::ssLeft, x + 30, y);
    const int at = ruler.GuidePosition() - f.editor.HPos();
    ASSERT_GT(at, 0);
    const QImage during = f.editor.Picture().copy();
    int inverted = 0;
    for (int row = 0; row < during.height(); ++row)
        inverted += (during.pixel(at, row) & 0xFFFFFF) == (~before.pixel(at, row) & 0xFFFFFF);
    EXPECT_EQ(inverted, during.height());
    EXPECT_EQ(during.pixel(at + 1, 100), before.pixel(at + 1, 100));
    ruler.MouseUp(RulerLeftButton, 0, x + 30, y);
    EXPECT_EQ(ruler.GuidePosition(), -1);
    // Below the text the picture is as it was.
    const QImage& after = f.editor.Picture();
    for (int row = 100; row < after.height(); ++row)
        ASSERT_EQ(after.pixel(at, row), before.pixel(at, row)) << row;
}

TEST_F(RVRulerTest, HooksChainTheEditorsHandlersAndUnhookingRestoresThem)
{
    const double k = 1 / ruler.PixelsPerUnit();
    std::vector<std::string> calls;
    f.editor.OnCaretMove = [&](TCustomZozaRizaEdit&) { calls.push_back("caret"); };
    f.editor.OnCurParaStyleChanged = [&](TCustomZozaRizaEdit&) {
        calls.push_back(std::abs(ruler.FirstIndent() - k * 50) < 1e-9 ? "para before" : "para after");
    };
    Bind("#1>a");
    calls.clear();
    // The editor's own handler runs before the ruler reads the paragraph.
    f.style->ParaStyles()[psOne].FirstIndent = 40;
    f.editor.DoCurParaStyleChanged();
    f.editor.DoCaretMove();
    EXPECT_EQ(calls, (std::vector<std::string>{"para before", "caret"}));
    EXPECT_NEAR(ruler.FirstIndent(), k * 70, 1e-9);

    ruler.SetZozaRizaEdit(nullptr);
    calls.clear();
    f.style->ParaStyles()[psOne].FirstIndent = 60;
    f.editor.DoCurParaStyleChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"para after"}));
    EXPECT_NEAR(ruler.FirstIndent(), k * 70, 1e-9);
}

TEST(RVRulerLifetime, AnEditorDestroyedFirstUnbindsTheRulerAlsoDuringADrag)
{
    TRVRuler ruler;
    ruler.Resize(900, 25);
    int x = 0, y = 0;
    {
        EditorFixture f;
        f.Load("a");
        ruler.SetZozaRizaEdit(&f.editor);
        EXPECT_EQ(ruler.ZozaRizaEdit(), &f.editor);
        qv::RecordingCanvas canvas(ruler.Width(), ruler.Height());
        ruler.Paint(canvas);
        x = ruler.IndentLeft(itBoth) + 4;
        y = ruler.IndentTop(itBoth) + 3;
        ruler.MouseDown(RulerLeftButton, 0, x, y);
        ruler.MouseMove(qv::ssLeft, x + 20, y);
        ASSERT_GE(ruler.GuidePosition(), 0);
    }
    EXPECT_EQ(ruler.ZozaRizaEdit(), nullptr);
    EXPECT_EQ(ruler.GuideTarget(), nullptr);
    // The drag ends on the ruler alone.
    ruler.MouseMove(qv::ssLeft, x + 40, y);
    ruler.MouseUp(RulerLeftButton, 0, x + 40, y);
    EXPECT_EQ(ruler.DragKind(), dkNone);
    ruler.SetLeftMargin(1); // applies nowhere
}

} // namespace

namespace {

// An editor holding "a", a table of rows x cols and "z", with the caret before the table; Edit
// opens the table's cell editor on a cell, as a click in the cell does.
struct TableInEditor {
    TableInEditor(int rows, int cols, const std::function<void(TRVTableItemInfo&)>& merge)
    {
        f.Load("a\nz");
        auto made = TRVTableItemInfo::CreateWithSize(rows, cols, &f.Data());
        merge(*made);
        table = made.get();
        f.Data().BeginUndoAction(rvukInsert, false);
        std::string text;
        bool full = false;
        f.Data().UndoableInsertItem(1, text, std::move(made), false, full);
        f.editor.Format();
        f.editor.ClearUndo();
        f.SetCaret(0, 0);
    }
    ~TableInEditor() { Pump(); }

    void Edit(int row, int col)
    {
        ASSERT_TRUE(table->OpenCellEditor(-1, row, col, false, true, false, false, false));
        Pump();
    }
    void Close()
    {
        table->DestroyInplaceEditor(true);
        Pump();
    }
    // The edited cell as "row,col"; "none" without a cell editor.
    std::string Edited() const
    {
        int r = -1, c = -1;
        return table->GetEditedCell(r, c) ? std::to_string(r) + "," + std::to_string(c) : "none";
    }
    // The posted calls run and closed cell editors are deleted.
    static void Pump()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    EditorFixture f{600, 300};
    TRVTableItemInfo* table = nullptr;
};

// A ruler above the editor of t, as wide as the publication's.
struct RulerOn {
    RulerOn(TableInEditor& t, TRulerType type)
    {
        ruler.SetRulerType(type);
        if (type == rtHorizontal)
            ruler.Resize(900, 25);
        else
            ruler.Resize(25, 900);
        ruler.SetWindow(&window);
        ruler.SetZozaRizaEdit(&t.f.editor);
    }
    ~RulerOn() { ruler.SetZozaRizaEdit(nullptr); }
    void Paint()
    {
        qv::RecordingCanvas canvas(ruler.Width(), ruler.Height());
        ruler.Paint(canvas);
    }
    // Presses the mouse at (x, y), moves it by d along the ruler, and releases it; what is
    // edited while the button is down goes to `during`.
    void Drag(int x, int y, int d, std::string* during = nullptr, TableInEditor* t = nullptr)
    {
        const bool horizontal = ruler.RulerType() == rtHorizontal;
        Paint();
        ruler.MouseDown(RulerLeftButton, 0, x, y);
        if (during && t)
            *during = t->Edited();
        ruler.MouseMove(qv::ssLeft, horizontal ? x + d : x, horizontal ? y : y + d);
        Paint();
        ruler.MouseUp(RulerLeftButton, 0, horizontal ? x + d : x, horizontal ? y : y + d);
        TableInEditor::Pump();
        Paint();
    }

    RecordingRulerWindow window;
    TRVRuler ruler;
};

} // namespace

TEST(RVRulerTable, CaretRowColumnsSpanningCellsAndRowsCoveredFromAbove)
{
    TableInEditor t(2, 3, [](TRVTableItemInfo& table) { table.CellGrid->MergeCells(1, 1, 2, 1, true, false); });
    RulerOn on(t, rtHorizontal);
    TRVRuler& ruler = on.ruler;
    ruler.LoadFromEditor();
    EXPECT_FALSE(ruler.TableEditor().Active()); // no cell editor open

    t.Edit(1, 1);
    ruler.LoadFromEditor();
    const TRulerTableEditor& te = ruler.TableEditor();
    ASSERT_TRUE(te.Active());
    const double k = 1 / ruler.PixelsPerUnit();
    TRVTableItemInfo& table = *t.table;
    EXPECT_EQ(te.RowIndex(), 1);
    EXPECT_EQ(te.CellIndex(), 1);
    EXPECT_NEAR(te.CellHSpacing(), k * table.CellHSpacing, 1e-9);
    ASSERT_EQ(te.Cells().Count(), 3);
    ASSERT_GT(table.GetCell(1, 0)->Width, 0);
    EXPECT_NEAR(te.Cells()[0].CellWidth(), k * table.GetCell(1, 0)->Width, 1e-9);
    EXPECT_NEAR(te.Cells()[1].CellWidth(), k * table.GetCell(1, 1)->Width, 1e-9);
    EXPECT_EQ(te.Cells()[2].CellWidth(), -1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(te.Cells()[c].ColumnWidth(), k * table.GetCell(0, c)->Width, 1e-9) << c;
    EXPECT_NEAR(te.TableWidth(), k * (table.GetWidth(nullptr) - 2 * table.BorderWidth), 1e-9);
    int left = 0, top = 0;
    ASSERT_TRUE(t.f.Data().GetItemCoords(1, left, top));
    EXPECT_NEAR(te.TableLeft(), k * (left - t.f.editor.LeftMargin + table.BorderWidth), 1e-9);
    // Reading applied nothing back.
    EXPECT_EQ(t.f.editor.CanUndo(), rvukNone);
    EXPECT_EQ(t.f.Data().FUndoList->Count(), 0);

    // Leaving the table switches the table editor off.
    t.Close();
    ruler.LoadFromEditor();
    EXPECT_FALSE(te.Active());
}

TEST(RVRulerTable, VerticalRulerSkipsRowsCoveredFromAboveAndKnowsTheirTableRows)
{
    TableInEditor t(3, 2, [](TRVTableItemInfo& table) { table.CellGrid->MergeCells(0, 0, 2, 2, true, false); });
    RulerOn on(t, rtVertical);
    TRVRuler& ruler = on.ruler;
    t.Edit(2, 1);
    ruler.LoadFromEditor();
    const TRulerTableEditor& te = ruler.TableEditor();
    ASSERT_TRUE(te.Active());
    ASSERT_EQ(te.Rows().Count(), 2);
    const double k = 1 / ruler.PixelsPerUnit();
    const int lower = std::min(t.table->GetCell(2, 0)->BoxHeight(), t.table->GetCell(2, 1)->BoxHeight());
    EXPECT_NEAR(te.Rows()[1].RowHeight(), k * lower, 1e-9);
    EXPECT_NEAR(te.TableHeight(), k * (t.table->GetHeight(nullptr) - 2 * t.table->BorderWidth), 1e-9);
}

TEST(RVRulerVertical, TopMarginDropMovesTheScrolledTextWithTheMargin)
{
    EditorFixture f;
    std::string text = "a";
    for (int i = 0; i < 100; ++i)
        text += "\nline";
    f.Load(text);
    TRVRuler ruler;
    ruler.SetRulerType(rtVertical);
    ruler.SetZozaRizaEdit(&f.editor);
    ruler.LoadMargins();
    const double k = 1 / ruler.PixelsPerUnit();
    EXPECT_NEAR(ruler.PageHeight(), k * f.editor.RVData().DocumentHeight, 1e-9);
    EXPECT_NEAR(ruler.TopMargin(), k * 5, 1e-9);

    const int step = f.editor.GetVSmallStep();
    f.editor.ScrollTo(300);
    const int y = f.editor.VPos() * step;
    ASSERT_GT(y, 100);
    // The editor keeps its scroll position (not the text at its top), so the text moves down
    // by the 40 pixels the margin grew, as the margin on the ruler beside it does.
    int left = 0, top = 0;
    ASSERT_TRUE(f.editor.RVData().GetItemCoords(50, left, top));
    ruler.SetTopMargin(k * 45);
    EXPECT_EQ(f.editor.TopMargin, 45);
    EXPECT_EQ(f.editor.VPos() * step, y);
    int movedLeft = 0, movedTop = 0;
    ASSERT_TRUE(f.editor.RVData().GetItemCoords(50, movedLeft, movedTop));
    EXPECT_EQ(movedTop, top + 40);
    EXPECT_NEAR(ruler.PageHeight(), k * f.editor.RVData().DocumentHeight, 1e-9);
}

TEST(RVRulerTable, ColumnDropResizesTheColumnAsOneUndoableActionAroundAClosedCellEditor)
{
    // An automatic width (0) stays automatic; a pixel width becomes the table's new width; a
    // percent width stays the share of the text width the table takes, without creeping up a
    // percent at every drop.
    for (const int best : {0, 400, -50}) {
        SCOPED_TRACE(best);
        TableInEditor t(2, 3, [best](TRVTableItemInfo& table) { table.BestWidth = best; });
        TRVTableItemInfo& table = *t.table;
        t.Edit(1, 0);
        t.f.editor.InsertText("q");
        RulerOn on(t, rtHorizontal);
        TRVRuler& ruler = on.ruler;
        ruler.LoadFromEditor();
        TRulerTableEditor& te = ruler.TableEditor();
        ASSERT_TRUE(te.Active());
        const std::string before = t.f.RVF();
        const int width0 = table.GetCell(0, 0)->Width;
        const int width1 = table.GetCell(0, 1)->Width;
        const int width2 = table.GetCell(0, 2)->Width;
        const int tableWidth = table.GetWidth(nullptr);
        const double k = 1 / ruler.PixelsPerUnit();

        std::string during;
        on.Paint();
        on.Drag(te.Cells()[0].Position + 4, 8, 20, &during, &t);
        EXPECT_EQ(ruler.DragKind(), dkNone);
        // The cell editor was closed while the column moved (its typing handed to the document
        // as an action of its own) and is open again on its cell.
        EXPECT_EQ(during, "none");
        EXPECT_EQ(t.Edited(), "1,0");
        EXPECT_EQ(t.f.DumpDocument(*table.GetCell(1, 0)->GetRVData()), "q");
        // The column widens by 20 pixels and the next one gives them up; the table keeps its width.
        EXPECT_EQ(table.GetCell(0, 0)->Width, width0 + 20);
        EXPECT_EQ(table.GetCell(1, 0)->Width, width0 + 20);
        EXPECT_EQ(table.GetCell(0, 1)->Width, width1 - 20);
        EXPECT_EQ(table.GetCell(0, 2)->Width, width2);
        EXPECT_EQ(table.GetWidth(nullptr), tableWidth);
        if (best < 0) {
            const int available = t.f.Data().TextWidth;
            EXPECT_EQ(table.BestWidth, -std::clamp(int(qv::Round(100.0 * tableWidth / available)), 1, 100));
            EXPECT_EQ(table.BestWidth, -50);
        } else {
            EXPECT_EQ(table.BestWidth, best == 0 ? 0 : tableWidth);
        }
        // The ruler shows the table's new geometry.
        EXPECT_NEAR(te.Cells()[0].CellWidth(), k * (width0 + 20), 1e-9);
        // The typing and the drop are two actions of the document.
        ASSERT_EQ(t.f.Data().FUndoList->Count(), 2);

        // One undo takes the drop back (the fresh cell editor closes first), the next the typing.
        t.f.editor.Undo();
        TableInEditor::Pump();
        EXPECT_EQ(table.GetCell(0, 0)->Width, width0);
        EXPECT_EQ(table.GetCell(0, 1)->Width, width1);
        EXPECT_EQ(table.BestWidth, best);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(table.GetCell(0, c)->BestWidth, 0) << c;
        EXPECT_EQ(t.f.Data().FUndoList->Count(), 1);
        t.Close();
        EXPECT_EQ(t.f.RVF(), before);
    }
}

TEST(RVRulerTable, RowDropResizesTheTableRowOfTheRulerRowAsOneUndoableAction)
{
    // Rows 0 and 1 are covered by one cell each column: ruler row 1 is table row 2.
    TableInEditor t(3, 2, [](TRVTableItemInfo& table) {
        table.CellGrid->MergeCells(0, 0, 1, 2, true, false);
        table.CellGrid->MergeCells(0, 1, 1, 2, true, false);
    });
    TRVTableItemInfo& table = *t.table;
    t.Edit(2, 1);
    RulerOn on(t, rtVertical);
    TRVRuler& ruler = on.ruler;
    ruler.LoadFromEditor();
    TRulerTableEditor& te = ruler.TableEditor();
    ASSERT_TRUE(te.Active());
    ASSERT_EQ(te.Rows().Count(), 2);
    const std::string before = t.f.RVF();
    const int top = table.GetCell(0, 0)->BoxHeight();
    const int height = table.GetCell(2, 0)->BoxHeight();
    const int tableHeight = table.GetHeight(nullptr);
    const double k = 1 / ruler.PixelsPerUnit();

    std::string during;
    on.Paint();
    // Ruler row 1 is the last: the table's bottom border is dragged down.
    on.Drag(12, te.BorderPosition(btBottom) + 4, 30, &during, &t);
    EXPECT_EQ(during, "none");
    EXPECT_EQ(t.Edited(), "2,1");
    EXPECT_EQ(table.GetCell(2, 0)->BoxHeight(), height + 30);
    EXPECT_EQ(table.GetCell(2, 1)->BoxHeight(), height + 30);
    EXPECT_EQ(table.GetCell(0, 0)->BoxHeight(), top);
    EXPECT_EQ(table.GetHeight(nullptr), tableHeight + 30);
    EXPECT_NEAR(te.Rows()[1].RowHeight(), k * (height + 30), 1e-9);
    ASSERT_EQ(t.f.Data().FUndoList->Count(), 1);

    t.f.editor.Undo();
    TableInEditor::Pump();
    EXPECT_EQ(table.GetCell(2, 0)->BoxHeight(), height);
    EXPECT_EQ(table.GetHeight(nullptr), tableHeight);
    EXPECT_EQ(table.GetCell(2, 0)->BestHeight, 0);
    EXPECT_EQ(t.f.Data().FUndoList->Count(), 0);
    t.Close();
    EXPECT_EQ(t.f.RVF(), before);
}

// Columns 0 and 1 are spanned by one cell in the only row: no cell gives either width.
void SpanTheFirstTwoColumnsOfTheOnlyRow(TRVTableItemInfo& table)
{
    table.CellGrid->MergeCells(0, 0, 2, 1, false, false);
    table.DeleteRows(1, 1, false);
}

TEST(RVRulerTable, AColumnAfterAnUnknownOneInTheSameSpanIsUnknownToo)
{
    struct Case {
        const char* name;
        std::function<void(TRVTableItemInfo&)> merge;
        bool known;
    };
    const Case cases[] = {
        {"unknown", SpanTheFirstTwoColumnsOfTheOnlyRow, false},
        // Column 0 comes from row 1, column 1 from the cell covering it in row 0 less column 0.
        {"known", [](TRVTableItemInfo& table) {
             table.CellGrid->MergeCells(0, 0, 2, 1, false, false);
             table.CellGrid->MergeCells(1, 1, 2, 1, false, false);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableInEditor t(2, 3, c.merge);
        TRVTableItemInfo& table = *t.table;
        ASSERT_EQ(table.ColCount(), 3);
        t.Edit(0, 2);
        RulerOn on(t, rtHorizontal);
        TRVRuler& ruler = on.ruler;
        ruler.LoadFromEditor();
        const TRulerTableEditor& te = ruler.TableEditor();
        ASSERT_TRUE(te.Active());
        ASSERT_EQ(te.Cells().Count(), 3);
        const double k = 1 / ruler.PixelsPerUnit();
        const int spanning = table.GetCell(0, 0)->Width;
        if (c.known) {
            const int first = table.GetCell(1, 0)->Width;
            EXPECT_NEAR(te.Cells()[0].ColumnWidth(), k * first, 1e-9);
            EXPECT_NEAR(te.Cells()[1].ColumnWidth(),
                k * (spanning - first - 2 * table.CellBorderWidth - table.CellHSpacing), 1e-9);
        } else {
            EXPECT_EQ(te.Cells()[0].ColumnWidth(), -1);
            EXPECT_EQ(te.Cells()[1].ColumnWidth(), -1);
        }
        EXPECT_NEAR(te.Cells()[2].ColumnWidth(), k * table.GetCell(0, 2)->Width, 1e-9);
        t.Close();
    }
}

TEST(RVRulerTable, AColumnDropWithoutAWidthToResizeFromChangesNothing)
{
    // A drop on the border of the cell spanning two columns of unknown width, and a drop that
    // would leave the first column narrower than a pixel.
    struct Case {
        const char* name;
        std::function<void(TRVTableItemInfo&)> merge;
        bool mouse;
    };
    const Case cases[] = {
        {"unknown width", SpanTheFirstTwoColumnsOfTheOnlyRow, true},
        {"below a pixel", [](TRVTableItemInfo&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableInEditor t(2, 3, c.merge);
        TRVTableItemInfo& table = *t.table;
        t.Edit(0, 2);
        RulerOn on(t, rtHorizontal);
        TRVRuler& ruler = on.ruler;
        ruler.LoadFromEditor();
        TRulerTableEditor& te = ruler.TableEditor();
        ASSERT_TRUE(te.Active());
        const std::string before = t.f.RVF();
        std::vector<int> widths;
        for (int col = 0; col < 3; ++col)
            if (TRVTableCellData* cell = table.GetCell(0, col))
                widths.push_back(cell->Width);
        const double k = 1 / ruler.PixelsPerUnit();

        on.Paint();
        if (c.mouse)
            on.Drag(te.Cells()[0].Position + 4, 8, 20);
        else
            te.SetCellPosition(0, te.GetCellPosition(0) - te.Cells()[0].ColumnWidth() - 10 * k);
        EXPECT_EQ(t.Edited(), "0,2");
        EXPECT_EQ(t.f.Data().FUndoList->Count(), 0);
        EXPECT_EQ(t.f.editor.CanUndo(), rvukNone);
        std::vector<int> after;
        for (int col = 0; col < 3; ++col)
            if (TRVTableCellData* cell = table.GetCell(0, col))
                after.push_back(cell->Width);
        EXPECT_EQ(after, widths);
        // The ruler shows the table as it is again.
        ASSERT_TRUE(te.Active());
        EXPECT_NEAR(te.Cells()[0].CellWidth(), k * widths[0], 1e-9);
        t.Close();
        EXPECT_EQ(t.f.RVF(), before);
    }
}
