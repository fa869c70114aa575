// The table's RVF record: the exact body of small tables, round trips of merged and nested tables
// in both body forms, the selected-cells record, and bodies that must be refused.
#include "RVTableTestSupport.h"

#include "platform/ComponentStream.h"
#include "richtext/core/RVFMisc.h"

#include <cstring>

namespace {

// A formatted host document that keeps RVF options and warnings.
class RVFHostDoc : public TestFormattedDoc {
public:
    using TestFormattedDoc::TestFormattedDoc;
    // Used both ways: it chooses the form when saving and the tolerance for unknown pictures when
    // reading. With 0, records are written in hexadecimal.
    TRVFOptions RVFOptions = 0;
    TRVFWarnings Warnings = 0;
    TRVFOptions GetRVFOptions() override { return RVFOptions; }
    void SetRVFOptions(TRVFOptions value) override { RVFOptions = value; }
    TRVFWarnings GetRVFLoadWarnings() override { return Warnings; }
    void SetRVFLoadWarnings(TRVFWarnings value) override { Warnings = value; }
};

// A document with all it draws on. Tests make one host to write from and another to read into, so
// that nothing can pass from one to the other except the bytes.
struct RVFHost {
    RVFHost()
        : style(MakeLayoutStyleSheet())
        , metrics(7)
        , canvas(metrics, 2000, 2000)
        , doc(style.get(), &canvas)
    {
        // Runs for each host, so several times within one test; registering the kind again has to
        // be harmless.
        RegisterTableItemKind();
        doc.Options = rvoAllowSelection;
    }
    // Removes the items while the document is still whole and its style and canvas still exist.
    ~RVFHost() { doc.Clear(); }
    // The order of these members matters: canvas is built on metrics, and doc on style and canvas.
    // They are destroyed in reverse, so doc goes first.
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    RVFHostDoc doc;
};

// Appends a table in three steps: Inserting before the document takes it, AddItem to hand it over,
// and Inserted with its final index. The reference returned is valid as long as the document keeps
// the item.
TRVTableItemInfo& InsertTable(std::unique_ptr<TRVTableItemInfo> table, TCustomRVData& into)
{
    TRVTableItemInfo& ref = *table;
    std::string text;
    table->Inserting(&into, text, false);
    // Ownership passes to the document here, so the code after this uses ref and no longer the
    // pointer.
    into.AddItem(text, std::move(table));
    ref.Inserted(&into, into.GetItemCount() - 1);
    return ref;
}

std::string Save(TCustomRVData& doc)
{
    TRVMemoryStream stream;
    EXPECT_TRUE(doc.SaveRVFToStream(stream, false, qv::clNone, nullptr, nullptr));
    return std::string(stream.Bytes());
}

// Reads the bytes in behind the last item and returns the reader's verdict. Callers check the item
// count as well, because a refusal must also leave no items behind.
bool Insert(TCustomRVData& doc, const std::string& bytes)
{
    TRVMemoryStream stream;
    stream.WriteString(bytes);
    // Writing leaves the position at the end, where there would be nothing to read.
    stream.SetPosition(0);
    int index = doc.GetItemCount();
    return doc.InsertRVFFromStream(stream, index);
}

// The component stream of a hexadecimal record (its last line).
std::string HexBody(const std::string& record)
{
    // The last line break closes the body and the one before it opens it; adding 2 steps over that
    // break. This holds only when the table is the last item and was saved in hexadecimal, since a
    // binary body may contain line breaks of its own.
    const size_t end = record.rfind("\r\n");
    const size_t start = record.rfind("\r\n", end - 1) + 2;
    return RVFHexToString(record.substr(start, end - start));
}

// A record around a component stream, hexadecimal.
std::string Record(const std::string& body)
{
    // The 3 counts the lines that follow the header: an empty one, "1", and the body. The refused
    // record of two lines below says 2 and ends before the body.
    return "-8 1 3\r\n-60 3 0 0 0 0 \r\n\r\n1\r\n" + RVFStringToHex(body) + "\r\n";
}

// Builds component streams by hand.
struct Body {
    // Must stand before the writer, which is constructed on it and appends to it. Don't copy a
    // Body: the writer of the copy would not be tied to the string of the copy.
    std::string bytes;
    qv::ComponentWriter w{bytes};
    // Leaves the stream inside the table's property list: signature, class name, empty component
    // name. Properties follow through the chained calls, and Done closes what is open here.
    Body()
    {
        w.WriteSignature();
        w.WritePropName("TRVTableSW");
        w.WritePropName("");
    }
    Body& Name(const char* name)
    {
        w.WritePropName(name);
        return *this;
    }
    Body& Int(std::int64_t value)
    {
        w.WriteInteger(value);
        return *this;
    }
    // Writes one entry of the T.C list: the column span, the row span, then a component of class
    // TD with an empty name. The two list ends close its empty property list and its empty list of
    // children. Spans are written unchecked, so that bad ones can be made.
    Body& Cell(int colSpan, int rowSpan)
    {
        w.WriteInteger(colSpan);
        w.WriteInteger(rowSpan);
        w.WritePropName("TD");
        w.WritePropName("");
        w.WriteListEnd();
        w.WriteListEnd();
        return *this;
    }
    Body& Begin()
    {
        w.WriteListBegin();
        return *this;
    }
    Body& End()
    {
        w.WriteListEnd();
        return *this;
    }
    // Closes the table's property list and then its list of children. Call it once, last.
    std::string Done()
    {
        w.WriteListEnd();
        w.WriteListEnd();
        return bytes;
    }
};

// A 3 x 3 table with a cell across two columns, one down two rows, text in every cell, and
// properties of the table, its rows and its cells away from their defaults.
TRVTableItemInfo& AddRichTable(TCustomRVData& doc)
{
    auto table = TRVTableItemInfo::CreateWithSize(3, 3, &doc);
    // The last two numbers are columns, then rows. This cell covers (0, 1), and the next merge
    // makes (1, 2) cover (2, 2).
    table->CellGrid->MergeCells(0, 0, 2, 1, true, false);
    table->CellGrid->MergeCells(1, 2, 1, 2, true, false);
    // GetCell returns null at the two covered positions, so seven of the nine get a text that
    // names their row and column.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (TRVTableCellData* cell = table->GetCell(r, c))
                SetCellText(*cell, "cell " + std::to_string(r) + std::to_string(c));
    table->SetBestWidth(-50);
    table->Color = qv::clYellow;
    table->BorderWidth = 2;
    table->BorderStyle = rvtbColor;
    table->BorderColor = qv::clRed;
    table->SetCellPadding(3);
    table->HeadingRowCount = 1;
    table->VisibleBorders.Bottom = false;
    table->TextColSeparator = "\t";
    table->BackgroundFileName = "back.png";
    table->Hint = "a table";
    table->CellGrid->GetRow(1)->VAlign = rvcBottom;
    table->CellGrid->GetRow(2)->PageBreakBefore = true;
    TRVTableCellData* cell = table->GetCell(1, 0);
    cell->SetColor(qv::clAqua);
    cell->BestWidth = 40;
    cell->BestHeight = 25;
    cell->VAlign = rvcMiddle;
    cell->VisibleBorders.Left = false;
    cell->BorderColor = qv::clBlue;
    cell->Hint = "cell hint";
    qv::Bitmap bitmap(2, 2);
    bitmap.SetPixel(0, 0, qv::clRed);
    // The cell must keep a copy, because this picture is gone when the function returns and
    // callers save the table after that.
    TRVBitmapGraphic picture(bitmap);
    cell->SetBackgroundImage(&picture);
    cell->SetBackgroundStyle(rvbsTiled);
    cell->BackgroundImageFileName = "cell.bmp";
    TRVTableItemInfo& ref = InsertTable(std::move(table), doc);
    // A table inside the last cell of the second row, itself holding a merged cell.
    TRVTableCellData* outer = ref.GetCell(1, 1);
    // Made only after the outer table is in its document, with the cell as its parent. It is added
    // behind the cell's text and so becomes item 1 there.
    auto inner = TRVTableItemInfo::CreateWithSize(2, 2, outer);
    inner->CellGrid->MergeCells(0, 0, 1, 2, true, false);
    SetCellText(*inner->GetCell(0, 0), "inner");
    inner->CellBorderWidth = 1;
    InsertTable(std::move(inner), *outer);
    return ref;
}

// Sums up a table's shape and contents in one line: columns x rows and the items for a cell, "-"
// for a position covered by a merge, "|" after each row. The first row of the rich table gives
// "2x1:cell 00 - 1x1:cell 02 | ". A nested table shows only as "[table]" and needs a call of its
// own.
std::string Describe(TRVTableItemInfo& table)
{
    std::string out;
    for (int r = 0; r < table.RowCount(); ++r) {
        for (int c = 0; c < table.ColCount(); ++c) {
            TRVTableCellData* cell = table.GetCell(r, c);
            if (!cell) {
                out += "- ";
                continue;
            }
            out += std::to_string(cell->ColSpan) + "x" + std::to_string(cell->RowSpan) + ":";
            for (int i = 0; i < cell->GetItemCount(); ++i)
                out += cell->GetItem(i)->StyleNo == rvsTable ? "[table]" : cell->GetItemTextRaw(i);
            out += " ";
        }
        out += "| ";
    }
    return out;
}

} // namespace

TEST(RVTableRVF, ADefaultOneByOneTableWritesOnlyItsCell)
{
    RVFHost host;
    InsertTable(TRVTableItemInfo::CreateWithSize(1, 1, &host.doc), host.doc);
    const std::string record = Save(host.doc);
    // Read in order: signature, class name after its length 10, empty name, then T.C with 1 row
    // and 1 column, the list, spans 1 and 1, and TD. Of the six zeros at the end, three are TD's
    // empty name and its two list ends, one closes the cell list, and two close the table. The
    // length 38 is given because the zeros would otherwise end the string early.
    const std::string body = std::string("TPF0\x0ATRVTableSW\x00\x03T.C\x02\x01\x02\x01\x01\x02\x01\x02\x01\x02TD\x00\x00\x00"
                                         "\x00\x00\x00",
        38);
    EXPECT_EQ(record, "-8 1 3\r\n-60 3 0 0 0 0 \r\n\r\n1\r\n" + RVFStringToHex(body) + "\r\n");
    // The binary form: the body after its 32-bit length, read mode 2.
    host.doc.RVFOptions = rvfoSaveBinary;
    // 38 is 26 in hexadecimal, stored lowest byte first. Unlike the hexadecimal form, the body has
    // no line break after it.
    EXPECT_EQ(Save(host.doc), std::string("-8 1 3\r\n-60 3 0 0 2 0 \r\n\r\n1\r\n") + std::string("\x26\0\0\0", 4) + body);
}

TEST(RVTableRVF, PaddingsAreStoredAsOneOrAsTheOneThatDiffers)
{
    // A padding of 1 is the default and is not stored. Equal paddings go under the one shared
    // name, so 3/3 gives only T.CellPadding; 1/3 stores just the vertical one, and 2/5 needs both
    // names.
    const struct {
        int h, v;
        const char* stored;
    } cases[] = {{1, 1, ""}, {3, 3, "T.CellPadding"}, {1, 3, "T.CellVPadding"}, {3, 1, "T.CellHPadding"},
        {2, 5, "T.CellHPadding T.CellVPadding"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "/" + std::to_string(c.v));
        RVFHost host;
        TRVTableItemInfo& table = InsertTable(TRVTableItemInfo::CreateWithSize(1, 1, &host.doc), host.doc);
        // The fields are written directly because SetCellPadding would give both the same value.
        table.CellHPadding = c.h;
        table.CellVPadding = c.v;
        const std::string body = HexBody(Save(host.doc));
        std::string stored;
        // Looks for the name with its length byte in front, as the stream stores it, so that only
        // a whole property name counts. The order of this list is the order the expected strings
        // use.
        for (const char* name : {"T.CellHPadding", "T.CellVPadding", "T.CellPadding"})
            if (body.find(std::string(1, char(std::strlen(name))) + name) != std::string::npos)
                stored += std::string(stored.empty() ? "" : " ") + name;
        EXPECT_EQ(stored, c.stored);
        // Reading back shows that a padding left out returns as 1, and that the shared name sets
        // both.
        RVFHost back;
        ASSERT_TRUE(Insert(back.doc, Save(host.doc)));
        auto& read = static_cast<TRVTableItemInfo&>(*back.doc.GetItem(0));
        EXPECT_EQ(read.CellHPadding, c.h);
        EXPECT_EQ(read.CellVPadding, c.v);
    }
}

TEST(RVTableRVF, MergedAndNestedTablesComeBackByteForByteInBothForms)
{
    for (TRVFOptions options : {TRVFOptions(0), rvfoSaveBinary}) {
        SCOPED_TRACE(options);
        RVFHost host;
        // The reading document further down gets the same options, so each form is written and
        // read on its own.
        host.doc.RVFOptions = options;
        // The texts on both sides show that the reader takes exactly the table's record: too much
        // or too little would damage "after".
        host.doc.AddTextA("before", 0, 0);
        TRVTableItemInfo& table = AddRichTable(host.doc);
        host.doc.AddTextA("after", 0, 0);
        const std::string first = Save(host.doc);
        RVFHost back;
        back.doc.RVFOptions = options;
        ASSERT_TRUE(Insert(back.doc, first));
        // Stops the test if the count is wrong, since item 1 is cast to a table without a check.
        ASSERT_EQ(back.doc.GetItemCount(), 3);
        auto& read = static_cast<TRVTableItemInfo&>(*back.doc.GetItem(1));
        ExpectGridSound(*read.CellGrid);
        EXPECT_EQ(Describe(read), Describe(table));
        // Also compared with a fixed text, so that a mistake shared by both tables can't go
        // unseen.
        EXPECT_EQ(Describe(read), "2x1:cell 00 - 1x1:cell 02 | 1x1:cell 10 1x1:cell 11[table] 1x2:cell 12 | "
                                  "1x1:cell 20 1x1:cell 21 - | ");
        EXPECT_EQ(read.BestWidth, -50);
        EXPECT_EQ(read.CellGrid->GetRow(1)->VAlign, rvcBottom);
        EXPECT_TRUE(read.CellGrid->GetRow(2)->PageBreakBefore);
        EXPECT_EQ(read.BackgroundFileName, "back.png");
        EXPECT_EQ(read.Hint, "a table");
        TRVTableCellData* cell = read.GetCell(1, 0);
        EXPECT_EQ(cell->Color, qv::clAqua);
        EXPECT_FALSE(cell->VisibleBorders.Left);
        ASSERT_NE(cell->GetBackgroundImage(), nullptr);
        EXPECT_EQ(cell->GetBackgroundImage()->Width(), 2);
        auto& nested = static_cast<TRVTableItemInfo&>(*read.GetCell(1, 1)->GetItem(1));
        ExpectGridSound(*nested.CellGrid);
        // The cells without text show as "1x1:" with nothing behind it, and the "-" is the
        // position under the cell merged down two rows.
        EXPECT_EQ(Describe(nested), "1x2:inner 1x1: | - 1x1: | ");
        EXPECT_EQ(nested.CellBorderWidth, 1);
        // Saving again covers the properties not checked one by one above: any that was lost or
        // changed in reading would alter the bytes.
        EXPECT_EQ(Save(back.doc), first);
    }
}

TEST(RVTableRVF, RowListsAreWrittenOnlyWhenARowNeedsThem)
{
    RVFHost host;
    TRVTableItemInfo& table = InsertTable(TRVTableItemInfo::CreateWithSize(2, 1, &host.doc), host.doc);
    // Saves afresh on each call, so it sees the changes made up to then. It relies on the options
    // being 0, as HexBody reads only the hexadecimal form.
    auto has = [&](const char* name) { return HexBody(Save(host.doc)).find(name) != std::string::npos; };
    EXPECT_FALSE(has("RowVAlign"));
    EXPECT_FALSE(has("RowPageBreakBefore"));
    // In spite of its name this is not the alignment a new row has: setting it on one row is
    // enough to make the list appear.
    table.CellGrid->GetRow(1)->VAlign = rvcVDefault;
    EXPECT_TRUE(has("T.RowVAlign"));
    EXPECT_FALSE(has("RowPageBreakBefore"));
    table.CellGrid->GetRow(0)->PageBreakBefore = true;
    EXPECT_TRUE(has("T.RowPageBreakBefore"));
}

TEST(RVTableRVF, TheSelectedCellsAreWrittenAsATableOfTheirOwn)
{
    RVFHost host;
    TRVTableItemInfo& table = InsertTable(TRVTableItemInfo::CreateWithSize(3, 3, &host.doc), host.doc);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            SetCellText(*table.GetCell(r, c), std::to_string(r) + std::to_string(c));
    // (0, 2) reaches down into the selection and widens it to rows 0 to 2; (0, 1) lies inside
    // the widened rectangle without being selected.
    table.CellGrid->MergeCells(0, 2, 1, 2, true, false);
    // Starts at (1, 1) and extends by one row and one column, so rows 1 to 2 and columns 1 to 2
    // are selected before the widening.
    table.Select(1, 1, 1, 1);
    TRVMemoryStream stream;
    // SaveRVFSelection writes the table's record without the opening line that a full save starts
    // with, so that line is added by hand.
    RVFWriteLine(stream, "-8 1 3");
    table.SaveRVFSelection(stream, host.doc, -1, 0);
    RVFHost back;
    ASSERT_TRUE(Insert(back.doc, std::string(stream.Bytes())));
    auto& read = static_cast<TRVTableItemInfo&>(*back.doc.GetItem(0));
    ExpectGridSound(*read.CellGrid);
    // Three rows by two columns. The unselected (0, 1) keeps its place as an empty cell, the
    // merged cell carries the joined texts "02" and "12", and column 0 is left out.
    EXPECT_EQ(Describe(read), "1x1: 1x2:0212 | 1x1:11 - | 1x1:21 1x1:22 | ");
    // Without a selection the whole table is written.
    table.ClearCellSelection();
    TRVMemoryStream whole;
    RVFWriteLine(whole, "-8 1 3");
    table.SaveRVFSelection(whole, host.doc, -1, 0);
    RVFHost all;
    ASSERT_TRUE(Insert(all.doc, std::string(whole.Bytes())));
    EXPECT_EQ(static_cast<TRVTableItemInfo&>(*all.doc.GetItem(0)).RowCount(), 3);
}

TEST(RVTableRVF, BadBodiesAreRefusedAndLeaveTheDocumentAsItWas)
{
    // Writes the row and column counts and the cells just as given, without making them agree;
    // most of the bad grids below come from that.
    auto cells = [](std::initializer_list<std::pair<int, int>> spans, int rows, int cols) {
        Body b;
        b.Name("T.C").Int(rows).Int(cols).Begin();
        for (auto [colSpan, rowSpan] : spans)
            b.Cell(colSpan, rowSpan);
        return b.End().Done();
    };
    // The grid here is a sound one of two rows and one column, so a refusal can come only from the
    // row list that follows it.
    auto withRows = [&](const char* name, std::initializer_list<int> values) {
        Body b;
        b.Name("T.C").Int(2).Int(1).Begin().Cell(1, 1).Cell(1, 1).End().Name(name).Begin();
        for (int v : values)
            b.Int(v);
        return b.End().Done();
    };
    std::string picture;
    {
        Body b;
        // A class name after its 32-bit length 5, then one byte of picture data after its length
        // 1: 4 + 5 + 4 + 1 = 14 bytes.
        std::string value = std::string("\x05\0\0\0TNone\x01\0\0\0x", 14);
        b.w.WritePropName("T.BackgroundImg");
        b.w.WriteBinary(value);
        picture = b.Done();
    }
    // The two size limits are tried apart. 4097 x 4097 is 16785409 positions, just above 2^24 =
    // 16777216, with far fewer than 2^20 rows; 2^20 + 1 rows of one column pass the row limit but
    // stay well below 2^24 positions. Of the two bad hexadecimal bodies, one has seven digits and
    // the other has eight with a G among them.
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        {"one cell too few", Record(cells({{1, 1}}, 1, 2))},
        {"one cell too many", Record(cells({{1, 1}, {1, 1}}, 1, 1))},
        {"a span of 0", Record(cells({{0, 1}}, 1, 1))},
        {"a span beyond the grid", Record(cells({{2, 1}}, 1, 1))},
        {"spans that overlap", Record(cells({{1, 2}, {2, 1}, {1, 1}}, 2, 2))},
        {"a negative row count", Record(cells({}, -1, 1))},
        {"no columns", Record(cells({}, 1, 0))},
        {"more than 2^24 positions", Record(cells({}, 4097, 4097))},
        {"more than 2^20 rows", Record(cells({}, (1 << 20) + 1, 1))},
        {"a row alignment of 4", Record(withRows("T.RowVAlign", {0, 4}))},
        {"one row alignment too few", Record(withRows("T.RowVAlign", {1}))},
        {"an unknown picture class", Record(picture)},
        {"a cell wrapper as the root", Record(std::string("TPF0\x02TD\x00\x00\x00", 9))},
        {"an unknown property", Record(Body().Name("T.Nothing").Int(1).Done())},
        {"hexadecimal of odd length", "-8 1 3\r\n-60 3 0 0 0 0 \r\n\r\n1\r\n5450463\r\n"},
        {"a bad hexadecimal digit", "-8 1 3\r\n-60 3 0 0 0 0 \r\n\r\n1\r\n54504G30\r\n"},
        {"a record of two lines", "-8 1 3\r\n-60 2 0 0 0 0 \r\n\r\n1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RVFHost host;
        // An item already there shows that a refused record neither removes anything nor leaves a
        // half-read table behind.
        host.doc.AddTextA("kept", 0, 0);
        EXPECT_FALSE(Insert(host.doc, c.record));
        ASSERT_EQ(host.doc.GetItemCount(), 1);
        EXPECT_EQ(host.doc.GetItemTextRaw(0), "kept");
    }
    // The cells a well-formed body declares are read; an unknown picture is left out when the
    // document ignores unknown formats, with the warning picture items give.
    RVFHost host;
    // The first cell spans two rows and fills column 0; the other two fill column 1, so three
    // cells cover the 2 x 2 grid. This table becomes item 0 and the one with the picture item 1.
    EXPECT_TRUE(Insert(host.doc, Record(cells({{1, 2}, {1, 1}, {1, 1}}, 2, 2))));
    host.doc.RVFOptions = rvfoIgnoreUnknownPicFmt;
    // The same bytes were refused in the loop above, where the options were 0. Now the table is
    // kept and only its picture is dropped.
    EXPECT_TRUE(Insert(host.doc, Record(picture)));
    EXPECT_EQ(host.doc.Warnings & rvfwUnknownPicFmt, rvfwUnknownPicFmt);
    EXPECT_EQ(static_cast<TRVTableItemInfo&>(*host.doc.GetItem(1)).GetBackgroundImage(), nullptr);
}

TEST(RVTableRVF, ACellCutShortKeepsWhatWasReadAndTheDocumentOpens)
{
    // "before", a table whose second cell holds "right" and "lost", "after".
    RVFHost host;
    host.doc.AddTextA("before", 0, 0);
    TRVTableItemInfo& table = InsertTable(TRVTableItemInfo::CreateWithSize(2, 2, &host.doc), host.doc);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            SetCellText(*table.GetCell(r, c), "cell " + std::to_string(r) + std::to_string(c));
    TRVTableCellData& damaged = *table.GetCell(0, 1);
    // Empties the cell first, so that the two texts added next are its only items and "lost" is
    // the last record in its stream.
    damaged.Clear();
    damaged.AddTextA("right", 0, 0);
    damaged.AddTextA("lost", 0, 0);
    host.doc.AddTextA("after", 0, 0);
    std::string rvf = Save(host.doc);

    // The cell's stream (its length, then its RVF) loses the text line of its last record; both
    // lengths around it (the stream's and the binary value's) are made to agree.
    TRVMemoryStream cellStream;
    // Saves the cell alone to learn its exact bytes, which are then searched for inside the
    // table's body.
    ASSERT_TRUE(damaged.SaveSubDocRVFToStream(cellStream));
    const std::string cellBytes(cellStream.Bytes());
    // Starts from the table's own header, because a text record before it could also match. The 5
    // steps over the two line breaks and the "1" between them, to the first digit of the body.
    const size_t lineStart = rvf.find("\r\n1\r\n", rvf.find("\r\n-60 ")) + 5;
    const size_t lineEnd = rvf.find("\r\n", lineStart);
    std::string body = RVFHexToString(rvf.substr(lineStart, lineEnd - lineStart));
    const size_t at = body.find(cellBytes);
    ASSERT_NE(at, std::string::npos);
    // Makes sure that the six bytes about to be cut are exactly the last text line, with its line
    // break.
    ASSERT_EQ(cellBytes.substr(cellBytes.size() - 6), "lost\r\n");
    // Drops the 4 bytes of the length in front and the 6 of "lost" with its line break, 10 in all.
    std::string cut = cellBytes.substr(4, cellBytes.size() - 10);
    // Gives the four bytes as they lie in memory, which suits the stream, stored lowest byte
    // first, on a little-endian machine.
    const auto int32 = [](size_t value) {
        const auto v = static_cast<std::int32_t>(value);
        return std::string(reinterpret_cast<const char*>(&v), 4);
    };
    // Begins 4 bytes early to take in the length of the binary value too. For a cell stream of 60
    // bytes, cut has 50: 64 old bytes give way to 54, then 50, then the 50 bytes kept. The outer
    // length is 4 larger because it also counts the inner one.
    body.replace(at - 4, cellBytes.size() + 4, int32(cut.size() + 4) + int32(cut.size()) + cut);
    rvf.replace(lineStart, lineEnd - lineStart, RVFStringToHex(body));

    RVFHost back;
    ASSERT_TRUE(Insert(back.doc, rvf));
    // Three items mean that reading went on past the damaged cell to the text behind the table.
    ASSERT_EQ(back.doc.GetItemCount(), 3);
    EXPECT_EQ(back.doc.GetItemTextRaw(0), "before");
    EXPECT_EQ(back.doc.GetItemTextRaw(2), "after");
    auto& read = static_cast<TRVTableItemInfo&>(*back.doc.GetItem(1));
    ExpectGridSound(*read.CellGrid);
    EXPECT_EQ(Describe(read), "1x1:cell 00 1x1:right | 1x1:cell 10 1x1:cell 11 | ");
    // The cell's length running past its value still refuses the record.
    body.replace(at, 4, int32(cut.size() + 1));
    // The end of the line is searched for again, because the body became shorter and the old end
    // no longer fits.
    rvf.replace(lineStart, rvf.find("\r\n", lineStart) - lineStart, RVFStringToHex(body));
    RVFHost refused;
    EXPECT_FALSE(Insert(refused.doc, rvf));
}

TEST(RVTableRVF, TablesNestSixtyFourDeepAndNoDeeper)
{
    // The last depth accepted and the first refused.
    for (int depth : {64, 65}) {
        SCOPED_TRACE(depth);
        RVFHost host;
        // Hexadecimal takes two digits for each byte, so nesting that form would double the
        // deepest data at every level; the binary form adds only a little for each table.
        host.doc.RVFOptions = rvfoSaveBinary;
        TCustomRVData* into = &host.doc;
        for (int level = 0; level < depth; ++level) {
            TRVTableItemInfo& table = InsertTable(TRVTableItemInfo::CreateWithSize(1, 1, into), *into);
            // Steps into the only cell of the new table, so the next one is placed inside it.
            // After the loop this is the deepest cell, where the text goes.
            into = table.GetCell(0, 0);
            into->Clear();
        }
        into->AddTextA("deepest", 0, 0);
        // Saving is expected to succeed at 65 too; the limit is checked on reading.
        const std::string bytes = Save(host.doc);
        RVFHost back;
        back.doc.RVFOptions = rvfoSaveBinary;
        EXPECT_EQ(Insert(back.doc, bytes), depth <= 64);
        // A refusal deep inside must undo the outermost table as well, leaving the document empty.
        EXPECT_EQ(back.doc.GetItemCount(), depth <= 64 ? 1 : 0);
        if (depth <= 64) {
            EXPECT_EQ(Save(back.doc), bytes);
        }
    }
}
