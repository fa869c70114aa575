// Table printing: the table's printing piece with its device layout and a printable copy of every
// cell, the cut of a table into one part per page (between rows, or inside a row by paginating
// each cell's own copy), heading rows repeated above every part, row page breaks, the footnotes
// referenced in the printed rows, and the page starts a cut row records in the shown table.
#include "richtext/table/RVTable.h"

#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/PtblRV.h"

#include <algorithm>

namespace {

// The main printed document a printable document belongs to; nullptr for none.
TCustomMainPtblRVData* MainDocumentOf(TCustomPrintableRVData* document)
{
    if (auto* main = dynamic_cast<TCustomMainPtblRVData*>(document))
        return main;
    if (auto* rect = dynamic_cast<TRectPtblRVData*>(document))
        return rect->MainDocument;
    if (auto* endnote = dynamic_cast<TRVEndnotePtblRVData*>(document))
        return endnote->MainDocument;
    return nullptr;
}

// Calls f(cell, mainRow, mainCol) once for every cell covering row, from the left.
template <class F>
void ForEachCellCovering(const TRVTableRows& grid, int row, int cols, F f)
{
    for (int c = 0; c < cols;) {
        int mainRow = -1, mainCol = -1;
        TRVTableCellData* cell = grid.GetMainCell(row, c, mainRow, mainCol);
        if (!cell) {
            ++c;
            continue;
        }
        c = mainCol + std::max(1, std::min(cell->ColSpan, cols - mainCol));
        f(*cell, mainRow, mainCol);
    }
}

} // namespace

// --- the printable copy of a cell --------------------------------------------------------------------

TCellPtblRVData::TCellPtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument,
    TCustomRVData& source)
    : TRectPtblRVData(control, mainDocument, source)
{
    Transparent = true;
    // A cell that begins (ends) inside a list paragraph of a split document keeps its numbering.
    StateFlags |= source.StateFlags & (rvstFirstParaContinued | rvstLastParaContinues);
    ContinuedListNo = source.ContinuedListNo;
    ContinuedListLevel = source.ContinuedListLevel;
}

bool TCellPtblRVData::GetFirstParaListInfo(int& listNo, int& level)
{
    listNo = (StateFlags & rvstFirstParaContinued) ? ContinuedListNo : -1;
    level = (StateFlags & rvstFirstParaContinued) ? ContinuedListLevel : -1;
    return listNo >= 0;
}

void TCellPtblRVData::ResetFormatting()
{
    TRectPtblRVData::ResetFormatting();
    PieceNo = PageTop = PageStartY = Y = TextEnd = 0;
    PagesDone = 0;
    SplitPending = false;
}

bool TCellPtblRVData::Finished()
{
    const int count = DrawItems.Count();
    return count == 0 || (PieceNo >= count && !SplitPending);
}

bool TCellPtblRVData::FormatNextPage(int availableHeight)
{
    if (Finished())
        return false;
    m_saved.PieceNo = PieceNo;
    m_saved.PageTop = PageTop;
    m_saved.PageStartY = PageStartY;
    m_saved.Y = Y;
    m_saved.TextEnd = TextEnd;
    m_saved.SplitPending = SplitPending;
    m_saved.PageCount = Pages.Count();
    if (Pages.Count() > 0)
        m_saved.Current.Assign(Pages.Items(Pages.Count() - 1));
    // The page's notes stay with its record: the table collects them for the printed page.
    std::unique_ptr<TRVFootnoteRefList> notes;
    int available = availableHeight;
    TCustomMultiPagePtblRVData::FormatNextPage(PieceNo, PageTop, false, notes, available, SplitPending, Y,
        PageStartY);
    ++PagesDone;
    return true;
}

void TCellPtblRVData::UndoLastPage()
{
    if (PagesDone <= 1) {
        ResetPagination();
        return;
    }
    // Pieces split inside the cell give back what the page gave them.
    const int count = DrawItems.Count();
    for (int i = m_saved.PieceNo; i <= std::min(PieceNo, count - 1); ++i)
        if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(i))) {
            std::unique_ptr<TRVFootnoteRefList> none;
            int unused = 0;
            if (i == m_saved.PieceNo && m_saved.SplitPending)
                multi->DropLastPart(none, unused, false);
            else
                multi->ResetParts(none, unused, false);
        }
    Pages.Truncate(m_saved.PageCount);
    if (m_saved.PageCount > 0)
        Pages.Items(m_saved.PageCount - 1).Assign(m_saved.Current);
    PieceNo = m_saved.PieceNo;
    PageTop = m_saved.PageTop;
    PageStartY = m_saved.PageStartY;
    Y = m_saved.Y;
    TextEnd = m_saved.TextEnd;
    SplitPending = m_saved.SplitPending;
    --PagesDone;
}

void TCellPtblRVData::ResetPagination()
{
    for (int i = 0; i < DrawItems.Count(); ++i)
        if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(i)); multi && multi->PartsList.Count()) {
            std::unique_ptr<TRVFootnoteRefList> none;
            int unused = 0;
            multi->ResetParts(none, unused, false);
        }
    Pages.Clear();
    PieceNo = PageTop = PageStartY = Y = TextEnd = 0;
    PagesDone = 0;
    SplitPending = false;
}

int TCellPtblRVData::PageContentHeight(int pageNo)
{
    if (pageNo >= 1 && pageNo <= PagesDone && pageNo <= Pages.Count())
        return Pages.Items(pageNo - 1).UsedHeight;
    return DocumentHeight;
}

bool TCellPtblRVData::PieceRange(int pageNo, int& first, int& last)
{
    const int count = DrawItems.Count();
    first = 0;
    last = count - 1;
    if (count == 0)
        return false;
    if (pageNo <= 0 || PagesDone == 0 || Pages.Count() == 0)
        return true;
    if (pageNo > Pages.Count())
        return false;
    int part = -1;
    GetDrawItemsRange(pageNo, first, part, last);
    last = std::min(last, count - 1);
    return first <= last;
}

TRVTablePrintInfo* TCellPtblRVData::TablePartOnPage(int pageNo, int pieceNo, int& part)
{
    part = -1;
    if (pageNo <= 0 || PagesDone == 0 || pageNo > Pages.Count())
        return nullptr;
    auto* table = dynamic_cast<TRVTablePrintInfo*>(DrawItems.GetItem(pieceNo));
    if (!table || table->PartsList.Count() == 0)
        return nullptr;
    // One part a page: the page that goes on inside the table shows the part it names; a page
    // the table begins on shows its first part.
    const TRVPageInfo& page = Pages.Items(pageNo - 1);
    part = page.FirstPiece == pieceNo && page.FirstPartNo > 0 ? page.FirstPartNo - 1 : 0;
    return table;
}

void TCellPtblRVData::AddNotes(int pageNo, std::unique_ptr<TRVFootnoteRefList>& list, int& availableHeight,
    bool shrink)
{
    int first = 0, last = -1;
    if (NoFootnotes() || !PieceRange(pageNo, first, last))
        return;
    for (int i = first; i <= last; ++i) {
        CollectFootnote(i, list, availableHeight, shrink);
        // A table cut over the cell's pages brings the notes of its part on this page only.
        int part = -1;
        if (TRVTablePrintInfo* table = TablePartOnPage(pageNo, i, part))
            table->AddPartFootnotes(part, list, availableHeight, shrink);
        else if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(i)))
            multi->AddFootnotes(list, availableHeight, shrink);
    }
}

void TCellPtblRVData::RemoveNotes(int pageNo, std::unique_ptr<TRVFootnoteRefList>& list, int& availableHeight,
    bool shrink)
{
    int first = 0, last = -1;
    if (!list || !PieceRange(pageNo, first, last))
        return;
    for (int i = first; i <= last; ++i) {
        TakeBackFootnote(i, list, availableHeight, shrink);
        int part = -1;
        if (TRVTablePrintInfo* table = TablePartOnPage(pageNo, i, part))
            table->RemovePartFootnotes(part, list, availableHeight, shrink);
        else if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(i)))
            multi->RemoveFootnotes(list, availableHeight, shrink);
    }
}

void TCellPtblRVData::ShrinkForNotes(int& height, bool& separatorCounted)
{
    for (int i = 0; i < DrawItems.Count(); ++i) {
        TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        if (auto* footnote = dynamic_cast<TRVFootnoteItemInfo*>(GetItem(piece->ItemNo)))
            if (TRVFootnotePtblRVData* note = GetFootnoteRVData(footnote)) {
                height -= note->DocumentHeight;
                if (!separatorCounted) {
                    height -= GetNoteSeparatorHeight();
                    separatorCounted = true;
                }
            }
        if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(piece))
            multi->ShrinkForFootnotes(height, separatorCounted);
    }
}

// --- parts ------------------------------------------------------------------------------------------

int TRVTablePrintPart::CellPage(int mainRow, int mainCol) const
{
    if (RowNumbers.Count() == 0)
        return 1;
    const int first = RowNumbers[0];
    if (mainRow > first)
        return 1;
    // A cell of a cut row, or one that began above the part, goes on as the previous part left it.
    if (ContinueFrom && (ContinuesRow || mainRow < first))
        return mainCol >= 0 && mainCol < ContinueFrom->Count() ? ContinueFrom->Get(mainCol) : 0;
    return mainRow < first ? 0 : 1;
}

bool TRVTablePrintPart::IsComplexSoftPageBreak(void*) const
{
    if (!ContinueFrom)
        return false;
    const auto& pages = ContinueFrom->Values();
    return std::any_of(pages.begin(), pages.end(), [](int page) { return page > 1; });
}

void TRVTablePrintPart::AssignSoftPageBreaksToItem(void* item)
{
    auto* shown = dynamic_cast<TRVTableItemInfo*>(static_cast<TCustomRVItemInfo*>(item));
    if (!shown || !ContinueFrom || RowNumbers.Count() == 0)
        return;
    const int row = RowNumbers[0];
    if (row >= shown->RowCount())
        return;
    const int cols = std::min(shown->ColCount(), ContinueFrom->Count());
    for (int c = 0; c < cols; ++c) {
        const int page = ContinueFrom->Get(c);
        if (page <= 1)
            continue;
        int mainRow = -1, mainCol = -1;
        TRVTableCellData* cell = shown->CellGrid->GetMainCell(row, c, mainRow, mainCol);
        TCellPtblRVData* document = Owner->CellDoc(mainRow, mainCol);
        if (cell && document && mainCol == c)
            cell->AddSoftPageBreak(*document, page);
    }
}

// --- the printing piece ------------------------------------------------------------------------------

TRVTablePrintInfo::TRVTablePrintInfo(TRVTableItemInfo& table, const TRVScreenAndDevice& sad)
    : SaD(sad)
    , Table(&table)
{
}

TRVTablePrintInfo::~TRVTablePrintInfo()
{
    // The parts refer to the cell documents: they go first.
    PartsList.Clear();
}

int TRVTablePrintInfo::SY(int n) const { return ScreenToDeviceY(n, &SaD); }

TCellPtblRVData* TRVTablePrintInfo::CellDoc(int row, int col) const
{
    const int cols = Table->ColCount();
    if (!Layout.Rows || row < 0 || col < 0 || col >= cols)
        return nullptr;
    const std::int64_t index = static_cast<std::int64_t>(row) * cols + col;
    if (index >= Layout.Rows->Count())
        return nullptr;
    return static_cast<TCellPtblRVData*>(Layout.Rows->Get(static_cast<int>(index)));
}

int TRVTablePrintInfo::LastRealPart() const
{
    for (int i = PartsList.Count() - 1; i >= 0; --i)
        if (!Part(i)->IsPlaceholder())
            return i;
    return -1;
}

void TRVTablePrintInfo::ForEachShownCell(const TRVTablePrintPart* part, bool headings,
    const std::function<void(TRVTableCellData&, int, int, TCellPtblRVData*, int)>& f) const
{
    const TRVTableRows& grid = *Table->CellGrid;
    const int rows = grid.Count();
    const int cols = grid.GetColCount();
    auto stored = [&](int r) {
        TRVTableRow* row = grid.GetRow(r);
        for (int c = 0; c < cols && c < row->Count(); ++c)
            if (TRVTableCellData* cell = row->GetCell(c))
                f(*cell, r, c, CellDoc(r, c), 1);
    };
    if (!part) {
        for (int r = 0; r < rows; ++r)
            stored(r);
        return;
    }
    if (part->RowNumbers.Count() < 2)
        return;
    const int first = part->FirstRow();
    const int last = std::min(part->LastRow(), rows - 1);
    if (headings)
        for (int r = 0; r < std::min(HeadingRows, first); ++r)
            stored(r);
    if (first > last)
        return;
    ForEachCellCovering(grid, first, cols, [&](TRVTableCellData& cell, int mainRow, int mainCol) {
        f(cell, mainRow, mainCol, CellDoc(mainRow, mainCol), part->CellPage(mainRow, mainCol));
    });
    for (int r = first + 1; r <= last; ++r)
        stored(r);
}

bool TRVTablePrintInfo::InitSplit(const TRVScreenAndDevice&)
{
    const int rows = Table->RowCount();
    if (rows == 0 || Layout.RowStarts.Count() != rows || Layout.ColStarts.Count() != Table->ColCount())
        return false;
    if (!(Table->PrintOptions & rvtoRowsSplit) && !Table->HasPageBreakRows(Table->HeadingRowCount + 1, rows - 1))
        return false;
    if (HeadingRows >= rows)
        return false;
    if (PartsList.Count() > 0) {
        std::unique_ptr<TRVFootnoteRefList> none;
        int unused = 0;
        ResetParts(none, unused, false);
    }
    PartsList.Add(std::make_unique<TRVTablePrintPart>(*this));
    return true;
}

bool TRVTablePrintInfo::FirstBlocksFit(int row, int left, bool footnotesShrinkPage, bool separatorCounted,
    bool isFirstOnPage) const
{
    const TRVTableItemInfo& t = *Table;
    const int pad2 = SY(2 * (t.CellVPadding + t.CellBorderWidth));
    bool fits = true;
    ForEachCellCovering(*t.CellGrid, row, t.ColCount(), [&](TRVTableCellData& cell, int mainRow, int mainCol) {
        if (!fits || mainRow < row)
            return;
        if (!isFirstOnPage && SY(cell.BestHeight) + pad2 - 1 > left) {
            fits = false;
            return;
        }
        if (TCellPtblRVData* doc = CellDoc(mainRow, mainCol))
            fits = doc->FirstLinesFit(left, isFirstOnPage, SaD, separatorCounted, footnotesShrinkPage);
    });
    return fits;
}

bool TRVTablePrintInfo::CanSplitFirst(int height, const TRVScreenAndDevice&, bool footnotesShrinkPage,
    bool hasFootnoteList, bool isFirstOnPage)
{
    if (PartsList.Count() == 0)
        return false;
    const TRVTableItemInfo& t = *Table;
    int left = height;
    bool separatorCounted = hasFootnoteList;
    // The notes of the heading rows go on the page with them.
    if (footnotesShrinkPage)
        for (int r = 0; r < HeadingRows; ++r)
            for (int c = 0; c < t.ColCount(); ++c)
                if (TCellPtblRVData* doc = CellDoc(r, c))
                    doc->ShrinkForNotes(left, separatorCounted);
    const int rowsTop = Layout.RowStarts[HeadingRows] - SY(t.CellBorderWidth);
    left -= SY(t.BorderWidth + t.BorderVSpacing) + rowsTop + SY(2 * (t.CellVPadding + t.CellBorderWidth));
    return FirstBlocksFit(HeadingRows, left, footnotesShrinkPage, separatorCounted, isFirstOnPage);
}

// Cutting a part. The rows from start are measured one after the other into the height H left for
// them: a cell's height on the page is its BestHeight, raised to the height its printable copy
// takes (a cell not yet begun is paginated for one page to measure it and the page is taken
// back; a cell continued from the previous part gets its next page now). The part stops at the
// first row R that does not end on the page (its bottom reaches H, a cell of a continued row goes
// on, or the next row has a page break before it). R stays, cut inside its cells, when it is the
// part's only row or when every cell starting in it can show its first lines below the complete
// rows; else it is left to the next part. The cells covering the part's last row L are then
// paginated for one page: a cell that ends gives the row's bottom, one that goes on makes L a cut
// row, whose cells the next part continues from the pages recorded in ContinueNext.
bool TRVTablePrintInfo::BuildPart(TRVTablePrintPart& part, int start, int H, bool isFirstOnPage)
{
    const TRVTableItemInfo& t = *Table;
    const TRVTableRows& grid = *t.CellGrid;
    const int rows = grid.Count();
    const int cols = grid.GetColCount();
    const bool ignoreContent = t.Options & rvtoIgnoreContentHeight;
    const int rowOverhead = SY(2 * (t.CellVPadding + t.CellBorderWidth) + t.CellVSpacing);
    const int rowsTop = Layout.RowStarts[HeadingRows] - SY(t.CellBorderWidth);

    part.LastRowEnds = true;
    part.ContinueNext.reset();
    part.Paginated.clear();
    // The first row is known from the start (the cells' pages depend on it); the rest at the end.
    part.RowNumbers.Clear();
    part.RowNumbers.Add(start);
    part.RowTops.Clear();
    part.RowTops.Add(rowsTop);
    std::vector<int> tops{rowsTop};
    // The bottom of row index `index - 1` (a cell ending there) is at least value.
    auto raise = [&](std::size_t index, std::int64_t value) {
        while (tops.size() <= index)
            tops.push_back(tops.back());
        tops[index] = std::max(tops[index], RVClampCoord(value));
    };
    // A cell's set height on this page: a row at the top of a page is not pushed below it.
    auto bestHeight = [&](const TRVTableCellData& cell, int k, int left) {
        int best = SY(cell.BestHeight);
        if (k == 0 && isFirstOnPage)
            best = std::min(best, std::max(left, 0));
        return best;
    };

    int k = 0;
    int stopRow = -1;
    for (int r = start; r < rows; ++r, ++k) {
        raise(k + 1, tops[k]);
        const int left = H - (tops[k] + rowOverhead);
        bool rowFinished = true;
        ForEachCellCovering(grid, r, cols, [&](TRVTableCellData& cell, int mainRow, int mainCol) {
            // A cell spanning rows is measured on the row where it starts (or the part's first).
            if (mainRow < r && k > 0)
                return;
            const int page = k == 0 ? part.CellPage(mainRow, mainCol) : 1;
            if (page < 1)
                return;
            const int span = std::min(mainRow + cell.RowSpan, rows) - r;
            int height = bestHeight(cell, k, left);
            if (!(ignoreContent && cell.BestHeight > 0)) {
                TCellPtblRVData* doc = CellDoc(mainRow, mainCol);
                if (!doc) {
                    height = std::max(height, SY(cell.DocumentHeight));
                } else if (page == 1) {
                    // Not begun: one page measures it and is taken back.
                    if (doc->PagesDone > 0)
                        doc->ResetPagination();
                    doc->FormatNextPage(left);
                    const int measured = doc->Finished() ? doc->PageContentHeight(std::max(doc->PagesDone, 1))
                                                         : std::max(left, 0) + 1;
                    doc->UndoLastPage();
                    height = std::max(height, measured);
                } else {
                    // Continued: its next page goes on this one.
                    if (doc->FormatNextPage(left))
                        part.Paginated.push_back(doc);
                    if (!doc->Finished())
                        rowFinished = false;
                    height = std::max(height, doc->PageContentHeight(doc->PagesDone));
                }
            }
            raise(static_cast<std::size_t>(k + span), static_cast<std::int64_t>(tops[k]) + height + rowOverhead);
        });
        if (!rowFinished || tops[k + 1] >= H || (r + 1 < rows && grid.GetRow(r + 1)->PageBreakBefore)) {
            stopRow = r;
            break;
        }
    }

    bool complete = false;
    bool stays = true;
    if (stopRow < 0) {
        // Every row ends in this part.
        tops.resize(static_cast<std::size_t>(k + 1));
        complete = true;
    } else {
        const int R = stopRow;
        const int measuredBottom = tops[k + 1];
        // With complete rows above it, R stays only when its cells can show their first lines.
        stays = k == 0 || FirstBlocksFit(R, H - (tops[k] + rowOverhead), false, false, false);
        const int L = stays ? R : R - 1;
        tops.resize(static_cast<std::size_t>(k + 1));
        part.ContinueNext = std::make_unique<TRVIntegerList>(TRVIntegerList::CreateFilled(cols, 0));
        int bottom = measuredBottom;
        bool goesOnBelow = false;
        ForEachCellCovering(grid, L, cols, [&](TRVTableCellData& cell, int mainRow, int mainCol) {
            if (mainRow + cell.RowSpan - 1 > L)
                goesOnBelow = true;
            const int page = mainRow > start ? 1 : part.CellPage(mainRow, mainCol);
            if (page < 1)
                return;
            const int top = tops[static_cast<std::size_t>(std::max(mainRow - start, 0))];
            const int room = H - (top + rowOverhead);
            const int best = bestHeight(cell, mainRow <= start ? 0 : 1, room);
            TCellPtblRVData* doc = CellDoc(mainRow, mainCol);
            int entry = 1;
            int end = best;
            bool ends = true;
            if (doc && !(ignoreContent && cell.BestHeight > 0)) {
                if (doc->PagesDone == 0 && doc->FormatNextPage(room))
                    part.Paginated.push_back(doc);
                if (doc->Finished())
                    end = std::max(end, doc->PageContentHeight(std::max(doc->PagesDone, 1)));
                else
                    ends = false;
            } else if (!doc) {
                end = std::max(end, SY(cell.DocumentHeight));
            }
            if (ends) {
                bottom = std::max(bottom, RVClampCoord(static_cast<std::int64_t>(top) + end + rowOverhead));
                entry = stays || mainRow + cell.RowSpan - 1 > L ? 0 : 1;
            } else {
                entry = doc->PagesDone + 1;
                part.LastRowEnds = false;
            }
            part.ContinueNext->Put(mainCol, entry);
        });
        if (stays)
            tops.push_back(part.LastRowEnds ? bottom : H);
        else if (!part.LastRowEnds)
            tops.back() = H;
        // The next part needs the pages only when a cell goes on into it.
        if (part.LastRowEnds && !(goesOnBelow && L + 1 < rows))
            part.ContinueNext.reset();
        complete = part.LastRowEnds && L == rows - 1;
        if (!stays)
            part.LastRowEnds = true;
    }

    part.RowTops.Clear();
    part.RowNumbers.Clear();
    for (std::size_t i = 0; i < tops.size(); ++i) {
        part.RowTops.Add(tops[i]);
        part.RowNumbers.Add(start + static_cast<int>(i));
    }
    if (stopRow >= 0 && stays)
        part.RowNumbers.Put(part.RowNumbers.Count() - 1, stopRow);
    part.Height = RVClampCoord(static_cast<std::int64_t>(tops.back()) + SY(t.BorderWidth + t.BorderVSpacing)
        - SY(t.CellVSpacing));
    return complete;
}

void TRVTablePrintInfo::UndoPart(TRVTablePrintPart& part)
{
    for (auto it = part.Paginated.rbegin(); it != part.Paginated.rend(); ++it)
        (*it)->UndoLastPage();
    part.Paginated.clear();
}

void TRVTablePrintInfo::AddPartNotes(const TRVTablePrintPart& part, bool headings,
    std::unique_ptr<TRVFootnoteRefList>& list, int& availableHeight, bool shrink) const
{
    ForEachShownCell(&part, headings, [&](TRVTableCellData&, int, int, TCellPtblRVData* doc, int page) {
        if (doc && page >= 1)
            doc->AddNotes(page, list, availableHeight, shrink);
    });
}

void TRVTablePrintInfo::RemovePartNotes(const TRVTablePrintPart& part, bool headings,
    std::unique_ptr<TRVFootnoteRefList>& list, int& availableHeight, bool shrink) const
{
    ForEachShownCell(&part, headings, [&](TRVTableCellData&, int, int, TCellPtblRVData* doc, int page) {
        if (doc && page >= 1)
            doc->RemoveNotes(page, list, availableHeight, shrink);
    });
}

bool TRVTablePrintInfo::SplitAt(int height, const TRVScreenAndDevice&, bool footnotesShrinkPage,
    int& availableHeight, std::unique_ptr<TRVFootnoteRefList>& footnoteList, bool isFirstOnPage)
{
    if (PartsList.Count() == 0)
        throw EZozaRizaError("Internal printing error");
    const TRVTableItemInfo& t = *Table;
    const int index = PartsList.Count() - 1;
    TRVTablePrintPart* previous = index > 0 ? Part(index - 1) : nullptr;
    const int start = previous ? previous->LastRow() + (previous->LastRowEnds ? 1 : 0) : HeadingRows;
    if (start >= t.RowCount() || Layout.RowStarts.Count() != t.RowCount()) {
        PartsList.Delete(index);
        return false;
    }
    auto owned = std::make_unique<TRVTablePrintPart>(*this);
    TRVTablePrintPart& part = *owned;
    if (previous) {
        part.ContinueFrom = std::move(previous->ContinueNext);
        part.ContinuesRow = !previous->LastRowEnds;
    } else {
        // The heading rows' notes go on the first part's page.
        const int before = availableHeight;
        for (int r = 0; r < HeadingRows; ++r)
            for (int c = 0; c < t.ColCount(); ++c)
                if (TCellPtblRVData* doc = CellDoc(r, c))
                    doc->AddNotes(0, footnoteList, availableHeight, footnotesShrinkPage);
        height -= before - availableHeight;
    }
    PartsList.Put(index, std::move(owned));

    // Notes referenced in the part's rows go on the part's page: the part takes the rows that
    // fit together with their notes. The room kept for the notes is the least that holds the
    // notes of the rows cut above it; the more is kept the fewer rows the part takes and the
    // less their notes need, so that room is found by halving the range between none and what
    // the notes of the rows that fit without notes need.
    const int fullHeight = height + SY(t.CellVSpacing) - SY(t.BorderWidth + t.BorderVSpacing);
    bool complete = false;
    // Cuts the part with `reserved` kept for notes; the height its notes need.
    auto cut = [&](int reserved) {
        complete = BuildPart(part, start, fullHeight - reserved, isFirstOnPage);
        std::unique_ptr<TRVFootnoteRefList> trial
            = footnoteList ? std::make_unique<TRVFootnoteRefList>(*footnoteList) : nullptr;
        int need = 0;
        AddPartNotes(part, false, trial, need, true);
        return -need;
    };
    if (!footnotesShrinkPage)
        complete = BuildPart(part, start, fullHeight, isFirstOnPage);
    else if (const int allNeed = cut(0); allNeed > 0) {
        // Keeping `allNeed` always holds the notes; keeping nothing does not.
        int tooLittle = 0, enough = allNeed;
        while (enough - tooLittle > 1) {
            const int middle = tooLittle + (enough - tooLittle) / 2;
            UndoPart(part);
            if (cut(middle) <= middle)
                enough = middle;
            else
                tooLittle = middle;
        }
        UndoPart(part);
        cut(enough);
    }
    AddPartNotes(part, false, footnoteList, availableHeight, footnotesShrinkPage);
    if (complete)
        return false;
    PartsList.Add(std::make_unique<TRVTablePrintPart>(*this));
    return true;
}

void TRVTablePrintInfo::ResetParts(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
    bool footnotesShrinkPage)
{
    RemoveFootnotes(footnoteList, availableHeight, footnotesShrinkPage);
    if (PartsList.Count() == 0)
        return;
    PartsList.Clear();
    if (Layout.Rows)
        for (int i = 0; i < Layout.Rows->Count(); ++i)
            if (auto* doc = static_cast<TCellPtblRVData*>(Layout.Rows->Get(i)))
                doc->ResetPagination();
}

void TRVTablePrintInfo::DropLastPart(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
    bool footnotesShrinkPage)
{
    const int last = LastRealPart();
    if (last < 0) {
        RemoveFootnotes(footnoteList, availableHeight, footnotesShrinkPage);
        return;
    }
    TRVTablePrintPart& part = *Part(last);
    RemovePartNotes(part, last == 0, footnoteList, availableHeight, footnotesShrinkPage);
    UndoPart(part);
    if (last > 0)
        Part(last - 1)->ContinueNext = std::move(part.ContinueFrom);
    while (PartsList.Count() > last)
        PartsList.Delete(PartsList.Count() - 1);
    PartsList.Add(std::make_unique<TRVTablePrintPart>(*this));
}

void TRVTablePrintInfo::AddFootnotes(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
    bool footnotesShrinkPage)
{
    if (Layout.Rows)
        for (int i = 0; i < Layout.Rows->Count(); ++i)
            if (auto* doc = static_cast<TCellPtblRVData*>(Layout.Rows->Get(i)))
                doc->AddNotes(0, footnoteList, availableHeight, footnotesShrinkPage);
}

void TRVTablePrintInfo::AddPartFootnotes(int index, std::unique_ptr<TRVFootnoteRefList>& footnoteList,
    int& availableHeight, bool footnotesShrinkPage)
{
    if (index >= 0 && index < PartsList.Count())
        AddPartNotes(*Part(index), index == 0, footnoteList, availableHeight, footnotesShrinkPage);
}

void TRVTablePrintInfo::RemovePartFootnotes(int index, std::unique_ptr<TRVFootnoteRefList>& footnoteList,
    int& availableHeight, bool footnotesShrinkPage)
{
    if (footnoteList && index >= 0 && index < PartsList.Count())
        RemovePartNotes(*Part(index), index == 0, footnoteList, availableHeight, footnotesShrinkPage);
}

void TRVTablePrintInfo::ShrinkForFootnotes(int& height, bool& separatorCounted)
{
    if (Layout.Rows)
        for (int i = 0; i < Layout.Rows->Count(); ++i)
            if (auto* doc = static_cast<TCellPtblRVData*>(Layout.Rows->Get(i)))
                doc->ShrinkForNotes(height, separatorCounted);
}

void TRVTablePrintInfo::RemoveFootnotes(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
    bool footnotesShrinkPage)
{
    if (!footnoteList || !Layout.Rows)
        return;
    for (int i = 0; i < Layout.Rows->Count(); ++i)
        if (auto* doc = static_cast<TCellPtblRVData*>(Layout.Rows->Get(i)))
            doc->RemoveNotes(0, footnoteList, availableHeight, footnotesShrinkPage);
}

// --- the table's printing slots ----------------------------------------------------------------------------

int TRVTableItemInfo::PrintedHeadingRows() const
{
    return HeadingRowsComplete() ? std::min(HeadingRowCount, RowCount()) : 0;
}

int TRVTableItemInfo::PrintedContentHeight(const TRVTableItemFormattingInfo& layout, TRVTableCellData& cell, int row,
    int col)
{
    const int cols = ColCount();
    const std::int64_t index = static_cast<std::int64_t>(row) * cols + col;
    if (layout.Rows && index < layout.Rows->Count())
        if (TCustomRVFormattedData* doc = layout.Rows->Get(static_cast<int>(index)))
            return doc->DocumentHeight;
    return ScaleV(cell.DocumentHeight);
}

std::unique_ptr<TRVDrawLineInfo> TRVTableItemInfo::CreatePrintingDrawItem(TCustomRVData* rvData,
    const TRVScreenAndDevice& sad)
{
    auto info = std::make_unique<TRVTablePrintInfo>(*this, sad);
    info->HeadingRows = PrintedHeadingRows();
    auto* container = dynamic_cast<TCustomPrintableRVData*>(rvData);
    // Every printable document belongs to a main printed document; without one the cells keep
    // no copies, are measured by their screen layout and print nothing.
    TCustomMainPtblRVData* main = MainDocumentOf(container);
    const int rows = RowCount();
    const int cols = ColCount();
    TRVList<TCustomRVFormattedData>& list = *info->Layout.Rows;
    for (int r = 0; r < rows; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < cols; ++c) {
            TRVTableCellData* cell = c < row->Count() ? row->GetCell(c) : nullptr;
            std::unique_ptr<TCellPtblRVData> doc;
            if (cell && main) {
                doc = std::make_unique<TCellPtblRVData>(container->PrintControl(), *main, *cell->GetRVData());
                doc->Color = GetEffectiveCellColor(*cell);
                doc->InheritBackground = cell->IsTransparent();
            }
            list.Add(std::move(doc));
        }
    }
    return info;
}

void TRVTableItemInfo::Print(qv::Canvas& canvas, int x, int y, int, bool preview, bool correction,
    const TRVScreenAndDevice&, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part, TRVColorMode colorMode)
{
    auto* info = dynamic_cast<TRVTablePrintInfo*>(&drawItem);
    TRVStyle* style = rvData.GetRVStyle();
    if (!info || !style)
        return;
    TRVScopedValue<const TRVScreenAndDevice*> scale(FScaleInfo, &info->SaD);
    TRVScopedValue<TCustomPrintableRVData*> printing(m_printingDocument, dynamic_cast<TCustomPrintableRVData*>(&rvData));
    const TRVTablePrintPart* shown = part >= 0 && part < info->PartsList.Count() ? info->Part(part) : nullptr;
    if (shown && shown->IsPlaceholder())
        shown = nullptr;
    TRVItemDrawStates state = rvidsPrinting;
    if (preview)
        state |= rvidsPreview;
    if (correction)
        state |= rvidsPreviewCorrection;
    PrintTo(canvas, x, y, colorMode, state, *style, *info, shown);
}
