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

// Draws a cell as the grid's cell-drawing handler does: the header row bold on the fixed
// colour, even data rows shaded, the text clipped to the cell 2 pixels in from its corner.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        qv::QtCanvas canvas(*painter);
        const qv::TRect cell = qv::FromQRect(option.rect);
        const int row = index.row();
        const bool selected = row > 0 && (option.state & QStyle::State_Selected);
        qv::TColor background = qv::clWindow;
        qv::TColor textColor = qv::clWindowText;
        if (row == 0) {
            background = FixedColor;
        } else if (selected) {
            background = qv::clHighlight;
            textColor = qv::clHighlightText;
        }
        if (row > 0 && row % 2 == 0)
            background = EvenRowColor;
        canvas.Brush().Color = background;
        canvas.Brush().Style = qv::bsSolid;
        canvas.FillRect(cell);
        qv::TFont font;
        font.Name = "Arial";
        font.Height = -12;
        font.Color = textColor;
        font.Style = row == 0 ? qv::fsBold : 0;
        canvas.SetFont(font);
        canvas.TextRectW(cell, cell.Left + 2, cell.Top + 2, qv::FromQString(index.data().toString()));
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
    sgData = new QTableWidget(2, 5, this);
    sgData->setObjectName("sgData");
    sgData->horizontalHeader()->hide();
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
    sgData->setRowCount(rows);
    sgData->setColumnCount(2 * count);
    sgData->setRowHeight(0, 20);

    auto set = [this](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (row == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        sgData->setItem(row, column, item);
    };
    for (int k = 0; k < count; ++k) {
        const TSerie& serie = graph.Serie(k);
        set(0, 2 * k, qv::AnsiToQString("  " + serie.VarX + " [" + serie.SerieName + "]"));
        set(0, 2 * k + 1, qv::AnsiToQString("  " + serie.VarY + " [" + serie.SerieName + "]"));
        sgData->setColumnWidth(2 * k, 110);
        sgData->setColumnWidth(2 * k + 1, 110);
        for (size_t i = 0; i < serie.Points.size(); ++i) {
            set(int(i) + 1, 2 * k, qv::AnsiToQString(qv::FloatToStr(serie.Points[i].x)));
            set(int(i) + 1, 2 * k + 1, qv::AnsiToQString(qv::FloatToStr(serie.Points[i].y)));
        }
    }
}
