// The ruler bound to a rich-text editor: it follows the editor's caret, margins, scroll position
// and the table at the caret, and turns indent, tab, list-level, margin and table drops into
// undoable changes of the editor.
#pragma once

#include "richtext/ui/Ruler.h"

#include <QMetaObject>

#include <cstdint>
#include <functional>

class TCustomZozaRizaEdit;
class TRVScroller;
class TRVTableItemInfo;

using TRVRulerOptions = std::uint8_t;
// Follow the editor's scroll position; exchange margins with the editor; set the editor's text
// width from the page width.
constexpr TRVRulerOptions rvroAutoAdjustInset = 1 << 0;
constexpr TRVRulerOptions rvroAutoAdjustMargins = 1 << 1;
constexpr TRVRulerOptions rvroAutoAdjustPageSize = 1 << 2;

// The new BestWidth of a table after a column drop: a percent width (best < 0) becomes the new
// width w as a share of the available width d, -Round(100 w / d) within -1 ... -100 (best kept
// when d <= 0); a pixel or automatic width becomes w.
int RulerTableBestWidth(int best, int newWidth, int available);

// A ruler bound to one editor. Does not own the editor; the editor's destruction unbinds it.
// While it reads from the editor it is busy, and nothing it sets then is applied back.
class TRVRuler : public TRuler, private TRulerGuideTarget {
public:
    TRVRuler();
    ~TRVRuler() override;

    TCustomZozaRizaEdit* ZozaRizaEdit() const { return m_editor; }
    // Unhooks the old editor, binds the new one (nullptr: none) and, unless loading, hooks it.
    void SetZozaRizaEdit(TCustomZozaRizaEdit* editor);
    TRVRulerOptions RVRulerOptions() const { return m_rvOptions; }
    void SetRVRulerOptions(TRVRulerOptions value);
    bool Busy() const { return m_busy; }
    // Pixels from the ruler's client origin to the editor's document origin (scroll included).
    int EditorOffset() const { return m_editorOffset; }

    void Loaded() override;

    // ---- Reading from the editor; each leaves the editor unchanged ----
    // The caret paragraph's indents and tab stops (horizontal ruler).
    void LoadParagraph();
    // The editor's margins and the page size from its formatted text width or height.
    void LoadMargins();
    // The caret paragraph's list level indents and the list editor's state (horizontal ruler).
    void UpdateListIndents();
    // The inset and editor offset from the editor's frame and scroll position.
    void UpdateInset();
    // The table at the caret into the table editor; switches it off outside a table cell.
    void LoadFromEditor();
    // Whether the caret paragraph of the innermost editor is a list item, with its level's
    // first-line and left indents in program units; the list editor's flag follows the answer,
    // except when the caret item or its level is missing.
    bool GetListMarkerIndents(double& first, double& left);

    // ---- Applying to the editor ----
    // The ruler's indents and tabs to the selected paragraphs as one paragraph-style change
    // (with a list item's level indents first).
    void ApplyIndents();
    void ApplyTableColumns();
    void ApplyTableRows();

    // ---- Notifications ----
    void DoIndentChanged() override;
    void DoTabChanged() override;
    void DoMarginChanged() override;
    void DoPageWidthChanged() override;
    void DoBiDiModeChanged() override;
    void DoLevelButtonUp(int direction) override;
    void DoRulerItemSelect(TRulerDragKind kind, int x) override;
    void DoRulerItemRelease(TRulerDragKind kind) override;
    void DoTableColumnChanged() override;
    void DoTableRowChanged() override;

private:
    // The guide line across the editor, drawn into the editor's backing image.
    int GuideOffset() const override;
    int GuideScroll() const override;
    qv::TSize GuideClientSize() const override;
    void GuideRepaintNow() override;
    qv::Canvas* BeginGuide() override;
    void GuideChanged(const qv::TRect& rect) override;
    void EndGuide() override;

    void HookEditor();
    void UnhookEditor();
    void EditorDestroyed();
    void CaretMoved(TCustomZozaRizaEdit& sender);
    void CurParaStyleChanged(TCustomZozaRizaEdit& sender);
    void Scrolled(TRVScroller& sender, bool horizontal);
    void Resized(TRVScroller& sender);
    // Whether margin and page changes may go to the editor (a layout saved with the document
    // changes only when the editor allows a change).
    bool EditorAcceptsLayout();
    void FormatEditor();
    // The paragraph style the conversion makes of style s from the ruler's indents and tabs.
    int ConvertParaStyle(int styleNo);
    // The table at the caret and its edited cell; false when there is none.
    bool FindEditedCell(TCustomZozaRizaEdit*& editor, TRVTableItemInfo*& table, int& row, int& col);
    // Whether the edited cell at the caret is another than the table editor was last loaded
    // with (none counts): the caret entered or left a table, or moved to another cell. False
    // while a table drag has closed the cell editor, which comes back on release.
    bool EditedCellChanged();
    void LoadTableColumns(TRVTableItemInfo& table, int row, TCustomZozaRizaEdit& editor);
    void LoadTableRows(TRVTableItemInfo& table, TCustomZozaRizaEdit& editor);
    // The width a percent width of a table in the editor's document refers to, in pixels.
    int AvailableTableWidth(TCustomZozaRizaEdit& editor);

    TCustomZozaRizaEdit* m_editor = nullptr;
    bool m_hooked = false;
    QMetaObject::Connection m_destroyedConnection;
    TRVRulerOptions m_rvOptions = rvroAutoAdjustInset | rvroAutoAdjustMargins | rvroAutoAdjustPageSize;
    int m_editorOffset = 0;
    bool m_busy = false;
    bool m_applyingTabs = false;
    // The indents in editor pixels that ApplyIndents computed.
    int m_pixelFirst = 0;
    int m_pixelLeft = 0;
    int m_pixelRight = 0;
    // The editor's handlers from before the hook, called along with the ruler's.
    std::function<void(TCustomZozaRizaEdit&)> m_savedCaretMove;
    std::function<void(TCustomZozaRizaEdit&)> m_savedCurParaStyleChanged;
    std::function<void(TRVScroller&)> m_savedScrolled;
    std::function<void(TRVScroller&)> m_savedResize;
    // Each ruler row's table row (rows covered wholly from above have no ruler row).
    std::vector<int> m_rowTableRows;
    // The edited cell the table editor was last loaded with; compared, never followed.
    struct LoadedCell {
        const TCustomZozaRizaEdit* editor = nullptr;
        const TRVTableItemInfo* table = nullptr;
        int row = -1;
        int col = -1;
        friend bool operator==(const LoadedCell&, const LoadedCell&) = default;
    };
    LoadedCell m_loadedCell;
};
