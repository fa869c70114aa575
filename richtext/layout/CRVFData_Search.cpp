// Text search in a formatted document, downwards or upwards from the selection or the visible
// part, in 8-bit or UTF-16 form, optionally case-sensitive and by whole words, descending into
// the sub-documents of items; the match is selected and scrolled into view.
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/CRVFData.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// An item's text in the form of the search, with where each unit came from.
template <typename Char> struct SearchForm {
    std::basic_string<Char> Text;
    // Item offset (0-based, in the item's own units) of each unit of Text, and the item's length
    // at the end; empty when the units are the item's own.
    std::vector<int> ItemIndex;
    // Units standing for characters the search's code page lacks: no match covers them.
    std::vector<bool> Lost;

    int ToItem(int index) const { return ItemIndex.empty() ? index : ItemIndex[static_cast<size_t>(index)]; }
    int FromItem(int itemIndex) const
    {
        if (ItemIndex.empty())
            return itemIndex;
        return static_cast<int>(std::lower_bound(ItemIndex.begin(), ItemIndex.end(), itemIndex) - ItemIndex.begin());
    }
    bool CoversLost(size_t at, size_t length) const
    {
        if (Lost.empty())
            return false;
        for (size_t i = at; i < at + length; ++i)
            if (Lost[i])
                return true;
        return false;
    }
};

std::u16string ToWide(const TRVRawByteString& raw) { return RawUnicodeToWideString(raw); }

bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// A UTF-16 item in an 8-bit search: a character the code page lacks is never matched, and every
// byte knows its character.
SearchForm<char> NarrowForm(const TRVRawByteString& item, TRVCodePage codePage)
{
    SearchForm<char> form;
    form.Text = RVNarrowUnicode(item, codePage, form.ItemIndex, &form.Lost);
    return form;
}

// An 8-bit item in a UTF-16 search: converted whole when every byte gives one unit, else byte by
// byte (two bytes for a character of a double-byte code page).
SearchForm<char16_t> WideForm(const std::string& item, TRVCodePage codePage)
{
    SearchForm<char16_t> form;
    form.Text = ToWide(AnsiToRawUnicode(codePage, item));
    if (form.Text.size() == item.size())
        return form;
    form.Text.clear();
    for (size_t i = 0; i < item.size();) {
        std::u16string ch = ToWide(AnsiToRawUnicode(codePage, std::string_view(item).substr(i, 1)));
        size_t n = 1;
        if ((ch.empty() || (ch == u"?" && item[i] != '?')) && i + 1 < item.size()) {
            ch = ToWide(AnsiToRawUnicode(codePage, std::string_view(item).substr(i, 2)));
            n = 2;
        }
        for (char16_t unit : ch) {
            form.Text.push_back(unit);
            form.ItemIndex.push_back(static_cast<int>(i));
        }
        i += n;
    }
    form.ItemIndex.push_back(static_cast<int>(item.size()));
    return form;
}

// The code page that converting in this one converts in.
TRVCodePage ActualCodePage(TRVCodePage codePage)
{
    return codePage == 0 || !qv::IsCodePageSupported(codePage) ? qv::AnsiCodePage() : codePage;
}

// An 8-bit item of another code page in an 8-bit search: its characters in the search's code
// page, each byte mapped back to the bytes of the item's character it stands for. Its bytes
// compared as they are would be other letters (the trail byte of a double-byte character an
// ASCII letter).
SearchForm<char> RecodedForm(const std::string& item, TRVCodePage itemCodePage, TRVCodePage codePage)
{
    const SearchForm<char16_t> wide = WideForm(item, itemCodePage);
    SearchForm<char> form;
    std::vector<int> unitOf;
    form.Text = RVNarrowUnicode(WideStringToRawUnicode(wide.Text), codePage, unitOf, &form.Lost);
    form.ItemIndex.reserve(unitOf.size());
    for (const int unit : unitOf)
        form.ItemIndex.push_back(wide.ToItem(unit));
    return form;
}

// Case is ignored by upper-casing both the pattern and the text in the search's code page (for
// an 8-bit search) character by character.
void Fold(std::string& text, TRVCodePage codePage) { text = CodePageUpperCase(text, codePage); }
void Fold(std::u16string& text, TRVCodePage) { text = WideUpperCase(text); }

} // namespace

std::string RVNarrowUnicode(const TRVRawByteString& raw, TRVCodePage codePage, std::vector<int>& unitOf,
    std::vector<bool>* lost)
{
    const std::u16string item = ToWide(raw);
    std::string text;
    unitOf.clear();
    if (lost)
        lost->clear();
    for (size_t i = 0; i < item.size();) {
        const size_t n = IsHighSurrogate(item[i]) && i + 1 < item.size() && IsLowSurrogate(item[i + 1]) ? 2 : 1;
        const std::u16string_view ch(item.data() + i, n);
        const std::string bytes = RawUnicodeToAnsi(codePage, WideStringToRawUnicode(ch));
        const bool missing = bytes.empty() || (bytes == "?" && !(n == 1 && ch[0] == u'?'));
        for (char b : bytes) {
            text.push_back(b);
            unitOf.push_back(static_cast<int>(i));
            if (lost)
                lost->push_back(missing);
        }
        i += n;
    }
    unitOf.push_back(static_cast<int>(item.size()));
    return text;
}

// The search of one document with the pattern already folded; the caller keeps the options.
struct TCustomRVFormattedData::TRVSearch {
    bool Down = true;
    bool MatchCase = false;
    bool WholeWord = false;
    bool Unicode = false;
    // The code page of an 8-bit pattern (0: the ANSI code page).
    TRVCodePage CodePage = 0;
    std::string Pattern;
    std::u16string PatternW;
    std::string Delimiters;

    bool IsDelimiter(char ch) const { return Delimiters.find(ch) != std::string::npos; }
    bool IsDelimiter(char16_t ch) const
    {
        return ch <= 255 && Delimiters.find(static_cast<char>(ch)) != std::string::npos;
    }

    // The first (Down) or last match of pattern in text[lo, hi), whole words taking lo and hi as
    // the text's edges, that `whole(at, length)` takes as whole characters; -1 when none.
    // Occurrences are not overlapped.
    template <typename Char, typename Whole>
    int Find(const SearchForm<Char>& form, const std::basic_string<Char>& pattern, int lo, int hi,
        const Whole& whole) const
    {
        const std::basic_string_view<Char> text(form.Text);
        const size_t length = pattern.size();
        int found = -1;
        size_t from = static_cast<size_t>(lo);
        while (from + length <= static_cast<size_t>(hi)) {
            const size_t at = text.substr(0, static_cast<size_t>(hi)).find(pattern, from);
            if (at == std::basic_string_view<Char>::npos)
                break;
            bool ok = !form.CoversLost(at, length) && whole(at, length);
            if (ok && WholeWord) {
                ok = (at == static_cast<size_t>(lo) || IsDelimiter(text[at - 1]))
                    && (at + length == static_cast<size_t>(hi) || IsDelimiter(text[at + length]));
            }
            if (ok) {
                found = static_cast<int>(at);
                if (Down)
                    break;
            }
            from = ok ? at + length : at + 1;
        }
        return found;
    }
};

void TCustomRVFormattedData::GetSearchStart(bool down, bool fromStart, int& startItemNo, int& startOffs)
{
    const int count = GetItemCount();
    if (fromStart) {
        startItemNo = down ? 0 : count - 1;
        startOffs = down ? GetOffsBeforeItem(0) : GetOffsAfterItem(count - 1) + 1;
        return;
    }
    if (SelectionExists(true, false)) {
        // Downwards from the selection's end, upwards from its start: repeated searches find
        // consecutive matches, and turning round finds the match before (after) the selected one
        // rather than the selected one again.
        int s, e, so, eo;
        GetItemSelectionBounds(s, e, so, eo, true);
        startItemNo = down ? e : s;
        startOffs = down ? eo : so;
        return;
    }
    // A sub-document (a table cell) starts at its own ends; a document at the window's edge.
    const bool subDocument = GetParentData() != nullptr;
    int no = -1, offs = 0;
    if (!subDocument) {
        // The line at the top (bottom) edge of the view and its first (last) piece.
        const int y = down ? GetVOffs() : GetVOffs() + std::max(0, GetHeight() - 1);
        FindDrawItemAtPos(down ? -1 : std::numeric_limits<int>::max(), y, no, offs, false);
    }
    if (down) {
        startItemNo = subDocument ? 0 : DrawItems.ItemNoOf(std::max(0, no));
        startOffs = GetOffsBeforeItem(startItemNo);
    } else {
        startItemNo = subDocument ? count - 1 : (no < 0 ? count - 1 : DrawItems.ItemNoOf(no));
        startItemNo = std::max(0, startItemNo);
        startOffs = GetOffsAfterItem(startItemNo) + 1;
    }
}

bool TCustomRVFormattedData::SearchText(bool down, bool matchCase, bool wholeWord, bool fromStart, bool unicode,
    const std::string& text)
{
    if (text.empty() || GetItemCount() == 0 || (unicode && text.size() % 2 != 0))
        return false;
    TRVSearch search;
    search.Down = down;
    search.MatchCase = matchCase;
    search.WholeWord = wholeWord;
    search.Unicode = unicode;
    if (const TRVStyle* style = GetRVStyle())
        search.CodePage = style->DefCodePage;
    if (unicode) {
        search.PatternW = ToWide(text);
        if (!matchCase)
            Fold(search.PatternW, search.CodePage);
    } else {
        search.Pattern = text;
        if (!matchCase)
            Fold(search.Pattern, search.CodePage);
    }
    return SearchFolded(search, fromStart);
}

bool TCustomRVFormattedData::SearchItemText(TRVSearch& search, int itemNo, int fromOffs, int toOffs, int& position,
    int& length)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    const std::string& raw = GetItemTextRaw(itemNo);
    auto run = [&](auto& form, const auto& pattern) {
        if (!search.MatchCase)
            Fold(form.Text, search.CodePage);
        const int lo = form.FromItem(fromOffs - 1);
        const int hi = form.FromItem(toOffs - 1);
        // A match is whole letters: one that starts or ends between a letter and its marks (or
        // inside another character cluster, in the item or across its ends) is none, as it
        // would be in the same text written with precomposed letters, where "e" finds no "é".
        // Selecting or replacing half a cluster would leave the caret inside it, or its marks
        // on another letter.
        auto whole = [&](size_t at, size_t length) {
            const int start = form.ToItem(static_cast<int>(at));
            const int end = form.ToItem(static_cast<int>(at + length));
            return ClusterEnd(itemNo, start) == start && ClusterEnd(itemNo, end) == end
                && (start > 0 || !ItemContinuesCluster(itemNo))
                && (end < GetItemLength(itemNo) || !ItemContinuesCluster(itemNo + 1));
        };
        const int at = search.Find(form, pattern, lo, hi, whole);
        if (at < 0)
            return false;
        const int start = form.ToItem(at);
        position = start + 1;
        length = form.ToItem(at + static_cast<int>(pattern.size())) - start;
        return true;
    };
    if (search.Unicode) {
        SearchForm<char16_t> form;
        if (item->IsUnicode())
            form.Text = ToWide(raw);
        else
            form = WideForm(raw, GetStyleCodePage(GetActualStyle(*item)));
        return run(form, search.PatternW);
    }
    SearchForm<char> form;
    const TRVCodePage itemCodePage = item->IsUnicode() ? 0 : GetStyleCodePage(GetActualStyle(*item));
    if (item->IsUnicode())
        form = NarrowForm(raw, search.CodePage);
    else if (ActualCodePage(itemCodePage) != ActualCodePage(search.CodePage))
        form = RecodedForm(raw, itemCodePage, search.CodePage);
    else
        form.Text = raw;
    return run(form, search.Pattern);
}

bool TCustomRVFormattedData::SearchFolded(TRVSearch& search, bool fromStart)
{
    const int count = GetItemCount();
    if (count == 0)
        return false;
    search.Delimiters = GetDelimiters();
    const bool down = search.Down;

    // The item being edited inside (a table with the edited or selected cell) first.
    int searchedItemNo = -1;
    if (!fromStart) {
        TCustomRVItemInfo* holder = GetActiveSubRVDataItem();
        if (!holder)
            holder = PartialSelectedItem;
        if (holder) {
            searchedItemNo = GetItemNo(holder);
            if (searchedItemNo >= 0
                && SearchSubDocuments(search, searchedItemNo, down ? rvdChosenDown : rvdChosenUp))
                return true;
        }
    }

    int itemNo = 0, offs = 0;
    GetSearchStart(down, fromStart, itemNo, offs);
    if (itemNo == searchedItemNo && searchedItemNo >= 0) {
        itemNo += down ? 1 : -1;
    } else if (itemNo >= 0 && itemNo < count && GetItem(itemNo)->IsText()) {
        const int length = GetItemLength(itemNo);
        const int from = std::clamp(offs, 1, length + 1);
        int position = 0, matchLength = 0;
        const bool found = down ? SearchItemText(search, itemNo, from, length + 1, position, matchLength)
                                : SearchItemText(search, itemNo, 1, from, position, matchLength);
        if (found) {
            SelectAndShowRange(itemNo, position, matchLength, !down);
            return true;
        }
        itemNo += down ? 1 : -1;
    } else if (itemNo >= 0 && itemNo < count) {
        // After a non-text item (or an upward start past it) the walk begins with the next one.
        // A start beyond either end (an editor's caret after the last item) leaves nothing to walk.
        if (down && offs > GetOffsBeforeItem(itemNo))
            ++itemNo;
        else if (!down && offs <= GetOffsBeforeItem(itemNo))
            --itemNo;
    }

    for (; itemNo >= 0 && itemNo < count; itemNo += down ? 1 : -1) {
        TCustomRVItemInfo* item = GetItem(itemNo);
        if (item->IsText()) {
            int position = 0, matchLength = 0;
            if (SearchItemText(search, itemNo, 1, GetItemLength(itemNo) + 1, position, matchLength)) {
                SelectAndShowRange(itemNo, position, matchLength, !down);
                return true;
            }
        } else if (item->StyleNo == rvsTab) {
            const bool tabPattern = search.Unicode ? search.PatternW == u"\t" : search.Pattern == "\t";
            if (tabPattern) {
                SelectAndShowRange(itemNo, 0, 1, !down);
                return true;
            }
        } else if (SearchSubDocuments(search, itemNo, down ? rvdFirst : rvdLast)) {
            return true;
        }
    }
    return false;
}

bool TCustomRVFormattedData::SearchSubDocuments(TRVSearch& search, int itemNo, TRVSubRVDataPos first)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    std::unique_ptr<TRVStoreSubRVData> store;
    TCustomRVData* sub = item->GetSubRVData(store, first);
    while (sub) {
        if (auto* formatted = dynamic_cast<TCustomRVFormattedData*>(sub->GetRVData())) {
            if (formatted->SearchFolded(search, false)) {
                // The cell of the match becomes the edited one.
                item->ActivateSubRVData(store.get());
                return true;
            }
        }
        sub = item->GetSubRVData(store, search.Down ? rvdNext : rvdPrev);
    }
    return false;
}
