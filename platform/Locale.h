// The user's regional settings: separators, date and time forms, month and day names.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qv {

// Regional settings as the runtime's formatting routines use them. All texts are 8-bit ANSI
// (Windows-1250). Date and time forms use the runtime's picture letters (d, m, y, h, n, s, ...).
struct FormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string ShortDateFormat = "m/d/yyyy";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "h:nn ampm";
    std::string LongTimeFormat = "h:nn:ss ampm";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string CurrencyString = "$";
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int CurrencyFormat = 0;
    // The runtime's 16 negative currency forms; 1 is "-$1", 8 is "-1 $".
    int NegCurrFormat = 1;
    int CurrencyDecimals = 2;
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    // Sunday first.
    std::array<std::string, 7> ShortDayNames;
    std::array<std::string, 7> LongDayNames;
    // BCP 47 name of the locale whose collation orders text ("cs-CZ", "en-US").
    std::string CollationLocale = "en-US";
};

// The settings in force: the system's (read through QLocale::system() on first use) unless a
// test has set others.
const FormatSettings& CurrentFormatSettings();
// Replaces the settings in force (tests, or a program option).
void SetFormatSettings(const FormatSettings& settings);
// Goes back to the system's settings.
void ResetFormatSettings();

// The settings of the system locale.
FormatSettings SystemFormatSettings();
// The settings of a named locale ("cs_CZ", "en-US"), as the system would give them.
FormatSettings LocaleFormatSettings(std::string_view localeName);
// Fixed settings of two well-known locales, for tests and defaults.
FormatSettings CzechFormatSettings();     // ',' decimal, no-break space thousands, d.m.yyyy, h:nn:ss
FormatSettings EnglishUSFormatSettings(); // '.' decimal, ',' thousands, m/d/yyyy, h:nn:ss ampm

// The system's Middle-East flag: true when the locale in force (its CollationLocale) is one of
// a right-to-left language (Arabic, Hebrew, Farsi, Urdu and the like).
bool IsMiddleEastLocale();

// Sets the settings for the lifetime of the object and restores the previous ones after.
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const FormatSettings& settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    FormatSettings m_saved;
};

}
