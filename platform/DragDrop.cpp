// Drag and drop on Qt: data objects over QMimeData both ways, effects and key states, QDrag::exec
// as the drag loop and a scripted loop for tests.
#include "platform/DragDrop.h"

#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/QtConvert.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStyleHints>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace qv {

// Both RequestFor and MimeDataObject::QueryGetData take the medium from here, so what is asked for
// and what is accepted stay in step; a format given another medium changes on both sides at once.
unsigned TymedOfFormat(ClipFormat format)
{
    switch (format) {
    case CF_BITMAP:
        return TYMED_GDI;
    case 3: // CF_METAFILEPICT
        return TYMED_MFPICT;
    case CF_ENHMETAFILE:
        return TYMED_ENHMF;
    default:
        return TYMED_HGLOBAL;
    }
}

FormatEtc RequestFor(ClipFormat format)
{
    FormatEtc request;
    request.Format = format;
    request.Tymed = TymedOfFormat(format);
    return request;
}

namespace {

// Lists a fixed array of formats.
class ListEnumerator : public FormatEnumerator {
public:
    ListEnumerator(std::vector<ClipFormat> formats, size_t index)
        : m_formats(std::move(formats))
        , m_index(index)
    {
    }
    // S_OK means all `count` items were filled. With three formats, Next(2) fills two and returns
    // S_OK; the following Next(2) fills one, sets `fetched` to 1 and returns S_FALSE. Items past
    // `fetched` are left untouched.
    HRESULT Next(unsigned count, FormatEtc* items, unsigned* fetched) override
    {
        unsigned n = 0;
        while (n < count && m_index < m_formats.size())
            items[n++] = RequestFor(m_formats[m_index++]);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(unsigned count) override
    {
        // The inner min keeps this unsigned subtraction from wrapping if the index ever lies past
        // the end. With three formats and index 1, two are left, so Skip(5) stops at 3 and returns
        // S_FALSE.
        const size_t left = m_formats.size() - std::min(m_index, m_formats.size());
        m_index += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_index = 0;
        return S_OK;
    }
    std::unique_ptr<FormatEnumerator> Clone() override { return std::make_unique<ListEnumerator>(m_formats, m_index); }

private:
    std::vector<ClipFormat> m_formats;
    size_t m_index;
};

// A QMimeData that asks the data object when a reader wants a MIME type.
class RenderingMimeData : public QMimeData {
public:
    // Only the list of formats is read here; the data itself is fetched in retrieveData. The
    // object is borrowed, so it must live as long as anyone may still read from this.
    explicit RenderingMimeData(DataObject& object)
        : m_object(&object)
    {
        std::unique_ptr<FormatEnumerator> enumerator;
        // When the object cannot list its formats, the type list stays empty and the drag offers
        // nothing.
        if (object.EnumFormatEtc(DATADIR_GET, enumerator) != S_OK || !enumerator)
            return;
        FormatEtc request;
        unsigned fetched = 0;
        while (enumerator->Next(1, &request, &fetched) == S_OK && fetched == 1) {
            m_formats.push_back(request.Format);
            const QString mime = QString::fromStdString(MimeTypeOfFormat(request.Format));
            // Several formats may share one MIME type. The type is offered once, while m_formats
            // keeps each of them for retrieveData to choose from.
            if (!mime.isEmpty() && !m_types.contains(mime))
                m_types.append(mime);
        }
    }

    DataObject* Object() const { return m_object; }
    QStringList formats() const override { return m_types; }
    bool hasFormat(const QString& mime) const override { return m_types.contains(mime); }

protected:
    // QMimeData's own readers (text(), urls(), data()) end up here. Nothing is cached, so each
    // read asks the object again. Candidates are tried in turn until one is both delivered and
    // converted; if none is, the result is an invalid QVariant.
    QVariant retrieveData(const QString& mime, QMetaType) const override
    {
        // Of the formats with this MIME type the first listed wins; for text the Unicode one.
        std::vector<ClipFormat> candidates;
        for (ClipFormat format : m_formats)
            if (QString::fromStdString(MimeTypeOfFormat(format)) == mime)
                candidates.push_back(format);
        // The stable form keeps the listed order among the rest: A, CF_UNICODETEXT, B becomes
        // CF_UNICODETEXT, A, B.
        std::stable_partition(candidates.begin(), candidates.end(),
            [](ClipFormat format) { return format == CF_UNICODETEXT; });
        for (ClipFormat format : candidates) {
            StgMedium medium;
            if (m_object->GetData(RequestFor(format), medium) != S_OK)
                continue;
            QMimeData converted;
            try {
                PutFormat(converted, format, medium.Data);
            } catch (const Exception&) {
                // Bytes that do not convert only rule out this format; the next candidate may
                // still serve the reader.
                continue;
            }
            // Images, text and URL lists go back as variants of their own type, which QMimeData's
            // typed getters expect; other types go back as raw bytes.
            if (mime == "application/x-qt-image")
                return converted.imageData();
            if (mime == "text/plain")
                return converted.text();
            if (mime == "text/uri-list")
                return QVariant::fromValue(converted.urls());
            return converted.data(mime);
        }
        return {};
    }

private:
    DataObject* m_object;
    std::vector<ClipFormat> m_formats;
    QStringList m_types;
};

// Null means that no runner is installed and DragDropRunner falls back to Qt's. Returning a
// reference lets ScopedDragRunner both read and replace the pointer.
DragRunner*& InstalledRunner()
{
    static DragRunner* runner = nullptr;
    return runner;
}

class QtDragRunner : public DragRunner {
public:
    int DoDragDrop(QWidget* source, DataObject& data, DragSourceCallbacks& callbacks, int allowedEffects) override
    {
        auto* drag = new QDrag(source);
        // QDrag takes ownership of the mime data, hence the release().
        drag->setMimeData(MimeDataFromObject(data).release());
        bool reported = false;
        // The source hears of the drag once, at the first change of target, and its answer is not
        // used: Qt's loop decides when the drag ends. The captured references are to locals of
        // this call, which exec keeps alive while it blocks.
        QObject::connect(drag, &QDrag::targetChanged, drag, [&](QObject*) {
            if (!reported) {
                reported = true;
                callbacks.QueryContinueDrag(false, MK_LBUTTON);
            }
        });
        const Qt::DropAction action = drag->exec(static_cast<Qt::DropActions>(QtDropActionsOf(allowedEffects)));
        // Deletion is left to the event loop; the mime data goes with the drag.
        drag->deleteLater();
        return EffectOfQtDropAction(action);
    }
};

} // namespace

// --- another program's data --------------------------------------------------------------------------

MimeDataObject::MimeDataObject(const QMimeData& data)
    : m_data(&data)
    , m_formats(FormatsOf(data))
{
}

HRESULT MimeDataObject::QueryGetData(const FormatEtc& request)
{
    if (std::find(m_formats.begin(), m_formats.end(), request.Format) == m_formats.end())
        return DV_E_FORMATETC;
    if (request.Aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    // Tymed is a set of bits, and one match is enough: a CF_BITMAP request for TYMED_GDI |
    // TYMED_HGLOBAL passes, while TYMED_HGLOBAL alone gives DV_E_TYMED.
    if (!(request.Tymed & TymedOfFormat(request.Format)))
        return DV_E_TYMED;
    return S_OK;
}

HRESULT MimeDataObject::GetData(const FormatEtc& request, StgMedium& medium)
{
    // Cleared before any check, so a failed call leaves an empty medium and not the caller's
    // earlier contents.
    medium = StgMedium();
    const HRESULT result = QueryGetData(request);
    if (result != S_OK)
        return result;
    std::optional<std::string> bytes = GetFormat(*m_data, request.Format);
    if (!bytes)
        return DV_E_FORMATETC;
    medium.Tymed = TymedOfFormat(request.Format);
    medium.Data = std::move(*bytes);
    return S_OK;
}

HRESULT MimeDataObject::GetDataHere(const FormatEtc& request, StgMedium& medium)
{
    // GetData resets the medium it is given, which would lose the size of the caller's buffer, so
    // the data is fetched into a separate one.
    StgMedium own;
    const HRESULT result = GetData(request, own);
    if (result != S_OK)
        return result;
    if (own.Tymed != TYMED_HGLOBAL)
        return DV_E_FORMATETC;
    // The size of medium.Data is the caller's capacity and never changes here. Four bytes of data
    // in a buffer of ten overwrite the first four and leave the other six; a buffer of three gets
    // STG_E_MEDIUMFULL and stays as it was.
    if (own.Data.size() > medium.Data.size())
        return STG_E_MEDIUMFULL;
    std::copy(own.Data.begin(), own.Data.end(), medium.Data.begin());
    return S_OK;
}

HRESULT MimeDataObject::GetCanonicalFormatEtc(const FormatEtc&, FormatEtc&) { return E_NOTIMPL; }
HRESULT MimeDataObject::SetData(const FormatEtc&, const StgMedium&) { return E_NOTIMPL; }

HRESULT MimeDataObject::EnumFormatEtc(int direction, std::unique_ptr<FormatEnumerator>& result)
{
    if (direction != DATADIR_GET)
        return direction == DATADIR_SET ? E_NOTIMPL : E_INVALIDARG;
    result = std::make_unique<ListEnumerator>(m_formats, 0);
    return S_OK;
}

std::unique_ptr<QMimeData> MimeDataFromObject(DataObject& object) { return std::make_unique<RenderingMimeData>(object); }

// Finds the object only for mime data that MimeDataFromObject made; null tells the caller that the
// data came from elsewhere and needs a MimeDataObject around it. The pointer is borrowed.
DataObject* ObjectOfMimeData(const QMimeData& data)
{
    const auto* own = dynamic_cast<const RenderingMimeData*>(&data);
    return own ? own->Object() : nullptr;
}

// --- effects and keys --------------------------------------------------------------------------------------

int KeyStateOf(int qtModifiers, int qtButtons)
{
    int state = 0;
    if (qtButtons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (qtButtons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (qtButtons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (qtModifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (qtModifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (qtModifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

int QtDropActionsOf(int effects)
{
    int actions = 0;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

int EffectsOfQtDropActions(int qtActions)
{
    int effects = DROPEFFECT_NONE;
    if (qtActions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    // Qt has two move actions, and both count as a move; QtDropActionsOf gives back only the plain
    // one.
    if (qtActions & (Qt::MoveAction | Qt::TargetMoveAction))
        effects |= DROPEFFECT_MOVE;
    if (qtActions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

// The result says whether the event belonged to drag and drop, not whether the target agreed: a
// refused drop also returns true, with the event ignored.
bool DeliverDropEvent(QEvent& event, DropTargetCallbacks& target)
{
    const QEvent::Type type = event.type();
    // Handled before the cast below, because Qt's leave event is not a QDropEvent and carries no
    // position or actions.
    if (type == QEvent::DragLeave) {
        target.DragLeave();
        event.accept();
        return true;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto& drop = static_cast<QDropEvent&>(event);
    const QPoint point = drop.position().toPoint();
    const int keyState = KeyStateOf(drop.modifiers(), drop.buttons());
    const int allowed = EffectsOfQtDropActions(drop.possibleActions());
    // The target receives every allowed effect and has to narrow them to one. If copy and move are
    // allowed and it leaves the value alone, the drop is refused; if only copy is allowed, the
    // untouched value is already a single effect and is accepted.
    int effect = allowed;
    if (type == QEvent::DragMove)
        target.DragOver(keyState, point.x(), point.y(), effect);
    else if (const QMimeData* mime = drop.mimeData()) {
        // Our own drag hands out the object it drags, which renders each format on request.
        std::unique_ptr<MimeDataObject> foreign;
        DataObject* data = ObjectOfMimeData(*mime);
        if (!data) {
            // This wrapper lives only until the function returns, so a target must not keep the
            // reference it gets in DragEnter or Drop. DragOver passes no data at all.
            foreign = std::make_unique<MimeDataObject>(*mime);
            data = foreign.get();
        }
        if (type == QEvent::DragEnter)
            target.DragEnter(*data, keyState, point.x(), point.y(), effect);
        else
            target.Drop(*data, keyState, point.x(), point.y(), effect);
    } else
        effect = DROPEFFECT_NONE;
    // One effect that the drag allows, or a refusal.
    const bool single = effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE || effect == DROPEFFECT_LINK;
    if (single && (effect & allowed)) {
        drop.setDropAction(static_cast<Qt::DropAction>(QtDropActionsOf(effect)));
        drop.accept();
    } else {
        drop.setDropAction(Qt::IgnoreAction);
        drop.ignore();
    }
    return true;
}

int EffectOfQtDropAction(int qtAction)
{
    switch (qtAction) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

// --- the drag loop -----------------------------------------------------------------------------------------

int DragStartDistance() { return QGuiApplication::styleHints()->startDragDistance(); }

int DragStartTime() { return QGuiApplication::styleHints()->startDragTime(); }

bool DragStartReached(int pressX, int pressY, int x, int y, std::int64_t heldMilliseconds)
{
    // Widened to 64 bits so that coordinates far apart cannot overflow. The distance is the sum of
    // both axes: from (10, 10) to (13, 14) it is 3 + 4 = 7. Either enough movement or enough time
    // starts the drag.
    const std::int64_t moved = std::abs(std::int64_t(x) - pressX) + std::abs(std::int64_t(y) - pressY);
    return moved >= DragStartDistance() || heldMilliseconds >= DragStartTime();
}

DragRunner& DragDropRunner()
{
    static QtDragRunner qtRunner;
    return InstalledRunner() ? *InstalledRunner() : qtRunner;
}

// Guards must end in the reverse order of their creation, since each puts back the pointer it
// found. The runner is borrowed and must outlive its guard.
ScopedDragRunner::ScopedDragRunner(DragRunner& runner)
    : m_previous(InstalledRunner())
{
    InstalledRunner() = &runner;
}

ScopedDragRunner::~ScopedDragRunner() { InstalledRunner() = m_previous; }

// Plays the steps until the source answers. Cancel ends the run without calling Target; a drop
// answer skips the remaining steps. Running out of steps, or having none, counts as a drop too.
// Target's result is returned as it is, without a check against allowedEffects.
int ScriptedDragRunner::DoDragDrop(QWidget*, DataObject& data, DragSourceCallbacks& callbacks, int allowedEffects)
{
    ++Runs;
    for (const Step& step : Steps) {
        const HRESULT answer = callbacks.QueryContinueDrag(step.Escape, step.KeyState);
        if (answer == DRAGDROP_S_CANCEL)
            return DROPEFFECT_NONE;
        if (answer == DRAGDROP_S_DROP)
            break;
    }
    return Target ? Target(data, allowedEffects) : DROPEFFECT_NONE;
}

}
