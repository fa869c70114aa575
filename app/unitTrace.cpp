// The trace window: the lines a model writes with Trace; stays on top.
#include "app/unitTrace.h"

#include "platform/Graphics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

TformTrace* g_instance = nullptr;

}

TformTrace::TformTrace(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("formTrace");
    setWindowTitle(QString::fromUtf8(" Trace"));
    setModal(false);
    QFont font(QString::fromStdString(qv::MapFaceName("MS Sans Serif")));
    font.setPointSize(8);
    setFont(font);
    resize(385, 294);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    g_instance = this;
}

TformTrace::~TformTrace()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TformTrace* TformTrace::Instance()
{
    return g_instance;
}
