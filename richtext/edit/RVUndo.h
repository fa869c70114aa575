// Undo and redo of an editor's document: the records that each undoable primitive appends, the
// actions that group the records of one user operation, and the undo and redo lists that hold
// the actions, with typing coalesced into one record per run of characters.
#pragma once

#include "richtext/core/RVFuncs.h"
#include "platform/Reflection.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class TCustomRVData;
class TCustomRVItemInfo;
class TRVCPInfo;
class TRVEditRVData;
class TRVUndoList;

// The kind of a record; only rvurkTyping is ever tested.
enum TRVUndoRecordKind : std::uint8_t {
    rvurkReformatRange, rvurkDeleteItem, rvurkDeleteItems, rvurkDeleteSubstring, rvurkInsertItem,
    rvurkInsertItems, rvurkInsertSubstring, rvurkNewLine, rvurkLineBreak, rvurkPara, rvurkPageBreak, rvurkTyping,
    rvurkTag, rvurkStyleNo, rvurkCheckpoint, rvurkModifyItem, rvurkChangeText,
};

// The kind of an action: what the editor answers to CanUndo and CanRedo (0: nothing).
enum TRVUndoKind : std::uint8_t {
    rvukNone = 0,
    rvukDelete = 1,
    rvukInsert = 2,
    rvukParaStyle = 3,
    rvukOtherTyping = 4,
    rvukInsertPageBreak = 5,
    rvukRemovePageBreak = 6,
    rvukTyping = 7,
    rvukTag = 8,
    rvukTextStyle = 9,
    rvukModifyItem = 13,
    rvukList = 14,
};

// One elementary change and how to reverse it. A record owns what its change took out of the
// document until its Undo hands it back.
class TRVUndoInfo {
public:
    explicit TRVUndoInfo(TRVUndoRecordKind kind)
        : Kind(kind)
    {
    }
    virtual ~TRVUndoInfo() = default;
    TRVUndoInfo(const TRVUndoInfo&) = delete;
    TRVUndoInfo& operator=(const TRVUndoInfo&) = delete;

    TRVUndoRecordKind Kind;
    // The list the record was added to (not owned); set by the list.
    TRVUndoList* List = nullptr;

    // The document of the owner list; nullptr before the record was added.
    TCustomRVData* GetRVData() const;

    // Asked just before Undo: the change forces a full reformat of the document.
    virtual bool RequiresFullReformatBefore(TRVEditRVData&) { return false; }
    // Asked just after Undo.
    virtual bool RequiresFullReformatAfter(TRVEditRVData&) { return false; }
    // The record needs any reformat at all.
    virtual bool RequiresReformat() { return true; }
    // The root document must be formatted again afterwards.
    virtual bool RequiresRootReformat() { return false; }
    // The whole document must be formatted anew before the record is undone.
    virtual bool RequiresFormatFromScratch() { return false; }
    // Reverses the change through the inverse primitive, which records the reverse record into
    // the list the document records into now.
    virtual void Undo(TRVEditRVData&) { }
    // The item range the record touches; leaves both unchanged when it touches none.
    virtual void GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData&) { (void)firstItemNo; (void)lastItemNo; }
    // Items that undoing the record adds (negative: removes).
    virtual int GetItemCountChange() { return 0; }
};

// The width rule on the minimal widths of the changed lines before (oldWidth) and after the
// change (newWidth): true when they differ and oldWidth reached the document width or the
// document width is below the new width, for then the document's width may change.
bool WidthsNeedFullReformat(const TRVEditRVData& rvData, int oldWidth, int newWidth);

// The width rule: the paragraph of itemNo measured now against oldWidth, measured before the
// change.
bool WidthChangeNeedsFullReformat(TRVEditRVData& rvData, int itemNo, int oldWidth);

class TRVUndoItemNoInfo : public TRVUndoInfo {
public:
    TRVUndoItemNoInfo(TRVUndoRecordKind kind, int itemNo)
        : TRVUndoInfo(kind)
        , ItemNo(itemNo)
    {
    }
    int ItemNo;
    // The last item the change reaches; -1: the item alone.
    int LastAffectedItemNo = -1;
    void GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData& rvData) override;
};

// Formats an item range (and the root document) again whenever the action is undone or redone.
class TRVUndoReformateRange : public TRVUndoItemNoInfo {
public:
    TRVUndoReformateRange(int firstItemNo, int lastItemNo, bool formatRoot);
    bool FormatRoot;
    bool RequiresRootReformat() override { return FormatRoot; }
    void Undo(TRVEditRVData& rvData) override;
};

// A control item's old size.
class TRVUndoResizeInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoResizeInfo(int itemNo, int width, int height);
    int OldWidth = 0;
    int ControlWidth;
    int ControlHeight;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// A record that keeps a stored string (8-bit, or UTF-16 bytes for a Unicode item).
class TRVUndoStringInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoStringInfo(TRVUndoRecordKind kind, int itemNo, std::string text)
        : TRVUndoItemNoInfo(kind, itemNo)
        , Text(std::move(text))
    {
    }
    std::string Text;
};

// A text replaced whole.
class TRVUndoChangeTextInfo : public TRVUndoStringInfo {
public:
    TRVUndoChangeTextInfo(int itemNo, std::string oldText);
    int OldWidth = 0;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoSubStringInfo : public TRVUndoStringInfo {
public:
    TRVUndoSubStringInfo(TRVUndoRecordKind kind, int itemNo, int position, std::string text)
        : TRVUndoStringInfo(kind, itemNo, std::move(text))
        , Position(position)
    {
    }
    // 1-based character position.
    int Position;
};

// Characters removed from a text item: they go back in.
class TRVUndoDeleteSubstringInfo : public TRVUndoSubStringInfo {
public:
    TRVUndoDeleteSubstringInfo(int itemNo, int position, std::string removed);
    int OldWidth = 0;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// Characters that Undo took back from a typing run, in typing order; Redo types them again one
// at a time (the last taken back first).
class TRVRedoTypingInfo : public TRVUndoSubStringInfo {
public:
    TRVRedoTypingInfo(int itemNo, int position, std::string character, bool unicode);
    int OldWidth = 0;
    bool Unicode;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// A record that keeps an item object taken out of the document; it frees the item
// (FreeUndoItem) unless Undo handed it back.
class TRVUndoItemInfo : public TRVUndoStringInfo {
public:
    TRVUndoItemInfo(TRVUndoRecordKind kind, int itemNo, std::string text, std::unique_ptr<TCustomRVItemInfo> item);
    ~TRVUndoItemInfo() override;
    std::unique_ptr<TCustomRVItemInfo> Item;
};

// An item replaced by one of another class: the old one comes back.
class TRVUndoReplaceItemInfo : public TRVUndoItemInfo {
public:
    TRVUndoReplaceItemInfo(int itemNo, std::unique_ptr<TCustomRVItemInfo> oldItem);
    bool RequiresReformat() override { return false; }
    void Undo(TRVEditRVData& rvData) override;
};

// A deleted item: it is inserted again.
class TRVUndoDeleteItemInfo : public TRVUndoItemInfo {
public:
    TRVUndoDeleteItemInfo(int itemNo, std::string text, std::unique_ptr<TCustomRVItemInfo> item);
    bool FullReformat = false;
    int OldWidth = 0;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
    int GetItemCountChange() override { return 1; }
};

// An item replaced by another of the same kind: the old one comes back.
class TRVUndoModifyItemInfo : public TRVUndoItemInfo {
public:
    TRVUndoModifyItemInfo(int itemNo, std::string oldText, std::unique_ptr<TCustomRVItemInfo> oldItem);
    bool RequiresFullReformatBefore(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// Items taken out of the document with their stored strings; owns them until handed back.
class TRVUndoStringItemListInfo : public TRVUndoInfo {
public:
    using TRVUndoInfo::TRVUndoInfo;
    ~TRVUndoStringItemListInfo() override;
    struct Entry {
        std::string Text;
        std::unique_ptr<TCustomRVItemInfo> Item;
    };
    std::vector<Entry> Items;
};

class TRVUndoItemRangeInfo : public TRVUndoStringItemListInfo {
public:
    TRVUndoItemRangeInfo(TRVUndoRecordKind kind, int firstItemNo)
        : TRVUndoStringItemListInfo(kind)
        , FirstItemNo(firstItemNo)
    {
    }
    int FirstItemNo;
    // -1: FirstItemNo + the number of items held.
    int LastItemNo = -1;
    void GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData& rvData) override;
};

// A deleted range: its items (held in reverse document order) are inserted again.
class TRVUndoDeleteItemsInfo : public TRVUndoItemRangeInfo {
public:
    explicit TRVUndoDeleteItemsInfo(int firstItemNo);
    int EndItemNo = -1;
    bool FullReformat = false;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
    int GetItemCountChange() override { return static_cast<int>(Items.size()); }
};

class TRVUndoListInfo : public TRVUndoInfo {
public:
    using TRVUndoInfo::TRVUndoInfo;
    std::vector<int> List;
};

// The paragraph styles of a range of items before a change: they are set back one by one.
class TRVUndoParaListInfo : public TRVUndoListInfo {
public:
    explicit TRVUndoParaListInfo(int firstItemNo);
    bool FullReformat = false;
    int FirstItemNo;
    bool RequiresFullReformatAfter(TRVEditRVData&) override { return FullReformat; }
    void GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// One paragraph style for a range of items.
class TRVUndoParaInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoParaInfo(int itemNo, int count, int paraNo);
    bool FullReformat = false;
    int ParaNo;
    int Count;
    bool RequiresFullReformatAfter(TRVEditRVData&) override { return FullReformat; }
    void GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoStyleNoInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoStyleNoInfo(int itemNo, int oldStyleNo);
    int OldWidth = 0;
    int OldStyleNo;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// The text styles of items before a run of style changes, in the order they were changed; they
// are set back from the last to the first, as separate records of each change would be. Style
// changes that follow each other in an action share one record: applying a style to a long
// selection keeps one entry per item instead of one record.
class TRVUndoStyleNosInfo : public TRVUndoInfo {
public:
    TRVUndoStyleNosInfo()
        : TRVUndoInfo(rvurkStyleNo)
    {
    }
    struct Entry {
        int ItemNo;
        int OldStyleNo;
    };
    std::vector<Entry> Entries;
    // Set by Undo: some item's paragraph changed its width as the width rule asks.
    bool FullReformat = false;
    bool RequiresFullReformatAfter(TRVEditRVData&) override { return FullReformat; }
    void GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// The associated text style of a non-text item (a label).
class TRVUndoAssociatedTextStyleNoInfo : public TRVUndoStyleNoInfo {
public:
    using TRVUndoStyleNoInfo::TRVUndoStyleNoInfo;
    void Undo(TRVEditRVData& rvData) override;
};

// The continue-paragraph option and paragraph style of an item before a paragraph was split or
// joined there.
class TRVUndoNewLineInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoNewLineInfo(int itemNo, bool oldSameAsPrev, int oldParaNo);
    bool FullReformat = false;
    bool OldSameAsPrev;
    int OldParaNo;
    bool RequiresFullReformatAfter(TRVEditRVData&) override { return FullReformat; }
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoBRInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoBRInfo(int itemNo, bool oldBR);
    bool OldBR;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoPageBreakInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoPageBreakInfo(int itemNo, bool oldPageBreak);
    bool OldPageBreak;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoExtraIntProperty : public TRVUndoItemNoInfo {
public:
    TRVUndoExtraIntProperty(int itemNo, int property, int oldValue);
    int OldWidth = 0;
    int OldValue;
    int Property;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoExtraStrProperty : public TRVUndoItemNoInfo {
public:
    TRVUndoExtraStrProperty(int itemNo, int property, std::string oldValue);
    std::string OldValue;
    int Property;
    bool RequiresReformat() override { return false; }
    void Undo(TRVEditRVData& rvData) override;
};

// Characters inserted into a text item: they are deleted again.
class TRVUndoInsertSubstringInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoInsertSubstringInfo(int itemNo, int position, int count);
    int OldWidth = 0;
    int Position;
    int Count;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// A run of typed characters; each Undo takes back the last one only, so the action stays on the
// list until the run is empty.
class TRVUndoTypingInfo : public TRVUndoInsertSubstringInfo {
public:
    TRVUndoTypingInfo(int itemNo, int position, bool unicode);
    int TypingOldWidth = 0;
    bool Unicode;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// Items inserted as a run: they are deleted again.
class TRVUndoInsertItemsInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoInsertItemsInfo(int itemNo, int count);
    bool FullReformat = false;
    int Count;
    bool RequiresFullReformatBefore(TRVEditRVData& rvData) override;
    bool RequiresFullReformatAfter(TRVEditRVData&) override { return FullReformat; }
    void Undo(TRVEditRVData& rvData) override;
    int GetItemCountChange() override { return -Count; }
};

class TRVUndoInsertItemInfo : public TRVUndoItemNoInfo {
public:
    explicit TRVUndoInsertItemInfo(int itemNo);
    bool FullReformat = false;
    bool RequiresFullReformatBefore(TRVEditRVData& rvData) override;
    bool RequiresFullReformatAfter(TRVEditRVData&) override { return FullReformat; }
    void Undo(TRVEditRVData& rvData) override;
    int GetItemCountChange() override { return -1; }
};

class TRVUndoTagInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoTagInfo(int itemNo, TRVTag oldTag, bool tagsArePChars);
    TRVTag OldTag;
    bool TagsArePChars;
    bool RequiresReformat() override { return false; }
    void Undo(TRVEditRVData& rvData) override;
};

// A checkpoint added: it is deleted again.
class TRVUndoAddCPInfo : public TRVUndoItemNoInfo {
public:
    explicit TRVUndoAddCPInfo(int itemNo);
    void Undo(TRVEditRVData& rvData) override;
};

// A checkpoint deleted: the record keeps it until it goes back.
class TRVUndoDeleteCPInfo : public TRVUndoItemNoInfo {
public:
    TRVUndoDeleteCPInfo(int itemNo, std::unique_ptr<TRVCPInfo> checkpoint, bool tagsArePChars);
    ~TRVUndoDeleteCPInfo() override;
    std::unique_ptr<TRVCPInfo> Checkpoint;
    bool TagsArePChars;
    void Undo(TRVEditRVData& rvData) override;
};

// A property of an item (or of an object inside it, such as a table cell) changed by name.
class TRVUndoModifyItemProps : public TRVUndoItemNoInfo {
public:
    TRVUndoModifyItemProps(int itemNo, qv::ObjectRef subObject);
    int OldWidth = 0;
    bool AffectsWidth = false;
    bool AffectsSize = false;
    // The object whose property changed (the item itself when none was given).
    qv::ObjectRef SubObject;
    // The reverse record is made as a new instance of this record's own class.
    virtual std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const = 0;
    virtual void CompleteReverseRecord(TRVUndoModifyItemProps&) { }
    bool RequiresFullReformatBefore(TRVEditRVData& rvData) override;
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    bool RequiresReformat() override { return AffectsSize; }
};

// Brackets the changes made inside one item so that the reformat decision compares the item's
// paragraph width before and after all of them.
class TRVUndoModifyItemTerminator : public TRVUndoModifyItemProps {
public:
    TRVUndoModifyItemTerminator(int itemNo, bool opening);
    bool Opening;
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoModifyItemIntProperty : public TRVUndoModifyItemProps {
public:
    TRVUndoModifyItemIntProperty(int itemNo, qv::ObjectRef subObject)
        : TRVUndoModifyItemProps(itemNo, subObject)
    {
    }
    std::string PropertyName;
    int OldValue = 0;
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoModifyItemStrProperty : public TRVUndoModifyItemProps {
public:
    TRVUndoModifyItemStrProperty(int itemNo, qv::ObjectRef subObject)
        : TRVUndoModifyItemProps(itemNo, subObject)
    {
    }
    std::string PropertyName;
    std::string OldValue;
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoModifyItemIntProperties : public TRVUndoModifyItemProps {
public:
    TRVUndoModifyItemIntProperties(int itemNo, qv::ObjectRef subObject)
        : TRVUndoModifyItemProps(itemNo, subObject)
    {
    }
    // Property names with their old values.
    std::vector<std::pair<std::string, int>> Properties;
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override;
    void Undo(TRVEditRVData& rvData) override;
};

// An action of a nested undo list (a cell editor's) held as one record of the outer document.
class TRVCompositeUndo : public TRVUndoInfo {
public:
    TRVCompositeUndo(int itemNo, bool isRedo, std::unique_ptr<TRVUndoList> list);
    ~TRVCompositeUndo() override;
    int ItemNo;
    bool IsRedo;
    std::unique_ptr<TRVUndoList> UndoList;
    bool RequiresReformat() override { return false; }
    void GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData& rvData) override;
    void Undo(TRVEditRVData& rvData) override;
};

// One user action: its records in the order they were made.
class TRVUndoInfos {
public:
    TRVUndoInfos() = default;
    TRVUndoInfos(const TRVUndoInfos&) = delete;
    TRVUndoInfos& operator=(const TRVUndoInfos&) = delete;

    std::vector<std::unique_ptr<TRVUndoInfo>> Records;
    // Empty for ordinary actions; travels from an action to its reverse.
    std::string Caption;
    TRVUndoKind UndoKind = rvukNone;
    // Where the caret goes after the action was performed.
    int CaretItemNo = -1;
    int CaretOffs = -1;

    int Count() const { return static_cast<int>(Records.size()); }
    void SetOwnerList(TRVUndoList* list);
    // An action consisting of one typing record (nothing may be added to it).
    bool IsTyping() const;
    // Nothing is left to perform: no records, or an emptied typing run or nested list.
    bool IsFinished() const;
    // Performs the records from the last to the first and reformats the range they touched once.
    // A failing record raises; the records performed before it leave the action (their reverse
    // records are in the other list) and the document is formatted whole.
    void Perform(TRVEditRVData& rvData, bool reformat);
};

// The undo list of a document: actions, oldest first. Limit -1: unlimited; 0: nothing is
// recorded; n: at most n actions, the oldest dropped when a new one begins.
class TRVUndoList {
public:
    explicit TRVUndoList(TCustomRVData* rvData);
    virtual ~TRVUndoList();
    TRVUndoList(const TRVUndoList&) = delete;
    TRVUndoList& operator=(const TRVUndoList&) = delete;

    TCustomRVData* RVData;
    int Limit = -1;
    // Above 0: group mode, BeginAction joins the last action (never a typing one).
    int GroupModeCount = 0;

    int Count() const { return static_cast<int>(m_actions.size()); }
    TRVUndoInfos* Get(int index) const { return m_actions.at(index).get(); }
    TRVUndoInfos* Last() const { return m_actions.empty() ? nullptr : m_actions.back().get(); }
    // False with limit 0; otherwise starts a new action (or joins the last one in group mode).
    bool BeginAction(TRVUndoKind kind, const std::string& caption, int caretItemNo, int caretOffs);
    // Raises "Can't modify empty undo list" without an action and "Incorrect adding into undo
    // list" when the last action is a typing action.
    void AddInfo(std::unique_ptr<TRVUndoInfo> info);
    // Appends a whole action (moved from another list) and becomes the owner of its records.
    void AddInfos(std::unique_ptr<TRVUndoInfos> action);
    // Removes and returns the last action; nullptr when empty.
    std::unique_ptr<TRVUndoInfos> PopLast();
    // One typed character at a 1-based position of an item, coalesced with the last typing run
    // when it continues it.
    void AddTyping(int itemNo, int position, bool unicode);
    // One character taken back from a typing run, as the redo list keeps it.
    void AddRedoTyping(const std::string& character, int itemNo, int position);
    // Removes the last action when it has no records and group mode is off; true when it did.
    bool DeleteEmptyLastAction();
    TRVUndoKind CurrentUndoKind() const;
    // How many actions the list has dropped, oldest first, to keep within its limit.
    std::uint64_t DroppedAtLimit() const { return m_droppedAtLimit; }
    void SetGroupMode(bool on);
    // Perform the last action; raise "Undo buffer is empty" when there is none.
    void Undo(TRVEditRVData& rvData);
    void Redo(TRVEditRVData& rvData);
    // Frees the action when it is finished; otherwise moves its caret by the typed character.
    void FinishStep();
    void Clear();

private:
    void Perform(TRVEditRVData& rvData, bool redo);
    std::deque<std::unique_ptr<TRVUndoInfos>> m_actions;
    std::uint64_t m_droppedAtLimit = 0;
};

class TRVRedoList : public TRVUndoList {
public:
    using TRVUndoList::TRVUndoList;
};

// Frees an item that a record held: the document's item action for destruction and the
// control action, then its tag, checkpoint and the item.
void FreeUndoItem(std::unique_ptr<TCustomRVItemInfo> item, TCustomRVData* rvData);
