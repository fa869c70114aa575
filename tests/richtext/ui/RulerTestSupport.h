// Helpers of the ruler tests: a window that records what the ruler asks of it, a guide target
// backed by an image, the ruler painted into an image at 96 dpi, and a fixture that paints and
// hands the ruler mouse events as its window would.
#pragma once

#include "richtext/ui/Ruler.h"
#include "RVWidgetTestSupport.h"

#include "platform/FormControls.h"
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"
#include "platform/QtConvert.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class RecordingRulerWindow : public TRulerWindow {
public:
    int Invalidations = 0;
    std::vector<qv::TCursor> ScreenCursors;
    qv::TCursor Shown = qv::crDefault;
    std::vector<std::pair<int, int>> PointerMoves;
    std::vector<std::u16string> Hints;
    std::vector<std::u16string> MenuItems;
    int MenuPopups = 0;
    std::function<void(int)> MenuChosen;
    bool TimerOn = false;
    unsigned TimerInterval = 0;

    void Invalidate() override { ++Invalidations; }
    void SetSize(int, int) override { }
    void ShowCursor(qv::TCursor cursor) override { Shown = cursor; }
    void SetScreenCursor(qv::TCursor cursor) override { ScreenCursors.push_back(cursor); }
    void MovePointer(int x, int y) override { PointerMoves.emplace_back(x, y); }
    void ActivateHint(const std::u16string& text) override { Hints.push_back(text); }
    void PopupMenu(const std::vector<std::u16string>& items, int, int, std::function<void(int)> chosen) override
    {
        MenuItems = items;
        ++MenuPopups;
        MenuChosen = std::move(chosen);
    }
    void PaintParentBackground(qv::Canvas&) override { }
    void SetTimer(bool enabled, unsigned intervalMs) override
    {
        TimerOn = enabled;
        TimerInterval = intervalMs;
    }
};

// The ruler as it paints itself on a white image of its size.
inline QImage PaintRuler(TCustomRuler& ruler)
{
    QImage image(ruler.Width(), ruler.Height(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        qv::QtCanvas canvas(image);
        ruler.Paint(canvas);
    }
    return image;
}

inline qv::TColor Pixel(const QImage& image, int x, int y)
{
    return qv::FromQRgb(image.pixel(x, y));
}

// An editor-like control whose picture is an image: the guide line is drawn into it.
class ImageGuideTarget : public TRulerGuideTarget {
public:
    ImageGuideTarget(int width, int height, int offset)
        : Image(width, height, QImage::Format_ARGB32)
        , Offset(offset)
    {
        // Stripes, so that an inverted column shows against any pixel.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Image.setPixel(x, y, (x + y) % 3 ? 0xFFFFFFFFu : 0xFF336699u);
    }

    QImage Image;
    int Offset;
    int Scroll = 0;
    int Repaints = 0;
    int Begins = 0;
    int Ends = 0;
    std::vector<qv::TRect> Changed;

    int GuideOffset() const override { return Offset; }
    int GuideScroll() const override { return Scroll; }
    qv::TSize GuideClientSize() const override { return qv::TSize{Image.width(), Image.height()}; }
    void GuideRepaintNow() override { ++Repaints; }
    qv::Canvas* BeginGuide() override
    {
        ++Begins;
        m_canvas = std::make_unique<qv::QtCanvas>(Image);
        return m_canvas.get();
    }
    void GuideChanged(const qv::TRect& rect) override
    {
        Changed.push_back(rect);
        m_canvas->EndPaint();
    }
    void EndGuide() override
    {
        ++Ends;
        m_canvas.reset();
    }

private:
    std::unique_ptr<qv::QtCanvas> m_canvas;
};

// A ruler that records its list-level buttons.
class RecordingRuler : public TRuler {
public:
    std::vector<int> Downs, Ups;
    void DoLevelButtonDown(int direction) override { Downs.push_back(direction); }
    void DoLevelButtonUp(int direction) override { Ups.push_back(direction); }
};

// A ruler 900 pixels wide at 96 dpi: margins at 106 and 730, the marks of a plain paragraph at
// 102 (first-line at y 0, hanging at y 11, box at y 18) and 726 (right), tabs at y 10.
class RulerMouseFixture : public testing::Test {
protected:
    RulerMouseFixture()
    {
        ruler.Resize(900, 25);
        ruler.SetWindow(&window);
        Paint();
    }

    void Paint()
    {
        qv::RecordingCanvas canvas(ruler.Width(), ruler.Height());
        ruler.Paint(canvas);
    }
    void Press(int x, int y, int shift = 0, int button = RulerLeftButton)
    {
        Paint();
        ruler.MouseDown(button, shift, x, y);
    }
    void Move(int x, int y)
    {
        ruler.MouseMove(qv::ssLeft, x, y);
        Paint();
    }
    void Release(int x, int y, int button = RulerLeftButton)
    {
        ruler.MouseUp(button, 0, x, y);
        Paint();
    }
    void Drag(int x0, int y0, int x1, int y1)
    {
        Press(x0, y0);
        Move(x1, y1);
        Release(x1, y1);
    }
    double Units(int logical) const { return ruler.ZoomedPixelsToUnits(logical); }

    RecordingRulerWindow window;
    RecordingRuler ruler;
};
