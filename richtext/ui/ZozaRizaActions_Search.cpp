// The search actions.
#include "richtext/ui/ZozaRizaActions_Search.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVLinear.h"
#include "richtext/layout/CRVFData.h"

#include <QApplication>
#include <QMetaObject>

namespace {

std::string Message(std::uint32_t id) { return MessageTextQ(id).toStdString(); }

// The search options of the editor: bit 0 match case, bit 1 down, bit 2 whole word.
unsigned SearchOptions(const qv::TFindDialog& dialog)
{
    return (dialog.MatchCase() ? 1u : 0u) | (dialog.Down() ? 2u : 0u) | (dialog.WholeWord() ? 4u : 0u);
}

std::string Ansi(const std::string& utf8) { return qv::Utf8ToCodePage(utf8); }

int CharacterCount(const std::string& utf8) { return int(QString::fromStdString(utf8).size()); }

void CaretToStart(TCustomZozaRizaEdit& editor)
{
    TCustomRVFormattedData& data = editor.RVData();
    if (data.GetItemCount() > 0) {
        const int offset = data.GetOffsBeforeItem(0);
        data.SetSelectionBounds(0, offset, 0, offset);
    }
}

void CaretToEnd(TCustomZozaRizaEdit& editor)
{
    TCustomRVFormattedData& data = editor.RVData();
    const int last = data.GetItemCount() - 1;
    if (last >= 0) {
        const int offset = data.GetOffsAfterItem(last);
        data.SetSelectionBounds(last, offset, last, offset);
    }
}

// The caret stands at the very start (atEnd false) or the very end of the editor's document.
bool CaretAtEdge(TCustomZozaRizaEdit& editor, bool atEnd)
{
    TCustomRVFormattedData& data = editor.RVData();
    const int itemNo = editor.GetCurItemNo();
    const int offset = editor.GetOffsetInCurItem();
    if (itemNo < 0)
        return true;
    if (!atEnd)
        return itemNo == 0 && offset <= data.GetOffsBeforeItem(0);
    const int last = data.GetItemCount() - 1;
    return itemNo == last && offset >= data.GetOffsAfterItem(last);
}

// Whether going on from the other end can find more: not at the very start (down) or end (up),
// and never while a cell is edited.
bool WrapMakesSense(TCustomZozaRizaEdit& editor, bool down)
{
    return !editor.InplaceEditEditor() && !CaretAtEdge(editor, !down);
}

// The editor's selection equals the text (ignoring case unless matchCase).
bool SelectionEquals(TCustomZozaRizaEdit& editor, const std::string& text, bool matchCase)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    const std::string selected = inner.RVData().GetSelectionText(false);
    const std::string wanted = Ansi(text);
    return matchCase ? selected == wanted : AnsiSameText(selected, wanted);
}

// The editor's search from the caret. From the very end downwards (the very start upwards)
// nothing can be found, and the editor's search is not asked: it reads past its items there.
bool Search(TCustomZozaRizaEdit& editor, const std::string& text, unsigned options)
{
    if (!editor.InplaceEditEditor() && !editor.SelectionExists() && CaretAtEdge(editor, options & 2))
        return false;
    return editor.SearchText(text, options);
}

bool Ask(const std::string& question)
{
    return qv::MessageBox(question, Message(239), qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo) == qv::mrYes;
}

// One search with the dialog's settings, asking to wrap as the control panel says; true when
// something was found (and selected).
bool SearchWithWrap(TCustomZozaRizaEdit& editor, const qv::TFindDialog& dialog)
{
    const std::string text = dialog.FindText();
    const unsigned options = SearchOptions(dialog);
    if (Search(editor, Ansi(text), options))
        return true;
    const bool down = dialog.Down();
    if (WrapMakesSense(editor, down)) {
        bool wrap = false;
        if (RVA_SearchScope == rvssGlobal)
            wrap = true;
        else if (RVA_SearchScope == rvssAskUser)
            wrap = Ask(Message(down ? 243 : 244));
        if (wrap) {
            const int position = GetLinearCaretPos(editor);
            if (down)
                CaretToStart(editor);
            else
                CaretToEnd(editor);
            if (Search(editor, Ansi(text), options))
                return true;
            SetLinearCaretPos(editor, position);
        }
    }
    qv::MessageBox(MessageTextQ(240).replace("%s", QString::fromStdString(text)).toStdString(), Message(239),
        qv::MsgDlgType::Information, qv::mbOK);
    return false;
}

// The find and replace dialogs open for an editor that has a window.
bool DialogActionEnabled(TrvAction& action, QWidget* target)
{
    if (!RVA_ActionsEnabled || action.Disabled)
        return false;
    try {
        TCustomZozaRizaEdit* editor = action.ResolveTargetEditor(target);
        return editor && editor->window();
    } catch (const std::exception&) {
        return false;
    }
}

}

// ---- Find --------------------------------------------------------------------------------------

TrvActionFind::TrvActionFind(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 50;
}

TrvActionFind::~TrvActionFind()
{
    if (m_dialog)
        m_dialog->OnFind = m_dialog->OnClose = nullptr;
}

qv::TFindDialog* TrvActionFind::Dialog() const { return m_dialog.data(); }

void TrvActionFind::UpdateTarget(QWidget* target)
{
    SetEnabled(DialogActionEnabled(*this, target));
}

void TrvActionFind::CloseDialog()
{
    if (m_dialog && m_shown)
        QMetaObject::invokeMethod(m_dialog.data(), &QDialog::close, Qt::QueuedConnection);
}

void TrvActionFind::ExecuteTarget(QWidget* target)
{
    TrvActionReplace* replace = ActionReplace ? ActionReplace.data() : FindComponentOfClass<TrvActionReplace>(parent());
    if (replace)
        replace->CloseDialog();
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    m_editor = editor;
    if (!m_dialog) {
        m_dialog = new qv::TFindDialog(editor->window());
        m_dialog->OnFind = [this](qv::TFindDialog&) { FindNext(); };
        m_dialog->OnClose = [this](qv::TFindDialog&) { m_shown = false; };
    }
    if (!m_shown) {
        const std::string selected = editor->GetInnermostEditor()->RVData().GetSelectionText(false);
        if (!selected.empty() && selected.find('\r') == std::string::npos && selected.find('\n') == std::string::npos)
            m_dialog->SetFindText(qv::CodePageToUtf8(selected));
    }
    m_shown = true;
    m_dialog->Execute();
}

void TrvActionFind::FindNext()
{
    if (!m_editor || !m_dialog)
        return;
    TrvActionReplace* replace = ActionReplace ? ActionReplace.data() : FindComponentOfClass<TrvActionReplace>(parent());
    if (replace)
        replace->CloseDialog();
    SearchWithWrap(*m_editor, *m_dialog);
}

TrvActionFindNext::TrvActionFindNext(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 52;
}

void TrvActionFindNext::ExecuteTarget(QWidget* target)
{
    TrvActionFind* find = ActionFind ? ActionFind.data() : FindComponentOfClass<TrvActionFind>(parent());
    if (!find)
        throw qv::Exception("TrvActionFind object is not assigned!");
    if (find->Dialog() && !find->Dialog()->FindText().empty())
        find->FindNext();
    else
        find->ExecuteTarget(target);
}

// ---- Replace -----------------------------------------------------------------------------------

TrvActionReplace::TrvActionReplace(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 54;
}

TrvActionReplace::~TrvActionReplace()
{
    if (m_dialog)
        m_dialog->OnFind = m_dialog->OnClose = nullptr, m_dialog->OnReplace = m_dialog->OnReplaceAll = nullptr;
}

qv::TReplaceDialog* TrvActionReplace::Dialog() const { return m_dialog.data(); }

void TrvActionReplace::UpdateTarget(QWidget* target)
{
    SetEnabled(DialogActionEnabled(*this, target));
}

void TrvActionReplace::CloseDialog()
{
    if (m_dialog && m_shown)
        QMetaObject::invokeMethod(m_dialog.data(), &QDialog::close, Qt::QueuedConnection);
}

void TrvActionReplace::ExecuteTarget(QWidget* target)
{
    TrvActionFind* find = ActionFind ? ActionFind.data() : FindComponentOfClass<TrvActionFind>(parent());
    if (find)
        find->CloseDialog();
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    m_editor = editor;
    if (!m_dialog) {
        m_dialog = new qv::TReplaceDialog(editor->window());
        m_dialog->OnFind = [this](qv::TFindDialog& dialog) {
            if (m_editor)
                SearchWithWrap(*m_editor, dialog);
        };
        m_dialog->OnReplace = [this](qv::TReplaceDialog&) { Replace(); };
        m_dialog->OnReplaceAll = [this](qv::TReplaceDialog&) { ReplaceAll(); };
        m_dialog->OnClose = [this](qv::TFindDialog&) { m_shown = false; };
    }
    if (!m_shown) {
        const std::string selected = editor->GetInnermostEditor()->RVData().GetSelectionText(false);
        if (!selected.empty() && selected.find('\r') == std::string::npos && selected.find('\n') == std::string::npos)
            m_dialog->SetFindText(qv::CodePageToUtf8(selected));
    }
    m_shown = true;
    m_dialog->Execute();
}

void TrvActionReplace::Replace()
{
    if (!m_editor || !m_dialog)
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    if (SelectionEquals(editor, m_dialog->FindText(), m_dialog->MatchCase())) {
        const std::string replacement = m_dialog->ReplaceText();
        if (OnReplacing)
            OnReplacing(*this, *editor.GetRootEditor(), replacement);
        editor.GetInnermostEditor()->InsertText(Ansi(replacement), !m_dialog->Down());
    }
    SearchWithWrap(editor, *m_dialog);
}

int TrvActionReplace::ReplaceAll()
{
    if (!m_editor || !m_dialog)
        return 0;
    TCustomZozaRizaEdit& editor = *m_editor;
    const std::string text = m_dialog->FindText();
    const std::string replacement = m_dialog->ReplaceText();
    const bool down = m_dialog->Down();
    const unsigned options = SearchOptions(*m_dialog);
    const int findLength = CharacterCount(text);
    const int growth = CharacterCount(replacement) - findLength;
    int count = 0;
    int remembered = -1;
    // Where pass 1 began, as a character position: pass 2 stops there, so that it never works
    // on the replacements of pass 1.
    int passOneStart = -1;
    int limit = 0;
    auto replaceSelection = [&] {
        if (OnReplacing)
            OnReplacing(*this, *editor.GetRootEditor(), replacement);
        editor.GetInnermostEditor()->InsertText(Ansi(replacement), !down);
        ++count;
    };
    for (int pass = 1; pass <= 2; ++pass) {
        if (OnReplaceAllStart)
            OnReplaceAllStart(this, &editor);
        if (RVA_SearchScope == rvssGlobal)
            down ? CaretToStart(editor) : CaretToEnd(editor);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (pass == 1) {
            const bool selected = SelectionEquals(editor, text, m_dialog->MatchCase());
            passOneStart = GetLinearCaretPos(editor) - (selected && down ? findLength : 0);
            if (selected)
                replaceSelection();
        }
        int passTwoCount = 0;
        while (Search(editor, Ansi(text), options)) {
            if (pass == 2) {
                // Down: a match ending beyond pass 1's start, which moves with what pass 2
                // replaces before it. Up: a match starting before pass 1's start, which moved
                // with what pass 1 replaced before it.
                const int caret = GetLinearCaretPos(editor);
                const bool beyond = down ? caret > limit + passTwoCount * growth : caret < limit;
                if (beyond) {
                    editor.Deselect();
                    break;
                }
                ++passTwoCount;
                remembered = -1;
            }
            replaceSelection();
        }
        if (OnReplaceAllEnd)
            OnReplaceAllEnd(this, &editor);
        QApplication::restoreOverrideCursor();
        editor.Invalidate();
        const std::string summary = count == 1
            ? Message(241)
            : MessageTextQ(242).replace("%d", QString::number(count)).toStdString();
        const bool offerWrap = pass == 1 && RVA_SearchScope == rvssAskUser && WrapMakesSense(editor, down);
        if (!offerWrap) {
            if (ShowReplaceAllSummary)
                qv::MessageBox(summary, Message(239), qv::MsgDlgType::Information, qv::mbOK);
            break;
        }
        const std::string question = (ShowReplaceAllSummary ? summary + "\r" : std::string()) + Message(down ? 243 : 244);
        if (!Ask(question))
            break;
        remembered = GetLinearCaretPos(editor);
        limit = down ? passOneStart : passOneStart + count * growth;
        down ? CaretToStart(editor) : CaretToEnd(editor);
    }
    if (remembered >= 0)
        SetLinearCaretPos(editor, remembered);
    return count;
}
