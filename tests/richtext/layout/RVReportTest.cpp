// The report helper: a document of its own formatted off screen in chunks on a recording canvas
// at 600 pixels per inch with fixed metrics (a line of 12 points is 100 pixels).
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVDocTestSupport.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/RVReport.h"

#include <gtest/gtest.h>

namespace {

// Member order matters: Canvas is built from Metrics, and Report is declared after Style, so it is
// destroyed first, while the style its control points to still exists.
struct ReportFixture {
    FixedLabelMetrics LabelMetrics;
    qv::FixedFontMetrics Metrics;
    qv::RecordingCanvas Canvas{Metrics, 2000, 2000, 600};
    std::unique_ptr<TRVStyle> Style = std::make_unique<TRVStyle>();
    TRVReportHelper Report;

    ReportFixture()
    {
        Style->TextStyles().Clear();
        for (int i = 0; i < 2; ++i) {
            TFontInfo& font = Style->TextStyles().Add();
            font.SetStandard(false);
            font.Size = 12;
        }
        // Text style 1 is the hyperlink style; style 0 stays plain, so a test picks links by style
        // number.
        Style->TextStyles()[1].Jump = true;
        TReportZozaRiza& control = Report.GetZozaRiza();
        control.SetStyle(Style.get());
        // With no margins, expected coordinates come from character widths and line heights alone.
        control.LeftMargin = control.RightMargin = control.TopMargin = control.BottomMargin = 0;
    }
    void AddLines(int count)
    {
        // Paragraph number 0 starts a new paragraph for each text, so every item is one line of
        // 100 pixels and item numbers equal line numbers.
        for (int i = 0; i < count; ++i)
            Report.GetZozaRiza().AddText("line" + std::to_string(i), 0, 0);
    }
};

} // namespace

TEST(RVReportHelper, EmptyReportIsFinishedAtOnce)
{
    ReportFixture f;
    f.Report.Init(f.Canvas, 1000);
    EXPECT_TRUE(f.Report.Finished());
    // False means that no chunk was formatted, so the page count stays 0.
    EXPECT_FALSE(f.Report.FormatNextPage(1000));
    EXPECT_EQ(f.Report.GetPagesCount(), 0);
    EXPECT_EQ(f.Report.GetColorMode(), rvcmColor);
}

TEST(RVReportHelper, FormatsChunkByChunk)
{
    ReportFixture f;
    f.AddLines(25);
    f.Report.Init(f.Canvas, 1500);
    // The control's client height is its width until a chunk is formatted.
    EXPECT_EQ(f.Report.GetZozaRiza().Width(), 1500);
    EXPECT_EQ(f.Report.GetZozaRiza().Height(), 1500);
    EXPECT_TRUE(f.Report.Ready());
    std::vector<int> pages;
    // The call that formats the last chunk still returns true; only the one after it returns
    // false, so the body runs once per chunk.
    while (f.Report.FormatNextPage(1000))
        pages.push_back(f.Report.GetPagesCount());
    // 25 lines are 2500 pixels, giving chunks of 10, 10 and 5 lines. While text remains, the count
    // already includes the chunk to come: 2 after the first, 3 after the second, still 3 after the
    // last.
    EXPECT_EQ(pages, (std::vector<int>{2, 3, 3}));
    EXPECT_TRUE(f.Report.Finished());
    // The last chunk ends below its 5 lines of 100 pixels.
    EXPECT_EQ(f.Report.TextEnd, 500);
    EXPECT_EQ(f.Report.ReportData().Pages.Items(2).FirstPiece, 20);
    // Init again forgets the chunks.
    f.Report.Init(f.Canvas, 1500);
    EXPECT_FALSE(f.Report.Finished());
    EXPECT_EQ(f.Report.GetPagesCount(), 0);
}

TEST(RVReportHelper, DrawPreviewReportsHyperlinkRectangles)
{
    ReportFixture f;
    f.Report.GetZozaRiza().AddText("plain ", 0, 0);
    // Paragraph number -1 continues the line of "plain ", while the next text starts a line of its
    // own.
    f.Report.GetZozaRiza().AddText("link", 1, -1);
    f.Report.GetZozaRiza().AddText("next", 1, 0);
    f.Report.Init(f.Canvas, 2000);
    ASSERT_TRUE(f.Report.FormatNextPage(1000));
    std::vector<qv::TRect> links;
    std::vector<int> items;
    f.Report.OnDrawHyperlink = [&](TRVReportHelper&, TCustomRVData* rvData, int itemNo, const qv::TRect& rect) {
        EXPECT_EQ(rvData, &f.Report.ReportData());
        items.push_back(itemNo);
        links.push_back(rect);
    };
    qv::RecordingCanvas preview(f.Metrics, 400, 300, 96);
    f.Report.DrawPreview(1, preview, qv::TRect{0, 0, 400, 200});
    EXPECT_EQ(items, (std::vector<int>{1, 2}));
    // Rectangles are in report pixels, not scaled to the 400 x 200 preview: "plain " takes 6 x 50
    // = 300, so "link" spans 300 to 500.
    EXPECT_EQ(links, (std::vector<qv::TRect>{{300, 0, 500, 100}, {0, 100, 200, 200}}));
}

TEST(RVReportHelper, DrawPreviewReportsCheckpointsOnTheirChunk)
{
    // Line 12 carries a checkpoint: it is the third line of the second chunk.
    ReportFixture f;
    for (int i = 0; i < 25; ++i) {
        if (i == 12)
            f.Report.GetZozaRiza().RVData().AddCheckpoint("mark", false);
        f.Report.GetZozaRiza().AddText("line" + std::to_string(i), 0, 0);
    }
    f.Report.Init(f.Canvas, 1500);
    while (f.Report.FormatNextPage(1000)) { }
    ASSERT_EQ(f.Report.GetPagesCount(), 3);
    std::vector<std::string> reported;
    f.Report.OnDrawCheckpoint = [&](TRVReportHelper&, TCustomRVData* rvData, int itemNo, int x, int y) {
        EXPECT_EQ(rvData, &f.Report.ReportData());
        reported.push_back(std::to_string(itemNo) + "@" + std::to_string(x) + "," + std::to_string(y));
    };
    for (int page = 1; page <= 3; ++page) {
        qv::RecordingCanvas preview(f.Metrics, 400, 300, 96);
        f.Report.DrawPreview(page, preview, qv::TRect{0, 0, 300, 200});
        reported.push_back("page " + std::to_string(page));
    }
    // Item 12 is 2 lines below the chunk's first item, 10, hence y = 200 in report pixels. It
    // precedes "page 2" because the page's label is added after drawing.
    EXPECT_EQ(reported, (std::vector<std::string>{"page 1", "12@0,200", "page 2", "page 3"}));
}
