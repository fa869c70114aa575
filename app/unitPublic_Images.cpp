// The tool bar images of the publication frame's actions, drawn once so that no binary files are
// needed; the file and clipboard commands share the main window's images.
#include "app/unitPublic.h"

#include "app/ModelImages.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cstring>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

// The near-black default for letters. A QColor can be built before the application object exists,
// unlike a QPixmap, so these two may be constants at namespace level.
const QColor kInk(32, 32, 32);
const QColor kLine(64, 64, 96);

// Runs one drawing routine on a fresh 16 x 16 pixmap, so the coordinates in this file count from 0
// to 15 and anything beyond is cut off. Each picture has its own painter; a routine may leave pen,
// brush or hints changed without affecting the next picture.
QIcon Render(const Draw& draw)
{
    QPixmap pixmap(16, 16);
    // A new pixmap holds undefined pixels. Filling it as transparent lets the tool bar show
    // through wherever nothing is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Straight lines stay sharp on whole pixels. The routines with curves or slanted shapes that
    // need smoothing switch it on themselves.
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    // Painting is finished before the pixmap is copied into the icon, as an active painter still
    // holds it.
    painter.end();
    return QIcon(pixmap);
}

// One or two letters in the box, in a sans face of the pixel size.
void Letters(QPainter& p, const QString& text, const QRect& box, int pixels, bool bold, bool italic = false,
    const QColor& colour = kInk)
{
    // Font, pen and text smoothing are put back at the end, so a caller's settings survive.
    // Callers that draw a line afterwards still set their own pen.
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font("DejaVu Sans");
    // A size in pixels does not depend on the screen's resolution, which a size in points would,
    // so the letters keep fitting their box.
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

// Lines of text from y = 2 down, every `step` pixels, each from its left to its right end.
void TextLines(QPainter& p, const std::vector<std::pair<int, int>>& lines, int top = 2, int step = 3)
{
    // The pen stays set after the call. With the defaults, five lines fall on y = 2, 5, 8, 11 and
    // 14, which just fits the picture.
    p.setPen(kLine);
    int y = top;
    for (const auto& [left, right] : lines) {
        p.drawLine(left, y, right, y);
        y += step;
    }
}

void Sheet(QPainter& p, const QColor& fill = Qt::white)
{
    p.setPen(QColor(64, 64, 64));
    p.setBrush(fill);
    // The outline cuts the upper right corner from (10, 1) to (13, 4); the two lines that follow
    // complete the triangle of the folded corner.
    p.drawPolygon(QPolygon({QPoint(2, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(2, 14)}));
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
}

// The lens fills a box of 6 pixels from (x, y) and the handle runs on to (x + 9, y + 9). A start
// at (4, 6) therefore ends at (13, 15), the last row of the picture.
void Magnifier(QPainter& p, int x, int y)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(x, y, 6, 6);
    p.setPen(QPen(QColor(96, 64, 0), 2));
    p.drawLine(x + 6, y + 6, x + 9, y + 9);
}

// The line runs from the tail x0 to the tip x1, so the order of the two decides the direction.
void Arrow(QPainter& p, int x0, int x1, int y, const QColor& colour)
{
    p.setPen(QPen(colour, 1));
    p.drawLine(x0, y, x1, y);
    // The barbs run back from the tip towards the tail. From 1 to 5 at y = 8, d is -1 and they end
    // at (2, 5) and (2, 11); with the ends swapped, d is 1 and they open to the right.
    const int d = x1 > x0 ? -1 : 1;
    p.drawLine(x1, y, x1 + 3 * d, y - 3);
    p.drawLine(x1, y, x1 + 3 * d, y + 3);
}

void CurvedArrow(QPainter& p, bool left)
{
    p.save();
    // The shape is defined once, pointing left. The scale acts on the coordinates first and the
    // translation after it, so x becomes 16 - x and the tip at (1, 4) moves to (15, 4). The
    // restore at the end undoes the mirroring.
    if (!left) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path(QPointF(13, 13));
    path.cubicTo(QPointF(14, 5), QPointF(7, 3), QPointF(3, 7));
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(7, 5), QPointF(3, 10)}));
    p.restore();
}

// Covers the bottom rows 13 to 15. Without a pen the rectangle is exactly 14 x 3 pixels; an
// outline would add one more column and row.
void ColourBar(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(1, 13, 14, 3);
}

void Aligned(QPainter& p, int kind)
{
    // kind: 0 left, 1 centre, 2 right, 3 justified; long and short lines alternate.
    std::vector<std::pair<int, int>> lines;
    // Odd lines are 8 wide and even ones 13, except when justified. The short lines run from 1 to
    // 9 for left, from 3 to 11 for centre, where (13 - 8) / 2 rounds down to 2, and from 6 to 14
    // for right.
    for (int i = 0; i < 5; ++i) {
        const bool shortLine = i % 2 == 1 && kind != 3;
        const int width = shortLine ? 8 : 13;
        int left = 1;
        if (kind == 1)
            left = 1 + (13 - width) / 2;
        else if (kind == 2)
            left = 14 - width;
        lines.emplace_back(left, left + width);
    }
    TextLines(p, lines);
}

void Indent(QPainter& p, bool increase)
{
    // The three middle lines start at x = 7 and leave room for the arrow in columns 1 to 5. They
    // lie at y = 5, 8 and 11, the same height as the arrow's barbs and shaft.
    TextLines(p, {{1, 14}, {7, 14}, {7, 14}, {7, 14}, {1, 14}});
    if (increase)
        Arrow(p, 1, 5, 8, QColor(0, 0, 200));
    else
        Arrow(p, 5, 1, 8, QColor(0, 0, 200));
}

// The base of the table pictures; callers draw their marks over it.
void Grid(QPainter& p)
{
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 14, 12);
    // Tints the top row inside the outline: rows 3 to 5, between the frame at 2 and the first line
    // at 6.
    p.fillRect(2, 3, 13, 3, QColor(176, 196, 230));
    for (int x : {5, 10})
        p.drawLine(x, 2, x, 14);
    for (int y : {6, 10})
        p.drawLine(1, y, 15, y);
}

// A table of 3 x 3 cells in light grey with the sides of the cell borders given (bits: 1 left,
// 2 right, 4 top, 8 bottom) drawn dark.
void CellBorders(QPainter& p, int sides)
{
    p.setPen(QColor(176, 176, 176));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 13, 13);
    for (int x : {5, 10})
        p.drawLine(x, 1, x, 14);
    for (int y : {5, 10})
        p.drawLine(1, y, 14, y);
    // The dark sides are painted over the grey grid, so this has to come last. The bits are tested
    // one by one and may be combined: 5 darkens left and top, and 0 leaves the table grey.
    p.setPen(QPen(QColor(0, 0, 0), 1));
    if (sides & 1)
        p.drawLine(1, 1, 1, 14);
    if (sides & 2)
        p.drawLine(14, 1, 14, 14);
    if (sides & 4)
        p.drawLine(1, 1, 14, 1);
    if (sides & 8)
        p.drawLine(1, 14, 14, 14);
    // Only the full set also darkens the inner lines; any other combination leaves them grey.
    if (sides == 15)
        for (int v : {5, 10}) {
            p.drawLine(v, 1, v, 14);
            p.drawLine(1, v, 14, v);
        }
}

// A small grid with a highlighted row (vertical false) or column where a new one goes.
void InsertedLine(QPainter& p, bool column, bool before)
{
    // The highlight goes on top of the grid, so the grid comes first.
    Grid(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 80));
    // A column covers x = 1 to 4 when the new one goes before and 11 to 14 otherwise; a row covers
    // y = 2 to 4 or 11 to 13. Each band stops short of the nearest inner line.
    if (column)
        p.drawRect(before ? 1 : 11, 2, 4, 12);
    else
        p.drawRect(1, before ? 2 : 11, 14, 3);
}

// A small grid with a row or column crossed out.
void DeletedLine(QPainter& p, bool column)
{
    Grid(p);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    // The cross stays within the middle column, between the lines at 5 and 10, or within the
    // middle row, between those at 6 and 10.
    if (column) {
        p.drawLine(6, 3, 9, 13);
        p.drawLine(9, 3, 6, 13);
    } else {
        p.drawLine(3, 6, 13, 9);
        p.drawLine(3, 9, 13, 6);
    }
}

// Pairs an action's object name with its drawing routine. The name is only pointed to, so it must
// outlive the table; string literals do.
struct Image {
    const char* action;
    Draw draw;
};

const std::vector<Image>& Images()
{
    // Built on the first call and kept from then on. It holds routines, not pixmaps, so filling it
    // paints nothing.
    static const std::vector<Image> images = {
        {"rvActionExport1",
            [](QPainter& p) {
                Sheet(p);
                Arrow(p, 6, 15, 10, QColor(0, 150, 0));
            }},
        {"rvActionPrintPreview1",
            [](QPainter& p) {
                Sheet(p);
                // The first line ends at x = 9, just before the folded corner. The magnifier is
                // drawn last and covers part of the second line at y = 7.
                TextLines(p, {{4, 9}, {4, 11}}, 4);
                Magnifier(p, 4, 6);
            }},
        {"rvActionQuickPrint1",
            [](QPainter& p) {
                p.setPen(QColor(64, 64, 64));
                p.setBrush(Qt::white);
                p.drawRect(4, 1, 8, 5);
                p.setBrush(QColor(176, 176, 176));
                p.drawRect(1, 6, 14, 6);
                // The lower sheet is painted after the grey body so that it overlaps the body's
                // rows 10 to 12 and seems to come out of it.
                p.setBrush(Qt::white);
                p.drawRect(4, 10, 8, 5);
                p.setPen(QColor(0, 160, 0));
                p.drawPoint(13, 8);
            }},
        {"rvActionFind1", [](QPainter& p) { Magnifier(p, 2, 2); }},
        {"rvActionReplace1",
            [](QPainter& p) {
                Magnifier(p, 1, 1);
                Arrow(p, 7, 15, 13, QColor(0, 0, 200));
            }},
        {"rvActionUndo1", [](QPainter& p) { CurvedArrow(p, true); }},
        {"rvActionRedo1", [](QPainter& p) { CurvedArrow(p, false); }},
        {"rvActionInsertPicture1",
            [](QPainter& p) {
                p.setPen(QColor(64, 64, 64));
                p.setBrush(QColor(200, 230, 255));
                p.drawRect(1, 2, 14, 12);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(230, 190, 0));
                p.drawEllipse(9, 4, 4, 4);
                p.setBrush(QColor(0, 140, 60));
                p.drawPolygon(QPolygon({QPoint(2, 14), QPoint(6, 7), QPoint(11, 14)}));
            }},
        {"rvActionInsertTable1", Grid},
        {"rvActionTableDeleteTable1",
            [](QPainter& p) {
                Grid(p);
                p.setPen(QPen(QColor(200, 0, 0), 2));
                p.drawLine(6, 7, 14, 15);
                p.drawLine(14, 7, 6, 15);
            }},
        {"rvActionTableInsertColLeft1", [](QPainter& p) { InsertedLine(p, true, true); }},
        {"rvActionTableInsertColRight1", [](QPainter& p) { InsertedLine(p, true, false); }},
        {"rvActionTableInsertRowsAbove1", [](QPainter& p) { InsertedLine(p, false, true); }},
        {"rvActionTableInsertRowsBelow1", [](QPainter& p) { InsertedLine(p, false, false); }},
        {"rvActionTableDeleteRows1", [](QPainter& p) { DeletedLine(p, false); }},
        {"rvActionTableDeleteCols1", [](QPainter& p) { DeletedLine(p, true); }},
        {"rvActionTableMergeCells1",
            [](QPainter& p) {
                p.setPen(QColor(64, 64, 64));
                p.setBrush(Qt::white);
                p.drawRect(1, 2, 14, 12);
                p.drawLine(1, 8, 15, 8);
                // The arrows run from both sides towards the middle and their tips stop at 7 and
                // 9, facing each other in the undivided upper row.
                Arrow(p, 2, 7, 5, QColor(0, 0, 200));
                Arrow(p, 14, 9, 5, QColor(0, 0, 200));
            }},
        {"rvActionTableSplitCells1",
            [](QPainter& p) {
                p.setPen(QColor(64, 64, 64));
                p.setBrush(Qt::white);
                p.drawRect(1, 2, 14, 12);
                p.drawLine(8, 2, 8, 14);
                // The reverse of merging: both arrows start beside the dividing line at x = 8 and
                // point outwards.
                Arrow(p, 6, 2, 8, QColor(0, 0, 200));
                Arrow(p, 10, 14, 8, QColor(0, 0, 200));
            }},
        {"rvActionTableCellLeftBorder1", [](QPainter& p) { CellBorders(p, 1); }},
        {"rvActionTableCellRightBorder1", [](QPainter& p) { CellBorders(p, 2); }},
        {"rvActionTableCellTopBorder1", [](QPainter& p) { CellBorders(p, 4); }},
        {"rvActionTableCellBottomBorder1", [](QPainter& p) { CellBorders(p, 8); }},
        {"rvActionTableCellAllBorders1", [](QPainter& p) { CellBorders(p, 15); }},
        {"rvActionTableCellNoBorders1", [](QPainter& p) { CellBorders(p, 0); }},
        {"rvActionInsertHyperlink1",
            [](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(QColor(0, 0, 190), 2));
                p.setBrush(Qt::NoBrush);
                // The two rounded outlines overlap between x = 6.5 and 9.5, which makes them look
                // linked.
                p.drawRoundedRect(QRectF(1.5, 5.5, 8, 5), 2.5, 2.5);
                p.drawRoundedRect(QRectF(6.5, 5.5, 8, 5), 2.5, 2.5);
            }},
        {"rvActionShowSpecialCharacters1",
            [](QPainter& p) { Letters(p, QString(QChar(0x00B6)), QRect(0, 0, 16, 16), 14, true, false, kLine); }},
        {"rvActionFontEx1", [](QPainter& p) { Letters(p, "Aa", QRect(0, 0, 16, 16), 11, false); }},
        {"rvActionFontBold1", [](QPainter& p) { Letters(p, "B", QRect(0, 0, 16, 16), 13, true); }},
        {"rvActionFontItalic1", [](QPainter& p) { Letters(p, "I", QRect(0, 0, 16, 16), 13, false, true); }},
        {"rvActionFontUnderline1",
            [](QPainter& p) {
                // The box is shifted up by one pixel to leave room for the line at y = 14; the
                // overline picture moves its box down for the same reason.
                Letters(p, "U", QRect(0, -1, 16, 14), 12, false);
                p.setPen(kInk);
                p.drawLine(3, 14, 12, 14);
            }},
        {"rvActionFontStrikeout1",
            [](QPainter& p) {
                Letters(p, "S", QRect(0, 0, 16, 16), 12, false);
                p.setPen(QColor(200, 0, 0));
                p.drawLine(2, 8, 13, 8);
            }},
        {"rvActionFontOverline1",
            [](QPainter& p) {
                Letters(p, "O", QRect(0, 2, 16, 14), 12, false);
                p.setPen(kInk);
                p.drawLine(3, 1, 12, 1);
            }},
        {"rvActionFontGrowOnePoint1",
            [](QPainter& p) {
                Letters(p, "A", QRect(0, 2, 11, 14), 13, false);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 200));
                // The base is at y = 6 and the tip at 2, so the triangle points up. The shrinking
                // picture swaps the two heights and uses a smaller letter, 10 pixels instead of
                // 13.
                p.drawPolygon(QPolygon({QPoint(10, 6), QPoint(15, 6), QPoint(12, 2)}));
            }},
        {"rvActionFontShrinkOnePoint1",
            [](QPainter& p) {
                Letters(p, "A", QRect(0, 4, 11, 12), 10, false);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 200));
                p.drawPolygon(QPolygon({QPoint(10, 2), QPoint(15, 2), QPoint(12, 6)}));
            }},
        {"rvActionFontColor1",
            [](QPainter& p) {
                // A box of 13 rows centres the letter above the colour bar, which begins at row
                // 13.
                Letters(p, "A", QRect(0, 0, 16, 13), 12, true);
                ColourBar(p, QColor(220, 0, 0));
            }},
        {"rvActionFontBackColor1",
            [](QPainter& p) {
                // The yellow ground has to be painted before the letters, or it would cover them.
                p.fillRect(1, 2, 14, 10, QColor(255, 255, 0));
                Letters(p, "ab", QRect(0, 0, 16, 13), 10, false);
                ColourBar(p, QColor(255, 255, 0));
            }},
        {"rvActionAlignLeft1", [](QPainter& p) { Aligned(p, 0); }},
        {"rvActionAlignCenter1", [](QPainter& p) { Aligned(p, 1); }},
        {"rvActionAlignRight1", [](QPainter& p) { Aligned(p, 2); }},
        {"rvActionAlignJustify1", [](QPainter& p) { Aligned(p, 3); }},
        {"rvActionParaBullets1",
            [](QPainter& p) {
                // With top 3 and step 5 the lines fall on y = 3, 8 and 13; the bullets start one
                // pixel higher and so sit level with them.
                TextLines(p, {{6, 14}, {6, 14}, {6, 14}}, 3, 5);
                p.setPen(Qt::NoPen);
                p.setBrush(kInk);
                for (int y : {2, 7, 12})
                    p.drawRect(2, y, 2, 2);
            }},
        {"rvActionParaNumbering1",
            [](QPainter& p) {
                TextLines(p, {{7, 14}, {7, 14}, {7, 14}}, 3, 5);
                // The boxes start at y = 0, 5 and 10 and are 7 high, so the digits are centred on
                // 3, 8 and 13, the heights of the lines.
                for (int i = 0; i < 3; ++i)
                    Letters(p, QString::number(i + 1), QRect(0, i * 5, 6, 7), 7, true);
            }},
        {"rvActionIndentDec1", [](QPainter& p) { Indent(p, false); }},
        {"rvActionIndentInc1", [](QPainter& p) { Indent(p, true); }},
        {"rvActionParaColor1",
            [](QPainter& p) {
                p.fillRect(0, 1, 16, 11, QColor(176, 224, 255));
                TextLines(p, {{2, 13}, {2, 13}, {2, 9}}, 3, 3);
                ColourBar(p, QColor(0, 128, 255));
            }},
        {"rvActionColor1", [](QPainter& p) { Sheet(p, QColor(200, 240, 200)); }},
    };
    return images;
}

}

// Finds the picture by exact, case-sensitive comparison of the action's name, which must not be
// null. A picture drawn here is rendered anew at each call.
QIcon PublicActionImage(const char* actionName)
{
    // The numbers are positions in the main window's image set and must follow it. This list is
    // searched first, so a name found here would hide a drawing of the same name.
    static const std::pair<const char*, int> shared[] = {{"rvActionNew1", 0}, {"rvActionOpen1", 1},
        {"rvActionSave1", 2}, {"rvActionSaveAs1", 3}, {"rvActionPaste1", 9}, {"rvActionCut1", 10},
        {"rvActionCopy1", 11}};
    for (const auto& [name, index] : shared)
        if (std::strcmp(name, actionName) == 0)
            return ModelImage(index);
    for (const Image& image : Images())
        if (std::strcmp(image.action, actionName) == 0)
            return Render(image.draw);
    // An unknown name is not an error: the caller gets a null icon. Commands without a drawing,
    // such as rvActionPageSetup1, end here.
    return {};
}
