// Hit testing and the selection of a formatted document on fixed metrics (10 pixels a
// character, lines 13 pixels high, margins 5): points around lines and pictures, clusters never
// split, right-to-left pictures, the selected picture, resets, re-entered deselection, and the
// mouse selecting by characters, words, paragraphs and lines, double clicks and hyperlinks.
#include "RVLayoutTestSupport.h"

#include "platform/InputState.h"
#include "richtext/core/RVStyle.h"

#include <gtest/gtest.h>

namespace {

// A document that records the mouse notifications and answers that every event is assigned.
class MouseDoc : public TestFormattedDoc {
public:
    using TestFormattedDoc::TestFormattedDoc;
    std::vector<int> Jumped;
    std::vector<int> Hovered;
    std::vector<std::string> DblClicked;
    bool DeselectInSelectEvent = false;

    void DoSelect() override
    {
        ++SelectEvents;
        if (DeselectInSelectEvent)
            Deselect(nullptr, true);
    }
    void FireJump(int id) override { Jumped.push_back(id); }
    void DoRVMouseMove(int id) override { Hovered.push_back(id); }
    bool HasOnJump() override { return true; }
    bool HasOnRVDblClick() override { return true; }
    void DoRVDblClick(const std::string& word, int) override { DblClicked.push_back(word); }
};

struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet())
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
        doc.Options = rvoAllowSelection;
    }
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    MouseDoc doc;

    void Format(int textWidth)
    {
        doc.ClientWidth = textWidth + 10;
        doc.FormatAll();
    }
    std::pair<int, int> Hit(int x, int y, bool strict)
    {
        int no = 0, offs = 0;
        doc.FindDrawItemAtPos(x, y, no, offs, strict);
        return {no, offs};
    }
    // Anchor and moving end as piece positions.
    std::vector<int> Selection() const { return {doc.SelStartNo, doc.SelStartOffs, doc.SelEndNo, doc.SelEndOffs}; }
    // A left-button drag from (x0, y) over the points of xs, released at the last one.
    void Drag(int x0, int y, std::initializer_list<int> xs)
    {
        doc.MouseDown(qv::mbLeft, qv::ssLeft, x0, y);
        for (int x : xs)
            doc.MouseMove(qv::ssLeft, x, y);
    }
};

std::string RawW(std::u16string_view text)
{
    std::string raw;
    for (char16_t ch : text) {
        raw.push_back(static_cast<char>(ch & 0xFF));
        raw.push_back(static_cast<char>(ch >> 8));
    }
    return raw;
}

} // namespace

TEST(CRVFDataSelectTest, PointsAroundLinesAndAPictureMapToPiecePositions)
{
    Layout layout;
    layout.doc.AddTextA("abcde fghi", 0, 0);
    layout.doc.AddItem("", MakePicture(&layout.doc, 10, 10));
    layout.Format(50);
    ASSERT_EQ(Pieces(layout.doc), (std::vector<std::string>{"|0 1+5 5,5 50x13", "|0 7+4 5,18 40x13",
                                      "1 0+0 45,20 10x10"}));
    struct Case {
        int x, y;
        bool strict;
        std::pair<int, int> expected;
    } cases[] = {
        {20, -10, false, {0, 3}},  // above the first line: the first line; halfway takes the later boundary
        {8, 500, false, {1, 1}},   // below the last line: the last line
        {300, 8, false, {0, 6}},   // right of a line: its last piece at its end
        {0, 20, false, {1, 1}},    // left of a line: its first piece at its start
        {25, 8, false, {0, 3}},    // exactly on a boundary
        {19, 8, false, {0, 2}},
        {50, 22, false, {2, 0}},   // the picture's middle: before it
        {51, 22, false, {2, 1}},   // one pixel right of the middle: after it
        {44, 22, false, {1, 5}},   // the text piece ends at 45, where the picture starts
        {300, 8, true, {-1, -1}},  // strict: nothing right of the line
        {4, 8, true, {-1, -1}},
        {50, 22, true, {2, 0}},
        {54, 29, true, {2, 1}},    // strict includes the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.strict ? " strict" : ""));
        EXPECT_EQ(layout.Hit(c.x, c.y, c.strict), c.expected);
    }
    // The end of the first line is the blank the wrap swallowed.
    int item = 0, offs = 0;
    layout.doc.DrawItemToItem(0, 6, item, offs);
    EXPECT_EQ(std::make_pair(item, offs), std::make_pair(0, 6));
    EXPECT_TRUE(layout.doc.IsDrawItemTextTruncatedAtWrap(0));
    EXPECT_TRUE(layout.doc.IsDrawItemSoftLineEnd(0));
    EXPECT_FALSE(layout.doc.IsDrawItemTextTruncatedAtWrap(1));

    Layout empty;
    empty.Format(50);
    EXPECT_EQ(empty.Hit(10, 10, false), std::make_pair(-1, -1));
}

TEST(CRVFDataSelectTest, SurrogatePairsAndCombiningMarksAreNeverSplit)
{
    Layout layout;
    layout.style->TextStyles()[0].Unicode = true;
    // a, U+1D11E as a surrogate pair, e with a combining acute accent, b.
    layout.doc.AddTextW(RawW(u"a\U0001D11Ee\u0301b"), 0, 0);
    layout.Format(300);
    ASSERT_EQ(layout.doc.DrawItems.Count(), 1);
    const int left = layout.doc.DrawItems.GetItem(0)->Left;
    std::vector<int> offsets;
    for (int x = left; x <= left + 60; x += 2) {
        const int offs = layout.Hit(x, 8, false).second;
        EXPECT_NE(offs, 3) << x; // between the halves of the pair
        EXPECT_NE(offs, 5) << x; // between e and its accent
        offsets.push_back(offs);
    }
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    EXPECT_EQ(offsets.front(), 1);
    EXPECT_EQ(offsets.back(), 7);
}

TEST(CRVFDataSelectTest, RightToLeftParagraphsMirrorPictureHalvesAndOrderPiecesByLeft)
{
    Layout layout;
    layout.doc.BiDiMode = rvbdRightToLeft;
    layout.doc.AddItem("", MakePicture(&layout.doc, 20, 10, 0));
    layout.doc.AddItem("", MakePicture(&layout.doc, 20, 10, -1));
    layout.Format(100);
    ASSERT_EQ(layout.doc.DrawItems.Count(), 2);
    const TRVDrawLineInfo* first = layout.doc.DrawItems.GetItem(0);
    const TRVDrawLineInfo* second = layout.doc.DrawItems.GetItem(1);
    // The first item stands right of the second.
    ASSERT_GT(first->Left, second->Left);
    EXPECT_EQ(layout.Hit(first->Left + 2, first->Top + 2, false), std::make_pair(0, 1));
    EXPECT_EQ(layout.Hit(first->Left + 18, first->Top + 2, false), std::make_pair(0, 0));
    EXPECT_EQ(layout.Hit(second->Left + 2, second->Top + 2, false), std::make_pair(1, 1));
    // Left of the line in visual order: the leftmost piece.
    EXPECT_EQ(layout.Hit(0, first->Top + 2, false).first, 1);
}

TEST(CRVFDataSelectTest, SelectedImageCountsTouchedTextEdgesAsOnePicture)
{
    Layout layout;
    layout.doc.AddTextA("ab", 0, 0);
    auto item = MakePicture(&layout.doc, 10, 10);
    item->Image = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(10, 10));
    layout.doc.AddItem("", std::move(item));
    layout.doc.AddTextA("cd", 0, -1);
    layout.Format(300);
    const TRVGraphic* picture = layout.doc.GetItem(1)->AsImage();
    ASSERT_NE(picture, nullptr);
    struct Case {
        int s, so, e, eo;
        bool selected;
    } cases[] = {
        {1, 0, 1, 1, true},  // the picture alone
        {0, 3, 2, 1, true},  // from the end of the text before to the start of the text after
        {0, 3, 1, 1, true},  // from the end of the text before over the picture
        {1, 0, 2, 1, true},  // the picture up to the start of the text after
        {0, 2, 2, 1, false}, // takes a character before it
        {1, 0, 2, 2, false}, // takes a character after it
        {0, 1, 2, 3, false},
        {0, 1, 0, 3, false}, // text only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + ":" + std::to_string(c.so) + "-" + std::to_string(c.e) + ":"
            + std::to_string(c.eo));
        layout.doc.SetSelectionBounds(c.s, c.so, c.e, c.eo);
        EXPECT_EQ(layout.doc.GetSelectedImage(), c.selected ? picture : nullptr);
        // Made backwards, the same.
        layout.doc.SetSelectionBounds(c.e, c.eo, c.s, c.so);
        EXPECT_EQ(layout.doc.GetSelectedImage(), c.selected ? picture : nullptr);
    }
    layout.doc.SetSelectionBounds(0, 2, 2, 2);
    EXPECT_EQ(layout.doc.GetSelectionText(false), "bc");
}

TEST(CRVFDataSelectTest, EmptySelectionIsResetUnlessTheMouseIsMakingItAndDeselectIsNotReentered)
{
    Layout layout;
    layout.doc.AddTextA("abc", 0, 0);
    layout.Format(300);
    layout.doc.SetSelectionBounds(0, 2, 0, 2);
    layout.doc.StateFlags |= rvstSelectingByMouse;
    EXPECT_FALSE(layout.doc.SelectionExists(true, false));
    EXPECT_EQ(layout.doc.SelStartNo, 0);
    layout.doc.StateFlags &= ~rvstSelectingByMouse;
    EXPECT_FALSE(layout.doc.SelectionExists(false, false));
    EXPECT_EQ(layout.doc.SelStartNo, 0);
    EXPECT_FALSE(layout.doc.SelectionExists(true, false));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{-1, 0, -1, 0}));

    layout.doc.SetSelectionBounds(0, 1, 0, 3);
    EXPECT_TRUE(layout.doc.SelectionExists(true, false));
    EXPECT_TRUE(layout.doc.IsInsideSelection(0, 2, false));
    EXPECT_TRUE(layout.doc.IsInsideSelection(0, 3, true));
    EXPECT_FALSE(layout.doc.IsInsideSelection(0, 3, false));
    layout.doc.DeselectInSelectEvent = true;
    layout.doc.SelectEvents = 0;
    layout.doc.Deselect(nullptr, true);
    EXPECT_EQ(layout.doc.SelectEvents, 1);
    EXPECT_EQ(layout.Selection(), (std::vector<int>{-1, 0, -1, 0}));

    // Everything of a document with one empty text item.
    Layout empty;
    empty.doc.AddTextA("", 0, 0);
    empty.Format(300);
    empty.doc.SelectAll();
    EXPECT_EQ(empty.Selection(), (std::vector<int>{0, 1, 0, 1}));
}

TEST(CRVFDataSelectTest, WordModeTakesThePressWordWholeAndTurnsBackToCharacters)
{
    // alpha at x 5..55, beta at 65..105, gamma at 115..165.
    Layout layout;
    layout.doc.AddTextA("alpha beta gamma", 0, 0);
    layout.Format(300);
    ASSERT_EQ(layout.style->SelectionMode, rvsmWord);
    layout.Drag(25, 8, {85});
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 1, 0, 11})) << "both words whole";
    layout.doc.MouseMove(qv::ssLeft, 75, 8);
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 1, 0, 8})) << "turned back inside beta: characters";
    layout.doc.MouseMove(qv::ssLeft, 35, 8);
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 3, 0, 4})) << "back in alpha: the press point again";
    layout.doc.MouseUp(qv::mbLeft, 0, 35, 8);
    EXPECT_FALSE(layout.doc.StateFlags & rvstSelectingByMouse);
    EXPECT_EQ(layout.doc.ClickSelection, nullptr);

    // A press between words selects characters until the pointer enters a word, then its far edge.
    layout.Drag(58, 8, {70});
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 6, 0, 11}));
    layout.doc.MouseUp(qv::mbLeft, 0, 70, 8);
}

TEST(CRVFDataSelectTest, ALayoutMadeAnewForgetsTheSelectionAndTheWordDrag)
{
    Layout layout;
    layout.doc.AddTextA("alpha beta gamma", 0, 0);
    layout.Format(300);
    layout.Drag(25, 8, {85});
    ASSERT_NE(layout.doc.ClickSelection, nullptr);
    ASSERT_EQ(layout.Selection(), (std::vector<int>{0, 1, 0, 11}));
    // Narrower, the words stand on three lines: the pieces the selection named are gone.
    layout.Format(60);
    EXPECT_EQ(layout.Selection(), (std::vector<int>{-1, 0, -1, 0}));
    EXPECT_EQ(layout.doc.ClickSelection, nullptr);
    EXPECT_FALSE(layout.doc.StateFlags & rvstSelectingByMouse);
    EXPECT_FALSE(layout.doc.SelectionExists(false, false));
}

TEST(CRVFDataSelectTest, ParagraphLineAndCharacterModes)
{
    Layout layout;
    layout.doc.AddTextA("abc", 0, 0);
    layout.doc.AddTextA("def", 0, 0);
    layout.Format(300);
    layout.style->SelectionMode = rvsmParagraph;
    layout.Drag(15, 8, {25});
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 2, 0, 3})) << "inside one paragraph: characters";
    layout.doc.MouseMove(qv::ssLeft, 15, 21);
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 1, 1, 4})) << "crossing: whole paragraphs";
    layout.doc.MouseUp(qv::mbLeft, 0, 15, 21);

    // A Shift press extends the existing anchor to whole paragraphs at once.
    layout.doc.SetSelectionBounds(0, 2, 0, 3);
    layout.doc.MouseDown(qv::mbLeft, qv::ssLeft | qv::ssShift, 25, 21);
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 1, 1, 4}));
    layout.doc.MouseUp(qv::mbLeft, 0, 25, 21);

    // A press in the left margin selects its screen line; dragging down adds lines.
    Layout lines;
    lines.doc.AddTextA("abcde fghi", 0, 0);
    lines.doc.AddTextA("xyz", 0, 0);
    lines.Format(50);
    lines.Drag(2, 8, {});
    EXPECT_EQ(lines.Selection(), (std::vector<int>{0, 1, 0, 6}));
    lines.doc.MouseMove(qv::ssLeft, 2, 21);
    EXPECT_EQ(lines.Selection(), (std::vector<int>{0, 1, 1, 5}));
    lines.doc.MouseUp(qv::mbLeft, 0, 2, 21);
    // Never with LineSelectCursor -1 or in a right-to-left document.
    lines.style->LineSelectCursor = -1;
    lines.Drag(2, 8, {});
    EXPECT_FALSE(lines.doc.StateFlags & rvstSelectingLines);
    lines.doc.MouseUp(qv::mbLeft, 0, 2, 8);

    // Characters; a release outside the document is noticed at the next move without the button.
    layout.style->SelectionMode = rvsmChar;
    layout.Drag(15, 8, {35});
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 2, 0, 4}));
    layout.doc.MouseMove(0, 25, 21);
    EXPECT_FALSE(layout.doc.StateFlags & rvstSelectingByMouse);
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 2, 0, 4}));
}

TEST(CRVFDataSelectTest, DoubleClickSelectsAWordThatTheFollowingPressKeeps)
{
    Layout layout;
    layout.doc.Options |= rvoDblClickSelectsWord;
    layout.doc.AddTextA("alpha beta", 0, 0);
    layout.Format(300);
    std::string word;
    int styleNo = -1, itemNo = -1, itemOffs = -1;
    TCustomRVFormattedData* rvData = nullptr;
    ASSERT_TRUE(layout.doc.GetWordAt(word, 85, 8, styleNo, itemNo, itemOffs, rvData));
    EXPECT_EQ(word, "beta");
    EXPECT_EQ(itemOffs, 7);
    ASSERT_TRUE(layout.doc.GetWordAt(word, 58, 8, styleNo, itemNo, itemOffs, rvData));
    EXPECT_EQ(word, "");
    EXPECT_EQ(itemOffs, 6);
    EXPECT_FALSE(layout.doc.GetWordAt(word, 85, 200, styleNo, itemNo, itemOffs, rvData));

    layout.doc.MouseDown(qv::mbLeft, qv::ssLeft, 85, 8);
    layout.doc.MouseUp(qv::mbLeft, 0, 85, 8);
    layout.doc.DblClick(85, 8);
    EXPECT_EQ(layout.doc.DblClicked, (std::vector<std::string>{"beta"}));
    const std::vector<int> beta{0, 7, 0, 11};
    EXPECT_EQ(layout.Selection(), beta);
    layout.doc.MouseDown(qv::mbLeft, qv::ssLeft | qv::ssDouble, 85, 8);
    EXPECT_EQ(layout.Selection(), beta);
    layout.doc.MouseUp(qv::mbLeft, 0, 85, 8);
    EXPECT_EQ(layout.Selection(), beta);
    // The next plain click collapses it.
    layout.doc.Options |= rvoDisallowDrag;
    layout.doc.MouseDown(qv::mbLeft, qv::ssLeft, 25, 8);
    layout.doc.MouseUp(qv::mbLeft, 0, 25, 8);
    EXPECT_FALSE(layout.doc.SelectionExists(false, false));
}

TEST(CRVFDataSelectTest, WrappedLinkHasOneIdAndFiresOnlyWithoutASelection)
{
    Layout layout;
    layout.style->TextStyles()[1].Jump = true;
    layout.doc.AddTextA("plain", 0, 0);
    layout.doc.AddTextA("abcde fghi", 1, 0);
    layout.doc.AddTextA("next", 1, 0);
    layout.Format(50);
    ASSERT_EQ(layout.doc.Jumps.Count(), 3);
    EXPECT_EQ(layout.doc.Jumps[0]->Id, 0);
    EXPECT_EQ(layout.doc.Jumps[1]->Id, 0);
    EXPECT_EQ(layout.doc.Jumps[2]->Id, 1);
    const TRVJumpInfo first = *layout.doc.Jumps[0];
    const TRVJumpInfo second = *layout.doc.Jumps[1];
    // Over both areas of the wrapped link: one notice; off it: -1.
    layout.doc.MouseMove(0, first.Left + 2, first.Top + 2);
    layout.doc.MouseMove(0, second.Left + 2, second.Top + 2);
    layout.doc.MouseMove(0, 200, 200);
    EXPECT_EQ(layout.doc.Hovered, (std::vector<int>{0, -1}));

    // A plain click on the link fires it.
    layout.doc.Options |= rvoDisallowDrag;
    layout.doc.MouseDown(qv::mbLeft, qv::ssLeft, second.Left + 2, second.Top + 2);
    layout.doc.MouseUp(qv::mbLeft, 0, second.Left + 2, second.Top + 2);
    EXPECT_EQ(layout.doc.Jumped, (std::vector<int>{0}));
    // A press on the link, a move off it and a release elsewhere fire nothing.
    layout.doc.MouseDown(qv::mbLeft, qv::ssLeft, second.Left + 2, second.Top + 2);
    layout.doc.MouseUp(qv::mbLeft, 0, 200, 200);
    EXPECT_EQ(layout.doc.Jumped.size(), 1u);
    // A selection elsewhere (made without the mouse) keeps the click from jumping.
    layout.doc.Options |= 0;
    layout.doc.SetSelectionBounds(0, 1, 0, 3);
    layout.doc.Options &= ~rvoAllowSelection;
    layout.doc.MouseDown(qv::mbLeft, qv::ssLeft, second.Left + 2, second.Top + 2);
    layout.doc.MouseUp(qv::mbLeft, 0, second.Left + 2, second.Top + 2);
    EXPECT_EQ(layout.doc.Jumped.size(), 1u);
}

TEST(CRVFDataSelectTest, LinkAreaLookupAgreesWithAWalkOverEveryArea)
{
    Layout layout;
    layout.style->TextStyles()[1].Jump = true;
    for (int i = 0; i < 30; ++i) {
        layout.doc.AddTextA(i % 3 ? "link text here" : "plain", i % 2, i % 4 ? -1 : 0);
        if (i % 5 == 0) {
            auto picture = MakePicture(&layout.doc, 10, 30 + i, -1, i % 2 ? rvvaMiddle : rvvaBaseline);
            layout.doc.AddItem("", std::move(picture));
        }
    }
    layout.Format(120);
    ASSERT_GT(layout.doc.Jumps.Count(), 10);
    const int bottom = layout.doc.DocumentHeight + 5;
    for (bool inclusive : {false, true})
        for (int y = -2; y < bottom; y += 3)
            for (int x = -2; x < 140; x += 4) {
                int expected = -1;
                for (int i = 0; i < layout.doc.Jumps.Count() && expected < 0; ++i) {
                    const TRVJumpInfo& j = *layout.doc.Jumps[i];
                    const bool in = inclusive
                        ? x >= j.Left && x <= j.Left + j.Width && y >= j.Top && y <= j.Top + j.Height
                        : x >= j.Left && x < j.Left + j.Width && y >= j.Top && y < j.Top + j.Height;
                    if (in)
                        expected = i;
                }
                ASSERT_EQ(layout.doc.FindJumpAt(x, y, inclusive), expected) << x << "," << y;
            }
}
