// Table speed. Tables of N rows of 4 columns (N = 10^3, 10^4, 5 x 10^4) made as the publication
// frame makes them from a graph's data (a header row of cells 140 pixels wide, numbers, borders of
// one colour, rules of 1 pixel), and the same tables with automatic width: building, the first
// layout, the reflow after a width change, the cell under 10^4 random points, one cell changed
// and laid out alone, and one screen painted at the top, in the middle and at the end. Costs are
// printed per row (they must stay flat as N grows), memory per cell, and the first layout against
// QTextDocument laying out the same table (QTextCursor::insertTable) with the same texts, font and
// width.
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"
#include "richtext/table/RVTable.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"

#include "Ratio.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

constexpr int Width = 784;
constexpr int Cols = 4;

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The text of a cell: a header caption or a number as a graph's data shows it.
std::string CellText(int row, int col)
{
    if (row == 0) {
        static const char* captions[] = {"x", "y", "time", "value"};
        return captions[col];
    }
    return std::to_string(row * 0.25 + col * 1.5);
}

struct Ours {
    Ours()
        : style(MakeLayoutStyleSheet(1, 1))
        , canvas(qv::QtFontMetrics::Shared(), 1000, 1000)
        , doc(style.get(), &canvas)
    {
        style->TextStyles()[0].FontName = "Times New Roman";
        style->TextStyles()[0].Size = 12;
        doc.ClientWidth = Width;
        doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
        doc.Options = rvoFastFormatting | rvoAllowSelection;
    }
    ~Ours() { doc.Clear(); }
    std::unique_ptr<TRVStyle> style;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;
    TRVTableItemInfo* table = nullptr;
};

// Builds the table as the publication frame does and inserts it into the document.
void Build(Ours& ours, int rows, bool publication)
{
    auto table = TRVTableItemInfo::CreateWithSize(rows + 1, Cols, &ours.doc);
    table->SetColor(qv::clNone);
    table->SetBorderStyle(rvtbColor);
    table->SetCellBorderStyle(rvtbColor);
    table->SetBorderWidth(1);
    table->SetCellBorderWidth(1);
    table->SetVRuleWidth(1);
    table->SetHRuleWidth(1);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            TRVTableCellData* cell = table->GetCell(r, c);
            if (r == 0 && publication)
                cell->SetBestWidth(140);
            cell->Clear();
            cell->AddTextA(CellText(r, c), 0, 0);
        }
    ours.table = table.get();
    std::string text;
    table->Inserting(&ours.doc, text, false);
    ours.doc.AddItem(text, std::move(table));
    ours.table->Inserted(&ours.doc, ours.doc.GetItemCount() - 1);
}

double LayoutQt(int rows)
{
    QTextDocument document;
    QFont font("Liberation Serif");
    font.setPixelSize(16);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    QTextTableFormat format;
    format.setBorder(1);
    format.setCellSpacing(2);
    format.setCellPadding(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = cursor.insertTable(rows + 1, Cols, format);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
            cell.insertText(QString::fromStdString(CellText(r, c)));
        }
    const auto from = Clock::now();
    document.setTextWidth(Width);
    (void)document.documentLayout()->documentSize();
    return Seconds(from, Clock::now());
}

struct Figures {
    double build = 0, layout = 0, reflow = 0, hit = 0, cell = 0, paintTop = 0, paintMiddle = 0, paintEnd = 0;
    double bytesPerCell = 0;
};

// The content of a cell drawn as the viewer draws text: each text piece at its place.
void PaintCellText(TCustomRVFormattedData& doc, qv::Canvas& canvas, int left, int top, const qv::TRect&, unsigned)
{
    for (int i = 0; i < doc.DrawItems.Count(); ++i) {
        TRVDrawLineInfo& piece = *doc.DrawItems.GetItem(i);
        if (doc.GetItem(piece.ItemNo)->IsText())
            canvas.TextOut(left + piece.Left, top + piece.Top,
                std::string_view(doc.GetItemTextRaw(piece.ItemNo)).substr(piece.Offs - 1, piece.Length));
    }
}

Figures Run(int rows, bool publication)
{
    Figures f;
    Ours ours;
    const std::size_t heapBefore = HeapInUse();
    auto from = Clock::now();
    Build(ours, rows, publication);
    f.build = Seconds(from, Clock::now());
    f.bytesPerCell = static_cast<double>(HeapInUse() - heapBefore) / ((rows + 1) * Cols);
    TRVTableItemInfo& table = *ours.table;

    from = Clock::now();
    ours.doc.FormatAll();
    f.layout = Seconds(from, Clock::now());

    ours.doc.ClientWidth = Width - 100;
    from = Clock::now();
    ours.doc.FormatAll();
    f.reflow = Seconds(from, Clock::now());

    std::mt19937 random(7);
    const int tableWidth = table.FFormattingInfo.Width, tableHeight = table.FFormattingInfo.Height;
    int found = 0;
    from = Clock::now();
    for (int i = 0; i < 10000; ++i) {
        int row, col;
        found += table.GetCellAt(static_cast<int>(random() % tableWidth), static_cast<int>(random() % tableHeight),
            col, row);
    }
    f.hit = Seconds(from, Clock::now()) / 10000;
    if (found == 0)
        std::printf("no cell found\n");

    // One cell of the middle row gets a longer text and is laid out alone, 100 times.
    TRVTableCellData& cell = *table.GetCell(rows / 2, 1);
    from = Clock::now();
    for (int i = 0; i < 100; ++i) {
        cell.SetItemTextRaw(0, CellText(rows / 2, 1) + (i % 2 ? "5" : ""));
        table.ReformatCell(cell);
    }
    f.cell = Seconds(from, Clock::now()) / 100;

    TRVTableItemInfo::CellContentPainter = PaintCellText;
    QImage image(Width, 600, QImage::Format_RGB32);
    auto paintAt = [&](int y) {
        image.fill(Qt::white);
        qv::QtCanvas canvas(image);
        const auto start = Clock::now();
        table.PaintTo(0, 0, 0, y, canvas, {0, y, Width, y + 600}, rvcmColor, 0, *ours.style);
        canvas.EndPaint();
        return Seconds(start, Clock::now());
    };
    f.paintTop = paintAt(0);
    f.paintMiddle = paintAt(tableHeight / 2);
    f.paintEnd = paintAt(std::max(0, tableHeight - 600));
    TRVTableItemInfo::CellContentPainter = nullptr;
    return f;
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // A first run warms the fonts and the allocator, so that the first figures are not theirs.
    Run(10000, true);
    std::printf("Tables of N x 4 cells, %d pixels wide; costs per row in microseconds, one screen in ms.\n", Width);
    for (bool publication : {true, false}) {
        std::printf("\n%s\n", publication ? "As the publication frame makes them (header cells 140 px: a fixed table)"
                                          : "Automatic width");
        std::printf("%7s %9s %9s %9s %9s %9s %9s %8s %8s %8s %10s  %s\n", "N", "build", "layout", "reflow",
            "hit us", "cell us", "B/cell", "top ms", "mid ms", "end ms", "Qt layout", "ours/peer");
        for (int rows : {1000, 10000, 50000}) {
            Figures f = Run(rows, publication);
            double qt = 1e9;
            for (int run = 0; run < (rows > 10000 ? 1 : 3); ++run)
                qt = std::min(qt, LayoutQt(rows));
            const double perRow = 1e6 / (rows + 1);
            std::printf("%7d %9.2f %9.2f %9.2f %9.3f %9.1f %9.0f %8.2f %8.2f %8.2f %10.2f  %s\n", rows,
                f.build * perRow, f.layout * perRow, f.reflow * perRow, f.hit * 1e6, f.cell * 1e6, f.bytesPerCell,
                f.paintTop * 1e3, f.paintMiddle * 1e3, f.paintEnd * 1e3, qt * perRow, Ratio(f.layout, qt).c_str());
        }
    }
    std::printf("\nlayout and Qt layout: microseconds per row; ours/peer: our first layout / QTextDocument's.\n");
    return 0;
}
