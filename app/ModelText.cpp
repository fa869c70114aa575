// The sectioned model text.
#include "app/ModelText.h"

#include "platform/CharType.h"
#include "platform/CodePage.h"

namespace ModelText {

namespace {

// Kept as UTF-8 here and converted by SectionLine before use. The order is that of the index
// `which`, on which FindSections and the columns of kCheckForms rely.
const char* const kSectionLinesUtf8[kSectionCount] = {
    "--Proměnné, konstanty, funkce----------------------------",
    "--Počáteční podmínky-------------------------------------",
    "--Model--------------------------------------------------",
};

// ORDER: one row per language index of the language combo.
struct CheckForm {
    // Entry `which` takes the place of section line `which` in the check text. One line replaces
    // one line, which keeps the line numbers of compile errors in step with the editor.
    const char* sections[kSectionCount];
    const char* lastLine; // nullptr: none
};
// In the first two rows the second section line opens the block that lastLine closes, so those two
// texts belong together. The other two rows turn all three section lines into comments and need no
// closing line.
const CheckForm kCheckForms[kLanguageCount] = {
    {{"//", "begin", "//"}, "end."},
    {{"//", "{", "//"}, "}"},
    {{"//", "//", "//"}, nullptr},
    {{"'", "'", "'"}, nullptr},
};

// Gives SectionLine something that outlives the call to return by reference when its index is out
// of range.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

}

const std::string& SectionLine(int which)
{
    // Converted once: the section lines are system texts that enter 8-bit model text.
    static const std::string lines[kSectionCount] = {
        qv::Utf8ToCodePage(kSectionLinesUtf8[0], 1250),
        qv::Utf8ToCodePage(kSectionLinesUtf8[1], 1250),
        qv::Utf8ToCodePage(kSectionLinesUtf8[2], 1250),
    };
    // Checked before the array is touched; the callers get an empty text rather than an error.
    if (which < 0 || which >= kSectionCount)
        return EmptyText();
    return lines[which];
}

// Compares whole lines byte by byte, so a section line with an added space or a changed dash no
// longer counts. `which` must be 0-2, since any other value compares the lines with an empty text.
int FindSectionLine(const Lines& lines, int which)
{
    const std::string& section = SectionLine(which);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == section)
            return static_cast<int>(i);
    }
    return -1;
}

SectionNumbers FindSections(const Lines& lines)
{
    SectionNumbers numbers;
    // For the lines of NewModelSkeleton the indexes 1, 3 and 5 become the line numbers 2, 4 and 6.
    // A missing section gives 0, which no caret line counted from 1 can equal.
    numbers.s1 = FindSectionLine(lines, 0) + 1;
    numbers.s2 = FindSectionLine(lines, 1) + 1;
    numbers.s3 = FindSectionLine(lines, 2) + 1;
    return numbers;
}

Lines NewModelSkeleton()
{
    return {"", SectionLine(0), "", SectionLine(1), "", SectionLine(2), ""};
}

Lines SplitLines(std::string_view text)
{
    Lines lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF counts as one break: the LF is skipped here, so \"a\\r\\nb\" gives \"a\" and
            // \"b\" without an empty line between them. Two LFs in a row do give an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Only a last line without a break is still open here. After a final break `start` equals the
    // size and nothing is added.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string ReplaceFirst(std::string text, std::string_view what, std::string_view with)
{
    // An empty `what` would be found at position 0, and `with` would be inserted at the front.
    if (what.empty())
        return text;
    size_t found = text.find(what);
    if (found != std::string::npos)
        text.replace(found, what.size(), with);
    return text;
}

// For a new model in language 0 the editor's first, empty line is dropped and the result is
// \"//\", \"\", \"begin\", \"\", \"//\", \"\", \"end.\".
std::string BuildCheckText(const Lines& editorLines, int languageIndex)
{
    int first = FindSectionLine(editorLines, 0);
    Lines lines;
    if (first < 0)
        lines.emplace_back();
    lines.insert(lines.end(), editorLines.begin() + (first < 0 ? 0 : first), editorLines.end());
    std::string text = JoinLines(lines);
    if (languageIndex < 0 || languageIndex >= kLanguageCount)
        return text;

    const CheckForm& form = kCheckForms[languageIndex];
    // Works on the joined text, so the first place where a section line's text occurs is replaced,
    // even within a longer line. Splitting and joining again leaves each line ended by CR LF.
    for (int which = 0; which < kSectionCount; ++which)
        text = JoinLines(SplitLines(ReplaceFirst(std::move(text), SectionLine(which), form.sections[which])));
    if (form.lastLine) {
        Lines result = SplitLines(text);
        // Appended after all the model's lines, so it shifts none of the lines that an error
        // position may refer to.
        result.emplace_back(form.lastLine);
        text = JoinLines(result);
    }
    return text;
}

CaretPosition ErrorCaret(int firstSectionIndex, int errorColumn, int errorLine)
{
    return {firstSectionIndex + errorLine, errorColumn};
}

bool KeyDownBlocked(const SectionNumbers& sections, int caretLine, int caretColumn, EditorKey key, bool lineAboveEmpty,
    bool selectionHoldsSectionLine)
{
    bool onSection = sections.IsSectionLine(caretLine);
    // Other keys inside a section line still meet the selection rule below (Tab, for one,
    // would indent every selected line).
    if (onSection && caretColumn > 1 && (key == EditorKey::Backspace || key == EditorKey::Delete || key == EditorKey::Enter))
        return true;
    // Delete at column 1 would remove the section line's first character. Enter at column 1 is let
    // through, as it only pushes the whole section line down.
    if (onSection && caretColumn == 1 && key == EditorKey::Delete)
        return true;
    if (caretColumn == 1 && key == EditorKey::Backspace) {
        // Backspace at column 1 joins the line to the one above. If that one is empty the section
        // line merely moves up unchanged; otherwise its text would be appended to other text.
        if (onSection && !lineAboveEmpty)
            return true;
        if (caretLine == sections.s1 + 1 || caretLine == sections.s2 + 1 || caretLine == sections.s3 + 1)
            return true;
    }
    return selectionHoldsSectionLine;
}

// Handles typed text only; Backspace and Enter arrive as control characters, pass here and are
// decided by KeyDownBlocked.
bool KeyPressBlocked(const SectionNumbers& sections, int caretLine, unsigned charCode)
{
    return !qv::IsControlChar(charCode) && sections.IsSectionLine(caretLine);
}

bool SelectionHoldsSectionLine(std::string_view selectedText)
{
    for (int which = 0; which < kSectionCount; ++which) {
        // The section line's complete text must lie within the selection; a selected piece of it
        // does not count.
        if (selectedText.find(SectionLine(which)) != std::string_view::npos)
            return true;
    }
    return false;
}

}
