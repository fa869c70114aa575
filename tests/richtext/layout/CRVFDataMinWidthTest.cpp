// Minimal widths of lines, ranges and documents, and the placing of embedded controls.
#include "RVLayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The document is declared last so that it is destroyed before the style sheet and canvas it
// points to.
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
};

// A control that only stores what it is told. It starts hidden at -1,-1, a position no expected
// placement uses, so a test can tell a control that was never moved.
class FakeControl : public TRVControl {
public:
    FakeControl(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }
    std::string ClassName() const override { return "TFake"; }
    int Left() const override { return m_left; }
    int Top() const override { return m_top; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetLeft(int value) override { m_left = value; }
    void SetTop(int value) override { m_top = value; }
    void SetWidth(int value) override { m_width = value; }
    void SetHeight(int value) override { m_height = value; }
    bool Visible() const override { return m_visible; }
    void SetVisible(bool value) override { m_visible = value; }
    void* Parent() const override { return m_parent; }
    void SetParent(void* parent) override { m_parent = parent; }
    std::string SaveToBytes() const override { return {}; }
    void LoadFromBytes(std::string_view) override { }
    void PaintTo(qv::Canvas&, int, int) const override { }

private:
    int m_left = -1;
    int m_top = -1;
    int m_width;
    int m_height;
    bool m_visible = false;
    void* m_parent = nullptr;
};

// Adds a control as an item and returns a reference to it. The item owns the control, so the
// reference is good only while the document keeps that item. A paraNo of -1 continues the current
// line; 0 starts a paragraph.
FakeControl& AddControl(TestFormattedDoc& doc, int width, int height, int paraNo)
{
    auto control = std::make_unique<FakeControl>(width, height);
    // Taken before the move below empties the pointer; the control itself stays at the same
    // address.
    FakeControl& result = *control;
    auto item = std::make_unique<TRVControlItemInfo>(&doc, std::move(control), rvvaBaseline);
    // Without spacing the control's left edge is that of its piece, which the placement test
    // relies on.
    item->Spacing = 0;
    item->ParaNo = paraNo;
    doc.AddItem("", std::move(item));
    return result;
}

void AddBulletList(TRVStyle& style, int leftIndent, int firstIndent)
{
    TRVListLevel& level = style.ListStyles().Add().Levels.Add();
    level.ListType = rvlstBullet;
    level.FormatString = "*";
    level.LeftIndent = leftIndent;
    level.FirstIndent = firstIndent;
    level.MarkerIndent = 0;
}

} // namespace

TEST(CRVFDataMinWidthTest, LinesThatWrapAndLinesThatDoNot)
{
    struct WidthCase {
        const char* name;
        bool noWrap;
        bool pictures;
        int leftIndent;
        int firstIndent;
        int minWidth;
    };
    // Without wrapping the widths on a line add up: 10 + 200 + 200 = 410. With wrapping the widest
    // part counts: 10 + 200 = 210. Wrapping text needs only 20 beyond the indent, less than the 40
    // of its four-letter words. A positive first indent is added (10 + 5 + 20), a negative one is
    // ignored.
    const WidthCase cases[] = {
        {"pictures that cannot wrap", true, true, 10, 0, 410},
        {"pictures that wrap", false, true, 10, 0, 210},
        {"text that wraps", false, false, 10, 0, 30},
        {"a positive first indent", false, false, 10, 5, 35},
        {"a negative first indent does not reduce it", false, false, 10, -5, 30},
        {"text that cannot wrap", true, false, 10, 0, 10 + 90},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        TParaInfo& para = layout.style->ParaStyles()[1];
        // Replaces all options of the paragraph style, so wrapping depends on this case alone.
        para.Options = c.noWrap ? rvpaoNoWrap : 0;
        para.LeftIndent = c.leftIndent;
        para.FirstIndent = c.firstIndent;
        if (c.pictures) {
            layout.doc.AddItem("", MakePicture(&layout.doc, 200, 10, 1));
            // Paragraph -1 keeps the second picture in the first one's paragraph; as a paragraph
            // of its own it would not add to the 410.
            layout.doc.AddItem("", MakePicture(&layout.doc, 200, 10, -1));
        } else {
            layout.doc.AddTextA("aaaa", 0, 1);
            layout.doc.AddTextA(" bbbb", 0, -1);
        }
        EXPECT_EQ(layout.doc.CalculateParaMinWidth(1), c.minWidth);
        // The document has a single paragraph, so its minimal width must equal the paragraph's.
        EXPECT_EQ(layout.doc.CalculateMinDocWidth(0, nullptr, nullptr), c.minWidth);
    }
}

TEST(CRVFDataMinWidthTest, AMarkerAndItsFirstItemStayTogether)
{
    // The two signs take different ways through the sums below: with 10 the indent is 30 and the
    // marker 30, with -10 the indent is 20 and the marker 10.
    for (int firstIndent : {10, -10}) {
        SCOPED_TRACE(firstIndent);
        Layout layout;
        AddBulletList(*layout.style, 20, firstIndent);
        auto item = std::make_unique<TRVMarkerItemInfo>(&layout.doc, 0, 0, 1, false);
        item->ParaNo = 0;
        layout.doc.AddItem("", std::move(item));
        layout.doc.AddItem("", MakePicture(&layout.doc, 300, 10));
        // The marker's own width: its gap to the text (20 + first indent) or its text, 10.
        const int marker = std::max(20 + firstIndent, 10);
        const int indent = 20 + std::max(firstIndent, 0);
        // The marker's width is added to the picture's, not compared with it, since no line may
        // end between them: 30 + 30 + 300 = 360 and 20 + 10 + 300 = 330.
        EXPECT_EQ(layout.doc.CalculateParaMinWidthOnFormatCanvas(0), indent + marker + 300);
    }
}

TEST(CRVFDataMinWidthTest, APartialRangeCountsOnlyItsPartOfALine)
{
    Layout layout;
    // The first three pictures form one paragraph; the fourth, with paragraph 0 given, starts
    // another.
    layout.doc.AddItem("", MakePicture(&layout.doc, 100, 10, 0));
    layout.doc.AddItem("", MakePicture(&layout.doc, 300, 10));
    layout.doc.AddItem("", MakePicture(&layout.doc, 50, 10));
    layout.doc.AddItem("", MakePicture(&layout.doc, 70, 10, 0));
    EXPECT_EQ(layout.doc.GetMinWidthOfPartialRange(0, 0), 100);
    // The range starts inside the first paragraph, so the 300 before it is left out and the wider
    // of 50 and 70 remains.
    EXPECT_EQ(layout.doc.GetMinWidthOfPartialRange(2, 3), 70);
    EXPECT_EQ(layout.doc.GetMinWidthOfPartialRange(0, 3), 300);
    // A range whose end comes before its start is empty and gives 0.
    EXPECT_EQ(layout.doc.GetMinWidthOfPartialRange(3, 2), 0);
    EXPECT_EQ(layout.doc.GetMinWidthOfItemRange(3, 3), 70);
    layout.style->ParaStyles()[0].Options = rvpaoNoWrap;
    // When the paragraph can't wrap, its items can't be parted, so asking for the third picture
    // alone gives the whole line: 100 + 300 + 50 = 450.
    EXPECT_EQ(layout.doc.GetMinWidthOfPartialRange(2, 2), 450);
}

TEST(CRVFDataMinWidthTest, ControlsMoveToTheirPieces)
{
    struct PlaceCase {
        const char* name;
        TRVFlags flags;
        TRVStateFlags state;
        bool parent;
        bool placed;
    };
    // Controls are moved only if neither flag is set and there is a parent control; each of the
    // last three cases breaks one of these conditions.
    const PlaceCase cases[] = {
        {"a shown document", 0, 0, true, true},
        {"printing", rvflNoControlPlacement, 0, true, false},
        {"a cell being laid out", 0, rvstControlsNotPlaced, true, false},
        {"no control shows the document", 0, 0, false, false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        int parent = 0;
        // The int merely lends its address as a non-null parent. Parent, flags and scroll offsets
        // must be set before FormatAll, because formatting is what places the controls.
        layout.doc.ParentControl = c.parent ? &parent : nullptr;
        layout.doc.Flags |= c.flags;
        layout.doc.StateFlags |= c.state;
        layout.doc.AddTextA("ab", 0, 0);
        FakeControl& first = AddControl(layout.doc, 30, 20, -1);
        // 300 lines of 13 pixels put the last control some 3900 pixels down, far below the 600 of
        // the canvas; it must be placed all the same.
        for (int i = 0; i < 300; ++i)
            layout.doc.AddTextA("line", 0, 0);
        FakeControl& last = AddControl(layout.doc, 40, 10, 0);
        layout.doc.HOffs = 3;
        layout.doc.VOffs = 7;
        layout.doc.FormatAll();
        const TRVDrawLineInfo* lastPiece = layout.doc.DrawItems.GetItem(layout.doc.DrawItems.Count() - 1);
        if (c.placed) {
            // A control gets its piece's position less the scroll offsets. The first follows "ab",
            // so its left is 5 + 20 = 25, and its top becomes negative, -2.
            EXPECT_EQ(std::make_pair(first.Left(), first.Top()), std::make_pair(25 - 3, 5 - 7));
            EXPECT_EQ(std::make_pair(last.Left(), last.Top()), std::make_pair(5 - 3, lastPiece->Top - 7));
            EXPECT_TRUE(first.Visible());
            // One disable and one enable for both controls: alignment is held off around the whole
            // pass, not around each move.
            EXPECT_EQ(layout.doc.AlignDisabled, 1);
            EXPECT_EQ(layout.doc.AlignEnabled, 1);
            EXPECT_EQ(layout.doc.ControlsPlacedCount, 1);
            // After an edit above it, the last control follows its piece.
            layout.doc.SetItemTextRaw(0, std::string(100, 'a'));
            // Only the first paragraph's text changed, yet the controls further down have to move
            // with their pieces.
            layout.doc.ReformatChangedParas(0, 0, false, 0);
            // Fetched again, as reformatting may have replaced the pieces the old pointer referred
            // to.
            lastPiece = layout.doc.DrawItems.GetItem(layout.doc.DrawItems.Count() - 1);
            EXPECT_EQ(last.Top(), lastPiece->Top - 7);
        } else {
            // Still the initial position, so neither coordinate was ever set.
            EXPECT_EQ(std::make_pair(first.Left(), first.Top()), std::make_pair(-1, -1));
            EXPECT_EQ(layout.doc.AlignDisabled, 0);
        }
    }
}
