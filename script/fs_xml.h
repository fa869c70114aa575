// The script engine's own element-only XML tree: grammars, the intermediate form of a program
// and the symbol descriptions are held in it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// One element: a name, the raw attribute text of its start tag, a user integer and its
// children. Owns its children; text between tags is not kept. All text is 8-bit. Trees of any
// depth are freed, copied and written without recursion.
class TfsXMLItem {
public:
    TfsXMLItem() = default;
    ~TfsXMLItem();
    TfsXMLItem(const TfsXMLItem&) = delete;
    TfsXMLItem& operator=(const TfsXMLItem&) = delete;

    // Element name, case kept.
    std::string Name;
    // The attribute part of the start tag, character for character; values stay escaped.
    std::string Text;
    // Free for the user; CopyTree copies it, reading and writing ignore it.
    std::int32_t Data = 0;

    // From now on the item calls qv::Reflection::ObjectDestroyed when it is destroyed, so that
    // a handle table that gave it out forgets it. Items never handed out go silently.
    void ReportDestruction() { m_reportDestruction = true; }

    // The element in whose child list this one stands; nullptr for a root.
    TfsXMLItem* Parent() const { return m_parent; }
    // The topmost ancestor; the element itself when it has no parent.
    TfsXMLItem* Root();

    // Destroys every child; Count() is 0 afterwards.
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    // The child at a zero-based index; nullptr when the index is out of range.
    TfsXMLItem* Items(int index) const;

    // Appends a new child with empty name and text and returns it.
    TfsXMLItem* Add();
    // Appends `item` to this element's list: an item with a parent is moved from its parent
    // (adding it to its own parent again moves it to the end); an item without a parent must
    // be an unowned heap object and is taken over. Adding an element to itself or to one of its
    // descendants raises an exception and changes nothing.
    void AddItem(TfsXMLItem* item);
    void AddItem(std::unique_ptr<TfsXMLItem> item);
    // AddItem, then moves the item from the end to `index` (clamped to the list).
    void InsertItem(int index, TfsXMLItem* item);
    // Destroys the child at `index`; nothing when the index is out of range.
    void Delete(int index);

    // Index of the first child whose name equals `name` ignoring the case of every letter of the
    // ANSI code page; -1 when there is none.
    int Find(std::string_view name) const;
    // The child Find() locates; when there is none a new child of that name is appended and
    // returned, so the lookup never fails.
    TfsXMLItem* FindItem(std::string_view name);

    // The unescaped value of attribute `name` in Text; empty when absent.
    std::string Prop(std::string_view name) const;
    // Replaces the attribute in place, or appends it at the end of Text.
    void SetProp(std::string_view name, std::string_view value);

    // Clear(), then copies name, text, data and (recursively) the children of `source`;
    // with a nullptr source only Clear(). A source inside this element's own tree is copied
    // before the tree is cleared.
    void CopyTree(const TfsXMLItem* source);

private:
    std::unique_ptr<TfsXMLItem> DetachChild(TfsXMLItem* child);
    // Appends copies of the children of `from`, and of theirs, to `to`.
    static void CopyChildren(const TfsXMLItem& from, TfsXMLItem& to);

    bool m_reportDestruction = false;
    TfsXMLItem* m_parent = nullptr;
    std::vector<std::unique_ptr<TfsXMLItem>> m_items;
};

// Bytes with a position that a document loads from: Read gives up to `count` bytes at the
// position and moves past them (fewer near the end, 0 there); Seek moves the position (origin 0
// from the start, 1 from the position, 2 from the end) and gives the new one, -1 when it cannot.
class TfsXMLSource {
public:
    virtual ~TfsXMLSource() = default;
    virtual std::int64_t Read(char* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
};

// A document: one root element owned by the document. Loading replaces the root's content,
// the root object itself stays.
class TfsXMLDocument {
public:
    TfsXMLDocument();
    ~TfsXMLDocument();
    TfsXMLDocument(const TfsXMLDocument&) = delete;
    TfsXMLDocument& operator=(const TfsXMLDocument&) = delete;

    TfsXMLItem* Root() const { return m_root.get(); }

    // Reads the declaration tag and the root element from the source's position; reading
    // stops where the root element ends. A structural fault raises "Invalid file format" and
    // leaves in Root what was read so far; the source is left just after the last character
    // consumed.
    void LoadFromSource(TfsXMLSource& source);
    void LoadFromStream(std::istream& stream);
    // Writes the declaration and the tree as one line without line breaks.
    void SaveToStream(std::ostream& stream) const;
    // Loads from the named file. One that cannot be opened, or a folder, raises EFOpenError
    // "Cannot open file "%s". %s" with the name and the system's reason; a pipe or a device is
    // not waited on.
    void LoadFromFile(const std::string& fileName);
    // Saves through a temporary file that replaces the named one only when complete. One that
    // cannot be written raises EFCreateError "Cannot create file "%s". %s" with the system's
    // reason, and the old file stays.
    void SaveToFile(const std::string& fileName) const;

    // Shorthands over a string stream.
    void LoadFromString(std::string_view text);
    std::string SaveToString() const;

private:
    std::unique_ptr<TfsXMLItem> m_root;
};

// Deepest element nesting the reader accepts; deeper input raises "Invalid file format".
constexpr int XMLMaxDepth = 4096;

// Attribute escaping: CR, LF, '"', '<' and '>' become decimal character references, a complete
// "&quot;" becomes "&#34;", and every other ampersand stays unchanged, so a value holding a
// reference reads back as the character it names. With KeepReferences::Yes an ampersand that
// would read back as the start of a reference becomes "&#38;" instead, so that
// UnescapeAttribute(EscapeAttribute(s, KeepReferences::Yes)) == s for every s; the parser
// writes a program's tokens so, which keeps string literals as they are written.
enum class KeepReferences { No, Yes };
std::string EscapeAttribute(std::string_view text, KeepReferences keep = KeepReferences::No);
// "&#NNN;" becomes the character NNN (low 8 bits), "&quot;" a double quote, any other ampersand
// stays. A reference without a closing semicolon is left unchanged; a reference whose
// characters are not a number raises "'...' is not a valid integer value".
std::string UnescapeAttribute(std::string_view text);

}
