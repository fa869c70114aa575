// The invisible editor through which a table's multi-cell commands and their undo edit the
// contents of one cell after another.
#pragma once

#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"

class TRVTableCellData;

// The document of a temporal editor. Its absolute parent is the document of the editor it stands
// in for and its absolute root that document's root, so that the cell items it holds for a
// moment keep their numbering lists and its events reach the visible editor.
class TRVTableTemporalEditorData : public TRVEditRVData {
public:
    TRVTableTemporalEditorData(TCustomZozaRizaEdit& editor, TRVEditRVData& parent);
    TCustomRVData* GetAbsoluteParentData() override { return m_parent; }
    TCustomRVData* GetAbsoluteRootData() override { return m_parent->GetAbsoluteRootData(); }
    // Where the visited cell stands in its table: the numbered items the document holds or
    // takes are placed in the numbering lists after those of the cells before it. Nowhere between
    // visits.
    void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) override;

    // The cell whose items the document holds (TRVTemporalCellVisit); nullptr between visits.
    TRVTableCellData* VisitedCell = nullptr;

private:
    TRVEditRVData* m_parent;
};

// An editor that is never shown, standing in for the editor of a table's document. Made without
// a Qt parent: the operation that makes it is its one owner and frees it before it returns. Its
// undo and redo lists are bound to the root document, which the items they may free belong to.
class TRVTableTemporalEditor : public TCustomZozaRizaEdit {
public:
    // The parent editor's options, editor options, style sheet, bidirectional mode and formatting
    // canvas; undo unlimited unless the parent's undo is off.
    explicit TRVTableTemporalEditor(TCustomZozaRizaEdit& parent);
    TRVTableTemporalEditorData& TemporalData() { return static_cast<TRVTableTemporalEditorData&>(EditData()); }
    TCustomZozaRizaEdit& ParentEditor() const { return *m_parent; }

private:
    TCustomZozaRizaEdit* m_parent;
};

// The items of a cell held by a temporal editor for the length of a scope: the editor's document
// is cleared, takes the items, is formatted and selected whole; when the scope ends, also by an
// exception, the items go back into the cell.
class TRVTemporalCellVisit {
public:
    TRVTemporalCellVisit(TRVTableTemporalEditor& editor, TRVTableCellData& cell);
    ~TRVTemporalCellVisit();
    TRVTemporalCellVisit(const TRVTemporalCellVisit&) = delete;
    TRVTemporalCellVisit& operator=(const TRVTemporalCellVisit&) = delete;

private:
    TRVTableTemporalEditor& m_editor;
    TRVTableCellData& m_cell;
};
