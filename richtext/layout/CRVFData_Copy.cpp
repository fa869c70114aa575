// Copying the selection to the clipboard in the formats the document's options ask for: the
// library's own format (RVF after its length), 8-bit and UTF-16 text, the selected picture and
// RTF, after the application's OnCopy has put its own.
#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/layout/CRVFData.h"

#include <new>

namespace {

constexpr TRVOptions CopyOptions =
    rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF;

// A failure to get memory for a format ends the copy with the library's message.
template <typename Body> void WithMemory(Body&& body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw EZozaRizaError("No memory");
    }
}

} // namespace

qv::ClipFormat RVClipboardFormat() { return qv::RegisterClipboardFormat("ZozaRiza Format"); }

qv::ClipFormat RVRTFClipboardFormat() { return qv::RegisterClipboardFormat("Rich Text Format"); }

std::string TCustomRVFormattedData::GetSelectionRTF(qv::TColor color, TRVBackground* background)
{
    std::string bytes;
    WithMemory([&] {
        TRVMemoryStream stream;
        // A write that failed half-way would hand out broken RTF: nothing is put then.
        if (SaveRTFToStream(stream, "", true, 0, color, background, nullptr, nullptr, nullptr))
            bytes.assign(stream.Bytes());
    });
    return bytes;
}

bool TCustomRVFormattedData::HasOnCopy()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    return root && root != this ? root->HasOnCopy() : false;
}

void TCustomRVFormattedData::DoCopy()
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root && root != this)
        root->DoCopy();
}

bool TCustomRVFormattedData::Copy(qv::TColor color, TRVBackground* background)
{
    if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(GetActiveSubRVData()))
        return sub->Copy(qv::clNone, nullptr);
    const TRVOptions options = GetOptions();
    const bool configured = (options & CopyOptions) || HasOnCopy();
    if (!configured || !SelectionExists(true, true))
        return configured;
    // The clipboard closes also when a format fails, keeping what was put before it.
    qv::ClipboardGuard clipboard;
    clipboard.Clear();
    DoCopy();
    if (options & rvoAutoCopyRVF)
        CopyRVF(clipboard, color, background);
    // Linux counts as an NT-family system: 8-bit text comes from the Unicode text there.
    if ((options & rvoAutoCopyText) && !(options & rvoAutoCopyUnicodeText))
        CopyText(clipboard);
    if (options & rvoAutoCopyImage)
        CopyImage(clipboard);
    if (options & rvoAutoCopyUnicodeText)
        CopyTextW(clipboard);
    if (options & rvoAutoCopyRTF)
        CopyRTF(clipboard, color, background);
    clipboard.Close();
    return configured;
}

void TCustomRVFormattedData::CopyRVF(qv::ClipboardGuard& clipboard, qv::TColor color, TRVBackground* background)
{
    WithMemory([&] {
        TRVMemoryStream stream;
        const std::uint32_t zero = 0;
        stream.Write(&zero, 4);
        SaveRVFToStream(stream, true, color, background);
        std::string bytes(stream.Bytes());
        const std::uint32_t length = static_cast<std::uint32_t>(bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
        clipboard.Put(RVClipboardFormat(), bytes);
    });
}

void TCustomRVFormattedData::CopyRTF(qv::ClipboardGuard& clipboard, qv::TColor color, TRVBackground* background)
{
    const std::string bytes = GetSelectionRTF(color, background);
    if (!bytes.empty())
        WithMemory([&] { clipboard.Put(RVRTFClipboardFormat(), bytes); });
}

void TCustomRVFormattedData::CopyText(qv::ClipboardGuard& clipboard)
{
    if (SelectionExists(false, true))
        clipboard.Put(qv::CF_TEXT, GetSelectionText(false));
}

void TCustomRVFormattedData::CopyTextW(qv::ClipboardGuard& clipboard)
{
    if (!SelectionExists(false, true))
        return;
    WithMemory([&] {
        std::string bytes = GetSelectionText(true);
        bytes.append(2, '\0');
        clipboard.Put(qv::CF_UNICODETEXT, bytes);
    });
}

void TCustomRVFormattedData::CopyImage(qv::ClipboardGuard& clipboard)
{
    const TRVGraphic* picture = GetSelectedImage();
    if (!picture)
        return;
    // A picture that cannot be put is left out; the other formats stay.
    try {
        if (picture->IsMetafile())
            clipboard.Put(qv::CF_ENHMETAFILE, picture->SaveToBytes());
        else
            clipboard.PutBitmap(picture->ToBitmap());
    } catch (const qv::Exception&) {
    }
}
