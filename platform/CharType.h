// Character types (GetStringTypeEx with CT_CTYPE2): the reading direction of a character; and the
// character clusters of UTF-16 text that the caret steps over and deletion removes whole.
#pragma once

#include "platform/CodePage.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv {

// The CT_CTYPE2 classes that layout tells apart: C2_LEFTTORIGHT, C2_RIGHTTOLEFT, and every other
// class (numbers, separators, white space, neutrals, not applicable) as Other.
enum class TCharDirection { Other = 0, LeftToRight = 1, RightToLeft = 2 };

// The direction class of a Unicode character (an unpaired surrogate is Other).
TCharDirection CharDirection(char32_t ch);
// Of the first and of the last character of UTF-16 text (a surrogate pair is one character);
// Other for empty text.
TCharDirection FirstCharDirectionW(std::u16string_view text);
TCharDirection LastCharDirectionW(std::u16string_view text);
// Of the first and of the last character of 8-bit text in a code page (0: the ANSI code page);
// a double-byte character counts as one. Other for empty text.
TCharDirection FirstCharDirectionA(std::string_view text, CodePageId codePage = 0);
TCharDirection LastCharDirectionA(std::string_view text, CodePageId codePage = 0);

// Bidirectional character types of the Unicode bidirectional algorithm (UAX #9), as far as layout
// tells them apart: the explicit embedding, override and isolate controls count as BN.
enum class TBiDiClass : std::uint8_t { L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON };

// The bidirectional type of a Unicode character (an unpaired surrogate is ON).
TBiDiClass BiDiClassOf(char32_t ch);
// The classes of the basic plane's characters, indexed by unit (surrogates have theirs too), for
// loops over long text that look up every unit.
const TBiDiClass* BasicPlaneBiDiClasses();

// The marks and controls of the reading direction, which have no form of their own: ALM, LRM,
// RLM, the embeddings and overrides with PDF, the isolates with PDI.
bool IsBiDiControl(char32_t ch);

// Whether UTF-16 text holds a character written right to left (types R and AL, or a right-to-left
// embedding, override or isolate control). False for empty text; the test costs one comparison a
// character for text below U+0590.
bool HasRightToLeftW(std::u16string_view text);

// Whether 8-bit text of a code page may hold such a character: the Hebrew and Arabic code pages
// (Windows, DOS, ISO and Mac); 0 is the ANSI code page.
bool CodePageHasRightToLeft(CodePageId codePage);

// The direction a paragraph starts from: given, or that of its first strong character outside
// isolates (rules P2, P3), left to right when it has none.
enum class TBiDiBase { LeftToRight, RightToLeft, Auto };

// The embedding levels that the Unicode bidirectional algorithm resolves for text, one per UTF-16
// unit (a surrogate pair gets its character's level on both units): even levels read left to
// right, odd ones right to left. Every rule applies, as GNU FriBidi resolves them on the
// character data of ICU, and as ICU's own resolver does for text with bracket pairs or isolates
// where FriBidi departs from the algorithm: explicit embeddings, overrides and isolates, the weak
// and neutral rules with bracket pairs, and the reset of separators and of trailing white space
// (L1) as for one line. The characters the algorithm removes (embedding and override controls,
// BN) take the level of the unit before them (the first unit kept, at the start); an embedding
// or override that opens takes that of the first unit kept after it, the text it governs.
// `paragraphLevel`, when given, receives the paragraph's level (0 or 1). Empty for empty text.
std::vector<std::uint8_t> BiDiLevels(std::u16string_view text, TBiDiBase base, std::uint8_t* paragraphLevel = nullptr);

// Character clusters (what a reader takes for one letter): a letter with its marks, an Indic
// conjunct, a syllable of conjoining jamo, an emoji sequence with its modifiers and joiners, a
// flag, CR LF. Positions are UTF-16 unit indexes; a cluster never ends inside a surrogate pair,
// and a combining mark never starts one unless it follows a control character or starts the text.
// The cost is that of the clusters around the position, not of the whole text: a cluster longer
// than about a thousand units (thousands of marks on one letter) is taken in pieces.
//
// The first cluster boundary after pos (the end of the cluster that holds unit pos); the text's
// length for pos at or past its end.
size_t NextClusterBoundary(std::u16string_view text, size_t pos);
// The last cluster boundary before pos (the start of the cluster that holds unit pos - 1); 0 for
// pos 0. A pos past the end counts as the end.
size_t PrevClusterBoundary(std::u16string_view text, size_t pos);
// The same over UTF-16 held as bytes, low byte first (an odd last byte is ignored).
size_t NextClusterBoundaryLE(std::string_view bytes, size_t pos);
size_t PrevClusterBoundaryLE(std::string_view bytes, size_t pos);

// True for a mark that combines with the character before it (general categories Mn, Mc, Me).
bool IsCombiningMark(char32_t ch);
// True for a mark that stands on or under the character before it and takes no room of its own
// (general categories Mn and Me): an accent, a Hebrew point, an Arabic vowel sign, a Thai tone mark.
bool IsNonSpacingMark(char32_t ch);

// Whether a key's character is a control key rather than a character typed: a code below 32
// (Backspace, Tab, Enter, Esc, Ctrl with a letter) or 127, the text that Qt gives the Delete key.
// A filter of typed characters lets these pass as keys.
constexpr bool IsControlChar(char32_t ch) { return ch < 32 || ch == 127; }

}
