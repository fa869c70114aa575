// The data table of the publication page: a graph of two series of N points (N = 10^3, 10^4,
// 10^5) inserted through the publication frame's table command (cells filled, one undoable
// insertion, the layout), and then characters typed after the table through key events. The
// peer is QTextEdit given the same table (QTextCursor::insertTable with the same texts) and the
// same keys. Insertion is printed per row and typing per key; both must stay flat as N grows.
#include "app/unitFrameGraph.h"
#include "app/unitPublic.h"
#include "app/zorGraph.h"
#include "platform/Messages.h"
#include "platform/Rtl.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocalize.h"

#include "Ratio.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MicrosSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

constexpr int Keys = 50;

void TypeKeys(QWidget& widget)
{
    for (int i = 0; i < Keys; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(&widget, &release);
        QApplication::processEvents();
    }
}

void AddSeries(TzorGraph& graph, int points)
{
    for (int k = 0; k < 2; ++k) {
        TSerie& serie = graph.AddSerie(k ? "b" : "a");
        serie.VarX = "t";
        serie.VarY = k ? "y" : "x";
        serie.Points.reserve(size_t(points));
        for (int i = 0; i < points; ++i)
            serie.Points.push_back({i * 0.01, (k + 1) * i * 0.37});
    }
}

struct Result {
    double insertPerRow;
    double typePerKey;
};

Result Ours(int points)
{
    TframeGraph graphs;
    TzorGraph* graph = graphs.AddGraph(1);
    graph->SetnazevGrafu("Graf");
    AddSeries(*graph, points);
    TframePublic frame;
    frame.Graphs = &graphs;
    frame.cbGraph->addItem("Graf");
    frame.RVStyle1->UseSound = false;
    frame.resize(900, 700);
    frame.show();
    frame.rvePublic->setFocus();
    QApplication::processEvents();
    frame.rvePublic->Format();

    auto from = Clock::now();
    frame.btnInsertTableClick();
    QApplication::processEvents();
    const double insert = MicrosSince(from) / (points + 1);

    // The caret after the table: typing makes a paragraph below it.
    from = Clock::now();
    TypeKeys(*frame.rvePublic);
    const double type = MicrosSince(from) / Keys;
    return {insert, type};
}

Result Peer(int points)
{
    QTextEdit edit;
    edit.resize(900, 700);
    edit.show();
    edit.setFocus();
    QApplication::processEvents();
    auto from = Clock::now();
    QTextCursor cursor = edit.textCursor();
    cursor.beginEditBlock();
    QTextTable* table = cursor.insertTable(points + 1, 4);
    const char* headers[] = {"t [a]", "x [a]", "t [b]", "y [b]"};
    for (int c = 0; c < 4; ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(headers[c]);
    for (int i = 0; i < points; ++i)
        for (int k = 0; k < 2; ++k) {
            table->cellAt(i + 1, 2 * k).firstCursorPosition().insertText(QString::fromStdString(qv::FloatToStr(i * 0.01)));
            table->cellAt(i + 1, 2 * k + 1)
                .firstCursorPosition()
                .insertText(QString::fromStdString(qv::FloatToStr((k + 1) * i * 0.37)));
        }
    cursor.endEditBlock();
    edit.document()->documentLayout()->documentSize();
    QApplication::processEvents();
    const double insert = MicrosSince(from) / (points + 1);

    edit.moveCursor(QTextCursor::End);
    from = Clock::now();
    TypeKeys(edit);
    const double type = MicrosSince(from) / Keys;
    return {insert, type};
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeMessageLanguages();
    // --size N runs only series of N points, --ours only the publication frame (for a profiler).
    int onlySize = 0;
    bool oursOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--size" && i + 1 < argc)
            onlySize = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--ours")
            oursOnly = true;
    }
    std::printf("%8s %16s %16s  %-21s %16s %16s  %s\n", "points", "insert/row us", "QTextEdit", "ours/peer", "key us",
        "QTextEdit", "ours/peer");
    for (int points : {1000, 10000, 100000}) {
        if (onlySize && points != onlySize)
            continue;
        const Result ours = Ours(points);
        const Result peer = oursOnly ? Result{1, 1} : Peer(points);
        std::printf("%8d %16.2f %16.2f  %-21s %16.1f %16.1f  %s\n", points, ours.insertPerRow, peer.insertPerRow,
            Ratio(ours.insertPerRow, peer.insertPerRow).c_str(), ours.typePerKey, peer.typePerKey,
            Ratio(ours.typePerKey, peer.typePerKey).c_str());
    }
    return 0;
}
