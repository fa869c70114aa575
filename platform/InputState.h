// Shift states, mouse buttons and virtual-key codes of keyboard and mouse events.
#pragma once

#include <cstdint>

namespace qv {

// Shift-state bits of mouse and key events.
constexpr int ssShift = 1;
constexpr int ssAlt = 2;
constexpr int ssCtrl = 4;
constexpr int ssLeft = 8;
constexpr int ssRight = 16;
constexpr int ssMiddle = 32;
constexpr int ssDouble = 64;

// Mouse buttons.
constexpr int mbLeft = 0;
constexpr int mbRight = 1;
constexpr int mbMiddle = 2;

// Virtual-key codes.
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_SPACE = 0x20;
constexpr std::uint16_t VK_PRIOR = 0x21;
constexpr std::uint16_t VK_NEXT = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_APPS = 0x5D;
constexpr std::uint16_t VK_F3 = 0x72;
constexpr std::uint16_t VK_F10 = 0x79;

}
