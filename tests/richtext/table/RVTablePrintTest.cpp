// Printing tables on the test printer at 600 pixels per inch with fixed metrics: where a table is
// cut over pages (between rows, inside a row, at row page breaks), heading rows repeated, set row
// heights, footnotes in cells, the page (a cell's, a report's chunk) that goes on after a table
// that fits, a printed page saved as RVF, the page starts a cut row records in the shown table,
// and a 200-row table printed to PDF and read back by poppler-utils. A line is 100 device pixels
// and a one-line row 125 with the table's default spacing, so a 1000-pixel page holds seven such
// rows.
#include "RVTableTestSupport.h"
#include "richtext/layout/RVPrintTestSupport.h"

#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/layout/RVReport.h"

#include <QImage>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

namespace {

// Makes a table of rows x cols whose cell (r, c) shows text(r, c) (one paragraph per "|"-separated
// part), lets setup change it, and inserts it at the end of the document.
TRVTableItemInfo& AddTable(TCustomRVData& doc, int rows, int cols,
    const std::function<std::string(int, int)>& text = nullptr,
    const std::function<void(TRVTableItemInfo&)>& setup = nullptr)
{
    auto owned = TRVTableItemInfo::CreateWithSize(rows, cols, &doc);
    TRVTableItemInfo& table = *owned;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            TRVTableCellData& cell = *table.GetCell(r, c);
            cell.Clear();
            std::istringstream parts(text ? text(r, c) : "r" + std::to_string(r) + (cols > 1 ? "c" + std::to_string(c) : ""));
            for (std::string part; std::getline(parts, part, '|');)
                cell.AddTextA(part, 0, 0);
        }
    if (setup)
        setup(table);
    std::string name;
    table.Inserting(&doc, name, false);
    doc.AddItem(name, std::move(owned));
    table.Inserted(&doc, doc.GetItemCount() - 1);
    return table;
}

TRVTableItemInfo& AddTable(PrintFixture& f, int rows, int cols,
    const std::function<std::string(int, int)>& text = nullptr,
    const std::function<void(TRVTableItemInfo&)>& setup = nullptr)
{
    return AddTable(f.Doc(), rows, cols, text, setup);
}

// "prefix0|prefix1|…" for count paragraphs.
std::string Lines(const std::string& prefix, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? "|" : "") + prefix + std::to_string(i);
    return text;
}

// The texts printed on each page, separated by blanks.
std::vector<std::string> PrintPages(PrintFixture& f)
{
    f.Print->FormatPages();
    f.Print->Print("table", 1, false);
    std::vector<std::string> pages;
    for (const auto& texts : f.PrintedTexts()) {
        std::string page;
        for (const std::string& text : texts)
            page += (page.empty() ? "" : " ") + text;
        pages.push_back(page);
    }
    return pages;
}

// The printing piece of the first table of the printed document.
TRVTablePrintInfo* PrintInfo(PrintFixture& f)
{
    for (int i = 0; i < f.Data().DrawItems.Count(); ++i)
        if (auto* info = dynamic_cast<TRVTablePrintInfo*>(f.Data().DrawItems.GetItem(i)))
            return info;
    return nullptr;
}

using Pages = std::vector<std::string>;

// The page as it prints, drawn on an image of the sheet.
QImage PrintedPage(PrintFixture& f, int pageNo = 1)
{
    QImage image(2000, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    qv::QtCanvas canvas(image);
    f.Print->Printable().DrawPageWithEndnotes(pageNo, canvas, false, false);
    canvas.EndPaint();
    return image;
}

// The bounding box of the pixels of a colour; empty when there are none.
QRect ColourBox(const QImage& image, QColor colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(TablePrint, WhereTablesAreCut)
{
    struct Case {
        const char* Name;
        int LinesBefore;
        int Rows;
        std::function<void(TRVTableItemInfo&)> Setup;
        Pages Expected;
        int PageHeight = 1000;
    };
    const auto noSplit = [](TRVTableItemInfo& t) { t.PrintOptions = rvtoHalftoneBorders; };
    const Case cases[] = {
        {"rows split with the heading row repeated", 0, 12, [](TRVTableItemInfo& t) { t.HeadingRowCount = 1; },
            {"r0 r1 r2 r3 r4 r5 r6", "r0 r7 r8 r9 r10 r11"}},
        {"without rvtoRowsSplit the table moves whole", 5, 6, noSplit,
            {"line0 line1 line2 line3 line4", "r0 r1 r2 r3 r4 r5"}},
        {"a page break row splits a table without rvtoRowsSplit", 0, 6,
            [&](TRVTableItemInfo& t) {
                noSplit(t);
                t.CellGrid->GetRow(3)->PageBreakBefore = true;
            },
            {"r0 r1 r2", "r3 r4 r5"}},
        {"a page break row starts a part even when it fits", 0, 6,
            [](TRVTableItemInfo& t) {
                t.HeadingRowCount = 1;
                t.CellGrid->GetRow(3)->PageBreakBefore = true;
            },
            {"r0 r1 r2", "r0 r3 r4 r5"}},
        {"a table of heading rows only is never split", 5, 6, [](TRVTableItemInfo& t) { t.HeadingRowCount = 6; },
            {"line0 line1 line2 line3 line4", "r0 r1 r2 r3 r4 r5"}},
        {"heading rows with a cell spanning into the body are not repeated", 0, 12,
            [](TRVTableItemInfo& t) {
                t.HeadingRowCount = 1;
                t.MergeCells(0, 0, 1, 2, true);
            },
            {"r0 r1 r2 r3 r4 r5 r6 r7", "r8 r9 r10 r11"}},
        {"a row set taller than the page takes a page of its own", 0, 3,
            [](TRVTableItemInfo& t) { t.GetCell(1, 0)->BestHeight = 300; }, {"r0", "r1", "r2"}},
        {"a page lower than the heading row still takes a row", 0, 3,
            [](TRVTableItemInfo& t) { t.HeadingRowCount = 1; }, {"r0 r1", "r0 r2"}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f(2000, c.PageHeight);
        f.AddLines(c.LinesBefore);
        AddTable(f, c.Rows, 1, nullptr, c.Setup);
        EXPECT_EQ(PrintPages(f), c.Expected);
    }
}

namespace {

// Two lines, a table of a heading row "h0 h1", a row of fifteen lines "a…" beside three "b…", a
// row "x0 x1", then "line9".
void AddTallRowTable(PrintFixture& f)
{
    f.AddLines(2);
    AddTable(
        f, 3, 2,
        [](int r, int c) {
            if (r == 1)
                return c == 0 ? Lines("a", 15) : Lines("b", 3);
            return std::string(r == 0 ? "h" : "x") + std::to_string(c);
        },
        [](TRVTableItemInfo& t) { t.HeadingRowCount = 1; });
    f.AddLines(1, 9);
}

} // namespace

TEST(TablePrint, RowTallerThanAPageIsCutInsideItsCells)
{
    // Row 1: a cell of fifteen lines beside one of three; the tall one goes on over two more pages,
    // the short one ended on the first and prints nothing in the continued row.
    PrintFixture f;
    AddTallRowTable(f);
    EXPECT_EQ(PrintPages(f), (Pages{"line0 line1 h0 h1 a0 a1 a2 a3 a4 a5 b0 b1 b2",
                                 "h0 h1 a6 a7 a8 a9 a10 a11 a12 a13", "h0 h1 a14 x0 x1 line9"}));
    TRVTablePrintInfo* info = PrintInfo(f);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->PartsList.Count(), 3);
    // Each continuing part names the page of each cell it goes on with.
    EXPECT_EQ(info->Part(1)->ContinueFrom->Values(), (std::vector<int>{2, 0}));
    EXPECT_EQ(info->Part(2)->ContinueFrom->Values(), (std::vector<int>{3, 0}));
    EXPECT_FALSE(info->Part(0)->LastRowEnds);
    EXPECT_TRUE(info->Part(2)->LastRowEnds);
    // The cut row fills the pages it does not end on.
    EXPECT_EQ(info->Part(1)->Height, 1000);
    // The piece has the size of the table's printing layout, and the text after it follows it.
    EXPECT_EQ(info->Height, info->Layout.Height);
    const TRVDrawLineInfo& after = *f.Data().DrawItems.GetItem(f.Data().DrawItems.Count() - 1);
    EXPECT_EQ(after.Top, info->Top + info->Height);
}

TEST(TablePrint, NestedTableGoesOnInsideACutCell)
{
    // Cell (0, 1) holds a table of fifteen rows with a heading row: the outer row is cut twice and
    // the inner table goes on in the cell with its heading repeated, every inner row once.
    PrintFixture f;
    f.AddLines(2);
    AddTable(f, 2, 2, [](int r, int c) { return "o" + std::to_string(r) + std::to_string(c); },
        [](TRVTableItemInfo& outer) {
            TRVTableCellData& host = *outer.GetCell(0, 1);
            auto owned = TRVTableItemInfo::CreateWithSize(15, 1, &host);
            TRVTableItemInfo& inner = *owned;
            for (int r = 0; r < 15; ++r)
                SetCellText(*inner.GetCell(r, 0), "i" + std::to_string(r));
            inner.HeadingRowCount = 1;
            std::string name;
            inner.Inserting(&host, name, false);
            host.AddItem(name, std::move(owned));
            inner.Inserted(&host, host.GetItemCount() - 1);
        });
    f.AddLines(1, 9);
    EXPECT_EQ(PrintPages(f), (Pages{"line0 line1 o00 o01 i0 i1 i2 i3 i4", "i0 i5 i6 i7 i8 i9 i10",
                                 "i0 i11 i12 i13 i14 o10 o11 line9"}));
}

TEST(TablePrint, CellWithSetHeightAndIgnoredContent)
{
    // A 40-pixel cell (250 device pixels) holding five lines (500): its content counts only
    // without rvtoIgnoreContentHeight.
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        PrintFixture f;
        AddTable(
            f, 2, 1, [](int r, int) { return r == 0 ? Lines("a", 5) : std::string("r1"); },
            [&](TRVTableItemInfo& t) {
                t.GetCell(0, 0)->BestHeight = 40;
                if (ignore)
                    t.Options |= rvtoIgnoreContentHeight;
            });
        PrintPages(f);
        TRVTablePrintInfo* info = PrintInfo(f);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->PartsList.Count(), 1);
        const TRVIntegerList& tops = info->Part(0)->RowTops;
        // A row's pitch is its height plus 25 (paddings and spacing).
        EXPECT_EQ(tops[1] - tops[0], (ignore ? 250 : 500) + 25);
        EXPECT_EQ(info->Layout.RowHeights[0], ignore ? 250 : 500);
    }
}

TEST(TablePrint, FootnoteInACellShrinksThePart)
{
    // Ten one-line rows; row 2 refers to a footnote of three lines. Without the note seven rows go
    // on page 1; the note and its separator take four lines' room, so the part is cut again
    // shorter and the note prints with its reference.
    for (bool withNote : {false, true}) {
        SCOPED_TRACE(withNote);
        PrintFixture f;
        AddTable(f, 10, 1, nullptr, [&](TRVTableItemInfo& t) {
            if (!withNote)
                return;
            TRVTableCellData& cell = *t.GetCell(2, 0);
            auto note = std::make_unique<TRVFootnoteItemInfo>(&cell, 0, 1, false);
            for (int i = 0; i < 3; ++i)
                note->Document->AddText("n" + std::to_string(i), 0, 0);
            cell.AddItem("", std::move(note));
            cell.GetItem(cell.GetItemCount() - 1)->SetSameAsPrev(true);
        });
        const Pages pages = PrintPages(f);
        ASSERT_EQ(pages.size(), 2u);
        if (!withNote) {
            EXPECT_EQ(pages[0], "r0 r1 r2 r3 r4 r5 r6");
            continue;
        }
        // The reference mark "1" follows r2.
        EXPECT_EQ(pages[0], "r0 r1 r2 1 r3 n0 n1 n2");
        EXPECT_EQ(pages[1], "r4 r5 r6 r7 r8 r9");
        const TRVPageInfo& first = f.Data().Pages.Items(0);
        ASSERT_NE(first.PageFootnotes, nullptr);
        EXPECT_EQ(first.PageFootnotes->Count(), 1);
        EXPECT_EQ(f.Data().Pages.Items(1).PageFootnotes, nullptr);
    }
}

TEST(TablePrint, TableMovedWholeTakesItsFootnoteAlong)
{
    // A table that is not split refers to a note in row 1; after five lines it fits on page 1 only
    // without its note, so it moves whole to page 2 and the note goes with it.
    PrintFixture f;
    f.AddLines(5);
    AddTable(f, 3, 1, nullptr, [](TRVTableItemInfo& t) {
        t.PrintOptions = rvtoHalftoneBorders;
        TRVTableCellData& cell = *t.GetCell(1, 0);
        auto note = std::make_unique<TRVFootnoteItemInfo>(&cell, 0, 1, false);
        for (int i = 0; i < 3; ++i)
            note->Document->AddText("n" + std::to_string(i), 0, 0);
        cell.AddItem("", std::move(note));
        cell.GetItem(cell.GetItemCount() - 1)->SetSameAsPrev(true);
    });
    EXPECT_EQ(PrintPages(f), (Pages{"line0 line1 line2 line3 line4", "r0 r1 1 r2 n0 n1 n2"}));
    EXPECT_EQ(f.Data().Pages.Items(0).PageFootnotes, nullptr);
    ASSERT_NE(f.Data().Pages.Items(1).PageFootnotes, nullptr);
    EXPECT_EQ(f.Data().Pages.Items(1).PageFootnotes->Count(), 1);
}

TEST(TablePrint, PageGoesOnAfterATableThatFits)
{
    // A line referring to a note, a two-row table that may be cut but fits, then lines: the page
    // goes on after the table with the note still on it, leaving the note its room.
    PrintFixture f;
    f.Doc().AddText("ref", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(2);
    AddTable(f, 2, 1);
    f.AddLines(8);
    EXPECT_EQ(PrintPages(f), (Pages{"ref 1 r0 r1 line0 line1 line2 n0 n1", "line3 line4 line5 line6 line7"}));
    ASSERT_NE(f.Data().Pages.Items(0).PageFootnotes, nullptr);
    EXPECT_EQ(f.Data().Pages.Items(0).PageFootnotes->Count(), 1);
}

TEST(TablePrint, CellGoesOnAfterANestedTableThatFits)
{
    // The first cell holds a two-row table and a line below it: the cell's text fits on the page,
    // and so does the outer table's second row.
    PrintFixture f;
    AddTable(f, 2, 1, [](int r, int) { return "o" + std::to_string(r); },
        [](TRVTableItemInfo& outer) {
            TRVTableCellData& host = *outer.GetCell(0, 0);
            AddTable(host, 2, 1, [](int r, int) { return "i" + std::to_string(r); });
            host.AddTextA("below", 0, 0);
        });
    f.AddLines(2);
    EXPECT_EQ(PrintPages(f), (Pages{"o0 i0 i1 below o1 line0 line1"}));
}

TEST(TablePrint, ReportChunkGoesOnAfterATableThatFits)
{
    // A report in chunks of 1000 pixels: a line (referring to a note or not), a two-row table that
    // fits, and lines after it or none. One chunk holds it all, the note included; the text ends
    // below the table, or at the chunk's foot when a note stands there.
    struct Case {
        int LinesAfter;
        bool Note;
        const char* Texts;
        int TextEnd;
    };
    for (const Case& c : {Case{2, true, "ref 1 r0 r1 line0 line1 n0", 1000}, Case{0, true, "ref 1 r0 r1 n0", 1000},
             Case{0, false, "ref r0 r1", 363}}) {
        SCOPED_TRACE(c.Texts);
        PrintFixture sheet; // for its style sheet and fixed metrics
        qv::RecordingCanvas canvas(sheet.Metrics, 2000, 2000, 600);
        TRVReportHelper report;
        TReportZozaRiza& control = report.GetZozaRiza();
        control.SetStyle(sheet.Style.get());
        control.LeftMargin = control.RightMargin = control.TopMargin = control.BottomMargin = 0;
        TCustomRVData& doc = control.RVData();
        doc.AddText("ref", 0, 0);
        if (c.Note) {
            auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
            note->Document->AddText("n0", 0, 0);
            note->ParaNo = -1;
            doc.AddItem("", std::move(note));
            doc.AddSeqInList(doc.GetItemCount() - 1);
        }
        AddTable(doc, 2, 1);
        for (int i = 0; i < c.LinesAfter; ++i)
            doc.AddText("line" + std::to_string(i), 0, 0);
        report.Init(canvas, 2000);

        EXPECT_TRUE(report.FormatNextPage(1000));
        EXPECT_TRUE(report.Finished());
        ASSERT_EQ(report.GetPagesCount(), 1);
        EXPECT_EQ(report.TextEnd, c.TextEnd);
        qv::RecordingCanvas preview(sheet.Metrics, 2000, 1000, 600);
        report.DrawPreview(1, preview, qv::TRect{0, 0, 2000, 1000});
        std::string texts;
        for (const std::string& line : preview.Lines("TextOut")) {
            const size_t quote = line.find('"');
            texts += (texts.empty() ? "" : " ") + line.substr(quote + 1, line.size() - quote - 2);
        }
        EXPECT_EQ(texts, c.Texts);
    }
}

TEST(TablePrint, PrintedPageSavedAsRvfHoldsItsPartOfTheTable)
{
    PrintFixture f;
    AddTallRowTable(f);
    ASSERT_EQ(f.Print->FormatPages(), 3);
    // Per page: the saved items (the table as "T") and the rows of the saved table, each row's
    // cells' texts. The cut row is saved on every page it prints on, with what each cell shows
    // there; the cell that ended on page 1 is empty after it.
    struct Expected {
        std::vector<std::string> Items;
        std::vector<std::string> Rows;
    };
    const std::map<int, Expected> expected = {
        {1, {{"line0", "line1", "T"}, {"h0 / h1", "a0 a1 a2 a3 a4 a5 / b0 b1 b2"}}},
        {2, {{"T"}, {"h0 / h1", "a6 a7 a8 a9 a10 a11 a12 a13 / "}}},
        {3, {{"T", "line9"}, {"h0 / h1", "a14 / ", "x0 / x1"}}},
    };
    for (const auto& [pageNo, page] : expected) {
        SCOPED_TRACE(pageNo);
        TRVMemoryStream stream;
        ASSERT_TRUE(f.Data().SavePageAsRVF(stream, pageNo, qv::clNone, nullptr, nullptr));
        TZozaRiza copy;
        copy.SetStyle(f.Style.get());
        stream.SetPosition(0);
        ASSERT_TRUE(copy.LoadRVFFromStream(stream));
        std::vector<std::string> items;
        TRVTableItemInfo* table = nullptr;
        for (int i = 0; i < copy.GetItemCount(); ++i) {
            auto* item = dynamic_cast<TRVTableItemInfo*>(copy.RVData().GetItem(i));
            items.push_back(item ? "T" : copy.RVData().GetItemTextRaw(i));
            table = item ? item : table;
        }
        EXPECT_EQ(items, page.Items);
        ASSERT_NE(table, nullptr);
        ExpectGridSound(*table->CellGrid);
        std::vector<std::string> rows;
        for (int r = 0; r < table->RowCount(); ++r) {
            std::string shown;
            for (int c = 0; c < table->ColCount(); ++c) {
                TRVTableCellData& cell = *table->GetCell(r, c);
                if (c)
                    shown += " / ";
                for (int i = 0; i < cell.GetItemCount(); ++i)
                    shown += (i ? " " : "") + cell.GetItemTextRaw(i);
            }
            rows.push_back(shown);
        }
        EXPECT_EQ(rows, page.Rows);
    }
}

TEST(TablePrint, CutRowRecordsWherePagesBeginInItsCells)
{
    PrintFixture f;
    TRVTableItemInfo& table = AddTable(f, 2, 2, [](int r, int c) {
        return r == 0 && c == 0 ? Lines("a", 15) : "y" + std::to_string(r) + std::to_string(c);
    });
    ASSERT_EQ(f.Print->FormatPages(), 2);
    f.Source->AssignSoftPageBreaks(f.Data());
    // Page 2 begins inside row 0: the tall cell records it at its paragraph a9 (nine lines fill
    // page 1), the document itself records nothing.
    TRVSoftPageBreakList* breaks = f.Source->RVData().GetSoftPageBreaks();
    ASSERT_NE(breaks, nullptr);
    EXPECT_EQ(breaks->Count(), 0);
    TRVSoftPageBreakList* cellBreaks = table.GetCell(0, 0)->GetSoftPageBreaks();
    ASSERT_NE(cellBreaks, nullptr);
    ASSERT_EQ(cellBreaks->Count(), 1);
    EXPECT_EQ(cellBreaks->Get(0)->ItemNo, 9);
    EXPECT_EQ(table.GetCell(0, 1)->GetSoftPageBreaks(), nullptr);
}

TEST(TablePrint, LastPartTakenBackIsCutAgainTheSameWay)
{
    PrintFixture f;
    AddTable(f, 3, 1, [](int r, int) { return r == 1 ? Lines("a", 40) : "x" + std::to_string(r); });
    f.Print->FormatPages();
    TRVTablePrintInfo* info = PrintInfo(f);
    ASSERT_NE(info, nullptr);
    const TRVScreenAndDevice& sad = info->SaD;
    std::unique_ptr<TRVFootnoteRefList> notes;
    int available = 1000;
    // Three parts cut by hand: taking the third back and cutting it again gives the same part, and
    // so does taking back the second and cutting both.
    auto describe = [&](int index) {
        const TRVTablePrintPart& part = *info->Part(index);
        std::string text = std::to_string(part.Height) + (part.LastRowEnds ? " ends:" : " goes on:");
        for (int top : part.RowTops.Values())
            text += " " + std::to_string(top);
        if (part.ContinueNext)
            for (int page : part.ContinueNext->Values())
                text += " p" + std::to_string(page);
        return text;
    };
    info->ResetParts(notes, available, false);
    ASSERT_TRUE(info->InitSplit(sad));
    ASSERT_TRUE(info->SplitAt(1000, sad, false, available, notes, true));
    ASSERT_TRUE(info->SplitAt(1000, sad, false, available, notes, true));
    ASSERT_TRUE(info->SplitAt(1000, sad, false, available, notes, true));
    const std::string second = describe(1), third = describe(2);
    info->DropLastPart(notes, available, false);
    ASSERT_TRUE(info->SplitAt(1000, sad, false, available, notes, true));
    EXPECT_EQ(describe(2), third);
    info->DropLastPart(notes, available, false);
    info->DropLastPart(notes, available, false);
    ASSERT_EQ(info->PartsList.Count(), 2);
    ASSERT_TRUE(info->SplitAt(1000, sad, false, available, notes, true));
    ASSERT_TRUE(info->SplitAt(1000, sad, false, available, notes, true));
    EXPECT_EQ(describe(1), second);
    EXPECT_EQ(describe(2), third);
}

TEST(TablePrintPdf, HeadingOnEveryPageAndEachRowOnce)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // An A4 sheet at 600 pixels per inch with the real fonts, margins of 20 mm.
    PrintFixture f(4961, 7016);
    f.Printer.SetMetrics(nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.pdf");
    f.Printer.PdfPath = path.toStdString();
    f.Print->SetLeftMarginMM(20);
    f.Print->SetRightMarginMM(20);
    f.Print->SetTopMarginMM(20);
    f.Print->SetBottomMarginMM(20);
    constexpr int Rows = 200;
    AddTable(
        f, Rows + 1, 3,
        [](int r, int c) {
            static const char* captions[] = {"Heading", "Value", "Square"};
            return r == 0 ? std::string(captions[c]) : "R" + std::to_string(r) + "C" + std::to_string(c);
        },
        [](TRVTableItemInfo& t) {
            t.HeadingRowCount = 1;
            t.BorderWidth = 1;
            t.CellBorderWidth = 1;
        });
    const int pages = f.Print->FormatPages();
    ASSERT_GE(pages, 3);
    f.Print->Print("table", 1, false);
    std::map<std::string, int> seen;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        QProcess process;
        process.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", path, "-"});
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string text = process.readAllStandardOutput().toStdString();
        std::istringstream words(text);
        int headings = 0;
        for (std::string word; words >> word;) {
            if (word == "Heading")
                ++headings;
            else if (word.rfind('R', 0) == 0)
                ++seen[word];
        }
        EXPECT_EQ(headings, 1);
    }
    // Every data cell exactly once over the whole document.
    EXPECT_EQ(seen.size(), static_cast<size_t>(Rows * 3));
    for (const auto& [word, count] : seen)
        EXPECT_EQ(count, 1) << word;
}

TEST(TablePrint, TablesSetWiderThanTheTextAreaAreNarrowedToItOnPaper)
{
    // The text area is 2000 device pixels (320 screen pixels); every cell holds a short word
    // of 200 device pixels ("r0c0") unless said otherwise.
    struct Case {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Setup;
        int Width; // of the printed table
        std::vector<int> Columns;
    };
    const auto cellWidths = [](int width) {
        return [width](TRVTableItemInfo& t) {
            for (int c = 0; c < t.ColCount(); ++c)
                t.GetCell(0, c)->SetBestWidth(width);
        };
    };
    // The last cell of the second row empty in a paragraph of that left indent, which its
    // column needs.
    const auto indented = [&](int indent) {
        return [=](TRVTableItemInfo& t) {
            cellWidths(150)(t);
            TRVTableCellData& cell = *t.GetCell(1, 3);
            cell.Clear();
            cell.AddTextA("", 0, indent == 150 ? 4 : 5);
        };
    };
    // Across four columns with the default properties the gaps take 3 x 2 + 2 x (0 + 2) and the
    // paddings 4 x 2 screen pixels, 113 device pixels: the columns share 1887. A word of the
    // first row needs 125.
    const Case cases[] = {
        {"columns of 150 screen pixels each", cellWidths(150), 2000, {471, 471, 471, 474}},
        {"columns of 100, 150, 150 and 200", [](TRVTableItemInfo& t) {
             const int widths[] = {100, 150, 150, 200};
             for (int c = 0; c < 4; ++c)
                 t.GetCell(0, c)->SetBestWidth(widths[c]);
         }, 2000, {314, 471, 471, 631}},
        {"a table of 600 screen pixels", [](TRVTableItemInfo& t) { t.SetBestWidth(600); }, 2000,
            {471, 471, 471, 474}},
        {"a table that fits keeps its width", [](TRVTableItemInfo& t) { t.SetBestWidth(200); }, 1250,
            {284, 284, 284, 285}},
        {"an indent a column must hold keeps that column", indented(150), 2000, {316, 316, 317, 938}},
        {"columns at their minimums stay wider than the page", indented(250), 2051, {125, 125, 125, 1563}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintFixture f;
        for (int indent : {150, 250}) {
            TParaInfo& para = f.Style->ParaStyles().Add();
            para.SetStandard(false);
            para.LeftIndent = indent;
        }
        AddTable(f, 2, 4, nullptr, c.Setup);
        const Pages pages = PrintPages(f);
        TRVTablePrintInfo* info = PrintInfo(f);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Width, c.Width);
        std::vector<int> columns;
        for (int i = 0; i < info->Layout.ColWidths.Count(); ++i)
            columns.push_back(info->Layout.ColWidths[i]);
        EXPECT_EQ(columns, c.Columns);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NE(pages[0].find("r0c3"), std::string::npos) << pages[0];
    }
}

TEST(TablePrint, AColourBorderWithAHiddenSidePrintsItsOtherSidesAtFullWidth)
{
    // Where the left side's red begins on a row through it and how wide it is; the same for the
    // bottom side on a column through it.
    struct Bands {
        int LeftStart = -1, LeftWidth = 0, BottomStart = -1, BottomWidth = 0;
        bool operator==(const Bands&) const = default;
    };
    const auto run = [](const QImage& page, QPoint from, QPoint step) {
        std::pair<int, int> found{-1, 0};
        for (QPoint p = from; page.rect().contains(p); p += step) {
            const bool red = page.pixelColor(p) == QColor(Qt::red);
            if (red && found.first < 0)
                found.first = step.x() ? p.x() : p.y();
            if (red)
                ++found.second;
            else if (found.first >= 0)
                break;
        }
        return found;
    };
    Bands printed[2];
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "top hidden" : "all sides");
        PrintFixture f;
        f.Print->SetLeftMarginMM(10);
        AddTable(f, 2, 2, nullptr, [&](TRVTableItemInfo& t) {
            t.BorderStyle = rvtbColor;
            t.BorderColor = qv::clRed;
            t.BorderWidth = 1;
            t.VisibleBorders.Top = !hidden;
        });
        ASSERT_EQ(f.Print->FormatPages(), 1);
        const QImage page = PrintedPage(f);
        const QRect box = ColourBox(page, Qt::red);
        ASSERT_FALSE(box.isEmpty());
        Bands& bands = printed[hidden];
        std::tie(bands.LeftStart, bands.LeftWidth) = run(page, QPoint(0, box.bottom() - 50), QPoint(1, 0));
        std::tie(bands.BottomStart, bands.BottomWidth) = run(page, QPoint(box.left() + 100, 999), QPoint(0, -1));
    }
    // A border of 1 screen pixel at 600 pixels per inch (an odd number of device pixels, which
    // a line centres exactly in the band).
    EXPECT_GE(printed[0].LeftWidth, 6);
    EXPECT_GE(printed[0].BottomWidth, 6);
    EXPECT_EQ(printed[1], printed[0]);
}

TEST(TablePrint, ACellsPictureShowsTheTableThroughItsTransparentPart)
{
    // A picture whose right half is transparent, stretched over a cell of no colour in a yellow
    // table.
    const auto picture = HalfTransparentPicture();
    PrintFixture f;
    AddTable(f, 1, 2, nullptr, [&](TRVTableItemInfo& t) {
        t.Color = qv::clYellow;
        TRVTableCellData& cell = *t.GetCell(0, 1);
        cell.Color = qv::clNone;
        cell.SetBackgroundImage(picture.get());
        cell.SetBackgroundStyle(rvbsStretched);
    });
    ASSERT_EQ(f.Print->FormatPages(), 1);
    const QImage page = PrintedPage(f);
    const QRect blue = ColourBox(page, Qt::blue);
    ASSERT_FALSE(blue.isEmpty());
    // The picture's right half, beside its blue half.
    const QPoint transparent(blue.right() + blue.width() / 2, blue.center().y());
    EXPECT_EQ(page.pixelColor(transparent), QColor(Qt::yellow));
}
