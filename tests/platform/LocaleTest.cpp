/*
 * Checks how format settings are derived from a locale name and how the runtime's number, date and
 * text functions follow whichever settings are current. ScopedFormatSettings installs a set for
 * the length of a block and puts the earlier one back at its end, so expectations hold only while
 * the object lives. One test sends dates through every locale Qt offers, writing and reading them
 * under the same settings.
 */
#include "platform/Locale.h"

#include "platform/Rtl.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace qv;

TEST(Locale, SettingsFollowTheLocale)
{
    struct Case {
        const char* locale;
        char decimal;
        const char* shortDate;
        const char* longTime;
        char dateSeparator;
        const char* january;
    } cases[] = {
        { "cs_CZ", ',', "dd.mm.yyyy", "h:nn:ss", '.', "leden" },
        { "en_US", '.', "m/d/yyyy", "h:nn:ss ampm", '/', "January" },
        { "de_DE", ',', "dd.mm.yyyy", "hh:nn:ss", '.', "Januar" },
        // Names and text in a short date form are written as numbers, which StrToDate reads.
        { "C", '.', "d/m/yyyy", "hh:nn:ss", '/', "January" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const FormatSettings s = LocaleFormatSettings(c.locale);
        EXPECT_EQ(s.DecimalSeparator, c.decimal);
        EXPECT_EQ(s.ShortDateFormat, c.shortDate);
        EXPECT_EQ(s.LongTimeFormat, c.longTime);
        EXPECT_EQ(s.DateSeparator, c.dateSeparator);
        EXPECT_EQ(s.LongMonthNames[0], c.january);
    }
    // The Czech settings, used the way the runtime uses them.
    ScopedFormatSettings czech(LocaleFormatSettings("cs_CZ"));
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05.03.2024");
    // Upper-casing has to know the code page: \xE8 becomes \xC8, which plain ASCII rules would
    // leave alone.
    EXPECT_EQ(AnsiUpperCase("\xE8" "aj"), "\xC8" "AJ"); // čaj
}

TEST(Locale, TestsSetAndRestoreTheSettings)
{
    // Gives the block below a known state to return to, whatever the machine's own locale is.
    SetFormatSettings(EnglishUSFormatSettings());
    {
        ScopedFormatSettings czech(CzechFormatSettings());
        EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, ',');
        EXPECT_EQ(FloatToStr(0.5), "0,5");
        // Month names count from 0, so index 2 is March.
        EXPECT_EQ(CurrentFormatSettings().LongMonthNames[2], "b\xF8" "ezen"); // březen in Windows-1250
    }
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, '.');
    EXPECT_EQ(FloatToStr(0.5), "0.5");
    // Drops the settings installed at the start, so that they do not stay in force for tests that
    // run later in this process.
    ResetFormatSettings();
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, SystemFormatSettings().DecimalSeparator);
}

TEST(Locale, SystemSettingsAreComplete)
{
    const FormatSettings s = SystemFormatSettings();
    EXPECT_FALSE(s.ShortDateFormat.empty());
    EXPECT_FALSE(s.LongTimeFormat.empty());
    for (const std::string& name : s.LongMonthNames)
        EXPECT_FALSE(name.empty());
    for (const std::string& name : s.LongDayNames)
        EXPECT_FALSE(name.empty());
    // With equal separators a grouped number could not be told from a decimal one.
    EXPECT_NE(s.DecimalSeparator, s.ThousandSeparator);
}

TEST(Locale, EveryLocaleReadsBackTheDatesItWrites)
{
    // Day and month differ, so that an order read wrong shows; a year outside 1950 to 2049 needs
    // all its digits.
    const double dates[] = {EncodeDate(2024, 1, 5), EncodeDate(1931, 12, 31)};
    QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    locales.prepend(QLocale::c());
    for (const QLocale& locale : locales) {
        // C is not a language tag, so it is passed by its own name instead of through bcp47Name.
        const std::string name = (locale.language() == QLocale::C ? QStringLiteral("C") : locale.bcp47Name()).toStdString();
        SCOPED_TRACE(name);
        ScopedFormatSettings use(LocaleFormatSettings(name));
        for (const double date : dates) {
            const std::string text = DateToStr(date);
            double read = 0;
            // With day and month swapped, 5 January would read as 1 May; with its year cut to two
            // digits, 1931 would read as 2031. The format is printed because it usually explains a
            // failure.
            EXPECT_TRUE(TryStrToDate(text, read)) << text << " (" << CurrentFormatSettings().ShortDateFormat << ")";
            EXPECT_EQ(read, date) << text;
        }
    }
}

TEST(Locale, MiddleEastFlagFollowsTheLocalesLanguage)
{
    const std::pair<const char*, bool> cases[] = {
        {"he-IL", true}, {"ar-SA", true}, {"fa_IR", true}, {"cs-CZ", false}, {"en-US", false}, {"fr", false},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        qv::FormatSettings settings = qv::EnglishUSFormatSettings();
        // Only this field differs between the rows, so the answer must come from it and not from
        // the English date or number formats. Both he-IL and fa_IR spellings are accepted.
        settings.CollationLocale = name;
        qv::ScopedFormatSettings use(settings);
        EXPECT_EQ(qv::IsMiddleEastLocale(), expected);
    }
}
