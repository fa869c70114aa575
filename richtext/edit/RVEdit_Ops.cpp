// The public edit operations of the editor: insertions at the caret, styles and style templates,
// lists, page breaks, changes of items in place and the questions about the caret. Each applies
// the edit protocol and calls one operation of the document; most go to the open cell editor
// instead when there is one.
#include "richtext/edit/RVEdit.h"

#include "platform/Exception.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEditScopes.h"

#include <algorithm>

namespace {

// The insertion frame of BeginEditing: EndEditing closes it; an exception leaving the
// insertion leaves the undo group mode the frame entered.
class InsertionFrame {
public:
    // Constructing the frame opens nothing. Until Begin succeeds the destructor has nothing to
    // undo, so a frame whose Begin was refused can simply go out of scope.
    explicit InsertionFrame(TCustomZozaRizaEdit& editor)
        : m_editor(editor)
    {
    }
    ~InsertionFrame()
    {
        // Still true only when the scope is left between a successful Begin and End. EndEditing is
        // not run on that path; only the group mode is left, so that later edits do not join this
        // action.
        if (m_open)
            m_editor.SetUndoGroupMode(false);
    }
    // A copy would leave the same group mode a second time, so the frame stays with one scope.
    InsertionFrame(const InsertionFrame&) = delete;
    InsertionFrame& operator=(const InsertionFrame&) = delete;
    // Assigns and returns in one step: a refused BeginEditing keeps m_open false, and the caller
    // must then insert nothing.
    bool Begin() { return m_open = m_editor.BeginEditing(); }
    void End()
    {
        // Cleared before EndEditing runs: if that call raises, the destructor must not leave the
        // group mode once more.
        m_open = false;
        m_editor.EndEditing();
    }

private:
    TCustomZozaRizaEdit& m_editor;
    bool m_open = false;
};

// A text file at the caret, replacing the selection; see InsertTextFromFile.
bool InsertTextFile(TCustomZozaRizaEdit& editor, const std::string& fileName, bool unicode)
{
    // The file is read and checked before anything changes: one that cannot be read, or UTF-16
    // text of an odd length, leaves the document, the selection and the undo list as they were.
    std::string bytes;
    if (!TRVEditRVData::ReadTextFile(fileName, unicode, bytes))
        return false;
    TRVEditRVData& data = editor.EditData();
    // Declared before the frame and so destroyed after it: the flag still stands while the frame
    // closes, normally or on an exception.
    TRVStateFlagScope inserting(data, rvstTextInsertion);
    InsertionFrame frame(editor);
    // A refused edit answers true. False is kept for a file that could not be read or a text that
    // was not inserted, so true does not prove that the document changed.
    if (!frame.Begin())
        return true;
    // The switch comes after Begin and before the insertion, so that the text goes in with the
    // style chosen for it. It also has to read the bytes here, because the insertion below moves
    // them away.
    if (unicode)
        editor.SwitchToUnicodeStyleFor(RawUnicodeToWideString(bytes));
    // An insertion that fails halfway still ends as one undoable, notified change.
    const bool inserted = data.InsertReadTextFile(std::move(bytes), unicode);
    frame.End();
    return inserted;
}

// The editor's conversion handler for the length of one style operation.
class ConversionGuard {
public:
    // The previous handler is moved into m_saved before the new one is installed, so nested guards
    // unwind in reverse order. Whatever the handler captures by reference has to outlive the
    // guard.
    ConversionGuard(TCustomZozaRizaEdit& editor, TRVStyleConversionProc handler)
        : m_editor(editor)
        , m_saved(std::move(editor.ConversionHandler))
    {
        m_editor.ConversionHandler = std::move(handler);
    }
    // Runs on an exception as well, so a failed style operation does not leave its temporary
    // handler in the editor.
    ~ConversionGuard() { m_editor.ConversionHandler = std::move(m_saved); }
    ConversionGuard(const ConversionGuard&) = delete;
    ConversionGuard& operator=(const ConversionGuard&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
    TRVStyleConversionProc m_saved;
};

// The insertion frame around one item, made once the selection is gone; text is the item's
// stored text (its name for a non-text item).
template <class Make>
bool InsertOneItem(TCustomZozaRizaEdit& editor, Make make)
{
    // Begin comes before make, so the item is built from the current styles as they stand after
    // the frame has opened. When Begin refuses, make is not called at all and no item is built.
    InsertionFrame frame(editor);
    if (!frame.Begin())
        return false;
    std::string text;
    // make fills text as a side effect, so it has to run before text is moved into the insertion.
    // Breaks and tabs leave it empty.
    std::unique_ptr<TCustomRVItemInfo> item = make(text);
    std::string outText;
    const bool result = editor.EditData().InsertItemAtCaret(std::move(item), std::move(text), false, outText);
    // Reached also when the insertion answered false: the frame that Begin opened has to be closed
    // in either case.
    frame.End();
    return result;
}

// The index of a style equal to `style` (in every property and in its template), or of a copy
// of it appended with Standard off.
template <class Infos, class Info>
int FindOrAddStyle(Infos& styles, const Info& style)
{
    // The first match wins, so applying the same template again finds the style added the first
    // time and the collection does not grow with each use.
    for (int i = 0; i < styles.Count(); ++i)
        if (styles[i].IsEqualExcept(style, 0) && styles[i].StyleTemplateId() == style.StyleTemplateId())
            return i;
    // The collection grows here, so style must not refer to one of its own elements. Both callers
    // pass a local copy.
    Info& added = styles.Add();
    added.Assign(style);
    // Set after Assign, so that the added style ends with Standard off whatever the assignment
    // brought over.
    added.SetStandard(false);
    // The appended style is the last one: with five styles before the call the new one gets index
    // 5.
    return styles.Count() - 1;
}

// The paragraph style that a paragraph of style paraNo gets from a template (negative: none).
int ParaStyleByTemplate(TRVStyle& style, int paraNo, int templateIndex)
{
    TParaInfos& paras = style.ParaStyles();
    TRVStyleTemplateCollection& templates = style.StyleTemplates();
    // An unknown style, a protected one or a template index past the end gives the paragraph its
    // own number back, which the conversion takes as no change. A negative template index passes
    // on purpose and means the default below.
    if (paraNo < 0 || paraNo >= paras.Count() || (paras[paraNo].Options & rvpaoStyleProtect)
        || templateIndex >= templates.Count())
        return paraNo;
    // The template is applied to a copy, because other paragraphs may use the same style number.
    // For style 3 and template 1, a copy of style 3 gets template 1; if the result equals style 6,
    // 6 is returned, otherwise the copy is appended and its new index is returned.
    TParaInfo converted;
    converted.Assign(paras[paraNo]);
    if (templateIndex >= 0)
        templates[templateIndex].ApplyToParaStyle(converted, true);
    else
        templates.ApplyDefaultToParaStyle(converted);
    return FindOrAddStyle(paras, converted);
}

// The text style that text of style styleNo in a paragraph of style paraNo gets from a template
// (negative: the paragraph's template).
int TextStyleByTemplate(TRVStyle& style, int styleNo, int paraNo, int templateIndex)
{
    TFontInfos& fonts = style.TextStyles();
    TRVStyleTemplateCollection& templates = style.StyleTemplates();
    // The same refusals as for paragraphs: an unknown or protected text style, or a template index
    // past the end, keeps its number.
    if (styleNo < 0 || styleNo >= fonts.Count() || (fonts[styleNo].Protection & rvprStyleProtect)
        || templateIndex >= templates.Count())
        return styleNo;
    // An unknown paragraph style gives a null pointer instead of a refusal: the text is still
    // converted, only without a paragraph to take into account.
    const TParaInfo* para = paraNo >= 0 && paraNo < style.ParaStyles().Count() ? &style.ParaStyles()[paraNo] : nullptr;
    TFontInfo converted;
    converted.Assign(fonts[styleNo]);
    int applied = templateIndex;
    // A paragraph names its template by id, while the collection is indexed by position. With
    // templateIndex -1 and a paragraph whose template id 7 stands at position 2, applied becomes
    // 2. An id that is not found leaves it negative, and the default is applied.
    if (applied < 0 && para && para->StyleTemplateId() > 0)
        applied = templates.FindById(para->StyleTemplateId());
    if (applied >= 0)
        templates[applied].ApplyToTextStyle(converted, para, true);
    else
        templates.ApplyDefaultToTextStyle(converted, para);
    return FindOrAddStyle(fonts, converted);
}

// The item a Current… operation of the editor works on: the caret's item (the document gets an
// item when empty); before the document is formatted, its first item, where formatting puts the
// caret; -1 for a document without items (no style sheet).
int CaretItem(TCustomZozaRizaEdit& editor)
{
    TRVEditRVData& data = editor.EditData();
    // Has to come before the caret is asked for, since an empty document has no item to be on. It
    // also means that asking for the caret's item can add one to the document.
    data.EnsureItemExists();
    const int itemNo = data.GetCaretItemNo();
    // The condition groups as (itemNo >= 0 || count == 0). A caret at -1 in a document of three
    // items gives 0, while a document still without items gives -1, which callers have to expect.
    return itemNo >= 0 || data.GetItemCount() == 0 ? itemNo : 0;
}

} // namespace


void TCustomZozaRizaEdit::DeleteSelection()
{
    // The inner editor repeats the same test, so with nested tables the call goes down to the
    // deepest open cell.
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->DeleteSelection();
        return;
    }
    TRVEditRVData& data = EditData();
    // Tested before the change is asked for, so that deleting nothing does not bother the
    // application or touch the undo list.
    if (!data.SelectionExists(false, true))
        return;
    // The check lives to the end of the if statement, so it covers both the deletion and the
    // repaint request.
    if (TRVChangeCheck change(*this); change) {
        data.DeleteSelection();
        Invalidate();
    }
}

void TCustomZozaRizaEdit::CutDefault()
{
    // The change is asked for before copying, so a refused cut leaves the clipboard as it was, and
    // a failed copy keeps the selection. There is no redirection for the cut itself here:
    // DeleteSelection goes to the open cell editor on its own, inside this check.
    if (TRVChangeCheck change(*this); change && CopyDefault())
        DeleteSelection();
}

// --- insertions ------------------------------------------------------------------------------------

bool TCustomZozaRizaEdit::InsertItem(const std::string& name, std::unique_ptr<TCustomRVItemInfo> item)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertItem(name, std::move(item));
    // The item is captured by reference and moved out. That is sound because InsertOneItem calls
    // make at most once; after a refused edit the item is destroyed with the parameter.
    return InsertOneItem(*this, [&](std::string& text) {
        text = name;
        return std::move(item);
    });
}

bool TCustomZozaRizaEdit::InsertBreak(int width, TRVBreakStyle style, qv::TColor color)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertBreak(width, style, color);
    return InsertOneItem(*this, [&](std::string&) -> std::unique_ptr<TCustomRVItemInfo> {
        return std::make_unique<TRVBreakItemInfo>(&EditData(), width, style, color);
    });
}

bool TCustomZozaRizaEdit::InsertPicture(const std::string& name, std::unique_ptr<TRVGraphic> graphic,
    TRVVAlign vAlign)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertPicture(name, std::move(graphic), vAlign);
    // The graphic passes to the new item inside make, so when the edit is refused it goes with
    // this call and the document never sees it.
    return InsertOneItem(*this, [&](std::string& text) -> std::unique_ptr<TCustomRVItemInfo> {
        text = name;
        auto item = std::make_unique<TRVGraphicItemInfo>(&EditData(), std::move(graphic), vAlign);
        // The picture adapts to the control's palette mode (no palette device exists here, so
        // it keeps its colours).
        item->UpdatePaletteInfo(GetDoInPaletteMode(), false, nullptr, nullptr);
        return item;
    });
}

bool TCustomZozaRizaEdit::InsertTab()
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertTab();
    return InsertOneItem(*this, [&](std::string&) -> std::unique_ptr<TCustomRVItemInfo> {
        auto tab = std::make_unique<TRVTabItemInfo>(&EditData());
        // Read inside make, so the tab takes the text style that is current once the frame has
        // opened, not the one before it.
        tab->TextStyleNo = EditData().FCurTextStyleNo;
        return tab;
    });
}

bool TCustomZozaRizaEdit::InsertTextWithTag(const std::string& text, const TRVTag& tag)
{
    return InsertTaggedText(text, false, tag);
}

bool TCustomZozaRizaEdit::InsertTextWithTagW(const std::u16string& text, const TRVTag& tag)
{
    // From here on the text travels as raw UTF-16 bytes with a flag, so both public forms share
    // one path and a redirection to a cell editor does not convert again.
    return InsertTaggedText(WideStringToRawUnicode(text), true, tag);
}

// The text (8-bit, or raw UTF-16 with rawUnicode) as one item in the current text style, stored
// in the style's form: UTF-16 for a Unicode style, else 8-bit in the style's code page.
bool TCustomZozaRizaEdit::InsertTaggedText(const std::string& text, bool rawUnicode, const TRVTag& tag)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertTaggedText(text, rawUnicode, tag);
    TRVEditRVData& data = EditData();
    return InsertOneItem(*this, [&](std::string& stored) {
        std::unique_ptr<TCustomRVItemInfo> item = TextItemClass(&data);
        // The item keeps the style number as it is, unresolved; only the choice of the stored form
        // below uses the resolved one. Text that follows its paragraph's style thus goes on
        // following it.
        item->StyleNo = data.FCurTextStyleNo;
        item->ParaNo = data.FCurParaStyleNo;
        item->Tag = CopyTag(tag, data.TagsArePChars());
        TRVStyle* style = GetStyle();
        // Without a style sheet the tab width passed is 0, and the text is then stored as 8-bit
        // below.
        const int spaces = style ? style->SpacesInTab : 0;
        // Tabs are replaced while the text is still in the form it came in, and the function has
        // to match that form: the W variant is the one for two-byte units.
        stored = rawUnicode ? ReplaceTabsWithSpacesW(text, spaces) : ReplaceTabsWithSpaces(text, spaces);
        const int resolved = data.ResolveStyleNo(item->StyleNo, item->ParaNo);
        const bool unicodeStyle
            = style && resolved >= 0 && resolved < style->TextStyles().Count() && style->TextStyles()[resolved].Unicode;
        // Only a mismatch between the text and the style converts anything. 8-bit "ab" in a
        // Unicode style grows from two bytes to four in the style's code page; raw UTF-16 there is
        // stored as it is.
        if (unicodeStyle) {
            if (!rawUnicode)
                stored = AnsiToRawUnicode(data.GetStyleCodePage(resolved), stored);
            // Has to be set exactly when stored holds UTF-16: readers of the item decide by it how
            // many bytes make a character.
            item->ItemOptions |= rvioUnicode;
        } else if (rawUnicode) {
            // UTF-16 text in an 8-bit style is narrowed to the style's code page, so characters
            // which that page lacks do not survive.
            stored = RawUnicodeToAnsi(data.GetStyleCodePage(resolved), stored);
        }
        return item;
    });
}

void TCustomZozaRizaEdit::InsertText(const std::string& text, bool caretBefore)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->InsertText(text, caretBefore);
        return;
    }
    TRVEditRVData& data = EditData();
    // Stands before the frame so that it is destroyed last, and the flag covers the closing of the
    // insertion too.
    TRVStateFlagScope inserting(data, rvstTextInsertion);
    InsertionFrame frame(*this);
    if (!frame.Begin())
        return;
    // 8-bit text goes in without a change of the current style; only the UTF-16 insertions call
    // SwitchToUnicodeStyleFor first.
    data.InsertText(text, true, caretBefore);
    frame.End();
}

void TCustomZozaRizaEdit::InsertTextW(const std::u16string& text, bool caretBefore)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->InsertTextW(text, caretBefore);
        return;
    }
    TRVEditRVData& data = EditData();
    TRVStateFlagScope inserting(data, rvstTextInsertion);
    InsertionFrame frame(*this);
    if (!frame.Begin())
        return;
    // Follows Begin, so a refused edit does not switch the current style, and precedes the
    // insertion, which has to find the new style already in place.
    SwitchToUnicodeStyleFor(text);
    data.InsertTextW(WideStringToRawUnicode(text), true, caretBefore);
    frame.End();
}

bool TCustomZozaRizaEdit::InsertTextFromFile(const std::string& fileName)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertTextFromFile(fileName);
    return InsertTextFile(*this, fileName, false);
}

bool TCustomZozaRizaEdit::InsertTextFromFileW(const std::string& fileName)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertTextFromFileW(fileName);
    return InsertTextFile(*this, fileName, true);
}

void TCustomZozaRizaEdit::InsertRawUnicodeText(const std::string& rawUnicode)
{
    // Works on this editor without looking for an open cell editor, so the caller has to pick the
    // right one: PasteTextW redirects before calling it, and a drop calls it on the innermost
    // editor.
    TRVEditRVData& data = EditData();
    TRVStateFlagScope inserting(data, rvstTextInsertion);
    InsertionFrame frame(*this);
    if (!frame.Begin())
        return;
    SwitchToUnicodeStyleFor(RawUnicodeToWideString(rawUnicode));
    data.InsertTextW(rawUnicode, true, false);
    frame.End();
}

void TCustomZozaRizaEdit::InsertPageBreak()
{
    // A page break belongs to the main document, so it is not passed on to a cell editor: the
    // request is refused with a beep before any change is asked for.
    if (InplaceEditEditor()) {
        qv::Beep();
        return;
    }
    if (BeforeChange(false))
        EditData().InsertPageBreak();
}

void TCustomZozaRizaEdit::RemoveCurrentPageBreak()
{
    if (InplaceEditEditor()) {
        qv::Beep();
        return;
    }
    if (!BeforeChange(false))
        return;
    TRVEditRVData& data = EditData();
    data.BeginUndoAction(rvukRemovePageBreak, true);
    const int itemNo = data.GetCaretItemNo();
    // The break is kept on the first item of a paragraph. With the caret in item 7 of a paragraph
    // that starts at item 5, item 5 is the one to clear.
    if (itemNo >= 0)
        data.UndoableSetPageBreak(data.GetFirstParaItem(itemNo), false);
    Change();
    Invalidate();
}

void TCustomZozaRizaEdit::ApplyParaStyle(int paraNo)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyParaStyle(paraNo);
        return;
    }
    // A named object, because the check has to last until the style has been applied at the end of
    // the method.
    TRVChangeCheck change(*this);
    if (!change)
        return;
    EditData().BeginUndoAction(rvukParaStyle, true);
    // False says that paraNo is the style itself. The conversions below pass true instead, and
    // their number reaches the ConversionHandler as its third argument.
    EditData().ApplyParaStyleToSelection(paraNo, false);
}

void TCustomZozaRizaEdit::ApplyParaStyleConversion(int userData)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyParaStyleConversion(userData);
        return;
    }
    // Without an event there is nothing to convert with, so the method ends before a change is
    // asked for or an undo action begun.
    if (!OnParaStyleConversion)
        return;
    TRVChangeCheck change(*this);
    if (!change)
        return;
    EditData().BeginUndoAction(rvukParaStyle, true);
    ConversionGuard conversion(*this, [this](int styleNo, int, int user, bool appliedToText) {
        // Starts as the present style, so an event that does not set the result leaves the
        // paragraph unchanged. The event gets the root editor as its sender even when the text is
        // in a table cell.
        int result = styleNo;
        if (OnParaStyleConversion)
            OnParaStyleConversion(*GetRootEditor(), styleNo, user, appliedToText, result);
        return result;
    });
    EditData().ApplyParaStyleToSelection(userData, true);
}

void TCustomZozaRizaEdit::ApplyParaStyleTemplate(int templateIndex)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyParaStyleTemplate(templateIndex);
        return;
    }
    TRVChangeCheck change(*this);
    if (!change)
        return;
    EditData().BeginUndoAction(rvukParaStyle, true);
    // The third argument is the templateIndex passed below as user data. Without a style sheet
    // each paragraph keeps its style.
    ConversionGuard conversion(*this, [this](int paraNo, int, int index, bool) {
        TRVStyle* style = GetStyle();
        return style ? ParaStyleByTemplate(*style, paraNo, index) : paraNo;
    });
    EditData().ApplyParaStyleToSelection(templateIndex, true);
}

void TCustomZozaRizaEdit::ApplyTextStyle(int styleNo)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyTextStyle(styleNo);
        return;
    }
    TRVChangeCheck change(*this);
    if (!change)
        return;
    // The handler returns the captured styleNo and ignores the user data. Where appliedToText is
    // false, the new number is given even if the old style is protected.
    ConversionGuard conversion(*this, [this, styleNo](int oldStyle, int, int, bool appliedToText) {
        // A protected style keeps its number where it is applied to text.
        TRVStyle* style = GetStyle();
        if (appliedToText && style && oldStyle >= 0 && oldStyle < style->TextStyles().Count()
            && (style->TextStyles()[oldStyle].Protection & rvprStyleProtect))
            return oldStyle;
        return styleNo;
    });
    EditData().ApplyTextStyleConversion(styleNo, false);
}

void TCustomZozaRizaEdit::ApplyStyleConversion(int userData)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyStyleConversion(userData);
        return;
    }
    if (!OnStyleConversion)
        return;
    // The change is asked for a selection only.
    std::optional<TRVChangeCheck> change;
    // The optional keeps the check alive to the end of the method when there is a selection; a
    // check declared inside the if would be over before the conversion runs. Without a selection
    // the optional stays empty and the conversion goes on.
    if (EditData().SelectionExists(false, true) && !change.emplace(*this))
        return;
    // The handler is asked once an item: the root editor is looked up once.
    TCustomZozaRizaEdit* root = GetRootEditor();
    ConversionGuard conversion(*this, [this, root](int styleNo, int, int user, bool appliedToText) {
        int result = styleNo;
        if (OnStyleConversion)
            OnStyleConversion(*root, styleNo, user, appliedToText, result);
        return result;
    });
    EditData().ApplyTextStyleConversion(userData, false);
}

void TCustomZozaRizaEdit::ApplyTextStyleTemplate(int templateIndex, bool wholeParagraphs)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyTextStyleTemplate(templateIndex, wholeParagraphs);
        return;
    }
    TRVChangeCheck change(*this);
    if (!change)
        return;
    // The conversion begins its own action of text styles, which takes this one's place.
    EditData().BeginUndoAction(rvukParaStyle, true);
    // Unlike the paragraph version this one needs paraNo: with a negative index the template is
    // taken from the paragraph the text stands in.
    ConversionGuard conversion(*this, [this](int styleNo, int paraNo, int index, bool) {
        TRVStyle* style = GetStyle();
        return style ? TextStyleByTemplate(*style, styleNo, paraNo, index) : styleNo;
    });
    EditData().ApplyTextStyleConversion(templateIndex, wholeParagraphs);
}

void TCustomZozaRizaEdit::ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom)
{
    // The innermost editor is looked up once instead of redirecting step by step, and the check is
    // made on that editor, whose document is the one that changes.
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    if (TRVChangeCheck change(*editor); change)
        editor->EditData().ApplyListOperation(listNo, level, rvloApply, startFrom, useStartFrom);
}

void TCustomZozaRizaEdit::RemoveLists()
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    if (TRVChangeCheck change(*editor); change)
        editor->EditData().ApplyListOperation(-1, -1, rvloRemove, 0, false);
}

void TCustomZozaRizaEdit::ChangeListLevels(int step)
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    // The step travels in the argument that holds the level when a list is applied; -1 stands in
    // for the list, since none is being chosen.
    if (TRVChangeCheck change(*editor); change)
        editor->EditData().ApplyListOperation(-1, step, rvloChangeLevels, 0, false);
}

bool TCustomZozaRizaEdit::SetItemTextUndoable(int itemNo, const std::string& text)
{
    if (!BeforeChange(false))
        return false;
    TRVEditRVData& data = EditData();
    data.BeginUndoAction(rvukModifyItem, true);
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    // Taken before the text changes, because the item is reformatted below and the selection has
    // to be set again afterwards.
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
    // The width returned here describes the item before the change and has to be handed to
    // EndItemModify after it, so the two calls must enclose the edit.
    const int width = data.BeginItemModify(itemNo);
    data.UndoableChangeText(itemNo, text);
    data.LaterSpellCheck(itemNo, 0, true);
    data.EndItemModify(itemNo, width);
    if (startNo >= 0 && endNo >= 0) {
        // A shorter text can leave a bound past its end. If the selection ended at offset 10 and
        // the offset after the item is now 6, the end goes back to 6; bounds in other items stay
        // within their limits and are not moved.
        startOffs = std::min(startOffs, data.GetOffsAfterItem(startNo));
        endOffs = std::min(endOffs, data.GetOffsAfterItem(endNo));
        data.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
    }
    Change();
    return true;
}

void TCustomZozaRizaEdit::SetBreakInfoUndoable(int itemNo, int width, TRVBreakStyle style, qv::TColor color,
    const TRVTag& tag)
{
    TRVEditRVData& data = EditData();
    // The class is checked before a change is asked for or an undo action begun.
    data.CheckItemClass<TRVBreakItemInfo>(itemNo);
    if (!BeforeChange(false))
        return;
    data.BeginUndoAction(rvukModifyItem, true);
    // A line keeps its place and height whatever it looks like: a repaint shows it.
    auto item = std::make_unique<TRVBreakItemInfo>(&data, width, style, color);
    item->Tag = CopyTag(tag, data.TagsArePChars());
    // The replacement keeps the stored text of the old item; only the look of the line and its tag
    // are new.
    data.UndoableModifyItem(itemNo, data.GetItemTextRaw(itemNo), std::move(item));
    Invalidate();
    Change();
}

void TCustomZozaRizaEdit::SetPictureInfoUndoable(int itemNo, const std::string& name,
    std::unique_ptr<TRVGraphic> graphic, TRVVAlign vAlign, const TRVTag& tag)
{
    TRVEditRVData& data = EditData();
    data.CheckItemClass<TRVGraphicItemInfo>(itemNo);
    if (!BeforeChange(false))
        return;
    data.BeginUndoAction(rvukModifyItem, true);
    const int oldParaWidth = data.BeginItemModify(itemNo);
    auto* old = static_cast<TRVGraphicItemInfo*>(data.GetItem(itemNo));
    TRVStyle* style = GetStyle();
    // Measured now, while the old item is still the one in the document; after the replacement it
    // belongs to undo.
    const int oldWidth = old->GetWidth(style), oldHeight = old->GetHeight(style);
    const TRVVAlign oldAlign = old->VAlign;
    // The new item of the old one's class shows a copy of the old picture unless given another;
    // the old item keeps its own for undo.
    std::unique_ptr<TCustomRVItemInfo> made = old->NewInstance(&data);
    // The cast holds because the new item is of the old one's class, and the old one was checked
    // to be a picture item above.
    auto* picture = static_cast<TRVGraphicItemInfo*>(made.get());
    // Copies the old properties first; the picture, alignment and tag set below then override
    // them. In the opposite order the new values would be lost.
    picture->AssignProperties(*old);
    if (graphic)
        picture->Image = std::move(graphic);
    picture->VAlign = vAlign;
    picture->Tag = CopyTag(tag, data.TagsArePChars());
    // Reformatting is needed only when the line may change. A 100 by 50 picture replaced by
    // another of 100 by 50 with the same alignment is only repainted; a new alignment alone counts
    // as a change, because it moves the picture within the line.
    const bool resized = picture->GetWidth(style) != oldWidth || picture->GetHeight(style) != oldHeight
        || vAlign != oldAlign;
    data.UndoableModifyItem(itemNo, name, std::move(made));
    if (resized)
        data.EndItemModify(itemNo, oldParaWidth);
    Invalidate();
    Change();
}

void TCustomZozaRizaEdit::SetCurrentBreakInfo(int width, TRVBreakStyle style, qv::TColor color, const TRVTag& tag)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurrentBreakInfo(width, style, color, tag);
        return;
    }
    SetBreakInfoUndoable(CaretItem(*this), width, style, color, tag);
}

void TCustomZozaRizaEdit::SetCurrentPictureInfo(const std::string& name, std::unique_ptr<TRVGraphic> graphic,
    TRVVAlign vAlign, const TRVTag& tag)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurrentPictureInfo(name, std::move(graphic), vAlign, tag);
        return;
    }
    SetPictureInfoUndoable(CaretItem(*this), name, std::move(graphic), vAlign, tag);
}

void TCustomZozaRizaEdit::SetItemTagUndoable(int itemNo, const TRVTag& tag)
{
    TRVEditRVData& data = EditData();
    // An equal tag ends the method before BeforeChange is called, so setting the same tag twice
    // asks nothing and leaves no undo step.
    if (data.GetItemTag(itemNo) == tag || !BeforeChange(false))
        return;
    data.BeginUndoAction(rvukTag, true);
    data.UndoableSetTag(itemNo, tag, false);
    Change();
}

void TCustomZozaRizaEdit::SetCurrentTag(const TRVTag& tag)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurrentTag(tag);
        return;
    }
    const int itemNo = CaretItem(*this);
    if (itemNo >= 0)
        SetItemTagUndoable(itemNo, tag);
}

void TCustomZozaRizaEdit::SetItemExtraIntPropertyUndoable(int itemNo, int property, int value, bool reformat)
{
    TRVEditRVData& data = EditData();
    int old = 0;
    // A getter that answers false means the property cannot be read from this item, and then it is
    // not set either. An unchanged value also ends here, without an undo action.
    if (!data.GetItemExtraIntProperty(itemNo, property, old) || old == value)
        return;
    // Without reformatting the change is not told: the check ends it.
    TRVChangeCheck change(*this);
    if (!change)
        return;
    data.BeginUndoAction(rvukModifyItem, true);
    // The 0 is only a filler: without reformat EndItemModify is not called, so the value is never
    // read.
    const int width = reformat ? data.BeginItemModify(itemNo) : 0;
    data.UndoableSetExtraIntProperty(itemNo, property, value);
    if (reformat) {
        data.EndItemModify(itemNo, width);
        Change();
    }
}

void TCustomZozaRizaEdit::SetCurrentItemExtraIntProperty(int property, int value, bool reformat)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurrentItemExtraIntProperty(property, value, reformat);
        return;
    }
    const int itemNo = CaretItem(*this);
    if (itemNo >= 0)
        SetItemExtraIntPropertyUndoable(itemNo, property, value, reformat);
}

void TCustomZozaRizaEdit::SetItemExtraStrPropertyUndoable(int itemNo, int property, const std::string& value,
    bool notify)
{
    TRVEditRVData& data = EditData();
    std::string old;
    // As with integer properties, an unreadable or equal value is left alone before any change is
    // asked for.
    if (!data.GetItemExtraStrProperty(itemNo, property, old) || old == value)
        return;
    // Without notify the change is not told: the check ends it.
    TRVChangeCheck change(*this);
    if (!change)
        return;
    data.BeginUndoAction(rvukModifyItem, true);
    data.UndoableSetExtraStrProperty(itemNo, property, value);
    if (notify)
        Change();
}

void TCustomZozaRizaEdit::SetCurrentItemExtraStrProperty(int property, const std::string& value, bool notify)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurrentItemExtraStrProperty(property, value, notify);
        return;
    }
    const int itemNo = CaretItem(*this);
    if (itemNo >= 0)
        SetItemExtraStrPropertyUndoable(itemNo, property, value, notify);
}

void TCustomZozaRizaEdit::BeginItemModify(int itemNo, int& width)
{
    // The caller keeps the width and gives it back to EndItemModify for the same item once the
    // change is made. Neither call here asks for a change or records undo.
    width = EditData().BeginItemModify(itemNo);
}

void TCustomZozaRizaEdit::EndItemModify(int itemNo, int width)
{
    EditData().EndItemModify(itemNo, width);
}

void TCustomZozaRizaEdit::BeginCurrentItemModify(int& width)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->BeginCurrentItemModify(width);
        return;
    }
    // The item is looked up here and again in EndCurrentItemModify, so the caret and the open cell
    // editor have to stay where they are between the two calls.
    BeginItemModify(CaretItem(*this), width);
}

void TCustomZozaRizaEdit::EndCurrentItemModify(int width)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->EndCurrentItemModify(width);
        return;
    }
    EndItemModify(CaretItem(*this), width);
}

namespace {

// A picture item replaced by one of the other picture kind, as one undoable action.
void ConvertPicture(TCustomZozaRizaEdit& editor, int itemNo, int fromStyle,
    std::unique_ptr<TCustomRVItemInfo> (*make)(TCustomRVData*))
{
    TRVEditRVData& data = editor.EditData();
    // Only -1 means the caret's item. Other numbers outside the document, a missing caret item and
    // an item of another kind end quietly in the test below, before a change is asked for.
    if (itemNo == -1)
        itemNo = data.GetCaretItemNo();
    if (itemNo < 0 || itemNo >= data.GetItemCount() || data.GetItemStyle(itemNo) != fromStyle)
        return;
    if (!editor.BeforeChange(false))
        return;
    data.BeginUndoAction(rvukModifyItem, true);
    {
        // The group ends with this block, so the undo action is complete before the change is
        // reported.
        TRVUndoGroupScope group(data);
        data.UndoableReplaceItem(itemNo, make(&data));
    }
    editor.Invalidate();
    editor.Change();
}

} // namespace

void TCustomZozaRizaEdit::ConvertToHotPicture(int itemNo)
{
    // The lambda captures nothing, which lets it pass as the plain function pointer ConvertPicture
    // takes. The item number counts in this editor's document, even when a cell is being edited.
    ConvertPicture(*this, itemNo, rvsPicture, [](TCustomRVData* rvData) -> std::unique_ptr<TCustomRVItemInfo> {
        return std::make_unique<TRVHotGraphicItemInfo>(rvData);
    });
}

void TCustomZozaRizaEdit::ConvertToPicture(int itemNo)
{
    ConvertPicture(*this, itemNo, rvsHotPicture, [](TCustomRVData* rvData) -> std::unique_ptr<TCustomRVItemInfo> {
        return std::make_unique<TRVGraphicItemInfo>(rvData);
    });
}

// --- queries ---------------------------------------------------------------------------------------

int TCustomZozaRizaEdit::GetCurItemNo()
{
    // The position in this editor's own document, not in an open cell as in the queries below. No
    // item is created, so the answer can be negative.
    return EditData().GetCaretItemNo();
}

int TCustomZozaRizaEdit::GetOffsetInCurItem()
{
    return EditData().GetCaretItemOffset();
}


int TCustomZozaRizaEdit::GetCurItemStyle()
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    const int itemNo = CaretItem(*editor);
    // A document without items answers 0. CaretItem may have added an item to an empty document
    // just to answer this.
    return itemNo >= 0 ? editor->EditData().GetItemStyle(itemNo) : 0;
}

const TRVTag& TCustomZozaRizaEdit::GetCurrentTag()
{
    // Static, because the method returns a reference, which must outlive the call when there is no
    // item to take the tag from.
    static const TRVTag none;
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    const int itemNo = CaretItem(*editor);
    return itemNo >= 0 ? editor->EditData().GetItemTag(itemNo) : none;
}

std::string TCustomZozaRizaEdit::GetCurrentItemText()
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    const int itemNo = CaretItem(*editor);
    // The stored bytes without conversion: UTF-16 for a Unicode item, 8-bit otherwise.
    return itemNo >= 0 ? editor->EditData().GetItemTextRaw(itemNo) : std::string();
}

TCustomRVItemInfo* TCustomZozaRizaEdit::GetCurrentItem()
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    const int itemNo = CaretItem(*editor);
    // The document keeps the ownership; the pointer is good only as long as the item stays in it.
    return itemNo >= 0 ? editor->EditData().GetItem(itemNo) : nullptr;
}

bool TCustomZozaRizaEdit::GetCurrentItemOfClass(const std::function<bool(const TCustomRVItemInfo&)>& isOfClass,
    TCustomZozaRizaEdit*& editor, TCustomRVItemInfo*& item)
{
    bool found = false;
    // Goes from this editor inwards through the open cell editors. If a table matches outside and
    // nothing in its cell does, the table remains the answer; editor and item are written only on
    // a match.
    for (TCustomZozaRizaEdit* e = this; e; e = e->InplaceEditEditor()) {
        TRVEditRVData& data = e->EditData();
        const int itemNo = data.GetCaretItemNo();
        // Ends the walk but keeps a match already found further out.
        if (itemNo < 0)
            break;
        // The deepest editor whose caret item is of the class wins.
        if (TCustomRVItemInfo* candidate = data.GetItem(itemNo); isOfClass(*candidate)) {
            editor = e;
            item = candidate;
            found = true;
        }
    }
    return found;
}

bool TCustomZozaRizaEdit::SearchText(const std::string& text, unsigned options)
{
    // The bits do not come in the order of the arguments: bit 2 is passed first, then bit 1, then
    // bit 4. Options 5 therefore gives false, true, true.
    return EditData().SearchText(options & 2, options & 1, options & 4, false, false, text);
}

bool TCustomZozaRizaEdit::GetCurrentMisspelling(bool select, std::string& word, int& styleNo)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->GetCurrentMisspelling(select, word, styleNo);
    TRVEditRVData& data = EditData();
    int itemNo = data.GetCaretItemNo();
    int offs = data.GetCaretItemOffset();
    if (itemNo < 0)
        return false;
    // After a non-text item the word may begin the text item that continues the line.
    if (!data.GetItem(itemNo)->IsText() && itemNo + 1 < data.GetItemCount() && !data.IsFromNewLine(itemNo + 1)
        && data.GetItem(itemNo + 1)->IsText()) {
        ++itemNo;
        offs = data.GetOffsBeforeItem(itemNo);
    }
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    int start = 0, length = 0;
    // word and styleNo are set only past this point, so after false the caller finds them as it
    // left them.
    if (!item->IsText() || !item->GetMisspellingAt(offs, start, length))
        return false;
    // CopyItemText needs the flag so that start and length count characters and not the single
    // bytes of UTF-16 text.
    const unsigned flags = item->IsUnicode() ? rvItemUnicodeFlag : 0;
    const std::string part = CopyItemText(data.GetItemTextRaw(itemNo), start, length, flags);
    // The style the word is drawn in: a text item in its paragraph's own style names none.
    styleNo = data.GetActualStyle(*item);
    // The word is always handed out as 8-bit text in the code page of the style it is drawn in,
    // whatever form the item stores.
    word = item->IsUnicode() ? RawUnicodeToAnsi(data.GetStyleCodePage(styleNo), part) : part;
    if (select) {
        // The length is added to the start: a word at offset 4 with five characters is selected
        // from 4 to 9.
        data.SetSelectionBounds(itemNo, start, itemNo, start + length);
        Invalidate();
    }
    return true;
}
