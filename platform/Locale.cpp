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
    std::string picture;
    const std::string text = ToAnsi(qtFormat);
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
