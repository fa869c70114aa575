// The document item list across documents: moving items, joining text items, unused-style
// removal, walking nested documents, comparing positions and the numbering lists.
#include "richtext/core/CRVData.h"

#include "richtext/core/RVMarker.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

// --- moving items ----------------------------------------------------------------------------------

void TCustomRVData::MoveItemsFrom(TCustomRVData* source)
{
    // Moving a document into itself would end with its own entries cleared below, so the items
    // would be lost; that call and a null source do nothing.
    if (!source || source == this)
        return;
    // The check stands before the first move, so a mismatch throws while both documents still hold
    // all they had.
    if (TagsArePChars() != source->TagsArePChars())
        throw EZozaRizaError("Can't assign ZozaRiza to ZozaRiza - tags types mismatch");
    auto& entries = source->m_items->Entries;
    for (auto& entry : entries) {
        if (!entry.Item)
            continue;
        // The item's checkpoint moves with it; AddItem makes it this document's checkpoint.
        if (entry.Item->Checkpoint) {
            source->UnlinkCheckpoint(entry.Item->Checkpoint.get(), true);
            // The two links name neighbours in the source's chain. They are nulled so that the
            // checkpoint doesn't carry pointers to another document's checkpoints into this one.
            entry.Item->Checkpoint->NextCheckpoint = entry.Item->Checkpoint->PrevCheckpoint = nullptr;
        }
        // An item that continues the paragraph of the one before it goes to AddItem with -1 in
        // place of its paragraph number; an item that starts a paragraph keeps its number. This
        // has to happen before the move, after which entry.Item is empty.
        if (entry.Item->GetSameAsPrev())
            entry.Item->ParaNo = -1;
        AddItem(std::move(entry.Text), std::move(entry.Item));
    }
    // A document has room for one pending checkpoint. If this one has its own, that stays and the
    // source's is dropped; otherwise the source's is taken over and counted here, which is why the
    // count goes up in that branch alone.
    if (source->PendingCheckpoint) {
        if (PendingCheckpoint)
            source->PendingCheckpoint.reset();
        else {
            PendingCheckpoint = std::move(source->PendingCheckpoint);
            ++CheckpointCount;
        }
    }
    // The loop leaves entries without items, and the chain ends still point at checkpoints that
    // now belong to this document. Both are emptied before source->Clear() runs, so that Clear
    // finds neither hollow entries nor pointers to objects the source has given away.
    entries.clear();
    source->FirstCheckpoint = source->LastCheckpoint = nullptr;
    source->PendingCheckpoint.reset();
    source->CheckpointCount = 0;
    // The flag marks the source for the time of Clear. It is taken off again only if it was off on
    // entry, so a caller that had set it finds it still set.
    const bool wasMoved = source->StateFlags & rvstItemsMovedOut;
    source->StateFlags |= rvstItemsMovedOut;
    source->Clear();
    if (!wasMoved)
        source->StateFlags &= ~rvstItemsMovedOut;
}

// --- joining text items ------------------------------------------------------------------------------

namespace {

// Joins the text item of `second` onto the one of `first` as the editor joins two items: an
// empty item gives way to one with text, which keeps its encoding, style, tag and hint and takes
// the empty one's place (its paragraph or line start) and its bookmark; otherwise the text of
// `second` is appended and its bookmark goes along when `first` has none. Afterwards `first`
// holds the joined item and `second` the one that went, which the caller frees.
void JoinEntries(TRVItemEntry& first, TRVItemEntry& second)
{
    TCustomRVItemInfo& a = *first.Item;
    TCustomRVItemInfo& b = *second.Item;
    // The checkpoint's OwnerItem is a plain back pointer that moving the owner does not change, so
    // it is set anew here; otherwise it would point at the item the caller is about to free. A
    // target that already has a checkpoint keeps it, and the other stays with its own item.
    auto takeCheckpoint = [](TCustomRVItemInfo& to, TCustomRVItemInfo& from) {
        if (to.Checkpoint || !from.Checkpoint)
            return;
        to.Checkpoint = std::move(from.Checkpoint);
        to.Checkpoint->OwnerItem = &to;
    };
    if (first.Text.empty() && !second.Text.empty()) {
        // These three bits tell where an item stands in the text. They come from the empty item,
        // all other bits from the one with text. Example: an empty item that starts paragraph 3,
        // followed by "abc" with rvioSameAsPrev set, gives "abc" with that bit clear and ParaNo 3,
        // so the paragraph still has a start.
        constexpr TRVItemOptions place = rvioSameAsPrev | rvioBR | rvioPageBreakBefore;
        b.ItemOptions = (b.ItemOptions & ~place) | (a.ItemOptions & place);
        b.ParaNo = a.ParaNo;
        takeCheckpoint(b, a);
        // The swap exchanges text and item together, so in this branch too `second` ends up with
        // the item to free, and callers need not know which branch ran. If both texts are empty
        // this branch is skipped and `first` stays.
        std::swap(first, second);
        return;
    }
    first.Text += second.Text;
    takeCheckpoint(a, b);
}

} // namespace

// Decides from the items and from whether their texts are empty, without needing indexes, so that
// MergeAdjacentTextItems can ask about entries that are no longer neighbours. The tests must agree
// with what JoinEntries does: whatever it would lose or move to a wrong place has to be refused
// here.
bool TCustomRVData::CanMergeByContent(const TCustomRVItemInfo* item1, const TCustomRVItemInfo* item2, bool empty1,
    bool empty2, bool ignorePara)
{
    if (!item1 || !item2 || !item1->IsText() || !item2->IsText())
        return false;
    // An item holds one bookmark: two stay apart.
    if (item1->Checkpoint && item2->Checkpoint)
        return false;
    // With an empty item on either side, style, tag, hint and protection are not compared, because
    // JoinEntries keeps those of the item that has text and nothing is mixed. What remains is the
    // paragraph: item2 must continue item1's line of items unless ignorePara is set.
    if (empty1 || empty2)
        return item2->GetSameAsPrev() || ignorePara;
    if (item1->StyleNo != item2->StyleNo)
        return false;
    if (!item2->GetSameAsPrev() && !ignorePara)
        return false;
    TRVStyle* rvStyle = GetRVStyle();
    const int style1 = GetActualStyle(*item1);
    const int style2 = GetActualStyle(*item2);
    if (rvStyle) {
        // A style number at or past the end of the collection counts as not Unicode instead of
        // being looked up. Without a style object this test and the protection test below are
        // skipped, and the items' own IsUnicode still has to match.
        const bool unicode1 = style1 < rvStyle->TextStyles().Count() && rvStyle->TextStyles()[style1].Unicode;
        const bool unicode2 = style2 < rvStyle->TextStyles().Count() && rvStyle->TextStyles()[style2].Unicode;
        if (unicode1 != unicode2)
            return false;
    }
    if (item1->IsUnicode() != item2->IsUnicode())
        return false;
    if (item1->Hint != item2->Hint)
        return false;
    if (!TagsAreEqual(item1->Tag, item2->Tag, TagsArePChars()))
        return false;
    // A bookmark on item1 is no obstacle, since the joined item starts where item1 did. One on
    // item2 is: joining "ab" and "cd" would carry it from the item that starts at "cd" to the one
    // that starts at "ab".
    if (item2->Checkpoint)
        return false;
    // One style is enough to ask about protection, because both items have the same StyleNo by
    // this point.
    if (rvStyle && style1 < rvStyle->TextStyles().Count()
        && (rvStyle->TextStyles()[style1].Protection & (rvprModifyProtect | rvprConcateProtect)))
        return false;
    return true;
}

// item1 must be the item at `index` and item2 the one after it: the texts are read from those two
// places, whatever pointers are passed. The pointers are tested first, so the texts are read only
// once both are known to be text items.
bool TCustomRVData::CanMergeTextItems(int index, const TCustomRVItemInfo* item1, const TCustomRVItemInfo* item2,
    bool ignorePara)
{
    if (!item1 || !item2 || !item1->IsText() || !item2->IsText())
        return false;
    return CanMergeByContent(item1, item2, GetItemTextRaw(index).empty(), GetItemTextRaw(index + 1).empty(),
        ignorePara);
}

// Joins without asking whether the two items may be joined; that is for the caller to find out
// first with CanMergeTextItems.
void TCustomRVData::MergeTextItems(int index)
{
    auto& entries = m_items->Entries;
    // at() throws for an index that has no item after it, before either entry has been touched.
    JoinEntries(entries.at(index), entries.at(index + 1));
    // Whichever item won, JoinEntries leaves the one that went at index + 1. It is handed to
    // FreeItem before the erase, which would otherwise destroy it without that call.
    FreeItem(std::move(entries[index + 1].Item), false);
    entries.erase(entries.begin() + index + 1);
    // Items behind the erased entry have moved down by one, so checkpoint numbers worked out
    // earlier can't be relied on.
    m_checkpointNumbersValid = false;
    ItemsChanged();
}

void TCustomRVData::MergeAdjacentTextItems(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, GetItemCount() - 1);
    if (first > last)
        return;
    auto& entries = m_items->Entries;
    // Each item joins the one kept before it or is kept itself, moved down over the places of
    // the items that went; what is left behind the last kept item is removed at the end.
    int kept = first;
    // The loop starts at first + 1, so the documents nested in the first item are handled here.
    NormalizeSubDocuments(first);
    for (int i = first + 1; i <= last; ++i) {
        // This looks the item up by index, so it has to run while the item still stands at i.
        // Further down entry i may be moved to a lower place or freed, and then holds no item.
        NormalizeSubDocuments(i);
        TRVItemEntry& into = entries[kept];
        // The last argument keeps paragraphs apart: an item that starts a paragraph is not joined
        // to the one before it, even if one of them is empty.
        if (CanMergeByContent(into.Item.get(), entries[i].Item.get(), into.Text.empty(), entries[i].Text.empty(),
                false)) {
            JoinEntries(into, entries[i]);
            FreeItem(std::move(entries[i].Item), false);
        } else if (++kept != i)
            entries[kept] = std::move(entries[i]);
    }
    ItemsChanged();
    if (kept < last) {
        // Traced for items 0 to 3, where 1 joins 0 and 3 joins 2: item 1 is joined with kept at 0,
        // item 2 moves to place 1, item 3 joins it there, and kept ends at 1. Entries 2 and 3 are
        // then erased in one go. If nothing was joined, kept equals last and the checkpoint
        // numbers stay valid.
        entries.erase(entries.begin() + kept + 1, entries.begin() + last + 1);
        m_checkpointNumbersValid = false;
    }
}

// Recurses by way of MergeAdjacentTextItems, which calls this method for each item of a nested
// document, so documents at every depth are done. An empty nested document gives the range 0 to
// -1, which returns at once.
void TCustomRVData::NormalizeSubDocuments(int itemNo)
{
    // The walk's place is kept in `state` between calls, so the same object has to be passed from
    // rvdFirst through the last rvdNext.
    std::unique_ptr<TRVStoreSubRVData> state;
    TCustomRVItemInfo* item = GetItem(itemNo);
    for (TCustomRVData* sub = item->GetSubRVData(state, rvdFirst); sub; sub = item->GetSubRVData(state, rvdNext))
        sub->MergeAdjacentTextItems(0, sub->GetItemCount() - 1);
}

// --- unused styles -----------------------------------------------------------------------------------

void TRVDeleteUnusedStylesData::Mark(TRVIntegerList& marks, int index)
{
    // Indexes outside the list are ignored, so a caller may pass a negative or outdated style
    // number without testing it.
    if (index >= 0 && index < marks.Count())
        marks.Put(index, 1);
}

// Turns an old style number into the new one, using a list already converted by ToShifts. With
// marks 0,1,0,0,1 the shifts are 0,2,0,0,4: style 1 becomes 1 + 1 - 2 = 0 and style 4 becomes 4 +
// 1 - 4 = 1. Negative numbers pass unchanged and numbers past the end become -1. The value must
// belong to a kept style, as a 0 entry would yield value + 1.
int TRVDeleteUnusedStylesData::Renumbered(const TRVIntegerList& marks, int value)
{
    if (value < 0)
        return value;
    if (value >= marks.Count())
        return -1;
    return value + 1 - marks[value];
}

void TRVDeleteUnusedStylesData::Init(TRVStyle& rvStyle)
{
    // Init runs once per data object, so that a second MarkStylesInUse with the same object adds
    // to the marks instead of wiping them.
    if (Prepared)
        return;
    Prepared = true;
    // A collection that is not to be cleaned starts with every style marked. Its styles then all
    // count as used, and an unconverted entry of 1 makes Renumbered return the number it was
    // given.
    TextStyleMarks = TRVIntegerList::CreateFilled(rvStyle.TextStyles().Count(), CleanTextStyles ? 0 : 1);
    ParaStyleMarks = TRVIntegerList::CreateFilled(rvStyle.ParaStyles().Count(), CleanParaStyles ? 0 : 1);
    ListStyleMarks = TRVIntegerList::CreateFilled(rvStyle.ListStyles().Count(), CleanListStyles ? 0 : 1);
    if (CleanTextStyles && rvStyle.DefUnicodeStyle >= 0) {
        if (rvStyle.DefUnicodeStyle < TextStyleMarks.Count())
            Mark(TextStyleMarks, rvStyle.DefUnicodeStyle);
        else
            rvStyle.DefUnicodeStyle = -1;
    }
    // Standard styles count as used from the outset, even if no item refers to them, and so do the
    // styles they refer to once MarkReferencedStyles has run.
    auto markStandard = [](TCustomRVInfos& styles, TRVIntegerList& marks, bool clean) {
        if (!clean)
            return;
        for (int i = 0; i < styles.Count(); ++i)
            if (styles.Entry(i).Standard())
                Mark(marks, i);
    };
    markStandard(rvStyle.TextStyles(), TextStyleMarks, CleanTextStyles);
    markStandard(rvStyle.ParaStyles(), ParaStyleMarks, CleanParaStyles);
    markStandard(rvStyle.ListStyles(), ListStyleMarks, CleanListStyles);
}

namespace {

enum class Collection { Text, Para, List };

// Marks the styles that used styles refer to, visiting each once; a reference beyond the
// collection is set to -1 in the referring style.
void MarkReferencedStyles(TCustomRVInfos& styles, TRVIntegerList& marks, Collection kind)
{
    const int count = styles.Count();
    // The marks can't double as the visited flags: a style marked by an item is used, but its own
    // references have not been followed yet. The separate flags also end the walk when styles
    // refer to each other in a circle.
    std::vector<char> visited(count, 0);
    std::vector<int> work;
    for (int i = 0; i < count; ++i)
        if (marks[i])
            work.push_back(i);
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        // A style can be on the stack more than once, when several styles refer to it before its
        // turn comes.
        if (visited[i])
            continue;
        visited[i] = 1;
        marks.Put(i, 1);
        TCustomRVInfo& style = styles.Entry(i);
        // The reset comes in as a callback because the base style is changed through a setter and
        // the other references are plain fields. Example: if style 4 is used, is based on 2, and 2
        // is based on 0, the walk marks 4, 2 and 0.
        auto follow = [&](int ref, auto reset) {
            if (ref < 0)
                return;
            if (ref >= count) {
                reset();
                return;
            }
            if (!visited[ref])
                work.push_back(ref);
        };
        follow(style.BaseStyleNo(), [&] { style.SetBaseStyleNo(-1); });
        if (kind == Collection::Text) {
            auto& text = static_cast<TFontInfo&>(style);
            follow(text.NextStyleNo, [&] { text.NextStyleNo = -1; });
        } else if (kind == Collection::Para) {
            auto& para = static_cast<TParaInfo&>(style);
            follow(para.NextParaNo, [&] { para.NextParaNo = -1; });
        }
    }
}

void FreeUnmarked(TCustomRVInfos& styles, const TRVIntegerList& marks)
{
    // Runs from the end because a deletion shifts the styles behind it; those still to be looked
    // at keep the numbers that the marks are indexed by. It works on shifts as well as marks,
    // since in both 0 stands for a style to remove.
    for (int i = styles.Count() - 1; i >= 0; --i)
        if (marks[i] == 0)
            styles.Delete(i);
}

void ToShifts(TRVIntegerList& marks)
{
    // Each kept style gets one plus the number of removed styles before it. Counting from 1 keeps
    // these values apart from 0, which goes on meaning removed.
    int counter = 1;
    for (int i = 0; i < marks.Count(); ++i) {
        if (marks[i])
            marks.Put(i, counter);
        else
            ++counter;
    }
}

} // namespace

void TRVDeleteUnusedStylesData::ConvertToShifts(TRVStyle& rvStyle)
{
    // A second run would delete by the old numbers from collections that are already shortened,
    // and so remove styles in use.
    if (Shifted)
        return;
    Shifted = true;
    if (CleanTextStyles) {
        ToShifts(TextStyleMarks);
        FreeUnmarked(rvStyle.TextStyles(), TextStyleMarks);
        for (int i = 0; i < rvStyle.TextStyles().Count(); ++i) {
            TFontInfo& style = rvStyle.TextStyles()[i];
            // The references are translated after the deletion, on the kept styles only. What they
            // refer to was marked by MarkReferencedStyles, so Renumbered meets no removed style
            // here.
            style.SetBaseStyleNo(Renumbered(TextStyleMarks, style.BaseStyleNo()));
            style.NextStyleNo = Renumbered(TextStyleMarks, style.NextStyleNo);
        }
    }
    if (CleanParaStyles) {
        ToShifts(ParaStyleMarks);
        FreeUnmarked(rvStyle.ParaStyles(), ParaStyleMarks);
        for (int i = 0; i < rvStyle.ParaStyles().Count(); ++i) {
            TParaInfo& style = rvStyle.ParaStyles()[i];
            style.SetBaseStyleNo(Renumbered(ParaStyleMarks, style.BaseStyleNo()));
            style.NextParaNo = Renumbered(ParaStyleMarks, style.NextParaNo);
        }
    }
    // The paragraph styles' default text styles follow the text styles even when the paragraph
    // styles themselves are kept, so no paragraph points at the wrong text style.
    if (CleanTextStyles)
        for (int i = 0; i < rvStyle.ParaStyles().Count(); ++i) {
            TParaInfo& style = rvStyle.ParaStyles()[i];
            style.DefStyleNo = Renumbered(TextStyleMarks, style.DefStyleNo);
        }
    if (CleanListStyles) {
        ToShifts(ListStyleMarks);
        FreeUnmarked(rvStyle.ListStyles(), ListStyleMarks);
        for (int i = 0; i < rvStyle.ListStyles().Count(); ++i) {
            TRVListInfo& style = rvStyle.ListStyles()[i];
            style.SetBaseStyleNo(Renumbered(ListStyleMarks, style.BaseStyleNo()));
        }
    }
}

void TCustomRVData::MarkItemStylesInUse(TRVDeleteUnusedStylesData& data)
{
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->MarkStylesInUse(data);
}

// Has to run after ConvertToShifts, since the items translate their style numbers with the shift
// lists that it makes from the marks.
void TCustomRVData::UpdateItemStyles(TRVDeleteUnusedStylesData& data)
{
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->UpdateStyles(data);
}

void TCustomRVData::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle)
        return;
    data.Init(*rvStyle);
    MarkItemStylesInUse(data);
    // Paragraph styles are completed first: one that is reached only through another paragraph
    // style is kept too, and its DefStyleNo must then be marked below. If paragraph styles are not
    // being cleaned, all are marked and all their default text styles count.
    if (data.CleanParaStyles)
        MarkReferencedStyles(rvStyle->ParaStyles(), data.ParaStyleMarks, Collection::Para);
    if (data.CleanTextStyles) {
        for (int i = 0; i < rvStyle->ParaStyles().Count(); ++i)
            if (data.ParaStyleMarks[i] && rvStyle->ParaStyles()[i].DefStyleNo >= 0)
                TRVDeleteUnusedStylesData::Mark(data.TextStyleMarks, rvStyle->ParaStyles()[i].DefStyleNo);
        if (rvStyle->DefUnicodeStyle >= 0) {
            if (rvStyle->DefUnicodeStyle < data.TextStyleMarks.Count())
                TRVDeleteUnusedStylesData::Mark(data.TextStyleMarks, rvStyle->DefUnicodeStyle);
            else
                rvStyle->DefUnicodeStyle = -1;
        }
        // Comes last among the text style steps, so that it also follows the references of styles
        // marked just above on behalf of paragraph styles and DefUnicodeStyle.
        MarkReferencedStyles(rvStyle->TextStyles(), data.TextStyleMarks, Collection::Text);
    }
    if (data.CleanListStyles)
        MarkReferencedStyles(rvStyle->ListStyles(), data.ListStyleMarks, Collection::List);
}

// The order of the steps is fixed: marking reads the old numbers, ConvertToShifts deletes styles
// and makes the shifts, and only then can items be translated. Without a style object nothing is
// done.
void TCustomRVData::DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles)
{
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle)
        return;
    TRVDeleteUnusedStylesData data(textStyles, paraStyles, listStyles);
    MarkStylesInUse(data);
    data.ConvertToShifts(*rvStyle);
    UpdateItemStyles(data);
    AfterDeleteStyles(data);
    // DefUnicodeStyle was marked as used, or set to -1 when out of range, so what is translated
    // here belongs to a kept style.
    if (textStyles && rvStyle->DefUnicodeStyle >= 0)
        rvStyle->DefUnicodeStyle = TRVDeleteUnusedStylesData::Renumbered(data.TextStyleMarks, rvStyle->DefUnicodeStyle);
}

// --- walking nested documents ---------------------------------------------------------------------

bool TCustomRVData::EnumItems(const TRVEnumItemsProc& proc, int& userData1, std::intptr_t userData2)
{
    return EnumItemsDepth(proc, userData1, userData2, 0);
}

// Visits each item before the items nested in it, in document order. When `proc` clears `cont`,
// the false result goes up through all levels and ends their loops as well. The depth limit turns
// endless or extreme nesting into an exception before the stack runs out.
bool TCustomRVData::EnumItemsDepth(const TRVEnumItemsProc& proc, int& userData1, std::intptr_t userData2, int depth)
{
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
    bool cont = true;
    for (int i = 0; i < GetItemCount() && cont; ++i) {
        proc(*this, i, userData1, userData2, cont);
        if (!cont)
            break;
        std::unique_ptr<TRVStoreSubRVData> state;
        TCustomRVItemInfo* item = GetItem(i);
        for (TCustomRVData* sub = item->GetSubRVData(state, rvdFirst); sub && cont;
             sub = item->GetSubRVData(state, rvdNext))
            cont = sub->GetRVData()->EnumItemsDepth(proc, userData1, userData2, depth + 1);
    }
    return cont;
}

// Searches the documents nested in one item from last to first. With `before` set, the document at
// that location and those after it are passed over: for a location in the second of three cells,
// only the first cell is searched. Without it all of them are.
TCustomRVItemInfo* TCustomRVData::FindInSubDocumentsBackward(TCustomRVItemInfo& item, TRVStoreSubRVData* before,
    const std::function<bool(const TCustomRVItemInfo&)>& accept, int depth)
{
    std::unique_ptr<TRVStoreSubRVData> state;
    for (TCustomRVData* sub = item.GetSubRVData(state, rvdLast); sub; sub = item.GetSubRVData(state, rvdPrev)) {
        if (before && state && state->Compare(*before) >= 0)
            continue;
        TCustomRVData* data = sub->GetRVData();
        if (TCustomRVItemInfo* found = FindItemBackwardIn(*data, data->GetItemCount() - 1, accept, depth + 1))
            return found;
    }
    return nullptr;
}

TCustomRVItemInfo* TCustomRVData::FindItemBackwardIn(TCustomRVData& rvData, int itemNo,
    const std::function<bool(const TCustomRVItemInfo&)>& accept, int depth)
{
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
    // itemNo is included in the search. A number past the end is brought back to the last item,
    // and -1 finds nothing, so callers can pass itemNo - 1 for the first item of a document.
    for (int i = std::min(itemNo, rvData.GetItemCount() - 1); i >= 0; --i) {
        TCustomRVItemInfo* item = rvData.GetItem(i);
        // An item is offered to `accept` before the items nested in it are searched.
        if (accept(*item))
            return item;
        if (item->GetBoolValue(9))
            if (TCustomRVItemInfo* found = FindInSubDocumentsBackward(*item, nullptr, accept, depth))
                return found;
    }
    return nullptr;
}

// Looks from itemNo backwards in this document, then climbs. On each level it first searches the
// holder's nested documents before the current one, then the parent's items before the holder.
// From the second cell of a table at item 5 the order is: this cell, the first cell, items 4 to 0.
// The holders it climbs through are not offered to `accept`.
TCustomRVItemInfo* TCustomRVData::FindPreviousItemOfClass(int itemNo,
    const std::function<bool(const TCustomRVItemInfo&)>& accept)
{
    if (TCustomRVItemInfo* found = FindItemBackwardIn(*this, itemNo, accept, 0))
        return found;
    TCustomRVData* current = this;
    for (int depth = 0; depth <= RVMaxNestingDepth; ++depth) {
        int parentItemNo = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        current->GetParentInfo(parentItemNo, location);
        TCustomRVData* parent = current->GetAbsoluteParentData();
        // No holding item or no parent means that the outermost document has been searched
        // already.
        if (parentItemNo < 0 || !parent || parent == current)
            return nullptr;
        // The parent is the document that holds the item, also a cell editor's document whose
        // items its cell lends it while open (the cell itself holds none then).
        TCustomRVItemInfo* holder = parent->GetItem(parentItemNo);
        if (location)
            if (TCustomRVItemInfo* found = FindInSubDocumentsBackward(*holder, location.get(), accept, 0))
                return found;
        if (TCustomRVItemInfo* found = FindItemBackwardIn(*parent, parentItemNo - 1, accept, 0))
            return found;
        current = parent;
    }
    throw EZozaRizaError("Documents are nested too deeply");
}

// Tells by address whether `item` is the holder itself or lies in a document nested in it at any
// depth.
bool TCustomRVData::ContainsItem(TCustomRVItemInfo& holder, const TCustomRVItemInfo* item, int depth)
{
    if (&holder == item)
        return true;
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
    std::unique_ptr<TRVStoreSubRVData> state;
    for (TCustomRVData* sub = holder.GetSubRVData(state, rvdFirst); sub; sub = holder.GetSubRVData(state, rvdNext)) {
        TCustomRVData* data = sub->GetRVData();
        for (int i = 0; i < data->GetItemCount(); ++i)
            if (ContainsItem(*data->GetItem(i), item, depth + 1))
                return true;
    }
    return false;
}

// Gives the index in this document, also when the item is nested several levels down: the result
// is then the outer item that holds it. A negative startNo means the beginning, and -1 means not
// found.
int TCustomRVData::FindItemContaining(int startNo, const TCustomRVItemInfo* item)
{
    for (int i = std::max(startNo, 0); i < GetItemCount(); ++i)
        if (ContainsItem(*GetItem(i), item, 0))
            return i;
    return -1;
}

// Negative when position 1 comes first, positive when position 2 does, 0 for the same item. Both
// are raised to a document they share. Example: for an item in a cell of table 5 against item 7 of
// the main document, the first position rises to the table, giving n1 = 5 and n2 = 7, so the
// result is -2.
int TCustomRVData::ComparePositions(int itemNo1, TCustomRVData* rvData2, int itemNo2)
{
    // Documents are matched by address below, so each is first replaced by the one GetSourceRVData
    // names, here and again after every climb.
    TCustomRVData* d1 = GetSourceRVData();
    int n1 = itemNo1;
    std::unique_ptr<TRVStoreSubRVData> s1, s2;
    TCustomRVData* start2 = rvData2->GetSourceRVData();
    TCustomRVData* d2 = start2;
    int n2 = itemNo2;
    int steps = 0;
    while (d2 != d1) {
        // The second position climbs its whole chain again for each level of the first, so the
        // steps grow with the product of the two depths. The limit stops a parent chain that never
        // ends.
        if (++steps > 4 * RVMaxNestingDepth * RVMaxNestingDepth)
            throw EZozaRizaError("Error when comparing positions in the document");
        int parentNo = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        d2->GetParentInfo(parentNo, location);
        TCustomRVData* parent2 = d2->GetAbsoluteParentData();
        if (parentNo >= 0 && parent2) {
            n2 = parentNo;
            s2 = std::move(location);
            d2 = parent2->GetSourceRVData();
            continue;
        }
        int parent1No = -1;
        std::unique_ptr<TRVStoreSubRVData> location1;
        d1->GetParentInfo(parent1No, location1);
        TCustomRVData* parent1 = d1->GetAbsoluteParentData();
        if (parent1No < 0 || !parent1)
            throw EZozaRizaError("Error when comparing positions in the document");
        n1 = parent1No;
        s1 = std::move(location1);
        d1 = parent1->GetSourceRVData();
        // The second position has reached the top without meeting d1, so it starts over from its
        // own document against the raised d1. Its location goes too, because n2 again names an
        // item of start2 itself.
        d2 = start2;
        n2 = itemNo2;
        s2.reset();
    }
    if (n1 != n2)
        return n1 - n2;
    // Both positions lie inside the same item, so their places within it decide. If only one does,
    // the other is the holding item itself, which comes before its contents.
    if (s1 && s2)
        return s1->Compare(*s2);
    if (s1)
        return 1;
    if (s2)
        return -1;
    return 0;
}

// --- inserting, sharing, palettes --------------------------------------------------------------------

bool TCustomRVData::InsertRVFItem(int& index, std::string& text, std::unique_ptr<TCustomRVItemInfo>& item)
{
    TCustomRVItemInfo* raw = item.get();
    // The item's object stays where it is while its ownership moves into the entry, so `raw`
    // remains usable for Inserted and the caller's pointer does not.
    raw->Inserting(this, text, false);
    index = std::clamp(index, 0, GetItemCount());
    InsertEntry(index, std::move(text), std::move(item));
    raw->Inserted(this, index);
    // Both numbering calls look the item up by its index, so they have to follow InsertEntry.
    // `index` is returned clamped, as the place really used.
    AddSeqInList(index);
    AddMarkerInList(index);
    return true;
}

void TCustomRVData::NotifyItemsInserting(TCustomRVData* rvData, bool safe)
{
    for (auto& entry : m_items->Entries)
        entry.Item->Inserting(rvData, entry.Text, safe);
}

void TCustomRVData::UpdateItemsPaletteInfo()
{
    if (ShareItems())
        return;
    for (auto& entry : m_items->Entries)
        entry.Item->UpdatePaletteInfo(GetDoInPaletteMode(), false, GetRVPalette(), GetRVLogPalette());
}

void TCustomRVData::ShareItemsFrom(TCustomRVData* source)
{
    if (!ShareItems() || !source)
        return;
    // Clear must run while m_items is still this document's own list; after the assignment it
    // would work on the source's items. From then on both documents refer to the same list.
    Clear();
    m_items = source->m_items;
    ItemsChanged();
}

void TCustomRVData::UseItemsOf(TCustomRVData* source)
{
    // Unlike ShareItemsFrom, this neither asks ShareItems nor clears first: the present list is
    // simply replaced. A null source changes nothing.
    if (source) {
        m_items = source->m_items;
        ItemsChanged();
    }
}

// --- numbering lists -------------------------------------------------------------------------------

TRVSeqItemInfo* TCustomRVData::FindPreviousSeq(int itemNo)
{
    return static_cast<TRVSeqItemInfo*>(FindPreviousItemOfClass(
        itemNo, [](const TCustomRVItemInfo& item) { return dynamic_cast<const TRVSeqItemInfo*>(&item) != nullptr; }));
}

TRVMarkerItemInfo* TCustomRVData::FindPreviousMarker(int itemNo)
{
    return static_cast<TRVMarkerItemInfo*>(FindPreviousItemOfClass(itemNo,
        [](const TCustomRVItemInfo& item) { return dynamic_cast<const TRVMarkerItemInfo*>(&item) != nullptr; }));
}

TRVSeqItemInfo* TCustomRVData::FindPreviousListedSeq(int itemNo, TRVSeqList& list)
{
    return static_cast<TRVSeqItemInfo*>(FindPreviousItemOfClass(itemNo, [&list](const TCustomRVItemInfo& item) {
        auto* seq = dynamic_cast<TRVSeqItemInfo*>(const_cast<TCustomRVItemInfo*>(&item));
        // Items that are not in the list are passed over, because they can't tell where a new one
        // belongs. The stored index is tested first, so that an item known to be in no list is not
        // searched for.
        return seq && seq->IndexInList >= 0 && seq->GetIndexInList(&list) >= 0;
    }));
}

TRVMarkerItemInfo* TCustomRVData::FindPreviousListedMarker(int itemNo, TRVMarkerList& list)
{
    return static_cast<TRVMarkerItemInfo*>(FindPreviousItemOfClass(itemNo, [&list](const TCustomRVItemInfo& item) {
        auto* marker = dynamic_cast<TRVMarkerItemInfo*>(const_cast<TCustomRVItemInfo*>(&item));
        return marker && marker->IndexInList >= 0 && marker->GetIndexInList(&list) >= 0;
    }));
}

void TCustomRVData::AddSeqInList(int itemNo)
{
    auto* item = dynamic_cast<TRVSeqItemInfo*>(GetItem(itemNo));
    if (!item)
        return;
    TRVSeqList* list = GetSeqList(true);
    // A document outside every numbered document (a cell of a table still being built) has no
    // list: its items are numbered when it joins one.
    if (!list)
        return;
    // An item outside every list has no cached index, so a new item costs no search.
    if (item->IndexInList >= 0 && item->GetIndexInList(list) >= 0)
        return;
    // The search starts at itemNo - 1 to leave out the item itself. Renumbering starts from the
    // new item, as those before it in the list are not affected by it.
    InsertSeqAfter(*list, item, FindPreviousListedSeq(itemNo - 1, *list));
    RenumberSeqs(*list, item->IndexInList);
}

void TCustomRVData::DeleteSeqFromList(TCustomRVItemInfo* item, bool clearing)
{
    auto* seq = dynamic_cast<TRVSeqItemInfo*>(item);
    // An item in a list always knows an index there, so one without is in none.
    if (!seq || seq->IndexInList < 0)
        return;
    TRVSeqList* list = GetSeqList(false);
    if (!list)
        return;
    const int index = seq->GetIndexInList(list);
    if (index < 0)
        return;
    list->Items.erase(list->Items.begin() + index);
    seq->IndexInList = -1;
    for (int i = index; i < list->Count(); ++i)
        (*list)[i]->IndexInList = i;
    // An empty list is destroyed, and the method must return here because `list` no longer points
    // at anything.
    if (list->Items.empty()) {
        DestroySeqList();
        return;
    }
    if (clearing)
        return;
    // Renumbered from the next item of the removed item's own sequence (the item that now stands
    // at the index may belong to another one).
    const std::string name = AnsiLowerCase(seq->SeqName);
    // Example: the list holds a, b, a. After the first is removed, b stands at index 0 and belongs
    // to another sequence, so numbering restarts at index 1. Names are compared in lower case.
    // With `clearing` set this is left out, since the others are going as well.
    for (int i = index; i < list->Count(); ++i)
        if (AnsiLowerCase((*list)[i]->SeqName) == name) {
            RenumberSeqs(*list, i);
            break;
        }
}

// `names` must be sorted, as binary_search requires, and the names are compared exactly, case
// included. afterIndex itself is not looked at, so -1 searches the whole list.
int TCustomRVData::FindLastSeqOfNames(int afterIndex, const std::vector<std::string>& names)
{
    TRVSeqList* list = GetSeqList(false);
    if (!list)
        return -1;
    for (int i = list->Count() - 1; i > afterIndex; --i)
        if (std::binary_search(names.begin(), names.end(), (*list)[i]->SeqName))
            return i;
    return -1;
}

void TCustomRVData::AddMarkerInList(int itemNo)
{
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(itemNo));
    if (!marker)
        return;
    // While MarkersJoinLater is set the marker is only counted. It gets its place and number when
    // JoinWaitingMarkers runs.
    if (MarkersJoinLater) {
        ++MarkersWaited;
        return;
    }
    TRVMarkerList* list = GetMarkers(true);
    if (!list)
        return;
    if (marker->IndexInList >= 0 && marker->GetIndexInList(list) >= 0)
        return;
    InsertMarkerAfter(*list, marker, FindPreviousListedMarker(itemNo - 1, *list));
    RenumberMarkers(*list, marker->IndexInList, GetRVStyle());
}

void TCustomRVData::DeleteMarkerFromList(TCustomRVItemInfo* item, bool clearing)
{
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item);
    if (!marker || marker->IndexInList < 0)
        return;
    TRVMarkerList* list = nullptr;
    {
        // Keeps GetMarkers from closing the holes that earlier removals left, for this one call.
        // The guard puts the former value back on leaving the block, also when GetMarkers throws.
        const bool keep = std::exchange(s_keepMarkerHoles, MarkersLeaveHoles);
        struct Restore {
            bool Value;
            ~Restore() { s_keepMarkerHoles = Value; }
        } restore{keep};
        list = GetMarkers(false);
    }
    if (!list)
        return;
    const int index = marker->GetIndexInList(list);
    if (index < 0)
        return;
    // With a hole in its place nothing shifts, so the stored indexes of the other markers stay
    // right and a removal costs no pass over the list. FirstHole keeps the lowest one: after
    // removing 5, 2 and 7 it is 2. HoleListNos collects the lists whose numbers are out of date.
    if (MarkersLeaveHoles) {
        list->Items[index] = nullptr;
        marker->IndexInList = -1;
        list->FirstHole = list->FirstHole < 0 ? index : std::min(list->FirstHole, index);
        if (!clearing && std::find(list->HoleListNos.begin(), list->HoleListNos.end(), marker->ListNo)
                == list->HoleListNos.end())
            list->HoleListNos.push_back(marker->ListNo);
        return;
    }
    list->Items.erase(list->Items.begin() + index);
    marker->IndexInList = -1;
    for (int i = index; i < list->Count(); ++i)
        (*list)[i]->IndexInList = i;
    // As with sequences, the list is gone after this call and must not be used again.
    if (list->Items.empty()) {
        DestroyMarkers();
        return;
    }
    if (clearing)
        return;
    // Renumbered from the next marker of the removed marker's own list.
    for (int i = index; i < list->Count(); ++i)
        if ((*list)[i]->ListNo == marker->ListNo) {
            RenumberMarkers(*list, i, GetRVStyle());
            break;
        }
}

// Does in one merge what AddMarkerInList put off. Each waiting marker gets the listed marker it
// follows as its anchor, the groups are merged into the list behind their anchors, and the lists
// concerned are renumbered once.
void TCustomRVData::JoinWaitingMarkers()
{
    TRVMarkerList* list = nullptr;
    // The waiting markers in document order, each with the index of the listed marker it
    // follows (-1: the list's start); one that follows another waiting marker goes after it.
    std::vector<std::pair<int, TRVMarkerItemInfo*>> waiting;
    std::unordered_map<const TRVMarkerItemInfo*, int> anchorOf;
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* marker = dynamic_cast<TRVMarkerItemInfo*>(m_items->Entries[i].Item.get());
        if (!marker)
            continue;
        // The list is asked for at the first marker, so a document without markers does not cause
        // one to be created.
        if (!list && !(list = GetMarkers(true)))
            return;
        if (marker->IndexInList >= 0 && marker->GetIndexInList(list) >= 0)
            continue;
        int anchor = -1;
        // The marker before it that is listed or waits before it here; one that waits elsewhere
        // (in a cell) tells no place in the list.
        auto placed = [&](const TCustomRVItemInfo& item) {
            auto* other = dynamic_cast<TRVMarkerItemInfo*>(const_cast<TCustomRVItemInfo*>(&item));
            return other && (anchorOf.count(other) || (other->IndexInList >= 0 && other->GetIndexInList(list) >= 0));
        };
        if (auto* previous = static_cast<TRVMarkerItemInfo*>(FindPreviousItemOfClass(i - 1, placed))) {
            if (auto it = anchorOf.find(previous); it != anchorOf.end()) {
                // A marker that follows a waiting one takes over that one's anchor. With A and B
                // listed and the document order A, x, y, B, z, the anchors are 0, 0 and 1, and the
                // merge gives A, x, y, B, z.
                anchor = it->second;
            } else {
                const int at = previous->GetIndexInList(list);
                anchor = at < 0 ? list->Count() - 1 : at;
            }
        }
        anchorOf.emplace(marker, anchor);
        waiting.emplace_back(anchor, marker);
    }
    if (waiting.empty())
        return;
    // Each group goes after its anchor, in document order: a stable sort keeps that order.
    std::stable_sort(waiting.begin(), waiting.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TRVMarkerItemInfo*> joined;
    joined.reserve(list->Items.size() + waiting.size());
    size_t next = 0;
    // Starts at -1 so that markers with no listed marker before them are placed ahead of the whole
    // list. `next` only moves forward, which works because the waiting markers are sorted by
    // anchor.
    for (int i = -1; i < list->Count(); ++i) {
        if (i >= 0)
            joined.push_back(list->Items[i]);
        for (; next < waiting.size() && waiting[next].first == i; ++next)
            joined.push_back(waiting[next].second);
    }
    list->Items = std::move(joined);
    // The merge has moved listed markers too, so every stored index is set before renumbering,
    // which starts from them.
    for (int i = 0; i < list->Count(); ++i)
        list->Items[i]->IndexInList = i;
    // Each list renumbered from its first new marker.
    std::vector<std::pair<int, int>> firstOfList;
    for (const auto& entry : waiting) {
        // A named pointer, not a structured binding: lambdas may not capture those before C++20's
        // later compilers (clang 14 refuses it).
        const TRVMarkerItemInfo* marker = entry.second;
        auto it = std::find_if(firstOfList.begin(), firstOfList.end(),
            [&](const std::pair<int, int>& known) { return known.first == marker->ListNo; });
        if (it == firstOfList.end())
            firstOfList.emplace_back(marker->ListNo, marker->IndexInList);
        else
            it->second = std::min(it->second, marker->IndexInList);
    }
    for (const auto& [listNo, index] : firstOfList)
        RenumberMarkers(*list, index, GetRVStyle());
}

// The batch forms below keep the lists as the one-item forms above would after the same items
// one by one, at the cost of one pass over each list.

void TCustomRVData::RemoveNumberingOfRange(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, GetItemCount() - 1);
    if (first > last)
        return;
    TRVMarkerList* markerList = nullptr;
    {
        const bool keep = std::exchange(s_keepMarkerHoles, MarkersLeaveHoles);
        struct Restore {
            bool Value;
            ~Restore() { s_keepMarkerHoles = Value; }
        } restore{keep};
        markerList = GetMarkers(false);
    }
    if (TRVMarkerList* list = markerList) {
        int from = INT_MAX;
        std::vector<int> listNos;
        for (int i = first; i <= last; ++i) {
            auto* marker = dynamic_cast<TRVMarkerItemInfo*>(m_items->Entries[i].Item.get());
            if (!marker || marker->IndexInList < 0)
                continue;
            const int index = marker->GetIndexInList(list);
            if (index < 0)
                continue;
            // Nulling instead of erasing keeps the indexes of the markers still to come in this
            // loop correct.
            list->Items[index] = nullptr;
            marker->IndexInList = -1;
            from = std::min(from, index);
            if (std::find(listNos.begin(), listNos.end(), marker->ListNo) == listNos.end())
                listNos.push_back(marker->ListNo);
        }
        if (from != INT_MAX && MarkersLeaveHoles) {
            // The holes stay until the list is next asked for (TRVMarkerList::FirstHole).
            list->FirstHole = list->FirstHole < 0 ? from : std::min(list->FirstHole, from);
            for (int listNo : listNos)
                if (std::find(list->HoleListNos.begin(), list->HoleListNos.end(), listNo) == list->HoleListNos.end())
                    list->HoleListNos.push_back(listNo);
        } else if (from != INT_MAX) {
            auto& items = list->Items;
            // Nothing before `from`, the lowest removed index, has changed, so both the compaction
            // and the new indexes start there.
            items.erase(std::remove(items.begin() + from, items.end(), nullptr), items.end());
            for (int i = from; i < list->Count(); ++i)
                items[i]->IndexInList = i;
            if (items.empty())
                DestroyMarkers();
            else
                for (int listNo : listNos)
                    for (int i = from; i < list->Count(); ++i)
                        if (items[i]->ListNo == listNo) {
                            RenumberMarkers(*list, i, GetRVStyle());
                            break;
                        }
        }
    }
    // Sequences have no counterpart to MarkersLeaveHoles: their gaps are closed here at once.
    if (TRVSeqList* list = GetSeqList(false)) {
        int from = INT_MAX;
        std::vector<std::string> names;
        for (int i = first; i <= last; ++i) {
            auto* seq = dynamic_cast<TRVSeqItemInfo*>(m_items->Entries[i].Item.get());
            if (!seq || seq->IndexInList < 0)
                continue;
            const int index = seq->GetIndexInList(list);
            if (index < 0)
                continue;
            list->Items[index] = nullptr;
            seq->IndexInList = -1;
            from = std::min(from, index);
            std::string name = AnsiLowerCase(seq->SeqName);
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        }
        if (from != INT_MAX) {
            auto& items = list->Items;
            items.erase(std::remove(items.begin() + from, items.end(), nullptr), items.end());
            for (int i = from; i < list->Count(); ++i)
                items[i]->IndexInList = i;
            if (items.empty())
                DestroySeqList();
            else
                for (const std::string& name : names)
                    for (int i = from; i < list->Count(); ++i)
                        if (AnsiLowerCase(items[i]->SeqName) == name) {
                            RenumberSeqs(*list, i);
                            break;
                        }
        }
    }
}

// The new markers can be inserted as one block only if no other listed marker stands between them
// in the document. The first loop and `held` find that out; if there is one, the items are added
// one by one. Sequences are treated the same way, apart from the markers.
void TCustomRVData::AddNumberingOfRange(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, GetItemCount() - 1);
    if (first > last)
        return;
    std::vector<TRVMarkerItemInfo*> markers;
    std::vector<TRVSeqItemInfo*> seqs;
    std::vector<TCustomRVItemInfo*> holders;
    bool listedMarker = false, listedSeq = false;
    for (int i = first; i <= last; ++i) {
        TCustomRVItemInfo* item = m_items->Entries[i].Item.get();
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            if (marker->IndexInList >= 0 && marker->GetIndexInList(GetMarkers(false)) >= 0)
                listedMarker = true;
            else
                markers.push_back(marker);
        } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) {
            if (seq->IndexInList >= 0 && seq->GetIndexInList(GetSeqList(false)) >= 0)
                listedSeq = true;
            else
                seqs.push_back(seq);
        } else if (item->GetBoolValue(9)) {
            holders.push_back(item);
        }
    }
    // A table's cells are numbered in the same lists: markers or sequences of its cells stand
    // among the range's own, which then are not one run of the list either.
    auto held = [&](const std::function<bool(const TCustomRVItemInfo&)>& accept) {
        return std::any_of(holders.begin(), holders.end(),
            [&](TCustomRVItemInfo* holder) { return FindInSubDocumentsBackward(*holder, nullptr, accept, 0); });
    };
    auto isMarker = [](const TCustomRVItemInfo& item) {
        return dynamic_cast<const TRVMarkerItemInfo*>(&item) != nullptr;
    };
    auto isSeq = [](const TCustomRVItemInfo& item) { return dynamic_cast<const TRVSeqItemInfo*>(&item) != nullptr; };
    // Nested documents are searched only when there is something to add and the answer isn't known
    // yet, as this can mean walking whole tables.
    if (!markers.empty() && !listedMarker)
        listedMarker = held(isMarker);
    if (!seqs.empty() && !listedSeq)
        listedSeq = held(isSeq);
    // Markers that wait join later, where they stand (the marker before them may wait too).
    if (MarkersJoinLater) {
        MarkersWaited += static_cast<int>(markers.size());
    } else if (listedMarker) {
        // With some of the range already listed the new ones are not one run of the list: one
        // by one.
        for (int i = first; i <= last; ++i)
            AddMarkerInList(i);
    } else if (TRVMarkerList* list = markers.empty() ? nullptr : GetMarkers(true)) {
        // Example: if the previous listed marker is at index 4 and the range brings three, they
        // take 5, 6 and 7 and the former 5 becomes 8. With no previous marker the block goes to
        // the start of the list.
        TRVMarkerItemInfo* previous = FindPreviousListedMarker(first - 1, *list);
        int index = 0;
        if (previous) {
            const int at = previous->GetIndexInList(list);
            index = at < 0 ? list->Count() : at + 1;
        }
        list->Items.insert(list->Items.begin() + index, markers.begin(), markers.end());
        for (int i = index; i < list->Count(); ++i)
            list->Items[i]->IndexInList = i;
        std::vector<int> listNos;
        // The markers are in document order, so the first one met for a list number has that
        // list's lowest new index, and one renumbering from it covers the later ones.
        for (TRVMarkerItemInfo* marker : markers)
            if (std::find(listNos.begin(), listNos.end(), marker->ListNo) == listNos.end()) {
                listNos.push_back(marker->ListNo);
                RenumberMarkers(*list, marker->IndexInList, GetRVStyle());
            }
    }
    // MarkersJoinLater has no effect on sequences, which are listed at once in either case.
    if (listedSeq) {
        for (int i = first; i <= last; ++i)
            AddSeqInList(i);
    } else if (TRVSeqList* list = seqs.empty() ? nullptr : GetSeqList(true)) {
        TRVSeqItemInfo* previous = FindPreviousListedSeq(first - 1, *list);
        int index = 0;
        if (previous) {
            const int at = previous->GetIndexInList(list);
            index = at < 0 ? list->Count() : at + 1;
        }
        list->Items.insert(list->Items.begin() + index, seqs.begin(), seqs.end());
        for (int i = index; i < list->Count(); ++i)
            list->Items[i]->IndexInList = i;
        std::vector<std::string> names;
        for (TRVSeqItemInfo* seq : seqs) {
            std::string name = AnsiLowerCase(seq->SeqName);
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(std::move(name));
                RenumberSeqs(*list, seq->IndexInList);
            }
        }
    }
}

namespace {

// The items of a list found in document order take the places they hold in the list, in that
// order; the first place of each key (list number or name) among them, from which the list is
// renumbered, in `renumberFrom`. False when they stand in order already.
template <class Item, class List, class Key>
bool PutInOrder(List& list, const std::vector<Item*>& found, Key key, std::vector<int>& renumberFrom)
{
    // Example: items found in document order hold the places 7, 3 and 5. Sorted these are 3, 5 and
    // 7, so the first found gets 3, the second 5 and the third 7. Other entries of the list keep
    // their places. An empty `found` counts as sorted and returns false.
    std::vector<int> places;
    places.reserve(found.size());
    for (Item* item : found)
        places.push_back(item->IndexInList);
    if (std::is_sorted(places.begin(), places.end()))
        return false;
    std::vector<int> sorted = places;
    std::sort(sorted.begin(), sorted.end());
    std::vector<decltype(key(*found.front()))> keys;
    for (std::size_t k = 0; k < found.size(); ++k) {
        list.Items[sorted[k]] = found[k];
        found[k]->IndexInList = sorted[k];
        const auto itemKey = key(*found[k]);
        // Places are handed out in rising order, so the first one recorded for a key is its
        // lowest, and one renumbering from there reaches the key's other items.
        if (std::find(keys.begin(), keys.end(), itemKey) == keys.end()) {
            keys.push_back(itemKey);
            renumberFrom.push_back(sorted[k]);
        }
    }
    return true;
}

// Gathers the listed markers and sequences from the documents nested in `holder`, depth first,
// which is the document order that PutInOrder needs. Items not in the list are left out because
// they hold no place to hand on. A null list leaves its kind out.
void CollectNumbered(TCustomRVItemInfo& holder, TRVMarkerList* markers, TRVSeqList* seqs,
    std::vector<TRVMarkerItemInfo*>& foundMarkers, std::vector<TRVSeqItemInfo*>& foundSeqs, int depth)
{
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
    std::unique_ptr<TRVStoreSubRVData> state;
    for (TCustomRVData* sub = holder.GetSubRVData(state, rvdFirst); sub; sub = holder.GetSubRVData(state, rvdNext)) {
        TCustomRVData& data = *sub->GetRVData();
        for (int i = 0; i < data.GetItemCount(); ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
                if (markers && marker->IndexInList >= 0 && marker->GetIndexInList(markers) >= 0)
                    foundMarkers.push_back(marker);
            } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) {
                if (seqs && seq->IndexInList >= 0 && seq->GetIndexInList(seqs) >= 0)
                    foundSeqs.push_back(seq);
            }
            if (item->GetBoolValue(9))
                CollectNumbered(*item, markers, seqs, foundMarkers, foundSeqs, depth + 1);
        }
    }
}

} // namespace

// Brings the lists back in line with the order in which the holder's nested documents are now
// walked. Entries only trade places: none is added or removed, and no list is created.
void TCustomRVData::OrderNumberingOf(TCustomRVItemInfo& holder)
{
    TRVMarkerList* markers = GetMarkers(false);
    TRVSeqList* seqs = GetSeqList(false);
    if (!markers && !seqs)
        return;
    std::vector<TRVMarkerItemInfo*> foundMarkers;
    std::vector<TRVSeqItemInfo*> foundSeqs;
    CollectNumbered(holder, markers, seqs, foundMarkers, foundSeqs, 0);
    std::vector<int> from;
    if (markers && PutInOrder(*markers, foundMarkers, [](const TRVMarkerItemInfo& m) { return m.ListNo; }, from))
        for (const int index : from)
            RenumberMarkers(*markers, index, GetRVStyle());
    // The same vector is used again, and indexes into the marker list would mean nothing in the
    // sequence list.
    from.clear();
    if (seqs && PutInOrder(*seqs, foundSeqs, [](const TRVSeqItemInfo& q) { return AnsiLowerCase(q.SeqName); }, from))
        for (const int index : from)
            RenumberSeqs(*seqs, index);
}

// listNoIndex receives the position within listNos, not the list number itself, and -1 when
// nothing is found. afterIndex is excluded from the search.
int TCustomRVData::FindLastMarkerOfLists(int afterIndex, const TRVIntegerList& listNos, int& listNoIndex)
{
    listNoIndex = -1;
    TRVMarkerList* list = GetMarkers(false);
    if (!list)
        return -1;
    for (int i = list->Count() - 1; i > afterIndex; --i) {
        const int at = listNos.IndexOf((*list)[i]->ListNo);
        if (at >= 0) {
            listNoIndex = at;
            return i;
        }
    }
    return -1;
}

// allowCreate decides two things: whether a missing list may be created, and whether a marker not
// yet listed may be inserted. Without it, only a marker already in the list is renumbered.
void TCustomRVData::UpdateMarkerNumbering(int itemNo, bool allowCreate)
{
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(itemNo));
    if (!marker)
        return;
    TRVMarkerList* list = GetMarkers(allowCreate);
    if (!list)
        return;
    int index = marker->GetIndexInList(list);
    if (index < 0) {
        if (!allowCreate)
            return;
        InsertMarkerAfter(*list, marker, FindPreviousListedMarker(itemNo - 1, *list));
        index = marker->IndexInList;
    }
    RenumberMarkers(*list, index, GetRVStyle());
}

// Any item of a paragraph may be given, because the marker is looked for at the paragraph's first
// item. The result is the marker's index, or -1 when there is none, and in that case the output
// parameters are left untouched.
int TCustomRVData::GetListMarker(int itemNo, int& listNo, int& listLevel, int& startFrom, bool& useStartFrom)
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        return -1;
    const int first = GetFirstParaItem(itemNo);
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(first));
    if (!marker)
        return -1;
    listNo = marker->ListNo;
    listLevel = marker->Level;
    startFrom = marker->StartFrom;
    useStartFrom = marker->Reset;
    return first;
}

// Changes the marker of the paragraph that holds itemNo, or puts a new one at its start; an itemNo
// outside the document appends one at the end. Returns the marker's index, or -1 if the
// paragraph's first item refuses.
int TCustomRVData::SetListMarker(int itemNo, int listNo, int listLevel, int startFrom, int paraNo, bool useStartFrom)
{
    int position = GetItemCount();
    if (itemNo >= 0 && itemNo < GetItemCount()) {
        position = GetFirstParaItem(itemNo);
        if (GetItem(position)->GetBoolValue(0))
            return -1;
    }
    if (position < GetItemCount()) {
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(position))) {
            marker->ListNo = listNo;
            marker->Level = listLevel;
            marker->StartFrom = startFrom;
            marker->Reset = useStartFrom;
            // The changed marker keeps its place in the list and is renumbered from there on, or
            // joins the list now if it wasn't in it.
            UpdateMarkerNumbering(position, true);
            return position;
        }
    }
    auto marker = std::make_unique<TRVMarkerItemInfo>(this, listNo, listLevel, startFrom, useStartFrom);
    std::string text;
    marker->Inserting(this, text, false);
    if (position < GetItemCount()) {
        TCustomRVItemInfo* next = GetItem(position);
        // The new marker becomes the paragraph's first item, so it takes over the number and the
        // break options, and the former first item then continues its paragraph. The options are
        // read before SetSameAsPrev changes that item.
        marker->ParaNo = next->ParaNo;
        marker->ItemOptions = next->ItemOptions & (rvioPageBreakBefore | rvioBR);
        next->SetSameAsPrev(true);
    } else
        marker->ParaNo = paraNo >= 0 ? paraNo : (GetItemCount() ? GetItem(GetItemCount() - 1)->ParaNo : 0);
    TCustomRVItemInfo* raw = marker.get();
    InsertEntry(position, std::move(text), std::move(marker));
    raw->Inserted(this, position);
    // Finds the marker by its position, and so has to come after InsertEntry.
    AddMarkerInList(position);
    return position;
}
