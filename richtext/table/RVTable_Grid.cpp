// Rows and the cell grid: the covering cell of a position, the column and row questions of the
// layout, the elementary changes with their inverse halves, and merging. Every change keeps the
// positions that rows and cells remember current.
#include "richtext/table/RVTable.h"

#include "richtext/core/RVClasses.h"

#include <algorithm>

// --- rows ----------------------------------------------------------------------------------------

TRVTableRow::TRVTableRow(int colCount, TRVTableRows* rows)
    : CellGrid(rows)
{
    SetCapacity(colCount);
    InsertRun(0, colCount, [this](int) { return std::make_unique<TRVTableCellData>(this); });
    Renumber(0);
}

// The cells are freed while the row is whole, since a cell asks its row for its table as it goes.
TRVTableRow::~TRVTableRow() { Clear(); }

TCustomRVData* TRVTableRow::GetMainDocument() const { return CellGrid ? CellGrid->HostDocument : nullptr; }

// A row that belongs to no grid, or was taken out with m_index set to -1, answers -1. Otherwise
// the grid replays its recorded changes to bring the remembered number up to date.
int TRVTableRow::GetIndex() const { return CellGrid && m_index >= 0 ? CellGrid->IndexOf(*this) : -1; }

// Covered positions hold null and are skipped. Columns before from keep their numbers, so callers
// pass the first column that changed.
void TRVTableRow::Renumber(int from)
{
    for (int c = std::max(from, 0); c < Count(); ++c)
        if (auto* cell = static_cast<TRVTableCellData*>(m_items[c].get()))
            cell->SetRowRef(this, c);
}

TRVTableCellData* TRVTableRow::AddCell() { return InsertCell(Count()); }

TRVTableCellData* TRVTableRow::InsertCell(int index)
{
    InsertRun(index, 1, [this](int) { return std::make_unique<TRVTableCellData>(this); });
    Renumber(index);
    return GetCell(index);
}

// Null entries stand for positions covered by a merged cell. The cells behind them move right and
// have to learn their new column.
void TRVTableRow::InsertEmpty(int index, int count)
{
    InsertRun(index, count, [](int) { return std::unique_ptr<TRVItemFormattedData>(); });
    Renumber(index);
}

void TRVTableRow::InsertCellObject(int index, std::unique_ptr<TRVTableCellData> cell)
{
    InsertRun(index, 1, [&cell](int) { return std::unique_ptr<TRVItemFormattedData>(std::move(cell)); });
    Renumber(index);
}

TRVTableCellData* TRVTableRow::GetCell(int index) const { return static_cast<TRVTableCellData*>(Get(index)); }

// Hands the former cell to the caller; a caller that drops the result destroys that cell with its
// contents. Passing null leaves the position covered.
std::unique_ptr<TRVTableCellData> TRVTableRow::PutCell(int index, std::unique_ptr<TRVTableCellData> cell)
{
    if (cell)
        cell->SetRowRef(this, index);
    std::unique_ptr<TRVItemFormattedData> old = Exchange(index, std::move(cell));
    return std::unique_ptr<TRVTableCellData>(static_cast<TRVTableCellData*>(old.release()));
}

std::vector<std::unique_ptr<TRVTableCellData>> TRVTableRow::RemoveCells(int index, int count)
{
    std::vector<std::unique_ptr<TRVTableCellData>> cells;
    for (auto& data : RemoveRun(index, count))
        cells.emplace_back(static_cast<TRVTableCellData*>(data.release()));
    Renumber(index);
    return cells;
}

void TRVTableRow::InsertCells(int index, std::vector<std::unique_ptr<TRVTableCellData>> cells)
{
    InsertRun(index, static_cast<int>(cells.size()),
        [&cells](int i) { return std::unique_ptr<TRVItemFormattedData>(std::move(cells[i])); });
    Renumber(index);
}

int TRVTableRow::GetBestHeight() const
{
    int best = 0;
    for (int c = 0; c < Count(); ++c)
        if (TRVTableCellData* cell = GetCell(c); cell && cell->RowSpan <= 1)
            best = std::max(best, cell->BestHeight);
    return best;
}

int TRVTableRow::GetHeight(bool ignoreContent) const
{
    int height = 0;
    for (int c = 0; c < Count(); ++c)
        if (TRVTableCellData* cell = GetCell(c); cell && cell->RowSpan <= 1)
            height = std::max(height, cell->GetRequiredHeight(ignoreContent));
    // If no cell asks for a height the row gets 10, so that it does not collapse to nothing.
    return height == 0 ? 10 : height;
}

// With spanTop 2 and spanRows 3 the last row is 4: in row 3 a cell of RowSpan 2 ends at 3 + 2 - 1
// = 4 and counts, while one of RowSpan 3 ends at 5 and does not.
bool TRVTableRow::HasCellEndingWithin(int rowIndex, int spanTop, int spanRows) const
{
    if (rowIndex < spanTop)
        return false;
    for (int c = 0; c < Count(); ++c)
        if (TRVTableCellData* cell = GetCell(c); cell && rowIndex + cell->RowSpan - 1 <= spanTop + spanRows - 1)
            return true;
    return false;
}

// --- the layout record -------------------------------------------------------------------------------

TRVTableItemFormattingInfo::TRVTableItemFormattingInfo(bool withRows)
{
    if (withRows)
        Rows = std::make_unique<TRVList<TCustomRVFormattedData>>();
}

TRVTableItemFormattingInfo::~TRVTableItemFormattingInfo() = default;

void TRVTableItemFormattingInfo::Clear()
{
    ColWidths.Clear();
    RowHeights.Clear();
    ColStarts.Clear();
    RowStarts.Clear();
}

// --- the grid ------------------------------------------------------------------------------------------

TRVTableRows::TRVTableRows(int rowCount, int colCount, TCustomRVData* mainRVData, TRVTableItemInfo* table)
    : HostDocument(mainRVData)
    , OwnerTable(table)
{
    Reset(rowCount, colCount);
}

TRVTableRows::~TRVTableRows() = default;

// Starts the record of steps afresh. m_stepsFrom grows by the number of dropped steps, so the
// older stamp of a row outside the grid falls below it, and IndexOf does not try to replay steps
// that are gone.
void TRVTableRows::NumberAll() const
{
    m_stepsFrom += m_steps.size();
    m_steps.clear();
    for (int r = 0; r < Count(); ++r) {
        m_rows[r]->m_index = r;
        m_rows[r]->m_indexAt = m_stepsFrom;
    }
}

// Has to run after m_rows has changed, since it touches the new rows at their places. delta is
// positive for an insertion and negative for a removal, when the loop below does not run.
void TRVTableRows::Moved(int index, int delta)
{
    m_steps.push_back({index, delta});
    // The rows that came are numbered at once, the rows after the place when they are asked.
    const std::uint64_t now = m_stepsFrom + m_steps.size();
    for (int r = index; r < index + delta; ++r) {
        m_rows[r]->m_index = r;
        m_rows[r]->m_indexAt = now;
    }
    // Bounds both the memory the steps take and the time IndexOf may need to replay them.
    if (m_steps.size() > 256)
        NumberAll();
}

// A row remembers a number and the step at which it was right. The later steps are applied to it:
// a row at 5 becomes 7 after two rows come in at 3, and 6 after row 0 is removed.
int TRVTableRows::IndexOf(const TRVTableRow& row) const
{
    const std::uint64_t now = m_stepsFrom + m_steps.size();
    int index = row.m_index;
    if (row.m_indexAt >= m_stepsFrom && row.m_indexAt <= now) {
        // A row inside a removed run is in the grid again only with a number made after that.
        for (std::uint64_t at = row.m_indexAt; at < now; ++at) {
            const IndexStep& step = m_steps[at - m_stepsFrom];
            // For a removal Delta is negative, so Index - Delta is the first row behind the run:
            // with Index 2 and Delta -2 the rows from 4 on move up by 2.
            if (step.Delta > 0 ? index >= step.Index : index >= step.Index - step.Delta)
                index += step.Delta;
        }
        row.m_index = index;
        row.m_indexAt = now;
        // The number counts only if this very row stands there; otherwise the whole grid is
        // numbered again.
        if (index >= 0 && index < Count() && m_rows[index].get() == &row)
            return index;
    }
    // Not numbered through this grid's steps: every row is numbered again.
    NumberAll();
    // A row that is not in the grid kept its old number through NumberAll, so the identity test
    // fails and the answer is -1.
    return row.m_index >= 0 && row.m_index < Count() && m_rows[row.m_index].get() == &row ? row.m_index : -1;
}

void TRVTableRows::Reset(int rowCount, int colCount)
{
    m_rows.clear();
    m_rows.reserve(std::max(rowCount, 0));
    for (int r = 0; r < rowCount; ++r)
        m_rows.push_back(std::make_unique<TRVTableRow>(colCount, this));
    NumberAll();
}

// An index outside the grid raises the list error. Other methods here use that as a range check,
// calling GetRow and ignoring the result.
TRVTableRow* TRVTableRows::GetRow(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    return m_rows[index].get();
}

TRVTableRow* TRVTableRows::AddRow(int colCount) { return InsertRow(Count(), colCount); }

TRVTableRow* TRVTableRows::InsertRow(int index, int colCount)
{
    InsertRowObject(index, std::make_unique<TRVTableRow>(colCount, this));
    return m_rows[index].get();
}

void TRVTableRows::InsertRowObject(int index, std::unique_ptr<TRVTableRow> row)
{
    if (index < 0 || index > Count())
        EListError::IndexError(index);
    row->CellGrid = this;
    row->Renumber(0);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    Moved(index, 1);
    // A row made elsewhere may hold anything: the table is laid out whole.
    if (OwnerTable)
        OwnerTable->ForgetRowLayout();
}

bool TRVTableRows::IsEmpty() const { return m_rows.empty() || m_rows[0]->Count() == 0; }

int TRVTableRows::GetColCount() const { return m_rows.empty() ? 0 : m_rows[0]->Count(); }

std::unique_ptr<TRVTableCellData> TRVTableRows::NewCell(TRVTableRow* row)
{
    return std::make_unique<TRVTableCellData>(row);
}

// Gives the cell that covers the position, and where that cell stands. Outside the grid it gives
// null, with -1 for both numbers.
TRVTableCellData* TRVTableRows::GetMainCell(int row, int col, int& mainRow, int& mainCol) const
{
    mainRow = row;
    mainCol = col;
    if (row < 0 || row >= Count() || col < 0 || col >= m_rows[row]->Count()) {
        mainRow = mainCol = -1;
        return nullptr;
    }
    if (TRVTableCellData* cell = m_rows[row]->GetCell(col))
        return cell;
    // Up the rows, each scanned leftwards from the column, until a cell reaches the position. A
    // broken grid ends at row 0 without an answer.
    for (int r = row; r >= 0; --r) {
        const TRVTableRow& line = *m_rows[r];
        int c = std::min(col, line.Count() - 1);
        // The nearest cell to the left is the one candidate in this row, as a farther one would
        // have to span across it. For position 2,2 under a 2 by 2 cell at 1,1, row 2 yields no
        // match, and row 1 stops at column 1, where 1 < 2 holds both ways.
        while (c > 0 && !line.GetCell(c))
            --c;
        if (c >= 0)
            if (TRVTableCellData* cell = line.GetCell(c); cell && col - c < cell->ColSpan && row - r < cell->RowSpan) {
                mainRow = r;
                mainCol = c;
                return cell;
            }
    }
    mainRow = mainCol = -1;
    return nullptr;
}

TRVTableCellData* TRVTableRows::GetMainCellChecked(int row, int col, int& mainRow, int& mainCol) const
{
    TRVTableCellData* cell = GetMainCell(row, col, mainRow, mainCol);
    if (!cell)
        throw EZozaRizaError("Internal error");
    return cell;
}

// --- column questions ------------------------------------------------------------------------------

int TRVTableRows::GetColMinWidth(int col, const TRVScreenAndDevice* sad, qv::Canvas* canvas) const
{
    // Cells spanning several columns do not count, as their width cannot be put down to one
    // column.
    int width = 0;
    for (const auto& row : m_rows)
        if (TRVTableCellData* cell = row->GetCell(col); cell && cell->ColSpan <= 1)
            width = std::max(width, cell->GetMinWidth(sad, canvas));
    return width;
}

// A negative BestWidth is a percentage. One such cell makes the column answer 0 here, and
// GetColPercentWidth deals with it instead.
int TRVTableRows::GetColBestWidth(int col) const
{
    int best = 0;
    for (const auto& row : m_rows)
        if (TRVTableCellData* cell = row->GetCell(col); cell && cell->ColSpan <= 1) {
            if (cell->BestWidth < 0)
                return 0;
            best = std::max(best, cell->BestWidth);
        }
    return best;
}

// At a table width of 600 a BestWidth of -25 gives 150. The product is made in 64 bits because
// width times percentage can exceed an int.
int TRVTableRows::GetColPercentWidth(int col, int tableWidth) const
{
    int best = 0;
    for (const auto& row : m_rows)
        if (TRVTableCellData* cell = row->GetCell(col); cell && cell->ColSpan <= 1 && cell->BestWidth < 0)
            best = std::max(best, static_cast<int>(static_cast<std::int64_t>(tableWidth) * -cell->BestWidth / 100));
    return best;
}

// True when a percentage cell has its right edge at this column. For a cell at column 1 with
// ColSpan 3, columns 1 and 2 do not qualify through it and column 3 does.
bool TRVTableRows::ColEndsPercentCell(int col) const
{
    for (int r = 0; r < Count(); ++r) {
        const TRVTableRow& row = *m_rows[r];
        if (TRVTableCellData* cell = row.GetCell(col)) {
            if (cell->ColSpan <= 1 && cell->BestWidth < 0)
                return true;
            continue;
        }
        int mainRow, mainCol;
        TRVTableCellData* cover = GetMainCell(r, col, mainRow, mainCol);
        if (!cover || cover->BestWidth >= 0)
            continue;
        // A cell of its own in the next column proves the end without a search; otherwise the
        // covering cells of both columns are compared.
        bool last = col == row.Count() - 1 || row.GetCell(col + 1);
        if (!last) {
            int nextRow, nextCol;
            last = GetMainCell(r, col + 1, nextRow, nextCol) != cover;
        }
        if (last)
            return true;
    }
    return false;
}

// Such a column is covered throughout by cells that begin further left, so GetColMinWidth and
// GetColBestWidth both answer 0 for it.
int TRVTableRows::FindColWithoutOwnCells() const
{
    const int cols = GetColCount();
    for (int c = 0; c < cols; ++c) {
        bool own = false;
        for (const auto& row : m_rows)
            if (row->GetCell(c)) {
                own = true;
                break;
            }
        if (!own)
            return c;
    }
    return -1;
}

// Both row bounds are inclusive. Cells within leftCol to rightCol do not count, which lets
// CanMergeCells ask what a row would keep once those columns are merged.
int TRVTableRows::FindRowWithoutOwnCells(int fromRow, int toRow, int leftCol, int rightCol) const
{
    for (int r = std::max(fromRow, 0); r <= toRow && r < Count(); ++r) {
        const TRVTableRow& row = *m_rows[r];
        bool own = false;
        for (int c = 0; c < row.Count() && !own; ++c)
            if ((c < leftCol || c > rightCol) && row.GetCell(c))
                own = true;
        if (!own)
            return r;
    }
    return -1;
}

int TRVTableRows::GetMergedBestWidth(int topRow, int leftCol, int colCount, int rowCount) const
{
    int best = 0;
    for (int r = topRow; r < topRow + rowCount; ++r) {
        int sum = 0;
        const TRVTableRow& row = *GetRow(r);
        for (int c = leftCol; c < leftCol + colCount; ++c) {
            TRVTableCellData* cell = row.GetCell(c);
            if (!cell || cell->BestWidth == 0)
                continue;
            if (cell->BestWidth > 0) {
                // Pixel widths count only while no percentage was seen.
                if (sum >= 0)
                    sum += cell->BestWidth;
            } else {
                // The first percentage throws away the pixels summed so far: widths of 100, -20
                // and -30 give 100, then -20, then -50.
                sum = std::min(sum, 0) + cell->BestWidth;
            }
        }
        // A percentage beats any pixel width; of two percentages the larger, of two pixel
        // widths the larger.
        if (sum < 0)
            best = best < 0 ? std::min(best, sum) : sum;
        else if (best >= 0)
            best = std::max(best, sum);
    }
    return best;
}

// --- elementary changes ---------------------------------------------------------------------------

void TRVTableRows::InsertRows(int index, int count)
{
    if (index < 0 || index > Count())
        EListError::IndexError(index);
    if (count <= 0)
        return;
    // New rows are as wide as the grid and full of own cells. Where a row span crosses the place,
    // the caller has to adjust the span and the entries under it.
    const int cols = GetColCount();
    std::vector<std::unique_ptr<TRVTableRow>> run;
    run.reserve(count);
    // The rows are made before the grid is touched, so a failure while making them leaves it as it
    // was.
    for (int i = 0; i < count; ++i)
        run.push_back(std::make_unique<TRVTableRow>(cols, this));
    m_rows.insert(m_rows.begin() + index, std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    Moved(index, count);
    if (OwnerTable)
        OwnerTable->RowsInserted(index, count);
}

void TRVTableRows::DeleteRows(int index, int count)
{
    if (count <= 0)
        return;
    GetRow(index);
    GetRow(index + count - 1);
    // The owner is told while the rows still stand in the grid under their old numbers.
    if (OwnerTable)
        OwnerTable->RowsRemoving(index, count);
    m_rows.erase(m_rows.begin() + index, m_rows.begin() + index + count);
    Moved(index, -count);
}

// Frees the neighbours with whatever they hold, so it is meant for empty ones. With col 2 and span
// 3, columns 3 and 4 lose their cells. Just one row is changed, so the cell has to be one row
// high.
void TRVTableRows::SpreadOverEmpty(int row, int col, int span)
{
    TRVTableRow& line = *GetRow(row);
    line.GetCell(col + span - 1);
    line.GetCell(col)->ColSpan = span;
    for (int c = col + 1; c < col + span; ++c)
        line.PutCell(c, nullptr);
}

// Undoes SpreadOverEmpty: the freed positions get new cells, not the former ones.
void TRVTableRows::UnspreadToEmpty(int row, int col, int span)
{
    TRVTableRow& line = *GetRow(row);
    line.GetCell(col + span - 1);
    line.GetCell(col)->ColSpan = 1;
    for (int c = col + 1; c < col + span; ++c)
        line.PutCell(c, NewCell(&line));
}

// Changes the number alone. The entries under the span have to be freed or filled by other calls
// for the grid to stay consistent.
void TRVTableRows::SetSpan(int row, int col, int value, bool isColSpan)
{
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    (isColSpan ? cell->ColSpan : cell->RowSpan) = value;
}

void TRVTableRows::SetEmptyCellStyles(int row, int col, int textStyle, int paraStyle)
{
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    cell->Clear();
    cell->AddTextA("", textStyle, paraStyle);
}

void TRVTableRows::FreeCells(int topRow, int leftCol, int colCount, int rowCount)
{
    for (int r = topRow; r < topRow + rowCount; ++r)
        for (int c = leftCol; c < leftCol + colCount; ++c)
            GetRow(r)->PutCell(c, nullptr);
}

void TRVTableRows::CreateCells(int topRow, int leftCol, int colCount, int rowCount)
{
    for (int r = topRow; r < topRow + rowCount; ++r) {
        TRVTableRow* row = GetRow(r);
        for (int c = leftCol; c < leftCol + colCount; ++c)
            row->PutCell(c, NewCell(row));
    }
}

// Rows outside the range are not widened, so they need an equal change before all rows have the
// same length again.
void TRVTableRows::InsertEmpty(int topRow, int col, int colCount, int rowCount)
{
    if (colCount <= 0)
        return;
    GetRow(topRow);
    GetRow(topRow + rowCount - 1);
    for (int r = topRow; r < topRow + rowCount; ++r)
        GetRow(r)->InsertEmpty(col, colCount);
}

void TRVTableRows::DeleteEntries(int topRow, int col, int colCount, int rowCount)
{
    if (colCount <= 0)
        return;
    GetRow(topRow);
    GetRow(topRow + rowCount - 1);
    for (int r = topRow; r < topRow + rowCount; ++r)
        GetRow(r)->RemoveCells(col, colCount);
}

// Joins two cells standing one above the other: RowSpan 2 and 1 become 3. The lower span is read
// before PutCell takes that cell out and destroys it with its contents.
void TRVTableRows::JoinCellHorz(int row, int col, int row2, int oldBestHeight)
{
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    TRVTableCellData* lower = GetRow(row2)->GetCell(col);
    cell->BestHeight = oldBestHeight;
    cell->RowSpan += lower->RowSpan;
    GetRow(row2)->PutCell(col, nullptr);
}

void TRVTableRows::JoinCellVert(int row, int col, int col2, int oldBestWidth)
{
    TRVTableRow& line = *GetRow(row);
    TRVTableCellData* cell = line.GetCell(col);
    TRVTableCellData* right = line.GetCell(col2);
    cell->BestWidth = oldBestWidth;
    cell->ColSpan += right->ColSpan;
    line.PutCell(col2, nullptr);
}

// With itemNo below 0 nothing is kept for undo: the rows are destroyed and the list comes back
// empty. Otherwise the caller gets the rows, their cells already handed MoveToUndo with
// undoRecord.
std::vector<std::unique_ptr<TRVTableRow>> TRVTableRows::RemoveRows(int itemNo, int index, int count,
    void* undoRecord)
{
    std::vector<std::unique_ptr<TRVTableRow>> removed;
    if (count <= 0)
        return removed;
    GetRow(index);
    GetRow(index + count - 1);
    if (itemNo < 0) {
        DeleteRows(index, count);
        return removed;
    }
    if (OwnerTable)
        OwnerTable->RowsRemoving(index, count);
    // Done while the rows still belong to the grid, since a cell reaches its table through its
    // row.
    DetachCells(index, 0, GetColCount(), count, undoRecord);
    removed.reserve(count);
    for (int i = 0; i < count; ++i) {
        // From here the row answers -1 to GetIndex and has no main document.
        m_rows[index + i]->CellGrid = nullptr;
        m_rows[index + i]->m_index = -1;
        removed.push_back(std::move(m_rows[index + i]));
    }
    m_rows.erase(m_rows.begin() + index, m_rows.begin() + index + count);
    Moved(index, -count);
    return removed;
}

void TRVTableRows::RestoreRows(int index, std::vector<std::unique_ptr<TRVTableRow>>& rows)
{
    if (index < 0 || index > Count())
        EListError::IndexError(index);
    const int count = static_cast<int>(rows.size());
    for (auto& row : rows) {
        row->CellGrid = this;
        row->Renumber(0);
    }
    m_rows.insert(m_rows.begin() + index, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    rows.clear();
    Moved(index, count);
    AttachCells(index, 0, GetColCount(), count);
    if (OwnerTable)
        OwnerTable->RowsInserted(index, count);
}

std::vector<std::unique_ptr<TRVTableCellData>> TRVTableRows::RemoveCols(int itemNo, int index, int count,
    void* undoRecord)
{
    std::vector<std::unique_ptr<TRVTableCellData>> removed;
    if (count <= 0 || m_rows.empty())
        return removed;
    m_rows[0]->GetCell(index);
    m_rows[0]->GetCell(index + count - 1);
    if (itemNo >= 0)
        DetachCells(0, index, count, Count(), undoRecord);
    removed.reserve(itemNo >= 0 ? static_cast<std::size_t>(count) * Count() : 0);
    for (auto& row : m_rows) {
        std::vector<std::unique_ptr<TRVTableCellData>> cells = row->RemoveCells(index, count);
        if (itemNo < 0)
            continue;
        // For two rows and columns 1 to 2 the list reads 0,2 then 0,1 then 1,2 then 1,1. Null
        // entries stay in it, because RestoreCols finds the number per row by dividing.
        for (auto it = cells.rbegin(); it != cells.rend(); ++it)
            removed.push_back(std::move(*it));
    }
    return removed;
}

void TRVTableRows::RestoreCols(int index, std::vector<std::unique_ptr<TRVTableCellData>>& cells)
{
    if (m_rows.empty())
        return;
    // Needs a list made by RemoveCols over the same number of rows; four entries in two rows mean
    // two columns.
    const int perRow = static_cast<int>(cells.size()) / Count();
    for (int r = 0; r < Count(); ++r) {
        // The list holds each row's cells from the last column to the first.
        std::vector<std::unique_ptr<TRVTableCellData>> run;
        run.reserve(perRow);
        for (int i = perRow - 1; i >= 0; --i)
            run.push_back(std::move(cells[static_cast<std::size_t>(r) * perRow + i]));
        m_rows[r]->InsertCells(index, std::move(run));
    }
    cells.clear();
    AttachCells(0, index, perRow, Count());
}

void TRVTableRows::DetachCells(int topRow, int leftCol, int colCount, int rowCount, void* undoRecord)
{
    for (int r = topRow; r < topRow + rowCount; ++r) {
        TRVTableRow* row = GetRow(r);
        for (int c = leftCol; c < leftCol + colCount; ++c)
            if (TRVTableCellData* cell = row->GetCell(c))
                cell->MoveToUndo(undoRecord);
    }
}

void TRVTableRows::AttachCells(int topRow, int leftCol, int colCount, int rowCount)
{
    for (int r = topRow; r < topRow + rowCount; ++r) {
        TRVTableRow* row = GetRow(r);
        for (int c = leftCol; c < leftCol + colCount; ++c)
            if (TRVTableCellData* cell = row->GetCell(c)) {
                cell->SetRowRef(row, c);
                cell->MoveFromUndo();
            }
    }
}

// --- merging ---------------------------------------------------------------------------------------

bool TRVTableRows::CheckMergeRect(int topRow, int leftCol, int& colSpan, int& rowSpan) const
{
    if (topRow < 0 || leftCol < 0 || topRow >= Count() || leftCol >= m_rows[topRow]->Count())
        throw EZozaRizaError("Invalid row or column index");
    // Compared as what remains of the grid, so that a huge span cannot overflow the sum.
    if (rowSpan > Count() - topRow)
        rowSpan = Count() - topRow;
    if (colSpan > m_rows[topRow]->Count() - leftCol)
        colSpan = m_rows[topRow]->Count() - leftCol;
    // After clamping, a single position is no merge and gives false, not an error. A span of 0
    // beside one above 1 gets past this test and throws below.
    if (rowSpan <= 1 && colSpan <= 1)
        return false;
    if (rowSpan <= 0 || colSpan <= 0)
        throw EZozaRizaError("Parameters for cell merging are not correct");
    // The corner has to hold a cell of its own, and the rectangle has to exceed it in at least one
    // direction; a 2 by 2 cell asked for 2 by 2 gives false.
    TRVTableCellData* cell = m_rows[topRow]->GetCell(leftCol);
    return cell && (cell->RowSpan < rowSpan || cell->ColSpan < colSpan);
}

bool TRVTableRows::CanMergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowMergeRC) const
{
    if (!CheckMergeRect(topRow, leftCol, colSpan, rowSpan))
        return false;
    int mainRow, mainCol;
    TRVTableCellData* main = GetMainCell(topRow, leftCol, mainRow, mainCol);
    bool differs = false;
    for (int r = topRow; r < topRow + rowSpan; ++r)
        for (int c = leftCol; c < leftCol + colSpan; ++c) {
            int cellRow, cellCol;
            TRVTableCellData* cell = GetMainCell(r, c, cellRow, cellCol);
            if (!cell)
                return false;
            // A cell that sticks out of the rectangle forbids the merge. With rows 0 to 1 and
            // columns 0 to 1, a cell at 1,1 with ColSpan 2 ends at 3, beyond 2.
            if (cellRow < topRow || cellCol < leftCol || cellRow + cell->RowSpan > topRow + rowSpan
                || cellCol + cell->ColSpan > leftCol + colSpan)
                return false;
            differs = differs || cell != main;
        }
    // Two different cells are enough here; rows or columns may be left without own cells.
    if (allowMergeRC)
        return differs;
    if (colSpan > 1) {
        // Each column inside the rectangle but its first needs a cell of its own elsewhere.
        for (int c = leftCol + 1; c < leftCol + colSpan; ++c) {
            bool own = false;
            for (int r = 0; r < Count() && !own; ++r)
                if ((r < topRow || r >= topRow + rowSpan) && m_rows[r]->GetCell(c))
                    own = true;
            if (!own)
                return false;
        }
    }
    if (rowSpan < 2)
        return true;
    // The first row keeps the merged cell itself, so the test starts one row below it.
    return FindRowWithoutOwnCells(topRow + 1, topRow + rowSpan - 1, leftCol, leftCol + colSpan - 1) < 0;
}

// Neither tests nor clamps the rectangle, so it expects one that CanMergeCells accepts and that
// lies inside the grid. The contents move into the top-left cell and the other positions become
// null.
void TRVTableRows::DoMerge(int itemNo, int topRow, int leftCol, int colSpan, int rowSpan, void* undoRecord,
    bool changeBestWidth)
{
    TRVTableCellData* main = GetRow(topRow)->GetCell(leftCol);
    // Worked out before the loop, which takes the other cells and their widths away.
    if (changeBestWidth)
        main->BestWidth = GetMergedBestWidth(topRow, leftCol, colSpan, rowSpan);
    for (int r = topRow; r < topRow + rowSpan; ++r) {
        TRVTableRow* row = GetRow(r);
        for (int c = leftCol; c < leftCol + colSpan; ++c) {
            TRVTableCellData* cell = row->GetCell(c);
            if (!cell || cell == main)
                continue;
            // A cell without data is passed over, so that it adds nothing to the merged content.
            if (cell->HasData(false))
                main->MoveItemsFrom(cell);
            std::unique_ptr<TRVTableCellData> out = row->PutCell(c, nullptr);
            if (itemNo >= 0) {
                out->MoveToUndo(undoRecord);
                out->StateFlags &= ~rvstCompletelySelected;
                // The undo record owns the cell from here.
                (void)out.release();
            }
        }
    }
    main->ColSpan = colSpan;
    main->RowSpan = rowSpan;
    // The items of the merged cells follow those of the cell they joined, wherever they stood.
    if (OwnerTable)
        main->OrderNumberingOf(*OwnerTable);
}

// --- invariants ------------------------------------------------------------------------------------

bool TRVTableRows::CheckInvariants(std::string* fault) const
{
    auto fail = [fault](std::string text) {
        if (fault)
            *fault = std::move(text);
        return false;
    };
    const int cols = GetColCount();
    // Counts how many cells cover each position; a consistent grid has 1 everywhere.
    std::vector<int> covered(static_cast<std::size_t>(Count()) * cols, 0);
    for (int r = 0; r < Count(); ++r) {
        const TRVTableRow& row = *m_rows[r];
        if (row.Count() != cols)
            return fail("row " + std::to_string(r) + " has " + std::to_string(row.Count()) + " entries");
        // GetIndex goes through IndexOf, so the recorded steps are tested as well.
        if (row.GetIndex() != r || row.CellGrid != this)
            return fail("row " + std::to_string(r) + " does not know its place");
        for (int c = 0; c < cols; ++c) {
            TRVTableCellData* cell = row.GetCell(c);
            if (!cell)
                continue;
            if (cell->GetRow() != &row || cell->GetColIndex() != c || cell->UndoOwner())
                return fail("cell " + std::to_string(r) + "," + std::to_string(c) + " does not know its place");
            // Tested before the loops below, which index m_rows and covered by these spans.
            if (cell->RowSpan < 1 || cell->ColSpan < 1 || r + cell->RowSpan > Count() || c + cell->ColSpan > cols)
                return fail("cell " + std::to_string(r) + "," + std::to_string(c) + " has bad spans");
            for (int rr = r; rr < r + cell->RowSpan; ++rr)
                for (int cc = c; cc < c + cell->ColSpan; ++cc) {
                    if ((rr != r || cc != c) && m_rows[rr]->GetCell(cc))
                        return fail("cell " + std::to_string(rr) + "," + std::to_string(cc) + " lies under a span");
                    ++covered[static_cast<std::size_t>(rr) * cols + cc];
                }
        }
    }
    // A count of 0 is a hole and 2 or more an overlap. With 4 columns entry 6 is position 1,2.
    for (std::size_t i = 0; i < covered.size(); ++i)
        if (covered[i] != 1)
            return fail("position " + std::to_string(i / cols) + "," + std::to_string(i % cols) + " covered "
                + std::to_string(covered[i]) + " times");
    return true;
}
