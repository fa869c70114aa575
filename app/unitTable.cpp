// The data table window.
#include "app/unitTable.h"

#include "app/FormPlacement.h"
#include "app/zorGraph.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// Shows the points of a graph's series as an editable table. Fill copies the points into
// TableData, and the view and Cells both read their text from there. The delegate and the header
// draw through one function, PaintCell, which counts in grid rows: the header is row 0 and model
// row r is row r + 1. RowCount and Cells apply the same shift, so a change to it must be made in
// all these places.
const qv::TColor FixedColor = qv::RGB(255, 128, 64);
const qv::TColor EvenRowColor = qv::RGB(228, 228, 228);

void PaintCell(QPainter* painter, const QRect& rect, int gridRow, bool selected, const QString& text)
{
    qv::QtCanvas canvas(*painter);
    const qv::TRect cell = qv::FromQRect(rect);
    qv::TColor background = qv::clWindow;
    qv::TColor textColor = qv::clWindowText;
    if (gridRow == 0) {
        background = FixedColor;
    } else if (selected) {
        background = qv::clHighlight;
        textColor = qv::clHighlightText;
    }
    if (gridRow > 0 && gridRow % 2 == 0)
        background = EvenRowColor;
    canvas.Brush().Color = background;
    canvas.Brush().Style = qv::bsSolid;
    canvas.FillRect(cell);
    qv::TFont font;
    font.Name = "Arial";
    // By the VCL convention a negative height is the character height in pixels without the
    // leading, which matches the 12-pixel font the constructor gives the view.
    font.Height = -12;
    font.Color = textColor;
    font.Style = gridRow == 0 ? qv::fsBold : 0;
    canvas.SetFont(font);
    canvas.TextRectW(cell, cell.Left + 2, cell.Top + 2, qv::FromQString(text));
}

// Draws a data cell as the grid's cell-drawing handler does: even grid rows shaded, the text
// clipped to the cell 2 pixels in from its corner. View row r is grid row r + 1.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view goes on using this painter for other cells, so whatever PaintCell's canvas
        // changes on it must be undone.
        painter->save();
        PaintCell(painter, option.rect, index.row() + 1, option.state & QStyle::State_Selected, index.data().toString());
        painter->restore();
    }
};

// The fixed header row: bold text on the fixed colour, with the grid line under and beside it.
class FixedRow : public QHeaderView {
public:
    explicit FixedRow(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->save();
        const QAbstractItemModel* data = model();
        // Called through the base class, whose role defaults to DisplayRole; TableData's override
        // has no default. A header without a model draws an empty text.
        const QString text = data ? data->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        // PaintCell fills the whole section, so the grid lines have to be drawn after it.
        PaintCell(painter, rect, 0, false, text);
        painter->setPen(QColor(160, 160, 160));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }
};

}

// The grid's cells: a copy of the points, turned into text only when a cell is shown, so a
// long run costs its numbers and not a text object per cell. Edited cells keep their text.
class TableData : public QAbstractTableModel {
public:
    // One grid column. Its values may be fewer than the table's rows; the cells below the last
    // value read as empty text.
    struct Column {
        QString header;
        std::vector<double> values;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Takes over the columns and replaces the whole content between the begin and end calls, which
    // make attached views drop their old indexes and sizes. `dataRows` leaves out the header and
    // should cover the longest column.
    void Reset(std::vector<Column> columns, int dataRows)
    {
        beginResetModel();
        m_columns = std::move(columns);
        m_rows = dataRows;
        // Edits are keyed by position, so old ones would otherwise cover the new numbers.
        m_edits.clear();
        endResetModel();
    }

    // A valid parent is a cell, and cells of a flat table have no children, so Qt expects 0 here.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    // Looks for an edited text first, then for the number, then falls back to empty text. Display
    // and edit roles get the same answer, so an editor opens with the text the cell shows. With
    // series of 3 and 5 points, rows 3 and 4 of the shorter one are empty.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        auto edited = m_edits.find({index.row(), index.column()});
        if (edited != m_edits.end())
            return edited->second;
        const std::vector<double>& values = m_columns[size_t(index.column())].values;
        if (size_t(index.row()) >= values.size())
            return QString();
        return qv::AnsiToQString(qv::FloatToStr(values[size_t(index.row())]));
    }

    // Keeps any text as typed, without reading it as a number, and leaves the column's values
    // alone. A cell below a column's last value can be edited too.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        m_edits[{index.row(), index.column()}] = value.toString();
        emit dataChanged(index, index);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(m_columns.size()))
            return {};
        return m_columns[size_t(section)].header;
    }

private:
    std::vector<Column> m_columns;
    int m_rows = 1;
    // Edited texts by model row and column, both from 0 with the header not counted.
    std::map<std::pair<int, int>, QString> m_edits;
};

TformTable::TformTable(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formTable");
    setWindowTitle(QString::fromUtf8(" Tabulka hodnot"));
    resize(688, 446);
    CenterOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sgData = new QTableView(this);
    sgData->setObjectName("sgData");
    m_data = new TableData(this);
    // Until the first Fill the grid has five columns without headers and one empty data row, so
    // RowCount gives 2.
    std::vector<TableData::Column> empty(5);
    m_data->Reset(std::move(empty), 1);
    sgData->setModel(m_data);
    // Replaces the view's own header, so it must come before the header settings below, which
    // would otherwise go to the one being replaced.
    sgData->setHorizontalHeader(new FixedRow(sgData));
    sgData->horizontalHeader()->setFixedHeight(20);
    sgData->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    sgData->verticalHeader()->hide();
    // The vertical header sets the row heights even while hidden.
    sgData->verticalHeader()->setDefaultSectionSize(20);
    sgData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgData->horizontalHeader()->setSectionsMovable(true);
    sgData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgData->setShowGrid(true);
    sgData->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sgData->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    QFont font("Arial");
    font.setPixelSize(12);
    sgData->setFont(font);
    sgData->setItemDelegate(new CellPainter(sgData));
    layout->addWidget(sgData);
}

void TformTable::Fill(const TzorGraph& graph)
{
    const int count = graph.SerieCount();
    if (count == 0)
        return;
    // Counts the header row, so 2 keeps one data row even when every series is empty.
    int rows = 2;
    std::vector<TableData::Column> columns;
    for (int k = 0; k < count; ++k) {
        const TSerie& serie = graph.Serie(k);
        // Takes the longest series: 3 and 5 points give 6 rows, of which Reset gets 5. The limit
        // is applied before adding 1, so the sum still fits an int.
        rows = std::max(rows, int(std::min<size_t>(serie.Points.size(), 0x7FFFFFFE)) + 1);
        TableData::Column x{qv::AnsiToQString("  " + serie.VarX + " [" + serie.SerieName + "]"), {}};
        TableData::Column y{qv::AnsiToQString("  " + serie.VarY + " [" + serie.SerieName + "]"), {}};
        x.values.reserve(serie.Points.size());
        y.values.reserve(serie.Points.size());
        for (const TPointXY& point : serie.Points) {
            x.values.push_back(point.x);
            y.values.push_back(point.y);
        }
        columns.push_back(std::move(x));
        columns.push_back(std::move(y));
    }
    // A new filling replaces every cell, so nothing of an earlier showing stays behind.
    m_data->Reset(std::move(columns), rows - 1);
    sgData->horizontalHeader()->setFixedHeight(20);
    // Widths are set after the reset because the new columns exist only then; two series give
    // columns 0 to 3.
    for (int c = 0; c < 2 * count; ++c)
        sgData->setColumnWidth(c, 110);
}

int TformTable::RowCount() const
{
    return m_data->rowCount() + 1;
}

int TformTable::ColCount() const
{
    return m_data->columnCount();
}

// Row 0 reads the header and row 1 is model row 0. A position outside the grid gives an empty
// text, since the model answers it with an empty value.
QString TformTable::Cells(int column, int row) const
{
    if (row == 0)
        return m_data->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return m_data->data(m_data->index(row - 1, column), Qt::DisplayRole).toString();
}
