// The script lexer: blanks and comments, tokens, line ends and position texts.
#include "script/fs_iparser.h"

#include <gtest/gtest.h>

using namespace fs;

namespace {

TfsParser PascalLexer(std::string_view source)
{
    TfsParser lexer;
    lexer.SetSource(source);
    return lexer;
}

TfsParser CppLexer(std::string_view source)
{
    TfsParser lexer;
    lexer.SetCommentBlock1("/*,*/");
    lexer.SetCommentBlock2("/*,*/");
    lexer.SetStringQuotes("\"");
    lexer.SetHexSequence("0x");
    lexer.SetCaseSensitive(true);
    lexer.SetSource(source);
    return lexer;
}

TfsParser BasicLexer(std::string_view source)
{
    TfsParser lexer;
    lexer.SetCommentLine1("'");
    lexer.SetCommentLine2("rem");
    lexer.SetCommentBlock1("/\\,/\\");
    lexer.SetCommentBlock2("/\\,/\\");
    lexer.SetStringQuotes("\"");
    lexer.SetHexSequence("0x");
    lexer.SetSkipEOL(false);
    lexer.SetSkipChar("_");
    lexer.AddKeyword("rem");
    lexer.SetSource(source);
    return lexer;
}

} // namespace

TEST(fs_iparser, StringLiterals)
{
    struct Case {
        const char* lang;
        const char* source;
        const char* expected;
    } cases[] = {
        {"pas", "'it''s'", "'it's'"},
        {"pas", "'a'#13#10'b'", "'a\r\nb'"},
        {"pas", "#65#$42", "'AB'"},
        {"pas", "'tab\there'", "'tab\there'"},
        {"pas", "'open\r\n'", ""},
        {"pas", "'at end", ""},
        {"pas", "#x", ""},
        {"cpp", "\"a\\tb\"", "'atb'"},
        {"cpp", "\"a\\nb\"", "'a\nb'"},
        {"cpp", "\"\\x41\\X42\"", "'AB'"},
        {"cpp", "\"q\\\"q\\\\\"", "'q\"q\\'"},
        {"cpp", "\"x\\x\"", "'x'"},
        {"cpp", "\"a\"#0x41", "'aA'"},
        {"cpp", "\"open", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TfsParser lexer = std::string_view(c.lang) == "pas" ? PascalLexer(c.source) : CppLexer(c.source);
        EXPECT_EQ(lexer.ReadStringLiteral(), c.expected);
        if (std::string_view(c.expected).empty()) {
            EXPECT_EQ(lexer.Position(), 1); // the position stays at the opening quote
        }
    }
}

TEST(fs_iparser, NumberLiterals)
{
    struct Case {
        const char* lang;
        const char* source;
        const char* expected;
        int position; // after the read
    } cases[] = {
        {"pas", "123", "123", 4},
        {"pas", "1.5", "1.5", 4},
        {"pas", "1e5", "1e5", 4},
        {"pas", "2.5E-3", "2.5E-3", 7},
        {"pas", "1e+", "1", 2},      // an incomplete exponent is no part of the number
        {"pas", "1..5", "1", 2},     // a range: the number stands alone before the points
        {"pas", "1.x", "1", 2},
        {"pas", "$1F", "$1F", 4},
        {"pas", "$", "", 1},
        {"pas", "x1", "", 1},
        {"cpp", "0x1F", "$1F", 5},
        {"cpp", "0x", "", 1}, // the prefix without a digit is no number
        {"cpp", "10", "10", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TfsParser lexer = std::string_view(c.lang) == "pas" ? PascalLexer(c.source) : CppLexer(c.source);
        EXPECT_EQ(lexer.ReadNumberLiteral(), c.expected);
        EXPECT_EQ(lexer.Position(), c.position);
    }
}

TEST(fs_iparser, IdentifiersKeywordsAndSymbols)
{
    TfsParser lexer = PascalLexer("  Begin _x1 9a");
    lexer.AddKeyword("begin");
    EXPECT_TRUE(lexer.InKeywordList("BEGIN"));
    EXPECT_EQ(lexer.ReadName(), ""); // a keyword is no name, and stays consumed
    EXPECT_EQ(lexer.Position(), 8);
    EXPECT_EQ(lexer.ReadIdentifier(), "_x1");
    EXPECT_EQ(lexer.ReadIdentifier(), ""); // a digit cannot begin one
    lexer.SkipBlanks();
    EXPECT_EQ(lexer.ReadSymbol(), "");

    TfsParser cpp = CppLexer("If if");
    cpp.AddKeyword("if");
    EXPECT_EQ(cpp.ReadName(), "If"); // case-sensitive keywords
    EXPECT_EQ(cpp.ReadName(), "");

    TfsParser symbols = PascalLexer("!/:@[`{~_a");
    std::string read;
    for (std::string s; !(s = symbols.ReadSymbol()).empty();)
        read += s;
    EXPECT_EQ(read, "!/:@[`{~_");
}

TEST(fs_iparser, CommentsAndBlanks)
{
    TfsParser lexer = PascalLexer("{one} (* two *) // three\r\n  x");
    lexer.SkipBlanks();
    EXPECT_EQ(lexer.ReadIdentifier(), "x");

    TfsParser unclosed = PascalLexer("x { never closed");
    unclosed.ReadIdentifier();
    unclosed.SkipBlanks();
    EXPECT_EQ(unclosed.Position(), unclosed.Size() + 1);

    // BasicScript: "rem" is compared with case and without regard to what follows.
    TfsParser basic = BasicLexer("remainder = 1\r\nREM x\r\n");
    EXPECT_EQ(basic.ReadIdentifier(), "REM");
    TfsParser basic1 = BasicLexer("x\r\nremainder = 1\r\ny");
    EXPECT_EQ(basic1.ReadIdentifier(), "x");
    EXPECT_TRUE(basic1.ReadLineEnd());
    EXPECT_EQ(basic1.ReadIdentifier(), "y");

    // A line comment after code stops before the line end, which is still seen.
    TfsParser basic2 = BasicLexer("x ' note\r\ny");
    EXPECT_EQ(basic2.ReadIdentifier(), "x");
    EXPECT_TRUE(basic2.ReadLineEnd());
    EXPECT_EQ(basic2.ReadIdentifier(), "y");

    // The skip character drops itself and its line end, also without a line end after it.
    TfsParser basic3 = BasicLexer("a _\r\n  b _c");
    EXPECT_EQ(basic3.ReadIdentifier(), "a");
    EXPECT_FALSE(basic3.ReadLineEnd());
    EXPECT_EQ(basic3.ReadIdentifier(), "b");
    EXPECT_EQ(basic3.ReadIdentifier(), "c");

    // A long run of skip characters does not recurse.
    TfsParser many = BasicLexer(std::string(200000, '_') + "z");
    EXPECT_EQ(many.ReadIdentifier(), "z");
}

TEST(fs_iparser, LineEnds)
{
    TfsParser basic = BasicLexer("a  \r\n\r\n\r\nb\r\n  \r\nc");
    basic.ReadIdentifier();
    EXPECT_TRUE(basic.ReadLineEnd()); // several empty lines make one line end
    EXPECT_FALSE(basic.ReadLineEnd());
    basic.ReadIdentifier();
    EXPECT_TRUE(basic.ReadLineEnd());
    EXPECT_TRUE(basic.ReadLineEnd()); // a line of blanks ends at its own line end
    EXPECT_EQ(basic.ReadIdentifier(), "c");
    EXPECT_FALSE(basic.ReadLineEnd());
}

TEST(fs_iparser, BracketText)
{
    TfsParser lexer = PascalLexer("a <b> [c] '>' \">\"> tail");
    EXPECT_EQ(lexer.ReadBracketText(), "a <b> [c] '>' \">\"");
    EXPECT_EQ(lexer.ReadSymbol(), ">");
    TfsParser open = PascalLexer("no end");
    EXPECT_EQ(open.ReadBracketText(), "no end");
}

TEST(fs_iparser, PositionTextsAndOffsets)
{
    TfsParser lexer = PascalLexer("ab\ncd\r\nef");
    struct Case {
        int position;
        const char* text;
    } cases[] = {{1, "1:1"}, {3, "1:3"}, {4, "2:1"}, {6, "2:3"}, {7, "2:4"}, {8, "3:1"}, {10, "3:3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(lexer.PositionTextAt(c.position), c.text);
        TfsPoint point = lexer.PointAt(c.position);
        EXPECT_EQ(lexer.OffsetOfPoint(point), c.position);
    }
    EXPECT_EQ(lexer.OffsetOfPoint({1, 0}), -1);
    EXPECT_EQ(lexer.OffsetOfPoint({1, 4}), -1);
    EXPECT_EQ(lexer.PositionText(), "1:1");
}

TEST(fs_iparser, MarkerPairsSplitLikeCommaText)
{
    std::string a, b;
    SplitMarkerPair("{,}", a, b);
    EXPECT_EQ(a, "{");
    EXPECT_EQ(b, "}");
    SplitMarkerPair("\"(*\" \"*)\"", a, b);
    EXPECT_EQ(a, "(*");
    EXPECT_EQ(b, "*)");
    SplitMarkerPair("", a, b);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "");
}
