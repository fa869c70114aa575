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

namespace {

// What `Register` raises, or "" when it gives a handle.
std::string RegisterError(TfsObjectTable& table, void* object)
{
    try {
        table.Register(object, nullptr);
        return "";
    } catch (const qv::Exception& e) {
        return e.Message();
    }
}

} // namespace

// A freed object's handle stays invalid until every other handle has been given: the count runs
// on past it, starts over at 1 after the largest handle and skips the handles still in use.
TEST(fs_iinterpreter, ObjectHandlesComeBackOnlyAfterAllOthers)
{
    constexpr int last = std::numeric_limits<int>::max();
    TfsObjectTable table(last - 2);
    int a = 0, b = 0, c = 0, d = 0;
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
    // Past the largest handle the count starts over; the freed object comes back under a new one.
    EXPECT_EQ(table.Register(&c, nullptr), 1);
    EXPECT_EQ(table.Register(&a, nullptr), 2);
    EXPECT_THROW(table.Object(last - 1), qv::Exception);
    EXPECT_EQ(table.Register(&d, nullptr), 3);
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.Object(0), nullptr);
    EXPECT_THROW(table.Object(-3), qv::Exception);
}

TEST(fs_iinterpreter, ObjectHandlesSkipTheLivingAndRunOutOnlyWhenAllLive)
{
    TfsObjectTable table(0, 3);
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    EXPECT_EQ(table.Register(&a, nullptr), 1);
    EXPECT_EQ(table.Register(&b, nullptr), 2);
    EXPECT_EQ(table.Register(&c, nullptr), 3);
    EXPECT_EQ(RegisterError(table, &d), "Out of object references");
    EXPECT_EQ(table.Count(), 3u);
    table.Unregister(&b);
    EXPECT_EQ(table.Register(&d, nullptr), 2) << "the one free handle, past the living 3 and 1";
    table.Unregister(&a);
    table.Unregister(&c);
    EXPECT_EQ(table.Register(&e, nullptr), 3) << "the next free handle after the last one given";
    EXPECT_EQ(table.Register(&a, nullptr), 1);
    EXPECT_EQ(table.Object(2), &d);
    EXPECT_EQ(table.Object(3), &e);
    EXPECT_EQ(table.Object(1), &a);
    EXPECT_EQ(table.Count(), 3u);
}
