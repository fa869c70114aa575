// The script object's program text, language and include path.
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fs;

TEST(fs_iinterpreter, NewScriptAndItsProgramText)
{
    TfsScript script;
    EXPECT_EQ(script.SyntaxType, "PascalScript");
    std::vector<std::string> folders(script.UnitSearchPaths.begin(), script.UnitSearchPaths.end());
    EXPECT_EQ(folders, std::vector<std::string>{""}); // the current folder
    EXPECT_EQ(script.ParentScript, nullptr);
    EXPECT_EQ(script.ProgramText(), "");

    // Whichever list type holds the lines.
    auto add = [](auto& lines, const std::string& line) {
        if constexpr (requires { lines.Add(line); })
            lines.Add(line);
        else
            lines.push_back(line);
    };
    for (const char* line : {"begin", "end.", ""})
        add(script.Lines, line);
    EXPECT_EQ(script.ProgramText(), "begin\r\nend.\r\n\r\n"); // every line ends with CR LF, the last too
}
