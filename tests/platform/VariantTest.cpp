/*
 * Exercises the Variant value type: the kinds it holds, conversion, arithmetic, comparison,
 * sharing between copies, arrays and references to dispatch objects. Many tests are tables walked
 * by one loop, with a SCOPED_TRACE that identifies the failing row. Expected failures are rows
 * holding a lambda, which FailureOf runs and turns into the message text. The fixture installs
 * Czech format settings before each test, and the decimal commas and day-first dates in the
 * expectations depend on that. Replaced global allocation operators feed a counter, which the
 * tests on arithmetic and sharing read before and after the operations they watch.
 */
#include "platform/Variant.h"

#include "platform/CodePage.h"
#include "platform/Locale.h"
#include "platform/Rtl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <new>

using namespace qv;

// Counts the allocations of this thread, so that tests can show which operations allocate.
// AddressSanitizer keeps its own allocator, so the count is off in sanitizer builds.
namespace {
// Per thread, so allocations made by other threads can't disturb a comparison of two readings.
thread_local long t_allocations = 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Tests that read the counter must check this flag first: without the operators below the count
// stays at 0, and an expected increase would never show.
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;

// Replaces the global operator for the whole test program. The default array form forwards here,
// so it is counted too.
void* operator new(std::size_t size)
{
    ++t_allocations;
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Must be replaced together with operator new, because memory from malloc has to go back through
// free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form may be chosen by the compiler when it knows the object's size, so it has to
// release memory the same way.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace {

// Runs `action` and returns the message of the runtime failure it raises ("" when none),
// checking the failure's class name as well.
std::string FailureOf(const std::function<void()>& action, const char* className = nullptr)
{
    // Only ERuntimeError is turned into text. An exception of another type passes through and
    // fails the calling test.
    try {
        action();
    } catch (const ERuntimeError& error) {
        // A wrong class name is recorded without stopping, so the caller still gets the message to
        // compare.
        if (className) {
            EXPECT_STREQ(error.ClassName(), className);
        }
        return error.what();
    }
    // Reached when nothing was raised. A row that expects a message then fails on the comparison
    // with "".
    return {};
}

// Format settings live outside the fixture object, so they are reset after each test. A test may
// therefore install other settings without restoring them itself.
class VariantTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(CzechFormatSettings()); }
    void TearDown() override { ResetFormatSettings(); }
};

}

TEST_F(VariantTest, HoldsEveryKindInSixteenBytes)
{
    // Checked at compile time: a field that makes the type larger stops the build.
    static_assert(sizeof(Variant) == 16);
    struct Case {
        Variant value;
        VarTypeCode type;
    } cases[] = {
        { Variant(), varEmpty },
        { Variant::Null(), varNull },
        { Variant::FromShortInt(-5), varShortInt },
        { Variant::FromByte(200), varByte },
        { Variant::FromSmallint(-300), varSmallint },
        { Variant::FromWord(60000), varWord },
        { Variant(7), varInteger },
        { Variant(7u), varLongWord },
        { Variant(int64_t(1) << 40), varInt64 },
        { Variant(~uint64_t(0)), varUInt64 },
        { Variant(1.5f), varSingle },
        { Variant(1.5), varDouble },
        { Variant::FromCurrency(1.25), varCurrency },
        { Variant::FromDate(2.0), varDate },
        { Variant("abc"), varString },
        { Variant(u"abc"), varOleStr },
        { Variant(true), varBoolean },
        { Variant::FromError(5), varError },
        { Variant::FromDispatch(nullptr), varDispatch },
        { Variant::ArrayOf({ 1, 2 }), varArray | varVariant },
        { Variant::FromBytes("ab"), 8209 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VarTypeAsText(c.type));
        EXPECT_EQ(c.value.VarType(), c.type);
        // Copying must keep both kind and content for each row, including the null dispatch
        // pointer and the arrays.
        Variant copy = c.value;
        EXPECT_TRUE(copy.Identical(c.value));
    }
}

TEST_F(VariantTest, ConvertsBetweenKinds)
{
    // Czech settings: ',' is the decimal separator; '.' is read as well.
    struct Case {
        // Each row gives one value and its expected reading in four target types. Booleans count
        // as -1 and 0 when read as numbers. A Single has the short text "0,1", yet as a Double it
        // is the widened 0.1f and not 0.1. Likewise 0.1 + 0.2 prints as "0,3" although the stored
        // Double differs slightly from 0.3.
        Variant value;
        const char* asString;
        double asDouble;
        int asInteger;
        bool asBoolean;
    } cases[] = {
        { Variant(), "", 0, 0, false },
        { Variant(42), "42", 42, 42, true },
        { Variant(-7), "-7", -7, -7, true },
        { Variant(2.5), "2,5", 2.5, 2, true },      // halves go to the even neighbour
        { Variant(3.5), "3,5", 3.5, 4, true },
        { Variant(-2.5), "-2,5", -2.5, -2, true },
        { Variant(0.1 + 0.2), "0,3", 0.1 + 0.2, 0, true },
        { Variant(1e-5), "1E-5", 1e-5, 0, true },
        { Variant(0.0001), "0,0001", 0.0001, 0, true },
        { Variant(true), "True", -1, -1, true },
        { Variant(false), "False", 0, 0, false },
        { Variant("12"), "12", 12, 12, true },
        { Variant(" 12 "), " 12 ", 12, 12, true },
        { Variant("1,5"), "1,5", 1.5, 2, true },
        { Variant("1.5"), "1.5", 1.5, 2, true },
        { Variant("-2.5E1"), "-2.5E1", -25, -25, true },
        { Variant("$FF"), "$FF", 255, 255, true },
        { Variant(u"7"), "7", 7, 7, true },
        { Variant::FromCurrency(12.3456), "12,3456", 12.3456, 12, true },
        { Variant::FromSingle(0.1f), "0,1", static_cast<double>(0.1f), 0, true },
        { Variant::FromByte(255), "255", 255, 255, true },
        { Variant(~uint64_t(0) >> 1), "9223372036854775807", 9223372036854775807.0, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asString);
        // Text comes back unchanged, as " 12 " shows: the blanks are ignored only when it is read
        // as a number.
        EXPECT_EQ(c.value.AsString(), c.asString);
        EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.asDouble);
        // The UInt64 row holds 9223372036854775807, far outside the Integer range, so its 0 in the
        // table is a filler that is not compared.
        if (c.value.VarType() != varUInt64) {
            EXPECT_EQ(c.value.AsInteger(), c.asInteger);
        }
        EXPECT_EQ(c.value.AsBoolean(), c.asBoolean);
    }
    // The words for true and false are recognised in any of the letter cases tried here.
    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    EXPECT_FALSE(Variant("false").AsBoolean());
    // Wide text is converted to bytes of code page 1250, not to UTF-8, so the expected literal has
    // to be converted as well.
    EXPECT_EQ(Variant(u"Přehled").AsString(), Utf8ToCodePage("Přehled", 1250));
}

TEST_F(VariantTest, ConvertsDates)
{
    // A date is a Double: whole days plus the time as a fraction of a day.
    const double date = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    EXPECT_EQ(Variant::FromDate(date).AsString(), "5.3.2024 14:07:09");
    // With a zero fraction the text leaves the time out altogether.
    EXPECT_EQ(Variant::FromDate(EncodeDate(2024, 3, 5)).AsString(), "5.3.2024");
    EXPECT_DOUBLE_EQ(Variant("5.3.2024 14:07:09").AsDate(), date);
    EXPECT_DOUBLE_EQ(Variant::FromDate(2.25).AsDouble(), 2.25);
    EXPECT_EQ(Variant("5.3.2024").ChangeType(varDate).VarType(), varDate);
    // An integer is taken as a day count, with no time part.
    EXPECT_DOUBLE_EQ(Variant(45000).AsDate(), 45000);
}

TEST_F(VariantTest, ReportsFailedConversionsWithTheRuntimeTexts)
{
    struct Case {
        // The call is wrapped so that it runs inside FailureOf and not while the table is being
        // built.
        std::function<void()> action;
        // Two kinds of failure are kept apart. Unreadable content or an unsuitable kind gives
        // "Could not convert", while a readable number outside the target range gives "Overflow".
        // For example, 1 << 40 is 1099511627776, above the Integer limit of 2147483647, 300 is
        // above the Byte limit of 255, and 1e30 is above the Int64 limit of about 9.2e18.
        const char* message;
        const char* className;
    } cases[] = {
        { [] { (void)Variant("abc").AsDouble(); }, "Could not convert variant of type (String) into type (Double)", "EVariantTypeCastError" },
        { [] { (void)Variant("abc").AsInteger(); }, "Could not convert variant of type (String) into type (Integer)", "EVariantTypeCastError" },
        { [] { (void)Variant("maybe").AsBoolean(); }, "Could not convert variant of type (String) into type (Boolean)", "EVariantTypeCastError" },
        { [] { (void)Variant::Null().AsString(); }, "Could not convert variant of type (Null) into type (String)", "EVariantTypeCastError" },
        { [] { (void)Variant::Null().AsInteger(); }, "Could not convert variant of type (Null) into type (Integer)", "EVariantTypeCastError" },
        { [] { (void)Variant("x").AsDate(); }, "Could not convert variant of type (String) into type (Date)", "EVariantTypeCastError" },
        { [] { (void)Variant(int64_t(1) << 40).AsInteger(); }, "Overflow while converting variant of type (Int64) into type (Integer)", "EVariantOverflowError" },
        { [] { (void)Variant(300).ChangeType(varByte); }, "Overflow while converting variant of type (Integer) into type (Byte)", "EVariantOverflowError" },
        { [] { (void)Variant(1e30).AsInt64(); }, "Overflow while converting variant of type (Double) into type (Int64)", "EVariantOverflowError" },
        { [] { (void)Variant::ArrayOf({ 1 }).AsString(); }, "Could not convert variant of type (Array Variant) into type (String)", "EVariantTypeCastError" },
        { [] { (void)Variant(1).ChangeType(varArray | varInteger); }, "Invalid variant type conversion", "EVariantTypeCastError" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(FailureOf(c.action, c.className), c.message);
    }
    // VarToStr maps Null to empty text, whereas AsString raises for the same value in the table
    // above.
    EXPECT_EQ(VarToStr(Variant::Null()), "");
}

TEST_F(VariantTest, ConvertsTextWithThePointUnderADecimalPointLocale)
{
    // Overrides the Czech settings from SetUp. TearDown resets them afterwards.
    SetFormatSettings(EnglishUSFormatSettings());
    EXPECT_DOUBLE_EQ(Variant("1.5").AsDouble(), 1.5);
    EXPECT_EQ(Variant(1.5).AsString(), "1.5");
    // A comma is no decimal separator here.
    EXPECT_NE(FailureOf([] { (void)Variant("1,5").AsDouble(); }), "");
}

TEST_F(VariantTest, ComputesAcrossKinds)
{
    struct Case {
        const char* name;
        // Worked out while the table is built, so an operation that raises ends the test before
        // the loop starts. Some results need tracing: true + 1 is -1 + 1 = 0. Shr(-1, 28) moves 32
        // set bits right by 28 and fills with zeros, leaving 4 bits, which is 15. IntDiv(7.5, 2)
        // first rounds 7.5 to the even 8 and gives 4, where truncation would give 3. IntDiv(-7, 2)
        // is -3, because the quotient is cut towards zero, and Mod(-7, 3) is -1, taking the sign
        // of the dividend.
        Variant result;
        // The kind matters as much as the number. 2147483647 + 1 must widen to Int64, and negating
        // the smallest Integer must do the same. Byte 200 + Byte 100 gives 300 as an Integer. Text
        // plus a number gives a Double (13.0), while two texts are joined. A date minus a date is
        // a plain Double, but a date plus a number stays a date.
        Variant expected;
    } cases[] = {
        { "int + int", Variant(2) + Variant(3), Variant(5) },
        { "int * int", Variant(6) * Variant(7), Variant(42) },
        { "int - double", Variant(10) - Variant(0.5), Variant(9.5) },
        { "int / int", Variant(7) / Variant(2), Variant(3.5) },
        { "int div int", Variant::IntDiv(7, 2), Variant(3) },
        { "negative div", Variant::IntDiv(-7, 2), Variant(-3) },
        { "int mod int", Variant::Mod(7, 3), Variant(1) },
        { "negative mod", Variant::Mod(-7, 3), Variant(-1) },
        { "string + string", Variant("ab") + Variant("cd"), Variant("abcd") },
        { "string + int", Variant("12") + Variant(1), Variant(13.0) },
        { "int + decimal-comma string", Variant(1) + Variant("0,5"), Variant(1.5) },
        { "empty + int", Variant() + Variant(4), Variant(4) },
        { "empty + string", Variant() + Variant("x"), Variant("x") },
        { "bool + int", Variant(true) + Variant(1), Variant(0) },
        { "null + int", Variant::Null() + Variant(1), Variant::Null() },
        { "null * string", Variant::Null() * Variant("x"), Variant::Null() },
        { "byte + byte widens", Variant::FromByte(200) + Variant::FromByte(100), Variant(300) },
        { "int32 overflow widens", Variant(2147483647) + Variant(1), Variant(int64_t(2147483648LL)) },
        { "int64 + int", Variant(int64_t(5)) + Variant(1), Variant(int64_t(6)) },
        { "currency + int", Variant::FromCurrency(1.5) + Variant(1), Variant::FromCurrency(2.5) },
        { "currency * currency", Variant::FromCurrency(1.5) * Variant::FromCurrency(2.5), Variant::FromCurrency(3.75) },
        { "date + int", Variant::FromDate(10.5) + Variant(2), Variant::FromDate(12.5) },
        { "date - date", Variant::FromDate(10.5) - Variant::FromDate(2.25), Variant(8.25) },
        { "single * int", Variant(0.5f) * Variant(4), Variant(2.0) },
        { "negate int", -Variant(5), Variant(-5) },
        { "negate min int", -Variant(std::numeric_limits<int>::min()), Variant(int64_t(2147483648LL)) },
        { "negate string", -Variant("2,5"), Variant(-2.5) },
        { "negate null", -Variant::Null(), Variant::Null() },
        { "and bools", Variant::And(true, false), Variant(false) },
        { "or bools", Variant::Or(true, false), Variant(true) },
        { "xor bools", Variant::Xor(true, true), Variant(false) },
        { "and ints", Variant::And(12, 10), Variant(8) },
        { "or ints", Variant::Or(12, 3), Variant(15) },
        { "xor ints", Variant::Xor(12, 10), Variant(6) },
        { "not bool", Variant::Not(true), Variant(false) },
        { "not int", Variant::Not(0), Variant(-1) },
        { "not 'False'", Variant::Not("False"), Variant(true) },
        { "shl", Variant::Shl(1, 4), Variant(16) },
        { "shr", Variant::Shr(-1, 28), Variant(15) },
        { "shl int64", Variant::Shl(Variant(int64_t(1)), 40), Variant(int64_t(1) << 40) },
        { "div rounds a double", Variant::IntDiv(7.5, 2), Variant(4) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Identical is used because == is too lenient here: it also holds between 3 and "3". The
        // streamed kind and value show what was computed when a row fails.
        EXPECT_TRUE(c.result.Identical(c.expected)) << VarTypeAsText(c.result.VarType()) << " " << VarToStr(c.result);
    }
}

TEST_F(VariantTest, RaisesArithmeticFailures)
{
    struct Case {
        // Division with / works in floating point, so 1 / 0 and 0 / 0 raise different errors,
        // while IntDiv and Mod report an integer division by zero. An Empty divisor counts as 0.
        // Int64 has no wider integer kind to move to, so its overflow raises, unlike that of
        // Integer. In the Int64 minimum row the first multiplication by -1 already leaves the
        // range. Minus has no meaning for texts, so "a" - "b" tries to convert them to numbers.
        std::function<void()> action;
        const char* message;
        const char* className;
    } cases[] = {
        { [] { (void)(Variant(1) / Variant(0)); }, "Floating point division by zero", "EZeroDivide" },
        { [] { (void)(Variant(0) / Variant(0)); }, "Invalid floating point operation", "EInvalidOp" },
        { [] { (void)Variant::IntDiv(1, 0); }, "Division by zero", "EDivByZero" },
        { [] { (void)Variant::Mod(1, Variant()); }, "Division by zero", "EDivByZero" },
        { [] { (void)(Variant(std::numeric_limits<int64_t>::max()) + Variant(int64_t(1))); }, "Variant overflow", "EVariantOverflowError" },
        { [] { (void)(Variant(std::numeric_limits<int64_t>::min()) * Variant(int64_t(-1)) * Variant(int64_t(-1))); }, "Variant overflow", "EVariantOverflowError" },
        { [] { (void)(Variant(1e308) * Variant(10)); }, "Floating point overflow", "EOverflow" },
        { [] { (void)(Variant("a") + Variant(1)); }, "Could not convert variant of type (String) into type (Double)", "EVariantTypeCastError" },
        { [] { (void)(Variant("a") - Variant("b")); }, "Could not convert variant of type (String) into type (Double)", "EVariantTypeCastError" },
        { [] { (void)(Variant::ArrayOf({ 1 }) + Variant(1)); }, "Invalid variant operation", "EVariantInvalidOpError" },
        { [] { (void)(Variant::FromError(1) < Variant(1)); }, "Invalid variant operation", "EVariantInvalidOpError" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(FailureOf(c.action, c.className), c.message);
    }
}

TEST_F(VariantTest, ComparesAcrossKinds)
{
    struct Case {
        // Both sides are built implicitly from plain literals, so the literal's C++ type decides
        // the kind.
        Variant a, b;
        // Expected order of a relative to b. Null equals Null and sorts below 0, but Empty equals
        // both 0 and "". True equals -1 against a number, yet false is less than true when both
        // are Booleans, so that pair isn't ordered by its numeric values. The UInt64 maximum must
        // stay above 1 << 40; read as a signed number it would be -1 and sort below. Text against
        // a date is read as a date, so 2 January is greater than "1.1.2024".
        VarCompareResult expected;
    } cases[] = {
        { 1, 2, VarCompareResult::Less },
        { 2, 2.0, VarCompareResult::Equal },
        { 2.5, 2, VarCompareResult::Greater },
        { "10", 9, VarCompareResult::Greater },     // text against a number compares as numbers
        { "10", "9", VarCompareResult::Less },      // text against text compares as text
        { "1,5", 1.5, VarCompareResult::Equal },
        { "abc", "abc", VarCompareResult::Equal },
        { "abc", "abd", VarCompareResult::Less },
        { Variant::Null(), Variant::Null(), VarCompareResult::Equal },
        { Variant::Null(), 0, VarCompareResult::Less },
        { 0, Variant::Null(), VarCompareResult::Greater },
        { Variant(), 0, VarCompareResult::Equal },
        { Variant(), "", VarCompareResult::Equal },
        { true, -1, VarCompareResult::Equal },
        { true, "True", VarCompareResult::Equal },
        { false, true, VarCompareResult::Less },
        { Variant::FromCurrency(1.5), 1.5, VarCompareResult::Equal },
        { Variant::FromCurrency(2), 1, VarCompareResult::Greater },
        { Variant(int64_t(1) << 40), Variant(~uint64_t(0)), VarCompareResult::Less },
        { Variant::FromDate(EncodeDate(2024, 1, 2)), "1.1.2024", VarCompareResult::Greater },
        { Variant(u"b"), "a", VarCompareResult::Greater },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VarToStr(c.a) + " ? " + VarToStr(c.b));
        EXPECT_EQ(Variant::Compare(c.a, c.b), c.expected);
    }
    // The operators must agree with Compare, including its conversion between text and numbers.
    EXPECT_TRUE(Variant(3) == Variant("3"));
    EXPECT_TRUE(Variant(3) != Variant(4));
    EXPECT_TRUE(Variant(3) <= Variant(3));
    EXPECT_TRUE(Variant("b") > Variant("a"));
    // Text against a number needs a numeric reading, so "x" raises and doesn't simply compare as
    // unequal.
    EXPECT_EQ(FailureOf([] { (void)(Variant("x") < Variant(1)); }),
        "Could not convert variant of type (String) into type (Double)");
}

TEST_F(VariantTest, ComparesCzechTextByTheLocaleCollation)
{
    // "ch" sorts after "h" in Czech, and accented letters follow their base letters.
    EXPECT_EQ(Variant::Compare(Variant(Utf8ToCodePage("chata", 1250)), Variant("hrad")), VarCompareResult::Greater);
    // In code page 1250 "č" is byte 0xE8, above "d" at 0x64, so a plain byte comparison would give
    // the opposite order.
    EXPECT_EQ(Variant::Compare(Variant(Utf8ToCodePage("čaj", 1250)), Variant("dům")), VarCompareResult::Less);
    // Also the reverse of byte order, where "A" (0x41) comes before "a" (0x61).
    EXPECT_EQ(Variant::Compare(Variant("a"), Variant("A")), VarCompareResult::Less);
}

TEST_F(VariantTest, ComputesWithNumbersWithoutAllocating)
{
    if (!kCountsAllocations)
        GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    // Both values are built before the counter is read, so only the work in the loop is measured.
    Variant sum = 0;
    Variant x = 2.5;
    const long before = t_allocations;
    for (int i = 0; i < 100; ++i) {
        sum = sum + Variant(i) * Variant(3) - Variant::IntDiv(i, 7) + Variant::Mod(i, 5);
        // The factor 1.5 / 2 is 0.75, and adding 1 each round draws x towards 4. It starts at 2.5
        // and stays small, so a hundred rounds can't overflow.
        x = x * Variant(1.5) / Variant(2) + Variant(int64_t(1));
        (void)(sum < x);
        (void)(sum == Variant(5));
        (void)-sum;
        sum = Variant::Xor(sum, Variant::Shl(1, 3));
    }
    // Exact equality: a single allocation in any of the hundred rounds fails the test.
    EXPECT_EQ(t_allocations, before);
}

TEST_F(VariantTest, SharesStringsAndArraysBetweenCopies)
{
    // A thousand characters don't fit in a string's inline buffer, so a copy that wasn't shared
    // would have to allocate and show in the counter.
    Variant text = Variant::FromString(std::string(1000, 'x'));
    const long before = t_allocations;
    Variant copy = text;
    Variant third;
    // Assignment to an existing Variant is covered here, and the copy constructor on the line for
    // the first copy.
    third = copy;
    if (kCountsAllocations) {
        EXPECT_EQ(t_allocations, before) << "copying a text allocates nothing";
    }
    // The same pointer proves that both values use one text. This check also holds where
    // allocations aren't counted.
    EXPECT_EQ(text.StringPtr(), copy.StringPtr());

    Variant array = Variant::ArrayOf({ 1, 2, 3 });
    // A new starting point, because building the array has allocated.
    long beforeArray = t_allocations;
    Variant shared = array;
    if (kCountsAllocations) {
        EXPECT_EQ(t_allocations, beforeArray) << "copying an array allocates nothing";
    }
    // Writing to a shared array must first separate it, or the change would show through the other
    // Variant.
    shared.ArrayPut(1, Variant("changed"));
    if (kCountsAllocations) {
        EXPECT_GT(t_allocations, beforeArray) << "the first write copies the shared elements";
    }
    EXPECT_EQ(array.ArrayGet(1).AsInteger(), 2) << "a write must not reach the other copy";
    EXPECT_EQ(shared.ArrayGet(1).AsString(), "changed");
}

TEST_F(VariantTest, BuildsArraysOfUpToThreeDimensions)
{
    // Each pair is the inclusive low and high bound of one dimension: 1..2, 0..2 and -1..0. That
    // makes 2 * 3 * 2 = 12 elements.
    const VarArrayBound bounds[] = { { 1, 2 }, { 0, 2 }, { -1, 0 } };
    Variant cube = Variant::CreateArray(bounds, varInteger);
    EXPECT_EQ(cube.VarType(), varArray | varInteger);
    EXPECT_EQ(cube.ArrayDimCount(), 3);
    // Dimensions are numbered from 1, so 3 means the last pair above.
    EXPECT_EQ(cube.ArrayLowBound(3), -1);
    EXPECT_EQ(cube.ArrayHighBound(2), 2);
    EXPECT_EQ(cube.ArrayElementCount(), 12u);
    for (int i = 1; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            for (int k = -1; k <= 0; ++k)
                cube.ArrayPut(i, j, k, Variant(i * 100 + j * 10 + k));
    // Each element got a value of its own, so a wrongly computed position shows up. For indexes
    // (2, 1, -1) it is 200 + 10 - 1 = 209.
    EXPECT_EQ(cube.ArrayGet(2, 1, -1).AsInteger(), 209);
    EXPECT_EQ(cube.ArrayGet(1, 2, 0).VarType(), varInteger);
    // Elements take the array's kind.
    cube.ArrayPut(1, 0, 0, Variant("17"));
    // The text "17" was converted on writing, so what is read back is an Integer.
    EXPECT_TRUE(cube.ArrayGet(1, 0, 0).Identical(Variant(17)));

    struct Case {
        // Lambdas that capture the cube work on the one filled above, so a failed write could
        // damage it. That is checked after the loop.
        std::function<void()> action;
        // An index outside its bounds, too few indexes and a dimension that doesn't exist share
        // one message. Creation fails for four dimensions, for Null as element kind, and for two
        // dimensions of 1048577 elements each, which multiply to about 1.1e12.
        const char* message;
    } failures[] = {
        { [&] { (void)cube.ArrayGet(3, 0, 0); }, "Variant or safe array index out of bounds" },
        { [&] { (void)cube.ArrayGet(1, 0); }, "Variant or safe array index out of bounds" },
        { [&] { (void)cube.ArrayHighBound(4); }, "Variant or safe array index out of bounds" },
        { [&] { cube.ArrayPut(1, 0, 0, Variant("x")); }, "Could not convert variant of type (String) into type (Integer)" },
        { [] { (void)Variant(1).ArrayGet(0); }, "Variant is not an array" },
        { [] { (void)Variant::CreateArray({ { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 } }, varVariant); }, "Error creating variant or safe array" },
        { [] { (void)Variant::CreateArray({ { 0, 1 << 20 }, { 0, 1 << 20 } }, varVariant); }, "Error creating variant or safe array" },
        { [] { (void)Variant::CreateArray({ { 0, 1 } }, varNull); }, "Error creating variant or safe array" },
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(FailureOf(c.action), c.message);
    }
    EXPECT_EQ(cube.ArrayGet(1, 0, 0).AsInteger(), 17) << "a failed put changes nothing";
}

TEST_F(VariantTest, RedimensionsKeepingElements)
{
    Variant list = Variant::ArrayOf({ 10, 11, 12, 13, 14 });
    // The argument is the new high bound, not a count: 2 keeps the three elements 0 to 2.
    list.ArrayRedim(2);
    EXPECT_EQ(list.ArrayHighBound(1), 2);
    EXPECT_EQ(list.ArrayGet(2).AsInteger(), 12);
    list.ArrayRedim(3);
    // The slot that held 13 before shrinking must come back Empty and not with its old value.
    EXPECT_TRUE(list.ArrayGet(3).IsEmpty());

    Variant grid = Variant::CreateArray({ { 0, 1 }, { 0, 1 } }, varDouble);
    grid.ArrayPut(1, 1, Variant(2.5));
    // In an array of several dimensions only the last one changes. The grid goes from 2 by 2 to 2
    // by 3, and element (1, 1) must keep its value although its position in storage may move.
    grid.ArrayRedim(2);
    EXPECT_EQ(grid.ArrayGet(1, 1).AsDouble(), 2.5);
    // Added elements have the array's own kind, here Double, whereas in an array of Variants they
    // are Empty.
    EXPECT_EQ(grid.ArrayGet(1, 2).VarType(), varDouble);

    Variant bytes = Variant::FromBytes(std::string("\x01\xFF", 2));
    EXPECT_EQ(bytes.ArrayGet(1).VarType(), varByte);
    // Bytes are unsigned: 0xFF reads as 255 and not as -1.
    EXPECT_EQ(bytes.ArrayGet(1).AsInteger(), 255);
    // The Integer 7 is stored as one byte, so ArrayBytes still returns two bytes, now with the
    // first one replaced.
    bytes.ArrayPut(0, Variant(7));
    EXPECT_EQ(bytes.ArrayBytes(), std::string("\x07\xFF", 2));
}

TEST_F(VariantTest, NamesKinds)
{
    EXPECT_EQ(VarTypeAsText(varString), "String");
    EXPECT_EQ(VarTypeAsText(varOleStr), "OleStr");
    EXPECT_EQ(VarTypeAsText(varArray | varByte), "Array Byte");
    // A code without a name is shown as "$" and four hexadecimal digits.
    EXPECT_EQ(VarTypeAsText(0x0E), "$000E");
    EXPECT_TRUE(VarTypeIsValid(varInt64));
    // Variant is a kind for array elements only, so it is valid together with varArray and not
    // alone.
    EXPECT_FALSE(VarTypeIsValid(varVariant));
    EXPECT_TRUE(VarTypeIsValid(varArray | varVariant));
    EXPECT_EQ(testing::PrintToString(Variant(5)), "Integer 5");
    // The stored bytes are in code page 1250, but the printed form is UTF-8, so test messages stay
    // readable.
    EXPECT_EQ(testing::PrintToString(Variant(Utf8ToCodePage("kůň", 1250))), "String 'kůň'");
    EXPECT_EQ(testing::PrintToString(Variant::Null()), "Null");
    // An array prints its element count in brackets and not its elements.
    EXPECT_EQ(testing::PrintToString(Variant::ArrayOf({ 1, 2 })), "Array Variant [2]");
}

namespace {

// Counts references without ever deleting itself, so it can live on the stack. The count starts at
// 1 for the test's own reference, which no Variant may release.
class CountedDispatch : public IDispatch {
public:
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int refs = 1;
};

}

TEST_F(VariantTest, HoldsAReferenceToItsDispatchObject)
{
    CountedDispatch object;
    {
        Variant a = Variant::FromDispatch(&object);
        Variant b = a;
        // One reference belongs to the test, and a and b hold one each.
        EXPECT_EQ(object.refs, 3);
        EXPECT_EQ(b.AsDispatch(), &object);
        // A dispatch object has no numeric value, so arithmetic raises. The exception must not
        // leave an extra reference behind.
        EXPECT_EQ(FailureOf([&] { (void)(a + 1); }), "Invalid variant operation");
    }
    // Both Variants are gone at the end of the block. A higher count would mean a leaked
    // reference, a lower one a release too many.
    EXPECT_EQ(object.refs, 1);
}
