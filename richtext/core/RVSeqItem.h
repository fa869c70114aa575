// Numbered sequence items and the sequence list: items sharing a name (without regard to case)
// are numbered in document order, optionally restarting, in a numbering type and format.
#pragma once

#include "richtext/core/RVLabelItem.h"

#include <unordered_set>
#include <vector>

class TRVSeqItemInfo;

// The sequence items of one root document and its sub-documents, in document order. Holds
// references only.
class TRVSeqList {
public:
    std::vector<TRVSeqItemInfo*> Items;
    // The items whose text changed since the editor of the root last brought their layout up
    // to date (TRVEditRVData::LayOutRenumbered), wherever they stand. Only compared, never
    // followed: an item may be gone since.
    std::unordered_set<const TRVSeqItemInfo*> Renumbered;
    int Count() const { return static_cast<int>(Items.size()); }
    TRVSeqItemInfo* operator[](int index) const { return Items.at(index); }
};

// A label whose text is a computed number.
class TRVSeqItemInfo : public TRVLabelItemInfo {
public:
    explicit TRVSeqItemInfo(TCustomRVData* rvData);
    // An empty name becomes "tzozariza".
    TRVSeqItemInfo(TCustomRVData* rvData, const std::string& seqName, TRVSeqType numberType, int textStyleNo,
        int startFrom, bool reset);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVSeqItemInfo"; }

    int IndexInList = -1;
    int Counter = 0;
    int StartFrom = 0;
    bool Reset = false;
    std::string SeqName;
    std::string FormatString;

    virtual TRVSeqType GetNumberType() const { return m_numberType; }
    virtual void SetNumberType(TRVSeqType value) { m_numberType = value; }
    // Text = the number text of Counter; forgets the measurement.
    void UpdateSeqText();
    // The number text of a counter in the item's type and format.
    std::string NumberText(int counter) const;
    // -1 for no list; the cached index when still right, else found and cached.
    int GetIndexInList(const TRVSeqList* list);

    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override;
    void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;

protected:
    TRVSeqType m_numberType = rvseqDecimal;
};

// The number text of a counter: decimal, letters or Roman numerals.
std::string SeqNumberToText(int counter, TRVSeqType type);
// The format string applied to the number text by the runtime's Format (never printf); a format
// that does not fit one string argument gives the number text itself.
std::string ApplySeqFormat(const std::string& format, const std::string& numberText);

void InsertSeqAfter(TRVSeqList& list, TRVSeqItemInfo* item, TRVSeqItemInfo* previous);
void RenumberSeqs(TRVSeqList& list, int index);
