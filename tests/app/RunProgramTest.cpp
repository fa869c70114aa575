/*
 * Checks how a model's marked sections become one runnable script text. A helper assembles a model
 * from three lists of lines, and the tests compare the generated program with the exact expected
 * text for language indexes 0 to 3. They also cover the automatic stop line, unsupported indexes
 * and models lacking a section line. The tests share no state, so their order does not matter.
 */
#include "app/RunProgram.h"

#include <gtest/gtest.h>

namespace {

using ModelText::Lines;
using ModelText::SectionLine;

// Puts a line ahead of the first section line; since no expected program contains "before", each
// exact comparison also proves that such text is dropped.
Lines Model(const Lines& declarations, const Lines& initial, const Lines& body)
{
    Lines lines {"before"};
    lines.push_back(SectionLine(0));
    lines.insert(lines.end(), declarations.begin(), declarations.end());
    lines.push_back(SectionLine(1));
    lines.insert(lines.end(), initial.begin(), initial.end());
    lines.push_back(SectionLine(2));
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

TEST(RunProgram, EachLanguageWrapsTheSectionsInTheIterationLoop)
{
    const Lines model = Model({"D1", "D2"}, {"I1"}, {"B1 body", "B2"});
    struct Case {
        int language;
        Lines expected;
    };
    // ModelWait comes first in the loop, ahead of the body, and the counter step comes last.
    // Languages 2 and 3 have no outer block around the program, and 3 also ends its statements
    // without semicolons.
    const Case cases[] = {
        {0, {"D1", "D2", "begin", "I1", "zorMaxIter:=-2147483647;", "while zorMaxIter<=2147483647 do", "begin",
                "ModelWait();", "B1 body", "B2", "Inc(zorMaxIter);", "end;", "end."}},
        {1, {"D1", "D2", "{", "I1", "zorMaxIter=-2147483647;", "while (zorMaxIter<=2147483647)", "{", "ModelWait();",
                "B1 body", "B2", "zorMaxIter++;", "}", "}"}},
        {2, {"D1", "D2", "I1", "zorMaxIter=-2147483647;", "while (zorMaxIter<=2147483647)", "{", "ModelWait();",
                "B1 body", "B2", "Inc(zorMaxIter);", "}"}},
        {3, {"D1", "D2", "I1", "zorMaxIter=-2147483647", "while (zorMaxIter<=2147483647)", "ModelWait()", "B1 body",
                "B2", "Inc(zorMaxIter)", "wend"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(RunProgram::BuildRunProgramText(model, c.language), ModelText::JoinLines(c.expected));
    }
    // An index outside 0 to 3 yields empty text.
    EXPECT_EQ(RunProgram::BuildRunProgramText(model, 4), "");
    EXPECT_EQ(RunProgram::BuildRunProgramText(model, -1), "");
}

TEST(RunProgram, StopLineOnlyWhenNoBodyLineIsLongerThanTwoCharacters)
{
    struct Case {
        Lines body;
        bool stop;
    };
    // One longer line is enough to suppress the stop: "ab" has two characters and counts as short,
    // "abc" has three and does not. The length includes blanks, as in " ;".
    const Case cases[] = {
        {{}, true},
        {{"", "ab", " ;"}, true},
        {{"x:=1;"}, false},
        {{"ab", "abc"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.size());
        const Lines model = Model({}, {}, c.body);
        EXPECT_EQ(RunProgram::NeedsStopLine(model), c.stop);
        for (int language = 0; language < 4; ++language) {
            std::string text = RunProgram::BuildRunProgramText(model, language);
            // The line breaks on both sides make the search match a whole line, not a call inside
            // another one.
            EXPECT_EQ(text.find(language == 3 ? "\r\nStop()\r\n" : "\r\nStop();\r\n") != std::string::npos, c.stop) << language;
        }
    }
    // The line stands after the body and before the counter's increment.
    EXPECT_EQ(RunProgram::BuildRunProgramText(Model({}, {}, {"ab"}), 1),
        "{\r\nzorMaxIter=-2147483647;\r\nwhile (zorMaxIter<=2147483647)\r\n{\r\nModelWait();\r\nab\r\nStop();\r\n"
        "zorMaxIter++;\r\n}\r\n}\r\n");
}

TEST(RunProgram, MissingSectionLineCountsAsIndexMinusOne)
{
    // Without the third section line every line is model body, section lines included (the
    // program then fails to compile instead of silently losing lines).
    Lines lines {SectionLine(0), "var a: Integer;", SectionLine(1), "a := 1;"};
    EXPECT_EQ(RunProgram::BuildRunProgramText(lines, 0),
        "var a: Integer;\r\nbegin\r\nzorMaxIter:=-2147483647;\r\nwhile zorMaxIter<=2147483647 do\r\nbegin\r\n"
        "ModelWait();\r\n" + SectionLine(0) + "\r\nvar a: Integer;\r\n" + SectionLine(1) + "\r\na := 1;\r\n"
        "Inc(zorMaxIter);\r\nend;\r\nend.\r\n");
    // Without the first one the declarations are every line before the second.
    Lines noFirst {"x", SectionLine(1), "i", SectionLine(2), "b"};
    // The body "b" is a single character, so the stop line is added here too.
    EXPECT_EQ(RunProgram::BuildRunProgramText(noFirst, 2),
        "x\r\ni\r\nzorMaxIter=-2147483647;\r\nwhile (zorMaxIter<=2147483647)\r\n{\r\nModelWait();\r\nb\r\n"
        "Stop();\r\nInc(zorMaxIter);\r\n}\r\n");
    EXPECT_EQ(RunProgram::LanguageName(2), "JScript");
    EXPECT_EQ(RunProgram::LanguageName(7), "");
}

}
