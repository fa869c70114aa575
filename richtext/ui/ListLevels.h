// The levels of the tool bar's two lists, which the Bullets and Numbering buttons look for in the
// style sheet and add when it has none with equal levels.
#pragma once

class TRVListLevelCollection;

// Nine bullet levels, 24 + 48 x i pixels in, the marker 48 x i in, 12 points, the characters
// Symbol 0xB7, Courier New "o" and Wingdings 0xA7 in turn.
void FillBulletLevels(TRVListLevelCollection& levels);

// Nine decimal levels indented as the bullets, 10 points, each showing only its own counter
// followed by a full stop.
void FillNumberingLevels(TRVListLevelCollection& levels);
