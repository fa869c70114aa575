// The settings that the editor's actions and dialogs share: unit-wide values, one set for the
// whole program, which a control panel publishes.
#pragma once

#include <string>

// The font of every dialog when it is installed; "MS Sans Serif" at start.
extern std::string RVA_DialogFontName;
// Whether dialogs and the small controls draw with visual styles; on at start.
extern bool RVA_UseXPThemes;
