// Literal values, routine declaration texts and the argument records of the formatting routine.
#include "script/fs_itools.h"

#include "platform/Exception.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace fs {

namespace {

// Turns script source fragments into values and back: literal texts into variants, declaration
// texts into routine records, and variant arrays into tagged argument records. LiteralToVariant
// tries the integer reader first and the floating-point reader second; both report failure by
// returning false, and only the caller raises. ParseDeclaration walks the text with a TfsParser,
// resolves type names through the lookup, and hands defaults to ReadDefaultValue, which comes back
// to LiteralToVariant. VariantArrayToArgs and VarRecToVariant are the two directions of the
// argument record conversion.
bool StartsWithTextAscii(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Only the text is folded to lower case, so the prefix must be given in lower case or it
        // can never match.
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Equal length plus a matching prefix means equality. As with the prefix test, b must be in lower
// case.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithTextAscii(a, b);
}

// A 64-bit integer: optional sign, then decimal digits or "$" and up to 16 hexadecimal digits.
bool TryReadInt64(std::string_view text, std::int64_t& value)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    std::uint64_t magnitude = 0;
    if (text.front() == '$') {
        text.remove_prefix(1);
        if (text.empty() || text.size() > 16)
            return false;
        // from_chars stops quietly at the first character it cannot use, so the end pointer is
        // compared too: "$1G" would otherwise read as 1.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, 16);
        if (error != std::errc() || end != text.data() + text.size())
            return false;
        // Sixteen digits may set the top bit, and the bits are then taken as they are:
        // "$FFFFFFFFFFFFFFFF" becomes -1.
        value = static_cast<std::int64_t>(negative ? (0 - magnitude) : magnitude);
        return true;
    }
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, 10);
    // Too many digits also end here, and LiteralToVariant then reads the text as a double:
    // "99999999999999999999" becomes 1e20.
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    if (negative) {
        // The negative range reaches one further than the positive one, so 9223372036854775808 is
        // accepted after a minus sign only.
        if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
            return false;
        // Subtracting in unsigned arithmetic avoids the signed overflow that negating the smallest
        // 64-bit value would cause.
        value = static_cast<std::int64_t>(0 - magnitude);
        return true;
    }
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    value = static_cast<std::int64_t>(magnitude);
    return true;
}

// A floating-point number with '.' as decimal point: sign, digits, fraction, exponent. The
// literal's point is the runtime's point whatever the user's locale says, so no locale is read.
bool TryReadDouble(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    for (char c : text) {
        // from_chars would also accept words such as "inf" and "nan"; this character filter keeps
        // them from counting as numbers.
        bool allowed = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        if (!allowed)
            return false;
    }
    std::string_view body = text;
    // from_chars takes a leading minus but no leading plus, so the plus is dropped first.
    if (body.front() == '+')
        body.remove_prefix(1);
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    return error == std::errc() && end == body.data() + body.size();
}

// Reads a default value: a number, a string, a minus sign and a number, or a name.
qv::Variant ReadDefaultValue(TfsParser& lexer, const TfsNameLookup& lookup)
{
    // Each form is tried in turn. The saved position lets the minus sign and name attempts start
    // from the same place as the first one.
    int start = lexer.Position();
    std::string number = lexer.ReadNumberLiteral();
    if (!number.empty())
        return LiteralToVariant(number);
    std::string text = lexer.ReadStringLiteral();
    if (!text.empty())
        return LiteralToVariant(text);
    lexer.SetPosition(start);
    lexer.SkipBlanks();
    if (lexer.ReadSymbol() == "-") {
        number = lexer.ReadNumberLiteral();
        // The literal is read without its sign and the variant is negated afterwards, so "-5" goes
        // through LiteralToVariant as "5".
        if (!number.empty())
            return -LiteralToVariant(number);
    }
    lexer.SetPosition(start);
    std::string name = lexer.ReadIdentifier();
    // Null means "no default" to ParseDeclaration, which then leaves the parameter not optional.
    if (name.empty())
        return qv::Variant::Null();
    return lookup.FindSymbolValue(name);
}

[[noreturn]] void InvalidDeclaration(std::string_view text)
{
    throw qv::Exception("Invalid routine declaration: " + std::string(text));
}

} // namespace

qv::Variant LiteralToVariant(std::string_view text)
{
    if (text.empty())
        return qv::Variant::Null();
    if (text.front() == '\'') {
        // A lone quote has no inside to cut out and yields the empty string.
        if (text.size() < 2)
            return qv::Variant(std::string());
        return qv::Variant(std::string(text.substr(1, text.size() - 2)));
    }
    std::int64_t integer;
    // The order decides the type: "10" stays an integer, while "10.0" and "1e3" fail the integer
    // reader and become doubles.
    if (TryReadInt64(text, integer)) {
        // 2147483647 still gives a 32-bit integer and 2147483648 a 64-bit one. "$FFFFFFFF" is
        // 4294967295 and so becomes 64-bit as well.
        if (integer > std::numeric_limits<std::int32_t>::max() || integer < std::numeric_limits<std::int32_t>::min())
            return qv::Variant::FromInt64(integer);
        return qv::Variant::FromInteger(static_cast<std::int32_t>(integer));
    }
    double value;
    if (TryReadDouble(text, value))
        return qv::Variant::FromDouble(value);
    throw qv::EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

TfsRoutineDeclaration ParseDeclaration(std::string_view text, const TfsNameLookup& lookup)
{
    TfsParser lexer;
    lexer.SetSource(text);
    TfsRoutineDeclaration routine;

    std::string word = lexer.ReadIdentifier();
    // The macro mark is written together with the keyword: "macrofunction" sets the flag and
    // leaves "function" for the test below.
    if (StartsWithTextAscii(word, "macro")) {
        routine.MacroRoutine = true;
        word = word.substr(5);
    }
    // Any other first word makes the routine a procedure; the word itself is not checked.
    routine.IsFunction = SameTextAscii(word, "function");
    routine.Name = lexer.ReadIdentifier();

    if (routine.IsFunction) {
        // Parameters have colons of their own, so the result type is sought behind the last one:
        // "function F(a: Integer): String" yields "String".
        std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            InvalidDeclaration(text);
        // A second lexer reads the result type, so the main one stays just behind the routine
        // name, ready for the parameter list.
        TfsParser typeLexer;
        typeLexer.SetSource(text.substr(colon + 1));
        routine.TypeName = typeLexer.ReadIdentifier();
        if (routine.TypeName.empty())
            InvalidDeclaration(text);
    }
    routine.Type = TypeOfName(routine.TypeName, lookup);

    lexer.SkipBlanks();
    // No parenthesis means no parameters. For "function Now: TDateTime" the symbol read here is
    // the colon, and the result type is already known.
    if (lexer.ReadSymbol() != "(")
        return routine;

    bool listEnded = false;
    // Each turn reads one group, the names that share a type up to ";" or ")". Reference flag,
    // type and default start afresh with each group.
    while (!listEnded) {
        bool byReference = false;
        std::vector<std::string> names;
        std::string typeName;
        qv::Variant defaultValue = qv::Variant::Null();
        bool groupEnded = false;
        while (!groupEnded) {
            std::string name = lexer.ReadIdentifier();
            if (!name.empty()) {
                // "var" and "const" arrive as ordinary identifiers. The flag holds for the whole
                // group, so in "var a, b: Integer" both are passed by reference.
                if (SameTextAscii(name, "var"))
                    byReference = true;
                else if (!SameTextAscii(name, "const"))
                    names.push_back(name);
                continue;
            }
            lexer.SkipBlanks();
            std::string symbol = lexer.ReadSymbol();
            if (symbol == ",") {
                continue;
            } else if (symbol == ":") {
                typeName = lexer.ReadIdentifier();
                lexer.SkipBlanks();
                // The symbol after the type may be the ";" or ")" that ends the group. If it is
                // not "=", the lexer goes back so that the next turn reads it again.
                int afterType = lexer.Position();
                if (lexer.ReadSymbol() == "=")
                    defaultValue = ReadDefaultValue(lexer, lookup);
                else
                    lexer.SetPosition(afterType);
            } else if (symbol == ";") {
                groupEnded = true;
            } else if (symbol == ")") {
                groupEnded = true;
                // Anything after the closing parenthesis is left unread, as the result type was
                // taken beforehand.
                listEnded = true;
            } else {
                // The end of the text, or a character no declaration has: stop here.
                InvalidDeclaration(text);
            }
        }
        TfsVarType type = TypeOfName(typeName, lookup);
        // An empty list "()" reaches this point with no names and adds no parameter.
        for (std::size_t i = 0; i < names.size(); ++i) {
            TfsParamDeclaration param;
            param.Name = names[i];
            param.TypeName = typeName;
            param.Type = type;
            param.ByReference = byReference;
            // A default belongs to the last name of its group: "a, b: Integer = 1" makes b
            // optional and leaves a required.
            if (i + 1 == names.size()) {
                param.DefaultValue = defaultValue;
                param.Optional = !defaultValue.IsNull();
            }
            routine.Params.push_back(std::move(param));
        }
    }
    return routine;
}

std::vector<TfsVarRec> VariantArrayToArgs(const qv::Variant& values)
{
    std::vector<TfsVarRec> records;
    int low = values.ArrayLowBound(1);
    int high = values.ArrayHighBound(1);
    // Counting starts at 0 whatever the low bound is, so record i always matches array index i.
    // Bounds 1 to 3 give four records, the first an Integer 0 as filler.
    for (int i = 0; i <= high; ++i) {
        TfsVarRec record;
        if (i < low) {
            records.push_back(std::move(record));
            continue;
        }
        qv::Variant element = values.ArrayGet(i);
        switch (element.VarType()) {
        case qv::varSmallint:
        case qv::varInteger:
        case qv::varShortInt:
        case qv::varByte:
        case qv::varWord:
        case qv::varLongWord:
            record.Kind = TfsVarRecKind::Integer;
            // Going through the unsigned type keeps the low 32 bits: a varLongWord of 4294967295
            // becomes -1.
            record.Int = static_cast<std::int32_t>(static_cast<std::uint32_t>(element.AsInt64()));
            break;
        case qv::varSingle:
        case qv::varDouble:
        case qv::varCurrency:
        case qv::varDate:
            record.Kind = TfsVarRecKind::Extended;
            record.Float = element.AsDouble();
            break;
        case qv::varString:
        case qv::varOleStr:
            record.Kind = TfsVarRecKind::ShortString;
            record.Text = element.AsString().substr(0, 255);
            break;
        case qv::varBoolean:
            record.Kind = TfsVarRecKind::Boolean;
            record.Int = element.AsBoolean() ? 1 : 0;
            break;
        case qv::varVariant:
            record.Kind = TfsVarRecKind::Variant;
            record.Value = element;
            break;
        case qv::varInt64:
            record.Kind = TfsVarRecKind::Int64;
            record.Int = element.AsInt64();
            break;
        // Kinds without a record type, Null among them, still get a record, so the arguments after
        // them keep their positions.
        default:
            record.Kind = TfsVarRecKind::Integer;
            record.Int = 0;
        }
        records.push_back(std::move(record));
    }
    return records;
}

qv::Variant VarRecToVariant(const TfsVarRec& record)
{
    switch (record.Kind) {
    case TfsVarRecKind::Integer:
    case TfsVarRecKind::Object:
        return qv::Variant::FromInteger(static_cast<std::int32_t>(record.Int));
    case TfsVarRecKind::Boolean:
        return qv::Variant(record.Int != 0);
    case TfsVarRecKind::Char:
        return qv::Variant(std::string(1, static_cast<char>(record.Int)));
    case TfsVarRecKind::Extended:
    case TfsVarRecKind::Currency:
        return qv::Variant::FromDouble(record.Float);
    case TfsVarRecKind::ShortString:
    case TfsVarRecKind::AnsiString:
        return qv::Variant(record.Text);
    case TfsVarRecKind::Variant:
        return record.Value;
    case TfsVarRecKind::Int64:
        return qv::Variant::FromInt64(record.Int);
    }
    // Reached only when Kind holds a value outside the enumeration.
    return qv::Variant::Null();
}

}
