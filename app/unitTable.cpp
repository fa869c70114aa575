// The data table window.
#include "app/unitTable.h"

#include "app/zorGraph.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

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
        const QString text = data ? data->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        PaintCell(painter, rect, 0, false, text);
        painter->setPen(QColor(160, 160, 160));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }
};

}

TformTable::TformTable(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formTable");
    setWindowTitle(QString::fromUtf8(" Tabulka hodnot"));
    resize(688, 446);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sgData = new QTableWidget(1, 5, this);
    sgData->setObjectName("sgData");
    sgData->setHorizontalHeader(new FixedRow(sgData));
    sgData->horizontalHeader()->setFixedHeight(20);
    sgData->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    sgData->verticalHeader()->hide();
    sgData->verticalHeader()->setDefaultSectionSize(20);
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
    // Cells of an earlier showing do not stay behind in rows a shorter series leaves empty.
    sgData->clearContents();
    int rows = 2;
    for (int k = 0; k < count; ++k)
        rows = std::max(rows, int(graph.Serie(k).Points.size()) + 1);
    sgData->setRowCount(rows - 1);
    sgData->setColumnCount(2 * count);
    sgData->horizontalHeader()->setFixedHeight(20);

    for (int k = 0; k < count; ++k) {
        const TSerie& serie = graph.Serie(k);
        sgData->setHorizontalHeaderItem(2 * k, new QTableWidgetItem(qv::AnsiToQString("  " + serie.VarX + " [" + serie.SerieName + "]")));
        sgData->setHorizontalHeaderItem(2 * k + 1, new QTableWidgetItem(qv::AnsiToQString("  " + serie.VarY + " [" + serie.SerieName + "]")));
        sgData->setColumnWidth(2 * k, 110);
        sgData->setColumnWidth(2 * k + 1, 110);
        for (size_t i = 0; i < serie.Points.size(); ++i) {
            sgData->setItem(int(i), 2 * k, new QTableWidgetItem(qv::AnsiToQString(qv::FloatToStr(serie.Points[i].x))));
            sgData->setItem(int(i), 2 * k + 1, new QTableWidgetItem(qv::AnsiToQString(qv::FloatToStr(serie.Points[i].y))));
        }
    }
}

int TformTable::RowCount() const
{
    return sgData->rowCount() + 1;
}

int TformTable::ColCount() const
{
    return sgData->columnCount();
}

QString TformTable::Cells(int column, int row) const
{
    const QTableWidgetItem* item = row == 0 ? sgData->horizontalHeaderItem(column) : sgData->item(row - 1, column);
    return item ? item->text() : QString();
}
