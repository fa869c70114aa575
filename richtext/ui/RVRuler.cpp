// The ruler bound to a rich-text editor: reading the caret's paragraph, list level, margins and
// table, and applying the ruler's drops to the editor.
#include "richtext/ui/RVRuler.h"

#include "platform/Canvas.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/table/RVTable.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace {

bool IsTableDrag(TRulerDragKind kind) { return kind == dkTableBorder || kind == dkTableColumn || kind == dkTableRow; }

// Holds a flag for the length of a block, cleared also when an exception leaves it.
class FlagScope {
public:
    explicit FlagScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    // The end of a scope writes false and does not bring back an earlier value. An inner scope on
    // the same flag would therefore end the protection of the outer one too.
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

int RoundToInt(double value)
{
    // Rounding is done in 64 bits and then limited to the int range, so a huge ruler value becomes
    // the nearest int limit instead of overflowing.
    const std::int64_t r = qv::Round(value);
    return int(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX));
}

TTabAlign RulerTabAlign(TRVTabAlign align)
{
    switch (align) {
    case rvtaRight: return taRightAlign;
    case rvtaCenter: return taCenterAlign;
    default: return taLeftAlign;
    }
}

// Decimal and bar tabs have no paragraph counterpart: they become the tab stop's initial
// alignment, left.
TRVTabAlign ParaTabAlign(TTabAlign align)
{
    switch (align) {
    case taRightAlign: return rvtaRight;
    case taCenterAlign: return rvtaCenter;
    default: return rvtaLeft;
    }
}

// The first item of the caret's paragraph in the editor's document, -1 without a caret.
int CaretParagraphStart(TCustomZozaRizaEdit& editor)
{
    int itemNo = editor.GetCurItemNo();
    TCustomRVData& data = editor.RVData();
    if (itemNo < 0 || itemNo >= data.GetItemCount())
        return -1;
    // Walks back to the item that starts the paragraph. Item 0 ends the walk whatever IsParaStart
    // says of it.
    while (itemNo > 0 && !data.IsParaStart(itemNo))
        --itemNo;
    return itemNo;
}

} // namespace

int RulerTableBestWidth(int best, int newWidth, int available)
{
    // A best width of 0 or more is replaced by the new pixel width. A negative one is a percentage
    // of the available width and stays one: with best -50, a new width of 450 in 600 available
    // gives -75. The percentage is kept within 1 to 100, so the result can become neither 0, which
    // stands for automatic width, nor a pixel value. Without an available width the old value is
    // kept.
    if (best >= 0)
        return newWidth;
    if (available <= 0)
        return best;
    const std::int64_t percent = qv::Round(100.0 * newWidth / available);
    return -int(std::clamp<std::int64_t>(percent, 1, 100));
}

TRVRuler::TRVRuler()
{
    SetLineStyle(qv::psDot);
    SetInset(0);
}

TRVRuler::~TRVRuler()
{
    SetGuideTarget(nullptr);
    UnhookEditor();
    // The connection has no receiver object that would end it, and its lambda holds this, so it
    // must be cut by hand before the ruler goes.
    QObject::disconnect(m_destroyedConnection);
}

void TRVRuler::SetZozaRizaEdit(TCustomZozaRizaEdit* editor)
{
    if (editor == m_editor)
        return;
    // Everything tied to the old editor is undone while m_editor still points to it, because
    // UnhookEditor puts the saved handlers back through that pointer.
    SetGuideTarget(nullptr);
    UnhookEditor();
    QObject::disconnect(m_destroyedConnection);
    m_editor = editor;
    if (!m_editor)
        return;
    // The editor may go first: the ruler then forgets it (its handlers go with it).
    m_destroyedConnection = QObject::connect(m_editor, &QObject::destroyed, [this] { EditorDestroyed(); });
    // The ruler is its own guide target: the Guide methods further down pass the guide line on to
    // the editor.
    SetGuideTarget(this);
    // While the ruler is still loading, the hooking is left to Loaded, when the properties it
    // depends on, such as the ruler type, have their values.
    if (!Loading())
        HookEditor();
}

void TRVRuler::SetRVRulerOptions(TRVRulerOptions value)
{
    m_rvOptions = value;
    Invalidate();
}

void TRVRuler::Loaded()
{
    TRuler::Loaded();
    // Does nothing when no editor is set or the editor is hooked already, so the events are never
    // chained twice.
    HookEditor();
}

void TRVRuler::EditorDestroyed()
{
    // The editor is being destroyed: its members are gone, so nothing of it is touched (a
    // guide line still shown goes with its picture).
    ForgetGuideTarget();
    // With the flag and the pointer cleared, a later UnhookEditor, also the one in the destructor,
    // returns before it touches the editor.
    m_hooked = false;
    m_editor = nullptr;
    m_savedCaretMove = nullptr;
    m_savedCurParaStyleChanged = nullptr;
    m_savedScrolled = nullptr;
    m_savedResize = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hooking the editor's events

void TRVRuler::HookEditor()
{
    if (!m_editor || m_hooked)
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    // The ruler type decides which scroll event is taken over. UnhookEditor asks for the type
    // again, so it must not change while the editor is hooked, or the saved handler would go back
    // to the wrong event.
    const bool horizontal = RulerType() == rtHorizontal;
    // The editor has one handler per event. The ones found here are kept and called from the
    // ruler's own handlers, so the application still gets its events.
    m_savedCaretMove = editor.OnCaretMove;
    m_savedCurParaStyleChanged = editor.OnCurParaStyleChanged;
    m_savedScrolled = horizontal ? editor.OnHScrolled : editor.OnVScrolled;
    m_savedResize = editor.OnResize;
    editor.OnCaretMove = [this](TCustomZozaRizaEdit& sender) { CaretMoved(sender); };
    editor.OnCurParaStyleChanged = [this](TCustomZozaRizaEdit& sender) { CurParaStyleChanged(sender); };
    auto scrolled = [this, horizontal](TRVScroller& sender) { Scrolled(sender, horizontal); };
    if (horizontal)
        editor.OnHScrolled = scrolled;
    else
        editor.OnVScrolled = scrolled;
    editor.OnResize = [this](TRVScroller& sender) { Resized(sender); };
    m_hooked = true;
    // The style holds the tab width in pixels, the ruler works in its units: 48 pixels at 96
    // pixels per unit become 0.5.
    if (horizontal && editor.GetStyle())
        SetDefaultTabWidth(editor.GetStyle()->DefTabWidth / PixelsPerUnit());
}

void TRVRuler::UnhookEditor()
{
    if (!m_editor || !m_hooked)
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    // Puts the saved handlers back over whatever the events hold now, so a handler assigned to the
    // editor after the hooking is lost here.
    editor.OnCaretMove = std::move(m_savedCaretMove);
    editor.OnCurParaStyleChanged = std::move(m_savedCurParaStyleChanged);
    if (RulerType() == rtHorizontal)
        editor.OnHScrolled = std::move(m_savedScrolled);
    else
        editor.OnVScrolled = std::move(m_savedScrolled);
    editor.OnResize = std::move(m_savedResize);
    // A moved-from std::function has no specified content, so each is emptied explicitly.
    m_savedCaretMove = nullptr;
    m_savedCurParaStyleChanged = nullptr;
    m_savedScrolled = nullptr;
    m_savedResize = nullptr;
    m_hooked = false;
}

void TRVRuler::CaretMoved(TCustomZozaRizaEdit& sender)
{
    // The paragraph style at the caret need not change when the caret leaves a table, enters
    // one or moves to another cell, so the table is checked here as well.
    if (EditedCellChanged()) {
        // The table goes first: it settles whether the table editor is active, which
        // UpdateListIndents needs to choose where the list indents go. The editor's own handler
        // runs last and sees the ruler up to date.
        LoadFromEditor();
        LoadParagraph();
    }
    UpdateListIndents();
    if (m_savedCaretMove)
        m_savedCaretMove(sender);
}

void TRVRuler::CurParaStyleChanged(TCustomZozaRizaEdit& sender)
{
    // Here the editor's own handler runs first, and m_editor is tested only after it, since the
    // handler may have bound the ruler to another editor or to none.
    if (m_savedCurParaStyleChanged)
        m_savedCurParaStyleChanged(sender);
    if (!m_editor || m_editor->GetItemCount() == 0)
        return;
    if (RulerType() == rtHorizontal) {
        // The editor's direction is the default, and a paragraph style with a direction of its own
        // overrides it. The scale must be set before the loading below, which swaps the left and
        // right indents by it.
        TRVBiDiMode mode = m_editor->GetBiDiMode();
        if (TRVStyle* style = m_editor->GetStyle()) {
            const int paraNo = m_editor->GetCurParaStyleNo();
            if (paraNo >= 0 && paraNo < style->ParaStyles().Count()
                && style->ParaStyles()[paraNo].BiDiMode != rvbdUnspecified)
                mode = style->ParaStyles()[paraNo].BiDiMode;
        }
        SetBiDiModeRuler(mode == rvbdRightToLeft ? bmRightToLeft : bmUseBiDiMode);
    } else {
        SetBiDiModeRuler(bmLeftToRight);
    }
    // The order matters: the table settles whether the table editor is active, the paragraph sets
    // plain indents, and the list level then replaces them where the caret is in a list.
    LoadFromEditor();
    LoadParagraph();
    UpdateListIndents();
}

void TRVRuler::Scrolled(TRVScroller& sender, bool)
{
    UpdateInset();
    if (m_savedScrolled)
        m_savedScrolled(sender);
}

void TRVRuler::Resized(TRVScroller& sender)
{
    // All three run before the editor's own handler, because a new size can change the inset, the
    // text width and the table's position alike.
    UpdateInset();
    LoadMargins();
    LoadFromEditor();
    if (m_savedResize)
        m_savedResize(sender);
}

// ---------------------------------------------------------------------------------------------
// Reading from the editor

void TRVRuler::LoadParagraph()
{
    // While DoTabChanged applies the ruler's tabs, a reload would clear the very collection
    // ConvertParaStyle reads from, hence the test of m_applyingTabs.
    if (!m_editor || m_busy || m_applyingTabs || RulerType() != rtHorizontal)
        return;
    TRVStyle* style = m_editor->GetStyle();
    if (!style)
        return;
    const int paraNo = m_editor->GetCurParaStyleNo();
    if (paraNo < 0 || paraNo >= style->ParaStyles().Count())
        return;
    // While the flag is set, ApplyIndents returns at once, so values read from the editor are not
    // written back to it as if the user had dragged them.
    FlagScope busy(m_busy);
    const TParaInfo& para = style->ParaStyles()[paraNo];
    const double k = 1 / PixelsPerUnit();
    const bool rtl = UseRightToLeftScale();
    // The ruler's first indent is an absolute position, and its left indent is measured from the
    // first. A paragraph with LeftIndent 40 and FirstIndent -20 gives a first indent of 20 and a
    // left indent of 20, both scaled to units. On a right-to-left scale the paragraph's right
    // indent plays the part of the left one. ApplyIndents does the reverse.
    SetFirstIndent(k * ((rtl ? para.RightIndent : para.LeftIndent) + double(para.FirstIndent)));
    SetLeftIndent(-k * para.FirstIndent);
    SetRightIndent(k * (rtl ? para.LeftIndent : para.RightIndent));
    if (para.Tabs.Count() == 0) {
        Tabs().Clear();
        return;
    }
    // The tabs are rebuilt as one update. The local struct ends it when the block is left, also by
    // an exception, so the collection cannot remain in its updating state.
    Tabs().BeginUpdate();
    struct EndUpdate {
        TTabs& tabs;
        ~EndUpdate() { tabs.EndUpdate(); }
    } end{Tabs()};
    Tabs().Clear();
    for (int i = 0; i < para.Tabs.Count(); ++i) {
        TTab& tab = Tabs().Add();
        tab.SetPosition(k * para.Tabs[i].Position());
        tab.SetAlign(RulerTabAlign(para.Tabs[i].Align));
    }
}

void TRVRuler::LoadMargins()
{
    if (!m_editor || m_busy || !(m_rvOptions & rvroAutoAdjustMargins))
        return;
    // Stops DoMarginChanged and DoPageWidthChanged from applying to the editor the values just
    // read from it.
    FlagScope busy(m_busy);
    TCustomZozaRizaEdit& editor = *m_editor;
    const double k = 1 / PixelsPerUnit();
    // The page first, so that the margins are not clamped against the old page.
    if (RulerType() == rtHorizontal) {
        // The page is the text width with both margins: 600 with margins of 10 and 10 gives 620
        // pixels. A negative text width counts as 0.
        const int textWidth = std::max(0, editor.RVData().TextWidth);
        SetPageWidth(k * (double(textWidth) + editor.LeftMargin + editor.RightMargin));
        SetLeftMargin(k * editor.LeftMargin);
        SetRightMargin(k * editor.RightMargin);
    } else {
        SetPageHeight(k * editor.RVData().DocumentHeight);
        SetTopMargin(k * editor.TopMargin);
        SetBottomMargin(k * editor.BottomMargin);
    }
}

// Besides returning the indents it updates the list editor: its level, and whether it is active.
// It looks in the innermost cell editor, where the caret really is. first and left are written
// only when the result is true. The early returns leave the list editor as it was.
bool TRVRuler::GetListMarkerIndents(double& first, double& left)
{
    if (!m_editor)
        return false;
    TCustomZozaRizaEdit& ed = *m_editor->GetInnermostEditor();
    const int start = CaretParagraphStart(ed);
    if (start < 0)
        return false;
    bool result = false;
    TCustomRVData& data = ed.RVData();
    if (data.GetItem(start)->StyleNo == rvsListMarker) {
        auto* marker = dynamic_cast<TRVMarkerItemInfo*>(data.GetItem(start));
        const TRVListLevel* level = marker ? marker->GetLevelInfo(ed.GetStyle()) : nullptr;
        if (!level)
            return false;
        const double k = 1 / PixelsPerUnit();
        // The same form as in LoadParagraph: a level with LeftIndent 48 and FirstIndent -24 gives
        // a first indent of 24 and a left indent of 24, times k.
        first = k * (double(level->LeftIndent) + level->FirstIndent);
        left = -k * level->FirstIndent;
        ListEditor().SetLevel(marker->Level);
        result = true;
    }
    ListEditor().SetActive(result);
    return result;
}

void TRVRuler::UpdateListIndents()
{
    if (!m_editor || RulerType() != rtHorizontal)
        return;
    // Remembered because GetListMarkerIndents below may switch the list editor off.
    const bool wasActive = ListEditor().Active();
    {
        FlagScope busy(m_busy);
        double first = 0, left = 0;
        if (GetListMarkerIndents(first, left)) {
            // Inside a table cell the indents belong to the table editor, which measures them from
            // the cell; elsewhere they belong to the ruler itself.
            if (TableEditor().Active()) {
                TableEditor().SetFirstIndent(first);
                TableEditor().SetLeftIndent(left);
            } else {
                SetFirstIndent(first);
                SetLeftIndent(left);
            }
        }
    }
    // The caret has left a list, and the ruler still shows the indents of its level, so the
    // paragraph's own are loaded. This must come after the block above, since LoadParagraph
    // returns while m_busy is set.
    if (wasActive && !ListEditor().Active())
        LoadParagraph();
}

void TRVRuler::UpdateInset()
{
    if (!m_editor || !(m_rvOptions & rvroAutoAdjustInset))
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    // The frame between the editor's edge and its client area.
    const QPoint client = editor.viewport()->mapTo(&editor, QPoint(0, 0));
    if (RulerType() == rtHorizontal) {
        const int o = client.x();
        // Where the document's left edge lies, measured from the editor's edge: with a frame of 2
        // pixels and a scroll of 30 it is -28. GuideOffset returns the same value.
        m_editorOffset = o - editor.HPos();
        if (UseRightToLeftScale()) {
            const int textWidth = std::max(0, editor.RVData().TextWidth);
            // A right-to-left scale starts at the right, so the inset is the space left over
            // beyond the page. An editor 500 wide, unscrolled, with a frame of 2, text of 460 and
            // margins of 10 and 10 gives 500 - 2 - 460 - 20 - 1 = 17.
            SetInset(editor.width() + editor.HPos() - o - textWidth - editor.LeftMargin - editor.RightMargin - 1);
        } else {
            SetInset(m_editorOffset);
        }
    } else {
        const int o = client.y();
        // VPos counts small steps, not pixels: position 12 with a step of 10 is a scroll of 120
        // pixels.
        m_editorOffset = o - editor.VPos() * editor.GetVSmallStep();
        SetInset(m_editorOffset);
    }
}

// ---------------------------------------------------------------------------------------------
// Applying to the editor

void TRVRuler::DoIndentChanged()
{
    TRuler::DoIndentChanged();
    ApplyIndents();
}

void TRVRuler::DoTabChanged()
{
    // Tabs go to the paragraphs with the indents; the ruler fires OnIndentChanged for them.
    FlagScope applying(m_applyingTabs);
    // The flag lasts for the whole call, so any LoadParagraph the editor's events lead to
    // meanwhile leaves the tabs alone.
    DoIndentChanged();
}

// Gives the number of a paragraph style equal to styleNo but with the ruler's indents and tabs. It
// runs from the handler set in ApplyIndents, which must have computed the m_pixel values first.
// The work is done on a copy, so other paragraphs that use the old style keep their look.
int TRVRuler::ConvertParaStyle(int styleNo)
{
    TRVStyle& style = *m_editor->GetInnermostEditor()->GetStyle();
    TParaInfos& paraStyles = style.ParaStyles();
    TParaInfo copy;
    copy.Assign(paraStyles[styleNo]);
    const bool rtl = UseRightToLeftScale();
    if (!ListEditor().Active()) {
        (rtl ? copy.RightIndent : copy.LeftIndent) = m_pixelLeft;
        copy.FirstIndent = m_pixelFirst;
        (rtl ? copy.LeftIndent : copy.RightIndent) = m_pixelRight;
    } else {
        // The list level carries the first-line and hanging indents.
        (rtl ? copy.LeftIndent : copy.RightIndent) = m_pixelRight;
    }
    // The ruler's tabs replace those of the style completely; positions go back from units to
    // whole pixels.
    copy.Tabs.Clear();
    const double p = PixelsPerUnit();
    for (int i = 0; i < Tabs().Count(); ++i) {
        TRVTabInfo& tab = copy.Tabs.Add();
        tab.SetPosition(RoundToInt(p * Tabs()[i].Position()));
        tab.Align = ParaTabAlign(Tabs()[i].Align());
    }
    // An equal style already in the list is used again, so repeated drags to the same place do not
    // pile up styles.
    const int found = paraStyles.FindSuchStyle(styleNo, copy, RVAllParaInfoProperties);
    if (found >= 0)
        return found;
    TParaInfo& added = paraStyles.Add();
    added.Assign(copy);
    added.SetStandard(false);
    return paraStyles.Count() - 1;
}

void TRVRuler::ApplyIndents()
{
    // m_busy means the ruler is being filled from the editor; there is nothing of the user's to
    // apply then.
    if (!m_editor || m_busy)
        return;
    TCustomZozaRizaEdit& ed = *m_editor->GetInnermostEditor();
    TRVStyle* style = ed.GetStyle();
    if (!style)
        return;
    const double p = PixelsPerUnit();
    const int first = RoundToInt(p * FirstIndent());
    // The left indent is relative to the first one, so the first is added back. At 96 pixels per
    // unit, a first and a left indent of 0.25 each give first 24 and hanging 48, and so a
    // paragraph with LeftIndent 48 and FirstIndent -24. Adding the already rounded first keeps the
    // two positions consistent.
    const int hanging = RoundToInt(p * LeftIndent() + first);
    m_pixelFirst = first - hanging;
    m_pixelLeft = hanging;
    m_pixelRight = RoundToInt(p * RightIndent());

    if (ListEditor().Active()) {
        const int start = CaretParagraphStart(ed);
        int listNo = -1, level = 0, startFrom = 1;
        bool useStartFrom = false;
        // The paragraph must really start with a marker whose list style exists; otherwise just
        // the paragraph style is changed below.
        if (start >= 0 && ed.RVData().GetListMarker(start, listNo, level, startFrom, useStartFrom) >= 0 && listNo >= 0
            && listNo < style->ListStyles().Count()) {
            TRVListInfos& lists = style->ListStyles();
            // A copy is changed, not the list style itself, because other paragraphs may use the
            // same one.
            TRVListInfo copy;
            copy.Assign(lists[listNo]);
            // The level the ruler shows, set by GetListMarkerIndents when the indents were read.
            const int changed = ListEditor().Level();
            if (changed >= 0 && changed < copy.Levels.Count()) {
                copy.Levels[changed].LeftIndent = m_pixelLeft;
                copy.Levels[changed].FirstIndent = m_pixelFirst;
            }
            int newList = -1;
            if (copy.HasNumbering()) {
                // A numbered list never shares a style another list uses, so its numbering
                // does not continue from that list.
                TRVDeleteUnusedStylesData used(false, false, true);
                // Usage is collected from the bound editor's whole document, not just from the
                // cell being edited, so a list used outside the cell counts as well.
                m_editor->RVData().MarkStylesInUse(used);
                for (int i = 0; i < lists.Count() && newList < 0; ++i) {
                    // A style beyond the end of the marks counts as not in use.
                    const bool inUse = i < used.ListStyleMarks.Count() && used.ListStyleMarks[i] != 0;
                    if (!inUse && lists[i].IsEqualTo(copy, false, true))
                        newList = i;
                }
                if (newList < 0) {
                    TRVListInfo& added = lists.Add();
                    added.Assign(copy);
                    added.SetStandard(false);
                    newList = lists.Count() - 1;
                }
            } else {
                newList = lists.FindSuchStyle(copy, true);
            }
            // The level and the numbering start read from the marker are handed back unchanged, so
            // only the indents differ.
            m_editor->ApplyListStyle(newList, level, startFrom, useStartFrom);
        }
    }

    // The ruler's conversion runs in place of the editor's own for this one change.
    struct HandlerScope {
        TCustomZozaRizaEdit& editor;
        decltype(TCustomZozaRizaEdit::OnParaStyleConversion) saved;
        // The former handler returns when the block is left, also by an exception, so later
        // conversions do not reach the ruler's lambda.
        ~HandlerScope() { editor.OnParaStyleConversion = std::move(saved); }
    } scope{ed, ed.OnParaStyleConversion};
    ed.OnParaStyleConversion = [this](TCustomZozaRizaEdit&, int styleNo, int, bool, int& newStyleNo) {
        newStyleNo = ConvertParaStyle(styleNo);
    };
    // The ruler's handler ignores the conversion number, so the 0 has no meaning for it. The
    // handler is given a style number and answers with the one to use instead.
    ed.ApplyParaStyleConversion(0);
}

bool TRVRuler::EditorAcceptsLayout()
{
    // Margins and page width are part of the document only with rvfoSaveLayout; the editor must
    // then allow a change. Otherwise they just affect the view and are accepted even when the text
    // cannot be edited. m_editor must be set, so callers test it first in the same condition.
    return !(m_editor->RVFOptions & rvfoSaveLayout) || m_editor->CanChange();
}

void TRVRuler::FormatEditor()
{
    m_editor->Reformat();
    // The document counts as changed only when the layout is saved with it.
    if (m_editor->RVFOptions & rvfoSaveLayout)
        m_editor->Change();
}

void TRVRuler::DoMarginChanged()
{
    TRuler::DoMarginChanged();
    if (!m_editor || m_busy || !(m_rvOptions & rvroAutoAdjustMargins) || !EditorAcceptsLayout())
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    int dt = 0, db = 0;
    if (RulerType() == rtHorizontal) {
        editor.LeftMargin = RoundToInt(UnitsToPixels(LeftMargin()));
        editor.RightMargin = RoundToInt(UnitsToPixels(RightMargin()));
        // A text width that does not follow the client area is fixed by equal minimum and maximum:
        // a page of 620 pixels with margins of 10 and 10 leaves 600.
        if (!(editor.Options & rvoClientTextWidth)) {
            const int width = RoundToInt(UnitsToPixels(PageWidth()) - editor.LeftMargin - editor.RightMargin);
            editor.MinTextWidth = width;
            editor.MaxTextWidth = width;
        }
    } else {
        const int top = RoundToInt(UnitsToPixels(TopMargin()));
        const int bottom = RoundToInt(UnitsToPixels(BottomMargin()));
        // The differences must be taken before the new margins overwrite the old ones.
        dt = top - editor.TopMargin;
        db = bottom - editor.BottomMargin;
        editor.TopMargin = top;
        editor.BottomMargin = bottom;
    }
    FormatEditor();
    if (RulerType() == rtVertical) {
        // The text stays where it was on the screen as the top margin grows or shrinks.
        const int step = editor.GetVSmallStep();
        const int y = editor.VPos() * step;
        if (dt != 0 && (y != 0 || dt >= 0))
            editor.ScrollTo(y - dt);
        else if (db != 0 && (step < editor.GetVScrollMax() - editor.VPos() || db >= 0))
            editor.ScrollTo(y + db);
    }
    // The editor holds whole pixels, and formatting may have moved the table, so the ruler reads
    // back what the editor now has.
    LoadMargins();
    LoadFromEditor();
}

void TRVRuler::DoPageWidthChanged()
{
    TRuler::DoPageWidthChanged();
    if (!m_editor || m_busy || !(m_rvOptions & rvroAutoAdjustPageSize) || RulerType() != rtHorizontal
        || !EditorAcceptsLayout())
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    // The margins keep their size and the text takes the difference: a page dragged to 700 pixels
    // with margins of 10 and 10 makes the text 680 wide.
    if (!(editor.Options & rvoClientTextWidth)) {
        const int width = RoundToInt(UnitsToPixels(PageWidth()) - editor.LeftMargin - editor.RightMargin);
        editor.MinTextWidth = width;
        editor.MaxTextWidth = width;
    }
    FormatEditor();
    LoadMargins();
    LoadFromEditor();
}

void TRVRuler::DoBiDiModeChanged()
{
    TRuler::DoBiDiModeChanged();
    // The inset is computed differently for a right-to-left scale, so a change of direction needs
    // a new one.
    UpdateInset();
}

void TRVRuler::DoLevelButtonUp(int direction)
{
    TRuler::DoLevelButtonUp(direction);
    if (!m_editor)
        return;
    TCustomZozaRizaEdit& ed = *m_editor->GetInnermostEditor();
    // The group opened here covers everything ChangeListLevels does, so one undo takes back the
    // whole level change.
    ed.BeginUndoGroup(rvukParaStyle);
    TRVUndoGroupScope group(ed.EditData());
    ed.ChangeListLevels(direction);
}

void TRVRuler::DoRulerItemSelect(TRulerDragKind kind, int x)
{
    // The table's cell editor is closed while its columns or rows are dragged, and remembered.
    if (m_editor && IsTableDrag(kind)) {
        TCustomZozaRizaEdit* editor = nullptr;
        TRVTableItemInfo* table = nullptr;
        // Closing the cell editor leaves GetInplaceEditor empty. EditedCellChanged knows this case
        // by the drag kind and reports no change, so the table stays on the ruler during the drag.
        if (m_editor->GetCurrentItemOfClass(editor, table))
            table->SaveAndCloseInplaceEditor();
        m_editor->Repaint();
    }
    TRuler::DoRulerItemSelect(kind, x);
}

void TRVRuler::DoRulerItemRelease(TRulerDragKind kind)
{
    // The base class handles the release first, and the cell editor is reopened only afterwards.
    // The table is looked up anew rather than kept from the start of the drag.
    TRuler::DoRulerItemRelease(kind);
    if (m_editor && IsTableDrag(kind)) {
        TCustomZozaRizaEdit* editor = nullptr;
        TRVTableItemInfo* table = nullptr;
        if (m_editor->GetCurrentItemOfClass(editor, table))
            table->RestoreInplaceEditor();
    }
    if (m_editor)
        m_editor->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// The guide line

int TRVRuler::GuideOffset() const { return m_editorOffset; }

int TRVRuler::GuideScroll() const
{
    if (!m_editor)
        return 0;
    // Both results are in pixels, so the vertical position is multiplied by the size of its step.
    return RulerType() == rtHorizontal ? m_editor->HPos() : m_editor->VPos() * m_editor->GetVSmallStep();
}

qv::TSize TRVRuler::GuideClientSize() const
{
    if (!m_editor)
        return {0, 0};
    return {m_editor->ClientWidth(), m_editor->ClientHeight()};
}

void TRVRuler::GuideRepaintNow()
{
    if (m_editor)
        m_editor->Update();
}

qv::Canvas* TRVRuler::BeginGuide() { return m_editor ? &m_editor->GetCanvas() : nullptr; }

void TRVRuler::GuideChanged(const qv::TRect& rect)
{
    if (m_editor)
        m_editor->ShowDrawnRect(rect);
}

void TRVRuler::EndGuide()
{
    if (m_editor)
        m_editor->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// The table at the caret

bool TRVRuler::FindEditedCell(TCustomZozaRizaEdit*& editor, TRVTableItemInfo*& table, int& row, int& col)
{
    // The caller must have tested m_editor. On failure row and col may still have been written, so
    // they count only when the result is true.
    if (!m_editor->GetCurrentItemOfClass(editor, table))
        return false;
    // The active sub-document is the cell editor's document while the cell is edited.
    TCustomRVData* active = editor->GetActiveSubRVData();
    table->GetCellPosition(active ? active->GetSourceRVData() : nullptr, row, col);
    return row >= 0 && col >= 0;
}

// Tells whether the caret is now in another cell than the one LoadFromEditor last read, by
// comparing editor, table, row and column. It spares CaretMoved a full reload for every move
// within one cell.
bool TRVRuler::EditedCellChanged()
{
    if (!m_editor || m_busy)
        return false;
    LoadedCell now;
    if (m_editor->GetInplaceEditor()) {
        TCustomZozaRizaEdit* editor = nullptr;
        TRVTableItemInfo* table = nullptr;
        if (TableEditor().Visible() != tevNever && FindEditedCell(editor, table, now.row, now.col)) {
            now.editor = editor;
            now.table = table;
        } else {
            // FindEditedCell can fail after it has filled in one of the two, so both are reset
            // before the comparison.
            now.row = now.col = -1;
        }
    } else if (IsTableDrag(DragKind())) {
        // The cell editor is closed just for the length of the drag; to report a change would take
        // away the table being dragged.
        return false;
    }
    return now != m_loadedCell;
}

void TRVRuler::LoadFromEditor()
{
    if (!m_editor)
        return;
    const bool listWasActive = ListEditor().Active();
    // Cleared first, so that it stays empty when no cell is found and the next caret move into a
    // cell is noticed.
    m_loadedCell = LoadedCell();
    {
        FlagScope busy(m_busy);
        TRulerTableEditor& te = TableEditor();
        te.SetActive(m_editor->GetInplaceEditor() != nullptr);
        if (te.Active()) {
            te.Cells().Clear();
            te.Rows().Clear();
            m_rowTableRows.clear();
            TCustomZozaRizaEdit* editor = nullptr;
            TRVTableItemInfo* table = nullptr;
            int row = -1, col = -1;
            if (!FindEditedCell(editor, table, row, col)) {
                // A cell editor is open, but no table cell can be found for it; the ruler then
                // shows no table.
                te.SetActive(false);
            } else {
                // The base that EditedCellChanged compares with, stored only for a cell that is
                // really loaded.
                m_loadedCell = {editor, table, row, col};
                const double k = 1 / PixelsPerUnit();
                te.SetCellIndex(col);
                te.SetRowIndex(row);
                te.SetBorderHSpacing(k * table->BorderHSpacing);
                te.SetBorderVSpacing(k * table->BorderVSpacing);
                te.SetBorderWidth(k * table->BorderWidth);
                te.SetCellBorderWidth(k * table->CellBorderWidth);
                te.SetCellHSpacing(k * table->CellHSpacing);
                te.SetCellVSpacing(k * table->CellVSpacing);
                te.SetCellHPadding(k * table->CellHPadding);
                te.SetCellVPadding(k * table->CellVPadding);
                // Needs the spacings and border widths set above: LoadTableColumns reads them back
                // from the table editor to compute the gap between columns.
                if (RulerType() == rtHorizontal)
                    LoadTableColumns(*table, row, *editor);
                else
                    LoadTableRows(*table, *editor);
            }
        }
    }
    // Reading the table columns can switch the list editor off. The paragraph's own indents are
    // then loaded, outside the block because LoadParagraph returns while m_busy is set.
    if (listWasActive && !ListEditor().Active())
        LoadParagraph();
}

namespace {

// The horizontal and vertical origin of the editor's document in the bound editor's main
// document: 0 for the main document, the cell's content position for a cell editor's.
void DocumentOrigin(TCustomZozaRizaEdit& bound, TCustomZozaRizaEdit& editor, int& x, int& y)
{
    x = 0;
    y = 0;
    if (&editor == &bound)
        return;
    // Follows the chain of nested cell editors from the bound editor inwards until it meets the
    // one that directly hosts the given editor. The active sub-document of that host is the cell
    // being edited, and its origin is the answer. Without a match x and y stay 0.
    for (TCustomZozaRizaEdit* outer = &bound; outer; outer = outer->InplaceEditEditor()) {
        if (outer->InplaceEditEditor() != &editor)
            continue;
        TCustomRVData* active = outer->GetActiveSubRVData();
        if (auto* cell = dynamic_cast<TCustomRVFormattedData*>(active ? active->GetSourceRVData() : nullptr))
            cell->GetOriginEx(x, y);
        return;
    }
}

} // namespace

int TRVRuler::AvailableTableWidth(TCustomZozaRizaEdit& editor)
{
    // A table inside a cell of another table shares that cell's width; one in the main
    // document shares the formatted text width.
    if (&editor != m_editor) {
        for (TCustomZozaRizaEdit* outer = m_editor; outer; outer = outer->InplaceEditEditor()) {
            if (outer->InplaceEditEditor() != &editor)
                continue;
            TCustomRVData* active = outer->GetActiveSubRVData();
            if (auto* cell = dynamic_cast<TRVTableCellData*>(active ? active->GetSourceRVData() : nullptr))
                return cell->Width;
            // The host was found but edits something other than a table cell, so the main text
            // width below is used.
            break;
        }
    }
    return m_editor->RVData().TextWidth;
}

// Fills the table editor for the horizontal ruler in four steps: the cells of the caret's row, the
// widths of the grid's columns, the caret paragraph's indents, and the table's own position and
// width. LoadFromEditor has cleared the cells and set the spacings before.
void TRVRuler::LoadTableColumns(TRVTableItemInfo& table, int row, TCustomZozaRizaEdit& editor)
{
    TRulerTableEditor& te = TableEditor();
    const double k = 1 / PixelsPerUnit();
    TRVTableRows& grid = *table.CellGrid;
    const int columns = grid.GetColCount();
    TRVTableCellData* prev = nullptr;
    for (int i = 0; i < columns; ++i) {
        TRulerCell& cell = te.Cells().Add();
        if (TRVTableCellData* own = table.GetCell(row, i)) {
            cell.SetCellWidth(k * own->Width);
            prev = own;
            continue;
        }
        int mainRow = -1, mainCol = -1;
        // The row has no cell of its own here: another cell, from the left or from above, covers
        // the place.
        TRVTableCellData* main = grid.GetMainCell(row, i, mainRow, mainCol);
        // Still the cell of the previous column, so it gets no second width. A row whose first
        // cell spans two columns yields its width, -1, and then the width of the third column. A
        // cell reaching down from a higher row gives its width at its first column.
        if (main && main == prev) {
            cell.SetCellWidth(-1);
        } else {
            cell.SetCellWidth(main ? k * main->Width : -1);
            prev = main;
        }
    }
    te.SetMergedCells(true);

    // The grid's column widths: from a single-column cell of the column, else from the cell
    // covering it less the columns before it.
    for (int i = 0; i < columns && i < te.Cells().Count(); ++i) {
        if (te.Cells()[i].ColumnWidth() > 0)
            continue;
        for (int r = 0; r < grid.Count(); ++r) {
            TRVTableCellData* own = table.GetCell(r, i);
            // Only a cell that spans one column shows that column's width directly; the search
            // goes through all rows because the caret's row may have none.
            if (own && own->ColSpan == 1) {
                te.Cells()[i].SetColumnWidth(k * own->Width);
                break;
            }
        }
    }
    // What lies between two neighbouring columns: a border of each cell and the spacing.
    const double gap = 2 * te.CellBorderWidth() + te.CellHSpacing();
    for (int i = 0; i < columns && i < te.Cells().Count(); ++i) {
        if (te.Cells()[i].ColumnWidth() != -1)
            continue;
        for (int r = 0; r < grid.Count(); ++r) {
            if (table.GetCell(r, i))
                continue;
            int mainRow = -1, mainCol = -1;
            TRVTableCellData* main = grid.GetMainCell(r, i, mainRow, mainCol);
            if (!main)
                continue;
            // The covering cell less the columns before it; when one of those is unknown, the
            // cell's width cannot be split and this column stays unknown too (a resize from a
            // made-up width would squeeze its neighbour).
            double width = k * main->Width;
            bool known = true;
            // Example: a covering cell 210 wide starts at column 0, column 0 is 100 and the gap is
            // 4, so column 1 is 210 - 104 = 106. Columns are worked out from left to right, so one
            // found here helps those after it.
            for (int j = mainCol; j < i && known; ++j) {
                known = te.Cells()[j].ColumnWidth() >= 0;
                width -= te.Cells()[j].ColumnWidth() + gap;
            }
            if (known)
                te.Cells()[i].SetColumnWidth(width);
            break;
        }
    }

    // The caret paragraph's indents relative to its cell.
    double first = 0, left = 0;
    TRVStyle* style = m_editor->GetStyle();
    const int paraNo = m_editor->GetCurParaStyleNo();
    const bool rtl = UseRightToLeftScale();
    if (style && paraNo >= 0 && paraNo < style->ParaStyles().Count()) {
        const TParaInfo& para = style->ParaStyles()[paraNo];
        // The list level supplies the first and left indents, but the opposite side comes from the
        // paragraph in both cases. The call also refreshes the list editor, which LoadFromEditor
        // relies on afterwards.
        if (GetListMarkerIndents(first, left)) {
            te.SetFirstIndent(first);
            te.SetLeftIndent(left);
            te.SetRightIndent(k * (rtl ? para.LeftIndent : para.RightIndent));
        } else {
            te.SetFirstIndent(k * ((rtl ? para.RightIndent : para.LeftIndent) + double(para.FirstIndent)));
            te.SetLeftIndent(-k * para.FirstIndent);
            te.SetRightIndent(k * (rtl ? para.LeftIndent : para.RightIndent));
        }
    }

    int x = 0, top = 0;
    const int itemNo = table.GetMyItemNo();
    // The coordinates are relative to the document that holds the table. For a nested table the
    // origin of the surrounding cell is added.
    if (itemNo >= 0 && editor.RVData().GetItemCoords(itemNo, x, top)) {
        int originX = 0, originY = 0;
        DocumentOrigin(*m_editor, editor, originX, originY);
        x += originX;
    } else {
        x = 0;
    }
    if (te.TablePosition() == tpFromMargin)
        x -= m_editor->LeftMargin;
    // The ruler's table lies inside the outer border: a table at 10, 300 wide with a border of 1,
    // is shown from 11 with a width of 298. ApplyTableColumns adds the border back.
    te.SetTableLeft((double(x) + table.BorderWidth) * k);
    te.SetTableWidth((double(table.GetWidth(nullptr)) - 2 * table.BorderWidth) * k);
}

void TRVRuler::LoadTableRows(TRVTableItemInfo& table, TCustomZozaRizaEdit& editor)
{
    TRulerTableEditor& te = TableEditor();
    const double k = 1 / PixelsPerUnit();
    TRVTableRows& grid = *table.CellGrid;
    const int columns = grid.GetColCount();
    for (int r = 0; r < grid.Count(); ++r) {
        int height = -1;
        // The lowest cell that starts in the row gives its height, since a cell spanning several
        // rows is taller: with boxes of 20 and 45 the row is 20.
        for (int c = 0; c < columns; ++c)
            if (TRVTableCellData* own = table.GetCell(r, c))
                height = height < 0 ? own->BoxHeight() : std::min(height, own->BoxHeight());
        if (height < 0)
            continue; // covered wholly from above: no ruler row
        te.Rows().Add().SetRowHeight(k * height);
        // Keeps the table row of each ruler row. When row 1 of three is skipped, the list is 0, 2,
        // and ApplyTableRows turns ruler row 1 back into table row 2.
        m_rowTableRows.push_back(r);
    }
    int left = 0, y = 0;
    const int itemNo = table.GetMyItemNo();
    if (itemNo >= 0 && editor.RVData().GetItemCoords(itemNo, left, y)) {
        int originX = 0, originY = 0;
        DocumentOrigin(*m_editor, editor, originX, originY);
        y += originY;
    } else {
        y = 0;
    }
    if (te.TablePosition() == tpFromMargin)
        y -= m_editor->TopMargin;
    te.SetTableTop((double(y) + table.BorderWidth) * k);
    te.SetTableHeight((double(table.GetHeight(nullptr)) - 2 * table.BorderWidth) * k);
}

void TRVRuler::DoTableColumnChanged()
{
    TRuler::DoTableColumnChanged();
    ApplyTableColumns();
}

void TRVRuler::DoTableRowChanged()
{
    TRuler::DoTableRowChanged();
    ApplyTableRows();
}

void TRVRuler::ApplyTableColumns()
{
    if (!m_editor || m_busy || RulerType() != rtHorizontal)
        return;
    TRulerTableEditor& te = TableEditor();
    TCustomZozaRizaEdit* editor = nullptr;
    TRVTableItemInfo* table = nullptr;
    const int col = te.LastChangedColumn();
    // When any of these fails, the table is left alone, and the LoadFromEditor at the end puts the
    // ruler back to the table's real state.
    if (te.Active() && te.LastPositionChange() != 0 && col >= 0 && col < te.Cells().Count()
        && m_editor->GetCurrentItemOfClass(editor, table)) {
        const double p = PixelsPerUnit();
        const TRulerCell& cell = te.Cells()[col];
        // The new width is the old one plus the drag, the cell border and half the spacing. In
        // pixels, 100 dragged by 20 with a border of 1 and spacing of 2 gives 100 + 20 + 1 + 1 =
        // 122.
        const int columnWidth = RoundToInt(
            (cell.ColumnWidth() + te.LastPositionChange() + te.CellBorderWidth() + te.CellHSpacing() / 2) * p);
        // A column whose width the ruler could not read has nothing to resize from, and no column
        // is narrower than a pixel: the table stays as it is and the ruler shows it again.
        if (cell.ColumnWidth() < 0 || columnWidth < 1) {
            LoadFromEditor();
            return;
        }
        TRVEditRVData& data = editor->EditData();
        const int itemNo = table->GetMyItemNo();
        // The returned width must be handed to EndItemModify once all changes are made.
        const int oldWidth = data.BeginItemModify(itemNo);
        {
            // The table's width, the column resize and the return to automatic width are one
            // undoable action.
            editor->BeginUndoGroup(rvukModifyItem);
            TRVUndoGroupScope group(data);
            // The ruler's table width leaves out the outer border on both sides, so it is added
            // back.
            const int width = RoundToInt(te.TableWidth() * p) + 2 * table->BorderWidth;
            const int best = table->BestWidth;
            // Only a negative best width is turned back into a percentage. For an automatic table,
            // with best 0, the pixel width is set just for the resize and taken back below.
            const int newBest = best < 0 ? RulerTableBestWidth(best, width, AvailableTableWidth(*editor)) : width;
            data.ModifyItemIntProperty(itemNo, {}, nullptr, "BestWidth", newBest, true, true);
            table->ResizeCol(col, columnWidth, te.ShiftDrag());
            editor->Change();
            if (best == 0) {
                // An automatic-width table stays automatic: only its columns changed.
                data.ModifyItemIntProperty(itemNo, {}, nullptr, "BestWidth", 0, true, true);
                editor->Change();
            }
        }
        data.EndItemModify(itemNo, oldWidth);
    }
    LoadFromEditor();
}

void TRVRuler::ApplyTableRows()
{
    if (!m_editor || m_busy || RulerType() != rtVertical)
        return;
    TRulerTableEditor& te = TableEditor();
    TCustomZozaRizaEdit* editor = nullptr;
    TRVTableItemInfo* table = nullptr;
    const int row = te.LastChangedRow();
    // A ruler row is a table row only when no row above it is covered wholly from above;
    // m_rowTableRows gives each ruler row its table row.
    if (te.Active() && te.LastPositionChange() != 0 && row >= 0 && row < te.Rows().Count()
        && row < int(m_rowTableRows.size()) && m_editor->GetCurrentItemOfClass(editor, table)) {
        const double p = PixelsPerUnit();
        // The height passed on includes the cell border and half the spacing: 30 with a border of
        // 1 and spacing of 2 gives 32 before scaling to pixels.
        table->ResizeRow(m_rowTableRows[row],
            RoundToInt((te.Rows()[row].RowHeight() + te.CellBorderWidth() + te.CellVSpacing() / 2) * p));
    }
    // Runs also when nothing was resized, so a drop that could not be applied does not stay on the
    // ruler.
    LoadFromEditor();
}
