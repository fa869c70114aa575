// The script object's program text, language and include path.
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

using namespace fs;

TEST(fs_iinterpreter, NewScriptAndItsProgramText)
{
    TfsScript script;
    EXPECT_EQ(script.SyntaxType, "PascalScript");
    ASSERT_EQ(script.UnitSearchPaths.Count(), 1);
    EXPECT_EQ(script.UnitSearchPaths[0], ""); // the current folder
    EXPECT_EQ(script.ParentScript, nullptr);
    EXPECT_EQ(script.ProgramText(), "");

    script.Lines.SetText("begin\nend.");
    EXPECT_EQ(script.ProgramText(), "begin\r\nend.\r\n"); // every line ends with CR LF, the last too
    script.Lines.Add("");
    EXPECT_EQ(script.ProgramText(), "begin\r\nend.\r\n\r\n");
}
