/*
 * Checks the conversions between numbers, dates and text, the picture, directive and mask
 * formatting, the string list and the naming of failures against literal results. Most tests walk
 * a local table, with a trace that names the row, and go on after a mismatch. The format settings
 * are shared state: the fixture sets US English before each test and resets them after it, and a
 * switch to Czech holds for all the statements that follow it in that test. Expected errors are
 * compared as one text made of class name and message. Accented text is held as code page 1250
 * bytes, so expected values are converted from UTF-8 or written as hex escapes.
 */
#include "platform/Rtl.h"

#include "platform/CodePage.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

using namespace qv;

namespace {

// Runs the action and returns "Class: message", or an empty text when nothing was thrown, so a
// missing error fails the comparison as well. Catching by reference keeps the thrown object's real
// type for RuntimeClassName. Something not derived from std::exception passes through to the test
// framework.
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return std::string(RuntimeClassName(error)) + ": " + error.what();
    }
    return {};
}

// Every test starts from fixed settings: US English unless it sets Czech.
class RtlTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(EnglishUSFormatSettings()); }
    void TearDown() override { ResetFormatSettings(); }
    // Stays in force until the next SetFormatSettings or TearDown; nothing restores US English by
    // itself.
    void UseCzech() { SetFormatSettings(CzechFormatSettings()); }
};

}

// At most 15 significant digits are kept and trailing zeros dropped, so 0.1 + 0.2, which is
// 0.30000000000000004, reads "0.3". Exponent form starts at 1E15 and below 0.0001. The 16 digits
// of 1234567890123456 are therefore rounded to 1.23456789012346E15.
TEST_F(RtlTest, FloatToStrGivesTheShortestGeneralText)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        { 0, "0" },
        { 1, "1" },
        { -1.5, "-1.5" },
        { 0.1 + 0.2, "0.3" },
        { 1.0 / 3, "0.333333333333333" },
        { 2.0 / 3, "0.666666666666667" },
        { 123456789012345.0, "123456789012345" },
        { 1e14, "100000000000000" },
        { 1e15, "1E15" },
        { 1234567890123456.0, "1.23456789012346E15" },
        { 1e20, "1E20" },
        { 1.5e20, "1.5E20" },
        { 0.0001, "0.0001" },
        { 0.00001, "1E-5" },
        { -0.000012345, "-1.2345E-5" },
        { 1e-300, "1E-300" },
        { 9.9999999999999999, "10" },
        { 0.99999999999999994, "1" },
        { std::numeric_limits<double>::infinity(), "INF" },
        { -std::numeric_limits<double>::infinity(), "-INF" },
        { std::nan(""), "NAN" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
    }
    UseCzech();
    EXPECT_EQ(FloatToStr(-1.5), "-1,5");
    EXPECT_EQ(FloatToStr(1.5e20), "1,5E20");
    // A separator passed by the caller overrides the Czech comma.
    EXPECT_EQ(FloatToStr(2.5, '.'), "2.5");
}

TEST_F(RtlTest, ReadsNumbersWithEitherDecimalSeparator)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        { "1.5", true, 1.5 },
        { "1,5", true, 1.5 },
        { "  -2,25  ", true, -2.25 },
        { "+3", true, 3 },
        { ".5", true, 0.5 },
        { "5.", true, 5 },
        { "1E3", true, 1000 },
        { "1,5e-2", true, 0.015 },
        { "1e400", false, 0 },
        { "", false, 0 },
        { "-", false, 0 },
        { "1 000", false, 0 },
        { "12a", false, 0 },
        { "1e", false, 0 },
        { "1.5.5", false, 0 },
    };
    // With the comma as the locale's separator, the rows with a point show that the other one is
    // accepted too. Grouping is not: "1 000" fails although Czech output groups thousands.
    UseCzech();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no row expects, so a write by a failed read can be noticed.
        double value = -99;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, -99) << "a failed read leaves the value alone";
        }
    }
    EXPECT_EQ(FailureOf([] { (void)StrToFloat("x1"); }), "EConvertError: 'x1' is not a valid floating point value");
}

// Blanks may lead but not trail, unlike in the float reader. Hex takes the full 32-bit pattern, so
// $FFFFFFFF is -1, while decimal 2147483648 is one past the maximum and refused.
TEST_F(RtlTest, ReadsIntegers)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        { "12", true, 12 },
        { "  -12", true, -12 },
        { "+7", true, 7 },
        { "$FF", true, 255 },
        { "0x10", true, 16 },
        { "$FFFFFFFF", true, -1 },
        { "2147483647", true, 2147483647 },
        { "-2147483648", true, std::numeric_limits<std::int32_t>::min() },
        { "2147483648", false, 0 },
        { "12a", false, 0 },
        { "12 ", false, 0 },
        { "1.5", false, 0 },
        { "", false, 0 },
        { "$", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t value = 0;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(FailureOf([] { (void)StrToInt("12a"); }), "EConvertError: '12a' is not a valid integer value");
    // One more than the 64-bit maximum read above: it must fail, not wrap.
    EXPECT_EQ(FailureOf([] { (void)StrToInt64("9223372036854775808"); }),
        "EConvertError: '9223372036854775808' is not a valid integer value");
    EXPECT_EQ(StrToIntDef("x", 5), 5);
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum: 255 is padded to "00FF", but 0x1234 keeps all four digits when
    // two are asked for.
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
}

// Round sends an exact half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; Trunc drops the
// fraction towards zero, so -1.7 gives -1. A double can hold 1e15 + 0.5 exactly, which makes that
// row a true half as well.
TEST_F(RtlTest, RoundsHalvesToEvenAndTruncates)
{
    struct Case {
        double value;
        std::int64_t rounded, truncated;
    } cases[] = {
        { 2.5, 2, 2 }, { 3.5, 4, 3 }, { -2.5, -2, -2 }, { -3.5, -4, -3 }, { 2.4999, 2, 2 },
        { 2.5001, 3, 2 }, { -1.7, -2, -1 }, { 0.5, 0, 0 }, { 1.5, 2, 1 }, { 1e15 + 0.5, 1000000000000000, 1000000000000000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.rounded);
        EXPECT_EQ(Trunc(c.value), c.truncated);
    }
    // A result that no 64-bit integer can hold raises an error, and so does NaN.
    EXPECT_EQ(FailureOf([] { (void)Round(1e30); }), "EInvalidOp: Invalid floating point operation");
    EXPECT_EQ(FailureOf([] { (void)Trunc(std::nan("")); }), "EInvalidOp: Invalid floating point operation");
}

// Halves go away from zero here, unlike in Round, and the sign comes from all three operands: -5 *
// -1 / -2 is -2.5 and gives -3. Overflow and a zero divisor both return -1, which is also an
// ordinary result (1 * -1 / 1), so a caller cannot tell them apart by the value.
TEST_F(RtlTest, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        std::int32_t a, b, c, expected;
    } cases[] = {
        { 10, 10, 4, 25 },
        { 5, 1, 2, 3 },      // 2.5 away from zero
        { -5, 1, 2, -3 },
        { 5, -1, 2, -3 },
        { -5, -1, -2, -3 },
        { 7, 1, 3, 2 },
        { 8, 1, 3, 3 },
        { 2000000000, 2, 4, 1000000000 }, // 64-bit intermediate
        { 2000000000, 2, 1, -1 },         // overflow
        { 1, 1, 0, -1 },                  // zero divisor
        { 96, 72, 96, 72 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

// Rounding works on the double's exact value: 0.125 is a true half and goes up, 1.005 is stored
// slightly lower and does not. The section is chosen after rounding, which is why 0.001 under
// "0.00;;" takes the zero text. A negative section gets the value without its sign, so -5.5 prints
// as (5.50). Literals inside the digits keep their place counted from the right, and the percent
// sign does not multiply by 100.
TEST_F(RtlTest, FormatsFloatsByPicture)
{
    struct Case {
        const char* picture;
        double value;
        const char* text;
    } cases[] = {
        { "0.00", 3.14159, "3.14" },
        { "0.00", 0.125, "0.13" },          // decimal halves away from zero
        { "0.00", -0.125, "-0.13" },
        { "0.00", 1.005, "1.00" },          // 1.005 is a little below the half
        { "0.00", -0.001, "0.00" },         // no minus for a value that rounds to zero
        { "#,##0.0", 1234567.89, "1,234,567.9" },
        { "#,##0.0", 12.0, "12.0" },
        { "#,##0", 999.5, "1,000" },
        { "0.###", 2.5, "2.5" },
        { "0.###", 2.0, "2" },
        { "#.##", 0.5, ".5" },
        { "000", 7, "007" },
        { "#", 0, "" },
        { "0", 1234.6, "1235" },
        { "00-00", 1234, "12-34" },
        { "0.00E+00", 12345, "1.23E+04" },
        { "0.00E-00", 0.00012345, "1.23E-04" },
        { "0.0E+0", 1e10, "1.0E+10" },
        { "\"Total: \"0.00", 5, "Total: 5.00" },
        { "0.00 'kg'", 2, "2.00 kg" },
        { "0.00;(0.00)", -5.5, "(5.50)" },
        { "0.00;(0.00)", 5.5, "5.50" },
        { "0.00;(0.00);\"zero\"", 0, "zero" },
        { "0.00;;\"zero\"", 0.001, "zero" },
        { "0.0%", 12.5, "12.5%" },
        { "", 1.5, "1.5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatFloat(c.picture, c.value), c.text);
    }
    UseCzech();
    // The thousands separator is the no-break space, A0 in code page 1250. The literal is split
    // because the hex escape would otherwise swallow the digits 234 that follow.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1\xA0" "234,50");
    EXPECT_EQ(FormatFloat("0.0", 2.25), "2,3");
}

TEST_F(RtlTest, FloatToStrFAndStr)
{
    // In Exponent form the third argument counts significant digits and the fourth is the least
    // number of exponent digits: 6 and 3 give 1.23450E+003.
    EXPECT_EQ(FloatToStrF(1234.5, FloatFormat::Exponent, 6, 3), "1.23450E+003");
    EXPECT_EQ(FloatToStrF(-0.00012, FloatFormat::Exponent, 3, 2), "-1.20E-04");
    EXPECT_EQ(FloatToStrF(1234.567, FloatFormat::Fixed, 15, 2), "1234.57");
    EXPECT_EQ(FloatToStrF(1234.567, FloatFormat::Number, 15, 1), "1,234.6");
    // Four digits suffice for the integer part of 1234.567, but not for the five of 12345.67, so
    // the second turns to exponent form.
    EXPECT_EQ(FloatToStrF(1234.567, FloatFormat::General, 4, 0), "1235");
    EXPECT_EQ(FloatToStrF(12345.67, FloatFormat::General, 4, 0), "1.235E4");
    EXPECT_EQ(FloatToStrF(-3.5, FloatFormat::Currency, 15, 2), "-$3.50");
    // Too large for 15 digits, so Fixed gives way to the general exponent text.
    EXPECT_EQ(FloatToStrF(1e20, FloatFormat::Fixed, 15, 2), "1E20");
    UseCzech();
    // Czech puts the currency sign last, after a space; E8 is its accented c in code page 1250.
    EXPECT_EQ(FloatToStrF(-3.5, FloatFormat::Currency, 15, 2), "-3,50 K\xE8");

    // Czech settings are still in force, yet Str writes a point: it does not follow the locale.
    // The width pads on the left and never cuts, so 0 means no padding. Negative decimals ask for
    // scientific form, where a blank stands in for the sign of a positive number.
    EXPECT_EQ(Str(3.14159, 8, 2), "    3.14");
    EXPECT_EQ(Str(-3.14159, 0, 3), "-3.142");
    EXPECT_EQ(Str(1.5, 0, -1), " 1.50000000000000E+0000");
    EXPECT_EQ(Str(std::int64_t(42), 5), "   42");
}

// An explicit index also moves the running one: after %0:s a plain %s takes argument 1, hence "y x
// y". Each star consumes an argument before the value does, so "%-*.*f" with 8, 1, 2.25 means
// width 8 and one decimal. Precision depends on the directive: least digits for %d and %x, a cut
// for %s, significant digits for %e. Arguments left over are ignored.
TEST_F(RtlTest, FormatsByDirectives)
{
    struct Case {
        const char* format;
        std::vector<Variant> args;
        const char* text;
    } cases[] = {
        { "%d items", { 5 }, "5 items" },
        { "%5d|%-5d|", { 42, 42 }, "   42|42   |" },
        { "%.4d", { -7 }, "-0007" },
        { "%u", { -1 }, "4294967295" },
        { "%x %X", { 255, 4096 }, "FF 1000" },
        { "%.4x", { 10 }, "000A" },
        { "%d", { int64_t(1) << 40 }, "1099511627776" },
        { "%s and %s", { "a", "b" }, "a and b" },
        { "%1:s %0:s %s", { "x", "y" }, "y x y" },
        { "%.2s", { "abcdef" }, "ab" },
        { "%*d", { 4, 7 }, "   7" },
        { "%-*.*f|", { 8, 1, 2.25 }, "2.3     |" },
        { "%f", { 2.0 }, "2.00" },
        { "%.3f", { -1.0625 }, "-1.063" }, // an exact half goes away from zero
        { "%e", { 1234.5 }, "1.23450000000000E+003" },
        { "%.3e", { 0.5 }, "5.00E-001" },
        { "%g", { 0.1 + 0.2 }, "0.3" },
        { "%g", { 1e20 }, "1E20" },
        { "%n", { 1234567.891 }, "1,234,567.89" },
        { "%m", { 12.5 }, "$12.50" },
        { "%p", { 255 }, "000000FF" },
        { "100%%", {}, "100%" },
        { "%s", { Variant(u"wide") }, "wide" },
        { "%f", { Variant::FromCurrency(1.5) }, "1.50" },
        { "no directives", { 1 }, "no directives" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format, c.args), c.text);
    }
    UseCzech();
    EXPECT_EQ(Format("%.1f", { 2.25 }), "2,3");
    EXPECT_EQ(Format("%n", { 1234.5 }), "1\xA0" "234,50");
}

// Arguments are not converted to suit the directive: an integer is refused by %f, and a number or
// boolean by %s. An incomplete directive, an index past the last argument and a huge width give
// the same error.
TEST_F(RtlTest, RejectsDirectivesThatDoNotFitTheirArgument)
{
    const char* expected = "EConvertError: Format '%s' invalid or incompatible with argument";
    struct Case {
        const char* format;
        std::vector<Variant> args;
    } cases[] = {
        { "%s", {} },
        { "%d", { 1.5 } },
        { "%f", { 1 } },
        { "%s", { 1 } },
        { "%s", { true } },
        { "%d", { "1" } },
        { "%q", { 1 } },
        { "%", { 1 } },
        { "%5", { 1 } },
        { "%2:d", { 1, 2 } },
        { "%*d", { "x", 1 } },
        { "%999999999d", { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::string message = FailureOf([&] { (void)Format(c.format, c.args); });
        std::string wanted = expected;
        // The message quotes the offending format. The placeholder is located before the format
        // goes in, so a row whose own format is "%s" works as well.
        wanted.replace(wanted.find("%s"), 2, c.format);
        EXPECT_EQ(message, wanted);
    }
}

TEST_F(RtlTest, EncodesAndDecodesOleDates)
{
    // Day 0 is 30 December 1899 and earlier days are negative; the first and last rows are the
    // ends of the year range 1 to 9999.
    struct Case {
        int year, month, day;
        double date;
    } cases[] = {
        { 1899, 12, 30, 0 }, { 1899, 12, 31, 1 }, { 1900, 1, 1, 2 }, { 1899, 12, 29, -1 },
        { 2000, 2, 29, 36585 }, { 2024, 3, 5, 45356 }, { 1, 1, 1, -693593 }, { 9999, 12, 31, 2958465 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.date);
        int y, m, d;
        // For day -1 this decodes -1.75, which is still 29 December, at 18:00. Adding 0.75 would
        // give -0.25, which belongs to day 0.
        DecodeDate(c.date < 0 ? c.date - 0.75 : c.date + 0.75, y, m, d); // time runs away from day 0
        // Packs the date into one number, such as 20240305, so a single comparison covers all
        // three parts.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
    }
    // Before the epoch the fraction still counts forward from midnight: -1.25 is 29 Dec 06:00.
    int h, n, s, ms;
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
    // The last millisecond of the day must survive the trip through a binary fraction without
    // rolling over to midnight.
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1); // a Sunday
    // Days count from Sunday as 1, so day 0, a Saturday, is 7.
    EXPECT_EQ(DayOfWeek(0), 7);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    // An impossible month yields 0 days, whereas encoding an impossible date or time throws.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    EXPECT_EQ(FailureOf([] { (void)EncodeDate(2023, 2, 29); }), "EConvertError: Invalid argument to date encode");
    EXPECT_EQ(FailureOf([] { (void)EncodeDate(0, 1, 1); }), "EConvertError: Invalid argument to date encode");
    EXPECT_EQ(FailureOf([] { (void)EncodeTime(24, 0, 0, 0); }), "EConvertError: Invalid argument to time encode");
}

TEST_F(RtlTest, FormatsDatesAndTimes)
{
    // Tuesday 5 March 2024, 14:07:09.045. Day, month, hour and minute all differ, so swapped
    // fields would show.
    const double when = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    struct Case {
        const char* picture;
        const char* text;
    } cases[] = {
        { "d/m/yy", "5/3/24" },
        { "dd.mm.yyyy", "05.03.2024" },
        { "ddd dddd", "Tue Tuesday" },
        { "mmm mmmm", "Mar March" },
        { "h:n:s", "14:7:9" },
        { "hh:mm:ss.zzz", "14:07:09.045" },
        { "h:mm am/pm", "2:07 pm" },
        { "h a/p", "2 p" },
        { "hh AMPM", "02 PM" },
        { "ddddd", "3/5/2024" },
        { "c", "3/5/2024 2:07:09 PM" },
        { "t", "2:07 PM" },
        { "tt", "2:07:09 PM" },
        { "\"day\" d 'of' mmmm", "day 5 of March" },
        { "", "3/5/2024 2:07:09 PM" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatDateTime(c.picture, when), c.text);
    }
    // From here on the Czech order, separators and names apply to the same moment.
    UseCzech();
    EXPECT_EQ(DateToStr(when), "5.3.2024");
    EXPECT_EQ(TimeToStr(when), "14:07:09");
    EXPECT_EQ(DateTimeToStr(when), "5.3.2024 14:07:09");
    // At midnight the time part is left out altogether.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "5.3.2024");
    // The month name comes in its dictionary form, even after a day number. The result is in code
    // page 1250, so the expected text is converted to match.
    EXPECT_EQ(FormatDateTime("dddd d. mmmm", when), Utf8ToCodePage("úterý 5. březen", 1250));
    // The slash stands for the locale's date separator, so Czech prints dots.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", when), "05.03.2024 14:07");
}

// Day comes before month under Czech settings, whichever separator the text uses, and blanks after
// a separator are skipped. Two-digit years are placed in a century: 24 is 2024, 75 is 1975. A time
// alone gives just the fraction of a day, and an impossible time spoils an otherwise good date.
TEST_F(RtlTest, ReadsDatesAndTimesInTheLocaleOrder)
{
    UseCzech();
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        { "5.3.2024", true, EncodeDate(2024, 3, 5) },
        { "05. 03. 2024", true, EncodeDate(2024, 3, 5) },
        { "5/3/2024", true, EncodeDate(2024, 3, 5) },
        { "5.3.24", true, EncodeDate(2024, 3, 5) },
        { "5.3.75", true, EncodeDate(1975, 3, 5) },
        { "31.2.2024", false, 0 },
        { "5.3.2024 14:07", true, EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0) },
        { "5.3.2024 2:07:09 PM", true, EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0) },
        { "14:07:09", true, EncodeTime(14, 7, 9, 0) },
        { "5.3.2024 25:00", false, 0 },
        { "abc", false, 0 },
        { "", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1;
        EXPECT_EQ(TryStrToDateTime(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    // Half past twelve is half a day plus one forty-eighth.
    EXPECT_DOUBLE_EQ(StrToTime("12:30"), 0.5 + 1.0 / 48);
    EXPECT_EQ(FailureOf([] { (void)StrToDate("32.1.2024"); }), "EConvertError: '32.1.2024' is not a valid date");
    // An hour without minutes is not taken as a time.
    EXPECT_EQ(FailureOf([] { (void)StrToTime("12"); }), "EConvertError: '12' is not a valid time");
    EXPECT_EQ(FailureOf([] { (void)StrToDateTime("1.1.2024 x"); }), "EConvertError: '1.1.2024 x' is not a valid date and time");
    SetFormatSettings(EnglishUSFormatSettings());
    // Month first now: the same day that Czech reads from "5/3/2024".
    EXPECT_DOUBLE_EQ(StrToDate("3/5/2024"), EncodeDate(2024, 3, 5));
}

TEST_F(RtlTest, ChangesCaseAndComparesText)
{
    const std::string mixed = Utf8ToCodePage("Žluťoučký kůň", 1250);
    // The accented letters change case although US settings are in force, so this does not depend
    // on switching to Czech.
    EXPECT_EQ(AnsiUpperCase(mixed), Utf8ToCodePage("ŽLUŤOUČKÝ KŮŇ", 1250));
    EXPECT_EQ(AnsiLowerCase(mixed), Utf8ToCodePage("žluťoučký kůň", 1250));
    EXPECT_EQ(UpperCase(mixed), Utf8ToCodePage("ŽLUťOUčKý Kůň", 1250)) << "UpperCase leaves non-ASCII letters alone";
    EXPECT_EQ(LowerCase("ABC def"), "abc def");
    EXPECT_EQ(Trim("\t  a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");

    // The expected results are exactly -1, 0 and 1, so a comparison that returned some other
    // negative or positive number would fail.
    struct Case {
        const char* a;
        const char* b;
        int text, ansiText;
    } cases[] = {
        { "abc", "ABD", -1, -1 },
        { "abc", "ABC", 0, 0 },
        { "b", "A", 1, 1 },
        { "a", "ab", -1, -1 },
        { "", "", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CompareText(c.a, c.b), c.text);
        EXPECT_EQ(AnsiCompareText(c.a, c.b), c.ansiText);
    }
    // Needed for the Czech alphabet: the accented c sorts before d, and "ch" is a letter of its
    // own after h, which puts "chata" behind "HRAD". Accents still make words differ when case
    // does not.
    UseCzech();
    EXPECT_LT(AnsiCompareText(Utf8ToCodePage("čaj", 1250), "DUM"), 0);
    EXPECT_GT(AnsiCompareText("chata", "HRAD"), 0);
    EXPECT_TRUE(AnsiSameText(Utf8ToCodePage("Kůň", 1250), Utf8ToCodePage("KŮŇ", 1250)));
    EXPECT_FALSE(AnsiSameText("kun", Utf8ToCodePage("kůň", 1250)));
    // Lower case sorts before upper case here, the reverse of byte order.
    EXPECT_LT(AnsiCompareStr("a", "A"), 0);
}

TEST_F(RtlTest, StringListTextAndCommaText)
{
    TStringList list;
    list.Add("one");
    list.Add("two words");
    list.Add("say \"hi\"");
    list.Add("");
    list.Add("a,b");
    EXPECT_EQ(list.Text(), "one\r\ntwo words\r\nsay \"hi\"\r\n\r\na,b\r\n");
    // An item is quoted when it holds a blank, a quote or a comma, and inner quotes are doubled.
    // An empty item between others needs no quotes, as its two commas show it.
    EXPECT_EQ(list.CommaText(), "one,\"two words\",\"say \"\"hi\"\"\",,\"a,b\"");

    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_TRUE(back == list) << back.Text();

    // Blanks separate items just as commas do, and a run of them counts once, but two commas
    // enclose an empty item and a trailing comma adds one. A missing closing quote ends the item
    // at the end of the text.
    struct Case {
        const char* commaText;
        std::vector<std::string> items;
    } cases[] = {
        { "a,b,c", { "a", "b", "c" } },
        { "a b  c", { "a", "b", "c" } },
        { " \"a b\" , c ", { "a b", "c" } },
        { "a,,b", { "a", "", "b" } },
        { "a,", { "a", "" } },
        { "\"\"", { "" } },
        { "", {} },
        { "\"unterminated", { "unterminated" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commaText);
        TStringList l;
        l.SetCommaText(c.commaText);
        EXPECT_EQ(std::vector<std::string>(l.begin(), l.end()), c.items);
    }
    // A lone empty item has to be written as a pair of quotes: an empty text would read back as a
    // list with no items.
    TStringList single;
    single.Add("");
    EXPECT_EQ(single.CommaText(), "\"\"");

    TStringList lines;
    // CR LF, LF and CR each end a line, even mixed in one text.
    lines.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), (std::vector<std::string> { "a", "b", "c", "d" }));
    // A break closes a line and does not open another: two breaks make "a" and one empty line, not
    // three lines.
    lines.SetText("a\r\n\r\n");
    EXPECT_EQ(lines.Count(), 2);
    lines.SetText("");
    EXPECT_EQ(lines.Count(), 0);
}

TEST_F(RtlTest, StringListSortsAndFindsWithoutRegardToCase)
{
    TStringList list;
    list.SetSorted(true);
    for (const char* s : { "pear", "Apple", "banana", "apple", "Cherry" })
        list.Add(s);
    EXPECT_EQ(list.Count(), 4) << "duplicates are ignored by default, case-insensitively";
    EXPECT_EQ(list.Text(), "Apple\r\nbanana\r\nCherry\r\npear\r\n");
    int index = -1;
    EXPECT_TRUE(list.Find("CHERRY", index));
    EXPECT_EQ(index, 2);
    // On a miss the index is where the text would be inserted: "blueberry" belongs between banana
    // at 1 and Cherry at 2.
    EXPECT_FALSE(list.Find("blueberry", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.IndexOf("PEAR"), 3);
    EXPECT_EQ(list.IndexOf("plum"), -1);

    // The setting governs later additions only; with Accept the second banana brings the count to
    // five.
    list.SetDuplicates(Duplicates::Error);
    EXPECT_EQ(FailureOf([&] { list.Add("BANANA"); }), "EStringListError: String list does not allow duplicates");
    list.SetDuplicates(Duplicates::Accept);
    list.Add("BANANA");
    EXPECT_EQ(list.Count(), 5);
    // Inserting at a chosen position could break the order, so a sorted list refuses it, even at
    // index 0.
    EXPECT_EQ(FailureOf([&] { list.Insert(0, "x"); }), "EStringListError: Operation not allowed on sorted list");
    EXPECT_EQ(FailureOf([&] { (void)list[5]; }), "EStringListError: List index out of bounds (5)");

    TStringList plain;
    plain.Add("b");
    plain.Add("A");
    plain.Add("b");
    EXPECT_EQ(plain.Count(), 3) << "an unsorted list keeps duplicates";
    EXPECT_EQ(plain.IndexOf("B"), 0);
    // Lookup ignores case until this is set; then "B" no longer finds "b".
    plain.SetCaseSensitive(true);
    EXPECT_EQ(plain.IndexOf("B"), -1);
}

TEST_F(RtlTest, StringListNamesAndValues)
{
    TStringList list;
    // A line splits at its first equals sign, so the value of Title is "a=b". A line without one
    // has an empty name.
    list.SetText("Width=10\r\nheight=20\r\nnoequals\r\nTitle=a=b\r\n");
    EXPECT_EQ(list.Names(0), "Width");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Values("HEIGHT"), "20");
    EXPECT_EQ(list.Values("Title"), "a=b");
    // A missing name and an empty value look the same to the caller.
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.ValueFromIndex(3), "a=b");
    // The whole line is rewritten with the caller's spelling, so Width becomes width.
    list.SetValues("width", "15");
    EXPECT_EQ(list[0], "width=15");
    list.SetValues("Depth", "3");
    EXPECT_EQ(list[4], "Depth=3");
    // Setting an empty value deletes the line, which takes the count from five back to four.
    list.SetValues("height", "");
    EXPECT_EQ(list.IndexOfName("height"), -1);
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(RtlTest, StringListLinesKeepTheirObjects)
{
    // The variables serve only as addresses to recognise. They live on the stack, so the list must
    // not try to free them.
    int a = 0, b = 0, c = 0;
    TStringList list;
    list.AddObject("cherry", &c);
    list.AddObject("apple", &a);
    list.InsertObject(1, "banana", &b);
    list.Move(0, 2);
    EXPECT_EQ(list.Objects(2), &c);
    // Turning sorting on reorders the lines already there, and each object must travel with its
    // line.
    list.SetSorted(true);
    EXPECT_EQ(list.Text(), "apple\r\nbanana\r\ncherry\r\n");
    EXPECT_EQ(list.Objects(0), &a);
    EXPECT_EQ(list.Objects(1), &b);
    EXPECT_EQ(list.IndexOfObject(&c), 2);
    list.Delete(0);
    EXPECT_EQ(list.IndexOfObject(&a), -1);
    EXPECT_EQ(list.Objects(0), &b);
    // Clears the object but keeps the line, so two lines remain and index 2 is out of bounds
    // below.
    list.SetObjects(0, nullptr);
    EXPECT_EQ(list.IndexOfObject(&b), -1);
    EXPECT_EQ(FailureOf([&] { (void)list.Objects(2); }), "EStringListError: List index out of bounds (2)");
}

TEST_F(RtlTest, StringListLoadsAndSavesFiles)
{
    // The process id keeps test runs going on side by side out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qv_rtl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string name = (folder / "lines.txt").string();
    TStringList list;
    list.SetText("one\ntwo\r\nthree");
    list.SaveToFile(name);
    {
        // Opened in binary mode so the bytes are compared as written: CR LF after each line, the
        // last included, whatever breaks the text came with. The inner block closes the file
        // before it is loaded again.
        std::ifstream file(name, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "one\r\ntwo\r\nthree\r\n");
    }
    TStringList back;
    // Loading replaces the content, so this line must be gone afterwards.
    back.Add("old");
    back.LoadFromFile(name);
    EXPECT_TRUE(back == list);

    const std::string missing = (folder / "missing.txt").string();
    EXPECT_EQ(FailureOf([&] { back.LoadFromFile(missing); }),
        "EFOpenError: Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(back.Count(), 3) << "a failed load keeps the lines";
    // The parent folder does not exist, and saving reports that instead of creating it.
    const std::string badFolder = (folder / "no" / "such.txt").string();
    EXPECT_EQ(FailureOf([&] { list.SaveToFile(badFolder); }),
        "EFCreateError: Cannot create file \"" + badFolder + "\". No such file or directory");
    std::filesystem::remove_all(folder);
}

// The field after the first semicolon tells whether the value already holds the mask's literals:
// with 0 the dash is added, with 1 it is expected in the value. Missing characters become blanks,
// so "12" gives "12 -   ". A leading exclamation mark fills from the right, turning "7" into "
// 7". The signs > and < force the case of what follows, <> ends that, a backslash makes the next
// character literal, and an underscore prints a blank.
TEST_F(RtlTest, FormatsTextThroughAnEditMask)
{
    struct Case {
        const char* mask;
        const char* value;
        const char* text;
    } cases[] = {
        { "000-000;0;_", "123456", "123-456" },
        { "000-000;1;_", "123-456", "123-456" },
        { "000-000;0;_", "12", "12 -   " },
        { "!999;0;_", "7", "  7" },
        { ">LL<ll;0;_", "aBcD", "ABcd" },
        { ">L<>l;0;_", "ab", "Ab" },
        { "\\(000\\) 000;0;_", "123456", "(123) 456" },
        { "00/00/0000;0;_", "05032024", "05/03/2024" },
        { "00:00;0;_", "1230", "12:30" },
        { "00_00;0;_", "1234", "12 34" },
        { "", "abc", "abc" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(FormatMaskText(c.mask, c.value), c.text);
    }
    UseCzech();
    // The slash in a mask follows the locale's date separator, as in date pictures.
    EXPECT_EQ(FormatMaskText("00/00/0000;0;_", "05032024"), "05.03.2024");
}

// For most of these inputs the exact text is not the point: the calls must return, with some text,
// for the largest, smallest and zero values.
TEST_F(RtlTest, ExtremeValuesAndHostileTextsStayBounded)
{
    const double extremes[] = { std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(), 0.5, -0.0 };
    for (double value : extremes) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(FloatToStr(value).empty());
        EXPECT_FALSE(FormatFloat("#,##0.00;(#,##0.00);zero", value).empty());
        EXPECT_FALSE(FormatFloat("0.###E+000", value).empty());
        EXPECT_FALSE(FloatToStrF(value, FloatFormat::Number, 18, 18).empty());
        EXPECT_FALSE(Format("%.18e|%n|%g|%m", { value, value, value, value }).empty());
        // The condition lets zero, and -0.0 which equals it, give an empty text; the other values
        // must give some.
        EXPECT_FALSE(FormatDateTime("c dddd mmmm z", value).empty() && value != 0);
    }
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::max()), "1.79769313486232E308");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::denorm_min()), "4.94065645841247E-324");

    double value = 0;
    // The number of digits is no limit by itself: 5000 of them after the point stay near 0.111,
    // while 5000 before it go far beyond 1.8E308.
    EXPECT_TRUE(TryStrToFloat("0." + std::string(5000, '1'), value)) << "long digit strings are numbers";
    EXPECT_FALSE(TryStrToFloat(std::string(5000, '1'), value)) << "but not beyond the range of a double";
    EXPECT_FALSE(TryStrToFloat("1e99999999999999999999", value));
    // These exponents do not fit a 64-bit integer. Too large is a failed read, but too small
    // counts as read and gives zero.
    EXPECT_TRUE(TryStrToFloat("1e-99999999999999999999", value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(FormatFloat(std::string(3000, '0'), 5).size(), 3000u);
    // A width given as an argument has a limit just like one written in the format, so no text of
    // two billion characters is built.
    EXPECT_EQ(FailureOf([] { (void)Format("%*d", { 2000000000, 1 }); }),
        "EConvertError: Format '%*d' invalid or incompatible with argument");
    TStringList list;
    // The first quote opens an item and the following pairs read as doubled quotes, so the whole
    // text can be one item at most.
    list.SetCommaText(std::string(10000, '"'));
    EXPECT_LE(list.Count(), 1);
}

// FailureOf builds its texts on this name. An exception from the standard library has no class
// name of this family and is reported as plain "Exception".
TEST_F(RtlTest, NamesTheClassOfAFailure)
{
    EXPECT_STREQ(RuntimeClassName(EConvertError("x")), "EConvertError");
    EXPECT_STREQ(RuntimeClassName(EVariantTypeCastError("x")), "EVariantTypeCastError");
    EXPECT_STREQ(RuntimeClassName(std::runtime_error("x")), "Exception");
}
