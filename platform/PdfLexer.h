// The values of a PDF file or content stream (numbers, names, strings, arrays, dictionaries,
// references and operators) and the lexer that reads them, for the reader of printed PDF files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// Raised for whatever the reader cannot follow; the file is then left as it is.
struct PdfUnreadable {};

struct PdfEntry;

struct PdfValue {
    enum class Kind : std::uint8_t { Null, Boolean, Number, Name, String, Array, Dictionary, Reference, Keyword };
    Kind Type = Kind::Null;
    double Number = 0;
    // A name without its slash, the bytes of a string, a keyword.
    std::string Text;
    int RefNumber = 0;
    int RefGeneration = 0;
    std::vector<PdfValue> Items;
    // A dictionary's entries (a pair of a type not yet complete is refused by some libraries).
    std::vector<PdfEntry> Entries;

    // The entry of a dictionary; nullptr when it has none of that name.
    const PdfValue* Find(std::string_view key) const;
    bool IsKeyword(std::string_view word) const { return Type == Kind::Keyword && Text == word; }
    bool IsName(std::string_view name) const { return Type == Kind::Name && Text == name; }
};

struct PdfEntry {
    PdfEntry(std::string name, PdfValue value)
        : first(std::move(name))
        , second(std::move(value))
    {
    }
    std::string first;
    PdfValue second;
};

// The value written as PDF: a reference, number, string (in hex), or array of them; raises
// PdfUnreadable for another kind.
std::string WriteValue(const PdfValue& value);

// Reads the values of a file or of a content stream from a place in it. Does not own the data.
class PdfLexer {
public:
    explicit PdfLexer(std::string_view data, size_t at = 0)
        : m_data(data)
        , m_at(at)
    {
    }

    size_t At() const { return m_at; }
    void SetAt(size_t at) { m_at = at < m_data.size() ? at : m_data.size(); }

    // Whether only blanks and comments are left.
    bool AtEnd()
    {
        SkipSpace();
        return m_at >= m_data.size();
    }

    void SkipSpace();

    // The next value; keywords (operators, "obj", "stream", and the closing "]" and ">>" met
    // out of place) come as Kind::Keyword. Raises PdfUnreadable at the end of the data and for
    // what is no value.
    PdfValue Read(int depth = 0);

    // Skips the data of an inline image, from after its "ID" to after its "EI".
    void SkipInlineImage();

private:
    std::string ReadToken();
    std::string ReadLiteralString();

    std::string_view m_data;
    size_t m_at;
};

}
