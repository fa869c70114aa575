// Drag and drop of rich-text controls: the drop target that decides effects and reads dropped
// data in the clipboard formats, and the drag source that offers a document's selection.
#pragma once

#include "platform/DragDrop.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCustomRVFormattedData;
class TRVGraphic;
class TRVMemoryStream;
namespace qv {
class Bitmap;
class Metafile;
}

// What a control that takes drops answers (an editor); a control that takes nothing accepts no
// format. Points are client coordinates.
class TRVOleDropControl {
public:
    virtual ~TRVOleDropControl() = default;
    virtual bool OleCanAcceptFormat(qv::ClipFormat) { return false; }
    virtual void CallOleDragEnterEvent(qv::DataObject&, int /*keyState*/, int /*x*/, int /*y*/, int /*allowed*/,
        int& /*effect*/) { }
    // Whether a drop may start (may happen) at the point.
    virtual bool OleDragEnter(int, int) { return false; }
    virtual bool OleDragOver(int, int) { return false; }
    virtual void CallOleDragOverEvent(int /*keyState*/, int /*x*/, int /*y*/, int /*allowed*/, int& /*effect*/) { }
    virtual void OleDragLeave() { }
    // Takes the drop; returns the effect.
    virtual int OleDrop(qv::DataObject&, bool /*move*/, int /*keyState*/, int /*x*/, int /*y*/, int /*allowed*/)
    {
        return qv::DROPEFFECT_NONE;
    }
    // A drag started in this very control is running.
    virtual bool IsDragging() { return false; }
};

// The drop target of a control: effects from keys and allowed effects, and the readers of the
// dropped data. Refers to its control, which owns it; the control's widget passes it Qt's drag
// events through qv::DeliverDropEvent.
class TRVDropTarget : public qv::DropTargetCallbacks {
public:
    explicit TRVDropTarget(TRVOleDropControl& control)
        : Control(&control)
    {
    }

    TRVOleDropControl* Control;
    // The control accepted the drag at its entry; moves are ignored otherwise.
    bool Accepting = false;

    void DragEnter(qv::DataObject& data, int keyState, int x, int y, int& effect) override;
    void DragOver(int keyState, int x, int y, int& effect) override;
    void DragLeave() override;
    // A copy answered when copy was not allowed is reported as link.
    void Drop(qv::DataObject& data, int keyState, int x, int y, int& effect) override;

    // Move when Ctrl is not held, move is allowed and the drag began in this control.
    bool IsMove(int keyState, int allowed);
    // Move, else copy when allowed, else link.
    int ChooseEffect(int keyState, int allowed);
    bool HasAcceptableFormat(qv::DataObject& data);

    // --- readers; none reads past the data it was given ---
    static bool HasFormat(qv::DataObject& data, qv::ClipFormat format);
    // The format's bytes in a new stream at position 0; nullptr when not delivered in global
    // memory. The library's own format is read after its length field, as many bytes as the
    // field says and the data holds; a block shorter than the field gives an empty stream.
    static std::unique_ptr<TRVMemoryStream> GetAsStream(qv::DataObject& data, qv::ClipFormat format);
    // 8-bit text up to its first zero or its end; nothing when not delivered.
    static std::optional<std::string> GetAsText(qv::DataObject& data, qv::ClipFormat format);
    // UTF-16 bytes of CF_UNICODETEXT up to the first zero unit or the last whole unit.
    static std::optional<std::string> GetAsUnicodeText(qv::DataObject& data);
    // With tryDib the packed bitmap first (nothing at once when it is not offered), then, and
    // always without tryDib, CF_BITMAP; nullptr when neither reads.
    static std::unique_ptr<qv::Bitmap> GetAsBitmap(qv::DataObject& data, bool tryDib);
    static std::unique_ptr<qv::Metafile> GetAsMetafile(qv::DataObject& data);
    // The dropped files as UTF-8 paths; nothing when not delivered or damaged.
    static std::optional<std::vector<std::string>> GetAsFileNames(qv::DataObject& data);
};

// The formats of a dragged selection in order: the library's own, 8-bit text, Unicode text and,
// for one selected picture, a bitmap or an enhanced metafile. Refers to the picture.
class TRVEnumFormatEtc : public qv::FormatEnumerator {
public:
    TRVEnumFormatEtc(const TRVGraphic* graphic, unsigned index = 0);
    const TRVGraphic* Graphic;
    unsigned Index;

    // The format at a position; 0 past the list.
    qv::ClipFormat FormatAt(unsigned index) const;
    qv::HRESULT Next(unsigned count, qv::FormatEtc* items, unsigned* fetched) override;
    qv::HRESULT Skip(unsigned count) override;
    qv::HRESULT Reset() override;
    std::unique_ptr<qv::FormatEnumerator> Clone() override;
};

// The drag source and data object of a document's selection: renders each format when asked.
// Refers to the document, which holds it while the drag runs.
class TRVDropSource : public qv::DataObject, public qv::DragSourceCallbacks {
public:
    explicit TRVDropSource(TCustomRVFormattedData& document);

    TCustomRVFormattedData* Document;
    qv::StgMedium StoredMedium;
    bool HasStoredMedium = false;

    bool SupportsFormat(qv::ClipFormat format);
    // The format's bytes; false for a format that is not offered.
    bool Render(qv::ClipFormat format, std::string& bytes);
    // Renders a format now (before the dragged selection changes) for the next GetData.
    bool FetchOwnData(qv::ClipFormat format);

    qv::HRESULT GetData(const qv::FormatEtc& request, qv::StgMedium& medium) override;
    qv::HRESULT GetDataHere(const qv::FormatEtc& request, qv::StgMedium& medium) override;
    qv::HRESULT QueryGetData(const qv::FormatEtc& request) override;
    qv::HRESULT GetCanonicalFormatEtc(const qv::FormatEtc& request, qv::FormatEtc& result) override;
    qv::HRESULT SetData(const qv::FormatEtc& request, const qv::StgMedium& medium) override;
    qv::HRESULT EnumFormatEtc(int direction, std::unique_ptr<qv::FormatEnumerator>& result) override;
    // Clears "pointer not moved" on the root while the left button is down.
    qv::HRESULT QueryContinueDrag(bool escapePressed, int keyState) override;

private:
    qv::HRESULT Check(const qv::FormatEtc& request);
};
