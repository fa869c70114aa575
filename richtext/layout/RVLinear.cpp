// Linear character positions: lengths, position lookups both ways and the linear text, through
// per-document prefix sums of item lengths, and the control-level routines built on them.
#include "richtext/layout/RVLinear.h"

#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/ZozaRiza.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The length that one line break adds to a position. All sums here go through this constant, while
// the emitters below write one character per break, so the two have to agree.
constexpr int LB = RVLinearLineBreakLength;

// The prefix sums of one document: Prefix[i] is the linear length of items 0 .. i - 1 (the first
// item's line break included), valid while the items generation stays where it was.
class TRVLinearCache : public TRVDataCache {
public:
    // The value of RVItemsGeneration() when the sums were made; any other current value makes them
    // stale.
    std::uint64_t Generation = 0;
    // Holds one entry more than there are items, starting with 0, so the last entry is the
    // document's length. Items of length 4 and 3 give 0, 4, 7.
    std::vector<std::int64_t> Prefix;
};

// Bounds the recursion through nested documents: a chain that is too deep, or leads back into
// itself, ends in an exception instead of exhausting the stack.
void CheckDepth(int depth)
{
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
}

TCustomRVData* Source(TCustomRVData* rvData) { return rvData ? rvData->GetSourceRVData() : nullptr; }

// Compares sources as well as pointers, because two different objects may share one source and
// then stand for the same items. Two null pointers also count as equal.
bool SameDocument(TCustomRVData* a, TCustomRVData* b) { return a == b || (a && b && Source(a) == Source(b)); }

// The first item always stands on a line of its own.
bool StartsLine(TCustomRVData& rvData, int itemNo) { return itemNo == 0 || !rvData.GetItem(itemNo)->GetSameAsPrev(); }

// Collects the sub-documents in the item's own order, which fixes their order in the linear text.
// The state object carries the place between calls and must live through the loop. An empty result
// tells callers that the item counts as a single character.
std::vector<TCustomRVData*> SubDocuments(TCustomRVItemInfo& item)
{
    std::vector<TCustomRVData*> documents;
    std::unique_ptr<TRVStoreSubRVData> state;
    for (TCustomRVData* sub = item.GetSubRVData(state, rvdFirst); sub; sub = item.GetSubRVData(state, rvdNext))
        documents.push_back(sub);
    return documents;
}

// Counted in characters, not bytes; the item's options tell how the raw text is stored.
int TextLength(TCustomRVData& rvData, int itemNo)
{
    return GetItemTextLength(rvData.GetItemTextRaw(itemNo), rvData.GetItem(itemNo)->ItemOptions);
}

// Sums are kept in 64 bits and narrowed only for the int interface, so an oversized position ends
// at the limit instead of wrapping round.
int ClampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

// --- the cached sums ------------------------------------------------------------------------------

const std::vector<std::int64_t>& PrefixOf(TCustomRVData& rvData, int depth);

std::int64_t DocLength(TCustomRVData& rvData, int depth) { return PrefixOf(rvData, depth).back(); }

// Text counts its characters, an item without sub-documents counts 1, and one with them counts
// their full lengths plus a closing break. Taking LB as 1, an item on its own line with the cells
// "ab" and "c" has 1 + 3 + 2 + 1 = 7. WalkItemLength repeats this rule, and the text emitters must
// produce just as many characters.
std::int64_t ItemLength(TCustomRVData& rvData, int itemNo, int depth)
{
    TCustomRVItemInfo& item = *rvData.GetItem(itemNo);
    std::int64_t length = StartsLine(rvData, itemNo) ? LB : 0;
    if (item.IsText())
        return length + TextLength(rvData, itemNo);
    const std::vector<TCustomRVData*> subs = SubDocuments(item);
    if (subs.empty())
        return length + 1;
    for (TCustomRVData* sub : subs)
        length += DocLength(*sub, depth + 1);
    return length + LB;
}

const std::vector<std::int64_t>& PrefixOf(TCustomRVData& rvData, int depth)
{
    CheckDepth(depth);
    // Read before the summing starts, so if the items changed meanwhile the result would carry the
    // old number and be rebuilt at the next call.
    const std::uint64_t generation = RVItemsGeneration();
    // The slot holds the base type and may be empty, so the cast also yields null on first use.
    auto* cache = dynamic_cast<TRVLinearCache*>(rvData.LinearCache.get());
    const size_t size = static_cast<size_t>(rvData.GetItemCount()) + 1;
    if (cache && cache->Generation == generation && cache->Prefix.size() == size)
        return cache->Prefix;
    auto fresh = std::make_unique<TRVLinearCache>();
    fresh->Prefix.reserve(size);
    fresh->Prefix.push_back(0);
    // Measuring an item with sub-documents comes back into PrefixOf for each of them, so one call
    // fills the caches of the whole tree below. An unchanged branch costs no more than the check
    // above.
    for (int i = 0; i + 1 < static_cast<int>(size); ++i)
        fresh->Prefix.push_back(fresh->Prefix.back() + ItemLength(rvData, i, depth));
    fresh->Generation = generation;
    // Installed only when complete, so an exception on the way leaves the old cache in place. The
    // assignment destroys the previous sums, and references returned earlier for this document
    // then become invalid.
    rvData.LinearCache = std::move(fresh);
    return static_cast<TRVLinearCache&>(*rvData.LinearCache).Prefix;
}

// The position inside item itemNo of rvData (its line break included) of offset itemOffs.
std::int64_t PositionInItem(TCustomRVData& rvData, int itemNo, int itemOffs, int depth)
{
    const std::int64_t lineBreak = StartsLine(rvData, itemNo) ? LB : 0;
    // Text offsets start at 1, before the first character. Offset 3 in "abc" at the start of a
    // line gives LB + 2; offsets outside the text are moved to its nearer end.
    if (rvData.GetItem(itemNo)->IsText())
        return lineBreak + std::clamp(itemOffs - 1, 0, TextLength(rvData, itemNo));
    // Other items have only a place before and a place after them. Any offset above 0 means after,
    // which is the full item length with all its sub-documents.
    return itemOffs > 0 ? ItemLength(rvData, itemNo, depth) : lineBreak;
}

// One step up from a document to the item holding it: Parent's item ItemNo holds Child.
struct TRVHolder {
    // The document that holds the item, as reported by the child and not reduced to its source;
    // comparisons go through SameDocument.
    TCustomRVData* Parent;
    int ItemNo;
    TCustomRVData* Child;
};

// The holders of target up to the top, as the documents report them (empty when they do not).
std::vector<TRVHolder> HoldersOf(TCustomRVData& target)
{
    // Runs from the target's own holder outwards, so the outermost document comes last.
    std::vector<TRVHolder> holders;
    TCustomRVData* child = Source(&target);
    // The level limit ends the climb even if the reported parents form a circle.
    for (int level = 0; child && level <= RVMaxNestingDepth; ++level) {
        TCustomRVData* parent = child->GetAbsoluteParentData();
        int parentItemNo = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        child->GetParentInfo(parentItemNo, location);
        // A document without a parent or without an item number in it is the top, or cannot say
        // where it is. What was gathered so far is still usable.
        if (!parent || parentItemNo < 0)
            break;
        holders.push_back({parent, parentItemNo, child});
        child = Source(parent);
    }
    return holders;
}

bool FindCached(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, std::int64_t& position,
    int depth, const std::vector<TRVHolder>& holders);

// Looks for target in the sub-documents of item holderNo of rvData (only in `only` when given).
bool FindInItem(TCustomRVData& rvData, int holderNo, TCustomRVData* only, int itemNo, int itemOffs,
    TCustomRVData& target, std::int64_t& position, int depth, const std::vector<TRVHolder>& holders)
{
    // The distance from the item's start to the current sub-document: the item's own line break,
    // then the full length of each sub-document passed.
    std::int64_t inside = StartsLine(rvData, holderNo) ? LB : 0;
    for (TCustomRVData* sub : SubDocuments(*rvData.GetItem(holderNo))) {
        if (!only || SameDocument(sub, only)) {
            std::int64_t found = 0;
            if (FindCached(*sub, itemNo, itemOffs, target, found, depth + 1, holders)) {
                // Three parts add up: the items before this one, the distance inside the item, and
                // the position inside the sub-document. With sums of 5 before the item, LB as 1, a
                // first cell of length 3 and position 2 in the second cell, that is 5 + 1 + 3 + 2
                // = 11.
                position = PrefixOf(rvData, depth)[holderNo] + inside + found;
                return true;
            }
            // The one sub-document that could match has been searched, so the rest of the item is
            // not visited.
            if (only)
                return false;
        }
        inside += DocLength(*sub, depth + 1);
    }
    return false;
}

// Finds target at or below rvData, measured from the start of rvData with its first line break
// counted. The position is written only on success.
bool FindCached(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, std::int64_t& position,
    int depth, const std::vector<TRVHolder>& holders)
{
    CheckDepth(depth);
    // The item number belongs to target, so it is checked only once that document is reached.
    if (SameDocument(&rvData, &target)) {
        if (itemNo < 0 || itemNo >= rvData.GetItemCount())
            return false;
        position = PrefixOf(rvData, depth)[itemNo] + PositionInItem(rvData, itemNo, itemOffs, depth);
        return true;
    }
    // When the documents above target lead here, only the item holding the next one down is
    // looked into.
    for (const TRVHolder& holder : holders)
        if (SameDocument(holder.Parent, &rvData)) {
            // The reported item number is checked against the present count before use. If this
            // shortcut finds nothing, the full search below still runs, so the holders affect
            // speed but not whether a target is found.
            if (holder.ItemNo < rvData.GetItemCount()
                && FindInItem(rvData, holder.ItemNo, holder.Child, itemNo, itemOffs, target, position, depth, holders))
                return true;
            break;
        }
    // Otherwise every item with sub-documents is searched.
    for (int i = 0; i < rvData.GetItemCount(); ++i)
        if (!rvData.GetItem(i)->IsText()
            && FindInItem(rvData, i, nullptr, itemNo, itemOffs, target, position, depth, holders))
            return true;
    return false;
}

bool FindCached(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, std::int64_t& position)
{
    // The holders are gathered once here and passed down, because each level of the descent needs
    // a different entry of the same list.
    return FindCached(rvData, itemNo, itemOffs, target, position, 0, HoldersOf(target));
}

// position: from the start of rvData after its first line break.
bool LocateCached(TCustomRVData& rvData, std::int64_t position, TCustomRVData*& found, int& itemNo, int& itemOffs,
    int depth)
{
    // The sums count the first line break but the caller's position does not, so LB is added to
    // compare them. A position equal to the document's end is still valid.
    const std::vector<std::int64_t>& prefix = PrefixOf(rvData, depth);
    const int count = rvData.GetItemCount();
    const std::int64_t q = position + LB;
    if (count == 0 || position < 0 || q > prefix[count])
        return false;
    // The first item whose end reaches q.
    const int i = static_cast<int>(std::lower_bound(prefix.begin() + 1, prefix.end(), q) - (prefix.begin() + 1));
    TCustomRVItemInfo& item = *rvData.GetItem(i);
    // A position between two items belongs to the end of the earlier one. Taking LB as 1, "ab" and
    // "cd" on one line have sums 0, 3, 5: position 2 gives q = 3, item 0 and rest 2, which is
    // after the "b". Position 3 gives q = 4, item 1 and rest 1.
    std::int64_t rest = q - prefix[i] - (StartsLine(rvData, i) ? LB : 0);
    const std::vector<TCustomRVData*> subs = item.IsText() ? std::vector<TCustomRVData*>() : SubDocuments(item);
    if (subs.empty()) {
        found = &rvData;
        itemNo = i;
        // Text offsets begin at 1, so one is added; for other items the rest is already the
        // offset.
        const std::int64_t offs = rest + (item.IsText() ? 1 : 0);
        itemOffs = ClampToInt(std::clamp<std::int64_t>(offs, rvData.GetOffsBeforeItem(i), rvData.GetOffsAfterItem(i)));
        return true;
    }
    // Nothing is left after the item's own break, so the place is directly before the item and not
    // in its first sub-document.
    if (rest == 0) {
        found = &rvData;
        itemNo = i;
        itemOffs = 0;
        return true;
    }
    for (TCustomRVData* sub : subs) {
        const std::int64_t length = DocLength(*sub, depth + 1);
        // An empty sub-document has no line break and no position, so subtracting LB for it would
        // shift all that follows.
        if (length == 0)
            continue;
        // Takes off the sub-document's first break, which brings rest to the scale the recursive
        // call expects. The last position inside is then length - LB. With LB as 1 and cells of
        // length 3 and 2, rest 5 becomes 4, then 2, then 1, the end of the second cell.
        rest -= LB;
        if (rest <= length - LB)
            return LocateCached(*sub, rest, found, itemNo, itemOffs, depth + 1);
        rest -= length - LB;
    }
    // What remains can only be the closing break, and the place behind it is reported as offset 1
    // of the item.
    rest -= LB;
    if (rest != 0)
        return false;
    found = &rvData;
    itemNo = i;
    itemOffs = 1;
    return true;
}

// --- the linear text -------------------------------------------------------------------------------

// Collects UTF-16 or 8-bit text.
struct WideText {
    std::u16string Text;
    void Put(char16_t ch) { Text += ch; }
    // Start and count are in characters: Unicode items store two bytes for each, so both are
    // doubled, while 8-bit items store one.
    void PutItem(TCustomRVData& rvData, int itemNo, std::int64_t from, std::int64_t count)
    {
        TCustomRVItemInfo& item = *rvData.GetItem(itemNo);
        const std::string& stored = rvData.GetItemTextRaw(itemNo);
        if (item.IsUnicode()) {
            Text += RawUnicodeToWideString(stored.substr(static_cast<size_t>(from) * 2, static_cast<size_t>(count) * 2));
            return;
        }
        const std::string bytes = stored.substr(static_cast<size_t>(from), static_cast<size_t>(count));
        // 8-bit text has no meaning without a code page, so that of the item's actual style is
        // used, and it may differ from item to item.
        Text += RawUnicodeToWideString(AnsiToRawUnicode(rvData.GetStyleCodePage(rvData.GetActualStyle(item)), bytes));
    }
};

struct NarrowText {
    std::string Text;
    // Narrows to one byte without conversion. It is used only for the break, tab and replacement
    // characters that EmitItem puts in.
    void Put(char16_t ch) { Text += static_cast<char>(ch); }
    void PutItem(TCustomRVData& rvData, int itemNo, std::int64_t from, std::int64_t count)
    {
        TCustomRVItemInfo& item = *rvData.GetItem(itemNo);
        const std::string& stored = rvData.GetItemTextRaw(itemNo);
        if (item.IsUnicode()) {
            // Cut out in whole UTF-16 units first and converted afterwards. The caller counts the
            // units taken, not the bytes that come out.
            Text += RawUnicodeToAnsi(rvData.GetStyleCodePage(rvData.GetActualStyle(item)),
                stored.substr(static_cast<size_t>(from) * 2, static_cast<size_t>(count) * 2));
            return;
        }
        Text += stored.substr(static_cast<size_t>(from), static_cast<size_t>(count));
    }
};

template <class Out>
void EmitDocument(TCustomRVData& rvData, std::int64_t from, std::int64_t& remaining, Out& out, int depth);

// The characters of item itemNo from `from` (its line break at 0) on, at most `remaining`.
template <class Out>
void EmitItem(TCustomRVData& rvData, int itemNo, std::int64_t from, std::int64_t& remaining, Out& out, int depth)
{
    TCustomRVItemInfo& item = *rvData.GetItem(itemNo);
    std::int64_t at = 0;
    // Moves the place on whether or not the character is written, so that later comparisons with
    // the start still hold after characters were skipped.
    auto put = [&](char16_t ch) {
        if (at >= from && remaining > 0) {
            out.Put(ch);
            --remaining;
        }
        ++at;
    };
    if (StartsLine(rvData, itemNo))
        put(RVLinearLineBreak);
    if (item.IsText()) {
        const std::int64_t length = TextLength(rvData, itemNo);
        // The start counts the item's line break, which is behind us by now. With from 3 and a
        // break of one character, first is 2 and the copy begins at the third character.
        const std::int64_t first = std::max<std::int64_t>(from - at, 0);
        // Becomes zero or negative when the start lies at or beyond the end of the text or nothing
        // remains, hence the test before copying.
        const std::int64_t count = std::min(length - first, remaining);
        if (count > 0) {
            out.PutItem(rvData, itemNo, first, count);
            remaining -= count;
        }
        return;
    }
    const std::vector<TCustomRVData*> subs = SubDocuments(item);
    if (subs.empty()) {
        put(item.StyleNo == rvsTab ? u'\t' : RVLinearReplacementChar);
        return;
    }
    for (TCustomRVData* sub : subs) {
        const std::int64_t length = DocLength(*sub, depth + 1);
        // A sub-document that ends before the start is passed over without being opened. One that
        // contains the start gets the distance into it; later ones get 0.
        if (from < at + length && remaining > 0)
            EmitDocument(*sub, std::max<std::int64_t>(from - at, 0), remaining, out, depth + 1);
        // Added for skipped sub-documents too, so the closing break below is written only when the
        // start does not lie beyond it.
        at += length;
    }
    put(RVLinearLineBreak);
}

// The characters of rvData from `from` (its first line break at 0) on, at most `remaining`.
template <class Out>
void EmitDocument(TCustomRVData& rvData, std::int64_t from, std::int64_t& remaining, Out& out, int depth)
{
    const std::vector<std::int64_t>& prefix = PrefixOf(rvData, depth);
    const int count = rvData.GetItemCount();
    // Empty documents, a used-up count and a start at or beyond the end all give no text and no
    // error.
    if (count == 0 || remaining <= 0 || from >= prefix[count])
        return;
    // Finds the last item that begins at or before the start: with sums 0, 3, 5 and a start of 4
    // that is item 1, entered at 4 - 3 = 1. Later items begin after the start, so their difference
    // is negative and is raised to 0.
    int i = static_cast<int>(std::upper_bound(prefix.begin(), prefix.begin() + count, from) - prefix.begin()) - 1;
    for (i = std::max(i, 0); i < count && remaining > 0; ++i)
        EmitItem(rvData, i, std::max<std::int64_t>(from - prefix[i], 0), remaining, out, depth);
}

template <class Out>
Out TextRange(TCustomRVData& rvData, int start, int length)
{
    Out out;
    if (length == 0)
        return out;
    // A negative length means up to the end of the document, expressed as a count that no text can
    // use up.
    std::int64_t remaining = length < 0 ? INT64_MAX : length;
    // Callers count from after the document's first line break, so LB is added to pass over it. A
    // negative start is taken as 0.
    EmitDocument(rvData, static_cast<std::int64_t>(std::max(start, 0)) + LB, remaining, out, 0);
    return out;
}

// --- the walks of the items one by one -------------------------------------------------------------

std::int64_t WalkDocLength(TCustomRVData& rvData, int depth);

// Counts by the same rule as ItemLength but recounts each sub-document without the cached sums. A
// change to the counting rule has to be made in both, or the two families of lookups drift apart.
std::int64_t WalkItemLength(TCustomRVData& rvData, int itemNo, int depth)
{
    TCustomRVItemInfo& item = *rvData.GetItem(itemNo);
    std::int64_t length = StartsLine(rvData, itemNo) ? LB : 0;
    if (item.IsText())
        return length + TextLength(rvData, itemNo);
    const std::vector<TCustomRVData*> subs = SubDocuments(item);
    if (subs.empty())
        return length + 1;
    for (TCustomRVData* sub : subs)
        length += WalkDocLength(*sub, depth + 1);
    return length + LB;
}

std::int64_t WalkDocLength(TCustomRVData& rvData, int depth)
{
    CheckDepth(depth);
    std::int64_t length = 0;
    for (int i = 0; i < rvData.GetItemCount(); ++i)
        length += WalkItemLength(rvData, i, depth);
    return length;
}

// Does the work of FindCached by counting everything in front of the target, with no help from
// parents or cached sums. After a failed search the position holds the length counted so far, so
// callers use it only on success.
bool WalkFind(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, std::int64_t& position,
    int depth)
{
    CheckDepth(depth);
    position = 0;
    if (SameDocument(&rvData, &target)) {
        if (itemNo < 0 || itemNo >= rvData.GetItemCount())
            return false;
        for (int i = 0; i < itemNo; ++i)
            position += WalkItemLength(rvData, i, depth);
        const std::int64_t lineBreak = StartsLine(rvData, itemNo) ? LB : 0;
        if (rvData.GetItem(itemNo)->IsText())
            position += lineBreak + std::clamp(itemOffs - 1, 0, TextLength(rvData, itemNo));
        else
            position += itemOffs > 0 ? WalkItemLength(rvData, itemNo, depth) : lineBreak;
        return true;
    }
    for (int i = 0; i < rvData.GetItemCount(); ++i) {
        TCustomRVItemInfo& item = *rvData.GetItem(i);
        const std::vector<TCustomRVData*> subs = item.IsText() ? std::vector<TCustomRVData*>() : SubDocuments(item);
        if (subs.empty()) {
            // Items without sub-documents cannot hold the target and are simply added.
            position += WalkItemLength(rvData, i, depth);
            continue;
        }
        if (StartsLine(rvData, i))
            position += LB;
        for (TCustomRVData* sub : subs) {
            std::int64_t inner = 0;
            if (WalkFind(*sub, itemNo, itemOffs, target, inner, depth + 1)) {
                // The inner position starts at the sub-document's own beginning, and position
                // already covers all that lies before it.
                position += inner;
                return true;
            }
            position += WalkDocLength(*sub, depth + 1);
        }
        // The closing break after the last sub-document, matching the one WalkItemLength adds.
        position += LB;
    }
    return false;
}

// p: the count still to go; consumed as the walk goes.
bool WalkLocate(TCustomRVData& rvData, std::int64_t& p, TCustomRVData*& found, int& itemNo, int& itemOffs, int depth)
{
    CheckDepth(depth);
    for (int i = 0; i < rvData.GetItemCount(); ++i) {
        TCustomRVItemInfo& item = *rvData.GetItem(i);
        const std::vector<TCustomRVData*> subs = item.IsText() ? std::vector<TCustomRVData*>() : SubDocuments(item);
        if (!subs.empty()) {
            // The first item's break was already left out of p by the caller, so only later items
            // take theirs off.
            if (StartsLine(rvData, i) && i > 0)
                p -= LB;
            if (p == 0) {
                found = &rvData;
                itemNo = i;
                itemOffs = 0;
                return true;
            }
            for (TCustomRVData* sub : subs) {
                // An empty sub-document holds no position and counts nothing.
                if (sub->GetItemCount() == 0)
                    continue;
                // Removes the sub-document's first break before going down, so the recursive call
                // starts on the same terms as the outermost one.
                p -= LB;
                if (WalkLocate(*sub, p, found, itemNo, itemOffs, depth + 1))
                    return true;
            }
            // Only the closing break is left after the last sub-document; if p is then 0, the
            // place is directly behind the item.
            p -= LB;
            if (p == 0) {
                found = &rvData;
                itemNo = i;
                itemOffs = 1;
                return true;
            }
            continue;
        }
        std::int64_t b = WalkItemLength(rvData, i, depth);
        if (i == 0)
            b -= LB;
        // The comparison includes equality, so a place between two items goes to the earlier one,
        // as in LocateCached. For "ab" and "cd" on one line, p = 3 passes the first item, becomes
        // 1 and gives offset 2 in "cd".
        if (b >= p) {
            if (StartsLine(rvData, i) && i > 0)
                p -= LB;
            found = &rvData;
            itemNo = i;
            const std::int64_t offs = p + (item.IsText() ? 1 : 0);
            itemOffs = ClampToInt(std::clamp<std::int64_t>(offs, rvData.GetOffsBeforeItem(i), rvData.GetOffsAfterItem(i)));
            return true;
        }
        p -= b;
    }
    return false;
}

// Copies the text of the items walked: first `skip` characters are passed over, then `copy`.
void WalkText(TCustomRVData& rvData, std::int64_t& skip, std::int64_t& copy, std::u16string& out, int depth)
{
    CheckDepth(depth);
    auto put = [&](char16_t ch) {
        if (copy <= 0)
            return;
        if (skip > 0) {
            --skip;
            return;
        }
        out += ch;
        --copy;
    };
    for (int i = 0; i < rvData.GetItemCount() && copy > 0; ++i) {
        TCustomRVItemInfo& item = *rvData.GetItem(i);
        if (StartsLine(rvData, i))
            put(RVLinearLineBreak);
        if (item.IsText()) {
            // The whole item is converted before counting, so skip and copy count UTF-16 units of
            // the result.
            const std::u16string text = item.IsUnicode()
                ? RawUnicodeToWideString(rvData.GetItemTextRaw(i))
                : RawUnicodeToWideString(
                    AnsiToRawUnicode(rvData.GetStyleCodePage(rvData.GetActualStyle(item)), rvData.GetItemTextRaw(i)));
            for (char16_t ch : text)
                put(ch);
            continue;
        }
        const std::vector<TCustomRVData*> subs = SubDocuments(item);
        if (subs.empty()) {
            put(item.StyleNo == rvsTab ? u'\t' : RVLinearReplacementChar);
            continue;
        }
        for (TCustomRVData* sub : subs)
            WalkText(*sub, skip, copy, out, depth + 1);
        put(RVLinearLineBreak);
    }
}

// --- controls --------------------------------------------------------------------------------------

// The sub-document being edited or selected in, down the chain of active sub-documents.
TCustomRVData* InnermostActive(TCustomRVData& root)
{
    // Goes down one active sub-document at a time and stops at a document that has none or names
    // itself. The depth limit ends any longer circle.
    TCustomRVData* rvData = &root;
    for (int depth = 0; depth < RVMaxNestingDepth; ++depth) {
        TCustomRVData* sub = rvData->GetActiveSubRVData();
        if (!sub || sub == rvData)
            break;
        rvData = sub;
    }
    return rvData;
}

} // namespace

// --- documents -------------------------------------------------------------------------------------

int GetLinearItemLength(TCustomRVData& rvData, int itemNo) { return ClampToInt(ItemLength(rvData, itemNo, 0)); }

int GetLinearDocLength(TCustomRVData& rvData) { return ClampToInt(DocLength(rvData, 0)); }

// The result counts the first line break of rvData. LinearToItemPos expects positions without it,
// so LB has to be subtracted before a result is passed there. If the target is not found,
// linearPos is left as it was.
bool FindLinearPos(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, int& linearPos)
{
    std::int64_t position = 0;
    if (!FindCached(rvData, itemNo, itemOffs, target, position))
        return false;
    linearPos = ClampToInt(position);
    return true;
}

bool LinearToItemPos(TCustomRVData& rvData, int position, TCustomRVData*& found, int& itemNo, int& itemOffs)
{
    return LocateCached(rvData, position, found, itemNo, itemOffs, 0);
}

// Drops the first line break, so the result fits LinearToItemPos. A target that is not found also
// gives 0, the same as the start of the document.
int GetLinearRootPos(TCustomRVData& root, int itemNo, int itemOffs, TCustomRVData& target)
{
    std::int64_t position = 0;
    if (!FindCached(root, itemNo, itemOffs, target, position))
        return 0;
    return ClampToInt(std::max<std::int64_t>(position - LB, 0));
}

std::u16string GetLinearTextRangeW(TCustomRVData& rvData, int start, int length)
{
    return TextRange<WideText>(rvData, start, length).Text;
}

std::string GetLinearTextRangeA(TCustomRVData& rvData, int start, int length)
{
    return TextRange<NarrowText>(rvData, start, length).Text;
}

bool FindLinearPosByWalk(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, int& linearPos)
{
    std::int64_t position = 0;
    if (!WalkFind(rvData, itemNo, itemOffs, target, position, 0))
        return false;
    linearPos = ClampToInt(position);
    return true;
}

bool LinearToItemPosByWalk(TCustomRVData& rvData, int position, TCustomRVData*& found, int& itemNo, int& itemOffs)
{
    // Rejected here because WalkLocate has no such test: a negative count would match the first
    // item at once and be moved to its start.
    if (position < 0)
        return false;
    std::int64_t p = position;
    return WalkLocate(rvData, p, found, itemNo, itemOffs, 0);
}

std::u16string GetLinearTextRangeByWalk(TCustomRVData& rvData, int start, int length)
{
    std::u16string out;
    if (length == 0)
        return out;
    // The first line break is one of the characters the walk visits, so it is added to those
    // skipped.
    std::int64_t skip = static_cast<std::int64_t>(std::max(start, 0)) + LB;
    std::int64_t copy = length < 0 ? INT64_MAX : length;
    WalkText(rvData, skip, copy, out, 0);
    return out;
}

// --- controls --------------------------------------------------------------------------------------

void GetLinearSelection(TCustomZozaRiza& viewer, int& start, int& length)
{
    // Both results are set first, so each early return reports an empty selection at the start.
    start = 0;
    length = 0;
    auto* active = dynamic_cast<TCustomRVFormattedData*>(InnermostActive(viewer.RVData()));
    if (!active)
        return;
    int startItemNo = -1, startOffs = 0, endItemNo = -1, endOffs = 0;
    active->GetSelectionOrCaretBounds(startItemNo, startOffs, endItemNo, endOffs, false);
    if (startItemNo < 0 || endItemNo < 0)
        return;
    // The selection may lie in a nested document, yet both ends are measured from the root, so the
    // numbers can be handed back to SetLinearSelection.
    start = GetLinearRootPos(viewer.RVData(), startItemNo, startOffs, *active);
    length = GetLinearRootPos(viewer.RVData(), endItemNo, endOffs, *active) - start;
}

void SetLinearSelection(TCustomZozaRiza& viewer, int start, int length)
{
    TCustomRVData* first = nullptr;
    TCustomRVData* second = nullptr;
    int firstItemNo = -1, firstOffs = 0, secondItemNo = -1, secondOffs = 0;
    // Both ends must exist and lie in the same document, or the present selection stays. A range
    // from one table cell into another is therefore ignored.
    if (!LinearToItemPos(viewer.RVData(), start, first, firstItemNo, firstOffs)
        || !LinearToItemPos(viewer.RVData(), start + length, second, secondItemNo, secondOffs)
        || !SameDocument(first, second))
        return;
    // The bounds are applied to the document that Edit() returns, since the one found may be
    // nested. If that is not a formatted document, no selection is set.
    if (auto* editing = dynamic_cast<TCustomRVFormattedData*>(first->Edit()))
        editing->SetSelectionBounds(firstItemNo, firstOffs, secondItemNo, secondOffs);
    viewer.Invalidate();
}

std::u16string GetLinearTextW(TCustomZozaRiza& viewer, int start, int length)
{
    return GetLinearTextRangeW(viewer.RVData(), start, length);
}

std::string GetLinearText(TCustomZozaRiza& viewer, int start, int length)
{
    return GetLinearTextRangeA(viewer.RVData(), start, length);
}

int GetLinearLength(TCustomZozaRiza& viewer)
{
    const int length = GetLinearDocLength(viewer.RVData());
    // Leaves out the first line break, so the result is also the highest position LinearToItemPos
    // accepts. An empty document has no break to take off and gives 0 rather than a negative
    // length.
    return length > 0 ? length - LB : 0;
}
