// The table's export: RTF rows (golden files of small tables whose readings by other programs
// are kept beside them), both HTML dialects with hostile picture file names checked by xmllint,
// the links of an editor's cells numbered in HTML, in RTF saves and in RTF copies, plain text
// and the RVF extra property.
#include "RVTableEditorFixture.h"
#include "RVTableTestSupport.h"

#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/io/RVRTFWriter.h"

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string DataPath(const std::string& name) { return std::string(QV_TEST_DATA) + "/richtext/table/" + name; }

// Binary mode keeps the line ends as they are, which the comparisons rely on. A file that cannot
// be opened reads as an empty string.
std::string ReadFileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares with the committed file; QV_WRITE_GOLDENS=1 rewrites it (and fails, to be looked at).
void ExpectGolden(const std::string& name, const std::string& actual)
{
    if (const char* write = std::getenv("QV_WRITE_GOLDENS"); write && std::string(write) == "1") {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(DataPath(name), std::ios::binary) << actual;
        ADD_FAILURE() << name << " rewritten";
        return;
    }
    EXPECT_EQ(actual, ReadFileBytes(DataPath(name))) << name;
}

// Counts occurrences that do not overlap: "aa" is found once in "aaa". The part must not be empty,
// because the search moves on by its length.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The part of text from the first `from` to the next `to` (included).
std::string Between(const std::string& text, const std::string& from, const std::string& to, size_t start = 0)
{
    // Both markers are part of the result, and the end is looked for only after the whole of the
    // start. An empty result means that one of them is missing, which the tests use as a check.
    const size_t a = text.find(from, start);
    if (a == std::string::npos)
        return {};
    const size_t b = text.find(to, a + from.size());
    return b == std::string::npos ? std::string() : text.substr(a, b + to.size() - a);
}

// A host document with fixed conditions, so that saved bytes are the same on each run, and a
// folder of its own for the files a test writes. Each saver checks that saving succeeded and
// returns what was written as a string.
struct TableExport : ::testing::Test {
    TableExport()
    {
        // At 96 pixels per inch one pixel is 1440 / 96 = 15 twips, the factor behind the RTF
        // numbers expected below.
        RVScreenPixelsPerInchOverride = 96;
        // The list identifiers start from a fixed seed, since varying ones would make the golden
        // files differ from run to run.
        RVRTFSeedListIdentifiers(1);
        RegisterTableItemKind();
        host.doc.Options = rvoAllowSelection;
        // The process id and the test's name keep runs going on at the same time apart. The path
        // ends in a slash because file names are appended to it directly.
        folder = (fs::temp_directory_path()
                     / ("qv-table-" + std::to_string(::getpid()) + "-"
                         + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                     .string()
            + "/";
        // A folder left behind by an earlier process with the same id would bring in old files.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~TableExport() override
    {
        // The override is a global, so it is put back for the other tests of the same process.
        RVScreenPixelsPerInchOverride = 0;
        fs::remove_all(folder);
    }

    std::string Rtf()
    {
        TRVMemoryStream stream;
        EXPECT_TRUE(host.doc.SaveRTFToStream(stream, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
        return std::string(stream.Bytes());
    }
    // Saves in the CSS dialect or the attribute one. The counter and the file colour are new for
    // each call, so one page does not influence the next.
    std::string Html(bool css, TRVSaveOptions options)
    {
        TRVMemoryStream stream;
        int counter = 0;
        qv::TColor fileColor = qv::clNone;
        if (css)
            EXPECT_TRUE(host.doc.SaveHTMLCSSToStream(stream, folder, "Tables", "img", "", "", "", options, qv::clWhite,
                fileColor, counter, 0, 0, 0, 0, nullptr, nullptr));
        else
            EXPECT_TRUE(host.doc.SaveHTMLToStream(stream, folder, "Tables", "img", options, qv::clWhite, counter, 0, 0,
                0, 0, nullptr, nullptr));
        return std::string(stream.Bytes());
    }
    // With unicode true the result holds two bytes for each character, zeros included, so it has
    // to be compared by length.
    std::string Text(bool unicode)
    {
        TRVMemoryStream stream;
        EXPECT_TRUE(host.doc.SaveTextToStream("", stream, 80, false, false, unicode, false));
        return std::string(stream.Bytes());
    }
    // Text in every stored cell: its row and column.
    static void FillCells(TRVTableItemInfo& table)
    {
        // Places covered by a merged cell give null and are passed over; a merged cell gets the
        // text of its top left place.
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c)
                if (TRVTableCellData* cell = table.GetCell(r, c))
                    SetCellText(*cell, "r" + std::to_string(r) + "c" + std::to_string(c));
    }

    TableHost host;
    std::string folder;
};

} // namespace

// The rows are compared as whole strings, so a change in the order of keywords fails here as well
// as a missing one.
TEST_F(TableExport, RowsOfADefaultTable)
{
    host.doc.AddTextA("x", 0, 0);
    TRVTableItemInfo& table = host.AddTable(2, 2);
    const std::string rtf = Rtf();
    // The defaults in twips: a padding of 1 pixel is 15, and the spacing of 2 pixels is written as
    // 15 on each side.
    const std::string rowStart = "{\\trowd\\trgaph30\\trleft0\\itap1\\trpaddl15\\trpaddt15\\trpaddr15\\trpaddb15"
                                 "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3\\trspdl15\\trspdr15\\trspdfl3\\trspdfr3"
                                 "\\trspdt15\\trspdft3\\trspdb15\\trspdfb3\\trftsWidth1";
    // Only the second row has \lastrow between the common start and the rest, so each of these two
    // strings fits exactly one row.
    EXPECT_EQ(Count(rtf, rowStart + "\\zozarizatbw0\\zozarizatbhs2\\clftsWidth1"), 1u);
    EXPECT_EQ(Count(rtf, rowStart + "\\lastrow\\zozarizatbw0\\zozarizatbhs2\\clftsWidth1"), 1u);
    EXPECT_EQ(Count(rtf, "}\\pard\\intbl\\itap1\\row}"), 2u);
    // Both cells take the table's colour (clWindow, the 17th entry of the colour table); their
    // right edges come from the layout.
    const TRVTableItemFormattingInfo& layout = table.FFormattingInfo;
    const auto cellx = [&](int col) {
        // The right edge is the column's start and width plus 1 pixel of spacing, in twips: a
        // column starting at 2 and 50 wide would give (2 + 50 + 1) * 15 = 795.
        return "\\cellx" + std::to_string(RVRound((layout.ColStarts[col] + layout.ColWidths[col] + 1) * 15.0));
    };
    // Each definition is expected twice, once for each row, since the columns have the same edges
    // in both.
    EXPECT_EQ(Count(rtf, "\\zozarizacbw0\\zozarizacbh0\\clcbpat17" + cellx(0)), 2u);
    EXPECT_EQ(Count(rtf, "\\zozarizacbw0\\zozarizacbh0\\clcbpat17" + cellx(1)), 2u);
    EXPECT_EQ(Count(rtf, "\\pard\\intbl\\itap1{{"), 2u);
    // The table's last row ends the document: a paragraph mark after it would be read as one
    // more, empty paragraph.
    EXPECT_EQ(rtf.substr(rtf.size() - 10), "tap1\\row}}");
}

TEST_F(TableExport, MergedCellsInRTF)
{
    TRVTableItemInfo& table = host.AddTable(2, 3);
    // After the row and column of the top left cell, MergeCells takes the number of columns and
    // then of rows. This merges (0, 0) with the cell below it; the next call merges (0, 1) with
    // the cell to its right.
    table.CellGrid->MergeCells(0, 0, 1, 2, true, false);
    table.CellGrid->MergeCells(0, 1, 2, 1, true, false);
    FillCells(table);
    const std::string rtf = Rtf();
    const std::string row0 = Between(rtf, "{\\trowd", "\\row}");
    // The search starts just past the beginning of the first row's end mark, so the next row start
    // found is that of the second row.
    const std::string row1 = Between(rtf, "{\\trowd", "\\row}", rtf.find("\\row}") + 1);
    // The cell down two rows: \clvmgf above, \clvmrg below with the same edge and an empty content.
    const std::string edge0 = Between(row0, "\\clvmgf", "\\cellx");
    const std::string edge = edge0.substr(edge0.find("\\cellx"));
    EXPECT_NE(Between(row0, "\\cellx", "\\pard"), "");
    EXPECT_EQ(Count(row1, "\\clvmrg"), 1u);
    // The covered cell goes straight from the merge mark to its colour, without the width keywords
    // that an ordinary cell has in between.
    EXPECT_EQ(Count(row1, "\\clvmrg\\clcbpat"), 1u);
    EXPECT_NE(row1.find(edge), std::string::npos);
    // The cell across two columns: one definition and one content group in row 0.
    EXPECT_EQ(Count(row0, "\\cellx"), 2u);
    // Two contents for the two definitions above: the cell down two rows and the one across two
    // columns. The number of contents has to match the number of \cellx in a row.
    EXPECT_EQ(Count(row0, "\\cell}"), 2u);
    // Across a row a merge shortens the list of cells, but down the rows it does not: the covered
    // cell keeps a definition here, beside the two ordinary ones.
    EXPECT_EQ(Count(row1, "\\cellx"), 3u);
    // The covered cell still needs its end mark, with nothing before it; without it the following
    // contents would move one cell to the left.
    EXPECT_EQ(Count(row1, "{\\cell}"), 1u);
}

TEST_F(TableExport, NestedTablesAndPercentWidthsInRTF)
{
    TRVTableItemInfo& table = host.AddTable(1, 2);
    // Negative means percent. RTF counts in fiftieths of a percent, so 50 becomes 50 * 50 = 2500,
    // with width unit 2.
    table.SetBestWidth(-50);
    TRVTableCellData* cell = table.GetCell(0, 1);
    // The nested table goes into the cell before the text "after", so that the return from two
    // tables deep to one can be checked on that paragraph.
    TRVTableItemInfo& inner = host.Insert(TRVTableItemInfo::CreateWithSize(1, 1, cell), cell);
    SetCellText(*inner.GetCell(0, 0), "inner");
    cell->AddTextA("after", 0, 0);
    const std::string rtf = Rtf();
    EXPECT_EQ(Count(rtf, "\\trwWidth2500\\trftsWidth2"), 1u);
    // The nested row: its cell, marked as lying two tables deep, then its definition and end in
    // a group of their own.
    const std::string row = Between(rtf, "\\itap2\\intbl", "{\\nonesttables\\par}");
    // In a nested row the content comes first and the row's definition after it, the reverse of
    // the outer rows, which begin with \trowd.
    EXPECT_NE(Between(row, "inner\\nestcell{\\*\\nesttableprops\\trowd\\trgaph30\\trleft0\\itap2", "\\nestrow}"), "")
        << rtf;
    EXPECT_EQ(Count(rtf, "\\nestcell"), 1u);
    EXPECT_EQ(Count(rtf, "\\nestrow"), 1u);
    // Both tables have a single row that is also their last, yet the mark is written once: the
    // nested row goes without it.
    EXPECT_EQ(Count(rtf, "\\lastrow"), 1u);
    // The paragraph after it in the outer cell lies one table deep, with its own paragraph
    // keywords again.
    EXPECT_NE(Between(rtf, "{\\nonesttables\\par}", "after").find("\\pard\\fi0\\li0"), std::string::npos) << rtf;
    EXPECT_NE(Between(rtf, "{\\nonesttables\\par}", "after").find("\\itap1\\intbl"), std::string::npos) << rtf;
}

// Each entry builds a table on the shared host, and the whole RTF is compared with the committed
// file of that name.
TEST_F(TableExport, GoldenRTFOfSmallTables)
{
    struct Golden {
        const char* name;
        std::function<void(TableExport&)> build;
    };
    const Golden goldens[] = {
        {"merged.rtf",
            [](TableExport& t) {
                TRVTableItemInfo& table = t.host.AddTable(3, 3);
                // Two columns of the first row become one cell; the next call joins the last
                // column of the second and third rows. The cells are filled after merging, so that
                // covered places get no text.
                table.CellGrid->MergeCells(0, 0, 2, 1, true, false);
                table.CellGrid->MergeCells(1, 2, 1, 2, true, false);
                FillCells(table);
                table.BorderWidth = 1;
                table.CellBorderWidth = 1;
            }},
        {"nested.rtf",
            [](TableExport& t) {
                TRVTableItemInfo& table = t.host.AddTable(2, 2);
                FillCells(table);
                TRVTableCellData* cell = table.GetCell(1, 1);
                // The inner table is added after the cell's own text, so the cell holds a
                // paragraph and then a table, which is also the last thing in it.
                TRVTableItemInfo& inner = t.host.Insert(TRVTableItemInfo::CreateWithSize(2, 2, cell), cell);
                inner.CellGrid->MergeCells(0, 0, 1, 2, true, false);
                FillCells(inner);
                inner.CellBorderWidth = 1;
            }},
        {"percent.rtf",
            [](TableExport& t) {
                TRVTableItemInfo& table = t.host.AddTable(2, 2);
                FillCells(table);
                // The table and its cells both have percentages: 80 of the page for the table, and
                // 30 and 70 of the table for the cells of the first row. The second row sets none.
                table.SetBestWidth(-80);
                table.GetCell(0, 0)->BestWidth = -30;
                table.GetCell(0, 1)->BestWidth = -70;
                table.CellBorderWidth = 1;
            }},
        {"coloured.rtf",
            [](TableExport& t) {
                TRVTableItemInfo& table = t.host.AddTable(2, 3);
                FillCells(table);
                table.HeadingRowCount = 1;
                table.BorderWidth = 2;
                table.BorderStyle = rvtbColor;
                table.BorderColor = qv::clRed;
                table.CellBorderWidth = 1;
                table.CellBorderStyle = rvtbRaisedColor;
                table.CellBorderColor = qv::clBlue;
                table.CellBorderLightColor = qv::clLime;
                // Without a table colour, only the two cells coloured below have a fill of their
                // own.
                table.Color = qv::clNone;
                table.GetCell(0, 0)->SetColor(qv::clYellow);
                table.GetCell(1, 2)->SetColor(qv::clAqua);
                // One hidden side and one alignment of its own, in a cell whose neighbours keep
                // the defaults.
                table.GetCell(1, 1)->VisibleBorders.Top = false;
                table.GetCell(1, 1)->VAlign = rvcBottom;
            }},
    };
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.name);
        // All the tables use the same host document, so the previous one has to go first.
        host.doc.Clear();
        host.doc.AddTextA("Before the table", 0, 0);
        golden.build(*this);
        // With a paragraph after it, the table does not end the document; the case where it does
        // is covered by RowsOfADefaultTable.
        host.doc.AddTextA("After the table", 0, 0);
        // The cell edges in the RTF come from the layout, so the document is formatted before it
        // is saved.
        host.Format();
        ExpectGolden(golden.name, Rtf());
    }
}

TEST_F(TableExport, HtmlAttributesOfTablesRowsAndCells)
{
    TRVTableItemInfo& table = host.AddTable(1, 2);
    // Only the second cell gets text. The first stays empty, so the markup of an empty cell is
    // found exactly once.
    SetCellText(*table.GetCell(0, 1), "text");
    table.SetBestWidth(-50);
    // The first two rows differ only in XHTML, which quotes every attribute value and closes the
    // br. The third has a cell border of 1: in CSS the table tag keeps border=1 with its own width
    // at 0px, and the cell states its border in its style.
    const struct {
        bool css;
        TRVSaveOptions options;
        int cellBorder;
        const char* tableTag;
        const char* emptyCell;
    } cases[] = {
        {false, 0, 0, "<table width=\"50%\" border=0 cellpadding=1 cellspacing=2 bgcolor=\"#ffffff\">\r\n",
            "<td><br>\r\n</td>"},
        {false, rvsoXHTML, 0,
            "<table width=\"50%\" border=\"0\" cellpadding=\"1\" cellspacing=\"2\" bgcolor=\"#ffffff\">\r\n",
            "<td><br />\r\n</td>"},
        {true, 0, 1,
            "<table width=\"50%\" border=1 cellpadding=1 cellspacing=2 style=\"border-width: 0px; background-color: "
            "#ffffff;\">\r\n",
            "<td style=\"border-width : 1px; border-style: inset;\"><br>\r\n</td>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tableTag);
        table.CellBorderWidth = c.cellBorder;
        const std::string html = Html(c.css, c.options);
        EXPECT_EQ(Between(html, "<table", ">\r\n"), c.tableTag) << html;
        // The only option used in these rows is XHTML, so a value other than 0 means quoted
        // attributes.
        EXPECT_EQ(Count(html, "<tr valign=" + std::string(c.options ? "\"top\"" : "top") + ">\r\n"), 1u);
        EXPECT_EQ(Count(html, c.emptyCell), 1u) << html;
        EXPECT_EQ(Count(html, "</td>\r\n</tr>\r\n</table>\r\n"), 1u);
    }
}

// Picture names full of characters special to HTML, CSS and URLs must come through whole and leave
// pages that xmllint accepts.
TEST_F(TableExport, HostilePictureFileNamesMakeValidPages)
{
    TRVTableItemInfo& table = host.AddTable(2, 2);
    FillCells(table);
    table.CellGrid->MergeCells(0, 0, 2, 1, true, false);
    const TRVBitmapGraphic picture(qv::Bitmap(4, 4));
    // The backslash after \xE8 also ends the hex escape, which in C++ takes in as many hex digits
    // as follow. The byte E8 stands for a character outside ASCII.
    const std::string hostile = "a\"b'c<d>&e[1](2) \xE8\\f.bmp";
    table.SetBackgroundImage(&picture);
    table.SetBackgroundStyle(rvbsTiled);
    // The name is given with its folder, but the page is saved into that same folder and refers to
    // the picture by the bare name, as the searches below show.
    table.BackgroundFileName = folder + hostile;
    TRVTableCellData* cell = table.GetCell(1, 1);
    cell->SetBackgroundImage(&picture);
    cell->SetBackgroundStyle(rvbsStretched);
    cell->BackgroundImageFileName = folder + "cell " + hostile;
    cell->BestWidth = 60;
    // The XHTML pages of the CSS dialect are validated against their DTD, with --nonet keeping
    // xmllint off the network; those of the attribute dialect only have to be well formed. The
    // HTML pages go through the HTML parser.
    const struct {
        bool css;
        TRVSaveOptions options;
        const char* check;
    } pages[] = {
        {false, 0, "xmllint --html --noout"},
        {false, rvsoXHTML | rvsoUTF8, "xmllint --noout"},
        {true, 0, "xmllint --html --noout"},
        {true, rvsoXHTML, "xmllint --valid --nonet --noout"},
        {true, rvsoXHTML | rvsoUTF8, "xmllint --valid --nonet --noout"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.check + std::string(page.css ? " css " : " attr ") + std::to_string(page.options));
        // In CSS a special character becomes a hex escape followed by a space, as in "\27 c". The
        // space is needed: c, d and e are hex digits too and would otherwise be read as part of
        // the escape. Only then is the quote turned into &quot; for the attribute.
        const std::string html = Html(page.css, page.options | rvsoUseItemImageFileNames);
        // The names stay whole: escaped for the attribute, or for the CSS string and then the
        // attribute.
        if (page.css)
            EXPECT_NE(html.find("background-image: url('a&quot;b\\27 c\\3C d\\3E \\26 e[1](2) "), std::string::npos)
                << html;
        else
            EXPECT_NE(html.find("background=\"a&quot;b'c&lt;d&gt;&amp;e[1](2) "), std::string::npos) << html;
        const std::string file = folder + "page.html";
        // The temporary stream is closed at the end of the statement, so xmllint finds the
        // complete page.
        std::ofstream(file, std::ios::binary) << html;
        const std::string errors = file + ".err";
        // The page has a plain name and the paths stand in single quotes, so nothing of the
        // picture names reaches the shell.
        const int status = std::system((std::string(page.check) + " '" + file + "' 2> '" + errors + "'").c_str());
        EXPECT_EQ(status, 0);
        // A status of 0 is not enough, since xmllint can print messages and still return it; its
        // error output has to be empty as well.
        EXPECT_EQ(ReadFileBytes(errors), "") << html;
    }
}

TEST_F(TableExport, PlainTextOfCellsAndSeparators)
{
    TRVTableItemInfo& table = host.AddTable(2, 3);
    FillCells(table);
    // Six separators: between the cells of a row and after every row.
    EXPECT_EQ(Text(false), "r0c0\r\nr0c1\r\nr0c2\r\nr1c0\r\nr1c1\r\nr1c2\r\n");
    table.TextColSeparator = "\t";
    table.TextRowSeparator = ";";
    // The first two cells of the top row become one. The covered place has no text but keeps its
    // separator, so two tabs stand between "wide" and "r0c2".
    table.CellGrid->MergeCells(0, 0, 2, 1, true, false);
    SetCellText(*table.GetCell(0, 0), "wide");
    EXPECT_EQ(Text(false), "wide\t\tr0c2;r1c0\tr1c1\tr1c2;");
    const std::string wide = Text(true);
    // Six characters of two bytes each, the low byte first. The length is given because the
    // literal contains zeros and would otherwise end after the "w".
    EXPECT_EQ(wide.substr(0, 12), std::string("w\0" "i\0" "d\0" "e\0" "\t\0" "\t\0", 12));
}

// The property is known to the table even when it was never set: the call returns true and
// replaces the "x" with an empty name.
TEST_F(TableExport, TheBackgroundFileNameIsTheExtraPropertyThree)
{
    TRVTableItemInfo& table = host.AddTable(1, 1);
    std::string value = "x";
    EXPECT_TRUE(table.GetExtraStrProperty(rvespImageFileName, value));
    EXPECT_EQ(value, "");
    TRVMemoryStream none;
    // An empty name is not written at all, so a table without one adds nothing to the stream.
    table.SaveRVFExtraProperties(none);
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_TRUE(table.SetExtraStrProperty(rvespImageFileName, "back.jpg"));
    EXPECT_EQ(table.GetRVFExtraPropertyCount(), 1);
    TRVMemoryStream one;
    table.SaveRVFExtraProperties(one);
    EXPECT_EQ(std::string(one.Bytes()), "filename=back.jpg\r\n");
}

// The order is the table's border and light border, the rule, then the cells. Red is used by both
// kinds of border but is listed once, at its first use, and the table's clNone takes no entry.
TEST_F(TableExport, ColoursGoToTheColourTableInTheirOrder)
{
    TRVTableItemInfo& table = host.AddTable(1, 2);
    table.Color = qv::clNone;
    table.BorderStyle = rvtbRaisedColor;
    table.BorderColor = qv::clRed;
    table.BorderLightColor = qv::clLime;
    table.CellBorderStyle = rvtbColor;
    table.CellBorderColor = qv::clRed;
    table.VRuleWidth = 1;
    table.VRuleColor = qv::clNavy;
    table.GetCell(0, 1)->SetColor(qv::clTeal);
    TRVColorList colors;
    TRVIntegerList overrides;
    table.FillRTFTables(colors, overrides, host.doc);
    EXPECT_EQ(colors.Values(), (std::vector<int>{static_cast<int>(qv::clRed), static_cast<int>(qv::clLime),
                                   static_cast<int>(qv::clNavy), static_cast<int>(qv::clTeal)}));
}

// A cell writes into its table's page: its code-marked text goes in as it stands there too.
TEST_F(TableExport, CodeMarkedTextOfACellGoesInAsItStands)
{
    // The count taken before adding is the index of the style added on the next line.
    const int code = host.style->TextStyles().Count();
    host.style->TextStyles().Add().Options = rvteoHTMLCode;
    TRVTableItemInfo& table = host.AddTable(1, 1);
    // The text has the characters <, > and &, which ordinary text would have escaped, and even a
    // piece that looks like an entity; any change to them makes the count 0.
    const std::string script = "<script>if (a && b) c = '&lt';</script>";
    // The new cell's first item is removed, so the script is its only content.
    table.GetCell(0, 0)->Clear();
    table.GetCell(0, 0)->AddTextA(script, code, 0);
    for (const bool css : {false, true})
        for (const TRVSaveOptions options : std::initializer_list<TRVSaveOptions>{0, rvsoXHTML | rvsoUTF8}) {
            SCOPED_TRACE(std::to_string(css) + " " + std::to_string(options));
            const std::string html = Html(css, options);
            EXPECT_EQ(Count(html, script), 1u) << html;
        }
}

namespace {

// A link "before" and a table whose cell (0, 1) holds the link "cell"; the saved address of a
// link is "u" and its id.
void StartWithLinks(TableEditor& f)
{
    // The table replaces the text of cell (0, 1) with a link before it is inserted; the "5:" in
    // the surrounding text puts "before" into the link style too.
    f.Start(1, 2, [](TRVTableItemInfo& table) {
        TRVTableCellData& cell = *table.GetCell(0, 1);
        cell.Clear();
        cell.AddTextA("cell", tsLink, 0);
    }, "5:before\nz");
    // The address shows the id, so the saved files tell which number each link was given.
    f.editor.OnURLNeeded = [](TCustomZozaRiza&, int id, std::string& url) { url = "u" + std::to_string(id); };
}

} // namespace

// Numbers run through the document in order and on into the cells: "before" is link 0 and the
// cell's link is 1, each found once.
TEST(TableExportFromEditor, LinksInCellsAreNumberedInBothHtmlDialects)
{
    TableEditor f;
    StartWithLinks(f);
    for (const bool css : {false, true}) {
        SCOPED_TRACE(css ? "CSS" : "attributes");
        const std::string path = testing::TempDir() + "/links.html";
        const bool saved = css ? f.editor.SaveHTMLEx(path, "Links", "img", "", "", "", 0)
                               : f.editor.SaveHTML(path, "Links", "img", 0);
        // Both dialects write to the same path, so the test stops when a save fails rather than
        // read the page of the round before.
        ASSERT_TRUE(saved);
        const std::string html = ReadFileBytes(path);
        EXPECT_EQ(Count(html, "href=\"u0\""), 1u) << html;
        EXPECT_EQ(Count(html, "href=\"u1\""), 1u) << html;
        // The editor's links do not react to the mouse afterwards.
        EXPECT_FALSE(f.Data().GetFlags() & rvflUseJumps);
    }
}

// Saving and copying both number the links for the time of the writing and have to leave the flag
// rvflUseJumps as they found it, whether it was off or on.
TEST(TableExportFromEditor, LinksInCellsAreNumberedInRtfSavesAndCopies)
{
    TableEditor f;
    StartWithLinks(f);
    const auto expectNumbered = [](const std::string& rtf) {
        EXPECT_EQ(Count(rtf, "HYPERLINK \"u0\""), 1u) << rtf;
        EXPECT_EQ(Count(rtf, "HYPERLINK \"u1\""), 1u) << rtf;
    };
    const std::string path = testing::TempDir() + "/links.rtf";
    ASSERT_TRUE(f.editor.SaveRTF(path, false));
    expectNumbered(ReadFileBytes(path));
    EXPECT_FALSE(f.Data().GetFlags() & rvflUseJumps);

    // CopyDefault works on the selection, so everything is selected to get both links into the
    // copy.
    f.editor.SelectAll();
    ASSERT_TRUE(f.editor.CopyDefault());
    const std::optional<std::string> copied = qv::ClipboardGetFormat(RVRTFClipboardFormat());
    ASSERT_TRUE(copied);
    expectNumbered(*copied);
    EXPECT_FALSE(f.Data().GetFlags() & rvflUseJumps);

    // Copied with Ctrl held (Ctrl+C), when the links react to the mouse: they still do after it.
    f.Data().ActivateJumps(false);
    // The selection is still the whole document, so the same two links are expected again.
    ASSERT_TRUE(f.editor.CopyDefault());
    // With no RTF on the clipboard the check gets an empty string and fails by its counts.
    expectNumbered(qv::ClipboardGetFormat(RVRTFClipboardFormat()).value_or(""));
    EXPECT_TRUE(f.Data().GetFlags() & rvflUseJumps);
}
