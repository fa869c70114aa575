// Private classes of the XML document library: the objects behind its interfaces, the message
// table and the entry points of the parser and the binary form. Not for callers of the library.
#pragma once

#include "xml/XmlDom.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace XmlDom {

class TXmlNode;
class TXmlDocument;
class TXmlElement;

// ---- Messages (Russian, Windows-1251) ----

enum class XmlMsg {
    ListIndex,
    ListChangeIndex,
    ChildNotFound,
    NotSupported,
    AttrNoName,
    AttrNotSet,
    AttrNotFound,
    BadChoice,
    InsertIntoItself,
    NameStart,
    ElementUnfinished,
    ElementNameChar,
    Expected,
    AttrValueExpected,
    StringExpected,
    LtInAttribute,
    RefExpected,
    BadRefName,
    NumberExpected,
    HexExpected,
    TooDeep,
    BinaryReadData,
    BinaryWriteNodeType,
    BinaryReadNodeType,
    BinaryWriteValueType,
    BinaryReadValueType,
    BinaryBadNameTable,
    BinaryTooDeep,
};

// The message text in Windows-1251.
const std::string& XmlMessage(XmlMsg id);
// The message with "%s" and "%d" filled in order by the arguments (no other directives).
std::string XmlFormat(const std::string& pattern, const std::vector<std::string>& args);
[[noreturn]] void XmlRaise(XmlMsg id, std::initializer_list<std::string> args = {});

// ---- 8-bit character classes of the ANSI code page ----

bool IsXmlAlpha(unsigned char c);
bool IsXmlAlphaNumeric(unsigned char c);
// "_" or a letter, then letters, digits, "-", ".", ":" or "_".
bool IsSimpleName(std::string_view name);

// ---- Objects ----

// The counted base of every object of the library.
class TXmlBase : public virtual IXmlBase {
public:
    void AddRef() noexcept override { ++m_refCount; }
    void Release() noexcept override
    {
        if (--m_refCount == 0)
            delete this;
    }
    TXmlBase* ImplementingObject() noexcept override { return this; }
    int RefCount() const { return m_refCount; }

protected:
    TXmlBase() = default;
    ~TXmlBase() override = default;

private:
    int m_refCount = 0;
};

class TXmlNameTable final : public TXmlBase, public virtual IXmlNameTable {
public:
    explicit TXmlNameTable(int bucketCount);

    int GetNameId(const std::string& name) override { return NameId(name); }
    std::string GetNameOfId(int nameId) override { return NameOf(nameId); }

    int NameId(std::string_view name);
    // "" for an ID the table does not hold.
    const std::string& NameOf(int nameId) const;
    int NameCount() const { return static_cast<int>(m_names.size()); }
    int BucketCount() const { return static_cast<int>(m_buckets.size()); }
    const std::vector<std::string>& Names() const { return m_names; }
    const std::vector<std::vector<int>>& Buckets() const { return m_buckets; }
    // Replaces names and buckets (binary reading); each name goes into its hash bucket.
    void Replace(std::vector<std::string> names, int bucketCount);

    static std::uint32_t Hash(std::string_view name);

    int TextId = -1;
    int CDataId = -1;
    int CommentId = -1;
    int DocumentId = -1;
    int XmlId = -1;

private:
    std::vector<std::string> m_names;
    std::vector<std::vector<int>> m_buckets;
};

class TXmlNodeList final : public TXmlBase, public virtual IXmlNodeList {
public:
    explicit TXmlNodeList(TXmlNode* owner)
        : m_owner(owner)
    {
    }
    ~TXmlNodeList() override;

    int GetLength() override { return Count(); }
    XmlRef<IXmlNode> Item(int index) override;
    std::string GetXml() override;
    void Sort(CompareFunction compare) override;
    int IndexOf(const XmlRef<IXmlNode>& node) override;
    void Add(const XmlRef<IXmlNode>& node) override { Insert(node, -1); }
    void Insert(const XmlRef<IXmlNode>& node, int index) override;
    int Remove(const XmlRef<IXmlNode>& node) override;
    void Delete(int index) override;
    void Clear() override;

    int Count() const { return static_cast<int>(m_items.size()); }
    TXmlNode* At(int index) const { return m_items[static_cast<std::size_t>(index)].Get(); }
    int IndexOfNode(const TXmlNode* node) const;
    void InsertNode(TXmlNode* node, int index);
    void ReplaceAt(int index, TXmlNode* node);
    void DeleteAt(int index);
    // Appends without parent or name-table work (search results).
    void AppendRaw(TXmlNode* node) { m_items.emplace_back(node); }
    // The owner is going: its nodes lose their parent, the list its owner.
    void DetachOwner();

private:
    // Before `node` goes into this owned list: refuses a node that would hold its own ancestor,
    // and takes it out of the list it stands in now (moving `index` down when that is this list
    // and the node stood before it).
    void TakeFromOldPlace(TXmlNode* node, int& index);
    // After `node` went into this owned list: its parent is the owner and its names live in the
    // owner's name table.
    void Adopt(TXmlNode* node);
    void Unparent(TXmlNode* node);

    TXmlNode* m_owner;
    std::vector<XmlRef<TXmlNode>> m_items;
};

struct TXmlAttrData {
    int NameId = -1;
    Variant Value;
};

// Abstract base of the six node kinds.
class TXmlNode : public TXmlBase, public virtual IXmlNode {
public:
    explicit TXmlNode(TXmlNameTable* nameTable);
    ~TXmlNode() override;

    // Virtual operations that the kinds override.
    virtual TXmlNodeList* GetChildList();
    virtual void SetNodeNameId(int) { }
    // Appends the node's XML text; `keepWhiteSpace` chooses the compact or the indented form.
    virtual void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) = 0;
    virtual XmlRef<TXmlNode> CloneNodeImpl(bool deep) = 0;

    // IXmlNode.
    int GetSourceLine() override { return m_sourceLine; }
    int GetSourcePosition() override { return m_sourcePosition; }
    XmlRef<IXmlNameTable> GetNameTable() override;
    std::string GetNodeName() override;
    int GetValueType() override { return XML_STRING_TYPE; }
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    std::string GetXml() override;
    XmlRef<IXmlNode> CloneNode(bool deep) override;
    XmlRef<IXmlNode> GetParentNode() override;
    XmlRef<IXmlDocument> GetOwnerDocument() override;
    XmlRef<IXmlNode> GetNextSibling() override;
    XmlRef<IXmlNodeList> GetChildNodes() override;
    void AppendChild(const XmlRef<IXmlNode>& child) override;
    void InsertBefore(const XmlRef<IXmlNode>& child, const XmlRef<IXmlNode>& refChild) override;
    void ReplaceChild(const XmlRef<IXmlNode>& newChild, const XmlRef<IXmlNode>& oldChild) override;
    int RemoveChild(const XmlRef<IXmlNode>& child) override;
    XmlRef<IXmlElement> AppendNewElementById(int nameId) override;
    XmlRef<IXmlElement> AppendNewElement(const std::string& name) override;
    XmlRef<IXmlText> AppendNewText(const std::string& text) override;
    XmlRef<IXmlCDataSection> AppendNewCDataSection(const std::string& text) override;
    XmlRef<IXmlComment> AppendNewComment(const std::string& text) override;
    XmlRef<IXmlProcessingInstruction> AppendNewProcessingInstructionById(int targetId, const std::string& data) override;
    XmlRef<IXmlProcessingInstruction> AppendNewProcessingInstruction(const std::string& target, const std::string& data) override;
    std::string GetChildElementText(const std::string& name, const std::string& defaultText) override;
    std::string GetChildElementTextById(int nameId, const std::string& defaultText) override;
    void SetChildElementText(const std::string& name, const std::string& text) override;
    void SetChildElementTextById(int nameId, const std::string& text) override;
    XmlRef<IXmlNode> RequireChildElementById(int nameId) override;
    XmlRef<IXmlNode> RequireChildElement(const std::string& name) override;
    XmlRef<IXmlNode> ObtainChildElementById(int nameId) override;
    XmlRef<IXmlNode> ObtainChildElement(const std::string& name) override;
    void RemoveAllChildren() override;
    XmlRef<IXmlNodeList> GetChildElementsByName(const std::string& name) override;
    XmlRef<IXmlNodeList> GetChildNodesByNameId(int nameId) override;
    XmlRef<IXmlNode> FindChildElement(const std::string& name) override;
    XmlRef<IXmlElement> FindChildElementWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value) override;
    XmlRef<IXmlNodeList> FindChildElementsWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value) override;
    int GetAttributeCount() override { return static_cast<int>(m_attributes.size()); }
    int GetAttributeNameIdAt(int index) override;
    std::string GetAttributeNameAt(int index) override;
    void RemoveAttribute(const std::string& name) override;
    void RemoveAttributeById(int nameId) override;
    void RemoveAllAttributes() override { m_attributes.clear(); }
    bool HasAttributeById(int nameId) override { return FindAttribute(nameId) != nullptr; }
    bool HasAttribute(const std::string& name) override { return HasAttributeById(Intern(name)); }
    int GetAttributeTypeById(int nameId) override;
    int GetAttributeType(const std::string& name) override { return GetAttributeTypeById(Intern(name)); }
    Variant GetAttributeAsVariantById(int nameId, const Variant& defaultValue) override;
    Variant GetAttributeAsVariant(const std::string& name, const Variant& defaultValue) override;
    void SetAttributeAsVariantById(int nameId, const Variant& value) override;
    void SetAttributeAsVariant(const std::string& name, const Variant& value) override;
    Variant RequireAttributeAsVariantById(int nameId) override;
    Variant RequireAttributeAsVariant(const std::string& name) override;
    std::string RequireAttributeById(int nameId) override;
    std::string RequireAttribute(const std::string& name) override;
    std::string GetAttributeById(int nameId, const std::string& defaultText) override;
    std::string GetAttribute(const std::string& name, const std::string& defaultText) override;
    void SetAttributeById(int nameId, const std::string& value) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    bool GetAttributeAsBooleanById(int nameId, bool defaultValue) override;
    bool GetAttributeAsBoolean(const std::string& name, bool defaultValue) override;
    void SetAttributeAsBooleanById(int nameId, bool value) override;
    void SetAttributeAsBoolean(const std::string& name, bool value) override;
    int GetAttributeAsIntegerById(int nameId, int defaultValue) override;
    int GetAttributeAsInteger(const std::string& name, int defaultValue) override;
    void SetAttributeAsIntegerById(int nameId, int value) override;
    void SetAttributeAsInteger(const std::string& name, int value) override;
    TDateTime GetAttributeAsDateTimeById(int nameId, TDateTime defaultValue) override;
    TDateTime GetAttributeAsDateTime(const std::string& name, TDateTime defaultValue) override;
    void SetAttributeAsDateTimeById(int nameId, TDateTime value) override;
    void SetAttributeAsDateTime(const std::string& name, TDateTime value) override;
    double GetAttributeAsFloatById(int nameId, double defaultValue) override;
    double GetAttributeAsFloat(const std::string& name, double defaultValue) override;
    double RequireAttributeAsFloatById(int nameId) override;
    double RequireAttributeAsFloat(const std::string& name) override;
    void SetAttributeAsFloatById(int nameId, double value) override;
    void SetAttributeAsFloat(const std::string& name, double value) override;
    int GetAttributeAsHex(const std::string& name, int defaultValue) override;
    int GetAttributeAsHexById(int nameId, int defaultValue) override;
    void SetAttributeAsHex(const std::string& name, int value, int digits) override;
    void SetAttributeAsHexById(int nameId, int value, int digits) override;
    int GetAttributeChoice(const std::string& name, const std::vector<std::string>& values, int defaultValue) override;
    int GetAttributeChoiceById(int nameId, const std::vector<std::string>& values, int defaultValue) override;
    int RequireAttributeChoice(const std::string& name, const std::vector<std::string>& values) override;
    int RequireAttributeChoiceById(int nameId, const std::vector<std::string>& values) override;
    void ReplaceTextWithCDataSections(const std::string& text) override;
    void ReplaceTextWithBase64(const void* buffer, int count, int lineLength) override;
    std::string DecodeBase64Text() override;
    std::string GetDirectText() override;
    Variant GetPathValue(const std::string& path) override;
    void SetPathValue(const std::string& path, const Variant& value) override;
    XmlRef<IXmlElement> QueryElement() override { return nullptr; }
    XmlRef<IXmlText> QueryText() override { return nullptr; }
    XmlRef<IXmlCDataSection> QueryCDataSection() override { return nullptr; }
    XmlRef<IXmlComment> QueryComment() override { return nullptr; }
    XmlRef<IXmlProcessingInstruction> QueryProcessingInstruction() override { return nullptr; }

    // Shared by the kinds, the parser and the binary form.
    TXmlNameTable* NameTable() const { return m_nameTable.Get(); }
    TXmlNode* Parent() const { return m_parent; }
    void SetParent(TXmlNode* parent) { m_parent = parent; }
    TXmlNodeList* ExistingChildList() const { return m_childList.Get(); }
    TXmlDocument* OwnerDocument();
    // Whether white space is kept: the owner document's flag, else the library default.
    bool KeepsWhiteSpace();
    void SetSourcePlace(int line, int position)
    {
        m_sourceLine = line;
        m_sourcePosition = position;
    }
    int Intern(std::string_view name) { return m_nameTable->NameId(name); }
    TXmlAttrData* FindAttribute(int nameId);
    std::vector<TXmlAttrData>& Attributes() { return m_attributes; }
    // Moves this subtree into `table`, translating every name ID.
    void MoveToNameTable(TXmlNameTable* table);
    // True when `node` is this node or one of its ancestors.
    bool IsSelfOrAncestor(const TXmlNode* node) const;
    // The first child with that name ID in an existing child list.
    TXmlNode* FindChildById(int nameId) const;
    // The first child element with that name ID (creates the child list).
    TXmlNode* FindChildElementById(int nameId);
    // Writes the attributes as an element's start tag does.
    void WriteAttributes(TStringBuilder& builder);
    // Copies the attributes of `from`.
    void CopyAttributes(const TXmlNode& from) { m_attributes = from.m_attributes; }
    // Joins the text of element, text and CDATA children with one blank (element and document).
    std::string JoinChildText();

protected:
    XmlRef<TXmlNameTable> m_nameTable;
    XmlRef<TXmlNodeList> m_childList;
    std::vector<TXmlAttrData> m_attributes;

private:
    void MoveWithTranslation(TXmlNameTable* table, const std::vector<int>& translation);
    void RemoveTextChildren();

    int m_sourceLine = 0;
    int m_sourcePosition = 0;
    TXmlNode* m_parent = nullptr;
    // Where this node last stood in its parent's list, so that sibling walks stay linear.
    int m_indexHint = -1;
};

class TXmlElement final : public TXmlNode, public virtual IXmlElement {
public:
    TXmlElement(TXmlNameTable* nameTable, int nameId)
        : TXmlNode(nameTable)
        , m_nameId(nameId)
    {
    }
    TXmlNodeList* GetChildList() override;
    void SetNodeNameId(int nameId) override { m_nameId = nameId; }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameId; }
    int GetNodeType() override { return ELEMENT_NODE; }
    std::string GetText() override;
    void SetText(const std::string& text) override;
    int GetValueType() override;
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlElement> QueryElement() override { return this; }

    const Variant& Value() const { return m_value; }
    void SetValueRaw(const Variant& value) { m_value = value; }

private:
    int m_nameId;
    Variant m_value;
};

class TXmlText final : public TXmlNode, public virtual IXmlText {
public:
    TXmlText(TXmlNameTable* nameTable, Variant value)
        : TXmlNode(nameTable)
        , m_value(std::move(value))
    {
    }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->TextId; }
    int GetNodeType() override { return TEXT_NODE; }
    std::string GetText() override { return VarToXmlText(m_value); }
    void SetText(const std::string& text) override { m_value = Variant(text); }
    int GetValueType() override { return m_value.VarType(); }
    Variant GetValue() override { return m_value; }
    void SetValue(const Variant& value) override { m_value = value; }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlText> QueryText() override { return this; }

    const Variant& Value() const { return m_value; }

private:
    Variant m_value;
};

class TXmlCharacterData : public TXmlNode, public virtual IXmlCharacterData {
public:
    TXmlCharacterData(TXmlNameTable* nameTable, std::string text)
        : TXmlNode(nameTable)
        , m_text(std::move(text))
    {
    }
    std::string GetText() override;
    void SetText(const std::string& text) override { m_text = text; }
    const std::string& Text() const { return m_text; }

protected:
    std::string m_text;
};

class TXmlCDATASection final : public TXmlCharacterData, public virtual IXmlCDataSection {
public:
    using TXmlCharacterData::TXmlCharacterData;
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->CDataId; }
    int GetNodeType() override { return CDATA_SECTION_NODE; }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlCDataSection> QueryCDataSection() override { return this; }
};

class TXmlComment final : public TXmlCharacterData, public virtual IXmlComment {
public:
    using TXmlCharacterData::TXmlCharacterData;
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->CommentId; }
    int GetNodeType() override { return COMMENT_NODE; }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlComment> QueryComment() override { return this; }
};

class TXmlProcessingInstruction final : public TXmlNode, public virtual IXmlProcessingInstruction {
public:
    TXmlProcessingInstruction(TXmlNameTable* nameTable, int targetId, std::string data)
        : TXmlNode(nameTable)
        , m_targetId(targetId)
        , m_data(std::move(data))
    {
    }
    void SetNodeNameId(int nameId) override { m_targetId = nameId; }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_targetId; }
    int GetNodeType() override { return PROCESSING_INSTRUCTION_NODE; }
    std::string GetText() override { return m_data; }
    void SetText(const std::string& text) override { m_data = text; }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlProcessingInstruction> QueryProcessingInstruction() override { return this; }

    const std::string& Data() const { return m_data; }

private:
    int m_targetId;
    std::string m_data;
};

class TXmlDocument final : public TXmlNode, public virtual IXmlDocument {
public:
    TXmlDocument(TXmlNameTable* nameTable, bool keepWhiteSpace)
        : TXmlNode(nameTable)
        , m_keepWhiteSpace(keepWhiteSpace)
    {
    }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->DocumentId; }
    int GetNodeType() override { return DOCUMENT_NODE; }
    std::string GetText() override { return JoinChildText(); }
    void SetText(const std::string& text) override;
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;

    XmlRef<IXmlElement> GetDocumentElement() override;
    std::string GetBinaryForm() override;
    bool GetKeepWhiteSpace() override { return m_keepWhiteSpace; }
    void SetKeepWhiteSpace(bool value) override { m_keepWhiteSpace = value; }
    XmlRef<IXmlElement> StartNewDocumentById(const std::string& version, const std::string& encoding, int rootNameId) override;
    XmlRef<IXmlElement> StartNewDocument(const std::string& version, const std::string& encoding, const std::string& rootName) override;
    XmlRef<IXmlElement> CreateElementById(int nameId) override;
    XmlRef<IXmlElement> CreateElement(const std::string& name) override;
    XmlRef<IXmlText> CreateTextNode(const std::string& text) override;
    XmlRef<IXmlCDataSection> CreateCDataSection(const std::string& text) override;
    XmlRef<IXmlComment> CreateComment(const std::string& text) override;
    XmlRef<IXmlProcessingInstruction> CreateProcessingInstruction(const std::string& target, const std::string& data) override;
    XmlRef<IXmlProcessingInstruction> CreateProcessingInstructionById(int targetId, const std::string& data) override;
    void LoadFromText(const std::string& text) override;
    void LoadFromBinaryText(const std::string& text) override;
    void LoadFromStream(std::istream& stream) override;
    void LoadFromFile(const std::string& fileName) override;
    void SaveToStream(std::ostream& stream) override;
    void SaveToFile(const std::string& fileName) override;
    void SaveBinaryToStream(std::ostream& stream, int options) override;
    void SaveBinaryToFile(const std::string& fileName, int options) override;

    // Empties the document and gives it a fresh name table of its own (binary reading).
    void ResetWithNewNameTable();

private:
    void RemoveContent();

    bool m_keepWhiteSpace;
};

// The object behind a node interface; none stays none, a foreign object raises the cast error.
TXmlNode* ToNode(const XmlRef<IXmlNode>& node);
// The library default of the keep-white-space flag.
bool DefaultKeepWhiteSpace();
TXmlNameTable* DefaultNameTable();

// Parses XML text into `list` (the document's child list).
void ParseXmlText(std::string_view text, TXmlNodeList* list, TXmlNameTable* nameTable, bool keepWhiteSpace);
void ParseXmlStream(std::istream& stream, std::uint64_t size, TXmlNodeList* list, TXmlNameTable* nameTable, bool keepWhiteSpace);

// Binary form.
void WriteBinaryXml(TXmlDocument& document, std::string* toString, std::ostream* toStream, int options);
// `data` starts after the signature.
void ReadBinaryXmlString(std::string_view data, TXmlDocument& document);
void ReadBinaryXmlStream(std::istream& stream, std::uint64_t remaining, TXmlDocument& document);

}
