// The document a viewer or editor control owns: every question of the formatted document
// (margins, sizes, scroll offsets, canvas, options, events) is answered from the control; it
// keeps the per-control resources of the root document (font cache, animators) and the rule that
// keeps the vertical scroll range within 32000 units.
#pragma once

#include "richtext/layout/RVCtrlData.h"

#include <QPointer>

#include <functional>
#include <memory>

class TCustomZozaRiza;
class TRVAnimatorList;
class TRVSmartPopupButton;

// Document flags the viewer uses beyond the formatting ones: the document is its control's own
// root, and the control answers the text messages of an edit control.
constexpr TRVFlags rvflRoot = 1 << 8;
constexpr TRVFlags rvflTextMessages = 1 << 11;

// The largest vertical scroll range, in small steps.
constexpr int RVMaxScrollUnits = 32000;

class TZozaRizaRVData : public TRVControlData {
public:
    // With shareItems the document shows the items of another (printing documents).
    explicit TZozaRizaRVData(TCustomZozaRiza& control, bool shareItems = false);
    ~TZozaRizaRVData() override;

    // The control (not owned).
    TCustomZozaRiza* ZozaRiza;
    // The cache of the running format, shared by sub-documents formatted inside it.
    std::unique_ptr<TRVFontInfoCache> FontCache;
    // The control's animation timer runs.
    bool AnimationsRunning = false;
    // Animators of animated pictures of the root document; made on demand.
    std::unique_ptr<TRVAnimatorList> Animators;
    // Optional handler of the repaint notification (the control, 0 invalidate / 1 update, a
    // rectangle or nullptr for the whole control).
    std::function<void(TCustomZozaRiza&, int kind, const qv::TRect* rect)> NotifyHandler;
    // Optional custom display of item hints.
    std::function<void(const std::string& hint)> HintHandler;
    // The editor's smart pop-up button while it is shown; a child of the control's viewport that
    // this document deletes.
    QPointer<TRVSmartPopupButton> SmartPopupButton;

    // --- the smart pop-up button ---
    // Puts the button beside the end of its item (by the settings' Position, inside the area and
    // the client area) and keeps its top as the tag scrolling moves; frees it when its item has no
    // piece.
    void PlaceSmartPopupButton();
    void DestroySmartPopupButton();
    // After the controls of a document were placed: the button of an item of that document follows
    // its item (and goes when the item is gone).
    void ControlsPlaced(TCustomRVFormattedData* rvData) override;

    // --- answered from the control ---
    bool GetWordWrap() override;
    TRVOptions GetOptions() override;
    void SetOptions(TRVOptions value) override;
    TRVFOptions GetRVFOptions() override;
    void SetRVFOptions(TRVFOptions value) override;
    TRVRTFOptions GetRTFOptions() override;
    void SetRTFOptions(TRVRTFOptions value) override;
    TRVFWarnings GetRVFLoadWarnings() override;
    void SetRVFLoadWarnings(TRVFWarnings value) override;
    TRVFReaderStyleMode GetRVFTextStylesReadMode() override;
    TRVFReaderStyleMode GetRVFParaStylesReadMode() override;
    TRVFlags GetFlags() override;
    void SetFlags(TRVFlags value) override;
    int GetMaxLength() override;
    TRVStyle* GetRVStyle() override;
    TRVPaletteAction GetDoInPaletteMode() override;
    TRVBiDiMode GetBiDiMode() override;
    qv::TColor GetColor() override;
    qv::Canvas* GetFormatCanvasEx(qv::Canvas* canvas) override;
    int GetVShift() override;
    void GetOrigin(int& x, int& y) override;
    void GetOriginEx(int& x, int& y) override;
    int GetAreaWidth() override;
    int GetAreaHeight() override;
    int GetLeftMargin() override;
    int GetRightMargin() override;
    int GetTopMargin() override;
    int GetBottomMargin() override;
    int GetMinTextWidth() override;
    int GetMaxTextWidth() override;
    int GetWidth() override;
    int GetHeight() override;
    // Tells the scroller the area: width in pixels, height rounded up to whole small steps.
    void SetDocumentAreaSize(int width, int height, bool updateH) override;
    // After every format: a small step that keeps the height within 32000 units while the
    // vertical bar may show, back to 10 when that suffices.
    void AdjustVScrollUnits() override;
    int GetHOffs() override;
    int GetVOffs() override;
    void ScrollTo(int y, bool redraw) override;
    void HScrollTo(int x) override;
    int GetVSmallStep() override;
    TRVBackground* GetBackground() override;
    qv::Canvas* GetCanvas() override;
    void* GetParentControl() override;
    bool IsMainDocument() const override { return true; }
    std::string GetDelimiters() override;
    std::string GetNoteText() override;
    // The control's RTF import settings (made on first use).
    TRVRTFReaderProperties* GetRTFReadProperties() override;
    // The control's page parameters; nullptr when allowCreate is false and it has none yet.
    TRVDocParameters* GetDocParameters(bool allowCreate) override;
    // The control's RTF page, else its page parameters.
    const TRVDocParameters* GetRTFPage() override;
    // Root only: the control's document property strings (nullptr otherwise).
    qv::TStringList* GetDocProperties() override;
    // The control's OnImportPicture; nullptr without one.
    std::unique_ptr<TRVGraphic> ImportPicture(const std::string& location, int width, int height,
        bool& invalid) override;
    TCustomRVData* GetActiveSubRVData() override;
    TCustomRVItemInfo* GetActiveSubRVDataItem() override;
    // The control keeps the active sub-document.
    void AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item) override;
    void StoreActiveSubRVData(TCustomRVData* rvData) override;
    void UnassignActiveSubRVData(TCustomRVData* rvData) override;
    // Styles no item used were deleted: an open cell editor's document takes the renumbering too.
    void AfterDeleteStyles(TRVDeleteUnusedStylesData& data) override;
    // The control's in-place cell editor.
    void DestroyInplaceEditor() override;
    void* GetInplaceEditor() override;
    void Clear() override;

    // --- font cache ---
    void CreateFontCache(qv::Canvas& canvas) override;
    TRVFontInfoCache* GetFontCache(qv::Canvas& canvas, TCustomRVFormattedData* rvData) override;
    void ReleaseFontCache(TRVFontInfoCache*& cache) override;

    // --- animations ---
    bool AnimationAllowed() override;
    bool AddAnimator(TRVAnimator& animator) override;
    void ResetAnimators() override;

    // --- repaint requests and events ---
    void InvalidateParentControl() override;
    void RefreshParentControl() override;
    void InvalidateParentControlRect(const qv::TRect& rect) override;
    void UpdateParentControl() override;
    void CanvasDrawn(const qv::TRect& rect) override;
    bool IsControlDestroying() override;
    bool IsControlFocused() override;
    void DisableControlAlign() override;
    void EnableControlAlign() override;
    void DoSelect() override;
    void DoRVMouseMove(int id) override;
    void FireJump(int id) override;
    int GetFirstJumpNo() override;
    bool HasOnCopy() override;
    bool CanPostDragStart() override;
    bool PostDragStart(int x, int y) override;
    void DoCopy() override;
    bool HasOnJump() override;
    bool HasOnRVDblClick() override;
    bool HasOnRVMouseDown() override;
    bool HasOnRVMouseUp() override;
    void DoRVDblClick(const std::string& word, int styleNo) override;
    bool HasOnRVRightClick() override;
    void DoRVRightClick(const std::string& word, int styleNo, int screenX, int screenY) override;
    qv::TPoint ClientToScreen(qv::TPoint point) override;
    void DoRVMouseDown(int button, int shift, int itemNo, int x, int y) override;
    void DoRVMouseUp(int button, int shift, int itemNo, int x, int y) override;
    TCursor GetNormalCursor() override;
    // The cursor the mouse asked for, shown over the control's viewport.
    void SetDocumentCursor(TCursor cursor) override;
    TCursor DocumentCursor = 0;
    bool HasOnCheckpointVisible() override;
    TCPEventKind GetCPEventKind() override;
    void DoCheckpointVisible(TRVCPInfo* checkpoint) override;
    void DoProgress(int operation, int stage, int percent) override;
    bool IsProgressAssigned() override;
    // Root only: a link read in becomes a link item (a bullet a hot spot, a picture a hot picture)
    // and gets its tag from OnReadHyperlink; a link written out gets its target from
    // OnWriteHyperlink when that is assigned, else from OnURLNeeded.
    void ReadHyperlink(const std::string& target, const std::string& extra, const std::string& itemText,
        TRVTag& tag, int& styleNo, TRVLoadFormat format) override;
    void WriteHyperlink(int id, TCustomRVData* rvData, int itemNo, TRVSaveFormat format, std::string& target,
        std::string& extras) override;
    // --- the control's export and reading events ---
    // OnSaveItemToFile with doDefault preset: true when the handler wrote the item (cleared
    // doDefault); false without a handler.
    bool SaveItemToFile(const std::string& path, TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
        bool unicode, std::string& text) override;
    // Text cleared, then OnSaveComponentToFile; true when it gave text.
    bool SaveComponentToFile(const std::string& path, TRVControl* control, TRVSaveFormat format,
        std::string& text) override;
    void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, std::string& text,
        TCustomRVData* rvData) override;
    // Root only: OnControlAction.
    void ControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) override;
    // The item's own hint through OnItemHint; the hint given when that leaves it empty.
    void GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint) override;
    std::unique_ptr<TRVGraphic> RVFPictureNeeded(const std::string& name, const TRVTag& tag) override;
    std::unique_ptr<TRVControl> RVFControlNeeded(const std::string& name, const TRVTag& tag) override;
    TCustomImageList* RVFImageListNeeded(int imageListTag) override;
    // OnHTMLSaveImage with doDefault preset: true when the handler gave the location itself.
    bool HTMLSaveImage(TCustomRVData* rvData, int itemNo, const std::string& path, qv::TColor backColor,
        std::string& location) override;
    void SaveImage2(const TRVGraphic& graphic, TRVSaveFormat format, const std::string& path,
        const std::string& imagesPrefix, int& imgSaveNo, std::string& location, bool& doDefault) override;
    void SaveRTFExtra(TRVRTFSaveArea area, const TCustomRVInfo* style, const TCustomRVItemInfo* item, int index1,
        int index2, bool inStyleSheet, std::string& rtfCode) override;
    void SaveHTMLExtra(TRVHTMLSaveArea area, bool css, std::string& htmlCode) override;
    void DoSaveParaToHTML(TCustomRVData* rvData, int itemNo, bool css, bool opening, std::string& htmlCode) override;
    // Root only: OnAddStyle.
    void DoAddStyle(TCustomRVInfo& styleInfo) override;

    // Root only: the hint of the item under the mouse becomes the control's hint and is shown as
    // a tool tip at the cursor (an empty one hides it), unless HintHandler shows it.
    void ShowItemHint(const std::string& hint) override;

protected:
    QWidget* OwnControl() override;
    // The control of a control item whose widget is (or holds) the window.
    const TRVControl* EmbeddedControlOf(QWidget* window) override;
    bool FocusNextWindow(bool backward) override;

private:
    // The document is its control's own root (flag rvflRoot).
    bool IsRoot();
};
