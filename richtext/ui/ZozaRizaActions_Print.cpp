// The print actions.
#include "richtext/ui/ZozaRizaActions_Print.h"

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "richtext/core/RVClasses.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtRVData.h"
#include "richtext/layout/RVPP.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>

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

TRVPrint* TrvCustomPrintAction::PreparePrint(bool& created)
{
    created = false;
    TRVPrint* print = RVA_RVPrint.Get();
    if (!print) {
        print = new TRVPrint();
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
    bool created = false;
    TRVPrint* print = PreparePrint(created);
    struct Finish {
        TrvCustomPrintAction& action;
        TRVPrint* print;
        bool created;
        ~Finish() { action.FinishPrint(print, created); }
    } finish{*this, print, created};
    TfrmRVPreview window(QApplication::activeWindow());
    if (Maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    if (!StartPrint(*editor, *print))
        return;
    window.actPrint->setEnabled(printAction != nullptr);
    window.rvpp->SetRVPrint(print);
    // The first page, with the page box and the page moves saying so.
    window.actFirst->trigger();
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
    };
    int result = qv::mrNone;
    {
        RefreshAfterPageSetup refresh{ActionPageSetup, ActionPageSetup ? ActionPageSetup->OnChange : nullptr};
        if (ActionPageSetup) {
            window.SetPageSetupAction(ActionPageSetup);
            ActionPageSetup->OnChange = [&window, previous = refresh.previous](TrvActionPageSetup& sender) {
                if (previous)
                    previous(sender);
                window.rvActionPageSetup1Change();
            };
        }
        result = window.ShowModal();
    }
    if (result == qv::mrOk && printAction)
        printAction->ExecuteTarget(target);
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
    TRVPrint* print = PreparePrint(created);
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
    TRVPrint* print = PreparePrint(created);
    struct Finish {
        TrvCustomPrintAction& action;
        TRVPrint* print;
        bool created;
        ~Finish() { action.FinishPrint(print, created); }
    } finish{*this, print, created};
    if (StartPrint(*editor, *print))
        print->Print(Title, 1, false);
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

void TrvActionPageSetup::ExecuteTarget(QWidget*)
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
    TRVPageSetupTarget target{RVA_RVPrint.Get(), &header, &footer, &firstPage};
    TfrmRVPageSetup dialog(target, QApplication::activeWindow());
    if (MarginsUnits == rvpmuInches)
        dialog.UseInches();
    if (!dialog.Init() || dialog.ShowModal() != qv::mrOk)
        return;
    dialog.Apply();
    fromSettings(header, GetHeaderInfo());
    fromSettings(footer, GetFooterInfo());
    FirstPageNumber = firstPage;
    if (OnChange)
        OnChange(*this);
}
