// Text measurement with GDI's rules: integer advances that add up, text metric records,
// outline metrics and right-to-left character placement, from real fonts or fixed metrics.
#pragma once

#include "platform/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qv {

// Flags of character placement (GetCharacterPlacement dwFlags).
constexpr unsigned GCP_REORDER = 0x0002;
constexpr unsigned GCP_USEKERNING = 0x0008;
constexpr unsigned GCP_GLYPHSHAPE = 0x0010;
constexpr unsigned GCP_LIGATE = 0x0020;
constexpr unsigned GCP_DIACRITIC = 0x0100;
constexpr unsigned GCP_MAXEXTENT = 0x100000;
// With GCP_REORDER: the text is one run of one level (TA_ONEDIRECTION), read in the reading's
// direction throughout.
constexpr unsigned GCP_ONEDIRECTION = 0x40000000;

// Character classes of a placement (GCPCLASS_xxx).
constexpr std::uint8_t GCPCLASS_LATIN = 1;
constexpr std::uint8_t GCPCLASS_HEBREW = 2; // right-to-left characters of every script
constexpr std::uint8_t GCPCLASS_ARABIC = 2;
constexpr std::uint8_t GCPCLASS_NEUTRAL = 3;
constexpr std::uint8_t GCPCLASS_LOCALNUMBER = 4;
constexpr std::uint8_t GCPCLASS_LATINNUMBER = 5;

// The results of a character placement (GCP_RESULTS), sized by the call.
struct TCharacterPlacement {
    std::vector<unsigned> Order;      // per logical character: its visual position
    std::vector<int> Dx;              // per visual position (glyph order): advance in pixels
    std::vector<int> CaretPos;        // per logical character: x of its leading edge
    std::vector<std::uint8_t> Class;  // per logical character: GCPCLASS_xxx
    // Per logical character: 1 where the bidirectional algorithm reads it right to left (its
    // level is odd: right-to-left letters, and blanks and punctuation among them); empty when the
    // text was not put in visual order.
    std::vector<std::uint8_t> RightToLeft;
    std::vector<std::uint32_t> Glyphs; // per visual position: glyph index for ETO_GLYPH_INDEX
    int MaxFit = 0;                   // characters that fit the maximum extent
    TSize Size;                       // width and height of the placed text
    // The glyphs cannot stand for the text: it is shaped (IsShapedText), its glyphs coming from
    // several faces and sitting within their clusters, or a character is drawn from another
    // face than the font's. Glyphs then holds each character's own glyph of the font (0 where
    // it has none), and text drawn from the placement is drawn from its characters, each with
    // its advance (Dx at its visual position).
    bool DrawCharacters = false;
};

// Whether the real fonts shape `text` as a whole: it holds a character of a script whose letters
// join, change form, stack or reorder with their neighbours (Hebrew and Arabic to Mongolian and
// the scripts of India and South-East Asia, conjoining Hangul jamo), or a combining mark, which
// the font places on the letter before it. Each word of such text is laid out as the system's
// text layout shapes it; a cluster of characters drawn together advances as a whole from its
// first character, the others of it advancing 0. Latin, Greek, Cyrillic and CJK text without
// such marks is measured and drawn a character at a time. False for empty text.
bool IsShapedText(std::u16string_view text);

// Whether a UTF-16 unit is one of the combining marks that any script's letters take (accents
// and the like, not those of a script of their own), which the shaping sets on the letter before.
bool IsAccentMark(char16_t c);

// Measures text in a font at the font's own pixel height. Measurements never depend on the
// device a canvas draws on, so screen, bitmap, printer and recording agree.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;

    // The TEXTMETRIC record of the font.
    virtual TTextMetric GetTextMetrics(const TFont& font) = 0;

    // The OUTLINETEXTMETRIC record; false (and `result` untouched) for a font without outline
    // data.
    virtual bool GetOutlineTextMetrics(const TFont& font, TOutlineTextMetric& result) = 0;

    // Integer advance of every UTF-16 unit of `text` into `advances` (text.size() entries),
    // kerning off. The trailing unit of a surrogate pair gets 0; so does an unpaired surrogate
    // only when the font draws nothing for it. Shaped text (IsShapedText) gives each cluster's
    // advance to its first unit and 0 to the rest. The marks and controls of the reading
    // direction (LRM, RLM, ALM, the embeddings, overrides and isolates) advance 0.
    virtual void GetCharAdvances(const TFont& font, std::u16string_view text, int* advances) = 0;

    // Glyph index of every UTF-16 unit (0 where the font has none, and for the controls of the
    // reading direction; 0 for a trailing surrogate).
    virtual void GetGlyphIndices(const TFont& font, std::u16string_view text, std::uint32_t* glyphs) = 0;

    // Advance of each glyph index (for text drawn by ETO_GLYPH_INDEX); an index beyond the
    // font's glyphs is its missing glyph.
    virtual void GetGlyphAdvances(const TFont& font, const std::uint32_t* glyphs, int count, int* advances) = 0;

    // Visual order, classes, advances and glyphs of `text`; with GCP_REORDER in `flags` the
    // text is put in visual order by the bidirectional algorithm, with the paragraph direction
    // right-to-left when `rightToLeftReading`. `maxExtent` < 0 means no limit; the extra of each
    // character is added to its advance; `result` is replaced whole. False when the text is empty.
    virtual bool GetCharacterPlacement(const TFont& font, std::u16string_view text, int maxExtent,
        unsigned flags, bool rightToLeftReading, int charExtra, TCharacterPlacement& result)
        = 0;

    // True when the font forms ligatures (GetFontLanguageInfo reporting GCP_LIGATE).
    virtual bool HasLigatures(const TFont& font) = 0;

    // Whether GetCharacterPlacement with GCP_REORDER would read every character of `text` in one
    // direction, in logical order (`reversed` false: none read right to left) or in its reverse
    // (`reversed` true: all read right to left), so that the placement is the characters'
    // advances in that order. False where only the placement tells (the default).
    virtual bool PlacesInOneDirection(const TFont& font, std::u16string_view text, bool rightToLeftReading,
        bool& reversed);

    // The ascent and descent of the faces that draw `text`: the font's own (tmAscent,
    // tmDescent), and above them those of the faces its characters are drawn in where the font
    // lacks them (the default: the font's own).
    virtual void GetTextHeights(const TFont& font, std::u16string_view text, int& ascent, int& descent);
};

// Real fonts: the face mapped to its Linux family (MapFaceName), loaded with hinting off and
// measured from its tables (from what the font engine reads of a face without them, such as a
// Type 1 font); a character the face lacks is measured and drawn in the face the system's font
// fallback gives it, as Qt's text layout would, and as the face's missing glyph when no installed
// face has it. Metrics of each font are cached.
// Thread-compatible, not shared.
class QtFontMetrics : public FontMetrics {
public:
    QtFontMetrics();
    ~QtFontMetrics() override;

    TTextMetric GetTextMetrics(const TFont& font) override;
    bool GetOutlineTextMetrics(const TFont& font, TOutlineTextMetric& result) override;
    void GetCharAdvances(const TFont& font, std::u16string_view text, int* advances) override;
    void GetGlyphIndices(const TFont& font, std::u16string_view text, std::uint32_t* glyphs) override;
    void GetGlyphAdvances(const TFont& font, const std::uint32_t* glyphs, int count, int* advances) override;
    bool GetCharacterPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
        bool rightToLeftReading, int charExtra, TCharacterPlacement& result) override;
    bool HasLigatures(const TFont& font) override;
    bool PlacesInOneDirection(const TFont& font, std::u16string_view text, bool rightToLeftReading,
        bool& reversed) override;
    void GetTextHeights(const TFont& font, std::u16string_view text, int& ascent, int& descent) override;

    // The shared instance that Qt canvases use unless given another; it lives until the
    // process ends.
    static QtFontMetrics& Shared();

    // How many words of shaped scripts (IsShapedText) are kept shaped: each word measured stays,
    // so that the vocabulary of a long text is shaped once, up to a bound of 65,536 words, beyond
    // which the words not measured for longest go.
    std::size_t ShapedWordCount();

    struct Impl;
    Impl& GetImpl() { return *m_impl; }

private:
    // GetCharAdvances of a text not kept measured, with the mutex held.
    void MeasureCharAdvances(const TFont& font, std::u16string_view text, int* advances);
    // GetCharAdvances of a text from a kept text that an edit made it from, measuring the words
    // the edit changed; false when no kept text is such.
    bool MeasureAfterEdit(const TFont& font, std::u16string_view text, int* advances);

    std::unique_ptr<Impl> m_impl;
};

// Predictable metrics for layout and editing tests. With H the cell height (|Height|, or 16
// when Height is 0): tmHeight = H, tmDescent = H / 5, tmAscent = H - tmDescent, no leading;
// every character advances by the font's Width when it sets one, else by the fixed width given
// to the constructor, or by (H + 1) / 2 when that is 0 (at least 1), bold or not; a trailing
// surrogate advances 0. Outline metrics:
// sub/superscript size 2H/3 rounded, subscript offset tmDescent, superscript offset H / 3,
// underline size max(1, H / 16) at -max(1, tmDescent / 2), strikeout size the same at H / 4.
// Placement keeps the logical order (no bidirectional reordering); glyph = character code.
class FixedFontMetrics : public FontMetrics {
public:
    explicit FixedFontMetrics(int charWidth = 0)
        : m_charWidth(charWidth)
    {
    }

    // The cell height H and advance used for `font`.
    static int CellHeight(const TFont& font);
    int CharWidth(const TFont& font) const;

    TTextMetric GetTextMetrics(const TFont& font) override;
    bool GetOutlineTextMetrics(const TFont& font, TOutlineTextMetric& result) override;
    void GetCharAdvances(const TFont& font, std::u16string_view text, int* advances) override;
    void GetGlyphIndices(const TFont& font, std::u16string_view text, std::uint32_t* glyphs) override;
    void GetGlyphAdvances(const TFont& font, const std::uint32_t* glyphs, int count, int* advances) override;
    bool GetCharacterPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
        bool rightToLeftReading, int charExtra, TCharacterPlacement& result) override;
    bool HasLigatures(const TFont&) override { return false; }
    bool PlacesInOneDirection(const TFont& font, std::u16string_view text, bool rightToLeftReading,
        bool& reversed) override;

private:
    int m_charWidth;
};

}
