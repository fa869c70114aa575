// Drag and drop: a data object with format requests, media and result codes, adapted to a
// QMimeData that renders on request and made from the QMimeData of other programs; drop effects
// and key states; and the drag loop behind an interface that tests replace with a script.
#pragma once

#include "platform/Clipboard.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QMimeData;
class QWidget;

namespace qv {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);
constexpr HRESULT DRAGDROP_S_DROP = 0x40100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x40101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x40102;

// Medium types.
constexpr unsigned TYMED_NULL = 0;
constexpr unsigned TYMED_HGLOBAL = 1;
constexpr unsigned TYMED_GDI = 16;
constexpr unsigned TYMED_MFPICT = 32;
constexpr unsigned TYMED_ENHMF = 64;
constexpr int DVASPECT_CONTENT = 1;
constexpr int DATADIR_GET = 1;
constexpr int DATADIR_SET = 2;

// Drop effects and key states.
constexpr int DROPEFFECT_NONE = 0;
constexpr int DROPEFFECT_COPY = 1;
constexpr int DROPEFFECT_MOVE = 2;
constexpr int DROPEFFECT_LINK = 4;
constexpr int MK_LBUTTON = 1;
constexpr int MK_RBUTTON = 2;
constexpr int MK_SHIFT = 4;
constexpr int MK_CONTROL = 8;
constexpr int MK_MBUTTON = 16;
constexpr int MK_ALT = 32;

// A request for data: the format, the aspect, the index and the medium types accepted.
struct FormatEtc {
    ClipFormat Format = 0;
    int Aspect = DVASPECT_CONTENT;
    int Index = -1;
    unsigned Tymed = TYMED_HGLOBAL;
};

// The medium type a format travels in: CF_BITMAP a GDI object, CF_ENHMETAFILE an enhanced
// metafile, any other format global memory.
unsigned TymedOfFormat(ClipFormat format);
// A request for reading a format: content, index -1, the format's medium type.
FormatEtc RequestFor(ClipFormat format);

// Data handed out: global memory holds the format's bytes; a GDI bitmap holds a packed bitmap;
// an enhanced metafile its bytes.
struct StgMedium {
    unsigned Tymed = TYMED_NULL;
    std::string Data;
};

// The formats of a data object, one request at a time.
class FormatEnumerator {
public:
    virtual ~FormatEnumerator() = default;
    // Up to count requests into items; fetched (when given) the number filled; S_OK when count
    // were filled, S_FALSE otherwise.
    virtual HRESULT Next(unsigned count, FormatEtc* items, unsigned* fetched) = 0;
    virtual HRESULT Skip(unsigned count) = 0;
    virtual HRESULT Reset() = 0;
    virtual std::unique_ptr<FormatEnumerator> Clone() = 0;
};

// Data offered by a drag source or read by a drop target.
class DataObject {
public:
    virtual ~DataObject() = default;
    virtual HRESULT GetData(const FormatEtc& request, StgMedium& medium) = 0;
    // Renders into the caller's global block (medium.Data, whose size is the block's size).
    virtual HRESULT GetDataHere(const FormatEtc& request, StgMedium& medium) = 0;
    virtual HRESULT QueryGetData(const FormatEtc& request) = 0;
    virtual HRESULT GetCanonicalFormatEtc(const FormatEtc& request, FormatEtc& result) = 0;
    virtual HRESULT SetData(const FormatEtc& request, const StgMedium& medium) = 0;
    // The formats for reading (DATADIR_GET) or writing.
    virtual HRESULT EnumFormatEtc(int direction, std::unique_ptr<FormatEnumerator>& result) = 0;
};

// Another program's data, as a data object: each format converted from the QMimeData by the
// clipboard's rules (GetFormat), listed in the order of FormatsOf. Does not own the QMimeData.
class MimeDataObject : public DataObject {
public:
    explicit MimeDataObject(const QMimeData& data);
    HRESULT GetData(const FormatEtc& request, StgMedium& medium) override;
    HRESULT GetDataHere(const FormatEtc& request, StgMedium& medium) override;
    HRESULT QueryGetData(const FormatEtc& request) override;
    HRESULT GetCanonicalFormatEtc(const FormatEtc& request, FormatEtc& result) override;
    HRESULT SetData(const FormatEtc& request, const StgMedium& medium) override;
    HRESULT EnumFormatEtc(int direction, std::unique_ptr<FormatEnumerator>& result) override;

private:
    const QMimeData* m_data;
    std::vector<ClipFormat> m_formats;
};

// A QMimeData offering a data object's formats (in its enumerator's order) and rendering each
// only when a reader asks for it. Does not own the data object, which must outlive the drag.
std::unique_ptr<QMimeData> MimeDataFromObject(DataObject& object);
// The data object a QMimeData made by MimeDataFromObject stands for; nullptr for other data.
DataObject* ObjectOfMimeData(const QMimeData& data);

// Key state of Qt modifiers and buttons (MK_...), and a drop effect as Qt's actions and back.
int KeyStateOf(int qtModifiers, int qtButtons);
int QtDropActionsOf(int effects);
int EffectOfQtDropAction(int qtAction);
// The drop effects a set of Qt drop actions allows (copy 1, move 2, link 4).
int EffectsOfQtDropActions(int qtActions);

// A window's drop target: the calls a drag over the window makes, with client points, the key
// state and, in effect, the allowed effects in and the chosen effect out (none refuses).
class DropTargetCallbacks {
public:
    virtual ~DropTargetCallbacks() = default;
    virtual void DragEnter(DataObject& data, int keyState, int x, int y, int& effect) = 0;
    virtual void DragOver(int keyState, int x, int y, int& effect) = 0;
    virtual void DragLeave() = 0;
    virtual void Drop(DataObject& data, int keyState, int x, int y, int& effect) = 0;
};

// Hands Qt's drag-enter, drag-move, drag-leave and drop events of a widget to its drop target:
// the dragged data as a data object (for a drag of our own, the object being dragged), the key
// state of the event's modifiers and buttons, its point and the effects its actions allow. The
// effect the target chose becomes the event's accepted action; none, or an effect the drag does
// not allow, ignores the event, so that a source never sees a move it did not offer. Returns
// false (and leaves the event alone) for any other event.
bool DeliverDropEvent(QEvent& event, DropTargetCallbacks& target);

// The drag loop of a drag source: asked whether to go on after each pointer report, it ends with
// the drop's effect (none when cancelled or dropped nowhere).
class DragSourceCallbacks {
public:
    virtual ~DragSourceCallbacks() = default;
    // DRAGDROP_S_CANCEL, DRAGDROP_S_DROP or S_OK, as a drop source answers.
    virtual HRESULT QueryContinueDrag(bool escapePressed, int keyState) = 0;
};

class DragRunner {
public:
    virtual ~DragRunner() = default;
    // Runs a drag of data from source; returns the effect of the drop.
    virtual int DoDragDrop(QWidget* source, DataObject& data, DragSourceCallbacks& callbacks, int allowedEffects) = 0;
};

// The system's rule for the start of a drag: the pointer, with the button held, has moved at
// least DragStartDistance pixels (the sum of both directions) from the press, or has been held
// DragStartTime milliseconds.
int DragStartDistance();
int DragStartTime();
bool DragStartReached(int pressX, int pressY, int x, int y, std::int64_t heldMilliseconds);

// The runner in use: QDrag::exec unless a test installed its own. Qt reports no key state
// while its drag runs, so the Qt runner asks QueryContinueDrag once, at the first pointer move.
DragRunner& DragDropRunner();
class ScopedDragRunner {
public:
    explicit ScopedDragRunner(DragRunner& runner);
    ~ScopedDragRunner();
    ScopedDragRunner(const ScopedDragRunner&) = delete;
    ScopedDragRunner& operator=(const ScopedDragRunner&) = delete;

private:
    DragRunner* m_previous;
};

// A runner for tests: plays a script of pointer reports (key state, Escape) through
// QueryContinueDrag, then drops on a target function (given a data object for the dragged data)
// whose result is the effect; without a target the drop lands nowhere (effect none).
class ScriptedDragRunner : public DragRunner {
public:
    struct Step {
        int KeyState = MK_LBUTTON;
        bool Escape = false;
    };
    std::vector<Step> Steps;
    std::function<int(DataObject& data, int allowedEffects)> Target;
    int Runs = 0;
    int DoDragDrop(QWidget* source, DataObject& data, DragSourceCallbacks& callbacks, int allowedEffects) override;
};

}
