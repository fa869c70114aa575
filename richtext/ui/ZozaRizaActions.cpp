// The shared settings of the editor's actions and dialogs, with their start values.
#include "richtext/ui/ZozaRizaActions.h"

std::string RVA_DialogFontName = "MS Sans Serif";
bool RVA_UseXPThemes = true;
qv::TColorDialog* RVA_ColorDialog = nullptr;
