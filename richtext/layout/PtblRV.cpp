// The printing control and the print components: formatting and pagination, footnotes and
// endnotes, printing ranges with copies, previews of a page in a rectangle.
#include "richtext/layout/PtblRV.h"

#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"

#include <algorithm>
#include <optional>
#include <vector>

// --- the printing control ---------------------------------------------------------------------------------

TCustomPrintableRV::TCustomPrintableRV(TCustomRVPrint& print)
    : TCustomZozaRiza(nullptr)
    , m_print(&print)
{
    // The control exists only to lay out and draw pages. With this attribute Qt treats it as shown
    // without putting it on the screen.
    setAttribute(Qt::WA_DontShowOnScreen);
    SetBorderStyle(TBorderStyle::bsNone);
    SetVScrollVisible(false);
    SetHScrollVisible(false);
    TopMargin = 0;
    BottomMargin = 0;
    // A printing document: no hyperlink areas, no custom resolution, no text messages; the
    // controls stay where they are, items make their printing pieces.
    DocFlags = TRVFlags((DocFlags & ~(0x1 | 0x400 | 0x800)) | 0x4 | 0x20 | 0x40);
}

TCustomPrintableRV::~TCustomPrintableRV()
{
    // The pages refer to the notes: both go before the documents.
    MainData().Pages.Clear();
    ClearNotes();
}

// Takes ownership of the document. It must be called before anything uses MainData(), which is why
// the derived constructor does it at once.
void TCustomPrintableRV::SetMainDocument(std::unique_ptr<TCustomMainPtblRVData> document)
{
    ReplaceDocument(std::move(document));
}

// The list number and level are kept only when the layout says the first paragraph was cut and a
// marker list is known. Otherwise both become -1, so values from an earlier layout do not linger.
void TCustomPrintableRV::ApplyLayout(const TRVLayoutInfo& layout)
{
    TCustomZozaRiza::ApplyLayout(layout);
    const bool aborted = layout.FirstParaAborted != 0 && layout.FirstMarkerListNo >= 0;
    FirstParaListNo = aborted ? layout.FirstMarkerListNo : -1;
    FirstParaLevel = aborted ? layout.FirstMarkerLevel : -1;
}

// Destroys the notes. Pages hold pointers to footnotes, so callers empty the pages first and call
// this afterwards.
void TCustomPrintableRV::ClearNotes()
{
    EndnoteList.reset();
    FootnoteList.reset();
}

// Stacks the notes of one page upwards from the bottom margin, last number lowest. With a
// printable height of 3000, a bottom margin of 100 and notes 50 and 80 high, the second gets Top
// 2820 and the first 2770. Entry 0 is therefore the highest note.
void TCustomPrintableRV::PlaceFootnotes(TRVFootnoteRefList& list, int pageNo)
{
    TCustomMainPtblRVData& data = MainData();
    list.SortByNumber();
    const TRVScreenAndDevice& sad = data.PrnSaD;
    int y = data.GetPrintableHeight() - data.MarginBottom;
    for (int i = list.Count() - 1; i >= 0; --i) {
        TRVFootnotePtblRVData* note = list[i];
        y -= note->DocumentHeight;
        note->Top = y;
        note->Left = data.GetPrintAreaLeft(pageNo) + ScreenToDeviceX(LeftMargin, &sad);
        // Numbering restarts at 1 on each page. The list is already sorted, so the position gives
        // the number.
        note->NumberOnPage = i + 1;
    }
    // Widths need correcting only when numbers restart per page, and measuring needs the
    // formatting canvas. Otherwise the positions set above are all that is required.
    TRVStyle* style = GetStyle();
    qv::Canvas* canvas = data.FormatCanvas;
    if (!style || !style->FootnotePageReset || !canvas)
        return;
    // The numbers on this page may be narrower or wider than the ones the lines were made with.
    for (TRVFootnotePtblRVData* note : list.Items) {
        // First the reference in the text that points to the note. The index is checked because a
        // note may have no owner or no valid piece recorded.
        TCustomMultiPagePtblRVData* owner = note->ReferenceRVData;
        const int pieceNo = note->ReferencePieceNo;
        if (owner && pieceNo >= 0 && pieceNo < owner->DrawItems.Count()) {
            TRVDrawLineInfo* piece = owner->DrawItems.GetItem(pieceNo);
            if (auto* label = dynamic_cast<TRVLabelItemInfo*>(owner->GetItem(piece->ItemNo)))
                owner->ChangeDrawItemWidth(pieceNo, label->GetTextWidth(*canvas, owner, piece));
        }
        // Then the references inside the note's own text that show the same number. Their pieces
        // belong to the note, so the note is the one to change the width.
        for (int k = 0; k < note->DrawItems.Count(); ++k) {
            TRVDrawLineInfo* piece = note->DrawItems.GetItem(k);
            if (auto* reference = dynamic_cast<TRVNoteReferenceItemInfo*>(note->GetItem(piece->ItemNo)))
                note->ChangeDrawItemWidth(k, reference->GetTextWidth(*canvas, note, piece));
        }
    }
}

// Here y is the lower edge of the separator strip, where the note text begins; the line runs
// through the middle of the strip. With x0 100, a height of 20 and a text width of 900, the short
// line goes from 110 to 380 and the full one from 110 to 980, both at y - 10.
void TCustomPrintableRV::DrawNoteSeparator(int pageNo, int y, bool fullWidth, qv::Canvas& canvas)
{
    TCustomMainPtblRVData& data = MainData();
    const TRVScreenAndDevice& sad = data.PrnSaD;
    const int x0 = data.GetPrintAreaLeft(pageNo) + ScreenToDeviceX(LeftMargin, &sad);
    const int h = NoteSeparatorHeight;
    const int d = h / 2;
    const int w = PageClientWidth - ScreenToDeviceX(LeftMargin + RightMargin, &sad);
    const int length = fullWidth ? w : w / 3;
    canvas.Pen().Width = NoteSeparatorPenWidth;
    canvas.Pen().Style = qv::psInsideFrame;
    canvas.Pen().Color = 8421504;
    canvas.Pen().Mode = qv::pmCopy;
    canvas.MoveTo(x0 + d, y - d);
    canvas.LineTo(x0 + length - h, y - d);
}

// The last page of the main text is also the first endnote page, hence the comparison with >=.
// With 5 main pages, page 5 draws its text and endnote record 0, and page 6 draws record 1.
void TCustomPrintableRV::DrawPageWithEndnotes(int pageNo, qv::Canvas& canvas, bool preview, bool correction)
{
    TCustomMainPtblRVData& data = MainData();
    data.DrawPage(pageNo, canvas, preview, correction);
    if (EndnoteList && data.Pages.Count() > 0 && pageNo >= data.Pages.Count())
        DrawEndnotes(pageNo, canvas, preview, correction);
}

void TCustomPrintableRV::DrawEndnotes(int pageNo, qv::Canvas& canvas, bool preview, bool correction)
{
    TCustomMainPtblRVData& data = MainData();
    const int index = pageNo - data.Pages.Count();
    if (index < 0 || index >= static_cast<int>(EndnoteList->Pages.size()))
        return;
    const TRVEndnotePage record = EndnoteList->Pages[static_cast<size_t>(index)];
    // A record of -1, -1 stands for a last main page on which no endnote begins. It keeps the
    // indexes in step with the page numbers and has nothing to draw.
    if (record.Index < 0 || record.Index >= EndnoteList->Count())
        return;
    TRVEndnotePtblRVData* note = (*EndnoteList)[record.Index];
    // A separator is due where the notes begin below the main text, where a note continues from
    // the page before, and where a note opens a new page. The first case gets the short line, the
    // other two the full width.
    if (index == 0 || record.Page > 1 || note->StartsOnNewPage) {
        const int y = data.MarginTop + data.DocTopMarginPix + (record.Page > 1 ? note->NextTop : note->FirstTop);
        DrawNoteSeparator(pageNo, y, record.Page > 1 || note->StartsOnNewPage, canvas);
    }
    note->DrawPage(record.Page, canvas, preview, correction);
    // A note that goes on to another page has filled this one, so no other note can follow it
    // here.
    if (record.Page < note->Pages.Count())
        return;
    // The notes that follow on the same page.
    for (int i = record.Index + 1; i < EndnoteList->Count(); ++i) {
        TRVEndnotePtblRVData* next = (*EndnoteList)[i];
        if (next->StartsOnNewPage)
            break;
        next->DrawPage(1, canvas, preview, correction);
        // This note was drawn up to the foot of the page and continues on the next, which has its
        // own record.
        if (next->Pages.Count() > 1)
            break;
    }
}

// Prints the range as one job. The page numbers start at 1 and count the endnote pages too. An
// empty range returns before any notification is sent.
void TCustomPrintableRV::PrintPages(int first, int last, const std::string& title, int copies, bool collate)
{
    if (last < first)
        return;
    TCustomRVPrint& print = RVPrint();
    print.FirstPageTop = 0;
    print.SendingToPrinter(0, rvpsStarting);
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    // Without a printer the finishing step is still reported, so a handler that prepared itself at
    // rvpsStarting gets its matching end.
    if (!printer) {
        print.SendingToPrinter(0, rvpsFinished);
        return;
    }
    printer->Title = title;
    const int savedCopies = printer->Copies();
    copies = std::max(copies, 1);
    // The device makes the copies only when collated sets are wanted and it supports copies;
    // otherwise the loops below repeat the pages. For 3 copies of pages 1 and 2, the device gets 1
    // 2 once with a count of 3, or the loops send 1 2 1 2 1 2. Uncollated output is 1 1 1 2 2 2.
    const bool deviceCopies = printer->SupportsCopies() && collate;
    printer->SetCopies(deviceCopies ? copies : 1);
    const int passes = deviceCopies ? 1 : copies;
    try {
        printer->BeginDoc();
        auto send = [&](int page, bool lastSheet) {
            DrawPageWithEndnotes(page, printer->GetCanvas(), false, false);
            print.SendingToPrinter(page, rvpsProceeding);
            // A new page is begun only between sheets. Doing it after the last one would add an
            // empty sheet to the job.
            if (!lastSheet)
                printer->NewPage();
        };
        if (collate || deviceCopies) {
            for (int copy = 0; copy < passes; ++copy)
                for (int page = first; page <= last; ++page)
                    send(page, copy == passes - 1 && page == last);
        } else {
            for (int page = first; page <= last; ++page)
                for (int copy = 0; copy < passes; ++copy)
                    send(page, page == last && copy == passes - 1);
        }
        printer->EndDoc();
    } catch (...) {
        // A failed job leaves nothing behind and the printer as it was.
        printer->Abort();
        printer->SetCopies(savedCopies);
        throw;
    }
    // The copy count belongs to the printer, not to this job, so the previous value goes back once
    // the document has ended.
    printer->SetCopies(savedCopies);
    print.SendingToPrinter(0, rvpsFinished);
}

// The document takes this control in its constructor, so it is made in the body, after the base
// class has been built.
TPrintableRV::TPrintableRV(TCustomRVPrint& print)
    : TCustomPrintableRV(print)
{
    setObjectName("TPrintableRV");
    SetMainDocument(std::make_unique<TPrintableRVData>(*this));
}

// --- the print component base ------------------------------------------------------------------------------

TCustomRVPrint::TCustomRVPrint() = default;

TCustomRVPrint::~TCustomRVPrint() = default;

// These options are stored in the main document alone, so there is no second copy to keep in step.
// The accessors need m_control, which TRVPrint creates in its constructor.
TRVColorMode TCustomRVPrint::GetColorMode() const { return m_control->MainData().ColorMode; }
void TCustomRVPrint::SetColorMode(TRVColorMode mode) { m_control->MainData().ColorMode = mode; }
bool TCustomRVPrint::GetTransparentBackground() const { return m_control->MainData().TransparentBackground; }
void TCustomRVPrint::SetTransparentBackground(bool value) { m_control->MainData().TransparentBackground = value; }

void TCustomRVPrint::Loaded() { m_control->UpdatePaletteInfo(); }

void TCustomRVPrint::StartFormatting()
{
    // The number runs from 0 to 9999 and then starts over: 9998 gives 9999, and 9999 gives 0.
    FormattingID = FormattingID + 1 >= 10000 ? 0 : FormattingID + 1;
    m_control->MainData().Pages.Clear();
    m_control->ClearNotes();
}

// Runs the whole formatting and returns the number of pages, endnote pages included. Each step
// uses the results of the ones before it, so their order is fixed: resolution, page geometry, text
// width, lines, footnotes, pages, endnotes.
int TCustomRVPrint::FormatPages(int)
{
    StartFormatting();
    TCustomMainPtblRVData& data = m_control->MainData();
    LastPageEnd = 0;
    data.Formatting(0, rvpsStarting);
    data.FormatCanvasOwned = data.CreatePrintCanvas();
    data.FormatCanvas = data.FormatCanvasOwned.get();
    // The canvas is given back before this method returns, so this flag is what remains to tell
    // Ready() that there was one.
    data.HadCanvas = data.FormatCanvas != nullptr;
    // Every way out below, exceptions included, goes through this. The plain pointer is cleared
    // before the canvas it refers to is given up.
    auto release = [&] {
        data.FormatCanvas = nullptr;
        data.FreePrintCanvas(std::move(data.FormatCanvasOwned));
        data.FormatCanvasOwned.reset();
    };
    if (!data.FormatCanvas) {
        // No printer: no pages.
        data.ResetFormatting();
        release();
        Formatted = true;
        data.Formatting(0, rvpsFinished);
        return 0;
    }
    try {
        qv::Canvas& canvas = *data.FormatCanvas;
        data.PrepareResolution(canvas);
        data.PreparePageGeometry(canvas);
        TCustomPrintableRV& control = *m_control;
        // The page width is in printer pixels and the control's margins are in screen pixels, so
        // the width is converted before they are subtracted.
        control.MaxTextWidth = DeviceToScreenX(control.PageClientWidth, &data.PrnSaD) - control.LeftMargin
            - control.RightMargin;
        data.Format(false, true, false, 0, &canvas, false, true, false);
        // Footnotes are formatted before the pages are made, because their heights decide how much
        // text fits. Endnotes come last, since they start where the text of the last page ends.
        PrepareFootnotes();
        Paginate();
        FixFootnotePositions();
        FormatEndnotes();
    } catch (...) {
        release();
        throw;
    }
    release();
    Formatted = true;
    data.Formatting(GetPagesCount(), rvpsFinished);
    return GetPagesCount();
}

// Calls FormatNextPage until every piece is placed. The variables declared before the loop carry
// the position from one call to the next, including a piece split between pages, so they must not
// be reset inside it.
void TCustomRVPrint::Paginate()
{
    TCustomMainPtblRVData& data = m_control->MainData();
    data.Pages.Clear();
    const int count = data.DrawItems.Count();
    if (count == 0)
        return;
    data.Formatting(0, rvpsProceeding);
    int pieceNo = 0, pageTop = 0, y = 0, pageStartY = 0;
    bool splitPending = false;
    while (pieceNo < count) {
        const int pagesBefore = data.Pages.Count();
        const int pieceBefore = pieceNo;
        std::unique_ptr<TRVFootnoteRefList> footnotes;
        int available = m_control->PageClientHeight - data.DocTopMarginPix - data.DocBottomMarginPix;
        data.FormatNextPage(pieceNo, pageTop, true, footnotes, available, splitPending, y, pageStartY);
        // A call that adds no page and places no piece would repeat forever, so it ends in an
        // exception. The first call is exempt, as no page exists before it.
        if (pagesBefore > 0 && data.Pages.Count() == pagesBefore && pieceNo == pieceBefore)
            throw EZozaRizaError("Internal printing error");
    }
}

// The first endnote record shares the last main page, hence the minus one: 5 main pages and 3
// records make 7 pages.
int TCustomRVPrint::GetPagesCount()
{
    const int main = m_control->MainData().Pages.Count();
    const TRVEndnoteList* endnotes = m_control->EndnoteList.get();
    if (endnotes && !endnotes->Pages.empty())
        return main + static_cast<int>(endnotes->Pages.size()) - 1;
    return main;
}

// When there are no pages the range is 1 to 0, which counts as empty, and no print job is started.
void TCustomRVPrint::Print(const std::string& title, int copies, bool collate)
{
    PrintPages(1, GetPagesCount(), title, copies, collate);
}

void TCustomRVPrint::PrintPages(int first, int last, const std::string& title, int copies, bool collate)
{
    // Both ends are checked before the printer is touched. An empty range skips the check, since
    // its numbers need not name existing pages.
    if (last >= first) {
        m_control->MainData().CheckPageNo(first);
        m_control->MainData().CheckPageNo(last);
    }
    m_control->PrintPages(first, last, title, copies, collate);
}

// Draws the page in printer pixels and lets the canvas mapping scale it into the rectangle. If the
// page is 5000 units wide and the rectangle 500, a point at 2500 lands 250 to the right of
// rect.Left. The caller's mapping and font resolution are put back even on an exception.
void TCustomRVPrint::DrawPreview(int pageNo, qv::Canvas& canvas, const qv::TRect& rect)
{
    TCustomMainPtblRVData& data = m_control->MainData();
    const int savedMode = canvas.GetMapMode();
    const qv::TSize savedWindowExt = canvas.GetWindowExt();
    const qv::TSize savedViewportExt = canvas.GetViewportExt();
    const qv::TPoint savedViewportOrg = canvas.GetViewportOrg();
    const int savedPPI = canvas.Font().PixelsPerInch;
    auto restore = [&] {
        canvas.Font().PixelsPerInch = savedPPI;
        canvas.SetViewportOrgEx(savedViewportOrg.X, savedViewportOrg.Y);
        // As in GDI, extents are ignored in fixed modes such as MM_TEXT. They are therefore
        // restored in anisotropic mode, and the caller's mode is set last.
        canvas.SetMapMode(qv::MM_ANISOTROPIC);
        canvas.SetViewportExtEx(savedViewportExt.cx, savedViewportExt.cy);
        canvas.SetWindowExtEx(savedWindowExt.cx, savedWindowExt.cy);
        canvas.SetMapMode(savedMode);
    };
    // The paper is painted before the mapping changes, because rect is in the caller's
    // coordinates. With any other mapping mode the background is left to the caller.
    if (savedMode == qv::MM_TEXT) {
        canvas.Brush().Color = qv::clWhite;
        canvas.Brush().Style = qv::bsSolid;
        canvas.Pen().Color = qv::clWhite;
        canvas.Pen().Style = qv::psSolid;
        canvas.FillRect(rect);
    }
    try {
        canvas.SetMapMode(qv::MM_ANISOTROPIC);
        // The window covers the whole sheet, margins included. The lower bound of 1 here and below
        // keeps an empty page or rectangle from giving a zero extent.
        canvas.SetWindowExtEx(std::max(1, m_control->PageClientWidth + data.MarginLeft + data.MarginRight),
            std::max(1, m_control->PageClientHeight + data.MarginTop + data.MarginBottom));
        canvas.SetViewportExtEx(std::max(1, rect.Width()), std::max(1, rect.Height()));
        canvas.SetViewportOrgEx(rect.Left, rect.Top);
        // The lines were measured at the printer's resolution, so fonts must be sized by it too;
        // otherwise the text would not match its computed positions.
        canvas.Font().PixelsPerInch = data.PrnSaD.ppiyDevice;
        m_control->DrawPageWithEndnotes(pageNo, canvas, true, PreviewCorrection);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Scales the text area of the page into pageRect, using the caller's pen and brush. With a client
// width of 800, side margins of 100 and a pageRect 500 wide starting at 0, the frame goes from 50
// to 450. The left edge is asked for by page number, as it can differ between pages.
void TCustomRVPrint::DrawMarginsRect(qv::Canvas& canvas, const qv::TRect& pageRect, int pageNo)
{
    TCustomMainPtblRVData& data = m_control->MainData();
    const int clientWidth = m_control->PageClientWidth;
    const int clientHeight = m_control->PageClientHeight;
    const int w = clientWidth + data.MarginLeft + data.MarginRight;
    const int h = clientHeight + data.MarginTop + data.MarginBottom;
    const int areaLeft = data.GetPrintAreaLeft(pageNo);
    const int left = pageRect.Left + RVMulDiv(areaLeft, pageRect.Width(), w);
    const int top = pageRect.Top + RVMulDiv(data.MarginTop, pageRect.Height(), h);
    const int right = pageRect.Left + RVMulDiv(areaLeft + clientWidth, pageRect.Width(), w);
    const int bottom = pageRect.Top + RVMulDiv(clientHeight + data.MarginTop, pageRect.Height(), h);
    canvas.Rectangle(left, top, right, bottom);
}

// The result is four margin widths held in a TRect, not a rectangle with corners. Horizontal and
// vertical values are converted separately, because a printer may have different resolutions in
// the two directions.
void TCustomRVPrint::GetMinimalMargins(qv::TRect& rect, bool inScreenPixels)
{
    TCustomMainPtblRVData& data = m_control->MainData();
    rect = qv::TRect{data.PhysOffsetX, data.PhysOffsetY, data.UnprintableRight, data.UnprintableBottom};
    if (inScreenPixels) {
        rect.Left = DeviceToScreenX(rect.Left, &data.PrnSaD);
        rect.Top = DeviceToScreenY(rect.Top, &data.PrnSaD);
        rect.Right = DeviceToScreenX(rect.Right, &data.PrnSaD);
        rect.Bottom = DeviceToScreenY(rect.Bottom, &data.PrnSaD);
    }
}

// The client width excludes the margins, so both are added to get the full sheet before converting
// to screen pixels.
int TCustomRVPrint::GetPageWidthScreen()
{
    TCustomMainPtblRVData& data = m_control->MainData();
    return DeviceToScreenX(m_control->PageClientWidth + data.MarginLeft + data.MarginRight, &data.PrnSaD);
}

int TCustomRVPrint::GetPageHeightScreen()
{
    TCustomMainPtblRVData& data = m_control->MainData();
    return DeviceToScreenY(m_control->PageClientHeight + data.MarginTop + data.MarginBottom, &data.PrnSaD);
}

bool TCustomRVPrint::Ready() { return m_control->MainData().HadCanvas; }

void TCustomRVPrint::Clear()
{
    TCustomMainPtblRVData& data = m_control->MainData();
    data.Clear();
    m_control->ClearNotes();
    Formatted = false;
}

// The document whose footnotes and endnotes are collected. Here it is the control itself; TRVPrint
// gives the view whose items it shares.
TCustomZozaRiza* TCustomRVPrint::GetSourceZozaRiza() { return m_control.get(); }

// --- notes ---------------------------------------------------------------------------------------------------

namespace {

// Text style 0's font on the canvas, so that what is measured next does not depend on the font
// the formatting left selected.
void ApplyFirstTextStyle(TCustomPrintableRV& control, qv::Canvas& canvas)
{
    TRVStyle* style = control.GetStyle();
    if (style && style->TextStyles().Count() > 0)
        style->ApplyStyle(canvas, 0, rvbdUnspecified, control.DocFlags & rvflCanUseCustomPPI, nullptr, false);
}

}

// Formats every footnote of the source by itself, across the full text width, so that its height
// is known when pages are made. Places on the page are given later by PlaceFootnotes.
void TCustomRVPrint::PrepareFootnotes()
{
    TCustomPrintableRV& control = *m_control;
    TCustomMainPtblRVData& data = control.MainData();
    qv::Canvas* canvas = data.FormatCanvas;
    // The separator height is measured before looking for a source or any footnote, because
    // FormatEndnotes uses the same value.
    if (canvas) {
        ApplyFirstTextStyle(control, *canvas);
        control.NoteSeparatorHeight = canvas->TextHeight("-");
    }
    // Converting one screen pixel may round down to 0, so the pen is kept at least one device
    // pixel wide.
    control.NoteSeparatorPenWidth = std::max(1, ScreenToDeviceY(1, &data.PrnSaD));
    TCustomZozaRiza* source = GetSourceZozaRiza();
    if (!source)
        return;
    TCustomRVData* sourceData = &source->RVData();
    // Notes span the text area between the control's margins, as their separator does.
    const int width = control.PageClientWidth - ScreenToDeviceX(control.LeftMargin + control.RightMargin, &data.PrnSaD);
    for (TRVFootnoteItemInfo* footnote = GetFirstFootnoteInData(sourceData); footnote;
         footnote = GetNextFootnote(sourceData, footnote)) {
        if (!footnote->Document)
            continue;
        auto note = std::make_unique<TRVFootnotePtblRVData>(control, data, *footnote);
        note->Transparent = true;
        note->InheritBackground = true;
        note->Color = qv::clNone;
        note->Left = data.MarginLeft;
        note->Width = std::max(1, width);
        note->Top = 0;
        note->Height = 1;
        note->FormatFromScratch(true);
        // The list is made with the first note, so a null FootnoteList means that there are no
        // footnotes.
        if (!control.FootnoteList)
            control.FootnoteList = std::make_unique<TRVFootnoteList>();
        control.FootnoteList->Add(std::move(note));
    }
    if (control.FootnoteList)
        control.FootnoteList->SortByItem();
}

// Moves the notes of a page down where the first would come too close to the text. If text and
// separator end at 2640 and the first note's Top is 2600, every note on that page moves by 40, so
// the gaps between them stay the same.
void TCustomRVPrint::FixFootnotePositions()
{
    TCustomMainPtblRVData& data = m_control->MainData();
    const int separator = m_control->NoteSeparatorHeight;
    for (int i = 0; i < data.Pages.Count(); ++i) {
        const TRVPageInfo& page = data.Pages.Items(i);
        if (!page.PageFootnotes || page.PageFootnotes->Count() == 0)
            continue;
        const int limit = data.MarginTop + data.DocTopMarginPix + page.UsedHeight + separator;
        const int top = (*page.PageFootnotes)[0]->Top;
        if (top < limit)
            for (TRVFootnotePtblRVData* note : page.PageFootnotes->Items)
                note->Top += limit - top;
    }
}

// Lays out the endnotes after the last line of the main text and records which note and which of
// its pages opens each sheet. The result is the number of sheets added: three records, the first
// of them on the last main page, give 2.
int TCustomRVPrint::FormatEndnotes()
{
    TCustomPrintableRV& control = *m_control;
    TCustomMainPtblRVData& data = control.MainData();
    if (data.Pages.Count() == 0)
        return 0;
    const int separator = control.NoteSeparatorHeight;
    const int full = data.GetPrintableHeight()
        - (data.DocTopMarginPix + data.DocBottomMarginPix + data.MarginTop + data.MarginBottom);
    const TRVPageInfo& lastPage = data.Pages.Items(data.Pages.Count() - 1);
    const bool lastHasNotes = lastPage.PageFootnotes && lastPage.PageFootnotes->Count() > 0;
    // This is the lower limit for text on the current page, not the space left; y is subtracted
    // where the space is needed. Footnotes on the last page lower the limit to just above their
    // separator.
    int available = full;
    if (lastHasNotes)
        available = (*lastPage.PageFootnotes)[0]->Top - separator - data.MarginTop - data.DocTopMarginPix
            - data.DocBottomMarginPix;
    TCustomZozaRiza* source = GetSourceZozaRiza();
    TCustomRVData* sourceData = source ? &source->RVData() : nullptr;
    TRVEndnoteItemInfo* endnote = sourceData ? GetFirstEndnoteInData(sourceData) : nullptr;
    if (!endnote || IgnoreEndnotes()) {
        // Footnotes stand at the foot of the page, so with no endnotes to add the last page counts
        // as used down to its end.
        if (lastHasNotes) {
            TextEnd = full;
            LastPageEnd = TextEnd;
        }
        return 0;
    }
    if (data.FormatCanvas)
        ApplyFirstTextStyle(control, *data.FormatCanvas);
    int y = separator + TextEnd;
    control.EndnoteList = std::make_unique<TRVEndnoteList>();
    TRVEndnoteList& list = *control.EndnoteList;
    // The record for the last main page waits until it is known whether the first note can begin
    // there.
    std::optional<TRVEndnotePage> pending = TRVEndnotePage{0, 1};
    for (; endnote; endnote = GetNextEndnote(sourceData, endnote)) {
        if (!endnote->Document)
            continue;
        const int index = list.Count();
        auto note = std::make_unique<TRVEndnotePtblRVData>(control, data, *endnote);
        note->FormatFromScratch(true);
        if (!note->FirstLinesFit(available - y, false, data.PrnSaD, false, false)) {
            available = full;
            y = separator;
            note->StartsOnNewPage = true;
            // The waiting record is still there only if no endnote has been placed yet. The last
            // main page then gets an empty record, and the note opens the next one: the list
            // becomes -1, -1 followed by 0, 1.
            if (pending)
                list.Pages.push_back(TRVEndnotePage{-1, -1});
            pending = TRVEndnotePage{index, 1};
        }
        // Only a note that opens a page gets a record here. One that starts below another gets
        // none; DrawEndnotes reaches it by walking on from the recorded note.
        if (pending) {
            pending->Index = index;
            list.Pages.push_back(*pending);
            pending.reset();
        }
        note->FirstTop = y;
        note->NextTop = separator;
        if (note->DrawItems.Count() > 0) {
            int pieceNo = 0, pageTop = 0, splitY = 0, pageStartY = 0;
            bool splitPending = false;
            const int pieceCount = note->DrawItems.Count();
            while (pieceNo < pieceCount) {
                const int pagesBefore = note->Pages.Count();
                const int pieceBefore = pieceNo;
                std::unique_ptr<TRVFootnoteRefList> footnotes;
                // The first page of a note ends at the current limit, and its later pages have the
                // full height.
                int height = pagesBefore == 0 ? available : full;
                note->FormatNextPage(pieceNo, pageTop, false, footnotes, height, splitPending, splitY, pageStartY);
                // Page 1 of the note is already covered by the code above, so records are added
                // from page 2 on. Going from 0 to 1 pages adds none, from 1 to 2 adds one.
                for (int page = std::max(pagesBefore, 1) + 1; page <= note->Pages.Count(); ++page)
                    list.Pages.push_back(TRVEndnotePage{index, page});
                if (pagesBefore > 0 && note->Pages.Count() == pagesBefore && pieceNo == pieceBefore)
                    throw EZozaRizaError("Internal printing error");
            }
            // The note ended on a page of its own making, so the footnotes of the last main page
            // no longer limit what follows.
            if (note->Pages.Count() > 1)
                available = full;
            y = note->TextEnd;
        } else {
            note->TextEnd = y;
        }
        list.Add(std::move(note));
    }
    TextEnd = !list.Pages.empty() || !lastHasNotes ? y : full;
    LastPageEnd = TextEnd;
    return static_cast<int>(list.Pages.size()) - 1;
}

// --- TRVPrint -------------------------------------------------------------------------------------------------------

namespace {

// Every print component, in the order they were made.
std::vector<TRVPrint*>& PrintComponents()
{
    // A static inside the function is built on first use, so the list exists even for a component
    // created during static initialisation.
    static std::vector<TRVPrint*> components;
    return components;
}

}

TRVPrint::TRVPrint()
{
    m_control = std::make_unique<TPrintableRV>(*this);
    PrintComponents().push_back(this);
}

// Leaves the list first, so FindOwnedBy cannot return a component that is being destroyed.
// ForgetSource then cuts the connection whose handler uses this object.
TRVPrint::~TRVPrint()
{
    std::erase(PrintComponents(), this);
    ForgetSource();
}

// Returns the earliest made component with this owner. A null owner is refused, as it would
// otherwise match components that have none.
TRVPrint* TRVPrint::FindOwnedBy(const QObject* owner)
{
    if (!owner)
        return nullptr;
    for (TRVPrint* print : PrintComponents())
        if (print->Owner == owner)
            return print;
    return nullptr;
}

// Can be called repeatedly: without a source it only drops the connection. Pages and notes go
// before the sharing ends, because they were built from the shared items.
void TRVPrint::ForgetSource()
{
    if (m_sourceGone)
        QObject::disconnect(m_sourceGone);
    m_sourceGone = {};
    if (!m_source)
        return;
    m_source = nullptr;
    TPrintableRVData& data = Printable().PrintableData();
    data.Pages.Clear();
    m_control->ClearNotes();
    data.StopSharing();
}

// Ends the link to the previous view, then shares the items of the new one and copies its
// settings. A null view just leaves the component without a source.
void TRVPrint::AssignSource(TCustomZozaRiza* view)
{
    TCustomRVPrint::Clear();
    ForgetSource();
    if (!view)
        return;
    m_source = view;
    TPrintableRV& control = Printable();
    TPrintableRVData& data = control.PrintableData();
    data.ShareItemsFrom(&view->RVData());
    // If the view is destroyed first, the pages, the notes and the shared items are dropped, and
    // later calls find no source. The control is the context object, so Qt also ends the
    // connection when the control goes.
    m_sourceGone = QObject::connect(view, &QObject::destroyed, &control, [this] {
        m_sourceGone = {};
        TCustomRVPrint::Clear();
        ForgetSource();
    });
    // The flag covers the copying of settings below and is taken off on both ways out; left set,
    // the document would seem to be formatting still.
    data.StateFlags |= rvstFormattingInProgress;
    try {
        control.LeftMargin = view->LeftMargin;
        control.RightMargin = view->RightMargin;
        control.TopMargin = 0;
        control.BottomMargin = 0;
        // The view's vertical margins are kept in the document, while the control's own stay 0 as
        // its constructor set them.
        data.SourceTopMargin = view->TopMargin;
        data.SourceBottomMargin = view->BottomMargin;
        control.SetStyle(view->GetStyle());
        control.SetDoInPaletteMode(view->GetDoInPaletteMode());
        control.SetBackgroundBitmap(view->GetBackgroundBitmap());
        control.SetBackgroundStyle(view->GetBackgroundStyle());
        control.SetColor(view->GetColor());
        control.SetBiDiMode(view->GetBiDiMode());
    } catch (...) {
        data.StateFlags &= ~rvstFormattingInProgress;
        throw;
    }
    data.StateFlags &= ~rvstFormattingInProgress;
}

void TRVPrint::Clear()
{
    TCustomRVPrint::Clear();
    ForgetSource();
}

TCustomZozaRiza* TRVPrint::GetSourceZozaRiza() { return m_source; }

// The old header is destroyed before the new one is made, and a null source simply removes it.
// SetFooter works the same way.
void TRVPrint::SetHeader(TCustomRVData* source)
{
    TPrintableRVData& data = Printable().PrintableData();
    data.Header.reset();
    if (source)
        data.Header = std::make_unique<TRectPtblRVData>(Printable(), data, *source);
}

void TRVPrint::SetFooter(TCustomRVData* source)
{
    TPrintableRVData& data = Printable().PrintableData();
    data.Footer.reset();
    if (source)
        data.Footer = std::make_unique<TRectPtblRVData>(Printable(), data, *source);
}

// Passes progress to the handler, if one is set. The page number is 0 for the starting and
// finishing steps and the page just drawn for rvpsProceeding, so with several copies a number can
// come more than once.
void TRVPrint::SendingToPrinter(int pageCompleted, TRVPrintingStep step)
{
    if (OnSendingToPrinter)
        OnSendingToPrinter(*m_control, pageCompleted, step);
}
