// The application object and its last stop for errors.
#include "platform/Application.h"

#include "platform/Dialogs.h"

#include <QEvent>
#include <QInputMethodEvent>

namespace qv {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

namespace {

// Input by which the user acts on the program (and not the window system on its own). Text typed
// through an input method comes as its commits and composed text, without key presses; an input
// method's event with neither (the reset when the focus moves, say) is the system's own.
bool IsUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::InputMethod: {
        const auto& typed = static_cast<const QInputMethodEvent&>(event);
        return !typed.commitString().isEmpty() || !typed.preeditString().isEmpty();
    }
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
    if (IsUserInput(*event))
        UserActed();
    // Qt may deliver to a receiver it destroys during the delivery: the origin is only compared.
    const ErrorOrigin origin(receiver, event->type());
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}
