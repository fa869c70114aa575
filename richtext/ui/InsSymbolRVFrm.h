// The Insert Symbol dialog: the characters of a font as a grid, either the single-byte codes
// 32 to 255 of one character set or the UTF-16 code units of one Unicode block, with a
// magnifier over the selected cell. It hands back the chosen code, font and character set.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv {
class Canvas;
}

class QComboBox;
class QLabel;
class QPushButton;
class TRVCustomGrid;
class TRVFontCharsetComboBox;
class TRVFontComboBox;
class TRVGridControl;

// One Unicode block of the Basic Multilingual Plane: first and last code, English name.
struct uniblock {
    std::uint16_t First;
    std::uint16_t Last;
    const char* Name;
};

// "All" (0x0020 to 0xFFFF) and the 121 blocks of the plane in code order; "Basic Latin" starts
// at the blank. The names are not localised.
extern const std::array<uniblock, 122> UnicodeBlocks;

// The magnifier over the selected cell: a highlighted square with the character drawn large.
// Transparent to the mouse, so clicks reach the grid beneath. For the Unicode set it shows
// nothing while WideChar is 0.
class TZoomPanel : public QWidget {
    Q_OBJECT
public:
    explicit TZoomPanel(QWidget* parent);

    std::string FontName;
    std::uint8_t Charset = 1;
    // The byte shown for a single-byte set.
    char Char = 0;
    // The UTF-16 code unit shown for the Unicode set (Charset 1); 0 for none.
    char16_t WideChar = 0;
    // The width the panel keeps at least; a wider character widens it.
    int MinWidth = 0;

    // Widens the panel to the character's width when it is wider than MinWidth, and repaints.
    void Refresh();
    // The font the character is drawn in: Height - 10 pixels high.
    qv::TFont CharFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::u16string WideText() const;
    std::string ByteText() const;
};

class TfrmRVInsertSymbol : public TfrmRVBase {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 28;

    explicit TfrmRVInsertSymbol(QWidget* parent = nullptr);

    QLabel* lblFont;
    TRVFontComboBox* cmbFont;
    QLabel* lblCharset;
    TRVFontCharsetComboBox* cmbCharset;
    QLabel* lblBlock;
    QComboBox* cmbBlock;
    TRVGridControl* dg;
    QLabel* Label1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // The magnifier, made when the dialog is.
    TZoomPanel* Zoom = nullptr;

    // Stores the show-blocks switch. Without single-byte sets the Unicode entry is selected and
    // the character-set box and its label are hidden; without Unicode the Unicode entry is
    // removed and the block controls are hidden. Then applies the character set.
    void SetOptions(bool allowUnicode, bool allowSingleByte, bool showBlocks);
    // Selects the font by name (any letter case; the first font when it is not listed), the
    // character set when the font has it, then the cell of `code` (the first cell for 0).
    void Init(std::uint16_t code, const std::string& fontName, std::uint8_t charset);
    // The code of the selected cell, the font name and the character set.
    void GetResult(std::uint16_t& code, std::string& fontName, std::uint8_t& charset) const;

    TRVCustomGrid& Grid() const;
    std::uint16_t FirstCode() const { return m_firstCode; }
    std::uint16_t LastCode() const { return m_lastCode; }
    // The code of a cell: row × 28 + the first code + column; may lie past the last code.
    int CellCode(int col, int row) const { return row * ColumnCount + m_firstCode + col; }
    // True when the cell of that code holds a character: for Unicode not past the block's end
    // and not a surrogate, whose lone half would corrupt the document's UTF-16 text.
    bool IsCharacterCode(int code) const;

    void Localize() override;

    // Handlers.
    void cmbFontClick();
    void cmbCharsetClick();
    void cmbBlockClick();
    void dgSelectCell();
    void dgEnter();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawCell(int col, int row, const qv::TRect& rect, qv::Canvas& canvas);
    bool IsUnicode() const { return m_charset == 1; }

    std::string m_fontName;
    std::uint8_t m_charset = 1;
    std::uint16_t m_firstCode = 32;
    std::uint16_t m_lastCode = 0xFFFF;
    bool m_showBlocks = true;
};
