// The language runtime's helpers: formatting and parsing of numbers and dates, rounding,
// OLE dates, ANSI text case and comparison, and the string list.
#pragma once

#include "platform/Locale.h"
#include "platform/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The runtime's class name of a failure: ClassName() of an ERuntimeError, "Exception" for
// any other exception.
const char* RuntimeClassName(const std::exception& error);

// ---- Formatting -------------------------------------------------------------------------

// Formats `format` by the runtime's directives: "%" [index ":"] ["-"] [width] ["." precision]
// type, with width and precision also "*" (taken from the arguments), types d u e f g n m p s x
// (either case) and "%%" for one percent sign. Integer kinds are integers; single, double,
// currency and date floating values; strings texts. Other kinds fit no directive.
// A directive that does not match its argument, or an argument missing, raises EConvertError
// "Format '%s' invalid or incompatible with argument". The format is never handed to printf.
std::string Format(std::string_view format, std::span<const Variant> args);
std::string Format(std::string_view format, std::initializer_list<Variant> args);

// General floating format: the shortest text that gives back the value to 15 significant
// digits, fixed notation when the decimal exponent lies in -4..14 (else "1E-5", "1,5E20"), the
// locale's decimal separator. "NAN", "INF" and "-INF" for the specials.
std::string FloatToStr(double value);
// The same with an explicit decimal separator.
std::string FloatToStr(double value, char decimalSeparator);

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };
// FloatToStrF: General (precision significant digits), Exponent ("1.23450E+003"; digits is the
// minimum exponent digit count), Fixed and Number (digits after the point; Number with
// thousands separators), Currency (the locale's currency forms, digits decimals).
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits);

// FormatFloat pictures: "0" digit or zero, "#" digit if any, "." the decimal separator, ","
// thousands separators, "E+"/"E-"/"e+"/"e-" with 0s an exponent, quoted text copied, and up to
// three sections ";" for positive, negative and zero values.
std::string FormatFloat(std::string_view picture, double value);

// Str(v, w, d): fixed with `decimals` digits and '.' right-aligned in `width`; decimals < 0
// gives the scientific form " 1.50000000000000E+0000".
std::string Str(double value, int width, int decimals);
std::string Str(std::int64_t value, int width);

// ---- Parsing ---------------------------------------------------------------------------

// Reads a number: optional blanks, sign, digits with the locale's decimal separator or '.',
// exponent, trailing blanks. False (value untouched) for anything else.
bool TryStrToFloat(std::string_view text, double& value);
// The same; raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);

// Decimal integer after optional leading blanks and sign, or hexadecimal after "$" or "0x";
// trailing characters make it fail.
// StrToInt raises EConvertError "'%s' is not a valid integer value"; 32-bit range.
bool TryStrToInt(std::string_view text, std::int32_t& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

std::string IntToStr(std::int64_t value);
// Upper-case hexadecimal, at least `digits` digits ("00FF").
std::string IntToHex(std::uint64_t value, int digits);

// ---- Rounding -----------------------------------------------------------------------------

// Rounds to the nearest integer, halves to even (2.5 → 2, 3.5 → 4, -2.5 → -2).
// EInvalidOp "Invalid floating point operation" when the value is beyond 64 bits or not a number.
std::int64_t Round(double value);
// Drops the fraction towards zero; EInvalidOp as Round.
std::int64_t Trunc(double value);
// a * b / c with a 64-bit intermediate, rounded halves away from zero; -1 when c is 0 or the
// result does not fit 32 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// ---- Dates ------------------------------------------------------------------------------

// OLE dates: days since 30 December 1899, the fraction being the time of day (for dates
// before that day the fraction still counts forward from midnight).
// EncodeDate raises EConvertError "Invalid argument to date encode"; EncodeTime
// "Invalid argument to time encode".
bool TryEncodeDate(int year, int month, int day, double& date);
double EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& time);
double EncodeTime(int hour, int minute, int second, int millisecond);
void DecodeDate(double date, int& year, int& month, int& day);
void DecodeTime(double date, int& hour, int& minute, int& second, int& millisecond);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(double date);
bool IsLeapYear(int year);
// Days of month 1..12; 0 for any other month.
int DaysInMonth(int year, int month);

// FormatDateTime pictures (d dd ddd dddd ddddd dddddd, m mm mmm mmmm, yy yyyy, h hh, n nn,
// s ss, z zzz, am/pm a/p ampm, c t tt, "/" and ":" as the locale's separators, quoted text).
// "m" right after an hour means minutes. An empty picture is "c".
std::string FormatDateTime(std::string_view picture, double dateTime);
// Short date form.
std::string DateToStr(double date);
// Long time form.
std::string TimeToStr(double time);
// Short date, and the long time when not exactly midnight.
std::string DateTimeToStr(double dateTime);

// Date in the order of the short date form (day, month, year as its letters say), separated by
// the date separator or '.', '/', '-'; two-digit years 00..49 are 2000..2049, 50..99 are
// 1950..1999; with only two numbers the year is the current year.
bool TryStrToDate(std::string_view text, double& date);
// "h:m[:s[.z]]" with an optional AM/PM.
bool TryStrToTime(std::string_view text, double& time);
// A date, optionally followed by a blank and a time.
bool TryStrToDateTime(std::string_view text, double& dateTime);
// Raise EConvertError "'%s' is not a valid date" / "... time" / "... date and time".
double StrToDate(std::string_view text);
double StrToTime(std::string_view text);
double StrToDateTime(std::string_view text);

// ---- Text -----------------------------------------------------------------------------------

// Removes leading and trailing blanks and control characters (bytes up to 32).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// ASCII-only case change (the runtime's UpperCase / LowerCase).
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// ASCII case-insensitive comparison: < 0, 0, > 0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case change of 8-bit ANSI text (Windows-1250), accented letters included.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Comparison of ANSI text by the locale's collation: < 0, 0, > 0 (AnsiCompareText ignores case).
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// The value shown through an edit mask (mask;saveLiterals;blank): slots L l A a C c 0 9 #
// take the value's characters, other characters (and any after a backslash) are literals, ":" and "/" the
// locale's separators, "_" a blank, ">" "<" "<>" change the case of what follows, "!" puts a
// short value in the last slots. With saveLiterals "0" the value holds only the typed
// characters, otherwise it holds the literals at their places too. Empty slots show blanks.
std::string FormatMaskText(std::string_view editMask, std::string_view value);

// "ab""c" for ab"c when quote is '"'.
std::string QuotedStr(std::string_view text, char quote = '\'');

// ---- String list ---------------------------------------------------------------------------

enum class Duplicates { Ignore, Accept, Error };

// A list of 8-bit strings, optionally sorted, with the runtime's Text, CommaText and
// Name=Value conventions. Comparison is case-insensitive (ANSI) unless CaseSensitive is set.
class TStringList {
public:
    TStringList() = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    // "List index out of bounds (%d)" (EStringListError) for an index outside the list.
    const std::string& operator[](int index) const { return Get(index); }
    const std::string& Get(int index) const;
    void Put(int index, std::string value);

    // Appends (or, when sorted, inserts in order) and returns the index; with Duplicates::Ignore
    // an existing equal string gives its index, with Duplicates::Error it raises
    // "String list does not allow duplicates".
    int Add(std::string value);
    void Insert(int index, std::string value);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    // Index of the string, -1 when absent.
    int IndexOf(std::string_view value) const;
    // Binary search of a sorted list: true and the index when found, else false and the index
    // where it would be inserted. On an unsorted list a linear search.
    bool Find(std::string_view value, int& index) const;
    void Sort();
    void AddStrings(const TStringList& other);
    void Assign(const TStringList& other);
    // Compares the lines only.
    bool operator==(const TStringList& other) const { return m_items == other.m_items; }

    // Each line has an object slot (nullptr when none), which the list does not own.
    int AddObject(std::string value, void* object);
    void InsertObject(int index, std::string value, void* object);
    void* Objects(int index) const;
    void SetObjects(int index, void* object);
    // Index of the first line whose object is `object`, -1 when none.
    int IndexOfObject(const void* object) const;

    // Replaces the lines by those of a file (CR LF, LF or CR breaks). The file name is a native
    // path. EFOpenError "Cannot open file "%s". %s" with the name and the system's reason; the
    // lines stay as they were when the file cannot be read.
    void LoadFromFile(const std::string& fileName);
    // Writes Text() to a file, through a temporary file that replaces the old one only when
    // complete. EFCreateError "Cannot create file "%s". %s".
    void SaveToFile(const std::string& fileName) const;

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    qv::Duplicates DuplicatesMode() const { return m_duplicates; }
    void SetDuplicates(qv::Duplicates mode) { m_duplicates = mode; }

    // Lines joined by CR LF, each one (the last too) followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a last line without a break still counts; "" gives no lines.
    void SetText(std::string_view text);
    // Comma-separated; an item with a blank, comma, quote or control character is written in
    // double quotes with inner quotes doubled; a list of one empty line gives "".
    std::string CommaText() const;
    // Splits at commas and blanks outside quotes; quoted items keep their blanks and commas.
    void SetCommaText(std::string_view text);
    std::string DelimitedText(char delimiter, char quote) const;
    void SetDelimitedText(std::string_view text, char delimiter, char quote);

    // The part before the first '=' of line `index` ("" when the line has none).
    std::string Names(int index) const;
    // The part after the first '=' of the line whose name matches (case-insensitive); "" when
    // no line has that name.
    std::string Values(std::string_view name) const;
    // Replaces the value of the line with that name, appends "name=value" when there is none,
    // and deletes the line when `value` is empty.
    void SetValues(std::string_view name, std::string_view value);
    std::string ValueFromIndex(int index) const;
    // Index of the line whose name matches, -1 when none.
    int IndexOfName(std::string_view name) const;

    std::vector<std::string>::const_iterator begin() const { return m_items.begin(); }
    std::vector<std::string>::const_iterator end() const { return m_items.end(); }

private:
    int CompareStrings(std::string_view a, std::string_view b) const;
    void CheckIndex(int index) const;

    void InsertAt(int index, std::string value, void* object);

    std::vector<std::string> m_items;
    std::vector<void*> m_objects; // parallel to m_items
    bool m_sorted = false;
    bool m_caseSensitive = false;
    qv::Duplicates m_duplicates = qv::Duplicates::Ignore;
};

QV_RUNTIME_ERROR_CLASS(EStringListError, ERuntimeError)
QV_RUNTIME_ERROR_CLASS(EFOpenError, ERuntimeError)
QV_RUNTIME_ERROR_CLASS(EFCreateError, ERuntimeError)
// "Invalid class typecast": an object is not of the class a checked cast asks for.
QV_RUNTIME_ERROR_CLASS(EInvalidCast, ERuntimeError)
// A component's invariant does not hold; the message names the rejected value.
QV_RUNTIME_ERROR_CLASS(EAssertionFailed, ERuntimeError)

}
