// The standard library: its routines' results and failures under fixed regional settings,
// called from PascalScript programs.
#include "tests/script/ScriptHost.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

using test::ScriptHost;

// Turns an expression into a one-line PascalScript program that prints it, runs the program on a
// ScriptHost and compares the value or the error message. Evaluate does this for one expression
// and CheckTable for a table, and the test that calls them has to set the format settings first,
// since neither does. Routines that change their arguments need statements and variables, so they
// are tested with complete programs instead.
struct LibCase {
    // Placed between the brackets of a Print call, so it has to be a single value and not a
    // statement.
    const char* Expression;
    const char* Expected; // the printed value, or "error: <message>"
};

// A failing expression never reaches Print, so its result is "error: <message>" with nothing in
// front.
std::string Evaluate(ScriptHost& host, const std::string& expression)
{
    std::string out = host.Run("PascalScript", "begin Print(" + expression + ") end.");
    // Takes off the one line feed that Print adds. Error messages have none and pass unchanged;
    // the empty test comes first because back() may not be called on an empty string.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void CheckTable(std::span<const LibCase> cases)
{
    // One host serves the whole table: Run clears the printed text and Compile clears the script
    // before each program.
    ScriptHost host;
    for (const LibCase& c : cases) {
        SCOPED_TRACE(c.Expression);
        EXPECT_EQ(Evaluate(host, c.Expression), c.Expected);
    }
}

// Round takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. StrToInt refuses
// 99999999999, which is above 2147483647, and StrToInt64 takes it. Chr keeps the low byte: 321 -
// 256 = 65, "A". The '|' added to some strings makes an empty result visible. The literal with
// \xC1 is split before "B" because B is a hexadecimal digit and would become part of the escape.
const LibCase kEnglish[] = {
    // Conversion.
    {"IntToStr(-42)", "-42"},
    {"FloatToStr(0.1 + 0.2)", "0.3"},
    {"FloatToStr(1e20)", "1E20"},
    {"StrToInt(' 12')", "12"},
    {"StrToInt('12a')", "error: '12a' is not a valid integer value"},
    {"StrToInt('99999999999')", "error: '99999999999' is not a valid integer value"},
    {"StrToInt64('99999999999')", "99999999999"},
    {"StrToFloat('2.5') * 2", "5"},
    {"StrToFloat('x')", "error: 'x' is not a valid floating point value"},
    {"DateToStr(EncodeDate(2024, 2, 29))", "2/29/2024"},
    {"DateTimeToStr(EncodeDate(2024, 2, 29))", "2/29/2024"},
    {"VarToStr(Null) + '|'", "|"},
    {"StrToDate('13/45/2020')", "error: '13/45/2020' is not a valid date"},
    // Formatting.
    {"Format('%s=%d', ['x', 5])", "x=5"},
    {"Format('%5.2f|%-4s|%x', [3.14159, 'ab', 255])", " 3.14|ab  |FF"},
    {"Format('%d', ['x'])", "error: Format '%d' invalid or incompatible with argument"},
    {"FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
    {"FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(2023, 4, 5) + EncodeTime(13, 7, 0, 0))", "2023-04-05 13:07"},
    // Date and time.
    {"DayOfWeek(EncodeDate(2023, 4, 2))", "1"},
    {"IsLeapYear(1900)", "False"},
    {"DaysInMonth(2000, 2)", "29"},
    {"DaysInMonth(1900, 2)", "28"},
    {"DaysInMonth(2023, 4)", "30"},
    {"DaysInMonth(2023, 13)", "0"},
    {"EncodeDate(2023, 2, 29)", "error: Invalid argument to date encode"},
    {"EncodeTime(24, 0, 0, 0)", "error: Invalid argument to time encode"},
    // Strings.
    {"Length(12345)", "5"},
    {"Length([1, 2, 3])", "3"},
    {"Copy('abcdef', 0, 2)", "ab"},
    {"Copy('abcdef', 5, 10)", "ef"},
    {"Copy('abc', 4, 1) + '|'", "|"},
    {"Pos('cd', 'abcdcd')", "3"},
    {"Pos('x', 'abc')", "0"},
    {"Uppercase('\x9E" "lu\x9D') + Lowercase('\xC1" "B')", "\x8E" "LU\x8D\xE1" "b"}, // Windows-1250 letters
    {"NameCase('hELLO wORLD')", "Hello World"},
    {"NameCase('a  b')", "A  B"},
    {"CompareText('abc', 'ABD')", "-1"},
    {"CompareText('abc', 'ABC')", "0"},
    {"CompareText('b', 'A')", "1"},
    {"Chr(321)", "A"},
    {"Ord('A')", "65"},
    {"Ord('')", "0"},
    {"Trim(#9' x '#13)", "x"},
    // Mathematics.
    {"Round(2.5)", "2"},
    {"Round(3.5)", "4"},
    {"Round(-2.5)", "-2"},
    {"Round(1e12)", "1000000000000"}, // the whole value, not its low 32 bits
    {"Round(1e30)", "error: Invalid floating point operation"},
    {"Trunc(-1.7)", "-1"},
    {"Trunc(-3e10)", "-30000000000"},
    {"Int(-1.7)", "-1"},
    {"Frac(-1.75)", "-0.75"},
    {"Sqrt(-1)", "error: Invalid floating point operation"},
    {"Ln(0)", "error: Floating point division by zero"},
    {"Ln(-1)", "error: Invalid floating point operation"},
    {"Abs(-3)", "3"},
    {"Sin(1e20)", "0"},
    {"Round(Pi * 1000)", "3142"},
    // Other.
    {"ValidInt('12a')", "False"},
    {"ValidInt('-12')", "True"},
    {"ValidFloat('1.5e3')", "True"},
    {"ValidDate('nonsense')", "False"},
    {"VarType(Null)", "1"},
    {"VarType('a')", "256"},
    {"VarType(VarArrayCreate([0, 1], varInteger))", "8195"},
    {"CreateOleObject('No.Such.Class')", "error: Invalid class string"},
};

TEST(StdLib, RoutinesUnderEnglishSettings)
{
    // Has to be in force before CheckTable starts, as the rows expect a decimal point and
    // month/day/year dates.
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    CheckTable(kEnglish);
}

// Only text is affected by these settings: number literals in the program keep their point, as in
// FloatToStr(2.5). Format rounds the half in 2.25 up to 2,3, unlike Round, which goes to the even
// neighbour.
const LibCase kCzech[] = {
    {"FloatToStr(2.5)", "2,5"},
    {"StrToFloat('2,5') * 2", "5"},
    {"FormatFloat('0.00', 1.5)", "1,50"},
    {"Format('%.1f', [2.25])", "2,3"},
    {"DateToStr(EncodeDate(2024, 2, 9))", "9.2.2024"},
    {"ValidFloat('1,5')", "True"},
};

TEST(StdLib, RoutinesUnderDecimalCommaSettings)
{
    qv::ScopedFormatSettings locale(qv::CzechFormatSettings());
    CheckTable(kCzech);
}

// The printed lines follow the statements in order: x goes 1, 2, 7, 6; Delete behind the end
// changes nothing, and Insert at 99 appends. The date parts join to 2021 * 10000 + 7 * 100 + 14 =
// 20210714, and the time parts add up to 1 + 2 + 3 + 4 = 10.
TEST(StdLib, VarRoutinesWriteBack)
{
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    ScriptHost host;
    // The raw string keeps its line breaks, which the // comment inside the program needs to end.
    // It stops at the first bracket followed by a double quote, so the program may not contain
    // that pair.
    EXPECT_EQ(host.Run("PascalScript", R"(var x: Integer; s, t: String; v: Variant; y, m, d: Word; h, n, sec, ms: Word;
begin
  x := 1; Inc(x); Inc(x, 5); Dec(x); Print(x);
  s := 'abcdef'; Delete(s, 2, 3); Print(s);
  s := 'abc'; Delete(s, 9, 1); Print(s);
  t := 'ad'; Insert('bc', t, 2); Insert('!', t, 99); Print(t);
  s := 'hello'; SetLength(s, 3); Print(s);
  v := VarArrayCreate([0, 4], varVariant); v[2] := 'kept'; SetLength(v, 3); Print(Length(v)); Print(v[2]);
  DecodeDate(EncodeDate(2021, 7, 14), y, m, d); Print(y * 10000 + m * 100 + d);
  DecodeTime(EncodeTime(1, 2, 3, 4), h, n, sec, ms); Print(h + n + sec + ms);
  v := EncodeDate(2020, 1, 31); Print(ValidDate(v));
  s := ''; for x := 1 to 300 do s := s + 'a'; Print(Length(Format('%s', [s]))); // not cut to 255 characters
end.)"),
        "6\naef\nabc\nabcd!\nhel\n3\nkept\n20210714\n10\nTrue\n300\n");
}

TEST(StdLib, RaiseExceptionReachesExceptPart)
{
    ScriptHost host;
    EXPECT_EQ(host.Run("PascalScript", "begin try RaiseException('boom') except Print(ExceptionClassName); Print(ExceptionMessage) end end."),
        "Exception\nboom\n");
    // Runs on the same host; the lines of the first program are gone because Run clears the
    // output. A failure raised by a library routine keeps its own class name here, where
    // RaiseException gives plain "Exception".
    EXPECT_EQ(host.Run("PascalScript", "var i: Integer; begin try i := StrToInt('q') except Print(ExceptionClassName) end end."),
        "EConvertError\n");
}

}
}
