// The table's property setters and its properties set by name: while the table is inserted, a
// setter goes through the named path, which in an editor's document records the old value for
// undo and elsewhere sets the value through reflection; outside any document only the field is
// set.
#include "richtext/table/RVTable.h"
#include "richtext/table/RVTableUndo.h"

#include "platform/Reflection.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/table/RVTInplace.h"

namespace {

// The editor's document the table records into; nullptr when it is in none.
TRVEditRVData* EditHost(const TRVTableItemInfo& table)
{
    if (!(table.TableState & rvtsInserted) || !table.CellGrid)
        return nullptr;
    return dynamic_cast<TRVEditRVData*>(table.CellGrid->HostDocument);
}

// Clears rvtsInserted for the length of a write by name (which then reaches the field) and
// puts it back as it was, also when the write raises.
class NotInsertedScope {
public:
    explicit NotInsertedScope(TRVTableItemInfo& table)
        : m_table(table)
        , m_was(table.TableState & rvtsInserted)
    {
        m_table.TableState &= ~rvtsInserted;
    }
    ~NotInsertedScope()
    {
        if (m_was)
            m_table.TableState |= rvtsInserted;
    }
    NotInsertedScope(const NotInsertedScope&) = delete;
    NotInsertedScope& operator=(const NotInsertedScope&) = delete;

private:
    TRVTableItemInfo& m_table;
    bool m_was;
};

// An action begun for one property change that recorded nothing would be undone as nothing:
// it goes (not in group mode, where it is the action of a larger change), and the document
// records nowhere until the next action begins.
void DropEmptyAction(TRVEditRVData& edit)
{
    if (edit.FUndoList)
        edit.DeleteEmptyUndoAction();
}

// The integer a property by name holds for the value (a Boolean as reflection stores it).
int Ordinal(bool value) { return qv::Variant(value).AsInteger(); }

}

// --- by name --------------------------------------------------------------------------------------------

void TRVTableItemInfo::SetPropertyNamed(const std::string& name, int value, bool affectsWidth, bool affectsSize)
{
    TRVEditRVData* edit = EditHost(*this);
    const int itemNo = edit ? GetMyItemNo() : -1;
    // The open cell editor's actions go to the document first, while the table still answers
    // for its undo index: with the flag cleared below they would be dropped.
    if (edit && itemNo >= 0)
        TransferCellEditorUndo(false);
    {
        NotInsertedScope scope(*this);
        if (edit && itemNo >= 0) {
            edit->BeginUndoAction(rvukModifyItem, true);
            // Row and column -1: the record names the table itself and finds it again by index.
            static const TRVUndoModifyCellIntProperty prototype(-1, {});
            TRVUndoModifyItemProps* record = nullptr;
            try {
                record = edit->ModifyItemIntProperty(itemNo, ReflectionObject(), &prototype, name, value,
                    affectsWidth, affectsSize);
            } catch (...) {
                DropEmptyAction(*edit);
                throw;
            }
            if (!record)
                DropEmptyAction(*edit);
            edit->InvalidateParentControl();
        } else {
            ReflectionClass().SetProperty(this, name, qv::Variant(value));
        }
    }
    Changed();
}

void TRVTableItemInfo::ChangeCellProperty(int itemNo, const std::string& name, int row, int col,
    const qv::Variant& value, const CellPropertyRecorder& record)
{
    if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount() || !CellGrid->GetRow(row)->GetCell(col))
        throw EZozaRizaError("Invalid row or column index");
    TRVTableCellData& cell = *CellGrid->GetRow(row)->GetCell(col);
    const qv::ObjectRef ref{&cell, &CellReflectionClass()};
    TRVEditRVData* edit = EditHost(*this);
    const bool own = itemNo < 0;
    if (own)
        itemNo = GetMyItemNo();
    if (edit && itemNo >= 0) {
        // A change of its own is one action; inside a larger change it joins that one.
        if (own)
            edit->BeginUndoAction(rvukModifyItem, true);
        CellPropertyScope scope(*this, row);
        if (!record(*edit, itemNo, ref) && own)
            DropEmptyAction(*edit);
        edit->InvalidateParentControl();
    } else {
        CellReflectionClass().SetProperty(&cell, name, value);
    }
    CellChanged(row);
}

void TRVTableItemInfo::SetCellPropertyNamed(int itemNo, const std::string& name, int value, bool affectsWidth,
    bool affectsSize, int row, int col)
{
    ChangeCellProperty(itemNo, name, row, col, qv::Variant(value),
        [&](TRVEditRVData& edit, int item, const qv::ObjectRef& ref) {
            static const TRVUndoModifyCellIntProperty prototype(-1, {});
            auto* record = static_cast<TRVUndoModifyCellIntProperty*>(
                edit.ModifyItemIntProperty(item, ref, &prototype, name, value, affectsWidth, affectsSize));
            if (record) {
                record->Row = row;
                record->Col = col;
            }
            return record != nullptr;
        });
}

void TRVTableItemInfo::SetCellStrPropertyNamed(int itemNo, const std::string& name, int row, int col,
    const std::string& value)
{
    ChangeCellProperty(itemNo, name, row, col, qv::Variant(value),
        [&](TRVEditRVData& edit, int item, const qv::ObjectRef& ref) {
            static const TRVUndoModifyCellStrProperty prototype(-1, {});
            auto* record = static_cast<TRVUndoModifyCellStrProperty*>(
                edit.ModifyItemStrProperty(item, ref, &prototype, name, value));
            if (record) {
                record->Row = row;
                record->Col = col;
            }
            return record != nullptr;
        });
}

void TRVTableItemInfo::BeforePropertyChange() { TableState &= ~rvtsInserted; }

void TRVTableItemInfo::AfterPropertyChange()
{
    TableState |= rvtsInserted;
    if (m_changingCellRow >= 0)
        CellChanged(m_changingCellRow);
    else
        Changed();
}

// --- setters ------------------------------------------------------------------------------------------------

// The setter of a property whose field has the property's name: the named path while inserted,
// else the field.
#define QV_TABLE_SETTER(Name, Type, affectsWidth, affectsSize)                                                        \
    void TRVTableItemInfo::Set##Name(Type value)                                                                      \
    {                                                                                                                 \
        if (TableState & rvtsInserted)                                                                                \
            SetPropertyNamed(#Name, static_cast<int>(value), affectsWidth, affectsSize);                              \
        else                                                                                                          \
            Name = value;                                                                                             \
    }

QV_TABLE_SETTER(BestWidth, TRVHTMLLength, true, true)
QV_TABLE_SETTER(HeadingRowCount, int, false, false)
QV_TABLE_SETTER(BorderWidth, int, true, true)
QV_TABLE_SETTER(BorderColor, qv::TColor, false, false)
QV_TABLE_SETTER(BorderLightColor, qv::TColor, false, false)
QV_TABLE_SETTER(BorderStyle, TRVTableBorderStyle, false, false)
QV_TABLE_SETTER(BorderHSpacing, int, true, true)
QV_TABLE_SETTER(BorderVSpacing, int, false, true)
QV_TABLE_SETTER(CellBorderWidth, int, true, true)
QV_TABLE_SETTER(CellBorderColor, qv::TColor, false, false)
QV_TABLE_SETTER(CellBorderLightColor, qv::TColor, false, false)
QV_TABLE_SETTER(CellBorderStyle, TRVTableBorderStyle, false, false)
QV_TABLE_SETTER(CellHSpacing, int, true, true)
QV_TABLE_SETTER(CellVSpacing, int, false, true)
QV_TABLE_SETTER(VRuleWidth, int, false, false)
QV_TABLE_SETTER(VRuleColor, qv::TColor, false, false)
QV_TABLE_SETTER(HRuleWidth, int, false, false)
QV_TABLE_SETTER(HRuleColor, qv::TColor, false, false)

#undef QV_TABLE_SETTER

void TRVTableItemInfo::SetColor(qv::TColor value)
{
    if (TableState & rvtsInserted) {
        // The write by name comes back here with the flag clear.
        SetPropertyNamed("Color", static_cast<int>(value), false, false);
        return;
    }
    Color = value;
    // The edited cell may show the table's colour, or through it what lies behind.
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    if (editor && !editor->IsClosing() && editor->FCell && !(editor->EditData().StateFlags & rvstCompletelySelected))
        ShowCellColor(*editor->FCell, *editor);
    if (TCustomRVFormattedData* host = FormattedHost(); host && !host->IsControlDestroying())
        host->InvalidateParentControl();
}

// The paddings are an open cell editor's margins: they change at once, and the editor's document
// is formatted again when its bounds are next set.
void TRVTableItemInfo::PaddingsToEditor(const int* hPadding, const int* vPadding)
{
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    if (!editor || editor->IsClosing())
        return;
    if (hPadding)
        editor->LeftMargin = editor->RightMargin = *hPadding;
    if (vPadding)
        editor->TopMargin = editor->BottomMargin = *vPadding;
    TableState |= rvtsEditorMarginsChanged;
}

void TRVTableItemInfo::SetCellHPadding(int value)
{
    PaddingsToEditor(&value, nullptr);
    if (TableState & rvtsInserted)
        SetPropertyNamed("CellHPadding", value, true, true);
    else
        CellHPadding = value;
}

void TRVTableItemInfo::SetCellVPadding(int value)
{
    PaddingsToEditor(nullptr, &value);
    if (TableState & rvtsInserted)
        SetPropertyNamed("CellVPadding", value, true, true);
    else
        CellVPadding = value;
}

void TRVTableItemInfo::SetVOutermostRule(bool value)
{
    if (TableState & rvtsInserted)
        SetPropertyNamed("VOutermostRule", Ordinal(value), false, false);
    else
        VOutermostRule = value;
}

void TRVTableItemInfo::SetHOutermostRule(bool value)
{
    if (TableState & rvtsInserted)
        SetPropertyNamed("HOutermostRule", Ordinal(value), false, false);
    else
        HOutermostRule = value;
}

int TRVTableItemInfo::GetCellPadding() const { return RVRound((CellHPadding + CellVPadding) / 2.0); }

void TRVTableItemInfo::SetCellPadding(int value)
{
    PaddingsToEditor(&value, &value);
    if (TableState & rvtsInserted) {
        // One undoable action for both, so that one Undo gives the old paddings back.
        BeginUndoGroup();
        try {
            SetPropertyNamed("CellHPadding", value, true, true);
            SetPropertyNamed("CellVPadding", value, true, true);
        } catch (...) {
            EndUndoGroup();
            throw;
        }
        EndUndoGroup();
        if (TRVEditRVData* edit = EditHost(*this))
            DropEmptyAction(*edit);
    } else {
        CellHPadding = value;
        CellVPadding = value;
    }
}

// --- the background ---------------------------------------------------------------------------------------------

const TRVGraphic* TRVTableItemInfo::GetBackgroundImage() const
{
    return BackgroundObject ? BackgroundObject->GetImage() : nullptr;
}

void TRVTableItemInfo::SetBackgroundImage(const TRVGraphic* value)
{
    if (value == GetBackgroundImage())
        return;
    const int itemNo = EditHost(*this) ? GetMyItemNo() : -1;
    if (TRVEditRVData* edit = itemNo >= 0 ? EditHost(*this) : nullptr) {
        edit->BeginUndoAction(rvukModifyItem, true);
        if (auto* record = RecordTableUndo<TRVUndoModifyBackgroundImage>(*edit, itemNo, false, false))
            record->OldImage = DetachBackgroundImage(BackgroundObject);
    }
    AssignBackgroundImage(value);
    if (TableState & rvtsInserted)
        Changed();
}

void TRVTableItemInfo::AssignBackgroundImage(const TRVGraphic* picture)
{
    // No picture is not skipped: SetBackgroundImage has just taken the old one out for undo.
    if (picture && picture == GetBackgroundImage())
        return;
    PutBackgroundImage(BackgroundObject, picture);
    BackgroundChanged();
}

void TRVTableItemInfo::AssignBackgroundImage(std::unique_ptr<TRVGraphic> picture)
{
    if (picture && picture.get() == GetBackgroundImage())
        return;
    PutBackgroundImage(BackgroundObject, std::move(picture));
    BackgroundChanged();
}

void TRVTableItemInfo::BackgroundChanged()
{
    if (TRVTableInplaceEdit* editor = m_inplaceEditor; editor && !editor->IsClosing())
        editor->Invalidate();
    if (TCustomRVFormattedData* host = FormattedHost())
        host->ResetAnimators();
}

TRVItemBackgroundStyle TRVTableItemInfo::GetBackgroundStyle() const
{
    return BackgroundObject ? BackgroundObject->GetItemBackStyle() : rvbsColor;
}

void TRVTableItemInfo::SetBackgroundStyle(TRVItemBackgroundStyle value)
{
    if (value == GetBackgroundStyle())
        return;
    if (TableState & rvtsInserted) {
        SetPropertyNamed("BackgroundStyle", static_cast<int>(value), false, false);
        return;
    }
    if (!BackgroundObject)
        BackgroundObject = std::make_unique<TRVBackground>();
    BackgroundObject->SetItemBackStyle(value);
    if (BackgroundObject->IsEmpty())
        BackgroundObject.reset();
    BackgroundChanged();
}
