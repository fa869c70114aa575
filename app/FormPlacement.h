// Font, placement and showing shared by the workbench's windows.
#pragma once

class QDialog;
class QWidget;

// Gives the window the 8-point font of the named face (mapped to a face this system has).
void SetFormFont(QWidget& form, const char* faceName);

// Moves the window, at its present size, to the centre of the primary screen's free area.
void CenterOnScreen(QWidget& form);

// Gives a control the width in pixels that the window's design sets, or, when its text needs
// more in the fonts of this platform, the width its text needs (its size hint, which follows its
// font).
void SetDesignWidth(QWidget& control, int width);

// Shows the dialog modal to the user's input in the program's other windows, active, and returns
// at once (0) without running a loop of its own: the caller, a running model's wait step among
// those beneath it, goes on while the dialog is open.
int ShowModalWithoutWaiting(QDialog& dialog);
