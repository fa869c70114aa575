// The text of printed PDF files: the record of what each drawn glyph stands for, the pairing of
// the file's text drawing with it, and the update that gives the file's fonts text maps made from
// the record.
#include "platform/PdfText.h"

#include "platform/PdfContent.h"
#include "platform/PdfFile.h"
#include "platform/PdfTextMap.h"

#include <QPaintDevice>
#include <QString>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace qv {

// ---- The record ------------------------------------------------------------------------------

namespace {

std::mutex PdfRecordsMutex;
// The devices whose glyphs are recorded (a print job or two at a time).
std::vector<std::pair<const QPaintDevice*, PdfGlyphRecord*>> PdfRecords;
std::atomic<int> PdfRecordCount {0};

// A letter with its combining accents (U+0300..U+036F and the like) as the letter of one
// character where there is one: a reader who places each character of a glyph's text on the page
// by its direction takes an accent, which has none of its own, for a character of the
// right-to-left text around a Latin word, or for one of a line of its own, and so parts it from
// its letter. Other scripts' marks, and accents that compose with no letter, stay as they are.
std::u16string ComposedAccents(std::u16string text)
{
    const bool accented = std::any_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= 0x0300 && c < 0x0370) || (c >= 0x1AB0 && c < 0x1B00) || (c >= 0x1DC0 && c < 0x1E00)
            || (c >= 0x20D0 && c < 0x2100) || (c >= 0xFE20 && c < 0xFE30);
    });
    if (!accented)
        return text;
    return QString::fromStdU16String(text).normalized(QString::NormalizationForm_C).toStdU16String();
}

}

PdfGlyphRecord* PdfGlyphRecord::Of(const QPaintDevice* device)
{
    // Drawing on the screen asks this for every piece of text: without a job it costs a load.
    if (!device || PdfRecordCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard lock(PdfRecordsMutex);
    for (const auto& [recorded, record] : PdfRecords)
        if (recorded == device)
            return record;
    return nullptr;
}

void PdfGlyphRecord::Add(const QRawFont& font, const QList<quint32>& glyphs, std::vector<std::u16string> texts,
    bool charactersKnown, std::vector<Span> spans)
{
    Run run;
    run.Font = font;
    run.Glyphs.assign(glyphs.begin(), glyphs.end());
    texts.resize(run.Glyphs.size());
    for (std::u16string& text : texts)
        text = ComposedAccents(std::move(text));
    run.Texts = std::move(texts);
    run.CharactersKnown = charactersKnown;
    size_t end = 0;
    for (Span& span : spans)
        if (span.First >= end && span.Count > 0 && span.First + span.Count <= run.Glyphs.size()) {
            end = span.First + span.Count;
            span.Text = ComposedAccents(std::move(span.Text));
            run.Spans.push_back(std::move(span));
        }
    m_runs.push_back(std::move(run));
}

void PdfGlyphRecord::NoteLastGlyph(size_t run, size_t glyph, QPointF end)
{
    m_last = LastGlyph {run, glyph, end, true};
}

bool PdfGlyphRecord::AddAccentsToLastGlyph(QPointF start, double tolerance, std::u16string_view accents)
{
    if (!m_last.Known || m_last.Run >= m_runs.size() || accents.empty())
        return false;
    if (std::abs(start.x() - m_last.End.x()) > tolerance || std::abs(start.y() - m_last.End.y()) > tolerance)
        return false;
    Run& run = m_runs[m_last.Run];
    if (m_last.Glyph >= run.Texts.size())
        return false;
    auto letter = [](const std::u16string& text) { return !text.empty() && QChar::isLetter(text.back()); };
    for (Span& span : run.Spans)
        if (m_last.Glyph >= span.First && m_last.Glyph < span.First + span.Count) {
            if (m_last.Glyph + 1 != span.First + span.Count || !letter(span.Text))
                return false;
            span.Text = ComposedAccents(span.Text + std::u16string(accents));
            return true;
        }
    std::u16string& text = run.Texts[m_last.Glyph];
    if (!letter(text))
        return false;
    text = ComposedAccents(text + std::u16string(accents));
    return true;
}

ScopedPdfGlyphRecord::ScopedPdfGlyphRecord(const QPaintDevice& device, PdfGlyphRecord& record)
    : m_device(&device)
{
    std::lock_guard lock(PdfRecordsMutex);
    PdfRecords.emplace_back(m_device, &record);
    PdfRecordCount.fetch_add(1, std::memory_order_release);
}

ScopedPdfGlyphRecord::~ScopedPdfGlyphRecord()
{
    std::lock_guard lock(PdfRecordsMutex);
    const auto at = std::find_if(PdfRecords.begin(), PdfRecords.end(),
        [this](const auto& entry) { return entry.first == m_device; });
    if (at != PdfRecords.end()) {
        PdfRecords.erase(at);
        PdfRecordCount.fetch_sub(1, std::memory_order_release);
    }
}

// ---- Pairing the pieces of the file with the runs drawn ---------------------------------------

namespace {

// What is known of one code of a font from the glyph runs drawn with it.
struct PdfCodeOrigin {
    std::uint32_t Glyph = 0;
    std::u16string Text;
    bool CharactersKnown = false;
    // Text comes from a drawing of the glyph for characters of its own, outside any span.
    bool OwnText = false;
};

struct PdfFontOrigin {
    QRawFont Font;
    std::map<std::uint16_t, PdfCodeOrigin> Codes;
    std::map<std::uint32_t, std::uint16_t> CodeOfGlyph;
};

// Whether the piece can be the drawing of the run, given what earlier pairs settled: the same
// number of codes, and each code the glyph it stood for before (and each glyph its code).
bool PieceMatchesRun(const PdfTextPiece& piece, const PdfGlyphRecord::Run& run, const std::map<int, PdfFontOrigin>& fonts)
{
    if (piece.Codes.size() != run.Glyphs.size() || piece.Codes.empty())
        return false;
    std::map<std::pair<int, std::uint16_t>, std::uint32_t> glyphOfCode;
    std::map<std::pair<int, std::uint32_t>, std::uint16_t> codeOfGlyph;
    for (size_t i = 0; i < piece.Codes.size(); ++i) {
        const auto [font, code] = piece.Codes[i];
        if (font < 0)
            return false;
        const std::uint32_t glyph = run.Glyphs[i];
        if (const auto known = fonts.find(font); known != fonts.end()) {
            if (const auto c = known->second.Codes.find(code); c != known->second.Codes.end() && c->second.Glyph != glyph)
                return false;
            if (const auto g = known->second.CodeOfGlyph.find(glyph); g != known->second.CodeOfGlyph.end() && g->second != code)
                return false;
        }
        if (const auto [at, added] = glyphOfCode.emplace(std::pair(font, code), glyph); !added && at->second != glyph)
            return false;
        if (const auto [at, added] = codeOfGlyph.emplace(std::pair(font, glyph), code); !added && at->second != code)
            return false;
    }
    return true;
}

// Which glyphs of a run lie inside one of its spans.
std::vector<bool> InSpans(const PdfGlyphRecord::Run& run)
{
    std::vector<bool> inside(run.Glyphs.size());
    for (const PdfGlyphRecord::Span& span : run.Spans)
        for (size_t k = span.First; k < span.First + span.Count && k < inside.size(); ++k)
            inside[k] = true;
    return inside;
}

void TakePair(const PdfTextPiece& piece, const PdfGlyphRecord::Run& run, std::map<int, PdfFontOrigin>& fonts)
{
    const std::vector<bool> inside = InSpans(run);
    for (size_t i = 0; i < piece.Codes.size(); ++i) {
        const auto [font, code] = piece.Codes[i];
        PdfFontOrigin& origin = fonts[font];
        if (!origin.Font.isValid())
            origin.Font = run.Font;
        PdfCodeOrigin& entry = origin.Codes[code];
        entry.Glyph = run.Glyphs[i];
        origin.CodeOfGlyph[entry.Glyph] = code;
        // The text map keeps the characters of the glyph's first drawing for characters of its
        // own; a glyph inside a span (part of a cluster whose characters the span gives) only
        // until one comes. Glyphs drawn by index wait for a guess.
        if (!run.CharactersKnown)
            continue;
        const bool own = !inside[i] && IsWholeText(run.Texts[i]);
        if (!entry.CharactersKnown || (own && !entry.OwnText) || (!entry.OwnText && entry.Text.empty())) {
            entry.CharactersKnown = true;
            entry.Text = run.Texts[i];
            entry.OwnText = own;
        }
    }
}

// Marked content that gives `text` as the text of what it encloses.
std::string ActualText(const std::u16string& text)
{
    std::string marked = text.empty() ? "/Span<</ActualText<" : "/Span<</ActualText<FEFF";
    for (const char16_t unit : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", unsigned(unit));
        marked += hex;
    }
    return marked + ">>>BDC ";
}

std::string WithGlyphTextsOrThrow(std::string_view pdf, const PdfGlyphRecord& record)
{
    const std::vector<PdfGlyphRecord::Run>& runs = record.Runs();
    if (runs.empty())
        return std::string(pdf);
    PdfFile file(pdf);
    const PdfValue* root = file.Trailer().Find("Root");
    if (!root)
        throw PdfUnreadable {};
    const PdfValue catalog = file.Resolve(*root);
    const PdfValue* pageTree = catalog.Find("Pages");
    if (!pageTree)
        throw PdfUnreadable {};
    std::vector<std::pair<PdfValue, PdfValue>> pages;
    CollectPages(file, *pageTree, PdfValue {}, 0, pages);

    // The text drawing of every page, in order, and the content streams it is in.
    std::vector<PdfTextPiece> pieces;
    struct Content {
        PdfValue Reference;
        std::string Data;
        // Marked content to insert: at an offset, EMC (0) before BDC (1), and the operators.
        std::vector<std::tuple<size_t, int, std::string>> Inserts;
    };
    std::vector<Content> contents;
    for (const auto& [page, resources] : pages) {
        std::map<std::string, int> fonts;
        if (const PdfValue* fontList = resources.Find("Font")) {
            const PdfValue list = file.Resolve(*fontList);
            for (const auto& [name, font] : list.Entries)
                if (font.Type == PdfValue::Kind::Reference)
                    fonts[name] = font.RefNumber;
        }
        const PdfValue* parts = page.Find("Contents");
        if (!parts)
            continue;
        for (const PdfValue& part : parts->Type == PdfValue::Kind::Array ? parts->Items : std::vector<PdfValue> {*parts}) {
            // A stream that two pages share would be written twice.
            for (const Content& content : contents)
                if (content.Reference.RefNumber == part.RefNumber)
                    throw PdfUnreadable {};
            contents.push_back(Content {part, file.StreamData(part), {}});
            ReadTextPieces(contents.back().Data, contents.size() - 1, fonts, pieces);
        }
    }

    // Pieces and runs follow each other in the same order. A piece of no run (text drawn by other
    // means) is passed over, and so is a run of no piece (text wholly clipped away); a run is
    // taken for a piece only when the codes and glyphs of both agree with every pair before.
    std::map<int, PdfFontOrigin> fonts;
    std::vector<std::pair<size_t, size_t>> pairs; // piece, run
    size_t run = 0;
    constexpr size_t lookAhead = 8;
    for (size_t piece = 0; piece < pieces.size() && run < runs.size();) {
        if (PieceMatchesRun(pieces[piece], runs[run], fonts)) {
            TakePair(pieces[piece], runs[run], fonts);
            pairs.emplace_back(piece, run);
            ++piece;
            ++run;
            continue;
        }
        size_t skip = 1;
        while (skip <= lookAhead && run + skip < runs.size() && !PieceMatchesRun(pieces[piece], runs[run + skip], fonts))
            ++skip;
        if (skip <= lookAhead && run + skip < runs.size())
            run += skip;
        else
            ++piece;
    }
    if (fonts.empty())
        return std::string(pdf);

    // Glyphs drawn by index only: the characters their faces map to them.
    for (auto& [number, origin] : fonts) {
        std::set<std::uint32_t> unknown;
        for (const auto& [code, entry] : origin.Codes)
            if (!entry.CharactersKnown && entry.Glyph != 0)
                unknown.insert(entry.Glyph);
        if (unknown.empty())
            continue;
        const std::map<std::uint32_t, std::u16string> guessed = CharactersOfGlyphs(origin.Font, unknown);
        for (auto& [code, entry] : origin.Codes)
            if (!entry.CharactersKnown)
                if (const auto at = guessed.find(entry.Glyph); at != guessed.end())
                    entry.Text = at->second;
    }

    // The new text map of each font: the writer's own entries, checked against the glyphs, with
    // the characters drawn in place of its guesses.
    std::vector<std::pair<PdfValue, std::string>> replaced;
    std::map<int, PdfTextMap> maps; // the text each code reads as
    std::set<int> compressed; // objects of `replaced` whose data is compressed
    for (const auto& [number, origin] : fonts) {
        PdfValue reference;
        reference.Type = PdfValue::Kind::Reference;
        reference.RefNumber = number;
        const PdfValue font = file.Resolve(reference);
        const PdfValue* toUnicode = font.Find("ToUnicode");
        const PdfValue* encoding = font.Find("Encoding");
        if (!font.Find("Subtype") || !font.Find("Subtype")->IsName("Type0") || !encoding
            || !encoding->IsName("Identity-H") || !toUnicode || toUnicode->Type != PdfValue::Kind::Reference)
            throw PdfUnreadable {};
        PdfTextMap map = ReadTextMap(file.StreamData(*toUnicode));
        const PdfTextMap written = map;
        for (const auto& [code, entry] : origin.Codes) {
            // The notdef glyph stands for whatever no face had: no character of its own.
            if (entry.Glyph == 0)
                continue;
            // The writer's character for the code is one that the face maps to the glyph; when
            // it is not, the pieces and runs were paired wrongly, and the file stays as it is.
            if (const auto theirs = map.find(code); theirs != map.end() && !theirs->second.empty()) {
                const QString text = QString::fromStdU16String(theirs->second);
                const QList<uint> points = text.toUcs4();
                if (points.size() == 1 && points[0] >= 0x20 && PdfGlyphOf(origin.Font, points[0]) != entry.Glyph)
                    throw PdfUnreadable {};
            }
            if (IsWholeText(entry.Text))
                map[code] = entry.Text;
            else if (entry.CharactersKnown)
                map.erase(code); // a glyph of a cluster whose characters its other glyphs stand for
        }
        if (map != written)
            replaced.emplace_back(*toUnicode, WriteTextMap(map));
        maps[number] = std::move(map);
    }
    // Marked content around each span of glyphs, and around each glyph outside the spans that
    // was drawn for other characters than its font's text map gives it (a cluster's glyph drawn
    // alone, a bracket drawn as its mirror): each drawing reads as what it was drawn for.
    for (const auto& [piece, which] : pairs) {
        const std::vector<PdfCodePlace>& places = pieces[piece].Places;
        const PdfGlyphRecord::Run& drawn = runs[which];
        auto enclose = [&](size_t from, size_t count, const std::u16string& text) {
            const PdfCodePlace& first = places[from];
            const PdfCodePlace& last = places[from + count - 1];
            for (size_t k = from; k < from + count; ++k)
                if (!places[k].Alone || places[k].Stream != first.Stream || (k > from && places[k].Start < places[k - 1].End))
                    return;
            Content& content = contents[first.Stream];
            content.Inserts.emplace_back(first.Start, 1, ActualText(text));
            content.Inserts.emplace_back(last.End, 0, " EMC");
        };
        for (const PdfGlyphRecord::Span& span : drawn.Spans)
            enclose(span.First, span.Count, span.Text);
        if (!drawn.CharactersKnown)
            continue;
        const std::vector<bool> inside = InSpans(drawn);
        for (size_t i = 0; i < drawn.Glyphs.size(); ++i) {
            if (inside[i] || drawn.Glyphs[i] == 0)
                continue;
            const auto [font, code] = pieces[piece].Codes[i];
            const auto map = maps.find(font);
            if (map == maps.end())
                continue;
            const auto read = map->second.find(code);
            const std::u16string& reads = read != map->second.end() ? read->second : std::u16string();
            if (reads != drawn.Texts[i] && (IsWholeText(drawn.Texts[i]) || drawn.Texts[i].empty()))
                enclose(i, 1, drawn.Texts[i]);
        }
    }
    // The content streams with their marked content, under the numbers of the old ones.
    for (Content& content : contents) {
        if (content.Inserts.empty() || content.Reference.Type != PdfValue::Kind::Reference)
            continue;
        std::stable_sort(content.Inserts.begin(), content.Inserts.end(),
            [](const auto& a, const auto& b) { return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b)); });
        std::string data;
        size_t at = 0;
        for (const auto& [offset, order, text] : content.Inserts) {
            if (offset < at || offset > content.Data.size())
                throw PdfUnreadable {};
            data.append(content.Data, at, offset - at);
            data += text;
            at = offset;
        }
        data.append(content.Data, at);
        replaced.emplace_back(content.Reference, PdfDeflate(data));
        compressed.insert(content.Reference.RefNumber);
    }
    if (replaced.empty())
        return std::string(pdf);

    // The update: the new maps under the numbers of the old ones, their cross-reference section
    // and a trailer that goes back to the file's own.
    std::string out(pdf);
    if (out.back() != '\n')
        out += '\n';
    std::vector<std::pair<const PdfValue*, size_t>> offsets;
    for (const auto& [reference, map] : replaced) {
        offsets.emplace_back(&reference, out.size());
        out += std::to_string(reference.RefNumber) + " " + std::to_string(reference.RefGeneration) + " obj\n";
        out += "<< /Length " + std::to_string(map.size())
            + (compressed.count(reference.RefNumber) ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + map
            + "\nendstream\nendobj\n";
    }
    std::sort(offsets.begin(), offsets.end(),
        [](const auto& a, const auto& b) { return a.first->RefNumber < b.first->RefNumber; });
    const size_t xref = out.size();
    out += "xref\n";
    int size = 0;
    for (const auto& [reference, offset] : offsets) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%d 1\n%010zu %05d n\r\n", reference->RefNumber, offset,
            reference->RefGeneration);
        out += entry;
        size = std::max(size, reference->RefNumber + 1);
    }
    const PdfValue& trailer = file.Trailer();
    if (const PdfValue* own = trailer.Find("Size"); own && own->Type == PdfValue::Kind::Number)
        size = std::max(size, int(own->Number));
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + WriteValue(*root);
    if (const PdfValue* info = trailer.Find("Info"))
        out += " /Info " + WriteValue(*info);
    if (const PdfValue* id = trailer.Find("ID"))
        out += " /ID " + WriteValue(*id);
    out += " /Prev " + std::to_string(file.StartXref()) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}

std::string WithGlyphTexts(std::string_view pdf, const PdfGlyphRecord& record)
{
    try {
        return WithGlyphTextsOrThrow(pdf, record);
    } catch (const PdfUnreadable&) {
        return std::string(pdf);
    }
}

}