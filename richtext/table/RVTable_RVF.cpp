// The table's RVF record: the component stream of a wrapper whose property T is the table, with
// the cells, row alignments and row page breaks as the table's streamed properties and each cell
// written through a second wrapper whose property C is the cell.
#include "richtext/table/RVTable.h"

#include "platform/ComponentStream.h"
#include "platform/Reflection.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVLayoutInfo.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The wrapper of one cell while it is written or read: its property C is the cell. Does not own
// the cell.
class TD {
public:
    TRVTableCellData* C = nullptr;
};

// The wrapper of one table while it is written or read: its property T is the table (not owned);
// owns its cell wrapper. The reader or writer that makes it owns it.
class TRVTableSW {
public:
    explicit TRVTableSW(TRVTableItemInfo* table)
        : T(table)
    {
    }
    TRVTableItemInfo* T;
    TD CellWrapper;
};

// The range in use while one table is written or read.
class TRVTableStreamSaveInfo {
public:
    TRVTableStreamSaveInfo(TRVTableSW* wrapper, const TRVTableItemInfo& table)
        : Wrapper(wrapper)
        , RowCount(table.RowCount())
        , ColCount(table.ColCount())
    {
    }
    TRVTableSW* Wrapper;
    int StartRow = 0;
    int StartCol = 0;
    int RowCount;
    int ColCount;
    // The printed part being written (nullptr otherwise): its heading rows go first, then its
    // rows, each cell with what the part shows of it.
    const TRVTablePrintPart* Part = nullptr;
    bool SavingPart = false;
    // The heading rows written before a part's rows: those drawn above it.
    int HeadingRows = 0;
    // The cell being written with the page of its printable document that the part shows
    // (nullptr: the cell's whole document is written).
    TCellPtblRVData* PrintedDocument = nullptr;
    int PrintedPage = 1;
    // Only selected cells keep their contents.
    bool SelectionOnly = false;
    // The cell being written without "Data" and "BackgroundImg" (it lies in the saved rectangle
    // but outside the selection).
    const TRVTableCellData* UnsavedCell = nullptr;
};

namespace {

using qv::ComponentReader;
using qv::ComponentWriter;
using qv::EReadError;
using qv::ObjectRef;

// The deepest nesting of tables in cells that a record may hold.
constexpr int MaxTableReadDepth = 64;
// The most grid positions a record may declare, and the most rows (a row costs more than a
// position, and rows covered from above need no bytes of their own).
constexpr std::int64_t MaxGridPositions = std::int64_t(1) << 24;
constexpr std::int32_t MaxGridRows = 1 << 20;

thread_local int t_tableReadDepth = 0;
// Set when a record was refused for lying deeper than MaxTableReadDepth: that failure is not a
// damaged cell to read past but ends the whole read.
thread_local bool t_tooDeep = false;

const qv::ClassInfo* g_wrapperClass = nullptr;
const qv::ClassInfo* g_cellWrapperClass = nullptr;

TRVTableItemInfo& TableOf(void* object) { return *static_cast<TRVTableItemInfo*>(object); }
const TRVTableItemInfo& TableOf(const void* object) { return *static_cast<const TRVTableItemInfo*>(object); }

// The save info of a write, or the whole table when the table is written on its own.
struct SaveRange {
    explicit SaveRange(const TRVTableItemInfo& table)
        : Own(nullptr, table)
        , Info(table.FStreamSaveInfo ? *table.FStreamSaveInfo : Own)
    {
    }
    TRVTableStreamSaveInfo Own;
    const TRVTableStreamSaveInfo& Info;
};

// The rows a write covers: heading rows first for a printed part, then the range's rows.
std::vector<int> SavedRows(const TRVTableStreamSaveInfo& info)
{
    std::vector<int> rows;
    if (info.SavingPart)
        for (int r = 0; r < std::min(info.HeadingRows, info.StartRow); ++r)
            rows.push_back(r);
    for (int r = info.StartRow; r < info.StartRow + info.RowCount; ++r)
        rows.push_back(r);
    return rows;
}

void Warn(TRVTableItemInfo& table, TRVFWarnings warning)
{
    if (TCustomRVData* host = table.CellGrid->HostDocument)
        host->SetRVFLoadWarnings(host->GetRVFLoadWarnings() | warning);
}

// --- pictures: class name and bytes ------------------------------------------------------------

void AppendInt32(std::string& out, std::int32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

std::string PictureBytes(const TRVGraphic& picture)
{
    const std::string name = picture.ClassName();
    const std::string data = picture.SaveToBytes();
    std::string out;
    AppendInt32(out, static_cast<std::int32_t>(name.size()));
    out += name;
    AppendInt32(out, static_cast<std::int32_t>(data.size()));
    out += data;
    return out;
}

// A length field of a binary value; raises when it does not fit the bytes left.
std::string_view TakeCounted(std::string_view& bytes)
{
    if (bytes.size() < 4)
        throw EReadError("Stream read error");
    std::int32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    bytes.remove_prefix(4);
    if (length < 0 || static_cast<std::size_t>(length) > bytes.size())
        throw EReadError("Stream read error");
    const std::string_view part = bytes.substr(0, static_cast<std::size_t>(length));
    bytes.remove_prefix(part.size());
    return part;
}

// The picture of a "BackgroundImg" value, made only through the graphic factory. An unknown class
// is reported as for picture items and refused unless unknown formats are to be ignored; a picture
// that cannot be loaded is left out with a warning. nullptr when there is no picture to take.
std::unique_ptr<TRVGraphic> ReadPicture(TRVTableItemInfo& table, const std::string& value)
{
    std::string_view bytes(value);
    if (bytes.empty())
        return nullptr;
    const std::string className(TakeCounted(bytes));
    const std::string_view data = TakeCounted(bytes);
    std::unique_ptr<TRVGraphic> picture = RVCreateGraphic(className);
    if (!picture) {
        Warn(table, rvfwUnknownPicFmt);
        TCustomRVData* host = table.CellGrid->HostDocument;
        if (!host || !(host->GetRVFOptions() & rvfoIgnoreUnknownPicFmt))
            throw EReadError("Unknown picture format");
        return nullptr;
    }
    try {
        picture->LoadFromBytes(data);
    } catch (const std::exception&) {
        Warn(table, rvfwInvalidPicture);
        return nullptr;
    }
    return picture;
}

// --- the cells ("C") ---------------------------------------------------------------------------

void WriteCells(ComponentWriter& writer, const TRVTableItemInfo& constTable)
{
    auto& table = const_cast<TRVTableItemInfo&>(constTable);
    SaveRange range(table);
    const TRVTableStreamSaveInfo& info = range.Info;
    ++table.FInternalOperationCount;
    struct Leave {
        TRVTableItemInfo& Table;
        ~Leave() { --Table.FInternalOperationCount; }
    } leave{table};
    const std::vector<int> rows = SavedRows(info);
    const int headingRows = static_cast<int>(rows.size()) - info.RowCount;
    writer.WriteInteger(static_cast<std::int64_t>(rows.size()));
    if (rows.empty())
        return;
    writer.WriteInteger(info.ColCount);
    writer.WriteListBegin();
    TD ownWrapper;
    TD& wrapper = info.Wrapper ? info.Wrapper->CellWrapper : ownWrapper;
    TRVTableRows& grid = *table.CellGrid;
    const int endRow = info.StartRow + info.RowCount;
    const int endCol = info.StartCol + info.ColCount;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        const bool heading = static_cast<int>(i) < headingRows;
        const bool firstOfRange = row == info.StartRow && !heading;
        const TRVTableCellData* writtenFromRow = nullptr;
        for (int col = info.StartCol; col < endCol; ++col) {
            TRVTableCellData* cell = grid.GetRow(row)->GetCell(col);
            int mainRow = row, mainCol = col;
            if (!cell) {
                if (heading)
                    continue;
                TRVTableCellData* covering = grid.GetMainCellChecked(row, col, mainRow, mainCol);
                const bool inside = mainRow >= info.StartRow && mainRow < endRow && mainCol >= info.StartCol
                    && mainCol < endCol;
                if (info.SavingPart) {
                    // A cell that started above the part, at its left column of the part's first row.
                    if (!firstOfRange || mainCol != col)
                        continue;
                } else if (inside || covering == writtenFromRow || !(firstOfRange || col == info.StartCol))
                    continue;
                cell = covering;
            }
            const int colSpan = std::min(mainCol + cell->ColSpan - col, endCol - col);
            const int rowSpan = heading ? std::min(mainRow + cell->RowSpan - row, headingRows - static_cast<int>(i))
                                        : std::min(mainRow + cell->RowSpan - row, endRow - row);
            writer.WriteInteger(colSpan);
            writer.WriteInteger(rowSpan);
            TRVScopedValue<const TRVTableCellData*> unsaved(const_cast<TRVTableStreamSaveInfo&>(info).UnsavedCell,
                info.SelectionOnly && !table.IsCellSelected(mainRow, mainCol) ? cell : nullptr);
            // A part's cell writes the page its printable copy shows there (heading rows whole).
            TCellPtblRVData* printed = nullptr;
            int page = 1;
            if (info.Part && !heading) {
                printed = info.Part->Owner->CellDoc(mainRow, mainCol);
                page = info.Part->CellPage(mainRow, mainCol);
            }
            TRVScopedValue<TCellPtblRVData*> printedDocument(
                const_cast<TRVTableStreamSaveInfo&>(info).PrintedDocument, printed);
            TRVScopedValue<int> printedPage(const_cast<TRVTableStreamSaveInfo&>(info).PrintedPage, page);
            TRVScopedValue<TRVTableCellData*> current(wrapper.C, cell);
            writer.WriteComponent(ObjectRef{&wrapper, g_cellWrapperClass});
            writtenFromRow = cell;
        }
    }
    writer.WriteListEnd();
}

// Reads the cells into a grid of rowCount rows of empty positions: each position not covered by
// a cell read before yields one entry (spans, then the cell's wrapper). Spans must be at least 1,
// lie inside the grid and cover only free positions.
void ReadCells(ComponentReader& reader, TRVTableItemInfo& table)
{
    table.FFormattingInfo.Clear();
    table.Changed();
    table.TableState &= ~rvtsCellsSelected;
    table.FSelStartRow = table.FSelStartCol = -1;
    table.FSelRowOffs = table.FSelColOffs = 0;
    table.FFocusedRow = table.FFocusedCol = table.FActiveRow = table.FActiveCol = -1;
    const std::int32_t rowCount = reader.ReadInteger();
    if (rowCount < 0 || rowCount > MaxGridRows)
        throw EReadError("Invalid number of rows");
    TRVTableRows& grid = *table.CellGrid;
    if (rowCount == 0) {
        grid.Reset(0, 0);
        return;
    }
    const std::int32_t colCount = reader.ReadInteger();
    if (colCount <= 0 || std::int64_t(rowCount) * colCount > MaxGridPositions)
        throw EReadError("Invalid number of columns");
    grid.Reset(rowCount, 0);
    for (int r = 0; r < rowCount; ++r)
        grid.GetRow(r)->InsertEmpty(0, colCount);
    std::vector<bool> covered(static_cast<std::size_t>(rowCount) * colCount, false);
    auto at = [&](int r, int c) { return covered[static_cast<std::size_t>(r) * colCount + c]; };
    TD ownWrapper;
    TD& wrapper = table.FStreamSaveInfo && table.FStreamSaveInfo->Wrapper ? table.FStreamSaveInfo->Wrapper->CellWrapper
                                                                          : ownWrapper;
    reader.ReadListBegin();
    for (int r = 0; r < rowCount; ++r) {
        TRVTableRow* row = grid.GetRow(r);
        for (int c = 0; c < colCount; ++c) {
            if (at(r, c))
                continue;
            if (reader.EndOfList())
                throw EReadError("Wrong end of cells list");
            const std::int32_t colSpan = reader.ReadInteger();
            const std::int32_t rowSpan = reader.ReadInteger();
            if (colSpan < 1 || rowSpan < 1 || colSpan > colCount - c || rowSpan > rowCount - r)
                throw EReadError("Invalid cell span");
            for (int rr = r; rr < r + rowSpan; ++rr)
                for (int cc = c; cc < c + colSpan; ++cc) {
                    if (at(rr, cc))
                        throw EReadError("Invalid cell span");
                    covered[static_cast<std::size_t>(rr) * colCount + cc] = true;
                }
            row->PutCell(c, std::make_unique<TRVTableCellData>(row));
            TRVTableCellData* cell = row->GetCell(c);
            cell->ColSpan = colSpan;
            cell->RowSpan = rowSpan;
            TRVScopedValue<TRVTableCellData*> current(wrapper.C, cell);
            reader.ReadComponent(ObjectRef{&wrapper, g_cellWrapperClass});
            if (cell->GetItemCount() == 0)
                cell->AddTextA("", 0, 0);
        }
    }
    if (!reader.EndOfList())
        throw EReadError("Wrong end of cells list");
    reader.ReadListEnd();
}

// --- row alignments and page breaks ------------------------------------------------------------

template <class Value>
bool AnyRow(const TRVTableItemInfo& table, Value value)
{
    SaveRange range(table);
    for (int r : SavedRows(range.Info))
        if (value(*table.CellGrid->GetRow(r)))
            return true;
    return false;
}

template <class Write>
void WriteRows(ComponentWriter& writer, const TRVTableItemInfo& table, Write write)
{
    SaveRange range(table);
    writer.WriteListBegin();
    for (int r : SavedRows(range.Info))
        write(*table.CellGrid->GetRow(r));
    writer.WriteListEnd();
}

template <class Read>
void ReadRows(ComponentReader& reader, TRVTableItemInfo& table, Read read)
{
    reader.ReadListBegin();
    for (int r = 0; r < table.RowCount(); ++r) {
        if (reader.EndOfList())
            throw EReadError("Wrong number of rows");
        read(*table.CellGrid->GetRow(r));
    }
    if (!reader.EndOfList())
        throw EReadError("Wrong number of rows");
    reader.ReadListEnd();
}

// --- cell content ------------------------------------------------------------------------------

bool CellUnsaved(const TRVTableCellData& cell)
{
    const TRVTableItemInfo* table = cell.GetTable();
    return table && table->FStreamSaveInfo && table->FStreamSaveInfo->UnsavedCell == &cell;
}

TRVTableCellData& CellOf(void* object) { return *static_cast<TRVTableCellData*>(object); }
TRVTableCellData& CellOf(const void* object)
{
    return *static_cast<TRVTableCellData*>(const_cast<void*>(object));
}

void WriteCellData(ComponentWriter& writer, TRVTableCellData& cell)
{
    TRVBytesStream stream;
    const TRVTableItemInfo* table = cell.GetTable();
    const TRVTableStreamSaveInfo* info = table ? table->FStreamSaveInfo : nullptr;
    if (info && info->PrintedDocument) {
        // What the printed part shows of the cell: a length, then that page of its printable
        // copy (nothing for page 0).
        stream.WriteInt32(0);
        if (info->PrintedPage > 0) {
            TRVLayoutInfo layout;
            if (!info->PrintedDocument->SavePageAsRVF(stream, info->PrintedPage, qv::clNone, nullptr, &layout))
                throw EZozaRizaError("The cell could not be written");
        }
        const std::int64_t end = stream.GetPosition();
        stream.SetPosition(0);
        stream.WriteInt32(static_cast<std::int32_t>(end - 4));
        stream.SetPosition(end);
    } else if (!cell.SaveSubDocRVFToStream(stream)) {
        throw EZozaRizaError("The cell could not be written");
    }
    writer.WriteBinary(stream.Bytes());
}

// A cell whose document cannot be read whole keeps what was read of it, and the table reads on:
// one damaged cell does not lose the document. A length beyond the value still fails the record.
void ReadCellData(ComponentReader& reader, TRVTableCellData& cell)
{
    TRVBytesStream stream(reader.ReadBinary());
    if (!cell.LoadSubDocRVFFromStream(stream) && t_tooDeep)
        throw EReadError("Tables are nested too deeply");
}

// --- the record's body -------------------------------------------------------------------------

// Gives the table a save info and a wrapper for one write or read, and restores the previous
// ones afterwards (a nested table inside a cell has its own).
class StreamScope {
public:
    explicit StreamScope(TRVTableItemInfo& table)
        : m_table(table)
        , m_wrapper(&table)
        , m_info(&m_wrapper, table)
        , m_previous(table.FStreamSaveInfo)
    {
        table.FStreamSaveInfo = &m_info;
    }
    ~StreamScope() { m_table.FStreamSaveInfo = m_previous; }
    StreamScope(const StreamScope&) = delete;
    StreamScope& operator=(const StreamScope&) = delete;

    TRVTableStreamSaveInfo& Info() { return m_info; }
    ObjectRef Wrapper() { return ObjectRef{&m_wrapper, g_wrapperClass}; }

private:
    TRVTableItemInfo& m_table;
    TRVTableSW m_wrapper;
    TRVTableStreamSaveInfo m_info;
    TRVTableStreamSaveInfo* m_previous;
};

} // namespace

void DefineTableStreamProperties(qv::ClassInfo& table, qv::ClassInfo& cell)
{
    namespace R = qv::Reflection;
    using qv::DefinedPropertyInfo;
    table.DefineProperty(DefinedPropertyInfo{"BackgroundImg",
        [](ComponentReader& reader, void* object) {
            TRVTableItemInfo& t = TableOf(object);
            if (std::unique_ptr<TRVGraphic> picture = ReadPicture(t, reader.ReadBinary()))
                t.SetBackgroundImage(picture.get());
        },
        [](ComponentWriter& writer, const void* object) {
            writer.WriteBinary(PictureBytes(*TableOf(object).GetBackgroundImage()));
        },
        [](const void* object) {
            const TRVGraphic* picture = TableOf(object).GetBackgroundImage();
            return picture && !picture->Empty();
        }});
    table.DefineProperty(DefinedPropertyInfo{"C",
        [](ComponentReader& reader, void* object) { ReadCells(reader, TableOf(object)); },
        [](ComponentWriter& writer, const void* object) { WriteCells(writer, TableOf(object)); }, nullptr});
    table.DefineProperty(DefinedPropertyInfo{"RowVAlign",
        [](ComponentReader& reader, void* object) {
            ReadRows(reader, TableOf(object), [&reader](TRVTableRow& row) {
                const std::int32_t value = reader.ReadInteger();
                if (value < rvcTop || value > rvcVDefault)
                    throw EReadError("Invalid row alignment");
                row.VAlign = static_cast<TRVCellVAlign>(value);
            });
        },
        [](ComponentWriter& writer, const void* object) {
            WriteRows(writer, TableOf(object), [&writer](const TRVTableRow& row) { writer.WriteInteger(row.VAlign); });
        },
        [](const void* object) {
            return AnyRow(TableOf(object), [](const TRVTableRow& row) { return row.VAlign != rvcTop; });
        }});
    table.DefineProperty(DefinedPropertyInfo{"RowPageBreakBefore",
        [](ComponentReader& reader, void* object) {
            ReadRows(reader, TableOf(object), [&reader](TRVTableRow& row) { row.PageBreakBefore = reader.ReadBoolean(); });
        },
        [](ComponentWriter& writer, const void* object) {
            WriteRows(writer, TableOf(object),
                [&writer](const TRVTableRow& row) { writer.WriteBoolean(row.PageBreakBefore); });
        },
        [](const void* object) {
            return AnyRow(TableOf(object), [](const TRVTableRow& row) { return row.PageBreakBefore; });
        }});

    cell.DefineProperty(DefinedPropertyInfo{"Data",
        [](ComponentReader& reader, void* object) { ReadCellData(reader, CellOf(object)); },
        [](ComponentWriter& writer, const void* object) { WriteCellData(writer, CellOf(object)); },
        [](const void* object) {
            TRVTableCellData& c = CellOf(object);
            return c.HasData(true) && !CellUnsaved(c);
        }});
    cell.DefineProperty(DefinedPropertyInfo{"BackgroundImg",
        [](ComponentReader& reader, void* object) {
            TRVTableCellData& c = CellOf(object);
            TRVTableItemInfo* t = c.GetTable();
            if (!t) {
                reader.SkipValue();
                return;
            }
            if (std::unique_ptr<TRVGraphic> picture = ReadPicture(*t, reader.ReadBinary()))
                c.AssignBackgroundImage(std::move(picture));
        },
        [](ComponentWriter& writer, const void* object) {
            writer.WriteBinary(PictureBytes(*CellOf(object).GetBackgroundImage()));
        },
        [](const void* object) {
            const TRVTableCellData& c = CellOf(object);
            const TRVGraphic* picture = c.GetBackgroundImage();
            return picture && !picture->Empty() && !CellUnsaved(c);
        }});

    qv::ClassInfo& cellWrapper = R::RegisterClass("TD", nullptr);
    qv::PropertyInfo c;
    c.Name = "C";
    c.Kind = qv::PropKind::Object;
    c.TypeName = cell.Name();
    c.GetObject = [&cell](const void* object) { return ObjectRef{static_cast<const TD*>(object)->C, &cell}; };
    cellWrapper.AddProperty(std::move(c));
    qv::ClassInfo& wrapper = R::RegisterClass("TRVTableSW", nullptr);
    qv::PropertyInfo t;
    t.Name = "T";
    t.Kind = qv::PropKind::Object;
    t.TypeName = table.Name();
    t.GetObject = [&table](const void* object) { return ObjectRef{static_cast<const TRVTableSW*>(object)->T, &table}; };
    wrapper.AddProperty(std::move(t));
    g_wrapperClass = &wrapper;
    g_cellWrapperClass = &cellWrapper;
}

// --- the record --------------------------------------------------------------------------------

int TRVTableItemInfo::GetRVFExtraPropertyCount() const
{
    return TRVFullLineItemInfo::GetRVFExtraPropertyCount() + (BackgroundFileName.empty() ? 0 : 1);
}

void TRVTableItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    TRVFullLineItemInfo::SaveRVFExtraProperties(stream);
    if (!BackgroundFileName.empty())
        RVFWriteExtraStrProperty(stream, rvespImageFileName, BackgroundFileName);
}

namespace {

// The component stream of the scope's range.
std::string TableBody(StreamScope& scope)
{
    std::string body;
    ComponentWriter writer(body);
    writer.WriteRootComponent(scope.Wrapper());
    return body;
}

} // namespace

void TRVTableItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    StreamScope scope(*this);
    WriteRVFRecord(stream, rvData, paraNo, name, forceSameAsPrev, TableBody(scope));
}

void TRVTableItemInfo::SaveRVFPart(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo,
    const std::string& name, const TRVMultiDrawItemPart* part, bool forceSameAsPrev)
{
    auto* printed = dynamic_cast<const TRVTablePrintPart*>(part);
    if (!printed || printed->RowNumbers.Count() < 2 || printed->Owner->Table != this
        || printed->FirstRow() >= RowCount()) {
        SaveRVF(stream, rvData, itemNo, paraNo, name, forceSameAsPrev);
        return;
    }
    StreamScope scope(*this);
    TRVTableStreamSaveInfo& info = scope.Info();
    info.Part = printed;
    info.SavingPart = true;
    info.HeadingRows = printed->Owner->HeadingRows;
    info.StartRow = printed->FirstRow();
    info.RowCount = std::clamp(printed->RowNumbers.Count() - 1, 0, RowCount() - info.StartRow);
    WriteRVFRecord(stream, rvData, paraNo, name, forceSameAsPrev, TableBody(scope));
}

void TRVTableItemInfo::SaveRVFSelection(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo)
{
    StreamScope scope(*this);
    TRVTableStreamSaveInfo& info = scope.Info();
    info.SelectionOnly = true;
    int top, left, cols, rows;
    if (GetSelectionRect(false, top, left, cols, rows)) {
        info.StartRow = top;
        info.StartCol = left;
        info.RowCount = rows;
        info.ColCount = cols;
    }
    if (itemNo < 0)
        itemNo = rvData.GetItemNo(this);
    const std::string name = itemNo >= 0 ? rvData.GetItemTextRaw(itemNo) : std::string();
    WriteRVFRecord(stream, rvData, paraNo, name, false, TableBody(scope));
}

void TRVTableItemInfo::WriteRVFRecord(TStream& stream, TCustomRVData& rvData, int paraNo, const std::string& name,
    bool forceSameAsPrev, const std::string& body)
{
    const bool binary = rvData.GetRVFOptions() & rvfoSaveBinary;
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + 3, paraNo, forceSameAsPrev,
        binary ? rvfrmBinary : rvfrmHex);
    RVFWriteStringLine(stream, name);
    SaveRVFExtraProperties(stream);
    RVFWriteLine(stream, "1");
    if (binary) {
        stream.WriteInt32(static_cast<std::int32_t>(body.size()));
        stream.WriteString(body);
    } else
        RVFWriteLine(stream, RVFStringToHex(body));
}

bool TRVTableItemInfo::ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo,
    int lineCount, std::string& name, TRVFReadLineState& state)
{
    (void)rvData;
    if (readMode != rvfrmHex && readMode != rvfrmBinary)
        return false;
    // Name, extra properties, "1" and the body: at least three lines.
    if (lineCount < 3)
        return false;
    if (lineNo == 0) {
        name = RVFDecodeLineBreaks(line);
        return true;
    }
    if (lineNo == lineCount - 2) {
        if (readMode == rvfrmBinary)
            state.NextLineMode = 1;
        return true;
    }
    if (lineNo != lineCount - 1) {
        ReadRVFExtraProperty(line);
        return true;
    }
    std::string bytes = line;
    if (readMode == rvfrmHex) {
        if (line.size() % 2)
            return false;
        bytes = RVFHexToString(line);
        if (bytes.size() * 2 != line.size())
            return false;
    }
    if (t_tableReadDepth >= MaxTableReadDepth) {
        t_tooDeep = true;
        return false;
    }
    if (t_tableReadDepth == 0)
        t_tooDeep = false;
    ++t_tableReadDepth;
    struct DepthExit {
        ~DepthExit() { --t_tableReadDepth; }
    } depthExit;
    try {
        StreamScope scope(*this);
        ComponentReader reader(bytes);
        reader.ReadRootComponent(scope.Wrapper());
    } catch (const std::exception&) {
        return false;
    }
    state.ReadState = 2;
    return true;
}
