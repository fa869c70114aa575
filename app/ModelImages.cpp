// The main window's images, drawn once so that no binary files are needed.
#include "app/ModelImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

using Draw = void (*)(QPainter&);

// Body of an empty sheet; ModelPage and TextPage call it first and then draw their own marks on
// top. It leaves its grey pen and white brush set on the painter, so a caller must choose its own
// colours afterwards.
void Page(QPainter& p)
{
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    // The edge from (10, 1) to (13, 4) cuts off the top right corner; the two lines below meet at
    // (10, 4) and close that cut into a folded ear.
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
}

void Folder(QPainter& p)
{
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(255, 208, 64));
    // With a pen one pixel wide, drawRect covers one pixel more than its width and height: x runs
    // from 1 to 14 and y from 4 to 13 here, which stays inside the 16 x 16 image.
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 5, 2);
}

void Disk(QPainter& p)
{
    p.setPen(QColor(0, 0, 96));
    p.setBrush(QColor(48, 96, 200));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(4, 9, 7, 5);
}

// Disk must come first, because the red stroke has to lie over the finished disk.
void DiskAs(QPainter& p)
{
    Disk(p);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(9, 14, 15, 8);
}

void Calculator(QPainter& p)
{
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(2, 1, 11, 14);
    p.setBrush(QColor(160, 220, 160));
    p.drawRect(4, 3, 7, 3);
    p.setBrush(Qt::black);
    for (int row = 0; row < 3; ++row) {
        // The nine keys start at x = 4, 7, 10 and y = 8, 10, 12, so the last one still ends inside
        // the case, whose border is at x = 13 and y = 15.
        for (int col = 0; col < 3; ++col)
            p.drawRect(4 + col * 3, 8 + row * 2, 1, 1);
    }
}

void Compile(QPainter& p)
{
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(1, 1, 10, 13);
    // The tick is drawn after the sheet with a wider pen and runs past the sheet's right edge at x
    // = 11, up to x = 15.
    p.setPen(QPen(QColor(0, 150, 0), 2));
    p.drawPolyline(QPolygon({QPoint(6, 9), QPoint(9, 13), QPoint(15, 4)}));
}

// The outline takes its colour from the fill: darker(150) divides the brightness by 1.5, so a
// green of 170 gets an outline of about 113.
void Triangle(QPainter& p, const QColor& colour)
{
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
}

void Start(QPainter& p)
{
    Triangle(p, QColor(0, 170, 0));
}

void Continue(QPainter& p)
{
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(0, 0, 200));
    p.drawRect(2, 2, 2, 12);
    p.drawPolygon(QPolygon({QPoint(6, 2), QPoint(14, 8), QPoint(6, 14)}));
}

void Stop(QPainter& p)
{
    p.setPen(QColor(128, 0, 0));
    p.setBrush(QColor(220, 0, 0));
    p.drawRect(3, 3, 10, 10);
}

void Paste(QPainter& p)
{
    p.setPen(QColor(96, 64, 0));
    p.setBrush(QColor(192, 144, 64));
    p.drawRect(1, 2, 10, 12);
    p.setBrush(Qt::white);
    p.drawRect(6, 6, 8, 9);
}

void Cut(QPainter& p)
{
    p.setPen(QPen(QColor(32, 32, 32), 1));
    // Without a brush the two ellipses stay open rings and the background shows through them.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(2, 10, 4, 4);
    p.drawEllipse(9, 10, 4, 4);
    p.drawLine(5, 10, 11, 1);
    p.drawLine(10, 10, 4, 1);
}

void Copy(QPainter& p)
{
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 8, 10);
    // The second sheet is filled white, so it hides the part of the first one that it overlaps;
    // swapping the two calls would put the other sheet in front.
    p.drawRect(6, 5, 8, 10);
}

void Parameters(QPainter& p)
{
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 13, 13);
    p.setPen(QColor(0, 0, 160));
    // Gives the rows y = 4, 7 and 10; the next value, 13, is past the limit.
    for (int y = 4; y <= 11; y += 3) {
        p.drawLine(3, y, 6, y);
        p.drawLine(8, y, 12, y);
    }
}

void Exit(QPainter& p)
{
    p.setPen(QColor(96, 48, 0));
    p.setBrush(QColor(160, 96, 32));
    p.drawRect(2, 1, 8, 14);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(9, 8, 15, 8);
    p.drawLine(12, 5, 15, 8);
    p.drawLine(12, 11, 15, 8);
}

void ModelPage(QPainter& p)
{
    Page(p);
    p.setPen(QColor(0, 0, 160));
    // Four text lines, at y = 6, 8, 10 and 12, below the folded ear that Page ends at y = 4.
    for (int y = 6; y <= 12; y += 2)
        p.drawLine(5, y, 11, y);
}

// Draws straight onto the transparent background instead of calling Page; the two black axes meet
// at (2, 14).
void GraphPage(QPainter& p)
{
    p.setPen(Qt::black);
    p.drawLine(2, 1, 2, 14);
    p.drawLine(2, 14, 15, 14);
    QPainterPath curve(QPointF(3, 12));
    // The control points at y = 0 and y = 16 only pull the curve into an S; it does not pass
    // through them and stays between its end points' heights, 12 and 3.
    curve.cubicTo(QPointF(6, 0), QPointF(9, 16), QPointF(15, 3));
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    // drawPath fills as well as strokes, so a brush would colour the area between the curve and
    // its chord.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

void TextPage(QPainter& p)
{
    Page(p);
    QFont font = p.font();
    // A size in pixels keeps the letter in proportion to the fixed 16 x 16 image, whereas a size
    // in points would change with the screen's resolution.
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0));
    p.drawText(QRect(3, 4, 10, 10), Qt::AlignCenter, "A");
}

// Runs one drawing function on a fresh painter, so that no pen, brush or font carries over from
// one image to the next.
QIcon Render(Draw draw)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, and the drawing functions do not cover every pixel.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    // The painter is finished before the icon takes the pixmap, so that nothing is painting on the
    // pixels when they are shared.
    painter.end();
    return QIcon(pixmap);
}

}

QIcon ModelImage(int index)
{
    // The position in the table is the image index, so the order must follow the list in the
    // header. A table with fewer entries than kModelImageCount would still compile and end in null
    // pointers, which the range check below does not catch.
    static const Draw draws[kModelImageCount] = {
        Page, Folder, Disk, DiskAs, Calculator, Compile, Start, Continue, Stop, Paste, Cut, Copy, Parameters, Exit,
    };
    if (index < 0 || index >= kModelImageCount)
        return {};
    return Render(draws[index]);
}

QIcon PageImage(int page)
{
    // The order is that of the page tabs; a further page needs both this size and the limit in the
    // check below changed.
    static const Draw draws[3] = {ModelPage, GraphPage, TextPage};
    if (page < 0 || page >= 3)
        return {};
    return Render(draws[page]);
}
