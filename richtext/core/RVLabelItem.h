// Label items: an uneditable piece of text in a text style of its own, with a minimum width and
// an alignment inside it.
#pragma once

#include "richtext/core/RVItem.h"

namespace qv {
class FontMetrics;
}

enum TRVLabelAlignment { rvlaLeft, rvlaRight, rvlaCenter };

// A label. Does not own its document (RVData follows the item between the document and the undo
// list and supplies the style sheet).
class TRVLabelItemInfo : public TRVRectItemInfo {
public:
    explicit TRVLabelItemInfo(TCustomRVData* rvData);
    TRVLabelItemInfo(TCustomRVData* rvData, int textStyleNo, const std::string& text);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVLabelItemInfo"; }

    std::string Text;
    int TextStyleNo = 0;
    TRVLabelAlignment Alignment = rvlaLeft;
    bool ProtectTextStyleNo = false;
    TCursor Cursor = 0;
    TCustomRVData* RVData = nullptr;
    bool CanUseCustomPPI = false;

    int GetMinWidthValue() const { return m_minWidth; }
    void SetMinWidth(int value);
    void SetAlignment(TRVLabelAlignment value) { Alignment = value; }
    // Changes the text and forgets the measurement.
    void SetText(const std::string& text);
    // Width, height and descent in screen pixels; measured on demand (0 without a document).
    int MeasuredWidth();
    int MeasuredHeight();
    int MeasuredDescent();
    void Invalidate() { m_sizeValid = false; }
    // The metrics of the screen canvas labels are measured on; nullptr means the platform's
    // screen metrics (tests set a fixed-metrics backend).
    static qv::FontMetrics* ScreenMetrics;

    virtual void SetRVData(TCustomRVData* rvData);
    virtual std::string GetDisplayText(TCustomRVData* rvData, const TRVDrawLineInfo* drawItem);
    virtual std::string GetTextForPrinting(TCustomRVData* rvData);
    virtual void DrawLabel(const qv::TRect& rect, qv::Canvas& canvas, const std::string& text,
        TRVColorMode colorMode, const TRVStyle& rvStyle, TRVItemDrawStates state);
    int GetTextWidth(qv::Canvas& canvas, TCustomRVData* rvData, const TRVDrawLineInfo* drawItem);

    int GetAssociatedTextStyleNo() const override { return TextStyleNo; }
    void SetAssociatedTextStyleNo(int value) override
    {
        TextStyleNo = value;
        Invalidate();
    }
    int GetWidth(const TRVStyle* rvStyle) override;
    int GetHeight(const TRVStyle* rvStyle) override;
    int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData) override;
    bool GetBoolValue(int prop) const override;
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    void Execute(TCustomRVData* rvData) override;
    bool MouseMove(int shift, int x, int y, int itemNo, TCustomRVData* rvData) override;
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data) override;
    void UpdateStyles(TRVDeleteUnusedStylesData& data) override;
    void ApplyStyleConversion(TCustomRVData* rvData, int itemNo, int userData) override;
    void Inserted(TCustomRVData* rvData, int itemNo) override;
    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override;
    void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
    void AfterLoading(TRVLoadFormat format) override;
    std::string AsText(int lineWidth, TCustomRVData* rvData, const std::string& text, bool unicode,
        bool textOnly) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;
    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
        qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1,
        bool itemFlag2) override;
    void Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
        TRVDrawLineInfo& drawItem) override;
    void Print(qv::Canvas& canvas, int x, int y, int x2, bool preview, bool correction,
        const TRVScreenAndDevice& sad, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part,
        TRVColorMode colorMode) override;

    // The label's four common RVF lines (text style, MinWidth, Alignment, protect) from index 0.
    void WriteLabelLines(TStream& stream, TCustomRVData& rvData) const;
    // Reads one of those lines; false for a malformed number.
    bool ReadLabelLine(int index, const std::string& line, TCustomRVData* rvData);

protected:
    // The screen canvas used for measuring; the fixed-metrics backend in tests.
    void Measure();
    TRVStyle* Style() const;

    int m_minWidth = 0;
    int m_width = 0;
    int m_height = 0;
    int m_descent = 0;
    bool m_sizeValid = false;
};

// A decimal integer line of RVF; false for anything else.
bool RVFStrToInt(const std::string& line, int& value);
