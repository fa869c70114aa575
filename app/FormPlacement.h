// Font and placement shared by the workbench's windows when they are built.
#pragma once

class QWidget;

// Gives the window the 8-point font of the named face (mapped to a face this system has).
void SetFormFont(QWidget& form, const char* faceName);

// Moves the window, at its present size, to the centre of the primary screen's free area.
void CenterOnScreen(QWidget& form);
