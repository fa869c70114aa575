// Text style rendering: selecting a style's font and colours into a canvas and drawing text
// with positioned characters, marks of special characters, underlines and overlines.
#include "richtext/core/RVStyle.h"

#include "platform/Canvas.h"
#include "platform/CharType.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool IsScript(const TCustomRVFontInfo& style) { return style.SubSuperScriptType != rvsssNormal; }

// Prefers the resolution stored in the style's own collection, when the caller permits it and the
// value is non-zero, and otherwise takes the one in the canvas font. The result can still be 0, a
// case that Apply handles separately for unscaled text.
int StylePixelsPerInch(const TCustomRVFontInfo& style, const qv::Canvas& canvas, bool canUseCustomPPI)
{
    // The cast yields null when the style has no collection or belongs to another kind of
    // collection, and the canvas value is then used.
    if (canUseCustomPPI)
        if (const auto* fonts = dynamic_cast<const TFontInfos*>(style.Collection()); fonts && fonts->PixelsPerInch != 0)
            return fonts->PixelsPerInch;
    return canvas.Font().PixelsPerInch;
}

}

qv::TFont TCustomRVFontInfo::GetLogFont(const qv::Canvas& canvas, bool canUseCustomPPI) const
{
    // Starting from the canvas font keeps its values in the fields that are not assigned below.
    qv::TFont font = canvas.Font();
    const int ppi = StylePixelsPerInch(*this, canvas, canUseCustomPPI);
    // Points become pixels at 72 points to the inch, so size 12 at 96 pixels per inch gives -16.
    // The negative sign asks the font mapper for a character height rather than a cell height.
    font.Height = -RVMulDiv(Size, ppi, 72);
    font.Width = 0;
    font.Style = Style;
    font.Charset = Charset;
    // A Windows logical font holds a face name of 32 characters including the terminator, so 31
    // remain for the name.
    font.Name = FontName.substr(0, 31);
    font.Escapement = 0;
    font.Orientation = 0;
    font.Pitch = qv::fpDefault;
    return font;
}

// Measures whatever font the canvas holds at the moment of the call. The full-size font of this
// style must therefore be selected first, otherwise the result is a fraction of the wrong height.
// The result is a positive height, or 0 for a style that is neither subscript nor superscript.
int TCustomRVFontInfo::GetScriptHeight(const qv::Canvas& canvas) const
{
    if (!IsScript(*this))
        return 0;
    qv::TOutlineTextMetric metrics;
    if (canvas.GetOutlineTextMetrics(metrics)) {
        const int size = SubSuperScriptType == rvsssSubscript ? metrics.otmptSubscriptSize.Y
                                                              : metrics.otmptSuperscriptSize.Y;
        // The size suggested by the font is kept from falling below a third of the text height: a
        // suggested 5 with a tmHeight of 30 gives 10.
        return std::max(size, metrics.otmTextMetrics.tmHeight / 3);
    }
    // Fonts without outline metrics get two thirds of their height. The sign is dropped first
    // because font heights are normally negative here: -15 gives 10.
    return RVRound(std::abs(canvas.Font().Height) * 2.0 / 3.0);
}

void TCustomRVFontInfo::ApplyBiDiMode(qv::Canvas& canvas, TRVBiDiMode defBiDiMode) const
{
    // The style's own direction wins, and the default counts only when the style leaves it
    // unspecified.
    const TRVBiDiMode mode = BiDiMode != rvbdUnspecified ? BiDiMode : defBiDiMode;
    switch (mode) {
    case rvbdLeftToRight:
        canvas.SetTextCharacterExtra(0);
        canvas.SetTextAlign(qv::TA_LEFT);
        break;
    case rvbdRightToLeft:
        canvas.SetTextCharacterExtra(0);
        canvas.SetTextAlign(qv::TA_RTLREADING);
        break;
    default:
        // Character spacing takes effect only without an explicit reading order.
        canvas.SetTextCharacterExtra(CharSpacing);
        // Clears just the direction bits and keeps the other alignment flags, unlike the two cases
        // above, which replace the whole setting.
        canvas.SetTextAlign(canvas.GetTextAlign() & ~qv::TA_ONEDIRECTION);
        break;
    }
}

// Selects the font in one of two ways. At a scale of 100 the canvas font is edited in place, while
// at other scales a complete font is built, selected and measured, since the width depends on the
// average character width. A non-null extraScriptHeight supplies a script height that is already
// known, which avoids measuring it here.
void TCustomRVFontInfo::Apply(qv::Canvas& canvas, TRVBiDiMode defBiDiMode, bool canUseCustomPPI,
    const int* extraScriptHeight, bool ignoreSubSuperScript) const
{
    qv::TFont& font = canvas.Font();
    if (CharScale == 100) {
        font.Style = Style;
        const int ppi = StylePixelsPerInch(*this, canvas, canUseCustomPPI);
        // With no resolution to convert by, the size is handed over in points.
        if (ppi == 0) {
            if (font.GetSize() != Size)
                font.SetSize(Size);
        } else {
            const int height = -RVMulDiv(Size, ppi, 72);
            if (font.Height != height)
                font.Height = height;
        }
        if (!AnsiSameText(font.Name, FontName))
            font.Name = FontName;
        if (font.Charset != Charset)
            font.Charset = Charset;
        // Zero lets the font take its natural width and removes a width left by a scaled style
        // applied earlier.
        font.Width = 0;
        // This has to follow the name, charset, style and full height assignments, because
        // GetScriptHeight measures the font they produce.
        if (!ignoreSubSuperScript && IsScript(*this))
            font.Height = -(extraScriptHeight ? *extraScriptHeight : GetScriptHeight(canvas));
    } else {
        qv::TFont logFont = GetLogFont(canvas, canUseCustomPPI);
        // The font must be on the canvas before the script height or the average width is read,
        // since both are measured from the selected font.
        canvas.SetFont(logFont);
        if (!ignoreSubSuperScript && IsScript(*this)) {
            logFont.Height = -(extraScriptHeight ? *extraScriptHeight : GetScriptHeight(canvas));
            // Selecting the reduced font again makes the average width below belong to the script
            // size and not to the full size.
            canvas.SetFont(logFont);
        }
        int average = canvas.GetTextMetrics().tmAveCharWidth;
        if (average <= 0)
            average = canvas.TextWidth("x");
        // Scales the natural average width with integer division: an average of 7 at 150 percent
        // gives 10.
        logFont.Width = average * CharScale / 100;
        canvas.SetFont(logFont);
    }
    ApplyBiDiMode(canvas, defBiDiMode);
}

// Chooses text and background colours by priority: selection first, then hover, then the plain
// colours, which pass through the colour mode when printing. Call it after Apply, because Apply
// replaces the font style and would drop the hover underline added here.
void TCustomRVFontInfo::ApplyColor(qv::Canvas& canvas, const TRVStyle& rvStyle, TRVTextDrawStates drawState,
    bool printing, TRVColorMode colorMode) const
{
    qv::TFont& font = canvas.Font();
    qv::TBrush& brush = canvas.Brush();
    // Tested apart from the colour choice, so selected text under the pointer still gains its
    // hover underline.
    if ((drawState & rvtsHover) && (HoverEffects & rvheUnderline))
        font.Style |= qv::fsUnderline;
    if (drawState & rvtsSelected) {
        const bool focused = drawState & rvtsControlFocused;
        brush.Style = qv::bsSolid;
        brush.Color = focused ? rvStyle.SelColor : rvStyle.InactiveSelColor;
        const qv::TColor text = focused ? rvStyle.SelTextColor : rvStyle.InactiveSelTextColor;
        // A selection text colour of clNone means that the text keeps its own colour, and only the
        // background shows the selection.
        font.Color = text == qv::clNone ? Color : text;
    } else if (drawState & rvtsHover) {
        const qv::TColor hover = rvStyle.GetHoverColor(HoverColor);
        font.Color = hover == qv::clNone ? Color : hover;
        brush.Color = HoverBackColor;
    } else if (!printing) {
        font.Color = Color;
        brush.Color = BackColor;
    } else {
        switch (colorMode) {
        case rvcmColor:
            font.Color = Color;
            brush.Color = BackColor;
            break;
        case rvcmPrinterColor:
            font.Color = SystemColorToPrintColor(Color);
            brush.Color = SystemColorToPrintColor(BackColor);
            break;
        case rvcmGrayScale:
            font.Color = ColorToGray(SystemColorToPrintColor(Color));
            brush.Color = ColorToGray(SystemColorToPrintColor(BackColor));
            break;
        case rvcmBlackAndWhite:
            // Without a background there is nothing to contrast with, so the text turns black
            // unless its print colour is exactly white.
            if (BackColor == qv::clNone) {
                brush.Color = qv::clNone;
                font.Color = qv::ColorToRGB(SystemColorToPrintColor(Color)) == qv::clWhite ? qv::clWhite : qv::clBlack;
            } else if (ColorLuminance(SystemColorToPrintColor(Color)) < ColorLuminance(SystemColorToPrintColor(BackColor))) {
                brush.Color = qv::clWhite;
                font.Color = qv::clBlack;
            } else {
                brush.Color = qv::clBlack;
                font.Color = qv::clWhite;
            }
            break;
        case rvcmBlackOnWhite:
            font.Color = qv::clBlack;
            brush.Color = qv::clNone;
            break;
        }
    }
    // Settles the brush style from the final colour, whichever branch set it. Draw relies on this,
    // since it skips its background fills when the brush is clear.
    brush.Style = brush.Color == qv::clNone ? qv::bsClear : qv::bsSolid;
}

// Turns an underline type into a width, a pattern and a pattern length for DrawLineWithStyle. The
// thick types double the width first, so they can share the pattern values of their thin
// counterparts in the second switch.
void TCustomRVFontInfo::DrawUnderline(qv::Canvas& canvas, TRVUnderlineType type, qv::TColor color, int left,
    int right, int y, int lineWidth)
{
    switch (type) {
    case rvutThick:
    case rvutThickDotted:
    case rvutThickDashed:
    case rvutThickLongDashed:
    case rvutThickDashDotted:
    case rvutThickDashDotDotted: lineWidth *= 2; break;
    default: break;
    }
    // Types without a case below, such as the normal, thick and double ones, pass 0 for both
    // values.
    int pattern = 0, length = 0;
    switch (type) {
    case rvutDotted:
    case rvutThickDotted: pattern = 2, length = 4; break;
    case rvutDashed:
    case rvutThickDashed: pattern = 3, length = 12; break;
    case rvutLongDashed:
    case rvutThickLongDashed: pattern = 3, length = 24; break;
    case rvutDashDotted:
    case rvutThickDashDotted: pattern = 4, length = 14; break;
    case rvutDashDotDotted:
    case rvutThickDashDotDotted: pattern = 5, length = 16; break;
    default: break;
    }
    if (type == rvutDouble) {
        // A double line is two thinner lines on either side of y. A width of 4 at y 100 gives
        // lines of width 2 at 96 and 104, and the lower bound of 1 keeps thin ones from vanishing.
        const int half = std::max(RVRound(lineWidth / 2.0), 1);
        DrawLineWithStyle(canvas, color, pattern, half, left, right, y - lineWidth, length);
        DrawLineWithStyle(canvas, color, pattern, half, left, right, y + lineWidth, length);
    } else {
        DrawLineWithStyle(canvas, color, pattern, lineWidth, left, right, y, length);
    }
}

namespace {

// What Draw needs while it draws one piece of text.
struct TextPiece {
    // The style, canvas and narrow string are held by reference, so a piece must not outlive the
    // Draw call that builds it.
    const TCustomRVFontInfo& Style;
    qv::Canvas& Canvas;
    qv::Canvas* RefCanvas;
    bool Unicode;
    std::u16string Wide;   // the text as UTF-16 when Unicode
    const std::string& Ansi;
    // Width covers the leading gap as well, so the text itself has Width - SpaceBefore to fill.
    int Left, Top, Width, SpaceBefore;
    TRVBiDiMode Mode;
    int ExtraBefore; // the canvas's character extra before drawing began

    // Counts UTF-16 units or bytes, not visible characters: a surrogate pair counts as two. The
    // advance arrays have one entry for each of these units.
    int Count() const { return Unicode ? int(Wide.size()) : int(Ansi.size()); }

    // Extents of every prefix measured on a canvas.
    std::vector<int> Advances(const qv::Canvas& on) const
    {
        std::vector<int> extents(Count());
        int fit = 0;
        if (Unicode)
            on.GetTextExtentExPointW(Wide, -1, &fit, extents.data());
        else
            on.GetTextExtentExPoint(Ansi, -1, &fit, extents.data());
        // Turns running totals into single widths, so 7, 15, 20 becomes 7, 8, 5. Going backwards
        // matters, because the entry before must still be a total when it is subtracted.
        for (int i = Count() - 1; i > 0; --i)
            extents[i] -= extents[i - 1];
        return extents;
    }

    // Draws on the target canvas after the leading gap. When glyphs are given they replace the
    // text, and the options must then say that they are glyph indices.
    void Output(int y, const std::vector<int>& advances, unsigned options = 0, const std::u16string* glyphs = nullptr)
    {
        const int x = Left + SpaceBefore;
        if (glyphs)
            Canvas.ExtTextOutW(x, y, options, nullptr, *glyphs, advances.data());
        else if (Unicode)
            Canvas.ExtTextOutW(x, y, options, nullptr, Wide, advances.data());
        else
            Canvas.ExtTextOut(x, y, options, nullptr, Ansi, advances.data());
    }

    // Positioned drawing; false when it did not draw.
    bool Positioned(int extra, int y, bool useReference)
    {
        const int n = Count();
        // With fewer than two units there is no spacing to distribute, and the caller draws the
        // text plainly.
        if (n < 2)
            return false;
        std::vector<int> advances;
        if (useReference && RefCanvas) {
            // The reference canvas is borrowed: its font, alignment and character extra are saved
            // here and put back before either outcome leaves this branch.
            const qv::TFont refFont = RefCanvas->Font();
            const unsigned refAlign = RefCanvas->SetTextAlign(Canvas.GetTextAlign());
            // Draw has already set the target's extra to 0 by now, so the spacing to measure with
            // comes from the value saved in the piece.
            const int refExtra = RefCanvas->SetTextCharacterExtra(ExtraBefore);
            RefCanvas->SetFont(Canvas.Font());
            bool drawn = false;
            if (Mode != rvbdUnspecified) {
                qv::TCharacterPlacement placement;
                const bool placed = Unicode
                    ? RefCanvas->GetCharacterPlacementW(Wide, -1, qv::GCP_REORDER | qv::GCP_GLYPHSHAPE | qv::GCP_DIACRITIC, placement)
                    : RefCanvas->GetCharacterPlacement(Ansi, -1, qv::GCP_REORDER | qv::GCP_GLYPHSHAPE | qv::GCP_DIACRITIC, placement);
                // The placement is trusted only if its width is within one unit of the text box.
                // With Width 105 and SpaceBefore 5, widths from 99 to 101 pass; otherwise plain
                // advances are measured below.
                if (placed && std::abs(placement.Size.cx - (Width - SpaceBefore)) <= 1 && placement.Size.cy > 0) {
                    if (placement.DrawCharacters && int(placement.Order.size()) == n) {
                        // Glyphs that cannot stand for the text: the characters are drawn, each
                        // with the advance placed at its visual position.
                        std::vector<int> logical(size_t(n), 0);
                        // Order gives the visual position of a character and Dx is indexed by that
                        // position. Order 2, 1, 0 with Dx 5, 6, 7 gives 7, 6, 5. A position
                        // outside Dx leaves the advance at 0.
                        for (int i = 0; i < n; ++i)
                            if (placement.Order[size_t(i)] < placement.Dx.size())
                                logical[size_t(i)] = placement.Dx[placement.Order[size_t(i)]];
                        Output(y, logical);
                    } else {
                        std::u16string glyphs;
                        for (std::uint32_t g : placement.Glyphs)
                            glyphs += char16_t(g);
                        Output(y, placement.Dx, qv::ETO_GLYPH_INDEX, &glyphs);
                    }
                    drawn = true;
                }
            }
            // Must run before the restore below, since Advances measures with the font now
            // selected on the reference canvas.
            if (!drawn)
                advances = Advances(*RefCanvas);
            RefCanvas->SetFont(refFont);
            RefCanvas->SetTextAlign(refAlign);
            RefCanvas->SetTextCharacterExtra(refExtra);
            if (drawn)
                return true;
        } else {
            advances = Advances(Canvas);
            // Spacing mode: the caller has zeroed the canvas's character extra, so the natural
            // widths are measured and the spacing is added here once.
            if (!useReference) {
                for (int& a : advances)
                    a += extra;
            } else {
                // Fit the text to its box, spreading the difference over the characters.
                int width = 0;
                for (int a : advances)
                    width += a;
                const int target = Width - SpaceBefore;
                // The text already fits, so returning false lets the caller draw it without
                // explicit positions.
                if (width == target)
                    return false;
                int d = target - width;
                // Gives each unit the whole share first. A difference of 7 over 3 units adds 2 to
                // each and leaves 1; for -7 the division truncates toward zero, so the rest is -1
                // and keeps its sign.
                if (std::abs(d) >= n) {
                    for (int& a : advances)
                        a += d / n;
                    d %= n;
                }
                int index = 0;
                while (index < n && d != 0) {
                    // Spaces the remaining single-unit corrections across the text. With 10 units
                    // and a rest of 2, the step is 9 / 3, giving index 3, then 6 / 2, giving index
                    // 6. The index cannot pass the last unit.
                    index += (n - index - 1) / (std::abs(d) + 1);
                    if (d > 0) {
                        ++advances[index];
                        --d;
                    } else {
                        --advances[index];
                        ++d;
                    }
                }
            }
        }
        Output(y, advances);
        return true;
    }
};

}

// Works from the font, colours and brush already selected on the canvas, as Apply and ApplyColor
// leave them. It draws the text, then the marks, the leading gap and finally the lines. On return
// the font's underline flag is as it was, but the brush has been set to clear.
void TCustomRVFontInfo::Draw(const std::string& s, qv::Canvas& canvas, int styleNo, int spaceBefore, int left,
    int top, int width, int height, TRVStyle& rvStyle, TRVTextDrawStates drawState, bool printing,
    bool previewCorrection, TRVColorMode colorMode, TRVBiDiMode defBiDiMode, qv::Canvas* refCanvas) const
{
    qv::TFont& font = canvas.Font();
    qv::TColor underlineColor = font.Color;
    // Selected text keeps the current font colour for its underline, so that the line matches the
    // selection.
    if (!(drawState & rvtsSelected)) {
        if ((drawState & rvtsHover) && HoverUnderlineColor != qv::clNone)
            underlineColor = HoverUnderlineColor;
        else if (UnderlineColor != qv::clNone)
            underlineColor = UnderlineColor;
    }
    // A font can underline only with a plain line in the text colour, so another type or colour
    // has to be drawn separately.
    const bool underlineByCode = (font.Style & qv::fsUnderline)
        && (UnderlineType != rvutNormal || underlineColor != font.Color);
    if (underlineByCode)
        font.Style &= ~qv::fsUnderline;

    const bool unicode = IsUnicode();
    TextPiece piece{*this, canvas, refCanvas, unicode, unicode ? RawUnicodeToWideString(s) : std::u16string(), s,
        left, top, width, spaceBefore, BiDiMode != rvbdUnspecified ? BiDiMode : defBiDiMode,
        canvas.GetTextCharacterExtra()};

    bool drawn = false;
    if (printing && (piece.Mode == rvbdUnspecified || refCanvas)) {
        if (canvas.Brush().Style != qv::bsClear && !refCanvas) {
            // Fills the whole box once and then clears the brush, so that separately positioned
            // characters do not paint backgrounds over their neighbours.
            canvas.FillRect(qv::Bounds(left, top, width, height));
            canvas.Brush().Style = qv::bsClear;
        }
        if (previewCorrection) {
            // The computed advances must decide the positions alone. The old extra returns before
            // the fallback below, which needs it for normal spacing.
            const int extra = canvas.SetTextCharacterExtra(0);
            drawn = piece.Positioned(0, top, true);
            if (extra != 0)
                canvas.SetTextCharacterExtra(extra);
        } else if (const int extra = canvas.GetTextCharacterExtra(); extra != 0) {
            canvas.SetTextCharacterExtra(0);
            drawn = piece.Positioned(extra, top, false);
            canvas.SetTextCharacterExtra(extra);
        }
    }
    // Reached for normal screen output, and for printing when no positioned drawing was needed or
    // possible.
    if (!drawn) {
        if (unicode)
            canvas.TextOutW(left + spaceBefore, top, piece.Wide);
        else
            canvas.TextOut(left + spaceBefore, top, s);
    }

    // Bit 1 turns on marks for spaces and bit 2 marks for non-breaking spaces.
    if ((drawState & rvtsSpecialCharacters) && (RVVisibleSpecialCharacters & 3) && !s.empty()
        && (!printing || refCanvas)) {
        // Positions are measured on the reference canvas if there is one, so its font and
        // alignment are matched to the target and restored after the marks.
        qv::Canvas& measure = refCanvas ? *refCanvas : canvas;
        const qv::TFont measureFont = measure.Font();
        const unsigned measureAlign = measure.SetTextAlign(canvas.GetTextAlign());
        measure.SetFont(canvas.Font());
        const int n = piece.Count();
        auto charAt = [&](int i) -> unsigned { return unicode ? unsigned(piece.Wide[i]) : unsigned(std::uint8_t(s[i])); };
        std::vector<int> xs(n, -1);
        bool placedMarks = false;
        // Text in visual order: a reading order of its own, right-to-left reading, or a
        // right-to-left character.
        const qv::CodePageId codePage = qv::FontCharsetCodePage(canvas.Font().Charset);
        // For narrow text the code page is checked first, which avoids a conversion when it has no
        // right-to-left characters.
        const bool visualOrder = piece.Mode != rvbdUnspecified || (canvas.GetTextAlign() & qv::TA_RTLREADING)
            || (unicode ? qv::HasRightToLeftW(piece.Wide)
                        : qv::CodePageHasRightToLeft(codePage) && qv::HasRightToLeftW(qv::CodePageToUtf16(s, codePage)));
        if (visualOrder) {
            qv::TCharacterPlacement placement;
            const unsigned flags = qv::GCP_REORDER | qv::GCP_GLYPHSHAPE | qv::GCP_DIACRITIC;
            const bool placed = unicode ? measure.GetCharacterPlacementW(piece.Wide, -1, flags, placement)
                                        : measure.GetCharacterPlacement(s, -1, flags, placement);
            // An order made up of zeros for several units carries no positions and is not used.
            // For a single unit, zero is the correct order.
            const bool ordered = placed
                && (n == 1 || std::any_of(placement.Order.begin(), placement.Order.end(), [](unsigned o) { return o != 0; }));
            if (ordered && int(placement.Order.size()) == n && int(placement.Dx.size()) >= n) {
                // Inverts the order so that the loop below can walk from left to right. With order
                // 1, 0, widths 8 and 5, no extra spacing and a start of 10, the second character
                // lands at 10 and the first at 18.
                std::vector<int> logicalAt(n, -1);
                for (int i = 0; i < n; ++i)
                    if (placement.Order[i] < unsigned(n))
                        logicalAt[placement.Order[i]] = i;
                int x = left + spaceBefore;
                for (int v = 0; v < n; ++v) {
                    if (logicalAt[v] >= 0)
                        xs[logicalAt[v]] = x;
                    x += placement.Dx[v] + canvas.GetTextCharacterExtra();
                }
                placedMarks = true;
            }
        }
        // Without a usable visual order, the marks follow the text in its stored order.
        if (!placedMarks) {
            const std::vector<int> advances = piece.Advances(measure);
            int x = left + spaceBefore;
            for (int i = 0; i < n; ++i) {
                xs[i] = x;
                x += advances[i];
            }
        }
        int blankOffset = 0, nbspOffset = 0;
        bool blankMeasured = false, nbspMeasured = false;
        const qv::TBrushStyle brushStyle = canvas.Brush().Style;
        // A solid brush would paint a background box around each mark and cover the text. The old
        // style is put back afterwards because the gap fill below tests it.
        canvas.Brush().Style = qv::bsClear;
        for (int i = 0; i < n; ++i) {
            const unsigned c = charAt(i);
            if (c == 32 && (RVVisibleSpecialCharacters & 1)) {
                if (!blankMeasured) {
                    // Centres the mark in the width of the space: 6 against 4 shifts it by 1. The
                    // offset is measured at the first space and reused for the rest.
                    blankOffset = RVRound((measure.TextWidth(" ") - measure.TextWidth("\xB7")) / 2.0);
                    blankMeasured = true;
                }
                canvas.TextOut(xs[i] + blankOffset, top, "\xB7");
            } else if (c == 160 && (RVVisibleSpecialCharacters & 2)) {
                if (!nbspMeasured) {
                    nbspOffset = RVRound((measure.TextWidth("\xA0") - measure.TextWidth("\xB0")) / 2.0);
                    nbspMeasured = true;
                }
                canvas.TextOut(xs[i] + nbspOffset, top, "\xB0");
            }
        }
        canvas.Brush().Style = brushStyle;
        measure.SetFont(measureFont);
        measure.SetTextAlign(measureAlign);
    }

    if (spaceBefore != 0 && (!printing || refCanvas)) {
        // With no text after it, the gap is coloured as unselected.
        if ((drawState & rvtsSelected) && s.empty())
            rvStyle.ApplyStyleColor(canvas, styleNo, drawState & ~rvtsSelected, printing, colorMode);
        if (canvas.Brush().Style != qv::bsClear)
            canvas.FillRect(qv::Bounds(left, top, spaceBefore, height));
    }
    canvas.Brush().Style = qv::bsClear;

    const bool fontUnderlines = canvas.Font().Style & qv::fsUnderline;
    // The font's own underline starts with the text, after the gap, so the gap needs a drawn line
    // to make the underline continuous.
    if (underlineByCode || (fontUnderlines && spaceBefore != 0) || (StyleEx & rvfsOverline)) {
        int thickness, y;
        qv::TOutlineTextMetric metrics;
        if (canvas.GetOutlineTextMetrics(metrics)) {
            thickness = metrics.otmsUnderscoreSize;
            // The underscore position is measured from the baseline and is negative below it, so
            // subtracting it moves down. Top 100, ascent 20, position -3 and thickness 2 give 124.
            y = top + metrics.otmTextMetrics.tmAscent - metrics.otmsUnderscorePosition + thickness / 2;
        } else {
            thickness = UnderlineThicknessForSize(canvas.Font().GetSize());
            // Without outline metrics the line sits at the bottom of the box: top 100, height 20
            // and thickness 2 give 119.
            y = top + height - thickness / 2;
        }
        if (underlineByCode) {
            DrawUnderline(canvas, UnderlineType, underlineColor, left, left + width, y, thickness);
            // Sets the pen to solid again, so that a dash pattern does not carry over into later
            // drawing.
            canvas.Pen().Style = qv::psSolid;
        } else if (fontUnderlines && spaceBefore != 0) {
            DrawUnderline(canvas, UnderlineType, underlineColor, left, left + spaceBefore, y, thickness);
            canvas.Pen().Style = qv::psSolid;
        }
        if (StyleEx & rvfsOverline) {
            // The overline spans the full width including the gap, and uses the text colour even
            // when the underline has its own.
            DrawUnderline(canvas, rvutNormal, canvas.Font().Color, left, left + width, top - thickness / 2, thickness);
            canvas.Pen().Style = qv::psSolid;
        }
    }
    if (underlineByCode)
        canvas.Font().Style |= qv::fsUnderline;
}
