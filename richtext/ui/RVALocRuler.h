// The ruler's hints and tab-menu captions from the active message table.
#pragma once

class TCustomRuler;

// Sets the ruler's texts from the active language: the hints of the table borders, indent
// marks, level buttons, margins and the left, right and centre tabs, and the captions of those
// tabs' menu items. The decimal and word-bar tabs, which the tables do not name, get "-".
void ApplyRulerTexts(TCustomRuler& ruler);
