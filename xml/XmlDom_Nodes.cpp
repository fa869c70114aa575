// The name table, the node list and the operations that every node shares.
#include "xml/XmlDomImpl.h"

#include <algorithm>
#include <cstdio>

namespace XmlDom {

// ---- Library state ----

TXmlNameTable* DefaultNameTable()
{
    static const XmlRef<TXmlNameTable> table(new TXmlNameTable(4096));
    return table.Get();
}

bool DefaultKeepWhiteSpace()
{
    return false;
}

XmlRef<IXmlNameTable> MakeXmlNameTable(int bucketCount)
{
    return XmlRef<IXmlNameTable>(new TXmlNameTable(bucketCount));
}

XmlRef<IXmlNameTable> DefaultXmlNameTable()
{
    return XmlRef<IXmlNameTable>(DefaultNameTable());
}

TXmlNode* ToNode(const XmlRef<IXmlNode>& node)
{
    if (!node)
        return nullptr;
    auto* object = dynamic_cast<TXmlNode*>(node->ImplementingObject());
    if (!object)
        throw qv::Exception("Invalid class typecast");
    return object;
}

namespace {

// A node argument that must be given.
TXmlNode* RequireNode(const XmlRef<IXmlNode>& node)
{
    TXmlNode* object = ToNode(node);
    if (!object)
        throw qv::Exception("Invalid class typecast");
    return object;
}

}

// ---- TXmlNameTable ----

TXmlNameTable::TXmlNameTable(int bucketCount)
    : m_buckets(static_cast<std::size_t>(std::clamp(bucketCount, 1, 65536)))
{
    TextId = NameId("#text");
    CDataId = NameId("#cdata-section");
    CommentId = NameId("#comment");
    DocumentId = NameId("#document");
    XmlId = NameId("xml");
}

std::uint32_t TXmlNameTable::Hash(std::string_view name)
{
    std::uint32_t h = 0;
    for (const char c : name)
        h = h * 33 + static_cast<unsigned char>(c);
    return h;
}

int TXmlNameTable::NameId(std::string_view name)
{
    if (name.empty())
        return -1;
    std::vector<int>& bucket = m_buckets[Hash(name) % m_buckets.size()];
    for (const int id : bucket)
        if (m_names[static_cast<std::size_t>(id)] == name)
            return id;
    const int id = static_cast<int>(m_names.size());
    m_names.emplace_back(name);
    bucket.push_back(id);
    return id;
}

const std::string& TXmlNameTable::NameOf(int nameId) const
{
    static const std::string empty;
    if (nameId < 0 || nameId >= NameCount())
        return empty;
    return m_names[static_cast<std::size_t>(nameId)];
}

void TXmlNameTable::Replace(std::vector<std::string> names, int bucketCount)
{
    m_names = std::move(names);
    m_buckets.assign(static_cast<std::size_t>(std::clamp(bucketCount, 1, 65536)), {});
    for (std::size_t id = 0; id < m_names.size(); ++id)
        m_buckets[Hash(m_names[id]) % m_buckets.size()].push_back(static_cast<int>(id));
}

// ---- TXmlNodeList ----

TXmlNodeList::~TXmlNodeList()
{
    if (m_owner)
        for (auto& item : m_items)
            if (item->Parent() == m_owner)
                item->SetParent(nullptr);
}

void TXmlNodeList::DetachOwner()
{
    for (auto& item : m_items)
        if (item->Parent() == m_owner)
            item->SetParent(nullptr);
    m_owner = nullptr;
}

XmlRef<IXmlNode> TXmlNodeList::Item(int index)
{
    if (index < 0 || index >= Count())
        XmlRaise(XmlMsg::ListIndex);
    return XmlRef<IXmlNode>(At(index));
}

std::string TXmlNodeList::GetXml()
{
    TStringBuilder builder;
    for (auto& item : m_items)
        item->WriteXml(builder, item->KeepsWhiteSpace());
    return builder.ReadOut();
}

void TXmlNodeList::Sort(CompareFunction compare)
{
    if (Count() < 2)
        return;
    auto cmp = [&](int a, const XmlRef<IXmlNode>& pivot) { return compare(XmlRef<IXmlNode>(At(a)), pivot); };
    // Quicksort with the middle item as pivot; the smaller part is sorted by recursion so
    // that the depth stays logarithmic, the larger one by iteration.
    struct Sorter {
        TXmlNodeList& list;
        decltype(cmp)& compareAt;
        void Run(int left, int right)
        {
            while (left < right) {
                int i = left;
                int j = right;
                const XmlRef<IXmlNode> pivot(list.At(static_cast<int>((static_cast<unsigned>(left) + static_cast<unsigned>(right)) >> 1)));
                do {
                    while (i < right && compareAt(i, pivot) < 0)
                        ++i;
                    while (j > left && compareAt(j, pivot) > 0)
                        --j;
                    if (i <= j) {
                        std::swap(list.m_items[static_cast<std::size_t>(i)], list.m_items[static_cast<std::size_t>(j)]);
                        ++i;
                        --j;
                    }
                } while (i <= j);
                if (j - left < right - i) {
                    if (left < j)
                        Run(left, j);
                    left = i;
                } else {
                    if (i < right)
                        Run(i, right);
                    right = j;
                }
            }
        }
    };
    Sorter { *this, cmp }.Run(0, Count() - 1);
}

int TXmlNodeList::IndexOfNode(const TXmlNode* node) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Get() == node)
            return static_cast<int>(i);
    return -1;
}

int TXmlNodeList::IndexOf(const XmlRef<IXmlNode>& node)
{
    TXmlNode* object = ToNode(node);
    return object ? IndexOfNode(object) : -1;
}

void TXmlNodeList::Insert(const XmlRef<IXmlNode>& node, int index)
{
    InsertNode(RequireNode(node), index);
}

// Only the owner itself or a node with children can stand above the owner, so the walk
// to the root is skipped for the childless nodes the parser appends.
static bool MayBeAncestorOrSelf(const TXmlNode* node, const TXmlNode* owner)
{
    if (node == owner)
        return true;
    const TXmlNodeList* children = node->ExistingChildList();
    return children && children->Count() > 0;
}

void TXmlNodeList::InsertNode(TXmlNode* node, int index)
{
    if (index == -1)
        index = Count();
    if (index < 0 || index > Count())
        XmlRaise(XmlMsg::ListChangeIndex);
    const XmlRef<TXmlNode> keep(node);
    TakeFromOldPlace(node, index);
    m_items.insert(m_items.begin() + index, keep);
    Adopt(node);
}

void TXmlNodeList::ReplaceAt(int index, TXmlNode* node)
{
    if (index < 0 || index >= Count())
        XmlRaise(XmlMsg::ListChangeIndex);
    if (At(index) == node)
        return;
    const XmlRef<TXmlNode> keep(node);
    const XmlRef<TXmlNode> old(At(index));
    TakeFromOldPlace(node, index);
    Unparent(old.Get());
    m_items[static_cast<std::size_t>(index)] = keep;
    Adopt(node);
}

void TXmlNodeList::TakeFromOldPlace(TXmlNode* node, int& index)
{
    if (!m_owner)
        return;
    if (MayBeAncestorOrSelf(node, m_owner) && m_owner->IsSelfOrAncestor(node))
        XmlRaise(XmlMsg::InsertIntoItself);
    // A node has one parent: take it out of the list it stands in now.
    if (TXmlNode* oldParent = node->Parent()) {
        if (TXmlNodeList* oldList = oldParent->ExistingChildList()) {
            const int oldIndex = oldList->IndexOfNode(node);
            if (oldIndex >= 0) {
                if (oldList == this && oldIndex < index)
                    --index;
                oldList->DeleteAt(oldIndex);
            }
        }
    }
}

void TXmlNodeList::Adopt(TXmlNode* node)
{
    if (!m_owner)
        return;
    node->SetParent(m_owner);
    if (node->NameTable() != m_owner->NameTable())
        node->MoveToNameTable(m_owner->NameTable());
}

void TXmlNodeList::Unparent(TXmlNode* node)
{
    if (m_owner && node->Parent() == m_owner)
        node->SetParent(nullptr);
}

void TXmlNodeList::DeleteAt(int index)
{
    if (index < 0 || index >= Count())
        XmlRaise(XmlMsg::ListChangeIndex);
    const XmlRef<TXmlNode> node = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    Unparent(node.Get());
}

int TXmlNodeList::Remove(const XmlRef<IXmlNode>& node)
{
    const int index = IndexOf(node);
    if (index >= 0)
        DeleteAt(index);
    return index;
}

void TXmlNodeList::Delete(int index)
{
    DeleteAt(index);
}

void TXmlNodeList::Clear()
{
    std::vector<XmlRef<TXmlNode>> items = std::move(m_items);
    m_items.clear();
    for (auto& item : items)
        Unparent(item.Get());
}

// ---- TXmlNode ----

TXmlNode::TXmlNode(TXmlNameTable* nameTable)
    : m_nameTable(nameTable)
{
}

TXmlNode::~TXmlNode()
{
    // A caller may still hold the child list: it must not point back at this node.
    if (m_childList)
        m_childList->DetachOwner();
}

TXmlNodeList* TXmlNode::GetChildList()
{
    if (!m_childList)
        m_childList = XmlRef<TXmlNodeList>(new TXmlNodeList(this));
    return m_childList.Get();
}

XmlRef<IXmlNameTable> TXmlNode::GetNameTable()
{
    return XmlRef<IXmlNameTable>(m_nameTable.Get());
}

std::string TXmlNode::GetNodeName()
{
    return m_nameTable->NameOf(GetNodeNameId());
}

Variant TXmlNode::GetValue()
{
    return Variant(GetText());
}

void TXmlNode::SetValue(const Variant& value)
{
    SetText(qv::VarToStr(value));
}

std::string TXmlNode::GetXml()
{
    TStringBuilder builder;
    WriteXml(builder, KeepsWhiteSpace());
    return builder.ReadOut();
}

XmlRef<IXmlNode> TXmlNode::CloneNode(bool deep)
{
    return XmlRef<IXmlNode>(CloneNodeImpl(deep).Get());
}

XmlRef<IXmlNode> TXmlNode::GetParentNode()
{
    return XmlRef<IXmlNode>(m_parent);
}

TXmlDocument* TXmlNode::OwnerDocument()
{
    for (TXmlNode* node = this; node; node = node->m_parent)
        if (node->GetNodeType() == DOCUMENT_NODE)
            return static_cast<TXmlDocument*>(node);
    return nullptr;
}

XmlRef<IXmlDocument> TXmlNode::GetOwnerDocument()
{
    return XmlRef<IXmlDocument>(OwnerDocument());
}

bool TXmlNode::KeepsWhiteSpace()
{
    TXmlDocument* document = OwnerDocument();
    return document ? document->GetKeepWhiteSpace() : DefaultKeepWhiteSpace();
}

XmlRef<IXmlNode> TXmlNode::GetNextSibling()
{
    if (!m_parent)
        return nullptr;
    TXmlNodeList* list = m_parent->ExistingChildList();
    if (!list)
        return nullptr;
    int index = m_indexHint;
    if (index < 0 || index >= list->Count() || list->At(index) != this)
        index = list->IndexOfNode(this);
    m_indexHint = index;
    if (index < 0 || index + 1 >= list->Count())
        return nullptr;
    TXmlNode* next = list->At(index + 1);
    next->m_indexHint = index + 1;
    return XmlRef<IXmlNode>(next);
}

XmlRef<IXmlNodeList> TXmlNode::GetChildNodes()
{
    return XmlRef<IXmlNodeList>(GetChildList());
}

void TXmlNode::AppendChild(const XmlRef<IXmlNode>& child)
{
    TXmlNode* node = RequireNode(child);
    GetChildList()->InsertNode(node, -1);
}

void TXmlNode::InsertBefore(const XmlRef<IXmlNode>& child, const XmlRef<IXmlNode>& refChild)
{
    TXmlNode* node = RequireNode(child);
    TXmlNode* before = ToNode(refChild);
    TXmlNodeList* list = GetChildList();
    const int index = before ? list->IndexOfNode(before) : -1;
    list->InsertNode(node, index);
}

void TXmlNode::ReplaceChild(const XmlRef<IXmlNode>& newChild, const XmlRef<IXmlNode>& oldChild)
{
    TXmlNode* node = RequireNode(newChild);
    TXmlNode* old = ToNode(oldChild);
    TXmlNodeList* list = GetChildList();
    const int index = old ? list->IndexOfNode(old) : -1;
    if (index >= 0)
        list->ReplaceAt(index, node);
}

int TXmlNode::RemoveChild(const XmlRef<IXmlNode>& child)
{
    TXmlNode* node = ToNode(child);
    TXmlNodeList* list = GetChildList();
    const int index = node ? list->IndexOfNode(node) : -1;
    if (index >= 0)
        list->DeleteAt(index);
    return index;
}

XmlRef<IXmlElement> TXmlNode::AppendNewElementById(int nameId)
{
    XmlRef<TXmlElement> element(new TXmlElement(m_nameTable.Get(), nameId));
    GetChildList()->InsertNode(element.Get(), -1);
    return XmlRef<IXmlElement>(element.Get());
}

XmlRef<IXmlElement> TXmlNode::AppendNewElement(const std::string& name)
{
    return AppendNewElementById(Intern(name));
}

XmlRef<IXmlText> TXmlNode::AppendNewText(const std::string& text)
{
    XmlRef<TXmlText> node(new TXmlText(m_nameTable.Get(), Variant(text)));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlText>(node.Get());
}

XmlRef<IXmlCDataSection> TXmlNode::AppendNewCDataSection(const std::string& text)
{
    XmlRef<TXmlCDATASection> node(new TXmlCDATASection(m_nameTable.Get(), text));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlCDataSection>(node.Get());
}

XmlRef<IXmlComment> TXmlNode::AppendNewComment(const std::string& text)
{
    XmlRef<TXmlComment> node(new TXmlComment(m_nameTable.Get(), text));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlComment>(node.Get());
}

XmlRef<IXmlProcessingInstruction> TXmlNode::AppendNewProcessingInstructionById(int targetId, const std::string& data)
{
    XmlRef<TXmlProcessingInstruction> node(new TXmlProcessingInstruction(m_nameTable.Get(), targetId, data));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlProcessingInstruction>(node.Get());
}

XmlRef<IXmlProcessingInstruction> TXmlNode::AppendNewProcessingInstruction(const std::string& target, const std::string& data)
{
    return AppendNewProcessingInstructionById(Intern(target), data);
}

TXmlNode* TXmlNode::FindChildById(int nameId) const
{
    const TXmlNodeList* list = m_childList.Get();
    if (!list)
        return nullptr;
    for (int i = 0; i < list->Count(); ++i)
        if (list->At(i)->GetNodeNameId() == nameId)
            return list->At(i);
    return nullptr;
}

TXmlNode* TXmlNode::FindChildElementById(int nameId)
{
    TXmlNodeList* list = GetChildList();
    for (int i = 0; i < list->Count(); ++i) {
        TXmlNode* child = list->At(i);
        if (child->GetNodeType() == ELEMENT_NODE && child->GetNodeNameId() == nameId)
            return child;
    }
    return nullptr;
}

std::string TXmlNode::GetChildElementText(const std::string& name, const std::string& defaultText)
{
    return GetChildElementTextById(Intern(name), defaultText);
}

std::string TXmlNode::GetChildElementTextById(int nameId, const std::string& defaultText)
{
    TXmlNode* child = FindChildById(nameId);
    return child ? child->GetText() : defaultText;
}

void TXmlNode::SetChildElementText(const std::string& name, const std::string& text)
{
    SetChildElementTextById(Intern(name), text);
}

void TXmlNode::SetChildElementTextById(int nameId, const std::string& text)
{
    if (TXmlNode* child = FindChildById(nameId)) {
        child->SetText(text);
        return;
    }
    AppendNewElementById(nameId)->SetText(text);
}

XmlRef<IXmlNode> TXmlNode::RequireChildElementById(int nameId)
{
    TXmlNode* child = FindChildById(nameId);
    if (!child)
        XmlRaise(XmlMsg::ChildNotFound, { m_nameTable->NameOf(nameId) });
    return XmlRef<IXmlNode>(child);
}

XmlRef<IXmlNode> TXmlNode::RequireChildElement(const std::string& name)
{
    return RequireChildElementById(Intern(name));
}

XmlRef<IXmlNode> TXmlNode::ObtainChildElementById(int nameId)
{
    if (TXmlNode* child = FindChildById(nameId))
        return XmlRef<IXmlNode>(child);
    return XmlRef<IXmlNode>(AppendNewElementById(nameId));
}

XmlRef<IXmlNode> TXmlNode::ObtainChildElement(const std::string& name)
{
    return ObtainChildElementById(Intern(name));
}

void TXmlNode::RemoveAllChildren()
{
    if (m_childList)
        m_childList->Clear();
}

XmlRef<IXmlNodeList> TXmlNode::GetChildElementsByName(const std::string& name)
{
    const int nameId = Intern(name);
    if (!IsSimpleName(name))
        XmlRaise(XmlMsg::NotSupported);
    XmlRef<TXmlNodeList> result(new TXmlNodeList(nullptr));
    TXmlNodeList* list = GetChildList();
    for (int i = 0; i < list->Count(); ++i) {
        TXmlNode* child = list->At(i);
        if (child->GetNodeType() == ELEMENT_NODE && child->GetNodeNameId() == nameId)
            result->AppendRaw(child);
    }
    return XmlRef<IXmlNodeList>(result.Get());
}

XmlRef<IXmlNodeList> TXmlNode::GetChildNodesByNameId(int nameId)
{
    XmlRef<TXmlNodeList> result(new TXmlNodeList(nullptr));
    TXmlNodeList* list = GetChildList();
    for (int i = 0; i < list->Count(); ++i)
        if (list->At(i)->GetNodeNameId() == nameId)
            result->AppendRaw(list->At(i));
    return XmlRef<IXmlNodeList>(result.Get());
}

XmlRef<IXmlNode> TXmlNode::FindChildElement(const std::string& name)
{
    const int nameId = Intern(name);
    if (!IsSimpleName(name))
        XmlRaise(XmlMsg::NotSupported);
    return XmlRef<IXmlNode>(FindChildElementById(nameId));
}

namespace {

// True when `node` is an element of that name whose attribute equals `value`; a comparison
// that fails counts as unequal.
bool HasMatchingAttribute(TXmlNode* node, int nameId, int attributeId, const Variant& value)
{
    if (node->GetNodeType() != ELEMENT_NODE || node->GetNodeNameId() != nameId)
        return false;
    const TXmlAttrData* attribute = node->FindAttribute(attributeId);
    if (!attribute)
        return false;
    try {
        return attribute->Value == value;
    } catch (const qv::Exception&) {
        return false;
    }
}

}

XmlRef<IXmlElement> TXmlNode::FindChildElementWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value)
{
    const int nameId = Intern(name);
    const int attributeId = Intern(attributeName);
    if (TXmlNodeList* list = m_childList.Get())
        for (int i = 0; i < list->Count(); ++i)
            if (HasMatchingAttribute(list->At(i), nameId, attributeId, value))
                return XmlRef<IXmlElement>(static_cast<TXmlElement*>(list->At(i)));
    return nullptr;
}

XmlRef<IXmlNodeList> TXmlNode::FindChildElementsWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value)
{
    const int nameId = Intern(name);
    const int attributeId = Intern(attributeName);
    XmlRef<TXmlNodeList> result(new TXmlNodeList(nullptr));
    if (TXmlNodeList* list = m_childList.Get())
        for (int i = 0; i < list->Count(); ++i)
            if (HasMatchingAttribute(list->At(i), nameId, attributeId, value))
                result->AppendRaw(list->At(i));
    return XmlRef<IXmlNodeList>(result.Get());
}

// ---- Text content ----

void TXmlNode::RemoveTextChildren()
{
    // The list is fetched first, so that an element's value is turned into a text child and
    // removed with the other text.
    TXmlNodeList* list = GetChildList();
    for (int i = list->Count() - 1; i >= 0; --i) {
        const int type = list->At(i)->GetNodeType();
        if (type == TEXT_NODE || type == CDATA_SECTION_NODE)
            list->DeleteAt(i);
    }
}

void TXmlNode::ReplaceTextWithCDataSections(const std::string& text)
{
    RemoveTextChildren();
    // Each "]]>" is split after its first "]", so that no section holds the end marker.
    std::size_t start = 0;
    while (true) {
        const std::size_t marker = text.find("]]>", start);
        if (marker == std::string::npos) {
            AppendNewCDataSection(text.substr(start));
            return;
        }
        AppendNewCDataSection(text.substr(start, marker + 1 - start));
        start = marker + 1;
    }
}

void TXmlNode::ReplaceTextWithBase64(const void* buffer, int count, int lineLength)
{
    RemoveTextChildren();
    AppendNewText(Base64Encode(buffer, count, lineLength));
}

std::string TXmlNode::DecodeBase64Text()
{
    return Base64Decode(GetText());
}

std::string TXmlNode::GetDirectText()
{
    std::string result;
    TXmlNodeList* list = GetChildList();
    for (int i = 0; i < list->Count(); ++i) {
        const int type = list->At(i)->GetNodeType();
        if (type == TEXT_NODE || type == CDATA_SECTION_NODE)
            result += list->At(i)->GetText();
    }
    return result;
}

std::string TXmlNode::JoinChildText()
{
    std::string result;
    if (TXmlNodeList* list = m_childList.Get())
        for (int i = 0; i < list->Count(); ++i) {
            TXmlNode* child = list->At(i);
            const int type = child->GetNodeType();
            if (type != ELEMENT_NODE && type != TEXT_NODE && type != CDATA_SECTION_NODE)
                continue;
            const std::string text = child->GetText();
            if (text.empty())
                continue;
            if (!result.empty())
                result += ' ';
            result += text;
        }
    return result;
}

Variant TXmlNode::GetPathValue(const std::string& path)
{
    if (path.empty())
        return GetValue();
    if (path[0] == '@')
        return GetAttributeAsVariant(path.substr(1), Variant(std::string()));
    const XmlRef<IXmlNode> child = FindChildElement(path);
    return child ? child->GetValue() : Variant(std::string());
}

void TXmlNode::SetPathValue(const std::string& path, const Variant& value)
{
    if (path.empty()) {
        SetValue(value);
        return;
    }
    if (path[0] == '@') {
        SetAttributeAsVariant(path.substr(1), value);
        return;
    }
    XmlRef<IXmlNode> child = FindChildElement(path);
    if (!child)
        child = XmlRef<IXmlNode>(AppendNewElement(path));
    child->SetValue(value);
}

// ---- Name tables ----

void TXmlNode::MoveToNameTable(TXmlNameTable* table)
{
    if (table == m_nameTable.Get())
        return;
    std::vector<int> translation;
    translation.reserve(m_nameTable->Names().size());
    for (const std::string& name : m_nameTable->Names())
        translation.push_back(table->NameId(name));
    MoveWithTranslation(table, translation);
}

void TXmlNode::MoveWithTranslation(TXmlNameTable* table, const std::vector<int>& translation)
{
    auto translate = [&](int id) {
        return id >= 0 && static_cast<std::size_t>(id) < translation.size() ? translation[static_cast<std::size_t>(id)] : -1;
    };
    SetNodeNameId(translate(GetNodeNameId()));
    for (auto& attribute : m_attributes)
        attribute.NameId = translate(attribute.NameId);
    m_nameTable = XmlRef<TXmlNameTable>(table);
    if (TXmlNodeList* list = m_childList.Get())
        for (int i = 0; i < list->Count(); ++i)
            list->At(i)->MoveWithTranslation(table, translation);
}

void TXmlNode::WriteAttributes(TStringBuilder& builder)
{
    for (const auto& attribute : m_attributes) {
        builder.Append(' ');
        builder.Append(m_nameTable->NameOf(attribute.NameId));
        builder.Append("=\"");
        builder.Append(XmlEscapeAttribute(VarToXmlText(attribute.Value)));
        builder.Append('"');
    }
}

bool TXmlNode::IsSelfOrAncestor(const TXmlNode* node) const
{
    for (const TXmlNode* p = this; p; p = p->m_parent)
        if (p == node)
            return true;
    return false;
}

}
