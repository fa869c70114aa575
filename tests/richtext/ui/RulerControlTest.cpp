/*
 * Drives the ruler through its Qt widget, so that real mouse events, cursors, tooltips, popup
 * menus and timers are checked instead of recorded calls. Events are sent in widget pixels to the
 * control, which passes them to the ruler it holds; the results are read back from both the ruler
 * and Qt's global state. Marks get their places when the control paints, so a test that adds a
 * mark grabs the widget again before clicking it.
 */
#include "richtext/ui/RulerControl.h"

#include "platform/Messages.h"
#include "platform/PrinterTestDouble.h"
#include "platform/QtConvert.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Sends one mouse event at a widget position, with the global position derived from it. Moves and
// releases report no button as held, so a drag has to be known from the ruler's own state and not
// from the event.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
        buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// A ruler widget 900 pixels wide: the first-line mark at 102..110 (y 0..7), the left margin's
// grip at 104..107 (y 4..14), tabs at y 10.
class RulerControlTest : public testing::Test {
protected:
    RulerControlTest()
    {
        control.resize(900, 25);
        control.grab(); // paints once, which places the marks
    }
    TCustomRuler& Ruler() { return control.Ruler(); }

    TRulerControl control;
};

}

TEST(RulerCursors, StandardCursorsHaveQtShapes)
{
    // An id with no shape of its own, such as 101 here, falls back to the arrow, the same shape as
    // crDefault.
    const std::pair<qv::TCursor, Qt::CursorShape> cases[] = {
        {qv::crHSplit, Qt::SplitHCursor},
        {qv::crVSplit, Qt::SplitVCursor},
        {qv::crSizeWE, Qt::SizeHorCursor},
        {qv::crSizeNS, Qt::SizeVerCursor},
        {qv::crDrag, Qt::DragMoveCursor},
        {qv::crNo, Qt::ForbiddenCursor},
        {qv::crDefault, Qt::ArrowCursor},
        {qv::TCursor(101), Qt::ArrowCursor},
    };
    for (const auto& [cursor, shape] : cases) {
        SCOPED_TRACE(cursor);
        EXPECT_EQ(qv::ToQtCursorShape(cursor), shape);
    }
}

TEST_F(RulerControlTest, MouseEventsReachTheRulerWithCursorsAndHints)
{
    Ruler().SetShowHint(true);
    // Row 9 lies below the first-line mark and within the grip. The next point, (104, 3), shares
    // the grip's columns but is above its first row, so only the mark is hit.
    SendMouse(control, QEvent::MouseMove, QPoint(106, 9));
    EXPECT_EQ(control.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(Ruler().Hint(), u"Left margin");
    SendMouse(control, QEvent::MouseMove, QPoint(104, 3));
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(QToolTip::text(), "First Indent");

    // Dragging the mark shows the drag cursor over the whole application until the release.
    std::vector<std::string> events;
    Ruler().OnIndentClick = [&](TCustomRuler&, TIndentType) { events.push_back("click"); };
    Ruler().OnIndentDblClick = [&](TCustomRuler&, TIndentType) { events.push_back("double"); };
    SendMouse(control, QEvent::MouseButtonPress, QPoint(104, 3));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    EXPECT_EQ(Ruler().DragKind(), dkIndent);
    SendMouse(control, QEvent::MouseButtonRelease, QPoint(104, 3));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Qt sends a double click in place of the second press. Its release must not add another
    // click, so the list ends with one of each.
    SendMouse(control, QEvent::MouseButtonDblClick, QPoint(104, 3));
    EXPECT_EQ(Ruler().DragKind(), dkNone);
    SendMouse(control, QEvent::MouseButtonRelease, QPoint(104, 3));
    EXPECT_EQ(events, (std::vector<std::string>{"click", "double"}));
}

TEST_F(RulerControlTest, SplitCursorMovesThePointerToTheMark)
{
    Ruler().IndentSettings().SetDragCursor(qv::crHSplit);
    SendMouse(control, QEvent::MouseButtonPress, QPoint(103, 3));
    // The mark starts at 102 and its centre is 4 pixels further, so the pointer jumps from 103 to
    // 106 while its row stays.
    EXPECT_EQ(QCursor::pos(), control.mapToGlobal(QPoint(106, 3)));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    SendMouse(control, QEvent::MouseButtonRelease, QPoint(106, 3));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RulerControlTest, RightClickOnATabPopsUpTheAlignmentMenu)
{
    Ruler().TabSettings().SetOptions(DefaultTabOptions | toAdvancedTabs);
    Ruler().Tabs().Add().SetPosition(5);
    // Painting places the new tab: 5 cm are 189 pixels, and from the margin at 106 that is 295.
    // The click at 296 is one pixel inside it.
    control.grab();
    SendMouse(control, QEvent::MouseButtonPress, QPoint(296, 12), Qt::RightButton);
    SendMouse(control, QEvent::MouseButtonRelease, QPoint(296, 12), Qt::RightButton);
    QMenu* menu = control.TabMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0]->text(), "Left align");
    EXPECT_EQ(menu->actions()[4]->text(), "Word Bar align");
    menu->actions()[2]->trigger();
    menu->hide();
    EXPECT_EQ(Ruler().Tabs()[0].Align(), taRightAlign);
}

TEST_F(RulerControlTest, PageSizeTimerFollowsThePrinter)
{
    qv::FakePrinters printers;
    qv::ScopedPrinters installed(printers);
    // The width follows from 1100 / 100 = 11 inches, or 27.94 cm. Firing the timer by hand spares
    // the test any waiting.
    printers.Paper = qv::PrinterPaper{1100, 850, 100, 100};
    EXPECT_FALSE(control.Timers().IsActive(1));
    Ruler().SetOptions(roAutoUpdatePrinterWidth);
    EXPECT_TRUE(control.Timers().IsActive(1));
    control.Timers().Fire(1);
    EXPECT_NEAR(Ruler().PageWidth(), 11 * 2.54, 1e-9);
    Ruler().SetOptions(0);
    EXPECT_FALSE(control.Timers().IsActive(1));
}
