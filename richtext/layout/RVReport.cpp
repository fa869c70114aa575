// The report helper: a document formatted off screen in chunks.
#include "richtext/layout/RVReport.h"

#include "platform/Canvas.h"

// Formats a document off screen for a report, one chunk of caller-chosen height at a time. The
// helper owns a hidden control whose document holds the progress: the next piece, the page
// position and the current chunk height. Init must come first: it forgets earlier pagination and
// formats the whole text to a width. FormatNextPage is then called until it returns false, each
// call cutting one more chunk from that text. Hyperlink and checkpoint drawing is passed to the
// helper's optional handlers.
TReportZozaRiza::TReportZozaRiza(TRVReportHelper& helper)
    : TCustomPrintableRV(helper)
{
    setObjectName("ZozaRiza");
    DocFlags = TRVFlags((DocFlags & ~0x4) | 0x400);
    SetMainDocument(std::make_unique<TReportRVData>(*this, helper));
}

TReportRVData::TReportRVData(TReportZozaRiza& control, TRVReportHelper& helper)
    : TCustomMainPtblRVData(control, false)
    , m_helper(&helper)
{
}

int TReportRVData::GetPrintableWidth() { return PrintControl().PageClientWidth; }
int TReportRVData::GetPrintableHeight() { return ChunkHeight; }
// Init zeroes ChunkHeight, so until the first FormatNextPage the base class's height is the
// answer.
int TReportRVData::GetHeight() { return ChunkHeight > 0 ? ChunkHeight : TCustomMainPtblRVData::GetHeight(); }
TRVBiDiMode TReportRVData::GetBiDiMode() { return static_cast<TReportZozaRiza&>(PrintControl()).GetReportBiDiMode(); }

void TReportRVData::DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const qv::TRect& rect)
{
    if (m_helper->OnDrawHyperlink)
        m_helper->OnDrawHyperlink(*m_helper, rvData, itemNo, rect);
}

void TReportRVData::DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y)
{
    if (m_helper->OnDrawCheckpoint)
        m_helper->OnDrawCheckpoint(*m_helper, rvData, itemNo, x, y);
}

TRVReportHelper::TRVReportHelper()
{
    m_control = std::make_unique<TReportZozaRiza>(*this);
    SetColorMode(rvcmColor);
}

TRVReportHelper::~TRVReportHelper() = default;

void TRVReportHelper::Init(qv::Canvas& canvas, int width)
{
    TReportZozaRiza& control = GetZozaRiza();
    TReportRVData& data = ReportData();
    StartFormatting();
    // Pagination is forgotten: split pieces drop their parts.
    for (int i = 0; i < data.DrawItems.Count(); ++i)
        if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(data.DrawItems.GetItem(i))) {
            std::unique_ptr<TRVFootnoteRefList> none;
            int unused = 0;
            multi->ResetParts(none, unused, false);
        }
    data.Pages.Clear();
    data.PieceNo = 0;
    data.PageStartY = data.PageTop = data.Y = 0;
    data.SplitPending = false;
    data.ChunkHeight = 0;
    // Only the pointer is kept, so the caller's canvas must stay alive until the call that formats
    // the last chunk clears it.
    data.FormatCanvas = &canvas;
    data.MarginLeft = data.MarginTop = data.MarginRight = data.MarginBottom = 0;
    data.SourceTopMargin = control.TopMargin;
    data.SourceBottomMargin = control.BottomMargin;
    // The control's vertical margins are zero only while formatting runs; both the normal and the
    // exception path put them back.
    control.TopMargin = control.BottomMargin = 0;
    auto restoreMargins = [&] {
        control.TopMargin = data.SourceTopMargin;
        control.BottomMargin = data.SourceBottomMargin;
    };
    try {
        data.PrepareResolution(canvas);
        control.PageClientWidth = width;
        control.PageClientHeight = width;
        // Equal limits pin the text width: if the width converts to 800 and the side margins are
        // 10 each, both become 780.
        control.MaxTextWidth = DeviceToScreenX(width, &data.PrnSaD) - control.LeftMargin - control.RightMargin;
        control.MinTextWidth = control.MaxTextWidth;
        data.Format(false, true, false, 0, &canvas, false, true, false);
    } catch (...) {
        restoreMargins();
        throw;
    }
    restoreMargins();
    data.HadCanvas = true;
    Formatted = true;
    PrepareFootnotes();
}

bool TRVReportHelper::Finished()
{
    TReportRVData& data = ReportData();
    // PieceNo is the index of the next piece to place: with 5 pieces, 5 means done. An empty
    // document is finished at once.
    return data.DrawItems.Count() == 0 || data.PieceNo >= data.DrawItems.Count();
}

bool TRVReportHelper::FormatNextPage(int height)
{
    TReportZozaRiza& control = GetZozaRiza();
    TReportRVData& data = ReportData();
    data.ChunkHeight = height;
    if (Finished())
        return false;
    data.SourceTopMargin = control.TopMargin;
    data.SourceBottomMargin = control.BottomMargin;
    control.TopMargin = control.BottomMargin = 0;
    auto restoreMargins = [&] {
        control.TopMargin = data.SourceTopMargin;
        control.BottomMargin = data.SourceBottomMargin;
    };
    try {
        std::unique_ptr<TRVFootnoteRefList> footnotes;
        // A height of 1000 with document margins of 50 and 50 leaves 900 for content.
        int available = height - data.DocTopMarginPix - data.DocBottomMarginPix;
        data.FormatNextPage(data.PieceNo, data.PageTop, true, footnotes, available, data.SplitPending, data.Y,
            data.PageStartY);
    } catch (...) {
        restoreMargins();
        throw;
    }
    restoreMargins();
    // The call that places the last piece also completes the notes and still returns true; the
    // next one returns false.
    if (Finished()) {
        FixFootnotePositions();
        FormatEndnotes();
        // The caller's canvas is not needed any more; drawing uses the resolution kept.
        data.FormatCanvas = nullptr;
    }
    return true;
}
