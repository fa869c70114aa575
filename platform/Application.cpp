// The application object and its last stop for errors.
#include "platform/Application.h"

#include "platform/Dialogs.h"

namespace qv {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}
