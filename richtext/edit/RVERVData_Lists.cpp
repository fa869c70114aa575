// List markers: applying a list style to paragraphs, removing lists and changing levels through
// undoable marker replacements, copying a paragraph's marker for a new list item, keeping the
// caret and item positions off markers, and the numbering refresh that every edit of markers and
// numbered sequences ends with.
#include "richtext/edit/RVERVData.h"

#include "richtext/core/RVMarker.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEditScopes.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

namespace {

bool HasTextNumbering(const TRVStyle* style, int listNo)
{
    return style && listNo >= 0 && listNo < style->ListStyles().Count()
        && style->ListStyles()[listNo].HasTextNumbering();
}

void AddUnique(std::vector<int>& values, int value)
{
    if (std::find(values.begin(), values.end(), value) == values.end())
        values.push_back(value);
}

struct ItemPos {
    int Item = -1;
    int Offs = 0;
};

// What a list operation needs to know of the paragraphs it walks.
struct ListRequest {
    int ListNo = -1;
    int LevelOrStep = 0;
    TRVListOperation Operation = rvloApply;
    int StartFrom = 1;
    bool UseStartFrom = false;
};

// What the walk reports back: the lists whose later markers must be renumbered, the change in
// the item count, the lowest index where a marker went in or out.
struct ListResult {
    std::vector<int> ListNos;
    int ItemChange = 0;
    int LowestChanged = -1;
    // The markers that were as asked already and stay.
    std::vector<const TCustomRVItemInfo*> Kept;
};

// The properties of a marker that its replacement keeps.
struct OldMarker {
    int ListNo = -1;
    int Level = 0;
    int StartFrom = 1;
    bool Reset = false;
    bool Unremovable = false;
    bool PageBreak = false;
    TRVTag Tag;
    std::unique_ptr<TRVCPInfo> Checkpoint;
};

// The marker a paragraph gets: applied, the request's list and level (the old level when the
// request gives none), the start value restarting the first paragraph when asked; re-levelled, the
// old marker moved by the step within its list's levels. Old is a marker or an OldMarker.
struct NewMarker {
    int ListNo = -1;
    int Level = 0;
    int StartFrom = 1;
    bool Reset = false;
};

template <class Old>
NewMarker WantedMarker(TRVStyle* style, const ListRequest& request, const Old* old, bool first)
{
    NewMarker wanted;
    if (request.Operation == rvloApply) {
        wanted.ListNo = request.ListNo;
        wanted.Level = request.LevelOrStep >= 0 ? request.LevelOrStep : old ? old->Level : 0;
        wanted.StartFrom = request.StartFrom;
        wanted.Reset = request.UseStartFrom && first;
        return wanted;
    }
    wanted.ListNo = old->ListNo;
    wanted.StartFrom = old->StartFrom;
    wanted.Reset = old->Reset;
    // A list without levels still takes level 0.
    const int levels = style && wanted.ListNo >= 0 && wanted.ListNo < style->ListStyles().Count()
        ? style->ListStyles()[wanted.ListNo].Levels.Count()
        : 0;
    wanted.Level = std::clamp(old->Level + request.LevelOrStep, 0, std::max(levels - 1, 0));
    return wanted;
}

// The per-paragraph work of ApplyListOperation over first .. last (which follows the changes),
// from the last paragraph to the first; the positions follow the inserted and deleted markers.
void ApplyListToParas(TRVEditRVData& data, const ListRequest& request, int first, int& last,
    std::vector<ItemPos*>& positions, ListResult& result)
{
    TRVStyle* style = data.GetRVStyle();
    bool full = false;
    // The new markers join their lists together after the loop: one by one, each would renumber
    // every marker after it, from the last paragraph up the whole list again.
    struct JoinLater {
        TRVEditRVData& Data;
        const int First;
        const int& Last;
        explicit JoinLater(TRVEditRVData& data, int first, const int& last)
            : Data(data), First(first), Last(last)
        {
            Data.MarkersJoinLater = true;
        }
        void Join()
        {
            Data.MarkersJoinLater = false;
            Data.AddNumberingOfRange(First, Last);
        }
        // Left by an error: the markers inserted so far join all the same, and the error goes on.
        ~JoinLater()
        {
            if (!Data.MarkersJoinLater)
                return;
            try {
                Join();
            } catch (...) {
            }
        }
    };
    std::optional<JoinLater> joinLater(std::in_place, data, first, last);
    auto noteChange = [&](int itemNo) {
        result.LowestChanged = result.LowestChanged < 0 ? itemNo : std::min(result.LowestChanged, itemNo);
    };
    for (int i = last; i >= first; --i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (!item->IsParaStart() || item->GetBoolValue(0))
            continue;
        const int paraNo = item->ParaNo;
        std::optional<OldMarker> old;
        // The paragraph has items after its marker (or no marker at all).
        bool hasBody = true;
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            if (HasTextNumbering(style, marker->ListNo))
                AddUnique(result.ListNos, marker->ListNo);
            // A marker that is already as asked stays: replacing it by its equal would be an
            // undo step that changes nothing.
            if (request.Operation != rvloRemove) {
                const NewMarker wanted = WantedMarker(style, request, marker, i == first);
                if (wanted.ListNo == marker->ListNo && wanted.Level == marker->Level
                    && wanted.StartFrom == marker->StartFrom && wanted.Reset == marker->Reset) {
                    result.Kept.push_back(marker);
                    continue;
                }
            }
            old.emplace();
            old->ListNo = marker->ListNo;
            old->Level = marker->Level;
            old->StartFrom = marker->StartFrom;
            old->Reset = marker->Reset;
            old->Unremovable = marker->Unremovable;
            old->PageBreak = marker->GetPageBreakBefore();
            old->Tag = marker->Tag;
            if (marker->Checkpoint)
                old->Checkpoint = CloneCheckpoint(*marker->Checkpoint, data.TagsArePChars());
            hasBody = i + 1 < data.GetItemCount() && !data.IsParaStart(i + 1);
            data.UndoableDeleteItem(i, full);
            --last;
            --result.ItemChange;
            noteChange(i);
            // Positions on the marker go to the start of what takes its place.
            for (ItemPos* p : positions) {
                if (p->Item > i) {
                    --p->Item;
                } else if (p->Item == i) {
                    if (i < data.GetItemCount()) {
                        p->Offs = data.GetOffsBeforeItem(i);
                    } else if (i > 0) {
                        p->Item = i - 1;
                        p->Offs = data.GetOffsAfterItem(i - 1);
                    }
                }
            }
            if (request.Operation == rvloRemove) {
                // The text after the marker starts the paragraph, and keeps its page break. It is
                // made to start it only now, with the marker gone: undone, it continues again
                // before the marker comes back, so the marker's own page break is not touched.
                if (hasBody) {
                    data.UndoableNewLine(i, false, full, -1);
                    if (old->PageBreak)
                        data.UndoableSetPageBreak(i, true);
                }
                continue;
            }
        } else if (request.Operation != rvloApply) {
            continue;
        }

        // The new marker.
        const NewMarker wanted = WantedMarker(style, request, old ? &*old : nullptr, i == first);
        const int listNo = wanted.ListNo;
        auto marker = std::make_unique<TRVMarkerItemInfo>(&data, listNo, wanted.Level, wanted.StartFrom, wanted.Reset);
        marker->ParaNo = paraNo;
        if (old) {
            marker->Checkpoint = std::move(old->Checkpoint);
            marker->Tag = old->Tag;
            marker->Unremovable = old->Unremovable;
        }
        if (HasTextNumbering(style, listNo))
            AddUnique(result.ListNos, listNo);
        // The page break goes to the marker, which starts the paragraph from now on.
        bool pageBreak = old && old->PageBreak;
        if (hasBody && data.GetItem(i)->GetPageBreakBefore()) {
            pageBreak = true;
            data.UndoableSetPageBreak(i, false);
        }
        for (ItemPos* p : positions)
            if (p->Item >= i)
                ++p->Item;
        std::string text;
        data.UndoableInsertItem(i, text, std::move(marker), false, full);
        if (hasBody)
            data.UndoableNewLine(i + 1, true, full, paraNo);
        if (pageBreak)
            data.UndoableSetPageBreak(i, true);
        ++last;
        ++result.ItemChange;
        noteChange(i);
    }
    joinLater->Join();
    joinLater.reset();
    if (result.LowestChanged >= 0 && result.LowestChanged < data.GetItemCount())
        data.LaterSpellCheck(result.LowestChanged, 0, false);
}

} // namespace

// --- applying, removing and re-levelling lists ----------------------------------------------------------

void TRVEditRVData::ApplyListOperation(int listNo, int levelOrStep, TRVListOperation operation, int startFrom,
    bool useStartFrom)
{
    TRVStyle* style = GetRVStyle();
    if (!style)
        return;
    // A list number that names no list style would make markers of no list.
    if (operation == rvloApply && (listNo < 0 || listNo >= style->ListStyles().Count())) {
        Beep();
        return;
    }
    EnsureItemExists();
    if (GetItemCount() == 0 || DrawItems.Count() == 0)
        return;
    BeginUndoAction(rvukList, true);
    try {
        int lastItem = -1;
        ListResult result;
        {
            TRVUndoGroupScope group(*this);
            // The range, ordered, and the selection as it runs.
            int firstItem = -1, firstOffs = 0, lastSelItem = -1, lastOffs = 0;
            GetSelectionOrCaretBounds(firstItem, firstOffs, lastSelItem, lastOffs, true);
            ItemPos anchor, moving;
            GetSelectionOrCaretBounds(anchor.Item, anchor.Offs, moving.Item, moving.Offs, false);
            const bool hadSelection = SelectionExists(false, false);
            int lastPiece = -1;
            ItemToLastDrawItem(lastSelItem, lastPiece);
            int fromPiece = 0, toPiece = -1;
            GetParaDrawItemRange(ItemToFirstDrawItem(firstItem), lastPiece, fromPiece, toPiece);
            int first = 0;
            ExpandToParas(firstItem, lastSelItem, first, lastItem);

            const int widthBefore = GetMinWidthOfItemRange(first, lastItem);
            std::vector<ItemPos*> positions{&anchor, &moving};
            ListRequest request{listNo, levelOrStep, operation, startFrom, useStartFrom};
            ApplyListToParas(*this, request, first, lastItem, positions, result);
            // A paragraph of the range whose marker stayed may show another number now (a marker
            // of its list came or went before it); this layout makes the whole range again, but
            // undo and redo lay out only what their records touch: such paragraphs are recorded.
            if (result.LowestChanged >= 0 && !result.Kept.empty())
                for (int i = first; i <= lastItem && i < GetItemCount(); ++i)
                    if (std::find(result.Kept.begin(), result.Kept.end(), GetItem(i)) != result.Kept.end())
                        RecordReformatRange(i, GetParaEndItemNo(i), false);
            const int widthAfter = GetMinWidthOfItemRange(first, lastItem);
            const bool full
                = widthBefore != widthAfter && (widthBefore >= DocumentWidth || DocumentWidth < widthAfter);
            {
                TRVStateFlagScope reformatting(*this, rvstStyleReformat);
                ReformatAfterEdit(full, fromPiece, result.ItemChange, toPiece);
            }
            if (hadSelection)
                StoreSelectionBounds(anchor.Item, moving.Item, anchor.Offs, moving.Offs);
            int drawItemOffs = 0;
            ItemToDrawItem(moving.Item, moving.Offs, FCaretDrawItemNo, drawItemOffs);
            MoveCaretOffMarker(true, drawItemOffs);
            BuildCaretStops(drawItemOffs - 2);
            UpdateCaret(true, true, false);
        }
        // Paragraphs that were as asked already leave no action behind, and the refresh then
        // records nothing: no number changed.
        DeleteEmptyUndoAction();
        // The markers after the range continue from the last marker at or before its end.
        int markerIndex = -1;
        if (TRVMarkerList* markers = GetMarkers(false))
            if (TRVMarkerItemInfo* previous = FindPreviousListedMarker(lastItem, *markers))
                markerIndex = previous->GetIndexInList(markers);
        RefreshNumbering(lastItem, markerIndex, {}, result.ListNos, -1);
        InvalidateParentControl();
    } catch (...) {
        Change();
        throw;
    }
    Change();
}

// --- numbering refresh ----------------------------------------------------------------------------------

void TRVEditRVData::CollectNumbering(int firstItemNo, int lastItemNo, bool beforeChange,
    std::vector<std::string>& seqNames, std::vector<int>& listNos, int& seqIndex, int& markerIndex,
    int& outLastItemNo)
{
    seqNames.clear();
    listNos.clear();
    seqIndex = -1;
    markerIndex = -1;
    outLastItemNo = lastItemNo;
    TRVMarkerList* markers = GetMarkers(false);
    TRVSeqList* seqs = GetSeqList(false);
    if (firstItemNo < 0 || (!markers && !seqs) || GetItemCount() == 0)
        return;
    LimitItemNo(firstItemNo);
    LimitItemNo(lastItemNo);
    int first = 0, last = 0;
    ExpandToParas(firstItemNo, lastItemNo, first, last);
    TRVStyle* style = GetRVStyle();
    // The items in document order, those of sub-documents numbered in the same lists (a table's
    // cells) where their holder stands: a deleted table takes its notes and list items with it,
    // and the later ones are renumbered.
    auto visit = [&](auto& self, TCustomRVData& data, int from, int to, int depth) -> void {
        if (depth > RVMaxNestingDepth)
            throw EZozaRizaError("Documents are nested too deeply");
        for (int i = from; i <= to; ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
                // Before a change, the place before the range's first marker of any list: a
                // change that removes the range's markers removes those of bulleted lists too,
                // and the place must stay before all of them.
                if (beforeChange && markerIndex < 0)
                    markerIndex = marker->GetIndexInList(markers);
                if (!HasTextNumbering(style, marker->ListNo))
                    continue;
                AddUnique(listNos, marker->ListNo);
                if (!beforeChange)
                    markerIndex = marker->GetIndexInList(markers);
            } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) {
                const std::string name = AnsiLowerCase(seq->SeqName);
                const auto at = std::lower_bound(seqNames.begin(), seqNames.end(), name);
                if (at == seqNames.end() || *at != name)
                    seqNames.insert(at, name);
                if (!beforeChange || seqIndex < 0)
                    seqIndex = seq->GetIndexInList(seqs);
            }
            std::unique_ptr<TRVStoreSubRVData> state;
            for (TCustomRVData* sub = item->GetSubRVData(state, rvdFirst); sub;
                 sub = item->GetSubRVData(state, rvdNext)) {
                TCustomRVData* subData = sub->GetRVData();
                if (subData->GetItemCount() > 0 && subData->GetMarkers(false) == markers
                    && subData->GetSeqList(false) == seqs)
                    self(self, *subData, 0, subData->GetItemCount() - 1, depth + 1);
            }
        }
    };
    visit(visit, *this, first, last, 0);
    if (beforeChange) {
        if (markerIndex >= 0)
            --markerIndex;
        if (seqIndex >= 0)
            --seqIndex;
    }
    outLastItemNo = last;
}

namespace {

// The markers (or sequence items) of the refreshed lists that are items of this document itself,
// in document order, with their index in the numbering list.
struct DirectEntry {
    int ItemNo;
    int ListIndex;
};

} // namespace

void TRVEditRVData::RefreshNumbering(int lastItemNo, int markerIndex, const std::vector<std::string>& seqNames,
    const std::vector<int>& listNos, int seqIndex)
{
    TRVMarkerList* markers = GetMarkers(false);
    TRVSeqList* seqs = GetSeqList(false);
    if ((!markers && !seqs) || (listNos.empty() && seqNames.empty()))
        return;
    const bool withMarkers = markers && !listNos.empty();
    const bool withSeqs = seqs && !seqNames.empty();
    auto isListed = [&](int listNo) { return std::find(listNos.begin(), listNos.end(), listNo) != listNos.end(); };
    auto isNamed = [&](const TRVSeqItemInfo& seq) {
        return std::binary_search(seqNames.begin(), seqNames.end(), AnsiLowerCase(seq.SeqName));
    };

    // The last numbered item whose number may have changed, and where it lives.
    bool elsewhere = false;
    int lastMarker = -1, lastSeq = -1, later = -1;
    const int from = std::max(lastItemNo + 1, 0);
    if (withMarkers) {
        TRVIntegerList numbers;
        for (int listNo : listNos)
            numbers.Add(listNo);
        int position = -1;
        lastMarker = FindLastMarkerOfLists(markerIndex, numbers, position);
        if (lastMarker >= 0) {
            const TCustomRVItemInfo* marker = (*markers)[lastMarker];
            const int itemNo = FindItemContaining(from, marker);
            if (itemNo < 0 || GetItem(itemNo) != marker)
                elsewhere = true;
            later = std::max(later, itemNo);
        }
    }
    if (withSeqs && !elsewhere) {
        lastSeq = FindLastSeqOfNames(seqIndex, seqNames);
        if (lastSeq >= 0) {
            const TCustomRVItemInfo* seq = (*seqs)[lastSeq];
            const int itemNo = FindItemContaining(from, seq);
            if (itemNo < 0 || GetItem(itemNo) != seq)
                elsewhere = true;
            later = std::max(later, itemNo);
        }
    }

    // The numbered items of this document up to it, and the paragraphs whose layout changed:
    // those whose marker measures otherwise now than it is laid out, and those holding a numbered
    // sequence item, are laid out again. Undo and redo lay out only the recorded paragraphs, so
    // also recorded are those whose marker measures otherwise than before the edit, though the
    // edit's own layout may show the new number already.
    std::vector<DirectEntry> directMarkers, directSeqs;
    std::vector<std::pair<int, int>> paras, recorded;
    auto addPara = [this](std::vector<std::pair<int, int>>& to, int itemNo) {
        int paraFirst = 0, paraLast = 0;
        ExpandToParas(itemNo, itemNo, paraFirst, paraLast);
        if (!to.empty() && paraFirst <= to.back().second + 1)
            to.back().second = std::max(to.back().second, paraLast);
        else
            to.emplace_back(paraFirst, paraLast);
    };
    auto sameMeasure = [](const TRVMarkerItemInfo::Measure& a, const TRVMarkerItemInfo::Measure& b) {
        return a.Width == b.Width && a.Height == b.Height && a.LeftAdjust == b.LeftAdjust;
    };
    qv::Canvas* canvas = GetFormatCanvas();
    if (!elsewhere && later >= 0) {
        int first = 0, last = 0;
        ExpandToParas(from, later, first, last);
        // The pieces are walked beside the items: a marker's piece shows its measure as laid out.
        int piece = ItemToFirstDrawItem(first);
        for (int i = first; i <= last; ++i) {
            TCustomRVItemInfo* item = GetItem(i);
            bool reformat = false, record = false;
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item); marker && withMarkers && isListed(marker->ListNo)) {
                const int index = marker->GetIndexInList(markers);
                if (index > markerIndex)
                    directMarkers.push_back({i, index});
                while (piece >= 0 && piece < DrawItems.Count() && DrawItems.ItemNoOf(piece) < i)
                    ++piece;
                if (!canvas || piece < 0 || piece >= DrawItems.Count() || DrawItems.ItemNoOf(piece) != i) {
                    reformat = true;
                } else {
                    // The number's text changed; the line stays as it is while the measure does.
                    const TRVDrawLineInfo& shown = *DrawItems.GetItem(piece);
                    const TRVMarkerItemInfo::Measure m = marker->MeasureMarker(*canvas, this, nullptr);
                    reformat = m.Width != shown.Width - shown.JustifySpace || m.Height != shown.Height
                        || m.LeftAdjust != shown.LeftAdjust;
                    if (const std::string* before = marker->TextBeforeEdit(*markers); before && !reformat) {
                        std::string now = std::exchange(marker->DisplayString, *before);
                        const TRVMarkerItemInfo::Measure old = marker->MeasureMarker(*canvas, this, nullptr);
                        marker->DisplayString = std::move(now);
                        record = !sameMeasure(old, m);
                    }
                }
            } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item); seq && withSeqs && isNamed(*seq)) {
                const int index = seq->GetIndexInList(seqs);
                if (index > seqIndex)
                    directSeqs.push_back({i, index});
                reformat = true;
            }
            if (reformat)
                addPara(paras, i);
            if (reformat || record)
                addPara(recorded, i);
        }
        // Numbered items of the lists between this document's own ones live in sub-documents of
        // the range: their layout is the root's to make.
        auto interleaved = [](const std::vector<DirectEntry>& direct, int lastIndex, auto countBetween) {
            if (direct.empty())
                return lastIndex >= 0;
            if (direct.back().ListIndex != lastIndex)
                return true;
            return countBetween(direct.front().ListIndex, direct.back().ListIndex)
                != static_cast<int>(direct.size());
        };
        if (withMarkers && lastMarker >= 0)
            elsewhere = elsewhere || interleaved(directMarkers, lastMarker, [&](int a, int b) {
                int n = 0;
                for (int k = a; k <= b; ++k)
                    n += isListed((*markers)[k]->ListNo) ? 1 : 0;
                return n;
            });
        if (withSeqs && lastSeq >= 0)
            elsewhere = elsewhere || interleaved(directSeqs, lastSeq, [&](int a, int b) {
                int n = 0;
                for (int k = a; k <= b; ++k)
                    n += isNamed(*(*seqs)[k]) ? 1 : 0;
                return n;
            });
    }

    // A number measured otherwise may widen or narrow the document: a line that does not wrap
    // is as wide as all its numbers, and the widest line sets the document's width.
    if (!elsewhere && !paras.empty() && WidthOfAFullFormat() != DocumentWidth)
        elsewhere = true;
    if (elsewhere) {
        // Another document of the same root shows some of the numbers, or the document's width
        // changed: the root is made again, with its tables' cells (a table keeps the layout of
        // cells it was not told of, and a number in a cell may be measured otherwise now).
        auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
        if (!root)
            root = this;
        root->Format(true, true, false, 0, root->GetFormatCanvas(), false, true, true);
        RecordReformatRange(-1, -1, true);
        root->InvalidateParentControl();
        return;
    }
    for (auto it = recorded.rbegin(); it != recorded.rend(); ++it)
        RecordReformatRange(it->first, it->second, false);
    // From the last paragraph to the first, so that the pieces of the earlier ones stay put.
    for (auto it = paras.rbegin(); it != paras.rend(); ++it) {
        const int firstPiece = ItemToFirstDrawItem(it->first);
        int lastPiece = -1;
        ItemToLastDrawItem(it->second, lastPiece);
        if (firstPiece >= 0 && lastPiece >= firstPiece)
            FormatParas(firstPiece, lastPiece, false, false, 0);
    }
    // Markers with a new number of the same measure are only painted again.
    if (later >= 0)
        InvalidateParentControl();
}

namespace {

// A numbered item is laid out otherwise than it measures now: a marker or a numbered item (a
// note) whose piece has another width or height than its text gives it, or that has no piece.
bool LaidOutOtherwise(TCustomRVFormattedData& data, int itemNo, qv::Canvas& canvas)
{
    const int piece = data.ItemToFirstDrawItem(itemNo);
    if (piece < 0 || piece >= data.DrawItems.Count() || data.DrawItems.ItemNoOf(piece) != itemNo)
        return true;
    const TRVDrawLineInfo& shown = *data.DrawItems.GetItem(piece);
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
        const TRVMarkerItemInfo::Measure m = marker->MeasureMarker(canvas, &data, nullptr);
        return m.Width != shown.Width - shown.JustifySpace || m.Height != shown.Height
            || m.LeftAdjust != shown.LeftAdjust;
    }
    if (auto* label = dynamic_cast<TRVLabelItemInfo*>(item))
        return label->MeasuredWidth() != shown.Width - shown.JustifySpace || label->MeasuredHeight() != shown.Height;
    return false;
}

} // namespace

void TRVEditRVData::LayOutRenumbered()
{
    TRVMarkerList* markers = GetMarkers(false);
    TRVSeqList* seqs = GetSeqList(false);
    const std::size_t count = (markers ? markers->Renumbered.size() : 0) + (seqs ? seqs->Renumbered.size() : 0);
    if (count == 0 || (StateFlags & rvstFormattingInProgress))
        return;
    std::unordered_set<const void*> renumbered;
    renumbered.reserve(count);
    if (markers) {
        renumbered.insert(markers->Renumbered.begin(), markers->Renumbered.end());
        markers->Renumbered.clear();
    }
    if (seqs) {
        renumbered.insert(seqs->Renumbered.begin(), seqs->Renumbered.end());
        seqs->Renumbered.clear();
    }

    // The renumbered items that stand in this document's own lines and are laid out otherwise,
    // and whether any such stands in another document (a cell, an open cell's editor). The walk
    // goes down the tables' cells (as their editors show them) until every item is found.
    std::vector<int> own;
    bool elsewhere = false;
    std::size_t found = 0;
    std::function<void(TCustomRVData&, int)> walk = [&](TCustomRVData& data, int depth) {
        if (depth > RVMaxNestingDepth)
            return;
        auto* formatted = dynamic_cast<TCustomRVFormattedData*>(&data);
        qv::Canvas* canvas = formatted ? formatted->GetFormatCanvas() : nullptr;
        for (int i = 0; i < data.GetItemCount() && found < renumbered.size() && !elsewhere; ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (renumbered.count(item)) {
                ++found;
                // Numbers in documents that are not laid out (a note's text) wait for their print.
                if (formatted && canvas && LaidOutOtherwise(*formatted, i, *canvas)) {
                    if (formatted == this)
                        own.push_back(i);
                    else
                        elsewhere = true;
                }
            }
            if (!item->GetBoolValue(9))
                continue;
            std::unique_ptr<TRVStoreSubRVData> state;
            for (TCustomRVData* sub = item->GetSubRVData(state, rvdFirst); sub && !elsewhere;
                 sub = item->GetSubRVData(state, rvdNext))
                walk(*sub->GetRVData(), depth + 1);
        }
    };
    walk(*this, 0);
    InvalidateParentControl();
    if (own.empty() && !elsewhere)
        return;
    // A number in another document: the root is made again with its tables' cells, as a full
    // format makes them (a table keeps the layout of cells it was not told of); also when a
    // number of this document makes it wider or narrower.
    if (elsewhere || WidthOfAFullFormat() != DocumentWidth) {
        Format(true, true, false, 0, GetFormatCanvas(), false, true, true);
        return;
    }
    // From the last paragraph to the first, so that the pieces of the earlier ones stay put.
    std::vector<std::pair<int, int>> paras;
    for (const int itemNo : own) {
        int first = 0, last = 0;
        ExpandToParas(itemNo, itemNo, first, last);
        if (!paras.empty() && first <= paras.back().second + 1)
            paras.back().second = std::max(paras.back().second, last);
        else
            paras.emplace_back(first, last);
    }
    for (auto it = paras.rbegin(); it != paras.rend(); ++it) {
        const int firstPiece = ItemToFirstDrawItem(it->first);
        int lastPiece = -1;
        ItemToLastDrawItem(it->second, lastPiece);
        if (firstPiece >= 0 && lastPiece >= firstPiece)
            FormatParas(firstPiece, lastPiece, false, false, 0);
    }
}

void TRVEditRVData::RefreshNumberingOfRange(int firstItemNo, int lastItemNo)
{
    std::vector<std::string> seqNames;
    std::vector<int> listNos;
    int seqIndex = -1, markerIndex = -1, outLastItemNo = lastItemNo;
    CollectNumbering(firstItemNo, lastItemNo, false, seqNames, listNos, seqIndex, markerIndex, outLastItemNo);
    RefreshNumbering(outLastItemNo, markerIndex, seqNames, listNos, seqIndex);
}

// --- markers of new paragraphs and positions off markers -----------------------------------------------

bool TRVEditRVData::CopyParaListMarker(int itemNo, int insertIndex, bool undoable, bool& fullReformat)
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        return false;
    const int first = GetFirstParaItem(itemNo);
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(first));
    if (!marker)
        return false;
    std::unique_ptr<TCustomRVItemInfo> copy = CloneItem(*marker, this, false);
    auto& copied = static_cast<TRVMarkerItemInfo&>(*copy);
    copied.Reset = false;
    copied.Unremovable = false;
    // The copy starts a further paragraph: the page break stays with the first one.
    copied.ItemOptions &= ~rvioPageBreakBefore;
    std::string text = GetItemTextRaw(first);
    if (undoable) {
        UndoableInsertItem(insertIndex, text, std::move(copy), false, fullReformat);
    } else {
        TCustomRVItemInfo* raw = copy.get();
        raw->Inserting(this, text, false);
        InsertEntry(insertIndex, std::move(text), std::move(copy));
        raw->Inserted(this, insertIndex);
        AddMarkerInList(insertIndex);
    }
    return true;
}

void TRVEditRVData::MovePositionOffMarker(int& itemNo, int& itemOffs, bool forward)
{
    if (itemNo < 0 || itemNo >= GetItemCount() || GetItemStyle(itemNo) != rvsListMarker)
        return;
    if (itemNo > 0 && !forward && itemOffs != 1) {
        --itemNo;
        itemOffs = GetOffsAfterItem(itemNo);
    } else if (itemNo + 1 < GetItemCount()) {
        ++itemNo;
        itemOffs = GetOffsBeforeItem(itemNo);
    }
}

void TRVEditRVData::MoveCaretOffMarker(bool forward, int& offset)
{
    if (FCaretDrawItemNo < 0 || FCaretDrawItemNo >= DrawItems.Count()
        || GetDrawItemStyle(FCaretDrawItemNo) != rvsListMarker)
        return;
    if ((FCaretDrawItemNo == 0 || forward) && FCaretDrawItemNo + 1 < DrawItems.Count()) {
        ++FCaretDrawItemNo;
        offset = GetOffsBeforeDrawItem(FCaretDrawItemNo);
    } else if (FCaretDrawItemNo > 0) {
        --FCaretDrawItemNo;
        offset = GetOffsAfterDrawItem(FCaretDrawItemNo);
    }
}
