// Expressions and designators: short-circuit choice, the assignment shortcut, writability,
// with blocks, recursion and deferred paths.
#include "tests/script/ScriptHost.h"

#include "script/fs_iexpression.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

using test::ScriptHost;

// The counter weighs each function, so the printed sum tells which operands ran. T or F prints 1
// because F's 10 never comes in, and F and T prints 10. With integers, 6 and 3 is the bitwise 2,
// and 200 shows that N ran for both sides.
TEST(Expression, BooleanOperandsShortCircuitIntegerOperandsDoNot)
{
    ScriptHost host;
    EXPECT_EQ(host.Run("PascalScript", R"(var calls: Integer;
function T: Boolean; begin calls := calls + 1; Result := True end;
function F: Boolean; begin calls := calls + 10; Result := False end;
function N(v: Integer): Integer; begin calls := calls + 100; Result := v end;
begin
  if T or F then Print(calls);
  calls := 0; if F and T then Print('no') else Print(calls);
  calls := 0; Print(N(6) and N(3)); Print(calls);
end.)"),
        "1\n10\n2\n200\n");
}

// The statement an assignment compiles to, by its class.
std::string AssignmentKind(ScriptHost& host, const std::string& declarations, const std::string& statement)
{
    // A compile error is returned as the kind, so a case that fails to compile shows its message
    // in the comparison.
    std::string error = host.Compile("PascalScript", declarations + " begin " + statement + " end.");
    if (!error.empty())
        return error;
    TfsStatement* s = host.Script.RootStatements().Item(0);
    // Asked before the plain class, so that a shortcut is reported by its operator even should it
    // pass as a TfsAssignmentStmt too.
    if (auto* op = dynamic_cast<TfsAssignOpStmt*>(s))
        return std::string(1, op->Operator);
    return dynamic_cast<TfsAssignmentStmt*>(s) ? "plain" : "other";
}

// The shortcut needs the target as an operand: on either side for + and * of numbers, only on the
// left for -. With x = 5, 2 - x is -3 while x - 2 is 3. Joining texts depends on order too, so 'a'
// + s stays plain.
TEST(Expression, AssignmentShortcut)
{
    ScriptHost host;
    const struct {
        const char* Declarations;
        const char* Statement;
        const char* Expected;
    } cases[] = {
        {"var x: Integer;", "x := x + 1", "+"},
        {"var x: Integer;", "x := 1 + x", "+"},
        {"var x: Integer;", "x := x - 2", "-"},
        {"var x: Integer;", "x := 2 - x", "plain"},
        {"var x: Extended;", "x := x / 2", "/"},
        {"var x: Extended;", "x := 3 * x", "*"},
        {"var s: String;", "s := 'a' + s", "plain"},
        {"var v: Variant;", "v := 1 + v", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        EXPECT_EQ(AssignmentKind(host, c.Declarations, c.Statement), c.Expected);
    }
    // String concatenation keeps its own operator: "n" & 1 joins texts.
    EXPECT_EQ(host.Run("BasicScript", "dim s\ns = \"n\"\ns = s & 1\nPrint(s)"), "n1\n");
}

// A var parameter writes back to a variable, so a becomes 5. The literal 3 and the sum a + b are
// accepted as arguments, but what SetTo assigns to them is lost and b stays 2.
TEST(Expression, WritabilityOfArguments)
{
    ScriptHost host;
    EXPECT_EQ(host.Run("PascalScript", R"(var a, b: Integer;
procedure SetTo(var x: Integer; v: Integer); begin x := v end;
begin a := 1; b := 2; SetTo(a, 5); SetTo(3, 6); SetTo(a + b, 7); Print(a); Print(b) end.)"),
        "5\n2\n");
}

// F(3) raises before its own try, so F(2) catches the failure and returns its keep, 2, times 100.
// F(1) then passes 200 on. A keep left over from the failed call would give 300.
TEST(Expression, RecursionRestoresLocalsAlsoWhenAnInnerCallFails)
{
    ScriptHost host;
    EXPECT_EQ(host.Run("PascalScript", R"(function F(n: Integer): Integer;
var keep: Integer;
begin
  keep := n;
  if n = 3 then RaiseException('deep');
  try
    Result := F(n + 1);
  except
    Result := keep * 100;
  end;
end;
begin Print(F(1)) end.)"),
        "200\n");
}

TEST(Expression, WithBlocksOverVariantsResolveOnTheStoredValue)
{
    ScriptHost host;
    EXPECT_EQ(host.Run("PascalScript", R"(var s1, s2: Variant;
begin
  s1 := 'abc'; s2 := 'xyz';
  with s1 do Print(Length(s1));
  with s1 do Print(s1[2]);
  with s2 do Print(s2[3]);
end.)"),
        "3\nb\nz\n");
}

TEST(Expression, DeferredPathIsBuiltOnceAndReused)
{
    ScriptHost host;
    ASSERT_EQ(host.Compile("PascalScript", "var v: Variant; i: Integer; begin v := VarArrayCreate([0, 2], varVariant); for i := 0 to 2 do v[i] := i * 2; Print(v[2]) end."), "");
    // Counted after compiling but before the first run, so neither run may add an item.
    auto count = host.Script.GetItemCount();
    host.Script.RunScript();
    host.Script.RunScript();
    EXPECT_EQ(host.Output, "4\n4\n");
    EXPECT_EQ(host.Script.GetItemCount(), count); // nothing new is declared by later uses
}

TEST(Expression, StringIndexesAreChecked)
{
    ScriptHost host;
    // String indexes run from 1 to the length. The c printed before the failure stays in the
    // output, ahead of the error.
    EXPECT_EQ(host.Run("PascalScript", "var s: String; begin s := 'abc'; Print(s[3]); Print(s[4]) end."), "c\nerror: Range check error");
    EXPECT_EQ(host.Run("PascalScript", "var s: String; begin s := ''; s[1] := 'x' end."), "error: Range check error");
    EXPECT_EQ(host.Run("PascalScript", "var v: Variant; begin v := 'ab'; Print(v[0]) end."), "error: Range check error");
    EXPECT_EQ(host.Run("PascalScript", "var a: array[1..2] of Integer; begin a[3] := 1 end."),
        "error: Variant or safe array index out of bounds");
}

}
}

namespace fs {
namespace {

TEST(Expression, VeryLongExpressionsAreRefusedNotOverflowed)
{
    test::ScriptHost host;
    auto sum = [](int terms) {
        std::string e = "1";
        // Starts at 1 because e already holds the first term, so sum(1000) adds up to 1000.
        for (int i = 1; i < terms; ++i)
            e += "+1";
        return "var x: Integer; begin x := " + e + "; Print(x) end.";
    };
    EXPECT_EQ(host.Run("PascalScript", sum(1000)), "1000\n");
    std::string refused = host.Run("PascalScript", sum(3000));
    // Cuts off the position after " at "; without one, find gives npos and the whole text is
    // compared. The message has no "error: " prefix, unlike the run-time failures above.
    EXPECT_EQ(refused.substr(0, refused.find(" at ")), "Expression too complex");
}

}
}
