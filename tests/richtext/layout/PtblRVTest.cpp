// Pagination and printing on the test printer at 600 pixels per inch with fixed metrics: the
// page-end rule, pieces split over pages, the page geometry (margins, mirrored margins, headers),
// copies and collation, failing jobs and previews. A line is 100 device pixels, a 1000-pixel page
// holds ten.
#include "RVPrintTestSupport.h"

#include "platform/QtCanvas.h"
#include "richtext/core/RVItem.h"

#include <QImage>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace {

using Starts = std::vector<std::string>;

// A picture of 10 x height screen pixels (6.25 device pixels each) that may be split over pages.
TRVGraphicItemInfo* AddTallPicture(PrintFixture& f, int height, int paraNo = 0)
{
    // Every vertical size the tests expect follows from this scale of 600 / 96 = 6.25: a height of
    // 400 gives 2500 device pixels, 300 gives 1875, and the width of 10 gives 62.5, printed as 63.
    auto picture = std::make_unique<TRVGraphicItemInfo>(&f.Doc(),
        std::make_unique<TRVBitmapGraphic>(qv::Bitmap(10, height)), rvvaBaseline);
    picture->Spacing = 0;
    // In screen pixels too: 20 x 6.25 = 125 device pixels, so a gap of one text line (100) is too
    // small for a first part, while half a page (500) takes one.
    picture->MinHeightOnPage = 20;
    picture->ParaNo = paraNo;
    // The plain pointer must be taken before the move empties the unique_ptr. The document owns
    // the item from then on, so the pointer is valid only while the item stays there.
    TRVGraphicItemInfo* raw = picture.get();
    f.Doc().AddItem("", std::move(picture));
    return raw;
}

} // namespace

// An empty document counts as formatted with zero pages, so Ready is true and Print returns
// quietly without a job. A missing printer leaves the component not ready, and PrintPages then
// throws.
TEST(PrintPagination, EmptyDocumentAndNoPrinterGiveNoPages)
{
    PrintFixture f;
    EXPECT_EQ(f.Print->FormatPages(), 0);
    EXPECT_EQ(f.Print->GetPagesCount(), 0);
    EXPECT_TRUE(f.Print->Ready());
    f.Print->Print("empty", 1, false);
    EXPECT_TRUE(f.Printer.Jobs.empty()) << "nothing to print, no job";

    // Without a printer the document is not formatted at all.
    f.AddParagraph(3);
    // The printer goes away after text was added, so the zero below comes from the missing device
    // and not from an empty document.
    f.Printers.Device = nullptr;
    EXPECT_EQ(f.Print->FormatPages(), 0);
    EXPECT_FALSE(f.Print->Ready());
    EXPECT_THROW(f.Print->PrintPages(1, 1, "none", 1, false), EZozaRizaError);
}

// The second argument 1 of AddParagraph keeps a paragraph's lines on one page, as the expected
// starts show. A page start reads as "draw item.part": each line is one draw item, and part 0
// means the item is not split.
TEST(PrintPagination, KeptTogetherParagraphMovesWholeUnlessItFillsThePage)
{
    PrintFixture f;
    f.AddParagraph(6);
    f.AddParagraph(6, 1);
    f.AddParagraph(15, 1);
    EXPECT_EQ(f.Print->FormatPages(), 4);
    // The second paragraph would be cut after four lines: it starts page 2. The third, taller
    // than a page and at the top of one, is cut where it stops fitting.
    EXPECT_EQ(f.PageStarts(), (Starts{"0.0", "6.0", "12.0", "22.0"}));
    // The height counts the six lines really placed, not the 1000 pixels of the page, although the
    // break came from a line further down.
    EXPECT_EQ(f.Data().Pages.Items(0).UsedHeight, 600);
}

// The argument 2 of AddParagraph ties a paragraph to the one after it. When the first line of C
// falls off the page, the break moves back over the whole chain of tied paragraphs, unless that
// would leave the page empty.
TEST(PrintPagination, ParagraphsKeptWithTheNext)
{
    struct Case {
        const char* Name;
        int Before;      // plain lines before A
        int ALines;      // lines of A and of B, both kept with the next
        int CLines;      // plain lines of C
        Starts Expected;
    };
    const Case cases[] = {
        // C's first line does not fit: A, B and C move together.
        {"A and B go with C", 8, 1, 6, {"0.0", "8.0"}},
        // A begins the page: the page is cut at C instead.
        {"A begins the page", 0, 5, 6, {"0.0", "10.0"}},
        // Only a later line of C does not fit: C is cut at that line.
        {"C is cut", 4, 1, 10, {"0.0", "10.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        // Before is 0 in the second case and then no line is added, so that A really is the first
        // thing on the page.
        f.AddParagraph(c.Before);
        f.AddParagraph(c.ALines, 2);
        f.AddParagraph(c.ALines, 2);
        f.AddParagraph(c.CLines);
        f.Print->FormatPages();
        EXPECT_EQ(f.PageStarts(), c.Expected);
    }
}

// Six lines would fit one page, so the second page here comes from the requested break alone. The
// tie between the heading and its paragraph must give way to it: a start of "3.0" would mean that
// the heading was dragged over.
TEST(PrintPagination, PageBreakParts)
{
    // A heading kept with the next paragraph stays before a page break that paragraph asks for.
    PrintFixture f;
    f.AddParagraph(3);
    f.AddParagraph(1, 2);
    f.AddParagraph(2);
    // Items count from 0 and each line is an item: three plain lines and the heading are 0 to 3,
    // so 4 is the first line of the last paragraph.
    f.Doc().SetPageBreakBefore(4, true);
    EXPECT_EQ(f.Print->FormatPages(), 2);
    EXPECT_EQ(f.PageStarts(), (Starts{"0.0", "4.0"}));
}

// Parts of a split item count from 1. "5.2" therefore says that a page begins with the second part
// of draw item 5, its first part being on the page before, while "9.1" says that the page begins
// with the picture's first part.
TEST(PrintPagination, TallPictureSplitsAtAndBelowThePageTop)
{
    struct Case {
        const char* Name;
        int LinesBefore;
        Starts Expected;
        std::vector<int> PartHeights;
    };
    // 400 screen pixels are 2500 device pixels.
    const Case cases[] = {
        {"at the page top", 0, {"0.1", "0.2", "0.3"}, {1000, 1000, 500}},
        // Half a page is left: the first part takes it.
        {"below the top", 5, {"0.0", "5.2", "5.3"}, {500, 1000, 1000}},
        // A line's height is left, less than the picture's smallest part: it moves on whole.
        {"moved on", 9, {"0.0", "9.1", "9.2", "9.3"}, {1000, 1000, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        f.AddParagraph(c.LinesBefore);
        AddTallPicture(f, 400);
        f.Print->FormatPages();
        EXPECT_EQ(f.PageStarts(), c.Expected);
        // Each line before the picture makes one draw item, so LinesBefore is also the picture's
        // index. The cast gives null if the item was not split, and the assertion stops the test
        // before the parts are read.
        auto* piece = dynamic_cast<TRVMultiDrawItemInfo*>(f.Data().DrawItems.GetItem(c.LinesBefore));
        ASSERT_NE(piece, nullptr);
        std::vector<int> heights;
        for (int i = 0; i < piece->PartsList.Count(); ++i)
            heights.push_back(piece->PartsList.Get(i)->Height);
        EXPECT_EQ(heights, c.PartHeights);
    }
    // Each page prints its part at the page top (continued parts) or below the text.
    PrintFixture f;
    // Five lines leave 500 pixels, so the 1875 pixels of this picture divide into 500, 1000 and
    // 375.
    f.AddParagraph(5);
    AddTallPicture(f, 300);
    f.AddParagraph(1);
    f.Print->FormatPages();
    f.Print->Print("picture", 1, false);
    const auto& pages = f.Printer.Jobs.back().Pages;
    ASSERT_EQ(pages.size(), 3u);
    // The record holds the target rectangle as left, top, right, bottom and then the size of the
    // bitmap drawn. Each part brings just its own rows: 500 / 6.25 = 80, then 160 and 60, together
    // the 300 rows of the picture.
    EXPECT_EQ(PageLines(pages[0], "StretchDraw"), (std::vector<std::string>{"StretchDraw 0,500,63,1000 10x80"}));
    EXPECT_EQ(PageLines(pages[1], "StretchDraw"), (std::vector<std::string>{"StretchDraw 0,0,63,1000 10x160"}));
    // The last part, then the line after the picture right below it.
    EXPECT_EQ(PageLines(pages[2], "StretchDraw"), (std::vector<std::string>{"StretchDraw 0,0,63,375 10x60"}));
    EXPECT_EQ(PageLines(pages[2], "TextOut"), (std::vector<std::string>{"TextOut 0,375 \"w0xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\""}));
}

// The 700 pixels left on page 1 are far above the picture's minimum, so only the requested break
// can keep its first part off that page.
TEST(PrintPagination, TallPictureAfterAPageBreakStartsItsPage)
{
    // Room is left on page 1, but the picture asks for a page break: its first part begins page 2.
    PrintFixture f;
    f.AddLines(3);
    AddTallPicture(f, 400);
    f.Doc().SetPageBreakBefore(3, true);
    // The second argument is the number at which the line names start, so this line is "line3"
    // although it is item 4, behind the picture.
    f.AddLines(1, 3);
    EXPECT_EQ(f.Print->FormatPages(), 4);
    EXPECT_EQ(f.PageStarts(), (Starts{"0.0", "3.1", "3.2", "3.3"}));
    auto* piece = dynamic_cast<TRVMultiDrawItemInfo*>(f.Data().DrawItems.GetItem(3));
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->PartsList.Count(), 3);
    // The last height tells the two layouts apart. Starting on page 1 would give parts of 700,
    // 1000 and 800, also three of them; starting on page 2 gives 1000, 1000 and 500.
    EXPECT_EQ(piece->PartsList.Get(2)->Height, 500);
    EXPECT_EQ(f.Data().Pages.Items(0).UsedHeight, 300);
    f.Print->Print("break", 1, false);
    EXPECT_EQ(f.PrintedTexts()[3], (std::vector<std::string>{"line3"}));
}

// Coordinates on the printer count from the printable area, so the left margin becomes 47 - 94 =
// -47. Automatic correction raises it to 0 and takes the same 47 pixels from the right margin: 236
// - 47 = 189. Ignoring the edge keeps -47 and 236.
TEST(PrintGeometry, MarginsOfTheUnprintableEdge)
{
    // A 2 mm left margin (47 pixels) on a printer whose printable area begins 4 mm (94 pixels) in,
    // a 10 mm right margin (236 pixels).
    struct Case {
        const char* Name;
        TRVFixMarginsMode Mode;
        int TextLeft;
        int Right;
    };
    const Case cases[] = {{"corrected", rvfmmAutoCorrect, 0, 189}, {"ignored", rvfmmIgnore, -47, 236}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        f.Printer.Unprintable = qv::TRect{94, 0, 0, 0};
        f.Print->SetLeftMarginMM(2);
        f.Print->SetRightMarginMM(10);
        f.Print->FixMarginsMode = c.Mode;
        f.AddLines(1);
        f.Print->FormatPages();
        EXPECT_EQ(f.Data().MarginRight, c.Right);
        // The text width is the same in both modes, so the choice of mode does not move line
        // breaks: 1906 - 0 - 189 and 1906 + 47 - 236 are both 1717. The 1906 is the page width of
        // 2000 less the 94 unprintable pixels.
        EXPECT_EQ(f.Print->Printable().PageClientWidth, 1906 - 189);
        f.Print->Print("margins", 1, false);
        EXPECT_EQ(PageLines(f.Printer.Jobs.back().Pages[0], "TextOut"),
            (std::vector<std::string>{"TextOut " + std::to_string(c.TextLeft) + ",0 \"line0\""}));
        qv::TRect minimal;
        f.Print->GetMinimalMargins(minimal, false);
        EXPECT_EQ(minimal, (qv::TRect{94, 0, 0, 0}));
        // With true the margins come back in screen pixels: 94 x 96 / 600 = 15.04, rounded to 15.
        // With false they stay in device pixels.
        f.Print->GetMinimalMargins(minimal, true);
        EXPECT_EQ(minimal, (qv::TRect{15, 0, 0, 0}));
    }
}

// 30 mm are 709 pixels and 10 mm are 236. Page 2 takes the right margin on its left side; the sum
// of both margins, and so the text width of 1055, stays the same, and the lines need no new layout
// per page.
TEST(PrintGeometry, MirroredMarginsSwapOnEvenPages)
{
    PrintFixture f;
    f.Print->SetLeftMarginMM(30);
    f.Print->SetRightMarginMM(10);
    f.Print->SetMirrorMargins(true);
    f.AddLines(15);
    EXPECT_EQ(f.Print->FormatPages(), 2);
    f.Print->Print("mirrored", 1, false);
    const auto& pages = f.Printer.Jobs.back().Pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(PageLines(pages[0], "TextOut")[0], "TextOut 709,0 \"line0\"");
    EXPECT_EQ(PageLines(pages[1], "TextOut")[0], "TextOut 236,0 \"line10\"");
}

// The header and the footer each push the text only as far as they reach into it. The test adds
// the footer after a first run, so it also checks that formatting again takes up the new footer
// and drops the old page count.
TEST(PrintGeometry, TallHeaderAndFooterPushTheText)
{
    PrintFixture f;
    TZozaRiza header, footer;
    header.SetStyle(f.Style.get());
    footer.SetStyle(f.Style.get());
    for (int i = 0; i < 3; ++i)
        header.AddText("head" + std::to_string(i), 0, 0);
    footer.AddText("foot", 0, 0);
    f.Print->SetHeader(&header.RVData());
    f.AddLines(5);
    // The header begins 10 mm (236 pixels) below the paper edge and takes 300 pixels: the text
    // starts at 536 and four lines fit.
    EXPECT_EQ(f.Print->FormatPages(), 2);
    EXPECT_EQ(f.Data().MarginTop, 536);
    f.Print->Print("header", 1, false);
    EXPECT_EQ(PageLines(f.Printer.Jobs.back().Pages[1], "TextOut"),
        (std::vector<std::string>{"TextOut 0,236 \"head0\"", "TextOut 0,336 \"head1\"", "TextOut 0,436 \"head2\"",
            "TextOut 0,536 \"line4\""}));

    // A footer of one line 10 mm above the bottom edge leaves one line between them.
    f.Print->SetFooter(&footer.RVData());
    EXPECT_EQ(f.Print->FormatPages(), 5);
    // 236 pixels of margin and 100 of footer. Between the two bands 1000 - 536 - 336 = 128 pixels
    // remain, which is one line a page and five pages for five lines.
    EXPECT_EQ(f.Data().MarginBottom, 336);
    f.Print->PrintPages(5, 5, "footer", 1, false);
    // The result lists the pages of the latest job, here a single one, so index 0 is page 5. The
    // texts come in drawing order: header, footer, then the body, although the footer stands
    // lowest on the paper.
    EXPECT_EQ(f.PrintedTexts()[0], (std::vector<std::string>{"head0", "head1", "head2", "foot", "line4"}));
    EXPECT_EQ(PageLines(f.Printer.Jobs.back().Pages[0], "TextOut")[3], "TextOut 0,664 \"foot\"");
    // The header and footer documents are declared after the fixture and are destroyed before it.
    // Taking them off here keeps the print component from holding pointers to destroyed documents.
    f.Print->SetHeader(nullptr);
    f.Print->SetFooter(nullptr);
}

// Two margins of 472 pixels leave 56 of the 1000, less than one line. A page must still take a
// line, since otherwise formatting could not move forward.
TEST(PrintGeometry, MarginsWithoutTextAreaGiveOneLineAPage)
{
    PrintFixture f;
    f.Print->SetTopMarginMM(20);
    f.Print->SetBottomMarginMM(20);
    f.AddLines(5);
    EXPECT_EQ(f.Print->FormatPages(), 5);
    EXPECT_EQ(f.PageStarts(), (Starts{"0.0", "1.0", "2.0", "3.0", "4.0"}));
}

// The text "ref" and the note's mark are items 0 and 1 on one line, so the second page starts at
// item 2. The note is placed with its reference even though neither fits into the text area.
TEST(PrintGeometry, PageTooShortForALineKeepsTheNotesOfThatLine)
{
    // The text area is 56 pixels tall: every page takes one line anyway, and the line with the
    // reference takes its note along.
    PrintFixture f;
    f.Print->SetTopMarginMM(20);
    f.Print->SetBottomMarginMM(20);
    f.Doc().AddText("ref", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(1);
    f.AddLines(2);
    EXPECT_EQ(f.Print->FormatPages(), 3);
    EXPECT_EQ(f.PageStarts(), (Starts{"0.0", "2.0", "3.0"}));
    ASSERT_NE(f.Data().Pages.Items(0).PageFootnotes, nullptr);
    EXPECT_EQ(f.Data().Pages.Items(0).PageFootnotes->Count(), 1);
    f.Print->Print("short pages", 1, false);
    // The body text and the note's number print first, then the text of the note.
    EXPECT_EQ(f.PrintedTexts()[0], (std::vector<std::string>{"ref", "1", "n0"}));
}

// The question is whether the beginning of a document that must not be torn apart fits into a
// given height. That block is a single line, a paragraph kept together, or a heading with the
// first line of what follows. The comparison is strict, so a block of exactly the given height
// does not fit.
TEST(PrintPagination, FirstBlockFits)
{
    struct Case {
        const char* Name;
        std::function<void(PrintFixture&)> Build;
        int Height;
        bool OnlySecondLine;
        bool Fits;
    };
    // The inner function copies count, because the parameter of the outer one is gone by the time
    // Build is called.
    const auto lines = [](int count) { return [count](PrintFixture& f) { f.AddLines(count); }; };
    // The plain line at the end is not part of the block: all four lines are 400 pixels tall, yet
    // a height of 301 is enough for the three kept together.
    const auto keptTogether = [](PrintFixture& f) {
        f.AddParagraph(3, 1);
        f.AddLines(1);
    };
    // The block is 200 pixels, the heading and one line. The second line of the following
    // paragraph does not count, so 201 fits and 150 does not.
    const auto heading = [](PrintFixture& f) {
        f.AddParagraph(1, 2);
        f.AddParagraph(2);
    };
    // The break before item 1, the line after the heading, cuts the tie, so the block shrinks from
    // 200 to 100 pixels and fits into 101.
    const auto headingBeforeBreak = [](PrintFixture& f) {
        f.AddParagraph(1, 2);
        f.AddParagraph(2);
        f.Doc().SetPageBreakBefore(1, true);
    };
    // A line of 100 pixels fits into a height above 100.
    const Case cases[] = {
        {"empty", lines(0), 0, false, true},
        {"one line", lines(1), 101, false, true},
        {"one line reaching the height", lines(1), 100, false, false},
        {"plain lines: the first is the block", lines(3), 150, false, true},
        {"kept together", keptTogether, 250, false, false},
        {"kept together fits", keptTogether, 301, false, true},
        {"heading with the first line of the next", heading, 150, false, false},
        {"heading with the first line of the next fits", heading, 201, false, true},
        {"a page break ends the block", headingBeforeBreak, 101, false, true},
        {"one line has no second", lines(1), 0, true, false},
        {"two lines", lines(2), 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        c.Build(f);
        f.Print->FormatPages();
        EXPECT_EQ(f.Data().FirstLinesFit(c.Height, c.OnlySecondLine, f.Data().PrnSaD, false, false), c.Fits);
    }
}

// The printer's own copies are used only when it supports them and collation is asked for: each
// page is sent once with a count of 3. In the other cases the copies are made by sending pages
// repeatedly with a count of 1, so that the printer does not multiply them again.
TEST(PrintJob, CopiesAndCollation)
{
    struct Case {
        const char* Name;
        bool DeviceCopies;
        bool Collate;
        std::vector<std::string> Order;
        int DeviceCopyCount;
    };
    const Case cases[] = {
        {"the printer collates", true, true, {"line0", "line10", "line20"}, 3},
        {"collated here", false, true,
            {"line0", "line10", "line20", "line0", "line10", "line20", "line0", "line10", "line20"}, 1},
        {"not collated", false, false,
            {"line0", "line0", "line0", "line10", "line10", "line10", "line20", "line20", "line20"}, 1},
        {"printer copies, not collated", true, false,
            {"line0", "line0", "line0", "line10", "line10", "line10", "line20", "line20", "line20"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        f.Printer.DeviceCopies = c.DeviceCopies;
        // The starting count of 2 differs from both 1 and 3, the values used during a job, so a
        // count that is not put back would show.
        f.Printer.SetCopies(2);
        f.AddLines(30);
        ASSERT_EQ(f.Print->FormatPages(), 3);
        std::vector<std::string> events;
        f.Print->OnSendingToPrinter = [&](TCustomZozaRiza&, int page, TRVPrintingStep step) {
            events.push_back(std::to_string(page) + ":" + std::to_string(step));
        };
        f.Print->Print("copies", 3, c.Collate);
        // However the copies are made, they go out as one job, so a printer queue shows a single
        // entry.
        ASSERT_EQ(f.Printer.Jobs.size(), 1u);
        EXPECT_EQ(f.Printer.Jobs[0].Title, "copies");
        EXPECT_EQ(f.Printer.Jobs[0].Copies, c.DeviceCopyCount);
        std::vector<std::string> order;
        for (const auto& page : f.PrintedTexts())
            order.push_back(page.empty() ? "" : page[0]);
        EXPECT_EQ(order, c.Order);
        EXPECT_EQ(f.Printer.Copies(), 2) << "the printer's copy count is restored";
        EXPECT_EQ(events.front(), "0:0");
        EXPECT_EQ(events.back(), "0:2");
        // There is one event for each page sent, repeats included, between a start event and an
        // end event: 3 + 2 = 5 when the printer makes the copies, 9 + 2 = 11 otherwise.
        EXPECT_EQ(events.size(), c.Order.size() + 2);
    }
}

// Each of the three printer calls fails in turn. The exception must reach the caller, but first
// the job is aborted and the copy count put back.
TEST(PrintJob, FailingJobCallAbortsTheJobAndRestoresTheCopies)
{
    for (const char* operation : {"BeginDoc", "NewPage", "EndDoc"}) {
        SCOPED_TRACE(operation);
        PrintFixture f;
        f.Printer.DeviceCopies = true;
        f.Printer.SetCopies(2);
        f.Printer.FailOn = operation;
        // Thirty lines make three pages, so NewPage is really called and its failure can happen.
        f.AddLines(30);
        f.Print->FormatPages();
        // Four collated copies on a printer that makes copies itself change its count for the job,
        // so the 2 expected below has to be restored on the failing path.
        EXPECT_THROW(f.Print->Print("fails", 4, true), qv::Exception);
        EXPECT_FALSE(f.Printer.Printing());
        EXPECT_EQ(f.Printer.Copies(), 2);
        // A failure in BeginDoc may leave no job on record, so the job's state is looked at only
        // if there is one. A job whose EndDoc failed counts as aborted, not as ended.
        if (!f.Printer.Jobs.empty()) {
            EXPECT_TRUE(f.Printer.Jobs.back().Aborted);
            EXPECT_FALSE(f.Printer.Jobs.back().Ended);
        }
    }
}

// Page numbers start at 1 and both ends of the range are included. A reversed range is an empty
// request and makes no job, while a number outside 1 to 3 is an error.
TEST(PrintJob, PageRangeAndInvalidPages)
{
    PrintFixture f;
    f.AddLines(30);
    f.Print->FormatPages();
    f.Print->PrintPages(2, 3, "range", 1, false);
    EXPECT_EQ(f.PrintedTexts().size(), 2u);
    EXPECT_EQ(f.PrintedTexts()[0][0], "line10");
    f.Print->PrintPages(3, 2, "nothing", 1, false);
    // Still the one job from the valid range: the reversed one added nothing.
    EXPECT_EQ(f.Printer.Jobs.size(), 1u);
    for (auto [first, last] : {std::pair{0, 1}, std::pair{1, 4}}) {
        try {
            f.Print->PrintPages(first, last, "bad", 1, false);
            // Reached only if no exception came. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << first << ".." << last;
        } catch (const EZozaRizaError& e) {
            EXPECT_STREQ(e.what(), "Invalid page number is specified for printing");
        }
    }
}

// DrawPreview scales the 2000 x 1000 page into the given rectangle and must hand the canvas back
// as it got it, with its map mode, extents and font resolution. The pixel checks are the same for
// both map modes, so the canvas's own scale must not affect the page.
TEST(PrintPreview, DrawPreviewAtHalfSizeKeepsTheMapping)
{
    PrintFixture f;
    f.Print->SetLeftMarginMM(10);
    f.Print->SetRightMarginMM(10);
    f.Print->SetTopMarginMM(10);
    f.Print->SetBottomMarginMM(10);
    f.Source->SetColor(qv::clRed);
    f.Print->AssignSource(f.Source.get());
    f.AddLines(1);
    f.Print->FormatPages();
    for (int mode : {qv::MM_TEXT, qv::MM_ANISOTROPIC}) {
        SCOPED_TRACE(mode);
        // The image is larger than the preview rectangle and starts black, so drawing beyond 1000
        // x 500 would leave a trace at (1050, 550).
        QImage image(1100, 600, QImage::Format_RGB32);
        image.fill(Qt::black);
        qv::QtCanvas canvas(image);
        canvas.SetMapMode(mode);
        if (mode == qv::MM_ANISOTROPIC) {
            // An unusual scale of 7 to 3 cannot be mistaken for a default. If it were applied to
            // the preview, the page would be about 2333 pixels wide and cover the whole image.
            canvas.SetWindowExtEx(3, 3);
            canvas.SetViewportExtEx(7, 7);
        }
        f.Print->DrawPreview(1, canvas, qv::TRect{0, 0, 1000, 500});
        EXPECT_EQ(canvas.GetMapMode(), mode);
        EXPECT_EQ(canvas.Font().PixelsPerInch, 96);
        if (mode == qv::MM_ANISOTROPIC) {
            EXPECT_EQ(canvas.GetWindowExt(), (qv::TSize{3, 3}));
            EXPECT_EQ(canvas.GetViewportExt(), (qv::TSize{7, 7}));
        }
        // Painting has to be finished before the image's pixels are read.
        canvas.EndPaint();
        // The text area (236 pixels in on a 2000 x 1000 page) at half size.
        EXPECT_EQ(image.pixel(200, 200), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(880, 300), qRgb(255, 0, 0));
        EXPECT_NE(image.pixel(884, 300), qRgb(255, 0, 0));
        EXPECT_NE(image.pixel(50, 50), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(1050, 550), qRgb(0, 0, 0)) << "nothing outside the rectangle";
        if (mode == qv::MM_TEXT) {
            EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255));
        }
    }
}

// A page is saved as a document of its own and read back, and the page starts are handed to the
// viewer. Both rely on the draw items of the last formatting, so FormatPages has to come first.
TEST(PrintPages, OnePageAsRvfAndPageStartsAsSoftPageBreaks)
{
    PrintFixture f;
    f.AddLines(25);
    ASSERT_EQ(f.Print->FormatPages(), 3);
    // Page 2 holds lines 10 to 19.
    TRVMemoryStream stream;
    ASSERT_TRUE(f.Data().SavePageAsRVF(stream, 2, qv::clNone, nullptr, nullptr));
    TZozaRiza copy;
    copy.SetStyle(f.Style.get());
    // Saving leaves the stream at its end; without going back to the start, loading would find
    // nothing to read.
    stream.SetPosition(0);
    ASSERT_TRUE(copy.LoadRVFFromStream(stream));
    ASSERT_EQ(copy.GetItemCount(), 10);
    EXPECT_EQ(copy.RVData().GetItemTextRaw(0), "line10");
    EXPECT_EQ(copy.RVData().GetItemTextRaw(9), "line19");
    // The viewer shows where pages 2 and 3 begin.
    f.Source->AssignSoftPageBreaks(f.Data());
    TRVSoftPageBreakList* breaks = f.Source->RVData().GetSoftPageBreaks();
    ASSERT_NE(breaks, nullptr);
    // Three pages give two breaks, since the beginning of the document is not one.
    ASSERT_EQ(breaks->Count(), 2);
    EXPECT_EQ(breaks->Get(0)->ItemNo, 10);
    EXPECT_EQ(breaks->Get(1)->ItemNo, 20);
    EXPECT_EQ(breaks->Get(1)->ExtraData, -1);
}

// The paragraph is one text item, so the item number alone does not say where page 2 begins. Ten
// lines of eight words put w000 to w079 on page 1 and w080 to w119 on page 2, and the saved text
// must be cut exactly there.
TEST(PrintPages, PageBeginningInsideAParagraphSavesFromItsFirstLine)
{
    // One paragraph of 120 words, eight on each line of the page: page 2 begins at word 80.
    PrintFixture f;
    std::string text;
    for (int i = 0; i < 120; ++i) {
        // A word takes five characters and the closing zero, six of the eight bytes.
        char word[8];
        std::snprintf(word, sizeof word, "w%03d ", i);
        text += word;
    }
    f.Doc().AddText(text, 0, 0);
    ASSERT_EQ(f.Print->FormatPages(), 2);
    for (int pageNo : {1, 2}) {
        SCOPED_TRACE(pageNo);
        TRVMemoryStream stream;
        ASSERT_TRUE(f.Data().SavePageAsRVF(stream, pageNo, qv::clNone, nullptr, nullptr));
        TZozaRiza copy;
        copy.SetStyle(f.Style.get());
        stream.SetPosition(0);
        ASSERT_TRUE(copy.LoadRVFFromStream(stream));
        ASSERT_EQ(copy.GetItemCount(), 1);
        const std::string saved = copy.RVData().GetItemTextRaw(0);
        // Searching backwards from position 0 can match only at the beginning, so this tests how
        // the text starts. The two checks after it look for the last word of the page and make
        // sure that the nearest word of the other page is absent.
        EXPECT_EQ(saved.rfind(pageNo == 1 ? "w000 " : "w080 ", 0), 0u) << saved;
        EXPECT_NE(saved.find(pageNo == 1 ? "w079" : "w119"), std::string::npos) << saved;
        EXPECT_EQ(saved.find(pageNo == 1 ? "w080" : "w079"), std::string::npos) << saved;
    }
}

// A colour passes through the colour mode before the page is filled. Printer colour replaces a
// system colour by a fixed one, grey is computed from that result, and the two black modes give a
// white page whatever the source colour is.
TEST(PrintPages, PageColourFollowsTheColourMode)
{
    struct Case {
        const char* Name;
        TRVColorMode Mode;
        qv::TColor Colour;
        bool Transparent;
        QRgb Expected;
    };
    // The value of a system colour depends on the platform, so the expected colour is looked up
    // and not written as a number. It is then put together by component, because TColor and QRgb
    // keep red and blue in opposite places.
    const qv::TColor face = qv::ColorToRGB(qv::clBtnFace);
    const QRgb black = qRgb(0, 0, 0);
    // For grey, blue has a weight of about 0.11, and 255 x 0.11 gives 28. The system colour stays
    // 192 in grey because its printer colour already has three equal components.
    const Case cases[] = {
        {"colour keeps a system colour", rvcmColor, qv::clBtnFace, false,
            qRgb(qv::GetRValue(face), qv::GetGValue(face), qv::GetBValue(face))},
        {"printer colour of a system colour", rvcmPrinterColor, qv::clBtnFace, false, qRgb(192, 192, 192)},
        {"printer colour of red", rvcmPrinterColor, qv::clRed, false, qRgb(255, 0, 0)},
        {"grey of the printer colour", rvcmGrayScale, qv::clBtnFace, false, qRgb(192, 192, 192)},
        {"grey of blue", rvcmGrayScale, qv::clBlue, false, qRgb(28, 28, 28)},
        {"black and white", rvcmBlackAndWhite, qv::clRed, false, qRgb(255, 255, 255)},
        {"black on white", rvcmBlackOnWhite, qv::clRed, false, qRgb(255, 255, 255)},
        {"transparent background", rvcmColor, qv::clRed, true, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        f.Source->SetColor(c.Colour);
        f.Print->AssignSource(f.Source.get());
        f.Print->SetColorMode(c.Mode);
        f.Print->SetTransparentBackground(c.Transparent);
        f.AddLines(1);
        ASSERT_EQ(f.Print->FormatPages(), 1);
        QImage image(2000, 1000, QImage::Format_RGB32);
        // Black is the sign of an unpainted page: it remains when the background is transparent
        // and is covered in every other case.
        image.fill(black);
        {
            qv::QtCanvas canvas(image);
            f.Print->Printable().DrawPageWithEndnotes(1, canvas, false, false);
            canvas.EndPaint();
        }
        // The point lies far below the only line of text, which ends at 100, so it shows nothing
        // but the background.
        EXPECT_EQ(image.pixel(1000, 800), c.Expected);
    }
}

// Drawing a page number beyond the last one is allowed at this level, unlike in PrintPages: the
// page is painted without text and its event still fires.
TEST(PrintPages, PageBeyondTheTextAndBackgroundPicture)
{
    PrintFixture f;
    qv::Bitmap tile(8, 8);
    tile.Fill(qv::clLime);
    TRVBitmapGraphic picture{tile};
    f.Source->SetBackgroundBitmap(&picture);
    f.Source->SetBackgroundStyle(bsTiledAndScrolled);
    f.Print->AssignSource(f.Source.get());
    std::vector<int> prepainted;
    f.Print->OnPagePrepaint = [&](TRVPrint&, int pageNo, qv::Canvas&, bool, const qv::TRect& page,
                                  const qv::TRect& area) {
        prepainted.push_back(pageNo);
        EXPECT_EQ(page, (qv::TRect{0, 0, 2000, 1000}));
        EXPECT_EQ(area, (qv::TRect{0, 0, 2000, 1000}));
    };
    f.AddLines(3);
    ASSERT_EQ(f.Print->FormatPages(), 1);
    qv::RecordingCanvas canvas(f.Metrics, 2000, 1000, 600);
    // A page that does not exist gets the background and the page events, no text.
    f.Print->Printable().DrawPageWithEndnotes(2, canvas, false, false);
    EXPECT_TRUE(canvas.Lines("TextOut").empty());
    EXPECT_EQ(canvas.Lines("StretchDraw").size(), 1u) << canvas.Text();
    // The tiled-and-scrolled picture is printed tiled, and stays so.
    EXPECT_EQ(f.Print->Printable().GetBackgroundStyle(), bsTiled);
    // The records of the first drawing are removed, so the three lines counted next come from page
    // 1 alone.
    canvas.Clear();
    f.Print->Printable().DrawPageWithEndnotes(1, canvas, false, false);
    EXPECT_EQ(canvas.Lines("TextOut").size(), 3u);
    // The order is that of the two calls, page 2 before page 1.
    EXPECT_EQ(prepainted, (std::vector<int>{2, 1}));
}

// The print area is the page less 236 pixels on each side: 236 to 1764 across and 236 to 764 down.
// Clipping applies to the text only, and both page events have to find the canvas without a clip.
TEST(PrintPages, ClipMarginsCutsTheTextToThePrintArea)
{
    for (bool clip : {false, true}) {
        SCOPED_TRACE(clip);
        PrintFixture f;
        f.Print->SetLeftMarginMM(10);
        f.Print->SetRightMarginMM(10);
        f.Print->SetTopMarginMM(10);
        f.Print->SetBottomMarginMM(10);
        f.Print->ClipMargins = clip;
        std::vector<std::string> events;
        const auto event = [&](const char* name) {
            // The returned handler copies the name, whose parameter ends with the outer call, but
            // refers to the shared list of events, which lives until the end of the loop body.
            return [&events, name](TRVPrint&, int pageNo, qv::Canvas& canvas, bool, const qv::TRect& page,
                       const qv::TRect& area) {
                EXPECT_FALSE(canvas.HasClipRgn()) << name << ": the page events draw anywhere";
                EXPECT_EQ(page, (qv::TRect{0, 0, 2000, 1000}));
                EXPECT_EQ(area, (qv::TRect{236, 236, 1764, 764}));
                events.push_back(name + std::to_string(pageNo));
            };
        };
        f.Print->OnPagePrepaint = event("pre");
        f.Print->OnPagePostpaint = event("post");
        f.AddLines(1);
        ASSERT_EQ(f.Print->FormatPages(), 1);
        f.Print->Print("clip", 1, false);
        EXPECT_EQ(events, (std::vector<std::string>{"pre1", "post1"}));
        // The text is drawn inside the clip, which is taken away before the notes and the event.
        std::vector<std::string> order;
        for (const std::string& line : f.Printer.Jobs.back().Pages[0])
            if (line.rfind("Clip", 0) == 0 || line.rfind("TextOut", 0) == 0)
                order.push_back(line);
        // The clip is reset after the text in both cases, so "Clip none" appears even when no clip
        // was set.
        EXPECT_EQ(order,
            clip ? (std::vector<std::string>{"Clip 236,236,1764,764", "TextOut 236,236 \"line0\"", "Clip none"})
                 : (std::vector<std::string>{"TextOut 236,236 \"line0\"", "Clip none"}));
    }
}

// The print component does not keep its source alive. When the viewer is destroyed, the component
// has to forget it and its finished layout, and formatting then gives zero pages as it does for a
// component that never had a source.
TEST(PrintPages, SourceGoneOrClearedLeavesNothingToPrint)
{
    PrintFixture f;
    f.AddLines(5);
    ASSERT_EQ(f.Print->FormatPages(), 1);
    f.Source.reset();
    EXPECT_EQ(f.Print->GetSourceZozaRiza(), nullptr);
    EXPECT_FALSE(f.Print->Formatted);
    EXPECT_EQ(f.Print->FormatPages(), 0);
    TRVPrint unbound;
    EXPECT_EQ(unbound.FormatPages(), 0);
    EXPECT_EQ(unbound.GetPagesCount(), 0);
}

// The step runs from 0 for the start over 1 for progress to 2 for the end. Progress is reported
// once with page 0 and then for each of the three pages, and the end carries the last page number.
TEST(PrintPages, FormattingEventsAndIds)
{
    PrintFixture f;
    f.AddLines(25);
    std::vector<std::string> events;
    f.Print->OnFormatting = [&](TCustomZozaRiza& sender, int page, TRVPrintingStep step) {
        EXPECT_EQ(&sender, &f.Print->Printable());
        events.push_back(std::to_string(page) + ":" + std::to_string(step));
    };
    // The number changes by one with each formatting, so a stored copy can tell whether the layout
    // is still the same one.
    const int id = f.Print->FormattingID;
    f.Print->FormatPages();
    EXPECT_EQ(f.Print->FormattingID, id + 1);
    EXPECT_EQ(events, (std::vector<std::string>{"0:0", "0:1", "1:1", "2:1", "3:1", "3:2"}));
    // After 9999 the number goes back to 0 instead of growing on.
    f.Print->FormattingID = 9999;
    f.Print->FormatPages();
    EXPECT_EQ(f.Print->FormattingID, 0);
}

// A picture too wide is reduced in both directions by the same factor, and its spacing counts
// towards the width. With a spacing of 5, 320 - 10 = 310 screen pixels remain, the height becomes
// 100 x 310 / 640 = 48, and the picture is drawn from 31 to 1969.
TEST(PrintPages, PicturesWiderThanTheTextAreaPrintScaledDownToIt)
{
    // The text area is 2000 device pixels (320 screen pixels) wide and 1000 high; 6.25 device
    // pixels to a screen pixel. A picture is drawn from a bitmap of the size it prints at.
    struct Case {
        const char* Name;
        int Width, Height; // of the bitmap
        int ImageWidth, ImageHeight, Spacing;
        const char* Drawn;
    };
    // An image size of 0 means the bitmap's own size. 640 x 100 is halved to 320 x 50, which
    // prints 2000 wide and 313 high. In the last case 50 / 125 would be 0.4 of a screen pixel; the
    // drawn height of 6 matches one whole screen pixel, so the picture does not vanish.
    const Case cases[] = {
        {"a picture that fits keeps its size", 200, 100, 0, 0, 0, "StretchDraw 0,0,1250,625 200x100"},
        {"twice the width of the text area", 640, 100, 0, 0, 0, "StretchDraw 0,0,2000,313 320x50"},
        {"its spacing stays inside the text area", 640, 100, 0, 0, 5, "StretchDraw 31,31,1969,331 310x48"},
        {"stretched wider than the text area", 10, 10, 640, 100, 0, "StretchDraw 0,0,2000,313 10x10"},
        // Stretched to 40000 screen pixels, the picture's print bitmap would pass the bitmap limit.
        {"far wider than any bitmap", 10, 10, 40000, 50, 0, "StretchDraw 0,0,2000,6 10x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        auto picture = std::make_unique<TRVGraphicItemInfo>(&f.Doc(),
            std::make_unique<TRVBitmapGraphic>(qv::Bitmap(c.Width, c.Height)), rvvaBaseline);
        picture->Spacing = c.Spacing;
        picture->ImageWidth = c.ImageWidth;
        // The stretched size sets the rectangle on paper but not the bitmap drawn, which stays 10
        // x 10 in the stretched cases.
        picture->ImageHeight = c.ImageHeight;
        f.Doc().AddItem("", std::move(picture));
        ASSERT_EQ(f.Print->FormatPages(), 1);
        EXPECT_NO_THROW(f.Print->Print("wide", 1, false));
        EXPECT_EQ(PageLines(f.Printer.Jobs.back().Pages[0], "StretchDraw"), (std::vector<std::string>{c.Drawn}));
    }
}

namespace {

// A control that paints nothing of its own.
class PlainControl : public TRVControl {
public:
    std::string ClassName() const override { return "TPlain"; }
    int Left() const override { return 0; }
    int Top() const override { return 0; }
    // The size of 8 x 6 is that of the bitmaps in the test below, so its pixels map one to one.
    // The setters do nothing, and the layout cannot change this size.
    int Width() const override { return 8; }
    int Height() const override { return 6; }
    void SetLeft(int) override { }
    void SetTop(int) override { }
    void SetWidth(int) override { }
    void SetHeight(int) override { }
    bool Visible() const override { return true; }
    void SetVisible(bool) override { }
    void* Parent() const override { return nullptr; }
    void SetParent(void*) override { }
    std::string SaveToBytes() const override { return {}; }
    void LoadFromBytes(std::string_view) override { }
    // Painting leaves the canvas untouched, so a red pixel in the test can come only from the
    // picture the event supplies.
    void PaintTo(qv::Canvas&, int, int) const override { }
};

} // namespace

// The event may supply a picture in place of the control's own painting. PrintToBitmap is called
// directly on the formatted item, without a job, so the pixels can be read straight from the
// bitmap.
TEST(PrintPages, ControlsPrintThePictureThePrintComponentGives)
{
    PrintFixture f;
    auto item = std::make_unique<TRVControlItemInfo>(&f.Doc(), std::make_unique<PlainControl>(), rvvaBaseline);
    item->Spacing = 0;
    f.Doc().AddItem("", std::move(item));
    ASSERT_EQ(f.Print->FormatPages(), 1);
    TCustomMainPtblRVData& printed = f.Print->Printable().MainData();
    TRVControl* asked = nullptr;
    // The handler returns its picture through the unique_ptr and so passes on its ownership. A
    // pointer left null means that there is no replacement.
    f.Print->OnPrintComponent = [&](TCustomRVPrint& sender, TRVControl* control, std::unique_ptr<qv::Bitmap>& image) {
        EXPECT_EQ(&sender, f.Print.get());
        asked = control;
        image = std::make_unique<qv::Bitmap>(8, 6);
        image->Fill(qv::clRed);
    };
    // The cast is not checked at run time; it holds because the control is the only item in the
    // document.
    auto* control = static_cast<TRVControlItemInfo*>(printed.GetItem(0));
    qv::Bitmap bitmap(8, 6);
    ASSERT_TRUE(control->PrintToBitmap(bitmap, false, printed, *printed.DrawItems.GetItem(0), 0, rvcmColor));
    EXPECT_EQ(asked, control->Control.get());
    EXPECT_EQ(bitmap.GetPixel(4, 3), qv::clRed);
    // Left empty, the control's own picture prints.
    f.Print->OnPrintComponent = [](TCustomRVPrint&, TRVControl*, std::unique_ptr<qv::Bitmap>&) { };
    // The second bitmap starts white, so a picture kept from the first handler would show as red.
    qv::Bitmap own(8, 6);
    own.Fill(qv::clWhite);
    EXPECT_TRUE(control->PrintToBitmap(own, false, printed, *printed.DrawItems.GetItem(0), 0, rvcmColor));
    EXPECT_NE(own.GetPixel(4, 3), qv::clRed);
}
