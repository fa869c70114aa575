// Grammar registry, declared-type compatibility and position texts.
#include "script/fs_itools.h"

#include "platform/Exception.h"
#include "platform/Rtl.h"
#include "script/fs_ibasic.h"
#include "script/fs_icpp.h"
#include "script/fs_ijs.h"
#include "script/fs_ipascal.h"

namespace fs {

namespace {

// Answers three kinds of question for the script engine: which grammar belongs to a language name,
// which declared type can stand in for another, and which point a "line:column" text means.
// Grammar lookups share one registry that is built on the first call to GrammarRegistry(). The
// type rules hold no symbol data and ask the TfsNameLookup they are given, with CanAssign
// narrowing TypesCompatible. Bad input ends in an exception, either an unknown language name or a
// position part that is not a plain number.
int StrToIntStrict(std::string_view text)
{
    bool valid = !text.empty() && text.size() <= 10;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    // 2147483648 has ten digits and passes the length test, so the range needs its own check
    // before the cast narrows the value.
    if (!valid || value > 2147483647LL)
        throw qv::EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int>(value);
}

} // namespace

// ---- Grammar registry -----------------------------------------------------------------------

void TfsGrammarRegistry::AddGrammar(std::string_view name, std::string_view text)
{
    // A replaced entry keeps its index and the spelling it was first registered with: adding
    // "jscript" changes the text behind "JScript" and leaves Count() as it was.
    for (auto& entry : m_entries) {
        if (qv::SameText(entry.first, name)) {
            entry.second = std::string(text);
            return;
        }
    }
    m_entries.emplace_back(std::string(name), std::string(text));
}

const std::string& TfsGrammarRegistry::FindGrammar(std::string_view name) const
{
    // The result refers into the registry's own vector, so copy the text if AddGrammar may run
    // while it is still needed.
    for (const auto& entry : m_entries)
        if (qv::SameText(entry.first, name))
            return entry.second;
    throw qv::Exception("Language '" + std::string(name) + "' not found");
}

TfsGrammarRegistry& GrammarRegistry()
{
    // The language units register in this order; the registry fills itself on first use so
    // that no static initialisation order is involved.
    static TfsGrammarRegistry registry = [] {
        TfsGrammarRegistry r;
        r.AddGrammar("JScript", JScriptGrammarText());
        r.AddGrammar("BasicScript", BasicScriptGrammarText());
        r.AddGrammar("C++Script", CppScriptGrammarText());
        r.AddGrammar("PascalScript", PascalScriptGrammarText());
        return r;
    }();
    return registry;
}

// ---- Declared types -------------------------------------------------------------------------

TfsVarType TypeOfName(std::string_view name, const TfsNameLookup& lookup)
{
    TfsVarType type;
    if (lookup.FindSymbolType(name, type))
        return type;
    // An unknown type name raises nothing here. It passes as a class, and TypesCompatible later
    // leaves the decision to ClassInheritsFrom.
    return fvtClass;
}

bool TypesCompatible(const TfsTypeRecord& target, const TfsTypeRecord& value, const TfsNameLookup& lookup)
{
    TfsVarType v = value.Type;
    switch (target.Type) {
    case fvtInt:
        // Float is allowed for expressions; CanAssign filters that pair out before it gets here.
        return v == fvtInt || v == fvtFloat || v == fvtVariant || v == fvtEnum;
    case fvtBool:
        return v == fvtBool || v == fvtVariant;
    case fvtFloat:
        return v == fvtInt || v == fvtFloat || v == fvtVariant;
    case fvtChar:
    case fvtString:
        return v == fvtChar || v == fvtString || v == fvtVariant;
    case fvtClass:
        if (v == fvtVariant)
            return true;
        // The target is passed as the ancestor and the value as the descendant. Swapping them
        // would let a base object stand where a derived one is expected.
        return v == fvtClass && lookup.ClassInheritsFrom(target.TypeName, value.TypeName);
    case fvtArray:
        return v == fvtArray || v == fvtVariant;
    case fvtVariant:
        return true;
    case fvtEnum:
        if (v == fvtInt || v == fvtVariant)
            return true;
        // Integers fit every enumeration, but two enumerations match only under the same type
        // name.
        return v == fvtEnum && qv::SameText(target.TypeName, value.TypeName);
    case fvtConstructor:
        return false;
    }
    return false;
}

bool CanAssign(const TfsTypeRecord& target, const TfsTypeRecord& value, const TfsNameLookup& lookup)
{
    // Only the declared type counts: a variant that holds 1.5 at run time still passes, because
    // its type here is fvtVariant.
    if (target.Type == fvtInt && value.Type == fvtFloat)
        return false;
    return TypesCompatible(target, value, lookup);
}

// ---- Positions ------------------------------------------------------------------------------

TfsPoint PositionToPoint(std::string_view positionText)
{
    if (positionText.empty())
        return TfsPoint{0, 0};
    positionText = positionText.substr(0, 255);
    std::size_t colon = positionText.find(':');
    // "12:5" gives Y = 12 and X = 5. Without a colon the line part stays empty, and StrToIntStrict
    // rejects an empty text, so the error quotes ''.
    std::string_view line = colon == std::string_view::npos ? std::string_view() : positionText.substr(0, colon);
    std::string_view column = colon == std::string_view::npos ? positionText : positionText.substr(colon + 1);
    int y = StrToIntStrict(line);
    int x = StrToIntStrict(column);
    return TfsPoint{x, y};
}

}
