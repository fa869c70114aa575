// The script object's program text, language and include path; the table of object handles.
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <limits>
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

// A handle is never given twice: a freed object's handle stays invalid, and once every handle
// has been given a new object is refused rather than handed an old one.
TEST(fs_iinterpreter, ObjectHandlesAreNeverGivenTwice)
{
    constexpr int last = std::numeric_limits<int>::max();
    TfsObjectTable table(last - 2);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(table.Register(&a, nullptr), last - 1);
    EXPECT_EQ(table.Register(&b, nullptr), last);
    EXPECT_EQ(table.Register(&a, nullptr), last - 1);
    EXPECT_EQ(table.Count(), 2u);
    table.Unregister(&a);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Object(last), &b);
    try {
        table.Object(last - 1);
        ADD_FAILURE() << "a freed object's handle still resolves";
    } catch (const qv::Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid object reference: " + std::to_string(last - 1));
    }
    // Neither a new object nor the freed one comes back under a used handle.
    for (void* object : {static_cast<void*>(&c), static_cast<void*>(&a)}) {
        try {
            table.Register(object, nullptr);
            ADD_FAILURE() << "a handle was given past the last one";
        } catch (const qv::Exception& e) {
            EXPECT_EQ(e.Message(), "Out of object references");
        }
    }
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Object(0), nullptr);
    EXPECT_THROW(table.Object(-3), qv::Exception);
}
