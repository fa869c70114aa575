// Fuzz target for text measured and drawn with the real fonts and their fallback faces: any
// Unicode (every plane, combining sequences, right-to-left text, joiners, lone surrogates) in
// several faces, heights and styles, measured (text metrics, extents, what fits a width, the
// placement of right-to-left text, glyph indexes) and drawn on an image, into a recorded picture
// and its EMF, and laid out and painted as a paragraph of a document.
//
// Input: byte 0 the face (bits 0-3) and the style (bit 4 bold, 5 italic, 6 underlined and struck
// out, 7 a set character width); byte 1 the height (an index into Heights); byte 2 switches
// (bit 0 right-to-left reading, 1 code points, 2 glyph indexes, 3 turned text, 4 extra space
// after every character, 5 the document, 6 the picture); then the text, as UTF-16 units
// (little-endian) or, with bit 1, as code points of three bytes each taken modulo 0x110000
// (surrogates among them stay lone units).
//
// Promises: widths add up (an extent is the sum of its advances), what fits a width is the
// longest prefix within it, a placement orders every character once and is as wide as the
// characters, a character's own glyph is as wide as the character (in text that is not
// shaped) and a run of glyph indexes
// as wide as their advances (none negative), text clipped to a rectangle paints nothing outside
// it, and the EMF of a recorded picture passes its own reader's checks.
#include "FuzzApplication.h"
#include "platform/Canvas.h"
#include "platform/FontMetrics.h"
#include "platform/Metafile.h"
#include "platform/MetafileCanvas.h"
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVUni.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"

#include <QImage>
#include <QPicture>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

const char* const Faces[16] = {"Arial", "Times New Roman", "Courier New", "Tahoma", "MS Sans Serif", "Symbol",
    "Wingdings", "Helvetica", "Noto Sans CJK JP", "DejaVu Sans", "No Such Face", "", "Courier",
    "Liberation Sans Narrow", "Standard Symbols PS", "Z003"};

// Character heights (negative) and cell heights (positive) of fonts, sizes of pages included.
const int Heights[16] = {-13, -1, -7, -11, -16, -24, -48, -300, 0, 1, 12, 20, 2000, -20000, INT_MAX, INT_MIN};

// Stops the run, naming the broken promise.
void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "text fault: %s\n", what);
    __builtin_trap();
}

std::u16string ReadText(const std::uint8_t* data, std::size_t size, bool codePoints)
{
    std::u16string text;
    if (!codePoints) {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        return text;
    }
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        const char32_t c = (data[i] | (data[i + 1] << 8) | (char32_t(data[i + 2]) << 16)) % 0x110000;
        if (c > 0xFFFF) {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
    }
    return text;
}

// The measures of the canvas's font: extents as sums of advances, fits, placements and glyphs.
void Measure(qv::Canvas& canvas, std::u16string_view text, unsigned switches)
{
    qv::FontMetrics& metrics = canvas.Metrics();
    const qv::TFont& font = canvas.Font();
    const qv::TTextMetric tm = canvas.GetTextMetrics();
    Require(tm.tmHeight >= 0 && tm.tmAscent >= 0 && tm.tmDescent >= 0, "negative text metrics");
    qv::TOutlineTextMetric otm;
    canvas.GetOutlineTextMetrics(otm);

    const std::size_t n = text.size();
    std::vector<int> advances(n);
    metrics.GetCharAdvances(font, text, advances.data());
    for (int a : advances)
        Require(a >= 0, "negative advance");
    const int extra = canvas.GetTextCharacterExtra();
    long long sum = std::accumulate(advances.begin(), advances.end(), 0LL) + static_cast<long long>(extra) * n;
    const qv::TSize extent = canvas.TextExtentW(text);
    // A symbol face's characters are measured as the Unicode characters they stand for.
    if (qv::SymbolFaceOf(font.Name) == qv::SymbolFace::None)
        Require(extent.cx == sum, "extent is not the sum of the advances");
    sum = extent.cx;

    // What fits a width: the longest prefix whose extent stays within it.
    if (n > 0) {
        std::vector<int> extents(n);
        int fit = -1;
        const int maxExtent = static_cast<int>(sum / 2);
        canvas.GetTextExtentExPointW(text, maxExtent, &fit, extents.data());
        Require(fit >= 0 && static_cast<std::size_t>(fit) <= n, "fit out of range");
        Require(extents[n - 1] == extent.cx, "last extent is not the whole");
        if (extra >= 0) {
            Require(fit == 0 || extents[static_cast<std::size_t>(fit) - 1] <= maxExtent, "a fitting prefix is too wide");
            Require(static_cast<std::size_t>(fit) == n || extents[static_cast<std::size_t>(fit)] > maxExtent,
                "a prefix that fits is left out");
        }
    }

    // Placement in visual order: every character once, as wide as all of them.
    qv::TCharacterPlacement placement;
    const unsigned flags = qv::GCP_REORDER | qv::GCP_GLYPHSHAPE | qv::GCP_DIACRITIC | qv::GCP_MAXEXTENT;
    if (metrics.GetCharacterPlacement(font, text, static_cast<int>(sum / 3), flags, switches & 1, extra, placement)) {
        Require(placement.Order.size() == n && placement.Dx.size() == n && placement.CaretPos.size() == n
                && placement.Class.size() == n && placement.Glyphs.size() == n,
            "placement of the wrong length");
        std::vector<bool> seen(n);
        for (unsigned v : placement.Order) {
            Require(v < n && !seen[v], "placement order is no permutation");
            seen[v] = true;
        }
        Require(std::accumulate(placement.Dx.begin(), placement.Dx.end(), 0LL) == placement.Size.cx,
            "placement is not as wide as its characters");
        Require(placement.MaxFit >= 0 && static_cast<std::size_t>(placement.MaxFit) <= n, "placement fit out of range");
    } else {
        Require(n == 0, "placement failed");
    }

    // Glyphs: a character the face draws with a glyph of its own is as wide as that glyph,
    // unless the text is shaped, where a cluster's glyphs advance from its first character.
    std::vector<std::uint32_t> glyphs(n);
    metrics.GetGlyphIndices(font, text, glyphs.data());
    std::vector<int> glyphAdvances(n);
    metrics.GetGlyphAdvances(font, glyphs.data(), static_cast<int>(n), glyphAdvances.data());
    const bool shaped = qv::IsShapedText(text);
    for (std::size_t i = 0; i < n; ++i) {
        Require(glyphAdvances[i] >= 0, "negative glyph advance");
        Require(shaped || glyphs[i] == 0 || glyphAdvances[i] == advances[i], "a glyph is not as wide as its character");
    }
    // The units themselves as glyph indexes, as ETO_GLYPH_INDEX text hands them: drawn, they
    // move the pen by their advances and the character extra.
    std::vector<std::uint32_t> units(text.begin(), text.end());
    metrics.GetGlyphAdvances(font, units.data(), static_cast<int>(n), glyphAdvances.data());
    long long run = 0;
    for (int a : glyphAdvances) {
        Require(a >= 0, "negative glyph advance");
        run += a + extra;
    }
    std::unique_ptr<qv::RecordingCanvas> recorder = qv::CreateCompatibleCanvas(canvas);
    recorder->Font().Escapement = 0;
    recorder->SetTextAlign(qv::TA_UPDATECP);
    recorder->MoveTo(0, 0);
    recorder->ExtTextOutW(0, 0, qv::ETO_GLYPH_INDEX, nullptr, text);
    Require(recorder->PenPos().X == run, "a run of glyphs is not as wide as their advances");
}

// The rectangle that ExtTextOutW fills and clips the text to.
const qv::TRect ClipRect{10, 20, 150, 60};

// Draws the text as ExtTextOutW, its rectangle filled and the text clipped to it.
void DrawClipped(qv::Canvas& canvas, std::u16string_view text, unsigned switches)
{
    const unsigned options = qv::ETO_OPAQUE | qv::ETO_CLIPPED | ((switches & 1) ? qv::ETO_RTLREADING : 0)
        | ((switches & 4) ? qv::ETO_GLYPH_INDEX : 0);
    canvas.ExtTextOutW(12, 24, options, &ClipRect, text);
}

// Draws the text as TextOutW from its top-left corner and from its base line, and clipped.
void Draw(qv::Canvas& canvas, std::u16string_view text, unsigned switches)
{
    canvas.SetTextAlign((switches & 1) ? qv::TA_RTLREADING : 0);
    canvas.TextOutW(4, 4, text);
    DrawClipped(canvas, text, switches);
    canvas.SetTextAlign(qv::TA_BASELINE);
    canvas.TextOutW(-5, 70, text);
}

// A paragraph of the text in the font's face and style, formatted at a narrow width and painted.
void LayOut(qv::Canvas& canvas, std::u16string_view text, unsigned switches)
{
    auto style = MakeLayoutStyleSheet(1, 1);
    TFontInfo& font = style->TextStyles()[0];
    font.FontName = canvas.Font().Name;
    font.Size = static_cast<int>(std::min<long long>(std::llabs(canvas.Font().Height) * 3 / 4, INT_MAX));
    font.Style = canvas.Font().Style;
    font.Unicode = true;
    font.CharSpacing = static_cast<std::int8_t>(canvas.GetTextCharacterExtra());
    const TRVBiDiMode bidi = (switches & 1) ? rvbdRightToLeft : rvbdUnspecified;
    font.BiDiMode = bidi;
    style->ParaStyles()[0].BiDiMode = bidi;
    TestFormattedDoc doc(style.get(), &canvas);
    doc.BiDiMode = bidi;
    doc.ClientWidth = 120;
    doc.AddTextW(WideStringToRawUnicode(text), 0, 0);
    doc.FormatAll();
    // Pieces inside the range of coordinates (a piece of characters narrower than a negative
    // character extra is as wide as their sum, below 0).
    for (int i = 0; i < doc.DrawItems.Count(); ++i) {
        TRVDrawLineInfo& piece = *doc.DrawItems.GetItem(i);
        for (int value : {piece.Left, piece.Top, piece.Width, piece.Height}) {
            if (value < -RVMaxCoord || value > RVMaxCoord)
                std::fprintf(stderr, "piece %d: %s\n", i, PieceText(piece).c_str());
            Require(value >= -RVMaxCoord && value <= RVMaxCoord, "piece out of range");
        }
    }
    doc.PaintTo(canvas, qv::TRect{0, 0, 200, 200}, false, false, false, false, 0, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const unsigned faceAndStyle = data[0];
    const int height = Heights[data[1] % 16];
    const unsigned switches = data[2];
    // Text of a few thousand units at most: a line of a document, not a book.
    const std::u16string text = ReadText(data + 3, std::min<std::size_t>(size - 3, 6000), switches & 2);

    qv::TFont font;
    font.Name = Faces[faceAndStyle & 15];
    font.Height = height;
    font.Style = ((faceAndStyle & 0x10) ? qv::fsBold : 0) | ((faceAndStyle & 0x20) ? qv::fsItalic : 0)
        | ((faceAndStyle & 0x40) ? qv::fsUnderline | qv::fsStrikeOut : 0);
    font.Width = (faceAndStyle & 0x80) ? static_cast<int>(size % 40) : 0;
    font.Escapement = (switches & 8) ? static_cast<int>(size % 3600) : 0;
    font.Color = qv::clBlack;
    const int extra = (switches & 0x10) ? static_cast<int>(size % 7) - 2 : 0;
    auto setUp = [&](qv::Canvas& canvas) {
        canvas.Font() = font;
        canvas.SetTextCharacterExtra(extra);
    };

    // On an image: measured, then drawn clipped, which leaves everything outside the rectangle
    // as it was; then drawn in every way.
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        qv::QtCanvas canvas(image);
        setUp(canvas);
        Measure(canvas, text, switches);
        canvas.Brush().Color = qv::clYellow;
        DrawClipped(canvas, text, switches);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!ClipRect.Contains(x, y))
                Require(image.pixel(x, y) == qRgb(255, 255, 255), "clipped text painted outside its rectangle");
    {
        qv::QtCanvas canvas(image);
        setUp(canvas);
        Draw(canvas, text, switches);
    }

    // Into a picture that keeps the drawing, and its EMF, read and drawn again.
    if (switches & 0x40) {
        qv::Metafile metafile;
        {
            qv::MetafileCanvas canvas(metafile);
            setUp(canvas);
            Draw(canvas, text, switches);
        }
        Require(metafile.Bytes().empty() || qv::EmfRecordsValid(metafile.Bytes()), "a recorded picture's EMF is refused");
        qv::Metafile reread;
        if (!metafile.Bytes().empty()) {
            reread.LoadFromBytes(metafile.Bytes());
            qv::RecordingCanvas target(64, 64);
            reread.Draw(target, qv::TRect{0, 0, 64, 32});
        }
    }

    // As a paragraph of a document, on an image.
    if (switches & 0x20) {
        QImage page(200, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        qv::QtCanvas canvas(page);
        setUp(canvas);
        LayOut(canvas, text, switches);
    }
    return 0;
}
