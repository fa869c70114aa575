// The application object of the program: Qt's, with the program's handling of the errors that
// reach the event loop.
#pragma once

#include <QApplication>

namespace qv {

// Delivers every event as Qt does; an exception that a handler lets through ends at the delivery
// and is shown as the program's other errors are (Guarded), and the program goes on with its
// next event.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}
