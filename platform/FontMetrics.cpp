// GDI text metrics from the fonts' own tables (OS/2, hhea, post, head) through QRawFont, the
// fallback faces for characters a font lacks, the glyph drawing that uses the same advances, and
// the fixed-metrics backend.
#include "platform/FontMetrics.h"

#include "platform/CharType.h"
#include "platform/CodePage.h"
#include "platform/PdfText.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QPaintEngine>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace qv {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::uint8_t ClassOf(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL: return GCPCLASS_HEBREW;
    case QChar::DirL: return GCPCLASS_LATIN;
    case QChar::DirEN: return GCPCLASS_LATINNUMBER;
    case QChar::DirAN: return GCPCLASS_LOCALNUMBER;
    default: return GCPCLASS_NEUTRAL;
    }
}

// Whether text read right to left resolves to the right-to-left level throughout: it holds no
// left-to-right letter, no number, no control of the reading direction, no separator of
// paragraphs or segments and no character beyond the basic plane, so that every weak and neutral
// character takes the reading's direction. The layout's own classes decide, as they do where it
// is asked.
bool ReadsRightToLeftThroughout(std::u16string_view text)
{
    for (char16_t c : text) {
        if (c < 0x20 || IsHighSurrogate(c) || IsLowSurrogate(c))
            return false;
        switch (QChar::direction(c)) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirAN:
        case QChar::DirB:
        case QChar::DirS:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI: return false;
        default: break;
        }
    }
    return true;
}

// Fills the order-independent parts of a placement: the fit in logical order.
int FitOf(const std::vector<int>& logicalAdvances, int maxExtent)
{
    if (maxExtent < 0)
        return int(logicalAdvances.size());
    int width = 0;
    int fit = 0;
    for (int a : logicalAdvances) {
        width += a;
        if (width > maxExtent)
            break;
        ++fit;
    }
    return fit;
}

// Big-endian readers of font tables; out-of-range reads give 0, so short tables stay harmless.
int S16(const QByteArray& t, int offset)
{
    if (offset < 0 || offset + 2 > t.size())
        return 0;
    return static_cast<std::int16_t>((static_cast<unsigned char>(t[offset]) << 8) | static_cast<unsigned char>(t[offset + 1]));
}
int U16(const QByteArray& t, int offset)
{
    if (offset < 0 || offset + 2 > t.size())
        return 0;
    return (static_cast<unsigned char>(t[offset]) << 8) | static_cast<unsigned char>(t[offset + 1]);
}
std::int32_t S32(const QByteArray& t, int offset) { return static_cast<std::int32_t>((unsigned(U16(t, offset)) << 16) | unsigned(U16(t, offset + 2))); }

}

bool IsAccentMark(char16_t c)
{
    return (c >= 0x0300 && c < 0x0370) || (c >= 0x1AB0 && c < 0x1B00) || (c >= 0x1DC0 && c < 0x1E00)
        || (c >= 0x20D0 && c < 0x2100) || (c >= 0xFE20 && c < 0xFE30);
}

namespace {

// Whether a UTF-16 unit is of a script that is shaped, or a combining mark that the font places
// on its letter (see IsShapedText).
bool IsComplexUnit(char16_t c)
{
    if (c < 0x0370)
        return IsAccentMark(c);
    if (c < 0x0590)
        return false;
    if (c < 0x10A0) // Hebrew, Arabic, Syriac, Thaana, N'Ko, the scripts of India, Thai, Lao, Tibetan, Myanmar
        return true;
    if (c < 0x1100) // Georgian
        return false;
    if (c < 0x1200) // conjoining Hangul jamo
        return true;
    if (c < 0x1700) // Ethiopic, Cherokee, Canadian syllabics, Ogham, Runic
        return false;
    if (c < 0x1D00) // the Philippine scripts, Khmer, Mongolian, Limbu to Vedic signs
        return true;
    if (IsAccentMark(c))
        return true;
    if (c >= 0xA800 && c < 0xAB00) // Syloti Nagri to Tai Viet
        return true;
    if (c >= 0xABC0 && c < 0xAC00) // Meetei Mayek
        return true;
    if (c >= 0xD7B0 && c < 0xD800) // conjoining Hangul jamo
        return true;
    // The leading surrogates of U+10800..U+11FFF: Kharoshthi, Brahmi and the scripts after it.
    return c >= 0xD802 && c <= 0xD807;
}

}

bool IsShapedText(std::u16string_view text)
{
    // The first comparison, made here, keeps the test of Latin text to one a character.
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x0300 && IsComplexUnit(c); });
}

// ---------------------------------------------------------------------------------------------
// Real fonts

struct QtFontMetrics::Impl {
    struct Glyph {
        int Font = 0; // index into Face::Raw: 0 the font itself, above it a fallback face
        std::uint32_t Index = 0;
        int Advance = 0;
    };

    // The glyphs of 256 consecutive characters of the Basic Multilingual Plane, looked up by
    // index; Font is -1 where the character was not looked up yet.
    struct GlyphPage {
        GlyphPage() { Glyphs.fill(Glyph{-1, 0, 0}); }
        std::array<Glyph, 256> Glyphs;
    };

    struct Face {
        // The font itself, then the fallback faces its characters were found in, each at the
        // font's size.
        std::vector<QRawFont> Raw;
        // For each of Raw, the weight and slant drawn from its outlines that it lacks itself
        // (SynthesizedBold, SynthesizedItalic): such a face is drawn upright and regular by the
        // font engine, and emboldened and slanted here, on every device alike.
        std::vector<std::uint8_t> Synthesis;
        // For each of Raw, its ascent and descent at the face's size; -1 until asked for.
        std::vector<std::pair<int, int>> Heights;
        // The family, weight and slant asked for, whose fallback faces are looked for.
        QString Family;
        bool Bold = false;
        bool Italic = false;
        double Em = 0;     // pixels per em
        double ScaleX = 1; // horizontal scaling for a LOGFONT width
        TTextMetric Tm;
        bool HasOutline = false;
        TOutlineTextMetric Otm;
        // The glyphs of the font itself (its maxp table); 0 when it does not say.
        std::uint32_t GlyphCount = 0;
        // Index of the family, weight and slant into ShapeStyles; -1 until a word is shaped.
        int ShapeStyle = -1;
        // Every character is measured and drawn, so its glyph is found in a table: pages for
        // the BMP, a hash for the planes above (at most MaxHashed of them).
        std::array<std::unique_ptr<GlyphPage>, 256> Pages;
        std::unordered_map<char32_t, Glyph> Glyphs;
        std::unordered_map<std::uint32_t, int> GlyphAdvances;
        static constexpr std::size_t MaxHashed = 8192;

        // A glyph index given by a caller (text drawn by ETO_GLYPH_INDEX): one the font does not
        // have is its missing glyph, as GDI draws it, not a glyph the font engine fails to load.
        std::uint32_t OwnGlyph(std::uint32_t glyph) const { return GlyphCount != 0 && glyph >= GlyphCount ? 0 : glyph; }

        void ClearGlyphs()
        {
            for (auto& page : Pages)
                page.reset();
            Glyphs.clear();
        }
    };

    using Key = std::tuple<std::string, int, int, bool, bool, int>;
    std::map<Key, Face> Faces;
    // The face that the system's font fallback draws a character in, for a family, weight and
    // slant (any size; an invalid font when no installed face has the character).
    using FallbackKey = std::tuple<QString, bool, bool, char32_t>;
    struct Fallback {
        QRawFont Font; // a face drawn by the font engine in its own weight and slant
        std::uint8_t Synthesis = 0;
    };
    std::map<FallbackKey, Fallback> Fallbacks;
    // The face of the last lookup: text is measured and drawn in one font many times in a row.
    std::map<Key, Face>::iterator Last = Faces.end();
    std::mutex Mutex;

    Face& Get(const TFont& font);
    Glyph GlyphOf(Face& face, char32_t c)
    {
        if (c <= 0xFFFF) {
            if (const GlyphPage* page = face.Pages[c >> 8].get()) {
                const Glyph& glyph = page->Glyphs[c & 0xFF];
                if (glyph.Font >= 0)
                    return glyph;
            }
        }
        return LookUpGlyph(face, c);
    }
    Glyph LookUpGlyph(Face& face, char32_t c);

    // A word of a script whose letters change shape with their neighbours, shaped by Qt's text
    // layout at the probe size (ProbeFont): its clusters in logical order, each the characters
    // Start..End-1 of the word drawn by a few glyphs, as wide as Width. Glyph positions are from
    // the cluster's left edge and the base line.
    struct ShapedGlyph {
        int Font = 0; // index into ShapedWord::Fonts
        std::uint32_t Index = 0;
        double X = 0, Y = 0;
    };
    struct ShapedCluster {
        int Start = 0, End = 0;
        double Width = 0;
        bool RightToLeft = false; // drawn in a right-to-left run
        std::vector<ShapedGlyph> Glyphs;
    };
    struct ShapedWord {
        // False when Qt's layout draws the word with no real face: it is then measured and
        // drawn character by character.
        bool Shaped = false;
        std::vector<ShapedCluster> Clusters;
        std::vector<QRawFont> Fonts; // at the probe size
        std::vector<std::uint8_t> Synthesis; // of each of Fonts (see Face::Synthesis)
    };
    // The families, weights and slants that words are shaped in, each with its probe font, kept
    // so that Qt finds the font engine once and not for every word.
    struct ShapeStyle {
        QString Family;
        bool Bold = false;
        bool Italic = false;
        QFont Probe;
    };
    std::vector<ShapeStyle> ShapeStyles;
    static constexpr std::size_t MaxShapeStyles = 256;
    int ShapeStyleOf(Face& face);
    // Shaped words of a shape style (any size), found by the word's text without a copy of it.
    // They are kept in two generations: when the recent one holds MaxShapedWords words it
    // becomes the older one, and the words of the older one not asked for since go; a word found
    // among the older ones moves to the recent ones. So the vocabulary of a book stays shaped,
    // while memory stays bounded.
    //
    // A generation is one flat table probed in order from the word's hash (never more than half
    // full), each slot one cache line with the hash, the style and a short word in place, so that
    // finding a word reads one line and mostly no other; longer words are kept aside.
    class ShapedWordTable {
    public:
        static constexpr std::size_t InlineUnits = 16;
        std::size_t Size() const { return m_count; }
        bool Empty() const { return m_count == 0; }
        // The word's slot: either the one holding it, or the free slot where it goes.
        struct Found {
            std::size_t Slot = 0;
            bool Present = false;
        };
        Found Find(std::uint64_t hash, int style, std::u16string_view word) const
        {
            if (m_slots.empty())
                return {};
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t i = std::size_t(hash >> 32) & mask;; i = (i + 1) & mask) {
                const Slot& slot = m_slots[i];
                if (slot.Style < 0)
                    return {i, false};
                if (slot.Hash == hash && slot.Style == style && slot.Length == word.size() && KeyOf(slot) == word)
                    return {i, slot.Word != nullptr};
            }
        }
        const std::shared_ptr<const ShapedWord>& At(std::size_t slot) const { return m_slots[slot].Word; }
        // Takes the word out, leaving its key so that the probes of other words still pass it.
        std::shared_ptr<const ShapedWord> Take(std::size_t slot)
        {
            --m_count;
            return std::move(m_slots[slot].Word);
        }
        // Adds a word that Find did not find; there is room for capacity / 2 words.
        const std::shared_ptr<const ShapedWord>& Add(
            std::uint64_t hash, int style, std::u16string_view word, std::shared_ptr<const ShapedWord> shaped)
        {
            if (2 * (m_used + 1) > m_slots.size())
                Grow();
            Found found = Find(hash, style, word);
            Slot& slot = m_slots[found.Slot];
            if (!found.Present && slot.Style < 0) {
                ++m_used;
                slot.Hash = hash;
                slot.Style = style;
                slot.Length = std::uint32_t(word.size());
                if (word.size() <= InlineUnits) {
                    std::copy(word.begin(), word.end(), slot.Inline);
                } else {
                    slot.Long = std::uint32_t(m_long.size());
                    m_long.emplace_back(word);
                }
            }
            slot.Word = std::move(shaped);
            ++m_count;
            return slot.Word;
        }
        // Empties the table keeping its memory.
        void Clear()
        {
            if (m_used == 0)
                return;
            for (Slot& slot : m_slots) {
                slot.Style = -1;
                slot.Word.reset();
            }
            m_long.clear();
            m_count = 0;
            m_used = 0;
        }

    private:
        struct alignas(64) Slot {
            std::uint64_t Hash = 0;
            std::shared_ptr<const ShapedWord> Word; // none for a word moved to the recent ones
            int Style = -1; // -1 for a free slot
            std::uint32_t Length = 0;
            union {
                char16_t Inline[InlineUnits];
                std::uint32_t Long; // index into m_long
            };
        };
        std::u16string_view KeyOf(const Slot& slot) const
        {
            return slot.Length <= InlineUnits ? std::u16string_view(slot.Inline, slot.Length) : std::u16string_view(m_long[slot.Long]);
        }
        std::vector<Slot> m_slots;
        std::vector<std::u16string> m_long;
        std::size_t m_count = 0; // words held
        std::size_t m_used = 0; // slots not free: the words and the keys of the words taken
        // Doubles the slots (from a few), keeping the words held.
        void Grow()
        {
            std::vector<Slot> old(std::max<std::size_t>(1024, 2 * m_slots.size()));
            old.swap(m_slots);
            m_used = 0;
            const std::size_t mask = m_slots.size() - 1;
            for (Slot& from : old) {
                if (from.Style < 0 || !from.Word)
                    continue;
                std::size_t i = std::size_t(from.Hash >> 32) & mask;
                while (m_slots[i].Style >= 0)
                    i = (i + 1) & mask;
                m_slots[i] = std::move(from);
                ++m_used;
            }
        }
    };
    static std::uint64_t HashOfShapedKey(int style, std::u16string_view word)
    {
        // FNV-1a over the units, inline: words are short and looked up several times a key.
        std::uint64_t hash = 0xCBF29CE484222325ull ^ std::uint64_t(style);
        for (char16_t c : word)
            hash = (hash ^ c) * 0x100000001B3ull;
        return hash * 0x9E3779B97F4A7C15ull;
    }
    ShapedWordTable RecentShapedWords;
    ShapedWordTable OlderShapedWords;
    static constexpr std::size_t MaxShapedWords = 32768;
    // Makes room for one more recent word.
    void RoomForShapedWord();

    // The advances of the last texts measured (but the shortest): after a key the runs of its
    // paragraph are measured again, most of them as they were. A text is found through a small
    // table of its hash (a text whose place there another took is measured again); the entry
    // used longest ago makes room for a new text.
    struct MeasuredText {
        TFont Font;
        std::u16string Text;
        std::vector<int> Advances;
        std::uint64_t Hash = 0;
        std::uint64_t LastUse = 0;
    };
    static constexpr std::size_t MinMeasuredText = 4;
    static constexpr std::size_t MaxMeasuredText = 8192;
    std::array<MeasuredText, 64> MeasuredTexts;
    // 1 + the entry of each hash's place; 0 for none.
    std::array<std::uint8_t, 256> MeasuredIndex{};
    std::uint64_t MeasureClock = 0;
    static std::uint64_t HashOfMeasured(std::u16string_view text) { return std::hash<std::u16string_view>{}(text); }
    bool FindMeasured(const TFont& font, std::u16string_view text, std::uint64_t hash, int* advances)
    {
        const std::uint8_t entry = MeasuredIndex[hash % MeasuredIndex.size()];
        if (entry == 0)
            return false;
        MeasuredText& kept = MeasuredTexts[entry - 1u];
        if (kept.Hash != hash || kept.Text != text || !(kept.Font == font))
            return false;
        std::copy(kept.Advances.begin(), kept.Advances.end(), advances);
        kept.LastUse = ++MeasureClock;
        return true;
    }
    void KeepMeasured(const TFont& font, std::u16string_view text, std::uint64_t hash, const int* advances)
    {
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < MeasuredTexts.size(); ++i)
            if (MeasuredTexts[i].LastUse < MeasuredTexts[oldest].LastUse)
                oldest = i;
        MeasuredText& kept = MeasuredTexts[oldest];
        if (!kept.Text.empty() && MeasuredIndex[kept.Hash % MeasuredIndex.size()] == oldest + 1)
            MeasuredIndex[kept.Hash % MeasuredIndex.size()] = 0;
        kept.Font = font;
        kept.Text.assign(text);
        kept.Advances.assign(advances, advances + text.size());
        kept.Hash = hash;
        kept.LastUse = ++MeasureClock;
        MeasuredIndex[hash % MeasuredIndex.size()] = std::uint8_t(oldest + 1);
    }

    // The last character placements made: the caret, the painting and the hit tests of a line ask
    // for the placement of the same text again and again.
    struct Placement {
        TFont Font;
        std::u16string Text;
        int MaxExtent = 0;
        unsigned Flags = 0;
        bool RightToLeftReading = false;
        int CharExtra = 0;
        TCharacterPlacement Result;
    };
    std::array<Placement, 16> Placements;
    std::size_t PlacementCount = 0;
    std::size_t NextPlacement = 0;
    // Whether the placement asked for is kept; it is copied into result when it is.
    bool FindPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
        bool rightToLeftReading, int charExtra, TCharacterPlacement& result);
    void KeepPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
        bool rightToLeftReading, int charExtra, const TCharacterPlacement& result);
    // The word as the table holds it: the reference stands until the next word is shaped.
    const std::shared_ptr<const ShapedWord>& Shape(Face& face, std::u16string_view word);
    // A run of Thai words written together, shaped word by word: none when it is one word or a
    // word of it is not shaped.
    std::shared_ptr<ShapedWord> ShapeThaiWords(Face& face, std::u16string_view run);
    // The index into face.Raw of a probe-size face that a shaped word is drawn in, with the
    // weight and slant drawn from its outlines (added at the face's size when new); -1 when the
    // font engine cannot make it at that size.
    int FaceIndexOf(Face& face, const QRawFont& probe, std::uint8_t synthesis);
    // The face a font engine of Qt's layout draws in, as the font engine draws it without a
    // weight or slant of its own making, and the weight and slant (of those asked for) that are
    // then drawn from its outlines here.
    struct PlainForm {
        QRawFont Asked;
        bool Bold = false, Italic = false;
        QRawFont Plain;
        std::uint8_t Synthesis = 0;
    };
    std::vector<PlainForm> PlainForms;
    const PlainForm& PlainFormOf(const QRawFont& raw, bool bold, bool italic);
    // The ascent and descent of face.Raw[index] at the face's size.
    std::pair<int, int> HeightsOf(Face& face, int index);
    // Calls measured(i, c, pair) for each character of `text` measured by its own glyph (c its
    // code point, `pair` set for a surrogate pair) and shaped(at, word) for each shaped word
    // starting at unit `at` (the table's shared_ptr to it, by reference: a callback that keeps the
    // word copies it).
    template <typename Measured, typename Shaped>
    void ForEachPiece(Face& face, std::u16string_view text, Measured measured, Shaped shaped);
    // The advance of a shaped cluster at the face's size.
    static int ClusterAdvance(const Face& face, const ShapedCluster& cluster)
    {
        // Rounded half away from zero, as std::lround rounds, without a call per cluster.
        const double width = cluster.Width * face.Em / ProbeSize * face.ScaleX;
        const long whole = long(width);
        const double fraction = width - double(whole);
        return int(fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole);
    }
    static constexpr double ProbeSize = 256;
    // How much wider an emboldened glyph is than its outline, in ems (as much as the usual
    // font engines embolden by).
    static constexpr double EmboldenPerEm = 1.0 / 24;
    // The slant of a slanted glyph: its horizontal shift for each unit up.
    static constexpr double Slant = 0.2126;
    // The face the system's fallback takes for `c` in `face`'s family, as an index into
    // face.Raw (added at the face's size when new), with the glyph; false when none has it.
    bool FallbackGlyph(Face& face, char32_t c, int& fontIndex, std::uint32_t& glyph);
    int Advance(Face& face, int fontIndex, std::uint32_t glyph) const;
};

namespace {

QRawFont LoadRaw(const QString& family, bool bold, bool italic)
{
    QFont qfont(family);
    qfont.setPixelSize(256);
    qfont.setWeight(bold ? QFont::Bold : QFont::Normal);
    qfont.setItalic(italic);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    qfont.setKerning(false);
    return QRawFont::fromFont(qfont);
}

// The characters of one code point for the lookups of QRawFont; returns their count.
int CharsOf(char32_t c, QChar (&chars)[2])
{
    if (c > 0xFFFF) {
        chars[0] = QChar(QChar::highSurrogate(c));
        chars[1] = QChar(QChar::lowSurrogate(c));
        return 2;
    }
    chars[0] = QChar(char16_t(c));
    return 1;
}

// The glyph of `c` in `raw`; 0 when the face has none.
std::uint32_t GlyphIn(const QRawFont& raw, char32_t c)
{
    QChar chars[2];
    const int count = CharsOf(c, chars);
    quint32 indexes[2] = {0, 0};
    int glyphCount = 2;
    if (!raw.isValid() || !raw.glyphIndexesForChars(chars, count, indexes, &glyphCount))
        return 0;
    return indexes[0];
}

// When no installed face has a character, Qt's layout draws it with a stand-in engine that draws
// boxes: it has a glyph for every character, even a noncharacter, and no name (asking a QRawFont
// of it for its family crashes). A real face has no glyph for U+FFFF.
bool IsBoxFace(const QRawFont& raw)
{
    return GlyphIn(raw, U'\uFFFF') != 0;
}

// The font of the family, weight and slant that Qt's text layout is asked about (which face
// draws a character, where characters land): one size, so that Qt finds its faces once for all
// sizes.
QFont ProbeFont(const QString& family, bool bold, bool italic)
{
    QFont qfont(family);
    qfont.setPixelSize(256);
    qfont.setWeight(bold ? QFont::Bold : QFont::Normal);
    qfont.setItalic(italic);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setStyleStrategy(QFont::PreferOutline);
    qfont.setKerning(false);
    return qfont;
}

// Lays the layout out on one unbroken line from x = 0 in the reading direction; the line is
// invalid when the layout made none.
QTextLine LayOutOneLine(QTextLayout& layout, Qt::LayoutDirection direction)
{
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    return line;
}

// The writing system of a script that Qt draws only in a face with OpenType tables for it (the
// scripts of India and its neighbours, Syriac, Thaana, Khmer, N'Ko); Any for the others.
QFontDatabase::WritingSystem OpenTypeWritingSystem(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Syriac: return QFontDatabase::Syriac;
    case QChar::Script_Thaana: return QFontDatabase::Thaana;
    case QChar::Script_Devanagari: return QFontDatabase::Devanagari;
    case QChar::Script_Bengali: return QFontDatabase::Bengali;
    case QChar::Script_Gurmukhi: return QFontDatabase::Gurmukhi;
    case QChar::Script_Gujarati: return QFontDatabase::Gujarati;
    case QChar::Script_Oriya: return QFontDatabase::Oriya;
    case QChar::Script_Tamil: return QFontDatabase::Tamil;
    case QChar::Script_Telugu: return QFontDatabase::Telugu;
    case QChar::Script_Kannada: return QFontDatabase::Kannada;
    case QChar::Script_Malayalam: return QFontDatabase::Malayalam;
    case QChar::Script_Sinhala: return QFontDatabase::Sinhala;
    case QChar::Script_Khmer: return QFontDatabase::Khmer;
    case QChar::Script_Nko: return QFontDatabase::Nko;
    default: return QFontDatabase::Any;
    }
}

// Whether `c` is of a script that Qt takes only from a face with OpenType tables for it, and no
// installed face has them: the font database lists such faces under the script's writing
// system. Asking Qt's layout for such a character makes it try every installed face and warn
// about each (once for every font asked). The installed faces do not change while the program
// runs, so each answer is kept.
bool NoFaceDrawsScriptOf(char32_t c)
{
    const QFontDatabase::WritingSystem system = OpenTypeWritingSystem(QChar::script(c));
    if (system == QFontDatabase::Any)
        return false;
    // 0 not asked yet, 1 a face has the script, 2 none has.
    static std::array<std::atomic<int>, QFontDatabase::WritingSystemsCount> known{};
    int state = known[system].load(std::memory_order_relaxed);
    if (state == 0) {
        state = QFontDatabase::families(system).isEmpty() ? 2 : 1;
        known[system].store(state, std::memory_order_relaxed);
    }
    return state == 2;
}

// The face Qt's own text layout draws `c` in for the family, weight and slant: the system's
// font fallback (fontconfig's list for the family), as text in any Qt widget would show it.
QRawFont FallbackInStyle(const QString& family, bool bold, bool italic, char32_t c)
{
    QTextLayout layout(QString::fromUcs4(&c, 1), ProbeFont(family, bold, italic));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (GlyphIn(raw, c) != 0 && !IsBoxFace(raw))
            return raw;
    }
    return QRawFont();
}

// The weights and slants a face draws from its outlines where it lacks them itself.
enum : std::uint8_t { SynthesizedBold = 1, SynthesizedItalic = 2 };

// What of the weight and slant asked for the face lacks, by its own tables: a weight below
// semibold and no bold flag, no italic or oblique flag and no slant. A face without these tables
// (a Type 1 font) is taken as it comes.
std::uint8_t SynthesisFor(const QRawFont& raw, bool bold, bool italic)
{
    if (!raw.isValid() || (!bold && !italic))
        return 0;
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray head = raw.fontTable("head");
    if (os2.size() < 64 && head.size() < 46)
        return 0;
    const int selection = U16(os2, 62);
    const int macStyle = U16(head, 44);
    const bool ownBold = (os2.size() >= 6 && U16(os2, 4) >= 600) || (selection & 0x20) || (macStyle & 1);
    const bool ownItalic = (selection & 0x201) || (macStyle & 2) || S32(raw.fontTable("post"), 4) != 0;
    return std::uint8_t((bold && !ownBold ? SynthesizedBold : 0) | (italic && !ownItalic ? SynthesizedItalic : 0));
}

// The face as the font engine draws it without emboldening or slanting it: what `synthesis`
// names is left out of the weight and slant asked for. The face itself when nothing is left out;
// invalid when the engine will not make it.
QRawFont Plain(const QRawFont& raw, bool bold, bool italic, std::uint8_t synthesis)
{
    if (synthesis == 0)
        return raw;
    QFont qfont(raw.familyName());
    // The style name holds the engine to this face, where the weight and slant alone would take
    // the family's own bold or italic face, which lacks what this one has.
    qfont.setStyleName(raw.styleName());
    qfont.setPixelSize(int(std::lround(raw.pixelSize() > 0 ? raw.pixelSize() : 256)));
    qfont.setWeight(bold && !(synthesis & SynthesizedBold) ? QFont::Bold : QFont::Normal);
    qfont.setItalic(italic && !(synthesis & SynthesizedItalic));
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    qfont.setKerning(false);
    const QRawFont plain = QRawFont::fromFont(qfont);
    if (!plain.isValid() || IsBoxFace(plain) || plain.familyName() != raw.familyName() || plain.styleName() != raw.styleName())
        return QRawFont();
    return plain;
}

// The face `c` is drawn in for the family, weight and slant: the one the system's fallback
// takes in that style; where no face of the style has it (DejaVu Sans Oblique has no Arabic),
// the regular face that has it. Invalid when no face has it.
QRawFont FindFallback(const QString& family, bool bold, bool italic, char32_t c)
{
    if (NoFaceDrawsScriptOf(c))
        return QRawFont();
    if (const QRawFont styled = FallbackInStyle(family, bold, italic, c); styled.isValid() || (!bold && !italic))
        return styled;
    return FallbackInStyle(family, false, false, c);
}

// Whether Qt's layout drew a character of its text with no glyph: in a face that lacks it (a
// glyph 0), or with no face at all.
bool LacksGlyphs(const QTextLayout& layout)
{
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (IsBoxFace(run.rawFont()))
            return true;
        const QList<quint32> indexes = run.glyphIndexes();
        if (std::find(indexes.begin(), indexes.end(), 0u) != indexes.end())
            return true;
    }
    return false;
}

bool SameFace(const QRawFont& a, const QRawFont& b)
{
    return a.familyName() == b.familyName() && a.styleName() == b.styleName() && a.weight() == b.weight()
        && a.style() == b.style();
}

}

const QtFontMetrics::Impl::PlainForm& QtFontMetrics::Impl::PlainFormOf(const QRawFont& raw, bool bold, bool italic)
{
    for (const PlainForm& form : PlainForms)
        if (form.Bold == bold && form.Italic == italic && form.Asked == raw)
            return form;
    if (PlainForms.size() >= 256)
        PlainForms.clear();
    PlainForm form;
    form.Asked = raw;
    form.Bold = bold;
    form.Italic = italic;
    form.Synthesis = SynthesisFor(raw, bold, italic);
    form.Plain = Plain(raw, bold, italic, form.Synthesis);
    // A face the engine will not make plain is drawn as the engine makes it.
    if (!form.Plain.isValid()) {
        form.Plain = raw;
        form.Synthesis = 0;
    }
    PlainForms.push_back(std::move(form));
    return PlainForms.back();
}

bool QtFontMetrics::Impl::FallbackGlyph(Face& face, char32_t c, int& fontIndex, std::uint32_t& glyph)
{
    const FallbackKey key{face.Family, face.Bold, face.Italic, c};
    auto found = Fallbacks.find(key);
    if (found == Fallbacks.end()) {
        // Bounded like the faces: text in every script of the planes stays within it.
        if (Fallbacks.size() >= 65536)
            Fallbacks.clear();
        Fallback fallback;
        const QRawFont raw = FindFallback(face.Family, face.Bold, face.Italic, c);
        if (raw.isValid()) {
            const PlainForm& form = PlainFormOf(raw, face.Bold, face.Italic);
            fallback.Font = form.Plain;
            fallback.Synthesis = form.Synthesis;
        }
        found = Fallbacks.emplace(key, std::move(fallback)).first;
    }
    const Fallback& fallback = found->second;
    glyph = GlyphIn(fallback.Font, c);
    if (glyph == 0)
        return false;
    fontIndex = FaceIndexOf(face, fallback.Font, fallback.Synthesis);
    // A face the font engine cannot make at this size (it may refuse) is no fallback.
    return fontIndex >= 0;
}

int QtFontMetrics::Impl::FaceIndexOf(Face& face, const QRawFont& probe, std::uint8_t synthesis)
{
    for (size_t i = 0; i < face.Raw.size(); ++i)
        if (face.Synthesis[i] == synthesis && SameFace(face.Raw[i], probe))
            return int(i);
    QRawFont sized = probe;
    sized.setPixelSize(face.Em);
    if (!sized.isValid())
        return -1;
    face.Raw.push_back(sized);
    face.Synthesis.push_back(synthesis);
    face.Heights.emplace_back(-1, -1);
    return int(face.Raw.size() - 1);
}

namespace {

// Words longer than this are shaped in parts, so that shaping costs what the text is long (Qt's
// layout gives the glyphs of one character at a time in time proportional to the word).
constexpr size_t MaxShapedWord = 64;

// The end of the word of `text` that starts at `from`: the next blank, or a letter boundary
// after MaxShapedWord units.
size_t WordEnd(std::u16string_view text, size_t from)
{
    size_t end = from;
    while (end < text.size() && text[end] != u' ' && end - from < MaxShapedWord)
        ++end;
    if (end == text.size() || text[end] == u' ')
        return end;
    return std::min(NextClusterBoundary(text, end - 1), text.size());
}

// Whether a character of the word is of a script that no installed face draws (see
// NoFaceDrawsScriptOf): Qt's layout is not asked about such words.
bool HasUndrawableScript(std::u16string_view word)
{
    for (size_t i = 0; i < word.size(); ++i) {
        char32_t c = word[i];
        if (IsHighSurrogate(word[i]) && i + 1 < word.size() && IsLowSurrogate(word[i + 1])) {
            c = QChar::surrogateToUcs4(word[i], word[i + 1]);
            ++i;
        }
        if (NoFaceDrawsScriptOf(c))
            return true;
    }
    return false;
}

}

int QtFontMetrics::Impl::ShapeStyleOf(Face& face)
{
    if (face.ShapeStyle >= 0)
        return face.ShapeStyle;
    for (std::size_t i = 0; i < ShapeStyles.size(); ++i) {
        const ShapeStyle& style = ShapeStyles[i];
        if (style.Bold == face.Bold && style.Italic == face.Italic && style.Family == face.Family)
            return face.ShapeStyle = int(i);
    }
    // A document that names ever more families must not grow the styles without bound: they go
    // with their words.
    if (ShapeStyles.size() >= MaxShapeStyles) {
        ShapeStyles.clear();
        RecentShapedWords.Clear();
        OlderShapedWords.Clear();
        for (auto& entry : Faces)
            entry.second.ShapeStyle = -1;
    }
    ShapeStyles.push_back(ShapeStyle{face.Family, face.Bold, face.Italic, ProbeFont(face.Family, face.Bold, face.Italic)});
    return face.ShapeStyle = int(ShapeStyles.size() - 1);
}

void QtFontMetrics::Impl::RoomForShapedWord()
{
    if (RecentShapedWords.Size() < MaxShapedWords)
        return;
    std::swap(OlderShapedWords, RecentShapedWords);
    RecentShapedWords.Clear();
}

namespace {

// Whether every unit of the text is of the Thai block, and there are enough of them to hold
// more than one word.
bool IsThaiRun(std::u16string_view text)
{
    return text.size() >= 6
        && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x0E01 && c <= 0x0E5B; });
}

}

// Thai is written with no blank between words, so that a run between two blanks holds a
// clause, which real text seldom repeats: shaped whole, nearly every run would be shaped anew.
// Its words are shaped (and kept) one by one instead, their clusters set one after the other;
// Thai letters do not join across a word's end, so the clusters are those of the whole run.
std::shared_ptr<QtFontMetrics::Impl::ShapedWord> QtFontMetrics::Impl::ShapeThaiWords(
    Face& face, std::u16string_view run)
{
    const QString text = ToQString(run);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    std::vector<size_t> ends;
    for (qsizetype at = words.toNextBoundary(); at > 0; at = words.toNextBoundary())
        if (size_t(at) < run.size() && NextClusterBoundary(run, size_t(at) - 1) == size_t(at))
            ends.push_back(size_t(at));
    if (ends.empty())
        return nullptr;
    ends.push_back(run.size());
    auto composed = std::make_shared<ShapedWord>();
    composed->Shaped = true;
    size_t from = 0;
    for (size_t end : ends) {
        // Kept by value: shaping the next word may move this one between the tables.
        const std::shared_ptr<const ShapedWord> part = Shape(face, run.substr(from, end - from));
        if (!part->Shaped)
            return nullptr;
        std::vector<int> fontOf(part->Fonts.size());
        for (size_t f = 0; f < part->Fonts.size(); ++f) {
            size_t g = 0;
            while (g < composed->Fonts.size()
                && !(composed->Fonts[g] == part->Fonts[f] && composed->Synthesis[g] == part->Synthesis[f]))
                ++g;
            if (g == composed->Fonts.size()) {
                composed->Fonts.push_back(part->Fonts[f]);
                composed->Synthesis.push_back(part->Synthesis[f]);
            }
            fontOf[f] = int(g);
        }
        for (ShapedCluster cluster : part->Clusters) {
            cluster.Start += int(from);
            cluster.End += int(from);
            for (ShapedGlyph& glyph : cluster.Glyphs)
                glyph.Font = fontOf[size_t(glyph.Font)];
            composed->Clusters.push_back(std::move(cluster));
        }
        from = end;
    }
    return composed;
}

const std::shared_ptr<const QtFontMetrics::Impl::ShapedWord>& QtFontMetrics::Impl::Shape(
    Face& face, std::u16string_view word)
{
    const int style = ShapeStyleOf(face);
    const std::uint64_t hash = HashOfShapedKey(style, word);
    const ShapedWordTable::Found found = RecentShapedWords.Find(hash, style, word);
    if (found.Present)
        return RecentShapedWords.At(found.Slot);
    // A caller that keeps a word shares it: a word that goes stays whole for it.
    if (!OlderShapedWords.Empty()) {
        const ShapedWordTable::Found older = OlderShapedWords.Find(hash, style, word);
        if (older.Present) {
            std::shared_ptr<const ShapedWord> moved = OlderShapedWords.Take(older.Slot);
            RoomForShapedWord();
            return RecentShapedWords.Add(hash, style, word, std::move(moved));
        }
    }
    if (IsThaiRun(word)) {
        if (std::shared_ptr<ShapedWord> composed = ShapeThaiWords(face, word)) {
            RoomForShapedWord();
            return RecentShapedWords.Add(hash, style, word, std::move(composed));
        }
    }
    auto shaped = std::make_shared<ShapedWord>();
    if (!HasUndrawableScript(word)) {
        const QString text = ToQString(word);
        QTextLayout styledLayout(text, ShapeStyles[size_t(style)].Probe);
        QTextLine line = LayOutOneLine(styledLayout, Qt::LeftToRight);
        // Where the faces of the style lack letters of the word, the regular faces that have them
        // draw it, slanted or emboldened.
        std::optional<QTextLayout> regularLayout;
        if ((face.Bold || face.Italic) && LacksGlyphs(styledLayout)) {
            regularLayout.emplace(text, ProbeFont(face.Family, false, false));
            const QTextLine regularLine = LayOutOneLine(*regularLayout, Qt::LeftToRight);
            if (regularLine.isValid() && !LacksGlyphs(*regularLayout))
                line = regularLine;
            else
                regularLayout.reset();
        }
        const QTextLayout& layout = regularLayout ? *regularLayout : styledLayout;
        shaped->Shaped = line.isValid();
        for (const QGlyphRun& run : layout.glyphRuns())
            shaped->Shaped = shaped->Shaped && !IsBoxFace(run.rawFont());
        const double baseline = line.isValid() ? line.y() + line.ascent() : 0;
        // Each face as the engine draws it in its own weight and slant; what of the style it
        // lacks is drawn from its outlines.
        auto fontOf = [&](const QRawFont& raw) {
            const PlainForm& form = PlainFormOf(raw, face.Bold, face.Italic);
            for (size_t f = 0; f < shaped->Fonts.size(); ++f)
                if (shaped->Fonts[f] == form.Plain && shaped->Synthesis[f] == form.Synthesis)
                    return int(f);
            shaped->Fonts.push_back(form.Plain);
            shaped->Synthesis.push_back(form.Synthesis);
            return int(shaped->Fonts.size() - 1);
        };
        // The glyphs that Qt's layout gives for one character are those from its cluster's first
        // glyph up to the glyph before the next character's: a character inside a cluster gives
        // the cluster's first glyph again, and the cluster's last character all of its glyphs.
        // So a cluster is a run of characters whose first glyph is the same.
        struct First {
            int Font = -1;
            quint32 Index = 0;
            QPointF Position;
            bool RightToLeft = false;
        } previous;
        ShapedCluster* cluster = nullptr;
        // Where the character cluster (a letter with its marks) that holds the character ends.
        size_t characterEnd = 0;
        for (int i = 0; shaped->Shaped && i < int(word.size()); ++i) {
            const int length = IsHighSurrogate(word[size_t(i)]) && size_t(i) + 1 < word.size()
                    && IsLowSurrogate(word[size_t(i) + 1])
                ? 2
                : 1;
            const bool insideCharacter = size_t(i) < characterEnd;
            if (!insideCharacter)
                characterEnd = NextClusterBoundary(word, size_t(i));
            First first;
            std::vector<ShapedGlyph> glyphs;
            for (const QGlyphRun& run : layout.glyphRuns(i, length)) {
                const int font = fontOf(run.rawFont());
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> at = run.positions();
                for (qsizetype g = 0; g < indexes.size() && g < at.size(); ++g) {
                    if (first.Font < 0)
                        first = First{font, indexes[g], at[g], run.isRightToLeft()};
                    glyphs.push_back(ShapedGlyph{font, indexes[g], at[g].x(), at[g].y() - baseline});
                }
            }
            // Inside a character cluster the layout may give a character the cluster's first glyph
            // at another place than the cluster's last character gets it (the last cluster of a
            // run read right to left by an override): it is the same glyph all the same, and the
            // cluster stays whole, drawn and read as one.
            const bool same = cluster && first.Font >= 0 && first.Font == previous.Font && first.Index == previous.Index
                && (first.Position == previous.Position || insideCharacter);
            // An accent goes with the letter before it, which the layout may give a cluster of
            // its own: its glyphs join the letter's.
            if (!same && cluster && length == 1 && IsAccentMark(word[size_t(i)])) {
                cluster->End = i + 1;
                cluster->Glyphs.insert(cluster->Glyphs.end(), glyphs.begin(), glyphs.end());
                continue;
            }
            if (!same) {
                shaped->Clusters.emplace_back();
                cluster = &shaped->Clusters.back();
                cluster->Start = i;
                cluster->RightToLeft = first.RightToLeft;
                previous = first;
            }
            cluster->End = i + length;
            if (glyphs.size() >= cluster->Glyphs.size())
                cluster->Glyphs = std::move(glyphs);
            i += length - 1;
        }
        // Each cluster is as wide as the advances of its glyphs; its first glyph, which carries
        // no offset, is at its left edge, or for right-to-left text ends at its right edge.
        for (size_t c = 0; shaped->Shaped && c < shaped->Clusters.size(); ++c) {
            ShapedCluster& shapedCluster = shaped->Clusters[c];
            if (shapedCluster.Glyphs.empty())
                continue;
            double width = 0, firstAdvance = 0;
            for (size_t g = 0; g < shapedCluster.Glyphs.size(); ++g) {
                const ShapedGlyph& glyph = shapedCluster.Glyphs[g];
                const quint32 index = glyph.Index;
                QPointF advance;
                const double a = shaped->Fonts[size_t(glyph.Font)].advancesForGlyphIndexes(&index, &advance, 1,
                                     QRawFont::SeparateAdvances)
                    ? advance.x()
                    : 0.0;
                width += a;
                if (g == 0)
                    firstAdvance = a;
            }
            // Characters that have no form (a zero-width space, a joiner, a control of the
            // reading direction) are shaped as the face's blank, whose advance the shaping
            // drops: they take no room.
            const std::u16string_view characters
                = word.substr(size_t(shapedCluster.Start), size_t(shapedCluster.End - shapedCluster.Start));
            if (std::all_of(characters.begin(), characters.end(), [](char16_t c) {
                    return IsBiDiControl(c) || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
                }))
                width = firstAdvance = 0;
            // A letter with combining marks advances as the letter: the shaping sets each mark
            // on it with no advance of its own, though a face (a fixed-pitch one) may give the
            // mark's glyph the advance of a letter.
            const bool accented = characters.size() > 1
                && std::all_of(characters.begin() + 1, characters.end(), [](char16_t c) { return IsAccentMark(c); });
            if (accented)
                width = firstAdvance;
            // Accents and other marks set on a letter (a point, a vowel sign, a nukta) that start
            // the word (the letter they go with ends the text before, in another style) take no
            // room either: they stand from the word's start, over that letter, not on the circle
            // a shaping puts under a mark without its letter.
            const bool leadingAccents = shapedCluster.Start == 0
                && std::all_of(characters.begin(), characters.end(), [](char16_t c) {
                       return IsAccentMark(c) || IsNonSpacingMark(c);
                   });
            if (leadingAccents)
                width = firstAdvance = 0;
            const double firstX = shapedCluster.Glyphs.front().X;
            const double left = leadingAccents ? 0.0 : shapedCluster.RightToLeft ? firstX + firstAdvance - width : firstX;
            shapedCluster.Width = width;
            for (ShapedGlyph& glyph : shapedCluster.Glyphs)
                glyph.X -= left;
            const double letterEnd = leadingAccents ? 0.0 : shapedCluster.Glyphs.front().X + width;
            // An emboldened glyph that advances is wider by the emboldening, and the glyphs
            // right of it move over by as much (its marks with it).
            if (std::any_of(shaped->Synthesis.begin(), shaped->Synthesis.end(), [](std::uint8_t s) { return s & SynthesizedBold; })) {
                std::vector<double> widened;
                for (const ShapedGlyph& glyph : shapedCluster.Glyphs) {
                    const quint32 index = glyph.Index;
                    QPointF advance;
                    if ((shaped->Synthesis[size_t(glyph.Font)] & SynthesizedBold)
                        && shaped->Fonts[size_t(glyph.Font)].advancesForGlyphIndexes(&index, &advance, 1, QRawFont::SeparateAdvances)
                        && advance.x() > 0)
                        widened.push_back(glyph.X);
                }
                const double extra = EmboldenPerEm * ProbeSize;
                for (ShapedGlyph& glyph : shapedCluster.Glyphs)
                    glyph.X += extra * double(std::count_if(widened.begin(), widened.end(), [&](double x) { return x < glyph.X - 1e-6; }));
                shapedCluster.Width += extra * double(widened.size());
            }
            // An accent from another face than its letter's is set after the letter, where the
            // letter's advance ends, as though it advanced nothing (or, at the word's start, where
            // the word starts). A fixed-pitch face gives its accent the cell of a letter, its ink
            // in the middle of that cell, which stands right of the letter: it goes back by its
            // cell, over the letter of a cell as wide. An accent that the shaping set on its
            // letter stands before the letter's end, and an accent that advances nothing keeps
            // its place.
            if ((accented || leadingAccents) && !shapedCluster.RightToLeft) {
                for (size_t g = leadingAccents ? 0 : 1; g < shapedCluster.Glyphs.size(); ++g) {
                    ShapedGlyph& glyph = shapedCluster.Glyphs[g];
                    const quint32 index = glyph.Index;
                    QPointF advance;
                    if (glyph.X >= letterEnd - 0.5
                        && shaped->Fonts[size_t(glyph.Font)].advancesForGlyphIndexes(&index, &advance, 1,
                            QRawFont::SeparateAdvances)
                        && advance.x() > 0)
                        glyph.X -= advance.x();
                }
            }
        }
    }
    RoomForShapedWord();
    return RecentShapedWords.Add(hash, style, word, std::move(shaped));
}

template <typename Measured, typename Shaped>
void QtFontMetrics::Impl::ForEachPiece(Face& face, std::u16string_view text, Measured measured, Shaped shaped)
{
    size_t i = 0;
    while (i < text.size()) {
        // The word's end and whether it is shaped, found in one pass (see WordEnd, IsShapedText).
        size_t end = i + 1;
        bool complex = text[i] >= 0x0300 && IsComplexUnit(text[i]);
        if (text[i] != u' ') {
            while (end < text.size() && text[end] != u' ' && end - i < MaxShapedWord) {
                complex = complex || (text[end] >= 0x0300 && IsComplexUnit(text[end]));
                ++end;
            }
            if (end < text.size() && text[end] != u' ') {
                end = WordEnd(text, i);
                complex = IsShapedText(text.substr(i, end - i));
            }
        }
        const std::u16string_view word = text.substr(i, end - i);
        if (complex) {
            // Handed on by reference: a word's count of owners is not touched on every lookup.
            const std::shared_ptr<const ShapedWord>& shapedWord = Shape(face, word);
            if (shapedWord->Shaped) {
                shaped(i, shapedWord);
                i = end;
                continue;
            }
        }
        for (; i < end; ++i) {
            char32_t c = text[i];
            const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
            if (pair)
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            measured(i, c, pair);
            if (pair)
                ++i;
        }
    }
}

QtFontMetrics::Impl::Face& QtFontMetrics::Impl::Get(const TFont& font)
{
    auto sameFont = [&](const Key& key) {
        return std::get<1>(key) == font.Height && std::get<2>(key) == font.Width && std::get<3>(key) == font.IsBold()
            && std::get<4>(key) == font.IsItalic() && std::get<5>(key) == font.Charset && std::get<0>(key) == font.Name;
    };
    auto found = Last != Faces.end() && sameFont(Last->first)
        ? Last
        : Faces.find(Key{font.Name, font.Height, font.Width, font.IsBold(), font.IsItalic(), font.Charset});
    if (found != Faces.end()) {
        Last = found;
        Face& face = found->second;
        face.Tm.tmUnderlined = (font.Style & fsUnderline) ? 1 : 0;
        face.Tm.tmStruckOut = (font.Style & fsStrikeOut) ? 1 : 0;
        return face;
    }
    // A document that zooms through many sizes must not grow the cache without bound; no
    // caller holds a face across two lookups, so dropping them all is safe.
    if (Faces.size() >= 256)
        Faces.clear();
    Last = Faces.emplace(Key{font.Name, font.Height, font.Width, font.IsBold(), font.IsItalic(), font.Charset}, Face{})
               .first;
    Face& face = Last->second;
    face.Family = ToQString(CodePageToUtf16(MapFaceName(font.Name), 0));
    face.Bold = font.IsBold();
    face.Italic = font.IsItalic();
    face.Raw.push_back(LoadRaw(face.Family, face.Bold, face.Italic));
    if (!face.Raw[0].isValid())
        face.Raw[0] = LoadRaw(QStringLiteral("DejaVu Sans"), face.Bold, face.Italic);
    {
        // A family without the weight or slant is drawn in its face that it has, emboldened or
        // slanted here.
        const PlainForm& form = PlainFormOf(face.Raw[0], face.Bold, face.Italic);
        face.Raw[0] = form.Plain;
        face.Synthesis.push_back(form.Synthesis);
        face.Heights.emplace_back(-1, -1);
    }

    const QRawFont& raw = face.Raw[0];
    QByteArray os2 = raw.fontTable("OS/2");
    QByteArray hhea = raw.fontTable("hhea");
    QByteArray post = raw.fontTable("post");
    QByteArray head = raw.fontTable("head");
    int upem = U16(head, 18);
    if (upem <= 0)
        upem = int(raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 2048);
    // Font units of a length that the face gives in pixels at its loading size.
    const double loadedSize = raw.pixelSize() > 0 ? raw.pixelSize() : 256.0;
    auto units = [&](double pixels) { return int(std::lround(pixels * upem / loadedSize)); };
    int winAscent = U16(os2, 74);
    int winDescent = U16(os2, 76);
    if (winAscent + winDescent <= 0) {
        winAscent = S16(hhea, 4);
        winDescent = std::abs(S16(hhea, 6));
    }
    // A face without these tables (a Type 1 font) has its ascent and descent read from its own
    // file by the font engine.
    if (winAscent + winDescent <= 0) {
        winAscent = units(raw.ascent());
        winDescent = units(raw.descent());
    }
    winAscent = std::max(winAscent, 1);
    const int maxCharUnits = hhea.size() >= 12 ? U16(hhea, 10) : units(raw.maxCharWidth());
    // Negative heights are the em (character height); positive ones the cell height.
    int height = font.Height == 0 ? 16 : font.Height;
    face.Em = height < 0 ? -double(height) : double(height) * upem / (winAscent + winDescent);
    // Heights beyond any page (a damaged document) are measured and drawn at a bounded size.
    face.Em = std::clamp(face.Em, 1.0, 16384.0);
    double scale = face.Em / upem;
    auto px = [scale](int units) { return int(std::lround(units * scale)); };
    face.Raw[0].setPixelSize(face.Em);
    // A face the font engine cannot make at this size draws in the default face.
    if (!face.Raw[0].isValid()) {
        face.Raw[0] = LoadRaw(QStringLiteral("DejaVu Sans"), face.Bold, face.Italic);
        face.Raw[0].setPixelSize(face.Em);
        face.Synthesis[0] = 0;
    }
    face.GlyphCount = std::uint32_t(U16(raw.fontTable("maxp"), 4));

    TTextMetric& tm = face.Tm;
    tm.tmAscent = px(winAscent);
    tm.tmDescent = px(winDescent);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - int(std::lround(face.Em)));
    int hheaAscender = S16(hhea, 4);
    int hheaDescender = S16(hhea, 6);
    int hheaLineGap = S16(hhea, 8);
    tm.tmExternalLeading = std::max(0, px(hheaLineGap - ((winAscent + winDescent) - (hheaAscender - hheaDescender))));
    int avg = os2.size() >= 4 ? S16(os2, 2) : 0;
    tm.tmAveCharWidth = avg > 0 ? px(avg) : 0;
    tm.tmMaxCharWidth = px(maxCharUnits);
    tm.tmWeight = font.Weight();
    tm.tmItalic = font.IsItalic() ? 1 : 0;
    tm.tmUnderlined = (font.Style & fsUnderline) ? 1 : 0;
    tm.tmStruckOut = (font.Style & fsStrikeOut) ? 1 : 0;
    bool fixedPitch = post.size() >= 16 && S32(post, 12) != 0;
    // TMPF_FIXED_PITCH set means variable pitch; TMPF_VECTOR | TMPF_TRUETYPE.
    tm.tmPitchAndFamily = std::uint8_t((fixedPitch ? 0 : 1) | 2 | 4);
    tm.tmCharSet = std::uint8_t(font.Charset == DEFAULT_CHARSET ? EASTEUROPE_CHARSET : font.Charset);
    if (tm.tmAveCharWidth <= 0) {
        Glyph x = GlyphOf(face, U'x');
        tm.tmAveCharWidth = x.Advance;
    }
    if (font.Width > 0 && tm.tmAveCharWidth > 0) {
        face.ScaleX = double(font.Width) / tm.tmAveCharWidth;
        tm.tmMaxCharWidth = int(std::lround(tm.tmMaxCharWidth * face.ScaleX));
        tm.tmAveCharWidth = font.Width;
        face.ClearGlyphs();
    }

    if (!os2.isEmpty() && !post.isEmpty()) {
        face.HasOutline = true;
        TOutlineTextMetric& otm = face.Otm;
        otm.otmTextMetrics = tm;
        otm.otmEMSquare = upem;
        otm.otmItalicAngle = int(std::lround(S32(post, 4) / 65536.0 * 10));
        otm.otmAscent = px(S16(os2, 68));
        otm.otmDescent = px(S16(os2, 70));
        otm.otmLineGap = px(S16(os2, 72));
        if (U16(os2, 0) >= 2) {
            otm.otmsXHeight = px(S16(os2, 86));
            otm.otmsCapEmHeight = px(S16(os2, 88));
        }
        otm.otmrcFontBox = TRect{px(S16(head, 36)), px(S16(head, 42)), px(S16(head, 40)), px(S16(head, 38))};
        otm.otmMacAscent = px(hheaAscender);
        otm.otmMacDescent = px(hheaDescender);
        otm.otmMacLineGap = px(hheaLineGap);
        otm.otmptSubscriptSize = TPoint{px(S16(os2, 10)), px(S16(os2, 12))};
        otm.otmptSubscriptOffset = TPoint{px(S16(os2, 14)), px(S16(os2, 16))};
        otm.otmptSuperscriptSize = TPoint{px(S16(os2, 18)), px(S16(os2, 20))};
        otm.otmptSuperscriptOffset = TPoint{px(S16(os2, 22)), px(S16(os2, 24))};
        otm.otmsStrikeoutSize = std::max(1, px(S16(os2, 26)));
        otm.otmsStrikeoutPosition = px(S16(os2, 28));
        otm.otmsUnderscoreSize = std::max(1, px(S16(post, 10)));
        otm.otmsUnderscorePosition = px(S16(post, 8));
    }
    return face;
}

int QtFontMetrics::Impl::Advance(Face& face, int fontIndex, std::uint32_t glyph) const
{
    quint32 index = glyph;
    QList<QPointF> advances = face.Raw[fontIndex].advancesForGlyphIndexes(QList<quint32>{index}, QRawFont::SeparateAdvances);
    double a = advances.isEmpty() ? 0.0 : advances.first().x();
    if (a > 0 && (face.Synthesis[size_t(fontIndex)] & SynthesizedBold))
        a += EmboldenPerEm * face.Em;
    return int(std::lround(a * face.ScaleX));
}

QtFontMetrics::Impl::Glyph QtFontMetrics::Impl::LookUpGlyph(Face& face, char32_t c)
{
    if (c > 0xFFFF) {
        auto found = face.Glyphs.find(c);
        if (found != face.Glyphs.end())
            return found->second;
    }
    Glyph glyph;
    if (IsBiDiControl(c)) {
        // The marks and controls of the reading direction have no form: as in Qt's layout, an
        // empty glyph (the face's blank) that advances nothing.
        glyph.Index = GlyphIn(face.Raw[0], U' ');
        glyph.Advance = 0;
    } else {
        glyph.Index = GlyphIn(face.Raw[0], c);
        // A character the face lacks is measured and drawn in the face the fallback finds;
        // without one, the face's own missing-glyph box stands for it.
        if (glyph.Index == 0 && !FallbackGlyph(face, c, glyph.Font, glyph.Index)) {
            glyph.Font = 0;
            glyph.Index = 0;
        }
        glyph.Advance = Advance(face, glyph.Font, glyph.Index);
    }
    if (c <= 0xFFFF) {
        std::unique_ptr<GlyphPage>& page = face.Pages[c >> 8];
        if (!page)
            page = std::make_unique<GlyphPage>();
        page->Glyphs[c & 0xFF] = glyph;
    } else {
        if (face.Glyphs.size() >= Face::MaxHashed)
            face.Glyphs.clear();
        face.Glyphs.emplace(c, glyph);
    }
    return glyph;
}

QtFontMetrics::QtFontMetrics()
    : m_impl(std::make_unique<Impl>())
{
}

QtFontMetrics::~QtFontMetrics() = default;

QtFontMetrics& QtFontMetrics::Shared()
{
    // Never destroyed: its faces are Qt's font engines, and when the program ends Qt's font
    // library may be gone before a static of ours would hand the faces back to it.
    static QtFontMetrics* shared = new QtFontMetrics;
    return *shared;
}

std::size_t QtFontMetrics::ShapedWordCount()
{
    std::lock_guard lock(m_impl->Mutex);
    return m_impl->RecentShapedWords.Size() + m_impl->OlderShapedWords.Size();
}

TTextMetric QtFontMetrics::GetTextMetrics(const TFont& font)
{
    std::lock_guard lock(m_impl->Mutex);
    return m_impl->Get(font).Tm;
}

bool QtFontMetrics::GetOutlineTextMetrics(const TFont& font, TOutlineTextMetric& result)
{
    std::lock_guard lock(m_impl->Mutex);
    Impl::Face& face = m_impl->Get(font);
    if (!face.HasOutline)
        return false;
    result = face.Otm;
    result.otmTextMetrics = face.Tm;
    return true;
}

void QtFontMetrics::GetCharAdvances(const TFont& font, std::u16string_view text, int* advances)
{
    std::lock_guard lock(m_impl->Mutex);
    const bool kept = text.size() >= Impl::MinMeasuredText && text.size() <= Impl::MaxMeasuredText;
    const std::uint64_t hash = kept ? Impl::HashOfMeasured(text) : 0;
    if (kept && m_impl->FindMeasured(font, text, hash, advances))
        return;
    if (!kept || !MeasureAfterEdit(font, text, advances))
        MeasureCharAdvances(font, text, advances);
    if (kept)
        m_impl->KeepMeasured(font, text, hash, advances);
}

bool QtFontMetrics::MeasureAfterEdit(const TFont& font, std::u16string_view text, int* advances)
{
    // Text is measured word by word (see ForEachPiece): a word's advances depend on its own units
    // alone, and a blank, measured on its own, ends every word. So where a kept text differs from
    // this one only inside a stretch of words, the units before the stretch, from its blank back,
    // and those after it, from its blank on, keep the kept text's advances, and only the stretch
    // is measured: a key typed into a long paragraph measures its word, not the paragraph.
    constexpr std::size_t MaxLengthChange = 16;
    for (Impl::MeasuredText& kept : m_impl->MeasuredTexts) {
        const std::u16string_view before = kept.Text;
        if (before.empty() || before.size() + MaxLengthChange < text.size()
            || text.size() + MaxLengthChange < before.size() || before.front() != text.front()
            || before.back() != text.back() || !(kept.Font == font))
            continue;
        const std::size_t shorter = std::min(before.size(), text.size());
        const auto differs = std::mismatch(text.begin(), text.begin() + std::ptrdiff_t(shorter), before.begin()).first;
        const std::size_t prefix = std::size_t(differs - text.begin());
        std::size_t suffix = 0;
        while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix])
            ++suffix;
        std::size_t from = prefix;
        while (from > 0 && text[from - 1] != u' ')
            --from;
        std::size_t to = text.size() - suffix;
        while (to < text.size() && text[to] != u' ')
            ++to;
        // Worth it where most of the text keeps its advances.
        if (2 * (to - from) > text.size())
            continue;
        const std::size_t tail = text.size() - to;
        std::copy(kept.Advances.begin(), kept.Advances.begin() + std::ptrdiff_t(from), advances);
        std::copy(kept.Advances.end() - std::ptrdiff_t(tail), kept.Advances.end(), advances + to);
        if (to > from)
            MeasureCharAdvances(font, text.substr(from, to - from), advances + from);
        return true;
    }
    return false;
}

void QtFontMetrics::MeasureCharAdvances(const TFont& font, std::u16string_view text, int* advances)
{
    Impl::Face& face = m_impl->Get(font);
    // Text is measured a character at a time until a character shows that it is shaped (for
    // Latin text the test costs one comparison a character, made here).
    size_t i = 0;
    for (; i < text.size() && (text[i] < 0x0300 || !IsComplexUnit(text[i])); ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            advances[i] = m_impl->GlyphOf(face, c).Advance;
            advances[++i] = 0;
            continue;
        }
        advances[i] = m_impl->GlyphOf(face, c).Advance;
    }
    if (i < text.size()) {
        // A cluster's advance goes to its first character; the others of it advance 0.
        m_impl->ForEachPiece(
            face, text,
            [&](size_t at, char32_t c, bool pair) {
                advances[at] = m_impl->GlyphOf(face, c).Advance;
                if (pair)
                    advances[at + 1] = 0;
            },
            [&](size_t at, const std::shared_ptr<const Impl::ShapedWord>& word) {
                for (const Impl::ShapedCluster& cluster : word->Clusters) {
                    advances[at + size_t(cluster.Start)] = Impl::ClusterAdvance(face, cluster);
                    for (int k = cluster.Start + 1; k < cluster.End; ++k)
                        advances[at + size_t(k)] = 0;
                }
            });
    }
}

void QtFontMetrics::GetGlyphIndices(const TFont& font, std::u16string_view text, std::uint32_t* glyphs)
{
    std::lock_guard lock(m_impl->Mutex);
    Impl::Face& face = m_impl->Get(font);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
        if (pair)
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        Impl::Glyph g = m_impl->GlyphOf(face, c);
        // A control of the reading direction has no glyph of its own (it draws the face's
        // blank, advancing nothing).
        glyphs[i] = g.Font == 0 && !IsBiDiControl(c) ? g.Index : 0;
        if (pair)
            glyphs[++i] = 0;
    }
}

void QtFontMetrics::GetGlyphAdvances(const TFont& font, const std::uint32_t* glyphs, int count, int* advances)
{
    std::lock_guard lock(m_impl->Mutex);
    Impl::Face& face = m_impl->Get(font);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t glyph = face.OwnGlyph(glyphs[i]);
        auto found = face.GlyphAdvances.find(glyph);
        if (found == face.GlyphAdvances.end()) {
            if (face.GlyphAdvances.size() >= Impl::Face::MaxHashed)
                face.GlyphAdvances.clear();
            found = face.GlyphAdvances.emplace(glyph, m_impl->Advance(face, 0, glyph)).first;
        }
        advances[i] = found->second;
    }
}

void FontMetrics::GetTextHeights(const TFont& font, std::u16string_view, int& ascent, int& descent)
{
    const TTextMetric tm = GetTextMetrics(font);
    ascent = tm.tmAscent;
    descent = tm.tmDescent;
}

std::pair<int, int> QtFontMetrics::Impl::HeightsOf(Face& face, int index)
{
    if (index <= 0 || size_t(index) >= face.Raw.size())
        return {face.Tm.tmAscent, face.Tm.tmDescent};
    std::pair<int, int>& heights = face.Heights[size_t(index)];
    if (heights.first >= 0)
        return heights;
    // As the font's own are read (see Get): the Windows ascent and descent, else the
    // horizontal header's, else the font engine's.
    const QRawFont& raw = face.Raw[size_t(index)];
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray hhea = raw.fontTable("hhea");
    int upem = U16(raw.fontTable("head"), 18);
    int ascent = U16(os2, 74);
    int descent = U16(os2, 76);
    if (ascent + descent <= 0) {
        ascent = S16(hhea, 4);
        descent = std::abs(S16(hhea, 6));
    }
    if (upem <= 0 || ascent + descent <= 0) {
        heights = {int(std::lround(raw.ascent())), int(std::lround(raw.descent()))};
    } else {
        const double scale = face.Em / upem;
        heights = {int(std::lround(ascent * scale)), int(std::lround(descent * scale))};
    }
    heights.first = std::max(heights.first, 0);
    heights.second = std::max(heights.second, 0);
    return heights;
}

void QtFontMetrics::GetTextHeights(const TFont& font, std::u16string_view text, int& ascent, int& descent)
{
    std::lock_guard lock(m_impl->Mutex);
    Impl& impl = *m_impl;
    Impl::Face& face = impl.Get(font);
    ascent = face.Tm.tmAscent;
    descent = face.Tm.tmDescent;
    // The faces drawn, each taken once.
    std::vector<bool> taken(face.Raw.size());
    auto take = [&](int index) {
        if (index <= 0)
            return;
        if (size_t(index) >= taken.size())
            taken.resize(size_t(index) + 1);
        if (taken[size_t(index)])
            return;
        taken[size_t(index)] = true;
        const auto [a, d] = impl.HeightsOf(face, index);
        ascent = std::max(ascent, a);
        descent = std::max(descent, d);
    };
    // The words of a text are shaped in a few faces: each is found among the face's once.
    std::vector<std::tuple<QRawFont, std::uint8_t, int>> known;
    auto indexOf = [&](const QRawFont& font, std::uint8_t synthesis) {
        for (const auto& [seen, seenSynthesis, index] : known)
            if (seenSynthesis == synthesis && seen == font)
                return index;
        const int index = impl.FaceIndexOf(face, font, synthesis);
        known.emplace_back(font, synthesis, index);
        return index;
    };
    impl.ForEachPiece(
        face, text, [&](size_t, char32_t c, bool) { take(impl.GlyphOf(face, c).Font); },
        [&](size_t, const std::shared_ptr<const Impl::ShapedWord>& word) {
            for (size_t f = 0; f < word->Fonts.size(); ++f)
                take(indexOf(word->Fonts[f], word->Synthesis[f]));
        });
}

bool FontMetrics::PlacesInOneDirection(const TFont&, std::u16string_view, bool, bool&)
{
    return false;
}

namespace {

// A control that opens text read right to left (an embedding, override or isolate that may be
// right to left): the text after it is reordered though no character of it is right to left.
bool OpensRightToLeft(char16_t c)
{
    return c == 0x202B || c == 0x202E || c == 0x2067 || c == 0x2068;
}

}

bool QtFontMetrics::PlacesInOneDirection(const TFont&, std::u16string_view text, bool rightToLeftReading,
    bool& reversed)
{
    // As GetCharacterPlacement decides: read right to left, text that resolves to the reading's
    // level throughout is read backwards; read left to right, text with no character of the
    // right-to-left class and no control that opens right-to-left text keeps its order (the
    // class of a surrogate pair is its character's).
    if (text.empty())
        return false;
    reversed = rightToLeftReading;
    if (rightToLeftReading)
        return ReadsRightToLeftThroughout(text);
    for (size_t i = 0; i < text.size(); ++i) {
        // No character below the Hebrew block reads right to left.
        if (text[i] < 0x0590)
            continue;
        char32_t c = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        else if (IsLowSurrogate(text[i]) && i > 0)
            continue; // takes the class of the unit before it
        if (ClassOf(c) == GCPCLASS_HEBREW || OpensRightToLeft(text[i]))
            return false;
    }
    return true;
}

bool QtFontMetrics::HasLigatures(const TFont&)
{
    // Glyphs are placed one per character with kerning and ligatures off.
    return false;
}

bool QtFontMetrics::Impl::FindPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
    bool rightToLeftReading, int charExtra, TCharacterPlacement& result)
{
    std::lock_guard lock(Mutex);
    for (std::size_t i = 0; i < PlacementCount; ++i) {
        const Placement& kept = Placements[i];
        if (kept.Text == text && kept.MaxExtent == maxExtent && kept.Flags == flags
            && kept.RightToLeftReading == rightToLeftReading && kept.CharExtra == charExtra && kept.Font == font) {
            result = kept.Result;
            return true;
        }
    }
    return false;
}

void QtFontMetrics::Impl::KeepPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
    bool rightToLeftReading, int charExtra, const TCharacterPlacement& result)
{
    std::lock_guard lock(Mutex);
    Placement& kept = Placements[NextPlacement];
    kept = Placement{font, std::u16string(text), maxExtent, flags, rightToLeftReading, charExtra, result};
    NextPlacement = (NextPlacement + 1) % Placements.size();
    PlacementCount = std::min(PlacementCount + 1, Placements.size());
}

bool QtFontMetrics::GetCharacterPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
    bool rightToLeftReading, int charExtra, TCharacterPlacement& result)
{
    if (text.empty())
        return false;
    // Only the reordering and the fit change a placement: a placement asked for with and without
    // ligatures or shaping (as right-to-left text is, to compare its widths) is made once.
    const unsigned keyFlags = flags & (GCP_REORDER | GCP_MAXEXTENT | GCP_ONEDIRECTION);
    const int keyExtent = (flags & GCP_MAXEXTENT) ? maxExtent : -1;
    if (m_impl->FindPlacement(font, text, keyExtent, keyFlags, rightToLeftReading, charExtra, result))
        return true;
    const size_t n = text.size();
    std::vector<int> advances(n);
    GetCharAdvances(font, text, advances.data());
    for (int& a : advances)
        a += charExtra;
    std::vector<std::uint32_t> glyphs(n);
    GetGlyphIndices(font, text, glyphs.data());

    result = TCharacterPlacement{};
    result.Class.resize(n);
    bool anyRightToLeft = false;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < n && IsLowSurrogate(text[i + 1]))
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        result.Class[i] = IsLowSurrogate(text[i]) && i > 0 ? result.Class[i - 1] : ClassOf(c);
        anyRightToLeft = anyRightToLeft || result.Class[i] == GCPCLASS_HEBREW || OpensRightToLeft(text[i]);
    }

    // Visual order: the bidirectional algorithm of Qt's text layout tells where each
    // character lands; characters are then laid side by side with our own advances.
    std::vector<size_t> visual(n);
    std::iota(visual.begin(), visual.end(), 0);
    const bool oneRun = (flags & GCP_REORDER) && (flags & GCP_ONEDIRECTION);
    if ((flags & GCP_REORDER) && rightToLeftReading && (oneRun || ReadsRightToLeftThroughout(text))) {
        // Every unit at the one right-to-left level: the line is its text read backwards (the
        // units of a cluster too, as below), without asking the layout. A surrogate pair keeps
        // its order.
        std::reverse(visual.begin(), visual.end());
        for (size_t v = 0; v + 1 < n; ++v)
            if (IsLowSurrogate(text[visual[v]]) && visual[v + 1] + 1 == visual[v]
                && IsHighSurrogate(text[visual[v + 1]])) {
                std::swap(visual[v], visual[v + 1]);
                ++v;
            }
        result.RightToLeft.assign(n, 1);
    } else if (oneRun) {
        // One run read left to right: the text in its own order.
        result.RightToLeft.assign(n, 0);
    } else if ((flags & GCP_REORDER) && (anyRightToLeft || rightToLeftReading)) {
        // A character that no installed face can draw stands in the layout as one of the same
        // direction that every face draws (see NoFaceDrawsScriptOf): the bidirectional
        // algorithm places it alike.
        QString qtext = ToQString(text);
        for (QChar& c : qtext) {
            if (c.isSurrogate() || !NoFaceDrawsScriptOf(c.unicode()))
                continue;
            switch (c.direction()) {
            case QChar::DirL: c = u'a'; break;
            case QChar::DirR: c = u'\u05D0'; break;
            case QChar::DirAL: c = u'\u0627'; break;
            case QChar::DirNSM: c = u'\u0300'; break;
            case QChar::DirEN: c = u'0'; break;
            case QChar::DirAN: c = u'\u0660'; break;
            case QChar::DirET: c = u'#'; break;
            case QChar::DirON: c = u'!'; break;
            default: break;
            }
        }
        // Where characters land does not depend on the size.
        QTextLayout layout(qtext, ProbeFont(ToQString(CodePageToUtf16(MapFaceName(font.Name), 0)), font.IsBold(), font.IsItalic()));
        const QTextLine line = LayOutOneLine(layout, rightToLeftReading ? Qt::RightToLeft : Qt::LeftToRight);
        // The first unit of the character cluster (a letter with its marks) that each unit
        // belongs to. The glyphs of a mark lie wherever the font puts them over or under the
        // letter, left or right of the letter's own, so a mark goes with its letter: the
        // cluster's units stand together in the visual order, read in the cluster's direction,
        // and the cluster's end lies on the letter's far edge.
        std::vector<size_t> clusterStart(n);
        for (size_t start = 0; start < n;) {
            const size_t end = std::clamp(NextClusterBoundary(text, start), start + 1, n);
            std::fill(clusterStart.begin() + std::ptrdiff_t(start), clusterStart.begin() + std::ptrdiff_t(end), start);
            start = end;
        }
        std::vector<double> x(n, 0.0);
        result.RightToLeft.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            if (IsLowSurrogate(text[i]) && i > 0) {
                x[i] = x[i - 1];
                result.RightToLeft[i] = result.RightToLeft[i - 1];
                continue;
            }
            if (clusterStart[i] != i) {
                x[i] = x[clusterStart[i]];
                result.RightToLeft[i] = result.RightToLeft[clusterStart[i]];
                continue;
            }
            double left = 1e12;
            bool any = false;
            // The text is laid out in one line: its runs are the layout's, without merging them.
            const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns(int(i), 1) : QList<QGlyphRun>();
            for (const QGlyphRun& run : runs) {
                if (!any)
                    result.RightToLeft[i] = run.isRightToLeft() ? 1 : 0;
                any = true;
                for (const QPointF& p : run.positions())
                    left = std::min(left, p.x());
            }
            x[i] = left == 1e12 ? (i > 0 ? x[i - 1] : 0.0) : left;
            // A character drawn by no glyph of its own (a joiner, a mark within its cluster)
            // reads as the one before it.
            if (!any)
                result.RightToLeft[i] = i > 0 ? result.RightToLeft[i - 1] : (rightToLeftReading ? 1 : 0);
        }
        // The unit that starts the character of each unit (the first of a surrogate pair).
        auto lead = [&](size_t k) {
            return k > 0 && IsLowSurrogate(text[k]) && IsHighSurrogate(text[k - 1]) ? k - 1 : k;
        };
        std::stable_sort(visual.begin(), visual.end(), [&](size_t a, size_t b) {
            if (x[a] != x[b])
                return x[a] < x[b];
            // A pair stays in order; the characters of a cluster read in its direction; other
            // ties keep the logical order of the run's direction (a character of no width, a
            // zero-width space, stands where it is read among the letters about it).
            if (lead(a) == lead(b))
                return a < b;
            if (clusterStart[a] == clusterStart[b])
                return result.RightToLeft[a] ? lead(a) > lead(b) : lead(a) < lead(b);
            return result.Class[a] == GCPCLASS_HEBREW || (result.RightToLeft[a] && result.RightToLeft[b]) ? a > b : a < b;
        });
    }

    // A character read right to left that has a mirror image (a bracket) is drawn as its mirror.
    for (size_t i = 0; i < result.RightToLeft.size(); ++i)
        if (result.RightToLeft[i] && !IsHighSurrogate(text[i]) && !IsLowSurrogate(text[i]) && QChar::hasMirrored(text[i])) {
            const char16_t mirror = char16_t(QChar::mirroredChar(text[i]));
            GetGlyphIndices(font, std::u16string_view(&mirror, 1), &glyphs[i]);
        }

    result.Order.resize(n);
    result.Dx.resize(n);
    result.Glyphs.resize(n);
    result.CaretPos.resize(n);
    int x = 0;
    for (size_t v = 0; v < n; ++v) {
        size_t i = visual[v];
        result.Order[i] = unsigned(v);
        result.Dx[v] = advances[i];
        result.Glyphs[v] = glyphs[i];
        // A character's leading edge: its right one where it reads right to left.
        const bool backwards = oneRun ? result.RightToLeft[i] != 0 : result.Class[i] == GCPCLASS_HEBREW;
        result.CaretPos[i] = backwards ? x + advances[i] : x;
        x += advances[i];
    }
    result.MaxFit = FitOf(advances, (flags & GCP_MAXEXTENT) ? maxExtent : -1);
    result.Size = TSize{x, GetTextMetrics(font).tmHeight};
    result.DrawCharacters = IsShapedText(text);
    for (size_t i = 0; i < n && !result.DrawCharacters; ++i)
        result.DrawCharacters = glyphs[i] == 0 && !(IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1]));
    m_impl->KeepPlacement(font, text, keyExtent, keyFlags, rightToLeftReading, charExtra, result);
    return true;
}

namespace {

// Glyphs that fall wholly outside a picture of pixels, left out of the drawing: a line of text
// much longer than the picture (a sample page's, a long unwrapped line) then costs what its
// visible part does. Only pictures made of pixels (images, pixmaps, windows) and a transform
// without turning are culled, so that a PDF or a recorded picture keeps every glyph.
class GlyphCulling {
public:
    GlyphCulling(const QPainter& painter, double em, double originX, double baselineY)
    {
        // The picture the pixels land in: a widget painted into its window's backing store, or
        // into a parent's picture by grab(), is redirected there, and the device transform then
        // holds the widget's offset in that picture, so the widget's own size is no bound.
        const QPaintEngine* engine = painter.paintEngine();
        const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
        const QTransform& transform = painter.deviceTransform();
        if (!device || transform.type() > QTransform::TxScale)
            return;
        const int type = device->devType();
        if (type != QInternal::Image && type != QInternal::Pixmap && type != QInternal::Widget)
            return;
        m_on = true;
        m_transform = transform;
        m_originX = originX;
        m_baselineY = baselineY;
        // A glyph's ink stays within a few ems of its place (accents above, overhangs beside);
        // the margin is far wider than any font draws.
        const double scale = std::max(std::abs(transform.m11()), std::abs(transform.m22()));
        m_margin = (4 * std::max(em, 1.0) + 4) * std::max(scale, 1.0);
        const double ratio = std::max(1.0, device->devicePixelRatio());
        m_width = device->width() * ratio;
        m_height = device->height() * ratio;
        const double y = transform.map(QPointF(originX, baselineY)).y();
        m_allOutside = y + m_margin < 0 || y - m_margin > m_height;
    }

    // The glyph at x (from the origin) with that advance draws nothing in the picture.
    bool Outside(double x, int advance) const
    {
        if (!m_on)
            return false;
        if (m_allOutside)
            return true;
        // Without turning, x maps on its own.
        const double from = m_transform.m11() * (m_originX + x) + m_transform.dx();
        const double to = from + m_transform.m11() * advance;
        return std::max(from, to) + m_margin < 0 || std::min(from, to) - m_margin > m_width;
    }

private:
    bool m_on = false;
    bool m_allOutside = false;
    QTransform m_transform;
    double m_originX = 0, m_baselineY = 0, m_margin = 0, m_width = 0, m_height = 0;
};

} // namespace

namespace {

// The glyphs of a face and of its fallback faces, each list drawn in its own face. While the
// painter's device records what its glyphs stand for (a PDF file being printed), each glyph
// keeps the characters it was drawn for.
struct GlyphLists {
    std::vector<QList<quint32>> Indexes;
    std::vector<QList<QPointF>> Positions;
    PdfGlyphRecord* Record = nullptr;
    std::vector<std::vector<std::u16string>> Texts;
    std::vector<std::vector<PdfGlyphRecord::Span>> Spans;

    explicit GlyphLists(const QPainter& painter)
        : Record(PdfGlyphRecord::Of(painter.device()))
    {
    }

    void Add(int font, quint32 glyph, QPointF position, std::u16string_view text = {})
    {
        if (size_t(font) >= Indexes.size()) {
            Indexes.resize(size_t(font) + 1);
            Positions.resize(size_t(font) + 1);
        }
        Indexes[size_t(font)].append(glyph);
        Positions[size_t(font)].append(position);
        if (Record) {
            Texts.resize(Indexes.size());
            Texts[size_t(font)].emplace_back(text);
        }
    }

    // The glyphs of a font from `first` on (those added since) stand together for `text`.
    void Span(int font, qsizetype first, std::u16string_view text)
    {
        if (!Record || size_t(font) >= Indexes.size() || Indexes[size_t(font)].size() <= first)
            return;
        Spans.resize(Indexes.size());
        Spans[size_t(font)].push_back(
            PdfGlyphRecord::Span {size_t(first), size_t(Indexes[size_t(font)].size() - first), std::u16string(text)});
    }
    qsizetype Count(int font) const { return size_t(font) < Indexes.size() ? Indexes[size_t(font)].size() : 0; }

    // Draws the run of face.Raw[f] from `origin` in the weight and slant the face lacks: slanted
    // by a shear about the base line, emboldened by drawing it again moved right in steps of at
    // most about half a pixel, up to the widening its advances allow for. These are the same
    // glyphs on every device, so a printed PDF keeps them as text; the copies stand for no text.
    void DrawSynthesized(QPainter& painter, const QtFontMetrics::Impl::Face& face, size_t f, const QGlyphRun& run,
        QPointF origin, bool charactersKnown) const
    {
        const std::uint8_t synthesis = face.Synthesis[f];
        painter.save();
        painter.translate(origin);
        if (synthesis & SynthesizedItalic)
            painter.shear(-QtFontMetrics::Impl::Slant, 0);
        painter.drawGlyphRun(QPointF(0, 0), run);
        if (Record)
            Record->Add(face.Raw[f], Indexes[f], f < Texts.size() ? Texts[f] : std::vector<std::u16string>(),
                charactersKnown, f < Spans.size() ? Spans[f] : std::vector<PdfGlyphRecord::Span>());
        if (synthesis & SynthesizedBold) {
            const double widening = QtFontMetrics::Impl::EmboldenPerEm * face.Em;
            const QTransform& device = painter.deviceTransform();
            const double pixels = widening * std::hypot(device.m11(), device.m12());
            const int steps = std::isfinite(pixels) ? int(std::clamp(std::ceil(pixels / 0.5), 1.0, 6.0)) : 1;
            for (int k = 1; k <= steps; ++k) {
                painter.drawGlyphRun(QPointF(widening * k / steps, 0), run);
                if (Record)
                    Record->Add(face.Raw[f], Indexes[f], std::vector<std::u16string>(size_t(Indexes[f].size())),
                        charactersKnown, {PdfGlyphRecord::Span {0, size_t(Indexes[f].size()), std::u16string()}});
            }
        }
        painter.restore();
    }

    // Draws the lists with the origin of their positions at (originX, baselineY), widened by the
    // face's horizontal scale. `charactersKnown` is false for glyphs drawn by index.
    void Draw(QPainter& painter, const QtFontMetrics::Impl::Face& face, double originX, double baselineY,
        bool charactersKnown = true) const
    {
        // The glyph that stands for characters whose advance ends rightmost, for accents drawn
        // next in a text of their own.
        struct {
            size_t Run = 0, Glyph = 0;
            QPointF End;
            bool Known = false;
        } last;
        auto draw = [&](QPointF origin) {
            for (size_t f = 0; f < Indexes.size(); ++f) {
                if (Indexes[f].isEmpty() || !face.Raw[f].isValid())
                    continue;
                if (Record && f < Texts.size()) {
                    const QList<QPointF> advances = face.Raw[f].advancesForGlyphIndexes(Indexes[f]);
                    for (qsizetype g = 0; g < Indexes[f].size() && g < advances.size(); ++g) {
                        if (size_t(g) >= Texts[f].size() || Texts[f][size_t(g)].empty())
                            continue;
                        const QPointF end = painter.deviceTransform().map(origin + Positions[f][g] + QPointF(advances[g].x(), 0));
                        if (!last.Known || end.x() >= last.End.x())
                            last = {Record->Runs().size(), size_t(g), end, true};
                    }
                }
                QGlyphRun run;
                run.setRawFont(face.Raw[f]);
                run.setGlyphIndexes(Indexes[f]);
                run.setPositions(Positions[f]);
                const std::uint8_t synthesis = face.Synthesis[f];
                if (synthesis == 0) {
                    painter.drawGlyphRun(origin, run);
                    if (Record)
                        Record->Add(face.Raw[f], Indexes[f], f < Texts.size() ? Texts[f] : std::vector<std::u16string>(),
                            charactersKnown, f < Spans.size() ? Spans[f] : std::vector<PdfGlyphRecord::Span>());
                    continue;
                }
                DrawSynthesized(painter, face, f, run, origin, charactersKnown);
            }
        };
        // Unscaled glyphs under a device transform that only moves them land where the origin
        // added to their positions puts them: whole pixels added to whole pixels, whichever way
        // they are summed, so the painter's state need not be saved and moved for each run.
        if (face.ScaleX == 1 && painter.deviceTransform().type() <= QTransform::TxTranslate
            && originX == std::floor(originX) && baselineY == std::floor(baselineY)) {
            draw(QPointF(originX, baselineY));
        } else {
            painter.save();
            painter.translate(originX, baselineY);
            if (face.ScaleX != 1)
                painter.scale(face.ScaleX, 1);
            draw(QPointF(0, 0));
            painter.restore();
        }
        if (Record && last.Known)
            Record->NoteLastGlyph(last.Run, last.Glyph, last.End);
    }
};

// What each glyph of a shaped cluster stands for in the text (the cluster's characters), for the
// text of a printed PDF: a glyph that its face maps the character to stands for that character;
// the characters left over go, in their order, to the first glyph that stands for none (to the
// cluster's first glyph when each has its own). `faces` maps the word's faces to indexes into
// face.Raw. Each glyph is looked up in the face it is drawn in, whatever weight or slant that
// face is drawn with.
std::vector<std::u16string> ClusterGlyphTexts(const QtFontMetrics::Impl::Face& face, const std::vector<int>& faces,
    const std::vector<QtFontMetrics::Impl::ShapedGlyph>& glyphs, std::u16string_view characters)
{
    std::vector<std::u16string> texts(glyphs.size());
    if (glyphs.size() == 1) {
        texts[0] = characters;
        return texts;
    }
    std::u16string left;
    for (size_t i = 0; i < characters.size(); ++i) {
        const size_t units = IsHighSurrogate(characters[i]) && i + 1 < characters.size()
                && IsLowSurrogate(characters[i + 1])
            ? 2
            : 1;
        const char32_t c = units == 2 ? QChar::surrogateToUcs4(characters[i], characters[i + 1]) : characters[i];
        bool placed = false;
        for (size_t g = 0; g < glyphs.size() && !placed; ++g) {
            const int f = faces[size_t(glyphs[g].Font)];
            if (texts[g].empty() && f >= 0 && glyphs[g].Index != 0 && GlyphIn(face.Raw[size_t(f)], c) == glyphs[g].Index) {
                texts[g] = characters.substr(i, units);
                placed = true;
            }
        }
        if (!placed)
            left += characters.substr(i, units);
        i += units - 1;
    }
    if (!left.empty()) {
        const auto free = std::find_if(texts.begin(), texts.end(), [](const std::u16string& t) { return t.empty(); });
        if (free != texts.end())
            *free = left;
        else if (!texts.empty())
            texts[0] += left;
    }
    return texts;
}

// Whether a reader reads the characters of a cluster shaped in the given direction last to first:
// it reads a run of right-to-left letters and of the neutrals among them from its right end, but
// letters of a left-to-right script (made to read right to left by an override) from their left
// end, wherever they stand, so their cluster keeps the order typed.
bool ReadsBackwards(bool rightToLeft, std::u16string_view characters)
{
    if (!rightToLeft || characters.empty())
        return false;
    const char32_t first = IsHighSurrogate(characters[0]) && characters.size() > 1 && IsLowSurrogate(characters[1])
        ? QChar::surrogateToUcs4(characters[0], characters[1])
        : char32_t(characters[0]);
    return QChar::direction(first) != QChar::DirL;
}

// The characters of `text` last to first (a surrogate pair kept as it is).
std::u16string ReversedText(std::u16string_view text)
{
    std::u16string reversed;
    reversed.reserve(text.size());
    for (size_t i = text.size(); i > 0;) {
        size_t from = i - 1;
        if (from > 0 && IsLowSurrogate(text[from]) && IsHighSurrogate(text[from - 1]))
            --from;
        reversed.append(text.substr(from, i - from));
        i = from;
    }
    return reversed;
}

} // namespace

namespace {

// The character drawn for `c` at unit i: its mirror image where the unit is read right to left.
char32_t MirroredIn(const std::vector<std::uint8_t>* rightToLeft, size_t i, char32_t c)
{
    return rightToLeft && i < rightToLeft->size() && (*rightToLeft)[i] != 0 ? QChar::mirroredChar(c) : c;
}

} // namespace

void QtDrawGlyphs(QPainter& painter, const TFont& font, std::u16string_view text, bool glyphIndexes,
    const std::vector<int>& advances, double originX, double baselineY, const std::vector<std::u16string>* printed)
{
    QtFontMetrics::Impl& impl = QtFontMetrics::Shared().GetImpl();
    std::lock_guard lock(impl.Mutex);
    QtFontMetrics::Impl::Face& face = impl.Get(font);
    GlyphLists lists(painter);
    lists.Indexes.resize(1);
    lists.Positions.resize(1);
    lists.Indexes[0].reserve(qsizetype(text.size()));
    lists.Positions[0].reserve(qsizetype(text.size()));
    const GlyphCulling culling(painter, face.Em, originX, baselineY);
    double x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int fontIndex = 0;
        std::uint32_t glyph = text[i];
        std::u16string_view drawn;
        const int advance = i < advances.size() ? advances[i] : 0;
        if (culling.Outside(x, advance)) {
            x += advance;
            continue;
        }
        if (glyphIndexes) {
            glyph = face.OwnGlyph(glyph);
        } else {
            char32_t c = text[i];
            if (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])) {
                x += advance;
                continue;
            }
            if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // A control of the reading direction draws nothing and stands for nothing on paper.
            if (IsBiDiControl(c)) {
                x += advance;
                continue;
            }
            QtFontMetrics::Impl::Glyph g = impl.GlyphOf(face, c);
            fontIndex = g.Font;
            glyph = g.Index;
            drawn = text.substr(i, c > 0xFFFF ? 2 : 1);
        }
        const qsizetype first = lists.Count(fontIndex);
        lists.Add(fontIndex, glyph, QPointF(x / face.ScaleX, 0), drawn);
        // A character that no face has is drawn as the face's missing glyph, which a text map
        // cannot give a character (it stands for every such character); a bracket drawn as its
        // mirror image stands for the one typed. Either stands with its marks of direction where
        // the caller gives them.
        if (!drawn.empty() && printed && i < printed->size() && !(*printed)[i].empty())
            lists.Span(fontIndex, first, (*printed)[i]);
        else if (glyph == 0 && !drawn.empty())
            lists.Span(fontIndex, first, drawn);
        x += advance;
    }
    lists.Draw(painter, face, originX, baselineY, !glyphIndexes);
}

void QtDrawShapedText(QPainter& painter, const TFont& font, std::u16string_view text, const std::vector<int>& advances,
    const std::vector<unsigned>* visualOrder, double originX, double baselineY,
    const std::vector<std::uint8_t>* rightToLeft, const std::vector<std::u16string>* printed)
{
    using Impl = QtFontMetrics::Impl;
    Impl& impl = QtFontMetrics::Shared().GetImpl();
    std::lock_guard lock(impl.Mutex);
    Impl::Face& face = impl.Get(font);
    // The text's clusters (a character drawn by its own glyph is one), in logical order.
    struct Unit {
        size_t Start = 0, End = 0;
        std::shared_ptr<const Impl::ShapedWord> Word; // none for a character of its own
        size_t Cluster = 0;
        Impl::Glyph Glyph;
        unsigned Visual = 0;
        bool Mirrored = false; // a character drawn as its mirror image
    };
    std::vector<Unit> units;
    units.reserve(text.size());
    impl.ForEachPiece(
        face, text,
        [&](size_t i, char32_t c, bool pair) {
            // A control of the reading direction draws nothing and stands for nothing on paper.
            if (IsBiDiControl(c))
                return;
            Unit unit;
            unit.Start = i;
            unit.End = i + (pair ? 2 : 1);
            unit.Glyph = impl.GlyphOf(face, MirroredIn(rightToLeft, i, c));
            unit.Mirrored = !pair && MirroredIn(rightToLeft, i, c) != c;
            units.push_back(std::move(unit));
        },
        [&](size_t at, std::shared_ptr<const Impl::ShapedWord> word) {
            for (size_t c = 0; c < word->Clusters.size(); ++c) {
                const Impl::ShapedCluster& cluster = word->Clusters[c];
                Unit unit;
                unit.Start = at + size_t(cluster.Start);
                unit.End = at + size_t(cluster.End);
                // A mirrored character alone in its cluster is drawn by its own glyph in the
                // direction it is read in here, which the word's shaping may have read otherwise.
                const char32_t ch = text[unit.Start];
                if (rightToLeft && unit.End == unit.Start + 1 && QChar::hasMirrored(ch)
                    && (unit.Start < rightToLeft->size() && (*rightToLeft)[unit.Start] != 0) != cluster.RightToLeft) {
                    unit.Glyph = impl.GlyphOf(face, MirroredIn(rightToLeft, unit.Start, ch));
                    unit.Mirrored = MirroredIn(rightToLeft, unit.Start, ch) != ch;
                    units.push_back(std::move(unit));
                    continue;
                }
                unit.Mirrored = unit.End == unit.Start + 1 && cluster.RightToLeft && QChar::mirroredChar(ch) != ch;
                unit.Word = word;
                unit.Cluster = c;
                units.push_back(std::move(unit));
            }
        });
    // Left to right on the line: by the visual position of the cluster's first character there.
    if (visualOrder && visualOrder->size() == text.size()) {
        for (Unit& unit : units) {
            unit.Visual = (*visualOrder)[unit.Start];
            for (size_t k = unit.Start + 1; k < unit.End; ++k)
                unit.Visual = std::min(unit.Visual, (*visualOrder)[k]);
        }
        std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.Visual < b.Visual; });
    }

    const double scale = face.Em / Impl::ProbeSize;
    const GlyphCulling culling(painter, face.Em, originX, baselineY);
    GlyphLists lists(painter);
    // The faces of the last word drawn, as indexes into face.Raw.
    const Impl::ShapedWord* facesOf = nullptr;
    std::vector<int> faces;
    double x = 0;
    for (const Unit& unit : units) {
        int advance = 0;
        for (size_t k = unit.Start; k < unit.End && k < advances.size(); ++k)
            advance += advances[k];
        if (culling.Outside(x, advance)) {
            x += advance;
            continue;
        }
        // A glyph drawn as a character's mirror image stands for the mirror in the printed text,
        // as that glyph does wherever it is drawn for itself.
        const char16_t mirror = unit.Mirrored ? char16_t(QChar::mirroredChar(text[unit.Start])) : u'\0';
        const std::u16string_view characters
            = unit.Mirrored ? std::u16string_view(&mirror, 1) : text.substr(unit.Start, unit.End - unit.Start);
        // The characters a reader gets for the unit's glyphs where each glyph's own character
        // would not give them in order: the characters as typed.
        const std::u16string_view typed = text.substr(unit.Start, unit.End - unit.Start);
        // What a character of its own (one unit or a surrogate pair) stands for where the caller
        // says (it with marks of direction).
        const bool oneCharacterUnit = unit.End == unit.Start + 1
            || (unit.End == unit.Start + 2 && IsHighSurrogate(text[unit.Start]) && IsLowSurrogate(text[unit.Start + 1]));
        const std::u16string_view marked = printed && oneCharacterUnit && unit.Start < printed->size()
            ? std::u16string_view((*printed)[unit.Start])
            : std::u16string_view();
        if (!unit.Word) {
            const qsizetype first = lists.Count(unit.Glyph.Font);
            lists.Add(unit.Glyph.Font, unit.Glyph.Index, QPointF(x / face.ScaleX, 0), characters);
            if (!marked.empty())
                lists.Span(unit.Glyph.Font, first, marked);
            else if (unit.Glyph.Index == 0 || unit.Mirrored)
                lists.Span(unit.Glyph.Font, first, typed);
        } else {
            if (facesOf != unit.Word.get()) {
                facesOf = unit.Word.get();
                faces.clear();
                for (size_t f = 0; f < unit.Word->Fonts.size(); ++f)
                    faces.push_back(impl.FaceIndexOf(face, unit.Word->Fonts[f], unit.Word->Synthesis[f]));
            }
            const std::vector<Impl::ShapedGlyph>& glyphs = unit.Word->Clusters[unit.Cluster].Glyphs;
            // Controls of the reading direction shaped alone draw nothing.
            if (std::all_of(typed.begin(), typed.end(), [](char16_t c) { return IsBiDiControl(c); })) {
                x += advance;
                continue;
            }
            const std::vector<std::u16string> texts
                = lists.Record ? ClusterGlyphTexts(face, faces, glyphs, characters) : std::vector<std::u16string>();
            // The cluster's glyphs in one face stand together for its characters, unless it is
            // one glyph of one character.
            const int font = glyphs.empty() ? -1 : faces[size_t(glyphs.front().Font)];
            const bool oneFace = font >= 0 && std::all_of(glyphs.begin(), glyphs.end(), [&](const Impl::ShapedGlyph& g) {
                return faces[size_t(g.Font)] == font;
            });
            const Impl::ShapedCluster& cluster = unit.Word->Clusters[unit.Cluster];
            const bool oneCharacter = typed.size() == 1 || (typed.size() == 2 && IsHighSurrogate(typed[0]));
            const bool markedAlone = !marked.empty() && glyphs.size() == 1;
            const bool spanned = lists.Record && oneFace
                && (glyphs.size() > 1 || !oneCharacter || glyphs.front().Index == 0 || unit.Mirrored || markedAlone);
            // Accents in a text of their own, after the letter they go with (drawn before, in
            // another style): the letter's glyph stands for them where it ends here.
            if (lists.Record && !cluster.RightToLeft && !glyphs.empty()
                && std::all_of(typed.begin(), typed.end(), IsAccentMark)) {
                const QTransform& device = painter.deviceTransform();
                const double tolerance = 0.3 * face.Em * std::hypot(device.m11(), device.m12());
                if (lists.Record->AddAccentsToLastGlyph(device.map(QPointF(originX + x, baselineY)), tolerance, typed)) {
                    for (const Impl::ShapedGlyph& glyph : glyphs)
                        if (faces[size_t(glyph.Font)] >= 0)
                            lists.Add(faces[size_t(glyph.Font)], glyph.Index,
                                QPointF(x / face.ScaleX + glyph.X * scale, glyph.Y * scale), u"");
                    x += advance;
                    continue;
                }
            }
            if (!spanned) {
                // A mark drawn from another face than its letter shares no span with it, and
                // drawn apart above or below the base line it would read as a line of its own:
                // its characters go with the letter's glyph, the first that advances. A mark is
                // a glyph that advances nothing, or one that stands for accents only (a
                // fixed-pitch face gives its accents the advance of a letter, which the cluster
                // does not take).
                std::vector<std::u16string> read = texts;
                if (read.size() == glyphs.size()) {
                    auto advanceOf = [&](size_t g) {
                        const int f = faces[size_t(glyphs[g].Font)];
                        return f < 0 ? 0 : impl.Advance(face, f, glyphs[g].Index);
                    };
                    auto mark = [&](size_t g) {
                        return advanceOf(g) == 0
                            || (!read[g].empty() && std::all_of(read[g].begin(), read[g].end(), IsAccentMark));
                    };
                    size_t letter = glyphs.size();
                    for (size_t g = 0; g < glyphs.size() && letter == glyphs.size(); ++g)
                        if (!mark(g))
                            letter = g;
                    for (size_t g = 0; g < glyphs.size() && letter < glyphs.size(); ++g)
                        if (g != letter && !read[g].empty() && mark(g)) {
                            read[letter] += read[g];
                            read[g].clear();
                        }
                }
                for (size_t g = 0; g < glyphs.size(); ++g) {
                    const int glyphFont = faces[size_t(glyphs[g].Font)];
                    if (glyphFont < 0)
                        continue;
                    const qsizetype at = lists.Count(glyphFont);
                    lists.Add(glyphFont, glyphs[g].Index,
                        QPointF(x / face.ScaleX + glyphs[g].X * scale, glyphs[g].Y * scale),
                        g < read.size() ? std::u16string_view(read[g]) : std::u16string_view());
                    // The missing glyph of a character that no face draws can have no character
                    // in a text map (it stands for every such character): it stands for its
                    // characters, the marks drawn on it with them, in a span of its own, given
                    // as a right-to-left cluster gives them (see ReadsBackwards).
                    if (glyphs[g].Index == 0 && g < read.size() && !read[g].empty())
                        lists.Span(glyphFont, at,
                            ReadsBackwards(cluster.RightToLeft, read[g]) ? ReversedText(read[g]) : read[g]);
                }
                x += advance;
                continue;
            }
            // A reader places the characters of a span evenly from the first glyph's origin to
            // the end of the last glyph's advance, left to right, and reads a right-to-left run
            // from its right end: the span starts with the glyph that starts leftmost and ends
            // with the one whose advance ends rightmost, and a right-to-left cluster gives its
            // characters last to first. Where one glyph does both (a letter with its marks), it
            // stands alone for the cluster and the others for nothing of their own, so that the
            // characters fill the cluster's width and no gap reads as a blank.
            const std::u16string shown = markedAlone        ? std::u16string(marked)
                : ReadsBackwards(cluster.RightToLeft, typed) ? ReversedText(typed)
                                                             : std::u16string(typed);
            std::vector<double> start(glyphs.size()), end(glyphs.size());
            std::vector<bool> advances(glyphs.size());
            for (size_t g = 0; g < glyphs.size(); ++g) {
                const int own = impl.Advance(face, font, glyphs[g].Index);
                start[g] = glyphs[g].X * scale * face.ScaleX;
                end[g] = start[g] + own;
                advances[g] = own > 0;
            }
            const bool anyAdvances = std::find(advances.begin(), advances.end(), true) != advances.end();
            size_t first = glyphs.size(), last = glyphs.size();
            for (size_t g = 0; g < glyphs.size(); ++g) {
                if (anyAdvances && !advances[g])
                    continue;
                if (first == glyphs.size() || start[g] < start[first])
                    first = g;
                if (last == glyphs.size() || end[g] > end[last] || (end[g] == end[last] && g != first))
                    last = g;
            }
            // A mark set at or past the end of the advances ends the span. Drawn apart for no text,
            // above or below the base line, it would part the word in the reader, which joins the
            // parts again only where they touch: an emboldened letter, wider on the line than its
            // glyph's advance in the file, leaves a gap there that reads as a blank.
            for (size_t g = 0; g < glyphs.size(); ++g)
                if (!advances[g] && g != first && last < glyphs.size() && end[g] >= end[last])
                    last = g;
            std::vector<size_t> order;
            order.push_back(first);
            for (size_t g = 0; g < glyphs.size(); ++g)
                if (g != first && g != last)
                    order.push_back(g);
            if (last != first)
                order.push_back(last);
            const bool alone = last == first && glyphs.size() > 1;
            const qsizetype spanStart = lists.Count(font);
            for (const size_t g : order) {
                const qsizetype at = lists.Count(font);
                lists.Add(font, glyphs[g].Index, QPointF(x / face.ScaleX + glyphs[g].X * scale, glyphs[g].Y * scale),
                    g < texts.size() ? std::u16string_view(texts[g]) : std::u16string_view());
                if (alone)
                    lists.Span(font, at, g == first ? std::u16string_view(shown) : std::u16string_view());
            }
            if (!alone)
                lists.Span(font, spanStart, shown);
        }
        x += advance;
    }
    lists.Draw(painter, face, originX, baselineY);
}

// ---------------------------------------------------------------------------------------------
// Fixed metrics

int FixedFontMetrics::CellHeight(const TFont& font)
{
    return font.Height == 0 ? 16 : std::abs(font.Height);
}

int FixedFontMetrics::CharWidth(const TFont& font) const
{
    if (font.Width > 0)
        return font.Width;
    if (m_charWidth > 0)
        return m_charWidth;
    return std::max(1, (CellHeight(font) + 1) / 2);
}

TTextMetric FixedFontMetrics::GetTextMetrics(const TFont& font)
{
    TTextMetric tm;
    int h = CellHeight(font);
    tm.tmHeight = h;
    tm.tmDescent = h / 5;
    tm.tmAscent = h - tm.tmDescent;
    tm.tmAveCharWidth = CharWidth(font);
    tm.tmMaxCharWidth = CharWidth(font);
    tm.tmWeight = font.Weight();
    tm.tmItalic = font.IsItalic() ? 1 : 0;
    tm.tmUnderlined = (font.Style & fsUnderline) ? 1 : 0;
    tm.tmStruckOut = (font.Style & fsStrikeOut) ? 1 : 0;
    tm.tmPitchAndFamily = 2 | 4; // fixed pitch, vector, TrueType
    tm.tmCharSet = std::uint8_t(font.Charset == DEFAULT_CHARSET ? EASTEUROPE_CHARSET : font.Charset);
    return tm;
}

bool FixedFontMetrics::GetOutlineTextMetrics(const TFont& font, TOutlineTextMetric& result)
{
    TOutlineTextMetric otm;
    otm.otmTextMetrics = GetTextMetrics(font);
    const TTextMetric& tm = otm.otmTextMetrics;
    int h = tm.tmHeight;
    otm.otmEMSquare = 2048;
    otm.otmAscent = tm.tmAscent;
    otm.otmDescent = -tm.tmDescent;
    otm.otmMacAscent = tm.tmAscent;
    otm.otmMacDescent = -tm.tmDescent;
    otm.otmsXHeight = h / 2;
    otm.otmsCapEmHeight = tm.tmAscent;
    otm.otmrcFontBox = TRect{0, tm.tmAscent, tm.tmAveCharWidth, -tm.tmDescent};
    int scriptSize = (2 * h + 1) / 3;
    otm.otmptSubscriptSize = TPoint{(2 * tm.tmAveCharWidth + 1) / 3, scriptSize};
    otm.otmptSubscriptOffset = TPoint{0, tm.tmDescent};
    otm.otmptSuperscriptSize = otm.otmptSubscriptSize;
    otm.otmptSuperscriptOffset = TPoint{0, h / 3};
    otm.otmsUnderscoreSize = std::max(1, h / 16);
    otm.otmsUnderscorePosition = -std::max(1, tm.tmDescent / 2);
    otm.otmsStrikeoutSize = otm.otmsUnderscoreSize;
    otm.otmsStrikeoutPosition = h / 4;
    result = otm;
    return true;
}

void FixedFontMetrics::GetCharAdvances(const TFont& font, std::u16string_view text, int* advances)
{
    int width = CharWidth(font);
    for (size_t i = 0; i < text.size(); ++i)
        advances[i] = (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])) ? 0 : width;
}

void FixedFontMetrics::GetGlyphIndices(const TFont&, std::u16string_view text, std::uint32_t* glyphs)
{
    for (size_t i = 0; i < text.size(); ++i)
        glyphs[i] = text[i];
}

void FixedFontMetrics::GetGlyphAdvances(const TFont& font, const std::uint32_t*, int count, int* advances)
{
    std::fill(advances, advances + std::max(count, 0), CharWidth(font));
}

bool FixedFontMetrics::PlacesInOneDirection(const TFont&, std::u16string_view text, bool, bool& reversed)
{
    // The placement keeps the logical order; a character of the right-to-left class still reads
    // right to left by its class.
    reversed = false;
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char16_t c) { return ClassOf(c) == GCPCLASS_HEBREW; });
}

bool FixedFontMetrics::GetCharacterPlacement(const TFont& font, std::u16string_view text, int maxExtent, unsigned flags,
    bool, int charExtra, TCharacterPlacement& result)
{
    if (text.empty())
        return false;
    const size_t n = text.size();
    std::vector<int> advances(n);
    GetCharAdvances(font, text, advances.data());
    for (int& a : advances)
        a += charExtra;
    result = TCharacterPlacement{};
    result.Order.resize(n);
    result.Dx = advances;
    result.CaretPos.resize(n);
    result.Class.resize(n);
    result.Glyphs.assign(text.begin(), text.end());
    int x = 0;
    for (size_t i = 0; i < n; ++i) {
        result.Order[i] = unsigned(i);
        result.CaretPos[i] = x;
        result.Class[i] = ClassOf(text[i]);
        x += advances[i];
    }
    result.MaxFit = FitOf(advances, (flags & GCP_MAXEXTENT) ? maxExtent : -1);
    result.Size = TSize{x, GetTextMetrics(font).tmHeight};
    return true;
}

}
