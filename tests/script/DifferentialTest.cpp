// Small programs in the four languages run through the engine and compared, output by output,
// with the values, kinds, messages and line reports recorded in
// tests/data/script/differential.txt. The file was recorded once and is the reference the
// engine must keep matching: write it again (QV_UPDATE_GOLDEN=1) only to add new programs.
#include "platform/Locale.h"
#include "platform/Rtl.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs {
namespace {

// Kind and value of a result: "Integer 5", "Double 2.5", "String 'a'", arrays element by element.
std::string Describe(const qv::Variant& value)
{
    // An array is written as its kind, its bounds and its elements, and the elements go through
    // Describe again, so arrays held inside Variant elements are spelled out too. A list from 0 to
    // 1 holding 5 and 'a' ends in "[0..1] (Integer 5, String 'a')".
    if (value.IsArray()) {
        std::string text = qv::VarTypeAsText(value.VarType()) + " [";
        int dims = value.ArrayDimCount();
        // The Variant counts its dimensions from 1, while lo, hi and at below count from 0, which
        // is why the copy loop adds 1.
        for (int d = 1; d <= dims; ++d)
            text += (d > 1 ? "," : "") + std::to_string(value.ArrayLowBound(d)) + ".." + std::to_string(value.ArrayHighBound(d));
        text += "] (";
        // Dimensions the array lacks keep the bounds 0..0, so their loops run exactly once and the
        // same three loops serve one, two or three dimensions. For array[0..3] hi becomes {3, 0,
        // 0}. There is room for three dimensions, so programs must not show an array with more.
        int lo[3] = {0, 0, 0};
        int hi[3] = {0, 0, 0};
        for (int d = 0; d < dims; ++d) {
            lo[d] = value.ArrayLowBound(d + 1);
            hi[d] = value.ArrayHighBound(d + 1);
        }
        bool first = true;
        // The first index moves fastest: array[1..2, 1..3] lists [1,1], [2,1], [1,2], [2,2],
        // [1,3], [2,3]. The recorded file depends on this order, so swapping the loops would
        // change the recorded text of arrays with several dimensions. If a high bound lies below
        // its low bound nothing is listed and the result ends in "()".
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    int at[3] = {i, j, k};
                    // The index list is cut to the real number of dimensions, so the padding zeros
                    // in at never reach ArrayGet.
                    text += (first ? "" : ", ") + Describe(value.ArrayGet(std::span<const int>(at, static_cast<std::size_t>(dims))));
                    first = false;
                }
        return text + ")";
    }
    std::string kind = qv::VarTypeAsText(value.VarType());
    // Null and Empty have no value to print, but their kinds differ, so the recorded text still
    // tells a Null from a Variant that was never set.
    if (value.IsNull() || value.IsEmpty())
        return kind;
    // The quotes make an empty string and blanks at either end visible in the recorded file.
    // Quotes inside the text are left as they are, since nothing reads the value back.
    if (value.IsString())
        return kind + " '" + qv::VarToStr(value) + "'";
    // Numbers are turned into text by the usual Variant conversion, so the result can depend on
    // the format settings; the test fixes them before the first program runs.
    return kind + " " + qv::VarToStr(value);
}

// The class name comes first, so an engine that raises another exception class with the same
// message still fails the comparison.
std::string ErrorText(const std::exception& error)
{
    return std::string(qv::RuntimeClassName(error)) + ": " + error.what();
}

// What a case needs of its host besides the program.
enum Setup : unsigned {
    // Each value is a separate bit, so a case can join several with |, as RunTwice | LateHook
    // does. The result is an unsigned number, which is why DiffCase and DiffHost keep the flags as
    // unsigned and not as Setup.
    Plain = 0,
    TraceLines = 1, // every reported line, not only their count and the last one
    RunTwice = 2,   // the compiled program runs a second time
    ValueHook = 4,  // reads of the variable "hooked" give 42
    WithUnit = 8,   // "uses" finds the unit text kUnit
    StepLimit = 16, // a step limit of 40
    LateHook = 32,  // after the first run, reads of the variable "late" give 7 (RunTwice)
};

// Name and Language together make the title under which the result is recorded. The same name may
// come back in another language, but not twice in one language: both outputs would then be
// collected under a single title and neither would match. Flags and After have defaults, so plain
// rows give three strings.
struct DiffCase {
    const char* Name;
    const char* Language;
    const char* Program;
    unsigned Flags = Plain;
    // Evaluated by the host after the run, as the calculator does between iterations.
    const char* After = nullptr;
};

const char* const kUnit = "procedure UnitFail(n: Integer);\nbegin\n  Show(n);\n  Show(10 div n)\nend;\nbegin end.";

// A host with the standard and class libraries and routines that look into the running program.
class DiffHost {
public:
    // Unwatched: no line handler, so that statements run without reporting their lines (the
    // way a program mostly runs) and the output holds no line reports.
    explicit DiffHost(unsigned flags, bool watched = true)
        : m_flags(flags)
        , m_watched(watched)
    {
        // Attaches the library modules that are registered at this moment, so
        // RegisterClassesModule has to be called before a DiffHost is built. The routines declared
        // next join them in Library, and not in Script, which holds the program alone.
        Library.AttachLibraryModules();
        // Show is how programs report: the arguments arrive as one array, the value is described
        // with its kind and gets a line of its own. Integer 3 and Double 3 therefore give
        // different lines, which a plain print would hide.
        Library.DeclareMethod("procedure Show(v: Variant)", "ctOther", [this](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
            Output += Describe(args.ArrayGet(0)) + "\n";
            return qv::Variant::Null();
        });
        // Returns the description to the script instead of writing it, so a program can gather
        // many results in one line. The operand matrix does this: 11 by 11 pairs give 121 lines,
        // each with the results of 13 operators, and the unary minus and not are added once for
        // each left operand.
        Library.DeclareMethod("function Desc(v: Variant): String", "ctOther", [](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
            return qv::Variant(Describe(args.ArrayGet(0)));
        });
        // Evaluates an expression while the program is in the middle of a call, so names must
        // resolve in the routine that is running. In P(3) with g = 5, loc is 3 / 4 = 0.75 and 'a +
        // loc + g' comes to 8.75. The expression 'loc *' is incomplete on purpose, to record what
        // a failed evaluation does to the run.
        Library.DeclareMethod("procedure Probe(Text: String)", "ctOther", [this](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
            Output += "probe " + Describe(Script.EvaluateExpression(args.ArrayGet(0).AsString())) + "\n";
            return qv::Variant::Null();
        });
        // Reads by name, without evaluating an expression, so the two ways for a host to see a
        // variable are recorded separately.
        Library.DeclareMethod("procedure GetVar(Name: String)", "ctOther", [this](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
            Output += "read " + Describe(Script.ReadVariable(args.ArrayGet(0).AsString())) + "\n";
            return qv::Variant::Null();
        });
        // A function, though its result is just 0, so that it can stand inside an expression. In j
        // := j + SetVar('j', 10), starting from 1, the sum shows whether j was read before or
        // after the host changed it: 1 in the first case, 10 in the second.
        Library.DeclareMethod("function SetVar(Name: String; V: Variant): Integer", "ctOther",
            [this](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
                Script.WriteVariable(args.ArrayGet(0).AsString(), args.ArrayGet(1));
                return qv::Variant(0);
            });
        // The first value is copied before its place is overwritten; without the copy both
        // parameters would end up with the second value. The routine changes just the argument
        // array, and the program shows whether the engine carries the changes back to its
        // variables. One call passes the constant 1, which has no variable to write to.
        Library.DeclareMethod("procedure Swap(var A, B: Variant)", "ctOther", [](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
            qv::Variant a = args.ArrayGet(0);
            args.ArrayPut(0, args.ArrayGet(1));
            args.ArrayPut(1, a);
            return qv::Variant::Null();
        });
        // Declared through DeclareMethodEx, so the routine reaches its parameters through the call
        // helper and not through an argument array. This covers the second way of writing back a
        // var parameter, with an Integer (3 becomes 6) and an Extended (1.25 becomes 2.5).
        Library.DeclareMethodEx("procedure Twice(var X: Variant)", "ctOther", [](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& call) {
            call.SetParamValue(0, call.ParamValue(0) * qv::Variant(2));
            return qv::Variant::Null();
        });
        // Asks for the stop from inside a host call, with script routines still active above it.
        // In the nested program that happens in Inner, called from Outer, called from the main
        // loop, so the request has to end all three levels. Run then checks that no such request
        // is left behind.
        Library.DeclareMethod("procedure HostStop", "ctOther", [this](void*, const TfsHostClass*, const std::string&, qv::Variant&) {
            Script.StopScript();
            return qv::Variant::Null();
        });
        // Names the program does not declare itself are looked up in Library through this link. It
        // is a plain pointer to a member of this object, and the handlers capture this, so a host
        // has to stay where it was built.
        Script.ParentScript = &Library;
        if (watched)
            Script.OnRunLine = [this](TfsScript& sender, const std::string& unit, const std::string& pos) {
                // Counts the report and remembers it as the latest one. The "m " or "r " in front
                // tells whether the sender is the host's own Script or another script object, and
                // the unit name is added when there is one. Run writes both values out after the
                // run.
                ++m_lineCount;
                m_lastLine = (&sender == &Script ? "m " : "r ") + unit + (unit.empty() ? "" : " ") + pos;
                // Positions are collected for the cases that ask for them. For a long loop the
                // trace would swamp the recorded file, so the other cases are content with the
                // count and the last line.
                if (m_flags & TraceLines)
                    m_trace += (m_trace.empty() ? "" : " ") + pos;
            };
        // Answers for a single name, compared without regard to case, and gives Null for the
        // others. The programs assign to hooked as well, yet reads still give 42: in the JScript
        // array case h[hooked - 40] therefore means h[2].
        if (flags & ValueHook)
            Script.OnGetVarValue = [](const std::string& name, TfsVarType, const qv::Variant&) {
                return qv::SameText(name, "hooked") ? qv::Variant(42) : qv::Variant::Null();
            };
        // Returns the same text whatever unit name is asked for, so the 'u.pas' in the program
        // does not have to exist as a file.
        if (flags & WithUnit)
            Script.OnGetUnit = [](TfsScript&, const std::string&, std::string& text) { text = kUnit; };
        // Small enough to cut off loops that ask for 100 passes, and it also ends the BasicScript
        // loop with step 0, whose counter never reaches its bound.
        if (flags & StepLimit)
            Script.StepLimit = 40;
    }

    // Compiles and runs; everything the host saw, in order.
    std::string Run(const DiffCase& c)
    {
        // The language is chosen before the compiler is called, because the same text could mean
        // something else, or nothing, in another syntax.
        Script.SyntaxType = c.Language;
        Script.Lines.SetText(c.Program);
        // A program that does not compile gives this one line and nothing more: it has no runs, no
        // line report and no After value. The line holds message, position and unit, so the cases
        // that are meant to fail record where the compiler found the fault. It is the same for
        // watched and unwatched hosts.
        if (!Script.CompileScript())
            return "compile: " + Script.ErrorMessage + " at " + Script.ErrorPosition + " " + Script.ErrorUnitName + "\n";
        // Both runs use the program as compiled above, so whatever the first one left in Script is
        // there when the second starts. The outputs of the two follow each other in Output.
        int runs = (m_flags & RunTwice) ? 2 : 1;
        for (int run = 0; run < runs; ++run) {
            // Each run has its own try, so an error is recorded as part of the result and the
            // second run, the line report and After still take place. The text goes after whatever
            // the program had shown before it failed.
            try {
                Script.RunScript();
            } catch (const std::exception& error) {
                Output += "error: " + ErrorText(error) + "\n";
            }
            // Written after the error text, so for a failing program the last line tells where it
            // was when it stopped. Unwatched hosts have nothing counted and leave the report out,
            // which matches what WithoutLineReports removes.
            if (m_watched)
                Output += "lines " + std::to_string(m_lineCount) + ", last " + m_lastLine + "\n";
            // Needs no test of m_watched: the trace is filled by the line handler alone, so it
            // stays empty without one.
            if (!m_trace.empty())
                Output += "trace " + m_trace + "\n";
            // The engine uses these flags to unwind loops and routines. One that stayed set after
            // the run could stop or skip statements in the next one, so it shows up as an extra
            // line in the result. Programs that leave a try block by break or continue, or call
            // HostStop, are the ones that put this to the test.
            if (Script.StopRequested || Script.ExitPending || Script.BreakPending || Script.ContinuePending)
                Output += "flags left set\n";
            // Count and trace start afresh, so the report of a second run covers that run alone.
            m_lineCount = 0;
            m_trace.clear();
            // The hook is set once, between the two runs, on a program that was compiled and has
            // already run without it. Anything the engine settled about late during compiling or
            // the first run must therefore give way: late := 1 is still executed, but reads give
            // 7. Without RunTwice just the After expression could notice the hook.
            if ((m_flags & LateHook) && run == 0) {
                if (TfsCustomVariable* late = Script.FindSymbol("late"))
                    late->ValueHook = [](const std::string&, TfsVarType, const qv::Variant&) { return qv::Variant(7); };
            }
        }
        // Evaluated once, after the last run, so it reads the variables as the program left them,
        // even if it ended in an error. The loop cases use it to record the final counter: for the
        // one that starts at 2147483646, "i" shows what remained of it at the upper edge of the
        // Integers.
        if (c.After) {
            try {
                Output += "after " + Describe(Script.EvaluateExpression(c.After)) + "\n";
            } catch (const std::exception& error) {
                Output += "after error: " + ErrorText(error) + "\n";
            }
        }
        // Output is never cleared here, so a host serves for one case; the test builds a new one
        // for each.
        return Output;
    }

    // Library is declared before Script and so is destroyed after it, which keeps the ParentScript
    // pointer good for as long as Script lives.
    TfsScript Library;
    TfsScript Script;
    // Show, Probe, GetVar and Run itself append to this one string, so its order is the order in
    // which things happened.
    std::string Output;

private:
    unsigned m_flags;
    bool m_watched;
    // Reports since the start of the current run; set back to 0 when Run has written them out.
    int m_lineCount = 0;
    // Overwritten by each report, in the form of an "m " or "r " prefix, the unit name if there is
    // one, and the position.
    std::string m_lastLine;
    std::string m_trace;
};

// ---- The programs ------------------------------------------------------------------------------

const DiffCase kCases[] = {
    // Every operator on every kind of value, through Variant parameters.
    {"variant operand matrix", "PascalScript", R"(var v: array[0..10] of Variant; i, j, n: Integer; line: String;
function E: Variant; begin end;
function Op(n: Integer; a, b: Variant): String;
begin
  try
    case n of
      0: Result := Desc(a + b);
      1: Result := Desc(a - b);
      2: Result := Desc(a * b);
      3: Result := Desc(a / b);
      4: Result := Desc(a div b);
      5: Result := Desc(a mod b);
      6: Result := Desc(a = b);
      7: Result := Desc(a < b);
      8: Result := Desc(a >= b);
      9: Result := Desc(a and b);
      10: Result := Desc(a or b);
      11: Result := Desc(a xor b);
      12: Result := Desc(a shl b);
      13: Result := Desc(-a);
      14: Result := Desc(not a);
    end
  except
    Result := 'E ' + ExceptionClassName
  end
end;
begin
  v[0] := 7; v[1] := -3; v[2] := 2.5; v[3] := 'ab'; v[4] := '12'; v[5] := True; v[6] := Null;
  v[7] := E; v[8] := StrToInt64('5000000000'); v[9] := 0; v[10] := EncodeDate(2020, 1, 2);
  for i := 0 to 10 do
    for j := 0 to 10 do begin
      line := Desc(v[i]) + ' ~ ' + Desc(v[j]) + ':';
      for n := 0 to 12 do line := line + ' | ' + Op(n, v[i], v[j]);
      if j = 0 then line := line + ' | neg ' + Op(13, v[i], 0) + ' | not ' + Op(14, v[i], 0);
      Show(line)
    end
end.)"},

    {"typed arithmetic", "PascalScript", R"(var i, k, z: Integer; d, e, f: Extended; s, t: String; c: Char; b, q: Boolean; v, w: Variant;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
begin
  i := 7; k := -2; z := 0; d := 2.5; e := -0.5; f := 0; s := 'ab'; t := '10'; c := 'z'; b := True; q := False; v := 3; w := '4';
  Show(i + k); Show(i - k); Show(i * k); Show(i / k); Show(i div k); Show(i mod k); Show(-i); Show(not i);
  Show(i shl 2); Show(i shr 1); Show(i xor k); Show(i and k); Show(i or k); Show(-7 mod 3); Show(-7 div 2);
  Show(i + d); Show(d + i); Show(d - e); Show(d * e); Show(d / e); Show(i / 2); Show(-d); Show(d * 2 + i * 3 - e / 4);
  Show(i = k); Show(i <> k); Show(i < d); Show(d >= i); Show(i > 7); Show(i <= 7); Show(d = 2.5); Show(e < 0);
  Show(s < t); Show(s = 'ab'); Show(c > 'a'); Show(b and q); Show(b or q); Show(b xor q); Show(not b); Show(b = q);
  Show(s + t); Show(s + c); Show(c + c); Show(t + s + c);
  Show(v + w); Show(v * w); Show(w + w); Show(v + i); Show(i + v); Show(v / 2); Show(v + d); Show(d + v); Show(w + i);
  try Show(i div z) except Err end;
  try Show(i mod z) except Err end;
  try Show(d / f) except Err end;
  try Show(i / z) except Err end;
  try Show(f / f) except Err end;
  try Show(z / z) except Err end;
  i := 2147483647; Show(i + 1); Show(i * i); Show(-i - 2); Show(i * 2 div 2);
  try i := i + 1 except Err end; Show(i);
  try i := i * 2 except Err end; Show(i);
  d := 1e308; try Show(d * 10) except Err end; try Show(d + d) except Err end; Show(-d * 1.5 < 0);
  d := 0.1; Show(d + 0.2); Show(d * 3 = 0.3); Show(1 / 3);
  v := Null; try Show(v + 1) except Err end; Show(v = Null); try Show(v < 1) except Err end;
  w := 'x1'; try Show(w + 1) except Err end; try Show(w * 1) except Err end; try Show(w < 1) except Err end
end.)"},

    {"assignments convert by declared type", "PascalScript", R"(var i: Integer; d: Extended; s: String; c: Char; b: Boolean; v: Variant;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
begin
  v := 2.5; i := v; Show(i); v := 3.5; i := v; Show(i); v := -2.5; i := v; Show(i);
  v := '42'; i := v; Show(i); d := v; Show(d); s := v; Show(s);
  v := 7; s := v; Show(s); d := v; Show(d); b := v; Show(b); v := 0; b := v; Show(b);
  v := 'abc'; c := v; Show(c); s := c; Show(s);
  try i := v except Err end; Show(i);
  try d := v except Err end; Show(d);
  try b := v except Err end; Show(b);
  v := True; i := v; Show(i); d := i; Show(d); v := i; Show(v); v := d; Show(v);
  v := StrToInt64('5000000000'); try i := v except Err end; d := v; Show(d); v := v + 1; Show(v);
  v := Null; try i := v except Err end; try d := v except Err end; try s := v except Err end;
  v := 'True'; b := v; Show(b); v := 'no'; try b := v except Err end;
  v := 1.5; s := v; Show(s); v := 1e20; s := v; Show(s); v := 0.000012; s := v; Show(s)
end.)"},

    {"compound assignments and folding", "PascalScript", R"(var i, j: Integer; d: Extended; s: String; v: Variant;
begin
  i := 1; i := i + 1; i := 2 + i; i := i * 3; i := 3 * i; i := i - 1; Show(i);
  d := 1; d := d / 4; d := d + 1; d := 2 * d; d := d - 0.25; d := d * d; Show(d);
  d := 3; d := d + i; Show(d); i := i + 0; Show(i);
  s := 'a'; s := s + 'b'; s := 'c' + s; s := s + IntToStr(5); Show(s);
  v := '1'; v := v + 2; Show(v); v := 2 + v; Show(v); v := 'x'; v := v + 'y'; Show(v); v := 'y' + v; Show(v);
  v := 5; v := v / 2; Show(v); v := v * 2; Show(v); v := v - 1; Show(v);
  i := 2147483647; try i := i + 1 except Show(ExceptionClassName) end; Show(i);
  j := 1; j := j + SetVar('j', 10); Show(j);
  j := 1; j := SetVar('j', 10) + j; Show(j);
  j := 1; j := j * 2 + SetVar('j', 10); Show(j);
  d := 2; d := d - SetVar('d', 100); Show(d)
end.)"},

    {"for, while and repeat loops", "PascalScript", R"(var i, n: Integer; d: Extended; v: Variant;
begin
  n := 3; for i := 1 to n do begin n := 10; Show(i) end; Show(i);
  for i := 1 to 3 do begin Show(i); i := i + 10 end; Show(i);
  for i := 5 downto 3 do Show(i); Show(i);
  for i := 1 to 0 do Show(-1); Show(i);
  for d := 1 to 3 do Show(d); Show(d);
  for v := 2 downto 1 do Show(v); Show(v);
  i := 0; while i < 10 do begin i := i + 1; if i mod 2 = 0 then continue; if i > 7 then break; Show(i) end; Show(i);
  i := 0; repeat i := i + 1; if i = 2 then continue; Show(i) until i >= 4;
  for i := 1 to 3 do for n := 1 to 3 do begin if n = 2 then break; Show(i * 10 + n) end; Show(n);
  n := 0; for i := 1 to 30 do n := n + i mod 7; Show(n);
  d := 0; i := 0; while d < 1 do begin d := d + 0.1; i := i + 1 end; Show(i); Show(d)
end.)", TraceLines},

    {"routines, defaults, var parameters and recursion", "PascalScript", R"(var g: Integer; log: String;
function Add3(a, b, c: Extended): Extended; var t: Extended; begin t := a * b; Result := t + c end;
procedure Bump(var x: Integer; by: Integer = 5); begin x := x + by end;
procedure Both(var s: String; var d: Extended); begin s := s + '!'; d := d * 2 end;
function NoResult: Integer; begin end;
function NoResultS: String; begin end;
function NoResultV: Variant; begin end;
function NoResultB: Boolean; begin end;
function Fact(n: Integer): Extended; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end;
function Fib(n: Integer): Integer; var a: Integer; begin if n < 2 then Result := n else begin a := Fib(n - 1); Result := a + Fib(n - 2) end end;
function Deep(n: Integer): Integer; var loc: Integer; begin loc := n * 10; if n = 3 then RaiseException('deep ' + IntToStr(loc)); Result := Deep(n + 1) + loc end;
function Outer(n: Integer): Integer; var loc: Integer; begin loc := n; try Result := Deep(n) except Result := loc * 100 end end;
function Ack(m, n: Integer): Integer;
begin
  if m = 0 then Result := n + 1
  else if n = 0 then Result := Ack(m - 1, 1)
  else Result := Ack(m - 1, Ack(m, n - 1))
end;
function Side(n: Integer): Integer; begin log := log + IntToStr(n); Result := n end;
function Early(n: Integer): Integer; begin Result := 1; if n > 0 then exit; Result := 2 end;
var s: String; d: Extended; a: array[0..2] of Integer;
begin
  Show(Add3(1, 2, 3)); Show(Add3(1.5, 2, 0.25)); Show(Add3(Add3(1, 1, 1), 2, Add3(0, 0, 1)));
  g := 1; Bump(g); Bump(g, 2); Show(g); Bump(3); Bump(a[1], 4); Show(a[1]);
  s := 'a'; d := 1.5; Both(s, d); Show(s); Show(d);
  Show(NoResult); Show(NoResultS); Show(NoResultV); Show(NoResultB);
  Show(Fact(10)); Show(Fib(15)); Show(Ack(2, 3));
  try Show(Deep(1)) except Show(ExceptionMessage) end;
  Show(Outer(1)); Show(Outer(2));
  log := ''; Show(Side(1) + Side(2) * Side(3)); Show(log);
  log := ''; Show((Side(4) > 3) or (Side(5) > 3)); Show((Side(1) > 3) and (Side(6) > 3)); Show(log);
  Show(Early(1)); Show(Early(0));
  Fib(3); NoResult
end.)"},

    {"strings and characters", "PascalScript", R"(var s, t: String; c: Char; i: Integer;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
begin
  s := 'hello'; s[1] := 'J'; Show(s); Show(s[5]); c := s[2]; Show(c);
  t := s; t[1] := 'X'; Show(s); Show(t);
  try s[0] := 'x' except Err end; try Show(s[6]) except Err end; try c := s[0] except Err end;
  t := ''; for i := 1 to Length(s) do t := s[i] + t; Show(t);
  Show(Copy(s, 2, 3)); Show(Pos('l', s)); Show(s + IntToStr(1));
  Show('a' < 'b'); Show('B' < 'a'); Show(s = 'Jello'); Show(s > 'Jell');
  c := 'q'; Show(c + 'r'); s[2] := 'xyz'; Show(s); s[3] := ''; Show(s);
  s := ''; for i := 1 to 5 do s := s + Chr(64 + i); Show(s);
  Delete(s, 2, 2); Show(s); Insert('xy', s, 2); Show(s); Show(Uppercase('ab') + Lowercase('CD'));
  Show(Length(s)); Show('it''s'); Show(#65#66)
end.)"},

    {"arrays of one to three dimensions", "PascalScript", R"(var a, b: array[0..3] of Integer; m: array[1..2, 1..3] of Extended; k: array[0..1, 0..1, 0..1] of Variant;
  i, j, n: Integer; v: Variant;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
procedure Fill(x: Variant); begin x[0] := 'changed'; Show(x[0]) end;
begin
  for i := 0 to 3 do a[i] := i * i;
  b := a; b[0] := 99; Show(a[0]); Show(b[0]);
  for i := 1 to 2 do for j := 1 to 3 do m[i, j] := i + j / 10;
  Show(m[2, 3]); Show(m[1, 1] + m[2, 2]);
  for i := 0 to 1 do for j := 0 to 1 do for n := 0 to 1 do k[i, j, n] := i * 4 + j * 2 + n;
  Show(k[1, 0, 1]); k[1, 1, 1] := 'str'; Show(k[1, 1, 1] + IntToStr(k[0, 0, 1]));
  a[2] := a[2] + 1; a[3] := 1 + a[3]; Show(a[2]); Show(a[3]);
  try a[4] := 1 except Err end; try Show(a[-1]) except Err end; try Show(m[0, 1]) except Err end;
  v := VarArrayCreate([0, 2], varVariant); v[0] := 1; v[1] := 'two'; v[2] := 3.5; Show(v); Show(v[1]);
  Fill(v); Show(v[0]);
  v := VarArrayCreate([0, 1, 0, 1], varInteger); v[1, 1] := 5; Show(v[1, 1]); Show(v[0, 1]); v[0, 0] := '7'; Show(v);
  Show(a); Show(m); Show(k);
  Show(Length(a)); Show([1, 2, 'x']); Show(3 in [1, 3..5]); Show(6 in [1, 3..5]); Show(a[1] in [1]);
  v := [10, Null, 20]; Show(15 in v); Show(25 in v);
  SetLength(v, 2); Show(v)
end.)"},

    {"case, with and try", "PascalScript", R"(var i: Integer; s: String; L: TStringList; v: Variant;
begin
  for i := 0 to 7 do
    case i of
      0: Show('zero');
      1, 2: Show('one-two');
      3..5: Show('three-five');
    else Show('else')
    end;
  s := 'b'; case s of 'a': Show('A'); 'b', 'c': Show('BC') end;
  v := 2.0; case v of 2: Show('two') end; case 9 of 1: Show(1) end;
  L := TStringList.Create; with L do begin Add('x'); Add('y'); Show(Count) end; Show(L.CommaText); Show(L is TStringList); L.Free;
  v := TStringList.Create; with v do begin Add('p'); Show(Count) end;
  try try i := 1 div 0 finally Show('fin') end except Show(ExceptionClassName) end;
  try RaiseException('one') except try RaiseException('two') except Show(ExceptionMessage) end; Show(ExceptionMessage) end;
  try Show(StrToInt('x')) except Show(ExceptionClassName + ' ' + ExceptionMessage) end;
  try v := Null; Show(v + 1) except Show(ExceptionClassName + ' ' + ExceptionMessage) end;
  for i := 1 to 3 do try if i = 2 then continue; Show(i) finally Show('f' + IntToStr(i)) end;
  for i := 1 to 3 do try if i = 2 then break; Show(i) finally Show('g' + IntToStr(i)) end;
  try try RaiseException('inner') finally Show('cleanup') end except Show('caught ' + ExceptionMessage) end;
  try RaiseException('last') finally Show('final') end;
  Show('not reached')
end.)"},

    {"host routines and var write-back", "PascalScript", R"(var a, b: Variant; i: Integer; y, m, d: Word; s: String; f: Extended;
begin
  a := 1; b := 'two'; Swap(a, b); Show(a); Show(b); Swap(1, b); Show(b);
  i := 3; Twice(i); Show(i); f := 1.25; Twice(f); Show(f);
  Inc(i); Inc(i, 10); Dec(i, 2); Show(i); a := 1.5; Inc(a, 2); Show(a); Dec(b); Show(b);
  DecodeDate(EncodeDate(2021, 3, 4), y, m, d); Show(y); Show(m); Show(d);
  s := 'abcdef'; Delete(s, 2, 3); Show(s); Insert('XY', s, 2); Show(s);
  Show(Round(2.5)); Show(Round(3.5)); Show(Trunc(-1.7)); Show(Int(-1.7)); Show(Sqrt(16)); Show(Abs(-3));
  Show(Length(12345)); Show(Format('%d-%s-%.2f', [5, 'x', 1.5])); Show(IntToStr(42) + FloatToStr(0.5));
  Show(VarType(s)); Show(Desc(i)); Show(Chr(321)); Show(Ord('A'));
  try Show(Sqrt(-1)) except Show(ExceptionClassName + ': ' + ExceptionMessage) end;
  try Show(Ln(0)) except Show(ExceptionClassName + ': ' + ExceptionMessage) end
end.)"},

    {"the host reads, writes and evaluates during a run", "PascalScript", R"(var g: Integer; d: Extended;
procedure P(a: Integer);
var loc: Extended;
begin
  loc := a / 4; Probe('a + loc + g'); Probe('loc *'); SetVar('g', 100); Show(g); GetVar('loc'); GetVar('a'); GetVar('g')
end;
begin
  g := 5; d := 1.5; P(3); Show(g); SetVar('d', '2.25'); Show(d); SetVar('fresh', 7); GetVar('fresh'); Probe('g + d');
  Probe('IntToStr(g) + ''!'''); SetVar('g', 'x')
end.)", Plain, "g * 2 + d"},

    {"stop from a nested routine", "PascalScript", R"(var i: Integer;
procedure Inner(n: Integer); begin Show(n); if n = 3 then HostStop; Show(-n) end;
procedure Outer(n: Integer); var j: Integer; begin for j := 1 to 2 do Inner(n + j); Show('outer done') end;
begin
  for i := 0 to 5 do Outer(i * 1);
  Show('end')
end.)", RunTwice},

    {"step limit", "PascalScript", R"(var i, n: Integer;
function F(k: Integer): Integer; begin if k = 0 then Result := 0 else Result := F(k - 1) + 1 end;
begin
  n := F(5); Show(n);
  for i := 1 to 100 do begin n := n + 1; Show(i) end
end.)", StepLimit},

    {"value hook", "PascalScript", R"(var hooked, plain: Integer;
begin hooked := 1; plain := 2; Show(hooked + plain); hooked := hooked + 1; Show(hooked); plain := plain + hooked; Show(plain) end.)",
        ValueHook, "hooked"},

    {"error inside a unit", "PascalScript", "uses 'u.pas';\nvar i: Integer;\nbegin\n  for i := 2 downto 0 do\n    UnitFail(i)\nend.",
        WithUnit},

    {"second run keeps the variables", "PascalScript", R"(var n: Integer; s: String; a: array[0..1] of Integer;
begin n := n + 1; s := s + IntToStr(n); a[n mod 2] := a[n mod 2] + n; Show(s); Show(a) end.)", RunTwice, "n * 10"},

    {"compile errors", "PascalScript", "var s: String; i: Integer;\nbegin\n  s := 'a' - i\nend."},
    {"compile errors in a routine", "PascalScript", "procedure P(a: Integer);\nbegin\n  a := 'x'\nend;\nbegin P(1) end."},

    // ---- C++Script ----
    {"typed arithmetic", "C++Script", R"(int i = 7, k = -2, z = 0; float d = 2.5, e = -0.5; string s = "ab"; bool b = true; Variant v = 3;
{
  Show(i + k); Show(i - k); Show(i * k); Show(i / k); Show(i % k); Show(-i); Show(!b);
  Show(i << 2); Show(i >> 1); Show(i ^ k); Show(i && k); Show(i || k); Show(b && false); Show(b || false);
  Show(i + d); Show(d * e); Show(d / e); Show(i == 7); Show(i != 7); Show(d >= i); Show(s + "c"); Show(s == "ab");
  Show(v + i); Show(v / 2);
  try { Show(i % z); } except { Show(ExceptionClassName + ": " + ExceptionMessage); }
  try { Show(d / z); } except { Show(ExceptionClassName + ": " + ExceptionMessage); }
  i = 2147483647; Show(i + 1);
  try { i = i + 1; } except { Show(ExceptionClassName); } Show(i);
}
)"},

    {"compound operators", "C++Script", R"(int i = 1; float d = 2; string s = "a"; Variant v;
{
  i += 2; i *= 3; i -= 1; i++; i++; i--; Show(i); i /= 2; Show(i);
  d += 1; d *= d; d -= 0.5; d /= 2; d++; Show(d);
  s += "b"; s += IntToStr(1); Show(s);
  v = 1; v += "2"; Show(v); v++; Show(v);
}
)"},

    {"loops, switch and routines", "C++Script", R"(int i, j, n; float acc;
int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
void add(int &x, int y = 1) { x += y; }
float mix(float a, float b, float c) { float t = a * b; return t + c; }
{
  for (i = 0; i < 10; i++) { if (i == 2) continue; if (i == 6) break; Show(i); }
  Show(i);
  i = 5; do { i--; } while (i > 2); Show(i);
  n = 0; while (n < 5) n++; Show(n);
  for (; true; ) { n++; if (n > 8) break; } Show(n);
  for (i = 0, j = 10; i < j; i++, j--) ; Show(i); Show(j);
  n = 0; add(n); add(n, 5); Show(n);
  Show(fib(12)); Show(mix(1.5, 2, 0.25));
  acc = 0; for (i = 1; i <= 10; i++) acc = acc + mix(i, 0.5, 1); Show(acc);
  for (i = 0; i < 4; i++) switch (i) { case 0: Show("zero"); case 1, 2: Show("low"); default: Show("other"); }
  try { n = 1 % 0; } finally { Show("finally"); }
}
)", TraceLines},

    {"arrays and strings", "C++Script", R"(int a[4]; float m[2, 3]; string s; int i, j;
{
  for (i = 0; i < 4; i++) a[i] = i * 3;
  for (i = 0; i < 2; i++) for (j = 0; j < 3; j++) m[i, j] = i * 10 + j / 2;
  Show(a); Show(m); Show(a[3] + m[1, 2]);
  s = "abc"; s[2] = "X"; Show(s); Show(s[1]);
  try { a[4] = 1; } except { Show(ExceptionMessage); }
  try { Show(s[9]); } except { Show(ExceptionMessage); }
}
)"},

    // ---- JScript ----
    {"variant arithmetic and strings", "JScript", R"(var i = 7, d = 2.5, s = "ab", n = "12", b = true, z = 0, u;
Show(i + d); Show(i - d); Show(i * d); Show(i / 2); Show(i % 3); Show(-i); Show(!b);
Show(n + 1); Show(n * 2); Show(n - 1); Show(i + n); Show(n + n); Show(s + s);
try { Show(s + i); } except { Show(ExceptionClassName + ": " + ExceptionMessage); }
try { Show(i + s); } except { Show(ExceptionClassName + ": " + ExceptionMessage); }
Show(i == 7); Show(i != d); Show(s < "b"); Show(i > d); Show(b && (i > 3)); Show(b || false);
Show(u); Show(z == 0);
try { Show(i % z); } except { Show(ExceptionClassName + ": " + ExceptionMessage); }
try { Show(s * 2); } except { Show(ExceptionClassName + ": " + ExceptionMessage); }
try { Show(u + 1); } except { Show(ExceptionClassName + ": " + ExceptionMessage); }
i += 3; i -= 1; i *= 2; i /= 4; i++; Show(i); s += "c"; Show(s); s = 1; s += "1"; Show(s);
)"},

    {"loops, routines and arrays", "JScript", R"(var i, j, s = 0, a[5], m[2, 2], log = "";
function sq(x) { return x * x; }
function add(&acc, v) { acc = acc + v; }
function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }
function three(a, b, c) { var t = a + b; return t * c; }
for (i = 0; i < 5; i++) a[i] = sq(i);
Show(a);
i = 0; while (i < 10) { i++; if (i % 3 == 0) continue; if (i > 8) break; log = log + IntToStr(i); }
Show(log);
do { i--; } while (i > 5); Show(i);
for (i = 0; i < 2; i++) for (j = 0; j < 2; j++) m[i, j] = i + j * 0.5;
Show(m);
add(s, 5); add(s, 2.5); Show(s); Show(fact(10)); Show(three(1, 2, 3));
s = 0; for (i = 1; i <= 20; i++) s = s + three(i, 1, 0.5); Show(s);
switch (s) { case 1: Show("one"); default: Show("other"); }
try { a[7] = 1; } except { Show(ExceptionMessage); }
)", TraceLines},

    // ---- BasicScript ----
    {"arithmetic, strings and conversions", "BasicScript", R"(dim i, d, s, n, z
i = 7
d = 2.5
s = "ab"
n = "12"
z = 0
Show(i + d)
Show(i - d)
Show(i * d)
Show(i / 2)
Show(i \ 2)
Show(i mod 3)
Show(-i)
Show(s & i)
try
  Show(i & s)
catch
  Show(ExceptionClassName & ": " & ExceptionMessage)
end try
Show(n + 1)
Show(n & 1)
Show(s + "c")
Show(i = 7)
Show(i <> d)
Show(s < "b")
Show((i > 3) and (d < 3))
Show(not (i > 3))
try
  Show(i \ z)
catch
  Show(ExceptionClassName & ": " & ExceptionMessage)
end try
try
  Show(s * 2)
catch
  Show(ExceptionClassName & ": " & ExceptionMessage)
end try
i += 3
i -= 1
i *= 2
Show(i)
s = s & "!"
Show(s)
)"},

    {"loops, select and routines", "BasicScript", R"(dim i, j, s, acc, a[3], m[2, 2]
function Sq(x)
  return x * x
end function
sub AddTo(byref t, v)
  t = t + v
end sub
function Three(a, b, c)
  dim t
  t = a * b
  return t + c
end function
for i = 1 to 2 step 0.5
  s = s & i & ","
next
Show(s)
s = ""
for i = 1 to 2 step 0.25
  s = s & i & ","
next
Show(s)
s = ""
for i = 10 to 1 step -3
  s = s & i & " "
next
Show(s)
Show(i)
for i = 0 to 2
  a[i] = Sq(i + 1)
next
Show(a)
for i = 0 to 1
  for j = 0 to 1
    m[i, j] = i * 2 + j
  next
next
Show(m)
acc = 0
AddTo(acc, 5)
AddTo(acc, 0.5)
Show(acc)
acc = 0
for i = 1 to 10
  acc = acc + Three(i, 2, 1)
next
Show(acc)
i = 0
do
  i = i + 1
loop until i >= 5
Show(i)
while i > 0
  i = i - 2
wend
Show(i)
for i = 0 to 3
  select case i
  case 0:
    Show("zero")
  case 1, 2:
    Show("low")
  case else:
    Show("else")
  end select
next
)", TraceLines},

    // ---- Order of evaluation, values kept while other code runs, and loops that count ----
    {"operands read before later code runs", "PascalScript", R"(var x, y: Integer; a: array[0..2] of Variant; v: Variant; s: String;
function Bump: Integer; begin x := x + 100; Result := 1 end;
function Pair(p, q: Integer): Integer; begin Result := p * 10 + q end;
function Ordered(p, q: Integer): Integer; begin if p > q then Result := Ordered(q, p) else Result := p * 10 + q end;
function Half(d: Extended): Extended; begin Result := d / 2 end;
procedure Twice(n: Integer); begin n := n + 1; n := n * 2; Show(n) end;
begin
  x := 1; Show(x + Bump); x := 1; Show(Bump + x); x := 1; Show(x * 2 + Bump); x := 1; Show(-x + Bump);
  x := 1; Show(Pair(x, Bump)); x := 1; x := x + Bump; Show(x); x := 1; y := x + Bump * x; Show(y);
  Show(Ordered(9, 3)); Show(Half(3)); Twice(4);
  v := VarArrayCreate([0, 1], varVariant); v[0] := 5; v[1] := v; v := v[0]; Show(v);
  a[0] := 1; a[1] := a[0] + a[0]; a[a[1]] := 7; Show(a); a[0] := a; Show(a);
  v := a; v[0] := 'changed'; Show(Length(a)); Show(v[0]);
  s := ''; while s < 'aaaa' do s := s + 'a'; Show(s);
  x := 3; if x then Show('x holds'); v := 0.0; if v then Show('no') else Show('zero is false');
  v := -0.5; if v then Show('nonzero holds')
end.)"},

    {"a hook set after the first run", "PascalScript", R"(var late, i, n: Integer;
begin
  late := 1; n := 0;
  for i := 1 to late + 2 do n := n + late;
  late := late + 1;
  Show(late); Show(n); Show(late * 2)
end.)", RunTwice | LateHook, "late + i"},

    {"counting loops under a step limit", "C++Script", R"(int i, n;
{
  n = 0;
  for (i = 0; i < 100; i++) { n = n + i; Show(i); }
})", StepLimit, "i"},

    {"counting loops in every direction", "JScript", R"(var i, n = 0;
for (i = 10; i > 7; i--) Show(i);
for (i = 0; true; i++) { if (i > 2) break; Show(i); }
for (i = 0; i < 3.5; i++) n = n + i;
Show(n);
for (i = "0"; i < 3; i++) Show(i);
for (i = 2147483646; i <= 2147483647; i++) Show(i);
Show(i);
for (i = 0; i < 10; i++) { Show(i); if (i == 2) HostStop(); }
Show("after");)", Plain, "i"},

    {"an integer counter that overflows", "C++Script", R"(int i;
{
  for (i = 2147483646; i <= 2147483647; i++) Show(i);
})", Plain, "i"},

    {"a step of nought under a step limit", "BasicScript", R"(dim i, n
n = 0
for i = 1 to 3 step 0
  n = n + 1
next
Show(n))", StepLimit, "n"},

    {"integer counters at their edges", "BasicScript", R"(dim i, n, s, k
s = ""
for i = 2147483645 to 2147483647
  s = s & i & " "
next
Show(s)
Show(i)
s = ""
for i = -2147483646 to -2147483648 step -1
  s = s & i & " "
next
Show(s)
Show(i)
for i = 2147483600 to 2147483647 step 40
  Show(i)
next
Show(i)
k = -2
n = 3
for i = n * 3 to n step k
  Show(i)
  i = i + 100
next
Show(i)
for i = 5 to 1
  Show(-1)
next
Show(i)
n = 0
for i = 1 to 3
  n = n + i
  if i = 2 then break
next
Show(n)
Show(i)
for i = 1 to 2.5
  Show(i)
next
Show(i))", TraceLines, "i"},

    {"Inc and Dec at the edges of the Integers", "PascalScript", R"(var i, j: Integer; v: Variant;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
begin
  i := 2147483646; Inc(i); Show(i); try Inc(i) except Err end; Show(i);
  i := -2147483647; Dec(i); Show(i); try Dec(i, 1) except Err end; Show(i);
  i := 5; Inc(i, 10); Dec(i, 3); Show(i); try Dec(i, -2147483647 - 1) except Err end; Inc(i, -20); Show(i);
  v := 2147483647; Inc(v); Show(v); Dec(v, 2); Show(v);
  v := 2.5; Inc(v); Show(v); v := '4'; Inc(v); Show(v);
  i := 0; for j := 1 to 5 do Inc(i, j); Show(i);
  j := 3; Inc(i, j); Show(i)
end.)", TraceLines},
    {"Inc and Dec at the edges of the Integers", "JScript", R"(var i, k = 7;
i = 2147483646; Inc(i); Show(i); Inc(i); Show(i);
i = -5; Dec(i, 3); Show(i);
i = "x"; try { Inc(i); } except { Show(ExceptionMessage); } Show(i);
i = 1; Inc(i, k); Show(i);)"},

    {"arguments that stop being numbers half way", "PascalScript", R"(var a, b, c: Variant; i: Integer;
function F(p, q, r: Variant): String; begin Result := Desc(p) + ' ' + Desc(q) + ' ' + Desc(r) end;
function Swap(p, q: Integer): Integer; begin if p > q then Result := Swap(q, p) else Result := p * 10 + q end;
begin
  a := 1; b := 2.5; c := 3;
  for i := 1 to 3 do begin
    Show(F(a, b, c)); Show(F(c, 7, a));
    if i = 1 then b := 'text' else b := Null;
  end;
  Show(Swap(9, 4)); Show(Swap(i, 1))
end.)"},

    // ---- Members of a Variant that holds nothing: each use raises and leaves the Variant
    // alone, until it holds an object; the second run starts with the object ----
    {"members of a Variant that holds nothing", "PascalScript", R"(var v, w, u: Variant; i: Integer;
function E: Variant; begin end;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
procedure Touch(p: Variant); begin try p.Add('p'); Show(p.Count) except Err end end;
begin
  for i := 1 to 3 do begin
    if i = 3 then v := TStringList.Create;
    try v.Text := 'a'; Show('set') except Err end;
    try Show(v.Count) except Err end;
    try Show(v[0]) except Err end;
    try with w do Add('x') except Err end;
    Touch(v);
    Show(VarType(v))
  end;
  u := E; try u.Text := 'e' except Err end; Show(VarType(u))
end.)", RunTwice, "v.Count"},
    {"members of a Variant that holds nothing", "C++Script", R"(Variant v, u; int i;
Variant E() { }
void Err() { Show(ExceptionClassName + ": " + ExceptionMessage); }
void Touch(Variant p) { try { p.Add("p"); Show(p.Count); } except { Err(); } }
{
  for (i = 1; i <= 3; i++) {
    if (i == 3) v = new TStringList;
    try { v.Text = "a"; Show("set"); } except { Err(); }
    try { Show(v.Count); } except { Err(); }
    try { Show(v[0]); } except { Err(); }
    Touch(v);
    Show(VarType(v));
  }
  u = E(); try { u.Text = "e"; } except { Err(); } Show(VarType(u));
})", RunTwice, "v.Count"},
    {"members of a Variant that holds nothing", "JScript", R"(var v, w, i;
function Err() { Show(ExceptionClassName + ": " + ExceptionMessage); }
function Touch(p) { try { p.Add("p"); Show(p.Count); } except { Err(); } }
for (i = 1; i <= 3; i++) {
  if (i == 3) v = new TStringList;
  try { v.Text = "a"; Show("set"); } except { Err(); }
  try { Show(v.Count); } except { Err(); }
  try { Show(v[0]); } except { Err(); }
  try { with (w) Add("x"); } except { Err(); }
  Touch(v);
  Show(VarType(v));
})", RunTwice, "v.Count"},
    {"members of a Variant that holds nothing", "BasicScript", R"(dim v, w, i
sub Err
  Show(ExceptionClassName & ": " & ExceptionMessage)
end sub
sub Touch(p)
  try
    p.Add("p")
    Show(p.Count)
  catch
    Err
  end try
end sub
for i = 1 to 3
  if i = 3 then v = new TStringList
  try
    v.Text = "a"
    Show("set")
  catch
    Err
  end try
  try
    Show(v.Count)
  catch
    Err
  end try
  try
    Show(v[0])
  catch
    Err
  end try
  try
    with w
      Add("x")
    end with
  catch
    Err
  end try
  Touch(v)
  Show(VarType(v))
next)", RunTwice, "v.Count"},

    // ---- The benchmark's predator-prey loop, short, in each language ----
    {"counting loops whose body moves the counter or the bound", "C++Script", R"(int i, n, k;
void Bump() { i = i + 2; }
{
  for (i = 0; i < 10; i++) { if (i == 3) i = 7; Show(i); }
  Show(i);
  n = 6;
  for (i = 0; i < n; i++) { if (i == 1) n = 3; Show(i); }
  Show(i);
  for (i = 0; i < 8; i++) Bump();
  Show(i);
  for (i = 10; i >= 0; i -= 3) { Show(i); if (i == 7) i--; }
  Show(i);
  for (i = 0; i <= 9; i += 4) { if (i == 4) continue; Show(i); }
  for (i = 0; i < 100; i += 5) { if (i == 10) break; Show(i); }
  Show(i);
  for (i = 5; i < 5; i++) Show(i);
  for (i = 0; i > 3; i--) Show(i);
  Show(i);
  k = 0;
  for (i = 0; i < 1000; i++) k = k + i;
  Show(k); Show(i);
})"},

    {"counting loops at the edges of the Integers", "JScript", R"(var i, n;
for (i = 2147483640; i < 2147483647; i += 3) Show(i);
Show(i);
for (i = -2147483646; i >= -2147483648; i--) Show(i);
Show(i);
for (i = -2147483647; i > -2147483648; i -= 2147483647) Show(i);
Show(i);
for (i = 0; i < 3; i++) { if (i == 1) i = 1.5; Show(i); }
Show(i);
for (i = 0.5; i < 3; i++) Show(i);
n = 2.5;
for (i = 0; i <= n; i++) Show(i);
n = "3";
for (i = 0; i < n; i++) Show(i);
n = 2;
for (i = 0; i < n; i++) { Show(i); if (i == 1) n = "x"; }
Show(i);)"},

    {"counting loops at the edges of the Integers", "C++Script", R"(int i; float f;
{
  for (f = 0; f < 2; f++) Show(f);
  for (i = 2147483640; i < 2147483647; i += 3) Show(i);
}
)", Plain, "i"},

    {"counting loops traced and stopped", "C++Script", R"(int i, n;
int Find(int m) {
  int j;
  for (j = 0; j < 10; j++)
    if (j == m) return j;
  return -1;
}
{
  n = 0;
  for (i = 0; i < 3; i++)
    n = n + Find(i + 1);
  Show(n);
  for (i = 0; i < 5; i++) { Show(i); if (i == 1) HostStop(); }
  Show("after");
})", TraceLines, "i"},

    {"counting loops over hooked variables", "JScript", R"(var i, hooked, late;
for (i = 0; i < hooked; i += 20) Show(i);
Show(i);
for (i = 0; i < 3; i++) Show(late);
Show(i);)", ValueHook | RunTwice | LateHook, "i"},

    {"calls inside arithmetic and assignments", "PascalScript", R"(var x, k: Integer; d: Extended; v: Variant; s: String; b: Boolean;
function Num(a: Variant): Variant; begin Result := a end;
function Big: Integer; begin Result := 2147483647 end;
function Half(a: Extended): Extended; begin Result := a / 2 end;
function Bump: Integer; begin x := x + 100; Result := 1 end;
function Nothing: Variant; begin end;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
begin
  x := 5; x := x + Bump; Show(x);
  x := 5; x := Bump + x; Show(x);
  d := 2; d := d * Half(3); Show(d);
  d := Half(7); Show(d); k := Num(3.5); Show(k); k := Num(2.5); Show(k); s := Num(1.5); Show(s); b := Num(1); Show(b);
  v := 3; v := v + Num('4'); Show(v);
  v := 3; v := v - Num(2.5) * 2; Show(v);
  v := Num(1) + Nothing; Show(v);
  v := 2 * Num(True); Show(v);
  v := Num('a') + Num('b'); Show(v);
  v := Big + 1; Show(v);
  v := Num(7) div Num(2); Show(v); v := Num(7) mod Num(-2); Show(v); v := Num(7) / Num(2); Show(v);
  v := Num(2147483647) * Num(2); Show(v);
  try v := 1e308 * Num(10); Show(v) except Err end;
  d := 1; d := d + Nothing; Show(d);
  try k := 1; k := k + Big; Show(k) except Err end;
  try v := Num(1) / Num(0); Show(v) except Err end;
  try v := Num(1) div Num(0); Show(v) except Err end;
  try d := 1; d := d * Num('x'); Show(d) except Err end;
  try d := 1; d := d / (Num(0) * 1); Show(d) except Err end;
  try v := Num(Null) + 1; Show(v) except Err end;
  Show(x); Show(k); Show(d)
end.)"},

    {"calls inside arithmetic and assignments", "JScript", R"(var x, v, s;
function Num(a) { return a; }
function Bump() { x = x + 100; return 1; }
function Nothing() { }
function Str() { return "7"; }
x = 5; x = x + Bump(); Show(x);
x = 5; x += Bump() * 2; Show(x);
x = 5; x -= Str(); Show(x);
x = 5; x = x * Num(2.5); Show(x);
v = Num(3) + Str(); Show(v);
v = Num(2147483647) + Num(1); Show(v);
v = Num(-2147483647) - Num(2); Show(v);
v = Num(1) + Nothing(); Show(v);
v = 10 % Num(4); Show(v);
v = Num(1.5) * Num(2); Show(v);
s = 0; s += Num(0.1); s += Num(0.2); Show(s);
Show(x);
v = Num(1e308) * 10; Show(v);)"},

    {"arithmetic trees over changing operands", "PascalScript", R"(var a, b, c: Extended; v, w: Variant; i: Integer;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
function T(p, q: Variant): Variant; begin Result := p * (1.5 - 0.25 * q) end;
begin
  a := 1.5; b := -2.25; c := 0.125;
  Show(a * (b - c * a) + b); Show((a - b) * (c + a) - a / b); Show(a / (b * c) / (a - b));
  try Show(a * b / (b + 2.25)) except Err end;
  try Show(a / (b - b) * c) except Err end;
  c := 1e300; try Show(c * c - a * b) except Err end;
  try Show(a - c * (c * 0.5)) except Err end;
  c := 0.125;
  for i := 0 to 10 do begin
    case i of
      0: begin v := 1.5; w := 2.5 end;
      1: begin v := 3; w := 0.5 end;
      2: begin v := 2147483647; w := 2147483647 end;
      3: begin v := '4'; w := 0.5 end;
      4: begin v := Null; w := 1.5 end;
      5: begin v := 1e300; w := 1e300 end;
      6: begin v := 0.5; w := 0 end;
      7: begin v := True; w := 2.5 end;
      8: begin v := 5000000000; w := 2.5 end;
      9: begin v := 'x'; w := 1 end;
      10: begin v := 0.5; w := 2.5 end;
    end;
    try Show(v * (w - 0.25 * v) + w * w) except Err end;
    try Show((v - w) / (w * 2.0 - 1.0) + c) except Err end;
    try Show(v * w * (0.1 * v - 0.4)) except Err end;
    try Show(v / w - v / 2.5 * a) except Err end;
    try Show(T(v, w)) except Err end;
    try a := a + c * v * (w - 0.5); Show(a) except Err end;
  end;
  Show(a)
end.)"},
    {"arithmetic trees over changing operands", "JScript", R"(var a, b, i, r, hooked;
function T(p, q) { return p * (1.5 - 0.25 * q); }
for (i = 0; i < 9; i++) {
  if (i == 0) { a = 1.5; b = 2.5; }
  if (i == 1) { a = 3; b = 0.5; }
  if (i == 2) { a = 2147483647; b = 2147483647; }
  if (i == 3) { a = "4"; b = 0.5; }
  if (i == 4) { a = null; b = 1.5; }
  if (i == 5) { a = 2.5; b = -0.5; }
  if (i == 6) { a = true; b = 2.5; }
  if (i == 7) { a = "ab"; b = 2.5; }
  if (i == 8) { a = 0.25; b = 0.75; }
  r = a * (b - 0.25 * a) + b * b; Show(r);
  r = (a - b) * (a + b) * 0.5; Show(r);
  r = a * hooked * (b + 0.5); Show(r);
  r = 0.5 * b - (a + hooked * 0.5); Show(r);
  r += a * b * 2.5; Show(r);
  Show(T(a, b));
}
Show(a);)", ValueHook},
    {"arithmetic trees with Integer constants", "PascalScript", R"(var x, y, z, h, dx, dy, dz: Extended; v, w: Variant; i: Integer;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
begin
  x := 1; y := 1; z := 1; h := 0.001;
  for i := 1 to 200 do begin
    dx := 10 * (y - x); dy := x * (28 - z) - y; dz := x * y - 8 / 3 * z;
    x := x + h * dx; y := y + h * dy; z := z + h * dz;
  end;
  Show(x); Show(y); Show(z);
  for i := 0 to 6 do begin
    case i of
      0: v := 2.5;
      1: v := 3;
      2: v := 2147483647;
      3: v := '4';
      4: v := Null;
      5: v := 1e300;
      6: v := 0.0;
    end;
    try Show(10 * (v - 2) + 2147483647 * v) except Err end;
    try Show(v * (28 - x) / (3 - v * 1)) except Err end;
    try Show((1 - v) * 3 * v - 7 / 2 * 0.5) except Err end;
    try Show(2 * v * 2147483647 * 2) except Err end;
    try w := v; Show(0 - w * 1 + 2 * (w - 0.5)) except Err end;
  end
end.)"},
    {"arithmetic trees with Integer constants", "BasicScript", R"(dim x, y, z, h, dx, dy, dz, i
x = 1
y = 1.5
z = 1
h = 0.001
for i = 1 to 200
  dx = 10 * (y - x)
  dy = x * (28 - z) - y
  dz = x * y - 8 / 3 * z
  x = x + h * dx
  y = y + h * dy
  z = z + h * dz
next
Show(x)
Show(y)
Show(z))"},
    {"array stores from slots", "PascalScript", R"(var h: array[0..3] of Variant; e: array[0..3] of Extended; k: Integer; d: Extended; v, w: Variant; s: String;
procedure Err; begin Show(ExceptionClassName + ': ' + ExceptionMessage) end;
begin
  k := 1; d := 2.5; s := 'ab'; v := 2;
  h[k] := d; h[v] := k; h[k + 1] := s; e[k] := k; e[v] := d; Show(h[1]); Show(h[2]); Show(e[1]); Show(e[2]);
  v := '3'; h[v] := d; Show(h[3]);
  v := 2.6; h[v] := s; Show(h[3]);
  w := Null; h[0] := w; Show(h[0]); h[k] := 5000000000; Show(h[1]);
  v := s; try e[k] := v; Show(e[1]) except Err end;
  try v := 7; h[v] := k except Err end;
  try v := Null; h[v] := k except Err end;
  Show(h)
end.)"},
    {"array stores from slots", "JScript", R"(var h[4], i, x, hooked;
i = 1; x = 2.5; h[i] = x; h[hooked - 40] = i; Show(h[1]); Show(h[2]);
i = "3"; h[i] = x; Show(h[3]);
i = 0.5; h[i] = "s"; Show(h[0]);
i = 2; x = null; h[i] = x; Show(h[2]);
x = "ab"; h[i] = x; Show(h[2]);
Show(h);)", ValueHook},
    {"model loop", "PascalScript", R"(var x, y, dt: Extended; i, N: Integer; s: String; h: array[0..99] of Extended;
function Rate(a, b: Extended): Extended; begin Result := a * (1.1 - 0.4 * b) end;
begin
  N := 3000; x := 10; y := 1; dt := 0.001; s := '';
  for i := 1 to N do begin
    x := x + dt * Rate(x, y);
    y := y + dt * y * (0.1 * x - 0.4);
    h[i mod 100] := x;
    if i mod 1000 = 0 then s := s + 'x';
  end;
  Show(x); Show(y); Show(s); Show(h[7])
end.)"},
    {"model loop", "C++Script", R"(float x, y, dt; int i, N; string s; float h[100];
float Rate(float a, float b) { return a * (1.1 - 0.4 * b); }
{
  N = 3000; x = 10; y = 1; dt = 0.001; s = "";
  for (i = 1; i <= N; i++) {
    x = x + dt * Rate(x, y);
    y = y + dt * y * (0.1 * x - 0.4);
    h[i % 100] = x;
    if (i % 1000 == 0) s = s + "x";
  }
  Show(x); Show(y); Show(s); Show(h[7]);
})"},
    {"model loop", "JScript", R"(var x, y, dt, i, N, s, h[100];
function Rate(a, b) { return a * (1.1 - 0.4 * b); }
N = 3000; x = 10; y = 1; dt = 0.001; s = "";
for (i = 1; i <= N; i++) {
  x = x + dt * Rate(x, y);
  y = y + dt * y * (0.1 * x - 0.4);
  h[i % 100] = x;
  if (i % 1000 == 0) s = s + "x";
}
Show(x); Show(y); Show(s); Show(h[7]);)"},
    {"model loop", "BasicScript", R"(dim x, y, dt, i, N, s, h[100]
function Rate(a, b)
  return a * (1.1 - 0.4 * b)
end function
N = 3000
x = 10
y = 1
dt = 0.001
s = ""
for i = 1 to N
  x = x + dt * Rate(x, y)
  y = y + dt * y * (0.1 * x - 0.4)
  h[i mod 100] = x
  if i mod 1000 = 0 then s = s & "x"
next
Show(x)
Show(y)
Show(s)
Show(h[7]))"},
};

// The "=== " at the front is what ReadRecorded looks for, and writing and looking up both go
// through here, so the two cannot drift apart. A case gives, for example, "=== model loop
// [JScript]". Renaming a case changes its title, and the recorded file has to carry the new one
// before the case is found again.
std::string CaseTitle(const DiffCase& c)
{
    return std::string("=== ") + c.Name + " [" + c.Language + "]";
}

// The recorded file: title line → the lines below it up to the next title.
std::map<std::string, std::string> ReadRecorded(const std::string& path)
{
    std::map<std::string, std::string> recorded;
    // Opened as binary, like the writing side, so line ends are not translated. A \r inside a
    // shown string then survives the trip through the file and still matches.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string title;
    while (std::getline(in, line)) {
        // A line counts as a title if it begins with "=== ", so no program may show a text in
        // which a line starts that way: the rest of its output would land under a false title.
        if (line.rfind("=== ", 0) == 0) {
            title = line;
            // Creates the entry at once, so a case whose output is empty is still found, with an
            // empty text.
            recorded[title];
        } else if (!title.empty()) {
            // getline takes the \n away and it is put back here. Everything Run appends ends in
            // \n, so the collected text equals the output that was written, even when a shown
            // string contains line breaks. Lines before the first title are dropped.
            recorded[title] += line + "\n";
        }
    }
    // A file that cannot be opened gives an empty map and no error here; the test checks for that
    // and names the path.
    return recorded;
}

// A recorded output without its line reports.
std::string WithoutLineReports(const std::string& output)
{
    // Turns the one recorded text into what an unwatched host must produce, so the file does not
    // need a second version of each result.
    std::istringstream in(output);
    std::string kept;
    std::string line;
    while (std::getline(in, line)) {
        // Takes out the lines that Run writes for the count and the trace and keeps the rest,
        // including errors, "flags left set" and the After value. What Show writes begins with the
        // kind of the value, so it is not mistaken for a report.
        if (line.rfind("lines ", 0) != 0 && line.rfind("trace ", 0) != 0)
            kept += line + "\n";
    }
    return kept;
}

// Each program runs twice on fresh hosts: with a line handler, compared with the whole recorded
// text, and without one, compared with the same text less its line reports. With QV_UPDATE_GOLDEN
// set the results of the first kind are written to the file instead and nothing is compared.
TEST(Differential, ProgramsGiveTheRecordedResults)
{
    // Decimal signs and date formats reach the recorded text through FloatToStr, Format and the
    // Variant conversions, so the settings are fixed for as long as this object lives, whatever
    // the machine uses.
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    // Has to come before the first DiffHost, whose constructor attaches the registered modules;
    // without it the programs that create a TStringList would not compile.
    RegisterClassesModule();
    const std::string path = std::string(QV_TEST_DATA) + "/script/differential.txt";
    if (std::getenv("QV_UPDATE_GOLDEN")) {
        // Opening the file this way empties it, and all cases are written again, not just new
        // ones. A result that has changed for an old program therefore goes into the file without
        // a failure and can be seen only by comparing the file with its former contents.
        std::ofstream out(path, std::ios::binary);
        for (const DiffCase& c : kCases) {
            DiffHost host(c.Flags);
            out << CaseTitle(c) << "\n" << host.Run(c);
        }
        // Ends the test here and reports it as skipped, so a run that wrote its own reference
        // cannot pass for one that was checked against it.
        GTEST_SKIP() << "recorded results written";
    }
    std::map<std::string, std::string> recorded = ReadRecorded(path);
    // Without this, an unreadable file would look like a missing record for the first program;
    // here the path is printed instead.
    ASSERT_FALSE(recorded.empty()) << path;
    for (const DiffCase& c : kCases) {
        SCOPED_TRACE(CaseTitle(c));
        auto found = recorded.find(CaseTitle(c));
        // A case without a record ends the whole test, and the cases after it are not run. This is
        // what happens after a program is added until its result has been written to the file.
        ASSERT_NE(found, recorded.end());
        {
            // The block destroys the watched host, and its line handler with it, before the
            // unwatched one is built. The second half depends on no handler being left, so the two
            // hosts must not live at the same time.
            DiffHost host(c.Flags);
            EXPECT_EQ(host.Run(c), found->second);
        }
        // Unwatched (no line handler left in the process), statements take the paths that skip
        // line reports and step counts: the same results but for the line reports.
        DiffHost unwatched(c.Flags, false);
        // Uses the recorded text and not the output of the watched run, so a case that goes wrong
        // in both ways is reported twice; the added "unwatched" tells the two failures apart.
        EXPECT_EQ(unwatched.Run(c), WithoutLineReports(found->second)) << "unwatched";
    }
}

}
}
