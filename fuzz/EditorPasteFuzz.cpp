// Fuzz target for what an editor takes from the clipboard and from drops: the first byte picks the
// way in (Paste through the clipboard, a drop through the drop target, an RVF or RTF stream) and
// the format, the rest is the data. The blocks the editor reads itself (the library's own format
// with its count, the HTML format's source address, a file group descriptor's title) are read
// from every input. After the insertion the document must save as RVF, read back to the same
// RVF, and undo to the document it started from.
#include "platform/Clipboard.h"
#include "platform/DragDrop.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVClipboardFormats.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/RVDragDrop.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Delivers one format with the given bytes, in its own medium type, and lists it.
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
    qv::HRESULT EnumFormatEtc(int direction, std::unique_ptr<qv::FormatEnumerator>& result) override
    {
        if (direction != qv::DATADIR_GET)
            return qv::E_NOTIMPL;
        result = std::make_unique<Enumerator>(m_format);
        return qv::S_OK;
    }

private:
    class Enumerator : public qv::FormatEnumerator {
    public:
        explicit Enumerator(qv::ClipFormat format)
            : m_format(format)
        {
        }
        qv::HRESULT Next(unsigned count, qv::FormatEtc* items, unsigned* fetched) override
        {
            unsigned n = 0;
            if (count > 0 && !m_done) {
                items[0] = qv::RequestFor(m_format);
                m_done = true;
                n = 1;
            }
            if (fetched)
                *fetched = n;
            return n == count ? qv::S_OK : qv::S_FALSE;
        }
        qv::HRESULT Skip(unsigned count) override
        {
            if (count > 0)
                m_done = true;
            return qv::S_OK;
        }
        qv::HRESULT Reset() override
        {
            m_done = false;
            return qv::S_OK;
        }
        std::unique_ptr<qv::FormatEnumerator> Clone() override { return std::make_unique<Enumerator>(*this); }

    private:
        qv::ClipFormat m_format;
        bool m_done = false;
    };

    qv::ClipFormat m_format;
    std::string m_bytes;
};

struct Editor {
    Editor()
    {
        style.TextStyles().Add().Unicode = true;
        style.ParaStyles().Add();
        style.ListStyles().Add().Levels.Add();
        style.UseSound = false;
        editor.SetStyle(&style);
        editor.resize(300, 200);
        editor.show();
    }
    TRVStyle style;
    TZozaRizaEdit editor;
};

std::string RVFOf(TCustomZozaRiza& control)
{
    TRVMemoryStream stream;
    control.SaveRVFToStream(stream, false);
    return std::string(stream.Bytes());
}

QApplication* g_application = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    g_application = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // The blocks are read within their bytes whatever they hold.
    if (const std::optional<std::string> rvf = RVFOfClipboardBlock(bytes))
        if (rvf->size() + 4 > bytes.size())
            __builtin_trap();
    if (RVBasePathOfHtmlBlock(bytes).size() > bytes.size())
        __builtin_trap();
    if (RVTitleOfFileGroupDescriptor(bytes).size() > 260)
        __builtin_trap();

    static Editor* shared = new Editor;
    TZozaRizaEdit& editor = shared->editor;
    editor.Clear();
    editor.AddText("ab", 0, 0);
    editor.AddText("cd", 1, 0);
    editor.Format();
    TRVEditRVData& document = editor.EditData();
    document.SetCaretToItem(0, 2);
    const std::string start = RVFOf(editor);

    const qv::ClipFormat formats[] = {CFRV_RVF, CFRV_RTF, qv::CF_TEXT, qv::CF_UNICODETEXT, qv::CF_DIB,
        qv::CF_ENHMETAFILE, CFRV_URL, CFRV_HTML};
    const qv::ClipFormat format = formats[(data[0] >> 2) % (sizeof formats / sizeof formats[0])];
    switch (data[0] & 3) {
    case 0: {
        auto* mime = new QMimeData;
        try {
            qv::PutFormat(*mime, format, bytes);
        } catch (const std::exception&) {
            mime->setData(QString::fromStdString(qv::MimeTypeOfFormat(format)),
                QByteArray(bytes.data(), static_cast<int>(bytes.size())));
        }
        if (format == CFRV_HTML)
            qv::PutFormat(*mime, CFRV_RTF, "{\\rtf1 x}");
        QGuiApplication::clipboard()->setMimeData(mime);
        editor.Paste();
        break;
    }
    case 1: {
        editor.AcceptDragDropFormats = 0xFF & ~rvddFiles;
        OneFormat object(format, bytes);
        TRVDropTarget& target = *editor.DropTarget();
        int effect = qv::DROPEFFECT_COPY;
        target.DragEnter(object, qv::MK_LBUTTON, 12, 8, effect);
        effect = qv::DROPEFFECT_COPY;
        target.Drop(object, qv::MK_LBUTTON, 12, 8, effect);
        break;
    }
    default: {
        TRVMemoryStream stream;
        stream.WriteString(bytes);
        stream.SetPosition(0);
        if (data[0] & 1)
            editor.InsertRTFFromStream(stream);
        else
            editor.InsertRVFFromStream(stream);
    }
    }

    // The document saves, reads back to the same bytes, and undoes to its start.
    const std::string after = RVFOf(editor);
    {
        TZozaRizaEdit copy;
        copy.SetStyle(&shared->style);
        TRVMemoryStream stream;
        stream.WriteString(after);
        stream.SetPosition(0);
        if (!copy.LoadRVFFromStream(stream))
            __builtin_trap();
        if (RVFOf(copy) != after)
            __builtin_trap();
    }
    int guard = 0;
    while (editor.CanUndo() != rvukNone && ++guard < 1000)
        editor.Undo();
    if (RVFOf(editor) != start)
        __builtin_trap();
    return 0;
}
