// The script object: compile, run, nested runs, stop, evaluation, variable access and the
// symbol table.
#include "tests/script/ScriptHost.h"

#include "platform/Locale.h"
#include "platform/Messages.h"
#include "script/fs_iinterpreter.h"

#include "app/RunTestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fs {
namespace {

using test::ScriptHost;

// The same model-like program in the four languages: an Euler step of a predator-prey model
// in a routine, a loop, an array and a growing text.
const char* const kPascal = R"(var x, y: Extended; i: Integer; s: String; h: array[0..2] of Extended;
procedure Advance(dt: Extended);
var dx: Extended;
begin
  dx := x * (1.1 - 0.4 * y);
  y := y + dt * y * (0.1 * x - 0.4);
  x := x + dt * dx;
end;
begin
  x := 10; y := 1; s := '';
  for i := 1 to 30 do begin
    Advance(0.01);
    h[i mod 3] := x;
    if i mod 10 = 0 then s := s + IntToStr(Round(x * 1000)) + ';';
  end;
  Print(s); Print(Round(h[0] + h[1] + h[2]));
end.)";

// As in the other versions, dx is computed from the old x and y before y changes; moving that line
// would give a different step. The array ends up with the last three values of x, since i = 28, 29
// and 30 land in cells 1, 2 and 0.
const char* const kCpp = R"(float x, y; int i; string s; float h[3];
void Advance(float dt) {
  float dx = x * (1.1 - 0.4 * y);
  y = y + dt * y * (0.1 * x - 0.4);
  x = x + dt * dx;
}
{
  x = 10; y = 1; s = "";
  for (i = 1; i <= 30; i++) {
    Advance(0.01);
    h[i % 3] = x;
    if (i % 10 == 0) s = s + IntToStr(Round(x * 1000)) + ";";
  }
  Print(s); Print(Round(h[0] + h[1] + h[2]));
})";

// Variables are untyped here and h[3] in the var list makes the array. There is no enclosing
// block: the statements after the function are the main program.
const char* const kJs = R"(var x, y, i, s, h[3];
function Advance(dt) {
  var dx = x * (1.1 - 0.4 * y);
  y = y + dt * y * (0.1 * x - 0.4);
  x = x + dt * dx;
}
x = 10; y = 1; s = "";
for (i = 1; i <= 30; i++) {
  Advance(0.01);
  h[i % 3] = x;
  if (i % 10 == 0) s = s + IntToStr(Round(x * 1000)) + ";";
}
Print(s); Print(Round(h[0] + h[1] + h[2]));)";

// Text is joined with the & operator, and the one-line if needs no closing keyword. Line ends
// separate the statements, so the layout of this text matters.
const char* const kBasic = R"(dim x, y, i, s, h[3]
sub Advance(dt)
  dim dx
  dx = x * (1.1 - 0.4 * y)
  y = y + dt * y * (0.1 * x - 0.4)
  x = x + dt * dx
end sub
x = 10
y = 1
s = ""
for i = 1 to 30
  Advance(0.01)
  h[i mod 3] = x
  if i mod 10 = 0 then s = s & IntToStr(Round(x * 1000)) & ";"
next
Print(s)
Print(Round(h[0] + h[1] + h[2])))";

TEST(Interpreter, OneProgramInFourLanguagesGivesTheSameResults)
{
    // Fixes the formatting settings for the length of the test, so the output does not depend on
    // the machine it runs on.
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    const std::pair<const char*, const char*> programs[] = {
        {"PascalScript", kPascal}, {"C++Script", kCpp}, {"JScript", kJs}, {"BasicScript", kBasic}};
    // The first language's output becomes the reference, and the later ones are compared with it.
    std::string first;
    for (const auto& [language, text] : programs) {
        SCOPED_TRACE(language);
        // A new host for each language keeps variables of one program from reaching the next.
        ScriptHost host;
        std::string output = host.Run(language, text);
        // Guards against four equal failures: real output carries a semicolon after each of the
        // values taken at i = 10, 20 and 30, while an error text that all languages share could
        // otherwise pass the comparison below.
        EXPECT_NE(output.find(';'), std::string::npos) << output;
        if (first.empty())
            first = output;
        EXPECT_EQ(output, first);
    }
}

TEST(Interpreter, UnknownLanguageRaisesAndCompileErrorsStayInTheScript)
{
    ScriptHost host;
    host.Script.SyntaxType = "Cobol";
    host.Script.Lines.SetText("begin end.");
    // The inner handler checks the message and rethrows, so that the outer check still sees the
    // exception and its type.
    EXPECT_THROW(
        {
            try {
                host.Script.CompileScript();
            } catch (const qv::Exception& e) {
                EXPECT_STREQ(e.what(), "Language 'Cobol' not found");
                throw;
            }
        },
        qv::Exception);

    EXPECT_EQ(host.Compile("PascalScript", "begin\n  x := 1\nend."), "Undeclared identifier: 'x' at 2:4");
    // An empty unit name means the error lies in the main program and not in a unit it uses.
    EXPECT_EQ(host.Script.ErrorUnitName, "");
    EXPECT_EQ(host.Compile("PascalScript", "begin end."), "");
    // A successful compile also wipes the position left by the failed one before it.
    EXPECT_EQ(host.Script.ErrorPosition, "");
}

// A host routine that runs code in the middle of a run: nested runs, stops and evaluations.
class NestedRuns : public ::testing::Test {
protected:
    // The script routine Host forwards to whatever onHost holds at the time of the call, so a test
    // can compile first and set or change the callback later, even between two runs of the same
    // program.
    NestedRuns()
    {
        host.Library.DeclareMethod("procedure Host(n: Integer)", "ctOther",
            [this](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
                // Calling an empty std::function throws, so an unset callback makes Host do
                // nothing.
                if (onHost)
                    onHost(args.ArrayGet(0).AsInteger());
                return qv::Variant::Null();
            });
    }
    ScriptHost host;
    std::function<void(int)> onHost;
};

TEST_F(NestedRuns, StopFromHostRoutineEndsLoopsAndProgram)
{
    ASSERT_EQ(host.Compile("PascalScript", R"(var i, j: Integer;
begin
  i := 0;
  while i < 5 do begin
    j := 0;
    while j < 5 do begin Host(i * 10 + j); Print(j); j := j + 1 end;
    i := i + 1
  end;
  Print('end')
end.)"),
        "");
    onHost = [&](int n) {
        // Host receives i * 10 + j, so 12 is the second outer pass with j = 2, in the middle of
        // the inner loop.
        if (n == 12)
            host.Script.StopScript();
    };
    host.Script.RunScript();
    // Five lines come from the first outer pass and two from the second. Print(j) for j = 2 would
    // follow the stopping call, so 2 is missing, and so is the final 'end'.
    EXPECT_EQ(host.Output, "0\n1\n2\n3\n4\n0\n1\n"); // the host call finishes, nothing after it runs
    // Both flags must be down once the run is over.
    EXPECT_FALSE(host.Script.StopRequested);
    EXPECT_FALSE(host.Script.ExitPending);

    // A stop before a run is cleared when the run starts.
    host.Output.clear();
    // Without the callback nothing requests a stop during this run, so reaching 'end' shows that
    // the earlier request was dropped.
    onHost = nullptr;
    host.Script.StopScript();
    host.Script.RunScript();
    EXPECT_NE(host.Output.find("end"), std::string::npos);
}

TEST_F(NestedRuns, StopInsideRoutineEndsRoutineThenCaller)
{
    ASSERT_EQ(host.Compile("PascalScript", R"(procedure P;
begin Print('p1'); Host(1); Print('p2') end;
begin P; Print('main') end.)"),
        "");
    onHost = [&](int) { host.Script.StopScript(); };
    host.Script.RunScript();
    // The stop leaves P before 'p2' and then the main block before 'main': ending the routine
    // alone would not be enough.
    EXPECT_EQ(host.Output, "p1\n");
}

// The outer run sets depth to 1 and calls Host, which starts the inner run. That one raises the
// same depth to 2 and is stopped at its own first Host call, before it can print. The outer loop
// then makes its second call, which does nothing, and prints 2.
TEST_F(NestedRuns, InnerRunSharesFlagsAndLeavesTheRunBeneathRunning)
{
    ASSERT_EQ(host.Compile("PascalScript", R"(var depth, i: Integer;
begin
  depth := depth + 1;
  for i := 1 to 2 do Host(depth);
  Print(depth);
end.)"),
        "");
    // Set once and left set, so a single nested run is started; without it each Host call would
    // start another.
    bool nested = false;
    // Tells a Host call made by the inner run from the outer run's second call, which must not
    // stop anything.
    bool inInner = false;
    onHost = [&](int) {
        if (!nested) {
            nested = true;
            inInner = true;
            host.Script.RunScript(); // runs the program again, nested
            inInner = false;
        } else if (inInner) {
            host.Script.StopScript(); // ends the inner run only
        }
    };
    host.Script.RunScript();
    // The inner run stopped at its first host call; the outer one finished its loop and printed.
    EXPECT_EQ(host.Output, "2\n");
    // The nested run works on the same globals and does not reset them, so each of the two runs
    // added one.
    EXPECT_EQ(host.Script.ReadVariable("depth").AsInteger(), 2);
}

TEST_F(NestedRuns, EvaluationSeesTheLocalsOfTheRoutineRunningNow)
{
    ASSERT_EQ(host.Compile("PascalScript", R"(var g: Integer;
procedure P(a: Integer);
var loc: Integer;
begin loc := a * 2; Host(0) end;
begin g := 100; P(21) end.)"),
        "");
    std::vector<std::string> seen;
    int runLines = 0;
    // Counts the reported lines, to show that evaluation is silent while the ordinary run is not.
    host.Script.OnRunLine = [&](TfsScript&, const std::string&, const std::string&) { ++runLines; };
    onHost = [&](int) {
        int before = runLines;
        // The parameter a is 21, the local loc is 42 and the global g is 100, which makes 163.
        seen.push_back(qv::VarToStr(host.Script.EvaluateExpression("a + loc + g")));
        // A malformed expression yields some text instead of an exception, and the run that asked
        // for it goes on.
        seen.push_back(qv::VarToStr(host.Script.EvaluateExpression("1 +")));
        EXPECT_EQ(runLines, before); // no lines reported while evaluating
    };
    host.Script.RunScript();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "163");
    EXPECT_NE(seen[1], "");
    EXPECT_TRUE(host.Script.OnRunLine); // the handler is back
    EXPECT_GT(runLines, 0);
    // Once the run has ended no routine is active, so the pointer that evaluation uses to find
    // locals must not be left behind.
    EXPECT_EQ(host.Script.ActiveProcedureScript, nullptr);
}

// The text is a bare expression with none of the framing a whole program needs, and nothing is
// compiled beforehand; the language is chosen by SyntaxType alone.
TEST(Interpreter, EvaluateExpressionInEachLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PascalScript", "1+2"}, {"C++Script", "1+2"}, {"JScript", "1+2"}, {"BasicScript", "1+2"}};
    for (const auto& [language, text] : cases) {
        SCOPED_TRACE(language);
        TfsScript script;
        script.ParentScript = GlobalScript();
        script.SyntaxType = language;
        EXPECT_EQ(script.EvaluateExpression(text).AsInteger(), 3);
    }
}

TEST(Interpreter, ReadAndWriteVariablesByName)
{
    ScriptHost host;
    ASSERT_EQ(host.Compile("PascalScript", "var n: Integer; s: String; function F: Integer; begin Result := n + 1 end; begin end."), "");
    host.Script.WriteVariable("N", qv::Variant("12")); // converted by the declared type, found ignoring case
    EXPECT_EQ(host.Script.ReadVariable("n").VarType(), qv::varInteger);
    // The n written above is 12, so F computes 13.
    EXPECT_EQ(host.Script.ReadVariable("F").AsInteger(), 13); // reading a routine runs it
    // An unknown name reads as Null and does not raise an error.
    EXPECT_TRUE(host.Script.ReadVariable("nothing").IsNull());
    // Writing to a name that does not exist declares it, as a Variant, since there is no declared
    // type to convert to.
    host.Script.WriteVariable("fresh", qv::Variant(2.5));
    TfsCustomVariable* fresh = host.Script.FindSymbol("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->DeclaredType, fvtVariant);
    EXPECT_EQ(host.Script.ReadVariable("fresh").AsDouble(), 2.5);
    // The write is ignored without an error, so a caller that needs to know must read the value
    // back.
    host.Script.WriteVariable("True", qv::Variant(false)); // constants stay
    EXPECT_TRUE(host.Script.ReadVariable("True").AsBoolean());
    ASSERT_EQ(host.Compile("PascalScript", "const c = 'text'; begin end."), "");
    host.Script.WriteVariable("c", qv::Variant("other"));
    EXPECT_EQ(host.Script.ReadVariable("c").AsString(), "text");
}

// One reference object is used throughout, with changing names, programs, parents and scripts.
// Whatever it remembers from an earlier lookup has to be dropped when any of these changes.
TEST(Interpreter, SymbolRefFindsWhatTheNameFindsNow)
{
    ScriptHost host;
    host.Library.DeclareVariable("shared", "Integer", qv::Variant(1));
    TfsSymbolRef ref;
    // Compares the symbols themselves, not their values: the script has no such name yet, so the
    // search must end at the library's own variable.
    EXPECT_EQ(ref.Find(host.Script, "shared"), host.Library.FindLocalSymbol("shared"));
    // A program's declaration hides the parent's.
    ASSERT_EQ(host.Compile("PascalScript", "var x, shared: Integer; begin x := 7; shared := 2 end."), "");
    host.Script.RunScript();
    EXPECT_EQ(ref.Find(host.Script, "shared")->ReadValue().AsInteger(), 2);
    // Another name, found ignoring case; a name that finds nothing until it is declared.
    EXPECT_EQ(ref.Find(host.Script, "X")->ReadValue().AsInteger(), 7);
    // A failed lookup must not be remembered as final, because the write on the next line declares
    // the name.
    EXPECT_EQ(ref.Find(host.Script, "later"), nullptr);
    host.Script.WriteVariable("later", qv::Variant(3));
    EXPECT_EQ(ref.Find(host.Script, "later")->ReadValue().AsInteger(), 3);
    // A new program in the same script object: its own x, and the parent's shared again.
    EXPECT_EQ(ref.Find(host.Script, "x")->ReadValue().AsInteger(), 7);
    // The extra array and the new type of x make this program's symbols differ from the previous
    // ones, so a symbol kept from the old program would be stale. As shared is not declared here,
    // its name leads to the library's value 1 again.
    ASSERT_EQ(host.Compile("PascalScript", "var pad: array[0..9] of Integer; x: Double; begin x := 1.5 end."), "");
    host.Script.RunScript();
    EXPECT_EQ(ref.Find(host.Script, "x")->ReadValue().AsDouble(), 1.5);
    EXPECT_EQ(ref.Find(host.Script, "shared")->ReadValue().AsInteger(), 1);
    // Another parent, and another script.
    TfsScript other;
    other.DeclareVariable("shared", "Integer", qv::Variant(4));
    // The parent changes without a new compile, so compiling cannot be the one event that makes
    // the reference look again.
    host.Script.ParentScript = &other;
    EXPECT_EQ(ref.Find(host.Script, "shared")->ReadValue().AsInteger(), 4);
    // A name found through one script must not be answered for another that does not have it.
    EXPECT_EQ(ref.Find(other, "x"), nullptr);
}

TEST(Interpreter, ValueHookReplacesReadsUnlessItGivesNull)
{
    ScriptHost host;
    // The hook captures this variable by reference, so changing it between the runs alters the
    // hook's answer without another compile.
    qv::Variant answer = qv::Variant::Null();
    host.Script.OnGetVarValue = [&](const std::string&, TfsVarType, const qv::Variant&) { return answer; };
    ASSERT_EQ(host.Compile("PascalScript", "var v: Integer; begin v := 3; Print(v) end."), "");
    host.Script.RunScript();
    answer = qv::Variant(5);
    host.Script.RunScript();
    // The first run sees Null from the hook and prints the real 3; the second gets 5 in its place.
    EXPECT_EQ(host.Output, "3\n5\n");
    // The hook changes what a read gives and not what is stored.
    EXPECT_EQ(host.Script.FindSymbol("v")->StoredValue.AsInteger(), 3);
}

TEST(Interpreter, SymbolTableOrderDuplicatesAndLibrary)
{
    TfsScript script;
    script.AttachLibraryModules();
    int count = script.GetItemCount();
    // A lower bound instead of an exact number, so additions to the library do not break the test.
    ASSERT_GT(count, 100);
    EXPECT_EQ(script.GetItemName(0), ""); // modules and anonymous entries sort first
    // The nameless first entry is not a variable, so there is no item to return for it.
    EXPECT_EQ(script.GetItem(0), nullptr);
    // The two declarations differ only in letter case and therefore count as the same name.
    script.DeclareMethod("function Twin: Integer", "", [](void*, const TfsHostClass*, const std::string&, qv::Variant&) { return qv::Variant(1); });
    script.DeclareMethod("function TWIN: Integer", "", [](void*, const TfsHostClass*, const std::string&, qv::Variant&) { return qv::Variant(2); });
    EXPECT_EQ(script.ReadVariable("twin").AsInteger(), 2); // the later one wins

    script.Lines.SetText("var mine: Integer; begin end.");
    ASSERT_TRUE(script.CompileScript());
    EXPECT_NE(script.FindLocalSymbol("mine"), nullptr);
    // Clearing removes what the program declared; the library goes only with the detach further
    // down.
    script.ClearScript();
    EXPECT_EQ(script.FindLocalSymbol("mine"), nullptr);
    EXPECT_NE(script.FindLocalSymbol("IntToStr"), nullptr); // library symbols stay
    script.DetachLibraryModules();
    EXPECT_EQ(script.FindLocalSymbol("IntToStr"), nullptr);
    // Nothing is left at the end, the two Twin routines declared by hand included.
    EXPECT_EQ(script.GetItemCount(), 0);
}

TEST(Interpreter, DeepRecursionEndsInAnError)
{
    // One host serves all the languages, so each case also shows that the overflow before it left
    // the engine usable. The final program then recurses 500 levels deep, which has to stay within
    // the limit.
    ScriptHost host;
    const std::pair<const char*, const char*> cases[] = {
        {"PascalScript", "function F(n: Integer): Integer; begin Result := F(n + 1) end; begin F(1) end."},
        {"JScript", "function f(n) { return f(n + 1); } f(1);"},
        {"C++Script", "void p(int n) { p(n + 1); } { p(1); }"},
    };
    for (const auto& [language, text] : cases) {
        SCOPED_TRACE(language);
        EXPECT_EQ(host.Run(language, text), "error: Stack overflow: script routines nested too deeply");
    }
    // The engine is usable again afterwards.
    EXPECT_EQ(host.Run("PascalScript", "function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + F(n - 1) end; "
                                       "begin Print(F(500)) end."),
        "500\n");
}

TEST(Interpreter, StepLimitStopsRunawayLoops)
{
    ScriptHost host;
    // The limit is set on the script once and holds for both runs below; the first does not use up
    // the second's steps.
    host.Script.StepLimit = 1000;
    // The loop body is empty, so the passes of the loop themselves must count as steps.
    EXPECT_EQ(host.Run("PascalScript", "begin while true do ; end."), "error: Script stopped: step limit reached");
    // A try statement of the program does not swallow the stop.
    EXPECT_EQ(host.Run("PascalScript", "begin try while true do ; except Print('caught') end end."), "error: Script stopped: step limit reached");
}

TEST(Interpreter, LoopsAndCallsHandControlToTheHostWhileARunGoesOn)
{
    TestClock clock;
    // Each reading of the clock moves it on by 10, so the passing of time depends on how often the
    // engine looks at it and not on the speed of the machine.
    clock.advancePerRead = 10;
    qv::ScopedClock useClock {clock};
    ScriptHost host;
    // The clock's value at each yield, from which the distances between yields are checked.
    std::vector<std::int64_t> yields;
    // On the library, which the program's routines reach through the parent chain.
    host.Library.OnYield = [&](TfsScript&) { yields.push_back(clock.now); };

    // Expected is the complete output of the program, so an empty text means that its Print must
    // not be reached.
    struct Case {
        const char* Language;
        const char* Text;
        const char* Expected;
    };
    // The loops add up 1 to 3000, which is 3000 * 3001 / 2 = 4501500; the recursion adds up 1 to
    // 300, which is 45150.
    const Case cases[] = {
        {"PascalScript", "var i, s: Integer; begin s := 0; for i := 1 to 3000 do s := s + i; Print(s) end.", "4501500\n"},
        {"C++Script", "int i, s; { s = 0; for (i = 1; i <= 3000; i++) s = s + i; Print(s); }", "4501500\n"},
        {"JScript", "var i = 0, s = 0; while (i < 3000) { i++; s = s + i; } Print(s);", "4501500\n"},
        {"BasicScript", "dim i, s\ns = 0\nfor i = 1 to 3000\ns = s + i\nnext\nPrint(s)", "4501500\n"},
        {"PascalScript", "var i, s: Integer; begin s := 0; i := 0; repeat i := i + 1; s := s + i until i = 3000; Print(s) end.", "4501500\n"},
        // Recursion without any loop.
        {"PascalScript", "function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := n + F(n - 1) end; "
                         "begin Print(F(300)) end.", "45150\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        yields.clear();
        // The program's results are those of a run without yields.
        EXPECT_EQ(host.Run(c.Language, c.Text), c.Expected);
        // Checked first because the spacing loop below would pass without testing anything if
        // there were fewer than two yields.
        ASSERT_GE(yields.size(), 10u);
        for (std::size_t i = 1; i < yields.size(); ++i)
            EXPECT_GE(yields[i] - yields[i - 1], YieldIntervalMs);
    }

    // A host routine that lets the host handle its messages on every pass, as a model's wait
    // step does, leaves nothing to yield for.
    host.Library.DeclareMethod("procedure HandleMessages", "ctOther", [](void*, const TfsHostClass*, const std::string&, qv::Variant&) {
        // Restarting on every pass keeps the elapsed time below the interval, so the engine finds
        // no reason to yield.
        RestartYieldClock();
        return qv::Variant::Null();
    });
    yields.clear();
    EXPECT_EQ(host.Run("PascalScript", "var i: Integer; begin for i := 1 to 3000 do HandleMessages; Print(i) end."), "3000\n");
    EXPECT_TRUE(yields.empty());

    // A stop given at the yield point ends the run: from the main block's loop, and from a
    // loop inside a routine (the caller goes no further).
    host.Library.OnYield = [&](TfsScript&) {
        yields.push_back(clock.now);
        // The stop is requested at the very first yield, so one entry per run is expected below.
        host.Script.StopScript();
    };
    int conditions = 0;
    // Answers true without end, so nothing but the stop can finish the loop, and counts how often
    // the condition was evaluated.
    host.Library.DeclareMethod("function More: Boolean", "ctOther", [&](void*, const TfsHostClass*, const std::string&, qv::Variant&) {
        ++conditions;
        return qv::Variant(true);
    });
    // Each Print comes after an endless loop and would run only if the stop left the loop but not
    // the program.
    const Case stops[] = {
        {"PascalScript", "var n: Integer; begin n := 0; while true do n := n + 1; Print(n) end.", ""},
        {"C++Script", "void p() { while (true) ; } { p(); Print(1); }", ""},
        {"BasicScript", "dim n\nwhile true\nn = n + 1\nwend\nPrint(n)", ""},
        // The loop ends at once: its condition is not evaluated again.
        {"JScript", "var p = 0; while (More()) { p++; } Print(p);", ""},
    };
    for (const Case& c : stops) {
        SCOPED_TRACE(c.Text);
        yields.clear();
        EXPECT_EQ(host.Run(c.Language, c.Text), c.Expected);
        EXPECT_EQ(yields.size(), 1u);
    }
    // Each evaluation of the condition was followed by one p++. One more evaluation after the stop
    // would leave conditions at p + 1.
    EXPECT_EQ(host.Script.ReadVariable("p").AsInteger(), conditions);
}

TEST(Interpreter, LineHandlerAssignedDuringARunReportsTheStatementsAfterIt)
{
    ScriptHost host;
    std::vector<std::string> lines;
    // The handler is put on the library and not on the script, and it is changed by a statement of
    // the very run it reports on.
    host.Library.DeclareMethod("procedure Listen(On: Boolean)", "ctOther", [&](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
        if (args.ArrayGet(0).AsBoolean())
            host.Library.OnRunLine = [&](TfsScript&, const std::string&, const std::string& pos) { lines.push_back(pos); };
        else
            host.Library.OnRunLine = nullptr;
        return qv::Variant::Null();
    });
    EXPECT_EQ(host.Run("PascalScript", "var i: Integer;\nbegin\n  i := 1;\n  Listen(True);\n  i := 2;\n  Listen(False);\n  i := 3\nend."), "");
    EXPECT_EQ(lines, (std::vector<std::string> {"5:3", "6:3"}));
    EXPECT_FALSE(host.Library.OnRunLine);
}

TEST(Interpreter, StrayBreakEndsOnlyItsOwnRun)
{
    ScriptHost host;
    ASSERT_EQ(host.Compile("PascalScript", "var n: Integer; procedure P; begin break end; begin n := n + 1; P; Print(n) end."), "");
    host.Script.RunScript();
    host.Script.RunScript();
    // The number rises to 2 because a second run of the same compiled program keeps its globals.
    EXPECT_EQ(host.Output, "1\n2\n"); // the routine's break does not stop its caller, nor later runs
}

}
}

namespace fs {
namespace {

TEST(Interpreter, UnitsBuildIntoTheProgramAndNameTheirErrors)
{
    test::ScriptHost host;
    std::string unitText = "var fromUnit: Integer; procedure Hello; begin Print('hello') end; begin fromUnit := 7 end.";
    // The text is captured by reference, so the second compile gets the unit's new text from the
    // same hook.
    host.Script.OnGetUnit = [&](TfsScript&, const std::string&, std::string& text) { text = unitText; };
    // The unit's own main block runs before the program's statements, which is why fromUnit is
    // already 7.
    EXPECT_EQ(host.Run("PascalScript", "uses 'u.pas'; begin Hello; Print(fromUnit) end."), "hello\n7\n");
    unitText = "begin\n  missing := 1\nend.";
    // The position counts within the unit's text, not the program's, so it means little without
    // the unit name checked next.
    EXPECT_EQ(host.Compile("PascalScript", "uses 'u.pas'; begin end."), "Undeclared identifier: 'missing' at 2:10");
    EXPECT_EQ(host.Script.ErrorUnitName, "u.pas");
}

TEST(Interpreter, MacroRoutineReceivesTheSourceTextOfItsArguments)
{
    test::ScriptHost host;
    host.Library.DeclareMethod("macro Show(x: Variant)", "", [&](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
        host.Output += qv::VarToStr(args.ArrayGet(0)) + "\n";
        return qv::Variant::Null();
    });
    // The argument arrives with its spacing kept and is not evaluated; an ordinary routine would
    // have received the value of the expression.
    EXPECT_EQ(host.Run("PascalScript", "var a, b: Integer; begin Show(a + b * 2) end."), "a + b * 2\n");
}

}
}
