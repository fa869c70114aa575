// The application object and its last stop for errors.
#include "platform/Application.h"

#include "platform/Dialogs.h"

#include <QEvent>

namespace qv {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

namespace {

// Input by which the user acts on the program (and not the window system on its own).
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (IsUserInput(event->type()))
        UserActed();
    // Qt may deliver to a receiver it destroys during the delivery: the origin is only compared.
    const ErrorOrigin origin(receiver, event->type());
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}
