// Fuzz target for the runtime's readers of text: numbers, dates and times, string lists, the
// format directives and pictures, edit masks and the variant's text conversions. The first
// byte picks the locale (US or Czech forms); the rest is the text, which is also split at its
// first zero byte where a reader takes two texts. Whatever reads must agree with its twin
// (TryStrToX with StrToX) and with what the matching writer writes.
#include "platform/Locale.h"
#include "platform/Rtl.h"
#include "platform/Variant.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// NaN never equals itself, so two NaN results are matched explicitly; otherwise a text that both
// readers take as NaN would count as a disagreement.
bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Each width is read twice, by the reader that returns a flag and by the one that throws, and both
// must accept or both refuse. An accepted value is then written and read again.
void Integers(std::string_view text)
{
    std::int32_t value = 0;
    const bool ok = qv::TryStrToInt(text, value);
    try {
        // Getting past the call without an exception means the text was accepted, so a false flag
        // traps even if the numbers happen to match.
        if (qv::StrToInt(text) != value || !ok)
            __builtin_trap();
    } catch (const qv::EConvertError&) {
        if (ok)
            __builtin_trap();
    }
    if (ok) {
        std::int32_t again = 0;
        if (!qv::TryStrToInt(qv::IntToStr(value), again) || again != value)
            __builtin_trap();
    }
    // A text that really reads as -7 causes no confusion, since the expected result is picked by
    // the flag and not by the value.
    if (qv::StrToIntDef(text, -7) != (ok ? value : -7))
        __builtin_trap();

    std::int64_t wide = 0;
    const bool wideOk = qv::TryStrToInt64(text, wide);
    try {
        if (qv::StrToInt64(text) != wide || !wideOk)
            __builtin_trap();
    } catch (const qv::EConvertError&) {
        if (wideOk)
            __builtin_trap();
    }
    // What reads in 32 bits reads in 64 with the same low half (hexadecimal fills the width:
    // $FFFFFFFF is -1 in 32 bits and 4294967295 in 64).
    if (ok && (!wideOk || static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)) != value))
        __builtin_trap();
    if (wideOk) {
        std::int64_t again = 0;
        if (!qv::TryStrToInt64(qv::IntToStr(wide), again) || again != wide)
            __builtin_trap();
    }
}

void Floats(std::string_view text)
{
    double value = 0;
    const bool ok = qv::TryStrToFloat(text, value);
    try {
        if (!SameDouble(qv::StrToFloat(text), value) || !ok)
            __builtin_trap();
    } catch (const qv::EConvertError&) {
        if (ok)
            __builtin_trap();
    }
    // Infinities and NaN skip the round trip, because the difference below would be NaN or
    // infinite and prove nothing.
    if (ok && std::isfinite(value)) {
        // The general form of the value reads back as a number.
        double again = 0;
        // The tolerance is relative: 1000 may come back off by 1e-11, while 0 must come back as
        // exactly 0.
        if (!qv::TryStrToFloat(qv::FloatToStr(value), again) || std::fabs(again - value) > std::fabs(value) * 1e-14)
            __builtin_trap();
        // The results of these three forms are dropped; the calls only have to finish for any
        // finite value.
        qv::FloatToStrF(value, qv::FloatFormat::Number, 15, 4);
        qv::FloatToStrF(value, qv::FloatFormat::Currency, 15, 2);
        qv::FloatToStrF(value, qv::FloatFormat::Exponent, 15, 3);
    }
}

// What the short date and long time forms write reads back as the same day and second.
void DateWriters(double value)
{
    // The upper bound is the start of the last day, so 2958465 is checked but 2958465.5 is not.
    if (value < -657434 || value > 2958465)
        return; // years 100 to 9999
    // The time of day is the distance from the whole part, also before day zero: -1.25 is day -1
    // with fraction 0.25, or 06:00.
    const double fraction = std::fabs(value - std::trunc(value));
    if (fraction > 0.999)
        return; // the last moments of a day may round up to the next one
    double day = 0;
    if (!qv::TryStrToDate(qv::DateToStr(value), day) || day != std::trunc(value))
        __builtin_trap();
    double time = 0;
    // The time read back may differ by up to one second, 1/86400 of a day, so losing the part
    // below a second is accepted.
    if (!qv::TryStrToTime(qv::TimeToStr(value), time) || std::fabs(time - fraction) > 1.0 / 86400)
        __builtin_trap();
}

// Takes the two readers as callables, so one body checks the date, time and combined pairs. An
// accepted value must also decode into fields within their ranges before it goes to DateWriters.
template <class Try, class Raise>
void DateReader(std::string_view text, Try tryRead, Raise raise)
{
    double value = 0;
    const bool ok = tryRead(text, value);
    try {
        if (!SameDouble(raise(text), value) || !ok)
            __builtin_trap();
    } catch (const qv::EConvertError&) {
        if (ok)
            __builtin_trap();
    }
    if (ok) {
        if (!std::isfinite(value))
            __builtin_trap();
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
        qv::DecodeDate(value, year, month, day);
        qv::DecodeTime(value, hour, minute, second, millisecond);
        if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
            || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
            __builtin_trap();
        qv::DateTimeToStr(value);
        DateWriters(value);
    }
}

// All three pairs get the same text, so a text meant for one form also tests how the others refuse
// it.
void Dates(std::string_view text)
{
    DateReader(text, [](std::string_view t, double& v) { return qv::TryStrToDate(t, v); },
        [](std::string_view t) { return qv::StrToDate(t); });
    DateReader(text, [](std::string_view t, double& v) { return qv::TryStrToTime(t, v); },
        [](std::string_view t) { return qv::StrToTime(t); });
    DateReader(text, [](std::string_view t, double& v) { return qv::TryStrToDateTime(t, v); },
        [](std::string_view t) { return qv::StrToDateTime(t); });
}

void StringLists(std::string_view text, std::string_view other)
{
    qv::TStringList lines;
    // The lists are compared, not the texts, since the input need not be in the form that Text()
    // writes.
    lines.SetText(text);
    qv::TStringList again;
    again.SetText(lines.Text());
    if (!(again == lines))
        __builtin_trap();

    qv::TStringList items;
    items.SetCommaText(text);
    // The list filled above is used again, so entries left over from the earlier SetText would
    // show up as a difference.
    again.SetCommaText(items.CommaText());
    if (!(again == items))
        __builtin_trap();

    // The first two bytes of the second text serve as the special characters. They may even be
    // equal, so no round trip is demanded.
    if (other.size() >= 2) {
        qv::TStringList delimited;
        delimited.SetDelimitedText(text, other[0], other[1]);
        delimited.DelimitedText(other[0], other[1]);
    }

    // Name=value lookups and the sorted search over whatever lines came in.
    for (int i = 0; i < lines.Count() && i < 64; ++i) {
        const std::string name = lines.Names(i);
        lines.Values(name);
        lines.IndexOfName(name);
        lines.ValueFromIndex(i);
    }
    if (items.Count() <= 256) {
        // Sorting comes after the comparison with the other list because it may change the order.
        // With duplicates Find may stop at any equal entry, so only its success is checked, not
        // the index.
        items.SetSorted(true);
        for (const std::string& item : items) {
            int index = -1;
            if (!items.Find(item, index))
                __builtin_trap();
        }
    }
}

void Pictures(std::string_view text, std::string_view other)
{
    // The mix of whole, fractional, text and over-32-bit arguments lets a directive meet a value
    // of the wrong kind. Format may refuse with EConvertError; the calls after it are outside the
    // try and must not throw.
    static const qv::Variant args[] = { qv::Variant(42), qv::Variant(-1.5), qv::Variant("abc"),
        qv::Variant(static_cast<long long>(1) << 40), qv::Variant(7) };
    try {
        qv::Format(text, args);
    } catch (const qv::EConvertError&) {
    }
    // A positive, a negative and a zero value reach each of the sections a number picture can
    // have.
    qv::FormatFloat(text, 1234.5678);
    qv::FormatFloat(text, -0.25);
    qv::FormatFloat(text, 0);
    qv::FormatDateTime(text, 45000.75);
    // This value lies below -657434, the lower limit used in DateWriters, so the picture is also
    // tried on a date before year 100.
    qv::FormatDateTime(text, -700000.5);
    qv::FormatMaskText(text, other);
}

void Variants(std::string_view text, std::uint8_t switches)
{
    static const qv::VarTypeCode kinds[] = { qv::varSmallint, qv::varInteger, qv::varSingle, qv::varDouble,
        qv::varCurrency, qv::varDate, qv::varBoolean, qv::varShortInt, qv::varByte, qv::varWord, qv::varLongWord,
        qv::varInt64, qv::varUInt64, qv::varOleStr, qv::varString };
    std::u16string wideText;
    // Bytes pair up low byte first and an odd last byte is dropped: 41 00 42 gives the single unit
    // U+0041. Surrogates may stay unpaired.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        wideText += static_cast<char16_t>(static_cast<unsigned char>(text[i]) | (static_cast<unsigned char>(text[i + 1]) << 8));
    const qv::Variant values[] = { qv::Variant(text), qv::Variant(wideText) };
    for (const qv::Variant& value : values) {
        // Each conversion gets its own try, so one refusal does not skip those after it.
        const auto guarded = [](auto convert) {
            try {
                convert();
            } catch (const qv::ERuntimeError&) {
                // Cast, overflow and conversion failures are the documented answers.
            }
        };
        guarded([&] { value.AsInteger(); });
        guarded([&] { value.AsInt64(); });
        guarded([&] { value.AsUInt64(); });
        guarded([&] { value.AsDouble(); });
        guarded([&] { value.AsCurrencyScaled(); });
        guarded([&] { value.AsDate(); });
        guarded([&] { value.AsBoolean(); });
        // The remainder keeps the index inside the table: a first input byte of 41 arrives here as
        // 20, and 20 % 15 = 5 picks varDate.
        guarded([&] { value.ChangeType(kinds[switches % (sizeof kinds / sizeof kinds[0])]); });
        guarded([&] { qv::Variant::Compare(value, qv::Variant(5)); });
        guarded([&] { qv::Variant::Compare(value, qv::Variant(2.5)); });
        guarded([&] { (void)(value + qv::Variant(1)); });
        guarded([&] { (void)(value * qv::Variant(2.0)); });
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t switches = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t zero = input.find('\0');
    // Without a zero byte the first text is the whole input and the second is empty. Only the
    // first zero splits, so later ones stay in the second text.
    const std::string_view first = input.substr(0, zero);
    const std::string_view second = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);

    static const qv::FormatSettings czech = qv::CzechFormatSettings();
    static const qv::FormatSettings english = qv::EnglishUSFormatSettings();
    // The locale must be set before the checks and stay in scope through them, since they read and
    // write without being given settings.
    const qv::ScopedFormatSettings locale(switches & 1 ? czech : english);
    Integers(input);
    Floats(input);
    Dates(input);
    StringLists(first, second);
    Pictures(first, second);
    // The lowest bit already chose the locale, so it is shifted out and the type varies
    // independently of it.
    Variants(input, static_cast<std::uint8_t>(switches >> 1));
    return 0;
}
