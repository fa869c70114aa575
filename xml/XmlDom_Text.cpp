// Text helpers of the XML library: the append buffer, escaping, the XML text forms of numbers,
// date-times and variant values, the binary signature test and Base64.
#include "xml/XmlDomImpl.h"

#include "platform/CodePage.h"
#include "platform/Rtl.h"

#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>

namespace XmlDom {

// ---- TStringBuilder ----

void TStringBuilder::Grow(std::string_view text)
{
    // A default string_view may hold a null data pointer, which must not reach memcpy, so an empty
    // piece leaves here.
    if (text.empty())
        return;
    // m_buffer.size() is the room available and m_used the part filled; bytes past m_used are
    // padding until ReadOut cuts them off. The text must not point into m_buffer, because the
    // resize below may move it.
    const std::size_t needed = m_used + text.size();
    if (needed > m_buffer.size()) {
        // Spare room keeps many small appends from reallocating each time: needing 5 bytes gives
        // 9, needing 10 gives 26, and needing 100 gives 125.
        std::size_t margin = 16;
        if (needed > 64)
            margin = needed / 4;
        else if (needed < 9)
            margin = 4;
        m_buffer.resize(needed + margin);
    }
    std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
    m_used = needed;
}

std::string TStringBuilder::ReadOut()
{
    // Drops the spare room, so the result holds just the appended bytes.
    m_buffer.resize(m_used);
    std::string result = std::move(m_buffer);
    // A moved-from string has an unspecified value, so it is cleared together with m_used to leave
    // the builder empty and ready for reuse.
    m_buffer.clear();
    m_used = 0;
    return result;
}

// ---- Escaping ----

namespace {

// What each byte becomes: 0 itself, 1 to 4 an entity, 5 a character reference (attributes only).
struct EscapeTable {
    std::uint8_t text[256] {};
    std::uint8_t attribute[256] {};
    constexpr EscapeTable()
    {
        text[static_cast<unsigned char>('"')] = attribute[static_cast<unsigned char>('"')] = 1;
        text[static_cast<unsigned char>('&')] = attribute[static_cast<unsigned char>('&')] = 2;
        text[static_cast<unsigned char>('<')] = attribute[static_cast<unsigned char>('<')] = 3;
        text[static_cast<unsigned char>('>')] = attribute[static_cast<unsigned char>('>')] = 4;
        // XML parsers turn a raw tab or line break inside an attribute into a space, so control
        // bytes are written as references there. In element text they stay as they are.
        for (int c = 0; c < 32; ++c)
            attribute[c] = 5;
    }
};

constexpr EscapeTable ESCAPES;
// Indexed by the kind from EscapeTable, so the order must match the numbers 1 to 4 set there. Slot
// 0 is only a filler.
constexpr std::string_view ENTITIES[] = { "", "&quot;", "&amp;", "&lt;", "&gt;" };

// Callers put no return after a failed check and rely on this never coming back;
// DateTimeToXmlText, for one, would otherwise go on to round a non-finite value.
[[noreturn]] void RaiseConvert(const std::string& message)
{
    throw qv::EConvertError(message);
}

}

// Scans once and keeps run at the first byte not yet written. For "a<b" it appends "a", then
// "&lt;", and the final append after the loop adds "b".
void AppendEscaped(TStringBuilder& builder, std::string_view text, bool attribute)
{
    const std::uint8_t* table = attribute ? ESCAPES.attribute : ESCAPES.text;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;
    // Runs without special bytes are copied at once.
    while (p < end) {
        // The cast keeps bytes above 127 from becoming negative indexes. Their kind is 0, so
        // multi-byte characters pass through unchanged.
        const std::uint8_t kind = table[static_cast<unsigned char>(*p)];
        if (kind == 0) {
            ++p;
            continue;
        }
        builder.Append(std::string_view(run, static_cast<std::size_t>(p - run)));
        if (kind == 5) {
            // Kind 5 covers codes 0 to 31, so the longest reference is five characters such as
            // "&#31;", which fits with its terminator.
            char reference[8];
            const int length = std::snprintf(reference, sizeof reference, "&#%d;", static_cast<unsigned char>(*p));
            builder.Append(std::string_view(reference, static_cast<std::size_t>(length)));
        } else {
            builder.Append(ENTITIES[kind]);
        }
        run = ++p;
    }
    builder.Append(std::string_view(run, static_cast<std::size_t>(end - run)));
}

// A value already held as an 8-bit string is escaped directly; others go through their XML text
// form first, and an empty value adds nothing.
void AppendEscapedValue(TStringBuilder& builder, const TXmlValue& value, bool attribute)
{
    if (value.IsString8())
        AppendEscaped(builder, value.String8(), attribute);
    else if (!value.IsEmpty())
        AppendEscaped(builder, value.XmlText(), attribute);
}

std::string XmlEscape(const std::string& text)
{
    TStringBuilder builder;
    AppendEscaped(builder, text, false);
    // Every replacement is longer than the one byte it stands for, so an equal length proves that
    // nothing was escaped and the input can be returned as it is.
    return builder.Length() == text.size() ? text : builder.ReadOut();
}

std::string XmlEscapeAttribute(const std::string& text)
{
    TStringBuilder builder;
    AppendEscaped(builder, text, true);
    return builder.Length() == text.size() ? text : builder.ReadOut();
}

// ---- Floats ----

std::string FloatToXmlText(double value)
{
    // The general format with "." in place of the user's decimal separator.
    return qv::FloatToStr(value, '.');
}

// Checks the whole syntax by hand before converting, because from_chars would stop quietly at the
// first bad character and would also take words such as "inf". Spaces around the number are
// allowed; " -1,5e2 " gives -150.
double XmlTextToFloat(const std::string& text)
{
    // Either separator is read as the decimal one: the first comma stands for a point.
    std::string normal = text;
    // Only the first comma is replaced, so "1,234.5" becomes "1.234.5" and fails at the second
    // point.
    const std::size_t comma = normal.find(',');
    if (comma != std::string::npos)
        normal[comma] = '.';

    std::size_t begin = 0;
    std::size_t end = normal.size();
    while (begin < end && normal[begin] == ' ')
        ++begin;
    while (end > begin && normal[end - 1] == ' ')
        --end;
    std::size_t i = begin;
    if (i < end && (normal[i] == '+' || normal[i] == '-'))
        ++i;
    // from_chars does not accept a leading plus, so conversion starts after the sign, and a minus
    // is applied to the result at the end.
    const std::size_t mantissa = i;
    int digitCount = 0;
    while (i < end && normal[i] >= '0' && normal[i] <= '9')
        ++i, ++digitCount;
    if (i < end && normal[i] == '.') {
        ++i;
        while (i < end && normal[i] >= '0' && normal[i] <= '9')
            ++i, ++digitCount;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "." and an empty
    // text do not.
    bool valid = digitCount > 0;
    if (valid && i < end && (normal[i] == 'e' || normal[i] == 'E')) {
        ++i;
        if (i < end && (normal[i] == '+' || normal[i] == '-'))
            ++i;
        int expDigits = 0;
        while (i < end && normal[i] >= '0' && normal[i] <= '9')
            ++i, ++expDigits;
        valid = expDigits > 0;
    }
    if (!valid || i != end)
        RaiseConvert("'" + text + "' is not a valid floating point value");

    double value = 0;
    const auto parsed = std::from_chars(normal.data() + mantissa, normal.data() + end, value);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; overflow is no valid value.
        if (std::fabs(value) > 1)
            RaiseConvert("'" + text + "' is not a valid floating point value");
        value = 0;
    }
    return normal[begin] == '-' ? -value : value;
}

// ---- Date-times ----

namespace {

constexpr std::int64_t MS_PER_DAY = 86400000;
// Days from 30 December 1899 to 1 January 1970.
constexpr std::int64_t OLE_TO_UNIX_DAYS = 25569;

struct CivilDate {
    std::int64_t Year;
    int Month;
    int Day;
};

// Turns days since 1 January 1970 into a Gregorian date. Years are counted from March, so the leap
// day falls at the end of a year. Day 0 becomes 719468: era 4, year 369 of the era, day 306, which
// comes out as 1 January 1970.
CivilDate CivilFromDays(std::int64_t z)
{
    z += 719468;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so negative values are
    // shifted first to round down.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // March to July have 153 days, a pattern that repeats, so this maps the day of the year to a
    // month with March as 0.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so the calendar year is one
    // higher for them.
    return { yoe + era * 400 + (m <= 2), m, d };
}

// The inverse of CivilFromDays, using the same March-based years; 1 January 1970 gives 0. It does
// not check the date, so the caller must.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeapYear(std::int64_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

std::string TwoDigits(std::int64_t v)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%.2lld", static_cast<long long>(v));
    return buffer;
}

}

std::string DateTimeToXmlText(TDateTime value)
{
    // The limit also keeps the millisecond count well inside 64 bits, so llround cannot overflow.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        RaiseConvert("Invalid argument to date encode");
    // Rounding to milliseconds before splitting keeps a time stored slightly below a full second
    // from losing that second.
    const auto total = static_cast<std::int64_t>(std::llround(value * MS_PER_DAY));
    const std::int64_t days = total / MS_PER_DAY;
    // In a negative value the whole part counts days backwards but the fraction still runs forward
    // from midnight. So -1.25 gives day -1 and 21600 seconds, written as 1899-12-29T06-00-00.
    const std::int64_t time = (total < 0 ? -total : total) % MS_PER_DAY / 1000;
    const CivilDate date = CivilFromDays(days - OLE_TO_UNIX_DAYS);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4lld-%.2d-%.2dT%s-%s-%s", static_cast<long long>(date.Year), date.Month,
        date.Day, TwoDigits(time / 3600).c_str(), TwoDigits(time / 60 % 60).c_str(), TwoDigits(time % 60).c_str());
    return buffer;
}

TDateTime XmlTextToDateTime(const std::string& text)
{
    static constexpr char SEPARATORS[6] = { '-', '-', 'T', '-', '-', '-' };
    std::int64_t fields[6] = {};
    std::size_t i = 0;
    // Reading ends at the first character that does not fit, and the fields not reached stay 0, so
    // "2024-03-05" means midnight on that day.
    for (int field = 0; field < 6; ++field) {
        std::int64_t number = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Further digits are skipped once the number is this large, which prevents overflow;
            // the value is still far too big to pass the range checks below.
            if (number < 1000000000)
                number = number * 10 + (text[i] - '0');
            ++i;
        }
        fields[field] = number;
        if (i < text.size() && text[i] == SEPARATORS[field])
            ++i;
        else
            break;
    }
    const std::int64_t year = fields[0];
    const std::int64_t month = fields[1];
    const std::int64_t day = fields[2];
    static constexpr int DAYS_IN_MONTH[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month is checked before it indexes DAYS_IN_MONTH; the short-circuit order must stay.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DAYS_IN_MONTH[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0) || fields[3] > 23
        || fields[4] > 59 || fields[5] > 59)
        RaiseConvert("Invalid argument to date encode");
    const double date = static_cast<double>(DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) + OLE_TO_UNIX_DAYS);
    const double time = static_cast<double>(fields[3] * 3600 + fields[4] * 60 + fields[5]) / 86400.0;
    // Before day 0 the time is subtracted, matching DateTimeToXmlText: day -1 at 06:00 is -1.25,
    // not -0.75.
    return date < 0 ? date - time : date + time;
}

// ---- Values ----

std::string VarToXmlText(const Variant& value)
{
    switch (value.VarType()) {
    case qv::varNull:
        return "{{null}}";
    case qv::varSmallint:
    case qv::varInteger:
    case qv::varShortInt:
    case qv::varByte:
    case qv::varWord:
        return std::to_string(value.AsInteger());
    case qv::varLongWord:
    // An unsigned 32-bit value can exceed the signed 32-bit range, so it takes the 64-bit path.
    case qv::varInt64:
        return std::to_string(value.AsInt64());
    case qv::varSingle:
    case qv::varDouble:
        return FloatToXmlText(value.AsDouble());
    case qv::varCurrency:
        // Currency is an integer count of ten-thousandths: 12500 is written as 1.25.
        return FloatToXmlText(static_cast<double>(value.AsCurrencyScaled()) / 10000.0);
    case qv::varDate:
        return DateTimeToXmlText(value.AsDate());
    case qv::varOleStr:
        return qv::Utf16ToCodePage(*value.OleStrPtr(), 0);
    case qv::varBoolean:
        return value.AsBoolean() ? "1" : "0";
    case qv::varString:
        return *value.StringPtr();
    case qv::varArray | qv::varByte: {
        const std::string_view bytes = value.ArrayBytes();
        // A line length of 0 keeps the Base64 text on one line.
        return Base64Encode(bytes.data(), static_cast<int>(bytes.size()), 0);
    }
    default:
        return qv::VarToStr(value);
    }
}

bool IsBinaryXml(std::string_view text)
{
    // substr shortens the length to what is there, so a text shorter than the signature just
    // compares unequal.
    return text.substr(0, BINARY_XML_SIGNATURE.size()) == BINARY_XML_SIGNATURE;
}

// ---- Base64 ----

namespace {

constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // The pad character lands here and adds zero bits to its group.
    return 0;
}

}

// Turns each three bytes into four characters and pads the last group: the single byte 65 gives
// "QQ==". A positive lineLength splits the result with CR LF between lines, but none after the
// last.
std::string Base64Encode(const void* data, int count, int lineLength)
{
    if (count <= 0)
        return std::string();
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string encoded;
    encoded.reserve(4 * ((static_cast<std::size_t>(count) + 2) / 3));
    for (int i = 0; i < count; i += 3) {
        const unsigned b0 = bytes[i];
        const unsigned b1 = i + 1 < count ? bytes[i + 1] : 0;
        const unsigned b2 = i + 2 < count ? bytes[i + 2] : 0;
        encoded += BASE64_ALPHABET[b0 >> 2];
        encoded += BASE64_ALPHABET[((b0 & 3) << 4) | (b1 >> 4)];
        encoded += i + 1 < count ? BASE64_ALPHABET[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        encoded += i + 2 < count ? BASE64_ALPHABET[b2 & 63] : '=';
    }
    if (lineLength <= 0 || encoded.size() <= static_cast<std::size_t>(lineLength))
        return encoded;
    std::string lines;
    const auto step = static_cast<std::size_t>(lineLength);
    lines.reserve(encoded.size() + encoded.size() / step * 2);
    for (std::size_t i = 0; i < encoded.size(); i += step) {
        if (i > 0)
            lines += "\r\n";
        lines.append(encoded, i, step);
    }
    return lines;
}

std::string Base64Decode(const std::string& text)
{
    std::string s;
    s.reserve(text.size());
    // Drops spaces, line breaks and other control bytes, so text wrapped by Base64Encode decodes
    // too. The cast keeps bytes above 127 from counting as negative and being dropped.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32)
            s += c;
    const std::size_t length = s.size();
    // Less than one full group yields nothing, and this also makes the look at the last two
    // characters below valid.
    if (length <= 3)
        return std::string();
    // Three bytes per started group, less those the final pads stand for: "QUI=" gives 3 - 1 = 2.
    std::size_t size = 3 * ((length + 3) / 4);
    if (s[length - 2] == '=')
        size -= 2;
    else if (s[length - 1] == '=')
        size -= 1;
    std::string result(size, '*');
    // Characters beyond the text count as the pad character. Each group fills its own three
    // places, so a group cut short by a pad leaves "*" where its missing bytes would be.
    auto at = [&](std::size_t i) { return i < length ? s[i] : '='; };
    for (std::size_t i = 0; i < length && i / 4 * 3 < size; i += 4) {
        std::size_t out = i / 4 * 3;
        const char c2 = at(i + 2);
        const char c3 = at(i + 3);
        // Four 6-bit values form 24 bits, read back from the top byte down. "QUI=" has 16, 20, 8
        // and 0, giving 0x414200; its one pad limits output to two bytes, "AB".
        const unsigned v = (static_cast<unsigned>(Base64Value(at(i))) << 18) | (static_cast<unsigned>(Base64Value(at(i + 1))) << 12)
            | (static_cast<unsigned>(Base64Value(c2)) << 6) | static_cast<unsigned>(Base64Value(c3));
        const int produced = c2 == '=' ? 1 : (c3 == '=' ? 2 : 3);
        for (int k = 0; k < produced && out < size; ++k)
            result[out++] = static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
    }
    return result;
}

}
