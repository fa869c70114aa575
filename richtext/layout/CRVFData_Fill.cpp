// Line filling: items become drawing pieces on screen lines, measured on the formatting canvas;
// text of a paragraph put in visual order is split where its bidirectional level changes.
#include "richtext/layout/CRVFData.h"

#include "platform/Canvas.h"
#include "platform/CharType.h"
#include "platform/FontMetrics.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

constexpr char16_t SoftHyphen = 0x00AD;
constexpr char16_t ZeroWidthSpace = 0x200B;

bool IsMarker(const TCustomRVItemInfo* item) { return item && item->StyleNo == rvsListMarker; }

// The level that every unit of a paragraph's text resolves to when the text holds characters of
// its paragraph's direction only, so that the bidirectional algorithm need not run: with nothing
// against the paragraph's direction, every weak and neutral character takes that direction. 0
// for text read left to right that holds no right-to-left letter, no Arabic number and no control
// of the reading direction (its numbers read with the letters before them); 1 for text read right
// to left that holds no left-to-right letter, no number and no such control. -1 for any other
// text, and for text with a surrogate pair, which is left to the algorithm.
int UniformBiDiLevel(std::u16string_view text, bool rightToLeft)
{
    // For each unit: bit 0 set when it keeps text read left to right from one level, bit 1 when
    // it keeps text read right to left from it.
    enum : std::uint8_t { AgainstLeftToRight = 1, AgainstRightToLeft = 2 };
    static const std::array<std::uint8_t, 0x10000> against = [] {
        const qv::TBiDiClass* classes = qv::BasicPlaneBiDiClasses();
        std::array<std::uint8_t, 0x10000> flags{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const qv::TBiDiClass type = classes[c];
            if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
                || type == qv::TBiDiClass::AN) {
                flags[c] = AgainstLeftToRight | AgainstRightToLeft;
                continue;
            }
            if (type == qv::TBiDiClass::R || type == qv::TBiDiClass::AL)
                flags[c] |= AgainstLeftToRight;
            if (type == qv::TBiDiClass::L || type == qv::TBiDiClass::EN)
                flags[c] |= AgainstRightToLeft;
        }
        // Text read left to right is against nothing below U+0590 (numbers there read with it).
        for (char32_t c = 0; c < 0x0590; ++c)
            flags[c] &= static_cast<std::uint8_t>(~AgainstLeftToRight);
        return flags;
    }();
    const std::uint8_t bit = rightToLeft ? AgainstRightToLeft : AgainstLeftToRight;
    for (char16_t c : text)
        if (against[c] & bit)
            return -1;
    return rightToLeft ? 1 : 0;
}

// Whether a unit separates paragraphs for the bidirectional algorithm (class B).
bool SeparatesParagraphs(char16_t c)
{
    return c == 0x000A || c == 0x000D || (c >= 0x001C && c <= 0x001E) || c == 0x0085 || c == 0x2029;
}

// The levels of a paragraph's text read in the given direction. A paragraph separator left inside
// the text (pasted, or read from a file) ends a paragraph of the algorithm, as it ends one
// everywhere else: the text after it starts afresh from the paragraph's level, with no embedding,
// override or isolate left open and no strong letter before it, and the separator itself has the
// paragraph's level. So each part between separators is resolved on its own.
std::vector<std::uint8_t> ParagraphLevels(std::u16string_view text, bool rightToLeft)
{
    const qv::TBiDiBase base = rightToLeft ? qv::TBiDiBase::RightToLeft : qv::TBiDiBase::LeftToRight;
    auto separator = std::find_if(text.begin(), text.end(), SeparatesParagraphs);
    if (separator == text.end())
        return qv::BiDiLevels(text, base);
    std::vector<std::uint8_t> levels;
    levels.reserve(text.size());
    for (size_t from = 0; from < text.size();) {
        size_t end = from;
        while (end < text.size() && !SeparatesParagraphs(text[end]))
            ++end;
        const std::vector<std::uint8_t> part = qv::BiDiLevels(text.substr(from, end - from), base);
        levels.insert(levels.end(), part.begin(), part.end());
        if (end < text.size())
            levels.push_back(rightToLeft ? 1 : 0);
        from = end + 1;
    }
    return levels;
}

// Whether a line may break between two characters that follow each other with no blank between
// them: after a blank, before one, or where the pair table allows it outright.
bool BreakBetween(char16_t before, char16_t after)
{
    if (before == u' ' || after == u' ')
        return true;
    return LineBreakPairTable[GetLineBreakClass(before)][GetLineBreakClass(after)] == 0;
}

}

// The characters of one FillLine call: stored and shown text, and the width of every prefix of
// the shown text, measured once, so that fitting a line costs no further measuring.
struct TCustomRVFormattedData::TextRun {
    const TRVRawByteString* Display = nullptr;
    const TRVRawByteString* Stored = nullptr;
    bool Unicode = false;
    int Start = 0;
    int Count = 0;
    std::u16string StoredW;
    std::u16string DisplayW;
    // Prefix[k]: width of the k shown characters from Start.
    std::vector<int> Prefix;
    int Hyphen = 0;

    TextRun(const TRVRawByteString& display, const TRVRawByteString& stored, bool unicode, int start, int count,
        const qv::Canvas& canvas)
        : Display(&display)
        , Stored(&stored)
        , Unicode(unicode)
        , Start(start)
        , Count(count)
        , Prefix(static_cast<size_t>(count) + 1, 0)
    {
        if (count == 0)
            return;
        // The extents land straight in Prefix[1..count].
        int* extents = Prefix.data() + 1;
        if (unicode) {
            StoredW = RawUnicodeRangeToWideString(stored, static_cast<size_t>(start), static_cast<size_t>(count));
            DisplayW = RawUnicodeRangeToWideString(display, static_cast<size_t>(start), static_cast<size_t>(count));
            qv::TSize size;
            int fit = 0;
            GetTextExtentExPtrW(canvas, DisplayW, size, extents, fit, -1);
        } else {
            canvas.GetTextExtentExPoint(std::string_view(display).substr(start, count), -1, nullptr, extents);
        }
    }

    // Width of n characters from the 0-based index `from`.
    int Width(int from, int n) const { return Prefix[from - Start + n] - Prefix[from - Start]; }
    char16_t StoredAt(int index) const
    {
        return Unicode ? StoredW[index - Start] : static_cast<unsigned char>((*Stored)[index]);
    }
    bool BlankAt(int index) const { return index >= Start && index < Start + Count && StoredAt(index) == u' '; }
    // Whether the shown characters from..from + n - 1 were measured as they measure on their own:
    // the run is measured word by word, its words parted by blanks, so a part that neither starts
    // nor ends inside a word and holds no zero-width character (whose width the run takes from
    // its context) measures the same alone.
    bool MeasuredAsAlone(int from, int n) const
    {
        const std::u16string_view shown(DisplayW);
        const size_t at = static_cast<size_t>(from - Start);
        const size_t end = at + static_cast<size_t>(n);
        if (at > 0 && shown[at - 1] != u' ' && shown[at] != u' ')
            return false;
        if (end < shown.size() && shown[end - 1] != u' ' && shown[end] != u' ')
            return false;
        return std::none_of(shown.begin() + static_cast<std::ptrdiff_t>(at), shown.begin() + static_cast<std::ptrdiff_t>(end),
            [](char16_t c) { return c == 0x200B || c == 0x200D || c == 0x2060; });
    }
    // A soft hyphen stored at index and shown as a zero-width space.
    bool HiddenSoftHyphenAt(int index) const
    {
        return Unicode && index >= Start && index < Start + Count && StoredW[index - Start] == SoftHyphen
            && DisplayW[index - Start] == ZeroWidthSpace;
    }
};

bool TCustomRVFormattedData::ContinuesPara(int itemNo)
{
    return itemNo > 0 && GetItem(itemNo)->GetSameAsPrev() && !GetItem(itemNo - 1)->GetBoolValue(0);
}

bool TCustomRVFormattedData::StartsPara(int itemNo)
{
    return !ContinuesPara(itemNo) && !GetItem(itemNo)->GetBR();
}

const TParaInfo& TCustomRVFormattedData::ParaStyleOf(int itemNo)
{
    return GetRVStyle()->ParaStyles()[GetItemPara(itemNo)];
}

bool TCustomRVFormattedData::PieceHoldsControls(TCustomRVItemInfo& item)
{
    if (dynamic_cast<TRVControlItemInfo*>(&item))
        return true;
    std::unique_ptr<TRVStoreSubRVData> state;
    return item.GetSubRVData(state, rvdFirst) != nullptr;
}

std::unique_ptr<TRVDrawLineInfo> TCustomRVFormattedData::NewPiece(TCustomRVItemInfo& item,
    const TRVScreenAndDevice& sad)
{
    if (GetFlags() & rvflItemDrawItems) {
        if (auto piece = item.CreatePrintingDrawItem(this, sad))
            return piece;
    }
    return std::make_unique<TRVDrawLineInfo>();
}

void TCustomRVFormattedData::AddJump(int drawItemNo, const TRVDrawLineInfo& piece, int id, TCursor cursor)
{
    auto jump = std::make_unique<TRVJumpInfo>();
    jump->RVData = this;
    jump->Left = piece.Left;
    jump->Top = piece.Top;
    jump->Width = piece.Width;
    jump->Height = piece.Height;
    jump->Id = id;
    jump->DrawItemNo = drawItemNo;
    jump->Cursor = cursor;
    Jumps.Add(std::move(jump));
}

void TCustomRVFormattedData::RebuildJumps()
{
    Jumps.Clear();
    TRVStyle* style = GetRVStyle();
    if (!style)
        return;
    int next = 0;
    int previousItemNo = -1;
    for (int i = 0; i < DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& piece = *DrawItems.GetItem(i);
        TCustomRVItemInfo* item = GetItem(piece.ItemNo);
        const bool firstPiece = piece.ItemNo != previousItemNo;
        previousItemNo = piece.ItemNo;
        if (!item->IsText()) {
            if (!firstPiece)
                continue;
            item->BuildJumps(piece.Left, piece.Top, next, &Jumps);
            if (item->GetBoolValueEx(2, style)) {
                AddJump(i, piece, next, item->GetHypertextCursor(style));
                item->JumpIndex = next++;
            }
            continue;
        }
        if (!item->GetBoolValueEx(2, style))
            continue;
        if (firstPiece)
            item->JumpIndex = next++;
        AddJump(i, piece, item->JumpIndex, item->GetHypertextCursor(style));
    }
    NextJumpNo = next;
    SetJumpCoords(0);
}

void TCustomRVFormattedData::RemoveJumpsFrom(int drawItemNo)
{
    for (int i = Jumps.Count() - 1; i >= 0; --i)
        if (Jumps[i]->RVData == this && Jumps[i]->DrawItemNo >= drawItemNo)
            Jumps.Delete(i);
}

// --- the items of a run --------------------------------------------------------------------------

void TCustomRVFormattedData::FillItem(int itemNo, qv::Canvas& canvas, TRVLineFillState& state,
    TRVScreenAndDevice& sad)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (StartsPara(itemNo))
        state.ParaFirstItem = itemNo;
    // In a paragraph put in visual order, text is placed in runs of one level, each a piece (or
    // more where a line wraps) of that level.
    const bool ordered = PrepareBiDiLevels(itemNo, state);
    int unitStart = 0, unitEnd = 0;
    if (ordered) {
        unitStart = state.BiDiItemStarts[static_cast<size_t>(itemNo - state.BiDiParaFirst)];
        unitEnd = state.BiDiItemStarts[static_cast<size_t>(itemNo - state.BiDiParaFirst) + 1];
    }
    auto levelAt = [&](int k) { return state.BiDiUnitLevels[static_cast<size_t>(unitStart + k)]; };
    state.PieceLevel = !ordered ? RVNoBiDiLevel : unitEnd > unitStart ? levelAt(0) : state.BiDiBase;
    if (!item->IsText()) {
        FillLine(nullptr, nullptr, state, sad, canvas, itemNo, static_cast<int>(GetItemTextRaw(itemNo).size()), 0);
        return;
    }
    const bool justified = ParaStyleOf(itemNo).Alignment == rvaJustify;
    const int length = GetItemLength(itemNo);
    if (ordered && length > 0 && unitEnd - unitStart == length) {
        const TRVRawByteString& stored = GetItemTextRaw(itemNo);
        const TRVRawByteString display = DisplayTextOf(itemNo);
        for (int from = 0; from < length;) {
            int to = from + 1;
            while (to < length && levelAt(to) == levelAt(from))
                ++to;
            state.PieceLevel = levelAt(from);
            if (justified)
                FillLineByWords(itemNo, canvas, state, sad, from, to, &display);
            else
                FillLine(&display, &stored, state, sad, canvas, itemNo, to - from, from);
            from = to;
        }
        return;
    }
    if (justified) {
        FillLineByWords(itemNo, canvas, state, sad);
        return;
    }
    const TRVRawByteString& stored = GetItemTextRaw(itemNo);
    const TRVRawByteString display = DisplayTextOf(itemNo);
    FillLine(&display, &stored, state, sad, canvas, itemNo, GetItemLength(itemNo), 0);
}

bool TCustomRVFormattedData::PrepareBiDiLevels(int itemNo, TRVLineFillState& state)
{
    if (state.BiDiParaFirst >= 0 && itemNo >= state.BiDiParaFirst && itemNo <= state.BiDiParaLast)
        return !state.BiDiUnitLevels.empty();
    // The items from a paragraph start or a line break to the next are resolved together: the
    // same items that partial reformatting lays out again together.
    int first = itemNo, last = itemNo;
    while (first > 0 && GetItem(first)->GetSameAsPrev())
        --first;
    while (last + 1 < GetItemCount() && GetItem(last + 1)->GetSameAsPrev())
        ++last;
    state.BiDiParaFirst = first;
    state.BiDiParaLast = last;
    state.BiDiItemStarts.clear();
    state.BiDiUnitLevels.clear();
    const TRVBiDiMode mode = GetParaBiDiMode(GetItem(first)->ParaNo);
    state.BiDiBase = mode == rvbdRightToLeft ? 1 : 0;
    TRVStyle* style = GetRVStyle();

    // The text of each item as UTF-16, and the unit of it that each unit of the item is.
    auto textOf = [&](int i, std::u16string& wide, std::vector<int>& unitAt) {
        TCustomRVItemInfo* item = GetItem(i);
        const std::string& raw = GetItemTextRaw(i);
        if (item->IsUnicode()) {
            wide = RawUnicodeToWideString(raw);
            return;
        }
        const TRVCodePage codePage = GetStyleCodePage(GetActualStyle(*item));
        wide = qv::CodePageToUtf16(raw, codePage);
        if (wide.size() == raw.size())
            return;
        // Double-byte characters: each of their bytes is the character.
        wide.clear();
        for (size_t b = 0; b < raw.size();) {
            const size_t n = qv::IsDBCSLeadByte(static_cast<unsigned char>(raw[b]), codePage) && b + 1 < raw.size() ? 2 : 1;
            std::u16string c = qv::CodePageToUtf16(std::string_view(raw).substr(b, n), codePage);
            if (c.empty())
                c.push_back(u'?');
            for (size_t k = 0; k < n; ++k)
                unitAt.push_back(static_cast<int>(wide.size()));
            wide += c;
            b += n;
        }
    };
    // Latin text keeps its order: a paragraph without a reading order is put in visual order
    // only when it holds a right-to-left character or text of a style that reads right to left.
    bool needed = mode != rvbdUnspecified;
    for (int i = first; i <= last && !needed; ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (!item->IsText())
            continue;
        if (style && style->TextStyles()[GetActualStyle(*item)].BiDiMode == rvbdRightToLeft) {
            needed = true;
            break;
        }
        const std::string& raw = GetItemTextRaw(i);
        bool candidate;
        if (item->IsUnicode()) {
            // UTF-16, low byte first: only a unit of U+0590 or above can be one.
            candidate = false;
            for (size_t b = 1; b < raw.size() && !candidate; b += 2)
                candidate = static_cast<unsigned char>(raw[b]) >= 0x05;
        } else {
            candidate = qv::CodePageHasRightToLeft(GetStyleCodePage(GetActualStyle(*item)));
        }
        if (candidate) {
            std::u16string wide;
            std::vector<int> unitAt;
            textOf(i, wide, unitAt);
            needed = qv::HasRightToLeftW(wide);
        }
    }
    if (!needed)
        return false;

    // The paragraph as one text: an object for a non-text item, a tab for a tab. The text of a
    // text style with a reading order of its own is an embedding of that direction (between an
    // embedding control and PDF), so that its letters, numbers and punctuation resolve inside it.
    // While every unit of the items is one unit of the text (UTF-16 and objects, no embedding,
    // no double-byte characters) the units are the text's and need no map: unitAt is made only
    // from the first item that breaks that, with the units before it.
    thread_local std::u16string text;
    text.clear();
    std::vector<int> unitAt;
    bool direct = true;
    auto leaveDirect = [&] {
        if (!direct)
            return;
        direct = false;
        unitAt.resize(text.size());
        std::iota(unitAt.begin(), unitAt.end(), 0);
    };
    for (int i = first; i <= last; ++i) {
        state.BiDiItemStarts.push_back(static_cast<int>(direct ? text.size() : unitAt.size()));
        TCustomRVItemInfo* item = GetItem(i);
        if (!item->IsText()) {
            if (!direct)
                unitAt.push_back(static_cast<int>(text.size()));
            text += item->StyleNo == rvsTab ? u'\t' : u'\uFFFC';
            continue;
        }
        const TRVBiDiMode styleMode = style ? style->TextStyles()[GetActualStyle(*item)].BiDiMode : rvbdUnspecified;
        if (direct && styleMode == rvbdUnspecified && item->IsUnicode()) {
            const std::string& raw = GetItemTextRaw(i);
            CheckUnicodeByteLength(raw.size());
            AppendRawUnicodeRange(text, raw, 0, raw.size() / 2);
            continue;
        }
        std::u16string wide;
        std::vector<int> charAt;
        textOf(i, wide, charAt);
        if (styleMode != rvbdUnspecified || !charAt.empty())
            leaveDirect();
        if (styleMode != rvbdUnspecified)
            text += styleMode == rvbdRightToLeft ? u'\u202B' : u'\u202A';
        const int at = static_cast<int>(text.size());
        if (direct) {
            // One unit a character: still the text's own units.
        } else if (charAt.empty()) {
            const size_t from = unitAt.size();
            unitAt.resize(from + wide.size());
            std::iota(unitAt.begin() + static_cast<std::ptrdiff_t>(from), unitAt.end(), at);
        } else {
            for (int k : charAt)
                unitAt.push_back(at + k);
        }
        text += wide;
        if (styleMode != rvbdUnspecified)
            text += u'\u202C';
    }
    state.BiDiItemStarts.push_back(static_cast<int>(direct ? text.size() : unitAt.size()));
    const int uniform = UniformBiDiLevel(text, mode == rvbdRightToLeft);
    if (direct) {
        if (uniform >= 0)
            state.BiDiUnitLevels.assign(text.size(), static_cast<std::uint8_t>(uniform));
        else
            state.BiDiUnitLevels = ParagraphLevels(text, mode == rvbdRightToLeft);
    } else {
        const std::vector<std::uint8_t> levels = uniform >= 0
            ? std::vector<std::uint8_t>(text.size(), static_cast<std::uint8_t>(uniform))
            : ParagraphLevels(text, mode == rvbdRightToLeft);
        state.BiDiUnitLevels.resize(unitAt.size());
        for (size_t k = 0; k < unitAt.size(); ++k) {
            const size_t at = static_cast<size_t>(unitAt[k]);
            state.BiDiUnitLevels[k] = at < levels.size() ? levels[at] : std::uint8_t(state.BiDiBase);
        }
    }
    // A paragraph of no units keeps its base level for its pieces.
    if (state.BiDiUnitLevels.empty())
        state.BiDiUnitLevels.push_back(state.BiDiBase);
    return true;
}

TRVRawByteString TCustomRVFormattedData::DisplayTextOf(int itemNo, int from, int count)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    const TFontInfo& style = GetRVStyle()->TextStyles()[GetActualStyle(*item)];
    const bool special = GetOptions() & rvoShowSpecialCharacters;
    // Every unit is shown by one unit of its own, so a part of the text shows as that part of the
    // whole shown text: a piece of a long paragraph is prepared without the rest of it.
    const TRVRawByteString part
        = count < 0 ? TRVRawByteString() : CopyItemText(GetItemTextRaw(itemNo), from + 1, count, item->ItemOptions);
    const TRVRawByteString& stored = count < 0 ? GetItemTextRaw(itemNo) : part;
    const TRVCodePage codePage = GetStyleCodePage(GetActualStyle(*item));
    if (style.Unicode == item->IsUnicode())
        return PrepareTextForDisplay(stored, style, false, false, special, codePage);
    // The item's own option says how its text is stored.
    TFontInfo asStored;
    asStored.StyleEx = style.StyleEx;
    asStored.Unicode = item->IsUnicode();
    return PrepareTextForDisplay(stored, asStored, false, false, special, codePage);
}

void TCustomRVFormattedData::FillLineByWords(int itemNo, qv::Canvas& canvas, TRVLineFillState& state,
    TRVScreenAndDevice& sad, int from, int to, const TRVRawByteString* displayText)
{
    const TRVRawByteString& stored = GetItemTextRaw(itemNo);
    const TRVRawByteString ownDisplay = displayText ? TRVRawByteString() : DisplayTextOf(itemNo);
    const TRVRawByteString& display = displayText ? *displayText : ownDisplay;
    const TRVItemOptions options = GetItemOptions(itemNo);
    const int length = to < 0 ? GetItemLength(itemNo) : to;
    if (length == 0) {
        FillLine(&display, &stored, state, sad, canvas, itemNo, 0, 0);
        return;
    }
    // Every chunk but the first starts with its blank.
    for (int pos = from; pos < length;) {
        int end = pos;
        if (IsSpaceAt(stored, end + 1, options))
            ++end;
        while (end < length && !IsSpaceAt(stored, end + 1, options))
            ++end;
        FillLine(&display, &stored, state, sad, canvas, itemNo, end - pos, pos);
        pos = end;
    }
}

int TCustomRVFormattedData::FillItems(int first, int last, TRVLineFillState& state, TRVScreenAndDevice& sad,
    qv::Canvas& canvas, bool paraEnd)
{
    CreateFontCache(canvas);
    TRVFontInfoCache* cache = GetFontCache(canvas, this);
    state.FontCache = cache;
    state.Canvas = &canvas;
    state.ItemCanvas = &canvas;
    int spacing = 0;
    try {
        for (int i = first; i <= last; ++i)
            FillItem(i, canvas, state, sad);
        CompletePendingTab(state);
        spacing = FinishCurrentLine(state, sad, paraEnd);
    } catch (...) {
        state.FontCache = nullptr;
        ReleaseFontCache(cache);
        throw;
    }
    state.FontCache = nullptr;
    ReleaseFontCache(cache);
    return spacing;
}

void TCustomRVFormattedData::FillLine(const TRVRawByteString* displayText, const TRVRawByteString* storedText,
    TRVLineFillState& state, TRVScreenAndDevice& sad, qv::Canvas& canvas, int itemNo, int count, int offset)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (!ContinuesPara(itemNo) && offset == 0) {
        state.AfterHardBreak = true;
        state.BlankSkipped = false;
    }
    if (item->IsText()) {
        if (!displayText || !storedText)
            throw EZozaRizaError("Text item formatted without text");
        FillTextItem(*displayText, *storedText, state, sad, itemNo, count, offset);
    } else if (item->GetBoolValue(0) || !dynamic_cast<TRVRectItemInfo*>(item)) {
        FillFullLineItem(state, sad, canvas, itemNo);
    } else {
        FillNonTextItem(state, sad, canvas, itemNo);
    }
}

// --- lines ------------------------------------------------------------------------------------------

int TCustomRVFormattedData::FinishCurrentLine(TRVLineFillState& state, const TRVScreenAndDevice& sad, bool paraEnd)
{
    const bool lineStarted = !state.FirstLine;
    const int spacing = FinishLine(sad, state.AvailableWidth + state.LineLeft, state.FirstLine, state.HasAbsItems,
        paraEnd, state.PieceIndex);
    if (lineStarted && state.PieceIndex > 0) {
        // Where the line started and ended, relative to its pieces, for partial reformatting.
        const int lastNo = state.PieceIndex - 1;
        TRVDrawLineInfo* last = DrawItems.GetItem(lastNo);
        last->LineBottomOffset = 0;
        last->LineBottomOffset
            = RVClampCoord(RVClampCoord(state.Y + spacing + state.Descent) - static_cast<std::int64_t>(LineEnd(lastNo)));
        int firstNo = lastNo;
        while (firstNo > 0 && !DrawItems.GetItem(firstNo)->StartsLine())
            --firstNo;
        TRVDrawLineInfo* first = DrawItems.GetItem(firstNo);
        first->LineTopOffset = RVClampCoord(first->Top - state.LineTop);
    }
    return spacing;
}

void TCustomRVFormattedData::RaiseLine(std::int64_t ascent, TRVLineFillState& state)
{
    if (ascent <= state.Ascent)
        return;
    const int delta = RVClampCoord(ascent - state.Ascent);
    for (int i = state.PieceIndex - 1; i >= 0; --i) {
        TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        piece->Top = RVClampCoord(static_cast<std::int64_t>(piece->Top) + delta);
        if (piece->StartsLine())
            break;
    }
    state.Y += delta;
    state.Ascent = ascent;
}

void TCustomRVFormattedData::CompletePendingTab(TRVLineFillState& state)
{
    if (state.PendingTab < 0)
        return;
    TRVDrawLineInfo* tab = DrawItems.GetItem(state.PendingTab);
    const TRVDrawLineInfo* last = DrawItems.GetItem(state.PieceIndex - 1);
    std::int64_t position = std::min<std::int64_t>(state.PendingTabPos,
        static_cast<std::int64_t>(state.LineLeft) + state.AvailableWidth);
    std::int64_t growth;
    if (state.PendingTabAlign == rvPendingTabRight)
        growth = position - last->Left - last->Width;
    else
        growth = (2 * position - tab->Left - tab->Width - last->Left - last->Width) / 2;
    const int g = RVClampCoord(std::max<std::int64_t>(growth, 0));
    tab->Width = RVClampCoord(static_cast<std::int64_t>(tab->Width) + g);
    for (int i = state.PendingTab + 1; i < state.PieceIndex; ++i) {
        TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        piece->Left = RVClampCoord(static_cast<std::int64_t>(piece->Left) + g);
    }
    state.X += g;
    state.PendingTab = -1;
}

void TCustomRVFormattedData::GetLineIndents(int itemNo, bool afterHardBreak, int& tabIndent, int& rightIndent,
    int& leftIndent, int& paraFirstItem)
{
    TRVStyle* style = GetRVStyle();
    const TParaInfo& para = ParaStyleOf(itemNo);
    if (paraFirstItem < 0)
        paraFirstItem = GetFirstParaItem(itemNo);
    const int first = paraFirstItem;
    const bool firstAborted = StateFlags & rvstFirstParaContinued;
    if (firstAborted && first == 0)
        afterHardBreak = false;
    auto markerLevel = [&](int index) -> TRVListLevel* {
        auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(index));
        return marker ? marker->GetLevelInfo(style) : nullptr;
    };
    bool listSide = false;
    int listIndent = 0;
    if (!afterHardBreak) {
        if (TRVListLevel* level = markerLevel(first)) {
            listSide = true;
            listIndent = level->LeftIndent;
        } else {
            int listNo, levelNo;
            TRVListLevel* abortedLevel = nullptr;
            if (firstAborted && first == 0 && GetFirstParaListInfo(listNo, levelNo))
                abortedLevel = GetListLevel(style, listNo, levelNo);
            if (abortedLevel) {
                listSide = true;
                listIndent = abortedLevel->LeftIndent;
            }
        }
    } else if (TRVListLevel* level = markerLevel(itemNo)) {
        listSide = true;
        listIndent = level->MarkerIndent;
    } else if (TRVListLevel* firstLevel = markerLevel(first)) {
        listSide = true;
        listIndent = firstLevel->LeftIndent;
    }
    if (!listSide) {
        TCustomRVItemInfo* item = GetItem(itemNo);
        leftIndent = para.LeftIndent;
        if (afterHardBreak && !item->GetBR() && !item->GetBoolValue(0))
            leftIndent += para.FirstIndent;
        rightIndent = para.RightIndent;
        tabIndent = para.LeftIndent;
    } else if (GetParaBiDiMode(GetItemPara(itemNo)) == rvbdRightToLeft) {
        rightIndent = listIndent;
        leftIndent = para.LeftIndent;
        tabIndent = para.LeftIndent;
    } else {
        leftIndent = listIndent;
        rightIndent = para.RightIndent;
        tabIndent = listIndent;
    }
}

int TCustomRVFormattedData::NewLine(int itemNo, bool wrapping, TRVLineFillState& state, TRVScreenAndDevice& sad)
{
    // The blank that ends a wrapped line is not shown.
    if (wrapping && !state.BlankSkipped && state.PieceIndex > 0) {
        const int lastNo = state.PieceIndex - 1;
        TRVDrawLineInfo* last = DrawItems.GetItem(lastNo);
        TCustomRVItemInfo* lastItem = GetItem(last->ItemNo);
        const TRVItemOptions options = lastItem->ItemOptions;
        bool startsLine = last->StartsLine();
        const TRVDrawLineInfo* before = lastNo > 0 ? DrawItems.GetItem(lastNo - 1) : nullptr;
        if (!startsLine && before && before->ItemNo != last->ItemNo && IsMarker(GetItem(before->ItemNo)))
            startsLine = true;
        if (lastItem->IsText() && last->Length > 0 && !startsLine
            && IsSpaceAt(GetItemTextRaw(last->ItemNo), last->Offs + last->Length - 1, options)) {
            if (last->Length > 1 || lastNo == 0 || (before && before->ItemNo != last->ItemNo)) {
                --last->Length;
                last->Width = MeasurePieceText(lastNo, state, sad);
            } else {
                // The piece goes, and its hyperlink area with it.
                for (int i = Jumps.Count() - 1; i >= 0; --i)
                    if (Jumps[i]->RVData == this && Jumps[i]->DrawItemNo == lastNo)
                        Jumps.Delete(i);
                DrawItems.DeleteLine(lastNo);
                --state.PieceIndex;
            }
            state.BlankSkipped = true;
        }
    }
    // A line broken at a soft hyphen shows a hyphen.
    const bool hyphenShown = (GetOptions() & rvoShowSpecialCharacters) && (RVVisibleSpecialCharacters & 8);
    if (wrapping && state.PieceIndex > 0 && !hyphenShown) {
        TRVDrawLineInfo* last = DrawItems.GetItem(state.PieceIndex - 1);
        TCustomRVItemInfo* lastItem = GetItem(last->ItemNo);
        if (lastItem->IsText() && lastItem->IsUnicode() && last->Length > 0) {
            const TRVRawByteString ch = CopyItemText(GetItemTextRaw(last->ItemNo), last->Offs + last->Length - 1, 1,
                lastItem->ItemOptions);
            if (ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xAD && ch[1] == 0) {
                state.FontCache->LastStyle = state.CurTextStyle;
                const int own = GetActualStyle(*lastItem);
                const int hyphen = state.FontCache->GetItem(own).HyphenWidth;
                // The low-resource cache has selected that style's font on the canvas.
                if (own != state.CurTextStyle)
                    state.CurTextStyle = -1;
                last->Width = RVClampCoord(static_cast<std::int64_t>(last->Width) + hyphen);
            }
        }
    }
    CompletePendingTab(state);
    const int spacing = FinishCurrentLine(state, sad, state.AfterHardBreak);
    int tabIndent = 0, rightIndent = 0, leftIndent = 0;
    GetLineIndents(itemNo, state.AfterHardBreak, tabIndent, rightIndent, leftIndent, state.ParaFirstItem);
    state.TabIndent = ScreenToDeviceX(tabIndent, &sad);
    state.RightIndent = ScreenToDeviceX(rightIndent, &sad);
    leftIndent = ScreenToDeviceX(leftIndent, &sad);
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (state.AfterHardBreak && !item->GetBR()) {
        if (itemNo > 0)
            state.Descent += ScreenToDeviceY(ParaStyleOf(itemNo - 1).SpaceAfter, &sad);
        state.Descent += ScreenToDeviceY(ParaStyleOf(itemNo).SpaceBefore, &sad);
    }
    const bool noWrap = (ParaStyleOf(itemNo).Options & rvpaoNoWrap) || !state.WordWrap;
    state.AvailableWidth = RVClampCoord(
        static_cast<std::int64_t>(noWrap ? DocumentWidth : TextWidth) - state.RightIndent - leftIndent);
    state.LineLeft = RVClampCoord(static_cast<std::int64_t>(sad.LeftMargin) + leftIndent);
    state.LineChars = 0;
    state.HasAbsItems = false;
    state.WordFitsThrough = -1;
    return spacing;
}

int TCustomRVFormattedData::MeasurePieceText(int drawItemNo, TRVLineFillState& state, TRVScreenAndDevice& sad)
{
    const TRVDrawLineInfo* piece = DrawItems.GetItem(drawItemNo);
    return MeasureItemText(piece->ItemNo, piece->Offs - 1, piece->Length, state, sad);
}

int TCustomRVFormattedData::MeasureItemText(int itemNo, int from, int count, TRVLineFillState& state,
    TRVScreenAndDevice& sad)
{
    // The text being placed has read its metrics and measured its characters when its style was
    // selected, so another style may stay selected after it.
    TCustomRVItemInfo* item = GetItem(itemNo);
    SelectStyle(GetActualStyle(*item), itemNo, state, sad);
    const unsigned flags = item->IsUnicode() ? rvItemUnicodeFlag : 0;
    return GetItemTextWidth(DisplayTextOf(itemNo, from, count), *state.Canvas, flags);
}

void TCustomRVFormattedData::SelectStyle(int styleNo, int itemNo, TRVLineFillState& state, TRVScreenAndDevice& sad)
{
    TRVFontInfoCache& cache = *state.FontCache;
    // The font is selected again also when the paragraph's reading order changes, so that text
    // is measured as its own paragraph shows it.
    const TRVBiDiMode biDi = itemNo >= 0 ? GetParaBiDiMode(GetItemPara(itemNo)) : cache.CurBiDiMode;
    if (styleNo == state.CurTextStyle && biDi == cache.CurBiDiMode)
        return;
    cache.LastStyle = state.CurTextStyle;
    cache.CurBiDiMode = biDi;
    TRVFontInfoCacheItem& cached = cache.GetItem(styleNo);
    state.Metrics = cached.TextMetric;
    state.TextRaise = cached.Raise;
    state.Canvas = cached.Canvas;
    state.CurTextStyle = styleNo;
    const TFontInfo& font = GetRVStyle()->TextStyles()[styleNo];
    if (font.CharSpacing != 0 && sad.ppixScreen != sad.ppixDevice
        && (itemNo < 0 || GetItemBiDiMode(itemNo) == rvbdUnspecified))
        state.Canvas->SetTextCharacterExtra(ScreenToDeviceX(font.CharSpacing, &sad));
}

// --- words across items ------------------------------------------------------------------------------

char16_t TCustomRVFormattedData::StoredCharAt(int itemNo, int index)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    const TRVRawByteString& text = GetItemTextRaw(itemNo);
    if (item->IsUnicode()) {
        const size_t at = 2 * static_cast<size_t>(index);
        return static_cast<char16_t>(static_cast<unsigned char>(text[at]) | (static_cast<unsigned char>(text[at + 1]) << 8));
    }
    const unsigned char byte = static_cast<unsigned char>(text[static_cast<size_t>(index)]);
    if (byte < 0x80)
        return byte;
    const std::u16string wide
        = RawUnicodeToWideString(AnsiToRawUnicode(GetStyleCodePage(GetActualStyle(*item)), std::string(1, char(byte))));
    // A lead byte of a double-byte code page is no character of its own: a letter as far as
    // breaking goes.
    return wide.size() == 1 ? wide[0] : u'A';
}

bool TCustomRVFormattedData::GluedToPrevious(int itemNo)
{
    if (itemNo <= 0 || !ContinuesPara(itemNo))
        return false;
    TCustomRVItemInfo* item = GetItem(itemNo);
    TCustomRVItemInfo* previous = GetItem(itemNo - 1);
    const int length = GetItemLength(itemNo);
    const int previousLength = GetItemLength(itemNo - 1);
    if (!item->IsText() || !previous->IsText() || length == 0 || previousLength == 0)
        return false;
    return !BreakBetween(StoredCharAt(itemNo - 1, previousLength - 1), StoredCharAt(itemNo, 0));
}

int TCustomRVFormattedData::GluedTailWidth(int itemNo, std::int64_t limit, int& lastItemNo, TRVLineFillState& state,
    TRVScreenAndDevice& sad)
{
    lastItemNo = itemNo;
    const int length = GetItemLength(itemNo);
    if (length == 0)
        return 0;
    char16_t before = StoredCharAt(itemNo, length - 1);
    std::int64_t width = 0;
    for (int next = itemNo + 1; next < GetItemCount() && ContinuesPara(next); ++next) {
        TCustomRVItemInfo* item = GetItem(next);
        // The reference of a note right after a word (no blank between) stays with the word, as
        // it reads with it: the line breaks before the word rather than before the reference. So
        // does what follows the reference up to the next place a line may break (a full stop),
        // the reference taken as the number it shows.
        if (dynamic_cast<TCustomRVNoteItemInfo*>(item) && before != u' ' && before != u'\t' && state.ItemCanvas) {
            std::unique_ptr<TRVDrawLineInfo> piece = NewPiece(*item, sad);
            int shift = 0;
            item->AdjustToDocWidth(static_cast<int>(std::min<std::int64_t>(state.AvailableWidth, RVMaxCoord)), *piece,
                &sad, *state.ItemCanvas, *this, GetFlags() & rvflPrinting, shift, state.ItemFlag1, state.ItemFlag2);
            // The reference's font went into the canvas.
            state.CurTextStyle = -1;
            width += static_cast<std::int64_t>(std::max(piece->Width, 0)) + shift;
            lastItemNo = next;
            if (width > limit)
                break;
            before = u'1';
            continue;
        }
        if (!item->IsText())
            break;
        const int count = GetItemLength(next);
        // Within an item, 8-bit text breaks only at blanks, UTF-16 text where the pair table
        // allows, as the item's own lines break.
        const TRVRawByteString& raw = GetItemTextRaw(next);
        int k = 0;
        for (char16_t previous = before; k < count; ++k) {
            if (k > 0 && !item->IsUnicode()) {
                if (raw[static_cast<size_t>(k)] == ' ')
                    break;
                continue;
            }
            const char16_t c = StoredCharAt(next, k);
            if (BreakBetween(previous, c))
                break;
            previous = c;
        }
        if (k > 0) {
            width += MeasureItemText(next, 0, k, state, sad);
            lastItemNo = next;
        }
        if (k < count || width > limit)
            break;
        if (count > 0)
            before = StoredCharAt(next, count - 1);
    }
    return RVClampCoord(width);
}

// --- fitting text ----------------------------------------------------------------------------------

int TCustomRVFormattedData::ClusterEnd(int itemNo, int boundary)
{
    if (!GetItem(itemNo)->IsUnicode() || !IsNTPlatform || boundary <= 0 || boundary >= GetItemLength(itemNo))
        return boundary;
    return NextCharOffs(GetItemTextRaw(itemNo), itemNo, boundary) - 1;
}

int TCustomRVFormattedData::FitChars(const TextRun& run, int pos, int remaining, int room, TRVLineFillState& state,
    int itemNo, bool wraps)
{
    int n = remaining;
    if (state.MaxLength >= 1 && wraps)
        n = std::max(std::min(n, state.MaxLength - state.LineChars), 0);
    if ((GetFlags() & rvflPrinting) && (run.Unicode || !IsNTPlatform))
        return wraps ? FitCharsExtent(run, pos, n, room, itemNo) : n;
    if (!wraps)
        return n;
    // A line that breaks right after a soft hyphen shows a hyphen.
    auto width = [&](std::int64_t c) -> std::int64_t {
        std::int64_t w = run.Width(pos, static_cast<int>(c));
        if (c > 0 && run.HiddenSoftHyphenAt(pos + static_cast<int>(c) - 1))
            w += run.Hyphen;
        return w;
    };
    const std::int64_t full = width(n);
    if (full < 0 || full > room) {
        // Interpolation search between lo characters (they fit) and hi (they do not).
        std::int64_t lo = 0, hi = n, widthLo = 0, widthHi = full;
        while (lo + 1 < hi) {
            if (widthHi == widthLo)
                ++widthHi;
            std::int64_t c = lo + (room - widthLo) * (hi - lo) / (widthHi - widthLo);
            c = std::clamp(c, lo + 1, hi - 1);
            const std::int64_t w = width(c);
            if (w == room) {
                lo = c;
                break;
            }
            if (w < room && w > 0) {
                lo = c;
                widthLo = w;
            } else {
                hi = c;
                widthHi = w;
            }
        }
        n = static_cast<int>(lo);
    }
    if (run.Unicode) {
        if (n > 0 && n < remaining && run.StoredAt(pos + n) == SoftHyphen)
            --n;
        if (IsNTPlatform && n > 0) {
            const int extended = std::min(ClusterEnd(itemNo, pos + n) - pos, remaining);
            if (extended != n) {
                if (width(extended) > room)
                    n = std::max(PrevCharOffs(GetItemTextRaw(itemNo), itemNo, pos + extended + 1) - 1 - pos, 0);
                else
                    n = extended;
            }
        }
    }
    return n;
}

int TCustomRVFormattedData::FitCharsExtent(const TextRun& run, int pos, int n, int room, int itemNo)
{
    // The characters fit one after the other until the first that passes the room.
    int fit = 0;
    while (fit < n && run.Width(pos, fit + 1) <= room)
        ++fit;
    if (run.Unicode) {
        if (fit > 0 && run.HiddenSoftHyphenAt(pos + fit - 1)
            && static_cast<std::int64_t>(run.Width(pos, fit)) + run.Hyphen > room)
            --fit;
        if (fit > 0 && fit < n && run.StoredAt(pos + fit) == SoftHyphen)
            --fit;
        if (IsNTPlatform)
            fit = std::min(ClusterEnd(itemNo, pos + fit) - pos, n);
    }
    return fit;
}

// --- placing text ------------------------------------------------------------------------------------

void TCustomRVFormattedData::FillTextItem(const TRVRawByteString& display, const TRVRawByteString& stored,
    TRVLineFillState& state, TRVScreenAndDevice& sad, int itemNo, int count, int offset)
{
    TRVStyle* style = GetRVStyle();
    TCustomRVItemInfo* item = GetItem(itemNo);
    const int styleNo = GetActualStyle(*item);
    SelectStyle(styleNo, itemNo, state, sad);
    const qv::TTextMetric tm = state.Metrics;
    const int leading = (GetFlags() & rvflUseExternalLeading) ? tm.tmExternalLeading : 0;
    const std::int64_t ascent = static_cast<std::int64_t>(tm.tmAscent) + leading + state.TextRaise;
    const std::int64_t descent = static_cast<std::int64_t>(tm.tmDescent) - state.TextRaise;
    const bool jump = item->GetBoolValueEx(2, style);
    const bool firstChunk = offset == 0;
    const bool continues = ContinuesPara(itemNo);
    state.FontCache->LastStyle = state.CurTextStyle;
    const TRVFontInfoCacheItem& cached = state.FontCache->GetItem(styleNo);
    auto place = [&](std::unique_ptr<TRVDrawLineInfo> piece, bool itemsFirst) -> TRVDrawLineInfo& {
        TRVDrawLineInfo& placed = *piece;
        if (itemsFirst && !ShareItems())
            item->FirstDrawItemNo = state.PieceIndex;
        piece->BiDiLevel = state.PieceLevel;
        DrawItems.InsertLine(state.PieceIndex, std::move(piece));
        ++state.PieceIndex;
        return placed;
    };

    if (count == 0) {
        // Empty text: a piece of no width, as high as the font's hyphen.
        auto piece = std::make_unique<TRVDrawLineInfo>();
        std::int64_t top;
        if (continues) {
            RaiseLine(ascent, state);
            top = state.Y - ascent;
            state.Descent = std::max(state.Descent, descent);
        } else {
            const int spacing = NewLine(itemNo, false, state, sad);
            state.X = 0;
            state.Y += spacing;
            top = state.Y + state.Descent;
            state.LineTop = RVClampCoord(top);
            state.Ascent = ascent;
            state.Y += state.Descent + state.Ascent;
            state.Descent = descent;
        }
        piece->SetData(RVClampCoord(state.X + state.LineLeft), RVClampCoord(top), itemNo, !continues);
        piece->SetSize(0, cached.HyphenHeight);
        piece->Offs = offset + 1;
        piece->Length = 0;
        place(std::move(piece), firstChunk);
        if (jump)
            item->JumpIndex = -3;
        return;
    }

    TextRun run(display, stored, item->IsUnicode(), offset, count, *state.Canvas);
    run.Hyphen = cached.HyphenWidth;
    // The ascent and descent of the faces that draw n characters from pos, in the style's font
    // (selected).
    auto textHeights = [&](int pos, int n, int& faceAscent, int& faceDescent) {
        if (run.Unicode)
            state.Canvas->GetTextHeightsW(
                std::u16string_view(run.DisplayW).substr(static_cast<size_t>(pos - run.Start), static_cast<size_t>(n)),
                faceAscent, faceDescent);
        else
            state.Canvas->GetTextHeights(
                std::string_view(display).substr(static_cast<size_t>(pos), static_cast<size_t>(n)), faceAscent, faceDescent);
    };
    // Whether a face that draws some of the text reaches above or below the style's font: only
    // then are the pieces measured on their own.
    bool tallerFaces = false;
    {
        int faceAscent = tm.tmAscent;
        int faceDescent = tm.tmDescent;
        textHeights(offset, count, faceAscent, faceDescent);
        tallerFaces = faceAscent > tm.tmAscent || faceDescent > tm.tmDescent;
    }
    const TParaInfo& para = ParaStyleOf(itemNo);
    const bool wraps = !(para.Options & rvpaoNoWrap) && state.WordWrap;
    const bool swallow = GetFlags() & rvflTrim;
    const bool afterMarker = firstChunk && itemNo > 0 && IsMarker(GetItem(itemNo - 1));
    const bool nextContinues = itemNo + 1 < GetItemCount() && ContinuesPara(itemNo + 1);
    // A word may run over several items (letters outside the code page, a change of style inside
    // it): a line breaks between two items only where their text offers a break.
    const bool gluedBefore = firstChunk && GluedToPrevious(itemNo);
    const bool reachesEnd = offset + count == GetItemLength(itemNo);
    const TCursor cursor = style->TextStyles()[styleNo].JumpCursor;
    // A blank that hangs past a line's end (see below) stays at the end of the line's piece in
    // text read left to right outside a paragraph put in visual order, whose pieces end where
    // their text ends. Elsewhere the piece may be drawn, and its caret stops placed, from its
    // right edge or among other runs, so the blank is a piece of its own that takes no width;
    // standing last on the line, it goes to the line's end in the paragraph's direction.
    const bool hangInPiece = state.PieceLevel == RVNoBiDiLevel && GetItemBiDiMode(itemNo) == rvbdUnspecified
        && GetParaBiDiMode(item->ParaNo) == rvbdUnspecified
        && (run.Unicode ? !qv::HasRightToLeftW(run.DisplayW)
                        : !qv::CodePageHasRightToLeft(GetStyleCodePage(styleNo)));
    bool isNew = firstChunk && !continues;
    bool firstPiece = true;
    int spacing = 0;
    int pos = offset;
    int remaining = count;
    while (remaining > 0) {
        if (isNew) {
            spacing = NewLine(itemNo, !state.AfterHardBreak, state, sad);
            state.X = 0;
            // A wrapped line does not start with a blank.
            if (swallow && !state.BlankSkipped && !state.AfterHardBreak && remaining > 1 && run.BlankAt(pos)) {
                ++pos;
                --remaining;
            }
            state.BlankSkipped = false;
        }
        const int room = RVClampCoord(std::max<std::int64_t>(state.AvailableWidth - state.X, 0));
        int n = 0;
        if (!(state.MaxLength >= 1 && state.LineChars >= state.MaxLength && wraps))
            n = FitChars(run, pos, remaining, room, state, itemNo, wraps);
        // The first text after a list marker stays on the marker's line.
        const bool markerCase = afterMarker && firstPiece;
        if (n <= 0) {
            if (!isNew && !markerCase) {
                state.AfterHardBreak = false;
                isNew = true;
                continue;
            }
            n = std::min(ClusterEnd(itemNo, pos + 1) - pos, remaining);
        }
        // The rest of the item fits, but the word it ends continues in the next items: the
        // whole word must fit, else the line breaks before it as though its last character did
        // not fit.
        int limit = n;
        if (n == remaining && reachesEnd && wraps && nextContinues && itemNo >= state.WordFitsThrough) {
            const std::int64_t left = static_cast<std::int64_t>(state.AvailableWidth) - state.X - run.Width(pos, n);
            int through = itemNo;
            if (GluedTailWidth(itemNo, left, through, state, sad) > left)
                limit = remaining - 1;
            else
                state.WordFitsThrough = through;
        }
        bool skipBlank = false;
        // Blanks at the piece's end that take no width (they hang past the line's end).
        int hanging = 0;
        if (limit < remaining) {
            int b = -1;
            if (run.Unicode) {
                const char16_t* text = run.StoredW.data() + (pos - run.Start);
                b = FindLineBreakBefore(text, limit, remaining - limit == 1);
                // The break classes let a line end between a letter and a mark they do not know
                // (one beyond the 16-bit plane, a variation selector after an ideograph): such a
                // break gives way to one before it.
                while (b >= 0 && ClusterEnd(itemNo, pos + b + 1) != pos + b + 1)
                    b = b > 0 ? FindLineBreakBefore(text, b, false) : -1;
            } else {
                for (int k = remaining - limit == 1 ? limit - 1 : limit; k >= 0 && b < 0; --k)
                    if (run.StoredAt(pos + k) == u' ')
                        b = k;
            }
            if (swallow && b < 0 && run.BlankAt(pos + limit) && (limit + 1 < remaining || nextContinues))
                b = limit;
            if (b >= 0) {
                if (swallow && run.BlankAt(pos + b)) {
                    if (b == 0) {
                        n = 1;
                    } else {
                        n = b;
                        state.BlankSkipped = true;
                        skipBlank = true;
                        // Two blanks would go unshown together, the one the line breaks at and
                        // the one before it (which the line's end drops) or after it (which the
                        // next line's start drops), and the place between them would hold no
                        // caret stop. The first of them stays at this piece's end instead,
                        // hanging past the line's end; it may be all the piece holds (the text
                        // before it is another item's, or another level's run).
                        if (remaining - b > 1) {
                            if (!isNew && !markerCase && run.BlankAt(pos + b - 1)) {
                                hanging = 1;
                            } else if (remaining - b > 2 && run.BlankAt(pos + b + 1)) {
                                hanging = 1;
                                n = b + 1;
                            }
                        }
                    }
                } else {
                    n = b + 1;
                }
            } else if (!isNew && !markerCase && !gluedBefore) {
                // The word moves to the next line whole.
                state.AfterHardBreak = false;
                isNew = true;
                continue;
            }
            // Otherwise a word longer than the line is cut where it stops fitting (a word that
            // began at the start of the line and goes on in this item included).
        }
        const int start = pos;
        pos += n;
        remaining -= n;
        if (state.BlankSkipped) {
            if (skipBlank) {
                ++pos;
                --remaining;
            }
            // A blank hung at this line's end stands for the one that the line's end or the next
            // line's start would drop: neither drops one more.
            if (remaining > 0 && hanging == 0)
                state.BlankSkipped = false;
        }

        // The line is as tall as the faces that draw the piece: a face that the style's font
        // falls back on for letters it lacks may reach above or below the font's own.
        int faceAscent = tm.tmAscent;
        int faceDescent = tm.tmDescent;
        if (tallerFaces) {
            SelectStyle(styleNo, itemNo, state, sad);
            textHeights(start, n, faceAscent, faceDescent);
        }
        const std::int64_t lineAscent = ascent + std::max(0, faceAscent - tm.tmAscent);
        const std::int64_t lineDescent = descent + std::max(0, faceDescent - tm.tmDescent);

        auto piece = std::make_unique<TRVDrawLineInfo>();
        std::int64_t top;
        if (isNew) {
            state.X = 0;
            state.Y += spacing;
            state.LineTop = RVClampCoord(state.Y + state.Descent);
            state.Ascent = lineAscent;
            state.Y += state.Descent + state.Ascent;
        } else {
            RaiseLine(lineAscent, state);
        }
        top = state.Y - ascent;
        // A word of a shaped script cut by the line's end is drawn shaped in each of its pieces
        // (its letters there take the forms of a word's end and start): such a piece is as wide
        // as its text drawn on its own.
        const int shown = n - hanging;
        int width = run.Width(start, shown);
        if (run.Unicode && shown > 0 && (start > run.Start || shown < run.Count) && !run.MeasuredAsAlone(start, shown)
            && qv::IsShapedText(std::u16string_view(run.DisplayW).substr(static_cast<size_t>(start - run.Start),
                static_cast<size_t>(shown)))) {
            // Measuring the word's end in the next items, or the line before, selected their
            // styles: the piece is measured in its own.
            SelectStyle(styleNo, itemNo, state, sad);
            width = GetItemTextWidth(run.Display->substr(2 * static_cast<size_t>(start), 2 * static_cast<size_t>(shown)),
                *state.Canvas, rvItemUnicodeFlag);
        }
        piece->SetData(RVClampCoord(state.X + state.LineLeft), RVClampCoord(top), itemNo, isNew);
        piece->SetSize(RVClampCoord(width), tm.tmHeight);
        piece->Offs = start + 1;
        // A piece of nothing but the hanging blank is that blank's piece.
        const bool blankApart = hanging > 0 && !hangInPiece && shown > 0;
        piece->Length = blankApart ? shown : n;
        state.LineChars += n;
        TRVDrawLineInfo& placed = place(std::move(piece), firstChunk && firstPiece);
        if ((GetFlags() & rvflUseJumps) && jump)
            AddJump(state.PieceIndex - 1, placed, firstChunk ? NextJumpNo : NextJumpNo - 1, cursor);
        state.Descent = isNew ? lineDescent : std::max(state.Descent, lineDescent);
        state.X += placed.Width;
        if (blankApart) {
            auto blank = std::make_unique<TRVDrawLineInfo>();
            blank->SetData(RVClampCoord(state.X + state.LineLeft), RVClampCoord(top), itemNo, false);
            blank->SetSize(0, tm.tmHeight);
            blank->Offs = start + shown + 1;
            blank->Length = hanging;
            TRVDrawLineInfo& hung = place(std::move(blank), false);
            if ((GetFlags() & rvflUseJumps) && jump)
                AddJump(state.PieceIndex - 1, hung, firstChunk ? NextJumpNo : NextJumpNo - 1, cursor);
        }
        isNew = true;
        state.AfterHardBreak = false;
        firstPiece = false;
        spacing = 0;
    }
    if (firstChunk && jump)
        item->JumpIndex = NextJumpNo++;
}

// --- placing other items -------------------------------------------------------------------------------

namespace {

int SumIndents(int a, int b, int c = 0)
{
    return RVClampCoord(static_cast<std::int64_t>(a) + b + c);
}

}

void TCustomRVFormattedData::FillNonTextItem(TRVLineFillState& state, TRVScreenAndDevice& sad, qv::Canvas& canvas,
    int itemNo)
{
    TRVStyle* style = GetRVStyle();
    TCustomRVItemInfo* item = GetItem(itemNo);
    auto& rect = dynamic_cast<TRVRectItemInfo&>(*item);
    const TParaInfo& para = ParaStyleOf(itemNo);
    std::unique_ptr<TRVDrawLineInfo> piece = NewPiece(*item, sad);
    int shift = 0;
    const int room = RVClampCoord(static_cast<std::int64_t>(TextWidth)
        - ScreenToDeviceX(SumIndents(para.LeftIndent, para.RightIndent, para.FirstIndent), &sad));
    int descent = item->AdjustToDocWidth(room, *piece, &sad, canvas, *this, GetFlags() & rvflPrinting, shift,
        state.ItemFlag1, state.ItemFlag2);
    if (item->GetBoolValue(3))
        state.CurTextStyle = -1;
    std::int64_t width, height;
    if (item->GetBoolValueEx(6, style)) {
        width = piece->Width;
        height = piece->Height;
    } else {
        width = ScreenToDeviceX(RVClampCoord(rect.GetWidth(style)), &sad);
        height = ScreenToDeviceY(RVClampCoord(rect.GetHeight(style)), &sad);
        descent = ScreenToDeviceY(descent, &sad);
    }
    // A size read from a file below 0 is no size.
    width = std::clamp<std::int64_t>(width, 0, RVMaxCoord);
    height = std::clamp<std::int64_t>(height, 0, RVMaxCoord);
    // On paper the text area is narrower than on the screen: a picture wider than it is scaled
    // down to its width, in proportion, rather than cut off at the margin (a picture printed in
    // parts over pages keeps its size).
    if ((GetFlags() & rvflPrinting) && room > 0 && width > room && dynamic_cast<TRVGraphicItemInfo*>(item)
        && !dynamic_cast<TRVMultiDrawItemInfo*>(piece.get())) {
        height = std::max<std::int64_t>(1, height * room / width);
        descent = static_cast<int>(static_cast<std::int64_t>(descent) * room / width);
        width = room;
    }

    const bool isTab = item->StyleNo == rvsTab;
    TRVTabAlign tabAlign = rvtaLeft;
    std::string leader;
    int tabPos = 0;
    if (isTab) {
        CompletePendingTab(state);
        style->GetNextTab(item->ParaNo, RVClampCoord(state.X + state.LineLeft), sad, tabPos, leader, tabAlign,
            GetBiDiMode(), state.TabIndent, state.RightIndent);
        width = tabPos - state.X - state.LineLeft;
        if (state.AvailableWidth >= static_cast<std::int64_t>(tabPos) - state.LineLeft) {
            if (tabAlign == rvtaRight)
                width = 0;
            else if (tabAlign == rvtaCenter)
                width = std::max<std::int64_t>(width + tabPos - state.AvailableWidth - state.LineLeft, 0);
        }
        width = RVClampCoord(width);
        piece->Width = static_cast<int>(width);
    }

    std::int64_t raise;
    int associated = item->GetAssociatedTextStyleNo();
    if (associated >= 0) {
        associated = ResolveStyleNo(associated, item->ParaNo);
        state.FontCache->LastStyle = state.CurTextStyle;
        raise = state.FontCache->GetItem(associated).Raise;
        if (associated != state.CurTextStyle)
            state.CurTextStyle = -1;
    } else if (rect.VShiftAbs) {
        raise = ScreenToDeviceY(rect.VShift, &sad);
    } else {
        raise = RVMulDiv(static_cast<int>(height), rect.VShift, 100);
    }

    const bool continues = ContinuesPara(itemNo);
    const bool multiPart = dynamic_cast<TRVMultiDrawItemInfo*>(piece.get()) != nullptr;
    const bool noWrap = (para.Options & rvpaoNoWrap) || !state.WordWrap;
    const bool afterMarker = itemNo > 0 && IsMarker(GetItem(itemNo - 1));
    const bool fits = state.X + width <= state.AvailableWidth
        && (state.MaxLength < 1 || state.LineChars < state.MaxLength);
    const bool sameLine = continues && !multiPart && (fits || noWrap || afterMarker);

    std::int64_t above = 0;
    bool absolute = false;
    switch (rect.VAlign) {
    case rvvaBaseline: above = height - descent; break;
    case rvvaMiddle: above = height / 2; break;
    default: absolute = true; break;
    }
    std::int64_t top;
    if (sameLine) {
        RaiseLine(above + raise, state);
        top = state.Y - above - raise;
        if (!absolute)
            state.Descent = std::max(state.Descent, height - above - raise);
        ++state.LineChars;
    } else {
        if (continues)
            state.AfterHardBreak = false;
        const int spacing = NewLine(itemNo, continues, state, sad);
        state.X = 0;
        state.Y += spacing;
        top = state.Y + state.Descent;
        state.LineTop = RVClampCoord(top);
        state.Ascent = above + raise;
        state.Y += state.Descent + state.Ascent;
        state.Descent = absolute ? 0 : height - state.Ascent;
        state.LineChars = 1;
    }
    if (absolute)
        state.HasAbsItems = true;
    const std::int64_t left = state.X + state.LineLeft + shift;
    if (isTab) {
        style->GetNextTab(item->ParaNo, RVClampCoord(left), sad, tabPos, leader, tabAlign, GetBiDiMode(),
            state.TabIndent, state.RightIndent);
        static_cast<TRVTabItemInfo&>(*item).Leader = leader;
        width = tabPos - left;
        if (tabAlign == rvtaRight)
            width = 0;
        else if (tabAlign == rvtaCenter)
            width = std::max<std::int64_t>(width + tabPos - state.AvailableWidth - state.LineLeft, 0);
        width = RVClampCoord(width);
        if (tabAlign != rvtaLeft) {
            state.PendingTab = state.PieceIndex;
            state.PendingTabAlign = tabAlign == rvtaRight ? rvPendingTabRight : rvPendingTabCenter;
            state.PendingTabPos = tabPos;
        }
    }
    state.X += width + shift;
    piece->SetData(RVClampCoord(left), RVClampCoord(top), itemNo, !sameLine);
    piece->SetSize(static_cast<int>(width), static_cast<int>(height));
    piece->Offs = 0;
    piece->Length = 0;
    piece->HoldsControl = PieceHoldsControls(*item);
    piece->BiDiLevel = state.PieceLevel;
    if (!ShareItems())
        item->FirstDrawItemNo = state.PieceIndex;
    const int pieceNo = state.PieceIndex;
    TRVDrawLineInfo& placed = *piece;
    DrawItems.InsertLine(pieceNo, std::move(piece));
    const bool jumps = GetFlags() & rvflUseJumps;
    if (jumps)
        item->BuildJumps(placed.Left, placed.Top, NextJumpNo, &Jumps);
    ++state.PieceIndex;
    if (item->GetBoolValueEx(2, style)) {
        if (jumps)
            AddJump(pieceNo, placed, NextJumpNo, item->GetHypertextCursor(style));
        item->JumpIndex = NextJumpNo++;
    }
}

void TCustomRVFormattedData::FillFullLineItem(TRVLineFillState& state, TRVScreenAndDevice& sad, qv::Canvas& canvas,
    int itemNo)
{
    TRVStyle* style = GetRVStyle();
    TCustomRVItemInfo* item = GetItem(itemNo);
    const TParaInfo& para = ParaStyleOf(itemNo);
    CompletePendingTab(state);
    state.Y += FinishCurrentLine(state, sad, true);
    if (itemNo > 0)
        state.Descent += ScreenToDeviceY(ParaStyleOf(itemNo - 1).SpaceAfter, &sad);
    state.Descent += ScreenToDeviceY(para.SpaceBefore, &sad);
    std::unique_ptr<TRVDrawLineInfo> piece = NewPiece(*item, sad);
    if (item->StyleNo == rvsBreak) {
        state.Descent += ScreenToDeviceY(style->ParaStyles()[0].SpaceBefore, &sad);
        const int d = ScreenToDeviceY(5, &sad);
        state.LineTop = RVClampCoord(state.Y + state.Descent);
        piece->SetData(sad.LeftMargin, static_cast<int>(state.LineTop), itemNo, true);
        piece->SetSize(TextWidth, 2 * d + 1);
        state.Y += state.Descent + d + 1;
        state.Descent = d;
        state.Ascent = d;
    } else {
        state.AvailableWidth = RVClampCoord(static_cast<std::int64_t>(TextWidth)
            - ScreenToDeviceX(SumIndents(para.LeftIndent, para.RightIndent), &sad));
        int shift = 0;
        item->AdjustToDocWidth(state.AvailableWidth, *piece, &sad, canvas, *this, GetFlags() & rvflPrinting, shift,
            state.ItemFlag1, state.ItemFlag2);
        if (item->GetBoolValue(3))
            state.CurTextStyle = -1;
        auto* nonText = dynamic_cast<TRVNonTextItemInfo*>(item);
        // A printing piece that sized itself while adjusting (a table laid out for the device)
        // keeps its size; any other takes the item's.
        piece->SetSize(std::max(ScreenToDeviceX(nonText ? RVClampCoord(nonText->GetWidth(style)) : 0, &sad), 0),
            std::max(ScreenToDeviceY(nonText ? RVClampCoord(nonText->GetHeight(style)) : 0, &sad), 0));
        const int width = piece->Width;
        const int height = piece->Height;
        std::int64_t x = static_cast<std::int64_t>(sad.LeftMargin) + ScreenToDeviceX(para.LeftIndent, &sad);
        if (para.Alignment == rvaRight) {
            x += static_cast<std::int64_t>(state.AvailableWidth) - width;
        } else if (para.Alignment == rvaCenter) {
            x += (static_cast<std::int64_t>(state.AvailableWidth) - width) / 2;
            x = std::max<std::int64_t>(x, 0);
        }
        state.LineTop = RVClampCoord(state.Y + state.Descent);
        piece->SetData(RVClampCoord(x + shift), static_cast<int>(state.LineTop), itemNo, true);
        state.Y += state.Descent + height;
        state.Ascent = height;
        state.Descent = 0;
    }
    piece->HoldsControl = PieceHoldsControls(*item);
    piece->BiDiLevel = state.PieceLevel;
    if (!ShareItems())
        item->FirstDrawItemNo = state.PieceIndex;
    TRVDrawLineInfo& placed = *piece;
    DrawItems.InsertLine(state.PieceIndex, std::move(piece));
    if (GetFlags() & rvflUseJumps)
        item->BuildJumps(placed.Left, placed.Top, NextJumpNo, &Jumps);
    ++state.PieceIndex;
}
