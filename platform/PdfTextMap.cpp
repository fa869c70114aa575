// The text maps of the fonts of printed PDF files.
#include "platform/PdfTextMap.h"

#include "platform/PdfLexer.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qv {

namespace {

// Bytes are taken in pairs, high byte first, and an odd byte at the end is dropped: 00 41 D8 3D
// gives the units 0041 and D83D. Surrogates are not checked for partners here; IsWholeText does
// that.
std::u16string Utf16Of(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += char16_t((std::uint8_t(bytes[i]) << 8) | std::uint8_t(bytes[i + 1]));
    return text;
}

// The bytes are one number, high byte first, of which the low 16 bits are kept: the single byte 41
// gives 0x0041, and of three bytes only the last two count.
std::uint16_t CodeOf(const std::string& bytes)
{
    std::uint32_t code = 0;
    for (const char b : bytes)
        code = (code << 8) | std::uint8_t(b);
    return std::uint16_t(code);
}

// Zeros pad the unit to four digits, so that 0x41 becomes 0041; readers split the hexadecimal text
// by width and would misread a shorter one.
void AppendHex(std::string& out, std::uint16_t unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", unsigned(unit));
    out += buffer;
}

}

// The entries of a text map's bfchar and bfrange sections.
PdfTextMap ReadTextMap(std::string_view cmap)
{
    PdfTextMap map;
    PdfLexer lexer(cmap);
    std::vector<PdfValue> operands;
    while (!lexer.AtEnd()) {
        PdfValue value = lexer.Read();
        if (value.Type != PdfValue::Kind::Keyword) {
            operands.push_back(std::move(value));
            continue;
        }
        if (value.Text == "beginbfchar") {
            for (;;) {
                PdfValue source = lexer.Read();
                if (source.IsKeyword("endbfchar"))
                    break;
                PdfValue target = lexer.Read();
                if (source.Type != PdfValue::Kind::String || target.Type != PdfValue::Kind::String)
                    throw PdfUnreadable {};
                // An entry for a code that already has one replaces it, so the last in the map
                // counts.
                map[CodeOf(source.Text)] = Utf16Of(target.Text);
            }
        } else if (value.Text == "beginbfrange") {
            for (;;) {
                PdfValue low = lexer.Read();
                if (low.IsKeyword("endbfrange"))
                    break;
                PdfValue high = lexer.Read();
                PdfValue target = lexer.Read();
                if (low.Type != PdfValue::Kind::String || high.Type != PdfValue::Kind::String)
                    throw PdfUnreadable {};
                // The codes have 16 bits but are held in 32, since a range may end at FFFF: a
                // 16-bit counter would wrap to 0 there and the loops below would not end.
                const std::uint32_t from = CodeOf(low.Text), to = CodeOf(high.Text);
                if (to < from || to - from > 0xFFFF)
                    throw PdfUnreadable {};
                if (target.Type == PdfValue::Kind::Array) {
                    // An array gives each code a text of its own. Where it is shorter than the
                    // range, the codes left over get no entry: <0010> <0013> with two items maps
                    // only 0010 and 0011.
                    for (std::uint32_t code = from; code <= to && code - from < target.Items.size(); ++code)
                        map[std::uint16_t(code)] = Utf16Of(target.Items[code - from].Text);
                } else if (target.Type == PdfValue::Kind::String) {
                    std::u16string text = Utf16Of(target.Text);
                    // A single text belongs to the first code, and its last unit goes up by one
                    // for each further code: <0020> <0022> <0041> maps 0020 to A, 0021 to B and
                    // 0022 to C. The units before the last stay the same.
                    for (std::uint32_t code = from; code <= to; ++code) {
                        map[std::uint16_t(code)] = text;
                        if (!text.empty())
                            ++text.back();
                    }
                } else {
                    throw PdfUnreadable {};
                }
            }
        }
        operands.clear();
    }
    return map;
}

// Each code is written as a bfchar entry of its own, with no ranges, in the ascending order of the
// map.
std::string WriteTextMap(const PdfTextMap& map)
{
    std::string out = "/CIDInit /ProcSet findresource begin\n"
                      "12 dict begin\n"
                      "begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n"
                      "/CMapType 2 def\n"
                      "1 begincodespacerange\n"
                      "<0000> <FFFF>\n"
                      "endcodespacerange\n";
    // The entries are gathered before anything is written because a section opens with its count,
    // which must leave out the codes without text. The pointers refer to the strings of the map,
    // which does not change meanwhile.
    std::vector<std::pair<std::uint16_t, const std::u16string*>> entries;
    for (const auto& [code, text] : map)
        if (!text.empty())
            entries.emplace_back(code, &text);
    // A section holds at most 100 entries.
    for (size_t start = 0; start < entries.size(); start += 100) {
        // 250 entries make sections of 100, 100 and 50.
        const size_t end = std::min(entries.size(), start + 100);
        out += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            out += '<';
            AppendHex(out, entries[i].first);
            out += "> <";
            // A character above U+FFFF is written as its two surrogates in one string, such as
            // <D83DDE00>.
            for (const char16_t unit : *entries[i].second)
                AppendHex(out, unit);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

// Whether the text is whole UTF-16 (no surrogate without its partner) and not empty.
bool IsWholeText(const std::u16string& text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (QChar::isHighSurrogate(text[i])) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1]))
                return false;
            // The partner has been checked together with its high surrogate; without this step the
            // next round would take it for a lone low one.
            ++i;
        } else if (QChar::isLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

// The glyph of a code point in a face; 0 when it has none.
std::uint32_t PdfGlyphOf(const QRawFont& font, char32_t c)
{
    const QString text = QString::fromUcs4(&c, 1);
    // Two places, as a code point above U+FFFF is two units of text and Qt wants room for a glyph
    // per unit.
    quint32 glyphs[2] = {0, 0};
    int count = 2;
    if (!font.glyphIndexesForChars(text.constData(), int(text.size()), glyphs, &count) || count < 1)
        return 0;
    return glyphs[0];
}

// For glyphs drawn by index: the character the face maps to each glyph, taking one without a
// decomposition of its own (a unified ideograph, not its Kangxi radical or compatibility form;
// a letter, not its presentation form) and the lowest code among equals.
std::map<std::uint32_t, std::u16string> CharactersOfGlyphs(const QRawFont& font, const std::set<std::uint32_t>& glyphs)
{
    std::map<std::uint32_t, std::pair<int, char32_t>> best; // glyph -> rank, code point
    // The face is asked about this many code points at a time, not one by one.
    constexpr int batch = 4096;
    QString chars;
    std::vector<char32_t> codes;
    std::vector<quint32> found;
    // Looks up one batch and keeps the better character for each glyph. The two lists describe the
    // same code points, so they are filled and emptied together.
    auto lookUp = [&] {
        // The room is counted in UTF-16 units, not code points, as that is what Qt measures the
        // text by.
        found.assign(size_t(chars.size()), 0);
        int count = int(found.size());
        if (!chars.isEmpty() && font.glyphIndexesForChars(chars.constData(), int(chars.size()), found.data(), &count)) {
            // One glyph a code point: a pair gives its glyph at the first unit.
            size_t unit = 0;
            for (const char32_t c : codes) {
                const std::uint32_t glyph = unit < found.size() ? found[unit] : 0;
                unit += c > 0xFFFF ? 2 : 1;
                // Glyph 0 is the face's missing glyph and stands for no character.
                if (glyph == 0 || !glyphs.count(glyph))
                    continue;
                // Control and format characters and line or paragraph separators are not taken as
                // a glyph's text, even where the face maps them to one.
                const QChar::Category category = QChar::category(c);
                if (category == QChar::Other_Control || category == QChar::Other_Format
                    || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
                    continue;
                const QChar::Decomposition decomposition = QChar::decompositionTag(c);
                const int rank = decomposition == QChar::NoDecomposition ? 0 : decomposition == QChar::Canonical ? 1 : 2;
                const auto at = best.find(glyph);
                // Code points come in ascending order, so replacing only on a strictly lower rank
                // keeps the lowest code among equals. Where U+2F00 and U+4E00 share a glyph, the
                // radical comes first with rank 2, then the ideograph with rank 0 takes its place.
                if (at == best.end() || rank < at->second.first)
                    best[glyph] = {rank, c};
            }
        }
        chars.clear();
        codes.clear();
    };
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        // Surrogate codes are halves of pairs, not characters.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        chars += QString::fromUcs4(&c, 1);
        codes.push_back(c);
        if (codes.size() >= size_t(batch))
            lookUp();
    }
    // The last batch is not full: 1,112,032 code points are looked at, and 2016 of them remain
    // after the batches of 4096.
    lookUp();
    std::map<std::uint32_t, std::u16string> texts;
    for (const auto& [glyph, choice] : best) {
        const QString text = QString::fromUcs4(&choice.second, 1);
        texts[glyph] = text.toStdU16String();
    }
    return texts;
}

}
