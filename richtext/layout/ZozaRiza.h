// The rich-text viewer: a scroller that owns one document with its page set-up, property strings
// and import settings, formats it for its client width, paints it through an off-screen buffer
// over its background, scrolls by bars, keys and the wheel, moves the focus with Tab, opens its
// context menu, runs its autoscroll and animation timers, replays events that cell editors post
// to it, answers its document's questions through its events, and loads and saves its document.
#pragma once

#include "richtext/layout/RVRVData.h"
#include "richtext/layout/RVScroll.h"

#include <functional>
#include <memory>
#include <string>

class QMenu;
class TRVDocParameters;
class TRVGraphic;
class TRVRTFReaderProperties;
class TRVSmartPopupProperties;
class TRVWordEnumThread;
class TRVLayoutInfo;
class TStream;
namespace qv {
class TStringList;
}

enum TRVAnimationMode : std::uint8_t { rvaniDisabled, rvaniManualStart, rvaniOnFormat };
enum TRVLiveSpellingMode : std::uint8_t { rvlspManualStart, rvlspOnChange };
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

// The standard edit actions the viewer and the editor serve while they have the focus.
enum class TRVEditAction : std::uint8_t { Cut, Copy, Paste };

// Frees the RTF import settings. The RTF reader's unit (richtext/io) makes, copies and frees them
// for the viewer, together with the viewer's RTF saving, so that this layer never includes it.
struct TRVRTFReaderPropertiesDeleter {
    void operator()(TRVRTFReaderProperties* properties) const;
};

// Window timers of the viewer.
constexpr int RVAutoScrollTimer = 1;
constexpr int RVAnimationTimer = 2;

// Event kinds of deferred events.
enum TRVMessageKind : std::uint8_t {
    rvmkDblClick, rvmkJump, rvmkMouseUp, rvmkMouseDown, rvmkClick, rvmkDblClickControl, rvmkMouseMove,
    rvmkDragDrop, rvmkEndDrag,
};

// An event a cell editor or a table posts to the control of the root document; the posted call
// owns it and frees it after handling (or when the control goes first). Coordinates are in the
// receiving control's client area.
class TRVMessageData {
public:
    explicit TRVMessageData(std::uint8_t kind)
        : Event(kind)
    {
    }
    virtual ~TRVMessageData() = default;
    std::uint8_t Event;
};

class TRVClickMessageData : public TRVMessageData {
public:
    TRVClickMessageData()
        : TRVMessageData(rvmkClick)
    {
    }
};

class TRVDblClickMessageData : public TRVMessageData {
public:
    TRVDblClickMessageData()
        : TRVMessageData(rvmkDblClick)
    {
    }
    std::string ClickedWord;
    int StyleNo = 0;
};

class TRVJumpMessageData : public TRVMessageData {
public:
    TRVJumpMessageData()
        : TRVMessageData(rvmkJump)
    {
    }
    int Id = 0;
};

class TRVMouseMoveMessageData : public TRVMessageData {
public:
    explicit TRVMouseMoveMessageData(std::uint8_t kind = rvmkMouseMove)
        : TRVMessageData(kind)
    {
    }
    int X = 0;
    int Y = 0;
    int ItemNo = -1;
    std::uint8_t Shift = 0;
};

class TRVMouseUpDownMessageData : public TRVMouseMoveMessageData {
public:
    explicit TRVMouseUpDownMessageData(std::uint8_t kind)
        : TRVMouseMoveMessageData(kind)
    {
    }
    std::uint8_t Button = 0;
};

class TRVDNDMessageData : public TRVMessageData {
public:
    explicit TRVDNDMessageData(std::uint8_t kind)
        : TRVMessageData(kind)
    {
    }
    int X = 0;
    int Y = 0;
    // The drag source (drop) or target (end of drag).
    QObject* Obj = nullptr;
};

class TCustomZozaRiza : public TRVScroller {
    Q_OBJECT
public:
    explicit TCustomZozaRiza(QWidget* parent = nullptr);
    ~TCustomZozaRiza() override;

    // --- settings ---
    std::string NoteText = "?";
    TCursor Cursor = 0;
    TRVOptions Options;
    TRVRTFOptions RTFOptions;
    TRVFOptions RVFOptions;
    TRVFWarnings RVFWarnings = 0;
    std::string Delimiters;
    int MaxLength = 0;
    TCPEventKind CPEventKind = cpeNone;
    int MaxTextWidth = 0;
    int MinTextWidth = 0;
    int LeftMargin = 5;
    int RightMargin = 5;
    int TopMargin = 5;
    int BottomMargin = 5;
    bool WordWrap = true;
    TRVFReaderStyleMode RVFTextStylesReadMode = rvf_sInsertMerge;
    TRVFReaderStyleMode RVFParaStylesReadMode = rvf_sInsertMerge;
    TRVLiveSpellingMode LiveSpellingMode = rvlspManualStart;
    TTextLayout VAlign = tlTop;
    TRVFlags DocFlags = 0x0D03;
    // The hint of the item under the mouse (ANSI).
    std::string Hint;
    // The menu a right click pops up (not owned); the first one found from this control up
    // through its parent viewers is used.
    QMenu* PopupMenu = nullptr;

    // --- events ---
    std::function<void(TCustomZozaRiza&, int id)> OnJump;
    std::function<void(TCustomZozaRiza&, int id)> OnRVMouseMove;
    std::function<void(TCustomZozaRiza&, int button, int shift, int itemNo, int x, int y)> OnRVMouseDown;
    std::function<void(TCustomZozaRiza&, int button, int shift, int itemNo, int x, int y)> OnRVMouseUp;
    std::function<void(TCustomZozaRiza&, const std::string& word, int styleNo)> OnRVDblClick;
    // A right-button release over a word: the word, its style and the point in screen coordinates.
    std::function<void(TCustomZozaRiza&, const std::string& word, int styleNo, int x, int y)> OnRVRightClick;
    std::function<void(TCustomZozaRiza&)> OnSelect;
    std::function<void(TCustomZozaRiza&)> OnCopy;
    std::function<void(TCustomZozaRiza&, qv::Canvas&, bool prepaint)> OnPaint;
    std::function<void(TCustomZozaRiza&, TRVCPInfo*)> OnCheckpointVisible;
    std::function<void(TCustomZozaRiza&, int operation, int stage, int percent)> OnProgress;
    // The standard control events the deferred events replay.
    std::function<void(TCustomZozaRiza&)> OnClick;
    std::function<void(TCustomZozaRiza&)> OnDblClick;
    std::function<void(TCustomZozaRiza&, int shift, int x, int y)> OnMouseMove;
    std::function<void(TCustomZozaRiza&, QObject* source, int x, int y)> OnDragDrop;
    std::function<void(TCustomZozaRiza&, QObject* source, int x, int y, int state, bool& accept)> OnDragOver;
    std::function<void(TCustomZozaRiza&, QObject* target, int x, int y)> OnEndDrag;
    // A right click asks first; a handler that sets handled keeps the menu closed. The point is
    // in the control's client coordinates.
    std::function<void(TCustomZozaRiza&, qv::TPoint point, bool& handled)> OnContextPopup;
    // The canvas formatting measures on instead of the control's.
    std::function<qv::Canvas*(TCustomZozaRiza&, qv::Canvas*)> OnGetFormatCanvas;
    // Asked for the picture of a file that a document being read refers to: the location as the
    // document gives it and the size it asks for (0, 0 for none). A handler that supplies a
    // stand-in for a picture it could not load sets ImportedPictureInvalid.
    std::function<void(TCustomZozaRiza&, const std::string& location, int width, int height,
        std::unique_ptr<TRVGraphic>& graphic)>
        OnImportPicture;
    // Cleared before each OnImportPicture call and read after it.
    bool ImportedPictureInvalid = false;
    // Asked on the live-spelling worker's thread whether a word is misspelt; must not touch the GUI.
    std::function<void(TCustomZozaRiza&, const std::string& word, int styleNo, bool& misspelled)> OnSpellingCheck;
    // A key going down, before the control handles it; a handler that sets key to 0 keeps it from
    // the control (the character it makes still arrives).
    std::function<void(TCustomZozaRiza&, std::uint16_t& key, int shift)> OnKeyDown;
    // A hyperlink read into the document (from RVF, RTF, HTML or a dropped address): the handler
    // gives the item its tag and may change its style (kind) and, for a dropped address, its text.
    std::function<void(TCustomZozaRiza&, const std::string& target, const std::string& extras,
        TRVLoadFormat docFormat, int& styleNo, TRVTag& itemTag, std::string& itemName)>
        OnReadHyperlink;
    // A hyperlink written out (RTF, HTML): the handler gives its target and extra code, in place of
    // the target the document would write (the extra code comes filled with the item's hint).
    std::function<void(TCustomZozaRiza&, int id, TCustomRVData* rvData, int itemNo, TRVSaveFormat saveFormat,
        std::string& target, std::string& extras)>
        OnWriteHyperlink;
    // The target of hyperlink id written out when OnWriteHyperlink is not assigned.
    std::function<void(TCustomZozaRiza&, int id, std::string& url)> OnURLNeeded;
    // An item is exported (text, RTF, HTML): a handler that clears doDefault writes outStr in
    // place of the item.
    std::function<void(TCustomZozaRiza&, const std::string& path, TCustomRVData* rvData, int itemNo,
        TRVSaveFormat saveFormat, bool unicode, std::string& outStr, bool& doDefault)>
        OnSaveItemToFile;
    // The control of a control item is exported: outStr is written in its place (empty: nothing).
    std::function<void(TCustomZozaRiza&, const std::string& path, TRVControl* saveMe, TRVSaveFormat saveFormat,
        std::string& outStr)>
        OnSaveComponentToFile;
    // A control item's control is destroyed, moved to or from the undo list, saved or loaded.
    std::function<void(TCustomZozaRiza&, TRVControlAction action, int itemNo, TCustomRVItemInfo* item)>
        OnControlAction;
    // An item is inserted, changes its text, goes to the undo list or is destroyed.
    std::function<void(TCustomZozaRiza&, TRVItemAction action, TCustomRVItemInfo* item, std::string& text,
        TCustomRVData* rvData)>
        OnItemAction;
    // RVF names a picture, a control or an image list that it does not hold: the handler supplies it.
    std::function<void(TCustomZozaRiza&, const std::string& name, const TRVTag& tag,
        std::unique_ptr<TRVGraphic>& graphic)>
        OnRVFPictureNeeded;
    std::function<void(TCustomZozaRiza&, const std::string& name, const TRVTag& tag,
        std::unique_ptr<TRVControl>& control)>
        OnRVFControlNeeded;
    std::function<void(TCustomZozaRiza&, int imageListTag, TCustomImageList*& imageList)> OnRVFImageListNeeded;
    // A reader added a style to the style sheet.
    std::function<void(TCustomZozaRiza&, TCustomRVInfo& styleInfo)> OnAddStyle;
    // The background picture of an HTML page (itemNo -1) is saved: a handler that clears doDefault
    // gives the location itself.
    std::function<void(TCustomZozaRiza&, TCustomRVData* rvData, int itemNo, const std::string& path,
        qv::TColor backgroundColor, std::string& location, bool& doDefault)>
        OnHTMLSaveImage;
    // A picture of an HTML page is saved: a handler that clears doDefault gives the location
    // itself (and may advance the picture counter).
    std::function<void(TCustomZozaRiza&, const TRVGraphic& graphic, TRVSaveFormat saveFormat, const std::string& path,
        const std::string& imagePrefix, int& imageSaveNo, std::string& location, bool& doDefault)>
        OnSaveImage2;
    // Extra RTF code for a style (style), a table row or cell (item) or the document.
    std::function<void(TCustomZozaRiza&, TRVRTFSaveArea area, const TCustomRVInfo* style,
        const TCustomRVItemInfo* item, int index1, int index2, bool inStyleSheet, std::string& rtfCode)>
        OnSaveRTFExtra;
    // Extra HTML code for an area of the page.
    std::function<void(TCustomZozaRiza&, TRVHTMLSaveArea area, bool css, std::string& htmlCode)> OnSaveHTMLExtra;
    // Extra HTML code when a paragraph opens or closes.
    std::function<void(TCustomZozaRiza&, TCustomRVData* rvData, int itemNo, bool css, bool opening,
        std::string& htmlCode)>
        OnSaveParaToHTML;
    // The hint of an item under the mouse; the handler may change it.
    std::function<void(TCustomZozaRiza&, TCustomRVData* rvData, int itemNo, std::string& hintText)> OnItemHint;
    // The editor's smart pop-up button was clicked (dialog and simple kinds).
    std::function<void(TCustomZozaRiza&, QWidget* button)> OnSmartPopupClick;
    // The text direction changed (root control only).
    std::function<void(TCustomZozaRiza&)> OnBiDiModeChange;
    // A key released, before the control handles the release.
    std::function<void(TCustomZozaRiza&, std::uint16_t& key, int shift)> OnKeyUp;

    // --- live spelling ---
    // Starts the worker over the document from its top, all marks cleared, when the control is a
    // root control with OnSpellingCheck and a style sheet (a running worker is stopped and starts
    // over). The control owns the worker and ends and joins it when destroyed.
    void StartLiveSpelling();
    // The worker; nullptr before live spelling started.
    TRVWordEnumThread* WordEnumThread() { return m_wordEnumThread.get(); }
    // Ends the worker, clears every mark and repaints the chain of controls.
    void StopLiveSpelling();
    // Stops the worker keeping its restart position and lets it continue after its delay.
    void ResumeLiveSpelling();
    // Every item of the document, sub-documents included, loses its misspelling marks.
    void ClearLiveSpellingResults();
    // Every text item forgets the marks of a word (added to the dictionary or ignored).
    void LiveSpellingValidateWord(const std::string& word);
    // The worker comes back to a position of a document of this control (the earliest wins).
    void LaterSpellCheckFrom(TCustomRVData* document, int itemNo, int offset);
    // A cell the worker may be walking is being deleted.
    void SpellCheckCellDeleted(TCustomRVData* cell);
    // After typing (deleting) in a text item: the item loses its checked mark; when the worker
    // already passed it, its marks follow the change, and a broken mark sends the worker back to
    // check the item's words without a mark, otherwise the word is rechecked when the caret
    // leaves it.
    void AdjustMisspellingsOnInsert(TCustomRVData* document, int itemNo, int position, const std::string& text,
        char16_t character);
    void AdjustMisspellingsOnDelete(TCustomRVData* document, int itemNo, int position, int count);
    // The caret left an edited word: the worker checks the item's words without a mark again.
    void RecheckModifiedWord(TCustomRVData* document, int itemNo);

    // --- the style sheet, colour, background ---
    TRVStyle* GetStyle() const { return m_style; }
    // Stores the reference (not owned) and does not format; the view is painted anew. When the
    // style sheet is destroyed first, the control forgets it and drops its formatting.
    void SetStyle(TRVStyle* style);
    // The control's colour; clNone follows the style sheet.
    qv::TColor GetColor() const { return m_color; }
    // A new colour restarts the document's animations and paints the view anew.
    void SetColor(qv::TColor value);
    // The colour, else the style sheet's colour, else clWindow.
    qv::TColor GetEffectiveColor() const;
    TRVBackground& Background() { return *m_background; }
    TRVGraphic* GetBackgroundBitmap() const;
    // A copy of the picture becomes the background picture (nullptr: none).
    void SetBackgroundBitmap(const TRVGraphic* picture);
    TBackgroundStyle GetBackgroundStyle() const;
    void SetBackgroundStyle(TBackgroundStyle value);
    // The background changed: the view is painted anew; scrolling repaints all when the picture
    // must not move.
    void BackgroundChanged();
    void UpdatePaletteInfo() override;

    // --- the document ---
    TZozaRizaRVData& RVData() { return *m_rvData; }
    // The RTF import settings, made on first use; Set copies them (nullptr frees them).
    TRVRTFReaderProperties& RTFReadProperties();
    void SetRTFReadProperties(const TRVRTFReaderProperties* value);
    bool HasRTFReadProperties() const { return m_rtfReadProperties != nullptr; }
    // The page set-up that travels with the document, made on first use; Set copies it (nullptr
    // frees it).
    TRVDocParameters& DocParameters();
    void SetDocParameters(const TRVDocParameters* value);
    bool HasDocParameters() const { return m_docParameters != nullptr; }
    // The page an RTF file of the document names in place of its page parameters (the file
    // actions set the page the document is printed on when it has none of its own); none: the
    // page parameters, else the RTF writer's default page. Set copies it (nullptr frees it).
    const TRVDocParameters* RTFPage() const { return m_rtfPage.get(); }
    void SetRTFPage(const TRVDocParameters* value);
    // The document's property strings (stored in RVF with rvfoSaveDocProperties).
    qv::TStringList& DocProperties() { return *m_docProperties; }
    // The smart pop-up button's settings (an editor shows the button), made on first use; Set
    // copies them (nullptr frees them and the button).
    TRVSmartPopupProperties& SmartPopupProperties();
    void SetSmartPopupProperties(const TRVSmartPopupProperties* value);
    bool HasSmartPopupProperties() const { return m_smartPopupProperties != nullptr; }
    // Frees the smart pop-up button the document keeps; nothing without one.
    void DestroySmartPopupButton();
    TRVTabNavigationType GetTabNavigation() const { return m_rvData->TabNavigation; }
    void SetTabNavigation(TRVTabNavigationType value) { m_rvData->TabNavigation = value; }
    TRVAnimationMode GetAnimationMode() const { return m_animationMode; }
    // rvaniDisabled frees the animators and stops their timer.
    void SetAnimationMode(TRVAnimationMode value);
    void SetBiDiMode(TRVBiDiMode value) override;
    // Whole format for the client width; the view is painted anew at once, whatever
    // rvoFormatInvalidate says (the window system keeps showing the last picture painted, also
    // where a closed window uncovers the control); starts animations with rvaniOnFormat.
    void Format();
    // The same keeping the scroll position, top item and selection.
    void Reformat();
    virtual void ResetFormatting();
    void Clear();
    qv::Canvas* GetFormatCanvas(qv::Canvas* canvas);
    // Margins, text width limits and direction from a layout record (the direction change does
    // not format), and the record of the control's.
    virtual void ApplyLayout(const TRVLayoutInfo& layout);
    std::unique_ptr<TRVLayoutInfo> CreateLayoutInfo() const;

    void AddText(const std::string& text, int styleNo, int paraNo) { m_rvData->AddText(text, styleNo, paraNo); }
    void AddParaText(const std::string& text, int styleNo, int paraNo) { m_rvData->AddParaText(text, styleNo, paraNo); }
    void AddTextToLastPara(const std::string& text, int styleNo, const TRVTag& tag = {});
    // While off, items added with a paragraph style start a new line of the current paragraph.
    void SetAllowNewParagraphs(bool value);
    void AddItem(const std::string& name, std::unique_ptr<TCustomRVItemInfo> item);
    bool AddTextBlock(const std::string& text, int styleNo, int firstParaNo, int otherParaNo);
    int GetItemCount() { return m_rvData->GetItemCount(); }
    TCustomRVItemInfo* GetItem(int itemNo) { return m_rvData->GetItem(itemNo); }
    // The item's index; -1 when it is not one of the document's.
    int GetItemNo(const TCustomRVItemInfo* item) const { return m_rvData->GetItemNo(item); }
    int GetItemStyle(int itemNo) { return m_rvData->GetItemStyle(itemNo); }
    const TRVTag& GetItemTag(int itemNo) const { return m_rvData->GetItemTag(itemNo); }
    const std::string& GetItemTextRaw(int itemNo) const { return m_rvData->GetItemTextRaw(itemNo); }
    std::string GetItemTextA(int itemNo) { return m_rvData->GetItemTextA(itemNo); }
    bool IsFromNewLine(int itemNo) const { return m_rvData->IsFromNewLine(itemNo); }
    bool IsParaStart(int itemNo) const { return m_rvData->IsParaStart(itemNo); }
    int GetOffsBeforeItem(int itemNo) const { return m_rvData->GetOffsBeforeItem(itemNo); }
    int GetOffsAfterItem(int itemNo) const { return m_rvData->GetOffsAfterItem(itemNo); }
    bool GetItemExtraIntProperty(int itemNo, int prop, int& value) const
    {
        return m_rvData->GetItemExtraIntProperty(itemNo, prop, value);
    }
    bool GetItemExtraStrProperty(int itemNo, int prop, std::string& value) const
    {
        return m_rvData->GetItemExtraStrProperty(itemNo, prop, value);
    }
    // The number of the document's first hyperlink: jump events report an area's Id plus it.
    int GetFirstJumpNo() const { return m_rvData->FirstJumpNo; }
    void SetFirstJumpNo(int value) { m_rvData->FirstJumpNo = value; }
    // Raises "Item index is out of bounds" for an index outside the list.
    bool GetPageBreakBefore(int itemNo);
    int GetDocumentHeight() { return m_rvData->DocumentHeight; }
    void Deselect() { m_rvData->Deselect(nullptr, true); }
    // The selection as 8-bit text and as UTF-16 text.
    std::string GetSelText();
    std::u16string GetSelTextW();
    // The item of hyperlink jumpNo (an open cell editor's first); -1 when none.
    int GetJumpItemNo(int jumpNo);
    // The document and item of hyperlink jumpNo (an open cell editor's first); false when none.
    bool GetJumpLocation(int jumpNo, TCustomRVFormattedData*& rvData, int& itemNo)
    {
        return m_rvData->GetJumpLocation(jumpNo, rvData, itemNo);
    }
    // The document coordinates of the item's first piece; false when it is not formatted.
    bool GetItemCoords(int itemNo, int& left, int& top);
    // The marker of the item's paragraph: its index, -1 when none.
    int GetListMarker(int itemNo, int& listNo, int& level, int& startFrom, bool& useStartFrom);
    // A marker for the item's paragraph (itemNo -1: a new paragraph of style paraNo at the end);
    // its index.
    int SetListMarker(int itemNo, int listNo, int level, int startFrom, int paraNo, bool useStartFrom);
    // Styles no item uses are deleted (those asked for) and the items renumbered.
    void DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles);
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data);
    void SelectAll() { m_rvData->SelectAll(); }
    // The picture selected alone; nullptr when none.
    const TRVGraphic* GetSelectedImage() { return m_rvData->GetSelectedImage(); }
    void GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo, int& endItemOffs, bool normalize)
    {
        m_rvData->GetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs, normalize);
    }
    void SetSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs)
    {
        m_rvData->SetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs);
    }
    // Whether something is selected: text, a range of a table's cells, or in a cell being edited;
    // a selection collapsed to one point is reset.
    bool SelectionExists() { return m_rvData->SelectionExists(true, true); }
    // The page starts (from page 2) of a paginated document become soft page breaks.
    void AssignSoftPageBreaks(TRVPageStarts& pages);
    void ClearSoftPageBreaks();

    // Takes over the events of another control (a cell editor behaves like the control it sits
    // in), the format-canvas hook and its document's repaint notification.
    void AssignEvents(TCustomZozaRiza& source);
    // Fires OnKeyDown (OnKeyUp); false when the handler took the key (set it to 0).
    bool DoKeyDownEvent(std::uint16_t& key, int shift);
    bool DoKeyUpEvent(std::uint16_t& key, int shift);
    // The standard edit actions aimed at the control: the viewer serves copy (CopyDefault); false
    // for an action it does not serve.
    virtual bool ExecuteAction(TRVEditAction action);
    // While the control has the focus, whether the action is enabled (copy: a selection exists);
    // false (enabled unchanged) when not focused or not served.
    virtual bool UpdateAction(TRVEditAction action, bool& enabled);
    // Invalidates the control and the in-place editors over it, down the chain.
    void RepaintChain();

    // --- loading and saving ---
    bool LoadRVF(const std::string& fileName);
    bool LoadRVFFromStream(TStream& stream);
    bool InsertRVFFromStream(TStream& stream, int index);
    bool SaveRVF(const std::string& fileName, bool selectionOnly);
    bool SaveRVFToStream(TStream& stream, bool selectionOnly);
    // Appends an RTF file; true when the reader's result code is 0 (the code stays in the RTF
    // read properties).
    bool LoadRTF(const std::string& fileName);
    // With rvrtfSaveHeaderFooter and a header or footer document in the RTF read properties, the
    // whole document with them (SaveRTFWithHeaderFooter); otherwise the document or selection.
    bool SaveRTF(const std::string& fileName, bool selectionOnly);
    bool SaveRTFToStream(TStream& stream, bool selectionOnly);
    // The whole document with a header and a footer (either may be nullptr). One whose style
    // sheet is not the control's is first read into a hidden viewer with the control's style
    // sheet, which takes its styles; the style sheet is cut back to its styles afterwards. False
    // when writing failed.
    bool SaveRTFWithHeaderFooter(TCustomRVData* header, TCustomRVData* footer, const std::string& fileName);
    // HTML in the attribute and the CSS dialect; pictures numbered from 1 for each page.
    bool SaveHTML(const std::string& fileName, const std::string& title, const std::string& imagesPrefix,
        TRVSaveOptions options);
    bool SaveHTMLEx(const std::string& fileName, const std::string& title, const std::string& imagesPrefix,
        const std::string& extraStyles, const std::string& externalCSS, const std::string& cpPrefix,
        TRVSaveOptions options);
    // A picture file of the HTML page being saved, named with its prefix and counter; its location
    // for the page.
    virtual std::string SavePicture(TRVSaveFormat saveFormat, const std::string& path, const TRVGraphic& graphic);
    // The HTML save in progress: picture prefix, options, background colour and counter.
    const std::string& HTMLImagePrefix() const { return m_htmlImagePrefix; }
    TRVSaveOptions HTMLSaveOptions() const { return m_htmlSaveOptions; }
    qv::TColor HTMLBackColor() const { return m_htmlBackColor; }
    int HTMLImageCounter() const { return m_htmlImageCounter; }
    bool LoadText(const std::string& fileName, int styleNo, int paraNo, bool asSingleParagraph);
    bool LoadTextW(const std::string& fileName, int styleNo, int paraNo, bool asSingleParagraph);
    bool SaveText(const std::string& fileName, int lineWidth);
    bool SaveTextW(const std::string& fileName, int lineWidth);
    bool SaveTextToStream(const std::string& path, TStream& stream, int lineWidth, bool selectionOnly, bool textOnly);
    bool SaveTextToStreamW(const std::string& path, TStream& stream, int lineWidth, bool selectionOnly, bool textOnly);

    // --- input, as the Qt handlers forward it ---
    // The small-step rule: accepted for step > 0 when the height in units stays within 32000
    // while the vertical bar may show.
    void SetVSmallStep(int step) override;
    void ResetScrollPositions() override;
    void InitScrollBars() override;
    void VScrolled() override;
    void HScrolled() override;
    virtual void RefreshAfterScroll(bool redraw);
    void Paint(qv::Canvas& canvas) override;
    bool KeyDown(std::uint16_t key, int shift) override;
    bool KeyDownFromWidget(std::uint16_t key, int shift) override;
    virtual void MouseDown(int button, int shift, int x, int y);
    virtual void MouseMove(int shift, int x, int y);
    virtual void MouseUp(int button, int shift, int x, int y);
    // The client size changed: formatted again, keeping the position.
    void Resized();
    // After a right click with a style sheet: OnContextPopup, then the popup menu at the point.
    void ContextPopup(qv::TPoint point);
    // The context menu asked for from the keyboard (the Menu key, Shift+F10): the control of the
    // absolute root document opens it at its keyboard menu point; nothing without a style sheet.
    void KeyboardContextMenu();
    // Where a context menu asked for from the keyboard opens, in client coordinates: the client
    // area's corner here (an editor answers its caret).
    virtual qv::TPoint KeyboardMenuPoint() { return {0, 0}; }
    // The control that shows the absolute root document (this one for a root control).
    TCustomZozaRiza* RootControl();
    // Where the context menu of a right click at a client point opens; the point as it is here
    // (an editor moves it below a misspelt word at its caret).
    virtual void AdjustPopupMenuPos(qv::TPoint&) { }
    // Ctrl+C / Ctrl+Insert, Ctrl+X / Shift+Delete, Ctrl+V / Shift+Insert; Alt not held.
    static bool IsCopyShortCut(int shift, std::uint16_t key);
    static bool IsCutShortCut(int shift, std::uint16_t key);
    static bool IsPasteShortCut(int shift, std::uint16_t key);
    // Whether copying is configured (an auto-copy option or OnCopy); fires OnCopy.
    bool CopyDefault();

    // --- timers ---
    void StartAutoScroll(bool dragging);
    void StopAutoScroll();
    bool AutoScrollRunning() const { return m_autoScroll; }
    int AutoScrollVStep() const { return m_autoScrollV; }
    int AutoScrollHStep() const { return m_autoScrollH; }
    // A drag over an editor sets the vertical step from the pointer's distance to the edges.
    void SetAutoScrollVStep(int step) { m_autoScrollV = step; }
    // One tick of timer 1: scrolls by the steps and replays the mouse move.
    void AutoScrollTick();
    // One tick of timer 2: the animators step; the timer follows their smallest interval.
    void AnimationTick();
    void StartAnimation();
    void StopAnimation();
    void KillAnimators();
    // Replays a mouse move at the cursor when it lies in the client area. A scroll made while a
    // replayed move is handled (a selection showing its caret) replays none of its own.
    void GenerateMouseMove();
    // The cursor position in client coordinates (tests replace it).
    std::function<qv::TPoint()> CursorPos;

    // --- deferred events ---
    // Posts the record to this control; it is handled after the pending events and freed then,
    // or when the control is destroyed before.
    void PostDeferredEvent(std::unique_ptr<TRVMessageData> data);
    // Replays one record (the posted call's work).
    void HandleDeferredEvent(const TRVMessageData& data);

    // --- the standard control operations (a cell editor posts them to the root control) ---
    // A left press and release inside the client area: fires OnClick.
    virtual void Click();
    // A control dragged with the class library's own drag (not OLE) is dropped at a client
    // point: fires OnDragDrop. Over the control it asks OnDragOver, whose absence refuses.
    virtual void DragDrop(QObject* source, int x, int y);
    virtual void DragOver(QObject* source, int x, int y, int state, bool& accept);
    // Such a drag of this control ended over target (nullptr: nowhere): fires OnEndDrag.
    virtual void DoEndDrag(QObject* target, int x, int y);

    // --- the text of an edit control ---
    // With flag rvflTextMessages: the document becomes the text as plain paragraphs of style 0 and
    // is formatted; false without it.
    bool SetText(const std::string& text);
    // The text and selection questions of an edit control, answered only with flag
    // rvflTextMessages (false or empty otherwise), on the document as one string (linear
    // positions: every line start a line break "\r", a non-text item one character).
    // The whole text cut to maxChars characters; empty for maxChars below 1 or an empty document.
    std::string GetText(int maxChars);
    // The linear length; 0 for an empty document.
    int GetTextLength();
    // The selection (or caret) as linear positions, start at most end.
    bool GetSel(int& start, int& end);
    // start -1 removes the selection; start 0 with end -1 selects everything; otherwise the range.
    bool SetSel(int start, int end);
    // The text from min to max (max negative: to the end).
    std::string GetTextRange(int min, int max);

    // The repaint notification (kind 0 invalidate, 1 update) after Invalidate and Update.
    void Invalidate() override;
    void Update() override;

protected:
    // The document a subclass formats differently (printing controls); the one made by the
    // constructor is freed.
    void ReplaceDocument(std::unique_ptr<TZozaRizaRVData> document) { m_rvData = std::move(document); }
    // Makes the control with the document class of a derived control (an editor's): the factory
    // runs in this constructor, before the derived part exists, so the document may only keep a
    // reference to its control there.
    using TDocumentFactory = std::function<std::unique_ptr<TZozaRizaRVData>(TCustomZozaRiza&)>;
    TCustomZozaRiza(QWidget* parent, const TDocumentFactory& makeDocument);

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Menus of the mouse come from MouseUp; a keyboard request opens the context menu.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TZozaRizaRVData;
    // A formatting request does nothing before the window exists.
    bool CanFormat() const;
    void PaintMessagePanel(qv::Canvas& canvas, const std::string& text);
    void StyleFreed();
    void SelectionColoursChanged();
    // The focus came to the control from another widget (nullptr: from no window).
    void FocusArrived(QWidget* from);
    void NotifyRepaint(int kind);
    // The shared part of the two adjustments; adjust changes the item's marks and tells whether
    // it removed one.
    void AdjustMisspellingsOnEdit(TCustomRVData* document, int itemNo,
        const std::function<bool(TCustomRVItemInfo&)>& adjust);

    std::unique_ptr<TRVRTFReaderProperties, TRVRTFReaderPropertiesDeleter> m_rtfReadProperties;
    std::unique_ptr<TRVDocParameters> m_docParameters;
    std::unique_ptr<TRVDocParameters> m_rtfPage;
    std::unique_ptr<qv::TStringList> m_docProperties;
    std::unique_ptr<TRVSmartPopupProperties> m_smartPopupProperties;
    std::unique_ptr<TZozaRizaRVData> m_rvData;
    std::unique_ptr<TRVBackground> m_background;
    std::unique_ptr<TRVWordEnumThread> m_wordEnumThread;
    TRVStyle* m_style = nullptr;
    qv::TColor m_color = qv::clNone;
    TRVAnimationMode m_animationMode = rvaniManualStart;
    bool m_autoScroll = false;
    int m_autoScrollV = 0;
    int m_autoScrollH = 0;
    bool m_loadingLayout = false;
    std::string m_htmlImagePrefix;
    TRVSaveOptions m_htmlSaveOptions = 0;
    qv::TColor m_htmlBackColor = qv::clNone;
    int m_htmlImageCounter = 0;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    // A left press came in this control: its release inside the client area is a click.
    bool m_clickPressed = false;
    // A replayed mouse move is being handled.
    bool m_generatingMouseMove = false;
};

// The viewer as forms use it.
class TZozaRiza : public TCustomZozaRiza {
    Q_OBJECT
public:
    explicit TZozaRiza(QWidget* parent = nullptr);
};
