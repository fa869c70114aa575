// Script tools: type compatibility, literal values, declaration texts, positions and the
// argument records of the formatting routine.
#include "script/fs_itools.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <map>

using namespace fs;

namespace {

// Names a script could see: a few type symbols, a variable with a value and two classes.
class FakeLookup : public TfsNameLookup {
public:
    // The name is lower-cased before the search, so "Integer" and "INTEGER" both find the entry
    // "integer"; keys in the map must therefore be lower case. On a miss the function returns
    // false and leaves the output argument as it was.
    bool FindSymbolType(std::string_view name, TfsVarType& type) const override
    {
        static const std::map<std::string, TfsVarType> types = {
            {"integer", fvtInt}, {"string", fvtString}, {"boolean", fvtBool}, {"double", fvtFloat},
            {"variant", fvtVariant}, {"array", fvtArray}, {"limit", fvtInt},
        };
        std::string lower(name);
        // The step through unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char above 127 can have.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = types.find(lower);
        if (it == types.end())
            return false;
        type = it->second;
        return true;
    }
    // Unlike FindSymbolType, this compares with case: "Limit" yields 42 and every other name
    // yields Null. The default "= Unknown" below relies on that Null.
    qv::Variant FindSymbolValue(std::string_view name) const override
    {
        if (name == "Limit")
            return qv::Variant(42);
        return qv::Variant::Null();
    }
    // The ancestor comes first. A class counts as its own ancestor, and TObject over TButton is
    // the one real pair, so swapping the arguments turns that answer into false.
    bool ClassInheritsFrom(std::string_view ancestor, std::string_view descendant) const override
    {
        return ancestor == descendant || (ancestor == "TObject" && descendant == "TButton");
    }
};

// The object holds no changing state, so all tests can share it in any order.
const FakeLookup Lookup;

} // namespace

TEST(fs_itools, TypeCompatibilityMatrix)
{
    // One row per target type: the value types it accepts, by their order in TfsVarType
    // (Int Bool Float Char String Class Array Variant Enum Constructor).
    struct Row {
        TfsVarType target;
        // Character v is '1' when a value of the type with ordinal v is accepted. For fvtInt,
        // "1010000110" has ones at 0, 2, 7 and 8: Int, Float, Variant and Enum.
        const char* accepts;
    } rows[] = {
        {fvtInt, "1010000110"},
        {fvtBool, "0100000100"},
        {fvtFloat, "1010000100"},
        {fvtChar, "0001100100"},
        {fvtString, "0001100100"},
        {fvtClass, "0000010100"}, // a class value with the same class name
        {fvtArray, "0000001100"},
        {fvtVariant, "1111111111"},
        {fvtEnum, "1000000110"}, // an enumeration value of the same enumeration
        {fvtConstructor, "0000000000"},
    };
    for (const Row& row : rows) {
        // The loop ends at fvtConstructor, ordinal 9, so each string needs exactly ten characters.
        // A type added to the enumeration needs a new column in every row as well as a new row.
        for (int v = 0; v <= fvtConstructor; ++v) {
            SCOPED_TRACE(std::to_string(row.target) + " <- " + std::to_string(v));
            // Both records carry the same type name, so the class and enumeration rows depend on
            // the kinds alone. Differing names are checked after the loop.
            TfsTypeRecord target(row.target, "TSame");
            TfsTypeRecord value(static_cast<TfsVarType>(v), "TSame");
            EXPECT_EQ(TypesCompatible(target, value, Lookup), row.accepts[v] == '1');
        }
    }
    // Classes by ancestry, enumerations by name.
    EXPECT_TRUE(TypesCompatible({fvtClass, "TObject"}, {fvtClass, "TButton"}, Lookup));
    // Ancestry works one way: a TButton serves as a TObject, but not every TObject is a TButton.
    EXPECT_FALSE(TypesCompatible({fvtClass, "TButton"}, {fvtClass, "TObject"}, Lookup));
    // Enumeration names match without regard to case.
    EXPECT_TRUE(TypesCompatible({fvtEnum, "TAlign"}, {fvtEnum, "talign"}, Lookup));
    EXPECT_FALSE(TypesCompatible({fvtEnum, "TAlign"}, {fvtEnum, "TColor"}, Lookup));
    // A float goes where an integer is expected in expressions, not in assignments.
    EXPECT_TRUE(TypesCompatible({fvtInt, ""}, {fvtFloat, ""}, Lookup));
    // This is the pair that separates the two functions: the same arguments pass TypesCompatible
    // just above, but an assignment would lose the fraction. The opposite direction loses none and
    // is allowed.
    EXPECT_FALSE(CanAssign({fvtInt, ""}, {fvtFloat, ""}, Lookup));
    EXPECT_TRUE(CanAssign({fvtFloat, ""}, {fvtInt, ""}, Lookup));
    // Type names are cut to 32 characters.
    EXPECT_EQ(TfsTypeRecord(fvtEnum, std::string(40, 'a')).TypeName.size(), 32u);

    EXPECT_EQ(TypeOfName("Integer", Lookup), fvtInt);
    // A name the lookup does not know is taken for a class instead of raising an error, so a
    // misspelt type name also comes out as fvtClass.
    EXPECT_EQ(TypeOfName("TNoSuchName", Lookup), fvtClass);
}

TEST(fs_itools, LiteralValues)
{
    // Script literals use a decimal point whatever the user's settings are. With the comma in
    // force, "1.5" below would fail if the conversion followed the current format.
    qv::ScopedFormatSettings czech(qv::CzechFormatSettings()); // decimal comma
    EXPECT_TRUE(LiteralToVariant("").IsNull());
    EXPECT_EQ(LiteralToVariant("'abc'").AsString(), "abc");
    EXPECT_EQ(LiteralToVariant("''").AsString(), "");
    // Only the outer quotes are removed and the inner one is taken as it stands, because
    // ReadStringLiteral has already reduced a doubled quote to one.
    EXPECT_EQ(LiteralToVariant("'it's'").AsString(), "it's");

    struct Case {
        const char* text;
        // The expected type follows from form and size: 2147483647 is the last value that fits
        // varInteger, one more gives varInt64, and twenty nines exceed 64 bits and become a
        // double. A point or an exponent gives a double even for a whole value such as 1e3.
        qv::VarTypeCode type;
        double value;
    } cases[] = {
        {"0", qv::varInteger, 0},
        {"$1F", qv::varInteger, 31},
        {"2147483647", qv::varInteger, 2147483647.0},
        {"2147483648", qv::varInt64, 2147483648.0},
        {"$FFFFFFFFFF", qv::varInt64, 1099511627775.0},
        {"1.5", qv::varDouble, 1.5},
        {"1e3", qv::varDouble, 1000},
        {"2.5E-3", qv::varDouble, 0.0025},
        {"99999999999999999999", qv::varDouble, 1e20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qv::Variant v = LiteralToVariant(c.text);
        EXPECT_EQ(v.VarType(), c.type);
        // Comparing as doubles loses nothing in the integer rows, since whole numbers up to 2^53
        // are exact in a double and the largest here is 2^40 - 1.
        EXPECT_DOUBLE_EQ(v.AsDouble(), c.value);
    }
    try {
        LiteralToVariant("1.2.3");
        // Reached only when nothing was thrown; without it a silently accepted literal would pass
        // the test. The try block is used because the message is checked too.
        ADD_FAILURE() << "no exception";
    } catch (const qv::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.2.3' is not a valid floating point value");
    }
    // Common C and C++ number conversions accept "inf", so it has to be refused explicitly.
    EXPECT_THROW(LiteralToVariant("inf"), qv::EConvertError);
}

TEST(fs_itools, PositionTextsToPoints)
{
    // The text gives line then column, while the point holds column then line. Unequal numbers are
    // used here because "1:1" would not reveal a swap.
    EXPECT_EQ(PositionToPoint("12:5"), (TfsPoint{5, 12}));
    EXPECT_EQ(PositionToPoint("1:1"), (TfsPoint{1, 1}));
    // An empty text is no error and gives 0, 0, which no real position can equal because lines and
    // columns count from 1.
    EXPECT_EQ(PositionToPoint(""), (TfsPoint{0, 0}));
    for (const char* bad : {"12", "a:1", "1:x", ":", "1:2:3"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(PositionToPoint(bad), qv::EConvertError);
    }
}

TEST(fs_itools, DeclarationTexts)
{
    TfsRoutineDeclaration inc = ParseDeclaration("procedure Inc(var i: Integer; incr: Integer = 1)", Lookup);
    EXPECT_EQ(inc.Name, "Inc");
    EXPECT_FALSE(inc.IsFunction);
    EXPECT_EQ(inc.TypeName, "");
    // A procedure has no result type name, and the type falls back to fvtClass as for an unknown
    // name. Use IsFunction, not Type, to tell procedures from functions.
    EXPECT_EQ(inc.Type, fvtClass);
    ASSERT_EQ(inc.Params.size(), 2u);
    EXPECT_EQ(inc.Params[0].Name, "i");
    EXPECT_TRUE(inc.Params[0].ByReference);
    EXPECT_FALSE(inc.Params[0].Optional);
    EXPECT_EQ(inc.Params[0].Type, fvtInt);
    EXPECT_EQ(inc.Params[1].Name, "incr");
    EXPECT_FALSE(inc.Params[1].ByReference);
    EXPECT_TRUE(inc.Params[1].Optional);
    EXPECT_EQ(inc.Params[1].DefaultValue.AsInteger(), 1);

    TfsRoutineDeclaration format = ParseDeclaration("function Format(Fmt: String; Args: array): String", Lookup);
    EXPECT_TRUE(format.IsFunction);
    EXPECT_EQ(format.TypeName, "String");
    EXPECT_EQ(format.Type, fvtString);
    ASSERT_EQ(format.Params.size(), 2u);
    EXPECT_EQ(format.Params[1].Type, fvtArray);
    // Without a default the value stays Null.
    EXPECT_TRUE(format.Params[1].DefaultValue.IsNull());

    // Two names of one group with a default: only the last is optional.
    TfsRoutineDeclaration group = ParseDeclaration("function Mid(const s: String; a, b: Integer = -2): String", Lookup);
    ASSERT_EQ(group.Params.size(), 3u);
    EXPECT_FALSE(group.Params[1].Optional);
    EXPECT_TRUE(group.Params[2].Optional);
    // The minus sign belongs to the default and must be applied to the number after it.
    EXPECT_EQ(group.Params[2].DefaultValue.AsInteger(), -2);

    struct Default {
        const char* text;
        const char* expected; // VarToStr of the default
        // A default makes the parameter optional only if it yields a value. Limit is looked up and
        // gives 42; Unknown gives Null, so the text is empty and the parameter stays required.
        bool optional;
    } defaults[] = {
        {"procedure P(s: String = 'abc')", "abc", true},
        {"procedure P(d: Double = 1.5)", "1.5", true},
        {"procedure P(n: Integer = Limit)", "42", true},
        {"procedure P(n: Integer = Unknown)", "", false},
    };
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.text);
        // VarToStr follows the current format settings, so English ones are set to get "1.5" and
        // not "1,5".
        qv::ScopedFormatSettings english(qv::EnglishUSFormatSettings());
        TfsRoutineDeclaration p = ParseDeclaration(d.text, Lookup);
        ASSERT_EQ(p.Params.size(), 1u);
        EXPECT_EQ(qv::VarToStr(p.Params[0].DefaultValue), d.expected);
        EXPECT_EQ(p.Params[0].Optional, d.optional);
    }

    TfsRoutineDeclaration noParams = ParseDeclaration("function GetTime: double", Lookup);
    // The parameter list may be left out entirely, in which case the colon follows the name
    // directly.
    EXPECT_TRUE(noParams.Params.empty());
    EXPECT_EQ(noParams.Type, fvtFloat);
    TfsRoutineDeclaration macro = ParseDeclaration("macrofunction Twice(x: Variant): Variant", Lookup);
    // The one keyword sets both flags, so code that asks only for IsFunction treats a macro
    // function as a function.
    EXPECT_TRUE(macro.MacroRoutine);
    EXPECT_TRUE(macro.IsFunction);
    EXPECT_EQ(macro.Name, "Twice");

    // Texts that end inside the list or lack the result type are refused, never read past.
    EXPECT_THROW(ParseDeclaration("procedure P(a: Integer", Lookup), qv::Exception);
    EXPECT_THROW(ParseDeclaration("function F", Lookup), qv::Exception);
    EXPECT_THROW(ParseDeclaration("procedure P(a: Integer = ", Lookup), qv::Exception);
}

TEST(fs_itools, FormatArgumentRecords)
{
    // Longer than the 255 characters a ShortString record holds, so the cut becomes visible.
    std::string longText(300, 'x');
    qv::Variant values = qv::Variant::ArrayOf({qv::Variant(5), qv::Variant(1.5), qv::Variant(longText), qv::Variant(true),
                                               qv::Variant::FromInt64(1LL << 40), qv::Variant::Null(), qv::Variant::FromByte(7)});
    std::vector<TfsVarRec> args = VariantArrayToArgs(values);
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[0].Kind, TfsVarRecKind::Integer);
    EXPECT_EQ(args[0].Int, 5);
    EXPECT_EQ(args[1].Kind, TfsVarRecKind::Extended);
    EXPECT_DOUBLE_EQ(args[1].Float, 1.5);
    EXPECT_EQ(args[2].Kind, TfsVarRecKind::ShortString);
    EXPECT_EQ(args[2].Text.size(), 255u);
    EXPECT_EQ(args[3].Kind, TfsVarRecKind::Boolean);
    EXPECT_EQ(args[4].Kind, TfsVarRecKind::Int64);
    EXPECT_EQ(args[4].Int, 1LL << 40);
    EXPECT_EQ(args[5].Kind, TfsVarRecKind::Integer);
    // Null has no record kind of its own here and is passed as the integer 0; the byte after it is
    // widened to an integer too.
    EXPECT_EQ(args[5].Int, 0);
    EXPECT_EQ(args[6].Int, 7);

    EXPECT_EQ(VarRecToVariant(args[0]).VarType(), qv::varInteger);
    EXPECT_EQ(VarRecToVariant(args[1]).VarType(), qv::varDouble);
    // The way back cannot restore what was cut: 300 characters went in and 255 come out.
    EXPECT_EQ(VarRecToVariant(args[2]).AsString(), std::string(255, 'x'));
    EXPECT_TRUE(VarRecToVariant(args[3]).AsBoolean());
    EXPECT_EQ(VarRecToVariant(args[4]).AsInt64(), 1LL << 40);
    // None of the values above produces a Char record, so one is built by hand. Its character code
    // sits in Int, the field the integer kinds use.
    TfsVarRec ch;
    ch.Kind = TfsVarRecKind::Char;
    ch.Int = 'A';
    EXPECT_EQ(VarRecToVariant(ch).AsString(), "A");

    // A single value is not wrapped into a list of one; the caller must pass an array.
    EXPECT_THROW(VariantArrayToArgs(qv::Variant(1)), qv::Exception);
}
