// The grammar-driven parser: intermediate form of programs in the four languages, syntax errors
// with their positions, units, the language directive and nesting limits.
#include "script/fs_iilparser.h"

#include "platform/Exception.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_itools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace fs;

namespace {

// QV_TEST_DATA is a string literal from the build; wrapping it in std::string lets + join the two
// parts. The golden programs and the unit files are both read from below this folder.
const std::string DataDir = std::string(QV_TEST_DATA) + "/script";

// Copy of what one parse leaves behind, so it can be checked after the parser is gone. xml is
// filled only when ok is true; the last three fields come from the script object and are empty
// after a success.
struct ParseResult {
    bool ok = false;
    std::string xml;
    std::string message;
    std::string position;
    std::string unit;
};

// Splits `text` at line feeds into the script's Lines, as a host fills them.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text that ends in a line feed adds no empty line after it, and empty text gives no lines:
    // "a\n" gives one line, "\n\nx" gives three.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        // A carriage return left from a CR LF file is dropped, because ProgramText puts CR LF
        // after every line and would otherwise double it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        // When the last line has no line feed, end is the text size and start becomes one past it,
        // which ends the loop.
        start = end + 1;
    }
    return lines;
}

// Fills a list of lines or folders of the script object, whichever list type it uses.
template <class List>
void FillList(List& list, const std::vector<std::string>& items)
{
    // Only the branch that fits the list type is instantiated, so the other may name members that
    // the type lacks.
    if constexpr (requires { list.Clear(); }) {
        list.Clear();
        for (const std::string& item : items)
            list.Add(item);
    } else {
        // Like the branch above, this replaces the old content, so a script can be filled again
        // for a second parse.
        list.assign(items.begin(), items.end());
    }
}

// Parses a program given with line feeds the way the script object passes it: every line
// followed by CR LF. `raw` passes the text unchanged.
ParseResult Parse(TfsScript& script, std::string_view text, bool raw = false)
{
    // The parser lives for this call only, while the script belongs to the caller and keeps its
    // search paths, unit handler and error fields from one call to the next.
    TfsILParser parser(&script);
    // The grammar has to be loaded before parsing, since without one only empty text is accepted.
    // An unknown language name throws here.
    parser.LoadGrammar(script.SyntaxType);
    FillList(script.Lines, SplitLines(text));
    ParseResult result;
    // With raw the parser gets the text itself, so a last line without a line end stays that way;
    // otherwise ProgramText ends each line, the last one too.
    result.ok = parser.SourceToIntermediate(raw ? std::string(text) : script.ProgramText());
    if (result.ok)
        result.xml = parser.Intermediate().SaveToString();
    // Syntax errors are reported through the script object rather than the parser. They are copied
    // on success as well, which lets tests check that nothing was left there.
    result.message = script.ErrorMessage;
    result.position = script.ErrorPosition;
    result.unit = script.ErrorUnitName;
    return result;
}

// Uses a new script for each call, so no error text, search path or handler carries over between
// cases. Exceptions pass through to the test.
ParseResult Parse(const std::string& language, std::string_view text, bool raw = false)
{
    TfsScript script;
    script.SyntaxType = language;
    return Parse(script, text, raw);
}

// Reads the bytes unchanged; binary mode prevents line end translation. A file that can't be
// opened gives an empty string, so a missing golden XML shows up as a mismatch.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

// Start of each saved intermediate form. It is a plain char pointer, so the tests wrap it in
// std::string before joining text to it.
const char* const Declaration = "<?xml version=\"1.0\"?>";

} // namespace

// Pins the whole tree of one assignment, so a change in nesting, attribute order or positions
// fails here first.
TEST(fs_iilparser, WorkedExampleAssignment)
{
    ParseResult r = Parse("PascalScript", "begin\n  x := y + 1;\nend.");
    ASSERT_TRUE(r.ok) << r.message;
    // Positions are line:column, counted from 1. Elements such as dsgn and expr carry the column
    // where they start, while the one-character tokens carry the column just after them: x stands
    // in column 3, so its dsgn has 2:3 and its node 2:4. pos1 closes the expression the same way:
    // the 1 stands in column 12 and gives 2:13.
    EXPECT_EQ(r.xml, std::string(Declaration) +
                         "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"2:3\"><dsgn pos=\"2:3\"><node text=\"x\" pos=\"2:4\"/></dsgn>"
                         "<expr pos=\"2:8\" pos1=\"2:13\"><dsgn pos=\"2:8\"><node text=\"y\" pos=\"2:9\"/></dsgn><op text=\"+\" pos=\"2:11\"/>"
                         "<number text=\"1\" pos=\"2:13\"/></expr></assignstmt></compoundstmt><types/></program>");
    EXPECT_EQ(r.message, "");
}

TEST(fs_iilparser, WorkedExampleAsAStatementLine)
{
    // The PascalScript grammar with a start rule that reads a statement list, so that the
    // statement line stands alone as line 1.
    std::string grammar = FindGrammar("PascalScript");
    // These offsets point into a copy of the grammar text, so the registered PascalScript grammar
    // stays as it is for the other tests.
    std::size_t from = grammar.find("<program>");
    std::size_t to = grammar.find("</program>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The 10 is the length of the closing tag "</program>", so the whole element goes, from its
    // opening tag through its closing one.
    grammar.replace(from, to + 10 - from, "<program><stmtlist/></program>");
    // The changed grammar goes into the shared registry under a name of its own. Running the test
    // again just replaces the text of that entry.
    AddGrammar("QvTestPascalStatements", grammar);
    // Raw, so that the text is this one line with no line end after it.
    ParseResult r = Parse("QvTestPascalStatements", "  x := y + 1;", true);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.xml, std::string(Declaration) +
                         "<program><assignstmt pos=\"1:3\"><dsgn pos=\"1:3\"><node text=\"x\" pos=\"1:4\"/></dsgn>"
                         "<expr pos=\"1:8\" pos1=\"1:13\"><dsgn pos=\"1:8\"><node text=\"y\" pos=\"1:9\"/></dsgn><op text=\"+\" pos=\"1:11\"/>"
                         "<number text=\"1\" pos=\"1:13\"/></expr></assignstmt><types/></program>");
}

// Compares the full intermediate form of larger programs with stored XML. A deliberate change to a
// grammar or to the saved format needs the .xml files changed with it.
TEST(fs_iilparser, GoldenProgramOfEachLanguage)
{
    struct Case {
        const char* language;
        const char* file;
    } cases[] = {
        {"PascalScript", "Program.pas"},
        {"C++Script", "Program.cpp"},
        {"JScript", "Program.js"},
        {"BasicScript", "Program.vbs"},
        {"PascalScript", "Program2.pas"},
        {"C++Script", "Program2.cpp"},
        {"JScript", "Program2.js"},
        {"BasicScript", "Program2.vbs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = DataDir + "/golden/" + c.file;
        TfsScript script;
        script.SyntaxType = c.language;
        // Each unit is answered with empty text, so the result depends on the program file alone
        // and not on files in a search folder.
        script.OnGetUnit = [](TfsScript&, const std::string&, std::string& text) { text.clear(); };
        ParseResult r = Parse(script, ReadFile(path));
        ASSERT_TRUE(r.ok) << r.message << " at " << r.position;
        // Compared byte for byte, so even a line end added to the .xml file by an editor makes
        // this fail.
        EXPECT_EQ(r.xml, ReadFile(path + ".xml"));
    }
}

// The smallest accepted text of each language. The types element closes every program and holds
// the type aliases of the language's grammar; PascalScript and JScript have none, so theirs is
// empty.
TEST(fs_iilparser, MinimalProgramsAndTheTypesElement)
{
    EXPECT_EQ(Parse("PascalScript", "begin end.").xml, std::string(Declaration) + "<program><compoundstmt pos=\"1:1\"/><types/></program>");
    EXPECT_EQ(Parse("C++Script", "{}").xml,
              std::string(Declaration) + "<program><compoundstmt pos=\"1:1\"/><types><int type=\"integer\"/><long type=\"integer\"/>"
                                         "<void type=\"integer\"/><bool type=\"boolean\"/><float type=\"extended\"/></types></program>");
    EXPECT_EQ(Parse("JScript", "").xml, std::string(Declaration) + "<program><compoundstmt pos=\"1:1\"/><types/></program>");
    // An empty BasicScript text matches no statement: no program and no message.
    ParseResult basic = Parse("BasicScript", "");
    // A parse can fail with no message at all, so a caller has to look at the return value and not
    // only at ErrorMessage.
    EXPECT_FALSE(basic.ok);
    EXPECT_EQ(basic.message, "");
}

// One broken program per row. When the operand after an operator is missing, the expression ends
// before that operator and the statement's next token is asked for there: in "begin x := a + ;
// end." the + stands in column 14, so the result is "';' expected" at 1:14, not a complaint about
// the operand.
TEST(fs_iilparser, FirstSyntaxErrorWithItsPosition)
{
    struct Case {
        const char* language;
        const char* source;
        const char* message;
        const char* position;
    } cases[] = {
        {"PascalScript", "begin\n  x := 1\n.", "';' expected", "3:1"},
        {"PascalScript", "begin x := a + ; end.", "';' expected", "1:14"},
        {"PascalScript", "begin x := a + b + ; end.", "';' expected", "1:18"},
        {"PascalScript", "begin if a = then x := 1; end.", "'THEN' expected", "1:12"},
        {"PascalScript", "begin x := (1 + 2; end.", "')' expected", "1:18"},
        {"PascalScript", "begin if x y := 1; end.", "'THEN' expected", "1:12"},
        {"PascalScript", "begin for i = 1 to 2 do ; end.", "':' expected", "1:13"},
        {"PascalScript", "begin for i := 1 do x; end.", "'TO' or 'DOWNTO' expected", "1:18"},
        {"PascalScript", "begin while x x := 1; end.", "'DO' expected", "1:15"},
        {"PascalScript", "begin repeat x := 1; end.", "'UNTIL' expected", "1:22"},
        {"PascalScript", "begin case x 1: end.", "'OF' expected", "1:14"},
        {"PascalScript", "begin case x of 1: y := 2; end.", "';' expected", "1:31"},
        {"PascalScript", "begin try x := 1; end.", "'FINALLY' or 'EXCEPT' expected", "1:19"},
        {"PascalScript", "var x integer; begin end.", "':' expected", "1:7"},
        {"PascalScript", "var x: ; begin end.", "Identifier expected", "1:8"},
        {"PascalScript", "const c 1; begin end.", "'=' expected", "1:9"},
        {"PascalScript", "begin x := ; end.", "Expression expected", "1:12"},
        {"PascalScript", "", "'BEGIN' expected", "1:1"},
        {"PascalScript", "begin end", "'.' expected", "2:1"},
        {"PascalScript", "program; begin end.", "Identifier expected", "1:8"},
        {"PascalScript", "begin x := <abc; end.", "'>' expected", "2:1"},
        {"PascalScript", "begin x := 'abc; end.", "Expression expected", "1:12"},
        {"PascalScript", "begin x := y.; end.", "Identifier expected", "1:14"},
        {"PascalScript", "begin x := a[1; end.", "']' expected", "1:15"},
        {"PascalScript", "function f: ; begin end; begin end.", "Identifier expected", "1:13"},
        {"PascalScript", "begin\n  x := 1;\n  y := (2\nend.", "')' expected", "4:1"},
        {"C++Script", "{ x = 1 }", "';' expected", "1:9"},
        {"C++Script", "{ if x) y = 1; }", "'(' expected", "1:6"},
        {"C++Script", "{ x = (1; }", "')' expected", "1:9"},
        {"C++Script", "{ x = 1;", "'}' expected", "2:1"},
        {"C++Script", "int x\n{}", "';' expected", "2:1"},
        {"C++Script", "x = 1;", "'{' expected", "1:1"},
        {"C++Script", "#define 1\n{}", "Identifier expected", "1:9"},
        {"C++Script", "#define X\n{}", "Expression expected", "2:1"},
        {"C++Script", "#inclde \"a\"\n{}", "'DEFINE' expected", "1:2"},
        {"C++Script", "{ do x++; (i); }", "'WHILE' expected", "1:11"},
        {"C++Script", "{ If (x) y = 1; }", "';' expected", "1:10"}, // If is no keyword here
        {"C++Script", "{ try { } x = 1; }", "'FINALLY' or 'EXCEPT' expected", "1:11"},
        {"C++Script", "{ switch (x) case 1: ; }", "'{' expected", "1:14"},
        {"C++Script", "{ x = a[1; }", "']' expected", "1:10"},
        {"JScript", "x = ;", "Expression expected", "1:5"},
        {"JScript", "if x) y = 1;", "'(' expected", "1:4"},
        {"JScript", "function (a) {}", "Expression expected", "1:10"},
        {"JScript", "x = 1; )", "Statement expected", "1:8"},
        {"JScript", "{ x = 1;", "'}' expected", "2:1"},
        {"JScript", "do x++; y", "'WHILE' expected", "1:9"},
        {"JScript", "switch (x) case 1: y;", "'{' expected", "1:12"},
        {"JScript", "try x = 1; y = 2;", "'FINALLY' or 'EXCEPT' expected", "1:12"},
        {"JScript", "for (i = 0 i < 2; i++) ;", "';' expected", "1:12"},
        {"BasicScript", "if x y = 1", "'THEN' expected", "1:6"},
        {"BasicScript", "for i 1 to 2\nnext", "'=' expected", "1:7"},
        {"BasicScript", "for i = 1 2\nnext", "'TO' expected", "1:11"},
        {"BasicScript", "while x\n y = 1", "'WEND' expected", "3:1"},
        {"BasicScript", "for i = 1 to 2", "'NEXT' expected", "2:1"},
        {"BasicScript", "sub a\nend", "'SUB' expected", "2:4"},
        {"BasicScript", "function f\nend", "'FUNCTION' expected", "2:4"},
        {"BasicScript", "select x", "'CASE' expected", "1:8"},
        {"BasicScript", "x = 1 y", "End of line expected", "1:7"},
        {"BasicScript", "try\nx = 1\nend try", "'FINALLY' or 'CATCH' expected", "3:1"},
        {"BasicScript", "if x then\ny = 1\nend", "'IF' expected", "3:4"},
        {"BasicScript", "select case x\ncase 1:\nend", "'SELECT' expected", "3:4"},
        {"BasicScript", "do\nx = 1\nloop while", "Expression expected", "3:11"},
        {"BasicScript", "with x\ny = 1\nend", "'WITH' expected", "3:4"},
        {"BasicScript", "try\nfinally\nend", "'TRY' expected", "3:4"},
        // Lines that begin no statement are reported, not silently dropped.
        {"BasicScript", "REM comment\nx = 1", "Statement expected", "1:1"},
        {"BasicScript", "x = 1\nREM comment\ny = 2", "Statement expected", "2:1"},
        {"BasicScript", "then", "Statement expected", "1:1"},
        {"BasicScript", "x = 1 +\ny = 2", "End of line expected", "1:7"},
    };
    for (const Case& c : cases) {
        // Adds language and source to each failure message, since the rows share the same checks.
        SCOPED_TRACE(std::string(c.language) + ": " + c.source);
        ParseResult r = Parse(c.language, c.source);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.position, c.position);
        // The error lies in the main text, so no unit may be named.
        EXPECT_EQ(r.unit, "");
    }
}

// Programs at the edge of the grammars that must pass. Only acceptance is checked here, not the
// tree that comes out.
TEST(fs_iilparser, WhatTheGrammarsAcceptAndIgnore)
{
    struct Case {
        const char* language;
        const char* source;
    } cases[] = {
        {"PascalScript", "const a = 1; b = 2;\nbegin end."}, // the constant loop forgives the term error
        {"PascalScript", "begin end. anything after the final point"},
        {"PascalScript", "begin x := 1 end."},
        {"PascalScript", "begin case x of 1: y := 1; 2: ; else y := 0 end end."},
        {"C++Script", "{} anything after the main block"},
        {"C++Script", "int i = 0;\n{ i++; i -= 2; return; }"},
        {"JScript", "x = 1\ny = 2"},
        {"BasicScript", "x = 1 ' comment\nremainder = 5\ny = 2"}, // "rem..." is a comment
        {"BasicScript", "x = 1 + _\n  2"},                    // line continuation
        {"BasicScript", "\n\n\nx = 1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.source);
        ParseResult r = Parse(c.language, c.source);
        EXPECT_TRUE(r.ok);
        // Errors met and forgiven on the way, as in the row with two constants, must not stay
        // behind in the script once the parse succeeds.
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(r.position, "");
    }
}

TEST(fs_iilparser, ExpressionPositions)
{
    ParseResult r = Parse("PascalScript", "begin x := 123456 + 1; end.");
    ASSERT_TRUE(r.ok);
    // The number 123456 starts in column 12, and the final 1 stands in column 21, so pos1 is 1:22.
    // The expression is searched for on its own, so other changes in the tree don't affect this
    // check.
    EXPECT_NE(r.xml.find("<expr pos=\"1:12\" pos1=\"1:22\">"), std::string::npos) << r.xml;

    // The C++Script compound assignment and increment keep their operator.
    ParseResult cpp = Parse("C++Script", "{ a *= 2; b--; }");
    ASSERT_TRUE(cpp.ok);
    // The * stands in column 5 and is kept without its =, with the column after it, 1:6.
    EXPECT_NE(cpp.xml.find("<modificator text=\"*\" pos=\"1:6\"/>"), std::string::npos) << cpp.xml;
    // The two minus signs fill columns 12 and 13; the text keeps one of them and the position
    // comes after both, at 1:14.
    EXPECT_NE(cpp.xml.find("<modificator text=\"-\" pos=\"1:14\"/>"), std::string::npos) << cpp.xml;

    // Escaped text: a string holding a double quote and angle brackets.
    ParseResult js = Parse("JScript", "s = \"<\\\"x\\\">\";");
    ASSERT_TRUE(js.ok);
    // The string comes out in single quotes although the source used double ones. The backslash
    // escapes are resolved first, then <, " and > are written as the numeric references 60, 34 and
    // 62.
    EXPECT_NE(js.xml.find("<string text=\"'&#60;&#34;x&#34;&#62;'\""), std::string::npos) << js.xml;
}

// A BasicScript statement ends with the line end token, which the script object normally supplies
// through ProgramText.
TEST(fs_iilparser, BasicLastLineNeedsALineEnd)
{
    // Raw, because the usual path would add the missing CR LF and the text would then parse.
    ParseResult r = Parse("BasicScript", "x = 1", true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "End of line expected");
    // The text has five characters, so the missing line end is reported in column 6, just past
    // them.
    EXPECT_EQ(r.position, "1:6");
}

TEST(fs_iilparser, LanguageDirectiveOnTheFirstLine)
{
    ParseResult js = Parse("PascalScript", "#language JScript\nx = 1;");
    ASSERT_TRUE(js.ok) << js.message;
    // The directive keeps its place in the line count: the assignment after it is at 2:1, not 1:1.
    EXPECT_NE(js.xml.find("<assignstmt pos=\"2:1\">"), std::string::npos) << js.xml;

    // The switch gives the lexer of the named language: Pascal keywords in any case after C++Script.
    ParseResult pascal = Parse("C++Script", "# Language  PascalScript  \nBEGIN X := 1 END.");
    // The directive's word may be in any case and may have spaces before and after it, as may the
    // language name. BEGIN is accepted only if the case rule of C++Script, where If is no keyword,
    // has been replaced too.
    EXPECT_TRUE(pascal.ok) << pascal.message << " at " << pascal.position;
    // ...and no BasicScript "rem" comments after BasicScript.
    ParseResult fromBasic = Parse("BasicScript", "#language PascalScript\nbegin remainder := 1 end.");
    // With the comment rule of BasicScript still active, "remainder" would begin a comment and the
    // rest of the line, with its end, would be lost.
    EXPECT_TRUE(fromBasic.ok) << fromBasic.message << " at " << fromBasic.position;

    // Raw text has a bare line feed here, so the directive line must end at that as well as at CR
    // LF.
    ParseResult lf = Parse("PascalScript", "#language JScript\nx = 1;", true);
    EXPECT_TRUE(lf.ok) << lf.message;

    // An unknown language is raised as an exception, unlike a syntax error, which goes into the
    // script's error fields.
    try {
        Parse("PascalScript", "#language Cobol\nbegin end.");
        // Reached only when Parse returns, so a missing exception counts as a failure.
        ADD_FAILURE() << "no exception";
    } catch (const qv::Exception& e) {
        EXPECT_STREQ(e.what(), "Language 'Cobol' not found");
    }
    // Not a directive: "#" not first, or another word.
    EXPECT_FALSE(Parse("PascalScript", " #language JScript\nx = 1;").ok);
}

TEST(fs_iilparser, UnknownLanguageAndBrokenGrammar)
{
    TfsScript script;
    TfsILParser parser(&script);
    // An unknown name fails at loading; the same parser object can still load another grammar
    // below.
    EXPECT_THROW(parser.LoadGrammar("NoSuchLanguage"), qv::Exception);

    // The program rule refers to a rule named missing that is defined nowhere; the other elements
    // are present.
    AddGrammar("QvTestBrokenGrammar", "<?xml version=\"1.0\"?><language><parser/><types/><empty/><program><missing/></program></language>");
    // The name is found in lower case because lookup ignores case. Loading doesn't follow rule
    // references, so the broken one goes unnoticed at this point.
    parser.LoadGrammar("qvtestbrokengrammar");
    try {
        // The undefined rule is met only when parsing reaches it, which is why the exception comes
        // from this call.
        parser.SourceToIntermediate("x");
        ADD_FAILURE() << "no exception";
    } catch (const qv::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid language definition");
    }
}

// Checks that nesting is limited, without fixing the limit: 50 levels must pass, while 50000 or
// more must end in an ordinary failed parse. Recursion without a limit could exhaust the stack at
// such depths.
TEST(fs_iilparser, DeepNestingEndsInASyntaxError)
{
    for (int depth : {50, 100000}) {
        SCOPED_TRACE(depth);
        // Depth 50 gives 50 opening brackets, the 1 and 50 closing brackets. The brackets balance,
        // so depth is the sole reason for the larger case to fail.
        std::string expression = std::string(static_cast<std::size_t>(depth), '(') + "1" + std::string(static_cast<std::size_t>(depth), ')');
        ParseResult r = Parse("PascalScript", "begin x := " + expression + "; end.");
        if (depth == 50) {
            EXPECT_TRUE(r.ok) << r.message;
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, ParserNestingTooDeep);
        }
    }
    // The blocks are never closed, but the limit has to be hit first, so the message is about
    // nesting and not "'}' expected".
    std::string blocks;
    for (int i = 0; i < 50000; ++i)
        blocks += "{";
    ParseResult cpp = Parse("C++Script", blocks);
    EXPECT_FALSE(cpp.ok);
    EXPECT_EQ(cpp.message, ParserNestingTooDeep);
    // Repeats the check for statements that span lines. Each "if" opens inside the one before, so
    // the line count equals the depth.
    std::string ifs;
    for (int i = 0; i < 50000; ++i)
        ifs += "if x then\n";
    ParseResult basic = Parse("BasicScript", ifs);
    EXPECT_FALSE(basic.ok);
    EXPECT_EQ(basic.message, ParserNestingTooDeep);
}

// ---- Units ----------------------------------------------------------------------------------

class fs_iilparserUnits : public testing::Test {
protected:
    void SetUp() override
    {
        // The empty entry stands for the current folder. The other two are given once without and
        // once with a closing slash, so both spellings have to work.
        SetSearchPaths({"", DataDir + "/units", DataDir + "/units/unit/"});
    }

    // Replaces the whole list, so a test can set its own folders after SetUp has run.
    void SetSearchPaths(std::initializer_list<std::string> folders) { FillList(m_script.UnitSearchPaths, folders); }

    // Parses with the fixture's script instead of a new one, so the search paths and a unit
    // handler set by the test take effect.
    ParseResult ParseMain(const std::string& language, std::string_view text)
    {
        m_script.SyntaxType = language;
        return Parse(m_script, text);
    }

    // The framework builds a new fixture for each test, so this script is shared by the parses
    // within one test but not between tests.
    TfsScript m_script;
};

TEST_F(fs_iilparserUnits, UnitsAreFoundOnTheSearchListAndEmbedded)
{
    ParseResult r = ParseMain("PascalScript", "uses 'first.pas';\nbegin end.");
    ASSERT_TRUE(r.ok) << r.message << " at " << r.position << " in " << r.unit;
    // first.pas uses unit/second.pas; each unit is a program of its own inside a uses element.
    std::string second = "<uses unit=\"second.pas\"><program><var pos=\"1:5\"><ident text=\"b\" pos=\"1:6\"/>";
    std::string first = "<program><uses unit=\"first.pas\"><program>" + second;
    // Compares only the start of the XML: the declaration, then first.pas nested in the main
    // program and second.pas nested in first.pas.
    EXPECT_EQ(r.xml.compare(0, std::string(Declaration).size() + first.size(), std::string(Declaration) + first), 0) << r.xml;
    // Positions inside a unit count from the start of that unit's own text, so this 2:5 is a place
    // in first.pas and not in the main program.
    EXPECT_NE(r.xml.find("</uses><var pos=\"2:5\"><ident text=\"a\" pos=\"2:6\"/>"), std::string::npos);
    EXPECT_TRUE(r.xml.ends_with("</uses><compoundstmt pos=\"2:1\"/><types/></program>")) << r.xml;
}

TEST_F(fs_iilparserUnits, UnitsOfOneClauseAppearInReverseAndOnlyOnce)
{
    // Taken from the last to the first: second.pas, first.pas (whose own use of second.pas is
    // already satisfied), third.pas (the same for first.pas), and FIRST.PAS is first.pas again.
    ParseResult r = ParseMain("PascalScript", "uses 'FIRST.PAS', 'third.pas', 'first.pas', 'second.pas';\nbegin end.");
    ASSERT_TRUE(r.ok) << r.message;
    std::size_t secondAt = r.xml.find("<uses unit=\"second.pas\">");
    std::size_t thirdAt = r.xml.find("<uses unit=\"third.pas\">");
    std::size_t firstAt = r.xml.find("<uses unit=\"first.pas\">");
    // These have to stop the test: npos is the largest size_t, so a missing third.pas would
    // otherwise satisfy the order check below.
    ASSERT_NE(secondAt, std::string::npos);
    ASSERT_NE(thirdAt, std::string::npos);
    ASSERT_NE(firstAt, std::string::npos);
    // The order is second, first, third. The clause is worked from its end, and a unit already
    // taken through another unit's clause is not placed again.
    EXPECT_LT(secondAt, firstAt);
    EXPECT_LT(firstAt, thirdAt);
    // Searching from one past the first hit finds a second element if there is one.
    EXPECT_EQ(r.xml.find("<uses unit=\"second.pas\">", secondAt + 1), std::string::npos);
    EXPECT_EQ(r.xml.find("<uses unit=\"first.pas\">", firstAt + 1), std::string::npos);
    // Unit names are compared without regard to case, and the spelling taken first is the one
    // kept.
    EXPECT_EQ(r.xml.find("FIRST.PAS"), std::string::npos);
}

TEST_F(fs_iilparserUnits, ErrorInsideAUnitNamesTheUnit)
{
    ParseResult r = ParseMain("PascalScript", "uses 'broken.pas';\nbegin end.");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Expression expected");
    // Line and column refer to the text of broken.pas, so they mean nothing to a user without the
    // unit name checked next.
    EXPECT_EQ(r.position, "2:8");
    EXPECT_EQ(r.unit, "broken.pas");

    // A clean compile afterwards leaves no unit name behind.
    ParseResult clean = ParseMain("PascalScript", "begin end.");
    // The same script object is used again, so this shows that a new parse clears the unit name
    // left by the failed one.
    EXPECT_TRUE(clean.ok);
    EXPECT_EQ(clean.unit, "");
}

TEST_F(fs_iilparserUnits, EmptyUnitAndMissingUnit)
{
    ParseResult empty = ParseMain("PascalScript", "uses 'empty.pas';\nbegin end.");
    ASSERT_TRUE(empty.ok) << empty.message;
    // An empty unit isn't parsed as a program: its uses element stays without content, and no
    // error is reported.
    EXPECT_NE(empty.xml.find("<uses unit=\"empty.pas\"/>"), std::string::npos) << empty.xml;

    // A unit found in no folder raises an exception instead of filling the script's error fields.
    try {
        ParseMain("PascalScript", "uses 'nowhere.pas';\nbegin end.");
        ADD_FAILURE() << "no exception";
    } catch (const qv::Exception& e) {
        // The path in the message is built from the last folder of the search list, so changing
        // the order in SetUp changes this text.
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + DataDir + "/units/unit/nowhere.pas\". No such file or directory");
    }
}

TEST_F(fs_iilparserUnits, JScriptImportsAndCycles)
{
    ParseResult r = ParseMain("JScript", "import \"lib.js\", \"cycle.js\";\nx = twice(lib);");
    // A unit already taken is not read again, so imports that lead back to an earlier unit come to
    // an end.
    ASSERT_TRUE(r.ok) << r.message << " at " << r.position << " in " << r.unit;
    // The var follows the opening of the program directly, so no further unit is embedded inside
    // cycle.js.
    EXPECT_NE(r.xml.find("<uses unit=\"cycle.js\"><program><compoundstmt pos=\"1:1\"><var pos=\"2:5\">"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("<uses unit=\"lib.js\"><program>"), std::string::npos);
}

TEST_F(fs_iilparserUnits, GetUnitHandlerSuppliesTheText)
{
    std::vector<std::string> asked;
    // The handler records the names in the order asked for and supplies the text through its last
    // parameter. It holds a reference to the local list, so it must not be called after this test
    // body ends.
    m_script.OnGetUnit = [&](TfsScript&, const std::string& name, std::string& text) {
        asked.push_back(name);
        text = name == "a.bas" ? "x = 1\ny = 2" : "";
    };
    ParseResult r = ParseMain("BasicScript", "imports \"a.bas\", \"b.bas\"\nz = 3");
    // The text given for a.bas has no line end after "y = 2" and still parses, unlike the raw main
    // text in BasicLastLineNeedsALineEnd.
    ASSERT_TRUE(r.ok) << r.message;
    // The clause is worked from its end here too, so b.bas is asked for before a.bas, and each
    // just once.
    EXPECT_EQ(asked, (std::vector<std::string>{"b.bas", "a.bas"}));
    EXPECT_NE(r.xml.find("<uses unit=\"a.bas\"><program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:1\">"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("<uses unit=\"b.bas\"/>"), std::string::npos);
}

TEST_F(fs_iilparserUnits, DirectiveSwitchesTheUnitsToo)
{
    // This text is no valid PascalScript program, which needs a begin, so the parse succeeds only
    // if the unit is read with the language named in the main program's directive.
    m_script.OnGetUnit = [](TfsScript&, const std::string&, std::string& text) { text = "var u = 1;"; };
    ParseResult r = ParseMain("PascalScript", "#language JScript\nimport \"u.js\";");
    ASSERT_TRUE(r.ok) << r.message << " at " << r.position << " in " << r.unit;
    EXPECT_NE(r.xml.find("<uses unit=\"u.js\"><program><compoundstmt pos=\"1:1\"><var pos=\"1:5\">"), std::string::npos) << r.xml;
}

TEST_F(fs_iilparserUnits, SearchOrderInATemporaryFolder)
{
    namespace stdfs = std::filesystem;
    stdfs::path folder = stdfs::temp_directory_path() / ("qv_units_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // Makes the folder and its unit subfolder in one call; both must exist before write opens
    // files in them.
    stdfs::create_directories(folder / "unit");
    // The stream closes at the end of each call, so the content is on disk before the parser opens
    // the file.
    auto write = [](const stdfs::path& path, const std::string& text) {
        std::ofstream file(path, std::ios::binary);
        file << text;
    };
    // The two versions of both.cpp declare differently named variables, so the XML tells which one
    // was opened.
    write(folder / "both.cpp", "int fromProgramFolder;\n{}\n");
    write(folder / "unit" / "both.cpp", "int fromUnitFolder;\n{}\n");
    write(folder / "unit" / "only.cpp", "int onlyInUnitFolder;\n{}\n");
    // The earlier folder wins: both.cpp must come from the program folder, while only.cpp is found
    // after passing on to the unit folder.
    SetSearchPaths({"", folder.string(), (folder / "unit").string()});
    ParseResult r = ParseMain("C++Script", "#include \"both.cpp\", \"only.cpp\"\n{}");
    // Removed before the checks, because a failing ASSERT_TRUE returns from the test at once and
    // would leave the files behind.
    stdfs::remove_all(folder);
    ASSERT_TRUE(r.ok) << r.message << " at " << r.position << " in " << r.unit;
    EXPECT_NE(r.xml.find("fromProgramFolder"), std::string::npos) << r.xml;
    EXPECT_EQ(r.xml.find("fromUnitFolder"), std::string::npos);
    // only.cpp stands last in the clause, so it is taken first and comes out ahead of both.cpp.
    EXPECT_LT(r.xml.find("onlyInUnitFolder"), r.xml.find("fromProgramFolder"));
}

TEST(fs_iilparser, ParserWithoutGrammarBuildsAnEmptyProgram)
{
    TfsScript script;
    TfsILParser parser(&script);
    // With no grammar loaded no rule consumes any text, so only empty input is read to its end and
    // succeeds.
    EXPECT_TRUE(parser.SourceToIntermediate(""));
    EXPECT_EQ(parser.Intermediate().SaveToString(), std::string(Declaration) + "<program><types/></program>");
    // The same parser is used again; the word is left over unread, which gives the error for text
    // that begins no statement.
    EXPECT_FALSE(parser.SourceToIntermediate("anything"));
    EXPECT_EQ(script.ErrorMessage, ParserStatementExpected);
}
