// The script engine's own code editor: a fixed-pitch text editor with syntax colouring,
// bookmarks, smart tabulation, block indent, a bounded undo and a find window.
#pragma once

#include "platform/Canvas.h"
#include "platform/FontMetrics.h"
#include "platform/Graphics.h"
#include "platform/Rtl.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace fs {

enum TSyntaxType { stPascal, stCpp, stJs, stVB, stSQL, stText };

// Attribute codes of the colouring, one per character of the text.
enum TMemoAttr : char { maPlain = 1, maComment = 3, maKeyword = 4, maString = 5 };

// The keyword list (comma text) of a syntax kind; empty for stText.
const char* SyntaxKeywords(TSyntaxType type);

// The key codes the editor understands (the platform's virtual keys; letters and digits are
// their upper-case characters).
namespace vk {
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Prior = 33;
constexpr int Next = 34;
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int F3 = 114;
}

using TMemoShift = unsigned;
constexpr TMemoShift ssShift = 1;
constexpr TMemoShift ssAlt = 2;
constexpr TMemoShift ssCtrl = 4;

// A text position: column and line, both from 1.
struct TMemoPos {
    int Col = 1;
    int Line = 1;
    friend bool operator==(const TMemoPos&, const TMemoPos&) = default;
};

// The editor's behaviour without any window: text, caret, selection, edits, undo, bookmarks,
// colouring, search, layout and painting onto a Canvas. The widget forwards its events here.
// Does not own the FontMetrics backend.
class TfsSyntaxMemoEditor {
public:
    static constexpr int MaxColumns = 1024;
    static constexpr int MaxUndo = 32;
    static constexpr int BandSize = 20; // gutter width and footer height

    explicit TfsSyntaxMemoEditor(qv::FontMetrics& metrics);

    // ---- Text ------------------------------------------------------------------------------
    // The lines with the trailing blanks of every line removed first.
    qv::TStringList Lines();
    // Replaces the text and resets the editor: caret to line 1 column 1, view to the top left,
    // undo and selection cleared, bookmarks beyond the new text dropped; an empty list gives one
    // empty line.
    void SetLines(const qv::TStringList& lines);
    // SetLines with the lines of `text` (CR LF, LF or CR breaks).
    void SetText(std::string_view text);
    // The lines joined with CR LF (no break after the last).
    std::string Text() const;
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    // Line `index` (from 0); "" outside the text.
    const std::string& Line(int index) const;

    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // ---- Properties ------------------------------------------------------------------------
    TSyntaxType SyntaxType() const { return m_syntaxType; }
    void SetSyntaxType(TSyntaxType type);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ShowGutter() const { return m_showGutter; }
    void SetShowGutter(bool show);
    bool ShowFooter() const { return m_showFooter; }
    void SetShowFooter(bool show);
    const qv::TFont& Font() const { return m_font; }
    void SetFont(const qv::TFont& font);
    const qv::TFont& KeywordAttr() const { return m_keywordAttr; }
    const qv::TFont& CommentAttr() const { return m_commentAttr; }
    const qv::TFont& StringAttr() const { return m_stringAttr; }
    const qv::TFont& TextAttr() const { return m_textAttr; }
    void SetKeywordAttr(const qv::TFont& font);
    void SetCommentAttr(const qv::TFont& font);
    void SetStringAttr(const qv::TFont& font);
    void SetTextAttr(const qv::TFont& font);
    qv::TColor Color() const { return m_color; }
    void SetColor(qv::TColor color);
    qv::TColor BlockColor() const { return m_blockColor; }
    void SetBlockColor(qv::TColor color);
    qv::TColor BlockFontColor() const { return m_blockFontColor; }
    void SetBlockFontColor(qv::TColor color);

    // ---- Caret and selection -----------------------------------------------------------------
    TMemoPos Caret() const { return m_caret; }
    // Moves the caret (column clamped to 1..1024, line to the text) and drops the selection.
    void SetCaret(int col, int line);
    bool HasSelection() const;
    // The ordered selection, end exclusive; both equal the caret when nothing is selected.
    TMemoPos SelStart() const;
    TMemoPos SelEnd() const;
    // Selects from `from` to `to` (in either order) and puts the caret at `to`.
    void Select(TMemoPos from, TMemoPos to);
    // The selected text with CR LF between lines; "" without a selection.
    std::string SelectedText() const;

    // ---- Commands ------------------------------------------------------------------------
    // A key went down; true when the editor used it.
    bool KeyDown(int key, TMemoShift shift);
    // A character arrived (ANSI code); characters 32 to 255 are typed.
    void KeyPress(unsigned char ch);
    // Replaces the selection (or inserts at the caret) by `text`; every edit goes through here.
    // Nothing happens with ReadOnly.
    void InsertText(std::string_view text);
    // Undoes one step; false when there is nothing to undo or the editor is read-only.
    bool Undo();
    int UndoCount() const { return static_cast<int>(m_undo.size()); }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    // Deletes the caret's line; the last line is emptied and the caret put in column 1.
    void DeleteLine();
    // Two blanks before every selected line / the least indentation (at most 2) removed.
    void BlockIndent();
    void BlockUnindent();
    // Asks for the search text through OnAskSearchText and, when confirmed, finds it.
    void ShowSearch();
    // Finds the remembered search text from the line after the caret's line (a one-line text
    // is never searched); true when found (the caret moves to the match). When not found the
    // footer shows 'Text "…" not found.' until the caret next moves.
    bool FindNext();
    const std::string& SearchText() const { return m_searchText; }
    void SetSearchText(std::string text) { m_searchText = std::move(text); }

    // ---- Bookmarks and the marked line -------------------------------------------------------
    // Line index (from 0) of bookmark n (0 to 9), -1 when not set or n is out of range.
    int Bookmark(int n) const;
    // Sets bookmark n on the caret's line when the line holds no bookmark; removes it when the
    // line holds bookmark n; does nothing otherwise.
    void ToggleBookmark(int n);
    // Caret to column 1 of bookmark n's line; false when the bookmark is not set.
    bool GotoBookmark(int n);
    // The line index shown with a red dot in the gutter; -1 for none.
    int MarkedLine() const { return m_markedLine; }
    void SetMarkedLine(int index);

    // The pending footer message ("" when the footer shows the caret).
    const std::string& Message() const { return m_message; }

    // ---- Mouse and drops (client coordinates) -------------------------------------------------
    // The text cell under a point, clamped to the text's lines and to columns 1..1024.
    TMemoPos CellAt(int x, int y) const;
    void MouseDown(int x, int y);
    // With the button held the selection runs from the press to the cell under the point.
    void MouseMove(int x, int y, bool buttonHeld);
    void MouseUp();
    // Selects the word (letters, digits, underscore) at the caret.
    void DoubleClick();
    // Scrolls the view by `lines` (negative: up).
    void Scroll(int lines);
    // Text dropped at a point: the caret moves there and the text is inserted.
    void DropText(int x, int y, std::string_view text);

    // ---- View -------------------------------------------------------------------------------
    // The size of the control's client area, the scroll bar included.
    void SetClientSize(int width, int height);
    void SetScrollBarWidth(int width);
    int TopLine() const { return m_topLine; }
    int LeftCol() const { return m_leftCol; }
    void SetTopLine(int line);
    int VisibleLines() const;
    int VisibleCols() const;
    qv::TSize CellSize() const { return m_cell; }
    int TextLeft() const;
    struct ScrollBarInfo {
        bool Visible = false;
        int Max = 0;
        int Page = 1;
        int Position = 0;
        qv::TRect Bounds;
    };
    ScrollBarInfo ScrollBar() const;

    // Draws the whole control; with `focused` the caret too.
    void Paint(qv::Canvas& canvas, bool focused) const;

    // ---- Colouring --------------------------------------------------------------------------
    // The attribute codes of line `index` as digits ("1" plain, "3" comment, "4" keyword,
    // "5" string), one per character; "" outside the text.
    std::string AttributeCodes(int index) const;

    // ---- Host hooks -------------------------------------------------------------------------
    std::function<void()> OnChange;           // after every edit
    std::function<void()> OnInvalidate;       // the picture or the scroll bar changed
    std::function<std::string()> OnGetClipboard;
    std::function<void(const std::string&)> OnSetClipboard;
    // The search window: the entered text, and whether the user chose to search.
    struct SearchAnswer {
        std::string Text;
        bool Search = false;
    };
    std::function<SearchAnswer()> OnAskSearchText;

private:
    struct Snapshot {
        TMemoPos Caret;
        std::string Text;
    };

    static int Key(TMemoPos p) { return p.Line * MaxColumns + p.Col; }
    void SetLinesFromText(std::string_view text);
    int Offset(TMemoPos p) const;
    TMemoPos PosOfOffset(int offset) const;
    void ReplaceRange(TMemoPos from, TMemoPos to, std::string_view text);
    void PushUndo();
    void AfterEdit();
    void Recolour();
    void UpdateCellSize();
    void MoveCaret(TMemoPos to, bool extend);
    void MoveCaretTo(TMemoPos to);
    void CaretMoved();
    void EnsureCaretVisible();
    void ClampView();
    void Invalidate() const;
    void DropSelection();
    void Enter();
    void Backspace();
    void DeleteKey();
    void SmartTab();
    std::pair<int, int> BlockLines() const;
    void ReplaceLines(int first, int last, const std::vector<std::string>& lines, bool keepEndCol1);
    TMemoPos WordLeft(TMemoPos p) const;
    TMemoPos WordRight(TMemoPos p) const;
    const qv::TFont& AttrFont(char attr) const;
    int TextAreaRight() const;
    int TextAreaBottom() const;
    void PaintLine(qv::Canvas& canvas, int index, int y) const;
    void PaintGutter(qv::Canvas& canvas) const;
    void PaintFooter(qv::Canvas& canvas) const;

    qv::FontMetrics& m_metrics;
    std::vector<std::string> m_lines{std::string()};
    std::vector<std::string> m_attrs{std::string()};
    TSyntaxType m_syntaxType = stPascal;
    std::unordered_set<std::string> m_keywords;
    bool m_readOnly = false;
    bool m_showGutter = false;
    bool m_showFooter = false;
    bool m_modified = false;
    qv::TFont m_font;
    qv::TFont m_keywordAttr, m_commentAttr, m_stringAttr, m_textAttr;
    qv::TColor m_color = qv::clBtnFace;
    qv::TColor m_blockColor = qv::clHighlight;
    qv::TColor m_blockFontColor = qv::clHighlightText;

    TMemoPos m_caret;
    TMemoPos m_selStart{0, 0}; // no selection while the column is 0
    TMemoPos m_selEnd{0, 0};
    TMemoPos m_anchor;         // start of a keyboard or mouse selection
    bool m_mouseSelecting = false;

    int m_topLine = 0;
    int m_leftCol = 0;
    int m_width = 200;
    int m_height = 200;
    int m_scrollBarWidth = 16;
    qv::TSize m_cell{8, 16};

    std::deque<Snapshot> m_undo;
    std::array<int, 10> m_bookmarks;
    int m_markedLine = -1;
    std::string m_message;
    std::string m_searchText;
};

// The find window: a text box with "Search" (modal result 1) and "Cancel" (modal result 2);
// Enter searches.
class TfsSynMemoSearch : public QDialog {
public:
    static constexpr int mrSearch = 1;
    static constexpr int mrCancelSearch = 2;

    explicit TfsSynMemoSearch(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Search;
    QPushButton* Button1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The editor control: forwards keys, mouse, wheel, drops and focus to TfsSyntaxMemoEditor and
// paints it through a Canvas. The clipboard and the find window are its own.
class TfsSyntaxMemo : public QWidget {
public:
    explicit TfsSyntaxMemo(QWidget* parent = nullptr);
    ~TfsSyntaxMemo() override;

    TfsSyntaxMemoEditor& Editor() { return m_editor; }
    const TfsSyntaxMemoEditor& Editor() const { return m_editor; }

    qv::TStringList Lines() { return m_editor.Lines(); }
    void SetLines(const qv::TStringList& lines) { m_editor.SetLines(lines); }
    TSyntaxType SyntaxType() const { return m_editor.SyntaxType(); }
    void SetSyntaxType(TSyntaxType type) { m_editor.SetSyntaxType(type); }
    bool ReadOnly() const { return m_editor.ReadOnly(); }
    void SetReadOnly(bool readOnly) { m_editor.SetReadOnly(readOnly); }
    bool ShowGutter() const { return m_editor.ShowGutter(); }
    void SetShowGutter(bool show) { m_editor.SetShowGutter(show); }
    bool ShowFooter() const { return m_editor.ShowFooter(); }
    void SetShowFooter(bool show) { m_editor.SetShowFooter(show); }
    std::function<void()> OnChange;

    // A menu for the right button; nullptr (the default) shows the own "Cut", "Copy", "Paste".
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    // The find window shown by Ctrl+F; tests replace it to answer without a modal loop.
    std::function<TfsSyntaxMemoEditor::SearchAnswer()> AskSearchText;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Attached();
    void SyncScrollBar();

    TfsSyntaxMemoEditor m_editor;
    QScrollBar* m_scrollBar;
    QMenu* m_popupMenu = nullptr;
    bool m_syncing = false;
};

}
