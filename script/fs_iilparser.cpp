// The grammar interpreter: matches grammar elements over the source with backtracking, records
// the first syntax error, and writes the intermediate form as a list of XML lines.
#include "script/fs_iilparser.h"

#include "platform/Exception.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_itools.h"

#include "platform/Rtl.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs {

const char* const ParserNestingTooDeep = "Program nesting is too deep";
const char* const ParserStatementExpected = "Statement expected";

namespace {

// Raised by Match when it reaches a reference to a rule the grammar lacks; loading such a grammar
// raises nothing.
const char* const InvalidLanguageDefinition = "Invalid language definition";

// Thrown when the parse nests deeper than ParserMaxDepth; caught by SourceToIntermediate.
struct NestingTooDeep {
};

} // namespace

// One grammar element in the form the interpreter walks: kinds and attributes read once.
struct TfsILParser::Element {
    enum class Kind { Rule, Char, Keyword, Ident, Number, String, FrString, Eol, Sequence, Switch, OptionalSwitch, Loop, OptionalLoop, Optional, Reference };
    Kind kind = Kind::Sequence;
    // Decides when the node is applied: for a rule after its children, with their result, for
    // other elements before their children are matched.
    bool isRule = false;
    // Compared with the token read or, on a loop, with the symbol that separates two passes.
    std::string text;    // lower-cased
    std::string node;    // lower-cased
    // Name of the XML line written when the element matches; empty writes none.
    std::string add;
    // Replaces the token as the text of the added line.
    std::string addText;
    bool hasAddText = false;
    std::string errorMessage; // the text of the element's err, resolved when the grammar loads
    // Set by skip "0": a Char element does not skip blanks before it reads its symbol.
    bool skipZero = false;
    // Set by skip "1": a loop drops the recorded message once it has begun a second pass.
    bool skipOne = false;
    // Copied to the parse state with this element's message, so that a surrounding loop past its
    // first pass forgives it.
    bool term = false;
    int rule = -1; // Reference: the referenced rule, -1 when the grammar lacks it
    std::vector<int> children;
};

// What one run of SourceToIntermediate collects. It lives on that call's stack and is reached
// through m_state.
struct TfsILParser::ParseState {
    std::vector<std::string> output;
    // The first message recorded stays until a loop forgives it. While it is set the parse cannot
    // succeed, even if the start rule matches.
    std::string errorMessage;
    std::string errorPosition;
    bool term = false;
};

TfsILParser::TfsILParser(TfsScript* program)
    : m_program(program)
{
}

// Defined here because the vector of elements can only be destroyed where Element is complete.
TfsILParser::~TfsILParser() = default;

// Replaces lexer settings, grammar tree and compiled elements together. It must not run on this
// parser while Match is active, since Match holds references into the element vector.
void TfsILParser::LoadGrammar(std::string_view name)
{
    m_lexer.ResetSettings();
    // A fresh lexer has no second line-comment marker and case-insensitive keywords; clearing
    // them here makes a "#language" switch give the same lexer as a compile in that language.
    m_lexer.SetCommentLine2("");
    m_lexer.SetCaseSensitive(false);
    // Kept for IncludeUnits, which loads the same grammar for each unit, also after a "#language"
    // line has switched it.
    m_languageName = std::string(name);
    m_needDeclareVars = true;

    m_grammar.LoadFromString(FindGrammar(name));
    TfsXMLItem* parser = m_grammar.Root()->FindItem("parser");
    TfsXMLItem* keywords = parser->FindItem("keywords");
    for (int i = 0; i < keywords->Count(); ++i)
        m_lexer.AddKeyword(keywords->Items(i)->Name);
    for (int i = 0; i < parser->Count(); ++i) {
        TfsXMLItem* setting = parser->Items(i);
        // Setting names are compared in lower case, but the flags need an exact value: declarevars
        // and skipeol react only to "0", casesensitive only to "1". Other values leave the
        // defaults set above.
        std::string settingName = qv::LowerCase(setting->Name);
        std::string text = setting->Prop("text");
        if (settingName == "identchars")
            m_lexer.SetIdentifierChars(text);
        else if (settingName == "commentline1")
            m_lexer.SetCommentLine1(text);
        else if (settingName == "commentline2")
            m_lexer.SetCommentLine2(text);
        else if (settingName == "commentblock1")
            m_lexer.SetCommentBlock1(text);
        else if (settingName == "commentblock2")
            m_lexer.SetCommentBlock2(text);
        else if (settingName == "stringquotes")
            m_lexer.SetStringQuotes(text);
        else if (settingName == "hexsequence")
            m_lexer.SetHexSequence(text);
        else if (settingName == "skipchar")
            m_lexer.SetSkipChar(text);
        else if (settingName == "declarevars" && text == "0")
            m_needDeclareVars = false;
        else if (settingName == "skipeol" && text == "0")
            m_lexer.SetSkipEOL(false);
        else if (settingName == "casesensitive" && text == "1")
            m_lexer.SetCaseSensitive(true);
    }
    CompileGrammar();
}

// Flattens the grammar tree into m_elements, where elements refer to each other by index. The
// slots of the root's children come first, in the root's order, followed by their descendants,
// each placed after its own children.
void TfsILParser::CompileGrammar()
{
    m_elements.clear();
    // Sized once: growing a vector of elements one by one costs more than the whole compile.
    std::size_t total = 1;
    // Counts the items with an explicit stack. A root with two rules of three plain elements each
    // gives 1 + 2 + 6 = 9: eight slots for them and one spare for the start rule added when the
    // grammar has none.
    std::vector<const TfsXMLItem*> pending{m_grammar.Root()};
    while (!pending.empty()) {
        const TfsXMLItem* item = pending.back();
        pending.pop_back();
        total += static_cast<std::size_t>(item->Count());
        for (int i = 0; i < item->Count(); ++i)
            pending.push_back(item->Items(i));
    }
    m_elements.reserve(total);
    m_programRule = -1;
    m_programHasTerminator = false;
    TfsXMLItem* root = m_grammar.Root();
    // Rules first, so references resolve to their indexes.
    std::vector<int> rules;
    // Each child of the root gets a slot, also those that hold settings, such as parser and types.
    // That keeps a rule's index equal to its position in the root, which CompileElement relies on.
    for (int i = 0; i < root->Count(); ++i) {
        Element rule;
        rule.kind = Element::Kind::Rule;
        rule.isRule = true;
        m_elements.push_back(std::move(rule));
        rules.push_back(static_cast<int>(m_elements.size()) - 1);
    }
    for (int i = 0; i < root->Count(); ++i) {
        const TfsXMLItem& item = *root->Items(i);
        int index = rules[static_cast<std::size_t>(i)];
        m_elements[static_cast<std::size_t>(index)].node = qv::LowerCase(item.Prop("node"));
        m_elements[static_cast<std::size_t>(index)].text = qv::LowerCase(item.Prop("text"));
        for (int c = 0; c < item.Count(); ++c) {
            // The rule is looked up by index again after this call, because CompileElement appends
            // to the vector and may not leave earlier references valid if it grows.
            int child = CompileElement(*item.Items(c), false);
            m_elements[static_cast<std::size_t>(index)].children.push_back(child);
        }
    }
    // A rule of the program: the grammar's `program` (FindItem appends an empty one when absent).
    int programIndex = root->Find("program");
    // The added start rule has no children, so it matches without reading anything and text that
    // follows is reported as "Statement expected". Its slot comes after all the others.
    if (programIndex < 0) {
        root->FindItem("program");
        Element rule;
        rule.kind = Element::Kind::Rule;
        rule.isRule = true;
        m_elements.push_back(std::move(rule));
        m_programRule = static_cast<int>(m_elements.size()) - 1;
    } else {
        m_programRule = rules[static_cast<std::size_t>(programIndex)];
        // A start rule whose last element names an error ends with a required terminator
        // (PascalScript's final point, C++Script's main block): what follows it is not read.
        const Element& program = m_elements[static_cast<std::size_t>(m_programRule)];
        TfsXMLItem* programItem = root->Items(programIndex);
        // The test for children comes first, as an empty start rule would otherwise ask for item
        // -1.
        m_programHasTerminator = !program.children.empty() && !programItem->Items(programItem->Count() - 1)->Prop("err").empty();
    }
}

// Builds the element locally, compiles its children and only then appends it, so a child's index
// is lower than its parent's. With 10 slots in use, a sequence of two chars puts the chars at 10
// and 11 and itself at 12, which is returned.
int TfsILParser::CompileElement(const TfsXMLItem& item, bool isRule)
{
    using Kind = Element::Kind;
    Element element;
    element.isRule = isRule;
    std::string name = qv::LowerCase(item.Name);
    if (name == "char")
        element.kind = Kind::Char;
    else if (name == "keyword")
        element.kind = Kind::Keyword;
    else if (name == "ident")
        element.kind = Kind::Ident;
    else if (name == "number")
        element.kind = Kind::Number;
    else if (name == "string")
        element.kind = Kind::String;
    else if (name == "frstring")
        element.kind = Kind::FrString;
    else if (name == "eol")
        element.kind = Kind::Eol;
    else if (name == "sequence")
        element.kind = Kind::Sequence;
    else if (name == "switch")
        element.kind = Kind::Switch;
    else if (name == "optionalswitch")
        element.kind = Kind::OptionalSwitch;
    else if (name == "loop")
        element.kind = Kind::Loop;
    else if (name == "optionalloop")
        element.kind = Kind::OptionalLoop;
    else if (name == "optional")
        element.kind = Kind::Optional;
    else {
        // A name that is no built-in kind refers to a rule. Because only the index is stored,
        // rules may refer to themselves or to rules further down.
        element.kind = Kind::Reference;
        TfsXMLItem* root = m_grammar.Root();
        int rule = root->Find(item.Name);
        element.rule = rule; // rules occupy the first indexes, in the root's order
    }
    element.text = qv::LowerCase(item.Prop("text"));
    element.node = qv::LowerCase(item.Prop("node"));
    element.add = item.Prop("add");
    element.addText = item.Prop("addtext");
    element.hasAddText = !element.addText.empty();
    std::string err = item.Prop("err");
    // The err attribute names an entry of the parser's errors section. An unknown name leaves the
    // message empty, and RecordError then ignores the element.
    if (!err.empty()) {
        TfsXMLItem* errors = m_grammar.Root()->FindItem("parser")->FindItem("errors");
        int found = errors->Find(err);
        if (found >= 0)
            element.errorMessage = errors->Items(found)->Prop("text");
    }
    std::string skip = item.Prop("skip");
    element.skipZero = skip == "0";
    element.skipOne = skip == "1";
    element.term = item.Prop("term") == "1";
    std::vector<int> children;
    for (int c = 0; c < item.Count(); ++c)
        children.push_back(CompileElement(*item.Items(c), false));
    element.children = std::move(children);
    m_elements.push_back(std::move(element));
    return static_cast<int>(m_elements.size()) - 1;
}

bool TfsILParser::InUsesList(std::string_view name) const
{
    for (const std::string& used : UsesList)
        if (qv::SameText(used, name))
            return true;
    return false;
}

// Parses the text with the loaded grammar. On success the tree is in m_intermediate and the
// program's error fields are empty; on a syntax error it returns false and sets them. Other
// exceptions, such as a unit file that cannot be opened, pass through to the caller.
bool TfsILParser::SourceToIntermediate(std::string_view text)
{
    ParseState state;
    // The state is a local, so the guard below puts the old pointer back on every way out,
    // exceptions included.
    ParseState* savedState = m_state;
    m_state = &state;
    struct RestoreState {
        TfsILParser* parser;
        ParseState* saved;
        ~RestoreState() { parser->m_state = saved; }
    } restore{this, savedState};

    // Only the main program clears the name. A unit's parser leaves it alone, so the unit named
    // first when an error occurs is kept.
    if (UnitName.empty())
        m_program->ErrorUnitName.clear();
    // A base of 0 means no parse is running. A unit's parser is given its includer's base, so it
    // measures the stack of the whole chain and must not reset it.
    bool outermost = m_stackBase == 0;
    if (outermost)
        m_stackBase = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    struct ResetStackBase {
        std::uintptr_t& base;
        bool outermost;
        ~ResetStackBase()
        {
            if (outermost)
                base = 0;
        }
    } resetStackBase{m_stackBase, outermost};
    // Cleared before parsing, so a failed parse leaves no tree of an earlier text behind.
    m_intermediate.Root()->Clear();
    if (m_programRule < 0)
        CompileGrammar(); // no grammar loaded: the empty grammar's start rule matches nothing
    m_lexer.SetSource(text);

    // A "#language NAME" first line switches the grammar for this text and its units.
    int start = 1;
    // Lexer positions count from 1, offsets in the text from 0. For "#language PascalScript"
    // followed by CR LF, the name is read up to position 10, so the grammar name is cut from
    // offset 9 to 22, and parsing starts at offset 24, position 25.
    if (m_lexer.ReadSymbol() == "#" && qv::SameText(m_lexer.ReadName(), "language")) {
        std::size_t from = static_cast<std::size_t>(m_lexer.Position() - 1);
        std::size_t lineEnd = text.find_first_of("\r\n", from);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        LoadGrammar(qv::Trim(text.substr(from, lineEnd - from)));
        std::size_t next = lineEnd;
        if (next < text.size() && text[next] == '\r')
            ++next;
        if (next < text.size() && text[next] == '\n')
            ++next;
        start = static_cast<int>(next) + 1;
    }
    // Without a directive this gives back the symbols read while looking for it.
    m_lexer.SetPosition(start);

    bool matched = false;
    try {
        matched = Match(m_programRule);
        // Text after the program is an error, unless the start rule ends with a terminator
        // after which the text is not read. A start rule that fails without a message over a
        // text that is not empty reports the same error at the first token.
        if (state.errorMessage.empty() && !(matched && m_programHasTerminator)) {
            if (!matched)
                m_lexer.SetPosition(start);
            // In a grammar where line ends count, trailing ones are consumed here so that they are
            // not taken for text after the program.
            while (m_lexer.ReadLineEnd()) {
            }
            m_lexer.SkipBlanks();
            // The last character has position Size(), so equality still means unread text. When
            // only blanks remain nothing is recorded; an unmatched blank text therefore returns
            // false with an empty message.
            if (m_lexer.Position() <= m_lexer.Size()) {
                state.errorMessage = ParserStatementExpected;
                state.errorPosition = m_lexer.PositionText();
            }
        }
    } catch (const NestingTooDeep&) {
        // The guard whose constructor threw has already counted itself and its destructor does not
        // run, so the depth would stay one too high for the next parse.
        m_depth = 0;
        state.errorMessage = ParserNestingTooDeep;
        state.errorPosition = m_lexer.PositionText();
        matched = false;
    }

    bool result = false;
    if (matched && state.errorMessage.empty()) {
        std::string xml = "<?xml version=\"1.0\"?>\r\n<program>\r\n";
        for (const std::string& line : state.output) {
            xml += line;
            xml += "\r\n";
        }
        xml += "</program>";
        m_intermediate.LoadFromString(xml);
        // The grammar's types section is appended as the last child of the program node.
        TfsXMLItem* types = m_grammar.Root()->FindItem("types");
        m_intermediate.Root()->Add()->CopyTree(types);
        result = true;
    }
    // A message that a loop forgave leaves its position behind; a clean parse reports none.
    m_program->ErrorPosition = state.errorMessage.empty() ? std::string() : state.errorPosition;
    m_program->ErrorMessage = state.errorMessage;
    return result;
}

// Keeps the first message only and ignores elements without one. The position is that of the first
// token after the blanks at start. The lexer is left there, so callers have to set their own
// position afterwards.
void TfsILParser::RecordError(const Element& element, int start)
{
    ParseState& state = *m_state;
    if (element.errorMessage.empty() || !state.errorMessage.empty())
        return;
    state.errorMessage = element.errorMessage;
    m_lexer.SetPosition(start);
    m_lexer.SkipBlanks();
    state.errorPosition = m_lexer.PositionText();
    state.term = element.term;
}

// Matches one element, then its children as its continuation. Output is not undone by each failing
// element: lines already written stay until an enclosing rule with a node fails and ApplyNode cuts
// them off.
bool TfsILParser::Match(int index)
{
    using Kind = Element::Kind;
    struct DepthGuard {
        int& depth;
        DepthGuard(int& d, std::uintptr_t stackBase)
            : depth(d)
        {
            ++depth;
            auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            // Two limits: the count of nested matches and the stack bytes used since the outermost
            // parse. The stack is taken to grow downwards, and comparing the addresses first keeps
            // the unsigned subtraction from wrapping.
            if (depth > ParserMaxDepth || (stackBase > frame && stackBase - frame > ParserMaxStackBytes))
                throw NestingTooDeep();
        }
        ~DepthGuard() { --depth; }
    } guard(m_depth, m_stackBase);

    const Element& element = m_elements[static_cast<std::size_t>(index)];
    ParseState& state = *m_state;
    int start = m_lexer.Position();
    std::size_t startLine = state.output.size();
    bool result = true;
    bool hasToken = false;
    std::string token;

    switch (element.kind) {
    case Kind::Rule:
    case Kind::Sequence:
        break;
    case Kind::Char:
        if (!element.skipZero)
            m_lexer.SkipBlanks();
        token = m_lexer.ReadSymbol();
        hasToken = true;
        break;
    case Kind::Keyword:
        token = m_lexer.ReadIdentifier();
        hasToken = true;
        break;
    case Kind::Ident:
        token = m_lexer.ReadName();
        hasToken = true;
        break;
    case Kind::Number:
        token = m_lexer.ReadNumberLiteral();
        hasToken = true;
        break;
    case Kind::String:
        token = m_lexer.ReadStringLiteral();
        hasToken = true;
        break;
    case Kind::FrString: {
        token = m_lexer.ReadBracketText();
        hasToken = true;
        // Taken after the bracket text is read, so all six lines carry the position behind it.
        std::string pos = m_lexer.PositionText();
        state.output.push_back("<dsgn pos=\"" + pos + "\">");
        state.output.push_back("<node text=\"Get\" pos=\"" + pos + "\"/>");
        state.output.push_back("<expr pos=\"" + pos + "\">");
        state.output.push_back("<string text=\"" + EscapeAttribute("'" + token + "'", KeepReferences::Yes) + "\" pos=\"" + pos + "\"/>");
        state.output.push_back("</expr>");
        state.output.push_back("</dsgn>");
        break;
    }
    case Kind::Eol:
        result = m_lexer.ReadLineEnd();
        break;
    case Kind::Switch:
    case Kind::OptionalSwitch:
        // The first alternative that matches wins and later ones are not tried again if something
        // after the switch fails, so a longer form must stand before one that matches its
        // beginning. These returns also bypass the node and add handling below.
        for (int child : element.children)
            if (Match(child))
                return true;
        if (element.kind == Kind::OptionalSwitch)
            return true;
        RecordError(element, start);
        return false;
    case Kind::Loop:
    case Kind::OptionalLoop:
        return MatchLoop(element, start);
    case Kind::Optional:
        // A child that fails part-way gives back the whole group, and the element still succeeds.
        for (int child : element.children) {
            if (!Match(child)) {
                m_lexer.SetPosition(start);
                return true;
            }
        }
        return true;
    case Kind::Reference:
        if (element.rule < 0)
            throw qv::Exception(InvalidLanguageDefinition);
        // The rule runs first, so a message recorded inside it takes precedence over this
        // reference's own.
        result = Match(element.rule);
        break;
    }

    if (hasToken) {
        // An empty token means nothing of the wanted kind was read. Without a text attribute, a
        // token with any content matches.
        result = !token.empty();
        if (result && !element.text.empty())
            result = m_lexer.CaseSensitive() ? token == element.text : qv::SameText(token, element.text);
    }

    if (result) {
        // Done before the children are matched, so the node encloses only what the element itself
        // wrote, for a reference the output of its rule. The added line and the children's lines
        // follow after the closing tag.
        if (!element.isRule)
            ApplyNode(element.node, true, start, startLine);
        if (!element.add.empty()) {
            std::string text = EscapeAttribute(element.hasAddText ? element.addText : token, KeepReferences::Yes);
            // The position is the one reached after the token, not its beginning.
            state.output.push_back("<" + element.add + " text=\"" + text + "\" pos=\"" + m_lexer.PositionText() + "\"/>");
        }
        for (int child : element.children) {
            result = Match(child);
            if (!result)
                break;
        }
    } else {
        RecordError(element, start);
    }

    if (!result)
        m_lexer.SetPosition(start);
    // Only now is it known whether all children matched, so the rule's node either encloses their
    // lines or removes them.
    if (element.isRule)
        ApplyNode(element.node, result, start, startLine);
    return result;
}

// Repeats the children until a pass fails, the separator is missing or nothing more is read. With
// separator "," over "a, b)", pass one reads a and the comma, pass two reads b, finds ")" and
// returns to just after b; the loop succeeds there.
bool TfsILParser::MatchLoop(const Element& element, int start)
{
    ParseState& state = *m_state;
    // Counts passes begun, so more than one means at least one was completed.
    int passes = 0;
    bool result = true;
    int reached = start;
    for (;;) {
        int passStart = m_lexer.Position();
        ++passes;
        bool pass = true;
        for (int child : element.children) {
            pass = Match(child);
            if (!pass)
                break;
        }
        reached = m_lexer.Position();
        if (!pass) {
            // A pass that fails part-way gives back what its first elements consumed, so that
            // "a + b + ;" stops before its last "+" and the error is reported there.
            if (passes > 1)
                reached = passStart;
            result = false;
            break;
        }
        result = true;
        if (!element.text.empty()) {
            m_lexer.SkipBlanks();
            if (m_lexer.ReadSymbol() != element.text) {
                m_lexer.SetPosition(reached);
                break;
            }
        }
        // A pass that read nothing would repeat for ever.
        if (m_lexer.Position() == passStart)
            break;
    }
    if (passes > 1) {
        // Without either flag the message stays: the loop still reports success, but
        // SourceToIntermediate then rejects the text.
        if (element.skipOne || state.term)
            state.errorMessage.clear();
        m_lexer.SetPosition(reached);
        result = true;
    }
    // Reached when the very first pass failed: the optional loop counts as matched with nothing
    // read, while a plain loop fails.
    if (element.kind == Element::Kind::OptionalLoop && !result) {
        m_lexer.SetPosition(start);
        result = true;
    }
    return result;
}

// Uses startLine, the output size before the element, to find the lines that belong to it. With
// startLine 3 and five lines, the opening tag goes in at index 3 and the closing one ends up at
// index 6.
void TfsILParser::ApplyNode(const std::string& node, bool success, int start, std::size_t startLine)
{
    if (node.empty())
        return;
    ParseState& state = *m_state;
    if (node == "uses") {
        IncludeUnits(startLine);
        return;
    }
    if (!success) {
        state.output.resize(startLine);
        return;
    }
    // The lexer turns its current position into text, so it is moved to the first token of the
    // node and then back.
    int current = m_lexer.Position();
    m_lexer.SetPosition(start);
    m_lexer.SkipBlanks();
    std::string tag = "<" + node + " pos=\"" + m_lexer.PositionText() + "\"";
    m_lexer.SetPosition(current);
    if (node == "expr")
        tag += " pos1=\"" + m_lexer.PositionTextAt(current) + "\"";
    tag += ">";
    // Inserting at startLine leaves the smaller line indexes held by enclosing matches valid.
    state.output.insert(state.output.begin() + static_cast<std::ptrdiff_t>(startLine), std::move(tag));
    state.output.push_back("</" + node + ">");
}

// A handler in OnGetUnit replaces the file search completely, and what it leaves in the text is
// the unit, even when empty. Without search folders the unit name itself is used as the path.
std::string TfsILParser::ReadUnitText(const std::string& unitName)
{
    std::string unitText;
    if (m_program->OnGetUnit) {
        m_program->OnGetUnit(*m_program, unitName, unitText);
        return unitText;
    }
    // The first folder that holds the file; when none does, the path with the last folder,
    // whose reading then fails with the open error.
    namespace stdfs = std::filesystem;
    std::string path = unitName;
    std::error_code error;
    for (const std::string& folder : m_program->UnitSearchPaths) {
        path = folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += unitName;
        if (stdfs::is_regular_file(path, error))
            break;
    }
    // Checked again because the loop may end without a hit. The message distinguishes a path that
    // exists but is no regular file from one that is missing.
    if (!stdfs::is_regular_file(path, error))
        throw qv::EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(stdfs::exists(path, error) ? EISDIR : ENOENT));
    qv::TStringList lines;
    lines.LoadFromFile(path);
    return lines.Text();
}

// Replaces the lines written for a uses clause by one group per unit, holding the unit's own
// intermediate form.
void TfsILParser::IncludeUnits(std::size_t startLine)
{
    ParseState& state = *m_state;
    std::vector<std::string> fileLines(state.output.begin() + static_cast<std::ptrdiff_t>(startLine), state.output.end());
    state.output.resize(startLine);
    std::size_t insertAt = startLine;
    // Goes through the clause backwards while insertAt moves forwards, so for units A and B the
    // group of B comes before that of A.
    for (auto line = fileLines.rbegin(); line != fileLines.rend(); ++line) {
        // The name as the line holds it: the text attribute, without the string's quotes.
        static const std::string marker = "text=\"";
        std::size_t from = line->find(marker);
        if (from == std::string::npos)
            continue;
        from += marker.size();
        // The value ends at a quote followed by a space, where the next attribute begins, or else
        // at the next quote.
        std::size_t to = line->find("\" ", from);
        if (to == std::string::npos)
            to = line->find('"', from);
        if (to == std::string::npos)
            continue;
        std::string quoted = UnescapeAttribute(std::string_view(*line).substr(from, to - from));
        // Drops the first and last character, the string's quotes: 'Math.pas' has 10 characters,
        // and 8 are kept from index 1.
        std::string unitName = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
        if (InUsesList(unitName))
            continue;
        // Listed before it is parsed, so units that use each other in a circle are not included
        // without end.
        UsesList.push_back(unitName);

        // Lines end at CR, LF or CR LF; each is joined again with CR LF after it.
        qv::TStringList lines;
        lines.SetText(ReadUnitText(unitName));
        std::string joined = lines.Text();
        std::string unitXml;
        if (!joined.empty()) {
            // A parser of its own keeps this one's lexer position, elements and state untouched in
            // the middle of a match.
            TfsILParser unitParser(m_program);
            unitParser.UnitName = unitName;
            unitParser.LoadGrammar(m_languageName);
            unitParser.UsesList = UsesList;
            // Depth and stack base are handed on so that both nesting limits cover the includer as
            // well.
            unitParser.m_depth = m_depth;
            unitParser.m_stackBase = m_stackBase;
            if (unitParser.SourceToIntermediate(joined)) {
                // Takes over the units loaded further down, so that the remaining names of this
                // clause do not load them again.
                UsesList = unitParser.UsesList;
                std::string saved = unitParser.m_intermediate.SaveToString();
                // The unit's XML declaration is cut off, since the text is placed inside the
                // program's own document.
                std::size_t declarationEnd = saved.find("?>");
                unitXml = declarationEnd == std::string::npos ? saved : saved.substr(declarationEnd + 2);
            } else {
                // Setting the message makes the whole parse fail, although the remaining units are
                // still processed.
                state.errorMessage = m_program->ErrorMessage;
                state.errorPosition = m_program->ErrorPosition;
                // An inner unit that failed has already set its name; the units that include it
                // keep it.
                if (m_program->ErrorUnitName.empty())
                    m_program->ErrorUnitName = unitName;
            }
        }
        // The unit's whole XML is a single entry of the output, so the group counts as three
        // however long the unit is.
        std::vector<std::string> group{"<uses unit=\"" + EscapeAttribute(unitName, KeepReferences::Yes) + "\">", unitXml, "</uses>"};
        state.output.insert(state.output.begin() + static_cast<std::ptrdiff_t>(insertAt), group.begin(), group.end());
        insertAt += group.size();
    }
}

}
