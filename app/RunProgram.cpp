// The run program of a model in each script language.
#include "app/RunProgram.h"

#include <algorithm>

namespace RunProgram {

namespace {

constexpr const char* kMaxIter = "2147483647";

struct Sections {
    ModelText::Lines declarations;
    ModelText::Lines initial;
    ModelText::Lines body;
};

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
    CopyRange(lines, s3 + 1, int(lines.size()), sections.body);
    return sections;
}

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

bool NeedsStopLine(const ModelText::Lines& editorLines)
{
    for (const std::string& line : SplitSections(editorLines).body)
        if (line.size() > 2)
            return false;
    return true;
}

std::string BuildRunProgramText(const ModelText::Lines& editorLines, int languageIndex)
{
    if (languageIndex < 0 || languageIndex > 3)
        return {};
    const Sections sections = SplitSections(editorLines);
    const bool stopLine = NeedsStopLine(editorLines);
    const std::string max = kMaxIter;
    ModelText::Lines out;
    Append(out, sections.declarations);
    switch (languageIndex) {
    case 0:
        out.push_back("begin");
        Append(out, sections.initial);
        out.push_back("zorMaxIter:=-" + max + ";");
        out.push_back("while zorMaxIter<=" + max + " do");
        out.push_back("begin");
        out.push_back("ModelWait();");
        Append(out, sections.body);
        if (stopLine)
            out.push_back("Stop();");
        out.push_back("Inc(zorMaxIter);");
        out.push_back("end;");
        out.push_back("end.");
        break;
    case 1:
        out.push_back("{");
        Append(out, sections.initial);
        out.push_back("zorMaxIter=-" + max + ";");
        out.push_back("while (zorMaxIter<=" + max + ")");
        out.push_back("{");
        out.push_back("ModelWait();");
        Append(out, sections.body);
        if (stopLine)
            out.push_back("Stop();");
        out.push_back("zorMaxIter++;");
        out.push_back("}");
        out.push_back("}");
        break;
    case 2:
        Append(out, sections.initial);
        out.push_back("zorMaxIter=-" + max + ";");
        out.push_back("while (zorMaxIter<=" + max + ")");
        out.push_back("{");
        out.push_back("ModelWait();");
        Append(out, sections.body);
        if (stopLine)
            out.push_back("Stop();");
        out.push_back("Inc(zorMaxIter);");
        out.push_back("}");
        break;
    case 3:
        Append(out, sections.initial);
        out.push_back("zorMaxIter=-" + max);
        out.push_back("while (zorMaxIter<=" + max + ")");
        out.push_back("ModelWait()");
        Append(out, sections.body);
        if (stopLine)
            out.push_back("Stop()");
        out.push_back("Inc(zorMaxIter)");
        out.push_back("wend");
        break;
    }
    return ModelText::JoinLines(out);
}

}
