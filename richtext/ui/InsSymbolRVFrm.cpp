// The Insert Symbol dialog, its Unicode block table and its magnifier.
#include "richtext/ui/InsSymbolRVFrm.h"

#include "platform/Dialogs.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVGrids.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// ORDER: the order of the block box's items.
const std::array<uniblock, 122> UnicodeBlocks = {{
    {0x0020, 0xFFFF, "All"},
    {0x0020, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplement"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0750, 0x077F, "Arabic Supplement"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x1380, 0x139F, "Ethiopic Supplement"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1700, 0x171F, "Tagalog"},
    {0x1720, 0x173F, "Hanunoo"},
    {0x1740, 0x175F, "Buhid"},
    {0x1760, 0x177F, "Tagbanwa"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1900, 0x194F, "Limbu"},
    {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"},
    {0x19E0, 0x19FF, "Khmer Symbols"},
    {0x1A00, 0x1A1F, "Buginese"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1D80, 0x1DBF, "Phonetic Extensions Supplement"},
    {0x1DC0, 0x1DFF, "Combining Diacritical Marks Supplement"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C00, 0x2C5F, "Glagolitic"},
    {0x2C80, 0x2CFF, "Coptic"},
    {0x2D00, 0x2D2F, "Georgian Supplement"},
    {0x2D30, 0x2D7F, "Tifinagh"},
    {0x2D80, 0x2DDF, "Ethiopic Extended"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x31C0, 0x31EF, "CJK Strokes"},
    {0x31F0, 0x31FF, "Katakana Phonetic Extensions"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xA700, 0xA71F, "Modifier Tone Letters"},
    {0xA800, 0xA82F, "Syloti Nagri"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE10, 0xFE1F, "Vertical Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
    {0xFFF0, 0xFFFF, "Specials"},
}};

namespace {

// A message of the active table with one number put in.
QString MessageWithNumber(TRVAMessageID id, int number)
{
    // The number goes into the 8-bit message first and the finished text is converted as a whole,
    // so the format placeholder is handled on the message table's own bytes.
    return qv::ToQString(MessageTextToUnicode(qv::Format(MessageText(id), {qv::Variant(number)})));
}

}

// ---- Magnifier -------------------------------------------------------------------------------

TZoomPanel::TZoomPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With this attribute Qt does not clear the widget before paintEvent, so the painting has to
    // cover every pixel itself; the first FillRect over the whole client area does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

qv::TFont TZoomPanel::CharFont() const
{
    qv::TFont font;
    font.Name = FontName;
    font.Charset = Charset;
    // The font follows the panel's height, which dgSelectCell sets to the cell's height plus 20. A
    // cell 20 pixels high gives a panel of 40 and a font 30 pixels high.
    font.Height = height() - 10;
    font.Style = 0;
    font.Color = qv::clHighlightText;
    return font;
}

std::u16string TZoomPanel::WideText() const
{
    // A zero code gives an empty string, not a string holding one null character, so Refresh
    // measures no text and paintEvent draws none.
    return WideChar ? std::u16string(1, WideChar) : std::u16string();
}

std::string TZoomPanel::ByteText() const
{
    // Unlike WideText this has no value for "nothing": a zero byte also makes a string of length
    // one. The codes dgSelectCell stores for a single-byte set start at 32.
    return std::string(1, Char);
}

void TZoomPanel::Refresh()
{
    // A widget may be painted on only during its paintEvent, and this method runs outside it, so
    // the text is measured on a one-pixel image that is thrown away afterwards.
    QImage scratch(1, 1, QImage::Format_RGB32);
    qv::QtCanvas canvas(scratch);
    canvas.SetFont(CharFont());
    const int width = Charset == 1 ? canvas.TextWidthW(WideText()) : canvas.TextWidth(ByteText());
    // A text no wider than MinWidth leaves the present width alone. The panel narrows again after
    // a wide character because dgSelectCell sets the geometry from the cell before it calls here.
    // The left edge stays in place, so widening goes to the right.
    if (width > MinWidth)
        resize(width, height());
    update();
}

void TZoomPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    const qv::TRect client{0, 0, width(), height()};
    canvas.SetBrush(qv::TBrush{qv::clHighlight, qv::bsSolid});
    canvas.FillRect(client);
    canvas.SetBrush(qv::TBrush{qv::clActiveBorder, qv::bsSolid});
    canvas.FrameRect(client);
    canvas.SetFont(CharFont());
    // The character must not fill its own text box, or it would paint over the highlight colour
    // laid down above.
    canvas.SetBkMode(qv::TRANSPARENT);
    if (Charset == 1) {
        const std::u16string text = WideText();
        const qv::TSize size = canvas.TextExtentW(text);
        // Half of the space left over goes before the text: a panel 60 wide with a character 20
        // wide draws at 20. When Refresh has widened the panel to the text, the offset is 0.
        canvas.TextOutW((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2, text);
    } else {
        const std::string text = ByteText();
        const qv::TSize size = canvas.TextExtent(text);
        canvas.TextOut((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2, text);
    }
}

// ---- Dialog ----------------------------------------------------------------------------------

TfrmRVInsertSymbol::TfrmRVInsertSymbol(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVInsertSymbol");
    HelpContext = 90500;

    lblFont = Named(new QLabel(this), "lblFont");
    cmbFont = Named(new TRVFontComboBox(this), "cmbFont");
    cmbFont->setMaxVisibleItems(20);
    lblFont->setBuddy(cmbFont);
    lblCharset = Named(new QLabel(this), "lblCharset");
    cmbCharset = Named(new TRVFontCharsetComboBox(this), "cmbCharset");
    cmbCharset->setMaxVisibleItems(20);
    // The extra entry stands for character set 1, which IsUnicode tests for: with it the grid
    // shows UTF-16 codes, with the others single bytes. Localize relies on this entry being the
    // last one.
    cmbCharset->SetAddDefaultCharset(true);
    lblCharset->setBuddy(cmbCharset);
    lblBlock = Named(new QLabel(this), "lblBlock");
    cmbBlock = Named(new QComboBox(this), "cmbBlock");
    cmbBlock->setMaxVisibleItems(20);
    lblBlock->setBuddy(cmbBlock);

    dg = Named(new TRVGridControl(this), "dg");
    dg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    TRVCustomGrid& grid = dg->Grid();
    grid.SetBoundsType(bbtByGridBounds);
    grid.SetColCount(ColumnCount);
    grid.SetRowsVisible(8);
    grid.SetGridLineWidth(1);
    grid.OnDrawCell = [this](TRVCustomGrid&, int col, int row, const qv::TRect& rect, bool, qv::Canvas& canvas) {
        DrawCell(col, row, rect, canvas);
    };
    grid.OnSelectCell = [this](TRVCustomGrid&) { dgSelectCell(); };
    // The magnifier is placed by the cell's position on screen, so scrolling has to move it just
    // as a new selection does.
    grid.OnTopLeftChanged = [this](TRVCustomGrid&) { dgSelectCell(); };
    // The filter catches the grid's focus event, which is what first shows the magnifier.
    dg->installEventFilter(this);

    Label1 = Named(new QLabel(this), "Label1");

    auto* top = new QHBoxLayout;
    top->addWidget(lblFont);
    top->addWidget(cmbFont, 3);
    top->addSpacing(8);
    top->addWidget(lblCharset);
    top->addWidget(cmbCharset, 2);
    top->addSpacing(8);
    auto* blockRow = new QHBoxLayout;
    blockRow->setSpacing(10);
    blockRow->addWidget(lblBlock);
    blockRow->addWidget(cmbBlock, 1);
    top->addLayout(blockRow, 3);
    // This fills in btnOk and btnCancel, which have no value before; Localize and dgSelectCell use
    // them, so the row must be made before either can run.
    QHBoxLayout* bottom = MakeOkCancelRow(btnOk, btnCancel);
    bottom->insertWidget(0, Label1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(dg, 1);
    main->addLayout(bottom);
    resize(622, 336);
    // The window's minimum of 630 x 300 less its frame and title bar.
    setMinimumSize(622, 266);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, which is
    // why Init and SetOptions call the handlers themselves after they change a box.
    connect(cmbFont, &QComboBox::activated, this, &TfrmRVInsertSymbol::cmbFontClick);
    cmbCharset->OnClick = [this] { cmbCharsetClick(); };
    connect(cmbBlock, &QComboBox::activated, this, &TfrmRVInsertSymbol::cmbBlockClick);

    m_firstCode = 32;
    m_lastCode = 0xFFFF;
    for (const uniblock& block : UnicodeBlocks)
        cmbBlock->addItem(QString::fromLatin1(block.Name));
    cmbBlock->setCurrentIndex(0);
    FormCreate();
    // Until this line Zoom is null, and the handlers that need it return at once, so signals
    // raised while the form is being built do no harm. Being created after the grid, the panel
    // also lies above it in Qt's stacking order.
    Zoom = new TZoomPanel(this);
    Zoom->hide();
    // The start selection. In a single-byte set code 183 lies 151 places after 32, which is column
    // 11 of row 5 (5 × 28 + 11).
    Init(0xB7, "Symbol", qv::SYMBOL_CHARSET);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    // Giving the grid the focus here means that it receives FocusIn when the dialog opens, and the
    // magnifier appears without a click.
    dg->setFocus();
}

TRVCustomGrid& TfrmRVInsertSymbol::Grid() const
{
    return dg->Grid();
}

void TfrmRVInsertSymbol::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(364));
    btnOk->setText(RVText(211));
    btnCancel->setText(RVText(209));
    lblFont->setText(RVText(365));
    lblCharset->setText(RVText(366));
    lblBlock->setText(RVText(368));
    cmbCharset->DefaultCharsetCaption = RVText(367);
    // The entry may already be in the list when the language changes, so besides storing the
    // caption its text is replaced directly.
    if (cmbCharset->AddDefaultCharset() && cmbCharset->count() > 0)
        cmbCharset->setItemText(cmbCharset->count() - 1, cmbCharset->DefaultCharsetCaption);
}

void TfrmRVInsertSymbol::SetOptions(bool allowUnicode, bool allowSingleByte, bool showBlocks)
{
    m_showBlocks = showBlocks;
    if (!allowSingleByte) {
        cmbCharset->setCurrentIndex(cmbCharset->IndexOfCharset(qv::DEFAULT_CHARSET));
        cmbCharset->hide();
        lblCharset->hide();
        lblBlock->setVisible(showBlocks);
        cmbBlock->setVisible(showBlocks);
    }
    if (!allowUnicode) {
        cmbCharset->SetAddDefaultCharset(false);
        lblBlock->hide();
        cmbBlock->hide();
    }
    // Reads the entry now selected, sets the grid's codes and decides afresh whether the block
    // controls are shown. m_showBlocks therefore has to be stored before this call.
    cmbCharsetClick();
}

void TfrmRVInsertSymbol::Init(std::uint16_t code, const std::string& fontName, std::uint8_t charset)
{
    int index = cmbFont->findText(qv::AnsiToQString(fontName), Qt::MatchFixedString);
    if (index < 0 && cmbFont->count() > 0)
        index = 0;
    cmbFont->setCurrentIndex(index);
    // The font has to be applied before the character set is looked up, because this call hands
    // the new face to the character-set box, whose entries depend on it.
    cmbFontClick();
    // A negative index means that the font does not offer the set; the box then keeps its entry,
    // and the next call applies that one.
    const int charsetIndex = cmbCharset->IndexOfCharset(charset);
    if (charsetIndex >= 0)
        cmbCharset->setCurrentIndex(charsetIndex);
    // This sets m_firstCode for the chosen set, so it must precede the offset below, which counts
    // from that code.
    cmbCharsetClick();
    // On the 16-bit difference, as the codes are 16-bit: a code below the first wraps round
    // and its row lies outside the grid, which SelectCell leaves as it was.
    const std::uint16_t offset = std::uint16_t((code ? code : m_firstCode) - m_firstCode);
    // For code 0x41 with the first code 0x20 the offset is 33, giving column 5 of row 1. The block
    // box is not changed here: with the block 0x0400 shown, 0x41 wraps to offset 64577 and row
    // 2306, far beyond the block's 10 rows.
    Grid().SelectCell(offset % ColumnCount, offset / ColumnCount);
}

void TfrmRVInsertSymbol::GetResult(std::uint16_t& code, std::string& fontName, std::uint8_t& charset) const
{
    const TRVCustomGrid& grid = Grid();
    // A grid that reports a negative column or row counts as being on the first cell. dgSelectCell
    // has switched the OK button off for a cell without a character, so such a code is not
    // confirmed by that button.
    code = std::uint16_t(CellCode(std::max(0, grid.Col()), std::max(0, grid.Row())));
    fontName = m_fontName;
    charset = m_charset;
}

bool TfrmRVInsertSymbol::IsCharacterCode(int code) const
{
    // No lower limit is tested, because CellCode starts at the first code and columns and rows are
    // not negative here.
    if (!IsUnicode())
        return code <= m_lastCode;
    return code <= m_lastCode && (code < 0xD800 || code > 0xDFFF);
}

void TfrmRVInsertSymbol::cmbFontClick()
{
    // Without a chosen font there is no name to apply, and the magnifier is still missing while
    // the constructor runs.
    if (cmbFont->currentIndex() < 0 || !Zoom)
        return;
    dg->update();
    m_fontName = qv::QStringToAnsi(cmbFont->currentText());
    Zoom->FontName = m_fontName;
    Zoom->Refresh();
    cmbCharset->SetFontName(cmbFont->currentText());
}

void TfrmRVInsertSymbol::cmbCharsetClick()
{
    if (!Zoom)
        return;
    // With no entry selected the last character set stays in force, and the grid is still set up
    // for it below.
    const int index = cmbCharset->currentIndex();
    if (index >= 0)
        m_charset = cmbCharset->Charsets(index);
    Zoom->Charset = m_charset;
    TRVCustomGrid& grid = Grid();
    if (IsUnicode()) {
        // No chosen block counts as the first entry, which covers the whole range from 0x0020 to
        // 0xFFFF.
        const uniblock& block = UnicodeBlocks[size_t(std::max(0, cmbBlock->currentIndex()))];
        m_firstCode = block.First;
        m_lastCode = block.Last;
        // The number of codes divided by 28, rounded up. The block 0x0370 to 0x03FF has 144 codes,
        // so (143 + 28) / 28 gives 6 rows, the last one partly past the block's end.
        grid.SetRowCount((m_lastCode - m_firstCode + ColumnCount) / ColumnCount);
    } else {
        // A single-byte set has the codes 32 to 255 whatever block was shown before.
        m_firstCode = 32;
        m_lastCode = 255;
        // Eight rows of 28 are 224 cells, exactly the codes 32 to 255, so in these sets no cell is
        // left without a code.
        grid.SetRowCount(8);
    }
    const bool blocks = IsUnicode() && m_showBlocks;
    lblBlock->setVisible(blocks);
    cmbBlock->setVisible(blocks);
    // The current cell stays inside the new rows and comes into view; selecting it updates
    // the code, the OK button and the magnifier.
    grid.SelectCell(std::max(0, grid.Col()), std::clamp(grid.Row(), 0, grid.RowCount() - 1));
    // The same cell can stay selected while the codes behind all the cells change, so the grid is
    // repainted whatever the selection did.
    dg->update();
}

void TfrmRVInsertSymbol::cmbBlockClick()
{
    if (!IsUnicode())
        return;
    // cmbCharsetClick keeps the current cell when it fits the new rows, so without this step a new
    // block would open at the old block's position instead of its first character.
    Grid().SelectCell(0, 0);
    cmbCharsetClick();
}

void TfrmRVInsertSymbol::DrawCell(int col, int row, const qv::TRect& rect, qv::Canvas& canvas)
{
    const int code = CellCode(col, row);
    // Cells past the block's end and surrogates stay as the grid painted them, empty.
    if (!IsCharacterCode(code))
        return;
    // The grid chose the text colour for the cell; the face, set and size are the dialog's.
    qv::TFont& font = canvas.Font();
    font.Name = m_fontName;
    font.Charset = m_charset;
    font.Style = 0;
    // The size follows the grid's smaller extent, its height counted twice. A grid of 640 × 320
    // gives 640 × 10 / 320 = 20 points, one of 640 × 160 gives 10.
    font.SetSize(qv::MulDiv(std::min(dg->width(), 2 * dg->height()), 10, 320));
    canvas.SetBkMode(qv::TRANSPARENT);
    if (IsUnicode()) {
        const std::u16string text(1, char16_t(code));
        const qv::TSize size = canvas.TextExtentW(text);
        // The sum of the edges less the text's width, halved, centres the text: edges 100 and 120
        // with a text 10 wide give 105.
        canvas.TextOutW((rect.Left + rect.Right - size.cx) / 2, (rect.Top + rect.Bottom - size.cy) / 2, text);
    } else {
        const std::string text(1, char(code & 0xFF));
        const qv::TSize size = canvas.TextExtent(text);
        canvas.TextOut((rect.Left + rect.Right - size.cx) / 2, (rect.Top + rect.Bottom - size.cy) / 2, text);
    }
}

void TfrmRVInsertSymbol::dgSelectCell()
{
    if (!Zoom)
        return;
    // Switched on first, so that just the branch for a cell without a character has to switch it
    // off, and a later good cell brings it back.
    btnOk->setEnabled(true);
    const TRVCustomGrid& grid = Grid();
    const int col = std::max(0, grid.Col());
    const int row = std::max(0, grid.Row());
    const int code = CellCode(col, row);
    // This branch needs no test for a missing character, as the grid has exactly one cell for each
    // code of a single-byte set.
    if (!IsUnicode()) {
        Label1->setText(MessageWithNumber(369, code));
        Zoom->Char = char(code & 0xFF);
    } else if (!IsCharacterCode(code)) {
        Label1->setText(RVText(371));
        btnOk->setEnabled(false);
        Zoom->WideChar = 0;
    } else {
        Label1->setText(MessageWithNumber(370, code));
        Zoom->WideChar = char16_t(code);
    }
    // The cell's rectangle is relative to the grid's client area while the magnifier is a child of
    // the dialog, so it is moved by the grid's origin within the dialog.
    const QRect cell = qv::ToQRect(grid.CellRect(col, row)).translated(dg->mapTo(this, dg->ClientOrigin()));
    Zoom->setGeometry(cell.adjusted(-10, -10, 10, 10));
    // Taken after the geometry is set and before Refresh: the cell's width plus 20 is the limit
    // above which the character widens the panel.
    Zoom->MinWidth = Zoom->width();
    Zoom->Refresh();
}

void TfrmRVInsertSymbol::dgEnter()
{
    // By now dgSelectCell has already placed the panel and given it its character, so it needs no
    // further set-up to be shown.
    Zoom->show();
}

void TfrmRVInsertSymbol::resizeEvent(QResizeEvent* event)
{
    TfrmRVBase::resizeEvent(event);
    // A new size changes the cells' places, so the magnifier is laid over its cell again. A resize
    // during construction ends at the null test of dgSelectCell.
    dgSelectCell();
}

void TfrmRVInsertSymbol::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    // Cell positions computed before the layout was applied may not hold, so the magnifier is
    // placed again as the dialog appears.
    dgSelectCell();
}

bool TfrmRVInsertSymbol::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dg && event->type() == QEvent::FocusIn)
        dgEnter();
    // The event is watched and not consumed: the base class decides, and the grid can still react
    // to getting the focus.
    return TfrmRVBase::eventFilter(watched, event);
}
