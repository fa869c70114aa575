// The parameters window: the model's variables with their values.
#include "app/unitParameters.h"

#include "platform/Graphics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

TformParameters* g_instance = nullptr;

}

TformParameters::TformParameters(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formParameters");
    setWindowTitle(QString::fromUtf8(" Parametry modelu"));
    setModal(true);
    QFont font(QString::fromStdString(qv::MapFaceName("MS Sans Serif")));
    font.setPointSize(8);
    setFont(font);
    resize(307, 331);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    g_instance = this;
}

TformParameters::~TformParameters()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TformParameters* TformParameters::Instance()
{
    return g_instance;
}
