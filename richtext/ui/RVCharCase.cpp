// Character case of the selection.
#include "richtext/ui/RVCharCase.h"

#include "platform/CodePage.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVUndo.h"

#include <QChar>

#include <algorithm>
#include <map>
#include <utility>

namespace {

char16_t ConvertChar(char16_t c, bool upper)
{
    if (QChar::isSurrogate(c))
        return c;
    const char16_t converted = upper ? QChar::toUpper(c) : QChar::toLower(c);
    return converted;
}

bool IsLetterOrDigit(char16_t c) { return !QChar::isSurrogate(c) && QChar::isLetterOrNumber(c); }

// The item's text as UTF-16 and whether it is stored as UTF-16.
std::u16string ItemTextW(TCustomRVData& data, int itemNo)
{
    const TRVRawByteString& raw = data.GetItemTextRaw(itemNo);
    if (data.GetItem(itemNo)->IsUnicode())
        return RawUnicodeToWideString(raw);
    return qv::CodePageToUtf16(raw, data.GetStyleCodePage(data.GetActualStyle(*data.GetItem(itemNo))));
}

// The item's text from 1-based position from, count characters, as UTF-16.
std::u16string ItemPartW(TCustomRVData& data, int itemNo, int from, int count)
{
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    const TRVRawByteString part = CopyItemText(data.GetItemTextRaw(itemNo), from, count, item->ItemOptions);
    if (item->IsUnicode())
        return RawUnicodeToWideString(part);
    return qv::CodePageToUtf16(part, data.GetStyleCodePage(data.GetActualStyle(*item)));
}

// The part converted and put back into the item's stored form.
TRVRawByteString ConvertPart(TCustomRVData& data, int itemNo, std::u16string_view preceding, int from, int count,
    TRVCharCase mode)
{
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    const TRVRawByteString part = CopyItemText(data.GetItemTextRaw(itemNo), from, count, item->ItemOptions);
    if (item->IsUnicode())
        return WideStringToRawUnicode(ConvertTextCase(preceding, RawUnicodeToWideString(part), mode));
    return ConvertTextCaseA(preceding, part, data.GetStyleCodePage(data.GetActualStyle(*item)), mode);
}

// The text of the paragraph before item itemNo (the text items since the paragraph's start);
// a non-text item in between separates words.
std::u16string PrecedingInParagraph(TCustomRVData& data, int itemNo)
{
    for (int i = itemNo; i > 0 && !data.IsParaStart(i); --i) {
        if (data.GetItemStyle(i - 1) < 0)
            return u" ";
        std::u16string text = ItemTextW(data, i - 1);
        if (!text.empty())
            return text;
    }
    return {};
}

// Whether the code page holds the ASCII characters as their own single bytes, as every page of a
// text style does.
bool AsciiCompatible(unsigned codePage)
{
    static thread_local std::map<unsigned, bool> known;
    auto it = known.find(codePage);
    if (it == known.end()) {
        std::string ascii;
        for (int c = 1; c < 0x80; ++c)
            ascii += char(c);
        const std::u16string wide = qv::CodePageToUtf16(ascii, codePage);
        it = known.emplace(codePage, wide == std::u16string(ascii.begin(), ascii.end())).first;
    }
    return it->second;
}

class UndoGroupMode {
public:
    explicit UndoGroupMode(TCustomZozaRizaEdit& editor)
        : m_editor(editor)
    {
        editor.BeginUndoGroup(rvukModifyItem);
        editor.SetUndoGroupMode(true);
    }
    ~UndoGroupMode() { m_editor.SetUndoGroupMode(false); }
    UndoGroupMode(const UndoGroupMode&) = delete;
    UndoGroupMode& operator=(const UndoGroupMode&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
};

}

std::u16string ConvertTextCase(std::u16string_view preceding, std::u16string_view text, TRVCharCase mode)
{
    std::u16string result(text);
    if (mode != rvccTitleCase) {
        for (char16_t& c : result)
            c = ConvertChar(c, mode == rvccUpperCase);
        return result;
    }
    bool wordStart = preceding.empty() || !IsLetterOrDigit(preceding.back());
    for (char16_t& c : result) {
        c = ConvertChar(c, false);
        if (!IsLetterOrDigit(c)) {
            wordStart = true;
        } else if (wordStart) {
            c = ConvertChar(c, true);
            wordStart = false;
        }
    }
    return result;
}

std::string ConvertTextCaseA(std::u16string_view preceding, std::string_view text, unsigned codePage, TRVCharCase mode)
{
    if (text.empty())
        return std::string(text);
    // ASCII text that stays ASCII is the same in every code page of a text style: no round trip
    // through the page is needed.
    if (AsciiCompatible(codePage)
        && std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const std::u16string converted = ConvertTextCase(preceding, std::u16string(text.begin(), text.end()), mode);
        if (converted.size() == text.size()
            && std::all_of(converted.begin(), converted.end(), [](char16_t c) { return c < 0x80; }))
            return std::string(converted.begin(), converted.end());
    }
    const std::u16string original = qv::CodePageToUtf16(text, codePage);
    std::u16string converted = ConvertTextCase(preceding, original, mode);
    if (converted.size() != original.size())
        return std::string(text);
    // A character the page cannot hold in the converted form, or not in as many bytes, stays.
    const bool ascii = AsciiCompatible(codePage);
    for (size_t i = 0; i < converted.size(); ++i) {
        if (converted[i] == original[i] || (ascii && converted[i] < 0x80 && original[i] < 0x80))
            continue;
        const std::string to = qv::Utf16ToCodePage(std::u16string_view(&converted[i], 1), codePage);
        const std::string from = qv::Utf16ToCodePage(std::u16string_view(&original[i], 1), codePage);
        if (to.size() != from.size() || qv::CodePageToUtf16(to, codePage) != std::u16string(1, converted[i]))
            converted[i] = original[i];
    }
    std::string result = qv::Utf16ToCodePage(converted, codePage);
    return result.size() == text.size() ? result : std::string(text);
}

bool CheckTextCase(std::u16string_view text, bool& noLower, bool& noUpper)
{
    for (char16_t c : text) {
        if (!noLower && !noUpper)
            break;
        if (QChar::isSurrogate(c) || !QChar::isLetter(c))
            continue;
        if (QChar::isLower(c))
            noLower = false;
        else if (QChar::isUpper(c))
            noUpper = false;
    }
    return noLower || noUpper;
}

void DetectSelectionCase(TCustomZozaRizaEdit& editor, bool& noLower, bool& noUpper)
{
    noLower = true;
    noUpper = true;
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    TRVEditRVData& data = inner.EditData();
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    if (startNo < 0 || endNo < 0)
        return;
    for (int i = startNo; i <= endNo && (noLower || noUpper); ++i) {
        if (data.GetItemStyle(i) < 0)
            continue;
        const int from = i == startNo ? startOffs : 1;
        const int to = i == endNo ? endOffs : data.GetOffsAfterItem(i);
        if (to > from)
            CheckTextCase(ItemPartW(data, i, from, to - from), noLower, noUpper);
    }
}

void ChangeSelectionCase(TCustomZozaRizaEdit& editor, TRVCharCase mode)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    TRVEditRVData& data = inner.EditData();
    int anchorNo = -1, anchorOffs = 0, activeNo = -1, activeOffs = 0;
    data.GetSelectionBounds(anchorNo, anchorOffs, activeNo, activeOffs, false);
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    if (startNo < 0 || endNo < 0)
        return;
    // Text already in the case changes nothing: the check then ends the edit without a change.
    TRVChangeCheck change(inner);
    if (!change)
        return;
    struct RestoreSelection {
        TRVEditRVData& data;
        int anchorNo, anchorOffs, activeNo, activeOffs;
        ~RestoreSelection()
        {
            data.SetSelectionBounds(anchorNo, anchorOffs, activeNo, activeOffs);
        }
    } restore{data, anchorNo, anchorOffs, activeNo, activeOffs};
    // Every item's text changes as one undo record of the group; the changed paragraphs are
    // formatted once afterwards (the texts keep their lengths, so the selection keeps its place).
    int firstChanged = -1, lastChanged = -1;
    {
        UndoGroupMode group(inner);
        for (int i = startNo; i <= endNo; ++i) {
            if (data.GetItemStyle(i) < 0)
                continue;
            const int after = data.GetOffsAfterItem(i);
            const int from = i == startNo ? startOffs : 1;
            const int to = i == endNo ? endOffs : after;
            if (to <= from)
                continue;
            const TRVRawByteString& raw = data.GetItemTextRaw(i);
            const unsigned options = data.GetItem(i)->ItemOptions;
            // Only title case looks at the text before the part.
            const std::u16string preceding = mode == rvccTitleCase
                ? PrecedingInParagraph(data, i) + ItemPartW(data, i, 1, from - 1)
                : std::u16string();
            const TRVRawByteString converted = ConvertPart(data, i, preceding, from, to - from, mode);
            TRVRawByteString text = CopyItemText(raw, 1, from - 1, options);
            text += converted;
            text += CopyItemText(raw, to, after - to, options);
            if (text == raw)
                continue;
            data.UndoableChangeText(i, text);
            data.LaterSpellCheck(i, 0, true);
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
    }
    // The end of the group dropped the action when nothing changed.
    if (firstChanged < 0)
        return;
    int firstPiece = 0, lastPiece = 0, pieceOffs = 0;
    data.ItemToDrawItem(firstChanged, data.GetOffsBeforeItem(firstChanged), firstPiece, pieceOffs);
    data.ItemToDrawItem(lastChanged, data.GetOffsBeforeItem(lastChanged), lastPiece, pieceOffs);
    int from = 0, to = 0;
    data.GetParaDrawItemRange(firstPiece, lastPiece, from, to);
    data.ReformatAfterEdit(true, from, 0, to);
    inner.Change();
}
