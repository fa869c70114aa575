// Regional settings read from the system locale through Qt, or set by tests.
#include "platform/Locale.h"

#include "platform/CodePage.h"

#include <QDate>
#include <QLocale>

#include <memory>
#include <mutex>

namespace qv {

namespace {

std::string ToAnsi(const QString& text)
{
    return Utf16ToCodePage(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
        static_cast<std::size_t>(text.size())));
}

char SingleAnsiChar(const QString& text, char fallback)
{
    const std::string ansi = ToAnsi(text);
    return ansi.size() == 1 ? ansi[0] : fallback;
}

// A Qt date/time form turned into the runtime's picture letters: month "M" becomes "m",
// minutes "m" become "n", "H" becomes "h" and the AM/PM marker "ampm"; time zones are dropped.
std::string QtFormatToPicture(const QString& qtFormat)
{
    // Marks of text direction that some forms put beside their separators (Arabic ones after
    // each number) are no characters of an ANSI code page; they are left out.
    QString kept;
    for (const QChar c : qtFormat)
        if (c.category() != QChar::Other_Format)
            kept += c;
    std::string picture;
    const std::string text = ToAnsi(kept);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            std::size_t end = text.find('\'', i + 1);
            if (end == std::string::npos)
                end = text.size();
            picture += '"';
            picture += text.substr(i + 1, end - i - 1);
            picture += '"';
            i = end;
            continue;
        }
        switch (c) {
        case 'M': picture += 'm'; break;
        case 'm': picture += 'n'; break;
        case 'H': picture += 'h'; break;
        case 'A': case 'a':
            if (i + 1 < text.size() && (text[i + 1] == 'P' || text[i + 1] == 'p'))
                ++i;
            picture += "ampm";
            break;
        case 't':
            while (!picture.empty() && picture.back() == ' ')
                picture.pop_back();
            break;
        default: picture += c; break;
        }
    }
    while (!picture.empty() && picture.back() == ' ')
        picture.pop_back();
    return picture;
}

char DateSeparatorOf(const std::string& shortDate)
{
    for (char c : shortDate)
        if (c != 'd' && c != 'm' && c != 'y' && c != ' ' && c != '"')
            return c;
    return '/';
}

char TimeSeparatorOf(const std::string& longTime)
{
    for (char c : longTime)
        if (c != 'h' && c != 'n' && c != 's' && c != ' ' && c != 'z')
            return c;
    return ':';
}

// The character a short date form writes for c ('/' stands for the date separator).
char WrittenDateChar(char c, char dateSeparator)
{
    return c == '/' ? dateSeparator : c;
}

// Whether the runtime reads back the dates that a short date form writes: the day, the month
// and the full year as numbers; between two of them blanks around one date separator, '.', '/'
// or '-'; after them only blanks and at most the date separator, when it is neither '/' nor '-'.
bool ShortDateReadsBack(const std::string& picture, char dateSeparator)
{
    std::string fields;
    int separators = 0; // since the last number
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == 'd' || c == 'm' || c == 'y') {
            std::size_t count = 1;
            while (i + count < picture.size() && picture[i + count] == c)
                ++count;
            // Names of days and months, and two-digit years, do not read back.
            if ((c == 'y' ? count < 3 : count > 2) || fields.find(c) != std::string::npos || fields.size() == 3
                || separators != (fields.empty() ? 0 : 1))
                return false;
            fields += c;
            separators = 0;
            i += count;
            continue;
        }
        const char written = WrittenDateChar(c, dateSeparator);
        if (fields.empty() || separators > 0)
            return false;
        const bool between = written == dateSeparator || written == '.' || written == '/' || written == '-';
        const bool closing = written == dateSeparator && written != '/' && written != '-';
        if (!(fields.size() < 3 ? between : closing))
            return false;
        ++separators;
        ++i;
    }
    return fields.size() == 3;
}

// The short date form rebuilt of numbers alone, in the order of its day, month and year, apart
// by its date separator when that is '.' or '-', else by '/'.
std::string NumericShortDate(const std::string& picture, char dateSeparator)
{
    std::string order;
    std::string day = "d", month = "m";
    bool monthName = false;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '"') {
            const std::size_t end = picture.find('"', i + 1);
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        std::size_t count = 1;
        while (i + count < picture.size() && picture[i + count] == c)
            ++count;
        i += count;
        // A day field of more than two letters is the day's name, not its number.
        if ((c != 'd' && c != 'm' && c != 'y') || (c == 'd' && count > 2) || order.find(c) != std::string::npos)
            continue;
        order += c;
        if (c == 'd')
            day = std::string(count, 'd');
        else if (c == 'm' && count <= 2)
            month = std::string(count, 'm');
        else if (c == 'm')
            monthName = true;
    }
    // A month written as a name becomes a number as wide as the day's.
    if (monthName)
        month = std::string(day.size(), 'm');
    for (const char c : {'d', 'm', 'y'})
        if (order.find(c) == std::string::npos)
            order += c;
    const char separator = dateSeparator == '.' || dateSeparator == '-' ? dateSeparator : '/';
    std::string result;
    for (const char c : order) {
        if (!result.empty())
            result += separator;
        result += c == 'd' ? day : c == 'm' ? month : std::string("yyyy");
    }
    return result;
}

std::mutex g_mutex;
std::unique_ptr<FormatSettings> g_current;

FormatSettings FromQLocale(const QLocale& locale)
{
    FormatSettings s;
    s.DecimalSeparator = SingleAnsiChar(locale.decimalPoint(), '.');
    s.ThousandSeparator = SingleAnsiChar(locale.groupSeparator(), ',');
    s.ShortDateFormat = QtFormatToPicture(locale.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = QtFormatToPicture(locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = QtFormatToPicture(locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = QtFormatToPicture(locale.timeFormat(QLocale::LongFormat));
    // Qt's short date form writes two-digit years where the runtime shows four.
    if (s.ShortDateFormat.find("yyyy") == std::string::npos) {
        const auto pos = s.ShortDateFormat.find("yy");
        if (pos != std::string::npos)
            s.ShortDateFormat.replace(pos, 2, "yyyy");
    }
    s.DateSeparator = DateSeparatorOf(s.ShortDateFormat);
    // Dates are read as numbers (StrToDate); a form that writes names or text is written as
    // numbers too, so that what DateToStr writes reads back, in the C locale as in any other.
    if (!ShortDateReadsBack(s.ShortDateFormat, s.DateSeparator)) {
        s.ShortDateFormat = NumericShortDate(s.ShortDateFormat, s.DateSeparator);
        s.DateSeparator = DateSeparatorOf(s.ShortDateFormat);
    }
    s.TimeSeparator = TimeSeparatorOf(s.LongTimeFormat);
    s.TimeAMString = ToAnsi(locale.amText());
    s.TimePMString = ToAnsi(locale.pmText());
    s.ListSeparator = s.DecimalSeparator == ',' ? ';' : ',';
    s.CurrencyString = ToAnsi(locale.currencySymbol());
    const QString sample = locale.toCurrencyString(1.0);
    const QString symbol = locale.currencySymbol();
    if (!symbol.isEmpty() && sample.startsWith(symbol))
        s.CurrencyFormat = sample.mid(symbol.size()).startsWith(QChar(' ')) || sample.mid(symbol.size()).startsWith(QChar(0xA0)) ? 2 : 0;
    else
        s.CurrencyFormat = sample.endsWith(QChar(' ') + symbol) || sample.endsWith(QChar(0xA0) + symbol) ? 3 : 1;
    s.NegCurrFormat = s.CurrencyFormat == 3 ? 8 : s.CurrencyFormat == 2 ? 9 : s.CurrencyFormat == 1 ? 5 : 1;
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = ToAnsi(locale.standaloneMonthName(m, QLocale::ShortFormat));
        s.LongMonthNames[m - 1] = ToAnsi(locale.standaloneMonthName(m, QLocale::LongFormat));
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts from Monday = 1
        s.ShortDayNames[d] = ToAnsi(locale.standaloneDayName(qtDay, QLocale::ShortFormat));
        s.LongDayNames[d] = ToAnsi(locale.standaloneDayName(qtDay, QLocale::LongFormat));
    }
    s.CollationLocale = locale.bcp47Name().toStdString();
    return s;
}

}

FormatSettings SystemFormatSettings()
{
    return FromQLocale(QLocale::system());
}

FormatSettings LocaleFormatSettings(std::string_view localeName)
{
    return FromQLocale(QLocale(QString::fromUtf8(localeName.data(), static_cast<qsizetype>(localeName.size()))));
}

FormatSettings CzechFormatSettings()
{
    FormatSettings s;
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '\xA0';
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.ListSeparator = ';';
    s.ShortDateFormat = "d.m.yyyy";
    s.LongDateFormat = "d. mmmm yyyy";
    s.ShortTimeFormat = "h:nn";
    s.LongTimeFormat = "h:nn:ss";
    s.TimeAMString = "dop.";
    s.TimePMString = "odp.";
    s.CurrencyString = Utf8ToCodePage("Kč", 1250);
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    s.CurrencyDecimals = 2;
    const char* longMonths[] = { "leden", "únor", "březen", "duben", "květen", "červen", "červenec",
        "srpen", "září", "říjen", "listopad", "prosinec" };
    const char* longDays[] = { "neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota" };
    const char* shortDays[] = { "ne", "po", "út", "st", "čt", "pá", "so" };
    for (int m = 0; m < 12; ++m) {
        s.ShortMonthNames[m] = std::to_string(m + 1) + ".";
        s.LongMonthNames[m] = Utf8ToCodePage(longMonths[m], 1250);
    }
    for (int d = 0; d < 7; ++d) {
        s.ShortDayNames[d] = Utf8ToCodePage(shortDays[d], 1250);
        s.LongDayNames[d] = Utf8ToCodePage(longDays[d], 1250);
    }
    s.CollationLocale = "cs-CZ";
    return s;
}

FormatSettings EnglishUSFormatSettings()
{
    FormatSettings s;
    s.ShortDateFormat = "m/d/yyyy";
    s.LongDateFormat = "dddd, mmmm d, yyyy";
    s.ShortTimeFormat = "h:nn ampm";
    s.LongTimeFormat = "h:nn:ss ampm";
    const char* longMonths[] = { "January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December" };
    const char* longDays[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    for (int m = 0; m < 12; ++m) {
        s.LongMonthNames[m] = longMonths[m];
        s.ShortMonthNames[m] = std::string(longMonths[m], 3);
    }
    for (int d = 0; d < 7; ++d) {
        s.LongDayNames[d] = longDays[d];
        s.ShortDayNames[d] = std::string(longDays[d], 3);
    }
    s.CollationLocale = "en-US";
    return s;
}

const FormatSettings& CurrentFormatSettings()
{
    std::lock_guard lock(g_mutex);
    if (!g_current)
        g_current = std::make_unique<FormatSettings>(SystemFormatSettings());
    return *g_current;
}

void SetFormatSettings(const FormatSettings& settings)
{
    std::lock_guard lock(g_mutex);
    if (g_current)
        *g_current = settings;
    else
        g_current = std::make_unique<FormatSettings>(settings);
}

void ResetFormatSettings()
{
    SetFormatSettings(SystemFormatSettings());
}

bool IsMiddleEastLocale()
{
    const std::string& name = CurrentFormatSettings().CollationLocale;
    std::string language = name.substr(0, name.find_first_of("-_"));
    for (const char* rightToLeft : {"ar", "he", "iw", "fa", "ur", "yi", "ps", "sd", "ug", "ckb", "dv"}) {
        if (language == rightToLeft)
            return true;
    }
    return false;
}

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings)
    : m_saved(CurrentFormatSettings())
{
    SetFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    SetFormatSettings(m_saved);
}

}
