// The editor of an editing session and its copies.
#include "fuzz/session/PageEditor.h"

#include "app/unitPublic.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"

namespace session {

PageEditor::PageEditor(TRVStyle& style, bool fixedMetrics, int textWidth, bool flexible, QSize size, bool shown)
    : m_metrics(10)
    , m_canvas(m_metrics, 4000, 4000)
{
    editor.SetStyle(&style);
    SetUpPublicationEditor(editor);
    if (fixedMetrics)
        editor.OnGetFormatCanvas = [this](TCustomZozaRiza&, qv::Canvas*) -> qv::Canvas* { return &m_canvas; };
    editor.MinTextWidth = flexible ? 0 : textWidth;
    editor.MaxTextWidth = flexible ? 0 : textWidth;
    editor.resize(size);
    editor.show();
    // A copy lays out as the editor does, but nobody looks at it.
    if (!shown)
        editor.setUpdatesEnabled(false);
}

std::unique_ptr<TRVStyle> PageStyleSheet()
{
    std::unique_ptr<TRVStyle> style = NewPublicationStyleSheet();
    // A session is played in silence.
    style->UseSound = false;
    return style;
}

std::string RVFOf(TCustomZozaRiza& control, bool styleTables)
{
    const TRVFOptions options = control.RVFOptions;
    // The document alone: its background, layout and page set-up, which the page's files carry
    // too, are no part of what undo and redo give back.
    control.RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
    if (styleTables)
        control.RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
    // A stream that grows as a string does: the checks save the document several times after
    // every input, and a memory stream's first block alone is 256 KB.
    TRVBytesStream stream;
    const bool saved = control.SaveRVFToStream(stream, false);
    control.RVFOptions = options;
    return saved ? std::string(stream.Bytes()) : std::string("(not saved)");
}

bool LoadRVF(TCustomZozaRiza& control, const std::string& rvf)
{
    TRVBytesStream stream(rvf);
    const bool loaded = control.LoadRVFFromStream(stream);
    control.Format();
    return loaded;
}

} // namespace session
