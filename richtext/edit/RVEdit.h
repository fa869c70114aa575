// The rich-text editor: a viewer whose document is an editing document. It holds the edit
// protocol every change follows (BeforeChange … Change), forwards every edit to the cell editor
// open inside it, keeps read-only mode, the current styles and their events, the undo and redo
// entry points, the public edit operations, and turns keys, characters, the input method and
// focus into edits and caret moves. The class is split over RVEdit.cpp (the protocol, undo,
// messages, focus and the caret), RVEdit_Keys.cpp (keyboard, characters and the input method)
// and RVEdit_Ops.cpp (the public operations) behind this header.
#pragma once

#include "richtext/core/RVUni.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/layout/RVDragDrop.h"
#include "richtext/layout/ZozaRiza.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRVEditRVData;
class TRVRTFReaderProperties;
class TStream;
class TRVGraphic;
class TRVSmartPopupProperties;

using TRVEditorOptions = std::uint16_t;
constexpr TRVEditorOptions rvoClearTagOnStyleApp = 1 << 0;
constexpr TRVEditorOptions rvoCtrlJumps = 1 << 1;
constexpr TRVEditorOptions rvoDoNotWantReturns = 1 << 2;
constexpr TRVEditorOptions rvoDoNotWantShiftReturns = 1 << 3;
constexpr TRVEditorOptions rvoWantTabs = 1 << 4;
constexpr TRVEditorOptions rvoAutoSwitchLang = 1 << 5;
constexpr TRVEditorOptions rvoHideReadOnlyCaret = 1 << 6;
constexpr TRVEditorOptions rvoNoImageResize = 1 << 7;
constexpr TRVEditorOptions rvoNoCaretHighlightJumps = 1 << 8;

using TRVDragDropFormats = std::uint8_t;
constexpr TRVDragDropFormats rvddRVF = 1 << 0;
constexpr TRVDragDropFormats rvddRTF = 1 << 1;
constexpr TRVDragDropFormats rvddText = 1 << 2;
constexpr TRVDragDropFormats rvddUnicodeText = 1 << 3;
constexpr TRVDragDropFormats rvddBitmap = 1 << 4;
constexpr TRVDragDropFormats rvddMetafile = 1 << 5;
constexpr TRVDragDropFormats rvddURL = 1 << 6;
constexpr TRVDragDropFormats rvddFiles = 1 << 7;

enum TRVGetOutDirection { rvdLeft, rvdUp, rvdRight, rvdDown, rvdTop, rvdBottom };
enum TRVDropFileAction { rvdfNone, rvdfInsert, rvdfLink };
// Drop effects as the editor's drop events see them; the possible effects are a set of these
// (bit 1 copy, bit 2 move, bit 3 link).
enum TRVOleDropEffect { rvdeNone = 0, rvdeCopy = 1, rvdeMove = 2, rvdeLink = 4 };
using TRVOleDropEffects = std::uint8_t;

// --- the clipboard blocks the editor reads; none reads past the block it is given ---
// The RVF of a "ZozaRiza Format" block: the bytes after its 32-bit count, as many as the count
// says and the block holds (a negative count or one beyond the block is cut to the bytes
// present); nothing for a block under 4 bytes.
std::optional<std::string> RVFOfClipboardBlock(std::string_view block);
// The base folder of pictures in RTF pasted with an "HTML Format" block: its "SourceURL:" line
// (read within the block, up to a zero, CR or LF, UTF-8). An http or https address keeps its
// scheme and gives its folder ("https://host/dir/"); a file address gives its local folder with
// "/" ("/home/x/dir/"); empty when there is no such line.
std::string RVBasePathOfHtmlBlock(std::string_view block);
// The title of a dropped address from a "FileGroupDescriptor" block: the file name of its first
// descriptor (from byte 76, up to its zero and the block's end) without its last 4 characters
// (".url") when it has at least 5; empty when the block has none.
std::string RVTitleOfFileGroupDescriptor(std::string_view block);

// The conversion a style operation applies to every style of its range: the style number, the
// paragraph style of the text it belongs to (for a paragraph style: the style itself), the user
// value and whether the style is applied to existing text; returns the new number.
using TRVStyleConversionProc = std::function<int(int styleNo, int paraNo, int userData, bool appliedToText)>;

// The window timer that makes the system caret blink (timers 1 and 2 are the viewer's, 3 the
// custom caret's).
constexpr int RVCaretBlinkTimer = 4;
// The window timer of the custom caret.
constexpr int RVCustomCaretTimer = 3;

// What the editor answers the dialog manager (WM_GETDLGCODE): the arrow keys and characters
// always, Tab with rvoWantTabs, all keys (Enter and Escape among them) without rvoDoNotWantReturns.
constexpr int DLGC_WANTARROWS = 0x01;
constexpr int DLGC_WANTTAB = 0x02;
constexpr int DLGC_WANTALLKEYS = 0x04;
constexpr int DLGC_WANTCHARS = 0x80;

// The keyboard input mode of every editor: 0 types a character the keyboard's code page holds as
// that 8-bit character and any other as Unicode; 1 types every character as Unicode.
extern int RVEditInputMode;
// The keyboard layouts whose characters the 8-bit path cannot carry (a locale without an ANSI
// code page, the Cyrillic layouts of Kazakh, Kyrgyz, Tatar, Mongolian, Azeri, Uzbek and Serbian,
// the Latin layout of Azeri): their characters are always typed as Unicode.
bool KeyboardLayoutTypesUnicode(TRVCodePage codePage, unsigned languageId);
// The character set of an input language given as a locale name with its script ("cs_CZ-Latn",
// "sr_RS-Cyrl", "zh_TW-Hant"); ANSI_CHARSET (0) for a language without a set of its own.
int CharsetOfInputLanguage(std::string_view locale);

class TCustomZozaRizaEdit : public TCustomZozaRiza, public TRVOleDropControl {
    Q_OBJECT
public:
    explicit TCustomZozaRizaEdit(QWidget* parent = nullptr);
    ~TCustomZozaRizaEdit() override;

    // --- settings ---
    bool Modified = false;
    TRVEditorOptions EditorOptions = rvoCtrlJumps | rvoWantTabs;
    TRVDragDropFormats AcceptDragDropFormats = 191;
    // Blink period of the custom caret in ms; 0 or less: no blinking timer.
    int CustomCaretInterval = 0;
    // The conversion of the style operation in progress; empty otherwise.
    TRVStyleConversionProc ConversionHandler;

    // --- events (Sender is always the root editor) ---
    std::function<void(TCustomZozaRizaEdit&)> OnChange;
    std::function<void(TCustomZozaRizaEdit&, bool& canEdit)> OnChanging;
    std::function<void(TCustomZozaRizaEdit&)> OnCaretMove;
    std::function<void(TCustomZozaRizaEdit&)> OnCurParaStyleChanged;
    std::function<void(TCustomZozaRizaEdit&)> OnCurTextStyleChanged;
    std::function<void(TCustomZozaRizaEdit&, int styleNo, int userData, bool appliedToText, int& newStyleNo)>
        OnStyleConversion;
    std::function<void(TCustomZozaRizaEdit&, int styleNo, int userData, bool appliedToText, int& newStyleNo)>
        OnParaStyleConversion;
    std::function<void(TCustomZozaRizaEdit&, TRVGetOutDirection direction)> OnCaretGetOut;
    std::function<void(TCustomZozaRizaEdit&, const std::string& oldText, TCustomRVData* rvData, int itemNo,
        TRVTag& newTag, int& newStyleNo)>
        OnItemTextEdit;
    // An item was resized with the mouse (val1 and val2 -1) or a table's column (val1 1, val2
    // the column) or row (val1 0, val2 the row).
    std::function<void(TCustomZozaRizaEdit&, TCustomRVData* rvData, int itemNo, int val1, int val2)> OnItemResize;
    // A typed 8-bit character before it is inserted; clearing the key (0) drops it.
    std::function<void(TCustomZozaRizaEdit&, char& key)> OnKeyPress;
    // Before a paste; clearing doDefault leaves the paste to the handler.
    std::function<void(TCustomZozaRizaEdit&, bool& doDefault)> OnPaste;
    // Files dropped: the handler may insert them itself (doDefault cleared) and say how
    // (fileAction other than rvdfNone counts as done).
    std::function<void(TCustomZozaRizaEdit&, const std::vector<std::string>& files, TRVDropFileAction& fileAction,
        bool& doDefault)>
        OnDropFiles;
    // Drag and drop over the editor; points in the root editor's client coordinates, effects
    // TRVOleDropEffect values.
    std::function<void(TCustomZozaRizaEdit&, qv::DataObject& data, int shift, int x, int y,
        TRVOleDropEffects possibleEffects, int& dropEffect)>
        OnOleDragEnter;
    std::function<void(TCustomZozaRizaEdit&, int shift, int x, int y, TRVOleDropEffects possibleEffects,
        int& dropEffect)>
        OnOleDragOver;
    // Clearing doDefault keeps the drop to the handler; its effect is the drop's.
    std::function<void(TCustomZozaRizaEdit&, qv::DataObject& data, int shift, int x, int y,
        TRVOleDropEffects possibleEffects, int& dropEffect, bool& doDefault)>
        OnOleDrop;
    std::function<void(TCustomZozaRizaEdit&)> OnOleDragLeave;
    // The custom caret (CustomCaretInterval above 0): its rectangle in client coordinates may be
    // changed, and the handler draws it on the control's canvas.
    std::function<void(TCustomZozaRizaEdit&, qv::TRect& rect)> OnMeasureCustomCaret;
    std::function<void(TCustomZozaRizaEdit&, qv::Canvas& canvas, const qv::TRect& rect)> OnDrawCustomCaret;

    // The document.
    TRVEditRVData& EditData();
    // The viewer's events, and, from another editor, the editing events (not OnChange,
    // OnChanging or OnCaretGetOut); a cell editor behaves like the editor it sits in this way.
    void AssignEvents(TCustomZozaRiza& source);
    // Raises EZozaRizaError "Not supported in editor" for any value but rvtnNone.
    void SetTabNavigation(TRVTabNavigationType value);

    // The smart pop-up button beside the caret's item of the innermost editor, made in the root
    // document when it has none; false (no button) without a style sheet or a caret item.
    bool ShowSmartPopupButton();
    // When the root document has a smart pop-up button, it moves to the caret's item of the
    // innermost editor (the caret moved).
    void SetSmartPopupTarget();

    // --- the chain of editors ---
    // The editor that holds the caret: this one, or down the open cell editors.
    TCustomZozaRizaEdit* GetInnermostEditor();
    // The editor of the absolute root document; events are fired with it as Sender.
    TCustomZozaRizaEdit* GetRootEditor();
    // The open cell editor of this editor when it is an editor; nullptr otherwise.
    TCustomZozaRizaEdit* InplaceEditEditor();

    // --- the edit protocol ---
    // Refused (with the document's beep) when read-only, without a style sheet, while an item
    // holds the mouse (unless fromOutside) or when OnChanging refuses.
    virtual bool BeforeChange(bool fromOutside);
    bool CanChange() { return BeforeChange(true); }
    // The start of an insertion: selection deleted as part of one insert action in group mode.
    bool BeginEditing();
    void EndEditing();
    void Change();
    virtual void DoChange(bool clearRedo);
    // An edit that BeforeChange let through changed nothing (or told its change only inside an
    // undo group that has ended): the live-spelling worker that BeforeChange stopped goes on,
    // and the document is not marked modified. TRVChangeCheck calls it at the end of such an
    // edit; inside an undo group it does nothing, the Change ending the group lets it go on.
    void NothingChanged();
    // The changes notified so far outside an undo group (those DoChange lets live spelling go on
    // after) in the root editor and the cell editors inside it, counted in the root editor: an
    // edit tells by it whether it notified one.
    unsigned ChangeCount();
    virtual void DoCurParaStyleChanged();
    virtual void DoCurTextStyleChanged();
    void DoCaretMove();
    virtual void SelectionChanged() { }

    // --- read-only ---
    virtual void SetReadOnly(bool value);
    virtual bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnlyQuietly(bool value) { m_readOnly = value; }

    // --- undo and redo ---
    // Runs a command of the user's: when it raises an error, what it recorded for undo in the
    // root editor and the cell editors open in it is taken back (undone, newest first, and gone
    // from the redo lists) and the editors are as modified as before, so that an error means
    // nothing happened; then the error goes on. An error while taking back is printed; the
    // command's goes on.
    void RunTakenBackOnError(const std::function<void()>& command);
    int GetUndoLimit() const;
    void SetUndoLimit(int value);
    // The kind of the last undo (redo) action; 0 when nothing can be undone.
    TRVUndoKind CanUndo();
    TRVUndoKind CanRedo();
    virtual void Undo();
    virtual void Redo();
    void BeginUndoGroup(TRVUndoKind kind);
    void SetUndoGroupMode(bool on);
    void ClearUndo();
    // Closes the open cell editor, then undoes (redoes); what the posted messages of the
    // platform did.
    void UndoAfterClosingCellEditor();
    void RedoAfterClosingCellEditor();
    // The undo and redo messages of an edit control: each answers whether there was something to
    // undo (redo); Undo always runs (beeping when there is nothing), Redo only when it can.
    virtual bool UndoMessage();
    virtual bool RedoMessage();

    // --- current styles ---
    int GetCurParaStyleNo();
    // Resolved for the current paragraph style.
    int GetCurTextStyleNo();
    int GetRawCurTextStyleNo();
    void SetCurParaStyleNo(int value);
    void SetCurTextStyleNo(int value);
    // When the current text style is not Unicode and DefUnicodeStyle is a valid style, it
    // becomes the current text style.
    void SwitchToDefUnicodeStyle();
    // SwitchToDefUnicodeStyle; then, when the current text style is still 8-bit and its code
    // page lacks a character of text, a Unicode text style equal to it in all else becomes the
    // current one (the first such style, else one added to the style sheet), so that text keeps
    // every character (TCustomRVData::GetTextStyleHolding, which a text file's loader takes as
    // well). Nothing without a style sheet.
    void SwitchToUnicodeStyleFor(std::u16string_view text);

    // --- edit operations (RVEdit.cpp and RVEdit_Ops.cpp) ---
    // Each is called on the open cell editor instead when one is open, unless marked "own".
    virtual void DeleteSelection();
    // When BeforeChange allows and copying is configured (CopyDefault), the selection is deleted.
    // Own.
    void CutDefault();
    // Insertions: the selection is replaced as one undoable action; false (the item freed) when
    // the editor refuses the change.
    bool InsertItem(const std::string& name, std::unique_ptr<TCustomRVItemInfo> item);
    bool InsertBreak(int width, TRVBreakStyle style, qv::TColor color);
    // The item owns the picture.
    bool InsertPicture(const std::string& name, std::unique_ptr<TRVGraphic> graphic, TRVVAlign vAlign);
    // A tab item in the current text style.
    bool InsertTab();
    // One text item in the current text style with the tag; tabs become SpacesInTab blanks.
    bool InsertTextWithTag(const std::string& text, const TRVTag& tag);
    // The same for UTF-16 text: a Unicode style keeps every character, an 8-bit one takes them
    // in its code page.
    bool InsertTextWithTagW(const std::u16string& text, const TRVTag& tag);
    void InsertText(const std::string& text, bool caretBefore = false);
    void InsertTextW(const std::u16string& text, bool caretBefore = false);
    // 8-bit and UTF-16 text files: false when the file cannot be read or UTF-16 text has an odd
    // length (nothing changes then), or when the insertion failed halfway (what it changed is
    // one undoable change); true (nothing inserted) when the editor refuses the change.
    bool InsertTextFromFile(const std::string& fileName);
    bool InsertTextFromFileW(const std::string& fileName);
    // UTF-16 text (bytes, low byte first) from the keyboard, the input method or the clipboard,
    // in the default Unicode style. Own.
    void InsertRawUnicodeText(const std::string& rawUnicode);
    // Own; beep while a cell editor is open.
    void InsertPageBreak();
    void RemoveCurrentPageBreak();
    void ApplyParaStyle(int paraNo);
    void ApplyParaStyleConversion(int userData);
    // The paragraph style template of that index (negative: the templates removed) applied to
    // the paragraphs of the selection; equal paragraph styles are reused, others appended.
    void ApplyParaStyleTemplate(int templateIndex);
    void ApplyTextStyle(int styleNo);
    void ApplyStyleConversion(int userData);
    // The text style template of that index (negative: the paragraph's template) applied to the
    // selected text (whole paragraphs with wholeParagraphs).
    void ApplyTextStyleTemplate(int templateIndex, bool wholeParagraphs);
    void ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom);
    void RemoveLists();
    void ChangeListLevels(int step);
    // Changing items of this editor's own document (not forwarded); the Current… variants are
    // forwarded and change the caret's item. Each is one undoable action.
    bool SetItemTextUndoable(int itemNo, const std::string& text);
    // Raise EZozaRizaError "Can't get or set this kind of information for this item" for an item
    // of another kind.
    void SetBreakInfoUndoable(int itemNo, int width, TRVBreakStyle style, qv::TColor color, const TRVTag& tag);
    // graphic nullptr keeps the item's picture (the new item shows a copy; undo gives back the
    // first picture object).
    void SetPictureInfoUndoable(int itemNo, const std::string& name, std::unique_ptr<TRVGraphic> graphic,
        TRVVAlign vAlign, const TRVTag& tag);
    void SetCurrentBreakInfo(int width, TRVBreakStyle style, qv::TColor color, const TRVTag& tag);
    void SetCurrentPictureInfo(const std::string& name, std::unique_ptr<TRVGraphic> graphic, TRVVAlign vAlign,
        const TRVTag& tag);
    void SetItemTagUndoable(int itemNo, const TRVTag& tag);
    void SetCurrentTag(const TRVTag& tag);
    void SetItemExtraIntPropertyUndoable(int itemNo, int property, int value, bool reformat);
    void SetCurrentItemExtraIntProperty(int property, int value, bool reformat);
    void SetItemExtraStrPropertyUndoable(int itemNo, int property, const std::string& value, bool notify);
    void SetCurrentItemExtraStrProperty(int property, const std::string& value, bool notify);
    // The bracket around a change of an item made from outside: Begin notes the paragraph's
    // width, End reformats after the change (the whole document when the width rule asks).
    void BeginItemModify(int itemNo, int& width);
    void EndItemModify(int itemNo, int width);
    void BeginCurrentItemModify(int& width);
    void EndCurrentItemModify(int width);
    // A picture becomes a hyperlink picture and back (itemNo -1: the caret's item); nothing for
    // other items.
    void ConvertToHotPicture(int itemNo);
    void ConvertToPicture(int itemNo);

    // --- streams, the clipboard and drops (RVEdit_Paste.cpp) ---
    // True (nothing inserted) when the editor refuses the change; with a partially selected item
    // or a selection that may not be deleted a beep and true. Otherwise the stream's items
    // replace the selection as one action; false when the stream does not read.
    bool InsertRVFFromStream(TStream& stream);
    bool InsertRTFFromStream(TStream& stream);
    // Own; false when the file cannot be read. RTF pictures are looked up in the file's folder.
    bool InsertRVFFromFile(const std::string& fileName);
    bool InsertRTFFromFile(const std::string& fileName);
    // Whether the clipboard holds something Paste takes.
    bool CanPaste();
    bool CanPasteRVF();
    bool CanPasteRTF();
    // The clipboard at the caret: the library's own format, else RTF, else text, files, a
    // picture; after OnPaste. A failure beeps and keeps what was inserted as one action.
    virtual void Paste();
    // Single formats; each answers whether it inserted (PasteRTF: whether the data was there).
    bool PasteRVF();
    bool PasteRTF();
    void PasteText();
    void PasteTextW();
    // useText: the clipboard's text names the picture.
    bool PasteBitmap(bool useText);
    bool PasteMetafile(bool useText);
    // Picture files of the clipboard's file list, each with its file name stored, as one action;
    // files that are no pictures are skipped. True when any was inserted.
    bool PasteGraphicFiles(bool useNames);
    // The paste message of an edit control: whether the format (0: any) can be pasted.
    bool CanPasteMessage(qv::ClipFormat format);

    // --- drops (RVEdit_Paste.cpp; the drop target calls them) ---
    bool OleCanAcceptFormat(qv::ClipFormat format) override;
    void CallOleDragEnterEvent(qv::DataObject& data, int keyState, int x, int y, int allowed, int& effect) override;
    bool OleDragEnter(int x, int y) override;
    bool OleDragOver(int x, int y) override;
    void CallOleDragOverEvent(int keyState, int x, int y, int allowed, int& effect) override;
    void OleDragLeave() override;
    // The dropped data inserted at the drop caret as one action and left selected; a drop
    // inside the selection only moves the caret. Returns the effect; none when nothing changed.
    // A drop that fails is taken back whole (RunTakenBackOnError) and its error shown.
    int OleDrop(qv::DataObject& data, bool move, int keyState, int x, int y, int allowed) override;
    bool IsDragging() override;
    TRVDropTarget* DropTarget() { return m_dropTarget.get(); }

    // --- queries (RVEdit_Ops.cpp) ---
    // The caret's item and offset in this editor's own document; -1 without caret. Own.
    int GetCurItemNo();
    int GetOffsetInCurItem();
    // The caret's item of the innermost editor (the document gets an item when empty; before the
    // first format its first item): its style number, tag, stored text and object; without any
    // item (no style sheet) 0, an empty tag, empty text and nullptr.
    int GetCurItemStyle();
    const TRVTag& GetCurrentTag();
    std::string GetCurrentItemText();
    TCustomRVItemInfo* GetCurrentItem();
    // The caret's item of the deepest editor of the chain whose caret item passes isOfClass:
    // that editor and item; false (both unchanged) when none does.
    bool GetCurrentItemOfClass(const std::function<bool(const TCustomRVItemInfo&)>& isOfClass,
        TCustomZozaRizaEdit*& editor, TCustomRVItemInfo*& item);
    template <class T>
    bool GetCurrentItemOfClass(TCustomZozaRizaEdit*& editor, T*& item)
    {
        TCustomRVItemInfo* found = nullptr;
        if (!GetCurrentItemOfClass([](const TCustomRVItemInfo& i) { return dynamic_cast<const T*>(&i) != nullptr; },
                editor, found))
            return false;
        item = static_cast<T*>(found);
        return true;
    }
    // The next occurrence of the 8-bit text, selected and scrolled into view; options bit 0
    // match case, bit 1 downwards, bit 2 whole word. False when there is none. Own.
    bool SearchText(const std::string& text, unsigned options);
    // The misspelt word at the caret (or at the start of the text item after a non-text caret
    // item): its text (8-bit, in the code page of its style) and the text style it is drawn in
    // (its paragraph's own for an item that names none), selected with select; false when the
    // caret is in none.
    bool GetCurrentMisspelling(bool select, std::string& word, int& styleNo);

    // --- keyboard and character input (RVEdit_Keys.cpp) ---
    // The key-down handling: editing keys, caret movement, undo shortcuts, view scrolling by
    // Ctrl+Up and Ctrl+Down. True when the key was used up.
    bool KeyDown(std::uint16_t key, int shift) override;
    // Releasing Ctrl ends the hyperlinks that rvoCtrlJumps activated.
    void KeyUp(std::uint16_t key, int shift);
    // One 8-bit character: printable ones and Tab are typed, Enter beeps with rvoDoNotWantReturns,
    // other control characters only reach OnKeyPress.
    virtual void KeyPress(char& key);
    // The Backspace, Delete and Enter keys without a selection; each answers whether the
    // document changed (and only then notifies the change).
    bool DoBackspace(bool ctrl);
    bool DoDelete(bool ctrl);
    bool DoEnter(bool shift);
    // The window messages characters arrive by: a key going down (before KeyDown: the Unicode
    // layouts switch to the default Unicode style); an 8-bit character (codes above 255: a
    // double-byte character, lead byte low); a Unicode character (answers 1 for the query
    // 0xFFFF, else 0); a system character (true when it was used: Alt+Backspace while undo is
    // on).
    bool KeyDownMessage(std::uint16_t key, int shift);
    void CharMessage(unsigned code);
    int UnicodeCharMessage(char32_t character);
    bool SysCharMessage(unsigned code);
    // One key as the window system delivers it: the key going down, then the characters it
    // produced (UTF-16), each by the 8-bit path when the current text style takes it whole that
    // way and by the Unicode path otherwise. False when the key was left to the dialog or not
    // used.
    bool KeyInput(std::uint16_t key, int shift, std::u16string_view text);
    // One character as typed (the character part of KeyInput).
    void CharInput(char32_t character);
    // The code by which a typed character reaches the current text style on the 8-bit path: in
    // a Unicode style, which reads the code back in the keyboard's code page, its code there
    // (two bytes, lead byte low, for a double-byte character); in an 8-bit style, its byte in the
    // style's own code page. False when that path would lose the character.
    bool EightBitCharCode(char32_t character, unsigned& code);
    // The keyboard's input language changed to a character set: with rvoAutoSwitchLang and an
    // 8-bit current text style, the current style becomes the one equal to it in that set (made
    // when missing). True when the message was handled.
    bool InputLangChange(int charset);
    // The input method starts composing: the current text style becomes Unicode.
    void ImeStartComposition();
    // The composition's result, inserted as one undoable action.
    void ImeComposition(std::u16string_view result);
    // The text being composed, drawn at the caret in the current text style's font and not
    // inserted; empty: none.
    void SetPreeditText(std::u16string_view text);
    const std::u16string& PreeditText() const { return m_preeditText; }
    // The caret's rectangle in client coordinates; empty without a caret.
    qv::TRect CaretClientRect();
    // The font of the current text style on screen.
    qv::TFont CurrentTextFont();

    // --- messages, focus, scrolling and actions (RVEdit.cpp) ---
    // The custom caret is taken off before painting and drawn again over what was painted.
    void Paint(qv::Canvas& canvas) override;
    // The keys the editor asks the dialog manager for (DLGC_… bits).
    int GetDlgCode() const;
    // The control got or lost the keyboard focus: the caret is made or destroyed.
    void FocusIn();
    void FocusOut();
    // The custom caret is taken off before the view moves, so that its pixels do not move with it.
    void BeforeScroll() override;
    void VScrolled() override;
    void HScrolled() override;
    // Cut and paste aimed at the control, copy through the viewer.
    bool ExecuteAction(TRVEditAction action) override;
    // While focused: cut needs a selection and paste something to paste, neither in read-only mode.
    bool UpdateAction(TRVEditAction action, bool& enabled) override;
    // One tick of the caret's blinking (timer 4); the caret shows again after every move.
    void CaretBlinkTick();
    bool CaretBlinkShown() const { return m_caretBlinkShown; }
    // The context menu opens under a misspelt word at the caret.
    void AdjustPopupMenuPos(qv::TPoint& point) override;
    // A context menu asked for from the keyboard opens below the caret of the innermost editor.
    qv::TPoint KeyboardMenuPoint() override;
    // What the input method asks: the caret's rectangle, the current text style's font.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Makes the editor with the document class of a derived editor (a cell editor's); the factory
    // runs before the derived part exists, so the document may only keep a reference to it.
    using TEditDocumentFactory = std::function<std::unique_ptr<TRVEditRVData>(TCustomZozaRizaEdit&)>;
    TCustomZozaRizaEdit(QWidget* parent, const TEditDocumentFactory& makeDocument);

    // The window keeps its vertical bar, disabled when nothing can be scrolled.
    void CreateWnd() override;
    // The system caret, inverted over the picture when it is this editor's, shown and in the
    // visible phase of its blinking; the text being composed at the caret.
    void PaintOverlay(QPainter& painter, const QRect& rect) override;

    // The user's key and mouse commands are taken back when they fail (RunTakenBackOnError).
    void RunCommand(const std::function<void()>& work) override { RunTakenBackOnError(work); }
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab stays in the editor with rvoWantTabs.
    bool focusNextPrevChild(bool next) override;
    // Drags over the control go to its drop target.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UndoOrRedo(bool redo);
    // An undo group is open in this editor or in the one holding the caret.
    bool InUndoGroup();
    bool InsertTaggedText(const std::string& text, bool rawUnicode, const TRVTag& tag);
    // The caret changed: its blinking starts again in the shown phase.
    void CaretChanged(bool ownsVisibleCaret);
    // The area the text being composed covers (client coordinates).
    QRect PreeditRect();

    // The drop being inserted: how it was prepared and where the caret stood before.
    struct DropState {
        qv::DataObject* Data = nullptr;
        qv::ClipFormat OwnFormat = 0;
        bool Move = false;
        int Allowed = 0;
        int X = 0;
        int Y = 0;
        int KeyState = 0;
        bool Prepared = false;
        // The undo group of the insertion, and the one a move of the editor's own selection
        // opened before deleting it (that one holds the whole drop and ends with it).
        bool OpenedGroup = false;
        bool MoveGroup = false;
        // The moved selection was in a table cell's editor.
        bool MovedFromCell = false;
        const TRVUndoInfos* ActionsBefore = nullptr;
        bool RedrawStopped = false;
        TCustomZozaRizaEdit* Target = nullptr;
        int CaretItemNo = -1;
        int CaretOffs = 0;
        bool AtItemStart = false;
        bool ItemWasText = false;
    };
    // The dropped data in the chosen format (0: the first format that works); true when
    // something was inserted or a handler took the drop (effect set then).
    bool InsertDropped(DropState& drop, int& effect);
    bool InsertDroppedFormat(DropState& drop, qv::ClipFormat format);
    bool InsertDroppedFile(const std::string& fileName);
    // OleDrop without its error handling: an error of the drop is raised once the drop has ended
    // its undo group and given the view back.
    int OleDropUnguarded(qv::DataObject& data, bool move, int keyState, int x, int y, int allowed);
    void PrepareDropInsertion(DropState& drop);
    void FinishDropInsertion(DropState& drop);
    // The format of a drag from this editor's own selection; 0 when none is accepted.
    qv::ClipFormat ChooseOwnDropFormat();
    // Inserts RTF at the caret as InsertRTFFromStream does, relative links read against the
    // base path; the answer of InsertRTFFromStream.
    bool InsertRTFBytes(const std::string& rtf, const std::string& basePath);
    // Hands a Qt drag event to the drop target; the target's answer becomes the event's action.
    void DeliverDrop(QDropEvent* event);

    std::unique_ptr<TRVDropTarget> m_dropTarget;
    bool m_readOnly = false;
    bool m_caretBlinkShown = true;
    std::u16string m_preeditText;
    unsigned m_changeCount = 0;
};

// How an edit asks for the change: as an edit of the editor, as typing (the typing state held
// around the check, so that live spelling keeps the item's marks), or from outside (an item
// holding the mouse does not refuse it).
enum class TRVChangeAsk { Edit, Typing, FromOutside };

// The change check of one edit and its end: BeforeChange when made; when the check let the edit
// through and the edit ends without telling a change outside an undo group (a refused part,
// nothing to insert, a dialog cancelled), NothingChanged, so that the live-spelling worker the
// check stopped goes on and the document stays unmodified. Does not own the editor.
class TRVChangeCheck {
public:
    explicit TRVChangeCheck(TCustomZozaRizaEdit& editor, TRVChangeAsk ask = TRVChangeAsk::Edit);
    ~TRVChangeCheck();
    TRVChangeCheck(const TRVChangeCheck&) = delete;
    TRVChangeCheck& operator=(const TRVChangeCheck&) = delete;
    // Whether the editor let the edit through.
    explicit operator bool() const { return m_allowed; }

private:
    TCustomZozaRizaEdit& m_editor;
    unsigned m_changes;
    bool m_allowed;
};

// The editor as forms use it.
class TZozaRizaEdit : public TCustomZozaRizaEdit {
    Q_OBJECT
public:
    explicit TZozaRizaEdit(QWidget* parent = nullptr);

protected:
    TZozaRizaEdit(QWidget* parent, const TEditDocumentFactory& makeDocument);
};

// The caret as a linear character position (richtext/layout/RVLinear). The caret of the innermost
// editor (down the open cell editors) as a position in the editor's document; 0 without a caret.
int GetLinearCaretPos(TCustomZozaRizaEdit& editor);
// Puts the caret at a linear position, in the document that edits it (a cell opens its editor),
// and repaints; nothing for a position beyond the document.
void SetLinearCaretPos(TCustomZozaRizaEdit& editor, int position);
