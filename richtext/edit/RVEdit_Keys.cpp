// Keys, characters and the input method of the editor: which key calls which edit or caret
// move, how a character reaches typing (as an 8-bit character of the keyboard's code page or as
// Unicode), the input method's composition, and the Qt events all of them come by.
#include "richtext/edit/RVEdit.h"

#include "platform/CodePage.h"
#include "platform/InputState.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/QtInput.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <string>

int RVEditInputMode = 0;

namespace {

constexpr std::uint16_t VK_BACK = 8;
constexpr std::uint16_t VK_CONTROL = 17;

// Keys that edit nothing: Shift, Ctrl, Alt, Pause, Caps Lock, Escape, Print Screen, the system
// keys, F1 to F24, Num Lock, Scroll Lock, 160 to 183, the input method's key and 246 to 255.
bool IsIgnoredKey(std::uint16_t key)
{
    switch (key) {
    case 16: case 17: case 18: case 19: case 20: case 27: case 44: case 91: case 92: case 93: case 144: case 145:
    case 229:
        return true;
    default: return (key >= 112 && key <= 135) || (key >= 160 && key <= 183) || key >= 246;
    }
}

bool IsCaretKey(std::uint16_t key) { return key >= qv::VK_PRIOR && key <= qv::VK_DOWN; }

// A character as UTF-16 units.
std::u16string Utf16Of(char32_t character)
{
    if (character < 0x10000)
        return std::u16string(1, static_cast<char16_t>(character));
    const char32_t v = character - 0x10000;
    return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
}

// The character's code in the keyboard's code page (a double-byte character lead byte low);
// false when the code page does not hold it.
bool KeyboardCode(char32_t character, unsigned& code)
{
    if (character < 0x80) {
        code = static_cast<unsigned>(character);
        return true;
    }
    const TRVCodePage codePage = GetKeyboardCodePage();
    if (codePage == 0)
        return false;
    const std::u16string wide = Utf16Of(character);
    const std::string bytes = qv::Utf16ToCodePage(wide, codePage);
    if (bytes.empty() || bytes.size() > 2 || qv::CodePageToUtf16(bytes, codePage) != wide)
        return false;
    code = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 2)
        code |= static_cast<unsigned>(static_cast<unsigned char>(bytes[1])) << 8;
    return true;
}

bool StyleIsUnicode(const TRVStyle* style, int styleNo)
{
    return style && styleNo >= 0 && styleNo < style->TextStyles().Count() && style->TextStyles()[styleNo].Unicode;
}

} // namespace

bool KeyboardLayoutTypesUnicode(TRVCodePage codePage, unsigned languageId)
{
    switch (codePage) {
    case 0: return true;
    case 1251:
        switch (languageId) {
        case 1087: case 1088: case 1092: case 1104: case 2092: case 2115: case 3098: return true;
        default: return false;
        }
    case 1254: return languageId == 1068;
    default: return false;
    }
}

int CharsetOfInputLanguage(std::string_view locale)
{
    constexpr int ANSI = 0, EASTEUROPE = 238, RUSSIAN = 204, GREEK = 161, TURKISH = 162, HEBREW = 177, ARABIC = 178,
                  BALTIC = 186, VIETNAMESE = 163, THAI = 222, SHIFTJIS = 128, HANGEUL = 129, GB2312 = 134,
                  CHINESEBIG5 = 136;
    const std::string_view language = locale.substr(0, locale.find_first_of("_-"));
    auto has = [&](std::string_view part) { return locale.find(part) != std::string_view::npos; };
    struct Entry {
        std::string_view Language;
        int Charset;
    };
    static constexpr Entry table[] = {
        {"cs", EASTEUROPE}, {"sk", EASTEUROPE}, {"pl", EASTEUROPE}, {"hu", EASTEUROPE}, {"sl", EASTEUROPE},
        {"hr", EASTEUROPE}, {"ro", EASTEUROPE}, {"sq", EASTEUROPE}, {"bs", EASTEUROPE}, {"ru", RUSSIAN},
        {"uk", RUSSIAN}, {"be", RUSSIAN}, {"bg", RUSSIAN}, {"mk", RUSSIAN}, {"kk", RUSSIAN}, {"ky", RUSSIAN},
        {"tt", RUSSIAN}, {"mn", RUSSIAN}, {"el", GREEK}, {"tr", TURKISH}, {"he", HEBREW}, {"iw", HEBREW},
        {"yi", HEBREW}, {"ar", ARABIC}, {"fa", ARABIC}, {"ur", ARABIC}, {"et", BALTIC}, {"lv", BALTIC},
        {"lt", BALTIC}, {"vi", VIETNAMESE}, {"th", THAI}, {"ja", SHIFTJIS}, {"ko", HANGEUL},
    };
    // Languages written in two scripts: the locale's script decides.
    if (language == "sr")
        return has("Latn") ? EASTEUROPE : RUSSIAN;
    if (language == "uz")
        return has("Cyrl") ? RUSSIAN : TURKISH;
    if (language == "az")
        return has("Cyrl") ? RUSSIAN : TURKISH;
    if (language == "zh")
        return has("Hant") || has("TW") || has("HK") || has("MO") ? CHINESEBIG5 : GB2312;
    for (const Entry& entry : table)
        if (entry.Language == language)
            return entry.Charset;
    return ANSI;
}

// --- keys --------------------------------------------------------------------------------------------

bool TCustomZozaRizaEdit::KeyDown(std::uint16_t key, int shift)
{
    TRVEditRVData& data = EditData();
    const bool shiftHeld = shift & qv::ssShift;
    const bool ctrl = shift & qv::ssCtrl;
    const bool alt = shift & qv::ssAlt;
    data.EnsureItemExists();
    if (key == qv::VK_RETURN && (EditorOptions & rvoDoNotWantReturns))
        return true;
    // The viewer's keys: copying, and Enter on a focused item (an editor has none, so Enter goes
    // on to the editor).
    if (TCustomZozaRiza::KeyDown(key, shift) && key != qv::VK_RETURN)
        return true;
    if ((key == 'Z' && ctrl && !alt) || (key == VK_BACK && alt)) {
        if (shiftHeld)
            Redo();
        else
            Undo();
        return true;
    }
    if (key == qv::VK_ESCAPE && data.CancelResize())
        return true;
    if (ctrl && !shiftHeld && (key == qv::VK_UP || key == qv::VK_DOWN)) {
        // The view moves by one unit; the caret stays.
        TCustomZozaRizaEdit* root = GetRootEditor();
        root->ScrollToVPos(root->VPos() + (key == qv::VK_UP ? -1 : 1));
        return true;
    }

    // First pass: the selection.
    bool selectionChanged = false;
    if (key == VK_BACK || key == qv::VK_DELETE) {
        if (data.SelectionExists(false, true)) {
            if (key == qv::VK_DELETE && shiftHeld) {
                CutDefault();
            } else if (TRVChangeCheck change(*this); change) {
                data.DeleteSelection();
                Repaint();
            }
            return true;
        }
    } else if (key == VK_CONTROL || IsIgnoredKey(key)) {
        if (key == VK_CONTROL && (EditorOptions & rvoCtrlJumps) && !(data.GetFlags() & rvflUseJumps)) {
            data.ActivateJumps(false);
            GenerateMouseMove();
        }
        return false;
    } else if (IsCaretKey(key)) {
        GetRootEditor()->RecheckModifiedWord(&data, data.GetCaretItemNo());
        if (shiftHeld) {
            data.CollapseSelectionToCaret();
            selectionChanged = true;
        } else {
            selectionChanged = data.SelectionExists(false, false);
            data.Deselect(nullptr, false);
        }
    } else {
        if (IsCopyShortCut(shift, key))
            return true;
        if (IsCutShortCut(shift, key)) {
            CutDefault();
            return true;
        }
        if (IsPasteShortCut(shift, key)) {
            Paste();
            return true;
        }
        // A character key removes the selection before its character arrives.
        if (!alt && !ctrl && key != qv::VK_INSERT && !data.PartialSelectedItem && data.SelectionExists(false, false)) {
            TRVChangeCheck change(*this);
            if (!change)
                return true;
            data.DeleteSelection();
            selectionChanged = true;
        }
    }

    // Second pass: the key's own work.
    auto getOut = [this](TRVGetOutDirection direction) {
        if (OnCaretGetOut)
            OnCaretGetOut(*GetRootEditor(), direction);
    };
    switch (key) {
    case VK_BACK: DoBackspace(ctrl); return true;
    case qv::VK_DELETE: DoDelete(ctrl); return true;
    case qv::VK_TAB:
        // The system makes no character of Ctrl+Tab; the editor types the tab itself.
        if (ctrl)
            qv::PostCall(this, [this] { Guarded([this] { CharMessage('\t'); }); });
        break;
    case qv::VK_RETURN:
        if (!(shiftHeld && (EditorOptions & rvoDoNotWantShiftReturns)))
            DoEnter(shiftHeld);
        return true;
    case qv::VK_PRIOR: data.MoveCaretPageUp(); break;
    case qv::VK_NEXT: data.MoveCaretPageDown(); break;
    case qv::VK_END:
        if (data.MoveCaretEnd(ctrl))
            getOut(rvdBottom);
        break;
    case qv::VK_HOME:
        if (data.MoveCaretHome(ctrl))
            getOut(rvdTop);
        break;
    case qv::VK_LEFT:
    case qv::VK_RIGHT: {
        // In a right-to-left editor the arrows move the other way.
        const bool right = (key == qv::VK_RIGHT) != (GetBiDiMode() == rvbdRightToLeft);
        if (right ? data.MoveCaretRight(shiftHeld, ctrl) : data.MoveCaretLeft(shiftHeld, ctrl))
            getOut(right ? rvdRight : rvdLeft);
        break;
    }
    case qv::VK_UP:
        if (data.MoveCaretUp(shiftHeld, ctrl))
            getOut(rvdUp);
        break;
    case qv::VK_DOWN:
        if (data.MoveCaretDown(shiftHeld, ctrl))
            getOut(rvdDown);
        break;
    default:
        if (selectionChanged)
            Invalidate();
        return selectionChanged;
    }

    // After the caret keys and Tab. Tab moves no caret and set no anchor in the first pass: the
    // anchor left by an earlier click or selection would otherwise become a selection.
    if (shiftHeld) {
        if (key == qv::VK_TAB)
            data.CollapseSelectionToCaret();
        data.ExtendSelectionToCaret();
    }
    else if (selectionChanged)
        data.DoSelect();
    if (selectionChanged)
        Invalidate();
    if (CustomCaretInterval >= 1)
        data.DrawCustomCaret();
    return true;
}

void TCustomZozaRizaEdit::KeyUp(std::uint16_t key, int shift)
{
    if (key == VK_CONTROL) {
        EditData().DeactivateJumps();
        GenerateMouseMove();
    }
    DoKeyUpEvent(key, shift);
}

void TCustomZozaRizaEdit::KeyPress(char& key)
{
    TRVEditRVData& data = EditData();
    if (data.StateFlags & rvstKeyDownInserted)
        return;
    const auto code = static_cast<unsigned char>(key);
    if (code == 13 && (EditorOptions & rvoDoNotWantReturns)) {
        key = 0;
        data.Beep();
        return;
    }
    if ((code < 32 && code != '\t') || code == 127) {
        if (OnKeyPress)
            OnKeyPress(*this, key);
        return;
    }
    TRVChangeCheck change(*this, TRVChangeAsk::Typing);
    if (!change)
        return;
    if (OnKeyPress)
        OnKeyPress(*this, key);
    if (key == 0)
        return;
    if (data.PartialSelectedItem) {
        data.Beep();
        return;
    }
    DeleteSelection();
    if (key == '\t') {
        TRVStyle* style = GetStyle();
        if (!style || style->SpacesInTab <= 0)
            InsertTab();
        else
            InsertText(std::string(static_cast<size_t>(style->SpacesInTab), ' '));
        return;
    }
    data.KeyPress(key);
}

bool TCustomZozaRizaEdit::DoBackspace(bool ctrl)
{
    TRVEditRVData& data = EditData();
    // Removing characters inside a word is typing to the change check: live spelling keeps the
    // item's marks and checks the word once the caret leaves it.
    TRVChangeCheck change(*this, data.BackspaceEditsWord(ctrl) ? TRVChangeAsk::Typing : TRVChangeAsk::Edit);
    if (!change)
        return false;
    // A key that leaves the paragraphs around the caret as they were leaves no step to undo.
    TRVUnchangedParagraphs unchanged = TRVUnchangedParagraphs::AroundCaret(data);
    if (!data.DeleteBackward(ctrl, false, false) || unchanged.DropRecordsIfUnchanged())
        return false;
    data.Change();
    return true;
}

bool TCustomZozaRizaEdit::DoDelete(bool ctrl)
{
    TRVChangeCheck change(*this);
    TRVEditRVData& data = EditData();
    if (!change)
        return false;
    TRVUnchangedParagraphs unchanged = TRVUnchangedParagraphs::AroundCaret(data);
    if (!data.DeleteForward(ctrl, false) || unchanged.DropRecordsIfUnchanged())
        return false;
    data.Change();
    return true;
}

bool TCustomZozaRizaEdit::DoEnter(bool shift)
{
    TRVChangeCheck change(*this);
    TRVEditRVData& data = EditData();
    if (!change || !data.InsertNewLine(shift))
        return false;
    data.RefreshParentControl();
    data.Change();
    return true;
}

// --- characters -------------------------------------------------------------------------------------

bool TCustomZozaRizaEdit::KeyDownMessage(std::uint16_t key, int shift)
{
    TRVEditRVData& data = EditData();
    data.StateFlags &= ~rvstKeyDownInserted;
    // Layouts whose characters are always Unicode type into a Unicode style from the first key on.
    if (KeyboardLayoutTypesUnicode(GetKeyboardCodePage(), GetKeyboardLanguageId()))
        SwitchToDefUnicodeStyle();
    if (!DoKeyDownEvent(key, shift))
        return true;
    return KeyDown(key, shift);
}

void TCustomZozaRizaEdit::CharMessage(unsigned code)
{
    TRVEditRVData& data = EditData();
    if (data.StateFlags & rvstKeyDownInserted)
        return;
    if (code < 256) {
        char key = static_cast<char>(code);
        KeyPress(key);
        return;
    }
    // A double-byte character of the keyboard's code page, lead byte low.
    SwitchToDefUnicodeStyle();
    const std::string bytes{static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF)};
    const std::string raw = AnsiToRawUnicode(GetKeyboardCodePage(), bytes);
    if (raw.size() == 2 && StyleIsUnicode(GetStyle(), GetCurTextStyleNo())) {
        if (data.PartialSelectedItem) {
            data.Beep();
            return;
        }
        if (TRVChangeCheck change(*this, TRVChangeAsk::Typing); change)
            data.InsertTypedText(raw, RawUnicodeToWideString(raw)[0]);
    } else if (!raw.empty()) {
        InsertRawUnicodeText(raw);
    }
}

int TCustomZozaRizaEdit::UnicodeCharMessage(char32_t character)
{
    if (character == 0xFFFF)
        return 1;
    TRVEditRVData& data = EditData();
    SwitchToDefUnicodeStyle();
    if (!GetStyle())
        return 0;
    if (data.PartialSelectedItem) {
        data.Beep();
        return 0;
    }
    TRVChangeCheck change(*this, TRVChangeAsk::Typing);
    if (!change)
        return 0;
    data.DeleteSelection();
    // A character that the current 8-bit style's code page lacks goes into a Unicode style, so
    // that it is not replaced by a question mark; one beyond the 16-bit plane as its surrogate pair.
    const std::u16string wide = Utf16Of(character);
    SwitchToUnicodeStyleFor(wide);
    const int current = GetCurTextStyleNo();
    const std::string raw = WideStringToRawUnicode(wide);
    if (StyleIsUnicode(GetStyle(), current))
        data.InsertTypedText(raw, wide[0]);
    else
        data.InsertTypedText(RawUnicodeToAnsi(data.GetStyleCodePage(current), raw), wide[0]);
    return 0;
}

bool TCustomZozaRizaEdit::SysCharMessage(unsigned code)
{
    // Alt+Backspace has undone in KeyDown; the system must not beep for it.
    return code == VK_BACK && GetUndoLimit() != 0;
}

bool TCustomZozaRizaEdit::EightBitCharCode(char32_t character, unsigned& code)
{
    const int current = GetCurTextStyleNo();
    if (StyleIsUnicode(GetStyle(), current))
        return KeyboardCode(character, code);
    if (character < 0x80) {
        code = static_cast<unsigned>(character);
        return true;
    }
    const std::string raw = WideStringToRawUnicode(Utf16Of(character));
    const TRVCodePage codePage = EditData().GetStyleCodePage(current);
    if (!CodePageHolds(codePage, raw))
        return false;
    const std::string bytes = RawUnicodeToAnsi(codePage, raw);
    if (bytes.size() != 1)
        return false;
    code = static_cast<unsigned char>(bytes[0]);
    return true;
}

void TCustomZozaRizaEdit::CharInput(char32_t character)
{
    if (character < 32 || character == 127) {
        CharMessage(static_cast<unsigned>(character));
        return;
    }
    const bool unicodeInput
        = RVEditInputMode == 1 || KeyboardLayoutTypesUnicode(GetKeyboardCodePage(), GetKeyboardLanguageId());
    unsigned code = 0;
    if (!unicodeInput && EightBitCharCode(character, code)) {
        CharMessage(code);
        return;
    }
    UnicodeCharMessage(character);
}

bool TCustomZozaRizaEdit::KeyInput(std::uint16_t key, int shift, std::u16string_view text)
{
    // The keys the editor does not ask for are the dialog's.
    const int dlgCode = GetDlgCode();
    if ((key == qv::VK_RETURN || key == qv::VK_ESCAPE) && !(dlgCode & DLGC_WANTALLKEYS))
        return false;
    if (key == qv::VK_TAB && !(shift & qv::ssCtrl) && !(dlgCode & DLGC_WANTTAB))
        return false;
    if (key == 0 && text.empty())
        return false;
    bool used = KeyDownMessage(key, shift);
    // The system makes no character of Delete and of Ctrl+Tab.
    if (text.empty() || key == qv::VK_DELETE || (key == qv::VK_TAB && (shift & qv::ssCtrl)))
        return used;
    const bool system = (shift & qv::ssAlt) && !(shift & qv::ssCtrl);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t character = text[i];
        if (character >= 0xD800 && character < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000) {
            character = 0x10000 + ((character - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (system)
            used = SysCharMessage(static_cast<unsigned>(character)) || used;
        else
            CharInput(character);
    }
    return used || !system;
}

bool TCustomZozaRizaEdit::InputLangChange(int charset)
{
    TRVStyle* style = GetStyle();
    TRVEditRVData& data = EditData();
    if (!style || data.GetItemCount() == 0 || !(EditorOptions & rvoAutoSwitchLang))
        return false;
    const int current = GetCurTextStyleNo();
    if (StyleIsUnicode(style, current))
        return false;
    TFontInfos& fonts = style->TextStyles();
    int found = fonts.FindStyleWithCharset(current, charset);
    if (found < 0)
        found = data.AddTextStyleVariant(current, charset, false);
    SetCurTextStyleNo(found);
    return true;
}

// --- the input method ---------------------------------------------------------------------------------

void TCustomZozaRizaEdit::ImeStartComposition()
{
    if (!GetStyle())
        return;
    SwitchToDefUnicodeStyle();
}

void TCustomZozaRizaEdit::ImeComposition(std::u16string_view result)
{
    const size_t zero = result.find(u'\0');
    if (zero != std::u16string_view::npos)
        result = result.substr(0, zero);
    if (result.empty())
        return;
    if (TRVChangeCheck change(*this); change)
        InsertRawUnicodeText(WideStringToRawUnicode(result));
}

void TCustomZozaRizaEdit::SetPreeditText(std::u16string_view text)
{
    if (text == m_preeditText)
        return;
    const QRect before = PreeditRect();
    m_preeditText = std::u16string(text);
    const QRect after = PreeditRect();
    viewport()->update(before.united(after));
}

// --- Qt handlers ----------------------------------------------------------------------------------

void TCustomZozaRizaEdit::keyPressEvent(QKeyEvent* event)
{
    bool used = false;
    Guarded([&] {
        used = KeyInput(qv::VirtualKeyOf(*event), qv::ShiftStateOf(event->modifiers()), qv::FromQString(event->text()));
    });
    event->setAccepted(used);
}

void TCustomZozaRizaEdit::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats its press, not its release. The release is the editor's: the controls
    // around it (a cell editor's editor) do not get it too.
    if (!event->isAutoRepeat())
        Guarded([&] { KeyUp(qv::VirtualKeyOf(*event), qv::ShiftStateOf(event->modifiers())); });
    event->accept();
}

void TCustomZozaRizaEdit::inputMethodEvent(QInputMethodEvent* event)
{
    Guarded([&] {
        const std::u16string commit = qv::FromQString(event->commitString());
        const std::u16string preedit = qv::FromQString(event->preeditString());
        if (m_preeditText.empty() && (!commit.empty() || !preedit.empty()))
            ImeStartComposition();
        if (!commit.empty())
            ImeComposition(commit);
        SetPreeditText(preedit);
    });
    event->accept();
}

QVariant TCustomZozaRizaEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<TCustomZozaRizaEdit*>(this);
    QVariant result;
    self->Guarded([&] {
        switch (query) {
        case Qt::ImEnabled: result = !self->GetReadOnly(); break;
        case Qt::ImCursorRectangle:
            result = qv::ToQRect(self->CaretClientRect()).translated(viewport()->pos());
            break;
        case Qt::ImFont: result = qv::ToQFont(self->CurrentTextFont()); break;
        case Qt::ImHints: result = static_cast<int>(Qt::ImhMultiLine); break;
        default: result = TCustomZozaRiza::inputMethodQuery(query);
        }
    });
    return result;
}
