// The context menu of the editor.
#include "richtext/ui/RVAPopup.h"

#include "platform/QtConvert.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QAction>
#include <QFont>

#include <cstring>

// Builds the editor's context menu and carries out its spelling commands. The helper decides which
// items appear and in what order, reaching the menu only through IRVAPopupMenu, while the QMenu
// class creates, owns and removes the items and forwards the spelling hooks. When the menu is
// about to show, the old items are cleared and new ones are chosen from the misspelling, item and
// table at the caret. A click on a spelling item comes back to the helper, which asks the editor
// for the misspelling again before it acts.
std::function<TCustomZozaRizaEdit*(QWidget* popupComponent)> GetEditorFromPopupComponent;

// ---- the builder -------------------------------------------------------------------------------

TRVAPopupMenuHelper::TRVAPopupMenuHelper(IRVAPopupMenu& menu)
    : m_menu(menu)
{
}

namespace {

// The last action of the list whose class is exactly the one named (a subclass does not count).
QAction* FindActionNamed(QObject* list, const char* className)
{
    // There is no early exit from the loop, so a later child replaces an earlier match. Only
    // direct children of the list are searched.
    QAction* found = nullptr;
    if (!list)
        return nullptr;
    for (QObject* child : list->children())
        if (auto* action = qobject_cast<QAction*>(child); action && std::strcmp(child->metaObject()->className(), className) == 0)
            found = action;
    return found;
}

}

// Spelling items come first, then the fixed commands, the object and table parts, and the
// hyperlink. An action missing from the list is skipped silently, so separators can be requested
// freely: AddSeparator drops doubled ones and the last call removes one left at the end.
void TRVAPopupMenuHelper::BuildContextMenu()
{
    m_menu.ClearItems();
    QObject* list = m_menu.GetActionList();
    if (!list)
        return;
    auto add = [this, list](const char* className) {
        if (QAction* action = FindActionNamed(list, className))
            m_menu.AddActionItem(action, QString());
    };
    TCustomZozaRizaEdit* editor = m_menu.GetEditor();
    if (editor) {
        std::string word;
        int styleNo = -1;
        if (editor->GetCurrentMisspelling(false, word, styleNo)) {
            m_styleNo = styleNo;
            std::vector<std::string> suggestions;
            if (m_menu.HasGetSuggestions())
                m_menu.GetSuggestions(*editor, word, styleNo, suggestions);
            // A limit of 0 or less keeps all suggestions; with a limit of 5, a list of 12 is cut
            // to its first 5.
            const int limit = m_menu.GetMaxSuggestionsCount();
            if (limit > 0 && int(suggestions.size()) > limit)
                suggestions.resize(size_t(limit));
            // The style number can be -1 or beyond the style sheet, so it is range-checked before
            // indexing and otherwise gives the default character set.
            const TRVStyle* sheet = editor->GetStyle();
            const int charset = sheet && styleNo >= 0 && styleNo < sheet->TextStyles().Count()
                ? sheet->TextStyles()[styleNo].Charset
                : qv::DEFAULT_CHARSET;
            // The suggestions are 8-bit text in the code page of the word's style, as the word is.
            const qv::CodePageId codePage = editor->RVData().GetStyleCodePage(styleNo);
            for (const std::string& suggestion : suggestions)
                m_menu.AddClickItem(qv::AnsiToQString(suggestion, codePage), charset, true, true,
                    [this](QAction* item) { SuggestionClick(item); });
            if (!suggestions.empty())
                m_menu.AddSeparator();
            if (m_menu.HasIgnoreAll())
                m_menu.AddClickItem(MessageTextQ(644), ActiveLanguageCharset(), false, true,
                    [this](QAction* item) { IgnoreAllClick(item); });
            if (m_menu.HasAddWord())
                m_menu.AddClickItem(MessageTextQ(645), ActiveLanguageCharset(), false, true,
                    [this](QAction* item) { AddWordClick(item); });
            m_menu.AddSeparator();
        }
    }
    add("TrvActionCut");
    add("TrvActionCopy");
    add("TrvActionPaste");
    m_menu.AddSeparator();
    add("TrvActionFontEx");
    add("TrvActionParagraph");
    add("TrvActionParaList");
    if (editor) {
        TCustomZozaRizaEdit* inner = editor->GetInnermostEditor();
        // Text items have styles of 0 and up, so the fallback 0 without an inner editor offers no
        // object properties.
        const int styleNo = inner ? inner->GetCurItemStyle() : 0;
        if (styleNo == rvsBreak || styleNo == rvsPicture || styleNo == rvsComponent || styleNo == rvsHotPicture) {
            m_menu.AddSeparator();
            add("TrvActionItemProperties");
        }
        TCustomZozaRizaEdit* tableEditor = nullptr;
        TRVTableItemInfo* table = nullptr;
        if (editor->GetCurrentItemOfClass(tableEditor, table)) {
            m_menu.AddSeparator();
            int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
            // Without cell bounds, only the fill, split and properties commands are offered.
            if (table->GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount)) {
                add("TrvActionTableInsertRowsAbove");
                add("TrvActionTableInsertRowsBelow");
                m_menu.AddSeparator();
                add("TrvActionTableInsertColLeft");
                add("TrvActionTableInsertColRight");
                // Deleting whole columns needs a selection spanning every row, and deleting rows
                // one spanning every column. In a table of 3 rows and 4 columns, a 3 by 2
                // selection offers column deletion, 1 by 4 offers row deletion, 2 by 2 neither,
                // and the whole table both.
                if (rowCount == table->RowCount())
                    add("TrvActionTableDeleteCols");
                // A row lists one entry per column, so the first row's cells are the column count.
                if (colCount == table->ColCount())
                    add("TrvActionTableDeleteRows");
                m_menu.AddSeparator();
                if (!tableEditor->InplaceEditEditor())
                    add("TrvActionFillColor");
                // Merge and split exclude each other here: split takes the place of merge whenever
                // the selected cells cannot be merged.
                if (table->CanMergeSelectedCells(true))
                    add("TrvActionTableMergeCells");
                else
                    add("TrvActionTableSplitCells");
            } else {
                add("TrvActionFillColor");
                add("TrvActionTableSplitCells");
            }
            add("TrvActionTableProperties");
        }
    }
    m_menu.AddSeparator();
    add("TrvActionInsertHyperlink");
    m_menu.DeleteTrailingSeparator();
}

// Does nothing if the editor no longer reports a misspelling. The replace hook is told before the
// text changes and gets the correction as 8-bit text in the style's code page, while the insertion
// uses UTF-16 and goes to the innermost editor, which may be a table cell's.
void TRVAPopupMenuHelper::SuggestionClick(QAction* item)
{
    TCustomZozaRizaEdit* editor = m_menu.GetEditor();
    std::string word;
    int styleNo = -1;
    if (!editor || !editor->GetCurrentMisspelling(true, word, styleNo))
        return;
    const QString correction = m_menu.GetItemCaption(item).remove('&');
    m_menu.ReplaceWord(*editor, word, styleNo, qv::QStringToAnsi(correction, editor->RVData().GetStyleCodePage(styleNo)));
    editor->GetInnermostEditor()->InsertTextW(qv::FromQString(correction));
}

void TRVAPopupMenuHelper::IgnoreAllClick(QAction*)
{
    TCustomZozaRizaEdit* editor = m_menu.GetEditor();
    std::string word;
    int styleNo = -1;
    if (!editor || !editor->GetCurrentMisspelling(false, word, styleNo))
        return;
    // Tested again at click time, because the hook may have been unassigned since the menu was
    // built.
    if (m_menu.HasIgnoreAll())
        m_menu.IgnoreAll(*editor, word, styleNo);
    editor->LiveSpellingValidateWord(word);
}

void TRVAPopupMenuHelper::AddWordClick(QAction*)
{
    TCustomZozaRizaEdit* editor = m_menu.GetEditor();
    std::string word;
    int styleNo = -1;
    if (!editor || !editor->GetCurrentMisspelling(false, word, styleNo))
        return;
    // The hook runs before the word is validated in the editor, so a handler that stores the word
    // has finished by then.
    if (m_menu.HasAddWord())
        m_menu.AddWord(*editor, word, styleNo);
    editor->LiveSpellingValidateWord(word);
}

// ---- the menu ----------------------------------------------------------------------------------

TRVAPopupMenu::TRVAPopupMenu(QWidget* parent)
    : QMenu(parent)
    , m_helper(std::make_unique<TRVAPopupMenuHelper>(*this))
{
    // However the menu is popped up (by the editor's right click or by Popup), its items are
    // made anew from the state at that moment.
    connect(this, &QMenu::aboutToShow, this, [this] { BuildContextMenu(); });
}

TRVAPopupMenu::~TRVAPopupMenu() = default;

// QMenu::popup returns without waiting for a choice; the rebuild happens through aboutToShow, so
// none is needed here.
void TRVAPopupMenu::Popup(const QPoint& globalPos) { popup(globalPos); }

void TRVAPopupMenu::BuildContextMenu() { m_helper->BuildContextMenu(); }

TCustomZozaRizaEdit* TRVAPopupMenu::GetEditor()
{
    // Without a popup component the menu serves the editor it was made for.
    QWidget* component = PopupComponent ? PopupComponent.data() : parentWidget();
    // The cast gives null for a null component as well as for another kind of control, so the hook
    // below may be called with null.
    if (auto* editor = qobject_cast<TCustomZozaRizaEdit*>(component))
        return editor;
    if (GetEditorFromPopupComponent)
        return GetEditorFromPopupComponent(component);
    return nullptr;
}

void TRVAPopupMenu::ClearItems()
{
    // Items the menu made go with it; the actions of the list stay theirs.
    for (QAction* item : actions()) {
        // actions() returned a copy of the list, so removing items does not disturb the loop. The
        // parent tells ownership: separators, click items and captioned items belong to the menu,
        // while actions added directly keep their own parent and must survive.
        removeAction(item);
        if (item->parent() == this)
            delete item;
    }
}

void TRVAPopupMenu::AddActionItem(QAction* action, const QString& caption)
{
    // Without a caption the shared action itself is shown, so its text and state stay live. With
    // one, a separate item triggers the action and copies its enabled state only once, which lasts
    // until the next rebuild.
    if (caption.isEmpty()) {
        addAction(action);
        return;
    }
    auto* item = new QAction(caption, this);
    item->setEnabled(action->isEnabled());
    connect(item, &QAction::triggered, action, &QAction::trigger);
    addAction(item);
}

void TRVAPopupMenu::AddSeparator()
{
    const QList<QAction*> items = actions();
    if (items.isEmpty() || items.last()->isSeparator())
        return;
    addSeparator();
}

void TRVAPopupMenu::DeleteTrailingSeparator()
{
    const QList<QAction*> items = actions();
    if (!items.isEmpty() && items.last()->isSeparator()) {
        QAction* last = items.last();
        removeAction(last);
        if (last->parent() == this)
            delete last;
    }
}

QString TRVAPopupMenu::GetItemCaption(QAction* item) { return item ? item->text() : QString(); }

// The character set is ignored, since the caption is already Unicode. The handler is checked
// before the call because invoking an empty std::function throws.
QAction* TRVAPopupMenu::AddClickItem(const QString& caption, int, bool isDefault, bool enabled,
    std::function<void(QAction*)> onClick)
{
    auto* item = new QAction(caption, this);
    item->setEnabled(enabled);
    if (isDefault) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    connect(item, &QAction::triggered, this, [item, onClick] {
        if (onClick)
            onClick(item);
    });
    addAction(item);
    return item;
}

void TRVAPopupMenu::GetSuggestions(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo,
    std::vector<std::string>& list)
{
    if (OnLiveSpellGetSuggestions)
        OnLiveSpellGetSuggestions(*this, edit, word, styleNo, list);
}

void TRVAPopupMenu::ReplaceWord(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo,
    const std::string& correction)
{
    // The helper calls ReplaceWord without asking first, so this test is what makes the hook
    // optional. The hook takes the correction before the style number, the reverse of this
    // method's order.
    if (OnLiveSpellWordReplace)
        OnLiveSpellWordReplace(*this, edit, word, correction, styleNo);
}

void TRVAPopupMenu::IgnoreAll(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo)
{
    if (OnLiveSpellIgnoreAll)
        OnLiveSpellIgnoreAll(*this, edit, word, styleNo);
}

void TRVAPopupMenu::AddWord(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo)
{
    if (OnLiveSpellAdd)
        OnLiveSpellAdd(*this, edit, word, styleNo);
}
