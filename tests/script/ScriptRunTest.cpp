// Small programs in the four languages, each with the lines it prints or the message it ends
// with, run by one table-driven runner.
#include "tests/script/ScriptHost.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

using test::ScriptHost;

// Runs small programs on a ScriptHost made new for each one and compares the text that comes back
// with the text in the table row. The statement table goes through RunTable, which compares what a
// program prints or the run-time error it ends with. The message table has its own loop, which
// looks at the expected text to decide whether a row is only compiled or also run. Both paths fix
// the format settings before the first row, because printed numbers depend on them.
struct RunCase {
    // Goes unchanged into the script's SyntaxType before compiling, so it has to be a language
    // name the script knows, such as "JScript".
    const char* Language;
    // The complete source text. Expected positions count from its first character, so text put in
    // front of a program shifts them: in "var a: TNoSuch;" the name fills columns 8 to 14 and the
    // message points just behind it, at 1:15.
    const char* Program;
    // Compared with the whole result. Print ends each value with a line feed, so printed text ends
    // in "\n", while an error message does not: "finally\nerror: Division by zero" is one printed
    // line followed by the failure.
    const char* Expected;
};

// A row that fails is reported and the loop goes on, so one run shows the state of the whole
// table.
void RunTable(std::span<const RunCase> cases)
{
    // Stays in force until the function returns and so covers compiling and running of the rows.
    // Without it 7 / 2 could print with another decimal separator than the expected 3.5.
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    for (const RunCase& c : cases) {
        // The comparison below is one source line for the whole table, so only this trace tells
        // which program failed.
        SCOPED_TRACE(std::string(c.Language) + ": " + c.Program);
        // Made inside the loop so that variables, routines and printed text of one program cannot
        // reach the next.
        ScriptHost host;
        EXPECT_EQ(host.Run(c.Language, c.Program), c.Expected);
    }
}

// Several rows pin down results that are easy to break. The downto loop prints 3, 2, 1 and leaves
// i at 1, not 0. In the var parameter row s goes from 5 to 7 to 8, and Add(3) leaves it there. A
// break ends the inner loop only, so i = 1 and i = 2 give 11 and 21. The bound in array[10] is a
// count, with elements 0 to 9, while array[1..10] names its first and last index, and an array
// without bounds has length 1.
const RunCase kStatements[] = {
    // Assignments, arithmetic and precedence.
    {"PascalScript", "begin Print(2 + 3 * 4); Print((2 + 3) * 4); Print(10 - 4 - 3); Print(-2 * 3); end.", "14\n20\n3\n-6\n"},
    {"PascalScript", "begin Print(7 / 2); Print(7 div 2); Print(7 mod 3); Print(not true = false); end.", "3.5\n3\n1\nTrue\n"},
    {"PascalScript", "begin Print(3 in [1, 3..5]); Print(4 in [1, 3..5]); Print(2 in [1, 3..5]); end.", "True\nTrue\nFalse\n"},
    {"C++Script", "{ Print(2 + 3 * 4); Print(1 << 4); Print(7 % 3); Print(!true == false); }", "14\n16\n1\nTrue\n"},
    {"JScript", "Print(2 + 3 * 4); Print((2 + 3) * 4); Print(\"a\" + \"b\");", "14\n20\nab\n"},
    {"BasicScript", "Print(2 + 3 * 4)\nPrint(7 \\ 2)\nPrint(\"a\" & \"b\")", "14\n3\nab\n"},
    // Loops.
    {"PascalScript", "var i: Integer; begin for i := 1 to 0 do Print(i); Print(i); for i := 3 downto 1 do Print(i); Print(i); end.",
        "0\n3\n2\n1\n1\n"},
    {"PascalScript", "var i, j: Integer; begin for i := 1 to 2 do for j := 1 to 5 do begin if j = 2 then break; Print(i * 10 + j) end; end.",
        "11\n21\n"},
    {"PascalScript", "var i: Integer; begin i := 0; repeat i := i + 1; if i < 3 then continue; Print(i) until i >= 4; end.", "3\n4\n"},
    {"PascalScript", "var i: Integer; begin i := 0; while i < 3 do begin i := i + 1; Print(i) end end.", "1\n2\n3\n"},
    {"C++Script", "int i; { for (i = 0; i < 3; i++) { if (i == 1) continue; Print(i); } i = 5; do i--; while (i > 2); Print(i); }",
        "0\n2\n2\n"},
    {"JScript", "var i, s = 0; for (i = 0; i < 5; i++) s += i; Print(s); while (s > 3) { s = s - 3; } Print(s);", "10\n1\n"},
    {"BasicScript", "dim i, s\ns = 0\nfor i = 1 to 10 step 3\n  s = s + i\nnext\nPrint(s)\nfor i = 2 to 1 step -0.5\n  Print(i)\nnext",
        "22\n2\n1.5\n1\n"},
    // Conditions.
    {"PascalScript", "var s: Integer; begin s := 4; case s of 1: Print('one'); 3..5: Print('range') else Print('else') end; "
                     "case s of 1: Print('one') end; if s > 3 then Print('big') else Print('small') end.",
        "range\nbig\n"},
    {"C++Script", "int s = 2; { switch (s) { case 1: Print(1); case 2, 3: Print(23); default: Print(0); } }", "23\n"},
    {"BasicScript", "dim s\ns = 0\nif s = 0 then\nelse\n  Print(\"else\")\nend if\nif s = 1 then\nelse\n  Print(\"else2\")\nend if",
        "else2\n"},
    // Routines, recursion and var parameters.
    {"PascalScript", "function Fact(n: Integer): Integer; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end; "
                     "begin Print(Fact(10)); Print(Fact(5)) end.",
        "3628800\n120\n"},
    {"PascalScript", "procedure Add(var x: Integer; y: Integer = 1); begin x := x + y end; var s: Integer; begin s := 5; Add(s, 2); Add(s); Add(3); Print(s) end.",
        "8\n"},
    {"PascalScript", "function F: Integer; begin end; begin Print(F) end.", "0\n"},
    {"C++Script", "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } { Print(fib(15)); }", "610\n"},
    {"JScript", "function twice(x) { return x * 2; } function add(&a, b) { a = a + b; } var v = 1; add(v, 4); Print(twice(v));", "10\n"},
    {"BasicScript", "function Sq(x)\n  return x * x\nend function\nsub Inc2(byref x)\n  x = x + 2\nend sub\ndim v\nv = 3\nInc2(v)\nPrint(Sq(v))",
        "25\n"},
    {"PascalScript", "procedure P; var i: Integer; begin for i := 1 to 10 do begin if i = 3 then exit; Print(i) end end; begin P; Print('after') end.",
        "1\n2\nafter\n"},
    // Strings and arrays.
    {"PascalScript", "var s: String; begin s := 'abc'; s[2] := 'X'; Print(s); Print(s[3]); Print(Length(s)) end.", "aXc\nc\n3\n"},
    {"PascalScript", "var a: array[1..3] of Integer; i: Integer; begin for i := 1 to 3 do a[i] := i * i; Print(a[1] + a[2] + a[3]) end.",
        "14\n"},
    {"C++Script", "int a[3]; { a[0] = 4; a[2] = a[0] * 2; Print(a[2]); }", "8\n"},
    {"PascalScript", "var a: array[10] of Integer; b: array[1..10] of Integer; c: array of Variant; "
                     "begin Print(Length(a)); Print(Length(b)); Print(Length(c)); a[0] := 1; a[9] := 2; b[10] := 3 end.",
        "10\n10\n1\n"},
    {"JScript", "var a[2]; a[1] = 7; Print(a[1]);", "7\n"},
    {"PascalScript", "var v: Variant; begin v := VarArrayCreate([0, 2], varVariant); v[1] := 'x'; Print(v[1]); Print(Length(v)) end.", "x\n3\n"},
    // Exceptions.
    {"PascalScript", "begin try RaiseException('bad'); Print('no') except Print(ExceptionClassName + ': ' + ExceptionMessage) end end.",
        "Exception: bad\n"},
    {"PascalScript", "var i: Integer; begin try i := 1 div 0 finally Print('finally') end end.", "finally\nerror: Division by zero"},
    {"PascalScript", "procedure P; begin try exit; finally Print('f1'); Print('f2') end end; begin P; Print('x') end.", "f1\nf2\nx\n"},
    {"C++Script", "{ try { Print(StrToInt(\"12a\")); } except { Print(ExceptionMessage); } }", "'12a' is not a valid integer value\n"},
    // Compound assignment, ++ and strings joined with &.
    {"C++Script", "int x = 5; { x++; x++; x--; x *= 3; Print(x); }", "18\n"},
    {"BasicScript", "dim s\ns = \"n\"\ns = s & 1\nPrint(s)", "n1\n"},
    // String literals keep what looks like character references.
    {"JScript", "Print(\"&#65; &quot; &amp;\");", "&#65; &quot; &amp;\n"},
};

// Needs no settings or host of its own, as RunTable sets up both.
TEST(ScriptRun, StatementsInFourLanguages)
{
    RunTable(kStatements);
}

// Semantic messages with the position they point at.
const RunCase kCompileMessages[] = {
    {"PascalScript", "begin x := 1 end.", "Undeclared identifier: 'x' at 1:8"},
    {"C++Script", "{ x = 1; }", "Undeclared identifier: 'x' at 1:4"},
    {"JScript", "function f() { y = 2; } f(); Print(y);", "2\n"}, // undeclared names become global Variants
    {"BasicScript", "sub S\n  y = 3\nend sub\nS\nPrint(y)", "3\n"},
    // ... but a name only ever looked into, never given a value, can hold nothing to look into.
    {"JScript", "var x = 0.5, y;\ny = Math.sin(x);\nPrint(y);", "Undeclared identifier: 'Math' at 2:9"},
    {"BasicScript", "dim y\nsub S\n  y = Math.sin(0.5)\nend sub\nS", "Undeclared identifier: 'Math' at 3:11"},
    {"JScript", "function f() { g.Add(\"a\"); Print(g.Count); }\ng = new TStringList;\nf();", "1\n"},
    {"PascalScript", "var a: Integer; a: String; begin end.", "Identifier redeclared: 'a' at 1:18"},
    {"PascalScript", "procedure P; var a, a: Integer; begin end; begin end.", "Identifier redeclared: 'a' at 1:22"},
    {"PascalScript", "var a: Integer; procedure P; var a: String; begin a := 'x' end; begin P end.", ""},
    {"PascalScript", "var a: TNoSuch; begin end.", "Unknown type: 'TNoSuch' at 1:15"},
    {"PascalScript", "var s: String; begin s := 1 end.", "Incompatible types: 'String', 'Integer' at 1:28"},
    {"PascalScript", "var i: Integer; begin i := 1.5 end.", "Incompatible types: 'Integer', 'Extended' at 1:31"},
    {"PascalScript", "var s: String; begin s := 'a' - 'b' end.", "Incompatible types at 1:32"},
    {"PascalScript", "begin Print(True + 1) end.", "Incompatible types at 1:19"},
    {"PascalScript", "var s: String; begin s.x := 1 end.", "Strings doesn't have properties or methods at 1:25"},
    {"PascalScript", "var i: Integer; begin i.x := 1 end.", "Array type required at 1:26"},
    {"PascalScript", "var i: Integer; begin i := @i.x end.", "Variable required at 1:29"},
    {"PascalScript", "procedure P(a, b: Integer); begin end; begin P(1) end.", "Not enough actual parameters at 1:47"},
    {"PascalScript", "procedure P(a: Integer); begin end; begin P(1, 2) end.", "Too many actual parameters at 1:44"},
    {"PascalScript", "const c = 1; begin c := 2 end.", "Left side cannot be assigned to at 1:21"},
    {"PascalScript", "var s: String; begin for s := 1 to 2 do ; end.", "For loop variable must be numeric variable at 1:27"},
    {"PascalScript", "var i: Integer; begin with i do i := 1; end.", "Class type required at 1:29"},
    {"C++Script", "int i; { i = new i; }", "Class type required at 1:19"},
    // A routine run while its own body is being built (an array bound that calls it) meets the
    // parts not built yet, here the loop's condition, as Null: a message, not a crash.
    {"JScript", "var x = 1;\nfunction f() { do { var a[f()]; x = 0; } while (x); return 1; }\nPrint(f());",
        "Could not convert variant of type (Null) into type (Boolean) at 2:28"},
    {"C++Script", "int f() { do { int a[f()]; } while (1); return 1; }\n{ Print(f()); }",
        "Could not convert variant of type (Null) into type (Boolean) at 1:23"},
};

// The last two rows of the table are compiled only, yet they meet a conversion failure: the array
// bound calls f while the program is still being built, so the failure comes back as a compile
// message with a position.
TEST(ScriptRun, CompileMessagesAtTheirPositions)
{
    // This loop does not go through RunTable, so it has to fix the settings itself.
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    for (const RunCase& c : kCompileMessages) {
        SCOPED_TRACE(std::string(c.Language) + ": " + c.Program);
        ScriptHost host;
        // Copied into a std::string because the search below needs one; the table holds plain
        // character pointers.
        std::string expected = c.Expected;
        // Text containing " at " is taken for a compile message with its position; other text is
        // what a run prints. "2\n" is therefore run, and the empty text means a program that
        // compiles, runs and prints nothing. A row whose printed output contained " at " would be
        // compiled only and would fail.
        if (expected.find(" at ") == std::string::npos)
            EXPECT_EQ(host.Run(c.Language, c.Program), expected);
        else
            EXPECT_EQ(host.Compile(c.Language, c.Program), expected);
    }
}

}
}
