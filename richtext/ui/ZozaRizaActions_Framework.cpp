// The action classes: captions from the message table, the editor an action works on, its
// enabling, and the visit of the selected items down into table cells.
#include "richtext/ui/ZozaRizaActions.h"

#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/ui/RVALocalize.h"

#include <algorithm>
#include <memory>

namespace {

QString MessageAsText(std::uint32_t id)
{
    return qv::ToQString(MessageTextToUnicode(MessageTextPtr(TRVAMessageID(id))));
}

// The viewer that shows `control` as its in-place cell editor; nullptr when it is none: the
// nearest viewer among its parents must have it open as its in-place editor.
TCustomZozaRiza* InplaceEditorOwner(QWidget* control)
{
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        // The nearest viewer going up decides the result. If it does not have the control open as
        // its in-place editor, the search ends with nullptr instead of trying the viewers further
        // out.
        if (auto* viewer = qobject_cast<TCustomZozaRiza*>(parent))
            return static_cast<QWidget*>(viewer->GetInplaceEditor()) == control ? viewer : nullptr;
        // The window itself has been tested by now. Going on would lead from a dialog into the
        // window that owns it.
        if (parent->isWindow())
            break;
    }
    return nullptr;
}

}

// ---- TrvCustomAction ---------------------------------------------------------------------------

TrvCustomAction::TrvCustomAction(QObject* owner)
    : qv::TAction(owner)
{
    // A focused widget inside a viewer (its viewport, a control item) stands for the viewer.
    qv::RegisterActionTargetClass(TCustomZozaRiza::staticMetaObject);
}

// The hint is the message right after the caption: MessageID 62 gives caption 62 and hint 63, so
// the two must stay neighbours in the table.
void TrvCustomAction::ApplyMessageCaption()
{
    // An id of 0 means there is no message; the caption and hint set otherwise stay as they are.
    if (MessageID == 0)
        return;
    SetCaption(MessageAsText(MessageID));
    SetHint(MessageAsText(std::uint32_t(MessageID) + 1));
}

// ---- TrvAction ---------------------------------------------------------------------------------

TrvAction::TrvAction(QObject* owner)
    : TrvCustomAction(owner)
{
}

TCustomZozaRizaEdit* TrvAction::Control() const { return m_control; }

void TrvAction::SetControl(TCustomZozaRizaEdit* editor) { m_control = editor; }

// The order matters: the action's own editor, then the default one for all actions, and only then
// the widget handed in. HandlesTarget relies on the same order.
QWidget* TrvAction::Candidate(QWidget* target) const
{
    if (m_control)
        return m_control;
    if (RVA_DefaultControl)
        return RVA_DefaultControl;
    return target;
}

bool TrvAction::HandlesTarget(QWidget* target)
{
    // With a fixed editor the widget does not matter, because Candidate will ignore it.
    if (m_control || RVA_DefaultControl)
        return true;
    return qobject_cast<TCustomZozaRizaEdit*>(target) != nullptr;
}

// Looks at the switches only, not at the target. Actions that depend on the selection override
// this.
void TrvAction::UpdateTarget(QWidget*)
{
    SetEnabled(RVA_ActionsEnabled && !Disabled);
}

// Climbs from an open cell editor to the outermost editor. Returns nullptr when there is no
// candidate and throws when the widget reached is not an editor, so callers must be ready for
// both.
TCustomZozaRizaEdit* TrvAction::ResolveTargetEditor(QWidget* target)
{
    QWidget* candidate = Candidate(target);
    if (!candidate)
        return nullptr;
    // Each pass goes from a cell editor to the viewer showing it, and the limit bounds the climb.
    for (int depth = 0; depth < RVMaxNestingDepth; ++depth) {
        TCustomZozaRiza* owner = InplaceEditorOwner(candidate);
        if (!owner)
            break;
        candidate = owner;
    }
    auto* editor = qobject_cast<TCustomZozaRizaEdit*>(candidate);
    if (!editor)
        throw qv::EInvalidCast("Invalid class typecast");
    return editor;
}

// The default does nothing; an action that works item by item overrides it and gets the data
// pointer given to ForEachSelectedItem.
void TrvAction::ProcessItem(TCustomRVData*, int, TCustomZozaRizaEdit*, void*) { }

bool TrvAction::CanContinueIteration(void*) { return true; }

void TrvAction::ForEachSelectedItem(TCustomRVData* rvData, TCustomZozaRizaEdit* editor, int startItemNo,
    int endItemNo, void* data)
{
    VisitItems(rvData, editor, startItemNo, endItemNo, data, 0);
}

void TrvAction::VisitItems(TCustomRVData* rvData, TCustomZozaRizaEdit* editor, int startItemNo, int endItemNo,
    void* data, int depth)
{
    if (!rvData)
        return;
    // The top document has depth 0, so a depth equal to the limit is still visited. Items
    // processed before the throw stay processed.
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
    // Each cell is visited as it shows itself: the document of the editor open in it, if any.
    auto visitWhole = [&](TCustomRVData* sub) {
        // An empty document gives the range 0 to -1, so nothing in it is visited.
        TCustomRVData* shown = sub->GetRVData();
        VisitItems(shown, editor, 0, shown->GetItemCount() - 1, data, depth + 1);
    };
    auto* formatted = dynamic_cast<TCustomRVFormattedData*>(rvData);
    // With cells selected inside a table, the item range is ignored: the completely selected cells
    // are visited, and ProcessItem is not called for the table itself.
    if (formatted && formatted->PartialSelectedItem) {
        TCustomRVItemInfo* table = formatted->PartialSelectedItem;
        std::unique_ptr<TRVStoreSubRVData> position;
        for (TCustomRVData* cell = table->GetSubRVData(position, rvdChosenDown); cell;
             cell = table->GetSubRVData(position, rvdNext)) {
            if (!(cell->StateFlags & rvstCompletelySelected))
                continue;
            visitWhole(cell);
            if (!CanContinueIteration(data))
                return;
        }
        return;
    }
    // Callers may pass a range wider than the document: -1 to 10 over 5 items visits 0 to 4.
    startItemNo = std::max(startItemNo, 0);
    endItemNo = std::min(endItemNo, rvData->GetItemCount() - 1);
    for (int itemNo = startItemNo; itemNo <= endItemNo; ++itemNo) {
        if (!CanContinueIteration(data))
            return;
        TCustomRVItemInfo* item = rvData->GetItem(itemNo);
        std::unique_ptr<TRVStoreSubRVData> position;
        // Contents come before their container, so ProcessItem gets a table after the items in its
        // cells. A stop inside a cell leaves this inner loop only: the table is still processed,
        // and the visit ends before the next item.
        for (TCustomRVData* sub = item->GetSubRVData(position, rvdFirst); sub;
             sub = item->GetSubRVData(position, rvdNext)) {
            visitWhole(sub);
            if (!CanContinueIteration(data))
                break;
        }
        ProcessItem(rvData, itemNo, editor, data);
    }
}

// ---- owners ------------------------------------------------------------------------------------

QObject* FindComponentOfClass(const QObject* owner, const QMetaObject& componentClass)
{
    if (!owner)
        return nullptr;
    // Only direct children are searched, in child order. The class itself counts as well as those
    // derived from it.
    for (QObject* child : owner->children())
        if (child->metaObject()->inherits(&componentClass))
            return child;
    return nullptr;
}

void ApplyCaptionsToActions(QObject* owner)
{
    if (!owner)
        return;
    // Actions nested deeper than the owner's direct children keep their captions.
    for (QObject* child : owner->children())
        if (auto* action = qobject_cast<TrvCustomAction*>(child))
            action->ApplyMessageCaption();
}
