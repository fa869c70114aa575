// The settings that the editor's actions and dialogs share: unit-wide values, one set for the
// whole program, which a control panel publishes.
#pragma once

#include <string>

namespace qv {
class TColorDialog;
}

// The font of every dialog when it is installed; "MS Sans Serif" at start.
extern std::string RVA_DialogFontName;
// Whether dialogs and the small controls draw with visual styles; on at start.
extern bool RVA_UseXPThemes;
// The colour dialog that the colour actions and dialogs use for "More Colors"; not owned,
// nullptr (at start) when they make a temporary one.
extern qv::TColorDialog* RVA_ColorDialog;
