// Keys, mouse and the event loop of an editing session.
#include "fuzz/session/Events.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace session {

namespace {

// One clock shared by all mouse events of the process, handed out by reference so that SendMouse
// can advance it. From 1000, a double click is stamped 1010 (press), 2010 (release), 2020 (double
// click) and 3020 (release).
std::uint64_t& MouseTime()
{
    static std::uint64_t time = 1000;
    return time;
}

void SendMouse(QEvent::Type type, QWidget* widget, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers)
{
    // MouseDoubleClick passes its QPointer here, which reads null once an earlier event has
    // destroyed the widget.
    if (!widget)
        return;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    // A release ends a click: the next press is no double click.
    MouseTime() += type == QEvent::MouseButtonRelease ? 1000 : 10;
    event.setTimestamp(MouseTime());
    // The event goes out through notify because sendEvent would clear the spontaneous mark again.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

} // namespace

void Pump()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 100; ++round) {
        // Objects given to deleteLater are destroyed here explicitly, since processEvents alone
        // can leave them waiting. Without a dispatcher this happens once and the loop ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
}

void MousePress(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    SendMouse(QEvent::MouseButtonPress, widget, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void MouseMove(QWidget* widget, QPoint at, bool held)
{
    // A move is caused by no button, so a held one shows only in the button state.
    SendMouse(QEvent::MouseMove, widget, at, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
}

void MouseRelease(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    // The state describes the buttons after the event, so the released one is already gone from
    // it.
    SendMouse(QEvent::MouseButtonRelease, widget, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

void MouseDoubleClick(QWidget* widget, QPoint at)
{
    QPointer<QWidget> guard(widget);
    MousePress(widget, at);
    MouseRelease(guard, at);
    // The second press within the double-click time comes as the double click.
    SendMouse(QEvent::MouseButtonDblClick, guard, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    MouseRelease(guard, at);
}

void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // The press may destroy the widget, so the guard is read again before the release.
    QPointer<QWidget> guard(widget);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QSpontaneKeyEvent::setSpontaneous(&press);
    if (guard)
        QApplication::instance()->notify(guard, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QSpontaneKeyEvent::setSpontaneous(&release);
    if (guard)
        QApplication::instance()->notify(guard, &release);
}

} // namespace session
