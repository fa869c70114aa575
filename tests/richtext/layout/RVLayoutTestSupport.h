// A formatted document that answers every question of its place from fields, and helpers to
// build documents and read their pieces, for the layout tests.
#pragma once

#include "platform/Bitmap.h"
#include "platform/FontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVMarker.h"
#include "richtext/layout/CRVFData.h"

#include <sstream>
#include <string>
#include <vector>

// The document of a test: client size, margins, scroll position, canvas and the control's answers
// are fields; the calls the document makes to its place are recorded.
class TestFormattedDoc : public TCustomRVFormattedData {
public:
    explicit TestFormattedDoc(TRVStyle* style, qv::Canvas* canvas)
        : Style(style)
        , Canvas(canvas)
    {
    }
    ~TestFormattedDoc() override { Clear(); }

    TRVStyle* Style;
    qv::Canvas* Canvas;
    TRVOptions Options = 0;
    TRVFlags Flags = rvflUseJumps | rvflTrim;
    bool WordWrap = true;
    int MaxLength = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    int ClientWidth = 400;
    int ClientHeight = 300;
    int LeftMargin = 5;
    int RightMargin = 5;
    int TopMargin = 5;
    int BottomMargin = 5;
    int MinTextWidth = 0;
    int MaxTextWidth = 0;
    int VOffs = 0;
    int HOffs = 0;
    // Scroll bars: a vertical one takes this width from the client when the area is taller than
    // the client, a horizontal one this height when it is wider (0: no scroll bars).
    int ScrollBarSize = 0;
    int AreaWidth = 0;
    int AreaHeight = 0;
    void* ParentControl = nullptr;
    int FirstParaListNo = -1;
    int FirstParaLevel = -1;

    std::vector<qv::TRect> Invalidated;
    int Updates = 0;
    std::vector<int> ScrolledTo;
    int Formats = 0;
    int AfterFormats = 0;
    std::vector<std::tuple<int, int, bool>> Formatted;
    int AlignDisabled = 0;
    int AlignEnabled = 0;
    int ControlsPlacedCount = 0;
    int SelectEvents = 0;
    bool CheckpointHandler = false;
    TCPEventKind CheckpointKind = cpeNone;
    std::vector<TRVCPInfo*> CheckpointEvents;

    TRVStyle* GetRVStyle() override { return Style; }
    TRVOptions GetOptions() override { return Options; }
    void SetOptions(TRVOptions value) override { Options = value; }
    TRVFlags GetFlags() override { return Flags; }
    void SetFlags(TRVFlags value) override { Flags = value; }
    bool GetWordWrap() override { return WordWrap; }
    int GetMaxLength() override { return MaxLength; }
    TRVBiDiMode GetBiDiMode() override { return BiDiMode; }
    void* GetParentControl() override { return ParentControl; }
    qv::Canvas* GetCanvas() override { return Canvas; }

    bool GetFirstParaListInfo(int& listNo, int& level) override
    {
        listNo = FirstParaListNo;
        level = FirstParaLevel;
        return listNo >= 0;
    }
    int GetAreaWidth() override { return AreaWidth; }
    int GetAreaHeight() override { return AreaHeight; }
    int GetLeftMargin() override { return LeftMargin; }
    int GetRightMargin() override { return RightMargin; }
    int GetTopMargin() override { return TopMargin; }
    int GetBottomMargin() override { return BottomMargin; }
    int GetMinTextWidth() override { return MinTextWidth; }
    int GetMaxTextWidth() override { return MaxTextWidth; }
    int GetWidth() override { return ClientWidth - (ScrollBarSize && AreaHeight > ClientHeight ? ScrollBarSize : 0); }
    int GetHeight() override { return ClientHeight - (ScrollBarSize && AreaWidth > ClientWidth ? ScrollBarSize : 0); }
    // The scroll range follows the area: the view never starts below the end of the document.
    void SetDocumentAreaSize(int width, int height, bool) override
    {
        AreaWidth = width;
        AreaHeight = height;
        VOffs = std::clamp(VOffs, 0, std::max(0, height - GetHeight()));
    }
    void AdjustVScrollUnits() override { }
    int GetHOffs() override { return HOffs; }
    int GetVOffs() override { return VOffs; }
    void ScrollTo(int y, bool) override
    {
        ScrolledTo.push_back(y);
        VOffs = y;
    }
    void HScrollTo(int x) override { HOffs = x; }
    int GetVSmallStep() override { return 10; }
    void Format(bool keepPosition, bool reformatAll, bool noScroll, int depth, qv::Canvas* canvas, bool onlyTail,
        bool itemFlag1, bool itemFlag2) override
    {
        ++Formats;
        TCustomRVFormattedData::Format(keepPosition, reformatAll, noScroll, depth, canvas, onlyTail, itemFlag1,
            itemFlag2);
    }
    void ItemsFormatted(int first, int last, bool partial) override { Formatted.emplace_back(first, last, partial); }
    void AfterFormat() override { ++AfterFormats; }
    void InvalidateParentControlRect(const qv::TRect& rect) override { Invalidated.push_back(rect); }
    void UpdateParentControl() override { ++Updates; }
    void DisableControlAlign() override { ++AlignDisabled; }
    void EnableControlAlign() override { ++AlignEnabled; }
    void ControlsPlaced(TCustomRVFormattedData*) override { ++ControlsPlacedCount; }
    void DoSelect() override { ++SelectEvents; }
    bool HasOnCheckpointVisible() override { return CheckpointHandler; }
    TCPEventKind GetCPEventKind() override { return CheckpointKind; }
    void DoCheckpointVisible(TRVCPInfo* checkpoint) override { CheckpointEvents.push_back(checkpoint); }

    // A whole format as the viewer does it.
    void FormatAll() { Format(false, true, false, 0, Canvas, false, true, false); }
    using TCustomRVData::InsertEntry;
};

// A style sheet with `textStyles` text styles (Arial 10) and `paraStyles` plain paragraph styles.
inline std::unique_ptr<TRVStyle> MakeLayoutStyleSheet(int textStyles = 3, int paraStyles = 3)
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles().Clear();
    style->ParaStyles().Clear();
    for (int i = 0; i < textStyles; ++i)
        style->TextStyles().Add().SetStandard(false);
    for (int i = 0; i < paraStyles; ++i)
        style->ParaStyles().Add().SetStandard(false);
    return style;
}

// A picture item w x h pixels (no spacing) with a vertical alignment.
inline std::unique_ptr<TRVGraphicItemInfo> MakePicture(TCustomRVData* doc, int width, int height, int paraNo = -1,
    TRVVAlign align = rvvaBaseline)
{
    auto picture = std::make_unique<TRVGraphicItemInfo>(doc);
    picture->ImageWidth = width;
    picture->ImageHeight = height;
    picture->Spacing = 0;
    picture->VAlign = align;
    picture->ParaNo = paraNo;
    return picture;
}

// A bitmap of 4 x 2 cells of 10 x 10 pixels, cell k (row by row) filled with FrameColour(k).
inline qv::TColor FrameColour(int k) { return qv::RGB(20 * k, 255 - 20 * k, 100); }

// A 10 x 10 picture animated through the eight cells of that bitmap, a frame every interval
// hundredths of a second.
inline std::unique_ptr<TRVGraphicItemInfo> AnimatedPicture(TCustomRVData* doc, int interval)
{
    qv::Bitmap frames(40, 20);
    for (int k = 0; k < 8; ++k)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                frames.SetPixel(10 * (k % 4) + x, 10 * (k / 4) + y, FrameColour(k));
    auto item = MakePicture(doc, 10, 10, 0);
    item->Image = std::make_unique<TRVBitmapGraphic>(std::move(frames));
    item->Interval = interval;
    return item;
}

// One line per piece: "item offs+len left,top widthxheight" with " sb=", " js=" and a leading
// "|" for the first piece of a line.
inline std::string PieceText(TRVDrawLineInfo& p)
{
    std::ostringstream out;
    out << (p.StartsLine() ? "|" : "") << p.ItemNo << ' ' << p.Offs << '+' << p.Length << ' ' << p.Left << ','
        << p.Top << ' ' << p.Width << 'x' << p.Height;
    if (p.SpacingBelow)
        out << " sb=" << p.SpacingBelow;
    if (p.JustifySpace)
        out << " js=" << p.JustifySpace;
    return out.str();
}

inline std::vector<std::string> Pieces(TCustomRVFormattedData& doc)
{
    std::vector<std::string> lines;
    for (int i = 0; i < doc.DrawItems.Count(); ++i)
        lines.push_back(PieceText(*doc.DrawItems.GetItem(i)));
    return lines;
}

// The lefts of the pieces of the screen line that holds a piece, in piece order.
inline std::vector<int> LineLefts(TCustomRVFormattedData& doc, int drawItemNo)
{
    int first = 0, last = 0;
    doc.GetLineDrawItems(drawItemNo, first, last);
    std::vector<int> lefts;
    for (int i = first; i <= last; ++i)
        lefts.push_back(doc.DrawItems.GetItem(i)->Left);
    return lefts;
}
