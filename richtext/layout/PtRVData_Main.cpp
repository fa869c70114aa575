// The main printed document (its resolution, page geometry, page coordinates, footnotes on its
// pages, header, footer and page events) and the documents placed in rectangles of a page:
// headers, footers, footnotes and endnotes.
#include "richtext/layout/PtRVData.h"
#include "richtext/layout/PtblRV.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/RVBack.h"

#include <algorithm>

namespace {

// Millimetres in device pixels at a resolution: mm x 5 x dpi / 127 (5/127 is 1/25.4).
int MMToDevice(int mm, int dpi) { return RVMulDiv(mm, 5 * dpi, 127); }

}

// --- the main printed document --------------------------------------------------------------------------

TCustomMainPtblRVData::TCustomMainPtblRVData(TCustomPrintableRV& control, bool shareItems)
    : TCustomMultiPagePtblRVData(control, shareItems)
{
}

TCustomMainPtblRVData::~TCustomMainPtblRVData() = default;

// Reads the screen and device resolutions first, because both margin conversions below use PrnSaD.
// The font of the canvas gets the vertical device resolution, so text is measured in the same
// pixels as the page.
void TCustomMainPtblRVData::PrepareResolution(qv::Canvas& canvas)
{
    GetScreenAndDeviceResolution(PrnSaD, canvas);
    DocTopMarginPix = ScreenToDeviceY(SourceTopMargin, &PrnSaD);
    DocBottomMarginPix = ScreenToDeviceY(SourceBottomMargin, &PrnSaD);
    canvas.Font().PixelsPerInch = PrnSaD.ppiyDevice;
}

int TCustomMainPtblRVData::GetPrintableWidth() { return GetWidth() + MarginLeft + MarginRight; }
int TCustomMainPtblRVData::GetPrintableHeight() { return GetHeight() + MarginTop + MarginBottom; }

// A FormatCanvas that is set wins over the canvas the caller passes; the argument counts only
// while none is set.
qv::Canvas* TCustomMainPtblRVData::GetFormatCanvasEx(qv::Canvas* canvas) { return FormatCanvas ? FormatCanvas : canvas; }

qv::Canvas* TCustomMainPtblRVData::GetCanvas()
{
    return FormatCanvas ? FormatCanvas : TCustomMultiPagePtblRVData::GetCanvas();
}

// While FormatCanvas is set, the canvas argument is ignored and PrnSaD is used as it stands, so
// PrepareResolution must have filled it before.
void TCustomMainPtblRVData::GetScaleInfo(qv::Canvas& canvas, TRVScreenAndDevice& sad)
{
    if (FormatCanvas)
        sad = PrnSaD;
    else
        TCustomMultiPagePtblRVData::GetScaleInfo(canvas, sad);
}

TRVBackground* TCustomMainPtblRVData::GetPrintBackground() { return &PrintControl().Background(); }

qv::TColor TCustomMainPtblRVData::GetColor()
{
    return TransparentBackground ? qv::clNone : TCustomMultiPagePtblRVData::GetColor();
}

// Gives the document y that lies at device y 0 of the page, so a piece is placed by subtracting it
// from the piece's Top. With TopY 5000, MarginTop 300 and DocTopMarginPix 20 the result is 4680,
// and a piece at 5000 lands at 320. Page 1 also starts lower by FirstPageTop.
int TCustomMainPtblRVData::GetPageTopCoord(int pageNo)
{
    return TCustomMultiPagePtblRVData::GetPageTopCoord(pageNo) - MarginTop - DocTopMarginPix
        - (pageNo == 1 ? PrintControl().RVPrint().FirstPageTop : 0);
}

// The same shift applied to ContinuedTop, for the pieces that follow a split piece begun on an
// earlier page. Both methods must subtract the same terms, or the part and the text after it would
// drift apart.
int TCustomMainPtblRVData::GetPageTopCoord2(int pageNo)
{
    return TCustomMultiPagePtblRVData::GetPageTopCoord2(pageNo) - MarginTop - DocTopMarginPix
        - (pageNo == 1 ? PrintControl().RVPrint().FirstPageTop : 0);
}

int TCustomMainPtblRVData::GetFirstPageTop() { return PrintControl().RVPrint().FirstPageTop; }

void TCustomMainPtblRVData::SetTextEnd(int y) { PrintControl().RVPrint().TextEnd = y; }

// Pagination calls this right after SetTextEnd, which stores a height measured from the start of
// the text. Page 1 starts its text at FirstPageTop, so the end moves down by as much; in the
// reverse order the correction would be overwritten.
void TCustomMainPtblRVData::AdjustTextEnd(int pageNo)
{
    if (pageNo == 1)
        PrintControl().RVPrint().TextEnd += PrintControl().RVPrint().FirstPageTop;
}

void TCustomMainPtblRVData::PlaceFootnotes(TRVFootnoteRefList* list, int pageNo)
{
    if (list)
        PrintControl().PlaceFootnotes(*list, pageNo);
}

// Unlike DrawPage and DrawFootnotes, which quietly return for a bad number, this throws for one
// outside 1 to the page count.
void TCustomMainPtblRVData::CheckPageNo(int pageNo)
{
    if (pageNo < 1 || pageNo > PrintControl().RVPrint().GetPagesCount())
        throw EZozaRizaError("Invalid page number is specified for printing");
}

void TCustomMainPtblRVData::DrawPage(int pageNo, qv::Canvas& canvas, bool preview, bool correction)
{
    if (pageNo < 1)
        return;
    TCustomMultiPagePtblRVData::DrawPage(pageNo, canvas, preview, correction);
}

// Draws the notes that CompletePage stored with the page. A page without a list, or with an empty
// one, gets no separator either.
void TCustomMainPtblRVData::DrawFootnotes(qv::Canvas& canvas, int pageNo, bool preview)
{
    if (pageNo < 1 || pageNo > Pages.Count())
        return;
    const TRVFootnoteRefList* notes = Pages.Items(pageNo - 1).PageFootnotes.get();
    if (!notes || notes->Count() == 0)
        return;
    // Each note is a document of its own with its text on its page 1, whatever page of the main
    // document it stands on.
    for (TRVFootnotePtblRVData* note : notes->Items)
        note->DrawPage(1, canvas, preview, PrintControl().RVPrint().PreviewCorrection);
    // One separator serves the whole list and is placed from the Top of the first note, so the
    // order of the list matters.
    PrintControl().DrawNoteSeparator(pageNo, (*notes)[0]->Top, false, canvas);
}

void TCustomMainPtblRVData::PostPaintPage(qv::Canvas& canvas, int pageNo, bool preview)
{
    DrawFootnotes(canvas, pageNo, preview);
}

// --- the main printed document of TRVPrint ------------------------------------------------------------------

TPrintableRVData::TPrintableRVData(TCustomPrintableRV& control)
    : TCustomMainPtblRVData(control, true)
{
}

TPrintableRVData::~TPrintableRVData() = default;

// Returns null when there is no current printer, so the result must be tested before use.
std::unique_ptr<qv::Canvas> TPrintableRVData::CreatePrintCanvas()
{
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    return printer ? printer->CreateInfoCanvas() : nullptr;
}

// Turns margins measured from the paper edge into margins measured from the printable area, where
// device coordinates begin. A left margin of 20 mm at 600 dpi is 472 pixels; with a PhysOffsetX of
// 100, MarginLeft becomes 372. A margin smaller than the unprintable strip comes out negative.
void TPrintableRVData::PreparePageGeometry(qv::Canvas& canvas)
{
    auto& control = static_cast<TPrintableRV&>(PrintControl());
    auto& print = static_cast<TRVPrint&>(control.RVPrint());
    const int hdpi = canvas.GetDeviceCaps(qv::LOGPIXELSX);
    const int vdpi = canvas.GetDeviceCaps(qv::LOGPIXELSY);
    PhysOffsetX = canvas.GetDeviceCaps(qv::PHYSICALOFFSETX);
    PhysOffsetY = canvas.GetDeviceCaps(qv::PHYSICALOFFSETY);
    PageWidth = canvas.GetDeviceCaps(qv::HORZRES);
    PageHeight = canvas.GetDeviceCaps(qv::VERTRES);
    // The strip on the far side is what the paper has left after the near offset and the printable
    // width: 4960 - 4760 - 100 gives 100.
    UnprintableRight = canvas.GetDeviceCaps(qv::PHYSICALWIDTH) - PageWidth - PhysOffsetX;
    UnprintableBottom = canvas.GetDeviceCaps(qv::PHYSICALHEIGHT) - PageHeight - PhysOffsetY;

    MarginLeft = MMToDevice(control.LeftMarginMM, hdpi) - PhysOffsetX;
    MarginTop = MMToDevice(control.TopMarginMM, vdpi) - PhysOffsetY;
    MarginRight = MMToDevice(control.RightMarginMM, hdpi) - UnprintableRight;
    MarginBottom = MMToDevice(control.BottomMarginMM, vdpi) - UnprintableBottom;
    // On mirrored even pages the right margin stands on the left, so its millimetres are combined
    // with the left offset.
    EvenLeftMargin = MMToDevice(control.RightMarginMM, hdpi) - PhysOffsetX;
    if (print.FixMarginsMode == rvfmmAutoCorrect) {
        // What a margin lacks to reach the printable area is taken from the opposite one.
        if (MarginLeft < 0) {
            // MarginLeft -30 and MarginRight 200 become 0 and 170: the text moves right by 30 and
            // keeps its width.
            MarginRight += MarginLeft;
            MarginLeft = 0;
        }
        if (MarginTop < 0) {
            MarginBottom += MarginTop;
            MarginTop = 0;
        }
        // Clamped after the transfers above, since these can push the opposite margin below zero.
        // In that case the text area does become smaller.
        MarginRight = std::max(MarginRight, 0);
        MarginBottom = std::max(MarginBottom, 0);
        EvenLeftMargin = std::max(EvenLeftMargin, 0);
    }
    // Taken after the horizontal margins are final. The header and footer below change only the
    // vertical ones, so this width stays valid for both.
    const int width = PageWidth - MarginLeft - MarginRight;
    if (Header) {
        Header->Left = MarginLeft;
        Header->Width = width;
        Header->Top = std::max(0, MMToDevice(HeaderYMM, vdpi) - PhysOffsetY);
        // Left and Width must be set before formatting, because line breaks depend on the width,
        // and DocumentHeight can be read only afterwards.
        Header->FormatFromScratch(true);
        Header->Height = Header->DocumentHeight;
        // A header that reaches below the top margin pushes the text down: Top 100 and height 250
        // raise a MarginTop of 300 to 350. A shorter header leaves the margin alone.
        MarginTop = std::max(MarginTop, Header->Top + Header->DocumentHeight);
    }
    if (Footer) {
        Footer->Left = MarginLeft;
        Footer->Width = width;
        Footer->FormatFromScratch(true);
        Footer->Height = Footer->DocumentHeight;
        // The distance from the end of the printable area up to the top of the footer. A footer
        // 200 high at 10 mm, 600 dpi and an UnprintableBottom of 100 gives 200 + 236 - 100 = 336,
        // which is also the least bottom margin that keeps the text off it.
        const int w = Footer->DocumentHeight + MMToDevice(FooterYMM, vdpi) - UnprintableBottom;
        Footer->Top = PageHeight - w;
        MarginBottom = std::max(MarginBottom, w);
    }
    // Computed last, because the header and footer may have enlarged MarginTop and MarginBottom.
    control.PageClientWidth = PageWidth - MarginLeft - MarginRight;
    control.PageClientHeight = PageHeight - MarginTop - MarginBottom;
}

// Only the left edge changes on mirrored even pages; the width of the text area is the same on
// both sides of the sheet.
int TPrintableRVData::GetPrintAreaLeft(int pageNo)
{
    auto& control = static_cast<TPrintableRV&>(PrintControl());
    return control.MirrorMargins && pageNo % 2 == 0 ? EvenLeftMargin : MarginLeft;
}

void TPrintableRVData::Formatting(int pageNo, TRVPrintingStep step)
{
    auto& print = static_cast<TRVPrint&>(PrintControl().RVPrint());
    if (print.OnFormatting)
        print.OnFormatting(PrintControl(), pageNo, step);
}

// The order sets the layers: the handler paints first, the header and footer go over it, and the
// text follows. The header and footer are drawn before the clipping below because they lie outside
// printArea.
void TPrintableRVData::PrePaintPage(qv::Canvas& canvas, int pageNo, bool preview, bool correction)
{
    auto& print = static_cast<TRVPrint&>(PrintControl().RVPrint());
    const qv::TRect printArea = qv::Bounds(GetPrintAreaLeft(pageNo), MarginTop, GetWidth(), GetHeight());
    if (print.OnPagePrepaint)
        print.OnPagePrepaint(print, pageNo, canvas, preview,
            qv::TRect{0, 0, GetWidth() + MarginLeft + MarginRight, GetHeight() + MarginTop + MarginBottom}, printArea);
    if (Header)
        Header->DrawPage(1, canvas, preview, correction);
    if (Footer)
        Footer->DrawPage(1, canvas, preview, correction);
    // The clip region is copied before it is narrowed, so PostPaintPage can put it back. An empty
    // m_savedClip records that the canvas had no clip region.
    m_savedClip.reset();
    if (canvas.ClipRgn())
        m_savedClip = std::make_unique<qv::TRegion>(*canvas.ClipRgn());
    if (print.ClipMargins)
        canvas.IntersectClipRect(printArea);
}

// Needs the PrePaintPage call of the same page before it, which saved the clip region. That region
// is selected again first, because the footnotes and the handler may draw outside the text area; a
// null pointer removes clipping altogether.
void TPrintableRVData::PostPaintPage(qv::Canvas& canvas, int pageNo, bool preview)
{
    auto& print = static_cast<TRVPrint&>(PrintControl().RVPrint());
    canvas.SelectClipRgn(m_savedClip.get());
    auto postpaint = [&] {
        m_savedClip.reset();
        if (print.OnPagePostpaint)
            print.OnPagePostpaint(print, pageNo, canvas, preview,
                qv::TRect{0, 0, GetWidth() + MarginLeft + MarginRight, GetHeight() + MarginTop + MarginBottom},
                qv::Bounds(GetPrintAreaLeft(pageNo), MarginTop, GetWidth(), GetHeight()));
    };
    // The handler after the page runs even when drawing a footnote throws, so its calls stay
    // paired with those before the page; the exception then goes on to the caller.
    try {
        DrawFootnotes(canvas, pageNo, preview);
    } catch (...) {
        postpaint();
        throw;
    }
    postpaint();
}

// --- documents in rectangles ----------------------------------------------------------------------------------

TRectPtblRVData::TRectPtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument,
    TCustomRVData& source)
    : TCustomMultiPagePtblRVData(control, true)
    , Source(&source)
    , MainDocument(&mainDocument)
{
    // The items are shared with the source, and Source and MainDocument are kept as plain
    // references to objects owned elsewhere, so both must outlive this document.
    ShareItemsFrom(&source);
}

TRectPtblRVData::~TRectPtblRVData() = default;

// Negative because it is subtracted from a document y: with Top 100, DY 10 and TopY 0 the result
// is -110, and a piece at 0 lands at 110. Before pagination the rectangle alone decides.
int TRectPtblRVData::GetPageTopCoord(int pageNo)
{
    return -(Top + DY) + (Pages.Count() > 0 ? TCustomMultiPagePtblRVData::GetPageTopCoord(pageNo) : 0);
}

int TRectPtblRVData::GetPageTopCoord2(int pageNo)
{
    return -(Top + DY) + (Pages.Count() > 0 ? TCustomMultiPagePtblRVData::GetPageTopCoord2(pageNo) : 0);
}

void TRectPtblRVData::DrawBackgroundToBitmap(int x, int y, bool usePieceOffset, TRVBackgroundLayers itemLayers,
    const TRVScreenAndDevice& sad, qv::Bitmap& bitmap)
{
    // The index is tested because the background can be asked for while no piece is being drawn;
    // the paragraph colour then counts as none.
    TRVDrawLineInfo* piece = m_drawingPiece >= 0 && m_drawingPiece < DrawItems.Count()
        ? DrawItems.GetItem(m_drawingPiece) : nullptr;
    TRVStyle* style = GetRVStyle();
    const qv::TColor paraColor = piece && style ? style->ParaStyles()[GetItemPara(piece->ItemNo)].Background.Color
                                                : qv::clNone;
    if (paraColor == qv::clNone && InheritBackground) {
        // What the main document shows beneath, at the same place of its page.
        if (usePieceOffset && piece) {
            // The piece offset is in device pixels while x and y are in screen pixels, hence the
            // conversion here and below.
            x += DeviceToScreenX(piece->Left, &sad);
            y += DeviceToScreenY(m_currentItemY - GetPrintAreaTop(), &sad);
        }
        // Moves the point from this document's print area to that of the main document. If this
        // area begins 50 device pixels further right, the main document is asked for a point that
        // much further right.
        x += DeviceToScreenX(GetPrintAreaLeft(m_pageNo) - MainDocument->GetPrintAreaLeft(m_pageNo), &sad);
        y += DeviceToScreenY(GetPrintAreaTop() - MainDocument->GetPrintAreaTop(), &sad);
        // The piece offset is already included in x and y, and the main document has pieces of its
        // own, so it is told not to add one. The item's layers are left out here and painted over
        // the result below.
        MainDocument->DrawBackgroundToBitmap(x, y, false, TRVBackgroundLayers::None, sad, bitmap);
        if (itemLayers != TRVBackgroundLayers::None && piece) {
            const qv::TRect pieceRect = qv::Bounds(0, 0, bitmap.Width(), bitmap.Height());
            GetItem(piece->ItemNo)->DrawBackgroundForPrinting(bitmap.GetCanvas(), pieceRect, pieceRect, itemLayers,
                GetColorMode());
        }
        return;
    }
    TCustomMultiPagePtblRVData::DrawBackgroundToBitmap(x, y, usePieceOffset, itemLayers, sad, bitmap);
}

TRVFootnotePtblRVData::TRVFootnotePtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument,
    TRVFootnoteItemInfo& footnote)
    : TRectPtblRVData(control, mainDocument, *footnote.Document)
    , Footnote(&footnote)
{
}

// Reports the note this document belongs to, with the number it has on its page; the result is
// true for every footnote document.
bool TRVFootnotePtblRVData::GetPrintedFootnote(TRVSeqItemInfo*& note, int& numberOnPage)
{
    note = Footnote;
    numberOnPage = NumberOnPage;
    return true;
}

TRVEndnotePtblRVData::TRVEndnotePtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument,
    TRVEndnoteItemInfo& endnote)
    : TCustomMultiPagePtblRVData(control, true)
    , Endnote(&endnote)
    , MainDocument(&mainDocument)
{
    Transparent = true;
    ShareItemsFrom(endnote.Document.get());
}

TCustomRVData* TRVEndnotePtblRVData::GetEventRVData() { return Endnote->Document.get(); }

std::string TRVEndnotePtblRVData::GetNoteText() { return Endnote->Document->GetNoteText(); }

// An endnote has pages of its own, and pageNo counts those, not the pages of the main document.
// Its first page starts at FirstTop, below what precedes it, and later ones at NextTop. TopY 0,
// MarginTop 300, DocTopMarginPix 20 and FirstTop 1500 give -1820, so the note begins at 1820.
int TRVEndnotePtblRVData::GetPageTopCoord(int pageNo)
{
    return TCustomMultiPagePtblRVData::GetPageTopCoord(pageNo) - MainDocument->MarginTop
        - MainDocument->DocTopMarginPix - (pageNo == 1 ? FirstTop : NextTop);
}

int TRVEndnotePtblRVData::GetPageTopCoord2(int pageNo)
{
    return TCustomMultiPagePtblRVData::GetPageTopCoord2(pageNo) - MainDocument->MarginTop
        - MainDocument->DocTopMarginPix - (pageNo == 1 ? FirstTop : NextTop);
}
