// What the editing sessions read of a document.
#include "fuzz/session/Reading.h"

#include "platform/CodePage.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/table/RVTable.h"

#include <QString>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <utility>

namespace session {

namespace {

// The indents and the border of a paragraph as the layout takes them: a list paragraph's text and
// marker stand where its level puts them (at the reading order's side), not where its paragraph
// style would.
std::string ParagraphProperties(const TParaInfo& para, const TRVListLevel* level)
{
    // Alignment and reading order go in as their plain numeric values. The caller appends the
    // whole string to the paragraph's line, so a difference in any one value makes a different
    // line.
    std::string props = "align " + std::to_string(para.Alignment) + " order " + std::to_string(para.BiDiMode);
    // With a list level, the level's two indents replace the paragraph's own on the reading side,
    // and only the indent of the far side still comes from the paragraph. A left-to-right item
    // with level indents 24 and 0 and a right indent of 10 gives " list indents 24,0 right 10";
    // its own LeftIndent and FirstIndent are not written at all.
    if (!level)
        props += " indents " + std::to_string(para.LeftIndent) + "," + std::to_string(para.FirstIndent) + ","
            + std::to_string(para.RightIndent);
    else if (para.BiDiMode == rvbdRightToLeft)
        props += " list indents " + std::to_string(level->LeftIndent) + "," + std::to_string(level->MarkerIndent)
            + " left " + std::to_string(para.LeftIndent);
    else
        props += " list indents " + std::to_string(level->LeftIndent) + "," + std::to_string(level->MarkerIndent)
            + " right " + std::to_string(para.RightIndent);
    // Only the border's style and its visible sides count; width and colour are not written, so
    // paragraphs differing in those alone give equal strings.
    if (para.Border.Style != rvbNone) {
        const TRVBooleanRect& sides = para.Border.VisibleBorders;
        props += " border " + std::to_string(para.Border.Style) + (sides.Left ? " left" : "") + (sides.Top ? " top" : "")
            + (sides.Right ? " right" : "") + (sides.Bottom ? " bottom" : "");
    }
    return props;
}

std::string LittleEndian(const std::u16string& text)
{
    // The low byte goes first whatever the byte order of the machine: "A" gives the bytes 41 00.
    // Surrogates pass through as two ordinary units.
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// 8-bit text of a code page in the output's form.
std::string FromCodePage(const std::string& text, bool unicode, TRVCodePage codePage)
{
    // Without `unicode` the text is returned untouched and `codePage` is ignored, so the caller
    // must already hold it in the bytes it wants written.
    return unicode ? LittleEndian(qv::CodePageToUtf16(text, codePage)) : text;
}

// A Symbol face's bullet characters as the letters that stand for them in plain text.
std::string SymbolAsLetters(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // Plain char may be signed, and then a byte such as 0xB7 would be negative and match none
        // of the tests below.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0xA7 && byte <= 0xAA) || byte == 0xB7 || byte == 0xD7 || byte == 0xE0)
            out += '*';
        else if (byte == 0xDB)
            out += "<=>";
        else if (byte == 0xDC)
            out += "<=";
        else if (byte == 0xDE)
            out += "=>";
        else if (byte == 0xAB)
            out += "<->";
        else if (byte == 0xAC)
            out += "<-";
        else if (byte == 0xAE)
            out += "->";
        else
            out += c;
    }
    return out;
}

std::string MarkerText(TRVMarkerItemInfo& marker, TRVStyle* style, bool unicode)
{
    // The kinds handled below end in one blank; a marker without a level, or of another kind,
    // gives nothing, not even the blank.
    const TRVListLevel* level = marker.GetLevelInfo(style);
    if (!level)
        return {};
    switch (level->ListType) {
    case rvlstUnicodeBullet: {
        // This kind takes its text from the level's format string, whereas the numbered kinds and
        // the plain bullet take the marker's own DisplayString.
        const std::u16string text = level->FormatStringW + u" ";
        if (unicode)
            return LittleEndian(text);
        // A character the system's code page lacks stands as "*".
        std::string out;
        for (const char16_t c : text) {
            // Each unit is converted alone, so one that fails costs a single "*" and leaves its
            // neighbours intact. An empty result counts as a failure too.
            const std::optional<std::string> byte = qv::Utf16ToCodePageExact(std::u16string(1, c), qv::AnsiCodePage());
            out += byte && !byte->empty() ? *byte : std::string("*");
        }
        return out;
    }
    case rvlstPicture:
    case rvlstImageList:
    case rvlstImageListCounter: return unicode ? LittleEndian(u"* ") : std::string("* ");
    case rvlstBullet:
    case rvlstDecimal:
    case rvlstLowerAlpha:
    case rvlstUpperAlpha:
    case rvlstLowerRoman:
    case rvlstUpperRoman: {
        const TRVMarkerFont* font = level->FontOrNull();
        std::string text = marker.DisplayString;
        // Letters are put in while the text is still 8-bit, before the conversion below, because
        // the replacement looks at single bytes. The face name is compared without regard to case.
        if (font && QString::fromStdString(font->Name).compare("Symbol", Qt::CaseInsensitive) == 0)
            text = SymbolAsLetters(text);
        return FromCodePage(text + ' ', unicode, qv::AnsiCodePage());
    }
    default: return {};
    }
}

} // namespace

std::string PlainTextOf(TCustomRVData& data, bool unicode, bool byteOrderMark)
{
    const int count = data.GetItemCount();
    // This test comes before the byte order mark is written, so an empty document stays at zero
    // bytes. It also serves table cells, which come through here by recursion.
    if (count == 0 || (count == 1 && data.GetItem(0)->IsText() && data.GetItemTextRaw(0).empty()))
        return {};
    TRVStyle* style = data.GetRVStyle();
    const TRVCodePage codePage = data.GetDefaultCodePage();
    // The lengths given with this and the other two-byte-unit literals matter: built without one,
    // "\r\0\n\0" would end at its first zero byte and lose the line feed.
    std::string out = unicode && byteOrderMark ? std::string("\xFF\xFE", 2) : std::string();
    for (int i = 0; i < count; ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        // The first item never gets a line end before it, whatever its flags say, so the output
        // cannot begin with an empty line.
        if (i > 0 && !item->GetSameAsPrev())
            out += unicode ? std::string("\r\0\n\0", 4) : std::string("\r\n");
        if (item->IsText()) {
            if (unicode)
                out += LittleEndian(WideOf(data, i));
            else
                out += item->IsUnicode() ? qv::Utf16ToCodePage(WideOf(data, i), codePage) : data.GetItemTextRaw(i);
        } else if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            out += MarkerText(*marker, style, unicode);
        } else if (auto* label = dynamic_cast<TRVLabelItemInfo*>(item)) {
            out += FromCodePage(label->Text, unicode, codePage);
        } else if (auto* line = dynamic_cast<TRVBreakItemInfo*>(item)) {
            // A width of 1 or less gives 80 "-", a width of 2 gives 80 "=".
            out += FromCodePage(std::string(80, line->LineWidth <= 1 ? '-' : '='), unicode, codePage);
        } else if (item->StyleNo == rvsTab) {
            out += unicode ? std::string("\t\0", 2) : std::string("\t");
        } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            for (int r = 0; r < table->RowCount(); ++r) {
                for (int c = 0; c < table->ColCount(); ++c) {
                    // A missing cell adds no text but its separator is still written, so the
                    // columns keep their places. The recursive call leaves the byte order mark
                    // off, which keeps it from turning up in the middle of the text.
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        out += PlainTextOf(*cell->GetRVData(), unicode);
                    if (c + 1 < table->ColCount())
                        out += FromCodePage(table->TextColSeparator, unicode, codePage);
                }
                out += FromCodePage(table->TextRowSeparator, unicode, codePage);
            }
        }
    }
    return out;
}

std::u16string WideOf(TCustomRVData& data, int itemNo)
{
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    const std::string& raw = data.GetItemTextRaw(itemNo);
    // A Unicode item keeps its UTF-16 in the raw byte string; an 8-bit one is read in the code
    // page of its actual style, not in the document's default one.
    if (item->IsUnicode())
        return RawUnicodeToWideString(raw);
    return qv::CodePageToUtf16(raw, data.GetStyleCodePage(data.GetActualStyle(*item)));
}

std::string Utf8Of(TCustomRVData& data, int itemNo) { return qv::Utf16ToUtf8(WideOf(data, itemNo)); }

void Dump(TCustomRVData& data, std::string& out, int depth)
{
    // Content nested deeper is dropped without a note in the output. The limit also bounds the
    // indent to 32 characters, which the line buffer below relies on.
    if (depth > 8)
        return;
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        // At the deepest indent the longest line takes 32 characters of indent and about 50 for
        // the numbers and marks, so it fits. A wider indent or another field needs this size
        // checked again, as snprintf would cut the line short.
        char head[96];
        // "P" is a paragraph start, "B" a line break and "-" a continuation; "=" is a page break
        // before the item.
        std::snprintf(head, sizeof head, "%s%3d %s%s%s style %d para %d ", indent.c_str(), i,
            item->IsParaStart() ? "P" : (item->GetBR() ? "B" : "-"), item->GetPageBreakBefore() ? "=" : " ",
            item->GetBoolValue(0) ? "W" : " ", item->StyleNo, item->ParaNo);
        out += head;
        if (item->StyleNo >= 0)
            out += "\"" + Utf8Of(data, i) + "\"";
        else
            out += item->ClassName();
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
            out += " list " + std::to_string(marker->ListNo) + "." + std::to_string(marker->Level) + " \""
                + marker->DisplayString + "\"";
        out += "\n";
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            Dump(*note->Document, out, depth + 1);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        // When GetRVData returns an object other than the cell itself, the
                        // contents are held elsewhere, and the dump follows them there.
                        out += indent + "  cell " + std::to_string(r) + "," + std::to_string(c)
                            + (cell->GetRVData() != cell ? " (edited)" : "") + "\n";
                        Dump(*cell->GetRVData(), out, depth + 1);
                    }
    }
}

void CollectParagraphs(TCustomRVData& data, TRVStyle& style, std::vector<std::string>& out, const std::string& indent,
    int depth)
{
    if (depth > 16)
        return;
    std::string text;
    const TParaInfo* para = nullptr;
    const TRVListLevel* level = nullptr;
    std::string marker;
    bool pageBreak = false, line = false;
    // Writes the paragraph gathered so far and resets the state for the next. With no paragraph
    // open it does nothing, so it may be called again right after a table has closed one.
    auto flush = [&] {
        if (!para)
            return;
        const bool bordered = para->Border.Style != rvbNone;
        // An empty paragraph with a bottom border only is a horizontal line.
        const TRVBooleanRect& sides = para->Border.VisibleBorders;
        if (text.empty() && !level && bordered && sides.Bottom && !sides.Top && !sides.Left && !sides.Right)
            line = true;
        // A line hides everything else in its paragraph: text, properties and marker are left out,
        // and only the page break stays.
        if (line)
            out.push_back(indent + (pageBreak ? "=" : "") + "[line]");
        else
            out.push_back(indent + (pageBreak ? "=" : "") + "\"" + text + "\" " + ParagraphProperties(*para, level)
                + marker);
        text.clear();
        marker.clear();
        para = nullptr;
        level = nullptr;
        pageBreak = line = false;
    };
    // Notes wait here until their paragraph's line is written, so their contents follow that line
    // instead of splitting it. The pointers belong to the note items.
    std::vector<std::pair<std::string, TCustomRVData*>> inside;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        // The first item opens a paragraph even if it is not marked as a start; otherwise its text
        // would have no properties to be written with.
        if (item->IsParaStart() || i == 0) {
            flush();
            for (auto& [name, sub] : inside) {
                out.push_back(indent + name);
                CollectParagraphs(*sub, style, out, indent + "  ", depth + 1);
            }
            inside.clear();
            // The paragraph takes its style from its first item. The pointer leads into the style
            // sheet's list, so that list must not change during the walk.
            para = &style.ParaStyles()[item->ParaNo];
            pageBreak = item->GetPageBreakBefore();
        } else if (item->GetBR()) {
            text += "\\n";
        }
        // Tables are kept out of the line test so that none is taken for a horizontal line. An
        // item matching none of these cases adds no text here.
        if (item->StyleNo >= 0)
            text += Utf8Of(data, i);
        else if (item->StyleNo == rvsTab)
            text += "\\t";
        else if (item->GetBoolValue(0) && !dynamic_cast<TRVTableItemInfo*>(item))
            line = true;
        else if (item->StyleNo == rvsPicture || item->StyleNo == rvsHotPicture)
            text += "[picture]";
        if (auto* listMarker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            level = listMarker->GetLevelInfo(&style);
            marker = " list level " + std::to_string(listMarker->Level) + " \"" + listMarker->DisplayString + "\"";
        }
        if (dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
            auto* note = static_cast<TCustomRVNoteItemInfo*>(item);
            // Every note that is not an endnote is named a footnote.
            const bool endnote = dynamic_cast<TRVEndnoteItemInfo*>(item) != nullptr;
            text += endnote ? "[endnote]" : "[footnote]";
            inside.emplace_back(endnote ? "endnote:" : "footnote:", note->Document.get());
        }
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            // Closes the paragraph the table stands in before the table's own lines, so its
            // alignment and page break are still recorded, ahead of the size and the cells.
            flush();
            out.push_back(indent + "table " + std::to_string(table->RowCount()) + "x" + std::to_string(table->ColCount()));
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        out.push_back(indent + "cell " + std::to_string(r) + "," + std::to_string(c) + " span "
                            + std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan));
                        CollectParagraphs(*cell->GetRVData(), style, out, indent + "  ", depth + 1);
                    }
        }
    }
    // No paragraph start follows the last paragraph, so it and its waiting notes are written here,
    // in the same order as in the loop.
    flush();
    for (auto& [name, sub] : inside) {
        out.push_back(indent + name);
        CollectParagraphs(*sub, style, out, indent + "  ", depth + 1);
    }
}

} // namespace session
