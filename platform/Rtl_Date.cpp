// OLE dates: encoding, decoding, the FormatDateTime pictures and reading dates and times.
#include "platform/Rtl.h"

#include <chrono>
#include <cmath>

namespace qv {

namespace {

// Converts between double dates (whole part counts days from 30 December 1899, fraction is the
// time of day) and calendar fields, text and parsed input. Decoding runs through Split, which the
// year, time and weekday functions share, and formatting builds on that decoding in AppendPicture,
// which may call itself for locale forms. Reading goes the other way: ScanDate and ScanTime walk a
// position through the text and hand their numbers to the TryEncode functions, which do the range
// checks. The current format settings steer both directions. The Try functions report failure by
// returning false, while their StrTo and Encode counterparts throw EConvertError.
constexpr double kMSecsPerDay = 86400000.0;

// Days since 1 January 1970 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, int m, int d)
{
    // The year is taken to start in March, so the leap day falls at its end and January and
    // February belong to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // The day of the March-based year: 1 January gives (153 * 10 + 2) / 5 + 0 = 306. Integer
    // division spreads the 30 and 31 day months correctly.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years, and 719468 the days from 1 March of
    // year 0 to 1 January 1970, so that date yields 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras.
void CivilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    // Division truncates towards zero, so negative values are shifted first to land in the right
    // era and keep doe within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The terms take out the leap days before dividing by 365. Without them the last days of long
    // runs of years would slip into the next year.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the previous year, so one is added back.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

constexpr long long kOleEpoch = -25569; // 30 December 1899 in days since 1970

// The day and the milliseconds of the time of day of an OLE date.
void Split(double date, long long& day, long long& msec)
{
    // NaN, infinities and values far past year 9999 count as day 0 at midnight. This must come
    // before the casts, since converting such doubles to long long can be undefined.
    if (!std::isfinite(date) || std::fabs(date) > 3e6) {
        day = 0;
        msec = 0;
        return;
    }
    // The day truncates towards zero and the fraction counts forward by its size: -1.25 is day -1
    // at 06:00, not day -2 at 18:00.
    day = static_cast<long long>(std::trunc(date));
    msec = std::llround(std::fabs(date - std::trunc(date)) * kMSecsPerDay);
    // Rounding can reach a full 86400000 ms. It is held at 23:59:59.999, as the day has already
    // been fixed and the hour must stay below 24.
    if (msec >= static_cast<long long>(kMSecsPerDay))
        msec = static_cast<long long>(kMSecsPerDay) - 1;
}

std::string Padded(int value, int width)
{
    std::string text = std::to_string(value);
    // A width is a minimum; longer numbers are kept whole.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view word)
{
    // pos must not exceed text.size(), or the unsigned subtraction wraps round.
    return text.size() - pos >= word.size() && SameText(text.substr(pos, word.size()), word);
}

void AppendPicture(std::string& out, std::string_view picture, double dateTime, int depth);

void AppendPicture(std::string& out, std::string_view picture, double dateTime, int depth)
{
    const FormatSettings& fs = CurrentFormatSettings();
    // FormatDateTime starts at depth 0, so "c" leading to a locale form and one more nested form
    // still print; the next level adds nothing.
    if (depth > 2)
        return; // a locale form that names itself would recurse for ever
    int year, month, day, hour, minute, second, msec;
    DecodeDate(dateTime, year, month, day);
    DecodeTime(dateTime, hour, minute, second, msec);
    // A 12-hour clock when an AM/PM element appears anywhere in the picture.
    bool twelveHour = false;
    for (std::size_t i = 0; i < picture.size(); ++i)
        if ((picture[i] == 'a' || picture[i] == 'A')
            && (StartsWithNoCase(picture, i, "am/pm") || StartsWithNoCase(picture, i, "a/p") || StartsWithNoCase(picture, i, "ampm")))
            twelveHour = true;
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        const char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::size_t count = 1;
        // Counts a run of one letter regardless of case, so "Mmm" is a run of three. Characters
        // that are not letters keep a count of 1.
        while (i + count < picture.size() && (picture[i + count] | 0x20) == lc && lc >= 'a' && lc <= 'z')
            ++count;
        switch (lc) {
        case '"': case '\'': {
            // Quoted text is copied as it stands. Without a closing quote the rest of the picture
            // is taken, and i then passes the end and stops the loop.
            std::size_t end = picture.find(c, i + 1);
            if (end == std::string_view::npos)
                end = picture.size();
            out += picture.substr(i + 1, end - i - 1);
            i = end + 1;
            // Skips the update of lastWasHour below, so in hh'h'mm the mm still means minutes.
            continue;
        }
        case 'c':
            AppendPicture(out, fs.ShortDateFormat, dateTime, depth + 1);
            // A date at exactly midnight shows without its time.
            if (hour || minute || second || msec) {
                out += ' ';
                AppendPicture(out, fs.LongTimeFormat, dateTime, depth + 1);
            }
            // One "c" is consumed at a time, so a second one is handled as its own element.
            count = 1;
            break;
        case 'd':
            switch (count) {
            case 1: out += std::to_string(day); break;
            case 2: out += Padded(day, 2); break;
            // DayOfWeek runs from 1 for Sunday to 7, hence the shift to a zero-based index.
            case 3: out += fs.ShortDayNames[static_cast<std::size_t>(DayOfWeek(dateTime) - 1)]; break;
            case 4: out += fs.LongDayNames[static_cast<std::size_t>(DayOfWeek(dateTime) - 1)]; break;
            case 5: AppendPicture(out, fs.ShortDateFormat, dateTime, depth + 1); break;
            // Longer runs are cut to six; the remaining letters are read again as a new element.
            default: count = 6; AppendPicture(out, fs.LongDateFormat, dateTime, depth + 1); break;
            }
            break;
        case 'm':
            // One or two m's mean minutes after an hour, otherwise the month: "hh:mm" shows
            // minutes, "dd/mm" the month. Three or more always name the month.
            if (lastWasHour && count <= 2) {
                out += count == 1 ? std::to_string(minute) : Padded(minute, 2);
            } else {
                switch (count) {
                case 1: out += std::to_string(month); break;
                case 2: out += Padded(month, 2); break;
                case 3: out += fs.ShortMonthNames[static_cast<std::size_t>(month - 1)]; break;
                default: count = 4; out += fs.LongMonthNames[static_cast<std::size_t>(month - 1)]; break;
                }
            }
            break;
        case 'y':
            // One or two y's give two digits (2005 becomes 05), longer runs at least four. The
            // whole run is consumed.
            out += count <= 2 ? Padded(year % 100, 2) : Padded(year, 4);
            break;
        case 'h': {
            count = std::min<std::size_t>(count, 2);
            int h = hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12, and 15 shows as 3.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? std::to_string(h) : Padded(h, 2);
            break;
        }
        case 'n':
            count = std::min<std::size_t>(count, 2);
            out += count == 1 ? std::to_string(minute) : Padded(minute, 2);
            break;
        case 's':
            count = std::min<std::size_t>(count, 2);
            out += count == 1 ? std::to_string(second) : Padded(second, 2);
            break;
        case 'z':
            // Only one or three letters are meaningful: 7 ms prints as 7 for "z" and 007 for
            // "zzz". For "zz" the second letter is read again.
            count = count >= 3 ? 3 : 1;
            out += count == 1 ? std::to_string(msec) : Padded(msec, 3);
            break;
        case 't':
            count = std::min<std::size_t>(count, 2);
            AppendPicture(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dateTime, depth + 1);
            break;
        case 'a':
            if (StartsWithNoCase(picture, i, "am/pm")) {
                // The letters are copied from the picture, so its upper or lower case is kept:
                // offset 0 holds the morning half, offset 3 the afternoon half.
                const std::string_view word = picture.substr(hour < 12 ? i : i + 3, 2);
                out += word;
                // The run counted only the a's, so count is set to the length of the whole marker;
                // otherwise its other letters would be read as elements.
                count = 5;
            } else if (StartsWithNoCase(picture, i, "a/p")) {
                out += picture[hour < 12 ? i : i + 2];
                count = 3;
            } else if (StartsWithNoCase(picture, i, "ampm")) {
                // This form alone takes its words from the locale settings.
                out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
                count = 4;
            } else {
                out += c;
                count = 1;
            }
            break;
        case '/':
            out += fs.DateSeparator;
            break;
        case ':':
            out += fs.TimeSeparator;
            break;
        default:
            out.append(picture.substr(i, count));
            break;
        }
        if (lc == 'h')
            lastWasHour = true;
        else if (lc != ' ' && lc != ':' && !(lc >= '0' && lc <= '9') && lc != '.' && lc != '-')
            lastWasHour = false;
        i += count;
    }
}

// ---- Reading ----------------------------------------------------------------------------------

void SkipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
}

bool ScanNumber(std::string_view text, std::size_t& pos, int& value, int& digits)
{
    SkipBlanks(text, pos);
    value = 0;
    digits = 0;
    // Nine digits at most keep the value inside an int. Further digits stay unread for the caller.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 9) {
        value = value * 10 + (text[pos] - '0');
        ++digits;
        ++pos;
    }
    return digits > 0;
}

bool ScanDateSeparator(std::string_view text, std::size_t& pos)
{
    SkipBlanks(text, pos);
    if (pos < text.size()) {
        const char c = text[pos];
        // The usual separators are accepted beside the locale's own one.
        if (c == CurrentFormatSettings().DateSeparator || c == '.' || c == '/' || c == '-') {
            ++pos;
            return true;
        }
    }
    return false;
}

int CurrentYear()
{
    const auto now = std::chrono::system_clock::now();
    // The clock counts from 1970 in UTC, so around New Year the result can differ from the local
    // year.
    const auto days = std::chrono::duration_cast<std::chrono::hours>(now.time_since_epoch()).count() / 24;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    return y;
}

bool ScanDate(std::string_view text, std::size_t& pos, double& date)
{
    // The order of day, month and year follows the short date form.
    std::string order;
    for (char c : CurrentFormatSettings().ShortDateFormat) {
        const char lc = static_cast<char>(c | 0x20);
        // Only the first appearance of each letter counts: "dd/mm/yyyy" gives "dmy". A form
        // lacking one of the three falls back to "mdy".
        if ((lc == 'd' || lc == 'm' || lc == 'y') && order.find(lc) == std::string::npos)
            order += lc;
    }
    if (order.size() != 3)
        order = "mdy";
    int values[3] = { 0, 0, 0 };
    int digits[3] = { 0, 0, 0 };
    int count = 0;
    // Work goes on in a copy, so pos is unchanged for the caller when no date is found.
    std::size_t p = pos;
    if (!ScanNumber(text, p, values[0], digits[0]))
        return false;
    count = 1;
    while (count < 3) {
        // A separator counts only with a number after it. For "5/6 14:00" p stops behind the 6 and
        // leaves the time to be read next.
        std::size_t q = p;
        if (!ScanDateSeparator(text, q) || !ScanNumber(text, q, values[count], digits[count]))
            break;
        p = q;
        ++count;
    }
    if (count < 2)
        return false;
    int year = 0, month = 0, day = 0;
    bool yearGiven = count == 3;
    int yearDigits = 4;
    int k = 0;
    for (char part : order) {
        // With two numbers the year is passed over, so under "ymd" the text "5/6" is month 5, day
        // 6.
        if (part == 'y' && !yearGiven)
            continue;
        const int v = values[k];
        if (part == 'd')
            day = v;
        else if (part == 'm')
            month = v;
        else {
            year = v;
            yearDigits = digits[k];
        }
        ++k;
    }
    // A missing year is the current one. One or two digits pivot at 50: 49 becomes 2049 and 50
    // becomes 1950, while "0050" has four digits and stays year 50.
    if (!yearGiven)
        year = CurrentYear();
    else if (yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    // A date separator may close the date ("1. 2. 2020.").
    std::size_t q = p;
    SkipBlanks(text, q);
    if (q < text.size() && text[q] == CurrentFormatSettings().DateSeparator && text[q] != '-' && text[q] != '/')
        p = q + 1;
    // Ranges are checked here, so 31/2 is refused and pos does not move.
    if (!TryEncodeDate(year, month, day, date))
        return false;
    pos = p;
    return true;
}

bool ScanTime(std::string_view text, std::size_t& pos, double& time)
{
    const FormatSettings& fs = CurrentFormatSettings();
    std::size_t p = pos;
    int hour, minute = 0, second = 0, msec = 0, digits;
    if (!ScanNumber(text, p, hour, digits))
        return false;
    // Moves q only past blanks and a separator, so each step below tries on a copy and commits to
    // p once a number follows.
    auto separator = [&](std::size_t& q) {
        SkipBlanks(text, q);
        if (q < text.size() && (text[q] == fs.TimeSeparator || text[q] == ':')) {
            ++q;
            return true;
        }
        return false;
    };
    bool hasMinutes = false;
    std::size_t q = p;
    if (separator(q) && ScanNumber(text, q, minute, digits)) {
        p = q;
        hasMinutes = true;
        q = p;
        if (separator(q) && ScanNumber(text, q, second, digits)) {
            p = q;
            q = p;
            if (q < text.size() && (text[q] == '.' || text[q] == fs.DecimalSeparator)) {
                ++q;
                if (ScanNumber(text, q, msec, digits)) {
                    // The fraction is scaled to exactly three digits: ".5" becomes 500 ms and
                    // ".1234" is cut to 123.
                    while (digits < 3) {
                        msec *= 10;
                        ++digits;
                    }
                    while (digits > 3) {
                        msec /= 10;
                        --digits;
                    }
                    p = q;
                }
            }
        }
    }
    // AM/PM after the time.
    q = p;
    SkipBlanks(text, q);
    int half = 0; // 1 AM, 2 PM
    for (const auto& [word, mark] : { std::pair<std::string_view, int>(fs.TimeAMString, 1),
             std::pair<std::string_view, int>(fs.TimePMString, 2), std::pair<std::string_view, int>("AM", 1),
             std::pair<std::string_view, int>("PM", 2) }) {
        // The locale's words are tried before the English ones. An empty word must be skipped,
        // since it would match at any position.
        if (!word.empty() && AnsiCompareText(text.substr(q, std::min(word.size(), text.size() - q)), word) == 0) {
            half = mark;
            p = q + word.size();
            break;
        }
    }
    // A bare number is not a time, but "10 PM" is.
    if (!hasMinutes && !half)
        return false;
    if (half) {
        // On the 12-hour clock 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15.
        if (hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        if (half == 2)
            hour += 12;
    }
    if (!TryEncodeTime(hour, minute, second, msec, time))
        return false;
    pos = p;
    return true;
}

bool AtEnd(std::string_view text, std::size_t pos)
{
    SkipBlanks(text, pos);
    return pos == text.size();
}

}

bool IsLeapYear(int year)
{
    // By the century rule 1900 is no leap year, but 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // A length of 0 marks an invalid month and keeps the table index in range.
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, double& date)
{
    // On failure date is left untouched. The month is tested before its length is asked for.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // Subtracting the negative epoch adds 25569, the value of 1 January 1970.
    date = static_cast<double>(DaysFromCivil(year, month, day) - kOleEpoch);
    return true;
}

double EncodeDate(int year, int month, int day)
{
    double date;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError("Invalid argument to date encode");
    return date;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& time)
{
    // 24:00 and second 60 are refused, so the result stays below one day; 18:00 gives 0.75.
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || millisecond < 0
        || millisecond >= 1000)
        return false;
    time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / kMSecsPerDay;
    return true;
}

double EncodeTime(int hour, int minute, int second, int millisecond)
{
    double time;
    if (!TryEncodeTime(hour, minute, second, millisecond, time))
        throw EConvertError("Invalid argument to time encode");
    return time;
}

void DecodeDate(double date, int& year, int& month, int& day)
{
    long long d, ms;
    Split(date, d, ms);
    // A date that Split refuses therefore decodes as 30 December 1899.
    CivilFromDays(d + kOleEpoch, year, month, day);
}

void DecodeTime(double date, int& hour, int& minute, int& second, int& millisecond)
{
    long long d, ms;
    Split(date, d, ms);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

int DayOfWeek(double date)
{
    long long d, ms;
    Split(date, d, ms);
    // Day 0 was a Saturday and gives 7, day 1 gives 1 for Sunday. The inner + 7 keeps dates before
    // the epoch positive: day -1 gives 6.
    return static_cast<int>(((d % 7 + 7) % 7 + 6) % 7 + 1);
}

std::string FormatDateTime(std::string_view picture, double dateTime)
{
    std::string out;
    // An empty picture means the general form, date plus any time.
    AppendPicture(out, picture.empty() ? std::string_view("c") : picture, dateTime, 0);
    return out;
}

std::string DateToStr(double date)
{
    return FormatDateTime(CurrentFormatSettings().ShortDateFormat, date);
}

std::string TimeToStr(double time)
{
    return FormatDateTime(CurrentFormatSettings().LongTimeFormat, time);
}

std::string DateTimeToStr(double dateTime)
{
    return FormatDateTime("c", dateTime);
}

bool TryStrToDate(std::string_view text, double& date)
{
    std::size_t pos = 0;
    double value;
    // Only trailing blanks may follow the date. The result is written after the whole text has
    // been accepted.
    if (!ScanDate(text, pos, value) || !AtEnd(text, pos))
        return false;
    date = value;
    return true;
}

bool TryStrToTime(std::string_view text, double& time)
{
    std::size_t pos = 0;
    double value;
    if (!ScanTime(text, pos, value) || !AtEnd(text, pos))
        return false;
    time = value;
    return true;
}

bool TryStrToDateTime(std::string_view text, double& dateTime)
{
    std::size_t pos = 0;
    double date;
    // A failed ScanDate has not moved pos, and the time is read from the start of the text.
    if (!ScanDate(text, pos, date)) {
        // A time alone is a time on day 0.
        return TryStrToTime(text, dateTime);
    }
    if (AtEnd(text, pos)) {
        dateTime = date;
        return true;
    }
    double time;
    if (!ScanTime(text, pos, time) || !AtEnd(text, pos))
        return false;
    // Before day 0 the time is subtracted, matching Split: 29 December 1899 at 06:00 is -1 - 0.25
    // = -1.25.
    dateTime = date < 0 ? date - time : date + time;
    return true;
}

double StrToDate(std::string_view text)
{
    double value;
    // Here and in the two functions below, the refused text is quoted in the exception.
    if (!TryStrToDate(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid date");
    return value;
}

double StrToTime(std::string_view text)
{
    double value;
    if (!TryStrToTime(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid time");
    return value;
}

double StrToDateTime(std::string_view text)
{
    double value;
    if (!TryStrToDateTime(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
    return value;
}

}
