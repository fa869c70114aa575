// The script lexer: token readers over one source text, driven by the grammar's settings.
#pragma once

#include <bitset>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// A point of the source: X the column, Y the line, both counted from 1.
struct TfsPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TfsPoint&) const = default;
};

// Holds one source text and a read position. Every reader starts at the current position;
// a failed read gives an empty result and callers that try alternatives restore the position
// themselves. Positions are 1-based indexes into the source.
class TfsParser {
public:
    TfsParser();

    // Lexer settings to their defaults: "//" line comments, "{ }" and "(* *)" block comments,
    // single quote strings, "$" hexadecimal prefix, identifier characters 0-9 A-Z a-z _, no
    // skip character, line ends are blanks, empty keyword list. The second line-comment
    // marker and case sensitivity keep their values.
    void ResetSettings();

    // Each pair text holds two markers separated like a comma-separated list.
    void SetCommentBlock1(std::string_view pair);
    void SetCommentBlock2(std::string_view pair);
    // The identifier set becomes exactly the characters of `chars`.
    void SetIdentifierChars(std::string_view chars);
    void SetCommentLine1(std::string_view marker) { m_commentLine1 = marker; }
    void SetCommentLine2(std::string_view marker) { m_commentLine2 = marker; }
    // The first character is used; an empty text sets none.
    void SetStringQuotes(std::string_view quotes) { m_stringQuote = quotes.empty() ? '\0' : quotes.front(); }
    void SetHexSequence(std::string_view prefix) { m_hexSequence = prefix; }
    void SetSkipChar(std::string_view chars) { m_skipChar = chars.empty() ? '\0' : chars.front(); }
    void SetSkipEOL(bool lineEndsAreBlanks) { m_skipEOL = lineEndsAreBlanks; }
    void SetCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    void AddKeyword(std::string_view word);
    void ClearKeywords();

    bool CaseSensitive() const { return m_caseSensitive; }
    const std::string& CommentLine2() const { return m_commentLine2; }

    // Stores the text, resets the positions to 1 and rebuilds the line table.
    void SetSource(std::string_view text);
    const std::string& Source() const { return m_text; }
    int Size() const { return m_size; }
    int Position() const { return m_position; }
    int LastPosition() const { return m_lastPosition; }
    // Sets Position and LastPosition; clamped to 1 .. Size + 1.
    void SetPosition(int position);

    // Skips blanks, the skip character with its line end, and comments; LastPosition becomes
    // Position.
    void SkipBlanks();
    // True when a line end (with any further empty lines) was consumed.
    bool ReadLineEnd();
    // An identifier (keywords included), or empty.
    std::string ReadIdentifier();
    // An identifier that is not a keyword, or empty; a rejected keyword stays consumed.
    std::string ReadName();
    bool InKeywordList(std::string_view word) const;
    // One symbol character (codes 33-47, 58-64, 91-96, 123-126), or empty; no blank skipping.
    std::string ReadSymbol();
    // A string in single quotes (quotes inside not doubled), joined from quoted and "#code"
    // pieces; empty when none stands here.
    std::string ReadStringLiteral();
    // A number with "$" as hexadecimal prefix, or empty (position unchanged).
    std::string ReadNumberLiteral();
    // Raw text up to the '>' or ']' that closes it; no blank skipping.
    std::string ReadBracketText();

    // The current position as "line:column".
    std::string PositionText() const { return PositionTextAt(m_position); }
    std::string PositionTextAt(int position) const;
    TfsPoint PointAt(int position) const;
    // A point as a 1-based index; -1 when the line is outside the text.
    int OffsetOfPoint(TfsPoint point) const;

private:
    char At(int position) const;
    bool MatchesAt(int position, std::string_view marker) const;
    bool IsIdentChar(char c) const { return m_identChars.test(static_cast<unsigned char>(c)); }
    bool ReadIntegerPiece(int& code);
    bool ReadQuotedPiece(std::string& out);

    std::string m_text; // the source plus one NUL
    int m_size = 0;
    int m_position = 1;
    int m_lastPosition = 1;
    std::vector<int> m_lineTable;
    std::set<std::string> m_keywordsFolded;
    std::set<std::string> m_keywordsExact;

    std::string m_commentLine1;
    std::string m_commentLine2;
    std::string m_commentBlock1Open, m_commentBlock1Close;
    std::string m_commentBlock2Open, m_commentBlock2Close;
    char m_stringQuote = '\'';
    std::string m_hexSequence;
    std::bitset<256> m_identChars;
    char m_skipChar = '\0';
    bool m_skipEOL = true;
    bool m_caseSensitive = false;
};

// Splits a pair text like a comma-separated list (commas and blanks separate, double quotes
// group) into its first two items.
void SplitMarkerPair(std::string_view pair, std::string& first, std::string& second);

}
