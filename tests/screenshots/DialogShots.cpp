// Saves a picture of every dialog of the editor's small-dialog set, in Czech, into the folder
// given as the argument. Run on a real X server (xvfb-run), so window frames and fonts are
// what a user sees; the pictures are kept as build artefacts.
#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/BackRVFrm.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/FillColorRVFrm.h"
#include "richtext/ui/FontRVFrm.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/HypPropRVFrm.h"
#include "richtext/ui/HypRVFrm.h"
#include "richtext/ui/InsSymbolRVFrm.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/RVPP.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/ItemPropRVFrm.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"
#include "richtext/ui/IntegerRVFrm.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/ParaBrdrRVFrm.h"
#include "richtext/ui/ParaListRVFrm.h"
#include "richtext/ui/ParaRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVGrids.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/SpacingRVFrm.h"
#include "richtext/ui/SplitRVFrm.h"
#include "richtext/ui/TableBackRVFrm.h"
#include "richtext/ui/TableBrdrRVFrm.h"
#include "ShotMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>
#include <exception>
#include <string_view>

namespace {

// Shows the widget, runs the pending events so that it is laid out and painted, then grabs it into
// name.png in the folder. On success the widget ends hidden, so it does not lie over the next one.
// On failure the path goes to stderr, false is returned and the widget stays visible until its
// owner destroys it. The widget is only borrowed.
bool Save(QWidget& widget, const QDir& folder, const char* name)
{
    // Several callers have already shown the widget to switch its page; for a visible widget this
    // second call changes nothing.
    widget.show();
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name) + ".png");
    // No format is passed, so QPixmap picks it from the .png suffix of the path.
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    widget.hide();
    return true;
}

// A light chequered tile.
qv::Bitmap Tile()
{
    qv::Bitmap bitmap(32, 32);
    // Integer division makes four squares of 16 pixels, and the parity of their sum picks the
    // colour: (0, 0) gives 0, blue; (16, 0) gives 1, white; (16, 16) gives 2, blue again. Opposite
    // edges differ in colour, so repeated tiles continue the pattern without a seam.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            bitmap.SetPixel(x, y, ((x / 16) + (y / 16)) % 2 ? qv::RGB(255, 255, 255) : qv::RGB(220, 232, 255));
    return bitmap;
}

// The formatting dialogs, each filled as its action fills it.
bool FormattingShots(const QDir& folder)
{
    // Results are gathered with &=, which always evaluates its right side, unlike &&. One picture
    // that cannot be written makes the result false but does not keep the later ones from being
    // taken.
    bool ok = true;
    // A new dialog is built on each pass, so the second picture does not depend on what the first
    // one left behind.
    for (int page = 0; page < 2; ++page) {
        TfrmRVFont font;
        TFontInfo value;
        value.FontName = "Arial";
        value.Size = 12;
        value.Style = qv::fsBold | qv::fsUnderline;
        value.UnderlineType = rvutDashed;
        value.Color = qv::clMaroon;
        value.VShift = 30;
        value.CharSpacing = -2;
        value.Charset = qv::EASTEUROPE_CHARSET;
        font.SampleText = u"Dravec a kořist";
        // The mask takes italic and underline colour out of the full property set, so the dialog
        // is filled from a value that is only partly valid.
        font.FillFrom(value, RVFontDialogProperties & ~(rvfiItalic | rvfiUnderlineColor));
        font.show();
        font.pc->setCurrentIndex(page);
        ok &= Save(font, folder, page == 0 ? "TfrmRVFont" : "TfrmRVFont_Layout");
    }
    for (int page = 0; page < 3; ++page) {
        TfrmRVPara para;
        TParaInfo value;
        value.Alignment = rvaJustify;
        value.LeftIndent = 20;
        value.FirstIndent = -10;
        value.SpaceBefore = 8;
        value.LineSpacing = 150;
        value.Tabs.Add().SetPosition(100);
        // The reference points into the tab collection, so it is used up before anything else is
        // added there.
        TRVTabInfo& dotted = value.Tabs.Add();
        dotted.SetPosition(250);
        dotted.Align = rvtaRight;
        dotted.Leader = ".";
        para.SetEditorMargins(10, 10);
        para.FillFrom(value, RVParagraphDialogProperties & ~(rvpiKeepWithNext | rvpiSpaceAfter));
        para.show();
        para.pc->setCurrentIndex(page);
        // Indexed by page, so the order of the names must follow the order of the tabs.
        static const char* const names[] = {"TfrmRVPara", "TfrmRVPara_Tabs", "TfrmRVPara_TextFlow"};
        ok &= Save(para, folder, names[page]);
    }
    for (int page = 0; page < 2; ++page) {
        // The presets live as long as this pass, and thus longer than the dialog declared after
        // them, which is initialised from one of their styles.
        TRVStyle presets;
        if (page == 0)
            FillGalleryBulletPresets(presets.ListStyles());
        else
            FillGalleryNumberPresets(presets.ListStyles());
        TfrmRVParaList list;
        list.show();
        // The index must exist in the gallery just filled: the first bullet preset, or the fifth
        // numbering preset.
        list.Init(presets.ListStyles()[page == 0 ? 0 : 4]);
        // Rows count from 0, so this selects the second level.
        if (page == 1)
            list.lstLevels->setCurrentRow(1);
        ok &= Save(list, folder, page == 0 ? "TfrmRVParaList" : "TfrmRVParaList_Numbers");
    }
    for (int page = 0; page < 2; ++page) {
        TfrmRVListGallery gallery;
        gallery.pc->setCurrentIndex(page);
        (page == 0 ? gallery.rg1 : gallery.rg2)->SetItemIndex(2);
        ok &= Save(gallery, folder, page == 0 ? "TfrmRVListGallery" : "TfrmRVListGallery_Numbers");
    }
    TfrmRVFourSides sides;
    // One side differs from the other three in both value and flag; the spacing dialog below gets
    // four equal sides instead.
    sides.SetValues(4, 4, 4, 0, true, true, true, false);
    ok &= Save(sides, folder, "TfrmRVFourSides");
    TfrmRVSpacing spacing;
    spacing.SetValues(2, 2, 2, 2, true, true, true, true);
    ok &= Save(spacing, folder, "TfrmRVSpacing");
    TfrmRVFillColor fill;
    // Both targets are added before entry 1 is chosen, as a combo box can only select an entry it
    // already has.
    fill.AddTarget(rvfctText);
    fill.AddTarget(rvfctParagraph);
    fill.cmb->setCurrentIndex(1);
    fill.ColorUndefined = false;
    fill.SetColor(qv::RGB(12, 34, 56));
    ok &= Save(fill, folder, "TfrmRVFillColor");
    for (int page = 0; page < 2; ++page) {
        TfrmRVParaBrdr border;
        TRVBorder value;
        value.Style = rvbDouble;
        value.Width = 2;
        value.Color = qv::clNavy;
        value.VisibleBorders.SetValues(true, true, true, false);
        TRVBackgroundRect background;
        background.Color = qv::RGB(255, 255, 204);
        background.BorderOffsets.SetAll(4);
        border.FillFrom(value, background, RVParaBorderProperties & ~rvpiBorder_InternalWidth);
        border.show();
        border.PageControl1->setCurrentIndex(page);
        ok &= Save(border, folder, page == 0 ? "TfrmRVParaBrdr" : "TfrmRVParaBrdr_Background");
    }
    TfrmRVTableBrdr tableBorder;
    tableBorder.SetBorder(rvtbLoweredColor, qv::clSilver, qv::clGray, 2);
    tableBorder.SetFormCaption(TfrmRVBase::RVText(418));
    ok &= Save(tableBorder, folder, "TfrmRVTableBrdr");
    TfrmRVTableBack tableBack;
    TRVBitmapGraphic tile(Tile());
    tableBack.SetBackground(qv::RGB(255, 255, 204), rvbsTiled, &tile);
    ok &= Save(tableBack, folder, "TfrmRVTableBack");
    {
        // This replaces whatever the clipboard held. The block ends the guard's life before the
        // paste dialog is prepared.
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        // The length must be given, because a plain C string would end at the first zero byte. The
        // ten bytes are four UTF-16 characters, low byte first, and a two-byte terminator.
        clipboard.Put(qv::CF_UNICODETEXT, std::string("T\0e\0x\0t\0\0\0", 10));
        clipboard.Close();
    }
    TfrmRVList list;
    list.PreparePasteFormats(TfrmRVBase::RVText(225));
    ok &= Save(list, folder, "TfrmRVList");
    // Locals are destroyed in reverse order, so the style and the tile, both handed over by
    // address, outlive the editor and the dialog that works on it.
    TRVStyle style;
    TZozaRiza editor;
    editor.SetStyle(&style);
    editor.LeftMargin = editor.RightMargin = 20;
    editor.SetBackgroundBitmap(&tile);
    editor.SetBackgroundStyle(bsTiledAndScrolled);
    TfrmRVBack back;
    back.Init(editor, nullptr, 0);
    ok &= Save(back, folder, "TfrmRVBack");
    return ok;
}

// Puts the item into an editor between two paragraphs, formats and puts the caret on it.
template <class Item>
Item& PutItem(TZozaRizaEdit& editor, std::unique_ptr<Item> item)
{
    TRVEditRVData& data = editor.EditData();
    // Clearing drops the item of an earlier call, so a reference returned by that call must not be
    // used any more.
    data.Clear();
    // The text is stored in a single-byte code page, so the UTF-8 literal is converted first;
    // "Konec" below is plain ASCII and needs no conversion.
    data.AddParaText(qv::Utf8ToCodePage("Dravec a kořist", 1250), 0, 0);
    // Taken before the move below, which leaves the pointer empty. The object itself stays at its
    // address, so the reference is good for as long as the document keeps the item.
    Item& ref = *item;
    std::string text;
    item->ParaNo = 0;
    // The item gets its say before it joins the document: text is passed as a variable, and
    // whatever it holds afterwards goes to AddItem.
    item->Inserting(&data, text, false);
    data.AddItem(text, std::move(item));
    // Index 1, because the opening paragraph is item 0.
    ref.Inserted(&data, 1);
    data.AddParaText("Konec", 0, 0);
    // Formatting comes after the last item is added and before the caret is placed, so the caret
    // is set in a laid-out document.
    editor.Format();
    data.SetCaretToItem(1, 0);
    return ref;
}

// The Properties dialog on each of its pages, the page setup dialog and the print preview on
// page 1 of a three-page document.
bool ItemAndPrintShots(const QDir& folder)
{
    bool ok = true;
    TRVStyle style;
    TZozaRizaEdit editor;
    editor.SetStyle(&style);
    editor.resize(400, 300);
    // The editor is shown and its events are run before any item goes in, so formatting works with
    // the real window size.
    editor.show();
    QApplication::processEvents();
    auto picture = std::make_unique<TRVGraphicItemInfo>(
        &editor.EditData(), std::make_unique<TRVBitmapGraphic>(Tile()), rvvaBaseline);
    // Twice the width of the 32-pixel tile, so the shown size differs from the picture's own.
    picture->ImageWidth = 64;
    picture->Alt = qv::Utf8ToCodePage("Dlaždice", 1250);
    PutItem(editor, std::move(picture));
    for (int page = 0; page < 2; ++page) {
        TfrmRVItemProp dialog;
        // The dialog is given just the editor, not the item; PutItem has left the caret on the
        // item to be shown.
        dialog.FillFromItem(editor);
        dialog.show();
        dialog.pc->setCurrentIndex(page);
        ok &= Save(dialog, folder, page == 0 ? "TfrmRVItemProp_Image" : "TfrmRVItemProp_Layout");
    }
    // Replaces the picture, since PutItem clears the document first. The returned reference is not
    // needed here.
    PutItem(editor, std::make_unique<TRVBreakItemInfo>(&editor.EditData(), 3, rvbrsLine, qv::clNavy));
    {
        TfrmRVItemProp dialog;
        dialog.FillFromItem(editor);
        ok &= Save(dialog, folder, "TfrmRVItemProp_Line");
    }
    auto made = TRVTableItemInfo::CreateWithSize(2, 3, &editor.EditData());
    made->BestWidth = -80;
    made->CellBorderWidth = 1;
    made->CellBorderStyle = rvtbColor;
    made->GetCell(0, 0)->SetColor(qv::clYellow);
    TRVTableItemInfo& table = PutItem(editor, std::move(made));
    // Must follow PutItem, which formats the document and moves the caret; the selection is then
    // in place for all three dialogs below.
    table.Select(0, 0, 1, 1);
    // The table pages have tab indexes 3 to 5, hence page - 3 for the name: page 3 takes names[0],
    // page 5 takes names[2].
    for (int page = 3; page < 6; ++page) {
        TfrmRVItemProp dialog;
        dialog.FillFromItem(editor);
        dialog.show();
        dialog.pc->setCurrentIndex(page);
        static const char* const names[] = {"TfrmRVItemProp_Table", "TfrmRVItemProp_Rows", "TfrmRVItemProp_Cells"};
        ok &= Save(dialog, folder, names[page - 3]);
    }
    editor.hide();

    // The order of these locals matters: the fake list points to the printer, and the print object
    // is created after the list is installed and destroyed before it is removed.
    qv::TestPrinter printer;
    printer.Unprintable = qv::TRect{100, 100, 100, 100};
    printer.SizeId = 9;
    printer.SourceId = 7;
    qv::FakePrinters printers;
    printers.Device = &printer;
    qv::ScopedPrinters installed(printers);
    TRVPrint print;
    TRVHFSettings header;
    header.Text = "- &p -";
    TRVHFSettings footer;
    int firstPage = 1;
    for (int page = 0; page < 2; ++page) {
        // The dialog works through pointers to these four objects, so they must outlive it; both
        // passes share them, and the same print object later feeds the preview.
        TfrmRVPageSetup setup(TRVPageSetupTarget{&print, &header, &footer, &firstPage});
        if (page == 1)
            setup.UseInches();
        // Called once the units are chosen, so the second pass is initialised in inches.
        setup.Init();
        setup.show();
        setup.pc->setCurrentIndex(page);
        ok &= Save(setup, folder, page == 0 ? "TfrmRVPageSetup" : "TfrmRVPageSetup_HeaderFooter");
    }

    TZozaRiza source;
    source.SetStyle(&style);
    for (int page = 1; page <= 3; ++page) {
        source.AddText("Strana " + std::to_string(page), 0, 0);
        // The break goes on the heading just added, the last item. With four items to a page, that
        // is index 4 for page 2 and index 8 for page 3; page 1 starts the document and needs none.
        if (page > 1)
            source.RVData().SetPageBreakBefore(source.GetItemCount() - 1, true);
        for (int i = 0; i < 3; ++i)
            source.AddText(qv::Utf8ToCodePage("Odstavec publikace, který náhled ukazuje na své stránce.", 1250), 0, 0);
    }
    print.AssignSource(&source);
    // A different count would mean that the breaks or the layout did not work as intended, so the
    // function gives up here instead of saving a misleading preview.
    if (print.FormatPages() != 3) {
        std::fprintf(stderr, "the preview document has not three pages\n");
        return false;
    }
    TfrmRVPreview preview;
    preview.show();
    preview.rvpp->SetRVPrint(&print);
    // Going to the first page has to wait until the preview has its print object.
    preview.actFirst->trigger();
    preview.rvpp->SetZoomMode(rvzmFullPage);
    ok &= Save(preview, folder, "TfrmRVPreview");
    return ok;
}

}

int main(int argc, char** argv)
{
    return RunShots(argc, argv, [&](const QDir& folder) {
        // The languages are set up and Czech is made active before the first dialog is
        // constructed, so no dialog is built with texts of another language.
        InitializeMessageLanguages();
        ActivateMessageLanguage("Czech");
        bool ok = true;
        TfrmInsTable insTable;
        insTable.SetTableWidth(-50);
        ok &= Save(insTable, folder, "TfrmInsTable");
        TfrmInteger integer;
        integer.SetFormCaption(QString::fromUtf8("Vložit řádky"));
        integer.SetEditText(integer.lbl, QString::fromUtf8("Počet řádků:"));
        ok &= Save(integer, folder, "TfrmInteger");
        TfrmRVSplit split;
        ok &= Save(split, folder, "TfrmRVSplit");
        auto* palette = new TfrmColor;
        // Entry 13 serves as the current colour, so the palette needs at least fourteen names.
        palette->Init(qv::clNone, nullptr, ColorPaletteNames()[13].Color, false, qv::clNone);
        ok &= Save(*palette, folder, "TfrmColor");
        // Save neither owns nor closes the palette, so it is freed here.
        delete palette;
        // The symbol table as it opens, and a Unicode block; the magnifier shows once the grid
        // has the focus.
        for (const char* name : {"TfrmRVInsertSymbol", "TfrmRVInsertSymbol_Unicode"}) {
            TfrmRVInsertSymbol symbol;
            // Wrapped in string_view to compare characters; two char pointers would compare
            // addresses. The first pass skips Init and shows the table in its opening state.
            if (std::string_view(name) != "TfrmRVInsertSymbol")
                symbol.Init(0x0159, "DejaVu Sans", qv::DEFAULT_CHARSET);
            symbol.show();
            // Qt gives a widget the keyboard focus only while its window is active. Activation
            // arrives as an event, which Save processes before it grabs the picture.
            symbol.activateWindow();
            symbol.dg->setFocus();
            ok &= Save(symbol, folder, name);
        }
        TfrmRVHyp hyperlink;
        hyperlink.SetEditText(hyperlink.txtText, QString::fromUtf8("Model dravec–kořist"));
        hyperlink.SetEditText(hyperlink.txtTarget, "https://example.org/model.qvm");
        ok &= Save(hyperlink, folder, "TfrmRVHyp");
        TfrmRVHypProp attributes;
        attributes.cmbText->SetChosenColor(qv::clBlue);
        attributes.cmbTextBack->SetChosenColor(qv::clNone);
        attributes.cmbHoverText->SetChosenColor(qv::clRed);
        attributes.cmbHoverTextBack->SetChosenColor(qv::clYellow);
        ok &= Save(attributes, folder, "TfrmRVHypProp");
        // Both groups run even when an earlier picture has failed, and their results join the one
        // value returned to RunShots.
        ok &= FormattingShots(folder);
        ok &= ItemAndPrintShots(folder);
        return ok;
    });
}
