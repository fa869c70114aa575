// The editor under the mouse and the keyboard together, through real key and mouse events into
// the shown editor: Shift+click extends the selection from where the caret or the selection's
// anchor stands, whatever moved it last.
#include "RVEditInput.h"

#include <functional>

#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace {

// The editor with the focus, Unicode typing going to style 2, the mouse selecting character by
// character (the publication's word mode is tested with it).
struct MouseFixture : EditorFixture {
    MouseFixture()
    {
        style->DefUnicodeStyle = tsUnicode;
        style->SelectionMode = rvsmChar;
        edit_input::Focus(*this);
    }
    // The client point of the boundary before character `index` of the first line (10 pixels a
    // character after the 5-pixel margin), a little right of it so that it is the nearest one.
    static QPoint At(int index) { return QPoint(5 + 10 * index + 2, 10); }
    void Click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        edit_input::Press(editor, At(index), modifiers);
        edit_input::Release(editor, At(index), modifiers);
        QApplication::processEvents();
    }
    // A key pressed and released in the widget that has the focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        edit_input::Key(*focused, key, modifiers);
        QApplication::processEvents();
    }
    std::string Selected() { return edit_test_detail::Utf16ToUtf8(editor.GetSelTextW()); }
};

TEST(RVEditMouse, ShiftClickSelectsFromTheCaretOrTheAnchor)
{
    // "Příliš žluťoučký" (16 characters): each row puts the caret somewhere by the keyboard and
    // then Shift+clicks; the selection runs from the caret (or a selection's anchor) to the click.
    struct Row {
        const char* name;
        std::function<void(MouseFixture&)> keys;
        int shiftClickAt;
        const char* selected;
    };
    const Row rows[] = {
        {"arrow keys", [](MouseFixture& f) { f.Click(2); f.Press(Qt::Key_Right); f.Press(Qt::Key_Right); }, 9,
            "iš žl"},
        {"arrow key back", [](MouseFixture& f) { f.Click(8); f.Press(Qt::Key_Left); }, 2, "íliš "},
        {"End", [](MouseFixture& f) { f.Click(2); f.Press(Qt::Key_End); }, 12, "učký"},
        {"Home", [](MouseFixture& f) { f.Click(9); f.Press(Qt::Key_Home); }, 3, "Pří"},
        {"typing", [](MouseFixture& f) { f.Click(7); edit_input::Type(f.editor, "ä"); }, 13, "žluťo"},
        {"a selection made by keys",
            [](MouseFixture& f) { f.Click(3); f.Press(Qt::Key_Right, Qt::ShiftModifier); }, 10, "liš žlu"},
        {"a selection made by keys, then dropped by an arrow",
            [](MouseFixture& f) {
                f.Click(3);
                f.Press(Qt::Key_Right, Qt::ShiftModifier);
                f.Press(Qt::Key_Right);
            },
            1, "říli"},
        {"a selection made by dragging",
            [](MouseFixture& f) {
                edit_input::Press(f.editor, MouseFixture::At(4));
                edit_input::DragTo(f.editor, MouseFixture::At(6));
                edit_input::Release(f.editor, MouseFixture::At(6));
            },
            1, "říl"},
        {"a previous Shift+click", [](MouseFixture& f) { f.Click(5); f.Click(8, Qt::ShiftModifier); }, 12,
            "š žluťo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MouseFixture f;
        f.Load("2:Příliš žluťoučký");
        row.keys(f);
        f.Click(row.shiftClickAt, Qt::ShiftModifier);
        EXPECT_EQ(f.Selected(), row.selected);
    }
}

TEST(RVEditMouse, FromBetweenWordsTheWordReachedIsTakenToItsFarEdgeOnEitherSide)
{
    // In word mode a selection that starts between words ("Příliš|␣žluťoučký", boundary 6) takes
    // the word the pointer reaches whole, whether by dragging or by Shift+click from the caret.
    struct Row {
        const char* name;
        bool drag;
        int to;
        const char* selected;
    };
    const Row rows[] = {
        {"drag left", true, 3, "Příliš"},
        {"drag right", true, 10, " žluťoučký"},
        {"Shift+click left", false, 2, "Příliš"},
        {"Shift+click right", false, 9, " žluťoučký"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MouseFixture f;
        f.style->SelectionMode = rvsmWord;
        f.Load("2:Příliš žluťoučký kůň");
        if (row.drag) {
            edit_input::Press(f.editor, MouseFixture::At(6));
            edit_input::DragTo(f.editor, MouseFixture::At(row.to));
            edit_input::Release(f.editor, MouseFixture::At(row.to));
        } else {
            f.Click(0);
            for (int i = 0; i < 6; ++i)
                f.Press(Qt::Key_Right);
            f.Click(row.to, Qt::ShiftModifier);
        }
        EXPECT_EQ(f.Selected(), row.selected);
    }
}

TEST(RVEditMouse, DraggingPastWordsOutOfViewScrollsAStepForEachMove)
{
    // A long unwrapped line of 4-letter words in a narrow editor, selected by words. Dragging
    // to the right edge takes the selection to the far edge of a word that reaches out of view;
    // the view scrolls to show it, and the pointer then stands over a later word. The view follows
    // the selection a step for each move of the mouse, not on by itself to the end of the line.
    MouseFixture f;
    f.editor.resize(200, 100);
    f.style->SelectionMode = rvsmWord;
    f.style->ParaStyles()[0].Options = rvpaoNoWrap;
    std::string line = "2:";
    for (int i = 0; i < 300; ++i)
        line += "abcd ";
    f.Load(line);
    QApplication::processEvents();
    const int width = f.editor.viewport()->width();
    ASSERT_GT(f.editor.HScrollMax(), 0);
    // The events come as from the window system, so that the application knows the button held
    // while the editor replays moves at the pointer, which stands where the last event put it.
    QPoint pointer = MouseFixture::At(1);
    const auto send = [&f, &pointer](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(pointer), f.editor.viewport()->mapToGlobal(QPointF(pointer)), button,
            buttons, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(f.editor.viewport(), &event);
    };
    f.editor.CursorPos = [&pointer] { return qv::TPoint{pointer.x(), pointer.y()}; };
    int scrolls = 0;
    f.editor.OnHScrolled = [&scrolls](TRVScroller&) { ++scrolls; };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    int lastSelected = 0;
    for (int move = 1; move <= 3; ++move) {
        SCOPED_TRACE(move);
        scrolls = 0;
        pointer = QPoint(width - 6 + move, 10);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        const int selected = static_cast<int>(f.Selected().size());
        EXPECT_GT(selected, lastSelected);
        EXPECT_LE(scrolls, 2);
        EXPECT_LE(selected, lastSelected + 2 * width / 10); // two views, at 10 pixels a character
        lastSelected = selected;
    }
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

} // namespace
