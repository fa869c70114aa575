// The script object: compile, run, nested runs, stop, evaluation, variable access and the
// symbol table.
#include "tests/script/ScriptHost.h"

#include "platform/Locale.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

using test::ScriptHost;

TEST(Interpreter, RunsPascalProgram)
{
    ScriptHost host;
    EXPECT_EQ(host.Run("PascalScript", "var i, s: Integer;\nbegin\n  s := 0;\n  for i := 1 to 4 do s := s + i;\n  Print(s);\nend."), "10\n");
}

}
}
