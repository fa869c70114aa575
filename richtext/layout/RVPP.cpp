// The print preview bound to a print component, with the cached page picture.
#include "richtext/layout/RVPP.h"

#include "platform/QtCanvas.h"
#include "richtext/layout/PtblRV.h"

#include <QPainter>
#include <QPicture>

TRVPrintPreview::TRVPrintPreview(QWidget* parent)
    : TCustomRVPrintPreview(parent)
{
    setObjectName("TRVPrintPreview");
}

// The connection is dropped before the members go, so a component destroyed in between cannot
// reach a half-destroyed preview.
TRVPrintPreview::~TRVPrintPreview()
{
    if (m_printGone)
        QObject::disconnect(m_printGone);
}

void TRVPrintPreview::SetRVPrint(TCustomRVPrint* print)
{
    // The old component's connection goes first; otherwise its later destruction would unbind the
    // component set here.
    if (m_printGone)
        QObject::disconnect(m_printGone);
    m_printGone = {};
    m_print = print;
    // The picture's key is page, formatting ID and size, which another component could match, so a
    // change of component has to drop the picture itself.
    m_picture.reset();
    if (print) {
        // The component's printing control goes with it.
        m_printGone = QObject::connect(&print->PrintableRV(), &QObject::destroyed, this, [this] {
            m_printGone = {};
            m_print = nullptr;
            m_picture.reset();
            Invalidate();
        });
        SetDoInPaletteMode(print->PrintableRV().GetDoInPaletteMode());
    }
    // Comes after m_print is set, because GetPreviewWidth and GetPreviewHeight answer from it.
    UpdateZoom();
    Invalidate();
}

void TRVPrintPreview::SetPageNo(int pageNo)
{
    if (m_print)
        SetDoInPaletteMode(m_print->PrintableRV().GetDoInPaletteMode());
    TCustomRVPrintPreview::SetPageNo(pageNo);
}

bool TRVPrintPreview::CanDrawContent() { return m_print && m_print->Formatted && m_print->Ready(); }

void TRVPrintPreview::DrawContent(qv::Canvas& canvas, const qv::TRect& rect)
{
    if (!m_print)
        return;
    auto* qtCanvas = dynamic_cast<qv::QtCanvas*>(&canvas);
    QPainter* painter = qtCanvas ? qtCanvas->Painter() : nullptr;
    // Only a Qt canvas with a painter can play a QPicture; for others the component draws the page
    // directly.
    if (!CachePageImage || !painter) {
        m_print->DrawPreview(GetPageNo(), canvas, rect);
        return;
    }
    const qv::TSize size{rect.Width(), rect.Height()};
    // The position is not part of the key: a 600 x 800 page scrolled from top 0 to top -300 keeps
    // its size, so the same picture is played back at the new corner.
    if (!m_picture || m_picturePage != GetPageNo() || m_pictureFormattingID != m_print->FormattingID
        || !(m_pictureSize == size)) {
        auto picture = std::make_unique<QPicture>();
        {
            // The picture is recorded from corner 0, 0, and the painting on it ends before it is
            // stored and played.
            qv::QtCanvas pictureCanvas(static_cast<QPaintDevice&>(*picture));
            m_print->DrawPreview(GetPageNo(), pictureCanvas, qv::TRect{0, 0, size.cx, size.cy});
            pictureCanvas.EndPaint();
        }
        m_picture = std::move(picture);
        m_picturePage = GetPageNo();
        m_pictureFormattingID = m_print->FormattingID;
        m_pictureSize = size;
        ++PageImagesMade;
    }
    painter->drawPicture(rect.Left, rect.Top, *m_picture);
}

void TRVPrintPreview::DrawMargins(qv::Canvas& canvas, const qv::TRect& rect, int pageNo)
{
    TCustomRVPrintPreview::DrawMargins(canvas, rect, pageNo);
    if (m_print)
        m_print->DrawMarginsRect(canvas, rect, pageNo);
}

// -1 stands for no bound component.
int TRVPrintPreview::GetPreviewWidth() { return m_print ? m_print->GetPageWidthScreen() : -1; }
int TRVPrintPreview::GetPreviewHeight() { return m_print ? m_print->GetPageHeightScreen() : -1; }

void TRVPrintPreview::GetMinMargins(qv::TRect& rect)
{
    if (m_print)
        m_print->GetMinimalMargins(rect, true);
    else
        TCustomRVPrintPreview::GetMinMargins(rect);
}

int TRVPrintPreview::GetPageCount() { return m_print ? m_print->GetPagesCount() : 1; }
