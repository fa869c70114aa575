// Table editing speed. An editor holding one table of N rows of 4 cells (N = 10^3, 10^4,
// 5 x 10^4; numbers as the publication frame puts a graph's data, Times 12 on real fonts, 784
// pixels): a row inserted and a row deleted at the top and in the middle, each with the table and
// the document around it laid out again, and their undo; the document written and read as RVF
// (hexadecimal and binary), exported as HTML and RTF; and paginated for A4 at 600 pixels per inch
// through the test printer.
// Against a QTextEdit holding the same QTextTable where Qt has the operation: insertRows and
// removeRows with their undo (the document laid out again), toHtml and setHtml for writing and
// reading, toHtml for HTML and the page count of the paginated layout. Structural changes are
// per operation; the rest per row (per page for pagination) and must stay flat as N grows.
// A keystroke in a cell: a character typed through the widget into the in-place cell editor
// open on a cell of the top, the middle and the end rows (the key event, the cell laid out
// again, the caret placed, the pending paints processed), against the same key events to the
// QTextEdit with its caret in the same QTextTable cell; per key, flat.
#include "platform/Messages.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTInplace.h"
#include "richtext/table/RVTable.h"

#include "Ratio.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Width = 784;
constexpr int Cols = 4;

// The text of a cell: a header caption or a number as a graph's data shows it.
std::string CellText(int row, int col)
{
    if (row == 0) {
        static const char* captions[] = {"x", "y", "time", "value"};
        return captions[col];
    }
    return std::to_string(row * 0.25 + col * 1.5);
}

// The best of `repeats` runs of work, in seconds.
double Best(int repeats, const std::function<void()>& work)
{
    double best = 1e9;
    for (int r = 0; r < repeats; ++r) {
        const auto from = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - from).count());
    }
    return best;
}

// The widget shown and given the keyboard focus.
void Focus(QWidget& widget)
{
    widget.show();
    widget.activateWindow();
    widget.setFocus();
    QApplication::processEvents();
}

// One typed character as the window system delivers it to the focused widget, then the paint
// it asks for.
void TypeKey()
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

// `keys` keys typed into the focused widget, per key in microseconds.
double TypeRun(int keys)
{
    QApplication::processEvents();
    const auto from = Clock::now();
    for (int i = 0; i < keys; ++i)
        TypeKey();
    return std::chrono::duration<double, std::micro>(Clock::now() - from).count() / keys;
}

// The median over `repeats` runs of `keys` keys each, per key in microseconds; `place` puts the
// caret into the cell of run r. The first runs in a part of the table not yet touched pay for
// warming the caches and mapping fresh memory (up to five times a later run), so two runs go
// before the measured ones and are not counted.
double KeyMicros(int repeats, int keys, const std::function<void(int)>& place)
{
    constexpr int WarmRuns = 2;
    std::vector<double> times;
    for (int r = 0; r < WarmRuns + repeats; ++r) {
        place(r);
        const double micros = TypeRun(keys);
        if (r >= WarmRuns)
            times.push_back(micros);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Ours {
    explicit Ours(int rows)
        : style(std::make_unique<TRVStyle>())
    {
        style->TextStyles()[0].FontName = "Times New Roman";
        style->TextStyles()[0].Size = 12;
        style->UseSound = false;
        editor.SetStyle(style.get());
        editor.LeftMargin = editor.RightMargin = editor.TopMargin = editor.BottomMargin = 0;
        editor.resize(Width, 600);
        TRVEditRVData& data = editor.EditData();
        auto owned = TRVTableItemInfo::CreateWithSize(rows + 1, Cols, &data);
        owned->HeadingRowCount = 1;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                TRVTableCellData* cell = owned->GetCell(r, c);
                cell->Clear();
                cell->AddTextA(CellText(r, c), 0, 0);
            }
        table = owned.get();
        std::string text;
        owned->Inserting(&data, text, false);
        data.AddItem(text, std::move(owned));
        table->Inserted(&data, 0);
        // An editor formats once it has its window: made here, so that the table is laid out
        // before the first change is measured (the editor is not shown: no painting is measured).
        editor.HandleNeeded();
        editor.Format();
        editor.ClearUndo();
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRizaEdit editor;
    TRVTableItemInfo* table = nullptr;

    // A structural change as a table command makes it: the item's paragraph laid out again after.
    void Change(const std::function<void()>& change)
    {
        int width = 0;
        editor.BeginItemModify(0, width);
        change();
        editor.EndItemModify(0, width);
    }
    // Undo as the command gives it: after a deletion, which leaves a cell editor open, the
    // editor closes that editor and undoes from the event loop; that call is run, and the
    // closed editor deleted, before the undo counts as done.
    void Undo()
    {
        editor.Undo();
        while (qv::PostedCallsWaiting())
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

struct Peer {
    explicit Peer(int rows)
    {
        edit.resize(Width, 600);
        QTextDocument& document = *edit.document();
        QFont font("Liberation Serif");
        font.setPixelSize(16);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        QTextCursor cursor(&document);
        QTextTableFormat format;
        format.setBorder(1);
        format.setCellSpacing(2);
        format.setCellPadding(1);
        format.setHeaderRowCount(1);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table = cursor.insertTable(rows + 1, Cols, format);
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c < Cols; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(QString::fromStdString(CellText(r, c)));
        document.clearUndoRedoStacks();
        Lay();
    }
    void Lay() { edit.document()->documentLayout()->documentSize(); }
    QTextEdit edit;
    QTextTable* table = nullptr;
};

void Line(const char* what, int rows, const char* unit, double ours, double peer)
{
    if (peer > 0)
        std::printf("%-36s %6d %10.3f %-6s %10.3f %-6s ours/peer %s\n", what, rows, ours, unit, peer, unit,
            Ratio(ours, peer).c_str());
    else
        std::printf("%-36s %6d %10.3f %-6s %17s\n", what, rows, ours, unit, "-");
}

// Our pagination cost by the table's rows, for the growth from the smallest table to the largest,
// which must stay within 1.3 (the keystroke's growth is measured in pairs, RunKeyGrowth).
std::map<std::string, std::map<int, double>> Growth;

void PrintGrowth()
{
    for (const auto& [what, byRows] : Growth)
        if (byRows.size() > 1)
            std::printf("%s, %d rows / %d rows: %.2f (target <= 1.3)\n", what.c_str(), byRows.rbegin()->first,
                byRows.begin()->first, byRows.rbegin()->second / byRows.begin()->second);
}

// A structural change: milliseconds per operation, and our time per table row.
void Change(const std::string& what, int rows, double ours, double peer)
{
    char label[64];
    std::snprintf(label, sizeof label, "%s (%.2f us/row)", what.c_str(), ours * 1e6 / (rows + 1));
    Line(label, rows, "ms", ours * 1e3, peer * 1e3);
}

// What one run measures: every part, or (for a profiler) one part, and our side alone.
struct Parts {
    std::string Only; // "rows", "io", "keys" or "pages"; empty: all
    bool OursOnly = false;
    bool Has(const char* part) const { return Only.empty() || Only == part; }
};

// Structural changes and their undo, in milliseconds per operation.
void RunRows(Ours& ours, Peer& peer, int rows, int repeats, const Parts& parts)
{
    for (const auto& [where, at] : {std::pair<const char*, int>{"top", 1}, {"middle", rows / 2}}) {
        const int index = at; // a plain variable, which the lambdas below may capture
        const std::string what = std::string("row insert ") + where;
        double insert = 1e9, undo = 1e9, remove = 1e9, undoRemove = 1e9;
        for (int r = 0; r < repeats; ++r) {
            insert = std::min(insert, Best(1, [&] { ours.Change([&] { ours.table->InsertRows(index, 1, index, false); }); }));
            undo = std::min(undo, Best(1, [&] { ours.Undo(); }));
            remove = std::min(remove, Best(1, [&] { ours.Change([&] { ours.table->DeleteRows(index, 1, false); }); }));
            undoRemove = std::min(undoRemove, Best(1, [&] { ours.Undo(); }));
        }
        if (ours.table->RowCount() != rows + 1)
            std::printf("the undone changes left %d rows\n", ours.table->RowCount());
        QTextDocument& document = *peer.edit.document();
        double qInsert = 0, qUndo = 0, qRemove = 0, qUndoRemove = 0;
        if (!parts.OursOnly) {
            qInsert = qUndo = qRemove = qUndoRemove = 1e9;
            for (int r = 0; r < repeats; ++r) {
                qInsert = std::min(qInsert, Best(1, [&] {
                    peer.table->insertRows(index, 1);
                    peer.Lay();
                }));
                qUndo = std::min(qUndo, Best(1, [&] {
                    document.undo();
                    peer.Lay();
                }));
                qRemove = std::min(qRemove, Best(1, [&] {
                    peer.table->removeRows(index, 1);
                    peer.Lay();
                }));
                qUndoRemove = std::min(qUndoRemove, Best(1, [&] {
                    document.undo();
                    peer.Lay();
                }));
            }
        }
        Change(what, rows, insert, qInsert);
        Change(std::string("  undo ") + where, rows, undo, qUndo);
        Change(std::string("row delete ") + where, rows, remove, qRemove);
        Change(std::string("  undo ") + where, rows, undoRemove, qUndoRemove);
    }
}

// Writing and reading, microseconds per row.
void RunInOut(Ours& ours, Peer& peer, int rows, int repeats, const Parts& parts)
{
    const double perRow = 1e6 / (rows + 1);
    QString html;
    double qSave = 0, qLoad = 0;
    if (!parts.OursOnly) {
        qSave = Best(repeats, [&] { html = peer.edit.document()->toHtml(); });
        qLoad = Best(repeats, [&] {
            QTextDocument copy;
            copy.setHtml(html);
        });
    }
    TRVEditRVData& data = ours.editor.EditData();
    for (bool binary : {false, true}) {
        ours.editor.RVFOptions = binary ? (ours.editor.RVFOptions | rvfoSaveBinary) : (ours.editor.RVFOptions & ~rvfoSaveBinary);
        TRVMemoryStream stream;
        const double save = Best(repeats, [&] {
            stream.Clear();
            data.SaveRVFToStream(stream, false, qv::clNone, nullptr, nullptr);
        });
        const double load = Best(repeats, [&] {
            TZozaRiza copy;
            copy.SetStyle(ours.style.get());
            stream.SetPosition(0);
            if (!copy.LoadRVFFromStream(stream))
                std::printf("the RVF could not be read\n");
        });
        Line(binary ? "RVF write binary" : "RVF write hex", rows, "us/row", save * perRow, qSave * perRow);
        Line(binary ? "RVF read binary" : "RVF read hex", rows, "us/row", load * perRow, qLoad * perRow);
    }
    const double htmlSave = Best(repeats, [&] {
        TRVMemoryStream stream;
        int images = 0;
        data.SaveHTMLToStream(stream, "", "Table", "img", 0, qv::clWhite, images, 0, 0, 0, 0, nullptr, nullptr);
    });
    Line("HTML export", rows, "us/row", htmlSave * perRow, qSave * perRow);
    const double rtfSave = Best(repeats, [&] {
        TRVMemoryStream stream;
        data.SaveRTFToStream(stream, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr);
    });
    Line("RTF export", rows, "us/row", rtfSave * perRow, 0);
}

// A keystroke in a cell, microseconds per key: each run types into a cell of its own (the second
// column of the next row), from the end of its text, keys enough to make the cell wrap.
void RunKeys(Ours& ours, Peer& peer, int rows, const Parts& parts)
{
    constexpr int Keys = 40;
    Focus(ours.editor);
    if (!parts.OursOnly)
        Focus(peer.edit);
    for (const auto& [where, row] : {std::pair<const char*, int>{"top", 1}, {"middle", rows / 2}, {"end", rows - 20}}) {
        const double o = KeyMicros(15, Keys, [&, row = row](int r) {
            ours.editor.activateWindow();
            ours.table->OpenCellEditor(0, row + r, 1, false, false, true, false, true);
            int editedRow = -1, editedCol = -1;
            if (!ours.table->GetEditedCell(editedRow, editedCol))
                std::printf("the cell editor did not open\n");
        });
        // The first run's cell, closed by the runs after it, holds what was typed.
        TRVTableCellData& typed = *ours.table->GetCell(row, 1);
        if (typed.GetItemCount() != 1 || typed.GetItemTextA(0) != CellText(row, 1) + std::string(Keys, 'x'))
            std::printf("the keys did not reach the cell\n");
        // Qt lays the whole table out again for each key: fewer keys on larger tables.
        double q = 0;
        if (!parts.OursOnly)
            q = KeyMicros(3, std::max(2, 40000 / rows), [&, row = row](int r) {
                peer.edit.activateWindow();
                peer.edit.setFocus();
                peer.edit.setTextCursor(peer.table->cellAt(row + r, 1).lastCursorPosition());
                peer.edit.ensureCursorVisible();
            });
        const std::string what = std::string("keystroke in a cell, ") + where;
        Line(what.c_str(), rows, "us/key", o, q);
    }
    ours.table->DestroyInplaceEditor(true);
    ours.editor.hide();
    peer.edit.hide();
}

// Pagination for A4 at 600 pixels per inch, microseconds per page.
void RunPages(Ours& ours, Peer& peer, int rows, int repeats, const Parts& parts)
{
    qv::TestPrinter printer;
    qv::FakePrinters printers;
    printers.Device = &printer;
    qv::ScopedPrinters installed(printers);
    TRVPrint print;
    print.AssignSource(&ours.editor);
    int pages = 0;
    const double paginate = Best(repeats, [&] { pages = print.FormatPages(); });
    // The peer's paginated layout: a copy of its document laid out on A4 less 20 mm margins at 96
    // pixels per inch (the editor's own document lays out as one endless page).
    int qtPages = 0;
    double qPaginate = 0;
    if (!parts.OursOnly) {
        qPaginate = 1e9;
        for (int r = 0; r < repeats; ++r) {
            std::unique_ptr<QTextDocument> paged(peer.edit.document()->clone());
            qPaginate = std::min(qPaginate, Best(1, [&] {
                paged->setPageSize(QSizeF(794 - 151, 1123 - 151));
                qtPages = paged->pageCount();
            }));
        }
    }
    char what[64];
    std::snprintf(what, sizeof what, "pagination (%d/%d pp)", pages, qtPages);
    Line(what, rows, "us/pp", paginate * 1e6 / std::max(pages, 1), qPaginate * 1e6 / std::max(qtPages, 1));
    Growth["pagination per page"][rows] = paginate / std::max(pages, 1);
}

void Run(int rows, const Parts& parts = {})
{
    Ours ours(rows);
    Peer peer(parts.OursOnly ? 1 : rows);
    const int repeats = rows > 10000 ? 2 : 3;
    if (parts.Has("rows"))
        RunRows(ours, peer, rows, repeats, parts);
    if (parts.Has("io"))
        RunInOut(ours, peer, rows, repeats, parts);
    if (parts.Has("keys"))
        RunKeys(ours, peer, rows, parts);
    if (parts.Has("pages"))
        RunPages(ours, peer, rows, repeats, parts);
}

// The keystroke's growth from the smallest table to the largest, measured in pairs: runs in the
// two tables alternate, so that both meet the same machine (the host's slower stretches last
// several runs and would otherwise fall on one size only); the median of the pairs' ratios.
void RunKeyGrowth(int smallRows, int largeRows)
{
    constexpr int Keys = 40;
    constexpr int Pairs = 15;
    Ours small(smallRows);
    Ours large(largeRows);
    for (const auto& [where, fraction] : {std::pair<const char*, double>{"top", 0.0}, {"middle", 0.5}, {"end", 1.0}}) {
        auto firstRow = [fraction = fraction](int rows) {
            return std::clamp(static_cast<int>(rows * fraction), 1, rows - 2 * Pairs - 4);
        };
        const int smallRow = firstRow(smallRows), largeRow = firstRow(largeRows);
        std::vector<double> ratios;
        for (int r = 0; r < Pairs + 2; ++r) {
            double times[2] = {};
            Ours* tables[2] = {&small, &large};
            const int rows[2] = {smallRow, largeRow};
            for (int t = 0; t < 2; ++t) {
                Focus(tables[t]->editor);
                tables[t]->table->OpenCellEditor(0, rows[t] + r, 1, false, false, true, false, true);
                times[t] = TypeRun(Keys);
                tables[t]->table->DestroyInplaceEditor(true);
                tables[t]->editor.hide();
            }
            // The first pairs warm each table's part.
            if (r >= 2)
                ratios.push_back(times[1] / times[0]);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("keystroke in a cell, %s, %d rows / %d rows, median of %d paired runs: %.2f (target <= 1.3)\n",
            where, largeRows, smallRows, Pairs, ratios[ratios.size() / 2]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // For a profiler: --size N runs only tables of N rows, --part P only one part (rows, io, keys,
    // pages, growth: the paired keystroke growth alone), --ours without the peer.
    int onlySize = 0;
    Parts parts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc)
            onlySize = std::atoi(argv[++i]);
        else if (arg == "--part" && i + 1 < argc)
            parts.Only = argv[++i];
        else if (arg == "--ours")
            parts.OursOnly = true;
    }
    if (onlySize > 0) {
        Run(onlySize, parts);
        return 0;
    }
    if (parts.Only == "growth") {
        RunKeyGrowth(1000, 50000);
        return 0;
    }
    // A first run warms the fonts and the allocator.
    Run(200);
    Growth.clear();
    std::printf("\nTables of N x 4 cells; ours, QTextEdit with a QTextTable, ratio ours / Qt. Each row change\n"
                "and undo is laid out; pagination: ours / Qt pages in brackets.\n");
    for (int rows : {1000, 10000, 50000})
        Run(rows);
    std::printf("\n");
    PrintGrowth();
    RunKeyGrowth(1000, 50000);
    return 0;
}
