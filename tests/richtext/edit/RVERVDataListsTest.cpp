// List markers on fixed metrics: applying, removing and re-levelling lists with their undo,
// refused list numbers and levelless lists, page breaks kept with the paragraph, the numbering
// refresh of later markers (only paragraphs whose marker measure changed are laid out again; a
// marker in a table cell makes the root document format again), the numbering collected from a
// range, and positions kept off markers.
#include "RVEditFakeItems.h"
#include "RVEditKeys.h"

#include "richtext/core/RVSeqItem.h"
#include "richtext/table/RVTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

using namespace edit_keys;

namespace {

// A list style without levels (index 3 of the test style sheet).
[[maybe_unused]] constexpr int lsNoLevels = 3;

struct ListFixture : EditorFixture {
    ListFixture()
    {
        style->ListStyles().Add();
        // Numbers measure by their text alone.
        for (int listNo : {lsNumbered, lsTwoLevels})
            for (int level = 0; level < style->ListStyles()[listNo].Levels.Count(); ++level) {
                TRVListLevel& l = style->ListStyles()[listNo].Levels[level];
                l.LeftIndent = l.FirstIndent = l.MarkerIndent = 0;
            }
    }

    std::string Selection()
    {
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        Data().GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
        return std::to_string(startNo) + ":" + std::to_string(startOffs) + "-" + std::to_string(endNo) + ":"
            + std::to_string(endOffs);
    }

    TRVMarkerItemInfo& Marker(int itemNo) { return dynamic_cast<TRVMarkerItemInfo&>(*Data().GetItem(itemNo)); }

    // The markers' texts in document order.
    std::string Numbers()
    {
        std::string out;
        for (int i = 0; i < Data().GetItemCount(); ++i)
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Data().GetItem(i)))
                out += (out.empty() ? "" : " ") + marker->DisplayString;
        return out;
    }

    void ExpectFullLayout()
    {
        const std::string layout = Layout();
        Data().Format(true, true, true, 0, Data().GetFormatCanvas(), false, false, false);
        EXPECT_EQ(Layout(), layout);
    }

    // The reformat records of the last undo action as "first-last" and "root".
    std::vector<std::string> ReformatRecords()
    {
        std::vector<std::string> out;
        const TRVUndoInfos* action = Data().FUndoList->Last();
        if (!action)
            return out;
        for (const auto& record : action->Records)
            if (auto* reformat = dynamic_cast<const TRVUndoReformateRange*>(record.get()))
                out.push_back(reformat->FormatRoot
                        ? "root"
                        : std::to_string(reformat->ItemNo) + "-" + std::to_string(reformat->LastAffectedItemNo));
        return out;
    }
};

// Font metrics that note every text they measure.
class CountingMetrics : public qv::FixedFontMetrics {
public:
    CountingMetrics()
        : qv::FixedFontMetrics(10)
    {
    }
    std::vector<std::u16string> Measured;
    void GetCharAdvances(const qv::TFont& font, std::u16string_view text, int* advances) override
    {
        Measured.emplace_back(text);
        qv::FixedFontMetrics::GetCharAdvances(font, text, advances);
    }
};

} // namespace

TEST(RVERVDataLists, ListAppliedBeforeALaterParagraphRenumbersItAtOnceAndAfterUndo)
{
    ListFixture f;
    f.Load("a\nb\nc\nd\n{list 0}|e");
    const std::string before = f.RVF();
    f.Select(1, 1, 3, 2);
    f.editor.ApplyListStyle(lsNumbered, 0, 1, false);
    EXPECT_EQ(f.Dump(), "a\n{list 0}|b\n{list 0}|c\n{list 0}|d\n{list 0}|e");
    EXPECT_EQ(f.Numbers(), "1. 2. 3. 4.");
    EXPECT_EQ(f.Selection(), "2:1-6:2");
    EXPECT_EQ(f.editor.CanUndo(), rvukList);
    f.ExpectFullLayout();

    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.Numbers(), "1.");
    f.ExpectFullLayout();
    f.editor.Redo();
    EXPECT_EQ(f.Numbers(), "1. 2. 3. 4.");
    f.ExpectFullLayout();

    // A start value restarts the list at the range's first paragraph.
    f.Load("a\nb\n{list 0}|c");
    f.Select(0, 1, 1, 2);
    f.editor.ApplyListStyle(lsNumbered, 0, 5, true);
    EXPECT_EQ(f.Numbers(), "5. 6. 7.");
    EXPECT_TRUE(f.Marker(0).Reset);
    EXPECT_FALSE(f.Marker(2).Reset);
    f.ExpectFullLayout();
}

TEST(RVERVDataLists, UndoAndRedoOfADeletionRelayTheRenumberedLaterMarkers)
{
    // Deleting list items before the tenth makes it "5."; undo gives "10." back and redo "5.",
    // each laid out as a full format would.
    ListFixture f;
    f.Load("{list 0}|a\n{list 0}|b\n{list 0}|c\n{list 0}|d\n{list 0}|e\n{list 0}|f\n{list 0}|g\n{list 0}|h\n"
           "{list 0}|i\n{list 0}|j\nend");
    f.Select(3, 1, 13, 1);
    f.editor.DeleteSelection();
    EXPECT_EQ(f.Numbers(), "1. 2. 3. 4. 5.");
    f.ExpectFullLayout();
    f.editor.Undo();
    EXPECT_EQ(f.Numbers(), "1. 2. 3. 4. 5. 6. 7. 8. 9. 10.");
    f.ExpectFullLayout();
    f.editor.Redo();
    EXPECT_EQ(f.Numbers(), "1. 2. 3. 4. 5.");
    f.ExpectFullLayout();
}

TEST(RVERVDataLists, ADeletionOfBulletsBeforeNumbersRelaysTheRenumberedLaterMarkers)
{
    // Three bulleted items and nine numbered ones go: "10." and "11." become "1." and "2.". The
    // refresh started after the place of the first numbered marker, which the bullets' removal
    // had moved past the markers left, so they kept the measure of their old numbers.
    ListFixture f;
    std::string document = "a\n{list 1}|b1\n{list 1}|b2\n{list 1}|b3";
    for (int n = 1; n <= 11; ++n)
        document += "\n{list 0}|n" + std::to_string(n);
    f.Load(document);
    f.Select(0, 2, 24, 3);
    f.editor.DeleteSelection();
    EXPECT_EQ(f.Numbers(), "1. 2.");
    f.ExpectFullLayout();
    f.editor.Undo();
    f.ExpectFullLayout();
    f.editor.Redo();
    EXPECT_EQ(f.Numbers(), "1. 2.");
    f.ExpectFullLayout();
}

TEST(RVERVDataLists, TextStylesAppliedOverListItemsKeepEveryMarkerAsAFullLayoutMeasuresIt)
{
    // Selections that start on a marker, before one, inside an item and end in later items of
    // bulleted, numbered and two-level lists; after each style, its undo and its redo, every
    // marker (numbers of one and of two digits) measures as a whole format measures it.
    std::string document = "a\n{list 1}|b1\n{list 1}|b2";
    for (int n = 1; n <= 11; ++n)
        document += "\n{list 0}|n" + std::to_string(n);
    document += "\n{list 2}|t\n{list 2.1}|u\nend";
    struct Range {
        int startNo, startOffs, endNo, endOffs;
    };
    const Range ranges[] = {{0, 1, 2, 2}, {1, 0, 6, 1}, {2, 2, 30, 0}, {13, 1, 22, 2}, {21, 0, 28, 1},
        {0, 0, 31, 3}};
    for (int styleNo = 0; styleNo < tsCount; ++styleNo)
        for (const Range& r : ranges) {
            SCOPED_TRACE("style " + std::to_string(styleNo) + " from " + std::to_string(r.startNo) + ":"
                + std::to_string(r.startOffs) + " to " + std::to_string(r.endNo) + ":" + std::to_string(r.endOffs));
            ListFixture f;
            f.Load(document);
            ASSERT_LT(r.endNo, f.Data().GetItemCount());
            f.Select(r.startNo, r.startOffs, r.endNo, r.endOffs);
            f.editor.ApplyTextStyle(styleNo);
            f.ExpectFullLayout();
            if (f.editor.CanUndo() == rvukNone)
                continue;
            f.editor.Undo();
            f.ExpectFullLayout();
            f.editor.Redo();
            f.ExpectFullLayout();
        }
}

TEST(RVERVDataLists, RemovingListsAndChangingLevels)
{
    ListFixture f;
    // The text after a removed marker starts the paragraph in the paragraph's style; the caret
    // stays in its text.
    f.Load("#2>{list 0}|a|1:b\n{list 0}|c");
    const std::string before = f.RVF();
    f.SetCaret(2, 2);
    f.editor.RemoveLists();
    EXPECT_EQ(f.Dump(), "#2>a|1:b\n{list 0}|c");
    EXPECT_EQ(f.Numbers(), "1.");
    EXPECT_EQ(f.Caret(), "1:2");
    f.ExpectFullLayout();
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.Numbers(), "1. 2.");

    // Levels change by the step and stop at the list's last level and at 0; paragraphs without
    // markers are left alone; a list without levels stays at level 0.
    struct Case {
        int step;
        const char* expected;
    };
    const Case cases[] = {
        {1, "{list 2.1}|a\n{list 2.1}|b\nplain\n{list 3}|x"},
        {5, "{list 2.1}|a\n{list 2.1}|b\nplain\n{list 3}|x"},
        {-1, "{list 2}|a\n{list 2}|b\nplain\n{list 3}|x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        f.Load("{list 2}|a\n{list 2.1}|b\nplain\n{list 3}|x");
        f.Select(0, 1, 6, 2);
        f.editor.ChangeListLevels(c.step);
        EXPECT_EQ(f.Dump(), c.expected);
        f.ExpectFullLayout();
    }
}

TEST(RVERVDataLists, ListsRemovedFromTheMiddleRenumberTheItemsBelowInEitherDirection)
{
    // Twelve items, the sixth and the last empty, plain paragraphs and a line before the last;
    // the lists of the sixth to the eleventh go, so the last becomes "6.". The selection runs
    // forward and backward, and ends in the eleventh item or in the paragraph of three text
    // styles before the last item, where the removal's own layout reaches the last item's
    // paragraph and shows its new number at once; the numbers and their measures follow at once,
    // after undo and after redo.
    std::string document = "a";
    for (int n = 1; n <= 11; ++n)
        document += "\n{list 2}|" + (n == 6 ? std::string() : "n" + std::to_string(n));
    document += "\n{hr}\nh\n\nz|4:e, |d\n{list 2}|";
    for (const bool toLast : {false, true})
        for (const bool backward : {false, true}) {
            SCOPED_TRACE(std::string(toLast ? "to the paragraph before the last item, " : "")
                + (backward ? "backward" : "forward"));
            ListFixture f;
            f.Load(document);
            std::vector<int> markers;
            for (int i = 0; i < f.Data().GetItemCount(); ++i)
                if (dynamic_cast<TRVMarkerItemInfo*>(f.Data().GetItem(i)))
                    markers.push_back(i);
            ASSERT_EQ(markers.size(), 12u);
            const int first = markers[5] + 1, last = toLast ? markers[11] - 3 : markers[10] + 1;
            const int lastOffs = toLast ? 1 : 2;
            if (backward)
                f.Select(last, lastOffs, first, 0);
            else
                f.Select(first, 0, last, lastOffs);
            f.editor.RemoveLists();
            EXPECT_EQ(f.Numbers(), "1. 2. 3. 4. 5. 6.");
            f.ExpectFullLayout();
            f.editor.Undo();
            EXPECT_EQ(f.Numbers(), "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. 12.");
            f.ExpectFullLayout();
            f.editor.Redo();
            EXPECT_EQ(f.Numbers(), "1. 2. 3. 4. 5. 6.");
            f.ExpectFullLayout();
        }
}

TEST(RVERVDataLists, RefusedListNumberAndPageBreaksKept)
{
    ListFixture f;
    f.Load("a\nb");
    const std::string before = f.RVF();
    f.SetCaret(0, 1);
    for (int listNo : {-1, 4, 99}) {
        f.editor.ApplyListStyle(listNo, 0, 1, false);
        EXPECT_EQ(f.RVF(), before);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    }

    // A page break before the paragraph goes to its marker and back to its text.
    f.Load("x\n=a|1:b");
    const std::string plain = f.RVF();
    f.SetCaret(1, 1);
    f.editor.ApplyListStyle(lsNumbered, 0, 1, false);
    EXPECT_EQ(f.Dump(), "x\n={list 0}|a|1:b");
    const std::string listed = f.RVF();
    f.editor.RemoveLists();
    EXPECT_EQ(f.Dump(), "x\n=a|1:b");
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), listed);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), plain);
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), listed);
}

TEST(RVERVDataLists, RefreshLaysOutOnlyParagraphsWhoseMarkerChanged)
{
    ListFixture f;
    CountingMetrics counting;
    qv::RecordingCanvas canvas(counting, 4000, 4000);
    f.editor.OnGetFormatCanvas = [&canvas](TCustomZozaRiza&, qv::Canvas*) -> qv::Canvas* { return &canvas; };
    std::string document = "top";
    for (int i = 1; i <= 120; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "p%03d", i);
        document += std::string("\n{list 0}|") + text;
    }
    auto measuredParagraphs = [&counting] {
        std::set<std::string> out;
        for (const std::u16string& text : counting.Measured)
            if ((text.size() == 4 && text[0] == u'p') || text == u"top")
                out.insert(edit_test_detail::Utf16ToUtf8(text));
        counting.Measured.clear();
        return out;
    };

    // A list applied atop: numbers 9 and 99 become 10 and 100, which are wider.
    f.Load(document);
    f.SetCaret(0, 1);
    counting.Measured.clear();
    f.editor.ApplyListStyle(lsNumbered, 0, 1, false);
    EXPECT_EQ(f.Marker(240).DisplayString, "121.");
    EXPECT_EQ(measuredParagraphs(), (std::set<std::string>{"top", "p001", "p009", "p099"}));
    EXPECT_EQ(f.ReformatRecords(), (std::vector<std::string>{"198-199", "18-19"}));
    f.ExpectFullLayout();
    f.editor.Undo();
    EXPECT_EQ(f.Marker(239).DisplayString, "120.");
    f.ExpectFullLayout();

    // Enter atop the list makes a new first item: the same paragraphs change their measure.
    f.Load(document);
    f.SetCaret(2, 1);
    counting.Measured.clear();
    ASSERT_TRUE(Enter(f));
    EXPECT_EQ(f.Marker(241).DisplayString, "121.");
    const std::set<std::string> measured = measuredParagraphs();
    EXPECT_TRUE(measured.count("p009"));
    EXPECT_TRUE(measured.count("p099"));
    EXPECT_LE(measured.size(), 5u);
    f.ExpectFullLayout();
}

TEST(RVERVDataLists, AMarkerInATableCellMakesTheRootFormatAgain)
{
    ListFixture f;
    f.Load("{list 0}|a\n{list 0}|b");
    TRVEditRVData& d = f.Data();
    auto table = TRVTableItemInfo::CreateWithSize(1, 1, &d);
    TRVTableCellData& cell = *table->GetCell(0, 0);
    cell.Clear();
    auto cellMarker = std::make_unique<TRVMarkerItemInfo>(&cell, lsNumbered, 0, 1, false);
    TRVMarkerItemInfo& inCell = *cellMarker;
    cell.AddItem("", std::move(cellMarker));
    cell.AddTextA("c", 0, -1);
    std::string text;
    table->Inserting(&d, text, false);
    TRVTableItemInfo& ref = *table;
    d.AddItem(text, std::move(table));
    ref.Inserted(&d, d.GetItemCount() - 1);
    d.AddParaText("end", 0, 0);
    f.editor.Format();
    ASSERT_EQ(inCell.DisplayString, "3.");

    f.SetCaret(1, 1);
    f.editor.RemoveLists();
    EXPECT_EQ(inCell.DisplayString, "2.");
    EXPECT_EQ(f.ReformatRecords(), (std::vector<std::string>{"root"}));
    f.ExpectFullLayout();
    f.editor.Undo();
    EXPECT_EQ(inCell.DisplayString, "3.");
    f.ExpectFullLayout();
}

TEST(RVERVDataLists, NumberingCollectedFromARange)
{
    ListFixture f;
    f.Load("{list 0}|a\n{list 1}|b\n{list 0}|c");
    TRVEditRVData& d = f.Data();
    // Sequences after "a", "b" and "c".
    for (const auto& [itemNo, name] :
        std::vector<std::pair<int, std::string>>{{2, "Fig"}, {5, "tab"}, {8, "fig"}}) {
        auto seq = std::make_unique<TRVSeqItemInfo>(&d, name, rvseqDecimal, 0, 1, false);
        seq->ItemOptions |= rvioSameAsPrev;
        d.Items().Entries.insert(d.Items().Entries.begin() + itemNo, TRVItemEntry{"", std::move(seq)});
        d.ItemsChanged();
        d.AddSeqInList(itemNo);
    }
    f.editor.Format();
    ASSERT_EQ(f.Dump(), "{list 0}|a|{TRVSeqItemInfo}\n{list 1}|b|{TRVSeqItemInfo}\n{list 0}|c|{TRVSeqItemInfo}");

    std::vector<std::string> names;
    std::vector<int> lists;
    int seqIndex = -2, markerIndex = -2, last = -2;
    // The last numbered item of the range wins, and the range grows to whole paragraphs.
    d.CollectNumbering(0, 1, false, names, lists, seqIndex, markerIndex, last);
    EXPECT_EQ(names, (std::vector<std::string>{"fig"}));
    EXPECT_EQ(lists, (std::vector<int>{lsNumbered}));
    EXPECT_EQ(std::vector<int>({seqIndex, markerIndex, last}), std::vector<int>({0, 0, 2}));
    // Before a change: the first ones, one lower; bulleted lists need no numbers.
    d.CollectNumbering(1, 5, true, names, lists, seqIndex, markerIndex, last);
    EXPECT_EQ(names, (std::vector<std::string>{"fig", "tab"}));
    EXPECT_EQ(lists, (std::vector<int>{lsNumbered}));
    EXPECT_EQ(std::vector<int>({seqIndex, markerIndex, last}), std::vector<int>({-1, -1, 5}));
    // Nothing for a negative item.
    d.CollectNumbering(-1, 5, false, names, lists, seqIndex, markerIndex, last);
    EXPECT_TRUE(names.empty() && lists.empty());
    EXPECT_EQ(std::vector<int>({seqIndex, markerIndex}), std::vector<int>({-1, -1}));

    // After the first marker restarts at 9, a refresh from it lays out again the paragraph whose
    // marker grew ("10.") and holds a sequence of the same name.
    f.Marker(0).Reset = true;
    f.Marker(0).StartFrom = 9;
    d.UpdateMarkerNumbering(0, false);
    d.BeginUndoAction(rvukList, false);
    d.RefreshNumberingOfRange(0, 0);
    EXPECT_EQ(f.Marker(6).DisplayString, "10.");
    EXPECT_EQ(f.ReformatRecords(), (std::vector<std::string>{"6-8"}));
}

TEST(RVERVDataLists, PositionsAndTheCaretKeepOffMarkers)
{
    ListFixture f;
    f.Load("x\n{list 0}|ab\n{list 0}|cd");
    TRVEditRVData& d = f.Data();
    struct Case {
        int item, offs;
        bool forward;
        int expectedItem, expectedOffs;
    };
    const Case cases[] = {
        {1, 0, false, 0, 2}, // before a marker, backward: the end of the item before
        {1, 1, false, 2, 1}, // after it: the start of its text
        {1, 0, true, 2, 1},
        {3, 0, false, 2, 3},
        {2, 2, false, 2, 2}, // not a marker: unchanged
    };
    for (const Case& c : cases) {
        int item = c.item, offs = c.offs;
        d.MovePositionOffMarker(item, offs, c.forward);
        EXPECT_EQ(std::make_pair(item, offs), std::make_pair(c.expectedItem, c.expectedOffs))
            << c.item << ":" << c.offs << (c.forward ? " forward" : " backward");
    }
    // A marker at the document's start always sends the position forward.
    f.Load("{list 0}|ab");
    int item = 0, offs = 0;
    d.MovePositionOffMarker(item, offs, false);
    EXPECT_EQ(std::make_pair(item, offs), std::make_pair(1, 1));

    // The caret piece on a marker: forward to the next piece's start, backward to the end of the
    // piece before, forward anyway at piece 0.
    f.Load("x\n{list 0}|ab");
    for (const bool forward : {true, false}) {
        d.FCaretDrawItemNo = 1;
        int offset = -7;
        d.MoveCaretOffMarker(forward, offset);
        EXPECT_EQ(std::make_pair(d.FCaretDrawItemNo, offset), forward ? std::make_pair(2, 1) : std::make_pair(0, 2));
    }
    f.Load("{list 0}|ab");
    d.FCaretDrawItemNo = 0;
    int offset = -7;
    d.MoveCaretOffMarker(false, offset);
    EXPECT_EQ(std::make_pair(d.FCaretDrawItemNo, offset), std::make_pair(1, 1));
    d.BuildCaretStops(offset - 2);

    // A copied marker starts the next item of the same list: no restart, removable, no page break.
    f.Load("={list 0}|ab");
    f.Marker(0).Reset = true;
    f.Marker(0).StartFrom = 3;
    f.Marker(0).Unremovable = true;
    f.Marker(0).Tag = TRVTag::FromInt(4);
    bool full = false;
    d.BeginUndoAction(rvukInsert, false);
    EXPECT_FALSE(d.CopyParaListMarker(-1, 2, true, full));
    d.AddParaText("", 0, 0);
    EXPECT_TRUE(d.CopyParaListMarker(1, 2, true, full));
    TRVMarkerItemInfo& copy = f.Marker(2);
    EXPECT_EQ(std::make_tuple(copy.ListNo, copy.Level, copy.StartFrom), std::make_tuple(lsNumbered, 0, 3));
    EXPECT_FALSE(copy.Reset);
    EXPECT_FALSE(copy.Unremovable);
    EXPECT_FALSE(copy.GetPageBreakBefore());
    EXPECT_EQ(copy.Tag, TRVTag::FromInt(4));
    EXPECT_GE(copy.GetIndexInList(d.GetMarkers(false)), 0);
}

// A list whose marker makes a paragraph wider than the page, where the indent and the text alone
// fit: the page widens at once, as a full format makes it, since the marker is measured when the
// edit weighs the paragraph's width (a table then widens the edited cell as well).
TEST(RVERVDataLists, AMarkerThatMakesAParagraphWiderThanThePageWidensItAtOnce)
{
    ListFixture f;
    f.Load("abcdef");
    const int page = f.Data().DocumentWidth;
    const int text = f.Data().DrawItems.GetItem(0)->Width;
    f.Select(0, 1, 0, 1);
    f.editor.ApplyListStyle(lsBullet, 0, 1, false);
    ASSERT_EQ(f.Dump(), "{list 1}|abcdef");
    const int marker = f.Marker(0).GetMinWidth(nullptr, f.Data().GetFormatCanvas(), &f.Data());
    ASSERT_GT(marker, 2);

    TRVListLevel& level = f.style->ListStyles()[lsBullet].Levels[0];
    level.FirstIndent = 0;
    level.LeftIndent = page - text - marker / 2;
    f.Load("abcdef");
    f.Select(0, 1, 0, 1);
    f.editor.ApplyListStyle(lsBullet, 0, 1, false);
    const int edited = f.Data().DocumentWidth;
    EXPECT_GT(edited, page);
    f.ExpectFullLayout();
    EXPECT_EQ(f.Data().DocumentWidth, edited);
}

// A marker whose indent made the paragraph wider than the page, taken away by Backspace where a
// click left the selection's anchor: the document is formatted whole again (its width shrinks),
// and the anchor, still on a piece of the text that followed the marker, names an item the
// deletion took away; the format keeps no selection from it and the caret stays at the text.
TEST(RVERVDataLists, BackspaceOverAMarkerThatWidenedThePageFormatsTheWholeDocument)
{
    ListFixture f;
    f.style->ListStyles()[lsBullet].Levels[0].LeftIndent = 600;
    f.Load("abcdef");
    f.Select(0, 1, 0, 1);
    f.editor.ApplyListStyle(lsBullet, 0, 1, false);
    ASSERT_EQ(f.Dump(), "{list 1}|abcdef");
    ASSERT_GT(f.Data().DocumentWidth, 600);
    f.Select(1, 1, 1, 1);
    EXPECT_TRUE(Backspace(f));
    EXPECT_EQ(f.Dump(), "abcdef");
    EXPECT_EQ(f.Caret(), "0:1");
    EXPECT_LT(f.Data().DocumentWidth, 600);
    f.ExpectFullLayout();
}
