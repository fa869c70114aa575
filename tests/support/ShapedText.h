// Text as Qt's own text layout shapes and draws it, and a comparison of drawn text with it, for
// the tests that check that words of the complex scripts are drawn shaped (joined Arabic letters,
// Devanagari conjuncts and vowel signs in their places), on the screen and on paper.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <limits>

// The font the system's layout is asked about: the family at a pixel size, hinting and kerning
// off, as the program measures.
inline QFont LayoutFont(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// The text laid out on one line by Qt's text layout from x = 0, in a paragraph that reads left to
// right or, with Qt::RightToLeft, right to left.
struct ShapedLine {
    explicit ShapedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction = Qt::LeftToRight)
        : layout(text, font)
    {
        QTextOption option;
        option.setTextDirection(direction);
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(100000);
        layout.endLayout();
    }
    double Width() const { return line.naturalTextWidth(); }
    // Draws the layout's glyph runs in black on the image, the line's base line at `baseline`.
    void Draw(QImage& image, QPointF baseline) const
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        for (const QGlyphRun& run : layout.glyphRuns())
            painter.drawGlyphRun(QPointF(baseline.x(), baseline.y() - line.ascent()), run);
    }

    QTextLayout layout;
    QTextLine line;
};

// The ink (dark pixels) of an image within an area, and its bounding box.
inline QRect InkBounds(const QImage& image, const QRect& area)
{
    QRect bounds;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How much of the ink of `drawn` (within `area`) and of `reference` (within `area` moved by the
// same offset) has no ink of the other within a pixel of it, as a fraction of all their ink, at
// the best offset of the reference within `search` pixels either way; and that offset: a point
// of `referenceArea` is drawn at the same place of `area` moved by it. 0 for the same glyphs in
// the same places; a word drawn with other glyphs (letters unjoined, a conjunct broken up, a
// vowel sign elsewhere) leaves much unmatched.
struct InkMatch {
    double Mismatch = std::numeric_limits<double>::max();
    QPoint Offset;
};
inline InkMatch MatchInk(const QImage& drawn, const QRect& area, const QImage& reference, const QRect& referenceArea,
    int search = 3)
{
    auto ink = [](const QImage& image, int x, int y) {
        return image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128;
    };
    auto near = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(image, x + dx, y + dy))
                    return true;
        return false;
    };
    InkMatch best;
    for (int oy = -search; oy <= search; ++oy)
        for (int ox = -search; ox <= search; ++ox) {
            const QPoint shift = referenceArea.topLeft() - area.topLeft() + QPoint(ox, oy);
            int total = 0, unmatched = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (ink(drawn, x, y)) {
                        ++total;
                        unmatched += !near(reference, x + shift.x(), y + shift.y());
                    }
                    if (ink(reference, x + shift.x(), y + shift.y())) {
                        ++total;
                        unmatched += !near(drawn, x, y);
                    }
                }
            if (total > 0 && double(unmatched) / total < best.Mismatch) {
                best.Mismatch = double(unmatched) / total;
                best.Offset = QPoint(-ox, -oy);
            }
        }
    return best;
}

inline double InkMismatch(const QImage& drawn, const QRect& area, const QImage& reference, const QRect& referenceArea,
    int search = 3)
{
    return MatchInk(drawn, area, reference, referenceArea, search).Mismatch;
}
