// The print actions.
#include "richtext/ui/ZozaRizaActions_Print.h"

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "richtext/core/RVClasses.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtRVData.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/layout/RVPP.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

QString ExpandHeaderFooterCodes(const QString& text, int pageNo, int pageCount)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != '&' || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        const QChar code = text[i + 1];
        if (code == '&')
            result += '&';
        else if (code == 'p')
            result += QString::number(pageNo + FirstPageNumber - 1);
        else if (code == 'P')
            result += QString::number(pageCount);
        else if (code == 'd')
            result += QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        else if (code == 't')
            result += QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
        else {
            result += c;
            result += code;
        }
        ++i;
    }
    return result;
}

namespace {

// Draws one header or footer line above (header) or below the print area.
void DrawHeaderFooter(const THFInfo& info, bool header, int pageNo, int pageCount, qv::Canvas& canvas,
    const qv::TRect& printAreaRect)
{
    if (info.Text.isEmpty() || (pageNo == 1 && !info.PrintOnFirstPage))
        return;
    const std::u16string text = ExpandHeaderFooterCodes(info.Text, pageNo, pageCount).toStdU16String();
    qv::CanvasStateSaver saver(canvas);
    // The canvas font keeps its resolution: the printer's on paper, and the printer's too in a
    // preview, which draws the page in the printer's pixels mapped onto the screen.
    canvas.SetFont(info.Font);
    const int height = canvas.TextHeightW(text);
    const int gap = canvas.Font().PixelsPerInch / 20;
    const int top = header ? printAreaRect.Top - height - gap : printAreaRect.Bottom + gap;
    const int width = canvas.TextWidthW(text);
    int left = printAreaRect.Left;
    if (info.Alignment == taRightJustify)
        left = printAreaRect.Right - width;
    else if (info.Alignment == taCenter)
        left = printAreaRect.Left + (printAreaRect.Right - printAreaRect.Left - width) / 2;
    canvas.SetBkMode(qv::TRANSPARENT);
    canvas.TextOutW(left, top, text);
}

bool HasPrinter() { return qv::Printers().CurrentPrinter() != nullptr; }

// The longest page length printing takes: a document may hold any number (a file's 1e300), the
// print component, the printer and the page setup dialog hold what a sheet of paper can be.
constexpr double LongestPageMillimetres = 10000;

// A length of the page parameters as printing takes it: in whole millimetres (rounded, halves to
// even) from 0 to LongestPageMillimetres, shorter and longer ones clamped to that range; 0 for
// a value that is no number. And back.
int ToMillimetres(const TRVDocParameters& parameters, double value)
{
    const double millimetres = std::nearbyint(value * 25.4 / TRVDocParameters::UnitsPerInch(parameters.Units));
    if (!(millimetres > 0))
        return 0;
    return static_cast<int>(std::min(millimetres, LongestPageMillimetres));
}

double FromMillimetres(const TRVDocParameters& parameters, double millimetres)
{
    return millimetres * TRVDocParameters::UnitsPerInch(parameters.Units) / 25.4;
}

bool SamePageSetup(const TRVDocParameters& a, const TRVDocParameters& b)
{
    return a.PageWidth == b.PageWidth && a.PageHeight == b.PageHeight && a.LeftMargin == b.LeftMargin
        && a.RightMargin == b.RightMargin && a.TopMargin == b.TopMargin && a.BottomMargin == b.BottomMargin
        && a.HeaderY == b.HeaderY && a.FooterY == b.FooterY && a.Units == b.Units && a.Orientation == b.Orientation
        && a.ZoomPercent == b.ZoomPercent && a.ZoomMode == b.ZoomMode && a.MirrorMargins == b.MirrorMargins;
}

// What a document's own page set-up governs: the print component's margins and the printer's
// orientation and paper.
struct PrintMargins {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool Mirror = false;
};

PrintMargins MarginsOf(const TRVPrint& print)
{
    return {print.GetLeftMarginMM(), print.GetRightMarginMM(), print.GetTopMarginMM(), print.GetBottomMarginMM(),
        print.GetMirrorMargins()};
}

struct PrinterPage {
    qv::PrinterOrientation Orientation = qv::PrinterOrientation::Portrait;
    qv::TSize Paper;
};

PrinterPage PageOf(const qv::PrinterDevice& printer) { return {printer.Orientation(), printer.PaperSize()}; }

// What documents' own page set-ups replaced on a print component and on a printer (Before), and
// what the last of them put there (Put). A document without its own page gets back every value
// that a page put there and nobody has changed since, so one document's page never becomes the
// next one's, and what the user set elsewhere stays.
struct ReplacedMargins {
    TRVPrintLink Print;
    PrintMargins Before;
    PrintMargins Put;
};
struct ReplacedPrinterPage {
    const qv::PrinterDevice* Printer = nullptr;
    std::string Name;
    PrinterPage Before;
    PrinterPage Put;
};
std::optional<ReplacedMargins> g_replacedMargins;
std::optional<ReplacedPrinterPage> g_replacedPrinterPage;

bool KeptFor(const TRVPrint& print) { return g_replacedMargins && g_replacedMargins->Print.Get() == &print; }

bool KeptFor(const qv::PrinterDevice* printer)
{
    return g_replacedPrinterPage && printer && g_replacedPrinterPage->Printer == printer
        && g_replacedPrinterPage->Name == printer->Name();
}

// Before a document's own page goes onto the component and the printer: what it replaces, unless
// an earlier document's page replaced it and it is kept already.
void KeepReplacedPageSettings(TRVPrint& print, const qv::PrinterDevice* printer)
{
    if (!KeptFor(print)) {
        g_replacedMargins.emplace();
        g_replacedMargins->Print = &print;
        g_replacedMargins->Before = g_replacedMargins->Put = MarginsOf(print);
    }
    if (printer && !KeptFor(printer))
        g_replacedPrinterPage = ReplacedPrinterPage{printer, printer->Name(), PageOf(*printer), PageOf(*printer)};
}

// After it went on: what the page put there.
void NotePutPageSettings(const TRVPrint& print, const qv::PrinterDevice* printer)
{
    if (KeptFor(print))
        g_replacedMargins->Put = MarginsOf(print);
    if (KeptFor(printer))
        g_replacedPrinterPage->Put = PageOf(*printer);
}

// The component and the printer keep what they hold now as their own settings.
void ForgetReplacedPageSettings(const TRVPrint& print, const qv::PrinterDevice* printer)
{
    if (KeptFor(print))
        g_replacedMargins.reset();
    if (KeptFor(printer))
        g_replacedPrinterPage.reset();
}

void RestoreReplacedPageSettings(TRVPrint& print, qv::PrinterDevice* printer)
{
    if (KeptFor(print)) {
        const PrintMargins& before = g_replacedMargins->Before;
        const PrintMargins& put = g_replacedMargins->Put;
        if (print.GetLeftMarginMM() == put.Left)
            print.SetLeftMarginMM(before.Left);
        if (print.GetRightMarginMM() == put.Right)
            print.SetRightMarginMM(before.Right);
        if (print.GetTopMarginMM() == put.Top)
            print.SetTopMarginMM(before.Top);
        if (print.GetBottomMarginMM() == put.Bottom)
            print.SetBottomMarginMM(before.Bottom);
        if (print.GetMirrorMargins() == put.Mirror)
            print.SetMirrorMargins(before.Mirror);
        g_replacedMargins.reset();
    }
    if (KeptFor(printer)) {
        const PrinterPage& before = g_replacedPrinterPage->Before;
        const PrinterPage& put = g_replacedPrinterPage->Put;
        if (printer->Orientation() == put.Orientation)
            printer->SetOrientation(before.Orientation);
        if (printer->PaperSize() == put.Paper)
            printer->SetPaperSize(before.Paper);
        g_replacedPrinterPage.reset();
    }
}

// The document whose page set-up the page setup dialog edits: the control panel's editor, else
// the target's root control.
TCustomZozaRiza* PageSetupDocument(QWidget* target)
{
    if (RVA_DefaultControl)
        return RVA_DefaultControl;
    auto* viewer = qobject_cast<TCustomZozaRiza*>(target);
    return viewer ? viewer->RootControl() : nullptr;
}

}

// The document sets its own page: its parameters differ from those of a reset (A4 upright,
// margins of 1.25 and 1 inch, in whatever unit) in what printing uses.
bool HasOwnPageSetup(TCustomZozaRiza& document)
{
    if (!document.HasDocParameters())
        return false;
    const TRVDocParameters& p = document.DocParameters();
    // A page with a length that is no finite number is none: the component's settings stay.
    for (const double length : {p.PageWidth, p.PageHeight, p.LeftMargin, p.RightMargin, p.TopMargin, p.BottomMargin})
        if (!std::isfinite(length))
            return false;
    TRVDocParameters reset;
    reset.Units = p.Units;
    reset.ResetInCurrentUnits();
    const double tolerance = 1e-6 * TRVDocParameters::UnitsPerInch(p.Units);
    auto same = [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; };
    return !(p.Orientation == reset.Orientation && p.MirrorMargins == reset.MirrorMargins
        && same(p.PageWidth, reset.PageWidth) && same(p.PageHeight, reset.PageHeight)
        && same(p.LeftMargin, reset.LeftMargin) && same(p.RightMargin, reset.RightMargin)
        && same(p.TopMargin, reset.TopMargin) && same(p.BottomMargin, reset.BottomMargin));
}

void ApplyDocParametersToPrint(TCustomZozaRiza& document, TRVPrint& print)
{
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    if (!HasOwnPageSetup(document)) {
        RestoreReplacedPageSettings(print, printer);
        return;
    }
    KeepReplacedPageSettings(print, printer);
    const TRVDocParameters& p = document.DocParameters();
    print.SetLeftMarginMM(ToMillimetres(p, p.LeftMargin));
    print.SetRightMarginMM(ToMillimetres(p, p.RightMargin));
    print.SetTopMarginMM(ToMillimetres(p, p.TopMargin));
    print.SetBottomMarginMM(ToMillimetres(p, p.BottomMargin));
    print.SetMirrorMargins(p.MirrorMargins);
    if (printer) {
        const bool landscape = p.Orientation == poLandscape;
        printer->SetOrientation(landscape ? qv::PrinterOrientation::Landscape : qv::PrinterOrientation::Portrait);
        // The printer takes the paper as it stands in portrait, in tenths of a millimetre.
        const int width = 10 * ToMillimetres(p, landscape ? p.PageHeight : p.PageWidth);
        const int height = 10 * ToMillimetres(p, landscape ? p.PageWidth : p.PageHeight);
        if (width > 0 && height > 0)
            printer->SetPaperSize(qv::TSize{width, height});
    }
    NotePutPageSettings(print, printer);
}

void StoreDocParametersFromPrint(TCustomZozaRiza& document, TRVPrint& print)
{
    TRVDocParameters& p = document.DocParameters();
    p.LeftMargin = FromMillimetres(p, print.GetLeftMarginMM());
    p.RightMargin = FromMillimetres(p, print.GetRightMarginMM());
    p.TopMargin = FromMillimetres(p, print.GetTopMarginMM());
    p.BottomMargin = FromMillimetres(p, print.GetBottomMarginMM());
    p.MirrorMargins = print.GetMirrorMargins();
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    if (!printer)
        return;
    const bool landscape = printer->Orientation() == qv::PrinterOrientation::Landscape;
    p.Orientation = landscape ? poLandscape : poPortrait;
    const qv::TSize paper = printer->PaperSize();
    if (paper.cx <= 0 || paper.cy <= 0)
        return;
    const double width = FromMillimetres(p, paper.cx / 10.0);
    const double height = FromMillimetres(p, paper.cy / 10.0);
    p.PageWidth = landscape ? height : width;
    p.PageHeight = landscape ? width : height;
}

namespace {

// The sheet a document without its own page set-up is printed on, in millimetres as laid out:
// the current printer's paper in its orientation, with the margins of the print component the
// print actions would take (a new one's defaults when there is none).
struct PrinterSheet {
    double Width = 0, Height = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool Landscape = false;
    bool MirrorMargins = false;
};

// False when there is no printer to ask.
bool FindPrinterSheet(TCustomZozaRiza& document, PrinterSheet& sheet)
{
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    std::unique_ptr<qv::Canvas> info = printer ? printer->CreateInfoCanvas() : nullptr;
    const int dpiX = info ? info->GetDeviceCaps(qv::LOGPIXELSX) : 0;
    const int dpiY = info ? info->GetDeviceCaps(qv::LOGPIXELSY) : 0;
    if (dpiX <= 0 || dpiY <= 0)
        return false;
    sheet.Width = info->GetDeviceCaps(qv::PHYSICALWIDTH) * 25.4 / dpiX;
    sheet.Height = info->GetDeviceCaps(qv::PHYSICALHEIGHT) * 25.4 / dpiY;
    sheet.Landscape = printer->Orientation() == qv::PrinterOrientation::Landscape;
    std::unique_ptr<TRVPrint> made;
    TRVPrint* print = RVA_RVPrint.Get() ? RVA_RVPrint.Get() : TRVPrint::FindOwnedBy(document.parent());
    if (!print)
        print = (made = std::make_unique<TRVPrint>()).get();
    sheet.Left = print->GetLeftMarginMM();
    sheet.Right = print->GetRightMarginMM();
    sheet.Top = print->GetTopMarginMM();
    sheet.Bottom = print->GetBottomMarginMM();
    sheet.MirrorMargins = print->GetMirrorMargins();
    return true;
}

}

bool PrinterPageOf(TCustomZozaRiza& document, TRVDocParameters& page)
{
    PrinterSheet sheet;
    if (HasOwnPageSetup(document) || !FindPrinterSheet(document, sheet))
        return false;
    if (document.HasDocParameters())
        page.Assign(document.DocParameters());
    else
        page.Reset();
    page.PageWidth = FromMillimetres(page, sheet.Width);
    page.PageHeight = FromMillimetres(page, sheet.Height);
    page.LeftMargin = FromMillimetres(page, sheet.Left);
    page.RightMargin = FromMillimetres(page, sheet.Right);
    page.TopMargin = FromMillimetres(page, sheet.Top);
    page.BottomMargin = FromMillimetres(page, sheet.Bottom);
    page.Orientation = sheet.Landscape ? poLandscape : poPortrait;
    page.MirrorMargins = sheet.MirrorMargins;
    return true;
}

int PrintedTextWidth(TCustomZozaRiza& document)
{
    double sheet = 0, left = 0, right = 0;
    if (HasOwnPageSetup(document)) {
        // Printing gives the printer the document's sheet and margins as ToMillimetres takes them.
        const TRVDocParameters& p = document.DocParameters();
        sheet = ToMillimetres(p, p.PageWidth);
        left = ToMillimetres(p, p.LeftMargin);
        right = ToMillimetres(p, p.RightMargin);
    } else {
        PrinterSheet printer;
        if (!FindPrinterSheet(document, printer))
            return 0;
        sheet = printer.Width;
        left = printer.Left;
        right = printer.Right;
    }
    const double pixels = std::floor((sheet - left - right) * qv::ScreenPixelsPerInch / 25.4);
    if (!(pixels > 0))
        return 0;
    return std::max(static_cast<int>(std::min(pixels, 1e6)) - document.LeftMargin - document.RightMargin, 0);
}

// ---- TrvCustomPrintAction ----------------------------------------------------------------------

TrvCustomPrintAction::TrvCustomPrintAction(QObject* owner)
    : TrvAction(owner)
{
}

void TrvCustomPrintAction::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        SetEnabled(editor && editor->GetItemCount() > 0 && HasPrinter());
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

TRVPrint* TrvCustomPrintAction::PreparePrint(QObject* owner, bool& created)
{
    created = false;
    TRVPrint* print = RVA_RVPrint.Get();
    if (!print)
        print = TRVPrint::FindOwnedBy(owner);
    if (!print) {
        print = new TRVPrint();
        print->Owner = owner;
        created = true;
    }
    m_previousPrepaint = print->OnPagePrepaint;
    print->OnPagePrepaint = [this](TRVPrint& sender, int pageNo, qv::Canvas& canvas, bool preview,
                                const qv::TRect& pageRect, const qv::TRect& printAreaRect) {
        PagePrepaint(sender, pageNo, canvas, preview, pageRect, printAreaRect);
    };
    return print;
}

void TrvCustomPrintAction::FinishPrint(TRVPrint* print, bool created)
{
    if (!print)
        return;
    print->OnPagePrepaint = m_previousPrepaint;
    m_previousPrepaint = nullptr;
    if (created)
        delete print;
}

void TrvCustomPrintAction::PagePrepaint(TRVPrint& sender, int pageNo, qv::Canvas& canvas, bool preview,
    const qv::TRect& pageRect, const qv::TRect& printAreaRect)
{
    if (m_previousPrepaint)
        m_previousPrepaint(sender, pageNo, canvas, preview, pageRect, printAreaRect);
    const int pageCount = sender.GetPagesCount();
    DrawHeaderFooter(GetHeaderInfo(), true, pageNo, pageCount, canvas, printAreaRect);
    DrawHeaderFooter(GetFooterInfo(), false, pageNo, pageCount, canvas, printAreaRect);
}

bool TrvCustomPrintAction::StartPrint(TCustomZozaRizaEdit& editor, TRVPrint& print)
{
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        ApplyDocParametersToPrint(editor, print);
        print.AssignSource(&editor);
        print.FormatPages();
        if (RVA_ShowSoftPageBreaks)
            editor.AssignSoftPageBreaks(print.Printable().PrintableData());
    }
    if (print.GetPagesCount() == 0) {
        qv::Beep();
        return false;
    }
    return true;
}

// ---- preview, print, quick print ---------------------------------------------------------------

TrvActionPrintPreview::TrvActionPrintPreview(QObject* owner)
    : TrvCustomPrintAction(owner)
{
    MessageID = 28;
}

void TrvActionPrintPreview::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    TrvActionPrint* printAction = ActionPrint ? ActionPrint.data() : FindComponentOfClass<TrvActionPrint>(parent());
    // The print action hooks the page pre-paint event itself; it runs once the preview has put
    // the component's handler back, or every page would get the header and footer twice.
    if (ShowPreview(*editor, printAction != nullptr) == qv::mrOk && printAction)
        printAction->ExecuteTarget(target);
}

int TrvActionPrintPreview::ShowPreview(TCustomZozaRizaEdit& editor, bool canPrint)
{
    bool created = false;
    TRVPrint* print = PreparePrint(editor.parent(), created);
    struct Finish {
        TrvCustomPrintAction& action;
        TRVPrint* print;
        bool created;
        ~Finish() { action.FinishPrint(print, created); }
    } finish{*this, print, created};
    TFormClass formClass;
    if (OnGetPreviewFormClass)
        OnGetPreviewFormClass(*this, formClass);
    // Declared after the component, so that the window, which shows its pages, goes first.
    std::unique_ptr<QWidget> form = formClass ? formClass(QApplication::activeWindow())
                                              : std::make_unique<TfrmRVPreview>(QApplication::activeWindow());
    auto* window = dynamic_cast<TfrmRVPreview*>(form.get());
    if (!window)
        throw EZozaRizaError("Preview form must be inherited from TfrmRVPreview");
    if (Maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    if (!StartPrint(editor, *print))
        return qv::mrNone;
    window->actPrint->setEnabled(canPrint);
    window->rvpp->SetRVPrint(print);
    // The first page, with the page box and the page moves saying so.
    window->actFirst->trigger();
    // A page setup confirmed from the window's button shows in the window at once: while the
    // window is open, the bound action's change formats the pages again after its own handler.
    struct RefreshAfterPageSetup {
        QPointer<TrvActionPageSetup> action;
        std::function<void(TrvActionPageSetup&)> previous;
        ~RefreshAfterPageSetup()
        {
            if (action)
                action->OnChange = previous;
        }
    } refresh{ActionPageSetup, ActionPageSetup ? ActionPageSetup->OnChange : nullptr};
    if (ActionPageSetup) {
        window->SetPageSetupAction(ActionPageSetup);
        ActionPageSetup->OnChange = [window, previous = refresh.previous](TrvActionPageSetup& sender) {
            if (previous)
                previous(sender);
            window->rvActionPageSetup1Change();
        };
    }
    return window->ShowModal();
}

TrvActionPrint::TrvActionPrint(QObject* owner)
    : TrvCustomPrintAction(owner)
{
    MessageID = 30;
}

void TrvActionPrint::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    bool created = false;
    TRVPrint* print = PreparePrint(editor->parent(), created);
    struct Finish {
        TrvCustomPrintAction& action;
        TRVPrint* print;
        bool created;
        ~Finish() { action.FinishPrint(print, created); }
    } finish{*this, print, created};
    if (!StartPrint(*editor, *print))
        return;
    const int pages = print->GetPagesCount();
    qv::PrintDialogOptions options;
    options.AllowSelection = editor->SelectionExists();
    options.AllowPages = true;
    options.MinPage = 1;
    options.MaxPage = pages;
    options.FromPage = 1;
    options.ToPage = pages;
    if (!qv::Dialogs().PrintDialog(options))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        TRVPrint* print;
        ~Restore()
        {
            print->Clear();
            QApplication::restoreOverrideCursor();
        }
    } restore{print};
    print->FormatPages();
    if (options.Range != qv::PrintRange::Selection && RVA_ShowSoftPageBreaks)
        editor->AssignSoftPageBreaks(print->Printable().PrintableData());
    switch (options.Range) {
    case qv::PrintRange::All:
        print->Print(Title, options.Copies, options.Collate);
        break;
    case qv::PrintRange::Pages:
        print->PrintPages(options.FromPage, options.ToPage, Title, options.Copies, options.Collate);
        break;
    case qv::PrintRange::Selection: {
        // The selection alone, in a hidden viewer with the editor's styles.
        TZozaRiza viewer(editor->parentWidget());
        viewer.hide();
        viewer.SetStyle(editor->GetStyle());
        viewer.Options = editor->Options;
        viewer.RVFTextStylesReadMode = rvf_sIgnore;
        viewer.RVFParaStylesReadMode = rvf_sIgnore;
        TRVMemoryStream stream;
        editor->SaveRVFToStream(stream, true);
        stream.SetPosition(0);
        viewer.LoadRVFFromStream(stream);
        print->AssignSource(&viewer);
        print->FormatPages();
        print->Print(Title, options.Copies, options.Collate);
        print->Clear();
        break;
    }
    }
}

TrvActionQuickPrint::TrvActionQuickPrint(QObject* owner)
    : TrvCustomPrintAction(owner)
{
    MessageID = 32;
}

void TrvActionQuickPrint::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    bool created = false;
    TRVPrint* print = PreparePrint(editor->parent(), created);
    struct Finish {
        TrvCustomPrintAction& action;
        TRVPrint* print;
        bool created;
        ~Finish() { action.FinishPrint(print, created); }
    } finish{*this, print, created};
    if (!StartPrint(*editor, *print))
        return;
    // The PDF file printer writes a file, so it asks which one, as a printer that prints to files
    // does; nothing is written without an answer.
    // Once, unless the user chose more copies in that dialog.
    qv::PrintDialogOptions options;
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    if (printer && printer->Name() == qv::PdfFilePrinterName) {
        const int pages = print->GetPagesCount();
        options.AllowPages = false;
        options.MaxPage = pages;
        options.ToPage = pages;
        if (!qv::Dialogs().PrintDialog(options))
            return;
        // The paper may have changed in the dialog.
        print->FormatPages();
        if (RVA_ShowSoftPageBreaks)
            editor->AssignSoftPageBreaks(print->Printable().PrintableData());
    }
    print->Print(Title, std::max(options.Copies, 1), options.Collate);
}

// ---- page setup --------------------------------------------------------------------------------

TrvActionPageSetup::TrvActionPageSetup(QObject* owner)
    : TrvCustomAction(owner)
{
    MessageID = 34;
}

bool TrvActionPageSetup::HandlesTarget(QWidget*) { return true; }

void TrvActionPageSetup::UpdateTarget(QWidget*)
{
    SetEnabled(RVA_ActionsEnabled && !Disabled && RVA_RVPrint.Get() && HasPrinter());
}

void TrvActionPageSetup::ExecuteTarget(QWidget* target)
{
    // The dialog edits copies of the unit-wide header and footer, which take its values on OK.
    auto toSettings = [](const THFInfo& info) {
        TRVHFSettings settings;
        settings.Text = info.Text;
        settings.Font = info.Font;
        settings.Alignment = info.Alignment == taLeftJustify ? TRVHFAlignment::Left
            : info.Alignment == taRightJustify               ? TRVHFAlignment::Right
                                                             : TRVHFAlignment::Center;
        settings.PrintOnFirstPage = info.PrintOnFirstPage;
        return settings;
    };
    auto fromSettings = [](const TRVHFSettings& settings, THFInfo& info) {
        info.Text = settings.Text;
        info.Font = settings.Font;
        info.Alignment = settings.Alignment == TRVHFAlignment::Left ? taLeftJustify
            : settings.Alignment == TRVHFAlignment::Right           ? taRightJustify
                                                                    : taCenter;
        info.PrintOnFirstPage = settings.PrintOnFirstPage;
    };
    TRVHFSettings header = toSettings(GetHeaderInfo());
    TRVHFSettings footer = toSettings(GetFooterInfo());
    int firstPage = FirstPageNumber;
    // The dialog shows the page set-up of a document that has one, and the document keeps what
    // the user chose.
    TCustomZozaRiza* document = PageSetupDocument(target);
    if (document && RVA_RVPrint.Get())
        ApplyDocParametersToPrint(*document, *RVA_RVPrint.Get());
    TRVPageSetupTarget setup{RVA_RVPrint.Get(), &header, &footer, &firstPage};
    TfrmRVPageSetup dialog(setup, QApplication::activeWindow());
    if (MarginsUnits == rvpmuInches)
        dialog.UseInches();
    if (!dialog.Init() || dialog.ShowModal() != qv::mrOk)
        return;
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    // What the dialog writes is the document's page: a document without one of its own gets back
    // what the component and the printer had before.
    if (document && RVA_RVPrint.Get())
        KeepReplacedPageSettings(*RVA_RVPrint.Get(), printer);
    dialog.Apply();
    if (document && RVA_RVPrint.Get()) {
        const TRVDocParameters before = document->DocParameters();
        StoreDocParametersFromPrint(*document, *RVA_RVPrint.Get());
        // A choice equal to the defaults leaves the document without a page of its own; the
        // component and the printer keep it as theirs then.
        if (HasOwnPageSetup(*document))
            NotePutPageSettings(*RVA_RVPrint.Get(), printer);
        else
            ForgetReplacedPageSettings(*RVA_RVPrint.Get(), printer);
        // A new page set-up is a change of the document, which Save keeps.
        auto* editor = qobject_cast<TCustomZozaRizaEdit*>(document);
        if (editor && !SamePageSetup(before, document->DocParameters()))
            editor->Modified = true;
    }
    fromSettings(header, GetHeaderInfo());
    fromSettings(footer, GetFooterInfo());
    FirstPageNumber = firstPage;
    if (OnChange)
        OnChange(*this);
}
