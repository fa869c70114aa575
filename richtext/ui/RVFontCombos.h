// Combo boxes that let the user pick a font face, a point size and a script (character set)
// from the screen's font list.
#pragma once

#include "platform/FontList.h"

#include <QComboBox>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The sixteen sizes of a scalable face, in points.
extern const int RVStandardFontSizes[16];

// The size list of a face from its fonts as the family enumeration gives them: a TrueType font
// appends the sixteen standard sizes and ends the walk; a bitmap font adds its size,
// (Height - InternalLeading) × 72 / logPixelsY rounded halves to even, in ascending order
// without duplicates.
std::vector<std::string> FontSizeItems(const std::vector<qv::FontFamilyEntry>& fonts, int logPixelsY);
// The script list of a face: each character set once (the first name wins), sorted by name
// (case-insensitive, the user's collation), the Macintosh set 77 left out.
std::vector<qv::FontScriptEntry> FontScriptItems(const std::vector<qv::FontScriptEntry>& scripts);

// The face box: the screen's faces in the font list's order, names beginning with "@" and
// empty names left out; rebuilt when the box is made.
class TRVFontComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TRVFontComboBox(QWidget* parent = nullptr);
    void RebuildItems();
};

// The size box. Typing takes digits and control characters only (a refused character beeps).
class TRVFontSizeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TRVFontSizeComboBox(QWidget* parent = nullptr);

    const QString& FontName() const { return m_fontName; }
    // Stores the face and refills the sizes.
    void SetFontName(const QString& value);
    // Rebuilds the sizes for FontName (asking the font list about that face only), selects the
    // item equal to the current text (none when no item is) and runs OnClick once. An empty
    // FontName empties the list without OnClick. The typed text stays.
    void FillSizes();
    // Digits and control characters (Delete, 127, among them) other than carriage return.
    static bool IsValidChar(char16_t key);
    int LogPixelsY = 0;

    // Raised when the user picks a size and once after every refill.
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_fontName;
};

// The script box: script names, each with its Windows character set.
class TRVFontCharsetComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TRVFontCharsetComboBox(QWidget* parent = nullptr);

    const QString& FontName() const { return m_fontName; }
    // Stores the face (whole, whatever its length) and refills the scripts.
    void SetFontName(const QString& value);
    bool AddDefaultCharset() const { return m_addDefaultCharset; }
    // A change refills the scripts; an equal value does nothing.
    void SetAddDefaultCharset(bool value);
    QString DefaultCharsetCaption = QStringLiteral("(Default)");

    // Rebuilds the scripts for FontName, with the default entry (charset 1) last when
    // AddDefaultCharset; keeps the selected charset when the face has it, else selects the
    // first item; runs OnClick once. An empty FontName empties the list without OnClick.
    void FillCharsets();
    // The character set of item `index`.
    std::uint8_t Charsets(int index) const;
    // The first item with that character set; -1 when none.
    int IndexOfCharset(std::uint8_t charset) const;

    std::function<void()> OnClick;

private:
    QString m_fontName;
    bool m_addDefaultCharset = false;
};
