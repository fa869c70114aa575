// Footnotes, endnotes and note references: note items own their note text and are numbered as
// the sequences "@footnote@" and "@endnote@"; a note reference shows its note's number.
#pragma once

#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVSubData.h"

class TCustomRVNoteItemInfo;

// The text of a note; its note text is the owner note's shown number.
class TRVNoteData : public TRVSubData {
public:
    using TRVSubData::TRVSubData;
    std::string GetNoteText() override;
};

// The base of footnotes and endnotes; owns the note's text.
class TCustomRVNoteItemInfo : public TRVSeqItemInfo {
public:
    TCustomRVNoteItemInfo(TCustomRVData* rvData, int styleNo, const std::string& seqName);
    ~TCustomRVNoteItemInfo() override;

    std::unique_ptr<TRVNoteData> Document;

    // The number type comes from the style sheet; setting it does nothing.
    void SetNumberType(TRVSeqType) override { }
    void SetRVData(TCustomRVData* rvData) override;
    void Inserted(TCustomRVData* rvData, int itemNo) override;
    void AfterLoading(TRVLoadFormat format) override;
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data) override;
    void UpdateStyles(TRVDeleteUnusedStylesData& data) override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override;
    void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
    virtual std::string GetRTFNoteKeyword() const { return " "; }
    virtual std::string GetHTMLAnchorName() const { return {}; }
    void FillRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, TCustomRVData& rvData) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;

protected:
    TRVStyle* NoteStyle() const;
};

class TRVFootnoteItemInfo : public TCustomRVNoteItemInfo {
public:
    explicit TRVFootnoteItemInfo(TCustomRVData* rvData);
    TRVFootnoteItemInfo(TCustomRVData* rvData, int textStyleNo, int startFrom, bool reset);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVFootnoteItemInfo"; }

    TRVSeqType GetNumberType() const override;
    std::string GetHTMLAnchorName() const override { return "footnote" + std::to_string(IndexInList); }
    std::string GetTextForPrinting(TCustomRVData* rvData) override;
    std::string GetDisplayText(TCustomRVData* rvData, const TRVDrawLineInfo* drawItem) override;
    std::unique_ptr<TRVDrawLineInfo> CreatePrintingDrawItem(TCustomRVData* rvData,
        const TRVScreenAndDevice& sad) override;

    // The printing layer's footnote piece, used when the style sheet numbers footnotes per page.
    static std::function<std::unique_ptr<TRVDrawLineInfo>(TRVFootnoteItemInfo&, TCustomRVData*)> DrawItemFactory;
};

class TRVEndnoteItemInfo : public TCustomRVNoteItemInfo {
public:
    explicit TRVEndnoteItemInfo(TCustomRVData* rvData);
    TRVEndnoteItemInfo(TCustomRVData* rvData, int textStyleNo, int startFrom, bool reset);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVEndnoteItemInfo"; }

    TRVSeqType GetNumberType() const override;
    std::string GetRTFNoteKeyword() const override { return "\\ftnalt "; }
    std::string GetHTMLAnchorName() const override { return "endnote" + std::to_string(IndexInList); }
};

// Inside a note's text: shows the number of the note that owns the text.
class TRVNoteReferenceItemInfo : public TRVLabelItemInfo {
public:
    explicit TRVNoteReferenceItemInfo(TCustomRVData* rvData);
    TRVNoteReferenceItemInfo(TCustomRVData* rvData, int textStyleNo);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVNoteReferenceItemInfo"; }

    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
        qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1,
        bool itemFlag2) override;
    std::string GetDisplayText(TCustomRVData* rvData, const TRVDrawLineInfo* drawItem) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
};

// The next note of a kind after `note` (the first for nullptr) in the document's sequence list;
// nullptr when none or when the document has no list.
TCustomRVNoteItemInfo* GetNextNoteOfClass(TCustomRVData* rvData, TCustomRVNoteItemInfo* note,
    const std::function<bool(const TCustomRVNoteItemInfo&)>& accept);
TRVFootnoteItemInfo* GetFirstFootnoteInData(TCustomRVData* rvData);
TRVFootnoteItemInfo* GetNextFootnote(TCustomRVData* rvData, TRVFootnoteItemInfo* note);
TRVEndnoteItemInfo* GetFirstEndnoteInData(TCustomRVData* rvData);
TRVEndnoteItemInfo* GetNextEndnote(TCustomRVData* rvData, TRVEndnoteItemInfo* note);
