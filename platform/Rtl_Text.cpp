// Text helpers of the runtime: trimming, ASCII and ANSI case, comparison, quoting, and the
// runtime class names of failures.
#include "platform/Rtl.h"

#include "platform/CodePage.h"

#include <QChar>
#include <QCollator>
#include <QLocale>
#include <QString>

#include <array>
#include <mutex>

namespace qv {

// Works on byte strings at two levels. The plain functions look at byte values alone and fold only
// ASCII letters, so no locale affects them. The Ansi functions follow the current settings: the
// case functions map each byte through tables that TablesFor builds for the ANSI code page, and
// the comparisons turn both texts into UTF-16 and ask a Qt collator. Tables and collators are
// static and are rebuilt when a call finds another code page or collation locale. RuntimeClassName
// stands apart and turns a caught exception into a class name.
const char* RuntimeClassName(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null instead of throwing, so any other standard
    // exception falls through to the general name.
    if (const auto* runtime = dynamic_cast<const ERuntimeError*>(&error))
        return runtime->ClassName();
    return "Exception";
}

// Strips every byte up to and including the space, so tabs, line ends and zero bytes go too. The
// second loop stops at begin, which makes an all-blank text come out empty.
std::string Trim(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would be trimmed as blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string TrimLeft(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    return std::string(text.substr(begin));
}

std::string TrimRight(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(0, end));
}

// Bytes from 0x80 up pass unchanged; AnsiUpperCase is the one that maps accented letters.
std::string UpperCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string LowerCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Folds to upper case before comparing, which decides where the signs between "Z" and "a" sort:
// "_" (0x5F) comes after "b", folded to 0x42. When one text is the start of the other, the shorter
// comes first.
int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

namespace {

// Case tables of one ANSI code page, built once from the Unicode case of each byte's character.
struct CaseTables {
    unsigned codePage = 0;
    std::array<unsigned char, 256> upper {};
    std::array<unsigned char, 256> lower {};
};

// Keeps the tables of one code page at a time. A byte maps to itself unless its character and the
// cased form both exist as single units in that code page.
const CaseTables& TablesFor(unsigned codePage)
{
    static std::mutex mutex;
    static CaseTables tables;
    std::lock_guard lock(mutex);
    if (tables.codePage != codePage) {
        for (int b = 0; b < 256; ++b) {
            tables.upper[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
            tables.lower[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
            const char byte = static_cast<char>(b);
            const std::u16string wide = CodePageToUtf16(std::string_view(&byte, 1), codePage);
            // A byte that is no character on its own, such as the lead byte of a pair, keeps the
            // identity mapping set above.
            if (wide.size() != 1 || (b >= 0x80 && wide[0] == u'?'))
                continue;
            const QChar c(wide[0]);
            const std::u16string up(1, static_cast<char16_t>(c.toUpper().unicode()));
            const std::u16string low(1, static_cast<char16_t>(c.toLower().unicode()));
            const std::string upAnsi = Utf16ToCodePage(up, codePage);
            const std::string lowAnsi = Utf16ToCodePage(low, codePage);
            // A "?" that did not come from a real "?" means the code page lacks the cased
            // character, so the byte stays as it was.
            if (upAnsi.size() == 1 && (upAnsi[0] != '?' || up[0] == u'?'))
                tables.upper[static_cast<std::size_t>(b)] = static_cast<unsigned char>(upAnsi[0]);
            if (lowAnsi.size() == 1 && (lowAnsi[0] != '?' || low[0] == u'?'))
                tables.lower[static_cast<std::size_t>(b)] = static_cast<unsigned char>(lowAnsi[0]);
        }
        tables.codePage = codePage;
    }
    return tables;
}

// The explicit length keeps embedded zero characters, and QString copies the data, so the local
// buffer may go.
QString AnsiToQString(std::string_view text)
{
    const std::u16string wide = CodePageToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

// Returns exactly -1, 0 or 1. With caseSensitive set, 0 means that the bytes are equal too;
// without it, texts the collation counts equal give 0.
int CollatorCompare(std::string_view a, std::string_view b, bool caseSensitive)
{
    static std::mutex mutex;
    static std::string localeName;
    static QCollator sensitive, insensitive;
    const QString qa = AnsiToQString(a), qb = AnsiToQString(b);
    std::lock_guard lock(mutex);
    const std::string& wanted = CurrentFormatSettings().CollationLocale;
    if (wanted != localeName) {
        const QLocale locale(QString::fromStdString(wanted));
        sensitive = QCollator(locale);
        sensitive.setCaseSensitivity(Qt::CaseSensitive);
        insensitive = QCollator(locale);
        insensitive.setCaseSensitivity(Qt::CaseInsensitive);
        localeName = wanted;
    }
    const int c = (caseSensitive ? sensitive : insensitive).compare(qa, qb);
    if (c != 0 || !caseSensitive)
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    // Texts the collation counts equal but that differ still need an order of their own.
    return a < b ? -1 : a > b ? 1 : 0;
}

}

std::string AnsiUpperCase(std::string_view text)
{
    const CaseTables& tables = TablesFor(AnsiCodePage());
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(tables.upper[static_cast<unsigned char>(c)]);
    return result;
}

std::string AnsiLowerCase(std::string_view text)
{
    const CaseTables& tables = TablesFor(AnsiCodePage());
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(tables.lower[static_cast<unsigned char>(c)]);
    return result;
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
    // Identical bytes need no conversion, lock or collator.
    if (a == b)
        return 0;
    return CollatorCompare(a, b, true);
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    if (a == b)
        return 0;
    return CollatorCompare(a, b, false);
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    return AnsiCompareText(a, b) == 0;
}

// Doubles each quote inside the text: it's with an apostrophe as quote becomes 'it''s'. An empty
// text gives just the two quotes.
std::string QuotedStr(std::string_view text, char quote)
{
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

}
