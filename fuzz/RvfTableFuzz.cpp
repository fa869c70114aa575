// Fuzz target for the table's RVF record. The first byte holds the switches: bit 0 the rest is a
// whole RVF document for the RVF reader (tables nested in cells included); otherwise it is one
// table record for the table's line reader: the lines after the header, ended by line feeds, and
// with bit 1 in the binary form, where the lines end at the line "1" and the rest is the body's
// 32-bit length and bytes. Bit 2 ignores unknown picture formats. A record or document that is
// accepted must leave every table's grid sound, and the record the writer then writes of each
// table must be read back and written again to the same bytes, in both body forms; the whole
// document written must read back with the same text.
#include "fuzz/FuzzDocument.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/table/RVTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& bytes)
{
    std::fprintf(stderr, "%s:\n%s\n", what, bytes.c_str());
    __builtin_trap();
}

// Every table of the document and of its cells has a sound grid.
void CheckTables(TCustomRVData& doc, int depth = 0)
{
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i));
        if (!table)
            continue;
        std::string fault;
        if (!table->CellGrid->CheckInvariants(&fault) || depth > 64)
            Fail(fault.empty() ? "tables nested too deeply" : fault.c_str(), "");
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColCount(); ++c)
                if (TRVTableCellData* cell = table->GetCell(r, c))
                    CheckTables(*cell, depth + 1);
    }
}

bool Load(FuzzDocument& doc, const std::string& bytes)
{
    TRVMemoryStream stream;
    stream.WriteString(bytes);
    stream.SetPosition(0);
    int index = doc.GetItemCount();
    return doc.InsertRVFFromStream(stream, index);
}

// Reads one record into a new table with the table's line reader.
bool ReadRecord(TRVTableItemInfo& table, FuzzDocument& doc, const std::vector<std::string>& lines, int readMode);

// The record of one table: the lines after its header, as the writer wrote them.
std::vector<std::string> RecordLines(TRVTableItemInfo& table, FuzzDocument& doc, bool binary)
{
    doc.Options = binary ? rvfoSaveBinary : 0;
    TRVMemoryStream stream;
    table.SaveRVF(stream, doc, -1, 0, "", false);
    const std::string bytes(stream.Bytes());
    // The header's second number counts the lines after it; the last is the body.
    const std::size_t headerEnd = bytes.find("\r\n");
    const int count = std::atoi(bytes.c_str() + bytes.find(' ') + 1);
    std::vector<std::string> lines;
    std::size_t pos = headerEnd + 2;
    for (int i = 0; i + 1 < count; ++i) {
        const std::size_t end = bytes.find("\r\n", pos);
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    lines.push_back(binary ? bytes.substr(pos + 4) : bytes.substr(pos, bytes.size() - 2 - pos));
    return lines;
}

// Each table of the document, written, read back and written again, gives the same record.
void WrittenTwiceTheSame(FuzzDocument& doc, bool binary)
{
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i));
        if (!table)
            continue;
        const std::vector<std::string> first = RecordLines(*table, doc, binary);
        TRVTableItemInfo copy(&doc);
        if (!ReadRecord(copy, doc, first, binary ? rvfrmBinary : rvfrmHex))
            Fail("the reader refused the record the writer wrote", first.back());
        if (RecordLines(copy, doc, binary) != first)
            Fail("a record read back is written differently", first.back());
    }
}

// Reads one record into a new table with the table's line reader.
bool ReadRecord(TRVTableItemInfo& table, FuzzDocument& doc, const std::vector<std::string>& lines, int readMode)
{
    std::string name;
    TRVFReadLineState state;
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        state.ReadState = 1;
        if (!table.ReadRVFLine(lines[i], &doc, readMode, i, count, name, state))
            return false;
        if (i + 1 < count && readMode == rvfrmBinary && (i + 1 == count - 1) != (state.NextLineMode == 1))
            Fail("the binary body was not announced on the line before it", lines[i]);
        state.NextLineMode = 0;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    RegisterTableItemKind();
    const unsigned switches = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    FuzzDocument doc;
    doc.Flags = 0;
    doc.Options = (switches & 4) ? rvfoIgnoreUnknownPicFmt : 0;
    if (switches & 1) {
        if (!Load(doc, input))
            return 0;
        CheckTables(doc);
    } else {
        const bool binary = switches & 2;
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < input.size()) {
            std::size_t end = input.find('\n', pos);
            std::string line = input.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? input.size() : end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            if (binary && line == "1" && lines.size() >= 2) {
                // The body: a 32-bit length and that many bytes.
                if (input.size() - pos < 4)
                    return 0;
                std::uint32_t length = 0;
                for (int i = 3; i >= 0; --i)
                    length = (length << 8) | static_cast<unsigned char>(input[pos + i]);
                if (length > input.size() - pos - 4)
                    return 0;
                lines.push_back(input.substr(pos + 4, length));
                break;
            }
        }
        if (lines.size() > 64)
            return 0;
        auto table = std::make_unique<TRVTableItemInfo>(&doc);
        if (!ReadRecord(*table, doc, lines, binary ? rvfrmBinary : rvfrmHex))
            return 0;
        std::string fault;
        if (!table->CellGrid->CheckInvariants(&fault))
            Fail(fault.c_str(), input);
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColCount(); ++c)
                if (TRVTableCellData* cell = table->GetCell(r, c))
                    CheckTables(*cell);
        std::string text = lines.empty() ? std::string() : lines[0];
        table->Inserting(&doc, text, false);
        doc.AddItem(text, std::move(table));
    }
    WrittenTwiceTheSame(doc, false);
    WrittenTwiceTheSame(doc, true);
    RequireRVFReadsBack(doc, false);
    RequireRVFReadsBack(doc, true);
    return 0;
}
