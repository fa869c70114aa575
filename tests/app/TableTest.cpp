/*
 * Fills the value table from a graph and checks its cells, sizes, colours and editing. Fill gives
 * each series two columns, x and y, and each point one row below the header, which is row 0. The
 * table holds its own texts, so edits stay there until the next Fill overwrites them from the
 * graph.
 */
#include "app/unitTable.h"

#include "app/zorGraph.h"
#include "platform/Locale.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Cells takes the column first; this helper turns the order round to row, column.
std::string Cell(const TformTable& form, int row, int column)
{
    return form.Cells(column, row).toStdString();
}

// Point i is (i, i / 2) and lands in table row i + 1, so row 10 shows 9 and 4.5.
void AddPoints(TzorGraph& graph, int serie, int count)
{
    for (int i = 0; i < count; ++i)
        graph.AddPoint(serie, i, i * 0.5);
}

}

TEST(DataTable, ListsEveryPointOfEverySeries)
{
    TformTable form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(" Tabulka hodnot"));
    TzorGraph graph;
    TSerie& a = graph.AddSerie("a");
    a.VarX = "t";
    a.VarY = "x";
    AddPoints(graph, 0, 10);
    graph.AddSerie("b");
    AddPoints(graph, 1, 4);
    form.Fill(graph);

    EXPECT_EQ(form.RowCount(), 11); // header and 10 points
    EXPECT_EQ(form.ColCount(), 4);
    EXPECT_EQ(Cell(form, 0, 0), "  t [a]");
    EXPECT_EQ(Cell(form, 0, 1), "  x [a]");
    EXPECT_EQ(Cell(form, 0, 2), "   [b]");
    EXPECT_EQ(Cell(form, 10, 0), "9");
    EXPECT_EQ(Cell(form, 10, 1), "4.5");
    EXPECT_EQ(Cell(form, 4, 2), "3");
    // Series b has 4 points, so its cells from row 5 on are empty while a fills its own up to row
    // 10.
    EXPECT_EQ(Cell(form, 5, 2), "");
    EXPECT_EQ(form.sgData->columnWidth(3), 110);
    EXPECT_EQ(form.sgData->horizontalHeader()->height(), 20);
    EXPECT_EQ(form.sgData->rowHeight(0), 20);

    // A shorter graph leaves no values of the earlier one behind.
    TzorGraph small;
    small.AddSerie("s");
    AddPoints(small, 0, 3);
    form.Fill(small);
    EXPECT_EQ(form.RowCount(), 4);
    EXPECT_EQ(form.ColCount(), 2);
    EXPECT_EQ(Cell(form, 3, 0), "2");
    EXPECT_EQ(Cell(form, 1, 1), "0");

    // No series: the grid stays as it was.
    TzorGraph empty;
    form.Fill(empty);
    EXPECT_EQ(form.RowCount(), 4);

    // A series of one point still gives two rows.
    TzorGraph single;
    single.AddSerie("p");
    single.AddPoint(0, 1.5, 2);
    qv::ScopedFormatSettings czech(qv::CzechFormatSettings());
    form.Fill(single);
    EXPECT_EQ(form.RowCount(), 2);
    EXPECT_EQ(Cell(form, 1, 0), "1,5");
}

TEST(DataTable, HeaderOnFixedColourAndEvenRowsShaded)
{
    TformTable form;
    TzorGraph graph;
    graph.AddSerie("a");
    AddPoints(graph, 0, 4);
    form.Fill(graph);
    // A selected or current cell would be painted in its own colours and spoil the samples.
    form.sgData->clearSelection();
    form.sgData->setCurrentIndex(QModelIndex());
    form.show();
    QApplication::processEvents();
    const QImage image = form.sgData->grab().toImage();
    auto at = [&](int row) {
        QRect cell;
        if (row == 0) {
            QHeaderView* header = form.sgData->horizontalHeader();
            cell = QRect(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height());
            cell.translate(header->mapTo(form.sgData, QPoint(0, 0)));
        } else {
            // The header is not part of the item model, so table row 1 is model row 0. Cell
            // positions are mapped to the whole view, which is what the image shows.
            cell = form.sgData->visualRect(form.sgData->model()->index(row - 1, 1));
            cell.translate(form.sgData->viewport()->mapTo(form.sgData, QPoint(0, 0)));
        }
        // The mask drops the alpha byte.
        return image.pixel(cell.right() - 3, cell.bottom() - 2) & 0xFFFFFF;
    };
    EXPECT_EQ(at(0), 0xFF8040u);
    EXPECT_EQ(at(1), 0xFFFFFFu);
    EXPECT_EQ(at(2), 0xE4E4E4u);
    EXPECT_EQ(at(3), 0xFFFFFFu);
    EXPECT_EQ(at(4), 0xE4E4E4u);
}

TEST(DataTable, EditsChangeOnlyTheGrid)
{
    TformTable form;
    TzorGraph graph;
    graph.AddSerie("a");
    AddPoints(graph, 0, 200000);
    form.Fill(graph);
    EXPECT_EQ(form.RowCount(), 200001);
    EXPECT_EQ(Cell(form, 200000, 0), "199999");
    QAbstractItemModel* model = form.sgData->model();
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    // Model row 0, column 1 is the cell that Cell reads as row 1, column 1.
    model->setData(model->index(0, 1), "edited", Qt::EditRole);
    EXPECT_EQ(Cell(form, 1, 1), "edited");
    EXPECT_EQ(graph.Serie(0).Points[0].y, 0);
    // The next filling shows the graph's values again.
    form.Fill(graph);
    EXPECT_EQ(Cell(form, 1, 1), "0");
}
