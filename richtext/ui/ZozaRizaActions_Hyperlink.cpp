// The hyperlink action.
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"

#include "platform/InputState.h"
#include "platform/QtConvert.h"
#include "platform/Shell.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/HypRVFrm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

namespace {

// Falls back to the editor itself when no cell editor is open, so callers can work on the result
// without a null check.
TCustomZozaRizaEdit& Innermost(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit* inner = editor.GetInnermostEditor();
    return inner ? *inner : editor;
}

// The tag of a link to the target: none for an empty target, which makes no link.
TRVTag LinkTag(const std::string& target) { return target.empty() ? TRVTag{} : TRVTag::FromText(target); }

// Items that are not text have negative style numbers, which must be ruled out before the number
// is used as an index into the text styles.
bool IsLinkText(TCustomRVData& data, int itemNo)
{
    const int styleNo = data.GetItemStyle(itemNo);
    return styleNo >= 0 && data.GetRVStyle() && data.GetRVStyle()->TextStyles()[styleNo].Jump;
}

// Unicode items hold raw UTF-16 bytes; the others are decoded with the code page of the style they
// actually use, so both kinds come out in the same form.
std::u16string ItemTextW(TCustomRVData& data, int itemNo)
{
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    if (item->IsUnicode())
        return RawUnicodeToWideString(data.GetItemTextRaw(itemNo));
    return qv::CodePageToUtf16(data.GetItemTextRaw(itemNo), data.GetStyleCodePage(data.GetActualStyle(*item)));
}

// A checkpoint named name, depth first through tables: the document holding it, its item, and
// the cells to open on the way (table, row, column from the outside in).
struct CellStep {
    TRVTableItemInfo* Table;
    int Row, Col;
};
// The path works as a stack: a cell is pushed before its contents are searched and popped when
// nothing is found there. On success it stays filled. A checkpoint in cell (1, 2) of a table that
// sits in cell (0, 0) of another gives the outer table with 0, 0 and then the inner one with 1, 2.
bool FindCheckpoint(TCustomRVData& data, const std::string& name, std::vector<CellStep>& path,
    TCustomRVData*& found, int& itemNo, int depth)
{
    // Contents nested beyond the limit count as not found, so the caller shows its message instead
    // of getting an exception.
    if (depth > RVMaxNestingDepth)
        return false;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        // The item's own checkpoint is tested before the cells inside it, so of several with the
        // same name the first in document order wins.
        if (TRVCPInfo* checkpoint = data.GetItemCheckpoint(i); checkpoint && checkpoint->Name == name) {
            found = &data;
            itemNo = i;
            return true;
        }
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c) {
                    // A grid position may have no cell of its own.
                    TRVTableCellData* cell = table->GetCell(r, c);
                    if (!cell)
                        continue;
                    path.push_back({table, r, c});
                    if (FindCheckpoint(*cell->GetRVData(), name, path, found, itemNo, depth + 1))
                        return true;
                    path.pop_back();
                }
        }
    }
    return false;
}

// Message 354 about a target (the tag's 8-bit form), shown as the user reads it; the target is an
// argument, never part of the format.
QString CannotNavigateText(const std::string& target)
{
    return MessageTextQ(354).replace("%s", qv::ToQString(LinkTargetToText(target)));
}

// The caption of the box about a target that cannot be opened: message 226.
std::string CannotNavigateCaption() { return qv::QStringToUtf8(MessageTextQ(226)); }

void ShowCannotNavigate(const std::string& target)
{
    qv::MessageBox(qv::QStringToUtf8(CannotNavigateText(target)), CannotNavigateCaption(), qv::MsgDlgType::Warning,
        qv::mbOK);
}

}

TrvActionInsertHyperlink::TrvActionInsertHyperlink(QObject* owner)
    : TrvActionTextStyles(owner)
{
    MessageID = 62;
}

std::string TrvActionInsertHyperlink::CleanHyperlinkTarget(const std::string& text) const
{
    // The leading :: picks the free function of the same name; without it the method would be
    // looked up instead.
    return ::CleanHyperlinkTarget(text, SpaceFiller);
}

void TrvActionInsertHyperlink::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    // ResolveTargetEditor throws for a widget that is not an editor. Here that just means a
    // disabled action, and the exception must not leave an enabling update.
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        if (!editor) {
            SetEnabled(false);
            return;
        }
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        bool enabled = (inner.Options & rvoTagsArePChars) && !inner.RVData().PartialSelectedItem;
        int startNo = -1, endNo = -1;
        GetSelectedItemRange(inner, startNo, endNo);
        // When the range stays at -1 to -1 the loop body does not run, so the action remains
        // enabled for inserting new link text.
        for (int i = std::max(startNo, 0); enabled && i <= endNo; ++i)
            enabled = inner.RVData().GetItemStyle(i) != rvsTable;
        SetEnabled(enabled);
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

// Touches only the properties in ValidProperties; the rest of the copy keeps the values of its
// source style. By default the set has underline but neither bold nor italic, so bold text becomes
// a bold link and is still bold when the link is removed.
void TrvActionInsertHyperlink::ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo,
    int userData)
{
    // Sets or clears a single font style bit and leaves the other bits alone.
    auto setStyle = [&style](qv::TFontStyles element, bool on) {
        if (on)
            style.Style |= element;
        else
            style.Style &= qv::TFontStyles(~element);
    };
    const TRVHyperlinkProperties valid = ValidProperties;
    if (userData == 1) {
        if (valid & rvhlJump)
            style.Jump = true;
        if (valid & rvhlColor)
            style.Color = Color;
        if (valid & rvhlHoverColor)
            style.HoverColor = HoverColor;
        if (valid & rvhlBackColor)
            style.BackColor = BackColor;
        if (valid & rvhlHoverBackColor)
            style.HoverBackColor = HoverBackColor;
        if (valid & rvhlCursor)
            style.JumpCursor = Cursor;
        if (valid & rvhlBold)
            setStyle(qv::fsBold, Style & qv::fsBold);
        if (valid & rvhlItalic)
            setStyle(qv::fsItalic, Style & qv::fsItalic);
        if (valid & rvhlUnderline)
            setStyle(qv::fsUnderline, Style & qv::fsUnderline);
        if (valid & rvhlStrikeout)
            setStyle(qv::fsStrikeOut, Style & qv::fsStrikeOut);
        const TFontInfo& source = editor.GetStyle()->TextStyles()[styleNo];
        // NextStyleNo remembers the way back to plain text. A link made from plain style 3 stores
        // 3; a link made from that link style copies the 3 instead of pointing at another link
        // style. GetPlainStyleIndex reads it.
        style.NextStyleNo = source.Jump ? source.NextStyleNo : styleNo;
        return;
    }
    if (userData != 0)
        return;
    TFontInfo fallback;
    // StyleFor and ApplyHyperlink set the reference beforehand. Called without them, the method
    // uses text style 0 of the editor, or a default style when the editor has no styles.
    const TFontInfo& plain = m_plainReference ? *m_plainReference
                                              : (editor.GetStyle() ? editor.GetStyle()->TextStyles()[0] : fallback);
    // Takes back just what the link branch can set, so the two branches must cover the same
    // properties.
    if (valid & rvhlJump)
        style.Jump = false;
    if (valid & rvhlColor)
        style.Color = plain.Color;
    if (valid & rvhlHoverColor)
        style.HoverColor = plain.HoverColor;
    if (valid & rvhlBackColor)
        style.BackColor = plain.BackColor;
    if (valid & rvhlHoverBackColor)
        style.HoverBackColor = plain.HoverBackColor;
    if (valid & rvhlCursor)
        style.JumpCursor = plain.JumpCursor;
    if (valid & rvhlBold)
        setStyle(qv::fsBold, plain.Style & qv::fsBold);
    if (valid & rvhlItalic)
        setStyle(qv::fsItalic, plain.Style & qv::fsItalic);
    if (valid & rvhlUnderline)
        setStyle(qv::fsUnderline, plain.Style & qv::fsUnderline);
    if (valid & rvhlStrikeout)
        setStyle(qv::fsStrikeOut, plain.Style & qv::fsStrikeOut);
    // A plain style has no follower; GetPlainStyleIndex takes -1 as none and derives a style.
    style.NextStyleNo = -1;
}

// Works on a copy, so the style that existing text uses does not change. The result is the index
// of a style equal to the copy, found or added.
int TrvActionInsertHyperlink::StyleFor(TCustomZozaRizaEdit& editor, int styleNo, int userData)
{
    TRVStyle& rvStyle = *editor.GetStyle();
    if (styleNo < 0)
        styleNo = editor.GetCurTextStyleNo();
    TFontInfo copy;
    copy.Assign(rvStyle.TextStyles()[styleNo]);
    m_plainReference = &rvStyle.TextStyles()[0];
    ModifyTextStyle(editor, copy, styleNo, userData);
    // The reference is needed only while ModifyTextStyle runs and is dropped before the call that
    // may add a style.
    m_plainReference = nullptr;
    return RVAStyleForTextCopy(this, rvStyle, copy, styleNo);
}

int TrvActionInsertHyperlink::GetHyperlinkStyleIndex(TCustomZozaRizaEdit& editor, int styleNo)
{
    return StyleFor(editor, styleNo, 1);
}

int TrvActionInsertHyperlink::GetPlainStyleIndex(TCustomZozaRizaEdit& editor, int styleNo)
{
    if (styleNo < 0)
        styleNo = editor.GetCurTextStyleNo();
    const int next = editor.GetStyle()->TextStyles()[styleNo].NextStyleNo;
    // The remembered number is used only while it still lies within the collection; otherwise a
    // plain style is derived. A link style with NextStyleNo 3 gives 3 as long as there are at
    // least four styles.
    if (next >= 0 && next < editor.GetStyle()->TextStyles().Count())
        return next;
    return StyleFor(editor, styleNo, 0);
}

// Works in two stages. Without a selection it first selects the link or linkable item at the
// caret, so the caller finds the selection changed. Then it reads the target that the selected
// items share. The result tells whether anything is selected now, which is also the choice between
// changing a link and inserting a new one.
bool TrvActionInsertHyperlink::FindTarget(TCustomZozaRizaEdit& editor, std::string& target)
{
    TCustomZozaRizaEdit& inner = Innermost(editor);
    TRVEditRVData& data = inner.EditData();
    if (!inner.SelectionExists()) {
        const int a = inner.GetCurItemNo();
        const int offset = inner.GetOffsetInCurItem();
        // Selects the whole item when it is link text; out of range numbers are refused, so
        // neighbours can be tried freely.
        auto selectLink = [&](int i) {
            if (i < 0 || i >= data.GetItemCount() || !IsLinkText(data, i))
                return false;
            data.SetSelectionBounds(i, data.GetOffsBeforeItem(i), i, data.GetOffsAfterItem(i));
            inner.Invalidate();
            return true;
        };
        // The item at the caret comes first. With the caret at its start the previous item is
        // tried, with the caret at its end the next one. The IsFromNewLine tests keep a link on
        // another line from being picked up.
        bool selected = a >= 0 && selectLink(a);
        if (!selected && a > 0 && !data.IsFromNewLine(a) && offset <= data.GetOffsBeforeItem(a))
            selected = selectLink(a - 1);
        if (!selected && a >= 0 && a + 1 < data.GetItemCount() && !data.IsFromNewLine(a + 1)
            && offset >= data.GetOffsAfterItem(a))
            selected = selectLink(a + 1);
        if (!selected && a >= 0) {
            const int styleNo = data.GetItemStyle(a);
            bool linkable = SetToPictures && (styleNo == rvsPicture || styleNo == rvsHotPicture);
            // For an item that is not text and not a linkable picture, the handler decides: a
            // target that is not empty makes the item count as a link.
            if (!linkable && styleNo < 0 && OnGetHyperlinkTargetFromItem) {
                std::string itemTarget;
                OnGetHyperlinkTargetFromItem(*this, inner, data, a, itemTarget);
                linkable = !itemTarget.empty();
            }
            if (linkable) {
                data.SetSelectionBounds(a, data.GetOffsBeforeItem(a), a, data.GetOffsAfterItem(a));
                inner.Invalidate();
            }
        }
    }
    target.clear();
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    const bool selection = startNo >= 0 && !(startNo == endNo && startOffs == endOffs);
    if (!selection)
        return false;
    bool first = true;
    for (int i = startNo; i <= endNo; ++i) {
        const int styleNo = data.GetItemStyle(i);
        // An unset candidate means the item takes no part in the comparison; an empty one means it
        // could carry a link but has none. Tags "#top" and "#top" give "#top", while "#top"
        // followed by plain text gives an empty target.
        std::optional<std::string> candidate;
        if (styleNo >= 0 || (SetToPictures && (styleNo == rvsPicture || styleNo == rvsHotPicture))) {
            candidate = data.GetItemTag(i).Text.value_or(std::string());
        } else if (OnGetHyperlinkTargetFromItem) {
            std::string itemTarget;
            OnGetHyperlinkTargetFromItem(*this, inner, data, i, itemTarget);
            if (!itemTarget.empty())
                candidate = itemTarget;
        }
        if (!candidate)
            continue;
        if (first) {
            target = *candidate;
            first = false;
        } else if (*candidate != target) {
            // Targets differ, so the user starts with an empty field rather than with one of them.
            target.clear();
            break;
        }
    }
    return true;
}

// Text and target go in as shown to the user and come back as edited. False means cancelled, and
// the caller then must not change the document.
bool TrvActionInsertHyperlink::AskUser(bool insertNew, std::u16string& text, std::u16string& target)
{
    // The handler replaces the dialog completely, so the colours of the action are not asked for
    // on this path.
    if (OnHyperlinkForm) {
        bool proceed = true;
        OnHyperlinkForm(*this, insertNew, text, target, proceed);
        return proceed;
    }
    TfrmRVHyp dialog(QApplication::activeWindow());
    dialog.LinkColor = Color;
    dialog.LinkBackColor = BackColor;
    dialog.HoverColor = HoverColor;
    dialog.HoverBackColor = HoverBackColor;
    // For an existing selection the text is for display only: the field is disabled and given the
    // button colour. Message 353 stands in when there is no text to show.
    if (!insertNew) {
        dialog.txtText->setEnabled(false);
        dialog.txtText->setText(text.empty() ? MessageTextQ(353) : qv::ToQString(text));
        QPalette palette = dialog.txtText->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        dialog.txtText->setPalette(palette);
        dialog.txtTarget->setText(qv::ToQString(target));
    }
    if (dialog.ShowModal() != qv::mrOk)
        return false;
    // The colours are written back to the action before a style is derived, because
    // ModifyTextStyle reads them from there. They also hold for later links.
    Color = dialog.LinkColor;
    BackColor = dialog.LinkBackColor;
    HoverColor = dialog.HoverColor;
    HoverBackColor = dialog.HoverBackColor;
    // For a selection this can be message 353 rather than document text, so the caller may use it
    // only when inserting a new link.
    text = qv::FromQString(dialog.txtText->text());
    target = qv::FromQString(dialog.txtTarget->text());
    return true;
}

void TrvActionInsertHyperlink::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor || !editor->GetStyle())
        return;
    std::string linkTarget;
    // Has to run before the selected text is read, since it may select the link at the caret.
    const bool selection = FindTarget(*editor, linkTarget);
    TCustomZozaRizaEdit& inner = Innermost(*editor);
    // The selected text as the user reads it; a text of several lines is not shown.
    std::u16string text = RawUnicodeToWideString(inner.RVData().GetSelectionText(true));
    if (text.find_first_of(u"\r\n") != std::u16string::npos)
        text.clear();
    std::u16string shownTarget = LinkTargetToText(linkTarget);
    if (!AskUser(!selection, text, shownTarget))
        return;
    // The shown form is turned back into the stored form and then cleaned. If nothing remains, a
    // selection loses its link and new text goes in without a tag.
    const std::string cleanTarget = CleanHyperlinkTarget(LinkTargetFromText(shownTarget));
    const TRVTag tag = LinkTag(cleanTarget);
    const int previous = inner.GetCurTextStyleNo();
    // Puts the current text style back on each way out of the function, exceptions included.
    // Otherwise typing after the new link would go on in the link style.
    struct Restore {
        TCustomZozaRizaEdit& editor;
        int styleNo;
        ~Restore() { editor.SetCurTextStyleNo(styleNo); }
    } restore{inner, previous};
    if (selection) {
        ApplyHyperlink(*editor, cleanTarget);
        return;
    }
    // The link text keeps every character: in the link style when its code page has them all,
    // else in that style's Unicode copy.
    const TRVAStyledText styled = RVAStyleForText(this, inner, GetHyperlinkStyleIndex(inner, -1), text);
    inner.SetCurTextStyleNo(styled.StyleNo);
    if (styled.Unicode)
        inner.InsertTextWithTagW(text, tag);
    else
        inner.InsertTextWithTag(styled.Ansi, tag);
}

// First converts the text styles of the selection, then sets the target on each item. Both belong
// to one undo group, so undoing takes back style and target together. An empty target removes the
// link.
void TrvActionInsertHyperlink::ApplyHyperlink(TCustomZozaRizaEdit& editor, const std::string& target)
{
    TCustomZozaRizaEdit& inner = Innermost(editor);
    inner.BeginUndoGroup(rvukTag);
    inner.SetUndoGroupMode(true);
    // Closes the undo group even when a step below throws.
    struct EndGroup {
        TCustomZozaRizaEdit& editor;
        ~EndGroup() { editor.SetUndoGroupMode(false); }
    } endGroup{inner};
    TRVStyle& rvStyle = *inner.GetStyle();
    m_plainReference = &rvStyle.TextStyles()[0];
    struct ClearReference {
        TFontInfo*& reference;
        ~ClearReference() { reference = nullptr; }
    } clearReference{m_plainReference};
    // The numbers are the user values ModifyTextStyle tells apart: 1 builds a link style, 0 a
    // plain one.
    ApplyTextStyleConversion(inner, target.empty() ? 0 : 1);
    int startNo = -1, endNo = -1;
    // Asked for after the conversion, because restyling part of an item can split it, and item
    // numbers taken earlier would then be out of date.
    GetSelectedItemRange(inner, startNo, endNo);
    TRVEditRVData& data = inner.EditData();
    // The item count is read again on each pass, as the handler below receives the document and
    // may change it.
    for (int i = std::max(startNo, 0); i <= endNo && i < data.GetItemCount(); ++i) {
        int styleNo = data.GetItemStyle(i);
        if (SetToPictures && (ValidProperties & rvhlJump)) {
            if (styleNo == rvsPicture && !target.empty())
                inner.ConvertToHotPicture(i);
            else if (styleNo == rvsHotPicture && target.empty())
                inner.ConvertToPicture(i);
            // The conversion changes the item's style number, for example from rvsPicture to
            // rvsHotPicture, so the tests below need the new one.
            styleNo = data.GetItemStyle(i);
        }
        // Text and pictures store the target as their tag. Other items have no such place here and
        // are left to the handler, which also gets an empty target when a link is removed.
        if (styleNo >= 0 || (SetToPictures && (styleNo == rvsPicture || styleNo == rvsHotPicture)))
            inner.SetItemTagUndoable(i, LinkTag(target));
        else if (OnApplyHyperlinkToItem)
            OnApplyHyperlinkToItem(*this, inner, data, i, target);
    }
}

void TrvActionInsertHyperlink::EndHyperlinkStyle(TCustomZozaRizaEdit& editor)
{
    if (!editor.GetStyle())
        return;
    TCustomZozaRizaEdit& inner = Innermost(editor);
    const int current = inner.GetCurTextStyleNo();
    // Acts only when the current style is a link style and the same as that of the item at the
    // caret. If the user has just chosen another style for typing, that choice stands.
    if (current != inner.GetCurItemStyle() || !inner.GetStyle()->TextStyles()[current].Jump || inner.SelectionExists())
        return;
    const int itemNo = inner.GetCurItemNo();
    // Inside a link typing has to extend it, so the switch happens only with the caret after the
    // item's last character.
    if (itemNo >= 0 && inner.GetOffsetInCurItem() >= inner.RVData().GetOffsAfterItem(itemNo))
        inner.SetCurTextStyleNo(GetPlainStyleIndex(inner, current));
}

// Selects the word, gives it the link style and the tag, then drops the selection and goes back to
// the earlier typing style. When it returns false the document, selection and current style are as
// they were.
bool TrvActionInsertHyperlink::AutoLinkWordBeforeCaret(TCustomZozaRizaEdit& editor)
{
    if (!(editor.Options & rvoTagsArePChars) || !editor.GetStyle())
        return false;
    TCustomZozaRizaEdit& inner = Innermost(editor);
    TRVEditRVData& data = inner.EditData();
    if (inner.SelectionExists())
        return false;
    const int itemNo = inner.GetCurItemNo();
    // Only plain text qualifies; a word that already belongs to a link keeps its target.
    if (itemNo < 0 || data.GetItemStyle(itemNo) < 0 || IsLinkText(data, itemNo))
        return false;
    int s = 0, c = 0;
    bool droppedTrailing = false;
    std::string word;
    if (!FindAutoLinkWord(ItemTextW(data, itemNo), inner.GetOffsetInCurItem(), s, c, droppedTrailing, word))
        return false;
    // Kept before the selection moves, because selecting and restyling can change the current
    // style.
    const int previous = inner.GetCurTextStyleNo();
    data.SetSelectionBounds(itemNo, s, itemNo, c);
    inner.ApplyTextStyle(GetHyperlinkStyleIndex(inner, -1));
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    // Restyling a word splits its item, and the selection start may then be reported at the end of
    // the piece before the word. With "see " as item 0 and the word as item 1, a start at the end
    // of item 0 is moved on to item 1. Otherwise the tag would go to the text in front.
    if (startNo >= 0 && startOffs >= data.GetOffsAfterItem(startNo) && startNo + 1 < data.GetItemCount())
        ++startNo;
    if (startNo >= 0)
        inner.SetItemTagUndoable(startNo, TRVTag::FromText(CleanHyperlinkTarget(word)));
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    // An empty selection at the old end leaves the caret behind the word.
    data.SetSelectionBounds(endNo, endOffs, endNo, endOffs);
    if (droppedTrailing)
        inner.KeyDown(qv::VK_RIGHT, 0);
    // Typing goes on in the style used before the word became a link.
    inner.SetCurTextStyleNo(previous);
    return true;
}

void TrvActionInsertHyperlink::OpenHyperlinkTarget(TCustomZozaRizaEdit& editor, int jumpNo)
{
    TCustomRVFormattedData* jumpData = nullptr;
    int jumpItem = -1;
    // A jump can lie in a table cell, so the lookup gives the document that holds the item along
    // with the item number, and the tag must be read from that document.
    if (!editor.RVData().GetJumpLocation(jumpNo, jumpData, jumpItem) || !jumpData)
        return;
    OpenTarget(editor, jumpData->GetItemTag(jumpItem).Text.value_or(std::string()));
}

void TrvActionInsertHyperlink::OpenTarget(TCustomZozaRizaEdit& editor, const std::string& tag)
{
    if (tag.empty())
        return;
    // A leading # means a place in this document: "#top" looks for the checkpoint "top". Any other
    // target takes the outside route.
    if (tag[0] != '#') {
        // Only web and mail addresses reach the system, as the user reads them; the entry shows
        // message 354 otherwise.
        qv::OpenLinkTarget(qv::Utf16ToUtf8(LinkTargetToText(tag)), qv::QStringToUtf8(CannotNavigateText(tag)),
            CannotNavigateCaption());
        return;
    }
    const std::string name = tag.substr(1);
    std::vector<CellStep> path;
    TCustomRVData* found = nullptr;
    int itemNo = -1;
    if (!FindCheckpoint(editor.RVData(), name, path, found, itemNo, 0)) {
        ShowCannotNavigate(tag);
        return;
    }
    // Opened from the outside in, the order in which the path was filled: an inner table can be
    // edited only once the cell around it is open.
    for (const CellStep& step : path)
        step.Table->EditCell(step.Row, step.Col);
    // Asked for after the cells are open, so that it gives the document now shown in the cell's
    // editor and the caret moves where the user sees it.
    TCustomRVData* shown = found->GetRVData();
    if (auto* edited = dynamic_cast<TRVEditRVData*>(shown)) {
        edited->SetCaretToItem(itemNo, edited->GetOffsBeforeItem(itemNo));
    } else if (auto* formatted = dynamic_cast<TCustomRVFormattedData*>(shown)) {
        const int offset = formatted->GetOffsBeforeItem(itemNo);
        // A document without a caret gets an empty selection at the same place.
        formatted->SetSelectionBounds(itemNo, offset, itemNo, offset);
    }
    editor.Invalidate();
}
