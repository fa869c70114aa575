// RTF import of tables: column boundaries within a twip, merged cells, nested tables, last rows,
// forced ends, bounds, the table-wide properties, and the shapes of tables written by our own
// writer and by LibreOffice.
#include "../core/RVDocTestSupport.h"

#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/table/RVTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class TableImportDoc : public TestDoc {
public:
    using TestDoc::TestDoc;
    TRVRTFReaderProperties Props;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
};

std::string ReadFile(const std::string& name)
{
    std::ifstream in(std::string(QV_TEST_DATA) + "/richtext/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct TableImport : ::testing::Test {
    TableImport()
    {
        RegisterTableItemKind();
        RVScreenPixelsPerInchOverride = 96;
        doc.Props.TextStyleMode = rvrsAddIfNeeded;
        doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    }
    ~TableImport() override { RVScreenPixelsPerInchOverride = 0; }

    std::unique_ptr<TRVStyle> style = MakeStyleSheet(1, 1);
    TableImportDoc doc{style.get()};

    int Read(const std::string& rtf)
    {
        TRVMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        int index = doc.GetItemCount();
        return doc.Props.InsertRTFFromStream(stream, &doc, index);
    }
    TRVTableItemInfo& TableAt(int itemNo) { return dynamic_cast<TRVTableItemInfo&>(*doc.GetItem(itemNo)); }
};

// A document's items as paragraphs separated by "/": text, and tables as "[rows]" with rows
// separated by "|" and cells by ",", each cell "text" and its spans when not 1 x 1.
std::string Shape(TCustomRVData& data);

std::string TableShape(TRVTableItemInfo& table)
{
    std::string out = "[";
    for (int r = 0; r < table.RowCount(); ++r) {
        if (r > 0)
            out += "|";
        bool first = true;
        for (int c = 0; c < table.ColCount(); ++c) {
            TRVTableCellData* cell = table.GetCell(r, c);
            if (!cell)
                continue;
            if (!first)
                out += ",";
            first = false;
            out += Shape(*cell);
            if (cell->ColSpan > 1 || cell->RowSpan > 1)
                out += "{" + std::to_string(cell->ColSpan) + "x" + std::to_string(cell->RowSpan) + "}";
        }
    }
    return out + "]";
}

std::string Shape(TCustomRVData& data)
{
    std::string out;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        if (i > 0 && data.IsParaStart(i))
            out += "/";
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
            out += TableShape(*table);
        else if (data.GetItem(i)->IsText())
            out += data.GetItemTextRaw(i);
    }
    return out;
}

void ExpectSoundTables(TCustomRVData& data)
{
    for (int i = 0; i < data.GetItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
            std::string fault;
            EXPECT_TRUE(table->CellGrid->CheckInvariants(&fault)) << fault;
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        EXPECT_GT(cell->GetItemCount(), 0);
                        ExpectSoundTables(*cell);
                    }
        }
}

} // namespace

TEST_F(TableImport, BoundariesWithinATwipAreOneColumn)
{
    const struct {
        const char* rtf;
        const char* shape;
    } cases[] = {
        {"\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\cellx1001\\cellx2000\\intbl c\\cell d\\cell\\row",
            "x/[a,b|c,d]/y"},
        // A boundary of its own splits the column: the cells above widen across it.
        {"\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\cellx1500\\cellx2000\\intbl c\\cell d\\cell\\row",
            "x/[a,b{2x1}|c{2x1},d]/y"},
        // A row starting to the right gets an empty cell before it.
        {"\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\trleft1000\\cellx2000\\intbl c\\cell\\row",
            "x/[a,b|,c]/y"},
        // A longer row adds a column that the rows above cover with one empty cell.
        {"\\trowd\\cellx1000\\intbl a\\cell\\row\\trowd\\cellx1000\\intbl b\\cell\\row"
         "\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\cell\\row",
            "x/[a,{1x2}|b|c,d]/y"},
        {"\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl a\\cell\\cell b\\cell\\row"
         "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl c\\cell d\\cell e\\cell\\row",
            "x/[a{2x1},b|c,d,e]/y"},
        {"\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl\\cell c\\cell\\row",
            "x/[a{1x2},b|c]/y"},
        // A row with \lastrow ends its table: the next row starts another.
        {"\\trowd\\lastrow\\cellx1000\\intbl a\\cell\\row\\trowd\\cellx1000\\intbl b\\cell\\row", "x/[a]/[b]/y"},
        {"\\trowd\\cellx1000\\cellx2000\\intbl\\cell b\\cell\\row", "x/[,b]/y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        doc.Clear();
        EXPECT_EQ(Read(std::string("{\\rtf1 x\\par ") + c.rtf + "\\pard y\\par}"), 0);
        EXPECT_EQ(Shape(doc), c.shape);
        ExpectSoundTables(doc);
    }
}

TEST_F(TableImport, AnUnfinishedRowFollowsItsTableAsParagraphs)
{
    EXPECT_EQ(Read("{\\rtf1 x\\par\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
                   "\\intbl c\\cell d\\par e}"),
        0);
    EXPECT_EQ(Shape(doc), "x/[a,b]/c/d/e");
    ExpectSoundTables(doc);
    // A table without any finished row is not added at all.
    doc.Clear();
    EXPECT_EQ(Read("{\\rtf1\\intbl a\\cell b}"), 0);
    EXPECT_EQ(Shape(doc), "a/b");
}

TEST_F(TableImport, APictureOrANoteStartingTheParagraphAfterATableStaysOutOfTheNextTable)
{
    // A picture of one pixel, or a footnote's mark, first in the paragraph between two tables:
    // after a row closed in a group of its own, as our writer closes it, and after a \pard, as
    // other programs write.
    const struct {
        std::string content;
        int style;
    } starts[] = {
        {"{\\pict\\dibitmap0\\picw1\\pich1 "
         "28000000010000000100000001001800000000000400000000000000000000000000000000000000"
         "FF000000}",
            rvsPicture},
        {"\\chftn{\\footnote \\pard\\plain\\chftn  note}", rvsFootnote},
    };
    for (const auto& start : starts) {
        const std::string cases[] = {
            "{\\rtf1 top\\par{\\trowd\\cellx1000\\pard\\intbl a\\cell\\row}" + start.content
                + " text\\par{\\trowd\\cellx1000\\cellx2000\\pard\\intbl b\\cell c\\cell\\row}\\par}",
            "{\\rtf1 top\\par\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard " + start.content
                + " text\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl b\\cell c\\cell\\row\\pard\\par}",
        };
        for (const std::string& rtf : cases) {
            SCOPED_TRACE(rtf);
            doc.Clear();
            EXPECT_EQ(Read(rtf), 0);
            EXPECT_EQ(Shape(doc), "top/[a]/ text/[b,c]/");
            ASSERT_GT(doc.GetItemCount(), 2);
            EXPECT_EQ(doc.GetItemStyle(2), start.style);
            ExpectSoundTables(doc);
        }
    }
}

TEST_F(TableImport, TextOfCellsWithoutADefinitionStaysInTheRow)
{
    // A \trowd again just before \row leaves the row without any \cellx: its text goes into the
    // cell that fills the row. Text beyond the definitions after a cell merged into the one
    // above goes into that cell.
    EXPECT_EQ(Read(ReadFile("rtf/trowd-without-cellx.rtf")), 0);
    EXPECT_EQ(Shape(doc), "[A1]");
    ExpectSoundTables(doc);
    doc.Clear();
    EXPECT_EQ(Read("{\\rtf1\\trowd\\clvmgf\\cellx1000\\intbl a\\cell\\row"
                   "\\trowd\\clvmrg\\cellx1000\\intbl\\cell b\\cell\\row\\pard y\\par}"),
        0);
    EXPECT_EQ(Shape(doc), "[a/b]/y");
    ExpectSoundTables(doc);
}

// A cell of no width (its right edge at, or within a twip of, the edge before it) joins the cell
// before it, or the first cell after it at the row's start, and its text goes there: no text is
// lost, whichever cell it follows.
TEST_F(TableImport, TextOfCellsOfNoWidthStaysInTheRow)
{
    const struct {
        const char* rtf;
        const char* shape;
    } cases[] = {
        {"\\trowd\\cellx1000\\cellx1000\\cellx2000\\intbl a\\cell b\\cell c\\cell\\row", "x/[a/b,c]/y"},
        {"\\trowd\\cellx1000\\cellx1001\\cellx2000\\intbl a\\cell b\\cell c\\cell\\row", "x/[a/b,c]/y"},
        // At the row's start: at its left edge, a twip right of it, left of it.
        {"\\trowd\\trleft0\\cellx0\\cellx1000\\intbl a\\cell b\\cell\\row", "x/[a/b]/y"},
        {"\\trowd\\trleft0\\cellx1\\cellx1000\\intbl a\\cell b\\cell\\row", "x/[a/b]/y"},
        {"\\trowd\\trleft100\\cellx50\\cellx1000\\intbl a\\cell b\\cell\\row", "x/[a/b]/y"},
        {"\\trowd\\trleft0\\cellx0\\cellx0\\intbl a\\cell b\\cell\\row", "x/[a/b]/y"},
        // After a cell merged into the one above, and before one.
        {"\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\clvmrg\\cellx1000\\cellx1000\\cellx2000\\intbl c\\cell d\\cell e\\cell\\row",
            "x/[a/c/d{1x2},b|e]/y"},
        {"\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\trleft0\\cellx0\\clvmrg\\cellx1000\\cellx2000\\intbl c\\cell d\\cell e\\cell\\row",
            "x/[a/c/d{1x2},b|e]/y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        doc.Clear();
        EXPECT_EQ(Read(std::string("{\\rtf1 x\\par ") + c.rtf + "\\pard y\\par}"), 0);
        EXPECT_EQ(Shape(doc), c.shape);
        ExpectSoundTables(doc);
    }
}

TEST_F(TableImport, ABreakBeforeTheEndOfACellLeavesAnEmptyParagraphOrLine)
{
    // \cell ends the cell's last paragraph, so what a \par or a \line ends before it is followed
    // by one more, empty; a break before the table ends a paragraph outside it.
    const struct {
        const char* cell;
        const char* shape;
        int items;
        bool lastIsLine;
    } cases[] = {
        {"a\\cell", "[a]/y", 1, false},
        {"a\\par \\cell", "[a/]/y", 2, false},
        {"{\\pard\\intbl a\\par}\\cell", "[a/]/y", 2, false},
        {"\\par \\cell", "[/]/y", 2, false},
        {"a\\line \\cell", "[a]/y", 2, true},
        {"\\cell", "[]/y", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        doc.Clear();
        EXPECT_EQ(Read(std::string("{\\rtf1\\trowd\\cellx1000\\intbl ") + c.cell + "\\row\\pard y\\par}"), 0);
        EXPECT_EQ(Shape(doc), c.shape);
        ExpectSoundTables(doc);
        TRVTableCellData* cell = TableAt(0).GetCell(0, 0);
        ASSERT_EQ(cell->GetItemCount(), c.items);
        const int last = c.items - 1;
        EXPECT_EQ(last > 0 && !cell->IsParaStart(last), c.lastIsLine);
    }
    doc.Clear();
    EXPECT_EQ(Read("{\\rtf1 x\\par\\trowd\\cellx1000\\cellx2000\\intbl\\cell b\\par\\cell\\row"
                   "\\trowd\\cellx1000\\cellx2000\\intbl\\cell\\cell\\row\\pard y\\par}"),
        0);
    EXPECT_EQ(Shape(doc), "x/[,b/|,]/y");
    ExpectSoundTables(doc);
}

TEST_F(TableImport, NestedTablesGoIntoTheirCells)
{
    EXPECT_EQ(Read("{\\rtf1\\trowd\\cellx1000\\cellx3000\\intbl a\\cell inner\\par"
                   "\\itap2 i\\nestcell j\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\nestrow}"
                   "{\\nonesttables\\par}\\itap1 \\cell\\row\\pard after\\par}"),
        0);
    EXPECT_EQ(Shape(doc), "[a,inner/[i,j]]/after");
    ExpectSoundTables(doc);
}

TEST_F(TableImport, NotesInCellsAreNumberedWithTheDocumentsNotes)
{
    // As pandoc and LibreOffice write a table with a footnote reference in a cell.
    EXPECT_EQ(Read(ReadFile("rtf/footnote-in-table-cell.rtf")), 0);
    EXPECT_EQ(Shape(doc), "[A]");
    ExpectSoundTables(doc);
    doc.Clear();
    EXPECT_EQ(Read("{\\rtf1 x{\\footnote one}\\par\\trowd\\cellx3000\\cellx6000\\pard\\intbl A{\\footnote two}\\cell"
                   "\\pard\\intbl B{\\footnote three}\\cell\\row\\pard y{\\footnote four}\\par}"),
        0);
    EXPECT_EQ(Shape(doc), "x/[A,B]/y");
    ExpectSoundTables(doc);
    std::vector<int> numbers;
    std::vector<std::string> texts;
    auto collect = [&](TCustomRVData& data) {
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(data.GetItem(i))) {
                numbers.push_back(note->Counter);
                texts.push_back(Shape(*note->Document));
            }
    };
    collect(doc);
    for (int i = 0; i < doc.GetItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i))) {
            collect(*table->GetCell(0, 0));
            collect(*table->GetCell(0, 1));
        }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "four", "two", "three"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 4, 2, 3}));
}

// The texts of the notes in document order, nested tables' cells included, and their numbers.
void CollectNotes(TCustomRVData& data, std::vector<std::string>& texts, std::vector<int>& numbers)
{
    for (int i = 0; i < data.GetItemCount(); ++i) {
        if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(data.GetItem(i))) {
            texts.push_back(Shape(*note->Document));
            numbers.push_back(note->Counter);
        }
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        CollectNotes(*cell, texts, numbers);
    }
}

// Whether every numbered item, nested tables' and notes' included, knows its place in its
// document's list (removing it from the list goes by that place).
void ExpectSequencesKnowTheirPlaces(TCustomRVData& data)
{
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) {
            const TRVSeqList* list = data.GetSeqList(false);
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(seq->IndexInList >= 0 && seq->IndexInList < list->Count() && (*list)[seq->IndexInList] == seq)
                << "item " << i << " of a document of " << data.GetItemCount();
        }
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            ExpectSequencesKnowTheirPlaces(*note->Document);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        ExpectSequencesKnowTheirPlaces(*cell);
    }
}

TEST_F(TableImport, NotesInNestedTablesJoinTheListWithTheirOuterTable)
{
    // A table read into a cell stands in a table that stands nowhere yet: its notes are numbered
    // when the outer table joins the document, in document order.
    EXPECT_EQ(Read("{\\rtf1 x{\\footnote one}\\par\\trowd\\cellx3000\\intbl a{\\footnote two}\\par"
                   "\\itap2 i{\\footnote three}\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}"
                   "{\\nonesttables\\par}\\itap1 \\cell\\row\\pard y{\\footnote four}\\par}"),
        0);
    ExpectSoundTables(doc);
    std::vector<std::string> texts;
    std::vector<int> numbers;
    CollectNotes(doc, texts, numbers);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_NE(doc.GetSeqList(false), nullptr);
    EXPECT_EQ(doc.GetSeqList(false)->Count(), 4);

    // A file that ends inside such tables drops them with their notes: the list keeps only the
    // notes that stand in the document (it held a freed note before).
    doc.Clear();
    Read("{{\\footnote }a\\intbl{foot\\pard{\\*\\footnote}n}{\\footnote?}w\\cellx6ce\\row\n");
    texts.clear();
    numbers.clear();
    CollectNotes(doc, texts, numbers);
    const TRVSeqList* list = doc.GetSeqList(false);
    EXPECT_EQ(list ? list->Count() : 0, static_cast<int>(texts.size()));

    // A note mark read in a cell of a note is no place for the next note of the text: that note
    // makes its own reference and takes no other note's place (it took the first note's, which
    // stayed in the list freed).
    doc.Clear();
    Read("{x{\\footnote\\pard\\intbl{l\\chftn}1}\\footnote");
    texts.clear();
    numbers.clear();
    CollectNotes(doc, texts, numbers);
    int topNotes = 0;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        topNotes += dynamic_cast<TRVFootnoteItemInfo*>(doc.GetItem(i)) != nullptr;
    EXPECT_EQ(topNotes, 2);
    list = doc.GetSeqList(false);
    EXPECT_EQ(list ? list->Count() : 0, static_cast<int>(texts.size()));

    // A sequence in a cell of a note's table stands in the note's list, as the note's own items
    // do: numbering the note's next sequence leaves every sequence knowing its place.
    doc.Clear();
    Read("\\footnote\\itap{\\field{\\fldinst SEQ}\\cellx2\\row\\fldinst SEQ}");
    ExpectSequencesKnowTheirPlaces(doc);

    // A sequence in a table of a note that stands in a cell is numbered within the note (the
    // note's text numbers its items by itself), once the cell's table joins the document, and
    // not before: a file ending there drops the outer table with the note, and the sequence
    // stayed in a list freed. The main text's list holds its two notes and its own sequence,
    // which is the first "t" there.
    doc.Clear();
    EXPECT_EQ(Read("{\\rtf1 x{\\footnote one}\\par\\trowd\\cellx3000\\intbl a{\\footnote\\pard\\intbl"
                   "{\\field{\\*\\fldinst SEQ t}{\\fldrslt 1}}\\cell\\trowd\\cellx500\\row}\\cell\\row"
                   "\\pard y{\\field{\\*\\fldinst SEQ t}{\\fldrslt 2}}\\par}"),
        0);
    ExpectSoundTables(doc);
    ExpectSequencesKnowTheirPlaces(doc);
    list = doc.GetSeqList(false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 3);
    texts.clear();
    numbers.clear();
    CollectNotes(doc, texts, numbers);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    auto* last = dynamic_cast<TRVSeqItemInfo*>(doc.GetItem(doc.GetItemCount() - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Counter, 1);
    doc.Clear();
    Read("{{\\footnote}\\intbl\\footnote\\pard\\intbl\\field{\\fldinst SEQ}\\cellx6\\row");
    ExpectSequencesKnowTheirPlaces(doc);
    list = doc.GetSeqList(false);
    EXPECT_EQ(list ? list->Count() : 0, 1);
}

TEST_F(TableImport, ColumnsAndCellsAreBounded)
{
    std::string wide = "{\\rtf1\\trowd";
    for (int i = 1; i <= 300; ++i)
        wide += "\\cellx" + std::to_string(i * 20);
    wide += "\\intbl";
    for (int i = 0; i < 300; ++i)
        wide += " " + std::to_string(i) + "\\cell";
    wide += "\\row\\pard end\\par}";
    EXPECT_EQ(Read(wide), 0);
    ASSERT_EQ(doc.GetItemCount(), 2);
    TRVTableItemInfo& table = TableAt(0);
    EXPECT_LE(table.ColCount(), 256);
    ExpectSoundTables(doc);
    // Nothing is lost: every cell's text is in the table.
    const std::string shape = Shape(doc);
    EXPECT_NE(shape.find("299"), std::string::npos);
}

TEST_F(TableImport, TableWidePropertiesFromTheRows)
{
    EXPECT_EQ(Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                   "\\trowd\\trgaph108\\trqc\\trhdr\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3"
                   "\\trbrdrl\\brdrs\\brdrw30\\brdrcf1\\trbrdrt\\brdrs\\brdrw30\\brdrcf1\\trbrdrr\\brdrs\\brdrw30\\brdrcf1"
                   "\\trbrdrb\\brdrs\\brdrw30\\brdrcf1\\trwWidth2500\\trftsWidth2"
                   "\\clbrdrl\\brdrs\\brdrw15\\brdrcf2\\clcbpat1\\clvertalb\\cellx2000\\cellx4000"
                   "\\intbl a\\cell b\\cell\\row\\trowd\\trqc\\cellx2000\\cellx4000\\intbl c\\cell d\\cell\\row\\pard x\\par}"),
        0);
    TRVTableItemInfo& table = TableAt(0);
    EXPECT_EQ(Shape(doc), "[a,b|c,d]/x");
    EXPECT_EQ(table.HeadingRowCount, 1);
    EXPECT_EQ(table.BestWidth, -50);
    // 108 twips on two of the four horizontal sides of the two rows.
    EXPECT_EQ(table.CellHPadding, 4);
    EXPECT_EQ(table.CellVPadding, 0);
    EXPECT_EQ(table.BorderWidth, 2);
    EXPECT_EQ(table.BorderColor, qv::clRed);
    EXPECT_EQ(table.BorderStyle, rvtbColor);
    EXPECT_EQ(table.CellBorderStyle, rvtbColor);
    EXPECT_EQ(style->ParaStyles()[table.ParaNo].Alignment, rvaCenter);
    TRVTableCellData* cell = table.GetCell(0, 0);
    EXPECT_EQ(cell->Color, qv::clRed);
    EXPECT_EQ(cell->VAlign, rvcBottom);
    EXPECT_EQ(cell->BorderColor, qv::clBlue);
    EXPECT_TRUE(cell->VisibleBorders.Left);
    EXPECT_FALSE(cell->VisibleBorders.Top);
}

TEST_F(TableImport, OurOwnTablesComeBackWithTheirShapesAndSizes)
{
    const struct {
        const char* file;
        const char* shape;
    } cases[] = {
        {"table/merged.rtf", "Before the table/[r0c0{2x1},r0c2|r1c0,r1c1,r1c2{1x2}|r2c0,r2c1]/After the table"},
        {"table/nested.rtf", "Before the table/[r0c0,r0c1|r1c0,r1c1/[r0c0{1x2},r0c1|r1c1]]/After the table"},
        {"table/percent.rtf", "Before the table/[r0c0,r0c1|r1c0,r1c1]/After the table"},
        {"table/coloured.rtf", "Before the table/[r0c0,r0c1,r0c2|r1c0,r1c1,r1c2]/After the table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        doc.Clear();
        EXPECT_EQ(Read(ReadFile(c.file)), 0);
        EXPECT_EQ(Shape(doc), c.shape);
        ExpectSoundTables(doc);
    }
    // The private keywords bring the widths back as they were.
    doc.Clear();
    Read(ReadFile("table/percent.rtf"));
    TRVTableItemInfo& percent = TableAt(1);
    EXPECT_EQ(percent.BestWidth, -80);
    EXPECT_EQ(percent.GetCell(0, 0)->BestWidth, -30);
    EXPECT_EQ(percent.GetCell(0, 1)->BestWidth, -70);
    doc.Clear();
    Read(ReadFile("table/coloured.rtf"));
    TRVTableItemInfo& coloured = TableAt(1);
    EXPECT_EQ(coloured.HeadingRowCount, 1);
    EXPECT_EQ(coloured.GetCell(0, 0)->Color, qv::clYellow);
    EXPECT_EQ(coloured.GetCell(1, 2)->Color, qv::clAqua);
    EXPECT_FALSE(coloured.GetCell(1, 1)->VisibleBorders.Top);
    EXPECT_EQ(coloured.GetCell(1, 1)->VAlign, rvcBottom);
}

TEST_F(TableImport, LibreOfficesNestedTableWithMergedCells)
{
    // LibreOffice leaves the third row, whose last cell holds the nested table, without its
    // closing \cell and \row (its own reader stops after the second row, see the oracle
    // lo-table.lo.txt). The two finished rows make the table, with the cell across two columns;
    // the unfinished row follows it as paragraphs, its nested table whole.
    EXPECT_EQ(Read(ReadFile("rtf/lo-table.rtf")), 0);
    EXPECT_EQ(Shape(doc), "Before the table./[A1 and B1 merged{2x1},C1|A2 and A3 merged,B2,C2]//B3/nested:"
                          "/[inner 1,inner 2]/After the table.");
    ExpectSoundTables(doc);
}
