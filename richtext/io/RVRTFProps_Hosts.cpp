// The RTF import's hosts, which declare these entries and leave them to the RTF units so that their
// layers never include them: the document's RTF file import, the viewer's import settings (made on
// first use, copied, freed) and its RTF file with the header and footer the settings hold, and the
// editor's insertion of RTF streams, files, blocks and the clipboard's RTF.
#include "richtext/io/RVRTFProps.h"

#include "platform/Clipboard.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVClipboardFormats.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/io/RVHTMLWriter.h"
#include "richtext/layout/ZozaRiza.h"

#include <algorithm>
#include <optional>

// --- the document ---------------------------------------------------------------------------------------

int TCustomRVData::LoadRTFFile(const std::string& fileName)
{
    TRVRTFReaderProperties* props = GetRTFReadProperties();
    if (!props)
        return 6;
    // The index of the last item before the read, -1 for an empty document. It must be taken
    // before the read, because afterwards nothing tells old items from new ones.
    const int last = GetItemCount() - 1;
    const size_t slash = fileName.find_last_of('/');
    // The folder keeps its final slash: "docs/a.rtf" gives "docs/", and a name without a slash
    // gives an empty path.
    props->BasePath = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    int result = 9;
    try {
        result = props->ReadRTFFile(fileName, this);
    } catch (...) {
        result = 9;
    }
    // Reached after a failed read too, since the handler above turns exceptions into a code, so
    // the folder never carries over to a later read.
    props->BasePath.clear();
    // The range starts at the old last item, so that the seam between old and new text is covered.
    // With 5 items before and 3 read, it is 4 to 7; an empty document starts at 0 instead of -1.
    MergeAdjacentTextItems(std::max(last, 0), GetItemCount() - 1);
    return result;
}

// --- the viewer -----------------------------------------------------------------------------------------

void TRVRTFReaderPropertiesDeleter::operator()(TRVRTFReaderProperties* properties) const { delete properties; }

TRVRTFReaderProperties& TCustomZozaRiza::RTFReadProperties()
{
    if (!m_rtfReadProperties)
        m_rtfReadProperties.reset(new TRVRTFReaderProperties);
    return *m_rtfReadProperties;
}

// Null frees the settings, and the next RTFReadProperties() call makes fresh defaults. Otherwise
// the values are copied and the caller keeps its object; passing the viewer's own settings changes
// nothing.
void TCustomZozaRiza::SetRTFReadProperties(const TRVRTFReaderProperties* value)
{
    if (!value)
        m_rtfReadProperties.reset();
    else if (value != m_rtfReadProperties.get())
        RTFReadProperties().Assign(*value);
}

bool TCustomZozaRiza::SaveRTF(const std::string& fileName, bool selectionOnly)
{
    // Tests the pointer itself instead of calling RTFReadProperties(), so that saving does not
    // create settings as a side effect.
    if ((RTFOptions & rvrtfSaveHeaderFooter) && m_rtfReadProperties
        && (m_rtfReadProperties->HeaderDocument || m_rtfReadProperties->FooterDocument))
        return SaveRTFWithHeaderFooter(
            m_rtfReadProperties->HeaderDocument, m_rtfReadProperties->FooterDocument, fileName);
    return m_rvData->SaveRTFToFile(fileName, selectionOnly, GetColor(), m_background.get());
}

namespace {

// Cuts a style collection back to its first count styles.
template <class Collection>
void DeleteStylesBeyond(Collection& styles, int count)
{
    // Deleting from the end leaves the numbers of the remaining styles unchanged. Nothing happens
    // when the collection has count styles or fewer.
    while (styles.Count() > count)
        styles.Delete(styles.Count() - 1);
}

}

bool TCustomZozaRiza::SaveRTFWithHeaderFooter(TCustomRVData* header, TCustomRVData* footer,
    const std::string& fileName)
{
    // Reading a part into a viewer that shares this style sheet can append styles to it. These
    // counts mark where the sheet ended, so that the additions can be cut off after the write.
    const int textStyles = m_style ? m_style->TextStyles().Count() : 0;
    const int paraStyles = m_style ? m_style->ParaStyles().Count() : 0;
    const int listStyles = m_style ? m_style->ListStyles().Count() : 0;
    // A header or footer written with another style sheet is read into a viewer of this one first:
    // the writer writes one style sheet for the body, the header and the footer.
    std::unique_ptr<TZozaRiza> viewers[2];
    TCustomRVData* parts[2] = {header, footer};
    bool ok = false;
    try {
        for (int i = 0; i < 2; ++i) {
            TCustomRVData* part = parts[i];
            // A missing part stays null, and a part that already uses this style sheet is written
            // directly, without a copy.
            if (!part || part->GetRVStyle() == m_style)
                continue;
            auto viewer = std::make_unique<TZozaRiza>(parentWidget());
            viewer->hide();
            // The sheet must be set before the insertion below, which brings the part's content
            // into it.
            viewer->SetStyle(m_style);
            viewer->resize(width(), viewer->height());
            viewer->Options = part->GetOptions();
            viewer->RVFOptions = part->GetRVFOptions();
            viewer->RTFOptions = part->GetRTFOptions();
            TRVMemoryStream stream;
            if (!part->SaveRVFToStream(stream, false, qv::clNone, nullptr, nullptr))
                throw EZozaRizaError("The header or footer could not be written");
            // Writing left the position at the end of the stream; without the rewind the insertion
            // would find no data.
            stream.SetPosition(0);
            if (!viewer->InsertRVFFromStream(stream, 0))
                throw EZozaRizaError("The header or footer could not be read");
            // This points into the viewer, so the viewer must outlive the write. Moving its
            // unique_ptr into viewers keeps the object at the same address.
            parts[i] = &viewer->RVData();
            viewers[i] = std::move(viewer);
        }
        TRVMemoryStream stream;
        const size_t slash = fileName.find_last_of('/');
        const std::string path = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
        // The RTF is built in memory first, and the file is touched only if that succeeded.
        ok = m_rvData->SaveRTFToStream(stream, path, false, 0, GetColor(), m_background.get(), nullptr, parts[0], parts[1])
            && RVHTMLWriteFile(fileName, stream);
    } catch (const std::exception&) {
        ok = false;
    }
    // The temporary viewers go before the styles are cut back, because their documents still use
    // the styles about to be deleted. Failures above end in ok = false, so this cleanup runs for
    // them too.
    viewers[0].reset();
    viewers[1].reset();
    if (m_style) {
        DeleteStylesBeyond(m_style->TextStyles(), textStyles);
        DeleteStylesBeyond(m_style->ParaStyles(), paraStyles);
        DeleteStylesBeyond(m_style->ListStyles(), listStyles);
    }
    return ok;
}

// --- the editor -----------------------------------------------------------------------------------------

int TRVEditRVData::InsertRTFAt(TStream& stream, int& index)
{
    return GetRTFReadProperties()->InsertRTFFromStream(stream, this, index);
}

bool TCustomZozaRizaEdit::InsertRTFFromFile(const std::string& fileName)
{
    TRVRTFReaderProperties& props = RTFReadProperties();
    try {
        // The whole file is loaded before BasePath is set or the document changes, so an
        // unreadable file leaves the document as it was.
        TRVBytesStream stream(RVReadFileBytes(fileName));
        const size_t slash = fileName.find_last_of('/');
        props.BasePath = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
        const bool result = InsertRTFFromStream(stream);
        props.BasePath.clear();
        return result;
    } catch (const std::exception&) {
        // Standard exceptions from the loading or the insertion become a false result with an
        // error code, whereas InsertRTFBytes passes its exceptions on to the caller.
        props.BasePath.clear();
        props.ErrorCode = rtf_ec_FileOpenError;
        return false;
    }
}

bool TCustomZozaRizaEdit::InsertRTFBytes(const std::string& rtf, const std::string& basePath)
{
    TRVRTFReaderProperties& props = RTFReadProperties();
    TRVMemoryStream stream;
    stream.WriteString(rtf);
    stream.SetPosition(0);
    props.BasePath = basePath;
    try {
        const bool result = InsertRTFFromStream(stream);
        props.BasePath.clear();
        return result;
    } catch (...) {
        // BasePath is cleared before rethrowing, or the next read could resolve its relative names
        // against this source.
        props.BasePath.clear();
        throw;
    }
}

// The result tells whether the clipboard held RTF, not whether the insertion succeeded.
bool TCustomZozaRizaEdit::PasteRTF()
{
    const std::optional<std::string> rtf = qv::ClipboardGetFormat(CFRV_RTF);
    if (!rtf)
        return false;
    std::string basePath;
    // The base path comes from the HTML block that may lie on the clipboard beside the RTF;
    // without one it stays empty.
    if (const std::optional<std::string> html = qv::ClipboardGetFormat(CFRV_HTML))
        basePath = RVBasePathOfHtmlBlock(*html);
    InsertRTFBytes(*rtf, basePath);
    return true;
}
