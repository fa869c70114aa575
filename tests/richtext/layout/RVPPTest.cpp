// The print preview on the offscreen platform: the sheet painted with its shadow, border and
// outlines, the zoom fits and the click that switches the zoom, page navigation and the cached
// page picture.
#include "RVPrintTestSupport.h"

#include "platform/QtConvert.h"
#include "richtext/layout/RVPP.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// A 2000 x 1000 device-pixel page at 600 pixels per inch (320 x 160 screen pixels) in a preview
// of 600 x 400.
struct PreviewFixture : PrintFixture {
    TRVPrintPreview Preview;

    explicit PreviewFixture(int lines = 1, TRVZoomMode mode = rvzmFullPage)
    {
        Print->SetLeftMarginMM(10);
        AddLines(lines);
        Print->FormatPages();
        Preview.resize(600, 400);
        Preview.show();
        QApplication::processEvents();
        Preview.SetZoomMode(mode);
        Preview.SetRVPrint(Print.get());
    }

    QRgb PixelAt(int x, int y) { return Preview.Picture().pixel(x, y); }
};

QRgb QRgbOf(qv::TColor colour)
{
    const qv::TColor rgb = qv::ColorToRGB(colour);
    return qRgb(qv::GetRValue(rgb), qv::GetGValue(rgb), qv::GetBValue(rgb));
}

} // namespace

TEST(PrintPreviewControl, PaintsBackgroundShadowPaperBorderAndOutlines)
{
    PreviewFixture f;
    f.Preview.SetZoom(100);
    f.Preview.Picture();
    const qv::TRect paper = f.Preview.PaperRect();
    // The border of 2 pixels on the paper's edge.
    EXPECT_EQ(f.PixelAt(paper.Left + 1, paper.Top + 100), QRgbOf(qv::clHighlight));
    f.Preview.SetPrintableAreaPen(qv::TPen{qv::clRed, qv::psSolid, 1, qv::pmCopy});
    f.Preview.SetMarginsPen(qv::TPen{qv::clBlue, qv::psSolid, 1, qv::pmCopy});
    f.Preview.Invalidate();
    f.Preview.Picture();
    EXPECT_EQ(paper.Width(), 320);
    EXPECT_EQ(paper.Height(), 160);
    EXPECT_EQ(f.PixelAt(3, 3), QRgbOf(qv::clBtnShadow));
    // The shadow 4 pixels right and down, the white paper, the red printable area (the whole
    // paper here) over the border and the blue text area 10 mm in.
    EXPECT_EQ(f.PixelAt(paper.Right + 2, paper.Bottom + 2), QRgbOf(qv::cl3DDkShadow));
    EXPECT_EQ(f.PixelAt(paper.Left + 100, paper.Top + 100), qRgb(255, 255, 255));
    EXPECT_EQ(f.PixelAt(paper.Left, paper.Top + 100), qRgb(255, 0, 0));
    EXPECT_EQ(f.PixelAt(paper.Left + 38, paper.Top + 100), qRgb(0, 0, 255));

    // No border, no shadow.
    f.Preview.PageBorderColor = qv::clNone;
    f.Preview.ShadowWidth = 0;
    f.Preview.SetPrintableAreaPen(TRVPAPen());
    f.Preview.Invalidate();
    f.Preview.Picture();
    EXPECT_EQ(f.PixelAt(paper.Left + 1, paper.Top + 100), qRgb(255, 255, 255));
    EXPECT_EQ(f.PixelAt(paper.Right + 2, paper.Bottom + 2), QRgbOf(qv::clBtnShadow));
}

TEST(PrintPreviewControl, WithoutAFormattedJobOnlyTheBackground)
{
    PreviewFixture f;
    f.Print->Clear();
    f.Preview.Invalidate();
    f.Preview.SetZoom(80);
    EXPECT_EQ(f.Preview.GetZoomPercent(), 80);
    EXPECT_EQ(f.PixelAt(300, 200), QRgbOf(qv::clBtnShadow));
}

TEST(PrintPreviewControl, ClickSwitchesTheZoom)
{
    PreviewFixture f(1, rvzmCustom);
    int changes = 0;
    f.Preview.OnZoomChanged = [&](TCustomRVPrintPreview&) { ++changes; };
    f.Preview.SetZoom(100);
    EXPECT_EQ(f.Preview.CurrentCursor(), crRVZoomOut);
    // The zoom cursors are the library's own pictures.
    EXPECT_EQ(f.Preview.viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(f.Preview.viewport()->cursor().pixmap().isNull());
    f.Preview.Click();
    EXPECT_EQ(f.Preview.GetZoomPercent(), 50);
    EXPECT_EQ(f.Preview.GetZoomMode(), rvzmCustom);
    EXPECT_EQ(f.Preview.CurrentCursor(), crRVZoomIn);
    EXPECT_FALSE(f.Preview.viewport()->cursor().pixmap().isNull());
    f.Preview.Click();
    EXPECT_EQ(f.Preview.GetZoomPercent(), 100);
    // 75, then 100: a click goes back to 75.
    f.Preview.SetZoom(75);
    f.Preview.SetZoom(100);
    f.Preview.Click();
    EXPECT_EQ(f.Preview.GetZoomPercent(), 75);
    EXPECT_GE(changes, 5);
    f.Preview.ClickMode = rvcmNone;
    f.Preview.Click();
    EXPECT_EQ(f.Preview.GetZoomPercent(), 75);
}

TEST(PrintPreviewControl, ZoomFitsThePageOrItsWidth)
{
    PreviewFixture f;
    const int bar = f.Preview.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &f.Preview);
    f.Preview.SetZoomMode(rvzmFullPage);
    EXPECT_EQ(f.Preview.GetZoomPercent(), std::min(RVMulDiv(600 - bar - 40, 100, 320), RVMulDiv(400 - bar - 40, 100, 160)));
    f.Preview.SetZoomMode(rvzmPageWidth);
    EXPECT_EQ(f.Preview.GetZoomPercent(), RVMulDiv(f.Preview.ClientWidth() - 40, 100, 320));
    // A control smaller than its margins still shows the page at 1 per cent.
    f.Preview.SetZoomMode(rvzmFullPage);
    f.Preview.resize(30, 30);
    QApplication::processEvents();
    EXPECT_EQ(f.Preview.GetZoomPercent(), 1);
}

TEST(PrintPreviewControl, PageOfNoWidthShowsAtOnePerCent)
{
    // A sheet one device pixel wide is no screen pixel wide: the fits divide by 0.
    PrintFixture f(1, 1000);
    f.AddLines(1);
    f.Print->FormatPages();
    ASSERT_EQ(f.Print->GetPageWidthScreen(), 0);
    TRVPrintPreview preview;
    preview.resize(600, 400);
    preview.SetRVPrint(f.Print.get());
    for (TRVZoomMode mode : {rvzmFullPage, rvzmPageWidth}) {
        SCOPED_TRACE(int(mode));
        preview.SetZoomMode(mode);
        EXPECT_EQ(preview.GetZoomPercent(), 1);
    }
}

TEST(PrintPreviewControl, NavigationStopsAtTheEnds)
{
    PreviewFixture f(30);
    ASSERT_EQ(f.Print->GetPagesCount(), 3);
    f.Preview.Prev();
    EXPECT_EQ(f.Preview.GetPageNo(), 1);
    f.Preview.GoToLastPage();
    EXPECT_EQ(f.Preview.GetPageNo(), 3);
    f.Preview.Next();
    EXPECT_EQ(f.Preview.GetPageNo(), 3);
    f.Preview.GoToPriorPage();
    EXPECT_EQ(f.Preview.GetPageNo(), 2);
    f.Preview.GoToFirstPage();
    EXPECT_EQ(f.Preview.GetPageNo(), 1);
    f.Preview.SetPageNo(7);
    EXPECT_EQ(f.Preview.GetPageNo(), 7) << "setting the page itself checks nothing";
}

TEST(PrintPreviewControl, CachedPagePictureIsReusedUntilTheJobIsFormattedAgain)
{
    PreviewFixture f(3);
    f.Source->SetColor(qv::clYellow);
    f.Print->AssignSource(f.Source.get());
    f.Print->FormatPages();
    f.Preview.CachePageImage = true;
    f.Preview.SetZoom(200);
    f.Preview.Picture();
    EXPECT_EQ(f.Preview.PageImagesMade, 1);
    const qv::TRect area = f.Preview.PrintableAreaRect();
    EXPECT_EQ(f.PixelAt(area.Left + 200, area.Top + 250), qRgb(255, 255, 0));
    // Scrolling repaints from the picture.
    f.Preview.SetVPos(30, true);
    f.Preview.SetHPos(40);
    f.Preview.Repaint();
    f.Preview.Picture();
    EXPECT_EQ(f.Preview.PageImagesMade, 1);
    EXPECT_EQ(f.PixelAt(f.Preview.PrintableAreaRect().Left + 200, f.Preview.PrintableAreaRect().Top + 250),
        qRgb(255, 255, 0));
    // A new formatting makes a new picture.
    f.Print->FormatPages();
    f.Preview.Invalidate();
    f.Preview.Picture();
    EXPECT_EQ(f.Preview.PageImagesMade, 2);
    // The component going away unbinds the preview.
    f.Print.reset();
    EXPECT_EQ(f.Preview.GetRVPrint(), nullptr);
}
