// The GUI application a fuzz target opens before its first input, as the program does: text is
// measured and drawn with the system's fonts, whose database a GUI application opens.
#pragma once

#include <QGuiApplication>

#include <cstdlib>

// Opens the application (offscreen unless the environment names a platform); it stays until the
// process ends, after everything drawn with it.
inline void StartGuiApplication(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    (void)application;
}
