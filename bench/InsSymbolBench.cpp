// A repaint of the Insert Symbol dialog's character table in the "Basic Latin" block (4 rows)
// and in "All" (2340 rows, scrolled to the middle): the grid draws only its visible rows, so
// the repaint does not grow with the rows (only with the 224 characters of a full view against
// 96). A QTableView over a model that serves the same characters, at the same size and font, is
// timed in the same run.
#include "richtext/ui/InsSymbolRVFrm.h"

#include "richtext/ui/RVGrids.h"

#include "Ratio.h"
#include "RepaintTiming.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRepaints = 50;
constexpr int kRounds = 7;

double TimeRepaints(QWidget& widget) { return BestRepaintSeconds(widget, kRepaints, kRounds); }

// The characters of one block, 28 to a row, computed when asked for.
class BlockModel : public QAbstractTableModel {
public:
    explicit BlockModel(const uniblock& block)
        : m_block(block)
    {
    }
    int rowCount(const QModelIndex& = QModelIndex()) const override
    {
        return (m_block.Last - m_block.First + TfrmRVInsertSymbol::ColumnCount) / TfrmRVInsertSymbol::ColumnCount;
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return TfrmRVInsertSymbol::ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return QVariant();
        const int code = index.row() * TfrmRVInsertSymbol::ColumnCount + m_block.First + index.column();
        if (code > m_block.Last || (code >= 0xD800 && code <= 0xDFFF))
            return QVariant();
        return QString(QChar(char16_t(code)));
    }

private:
    uniblock m_block;
};

struct Times {
    double grid;
    double table;
};

Times RepaintBlock(const char* name)
{
    TfrmRVInsertSymbol dialog;
    dialog.Init(0, "DejaVu Sans", 1);
    const int index = dialog.cmbBlock->findText(name);
    dialog.cmbBlock->setCurrentIndex(index);
    dialog.cmbBlockClick();
    dialog.show();
    TRVCustomGrid& grid = dialog.Grid();
    grid.Scroll(SB_THUMBPOSITION, grid.RowCount() / 2);

    BlockModel model(UnicodeBlocks[size_t(index)]);
    QTableView table;
    table.setModel(&model);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table.verticalHeader()->setDefaultSectionSize(dialog.dg->height() / grid.RowsVisible());
    QFont font("DejaVu Sans");
    font.setPointSize(std::min(dialog.dg->width(), 2 * dialog.dg->height()) * 10 / 320);
    table.setFont(font);
    table.resize(dialog.dg->size());
    table.show();
    table.scrollTo(model.index(model.rowCount() / 2, 0), QAbstractItemView::PositionAtTop);
    return Times{TimeRepaints(*dialog.dg), TimeRepaints(table)};
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Fonts and glyph caches are loaded once before anything is timed.
    RepaintBlock("All");
    // The grid always paints its 8 visible rows, whatever the block's length; in "Basic Latin"
    // only the 96 cells of its 4 rows hold characters, in "All" all 224 cells do. The repaint
    // must not grow with the block's rows.
    struct Row {
        const char* block;
        int rows;
        int characters;
    };
    const Row rows[] = {{"Basic Latin", 4, 96}, {"All", 2340, 224}};
    std::printf("%-12s %6s %6s %12s %12s %14s  %s\n", "block", "rows", "chars", "grid [us]", "QTable [us]", "grid/char [us]",
        "ours/peer");
    double repaint[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Times times = RepaintBlock(rows[i].block);
        repaint[i] = times.grid;
        std::printf("%-12s %6d %6d %12.1f %12.1f %14.2f  %s\n", rows[i].block, rows[i].rows, rows[i].characters,
            times.grid * 1e6, times.table * 1e6, times.grid / rows[i].characters * 1e6, Ratio(times.grid, times.table).c_str());
    }
    std::printf("grid repaint, All (2340 rows) / Basic Latin (4 rows): %.2f (flat is 1)\n", repaint[1] / repaint[0]);
    return 0;
}
