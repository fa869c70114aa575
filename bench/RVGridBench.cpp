// A repaint of the cell grid (the Insert Symbol dialog's character table) as its rows grow from
// 10^2 to 10^4: the grid paints only its visible rows, so the time stays flat. Qt's
// QTableWidget with the same rows and visible area is timed in the same run.
#include "richtext/ui/RVGrids.h"

#include "Ratio.h"
#include "RepaintTiming.h"

#include "platform/Canvas.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kColumns = 16;
constexpr int kVisibleRows = 12;
constexpr int kRepaints = 100;
constexpr int kRounds = 7;

double TimeRepaints(QWidget& widget) { return BestRepaintSeconds(widget, kRepaints, kRounds); }

// The grid scrolled to its middle, each cell drawing a character as the symbol table does.
double RepaintGrid(int rows)
{
    TRVGridControl control;
    TRVCustomGrid& grid = control.Grid();
    grid.SetColCount(kColumns);
    grid.SetDefaultColWidth(22);
    grid.SetDefaultRowHeight(22);
    grid.SetRowCount(rows);
    grid.SetRowsVisible(kVisibleRows);
    grid.OnDrawCell = [](TRVCustomGrid&, int col, int row, const qv::TRect& rect, bool, qv::Canvas& canvas) {
        const char16_t ch = char16_t(0x20 + (row * kColumns + col) % 0x5F);
        canvas.TextOutW(rect.Left + 5, rect.Top + 3, std::u16string(1, ch));
    };
    control.show();
    grid.Scroll(SB_THUMBPOSITION, rows / 2);
    return TimeRepaints(control);
}

double RepaintTable(int rows)
{
    QTableWidget table(rows, kColumns);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    for (int col = 0; col < kColumns; ++col)
        table.setColumnWidth(col, 22);
    for (int row = 0; row < rows; ++row) {
        table.setRowHeight(row, 22);
        for (int col = 0; col < kColumns; ++col)
            table.setItem(row, col, new QTableWidgetItem(QString(QChar(0x20 + (row * kColumns + col) % 0x5F))));
    }
    table.resize(kColumns * 22 + 20, kVisibleRows * 22 + 4);
    table.show();
    table.scrollToItem(table.item(rows / 2, 0), QAbstractItemView::PositionAtTop);
    return TimeRepaints(table);
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Fonts and glyph caches are loaded once before anything is timed.
    RepaintGrid(100);
    RepaintTable(100);
    std::printf("%8s %14s %14s  %s\n", "rows", "TRVGrid [us]", "QTable [us]", "ours/peer");
    double first = 0;
    double last = 0;
    for (int rows : {100, 1000, 10000}) {
        const double grid = RepaintGrid(rows);
        const double table = RepaintTable(rows);
        if (rows == 100)
            first = grid;
        last = grid;
        std::printf("%8d %14.1f %14.1f  %s\n", rows, grid * 1e6, table * 1e6, Ratio(grid, table).c_str());
    }
    std::printf("TRVGrid repaint at 10^4 rows / at 10^2 rows: %.2f (flat is 1)\n", last / first);
    return 0;
}
