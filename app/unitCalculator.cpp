// The calculator: evaluates an expression against the compiled model.
#include "app/unitCalculator.h"

#include "platform/Graphics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

TformCalculator* g_instance = nullptr;

}

TformCalculator::TformCalculator(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formCalculator");
    setWindowTitle(QString::fromUtf8(" Kalkulátor"));
    setModal(true);
    QFont font(QString::fromStdString(qv::MapFaceName("Tahoma")));
    font.setPointSize(8);
    setFont(font);
    resize(351, 138);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    g_instance = this;
}

TformCalculator::~TformCalculator()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TformCalculator* TformCalculator::Instance()
{
    return g_instance;
}
