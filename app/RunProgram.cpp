// The run program of a model in each script language.
#include "app/RunProgram.h"

#include <algorithm>

namespace RunProgram {

namespace {

// The largest signed 32-bit number, kept as text because it is only pasted into the generated
// lines, once behind a minus sign as the start and once as the limit of the loop.
constexpr const char* kMaxIter = "2147483647";

struct Sections {
    ModelText::Lines declarations;
    ModelText::Lines initial;
    ModelText::Lines body;
};

// Copies the half-open range from `from` up to but not including `to`. Both ends are clamped to
// the existing lines, and a range that is empty or reversed copies nothing.
void CopyRange(const ModelText::Lines& lines, int from, int to, ModelText::Lines& out)
{
    for (int i = std::max(from, 0); i < to && i < int(lines.size()); ++i)
        out.push_back(lines[size_t(i)]);
}

Sections SplitSections(const ModelText::Lines& lines)
{
    int s1 = ModelText::FindSectionLine(lines, 0);
    int s2 = ModelText::FindSectionLine(lines, 1);
    int s3 = ModelText::FindSectionLine(lines, 2);
    // A missing section line has the index -1 and takes part in the arithmetic as such: the
    // sections around it are cut as from a line before the first.
    Sections sections;
    CopyRange(lines, s1 + 1, s2, sections.declarations);
    CopyRange(lines, s2 + 1, s3, sections.initial);
    // Without a third section line the body starts at index -1 + 1 = 0 and takes in the whole
    // text, while the initial conditions above come out empty.
    CopyRange(lines, s3 + 1, int(lines.size()), sections.body);
    return sections;
}

// How each script language spells the run loop; a null pointer leaves that line out.
struct LoopSyntax {
    const char* programOpen;
    // Ends in the minus sign, so the caller appends the bare number.
    const char* assignStart;   // the counter is set to -max
    const char* whileStart;    // followed by max
    const char* whileEnd;
    const char* loopOpen;
    // Appended to the lines that BuildRunProgramText composes itself; empty where the language
    // ends a statement with the line.
    const char* statementEnd;
    // Written out as it stands, so it carries its own terminator, as do the closing lines.
    const char* increment;
    const char* loopClose;
    const char* programClose;
};

// The rows follow the language index, in the same order as LanguageName. A null loopOpen goes with
// a loop that needs only a closing word, as in the last row with \"wend\".
constexpr LoopSyntax kLoopSyntax[] = {
    {"begin", "zorMaxIter:=-", "while zorMaxIter<=", " do", "begin", ";", "Inc(zorMaxIter);",
     "end;", "end."},
    {"{", "zorMaxIter=-", "while (zorMaxIter<=", ")", "{", ";", "zorMaxIter++;", "}", "}"},
    {nullptr, "zorMaxIter=-", "while (zorMaxIter<=", ")", "{", ";", "Inc(zorMaxIter);", "}",
     nullptr},
    {nullptr, "zorMaxIter=-", "while (zorMaxIter<=", ")", nullptr, "", "Inc(zorMaxIter)", "wend",
     nullptr},
};

void Append(ModelText::Lines& out, const ModelText::Lines& lines)
{
    out.insert(out.end(), lines.begin(), lines.end());
}

}

std::string LanguageName(int languageIndex)
{
    switch (languageIndex) {
    case 0: return "PascalScript";
    case 1: return "C++Script";
    case 2: return "JScript";
    case 3: return "BasicScript";
    default: return {};
    }
}

// Goes by length alone: a body of empty lines or a lone \"//\" counts as empty, while a line of
// three spaces already counts as content.
bool NeedsStopLine(const ModelText::Lines& editorLines)
{
    for (const std::string& line : SplitSections(editorLines).body)
        if (line.size() > 2)
            return false;
    return true;
}

// A new model in language 0 gives \"\", \"begin\", \"\", the assignment, the while line,
// \"begin\", \"ModelWait();\", \"\", \"Stop();\", \"Inc(zorMaxIter);\", \"end;\" and \"end.\".
std::string BuildRunProgramText(const ModelText::Lines& editorLines, int languageIndex)
{
    // Must match the number of rows in kLoopSyntax, which is indexed without a further check.
    if (languageIndex < 0 || languageIndex > 3)
        return {};
    const Sections sections = SplitSections(editorLines);
    const bool stopLine = NeedsStopLine(editorLines);
    const LoopSyntax& syntax = kLoopSyntax[languageIndex];
    const std::string max = kMaxIter;
    const std::string end = syntax.statementEnd;
    ModelText::Lines out;
    Append(out, sections.declarations);
    // The declarations have to stand before the program block opens, and the initial conditions
    // inside it but before the loop, so that they run once.
    if (syntax.programOpen)
        out.push_back(syntax.programOpen);
    Append(out, sections.initial);
    // Comes after the initial conditions, so a value they give to zorMaxIter does not change where
    // the loop starts.
    out.push_back(std::string(syntax.assignStart) + max + end);
    out.push_back(std::string(syntax.whileStart) + max + syntax.whileEnd);
    if (syntax.loopOpen)
        out.push_back(syntax.loopOpen);
    // Stands ahead of the model's lines, so it runs in each pass, even when the body is empty.
    out.push_back("ModelWait()" + end);
    Append(out, sections.body);
    // Placed behind the body, so the body's short lines still run once before the program stops.
    if (stopLine)
        out.push_back("Stop()" + end);
    out.push_back(syntax.increment);
    out.push_back(syntax.loopClose);
    if (syntax.programClose)
        out.push_back(syntax.programClose);
    return ModelText::JoinLines(out);
}

}
