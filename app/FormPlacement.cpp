// Font, placement and showing shared by the workbench's windows.
#include "app/FormPlacement.h"

#include "platform/Graphics.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Prepares Qt windows: font, control widths, position and modal showing, each function usable
// alone.
void SetFormFont(QWidget& form, const char* faceName)
{
    QFont font(QString::fromStdString(qv::MapFaceName(faceName)));
    font.setPointSize(8);
    form.setFont(font);
}

void SetDesignWidth(QWidget& control, int width)
{
    control.setMinimumWidth(width);
    // Under the Fixed policy a layout uses the size hint, raised to the minimum: hint 60 with
    // width 80 gives 80.
    control.setSizePolicy(QSizePolicy::Fixed, control.sizePolicy().verticalPolicy());
}

void CenterOnScreen(QWidget& form)
{
    // Without a screen the form stays put.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - QPoint(form.width() / 2, form.height() / 2));
}

int ShowModalWithoutWaiting(QDialog& dialog)
{
    // Set before show(), as Qt ignores a modality change on a visible window.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    return 0;
}
