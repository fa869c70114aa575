// Focus moving between hyperlinks in both directions, and scrolling a rectangle into view: a
// rectangle taller than the window stays put, one below ends a small step above the lower edge,
// one above goes to the top, one beside scrolls a quarter of the width in.
#include "RVLayoutTestSupport.h"

#include "richtext/core/RVStyle.h"

#include <gtest/gtest.h>

TEST(CRVFDataFocusTest, FocusMovesFromLinkToLinkBothWays)
{
    auto style = MakeLayoutStyleSheet();
    style->TextStyles()[1].Jump = true;
    qv::FixedFontMetrics metrics(10);
    qv::RecordingCanvas canvas(metrics, 800, 600);
    TestFormattedDoc doc(style.get(), &canvas);
    doc.AddTextA("first link", 1, 0);
    doc.AddTextA(" plain ", 0, -1);
    doc.AddTextA("second link", 1, -1);
    doc.AddTextA(" end", 0, -1);
    doc.FormatAll();
    const struct {
        int from;
        bool forward;
        int found;
    } cases[] = {
        {-1, true, 0}, {0, true, 2}, {2, true, -1}, {1, true, 2},
        {-1, false, 2}, {2, false, 0}, {0, false, -1}, {3, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.forward ? " forward" : " backward"));
        TCustomRVData* rvData = nullptr;
        int foundItemNo = -1;
        EXPECT_EQ(doc.FindNextFocusableItem(c.from, c.forward, rvData, foundItemNo), c.found);
        if (c.found >= 0) {
            EXPECT_EQ(rvData, &doc);
            EXPECT_EQ(foundItemNo, c.found);
        }
    }
}

TEST(CRVFDataFocusTest, ShowRectangleScrollsOnlyAsFarAsNeeded)
{
    auto style = MakeLayoutStyleSheet();
    qv::FixedFontMetrics metrics(10);
    qv::RecordingCanvas canvas(metrics, 800, 600);
    // A window of 400 x 300 at (50, 100); the small step is 10.
    const struct {
        const char* name;
        int x, y, width, height;
        std::vector<int> scrolledTo;
        int hOffs;
    } cases[] = {
        {"inside", 60, 150, 20, 20, {}, 50},
        {"taller than the window, overlapping it", 60, 50, 20, 400, {}, 50},
        {"just below", 60, 390, 20, 20, {120}, 50},
        {"just above", 60, 90, 20, 5, {90}, 50},
        {"at the lower edge exactly", 60, 380, 20, 20, {}, 50},
        {"left of the window", 10, 150, 20, 20, {}, 10 - 100},
        {"past the right edge", 440, 150, 20, 20, {}, 440 - 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFormattedDoc doc(style.get(), &canvas);
        doc.HOffs = 50;
        doc.VOffs = 100;
        doc.ShowRectangle(c.x, c.y, c.width, c.height);
        EXPECT_EQ(doc.ScrolledTo, c.scrolledTo);
        EXPECT_EQ(doc.HOffs, c.hOffs);
    }
}
