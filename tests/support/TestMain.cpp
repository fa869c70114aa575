// Test entry point: one offscreen QApplication for every test program, so widget,
// font and painting tests behave the same on any machine (the program's own application object
// for the programs that test it); programs that link the rich-text library start its message
// languages as the program does.
#include <QApplication>
#include <gtest/gtest.h>

#ifdef QV_TEST_APPLICATION
#include "platform/Application.h"
#endif

#ifdef QV_TEST_MESSAGE_LANGUAGES
#include "richtext/ui/RVALocalize.h"

#include <cstdio>
#endif

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    testing::InitGoogleTest(&argc, argv);
#ifdef QV_TEST_APPLICATION
    qv::Application app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
#ifdef QV_TEST_MESSAGE_LANGUAGES
    try {
        InitializeMessageLanguages();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
#endif
    return RUN_ALL_TESTS();
}
