// The editor of an editing session and its copies.
#include "fuzz/session/PageEditor.h"

#include "richtext/core/RVStyle.h"
#include "richtext/io/RVRTFProps.h"

namespace session {

PageEditor::PageEditor(TRVStyle& style, bool fixedMetrics, int textWidth, bool flexible, QSize size, bool shown)
    : m_metrics(10)
    , m_canvas(m_metrics, 4000, 4000)
{
    editor.SetStyle(&style);
    if (fixedMetrics)
        editor.OnGetFormatCanvas = [this](TCustomZozaRiza&, qv::Canvas*) -> qv::Canvas* { return &m_canvas; };
    editor.MinTextWidth = flexible ? 0 : textWidth;
    editor.MaxTextWidth = flexible ? 0 : textWidth;
    editor.Options = rvoAllowSelection | rvoShowCheckpoints | rvoShowPageBreaks | rvoTagsArePChars
        | rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF
        | rvoDblClickSelectsWord | rvoRClickDeselects;
    editor.AcceptDragDropFormats
        = rvddRVF | rvddRTF | rvddText | rvddUnicodeText | rvddBitmap | rvddMetafile | rvddURL | rvddFiles;
    TRVRTFReaderProperties& rtf = editor.RTFReadProperties();
    rtf.UnicodeMode = rvruMixed;
    rtf.TextStyleMode = rvrsAddIfNeeded;
    rtf.ParaStyleMode = rvrsAddIfNeeded;
    editor.RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
    editor.resize(size);
    editor.show();
    // A copy lays out as the editor does, but nobody looks at it.
    if (!shown)
        editor.setUpdatesEnabled(false);
}

std::unique_ptr<TRVStyle> PageStyleSheet()
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles()[0].SetStyleName("Normal");
    style->TextStyles()[0].FontName = "Arial";
    while (style->TextStyles().Count() > 1)
        style->TextStyles().Delete(style->TextStyles().Count() - 1);
    while (style->ParaStyles().Count() > 1)
        style->ParaStyles().Delete(style->ParaStyles().Count() - 1);
    style->ParaStyles()[0].SetStyleName("Left");
    style->UseSound = false;
    return style;
}

std::string RVFOf(TCustomZozaRiza& control, bool styleTables)
{
    const TRVFOptions options = control.RVFOptions;
    if (styleTables)
        control.RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
    TRVMemoryStream stream;
    const bool saved = control.SaveRVFToStream(stream, false);
    control.RVFOptions = options;
    return saved ? std::string(stream.Bytes()) : std::string("(not saved)");
}

bool LoadRVF(TCustomZozaRiza& control, const std::string& rvf)
{
    TRVMemoryStream stream;
    stream.WriteString(rvf);
    stream.SetPosition(0);
    const bool loaded = control.LoadRVFFromStream(stream);
    control.Format();
    return loaded;
}

} // namespace session
