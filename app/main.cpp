// The program block: creates the workbench's windows and runs the message loop.
#include "app/unitCalculator.h"
#include "app/unitGraphSize.h"
#include "app/unitModel.h"
#include "app/unitParameters.h"
#include "app/unitTrace.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "richtext/ui/RVALocalize.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // An error that a command lets through is shown, and the program goes on.
    qv::Application application(argc, argv);
    QApplication::setApplicationName("Quorvix");
    // The interface is Czech, and so are the toolkit's own dialogs and buttons when the system
    // has their translation; without it they stay English.
    qv::InstallToolkitTranslation("cs");
    unitModel::RegisterRunTimeModules();
    try {
        InitializeMessageLanguages();
    } catch (const std::exception& e) {
        // The tables are built into the program, so this is a broken build, not bad input.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    // One instance of each window, in this order; the first is the main window. They live until
    // the process ends (closing the main window ends it at once). A window that cannot be made
    // says why before the program ends.
    int result = 1;
    qv::Guarded([&result] {
        TformModel formModel;
        TformCalculator formCalculator;
        TformParameters formParameters;
        TformTrace formTrace;
        TformGraphSize formGraphSize;

        formModel.show();
        result = QApplication::exec();
    });
    return result;
}
