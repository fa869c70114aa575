// The list actions: the bullets and numbering switches and the gallery action.
#include "richtext/ui/ZozaRizaActions.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/ListLevels.h"

#include <QApplication>

#include <string>

namespace {

// The range of whole paragraphs holding the selection of the editor's document, or the caret's
// paragraph without a selection; false for an empty document.
bool SelectedParagraphs(TCustomZozaRizaEdit& editor, int& first, int& last)
{
    TCustomRVFormattedData& data = editor.RVData();
    int firstOffs = 0, lastOffs = 0;
    // An empty selection left where the user clicked before typing on is no selection: the
    // caret's paragraph counts.
    data.GetSelectionOrCaretBounds(first, firstOffs, last, lastOffs, true);
    // If either bound is missing, both are replaced by the caret's item, so the range never mixes
    // a selection end with the caret. In an empty document the item count is 0, and the next test
    // rejects whatever index came back.
    if (first < 0 || last < 0)
        first = last = editor.GetCurItemNo();
    if (first < 0 || first >= data.GetItemCount() || last >= data.GetItemCount())
        return false;
    // The bounds are widened in place. Callers rely on this: the numbering switch steps to first -
    // 1 and last + 1 to reach the neighbouring paragraphs.
    data.ExpandToParas(first, last, first, last);
    return true;
}

// The list style of the marker that starts the paragraph of item itemNo; -1 for a paragraph
// without a marker or with a marker of no list.
int ParagraphListNo(TCustomRVData& data, int itemNo)
{
    int listNo = -1, level = 0, startFrom = 1;
    bool useStartFrom = false;
    // The call also reports level and start values, which are not needed here. A negative result
    // means there is no marker, so -1 is returned without looking at listNo.
    if (data.GetListMarker(itemNo, listNo, level, startFrom, useStartFrom) < 0)
        return -1;
    return listNo;
}

bool HasLevels(const TRVListInfos& listStyles, int listNo, const TRVListLevelCollection& levels)
{
    // The range tests must stay ahead of the indexing, since callers pass -1 for a paragraph
    // without a list.
    return listNo >= 0 && listNo < listStyles.Count() && listStyles[listNo].Levels.IsEqualTo(levels);
}

// Which list styles something in the editor's whole document (cells included) uses; standard
// list styles count as used.
TRVIntegerList ListStylesInUse(TCustomZozaRizaEdit& editor)
{
    // The marks cover the editor passed in. A caller whose caret is in a table cell must pass the
    // outer editor, or lists used elsewhere in the document would look unused.
    TRVDeleteUnusedStylesData data(false, false, true);
    editor.RVData().MarkStylesInUse(data);
    return data.ListStyleMarks;
}

// The marks may be shorter than the list styles: with 3 marks, index 3 counts as unused and is
// never read.
bool IsUnused(const TRVIntegerList& marks, int listNo) { return listNo >= marks.Count() || marks[listNo] == 0; }

// A list style index that a handler or the gallery supplied, when it names a list style.
int ValidListNo(const TRVStyle& rvStyle, int listNo)
{
    // Every unusable index becomes -1, the one value callers test before trying their next source.
    // With 4 list styles, 3 is kept while 4 and -7 both give -1.
    return listNo >= 0 && listNo < rvStyle.ListStyles().Count() ? listNo : -1;
}

}

// ---- TrvActionCustomParaListSwitcher ----------------------------------------------------------

TrvActionCustomParaListSwitcher::TrvActionCustomParaListSwitcher(QObject* owner)
    : TrvAction(owner)
    , m_listLevels(std::make_unique<TRVListLevelCollection>())
{
}

// Defined here because the header only forward-declares TRVListLevelCollection, and unique_ptr
// needs the complete type to delete it.
TrvActionCustomParaListSwitcher::~TrvActionCustomParaListSwitcher() = default;

void TrvActionCustomParaListSwitcher::SetListLevels(const TRVListLevelCollection& levels)
{
    // ListLevels hands out the owned collection itself, so it can come back as the argument;
    // comparing addresses avoids assigning it to itself.
    if (&levels != m_listLevels.get())
        m_listLevels->Assign(levels);
}

bool TrvActionCustomParaListSwitcher::HasCustomLevels() const
{
    TRVListLevelCollection defaults;
    FillDefaultLevels(defaults);
    return !m_listLevels->IsEqualTo(defaults);
}

void TrvActionCustomParaListSwitcher::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    // This call is outside the try block, so an exception from it reaches the caller instead of
    // disabling the action.
    TrvAction::UpdateTarget(target);
    try {
        TCustomZozaRizaEdit* root = ResolveTargetEditor(target);
        // Throwing sends a missing editor or style sheet through the same catch block as a failed
        // read.
        if (!root || !root->GetInnermostEditor()->GetStyle())
            throw qv::Exception("No editor with a style sheet");
        TCustomZozaRizaEdit& editor = *root->GetInnermostEditor();
        const TRVListInfos& listStyles = editor.GetStyle()->ListStyles();
        int first = -1, last = -1;
        bool checked = SelectedParagraphs(editor, first, last);
        int listNo = -1;
        TCustomRVData& data = editor.RVData();
        // The loop stops at the first mismatch. Paragraphs in lists 2, 2 and 5 leave the switch
        // unchecked even if list 5 has the same levels as list 2.
        for (int itemNo = first; checked && itemNo <= last; ++itemNo) {
            if (!data.IsParaStart(itemNo))
                continue;
            const int paraListNo = ParagraphListNo(data, itemNo);
            // True only for the first paragraph: one without a list clears checked and ends the
            // loop, so later passes have a valid listNo to compare with.
            if (listNo < 0)
                checked = HasLevels(listStyles, paraListNo, *m_listLevels);
            else
                checked = paraListNo == listNo;
            listNo = paraListNo;
        }
        SetChecked(checked);
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionCustomParaListSwitcher::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor || !editor->GetStyle())
        return;
    // The choice between removing and applying rests on the state UpdateTarget last set, not on a
    // new look at the selection.
    if (Checked()) {
        editor->RemoveLists();
        return;
    }
    const int listNo = ListStyleToApply(*editor);
    editor->ApplyListStyle(listNo, -1, 1, false);
}

int TrvActionCustomParaListSwitcher::StyleNeeded(TRVStyle& rvStyle)
{
    // The handler receives a temporary copy, so changes it makes there do not reach the switch's
    // own levels.
    TRVListInfo offered;
    offered.Levels.Assign(*m_listLevels);
    return ValidListNo(rvStyle, DoStyleNeeded(this, &rvStyle, &offered));
}

int TrvActionCustomParaListSwitcher::AddListStyle(TRVStyle& rvStyle)
{
    TRVListInfo& added = rvStyle.ListStyles().Add();
    added.SetStandard(false);
    // The bullets switch passes the same name to FindStyleWithLevels, so the two strings belong
    // together.
    added.SetStyleName("2");
    added.OneLevelPreview = true;
    added.Levels.Assign(*m_listLevels);
    // Raised after the name and levels are set, so handlers see the finished list style.
    DoAddStyle(this, &added);
    return added.Index();
}

// ---- the switches ------------------------------------------------------------------------------

TrvActionParaBullets::TrvActionParaBullets(QObject* owner)
    : TrvActionCustomParaListSwitcher(owner)
{
    MessageID = 68;
    // Called here and not in the base constructor, where the function is still pure virtual.
    FillDefaultLevels(ListLevels());
}

void TrvActionParaBullets::FillDefaultLevels(TRVListLevelCollection& levels) const
{
    FillBulletLevels(levels);
}

int TrvActionParaBullets::ListStyleToApply(TCustomZozaRizaEdit& editor)
{
    TRVStyle& rvStyle = *editor.GetStyle();
    int listNo = StyleNeeded(rvStyle);
    if (listNo < 0)
        listNo = rvStyle.ListStyles().FindStyleWithLevels(ListLevels(), "2", false);
    if (listNo < 0)
        listNo = AddListStyle(rvStyle);
    return listNo;
}

TrvActionParaNumbering::TrvActionParaNumbering(QObject* owner)
    : TrvActionCustomParaListSwitcher(owner)
{
    MessageID = 70;
    FillDefaultLevels(ListLevels());
}

void TrvActionParaNumbering::FillDefaultLevels(TRVListLevelCollection& levels) const
{
    FillNumberingLevels(levels);
}

int TrvActionParaNumbering::ListStyleToApply(TCustomZozaRizaEdit& root)
{
    TRVStyle& rvStyle = *root.GetStyle();
    const TRVListInfos& listStyles = rvStyle.ListStyles();
    // The paragraph before the selection and the one after it are looked at too, so that the
    // selection joins a numbered list it touches.
    TCustomZozaRizaEdit& editor = *root.GetInnermostEditor();
    TCustomRVData& data = editor.RVData();
    int first = -1, last = -1;
    if (SelectedParagraphs(editor, first, last)) {
        // first starts a paragraph, so the item before it belongs to the previous one. Items 4 to
        // 6 become 3 to 7, and ExpandToParas then takes in both neighbours whole; without it, item
        // 3 might lie mid-paragraph and its marker be missed.
        if (first > 0)
            --first;
        if (last < data.GetItemCount() - 1)
            ++last;
        data.ExpandToParas(first, last, first, last);
        for (int itemNo = first; itemNo <= last; ++itemNo) {
            if (!data.IsParaStart(itemNo))
                continue;
            const int listNo = ParagraphListNo(data, itemNo);
            // The first match wins, so a list just before the selection takes precedence over one
            // inside or after it.
            if (HasLevels(listStyles, listNo, ListLevels()))
                return listNo;
        }
    }
    // A list of these levels that nothing uses starts counting anew.
    const TRVIntegerList inUse = ListStylesInUse(root);
    for (int listNo = 0; listNo < listStyles.Count(); ++listNo)
        if (IsUnused(inUse, listNo) && HasLevels(listStyles, listNo, ListLevels()))
            return listNo;
    // The handler is asked only after both searches fail, whereas the bullets switch asks it
    // first.
    const int listNo = StyleNeeded(rvStyle);
    return listNo >= 0 ? listNo : AddListStyle(rvStyle);
}

// ---- TrvActionParaList -------------------------------------------------------------------------

TrvActionParaList::TrvActionParaList(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 66;
}

// Callers name Switch explicitly, because it cannot be deduced from the QPointer they pass.
template <class Switch>
void TrvActionParaList::UpdateSwitches(Switch* linked, const TRVStyle& rvStyle, int listNo)
{
    if (ValidListNo(rvStyle, listNo) < 0)
        return;
    const TRVListLevelCollection& levels = rvStyle.ListStyles()[listNo].Levels;
    // The linked switch is updated even when SyncOwnerSwitches is off, and it may have a different
    // owner.
    if (linked)
        linked->SetListLevels(levels);
    if (!SyncOwnerSwitches || !parent())
        return;
    // Only direct children of the owner are visited, and the linked switch is skipped because it
    // already has the levels.
    for (QObject* child : parent()->children())
        if (auto* other = qobject_cast<Switch*>(child); other && other != linked)
            other->SetListLevels(levels);
}

void TrvActionParaList::UpdateBulletsSwitches(const TRVStyle& rvStyle, int listNo)
{
    UpdateSwitches<TrvActionParaBullets>(m_bulletsAction, rvStyle, listNo);
}

void TrvActionParaList::UpdateNumberingSwitches(const TRVStyle& rvStyle, int listNo)
{
    UpdateSwitches<TrvActionParaNumbering>(m_numberingAction, rvStyle, listNo);
}

void TrvActionParaList::ApplyChoice(TCustomZozaRizaEdit& editor, const TRVListGalleryChoice& choice)
{
    TRVStyle* rvStyle = editor.GetStyle();
    if (!rvStyle)
        return;
    if (!choice.ListStyle) {
        editor.RemoveLists();
        return;
    }
    const TRVListInfo& chosen = *choice.ListStyle;
    TRVListInfos& listStyles = rvStyle->ListStyles();
    int listNo = ValidListNo(*rvStyle, choice.ListNo);
    // The handler gets a copy to look at: the gallery's list style stays as it is.
    auto styleNeeded = [&] {
        TRVListInfo offered;
        offered.Assign(chosen);
        return ValidListNo(*rvStyle, DoStyleNeeded(this, rvStyle, &offered));
    };
    // Appends a copy of the chosen list style and announces it.
    auto addCopy = [&] {
        TRVListInfo& added = listStyles.Add();
        added.Assign(chosen);
        added.SetStandard(false);
        DoAddStyle(this, &added);
        return added.Index();
    };
    if (chosen.HasNumbering()) {
        // Only an unused list style is reused, since sharing one already in use would tie these
        // paragraphs to another list's numbering.
        if (listNo < 0) {
            const TRVIntegerList inUse = ListStylesInUse(editor);
            for (int i = 0; i < listStyles.Count() && listNo < 0; ++i)
                if (IsUnused(inUse, i) && listStyles[i].IsEqualTo(chosen, false, true))
                    listNo = i;
        }
        if (listNo < 0)
            listNo = styleNeeded();
        if (listNo < 0)
            listNo = addCopy();
        editor.ApplyListStyle(listNo, -1, choice.StartFrom, choice.UseStartFrom);
        // Tests the list style actually applied, which a handler may have supplied, not the chosen
        // one. A list mixing numbered and bulleted levels is applied but passed to neither kind of
        // switch.
        if (listStyles[listNo].AllNumbered())
            UpdateNumberingSwitches(*rvStyle, listNo);
        return;
    }
    if (listNo < 0)
        listNo = styleNeeded();
    if (listNo < 0) {
        // FindSuchStyle may append a list style, and a grown count is how that is noticed: 5 to 6
        // raises the event, while 5 to 5 means an existing one was found.
        const int count = listStyles.Count();
        listNo = listStyles.FindSuchStyle(chosen, true);
        if (listStyles.Count() > count)
            DoAddStyle(this, &listStyles[listNo]);
    }
    editor.ApplyListStyle(listNo, -1, 1, false);
    UpdateBulletsSwitches(*rvStyle, listNo);
}

void TrvActionParaList::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor || !editor->GetStyle())
        return;
    TfrmRVListGallery gallery(QApplication::activeWindow());
    gallery.Init(*editor);
    if (gallery.ShowModal() != qv::mrOk)
        return;
    // The choice refers to its list style by pointer, so the gallery stays alive until ApplyChoice
    // returns.
    ApplyChoice(*editor, gallery.GetChoice());
}
