// Fuzz target for the readers of dropped data: the first byte picks a format, the rest is what a
// foreign data object delivers for it. Each reader answers nothing or a value and never reads
// past the bytes; the library's own format never yields more than the bytes after its length.
#include "platform/Bitmap.h"
#include "platform/DragDrop.h"
#include "richtext/core/RVClasses.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/layout/RVDragDrop.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Delivers one format with the given bytes, in its own medium type.
class OneFormat : public qv::DataObject {
public:
    OneFormat(qv::ClipFormat format, std::string bytes)
        : m_format(format)
        , m_bytes(std::move(bytes))
    {
    }
    qv::HRESULT GetData(const qv::FormatEtc& request, qv::StgMedium& medium) override
    {
        if (QueryGetData(request) != qv::S_OK)
            return qv::DV_E_FORMATETC;
        medium.Tymed = qv::TymedOfFormat(m_format);
        medium.Data = m_bytes;
        return qv::S_OK;
    }
    qv::HRESULT GetDataHere(const qv::FormatEtc&, qv::StgMedium&) override { return qv::E_NOTIMPL; }
    qv::HRESULT QueryGetData(const qv::FormatEtc& request) override
    {
        return request.Format == m_format ? qv::S_OK : qv::DV_E_FORMATETC;
    }
    qv::HRESULT GetCanonicalFormatEtc(const qv::FormatEtc&, qv::FormatEtc&) override { return qv::E_NOTIMPL; }
    qv::HRESULT SetData(const qv::FormatEtc&, const qv::StgMedium&) override { return qv::E_NOTIMPL; }
    qv::HRESULT EnumFormatEtc(int, std::unique_ptr<qv::FormatEnumerator>&) override { return qv::E_NOTIMPL; }

private:
    qv::ClipFormat m_format;
    std::string m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qv::ClipFormat formats[] = {RVClipboardFormat(), qv::CF_TEXT, qv::CF_UNICODETEXT, qv::CF_DIB,
        qv::CF_BITMAP, qv::CF_ENHMETAFILE, qv::CF_HDROP, qv::RegisterClipboardFormat("Rich Text Format")};
    const qv::ClipFormat format = formats[data[0] % (sizeof formats / sizeof formats[0])];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    OneFormat object(format, bytes);

    if (std::unique_ptr<TRVMemoryStream> stream = TRVDropTarget::GetAsStream(object, format)) {
        const std::int64_t limit = format == RVClipboardFormat() ? std::max<std::int64_t>(0, std::int64_t(bytes.size()) - 4)
                                                                 : std::int64_t(bytes.size());
        if (stream->GetSize() > limit)
            __builtin_trap();
    }
    if (std::optional<std::string> text = TRVDropTarget::GetAsText(object, format))
        if (text->size() > bytes.size() || text->find('\0') != std::string::npos)
            __builtin_trap();
    if (std::optional<std::string> text = TRVDropTarget::GetAsUnicodeText(object))
        if (text->size() > bytes.size() || text->size() % 2 != 0)
            __builtin_trap();
    TRVDropTarget::GetAsBitmap(object, true);
    TRVDropTarget::GetAsBitmap(object, false);
    TRVDropTarget::GetAsMetafile(object);
    TRVDropTarget::GetAsFileNames(object);
    return 0;
}
