// Shared services of the script engine: the grammar registry, declared types and their
// compatibility, literal values, routine declaration texts, position texts and the argument
// records of the formatting routine.
#pragma once

#include "platform/Variant.h"
#include "script/fs_iparser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs {

// ---- Grammar registry -----------------------------------------------------------------------

// The languages the engine can compile, each a name and its grammar text. Names are compared
// ignoring case. Created on first use, holding the four shipped grammars registered in the
// order "JScript", "BasicScript", "C++Script", "PascalScript".
class TfsGrammarRegistry {
public:
    // Replaces the text of an entry of that name, or appends a new entry.
    void AddGrammar(std::string_view name, std::string_view text);
    // The grammar text of `name`; raises "Language '<name>' not found" when none is registered.
    const std::string& FindGrammar(std::string_view name) const;
    int Count() const { return static_cast<int>(m_entries.size()); }
    // Name of the entry at `index` (0 .. Count() - 1).
    const std::string& Name(int index) const { return m_entries.at(static_cast<std::size_t>(index)).first; }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

TfsGrammarRegistry& GrammarRegistry();
inline void AddGrammar(std::string_view name, std::string_view text) { GrammarRegistry().AddGrammar(name, text); }
inline const std::string& FindGrammar(std::string_view name) { return GrammarRegistry().FindGrammar(name); }

// ---- Declared types -------------------------------------------------------------------------

// The declared type of every symbol and expression. ORDER: the values are stored and compared.
enum TfsVarType : std::uint8_t {
    fvtInt,
    fvtBool,
    fvtFloat,
    fvtChar,
    fvtString,
    fvtClass,
    fvtArray,
    fvtVariant,
    fvtEnum,
    fvtConstructor,
};

// A declared type and its type name; names longer than 32 characters are cut to 32.
struct TfsTypeRecord {
    TfsTypeRecord() = default;
    TfsTypeRecord(TfsVarType type, std::string_view typeName)
        : Type(type)
        , TypeName(typeName.substr(0, 32))
    {
    }
    TfsVarType Type = fvtVariant;
    std::string TypeName;
};

// What the tools need to know of the names a script can see. The script object answers through
// its symbol table and parent chain.
class TfsNameLookup {
public:
    // The declared type of the symbol `name` visible from here; false when none is visible.
    virtual bool FindSymbolType(std::string_view name, TfsVarType& type) const = 0;
    // The current value of the visible symbol `name`; Null when none is visible.
    virtual qv::Variant FindSymbolValue(std::string_view name) const = 0;
    // True when both names are classes and the descendant's host class inherits from (or is)
    // the ancestor's; false when either is not a class.
    virtual bool ClassInheritsFrom(std::string_view ancestor, std::string_view descendant) const = 0;

protected:
    ~TfsNameLookup() = default;
};

// The declared type of the visible symbol `name`; fvtClass when there is none.
TfsVarType TypeOfName(std::string_view name, const TfsNameLookup& lookup);
// The compatibility rule of expressions: can a value of type `value` stand where `target` is
// expected.
bool TypesCompatible(const TfsTypeRecord& target, const TfsTypeRecord& value, const TfsNameLookup& lookup);
// The rule of assignments: TypesCompatible, except that a float value cannot go to an integer.
bool CanAssign(const TfsTypeRecord& target, const TfsTypeRecord& value, const TfsNameLookup& lookup);

// ---- Literals and positions -----------------------------------------------------------------

// The value of a literal text of the intermediate form: empty → Null; a text in single quotes →
// the string inside them; an integer (decimal or "$" hexadecimal) → a 32-bit integer, or a
// 64-bit one outside the 32-bit range; otherwise a double read with '.' as decimal point.
// A text that is no number raises EConvertError "'...' is not a valid floating point value".
qv::Variant LiteralToVariant(std::string_view text);

// A position text "line:column" as X = column, Y = line; (0, 0) for an empty text. A text
// without a colon or with non-digits raises EConvertError "'...' is not a valid integer value".
TfsPoint PositionToPoint(std::string_view positionText);

// ---- Routine declaration texts --------------------------------------------------------------

// One parameter of a declaration text.
struct TfsParamDeclaration {
    std::string Name;
    std::string TypeName;
    TfsVarType Type = fvtVariant;
    bool ByReference = false;
    // True when the parameter has a default value other than Null.
    bool Optional = false;
    qv::Variant DefaultValue = qv::Variant::Null();
};

// A routine as a PascalScript-style declaration text describes it.
struct TfsRoutineDeclaration {
    std::string Name;
    // The result type name of a function; empty for a procedure.
    std::string TypeName;
    TfsVarType Type = fvtClass;
    bool IsFunction = false;
    bool MacroRoutine = false;
    std::vector<TfsParamDeclaration> Params;
};

// Reads a declaration text such as "procedure Inc(var i: Integer; incr: Integer = 1)" or
// "function Format(Fmt: String; Args: array): String". Type names are resolved with
// TypeOfName; a default given as a name takes that symbol's current value. A text that ends
// inside its parameter list, or a function text without a result type, raises
// "Invalid routine declaration: ..." with the text.
TfsRoutineDeclaration ParseDeclaration(std::string_view text, const TfsNameLookup& lookup);

// ---- Argument records of the formatting routine ---------------------------------------------

enum class TfsVarRecKind { Integer, Boolean, Char, Extended, ShortString, Object, AnsiString, Currency, Variant, Int64 };

// One tagged argument. Integer, Boolean (0 or 1), Char (its code), Object (its reference) and
// Int64 use Int; Extended and Currency use Float; the two string kinds use Text; Variant uses
// Value. Records own their data, so an argument list frees itself.
struct TfsVarRec {
    TfsVarRecKind Kind = TfsVarRecKind::Integer;
    std::int64_t Int = 0;
    double Float = 0;
    std::string Text;
    qv::Variant Value;
};

// One record per element 0 .. high bound of the one-dimensional array `values`: integer kinds
// become Integer records, single, double, currency and date Extended records, strings
// ShortString records cut to 255 characters, Booleans Boolean records, 64-bit integers Int64
// records and every other kind an Integer record holding 0. Raises "Variant is not an array"
// for a value that is not an array.
std::vector<TfsVarRec> VariantArrayToArgs(const qv::Variant& values);
// Integer and Object give the integer, Boolean a Boolean, Char a one-character string,
// Extended and Currency a double, the string kinds a string, Variant a copy and Int64 a 64-bit
// integer.
qv::Variant VarRecToVariant(const TfsVarRec& record);

}
