// The data table window: the points of a graph's series in a string grid, two columns per series.
#pragma once

#include <QDialog>
#include <QString>

class QTableView;
class TableData;
class TzorGraph;

// A tool window filled by the string grid `sgData`. Row 0 of the grid is its fixed header row,
// shown as the table's header so that it stays in view while the data rows scroll; cells may
// be edited, which changes only the grid.
class TformTable : public QDialog {
    Q_OBJECT
public:
    explicit TformTable(QWidget* parent = nullptr);

    // Fills the grid from the graph: per series k the columns 2k (x) and 2k + 1 (y) headed
    // "  " + VarX (VarY) + " [" + name + "]", every point in its own row from row 1, in the
    // general floating format of the locale. A graph without series leaves the grid as it was.
    void Fill(const TzorGraph& graph);

    // The grid as a string grid sees it: rows counted with the header row 0.
    int RowCount() const;
    int ColCount() const;
    QString Cells(int column, int row) const;

    QTableView* sgData;

private:
    TableData* m_data;
};
