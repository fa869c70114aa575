// Painting a formatted document: the pieces that cross a clip rectangle with their paragraph
// decoration, selection, page breaks, checkpoints, paragraph marks and word painters; the
// document background; what lies behind an item; the repaint requests to the control.
#include "richtext/layout/CRVFData.h"

#include "platform/Canvas.h"
#include "platform/CharType.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVBack.h"

#include <algorithm>

// The state one PaintTo call carries from piece to piece.
struct TCustomRVFormattedData::TRVPaintRun {
    // Subtracted from document coordinates to get canvas coordinates. PaintTo builds both shifts
    // from the scroll offset, the clip corner and the extra shift.
    int XShift = 0;
    int YShift = 0;
    // The clip rectangle in document coordinates, that is with the scroll offsets added, so it can
    // be compared with piece tops directly.
    qv::TRect DocClip;
    // The normalised selection as pieces.
    int StartNo = -1;
    int EndNo = -1;
    // Offsets are caret places inside the first and last piece, so the character at EndOffs is no
    // longer selected: 4 and 8 in one piece select characters 4 to 7.
    int StartOffs = 0;
    int EndOffs = 0;
    bool SelectionExists = false;
    bool CompletelySelected = false;
    // The text style the canvas currently holds, which lets neighbouring pieces of one style skip
    // ApplyStyle. Whatever may have changed the canvas font must set it to -1, or the next piece
    // would be drawn with the wrong font.
    int LastStyle = -1;
    TRVTextDrawStates BaseTextState = 0;
    TRVItemDrawStates BaseItemState = 0;
    bool Focused = false;
    bool ShowSpecial = false;
    bool Preview = false;
    bool Printing = false;
    bool Lines = false;
    // The band of the current screen line for the line selection style; valid when BandValid.
    bool BandValid = false;
    int BandTop = 0;
    int BandBottom = 0;
    // Where text widths are measured in a preview, in place of the canvas being drawn on.
    qv::Canvas* FormatCanvas = nullptr;
    void* Control = nullptr;
};

namespace {

bool IsSymbolFont(const qv::TFont& font)
{
    // Names are compared without regard to case. PaintParaMark uses this to avoid drawing its mark
    // in a font whose characters are symbols.
    return font.Charset == qv::SYMBOL_CHARSET || AnsiSameText(font.Name, "Symbol")
        || AnsiSameText(font.Name, "Wingdings");
}

// The offsets are subtracted, so this takes a document rectangle to the view or canvas.
qv::TRect Shifted(const qv::TRect& r, int dx, int dy) { return {r.Left - dx, r.Top - dy, r.Right - dx, r.Bottom - dy}; }

} // namespace

// --- paragraph bounds ---------------------------------------------------------------------------------

const TCustomRVFormattedData::TRVParaBounds& TCustomRVFormattedData::ParaBoundsOf(int drawItemNo)
{
    // The kept bounds hold piece numbers and coordinates, so they are dropped as soon as the draw
    // items report another version. The returned reference points into the container, and a later
    // call may clear or insert into it. Copy the bounds if they are needed beyond that.
    if (m_paraBoundsVersion != DrawItems.Version()) {
        m_paraBounds.clear();
        m_paraBoundsVersion = DrawItems.Version();
    }
    // The kept paragraph whose first piece is the last at or before drawItemNo.
    auto it = std::upper_bound(m_paraBounds.begin(), m_paraBounds.end(), drawItemNo,
        [](int piece, const TRVParaBounds& b) { return piece < b.First; });
    // The list is sorted by First. With 0..3 and 8..9 kept, a query for 5 finds 8..9 as the next
    // entry and 0..3 before it. That one ends at 3, so the bounds are worked out anew and go in
    // between.
    if (it != m_paraBounds.begin() && std::prev(it)->Last >= drawItemNo)
        return *std::prev(it);
    TRVParaBounds bounds;
    int first = drawItemNo;
    while (first > 0 && !IsDrawItemParaStartForRange(first))
        --first;
    bounds.First = first;
    // The walk back can also stop at piece 0 without finding a start. Such a run is kept with
    // IsPara false and gets no decoration.
    bounds.IsPara = IsDrawItemParaStartForRange(first);
    const int count = DrawItems.Count();
    int last = drawItemNo;
    while (last + 1 < count && !IsDrawItemParaStartForRange(last + 1))
        ++last;
    bounds.Last = last;
    // Sums are made in 64 bits, as top plus height plus spacing may pass the range of int. They
    // are clamped to the coordinate range just when stored.
    std::int64_t top = INT64_MAX, bottom = INT64_MIN, right = INT64_MIN;
    for (int i = first; i <= last; ++i) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        top = std::min<std::int64_t>(top, piece->Top);
        bottom = std::max<std::int64_t>(bottom, static_cast<std::int64_t>(piece->Top) + piece->Height + piece->SpacingBelow);
        right = std::max<std::int64_t>(right, static_cast<std::int64_t>(piece->Left) + piece->Width);
    }
    bounds.Top = RVClampCoord(top);
    bounds.Bottom = RVClampCoord(bottom);
    bounds.Right = RVClampCoord(right);
    // The iterator still points at the first entry with a greater First, so inserting there keeps
    // the order the binary search depends on.
    return *m_paraBounds.insert(it, bounds);
}

int TCustomRVFormattedData::LastPaintDrawItem(int clipBottom)
{
    const int count = DrawItems.Count();
    // Line tops grow from line to line: the first piece whose top is at or below the clip bottom
    // lies on the first line below it or on the line before.
    int lo = 0, hi = count;
    // Finds the first piece whose top is at or below the clip bottom. Tops within a line may
    // differ, so the result can lie in the middle of a line and is settled by whole lines below.
    while (lo < hi) {
        const int middle = lo + (hi - lo) / 2;
        if (DrawItems.TopOf(middle) >= clipBottom)
            hi = middle;
        else
            lo = middle + 1;
    }
    // Everything starts above the clip bottom. For an empty document this gives -1, which makes an
    // empty range for the caller.
    if (lo >= count)
        return count - 1;
    int start = lo;
    while (start > 0 && !DrawItems.GetItem(start)->StartsLine())
        --start;
    auto lineTop = [&](int lineStart) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(lineStart);
        // The top of the whole line, got from its first piece, which may itself stand lower than
        // the line does.
        return static_cast<std::int64_t>(piece->Top) - piece->LineTopOffset;
    };
    if (lineTop(start) < clipBottom) {
        // The line reaches into the clip: stop at the next line.
        do
            ++start;
        while (start < count && !DrawItems.GetItem(start)->StartsLine());
        if (start >= count)
            return count - 1;
    }
    return start - 1;
}

// --- PaintTo ---------------------------------------------------------------------------------------------

void TCustomRVFormattedData::PaintParaDecoration(qv::Canvas& canvas, TRVStyle& style, int firstNo, int lastNo,
    int xShift, int yShift)
{
    const TRVOptions options = GetOptions();
    const int leftMargin = GetLeftMargin();
    const int rightMargin = GetRightMargin();
    for (int p = firstNo; p <= lastNo;) {
        // A copy, not a reference, because the next call to ParaBoundsOf may change the container.
        // Moving p past the last piece handles each paragraph once, even when painting starts in
        // its middle.
        const TRVParaBounds bounds = ParaBoundsOf(p);
        p = bounds.Last + 1;
        if (!bounds.IsPara)
            continue;
        const int itemNo = DrawItems.ItemNoOf(bounds.First);
        TCustomRVItemInfo* item = GetItem(itemNo);
        if (item->StyleNo == rvsBreak)
            continue;
        const TParaInfo& para = style.ParaStyles()[item->ParaNo];
        // Nothing would show: no border, no background colour and no handler that might draw its
        // own.
        if (para.Border.Style == rvbNone && para.Background.Color == qv::clNone && !style.OnDrawParaBack)
            continue;
        // A negative first-line indent hangs out to the left and the decoration has to include it.
        // With a margin of 5, a left indent of 20 and a first indent of -10 the edge is 15; a
        // positive first indent leaves it at 25.
        std::int64_t left = static_cast<std::int64_t>(leftMargin) + para.LeftIndent + std::min(para.FirstIndent, 0);
        std::int64_t right;
        // The right edge follows the width the text is laid out to: the client width if the option
        // asks for it, the area width if no maximum is set, or else the maximum counted from the
        // left margin.
        if (options & rvoClientTextWidth)
            right = static_cast<std::int64_t>(GetWidth()) - rightMargin - para.RightIndent;
        else if (GetMaxTextWidth() < 1)
            right = static_cast<std::int64_t>(GetAreaWidth()) - rightMargin - para.RightIndent;
        else
            right = static_cast<std::int64_t>(leftMargin) + GetMaxTextWidth() - para.RightIndent;
        // Content wider than the paragraph, such as a broad picture, pushes the edge out so that
        // it stays inside the decoration.
        right = std::max<std::int64_t>(right, bounds.Right);
        const qv::TRect rect{RVClampCoord(left - xShift), RVClampCoord(static_cast<std::int64_t>(bounds.Top) - yShift),
            RVClampCoord(right - xShift), RVClampCoord(static_cast<std::int64_t>(bounds.Bottom) - yShift)};
        // Just the background grows by its own padding; the border starts from the plain
        // rectangle. The background is drawn first so that it cannot cover the border.
        qv::TRect grown = rect;
        para.Background.InflateRect(grown);
        // Set before the call so that a drawing handler can tell which item and document it is
        // painting.
        style.DrawItemIndex = itemNo;
        style.DrawRVData = this;
        style.DrawParaBack(canvas, item->ParaNo, grown, false, rvcmColor);
        para.Border.Draw(rect, canvas);
    }
}

void TCustomRVFormattedData::PaintSoftPageBreaks(qv::Canvas& canvas, TRVStyle& style, int firstNo, int lastNo,
    int xShift, int yShift)
{
    TRVSoftPageBreakList* breaks = GetSoftPageBreaks();
    const int firstItem = DrawItems.ItemNoOf(firstNo);
    // The search skips breaks of items above the painted range, and the loop ends at the first
    // break past lastNo. Both rely on the list being in document order. The caller has already
    // checked that the list exists.
    for (int i = breaks->FindFirstAtOrAfter(firstItem); i < breaks->Count(); ++i) {
        const TRVSoftPageBreakInfo* info = breaks->Get(i);
        if (info->ItemNo < 0 || info->ItemNo >= GetItemCount())
            break;
        int piece = -1, offs = 0;
        ItemToDrawItem(info->ItemNo, info->Offset, piece, offs);
        if (piece < 0)
            continue;
        if (piece > lastNo)
            break;
        // A break ahead of the very first piece would separate nothing.
        if (piece == 0 && info->ExtraData < 0)
            continue;
        std::int64_t y;
        // A negative ExtraData places the break above a whole line, so the highest top among the
        // line's pieces is used. Otherwise the break lies inside an item, at a distance below the
        // item's top that the item itself reports.
        if (info->ExtraData < 0) {
            int lineFirst = 0, lineLast = 0;
            GetLineDrawItems(piece, lineFirst, lineLast);
            y = INT64_MAX;
            for (int k = lineFirst; k <= lineLast; ++k)
                y = std::min<std::int64_t>(y, DrawItems.TopOf(k));
        } else {
            y = static_cast<std::int64_t>(DrawItems.TopOf(piece))
                + GetItem(info->ItemNo)->GetSoftPageBreakOffset(info->ExtraData);
        }
        style.DrawPageBreak(canvas, RVClampCoord(y - yShift - 1), xShift, rvpbSoftPageBreak, GetParentControl(), this,
            info->ItemNo, GetWidth());
    }
}

int TCustomRVFormattedData::MarksDrawnByPieceBefore(int drawItemNo)
{
    if (drawItemNo <= 0 || drawItemNo >= DrawItems.Count())
        return 0;
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    const TRVDrawLineInfo& before = *DrawItems.GetItem(drawItemNo - 1);
    // The marks must open their item, on the same line as the piece before, and that piece must
    // belong to the item directly ahead. Both pieces need characters. Any other case returns 0,
    // and the marks are drawn by their own piece.
    if (piece.StartsLine() || piece.Offs != 1 || piece.Length <= 0 || before.ItemNo + 1 != piece.ItemNo
        || before.Length <= 0)
        return 0;
    TCustomRVItemInfo* item = GetItem(piece.ItemNo);
    TCustomRVItemInfo* previous = GetItem(before.ItemNo);
    // The piece before has to reach the end of its item, or the marks would not follow its last
    // character. A piece with Offs 8 and Length 5 ends at 8 + 5 - 1 = 12, so the item length must
    // be 12.
    if (!item->IsText() || !item->IsUnicode() || !previous->IsText()
        || before.Offs + before.Length - 1 != GetItemLength(before.ItemNo))
        return 0;
    const TRVRawByteString& raw = GetItemTextRaw(piece.ItemNo);
    auto unitAt = [&](int k) {
        // Text is stored as two bytes per unit, low byte first: 0x01 then 0x03 gives U+0301, the
        // combining acute accent. The casts to unsigned char keep bytes above 0x7F from being
        // sign-extended.
        return static_cast<char16_t>(static_cast<unsigned char>(raw[2 * static_cast<size_t>(k)])
            | (static_cast<unsigned char>(raw[2 * static_cast<size_t>(k) + 1]) << 8));
    };
    // Bounded by the stored bytes as well as by the piece length, so that unitAt cannot read past
    // the end of the text.
    const int units = std::min(piece.Length, static_cast<int>(raw.size() / 2));
    int marks = 0;
    while (marks < units && qv::IsNonSpacingMark(unitAt(marks)))
        ++marks;
    if (marks == 0)
        return 0;
    // Both read in one direction, side by side on the line: left to right, the letter's piece
    // stands left of the marks' piece; right to left, right of it. A mark read in another
    // direction than its letter (a direction border between them) stays in its own piece.
    if (before.BiDiLevel != piece.BiDiLevel || GetItemBiDiMode(before.ItemNo) != GetItemBiDiMode(piece.ItemNo)
        || PieceReadsRightToLeft(drawItemNo - 1) != PieceReadsRightToLeft(drawItemNo))
        return 0;
    const bool rightToLeft = PieceReadsRightToLeft(drawItemNo);
    const std::int64_t letterEdge = rightToLeft ? before.Left : static_cast<std::int64_t>(before.Left) + before.Width;
    const std::int64_t marksEdge = rightToLeft ? static_cast<std::int64_t>(piece.Left) + piece.Width : piece.Left;
    // The two pieces must touch exactly. Reading left to right, a letter at 100 with width 8 ends
    // at 108, so the marks' piece must start at 108.
    if (letterEdge != marksEdge)
        return 0;
    // The same font draws both: the letter's glyph is the one the marks' shaping gives.
    const TRVStyle* style = GetRVStyle();
    if (!style)
        return 0;
    const TFontInfo& own = style->TextStyles()[GetActualStyle(*item)];
    const TFontInfo& letter = style->TextStyles()[GetActualStyle(*previous)];
    // Of the font styles just bold and italic are compared, since they change the glyph shapes.
    // Pieces that differ in underline, for example, can still share their marks.
    const qv::TFontStyles shape = qv::fsBold | qv::fsItalic;
    if (!AnsiSameText(own.FontName, letter.FontName) || own.Size != letter.Size
        || (own.Style & shape) != (letter.Style & shape) || own.CharScale != letter.CharScale
        || own.VShift != letter.VShift || own.SubSuperScriptType != letter.SubSuperScriptType
        || own.CharSpacing != letter.CharSpacing) {
            return 0;
    }
    return marks;
}

bool TCustomRVFormattedData::PieceIsHangingBlank(int drawItemNo)
{
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    // A text piece of zero width made up of spaces alone has nothing to show. The width test comes
    // first and spares the scan for ordinary pieces.
    if (piece.Width != 0 || piece.Length <= 0 || !GetItem(piece.ItemNo)->IsText())
        return false;
    const TRVRawByteString& text = GetItemTextRaw(piece.ItemNo);
    const unsigned options = GetItem(piece.ItemNo)->ItemOptions;
    for (int k = piece.Offs; k < piece.Offs + piece.Length; ++k)
        if (!IsSpaceAt(text, k, options))
            return false;
    return true;
}

void TCustomRVFormattedData::SetMarksAfterPiece(qv::Canvas& canvas, int drawItemNo)
{
    // The index past the last piece is allowed here, because MarksDrawnByPieceBefore answers 0 for
    // it.
    const int marks = MarksDrawnByPieceBefore(drawItemNo + 1);
    if (marks == 0)
        return;
    const TRVDrawLineInfo& next = *DrawItems.GetItem(drawItemNo + 1);
    // The marks are the first units of the next item, as they are counted only for a piece with
    // Offs 1. Each unit takes two bytes, hence the doubled length. The caller clears the setting
    // after drawing, or later text would get the marks too.
    canvas.SetMarksAfter(RawUnicodeToWideString(GetItemTextRaw(next.ItemNo).substr(0, 2 * static_cast<size_t>(marks))));
}

void TCustomRVFormattedData::PaintTextPiece(qv::Canvas& canvas, qv::Canvas* formatCanvas, TRVStyle& style,
    TRVPaintRun& run, int drawItemNo)
{
    if (PieceIsHangingBlank(drawItemNo))
        return;
    TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    const int itemNo = piece.ItemNo;
    TCustomRVItemInfo* item = GetItem(itemNo);
    const int styleNo = GetActualStyle(*item);
    const TRVBiDiMode paraBiDi = GetParaBiDiMode(item->ParaNo);
    const bool customPPI = GetFlags() & rvflCanUseCustomPPI;
    if (styleNo != run.LastStyle) {
        style.ApplyStyle(canvas, styleNo, paraBiDi, customPPI, nullptr, false);
        run.LastStyle = styleNo;
    }
    // Applied even when the style is unchanged, since pieces of one style may read in different
    // directions.
    ApplyPieceReading(canvas, drawItemNo);
    // What the canvas draws after the piece (a marker, an object) is not of its run.
    const struct OneRunEnds {
        qv::Canvas& Canvas;
        // A destructor does this so that each of the early returns below also leaves the alignment
        // flags cleared.
        ~OneRunEnds() { Canvas.SetTextAlign(Canvas.GetTextAlign() & ~(qv::TA_ONEDIRECTION | qv::TA_RTLPARAGRAPH)); }
    } oneRunEnds{canvas};
    const TFontInfo& fontInfo = style.TextStyles()[styleNo];
    const TRVBiDiMode bidi = GetItemBiDiMode(itemNo);
    const bool hover = fontInfo.Jump && (StateFlags & rvstHoverShown) && item->JumpIndex == HoveredJumpNo;

    // The shown text of the piece, in the form of the text style.
    const TRVRawByteString stored = DrawItems.GetString(drawItemNo, *this);
    const int count = DrawItems.Count();
    bool softWrapAfter = false;
    if (drawItemNo + 1 < count) {
        const TRVDrawLineInfo* next = DrawItems.GetItem(drawItemNo + 1);
        // The next piece starts a line without the document asking for one: it continues this
        // item, or its item does not begin on a new line. Such a break comes from wrapping and not
        // from the text.
        softWrapAfter = next->StartsLine() && (next->ItemNo == itemNo || !IsFromNewLine(next->ItemNo));
    }
    TRVRawByteString shown;
    const TRVCodePage codePage = GetStyleCodePage(styleNo);
    // The stored form and the style's form may differ, one being Unicode and the other not. The
    // text is then prepared in its stored form first and converted afterwards, so the preparation
    // is told the encoding the bytes really have.
    if (fontInfo.Unicode == item->IsUnicode()) {
        shown = PrepareTextForDisplay(stored, fontInfo, softWrapAfter, false, run.ShowSpecial, codePage);
    } else {
        TFontInfo asStored;
        asStored.StyleEx = fontInfo.StyleEx;
        asStored.Unicode = item->IsUnicode();
        shown = PrepareTextForDisplay(stored, asStored, softWrapAfter, false, run.ShowSpecial, codePage);
        shown = item->IsUnicode() ? RawUnicodeToAnsi(codePage, shown) : AnsiToRawUnicode(codePage, shown);
    }
    // These flags describe the converted text and so follow the style, not the item.
    const unsigned textFlags = fontInfo.Unicode ? rvItemUnicodeFlag : 0;
    const int length = piece.Length;
    // Positions count from 1 within the piece, not within the item.
    auto part = [&](int from, int n) { return CopyItemText(shown, from, n, textFlags); };

    // Selected characters B..E of the piece.
    bool any = false, whole = false;
    int b = 1, e = length;
    if (run.CompletelySelected) {
        any = whole = true;
    } else if (run.StartNo <= drawItemNo && drawItemNo <= run.EndNo) {
        // For a piece of length 10 holding both ends of the selection, with offsets 4 and 8, this
        // gives b 4 and e 7. An EndOffs past the length selects up to the last character, and an
        // end at place 1 gives e 0, so nothing is selected.
        b = drawItemNo == run.StartNo && run.StartOffs > 1 ? run.StartOffs : 1;
        e = drawItemNo == run.EndNo && run.EndOffs <= length ? run.EndOffs - 1 : length;
        // A piece is whole when it lies strictly between the selection ends, or when the selection
        // starts at its beginning and goes past its last character. It is then drawn once, in the
        // selected colours.
        whole = (run.StartNo < drawItemNo && drawItemNo < run.EndNo)
            || (drawItemNo == run.StartNo && run.StartOffs <= 1
                && (drawItemNo < run.EndNo || (drawItemNo == run.EndNo && length < run.EndOffs)));
        any = whole || e >= b;
    }

    const bool wantsFlags = static_cast<bool>(style.OnDrawStyleText);
    const bool wantsWidth = wantsFlags || run.Lines;
    qv::Canvas* measure = &canvas;
    const bool previewMeasure = run.Preview && formatCanvas && formatCanvas != &canvas;
    if (previewMeasure)
        measure = formatCanvas;
    const int itemLength = GetItemLength(itemNo);
    const int top = RVClampCoord(static_cast<std::int64_t>(piece.Top) - run.YShift);

    // Widths are measured on the format canvas in a preview, with the drawing font selected there.
    auto measureWidth = [&](const TRVRawByteString& text) {
        if (!previewMeasure)
            return GetItemTextWidth(text, canvas, textFlags);
        // The format canvas is borrowed: font, alignment and character spacing are taken from the
        // drawing canvas for one measurement and put back afterwards.
        const qv::TFont oldFont = measure->Font();
        const unsigned oldAlign = measure->SetTextAlign(canvas.GetTextAlign());
        const int oldExtra = measure->SetTextCharacterExtra(canvas.GetTextCharacterExtra());
        measure->SetFont(canvas.Font());
        const int width = GetItemTextWidth(text, *measure, textFlags);
        measure->SetFont(oldFont);
        measure->SetTextAlign(oldAlign);
        measure->SetTextCharacterExtra(oldExtra);
        return width;
    };
    // Combining marks that start the piece are drawn by the piece before, on their letter. They
    // stand at the piece's left end, or at its right end where it reads right to left.
    const int marksDrawnBefore = MarksDrawnByPieceBefore(drawItemNo);
    const bool marksAtRight = marksDrawnBefore > 0 && PieceReadsRightToLeft(drawItemNo);
    auto drawRun = [&](int from, int to, bool selected, int left, int width, int spaceBefore) {
        TRVTextDrawStates state = run.BaseTextState;
        if (selected)
            state |= rvtsSelected;
        if (hover)
            state |= rvtsHover;
        // These position flags matter just to a custom text handler and are left out without one.
        // The item offset of a run is the piece offset plus from - 1, so a run from 3 in a piece
        // at 8 starts at character 10.
        if (wantsFlags) {
            if (piece.Offs + from - 1 == 1)
                state |= rvtsItemStart;
            if (piece.Offs + to - 1 == itemLength)
                state |= rvtsItemEnd;
            if (from == 1)
                state |= rvtsDrawItemStart;
            if (to == length)
                state |= rvtsDrawItemEnd;
        }
        style.ApplyStyleColor(canvas, styleNo, state, run.Printing, rvcmColor);
        const int x = RVClampCoord(static_cast<std::int64_t>(left) - run.XShift);
        // In the line selection style the highlight fills the height of the screen line, not of
        // the piece, and one pixel more on either side. It must come before the text, which it
        // would otherwise cover. No brush is set here, so the fill uses the one current after
        // ApplyStyleColor.
        if (run.Lines && selected && width > 0 && run.BandValid)
            canvas.FillRect(qv::TRect{x - 1, RVClampCoord(static_cast<std::int64_t>(run.BandTop) - run.YShift),
                RVClampCoord(static_cast<std::int64_t>(x) + width + 1),
                RVClampCoord(static_cast<std::int64_t>(run.BandBottom) - run.YShift)});
        // The text after the marks starts where they end (they advance nothing in a shaped font).
        const int first = std::max(from, marksDrawnBefore + 1);
        // The run holds nothing but marks that the piece before has already drawn.
        if (first > to)
            return;
        const int skipped = first > from ? measureWidth(part(from, first - from)) : 0;
        // Marks of the next item belong to the last letter of this piece, so they are handed over
        // just for a run that reaches the piece's end.
        if (to == length)
            SetMarksAfterPiece(canvas, drawItemNo);
        // Where the skipped marks stand at the right end, the remaining text still begins at x.
        // Otherwise it begins after their width. The width passed on is reduced in both cases.
        style.DrawStyleText(first == 1 && to == length ? shown : part(first, to - first + 1), canvas, itemNo,
            piece.Offs + first - 1, styleNo, this, spaceBefore,
            marksAtRight ? x : RVClampCoord(static_cast<std::int64_t>(x) + skipped),
            top, width - skipped, piece.Height, width - skipped, state, run.Printing, false, rvcmColor, bidi,
            previewMeasure ? formatCanvas : nullptr);
        canvas.SetMarksAfter({});
    };

    // A partly selected piece is painted in full in its normal look first, and the selected
    // characters are then drawn over it.
    if (!any || !whole)
        drawRun(1, length, false, piece.Left, piece.Width, piece.JustifySpace);
    if (!any)
        return;
    if (whole) {
        drawRun(1, length, true, piece.Left, piece.Width, piece.JustifySpace);
        return;
    }
    // In text with visual reordering, neighbouring characters need not stand side by side, so one
    // rectangle from b to e may be wrong. If DrawBiDiTextPart reports that it did not draw the
    // part, the plain way below is used.
    if (PieceHasVisualOrder(drawItemNo, shown, textFlags)) {
        TRVTextDrawStates state = run.BaseTextState | rvtsSelected;
        if (hover)
            state |= rvtsHover;
        style.ApplyStyleColor(canvas, styleNo, state, run.Printing, rvcmColor);
        if (DrawBiDiTextPart(RVClampCoord(static_cast<std::int64_t>(piece.Left) + piece.JustifySpace - run.XShift), top,
                piece.Width - piece.JustifySpace, true, textFlags, b, e, *measure, canvas, shown, piece.Height))
            return;
    }
    const int before = b > 1 ? measureWidth(part(1, b - 1)) : 0;
    int width = wantsWidth ? measureWidth(part(b, e - b + 1)) : 0;
    // A selection from the first character also covers the justification space in front of it.
    // Later runs start beyond that space: with Left 50, a space of 6 and 30 of text before b, the
    // run begins at 86 and gets no extra space of its own.
    if (b == 1) {
        if (wantsWidth)
            width += piece.JustifySpace;
        drawRun(b, e, true, piece.Left, width, piece.JustifySpace);
    } else {
        drawRun(b, e, true, RVClampCoord(static_cast<std::int64_t>(piece.Left) + before + piece.JustifySpace), width, 0);
    }
}

void TCustomRVFormattedData::PaintParaMark(qv::Canvas& canvas, TRVStyle& style, TRVPaintRun& run, int drawItemNo)
{
    const int count = DrawItems.Count();
    TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    const bool last = drawItemNo + 1 >= count;
    if (!last) {
        const TRVDrawLineInfo* next = DrawItems.GetItem(drawItemNo + 1);
        // Only the end of an item followed by a paragraph start or a line break gets a mark.
        if (next->ItemNo == piece.ItemNo || !next->StartsLine() || !IsFromNewLine(next->ItemNo))
            return;
    }
    // The mark takes the style of the text painted last, or style 0 if the canvas holds none, for
    // example after an item that reset LastStyle.
    const int styleNo = run.LastStyle >= 0 ? run.LastStyle : 0;
    TCustomRVItemInfo* item = GetItem(piece.ItemNo);
    style.ApplyStyle(canvas, styleNo, GetParaBiDiMode(item->ParaNo), GetFlags() & rvflCanUseCustomPPI, nullptr, false);
    style.ApplyStyleColor(canvas, styleNo, run.BaseTextState, run.Printing, rvcmColor);
    run.LastStyle = styleNo;
    if (IsSymbolFont(canvas.Font())) {
        canvas.Font().Name = "Arial";
        canvas.Font().Charset = qv::DEFAULT_CHARSET;
        // The canvas font no longer matches the style, so the next text piece has to apply its
        // style again.
        run.LastStyle = -1;
    }
    std::string mark = "\xB6";
    // The next item starts on a new line but does not start a paragraph, so this is a line break
    // inside the paragraph.
    if (!last && !IsParaStart(DrawItems.ItemNoOf(drawItemNo + 1))) {
        // A line break: the carriage-return arrow of the Symbol font.
        mark = "\xBF";
        canvas.Font().Name = "Symbol";
        canvas.Font().Charset = qv::SYMBOL_CHARSET;
        run.LastStyle = -1;
    }
    const qv::TSize size = canvas.TextExtent(mark);
    const bool rightToLeft = GetParaBiDiMode(item->ParaNo) == rvbdRightToLeft;
    // The mark stands after the text in reading direction: left of the piece in a right-to-left
    // paragraph, right of it otherwise.
    const std::int64_t x = rightToLeft ? static_cast<std::int64_t>(piece.Left) - size.cx
                                       : static_cast<std::int64_t>(piece.Left) + piece.Width;
    // Lined up with the bottom of the piece: at top 100 and height 20, a mark 16 high is drawn at
    // 104.
    const std::int64_t y = static_cast<std::int64_t>(piece.Top) + piece.Height - size.cy;
    canvas.TextOut(RVClampCoord(x - run.XShift), RVClampCoord(y - run.YShift), mark);
}

void TCustomRVFormattedData::PaintWordPainters(qv::Canvas& canvas, TRVStyle& style, TRVPaintRun& run, int firstNo,
    int lastNo)
{
    for (int i = firstNo; i <= lastNo; ++i) {
        TRVDrawLineInfo& piece = *DrawItems.GetItem(i);
        TCustomRVItemInfo* item = GetItem(piece.ItemNo);
        if (!item->WordPainters || item->WordPainters->Count() == 0 || !item->IsText() || piece.Length <= 0)
            continue;
        // The font is applied although no text is drawn here, because the widths further down are
        // measured on this canvas.
        const int styleNo = GetActualStyle(*item);
        if (styleNo != run.LastStyle) {
            style.ApplyStyle(canvas, styleNo, GetParaBiDiMode(item->ParaNo), GetFlags() & rvflCanUseCustomPPI,
                nullptr, false);
            run.LastStyle = styleNo;
        }
        ApplyPieceReading(canvas, i);
        const TFontInfo& fontInfo = style.TextStyles()[styleNo];
        // The text is measured as it is stored, without conversion, so the flags follow the item.
        // PaintTextPiece differs in that it works on text converted to the style's form.
        const unsigned textFlags = item->IsUnicode() ? rvItemUnicodeFlag : 0;
        const TRVRawByteString shown = DrawItems.GetString(i, *this);
        const std::int64_t pieceFirst = piece.Offs;
        const std::int64_t pieceLast = static_cast<std::int64_t>(piece.Offs) + piece.Length - 1;
        for (int k = 0; k < item->WordPainters->Count(); ++k) {
            TRVWordPainter* painter = item->WordPainters->GetItem(k);
            const std::int64_t first = painter->StartOffset;
            const std::int64_t last = first + painter->Length - 1;
            // The painter's range holds its characters; one that only touches the piece draws nothing.
            if (painter->Length <= 0 || first > pieceLast || last < pieceFirst)
                continue;
            // Cuts the painter's range to this piece and counts it from the piece's first
            // character. For a piece with characters 11..20 and a painter on 18..23, b is 8 and e
            // is 10; the rest falls to the following pieces.
            const int b = static_cast<int>(std::max<std::int64_t>(first - pieceFirst + 1, 1));
            const int e = static_cast<int>(std::min<std::int64_t>(last - pieceFirst + 1, piece.Length));
            int left = 0, right = 0;
            bool placed = false;
            if (PieceHasVisualOrder(i, shown, textFlags))
                placed = GetBiDiSelectionBounds(canvas, shown, b, right, left, piece.Width - piece.JustifySpace,
                    textFlags, e - b + 1);
            // Without reordering, or if the bounds could not be found, the left edge is the width
            // of the text before b and the right edge adds the width of the range.
            if (!placed) {
                left = b > 1 ? GetItemTextWidth(CopyItemText(shown, 1, b - 1, textFlags), canvas, textFlags) : 0;
                right = left + GetItemTextWidth(CopyItemText(shown, b, e - b + 1, textFlags), canvas, textFlags);
            }
            // The text starts after the justification space, so the mark has to be moved by the
            // same amount.
            const std::int64_t dx = static_cast<std::int64_t>(piece.Left) + piece.JustifySpace - run.XShift;
            const std::int64_t dy = static_cast<std::int64_t>(piece.Top) - run.YShift;
            const qv::TRect rect{RVClampCoord(left + dx), RVClampCoord(dy), RVClampCoord(right + dx),
                RVClampCoord(dy + piece.Height)};
            (void)fontInfo;
            painter->Draw(canvas, 0, rect, style);
        }
    }
}

void TCustomRVFormattedData::PaintTo(qv::Canvas& canvas, const qv::TRect& clipRect, bool strictTop,
    bool strictBottom, bool preview, bool printing, int extraXShift, int extraYShift)
{
    TRVStyle* style = GetRVStyle();
    if (!style)
        return;
    TRVPaintRun run;
    run.FormatCanvas = GetFormatCanvasEx(&canvas);
    GetDrawItemSelectionBounds(run.StartNo, run.EndNo, run.StartOffs, run.EndOffs, true);
    const int hOffs = GetHOffs();
    const int vOffs = GetVOffs();
    // The clip corner becomes the canvas origin. With a scroll offset of 100, a clip left of 20
    // and no extra shift, document x 150 is painted at 30.
    run.XShift = RVClampCoord(static_cast<std::int64_t>(hOffs) + clipRect.Left + extraXShift);
    run.YShift = RVClampCoord(static_cast<std::int64_t>(vOffs) + clipRect.Top + extraYShift);
    run.DocClip = qv::TRect{RVClampCoord(static_cast<std::int64_t>(clipRect.Left) + hOffs),
        RVClampCoord(static_cast<std::int64_t>(clipRect.Top) + vOffs),
        RVClampCoord(static_cast<std::int64_t>(clipRect.Right) + hOffs),
        RVClampCoord(static_cast<std::int64_t>(clipRect.Bottom) + vOffs)};
    // A clear brush lets text and items leave the background already on the canvas visible around
    // them.
    canvas.Brush().Style = qv::bsClear;
    run.Focused = IsControlFocused();
    if (run.Focused) {
        run.BaseTextState |= rvtsControlFocused;
        run.BaseItemState |= rvidsControlFocused;
    }
    const TRVOptions options = GetOptions();
    run.ShowSpecial = options & rvoShowSpecialCharacters;
    if (run.ShowSpecial) {
        run.BaseTextState |= rvtsSpecialCharacters;
        run.BaseItemState |= rvidsShowSpecialCharacters;
    }
    if (GetFlags() & rvflCanUseCustomPPI)
        run.BaseItemState |= rvidsCanUseCustomPPI;
    if (preview)
        run.BaseItemState |= rvidsPaintPreview;
    if (printing)
        run.BaseItemState |= rvidsPaintPrinting;
    run.Preview = preview;
    run.Printing = printing;
    run.CompletelySelected = StateFlags & rvstCompletelySelected;
    run.SelectionExists = SelectionExists();
    run.Lines = style->SelectionStyle == rvssLines;
    run.Control = GetParentControl();

    const int count = DrawItems.Count();
    if (count > 0) {
        int firstNo = GetFirstPaintDrawItem(run.DocClip.Top);
        // Strict top leaves out lines cut by the upper edge. firstNo moves to each line start
        // until a line has a piece at or below the clip top. With lines at pieces 0, 4 and 9 whose
        // tops are 80, 100 and 120 and a clip top of 100, the result is 4.
        if (strictTop) {
            bool seenBelow = false;
            for (int i = firstNo; i < count; ++i) {
                const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
                if (piece->StartsLine()) {
                    if (seenBelow)
                        break;
                    firstNo = i;
                }
                if (piece->Top >= run.DocClip.Top)
                    seenBelow = true;
            }
        }
        const int lastNo = LastPaintDrawItem(run.DocClip.Bottom);

        // Decoration, then text backgrounds, then the pieces: each layer covers the one before, so
        // the order of these passes matters.
        PaintParaDecoration(canvas, *style, firstNo, lastNo, run.XShift, run.YShift);

        if (style->OnDrawTextBack) {
            for (int i = firstNo; i <= lastNo; ++i) {
                const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
                TCustomRVItemInfo* item = GetItem(piece->ItemNo);
                if (!item->IsText())
                    continue;
                const int styleNo = GetActualStyle(*item);
                const bool hover = style->TextStyles()[styleNo].Jump && (StateFlags & rvstHoverShown)
                    && item->JumpIndex == HoveredJumpNo;
                style->DrawTextBack(canvas, piece->ItemNo, styleNo, this, piece->Left - run.XShift,
                    piece->Top - run.YShift, piece->Width, piece->Height, hover ? rvtsHover : 0);
            }
        }

        if (GetSoftPageBreaks() && (options & rvoShowPageBreaks))
            PaintSoftPageBreaks(canvas, *style, firstNo, lastNo, run.XShift, run.YShift);

        const bool paraMarks = run.ShowSpecial && (RVVisibleSpecialCharacters & 4);
        for (int i = firstNo; i <= lastNo; ++i) {
            TRVDrawLineInfo& piece = *DrawItems.GetItem(i);
            // Strict bottom leaves out pieces that do not fit completely. The loop goes on,
            // because a lower piece of the same line may still fit.
            if (strictBottom && static_cast<std::int64_t>(piece.Top) + piece.Height > run.DocClip.Bottom)
                continue;
            const int itemNo = piece.ItemNo;
            TCustomRVItemInfo* item = GetItem(itemNo);
            // An item can be spread over several pieces, and its page break and checkpoint must be
            // drawn once, with the first.
            const bool firstOfItem = i == 0 || DrawItems.ItemNoOf(i - 1) != itemNo;

            // The band is worked out at the first piece of a line and reused by the rest of it.
            // Clearing BandValid here keeps a line without a band from using the previous line's.
            if (piece.StartsLine()) {
                run.BandValid = false;
                if (run.SelectionExists && run.Lines && GetItemBiDiMode(itemNo) == rvbdUnspecified) {
                    int lineFirst = 0, lineLast = 0;
                    GetLineDrawItems(i, lineFirst, lineLast);
                    std::int64_t top = INT64_MAX, bottom = INT64_MIN;
                    for (int k = lineFirst; k <= lineLast; ++k) {
                        const TRVDrawLineInfo* p = DrawItems.GetItem(k);
                        top = std::min<std::int64_t>(top, p->Top);
                        bottom = std::max<std::int64_t>(bottom, static_cast<std::int64_t>(p->Top) + p->Height + p->SpacingBelow);
                    }
                    // The spacing before and after the paragraph is added at its first and last
                    // line, so that the highlight also covers the gaps between selected
                    // paragraphs.
                    if (IsDrawItemParaStartForRange(lineFirst))
                        top -= style->ParaStyles()[item->ParaNo].SpaceBefore;
                    const int lastItem = DrawItems.ItemNoOf(lineLast);
                    if (lineLast + 1 >= count || IsDrawItemParaStartForRange(lineLast + 1))
                        bottom += style->ParaStyles()[GetItemPara(lastItem)].SpaceAfter;
                    run.BandTop = RVClampCoord(top);
                    run.BandBottom = RVClampCoord(bottom);
                    run.BandValid = true;
                }
            }

            if ((options & rvoShowPageBreaks) && firstOfItem && item->GetPageBreakBefore()) {
                int lineFirst = 0, lineLast = 0;
                GetLineDrawItems(i, lineFirst, lineLast);
                std::int64_t lineTop = INT64_MAX;
                for (int k = lineFirst; k <= lineLast; ++k)
                    lineTop = std::min<std::int64_t>(lineTop, DrawItems.TopOf(k));
                style->DrawPageBreak(canvas, RVClampCoord(lineTop - run.YShift - 1), run.XShift, rvpbPageBreak,
                    run.Control, this, itemNo, GetWidth());
                // Page breaks and checkpoints are drawn through the same canvas and may leave
                // another font on it.
                run.LastStyle = -1;
            }
            if ((options & rvoShowCheckpoints) && firstOfItem && item->Checkpoint) {
                style->DrawCheckpoint(canvas, piece.Left - run.XShift, piece.Top - run.YShift, 0, GetWidth(), this,
                    itemNo, run.XShift, item->Checkpoint->RaiseEvent, run.Control);
                run.LastStyle = -1;
            }
            if (item->GetBoolValueEx(2, style))
                HyperlinkPainted(this, itemNo,
                    Shifted(qv::Bounds(piece.Left, piece.Top, piece.Width, piece.Height), run.XShift, run.YShift));

            if (!item->IsText()) {
                TRVItemDrawStates state = run.BaseItemState;
                // For an item that is not text, offset 0 is the place before it and 1 the place
                // after it. It is therefore left out when the selection ends at 0 or starts at 1
                // on its piece.
                const bool selected = run.CompletelySelected
                    || !(i < run.StartNo || i > run.EndNo || (i == run.EndNo && run.EndOffs == 0)
                        || (i == run.StartNo && run.StartOffs == 1));
                if (selected)
                    state |= rvidsSelected;
                if (item == CurrentItem)
                    state |= rvidsCurrent;
                if ((StateFlags & rvstHoverShown) && HoveredJumpNo != -1 && item->JumpIndex == HoveredJumpNo
                    && item->GetBoolValueEx(2, style))
                    state |= rvidsHover;
                if (GetParaBiDiMode(item->ParaNo) == rvbdRightToLeft)
                    state |= rvidsRTL;
                const int x = RVClampCoord(static_cast<std::int64_t>(piece.Left) - run.XShift);
                const int y = RVClampCoord(static_cast<std::int64_t>(piece.Top) - run.YShift);
                // Full-width items get the extra shifts as separate arguments. XShift and YShift
                // already contain them, so they are added back here to avoid counting them twice.
                if (item->GetBoolValue(0)) {
                    int right = (options & rvoClientTextWidth) ? GetWidth() : GetAreaWidth();
                    const int maxWidth = GetMaxTextWidth();
                    // A maximum text width limits the right edge, with both margins included
                    // because the right margin is subtracted again in the call.
                    if (maxWidth > 0)
                        right = static_cast<int>(std::min<std::int64_t>(right,
                            static_cast<std::int64_t>(maxWidth) + GetLeftMargin() + GetRightMargin()));
                    item->PaintFullWidth(RVClampCoord(static_cast<std::int64_t>(piece.Left) + extraXShift - run.XShift),
                        RVClampCoord(static_cast<std::int64_t>(right) + extraXShift - GetRightMargin() - run.XShift),
                        RVClampCoord(static_cast<std::int64_t>(piece.Top) + extraYShift - run.YShift), canvas, state,
                        *style, clipRect, extraXShift, extraYShift);
                } else {
                    // The line band is filled behind a selected item before it is painted. The
                    // brush is set back to clear afterwards, as the following pieces expect.
                    if (selected && run.SelectionExists && run.Lines && run.BandValid && item->StyleNo != rvsListMarker) {
                        const qv::TColor color = run.Focused ? style->SelColor : style->InactiveSelColor;
                        if (color != qv::clNone) {
                            canvas.Brush().Color = color;
                            canvas.Brush().Style = qv::bsSolid;
                            canvas.FillRect(qv::TRect{x, RVClampCoord(static_cast<std::int64_t>(run.BandTop) - run.YShift),
                                RVClampCoord(static_cast<std::int64_t>(x) + piece.Width),
                                RVClampCoord(static_cast<std::int64_t>(run.BandBottom) - run.YShift)});
                            canvas.Brush().Style = qv::bsClear;
                        }
                    }
                    if (printing && item->GetBoolValueEx(1, style)) {
                        TRVScreenAndDevice sad;
                        GetScaleInfo(canvas, sad);
                        // At least one pixel each way, so that the bitmap is never created empty.
                        qv::TSize size{std::max(1, item->GetImageWidth(style)), std::max(1, item->GetImageHeight(style))};
                        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item))
                            size = picture->PrintedImageSize(piece, sad);
                        qv::Bitmap bitmap(size.cx, size.cy);
                        // The bitmap starts with what lies behind the item, so that a
                        // transparent picture shows it.
                        qv::TRect area;
                        qv::TColor behindColor = qv::clNone;
                        // The background bitmap is created on demand by GetItemBackground and
                        // owned here, so it is freed at the end of this block.
                        std::unique_ptr<qv::Bitmap> behind;
                        bool useBehind = false;
                        GetItemBackground(itemNo, area, true, behindColor, behind, useBehind);
                        if (useBehind && behind)
                            bitmap.GetCanvas().Draw(0, 0, *behind);
                        else if (behindColor != qv::clNone)
                            bitmap.Fill(behindColor);
                        // The item may give its picture at its own size (a stretched picture):
                        // it is stretched to the size the item takes.
                        if (item->PrintToBitmap(bitmap, preview, *this, piece, -1, rvcmColor))
                            DrawGraphicScaled(canvas, x + ScreenToDeviceX(item->GetBorderWidth(), &sad),
                                y + ScreenToDeviceY(item->GetBorderHeight(), &sad), size.cx, size.cy, &sad, bitmap,
                                true);
                    } else {
                        item->Paint(x, y, canvas, state, *style, piece);
                    }
                }
                if (item->GetBoolValue(3))
                    run.LastStyle = -1;
            } else {
                PaintTextPiece(canvas, run.FormatCanvas, *style, run, i);
            }

            // Called at the last piece of an item; PaintParaMark then decides whether a paragraph
            // or a line really ends there.
            if (paraMarks && (i + 1 >= count || DrawItems.ItemNoOf(i + 1) != itemNo))
                PaintParaMark(canvas, *style, run, i);
        }
        // A separate pass after the pieces, so that no later piece can paint over the marks on
        // words.
        PaintWordPainters(canvas, *style, run, firstNo, lastNo);
        if ((options & rvoShowCheckpoints) && PendingCheckpoint)
            style->DrawCheckpoint(canvas, -1, RVClampCoord(static_cast<std::int64_t>(DocumentHeight) - run.YShift - GetBottomMargin()),
                0, GetWidth(), this, -1, run.XShift, PendingCheckpoint->RaiseEvent, run.Control);
        DrawItemResizer(canvas, run.XShift, run.YShift, firstNo, lastNo);
        return;
    }
    // A document without pieces can still hold a pending checkpoint, which is drawn at the same
    // place as in a filled one.
    if ((options & rvoShowCheckpoints) && PendingCheckpoint)
        style->DrawCheckpoint(canvas, -1, RVClampCoord(static_cast<std::int64_t>(DocumentHeight) - run.YShift - GetBottomMargin()),
            0, GetWidth(), this, -1, run.XShift, PendingCheckpoint->RaiseEvent, run.Control);
    // The range 0 to -1 is empty, as there are no pieces.
    DrawItemResizer(canvas, run.XShift, run.YShift, 0, -1);
}

// --- the background ------------------------------------------------------------------------------------------

void TCustomRVFormattedData::PaintBackground(qv::Canvas& canvas, const qv::TRect& rect)
{
    int ox = 0, oy = 0;
    GetOrigin(ox, oy);
    const qv::TColor color = GetColor();
    if (TRVBackground* background = GetBackground()) {
        // The scroll offsets and the origin go along with the view size, so the background can be
        // placed by its position in the document and not by the rectangle being painted.
        background->Draw(canvas, rect, GetHOffs() + ox, GetVOffs() + oy, 0, 0, GetWidth(), GetHeight(), color, false,
            false);
    } else if (color != qv::clNone) {
        canvas.Brush().Color = color;
        canvas.Brush().Style = qv::bsSolid;
        // The fill starts at 0, 0 because the canvas origin stands for the corner of rect; just
        // the size of rect is used.
        canvas.FillRect(qv::TRect{0, 0, rect.Width(), rect.Height()});
    }
}

void TCustomRVFormattedData::GetItemBackground(int itemNo, qv::TRect& rect, bool useItemSize, qv::TColor& color,
    std::unique_ptr<qv::Bitmap>& bitmap, bool& useBitmap)
{
    useBitmap = false;
    TRVStyle* style = GetRVStyle();
    color = qv::clNone;
    if (style && itemNo >= 0 && itemNo < GetItemCount())
        color = style->ParaStyles()[GetItemPara(itemNo)].Background.Color;
    // A paragraph colour hides the document background, so the colour alone is the answer and
    // useBitmap stays false.
    if (color != qv::clNone)
        return;
    color = GetColor();
    TRVBackground* background = GetBackground();
    if (!background || background->Style == bsNoBitmap)
        return;
    // A bitmap passed in by the caller is reused; otherwise one is made here and the caller owns
    // it.
    if (!bitmap)
        bitmap = std::make_unique<qv::Bitmap>();
    // Without a piece the item has no place in the layout and so nothing to cut from the
    // background. color still holds the document colour then.
    const int piece = itemNo >= 0 && itemNo < GetItemCount() ? ItemToFirstDrawItem(itemNo) : -1;
    if (piece < 0)
        return;
    useBitmap = true;
    if (useItemSize) {
        TCustomRVItemInfo* item = GetItem(itemNo);
        const TRVDrawLineInfo* p = DrawItems.GetItem(piece);
        // The picture area without its border, in document coordinates. Without useItemSize the
        // caller must fill rect beforehand, in the same coordinates.
        rect = qv::Bounds(p->Left + item->GetBorderWidth(), p->Top + item->GetBorderHeight(),
            item->GetImageWidth(style), item->GetImageHeight(style));
    }
    bitmap->SetSize(std::max(0, rect.Width()), std::max(0, rect.Height()));
    bitmap->Fill(color);
    // PaintBackground expects view coordinates and adds the scroll offsets itself, so they are
    // taken off here.
    const qv::TRect inView = Shifted(rect, GetHOffs(), GetVOffs());
    PaintBackground(bitmap->GetCanvas(), inView);
}

// --- repaint requests -------------------------------------------------------------------------------------------

void TCustomRVFormattedData::HyperlinkPainted(TCustomRVFormattedData* rvData, int itemNo, const qv::TRect& rect)
{
    // Passed to the outermost document with rvData unchanged, so the receiver still knows which
    // document holds the link. The comparison with this stops the root from calling itself without
    // end.
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        root->HyperlinkPainted(rvData, itemNo, rect);
}

bool TCustomRVFormattedData::IsControlFocused()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    // A nested document has no focus of its own and asks the root. Without another root to ask,
    // the answer is false.
    return root && root != this ? root->IsControlFocused() : false;
}

void TCustomRVFormattedData::InvalidateParentControl()
{
    // The cast gives null if the root is of another class, and the request is then dropped, just
    // as it is when this document is the root.
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->InvalidateParentControl();
}

void TCustomRVFormattedData::RefreshParentControl()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->RefreshParentControl();
}

void TCustomRVFormattedData::CanvasDrawn(const qv::TRect& rect)
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->CanvasDrawn(rect);
}

bool TCustomRVFormattedData::IsControlDestroying()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    return root && root != this ? root->IsControlDestroying() : false;
}
