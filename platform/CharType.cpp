// Character direction classes from Qt's Unicode tables, the levels of the bidirectional
// algorithm from GNU FriBidi on ICU's character data (and from ICU where FriBidi departs from the
// algorithm), and character clusters from Qt's boundary finder, kept from splitting a letter from
// its marks or an emoji sequence.
#include "platform/CharType.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include <fribidi.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace qv {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}

TCharDirection CharDirection(char32_t ch)
{
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return TCharDirection::Other;
    switch (QChar::direction(ch)) {
    case QChar::DirL:
    case QChar::DirLRE:
    case QChar::DirLRO:
        return TCharDirection::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
        return TCharDirection::RightToLeft;
    default:
        return TCharDirection::Other;
    }
}

TCharDirection FirstCharDirectionW(std::u16string_view text)
{
    if (text.empty())
        return TCharDirection::Other;
    if (IsHigh(text[0]) && text.size() > 1 && IsLow(text[1]))
        return CharDirection(QChar::surrogateToUcs4(text[0], text[1]));
    return CharDirection(text[0]);
}

TCharDirection LastCharDirectionW(std::u16string_view text)
{
    if (text.empty())
        return TCharDirection::Other;
    const size_t last = text.size() - 1;
    if (IsLow(text[last]) && last > 0 && IsHigh(text[last - 1]))
        return CharDirection(QChar::surrogateToUcs4(text[last - 1], text[last]));
    return CharDirection(text[last]);
}

TCharDirection FirstCharDirectionA(std::string_view text, CodePageId codePage)
{
    if (text.empty())
        return TCharDirection::Other;
    const size_t length = IsDBCSLeadByte(static_cast<unsigned char>(text[0]), codePage) && text.size() > 1 ? 2 : 1;
    return FirstCharDirectionW(CodePageToUtf16(text.substr(0, length), codePage));
}

TCharDirection LastCharDirectionA(std::string_view text, CodePageId codePage)
{
    if (text.empty())
        return TCharDirection::Other;
    // Two trailing bytes that make one character are a double-byte character.
    if (text.size() > 1 && IsDBCSLeadByte(static_cast<unsigned char>(text[text.size() - 2]), codePage)) {
        const std::u16string pair = CodePageToUtf16(text.substr(text.size() - 2), codePage);
        if (pair.size() == 1)
            return CharDirection(pair[0]);
    }
    return LastCharDirectionW(CodePageToUtf16(text.substr(text.size() - 1), codePage));
}


// --- the bidirectional algorithm ----------------------------------------------------------------

namespace {

TBiDiClass ComputeBiDiClass(char32_t ch)
{
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return TBiDiClass::ON;
    switch (QChar::direction(ch)) {
    case QChar::DirL: return TBiDiClass::L;
    case QChar::DirR: return TBiDiClass::R;
    case QChar::DirAL: return TBiDiClass::AL;
    case QChar::DirEN: return TBiDiClass::EN;
    case QChar::DirES: return TBiDiClass::ES;
    case QChar::DirET: return TBiDiClass::ET;
    case QChar::DirAN: return TBiDiClass::AN;
    case QChar::DirCS: return TBiDiClass::CS;
    case QChar::DirNSM: return TBiDiClass::NSM;
    case QChar::DirB: return TBiDiClass::B;
    case QChar::DirS: return TBiDiClass::S;
    case QChar::DirWS: return TBiDiClass::WS;
    case QChar::DirON: return TBiDiClass::ON;
    default: return TBiDiClass::BN;
    }
}

}

const TBiDiClass* BasicPlaneBiDiClasses()
{
    // The basic plane's classes are looked up in a table made on first use.
    static const std::array<TBiDiClass, 0x10000> basicPlane = [] {
        std::array<TBiDiClass, 0x10000> classes{};
        for (char32_t c = 0; c < 0x10000; ++c)
            classes[c] = ComputeBiDiClass(c);
        return classes;
    }();
    return basicPlane.data();
}

TBiDiClass BiDiClassOf(char32_t ch)
{
    return ch < 0x10000 ? BasicPlaneBiDiClasses()[ch] : ComputeBiDiClass(ch);
}

bool IsBiDiControl(char32_t ch)
{
    return ch == 0x061C || ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

bool HasRightToLeftW(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x0590)
            continue;
        char32_t ch = text[i];
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (CharDirection(ch) == TCharDirection::RightToLeft || ch == 0x2067)
            return true;
    }
    return false;
}

bool CodePageHasRightToLeft(CodePageId codePage)
{
    switch (codePage == 0 ? AnsiCodePage() : codePage) {
    case 708: case 720: case 862: case 864: case 1255: case 1256: case 10004: case 10005: case 28596: case 28598:
    case 38598:
        return true;
    default:
        return false;
    }
}

namespace {

// The bidirectional type of a code point as the algorithm takes it, from ICU's character data.
// The direction is taken as a number: the table of types below asks for every number a byte
// holds, most of which name no direction (those are other neutrals).
FriBidiCharType FriBidiTypeOfDirection(int direction)
{
    switch (direction) {
    case U_LEFT_TO_RIGHT: return FRIBIDI_TYPE_LTR;
    case U_RIGHT_TO_LEFT: return FRIBIDI_TYPE_RTL;
    case U_RIGHT_TO_LEFT_ARABIC: return FRIBIDI_TYPE_AL;
    case U_EUROPEAN_NUMBER: return FRIBIDI_TYPE_EN;
    case U_EUROPEAN_NUMBER_SEPARATOR: return FRIBIDI_TYPE_ES;
    case U_EUROPEAN_NUMBER_TERMINATOR: return FRIBIDI_TYPE_ET;
    case U_ARABIC_NUMBER: return FRIBIDI_TYPE_AN;
    case U_COMMON_NUMBER_SEPARATOR: return FRIBIDI_TYPE_CS;
    case U_DIR_NON_SPACING_MARK: return FRIBIDI_TYPE_NSM;
    case U_BOUNDARY_NEUTRAL: return FRIBIDI_TYPE_BN;
    case U_BLOCK_SEPARATOR: return FRIBIDI_TYPE_BS;
    case U_SEGMENT_SEPARATOR: return FRIBIDI_TYPE_SS;
    case U_WHITE_SPACE_NEUTRAL: return FRIBIDI_TYPE_WS;
    case U_LEFT_TO_RIGHT_EMBEDDING: return FRIBIDI_TYPE_LRE;
    case U_LEFT_TO_RIGHT_OVERRIDE: return FRIBIDI_TYPE_LRO;
    case U_RIGHT_TO_LEFT_EMBEDDING: return FRIBIDI_TYPE_RLE;
    case U_RIGHT_TO_LEFT_OVERRIDE: return FRIBIDI_TYPE_RLO;
    case U_POP_DIRECTIONAL_FORMAT: return FRIBIDI_TYPE_PDF;
    case U_LEFT_TO_RIGHT_ISOLATE: return FRIBIDI_TYPE_LRI;
    case U_RIGHT_TO_LEFT_ISOLATE: return FRIBIDI_TYPE_RLI;
    case U_FIRST_STRONG_ISOLATE: return FRIBIDI_TYPE_FSI;
    case U_POP_DIRECTIONAL_ISOLATE: return FRIBIDI_TYPE_PDI;
    default: return FRIBIDI_TYPE_ON;
    }
}

// The directions of the basic plane, looked up in a table made on first use, and their types in
// a table of the directions.
struct FriBidiTypeTables {
    std::array<std::uint8_t, 0x10000> Directions;
    std::array<FriBidiCharType, 256> Types;
};

[[gnu::noinline]] FriBidiTypeTables MakeFriBidiTypeTables()
{
    FriBidiTypeTables tables{};
    for (UChar32 ch = 0; ch < 0x10000; ++ch)
        tables.Directions[size_t(ch)] = std::uint8_t(u_charDirection(ch));
    for (int direction = 0; direction < 256; ++direction)
        tables.Types[size_t(direction)] = FriBidiTypeOfDirection(direction);
    return tables;
}

// Small enough to stand in the loops that ask it for every unit of a paragraph.
inline FriBidiCharType FriBidiTypeOf(UChar32 c)
{
    static const FriBidiTypeTables tables = MakeFriBidiTypeTables();
    if (c >= 0 && c < 0x10000)
        return tables.Types[tables.Directions[size_t(c)]];
    return FriBidiTypeOfDirection(int(u_charDirection(c)));
}

// A bracket as the algorithm pairs them (BD16): an opening one marked as such, each by the
// opening bracket of its pair; the angle brackets U+2329 and U+232A are their canonical
// equivalents U+3008 and U+3009.
FriBidiBracketType FriBidiBracketOf(UChar32 c)
{
    auto canonical = [](UChar32 b) -> FriBidiBracketType { return b == 0x2329 ? 0x3008 : b == 0x232A ? 0x3009 : b; };
    switch (u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE)) {
    case U_BPT_OPEN: return FRIBIDI_BRACKET_OPEN_MASK | canonical(c);
    case U_BPT_CLOSE: return canonical(u_getBidiPairedBracket(c));
    default: return FRIBIDI_NO_BRACKET;
    }
}

// FriBidi departs from the bidirectional algorithm in some texts with bracket pairs or isolates:
// it looks for the strong type before a bracket pair (N0) across a change of embedding level,
// where the isolating run sequence starts again from its sos; a bracket after a mark that
// became a neutral (W1) is no longer paired; a neutral after a mark that follows a bracket takes
// the bracket's direction; and a neutral at the start of an isolate is resolved against the
// strong type before the isolate. ICU's ubidi resolves those texts as the algorithm does, and
// departs from it in others: the marks after a bracket that N0 turned keep their own
// resolution, a bracket that an override made strong is still paired, more than 63 nested
// opening brackets are paired on, and an isolate initiator inside an override keeps its own
// type. A text with brackets or isolates takes ICU's levels unless it has one of ICU's cases;
// all others take FriBidi's.

// The levels ICU resolves, one per code point (its first unit), with the marks after a bracket
// given the bracket's level (N0: a mark that follows a paired bracket which N0 changed takes the
// bracket's type; after a bracket that N0 left alone the mark is a neutral beside it, resolved
// alike). False when ICU gives no result.
bool IcuLevels(std::u16string_view text, std::uint8_t paragraph, const std::vector<FriBidiCharType>& types,
    const std::vector<FriBidiBracketType>& brackets, const std::vector<size_t>& starts,
    std::vector<FriBidiLevel>& levels)
{
    if (text.size() > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(text.size()), 0, &status);
    if (!bidi)
        return false;
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), paragraph, nullptr, &status);
    // A text of one direction throughout is given the paragraph's level for every character:
    // the same drawing, but not the algorithm's levels, so it is taken from FriBidi.
    bool mixed = U_SUCCESS(status) && ubidi_getDirection(bidi) == UBIDI_MIXED;
    const UBiDiLevel* resolved = mixed ? ubidi_getLevels(bidi, &status) : nullptr;
    if (resolved && U_SUCCESS(status)) {
        levels.resize(starts.size());
        for (size_t k = 0; k < starts.size(); ++k)
            levels[k] = resolved[starts[k]];
    } else {
        mixed = false;
    }
    ubidi_close(bidi);
    if (!mixed)
        return false;
    // The character before, within the same run (only BN between).
    size_t before = starts.size();
    for (size_t k = 0; k < starts.size(); ++k) {
        if (types[k] == FRIBIDI_TYPE_BN)
            continue;
        if (FRIBIDI_IS_EXPLICIT(types[k])) {
            before = starts.size();
            continue;
        }
        if (types[k] == FRIBIDI_TYPE_NSM && before < starts.size() && brackets[before] != FRIBIDI_NO_BRACKET)
            levels[k] = levels[before];
        else
            before = k;
    }
    return true;
}

// Whether the text has a case in which ICU departs from the algorithm (see above): a bracket pair
// with a bracket where an override is in effect, an isolate initiator there, or more opening
// brackets in a row than the pairing keeps (63). Brackets are paired over the whole text, which
// finds every pair the algorithm makes and some more.
bool IcuDeparts(const std::vector<FriBidiCharType>& types, const std::vector<FriBidiBracketType>& brackets)
{
    // The explicit controls in effect: for each, whether it is an override, an isolate.
    std::vector<std::pair<bool, bool>> stack;
    // The opening brackets not yet closed: each one's bracket and whether it is overridden.
    std::vector<std::pair<FriBidiBracketType, bool>> open;
    for (size_t k = 0; k < types.size(); ++k) {
        const FriBidiCharType type = types[k];
        const bool overridden = !stack.empty() && stack.back().first;
        const bool opens = type == FRIBIDI_TYPE_LRE || type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_LRO
            || type == FRIBIDI_TYPE_RLO;
        if (opens) {
            stack.emplace_back(type == FRIBIDI_TYPE_LRO || type == FRIBIDI_TYPE_RLO, false);
        } else if (type == FRIBIDI_TYPE_PDF) {
            if (!stack.empty() && !stack.back().second)
                stack.pop_back();
        } else if (type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI) {
            if (overridden)
                return true;
            stack.emplace_back(false, true);
        } else if (type == FRIBIDI_TYPE_PDI) {
            while (!stack.empty() && !stack.back().second)
                stack.pop_back();
            if (!stack.empty())
                stack.pop_back();
        } else if (FRIBIDI_IS_BRACKET_OPEN(brackets[k])) {
            if (open.size() == 63)
                return true;
            open.emplace_back(FRIBIDI_BRACKET_ID(brackets[k]), overridden);
        } else if (brackets[k] != FRIBIDI_NO_BRACKET) {
            for (size_t o = open.size(); o-- > 0;)
                if (open[o].first == brackets[k]) {
                    if (open[o].second || overridden)
                        return true;
                    open.resize(o);
                    break;
                }
        }
    }
    return false;
}

}

namespace {

std::vector<std::uint8_t> ResolveLevels(std::u16string_view text, TBiDiBase base, std::uint8_t* paragraphLevel)
{
    const std::uint8_t given = base == TBiDiBase::RightToLeft ? 1 : 0;
    if (paragraphLevel)
        *paragraphLevel = given;
    const size_t n = text.size();
    if (n == 0)
        return {};
    // The code points, each with the unit it starts at (a lone surrogate stands as U+FFFD).
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<size_t> starts;
    types.reserve(n);
    brackets.reserve(n);
    starts.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        UChar32 c = text[i];
        starts.push_back(i);
        if (IsHigh(text[i]) && i + 1 < n && IsLow(text[i + 1])) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            c = 0xFFFD;
        }
        types.push_back(FriBidiTypeOf(c));
        // Only neutral characters pair as brackets (every paired bracket is one).
        brackets.push_back(types.back() == FRIBIDI_TYPE_ON ? FriBidiBracketOf(c) : FRIBIDI_NO_BRACKET);
    }
    const size_t count = types.size();
    const bool bracketsOrIsolates
        = std::any_of(types.begin(), types.end(), [](FriBidiCharType t) { return FRIBIDI_IS_ISOLATE(t); })
        || std::any_of(brackets.begin(), brackets.end(), [](FriBidiBracketType b) { return b != FRIBIDI_NO_BRACKET; });
    const bool takeIcu = bracketsOrIsolates && !IcuDeparts(types, brackets);
    std::vector<FriBidiLevel> levels(count, given);
    std::uint8_t paragraph = given;
    // With the paragraph's direction given, ICU's levels for a text it resolves need no
    // FriBidi's: they replace every level but those of the characters the algorithm removes,
    // which are set from the others below.
    bool resolved = base != TBiDiBase::Auto && takeIcu && IcuLevels(text, paragraph, types, brackets, starts, levels);
    if (!resolved) {
        FriBidiParType direction = base == TBiDiBase::Auto ? FRIBIDI_PAR_ON : given ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
        resolved = count <= size_t(std::numeric_limits<FriBidiStrIndex>::max())
            && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(count), &direction,
                   levels.data()) != 0
            // The white space at the end of the text reads at the paragraph's level (L1, part 4).
            && fribidi_reorder_line(0, types.data(), FriBidiStrIndex(count), 0, direction, levels.data(), nullptr, nullptr)
                != 0;
        // Without a result (no memory for it) the text reads in the paragraph's direction.
        if (!resolved)
            return std::vector<std::uint8_t>(n, given);
        paragraph = FRIBIDI_DIR_TO_LEVEL(direction);
        std::vector<FriBidiLevel> icu;
        if (takeIcu && base == TBiDiBase::Auto && IcuLevels(text, paragraph, types, brackets, starts, icu)) {
            for (size_t k = 0; k < count; ++k)
                if (!FRIBIDI_IS_EXPLICIT_OR_BN(types[k]))
                    levels[k] = icu[k];
        }
    }
    if (paragraphLevel)
        *paragraphLevel = paragraph;
    // Characters the algorithm removes (X9: the embedding and override controls, BN) take the
    // level of the character before them, those at the start that of the first kept one, so
    // that they never split a run of one level. An embedding or override that opens takes the
    // level of the first character after it instead: it goes with the text it governs, so that
    // a run drawn on its own still holds the control that orders it.
    std::vector<std::uint8_t> kept(count);
    std::uint8_t next = paragraph;
    bool anyAfter = false;
    for (size_t k = count; k-- > 0;) {
        if (!FRIBIDI_IS_EXPLICIT_OR_BN(types[k])) {
            next = std::uint8_t(levels[k]);
            anyAfter = true;
        }
        kept[k] = next;
    }
    size_t firstKept = 0;
    while (firstKept < count && FRIBIDI_IS_EXPLICIT_OR_BN(types[firstKept]))
        ++firstKept;
    std::uint8_t level = firstKept < count ? std::uint8_t(levels[firstKept]) : paragraph;
    std::vector<std::uint8_t> result(n);
    for (size_t k = 0; k < count; ++k) {
        const FriBidiCharType type = types[k];
        std::uint8_t own = level;
        if (!FRIBIDI_IS_EXPLICIT_OR_BN(type))
            own = level = std::uint8_t(levels[k]);
        else if (anyAfter && k >= firstKept
            && (type == FRIBIDI_TYPE_LRE || type == FRIBIDI_TYPE_RLE || type == FRIBIDI_TYPE_LRO
                || type == FRIBIDI_TYPE_RLO))
            own = kept[k];
        const size_t end = k + 1 < count ? starts[k + 1] : n;
        std::fill(result.begin() + std::ptrdiff_t(starts[k]), result.begin() + std::ptrdiff_t(end), own);
    }
    return result;
}

// The last text resolved on this thread, with its levels: typing a letter into a paragraph
// resolves it again with one unit more.
struct ResolvedText {
    std::u16string Text;
    TBiDiBase Base = TBiDiBase::LeftToRight;
    std::uint8_t Paragraph = 0;
    std::vector<std::uint8_t> Levels;
};

// Whether unit i of the text is a letter of the strong type `type` (a character of the basic
// plane).
bool IsStrongOfType(std::u16string_view text, size_t i, FriBidiCharType type)
{
    return i < text.size() && !IsHigh(text[i]) && !IsLow(text[i]) && FriBidiTypeOf(text[i]) == type;
}

bool IsStrongType(FriBidiCharType type)
{
    return type == FRIBIDI_TYPE_LTR || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
}

// The units from the strong letter before place `at` of the text to the strong letter from
// `after` on (the text's ends where there is none), when nothing reaches across them: no
// embedding, override or isolate in the text, no surrogate, no bracket among those units and no
// bracket pair around `at` unless `insidePairs` says that the edit there leaves the pairs alone.
// Every rule of the algorithm then resolves a unit there from the units
// there alone (the weak and neutral rules look no further than the nearest strong letter on
// either side, which keeps its level), so they can be resolved on their own after an edit at
// `at` and the other units keep their levels.
bool SelfContainedSpan(std::u16string_view text, size_t at, size_t after, bool insidePairs, size_t& first, size_t& end)
{
    first = 0;
    end = text.size();
    // The opening brackets not yet closed (BD16 keeps 63), and whether a pair closes around `at`.
    std::vector<std::pair<FriBidiBracketType, size_t>> open;
    bool enclosed = false, overflow = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHigh(c) || IsLow(c))
            return false;
        const FriBidiCharType type = FriBidiTypeOf(c);
        if (FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type))
            return false;
        if (IsStrongType(type)) {
            if (i < at)
                first = i;
            else if (i >= after && end == text.size())
                end = i + 1;
            continue;
        }
        const FriBidiBracketType bracket = type == FRIBIDI_TYPE_ON ? FriBidiBracketOf(c) : FRIBIDI_NO_BRACKET;
        if (bracket == FRIBIDI_NO_BRACKET)
            continue;
        if (FRIBIDI_IS_BRACKET_OPEN(bracket)) {
            if (open.size() == 63)
                overflow = true;
            else
                open.emplace_back(FRIBIDI_BRACKET_ID(bracket), i);
            continue;
        }
        for (size_t o = open.size(); o-- > 0;)
            if (open[o].first == bracket) {
                enclosed = enclosed || (open[o].second < at && i >= after);
                open.resize(o);
                break;
            }
    }
    if ((enclosed && !insidePairs) || overflow)
        return false;
    for (size_t i = first; i < end; ++i) {
        const FriBidiCharType type = FriBidiTypeOf(text[i]);
        if (type == FRIBIDI_TYPE_ON && FriBidiBracketOf(text[i]) != FRIBIDI_NO_BRACKET)
            return false;
    }
    return true;
}

// The levels of a text that is the resolved one with one unit put in or taken out. A letter
// beside a letter of its own strong type takes its neighbour's level and leaves every other
// level as it was: every rule of the algorithm reads a run of strong letters of one type as it
// reads one such letter (the weak and neutral rules look for the nearest strong type, the
// bracket pairs for the strong types inside and before them, the paragraph's level for the
// first one). Any other unit, where the paragraph's direction is given, has the units about it
// resolved again up to the strong letters on either side (see SelfContainedSpan).
bool LevelsAfterOneEdit(const ResolvedText& resolved, std::u16string_view text, TBiDiBase base,
    std::vector<std::uint8_t>& levels)
{
    const std::u16string_view before = resolved.Text;
    if (base != resolved.Base || before.empty() || text.empty())
        return false;
    const bool added = text.size() == before.size() + 1;
    if (!added && text.size() + 1 != before.size())
        return false;
    const std::u16string_view longer = added ? text : before;
    const std::u16string_view shorter = added ? before : text;
    const size_t at = size_t(std::mismatch(shorter.begin(), shorter.end(), longer.begin()).first - shorter.begin());
    if (longer.substr(at + 1) != shorter.substr(at))
        return false;
    const char16_t unit = longer[at];
    if (IsHigh(unit) || IsLow(unit))
        return false;
    const FriBidiCharType type = FriBidiTypeOf(unit);
    size_t neighbour = longer.size();
    if (IsStrongType(type)) {
        if (at > 0 && IsStrongOfType(longer, at - 1, type))
            neighbour = at - 1;
        else if (IsStrongOfType(longer, at + 1, type))
            neighbour = at + 1;
    }
    if (neighbour < longer.size()) {
        levels = resolved.Levels;
        if (added)
            levels.insert(levels.begin() + std::ptrdiff_t(at), levels[neighbour > at ? neighbour - 1 : neighbour]);
        else
            levels.erase(levels.begin() + std::ptrdiff_t(at));
        return true;
    }
    if (base == TBiDiBase::Auto || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type)
        || (type == FRIBIDI_TYPE_ON && FriBidiBracketOf(unit) != FRIBIDI_NO_BRACKET))
        return false;
    // In the new text: the unit put in stands at `at`, the units after one taken out start there.
    size_t first = 0, end = 0;
    // A blank, a sign or a joiner, with no mark after it to take its type, changes no strong
    // type inside a bracket pair: the pairs about it keep their resolution.
    const size_t after = added ? at + 1 : at;
    const bool neutral = (type == FRIBIDI_TYPE_WS || type == FRIBIDI_TYPE_ON || type == FRIBIDI_TYPE_CS
                             || type == FRIBIDI_TYPE_ES || type == FRIBIDI_TYPE_ET || type == FRIBIDI_TYPE_BN)
        && (after >= text.size() || FriBidiTypeOf(text[after]) != FRIBIDI_TYPE_NSM);
    if (!SelfContainedSpan(text, at, after, neutral, first, end))
        return false;
    levels = resolved.Levels;
    if (added)
        levels.insert(levels.begin() + std::ptrdiff_t(at), std::uint8_t(0));
    else
        levels.erase(levels.begin() + std::ptrdiff_t(at));
    const std::vector<std::uint8_t> span = ResolveLevels(text.substr(first, end - first), base, nullptr);
    std::copy(span.begin(), span.end(), levels.begin() + std::ptrdiff_t(first));
    return true;
}

}

std::vector<std::uint8_t> BiDiLevels(std::u16string_view text, TBiDiBase base, std::uint8_t* paragraphLevel)
{
    thread_local ResolvedText last;
    std::vector<std::uint8_t> levels;
    if (base == last.Base && text == last.Text && !text.empty()) {
        levels = last.Levels;
    } else if (!LevelsAfterOneEdit(last, text, base, levels)) {
        levels = ResolveLevels(text, base, &last.Paragraph);
        last.Base = base;
    }
    last.Text.assign(text);
    last.Levels = levels;
    if (paragraphLevel)
        *paragraphLevel = last.Paragraph;
    return levels;
}

// --- character clusters ---------------------------------------------------------------------------

namespace {

// UTF-16 held as bytes, low byte first.
struct LittleEndianUnits {
    std::string_view Bytes;
    size_t size() const { return Bytes.size() / 2; }
    char16_t operator[](size_t i) const
    {
        return static_cast<char16_t>(static_cast<std::uint8_t>(Bytes[2 * i])
            | (static_cast<std::uint8_t>(Bytes[2 * i + 1]) << 8));
    }
};

struct WideUnits {
    std::u16string_view Text;
    size_t size() const { return Text.size(); }
    char16_t operator[](size_t i) const { return Text[i]; }
};

// The code point that starts at unit i (a lone surrogate stands for itself).
template <class Units>
char32_t CodePointAt(const Units& text, size_t i)
{
    const char16_t unit = text[i];
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1]))
        return QChar::surrogateToUcs4(unit, text[i + 1]);
    return unit;
}

// The start of the code point that ends at unit i (i > 0).
template <class Units>
size_t CodePointStartBefore(const Units& text, size_t i)
{
    return i >= 2 && IsLow(text[i - 1]) && IsHigh(text[i - 2]) ? i - 2 : i - 1;
}

template <class Units>
size_t CodePointEndAfter(const Units& text, size_t i)
{
    return IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? i + 2 : i + 1;
}

bool IsRegionalIndicator(char32_t ch) { return ch >= 0x1F1E6 && ch <= 0x1F1FF; }
bool IsEmojiModifier(char32_t ch) { return ch >= 0x1F3FB && ch <= 0x1F3FF; }
bool IsTag(char32_t ch) { return ch >= 0xE0020 && ch <= 0xE007F; }

// Characters after which a new cluster always begins: controls, line and paragraph separators,
// and the format characters that are neither joiners, tags nor signs that prefix a number.
bool IsClusterControlOf(char32_t ch)
{
    switch (QChar::category(ch)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    case QChar::Other_Format:
        return !(ch == 0x200C || ch == 0x200D || IsTag(ch) || (ch >= 0x0600 && ch <= 0x0605) || ch == 0x06DD
            || ch == 0x070F || ch == 0x0890 || ch == 0x0891 || ch == 0x08E2 || ch == 0x110BD || ch == 0x110CD);
    default: return false;
    }
}

// Characters that may share a cluster with a neighbour other than as a mark following its base:
// marks, the joiners, tags and signs that prefix a number, conjoining jamo, regional
// indicators, emoji modifiers, the vowels that Thai and Lao write as spacing marks, and the
// letters that attach to the letter after them. A position with none of them on either side, or
// with a control on either side (CR LF aside), is a cluster boundary in every script.
bool MayJoinOf(char32_t ch)
{
    if (ch >= 0x1100 && ch <= 0x11FF)
        return true;
    if ((ch >= 0xA960 && ch <= 0xA97F) || (ch >= 0xD7B0 && ch <= 0xD7FF))
        return true;
    if (IsRegionalIndicator(ch) || IsEmojiModifier(ch))
        return true;
    switch (ch) {
    case 0x0E33: case 0x0EB3: case 0x0D4E: case 0x111C2: case 0x111C3: return true;
    default: break;
    }
    switch (QChar::category(ch)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Surrogate: return true;
    case QChar::Other_Format: return !IsClusterControlOf(ch);
    default: return false;
    }
}

// The two properties above for each unit of the basic plane, worked out once: they are asked
// on both sides of every place a caret or a line may stand.
enum : std::uint8_t { ClusterControlFlag = 1, MayJoinFlag = 2 };

[[gnu::noinline]] std::array<std::uint8_t, 0x10000> MakeClusterFlags()
{
    std::array<std::uint8_t, 0x10000> flags{};
    for (char32_t ch = 0; ch < 0x10000; ++ch)
        flags[ch] = std::uint8_t((IsClusterControlOf(ch) ? ClusterControlFlag : 0) | (MayJoinOf(ch) ? MayJoinFlag : 0));
    return flags;
}

// Made on first use; the look itself is small enough to stand in the loops that ask it.
inline const std::array<std::uint8_t, 0x10000>& BasicPlaneClusterFlags()
{
    static const std::array<std::uint8_t, 0x10000> table = MakeClusterFlags();
    return table;
}

bool IsClusterControl(char32_t ch)
{
    return ch < 0x10000 ? (BasicPlaneClusterFlags()[ch] & ClusterControlFlag) != 0 : IsClusterControlOf(ch);
}

bool MayJoin(char32_t ch)
{
    return ch < 0x10000 ? (BasicPlaneClusterFlags()[ch] & MayJoinFlag) != 0 : MayJoinOf(ch);
}

// Characters that belong to the cluster of the character before them: marks, the joiners, emoji
// modifiers and tags.
bool AttachesToPrevious(char32_t ch)
{
    return IsCombiningMark(ch) || ch == 0x200C || ch == 0x200D || IsEmojiModifier(ch) || IsTag(ch);
}

// IsSureBoundary where a surrogate stands on either side of unit i.
template <class Units>
[[gnu::noinline]] bool IsSureBoundaryAtSurrogate(const Units& text, size_t i)
{
    const char16_t before = text[i - 1];
    const char16_t after = text[i];
    if (IsLow(after) && IsHigh(before))
        return false;
    const char32_t current = CodePointAt(text, i);
    const char32_t previous = CodePointAt(text, CodePointStartBefore(text, i));
    if (previous == U'\r' && current == U'\n')
        return false;
    if (IsClusterControl(previous) || IsClusterControl(current))
        return true;
    return !MayJoin(current) && !MayJoin(previous);
}

// Whether a cluster boundary lies at unit i for certain, whatever comes before and after the
// characters on either side of it.
template <class Units>
inline bool IsSureBoundary(const Units& text, size_t i)
{
    if (i == 0 || i >= text.size())
        return true;
    const char16_t before = text[i - 1];
    const char16_t after = text[i];
    if ((before >= 0xD800 && before <= 0xDFFF) || (after >= 0xD800 && after <= 0xDFFF))
        return IsSureBoundaryAtSurrogate(text, i);
    // Two characters of the basic plane (most text): their flags in one look each.
    if (before == u'\r' && after == u'\n')
        return false;
    const std::array<std::uint8_t, 0x10000>& flags = BasicPlaneClusterFlags();
    const std::uint8_t either = flags[before] | flags[after];
    return (either & ClusterControlFlag) != 0 || (either & MayJoinFlag) == 0;
}

// The search for a sure boundary goes this many units at most: a longer cluster (thousands of
// marks on one letter, a long row of flags) is taken in pieces of about that length, so that one
// step costs at most that much whatever the text.
constexpr size_t MaxClusterWindow = 1024;

template <class Units>
size_t SureBoundaryAtOrBefore(const Units& text, size_t i)
{
    const size_t from = i;
    while (!IsSureBoundary(text, i) && from - i < MaxClusterWindow)
        i = CodePointStartBefore(text, i);
    return i;
}

template <class Units>
size_t SureBoundaryAfter(const Units& text, size_t i)
{
    const size_t from = i;
    do
        i = CodePointEndAfter(text, i);
    while (!IsSureBoundary(text, i) && i - from < MaxClusterWindow);
    return i;
}

// Whether the zero width joiner at unit `joiner` follows an emoji, with the marks and modifiers
// that extend it between, within the text from `start`.
template <class Units>
bool JoinsEmojiBefore(const Units& text, size_t start, size_t joiner)
{
    for (size_t i = joiner; i > start;) {
        i = CodePointStartBefore(text, i);
        const char32_t ch = CodePointAt(text, i);
        if (u_hasBinaryProperty(UChar32(ch), UCHAR_EXTENDED_PICTOGRAPHIC))
            return true;
        if (!IsCombiningMark(ch) && !IsEmojiModifier(ch))
            return false;
    }
    return false;
}

// The cluster boundaries strictly between two sure boundaries, in order. Qt's finder splits some
// scripts (Myanmar) between a letter and its marks, and pairs regional indicators that follow an
// emoji wrongly; such boundaries are corrected.
template <class Units>
std::vector<size_t> BoundariesBetween(const Units& text, size_t start, size_t end)
{
    QString window(static_cast<qsizetype>(end - start), Qt::Uninitialized);
    for (size_t i = start; i < end; ++i)
        window[static_cast<qsizetype>(i - start)] = QChar(text[i]);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    std::vector<size_t> boundaries;
    // Regional indicators in a row before the current position: the flags are their pairs.
    int indicators = 0;
    for (size_t i = start; i < end;) {
        const size_t next = CodePointEndAfter(text, i);
        const char32_t current = CodePointAt(text, i);
        if (i > start) {
            const char32_t previous = CodePointAt(text, CodePointStartBefore(text, i));
            finder.setPosition(static_cast<qsizetype>(i - start));
            bool boundary = finder.isAtBoundary();
            if (IsRegionalIndicator(current) && IsRegionalIndicator(previous))
                boundary = indicators % 2 == 0;
            else if (AttachesToPrevious(current) && !IsClusterControl(previous))
                boundary = false;
            else if (previous == 0x200D && JoinsEmojiBefore(text, start, CodePointStartBefore(text, i))
                && u_hasBinaryProperty(UChar32(current), UCHAR_EXTENDED_PICTOGRAPHIC))
                // An emoji joined to the emoji before it (a zero width joiner between, the first
                // with its modifiers): Qt's finder splits it after text of a script it shapes.
                boundary = false;
            if (boundary)
                boundaries.push_back(i);
        }
        indicators = IsRegionalIndicator(current) ? indicators + 1 : 0;
        i = next;
    }
    return boundaries;
}

template <class Units>
size_t NextBoundary(const Units& text, size_t pos)
{
    if (pos >= text.size() || pos + 1 == text.size())
        return text.size();
    // The next unit starts a cluster for certain (most letters of most scripts): it is the next.
    if (IsSureBoundary(text, pos + 1))
        return pos + 1;
    const size_t start = SureBoundaryAtOrBefore(text, pos);
    const size_t end = SureBoundaryAfter(text, pos);
    // One character between two sure boundaries (most letters of most scripts): nothing to ask.
    if (CodePointEndAfter(text, start) >= end)
        return end;
    for (size_t boundary : BoundariesBetween(text, start, end))
        if (boundary > pos)
            return boundary;
    return end;
}

template <class Units>
size_t PrevBoundary(const Units& text, size_t pos)
{
    pos = std::min(pos, text.size());
    if (pos == 0)
        return 0;
    if (CodePointStartBefore(text, pos) == pos - 1 && IsSureBoundary(text, pos - 1))
        return pos - 1;
    const size_t start = SureBoundaryAtOrBefore(text, CodePointStartBefore(text, pos));
    const size_t end = IsSureBoundary(text, pos) ? pos : SureBoundaryAfter(text, pos);
    if (CodePointEndAfter(text, start) >= end)
        return start;
    size_t result = start;
    for (size_t boundary : BoundariesBetween(text, start, end)) {
        if (boundary >= pos)
            break;
        result = boundary;
    }
    return result;
}

} // namespace

bool IsCombiningMark(char32_t ch)
{
    switch (QChar::category(ch)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

bool IsNonSpacingMark(char32_t ch)
{
    const QChar::Category category = QChar::category(ch);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

size_t NextClusterBoundary(std::u16string_view text, size_t pos) { return NextBoundary(WideUnits{text}, pos); }
size_t PrevClusterBoundary(std::u16string_view text, size_t pos) { return PrevBoundary(WideUnits{text}, pos); }
size_t NextClusterBoundaryLE(std::string_view bytes, size_t pos) { return NextBoundary(LittleEndianUnits{bytes}, pos); }
size_t PrevClusterBoundaryLE(std::string_view bytes, size_t pos) { return PrevBoundary(LittleEndianUnits{bytes}, pos); }

}
