// Painting a formatted document: the order and arguments of what is drawn, selection, marks,
// page and soft page breaks, XOR drawing.
#include "RVLayoutTestSupport.h"

#include <gtest/gtest.h>


namespace {

struct Paint {
    Paint()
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
    std::vector<std::string> events;

    void Format(int textWidth)
    {
        doc.ClientWidth = textWidth + 10;
        doc.FormatAll();
    }
    // The style sheet's drawing services write what they are asked into `events` and draw nothing.
    void Record()
    {
        style->OnDrawParaBack = [this](TRVStyle&, qv::Canvas&, int paraNo, const qv::TRect& r, bool& doDefault) {
            events.push_back("para " + std::to_string(paraNo) + " " + std::to_string(r.Left) + "," + std::to_string(r.Top)
                + "," + std::to_string(r.Right) + "," + std::to_string(r.Bottom));
            doDefault = false;
        };
        style->OnDrawPageBreak = [this](TRVStyle&, qv::Canvas&, int y, int, TRVPageBreakType type, void*, bool& doDefault) {
            events.push_back(std::string(type == rvpbSoftPageBreak ? "soft " : "page ") + std::to_string(y));
            doDefault = false;
        };
        style->OnDrawCheckpoint = [this](TRVStyle&, qv::Canvas&, int x, int y, int itemNo, int, bool, void*, bool& doDefault) {
            events.push_back("checkpoint " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(itemNo));
            doDefault = false;
        };
        style->OnDrawStyleText = [this](TRVStyle&, const std::string& s, qv::Canvas&, int, int spaceBefore, int left,
                                     int top, int width, int, TRVTextDrawStates state, bool& doDefault) {
            std::string line = "text " + s + " " + std::to_string(left) + "," + std::to_string(top);
            if (state & rvtsSelected)
                line += " selected w=" + std::to_string(width);
            if (spaceBefore)
                line += " sb=" + std::to_string(spaceBefore);
            events.push_back(line);
            doDefault = false;
        };
    }
    void PaintTo(qv::TRect clip = {0, 0, 400, 300}, bool strictTop = false)
    {
        canvas.Clear();
        events.clear();
        doc.PaintTo(canvas, clip, strictTop, false, false, false, 0, 0);
    }
};

} // namespace

TEST(CRVFDataPaintTest, DrawsDecorationBreaksCheckpointsAndRunsInOrder)
{
    Paint p;
    p.style->ParaStyles()[1].Background.Color = qv::clYellow;
    p.doc.Options = rvoShowPageBreaks | rvoShowCheckpoints;
    p.doc.AddTextA("aaaaa", 0, 1);
    p.doc.AddCheckpoint("c", false);
    p.doc.AddTextA("bb", 0, 0);
    p.doc.SetPageBreakBefore(1, true);
    p.doc.AddTextA("cc", 1, 0);
    p.doc.AddCheckpoint("end", false);
    p.Format(50);
    ASSERT_EQ(Pieces(p.doc), (std::vector<std::string>{"|0 1+5 5,5 50x13", "|1 1+2 5,18 20x13", "|2 1+2 5,31 20x13"}));
    p.doc.SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
    p.doc.SoftPageBreaks->Add(std::make_unique<TRVSoftPageBreakInfo>(TRVSoftPageBreakInfo{2, 1, -1}));
    p.Record();
    // The clip starts 2 pixels down: everything moves up by 2. Paragraph rectangles reach the area's
    // right edge less the margin; break lines are drawn one pixel above their line; the end
    // checkpoint sits above the bottom margin.
    p.PaintTo({0, 2, 400, 300});
    EXPECT_EQ(p.events, (std::vector<std::string>{"para 1 5,3,55,16", "para 0 5,16,55,29", "para 0 5,29,55,42",
                            "soft 28", "text aaaaa 5,3", "page 15", "checkpoint 5,16 1", "text bb 5,16",
                            "text cc 5,29", "checkpoint -1,42 -1"}));

    // Without the options nothing but the runs and the paragraph decoration is drawn; the list stays.
    p.doc.Options = 0;
    p.PaintTo({0, 2, 400, 300});
    EXPECT_EQ(p.events.size(), 6u);
    EXPECT_EQ(p.doc.SoftPageBreaks->Count(), 1);
    // Formatting again keeps the breaks; Clear removes them.
    p.Format(50);
    EXPECT_NE(p.doc.GetSoftPageBreaks(), nullptr);
    p.doc.Clear();
    EXPECT_EQ(p.doc.GetSoftPageBreaks(), nullptr);
}

TEST(CRVFDataPaintTest, ParagraphWithoutDecorationDrawsNothingBeneath)
{
    Paint p;
    p.doc.AddTextA("aaaaa", 0, 0);
    p.Format(50);
    p.PaintTo();
    EXPECT_TRUE(p.canvas.Lines("Rectangle").empty());
    EXPECT_TRUE(p.canvas.Lines("FillRect").empty());
    EXPECT_EQ(p.canvas.Lines("TextOut"), (std::vector<std::string>{"TextOut 5,5 \"aaaaa\""}));
}

TEST(CRVFDataPaintTest, PartlySelectedTextIsDrawnOverTheUnselectedPiece)
{
    Paint p;
    p.doc.AddTextA("abcde", 0, 0);
    p.doc.AddTextA("fghij", 0, 0);
    p.Format(50);
    p.Record();
    struct Case {
        int startNo, startOffs, endNo, endOffs;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        // From character 3 of the first piece into the second: 3..5 on top of the first, "f" on the second.
        {0, 3, 1, 2, {"text abcde 5,5", "text cde 25,5 selected w=30", "text fghij 5,18", "text f 5,18 selected w=10"}},
        // From after the last character of the first piece: nothing of it is selected.
        {0, 6, 1, 3, {"text abcde 5,5", "text fghij 5,18", "text fg 5,18 selected w=20"}},
        // The first piece from its start is drawn once, selected; the last one, even covered to its
        // end, is a partial run over the unselected piece.
        {0, 1, 1, 6, {"text abcde 5,5 selected w=50", "text fghij 5,18", "text fghij 5,18 selected w=50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startOffs);
        p.doc.SelStartNo = c.startNo;
        p.doc.SelStartOffs = c.startOffs;
        p.doc.SelEndNo = c.endNo;
        p.doc.SelEndOffs = c.endOffs;
        p.PaintTo();
        std::vector<std::string> runs;
        std::copy_if(p.events.begin(), p.events.end(), std::back_inserter(runs),
            [](const std::string& e) { return e.starts_with("text"); });
        EXPECT_EQ(runs, c.events);
    }
}

TEST(CRVFDataPaintTest, LineSelectionBandsAndTheNonTextSelectionRule)
{
    Paint p;
    p.style->SelectionStyle = rvssLines;
    p.style->InactiveSelColor = qv::clRed;
    p.style->ParaStyles()[1].SpaceBefore = 4;
    p.doc.AddTextA("ab", 0, 1);
    p.doc.AddItem("", MakePicture(&p.doc, 10, 10));
    p.doc.AddTextA("cd", 0, -1);
    p.Format(100);
    ASSERT_EQ(Pieces(p.doc), (std::vector<std::string>{"|0 1+2 5,9 20x13", "1 0+0 25,11 10x10", "2 1+2 35,9 20x13"}));
    struct Case {
        int startNo, startOffs, endNo, endOffs;
        bool pictureBand;
    };
    // The band runs from the line top less the space before the paragraph to the line bottom.
    const std::string band = "FillRect 25,5,35,22";
    const Case cases[] = {{0, 1, 2, 1, true}, {1, 0, 1, 1, true}, {1, 1, 2, 2, false}, {0, 1, 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startNo << "," << c.startOffs << "-" << c.endNo << "," << c.endOffs);
        p.doc.SelStartNo = c.startNo;
        p.doc.SelStartOffs = c.startOffs;
        p.doc.SelEndNo = c.endNo;
        p.doc.SelEndOffs = c.endOffs;
        p.PaintTo();
        const auto fills = p.canvas.Lines("FillRect");
        EXPECT_EQ(std::count(fills.begin(), fills.end(), band), c.pictureBand ? 1 : 0);
    }
}

TEST(CRVFDataPaintTest, ParagraphMarks)
{
    Paint p;
    p.style->TextStyles()[2].FontName = "Wingdings";
    p.doc.Options = rvoShowSpecialCharacters;
    p.doc.AddTextA("ab", 0, 0);
    p.doc.AddTextA("cd", 2, -1);
    p.doc.GetItem(1)->ItemOptions = (p.doc.GetItem(1)->ItemOptions & ~rvioSameAsPrev) | rvioBR;
    p.doc.AddTextA("ef", 2, 0);
    p.Format(100);
    p.PaintTo();
    const std::string log = p.canvas.Text();
    // "ab" is followed by a line break: the carriage-return arrow of the Symbol font (0xBF); the Wingdings items get their
    // pilcrows in Arial, the last piece of the document too.
    const auto marks = p.canvas.Lines("TextOut");
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[1], "TextOut 25,5 \"\xE2\x86\xB5\"") << log;
    EXPECT_NE(log.find("Font \"Symbol\""), std::string::npos) << log;
    EXPECT_EQ(marks[3], "TextOut 25,18 \"\xC2\xB6\"") << log;
    EXPECT_EQ(marks[5], "TextOut 25,31 \"\xC2\xB6\"") << log;
}

TEST(CRVFDataPaintTest, StrictTopLeavesOutLinesBeginningAboveTheClip)
{
    Paint p;
    p.doc.AddTextA("aaaaa", 0, 0);
    p.doc.AddTextA("bbbbb", 0, 0);
    p.Format(50);
    // The first line (5..18) reaches into a clip from 10; with StrictTop it is not drawn.
    p.PaintTo({0, 10, 400, 300}, false);
    EXPECT_EQ(p.canvas.Lines("TextOut").size(), 2u);
    p.PaintTo({0, 10, 400, 300}, true);
    EXPECT_EQ(p.canvas.Lines("TextOut"), (std::vector<std::string>{"TextOut 5,8 \"bbbbb\""}));
}

TEST(CRVFDataPaintTest, EmptyDocumentPaintsTheEndCheckpointOnly)
{
    Paint p;
    p.doc.Options = rvoShowCheckpoints;
    p.doc.AddCheckpoint("end", false);
    p.Format(50);
    p.Record();
    p.PaintTo();
    EXPECT_EQ(p.events, (std::vector<std::string>{"checkpoint -1," + std::to_string(p.doc.DocumentHeight - 5) + " -1"}));
}

TEST(CRVFDataPaintTest, SoftPageBreakSearchAndRemoval)
{
    TRVSoftPageBreakList list;
    for (int item : {2, 2, 5, 9})
        list.Add(std::make_unique<TRVSoftPageBreakInfo>(TRVSoftPageBreakInfo{item, 1, -1}));
    const std::pair<int, int> cases[] = {{0, 0}, {2, 0}, {3, 2}, {5, 2}, {6, 3}, {9, 3}, {10, 4}};
    for (auto [item, found] : cases)
        EXPECT_EQ(list.FindFirstAtOrAfter(item), found) << item;

    Paint p;
    p.doc.AddTextA("a", 0, 0);
    EXPECT_FALSE(p.doc.RemoveSoftPageBreaks());
    p.doc.SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
    p.doc.StateFlags |= rvstItemsMovedOut;
    EXPECT_FALSE(p.doc.RemoveSoftPageBreaks());
    p.doc.StateFlags &= ~rvstItemsMovedOut;
    EXPECT_TRUE(p.doc.RemoveSoftPageBreaks());
    EXPECT_EQ(p.doc.GetSoftPageBreaks(), nullptr);
}

namespace {

// A guide that counts its drawings and reports a rectangle around the point.
struct Guide {
    int drawn = 0;
    static qv::TRect Draw(void* object, TCustomRVFormattedData&, int, int x, int y)
    {
        ++static_cast<Guide*>(object)->drawn;
        return qv::TRect{x, y, x + 1, y + 10};
    }
    static qv::TRect Other(void*, TCustomRVFormattedData&, int, int, int) { return {}; }
};

} // namespace

TEST(CRVFDataPaintTest, XorDrawingIsErasedByDrawingItAgain)
{
    Paint p;
    Guide guide;
    p.doc.MoveXorDrawing(3, 4);
    EXPECT_FALSE(p.doc.XorDrawingShown);
    EXPECT_EQ(p.doc.XorDrawingX, 3);

    p.doc.AssignXorDrawing(&Guide::Draw, &guide);
    EXPECT_TRUE(p.doc.UsesXorDrawing(&Guide::Draw, nullptr));
    p.doc.MoveXorDrawing(7, 8);
    EXPECT_TRUE(p.doc.XorDrawingShown);
    EXPECT_TRUE(p.doc.ClearXorDrawing());
    EXPECT_FALSE(p.doc.ClearXorDrawing());
    EXPECT_EQ(guide.drawn, 2);

    p.doc.MoveXorDrawing(9, 9);
    p.doc.UnassignXorDrawing(&Guide::Other, &guide);
    EXPECT_TRUE(p.doc.UsesXorDrawing(&Guide::Draw, nullptr));
    p.doc.UnassignXorDrawing(&Guide::Draw, &guide);
    EXPECT_EQ(guide.drawn, 4);
    EXPECT_FALSE(p.doc.XorDrawingShown);
    EXPECT_FALSE(p.doc.UsesXorDrawing(&Guide::Draw, nullptr));
}

// An image list that goes is forgotten by the list levels (of the style sheet, and copies of
// them) and the pictures that showed it: the document lays out and paints without it.
TEST(CRVFDataPaintTest, AnImageListThatGoesIsForgottenByListsAndPictures)
{
    Paint p;
    auto images = std::make_unique<TCustomImageList>(8, 8);
    qv::Bitmap red(8, 8);
    red.Fill(qv::clRed);
    images->Images.push_back(red);
    const int listNo = p.style->ListStyles().Count();
    TRVListLevel& level = p.style->ListStyles().Add().Levels.Add();
    level.ListType = rvlstImageListCounter;
    level.ImageList = images.get();
    TRVListLevel copy(level);
    {
        // A level that goes first leaves the list nothing to tell it.
        TRVListLevel shortLived(level);
    }
    p.doc.SetListMarker(-1, listNo, 0, 1, 0, false);
    p.doc.AddTextA("item", 0, -1);
    auto bullet = std::make_unique<TRVBulletItemInfo>(&p.doc);
    bullet->ImageList = images.get();
    bullet->ParaNo = 0;
    TRVBulletItemInfo* picture = bullet.get();
    p.doc.AddItem("", std::move(bullet));
    p.Format(200);
    p.PaintTo();
    EXPECT_EQ(p.canvas.Lines("Draw").size(), 2u);

    images.reset();
    EXPECT_EQ(level.ImageList, nullptr);
    EXPECT_EQ(copy.ImageList, nullptr);
    EXPECT_EQ(picture->ImageList, nullptr);
    p.doc.FormatAll();
    p.PaintTo();
    EXPECT_EQ(p.canvas.Lines("Draw").size(), 0u);
}
