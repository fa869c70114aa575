// Table cells: attributes, sizes the layout asks for, and the cell's answers as a document held
// inside a table.
#include "richtext/table/RVTable.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVSubData.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/table/RVTInplace.h"

// Gives a table cell its place and its identity as a document inside the grid. Layout and drawing
// code asks it for its box, alignment offset and size needs, and these answers combine the cell's
// own fields with the table's row layout and paddings. Most other answers go through GetTable, so
// they depend on whether the cell stands in a grid or is held by an undo record. MoveToUndo and
// MoveFromUndo switch between these two states, and while the cell is out, item events and options
// go to the document remembered at removal. Numbering lists are found by walking up through
// enclosing cells and notes.
TRVTableCellData::TRVTableCellData(TRVTableRow* row)
    : TRVItemFormattedData(row)
{
    StateFlags = 0;
    // A new cell holds one empty text item in style 0 and paragraph 0, the very content that
    // HasData(true) reports as no data.
    AddTextA("", 0, 0);
}

// Clearing here, not in the base destructor, lets virtual calls made while items are freed still
// reach this class's overrides.
TRVTableCellData::~TRVTableCellData() { Clear(); }

// The cast is unchecked: the owner list must be a TRVTableRow or null, which is all the
// constructor, SetRowRef and MoveToUndo pass.
TRVTableRow* TRVTableCellData::GetRow() const { return static_cast<TRVTableRow*>(OwnerList()); }

int TRVTableCellData::GetRowIndex() const { return GetRow() ? GetRow()->GetIndex() : -1; }

// The table's row starts win over the stored top, so a cell follows its row when rows above change
// height. The stored value serves a cell with no table, or a row that has no layout entry yet.
int TRVTableCellData::BoxTop() const
{
    if (const TRVTableItemInfo* table = GetTable()) {
        const TRVIntegerList& starts = table->FFormattingInfo.RowStarts;
        const int row = GetRowIndex();
        if (row >= 0 && row < starts.Count())
            return starts[row];
    }
    return m_boxTop;
}

int TRVTableCellData::BoxHeight() const
{
    // Only a cell within one row can take its height from that row; a cell spanning several uses
    // its stored height. A row height of 40 with a vertical box padding of 6 gives 46, summed in
    // 64 bits so that a huge height is clamped and does not overflow.
    if (RowSpan <= 1)
        if (const TRVTableItemInfo* table = GetTable()) {
            const TRVIntegerList& heights = table->FFormattingInfo.RowHeights;
            const int row = GetRowIndex();
            if (row >= 0 && row < heights.Count())
                return RVClampCoord(static_cast<std::int64_t>(heights[row]) + table->m_boxPaddingV);
        }
    return m_boxHeight;
}

TRVTableItemInfo* TRVTableCellData::GetTable() const
{
    // A cell held by an undo record belongs to no table, whatever its row says. Callers must
    // therefore expect nullptr here.
    if (m_undoOwner)
        return nullptr;
    TRVTableRow* row = GetRow();
    return row && row->CellGrid ? row->CellGrid->OwnerTable : nullptr;
}

void TRVTableCellData::SetRowRef(TRVTableRow* row, int col)
{
    // Row and column change together, since GetParentInfo reports both as the cell's location.
    SetOwnerList(row);
    m_col = col;
}

// --- properties ----------------------------------------------------------------------------------

qv::TColor TRVTableCellData::GetColor()
{
    // Within a table this is the colour the table works out for the cell, which may differ from
    // the Color field; code that copies or saves the cell's own setting must read Color.
    TRVTableItemInfo* table = GetTable();
    return table ? table->GetEffectiveCellColor(*this) : Color;
}

void TRVTableCellData::SetColor(qv::TColor value)
{
    Color = value;
    if (TRVTableItemInfo* table = GetTable()) {
        if (TRVTableInplaceEdit* editor = GetCellEditor())
            table->ShowCellColor(*this, *editor);
        if (TCustomRVFormattedData* host = table->FormattedHost())
            host->ResetAnimators();
    }
}

const TRVGraphic* TRVTableCellData::GetBackgroundImage() const
{
    return BackgroundObject ? BackgroundObject->GetImage() : nullptr;
}

namespace {

template <class Picture>
void PutPicture(std::unique_ptr<TRVBackground>& background, Picture picture)
{
    // A background object is made only for a picture with content, so a null or empty picture on a
    // cell without a background allocates nothing. An object left empty by the assignment is
    // dropped again, which keeps nullptr as the one form of "no background".
    if (!background && picture && !picture->Empty())
        background = std::make_unique<TRVBackground>();
    if (!background)
        return;
    background->AssignImage(std::move(picture));
    if (background->IsEmpty())
        background.reset();
}

}

void PutBackgroundImage(std::unique_ptr<TRVBackground>& background, const TRVGraphic* picture)
{
    PutPicture(background, picture);
}

void PutBackgroundImage(std::unique_ptr<TRVBackground>& background, std::unique_ptr<TRVGraphic> picture)
{
    PutPicture(background, std::move(picture));
}

void TRVTableCellData::SetBackgroundImage(const TRVGraphic* value)
{
    // The same pointer means the picture is already in place; going on would assign the background
    // its own picture. It also covers null on a cell that has none.
    if (value == GetBackgroundImage())
        return;
    PutBackgroundImage(BackgroundObject, value);
    BackgroundChanged();
}

void TRVTableCellData::BackgroundChanged()
{
    TRVTableItemInfo* table = GetTable();
    if (!table)
        return;
    // An editor open on the cell shows the cell's background.
    if (TRVTableInplaceEdit* editor = GetCellEditor())
        editor->Invalidate();
    if (TCustomRVFormattedData* host = table->FormattedHost())
        host->ResetAnimators();
}

void TRVTableCellData::AssignBackgroundImage(std::unique_ptr<TRVGraphic> picture)
{
    if (picture && picture.get() == GetBackgroundImage())
        return;
    PutBackgroundImage(BackgroundObject, std::move(picture));
    BackgroundChanged();
}

TRVItemBackgroundStyle TRVTableCellData::GetBackgroundStyle() const
{
    return BackgroundObject ? BackgroundObject->GetItemBackStyle() : rvbsColor;
}

void TRVTableCellData::SetBackgroundStyle(TRVItemBackgroundStyle value)
{
    if (value == GetBackgroundStyle())
        return;
    // rvbsColor is what GetBackgroundStyle answers without an object, so only another style needs
    // one created. Going back to rvbsColor frees the object unless something else, such as a
    // picture, keeps it from being empty.
    if (!BackgroundObject && value != rvbsColor)
        BackgroundObject = std::make_unique<TRVBackground>();
    if (BackgroundObject) {
        BackgroundObject->SetItemBackStyle(value);
        if (BackgroundObject->IsEmpty())
            BackgroundObject.reset();
    }
    BackgroundChanged();
}

// --- attributes ------------------------------------------------------------------------------------

void TRVTableCellData::AssignAttributesFrom(const TRVTableCellData& source, bool includeSize, int widthDivisor,
    int heightDivisor)
{
    Color = source.Color;
    BorderColor = source.BorderColor;
    BorderLightColor = source.BorderLightColor;
    VisibleBorders.Assign(source.VisibleBorders);
    VAlign = source.VAlign;
    SetBackgroundImage(source.GetBackgroundImage());
    SetBackgroundStyle(source.GetBackgroundStyle());
    BackgroundImageFileName = source.BackgroundImageFileName;
    Hint = source.Hint;
    if (includeSize) {
        // A divisor shares the size among the cells of a split: a best width of 101 divided by 2
        // gives 50, the remainder being lost. A divisor of 0 copies the size unchanged.
        BestWidth = widthDivisor ? source.BestWidth / widthDivisor : source.BestWidth;
        BestHeight = heightDivisor ? source.BestHeight / heightDivisor : source.BestHeight;
    }
}

void TRVTableCellData::AssignBoundsFrom(const TRVTableCellData& source)
{
    Left = source.Left;
    // Top and height are read through the methods because the source's stored fields may lag
    // behind its table's row layout. The stored copies let this cell keep the bounds where it has
    // no row layout of its own.
    m_boxTop = source.BoxTop();
    Width = source.Width;
    m_boxHeight = source.BoxHeight();
}

bool TRVTableCellData::HasData(bool ignoreDefaultEmpty)
{
    TCustomRVData* data = GetRVData();
    const int count = data->GetItemCount();
    if (count > 1)
        return true;
    if (count == 0)
        return false;
    TCustomRVItemInfo* item = data->GetItem(0);
    // With ignoreDefaultEmpty only an empty text in style 0 and paragraph 0 counts as no data, so
    // an empty text in style 3 returns true. Without it, an empty text of any style returns false.
    if (ignoreDefaultEmpty)
        return !(item->StyleNo == 0 && item->ParaNo == 0 && data->GetItemTextRaw(0).empty());
    return !item->IsText() || !data->GetItemTextRaw(0).empty();
}

bool TRVTableCellData::CanBeDeleted()
{
    // Without a style sheet protection cannot be looked up, and the cell counts as deletable, even
    // if it holds an unremovable item.
    TRVStyle* style = GetRVStyle();
    if (!style)
        return true;
    for (int i = 0; i < GetItemCount(); ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (item->IsText()) {
            const int styleNo = GetActualStyle(*item);
            if (style->TextStyles()[styleNo].Protection & rvprDeleteProtect)
                return false;
        } else if (auto* nonText = dynamic_cast<TRVNonTextItemInfo*>(item); nonText && nonText->Unremovable) {
            return false;
        }
    }
    return true;
}

TRVCellVAlign TRVTableCellData::GetEffectiveVAlign() const
{
    // The cell's own setting comes first, then the row's; if both are the default the result is
    // middle. A cell without a row falls back to top.
    if (VAlign != rvcVDefault)
        return VAlign;
    TRVTableRow* row = GetRow();
    const TRVCellVAlign rowAlign = row ? row->VAlign : rvcTop;
    return rowAlign == rvcVDefault ? rvcMiddle : rowAlign;
}

int TRVTableCellData::GetVAlignOffset()
{
    TRVTableItemInfo* table = GetTable();
    const int padding = table ? table->CellVPadding : 0;
    auto* content = dynamic_cast<TCustomRVFormattedData*>(GetRVData());
    const int documentHeight = content ? content->DocumentHeight : DocumentHeight;
    // The paddings are taken off only when the cell holds its own content, because an editor's
    // document height already includes them. With a box of 100, padding 5 and content of 40,
    // middle gives 30 - 5 = 25 and bottom 60 - 10 = 50. In an editor the same content measures 50,
    // and the results are again 25 and 50.
    const bool shown = GetRVData() == this;
    switch (GetEffectiveVAlign()) {
    case rvcMiddle: return (BoxHeight() - documentHeight) / 2 - (shown ? padding : 0);
    case rvcBottom: return BoxHeight() - documentHeight - (shown ? 2 * padding : 0);
    default: return 0;
    }
}

int TRVTableCellData::GetRequiredHeight(bool ignoreContent)
{
    int height = 0;
    // Content can be ignored only if a best height is set; otherwise the cell would ask for no
    // height at all. The best height acts as a minimum: content of 40 with a best height of 60
    // asks for 60, content of 80 asks for 80.
    if (!(ignoreContent && BestHeight != 0)) {
        auto* content = dynamic_cast<TCustomRVFormattedData*>(GetRVData());
        height = content ? content->DocumentHeight : DocumentHeight;
        // A cell editor's document counts the paddings, its margins.
        if (content && content != this)
            if (TRVTableItemInfo* table = GetTable())
                height -= 2 * table->CellVPadding;
    }
    return std::max(height, BestHeight);
}

int TRVTableCellData::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas)
{
    auto* content = dynamic_cast<TCustomRVFormattedData*>(GetRVData());
    if (!content || content->GetItemCount() == 0)
        return 0;
    // A lone empty text needs no more than its paragraph's indents. They are scaled from screen to
    // device resolution when sad is given: 48 at 96 pixels per inch becomes 300 at 600.
    if (content->GetItemCount() == 1 && content->GetItem(0)->IsText() && content->GetItemTextRaw(0).empty()) {
        TRVStyle* style = GetRVStyle();
        if (!style)
            return 0;
        const TParaInfo& para = style->ParaStyles()[content->GetItem(0)->ParaNo];
        const int indents = para.LeftIndent + para.RightIndent + para.FirstIndent;
        return sad ? RVMulDiv(indents, sad->ppixDevice, sad->ppixScreen) : indents;
    }
    const int width = content->CalculateMinDocWidth(0, sad, canvas);
    // A computed width of 0 is raised to 10 so that a cell with content does not collapse.
    return width == 0 ? 10 : width;
}

// --- the document's place ------------------------------------------------------------------------------

TRVOptions TRVTableCellData::GetOptions()
{
    // Out of the grid the options come from the remembered document. rvoClientTextWidth is removed
    // in both states, so a cell never passes that option on from its surroundings.
    TRVOptions options = m_undoOwner && m_undoDocument ? m_undoDocument->GetOptions()
                                                        : TRVItemFormattedData::GetOptions();
    return options & ~rvoClientTextWidth;
}

void TRVTableCellData::DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, std::string& text,
    TCustomRVData* rvData)
{
    // A removed cell reports to the root document saved by MoveToUndo, a cell in a grid to the
    // document holding the table. With neither, the action is dropped.
    TCustomRVData* target = m_undoOwner ? m_undoDocument : (GetTable() ? GetRow()->CellGrid->HostDocument : nullptr);
    if (target)
        target->DoItemAction(action, item, text, rvData);
}

void TRVTableCellData::GetOrigin(int& x, int& y)
{
    x = 0;
    y = 0;
    TRVTableItemInfo* table = GetTable();
    TCustomRVFormattedData* host = table ? table->FormattedHost() : nullptr;
    if (!host)
        return;
    host->GetOrigin(x, y);
    // The item's coordinates, not its origin: asking for the origin would hand the document's
    // mouse to the table.
    int itemLeft = 0, itemTop = 0;
    host->GetItemCoords(table->GetMyItemNo(), itemLeft, itemTop);
    // The origin is that of the content, not of the box, so left and top paddings are added.
    // GetVAlignOffset leaves out the top padding, which is why it is added separately below.
    x += itemLeft + Left + table->CellHPadding;
    y += itemTop + BoxTop() + table->CellVPadding + GetVAlignOffset();
}

int TRVTableCellData::GetWidth()
{
    TRVTableItemInfo* table = GetTable();
    return Width - 2 * (table ? table->ScaleH(table->CellHPadding) : 0);
}

int TRVTableCellData::GetHeight()
{
    TRVTableItemInfo* table = GetTable();
    return BoxHeight() - 2 * (table ? table->ScaleV(table->CellVPadding) : 0);
}

int TRVTableCellData::GetHOffs()
{
    TRVTableItemInfo* table = GetTable();
    // The sign is negative because this is a scroll-like offset: a client left of 10, padding 5
    // and cell left of 100 give -115.
    return table ? -(table->FClientLeft + table->CellHPadding + Left) : 0;
}

int TRVTableCellData::GetVOffs()
{
    TRVTableItemInfo* table = GetTable();
    return table ? -(GetVAlignOffset() + table->FClientTop + table->CellVPadding + BoxTop()) : 0;
}

void TRVTableCellData::GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location)
{
    TRVTableItemInfo* table = GetTable();
    if (!table) {
        // An item number of -1 with an empty location tells the caller that the cell stands in no
        // table.
        parentItemNo = -1;
        location.reset();
        return;
    }
    parentItemNo = table->GetMyItemNo();
    location = std::make_unique<TRVTableStoreSubRVData>(GetRowIndex(), GetColIndex());
}

void TRVTableCellData::GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint)
{
    // The parent is called with the cell's hint already filled in and may replace it. If it leaves
    // the text empty, the cell's own hint is put back.
    hint = Hint;
    TCustomRVData* parent = GetAbsoluteParentData();
    if (parent && parent != this)
        parent->GetItemHint(rvData, itemNo, hint);
    if (hint.empty())
        hint = Hint;
}

void TRVTableCellData::ControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item)
{
    if (m_undoOwner) {
        // Destroying an item of a removed cell is reported as rvcaDestroyInUndoList, and the item
        // number is always -1 because the item has no place in the document.
        if (m_undoDocument)
            m_undoDocument->ControlAction(action == rvcaDestroy ? rvcaDestroyInUndoList : action, -1, item);
        return;
    }
    TRVTableItemInfo* table = GetTable();
    TCustomRVData* host = table ? GetRow()->CellGrid->HostDocument : nullptr;
    if (host)
        host->GetAbsoluteRootData()->ControlAction(action, itemNo, item);
}

bool TRVTableCellData::InNumberedDocument()
{
    TRVTableCellData* cell = this;
    // A table read into a cell of a table still being read stands in that cell, but the outer
    // table stands nowhere yet: every level up to the first document that is no cell counts. A
    // note's text is numbered once the document around the note is, so the walk goes on from a
    // note that stands in a cell.
    for (int depth = 0; depth <= 2 * RVMaxNestingDepth; ++depth) {
        TRVTableItemInfo* table = cell->GetTable();
        // One level that is in an undo record, has no table, or whose table has no item number yet
        // makes the whole chain unnumbered.
        if (cell->m_undoOwner || !table || table->GetMyItemNo() < 0)
            return false;
        TCustomRVData* host = table->CellGrid->HostDocument;
        if (auto* note = dynamic_cast<TRVSubData*>(host))
            if (auto* owner = dynamic_cast<TRVLabelItemInfo*>(note->OwnerItem))
                host = owner->RVData;
        cell = dynamic_cast<TRVTableCellData*>(host);
        if (!cell)
            return true;
    }
    return false;
}

TCustomRVData* TRVTableCellData::NoteDocument()
{
    // Up the documents that hold the tables, as GetParentData finds them (a table being freed
    // has let go of its document first).
    TCustomRVData* data = this;
    for (int depth = 0; depth <= RVMaxNestingDepth; ++depth) {
        auto* cell = dynamic_cast<TRVTableCellData*>(data);
        // The first document that is no cell decides: a note is returned, and anything else means
        // the cell is not in a note's text.
        if (!cell)
            return dynamic_cast<TRVSubData*>(data) ? data : nullptr;
        if (cell->m_undoOwner)
            return nullptr;
        data = cell->GetParentData();
        if (!data)
            return nullptr;
    }
    return nullptr;
}

// A note's text numbers its list markers and notes within itself, its tables' cells with it:
// they go to its lists, not to those of the document that holds the note (which the absolute
// root is), where they would come before the document's own items and renumber them.
TRVSeqList* TRVTableCellData::GetSeqList(bool allowCreate)
{
    // Returns nullptr even when allowCreate is set, so callers must handle a missing list while a
    // table is still being read or is held for undo.
    if (!InNumberedDocument())
        return nullptr;
    if (TCustomRVData* note = NoteDocument())
        return note->GetSeqList(allowCreate);
    return TRVItemFormattedData::GetSeqList(allowCreate);
}

TRVMarkerList* TRVTableCellData::GetMarkers(bool allowCreate)
{
    if (!InNumberedDocument())
        return nullptr;
    if (TCustomRVData* note = NoteDocument())
        return note->GetMarkers(allowCreate);
    return TRVItemFormattedData::GetMarkers(allowCreate);
}

// The list emptied through a cell is the one GetSeqList and GetMarkers give.
void TRVTableCellData::DestroySeqList()
{
    // A cell that is its own absolute root is not searched for a note and empties its own lists
    // through the base class. Unlike the getters, this does not ask whether the cell is numbered.
    TCustomRVData* note = GetAbsoluteRootData() == this ? nullptr : NoteDocument();
    if (note)
        note->DestroySeqList();
    else
        TRVItemFormattedData::DestroySeqList();
}

void TRVTableCellData::DestroyMarkers()
{
    TCustomRVData* note = GetAbsoluteRootData() == this ? nullptr : NoteDocument();
    if (note)
        note->DestroyMarkers();
    else
        TRVItemFormattedData::DestroyMarkers();
}

// --- undo support ----------------------------------------------------------------------------------

void TRVTableCellData::MoveToUndo(void* undoRecord)
{
    // Table and host are read first, since GetTable gives nullptr once the undo owner is set and
    // the row is let go.
    TRVTableItemInfo* table = GetTable();
    TCustomRVData* host = table ? GetRow()->CellGrid->HostDocument : nullptr;
    // The live-spelling worker may be walking this cell: it leaves it first.
    if (TCustomZozaRiza* control = table ? table->RootControl() : nullptr)
        control->SpellCheckCellDeleted(this);
    // Items are told while the cell still answers as part of its table, so they can still reach
    // the lists and documents they must leave.
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->MovingToUndoList(i, this, undoRecord);
    m_undoOwner = undoRecord;
    // The root document is kept, not the host, because the host may itself be a cell that later
    // leaves its grid.
    m_undoDocument = host ? host->GetAbsoluteRootData() : nullptr;
    SetOwnerList(nullptr);
    // Out of the grid the cell is in no selection; the table marks it again when it is.
    StateFlags &= ~rvstCompletelySelected;
}

void TRVTableCellData::MoveFromUndo()
{
    // The undo state is cleared before the items are told, so they no longer meet a cell that
    // denies having a table. The row is not restored here: SetRowRef must supply it, and GetTable
    // stays null until then.
    m_undoOwner = nullptr;
    m_undoDocument = nullptr;
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->MovingFromUndoList(i, this);
}
