// The print preview control bound to a print component: the page count, page sizes and margins
// of the formatted job, pages drawn by the component, and optionally a cached page picture.
#pragma once

#include "richtext/layout/CRVPP.h"

#include <memory>

class QPicture;
class TCustomRVPrint;

class TRVPrintPreview : public TCustomRVPrintPreview {
public:
    explicit TRVPrintPreview(QWidget* parent = nullptr);
    ~TRVPrintPreview() override;

    // With a cached page picture, repainting (scrolling) plays the picture back instead of drawing
    // the page again; a new page, formatting or size makes a new one.
    bool CachePageImage = false;
    // Page pictures made so far (the cache renewed).
    int PageImagesMade = 0;

    TCustomRVPrint* GetRVPrint() const { return m_print; }
    // Binds a print component (not owned; nullptr unbinds): its palette mode, then the zoom for the
    // current mode. The control forgets a component that is destroyed.
    void SetRVPrint(TCustomRVPrint* print);
    // The zoom mode becomes custom, then the percent.
    void SetZoom(int percent) { SetCustomZoom(percent); }

    void SetPageNo(int pageNo) override;
    bool CanDrawContent() override;
    void DrawContent(qv::Canvas& canvas, const qv::TRect& rect) override;
    void DrawMargins(qv::Canvas& canvas, const qv::TRect& rect, int pageNo) override;
    int GetPreviewWidth() override;
    int GetPreviewHeight() override;
    void GetMinMargins(qv::TRect& rect) override;
    int GetPageCount() override;

private:
    TCustomRVPrint* m_print = nullptr;
    QMetaObject::Connection m_printGone;
    // The cached page picture and what it was drawn for.
    std::unique_ptr<QPicture> m_picture;
    int m_picturePage = 0;
    int m_pictureFormattingID = -1;
    qv::TSize m_pictureSize;
};
