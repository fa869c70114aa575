// Dragging with the mouse in the publication, as a user does in the shown main window: selected
// text dragged over the page or in a table cell shows a dotted drop caret at the insertion point
// under the mouse, read from the pixels that reached the screen, and moved text lands there; cells
// selected by dragging across a table can be copied and cut from the tool bar.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/DragDrop.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The pixels that differ between two pictures, outside `ignored`.
std::vector<QPoint> Changed(const QImage& before, const QImage& after, QRect ignored = {})
{
    std::vector<QPoint> changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && !ignored.contains(x, y))
                changed.emplace_back(x, y);
    return changed;
}

// Whether `shown` is `before` with a dotted drop caret standing at the text cursor position
// `cursor` and nothing else changed (outside `ignored`): two pixel columns from the cursor's left,
// inverted on every second row over the height of its line.
testing::AssertionResult ShowsDropCaretAt(const QImage& before, const QImage& shown, QRect cursor, QRect ignored)
{
    const std::vector<QPoint> changed = Changed(before, shown, ignored);
    if (changed.empty())
        return testing::AssertionFailure() << "no drop caret on the screen";
    int left = changed.front().x(), right = left, top = changed.front().y(), bottom = top;
    for (const QPoint& p : changed) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        if ((shown.pixel(p) & 0xFFFFFF) != (~before.pixel(p) & 0xFFFFFF))
            return testing::AssertionFailure() << "a pixel at " << p.x() << "," << p.y() << " changed but is not inverted";
    }
    if (left < cursor.left() - 1 || left > cursor.left() + 1 || right != left + 1)
        return testing::AssertionFailure() << "changed columns " << left << ".." << right << ", the insertion point is at "
                                           << cursor.left();
    if (top < cursor.top() - 3 || bottom > cursor.bottom() + 3 || bottom - top < cursor.height() - 4)
        return testing::AssertionFailure() << "changed rows " << top << ".." << bottom << ", the line's caret spans "
                                           << cursor.top() << ".." << cursor.bottom();
    const size_t dots = size_t(2 * ((bottom - top) / 2 + 1));
    if (changed.size() != dots || (bottom - top) % 2 != 0)
        return testing::AssertionFailure() << changed.size() << " pixels changed in rows " << top << ".." << bottom
                                           << ", not every second row of two columns";
    return testing::AssertionSuccess();
}

// A caret that does not blink while it lives: the screen changes only as a drag goes.
struct SteadyCaret {
    int flashTime = QApplication::cursorFlashTime();
    SteadyCaret() { QApplication::setCursorFlashTime(0); }
    ~SteadyCaret() { QApplication::setCursorFlashTime(flashTime); }
};

// Just right of an insertion point, so that it is the nearest one.
QPoint RightOf(QRect cursor) { return QPoint(cursor.left() + 2, cursor.center().y()); }

struct UserDrag : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }

    // The publication's document area as it reached the screen: the window's backing store after
    // the pending updates went out, never painted again for being read.
    QImage Shown()
    {
        QCoreApplication::processEvents();
        QWidget* viewport = PublicationViewport();
        const QRect area(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
        return window.screen()->grabWindow(window.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    }
    // The text cursor after `index` characters of line `line` (from 0), where the keys put it.
    QRect CursorAt(int line, int index)
    {
        Press(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            Press(Qt::Key_Right);
        return TextCursor();
    }
    // The text cursor `index` characters into the cell in column `column` of the first row of the
    // table on line `line`, where the keys put it: Right from before the table enters its first
    // cell, End and Right go on to the next one.
    QRect CellCursorAt(int line, int column, int index)
    {
        Press(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Home);
        Press(Qt::Key_Right);
        for (int i = 0; i < column; ++i) {
            Press(Qt::Key_End);
            Press(Qt::Key_Right);
        }
        for (int i = 0; i < index; ++i)
            Press(Qt::Key_Right);
        return TextCursor();
    }
    // The paragraphs of the publication ("\r" between them), a text in another style than the
    // first between asterisks, a table as the text of its first row's cells in brackets ("|"
    // between them; the cell being edited as its editor holds it).
    std::string TextWithCells()
    {
        const auto paragraphs = [](TCustomRVData& data, const std::function<std::string(int)>& other) {
            std::string text;
            for (int i = 0; i < data.GetItemCount(); ++i) {
                if (i > 0 && data.IsParaStart(i))
                    text += '\r';
                if (!data.GetItem(i)->IsText())
                    text += other(i);
                else if (data.GetItemStyle(i) != 0)
                    text += "*" + data.GetItemTextA(i) + "*";
                else
                    text += data.GetItemTextA(i);
            }
            return text;
        };
        TCustomRVData& document = Editor().RVData();
        return paragraphs(document, [&](int itemNo) {
            auto* table = dynamic_cast<TRVTableItemInfo*>(document.GetItem(itemNo));
            if (!table)
                return std::string("{item}");
            std::string cells = "[";
            for (int col = 0; col < table->ColCount(); ++col) {
                if (col > 0)
                    cells += '|';
                cells += paragraphs(*table->GetCell(0, col)->GetRVData(), [](int) { return std::string("{item}"); });
            }
            return cells + "]";
        });
    }
    // The drop target under a point of the publication's document area, where the window system
    // sends a drag: the document area of a cell editor over it or the publication's.
    QWidget* DropTargetAt(QPoint at)
    {
        QWidget* target = window.childAt(window.mapFromGlobal(PublicationViewport()->mapToGlobal(at)));
        while (target && !target->acceptDrops())
            target = target->parentWidget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
            target = area->viewport();
        return target;
    }
    // Where the text cursor stands (in the publication or a cell editor in it), in the
    // publication's document area.
    QRect TextCursor()
    {
        const qv::TRect& caret = qv::Caret::Current().Rect;
        QWidget* area = Focus();
        if (auto* editor = qobject_cast<QAbstractScrollArea*>(area))
            area = editor->viewport();
        return QRect(caret.Left, caret.Top, caret.Width(), caret.Height())
            .translated(area->mapTo(PublicationViewport(), QPoint(0, 0)));
    }

    // What the screen shows while the selection is dragged with the mouse from `press` over the
    // document area `target` (the publication's or a cell editor's) through the insertion points
    // `points` (both in the publication's area, as TextCursor gives them): before the drag,
    // at each point, after the page is painted again at the second, and after the drag left the
    // area; then it comes back to the last point and drops there.
    struct Drag {
        QImage before;
        std::vector<QImage> at;
        QImage repainted;
        QImage left;
        // Where the text cursor stood before the drag (it hides meanwhile).
        QRect textCursor;
        int effect = -1;
    };
    Drag DragSelection(QWidget* target, QPoint press, const std::vector<QRect>& points)
    {
        Drag drag;
        drag.textCursor = TextCursor();
        drag.before = Shown();
        qv::ScriptedDragRunner drags;
        qv::ScopedDragRunner useDrags {drags};
        drags.Steps = {{qv::MK_LBUTTON, false}};
        drags.Target = [&](qv::DataObject& data, int allowed) {
            // The drag goes over the area as the window system reports it.
            const std::unique_ptr<QMimeData> mime = qv::MimeDataFromObject(data);
            const auto actions = static_cast<Qt::DropActions>(qv::QtDropActionsOf(allowed));
            const auto inTarget = [&](QRect at) { return target->mapFrom(PublicationViewport(), RightOf(at)); };
            const auto enter = [&](QRect at) {
                QDragEnterEvent event(inTarget(at), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &event);
            };
            enter(points.front());
            for (const QRect& at : points) {
                QDragMoveEvent move(inTarget(at), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &move);
                drag.at.push_back(Shown());
                if (drag.at.size() == 2) {
                    Editor().RepaintChain();
                    drag.repainted = Shown();
                }
            }
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            drag.left = Shown();
            enter(points.back());
            QDropEvent drop(QPointF(inTarget(points.back())), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            drag.effect = drop.isAccepted() ? qv::EffectOfQtDropAction(drop.dropAction()) : qv::DROPEFFECT_NONE;
            return drag.effect;
        };
        Mouse(QTest::MousePress, press);
        Mouse(QTest::MouseMove, press + QPoint(QApplication::startDragDistance() + 5, 0));
        Mouse(QTest::MouseRelease, press);
        EXPECT_EQ(drags.Runs, 1);
        return drag;
    }
    // The screen showed the dotted caret at each insertion point (publication coordinates), also
    // after the repaint, and nothing once the drag left.
    static void ExpectDropCaretShown(const Drag& drag, const std::vector<QRect>& points)
    {
        ASSERT_EQ(drag.at.size(), points.size());
        const QRect ignored = drag.textCursor.adjusted(-1, -1, 1, 1);
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_TRUE(ShowsDropCaretAt(drag.before, drag.at[i], points[i], ignored)) << "at point " << i;
        EXPECT_TRUE(ShowsDropCaretAt(drag.before, drag.repainted, points[1], ignored)) << "after a repaint";
        EXPECT_TRUE(Changed(drag.before, drag.left, ignored).empty()) << "dots are left after the drag left";
    }
    // The screen shows what the document paints afresh: no dot of a caret is left on it.
    void ExpectNoDotsLeft()
    {
        const QImage shown = Shown();
        Editor().RepaintChain();
        EXPECT_TRUE(Changed(shown, Shown()).empty()) << "dots are left on the screen";
    }
};

TEST_F(UserDrag, DraggedTextShowsADottedDropCaretThatFollowsTheMouseAndLeavesNoDots)
{
    SteadyCaret steady;
    OpenPublication();
    Type("Prvni radek");
    Press(Qt::Key_Return);
    Type("druhy radek s nekolika slovy");
    Press(Qt::Key_Return);
    Type("treti radek na konci");
    Press(Qt::Key_Return);
    Type("posledni");
    // Insertion points before "a" and "e" of the second line's "radek", before "o" of "konci".
    const std::vector<QRect> points {CursorAt(1, 7), CursorAt(1, 9), CursorAt(2, 16)};
    const QRect inWord = CursorAt(0, 2);
    // "Prvni" selected; the text cursor at its end hides while something is dragged.
    Press(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        Press(Qt::Key_Right, Qt::ShiftModifier);
    const Drag drag = DragSelection(PublicationViewport(), RightOf(inWord), points);
    ExpectDropCaretShown(drag, points);
    EXPECT_EQ(drag.effect, qv::DROPEFFECT_MOVE);
    EXPECT_EQ(Text(), " radek\rdruhy radek s nekolika slovy\rtreti radek na kPrvnionci\rposledni");
    ExpectNoDotsLeft();
}

TEST_F(UserDrag, TextDraggedInACellShowsTheDropCaretInTheCellOfAScrolledPage)
{
    SteadyCaret steady;
    OpenPublication();
    for (int i = 0; i < 40; ++i) {
        Type("radek");
        Press(Qt::Key_Return);
    }
    WhenModal([](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("btnOk")); });
    ClickToolButtonOf(window.framePublic->rvActionInsertTable1);
    Type("alfa beta gama");
    ASSERT_GT(Editor().RVData().GetVOffs(), 0) << "the page is not scrolled";
    QWidget* cell = Focus();
    ASSERT_TRUE(cell && cell->inherits("TRVTableInplaceEdit"));
    QWidget* cellArea = static_cast<TCustomZozaRizaEdit*>(cell)->viewport();
    // Insertion points before "e" and "a" of "beta" and before the second "a" of "gama".
    const auto cellCursorAt = [this](int index) {
        Press(Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            Press(Qt::Key_Right);
        return TextCursor();
    };
    const std::vector<QRect> points {cellCursorAt(6), cellCursorAt(8), cellCursorAt(11)};
    const QRect inWord = cellCursorAt(2);
    // "alfa" selected.
    Press(Qt::Key_Home);
    for (int i = 0; i < 4; ++i)
        Press(Qt::Key_Right, Qt::ShiftModifier);
    const Drag drag = DragSelection(cellArea, RightOf(inWord), points);
    ExpectDropCaretShown(drag, points);
    EXPECT_EQ(drag.effect, qv::DROPEFFECT_MOVE);
    EXPECT_EQ(QString::fromStdU16String(GetLinearTextW(*static_cast<TCustomZozaRizaEdit*>(cell), 0, -1)).toStdString(),
        " beta galfaama");
    ExpectNoDotsLeft();
}

TEST_F(UserDrag, CellsSelectedByDraggingAcrossThemCanBeCopiedAndCutFromTheToolBar)
{
    OpenPublication();
    Type("Data");
    Press(Qt::Key_Return);
    WhenModal([](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("btnOk")); });
    ClickToolButtonOf(window.framePublic->rvActionInsertTable1);
    Type("a");
    for (const char* text : {"b", "c", "d"}) {
        Press(Qt::Key_Tab);
        Type(text);
    }
    // The middle of a cell of the table on the screen.
    TZozaRizaRVData& data = Editor().RVData();
    auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(1));
    ASSERT_NE(table, nullptr);
    const auto inCell = [&](int row, int col) {
        int left = 0, top = 0;
        data.GetItemClientCoords(1, left, top);
        const TRVTableCellData& cell = *table->GetCell(row, col);
        return QPoint(left + cell.Left + cell.Width / 2, top + cell.BoxTop() + cell.BoxHeight() / 2);
    };
    TrvActionCopy* copy = window.framePublic->rvActionCopy1;
    TrvActionCut* cut = window.framePublic->rvActionCut1;
    Mouse(QTest::MousePress, inCell(0, 0));
    Mouse(QTest::MouseMove, inCell(1, 0));
    Mouse(QTest::MouseMove, inCell(1, 1));
    Mouse(QTest::MouseRelease, inCell(1, 1));
    ASSERT_TRUE(table->TableState & rvtsCellsSelected) << "dragging across the cells did not select them";
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(cut->isEnabled());

    QApplication::clipboard()->clear();
    ClickToolButtonOf(copy);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    for (const char* text : {"a", "b", "c", "d"})
        EXPECT_NE(copied.find(text), std::string::npos) << copied;
    ClickToolButtonOf(cut);
    std::string left;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < table->GetCell(r, c)->GetItemCount(); ++i)
                left += table->GetCell(r, c)->GetItemTextA(i);
    EXPECT_EQ(left, "");
}

// A selection moved with the mouse lands, with its bold text still bold, at the insertion point
// where the drop caret stood, wherever that lies from the selection: later or earlier in its item,
// past other items of its paragraph, in another paragraph, in its table cell or another one. One
// undo brings the text back, also from one cell to another: the move is one step.
TEST_F(UserDrag, MovedTextLandsWhereTheDropCaretStood)
{
    // An insertion point: `index` characters into line `line`, or into the cell in column `column`
    // of the first row of the table on that line.
    struct Place {
        int line;
        int index;
        int column = -1;
    };
    struct Case {
        const char* name;
        Place from; // the selection: from here `length` characters on
        int length;
        Place to;
        const char* expected;
    };
    const std::string start = "Alpha gamma delta epsilon zeta.\rSecond *bold* line.\r[alfa beta gama|delta]";
    const Case cases[] = {
        {"later in its item", {0, 6}, 5, {0, 20},
            "Alpha  delta epgammasilon zeta.\rSecond *bold* line.\r[alfa beta gama|delta]"},
        {"earlier in its item", {0, 18}, 7, {0, 6},
            "Alpha epsilongamma delta  zeta.\rSecond *bold* line.\r[alfa beta gama|delta]"},
        {"past the bold word of its paragraph", {1, 3}, 3, {1, 14},
            "Alpha gamma delta epsilon zeta.\rSec *bold* liondne.\r[alfa beta gama|delta]"},
        {"from three items into the last of them", {1, 3}, 10, {1, 15},
            "Alpha gamma delta epsilon zeta.\rSecinond *bold* le.\r[alfa beta gama|delta]"},
        {"into another paragraph", {0, 6}, 5, {1, 8},
            "Alpha  delta epsilon zeta.\rSecond *b*gamma*old* line.\r[alfa beta gama|delta]"},
        {"to the end of its cell", {2, 5, 0}, 4, {2, 14, 0},
            "Alpha gamma delta epsilon zeta.\rSecond *bold* line.\r[alfa  gamabeta|delta]"},
        {"to another cell", {2, 5, 0}, 4, {2, 1, 1},
            "Alpha gamma delta epsilon zeta.\rSecond *bold* line.\r[alfa  gama|dbetaelta]"},
    };
    OpenPublication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
            OpenPublication();
        }
        Type("Alpha gamma delta epsilon zeta.");
        Press(Qt::Key_Return);
        Type("Second ");
        ClickToolButtonOf(window.framePublic->rvActionFontBold1);
        Type("bold");
        ClickToolButtonOf(window.framePublic->rvActionFontBold1);
        Type(" line.");
        Press(Qt::Key_Return);
        WhenModal([](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("btnOk")); });
        ClickToolButtonOf(window.framePublic->rvActionInsertTable1);
        Type("alfa beta gama");
        Press(Qt::Key_Tab);
        Type("delta");
        ASSERT_EQ(TextWithCells(), start);

        const auto cursorAt = [this](Place place) {
            return place.column < 0 ? CursorAt(place.line, place.index)
                                    : CellCursorAt(place.line, place.column, place.index);
        };
        const QRect to = cursorAt(c.to);
        // The mouse takes the selection by a point within it.
        const QPoint press = RightOf(cursorAt(Place {c.from.line, c.from.index + 1, c.from.column}));
        cursorAt(c.from);
        for (int i = 0; i < c.length; ++i)
            Press(Qt::Key_Right, Qt::ShiftModifier);
        const Drag drag = DragSelection(DropTargetAt(RightOf(to)), press, {to});
        EXPECT_EQ(drag.effect, qv::DROPEFFECT_MOVE);
        EXPECT_EQ(TextWithCells(), c.expected);
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(TextWithCells(), start);
    }
}

} // namespace
