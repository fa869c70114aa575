// A viewer 300 x 200 pixels with a style sheet of its own, shown on the offscreen platform.
#pragma once

#include "RVLayoutTestSupport.h"

#include "richtext/layout/ZozaRiza.h"

#include <QApplication>

#include <memory>

struct ShownViewer {
    ShownViewer()
        : style(MakeLayoutStyleSheet())
    {
        viewer.SetStyle(style.get());
        viewer.resize(300, 200);
        viewer.show();
        QApplication::processEvents();
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRiza viewer;
};
