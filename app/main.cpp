// The program block: creates the workbench's windows and runs the message loop.
#include "app/unitCalculator.h"
#include "app/unitGraphSize.h"
#include "app/unitModel.h"
#include "app/unitParameters.h"
#include "app/unitTrace.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quorvix");
    unitModel::RegisterRunTimeModules();

    // One instance of each window, in this order; the first is the main window. They live until
    // the process ends (closing the main window ends it at once).
    TformModel formModel;
    TformCalculator formCalculator;
    TformParameters formParameters;
    TformTrace formTrace;
    TformGraphSize formGraphSize;

    formModel.show();
    return QApplication::exec();
}
