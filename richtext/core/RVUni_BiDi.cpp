// Right-to-left layout of stored text through the platform's character placement.
#include "richtext/core/RVUni.h"

#include "platform/Canvas.h"
#include "platform/CharType.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

bool IsZeroWidthChar(char16_t c) { return c == 0x200B || c == 0x200D || c == 0x2060; }

struct Placed {
    qv::TCharacterPlacement Result;
    std::u16string Wide; // the text as UTF-16 (empty for 8-bit text)
    int Count = 0;
};

// Places the text (twice when the font forms ligatures: the size of the full shaping is kept,
// the arrays come from the placement without ligatures); false when it does not match the
// width. A font without ligatures places its text alike either way, so once is enough.
bool Place(const qv::Canvas& canvas, const TRVRawByteString& text, int expectedWidth, unsigned flags, Placed& placed)
{
    const bool unicode = flags & rvItemUnicodeFlag;
    placed.Count = GetItemTextLength(text, flags);
    if (placed.Count == 0)
        return false;
    // Into the text's own storage: a Placed kept by the caller is filled without allocating.
    placed.Wide.clear();
    if (unicode) {
        CheckUnicodeByteLength(text.size());
        AppendRawUnicodeRange(placed.Wide, text, 0, text.size() / 2);
    }
    auto place = [&](unsigned placementFlags, qv::TCharacterPlacement& result) {
        // A placement found again is copied over what the result holds, in its storage.
        return unicode ? canvas.GetCharacterPlacementW(placed.Wide, -1, placementFlags, result)
                       : canvas.GetCharacterPlacement(text, -1, placementFlags, result);
    };
    const unsigned shaping = qv::GCP_REORDER | qv::GCP_GLYPHSHAPE | qv::GCP_DIACRITIC;
    qv::TSize size;
    if (canvas.GetFontLanguageInfo() & qv::GCP_LIGATE) {
        qv::TCharacterPlacement full;
        if (!place(shaping | qv::GCP_LIGATE, full))
            return false;
        size = full.Size;
        if (!place(shaping, placed.Result))
            return false;
    } else {
        if (!place(shaping, placed.Result))
            return false;
        size = placed.Result.Size;
    }
    if (std::abs(size.cx - expectedWidth) > 1 || size.cy <= 0)
        return false;
    return int(placed.Result.Order.size()) >= placed.Count;
}

// Where each character of UTF-16 text that the canvas reads in one direction
// (Canvas::PlacesInOneDirection) is drawn, from its advances: its left edge and advance as the
// placement puts them (a zero-width character advancing 0), and whether it reads right to
// left. As Place, false when the text does not match the width; nothing for text that Place
// must place (8-bit text, a font with ligatures, text read both ways).
std::optional<bool> LayOutInOneDirection(const qv::Canvas& canvas, const TRVRawByteString& text, int expectedWidth,
    unsigned flags, Placed& placed, std::vector<int>& left, std::vector<int>& advances, bool& reversed)
{
    if (!(flags & rvItemUnicodeFlag) || (canvas.GetFontLanguageInfo() & qv::GCP_LIGATE))
        return std::nullopt;
    CheckUnicodeByteLength(text.size());
    placed.Wide.clear();
    AppendRawUnicodeRange(placed.Wide, text, 0, text.size() / 2);
    placed.Count = static_cast<int>(placed.Wide.size());
    if (placed.Count == 0 || !canvas.PlacesInOneDirection(placed.Wide, reversed))
        return std::nullopt;
    // The extents of its prefixes, then each character's advance.
    const size_t n = placed.Wide.size();
    advances.resize(n);
    const qv::TSize size = canvas.GetTextExtentExPointW(placed.Wide, -1, nullptr, advances.data());
    if (std::abs(static_cast<std::int64_t>(size.cx) - expectedWidth) > 1 || size.cy <= 0)
        return false;
    for (size_t i = n; i-- > 1;)
        advances[i] -= advances[i - 1];
    left.resize(n);
    int x = 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = reversed ? n - 1 - k : k;
        if (IsZeroWidthChar(placed.Wide[i]))
            advances[i] = 0;
        left[i] = x;
        x += advances[i];
    }
    return true;
}

// The logical character at each visual position (-1 for none), into chars.
void CharsAtVisual(const Placed& placed, std::vector<int>& chars)
{
    chars.assign(placed.Result.Dx.size(), -1);
    for (int i = 0; i < placed.Count; ++i)
        if (placed.Result.Order[i] < chars.size())
            chars[placed.Result.Order[i]] = i;
}

std::vector<int> CharsAtVisual(const Placed& placed)
{
    std::vector<int> chars;
    CharsAtVisual(placed, chars);
    return chars;
}

}

bool GetBiDiCaretPositions(const qv::Canvas& canvas, const TRVRawByteString& text, int* positions, int expectedWidth,
    unsigned flags)
{
    // Kept by the thread, as the caret's line is placed again at every key.
    thread_local Placed placed;
    // Where each character is drawn: its left edge and advance.
    thread_local std::vector<int> chars, left, advances;
    const bool unicode = flags & rvItemUnicodeFlag;
    // Text read in one direction (a run of one level, as the pieces of a paragraph in visual
    // order are) is laid out from its advances, else by the placement.
    bool reversedThroughout = false;
    const std::optional<bool> oneWay
        = LayOutInOneDirection(canvas, text, expectedWidth, flags, placed, left, advances, reversedThroughout);
    if (oneWay && !*oneWay)
        return false;
    if (!oneWay) {
        if (!Place(canvas, text, expectedWidth, flags, placed))
            return false;
        CharsAtVisual(placed, chars);
        left.assign(size_t(placed.Count), -1);
        advances.assign(size_t(placed.Count), 0);
        int x = 0;
        for (size_t v = 0; v < chars.size(); ++v) {
            const int index = chars[v];
            if (index < 0)
                continue;
            int advance = placed.Result.Dx[v];
            if (unicode && size_t(index) < placed.Wide.size() && IsZeroWidthChar(placed.Wide[size_t(index)]))
                advance = 0;
            left[size_t(index)] = x;
            advances[size_t(index)] = advance;
            x += advance;
        }
    }
    const int count = placed.Count;
    for (int i = 0; i <= count; ++i)
        positions[i] = -1;
    // Read right to left: a character of the right-to-left class, or any character that the
    // placement reads so (blanks and punctuation among right-to-left letters, or in right-to-left
    // reading), whose caret after it stands on its left too.
    auto rightToLeft = [&](int index) {
        if (oneWay)
            return reversedThroughout;
        const std::vector<std::uint8_t>& reversed = placed.Result.RightToLeft;
        return index < int(reversed.size()) ? reversed[size_t(index)] != 0
                                            : index < int(placed.Result.Class.size())
                && placed.Result.Class[size_t(index)] == qv::GCPCLASS_HEBREW;
    };
    // A character cluster (a surrogate pair, a letter with its marks, an emoji sequence) is
    // drawn as one: the place before it is its leading edge and the place after it its far edge,
    // whichever of its units is drawn where; the places inside it are its leading edge.
    for (int start = 0; start < count;) {
        int end = start + 1;
        if (unicode)
            end = std::clamp(int(qv::NextClusterBoundary(placed.Wide, size_t(start))), start + 1, count);
        int from = -1, to = -1;
        for (int k = start; k < end; ++k) {
            if (left[size_t(k)] < 0)
                continue;
            from = from < 0 ? left[size_t(k)] : std::min(from, left[size_t(k)]);
            to = std::max(to, left[size_t(k)] + advances[size_t(k)]);
        }
        if (from >= 0) {
            const bool reversed = rightToLeft(start);
            const int leading = reversed ? to : from;
            if (start == 0)
                positions[0] = leading;
            for (int k = start + 1; k < end; ++k)
                positions[k] = leading;
            positions[end] = reversed ? from : to;
        }
        start = end;
    }
    // A place no character gave (a visual position with no character) is the one before it.
    for (int i = 0; i <= count; ++i)
        if (positions[i] == -1)
            positions[i] = i == 0 ? 0 : positions[i - 1];
    return true;
}

bool GetBiDiSelectionBounds(const qv::Canvas& canvas, const TRVRawByteString& text, int from, int& right, int& left,
    int expectedWidth, unsigned flags, int count)
{
    const int length = GetItemTextLength(text, flags);
    if (from < 1 || count < 0 || from + count - 1 > length)
        return false;
    std::vector<int> positions(size_t(length) + 1);
    if (!GetBiDiCaretPositions(canvas, text, positions.data(), expectedWidth, flags))
        return false;
    left = positions[from - 1];
    right = positions[from + count - 1];
    if (right < left)
        std::swap(left, right);
    return true;
}

bool GetBiDiGlyphs(const qv::Canvas& canvas, const TRVRawByteString& text, std::vector<int>& advances,
    int& glyphCount, int expectedWidth, unsigned flags, std::vector<std::uint32_t>& glyphs)
{
    Placed placed;
    if (!Place(canvas, text, expectedWidth, flags, placed))
        return false;
    glyphs = placed.Result.Glyphs;
    advances = placed.Result.Dx;
    glyphCount = int(glyphs.size());
    return true;
}

bool DrawBiDiTextPart(int x, int y, int expectedWidth, bool enabled, unsigned flags, int from, int to,
    const qv::Canvas& measureCanvas, qv::Canvas& drawCanvas, const TRVRawByteString& text, int height)
{
    if (!enabled)
        return false;
    Placed placed;
    if (!Place(measureCanvas, text, expectedWidth, flags, placed))
        return false;
    from = std::max(from, 1);
    to = std::min(to, placed.Count);
    if (from > to)
        return false;
    const std::vector<int> chars = CharsAtVisual(placed);
    const std::vector<int>& dx = placed.Result.Dx;
    std::u16string glyphs;
    for (std::uint32_t g : placed.Result.Glyphs)
        glyphs += char16_t(g);
    // Glyphs that cannot stand for the text (shaped text, characters of other faces): the
    // characters are drawn in the placement's reading order, each with the advance placed at its
    // visual position, and come out where the glyphs would.
    const bool characters = placed.Result.DrawCharacters && int(placed.Result.Order.size()) == placed.Count
        && (!placed.Wide.empty() || int(text.size()) == placed.Count);
    std::vector<int> logicalDx;
    unsigned characterOptions = qv::ETO_CLIPPED | qv::ETO_OPAQUE;
    if (characters) {
        logicalDx.resize(size_t(placed.Count), 0);
        for (int i = 0; i < placed.Count; ++i)
            if (placed.Result.Order[size_t(i)] < dx.size())
                logicalDx[size_t(i)] = dx[placed.Result.Order[size_t(i)]];
        if (measureCanvas.GetTextAlign() & qv::TA_RTLREADING)
            characterOptions |= qv::ETO_RTLREADING;
    }
    std::vector<bool> drawn(size_t(placed.Count), false);
    auto inRange = [&](int index) { return index >= from - 1 && index <= to - 1; };
    int remaining = to - from + 1;
    while (remaining > 0) {
        bool drewAny = false;
        for (size_t v = 0; v < chars.size(); ++v) {
            const int index = chars[v];
            if (index < 0 || !inRange(index) || drawn[index])
                continue;
            // The run of range characters that follow each other logically and visually.
            size_t first = v, last = v;
            while (first > 0 && chars[first - 1] >= 0 && inRange(chars[first - 1]) && !drawn[chars[first - 1]]
                && std::abs(chars[first - 1] - chars[first]) == 1)
                --first;
            while (last + 1 < chars.size() && chars[last + 1] >= 0 && inRange(chars[last + 1]) && !drawn[chars[last + 1]]
                && std::abs(chars[last + 1] - chars[last]) == 1)
                ++last;
            int left = x;
            for (size_t k = 0; k < first; ++k)
                left += dx[k];
            int right = left;
            for (size_t k = first; k <= last; ++k) {
                right += dx[k];
                drawn[chars[k]] = true;
                --remaining;
            }
            const qv::TRect clip{left, y, right, y + height};
            if (!characters)
                drawCanvas.ExtTextOutW(x, y, qv::ETO_CLIPPED | qv::ETO_OPAQUE | qv::ETO_GLYPH_INDEX, &clip, glyphs, dx.data());
            else if (!placed.Wide.empty())
                drawCanvas.ExtTextOutW(x, y, characterOptions, &clip, placed.Wide, logicalDx.data());
            else
                drawCanvas.ExtTextOut(x, y, characterOptions, &clip, text, logicalDx.data());
            drewAny = true;
            break;
        }
        if (!drewAny)
            break;
    }
    return remaining == 0;
}
