// The characters a model can hold: those of the ANSI code page its file and its scripts use.
#pragma once

#include <functional>

class QLineEdit;
class QString;

// The part of `text` that the model's code page (the ANSI code page) holds, in its order; the
// other characters (a pair of surrogates counts as one) are appended to `refused`.
QString KeptInModelCodePage(const QString& text, QString& refused);

// Keeps the characters the model's code page lacks out of a line edit whose text goes to a
// model. A key or an input method's text puts in the characters the code page holds; one that
// holds none changes nothing, not even the selection. A paste, a drop or a middle click leaves
// the others out too. Each time, `refused` hears what was left out (after a beep). The filter
// belongs to the edit and dies with it.
void KeepToModelCodePage(QLineEdit& edit, std::function<void(const QString& refused)> refused);

// Tells the user, as the model editor does, that characters were left out: the main window's
// notice under the caret. Nothing when there is no main window.
void ReportRefusedToModel(const QString& refused);
