// Printing: the print component that formats a viewer's document a second time on the printer's
// canvas in a hidden printing control, cuts it into pages with footnotes and endnotes, prints any
// range of pages with copies and collation, draws any page into a rectangle of another canvas for
// previews, and reports progress through events.
#pragma once

#include "richtext/layout/PtRVData.h"
#include "richtext/layout/ZozaRiza.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class TCustomRVPrint;
class TRVPrint;

enum TRVFixMarginsMode : std::uint8_t { rvfmmAutoCorrect, rvfmmIgnore };

// Progress of formatting and printing: the printing control, the page completed and the step.
using TRVPrintingEvent = std::function<void(TCustomZozaRiza& sender, int pageCompleted, TRVPrintingStep step)>;
// Before and after the text of a page: the whole page and its print area in device pixels.
using TRVPagePrepaintEvent = std::function<void(TRVPrint& sender, int pageNo, qv::Canvas& canvas, bool preview,
    const qv::TRect& pageRect, const qv::TRect& printAreaRect)>;
// A control item asks for the picture of its control as printed; leaving it empty keeps the
// item's own picture.
using TRVPrintComponentEvent
    = std::function<void(TCustomRVPrint& sender, TRVControl* printMe, std::unique_ptr<qv::Bitmap>& componentImage)>;

// The hidden control whose document is formatted for printing. It never shows: no border, no
// scroll bars, top and bottom margins 0, flags of a printing document (controls not placed, items
// make their printing pieces). Its client size is the text area of the page in device pixels,
// kept here rather than in the window. Owns the note documents of the last formatting.
class TCustomPrintableRV : public TCustomZozaRiza {
public:
    explicit TCustomPrintableRV(TCustomRVPrint& print);
    ~TCustomPrintableRV() override;

    TCustomRVPrint& RVPrint() const { return *m_print; }
    TCustomMainPtblRVData& MainData() { return static_cast<TCustomMainPtblRVData&>(RVData()); }

    // The text area of the page in device pixels.
    int PageClientWidth = 0;
    int PageClientHeight = 0;
    // Height of the note separator and width of its pen, device pixels.
    int NoteSeparatorHeight = 0;
    int NoteSeparatorPenWidth = 1;
    std::unique_ptr<TRVEndnoteList> EndnoteList;
    std::unique_ptr<TRVFootnoteList> FootnoteList;
    // The list of the first paragraph of a document that begins inside one (from a layout record).
    int FirstParaListNo = -1;
    int FirstParaLevel = -1;

    // A layout record applied to the control: its margins and widths, and the list of a first
    // paragraph that began before the document (its document reports it).
    void ApplyLayout(const TRVLayoutInfo& layout) override;
    // Frees the note documents.
    void ClearNotes();
    // Stacks the notes of a finished page above its bottom margin, numbers them on the page and,
    // with the style sheet's FootnotePageReset, re-measures the reference labels.
    void PlaceFootnotes(TRVFootnoteRefList& list, int pageNo);
    // The short grey line above notes (one third of the width, or full width).
    void DrawNoteSeparator(int pageNo, int y, bool fullWidth, qv::Canvas& canvas);
    // The main document's page, then the endnotes of that page when endnotes exist and the page
    // is not before the main text's last page.
    void DrawPageWithEndnotes(int pageNo, qv::Canvas& canvas, bool preview, bool correction);
    // Sends pages first .. last to the current printer with copies (the device makes them when
    // it can and they are collated). Nothing when last < first. A failing job call aborts the job
    // (no half-written file), restores the printer's copy count and raises again.
    void PrintPages(int first, int last, const std::string& title, int copies, bool collate);

protected:
    void SetMainDocument(std::unique_ptr<TCustomMainPtblRVData> document);
    void DrawEndnotes(int pageNo, qv::Canvas& canvas, bool preview, bool correction);

private:
    TCustomRVPrint* m_print;
};

// The printing control of TRVPrint: margins in millimetres and mirrored margins.
class TPrintableRV : public TCustomPrintableRV {
public:
    explicit TPrintableRV(TCustomRVPrint& print);

    bool MirrorMargins = false;
    int LeftMarginMM = 20;
    int RightMarginMM = 20;
    int TopMarginMM = 20;
    int BottomMarginMM = 20;

    TPrintableRVData& PrintableData() { return static_cast<TPrintableRVData&>(RVData()); }
};

// The base of the print component and the report helper. Owns its printing control.
class TCustomRVPrint {
public:
    TCustomRVPrint();
    virtual ~TCustomRVPrint();
    TCustomRVPrint(const TCustomRVPrint&) = delete;
    TCustomRVPrint& operator=(const TCustomRVPrint&) = delete;

    bool PreviewCorrection = true;
    // Asked by control items for their printed picture (every printed document of this component).
    TRVPrintComponentEvent OnPrintComponent;
    // Set by FormatPages, cleared by Clear.
    bool Formatted = false;
    // Offset from the top of the first page at which the main text starts.
    int FirstPageTop = 0;
    // After formatting: where the next text could start on the last page (the end of the main
    // text, then of the endnotes).
    int TextEnd = 0;
    // Where the content ends on the last page, set only while notes are placed after the main
    // text (0 for a document without footnotes and endnotes).
    int LastPageEnd = 0;
    // Changes with every formatting (0 to 9999, then 0 again), so previews know whether a cached
    // page picture is still valid.
    int FormattingID = 0;

    TCustomPrintableRV& PrintableRV() const { return *m_control; }
    TRVColorMode GetColorMode() const;
    void SetColorMode(TRVColorMode mode);
    bool GetTransparentBackground() const;
    void SetTransparentBackground(bool value);

    // After loading: the printing control refreshes its palette.
    void Loaded();
    // Formats and paginates (displayOptions: 7, pictures, controls and bullets, is the only value
    // used); the page count: main text pages plus pages that only endnotes take.
    int FormatPages(int displayOptions = 7);
    // The main page count plus the endnote pages beyond the main text's last page; 0 before
    // formatting.
    int GetPagesCount();
    void Print(const std::string& title, int copies, bool collate);
    // Raises "Invalid page number is specified for printing" when first or last lies outside the
    // pages (and last is not below first).
    void PrintPages(int first, int last, const std::string& title, int copies, bool collate);
    // Draws a page scaled into rect of any canvas (anisotropic mapping); the canvas's mapping,
    // font resolution and origin are restored afterwards.
    void DrawPreview(int pageNo, qv::Canvas& canvas, const qv::TRect& rect);
    // The page's text area scaled into pageRect, with the canvas's pen and brush.
    void DrawMarginsRect(qv::Canvas& canvas, const qv::TRect& pageRect, int pageNo);
    // The physical offsets (left, top) and unprintable widths (right, bottom), in device pixels or
    // converted to screen pixels.
    void GetMinimalMargins(qv::TRect& rect, bool inScreenPixels);
    // The whole printable page (text area and its margins) in screen pixels.
    int GetPageWidthScreen();
    int GetPageHeightScreen();
    // The last formatting had a canvas to format on.
    bool Ready();
    virtual void Clear();
    // The control whose notes are printed.
    virtual TCustomZozaRiza* GetSourceZozaRiza();
    // Steps of FormatPages (and of the report helper).
    void PrepareFootnotes();
    void FixFootnotePositions();
    int FormatEndnotes();
    virtual bool IgnoreEndnotes() { return false; }
    // Progress of printing (TRVPrint raises OnSendingToPrinter); nothing here.
    virtual void SendingToPrinter(int, TRVPrintingStep) { }

protected:
    std::unique_ptr<TCustomPrintableRV> m_control;
    // Formatting starts: a new FormattingID, the notes of the control freed.
    void StartFormatting();
    // Pagination of the main document (step 4 of FormatPages).
    void Paginate();
};

// The print component of a viewer or editor.
class TRVPrint : public TCustomRVPrint {
public:
    TRVPrint();
    ~TRVPrint() override;

    TRVPrintingEvent OnFormatting;
    TRVPrintingEvent OnSendingToPrinter;
    TRVPagePrepaintEvent OnPagePrepaint;
    TRVPagePrepaintEvent OnPagePostpaint;
    bool ClipMargins = false;
    TRVFixMarginsMode FixMarginsMode = rvfmmAutoCorrect;

    TPrintableRV& Printable() const { return static_cast<TPrintableRV&>(*m_control); }
    // Margins in millimetres (20 after creation) and mirrored margins; they take effect at the
    // next formatting.
    int GetLeftMarginMM() const { return Printable().LeftMarginMM; }
    void SetLeftMarginMM(int value) { Printable().LeftMarginMM = value; }
    int GetRightMarginMM() const { return Printable().RightMarginMM; }
    void SetRightMarginMM(int value) { Printable().RightMarginMM = value; }
    int GetTopMarginMM() const { return Printable().TopMarginMM; }
    void SetTopMarginMM(int value) { Printable().TopMarginMM = value; }
    int GetBottomMarginMM() const { return Printable().BottomMarginMM; }
    void SetBottomMarginMM(int value) { Printable().BottomMarginMM = value; }
    bool GetMirrorMargins() const { return Printable().MirrorMargins; }
    void SetMirrorMargins(bool value) { Printable().MirrorMargins = value; }
    int GetHeaderYMM() const { return Printable().PrintableData().HeaderYMM; }
    void SetHeaderYMM(int value) { Printable().PrintableData().HeaderYMM = value; }
    int GetFooterYMM() const { return Printable().PrintableData().FooterYMM; }
    void SetFooterYMM(int value) { Printable().PrintableData().FooterYMM = value; }

    // Binds a viewer or editor: the printing document shares its items and takes its margins,
    // style sheet, palette mode, background, colour and direction. The source is forgotten when
    // it is destroyed.
    void AssignSource(TCustomZozaRiza* view);
    // Drops pages, notes and the source.
    void Clear() override;
    TCustomZozaRiza* GetSourceZozaRiza() override;
    // Header and footer documents, printed on every page at HeaderYMM and FooterYMM from the paper
    // edges. Nothing in the program supplies them; tests do. nullptr removes one.
    void SetHeader(TCustomRVData* source);
    void SetFooter(TCustomRVData* source);
    void SendingToPrinter(int pageCompleted, TRVPrintingStep step) override;

    // The form or frame the component belongs to (not owned); print actions look for the
    // component of the editor's owner.
    QPointer<QObject> Owner;
    // The first print component whose Owner is owner; nullptr when none.
    static TRVPrint* FindOwnedBy(const QObject* owner);

private:
    void ForgetSource();
    TCustomZozaRiza* m_source = nullptr;
    QMetaObject::Connection m_sourceGone;
};
