// The code editor's view: layout of gutter, text and footer, scrolling, and painting onto a
// Canvas.
#include "script/fs_synmemo.h"

#include <algorithm>

namespace fs {

namespace {

// Turns the editor's scroll position, caret, selection and coloured lines into pixels. The layout
// functions derive a grid of fixed cells from the client size, and both scrolling and painting
// build on them, so a band or cell size changed there moves everything together. The setters store
// a value and end by asking for a repaint, while Paint changes no editor state. Paint fills the
// background, then draws lines and caret inside a clip, then the gutter and footer outside it.
// Columns and lines of the caret count from one, while m_leftCol, m_topLine and line indexes count
// from zero.
qv::TFont BandFont(int points, qv::TColor color, qv::TFontStyles style)
{
    qv::TFont font;
    font.Name = "Tahoma";
    font.SetSize(points);
    font.Color = color;
    font.Style = style;
    return font;
}

// Tells PaintLine whether a run may go out in one call. The name is upper-cased first, so the
// match ignores case and also accepts longer names that contain it.
bool WritesRunsWhole(const qv::TFont& font)
{
    return qv::UpperCase(font.Name).find("COURIER NEW") != std::string::npos;
}

}

// ---- Layout ----------------------------------------------------------------------------------

int TfsSyntaxMemoEditor::TextLeft() const { return (m_showGutter ? BandSize : 0) + 2; }

int TfsSyntaxMemoEditor::TextAreaBottom() const { return std::max(0, m_height - (m_showFooter ? BandSize : 0)); }

// Gives up the scroll bar's width only when the lines do not all fit. This can call VisibleLines
// without going round in a circle, because the height does not depend on the width.
int TfsSyntaxMemoEditor::TextAreaRight() const
{
    return std::max(0, m_width - (LineCount() > VisibleLines() ? m_scrollBarWidth : 0));
}

// Counts whole rows and never returns less than one, so scrolling sums still work in a tiny
// window. The cell height must not be zero.
int TfsSyntaxMemoEditor::VisibleLines() const { return std::max(1, TextAreaBottom() / m_cell.cy); }

int TfsSyntaxMemoEditor::VisibleCols() const { return std::max(1, (TextAreaRight() - TextLeft()) / m_cell.cx); }

void TfsSyntaxMemoEditor::SetClientSize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    // Clamping comes first because a taller view lowers the highest allowed top line. The caret
    // step then has the last word on the scroll position.
    ClampView();
    EnsureCaretVisible();
    Invalidate();
}

void TfsSyntaxMemoEditor::SetScrollBarWidth(int width)
{
    m_scrollBarWidth = std::max(0, width);
    Invalidate();
}

void TfsSyntaxMemoEditor::SetTopLine(int line)
{
    m_topLine = line;
    ClampView();
    Invalidate();
}

TfsSyntaxMemoEditor::ScrollBarInfo TfsSyntaxMemoEditor::ScrollBar() const
{
    ScrollBarInfo info;
    info.Visible = LineCount() > VisibleLines();
    info.Max = LineCount();
    info.Page = VisibleLines();
    info.Position = m_topLine;
    info.Bounds = qv::Rect(m_width - m_scrollBarWidth, 0, m_width, TextAreaBottom());
    return info;
}

void TfsSyntaxMemoEditor::ClampView()
{
    // The last page stays full: with 100 lines and 20 visible, the top line goes no higher than
    // 80. With fewer lines than rows the upper limit is 0.
    m_topLine = std::clamp(m_topLine, 0, std::max(0, LineCount() - VisibleLines()));
    m_leftCol = std::clamp(m_leftCol, 0, MaxColumns - 1);
}

// Scrolls by the least amount that brings the caret into view. With 80 visible columns and
// m_leftCol 0, caret column 81 gives col 80, which is just outside, so m_leftCol becomes 1.
void TfsSyntaxMemoEditor::EnsureCaretVisible()
{
    int col = m_caret.Col - 1;
    if (col < m_leftCol)
        m_leftCol = col;
    else if (col >= m_leftCol + VisibleCols())
        m_leftCol = col - VisibleCols() + 1;
    int line = m_caret.Line - 1;
    if (line < m_topLine)
        m_topLine = line;
    else if (line >= m_topLine + VisibleLines())
        m_topLine = line - VisibleLines() + 1;
    m_leftCol = std::clamp(m_leftCol, 0, MaxColumns - 1);
    m_topLine = std::max(0, m_topLine);
}

void TfsSyntaxMemoEditor::Invalidate() const
{
    if (OnInvalidate)
        OnInvalidate();
}

const qv::TFont& TfsSyntaxMemoEditor::AttrFont(char attr) const
{
    switch (attr) {
    case maComment: return m_commentAttr;
    case maKeyword: return m_keywordAttr;
    case maString: return m_stringAttr;
    default: return m_textAttr;
    }
}

// ---- Painting --------------------------------------------------------------------------------

void TfsSyntaxMemoEditor::Paint(qv::Canvas& canvas, bool focused) const
{
    qv::CanvasStateSaver saver(canvas);
    int right = TextAreaRight();
    int bottom = TextAreaBottom();
    canvas.SetBrush(qv::TBrush{m_color, qv::bsSolid});
    // With a gutter the fill starts two pixels before BandSize, where PaintGutter's own fill
    // stops, so no strip is left unpainted between them.
    canvas.FillRect(qv::Rect(m_showGutter ? BandSize - 2 : 0, 0, right, bottom));
    {
        // The inner scope ends the text clip before the gutter and footer are drawn. They lie
        // outside that clip and would otherwise be cut away.
        qv::CanvasStateSaver textState(canvas);
        canvas.IntersectClipRect(qv::Rect(TextLeft(), 0, right, bottom));
        // The loop runs one row past the whole ones, so a line partly visible at the bottom is
        // drawn too and the clip trims it.
        for (int row = 0; row <= VisibleLines(); ++row) {
            int index = m_topLine + row;
            if (index >= LineCount())
                break;
            PaintLine(canvas, index, row * m_cell.cy);
        }
        if (focused) {
            int x = TextLeft() + (m_caret.Col - 1 - m_leftCol) * m_cell.cx;
            int y = (m_caret.Line - 1 - m_topLine) * m_cell.cy;
            if (x >= TextLeft() && y >= 0)
                canvas.InvertRect(qv::Rect(x, y, x + 2, y + m_cell.cy));
        }
    }
    if (m_showGutter)
        PaintGutter(canvas);
    if (m_showFooter)
        PaintFooter(canvas);
}

void TfsSyntaxMemoEditor::PaintLine(qv::Canvas& canvas, int index, int y) const
{
    const std::string& text = m_lines[static_cast<std::size_t>(index)];
    const std::string& attrs = m_attrs[static_cast<std::size_t>(index)];
    const int length = static_cast<int>(text.size());
    const int lineNo = index + 1;
    const bool selection = HasSelection();
    const int selFrom = Key(SelStart());
    const int selTo = Key(SelEnd());
    // The selection is half open: from column 3 to column 6 it covers 3, 4 and 5. Callers pass
    // columns counted from one, hence the added 1 at each call with a text index.
    auto selected = [&](int col) {
        int key = Key(TMemoPos{col, lineNo});
        return selection && key >= selFrom && key < selTo;
    };

    // One column beyond the whole ones is included for a partly visible character. A line that
    // ends before m_leftCol skips the loop. The attribute string must hold an entry for each
    // character drawn.
    int last = std::min(length, m_leftCol + VisibleCols() + 1);
    int i = m_leftCol;
    while (i < last) {
        char attr = attrs[static_cast<std::size_t>(i)];
        bool sel = selected(i + 1);
        int j = i + 1;
        // A run ends where the attribute or the selection state changes. Six characters of one
        // attribute with the third and fourth selected give three runs of two.
        while (j < last && attrs[static_cast<std::size_t>(j)] == attr && selected(j + 1) == sel)
            ++j;
        // This is a copy, so the selection colour set below does not leak into the stored
        // attribute font.
        qv::TFont font = AttrFont(attr);
        if (sel)
            font.Color = m_blockFontColor;
        canvas.SetFont(font);
        canvas.SetBrush(qv::TBrush{sel ? m_blockColor : m_color, qv::bsSolid});
        int x = TextLeft() + (i - m_leftCol) * m_cell.cx;
        std::string_view run = std::string_view(text).substr(static_cast<std::size_t>(i), static_cast<std::size_t>(j - i));
        if (WritesRunsWhole(font)) {
            canvas.TextOut(x, y, run);
        } else {
            // Other fonts are placed character by character on the cell grid, so that glyph widths
            // cannot shift the text away from the caret and selection columns.
            for (std::size_t k = 0; k < run.size(); ++k)
                canvas.TextOut(x + static_cast<int>(k) * m_cell.cx, y, run.substr(k, 1));
        }
        i = j;
    }

    // A line selected from its first column on, with the selection going on below, shows the
    // selection up to the right edge.
    if (selected(1) && SelEnd().Line > lineNo) {
        // The fill begins after the visible text: 10 characters with m_leftCol 4 start it 6 cells
        // in. If the line ends left of the view, it starts at the text edge.
        int x = TextLeft() + (std::max(length, m_leftCol) - m_leftCol) * m_cell.cx;
        canvas.SetBrush(qv::TBrush{m_blockColor, qv::bsSolid});
        canvas.FillRect(qv::Rect(x, y, TextAreaRight(), y + m_cell.cy));
    }
}

void TfsSyntaxMemoEditor::PaintGutter(qv::Canvas& canvas) const
{
    int bottom = TextAreaBottom();
    canvas.SetBrush(qv::TBrush{qv::clBtnFace, qv::bsSolid});
    canvas.FillRect(qv::Rect(0, 0, BandSize - 2, bottom));
    canvas.SetPen(qv::TPen{qv::clHighlight, qv::psSolid, 1, qv::pmCopy});
    canvas.MoveTo(TextLeft() - 4, 0);
    canvas.LineTo(TextLeft() - 4, bottom);

    for (int row = 0; row <= VisibleLines(); ++row) {
        int index = m_topLine + row;
        if (index >= LineCount())
            break;
        int y = row * m_cell.cy;
        int middle = y + m_cell.cy / 2;
        if (index == m_markedLine) {
            canvas.SetPen(qv::TPen{qv::clRed, qv::psSolid, 1, qv::pmCopy});
            canvas.SetBrush(qv::TBrush{qv::clRed, qv::bsSolid});
            canvas.Ellipse(6, middle - 4, 14, middle + 4);
        }
        // Bookmarks hold zero-based line indexes. Their box is larger than the red mark and drawn
        // later, so it hides the mark, and among bookmarks on one line the highest number shows.
        for (int n = 0; n < 10; ++n) {
            if (m_bookmarks[static_cast<std::size_t>(n)] != index)
                continue;
            canvas.SetBrush(qv::TBrush{qv::clGreen, qv::bsSolid});
            canvas.FillRect(qv::Rect(3, middle - 6, 15, middle + 6));
            std::string digit(1, static_cast<char>('0' + n));
            // A clear brush keeps the text background from painting over the box. The digit is
            // drawn in black, then in white one pixel up and left, which leaves a shadow.
            canvas.SetBrush(qv::TBrush{qv::clGreen, qv::bsClear});
            canvas.SetFont(BandFont(7, qv::clBlack, qv::fsBold));
            canvas.TextOut(7, middle - 5, digit);
            canvas.SetFont(BandFont(7, qv::clWhite, qv::fsBold));
            canvas.TextOut(6, middle - 6, digit);
        }
    }
}

void TfsSyntaxMemoEditor::PaintFooter(qv::Canvas& canvas) const
{
    int top = TextAreaBottom();
    qv::TRect band = qv::Rect(0, top, m_width, m_height);
    canvas.SetBrush(qv::TBrush{qv::clBtnFace, qv::bsSolid});
    canvas.FillRect(band);
    canvas.SetPen(qv::TPen{qv::clHighlight, qv::psSolid, 1, qv::pmCopy});
    canvas.MoveTo(0, top);
    canvas.LineTo(m_width, top);
    // A message takes the place of the caret position until it is empty again. Its fill starts two
    // pixels down, which keeps the dividing line visible.
    if (!m_message.empty()) {
        canvas.SetBrush(qv::TBrush{qv::clMaroon, qv::bsSolid});
        canvas.FillRect(qv::Rect(0, top + 2, m_width, m_height));
        canvas.SetFont(BandFont(8, qv::clWhite, qv::fsBold));
        canvas.TextOut(TextLeft(), top + 4, m_message);
    } else {
        canvas.SetBrush(qv::TBrush{qv::clBtnFace, qv::bsClear});
        canvas.SetFont(BandFont(8, qv::clWindowText, 0));
        canvas.TextOut(TextLeft(), top + 4, std::to_string(m_caret.Line) + " : " + std::to_string(m_caret.Col));
    }
}

}
