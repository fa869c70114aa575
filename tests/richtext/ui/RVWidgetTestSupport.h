// Helpers of the widget tests: typing, keys and pixels of a widget's picture.
#pragma once

#include "platform/QtConvert.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Sends one key press (and its release) to the widget, as the keyboard would.
inline void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Types every character of the text into the widget.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (QChar ch : text) {
        const int key = ch == '\r' ? int(Qt::Key_Return) : ch == '\b' ? int(Qt::Key_Backspace) : int(ch.toUpper().unicode());
        PressKey(widget, key, Qt::NoModifier, QString(ch));
    }
}

// The widget as it paints itself.
inline QImage Picture(QWidget* widget)
{
    return widget->grab().toImage();
}

inline qv::TColor PixelAt(const QImage& image, int x, int y)
{
    return qv::FromQRgb(image.pixel(x, y));
}

inline qv::TColor Rgb(qv::TColor color)
{
    return qv::ColorToRGB(color);
}
