// The runtime's Format: directives with argument index, alignment, width, precision and type.
#include "platform/Rtl.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Expands a format string against a list of Variants, raising EConvertError when a directive is
// malformed or does not suit its argument. Run copies plain text and hands each directive to
// Directive, which reads index, alignment, width, precision and type in that order, then converts
// and pads the value. A cursor into the arguments is shared by values, "*" numbers and explicit
// indexes, so the order in which the parts are read decides which argument each one gets. The
// kinds below sort variant types into groups that the directives accept or refuse.
enum class ArgKind { Integer, Int64, Float, Text, Other };

// Types outside these lists become Other, which no directive accepts.
ArgKind KindOf(const Variant& v)
{
    switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
        return ArgKind::Integer;
    case varInt64: case varUInt64:
        return ArgKind::Int64;
    case varSingle: case varDouble: case varCurrency: case varDate:
        return ArgKind::Float;
    case varString: case varOleStr:
        return ArgKind::Text;
    default:
        return ArgKind::Other;
    }
}

// Holds views of the caller's format and arguments, so both must outlive it. The argument cursor
// is not reset, so an object serves for one Run.
class Formatter {
public:
    Formatter(std::string_view format, std::span<const Variant> args)
        : m_format(format)
        , m_args(args)
    {
    }

    std::string Run()
    {
        std::string out;
        std::size_t i = 0;
        while (i < m_format.size()) {
            const std::size_t percent = m_format.find('%', i);
            if (percent == std::string_view::npos) {
                out += m_format.substr(i);
                break;
            }
            out += m_format.substr(i, percent - i);
            i = percent + 1;
            // A lone "%" at the end is an error, not text.
            if (i >= m_format.size())
                Fail();
            if (m_format[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Directive advances i past everything it read.
            out += Directive(i);
        }
        return out;
    }

private:
    [[noreturn]] void Fail() const
    {
        throw EConvertError("Format '" + std::string(m_format) + "' invalid or incompatible with argument");
    }

    const Variant& NextArg()
    {
        // Also catches an explicit index beyond the arguments, since that is stored in m_next
        // unchecked.
        if (m_next >= m_args.size())
            Fail();
        return m_args[m_next++];
    }

    // A number or "*" (taken from the arguments); -1 when absent.
    int Number(std::size_t& i)
    {
        if (i < m_format.size() && m_format[i] == '*') {
            ++i;
            const Variant& v = NextArg();
            // A "*" needs a 32-bit or smaller integer argument. A negative value then acts like an
            // absent number.
            if (KindOf(v) != ArgKind::Integer)
                Fail();
            return v.AsInteger();
        }
        if (i >= m_format.size() || m_format[i] < '0' || m_format[i] > '9')
            return -1;
        long long n = 0;
        while (i < m_format.size() && m_format[i] >= '0' && m_format[i] <= '9') {
            n = n * 10 + (m_format[i++] - '0');
            if (n > 100000)
                Fail(); // no directive may ask for an unbounded amount of text
        }
        return static_cast<int>(n);
    }

    std::string Directive(std::size_t& i)
    {
        // Optional "index:".
        const std::size_t start = i;
        // Number may consume an argument for "*", so the cursor is saved to be restored if no ":"
        // follows. Without that "%*d" would take two arguments for its width.
        const std::size_t nextBefore = m_next;
        int index = Number(i);
        if (i < m_format.size() && m_format[i] == ':') {
            if (index < 0)
                index = 0;
            // Later directives go on from here: after "%1:s" a plain "%s" takes argument 2. A ":"
            // without a number means index 0.
            m_next = static_cast<std::size_t>(index);
            ++i;
        } else {
            // Not an index: read the same characters again as the width.
            i = start;
            m_next = nextBefore;
        }
        bool left = false;
        if (i < m_format.size() && m_format[i] == '-') {
            left = true;
            ++i;
        }
        int width = Number(i);
        // Number limits written digits itself, but a width from "*" arrives unchecked.
        if (width > 100000)
            Fail();
        // -1 means no precision was given, which differs from "%.f", where the empty number counts
        // as 0.
        int precision = -1;
        if (i < m_format.size() && m_format[i] == '.') {
            ++i;
            precision = Number(i);
            if (precision < 0)
                precision = 0;
        }
        if (i >= m_format.size())
            Fail();
        // Setting this bit makes type letters case-insensitive.
        const char type = static_cast<char>(m_format[i++] | 0x20);
        // The value comes after any "*" arguments: "%*.*f" takes width, precision, then the
        // number.
        const Variant& arg = NextArg();
        const ArgKind kind = KindOf(arg);
        const FormatSettings& fs = CurrentFormatSettings();
        std::string text;
        switch (type) {
        case 'd': case 'u': case 'x': {
            if (kind != ArgKind::Integer && kind != ArgKind::Int64)
                Fail();
            std::int64_t value = arg.VarType() == varUInt64 ? static_cast<std::int64_t>(arg.AsUInt64()) : arg.AsInt64();
            std::string digits;
            bool negative = false;
            if (type == 'x') {
                // Small integers are cut to 32 bits, so -1 becomes 0xFFFFFFFF instead of sixteen
                // digits. The "u" case does the same and gives 4294967295.
                const std::uint64_t bits = kind == ArgKind::Integer ? static_cast<std::uint32_t>(value) : static_cast<std::uint64_t>(value);
                digits = IntToHex(bits, 0);
            } else if (type == 'u') {
                digits = std::to_string(kind == ArgKind::Integer ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(value))
                                                                  : static_cast<std::uint64_t>(value));
            } else if (arg.VarType() == varUInt64) {
                digits = std::to_string(arg.AsUInt64());
            } else {
                negative = value < 0;
                // Negating as unsigned also works for the lowest 64-bit value, whose magnitude
                // does not fit in a signed one.
                digits = negative ? std::to_string(0 - static_cast<std::uint64_t>(value)) : std::to_string(value);
            }
            // Precision is a minimum number of digits, with zeros capped at a length of 64. The
            // sign is added afterwards, so -7 with "%.3d" gives -007.
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, std::min<std::size_t>(static_cast<std::size_t>(precision), 64) - digits.size(), '0');
            text = negative ? "-" + digits : digits;
            break;
        }
        case 'e': case 'f': case 'g': case 'n': case 'm': {
            // Integers are not converted, so "%f" with an integer argument fails.
            if (kind != ArgKind::Float)
                Fail();
            const double value = arg.AsDouble();
            switch (type) {
            case 'e': text = FloatToStrF(value, FloatFormat::Exponent, precision < 0 || precision > 18 ? 15 : precision, 3); break;
            // Decimals default to 2 and stop at 18; for "e" and "g" a missing or too large
            // precision falls back to 15.
            case 'f': text = FloatToStrF(value, FloatFormat::Fixed, 18, precision < 0 ? 2 : std::min(precision, 18)); break;
            case 'g': text = FloatToStrF(value, FloatFormat::General, precision < 0 || precision > 18 ? 15 : std::max(precision, 1), 3); break;
            case 'n': text = FloatToStrF(value, FloatFormat::Number, 18, precision < 0 ? 2 : std::min(precision, 18)); break;
            default:
                text = FloatToStrF(value, FloatFormat::Currency, 18, precision < 0 ? fs.CurrencyDecimals : std::min(precision, 18));
                break;
            }
            break;
        }
        case 'p': {
            if (kind != ArgKind::Integer && kind != ArgKind::Int64)
                Fail();
            // Keeps only the low 32 bits.
            text = IntToHex(static_cast<std::uint32_t>(arg.AsInt64()), 8);
            break;
        }
        case 's': {
            if (kind != ArgKind::Text)
                Fail();
            text = arg.AsString();
            // For text the precision is a maximum: "%.3s" turns abcdef into abc.
            if (precision >= 0 && static_cast<std::size_t>(precision) < text.size())
                text.resize(static_cast<std::size_t>(precision));
            break;
        }
        default:
            Fail();
        }
        // Width never cuts. It counts sign and zeros too, so "%6.3d" of -7 is two blanks and -007.
        if (width > static_cast<int>(text.size())) {
            if (left)
                text.append(static_cast<std::size_t>(width) - text.size(), ' ');
            else
                text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
        }
        return text;
    }

    std::string_view m_format;
    std::span<const Variant> m_args;
    // Index of the next argument to be taken.
    std::size_t m_next = 0;
};

}

std::string Format(std::string_view format, std::span<const Variant> args)
{
    return Formatter(format, args).Run();
}

std::string Format(std::string_view format, std::initializer_list<Variant> args)
{
    // The list's array lives until the call ends and the result is an own string, so the span does
    // not outlast its data.
    return Formatter(format, std::span<const Variant>(args.begin(), args.size())).Run();
}

}
