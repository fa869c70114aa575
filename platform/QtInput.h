// Keyboard and mouse input of Qt events in the class library's terms: shift states, mouse buttons
// and virtual-key codes.
#pragma once

#include "platform/InputState.h"

#include <QKeyEvent>

#include <cstdint>

namespace qv {

// The shift state of modifiers and held mouse buttons (ssShift ... ssMiddle).
inline int ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton)
{
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// mbLeft, mbRight or mbMiddle.
inline int MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

// The Windows virtual-key code of a Qt key; 0 for keys without one.
inline std::uint16_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return std::uint16_t((modifiers & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::uint16_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return std::uint16_t(112 + (key - Qt::Key_F1));
    struct Pair {
        int Qt;
        std::uint16_t Vk;
    };
    static constexpr Pair map[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9}, {Qt::Key_Backtab, 9}, {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16}, {Qt::Key_Control, 17}, {Qt::Key_Alt, 18}, {Qt::Key_Pause, 19}, {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
        {Qt::Key_Home, 36}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46}, {Qt::Key_Help, 47}, {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},
        {Qt::Key_Minus, 109}, {Qt::Key_Slash, 111}, {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    };
    for (const Pair& p : map)
        if (p.Qt == key)
            return p.Vk;
    return 0;
}

inline std::uint16_t VirtualKeyOf(const QKeyEvent& e) { return VirtualKeyOf(e.key(), e.modifiers()); }

}
