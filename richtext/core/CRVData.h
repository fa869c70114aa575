// The item list of one rich-text document: items with their stored text, paragraphs and lines,
// checkpoints, the owner chain to the root document, merging, unused-style removal, position
// comparison and the numbering lists of sequences and list markers.
#pragma once

#include "richtext/core/RVItem.h"
#include "richtext/core/RVItemEntries.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRVSeqList;
class TRVMarkerList;
class TRVMarkerItemInfo;
class TRVSeqItemInfo;
class TRVBackground;
class TRVLayoutInfo;
class TRVDocParameters;
class TRVRTFReaderProperties;
namespace qv {
class Bitmap;
class TStringList;
}

// Document state flags (40 bits). The core sets the clearing, moving and aborted-paragraph
// members; the formatting, editing and table layers use the others.
using TRVStateFlags = std::uint64_t;
constexpr TRVStateFlags rvstSelectingByMouse = 1ull << 0;
constexpr TRVStateFlags rvstSelectingLines = 1ull << 1;
constexpr TRVStateFlags rvstHoverShown = 1ull << 2;
// Set while a document is formatted; Format does nothing then.
constexpr TRVStateFlags rvstFormattingInProgress = 1ull << 3;
constexpr TRVStateFlags rvstPartialFormatting = 1ull << 4;
constexpr TRVStateFlags rvstWordSelectedByDblClick = 1ull << 5;
constexpr TRVStateFlags rvstApplyingPalette = 1ull << 6;
constexpr TRVStateFlags rvstCompletelySelected = 1ull << 7;
constexpr TRVStateFlags rvstClearing = 1ull << 8;
constexpr TRVStateFlags rvstControlsNotPlaced = 1ull << 9;
constexpr TRVStateFlags rvstSubRVDataReleased = 1ull << 10;
constexpr TRVStateFlags rvstFocusByMouse = 1ull << 12;
constexpr TRVStateFlags rvstDeselecting = 1ull << 13;
constexpr TRVStateFlags rvstReleasingSubRVData = 1ull << 14;
constexpr TRVStateFlags rvstScrollingSuppressed = 1ull << 15;
constexpr TRVStateFlags rvstActivatingCellEditor = 1ull << 19;
// The document part starts (ends) inside a paragraph.
constexpr TRVStateFlags rvstFirstParaContinued = 1ull << 22;
constexpr TRVStateFlags rvstLastParaContinues = 1ull << 23;
constexpr TRVStateFlags rvstStyleReformat = 1ull << 24;
constexpr TRVStateFlags rvstTextInsertion = 1ull << 25;
constexpr TRVStateFlags rvstDragStarting = 1ull << 26;
constexpr TRVStateFlags rvstDragMovePending = 1ull << 27;
constexpr TRVStateFlags rvstPointerNotMoved = 1ull << 28;
constexpr TRVStateFlags rvstTyping = 1ull << 29;
// Items are being moved from this document to another one.
constexpr TRVStateFlags rvstItemsMovedOut = 1ull << 31;
constexpr TRVStateFlags rvstLoadingControl = 1ull << 32;

// Formatting flags of a document (16 bits, kept by the formatting layer).
using TRVFlags = std::uint16_t;
// Hyperlink areas are recorded and hyperlinks react to the mouse.
constexpr TRVFlags rvflUseJumps = 1 << 0;
// A blank at a line wrap is not placed.
constexpr TRVFlags rvflTrim = 1 << 1;
// Embedded controls are not moved after formatting.
constexpr TRVFlags rvflNoControlPlacement = 1 << 2;
// Text lines get the font's external leading above them.
constexpr TRVFlags rvflUseExternalLeading = 1 << 3;
constexpr TRVFlags rvflAllowNegativeCoords = 1 << 4;
// Items make their own drawing pieces (printing pieces that split over pages).
constexpr TRVFlags rvflItemDrawItems = 1 << 5;
constexpr TRVFlags rvflPrinting = 1 << 6;
// The document of an editor control: a mouse selection never activates a sub-document.
constexpr TRVFlags rvflEditorDocument = 1 << 7;
constexpr TRVFlags rvflSaveStyles = 1 << 8;
constexpr TRVFlags rvflCanUseCustomPPI = 1 << 10;

enum TRVFReaderStyleMode { rvf_sIgnore, rvf_sInsertMap, rvf_sInsertMerge };

// The places of a page where the control may add HTML of its own while it is exported.
enum TRVHTMLSaveArea { rv_thms_Head, rv_thms_BodyAttribute, rv_thms_Body, rv_thms_End };
// The places where the control may add RTF of its own.
enum TRVRTFSaveArea { rv_rtfs_TextStyle, rv_rtfs_ParaStyle, rv_rtfs_CellProps, rv_rtfs_RowProps, rv_rtfs_Doc };

// The working record of one unused-style removal: per collection, 1 for a used style and 0 for
// an unused one; after ConvertToShifts a used style's entry is 1 + the unused styles before it.
class TRVDeleteUnusedStylesData {
public:
    TRVDeleteUnusedStylesData(bool cleanText, bool cleanPara, bool cleanList)
        : CleanTextStyles(cleanText)
        , CleanParaStyles(cleanPara)
        , CleanListStyles(cleanList)
    {
    }
    bool Prepared = false;
    bool Shifted = false;
    TRVIntegerList TextStyleMarks;
    TRVIntegerList ParaStyleMarks;
    TRVIntegerList ListStyleMarks;
    bool CleanTextStyles;
    bool CleanParaStyles;
    bool CleanListStyles;

    void Init(TRVStyle& rvStyle);
    void ConvertToShifts(TRVStyle& rvStyle);
    // Marks a style as used; ignored outside the list.
    static void Mark(TRVIntegerList& marks, int index);
    // A style number after the removal: v + 1 - entry(v); -1 when v is beyond the list.
    static int Renumbered(const TRVIntegerList& marks, int value);
};

// The style-number maps of one RVF read (text, paragraph, list; none: numbers used as they
// are), shared by a document and the nested documents read with it. The root document keeps
// them while reads are in progress.
struct TRVFStyleMaps {
    std::unique_ptr<TRVIntegerList> TextMap;
    std::unique_ptr<TRVIntegerList> ParaMap;
    std::unique_ptr<TRVIntegerList> ListMap;
    // Reads in progress that share these maps, and whether the outermost one replaces the
    // style sheet's styles.
    int Readers = 0;
    bool AllowReplaceStyles = false;
};

// The scopes an RVF or text writer saves.
constexpr int rvfssWholeDocument = 0;
constexpr int rvfssSelection = 1;
constexpr int rvfssPage = 2;

// The item list; owned by one document, possibly seen by others that share it.
class TRVItemList {
public:
    TRVItemEntries Entries;
    int Count() const { return static_cast<int>(Entries.size()); }
};

using TRVEnumItemsProc = std::function<void(TCustomRVData& rvData, int itemNo, int& userData1,
    std::intptr_t userData2, bool& cont)>;

// A number that every change of any document's items (entries, stored texts, options made
// through the editing primitives) raises. Caches built from a document's items keep the number
// they were built at and are stale once it moved on.
std::uint64_t RVItemsGeneration();

// Something a layer above keeps for one document (the editor's linear positions); freed with the
// document.
class TRVDataCache {
public:
    virtual ~TRVDataCache() = default;
};

// One document: the main document, a table cell, a note's text. Owns its items (unless it shares
// another document's list), their checkpoints and the pending checkpoint; a root document owns
// the numbering lists of itself and its nested documents.
class TCustomRVData {
public:
    explicit TCustomRVData(bool shareItems = false);
    virtual ~TCustomRVData();
    TCustomRVData(const TCustomRVData&) = delete;
    TCustomRVData& operator=(const TCustomRVData&) = delete;

    int FirstJumpNo = 0;
    bool NewParagraphsAllowed = true;
    TRVCPInfo* FirstCheckpoint = nullptr;
    TRVCPInfo* LastCheckpoint = nullptr;
    std::unique_ptr<TRVCPInfo> PendingCheckpoint;
    TRVStateFlags StateFlags = 0;
    int ContinuedListNo = -1;
    int ContinuedListLevel = -1;
    int CheckpointCount = 0;

    // --- virtual operations: the owner chain and the root's settings ---
    virtual bool GetWordWrap();
    virtual TRVOptions GetOptions();
    virtual void SetOptions(TRVOptions value);
    virtual TRVFOptions GetRVFOptions();
    virtual void SetRVFOptions(TRVFOptions value);
    virtual TRVRTFOptions GetRTFOptions();
    virtual void SetRTFOptions(TRVRTFOptions value);
    virtual TRVFWarnings GetRVFLoadWarnings();
    virtual void SetRVFLoadWarnings(TRVFWarnings value);
    virtual TRVFReaderStyleMode GetRVFTextStylesReadMode();
    virtual TRVFReaderStyleMode GetRVFParaStylesReadMode();
    virtual void FreeItem(std::unique_ptr<TCustomRVItemInfo> item, bool clearing);
    virtual TRVFlags GetFlags() = 0;
    virtual void SetFlags(TRVFlags value) = 0;
    virtual int GetMaxLength();
    virtual TCustomRVData* GetRVData() { return this; }
    virtual TCustomRVData* GetSourceRVData() { return this; }
    virtual TRVStyle* GetRVStyle();
    virtual TCustomRVData* GetParentData() { return nullptr; }
    virtual TCustomRVData* GetRootData() { return this; }
    virtual TCustomRVData* GetAbsoluteParentData() { return nullptr; }
    virtual TCustomRVData* GetAbsoluteRootData() { return this; }
    virtual void* GetRVPalette();
    virtual void* GetRVLogPalette();
    virtual TRVPaletteAction GetDoInPaletteMode();
    virtual TRVBiDiMode GetBiDiMode();
    virtual bool SaveItemToFile(const std::string& path, TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
        bool unicode, std::string& text);
    // The picture files of an HTML export (richtext/io): asks SaveImage2 and, when it leaves
    // the default on, writes the file (SavePictureFile). pictureType 1 is JPEG, anything else a
    // bitmap. Returns the location to put into the page; raises when the file cannot be written.
    virtual std::string SavePicture(int pictureType, const std::string& imagesPrefix, const TRVGraphic& graphic,
        qv::TColor backColor, bool overwrite, int& imgSaveNo, const std::string& path);
    std::string SavePictureFile(int pictureType, const std::string& imagesPrefix, const TRVGraphic& graphic,
        qv::TColor backColor, bool overwrite, int& imgSaveNo, const std::string& path);
    // The next free picture file name: the base (imagesPrefix when it is a full path, else
    // path + imagesPrefix), the counter advanced first, then the extension; a name whose file
    // exists is skipped unless overwrite is on and the file is writable.
    virtual std::string GetNextFileName(const std::string& imagesPrefix, const std::string& path, bool overwrite,
        int& imgSaveNo, const std::string& extension);
    // The export hooks of the control; each asks the absolute root, whose answer here is empty
    // (the default left on for SaveImage2). WriteHyperlink gives the root's extra code (the
    // item's hint as a title attribute or a field switch) and the item's jump target.
    virtual void WriteHyperlink(int id, TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
        std::string& target, std::string& extras);
    virtual void SaveHTMLExtra(TRVHTMLSaveArea area, bool css, std::string& htmlCode);
    virtual void DoSaveParaToHTML(TCustomRVData* rvData, int itemNo, bool css, bool opening, std::string& htmlCode);
    // style: the text or paragraph style being written (none for the document, rows and cells);
    // item: the table whose row or cell is written.
    virtual void SaveRTFExtra(TRVRTFSaveArea area, const TCustomRVInfo* style, const TCustomRVItemInfo* item,
        int index1, int index2, bool inStyleSheet, std::string& rtfCode);
    virtual void SaveImage2(const TRVGraphic& graphic, TRVSaveFormat format, const std::string& path,
        const std::string& imagesPrefix, int& imgSaveNo, std::string& location, bool& doDefault);
    virtual void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, std::string& text,
        TCustomRVData* rvData);
    virtual bool SaveComponentToFile(const std::string& path, TRVControl* control, TRVSaveFormat format,
        std::string& text);
    virtual qv::TColor GetColor() { return qv::clNone; }

    // --- dynamic operations ---
    bool ShareItems() const { return m_shareItems; }
    virtual bool IsMainDocument() const { return false; }
    virtual std::string GetDelimiters();
    // The whole document in this class.
    virtual void GetSelectionBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs);
    // The range a writer saves for a scope (rvfss...): here the whole document for every scope
    // (item 0 at its offset before to the last item at its offset after; end item -1 for an
    // empty document) and no objects. selectedItem is an item whose inner selection is meant
    // (selected table cells); firstPart and lastPart are the parts of the first and last items
    // that lie on a printed page.
    virtual void GetSelectionBounds(int scope, int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
        TCustomRVItemInfo*& selectedItem, TRVMultiDrawItemPart*& firstPart, TRVMultiDrawItemPart*& lastPart);
    // The root document's RVF style maps.
    virtual TRVFStyleMaps* GetRVFStyleMaps();
    // Releases the maps when the read that ends is the outermost one (nested false).
    virtual void FreeRVFStyleMaps(bool nested);
    // The control's document property strings; nullptr here.
    virtual qv::TStringList* GetDocProperties() { return nullptr; }
    // The root's page parameters; nullptr here.
    virtual TRVDocParameters* GetDocParameters(bool allowCreate);
    // The page an RTF file of the document names: the root's page parameters here; nullptr for
    // the RTF writer's default page.
    virtual const TRVDocParameters* GetRTFPage();
    virtual bool SupportsPageBreaks() { return true; }
    virtual void AfterDeleteStyles(TRVDeleteUnusedStylesData&) { }
    virtual void* GetParentControl();
    // Where this document sits in its parent: the holding item's index and the stored position
    // inside it (-1 and nullptr for a top document).
    virtual void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location);
    virtual std::string GetNoteText();
    virtual bool IsProgressAssigned();
    virtual void GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint);
    virtual std::unique_ptr<TRVGraphic> RVFPictureNeeded(const std::string& name, const TRVTag& tag);
    virtual std::unique_ptr<TRVControl> RVFControlNeeded(const std::string& name, const TRVTag& tag);
    virtual TCustomImageList* RVFImageListNeeded(int imageListTag);
    virtual void ItemControlAction(TRVControlAction action, TCustomRVItemInfo* item, int itemNo);
    virtual void ControlAction(TRVControlAction, int, TCustomRVItemInfo*) { }
    // The document's image-saving event: a location, and whether the default is skipped.
    virtual bool HTMLSaveImage(TCustomRVData* rvData, int itemNo, const std::string& path, qv::TColor backColor,
        std::string& location);
    virtual bool InsertRVFItem(int& index, std::string& text, std::unique_ptr<TCustomRVItemInfo>& item);
    virtual void MarkStylesInUse(TRVDeleteUnusedStylesData& data);
    virtual void DoAddStyle(TCustomRVInfo&) { }
    // The numbering lists of the absolute root (a sub-document keeps its own).
    virtual TRVSeqList* GetSeqList(bool allowCreate);
    virtual TRVMarkerList* GetMarkers(bool allowCreate);
    virtual TRVMarkerList* GetPrevMarkers() { return nullptr; }
    virtual void DestroySeqList();
    virtual void DestroyMarkers();
    virtual TCustomRVData* Edit() { return this; }
    // The target of a hyperlink item (the viewer's documents answer); empty here.
    virtual std::string GetJumpTarget(const TCustomRVItemInfo*) { return {}; }
    // The sub-document being edited in place and its item; none here.
    virtual TCustomRVData* GetActiveSubRVData() { return nullptr; }
    virtual TCustomRVItemInfo* GetActiveSubRVDataItem() { return nullptr; }
    // The root's progress event.
    virtual void DoProgress(int operation, int stage, int percent);
    // The document as RVF preceded by its 32-bit length (a table cell writes one page of its
    // printable form); false when writing failed.
    virtual bool SaveSubDocRVFToStream(TStream& stream);
    virtual void Clear();
    virtual void DeleteItems(int index, int count);
    // The formatted document's jump (hyperlink) event; nothing in this class.
    virtual void FireJump(int) { }
    virtual bool IsFormatted() const { return false; }
    virtual void ShowItemHint(const std::string&) { }
    virtual void SetDocumentCursor(TCursor) { }
    virtual bool AnimationAllowed() { return false; }
    // The printable text of a footnote (printing layer): the footnote it prints and its number on
    // the page; false for every other document.
    virtual bool GetPrintedFootnote(TRVSeqItemInfo*& note, int& numberOnPage)
    {
        note = nullptr;
        numberOnPage = 0;
        return false;
    }
    // The editor's style conversion of an item's associated text style; nothing in this class.
    virtual void ConvertAssociatedTextStyle(int&, int, int, int) { }
    // The picture of a control being printed, as the print component's event gives it; nullptr
    // (the control item then draws its own picture of the control) when there is none. The base
    // asks the absolute root, whose base answer is nullptr.
    virtual std::unique_ptr<qv::Bitmap> PrintedControlImage(TRVControl& control);

    // --- RVF files and streams (richtext/io) ---
    // Each returns false when any exception occurred; what was written or read before stays.
    bool SaveRVFToFile(const std::string& fileName, bool selectionOnly, qv::TColor color,
        TRVBackground* background = nullptr, TRVLayoutInfo* layout = nullptr);
    bool SaveRVFToStream(TStream& stream, bool selectionOnly, qv::TColor color, TRVBackground* background = nullptr,
        TRVLayoutInfo* layout = nullptr);
    // The writer for a scope (rvfss...); an empty document writes nothing and succeeds.
    bool WriteRVF(TStream& stream, int scope, qv::TColor color, TRVBackground* background, TRVLayoutInfo* layout);
    // Clear, then read the rest of the stream replacing the style sheet's styles.
    bool LoadRVFFromFile(const std::string& fileName, qv::TColor& color, TRVBackground* background = nullptr,
        TRVLayoutInfo* layout = nullptr);
    bool LoadRVFFromStream(TStream& stream, qv::TColor& color, TRVBackground* background = nullptr,
        TRVLayoutInfo* layout = nullptr);
    // Reads the rest of the stream into the document at index (advanced past the items read).
    bool InsertRVFFromStream(TStream& stream, int& index, qv::TColor& color, TRVBackground* background,
        TRVLayoutInfo* layout, bool allowReplaceStyles);
    // The same without colour, background or layout; style tables are merged, or replace the
    // styles when a read that encloses this one replaces them.
    bool InsertRVFFromStream(TStream& stream, int& index);
    // The reader: editMode refuses protected text and lets InsertRVFItem refuse items;
    // forceFirstPara puts the first item into paragraph firstParaNo (-1: the previous one).
    bool ReadRVF(TStream& stream, int& index, int firstParaNo, bool allowReplaceStyles, bool forceFirstPara,
        bool editMode, qv::TColor& color, TRVBackground* background, TRVLayoutInfo* layout, int& nonFirstItemsAdded,
        bool& exceptionRaised);
    // A nested document: its 32-bit length, then that many bytes of RVF read into it (cleared
    // first; a layout record in it is applied). False when the length exceeds the stream or the
    // RVF could not be read (the items read stay; the stream is after the nested document when
    // its length was sound).
    bool LoadSubDocRVFFromStream(TStream& stream);
    // Takes the cut-paragraph part of a loaded layout record.
    void ApplyLayoutInfo(const TRVLayoutInfo& layout);
    // Set while a nested document is read: its items' AfterLoading is not called.
    bool LoadingSubDocRVF = false;
    // The markers an RVF read put into GetPrevMarkers' list (the list refers to them).
    std::vector<std::unique_ptr<TRVMarkerItemInfo>> LoadedPrevMarkers;

    // --- plain text (richtext/io) ---
    bool LoadTextFromFile(const std::string& fileName, int styleNo, int paraNo, bool asSingleParagraph);
    bool LoadUnicodeTextFromFile(const std::string& fileName, int styleNo, int paraNo, bool asSingleParagraph);
    // True at once at the end of the stream; zero bytes become "?".
    bool LoadTextFromStream(TStream& stream, int styleNo, int paraNo, bool asSingleParagraph);
    // An odd byte count fails ("Can't perform Unicode operation").
    bool LoadUnicodeTextFromStream(TStream& stream, int styleNo, int paraNo, bool asSingleParagraph);
    // 8-bit text as paragraphs, line breaks, page breaks and tab items; false when an exception
    // occurred (the items added before stay).
    bool AddTextLines(const std::string& text, int styleNo, const TRVTag& tag, bool convertCodePage,
        bool asSingleParagraph, int paraNo, int firstParaNo);
    // UTF-16 text given as bytes; raises "Can't perform Unicode operation" for an odd length.
    void AddUnicodeTextLines(const std::string& rawUnicode, int styleNo, bool asSingleParagraph, int paraNo,
        int firstParaNo);
    // Tabs as SpacesInTab blanks, in the form of text style styleNo (isUnicode without a style
    // sheet, which also means 8 blanks).
    std::string ReplaceTabsWithSpaces(const std::string& text, int styleNo, bool isUnicode);
    bool SaveTextToStream(const std::string& path, TStream& stream, int lineWidth, bool selectionOnly, bool textOnly,
        bool unicode, bool writeByteOrderMark);
    bool SaveTextToFile(const std::string& fileName, int lineWidth, bool unicode);
    // --- RTF (richtext/io) ---
    // The RTF writer. A complete call (no tables given) writes the RTF group with its header and
    // tables, made for the call; a nested call writes only the body with the caller's tables (a
    // note's text, a table cell at its nesting level, a header or footer). selectionOnly writes
    // the selection; header and footer go into the header of a complete call. False when an
    // exception occurred (what was written stays); an empty range writes nothing and succeeds.
    virtual bool SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly, int level,
        qv::TColor color, TRVBackground* background, const TRVRTFSaveContext* tables, TCustomRVData* header,
        TCustomRVData* footer);
    // The whole document or the selection as a complete RTF file (its folder is the path of
    // item exports); false when it cannot be created or written.
    bool SaveRTFToFile(const std::string& fileName, bool selectionOnly, qv::TColor color,
        TRVBackground* background = nullptr);
    // Set at the start of every RTF write and by a table after its rows: the next paragraph of
    // this document needs no "\par".
    bool RTFSkipPar = false;
    // Reads an RTF file onto the end with the RTF import settings (GetRTFReadProperties), the
    // base path being the file's folder, and joins the new text items; the reader's result code,
    // 6 when the document has no import settings.
    int LoadRTFFile(const std::string& fileName);
    // The RTF import settings of the control that owns the root document; the base asks the root
    // document and a root without a control has none (nullptr).
    virtual TRVRTFReaderProperties* GetRTFReadProperties();
    // Turns an imported hyperlink target into the item's tag, and possibly another style number
    // (a picture may become a hyperlink picture); the base asks the root document, whose base
    // answer leaves both unchanged.
    virtual void ReadHyperlink(const std::string& target, const std::string& extra, const std::string& itemText,
        TRVTag& tag, int& styleNo, TRVLoadFormat format);
    // A picture for an imported location (a linked picture), or nullptr when nobody supplies one;
    // invalid tells that the picture only stands in for one that could not be loaded. The base
    // asks the root document, whose base answer is nullptr.
    virtual std::unique_ptr<TRVGraphic> ImportPicture(const std::string& location, int width, int height,
        bool& invalid);
    // Adds the colours and list overrides the items need to the RTF tables. With restart the
    // lists are first filled from the style sheet: the 17 fixed colours and the styles' colours,
    // one override count per list style.
    void MakeRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, bool restart = false);

    // --- HTML (richtext/io) ---
    // The attribute dialect. Writes the head, body and end areas as the rvso options select;
    // savedImages (shared with nested documents) may be nullptr. False without a style sheet
    // (nothing written) or when an exception occurred (what was written stays).
    virtual bool SaveHTMLToStream(TStream& stream, const std::string& path, const std::string& title,
        const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin,
        int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background,
        TRVList<TRVHTMLBulletInfo>* savedImages);
    bool SaveHTMLToFile(const std::string& fileName, const std::string& title, const std::string& imagesPrefix,
        TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin, int topMargin, int rightMargin,
        int bottomMargin, const TRVBackground* background = nullptr);
    // The CSS dialect; currentFileColor follows the colour behind the paragraph being written.
    virtual bool SaveHTMLCSSToStream(TStream& stream, const std::string& path, const std::string& title,
        const std::string& imagesPrefix, const std::string& extraStyles, const std::string& externalCSS,
        const std::string& cpPrefix, TRVSaveOptions options, qv::TColor color, qv::TColor& currentFileColor,
        int& imgSaveNo, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
        const TRVBackground* background, TRVList<TRVHTMLBulletInfo>* savedImages);
    bool SaveHTMLCSSToFile(const std::string& fileName, const std::string& title, const std::string& imagesPrefix,
        const std::string& extraStyles, const std::string& externalCSS, const std::string& cpPrefix,
        TRVSaveOptions options, qv::TColor color, qv::TColor& currentFileColor, int& imgSaveNo, int leftMargin,
        int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background = nullptr);

    // --- adding items and text ---
    void AddItem(std::string text, std::unique_ptr<TCustomRVItemInfo> item);
    void AddItemAsIs(std::string text, std::unique_ptr<TCustomRVItemInfo> item);
    void AddRawTextItem(const std::string& text, int styleNo, int paraNo, TRVTag tag = {});
    void AddAnsiTextItem(const std::string& text, int styleNo, int paraNo, TRVTag tag = {});
    void AddText(const std::string& text, int styleNo, int paraNo, TRVTag tag = {});
    void AddTextA(const std::string& text, int styleNo, int paraNo, TRVTag tag = {});
    void AddTextW(const std::string& rawUnicode, int styleNo, int paraNo, TRVTag tag = {});
    void AddParaText(const std::string& text, int styleNo, int paraNo);
    // 8-bit text of several lines through AddTextLines; false when an exception occurred
    // (earlier items stay).
    bool AddTextBlock(const std::string& text, int styleNo, int firstParaNo, int otherParaNo, TRVTag tag = {});
    // The pending checkpoint's number (an existing pending one is kept and its number returned).
    int AddCheckpoint(const std::string& name, bool raiseEvent, TRVTag tag = {});
    void SetAllowNewParagraphs(bool value) { NewParagraphsAllowed = value; }

    // --- item text ---
    const std::string& GetItemTextRaw(int itemNo) const;
    void SetItemTextRaw(int itemNo, std::string text);
    std::string GetItemTextA(int itemNo);
    std::string WideTextToItemText(int itemNo, std::u16string_view wideText);
    void SetItemTextW(int itemNo, std::u16string_view wideText);
    int GetItemLength(int itemNo) const;
    int GetOffsBeforeItem(int itemNo) const;
    int GetOffsAfterItem(int itemNo) const;
    TRVCodePage GetStyleCodePage(int styleNo);
    unsigned GetStyleLocale(int styleNo);
    TRVCodePage GetDefaultCodePage();
    // The text style in which text keeps every character: styleNo when it is a Unicode style or
    // its code page holds them all; otherwise the style sheet's default Unicode style when that
    // is a Unicode style, else a Unicode style equal to styleNo in all else (the first such, else
    // one added). styleNo as it is without a style sheet or when it names no style.
    int GetTextStyleHolding(int styleNo, std::u16string_view text);
    // Adds a copy of text style styleNo, not Standard, with the charset and the Unicode flag
    // given, tells the document (DoAddStyle) and answers the new style's index. Needs a style
    // sheet.
    int AddTextStyleVariant(int styleNo, int charset, bool unicode);

    // --- checkpoints ---
    void LinkPendingCheckpoint(TCustomRVItemInfo* item);
    void UnlinkCheckpoint(TRVCPInfo* checkpoint, bool decreaseCount);
    void FreeCheckpoint(std::unique_ptr<TRVCPInfo>& checkpoint, bool unlink, bool decreaseCount);
    TRVCPInfo* FindCheckpointBefore(int itemNo);
    void UpdateCheckpointItemNumbers();
    void InsertCheckpointInChain(TRVCPInfo* checkpoint, int itemNo);
    // Raises "Parameter can't be NIL" for nullptr.
    void GetCheckpointInfo(const TRVCPInfo* checkpoint, TRVTag& tag, std::string& name, bool& raiseEvent);

    // --- freeing ---
    void FreeItemAt(int itemNo, bool clearing);

    // --- accessors ---
    int GetItemCount() const { return m_items->Count(); }
    TCustomRVItemInfo* GetItem(int itemNo) const;
    // -1 when the item is not in the list.
    int GetItemNo(const TCustomRVItemInfo* item) const;
    int GetItemStyle(int itemNo);
    int GetActualStyle(const TCustomRVItemInfo& item);
    int ResolveStyleNo(int styleNo, int paraNo);
    int GetItemPara(int itemNo) const { return GetItem(itemNo)->ParaNo; }
    const TRVTag& GetItemTag(int itemNo) const { return GetItem(itemNo)->Tag; }
    TRVItemOptions GetItemOptions(int itemNo) const { return GetItem(itemNo)->ItemOptions; }
    TRVCPInfo* GetItemCheckpoint(int itemNo) const { return GetItem(itemNo)->Checkpoint.get(); }
    bool IsFromNewLine(int itemNo) const { return !GetItem(itemNo)->GetSameAsPrev(); }
    bool IsParaStart(int itemNo) const { return GetItem(itemNo)->IsParaStart(); }
    // Both raise "Item index is out of bounds" outside the list.
    bool GetPageBreakBefore(int itemNo) const;
    void SetPageBreakBefore(int itemNo, bool value);
    template <class T>
    void CheckItemClass(int itemNo) const
    {
        if (!dynamic_cast<T*>(GetItem(itemNo)))
            RaiseItemClassError();
    }
    int FindControlItemNo(const TRVControl* control) const;
    bool GetItemExtraIntProperty(int itemNo, int prop, int& value) const;
    bool GetItemExtraStrProperty(int itemNo, int prop, std::string& value) const;
    TRVBiDiMode GetItemBiDiMode(int itemNo);
    TRVBiDiMode GetParaBiDiMode(int paraNo);
    void Beep();
    bool TagsArePChars() { return GetOptions() & rvoTagsArePChars; }

    // --- paragraphs and lines ---
    int GetFirstParaItem(int itemNo) const;
    int GetLineStartItem(int itemNo) const;
    void ExpandToParas(int first, int last, int& newFirst, int& newLast) const;
    void ExpandToLines(int first, int last, int& newFirst, int& newLast) const;
    void UnifyParagraphStyle(int itemNo);
    void LimitItemNo(int& itemNo) const;

    // --- characters ---
    bool IsDelimiterA(char ch);
    bool IsDelimiterW(char16_t ch);
    bool IsDelimiter(const std::string& text, int pos, TRVItemOptions options);
    int NextCharOffs(const std::string& text, int itemNo, int offset);
    int PrevCharOffs(const std::string& text, int itemNo, int offset);
    // Whether text item itemNo starts inside the character cluster that ends the text item
    // before it on the same line: it starts with the marks (or joiners) of the letter that ends
    // that item, held apart from it by another text style or form. False for an item that starts
    // a paragraph or line, for items that are not text or are empty, and wherever NextCharOffs
    // steps one unit a character.
    bool ItemContinuesCluster(int itemNo);
    static void ReplaceZeroChars(std::string& text);

    // --- documents ---
    void MoveItemsFrom(TCustomRVData* source);
    bool CanMergeTextItems(int index, const TCustomRVItemInfo* item1, const TCustomRVItemInfo* item2,
        bool ignorePara);
    void MergeTextItems(int index);
    void MergeAdjacentTextItems(int first, int last);
    void NormalizeSubDocuments(int itemNo);
    void DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles);
    void MarkItemStylesInUse(TRVDeleteUnusedStylesData& data);
    void UpdateItemStyles(TRVDeleteUnusedStylesData& data);
    bool EnumItems(const TRVEnumItemsProc& proc, int& userData1, std::intptr_t userData2);
    // The nearest item before or at itemNo, in document order across nested documents, for which
    // accept holds; nullptr when none.
    TCustomRVItemInfo* FindPreviousItemOfClass(int itemNo,
        const std::function<bool(const TCustomRVItemInfo&)>& accept);
    int FindItemContaining(int startNo, const TCustomRVItemInfo* item);
    // Negative, 0 or positive; raises "Error when comparing positions in the document" for
    // documents with no common ancestor.
    int ComparePositions(int itemNo1, TCustomRVData* rvData2, int itemNo2);
    void NotifyItemsInserting(TCustomRVData* rvData, bool safe);
    void UpdateItemsPaletteInfo();
    void ShareItemsFrom(TCustomRVData* source);
    void UseItemsOf(TCustomRVData* source);

    // --- numbering lists ---
    void AddSeqInList(int itemNo);
    void DeleteSeqFromList(TCustomRVItemInfo* item, bool clearing);
    TRVSeqItemInfo* FindPreviousSeq(int itemNo);
    // The nearest sequence at or before itemNo (in this document, its cells and the documents
    // around it) that stands in list: one that has not joined it yet (a cell's sequence put back
    // by Undo after the text that follows it) tells no place there.
    TRVSeqItemInfo* FindPreviousListedSeq(int itemNo, TRVSeqList& list);
    // The highest sequence-list index above afterIndex whose name is in names (sorted); -1 none.
    int FindLastSeqOfNames(int afterIndex, const std::vector<std::string>& names);
    void AddMarkerInList(int itemNo);
    // While set, list markers inserted into the document wait to join their numbering list: a
    // command that inserts a marker in every paragraph of a range joins them all in one pass
    // afterwards (AddNumberingOfRange), instead of a pass over the list for each.
    bool MarkersJoinLater = false;
    // How many markers waited so far (for a caller that joins them itself to tell whether any did).
    int MarkersWaited = 0;
    // Joins every marker of this document that waits (MarkersJoinLater) to its numbering list in
    // one pass, each where it stands in the document, and renumbers their lists.
    void JoinWaitingMarkers();
    // While set, a list marker of this document taken out leaves a hole in its numbering list
    // (TRVMarkerList::FirstHole), which closes, renumbering its list once, the next time the list
    // is asked for.
    bool MarkersLeaveHoles = false;
    void DeleteMarkerFromList(TCustomRVItemInfo* item, bool clearing);
    TRVMarkerItemInfo* FindPreviousMarker(int itemNo);
    // The nearest marker at or before itemNo that stands in list (as FindPreviousListedSeq).
    TRVMarkerItemInfo* FindPreviousListedMarker(int itemNo, TRVMarkerList& list);
    int FindLastMarkerOfLists(int afterIndex, const TRVIntegerList& listNos, int& listNoIndex);
    void UpdateMarkerNumbering(int itemNo, bool allowCreate);
    int GetListMarker(int itemNo, int& listNo, int& listLevel, int& startFrom, bool& useStartFrom);
    int SetListMarker(int itemNo, int listNo, int listLevel, int startFrom, int paraNo, bool useStartFrom);

    // The raw list, for the layers above. Who changes entries, texts or item options through it
    // calls ItemsChanged afterwards.
    TRVItemList& Items() { return *m_items; }
    // Raises the items generation (RVItemsGeneration); the mutators of this class call it.
    void ItemsChanged();
    // The editor's cache of linear positions (see richtext/edit/RVLinear).
    std::unique_ptr<TRVDataCache> LinearCache;

    // --- moving item ranges in one step (the editing layer's undoable primitives) ---
    // Takes the entries index .. index + count - 1 out of the list in one move and returns them
    // in document order; their list markers and sequence items leave the numbering lists first
    // (RemoveNumberingOfRange). Items are not notified and keep their checkpoints (callers detach
    // them first). Nothing for an empty or out-of-range run.
    std::vector<TRVItemEntry> ExtractEntries(int index, int count);
    // Puts entries (document order) into the list before index (clamped to the list) in one move
    // and adds their list markers and sequence items to the numbering lists (AddNumberingOfRange).
    // Items are not notified.
    void InsertEntries(int index, std::vector<TRVItemEntry> entries);
    // The list markers and sequence items among items first .. last leave (join) the numbering
    // lists in one pass each, and the lists they belong to are renumbered once. Items already out
    // of (in) a list are skipped; items of nested documents are not touched.
    void RemoveNumberingOfRange(int first, int last);
    void AddNumberingOfRange(int first, int last);
    // The list markers and sequence items of the sub-documents of `holder` (a table's cells,
    // down its nested tables), as this document's lists hold them, take the places they hold
    // there in the order of the document, and their lists are renumbered: items moved from one
    // sub-document into another (cells merged, and the merge undone) keep the places of where
    // they stood before.
    void OrderNumberingOf(TCustomRVItemInfo& holder);
    // Whether item2 (with its text empty or not) may be joined onto item1, as the joining of
    // adjacent text items decides; the items need not be in the document yet.
    bool CanMergeByContent(const TCustomRVItemInfo* item1, const TCustomRVItemInfo* item2, bool empty1,
        bool empty2, bool ignorePara);

protected:
    // The root's lists in this class; sub-documents call these for their own.
    TRVSeqList* OwnSeqList(bool allowCreate);
    TRVMarkerList* OwnMarkers(bool allowCreate);
    void FreeOwnSeqList();
    void FreeOwnMarkers();
    // Inserts an entry at index without any notification.
    void InsertEntry(int index, std::string text, std::unique_ptr<TCustomRVItemInfo> item);
    [[noreturn]] static void RaiseItemClassError();

private:
    // Set while a marker taken out finds its list: the holes stay open for its own.
    static thread_local bool s_keepMarkerHoles;
    bool DefaultRoot() { return GetRootData() == this; }
    bool DefaultAbsoluteRoot() { return GetAbsoluteRootData() == this; }
    TCustomRVItemInfo* FindItemBackwardIn(TCustomRVData& rvData, int itemNo,
        const std::function<bool(const TCustomRVItemInfo&)>& accept, int depth);
    TCustomRVItemInfo* FindInSubDocumentsBackward(TCustomRVItemInfo& item, TRVStoreSubRVData* before,
        const std::function<bool(const TCustomRVItemInfo&)>& accept, int depth);
    bool EnumItemsDepth(const TRVEnumItemsProc& proc, int& userData1, std::intptr_t userData2, int depth);
    bool ContainsItem(TCustomRVItemInfo& holder, const TCustomRVItemInfo* item, int depth);
    std::unique_ptr<TRVFStyleMaps> m_rvfStyleMaps;

    bool m_shareItems;
    std::unique_ptr<TRVItemList> m_ownItems;
    TRVItemList* m_items;
    std::unique_ptr<TRVSeqList> m_seqList;
    std::unique_ptr<TRVMarkerList> m_markers;
    bool m_checkpointNumbersValid = false;
};

// Nesting of documents and sub-documents is bounded; deeper structures are refused.
constexpr int RVMaxNestingDepth = 256;
