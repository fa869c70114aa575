// Saves a picture of the viewer showing a document with every item kind, scrolled, over a tiled
// background, after its animation advanced, as TZozaRiza.png in the folder given as the argument.
// Run on a real X server (scripts/viewer-shot.sh starts one with xvfb-run).
#include "tests/richtext/layout/RVViewerSample.h"
#include "ShotMain.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    return RunShots(argc, argv, [&](const QDir& folder) {
        RVViewerSample sample;
        TZozaRiza viewer;
        viewer.resize(480, 360);
        viewer.show();
        QApplication::processEvents();
        sample.Fill(viewer);
        viewer.ScrollTo(argc > 2 ? 0 : 60);
        for (int frame = 0; frame < 3; ++frame)
            viewer.Timers().Fire(RVAnimationTimer);
        QApplication::processEvents();
        const QString path = folder.filePath("TZozaRiza.png");
        if (!viewer.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    });
}
