// The sectioned model text: its three section lines, the check text per script language, the
// mapping of a compile error to the editor caret, and the key protection of the section lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ModelText {

// Lines of 8-bit (Windows-1250) text, without line breaks.
using Lines = std::vector<std::string>;

constexpr int kSectionCount = 3;
constexpr int kLanguageCount = 4;

// The section line `which` (0 declarations, 1 initial conditions, 2 model body) as 8-bit text of
// 57 characters. `which` outside 0-2 gives an empty text.
const std::string& SectionLine(int which);

// The 0-based index of the first line that equals section line `which` exactly; -1 when none does.
int FindSectionLine(const Lines& lines, int which);

// 1-based line numbers of the three section lines; 0 for a missing one (index -1 plus 1).
struct SectionNumbers {
    int s1 = 0;
    int s2 = 0;
    int s3 = 0;
    bool IsSectionLine(int line) const { return line == s1 || line == s2 || line == s3; }
};
SectionNumbers FindSections(const Lines& lines);

// The seven lines of a new model: an empty line before and after each section line.
Lines NewModelSkeleton();

// The lines of a text split at CR LF, CR or LF; a final line break ends the last line without
// adding an empty one, so "" gives no line.
Lines SplitLines(std::string_view text);
// The lines joined into one text, each followed by CR LF.
std::string JoinLines(const Lines& lines);
// `text` with the first occurrence of `what` replaced by `with`; unchanged when absent.
std::string ReplaceFirst(std::string text, std::string_view what, std::string_view with);

// The text that checks a model's syntax in language `languageIndex` (0 PascalScript,
// 1 C++Script, 2 JScript, 3 BasicScript): the lines from the first section line on (a missing
// first section line gives an empty line followed by the whole text), the section lines turned
// into comments or block brackets of the language, each line followed by CR LF. Line n of it
// lies on editor line (index of the first section line) + n. Any other index turns no section
// line and appends nothing.
std::string BuildCheckText(const Lines& editorLines, int languageIndex);

// Where a compile error of the check text puts the editor caret. `errorColumn` and `errorLine`
// are counted from 1 (both 0 for an error without position); the result is 1-based and may lie
// outside the text, which the editor clamps.
struct CaretPosition {
    int line;
    int column;
};
CaretPosition ErrorCaret(int firstSectionIndex, int errorColumn, int errorLine);

// The keys that the protection rules tell apart.
enum class EditorKey { Backspace, Delete, Enter, Other };

// Whether the key-down of `key` must be discarded before the editor handles it, with the caret
// at (caretLine, caretColumn), both counted from 1. `lineAboveEmpty` tells whether the line above
// the caret is empty (true on the first line); `selectionHoldsSectionLine` whether the selected
// text contains the text of a section line.
bool KeyDownBlocked(const SectionNumbers& sections, int caretLine, int caretColumn, EditorKey key, bool lineAboveEmpty,
    bool selectionHoldsSectionLine);

// Whether a typed character must be discarded: one of code 32 or above on a section line (the
// Delete key's 127 is a key, not a character typed).
bool KeyPressBlocked(const SectionNumbers& sections, int caretLine, unsigned charCode);

// True when `selectedText` (8-bit) contains the text of any of the three section lines.
bool SelectionHoldsSectionLine(std::string_view selectedText);

}
