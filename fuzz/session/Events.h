// The input of an editing session and the events it sends: keys to the focused widget, the mouse
// to the widget under the pointer, and what they post handled before the next command, as the
// window system and the event loop deliver them.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

#include <cstddef>
#include <cstdint>

class QWidget;

namespace session {

// The input read from the front; past its end every byte is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool AtEnd() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A number below n (n > 0).
    int Pick(int n) { return n > 0 ? Byte() % n : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Mouse and keys as the window system delivers them: to the widget under the pointer (the one
// that took the press while a button is held) and to the focused widget. A widget that an
// event closes is sent nothing more.
void MousePress(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseMove(QWidget* widget, QPoint at, bool held);
void MouseRelease(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseDoubleClick(QWidget* widget, QPoint at);
void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text);

// What an input posted, and what that posts in turn, handled until nothing is left, as the
// event loop does before the next input; a step that keeps posting itself ends after a bounded
// number of rounds.
void Pump();

} // namespace session
