// The publication's set-up: its style sheet, its editor's options and formats, its print
// component and its control panel, as the frame makes them and as the editing sessions that play
// its editor make them again.
#include "app/unitPublic.h"

#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Files.h"

// Gives a publication's objects their starting state: a style sheet cut down to one text and one
// paragraph style, then the settings of an editor, a print component and a control panel. Each
// function works only on what it makes or is handed and keeps nothing between calls, so it can be
// repeated for another set of objects. The panel gets its editor and print component by pointer,
// so both must exist first.
std::unique_ptr<TRVStyle> NewPublicationStyleSheet()
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles()[0].SetStyleName("Normal");
    style->TextStyles()[0].FontName = "Arial";
    // Deleting from the end keeps index 0, the style named and given its font above: three styles
    // lose index 2, then 1.
    while (style->TextStyles().Count() > 1)
        style->TextStyles().Delete(style->TextStyles().Count() - 1);
    while (style->ParaStyles().Count() > 1)
        style->ParaStyles().Delete(style->ParaStyles().Count() - 1);
    style->ParaStyles()[0].SetStyleName("Left");
    style->FullRedraw = true;
    style->HoverColor = qv::clRed;
    style->CheckpointColor = qv::clLime;
    return style;
}

void SetUpPublicationEditor(TZozaRizaEdit& editor)
{
    // Equal limits hold the text at one width, however wide the editor is.
    editor.MinTextWidth = 784;
    editor.MaxTextWidth = 784;
    editor.AcceptDragDropFormats =
        rvddRVF | rvddRTF | rvddText | rvddUnicodeText | rvddBitmap | rvddMetafile | rvddURL | rvddFiles;
    // Assignment replaces the whole set, so a flag not listed here is off. The frame's link
    // handlers rely on text tags: they store a link's target in the tag and read it back from
    // there.
    editor.Options = rvoAllowSelection | rvoScrollToEnd | rvoShowCheckpoints | rvoShowPageBreaks | rvoTagsArePChars
        | rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF
        | rvoDblClickSelectsWord | rvoRClickDeselects;
    // The publication carries its page set-up: RTF and RVF write and read it.
    editor.RTFOptions = rvrtfSaveEMFAsWMF | rvrtfSaveJpegAsJpeg | rvrtfSaveDocParameters;
    TRVRTFReaderProperties& rtf = editor.RTFReadProperties();
    rtf.UnicodeMode = rvruMixed;
    // The sheet starts with one style of each kind, so styles that an RTF text brings along are
    // added as it is read.
    rtf.TextStyleMode = rvrsAddIfNeeded;
    rtf.ParaStyleMode = rvrsAddIfNeeded;
    rtf.ReadDocParameters = true;
    editor.RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary | rvfoSaveBack
        | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveLayout | rvfoLoadBack | rvfoLoadLayout
        | rvfoSaveDocProperties | rvfoLoadDocProperties;
}

void SetUpPublicationPrint(TRVPrint& print)
{
    print.SetLeftMarginMM(20);
    print.SetRightMarginMM(20);
    print.SetTopMarginMM(20);
    print.SetBottomMarginMM(20);
    print.PreviewCorrection = true;
    print.ClipMargins = true;
}

void SetUpPublicationControlPanel(
    TRVAControlPanel& panel, TZozaRizaEdit& editor, TRVPrint& print, qv::TColorDialog* colorDialog)
{
    panel.SetDefaultControl(&editor);
    panel.SetColorDialog(colorDialog);
    panel.SetRVPrint(&print);
    panel.SetDialogFontName("Tahoma");
    panel.SetTableGridStyle(qv::psSolid);
    panel.SetRVFFilter("ZozaRiza Files (*.rvf)|*.rvf");
    panel.SetDefaultExt("rvf");
    panel.SetRVFormatTitle("ZozaRiza Format");
    panel.SetDefaultFileName("Untitled.rvf");
    panel.SetDefaultFileFormat(ffeCustom);
    panel.SetDefaultCustomFilterIndex(2);
    // Comes last, once all the settings above are in place.
    panel.Loaded();
}
