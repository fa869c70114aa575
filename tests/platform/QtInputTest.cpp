// The one table from Qt keys to the platform's virtual-key codes.
#include "platform/QtInput.h"

#include <gtest/gtest.h>

TEST(QtInput, QtKeysMapToVirtualKeyCodes)
{
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint16_t vk;
    };
    const Row rows[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_7, Qt::KeypadModifier, 103},
        {Qt::Key_F24, Qt::NoModifier, 135},
        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Backspace, Qt::NoModifier, 8},
        {Qt::Key_Delete, Qt::NoModifier, 46},
        {Qt::Key_Left, Qt::NoModifier, 37},
        {Qt::Key_PageDown, Qt::NoModifier, 34},
        {Qt::Key_Menu, Qt::NoModifier, 93},
        {Qt::Key_Print, Qt::NoModifier, 44},
        // The main block's punctuation keys and their keypad twins.
        {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Plus, Qt::NoModifier, 187},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Period, Qt::NoModifier, 190},
        {Qt::Key_Period, Qt::KeypadModifier, 110},
        {Qt::Key_Slash, Qt::NoModifier, 191},
        {Qt::Key_BracketLeft, Qt::NoModifier, 219},
        {Qt::Key_Apostrophe, Qt::NoModifier, 222},
        // A shifted digit names its key; an exclamation mark is no Page Up.
        {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
        {Qt::Key_Asterisk, Qt::ShiftModifier, '8'},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        // A national letter has no code of its own.
        {Qt::Key_Eacute, Qt::NoModifier, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(qv::VirtualKeyOf(row.key, row.modifiers), row.vk) << std::hex << row.key;
}
