// The run program of a model: declarations, initial conditions and the model body wrapped in
// the iteration loop on zorMaxIter whose first statement waits for the user interface.
#pragma once

#include "app/ModelText.h"

#include <string>

namespace RunProgram {

// The engine's language name of a language index (0-3); empty for any other index.
std::string LanguageName(int languageIndex);

// True when the model body (every line after the third section line) has no line longer than
// 2 characters: the run program then stops itself after its first iteration.
bool NeedsStopLine(const ModelText::Lines& editorLines);

// The run program of the editor lines in language `languageIndex` (0 PascalScript,
// 1 C++Script, 2 JScript, 3 BasicScript), each line followed by CR LF; empty for another
// index. The sections are the lines strictly between the section lines and the lines after
// the third; a missing section line counts as index -1. The model lines are taken unchanged.
std::string BuildRunProgramText(const ModelText::Lines& editorLines, int languageIndex);

}
