// The inline arithmetic on Integers and Doubles gives the results of the variant operators, and
// the numeric paths of compiled code (typed slots, constants, operator trees read without a
// variant, array elements reached in place, calls passing numbers, compound assignments) give
// the values and errors of the variant operators: random programs run once as they are and once
// while a variable has a value hook, which sends every read through the variant operators.
#include "platform/Rtl.h"
#include "script/fs_iexpression.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace fs {
namespace {

// Kind and exact bits of a value.
std::string Exact(const qv::Variant& value)
{
    std::string kind = qv::VarTypeAsText(value.VarType());
    if (value.VarType() == qv::varDouble)
        return kind + " " + std::to_string(std::bit_cast<std::uint64_t>(value.AsDouble()));
    if (value.IsNull() || value.IsEmpty())
        return kind;
    return kind + " " + qv::VarToStr(value);
}

struct Language {
    const char* Name;
    // The arithmetic and comparison operators of the language.
    std::vector<const char*> Arithmetic;
    std::vector<const char*> Comparisons;
    // The program around four expressions E1..E4 and a condition E5.
    const char* Program;
};

const Language kLanguages[] = {
    {"PascalScript", {"+", "-", "*", "/", "div", "mod"}, {"=", "<>", "<", ">", "<=", ">="},
        R"(var t: Integer; u: Extended; v: Variant; h: array[0..3] of Extended;
function F(p: Extended; q: Integer): Extended; begin Result := p * 2 - q end;
function G(p, q: Variant): Variant; begin Result := p - q * 3 end;
begin
  v := E1; R1 := v;
  u := E2; R2 := u;
  v := E3; t := v; R3 := t;
  h[1] := E4; R4 := h[1] + F(E1, 2) + G(E2, E3);
  if E5 then R5 := 1 else R5 := 0;
  v := E4; t := v; R6 := t * u;
end.)"},
    {"C++Script", {"+", "-", "*", "/", "%"}, {"==", "!=", "<", ">", "<=", ">="},
        R"(int t; float u; variant v; float h[4];
float F(float p, int q) { return p * 2 - q; }
{
  u = E1; R1 = u;
  v = E2; t = v; R2 = t;
  u += E3; R3 = u;
  h[1] = E4; R4 = h[1] + F(E1, 2);
  if (E5) R5 = 1; else R5 = 0;
  v = E4; t -= v; R6 = t * u;
})"},
    {"JScript", {"+", "-", "*", "/", "%"}, {"==", "!=", "<", ">", "<=", ">="},
        R"(var t, h[4];
function F(p, q) { return p * 2 - q; }
t = E1; R1 = t;
t += E2; R2 = t;
t *= E3; R3 = t;
h[1] = E4; R4 = h[1] + F(E1, t);
if (E5) R5 = 1; else R5 = 0;
R6 = -E2 + t;)"},
    {"BasicScript", {"+", "-", "*", "/", "mod"}, {"=", "<>", "<", ">", "<=", ">="},
        R"(dim t, h[4]
function F(p, q)
  return p * 2 - q
end function
t = E1
R1 = t
t = E2 - t
R2 = t
h[1] = E3
R3 = h[1] + F(E4, t)
if E5 then
  R5 = 1
else
  R5 = 0
end if
R4 = E4
R6 = -t)"},
};

const char* const kTypes[] = {"Integer", "Extended", "Variant"};

// Values of the host's variables: ordinary numbers of both kinds first, then numbers at their
// edges, and a few values of other kinds the numeric paths must hand over to the variant
// operators.
qv::Variant PoolValue(int index)
{
    switch (index) {
    case 0: return qv::Variant(1);
    case 1: return qv::Variant(-7);
    case 2: return qv::Variant(12);
    case 3: return qv::Variant(0.5);
    case 4: return qv::Variant(-2.5);
    case 5: return qv::Variant(3.0);
    case 6: return qv::Variant(1.25);
    case 7: return qv::Variant(2147483647);
    case 8: return qv::Variant(std::numeric_limits<std::int32_t>::min());
    case 9: return qv::Variant(46341);
    case 10: return qv::Variant(0);
    case 11: return qv::Variant(1e308);
    case 12: return qv::Variant(0.0);
    case 13: return qv::Variant(std::int64_t {4294967296});
    case 14: return qv::Variant(std::string("3"));
    case 15: return qv::Variant(true);
    // Doubles at the edges of the floating-point operations.
    case 17: return qv::Variant(std::numeric_limits<double>::quiet_NaN());
    case 18: return qv::Variant(std::numeric_limits<double>::infinity());
    case 19: return qv::Variant(-std::numeric_limits<double>::infinity());
    case 20: return qv::Variant(-0.0);
    case 21: return qv::Variant(1e-310);
    case 22: return qv::Variant::Null();
    default: return qv::Variant();
    }
}
constexpr int kOrdinaryValues = 7;
constexpr int kPoolSize = 17;
constexpr int kEdgePoolSize = 23;

// Constants, the ordinary ones first.
const char* const kConstants[] = {"1", "3", "2.5", "0.5", "7", "2147483647", "0", "1e300"};
constexpr int kOrdinaryConstants = 5;

// A tree of +, -, * and / over the host's variables and Double constants, `depth` deep.
std::string RandomTree(std::mt19937& random, const Language& language, int depth)
{
    std::uniform_int_distribution<int> pick(0, 99);
    const int choice = pick(random);
    if (depth == 0 || choice < 25) {
        const char* const leaves[] = {"A", "B", "C", "A", "B", "C", "2.5", "0.5", "3", "10", "1e300", "0.0", "0", "2147483647"};
        return leaves[pick(random) % (choice < 5 ? std::size(leaves) : 10)];
    }
    const char* op = language.Arithmetic[static_cast<std::size_t>(pick(random)) % 4];
    const std::string right = RandomTree(random, language, depth - 1);
    const std::string left = RandomTree(random, language, depth - 1);
    return "(" + left + " " + op + " " + right + ")";
}

// A numeric expression: operands and arithmetic operators (the first four of the language's
// operators and its integer ones), nested `depth` deep. The parts are drawn in statements of
// their own, the right operand first, since compilers evaluate the operands of one expression
// in orders of their own.
std::string RandomExpression(std::mt19937& random, const Language& language, int depth)
{
    std::uniform_int_distribution<int> pick(0, 99);
    const int choice = pick(random);
    if (depth == 0 || choice < 30) {
        if (choice % 3 == 0)
            return kConstants[pick(random) % (choice < 3 ? std::size(kConstants) : kOrdinaryConstants)];
        const char* const names[] = {"A", "B", "C"};
        return names[pick(random) % 3];
    }
    if (choice < 38)
        return "(-(" + RandomExpression(random, language, depth - 1) + "))";
    const char* op = language.Arithmetic[static_cast<std::size_t>(pick(random)) % language.Arithmetic.size()];
    const std::string right = RandomExpression(random, language, depth - 1);
    const std::string left = RandomExpression(random, language, depth - 1);
    return "(" + left + " " + op + " " + right + ")";
}

// A comparison of two numeric expressions.
std::string RandomCondition(std::mt19937& random, const Language& language)
{
    std::uniform_int_distribution<std::size_t> pick(0, language.Comparisons.size() - 1);
    const std::string right = RandomExpression(random, language, 2);
    const char* const comparison = language.Comparisons[pick(random)];
    const std::string left = RandomExpression(random, language, 2);
    return left + " " + comparison + " " + right;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct Inputs {
    int Types[3];
    int Values[3];
};

// The program run once; the results it left and the error that ended it, if one did.
std::string RunOnce(const Language& language, const std::string& program, const Inputs& inputs, bool hooked)
{
    TfsScript library;
    TfsScript script;
    library.AttachLibraryModules();
    const char* const names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        // A value its type cannot take is held by a Variant.
        try {
            library.DeclareVariable(names[i], kTypes[inputs.Types[i]], PoolValue(inputs.Values[i]));
        } catch (const std::exception&) {
            library.DeclareVariable(names[i], "Variant", PoolValue(inputs.Values[i]));
        }
    }
    for (int i = 1; i <= 6; ++i)
        library.DeclareVariable("R" + std::to_string(i), "Variant", qv::Variant());
    // A hook that gives no value of its own: every read stays the same, but goes the variant way.
    TfsCustomVariable* hook = library.DeclareVariable("Hooked", "Integer", qv::Variant(0));
    if (hooked)
        hook->ValueHook = [](const std::string&, TfsVarType, const qv::Variant&) { return qv::Variant::Null(); };
    script.ParentScript = &library;
    script.SyntaxType = language.Name;
    script.Lines.SetText(program);
    if (!script.CompileScript())
        return "compile: " + script.ErrorMessage + " at " + script.ErrorPosition;
    std::string result;
    try {
        script.RunScript();
    } catch (const std::exception& error) {
        result = std::string("error: ") + qv::RuntimeClassName(error) + ": " + error.what() + "\n";
    }
    for (int i = 1; i <= 6; ++i)
        result += Exact(library.ReadVariable("R" + std::to_string(i))) + "\n";
    return result;
}

TEST(CompiledNumbers, RandomProgramsMatchTheVariantOperators)
{
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    std::mt19937 random(45);
    std::uniform_int_distribution<int> type(0, 2);
    std::uniform_int_distribution<int> value(0, kPoolSize - 1);
    int compiled = 0;
    for (const Language& language : kLanguages) {
        for (int round = 0; round < 150; ++round) {
            std::string program = language.Program;
            for (int e = 1; e <= 4; ++e)
                program = Replace(program, "E" + std::to_string(e), RandomExpression(random, language, 3));
            program = Replace(program, "E5", RandomCondition(random, language));
            Inputs inputs {};
            for (int i = 0; i < 3; ++i) {
                inputs.Types[i] = type(random);
                        inputs.Values[i] = value(random) % (round % 4 == 0 ? kPoolSize : kOrdinaryValues);
            }
            SCOPED_TRACE(std::string(language.Name) + "\n" + program);
            const std::string fast = RunOnce(language, program, inputs, false);
            const std::string variant = RunOnce(language, program, inputs, true);
            EXPECT_EQ(fast, variant);
            compiled += fast.rfind("compile:", 0) != 0;
            if (fast.rfind("compile:", 0) == 0 && round < 2) ADD_FAILURE() << fast;
        }
    }
    // The generator writes programs the languages take.
    EXPECT_EQ(compiled, 4 * 150);
}

// The variant operator itself, without the inline arithmetic.
// Trees of +, -, * and / compute in one pass while their operands are Doubles: the same values
// and errors as through the variant operators, also over NaNs, infinities, zeros of both signs,
// values that overflow, and operands of every other kind.
TEST(CompiledNumbers, ArithmeticTreesMatchTheVariantOperators)
{
    qv::ScopedFormatSettings locale(qv::EnglishUSFormatSettings());
    std::mt19937 random(46);
    std::uniform_int_distribution<int> type(0, 2);
    std::uniform_int_distribution<int> value(0, kEdgePoolSize - 1);
    for (const Language& language : kLanguages) {
        for (int round = 0; round < 150; ++round) {
            std::string program = language.Program;
            for (int e = 1; e <= 4; ++e)
                program = Replace(program, "E" + std::to_string(e), RandomTree(random, language, 3));
            program = Replace(program, "E5", RandomTree(random, language, 2) + " " + language.Comparisons[2] + " " + RandomTree(random, language, 2));
            Inputs inputs {};
            for (int i = 0; i < 3; ++i) {
                // Mostly Doubles, so that whole trees take the one pass.
                inputs.Types[i] = round % 3 == 0 ? type(random) : 1;
                inputs.Values[i] = round % 2 == 0 ? value(random) : 3 + value(random) % 4;
            }
            SCOPED_TRACE(std::string(language.Name) + "\n" + program);
            const std::string fast = RunOnce(language, program, inputs, false);
            EXPECT_EQ(fast, RunOnce(language, program, inputs, true));
            EXPECT_NE(fast.rfind("compile:", 0), 0u) << fast;
        }
    }
}

qv::Variant VariantOperator(TfsOpCode op, const qv::Variant& a, const qv::Variant& b)
{
    switch (op) {
    case opPlus: return a + b;
    case opMinus: return a - b;
    case opMul: return a * b;
    case opDivFloat: return a / b;
    case opDivInt: return qv::Variant::IntDiv(a, b);
    case opMod: return qv::Variant::Mod(a, b);
    case opGreat: return qv::Variant(a > b);
    case opLess: return qv::Variant(a < b);
    case opLessEq: return qv::Variant(a <= b);
    case opGreatEq: return qv::Variant(a >= b);
    case opNonEq: return qv::Variant(a != b);
    default: return qv::Variant(a == b);
    }
}

TEST(CompiledNumbers, InlineArithmeticMatchesTheVariantOperators)
{
    const TfsOpCode ops[] = {opPlus, opMinus, opMul, opDivFloat, opDivInt, opMod, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq};
    std::mt19937 random(45);
    std::uniform_int_distribution<int> smallInt(-1000, 1000);
    std::uniform_int_distribution<std::int32_t> anyInt(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    std::uniform_real_distribution<double> anyDouble(-1e6, 1e6);
    const qv::Variant edges[] = {qv::Variant(0), qv::Variant(-1), qv::Variant(std::numeric_limits<std::int32_t>::min()),
        qv::Variant(2147483647), qv::Variant(0.0), qv::Variant(-0.0), qv::Variant(1e308), qv::Variant(-1e308), qv::Variant(5e-324),
        qv::Variant(0.5), qv::Variant(std::numeric_limits<double>::infinity()), qv::Variant(std::nan(""))};
    auto randomNumber = [&]() {
        switch (random() % 5) {
        case 0: return qv::Variant(smallInt(random));
        case 1: return qv::Variant(anyInt(random));
        case 2: return qv::Variant(anyDouble(random));
        case 3: return qv::Variant(static_cast<double>(smallInt(random)));
        default: return edges[random() % std::size(edges)];
        }
    };
    int inline_ = 0;
    for (int round = 0; round < 20000; ++round) {
        const qv::Variant a = randomNumber();
        const qv::Variant b = randomNumber();
        for (TfsOpCode op : ops) {
            qv::Variant fast;
            if (!FastNumericOp(op, a, b, fast))
                continue;
            ++inline_;
            std::string expected;
            try {
                expected = Exact(VariantOperator(op, a, b));
            } catch (const std::exception& error) {
                expected = error.what();
            }
            EXPECT_EQ(Exact(fast), expected) << Exact(a) << " op " << static_cast<int>(op) << " " << Exact(b);
        }
    }
    EXPECT_GT(inline_, 100000);
}

}
}
