// Printable documents: a formatted copy of a document that shares the items of its source and
// draws any of its pages on any canvas; its split into pages (page records, the page-end rule
// that keeps lines and paragraphs together, items cut into parts, the footnotes each page
// collects); the main printed document with its page geometry; and the documents placed in
// rectangles of a page: headers, footers, footnotes and endnotes.
//
// Units: PtRVData.cpp (the printable base and drawing a page), PtRVData_Pages.cpp (pagination),
// PtRVData_Main.cpp (the main printed document, rectangles and notes).
#pragma once

#include "richtext/layout/RVRVData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {
class Bitmap;
class Canvas;
class TRegion;
}
class TCustomPrintableRV;
class TCustomRVPrint;
class TRVFootnotePtblRVData;
class TRVFootnoteItemInfo;
class TRVEndnoteItemInfo;
class TRectPtblRVData;

enum TRVPrintingStep { rvpsStarting, rvpsProceeding, rvpsFinished };

// The footnote documents referenced on one page, in the order they were met; does not own them.
class TRVFootnoteRefList {
public:
    std::vector<TRVFootnotePtblRVData*> Items;
    int Count() const { return static_cast<int>(Items.size()); }
    TRVFootnotePtblRVData* operator[](int index) const { return Items.at(static_cast<size_t>(index)); }
    bool Contains(const TRVFootnotePtblRVData* note) const;
    void Add(TRVFootnotePtblRVData* note) { Items.push_back(note); }
    // False when the note was not in the list.
    bool Remove(const TRVFootnotePtblRVData* note);
    // By the notes' numbers in the document.
    void SortByNumber();
};

// One page of a paginated document.
class TRVPageInfo {
public:
    // Document Y (device pixels) where the page starts; for a page that begins with a split piece,
    // minus that paragraph's space before.
    int TopY = 0;
    int FirstPiece = 0;
    // 0, or the 1-based number of the part of the first piece this page shows.
    int FirstPartNo = 0;
    // The top used for the pieces after a continued first part.
    int ContinuedTop = 0;
    // Height used on the page: the bottom of its last line (with the space after) minus TopY, or
    // minus ContinuedTop when the page begins inside a part.
    int UsedHeight = 0;
    // The footnotes referenced on the page; owned by the record, the note documents are not.
    std::unique_ptr<TRVFootnoteRefList> PageFootnotes;

    // The five integers and a new list of the same notes (none when the source has none).
    void Assign(const TRVPageInfo& source);
};

// The pages in order; page n is entry n - 1. Owns its records.
class TRVPageCollection {
public:
    int Count() const { return static_cast<int>(m_pages.size()); }
    // Raises EListError outside the list.
    TRVPageInfo& Items(int index) const;
    TRVPageInfo& Add();
    void Clear() { m_pages.clear(); }
    // Keeps the first count pages (a page taken back).
    void Truncate(int count)
    {
        if (count >= 0 && count < Count())
            m_pages.resize(static_cast<size_t>(count));
    }

private:
    std::vector<std::unique_ptr<TRVPageInfo>> m_pages;
};

// A formatted document that draws one page of itself on any canvas; formats on a printing canvas
// and answers the questions of its place from its printing control, with no scroll bars and no
// window. Its hooks tell headers, footers, hyperlinks and checkpoints where they are drawn.
class TCustomPrintableRVData : public TZozaRizaRVData {
public:
    TCustomPrintableRVData(TCustomPrintableRV& control, bool shareItems);
    ~TCustomPrintableRVData() override;

    // The notes draw no page colour.
    bool Transparent = false;

    TCustomPrintableRV& PrintControl() const { return *m_printControl; }
    // Forgets the items of the source (the pieces first): the document shows an empty list.
    void StopSharing();

    // --- virtual operations ---
    // The background drawn under pages; nullptr here.
    virtual TRVBackground* GetPrintBackground() { return nullptr; }
    // Document Y shown at the top of the page's text area (0 here).
    virtual int GetPageTopCoord(int pageNo);
    // Device Y of the text area on the page (0 here).
    virtual int GetPrintAreaTop() { return 0; }
    // GetPageTopCoord for the pieces after a continued first part (0 here).
    virtual int GetPageTopCoord2(int pageNo);
    // Drawn before and after the text of a page (nothing here).
    virtual void PrePaintPage(qv::Canvas&, int, bool, bool) { }
    virtual void PostPaintPage(qv::Canvas&, int, bool) { }
    // Raises for an invalid page number (nothing here).
    virtual void CheckPageNo(int) { }
    virtual TRVColorMode GetColorMode() { return rvcmPrinterColor; }
    // The print component's OnPrintComponent picture of a control; nullptr when unassigned or
    // left empty.
    std::unique_ptr<qv::Bitmap> PrintedControlImage(TRVControl& control) override;
    // Told where a hyperlink piece and an item with a checkpoint are drawn (nothing here).
    virtual void DoDrawHyperlink(TCustomRVData*, int, const qv::TRect&) { }
    virtual void DoDrawCheckpoint(TCustomRVData*, int, int, int) { }
    virtual bool PageExists(int) { return true; }
    // The pieces of a page: the first, the part of the first (-1 when the page does not begin
    // inside a part) and the last; here every piece, no part.
    virtual void GetDrawItemsRange(int pageNo, int& first, int& part, int& last);
    // Device X of the page's text area (0 here).
    virtual int GetPrintAreaLeft(int) { return 0; }
    // Draws the page: background, paragraph decoration, items and text at device positions, the
    // hooks before and after. Raises EZozaRizaError "Style of printable TZozaRiza component is not
    // assigned" without a style sheet. The resolution record is the one of the formatting, so a
    // page is drawn the same on the printer and on a canvas mapped to it (previews).
    virtual void DrawPage(int pageNo, qv::Canvas& canvas, bool preview, bool correction);
    // Fills an item's bitmap with what lies beneath it at (x, y) of the page (screen pixels; with
    // usePieceOffset relative to the piece being drawn); the item being drawn then draws those
    // layers of its own background over it.
    virtual void DrawBackgroundToBitmap(int x, int y, bool usePieceOffset, TRVBackgroundLayers itemLayers,
        const TRVScreenAndDevice& sad, qv::Bitmap& bitmap);

    // --- dynamic hooks ---
    // A canvas to format on (nullptr here) and its release (it is freed here).
    virtual std::unique_ptr<qv::Canvas> CreatePrintCanvas();
    virtual void FreePrintCanvas(std::unique_ptr<qv::Canvas> canvas);
    // The document reported to the hyperlink and checkpoint hooks; nullptr here.
    virtual TCustomRVData* GetEventRVData() { return nullptr; }
    // True: footnote references are not collected (notes themselves).
    virtual bool NoFootnotes() { return false; }
    virtual void Formatting(int, TRVPrintingStep) { }
    // Where the text starts below the top of the first page and of every further page.
    virtual int GetFirstPageTop() { return 0; }
    virtual int GetNextPageTop() { return 0; }
    // Told the bottom of the text on the last formatted page, and each finished page's number.
    virtual void SetTextEnd(int) { }
    virtual void AdjustTextEnd(int) { }
    // Whether a page whose text starts below an offset may stay empty when its first block does
    // not fit (the block moves whole to the next page).
    virtual bool AllowEmptyAfterOffset() { return true; }
    // The resolution record pages are drawn with: the one of the formatting.
    virtual const TRVScreenAndDevice& PrintResolution();

    // The list of a first paragraph that began before the document, from the control.
    bool GetFirstParaListInfo(int& listNo, int& level) override;

    // --- the place of the document: no window, no scrolling ---
    int GetWidth() override;
    int GetHeight() override;
    int GetAreaWidth() override { return GetWidth(); }
    int GetAreaHeight() override { return GetHeight(); }
    void SetDocumentAreaSize(int, int, bool) override { }
    void AdjustVScrollUnits() override { }
    int GetHOffs() override { return 0; }
    int GetVOffs() override { return 0; }
    int GetVShift() override { return 0; }
    void ScrollTo(int, bool) override { }
    void HScrollTo(int) override { }
    bool AnimationAllowed() override { return false; }
    bool IsControlFocused() override { return false; }
    void InvalidateParentControl() override { }
    void RefreshParentControl() override { }
    void InvalidateParentControlRect(const qv::TRect&) override { }
    void UpdateParentControl() override { }
    void CanvasDrawn(const qv::TRect&) override { }

protected:
    // The page being drawn (0 outside DrawPage), its first piece's part and the piece drawn now.
    int m_pageNo = 0;
    int m_drawingPiece = -1;
    // Y of the current item on the page, device pixels.
    int m_currentItemY = 0;
    // The page background while a page is drawn.
    std::unique_ptr<qv::Bitmap> m_pageBackground;

private:
    void DrawParagraphDecoration(qv::Canvas& canvas, TRVStyle& style, const TRVScreenAndDevice& sad, int first,
        int part, int last, int topCoord, int left);
    void DrawTextPiece(qv::Canvas& canvas, TRVStyle& style, int pieceNo, int left, int top, bool preview,
        bool correction);
    void DrawItemPiece(qv::Canvas& canvas, TRVStyle& style, const TRVScreenAndDevice& sad, int pieceNo, int part,
        int left, int y, bool preview, bool correction);
    // The bottom of a piece on the page: a continued first part counts its part height, a split
    // last piece its part 0.
    int PieceBottomOnPage(int pieceNo, int first, int part, int last, int topCoord);

    TCustomPrintableRV* m_printControl;
    // The empty list a document that stopped sharing shows.
    std::unique_ptr<TCustomRVData> m_noItems;
};

// A printable document split into pages.
class TCustomMultiPagePtblRVData : public TCustomPrintableRVData, public TRVPageStarts {
public:
    TCustomMultiPagePtblRVData(TCustomPrintableRV& control, bool shareItems);
    ~TCustomMultiPagePtblRVData() override;

    TRVPageCollection Pages;

    // Fills the current page from pieceNo on and adds the record of the next page. The caller
    // keeps pieceNo, pageTop, splitPending, y and pageStartY between the calls and sets
    // footnoteList to nothing and availableHeight to the page's text height before each.
    void FormatNextPage(int& pieceNo, int& pageTop, bool footnotesShrinkPage,
        std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight, bool& splitPending, int& y,
        int& pageStartY);
    // Whether the first unbreakable block of the document fits into height (with
    // onlyAskForSecondLine: whether the document has more than one line). An empty document fits.
    bool FirstLinesFit(int height, bool onlyAskForSecondLine, const TRVScreenAndDevice& sad, bool separatorCounted,
        bool footnotesShrinkPage);
    // Saves page pageNo as RVF (the page is the selection of scope 2); false on failure.
    bool SavePageAsRVF(TStream& stream, int pageNo, qv::TColor color, TRVBackground* background,
        TRVLayoutInfo* layout);
    // The printable document of a footnote item (nullptr when absent) and the separator height,
    // from the printing control.
    TRVFootnotePtblRVData* GetFootnoteRVData(const TRVFootnoteItemInfo* item);
    int GetNoteSeparatorHeight();
    // Called for each completed page whose footnotes are to be placed (the main document's).
    virtual void PlaceFootnotes(TRVFootnoteRefList*, int) { }

    // Piece geometry of pagination: the device-pixel space before and after of a piece's
    // paragraph, the lowest bottom of the line ending at a piece plus its space after, the
    // highest top of the line starting at a piece minus its space before.
    int SpaceBefore(int pieceNo);
    int SpaceAfter(int pieceNo);
    int BottomOf(int pieceNo);
    int TopOf(int pieceNo);

    // --- overrides ---
    // The pieces go, and the pages with them.
    void ResetFormatting() override;
    int GetPageTopCoord(int pageNo) override;
    int GetPageTopCoord2(int pageNo) override;
    bool PageExists(int pageNo) override;
    void GetDrawItemsRange(int pageNo, int& first, int& part, int& last) override;
    using TCustomRVFormattedData::GetSelectionBounds;
    void GetSelectionBounds(int scope, int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
        TCustomRVItemInfo*& selectedItem, TRVMultiDrawItemPart*& firstPart, TRVMultiDrawItemPart*& lastPart) override;

    // --- page starts for the viewer's soft page breaks ---
    int GetPageCount() override { return Pages.Count(); }
    bool PageStartsInPart(int pageNo) override;
    void RecordPageStartInPart(int pageNo, TCustomRVFormattedData& shown) override;
    void GetPageStartPosition(int pageNo, int& itemNo, int& offset, int& extraData) override;

protected:
    // The split piece a page begins inside (nullptr when it does not), with its part index.
    TRVMultiDrawItemPart* PagePart(int pageNo, int& pieceNo);
    // The page-end rule: where the page that piece b overflows ends. True when the break moved
    // away from b.
    bool PageEnd(int b, bool splitCase, bool overflowingPiece, int& pieceNo, int& pageTop, bool footnotesShrinkPage,
        std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight, bool& splitPending, int& pageStartY);
    // The current page's list goes to the record of the page before the last one, whose notes
    // are placed.
    void CompletePage(int pageIndex, std::unique_ptr<TRVFootnoteRefList>& footnoteList);
    // The note of a footnote reference piece added to the page; false when the piece refers to
    // none or the note is there already.
    bool CollectFootnote(int pieceNo, std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage);
    void TakeBackFootnote(int pieceNo, std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage);
    bool StartsParagraph(int pieceNo);
    int LineStartOf(int pieceNo);

    // The page SavePageAsRVF saves.
    int m_savePageNo = 0;
};

// The main printed document of a print component, with its own canvas while formatting and the
// geometry of the paper: margins of the text area, the printable area and the unprintable edges.
class TCustomMainPtblRVData : public TCustomMultiPagePtblRVData {
public:
    TCustomMainPtblRVData(TCustomPrintableRV& control, bool shareItems);
    ~TCustomMainPtblRVData() override;

    // The canvas of the running formatting (owned while formatting; nullptr otherwise).
    std::unique_ptr<qv::Canvas> FormatCanvasOwned;
    qv::Canvas* FormatCanvas = nullptr;
    // The document's top and bottom margins in device pixels, and the source's in screen pixels.
    int DocTopMarginPix = 0;
    int DocBottomMarginPix = 0;
    int SourceTopMargin = 0;
    int SourceBottomMargin = 0;
    TRVScreenAndDevice PrnSaD;
    bool TransparentBackground = false;
    // The text area's margins in device pixels, measured from the printable area.
    int MarginLeft = 0;
    int MarginTop = 0;
    int MarginRight = 0;
    int MarginBottom = 0;
    // The physical offsets of the printable area and the unprintable widths at right and bottom.
    int PhysOffsetX = 0;
    int PhysOffsetY = 0;
    int UnprintableRight = 0;
    int UnprintableBottom = 0;
    TRVColorMode ColorMode = rvcmPrinterColor;
    // The last formatting had a canvas.
    bool HadCanvas = false;

    // Resolution record of the canvas (the core's pixels-per-inch override replacing both screen
    // values), the document margins in device pixels and the canvas font's resolution.
    void PrepareResolution(qv::Canvas& canvas);
    // The page geometry of the printer (margins, header, footer, the client size of the printing
    // control) on the formatting canvas; nothing here.
    virtual void PreparePageGeometry(qv::Canvas&) { }
    // The printable area in device pixels: width and height of the page inside the paper edges.
    virtual int GetPrintableWidth();
    virtual int GetPrintableHeight();

    TRVColorMode GetColorMode() override { return ColorMode; }
    qv::Canvas* GetFormatCanvasEx(qv::Canvas* canvas) override;
    qv::Canvas* GetCanvas() override;
    void GetScaleInfo(qv::Canvas& canvas, TRVScreenAndDevice& sad) override;
    const TRVScreenAndDevice& PrintResolution() override { return PrnSaD; }
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    TRVBackground* GetPrintBackground() override;
    TCustomRVData* GetEventRVData() override { return this; }
    int GetPrintAreaTop() override { return MarginTop; }
    int GetPrintAreaLeft(int) override { return MarginLeft; }
    int GetPageTopCoord(int pageNo) override;
    int GetPageTopCoord2(int pageNo) override;
    int GetFirstPageTop() override;
    void SetTextEnd(int y) override;
    void AdjustTextEnd(int pageNo) override;
    void PlaceFootnotes(TRVFootnoteRefList* list, int pageNo) override;
    void PostPaintPage(qv::Canvas& canvas, int pageNo, bool preview) override;
    void CheckPageNo(int pageNo) override;
    void DrawPage(int pageNo, qv::Canvas& canvas, bool preview, bool correction) override;
    qv::TColor GetColor() override;

protected:
    // The footnotes of a page and their separator.
    void DrawFootnotes(qv::Canvas& canvas, int pageNo, bool preview);
};

// The main printed document of TRVPrint: page geometry from the printer, mirrored margins,
// header and footer, the page events and clipping to the margins.
class TPrintableRVData : public TCustomMainPtblRVData {
public:
    explicit TPrintableRVData(TCustomPrintableRV& control);
    ~TPrintableRVData() override;

    // The left margin (device pixels) of even pages with mirrored margins.
    int EvenLeftMargin = 0;
    std::unique_ptr<TRectPtblRVData> Header;
    std::unique_ptr<TRectPtblRVData> Footer;
    int HeaderYMM = 10;
    int FooterYMM = 10;
    // The page size of the printer object's printable area (device pixels) of the last formatting.
    int PageWidth = 0;
    int PageHeight = 0;

    void PreparePageGeometry(qv::Canvas& canvas) override;

    std::unique_ptr<qv::Canvas> CreatePrintCanvas() override;
    int GetPrintableWidth() override { return PageWidth; }
    int GetPrintableHeight() override { return PageHeight; }
    int GetPrintAreaLeft(int pageNo) override;
    void Formatting(int pageNo, TRVPrintingStep step) override;
    void PrePaintPage(qv::Canvas& canvas, int pageNo, bool preview, bool correction) override;
    void PostPaintPage(qv::Canvas& canvas, int pageNo, bool preview) override;

private:
    // The canvas's clip region while a page is drawn (nullptr: the canvas had none).
    std::unique_ptr<qv::TRegion> m_savedClip;
};

// A printable document shown in a rectangle of a page (headers, footers, footnotes, table
// cells): the items of a source document, the canvas, resolution, colour mode and events of the
// main printed document.
class TRectPtblRVData : public TCustomMultiPagePtblRVData {
public:
    TRectPtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument, TCustomRVData& source);
    ~TRectPtblRVData() override;

    TCustomRVData* Source;
    TCustomMainPtblRVData* MainDocument;
    int Left = 0;
    int Top = 0;
    int DX = 0;
    int DY = 0;
    int Width = 0;
    int Height = 0;
    bool InheritBackground = false;
    qv::TColor Color = qv::clNone;

    int GetPrintAreaLeft(int) override { return Left + DX; }
    int GetPrintAreaTop() override { return Top + DY; }
    int GetPageTopCoord(int pageNo) override;
    int GetPageTopCoord2(int pageNo) override;
    int GetWidth() override { return Width; }
    int GetHeight() override { return Height; }
    int GetLeftMargin() override { return 0; }
    int GetRightMargin() override { return 0; }
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    int GetMinTextWidth() override { return 0; }
    int GetMaxTextWidth() override { return 0; }
    qv::TColor GetColor() override { return Color; }
    TRVColorMode GetColorMode() override { return MainDocument->GetColorMode(); }
    qv::Canvas* GetFormatCanvasEx(qv::Canvas* canvas) override { return MainDocument->GetFormatCanvasEx(canvas); }
    qv::Canvas* GetCanvas() override { return MainDocument->GetCanvas(); }
    void GetScaleInfo(qv::Canvas& canvas, TRVScreenAndDevice& sad) override { MainDocument->GetScaleInfo(canvas, sad); }
    const TRVScreenAndDevice& PrintResolution() override { return MainDocument->PrintResolution(); }
    TCustomRVData* GetParentData() override { return MainDocument; }
    TCustomRVData* GetRootData() override { return MainDocument->GetRootData(); }
    TCustomRVData* GetAbsoluteParentData() override { return MainDocument; }
    TCustomRVData* GetAbsoluteRootData() override { return MainDocument->GetAbsoluteRootData(); }
    void DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const qv::TRect& rect) override
    {
        MainDocument->DoDrawHyperlink(rvData, itemNo, rect);
    }
    void DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y) override
    {
        MainDocument->DoDrawCheckpoint(rvData, itemNo, x, y);
    }
    bool NoFootnotes() override { return MainDocument->NoFootnotes(); }
    TCustomRVData* GetEventRVData() override { return Source; }
    std::string GetNoteText() override { return Source->GetNoteText(); }
    void DrawBackgroundToBitmap(int x, int y, bool usePieceOffset, TRVBackgroundLayers itemLayers,
        const TRVScreenAndDevice& sad, qv::Bitmap& bitmap) override;
};

// The printable text of one footnote, placed above the bottom margin of its page.
class TRVFootnotePtblRVData : public TRectPtblRVData {
public:
    TRVFootnotePtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument,
        TRVFootnoteItemInfo& footnote);

    // The 1-based position of the note among the footnotes of its page.
    int NumberOnPage = 0;
    TRVFootnoteItemInfo* Footnote;
    // The printable document holding the reference and the index of the reference's piece there.
    TCustomMultiPagePtblRVData* ReferenceRVData = nullptr;
    int ReferencePieceNo = -1;

    bool NoFootnotes() override { return true; }
    bool GetPrintedFootnote(TRVSeqItemInfo*& note, int& numberOnPage) override;
};

// The printable text of one endnote: the text flow after the main text, from the end of the
// main text (or a new page) on.
class TRVEndnotePtblRVData : public TCustomMultiPagePtblRVData {
public:
    TRVEndnotePtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument,
        TRVEndnoteItemInfo& endnote);

    TRVEndnoteItemInfo* Endnote;
    TCustomMainPtblRVData* MainDocument;
    // Offsets from the top of the text area where the note starts on its first and its further
    // pages; the Y below which the next note may start on its last page.
    int FirstTop = 0;
    int NextTop = 0;
    int TextEnd = 0;
    bool StartsOnNewPage = false;

    qv::Canvas* GetFormatCanvasEx(qv::Canvas* canvas) override { return MainDocument->GetFormatCanvasEx(canvas); }
    qv::Canvas* GetCanvas() override { return MainDocument->GetCanvas(); }
    void GetScaleInfo(qv::Canvas& canvas, TRVScreenAndDevice& sad) override { MainDocument->GetScaleInfo(canvas, sad); }
    const TRVScreenAndDevice& PrintResolution() override { return MainDocument->PrintResolution(); }
    TRVColorMode GetColorMode() override { return MainDocument->GetColorMode(); }
    TCustomRVData* GetParentData() override { return MainDocument; }
    TCustomRVData* GetRootData() override { return MainDocument->GetRootData(); }
    TCustomRVData* GetAbsoluteParentData() override { return MainDocument; }
    TCustomRVData* GetAbsoluteRootData() override { return MainDocument->GetAbsoluteRootData(); }
    int GetPrintAreaLeft(int pageNo) override { return MainDocument->GetPrintAreaLeft(pageNo); }
    int GetPrintAreaTop() override { return MainDocument->GetPrintAreaTop(); }
    int GetWidth() override { return MainDocument->GetWidth(); }
    int GetHeight() override { return MainDocument->GetHeight(); }
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    TCustomRVData* GetEventRVData() override;
    int GetFirstPageTop() override { return FirstTop; }
    int GetNextPageTop() override { return NextTop; }
    void SetTextEnd(int y) override { TextEnd = y; }
    void AdjustTextEnd(int pageNo) override { TextEnd += pageNo == 1 ? FirstTop : NextTop; }
    bool NoFootnotes() override { return true; }
    bool AllowEmptyAfterOffset() override { return false; }
    int GetPageTopCoord(int pageNo) override;
    int GetPageTopCoord2(int pageNo) override;
    void DoDrawHyperlink(TCustomRVData* rvData, int itemNo, const qv::TRect& rect) override
    {
        MainDocument->DoDrawHyperlink(rvData, itemNo, rect);
    }
    void DoDrawCheckpoint(TCustomRVData* rvData, int itemNo, int x, int y) override
    {
        MainDocument->DoDrawCheckpoint(rvData, itemNo, x, y);
    }
    std::string GetNoteText() override;
};

// The printing piece of a footnote reference: it carries the printable note, whose number on its
// page it shows.
class TRVFootnoteDrawItem : public TRVDrawLineInfo {
public:
    TRVFootnotePtblRVData* DocumentRVData = nullptr;
    int GetFootnoteNumberOnPage() const override;
};

// Every footnote of a source as a printable document, sorted by the address of the footnote item
// so that a note's document is found by binary search. Owns the documents.
class TRVFootnoteList {
public:
    int Count() const { return static_cast<int>(m_notes.size()); }
    TRVFootnotePtblRVData* operator[](int index) const { return m_notes.at(static_cast<size_t>(index)).get(); }
    void Add(std::unique_ptr<TRVFootnotePtblRVData> note) { m_notes.push_back(std::move(note)); }
    void SortByItem();
    // nullptr when absent.
    TRVFootnotePtblRVData* FindByItem(const TRVFootnoteItemInfo* item) const;

private:
    std::vector<std::unique_ptr<TRVFootnotePtblRVData>> m_notes;
};

// Where an endnote's text starts or continues at the top of the endnote area of one page: the
// endnote's index and its page (-1 and -1: no endnote text on the page).
struct TRVEndnotePage {
    int Index = -1;
    int Page = -1;
};

// The printable documents of every endnote in document order (owned) and one page record per
// printed page from the main text's last page on.
class TRVEndnoteList {
public:
    int Count() const { return static_cast<int>(m_notes.size()); }
    TRVEndnotePtblRVData* operator[](int index) const { return m_notes.at(static_cast<size_t>(index)).get(); }
    void Add(std::unique_ptr<TRVEndnotePtblRVData> note) { m_notes.push_back(std::move(note)); }
    std::vector<TRVEndnotePage> Pages;

private:
    std::vector<std::unique_ptr<TRVEndnotePtblRVData>> m_notes;
};

// Makes footnote references of documents formatted for printing with page-reset numbering
// print through TRVFootnoteDrawItem; called by the printing controls.
void RegisterFootnoteDrawItems();
