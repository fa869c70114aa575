// The document item list: creation, the owner chain, adding items and text, item text,
// checkpoints, freeing and clearing, accessors and paragraph queries.
#include "richtext/core/CRVData.h"

#include "platform/Bitmap.h"
#include "platform/CharType.h"

#include "platform/Messages.h"
#include "platform/Rtl.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Keeps a document as a list of entries, each a text and the item that owns its style, paragraph
// and checkpoint. Settings and events a document does not hold are asked of its root or parent,
// while numbering lists live in the absolute root. Adding resolves the style first, brings the
// text into that style's encoding, links a waiting checkpoint and then appends the entry. Offsets
// in text items count from 1, in UTF-16 units or bytes according to the item's Unicode flag. Code
// that changes entries or their text must call ItemsChanged, and code that shifts indexes must
// also mark the checkpoint numbers stale.
bool IsMarker(const TCustomRVItemInfo* item) { return item && item->StyleNo == rvsListMarker; }

// One counter serves the documents of the whole process. It starts at 1, so a remembered 0 can
// stand for "nothing seen yet".
std::atomic<std::uint64_t> g_itemsGeneration{1};

} // namespace

// A caller that keeps the value can tell later that some document's items have changed, though not
// which document. The relaxed read gives only the number: it does not make another thread's item
// changes visible.
std::uint64_t RVItemsGeneration() { return g_itemsGeneration.load(std::memory_order_relaxed); }

// Called once the list or a text has been altered, so that a value read afterwards belongs to the
// new state. The atomic add keeps two documents changed on different threads from losing a step.
void TCustomRVData::ItemsChanged() { g_itemsGeneration.fetch_add(1, std::memory_order_relaxed); }

TCustomRVData::TCustomRVData(bool shareItems)
    : m_shareItems(shareItems)
{
    // A sharing document sees an empty list of its own until it takes another's.
    m_ownItems = std::make_unique<TRVItemList>();
    // m_items is the plain pointer the methods work through, while m_ownItems keeps the ownership.
    // Pointing m_items at another document's list therefore leaves this document's own list alive
    // and does not take over the other.
    m_items = m_ownItems.get();
}

TCustomRVData::~TCustomRVData()
{
    // By now the derived parts are gone, so a virtual call made inside Clear reaches no override
    // of a derived class. What such a class holds must have been released in its own destructor.
    TCustomRVData::Clear();
}

// --- the owner chain ---------------------------------------------------------------------------
// A document whose root is itself answers the defaults; others ask their root.

bool TCustomRVData::GetWordWrap()
{
    // The test ends the chain: without it a document that is its own absolute root would call
    // itself without end. The same guard stands before the forwarded calls below.
    return DefaultAbsoluteRoot() ? true : GetAbsoluteRootData()->GetWordWrap();
}

TRVOptions TCustomRVData::GetOptions()
{
    // A root of this class has no options, so the answer is an empty set. A root that does keep
    // options has to override both the getter and the setter.
    return DefaultRoot() ? 0 : GetRootData()->GetOptions();
}

void TCustomRVData::SetOptions(TRVOptions value)
{
    // At a root the value is dropped, as this class has no field for it; setting and then reading
    // still gives 0.
    if (!DefaultRoot())
        GetRootData()->SetOptions(value);
}

TRVFOptions TCustomRVData::GetRVFOptions()
{
    return DefaultRoot() ? 0 : GetRootData()->GetRVFOptions();
}

void TCustomRVData::SetRVFOptions(TRVFOptions value)
{
    if (!DefaultRoot())
        GetRootData()->SetRVFOptions(value);
}

TRVRTFOptions TCustomRVData::GetRTFOptions()
{
    return DefaultRoot() ? 0 : GetRootData()->GetRTFOptions();
}

void TCustomRVData::SetRTFOptions(TRVRTFOptions value)
{
    if (!DefaultRoot())
        GetRootData()->SetRTFOptions(value);
}

TRVFWarnings TCustomRVData::GetRVFLoadWarnings()
{
    return DefaultRoot() ? 0 : GetRootData()->GetRVFLoadWarnings();
}

void TCustomRVData::SetRVFLoadWarnings(TRVFWarnings value)
{
    if (!DefaultRoot())
        GetRootData()->SetRVFLoadWarnings(value);
}

TRVFReaderStyleMode TCustomRVData::GetRVFTextStylesReadMode()
{
    return DefaultRoot() ? rvf_sInsertMerge : GetRootData()->GetRVFTextStylesReadMode();
}

TRVFReaderStyleMode TCustomRVData::GetRVFParaStylesReadMode()
{
    return DefaultRoot() ? rvf_sInsertMerge : GetRootData()->GetRVFParaStylesReadMode();
}

int TCustomRVData::GetMaxLength()
{
    return DefaultAbsoluteRoot() ? 0 : GetAbsoluteRootData()->GetMaxLength();
}

TRVStyle* TCustomRVData::GetRVStyle()
{
    // The style sheet is looked up one parent at a time rather than straight at the root, so a
    // document in between can answer with its own. A chain that ends without an answer gives null,
    // which callers have to expect.
    TCustomRVData* parent = GetParentData();
    return parent && parent != this ? parent->GetRVStyle() : nullptr;
}

void* TCustomRVData::GetRVPalette()
{
    return DefaultRoot() ? nullptr : GetRootData()->GetRVPalette();
}

void* TCustomRVData::GetRVLogPalette()
{
    return DefaultRoot() ? nullptr : GetRootData()->GetRVLogPalette();
}

TRVPaletteAction TCustomRVData::GetDoInPaletteMode()
{
    return DefaultRoot() ? rvpaDoNothing : GetRootData()->GetDoInPaletteMode();
}

TRVBiDiMode TCustomRVData::GetBiDiMode()
{
    return DefaultRoot() ? rvbdUnspecified : GetRootData()->GetBiDiMode();
}

bool TCustomRVData::SaveItemToFile(const std::string& path, TCustomRVData* rvData, int itemNo,
    TRVSaveFormat format, bool unicode, std::string& text)
{
    return DefaultAbsoluteRoot() ? false
                                 : GetAbsoluteRootData()->SaveItemToFile(path, rvData, itemNo, format, unicode, text);
}

void TCustomRVData::WriteHyperlink(int id, TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
    std::string& target, std::string& extras)
{
    // An absolute root further up decides the link alone; the rest of the method is the default
    // for a document with nobody above it.
    if (!DefaultAbsoluteRoot()) {
        GetAbsoluteRootData()->WriteHyperlink(id, rvData, itemNo, format, target, extras);
        return;
    }
    // Both results are emptied before the index is checked, so a null document or a bad index
    // yields empty strings and not what the caller had in them.
    target.clear();
    extras.clear();
    if (!rvData || itemNo < 0 || itemNo >= rvData->GetItemCount())
        return;
    const TCustomRVItemInfo* item = rvData->GetItem(itemNo);
    // In RTF the hint is written between double quotes, so quotes in it become apostrophes, and
    // backslashes and braces, which RTF uses for its own syntax, become underscores. The hint: say
    // "hi" {1} turns into: \o "say 'hi' _1_". An empty hint adds no switch at all.
    if (format == rvsfRTF && !item->Hint.empty()) {
        // The switch stays unescaped: the RTF writer escapes the whole extra code once.
        std::string hint = item->Hint;
        for (char& c : hint)
            if (c == '"')
                c = '\'';
            else if (c == '\\' || c == '{' || c == '}')
                c = '_';
        extras = "\\o \"" + hint + "\"";
    } else if (format == rvsfHTML)
        extras = MakeHintAttribute(1, item->Hint);
    // The target is filled for every format, also when there is no hint.
    target = rvData->GetJumpTarget(item);
}

void TCustomRVData::SaveHTMLExtra(TRVHTMLSaveArea area, bool css, std::string& htmlCode)
{
    // The code is cleared before the root is asked, so a caller gets an empty string, and not its
    // old contents, when nobody supplies any. The two methods below keep the same order.
    htmlCode.clear();
    if (!DefaultAbsoluteRoot())
        GetAbsoluteRootData()->SaveHTMLExtra(area, css, htmlCode);
}

void TCustomRVData::DoSaveParaToHTML(TCustomRVData* rvData, int itemNo, bool css, bool opening,
    std::string& htmlCode)
{
    htmlCode.clear();
    if (!DefaultAbsoluteRoot())
        GetAbsoluteRootData()->DoSaveParaToHTML(rvData, itemNo, css, opening, htmlCode);
}

void TCustomRVData::SaveRTFExtra(TRVRTFSaveArea area, const TCustomRVInfo* style, const TCustomRVItemInfo* item,
    int index1, int index2, bool inStyleSheet, std::string& rtfCode)
{
    rtfCode.clear();
    if (!DefaultAbsoluteRoot())
        GetAbsoluteRootData()->SaveRTFExtra(area, style, item, index1, index2, inStyleSheet, rtfCode);
}

void TCustomRVData::SaveImage2(const TRVGraphic& graphic, TRVSaveFormat format, const std::string& path,
    const std::string& imagesPrefix, int& imgSaveNo, std::string& location, bool& doDefault)
{
    // Set before the root is asked: unless someone further up changes it, the caller learns that
    // it has to save the image in the default way. The location is left as it came.
    doDefault = true;
    if (!DefaultAbsoluteRoot())
        GetAbsoluteRootData()->SaveImage2(graphic, format, path, imagesPrefix, imgSaveNo, location, doDefault);
}

// Does nothing here and exists to be overridden. FreeItemAt calls it with rviaDestroying while the
// item and its text still exist.
void TCustomRVData::DoItemAction(TRVItemAction, TCustomRVItemInfo*, std::string&, TCustomRVData*) { }

bool TCustomRVData::SaveComponentToFile(const std::string& path, TRVControl* control, TRVSaveFormat format,
    std::string& text)
{
    return DefaultAbsoluteRoot() ? false
                                 : GetAbsoluteRootData()->SaveComponentToFile(path, control, format, text);
}

std::string TCustomRVData::GetDelimiters()
{
    // Both IsDelimiterA and IsDelimiterW search this string, so a root that answers with another
    // one changes word limits for 8-bit and UTF-16 text alike.
    return DefaultRoot() ? std::string(" .;,:(){}\"/\\<>!?[]-+*=\t\x91\x92\x93\x94")
                         : GetRootData()->GetDelimiters();
}

void TCustomRVData::GetSelectionBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs)
{
    // The default selection is the whole document. For one text item "abc" the bounds are item 0
    // offset 1 to item 0 offset 4. An empty document gives start item 0, end item -1 and both
    // offsets 0, so a loop from start to end does not run.
    startItemNo = 0;
    endItemNo = GetItemCount() - 1;
    startOffs = GetItemCount() ? GetOffsBeforeItem(0) : 0;
    endOffs = GetItemCount() ? GetOffsAfterItem(endItemNo) : 0;
}

void TCustomRVData::GetSelectionBounds(int, int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
    TCustomRVItemInfo*& selectedItem, TRVMultiDrawItemPart*& firstPart, TRVMultiDrawItemPart*& lastPart)
{
    // The leading number is ignored here. The bounds come from the shorter overload, and there is
    // neither a selected item nor a partly selected one.
    GetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs);
    selectedItem = nullptr;
    firstPart = lastPart = nullptr;
}

void* TCustomRVData::GetParentControl()
{
    return DefaultRoot() ? nullptr : GetRootData()->GetParentControl();
}

void TCustomRVData::GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location)
{
    // An item number of -1 with no location tells the caller that this document does not sit
    // inside an item of another.
    parentItemNo = -1;
    location.reset();
}

std::string TCustomRVData::GetNoteText()
{
    return DefaultAbsoluteRoot() ? std::string() : GetAbsoluteRootData()->GetNoteText();
}

void TCustomRVData::DoProgress(int operation, int stage, int percent)
{
    if (!DefaultAbsoluteRoot())
        GetAbsoluteRootData()->DoProgress(operation, stage, percent);
}

bool TCustomRVData::IsProgressAssigned()
{
    return DefaultAbsoluteRoot() ? false : GetAbsoluteRootData()->IsProgressAssigned();
}

void TCustomRVData::GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint)
{
    // The hint passes up through the parents, each of which may change it; with no parent it stays
    // as the caller set it.
    TCustomRVData* parent = GetAbsoluteParentData();
    if (parent && parent != this)
        parent->GetItemHint(rvData, itemNo, hint);
}

std::unique_ptr<TRVGraphic> TCustomRVData::RVFPictureNeeded(const std::string& name, const TRVTag& tag)
{
    return DefaultRoot() ? nullptr : GetRootData()->RVFPictureNeeded(name, tag);
}

std::unique_ptr<TRVControl> TCustomRVData::RVFControlNeeded(const std::string& name, const TRVTag& tag)
{
    return DefaultRoot() ? nullptr : GetRootData()->RVFControlNeeded(name, tag);
}

TCustomImageList* TCustomRVData::RVFImageListNeeded(int imageListTag)
{
    return DefaultRoot() ? nullptr : GetRootData()->RVFImageListNeeded(imageListTag);
}

void TCustomRVData::ItemControlAction(TRVControlAction action, TCustomRVItemInfo* item, int itemNo)
{
    // The cast picks out control items and also turns a null item away, so callers can pass any
    // item without testing it first.
    if (dynamic_cast<TRVControlItemInfo*>(item))
        GetAbsoluteRootData()->ControlAction(action, itemNo, item);
}

bool TCustomRVData::HTMLSaveImage(TCustomRVData* rvData, int itemNo, const std::string& path, qv::TColor backColor,
    std::string& location)
{
    if (DefaultAbsoluteRoot())
        return false;
    return GetAbsoluteRootData()->HTMLSaveImage(rvData, itemNo, path, backColor, location);
}

TRVSeqList* TCustomRVData::GetSeqList(bool allowCreate)
{
    // Sequences are kept once, at the absolute root, so documents nested in its items use the same
    // list. With allowCreate false the result can be null.
    return DefaultAbsoluteRoot() ? OwnSeqList(allowCreate) : GetAbsoluteRootData()->GetSeqList(allowCreate);
}

TRVMarkerList* TCustomRVData::GetMarkers(bool allowCreate)
{
    return DefaultAbsoluteRoot() ? OwnMarkers(allowCreate) : GetAbsoluteRootData()->GetMarkers(allowCreate);
}

void TCustomRVData::DestroySeqList()
{
    if (DefaultAbsoluteRoot())
        FreeOwnSeqList();
    else
        GetAbsoluteRootData()->DestroySeqList();
}

void TCustomRVData::DestroyMarkers()
{
    if (DefaultAbsoluteRoot())
        FreeOwnMarkers();
    else
        GetAbsoluteRootData()->DestroyMarkers();
}

TRVSeqList* TCustomRVData::OwnSeqList(bool allowCreate)
{
    // The list is made on first need only; a document without sequence items goes without one.
    if (!m_seqList && allowCreate)
        m_seqList = std::make_unique<TRVSeqList>();
    return m_seqList.get();
}

// Set while a marker is being taken out, so that OwnMarkers hands over the list with its holes
// still in it. It is kept per thread, so a removal on one thread does not stop another from
// closing holes.
thread_local bool TCustomRVData::s_keepMarkerHoles = false;

// Even a call with allowCreate false can change things: closing holes may leave the list empty,
// and it is then freed. A pointer from an earlier call must not be kept across another one.
TRVMarkerList* TCustomRVData::OwnMarkers(bool allowCreate)
{
    // Holes that markers taken out left close before anyone reads the list, except for the
    // taking out of another marker, which adds its own hole.
    if (m_markers && m_markers->FirstHole >= 0 && !s_keepMarkerHoles) {
        CloseMarkerHoles(*m_markers, GetRVStyle());
        if (m_markers->Items.empty())
            m_markers.reset();
    }
    if (!m_markers && allowCreate) {
        m_markers = std::make_unique<TRVMarkerList>();
        // A new list is tied at once to the markers that come before it, as GetPrevMarkers gives
        // them at this moment.
        m_markers->PrecedingMarkers = GetPrevMarkers();
    }
    return m_markers.get();
}

// Frees the list without visiting the items, so pointers to it or into it are stale afterwards.
// Clear uses this when the items themselves are about to go.
void TCustomRVData::FreeOwnSeqList() { m_seqList.reset(); }
void TCustomRVData::FreeOwnMarkers() { m_markers.reset(); }

// --- adding items --------------------------------------------------------------------------------

namespace {

// The checkpoint an added item brings becomes the document's pending one as it is, with its name,
// tag, event and persistence; a checkpoint already pending wins, and the item's record goes.
void TakeItemCheckpoint(TCustomRVData& data, TCustomRVItemInfo& item)
{
    // The record is moved out first, which leaves the item's own slot empty for
    // LinkPendingCheckpoint to fill. On the early return the moved record is freed with the local
    // pointer.
    std::unique_ptr<TRVCPInfo> own = std::move(item.Checkpoint);
    if (!own || data.PendingCheckpoint)
        return;
    // The old neighbours and owner belong to wherever the item came from and would lead the new
    // chain into another document.
    own->NextCheckpoint = own->PrevCheckpoint = nullptr;
    own->OwnerItem = nullptr;
    data.PendingCheckpoint = std::move(own);
    // A pending checkpoint already counts, so linking it to an item later leaves the count alone.
    ++data.CheckpointCount;
}

}

// Appends an item and settles how it joins the text before it. A ParaNo of -1 asks to continue the
// last item's line and paragraph; any other number starts a new line, either as a new paragraph or
// as a line break inside the current one. The item is owned by the list afterwards.
void TCustomRVData::AddItem(std::string text, std::unique_ptr<TCustomRVItemInfo> item)
{
    auto& entries = m_items->Entries;
    const TCustomRVItemInfo* last = entries.empty() ? nullptr : entries.back().Item.get();
    if (item->ParaNo == -1 && last && !last->GetBoolValue(0)) {
        item->SetSameAsPrev(true);
        item->ParaNo = last->ParaNo;
    } else {
        // A marker should not be the last thing on its line, so an empty text item is put after it
        // before the next line begins. This goes back into AddItem with ParaNo -1.
        if (IsMarker(last)) {
            AddParaText(std::string(), 0, -1);
            last = entries.back().Item.get();
        }
        // Read before the option bits are rewritten below, so the wish for a line break that the
        // item came with is not lost.
        const bool hadBR = item->GetBR();
        // The new line gets the break flag when the item asked for it or new paragraphs are not
        // allowed. The first item of a document never gets it, as there is no line before it to
        // break from.
        item->ItemOptions &= ~rvioSameAsPrev;
        if (!entries.empty() && !item->GetBoolValue(0) && (hadBR || !NewParagraphsAllowed))
            item->ItemOptions |= rvioBR;
        else
            item->ItemOptions &= ~rvioBR;
        // There was nothing to continue, so the item falls back to paragraph style 0; -1 must not
        // stay in the list, because it is used as an index.
        if (item->ParaNo == -1)
            item->ParaNo = 0;
    }
    // The order matters: the item's own checkpoint can only become pending before the pending one
    // is linked. If A is pending and the item brings B, the item ends up with A and B is dropped.
    TakeItemCheckpoint(*this, *item);
    LinkPendingCheckpoint(item.get());
    item->UpdatePaletteInfo(GetDoInPaletteMode(), false, GetRVPalette(), GetRVLogPalette());
    // Inserting is called while the item is still outside the list, Inserted once it has its
    // index. The counter moves between the two, so whoever looks from Inserted already sees a new
    // generation.
    item->Inserting(this, text, false);
    // The plain pointer is taken before the move, which empties the owning one.
    TCustomRVItemInfo* raw = item.get();
    entries.push_back(TRVItemEntry{std::move(text), std::move(item)});
    ItemsChanged();
    raw->Inserted(this, GetItemCount() - 1);
}

// Takes the same steps as AddItem but leaves ParaNo and the line options alone. The caller must
// have set them, for a ParaNo of -1 would stay as it is.
void TCustomRVData::AddItemAsIs(std::string text, std::unique_ptr<TCustomRVItemInfo> item)
{
    TakeItemCheckpoint(*this, *item);
    LinkPendingCheckpoint(item.get());
    item->UpdatePaletteInfo(GetDoInPaletteMode(), false, GetRVPalette(), GetRVLogPalette());
    item->Inserting(this, text, false);
    TCustomRVItemInfo* raw = item.get();
    m_items->Entries.push_back(TRVItemEntry{std::move(text), std::move(item)});
    ItemsChanged();
    raw->Inserted(this, GetItemCount() - 1);
}

namespace {

// The style a new text item will resolve to, with the paragraph it will have.
int ResolveForAdding(TCustomRVData& rvData, int styleNo, int paraNo)
{
    // Looks ahead to the paragraph AddItem takes over when it continues the last item. The style
    // has to be known earlier than that, because it decides the encoding of the text.
    if (paraNo == -1)
        paraNo = rvData.GetItemCount() ? rvData.GetItemPara(rvData.GetItemCount() - 1) : 0;
    return rvData.ResolveStyleNo(styleNo, paraNo);
}

bool StyleIsUnicode(TRVStyle* rvStyle, int styleNo)
{
    // Without a style sheet, or for a number outside it, the answer is false and the text is
    // treated as 8-bit.
    return rvStyle && styleNo >= 0 && styleNo < rvStyle->TextStyles().Count() && rvStyle->TextStyles()[styleNo].Unicode;
}

// Adds a text item holding the text as stored, UTF-16 when unicode says so.
void AddTextItem(TCustomRVData& data, const std::string& text, int styleNo, int paraNo, TRVTag tag, bool unicode)
{
    std::unique_ptr<TCustomRVItemInfo> item = TextItemClass(&data);
    // A negative style is stored as INT_MAX, which ResolveStyleNo reads as "the default of the
    // paragraph". It is stored unresolved, so the item goes on following its paragraph when that
    // changes.
    item->StyleNo = styleNo < 0 ? INT_MAX : styleNo;
    item->ParaNo = paraNo;
    // The flag has to agree with the bytes: GetItemLength halves the size of flagged text, so a
    // wrong flag gives wrong offsets throughout.
    if (unicode)
        item->ItemOptions |= rvioUnicode;
    item->Tag = std::move(tag);
    data.AddItem(text, std::move(item));
}

} // namespace

void TCustomRVData::AddRawTextItem(const std::string& text, int styleNo, int paraNo, TRVTag tag)
{
    // Only the flag is worked out here; the bytes are stored as they come. The caller must already
    // have them in the encoding of the style this resolves to, UTF-16 for a Unicode style and the
    // style's code page otherwise.
    const bool unicode = StyleIsUnicode(GetRVStyle(), ResolveForAdding(*this, styleNo < 0 ? INT_MAX : styleNo, paraNo));
    AddTextItem(*this, text, styleNo, paraNo, std::move(tag), unicode);
}

void TCustomRVData::AddAnsiTextItem(const std::string& text, int styleNo, int paraNo, TRVTag tag)
{
    const int actual = ResolveForAdding(*this, styleNo < 0 ? INT_MAX : styleNo, paraNo);
    // The conversion uses the resolved style, but the original style number is passed on, so that
    // a paragraph default is kept as such and not fixed to today's number.
    if (StyleIsUnicode(GetRVStyle(), actual))
        AddRawTextItem(AnsiToRawUnicode(GetStyleCodePage(actual), text), styleNo, paraNo, std::move(tag));
    else
        AddRawTextItem(text, styleNo, paraNo, std::move(tag));
}

namespace {

// Without a style sheet a tab counts as 8 spaces.
int SpacesInTabOf(TRVStyle* rvStyle) { return rvStyle ? rvStyle->SpacesInTab : 8; }

} // namespace

void TCustomRVData::AddText(const std::string& text, int styleNo, int paraNo, TRVTag tag)
{
    const int actual = ResolveForAdding(*this, styleNo < 0 ? INT_MAX : styleNo, paraNo);
    const int spaces = SpacesInTabOf(GetRVStyle());
    // The text is expected in its stored form already, so the style chooses only which tab routine
    // reads it. The 8-bit one would look at single bytes of a UTF-16 text.
    const std::string replaced = StyleIsUnicode(GetRVStyle(), actual) ? ReplaceTabsWithSpacesW(text, spaces)
                                                                      : ::ReplaceTabsWithSpaces(text, spaces);
    AddRawTextItem(replaced, styleNo, paraNo, std::move(tag));
}

void TCustomRVData::AddTextA(const std::string& text, int styleNo, int paraNo, TRVTag tag)
{
    const int actual = ResolveForAdding(*this, styleNo < 0 ? INT_MAX : styleNo, paraNo);
    const int spaces = SpacesInTabOf(GetRVStyle());
    // Widening comes before the tab replacement here, since the wide routine works on UTF-16
    // units.
    if (StyleIsUnicode(GetRVStyle(), actual))
        AddRawTextItem(ReplaceTabsWithSpacesW(AnsiToRawUnicode(GetStyleCodePage(actual), text), spaces), styleNo,
            paraNo, std::move(tag));
    else
        AddRawTextItem(::ReplaceTabsWithSpaces(text, spaces), styleNo, paraNo, std::move(tag));
}

void TCustomRVData::AddTextW(const std::string& rawUnicode, int styleNo, int paraNo, TRVTag tag)
{
    // The byte count is checked before anything is read, because the rest takes the text two bytes
    // at a time.
    CheckUnicodeByteLength(rawUnicode.size());
    const int actual = ResolveForAdding(*this, styleNo < 0 ? INT_MAX : styleNo, paraNo);
    const int spaces = SpacesInTabOf(GetRVStyle());
    // Without a style sheet there is no code page to narrow the text to: it stays UTF-16, and its
    // item says so.
    if (!GetRVStyle())
        AddTextItem(*this, ReplaceTabsWithSpacesW(rawUnicode, spaces), styleNo, paraNo, std::move(tag), true);
    else if (StyleIsUnicode(GetRVStyle(), actual))
        AddRawTextItem(ReplaceTabsWithSpacesW(rawUnicode, spaces), styleNo, paraNo, std::move(tag));
    else
        AddRawTextItem(::ReplaceTabsWithSpaces(RawUnicodeToAnsi(GetStyleCodePage(actual), rawUnicode), spaces),
            styleNo, paraNo, std::move(tag));
}

void TCustomRVData::AddParaText(const std::string& text, int styleNo, int paraNo)
{
    AddText(text, styleNo, paraNo);
}

bool TCustomRVData::AddTextBlock(const std::string& text, int styleNo, int firstParaNo, int otherParaNo, TRVTag tag)
{
    // The two paragraph numbers change places on the way: AddTextLines takes the one for the other
    // lines first and the one for the first line last.
    return AddTextLines(text, styleNo, tag, true, false, otherParaNo, firstParaNo);
}

int TCustomRVData::AddCheckpoint(const std::string& name, bool raiseEvent, TRVTag tag)
{
    // Only one checkpoint can wait for an item. A second call before the next item keeps the first
    // one, ignores the new name, tag and event, and returns the same number: on a new document
    // both calls return 0 and the count stays 1.
    if (PendingCheckpoint)
        return CheckpointCount - 1;
    PendingCheckpoint = std::make_unique<TRVCPInfo>();
    PendingCheckpoint->Name = name;
    PendingCheckpoint->RaiseEvent = raiseEvent;
    PendingCheckpoint->Tag = std::move(tag);
    // Returns the number and counts the checkpoint right away, although no item holds it yet.
    return CheckpointCount++;
}

// --- item text -----------------------------------------------------------------------------------

const std::string& TCustomRVData::GetItemTextRaw(int itemNo) const
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        EListError::IndexError(itemNo);
    // The reference points into the entry, so it is good only until the list or this text is
    // changed; copy it before editing.
    return m_items->Entries[itemNo].Text;
}

void TCustomRVData::SetItemTextRaw(int itemNo, std::string text)
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        EListError::IndexError(itemNo);
    // No conversion takes place: the bytes must suit the item's Unicode flag. Text that may be in
    // another form goes through WideTextToItemText first.
    m_items->Entries[itemNo].Text = std::move(text);
    ItemsChanged();
}

std::string TCustomRVData::GetItemTextA(int itemNo)
{
    const TCustomRVItemInfo* item = GetItem(itemNo);
    // Only Unicode text items need narrowing, which can lose characters that the style's code page
    // lacks. Other texts are returned as stored.
    if (item->IsText() && item->IsUnicode())
        return RawUnicodeToAnsi(GetStyleCodePage(GetActualStyle(*item)), GetItemTextRaw(itemNo));
    return GetItemTextRaw(itemNo);
}

std::string TCustomRVData::WideTextToItemText(int itemNo, std::u16string_view wideText)
{
    const TCustomRVItemInfo* item = GetItem(itemNo);
    const std::string raw = WideStringToRawUnicode(wideText);
    if (item->IsText() && item->IsUnicode())
        return raw;
    // For an item that is not text the number is a kind of item rather than a text style; a
    // negative one makes GetStyleCodePage fall back to the default code page.
    return RawUnicodeToAnsi(GetStyleCodePage(item->IsText() ? GetActualStyle(*item) : item->StyleNo), raw);
}

void TCustomRVData::SetItemTextW(int itemNo, std::u16string_view wideText)
{
    SetItemTextRaw(itemNo, WideTextToItemText(itemNo, wideText));
}

int TCustomRVData::GetItemLength(int itemNo) const
{
    const TCustomRVItemInfo* item = GetItem(itemNo);
    if (!item->IsText())
        return 1;
    const std::string& text = m_items->Entries[itemNo].Text;
    // The length is in UTF-16 units, not in visible characters: 6 bytes give 3, and a surrogate
    // pair counts as 2. Items that are not text have length 1.
    return static_cast<int>(item->IsUnicode() ? text.size() / 2 : text.size());
}

// Offsets stand between characters. The text "abc" runs from 1 before the a to 4 after the c,
// while an item that is not text has just 0 before it and 1 after it.
int TCustomRVData::GetOffsBeforeItem(int itemNo) const { return GetItem(itemNo)->IsText() ? 1 : 0; }

int TCustomRVData::GetOffsAfterItem(int itemNo) const
{
    return GetItem(itemNo)->IsText() ? GetItemLength(itemNo) + 1 : 1;
}

TRVCodePage TCustomRVData::GetStyleCodePage(int styleNo)
{
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle)
        return 0;
    // A style that names no charset of its own, or a number outside the list, uses the sheet's
    // default code page. INT_MAX also lands here, so callers resolve the style first to get the
    // paragraph's real one.
    if (styleNo < 0 || styleNo >= rvStyle->TextStyles().Count()
        || rvStyle->TextStyles()[styleNo].Charset == qv::DEFAULT_CHARSET)
        return rvStyle->DefCodePage;
    return CharsetToCodePage(rvStyle->TextStyles()[styleNo].Charset);
}

// Finds a style that can store the text without loss, trying the cheapest answer first: the given
// style, then the sheet's default Unicode style, then an existing Unicode twin, and last a newly
// added one. The sheet may therefore grow, and the caller must use the returned number.
int TCustomRVData::GetTextStyleHolding(int styleNo, std::u16string_view text)
{
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle || styleNo < 0 || styleNo >= rvStyle->TextStyles().Count())
        return styleNo;
    TFontInfos& fonts = rvStyle->TextStyles();
    // A style that is Unicode already, or whose code page holds the whole text, stays as it is.
    if (fonts[styleNo].Unicode || CodePageHolds(GetStyleCodePage(styleNo), WideStringToRawUnicode(text)))
        return styleNo;
    if (rvStyle->DefUnicodeStyle >= 0 && rvStyle->DefUnicodeStyle < fonts.Count()
        && fonts[rvStyle->DefUnicodeStyle].Unicode)
        return rvStyle->DefUnicodeStyle;
    // The text goes into a Unicode copy of the style, so that it keeps the look the style gives.
    TFontInfo copy;
    copy.Assign(fonts[styleNo]);
    copy.Unicode = true;
    copy.SetStandard(false);
    // Searching for an equal style first keeps repeated calls from adding one more copy each time.
    const int found = fonts.FindSuchStyle(styleNo, copy, RVAllFontInfoProperties);
    return found >= 0 ? found : AddTextStyleVariant(styleNo, fonts[styleNo].Charset, true);
}

int TCustomRVData::AddTextStyleVariant(int styleNo, int charset, bool unicode)
{
    // Expects a style sheet and a valid style number; neither is checked here. GetTextStyleHolding
    // tests both before it calls.
    TFontInfos& fonts = GetRVStyle()->TextStyles();
    TFontInfo copy;
    // The source is copied out before Add, so the result does not depend on the old entry staying
    // in place while the list grows.
    copy.Assign(fonts[styleNo]);
    TFontInfo& added = fonts.Add();
    added.Assign(copy);
    added.SetStandard(false);
    added.Charset = charset;
    added.Unicode = unicode;
    // Told last, when the new style has its final charset and Unicode setting. The style was added
    // at the end, so its number is the count less one.
    DoAddStyle(added);
    return fonts.Count() - 1;
}

unsigned TCustomRVData::GetStyleLocale(int styleNo)
{
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle || styleNo < 0 || styleNo >= rvStyle->TextStyles().Count())
        return 0;
    return MakeDefaultLcid(CharsetToLanguage(rvStyle->TextStyles()[styleNo].Charset));
}

TRVCodePage TCustomRVData::GetDefaultCodePage()
{
    TRVStyle* rvStyle = GetRVStyle();
    return rvStyle ? rvStyle->DefCodePage : 0;
}

// --- checkpoints -----------------------------------------------------------------------------------

void TCustomRVData::LinkPendingCheckpoint(TCustomRVItemInfo* item)
{
    // Hangs the waiting checkpoint at the end of the chain, which is right only because the item
    // is being appended. An item put in the middle needs InsertCheckpointInChain.
    if (!PendingCheckpoint)
        return;
    TRVCPInfo* cp = PendingCheckpoint.get();
    TRVCPInfo* after = LastCheckpoint;
    cp->PrevCheckpoint = after;
    cp->NextCheckpoint = after ? after->NextCheckpoint : FirstCheckpoint;
    if (after)
        after->NextCheckpoint = cp;
    else
        FirstCheckpoint = cp;
    if (cp->NextCheckpoint)
        cp->NextCheckpoint->PrevCheckpoint = cp;
    else
        LastCheckpoint = cp;
    cp->OwnerItem = item;
    // The item becomes the owner; the chain holds plain pointers. The move also leaves
    // PendingCheckpoint empty, ready for the next AddCheckpoint.
    item->Checkpoint = std::move(PendingCheckpoint);
    m_checkpointNumbersValid = false;
}

void TCustomRVData::UnlinkCheckpoint(TRVCPInfo* checkpoint, bool decreaseCount)
{
    if (!checkpoint)
        return;
    // Takes the record out of the chain but does not free it, and the owner pointer is cleared so
    // that it no longer leads to the item. Both neighbours and both chain ends are mended, so a
    // lone checkpoint leaves an empty chain.
    checkpoint->OwnerItem = nullptr;
    if (checkpoint->PrevCheckpoint)
        checkpoint->PrevCheckpoint->NextCheckpoint = checkpoint->NextCheckpoint;
    if (checkpoint->NextCheckpoint)
        checkpoint->NextCheckpoint->PrevCheckpoint = checkpoint->PrevCheckpoint;
    if (FirstCheckpoint == checkpoint)
        FirstCheckpoint = checkpoint->NextCheckpoint;
    if (LastCheckpoint == checkpoint)
        LastCheckpoint = checkpoint->PrevCheckpoint;
    // Callers that free the record and lower the count themselves pass false, otherwise it would
    // be counted down twice.
    if (decreaseCount)
        --CheckpointCount;
    m_checkpointNumbersValid = false;
}

void TCustomRVData::FreeCheckpoint(std::unique_ptr<TRVCPInfo>& checkpoint, bool unlink, bool decreaseCount)
{
    if (!checkpoint)
        return;
    // Unlinking must come before the reset, while the neighbours can still be reached through the
    // record. The count is left to the end of this method, hence the false. A checkpoint that was
    // never in the chain is freed with unlink false.
    if (unlink)
        UnlinkCheckpoint(checkpoint.get(), false);
    checkpoint.reset();
    if (decreaseCount)
        --CheckpointCount;
}

void TCustomRVData::UpdateCheckpointItemNumbers()
{
    if (CheckpointCount == 0)
        return;
    // The walk stops once every counted checkpoint has been met, so those near the start cost
    // little. A pending checkpoint is counted too but belongs to no item, and then the walk runs
    // to the end.
    int seen = 0;
    for (int i = 0; i < GetItemCount() && seen < CheckpointCount; ++i)
        if (TRVCPInfo* cp = GetItem(i)->Checkpoint.get()) {
            cp->ItemNo = i;
            ++seen;
        }
    m_checkpointNumbersValid = true;
}

TRVCPInfo* TCustomRVData::FindCheckpointBefore(int itemNo)
{
    // The numbers are renewed on every call, since edits leave old ones in the records. The chain
    // follows item order, so the search stops at the first one that is not before the item. With
    // checkpoints at items 2, 5 and 9, asking for 9 gives the one at 5, and asking for 2 gives
    // null.
    UpdateCheckpointItemNumbers();
    TRVCPInfo* result = nullptr;
    for (TRVCPInfo* cp = FirstCheckpoint; cp && cp->ItemNo < itemNo; cp = cp->NextCheckpoint)
        result = cp;
    return result;
}

void TCustomRVData::InsertCheckpointInChain(TRVCPInfo* checkpoint, int itemNo)
{
    // Sets the links and the item number only. The owner, the count and the item's hold on the
    // record are up to the caller, and an item number of -1 leaves everything as it was.
    if (itemNo == -1 || !checkpoint)
        return;
    // The chain follows the item order: the checkpoint goes after the linked checkpoint of the
    // nearest earlier item. The walk goes back only as far as that item, so items added one
    // after another with checkpoints cost no pass over the document.
    checkpoint->ItemNo = itemNo;
    TRVCPInfo* after = nullptr;
    for (int i = std::min(itemNo, GetItemCount()) - 1; i >= 0 && !after; --i) {
        TRVCPInfo* cp = m_items->Entries[i].Item->Checkpoint.get();
        // A record can sit in an item without being linked yet, so membership is tested: it has a
        // neighbour, or it is the first of the chain. The last test is needed for a chain of one,
        // which has no neighbours.
        if (cp && cp != checkpoint && (cp->PrevCheckpoint || cp->NextCheckpoint || FirstCheckpoint == cp))
            after = cp;
    }
    checkpoint->PrevCheckpoint = after;
    checkpoint->NextCheckpoint = after ? after->NextCheckpoint : FirstCheckpoint;
    if (after)
        after->NextCheckpoint = checkpoint;
    else
        FirstCheckpoint = checkpoint;
    if (checkpoint->NextCheckpoint)
        checkpoint->NextCheckpoint->PrevCheckpoint = checkpoint;
    else
        LastCheckpoint = checkpoint;
}

void TCustomRVData::GetCheckpointInfo(const TRVCPInfo* checkpoint, TRVTag& tag, std::string& name, bool& raiseEvent)
{
    // Unlike the other checkpoint methods, which pass over null, this one throws, and the three
    // results are then untouched.
    if (!checkpoint)
        throw EZozaRizaError("Parameter can't be NIL");
    tag = checkpoint->Tag;
    name = checkpoint->Name;
    raiseEvent = checkpoint->RaiseEvent;
}

// --- freeing -------------------------------------------------------------------------------------

void TCustomRVData::FreeItem(std::unique_ptr<TCustomRVItemInfo> item, bool clearing)
{
    if (!item)
        return;
    // The numbering lists refer to the item by pointer, so it leaves them while it still exists.
    // The clearing flag is passed on to both.
    DeleteSeqFromList(item.get(), clearing);
    DeleteMarkerFromList(item.get(), clearing);
    if (item->Checkpoint) {
        // The count is lowered by hand below, so the unlinking is told not to.
        UnlinkCheckpoint(item->Checkpoint.get(), false);
        item->Checkpoint.reset();
        --CheckpointCount;
    }
    item.reset();
}

void TCustomRVData::FreeItemAt(int itemNo, bool clearing)
{
    // The entry stays in its place with a null item, which keeps the indexes steady while a range
    // is being freed. The caller has to erase it afterwards. Both notices go out before the item
    // is destroyed, since they pass it on.
    TRVItemEntry& entry = m_items->Entries.at(itemNo);
    DoItemAction(rviaDestroying, entry.Item.get(), entry.Text, this);
    ItemControlAction(rvcaDestroy, entry.Item.get(), itemNo);
    FreeItem(std::move(entry.Item), clearing);
}

void TCustomRVData::DeleteItems(int index, int count)
{
    // A document that shares another's items must not free them, so the call does nothing there.
    if (ShareItems() || index < 0 || index >= GetItemCount() || count <= 0)
        return;
    // Cut down to what is left: with 10 items, index 8 and count 5, two items go. Subtracting also
    // avoids an overflow in index + count for a huge count.
    count = std::min(count, GetItemCount() - index);
    for (int i = index; i < index + count; ++i)
        FreeItemAt(i, false);
    auto& entries = m_items->Entries;
    // One erase for the whole range moves the following entries only once.
    entries.erase(entries.begin() + index, entries.begin() + index + count);
    m_checkpointNumbersValid = false;
    ItemsChanged();
}

std::unique_ptr<qv::Bitmap> TCustomRVData::PrintedControlImage(TRVControl& control)
{
    TCustomRVData* root = GetAbsoluteRootData();
    // Comparing with this stops a root from asking itself for ever; it answers null instead.
    return root && root != this ? root->PrintedControlImage(control) : nullptr;
}

void TCustomRVData::Clear()
{
    // Clear may be entered while a clearing is already under way. Remembering the state lets only
    // the outermost call take the flag off again.
    const bool wasClearing = StateFlags & rvstClearing;
    StateFlags |= rvstClearing;
    StateFlags &= ~(rvstFirstParaContinued | rvstLastParaContinues);
    ContinuedListNo = ContinuedListLevel = -1;
    if (!ShareItems()) {
        // A root document's numbering lists go at once rather than marker by marker, which
        // would cost a pass over the list for every marker.
        if (DefaultAbsoluteRoot()) {
            DestroyMarkers();
            DestroySeqList();
        }
        // Items are freed first and their empty entries dropped together afterwards, so no index
        // shifts during the loop. Entries whose item is already gone are passed over.
        for (int i = 0; i < GetItemCount(); ++i)
            if (m_items->Entries[i].Item)
                FreeItemAt(i, true);
        m_items->Entries.clear();
        ItemsChanged();
    }
    // The pending checkpoint belongs to no item, so the loop above has not freed it, but it was
    // counted and has to be taken off here.
    if (PendingCheckpoint) {
        PendingCheckpoint.reset();
        --CheckpointCount;
    }
    // For a document that shares its items the records live on with their owner; only the pointers
    // to them are dropped.
    FirstCheckpoint = LastCheckpoint = nullptr;
    if (qv::TStringList* properties = GetDocProperties())
        properties->Clear();
    if (!wasClearing)
        StateFlags &= ~rvstClearing;
}

void TCustomRVData::InsertEntry(int index, std::string text, std::unique_ptr<TCustomRVItemInfo> item)
{
    // Puts the entry in place and nothing more: no Inserting or Inserted call, no checkpoint
    // linking and no numbering. The index must lie between 0 and the item count, as it is not
    // checked.
    auto& entries = m_items->Entries;
    entries.insert(entries.begin() + index, TRVItemEntry{std::move(text), std::move(item)});
    m_checkpointNumbersValid = false;
    ItemsChanged();
}

std::vector<TRVItemEntry> TCustomRVData::ExtractEntries(int index, int count)
{
    if (count <= 0 || index < 0 || index >= GetItemCount())
        return {};
    count = std::min(count, GetItemCount() - index);
    // Numbering goes first, while the indexes still name these items; the last index is inclusive.
    // The iterators are taken only afterwards.
    RemoveNumberingOfRange(index, index + count - 1);
    auto& entries = m_items->Entries;
    const auto from = entries.begin() + index;
    const auto to = from + count;
    // Moving hands the items to the caller alive and leaves null pointers behind for the erase.
    // Their checkpoints travel with them; the chain and the count are not touched here.
    std::vector<TRVItemEntry> taken(std::make_move_iterator(from), std::make_move_iterator(to));
    entries.erase(from, to);
    m_checkpointNumbersValid = false;
    ItemsChanged();
    return taken;
}

void TCustomRVData::InsertEntries(int index, std::vector<TRVItemEntry> taken)
{
    if (taken.empty())
        return;
    // An index outside the list is pulled to the nearer end: 99 in a list of 3 means append at 3.
    index = std::clamp(index, 0, GetItemCount());
    const int count = static_cast<int>(taken.size());
    auto& entries = m_items->Entries;
    entries.insert(entries.begin() + index, std::make_move_iterator(taken.begin()),
        std::make_move_iterator(taken.end()));
    m_checkpointNumbersValid = false;
    ItemsChanged();
    // The reverse order of ExtractEntries: numbering is added only when the items have their final
    // indexes.
    AddNumberingOfRange(index, index + count - 1);
}

// --- accessors -----------------------------------------------------------------------------------

TCustomRVItemInfo* TCustomRVData::GetItem(int itemNo) const
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        EListError::IndexError(itemNo);
    return m_items->Entries[itemNo].Item.get();
}

int TCustomRVData::GetItemNo(const TCustomRVItemInfo* item) const
{
    // Compares pointers and not contents, going through the list from the start; calling it for
    // each item in a loop makes the work grow with the square of the count.
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items->Entries[i].Item.get() == item)
            return i;
    return -1;
}

int TCustomRVData::ResolveStyleNo(int styleNo, int paraNo)
{
    // Only INT_MAX stands for the paragraph's default. Any other number comes back unchanged,
    // including the negative ones of items that are not text.
    if (styleNo != INT_MAX)
        return styleNo;
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle || paraNo < 0 || paraNo >= rvStyle->ParaStyles().Count())
        return 0;
    // If paragraph style 2 has DefStyleNo 5, the item resolves to 5. A negative default, an
    // unknown paragraph or no style sheet gives 0.
    const int def = rvStyle->ParaStyles()[paraNo].DefStyleNo;
    return def < 0 ? 0 : def;
}

int TCustomRVData::GetActualStyle(const TCustomRVItemInfo& item) { return ResolveStyleNo(item.StyleNo, item.ParaNo); }

int TCustomRVData::GetItemStyle(int itemNo) { return GetActualStyle(*GetItem(itemNo)); }

bool TCustomRVData::GetPageBreakBefore(int itemNo) const
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        throw EZozaRizaError("Item index is out of bounds");
    return GetItem(itemNo)->GetPageBreakBefore();
}

void TCustomRVData::SetPageBreakBefore(int itemNo, bool value)
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        throw EZozaRizaError("Item index is out of bounds");
    // A marker stands before the text on its line, so the break has to sit on the marker: for item
    // 4 with a marker at 3 it is set on 3.
    if (itemNo > 0 && IsMarker(GetItem(itemNo - 1)))
        --itemNo;
    GetItem(itemNo)->SetPageBreakBefore(value);
}

void TCustomRVData::RaiseItemClassError()
{
    throw EZozaRizaError("Can't get or set this kind of information for this item");
}

int TCustomRVData::FindControlItemNo(const TRVControl* control) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i)->OwnsControl(control))
            return i;
    return -1;
}

bool TCustomRVData::GetItemExtraIntProperty(int itemNo, int prop, int& value) const
{
    return GetItem(itemNo)->GetExtraIntProperty(prop, value);
}

bool TCustomRVData::GetItemExtraStrProperty(int itemNo, int prop, std::string& value) const
{
    return GetItem(itemNo)->GetExtraStrProperty(prop, value);
}

TRVBiDiMode TCustomRVData::GetParaBiDiMode(int paraNo)
{
    // A paragraph that specifies a direction wins; otherwise the document's own is used.
    TRVStyle* rvStyle = GetRVStyle();
    if (rvStyle && paraNo >= 0 && paraNo < rvStyle->ParaStyles().Count()
        && rvStyle->ParaStyles()[paraNo].BiDiMode != rvbdUnspecified)
        return rvStyle->ParaStyles()[paraNo].BiDiMode;
    return GetBiDiMode();
}

TRVBiDiMode TCustomRVData::GetItemBiDiMode(int itemNo)
{
    const TCustomRVItemInfo* item = GetItem(itemNo);
    TRVStyle* rvStyle = GetRVStyle();
    if (item->IsText() && rvStyle) {
        // The text style is asked first, then the paragraph, then the document. Items that are not
        // text start at the paragraph.
        const int style = GetActualStyle(*item);
        if (style < rvStyle->TextStyles().Count() && rvStyle->TextStyles()[style].BiDiMode != rvbdUnspecified)
            return rvStyle->TextStyles()[style].BiDiMode;
    }
    return GetParaBiDiMode(item->ParaNo);
}

void TCustomRVData::Beep()
{
    TRVStyle* rvStyle = GetRVStyle();
    if (rvStyle && rvStyle->UseSound)
        qv::Beep();
}

// --- paragraphs and lines --------------------------------------------------------------------------

int TCustomRVData::GetFirstParaItem(int itemNo) const
{
    // Walks back to the item that starts the paragraph. Item 0 ends the walk whatever its flags,
    // and a negative number gives 0.
    while (itemNo > 0 && !IsParaStart(itemNo))
        --itemNo;
    return std::max(itemNo, 0);
}

int TCustomRVData::GetLineStartItem(int itemNo) const
{
    // Stops at any new line, so a line break inside a paragraph also ends the walk, where
    // GetFirstParaItem would go on.
    while (itemNo > 0 && !IsFromNewLine(itemNo))
        --itemNo;
    return std::max(itemNo, 0);
}

void TCustomRVData::ExpandToParas(int first, int last, int& newFirst, int& newLast) const
{
    newFirst = GetFirstParaItem(first);
    // The end of the document is assumed until a later paragraph start is found. With 10 items and
    // paragraphs starting at 0, 3 and 7, the range 4 to 5 grows to 3 to 6, and 8 to 8 grows to 7
    // to 9.
    newLast = GetItemCount() - 1;
    for (int i = last + 1; i < GetItemCount(); ++i)
        if (IsParaStart(i)) {
            newLast = i - 1;
            break;
        }
}

void TCustomRVData::ExpandToLines(int first, int last, int& newFirst, int& newLast) const
{
    // Same search as for paragraphs, but a line break is enough to end the range, so the result
    // can be smaller.
    newFirst = GetLineStartItem(first);
    newLast = GetItemCount() - 1;
    for (int i = last + 1; i < GetItemCount(); ++i)
        if (IsFromNewLine(i)) {
            newLast = i - 1;
            break;
        }
}

void TCustomRVData::UnifyParagraphStyle(int itemNo)
{
    // An empty document has to leave here, because LimitItemNo would give 0 and there is no item 0
    // to read.
    if (GetItemCount() == 0)
        return;
    LimitItemNo(itemNo);
    int first, last;
    ExpandToParas(itemNo, itemNo, first, last);
    // The first item decides: the others of the paragraph take its number, whichever item was
    // passed in.
    const int paraNo = GetItem(first)->ParaNo;
    for (int i = first + 1; i <= last; ++i)
        GetItem(i)->ParaNo = paraNo;
}

void TCustomRVData::LimitItemNo(int& itemNo) const
{
    // The inner max keeps the upper limit from being -1 for an empty list, which clamp does not
    // allow. The result is then 0, so callers still have to test for an empty document.
    itemNo = std::clamp(itemNo, 0, std::max(GetItemCount() - 1, 0));
}

// --- characters ----------------------------------------------------------------------------------

bool TCustomRVData::IsDelimiterA(char ch) { return GetDelimiters().find(ch) != std::string::npos; }

bool TCustomRVData::IsDelimiterW(char16_t ch)
{
    // Characters above 255 are never delimiters. The limit must be tested before the cast, which
    // would otherwise cut a larger code down to some unrelated byte.
    return ch <= 255 && GetDelimiters().find(static_cast<char>(ch)) != std::string::npos;
}

bool TCustomRVData::IsDelimiter(const std::string& text, int pos, TRVItemOptions options)
{
    if (options & rvioUnicode) {
        // Positions count from 1, and each unit takes two bytes with the low one first: position 3
        // reads bytes 4 and 5. The casts to unsigned char keep bytes from 128 up from turning
        // negative. A position outside the text is no delimiter.
        const size_t at = static_cast<size_t>(pos - 1) * 2;
        if (pos < 1 || at + 2 > text.size())
            return false;
        const char16_t ch = static_cast<unsigned char>(text[at]) | (static_cast<unsigned char>(text[at + 1]) << 8);
        return IsDelimiterW(ch);
    }
    if (pos < 1 || static_cast<size_t>(pos) > text.size())
        return false;
    return IsDelimiterA(text[pos - 1]);
}

int TCustomRVData::NextCharOffs(const std::string& text, int itemNo, int offset)
{
    // Eight-bit text moves one byte at a time, and so does an offset at or past the end, where no
    // cluster is left to measure. The routine below counts from 0, hence the shift by one each
    // way: an e with a combining accent at offset 1 leads to offset 3.
    if (!GetItem(itemNo)->IsUnicode() || !IsNTPlatform || offset < 1 || static_cast<size_t>(offset) > text.size() / 2)
        return offset + 1;
    // A whole character cluster makes one step: a letter with its marks, a surrogate pair, an
    // emoji sequence.
    return static_cast<int>(qv::NextClusterBoundaryLE(text, static_cast<size_t>(offset - 1))) + 1;
}

int TCustomRVData::PrevCharOffs(const std::string& text, int itemNo, int offset)
{
    if (!GetItem(itemNo)->IsUnicode() || !IsNTPlatform)
        return offset - 1;
    // In Unicode text the step back stops at 1. In 8-bit text it does not, so offset 1 gives 0 and
    // the caller has to notice the start.
    if (offset <= 1)
        return 1;
    return static_cast<int>(qv::PrevClusterBoundaryLE(text, static_cast<size_t>(offset - 1))) + 1;
}

bool TCustomRVData::ItemContinuesCluster(int itemNo)
{
    // Text on a new line cannot continue a character from the line before, so the items are
    // compared only when they share a line.
    if (!IsNTPlatform || itemNo <= 0 || itemNo >= GetItemCount() || IsFromNewLine(itemNo))
        return false;
    TCustomRVItemInfo* item = GetItem(itemNo);
    TCustomRVItemInfo* before = GetItem(itemNo - 1);
    if (!item->IsText() || !before->IsText())
        return false;
    // A few characters on either side of the join, as UTF-16: whether a cluster boundary lies
    // between two characters depends on those next to it (a longer sequence of joined emoji or
    // flags is taken in part, as a cluster that long is anyway).
    static constexpr size_t Window = 16;
    auto wide = [this](TCustomRVItemInfo* textItem, const std::string& raw, bool tail) {
        if (textItem->IsUnicode()) {
            const size_t units = raw.size() / 2;
            // For the item before, the window covers its last 16 units, for this item the first
            // 16. A text of 20 units starts at unit 4, and a shorter one is taken whole. The
            // doubling below turns units into bytes.
            const size_t from = tail ? units - std::min(units, Window) : 0;
            return RawUnicodeToWideString(raw.substr(2 * from, 2 * std::min(units, Window)));
        }
        // Eight-bit text is cut in bytes and then widened by its own style's code page, so two
        // items in different encodings can still be compared.
        const size_t from = tail ? raw.size() - std::min(raw.size(), Window) : 0;
        return RawUnicodeToWideString(AnsiToRawUnicode(GetStyleCodePage(GetActualStyle(*textItem)),
            std::string_view(raw).substr(from, Window)));
    };
    const std::u16string head = wide(item, GetItemTextRaw(itemNo), false);
    const std::u16string tail = wide(before, GetItemTextRaw(itemNo - 1), true);
    if (head.empty() || tail.empty())
        return false;
    const std::u16string joined = tail + head;
    // The search starts at the last unit before the join. If the next boundary is not the join
    // itself, a cluster runs across it: with "e" before and a combining accent after, the boundary
    // is at 2 while the join is at 1, so the answer is true.
    return qv::NextClusterBoundary(joined, tail.size() - 1) != tail.size();
}

// Works on bytes, so it suits 8-bit text only. In UTF-16 the letter A is the bytes 41 00 in
// hexadecimal, and the second would be replaced too.
void TCustomRVData::ReplaceZeroChars(std::string& text) { std::replace(text.begin(), text.end(), '\0', '?'); }
