// The document actions.
#include "richtext/ui/ZozaRizaActions_Document.h"

#include "platform/Messages.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/BackRVFrm.h"
#include "richtext/ui/FillColorRVFrm.h"
#include "richtext/ui/ItemPropRVFrm.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"

#include <QApplication>
#include <QComboBox>

namespace {

// Gives the editor that holds the caret, which is a cell editor while a table cell is being
// edited, and falls back to the given editor when there is no inner one.
TCustomZozaRizaEdit& Innermost(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit* inner = editor.GetInnermostEditor();
    return inner ? *inner : editor;
}

}

// ---- non-printing characters -------------------------------------------------------------------

TrvActionShowSpecialCharacters::TrvActionShowSpecialCharacters(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 202;
}

void TrvActionShowSpecialCharacters::UpdateTarget(QWidget* target)
{
    // The base class decides on the enabled state first; this override adds the check mark and
    // disables the action if reading the editor throws.
    TrvAction::UpdateTarget(target);
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        SetChecked(editor && (editor->Options & rvoShowSpecialCharacters));
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionShowSpecialCharacters::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    // The new state comes from the outer editor alone and is then forced on the nested ones, so
    // editors that had drifted apart agree again afterwards.
    const bool show = !(editor->Options & rvoShowSpecialCharacters);
    TCustomZozaRizaEdit* current = editor;
    // Walks from the outer editor into the cell editor open in it, then into the one open in that.
    // The depth limit ends the walk even if the chain should never reach null.
    for (int depth = 0; current && depth <= RVMaxNestingDepth; ++depth, current = current->InplaceEditEditor()) {
        if (show)
            current->Options |= rvoShowSpecialCharacters;
        else
            current->Options &= ~rvoShowSpecialCharacters;
        current->Reformat();
    }
}

// ---- page breaks -------------------------------------------------------------------------------

TrvActionInsertPageBreak::TrvActionInsertPageBreak(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 76;
}

void TrvActionInsertPageBreak::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        // An open cell editor means the caret is inside a table, where the action is disabled.
        SetEnabled(editor && !editor->InplaceEditEditor());
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionInsertPageBreak::ExecuteTarget(QWidget* target)
{
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        editor->InsertPageBreak();
}

TrvActionRemovePageBreak::TrvActionRemovePageBreak(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 78;
}

void TrvActionRemovePageBreak::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        if (!editor) {
            SetEnabled(false);
            return;
        }
        // The break is looked up where the caret is, inside a cell if one is being edited.
        // ExecuteTarget picks the editor the same way, so it works on the item tested here.
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        const int itemNo = inner.GetCurItemNo();
        // A negative item number means there is no current item, and it must be ruled out before
        // it is used as an index.
        SetEnabled(itemNo >= 0 && inner.RVData().GetPageBreakBefore(itemNo));
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionRemovePageBreak::ExecuteTarget(QWidget* target)
{
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        Innermost(*editor).RemoveCurrentPageBreak();
}

// ---- object properties -------------------------------------------------------------------------

TrvActionItemProperties::TrvActionItemProperties(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 80;
}

void TrvActionItemProperties::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        if (!editor) {
            SetEnabled(false);
            return;
        }
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        TCustomRVItemInfo* current = inner.GetCurrentItem();
        // With a selection, the action stays enabled only if the single selected item is the
        // caret's own, because the dialog works on one object.
        if (inner.SelectionExists() && GetSingleSelectedItem(inner) != current) {
            SetEnabled(false);
            return;
        }
        const int styleNo = current ? current->StyleNo : 0;
        // Pictures and lines are told by their style number, tables by their class. The null test
        // comes first, so the 0 used for a missing item never decides anything.
        SetEnabled(current
            && (styleNo == rvsPicture || styleNo == rvsHotPicture || styleNo == rvsBreak
                || dynamic_cast<TRVTableItemInfo*>(current)));
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionItemProperties::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    if (OnCustomItemPropertiesDialog) {
        // A handler that leaves the flag alone gets the standard dialog as well; it has to set it
        // to false to replace the dialog.
        bool doDefault = true;
        OnCustomItemPropertiesDialog(*this, *editor, doDefault);
        if (!doDefault)
            return;
    }
    TfrmRVItemProp dialog(QApplication::activeWindow());
    dialog.ColorDialog = RVA_ColorDialog;
    dialog.GraphicFilter = GraphicFilter;
    dialog.BackgroundGraphicFilter = BackgroundGraphicFilter;
    dialog.StoreImageFileName = StoreImageFileName;
    // The order matters: an item the dialog cannot load shows no dialog, and the item is written
    // only after OK.
    if (dialog.FillFromItem(*editor) && dialog.ShowModal() == qv::mrOk)
        dialog.ApplyToItem(*editor);
}

// ---- background --------------------------------------------------------------------------------

TrvActionBackground::TrvActionBackground(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 82;
}

void TrvActionBackground::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    TfrmRVBack dialog(QApplication::activeWindow());
    dialog.Init(*editor, RVA_ColorDialog, editor->GetCurTextStyleNo());
    if (dialog.ShowModal() != qv::mrOk)
        return;
    // Change is called only when Apply reports true, while the notifications below follow every
    // OK. The callback lets Apply report changed margins through this action.
    if (dialog.Apply(*editor, [this, editor] { DoMarginsChanged(this, editor); }))
        editor->Change();
    // Stored before OnChange, so that a handler reading ImageFileName() gets the new choice.
    m_fileName = dialog.PictureFileName();
    if (OnChange)
        OnChange(*this, *editor);
    DoBackgroundChange(this, editor);
}

// ---- fill colour -------------------------------------------------------------------------------

TrvActionFillColor::TrvActionFillColor(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 74;
}

// Called for each selected item with the Gathered record that ExecuteTarget passed as data. The
// first text and the first paragraph set the reference values, and later ones can only mark a
// difference.
void TrvActionFillColor::ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit*, void* data)
{
    Gathered& g = *static_cast<Gathered*>(data);
    TRVStyle* rvStyle = rvData->GetRVStyle();
    if (!rvStyle)
        return;
    const int styleNo = rvData->GetItemStyle(itemNo);
    // Only items with a style number of 0 or more index the text styles. Others, such as pictures,
    // have no text background but still count for their paragraph below.
    if (styleNo >= 0) {
        const qv::TColor back = rvStyle->TextStyles()[styleNo].BackColor;
        if (!g.TextSeen) {
            g.TextColor = back;
            g.TextSeen = true;
        } else if (back != g.TextColor) {
            g.TextDiffers = true;
        }
    }
    const TParaInfo& para = rvStyle->ParaStyles()[rvData->GetItemPara(itemNo)];
    if (!g.ParaSeen) {
        g.ParaSeen = true;
        g.ParaColor = para.Background.Color;
        g.Padding = para.Background.BorderOffsets;
        // The first paragraph agrees with itself on all sides; each later one can only switch
        // sides off.
        g.PaddingSides = TRVBooleanRect(true);
        return;
    }
    if (para.Background.Color != g.ParaColor)
        g.ParaDiffers = true;
    // Every paragraph's padding counts, whatever its colour: otherwise OK would give the first
    // paragraph's padding to all of them.
    const TRVRect& offsets = para.Background.BorderOffsets;
    // A side once false stays false. If the first paragraph has 5 on every side and the second has
    // 10 on the left, Left becomes false and the other three stay true.
    g.PaddingSides.Left = g.PaddingSides.Left && offsets.Left == g.Padding.Left;
    g.PaddingSides.Top = g.PaddingSides.Top && offsets.Top == g.Padding.Top;
    g.PaddingSides.Right = g.PaddingSides.Right && offsets.Right == g.Padding.Right;
    g.PaddingSides.Bottom = g.PaddingSides.Bottom && offsets.Bottom == g.Padding.Bottom;
}

void TrvActionFillColor::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    Gathered g;
    TfrmRVFillColor dialog(QApplication::activeWindow());
    dialog.ColorDialog = RVA_ColorDialog;
    // Giving the dialog a colour also clears ColorUndefined. Where the selection has no common
    // colour this is not called, so no single colour is claimed for mixed content.
    auto preset = [&dialog](qv::TColor color) {
        dialog.ColorUndefined = false;
        dialog.SetColor(color);
    };
    int startNo = -1, endNo = -1;
    GetSelectedItemRange(*editor, startNo, endNo);
    // Fills g through ProcessItem, and must run before the presets below read it.
    ForEachSelectedItem(&editor->RVData(), editor, startNo, endNo, &g);

    // Text and paragraph are added first because the code below selects them by the fixed
    // positions 0 and 1.
    if (AllowApplyingTo & rvafcaText)
        dialog.AddTarget(rvfctText);
    if (AllowApplyingTo & rvafcaParagraph)
        dialog.AddTarget(rvfctParagraph);
    bool chosen = false;
    TCustomZozaRizaEdit* tableEditor = nullptr;
    TRVTableItemInfo* table = nullptr;
    // Both pointers stay null when there is no table at the caret, and the table and cell cases
    // below test them again.
    if (editor->GetCurrentItemOfClass(tableEditor, table)) {
        int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
        const bool cells = table->GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount);
        const bool editing = tableEditor->InplaceEditEditor() != nullptr;
        if (cells && (AllowApplyingTo & rvafcaCell)) {
            const int index = dialog.AddTarget(rvfctCell);
            // While a cell's text is being edited, the cell target is offered but not preselected,
            // so the choice falls through to text or paragraph.
            if (!editing) {
                qv::TColor common = qv::clNone;
                if (GetSelectedCellsColor(*table, common))
                    preset(common);
                dialog.cmb->setCurrentIndex(index);
                chosen = true;
            }
        }
        if (AllowApplyingTo & rvafcaTable) {
            const int index = dialog.AddTarget(rvfctTable);
            // With no cells selected, the table itself is the likely target, and the dialog starts
            // on its colour.
            if (!cells) {
                preset(table->Color);
                dialog.cmb->setCurrentIndex(index);
                chosen = true;
            }
        }
    }
    if (!chosen) {
        // Selected text suggests the text target; a bare caret suggests the paragraph, as does a
        // selection when text is not allowed.
        if (editor->SelectionExists() && (AllowApplyingTo & rvafcaText)) {
            dialog.cmb->setCurrentIndex(0);
            if (g.TextSeen && !g.TextDiffers)
                preset(g.TextColor);
        } else if (AllowApplyingTo & rvafcaParagraph) {
            // The paragraph is at 1 behind the text entry and at 0 without it: AllowApplyingTo of
            // 3 gives 1, and 2 gives 0.
            dialog.cmb->setCurrentIndex(dialog.cmb->count() > 0 && (AllowApplyingTo & rvafcaText) ? 1 : 0);
            if (g.ParaSeen && !g.ParaDiffers)
                preset(g.ParaColor);
        }
    }
    dialog.SetPadding(g.Padding, g.PaddingSides);
    // Happens when no allowed target is present, for example with only rvafcaCell allowed and the
    // caret outside a table. A beep replaces an empty dialog.
    if (dialog.cmb->count() == 0) {
        qv::Beep();
        return;
    }
    // OK without a defined colour changes nothing, just like Cancel.
    if (dialog.ShowModal() != qv::mrOk || dialog.ColorUndefined)
        return;
    const qv::TColor color = dialog.Color;
    switch (dialog.SelectedTarget()) {
    case rvfctTable:
        if (table && tableEditor) {
            table->SetColor(color);
            tableEditor->Change();
            tableEditor->Invalidate();
        }
        break;
    case rvfctCell:
        if (table && tableEditor)
            SetSelectedCellsColor(*tableEditor, *table, color);
        break;
    case rvfctParagraph: {
        TRVRect padding;
        TRVBooleanRect sides(false);
        dialog.GetPadding(padding, sides);
        // A temporary action does the work, so the paragraph rules stay in one place. rvacNone
        // makes Execute apply at once; the default, rvacAdvanced, would open a palette owned by an
        // action about to go out of scope.
        TrvActionParaColorAndPadding apply(nullptr);
        apply.SetControl(editor);
        apply.UserInterface = rvacNone;
        apply.SetColor(color);
        apply.SetPadding(padding);
        apply.SetSides(sides);
        apply.Execute();
        break;
    }
    case rvfctText: {
        // Going through this action also keeps a link's hover background equal to its background
        // where they were equal before.
        TrvActionFontBackColor apply(nullptr);
        apply.SetControl(editor);
        apply.UserInterface = rvacNone;
        apply.SetColor(color);
        apply.Execute();
        break;
    }
    default:
        break;
    }
}
