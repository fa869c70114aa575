// The standard library module.
#include "script/fs_isysrtti.h"

#include "platform/Dialogs.h"
#include "platform/OleAuto.h"
#include "platform/Rtl.h"
#include "script/fs_iconst.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

namespace fs {

namespace {

// ORDER ROUTINE: one id per routine, in the order of kRoutines below.
enum RoutineId {
    // Ids run from 1 without gaps, so a new entry in the middle shifts the ids after it. The
    // constructor hands each id to DeclareMethodEx as its last argument and also stores it in the
    // handler, where it picks the case in an Invoke method.
    rIntToStr = 1, rFloatToStr, rDateToStr, rTimeToStr, rDateTimeToStr, rVarToStr, rStrToInt, rStrToInt64, rStrToFloat,
    rStrToDate, rStrToTime, rStrToDateTime,
    rFormat, rFormatFloat, rFormatDateTime, rFormatMaskText,
    rEncodeDate, rDecodeDate, rEncodeTime, rDecodeTime, rDate, rTime, rNow, rDayOfWeek, rIsLeapYear, rDaysInMonth,
    rLength, rCopy, rPos, rDelete, rDeleteStr, rInsert, rUppercase, rLowercase, rTrim, rNameCase, rCompareText, rChr, rOrd,
    rSetLength,
    rRound, rTrunc, rInt, rFrac, rSqrt, rAbs, rSin, rCos, rArcTan, rTan, rExp, rLn, rPi,
    rInc, rDec, rRaiseException, rShowMessage, rRandomize, rRandom, rValidInt, rValidFloat, rValidDate, rCreateOleObject,
    rVarArrayCreate, rVarType,
};

// Chooses the Invoke method that serves a routine. The id of a row must have a case in the method
// its kind names: a row pairing rPos with hMath would still register, but each call would end in
// the default case and return Null.
enum Handler { hToText, hFromText, hFormat, hDate, hString, hMath, hOther };
// The values are indexes into the `categories` array of the constructor, so both must keep the
// same order.
enum Category { cConv, cFormat, cDate, cString, cMath, cOther };

// Cat and Kind are independent: Cat decides the category text a routine is registered under, Kind
// the code that runs it. VarToStr is listed among the conversions (cConv) yet is served by
// InvokeOther (hOther).
struct RoutineRow {
    // Pascal declaration as the script will know it. The parameter order here fixes the indexes
    // the Invoke methods use, counted from 0, so changing a declaration means changing its case
    // too.
    const char* Declaration;
    Category Cat;
    Handler Kind;
    RoutineId Id;
};

// ORDER ROUTINE
constexpr RoutineRow kRoutines[] = {
    {"function IntToStr(i: Integer): String", cConv, hToText, rIntToStr},
    {"function FloatToStr(e: Extended): String", cConv, hToText, rFloatToStr},
    {"function DateToStr(e: Extended): String", cConv, hToText, rDateToStr},
    {"function TimeToStr(e: Extended): String", cConv, hToText, rTimeToStr},
    {"function DateTimeToStr(e: Extended): String", cConv, hToText, rDateTimeToStr},
    {"function VarToStr(v: Variant): String", cConv, hOther, rVarToStr},
    {"function StrToInt(s: String): Integer", cConv, hFromText, rStrToInt},
    {"function StrToInt64(s: String): Integer", cConv, hFromText, rStrToInt64},
    {"function StrToFloat(s: String): Extended", cConv, hFromText, rStrToFloat},
    {"function StrToDate(s: String): Extended", cConv, hFromText, rStrToDate},
    {"function StrToTime(s: String): Extended", cConv, hFromText, rStrToTime},
    {"function StrToDateTime(s: String): Extended", cConv, hFromText, rStrToDateTime},
    {"function Format(Fmt: String; Args: array): String", cFormat, hFormat, rFormat},
    {"function FormatFloat(Fmt: String; Value: Extended): String", cFormat, hFormat, rFormatFloat},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", cFormat, hFormat, rFormatDateTime},
    {"function FormatMaskText(EditMask: string; Value: string): string", cFormat, hFormat, rFormatMaskText},
    {"function EncodeDate(Year, Month, Day: Word): TDateTime", cDate, hDate, rEncodeDate},
    {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", cDate, hDate, rDecodeDate},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", cDate, hDate, rEncodeTime},
    {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", cDate, hDate, rDecodeTime},
    {"function Date: TDateTime", cDate, hDate, rDate},
    {"function Time: TDateTime", cDate, hDate, rTime},
    {"function Now: TDateTime", cDate, hDate, rNow},
    {"function DayOfWeek(aDate: TDateTime): Integer", cDate, hDate, rDayOfWeek},
    {"function IsLeapYear(Year: Word): Boolean", cDate, hDate, rIsLeapYear},
    {"function DaysInMonth(nYear, nMonth: Integer): Integer", cDate, hDate, rDaysInMonth},
    {"function Length(s: Variant): Integer", cString, hString, rLength},
    {"function Copy(s: String; from, count: Integer): String", cString, hString, rCopy},
    {"function Pos(substr, s: String): Integer", cString, hString, rPos},
    {"procedure Delete(var s: String; from, count: Integer)", cString, hString, rDelete},
    {"procedure DeleteStr(var s: String; from, count: Integer)", cString, hString, rDeleteStr},
    {"procedure Insert(s: String; var s2: String; pos: Integer)", cString, hString, rInsert},
    {"function Uppercase(s: String): String", cString, hString, rUppercase},
    {"function Lowercase(s: String): String", cString, hString, rLowercase},
    {"function Trim(s: String): String", cString, hString, rTrim},
    {"function NameCase(s: String): String", cString, hString, rNameCase},
    {"function CompareText(s, s1: String): Integer", cString, hString, rCompareText},
    {"function Chr(i: Integer): Char", cString, hString, rChr},
    {"function Ord(ch: Char): Integer", cString, hString, rOrd},
    {"procedure SetLength(var S: Variant; L: Integer)", cString, hString, rSetLength},
    {"function Round(e: Extended): Integer", cMath, hMath, rRound},
    {"function Trunc(e: Extended): Integer", cMath, hMath, rTrunc},
    {"function Int(e: Extended): Integer", cMath, hMath, rInt},
    {"function Frac(X: Extended): Extended", cMath, hMath, rFrac},
    {"function Sqrt(e: Extended): Extended", cMath, hMath, rSqrt},
    {"function Abs(e: Extended): Extended", cMath, hMath, rAbs},
    {"function Sin(e: Extended): Extended", cMath, hMath, rSin},
    {"function Cos(e: Extended): Extended", cMath, hMath, rCos},
    {"function ArcTan(X: Extended): Extended", cMath, hMath, rArcTan},
    {"function Tan(X: Extended): Extended", cMath, hMath, rTan},
    {"function Exp(X: Extended): Extended", cMath, hMath, rExp},
    {"function Ln(X: Extended): Extended", cMath, hMath, rLn},
    {"function Pi: Extended", cMath, hMath, rPi},
    {"procedure Inc(var i: Integer; incr: Integer = 1)", cOther, hOther, rInc},
    {"procedure Dec(var i: Integer; decr: Integer = 1)", cOther, hOther, rDec},
    {"procedure RaiseException(Param: String)", cOther, hOther, rRaiseException},
    {"procedure ShowMessage(Msg: Variant)", cOther, hOther, rShowMessage},
    {"procedure Randomize", cOther, hOther, rRandomize},
    {"function Random: Extended", cOther, hOther, rRandom},
    {"function ValidInt(cInt: String): Boolean", cOther, hOther, rValidInt},
    {"function ValidFloat(cFlt: String): Boolean", cOther, hOther, rValidFloat},
    {"function ValidDate(cDate: String): Boolean", cOther, hOther, rValidDate},
    {"function CreateOleObject(ClassName: String): Variant", cOther, hOther, rCreateOleObject},
    {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", cOther, hOther, rVarArrayCreate},
    {"function VarType(V: Variant): Integer", cOther, hOther, rVarType},
};

// One generator for the whole process, shared by all module objects. It starts from the default
// seed of the engine, so until Randomize is called, Random gives the same sequence in each run.
std::mt19937_64& RandomGenerator()
{
    static std::mt19937_64 generator;
    return generator;
}

// Reads parameter i as text through the general variant conversion, so a number passed where text
// is declared also works: Length, which uses the same conversion, gives 3 for 123.
std::string Text(const TfsMethodHelper& m, int i)
{
    return qv::VarToStr(m.ParamValue(i));
}

double Float(const TfsMethodHelper& m, int i)
{
    return m.ParamValue(i).AsDouble();
}

// For parameters that fit 32 bits. Positions, counts and the argument of IntToStr are read with
// AsInt64 instead.
int Int(const TfsMethodHelper& m, int i)
{
    return m.ParamValue(i).AsInteger();
}

// Keeps a result in the 32-bit kind when it fits and goes to the 64-bit kind when it doesn't:
// 2147483647 stays 32-bit, 2147483648 becomes Int64. Round and Trunc return through here.
qv::Variant WholeNumber(std::int64_t value)
{
    if (value >= INT32_MIN && value <= INT32_MAX)
        return qv::Variant(static_cast<std::int32_t>(value));
    return qv::Variant::FromInt64(value);
}

// The value of a trigonometric routine: 0 when the angle is 2^63 or more in magnitude.
double Bounded(double angle, double (*f)(double))
{
    // The limit is 2^63. Infinity is caught here as well, while a NaN fails the comparison and
    // goes on to f.
    if (std::fabs(angle) >= 9223372036854775808.0)
        return 0;
    return f(angle);
}

// Local time as one number: the whole part is the day, the fraction the time of day, so .75 means
// 18:00.
double NowOleDate()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // std::tm has no field finer than a second, so the milliseconds come from the same clock
    // reading; a second reading could belong to a later second.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return qv::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
        + qv::EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

// Positions count from 1; a position outside 1..length + 1 changes nothing.
std::string DeleteText(std::string text, std::int64_t from, std::int64_t count)
{
    // The position just past the end also returns here, as there is nothing to delete. After this
    // test from - 1 is a valid index, which erase needs: it throws for an index beyond the size.
    if (from < 1 || from > static_cast<std::int64_t>(text.size()) || count <= 0)
        return text;
    // The count is cut to what is left of the text: for "hello", from 4, count 10, the rest is 5 -
    // 4 + 1 = 2 characters and "hel" remains.
    text.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(text.size()) - from + 1)));
    return text;
}

} // namespace

// Fills the script with the built-in types, constants, helpers, variables and routines. Types come
// first because the later declarations refer to them by name; a new type belongs above the first
// declaration that uses it.
TfsSysFunctions::TfsSysFunctions(TfsScript* script)
    : TfsRTTIModule(script)
{
    TfsScript& s = *script;
    // These names all map to one integer kind, so the declaration alone does not hold a Byte
    // variable to 0..255.
    for (const char* name : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor"})
        s.DeclareType(name, fvtInt);
    s.DeclareType("Boolean", fvtBool);
    // Dates share the floating-point kind with the real numbers, which is why the routines can
    // read a date argument with AsDouble.
    for (const char* name : {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
        s.DeclareType(name, fvtFloat);
    s.DeclareType("Char", fvtChar);
    s.DeclareType("String", fvtString);
    s.DeclareType("Variant", fvtVariant);
    s.DeclareType("Pointer", fvtVariant);
    s.DeclareType("Array", fvtArray);
    s.DeclareType("Constructor", fvtConstructor);

    s.DeclareConstant("True", "Boolean", qv::Variant(true));
    s.DeclareConstant("False", "Boolean", qv::Variant(false));
    // nil is the integer 0 and not Null, so the two constants hold different values although both
    // are declared as Variant.
    s.DeclareConstant("nil", "Variant", qv::Variant(0));
    s.DeclareConstant("Null", "Variant", qv::Variant::Null());

    s.AddItem("__StringHelper", new TfsStringHelper());
    s.AddItem("__ArrayHelper", new TfsArrayHelper("__ArrayHelper", std::string(), fvtVariant, -1));

    s.DeclareVariable("ExceptionClassName", "String", qv::Variant(std::string()));
    s.DeclareVariable("ExceptionMessage", "String", qv::Variant(std::string()));

    // Indexed by Category: cDate is 2 and finds CatDate. A new category needs its entry at the
    // same place in both lists.
    const std::string* categories[] = {&CatConv, &CatFormat, &CatDate, &CatString, &CatMath, &CatOther};
    for (const RoutineRow& row : kRoutines) {
        // Made anew for each row, because the handler is moved away when the routine is declared.
        TfsHostCallHelperEvent handler;
        // Each handler captures this copy of the id and the `this` pointer. The module object must
        // therefore outlive any call the script can still make to its routines.
        int id = row.Id;
        switch (row.Kind) {
        case hToText:
            handler = [this, id](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& m) { return InvokeToText(id, m); };
            break;
        case hFromText:
            handler = [this, id](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& m) { return InvokeFromText(id, m); };
            break;
        case hFormat:
            handler = [this, id](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& m) { return InvokeFormat(id, m); };
            break;
        case hDate:
            handler = [this, id](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& m) { return InvokeDate(id, m); };
            break;
        case hString:
            handler = [this, id](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& m) { return InvokeString(id, m); };
            break;
        case hMath:
            handler = [this, id](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& m) { return InvokeMath(id, m); };
            break;
        case hOther:
            handler = [this, id](void*, const TfsHostClass*, const std::string&, TfsMethodHelper& m) { return InvokeOther(id, m); };
            break;
        }
        TfsMethodHelper* method = s.DeclareMethodEx(row.Declaration, *categories[row.Cat], std::move(handler), std::string(), row.Id);
        // Sets the direction of the step on the two helpers that change their argument in place.
        // InvokeOther does not read StepSign; it adds or subtracts by the id, so the two places
        // must agree.
        if (row.Id == rInc || row.Id == rDec)
            method->StepSign = row.Id == rInc ? 1 : -1;
    }

    // Codes a script compares with the result of VarType or passes to VarArrayCreate as Typ, so
    // they must equal the codes of the qv variant. varArray is a single bit above the mask: 0x2000
    // + 12 combined with varTypeMask (0xFFF) by a bitwise and gives 12 again, the code of
    // varVariant.
    const std::pair<const char*, int> kinds[] = {
        {"varEmpty", 0}, {"varNull", 1}, {"varSmallint", 2}, {"varInteger", 3}, {"varSingle", 4}, {"varDouble", 5},
        {"varCurrency", 6}, {"varDate", 7}, {"varOleStr", 8}, {"varDispatch", 9}, {"varError", 10}, {"varBoolean", 11},
        {"varVariant", 12}, {"varUnknown", 13}, {"varShortInt", 16}, {"varByte", 17}, {"varWord", 18}, {"varLongWord", 19},
        {"varInt64", 20}, {"varStrArg", 0x48}, {"varString", 0x100}, {"varAny", 0x101}, {"varTypeMask", 0xFFF},
        {"varArray", 0x2000}, {"varByRef", 0x4000},
    };
    for (const auto& [name, value] : kinds)
        s.DeclareConstant(name, "Integer", qv::Variant(value));
}

// The date and time routines take the same number and differ in the qv function that formats it.
qv::Variant TfsSysFunctions::InvokeToText(int id, TfsMethodHelper& m)
{
    switch (id) {
    case rIntToStr:
        // Read as 64 bits although the declaration says Integer, so large results of StrToInt64,
        // Round or Trunc print in full.
        return qv::Variant(qv::IntToStr(m.ParamValue(0).AsInt64()));
    case rFloatToStr:
        return qv::Variant(qv::FloatToStr(Float(m, 0)));
    case rDateToStr:
        return qv::Variant(qv::DateToStr(Float(m, 0)));
    case rTimeToStr:
        return qv::Variant(qv::TimeToStr(Float(m, 0)));
    case rDateTimeToStr:
        return qv::Variant(qv::DateTimeToStr(Float(m, 0)));
    default:
        return qv::Variant::Null();
    }
}

// Each routine here has its text as the first parameter, so it is read once before the switch. An
// exception from a conversion is not caught and reaches the caller; ValidInt, ValidFloat and
// ValidDate let a script test a text beforehand.
qv::Variant TfsSysFunctions::InvokeFromText(int id, TfsMethodHelper& m)
{
    std::string s = Text(m, 0);
    switch (id) {
    case rStrToInt:
        return qv::Variant(qv::StrToInt(s));
    case rStrToInt64:
        // Gives the 64-bit kind even for a small number such as "5", unlike Round, which narrows
        // it through WholeNumber.
        return qv::Variant::FromInt64(qv::StrToInt64(s));
    case rStrToFloat:
        return qv::Variant(qv::StrToFloat(s));
    case rStrToDate:
        // FromDate marks the value as a date rather than a plain number; VarType reports that kind
        // and ValidDate treats it differently.
        return qv::Variant::FromDate(qv::StrToDate(s));
    case rStrToTime:
        return qv::Variant::FromDate(qv::StrToTime(s));
    case rStrToDateTime:
        return qv::Variant::FromDate(qv::StrToDateTime(s));
    default:
        return qv::Variant::Null();
    }
}

qv::Variant TfsSysFunctions::InvokeFormat(int id, TfsMethodHelper& m)
{
    switch (id) {
    case rFormat: {
        // Each element becomes one argument by its kind; texts are passed whole (not cut to
        // 255 characters), and Null, empty and other kinds become the integer 0.
        qv::Variant args = m.ParamValue(1);
        std::vector<qv::Variant> list;
        // Each element must add exactly one entry, even when its kind is not usable, or later
        // directives would take the wrong argument: ["a", Null, 7] gives "a", 0, 7.
        if (args.IsArray()) {
            // The loop asks for both bounds, since a script can create arrays that do not start at
            // 0.
            for (int i = args.ArrayLowBound(1); i <= args.ArrayHighBound(1); ++i) {
                qv::Variant v = args.ArrayGet(i);
                if (v.IsOrdinal() || v.IsFloat() || v.IsString() || v.IsBoolean())
                    list.push_back(v); // a Boolean fits no directive, as the runtime has it
                else
                    list.push_back(qv::Variant(0));
            }
        } else if (!args.IsNull() && !args.IsEmpty()) {
            // A single value in place of an array serves as the one argument; Null or an empty
            // value leaves the list without arguments.
            list.push_back(args);
        }
        return qv::Variant(qv::Format(Text(m, 0), std::span<const qv::Variant>(list)));
    }
    case rFormatFloat:
        return qv::Variant(qv::FormatFloat(Text(m, 0), Float(m, 1)));
    case rFormatDateTime:
        return qv::Variant(qv::FormatDateTime(Text(m, 0), Float(m, 1)));
    case rFormatMaskText:
        return qv::Variant(qv::FormatMaskText(Text(m, 0), Text(m, 1)));
    default:
        return qv::Variant::Null();
    }
}

qv::Variant TfsSysFunctions::InvokeDate(int id, TfsMethodHelper& m)
{
    switch (id) {
    case rEncodeDate:
        return qv::Variant::FromDate(qv::EncodeDate(Int(m, 0), Int(m, 1), Int(m, 2)));
    case rEncodeTime:
        return qv::Variant::FromDate(qv::EncodeTime(Int(m, 0), Int(m, 1), Int(m, 2), Int(m, 3)));
    case rDecodeDate: {
        int y, mo, d;
        qv::DecodeDate(Float(m, 0), y, mo, d);
        // A procedure gives its results back through its var parameters. Index 0 is the date
        // itself, so year, month and day go to 1, 2 and 3, each as the Word the declaration
        // promises.
        m.SetParamValue(1, qv::Variant::FromWord(static_cast<std::uint16_t>(y)));
        m.SetParamValue(2, qv::Variant::FromWord(static_cast<std::uint16_t>(mo)));
        m.SetParamValue(3, qv::Variant::FromWord(static_cast<std::uint16_t>(d)));
        return qv::Variant::Null();
    }
    case rDecodeTime: {
        int h, mi, s, ms;
        qv::DecodeTime(Float(m, 0), h, mi, s, ms);
        m.SetParamValue(1, qv::Variant::FromWord(static_cast<std::uint16_t>(h)));
        m.SetParamValue(2, qv::Variant::FromWord(static_cast<std::uint16_t>(mi)));
        m.SetParamValue(3, qv::Variant::FromWord(static_cast<std::uint16_t>(s)));
        m.SetParamValue(4, qv::Variant::FromWord(static_cast<std::uint16_t>(ms)));
        return qv::Variant::Null();
    }
    case rDate:
        return qv::Variant::FromDate(std::floor(NowOleDate()));
    case rTime: {
        // Both terms must come from one reading. With two readings around midnight the second
        // could already have the next whole day, and the difference would be slightly negative.
        double now = NowOleDate();
        return qv::Variant::FromDate(now - std::floor(now));
    }
    case rNow:
        return qv::Variant::FromDate(NowOleDate());
    case rDayOfWeek:
        return qv::Variant::FromWord(static_cast<std::uint16_t>(qv::DayOfWeek(Float(m, 0))));
    case rIsLeapYear:
        return qv::Variant(qv::IsLeapYear(Int(m, 0)));
    case rDaysInMonth: {
        // A month outside 1..12 has no days.
        int month = Int(m, 1);
        return qv::Variant(month >= 1 && month <= 12 ? qv::DaysInMonth(Int(m, 0), month) : 0);
    }
    default:
        return qv::Variant::Null();
    }
}

qv::Variant TfsSysFunctions::InvokeString(int id, TfsMethodHelper& m)
{
    switch (id) {
    case rLength: {
        qv::Variant v = m.ParamValue(0);
        // For an array, the elements of the first dimension: bounds 0..9 give 10 and bounds 0..-1
        // give 0. Other values count the bytes of their text form.
        if (v.IsArray())
            return qv::Variant(v.ArrayHighBound(1) - v.ArrayLowBound(1) + 1);
        return qv::Variant(static_cast<int>(qv::VarToStr(v).size()));
    }
    case rCopy: {
        std::string s = Text(m, 0);
        std::int64_t from = m.ParamValue(1).AsInt64();
        std::int64_t count = m.ParamValue(2).AsInt64();
        // A start below 1 moves to 1 without shortening the count: Copy("abc", -1, 2) gives "ab".
        if (from < 1)
            from = 1;
        if (from > static_cast<std::int64_t>(s.size()) || count <= 0)
            return qv::Variant(std::string());
        // The earlier test keeps the start inside the text, as substr throws beyond the end. The
        // count is capped at the text length, and substr cuts the rest: Copy("hello", 4, 10) asks
        // for 5 characters from index 3 and gets "lo".
        return qv::Variant(s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(s.size())))));
    }
    case rPos: {
        std::string sub = Text(m, 0);
        std::string s = Text(m, 1);
        // find reports an empty text at index 0, which would become position 1; here an empty
        // substring counts as not found.
        if (sub.empty())
            return qv::Variant(0);
        std::size_t at = s.find(sub);
        // From index to Pascal position: "lo" in "hello" is at index 3, so the result is 4, and 0
        // stays free to mean not found.
        return qv::Variant(at == std::string::npos ? 0 : static_cast<int>(at) + 1);
    }
    case rDelete:
    case rDeleteStr:
        m.SetParamValue(0, qv::Variant(DeleteText(Text(m, 0), m.ParamValue(1).AsInt64(), m.ParamValue(2).AsInt64())));
        return qv::Variant::Null();
    case rInsert: {
        std::string s = Text(m, 0);
        std::string target = Text(m, 1);
        std::int64_t pos = m.ParamValue(2).AsInt64();
        if (pos < 1)
            pos = 1;
        // A position past the last character appends. At the last character the text still goes in
        // front of it: inserting "X" at 3 into "abc" gives "abXc", at 4 "abcX".
        if (pos > static_cast<std::int64_t>(target.size()))
            target += s;
        else
            target.insert(static_cast<std::size_t>(pos - 1), s);
        m.SetParamValue(1, qv::Variant(target));
        return qv::Variant::Null();
    }
    case rUppercase:
        return qv::Variant(qv::AnsiUpperCase(Text(m, 0)));
    case rLowercase:
        return qv::Variant(qv::AnsiLowerCase(Text(m, 0)));
    case rTrim:
        return qv::Variant(qv::Trim(Text(m, 0)));
    case rNameCase: {
        std::string s = qv::AnsiLowerCase(Text(m, 0));
        // Works on the lowercased text, and a word starts at the beginning or after a space: "JOHN
        // SMITH" becomes "John Smith", but "anne-marie" becomes "Anne-marie".
        for (std::size_t i = 0; i < s.size(); ++i)
            if (i == 0 || s[i - 1] == ' ')
                s.replace(i, 1, qv::AnsiUpperCase(s.substr(i, 1)));
        return qv::Variant(s);
    }
    case rCompareText: {
        int c = qv::AnsiCompareText(Text(m, 0), Text(m, 1));
        // Reduces the comparison to its sign, so a script can test for exactly -1, 0 or 1.
        return qv::Variant(c < 0 ? -1 : c > 0 ? 1 : 0);
    }
    case rChr:
        // Keeps the low 8 bits: Chr(321) gives the character with code 321 - 256 = 65, "A".
        return qv::Variant(std::string(1, static_cast<char>(m.ParamValue(0).AsInt64() & 0xFF)));
    case rOrd: {
        // An empty text has no first character: its code is taken as 0.
        std::string s = Text(m, 0);
        // The cast to unsigned keeps codes above 127 positive where char is signed, so
        // Ord(Chr(200)) is 200 and not -56.
        return qv::Variant::FromByte(s.empty() ? 0 : static_cast<std::uint8_t>(s[0]));
    }
    case rSetLength: {
        qv::Variant v = m.ParamValue(0);
        int length = Int(m, 1);
        if (v.IsString()) {
            std::string s = v.AsString();
            // Growing pads with spaces, shrinking cuts the end, and a negative length counts as 0:
            // "ab" set to 4 becomes "ab" and two spaces.
            s.resize(length < 0 ? 0 : static_cast<std::size_t>(length), ' ');
            m.SetParamValue(0, qv::Variant(s));
        } else {
            // The call takes a high bound rather than a count: a length of 5 passes 4, the last
            // index of five elements counted from 0. The changed array is then written back to the
            // var parameter.
            v.ArrayRedim(length - 1);
            m.SetParamValue(0, v);
        }
        return qv::Variant::Null();
    }
    default:
        return qv::Variant::Null();
    }
}

// Cases that would leave the C library with an infinity or NaN for a bad argument throw a qv
// exception instead, so the script gets an error and not a strange number.
qv::Variant TfsSysFunctions::InvokeMath(int id, TfsMethodHelper& m)
{
    switch (id) {
    case rRound:
        // The whole rounded value: outside 64 bits the runtime's floating-point error.
        return WholeNumber(qv::Round(Float(m, 0)));
    case rTrunc:
        return WholeNumber(qv::Trunc(Float(m, 0)));
    case rInt:
        // Cuts toward zero and stays a floating-point value: Int(-2.7) is -2.0, where floor would
        // give -3.
        return qv::Variant(std::trunc(Float(m, 0)));
    case rFrac: {
        double x = Float(m, 0);
        // Keeps the sign of the argument: Frac(-2.75) is -0.75.
        return qv::Variant(x - std::trunc(x));
    }
    case rSqrt: {
        double x = Float(m, 0);
        if (x < 0)
            throw qv::EInvalidOp("Invalid floating point operation");
        return qv::Variant(std::sqrt(x));
    }
    case rAbs:
        return qv::Variant(std::fabs(Float(m, 0)));
    case rSin:
        return qv::Variant(Bounded(Float(m, 0), std::sin));
    case rCos:
        return qv::Variant(Bounded(Float(m, 0), std::cos));
    case rArcTan:
        return qv::Variant(std::atan(Float(m, 0)));
    case rTan: {
        double x = Float(m, 0);
        double c = Bounded(x, std::cos);
        // Beyond the limit of Bounded the cosine is 0, so Tan(1e19) throws, although Sin and Cos
        // return 0 there. Near Pi / 2 the cosine of the nearest double is about 6e-17 and not 0,
        // so Tan gives a very large number instead of an error.
        if (c == 0)
            throw qv::EZeroDivide("Floating point division by zero");
        return qv::Variant(Bounded(x, std::sin) / c);
    }
    case rExp: {
        double r = std::exp(Float(m, 0));
        // The double range ends near Exp(709.78), so Exp(710) throws. A result too small for a
        // double, such as Exp(-1000), becomes 0 without an error.
        if (std::isinf(r))
            throw qv::EOverflow("Floating point overflow");
        return qv::Variant(r);
    }
    case rLn: {
        double x = Float(m, 0);
        if (x < 0)
            throw qv::EInvalidOp("Invalid floating point operation");
        // Zero is kept apart from the negative numbers because it raises a different exception
        // class.
        if (x == 0)
            throw qv::EZeroDivide("Floating point division by zero");
        return qv::Variant(std::log(x));
    }
    case rPi:
        return qv::Variant(3.1415926535897932385);
    default:
        return qv::Variant::Null();
    }
}

// Takes the routines that fit none of the other groups, VarToStr among them.
qv::Variant TfsSysFunctions::InvokeOther(int id, TfsMethodHelper& m)
{
    switch (id) {
    case rVarToStr:
        return qv::Variant(qv::VarToStr(m.ParamValue(0)));
    case rInc:
        // The sum is taken on variants, so the operands decide its kind. When a script leaves out
        // the step, the default of 1 in the declaration stands for it: Inc(i) turns 5 into 6.
        m.SetParamValue(0, m.ParamValue(0) + m.ParamValue(1));
        return qv::Variant::Null();
    case rDec:
        m.SetParamValue(0, m.ParamValue(0) - m.ParamValue(1));
        return qv::Variant::Null();
    case rRaiseException:
        throw qv::Exception(Text(m, 0));
    case rShowMessage:
        qv::ShowMessage(qv::VarToStr(m.ParamValue(0)));
        return qv::Variant::Null();
    case rRandomize:
        RandomGenerator().seed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        return qv::Variant::Null();
    case rRandom:
        // The result is at least 0 and below 1. A new distribution for each call loses nothing, as
        // the sequence lives in the shared generator.
        return qv::Variant(std::uniform_real_distribution<double>(0.0, 1.0)(RandomGenerator()));
    case rValidInt: {
        std::int32_t value;
        // The parsed number is dropped; the answer is whether the text converts, without an
        // exception for bad input.
        return qv::Variant(qv::TryStrToInt(Text(m, 0), value));
    }
    case rValidFloat: {
        double value;
        return qv::Variant(qv::TryStrToFloat(Text(m, 0), value));
    }
    case rValidDate: {
        qv::Variant v = m.ParamValue(0);
        try {
            // A value of the date kind is first written with DateToStr, so that TryStrToDate gets
            // a text in date form. Other kinds are tested by their general text form.
            std::string text = v.VarType() == qv::varDate ? qv::DateToStr(v.AsDate()) : qv::VarToStr(v);
            double date;
            return qv::Variant(qv::TryStrToDate(text, date));
        } catch (const qv::Exception&) {
            // A qv error while making the text counts as "not a date", so the script gets False
            // instead of an exception.
            return qv::Variant(false);
        }
    }
    case rCreateOleObject:
        return qv::CreateOleObject(Text(m, 0));
    case rVarArrayCreate: {
        qv::Variant bounds = m.ParamValue(0);
        std::vector<qv::VarArrayBound> list;
        int low = bounds.ArrayLowBound(1);
        int high = bounds.ArrayHighBound(1);
        // Bounds come in pairs of low and high: [0, 9, 1, 3] describes two dimensions, 0..9 and
        // 1..3. The test on i + 1 leaves out a last element that has no partner.
        for (int i = low; i + 1 <= high; i += 2)
            list.push_back(qv::VarArrayBound{bounds.ArrayGet(i).AsInteger(), bounds.ArrayGet(i + 1).AsInteger()});
        std::int64_t total = 1;
        for (const auto& b : list) {
            // Widened before subtracting, since High - Low can exceed 32 bits. A high bound below
            // the low one counts as 0 elements; [0, 9, 1, 3] gives 10 * 3 = 30.
            total *= std::max<std::int64_t>(0, static_cast<std::int64_t>(b.High) - b.Low + 1);
            // At most 2^24 = 16777216 elements: 4096 by 4096 passes, 4097 by 4096 throws. Testing
            // after each dimension also keeps the product in range, as 2^24 times the largest
            // dimension of 2^32 is 2^56 and fits 64 bits.
            if (total > (1 << 24))
                throw qv::EVariantArrayCreateError(qv::variant_internal::kArrayCreate);
        }
        return qv::Variant::CreateArray(std::span<const qv::VarArrayBound>(list), static_cast<qv::VarTypeCode>(Int(m, 1)));
    }
    case rVarType:
        return qv::Variant::FromWord(qv::VarType(m.ParamValue(0)));
    default:
        return qv::Variant::Null();
    }
}

}
