// Off-screen report formatting: a document of its own laid out on any canvas for a given width in
// chunks of a height the caller chooses, each chunk drawn scaled into any rectangle.
#pragma once

#include "richtext/layout/PtblRV.h"

#include <functional>

class TRVReportHelper;

// Where a hyperlink piece and an item with a checkpoint were drawn (page coordinates).
using TRVDrawHyperlinkEvent
    = std::function<void(TRVReportHelper& sender, TCustomRVData* rvData, int itemNo, const qv::TRect& rect)>;
using TRVDrawCheckpointEvent
    = std::function<void(TRVReportHelper& sender, TCustomRVData* rvData, int itemNo, int x, int y)>;

// The report's hidden control: the caller fills it with a style sheet, content and margins. Its
// text styles use the style sheet's own resolution.
class TReportZozaRiza : public TCustomPrintableRV {
public:
    explicit TReportZozaRiza(TRVReportHelper& helper);

    // The client size of the last Init (device pixels of its canvas).
    int Width() const { return PageClientWidth; }
    int Height() const { return PageClientHeight; }
    // Only stores the direction (a report control has no window to re-make).
    void SetBiDiMode(TRVBiDiMode value) override { m_bidiMode = value; }
    TRVBiDiMode GetReportBiDiMode() const { return m_bidiMode; }

private:
    TRVBiDiMode m_bidiMode = rvbdUnspecified;
};

// The report's document: its own items, formatted chunk by chunk.
class TReportRVData : public TCustomMainPtblRVData {
public:
    TReportRVData(TReportZozaRiza& control, TRVReportHelper& helper);

    // The pagination state kept between chunks.
    int PageStartY = 0;
    int PageTop = 0;
    int Y = 0;
    int PieceNo = 0;
    int ChunkHeight = 0;
    bool SplitPending = false;

    int GetPrintableWidth() override;
    int GetPrintableHeight() override;
    int GetHeight() override;
    TRVBiDiMode GetBiDiMode() override;
    void DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const qv::TRect& rect) override;
    void DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y) override;

private:
    TRVReportHelper* m_helper;
};

class TRVReportHelper : public TCustomRVPrint {
public:
    TRVReportHelper();
    ~TRVReportHelper() override;

    TRVDrawHyperlinkEvent OnDrawHyperlink;
    TRVDrawCheckpointEvent OnDrawCheckpoint;

    TReportZozaRiza& GetZozaRiza() { return static_cast<TReportZozaRiza&>(*m_control); }
    TReportRVData& ReportData() { return static_cast<TReportRVData&>(m_control->RVData()); }

    // Prepares formatting on canvas (which must outlive the chunks) for a text area width device
    // pixels wide: the document is formatted anew and its notes prepared.
    void Init(qv::Canvas& canvas, int width);
    // Formats the next chunk of at most height device pixels; true when there was still something
    // to format.
    bool FormatNextPage(int height);
    // The document has no pieces or all of them are placed.
    bool Finished();
};
