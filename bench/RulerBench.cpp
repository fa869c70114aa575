// The ruler bound to the editor, as documents grow:
// - a caret move between cells of a table of 10^2 to 10^4 rows: the ruler reads the caret's
//   row and the table's outer edges, so the time stays flat; the peer is QTextDocument asked for
//   the table and cell at a cursor moved into the same row and for the table's column widths;
// - a mouse move during an indent drag over 10^3 to 10^5 paragraphs: the ruler repaints and the
//   guide line is inverted in the editor's picture, with only its rectangle shown again, so the
//   time stays flat; the peer is a QTextEdit of the same paragraphs whose viewport repaints the
//   same one-pixel column.
#include "richtext/core/CRVData.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVRuler.h"
#include "richtext/ui/RulerControl.h"

#include "platform/InputState.h"

#include "Ratio.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

// An editor that reports a cell editor open on the cell the benchmark moves the caret to.
class CellEditingEditor : public TZozaRizaEdit {
public:
    TCustomZozaRizaEdit* Cell = nullptr;
    TRVScroller* GetInplaceEditor() override { return Cell; }
    void DestroyInplaceEditor() override { Cell = nullptr; }
};

template <class Step>
double BestSecondsPerStep(int steps, Step step)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto from = Clock::now();
        for (int i = 0; i < steps; ++i)
            step(i);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - from).count() / steps);
    }
    return best;
}

double CaretMovesInOurTable(int rows)
{
    TRVStyle style;
    style.UseSound = false;
    CellEditingEditor editor;
    editor.SetStyle(&style);
    editor.resize(700, 400);
    TRVEditRVData& data = editor.EditData();
    auto table = TRVTableItemInfo::CreateWithSize(rows, 3, &data);
    TRVTableItemInfo& placed = *table;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) {
            TRVTableCellData* cell = placed.GetCell(r, c);
            cell->Clear();
            cell->AddTextA("cell " + std::to_string(r), 0, 0);
        }
    std::string name;
    table->ParaNo = 0;
    table->Inserting(&data, name, false);
    data.AddItem(name, std::move(table));
    placed.Inserted(&data, 0);
    editor.show();
    editor.Format();
    data.SetCaretToItem(0, 0);
    TRVRuler ruler;
    ruler.Resize(700, 23);
    ruler.SetZozaRizaEdit(&editor);
    CellEditingEditor cellEditor;
    cellEditor.SetStyle(&style);
    const int moves = 200;
    const double seconds = BestSecondsPerStep(moves, [&](int i) {
        const int row = int((std::int64_t(i) * 7919) % rows);
        editor.AssignActiveSubRVData(placed.GetCell(row, i % 3), &placed);
        editor.Cell = &cellEditor;
        editor.DoCurParaStyleChanged();
    });
    // The last move must have shown the caret's row on the ruler.
    const TRulerTableEditor& shown = ruler.TableEditor();
    if (!shown.Active() || shown.Cells().Count() != 3 || shown.RowIndex() != int((std::int64_t(moves - 1) * 7919) % rows)
        || shown.Cells()[0].CellWidth() <= 0)
        std::fprintf(stderr, "the ruler does not show the caret's row of the %d-row table\n", rows);
    return seconds;
}

double CaretMovesInPeerTable(int rows)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable* table = cursor.insertTable(rows, 3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QString("cell %1").arg(r));
    const int moves = 200;
    int sink = 0;
    const double seconds = BestSecondsPerStep(moves, [&](int i) {
        const int row = int((std::int64_t(i) * 7919) % rows);
        QTextCursor at = table->cellAt(row, i % 3).firstCursorPosition();
        QTextTable* found = at.currentTable();
        const QTextTableCell cell = found->cellAt(at);
        sink += cell.row() + int(found->format().columnWidthConstraints().size());
    });
    if (sink < 0)
        std::printf("%d\n", sink);
    return seconds;
}

double IndentDragOverOurDocument(int paragraphs)
{
    TRVStyle style;
    style.UseSound = false;
    QWidget window;
    window.resize(700, 400);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto owned = std::make_unique<TRVRuler>();
    TRVRuler& ruler = *owned;
    auto* control = new TRulerControl(std::move(owned), &window);
    control->setFixedHeight(23);
    auto* editor = new TZozaRizaEdit;
    editor->setParent(&window);
    editor->SetStyle(&style);
    layout->addWidget(control);
    layout->addWidget(editor);
    for (int i = 0; i < paragraphs; ++i)
        editor->AddText("A paragraph of the publication about the model, number " + std::to_string(i), 0, 0);
    window.show();
    editor->Format();
    ruler.SetZozaRizaEdit(editor);
    ruler.UpdateInset();
    ruler.LoadMargins();
    ruler.LoadParagraph();
    control->repaint();
    QApplication::processEvents();
    const int x = ruler.IndentLeft(itBoth) + 4;
    const int y = ruler.IndentTop(itBoth) + 3;
    ruler.MouseDown(RulerLeftButton, 0, x, y);
    const double seconds = BestSecondsPerStep(200, [&](int i) {
        ruler.MouseMove(qv::ssLeft, x + 1 + i % 100, y);
        QApplication::processEvents();
    });
    ruler.MouseMove(qv::ssLeft, x, y);
    ruler.MouseUp(RulerLeftButton, 0, x, y);
    return seconds;
}

double GuideOverPeerDocument(int paragraphs)
{
    QTextEdit edit;
    edit.resize(700, 400);
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QString("A paragraph of the publication about the model, number %1\n").arg(i);
    edit.setPlainText(text);
    edit.show();
    QApplication::processEvents();
    const int height = edit.viewport()->height();
    return BestSecondsPerStep(200, [&](int i) {
        edit.viewport()->update(QRect(100 + i % 100, 0, 1, height));
        QApplication::processEvents();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("caret move into a table cell (ruler reads the row), microseconds per move\n");
    std::printf("%8s %12s %12s  %s\n", "rows", "ours", "QTextDocument", "ours/peer");
    for (int rows : {100, 1000, 10000}) {
        const double ours = CaretMovesInOurTable(rows) * 1e6;
        const double peer = CaretMovesInPeerTable(rows) * 1e6;
        std::printf("%8d %12.2f %12.2f  %s\n", rows, ours, peer, Ratio(ours, peer).c_str());
    }
    std::printf("\nmouse move during an indent drag (ruler and guide line), microseconds per move\n");
    std::printf("%8s %12s %12s  %s\n", "paras", "ours", "QTextEdit", "ours/peer");
    for (int paragraphs : {1000, 10000, 100000}) {
        const double ours = IndentDragOverOurDocument(paragraphs) * 1e6;
        const double peer = GuideOverPeerDocument(paragraphs) * 1e6;
        std::printf("%8d %12.2f %12.2f  %s\n", paragraphs, ours, peer, Ratio(ours, peer).c_str());
    }
    return 0;
}
