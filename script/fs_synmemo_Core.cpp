// The code editor's behaviour: text, caret and selection, edits and undo, bookmarks, colouring
// and search.
#include "script/fs_synmemo.h"

#include <algorithm>
#include <cctype>

namespace fs {

namespace {

// Keeps a text as a list of lines and carries out editing, selection, undo, bookmarks, colouring
// and search on it. Keys and mouse events end in MoveCaret, Select or InsertText, and typed,
// pasted or deleted text passes through ReplaceRange. That method joins the lines with CR LF,
// swaps the affected characters by offset and splits the result again, so the offset helpers and
// the colouring must count two characters per break. AfterEdit then rebuilds the attribute
// strings, which run parallel to the lines, before it repaints and tells the host. Caret columns
// may lie behind the end of a line; the line is padded with blanks only when text is changed
// there.
const char* const PascalKeywords = "and,array,begin,case,const,div,do,downto,else,end,except,finally,for,function,if,in,"
                                   "is,mod,nil,not,of,or,procedure,program,repeat,shl,shr,string,then,to,try,until,uses,"
                                   "var,while,with,xor";
const char* const CppKeywords = "bool,break,case,char,continue,define,default,delete,do,double,else,except,finally,"
                                "float,for,if,include,int,is,new,return,string,switch,try,variant,void,while";
const char* const JsKeywords = "break,case,continue,default,delete,do,else,except,finally,for,function,import,in,is,"
                               "if,new,return,switch,try,var,while,with";
const char* const VbKeywords = "addressof,and,as,byref,byval,case,catch,delete,dim,do,else,elseif,end,endif,exit,"
                               "finally,for,function,if,imports,is,loop,mod,new,next,not,or,rem,return,select,set,"
                               "step,sub,then,to,try,wend,while,with,xor";
const char* const SqlKeywords = "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,"
                                "by,cache,cast,check,column,commit,committed,computed,conditional,constraint,"
                                "containing,count,create,current,cursor,database,debug,declare,default,delete,desc,"
                                "descending,distinct,do,domain,drop,else,end,entry_point,escape,exception,execute,"
                                "exists,exit,external,extract,filter,for,foreign,from,full,function,generator,grant,"
                                "group,having,if,in,inactive,index,inner,insert,into,is,isolation,join,key,left,"
                                "level,like,merge,names,no,not,null,of,on,only,or,order,outer,parameter,password,"
                                "plan,position,primary,privileges,procedure,protected,read,retain,returns,revoke,"
                                "right,rollback,schema,select,set,shadow,shared,snapshot,some,suspend,table,then,to,"
                                "transaction,trigger,uncommitted,union,unique,update,user,using,values,view,wait,when,"
                                "where,while,with,work";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters count, so a byte above 127 ends a word for the colouring, the word jumps and
// the double click.
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// True for an empty line as well. Only the space character counts as blank, so a line holding a
// tab is not blank.
bool IsBlankLine(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Column (from 1) of the first non-blank character; behind the line when it is blank.
int FirstNonBlank(const std::string& s)
{
    // "  x" gives 3, an empty line gives 1 and a line of three blanks gives 4. Callers that need
    // an indentation subtract 1.
    std::size_t p = s.find_first_not_of(' ');
    return p == std::string::npos ? static_cast<int>(s.size()) + 1 : static_cast<int>(p) + 1;
}

std::string TrimRightBlanks(std::string s)
{
    // When nothing but blanks is found, the erase starts at 0 and the string becomes empty;
    // otherwise it starts just behind the last character kept.
    std::size_t p = s.find_last_not_of(' ');
    s.erase(p == std::string::npos ? 0 : p + 1);
    return s;
}

// Splits at CR LF, LF or CR; always at least one line.
std::vector<std::string> SplitLines(std::string_view text)
{
    // A break ends a line and starts another, so "a" followed by a break gives "a" and an empty
    // line, and empty text gives one empty line. The rest of the class relies on there being at
    // least one line.
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before it collects
            // the next line.
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

// The reverse of SplitLines as long as no line holds a break itself. The two-character separator
// is what the "+ 2" in Offset, PosOfOffset and Recolour stands for; changing it here means
// changing it there.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

qv::TFont MakeFont(const qv::TFont& base, qv::TColor color, qv::TFontStyles style)
{
    qv::TFont font = base;
    font.Color = color;
    font.Style = style;
    return font;
}

}

const char* SyntaxKeywords(TSyntaxType type)
{
    switch (type) {
    case stPascal: return PascalKeywords;
    case stCpp: return CppKeywords;
    case stJs: return JsKeywords;
    case stVB: return VbKeywords;
    case stSQL: return SqlKeywords;
    case stText: break;
    }
    return "";
}

TfsSyntaxMemoEditor::TfsSyntaxMemoEditor(qv::FontMetrics& metrics)
    : m_metrics(metrics)
{
    m_font.Name = "Courier New";
    m_font.SetSize(10);
    m_font.Color = qv::clWindowText;
    m_keywordAttr = MakeFont(m_font, qv::clWindowText, qv::fsBold);
    m_commentAttr = MakeFont(m_font, qv::RGB(0, 0, 128), qv::fsItalic);
    m_stringAttr = MakeFont(m_font, qv::RGB(0, 0, 128), 0);
    m_textAttr = MakeFont(m_font, qv::clWindowText, 0);
    // The array has no initialiser in the class, and 0 would be a valid bookmark on the first
    // line, so each entry must be set to -1.
    m_bookmarks.fill(-1);
    // The default value of m_syntaxType alone loads no keywords; this call fills the set and makes
    // the first attribute strings.
    SetSyntaxType(stPascal);
    UpdateCellSize();
}

// ---- Text ------------------------------------------------------------------------------------

qv::TStringList TfsSyntaxMemoEditor::Lines()
{
    // The editor's own lines are trimmed along with the returned copy. This takes no undo step and
    // does not set the modified flag. The caret may end up behind its line, which is allowed.
    qv::TStringList list;
    for (std::string& line : m_lines) {
        line = TrimRightBlanks(std::move(line));
        list.Add(line);
    }
    // Trimming shortens the lines, so the attribute strings must be cut anew to the same lengths.
    Recolour();
    return list;
}

// The lines are replaced first because the bookmark and marked-line checks below compare with the
// new line count. Unlike an edit, this neither sets the modified flag nor calls OnChange.
void TfsSyntaxMemoEditor::SetLines(const qv::TStringList& lines)
{
    // A line holding breaks of its own becomes several lines, so offsets stay in step.
    m_lines = SplitLines(JoinLines(std::vector<std::string>(lines.begin(), lines.end())));
    m_caret = TMemoPos{};
    m_topLine = 0;
    m_leftCol = 0;
    m_undo.clear();
    DropSelection();
    // With five new lines, a bookmark at index 4 stays and one at index 5 is unset. Undo, by
    // contrast, moves such a bookmark to the last line.
    for (int& bookmark : m_bookmarks)
        if (bookmark >= LineCount())
            bookmark = -1;
    if (m_markedLine >= LineCount())
        m_markedLine = -1;
    m_message.clear();
    Recolour();
    Invalidate();
}

void TfsSyntaxMemoEditor::SetText(std::string_view text)
{
    qv::TStringList list;
    list.SetText(text);
    SetLines(list);
}

std::string TfsSyntaxMemoEditor::Text() const { return JoinLines(m_lines); }

// The static string gives an index outside the text something lasting to refer to. A reference to
// a real line is good only until the next edit, since an edit replaces the whole vector.
const std::string& TfsSyntaxMemoEditor::Line(int index) const
{
    static const std::string empty;
    return index >= 0 && index < LineCount() ? m_lines[static_cast<std::size_t>(index)] : empty;
}

// Replaces the lines and nothing else. The caller must bring the caret, bookmarks and marked line
// back into range and then run Recolour, which ReplaceRange and Undo do through AfterEdit.
void TfsSyntaxMemoEditor::SetLinesFromText(std::string_view text)
{
    m_lines = SplitLines(text);
}

// ---- Properties ------------------------------------------------------------------------------

void TfsSyntaxMemoEditor::SetSyntaxType(TSyntaxType type)
{
    m_syntaxType = type;
    m_keywords.clear();
    qv::TStringList words;
    words.SetCommaText(SyntaxKeywords(type));
    // The lists are in lower case, and Recolour lower-cases a word before looking it up. A new
    // entry with a capital letter would therefore not be found.
    for (const std::string& word : words)
        m_keywords.insert(word);
    Recolour();
    Invalidate();
}

void TfsSyntaxMemoEditor::SetShowGutter(bool show)
{
    m_showGutter = show;
    ClampView();
    Invalidate();
}

void TfsSyntaxMemoEditor::SetShowFooter(bool show)
{
    m_showFooter = show;
    ClampView();
    Invalidate();
}

// The four attribute fonts keep their own name and size. The cell is measured from this font
// alone, so a larger attribute font does not widen it.
void TfsSyntaxMemoEditor::SetFont(const qv::TFont& font)
{
    m_font = font;
    UpdateCellSize();
    Invalidate();
}

void TfsSyntaxMemoEditor::SetKeywordAttr(const qv::TFont& font) { m_keywordAttr = font; Invalidate(); }
void TfsSyntaxMemoEditor::SetCommentAttr(const qv::TFont& font) { m_commentAttr = font; Invalidate(); }
void TfsSyntaxMemoEditor::SetStringAttr(const qv::TFont& font) { m_stringAttr = font; Invalidate(); }
void TfsSyntaxMemoEditor::SetTextAttr(const qv::TFont& font) { m_textAttr = font; Invalidate(); }
void TfsSyntaxMemoEditor::SetColor(qv::TColor color) { m_color = color; Invalidate(); }
void TfsSyntaxMemoEditor::SetBlockColor(qv::TColor color) { m_blockColor = color; Invalidate(); }
void TfsSyntaxMemoEditor::SetBlockFontColor(qv::TColor color) { m_blockFontColor = color; Invalidate(); }

void TfsSyntaxMemoEditor::UpdateCellSize()
{
    // The cell comes from the font made bold, so bold keywords fit it.
    qv::TFont bold = m_font;
    bold.Style |= qv::fsBold;
    int width = 0;
    m_metrics.GetCharAdvances(bold, u"W", &width);
    int height = m_metrics.GetTextMetrics(bold).tmHeight;
    // CellAt divides by both sizes, so a font backend that reports 0 must not leave a zero here.
    m_cell = qv::TSize{std::max(1, width), std::max(1, height)};
    ClampView();
}

// ---- Caret and selection -------------------------------------------------------------------

void TfsSyntaxMemoEditor::SetCaret(int col, int line)
{
    MoveCaret(TMemoPos{col, line}, false);
}

bool TfsSyntaxMemoEditor::HasSelection() const
{
    // Valid columns start at 1, which leaves column 0 free to mean no selection. A selection that
    // starts and ends at the same place counts as none too.
    return m_selStart.Col != 0 && m_selStart != m_selEnd;
}

TMemoPos TfsSyntaxMemoEditor::SelStart() const
{
    if (!HasSelection())
        return m_caret;
    return Key(m_selStart) <= Key(m_selEnd) ? m_selStart : m_selEnd;
}

TMemoPos TfsSyntaxMemoEditor::SelEnd() const
{
    if (!HasSelection())
        return m_caret;
    return Key(m_selStart) <= Key(m_selEnd) ? m_selEnd : m_selStart;
}

void TfsSyntaxMemoEditor::Select(TMemoPos from, TMemoPos to)
{
    auto clamp = [this](TMemoPos p) {
        p.Line = std::clamp(p.Line, 1, LineCount());
        p.Col = std::clamp(p.Col, 1, MaxColumns);
        return p;
    };
    from = clamp(from);
    to = clamp(to);
    // The anchor is set as well, so a later Shift+arrow extends this selection from `from` instead
    // of starting a new one.
    m_anchor = from;
    m_selStart = from;
    m_selEnd = to;
    m_caret = to;
    CaretMoved();
}

std::string TfsSyntaxMemoEditor::SelectedText() const
{
    if (!HasSelection())
        return std::string();
    int from = Offset(SelStart());
    int to = Offset(SelEnd());
    std::string text = Text();
    // Offset pulls a column behind the line back to its end. With the line "ab", a selection from
    // column 5 to 8 gives offset 2 twice, and the result is empty although HasSelection is true.
    return to > from ? text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)) : std::string();
}

void TfsSyntaxMemoEditor::DropSelection()
{
    m_selStart = TMemoPos{0, 0};
    m_selEnd = TMemoPos{0, 0};
}

void TfsSyntaxMemoEditor::MoveCaret(TMemoPos to, bool extend)
{
    // Because of this clamping, the key handlers can pass a column of 0 or a line before the first
    // without checking. Left in column 1 simply stays there.
    to.Line = std::clamp(to.Line, 1, LineCount());
    to.Col = std::clamp(to.Col, 1, MaxColumns);
    if (extend) {
        // The anchor is taken from the old caret, before it moves, and only when a new selection
        // starts. Shift+Right from column 3 anchors at 3 and selects 3 to 4; a second press keeps
        // the anchor and selects 3 to 5.
        if (!HasSelection())
            m_anchor = m_caret;
        m_caret = to;
        m_selStart = m_anchor;
        m_selEnd = to;
        if (m_selStart == m_selEnd)
            DropSelection();
    } else {
        m_caret = to;
        DropSelection();
    }
    CaretMoved();
}

void TfsSyntaxMemoEditor::CaretMoved()
{
    // Any caret movement or edit takes down the "not found" message, so a message has to be set
    // after the last call to this method.
    m_message.clear();
    EnsureCaretVisible();
    Invalidate();
}

// ---- Edits -----------------------------------------------------------------------------------

int TfsSyntaxMemoEditor::Offset(TMemoPos p) const
{
    int offset = 0;
    int line = std::clamp(p.Line, 1, LineCount());
    for (int i = 0; i < line - 1; ++i)
        offset += static_cast<int>(m_lines[static_cast<std::size_t>(i)].size()) + 2;
    int length = static_cast<int>(m_lines[static_cast<std::size_t>(line - 1)].size());
    return offset + std::clamp(p.Col - 1, 0, length);
}

TMemoPos TfsSyntaxMemoEditor::PosOfOffset(int offset) const
{
    int start = 0;
    for (int i = 0; i < LineCount(); ++i) {
        int length = static_cast<int>(m_lines[static_cast<std::size_t>(i)].size());
        if (offset <= start + length || i == LineCount() - 1)
            return TMemoPos{std::min(offset - start, length) + 1, i + 1};
        start += length + 2;
    }
    return TMemoPos{};
}

// Each step stores the complete text with the caret, but not the selection or the bookmarks. Once
// there are more than 32 steps, the oldest is dropped from the front.
void TfsSyntaxMemoEditor::PushUndo()
{
    m_undo.push_back(Snapshot{m_caret, Text()});
    while (static_cast<int>(m_undo.size()) > MaxUndo)
        m_undo.pop_front();
}

void TfsSyntaxMemoEditor::ReplaceRange(TMemoPos from, TMemoPos to, std::string_view text)
{
    if (m_readOnly)
        return;
    // The snapshot must come before the padding below, so that Undo brings back the unpadded line.
    // It also comes after the read-only test, so a refused edit leaves no step behind.
    PushUndo();
    if (Key(to) < Key(from))
        std::swap(from, to);
    from.Line = std::clamp(from.Line, 1, LineCount());
    to.Line = std::clamp(to.Line, 1, LineCount());
    // This bounds the padding to 1023 blanks. The end column needs no clamp, because Offset limits
    // it to the length of its line.
    from.Col = std::clamp(from.Col, 1, MaxColumns);
    // Text can be typed anywhere within the columns: a start behind the line pads it.
    std::string& startLine = m_lines[static_cast<std::size_t>(from.Line - 1)];
    // With the line "ab" and a start in column 5, two blanks are added. The line then has four
    // characters, and Offset(from) lands exactly at the wanted column.
    if (from.Col - 1 > static_cast<int>(startLine.size()))
        startLine.append(static_cast<std::size_t>(from.Col - 1) - startLine.size(), ' ');

    // Every break of the inserted text becomes CR LF, so offsets map back onto the lines.
    std::string inserted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            inserted += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            inserted += c;
        }
    }

    int start = Offset(from);
    // Clamping the line numbers can put the end before the start. Without the maximum, the
    // negative length would turn into a huge unsigned count in the replace call.
    int end = std::max(start, Offset(to));
    std::string whole = Text();
    int oldCount = LineCount();
    whole.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), inserted);
    SetLinesFromText(whole);

    // Bookmarks below the edited line follow their lines; those on removed lines land on it.
    int delta = LineCount() - oldCount;
    int editedLine = from.Line - 1;
    auto follow = [&](int& line) {
        if (line > editedLine)
            line = std::clamp(line + delta, editedLine, LineCount() - 1);
    };
    for (int& bookmark : m_bookmarks)
        follow(bookmark);
    follow(m_markedLine);

    // The caret goes behind the inserted text, or to the start of the range when nothing was
    // inserted.
    m_caret = PosOfOffset(start + static_cast<int>(inserted.size()));
    // A character typed in column 1024 would put the caret at 1025, outside the range that Key and
    // the selection rely on.
    m_caret.Col = std::min(m_caret.Col, MaxColumns);
    DropSelection();
    AfterEdit();
}

void TfsSyntaxMemoEditor::AfterEdit()
{
    // The order matters: colouring is rebuilt before the repaint is asked for, and OnChange comes
    // last so that the host sees the finished text, caret and bookmarks.
    m_modified = true;
    Recolour();
    CaretMoved();
    if (OnChange)
        OnChange();
}

// Empty text with a selection is how Cut, Backspace and Delete remove the selected characters.
void TfsSyntaxMemoEditor::InsertText(std::string_view text)
{
    if (HasSelection())
        ReplaceRange(SelStart(), SelEnd(), text);
    else
        ReplaceRange(m_caret, m_caret, text);
}

bool TfsSyntaxMemoEditor::Undo()
{
    if (m_readOnly || m_undo.empty())
        return false;
    // The step is taken off the stack and the present text is not stored, so there is no redo.
    Snapshot snapshot = std::move(m_undo.back());
    m_undo.pop_back();
    SetLinesFromText(snapshot.Text);
    // Bookmarks are not part of the snapshot. They are only kept inside the restored text: with 4
    // lines, index 6 becomes 3, and -1 stays -1.
    for (int& bookmark : m_bookmarks)
        bookmark = std::min(bookmark, LineCount() - 1);
    m_markedLine = std::min(m_markedLine, LineCount() - 1);
    m_caret = snapshot.Caret;
    m_caret.Line = std::clamp(m_caret.Line, 1, LineCount());
    DropSelection();
    // An undo counts as an edit, so the modified flag is set and OnChange is called.
    AfterEdit();
    return true;
}

void TfsSyntaxMemoEditor::CopyToClipboard()
{
    if (HasSelection() && OnSetClipboard)
        OnSetClipboard(SelectedText());
}

void TfsSyntaxMemoEditor::CutToClipboard()
{
    if (m_readOnly || !HasSelection())
        return;
    // The copy has to come first, since the insertion below drops the selection.
    CopyToClipboard();
    InsertText("");
}

void TfsSyntaxMemoEditor::PasteFromClipboard()
{
    if (m_readOnly || !OnGetClipboard)
        return;
    InsertText(OnGetClipboard());
}

void TfsSyntaxMemoEditor::SelectAll()
{
    int last = LineCount();
    Select(TMemoPos{1, 1}, TMemoPos{static_cast<int>(Line(last - 1).size()) + 1, last});
}

void TfsSyntaxMemoEditor::DeleteLine()
{
    if (m_readOnly)
        return;
    int line = m_caret.Line;
    // Elsewhere the range ends at the start of the next line and so takes the break with it. The
    // last line has no next line, so only its characters are removed.
    if (line == LineCount())
        ReplaceRange(TMemoPos{1, line}, TMemoPos{static_cast<int>(Line(line - 1).size()) + 1, line}, "");
    else
        ReplaceRange(TMemoPos{1, line}, TMemoPos{1, line + 1}, "");
}

void TfsSyntaxMemoEditor::Enter()
{
    const std::string& line = Line(m_caret.Line - 1);
    // The new line gets the indentation of the caret's line: four blanks for "    x". On a blank
    // line the caret's column decides, so column 7 gives six blanks.
    int indent = IsBlankLine(line) ? m_caret.Col - 1 : FirstNonBlank(line) - 1;
    InsertText("\r\n" + std::string(static_cast<std::size_t>(indent), ' '));
}

void TfsSyntaxMemoEditor::Backspace()
{
    if (HasSelection()) {
        InsertText("");
        return;
    }
    int col = m_caret.Col;
    int lineNo = m_caret.Line;
    if (col == 1) {
        if (lineNo > 1) {
            // The trailing blanks of the line above go together with the break. "ab  " followed by
            // "cd" has its joint at column 3 and becomes "abcd", with the caret between b and c.
            int joint = static_cast<int>(TrimRightBlanks(Line(lineNo - 2)).size()) + 1;
            ReplaceRange(TMemoPos{joint, lineNo - 1}, TMemoPos{1, lineNo}, "");
        }
        return;
    }
    const std::string& line = Line(lineNo - 1);
    if (IsBlankLine(line) || col == FirstNonBlank(line)) {
        // Unindent to the indentation of the nearest less indented line above.
        int target = 1;
        // For "    x" with the caret in column 5, a nearest less indented line "  if" gives target
        // 3, and two blanks are removed. Blank lines are passed over; when no line above fits, the
        // target stays at column 1.
        for (int i = lineNo - 2; i >= 0; --i) {
            const std::string& above = Line(i);
            if (!IsBlankLine(above) && FirstNonBlank(above) < col) {
                target = FirstNonBlank(above);
                break;
            }
        }
        // On an empty line with the caret further right, ReplaceRange pads up to the target and
        // has nothing to remove, so the caret still steps back to the target column.
        ReplaceRange(TMemoPos{target, lineNo}, TMemoPos{col, lineNo}, "");
        return;
    }
    // Behind the text there is nothing to remove, so only the caret moves and no undo step is
    // taken. With "ab", column 4 moves to 3, and column 3 then deletes the b.
    if (col - 1 > static_cast<int>(line.size()))
        MoveCaret(TMemoPos{col - 1, lineNo}, false);
    else
        ReplaceRange(TMemoPos{col - 1, lineNo}, TMemoPos{col, lineNo}, "");
}

void TfsSyntaxMemoEditor::DeleteKey()
{
    if (HasSelection()) {
        InsertText("");
        return;
    }
    int col = m_caret.Col;
    int lineNo = m_caret.Line;
    // At or behind the end of the line the next line is joined on. ReplaceRange pads up to the
    // caret first, so "ab" with the caret in column 5 and "cd" below become "ab  cd". On the last
    // line nothing happens.
    if (col > static_cast<int>(Line(lineNo - 1).size())) {
        if (lineNo < LineCount())
            ReplaceRange(TMemoPos{col, lineNo}, TMemoPos{1, lineNo + 1}, "");
        return;
    }
    ReplaceRange(TMemoPos{col, lineNo}, TMemoPos{col + 1, lineNo}, "");
}

void TfsSyntaxMemoEditor::SmartTab()
{
    int col = m_caret.Col;
    // Looks upwards for the nearest line that has a character in the caret's column and aligns to
    // it. If no line is long enough, nothing is inserted.
    for (int i = m_caret.Line - 2; i >= 0; --i) {
        const std::string& above = Line(i);
        if (static_cast<int>(above.size()) < col)
            continue;
        std::size_t p = static_cast<std::size_t>(col - 1);
        // From a blank the stop is the end of that run of blanks; from a word it is the start of
        // the next one. With "if  then" above and the caret in column 1, p runs to 4, the target
        // is column 5 and four blanks are inserted.
        if (above[p] == ' ') {
            while (p < above.size() && above[p] == ' ')
                ++p;
        } else {
            while (p < above.size() && above[p] != ' ')
                ++p;
            while (p < above.size() && above[p] == ' ')
                ++p;
        }
        int target = static_cast<int>(p) + 1;
        if (target > col)
            InsertText(std::string(static_cast<std::size_t>(target - col), ' '));
        return;
    }
}

std::pair<int, int> TfsSyntaxMemoEditor::BlockLines() const
{
    TMemoPos start = SelStart();
    TMemoPos end = SelEnd();
    int last = end.Line;
    if (end.Col == 1 && last > start.Line)
        --last;
    return {start.Line, last};
}

// `lines` must hold exactly last - first + 1 entries, because `last` is used again to restore the
// selection after the edit. The whole block changes in one ReplaceRange call, so one undo step
// takes it back. Callers test for read-only first.
void TfsSyntaxMemoEditor::ReplaceLines(int first, int last, const std::vector<std::string>& lines, bool keepEndCol1)
{
    TMemoPos from{1, first};
    TMemoPos to{static_cast<int>(Line(last - 1).size()) + 1, last};
    ReplaceRange(from, to, JoinLines(lines));
    // Putting the end back in column 1 of the following line makes a repeated indent or unindent
    // cover the same lines.
    if (keepEndCol1 && last < LineCount())
        Select(from, TMemoPos{1, last + 1});
    else
        Select(from, TMemoPos{static_cast<int>(Line(last - 1).size()) + 1, last});
}

void TfsSyntaxMemoEditor::BlockIndent()
{
    if (m_readOnly || !HasSelection())
        return;
    // This must be read before ReplaceLines, as the edit drops the selection.
    bool endCol1 = SelEnd().Col == 1 && SelEnd().Line > SelStart().Line;
    auto [first, last] = BlockLines();
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i)
        lines.push_back("  " + Line(i - 1));
    ReplaceLines(first, last, lines, endCol1);
}

void TfsSyntaxMemoEditor::BlockUnindent()
{
    if (m_readOnly || !HasSelection())
        return;
    bool endCol1 = SelEnd().Col == 1 && SelEnd().Line > SelStart().Line;
    auto [first, last] = BlockLines();
    // The same amount is taken from each non-blank line, which keeps their relative indentation:
    // indents of 4 and 1 both lose 1. One line without indentation brings it to 0, and the block
    // is left alone.
    int least = 2;
    for (int i = first; i <= last; ++i)
        if (!IsBlankLine(Line(i - 1)))
            least = std::min(least, FirstNonBlank(Line(i - 1)) - 1);
    if (least <= 0)
        return;
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) {
        const std::string& line = Line(i - 1);
        // Blank lines do not count towards `least` and may be shorter than it; substr would throw
        // for a start behind the end, so they are kept as they are.
        lines.push_back(IsBlankLine(line) ? line : line.substr(static_cast<std::size_t>(least)));
    }
    ReplaceLines(first, last, lines, endCol1);
}

// ---- Keys ------------------------------------------------------------------------------------

TMemoPos TfsSyntaxMemoEditor::WordLeft(TMemoPos p) const
{
    if (p.Col == 1) {
        if (p.Line == 1)
            return p;
        return TMemoPos{static_cast<int>(Line(p.Line - 2).size()) + 1, p.Line - 1};
    }
    const std::string& s = Line(p.Line - 1);
    // A caret behind the text counts as being at its end. In "foo bar", column 8 goes to 5, the
    // start of "bar", and from there to column 1.
    int i = std::min(p.Col - 1, static_cast<int>(s.size())); // characters before the caret
    while (i > 0 && !IsWordChar(s[static_cast<std::size_t>(i - 1)]))
        --i;
    while (i > 0 && IsWordChar(s[static_cast<std::size_t>(i - 1)]))
        --i;
    return TMemoPos{i + 1, p.Line};
}

TMemoPos TfsSyntaxMemoEditor::WordRight(TMemoPos p) const
{
    const std::string& s = Line(p.Line - 1);
    int length = static_cast<int>(s.size());
    // From the end of a line the jump goes to the first word character of the next line, or to
    // that line's end if it has none. On the last line it only brings the caret back to the end of
    // the text.
    if (p.Col > length) {
        if (p.Line == LineCount())
            return TMemoPos{length + 1, p.Line};
        const std::string& next = Line(p.Line);
        int i = 0;
        while (i < static_cast<int>(next.size()) && !IsWordChar(next[static_cast<std::size_t>(i)]))
            ++i;
        return TMemoPos{i + 1, p.Line + 1};
    }
    int i = p.Col - 1;
    while (i < length && IsWordChar(s[static_cast<std::size_t>(i)]))
        ++i;
    while (i < length && !IsWordChar(s[static_cast<std::size_t>(i)]))
        ++i;
    return TMemoPos{i + 1, p.Line};
}

bool TfsSyntaxMemoEditor::KeyDown(int key, TMemoShift shift)
{
    bool ctrl = shift & ssCtrl;
    bool withShift = shift & ssShift;
    TMemoPos p = m_caret;
    // One line of the old page stays in view, and the minimum of 1 keeps the page keys moving in a
    // very low window.
    int page = std::max(1, VisibleLines() - 1);
    switch (key) {
    case vk::Left:
        MoveCaret(ctrl ? WordLeft(p) : TMemoPos{p.Col - 1, p.Line}, withShift);
        return true;
    case vk::Right:
        // The column is not tied to the line's length: Right walks on behind the text up to column
        // 1024 and does not change lines, while Ctrl+Right does.
        MoveCaret(ctrl ? WordRight(p) : TMemoPos{p.Col + 1, p.Line}, withShift);
        return true;
    case vk::Up:
        MoveCaret(TMemoPos{p.Col, p.Line - 1}, withShift);
        return true;
    case vk::Down:
        MoveCaret(TMemoPos{p.Col, p.Line + 1}, withShift);
        return true;
    case vk::Home:
        MoveCaret(ctrl ? TMemoPos{1, 1} : TMemoPos{1, p.Line}, withShift);
        return true;
    case vk::End:
        if (ctrl)
            MoveCaret(TMemoPos{static_cast<int>(Line(LineCount() - 1).size()) + 1, LineCount()}, withShift);
        else
            MoveCaret(TMemoPos{static_cast<int>(Line(p.Line - 1).size()) + 1, p.Line}, withShift);
        return true;
    case vk::Prior:
        MoveCaret(TMemoPos{p.Col, p.Line - page}, withShift);
        return true;
    case vk::Next:
        MoveCaret(TMemoPos{p.Col, p.Line + page}, withShift);
        return true;
    case vk::Return:
        if (shift & (ssShift | ssCtrl | ssAlt))
            return false;
        Enter();
        return true;
    case vk::Back:
        Backspace();
        return true;
    case vk::Delete:
        if (withShift)
            CutToClipboard();
        else if (!ctrl)
            DeleteKey();
        return true;
    case vk::Insert:
        if (ctrl)
            CopyToClipboard();
        else if (withShift)
            PasteFromClipboard();
        return true;
    case vk::Tab:
        if (ctrl || (shift & ssAlt))
            return false;
        // With a selection Tab indents the block; otherwise it tabulates smartly.
        if (HasSelection())
            BlockIndent();
        else
            SmartTab();
        return true;
    case vk::F3:
        FindNext();
        return true;
    default:
        break;
    }
    // Without Ctrl the key is reported as unused; printable characters come in through KeyPress
    // instead.
    if (!ctrl)
        return false;
    if (key >= '0' && key <= '9') {
        if (withShift)
            ToggleBookmark(key - '0');
        else
            GotoBookmark(key - '0');
        return true;
    }
    switch (key) {
    case 'U': BlockUnindent(); return true;
    case 'C': CopyToClipboard(); return true;
    case 'X': CutToClipboard(); return true;
    case 'V': PasteFromClipboard(); return true;
    case 'Z': Undo(); return true;
    case 'A': SelectAll(); return true;
    case 'Y': DeleteLine(); return true;
    case 'F': ShowSearch(); return true;
    default: return false;
    }
}

void TfsSyntaxMemoEditor::KeyPress(unsigned char ch)
{
    // Backspace, Tab and Enter have codes below 32 and are handled in KeyDown; inserting them here
    // would put control characters into the text.
    if (ch < 32)
        return;
    InsertText(std::string(1, static_cast<char>(ch)));
}

// ---- Search ----------------------------------------------------------------------------------

void TfsSyntaxMemoEditor::ShowSearch()
{
    if (!OnAskSearchText)
        return;
    SearchAnswer answer = OnAskSearchText();
    // The text is remembered even when the user cancels, so F3 can still look for it.
    m_searchText = answer.Text;
    if (answer.Search)
        FindNext();
}

bool TfsSyntaxMemoEditor::FindNext()
{
    // Both sides are upper-cased, so case does not matter. The match position is used as a column
    // of the original line, which requires the conversion to keep the length.
    std::string wanted = qv::AnsiUpperCase(m_searchText);
    if (!wanted.empty()) {
        // From the line after the caret's, so a text of one line is never searched.
        for (int i = m_caret.Line; i < LineCount(); ++i) {
            std::size_t at = qv::AnsiUpperCase(Line(i)).find(wanted);
            if (at != std::string::npos) {
                MoveCaret(TMemoPos{static_cast<int>(at) + 1, i + 1}, false);
                return true;
            }
        }
    }
    // An empty search text ends here too. CaretMoved must not be called afterwards, as it would
    // clear the message at once.
    m_message = "Text \"" + m_searchText + "\" not found.";
    Invalidate();
    return false;
}

// ---- Bookmarks -------------------------------------------------------------------------------

int TfsSyntaxMemoEditor::Bookmark(int n) const
{
    return n >= 0 && n < 10 ? m_bookmarks[static_cast<std::size_t>(n)] : -1;
}

void TfsSyntaxMemoEditor::ToggleBookmark(int n)
{
    if (n < 0 || n >= 10)
        return;
    int line = m_caret.Line - 1;
    int& bookmark = m_bookmarks[static_cast<std::size_t>(n)];
    // A bookmark set on another line moves here, provided no bookmark is on this line yet. Edits
    // can still bring several bookmarks onto one line, so do not rely on there being just one.
    if (bookmark == line) {
        bookmark = -1;
    } else if (std::find(m_bookmarks.begin(), m_bookmarks.end(), line) == m_bookmarks.end()) {
        bookmark = line;
    }
    Invalidate();
}

bool TfsSyntaxMemoEditor::GotoBookmark(int n)
{
    int line = Bookmark(n);
    if (line < 0 || line >= LineCount())
        return false;
    MoveCaret(TMemoPos{1, line + 1}, false);
    return true;
}

void TfsSyntaxMemoEditor::SetMarkedLine(int index)
{
    m_markedLine = index >= 0 && index < LineCount() ? index : -1;
    Invalidate();
}

// ---- Mouse -----------------------------------------------------------------------------------

TMemoPos TfsSyntaxMemoEditor::CellAt(int x, int y) const
{
    int col = x < TextLeft() ? 1 : (x - TextLeft()) / m_cell.cx + 1;
    int line = y < 0 ? 1 : y / m_cell.cy + 1;
    return TMemoPos{std::clamp(col + m_leftCol, 1, MaxColumns), std::clamp(line + m_topLine, 1, LineCount())};
}

void TfsSyntaxMemoEditor::MouseDown(int x, int y)
{
    MoveCaret(CellAt(x, y), false);
    // Taken after the move, so the anchor is the clamped cell. No selection exists until the mouse
    // reaches another cell.
    m_anchor = m_caret;
    m_mouseSelecting = true;
}

void TfsSyntaxMemoEditor::MouseMove(int x, int y, bool buttonHeld)
{
    if (!buttonHeld || !m_mouseSelecting)
        return;
    TMemoPos to = CellAt(x, y);
    if (to == m_caret)
        return;
    m_caret = to;
    m_selStart = m_anchor;
    m_selEnd = to;
    if (m_selStart == m_selEnd)
        DropSelection();
    CaretMoved();
}

void TfsSyntaxMemoEditor::MouseUp() { m_mouseSelecting = false; }

void TfsSyntaxMemoEditor::DoubleClick()
{
    // Ends the drag begun by the press; otherwise a small movement with the button still down
    // would replace the word selection.
    m_mouseSelecting = false;
    const std::string& s = Line(m_caret.Line - 1);
    int length = static_cast<int>(s.size());
    // The search runs both ways from the caret, so a caret directly behind a word selects it too.
    // In "foo_1 = 2" with the caret in column 3, start becomes 0 and end 5, which selects columns
    // 1 to 6, end exclusive.
    int start = std::min(m_caret.Col - 1, length);
    int end = start;
    while (start > 0 && IsWordChar(s[static_cast<std::size_t>(start - 1)]))
        --start;
    while (end < length && IsWordChar(s[static_cast<std::size_t>(end)]))
        ++end;
    if (end > start)
        Select(TMemoPos{start + 1, m_caret.Line}, TMemoPos{end + 1, m_caret.Line});
}

void TfsSyntaxMemoEditor::Scroll(int lines)
{
    m_topLine += lines;
    ClampView();
    Invalidate();
}

void TfsSyntaxMemoEditor::DropText(int x, int y, std::string_view text)
{
    if (m_readOnly)
        return;
    // Moving the caret drops the selection first, so dropped text is inserted and does not replace
    // what was selected.
    MoveCaret(CellAt(x, y), false);
    InsertText(text);
}

// ---- Colouring -------------------------------------------------------------------------------

void TfsSyntaxMemoEditor::Recolour()
{
    // Eleven NULs behind the text keep every look-ahead inside it.
    std::string text = Text();
    // The length is taken before the NULs are added, and the attributes cover only these n
    // characters. A NUL is no word character, so the word loop below stops at the end without a
    // bound of its own.
    const std::size_t n = text.size();
    text.append(11, '\0');
    std::string attrs(n, maPlain);
    const bool pascal = m_syntaxType == stPascal;
    const bool cLike = m_syntaxType == stCpp || m_syntaxType == stJs || m_syntaxType == stVB;
    const bool sql = m_syntaxType == stSQL;
    const bool plainText = m_syntaxType == stText;
    // Only one kind of quote opens a string in each syntax; the other kind falls through to the
    // last branch and stays plain.
    const char quote = pascal ? '\'' : '"';
    auto fill = [&](std::size_t from, std::size_t to, char attr) {
        std::fill(attrs.begin() + static_cast<std::ptrdiff_t>(from), attrs.begin() + static_cast<std::ptrdiff_t>(std::min(to, n)), attr);
    };
    auto lineEnd = [&](std::size_t from) {
        while (from < n && text[from] != '\r' && text[from] != '\n')
            ++from;
        return from;
    };
    // Gives the place behind the closing mark, or the end of the text when there is none, so an
    // unclosed comment colours everything after it.
    auto blockEnd = [&](std::size_t from, std::string_view close) {
        std::size_t at = text.find(close, from);
        return at == std::string::npos || at >= n ? n : at + close.size();
    };

    std::size_t i = 0;
    // One pass over the whole text rather than line by line lets a block comment span lines. Each
    // branch jumps behind what it has coloured, so keywords and quotes inside a comment are not
    // looked at.
    while (i < n) {
        char c = text[i];
        bool canStart = IsLetter(c) || c == '_' || c == '"' || c == '\'' || c == '(' || c == '-' || c == '/' || c == '{';
        if (!canStart) {
            ++i;
            continue;
        }
        char next = text[i + 1];
        if (IsLetter(c) || c == '_') {
            std::size_t j = i;
            while (IsWordChar(text[j]))
                ++j;
            bool keyword = !plainText && m_keywords.count(qv::LowerCase(std::string_view(text).substr(i, j - i)));
            fill(i, j, keyword ? maKeyword : maPlain);
            i = j;
        } else if (((pascal || cLike) && c == '/' && next == '/') || (sql && c == '-' && next == '-')) {
            std::size_t j = lineEnd(i);
            fill(i, j, maComment);
            i = j;
        } else if (pascal && c == '{') {
            std::size_t j = blockEnd(i + 1, "}");
            fill(i, j, maComment);
            i = j;
        } else if (pascal && c == '(' && next == '*') {
            // The search starts behind both opening characters, so the star in "(*)" cannot serve
            // as part of the closing mark.
            std::size_t j = blockEnd(i + 2, "*)");
            fill(i, j, maComment);
            i = j;
        } else if ((cLike || sql) && c == '/' && next == '*') {
            std::size_t j = blockEnd(i + 2, "*/");
            fill(i, j, maComment);
            i = j;
        } else if (!plainText && c == quote) {
            std::size_t j = i + 1;
            // A string also ends at a line break, so a missing quote colours only the rest of its
            // line. A doubled quote inside a Pascal string reads as two strings side by side, both
            // in the string colour.
            while (j < n && text[j] != quote && text[j] != '\r' && text[j] != '\n')
                ++j;
            if (j < n && text[j] == quote)
                ++j;
            fill(i, j, maString);
            i = j;
        } else {
            ++i;
        }
    }

    m_attrs.clear();
    std::size_t at = 0;
    for (const std::string& line : m_lines) {
        // Gives each line an attribute string of its own length. For "ab" and "cde" the second
        // starts at 4, since the codes belonging to CR LF are skipped.
        m_attrs.push_back(attrs.substr(at, line.size()));
        at += line.size() + 2;
    }
}

std::string TfsSyntaxMemoEditor::AttributeCodes(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_attrs.size()))
        return std::string();
    std::string codes = m_attrs[static_cast<std::size_t>(index)];
    // The attributes are small numbers, not digits, so adding '0' makes them readable: "if x" in
    // Pascal gives "4411".
    for (char& c : codes)
        c = static_cast<char>('0' + c);
    return codes;
}

}
