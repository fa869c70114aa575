// Number formatting and parsing of the runtime: general, fixed, number, currency and picture
// formats, integer texts, rounding and MulDiv.
#include "platform/Rtl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qv {

namespace rtl_internal {
namespace {

// A decimal rendering: value = 0.d1d2d3... x 10^exponent; no digits for zero.
struct Decimal {
    // Copied from the sign bit, so it is set for -0.0 too and stays set when rounding removes all
    // digits. Code that writes a sign must check digits as well, or it would print "-0".
    bool negative = false;
    // ASCII digits, first one significant. RoundDigits strips trailing zeros, so an empty string
    // is the single test for zero.
    std::string digits;
    // Place of the decimal point relative to the digits: 123.45 is "12345" with exponent 3, 0.05
    // is "5" with exponent -1. It means nothing once digits is empty.
    int exponent = 0;
};

void RoundDigits(Decimal& d, int keep);

// Takes finite values only, since the text of an infinity or NaN has no digits or exponent to
// split; the formatters filter those out first. Zero returns early with no digits, which keeps the
// rule that digits starts with a significant digit.
Decimal ToDecimal(double value, int significant)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    // 18 significant digits, then decimal rounding halves away from zero, as the runtime does.
    char buffer[64];
    // Precision 17 in scientific form means one digit before the point and 17 after it. For 0.1
    // that gives 1.00000000000000006e-01; rounding to 15 digits later leaves just "1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 17);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    int exponent = 0;
    // from_chars rejects a leading '+', so the sign of "e+02" has to be skipped, while a '-' must
    // stay.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // Scientific form has one digit before the point and Decimal has none, hence one more:
    // 1.2345e+02 becomes 0.12345 x 10^3.
    d.exponent = exponent + 1;
    RoundDigits(d, significant);
    return d;
}

// Keeps the first `keep` digits, looking only at the next one to decide the direction. Callers
// that want a number of decimals pass exponent + decimals. A `keep` at or beyond the length drops
// nothing but trailing zeros.
void RoundDigits(Decimal& d, int keep)
{
    if (d.digits.empty())
        return;
    // The rounding place lies more than one position left of the first digit, so the value is
    // below a tenth of the last kept unit and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    if (static_cast<std::size_t>(keep) < d.digits.size()) {
        const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
        d.digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            // With keep 0 this starts at -1, skips the carry loop and goes straight to the
            // inserted '1': 0.6 to no decimals is "6" with exponent 0 and becomes "1" with
            // exponent 1.
            int i = keep - 1;
            while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
                d.digits[static_cast<std::size_t>(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++d.digits[static_cast<std::size_t>(i)];
            } else {
                // All kept digits were 9, so the number grows by one place: 9.96 to two digits
                // goes "99", "00", "100" with exponent 2, and the zeros stripped below leave "1",
                // that is 10.
                d.digits.insert(d.digits.begin(), '1');
                ++d.exponent;
            }
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Digit `index` counted from the first significant digit; '0' beyond the end.
char DigitAt(const Decimal& d, int index)
{
    // A negative index also gives '0'. Fraction loops rely on that for the zeros between the point
    // and the first digit of values such as 0.05.
    return index >= 0 && static_cast<std::size_t>(index) < d.digits.size() ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// Fills up with zeros when the exponent exceeds the digits: "12" with exponent 4 gives "1200".
// Values below 1 give an empty string, and each caller decides whether a "0" is shown.
std::string IntegerDigits(const Decimal& d)
{
    if (d.digits.empty() || d.exponent <= 0)
        return {};
    std::string text;
    for (int i = 0; i < d.exponent; ++i)
        text += DigitAt(d, i);
    return text;
}

std::string GroupThousands(const std::string& digits, char separator)
{
    std::string text;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes before a digit when the count of digits from it to the end is a
        // multiple of three, and not before the first: 1234567 gets them at i = 1 and i = 4. The
        // input must be bare digits, as a sign would be counted too.
        if (i > 0 && (n - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

}
}

namespace ri = rtl_internal;

namespace {

std::string Special(double value)
{
    // NaN has to be tested first; it compares false with 0 and would otherwise come out as "INF".
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Shortest form with at most `precision` significant digits: plain notation while the magnitude
// allows it, otherwise an exponent. Trailing zeros never appear because Decimal holds none.
std::string GeneralFormat(double value, int precision, int expDigits, char decimalSeparator)
{
    if (!std::isfinite(value))
        return Special(value);
    precision = std::clamp(precision, 1, 18);
    ri::Decimal d = ri::ToDecimal(value, precision);
    // Returning before the sign is written makes -0.0 print as "0".
    if (d.digits.empty())
        return "0";
    std::string text = d.negative ? "-" : "";
    // At precision 15, 1E14 has exponent 15 and is written in full, while 1E15 has 16 and
    // switches. On the small side 0.0001 has exponent -3 and stays plain, and 0.00001 becomes
    // 1E-5.
    if (d.exponent > precision || d.exponent < -3) {
        text += d.digits[0];
        if (d.digits.size() > 1) {
            text += decimalSeparator;
            text += d.digits.substr(1);
        }
        const int e = d.exponent - 1;
        text += 'E';
        if (e < 0)
            text += '-';
        else if (expDigits > 0)
            text += '+';
        std::string digits = std::to_string(std::abs(e));
        // The size is compared as a signed int, so a negative expDigits means no padding instead
        // of turning into a huge unsigned width.
        if (static_cast<int>(digits.size()) < expDigits)
            digits.insert(0, static_cast<std::size_t>(expDigits) - digits.size(), '0');
        return text + digits;
    }
    if (d.exponent <= 0) {
        text += '0';
        text += decimalSeparator;
        // Zeros between the point and the first significant digit: 0.05 has exponent -1 and gets
        // one.
        text.append(static_cast<std::size_t>(-d.exponent), '0');
        return text + d.digits;
    }
    text += ri::IntegerDigits(d);
    if (static_cast<int>(d.digits.size()) > d.exponent) {
        text += decimalSeparator;
        text += d.digits.substr(static_cast<std::size_t>(d.exponent));
    }
    return text;
}

// Unlike the general form this shows exactly `precision` digits, filled with zeros, and the
// exponent always has a sign. 1234.5 with precision 5 and expDigits 4 gives 1.2345E+0003.
std::string ExponentFormat(double value, int precision, int expDigits, char decimalSeparator)
{
    if (!std::isfinite(value))
        return Special(value);
    precision = std::clamp(precision, 1, 18);
    ri::Decimal d = ri::ToDecimal(value, precision);
    std::string text = d.negative && !d.digits.empty() ? "-" : "";
    text += ri::DigitAt(d, 0);
    if (precision > 1) {
        text += decimalSeparator;
        for (int i = 1; i < precision; ++i)
            text += ri::DigitAt(d, i);
    }
    // Zero has Decimal exponent 0, which would otherwise be shown as E-1.
    const int e = d.digits.empty() ? 0 : d.exponent - 1;
    text += 'E';
    text += e < 0 ? '-' : '+';
    std::string digits = std::to_string(std::abs(e));
    expDigits = std::clamp(expDigits, 0, 4);
    if (static_cast<int>(digits.size()) < expDigits)
        digits.insert(0, static_cast<std::size_t>(expDigits) - digits.size(), '0');
    return text + digits;
}

// Fixed notation without sign: integer digits ("0" when none), optionally grouped, and
// `decimals` fraction digits. `negative` tells whether anything non-zero remains.
std::string FixedDigits(double value, int decimals, bool group, const FormatSettings& fs, bool& negative)
{
    decimals = std::clamp(decimals, 0, 18);
    ri::Decimal d = ri::ToDecimal(value, 18);
    // The exponent counts the digits before the point, so adding the decimals gives the digits to
    // keep. 1234.567 with two decimals keeps 4 + 2 digits and becomes 1234.57; 0.125 keeps 2 and
    // becomes 0.13.
    ri::RoundDigits(d, d.exponent + decimals);
    // Decided after rounding, so that -0.004 with two decimals is shown as 0.00 without a sign.
    negative = d.negative && !d.digits.empty();
    std::string integer = ri::IntegerDigits(d);
    if (integer.empty())
        integer = "0";
    std::string text = group ? ri::GroupThousands(integer, fs.ThousandSeparator) : integer;
    if (decimals > 0) {
        text += fs.DecimalSeparator;
        // The index can start below zero: for 0.05 the exponent is -1, so the first decimal reads
        // index -1 and gives '0', the second reads index 0 and gives '5'.
        for (int i = 0; i < decimals; ++i)
            text += ri::DigitAt(d, d.exponent + i);
    }
    return text;
}

// `amount` must come without a sign, because these patterns place the minus or the parentheses
// themselves. With "$" and 1.10 pattern 5 gives -1.10$ and pattern 14 gives ($ 1.10).
std::string CurrencyFormatText(const std::string& amount, bool negative, const FormatSettings& fs)
{
    const std::string& c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1: return amount + c;
        case 2: return c + " " + amount;
        case 3: return amount + " " + c;
        default: return c + amount;
        }
    }
    switch (fs.NegCurrFormat) {
    case 0: return "(" + c + amount + ")";
    case 2: return c + "-" + amount;
    case 3: return c + amount + "-";
    case 4: return "(" + amount + c + ")";
    case 5: return "-" + amount + c;
    case 6: return amount + "-" + c;
    case 7: return amount + c + "-";
    case 8: return "-" + amount + " " + c;
    case 9: return "-" + c + " " + amount;
    case 10: return amount + " " + c + "-";
    case 11: return c + " " + amount + "-";
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + " " + amount + ")";
    case 15: return "(" + amount + " " + c + ")";
    // Covers pattern 1 as well as values outside the known range.
    default: return "-" + c + amount;
    }
}

}

std::string FloatToStr(double value)
{
    // Fifteen digits hide the binary noise of a double: 0.1 + 0.2 prints as 0.3. The price is that
    // the text need not parse back to exactly the same value.
    return GeneralFormat(value, 15, 0, CurrentFormatSettings().DecimalSeparator);
}

std::string FloatToStr(double value, char decimalSeparator)
{
    return GeneralFormat(value, 15, 0, decimalSeparator);
}

// `digits` depends on the format: minimum exponent digits for Exponent, decimals for Fixed, Number
// and Currency, and unused for General.
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits)
{
    const FormatSettings& fs = CurrentFormatSettings();
    if (!std::isfinite(value))
        return Special(value);
    switch (format) {
    case FloatFormat::General:
        return GeneralFormat(value, precision, 0, fs.DecimalSeparator);
    case FloatFormat::Exponent:
        return ExponentFormat(value, precision, digits, fs.DecimalSeparator);
    case FloatFormat::Fixed:
    // `precision` serves only as the limit of magnitude here. Below that limit FixedDigits works
    // from 18 significant digits whatever the precision is.
    case FloatFormat::Number: {
        // Too many integer digits for the precision: the general form shows the magnitude.
        if (std::fabs(value) >= std::pow(10.0, std::clamp(precision, 1, 18)))
            return GeneralFormat(value, precision, 0, fs.DecimalSeparator);
        bool negative;
        const std::string text = FixedDigits(value, digits, format == FloatFormat::Number, fs, negative);
        return negative ? "-" + text : text;
    }
    // Currency has no limit of magnitude and ignores `precision`; the digits are always grouped.
    case FloatFormat::Currency: {
        bool negative;
        const std::string text = FixedDigits(value, digits, true, fs, negative);
        return CurrencyFormatText(text, negative, fs);
    }
    }
    return {};
}

// ---- FormatFloat pictures ------------------------------------------------------------------

namespace {

// Result of the first pass over a picture section. ApplyPicture needs these totals before it
// writes the first character. "#,##0.0#" gives 4 integer places, 1 integer zero, 1 minimum and 2
// maximum decimals, and thousands set.
struct PictureInfo {
    int integerPlaces = 0;   // digit placeholders before the decimal point
    int integerZeros = 0;    // placeholders from the first '0' before the point up to the point
    int minDecimals = 0;     // up to the last '0' after the point
    int maxDecimals = 0;     // all placeholders after the point
    bool thousands = false;
    bool scientific = false;
    bool hasPoint = false;
};

// Splits a picture into its sections at ';' outside quotes.
std::vector<std::string_view> SplitSections(std::string_view picture)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' && sections.size() < 2) {
            sections.push_back(picture.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(picture.substr(start));
    return sections;
}

// Must class characters as the second pass in ApplyPicture does, quotes included; if the two
// disagree, placeholders and digits no longer line up.
PictureInfo Analyse(std::string_view section)
{
    PictureInfo info;
    char quote = 0;
    bool afterPoint = false;
    bool seenZero = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        switch (c) {
        case '"': case '\'': quote = c; break;
        case '0': case '#':
            if (afterPoint) {
                ++info.maxDecimals;
                // The last '0' sets the minimum, so a '#' before it counts too: ".0#0" always
                // shows three decimals.
                if (c == '0')
                    info.minDecimals = info.maxDecimals;
            } else {
                ++info.integerPlaces;
                if (c == '0')
                    seenZero = true;
                // Every placeholder from the first '0' on forces a digit, so "0##" needs three
                // just as "000" does.
                if (seenZero)
                    ++info.integerZeros;
            }
            break;
        case '.':
            if (!afterPoint && !info.scientific) {
                afterPoint = true;
                info.hasPoint = true;
            }
            break;
        // Position does not matter: any comma before the point turns on grouping for the whole
        // integer part.
        case ',':
            if (!afterPoint)
                info.thousands = true;
            break;
        case 'E': case 'e':
            // An E counts as an exponent only with a sign behind it; otherwise it is ordinary
            // text.
            if (i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
                info.scientific = true;
                i += 1;
                while (i + 1 < section.size() && section[i + 1] == '0')
                    ++i;
                afterPoint = true; // placeholders after the exponent are its digits
                return info;
            }
            break;
        default: break;
        }
    }
    return info;
}

// Second pass: rounds the value to what the section can show, then walks the section and replaces
// placeholders by digits. The sign of `value` is not shown; only `withMinus` writes one, and not
// for a result that rounds to zero. `isZero` reports that rounding to the caller.
std::string ApplyPicture(std::string_view section, double value, const FormatSettings& fs, bool withMinus, bool& isZero)
{
    const PictureInfo info = Analyse(section);
    ri::Decimal d;
    int exponent = 0;
    if (info.scientific) {
        const int places = std::max(info.integerPlaces, 1);
        d = ri::ToDecimal(value, places + info.maxDecimals);
        if (!d.digits.empty()) {
            // Shifts the point so that the integer placeholders are exactly filled. 12345 in
            // "0.00E+00" has one place and is rounded to "123"; the exponent becomes 5 - 1 = 4 and
            // the text 1.23E+04.
            exponent = d.exponent - places;
            d.exponent = places;
        }
    } else {
        d = ri::ToDecimal(value, 18);
        ri::RoundDigits(d, d.exponent + info.maxDecimals);
    }
    isZero = d.digits.empty();
    std::string integer = ri::IntegerDigits(d);
    // Only '0' placeholders force digits: 5 in "000" gives 005, while 0.5 in "#.##" keeps an empty
    // integer part and gives .5.
    if (static_cast<int>(integer.size()) < info.integerZeros)
        integer.insert(0, static_cast<std::size_t>(info.integerZeros) - integer.size(), '0');
    // Fraction digits shown: all up to the last significant one, at least minDecimals.
    int fractionShown = 0;
    // Zeros inside the fraction are kept, those at its end are dropped: in "0.0##" 1.5 shows one
    // decimal and 1.205 shows three.
    for (int i = 0; i < info.maxDecimals; ++i)
        if (ri::DigitAt(d, d.exponent + i) != '0')
            fractionShown = i + 1;
    fractionShown = std::max(fractionShown, info.minDecimals);

    std::string out;
    if (withMinus && !isZero)
        out += '-';
    char quote = 0;
    int integerPlace = 0; // integer placeholders passed so far
    int fractionPlace = 0;
    bool afterPoint = false;
    const int intLen = static_cast<int>(integer.size());
    // `from` may be negative when there are fewer digits than placeholders, hence the clamp.
    // Separators are counted from the right end of the whole integer, so they fall correctly
    // however the digits are spread over the placeholders.
    auto emitIntegerDigits = [&](int from, int to) { // digits [from, to) of `integer`
        for (int k = std::max(from, 0); k < to; ++k) {
            out += integer[static_cast<std::size_t>(k)];
            const int fromRight = intLen - 1 - k;
            if (info.thousands && fromRight > 0 && fromRight % 3 == 0)
                out += fs.ThousandSeparator;
        }
    };
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        switch (c) {
        case '"': case '\'':
            quote = c;
            break;
        case '0': case '#':
            if (afterPoint) {
                if (fractionPlace < fractionShown)
                    out += ri::DigitAt(d, d.exponent + fractionPlace);
                ++fractionPlace;
            } else {
                // Placeholder p (from the left) stands for integer digit intLen - places + p;
                // the first one also writes every digit beyond the placeholders.
                const int position = intLen - info.integerPlaces + integerPlace;
                // In "#,##0" 1234567 has position 7 - 4 + 0 = 3, so the first placeholder writes
                // 1,234, and the other three write 5, 6 and 7.
                if (integerPlace == 0)
                    emitIntegerDigits(0, position + 1);
                else
                    emitIntegerDigits(position, position + 1);
                ++integerPlace;
            }
            break;
        case '.':
            if (!afterPoint) {
                // Without integer placeholders the whole integer part is written at the point:
                // 12.5 in ".00" gives 12.50.
                if (info.integerPlaces == 0)
                    emitIntegerDigits(0, intLen);
                afterPoint = true;
                // The point vanishes together with the fraction: 2 in "0.##" gives 2, not "2.".
                if (fractionShown > 0)
                    out += fs.DecimalSeparator;
            } else {
                out += c;
            }
            break;
        // Not copied to the output; the separators come from emitIntegerDigits at their own
        // places.
        case ',':
            break;
        case 'E': case 'e':
            if (info.scientific && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
                out += c;
                const char sign = section[++i];
                // A negative exponent always shows its sign, but '+' appears only when the picture
                // says E+, so "0E-0" writes 1E4 for 10000.
                if (exponent < 0)
                    out += '-';
                else if (sign == '+')
                    out += '+';
                // The zeros after the sign set the least number of exponent digits; a longer
                // exponent is written in full.
                int zeros = 0;
                while (i + 1 < section.size() && section[i + 1] == '0') {
                    ++zeros;
                    ++i;
                }
                std::string digits = std::to_string(std::abs(exponent));
                if (static_cast<int>(digits.size()) < zeros)
                    digits.insert(0, static_cast<std::size_t>(zeros) - digits.size(), '0');
                out += digits;
                afterPoint = true;
                break;
            }
            out += c;
            break;
        default:
            out += c;
            break;
        }
    }
    // A section with neither placeholder nor point writes its text first and then the rounded
    // integer digits; for zero there are none, so the text stands alone.
    if (info.integerPlaces == 0 && !info.hasPoint && !info.scientific && info.maxDecimals == 0)
        emitIntegerDigits(0, intLen);
    return out;
}

}

// Chooses the section by sign, applies it, and switches to the third section if the result shows
// as zero. Empty sections fall back: the second to the first with a minus, the first to
// FloatToStr.
std::string FormatFloat(std::string_view picture, double value)
{
    const FormatSettings& fs = CurrentFormatSettings();
    if (!std::isfinite(value))
        return Special(value);
    const std::vector<std::string_view> sections = SplitSections(picture);
    if (picture.empty())
        return FloatToStr(value);
    std::string_view section = sections[0];
    bool withMinus = false;
    if (value < 0) {
        // A section of its own for negative values brings its own marking, so no minus is added:
        // -1.5 in "0.00;(0.00)" gives (1.50).
        if (sections.size() > 1 && !sections[1].empty())
            section = sections[1];
        else
            withMinus = true;
    }
    if (section.empty())
        return FloatToStr(value);
    bool isZero = false;
    // The data pointer tells which section was chosen. Negative values are passed on as magnitudes
    // in either case.
    const double magnitude = section.data() == sections[0].data() && !withMinus ? value : std::fabs(value);
    std::string text = ApplyPicture(section, magnitude, fs, withMinus, isZero);
    // Values that merely round to zero count as well: 0.001 in "0.00;(0.00);-" gives "-".
    if ((isZero || value == 0) && sections.size() > 2 && !sections[2].empty()) {
        bool zero;
        text = ApplyPicture(sections[2], 0.0, fs, false, zero);
    }
    return text;
}

// Independent of the user's settings: the separator is always a point. `width` is a minimum,
// filled with blanks on the left, and longer text is not cut. A negative `decimals` selects the
// exponent form.
std::string Str(double value, int width, int decimals)
{
    std::string text;
    if (!std::isfinite(value)) {
        text = Special(value);
    } else if (decimals >= 0) {
        FormatSettings plain;
        plain.DecimalSeparator = '.';
        bool negative;
        text = FixedDigits(value, decimals, false, plain, negative);
        if (negative)
            text.insert(0, 1, '-');
    } else {
        text = ExponentFormat(value, 15, 4, '.');
        // The blank stands where the minus would be, so both signs give equal column widths: 1.5
        // becomes " 1.50000000000000E+0000".
        if (text[0] != '-')
            text.insert(0, 1, ' ');
    }
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string Str(std::int64_t value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// ---- Parsing -------------------------------------------------------------------------------

bool TryStrToFloat(std::string_view text, double& value)
{
    const char decimal = CurrentFormatSettings().DecimalSeparator;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    std::string normal;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        // A leading '+' is dropped because from_chars does not accept one; in the exponent it may
        // stay.
        if (text[i] == '-')
            normal += '-';
        ++i;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    bool digits = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        normal += text[i++];
        digits = true;
    }
    if (i < n && (text[i] == decimal || text[i] == '.')) {
        normal += '.';
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            normal += text[i++];
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            normal += text[i++];
        bool expDigits = false;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            normal += text[i++];
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;
    double result = 0;
    const auto parsed = std::from_chars(normal.data(), normal.data() + normal.size(), result);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Underflow gives zero; overflow is no valid number. Tell them apart by the magnitude
        // of mantissa and exponent.
        const std::size_t e = normal.find('e');
        double mantissa = 0;
        std::from_chars(normal.data(), normal.data() + (e == std::string::npos ? normal.size() : e), mantissa);
        long long exponent = 0;
        if (e != std::string::npos) {
            // The integer form of from_chars takes no '+', unlike the exponent inside a floating
            // point text.
            const char* first = normal.data() + e + 1 + (normal[e + 1] == '+' ? 1 : 0);
            if (std::from_chars(first, normal.data() + normal.size(), exponent).ec != std::errc())
                exponent = normal[e + 1] == '-' ? -100000 : 100000;
        }
        // The logarithm plus the exponent gives the decimal order of the value: 1e-400 has -400
        // and becomes zero, 1e400 has +400 and is refused.
        if (mantissa == 0 || std::log10(std::fabs(mantissa)) + static_cast<double>(exponent) > 0)
            return false;
        result = 0;
    } else if (parsed.ec != std::errc() || parsed.ptr != normal.data() + normal.size()) {
        return false;
    }
    value = result;
    return true;
}

double StrToFloat(std::string_view text)
{
    double value;
    if (!TryStrToFloat(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

namespace {

// Decimal or hexadecimal ("$", "0x") integer with optional leading blanks and sign; hexadecimal
// values wrap at `bits`. The value must fit `bits` bits signed.
bool ParseInteger(std::string_view text, int bits, std::int64_t& value)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool hex = false;
    if (i < n && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return false;
    const std::uint64_t limit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        const unsigned base = hex ? 16 : 10;
        // Tests before multiplying, so `magnitude` cannot wrap. For "4294967296" in 32 bits the
        // last step compares 429496729 with (4294967295 - 6) / 10 = 429496728 and fails, while a
        // final 5 would still pass.
        if (magnitude > (limit - static_cast<unsigned>(digit)) / base)
            return false;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
    }
    if (hex) {
        // Hexadecimal fills the whole width: $FFFFFFFF is -1 as a 32-bit value.
        std::int64_t v = bits == 32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude))
                                    : static_cast<std::int64_t>(magnitude);
        // Negated as unsigned, because negating the lowest 64-bit value as signed would overflow.
        value = negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v)) : v;
        return true;
    }
    const std::uint64_t maxPositive = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    // The negative range reaches one further: -2147483648 fits 32 bits, 2147483648 does not.
    if (magnitude > maxPositive + (negative ? 1 : 0))
        return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    std::int64_t v;
    if (!ParseInteger(text, 32, v))
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value)
{
    return ParseInteger(text, 64, value);
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t value;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

std::int64_t StrToInt64(std::string_view text)
{
    std::int64_t value;
    if (!TryStrToInt64(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback)
{
    std::int32_t value;
    return TryStrToInt(text, value) ? value : fallback;
}

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

// `digits` is a minimum, so longer values are not cut; padding stops at 32. The value has at most
// 16 digits, so that cap cannot fall below the text length and the subtraction cannot wrap.
std::string IntToHex(std::uint64_t value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    // Runs at least once, so that 0 gives "0" and not an empty text.
    do {
        text.insert(text.begin(), hex[value & 0xF]);
        value >>= 4;
    } while (value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(std::min(digits, 32)) - text.size(), '0');
    return text;
}

// ---- Rounding --------------------------------------------------------------------------------

std::int64_t Round(double value)
{
    // Written as a negated "less than" so that NaN fails too. The constant is 2^63 as a double,
    // the first magnitude that no longer fits.
    if (!(std::fabs(value) < 9.2233720368547758e18))
        throw EInvalidOp("Invalid floating point operation");
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The text formats above round halves away from zero instead.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

std::int64_t Trunc(double value)
{
    if (!(std::fabs(value) < 9.2233720368547758e18))
        throw EInvalidOp("Invalid floating point operation");
    // The cast cuts toward zero, so -2.7 gives -2.
    return static_cast<std::int64_t>(value);
}

// a * b / c with a 64-bit product, which two 32-bit factors cannot overflow. Returns -1 for a zero
// divisor and for a quotient outside 32 bits, which callers cannot tell from a real -1.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t q = product / c;
    // The remainder has the sign of the product, hence the absolute values below. For 5 * 1 / 2
    // the quotient is 2 and the remainder 1; twice 1 reaches 2, so the result is 3. The direction
    // comes from product and divisor because the quotient may be 0, as in 1 * 1 / -2, which gives
    // -1.
    const std::int64_t r = product % c;
    // Halves away from zero: compare twice the remainder with the divisor.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<std::int64_t>(c) : c))
        q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q < std::numeric_limits<std::int32_t>::min() || q > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(q);
}

}
