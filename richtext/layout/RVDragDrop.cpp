// Drop target decisions and readers, the format enumerator and the drag source of a selection.
#include "richtext/layout/RVDragDrop.h"

#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/layout/CRVFData.h"

#include <algorithm>
#include <cstdint>

// --- drop target ----------------------------------------------------------------------------------------

bool TRVDropTarget::IsMove(int keyState, int allowed)
{
    // Ctrl turns a drag within the control into a copy, and a source that forbids moving cannot be
    // moved from, so either one settles the answer before the control is asked.
    if ((keyState & qv::MK_CONTROL) || !(allowed & qv::DROPEFFECT_MOVE))
        return false;
    // Text from another control or program therefore comes in as a copy or a link, even when the
    // source would allow a move.
    return Control->IsDragging();
}

int TRVDropTarget::ChooseEffect(int keyState, int allowed)
{
    if (IsMove(keyState, allowed))
        return qv::DROPEFFECT_MOVE;
    // Link is the fallback and is not tested against the allowed effects. With only move allowed
    // and a drag from elsewhere, the answer is link.
    return (allowed & qv::DROPEFFECT_COPY) ? qv::DROPEFFECT_COPY : qv::DROPEFFECT_LINK;
}

// Walks the source's own format list one entry at a time and asks the control about each. A source
// that gives no enumerator counts as offering nothing.
bool TRVDropTarget::HasAcceptableFormat(qv::DataObject& data)
{
    std::unique_ptr<qv::FormatEnumerator> enumerator;
    if (data.EnumFormatEtc(qv::DATADIR_GET, enumerator) != qv::S_OK || !enumerator)
        return false;
    // Every format is offered to the control, also after one was accepted.
    bool accepted = false;
    qv::FormatEtc request;
    unsigned fetched = 0;
    // The control is asked first and the earlier result is or-ed in second. The other way round,
    // short-circuiting would stop the calls after the first accepted format.
    while (enumerator->Next(1, &request, &fetched) == qv::S_OK && fetched == 1)
        accepted = Control->OleCanAcceptFormat(request.Format) || accepted;
    return accepted;
}

void TRVDropTarget::DragEnter(qv::DataObject& data, int keyState, int x, int y, int& effect)
{
    // The parameter carries the allowed effects in and the chosen effect out, so the incoming
    // value is saved before it is overwritten.
    const int allowed = effect;
    Accepting = false;
    effect = HasAcceptableFormat(data) ? ChooseEffect(keyState, allowed) : qv::DROPEFFECT_NONE;
    // The event runs even when no format was accepted, and it gets the effect by reference. Its
    // handler can therefore refuse a drag or let one in, and the test below goes by what it
    // leaves.
    Control->CallOleDragEnterEvent(data, keyState, x, y, allowed, effect);
    if (effect != qv::DROPEFFECT_NONE) {
        // The control is asked about the point only while an effect is left. Its answer is kept in
        // Accepting, on which each later DragOver depends.
        Accepting = Control->OleDragEnter(x, y);
        if (!Accepting)
            effect = qv::DROPEFFECT_NONE;
    }
}

void TRVDropTarget::DragOver(int keyState, int x, int y, int& effect)
{
    const int allowed = effect;
    // A drag refused at entry is not put to the control again while it moves, because Accepting is
    // tested first. The effect is worked out afresh each time, so pressing or releasing Ctrl shows
    // at once.
    if (Accepting && Control->OleDragOver(x, y)) {
        effect = ChooseEffect(keyState, allowed);
        Control->CallOleDragOverEvent(keyState, x, y, allowed, effect);
    } else {
        effect = qv::DROPEFFECT_NONE;
    }
}

void TRVDropTarget::DragLeave() { Control->OleDragLeave(); }

void TRVDropTarget::Drop(qv::DataObject& data, int keyState, int x, int y, int& effect)
{
    const int allowed = effect;
    const int result = Control->OleDrop(data, IsMove(keyState, allowed), keyState, x, y, allowed);
    // A control may insert a copy although the source allowed only a link. The source then hears
    // link, an effect it did allow; any other result passes through unchanged.
    effect = result == qv::DROPEFFECT_COPY && !(allowed & qv::DROPEFFECT_COPY) ? qv::DROPEFFECT_LINK : result;
}

// --- readers -------------------------------------------------------------------------------------------------

namespace {

// The bytes of a format delivered in the medium type wanted.
std::optional<std::string> Fetch(qv::DataObject& data, qv::ClipFormat format, unsigned tymed)
{
    qv::StgMedium medium;
    qv::FormatEtc request = qv::RequestFor(format);
    // Replaces the medium type that RequestFor filled in, so the source is asked for just the one
    // the caller can read.
    request.Tymed = tymed;
    // The medium type is checked again after a successful call, because the bytes are interpreted
    // according to it. A source that answers with another type counts as not delivering.
    if (data.GetData(request, medium) != qv::S_OK || medium.Tymed != tymed)
        return std::nullopt;
    return std::move(medium.Data);
}

} // namespace

bool TRVDropTarget::HasFormat(qv::DataObject& data, qv::ClipFormat format)
{
    return data.QueryGetData(qv::RequestFor(format)) == qv::S_OK;
}

std::unique_ptr<TRVMemoryStream> TRVDropTarget::GetAsStream(qv::DataObject& data, qv::ClipFormat format)
{
    const std::optional<std::string> bytes = Fetch(data, format, qv::TYMED_HGLOBAL);
    if (!bytes)
        return nullptr;
    auto stream = std::make_unique<TRVMemoryStream>();
    std::string_view body(*bytes);
    // Only the library's own format starts with a length field, the one TRVDropSource::Render puts
    // there. Other formats go into the stream whole.
    if (format == RVClipboardFormat()) {
        if (body.size() < 4) {
            body = {};
        } else {
            // The field is put together byte by byte, lowest first, so the result does not depend
            // on the machine's byte order. Bytes 05 01 00 00 give 5 + 256 = 261.
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i)
                length |= static_cast<std::uint32_t>(static_cast<unsigned char>(body[static_cast<size_t>(i)])) << (8 * i);
            // A length beyond the block (data of another process) reads what is there.
            body = body.substr(4, std::min<std::uint64_t>(length, body.size() - 4));
        }
    }
    if (!body.empty())
        stream->Write(body.data(), static_cast<std::int64_t>(body.size()));
    // Writing leaves the position at the end, so it is set back for the caller to read from the
    // start.
    stream->Seek(0, 0);
    return stream;
}

std::optional<std::string> TRVDropTarget::GetAsText(qv::DataObject& data, qv::ClipFormat format)
{
    std::optional<std::string> bytes = Fetch(data, format, qv::TYMED_HGLOBAL);
    if (bytes) {
        // A memory block can be larger than the text in it, so what follows the terminator is cut
        // off: "ab", a zero and "xy" give "ab". Text without a zero is kept whole.
        const size_t zero = bytes->find('\0');
        if (zero != std::string::npos)
            bytes->resize(zero);
    }
    return bytes;
}

std::optional<std::string> TRVDropTarget::GetAsUnicodeText(qv::DataObject& data)
{
    std::optional<std::string> bytes = Fetch(data, qv::CF_UNICODETEXT, qv::TYMED_HGLOBAL);
    if (!bytes)
        return bytes;
    // Rounds down to whole UTF-16 units, so a stray last byte is dropped: 7 bytes give an end of
    // 6.
    size_t end = bytes->size() & ~size_t(1);
    // Steps in twos so that only an aligned zero unit ends the text. In 41 00 00 01 the two middle
    // bytes are zero but belong to different characters, and the text goes on.
    for (size_t i = 0; i + 1 < bytes->size(); i += 2)
        if ((*bytes)[i] == 0 && (*bytes)[i + 1] == 0) {
            end = i;
            break;
        }
    bytes->resize(end);
    return bytes;
}

std::unique_ptr<qv::Bitmap> TRVDropTarget::GetAsBitmap(qv::DataObject& data, bool tryDib)
{
    if (tryDib) {
        if (!HasFormat(data, qv::CF_DIB))
            return nullptr;
        // A packed bitmap that is offered but cannot be fetched or decoded does not end the
        // attempt; control falls through to CF_BITMAP below.
        if (std::optional<std::string> dib = Fetch(data, qv::CF_DIB, qv::TYMED_HGLOBAL)) {
            try {
                return std::make_unique<qv::Bitmap>(qv::BitmapFromDib(*dib));
            } catch (const qv::Exception&) {
            }
        }
    }
    // The GDI medium also holds its picture as packed bitmap bytes here, which is how Render fills
    // it, so the same decoder serves both formats.
    if (std::optional<std::string> dib = Fetch(data, qv::CF_BITMAP, qv::TYMED_GDI)) {
        try {
            return std::make_unique<qv::Bitmap>(qv::BitmapFromDib(*dib));
        } catch (const qv::Exception&) {
        }
    }
    return nullptr;
}

std::unique_ptr<qv::Metafile> TRVDropTarget::GetAsMetafile(qv::DataObject& data)
{
    const std::optional<std::string> bytes = Fetch(data, qv::CF_ENHMETAFILE, qv::TYMED_ENHMF);
    if (!bytes)
        return nullptr;
    auto metafile = std::make_unique<qv::Metafile>();
    // Damaged data raises while loading and is reported like missing data, so callers have one
    // failure to handle: nullptr.
    try {
        metafile->LoadFromBytes(*bytes);
    } catch (const qv::Exception&) {
        return nullptr;
    }
    return metafile;
}

std::optional<std::vector<std::string>> TRVDropTarget::GetAsFileNames(qv::DataObject& data)
{
    const std::optional<std::string> bytes = Fetch(data, qv::CF_HDROP, qv::TYMED_HGLOBAL);
    if (!bytes)
        return std::nullopt;
    try {
        return qv::ReadDropFiles(*bytes);
    } catch (const qv::Exception&) {
        return std::nullopt;
    }
}

// --- the formats of a dragged selection ----------------------------------------------------------------------

TRVEnumFormatEtc::TRVEnumFormatEtc(const TRVGraphic* graphic, unsigned index)
    : Graphic(graphic)
    , Index(index)
{
}

// The list has no gaps, and 0 marks its end for Next and Skip. A format placed after the picture
// entry would be out of their reach whenever no picture is selected, since position 4 is then 0.
qv::ClipFormat TRVEnumFormatEtc::FormatAt(unsigned index) const
{
    switch (index) {
    case 0:
        return RVClipboardFormat();
    case 1:
        return RVRTFClipboardFormat();
    case 2:
        return qv::CF_TEXT;
    case 3:
        return qv::CF_UNICODETEXT;
    case 4:
        if (Graphic)
            return Graphic->IsMetafile() ? qv::CF_ENHMETAFILE : qv::CF_BITMAP;
        return 0;
    default:
        return 0;
    }
}

qv::HRESULT TRVEnumFormatEtc::Next(unsigned count, qv::FormatEtc* items, unsigned* fetched)
{
    unsigned n = 0;
    // Stops at the requested count or at the end of the list, whichever comes first, and Index
    // moves on only for entries handed out.
    while (n < count && FormatAt(Index) != 0)
        items[n++] = qv::RequestFor(FormatAt(Index++));
    if (fetched)
        *fetched = n;
    // A short batch is still delivered, but with S_FALSE. Without a picture and with Index at 3,
    // asking for two gives Unicode text, a fetched count of 1 and S_FALSE.
    return n == count ? qv::S_OK : qv::S_FALSE;
}

qv::HRESULT TRVEnumFormatEtc::Skip(unsigned count)
{
    // Steps one by one so that Index stops at the end of the list rather than beyond it; S_FALSE
    // tells that fewer entries were left than asked for.
    unsigned n = 0;
    while (n < count && FormatAt(Index) != 0) {
        ++Index;
        ++n;
    }
    return n == count ? qv::S_OK : qv::S_FALSE;
}

qv::HRESULT TRVEnumFormatEtc::Reset()
{
    Index = 0;
    return qv::S_OK;
}

std::unique_ptr<qv::FormatEnumerator> TRVEnumFormatEtc::Clone()
{
    // The copy starts at the same position and then moves on its own. It refers to the same
    // picture, which has to outlive both enumerators.
    return std::make_unique<TRVEnumFormatEtc>(Graphic, Index);
}

// --- drag source ---------------------------------------------------------------------------------------------

TRVDropSource::TRVDropSource(TCustomRVFormattedData& document)
    : Document(&document)
{
}

// The four text formats are offered whatever is selected. A picture format is offered only for a
// selected picture, and only the one that fits its kind, in line with TRVEnumFormatEtc::FormatAt.
bool TRVDropSource::SupportsFormat(qv::ClipFormat format)
{
    if (format == qv::CF_TEXT || format == qv::CF_UNICODETEXT || format == RVClipboardFormat()
        || format == RVRTFClipboardFormat())
        return true;
    const TRVGraphic* picture = Document->GetSelectedImage();
    if (!picture)
        return false;
    return format == (picture->IsMetafile() ? qv::CF_ENHMETAFILE : qv::CF_BITMAP);
}

bool TRVDropSource::Render(qv::ClipFormat format, std::string& bytes)
{
    if (format == qv::CF_TEXT) {
        // The terminator is part of the data, since receivers such as GetAsText look for it to
        // find the end.
        bytes = Document->GetSelectionText(false) + '\0';
    } else if (format == qv::CF_UNICODETEXT) {
        bytes = Document->GetSelectionText(true);
        // Two zero bytes make up one UTF-16 terminator.
        bytes.append(2, '\0');
    } else if (format == RVClipboardFormat()) {
        TRVMemoryStream stream;
        // The length is not known until the selection has been saved, so four bytes are reserved
        // first and filled in afterwards.
        const std::uint32_t zero = 0;
        stream.Write(&zero, 4);
        Document->SaveRVFToStream(stream, true, Document->GetColor(), Document->GetBackground());
        bytes.assign(stream.Bytes());
        // Counts the data without the field itself: a stream of 104 bytes gets the length 100,
        // stored lowest byte first, as GetAsStream reads it.
        const std::uint32_t length = static_cast<std::uint32_t>(bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    } else if (format == RVRTFClipboardFormat()) {
        bytes = Document->GetSelectionRTF(Document->GetColor(), Document->GetBackground());
    } else if (format == qv::CF_BITMAP || format == qv::CF_ENHMETAFILE) {
        const TRVGraphic* picture = Document->GetSelectedImage();
        if (!picture)
            return false;
        bytes = format == qv::CF_BITMAP ? qv::DibFromBitmap(picture->ToBitmap()) : picture->SaveToBytes();
    } else {
        return false;
    }
    return true;
}

// Tests format, aspect and medium in this order, so the result code names the first thing that
// does not fit. The medium field is a bit mask, and one shared bit is enough.
qv::HRESULT TRVDropSource::Check(const qv::FormatEtc& request)
{
    if (!SupportsFormat(request.Format))
        return qv::DV_E_FORMATETC;
    if (request.Aspect != qv::DVASPECT_CONTENT)
        return qv::DV_E_DVASPECT;
    if (!(request.Tymed & qv::TymedOfFormat(request.Format)))
        return qv::DV_E_TYMED;
    return qv::S_OK;
}

qv::HRESULT TRVDropSource::GetData(const qv::FormatEtc& request, qv::StgMedium& medium)
{
    // A medium stored by FetchOwnData answers one request and is then gone. The request is not
    // compared with it, so the next call after FetchOwnData has to ask for the format fetched.
    if (HasStoredMedium) {
        medium = std::move(StoredMedium);
        StoredMedium = qv::StgMedium();
        HasStoredMedium = false;
        return qv::S_OK;
    }
    const qv::HRESULT checked = Check(request);
    if (checked != qv::S_OK)
        return checked;
    medium = qv::StgMedium();
    // Failures while rendering become result codes, because the caller on the other side of the
    // drag expects an HRESULT. Lack of memory is told apart from a selection that cannot be
    // rendered.
    try {
        if (!Render(request.Format, medium.Data))
            return qv::DV_E_FORMATETC;
    } catch (const std::bad_alloc&) {
        return qv::E_OUTOFMEMORY;
    } catch (const qv::Exception&) {
        return qv::DV_E_FORMATETC;
    }
    medium.Tymed = qv::TymedOfFormat(request.Format);
    return qv::S_OK;
}

// Fills a block the caller has already allocated; its size is the size of medium.Data. A medium
// stored by FetchOwnData is neither used nor cleared here.
qv::HRESULT TRVDropSource::GetDataHere(const qv::FormatEtc& request, qv::StgMedium& medium)
{
    const qv::HRESULT checked = Check(request);
    if (checked != qv::S_OK)
        return checked;
    // Only 8-bit text, the library's own format and RTF render into the caller's block.
    if (request.Format != qv::CF_TEXT && request.Format != RVClipboardFormat()
        && request.Format != RVRTFClipboardFormat())
        return qv::DV_E_FORMATETC;
    std::string bytes;
    try {
        if (!Render(request.Format, bytes))
            return qv::DV_E_FORMATETC;
    } catch (const qv::Exception&) {
        return qv::DV_E_FORMATETC;
    }
    // Checked before copying, so a block that is too small stays untouched. In a larger block the
    // bytes after the data keep their old values.
    if (bytes.size() > medium.Data.size())
        return qv::STG_E_MEDIUMFULL;
    std::copy(bytes.begin(), bytes.end(), medium.Data.begin());
    return qv::S_OK;
}

qv::HRESULT TRVDropSource::QueryGetData(const qv::FormatEtc& request)
{
    // Has to agree with GetData, which hands out a stored medium without checking the request.
    return HasStoredMedium ? qv::S_OK : Check(request);
}

qv::HRESULT TRVDropSource::GetCanonicalFormatEtc(const qv::FormatEtc&, qv::FormatEtc&) { return qv::E_NOTIMPL; }
qv::HRESULT TRVDropSource::SetData(const qv::FormatEtc&, const qv::StgMedium&) { return qv::E_NOTIMPL; }

qv::HRESULT TRVDropSource::EnumFormatEtc(int direction, std::unique_ptr<qv::FormatEnumerator>& result)
{
    if (direction == qv::DATADIR_GET) {
        result = std::make_unique<TRVEnumFormatEtc>(Document->GetSelectedImage());
        return qv::S_OK;
    }
    return direction == qv::DATADIR_SET ? qv::E_NOTIMPL : qv::E_INVALIDARG;
}

bool TRVDropSource::FetchOwnData(qv::ClipFormat format)
{
    // Cleared first because GetData below would otherwise return the previously stored medium
    // instead of rendering. If rendering fails, nothing is left stored.
    HasStoredMedium = false;
    qv::StgMedium medium;
    if (GetData(qv::RequestFor(format), medium) != qv::S_OK)
        return false;
    StoredMedium = std::move(medium);
    HasStoredMedium = true;
    return true;
}

qv::HRESULT TRVDropSource::QueryContinueDrag(bool escapePressed, int keyState)
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(Document->GetAbsoluteRootData());
    // The root need not be a formatted document, so the cast may give null; the drag then goes on
    // without the flag being changed.
    if ((keyState & qv::MK_LBUTTON) && root)
        root->StateFlags &= ~rvstPointerNotMoved;
    // Escape wins over the button state, so letting go of the button with Escape pressed cancels
    // instead of dropping.
    if (escapePressed)
        return qv::DRAGDROP_S_CANCEL;
    return (keyState & qv::MK_LBUTTON) ? qv::S_OK : qv::DRAGDROP_S_DROP;
}
