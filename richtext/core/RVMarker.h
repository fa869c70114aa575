// List markers and the marker list: the marker item's geometry, painting, text, RVF, RTF and
// HTML forms; list numbering with level resets, legal numbering and the multi-level format text;
// the marker list's binary form.
#pragma once

#include "richtext/core/RVItem.h"

#include <unordered_set>
#include <vector>

class TRVMarkerItemInfo;

// The list markers of one root document and its sub-documents, in document order. Holds
// references only; PrecedingMarkers is the list whose numbering this one continues (not owned).
class TRVMarkerList {
public:
    std::vector<TRVMarkerItemInfo*> Items;
    TRVMarkerList* PrecedingMarkers = nullptr;
    // Counts the edits of the document: a marker keeps the text it had when the current one began.
    int Edit = 0;
    // Markers taken out while their document holds removals leave a hole (nullptr) where they
    // stood, the first at FirstHole (-1: none), and the lists they were in are renumbered when
    // the holes close (CloseMarkerHoles): many markers taken out cost one pass over the list.
    int FirstHole = -1;
    std::vector<int> HoleListNos;
    // The markers whose text changed since the editor of the root last brought their layout up
    // to date (TRVEditRVData::LayOutRenumbered), wherever they stand. Only compared, never
    // followed: a marker may be gone since.
    std::unordered_set<const TRVMarkerItemInfo*> Renumbered;
    int Count() const { return static_cast<int>(Items.size()); }
    TRVMarkerItemInfo* operator[](int index) const { return Items.at(index); }
};

// The marker at the start of a list paragraph.
class TRVMarkerItemInfo : public TRVRectItemInfo {
public:
    explicit TRVMarkerItemInfo(TCustomRVData* rvData);
    TRVMarkerItemInfo(TCustomRVData* rvData, int listNo, int level, int startFrom, bool reset);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVMarkerItemInfo"; }

    int ListNo = -1;
    int Level = 0;
    int StartFrom = 1;
    bool Reset = false;
    int Counter = 1;
    std::string DisplayString;
    // The text before the first renumbering within edit EditOfTextBefore of the list; the
    // numbering refresh lays out again (and records for undo) the markers whose measure an edit
    // changed, even where the edit's own layout already shows the new text.
    std::string TextBefore;
    int EditOfTextBefore = -1;
    bool NoHTMLImageSize = false;
    int IndexInList = -1;
    int CachedWidth = 0;
    int CachedHeight = 0;
    int CachedDescent = 0;
    int CachedOffset = 0;

    // nullptr without a list or level; a level beyond the last uses the last.
    TRVListLevel* GetLevelInfo(const TRVStyle* rvStyle) const;
    void UpdateDisplayString(const TRVStyle* rvStyle, TRVMarkerList& list, int index);
    // Sets DisplayString, keeping the text it had before the list's current edit; a new text
    // counts the marker among the list's renumbered ones.
    void SetDisplayString(TRVMarkerList& list, std::string text);
    // The text before the list's current edit changed it; nullptr while the edit left it alone.
    const std::string* TextBeforeEdit(const TRVMarkerList& list) const;
    // -1 for no list; the cached index when still right, else found and cached.
    int GetIndexInList(const TRVMarkerList* list);

    // The marker's measure: width, height, descent, horizontal offset, left adjustment.
    struct Measure {
        int Width = 0;
        int Height = 0;
        int Descent = 0;
        int Offset = 0;
        int LeftAdjust = 0;
        int MinWidth = 0;
    };
    Measure MeasureMarker(qv::Canvas& canvas, TCustomRVData* rvData, const TRVScreenAndDevice* sad);
    // Draws the marker; `rightToLeft`: its paragraph reads right to left.
    void DrawMarker(qv::Canvas& canvas, int x, int y, TRVColorMode colorMode, const TRVDrawLineInfo* drawItem,
        const TRVStyle& rvStyle, bool rightToLeft = false);

    bool GetBoolValue(int prop) const override;
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    int GetImageWidth(const TRVStyle* rvStyle) override;
    int GetImageHeight(const TRVStyle* rvStyle) override;
    int GetWidth(const TRVStyle*) override { return CachedWidth; }
    int GetHeight(const TRVStyle*) override { return CachedHeight; }
    int GetDescent() override { return CachedOffset; }
    int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData) override;
    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
        qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1,
        bool itemFlag2) override;
    void Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
        TRVDrawLineInfo& drawItem) override;
    void Print(qv::Canvas& canvas, int x, int y, int x2, bool preview, bool correction,
        const TRVScreenAndDevice& sad, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part,
        TRVColorMode colorMode) override;
    bool PrintToBitmap(qv::Bitmap& bitmap, bool preview, TCustomRVData& rvData, TRVDrawLineInfo& drawItem,
        int part, TRVColorMode colorMode) override;
    std::string AsText(int lineWidth, TCustomRVData* rvData, const std::string& text, bool unicode,
        bool textOnly) override;
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data) override;
    void UpdateStyles(TRVDeleteUnusedStylesData& data) override;
    std::string GetRVFHeaderTail(TCustomRVData* rvData) const override;
    bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData) override;
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& stream) const override;
    bool SetExtraIntProperty(int prop, int value) override;
    bool GetExtraIntProperty(int prop, int& value) const override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override;
    void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    void FillRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, TCustomRVData& rvData) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;

    // HTML list structure between paragraphs.
    void SaveHTMLListLevelTags(TStream& stream, int fromLevel, int toLevel, bool useCSS, const TRVStyle& rvStyle);
    void SaveHTMLListTransition(TStream& stream, TRVMarkerItemInfo* previous, bool useCSS, const TRVStyle& rvStyle);
    std::string GetHTMLListItemStyle(TCustomRVData& rvData, int itemNo, const TRVHTMLSaveContext& context);

private:
    void SelectMarkerFont(qv::Canvas& canvas, const TRVListLevel& level, const TRVStyle& rvStyle) const;
    std::string PictureLocation(TCustomRVData& rvData, int itemNo, const TRVListLevel& level,
        const TRVHTMLSaveContext& context);
};

// The level info of a list style; nullptr without a list, level or levels.
TRVListLevel* GetListLevel(const TRVStyle* rvStyle, int listNo, int level);
// The counter's text in a list type.
std::string MarkerNumberToText(int counter, TRVListType listType);

void InsertMarkerAfter(TRVMarkerList& list, TRVMarkerItemInfo* marker, TRVMarkerItemInfo* previous);
// The nearest earlier marker of the same list with a smaller level, searched in this list and
// then in the preceding lists; false when none.
bool FindParentMarker(TRVMarkerList& list, int index, TRVMarkerList*& foundList, int& foundIndex);
void RenumberMarkers(TRVMarkerList& list, int index, const TRVStyle* rvStyle);
// Takes the holes out of the list and renumbers the lists whose markers left them, as taking
// the markers out one by one would have.
void CloseMarkerHoles(TRVMarkerList& list, const TRVStyle* rvStyle);
void SaveMarkerListToStream(const TRVMarkerList& list, TStream& stream, int count, bool writeSize);
// Fills `list` (cleared first) with new markers it hands to `owned`; false for truncated or
// inconsistent data (nothing is kept then).
bool LoadMarkerListFromStream(TRVMarkerList& list, std::vector<std::unique_ptr<TRVMarkerItemInfo>>& owned,
    TStream& stream, TCustomRVData* rvData, bool withSize);
bool LoadMarkerListFromBinary(TRVMarkerList& list, std::vector<std::unique_ptr<TRVMarkerItemInfo>>& owned,
    const std::string& bytes, TCustomRVData* rvData);
bool LoadMarkerListFromHex(TRVMarkerList& list, std::vector<std::unique_ptr<TRVMarkerItemInfo>>& owned,
    const std::string& hex, TCustomRVData* rvData);
void SaveMarkerListAsHexLine(const TRVMarkerList& list, TStream& stream, int count);
