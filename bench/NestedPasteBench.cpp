// A paste into a cell of tables nested D deep (D = 1, 4, 8, 10), each a 3 x 3 table with words
// in its cells, in an editor set up as the publication's and shown at 1000 x 760 pixels, a cell
// editor open at every level down to the innermost cell: RTF of a table of 40 rows of 2 cells,
// 1,600 pixels wide, inserted there, the tables around it laid out again and the window painted. Every level's
// cell editor grows with the pasted table. The peer is QTextEdit holding QTextTables nested as
// deep, the cursor in the innermost cell, given the same table as HTML, laid out and painted.
// Printed per depth: our time, the peer's, their ratio, and ours against our own paste at depth
// 1 (the cost the depth adds).
#include "app/unitPublic.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"

#include "Ratio.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Size = 3;
constexpr int Repeats = 3;
const QSize Window(1000, 760);

// The pasted table: 2 columns of 12,000 twips (800 pixels) and PastedRows rows, which makes every
// cell editor around it about 1,700 pixels wide and as tall as the window.
constexpr int PastedRows = 40;

std::string PastedRtf()
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    for (int r = 0; r < PastedRows; ++r)
        rtf += "\\trowd\\cellx12000\\cellx24000\\pard\\intbl pasted\\cell\\pard\\intbl pasted\\cell\\row";
    return rtf + "\\pard\\par}";
}

QString PastedHtml()
{
    QString html = "<table border=1>";
    for (int r = 0; r < PastedRows; ++r)
        html += "<tr><td width=800>pasted</td><td width=800>pasted</td></tr>";
    return html + "</table>";
}

void Settle()
{
    for (int round = 0; round < 20; ++round)
        QApplication::processEvents();
}

// Our editor with tables nested `depth` deep, the cell editors open down to the innermost cell;
// the seconds the paste takes, the window painted.
double OursAt(int depth)
{
    const std::unique_ptr<TRVStyle> style = NewPublicationStyleSheet();
    TZozaRizaEdit editor;
    editor.SetStyle(style.get());
    SetUpPublicationEditor(editor);
    editor.resize(Window);
    editor.show();
    editor.Format();
    Settle();
    TCustomZozaRizaEdit* inner = &editor;
    for (int level = 0; level < depth; ++level) {
        std::unique_ptr<TRVTableItemInfo> table = TRVTableItemInfo::CreateWithSize(Size, Size, &inner->EditData());
        for (int r = 0; r < Size; ++r)
            for (int c = 0; c < Size; ++c)
                if (r + c > 0) {
                    TRVTableCellData* cell = table->GetCell(r, c);
                    cell->Clear();
                    cell->AddText("word two", 0, 0);
                }
        TRVTableItemInfo* placed = table.get();
        if (!inner->InsertItem("", std::move(table)))
            return -1;
        placed->EditCell(0, 0);
        Settle();
        inner = editor.GetInnermostEditor();
    }
    auto* data = new QMimeData;
    data->setData("text/rtf", QByteArray::fromStdString(PastedRtf()));
    QGuiApplication::clipboard()->setMimeData(data);
    const auto from = Clock::now();
    inner->PasteRTF();
    editor.repaint();
    Settle();
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// QTextEdit with QTextTables nested as deep, the cursor in the innermost first cell.
double PeerAt(int depth)
{
    QTextEdit edit;
    edit.resize(Window);
    edit.show();
    Settle();
    QTextCursor cursor = edit.textCursor();
    for (int level = 0; level < depth; ++level) {
        QTextTable* table = cursor.insertTable(Size, Size);
        for (int r = 0; r < Size; ++r)
            for (int c = 0; c < Size; ++c)
                if (r + c > 0) {
                    QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                    cell.insertText("word two");
                }
        cursor = table->cellAt(0, 0).firstCursorPosition();
    }
    edit.setTextCursor(cursor);
    Settle();
    const auto from = Clock::now();
    edit.textCursor().insertHtml(PastedHtml());
    edit.document()->documentLayout()->documentSize();
    edit.viewport()->repaint();
    Settle();
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double Best(const std::function<double()>& run)
{
    double best = 1e9;
    for (int r = 0; r < Repeats; ++r)
        best = std::min(best, run());
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("%6s %10s %10s %22s %22s\n", "depth", "ours", "QTextEdit", "ratio", "ours / ours at depth 1");
    double oursAtOne = 0;
    for (const int depth : {1, 4, 8, 10}) {
        const double ours = Best([depth] { return OursAt(depth); });
        const double peer = Best([depth] { return PeerAt(depth); });
        if (depth == 1)
            oursAtOne = ours;
        std::printf("%6d %8.1f ms %8.1f ms %22s %22s\n", depth, ours * 1000, peer * 1000, Ratio(ours, peer).c_str(),
            RatioOf(ours / oursAtOne, depth).c_str());
        std::fflush(stdout);
    }
    return 0;
}
