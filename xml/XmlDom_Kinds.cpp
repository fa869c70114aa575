// The six node kinds, the compact and indented writers, the document's loading and saving, and
// the factory MakeXmlDocument.
#include "xml/XmlDomImpl.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>

namespace XmlDom {

// The kinds made in arenas fit the arena's objects.
static_assert(sizeof(TXmlElement) <= TXmlArena::MAX_OBJECT_SIZE && sizeof(TXmlText) <= TXmlArena::MAX_OBJECT_SIZE
        && sizeof(TXmlCDATASection) <= TXmlArena::MAX_OBJECT_SIZE && sizeof(TXmlComment) <= TXmlArena::MAX_OBJECT_SIZE
        && sizeof(TXmlProcessingInstruction) <= TXmlArena::MAX_OBJECT_SIZE && sizeof(TXmlNodeList) <= TXmlArena::MAX_OBJECT_SIZE,
    "arena objects stay small");

namespace {

// Indentation depth of the writer, 0 whenever no write is in progress.
thread_local int g_indentDepth = 0;

class IndentLevel {
public:
    IndentLevel() { ++g_indentDepth; }
    ~IndentLevel() { --g_indentDepth; }
    IndentLevel(const IndentLevel&) = delete;
    IndentLevel& operator=(const IndentLevel&) = delete;
};

void AppendIndent(TStringBuilder& builder)
{
    for (int i = 0; i < g_indentDepth; ++i)
        builder.Append('\t');
}

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string Trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Writes `text` as CDATA sections, splitting each "]]>" after its first "]".
void AppendCData(TStringBuilder& builder, std::string_view text)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t marker = text.find("]]>", start);
        const std::size_t end = marker == std::string::npos ? text.size() : marker + 1;
        builder.Append("<![CDATA[");
        builder.Append(text.substr(start, end - start));
        builder.Append("]]>");
        if (marker == std::string::npos)
            return;
        start = marker + 1;
    }
}

[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName, int error)
{
    throw qv::Exception(std::string(what) + " \"" + fileName + "\". " + std::strerror(error));
}

}

// ---- Element ----

TXmlNodeList* TXmlElement::GetChildList()
{
    TXmlNodeList* list = TXmlNode::GetChildList();
    // An element holds a value or children: asking for the children turns the value into a
    // text child (a null value stays). A string moves into the text node as it is.
    if (!m_value.IsEmpty() && !m_value.IsNull()) {
        TXmlValue text;
        if (m_value.IsString8())
            text = std::move(m_value);
        else
            text.SetString(m_value.XmlText());
        m_value.Clear();
        if (!text.String8().empty()) {
            XmlRef<TXmlText> node(new (ArenaForNew()) TXmlText(m_nameTable.Get(), std::move(text)));
            list->InsertNode(node.Get(), -1);
        }
    }
    return list;
}

XmlRef<TXmlNode> TXmlElement::CloneNodeImpl(bool deep)
{
    // The copy lives in this node's arena, so that it may share the texts.
    XmlRef<TXmlElement> copy(new (ArenaForNew()) TXmlElement(m_nameTable.Get(), m_nameId));
    copy->CopyAttributes(*this);
    copy->m_value = m_value.Copy();
    if (deep)
        for (TXmlNode* child : Children())
            copy->GetChildList()->InsertNode(child->CloneNodeImpl(true).Get(), -1);
    return XmlRef<TXmlNode>(copy.Get());
}

std::string TXmlElement::GetText()
{
    if (HasChildren())
        return JoinChildText();
    return m_value.XmlText();
}

void TXmlElement::SetText(const std::string& text)
{
    RemoveAllChildren();
    m_value.SetString(text);
}

int TXmlElement::GetValueType()
{
    if (HasChildren() || m_value.IsEmpty())
        return XML_STRING_TYPE;
    return m_value.VarType();
}

Variant TXmlElement::GetValue()
{
    if (HasChildren())
        return Variant(GetText());
    return m_value.ToVariant();
}

void TXmlElement::SetValue(const Variant& value)
{
    RemoveAllChildren();
    m_value.Set(value);
}

void TXmlElement::WriteXml(TStringBuilder& builder, bool keepWhiteSpace)
{
    const std::string_view name = m_nameTable->NameOf(m_nameId);
    const TXmlChildRange children = Children();
    const bool hasChildren = children.Count() > 0;
    if (keepWhiteSpace) {
        builder.Append('<');
        builder.Append(name);
        WriteAttributes(builder);
        builder.Append(' ');
        const std::size_t mark = builder.Length();
        if (hasChildren) {
            for (TXmlNode* child : children)
                child->WriteXml(builder, true);
        } else if (!m_value.IsEmpty()) {
            AppendEscapedValue(builder, m_value, false);
        }
        if (builder.Length() == mark) {
            builder.SetAt(mark - 1, '/');
            builder.Append('>');
        } else {
            builder.SetAt(mark - 1, '>');
            builder.Append("</");
            builder.Append(name);
            builder.Append('>');
        }
        return;
    }

    // Indented form: the start tag on a new line at the current depth; the content follows it
    // directly, and the end tag goes on its own line when the content spans lines.
    builder.Append("\r\n");
    AppendIndent(builder);
    builder.Append('<');
    builder.Append(name);
    WriteAttributes(builder);
    builder.Append('>');
    const std::size_t mark = builder.Length();
    bool lineBreak = false;
    if (hasChildren) {
        IndentLevel level;
        for (TXmlNode* child : children) {
            const std::size_t before = builder.Length();
            child->WriteXml(builder, false);
            // An element always starts on a new line; other kinds are looked at.
            if (!lineBreak)
                lineBreak = child->Type() == ELEMENT_NODE || HoldsLineBreak(builder.Tail(before));
        }
    } else if (!m_value.IsEmpty()) {
        AppendEscapedValue(builder, m_value, false);
        lineBreak = HoldsLineBreak(builder.Tail(mark));
    }
    if (builder.Length() == mark) {
        builder.SetAt(mark - 1, '/');
        builder.Append('>');
        return;
    }
    if (lineBreak) {
        const std::string_view content = builder.Tail(mark);
        if (!(content.size() >= 2 && content.substr(content.size() - 2) == "\r\n"))
            builder.Append("\r\n");
        AppendIndent(builder);
    }
    builder.Append("</");
    builder.Append(name);
    builder.Append('>');
}

// ---- Text, CDATA, comment, processing instruction ----

// Copies of these kinds live in the node's arena, so that they may share its texts.

XmlRef<TXmlNode> TXmlText::CloneNodeImpl(bool)
{
    return XmlRef<TXmlNode>(new (ArenaForNew()) TXmlText(m_nameTable.Get(), m_value.Copy()));
}

void TXmlText::WriteXml(TStringBuilder& builder, bool)
{
    AppendEscapedValue(builder, m_value, false);
}

std::string TXmlCharacterData::GetText()
{
    return KeepsWhiteSpace() ? std::string(Text()) : Trimmed(Text());
}

XmlRef<TXmlNode> TXmlCDATASection::CloneNodeImpl(bool)
{
    return XmlRef<TXmlNode>(new (ArenaForNew()) TXmlCDATASection(m_nameTable.Get(), m_text.Copy()));
}

void TXmlCDATASection::WriteXml(TStringBuilder& builder, bool)
{
    AppendCData(builder, Text());
}

XmlRef<TXmlNode> TXmlComment::CloneNodeImpl(bool)
{
    return XmlRef<TXmlNode>(new (ArenaForNew()) TXmlComment(m_nameTable.Get(), m_text.Copy()));
}

void TXmlComment::WriteXml(TStringBuilder& builder, bool)
{
    // "--" cannot stand inside a comment, nor "-" at its end: a blank goes between.
    builder.Append("<!--");
    const std::string_view text = Text();
    std::size_t start = 0;
    for (std::size_t i = text.find('-'); i != std::string_view::npos; i = text.find('-', i + 1)) {
        if (i + 1 == text.size() || text[i + 1] == '-') {
            builder.Append(text.substr(start, i + 1 - start));
            builder.Append(' ');
            start = i + 1;
        }
    }
    builder.Append(text.substr(start));
    builder.Append("-->");
}

XmlRef<TXmlNode> TXmlProcessingInstruction::CloneNodeImpl(bool)
{
    return XmlRef<TXmlNode>(new (ArenaForNew()) TXmlProcessingInstruction(m_nameTable.Get(), m_nameId, m_data.Copy()));
}

void TXmlProcessingInstruction::WriteXml(TStringBuilder& builder, bool)
{
    builder.Append("<?");
    builder.Append(m_nameTable->NameOf(m_nameId));
    const std::string_view data = Data();
    if (!data.empty()) {
        // White space separates the target from the data. Parsed data begins with the white
        // space that followed the target, so it is written as it stands: one more blank would
        // make the data grow by a blank at every save and load. "?>" inside the data would end
        // the instruction early and is written as "? >".
        if (static_cast<unsigned char>(data[0]) > ' ')
            builder.Append(' ');
        std::size_t start = 0;
        std::size_t end;
        while ((end = data.find("?>", start)) != std::string_view::npos) {
            builder.Append(data.substr(start, end + 1 - start));
            builder.Append(' ');
            start = end + 1;
        }
        builder.Append(data.substr(start));
    } else {
        WriteAttributes(builder);
    }
    builder.Append("?>");
}

// ---- Document ----

TXmlDocument::~TXmlDocument()
{
    // The attributes and the child list may use the arena's memory: they go before it.
    Attributes().Clear();
    // Names that a load left to intern need not be when the table goes with the tree: the
    // document and the tree's nodes are all that hold it.
    if (m_arena && ChildrenAsRead() && m_arena->HoldsOnlyUntouchedTree()
        && static_cast<std::size_t>(m_nameTable->RefCount()) == m_arena->TreeNodeCount() + 1)
        m_nameTable->DiscardPending();
    else
        m_nameTable->ResolvePending();
    ForgetUntouchedTree();
    ReleaseChildren();
    if (m_arena)
        m_arena->Drop();
}

TXmlArena& TXmlDocument::Arena()
{
    if (!m_arena)
        m_arena = TXmlArena::Create();
    return *m_arena;
}

XmlRef<TXmlNode> TXmlDocument::CloneNodeImpl(bool deep)
{
    XmlRef<TXmlDocument> copy(new TXmlDocument(m_nameTable.Get(), DefaultKeepWhiteSpace()));
    if (deep)
        for (TXmlNode* child : Children())
            copy->GetChildList()->InsertNode(child->CloneNodeImpl(true).Get(), -1);
    return XmlRef<TXmlNode>(copy.Get());
}

void TXmlDocument::SetText(const std::string& text)
{
    RemoveAllChildren();
    XmlRef<TXmlText> node(new (Arena()) TXmlText(m_nameTable.Get(), TXmlValue(Variant(text))));
    GetChildList()->InsertNode(node.Get(), -1);
}

void TXmlDocument::WriteXml(TStringBuilder& builder, bool keepWhiteSpace)
{
    for (TXmlNode* child : Children())
        child->WriteXml(builder, keepWhiteSpace);
}

XmlRef<IXmlElement> TXmlDocument::GetDocumentElement()
{
    for (TXmlNode* child : Children())
        if (child->Type() == ELEMENT_NODE)
            return XmlRef<IXmlElement>(static_cast<TXmlElement*>(child));
    return nullptr;
}

std::string TXmlDocument::GetBinaryForm()
{
    std::string result;
    WriteBinaryXml(*this, &result, nullptr, 0);
    return result;
}

XmlRef<IXmlElement> TXmlDocument::StartNewDocumentById(const std::string& version, const std::string& encoding, int rootNameId)
{
    TXmlNodeList* list = GetChildList();
    list->Clear();
    const std::string data = "version=\"" + version + "\" encoding=\"" + (encoding.empty() ? "windows-1251" : encoding) + "\"";
    XmlRef<TXmlProcessingInstruction> declaration(new (Arena()) TXmlProcessingInstruction(m_nameTable.Get(), m_nameTable->XmlId, TXmlValue(Variant(data))));
    list->InsertNode(declaration.Get(), 0);
    XmlRef<TXmlElement> root(new (Arena()) TXmlElement(m_nameTable.Get(), rootNameId));
    list->InsertNode(root.Get(), 1);
    return XmlRef<IXmlElement>(root.Get());
}

XmlRef<IXmlElement> TXmlDocument::StartNewDocument(const std::string& version, const std::string& encoding, const std::string& rootName)
{
    return StartNewDocumentById(version, encoding, Intern(rootName));
}

XmlRef<IXmlElement> TXmlDocument::CreateElementById(int nameId)
{
    return XmlRef<IXmlElement>(new (Arena()) TXmlElement(m_nameTable.Get(), nameId));
}

XmlRef<IXmlElement> TXmlDocument::CreateElement(const std::string& name)
{
    return CreateElementById(Intern(name));
}

XmlRef<IXmlText> TXmlDocument::CreateTextNode(const std::string& text)
{
    return XmlRef<IXmlText>(new (Arena()) TXmlText(m_nameTable.Get(), TXmlValue(Variant(text))));
}

XmlRef<IXmlCDataSection> TXmlDocument::CreateCDataSection(const std::string& text)
{
    return XmlRef<IXmlCDataSection>(new (Arena()) TXmlCDATASection(m_nameTable.Get(), TXmlValue(Variant(text))));
}

XmlRef<IXmlComment> TXmlDocument::CreateComment(const std::string& text)
{
    return XmlRef<IXmlComment>(new (Arena()) TXmlComment(m_nameTable.Get(), TXmlValue(Variant(text))));
}

XmlRef<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstruction(const std::string& target, const std::string& data)
{
    return CreateProcessingInstructionById(Intern(target), data);
}

XmlRef<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstructionById(int targetId, const std::string& data)
{
    return XmlRef<IXmlProcessingInstruction>(new (Arena()) TXmlProcessingInstruction(m_nameTable.Get(), targetId, TXmlValue(Variant(data))));
}

void TXmlDocument::ForgetUntouchedTree() noexcept
{
    // Every node of such a tree lies in the arena, holds its name table (the document's, which
    // a move of the whole tree changes with it) and owns no memory outside the arena.
    if (!m_arena || !ChildrenAsRead() || !m_arena->HoldsOnlyUntouchedTree())
        return;
    const std::size_t count = m_arena->TreeNodeCount();
    ForgetChildren();
    m_nameTable->ReleaseHeld(count);
    m_arena->DropObjects(count);
}

void TXmlDocument::RemoveContent()
{
    m_nameTable->ResolvePending();
    ForgetUntouchedTree();
    RemoveAllChildren();
    RemoveAllAttributes();
    // What is loaded next goes into an arena of its own; the old one is freed once nothing of
    // it is held any more.
    if (m_arena) {
        m_arena->Drop();
        m_arena = nullptr;
    }
}

void TXmlDocument::ResetWithNewNameTable()
{
    RemoveContent();
    m_nameTable = XmlRef<TXmlNameTable>(new TXmlNameTable(4096));
}

void TXmlDocument::LoadFromText(const std::string& text)
{
    if (IsBinaryXml(text)) {
        LoadFromBinaryText(text);
        return;
    }
    RemoveContent();
    ParseXmlText(text, *this);
}

void TXmlDocument::LoadFromBinaryText(const std::string& text)
{
    ResetWithNewNameTable();
    const std::size_t skip = std::min(text.size(), BINARY_XML_SIGNATURE.size());
    ReadBinaryXmlString(std::string_view(text).substr(skip), *this);
}

void TXmlDocument::LoadFromStream(std::istream& stream)
{
    RemoveContent();
    const std::istream::pos_type start = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    if (start == std::istream::pos_type(-1) || end == std::istream::pos_type(-1) || end < start)
        throw qv::Exception("Stream read error");
    stream.seekg(start);
    auto remaining = static_cast<std::uint64_t>(end - start);
    if (remaining > BINARY_XML_SIGNATURE.size()) {
        char head[14];
        if (!stream.read(head, sizeof head))
            throw qv::Exception("Stream read error");
        if (IsBinaryXml(std::string_view(head, sizeof head))) {
            ResetWithNewNameTable();
            ReadBinaryXmlStream(stream, remaining - sizeof head, *this);
            return;
        }
        stream.seekg(start);
    }
    ParseXmlStream(stream, remaining, *this);
}

void TXmlDocument::LoadFromFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        RaiseFileError("Cannot open file", fileName, errno);
    try {
        LoadFromStream(file);
    } catch (const qv::Exception& error) {
        throw qv::Exception(std::string(error.what()) + " (" + fileName + ")");
    }
}

namespace {

// The bytes of the program's embedded resource `name` of type `type`: the Qt resource
// ":/<type>/<name>" (":/<name>" for an empty type; names are matched exactly, case included);
// nothing when the program holds no such resource.
std::optional<std::string> ReadProgramResource(const std::string& type, const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    QString path = QStringLiteral(":/");
    if (!type.empty())
        path += QString::fromStdString(type) + QLatin1Char('/');
    path += QString::fromStdString(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}

void TXmlDocument::LoadFromResource(const std::string& resourceType, const std::string& resourceName)
{
    const std::optional<std::string> bytes = ReadProgramResource(resourceType, resourceName);
    if (!bytes)
        throw qv::Exception("Resource " + resourceName + " not found");
    if (!bytes->empty())
        LoadFromText(*bytes);
}

void TXmlDocument::SaveToStream(std::ostream& stream)
{
    TStringBuilder builder;
    WriteXml(builder, m_keepWhiteSpace);
    if (builder.Length() == 0)
        return;
    if (!stream.write(builder.Data(), static_cast<std::streamsize>(builder.Length())))
        throw qv::Exception("Stream write error");
}

namespace {

// Writes through a temporary file beside the target, which replaces the target only when it
// is complete.
template <class Writer>
void SaveThroughTemporary(const std::string& fileName, Writer&& write)
{
    const std::string temporary = fileName + ".tmp~";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            RaiseFileError("Cannot create file", fileName, errno);
        try {
            write(file);
            file.flush();
            if (!file)
                throw qv::Exception("Stream write error");
        } catch (...) {
            file.close();
            std::remove(temporary.c_str());
            throw;
        }
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        RaiseFileError("Cannot create file", fileName, error);
    }
}

}

void TXmlDocument::SaveToFile(const std::string& fileName)
{
    SaveThroughTemporary(fileName, [this](std::ostream& stream) { SaveToStream(stream); });
}

void TXmlDocument::SaveBinaryToStream(std::ostream& stream, int options)
{
    WriteBinaryXml(*this, nullptr, &stream, options);
}

void TXmlDocument::SaveBinaryToFile(const std::string& fileName, int options)
{
    SaveThroughTemporary(fileName, [this, options](std::ostream& stream) { SaveBinaryToStream(stream, options); });
}

// ---- Factory ----

XmlRef<IXmlDocument> MakeXmlDocument(const std::string& rootName, const std::string& version,
    const std::string& encoding, const XmlRef<IXmlNameTable>& nameTable)
{
    TXmlNameTable* table = DefaultNameTable();
    if (nameTable) {
        table = dynamic_cast<TXmlNameTable*>(nameTable->ImplementingObject());
        if (!table)
            throw qv::Exception("Invalid class typecast");
    }
    XmlRef<TXmlDocument> document(new TXmlDocument(table, DefaultKeepWhiteSpace()));
    if (!rootName.empty())
        document->StartNewDocument(version, encoding, rootName);
    return XmlRef<IXmlDocument>(document.Get());
}

}
