// Changing and detecting the letter case of text in the editor's selection, one character for
// one character, so that texts keep their length and the selection its place.
#pragma once

#include <string>
#include <string_view>

class TCustomZozaRizaEdit;

// The case modes: lower, upper, title (the first letter or digit of each word upper, the rest
// lower).
enum TRVCharCase : int { rvccLowerCase = 0, rvccUpperCase = 1, rvccTitleCase = 2 };

// The text in the mode, character by character: a character whose other case is not a single
// UTF-16 unit (German sharp s, surrogate pairs) stays as it is. Title case starts a word at the
// start of the text unless the last character of preceding is a letter or digit.
std::u16string ConvertTextCase(std::u16string_view preceding, std::u16string_view text, TRVCharCase mode);
// 8-bit text of a code page in the mode: as the UTF-16 form, keeping every character whose
// converted form the code page cannot hold in the same number of bytes.
std::string ConvertTextCaseA(std::u16string_view preceding, std::string_view text, unsigned codePage, TRVCharCase mode);
// Clears noLower at the first lower-case letter and noUpper at the first upper-case letter of
// the text (others are left); returns noLower || noUpper.
bool CheckTextCase(std::u16string_view text, bool& noLower, bool& noUpper);

// Whether the selection of the editor holding the caret has no lower-case (noLower) and no
// upper-case (noUpper) letter; both true without letters or without a selection.
void DetectSelectionCase(TCustomZozaRizaEdit& editor, bool& noLower, bool& noUpper);
// Converts the text items of the selection of the editor holding the caret, as one undoable
// step; other items keep their content and the selection stays as it was. Title case takes the
// text before the selection in its paragraph into account.
void ChangeSelectionCase(TCustomZozaRizaEdit& editor, TRVCharCase mode);
