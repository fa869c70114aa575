// Lookups between items and pieces, pieces by y and by point, the piece range of an edit and the
// checkpoint that scrolling brings into view.
#include "RVLayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Members are built in this order and destroyed in reverse: the canvas needs the metrics, and the
// document gets pointers to the style sheet and the canvas, so it must come last.
struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet())
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
    }
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;

    void Format(int textWidth)
    {
        // The extra 10 pixels are the two side margins of 5, which is why pieces start at x 5.
        // Characters are 10 wide, so Format(50) leaves room for five on a line.
        doc.ClientWidth = textWidth + 10;
        doc.FormatAll();
    }
};

} // namespace

TEST(CRVFDataLookupTest, ItemPositionsAndPiecePositions)
{
    Layout layout;
    layout.doc.AddTextA("aaaaa bbbb", 0, 0);
    layout.doc.AddItem("", MakePicture(&layout.doc, 10, 10));
    layout.Format(50);
    // Each string reads: "|" for a piece that starts a line, item number, first offset + length,
    // left,top and width x height. The picture has no "|" because it shares the second line,
    // filling its last 10 pixels (45 to 55).
    ASSERT_EQ(Pieces(layout.doc), (std::vector<std::string>{"|0 1+5 5,5 50x13", "|0 7+4 5,18 40x13",
                                      "1 0+0 45,20 10x10"}));
    // The swallowed blank (offset 6) is the end of the first piece; 7 the start of the second.
    const std::pair<int, int> expected[] = {{0, 1}, {0, 5}, {0, 6}, {1, 1}, {1, 2}, {1, 5}};
    // Offsets count from 1, and 11 stands after the last of the ten characters. In the second
    // piece the offset is rebased by 6, so 7 becomes 1 and 11 becomes 5. Each pair must also
    // convert back to the same offset.
    const int offsets[] = {1, 5, 6, 7, 8, 11};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(offsets[i]);
        int piece = 0, pieceOffs = 0, item = 0, itemOffs = 0;
        layout.doc.ItemToDrawItem(0, offsets[i], piece, pieceOffs);
        EXPECT_EQ(std::make_pair(piece, pieceOffs), expected[i]);
        layout.doc.DrawItemToItem(piece, pieceOffs, item, itemOffs);
        EXPECT_EQ(item, 0);
        EXPECT_EQ(itemOffs, offsets[i]);
    }
    int piece = 0, offs = 0;
    // A picture has just the offsets 0 (before it) and 1 (after it).
    layout.doc.ItemToDrawItem(1, 1, piece, offs);
    EXPECT_EQ(std::make_pair(piece, offs), std::make_pair(2, 1));
    // Numbers out of range give -1 in both directions; the pieces here are 0 to 2.
    layout.doc.ItemToDrawItem(-1, 0, piece, offs);
    EXPECT_EQ(piece, -1);
    int item = 0;
    layout.doc.DrawItemToItem(3, 0, item, offs);
    EXPECT_EQ(item, -1);
    EXPECT_EQ(layout.doc.FindFirstDrawItemOfItem(1), 2);
    // For text the limits are 1 and length + 1, here 4 + 1 = 5; for the picture the end is 1.
    EXPECT_EQ(layout.doc.GetOffsBeforeDrawItem(1), 1);
    EXPECT_EQ(layout.doc.GetOffsAfterDrawItem(1), 5);
    EXPECT_EQ(layout.doc.GetOffsAfterDrawItem(2), 1);
}

TEST(CRVFDataLookupTest, AStaleFirstPieceIsFoundAgain)
{
    Layout layout;
    for (int i = 0; i < 5; ++i)
        layout.doc.AddTextA("abc", 0, 0);
    layout.Format(100);
    // Every item has one piece, so item and piece numbers agree. The stored number is only a hint:
    // a wrong one must be detected, and the right one written back.
    layout.doc.GetItem(3)->FirstDrawItemNo = 1;
    EXPECT_EQ(layout.doc.ItemToFirstDrawItem(3), 3);
    EXPECT_EQ(layout.doc.GetItem(3)->FirstDrawItemNo, 3);
    // 99 lies past the last piece, so it must not be used as an index before it is checked.
    layout.doc.GetItem(4)->FirstDrawItemNo = 99;
    EXPECT_EQ(layout.doc.ItemToFirstDrawItem(4), 4);
}

TEST(CRVFDataLookupTest, PiecesByYAndByPoint)
{
    Layout empty;
    empty.Format(100);
    // The search by y answers 0 even without any item, so a caller can't take the result as proof
    // that a piece exists. The search by point answers -1.
    EXPECT_EQ(empty.doc.FindDrawItemByY(50, 0), 0);
    EXPECT_EQ(empty.doc.GetDrawItemAtPoint(10, 10), -1);

    // Lines at tops 5, 18, 31, 44, 57, two pieces each.
    Layout layout;
    for (int i = 0; i < 5; ++i) {
        layout.doc.AddTextA("ab", 0, 0);
        layout.doc.AddTextA("cd", 1, -1);
    }
    layout.Format(100);
    EXPECT_EQ(layout.doc.FindDrawItemByY(0, 0), 0);
    // The plain search returns the first piece whose top is at or below y: 31 is exactly the top
    // of the third line, while 32 already leads to the fourth.
    EXPECT_EQ(layout.doc.FindDrawItemByY(31, 0), 4);
    EXPECT_EQ(layout.doc.FindDrawItemByY(32, 0), 6);
    // Two lines above the line of the piece found: a safe start for painting.
    EXPECT_EQ(layout.doc.FindDrawItemByY(50, rvfdiLineBack), 5);
    // From 20 the piece found is 4 on the third line, and two lines up the last piece is 1. From
    // 10 only one line lies above, so the result stops at 0.
    EXPECT_EQ(layout.doc.FindDrawItemByY(20, rvfdiLineBack), 1);
    EXPECT_EQ(layout.doc.FindDrawItemByY(10, rvfdiLineBack), 0);
    EXPECT_EQ(layout.doc.FindDrawItemByY(32, rvfdiLastLine), 6);
    // Below the whole document the last piece is returned, not a number past the end.
    EXPECT_EQ(layout.doc.FindDrawItemByY(500, rvfdiLastLine), 9);
    EXPECT_EQ(layout.doc.GetFirstVisibleItem(), 0);
    layout.doc.VOffs = 44;
    layout.doc.ClientHeight = 13;
    // The view covers 44 to 57. Its top line holds pieces 6 and 7, but the answer steps two lines
    // back to 3, so it is a safe start and not the exact first visible piece.
    EXPECT_EQ(layout.doc.GetFirstVisibleItem(), 3);
    EXPECT_EQ(layout.doc.GetLastVisibleItem(), 8);

    EXPECT_EQ(layout.doc.GetDrawItemAtPoint(5, 5), 0);
    // Left and top edges belong to a piece, right and bottom edges do not: x 25 ends "ab" and
    // starts "cd", x 45 is past "cd", and y 70 is past the last line (57 to 70).
    EXPECT_EQ(layout.doc.GetDrawItemAtPoint(25, 20), 3);
    EXPECT_EQ(layout.doc.GetDrawItemAtPoint(45, 20), -1);
    EXPECT_EQ(layout.doc.GetDrawItemAtPoint(24, 69), 8);
    EXPECT_EQ(layout.doc.GetDrawItemAtPoint(24, 70), -1);
}

TEST(CRVFDataLookupTest, TheRangeOfAParagraphEdit)
{
    Layout layout;
    // Paragraphs: pieces 0-1, 2 (with a line break item at 3), 4.
    layout.doc.AddTextA("aaaa bbbb", 0, 0);
    layout.doc.AddTextA("cc", 0, 0);
    layout.doc.AddTextA("dd", 0, 0);
    layout.doc.GetItem(2)->SetBR(true);
    layout.doc.AddTextA("ee", 0, 0);
    layout.Format(50);
    int from = 0, to = 0;
    // The range grows to whole paragraphs and takes in one neighbour on each side where there is
    // one. Piece 0 alone gives 0-3: its own paragraph 0-1 and the next one, 2-3.
    layout.doc.GetParaDrawItemRange(0, 0, from, to);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(0, 3));
    layout.doc.GetParaDrawItemRange(2, 3, from, to);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(0, 4));
    layout.doc.GetParaDrawItemRange(4, 4, from, to);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(2, 4));
}

TEST(CRVFDataLookupTest, CheckpointsComingIntoView)
{
    auto build = [](Layout& layout) {
        for (int i = 0; i < 10; ++i) {
            if (i == 0 || i == 5)
                layout.doc.AddCheckpoint("cp" + std::to_string(i), true);
            if (i == 7)
                layout.doc.AddCheckpoint("silent", false);
            layout.doc.AddTextA("line", 0, 0);
        }
        layout.doc.AddCheckpoint("end", true);
        layout.Format(100);
        // The checkpoint "silent" is built with false and must not turn up in any of the expected
        // lists below.
        layout.doc.CheckpointHandler = true;
        layout.doc.ClientHeight = 20;
    };
    auto names = [](TestFormattedDoc& doc) {
        std::vector<std::string> result;
        // A null entry reports that no checkpoint is in view and is shown as "-". Clearing the
        // list means each call returns only the events since the previous one.
        for (TRVCPInfo* cp : doc.CheckpointEvents)
            result.push_back(cp ? cp->Name : "-");
        doc.CheckpointEvents.clear();
        return result;
    };
    using Names = std::vector<std::string>;
    // Tops: item i at 5 + 13 i; the document ends at 140.
    Layout visible;
    build(visible);
    visible.doc.CheckpointKind = cpeWhenVisible;
    visible.doc.CheckCheckpointVisibility();
    EXPECT_EQ(names(visible.doc), Names{"cp0"});
    // The view is now 40 to 60, between cp0 at 5 and cp5 at 70.
    visible.doc.VOffs = 40;
    visible.doc.CheckCheckpointVisibility();
    EXPECT_EQ(names(visible.doc), Names{"-"});
    visible.doc.VOffs = 60;
    visible.doc.CheckCheckpointVisibility();
    EXPECT_EQ(names(visible.doc), Names{"cp5"});
    visible.doc.VOffs = 125;
    visible.doc.CheckCheckpointVisibility();
    // The second call at the same position must add no event, as the checkpoint has not changed.
    visible.doc.CheckCheckpointVisibility();
    EXPECT_EQ(names(visible.doc), Names{"end"});

    Layout sections;
    build(sections);
    sections.doc.CheckpointKind = cpeAsSectionStart;
    sections.doc.VOffs = 40;
    sections.doc.CheckCheckpointVisibility();
    // cp0 has scrolled out above the view but still heads the section shown, where the other mode
    // reported "-".
    EXPECT_EQ(names(sections.doc), Names{"cp0"});
    sections.doc.VOffs = 65;
    sections.doc.CheckCheckpointVisibility();
    sections.doc.CheckCheckpointVisibility();
    EXPECT_EQ(names(sections.doc), Names{"cp5"});
    sections.doc.VOffs = 125;
    sections.doc.CheckCheckpointVisibility();
    EXPECT_EQ(names(sections.doc), Names{"end"});
    sections.doc.CheckpointHandler = false;
    // Back at the top cp0 would be due again, but without a handler nothing is reported.
    sections.doc.VOffs = 0;
    sections.doc.CheckCheckpointVisibility();
    EXPECT_EQ(names(sections.doc), Names{});
}
