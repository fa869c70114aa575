// Style templates: identifiers, default names, parent links with the cycle check, application.
#include "richtext/core/RVStyle.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <unordered_set>

namespace {

// Shared body of the setters that follow. They throw for every argument, even one equal to the
// present value, and store nothing, so code that sets these properties through a common base must
// not be handed one of these three types.
[[noreturn]] void NotValidHere() { throw EZozaRizaError("This property is not valid here"); }

}

void TRVSTFontInfo::SetBaseStyleNo(int) { NotValidHere(); }
void TRVSTFontInfo::SetStyleName(const std::string&) { NotValidHere(); }
void TRVSTFontInfo::SetStandard(bool) { NotValidHere(); }
void TRVSTFontInfo::SetStyleTemplateId(TRVStyleTemplateId) { NotValidHere(); }
void TRVSTParaInfo::SetBaseStyleNo(int) { NotValidHere(); }
void TRVSTParaInfo::SetStyleName(const std::string&) { NotValidHere(); }
void TRVSTParaInfo::SetStandard(bool) { NotValidHere(); }
void TRVSTParaInfo::SetStyleTemplateId(TRVStyleTemplateId) { NotValidHere(); }
void TRVSTListInfo::SetBaseStyleNo(int) { NotValidHere(); }
void TRVSTListInfo::SetStyleName(const std::string&) { NotValidHere(); }
void TRVSTListInfo::SetStandard(bool) { NotValidHere(); }
void TRVSTListInfo::SetStyleTemplateId(TRVStyleTemplateId) { NotValidHere(); }

// ---------------------------------------------------------------------------------------------

TRVStyleTemplate::TRVStyleTemplate(TRVStyleTemplateCollection* collection)
    : m_collection(collection)
{
}

// Unhooks the template in both directions before its memory goes: the parent drops it from its
// child list, the children lose their pointer and parent id, and the collection forgets it as
// Normal. Without this, chain walks and default styling would follow dangling pointers.
TRVStyleTemplate::~TRVStyleTemplate()
{
    if (m_parent)
        m_parent->RemoveChild(this);
    m_parent = nullptr;
    // Iterates over a copy because SetParentId can find a parent by id and erase the child from
    // that parent's list, which would invalidate iterators if that list were this one.
    const std::vector<TRVStyleTemplate*> children = m_children;
    for (TRVStyleTemplate* child : children) {
        // Cleared first so that SetParentId does not go back through this dying object, and so
        // that the pointer is gone even when the id is already -1 and SetParentId returns at once.
        child->m_parent = nullptr;
        child->SetParentId(-1);
    }
    if (m_collection && m_collection->m_normalStyleTemplate == this)
        m_collection->m_normalStyleTemplate = nullptr;
}

void TRVStyleTemplate::RemoveChild(TRVStyleTemplate* child) { std::erase(m_children, child); }

// True when parent ids can be resolved at once. During loading the parent may not have been read
// yet, so SetParentId then only stores the number and UpdateParents makes the pointers later.
bool TRVStyleTemplate::IsLinked() const
{
    return m_collection && m_collection->Owner() && !m_collection->Owner()->IsLoading();
}

void TRVStyleTemplate::Assign(const TRVStyleTemplate& source)
{
    if (&source == this)
        return;
    TextStyle.Assign(source.TextStyle);
    ParaStyle.Assign(source.ParaStyle);
    // An identifier names a template only within its own collection, so the parent id is not
    // carried over to a different one.
    if (m_collection && m_collection == source.m_collection)
        m_parentId = source.m_parentId;
    SetName(source.m_name);
    ValidTextProperties = source.ValidTextProperties;
    ValidParaProperties = source.ValidParaProperties;
}

void TRVStyleTemplate::SetName(const std::string& value)
{
    if (value == m_name)
        return;
    // The collection caches its Normal template by pointer, and the exact, case-sensitive name
    // decides which one it is. Renaming must therefore drop the cache before the name changes and
    // set it afterwards; if several templates take the name, the latest one is cached.
    if (m_collection && m_name == "Normal" && m_collection->m_normalStyleTemplate == this)
        m_collection->m_normalStyleTemplate = nullptr;
    m_name = value;
    if (m_collection && m_name == "Normal")
        m_collection->m_normalStyleTemplate = this;
}

// Creates the identifier on first use and keeps it from then on. The candidate is stored in m_id
// before the scan, which matters because other.GetId() may have to draw an id too and scans back
// to this template: it finds a positive value, returns at once, and the recursion ends.
TRVStyleTemplateId TRVStyleTemplate::GetId()
{
    // Identifiers are drawn from 1 upwards: 0 would count as not made and be replaced later.
    while (m_id <= 0) {
        m_id = RVRandom(0x7FFFFFFF);
        if (m_id <= 0 || !m_collection)
            continue;
        for (int i = 0; i < m_collection->Count(); ++i) {
            TRVStyleTemplate& other = m_collection->Items(i);
            if (&other != this && other.GetId() == m_id) {
                m_id = 0;
                break;
            }
        }
    }
    return m_id;
}

// Moves the template under another parent, keeping m_parentId, m_parent and the parent's child
// list in step. An id that matches nothing is still stored, with no pointer, so a later
// UpdateParents can resolve it.
void TRVStyleTemplate::SetParentId(TRVStyleTemplateId value)
{
    if (value == m_parentId)
        return;
    const bool linked = IsLinked();
    if (m_parent) {
        m_parent->RemoveChild(this);
    } else if (linked && m_parentId > 0) {
        const int old = m_collection->FindById(m_parentId);
        if (old >= 0)
            m_collection->Items(old).RemoveChild(this);
    }
    m_parentId = value;
    m_parent = nullptr;
    if (!linked || value <= 0)
        return;
    const int index = m_collection->FindById(value);
    if (index < 0)
        return;
    TRVStyleTemplate* parent = &m_collection->Items(index);
    std::unordered_set<const TRVStyleTemplate*> visited;
    // Climbs from the proposed parent to the root. If A is a child of B and B is given A as
    // parent, the walk visits A, then B, which is this template, and throws. The visited set ends
    // the walk if the ancestors already form a loop that does not include this template.
    for (const TRVStyleTemplate* t = parent; t && visited.insert(t).second; t = t->m_parent) {
        if (t == this) {
            // The old link is already undone here, so after the exception the template has no
            // parent rather than its former one.
            m_parentId = -1;
            throw EZozaRizaError("Circular references are not allowed");
        }
    }
    m_parent = parent;
    parent->m_children.push_back(this);
}

// Fills textStyle from this template and then its ancestors, the nearest one winning, and returns
// the mask of what was set. With everything allowed, a child valid for bits 0011 and a parent
// valid for 0110 give 0011 from the child and only 0100 from the parent; the result is 0111.
TRVFontInfoProperties TRVStyleTemplate::TextChain(TCustomRVFontInfo& textStyle, TRVFontInfoProperties allowed)
{
    TRVFontInfoProperties applied = 0;
    // Parent links made from stored identifiers may form a cycle; each template counts once.
    std::unordered_set<const TRVStyleTemplate*> visited;
    for (TRVStyleTemplate* t = this; t && visited.insert(t).second; t = t->m_parent) {
        const TRVFontInfoProperties props = t->ValidTextProperties & allowed & ~applied;
        if (props) {
            textStyle.AssignSelectedProperties(t->TextStyle, props);
            applied |= props;
        }
    }
    return applied;
}

TRVParaInfoProperties TRVStyleTemplate::ParaChain(TCustomRVParaInfo& paraStyle, TRVParaInfoProperties allowed)
{
    TRVParaInfoProperties applied = 0;
    std::unordered_set<const TRVStyleTemplate*> visited;
    for (TRVStyleTemplate* t = this; t && visited.insert(t).second; t = t->m_parent) {
        const TRVParaInfoProperties props = t->ValidParaProperties & allowed & ~applied;
        if (props) {
            paraStyle.AssignSelectedProperties(t->ParaStyle, props);
            applied |= props;
        }
    }
    return applied;
}

// Applies sources in falling priority: this template's chain, the paragraph's template chain, then
// Normal or the first text style for what remains. Without reset, properties marked as modified on
// the font are left alone by this template's chain.
void TRVStyleTemplate::ApplyToTextStyle(TCustomRVFontInfo& textStyle, const TCustomRVParaInfo* paraStyle, bool reset)
{
    auto* font = dynamic_cast<TFontInfo*>(&textStyle);
    TRVFontInfoProperties allowed = RVAllFontInfoProperties;
    if (!reset && font)
        allowed &= ~font->ModifiedProperties;
    TRVFontInfoProperties applied = TextChain(textStyle, allowed);
    if (paraStyle && paraStyle->StyleTemplateId() > 0 && m_collection) {
        const int index = m_collection->FindById(paraStyle->StyleTemplateId());
        if (index >= 0) {
            TRVStyleTemplate& paraTemplate = m_collection->Items(index);
            TRVFontInfoProperties allowed2 = RVAllFontInfoProperties & ~applied;
            // Modified properties are shielded from the paragraph's template unless the font
            // already uses that same template. The id compared is the one the font had before this
            // call, since reset stores the new one only further down.
            if (font && font->StyleTemplateId() != paraTemplate.GetId())
                allowed2 &= ~font->ModifiedProperties;
            applied |= paraTemplate.TextChain(textStyle, allowed2);
        }
    }
    if (!font)
        return;
    if (reset) {
        // Properties now supplied by a template no longer count as modified; those no template
        // covered keep their mark, which also keeps the fallback below from overwriting them.
        font->ModifiedProperties &= ~applied;
        font->SetStyleTemplateId(GetId());
    }
    const TRVFontInfoProperties rest = RVAllFontInfoProperties & ~applied & ~font->ModifiedProperties;
    if (!rest || !m_collection)
        return;
    if (TRVStyleTemplate* normal = m_collection->NormalStyleTemplate())
        normal->TextChain(textStyle, rest);
    else if (TRVStyle* owner = m_collection->Owner())
        textStyle.AssignSelectedProperties(owner->TextStyles()[0], rest);
}

// Paragraph counterpart of ApplyToTextStyle, with no middle source: own chain first, then Normal
// or the first paragraph style. Objects that are not TParaInfo carry no modified mask or template
// id here, so they receive the chain only.
void TRVStyleTemplate::ApplyToParaStyle(TCustomRVParaInfo& paraStyle, bool reset)
{
    auto* para = dynamic_cast<TParaInfo*>(&paraStyle);
    TRVParaInfoProperties allowed = RVAllParaInfoProperties;
    if (!reset && para)
        allowed &= ~para->ModifiedProperties;
    const TRVParaInfoProperties applied = ParaChain(paraStyle, allowed);
    if (!para)
        return;
    if (reset) {
        para->ModifiedProperties &= ~applied;
        para->SetStyleTemplateId(GetId());
    }
    const TRVParaInfoProperties rest = RVAllParaInfoProperties & ~applied & ~para->ModifiedProperties;
    if (!rest || !m_collection)
        return;
    if (TRVStyleTemplate* normal = m_collection->NormalStyleTemplate())
        normal->ParaChain(paraStyle, rest);
    else if (TRVStyle* owner = m_collection->Owner())
        paraStyle.AssignSelectedProperties(owner->ParaStyles()[0], rest);
}

// ---------------------------------------------------------------------------------------------

TRVStyleTemplateCollection::TRVStyleTemplateCollection(TRVStyle* owner)
    : m_owner(owner)
{
}

// Clears explicitly while the members are still alive, because each template's destructor reaches
// back into the collection.
TRVStyleTemplateCollection::~TRVStyleTemplateCollection() { Clear(); }

TRVStyleTemplate& TRVStyleTemplateCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    return *m_items[index];
}

// Counts upwards until a name is free among the other items. With a pattern such as "Style %d" and
// the counter at 3, it tries "Style 4", then "Style 5" if that is taken. The item must already be
// in the list, since a lone item restarts the numbering at 1.
std::string TRVStyleTemplateCollection::MakeDefaultName(const TRVStyleTemplate* item)
{
    if (Count() == 1 && m_items[0].get() == item)
        m_nameCounter = 0;
    if (m_nameCounter == INT_MAX)
        m_nameCounter = 0;
    std::string candidate;
    bool taken = true;
    while (taken) {
        ++m_nameCounter;
        // The pattern holds one %d; anything else in it is kept as text.
        const size_t at = DefStyleName.find("%d");
        candidate = at == std::string::npos
            ? DefStyleName
            : DefStyleName.substr(0, at) + std::to_string(m_nameCounter) + DefStyleName.substr(at + 2);
        taken = false;
        for (const auto& other : m_items)
            if (other.get() != item && other->Name() == candidate) {
                taken = true;
                break;
            }
        // Without a %d every round would give the same text, so it is returned after one try even
        // if another item has it.
        if (at == std::string::npos)
            break;
    }
    return candidate;
}

TRVStyleTemplate& TRVStyleTemplateCollection::Add()
{
    m_items.push_back(std::make_unique<TRVStyleTemplate>(this));
    TRVStyleTemplate& item = *m_items.back();
    if (!m_owner || !m_owner->IsLoading())
        item.SetName(MakeDefaultName(&item));
    return item;
}

void TRVStyleTemplateCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    // Takes the item out of the list before destroying it. Its destructor can trigger FindById,
    // which dereferences every slot and would otherwise meet the emptied pointer.
    std::unique_ptr<TRVStyleTemplate> item = std::move(m_items[index]);
    m_items.erase(m_items.begin() + index);
    item.reset();
}

void TRVStyleTemplateCollection::Clear()
{
    while (!m_items.empty())
        Delete(Count() - 1);
}

int TRVStyleTemplateCollection::IndexOf(const TRVStyleTemplate* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == item)
            return i;
    return -1;
}

// Replaces the contents with copies in the same order, so index i here matches index i in the
// source; both ways of rebuilding the parent links rely on that.
void TRVStyleTemplateCollection::AssignStyleTemplates(const TRVStyleTemplateCollection& source, bool copyIds)
{
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.m_items)
        Add().Assign(*item);
    if (copyIds) {
        // All ids are copied before any parent is set, because SetParentId looks the parent up by
        // id and it may stand later in the list.
        for (int i = 0; i < Count(); ++i)
            m_items[i]->m_id = source.m_items[i]->m_id;
        for (int i = 0; i < Count(); ++i)
            m_items[i]->SetParentId(source.m_items[i]->m_parentId);
    } else {
        for (int i = 0; i < Count(); ++i) {
            // With fresh ids, parents are matched by position: if the source's item 2 has item 0
            // as parent, item 2 here gets the id of item 0 here.
            const int parentIndex = source.IndexOf(source.m_items[i]->Parent());
            if (source.m_items[i]->Parent() && parentIndex >= 0)
                m_items[i]->SetParentId(m_items[parentIndex]->GetId());
        }
    }
}

// Returns the index or -1. The search is not read-only: GetId gives an id to any scanned item that
// lacks one. Zero and negative ids never match.
int TRVStyleTemplateCollection::FindById(TRVStyleTemplateId id)
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i]->GetId() == id)
            return i;
    return -1;
}

// Resets the style to the Normal template, or to the owner's first text style with no modified
// marks and template id -1. With neither available the style stays as it is.
void TRVStyleTemplateCollection::ApplyDefaultToTextStyle(TCustomRVFontInfo& textStyle,
    const TCustomRVParaInfo* paraStyle)
{
    if (m_normalStyleTemplate) {
        m_normalStyleTemplate->ApplyToTextStyle(textStyle, paraStyle, true);
    } else if (m_owner) {
        textStyle.Assign(m_owner->TextStyles()[0]);
        if (auto* font = dynamic_cast<TFontInfo*>(&textStyle)) {
            font->ModifiedProperties = 0;
            font->SetStyleTemplateId(-1);
        }
    }
}

void TRVStyleTemplateCollection::ApplyDefaultToParaStyle(TCustomRVParaInfo& paraStyle)
{
    if (m_normalStyleTemplate) {
        m_normalStyleTemplate->ApplyToParaStyle(paraStyle, true);
    } else if (m_owner) {
        paraStyle.Assign(m_owner->ParaStyles()[0]);
        if (auto* para = dynamic_cast<TParaInfo*>(&paraStyle)) {
            para->ModifiedProperties = 0;
            para->SetStyleTemplateId(-1);
        }
    }
}

// Rebuilds pointers and child lists from the stored ids, as needed after loading. Clearing is a
// separate pass: if item 0 is a child of item 1, clearing item 1 after linking item 0 would lose
// that entry. Cycles are not rejected here, which is why the chain walks keep a visited set.
void TRVStyleTemplateCollection::UpdateParents()
{
    for (const auto& item : m_items) {
        item->m_children.clear();
        item->m_parent = nullptr;
    }
    for (const auto& item : m_items) {
        if (item->m_parentId <= 0)
            continue;
        const int index = FindById(item->m_parentId);
        if (index < 0)
            continue;
        item->m_parent = m_items[index].get();
        item->m_parent->m_children.push_back(item.get());
    }
}
