// Writes the seeds of RvfTableFuzz with our own writer: table records (the lines after the
// header, hexadecimal and binary) and whole documents holding tables, with merged cells, a nested
// table, row lists, backgrounds and cell properties. Run from the repository root (see
// fuzz/README.md).
#include "fuzz/FuzzDocument.h"

#include "richtext/table/RVTable.h"

#include <fstream>
#include <string>

namespace {

void Put(const std::string& name, char switches, std::string_view bytes)
{
    std::ofstream out("fuzz/corpus/RvfTableFuzz/" + name, std::ios::binary);
    out << switches << bytes;
}

// The reference is taken while table still owns the item. The move passes on ownership and leaves
// the item where it is, so callers can go on changing the table inside the document for as long as
// the document keeps it.
TRVTableItemInfo& Add(TCustomRVData& into, std::unique_ptr<TRVTableItemInfo> table)
{
    TRVTableItemInfo& ref = *table;
    std::string text;
    table->Inserting(&into, text, false);
    into.AddItem(text, std::move(table));
    return ref;
}

void Text(TRVTableCellData& cell, const std::string& text)
{
    cell.Clear();
    cell.AddTextA(text, 0, 0);
}

// Kind 0 is a bare table of one cell with no text after it. Kind 1 has merged cells and
// properties, and kind 2 adds pictures and a nested table to all of that.
void Build(FuzzDocument& doc, int kind)
{
    doc.AddText("before", 0, 0);
    if (kind == 0) {
        Add(doc, TRVTableItemInfo::CreateWithSize(1, 1, &doc));
        return;
    }
    auto made = TRVTableItemInfo::CreateWithSize(3, 3, &doc);
    // The last two numbers are columns, then rows: this joins (0,0) with (0,1), and the next call
    // joins (1,2) with (2,2). The cells fetched below are either the top left one of a merge or
    // outside both.
    made->CellGrid->MergeCells(0, 0, 2, 1, true, false);
    made->CellGrid->MergeCells(1, 2, 1, 2, true, false);
    TRVTableItemInfo& table = Add(doc, std::move(made));
    Text(*table.GetCell(0, 0), "wide");
    Text(*table.GetCell(1, 2), "tall");
    table.SetBestWidth(-60);
    table.SetCellPadding(4);
    table.BorderWidth = 1;
    table.BackgroundFileName = "back.bmp";
    table.CellGrid->GetRow(1)->VAlign = rvcMiddle;
    table.CellGrid->GetRow(2)->PageBreakBefore = true;
    TRVTableCellData* cell = table.GetCell(2, 0);
    cell->SetColor(qv::clYellow);
    cell->VisibleBorders.Top = false;
    cell->Hint = "hint";
    if (kind == 2) {
        TRVBitmapGraphic picture(qv::Bitmap(2, 2));
        cell->SetBackgroundImage(&picture);
        cell->SetBackgroundStyle(rvbsCentered);
        table.SetBackgroundImage(&picture);
        TRVTableCellData* outer = table.GetCell(1, 1);
        // The inner table is created for the cell that will hold it, and is merged and filled
        // before Add takes it over.
        auto inner = TRVTableItemInfo::CreateWithSize(2, 2, outer);
        inner->CellGrid->MergeCells(0, 0, 1, 2, true, false);
        Text(*inner->GetCell(0, 0), "inner");
        Add(*outer, std::move(inner));
    }
    doc.AddText("after", 0, 0);
}

// The record of the document's table: the lines after its header.
std::string TableRecord(const std::string& document)
{
    // The first "-60 " is taken as the start of the table's header line, so no text before the
    // table may contain it. If it were not found, both searches would give npos, and npos + 1 is
    // 0: the whole document would come back.
    const size_t header = document.find("-60 ");
    return document.substr(document.find('\n', header) + 1);
}

} // namespace

int main()
{
    RegisterTableItemKind();
    const char* names[] = {"plain", "merged", "nested"};
    for (int kind = 0; kind < 3; ++kind)
        for (TRVFOptions options : {TRVFOptions(0), rvfoSaveBinary}) {
            FuzzDocument doc;
            doc.Flags = 0;
            doc.Options = options;
            Build(doc, kind);
            TRVMemoryStream stream;
            doc.SaveRVFToStream(stream, false, qv::clNone, nullptr, nullptr);
            const std::string bytes(stream.Bytes());
            const std::string suffix = std::string(names[kind]) + (options ? "-binary" : "-hex");
            Put("document-" + suffix, 1, bytes);
            // The record up to the document's next record.
            std::string record = TableRecord(bytes);
            // The hexadecimal body is the single line after the line "1". The 5 skips the
            // "\r\n1\r\n" that was found, and the 2 keeps the line end of the body.
            if (!options)
                record = record.substr(0, record.find("\r\n", record.find("\r\n1\r\n") + 5) + 2);
            else {
                // A binary body may contain line ends, so its end comes from the four-byte length
                // before it, low byte first: 2C 01 00 00 is 300, and the record ends at body +
                // 304. The casts to unsigned char keep bytes from 0x80 up from turning negative.
                const size_t body = record.find("\r\n1\r\n") + 5;
                const std::uint32_t length = static_cast<unsigned char>(record[body])
                    | static_cast<unsigned char>(record[body + 1]) << 8 | static_cast<unsigned char>(record[body + 2]) << 16
                    | static_cast<std::uint32_t>(static_cast<unsigned char>(record[body + 3])) << 24;
                record = record.substr(0, body + 4 + length);
            }
            Put("record-" + suffix, options ? 2 : 0, record);
        }
    return 0;
}
