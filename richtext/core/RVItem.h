// Items of a rich-text document: the item base class with its options, kind properties, extra
// properties, checkpoints and RVF record; the item-kind registry; and the built-in item kinds
// (text, horizontal line, tab, rectangle, control, picture, hot picture, bullet, hotspot).
#pragma once

#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "richtext/core/DLines.h"
#include "richtext/core/Forward.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVWordPaint.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {
class Canvas;
struct ObjectRef;
}

class TCustomRVItemInfo;
class TRVRectItemInfo;
class TRVMultiDrawItemPart;
class TRVDeleteUnusedStylesData;
class TRVRTFFontTable;

// ---------------------------------------------------------------------------------------------
// Option sets shared by documents and items

// Viewer options.
using TRVOptions = std::uint32_t;
constexpr TRVOptions rvoAllowSelection = 1u << 0;
constexpr TRVOptions rvoSingleClick = 1u << 1;
constexpr TRVOptions rvoScrollToEnd = 1u << 2;
constexpr TRVOptions rvoClientTextWidth = 1u << 3;
constexpr TRVOptions rvoShowCheckpoints = 1u << 4;
constexpr TRVOptions rvoShowPageBreaks = 1u << 5;
constexpr TRVOptions rvoShowSpecialCharacters = 1u << 6;
constexpr TRVOptions rvoTagsArePChars = 1u << 7;
constexpr TRVOptions rvoAutoCopyText = 1u << 8;
constexpr TRVOptions rvoAutoCopyUnicodeText = 1u << 9;
constexpr TRVOptions rvoAutoCopyRVF = 1u << 10;
constexpr TRVOptions rvoAutoCopyImage = 1u << 11;
constexpr TRVOptions rvoAutoCopyRTF = 1u << 12;
// Kept in option sets as it is stored; a control paints its view anew after every format,
// background and style sheet change whether it is set or not.
constexpr TRVOptions rvoFormatInvalidate = 1u << 13;
constexpr TRVOptions rvoDblClickSelectsWord = 1u << 14;
constexpr TRVOptions rvoRClickDeselects = 1u << 15;
constexpr TRVOptions rvoDisallowDrag = 1u << 16;
constexpr TRVOptions rvoShowItemHints = 1u << 17;
constexpr TRVOptions rvoFastFormatting = 1u << 18;

// RVF options.
using TRVFOptions = std::uint32_t;
constexpr TRVFOptions rvfoSavePicturesBody = 1u << 0;
constexpr TRVFOptions rvfoSaveControlsBody = 1u << 1;
constexpr TRVFOptions rvfoIgnoreUnknownPicFmt = 1u << 2;
constexpr TRVFOptions rvfoIgnoreUnknownCtrls = 1u << 3;
constexpr TRVFOptions rvfoConvUnknownStylesToZero = 1u << 4;
constexpr TRVFOptions rvfoConvLargeImageIdxToZero = 1u << 5;
constexpr TRVFOptions rvfoSaveBinary = 1u << 6;
constexpr TRVFOptions rvfoUseStyleNames = 1u << 7;
constexpr TRVFOptions rvfoSaveBack = 1u << 8;
constexpr TRVFOptions rvfoLoadBack = 1u << 9;
constexpr TRVFOptions rvfoSaveTextStyles = 1u << 10;
constexpr TRVFOptions rvfoSaveParaStyles = 1u << 11;
constexpr TRVFOptions rvfoSaveLayout = 1u << 12;
constexpr TRVFOptions rvfoLoadLayout = 1u << 13;
constexpr TRVFOptions rvfoSaveDocProperties = 1u << 14;
constexpr TRVFOptions rvfoLoadDocProperties = 1u << 15;

// RTF writer options.
using TRVRTFOptions = std::uint32_t;
constexpr TRVRTFOptions rvrtfSaveStyleSheet = 1u << 0;
constexpr TRVRTFOptions rvrtfDuplicateUnicode = 1u << 1;
constexpr TRVRTFOptions rvrtfSaveEMFAsWMF = 1u << 2;
constexpr TRVRTFOptions rvrtfSaveJpegAsJpeg = 1u << 3;
constexpr TRVRTFOptions rvrtfSaveBitmapDefault = 1u << 4;
constexpr TRVRTFOptions rvrtfSaveEMFDefault = 1u << 5;
constexpr TRVRTFOptions rvrtfSavePicturesBinary = 1u << 6;
constexpr TRVRTFOptions rvrtfPNGInsteadOfBitmap = 1u << 7;
constexpr TRVRTFOptions rvrtfSaveDocParameters = 1u << 8;
constexpr TRVRTFOptions rvrtfSaveHeaderFooter = 1u << 9;

// HTML save options (bits 13 and 14 come from RVFuncs.h).
constexpr TRVSaveOptions rvsoOverrideImages = 1u << 0;
constexpr TRVSaveOptions rvsoFirstOnly = 1u << 1;
constexpr TRVSaveOptions rvsoMiddleOnly = 1u << 2;
constexpr TRVSaveOptions rvsoLastOnly = 1u << 3;
constexpr TRVSaveOptions rvsoDefault0Style = 1u << 4;
constexpr TRVSaveOptions rvsoNoHypertextImageBorders = 1u << 5;
constexpr TRVSaveOptions rvsoImageSizes = 1u << 6;
constexpr TRVSaveOptions rvsoForceNonTextCSS = 1u << 7;
constexpr TRVSaveOptions rvsoUseCheckpointsNames = 1u << 8;
constexpr TRVSaveOptions rvsoMarkersAsText = 1u << 9;
constexpr TRVSaveOptions rvsoInlineCSS = 1u << 10;
constexpr TRVSaveOptions rvsoNoDefCSSStyle = 1u << 11;
constexpr TRVSaveOptions rvsoUseItemImageFileNames = 1u << 12;

// Item options (the ItemOptions byte).
using TRVItemOptions = std::uint8_t;
constexpr TRVItemOptions rvioSameAsPrev = 1 << 0;
constexpr TRVItemOptions rvioPageBreakBefore = 1 << 1;
constexpr TRVItemOptions rvioBR = 1 << 2;
constexpr TRVItemOptions rvioUnicode = 1 << 3;

// Item state byte.
constexpr std::uint8_t rvisSpellChecked = 1 << 0;

// Drawing states of an item.
using TRVItemDrawStates = std::uint16_t;
constexpr TRVItemDrawStates rvidsSelected = 1 << 0;
constexpr TRVItemDrawStates rvidsCurrent = 1 << 1;
constexpr TRVItemDrawStates rvidsHover = 1 << 2;
constexpr TRVItemDrawStates rvidsPrinting = 1 << 3;
constexpr TRVItemDrawStates rvidsPreview = 1 << 4;
constexpr TRVItemDrawStates rvidsPreviewCorrection = 1 << 5;
constexpr TRVItemDrawStates rvidsControlFocused = 1 << 6;
constexpr TRVItemDrawStates rvidsCanUseCustomPPI = 1 << 7;
constexpr TRVItemDrawStates rvidsRTL = 1 << 8;
constexpr TRVItemDrawStates rvidsShowSpecialCharacters = 1 << 9;
// The preview and printing flags of the document's PaintTo (drawing on another canvas), which a
// table hands on to its cells' documents; not the printing of pages (rvidsPrinting).
constexpr TRVItemDrawStates rvidsPaintPreview = 1 << 10;
constexpr TRVItemDrawStates rvidsPaintPrinting = 1 << 11;

// The text draw states an item drawn in text colours uses: its selection, focus and hover.
constexpr TRVTextDrawStates TextDrawStatesOfItem(TRVItemDrawStates state)
{
    TRVTextDrawStates textState = 0;
    if (state & rvidsSelected)
        textState |= rvtsSelected;
    if (state & rvidsControlFocused)
        textState |= rvtsControlFocused;
    if (state & rvidsHover)
        textState |= rvtsHover;
    return textState;
}

enum TRVVAlign { rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle };
enum TRVLoadFormat { rvlfText, rvlfRTF, rvlfRVF, rvlfHTML, rvlfURL, rvlfOther };
enum TRVItemAction { rviaInserting, rviaInserted, rviaTextModifying, rviaDestroying, rviaMovingToUndoList };
enum TRVControlAction {
    rvcaAfterRVFLoad, rvcaDestroy, rvcaMoveToUndoList, rvcaMoveFromUndoList, rvcaDestroyInUndoList,
    rvcaBeforeRVFSave, rvcaAfterRVFSave
};
enum TRVSaveFormat { rvsfText, rvsfHTML, rvsfRTF, rvsfDocX };
enum TRVPaletteAction { rvpaDoNothing, rvpaAssignPalette, rvpaCreateCopies, rvpaCreateCopiesEx };
enum TRVSubRVDataPos { rvdFirst = 0, rvdLast = 1, rvdChosenUp = 2, rvdChosenDown = 3, rvdNext = 4, rvdPrev = 5 };
// What an item draws of its own background into a printed bitmap: nothing (under the item's own
// picture), the table's background (under a cell's picture), or the table's with the layer of
// the cell being printed (under the cell's content).
enum class TRVBackgroundLayers { None, Table, TableAndCell };

// Style numbers of the item kinds.
constexpr int rvsBreak = -1;
constexpr int rvsCheckpoint = -2;
constexpr int rvsPicture = -3;
constexpr int rvsHotspot = -4;
constexpr int rvsComponent = -5;
constexpr int rvsBullet = -6;
constexpr int rvsBack = -7;
constexpr int rvsVersionInfo = -8;
constexpr int rvsDocProperty = -9;
constexpr int rvsHotPicture = -10;
constexpr int rvsListMarker = -11;
constexpr int rvsTab = -12;
constexpr int rvsTable = -60;
constexpr int rvsLabel = -200;
constexpr int rvsSequence = -202;
constexpr int rvsFootnote = -203;
constexpr int rvsEndnote = -204;
constexpr int rvsNoteReference = -205;

// RVF read modes of an item record's body.
constexpr int rvfrmHex = 0;
constexpr int rvfrmNoBody = 1;
constexpr int rvfrmBinary = 2;
constexpr int rvfrmUnicodeHex = 3;

// Load warnings of an RVF read.
using TRVFWarnings = std::uint8_t;
constexpr TRVFWarnings rvfwUnknownPicFmt = 1 << 0;
constexpr TRVFWarnings rvfwUnknownCtrls = 1 << 1;
constexpr TRVFWarnings rvfwConvUnknownStyles = 1 << 2;
constexpr TRVFWarnings rvfwConvLargeImageIdx = 1 << 3;
constexpr TRVFWarnings rvfwInvalidPicture = 1 << 6;

// ---------------------------------------------------------------------------------------------
// Pictures, image lists and embedded controls as the document sees them

// A picture object: bitmap, icon, JPEG or PNG image, or metafile. RVF names it by its class
// name.
class TRVGraphic {
public:
    virtual ~TRVGraphic() = default;
    // "TBitmap", "TIcon", "TJPEGImage", "TPngImage", "TMetafile".
    virtual const char* ClassName() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    // Draws the picture stretched into rect.
    virtual void Draw(qv::Canvas& canvas, const qv::TRect& rect) const = 0;
    // The picture's stream form (the bytes RVF bodies carry).
    virtual std::string SaveToBytes() const = 0;
    // Bad data raises qv::Exception and leaves the picture unchanged.
    virtual void LoadFromBytes(std::string_view bytes) = 0;
    virtual std::unique_ptr<TRVGraphic> Clone() const = 0;
    // The picture as a bitmap of its own size (white behind what it does not cover).
    virtual qv::Bitmap ToBitmap() const;
    bool IsMetafile() const;
    bool IsIcon() const;
};

class TRVBitmapGraphic : public TRVGraphic {
public:
    TRVBitmapGraphic() = default;
    explicit TRVBitmapGraphic(qv::Bitmap bitmap)
        : Picture(std::move(bitmap))
    {
    }
    const char* ClassName() const override { return "TBitmap"; }
    int Width() const override { return Picture.Width(); }
    int Height() const override { return Picture.Height(); }
    bool Empty() const override { return Picture.Empty(); }
    void Draw(qv::Canvas& canvas, const qv::TRect& rect) const override;
    std::string SaveToBytes() const override { return Picture.SaveToBytes(); }
    void LoadFromBytes(std::string_view bytes) override { Picture.LoadFromBytes(bytes); }
    std::unique_ptr<TRVGraphic> Clone() const override { return std::make_unique<TRVBitmapGraphic>(Picture); }
    qv::Bitmap ToBitmap() const override { return Picture; }

    qv::Bitmap Picture;
};

class TRVJpegGraphic : public TRVGraphic {
public:
    const char* ClassName() const override { return "TJPEGImage"; }
    int Width() const override { return Picture.Width(); }
    int Height() const override { return Picture.Height(); }
    bool Empty() const override { return Picture.Empty(); }
    void Draw(qv::Canvas& canvas, const qv::TRect& rect) const override;
    std::string SaveToBytes() const override { return Picture.Bytes(); }
    void LoadFromBytes(std::string_view bytes) override { Picture.LoadFromBytes(bytes); }
    std::unique_ptr<TRVGraphic> Clone() const override;
    qv::Bitmap ToBitmap() const override { return Picture.ToBitmap(); }

    qv::JpegImage Picture;
};

// A metafile kept as its bytes and drawn as vectors; one the drawing libraries refuse is drawn as
// a framed box with a cross.
class TRVMetafileGraphic : public TRVGraphic {
public:
    const char* ClassName() const override { return "TMetafile"; }
    int Width() const override { return Picture.Width; }
    int Height() const override { return Picture.Height; }
    bool Empty() const override { return Picture.Empty(); }
    void Draw(qv::Canvas& canvas, const qv::TRect& rect) const override;
    std::string SaveToBytes() const override { return Picture.Bytes(); }
    void LoadFromBytes(std::string_view bytes) override { Picture.LoadFromBytes(bytes); }
    std::unique_ptr<TRVGraphic> Clone() const override { return std::make_unique<TRVMetafileGraphic>(*this); }

    qv::Metafile Picture;
};

// A PNG picture; drawn blended through its alpha channel.
class TRVPngGraphic : public TRVGraphic {
public:
    const char* ClassName() const override { return "TPngImage"; }
    int Width() const override { return Picture.Width(); }
    int Height() const override { return Picture.Height(); }
    bool Empty() const override { return Picture.Empty(); }
    void Draw(qv::Canvas& canvas, const qv::TRect& rect) const override;
    std::string SaveToBytes() const override { return Picture.Bytes(); }
    void LoadFromBytes(std::string_view bytes) override { Picture.LoadFromBytes(bytes); }
    std::unique_ptr<TRVGraphic> Clone() const override { return std::make_unique<TRVPngGraphic>(*this); }
    qv::Bitmap ToBitmap() const override { return Picture.Pixels().Flattened(qv::clWhite); }

    qv::PngImage Picture;
};

// An icon; its stream form is the ICO file, kept unchanged.
class TRVIconGraphic : public TRVGraphic {
public:
    const char* ClassName() const override { return "TIcon"; }
    int Width() const override { return Picture.Width(); }
    int Height() const override { return Picture.Height(); }
    bool Empty() const override { return Picture.Empty(); }
    void Draw(qv::Canvas& canvas, const qv::TRect& rect) const override;
    std::string SaveToBytes() const override { return Picture.Bytes(); }
    void LoadFromBytes(std::string_view bytes) override { Picture.LoadFromBytes(bytes); }
    std::unique_ptr<TRVGraphic> Clone() const override { return std::make_unique<TRVIconGraphic>(*this); }
    qv::Bitmap ToBitmap() const override { return Picture.Pixels().Flattened(qv::clWhite); }

    qv::Icon Picture;
};

// The graphic factory: an empty picture of a registered class name; nullptr for an unknown one.
// "TBitmap", "TIcon", "TMetafile", "TJPEGImage" and "TPngImage" are registered from the start.
std::unique_ptr<TRVGraphic> RVCreateGraphic(std::string_view className);
using TRVGraphicFactory = std::function<std::unique_ptr<TRVGraphic>()>;
// Registers (or replaces) the factory of a class name; a null factory unregisters it.
void RegisterGraphicClass(const std::string& className, TRVGraphicFactory factory);
// The class name of the registered PNG picture class ("TPngImage"); empty when that name is not
// registered. The RTF writer and reader use it for \pngblip pictures.
std::string RVPngGraphicClass();
// The picture a style sheet shows for one that cannot be read or drawn: a 32 x 32 bitmap, a red
// cross in a grey frame on white.
std::unique_ptr<TRVGraphic> RVMakeInvalidPicture();
// Called with each picture made from imported data (an RTF picture, embedded or linked) before
// the reader hands it on; empty, and so nothing, unless the program installs one.
extern std::function<void(TRVGraphic&)> AfterImportGraphicHook;

// A list of equally sized pictures; documents refer to it and never own it. RVF names it by Tag.
class TCustomImageList {
public:
    TCustomImageList(int width, int height)
        : Width(width)
        , Height(height)
    {
    }
    // A copy has the pictures; the clients told of the list's end stay with the original.
    TCustomImageList(const TCustomImageList&) = default;
    TCustomImageList& operator=(const TCustomImageList&) = default;
    ~TCustomImageList() { m_freeNotifier.Notify(); }

    // A client that keeps a reference to the list is told when the list is destroyed, so that
    // it forgets it. One entry per client (registering again replaces the call); a client that
    // goes first removes its entry.
    void FreeNotification(const void* client, std::function<void()> freed) { m_freeNotifier.Add(client, std::move(freed)); }
    void RemoveFreeNotification(const void* client) { m_freeNotifier.Remove(client); }

    int Width;
    int Height;
    int Tag = 0;
    std::vector<qv::Bitmap> Images;

    int Count() const { return static_cast<int>(Images.size()); }
    // Draws picture index at (x, y), transparent where it is white; blended 50 % with blend
    // unless blend is clNone. Nothing for an index outside the list.
    void Draw(qv::Canvas& canvas, int x, int y, int index, qv::TColor blend = qv::clNone) const;

private:
    TRVFreeNotifier m_freeNotifier;
};

// A window control embedded in a document. The widget layer implements it over Qt widgets;
// the document positions, hides, re-parents, saves and prints it through this interface.
class TRVControl {
public:
    virtual ~TRVControl() = default;
    virtual std::string ClassName() const = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int value) = 0;
    virtual void SetTop(int value) = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool value) = 0;
    // Where the document keeps the control's document position (its top).
    std::intptr_t Tag = 0;
    // The parent window (nullptr: none). The document passes its parent control.
    virtual void* Parent() const = 0;
    virtual void SetParent(void* parent) = 0;
    // A windowed control with a window handle of its own.
    virtual bool IsWindowed() const { return true; }
    virtual bool TabStop() const { return false; }
    virtual bool CanFocus() const { return false; }
    virtual bool Focused() const { return false; }
    virtual void SetFocus() { }
    // The control's component stream; bad data raises qv::Exception.
    virtual std::string SaveToBytes() const = 0;
    virtual void LoadFromBytes(std::string_view bytes) = 0;
    // Draws the control's image at (x, y) on the canvas (nothing for a control without one).
    virtual void PaintTo(qv::Canvas& canvas, int x, int y) const = 0;
};

// Control classes by name, for RVF records that carry a control's body.
using TRVControlFactory = std::function<std::unique_ptr<TRVControl>()>;
void RegisterRVControlClass(const std::string& className, TRVControlFactory factory);
std::unique_ptr<TRVControl> RVCreateControl(const std::string& className);

// ---------------------------------------------------------------------------------------------
// Seams of the formatting and printing layers

// One printed part of an item split across pages; Height in device pixels.
class TRVMultiDrawItemPart {
public:
    virtual ~TRVMultiDrawItemPart() = default;
    int Height = 0;
    virtual int GetSoftPageBreakInfo() const { return -1; }
    virtual int GetImageTop() const { return -1; }
    virtual int GetImageHeight() const { return 0; }
    virtual bool IsComplexSoftPageBreak(void*) const { return false; }
    virtual void AssignSoftPageBreaksToItem(void*) { }
};

// A printing piece printed in parts over several pages (tables, tall pictures and controls), one
// part per page in page order. The footnote hooks keep the page's note list in step with the
// parts: ResetParts forgets every part before the piece is paginated again, DropLastPart takes
// the last part back, AddFootnotes collects the notes referenced inside the piece on the current
// page, ShrinkForFootnotes subtracts the heights of notes inside the piece while its first lines
// are tested, RemoveFootnotes takes those notes off the page's list. Pieces without notes keep
// the base behaviour (only ResetParts does something: the parts are freed).
class TRVMultiDrawItemInfo : public TRVDrawLineInfo {
public:
    TRVList<TRVMultiDrawItemPart> PartsList;

    virtual void ResetParts(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage)
    {
        (void)footnoteList, (void)availableHeight, (void)footnotesShrinkPage;
        PartsList.Clear();
    }
    virtual void DropLastPart(std::unique_ptr<TRVFootnoteRefList>&, int&, bool) { }
    virtual void AddFootnotes(std::unique_ptr<TRVFootnoteRefList>&, int&, bool) { }
    virtual void ShrinkForFootnotes(int&, bool&) { }
    virtual void RemoveFootnotes(std::unique_ptr<TRVFootnoteRefList>&, int&, bool) { }
};

class TRVImagePrintPart : public TRVMultiDrawItemPart {
public:
    int SliceTop = 0;
    int SliceHeight = 0;
    int GetImageTop() const override { return SliceTop; }
    int GetImageHeight() const override { return SliceHeight; }
};

// The print piece of a picture or control that may be split across pages.
class TRVMultiImagePrintInfo : public TRVMultiDrawItemInfo {
public:
    explicit TRVMultiImagePrintInfo(TRVRectItemInfo* item)
        : Item(item)
    {
    }
    TRVRectItemInfo* Item; // not owned
    void SetSize(int, int) override { }
    bool InitSplit(const TRVScreenAndDevice& sad) override;
    bool CanSplitFirst(int y, const TRVScreenAndDevice& sad, bool footnotesShrinkPage, bool hasFootnoteList,
        bool isFirstOnPage) override;
    bool SplitAt(int y, const TRVScreenAndDevice& sad, bool footnotesShrinkPage, int& availableHeight,
        std::unique_ptr<TRVFootnoteRefList>& footnoteList, bool isFirstOnPage) override;
};

// A stored position inside an item's sub-documents; tables derive their own.
class TRVStoreSubRVData {
public:
    virtual ~TRVStoreSubRVData() = default;
    virtual std::unique_ptr<TRVStoreSubRVData> Duplicate() const { return std::make_unique<TRVStoreSubRVData>(); }
    // Negative, 0 or positive as this position lies before, at or after other.
    virtual int Compare(const TRVStoreSubRVData&) const { return 0; }
};

// What the exporters hand to the items.
class TRVHTMLBulletInfo {
public:
    std::string FileName;
    const TCustomImageList* ImageList = nullptr;
    int ImageIndex = 0;
    const TRVGraphic* Graphic = nullptr;
    qv::TColor BackColor = qv::clNone;
};

struct TRVHTMLSaveContext {
    std::string Path;          // folder of the HTML file
    std::string ImagesPrefix;
    int* ImageCounter = nullptr;
    qv::TColor CurrentFileColor = qv::clWhite;
    TRVSaveOptions SaveOptions = 0;
    bool UseCSS = false;
    TRVList<TRVHTMLBulletInfo>* Bullets = nullptr;
    // The code page of the page's 8-bit text (0: the ANSI code page); a UTF-8 page is UTF-8.
    unsigned PageCodePage = 0;
    // 8-bit HTML of a code page as the page holds it (with css, for a style element).
    std::string PageText(unsigned codePage, std::string_view html, bool css = false) const;
};

// The tables an RTF write shares with the items and the nested documents it writes (none of
// them owned).
struct TRVRTFSaveContext {
    double TwipsPerPixel = 15.0;
    // Table nesting level of the document being written (0 at top level).
    int Level = 0;
    TRVColorList* ColorList = nullptr;
    // Font table indices of text styles (style -> font number).
    const TRVIntegerList* StyleToFont = nullptr;
    // Per list style, the number of its first override entry; and the running numbers that
    // markers restarting their list advance (a copy of the first numbers at the start).
    const TRVIntegerList* ListOverrideOffsets1 = nullptr;
    TRVIntegerList* ListOverrideOffsets2 = nullptr;
    TRVRTFFontTable* FontTable = nullptr;
    // The folder passed on to item exports.
    std::string Path;
};

// ---------------------------------------------------------------------------------------------
// Checkpoints

// A named position attached to an item. Owned by the item (or pending in the document); the
// chain links are not owned.
class TRVCPInfo {
public:
    std::string Name;
    TRVCPInfo* NextCheckpoint = nullptr;
    TRVCPInfo* PrevCheckpoint = nullptr;
    bool RaiseEvent = false;
    bool IsPersistent = false;
    TCustomRVItemInfo* OwnerItem = nullptr;
    int ItemNo = -1;
    TRVTag Tag;
};

void CopyCheckpointData(TRVCPInfo& dest, const TRVCPInfo& source, bool tagsArePChars);
std::unique_ptr<TRVCPInfo> CloneCheckpoint(const TRVCPInfo& source, bool tagsArePChars);

// ---------------------------------------------------------------------------------------------
// The item base class

// Extra property numbers.
enum TRVExtraItemProperty {
    rvepUnknown, rvepVShift, rvepVShiftAbs, rvepImageWidth, rvepImageHeight, rvepTransparent, rvepTransparentMode,
    rvepTransparentColor, rvepMinHeightOnPage, rvepSpacing, rvepResizable, rvepDeleteProtect, rvepNoHTMLImageSize,
    rvepAnimationInterval, rvepVisible
};
enum TRVExtraItemStrProperty { rvespUnknown, rvespHint, rvespAlt, rvespImageFileName };

int ExtraIntPropertyFromName(std::string_view key);
int ExtraStrPropertyFromName(std::string_view key);
const char* ExtraIntPropertyName(int prop);
const char* ExtraStrPropertyName(int prop);
void RVFWriteExtraIntProperty(TStream& stream, int prop, int value);
void RVFWriteExtraStrProperty(TStream& stream, int prop, std::string_view value);
// An HTML attribute value with & < > and " escaped (alternative texts, hints).
std::string EscapeHTMLAttribute(std::string_view text);
// " align=" and the value of a vertical alignment; empty for the baseline.
std::string GetHTMLImageAlign(TRVVAlign align, TRVSaveOptions saveOptions);

// The state an RVF reader keeps for one record while it hands the lines to the item.
struct TRVFReadLineState {
    int NextLineMode = 0; // 1: the next line is a binary body (int32 length and bytes)
    int ReadState = 0;    // 2: skip the rest of the record
};

// The base of every item kind. The item's text lives in the document beside it.
class TCustomRVItemInfo {
public:
    explicit TCustomRVItemInfo(TCustomRVData* rvData);
    virtual ~TCustomRVItemInfo();
    TCustomRVItemInfo(const TCustomRVItemInfo&) = delete;
    TCustomRVItemInfo& operator=(const TCustomRVItemInfo&) = delete;

    int StyleNo = 0;
    int ParaNo = 0;
    TRVItemOptions ItemOptions = 0;
    std::uint8_t ItemState = 0;
    std::unique_ptr<TRVWordPainterList> WordPainters;
    std::unique_ptr<TRVCPInfo> Checkpoint;
    int JumpIndex = 0;
    TRVTag Tag;
    int FirstDrawItemNo = -1;
    std::string Hint;

    // A new item of the same class (the virtual constructor).
    virtual std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const = 0;
    virtual const char* ClassName() const = 0;

    // --- virtual operations ---
    virtual int GetAssociatedTextStyleNo() const { return -1; }
    virtual void SetAssociatedTextStyleNo(int) { }
    virtual int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData);
    virtual const TRVGraphic* AsImage() const { return nullptr; }
    virtual bool GetBoolValue(int prop) const;
    virtual bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const;
    virtual void PaintFullWidth(int left, int right, int top, qv::Canvas& canvas, TRVItemDrawStates state,
        const TRVStyle& rvStyle, const qv::TRect& clipRect, int extraX, int extraY);
    virtual void Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
        TRVDrawLineInfo& drawItem);
    // Draws the item into a bitmap the printing layer sized; part -1 when not split.
    virtual bool PrintToBitmap(qv::Bitmap& bitmap, bool preview, TCustomRVData& rvData, TRVDrawLineInfo& drawItem,
        int part, TRVColorMode colorMode);
    virtual void Print(qv::Canvas& canvas, int x, int y, int x2, bool preview, bool correction,
        const TRVScreenAndDevice& sad, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part,
        TRVColorMode colorMode);
    virtual int GetImageWidth(const TRVStyle* rvStyle);
    virtual int GetImageHeight(const TRVStyle* rvStyle);
    virtual int GetBorderWidth() const { return 0; }
    virtual int GetBorderHeight() const { return 0; }
    virtual std::unique_ptr<TRVDrawLineInfo> CreatePrintingDrawItem(TCustomRVData* rvData,
        const TRVScreenAndDevice& sad);
    virtual void Inserting(TCustomRVData* rvData, std::string& text, bool safe);
    virtual void Inserted(TCustomRVData* rvData, int itemNo);
    // Formatting hook: the item sizes itself for the width; returns its descent and sets extra,
    // its horizontal shift. The two item flags are the format's, passed through unchanged.
    virtual int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
        qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1, bool itemFlag2);
    // Draws the item's own background (the layers asked for) into a printed item's bitmap:
    // itemRect is the item's rectangle, rect the part to draw; nothing here (tables draw theirs).
    virtual void DrawBackgroundForPrinting(qv::Canvas& canvas, const qv::TRect& itemRect, const qv::TRect& rect,
        TRVBackgroundLayers layers, TRVColorMode colorMode)
    {
        (void)canvas, (void)itemRect, (void)rect, (void)layers, (void)colorMode;
    }

    // --- dynamic operations ---
    virtual std::string GetRVFHeaderTail(TCustomRVData* rvData) const { (void)rvData; return {}; }
    virtual int GetRVFExtraPropertyCount() const;
    virtual void SaveRVFExtraProperties(TStream& stream) const;
    virtual void AssignProperties(const TCustomRVItemInfo& source);
    virtual void TransferAnimator(TCustomRVItemInfo&, TCustomRVData*) { }
    virtual TCustomRVData* GetSubRVDataAt(int, int) { return nullptr; }
    virtual bool OwnsControl(const TRVControl*) const { return false; }
    virtual bool OwnsInplaceEditor(const void*) const { return false; }
    virtual void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context);
    virtual std::string AsText(int lineWidth, TCustomRVData* rvData, const std::string& text, bool unicode,
        bool textOnly);
    virtual void UpdatePaletteInfo(TRVPaletteAction, bool, void*, void*) { }
    virtual bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData);
    virtual bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo,
        int lineCount, std::string& name, TRVFReadLineState& state);
    virtual void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev);
    // The record of the part of the item that lies on a printed page (a table's rows, a picture
    // split across pages); kinds that are not split write their whole record.
    virtual void SaveRVFPart(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        const TRVMultiDrawItemPart* part, bool forceSameAsPrev)
    {
        (void)part;
        SaveRVF(stream, rvData, itemNo, paraNo, name, forceSameAsPrev);
    }
    virtual void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context);
    virtual void FillRTFTables(TRVColorList&, TRVIntegerList&, TCustomRVData&) { }
    virtual void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo);
    virtual void MovingFromUndoList(int, TCustomRVData*) { }
    // The mouse over the item: shift state and buttons as the control has them, the point
    // relative to the item's first piece; true when the item handled the move (its cursor stays).
    virtual bool MouseMove(int shift, int x, int y, int itemNo, TCustomRVData* rvData);
    virtual bool MouseDown(int, int, int, int, int, TCustomRVData*) { return false; }
    virtual bool MouseUp(int, int, int, int, int, TCustomRVData*) { return false; }
    virtual void BeforeLoading(TRVLoadFormat) { }
    virtual void AfterLoading(TRVLoadFormat) { }
    virtual void ApplyStyleConversion(TCustomRVData* rvData, int itemNo, int userData);
    virtual void ApplyStyleConversionToSubRVDatas(int, bool, int) { }
    virtual bool EnterItem(int, int) { return false; }
    virtual TCursor GetHypertextCursor(const TRVStyle* rvStyle) const;
    virtual void Execute(TCustomRVData*) { }
    virtual void MarkStylesInUse(TRVDeleteUnusedStylesData& data);
    virtual void UpdateStyles(TRVDeleteUnusedStylesData& data);
    // Sub-documents: position rvdFirst/rvdLast start the walk, rvdNext/rvdPrev continue it from
    // storeState; nullptr when there is none (storeState then holds nothing).
    virtual TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& storeState, TRVSubRVDataPos position);
    virtual bool SetExtraIntProperty(int prop, int value);
    virtual bool GetExtraIntProperty(int prop, int& value) const;
    virtual bool SetExtraStrProperty(int prop, const std::string& value);
    virtual bool GetExtraStrProperty(int prop, std::string& value) const;
    virtual bool SetExtraCustomProperty(const std::string&, const std::string&) { return false; }
    virtual int GetSoftPageBreakOffset(int value) const { return value; }
    virtual void ClearSoftPageBreaks() { }
    virtual void UpdateAnimator(TCustomRVData*) { }
    // Seams of the editing and table layers; nothing (or "not handled") for plain items.
    virtual void SaveRVFSelection(TStream&, TCustomRVData&, int, int) { }
    virtual void TransferUndoInfo() { }
    virtual void DeselectPartial() { }
    virtual bool HasPartialSelection() const { return false; }
    virtual bool CanDeletePartiallySelected() const { return false; }
    virtual void DeletePartiallySelected() { }
    virtual void BeginInternalOperation() { }
    virtual void EndInternalOperation() { }
    virtual void BeforePropertyChange() { }
    virtual void AfterPropertyChange() { }
    // The item as an object whose published properties are reached by name (the editor's
    // property-by-name undo); nil for kinds that publish none.
    virtual qv::ObjectRef ReflectionObject();
    // The sub-document at a stored position (as GetSubRVData or GetParentInfo gave it) becomes
    // the active one.
    virtual void ActivateSubRVData(const TRVStoreSubRVData*) { }
    virtual void DeactivateSubRVData() { }
    virtual void UpdateSubRVDataCoords() { }
    virtual void BuildJumps(int, int, int&, void*) { }
    virtual void Focusing() { }
    virtual void ClearFocus() { }
    virtual bool MoveFocus(bool, TCustomRVData*&, int&) { return false; }
    virtual bool AdjustFocusToControl(const TRVControl*, TCustomRVData*&, int&) { return false; }

    // --- non-virtual operations ---
    bool GetSameAsPrev() const { return ItemOptions & rvioSameAsPrev; }
    void SetSameAsPrev(bool value);
    bool GetBR() const { return ItemOptions & rvioBR; }
    void SetBR(bool value);
    bool GetPageBreakBefore() const { return ItemOptions & rvioPageBreakBefore; }
    void SetPageBreakBefore(bool value);
    bool IsParaStart() const { return !(ItemOptions & (rvioSameAsPrev | rvioBR)); }
    bool IsUnicode() const { return ItemOptions & rvioUnicode; }
    int GetActualStyleNo(const TRVStyle* rvStyle) const;
    void ReadRVFExtraProperty(std::string_view line);
    bool IsText() const { return StyleNo >= 0; }

    // Misspelling marks.
    void AddMisspelling(int start, int length);
    void ClearMisspellings();
    void ClearWordPainters(int offset);
    bool UpdateMisspellingsOnInsert(int offset, const std::string& text, char16_t ch, TCustomRVData* rvData);
    bool UpdateMisspellingsOnDelete(int offset, int count);
    bool GetMisspellingAt(int offset, int& start, int& length) const;
    bool IsMisspelledAt(int offset) const;
    bool RemoveMisspellingsOfWord(const std::string& text, const std::string& word);

protected:
    // The header line "%d %d %s %d %d %s %s" of a non-text record.
    void WriteRVFHeader(TStream& stream, TCustomRVData& rvData, int lineCount, int paraNo, bool forceSameAsPrev,
        int readMode) const;
    // The option byte as written: four bits, normalised for a forced continuation.
    TRVItemOptions RVFItemOptions(bool forceSameAsPrev) const;
    void DropEmptyPainters();
};

// The base of every kind that is not text.
class TRVNonTextItemInfo : public TCustomRVItemInfo {
public:
    using TCustomRVItemInfo::TCustomRVItemInfo;
    bool Unremovable = false;

    virtual int GetHeight(const TRVStyle*) { return 0; }
    virtual int GetWidth(const TRVStyle*) { return 0; }
    virtual int GetDescent() { return 0; }
    virtual void MoveToPosition(int, int, bool) { }

    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& stream) const override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    bool SetExtraIntProperty(int prop, int value) override;
    bool GetExtraIntProperty(int prop, int& value) const override;
};

// The base of kinds that take a whole line (horizontal line, table).
class TRVFullLineItemInfo : public TRVNonTextItemInfo {
public:
    using TRVNonTextItemInfo::TRVNonTextItemInfo;
    bool GetBoolValue(int prop) const override;
};

// A run of text; its style number is its text style (MaxInt: the paragraph's default).
class TRVTextItemInfo : public TCustomRVItemInfo {
public:
    using TCustomRVItemInfo::TCustomRVItemInfo;
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVTextItemInfo"; }
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    void Execute(TCustomRVData* rvData) override;
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data) override;
    void UpdateStyles(TRVDeleteUnusedStylesData& data) override;
    bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData) override;
    // The text record: "%s %d %s %d %d %s%s" and one data line of stored text.
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
};

// The class every text item is created through.
using TRVTextItemFactory = std::function<std::unique_ptr<TCustomRVItemInfo>(TCustomRVData*)>;
extern TRVTextItemFactory TextItemClass;

enum TRVBreakStyle { rvbrsLine, rvbrsRectangle, rvbrs3D, rvbrsDotted, rvbrsDashed };

// A horizontal line across the document.
class TRVBreakItemInfo : public TRVFullLineItemInfo {
public:
    explicit TRVBreakItemInfo(TCustomRVData* rvData);
    TRVBreakItemInfo(TCustomRVData* rvData, int lineWidth, TRVBreakStyle style, qv::TColor color);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVBreakItemInfo"; }

    std::uint8_t LineWidth = 0;
    TRVBreakStyle Style = rvbrsLine;
    qv::TColor Color = 0;

    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    void PaintFullWidth(int left, int right, int top, qv::Canvas& canvas, TRVItemDrawStates state,
        const TRVStyle& rvStyle, const qv::TRect& clipRect, int extraX, int extraY) override;
    void Print(qv::Canvas& canvas, int x, int y, int x2, bool preview, bool correction,
        const TRVScreenAndDevice& sad, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part,
        TRVColorMode colorMode) override;
    std::string AsText(int lineWidth, TCustomRVData* rvData, const std::string& text, bool unicode,
        bool textOnly) override;
    std::string GetRVFHeaderTail(TCustomRVData* rvData) const override;
    bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
    void FillRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, TCustomRVData& rvData) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    void AssignProperties(const TCustomRVItemInfo& source) override;

private:
    void DrawLine(qv::Canvas& canvas, int left, int right, int centre, int thickness, qv::TColor color,
        qv::TColor shadow, qv::TColor light, int frames, int onePixel);
};

// The common base of the kinds that occupy a rectangle inside a line.
class TRVRectItemInfo : public TRVNonTextItemInfo {
public:
    explicit TRVRectItemInfo(TCustomRVData* rvData);
    int MinHeightOnPage = 0;
    TRVVAlign VAlign = rvvaBaseline;
    int VShift = 0;
    bool VShiftAbs = false;
    int Spacing = 1;

    int GetBorderWidth() const override { return Spacing; }
    int GetBorderHeight() const override { return Spacing; }
    std::string GetRVFHeaderTail(TCustomRVData* rvData) const override;
    bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData) override;
    bool SetExtraIntProperty(int prop, int value) override;
    bool GetExtraIntProperty(int prop, int& value) const override;
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& stream) const override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    // "vertical-align : %d" for a shifted baseline picture, else empty.
    std::string GetCSSVerticalAlign(const TRVStyle* rvStyle);
};

// A blank stretch up to the next tab stop, in a text style, with an optional leader.
class TRVTabItemInfo : public TRVRectItemInfo {
public:
    explicit TRVTabItemInfo(TCustomRVData* rvData);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVTabItemInfo"; }

    int TextStyleNo = 0;
    std::string Leader;

    int GetActualTextStyleNo(const TRVStyle* rvStyle) const;
    int GetAssociatedTextStyleNo() const override { return TextStyleNo; }
    void SetAssociatedTextStyleNo(int value) override { TextStyleNo = value; }
    bool GetBoolValue(int prop) const override;
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
        qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1,
        bool itemFlag2) override;
    void Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
        TRVDrawLineInfo& drawItem) override;
    void Print(qv::Canvas& canvas, int x, int y, int x2, bool preview, bool correction,
        const TRVScreenAndDevice& sad, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part,
        TRVColorMode colorMode) override;
    std::string AsText(int lineWidth, TCustomRVData* rvData, const std::string& text, bool unicode,
        bool textOnly) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
    std::string GetRVFHeaderTail(TCustomRVData* rvData) const override;
    bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data) override;
    void UpdateStyles(TRVDeleteUnusedStylesData& data) override;
    void ApplyStyleConversion(TCustomRVData* rvData, int itemNo, int userData) override;
    void AssignProperties(const TCustomRVItemInfo& source) override;

private:
    void DrawTab(qv::Canvas& canvas, int x, int y, const TRVDrawLineInfo& drawItem, TRVItemDrawStates state,
        const TRVStyle& rvStyle, TRVColorMode colorMode, bool printing);
};

// An embedded window control, owned by the item.
class TRVControlItemInfo : public TRVRectItemInfo {
public:
    explicit TRVControlItemInfo(TCustomRVData* rvData);
    TRVControlItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVControl> control, TRVVAlign vAlign);
    ~TRVControlItemInfo() override;
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    // How many control items exist; 0 means that no document has a control to place.
    static int LiveCount();
    const char* ClassName() const override { return "TRVControlItemInfo"; }

    std::unique_ptr<TRVControl> Control;
    bool Resizable = false;
    bool Visible = true;
    int PercentWidth = 0;

    int GetImageWidth(const TRVStyle* rvStyle) override;
    int GetImageHeight(const TRVStyle* rvStyle) override;
    int GetWidth(const TRVStyle* rvStyle) override;
    int GetHeight(const TRVStyle* rvStyle) override;
    int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData) override;
    bool GetBoolValue(int prop) const override;
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    bool OwnsControl(const TRVControl* control) const override { return control && control == Control.get(); }
    void Focusing() override;
    void MoveToPosition(int left, int top, bool adjustByViewer) override;
    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
        qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1,
        bool itemFlag2) override;
    void Inserting(TCustomRVData* rvData, std::string& text, bool safe) override;
    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override;
    void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
    std::string AsText(int lineWidth, TCustomRVData* rvData, const std::string& text, bool unicode,
        bool textOnly) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    bool SetExtraIntProperty(int prop, int value) override;
    bool GetExtraIntProperty(int prop, int& value) const override;
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& stream) const override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    std::unique_ptr<TRVDrawLineInfo> CreatePrintingDrawItem(TCustomRVData* rvData,
        const TRVScreenAndDevice& sad) override;
    void Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
        TRVDrawLineInfo& drawItem) override;
    bool PrintToBitmap(qv::Bitmap& bitmap, bool preview, TCustomRVData& rvData, TRVDrawLineInfo& drawItem,
        int part, TRVColorMode colorMode) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;

private:
    void AdoptControl(TCustomRVData* rvData);
};

class TRVGraphicItemInfo;

class TRVAnimatorList;

// The animation driver of an animated picture; the animation layer derives the real ones and
// implements this base (RVAnimate). Owned by its picture item; a list of the root document refers
// to it while the document is shown.
class TRVAnimator {
public:
    TRVAnimator() = default;
    TRVAnimator(TCustomRVData* rvData, TRVGraphicItemInfo* item);
    // Leaves its list first.
    virtual ~TRVAnimator();
    TRVAnimator(const TRVAnimator&) = delete;
    TRVAnimator& operator=(const TRVAnimator&) = delete;

    // The list holding the animator; nullptr when in none.
    TRVAnimatorList* List = nullptr;
    int FrameIndex = 0;
    TRVGraphicItemInfo* Item = nullptr;
    // Milliseconds left until the next frame.
    int Interval = 0;
    TCustomRVData* RVData = nullptr;

    virtual int GetFrameCount() { return 1; }
    // The item is off screen at a frame change, or the selection changed.
    virtual void Refresh() { }
    virtual void Reset();
    virtual void ChangeFrame();
    // Draws the current frame at (x, y).
    virtual void Draw(int x, int y, qv::Canvas& canvas) = 0;
    // The size of the picture exported for the animation: the item's image size.
    virtual void GetExportImageSize(int& width, int& height);
    virtual void DrawForExport(qv::Canvas& canvas);
    // The animation has a frame of its own to export (the writers then write no scaling).
    virtual bool HasExportFrame() const { return false; }
    // Points the animator at another picture item (and document; nullptr keeps the current one).
    virtual void Rebind(TCustomRVData* rvData, TRVGraphicItemInfo* item);
    // True for drivers that draw frames of their own (a bitmap strip).
    virtual bool OwnsFrames() const { return false; }
    // The next frame, back to 0 after the last (and 0 when there are none).
    void NextFrame();

private:
    friend class TRVAnimatorList;
    TRVAnimator* m_prev = nullptr;
    TRVAnimator* m_next = nullptr;
};

// A picture inline in a paragraph; owns the picture.
class TRVGraphicItemInfo : public TRVRectItemInfo {
public:
    explicit TRVGraphicItemInfo(TCustomRVData* rvData);
    TRVGraphicItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVGraphic> graphic, TRVVAlign vAlign);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVGraphicItemInfo"; }

    std::unique_ptr<TRVGraphic> Image;
    std::unique_ptr<TRVGraphic> PaletteCopy;
    std::unique_ptr<TRVAnimator> Animator;
    int ImageWidth = 0;
    int ImageHeight = 0;
    int Interval = 0;
    bool Resizable = true;
    bool NoHTMLImageSize = false;
    std::string Alt;
    std::string ImageFileName;

    const TRVGraphic* AsImage() const override { return Image.get(); }
    int GetImageWidth(const TRVStyle* rvStyle) override;
    int GetImageHeight(const TRVStyle* rvStyle) override;
    int GetWidth(const TRVStyle* rvStyle) override;
    int GetHeight(const TRVStyle* rvStyle) override;
    int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData) override;
    bool GetBoolValue(int prop) const override;
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    bool SetExtraIntProperty(int prop, int value) override;
    bool GetExtraIntProperty(int prop, int& value) const override;
    bool SetExtraStrProperty(int prop, const std::string& value) override;
    bool GetExtraStrProperty(int prop, std::string& value) const override;
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& stream) const override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override;
    void TransferAnimator(TCustomRVItemInfo& source, TCustomRVData* rvData) override;
    void UpdateAnimator(TCustomRVData* rvData) override;
    // Installed by the animation layer: creates, keeps or replaces an item's animator.
    static std::function<void(TRVGraphicItemInfo&, TCustomRVData&, std::unique_ptr<TRVAnimator>&)> AnimationHook;
    void Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
        TRVDrawLineInfo& drawItem) override;
    bool PrintToBitmap(qv::Bitmap& bitmap, bool preview, TCustomRVData& rvData, TRVDrawLineInfo& drawItem,
        int part, TRVColorMode colorMode) override;
    void Print(qv::Canvas& canvas, int x, int y, int x2, bool preview, bool correction,
        const TRVScreenAndDevice& sad, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part,
        TRVColorMode colorMode) override;
    std::unique_ptr<TRVDrawLineInfo> CreatePrintingDrawItem(TCustomRVData* rvData,
        const TRVScreenAndDevice& sad) override;
    // The size in screen pixels at which the picture prints in its printing piece: its own, or,
    // when printing laid the piece out narrower (a picture wider than the text area), the
    // piece's width without the spacing, the height in proportion; at least 1 by 1.
    qv::TSize PrintedImageSize(const TRVDrawLineInfo& piece, const TRVScreenAndDevice& sad);
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
};

// A picture that is a hyperlink.
class TRVHotGraphicItemInfo : public TRVGraphicItemInfo {
public:
    explicit TRVHotGraphicItemInfo(TCustomRVData* rvData);
    TRVHotGraphicItemInfo(TCustomRVData* rvData, std::unique_ptr<TRVGraphic> graphic, TRVVAlign vAlign);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVHotGraphicItemInfo"; }
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    // Fires the picture's jump in a formatted document.
    void Execute(TCustomRVData* rvData) override;
};

// The RTF picture writer: "{\pict...}" for a picture; nothing for none. With an animator, the
// animation's first frame is written in place of the picture.
void RVSaveImageToRTF(TStream& stream, double twipsPerPixel, const TRVGraphic* image, int imageWidth,
    int imageHeight, TRVRTFOptions options, TRVAnimator* animator = nullptr);
// The RTF form of one picture of an image list: an old-style metafile with the picture drawn in
// it, or the picture's bitmap under rvrtfSaveBitmapDefault; nothing without a list or for a bad
// index.
void RVSaveImageListImageToRTF(TStream& stream, const TCustomImageList* imageList, int imageIndex,
    TRVRTFOptions options);
// Writes a picture for HTML once per export (a list picture when graphic is null) and returns its
// HTML location; empty when nothing could be written.
std::string SaveHTMLBulletImage(TCustomRVData& rvData, const TCustomImageList* imageList, int imageIndex,
    const TRVGraphic* graphic, const TRVHTMLSaveContext& context);
// " border=0 " or " ", then "width=%d height=%d " when sizes are asked for.
std::string GetHTMLImageBorderAndSize(int width, int height, TRVSaveOptions saveOptions, bool noSize);

// One picture of an image list; the list is the application's.
class TRVBulletItemInfo : public TRVRectItemInfo {
public:
    explicit TRVBulletItemInfo(TCustomRVData* rvData);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVBulletItemInfo"; }

    TRVImageListRef ImageList; // cleared when the list is destroyed
    int ImageIndex = 0;
    bool NoHTMLImageSize = false;
    std::string Alt;

    virtual int GetImageIndex(bool hot) const { (void)hot; return ImageIndex; }
    int GetImageWidth(const TRVStyle* rvStyle) override;
    int GetImageHeight(const TRVStyle* rvStyle) override;
    int GetWidth(const TRVStyle* rvStyle) override;
    int GetHeight(const TRVStyle* rvStyle) override;
    int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData) override;
    bool GetBoolValue(int prop) const override;
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    bool SetExtraIntProperty(int prop, int value) override;
    bool GetExtraIntProperty(int prop, int& value) const override;
    bool SetExtraStrProperty(int prop, const std::string& value) override;
    bool GetExtraStrProperty(int prop, std::string& value) const override;
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& stream) const override;
    std::string GetRVFHeaderTail(TCustomRVData* rvData) const override;
    bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData) override;
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    void Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
        TRVDrawLineInfo& drawItem) override;
    bool PrintToBitmap(qv::Bitmap& bitmap, bool preview, TCustomRVData& rvData, TRVDrawLineInfo& drawItem,
        int part, TRVColorMode colorMode) override;
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;

protected:
    // Checks an image index read from RVF against the list; false fails the record.
    bool CheckReadImageIndex(TCustomRVData* rvData, int& index) const;
};

// A bullet that is a hyperlink and may show another picture under the mouse.
class TRVHotspotItemInfo : public TRVBulletItemInfo {
public:
    explicit TRVHotspotItemInfo(TCustomRVData* rvData);
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVHotspotItemInfo"; }

    int HotImageIndex = 0;

    int GetImageIndex(bool hot) const override { return hot ? HotImageIndex : ImageIndex; }
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    void Execute(TCustomRVData* rvData) override;
    void AssignProperties(const TCustomRVItemInfo& source) override;
    std::string GetRVFHeaderTail(TCustomRVData* rvData) const override;
    bool ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData) override;
};

// ---------------------------------------------------------------------------------------------
// The item-kind registry and factory

// Registers the label, sequence, footnote, endnote and note-reference kinds; the factory does it
// on first use, so the kinds are there whatever the link order.
void RegisterCoreItemKinds();

using TRVItemKindFactory = std::unique_ptr<TCustomRVItemInfo> (*)(TCustomRVData*);

// Registers a kind below -9. Raises EZozaRizaError "Can't register ZozaRiza item type - this
// StyleNo is already registered" for -9 or above, or for a number registered with another class.
void RegisterItemKind(int styleNo, TRVItemKindFactory factory);
// A new item of the kind with StyleNo set; nullptr for a number neither built in nor registered.
std::unique_ptr<TCustomRVItemInfo> CreateItemOfKind(int styleNo, TCustomRVData* rvData);
// A new item of the source's class with its properties (and checkpoint when asked) and tag.
std::unique_ptr<TCustomRVItemInfo> CloneItem(const TCustomRVItemInfo& source, TCustomRVData* rvData,
    bool copyCheckpoint);

template <class T>
std::unique_ptr<TCustomRVItemInfo> MakeItemOfClass(TCustomRVData* rvData)
{
    return std::make_unique<T>(rvData);
}
