// Table layout: the minimal width, column widths of automatic, fixed, pixel and percent tables,
// spanning cells, row heights, starts and cell boxes, and the position lookups over them.
#include "richtext/table/RVTable.h"

#include "richtext/core/RVClasses.h"

#include <algorithm>
#include <numeric>

namespace {

// Column kinds of one layout.
constexpr int KindFree = 0;
constexpr int KindPixel = 1;
constexpr int KindPercent = 2;

enum class SpreadMode { GrowAll, Pixel, Percent };

// The working state of one layout: column widths (content, without paddings) and kinds, the sum
// S of the columns' minimal widths and the free remainder R.
struct ColumnWork {
    std::vector<int> Widths;
    std::vector<int> Kinds;
    std::int64_t S = 0;
    std::int64_t R = 0;
    bool Fixed = false;
    int PH = 0; // padding pair across
    int GH = 0; // column gap

    int CountKind(int kind) const { return static_cast<int>(std::count(Kinds.begin(), Kinds.end(), kind)); }

    void Grow(int col, int width)
    {
        width = std::max(width, Widths[col]);
        S += width - Widths[col];
        Widths[col] = width;
    }

    // Spreads a spanning cell's need over its columns first .. first + count - 1.
    void Spread(int first, int count, int need, SpreadMode mode, int depth = 0)
    {
        if (need <= 0 || count <= 0)
            return;
        std::vector<int> eligible;
        if (mode == SpreadMode::GrowAll) {
            for (int c = first; c < first + count; ++c)
                eligible.push_back(c);
        } else {
            const int limit = mode == SpreadMode::Pixel ? KindPixel : KindPercent;
            for (int level = KindFree; level <= limit && eligible.empty(); ++level)
                for (int c = first; c < first + count; ++c)
                    if (Kinds[c] <= level)
                        eligible.push_back(c);
        }
        std::int64_t available = -GH;
        for (int c = first; c < first + count; ++c)
            available += GH + PH + Widths[c];
        const std::int64_t needed = static_cast<std::int64_t>(need) + PH;
        if (available >= needed || eligible.empty())
            return;
        std::int64_t shortfall = needed - available;
        if (mode != SpreadMode::GrowAll && !Fixed) {
            shortfall = std::min(shortfall, R);
            R -= std::max<std::int64_t>(shortfall, 0);
            if (shortfall <= 0)
                return;
        }
        std::int64_t target = shortfall;
        for (int c : eligible)
            target += Widths[c] + PH;

        if (mode == SpreadMode::GrowAll && depth <= 30) {
            std::vector<int> set = eligible;
            // Columns already wide enough for an equal share leave the set.
            for (std::size_t i = 0; i < set.size() && target > 0;) {
                const int share = RVRound(static_cast<double>(target) / static_cast<double>(set.size()));
                if (Widths[set[i]] + PH >= share) {
                    target -= Widths[set[i]] + PH;
                    set.erase(set.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            // The narrower ones are raised to the share.
            for (std::size_t i = 0; i < set.size() && target > 0;) {
                const int share = RVRound(static_cast<double>(target) / static_cast<double>(set.size()));
                if (Widths[set[i]] + PH < share) {
                    Grow(set[i], share - PH);
                    target -= share;
                    set.erase(set.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            Spread(first, count, need, mode, depth + 1);
            return;
        }
        // Proportional pass: each column by its width (the last takes the rounding rest).
        std::int64_t remaining = 0;
        for (int c : eligible)
            remaining += std::max(Widths[c] + PH, 1);
        for (int c : eligible) {
            const int weight = std::max(Widths[c] + PH, 1);
            const std::int64_t total = remaining > 0 ? target * weight / remaining : 0;
            const int width = static_cast<int>(std::max<std::int64_t>(total - PH, 0));
            if (mode == SpreadMode::GrowAll)
                Grow(c, width);
            else
                Widths[c] = std::max(Widths[c], width);
            target -= total;
            remaining -= weight;
        }
    }

    // Shares amount over the columns by weight (the last takes the rest); widths grow.
    void Share(std::int64_t amount, const std::vector<int>& cols, const std::vector<std::int64_t>& weights)
    {
        std::int64_t remaining = std::accumulate(weights.begin(), weights.end(), std::int64_t(0));
        for (std::size_t i = 0; i < cols.size() && amount > 0; ++i) {
            std::int64_t share = remaining > 0 ? amount * weights[i] / remaining : amount;
            if (i + 1 == cols.size())
                share = amount;
            share = std::min(share, amount);
            Widths[cols[i]] += static_cast<int>(share);
            amount -= share;
            remaining -= weights[i];
        }
    }
};

// Runs a scope with the table's scale record replaced.
class ScaleScope {
public:
    ScaleScope(const TRVScreenAndDevice*& field, const TRVScreenAndDevice* value)
        : m_field(field)
        , m_saved(field)
    {
        field = value;
    }
    ~ScaleScope() { m_field = m_saved; }
    ScaleScope(const ScaleScope&) = delete;
    ScaleScope& operator=(const ScaleScope&) = delete;

private:
    const TRVScreenAndDevice*& m_field;
    const TRVScreenAndDevice* m_saved;
};

int Clamp(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, RVMaxCoord)); }

// Marks the absolute root as partially formatting while cells are formatted on screen (unless it
// was marked already); the mark goes when the scope ends, also on an exception.
class PartialFormattingScope {
public:
    explicit PartialFormattingScope(TCustomRVData* root)
        : m_root(root && !(root->StateFlags & rvstPartialFormatting) ? root : nullptr)
    {
        if (m_root)
            m_root->StateFlags |= rvstPartialFormatting;
    }
    ~PartialFormattingScope()
    {
        if (m_root)
            m_root->StateFlags &= ~rvstPartialFormatting;
    }
    PartialFormattingScope(const PartialFormattingScope&) = delete;
    PartialFormattingScope& operator=(const PartialFormattingScope&) = delete;

private:
    TCustomRVData* m_root;
};

// The tables nested in a table's cells, at every depth, forget the minimal widths their row-by-row
// layout kept: a layout that formats the cells anew measures them anew, and a cell whose content
// changed without its table being told (a number renumbered in it) would give its old width.
void ForgetNestedRowLayouts(TRVTableItemInfo& table, int depth)
{
    if (depth > RVMaxNestingDepth)
        return;
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c) {
            TRVTableCellData* cell = table.GetCell(r, c);
            TCustomRVData* content = cell ? cell->GetRVData() : nullptr;
            for (int i = 0; content && i < content->GetItemCount(); ++i)
                if (auto* nested = dynamic_cast<TRVTableItemInfo*>(content->GetItem(i))) {
                    nested->ForgetRowLayout();
                    ForgetNestedRowLayouts(*nested, depth + 1);
                }
        }
}

// Narrows the columns so that together they are no wider than `target`: each column keeps at
// least its minimum, and the others share what is left in proportion to their widths (the last
// of them taking the rounding rest). Nothing changes when the columns fit; columns whose
// minimums alone pass the target end at their minimums.
void NarrowColumns(std::vector<int>& widths, const std::vector<int>& minimums, std::int64_t target)
{
    const std::size_t count = widths.size();
    if (std::accumulate(widths.begin(), widths.end(), std::int64_t(0)) <= target)
        return;
    std::vector<bool> atMinimum(count, false);
    // Each round either settles the shares or sets at least one more column to its minimum.
    for (std::size_t round = 0; round <= count; ++round) {
        std::int64_t room = target, shared = 0;
        for (std::size_t c = 0; c < count; ++c) {
            if (atMinimum[c])
                room -= minimums[c];
            else
                shared += widths[c];
        }
        bool more = false;
        for (std::size_t c = 0; c < count; ++c)
            if (!atMinimum[c] && (room <= 0 || shared <= 0 || widths[c] * room / shared < minimums[c])) {
                atMinimum[c] = true;
                more = true;
            }
        if (more)
            continue;
        std::size_t last = count;
        for (std::size_t c = 0; c < count; ++c)
            if (!atMinimum[c])
                last = c;
        std::int64_t rest = room;
        for (std::size_t c = 0; c < count; ++c) {
            if (atMinimum[c])
                continue;
            const std::int64_t share = c == last ? rest : widths[c] * room / shared;
            rest -= share;
            widths[c] = static_cast<int>(share);
        }
        break;
    }
    for (std::size_t c = 0; c < count; ++c)
        if (atMinimum[c])
            widths[c] = minimums[c];
}

// What is left of a gap dealt out over `count` rows or columns (gap / remaining each, the
// rounding rest going to the later ones) after the first `done` shares.
std::int64_t GapLeft(std::int64_t gap, int count, int done)
{
    if (gap >= 0 && count > 0) {
        // The shares are q for the first count - e and q + 1 for the last e.
        const std::int64_t q = gap / count;
        const std::int64_t e = gap % count;
        const std::int64_t plain = std::min<std::int64_t>(done, count - e);
        return gap - plain * q - (done - plain) * (q + 1);
    }
    for (int r = 0; r < done; ++r)
        gap -= gap / (count - r);
    return gap;
}

}

// --- the minimal width ---------------------------------------------------------------------------------

int TRVTableItemInfo::ColumnMinimums(std::vector<int>& widths, const TRVScreenAndDevice* scale, int* raisedSum,
    qv::Canvas* canvas)
{
    const int cols = ColCount();
    const bool ignore = Options & rvtoIgnoreContentWidth;
    if (!canvas)
        if (TCustomRVFormattedData* host = FormattedHost())
            canvas = host->GetFormatCanvas();
    ColumnWork plain;
    plain.Widths.assign(cols, 0);
    plain.Kinds.assign(cols, KindFree);
    plain.PH = ScaleH(2 * CellHPadding);
    plain.GH = ScaleH(CellHSpacing + 2 * CellBorderWidth);
    // One walk over the grid gathers the single-column minimums and pixel widths.
    std::vector<int> bests(cols, 0);
    std::vector<bool> percent(cols, false);
    struct Spanning {
        TRVTableCellData* Cell;
        int Col;
        int Min;
    };
    std::vector<Spanning> spanning;
    // On screen the columns' tallies are counted for the row-by-row layout, which only takes
    // tables without merged cells.
    if (!scale) {
        m_tallies.assign(cols, ColumnTally{});
        m_talliesSound = true;
    }
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        if (!scale)
            row->m_layoutState = RowLaidOut;
        for (int c = 0; c < cols; ++c) {
            TRVTableCellData* cell = row->GetCell(c);
            if (!cell) {
                m_talliesSound = false;
                continue;
            }
            const int min = ignore ? 0 : cell->GetMinWidth(scale, canvas);
            if (!scale) {
                cell->m_layoutMinWidth = min;
                cell->m_layoutBestWidth = cell->BestWidth;
                if (cell->ColSpan > 1 || cell->RowSpan > 1)
                    m_talliesSound = false;
                else
                    m_tallies[c].Count(min, cell->BestWidth);
            }
            if (cell->ColSpan <= 1) {
                plain.Widths[c] = std::max(plain.Widths[c], min);
                if (cell->BestWidth < 0)
                    percent[c] = true;
                bests[c] = std::max(bests[c], cell->BestWidth);
            } else {
                spanning.push_back({cell, c, min});
            }
        }
    }
    for (int c = 0; c < cols; ++c)
        if (percent[c])
            bests[c] = 0;
    // The minimums the screen layout keeps for ReformatCell are in screen pixels: a layout for a
    // device leaves them.
    if (!scale)
        m_colMins = plain.Widths;
    m_colBests = bests;

    // The minimal width's version: columns raised to their pixel widths when the table has no
    // width of its own, spanning cells to theirs.
    ColumnWork raised = plain;
    if (BestWidth == 0)
        for (int c = 0; c < cols; ++c)
            raised.Widths[c] = std::max(raised.Widths[c], ScaleH(bests[c]));
    plain.S = std::accumulate(plain.Widths.begin(), plain.Widths.end(), std::int64_t(0));
    raised.S = std::accumulate(raised.Widths.begin(), raised.Widths.end(), std::int64_t(0));
    for (const Spanning& s : spanning) {
        const int span = std::min(s.Cell->ColSpan, cols - s.Col);
        if (!ignore)
            plain.Spread(s.Col, span, s.Min, SpreadMode::GrowAll);
        if (raisedSum)
            raised.Spread(s.Col, span, BestWidth == 0 ? std::max(s.Min, ScaleH(s.Cell->BestWidth)) : s.Min,
                SpreadMode::GrowAll);
    }
    if (raisedSum)
        *raisedSum = Clamp(raised.S);
    widths = plain.Widths;
    return Clamp(plain.S);
}

int TRVTableItemInfo::MinWidthFrom(int raisedSum) const
{
    const int cols = ColCount();
    std::int64_t result = static_cast<std::int64_t>(ScaleH(cols * 2 * CellHPadding))
        + ScaleH((cols - 1) * CellHSpacing + 2 * (BorderWidth + BorderHSpacing) + cols * 2 * CellBorderWidth)
        + raisedSum;
    if (BestWidth > 0)
        result = std::max<std::int64_t>(result, ScaleH(BestWidth));
    return Clamp(result);
}

int TRVTableItemInfo::MinWidth()
{
    if (CellGrid->IsEmpty())
        return ScaleH(2 * (BorderWidth + BorderHSpacing));
    // Measured as on screen, a table whose layout follows it row by row sums its columns' counted
    // minimums once the rows waiting to be laid out are measured.
    TCustomRVFormattedData* host = FormattedHost();
    const bool screen = (!FScaleInfo
                            || (FScaleInfo->ppixDevice == FScaleInfo->ppixScreen
                                && FScaleInfo->ppiyDevice == FScaleInfo->ppiyScreen))
        && (!m_printCanvas || (host && m_printCanvas == host->GetFormatCanvas()));
    if (screen && m_rowLayout.Valid && MeasurePendingRows()) {
        std::int64_t raised = 0;
        for (int c = 0; c < ColCount(); ++c)
            raised += BestWidth == 0 ? std::max(m_colMins[c], ScaleH(m_colBests[c])) : m_colMins[c];
        return MinWidthFrom(Clamp(raised));
    }
    std::vector<int> widths;
    int raised = 0;
    ColumnMinimums(widths, FScaleInfo, &raised, m_printCanvas);
    return MinWidthFrom(raised);
}

int TRVTableItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData*)
{
    ScaleScope scope(FScaleInfo, sad);
    // Measured for a device, the cells' contents are measured on that device's canvas.
    TRVScopedValue<qv::Canvas*> measure(m_printCanvas, sad ? canvas : nullptr);
    return MinWidth();
}

bool TRVTableItemInfo::IsFixedMode() const
{
    if (BestWidth != 0 || CellGrid->FindColWithoutOwnCells() >= 0)
        return false;
    const int cols = ColCount();
    std::vector<bool> ends(cols, false);
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < cols; ++c)
            if (TRVTableCellData* cell = row->GetCell(c)) {
                if (cell->BestWidth < 0)
                    return false;
                if (cell->BestWidth > 0)
                    ends[std::min(c + cell->ColSpan, cols) - 1] = true;
            }
    }
    return std::all_of(ends.begin(), ends.end(), [](bool v) { return v; });
}

// --- formatting ----------------------------------------------------------------------------------------

int TRVTableItemInfo::AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice*,
    qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1, bool itemFlag2)
{
    extra = 0;
    if (printing) {
        // The printing piece's own layout at the device's resolution; its cells' printable
        // documents are formatted into it, and the piece takes the table's printed size.
        auto* info = dynamic_cast<TRVTablePrintInfo*>(&drawItem);
        if (!info)
            return 0;
        m_printCanvas = &canvas;
        struct Forget {
            qv::Canvas*& Canvas;
            ~Forget() { Canvas = nullptr; }
        } forget{m_printCanvas};
        FormatLayout(info->Layout, docWidth, &info->SaD, true, itemFlag1);
        info->Width = info->Layout.Width;
        info->Height = info->Layout.Height;
        return 0;
    }
    if (CellGrid->HostDocument != &rvData && !CellGrid->HostDocument)
        CellGrid->HostDocument = &rvData;
    if (TableState & rvtsWidthChanged) {
        TableState &= ~rvtsWidthChanged;
        // Rows that came, went or changed are laid out alone when the columns keep their widths.
        if (!itemFlag2 && LayOutChangedRows(docWidth, itemFlag1))
            return 0;
        FFormattingInfo.Width = 0;
    }
    FormatLayout(FFormattingInfo, docWidth, nullptr, itemFlag2, itemFlag1);
    return 0;
}

void TRVTableItemInfo::FormatLayout(TRVTableItemFormattingInfo& fi, int available, const TRVScreenAndDevice* scale,
    bool force, bool itemFlag1)
{
    ScaleScope scope(FScaleInfo, scale);
    const bool screen = scale == nullptr;
    if (CellGrid->IsEmpty()) {
        fi.Clear();
        fi.Width = ScaleH(2 * (BorderWidth + BorderHSpacing));
        fi.Height = ScaleV(2 * (BorderWidth + BorderVSpacing));
        return;
    }
    const int cols = ColCount();
    const int rows = RowCount();
    const bool ownLayout = &fi == &FFormattingInfo;

    // Nothing changed (the formatted width was not forgotten) and the result would be the same.
    if (!force && fi.Width != 0 && fi.ColWidths.Count() == cols && fi.RowHeights.Count() == rows) {
        bool same = false;
        if (BestWidth > 0) {
            same = ScaleH(BestWidth) == fi.Width;
        } else if (BestWidth < 0) {
            same = static_cast<int>(static_cast<std::int64_t>(available) * -BestWidth / 100) == fi.Width;
        } else if (ownLayout) {
            // A fixed table does not depend on the available width; an automatic one only on it.
            // A layout that has followed every change keeps its mode without a walk over the grid.
            const bool fixed = m_rowLayout.Valid && m_rowLayout.Empty() ? m_lastFixed : IsFixedMode();
            same = (fixed && m_lastFixed) || (!fixed && !m_lastFixed && available == m_lastAvailable);
        }
        if (same)
            return;
    }
    const bool fixed = IsFixedMode();
    if (ownLayout)
        m_rowLayout.Valid = false;
    if (force && screen)
        ForgetNestedRowLayouts(*this, 0);

    const std::int64_t overheadH = ScaleH((cols - 1) * CellHSpacing + 2 * (BorderWidth + BorderHSpacing)
        + cols * 2 * CellBorderWidth);
    const std::int64_t paddingsH = ScaleH(cols * 2 * CellHPadding);

    ColumnWork work;
    work.Fixed = fixed;
    work.PH = ScaleH(2 * CellHPadding);
    work.GH = ScaleH(CellHSpacing + 2 * CellBorderWidth);
    work.Kinds.assign(cols, KindFree);
    // Step 6: column minimums with spanning cells spread over their columns.
    int raisedSum = 0;
    work.S = ColumnMinimums(work.Widths, scale, &raisedSum, screen ? nullptr : m_printCanvas);
    const std::vector<int> minimums = work.Widths;

    std::int64_t width;
    if (BestWidth > 0) {
        width = ScaleH(BestWidth);
    } else if (BestWidth < 0) {
        width = static_cast<std::int64_t>(available) * -BestWidth / 100;
    } else if (fixed) {
        width = 0;
    } else {
        const int minWidth = MinWidthFrom(raisedSum);
        width = std::max<std::int64_t>(minWidth, available);
    }

    const std::int64_t areaA = fixed ? 0 : width - overheadH;
    const std::int64_t areaC = fixed ? 0 : areaA - paddingsH;
    const int WA = Clamp(areaA);

    if (fixed || work.S < areaC) {
        work.R = areaC - work.S;
        if (!fixed) {
            // Step 9: percent columns.
            std::vector<int> wishes(cols, -1);
            std::int64_t m = 0, d = 0;
            for (int c = 0; c < cols; ++c) {
                const int percent = CellGrid->GetColPercentWidth(c, WA);
                if (percent <= 0)
                    continue;
                wishes[c] = std::max(percent - work.PH, 0);
                if (work.Widths[c] < wishes[c]) {
                    work.R += work.Widths[c];
                    m += work.Widths[c];
                    d += wishes[c];
                }
            }
            if (d > 0) {
                d = std::max(d, work.R);
                for (int c = 0; c < cols; ++c) {
                    if (wishes[c] < 0)
                        continue;
                    const int old = work.Widths[c];
                    if (old >= wishes[c]) {
                        work.Kinds[c] = KindPercent;
                        continue;
                    }
                    std::int64_t e = d > 0 ? static_cast<std::int64_t>(wishes[c]) * work.R / d : 0;
                    if (e > 0)
                        work.Kinds[c] = KindPercent;
                    e = std::min<std::int64_t>(e, old + work.R - m);
                    e = std::max<std::int64_t>(e, old);
                    const bool last = work.R == e && m == old;
                    work.R -= e;
                    m -= old;
                    d -= wishes[c];
                    work.Widths[c] = static_cast<int>(e);
                    if (last)
                        break;
                }
            }
            // Step 10: percent spanning cells.
            for (int r = 0; r < rows; ++r) {
                TRVTableRow* row = CellGrid->GetRow(r);
                for (int c = 0; c < cols; ++c) {
                    TRVTableCellData* cell = row->GetCell(c);
                    if (!cell || cell->ColSpan <= 1 || cell->BestWidth >= 0)
                        continue;
                    const int span = std::min(cell->ColSpan, cols - c);
                    work.Spread(c, span, RVMulDiv(-cell->BestWidth, WA, 100) - work.PH, SpreadMode::Percent);
                    for (int k = c; k < c + span; ++k)
                        if (work.Kinds[k] == KindFree)
                            work.Kinds[k] = KindPercent;
                }
            }
        }
        if (fixed) {
            // Step 11: pixel columns of a fixed table take their widths.
            for (int c = 0; c < cols; ++c) {
                const int best = ScaleH(m_colBests[c]);
                if (work.Kinds[c] == KindFree && best > 0) {
                    work.Kinds[c] = KindPixel;
                    work.Widths[c] = std::max(work.Widths[c], best);
                }
            }
        } else if (work.R > 0) {
            // Step 12: pixel columns share what is left by their widths.
            std::vector<int> remembered(cols, 0);
            std::int64_t d = 0;
            for (int c = 0; c < cols; ++c) {
                const int best = ScaleH(m_colBests[c]);
                if (work.Kinds[c] != KindFree || best <= 0)
                    continue;
                work.Kinds[c] = KindPixel;
                if (work.Widths[c] < best) {
                    work.R += work.Widths[c];
                    d += best;
                    remembered[c] = best;
                }
            }
            std::int64_t n = std::min(work.R, d);
            for (int c = 0; c < cols && d > 0; ++c) {
                if (remembered[c] <= 0)
                    continue;
                std::int64_t share = static_cast<std::int64_t>(remembered[c]) * n / d;
                share = std::min(share, work.R);
                share = std::max<std::int64_t>(share, work.Widths[c]);
                work.R -= share;
                work.Widths[c] = static_cast<int>(share);
                d -= remembered[c];
                n -= share;
            }
        }
        if (fixed || work.R > 0) {
            // Step 13: pixel spanning cells.
            for (int r = 0; r < rows; ++r) {
                TRVTableRow* row = CellGrid->GetRow(r);
                for (int c = 0; c < cols; ++c) {
                    TRVTableCellData* cell = row->GetCell(c);
                    if (!cell || cell->ColSpan <= 1 || cell->BestWidth <= 0)
                        continue;
                    const int span = std::min(cell->ColSpan, cols - c);
                    work.Spread(c, span, ScaleH(cell->BestWidth), SpreadMode::Pixel);
                    for (int k = c; k < c + span; ++k)
                        if (work.Kinds[k] == KindFree)
                            work.Kinds[k] = KindPixel;
                }
            }
        }
        if (!fixed && work.R > 0) {
            // Step 14: the rest. Every branch gives all of it out, so the loop ends: free columns
            // share equally; else the percent columns by their percentages when there are no pixel
            // columns; else the columns without percent cells by their pixel widths; and when no
            // column qualifies, all columns equally.
            std::vector<int> chosen;
            std::vector<std::int64_t> weights;
            for (int c = 0; c < cols; ++c)
                if (work.Kinds[c] == KindFree) {
                    chosen.push_back(c);
                    weights.push_back(1);
                }
            if (chosen.empty()) {
                const bool noPixel = work.CountKind(KindPixel) == 0;
                for (int c = 0; c < cols; ++c) {
                    const bool percentCol = CellGrid->ColEndsPercentCell(c) || work.Kinds[c] == KindPercent;
                    if (noPixel && percentCol) {
                        chosen.push_back(c);
                        weights.push_back(std::max(CellGrid->GetColPercentWidth(c, WA) - work.PH, 1));
                    } else if (!noPixel && !percentCol) {
                        chosen.push_back(c);
                        weights.push_back(std::max(ScaleH(m_colBests[c]), 1));
                    }
                }
            }
            if (chosen.empty()) {
                for (int c = 0; c < cols; ++c) {
                    chosen.push_back(c);
                    weights.push_back(1);
                }
            }
            work.Share(work.R, chosen, weights);
            work.R = 0;
        }
    }
    // On paper the text area is narrower than on the screen: a table whose widths were set for
    // the screen (in pixels, or by its columns' pixel widths) would run past the right margin,
    // where the page cuts it off. Printed, it is narrowed to the text area as far as its
    // contents allow.
    if (!screen)
        NarrowColumns(work.Widths, minimums, static_cast<std::int64_t>(available) - overheadH - paddingsH);

    // The table is as wide as its columns with the gaps: in a fixed table by definition, else the
    // target width (or, when the minimums exceed it, the target grown by what they need beyond
    // it); summing keeps the two equal whatever the rounding of the shares.
    width = overheadH + paddingsH + std::accumulate(work.Widths.begin(), work.Widths.end(), std::int64_t(0));

    fi.Clear();
    fi.ColWidths.SetCapacity(cols);
    for (int c = 0; c < cols; ++c)
        fi.ColWidths.Add(work.Widths[c]);
    fi.Width = Clamp(width);

    // Step 15: column starts, the gaps dealt out with the rounding rest going to later columns.
    const std::int64_t gapH = ScaleH(cols * (2 * (CellHPadding + CellBorderWidth) + CellHSpacing));
    {
        fi.ColStarts.SetCapacity(cols);
        std::int64_t start = ScaleH(BorderWidth + BorderHSpacing + CellBorderWidth);
        std::int64_t gap = gapH;
        for (int c = 0; c < cols; ++c) {
            fi.ColStarts.Add(static_cast<int>(std::clamp<std::int64_t>(start, -RVMaxCoord, RVMaxCoord)));
            const std::int64_t step = gap / (cols - c);
            start += work.Widths[c] + step;
            gap -= step;
        }
    }

    // Step 16: cell boxes across, then step 17: the cells are formatted at their widths.
    {
        PartialFormattingScope partial(
            screen && CellGrid->HostDocument ? CellGrid->HostDocument->GetAbsoluteRootData() : nullptr);
        std::vector<std::int64_t> prefix(cols + 1, 0);
        for (int c = 0; c < cols; ++c)
            prefix[c + 1] = prefix[c] + work.Widths[c];
        for (int r = 0; r < rows; ++r) {
            TRVTableRow* row = CellGrid->GetRow(r);
            for (int c = 0; c < cols; ++c) {
                TRVTableCellData* cell = row->GetCell(c);
                if (!cell)
                    continue;
                const int span = std::min(cell->ColSpan, cols - c);
                const std::int64_t boxWidth = prefix[c + span] - prefix[c] + work.PH + RVMulDiv(gapH, span - 1, cols);
                if (!screen) {
                    // The printable document lies inside the paddings.
                    if (fi.Rows && r * cols + c < fi.Rows->Count())
                        if (TCustomRVFormattedData* doc = fi.Rows->Get(r * cols + c)) {
                            auto* cellDoc = static_cast<TCellPtblRVData*>(doc);
                            cellDoc->Left = fi.ColStarts[c] + ScaleH(CellHPadding);
                            cellDoc->Width = std::max(1, Clamp(boxWidth - work.PH));
                            cellDoc->FormatFromScratch(itemFlag1);
                        }
                    continue;
                }
                FormatCellAcross(fi, *cell, c, Clamp(boxWidth), itemFlag1, force);
            }
        }
    }

    ComputeHeights(fi, !screen);
    if (ownLayout) {
        m_lastAvailable = available;
        m_lastFixed = fixed;
        // From here on rows that come, go or change can be laid out alone.
        m_rowLayout.Steps.clear();
        m_rowLayout.Pending.clear();
        m_rowLayout.FirstRow = rows;
        m_rowLayout.Valid = m_talliesSound && !m_hasRowSpans;
    }
}

void TRVTableItemInfo::FormatCellAcross(TRVTableItemFormattingInfo& fi, TRVTableCellData& cell, int col,
    int boxWidth, bool itemFlag1, bool force)
{
    cell.Left = fi.ColStarts[col];
    cell.Width = boxWidth;
    cell.StateFlags |= rvstControlsNotPlaced;
    try {
        cell.Format(false, true, false, 0, cell.GetFormatCanvas(), false, itemFlag1, force);
    } catch (...) {
        cell.StateFlags &= ~rvstControlsNotPlaced;
        throw;
    }
    cell.StateFlags &= ~rvstControlsNotPlaced;
    if (m_inplaceEditor)
        FitEditorWidth(cell, itemFlag1);
}

void TRVTableItemInfo::ComputeHeights(TRVTableItemFormattingInfo& fi, bool printing)
{
    const int rows = RowCount();
    const int cols = ColCount();
    const bool ignoreHeight = Options & rvtoIgnoreContentHeight;
    fi.RowHeights.Clear();
    fi.RowHeights.SetCapacity(rows);
    // Step 18: one height per row.
    std::vector<std::int64_t> heights(rows, 0);
    for (int r = 0; r < rows; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        if (!printing) {
            heights[r] = ScaleV(row->GetHeight(ignoreHeight));
            continue;
        }
        std::int64_t h = ScaleV(row->GetBestHeight());
        if (!(h > 0 && ignoreHeight))
            for (int c = 0; c < cols; ++c)
                if (TRVTableCellData* cell = row->GetCell(c); cell && cell->RowSpan <= 1
                    && (cell->BestHeight == 0 || !ignoreHeight))
                    h = std::max<std::int64_t>(h, PrintedContentHeight(fi, *cell, r, c));
        heights[r] = h == 0 ? 10 : h;
    }
    // Step 19: cells spanning rows take the height they lack from their rows.
    const std::int64_t pitchV = ScaleV(CellVSpacing + 2 * CellVPadding + 2 * CellBorderWidth);
    const int PV = ScaleV(2 * CellVPadding);
    for (int r = 0; r < rows; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < cols; ++c) {
            TRVTableCellData* cell = row->GetCell(c);
            if (!cell || cell->RowSpan <= 1)
                continue;
            const int span = std::min(cell->RowSpan, rows - r);
            std::int64_t needed = ScaleV(cell->GetRequiredHeight(ignoreHeight));
            if (printing) {
                needed = ScaleV(cell->BestHeight);
                if (!(ignoreHeight && cell->BestHeight > 0))
                    needed = std::max<std::int64_t>(needed, PrintedContentHeight(fi, *cell, r, c));
            }
            needed += PV;
            std::int64_t available = -ScaleV(CellVSpacing + 2 * CellBorderWidth);
            for (int k = r; k < r + span; ++k)
                available += heights[k] + pitchV;
            if (available >= needed)
                continue;
            std::int64_t rest = needed - available;
            std::vector<int> takers;
            for (int k = r; k < r + span; ++k)
                if (!CellGrid->GetRow(k)->HasCellEndingWithin(k, r, span))
                    takers.push_back(k);
            if (takers.empty())
                for (int k = r; k < r + span; ++k)
                    takers.push_back(k);
            std::int64_t remaining = 0;
            for (int k : takers)
                remaining += heights[k];
            for (std::size_t i = 0; i < takers.size(); ++i) {
                std::int64_t share = i + 1 == takers.size() ? rest
                    : remaining > 0                         ? heights[takers[i]] * rest / remaining
                                                            : rest / static_cast<std::int64_t>(takers.size() - i);
                remaining -= heights[takers[i]];
                heights[takers[i]] += share;
                rest -= share;
            }
        }
    }
    for (int r = 0; r < rows; ++r)
        fi.RowHeights.Add(Clamp(heights[r]));
    if (!printing) {
        m_hasRowSpans = false;
        for (int r = 0; r < rows && !m_hasRowSpans; ++r) {
            TRVTableRow* row = CellGrid->GetRow(r);
            for (int c = 0; c < cols && !m_hasRowSpans; ++c)
                if (TRVTableCellData* cell = row->GetCell(c); cell && cell->RowSpan > 1)
                    m_hasRowSpans = true;
        }
    }
    ComputeRowStarts(fi, 0, true);
}

void TRVTableItemInfo::ComputeRowStarts(TRVTableItemFormattingInfo& fi, int fromRow, bool boxes)
{
    const int rows = RowCount();
    const int cols = ColCount();
    const std::int64_t gapV = ScaleV(rows * (2 * (CellVPadding + CellBorderWidth) + CellVSpacing));
    const int PV = ScaleV(2 * CellVPadding);
    // Step 20: row starts as the column starts; the gap each row gets depends only on its index.
    std::int64_t start = ScaleV(BorderWidth + BorderVSpacing + CellBorderWidth);
    std::int64_t gap = gapV;
    if (fromRow > 0 && fromRow <= fi.RowStarts.Count() && fromRow <= rows) {
        start = fi.RowStarts[fromRow - 1];
        gap = GapLeft(gapV, rows, fromRow - 1);
        const std::int64_t step = gap / (rows - (fromRow - 1));
        start += fi.RowHeights[fromRow - 1] + step;
        gap -= step;
    } else {
        fromRow = 0;
    }
    if (fromRow == 0) {
        fi.RowStarts.Clear();
        fi.RowStarts.SetCapacity(rows);
        for (int r = 0; r < rows; ++r)
            fi.RowStarts.Add(0);
    }
    const auto& heights = fi.RowHeights.Values();
    // A gap that is not negative gives q to each row and one more to the last e rows (GapLeft),
    // which spares a division per row.
    const int left = rows - fromRow;
    const bool even = gap >= 0 && left > 0;
    const std::int64_t q = even ? gap / left : 0;
    const int plainUntil = even ? rows - static_cast<int>(gap % left) : rows;
    for (int r = fromRow; r < rows; ++r) {
        fi.RowStarts.Put(r, static_cast<std::int32_t>(std::clamp<std::int64_t>(start, -RVMaxCoord, RVMaxCoord)));
        const std::int64_t step = even ? (r < plainUntil ? q : q + 1) : gap / (rows - r);
        start += heights[r] + step;
        gap -= step;
    }

    const std::int64_t height = ScaleV(2 * (rows * CellVPadding + BorderWidth + BorderVSpacing)
                                    + (rows - 1) * CellVSpacing + rows * 2 * CellBorderWidth)
        + std::accumulate(heights.begin(), heights.end(), std::int64_t(0));
    fi.Height = Clamp(height);
    // The heights of rows r .. r + span - 1; the sums are made once a cell spans rows.
    std::vector<std::int64_t> prefix;
    auto spanned = [&](int r, int span) -> std::int64_t {
        if (span <= 1)
            return heights[r];
        if (prefix.empty()) {
            prefix.assign(rows + 1, 0);
            for (int k = 0; k < rows; ++k)
                prefix[k + 1] = prefix[k] + heights[k];
        }
        return prefix[r + span] - prefix[r];
    };
    if (FScaleInfo) {
        // Printing: the printable documents take their places down the table.
        if (!fi.Rows)
            return;
        for (int r = fromRow; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                if (r * cols + c >= fi.Rows->Count())
                    break;
                auto* doc = static_cast<TCellPtblRVData*>(fi.Rows->Get(r * cols + c));
                TRVTableCellData* cell = CellGrid->GetRow(r)->GetCell(c);
                if (!doc || !cell)
                    continue;
                const int span = std::min(cell->RowSpan, rows - r);
                doc->Top = fi.RowStarts[r] + ScaleV(CellVPadding);
                doc->Height = Clamp(spanned(r, span) + RVMulDiv(static_cast<int>(gapV), span - 1, rows));
            }
        return;
    }
    // A cell's box top and height are its rows' (TRVTableCellData::BoxTop and BoxHeight); a whole
    // layout also leaves them in the cells, for cells spanning rows and for the time after a grid
    // change before the next layout.
    m_boxPaddingV = PV;
    if (!boxes)
        return;
    for (int r = fromRow; r < rows; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < cols; ++c) {
            TRVTableCellData* cell = row->GetCell(c);
            if (!cell)
                continue;
            const int span = std::min(cell->RowSpan, rows - r);
            cell->m_boxTop = fi.RowStarts[r];
            cell->m_boxHeight = Clamp(spanned(r, span) + PV + RVMulDiv(static_cast<int>(gapV), span - 1, rows));
        }
    }
}

bool TRVTableItemInfo::ReformatCell(TRVTableCellData& cell)
{
    TRVTableItemFormattingInfo& fi = FFormattingInfo;
    const int row = cell.GetRowIndex();
    const int col = cell.GetColIndex();
    if (cell.GetTable() != this || row < 0)
        throw EZozaRizaError("Internal error");
    const int oldWidth = fi.Width;
    auto full = [&] {
        m_reformattedWhole = true;
        Changed();
        TableState &= ~rvtsWidthChanged;
        fi.Width = 0;
        FormatLayout(fi, m_lastAvailable, nullptr, true, false);
        return fi.Width != oldWidth;
    };
    // A layout that is out of date for other reasons is made whole.
    if (fi.ColWidths.Count() != ColCount() || fi.RowHeights.Count() != RowCount() || cell.ColSpan > 1
        || col >= static_cast<int>(m_colMins.size()) || cell.m_layoutMinWidth < 0
        || cell.BestWidth != cell.m_layoutBestWidth || (TableState & rvtsWidthChanged)
        || (m_rowLayout.Valid && !m_rowLayout.Empty()))
        return full();
    // The column keeps its minimal width unless the cell needs more, or it was the one that set the
    // minimum (the only one, when the columns are counted) and now needs less.
    qv::Canvas* canvas = FormattedHost() ? FormattedHost()->GetFormatCanvas() : nullptr;
    const int min = (Options & rvtoIgnoreContentWidth) ? 0 : cell.GetMinWidth(nullptr, canvas);
    if (min > m_colMins[col])
        return full();
    if (min != cell.m_layoutMinWidth) {
        if (m_rowLayout.Valid) {
            if (!m_tallies[col].ChangeMin(cell.m_layoutMinWidth, min))
                return full();
        } else if (min < cell.m_layoutMinWidth && cell.m_layoutMinWidth == m_colMins[col]) {
            return full();
        }
    }
    cell.m_layoutMinWidth = min;
    cell.StateFlags |= rvstControlsNotPlaced;
    try {
        cell.Format(false, true, false, 0, cell.GetFormatCanvas(), false, false, true);
    } catch (...) {
        cell.StateFlags &= ~rvstControlsNotPlaced;
        throw;
    }
    cell.StateFlags &= ~rvstControlsNotPlaced;
    // Heights of the rows the cell touches; a table with cells spanning rows is measured again
    // as a whole, since one such cell may move heights between several rows.
    if (m_hasRowSpans) {
        ComputeHeights(fi, false);
        return false;
    }
    const int height = ScaleV(CellGrid->GetRow(row)->GetHeight(Options & rvtoIgnoreContentHeight));
    if (height == fi.RowHeights[row]) {
        return false;
    }
    fi.RowHeights.Put(row, height);
    ComputeRowStarts(fi, row, false);
    return false;
}

// --- the row-by-row layout ---------------------------------------------------------------------------------
//
// A change that inserts, removes or alters whole rows leaves the columns' widths as they are as
// long as no column's largest minimal width, largest pixel or percent width, or the presence of
// pixel or percent cells changes. The tallies count, per column, how many single-column cells
// reach those largest values; the journal records the row steps and the rows to measure and
// format. The next formatting then formats only those rows' cells, and moves the rows below.

void TRVTableItemInfo::ColumnTally::Count(int minWidth, int bestWidth)
{
    auto raise = [](int value, int& max, int& atMax) {
        if (value > max) {
            max = value;
            atMax = 0;
        }
        if (value == max)
            ++atMax;
    };
    raise(minWidth, MinMax, MinAtMax);
    if (bestWidth > 0) {
        raise(bestWidth, PixelMax, PixelAtMax);
        ++PixelCount;
    } else if (bestWidth < 0) {
        raise(-bestWidth, PercentMax, PercentAtMax);
        ++PercentCount;
    }
}

bool TRVTableItemInfo::ColumnTally::Add(int minWidth, int bestWidth)
{
    // A value above the largest one, or the first pixel or percent cell, changes the column.
    auto add = [](int value, int max, int& atMax, int& count) {
        if (count == 0 || value > max)
            return false;
        atMax += value == max;
        ++count;
        return true;
    };
    if (minWidth > MinMax)
        return false;
    if (bestWidth > 0 && !add(bestWidth, PixelMax, PixelAtMax, PixelCount))
        return false;
    if (bestWidth < 0 && !add(-bestWidth, PercentMax, PercentAtMax, PercentCount))
        return false;
    MinAtMax += minWidth == MinMax;
    return true;
}

bool TRVTableItemInfo::ColumnTally::Remove(int minWidth, int bestWidth)
{
    // The last cell with the largest value, or the last pixel or percent cell, changes the column.
    auto remove = [](int value, int max, int& atMax, int& count) {
        if (count <= 1 || value > max || (value == max && atMax <= 1))
            return false;
        atMax -= value == max;
        --count;
        return true;
    };
    if (minWidth > MinMax || (minWidth == MinMax && minWidth > 0 && MinAtMax <= 1))
        return false;
    if (bestWidth > 0 && !remove(bestWidth, PixelMax, PixelAtMax, PixelCount))
        return false;
    if (bestWidth < 0 && !remove(-bestWidth, PercentMax, PercentAtMax, PercentCount))
        return false;
    MinAtMax -= minWidth == MinMax;
    return true;
}

bool TRVTableItemInfo::ColumnTally::ChangeMin(int from, int to)
{
    if (to > MinMax || (from == MinMax && from > 0 && to != from && MinAtMax <= 1))
        return false;
    MinAtMax += (to == MinMax) - (from == MinMax);
    return true;
}

bool TRVTableItemInfo::Untally(TRVTableRow& row)
{
    if (row.Count() != static_cast<int>(m_tallies.size()))
        return false;
    for (int c = 0; c < row.Count(); ++c) {
        TRVTableCellData* cell = row.GetCell(c);
        if (!cell || cell->ColSpan > 1 || cell->RowSpan > 1
            || !m_tallies[c].Remove(cell->m_layoutMinWidth, cell->m_layoutBestWidth))
            return false;
    }
    return true;
}

void TRVTableItemInfo::RowsInserted(int index, int count)
{
    TableState |= rvtsWidthChanged;
    RowLayoutJournal& journal = m_rowLayout;
    if (!journal.Valid)
        return;
    // Past a point the whole layout costs less than the bookkeeping.
    if (journal.Steps.size() >= 256
        || journal.Pending.size() + static_cast<std::size_t>(count) > 64 + static_cast<std::size_t>(RowCount()) / 4) {
        journal.Valid = false;
        return;
    }
    for (int r = index; r < index + count; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        row->m_layoutState = RowPending;
        journal.Pending.push_back(row);
    }
    journal.Steps.emplace_back(index, count);
    journal.FirstRow = std::min(journal.FirstRow, index);
}

void TRVTableItemInfo::RowsRemoving(int index, int count)
{
    TableState |= rvtsWidthChanged;
    RowLayoutJournal& journal = m_rowLayout;
    if (!journal.Valid)
        return;
    for (int r = index; r < index + count; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        if (row->m_layoutState != RowPending && !Untally(*row)) {
            journal.Valid = false;
            return;
        }
        if (row->m_layoutState != RowLaidOut)
            if (auto it = std::find(journal.Pending.begin(), journal.Pending.end(), row); it != journal.Pending.end())
                journal.Pending.erase(it);
        row->m_layoutState = RowLaidOut;
    }
    journal.Steps.emplace_back(index, -count);
    journal.FirstRow = std::min(journal.FirstRow, index);
}

void TRVTableItemInfo::CellChanged(int row)
{
    TableState |= rvtsWidthChanged;
    RowLayoutJournal& journal = m_rowLayout;
    if (!journal.Valid)
        return;
    if (row < 0 || row >= RowCount()) {
        journal.Valid = false;
        return;
    }
    TRVTableRow* line = CellGrid->GetRow(row);
    if (line->m_layoutState == RowPending)
        return;
    if (!Untally(*line)) {
        journal.Valid = false;
        return;
    }
    if (line->m_layoutState == RowLaidOut)
        journal.Pending.push_back(line);
    line->m_layoutState = RowPending;
    journal.FirstRow = std::min(journal.FirstRow, row);
}

bool TRVTableItemInfo::MeasurePendingRows()
{
    RowLayoutJournal& journal = m_rowLayout;
    const int cols = ColCount();
    if (!journal.Valid || static_cast<int>(m_tallies.size()) != cols || static_cast<int>(m_colMins.size()) != cols) {
        journal.Valid = false;
        return false;
    }
    const bool ignore = Options & rvtoIgnoreContentWidth;
    qv::Canvas* canvas = FormattedHost() ? FormattedHost()->GetFormatCanvas() : nullptr;
    for (TRVTableRow* row : journal.Pending) {
        if (row->m_layoutState != RowPending)
            continue;
        bool fits = row->Count() == cols;
        for (int c = 0; c < cols && fits; ++c) {
            TRVTableCellData* cell = row->GetCell(c);
            fits = cell && cell->ColSpan <= 1 && cell->RowSpan <= 1;
            if (!fits)
                break;
            cell->m_layoutMinWidth = ignore ? 0 : cell->GetMinWidth(nullptr, canvas);
            cell->m_layoutBestWidth = cell->BestWidth;
            fits = m_tallies[c].Add(cell->m_layoutMinWidth, cell->m_layoutBestWidth);
        }
        if (!fits) {
            journal.Valid = false;
            return false;
        }
        row->m_layoutState = RowMeasured;
    }
    return true;
}

bool TRVTableItemInfo::LayOutChangedRows(int available, bool itemFlag1)
{
    TRVTableItemFormattingInfo& fi = FFormattingInfo;
    RowLayoutJournal& journal = m_rowLayout;
    if (!journal.Valid || CellGrid->IsEmpty() || fi.Width == 0 || available != m_lastAvailable)
        return false;
    const int rows = RowCount();
    const int cols = ColCount();
    int before = rows;
    for (const auto& step : journal.Steps)
        before -= step.second;
    if (fi.ColWidths.Count() != cols || fi.ColStarts.Count() != cols || fi.RowHeights.Count() != before
        || fi.RowStarts.Count() != before)
        return false;
    if (!MeasurePendingRows())
        return false;
    // Anything that fails from here on leaves the table to be laid out whole.
    journal.Valid = false;
    ScaleScope scope(FScaleInfo, nullptr);
    for (const auto& [index, count] : journal.Steps) {
        if (count > 0) {
            fi.RowHeights.InsertCopies(index, count, 0);
            fi.RowStarts.InsertCopies(index, count, 0);
        } else {
            fi.RowHeights.DeleteRange(index, -count);
            fi.RowStarts.DeleteRange(index, -count);
        }
    }
    const bool ignoreHeight = Options & rvtoIgnoreContentHeight;
    const int boxExtra = ScaleH(2 * CellHPadding);
    {
        PartialFormattingScope partial(
            CellGrid->HostDocument ? CellGrid->HostDocument->GetAbsoluteRootData() : nullptr);
        for (TRVTableRow* row : journal.Pending) {
            const int r = row->GetIndex();
            if (r < 0 || r >= rows || CellGrid->GetRow(r) != row)
                return false;
            for (int c = 0; c < cols; ++c)
                FormatCellAcross(fi, *row->GetCell(c), c, Clamp(static_cast<std::int64_t>(fi.ColWidths[c]) + boxExtra),
                    itemFlag1, false);
            fi.RowHeights.Put(r, Clamp(ScaleV(row->GetHeight(ignoreHeight))));
            row->m_layoutState = RowLaidOut;
        }
    }
    ComputeRowStarts(fi, std::clamp(journal.FirstRow, 0, rows), false);
    journal.Steps.clear();
    journal.Pending.clear();
    journal.FirstRow = rows;
    journal.Valid = true;
    return true;
}

// --- position lookups -----------------------------------------------------------------------------------

int TRVTableItemInfo::FindColumnStart(int coord, const TRVIntegerList& starts)
{
    const int count = starts.Count();
    if (count < 2)
        return 0;
    if (coord >= starts[count - 1])
        return count - 1;
    // The largest index whose start lies strictly below the coordinate (0 when none does).
    int low = 0, high = count - 1;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (starts[middle] < coord)
            low = middle;
        else
            high = middle;
    }
    return low;
}

namespace {

// The first index whose box (start .. start + size + padding) reaches coord, -1 when a start
// beyond coord comes first: a binary search over the box ends, which grow with the index unless
// negative spacings make boxes overlap, in which case the scan answers.
int LookupBox(int coord, const TRVIntegerList& starts, const TRVIntegerList& sizes, int padding)
{
    const int count = std::min(starts.Count(), sizes.Count());
    const auto& s = starts.Values();
    const auto& w = sizes.Values();
    auto end = [&](int i) { return static_cast<std::int64_t>(s[i]) + w[i] + padding; };
    bool monotone = true;
    for (int i = 1; i < count && monotone; ++i)
        monotone = end(i) >= end(i - 1) && s[i] >= s[i - 1];
    int found = -1;
    if (monotone) {
        int low = 0, high = count;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (end(middle) >= coord)
                high = middle;
            else
                low = middle + 1;
        }
        found = low < count ? low : -1;
    } else {
        for (int i = 0; i < count && found < 0; ++i) {
            if (s[i] > coord)
                return -1;
            if (end(i) >= coord)
                found = i;
        }
    }
    if (found < 0 || s[found] > coord)
        return -1;
    return found;
}

}

int TRVTableItemInfo::ColumnAt(int x) const
{
    return LookupBox(x, FFormattingInfo.ColStarts, FFormattingInfo.ColWidths, ScaleH(2 * CellHPadding));
}

int TRVTableItemInfo::RowAt(int y) const
{
    return LookupBox(y, FFormattingInfo.RowStarts, FFormattingInfo.RowHeights, ScaleV(2 * CellVPadding));
}

namespace {

// A border hit test over one direction: the outer borders and the inner borders between cells.
int BorderAt(int coord, int extent, int count, const TRVIntegerList& starts, int outer, int inner, int& start,
    int& position)
{
    start = -1;
    position = -1;
    if (coord < 0 || coord > extent || starts.Count() < count || count == 0)
        return -1;
    auto tolerance = [](int thickness) { return std::max(thickness / 2, 2); };
    if (std::abs(coord - outer / 2) <= tolerance(outer)) {
        position = outer / 2;
        return 0;
    }
    if (std::abs(coord - (extent - outer / 2)) <= tolerance(outer)) {
        start = starts[count - 1];
        position = extent - outer / 2;
        return count;
    }
    // The nearest inner border by binary search over the starts; a single row or column has none.
    if (count < 2)
        return -1;
    const int i = std::clamp(TRVTableItemInfo::FindColumnStart(coord + inner / 2, starts), 1, count - 1);
    for (int k = std::max(1, i - 1); k <= std::min(count - 1, i + 1); ++k) {
        const int centre = starts[k] - inner / 2;
        if (std::abs(coord - centre) <= tolerance(inner)) {
            start = starts[k - 1];
            position = starts[k] - (inner + 1) / 2;
            return k;
        }
    }
    return -1;
}

}

int TRVTableItemInfo::ColumnBorderAt(int x, int& start, int& position) const
{
    return BorderAt(x, FFormattingInfo.Width, ColCount(), FFormattingInfo.ColStarts,
        BorderWidth + BorderHSpacing + CellBorderWidth, 2 * CellBorderWidth + CellHSpacing, start, position);
}

int TRVTableItemInfo::RowBorderAt(int y, int& start, int& position) const
{
    return BorderAt(y, FFormattingInfo.Height, RowCount(), FFormattingInfo.RowStarts,
        BorderWidth + BorderVSpacing + CellBorderWidth, 2 * CellBorderWidth + CellVSpacing, start, position);
}
