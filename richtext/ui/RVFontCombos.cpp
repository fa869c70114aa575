// The face, size and script boxes and the list rules they follow.
#include "richtext/ui/RVFontCombos.h"

#include "platform/CharType.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QKeyEvent>
#include <QLineEdit>

// Fills combo boxes from the screen's font list with faces, with the point sizes of one face and
// with its character sets. Two free functions turn the font list's entries into item lists, and
// the boxes convert the names to Qt strings. Giving the size or script box a font name stores it
// and refills the list at once. A refill holds back the box's Qt signals, puts back the previous
// text or charset as far as it can and, unless the name is empty, ends with OnClick, so a handler
// sees the finished list.
const int RVStandardFontSizes[16] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

std::vector<std::string> FontSizeItems(const std::vector<qv::FontFamilyEntry>& fonts, int logPixelsY)
{
    std::vector<std::string> items;
    for (const qv::FontFamilyEntry& font : fonts) {
        if (font.TrueType) {
            for (int size : RVStandardFontSizes)
                items.push_back(qv::IntToStr(size));
            // A scalable face needs no further entries, so the fonts after it are not looked at.
            break;
        }
        // Only bitmap sizes depend on the resolution. Without this test a zero would be a divisor
        // below.
        if (logPixelsY <= 0)
            continue;
        // A font 16 pixels high with 3 of internal leading at 96 pixels per inch gives 13 × 72 /
        // 96 = 9.75, so the item is 10.
        const std::int64_t size = qv::Round(double(font.Height - font.InternalLeading) * 72.0 / logPixelsY);
        // The walk stops at an equal item or at the first larger one, which is where the new size
        // belongs: 11 goes before 12 in 8, 10, 12, while 10 is found and dropped.
        auto place = items.begin();
        bool present = false;
        for (; place != items.end(); ++place) {
            const std::int64_t item = qv::StrToInt64(*place);
            if (item == size) {
                present = true;
                break;
            }
            if (item > size)
                break;
        }
        if (!present)
            items.insert(place, qv::IntToStr(size));
    }
    return items;
}

std::vector<qv::FontScriptEntry> FontScriptItems(const std::vector<qv::FontScriptEntry>& scripts)
{
    std::vector<qv::FontScriptEntry> items;
    for (const qv::FontScriptEntry& script : scripts) {
        if (script.Charset == qv::MAC_CHARSET)
            continue;
        auto place = items.begin();
        bool present = false;
        for (; place != items.end(); ++place) {
            if (place->Charset == script.Charset) {
                present = true;
                break;
            }
            // Only a strictly greater name stops the walk, so names that compare equal keep the
            // order in which they came.
            if (qv::AnsiCompareText(place->Script, script.Script) > 0)
                break;
        }
        if (!present)
            items.insert(place, script);
    }
    return items;
}

namespace {

// Replaces the items and keeps the typed text, as clearing a drop-down box's list does.
void ReplaceItems(QComboBox& box, const QStringList& items)
{
    // Must be read before clear(), which empties the edit line too.
    const QString text = box.currentText();
    box.clear();
    box.addItems(items);
    // Adding items to an empty box selects the first one and shows its text, so the typed text has
    // to be written back last.
    if (box.isEditable())
        box.setEditText(text);
}

}

// ---- Face box --------------------------------------------------------------------------------

TRVFontComboBox::TRVFontComboBox(QWidget* parent)
    : QComboBox(parent)
{
    RebuildItems();
}

void TRVFontComboBox::RebuildItems()
{
    // This is the function's own list, so erasing names from it leaves the font list as it is.
    std::vector<std::string> faces = qv::ScreenFonts().Faces();
    // Vertical variants of East Asian faces ("@" names) are no faces to pick.
    std::erase_if(faces, [](const std::string& face) { return face.empty() || face.front() == '@'; });
    QStringList items;
    for (const std::string& face : faces)
        items.push_back(qv::AnsiToQString(face));
    ReplaceItems(*this, items);
}

// ---- Size box --------------------------------------------------------------------------------

TRVFontSizeComboBox::TRVFontSizeComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this] {
        if (OnClick)
            OnClick();
    });
}

// An equal name is not filtered out: it refills the list and runs OnClick again.
void TRVFontSizeComboBox::SetFontName(const QString& value)
{
    m_fontName = value;
    FillSizes();
}

void TRVFontSizeComboBox::FillSizes()
{
    const QString text = currentText();
    // Holds back Qt's signals only. OnClick is a plain function object and still runs at the end.
    const QSignalBlocker blocker(this);
    if (m_fontName.isEmpty()) {
        ReplaceItems(*this, {});
        return;
    }
    // Taken anew at each refill, so a value assigned from outside does not last.
    LogPixelsY = qv::ScreenPixelsPerInch;
    QStringList items;
    for (const std::string& item : FontSizeItems(qv::ScreenFonts().FamilyFonts(qv::QStringToAnsi(m_fontName)), LogPixelsY))
        items.push_back(qv::AnsiToQString(item));
    // The box is told the font at every move of the caret and every change of the text: the
    // list is built anew only when it differs, for a list rebuilt lays out every item again.
    bool same = count() == items.size();
    // Equal counts are checked first, so the index fits both lists. The loop ends at the first
    // difference.
    for (int i = 0; same && i < items.size(); ++i)
        same = itemText(i) == items[i];
    if (!same)
        ReplaceItems(*this, items);
    // Finds an item only by its whole text. With 13 typed and no such item the index is -1, which
    // clears the edit line; setEditText below then brings the 13 back.
    const int index = findText(text, Qt::MatchFixedString);
    setCurrentIndex(index);
    if (isEditable())
        setEditText(text);
    if (OnClick)
        OnClick();
}

bool TRVFontSizeComboBox::IsValidChar(char16_t key)
{
    return (key >= u'0' && key <= u'9') || (qv::IsControlChar(key) && key != 13);
}

// Keys without text, such as the arrows, skip the loop and reach the combo box. A refused key is
// accepted, so it does not travel on to the parent; this holds for Enter too, whose carriage
// return is refused.
void TRVFontSizeComboBox::keyPressEvent(QKeyEvent* event)
{
    for (QChar ch : event->text()) {
        if (!IsValidChar(char16_t(ch.unicode()))) {
            qv::Beep();
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

// ---- Script box ------------------------------------------------------------------------------

TRVFontCharsetComboBox::TRVFontCharsetComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this] {
        if (OnClick)
            OnClick();
    });
}

void TRVFontCharsetComboBox::SetFontName(const QString& value)
{
    m_fontName = value;
    FillCharsets();
}

void TRVFontCharsetComboBox::SetAddDefaultCharset(bool value)
{
    if (m_addDefaultCharset == value)
        return;
    m_addDefaultCharset = value;
    FillCharsets();
}

void TRVFontCharsetComboBox::FillCharsets()
{
    const QSignalBlocker blocker(this);
    const int selected = currentIndex();
    // The charset is remembered, not the index, since the same script may stand elsewhere in the
    // new list. An int leaves room for -1 as "none", because 0 is a valid charset.
    const int remembered = selected >= 0 ? Charsets(selected) : -1;
    clear();
    if (m_fontName.isEmpty())
        return;
    for (const qv::FontScriptEntry& script : FontScriptItems(qv::ScreenFonts().FaceScripts(qv::QStringToAnsi(m_fontName))))
        addItem(qv::AnsiToQString(script.Script), script.Charset);
    // Added after the sorted scripts, so it stays last whatever its caption.
    if (m_addDefaultCharset)
        addItem(DefaultCharsetCaption, qv::DEFAULT_CHARSET);
    int index = remembered >= 0 ? IndexOfCharset(std::uint8_t(remembered)) : -1;
    if (index < 0 && count() > 0)
        index = 0;
    setCurrentIndex(index);
    if (OnClick)
        OnClick();
}

std::uint8_t TRVFontCharsetComboBox::Charsets(int index) const
{
    // An index without an item gives 0, which is also a real charset, so callers check the index
    // first.
    return std::uint8_t(itemData(index).toInt());
}

int TRVFontCharsetComboBox::IndexOfCharset(std::uint8_t charset) const
{
    for (int i = 0; i < count(); ++i) {
        if (Charsets(i) == charset)
            return i;
    }
    return -1;
}
