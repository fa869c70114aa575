// The screen's cursor table: program cursors (positive numbers) registered by the name of their
// picture among the program's resources, and the Qt cursor the window of a control shows for a
// cursor number.
#pragma once

#include "platform/Graphics.h"

#include <string>
#include <string_view>

class QCursor;

namespace qv {

// Registers the picture ":/cursors/<resourceName>.xpm" as cursor `number`, replacing what the
// number had; the picture's hot spot is the one its XPM header gives (else its centre). The
// picture is read when the cursor is first shown.
void LoadCursorResource(TCursor number, std::string_view resourceName);
// The resource name registered for a number; empty when none.
std::string CursorResourceName(TCursor number);

// The cursor of a number: a registered picture, else the standard cursor's Qt shape (the arrow
// for numbers that are neither, and for a picture that cannot be read).
QCursor ScreenCursor(TCursor cursor);

// The hourglass over every window of the program for the length of a scope (a long command),
// gone again however the scope ends.
class ScopedWaitCursor {
public:
    ScopedWaitCursor();
    ~ScopedWaitCursor();
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
};

}
