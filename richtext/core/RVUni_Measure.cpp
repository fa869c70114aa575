// Measuring stored text on a canvas so that the zero-width characters take no room.
#include "richtext/core/RVUni.h"

#include "platform/Canvas.h"

#include <algorithm>
#include <vector>

namespace {

// Measures text by asking the canvas and then taking out the room the font gives U+200B, U+200D
// and U+2060. Stored UTF-16 is turned into a wide string and handed to the W functions, while
// 8-bit text takes the canvas's figures unchanged. Whole-string widths subtract each such
// character's width measured alone, through ZeroWidths; running extents are instead corrected from
// the differences between neighbouring entries, unless they are built prefix by prefix.
bool IsZeroWidthChar(char16_t c) { return c == 0x200B || c == 0x200D || c == 0x2060; }

// The width the font gives each zero-width character alone, measured once per call.
class ZeroWidths {
public:
    explicit ZeroWidths(const qv::Canvas& canvas)
        : m_canvas(canvas)
    {
    }
    // Callers test with IsZeroWidthChar first: any other character would share the slot of U+2060
    // and mix up the two widths.
    int Of(char16_t c)
    {
        const int slot = c == 0x200B ? 0 : (c == 0x200D ? 1 : 2);
        if (m_widths[slot] < 0)
            m_widths[slot] = m_canvas.TextExtentW(std::u16string_view(&c, 1)).cx;
        return m_widths[slot];
    }

private:
    const qv::Canvas& m_canvas;
    // -1 marks a width not measured yet, so a measured 0 is kept and not asked for again.
    int m_widths[3] = {-1, -1, -1};
};

}

qv::TSize GetTextExtentW(const qv::Canvas& canvas, std::u16string_view text)
{
    qv::TSize size = canvas.TextExtentW(text);
    ZeroWidths zero(canvas);
    for (char16_t c : text)
        if (IsZeroWidthChar(c))
            size.cx -= zero.Of(c);
    return size;
}

int GetItemTextWidth(const TRVRawByteString& text, const qv::Canvas& canvas, unsigned flags)
{
    if (flags & rvItemUnicodeFlag)
        return GetTextExtentW(canvas, RawUnicodeToWideString(text)).cx;
    return canvas.TextExtent(text).cx;
}

void GetTextExtentExPtr(const qv::Canvas& canvas, const TRVRawByteString& text, qv::TSize& size, unsigned flags,
    int* extents, int& fit, int maxExtent)
{
    const bool unicode = flags & rvItemUnicodeFlag;
    const int count = GetItemTextLength(text, flags);
    if (count == 0) {
        fit = 0;
        size = qv::TSize{};
        return;
    }
    if (!unicode) {
        size = canvas.GetTextExtentExPoint(text, maxExtent, &fit, extents);
        return;
    }
    GetTextExtentExPtrW(canvas, RawUnicodeToWideString(text), size, extents, fit, maxExtent);
}

void GetTextExtentExPtrW(const qv::Canvas& canvas, std::u16string_view wide, qv::TSize& size, int* extents, int& fit,
    int maxExtent)
{
    const int count = static_cast<int>(wide.size());
    if (count == 0) {
        fit = 0;
        size = qv::TSize{};
        return;
    }
    // A pass the compiler makes wide over the range that holds the three characters, and the
    // exact test only where the range has one.
    bool inRange = false;
    // The subtraction wraps in 16 bits, so one comparison tests both ends of the range: U+0041
    // becomes 0xE036, far above 0x55.
    for (char16_t c : wide)
        inRange |= static_cast<char16_t>(c - 0x200B) <= 0x2060 - 0x200B;
    const bool hasZeroWidth = inRange && std::any_of(wide.begin(), wide.end(), IsZeroWidthChar);
    if (WideApiAvailable) {
        std::vector<int> temporary;
        int* widths = extents;
        // Correcting fit below reads the extents, so they are needed even when the caller passes
        // no array.
        if (!widths && hasZeroWidth) {
            temporary.resize(wide.size());
            widths = temporary.data();
        }
        size = canvas.GetTextExtentExPointW(wide, maxExtent, &fit, widths);
        if (!hasZeroWidth)
            return;
        int removed = 0;
        int previous = 0;
        // Extents 5, 8, 13 with a zero-width second character become 5, 5, 10. The differences
        // come from the uncorrected values, which is why previous holds the original.
        for (int i = 0; i < count; ++i) {
            const int original = widths[i];
            const int own = original - previous;
            previous = original;
            if (IsZeroWidthChar(wide[i]) && own != 0)
                removed += own;
            widths[i] = original - removed;
        }
        // The room taken out may let further characters in; size is not corrected and stays the
        // canvas's measure.
        if (removed != 0)
            while (fit < count && widths[fit] < maxExtent)
                ++fit;
        return;
    }
    // Prefix by prefix, with the zero-width characters of each prefix counted as zero.
    size = canvas.TextExtentW(wide);
    fit = count;
    for (int i = 0; i < count; ++i) {
        const int width = GetTextExtentW(canvas, wide.substr(0, size_t(i) + 1)).cx;
        // The first prefix that is too wide ends the loop, leaving the extents from fit on
        // unwritten.
        if (width > maxExtent) {
            fit = i;
            break;
        }
        if (extents)
            extents[i] = width;
    }
}

void GetTextExtentEx(const qv::Canvas& canvas, const TRVRawByteString& text, int maxExtent, unsigned flags,
    int* extents, int& fit)
{
    qv::TSize size;
    GetTextExtentExPtr(canvas, text, size, flags, extents, fit, maxExtent);
}
