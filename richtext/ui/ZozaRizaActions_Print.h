// The print actions: print preview, print with the print dialog, quick print and page setup.
// While they print, every page gets the unit-wide header and footer, whose texts may hold the
// codes "&p" (page number), "&P" (page count), "&d" (date), "&t" (time) and "&&" (ampersand).
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

#include "richtext/layout/PtblRV.h"

#include <QPointer>

class TrvActionPrint;
class TrvActionPageSetup;

// The text with its codes expanded: pageNo + FirstPageNumber - 1 for "&p", pageCount for "&P",
// the short date and the long time for "&d" and "&t"; "&" before any other character and at
// the end stays as it is.
QString ExpandHeaderFooterCodes(const QString& text, int pageNo, int pageCount);

// The base of the printing actions: finds or makes the print component and draws the header
// and footer on its pages.
class TrvCustomPrintAction : public TrvAction {
    Q_OBJECT
public:
    explicit TrvCustomPrintAction(QObject* owner);
    // Enabled while actions are on, this one is not disabled, the editor holds an item and a
    // printer exists.
    void UpdateTarget(QWidget* target) override;

    // The control panel's print component, else the first one owned by owner, else a new one
    // owned by owner (created true). Its page pre-paint handler becomes PagePrepaint until
    // FinishPrint.
    TRVPrint* PreparePrint(QObject* owner, bool& created);
    // Puts the previous handler back; frees the component when it was made here.
    void FinishPrint(TRVPrint* print, bool created);
    // The previous handler, then the header and the footer.
    void PagePrepaint(TRVPrint& sender, int pageNo, qv::Canvas& canvas, bool preview, const qv::TRect& pageRect,
        const qv::TRect& printAreaRect);

protected:
    // Formats the editor's pages on the print component (soft page breaks shown when the
    // control panel asks for them); false, after a beep, when there are none.
    bool StartPrint(TCustomZozaRizaEdit& editor, TRVPrint& print);

private:
    TRVPagePrepaintEvent m_previousPrepaint;
};

// A window class: makes a window of the class with an owner.
using TFormClass = std::function<std::unique_ptr<QWidget>(QWidget* owner)>;

// "P&rint Preview": the pages in the preview window; its print button runs the print action.
class TrvActionPrintPreview : public TrvCustomPrintAction {
    Q_OBJECT
public:
    explicit TrvActionPrintPreview(QObject* owner);
    QPointer<TrvActionPrint> ActionPrint;
    QPointer<TrvActionPageSetup> ActionPageSetup;
    bool Maximized = false;
    // Asked for the class of the preview window (empty: TfrmRVPreview); a window of another
    // family raises EZozaRizaError "Preview form must be inherited from TfrmRVPreview".
    std::function<void(TrvActionPrintPreview&, TFormClass& formClass)> OnGetPreviewFormClass;
    void ExecuteTarget(QWidget* target) override;

private:
    // Shows the editor's pages in the preview window, its print command enabled when canPrint;
    // the window's modal result, mrNone when there were no pages to show.
    int ShowPreview(TCustomZozaRizaEdit& editor, bool canPrint);
};

// "&Print...": the print dialog (all pages, the selection or a range; copies, collation).
class TrvActionPrint : public TrvCustomPrintAction {
    Q_OBJECT
public:
    explicit TrvActionPrint(QObject* owner);
    // The name of the print job.
    std::string Title;
    void ExecuteTarget(QWidget* target) override;
};

// "&Print": every page once, without asking which; on the PDF file printer the print dialog
// asks for the file first, and cancelling it prints nothing.
class TrvActionQuickPrint : public TrvCustomPrintAction {
    Q_OBJECT
public:
    explicit TrvActionQuickPrint(QObject* owner);
    std::string Title;
    void ExecuteTarget(QWidget* target) override;
};

enum TrvPaperMarginsUnits : std::uint8_t { rvpmuMillimeters, rvpmuInches };

// The page set-up of a document that has its own (page parameters that differ in page size,
// margins, orientation or mirrored margins from those of a reset, in any unit) becomes the print
// component's margins and the current printer's orientation and paper. A document without one
// prints with the component's settings: each value that an earlier document's page put there,
// and nobody changed since, goes back to what it was before that page.
void ApplyDocParametersToPrint(TCustomZozaRiza& document, TRVPrint& print);
// The print component's margins and the current printer's orientation and paper become the
// document's page parameters (in their units).
void StoreDocParametersFromPrint(TCustomZozaRiza& document, TRVPrint& print);

// The width of the document's text on the printed page, in screen pixels, as printing lays it
// out: the sheet (the document's own page set-up, else the current printer's paper) less the
// margins printing uses and the document's own left and right margins. 0 when there is no
// printer to ask or the page leaves no width (or has no sensible size).
int PrintedTextWidth(TCustomZozaRiza& document);
// The page a document without its own page set-up is printed on, as page parameters: the
// current printer's paper and orientation with the margins printing uses, the rest (units, zoom,
// header and footer positions) from the document's page parameters or their defaults. False,
// leaving the page as it was, when the document has its own page set-up or there is no printer
// to ask.
bool PrinterPageOf(TCustomZozaRiza& document, TRVDocParameters& page);

// "Pa&ge Setup...": margins of the control panel's print component, paper, header, footer and
// the first page number.
class TrvActionPageSetup : public TrvCustomAction {
    Q_OBJECT
public:
    explicit TrvActionPageSetup(QObject* owner);
    TrvPaperMarginsUnits MarginsUnits = rvpmuMillimeters;
    std::function<void(TrvActionPageSetup&)> OnChange;
    bool HandlesTarget(QWidget* target) override;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};
