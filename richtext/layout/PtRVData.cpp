// Printable documents: the base that answers its place from the printing control, the page and
// footnote records, and drawing one page on any canvas.
#include "richtext/layout/PtRVData.h"
#include "richtext/layout/PtblRV.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVSubData.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVBack.h"

#include <algorithm>

// --- note and page records ------------------------------------------------------------------------------

bool TRVFootnoteRefList::Contains(const TRVFootnotePtblRVData* note) const
{
    return std::find(Items.begin(), Items.end(), note) != Items.end();
}

bool TRVFootnoteRefList::Remove(const TRVFootnotePtblRVData* note)
{
    auto it = std::find(Items.begin(), Items.end(), note);
    if (it == Items.end())
        return false;
    Items.erase(it);
    return true;
}

void TRVFootnoteRefList::SortByNumber()
{
    std::stable_sort(Items.begin(), Items.end(), [](const TRVFootnotePtblRVData* a, const TRVFootnotePtblRVData* b) {
        return a->Footnote->Counter < b->Footnote->Counter;
    });
}

void TRVPageInfo::Assign(const TRVPageInfo& source)
{
    TopY = source.TopY;
    FirstPiece = source.FirstPiece;
    FirstPartNo = source.FirstPartNo;
    ContinuedTop = source.ContinuedTop;
    UsedHeight = source.UsedHeight;
    // The list is copied, not the notes it points to, so either page record can then add or remove
    // references without changing the other.
    PageFootnotes.reset();
    if (source.PageFootnotes)
        PageFootnotes = std::make_unique<TRVFootnoteRefList>(*source.PageFootnotes);
}

TRVPageInfo& TRVPageCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    return *m_pages[static_cast<size_t>(index)];
}

TRVPageInfo& TRVPageCollection::Add()
{
    // Each record sits in its own allocation, so the returned reference stays valid when later
    // calls make the vector grow.
    m_pages.push_back(std::make_unique<TRVPageInfo>());
    return *m_pages.back();
}

void TRVFootnoteList::SortByItem()
{
    // The order is by item address, which says nothing of the place in the document; it serves the
    // binary search in FindByItem. std::less gives a total order even for pointers to unrelated
    // objects.
    std::sort(m_notes.begin(), m_notes.end(), [](const auto& a, const auto& b) {
        return std::less<const TRVFootnoteItemInfo*>()(a->Footnote, b->Footnote);
    });
}

TRVFootnotePtblRVData* TRVFootnoteList::FindByItem(const TRVFootnoteItemInfo* item) const
{
    // Needs the order SortByItem makes; after notes are added the list has to be sorted again.
    // lower_bound stops at the first address not below the key, which may belong to another note,
    // hence the equality test before the result.
    auto it = std::lower_bound(m_notes.begin(), m_notes.end(), item, [](const auto& note, const TRVFootnoteItemInfo* key) {
        return std::less<const TRVFootnoteItemInfo*>()(note->Footnote, key);
    });
    return it != m_notes.end() && (*it)->Footnote == item ? it->get() : nullptr;
}

int TRVFootnoteDrawItem::GetFootnoteNumberOnPage() const { return DocumentRVData ? DocumentRVData->NumberOnPage : 0; }

void RegisterFootnoteDrawItems()
{
    // A factory set earlier stays, so the call from each printable document's constructor has an
    // effect only while none is set.
    if (!TRVFootnoteItemInfo::DrawItemFactory)
        TRVFootnoteItemInfo::DrawItemFactory
            = [](TRVFootnoteItemInfo&, TCustomRVData*) { return std::make_unique<TRVFootnoteDrawItem>(); };
}

// --- the printable base ---------------------------------------------------------------------------------------

TCustomPrintableRVData::TCustomPrintableRVData(TCustomPrintableRV& control, bool shareItems)
    : TZozaRizaRVData(control, shareItems)
    , m_printControl(&control)
{
    RegisterFootnoteDrawItems();
}

TCustomPrintableRVData::~TCustomPrintableRVData() = default;

std::unique_ptr<qv::Bitmap> TCustomPrintableRVData::PrintedControlImage(TRVControl& control)
{
    TCustomRVPrint& print = PrintControl().RVPrint();
    std::unique_ptr<qv::Bitmap> image;
    // The handler fills the image and the caller owns it. Without a handler, or when it leaves the
    // image empty, the result is null.
    if (print.OnPrintComponent)
        print.OnPrintComponent(print, &control, image);
    return image;
}

void TCustomPrintableRVData::StopSharing()
{
    if (!ShareItems())
        return;
    // The formatting goes first because the draw items refer to items by number, and those numbers
    // mean nothing once the empty list replaces the shared one. The empty list is made once and
    // kept as a member, as UseItemsOf is given only a plain pointer to it.
    ResetFormatting();
    if (!m_noItems)
        m_noItems = std::make_unique<TRVSubData>(nullptr, nullptr);
    UseItemsOf(m_noItems.get());
}

std::unique_ptr<qv::Canvas> TCustomPrintableRVData::CreatePrintCanvas() { return nullptr; }
void TCustomPrintableRVData::FreePrintCanvas(std::unique_ptr<qv::Canvas>) { }

int TCustomPrintableRVData::GetPageTopCoord(int) { return 0; }
int TCustomPrintableRVData::GetPageTopCoord2(int) { return 0; }

bool TCustomPrintableRVData::GetFirstParaListInfo(int& listNo, int& level)
{
    listNo = m_printControl->FirstParaListNo;
    level = m_printControl->FirstParaLevel;
    return listNo >= 0;
}

int TCustomPrintableRVData::GetWidth() { return m_printControl->PageClientWidth; }
int TCustomPrintableRVData::GetHeight() { return m_printControl->PageClientHeight; }

const TRVScreenAndDevice& TCustomPrintableRVData::PrintResolution()
{
    static const TRVScreenAndDevice screen;
    return screen;
}

void TCustomPrintableRVData::GetDrawItemsRange(int, int& first, int& part, int& last)
{
    // Here a page takes every draw item. A part of -1 means the first piece is not cut by the page
    // start; with no draw items last becomes -1 and a loop from first to last does nothing.
    first = 0;
    part = -1;
    last = DrawItems.Count() - 1;
}

namespace {

// Frees what a page drawing keeps while it runs, also when drawing fails.
class PageDrawingGuard {
public:
    PageDrawingGuard(std::unique_ptr<qv::Bitmap>& background, int& piece)
        : m_background(background)
        , m_piece(piece)
    {
    }
    ~PageDrawingGuard()
    {
        m_background.reset();
        m_piece = -1;
    }

private:
    std::unique_ptr<qv::Bitmap>& m_background;
    int& m_piece;
};

}

int TCustomPrintableRVData::PieceBottomOnPage(int pieceNo, int first, int part, int last, int topCoord)
{
    TRVDrawLineInfo& piece = *DrawItems.GetItem(pieceNo);
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(&piece);
    // Pages can cut a piece made of several parts. If the page starts with one of its parts, the
    // bottom is that part's height less topCoord; if the page ends with such a piece, only its
    // part 0 counts. With Top 1000, topCoord 400 and a part 0 of 120 the bottom is 720. Other
    // pieces count with their full height and the spacing below.
    if (pieceNo == first && part >= 0 && multi && part < multi->PartsList.Count())
        return multi->PartsList.Get(part)->Height - topCoord;
    if (pieceNo == last && pieceNo != first && multi && multi->PartsList.Count() > 0)
        return piece.Top - topCoord + multi->PartsList.Get(0)->Height;
    return piece.Top + piece.Height + piece.SpacingBelow - topCoord;
}

void TCustomPrintableRVData::DrawParagraphDecoration(qv::Canvas& canvas, TRVStyle& style,
    const TRVScreenAndDevice& sad, int first, int part, int last, int topCoord, int left)
{
    // When the page starts with a part of a piece, the pieces after it need another offset:
    // topCoord serves the first piece, topCoord2 the rest.
    const int topCoord2 = part >= 0 ? GetPageTopCoord2(m_pageNo) : topCoord;
    auto coordOf = [&](int i) { return i > first && part >= 0 ? topCoord2 : topCoord; };
    const int leftMargin = GetLeftMargin();
    for (int i = first; i <= last; ++i) {
        // The first piece passes even when its paragraph began on an earlier page, so the rest of
        // that paragraph gets its decoration here too.
        if (i != first && !IsDrawItemParaStart(i))
            continue;
        const int itemNo = DrawItems.ItemNoOf(i);
        TCustomRVItemInfo* item = GetItem(itemNo);
        if (item->StyleNo == rvsBreak)
            continue;
        const TParaInfo& para = style.ParaStyles()[item->ParaNo];
        if (para.Border.Style == rvbNone && para.Background.Color == qv::clNone && !style.OnDrawParaBack)
            continue;
        // The paragraph's pieces on this page.
        int top = INT_MAX, bottom = INT_MIN;
        // Pieces on one line may differ in top and height, so the outermost values over the
        // paragraph's pieces are taken, not those of its first and last piece.
        for (int k = i; k <= last && (k == i || !IsDrawItemParaStart(k)); ++k) {
            const TRVDrawLineInfo* piece = DrawItems.GetItem(k);
            const int pieceTop = k == first && part >= 0 ? -topCoord : piece->Top - coordOf(k);
            top = std::min(top, pieceTop);
            bottom = std::max(bottom, PieceBottomOnPage(k, first, part, last, coordOf(k)));
        }
        int rectLeft = ScreenToDeviceX(leftMargin + para.LeftIndent, &sad) + left;
        // Only a negative first indent widens the rectangle: LeftIndent 40 with FirstIndent -15
        // starts it 25 screen pixels from the margin, while FirstIndent 15 leaves it at 40.
        if (para.FirstIndent < 0)
            rectLeft += ScreenToDeviceX(para.FirstIndent, &sad);
        const int rectRight = ScreenToDeviceX(leftMargin - para.RightIndent, &sad) + left + TextWidth;
        const qv::TRect rect{rectLeft, top, rectRight, bottom};
        // The background takes the enlarged copy, the border the plain rectangle, and the border
        // comes second so the fill does not cover it.
        qv::TRect grown = rect;
        para.Background.InflateRectScaled(grown, sad);
        style.DrawItemIndex = itemNo;
        style.DrawRVData = this;
        style.DrawParaBack(canvas, item->ParaNo, grown, true, GetColorMode());
        para.Border.DrawScaled(rect, canvas, sad, GetColorMode());
    }
}

void TCustomPrintableRVData::DrawTextPiece(qv::Canvas& canvas, TRVStyle& style, int pieceNo, int left, int top,
    bool preview, bool correction)
{
    if (PieceIsHangingBlank(pieceNo))
        return;
    TRVDrawLineInfo& piece = *DrawItems.GetItem(pieceNo);
    const int itemNo = piece.ItemNo;
    TCustomRVItemInfo* item = GetItem(itemNo);
    const int styleNo = GetActualStyle(*item);
    const TRVBiDiMode paraBiDi = GetParaBiDiMode(item->ParaNo);
    const TRVColorMode colorMode = GetColorMode();
    const TRVScreenAndDevice& sad = PrintResolution();
    style.ApplyStyle(canvas, styleNo, paraBiDi, GetFlags() & rvflCanUseCustomPPI, nullptr, false);
    ApplyPieceReading(canvas, pieceNo);
    style.ApplyStyleColor(canvas, styleNo, 0, true, colorMode);
    const TFontInfo& fontInfo = style.TextStyles()[styleNo];
    if (fontInfo.BiDiMode == rvbdUnspecified && paraBiDi == rvbdUnspecified && fontInfo.CharSpacing != 0)
        canvas.SetTextCharacterExtra(ScreenToDeviceX(fontInfo.CharSpacing, &sad));
    style.DrawTextBack(canvas, itemNo, styleNo, this, left, top, piece.Width, piece.Height, 0);

    // The shown text: a soft hyphen shows at a line end made by wrapping.
    const TRVRawByteString stored = DrawItems.GetString(pieceNo, *this);
    bool softWrapAfter = false;
    // True when the next piece begins a line without a forced break: either the same item goes on
    // there or the next item does not start from a new line. The last piece of the document has no
    // wrap after it.
    if (pieceNo + 1 < DrawItems.Count()) {
        const TRVDrawLineInfo* next = DrawItems.GetItem(pieceNo + 1);
        softWrapAfter = next->StartsLine() && (next->ItemNo == itemNo || !IsFromNewLine(next->ItemNo));
    }
    TRVRawByteString shown;
    const TRVCodePage codePage = GetStyleCodePage(styleNo);
    if (fontInfo.Unicode == item->IsUnicode()) {
        shown = PrepareTextForDisplay(stored, fontInfo, softWrapAfter, false, false, codePage);
    } else {
        // The text is stored in another encoding than the style's, so it is prepared as stored,
        // with a font record that is given only StyleEx and the encoding flag, and converted
        // afterwards. A Unicode item in a non-Unicode style goes through RawUnicodeToAnsi.
        TFontInfo asStored;
        asStored.StyleEx = fontInfo.StyleEx;
        asStored.Unicode = item->IsUnicode();
        shown = PrepareTextForDisplay(stored, asStored, softWrapAfter, false, false, codePage);
        shown = item->IsUnicode() ? RawUnicodeToAnsi(codePage, shown) : AnsiToRawUnicode(codePage, shown);
    }
    // Combining marks that start the piece are drawn by the piece before, on their letter; the
    // text after them starts where they end (they advance nothing in a shaped font): right of
    // them, or left of them where the piece reads right to left.
    const int marks = MarksDrawnByPieceBefore(pieceNo);
    const bool marksAtRight = marks > 0 && PieceReadsRightToLeft(pieceNo);
    // A piece of marks alone draws no text here. With 2 marks in a piece of 7, skipped is the
    // width of characters 1 to 2, and the 5 from character 3 on are drawn with the offset raised
    // by 2 and the width reduced by skipped.
    if (marks < piece.Length) {
        const unsigned textFlags = fontInfo.Unicode ? rvItemUnicodeFlag : 0;
        const int skipped = marks > 0 ? GetItemTextWidth(CopyItemText(shown, 1, marks, textFlags), canvas, textFlags) : 0;
        SetMarksAfterPiece(canvas, pieceNo);
        style.DrawStyleText(marks == 0 ? shown : CopyItemText(shown, marks + 1, piece.Length - marks, textFlags), canvas,
            itemNo, piece.Offs + marks, styleNo, this, piece.JustifySpace, marksAtRight ? left : left + skipped, top,
            piece.Width - skipped, piece.Height, piece.Width - skipped, 0, true, preview && correction, colorMode,
            GetItemBiDiMode(itemNo), nullptr);
        // Cleared after the piece, so that text drawn next on this canvas does not carry its
        // marks.
        canvas.SetMarksAfter({});
    }
    // What the canvas draws after the piece (a marker, an object) is not of its run.
    canvas.SetTextAlign(canvas.GetTextAlign() & ~(qv::TA_ONEDIRECTION | qv::TA_RTLPARAGRAPH));
}

void TCustomPrintableRVData::DrawItemPiece(qv::Canvas& canvas, TRVStyle& style, const TRVScreenAndDevice& sad,
    int pieceNo, int part, int left, int y, bool preview, bool correction)
{
    TRVDrawLineInfo& piece = *DrawItems.GetItem(pieceNo);
    TCustomRVItemInfo* item = GetItem(piece.ItemNo);
    const TRVColorMode colorMode = GetColorMode();
    const int x = piece.Left + left;
    const int leftMargin = ScreenToDeviceX(GetLeftMargin(), &sad);
    if (!item->GetBoolValueEx(1, &style)) {
        const int right = item->GetBoolValue(0) ? leftMargin + left + TextWidth : x + piece.Width;
        item->Print(canvas, x, y, right, preview, correction, sad, *this, piece, part, colorMode);
        return;
    }
    // The item prints through a bitmap of its size in screen pixels, at most the text area (a
    // larger one would pass the bitmap limit and fail the page).
    int height = item->GetImageHeight(&style);
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(&piece);
    if (multi && part >= 0 && part < multi->PartsList.Count()) {
        const TRVMultiDrawItemPart* shownPart = multi->PartsList.Get(part);
        height = shownPart->GetImageHeight() > 0 ? shownPart->GetImageHeight() : DeviceToScreenY(shownPart->Height, &sad);
    }
    int width = item->GetImageWidth(&style);
    if (item->GetBoolValue(0))
        width = DeviceToScreenX(leftMargin + TextWidth - piece.Left, &sad);
    else if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item); picture && !multi) {
        // A picture wider than the text area was laid out narrower: it prints at its piece's size.
        const qv::TSize size = picture->PrintedImageSize(piece, sad);
        width = size.cx;
        height = size.cy;
    }
    // std::clamp needs an upper bound not below the lower one, so the inner maximum holds it at 1
    // when the text area rounds to nothing.
    width = std::clamp(width, 1, std::max(1, DeviceToScreenX(GetWidth(), &sad)));
    height = std::clamp(height, 1, std::max(1, DeviceToScreenY(GetHeight(), &sad)));
    qv::Bitmap bitmap(width, height, qv::pf32bit);
    // The background goes in first, so what the item leaves unpainted shows the paragraph or page
    // background and not an empty bitmap.
    DrawBackgroundToBitmap(0, 0, true, TRVBackgroundLayers::TableAndCell, sad, bitmap);
    // The item may give its picture at its own size (a stretched picture): it is stretched to the
    // size the item takes.
    if (item->PrintToBitmap(bitmap, preview, *this, piece, part, colorMode))
        DrawGraphicScaled(canvas, x + ScreenToDeviceX(item->GetBorderWidth(), &sad),
            y + ScreenToDeviceY(item->GetBorderHeight(), &sad), width, height, &sad, bitmap, true);
}

void TCustomPrintableRVData::DrawPage(int pageNo, qv::Canvas& canvas, bool preview, bool correction)
{
    m_pageNo = pageNo;
    TRVStyle* style = GetRVStyle();
    if (!style)
        throw EZozaRizaError("Style of printable TZozaRiza component is not assigned");
    PageDrawingGuard guard(m_pageBackground, m_drawingPiece);
    const TRVScreenAndDevice& sad = PrintResolution();
    canvas.Brush().Style = qv::bsClear;

    // The page background under the text area.
    const int areaLeft = GetPrintAreaLeft(pageNo);
    const int areaTop = GetPrintAreaTop();
    const int areaWidth = GetWidth();
    const int areaHeight = GetHeight();
    TRVBackground* background = GetPrintBackground();
    if (background && background->IsVisible()) {
        // A printed page is drawn at scroll position 0, so the scrolled tiling becomes plain
        // tiling. The new style stays in the background object after the page.
        if (background->Style == bsTiledAndScrolled)
            background->Style = bsTiled;
        const int width = std::max(1, DeviceToScreenX(areaWidth, &sad));
        const int height = std::max(1, DeviceToScreenY(areaHeight, &sad));
        // Drawn in screen pixels and stretched to device size. The bitmap is kept in the member
        // until the page is done, as DrawBackgroundToBitmap copies from it for the items printed
        // through bitmaps.
        m_pageBackground = std::make_unique<qv::Bitmap>(width, height);
        background->Draw(m_pageBackground->GetCanvas(), qv::TRect{0, 0, width, height}, 0, 0, 0, 0, width, height,
            GetColor(), false, true);
        DrawGraphicScaled(canvas, areaLeft, areaTop, width, height, &sad, *m_pageBackground, true);
    } else if (!Transparent && GetColor() != qv::clNone) {
        canvas.Brush().Color = ConvertBackColorForMode(GetColor(), GetColorMode());
        canvas.Brush().Style = qv::bsSolid;
        canvas.FillRect(qv::Bounds(areaLeft, areaTop, areaWidth, areaHeight));
        canvas.Brush().Style = qv::bsClear;
    }

    PrePaintPage(canvas, pageNo, preview, correction);

    if (PageExists(pageNo) && DrawItems.Count() > 0) {
        int first = 0, part = -1, last = -1;
        GetDrawItemsRange(pageNo, first, part, last);
        last = std::min(last, DrawItems.Count() - 1);
        const int topCoord = GetPageTopCoord(pageNo);
        const int topCoord2 = part >= 0 ? GetPageTopCoord2(pageNo) : topCoord;
        const int left = GetPrintAreaLeft(pageNo);
        // The paragraph backgrounds and borders of the page are painted before the first piece, so
        // that no fill covers text already drawn.
        if (first >= 0 && first <= last)
            DrawParagraphDecoration(canvas, *style, sad, first, part, last, topCoord, left);
        const TRVOptions options = GetOptions();
        TCustomRVData* eventData = GetEventRVData();
        for (int i = std::max(first, 0); i <= last; ++i) {
            m_drawingPiece = i;
            TRVDrawLineInfo& piece = *DrawItems.GetItem(i);
            const int itemNo = piece.ItemNo;
            TCustomRVItemInfo* item = GetItem(itemNo);
            const int coord = i > first && part >= 0 ? topCoord2 : topCoord;
            int piecePart = -1;
            if (i == first)
                piecePart = part;
            else if (i == last) {
                // The page ends with this piece, so only its part 0 is drawn; later parts belong
                // to the following pages. Pieces in the middle keep -1 and are drawn whole.
                auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(&piece);
                if (multi && multi->PartsList.Count() > 0)
                    piecePart = 0;
            }
            if (item->GetBoolValueEx(2, style))
                DoDrawHyperlink(eventData, itemNo, qv::Bounds(piece.Left + left, piece.Top - coord, piece.Width,
                    piece.Height));
            const bool firstOfItem = i == 0 || DrawItems.ItemNoOf(i - 1) != itemNo;
            // A checkpoint belongs to the start of its item, so it is drawn at the item's first
            // piece only, and not when the page opens with a later part: part 0 draws it at the
            // page top, part 2 does not.
            if (firstOfItem && item->Checkpoint && !(i == first && part > 0)) {
                const int x = piece.Left + left;
                const int y = i == first && part == 0 ? -coord : piece.Top - coord;
                DoDrawCheckpoint(eventData, itemNo, x, y);
                if (options & rvoShowCheckpoints)
                    style->DrawCheckpoint(canvas, x, y, left, GetWidth(), this, itemNo, 0,
                        item->Checkpoint->RaiseEvent, GetParentControl());
            }
            if (!item->IsText()) {
                const int y = i == first && part >= 0 ? -coord : piece.Top - coord;
                // Set before the drawing because DrawBackgroundToBitmap works out the item's place
                // on the page from it.
                m_currentItemY = y;
                DrawItemPiece(canvas, *style, sad, i, piecePart, left, y, preview, correction);
            } else {
                DrawTextPiece(canvas, *style, i, piece.Left + left, piece.Top - coord, preview, correction);
            }
        }
    }
    PostPaintPage(canvas, pageNo, preview);
}

void TCustomPrintableRVData::DrawBackgroundToBitmap(int x, int y, bool usePieceOffset, TRVBackgroundLayers itemLayers,
    const TRVScreenAndDevice& sad, qv::Bitmap& bitmap)
{
    TRVDrawLineInfo* piece = m_drawingPiece >= 0 && m_drawingPiece < DrawItems.Count()
        ? DrawItems.GetItem(m_drawingPiece) : nullptr;
    // Turns x and y from offsets within the piece into screen pixels of the text area, the
    // coordinates of m_pageBackground. A piece whose left is 600 device units at 600 per inch, on
    // a screen of 96 per inch, adds 96 to x.
    if (usePieceOffset && piece) {
        x += DeviceToScreenX(piece->Left, &sad);
        y += DeviceToScreenY(m_currentItemY - GetPrintAreaTop(), &sad);
    }
    qv::TColor paraColor = qv::clNone;
    TRVStyle* style = GetRVStyle();
    if (piece && style)
        paraColor = style->ParaStyles()[GetItemPara(piece->ItemNo)].Background.Color;
    // A paragraph colour wins over the page background, since it was painted on top of it. With
    // neither, the document colour is used unless the document is transparent, and white stands in
    // when no colour is left, as the bitmap has to be filled with something.
    if (paraColor == qv::clNone && m_pageBackground) {
        bitmap.GetCanvas().CopyRect(qv::TRect{0, 0, bitmap.Width(), bitmap.Height()}, *m_pageBackground,
            qv::Bounds(x, y, bitmap.Width(), bitmap.Height()));
    } else {
        qv::TColor color = paraColor;
        if (color == qv::clNone)
            color = Transparent ? qv::clNone : GetColor();
        if (color == qv::clNone)
            color = qv::clWhite;
        bitmap.Fill(qv::ColorToRGB(ConvertBackColorForMode(color, GetColorMode())));
    }
    if (itemLayers != TRVBackgroundLayers::None && piece) {
        TCustomRVItemInfo* item = GetItem(piece->ItemNo);
        // The item's rectangle relative to the bitmap. After a call with x and y 0 and the piece
        // offset used, both differences are 0 and the item starts at the bitmap's corner; with x
        // 10 it starts at -10.
        const qv::TRect itemRect = qv::Bounds(DeviceToScreenX(piece->Left, &sad) - x,
            DeviceToScreenY(m_currentItemY - GetPrintAreaTop(), &sad) - y, bitmap.Width(), bitmap.Height());
        item->DrawBackgroundForPrinting(bitmap.GetCanvas(), itemRect, qv::TRect{0, 0, bitmap.Width(), bitmap.Height()},
            itemLayers, GetColorMode());
    }
}
