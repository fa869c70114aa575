// The XML document library: reference-counted node interfaces over an 8-bit XML tree, the shared
// name table, the text parser and writers, the binary form and the text helpers they rest on.
#pragma once

#include "platform/Variant.h"
#include "xml/Forward.h"

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace XmlDom {

using qv::Variant;
// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// Node type codes (GetNodeType).
constexpr int ELEMENT_NODE = 1;
constexpr int TEXT_NODE = 3;
constexpr int CDATA_SECTION_NODE = 4;
constexpr int PROCESSING_INSTRUCTION_NODE = 7;
constexpr int COMMENT_NODE = 8;
constexpr int DOCUMENT_NODE = 9;

// Value type codes of an 8-bit string and of a byte array (the other codes are the variant's).
constexpr int XML_STRING_TYPE = 256;
constexpr int XML_BYTE_ARRAY_TYPE = 8209;

// Nesting depth beyond which the parser and the binary reader refuse their input.
constexpr int XML_MAX_DEPTH = 1000;

// A counted reference to an object of the library, reached through one of its interfaces.
// Copying adds a reference, destruction releases it; the object goes with its last reference.
template <class T>
class XmlRef {
public:
    XmlRef() noexcept = default;
    XmlRef(std::nullptr_t) noexcept { }
    XmlRef(T* object) noexcept
        : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    XmlRef(const XmlRef& other) noexcept
        : XmlRef(other.m_object)
    {
    }
    XmlRef(XmlRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    XmlRef(const XmlRef<U>& other) noexcept
        : XmlRef(static_cast<T*>(other.Get()))
    {
    }
    ~XmlRef()
    {
        if (m_object)
            m_object->Release();
    }
    XmlRef& operator=(XmlRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    friend bool operator==(const XmlRef& a, const XmlRef& b) noexcept { return a.m_object == b.m_object; }
    friend bool operator==(const XmlRef& a, std::nullptr_t) noexcept { return a.m_object == nullptr; }

private:
    T* m_object = nullptr;
};

// Every interface starts with the reference counting and the object behind it.
class IXmlBase {
public:
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;
    virtual TXmlBase* ImplementingObject() noexcept = 0;

protected:
    virtual ~IXmlBase() = default;
};

// Names of elements, attributes and processing-instruction targets as dense integer IDs.
class IXmlNameTable : public virtual IXmlBase {
public:
    // The name's ID, interning a new name; -1 for the empty name.
    virtual int GetNameId(const std::string& name) = 0;
    // The name of an ID; "" for a negative ID or an ID that the table does not hold.
    virtual std::string GetNameOfId(int nameId) = 0;
};

// A list of nodes; the child list of a node (which it keeps as parent of its nodes) or a
// search result without owner.
class IXmlNodeList : public virtual IXmlBase {
public:
    using CompareFunction = int (*)(const XmlRef<IXmlNode>& a, const XmlRef<IXmlNode>& b);

    virtual int GetLength() = 0;
    // The node at a 0-based index; outside 0..length-1 raises the library's index error.
    virtual XmlRef<IXmlNode> Item(int index) = 0;
    // The XML text of every node, one after another.
    virtual std::string GetXml() = 0;
    // Sorts in place (quicksort; equal items keep no order).
    virtual void Sort(CompareFunction compare) = 0;
    // 0-based index, -1 when absent.
    virtual int IndexOf(const XmlRef<IXmlNode>& node) = 0;
    virtual void Add(const XmlRef<IXmlNode>& node) = 0;
    // Inserts before `index` (0..length), -1 meaning at the end. In a child list a node that
    // has another parent is taken out of that parent's list first; a node cannot become a
    // child of itself or of one of its descendants.
    virtual void Insert(const XmlRef<IXmlNode>& node, int index) = 0;
    // The node's former index, -1 when it was not in the list.
    virtual int Remove(const XmlRef<IXmlNode>& node) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
};

// One node of a tree. The per-kind interfaces add nothing; each kind answers both.
class IXmlNode : public virtual IXmlBase {
public:
    virtual int GetSourceLine() = 0;
    virtual int GetSourcePosition() = 0;
    virtual XmlRef<IXmlNameTable> GetNameTable() = 0;
    virtual std::string GetNodeName() = 0;
    virtual int GetNodeNameId() = 0;
    virtual int GetNodeType() = 0;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual int GetValueType() = 0;
    virtual Variant GetValue() = 0;
    virtual void SetValue(const Variant& value) = 0;
    virtual std::string GetXml() = 0;
    virtual XmlRef<IXmlNode> CloneNode(bool deep) = 0;
    // None for a node without parent.
    virtual XmlRef<IXmlNode> GetParentNode() = 0;
    // The nearest document at or above this node; none when there is none.
    virtual XmlRef<IXmlDocument> GetOwnerDocument() = 0;
    // None for the last child and for a node without parent.
    virtual XmlRef<IXmlNode> GetNextSibling() = 0;
    // The live child list (created when missing).
    virtual XmlRef<IXmlNodeList> GetChildNodes() = 0;
    virtual void AppendChild(const XmlRef<IXmlNode>& child) = 0;
    // At the end when refChild is none or not a child.
    virtual void InsertBefore(const XmlRef<IXmlNode>& child, const XmlRef<IXmlNode>& refChild) = 0;
    // Nothing when oldChild is not a child.
    virtual void ReplaceChild(const XmlRef<IXmlNode>& newChild, const XmlRef<IXmlNode>& oldChild) = 0;
    // The child's former index; -1 when it is not a child.
    virtual int RemoveChild(const XmlRef<IXmlNode>& child) = 0;
    virtual XmlRef<IXmlElement> AppendNewElementById(int nameId) = 0;
    virtual XmlRef<IXmlElement> AppendNewElement(const std::string& name) = 0;
    virtual XmlRef<IXmlText> AppendNewText(const std::string& text) = 0;
    virtual XmlRef<IXmlCDataSection> AppendNewCDataSection(const std::string& text) = 0;
    virtual XmlRef<IXmlComment> AppendNewComment(const std::string& text) = 0;
    virtual XmlRef<IXmlProcessingInstruction> AppendNewProcessingInstructionById(int targetId, const std::string& data) = 0;
    virtual XmlRef<IXmlProcessingInstruction> AppendNewProcessingInstruction(const std::string& target, const std::string& data) = 0;
    // Text of the first child (of any kind) with that name, or `defaultText`.
    virtual std::string GetChildElementText(const std::string& name, const std::string& defaultText) = 0;
    virtual std::string GetChildElementTextById(int nameId, const std::string& defaultText) = 0;
    // Appends an element of that name first when there is no such child.
    virtual void SetChildElementText(const std::string& name, const std::string& text) = 0;
    virtual void SetChildElementTextById(int nameId, const std::string& text) = 0;
    // The child with that name; raises "not found" when there is none.
    virtual XmlRef<IXmlNode> RequireChildElementById(int nameId) = 0;
    virtual XmlRef<IXmlNode> RequireChildElement(const std::string& name) = 0;
    // The child with that name, appended as a new element when missing.
    virtual XmlRef<IXmlNode> ObtainChildElementById(int nameId) = 0;
    virtual XmlRef<IXmlNode> ObtainChildElement(const std::string& name) = 0;
    virtual void RemoveAllChildren() = 0;
    // Child elements of a simple name (else "not supported"), in a new list without owner.
    virtual XmlRef<IXmlNodeList> GetChildElementsByName(const std::string& name) = 0;
    virtual XmlRef<IXmlNodeList> GetChildNodesByNameId(int nameId) = 0;
    // The first child element of a simple name, or none.
    virtual XmlRef<IXmlNode> FindChildElement(const std::string& name) = 0;
    // The first child element of that name whose attribute equals `value` (variant equality).
    virtual XmlRef<IXmlElement> FindChildElementWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value) = 0;
    virtual XmlRef<IXmlNodeList> FindChildElementsWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value) = 0;
    virtual int GetAttributeCount() = 0;
    // -1 (and "" by name) for an index outside 0..count-1.
    virtual int GetAttributeNameIdAt(int index) = 0;
    virtual std::string GetAttributeNameAt(int index) = 0;
    virtual void RemoveAttribute(const std::string& name) = 0;
    virtual void RemoveAttributeById(int nameId) = 0;
    virtual void RemoveAllAttributes() = 0;
    virtual bool HasAttributeById(int nameId) = 0;
    virtual bool HasAttribute(const std::string& name) = 0;
    // The value's type code; 256 when absent.
    virtual int GetAttributeTypeById(int nameId) = 0;
    virtual int GetAttributeType(const std::string& name) = 0;
    virtual Variant GetAttributeAsVariantById(int nameId, const Variant& defaultValue) = 0;
    virtual Variant GetAttributeAsVariant(const std::string& name, const Variant& defaultValue) = 0;
    virtual void SetAttributeAsVariantById(int nameId, const Variant& value) = 0;
    virtual void SetAttributeAsVariant(const std::string& name, const Variant& value) = 0;
    // The stored value.
    virtual Variant RequireAttributeAsVariantById(int nameId) = 0;
    // The plain text form as an 8-bit string value (not the stored value).
    virtual Variant RequireAttributeAsVariant(const std::string& name) = 0;
    virtual std::string RequireAttributeById(int nameId) = 0;
    virtual std::string RequireAttribute(const std::string& name) = 0;
    virtual std::string GetAttributeById(int nameId, const std::string& defaultText) = 0;
    virtual std::string GetAttribute(const std::string& name, const std::string& defaultText) = 0;
    virtual void SetAttributeById(int nameId, const std::string& value) = 0;
    virtual void SetAttribute(const std::string& name, const std::string& value) = 0;
    virtual bool GetAttributeAsBooleanById(int nameId, bool defaultValue) = 0;
    virtual bool GetAttributeAsBoolean(const std::string& name, bool defaultValue) = 0;
    virtual void SetAttributeAsBooleanById(int nameId, bool value) = 0;
    virtual void SetAttributeAsBoolean(const std::string& name, bool value) = 0;
    virtual int GetAttributeAsIntegerById(int nameId, int defaultValue) = 0;
    virtual int GetAttributeAsInteger(const std::string& name, int defaultValue) = 0;
    virtual void SetAttributeAsIntegerById(int nameId, int value) = 0;
    virtual void SetAttributeAsInteger(const std::string& name, int value) = 0;
    virtual TDateTime GetAttributeAsDateTimeById(int nameId, TDateTime defaultValue) = 0;
    virtual TDateTime GetAttributeAsDateTime(const std::string& name, TDateTime defaultValue) = 0;
    virtual void SetAttributeAsDateTimeById(int nameId, TDateTime value) = 0;
    virtual void SetAttributeAsDateTime(const std::string& name, TDateTime value) = 0;
    // Text is read with "." or "," as decimal separator, whatever the locale.
    virtual double GetAttributeAsFloatById(int nameId, double defaultValue) = 0;
    virtual double GetAttributeAsFloat(const std::string& name, double defaultValue) = 0;
    virtual double RequireAttributeAsFloatById(int nameId) = 0;
    virtual double RequireAttributeAsFloat(const std::string& name) = 0;
    virtual void SetAttributeAsFloatById(int nameId, double value) = 0;
    virtual void SetAttributeAsFloat(const std::string& name, double value) = 0;
    // Hexadecimal digits without prefix.
    virtual int GetAttributeAsHex(const std::string& name, int defaultValue) = 0;
    virtual int GetAttributeAsHexById(int nameId, int defaultValue) = 0;
    virtual void SetAttributeAsHex(const std::string& name, int value, int digits) = 0;
    virtual void SetAttributeAsHexById(int nameId, int value, int digits) = 0;
    // Index of the value among `values` (case-insensitive); an unknown value raises.
    virtual int GetAttributeChoice(const std::string& name, const std::vector<std::string>& values, int defaultValue) = 0;
    virtual int GetAttributeChoiceById(int nameId, const std::vector<std::string>& values, int defaultValue) = 0;
    virtual int RequireAttributeChoice(const std::string& name, const std::vector<std::string>& values) = 0;
    virtual int RequireAttributeChoiceById(int nameId, const std::vector<std::string>& values) = 0;
    virtual void ReplaceTextWithCDataSections(const std::string& text) = 0;
    // Line length 0: no line breaks.
    virtual void ReplaceTextWithBase64(const void* buffer, int count, int lineLength) = 0;
    virtual std::string DecodeBase64Text() = 0;
    virtual std::string GetDirectText() = 0;
    // "" : own value; "@name": attribute; a simple name: first child element of that name.
    virtual Variant GetPathValue(const std::string& path) = 0;
    virtual void SetPathValue(const std::string& path, const Variant& value) = 0;
    virtual XmlRef<IXmlElement> QueryElement() = 0;
    virtual XmlRef<IXmlText> QueryText() = 0;
    virtual XmlRef<IXmlCDataSection> QueryCDataSection() = 0;
    virtual XmlRef<IXmlComment> QueryComment() = 0;
    virtual XmlRef<IXmlProcessingInstruction> QueryProcessingInstruction() = 0;
};

class IXmlElement : public virtual IXmlNode { };
class IXmlText : public virtual IXmlNode { };
class IXmlCharacterData : public virtual IXmlNode { };
class IXmlCDataSection : public virtual IXmlCharacterData { };
class IXmlComment : public virtual IXmlCharacterData { };
class IXmlProcessingInstruction : public virtual IXmlNode { };

// A document: the root of a tree, its loading and saving.
class IXmlDocument : public virtual IXmlNode {
public:
    // The first child element; none when there is none.
    virtual XmlRef<IXmlElement> GetDocumentElement() = 0;
    // The binary form, written with options 0.
    virtual std::string GetBinaryForm() = 0;
    virtual bool GetKeepWhiteSpace() = 0;
    virtual void SetKeepWhiteSpace(bool value) = 0;
    // Empties the document, adds the declaration and the root element, returns the root.
    virtual XmlRef<IXmlElement> StartNewDocumentById(const std::string& version, const std::string& encoding, int rootNameId) = 0;
    virtual XmlRef<IXmlElement> StartNewDocument(const std::string& version, const std::string& encoding, const std::string& rootName) = 0;
    virtual XmlRef<IXmlElement> CreateElementById(int nameId) = 0;
    virtual XmlRef<IXmlElement> CreateElement(const std::string& name) = 0;
    virtual XmlRef<IXmlText> CreateTextNode(const std::string& text) = 0;
    virtual XmlRef<IXmlCDataSection> CreateCDataSection(const std::string& text) = 0;
    virtual XmlRef<IXmlComment> CreateComment(const std::string& text) = 0;
    virtual XmlRef<IXmlProcessingInstruction> CreateProcessingInstruction(const std::string& target, const std::string& data) = 0;
    virtual XmlRef<IXmlProcessingInstruction> CreateProcessingInstructionById(int targetId, const std::string& data) = 0;
    // Replace the content; text starting with the binary signature is read as the binary form.
    // A failure leaves what was read before it.
    virtual void LoadFromText(const std::string& text) = 0;
    virtual void LoadFromBinaryText(const std::string& text) = 0;
    // From the stream's position to its end.
    virtual void LoadFromStream(std::istream& stream) = 0;
    // Open failures raise the open error; read and parse errors get " (file name)" appended.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    // The resource `resourceName` of type `resourceType` embedded in the program (the resource
    // ":/<type>/<name>" of the program's Qt resources), as LoadFromText; an empty resource
    // changes nothing, a missing one raises "Resource <name> not found".
    virtual void LoadFromResource(const std::string& resourceType, const std::string& resourceName) = 0;
    virtual void SaveToStream(std::ostream& stream) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    // Options bit 0: strings stored as UTF-16.
    virtual void SaveBinaryToStream(std::ostream& stream, int options) = 0;
    virtual void SaveBinaryToFile(const std::string& fileName, int options) = 0;
};

// A new document in `nameTable` (the shared default table when none). A non-empty root name
// starts the document with a declaration of `version` and `encoding` ("windows-1251" when
// empty) and that root element; otherwise the document is empty.
XmlRef<IXmlDocument> MakeXmlDocument(const std::string& rootName, const std::string& version,
    const std::string& encoding, const XmlRef<IXmlNameTable>& nameTable = nullptr);

// A new name table with the five predefined names ("#text" 0 … "xml" 4).
XmlRef<IXmlNameTable> MakeXmlNameTable(int bucketCount = 4096);
// The table shared by documents made without one.
XmlRef<IXmlNameTable> DefaultXmlNameTable();

// ---- Text helpers ----

// An append buffer that grows in steps (4 below 9 bytes, 16 up to 64, a quarter beyond).
class TStringBuilder {
public:
    void Append(std::string_view text)
    {
        if (text.size() <= m_buffer.size() - m_used) {
            if (!text.empty())
                std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
            m_used += text.size();
            return;
        }
        Grow(text);
    }
    void Append(char c)
    {
        if (m_used < m_buffer.size()) {
            m_buffer[m_used++] = c;
            return;
        }
        Grow(std::string_view(&c, 1));
    }
    std::size_t Length() const { return m_used; }
    std::size_t Capacity() const { return m_buffer.size(); }
    const char* Data() const { return m_buffer.data(); }
    // Bytes [from, Length()) as a view (valid until the next append).
    std::string_view Tail(std::size_t from) const { return std::string_view(m_buffer.data() + from, m_used - from); }
    // Replaces the byte at `index` (below Length()).
    void SetAt(std::size_t index, char c) { m_buffer[index] = c; }
    // The used bytes; the builder is empty afterwards.
    std::string ReadOut();

private:
    // Appends `text` to a buffer that has no room for it, growing it first.
    void Grow(std::string_view text);

    std::string m_buffer;
    std::size_t m_used = 0;
};

// Replaces the double quote, "&", "<" and ">" by their entity references.
std::string XmlEscape(const std::string& text);
// As XmlEscape, and every byte below the blank (tab, CR, LF, control characters) as a
// character reference, so that attribute values read back unchanged.
std::string XmlEscapeAttribute(const std::string& text);
// Shortest general form (up to 15 significant digits) with "." as decimal separator.
std::string FloatToXmlText(double value);
// Reads "." or "," as decimal separator; other text raises EConvertError.
double XmlTextToFloat(const std::string& text);
// "yyyy-mm-ddThh-nn-ss".
std::string DateTimeToXmlText(TDateTime value);
// Reads what DateTimeToXmlText writes; an impossible date raises EConvertError.
TDateTime XmlTextToDateTime(const std::string& text);
// The value's XML text form.
std::string VarToXmlText(const Variant& value);
// True when the text begins with the binary signature "< binary-xml >".
bool IsBinaryXml(std::string_view text);
// Base64 (RFC 4648) with CR LF after every `lineLength` characters (0: one line).
std::string Base64Encode(const void* data, int count, int lineLength);
// Ignores bytes up to the blank; 3 or fewer characters decode to nothing.
std::string Base64Decode(const std::string& text);

// The binary signature.
constexpr std::string_view BINARY_XML_SIGNATURE = "< binary-xml >";

}
