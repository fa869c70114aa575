// Plain-text import and export: 8-bit and UTF-16 text split into paragraphs, line breaks, page
// breaks and tab items, and a document or its selection written as text with line ends.
#include "richtext/io/RVPlainText.h"

#include "richtext/core/CRVData.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVUni.h"
#include "richtext/table/RVTable.h"

#include <climits>

namespace {

// Splits text into items for a document and joins a document's items back into text. The loaders
// hand bytes to AddTextLines for 8-bit text or AddUnicodeTextLines for UTF-16; both scan for
// breaks and carry a LineState along, so that a paragraph start or page break found at one
// character reaches the item added after it. Saving goes the other way: SaveTextToStream settles
// the range of items and offsets, and a TextWriter converts each item to the output's form. The
// constant needs its explicit length, since two of its bytes are zero.
const std::string Utf16LineEnd("\r\0\n\0", 4);

// The tab item of a text load, in the load's text style.
std::unique_ptr<TCustomRVItemInfo> MakeTabItem(TCustomRVData& doc, int styleNo, int paraNo, const TRVTag& tag)
{
    auto tab = std::make_unique<TRVTabItemInfo>(&doc);
    tab->TextStyleNo = styleNo < 0 ? INT_MAX : styleNo;
    tab->ParaNo = paraNo;
    tab->Tag = tag;
    return tab;
}

// The state of one text load: the paragraph number to use, whether a new paragraph and a page
// break are pending.
struct LineState {
    int CurrentPara;
    bool NewPara;
    bool PageBreak = false;

    // The value -1 lets an item go on in the paragraph of the item before it. With firstParaNo -1
    // and paraNo 0, the text "a\nb" adds "a" with -1 and "b" with 0.
    int ParaForItem() const { return NewPara || PageBreak ? CurrentPara : -1; }
    // The item just added takes a pending page break.
    void Added(TCustomRVData& doc)
    {
        NewPara = false;
        if (PageBreak)
            doc.SetPageBreakBefore(doc.GetItemCount() - 1, true);
        PageBreak = false;
    }
};

std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace

// Walks the text once, adding the stretch before each delimiter as an item, and ends with the
// stretch after the last one. False means an exception was caught; items added before it stay in
// the document.
bool TCustomRVData::AddTextLines(const std::string& text, int styleNo, const TRVTag& tag, bool convertCodePage,
    bool asSingleParagraph, int paraNo, int firstParaNo)
{
    // SetAllowNewParagraphs changes this setting during the load; the scope puts the caller's
    // value back on the way out, also after an exception.
    TRVScopedValue<bool> allowed(NewParagraphsAllowed, NewParagraphsAllowed);
    try {
        TRVStyle* rvStyle = GetRVStyle();
        // With SpacesInTab below 1, a tab ends the stretch and becomes an item of its own;
        // otherwise, and without a style, it stays in the text given to the Add methods.
        const bool tabItems = rvStyle && rvStyle->SpacesInTab < 1;
        const bool pchars = TagsArePChars();
        LineState state{firstParaNo, firstParaNo >= 0};
        size_t lineStart = 0;
        char partner = 0;
        auto addLine = [&](size_t end) {
            const std::string line = text.substr(lineStart, end - lineStart);
            // An empty stretch is dropped in the middle of a line, as between two tabs, but kept
            // where a paragraph start is pending. That keeps blank lines, and also means that
            // "a\n" adds "a" and then an empty item.
            if (line.empty() && !state.NewPara)
                return;
            const int para = state.ParaForItem();
            if (convertCodePage) {
                if (tabItems)
                    AddAnsiTextItem(line, styleNo, para, CopyTag(tag, pchars));
                else
                    AddTextA(line, styleNo, para, CopyTag(tag, pchars));
            } else if (tabItems)
                AddRawTextItem(line, styleNo, para, CopyTag(tag, pchars));
            else
                AddText(line, styleNo, para, CopyTag(tag, pchars));
            state.Added(*this);
            // Runs after the first item, so that one still follows the setting in force at the
            // call, and the later lines are added without new paragraphs.
            if (asSingleParagraph)
                SetAllowNewParagraphs(false);
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // Takes "\r\n" and "\n\r" as one line end. In "a\r\n\r\nb" the characters at 2 and 4
            // are swallowed as partners, which leaves "a", an empty line and "b"; two equal
            // characters, as in "\n\n", stay two line ends.
            if (partner && c == partner && i == lineStart) {
                partner = 0;
                lineStart = i + 1;
                continue;
            }
            partner = 0;
            if (c != '\n' && c != '\r' && c != '\f' && !(c == '\t' && tabItems))
                continue;
            addLine(i);
            lineStart = i + 1;
            if (c == '\t') {
                // The addLine call above has used up a pending paragraph start, adding an empty
                // item if the tab opens the line, so the tab itself goes on in that line.
                AddItem(std::string(), MakeTabItem(*this, styleNo, state.NewPara ? state.CurrentPara : -1, CopyTag(tag, pchars)));
                state.Added(*this);
                continue;
            }
            state.NewPara = true;
            state.CurrentPara = paraNo;
            if (c == '\f')
                state.PageBreak = SupportsPageBreaks();
            else
                partner = c == '\r' ? '\n' : '\r';
        }
        addLine(text.size());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TCustomRVData::AddUnicodeTextLines(const std::string& rawUnicode, int styleNo, bool asSingleParagraph, int paraNo,
    int firstParaNo)
{
    CheckUnicodeByteLength(rawUnicode.size());
    std::u16string units = RawUnicodeToWideString(rawUnicode);
    TRVUnicodeChar* begin = units.data();
    HandleUnicodeBOM(begin, static_cast<int>(units.size()));
    const std::u16string_view text(begin, units.size() - static_cast<size_t>(begin - units.data()));
    // Characters the style's code page lacks are kept: the text goes into a Unicode style, as
    // typed or pasted text does.
    styleNo = GetTextStyleHolding(styleNo, text);
    // Empty text still makes an empty paragraph, in the style found above, unless firstParaNo is
    // -1.
    if (text.empty()) {
        if (firstParaNo != -1)
            AddParaText(std::string(), styleNo, firstParaNo);
        return;
    }
    TRVScopedValue<bool> allowed(NewParagraphsAllowed, NewParagraphsAllowed);
    TRVStyle* rvStyle = GetRVStyle();
    const bool tabItems = rvStyle && rvStyle->SpacesInTab < 1;
    LineState state{firstParaNo, firstParaNo >= 0};
    size_t lineStart = 0;
    char16_t partner = 0;
    auto addLine = [&](size_t end, bool lineEnd) {
        const std::u16string_view line = text.substr(lineStart, end - lineStart);
        // Unlike in AddTextLines, an empty stretch needs both a line end and a pending paragraph
        // start to become an item. So "a\n" adds just "a", and a tab that opens a line gets no
        // empty item before it but takes the paragraph start itself.
        if (line.empty() && !(lineEnd && state.NewPara))
            return;
        AddTextW(WideStringToRawUnicode(line), styleNo, state.ParaForItem());
        state.Added(*this);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (partner && c == partner && i == lineStart) {
            partner = 0;
            lineStart = i + 1;
            continue;
        }
        partner = 0;
        const bool isTab = c == u'\t' && tabItems;
        if (!isTab && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' && c != u'\u2028' && c != u'\u2029')
            continue;
        addLine(i, !isTab);
        lineStart = i + 1;
        if (isTab) {
            AddItem(std::string(), MakeTabItem(*this, styleNo, state.NewPara ? state.CurrentPara : -1, TRVTag{}));
            state.Added(*this);
            SetAllowNewParagraphs(!asSingleParagraph);
            continue;
        }
        // The break just read decides how the next line is added, which is why the line before it
        // goes in first. A vertical tab or U+2028 starts a line without a new paragraph, U+2029
        // allows a new one even with asSingleParagraph, and a form feed leaves the setting as it
        // was.
        switch (c) {
        case u'\n':
        case u'\r':
            SetAllowNewParagraphs(!asSingleParagraph);
            partner = c == u'\r' ? u'\n' : u'\r';
            break;
        case u'\v':
        case u'\u2028': SetAllowNewParagraphs(false); break;
        case u'\f': state.PageBreak = SupportsPageBreaks(); break;
        default: SetAllowNewParagraphs(true); break;
        }
        state.NewPara = true;
        state.CurrentPara = paraNo;
    }
    addLine(text.size(), false);
}

// With a style, the Unicode flag of text style styleNo picks the form of the text and isUnicode is
// not looked at; a number outside the style list counts as 8-bit. Without one, isUnicode decides
// and the tab size is 8.
std::string TCustomRVData::ReplaceTabsWithSpaces(const std::string& text, int styleNo, bool isUnicode)
{
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle)
        return isUnicode ? ReplaceTabsWithSpacesW(text, 8) : ::ReplaceTabsWithSpaces(text, 8);
    const bool unicode = styleNo >= 0 && styleNo < rvStyle->TextStyles().Count() && rvStyle->TextStyles()[styleNo].Unicode;
    return unicode ? ReplaceTabsWithSpacesW(text, rvStyle->SpacesInTab)
                   : ::ReplaceTabsWithSpaces(text, rvStyle->SpacesInTab);
}

bool TCustomRVData::LoadTextFromStream(TStream& stream, int styleNo, int paraNo, bool asSingleParagraph)
{
    try {
        // Nothing left to read is a success that adds no item, not even an empty paragraph.
        if (stream.GetPosition() >= stream.GetSize())
            return true;
        std::string text = stream.ReadRest();
        ReplaceZeroChars(text);
        // Passing paraNo twice makes the first line start a paragraph like the later ones; when it
        // is negative, the first line goes on from the last item instead.
        return AddTextLines(text, styleNo, TRVTag{}, true, asSingleParagraph, paraNo, paraNo);
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::LoadUnicodeTextFromStream(TStream& stream, int styleNo, int paraNo, bool asSingleParagraph)
{
    try {
        CheckUnicodeByteLength(static_cast<size_t>(stream.GetSize() - stream.GetPosition()));
        AddUnicodeTextLines(stream.ReadRest(), styleNo, asSingleParagraph, paraNo, paraNo);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::LoadTextFromFile(const std::string& fileName, int styleNo, int paraNo, bool asSingleParagraph)
{
    try {
        TRVBytesStream stream(RVReadFileBytes(fileName));
        return LoadTextFromStream(stream, styleNo, paraNo, asSingleParagraph);
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::LoadUnicodeTextFromFile(const std::string& fileName, int styleNo, int paraNo,
    bool asSingleParagraph)
{
    try {
        TRVBytesStream stream(RVReadFileBytes(fileName));
        return LoadUnicodeTextFromStream(stream, styleNo, paraNo, asSingleParagraph);
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Writes item texts converted to the output's form.
class TextWriter {
public:
    TextWriter(TCustomRVData& doc, TStream& stream, const std::string& path, int lineWidth, bool textOnly, bool unicode)
        : m_doc(doc)
        , m_stream(stream)
        , m_path(path)
        , m_lineWidth(lineWidth)
        , m_textOnly(textOnly)
        , m_unicode(unicode)
    {
    }

    void LineEnd() { m_stream.WriteString(m_unicode ? std::string_view(Utf16LineEnd) : std::string_view("\r\n")); }

    // The part of item itemNo between two offsets.
    void Item(int itemNo, int fromOffs, int toOffs)
    {
        TCustomRVItemInfo* item = m_doc.GetItem(itemNo);
        std::string text;
        // SaveItemToFile is asked first. When it returns true, its text is written as it is and
        // the offsets are ignored, also for an item that lies partly outside the range.
        if (m_doc.SaveItemToFile(m_path, &m_doc, itemNo, rvsfText, m_unicode, text)) {
            m_stream.WriteString(text);
            return;
        }
        if (item->IsText()) {
            // Text stored in the output's form is written from the item, uncopied.
            const std::string_view part
                = ItemTextPart(m_doc.GetItemTextRaw(itemNo), fromOffs, toOffs - fromOffs, item->ItemOptions);
            // The two directions use different code pages: Unicode text goes to the document's
            // default one, while 8-bit text is read in that of its own style.
            if (item->IsUnicode() && !m_unicode)
                text = RawUnicodeToAnsi(m_doc.GetDefaultCodePage(), std::string(part));
            else if (!item->IsUnicode() && m_unicode)
                text = AnsiToRawUnicode(m_doc.GetStyleCodePage(m_doc.GetActualStyle(*item)), part);
            else {
                m_stream.WriteString(part);
                return;
            }
        } else {
            if (toOffs <= fromOffs)
                return;
            // Every kind answers in the form asked for: a table's cells, a Unicode bullet keep
            // characters the default code page lacks.
            text = item->AsText(m_lineWidth, &m_doc, m_doc.GetItemTextRaw(itemNo), m_unicode, m_textOnly);
        }
        m_stream.WriteString(text);
    }

private:
    TCustomRVData& m_doc;
    TStream& m_stream;
    const std::string& m_path;
    int m_lineWidth;
    bool m_textOnly;
    bool m_unicode;
};

} // namespace

bool TCustomRVData::SaveTextToStream(const std::string& path, TStream& stream, int lineWidth, bool selectionOnly,
    bool textOnly, bool unicode, bool writeByteOrderMark)
{
    try {
        // Called once it is known that there is something to write, so an empty document or
        // selection writes no bytes at all. FF FE marks little-endian UTF-16.
        auto byteOrderMark = [&] {
            if (unicode && writeByteOrderMark)
                stream.WriteString(std::string("\xFF\xFE", 2));
        };
        int startNo = 0, startOffs = 0, endNo = -1, endOffs = 0;
        if (selectionOnly) {
            TCustomRVItemInfo* selected = nullptr;
            TRVMultiDrawItemPart* firstPart = nullptr;
            TRVMultiDrawItemPart* lastPart = nullptr;
            GetSelectionBounds(rvfssSelection, startNo, startOffs, endNo, endOffs, selected, firstPart, lastPart);
            // Cells selected in a table: their text, as the table writes its own.
            if (selected) {
                std::string text;
                auto* table = dynamic_cast<TRVTableItemInfo*>(selected);
                if (!table || !table->SelectionAsText(lineWidth, this, unicode, textOnly, text))
                    return true;
                byteOrderMark();
                stream.WriteString(text);
                return true;
            }
        } else if (GetItemCount() > 0) {
            endNo = GetItemCount() - 1;
            startOffs = GetOffsBeforeItem(0);
            endOffs = GetOffsAfterItem(endNo);
        }
        if (startNo < 0 || startNo > endNo || endNo >= GetItemCount()
            || (startNo == endNo && startOffs >= endOffs && GetItem(startNo)->IsText()))
            return true;
        byteOrderMark();
        TextWriter writer(*this, stream, path, lineWidth, textOnly, unicode);
        if (selectionOnly) {
            // A selection that starts in a list item's line begins with the item's number or
            // bullet, as the item's paragraph does in the RTF of the selection.
            const int lineStart = GetLineStartItem(startNo);
            if (lineStart != startNo && GetItemStyle(lineStart) == rvsListMarker)
                writer.Item(lineStart, GetOffsBeforeItem(lineStart), GetOffsAfterItem(lineStart));
        }
        if (startNo == endNo) {
            writer.Item(startNo, startOffs, endOffs);
            return true;
        }
        writer.Item(startNo, startOffs, GetOffsAfterItem(startNo));
        for (int i = startNo + 1; i <= endNo; ++i) {
            // The line end goes before an item that starts a new line, so none follows the last
            // one: "a" and a new paragraph "b" give "a\r\nb".
            if (!GetItem(i)->GetSameAsPrev())
                writer.LineEnd();
            writer.Item(i, GetOffsBeforeItem(i), i == endNo ? endOffs : GetOffsAfterItem(i));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::SaveTextToFile(const std::string& fileName, int lineWidth, bool unicode)
{
    try {
        TRVMemoryStream stream;
        // The text is made in memory before the file is touched, so a failure while making it
        // leaves an existing file as it was. Unicode output gets a byte order mark, as unicode is
        // passed for both settings.
        if (!SaveTextToStream(FolderOf(fileName), stream, lineWidth, false, false, unicode, unicode))
            return false;
        RVWriteFileReplacing(fileName, stream.Bytes());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
