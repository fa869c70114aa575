// The characters that the glyphs of a printed PDF file stand for: what the glyph drawing records
// while a job prints to a PDF file, and the text maps of the file's fonts made from it.
#pragma once

#include <QList>
#include <QPointF>
#include <QRawFont>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QPaintDevice;

namespace qv {

// The glyph runs drawn on one paint device, in drawing order, each glyph with the characters of
// the text it was drawn for (empty when the drawing had glyph indexes only).
class PdfGlyphRecord {
public:
    // Glyphs First .. First + Count - 1 of a run, which stand together for Text: the glyphs of
    // a cluster that a reader would not read back in its order from the characters of each (a
    // vowel sign drawn before its letter, a mark, a ligature, a bracket drawn as its mirror, a
    // missing glyph). An empty text: glyphs that stand for nothing of their own (the marks of a
    // letter whose glyph stands for the letter with them).
    struct Span {
        size_t First = 0, Count = 0;
        std::u16string Text;
    };
    struct Run {
        QRawFont Font;
        std::vector<std::uint32_t> Glyphs;
        std::vector<std::u16string> Texts; // one a glyph
        // False for glyphs drawn by index, whose characters the drawing did not know.
        bool CharactersKnown = true;
        std::vector<Span> Spans; // in order, apart
    };

    // The record that glyphs drawn on `device` go to; nullptr when none is kept for it (the
    // drawing then records nothing).
    static PdfGlyphRecord* Of(const QPaintDevice* device);

    // A run drawn as one piece (one glyph run of a painter); `texts` has one entry a glyph, empty
    // for a glyph that stands for no character of its own (one of several glyphs of a cluster);
    // `spans` the groups of its glyphs that stand together for their text (those that overlap
    // another or reach past the run are left out). A text's letters with combining accents are
    // kept as the letters of one character where there are such.
    void Add(const QRawFont& font, const QList<quint32>& glyphs, std::vector<std::u16string> texts,
        bool charactersKnown, std::vector<Span> spans = {});
    const std::vector<Run>& Runs() const { return m_runs; }

    // Glyph `glyph` of run `run` was drawn last of those that stand for characters, its advance
    // ending at `end` on the device.
    void NoteLastGlyph(size_t run, size_t glyph, QPointF end);
    // Accents drawn in a text of their own after a letter of another text (another style) go with
    // that letter's characters, as the marks of a letter in one text do: where the glyph drawn
    // last ends within `tolerance` of `start` (both on the device) and stands for a letter, its
    // characters take the accents, and true is returned (their own glyphs then stand for
    // nothing). A reader would otherwise take accents drawn back over the letter for a line of
    // their own, or set after the letter, over the blank after it, for the blank.
    bool AddAccentsToLastGlyph(QPointF start, double tolerance, std::u16string_view accents);

private:
    std::vector<Run> m_runs;
    struct LastGlyph {
        size_t Run = 0, Glyph = 0;
        QPointF End;
        bool Known = false;
    } m_last;
};

// While it lives, the glyphs drawn on `device` are recorded in `record`.
class ScopedPdfGlyphRecord {
public:
    ScopedPdfGlyphRecord(const QPaintDevice& device, PdfGlyphRecord& record);
    ~ScopedPdfGlyphRecord();
    ScopedPdfGlyphRecord(const ScopedPdfGlyphRecord&) = delete;
    ScopedPdfGlyphRecord& operator=(const ScopedPdfGlyphRecord&) = delete;

private:
    const QPaintDevice* m_device;
};

// Qt's PDF writer gives each glyph of a font the character whose code maps to that glyph in the
// font, the lowest such code of the Basic Multilingual Plane: a CJK ideograph shared with a
// Kangxi radical reads as the radical, an Arabic letter in its joining form as a presentation
// form, a glyph of a character above the plane (an emoji) as nothing. Returns `pdf` (a file as
// that writer writes it, drawn while `record` was kept) with an update appended that replaces
// the text map of every font by one made from the characters each glyph was drawn for, and
// encloses each span of glyphs in marked content that gives its text (/ActualText), so that a
// reader gets the characters of a cluster in their order whatever order its glyphs are drawn
// in. Glyphs drawn with indexes only read as the character of the font that maps to the glyph
// and has no decomposition of its own. `pdf` itself when its drawing does not tell which glyph
// each code of a font is (a file of another writer, glyphs drawn by other means that cannot be
// told apart).
std::string WithGlyphTexts(std::string_view pdf, const PdfGlyphRecord& record);

}
