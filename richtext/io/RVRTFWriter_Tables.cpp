// The RTF writer's tables: fonts, colours, the style sheet, the list table with its overrides,
// and the paragraph and character keyword groups of styles and list levels.
#include "richtext/io/RVRTFWriter_Internal.h"

#include "platform/CodePage.h"
#include "platform/Graphics.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <random>

// --- identifiers ---------------------------------------------------------------------------

namespace {

std::mt19937& IdGenerator()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace

void RVRTFSeedListIdentifiers(std::uint32_t seed) { IdGenerator().seed(seed); }

double RVRTFTwipsPerPixel() { return 1440.0 / GetScreenPixelsPerInch(); }

namespace RTFWriter {

// 0 to 2147483646; the generator's raw output, so that a seed gives the same numbers with any
// standard library.
std::int32_t NextIdentifier() { return static_cast<std::int32_t>(IdGenerator()() % 2147483647u); }

std::string Twips(double twipsPerPixel, int pixels) { return std::to_string(RVRound(pixels * twipsPerPixel)); }

std::string EscapeFontName(std::string_view name)
{
    // A ";" would end the entry early; it is written as a hexadecimal character like the
    // other bytes that cannot stand as they are.
    std::string result;
    for (unsigned char c : name) {
        if (c == ';' || c == '\\' || c == '{' || c == '}' || c < 32 || c > 127) {
            static const char hex[] = "0123456789abcdef";
            if (c == '\\' || c == '{' || c == '}') {
                result += '\\';
                result += char(c);
            } else {
                result += "\\'";
                result += hex[c >> 4];
                result += hex[c & 15];
            }
        } else
            result += char(c);
    }
    return result;
}

// --- collecting ----------------------------------------------------------------------------

void FillFontTable(TRVStyle& rvStyle, TRVRTFFontTable& fonts, TRVIntegerList& styleToFont)
{
    fonts.Clear();
    styleToFont.Clear();
    TFontInfos& textStyles = rvStyle.TextStyles();
    for (int i = 0; i < textStyles.Count(); ++i)
        styleToFont.Add(fonts.AddUnique(textStyles[i].FontName, textStyles[i].Charset));
    const TRVListInfos& lists = rvStyle.ListStyles();
    for (int i = 0; i < lists.Count(); ++i)
        for (int j = 0; j < lists[i].Levels.Count(); ++j) {
            TRVListLevel& level = lists[i].Levels[j];
            if (level.UsesFont())
                fonts.AddUnique(level.Font().Name, level.Font().Charset);
        }
}

bool CountsAsRestart(const TRVMarkerItemInfo& marker, const TRVStyle& rvStyle)
{
    if (!marker.Reset || marker.ListNo < 0 || marker.ListNo >= rvStyle.ListStyles().Count())
        return false;
    const TRVListLevel* level = marker.GetLevelInfo(&rvStyle);
    return level && level->HasNumbering() && level->ListType != rvlstImageListCounter;
}

void CollectRestarts(TCustomRVData& rvData, int first, int last, const TRVStyle& rvStyle, TRVRTFOverrideSet& set,
    int depth)
{
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
    for (int i = std::max(first, 0); i <= last && i < rvData.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = rvData.GetItem(i);
        if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(item)) {
            if (CountsAsRestart(*marker, rvStyle))
                set.Restarts[marker->ListNo].push_back(marker);
        } else if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
            CollectRestarts(*note->Document, 0, note->Document->GetItemCount() - 1, rvStyle, set, depth + 1);
        } else {
            std::unique_ptr<TRVStoreSubRVData> state;
            // A cell being edited holds its items in its editor, where the writer takes them from.
            for (TCustomRVData* sub = item->GetSubRVData(state, rvdFirst); sub; sub = item->GetSubRVData(state, rvdNext)) {
                TCustomRVData* written = sub->GetRVData();
                CollectRestarts(*written, 0, written->GetItemCount() - 1, rvStyle, set, depth + 1);
            }
        }
    }
}

// --- output --------------------------------------------------------------------------------

void WriteFontTable(TStream& stream, const TRVRTFFontTable& fonts)
{
    std::string out = "{\\fonttbl";
    for (int i = 0; i < fonts.Count(); ++i) {
        const TRVRTFFontTableItem* font = fonts[i];
        out += "{\\f" + std::to_string(i) + "\\fnil";
        if (font->Charset != qv::DEFAULT_CHARSET)
            out += "\\fcharset" + std::to_string(font->Charset);
        out += " " + EscapeFontName(font->FontName) + ";}";
    }
    stream.WriteString(out + "}");
}

void WriteColorTable(TStream& stream, const TRVColorList& colors)
{
    std::string out = "{\\colortbl;";
    for (int i = 1; i < colors.Count(); ++i) {
        const qv::TColor rgb = qv::ColorToRGB(colors[i]);
        out += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue"
            + std::to_string((rgb >> 16) & 0xFF) + ";";
    }
    stream.WriteString(out + "}");
}

void WriteCharProps(TStream& stream, TCustomRVData& rvData, TRVStyle& rvStyle, int styleNo, bool inStyleSheet,
    const TRVRTFSaveContext& tables)
{
    if (styleNo < 0 || styleNo >= rvStyle.TextStyles().Count())
        styleNo = 0;
    if (rvStyle.TextStyles().Count() > 0) {
        const TFontInfo& style = rvStyle.TextStyles()[styleNo];
        style.SaveRTF(stream, styleNo, tables.TwipsPerPixel, *tables.StyleToFont, *tables.ColorList);
        std::string extra;
        rvData.SaveRTFExtra(rv_rtfs_TextStyle, &style, nullptr, styleNo, -1, inStyleSheet, extra);
        stream.WriteString(extra);
    }
    // The blank ends the last keyword, so that text beginning with a digit stays text.
    stream.WriteString(" ");
}

namespace {

std::string BorderKind(TRVBorderStyle style, bool mirrored)
{
    switch (style) {
    case rvbSingle: return "\\brdrs";
    case rvbDouble: return "\\brdrdb";
    case rvbTriple: return "\\brdrtriple";
    case rvbThickInside: return mirrored ? "\\brdrtnthmg" : "\\brdrthtnmg";
    case rvbThickOutside: return mirrored ? "\\brdrthtnmg" : "\\brdrtnthmg";
    default: return "\\brdrs";
    }
}

std::string TabLeader(const std::string& leader)
{
    if (leader.empty())
        return {};
    if (leader == "-")
        return "\\tlhyph";
    if (leader == "=")
        return "\\tleq";
    if (leader == "_")
        return "\\tlul";
    if (leader == "\xB7")
        return "\\tlmdot";
    return "\\tldot";
}

} // namespace

const TRVListLevel* WriteParaProps(TStream& stream, TCustomRVData& rvData, TRVStyle& rvStyle, int paraNo,
    const TRVMarkerItemInfo* marker, bool inStyleSheet, const TRVRTFSaveContext& tables)
{
    const double tpp = tables.TwipsPerPixel;
    const TParaInfo& para = rvStyle.ParaStyles()[paraNo];
    std::string out;
    if (para.LineSpacingType == rvlsPercent && para.LineSpacing > 100)
        out += "\\sl" + std::to_string(para.LineSpacing * 240 / 100) + "\\slmult1";
    if (para.Options & rvpaoKeepLinesTogether)
        out += "\\keep";
    if (para.Options & rvpaoKeepWithNext)
        out += "\\keepn";
    const TRVListLevel* listLevel = marker ? marker->GetLevelInfo(&rvStyle) : nullptr;
    int tabsFrom = 0;
    if (listLevel) {
        out += "\\li" + Twips(tpp, listLevel->LeftIndent) + "\\fi"
            + Twips(tpp, listLevel->MarkerIndent - listLevel->LeftIndent) + "\\jclisttab\\tx"
            + Twips(tpp, listLevel->LeftIndent + listLevel->FirstIndent);
        tabsFrom = listLevel->LeftIndent + listLevel->FirstIndent;
    } else
        out += "\\fi" + Twips(tpp, para.FirstIndent) + "\\li" + Twips(tpp, para.LeftIndent);
    for (int i = 0; i < para.Tabs.Count(); ++i) {
        const TRVTabInfo& tab = para.Tabs[i];
        if (tab.Position() <= tabsFrom)
            continue;
        if (tab.Align == rvtaRight)
            out += "\\tqr";
        else if (tab.Align == rvtaCenter)
            out += "\\tqc";
        out += TabLeader(tab.Leader) + "\\tx" + Twips(tpp, tab.Position());
    }
    static const char* const alignments[] = {"l", "r", "c", "j"};
    const int alignment = std::clamp(static_cast<int>(para.Alignment), 0, 3);
    // The list's indent stands at the paragraph's reading side, which \li names; in a list
    // paragraph that reads right to left, the paragraph's own indent stands on the left, the side
    // after its text, which \ri names.
    const int afterText = listLevel && para.BiDiMode == rvbdRightToLeft ? para.LeftIndent : para.RightIndent;
    out += std::string("\\q") + alignments[alignment] + "\\ri" + Twips(tpp, afterText) + "\\sb"
        + Twips(tpp, para.SpaceBefore) + "\\sa" + Twips(tpp, para.SpaceAfter);
    // Other programs write \ltrpar on every paragraph; our own keyword after it tells a paragraph
    // set to read left to right from one that reads so by default.
    if (para.BiDiMode == rvbdLeftToRight)
        out += "\\ltrpar\\zozarizaltrpar";
    else if (para.BiDiMode == rvbdRightToLeft)
        out += "\\rtlpar";
    if (para.Background.Color != qv::clNone)
        out += "\\cbpat" + std::to_string(ColorNumber(*tables.ColorList, para.Background.Color));
    const TRVBorder& border = para.Border;
    if (border.Style != rvbNone && border.Color != qv::clNone) {
        const bool thick = border.Style == rvbThickInside || border.Style == rvbThickOutside;
        const std::string tail = "\\brdrcf" + std::to_string(ColorNumber(*tables.ColorList, border.Color)) + "\\brdrw"
            + Twips(tpp, thick ? border.Width * 2 : border.Width);
        out += "\\brdrbtw";
        if (border.VisibleBorders.Left)
            out += "\\brdrl\\brsp" + Twips(tpp, border.BorderOffsets.Left) + BorderKind(border.Style, false) + tail;
        if (border.VisibleBorders.Top)
            out += "\\brdrt\\brsp" + Twips(tpp, border.BorderOffsets.Top) + BorderKind(border.Style, false) + tail;
        if (border.VisibleBorders.Right)
            out += "\\brdrr\\brsp" + Twips(tpp, border.BorderOffsets.Right) + BorderKind(border.Style, true) + tail;
        if (border.VisibleBorders.Bottom)
            out += "\\brdrb\\brsp" + Twips(tpp, border.BorderOffsets.Bottom) + BorderKind(border.Style, true) + tail;
        // The RTF kinds of two and three lines give the width between the lines only roughly;
        // our own keyword, which other readers skip, keeps it.
        if (border.Style != rvbSingle)
            out += "\\zozarizabrdriw" + std::to_string(border.InternalWidth);
    }
    if (!inStyleSheet) {
        // Every paragraph of a table cell is marked as such, nested cells included.
        out += "\\itap" + std::to_string(tables.Level);
        if (tables.Level >= 1)
            out += "\\intbl";
    }
    std::string extra;
    rvData.SaveRTFExtra(rv_rtfs_ParaStyle, &para, nullptr, paraNo, -1, inStyleSheet, extra);
    stream.WriteString(out + extra + " ");
    return listLevel;
}

namespace {

// A style name as the style sheet holds it: \ { } become underscores, other bytes that cannot
// stand as they are hexadecimal characters, a ";" (which would end the name) among them.
std::string StyleSheetName(const std::string& name)
{
    std::string escaped = ReplaceRTFSpecialChars(name);
    ReplaceAllSubstrings(escaped, ";", "\\'3b");
    return escaped;
}

} // namespace

void WriteStyleSheet(TStream& stream, TCustomRVData& rvData, TRVStyle& rvStyle, const TRVRTFSaveContext& tables)
{
    stream.WriteString("{\\stylesheet");
    TParaInfos& paras = rvStyle.ParaStyles();
    for (int i = 0; i < paras.Count(); ++i) {
        if (!paras[i].Standard())
            continue;
        stream.WriteString("{\\s" + std::to_string(i));
        WriteParaProps(stream, rvData, rvStyle, i, nullptr, true, tables);
        stream.WriteString(StyleSheetName(paras[i].StyleName()) + ";}");
    }
    TFontInfos& texts = rvStyle.TextStyles();
    for (int i = 0; i < texts.Count(); ++i) {
        if (!texts[i].Standard())
            continue;
        stream.WriteString("{\\*\\cs" + std::to_string(i + paras.Count()));
        WriteCharProps(stream, rvData, rvStyle, i, true, tables);
        stream.WriteString(StyleSheetName(texts[i].StyleName()) + ";}");
    }
    stream.WriteString("}");
}

namespace {

// The \levelnfc of a level. A bullet level whose text is not one character, none at all among
// them, is a level without a number (255): readers show its text as it stands, where they would
// show a bullet of their own for an empty text or only the first character of a longer one.
int NumberFormat(const TRVListLevel& level)
{
    if ((level.ListType == rvlstBullet && level.FormatString.size() != 1)
        || (level.ListType == rvlstUnicodeBullet && level.FormatStringW.size() != 1))
        return 255;
    switch (level.ListType) {
    case rvlstDecimal:
    case rvlstImageListCounter: return 0;
    case rvlstLowerAlpha: return 4;
    case rvlstUpperAlpha: return 3;
    case rvlstLowerRoman: return 2;
    case rvlstUpperRoman: return 1;
    case rvlstBullet:
    case rvlstPicture:
    case rvlstImageList:
    case rvlstUnicodeBullet: return 23;
    default: return 255;
    }
}

std::string HexByte(int value)
{
    static const char hex[] = "0123456789abcdef";
    return std::string("\\'") + hex[(value >> 4) & 15] + hex[value & 15];
}

// The longest level text RTF can count in its length byte.
constexpr size_t MaxLevelText = 255;

// 8-bit text in the code page as a level text: its length byte, which counts characters (a
// double-byte character once), and the text, at most MaxLevelText characters. A bullet's text
// goes as its bytes (those of a double-byte character each as \'xx). A numbered level's text has
// the bytes 0 to 8 for the levels' numbers, each written as \'0n and its place (1-based, in
// characters) added to numbers; its characters beyond ASCII go as \uN with their bytes as
// fallback, since readers take a level text's bytes in the document's code page (\ansicpg),
// not in that of the level's font.
std::string LevelText(std::string_view bytes, unsigned codePage, std::string* numbers)
{
    std::string body;
    size_t count = 0;
    for (size_t i = 0; i < bytes.size() && count < MaxLevelText; ++count) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const size_t length = i + 1 < bytes.size() && qv::IsDBCSLeadByte(c, codePage) ? 2 : 1;
        const std::string_view character = bytes.substr(i, length);
        i += length;
        if (!numbers) {
            body += EscapeRTFText(character, false, false, codePage);
            continue;
        }
        if (c <= 8) {
            body += HexByte(c);
            *numbers += HexByte(static_cast<int>(count + 1));
        } else if (c < 0x80)
            body += EscapeRTFText(character, false, false, codePage);
        else {
            // The header reads "\uc1": each character has its fallback.
            TRVBytesStream unicode;
            RTFWriteUnicodeText(unicode, WideStringToRawUnicode(qv::CodePageToUtf16(character, codePage)), codePage,
                true, true);
            body += unicode.Bytes();
        }
    }
    return HexByte(static_cast<int>(count)) + body;
}

// The level text and level numbers of a numbered level. The format string is the document's:
// it is formatted by the runtime's formatter with the bytes 0 to 8 standing for the levels'
// numbers, so that its own text is escaped for RTF and the numbers' places are known.
void NumberedLevelText(const TRVListLevel& level, int levelIndex, unsigned codePage, std::string& text,
    std::string& numbers)
{
    std::string format;
    for (char c : level.FormatString)
        if (static_cast<unsigned char>(c) > 8)
            format += c;
    // The levels' numbers as the characters 0 to 8, which LevelText turns into placeholders;
    // made once, as every list level of every save formats with them.
    static const std::vector<qv::Variant> args = [] {
        std::vector<qv::Variant> numbers;
        for (int i = 0; i < 9; ++i)
            numbers.emplace_back(std::string(1, char(i)));
        return numbers;
    }();
    std::string formatted;
    try {
        formatted = qv::Format(format, std::span<const qv::Variant>(args));
    } catch (const std::exception&) {
        // A format that does not fit the numbers shows the level's own number.
        formatted = std::string(1, char(std::clamp(levelIndex, 0, 8)));
    }
    text = LevelText(formatted, codePage, &numbers);
}

// A level of the list table; `pictureIndex` is its bullet's place among the list pictures, -1
// when it has none.
void WriteLevel(TStream& stream, TRVListLevel& level, int levelIndex, TRVStyle& rvStyle,
    const TRVRTFSaveContext& tables, int pictureIndex)
{
    const double tpp = tables.TwipsPerPixel;
    const int nfc = NumberFormat(level);
    static const int justification[] = {0, 2, 1};
    std::string out = "{\\listlevel\\levelnfc" + std::to_string(nfc) + "\\leveljc"
        + std::to_string(justification[std::clamp(static_cast<int>(level.MarkerAlignment), 0, 2)]) + "\\li"
        + Twips(tpp, level.LeftIndent) + "\\fi" + Twips(tpp, level.MarkerIndent - level.LeftIndent)
        + "\\jclisttab\\tx" + Twips(tpp, level.LeftIndent + level.FirstIndent);
    if (nfc != 23)
        out += "\\levelstartat" + std::to_string(level.StartFrom);
    if (level.Options & rvloLegalStyleNumbering)
        out += "\\levellegal1";
    if (!(level.Options & rvloLevelReset))
        out += "\\levelnorestart1";
    stream.WriteString(out + "{\\leveltext");
    std::string numbers;
    const unsigned codePage = RTFMarkerCodePage(level, rvStyle);
    switch (level.ListType) {
    case rvlstDecimal:
    case rvlstLowerAlpha:
    case rvlstUpperAlpha:
    case rvlstLowerRoman:
    case rvlstUpperRoman:
    case rvlstImageListCounter: {
        std::string text;
        NumberedLevelText(level, levelIndex, codePage, text, numbers);
        stream.WriteString(text);
        break;
    }
    case rvlstUnicodeBullet: {
        std::u16string bullet = level.FormatStringW;
        if (bullet.size() > MaxLevelText)
            bullet.resize(MaxLevelText);
        stream.WriteString(HexByte(static_cast<int>(bullet.size())));
        const TRVCodePage codePage = rvStyle.DefCodePage ? rvStyle.DefCodePage : qv::AnsiCodePage();
        // Every character goes as \uN: a level text without one is read back as a bullet of 8-bit
        // text in the level's font. An ASCII character is its own fallback; one beyond ASCII never
        // goes as a keyword such as \bullet, which is read back as a byte of the code page. The
        // header is read with "\uc1" in effect, so each character has its fallback.
        for (char16_t unit : bullet) {
            if (unit >= 1 && unit <= 127) {
                const char c = char(unit);
                stream.WriteString(
                    "\\u" + std::to_string(unit) + " " + EscapeRTFText(std::string_view(&c, 1), false, false));
            } else
                RTFWriteUnicodeText(stream, WideStringToRawUnicode(std::u16string(1, unit)), codePage, true, true);
        }
        break;
    }
    case rvlstBullet:
        stream.WriteString(LevelText(level.FormatString, codePage, nullptr));
        break;
    default: stream.WriteString(HexByte(0)); break;
    }
    stream.WriteString(";}{\\levelnumbers" + numbers + ";}");
    if (pictureIndex >= 0)
        stream.WriteString("\\levelpicture" + std::to_string(pictureIndex));
    if (level.UsesFont())
        WriteRTFMarkerFont(stream, level.Font(), *tables.FontTable, rvStyle, *tables.ColorList);
    stream.WriteString("}\r\n");
}

} // namespace

void WriteListTable(TStream& stream, TRVStyle& rvStyle, const TRVRTFSaveContext& tables, TRVRTFOptions options,
    std::vector<std::int32_t>& listIds)
{
    listIds.clear();
    TRVListInfos& lists = rvStyle.ListStyles();
    if (lists.Count() == 0) {
        stream.WriteString("\r\n");
        return;
    }
    std::vector<std::int32_t> templateIds;
    auto contains = [](const std::vector<std::int32_t>& ids, std::int32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    stream.WriteString("{\\*\\listtable");
    // The level written for each level of a list (its last level stands for those beyond it).
    TRVListLevel defaultLevel;
    auto writtenLevel = [&defaultLevel](TRVListInfo& list, int j) -> TRVListLevel& {
        return list.Levels.Count() == 0 ? defaultLevel : list.Levels[std::min(j, list.Levels.Count() - 1)];
    };
    // The bullets that are pictures go first, into the list pictures that the levels name.
    std::vector<std::vector<int>> pictureIndexes(lists.Count());
    int pictureCount = 0;
    for (int i = 0; i < lists.Count(); ++i)
        for (int j = 0; j < WrittenLevelCount(lists[i]); ++j) {
            const TRVListLevel& level = writtenLevel(lists[i], j);
            const bool picture = level.ListType == rvlstPicture && level.Picture();
            if (picture && pictureCount == 0)
                stream.WriteString("{\\*\\listpicture");
            if (picture) {
                stream.WriteString("{\\shppict");
                RVSaveImageToRTF(stream, tables.TwipsPerPixel, level.Picture(), 0, 0, options);
                stream.WriteString("}");
            }
            pictureIndexes[i].push_back(picture ? pictureCount++ : -1);
        }
    if (pictureCount > 0)
        stream.WriteString("}\r\n");
    for (int i = 0; i < lists.Count(); ++i) {
        TRVListInfo& list = lists[i];
        std::int32_t templateId = NextIdentifier();
        while (contains(listIds, templateId))
            templateId = NextIdentifier();
        templateIds.push_back(templateId);
        stream.WriteString("{\\list\\listtemplateid" + std::to_string(templateId)
            + (list.Levels.Count() == 1 ? "\\listsimple1" : "") + "\r\n");
        const int written = WrittenLevelCount(list);
        for (int j = 0; j < written; ++j)
            WriteLevel(stream, writtenLevel(list, j), j, rvStyle, tables, pictureIndexes[i][j]);
        std::int32_t listId = NextIdentifier();
        while (contains(templateIds, listId) || contains(listIds, listId))
            listId = NextIdentifier();
        listIds.push_back(listId);
        stream.WriteString("\\listid" + std::to_string(listId) + "}\r\n");
    }
    stream.WriteString("}\r\n");
}

int WrittenLevelCount(const TRVListInfo& list) { return list.Levels.Count() == 1 ? 1 : 9; }

int WriteOverrideEntries(TStream& stream, const TRVStyle& rvStyle, const std::vector<std::int32_t>& listIds,
    TRVRTFOverrideSet& set, int firstNumber)
{
    int number = firstNumber;
    const TRVListInfos& lists = rvStyle.ListStyles();
    set.First.Clear();
    for (int i = 0; i < lists.Count(); ++i) {
        const std::string listId = std::to_string(listIds[i]);
        set.First.Add(number);
        stream.WriteString("{\\listoverride\\listid" + listId + "\\listoverridecount0\\ls" + std::to_string(number++)
            + "}\r\n");
        const int lastLevel = WrittenLevelCount(lists[i]) - 1;
        for (const TRVMarkerItemInfo* marker : set.Restarts[i]) {
            const int level = std::clamp(marker->Level, 0, lastLevel);
            std::string out = "{\\listoverride\\listid" + listId + "\\listoverridecount" + std::to_string(level + 1);
            for (int l = 0; l < level; ++l)
                out += "{\\lfolevel}";
            out += "{\\lfolevel\\listoverridestartat\\levelstartat" + std::to_string(marker->StartFrom) + "}\\ls"
                + std::to_string(number++) + "}\r\n";
            stream.WriteString(out);
        }
    }
    set.Running = set.First;
    return number;
}

} // namespace RTFWriter
