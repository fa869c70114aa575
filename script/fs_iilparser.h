// The grammar-driven parser: interprets a language's grammar over the source text and writes
// the program's intermediate form, embedding the units of its uses clauses.
#pragma once

#include "script/fs_iparser.h"
#include "script/fs_xml.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

class TfsScript;

// Deepest nesting of grammar elements a parse may reach (units included), and the most stack
// it may use; deeper source ends in the syntax error ParserNestingTooDeep. The stack bound
// keeps builds with large frames (sanitizers, no optimisation) safe on the same source.
constexpr int ParserMaxDepth = 2000;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's red zones make every frame several times larger; the depth limit still holds.
constexpr std::size_t ParserMaxStackBytes = 6 * 1024 * 1024;
#else
constexpr std::size_t ParserMaxStackBytes = 2 * 1024 * 1024;
#endif
// The syntax messages the engine itself gives, beside those of the grammars.
extern const char* const ParserNestingTooDeep;
extern const char* const ParserStatementExpected;

// Parses one program (or one unit) of a script into its intermediate form. Does not own the
// script; lives for one compile.
class TfsILParser {
public:
    explicit TfsILParser(TfsScript* program);
    ~TfsILParser();
    TfsILParser(const TfsILParser&) = delete;
    TfsILParser& operator=(const TfsILParser&) = delete;

    // Loads the grammar registered as `name` and applies its lexer settings and keywords;
    // raises "Language '<name>' not found" for a name that is not registered.
    void LoadGrammar(std::string_view name);

    // Parses a program text. True when the start rule matched and no syntax error was found;
    // the intermediate document then holds the program. In every case the script's
    // ErrorMessage and ErrorPosition receive the first syntax error (empty when none).
    // Text left after the program is the error ParserStatementExpected at its first token,
    // unless the start rule ends with a required terminator (PascalScript's final point,
    // C++Script's main block), after which nothing is read. A blank text that the start rule
    // does not match gives false with no message.
    // A reference to a rule the grammar lacks raises "Invalid language definition"; a unit
    // file that cannot be read raises "Cannot open file ..."; an unregistered language in a
    // "#language" directive raises "Language '<name>' not found".
    bool SourceToIntermediate(std::string_view text);

    TfsScript* Program() const { return m_program; }
    TfsXMLDocument& Grammar() { return m_grammar; }
    TfsXMLItem* GrammarRoot() const { return m_grammar.Root(); }
    TfsXMLDocument& Intermediate() { return m_intermediate; }
    TfsParser& Lexer() { return m_lexer; }
    const std::string& LanguageName() const { return m_languageName; }
    // False when the grammar's declarevars is "0": undeclared names become Variant variables.
    bool NeedDeclareVars() const { return m_needDeclareVars; }

    // Empty for the main program; the unit's file name for a parser of a unit.
    std::string UnitName;
    // Units already included in this compile (compared ignoring case).
    std::vector<std::string> UsesList;

private:
    struct Element;
    struct ParseState;

    void CompileGrammar();
    int CompileElement(const TfsXMLItem& item, bool isRule);
    bool Match(int index);
    bool MatchLoop(const Element& element, int start);
    void RecordError(const Element& element, int start);
    void ApplyNode(const std::string& node, bool success, int start, std::size_t startLine);
    void IncludeUnits(std::size_t startLine);
    std::string ReadUnitText(const std::string& unitName);
    bool InUsesList(std::string_view name) const;

    TfsScript* m_program;
    TfsXMLDocument m_grammar;
    TfsXMLDocument m_intermediate;
    TfsParser m_lexer;
    std::string m_languageName;
    bool m_needDeclareVars = true;

    std::vector<Element> m_elements;
    int m_programRule = -1;
    bool m_programHasTerminator = false;
    ParseState* m_state = nullptr;
    int m_depth = 0;
    std::uintptr_t m_stackBase = 0; // frame address where the outermost parse began
};

}
