// Picture choices for the formatting dialogs: an owner-drawn radio button with a framed picture
// area and its caption, and a group box that lays such buttons out in columns.
#pragma once

#include "platform/Canvas.h"
#include "platform/Graphics.h"

#include <QGroupBox>
#include <QRadioButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomImageList;

enum TORBTextPosition { orbtpBottom, orbtpTop };

// Everything that decides how one button looks.
struct TRVOfficeButtonLook {
    qv::TRect Client;
    std::u16string Caption;
    qv::TFont Font;
    qv::TColor Color = qv::clBtnFace; // the button's own background
    qv::TColor FillColor = qv::clWindow;
    qv::TColor SelColor = qv::clHighlight;
    int SelWidth = 2;
    int CaptionHeight = 30; // the caption area in pixels (TextAreaHeight scaled); 0 for none
    TORBTextPosition TextPosition = orbtpBottom;
    bool Enabled = true;
    bool Focused = false;
    bool Checked = false;
    bool Square = false;
    bool LargeSelection = false;
    bool Disabled3D = true;
    bool RightToLeft = false;
    const TCustomImageList* Images = nullptr;
    int ImageIndex = -1;
    // Draws the picture in place of the image: canvas, the picture area shrunk by SelWidth + 4
    // on every side, and whether the image is drawn after all (starts true).
    std::function<void(qv::Canvas&, const qv::TRect&, bool&)> CustomDraw;
};

// The caption height in pixels: TextAreaHeight × screen pixels per inch / the form's design
// pixels per inch (integer division).
int ScaledTextAreaHeight(int textAreaHeight, int screenPixelsPerInch, int formPixelsPerInch);
// The picture area: the client rectangle without the caption area (below or above), with
// Square the largest square centred in it.
qv::TRect OfficePictureRect(const qv::TRect& client, int captionHeight, TORBTextPosition position, bool square);
// Draws a button: background, picture area with its sunken edge, image or custom drawing, focus
// rectangle, selection frame and caption (embossed when disabled with Disabled3D).
void DrawOfficeButton(qv::Canvas& canvas, const TRVOfficeButtonLook& look);

// The places of n buttons in a group: column i div rows, row i mod rows, each column
// (groupWidth - 2 × margin) div columns wide, rows below the caption's text height + 1.
std::vector<qv::TRect> ArrangeOfficeButtons(int count, int columns, int margin, int groupWidth, int groupHeight,
    int textHeight, bool rightToLeft);

enum class TRVArrowKey { Left, Right, Up, Down };
// The button an arrow key moves to from `current` through the rows × columns cells, skipping
// empty cells and buttons that cannot take the focus; -1 when none can.
int FindNextOfficeButton(int count, int columns, int current, TRVArrowKey key, const std::function<bool(int)>& canFocus);

// An owner-drawn radio button: a picture area (an image of Images, or OnCustomDraw) framed in
// SelColor while checked, its caption below or above. Checked when it gets the focus.
class TRVOfficeRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TRVOfficeRadioButton(QWidget* parent = nullptr);

    qv::TColor FillColor() const { return m_fillColor; }
    void SetFillColor(qv::TColor value);
    int TextAreaHeight() const { return m_textAreaHeight; }
    void SetTextAreaHeight(int value);
    TORBTextPosition TextPosition() const { return m_textPosition; }
    void SetTextPosition(TORBTextPosition value);
    qv::TColor SelColor() const { return m_selColor; }
    void SetSelColor(qv::TColor value);
    int SelWidth() const { return m_selWidth; }
    void SetSelWidth(int value);
    bool Disabled3D() const { return m_disabled3D; }
    void SetDisabled3D(bool value);
    // Not owned; the image list must outlive the button or be set to nullptr first.
    const TCustomImageList* Images() const { return m_images; }
    void SetImages(const TCustomImageList* value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    bool Square() const { return m_square; }
    void SetSquare(bool value);
    bool LargeSelection() const { return m_largeSelection; }
    void SetLargeSelection(bool value);
    bool UseXPThemes() const { return m_useXPThemes; }
    void SetUseXPThemes(bool value) { m_useXPThemes = value; }

    std::function<void(TRVOfficeRadioButton&, qv::Canvas&, const qv::TRect&, bool&)> OnCustomDraw;

    // The look of the button now, as paintEvent draws it.
    TRVOfficeButtonLook Look() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;

private:
    qv::TColor m_fillColor = qv::clWindow;
    int m_textAreaHeight = 30;
    TORBTextPosition m_textPosition = orbtpBottom;
    qv::TColor m_selColor = qv::clHighlight;
    int m_selWidth = 2;
    bool m_disabled3D = true;
    const TCustomImageList* m_images = nullptr;
    int m_imageIndex = -1;
    bool m_square = false;
    bool m_largeSelection = false;
    bool m_useXPThemes = true;
};

class TOfficeGroupItems;

// One choice of a radio group. Every setter that changes a value tells the collection.
class TOfficeGroupItem {
public:
    explicit TOfficeGroupItem(TOfficeGroupItems* collection = nullptr);

    const std::u16string& Caption() const { return m_caption; }
    void SetCaption(std::u16string value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    qv::TColor FillColor() const { return m_fillColor; }
    void SetFillColor(qv::TColor value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    const std::u16string& Hint() const { return m_hint; }
    void SetHint(std::u16string value);
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int value);
    const std::string& HelpKeyword() const { return m_helpKeyword; }
    void SetHelpKeyword(std::string value);
    bool HelpTypeContext() const { return m_helpTypeContext; }
    void SetHelpTypeContext(bool value);
    // Copies all eight values.
    void Assign(const TOfficeGroupItem& other);
    // Gives the values to a button; anything but an office radio button raises the assignment
    // error "Cannot assign a TOfficeGroupItem to a <class>".
    void AssignTo(QObject* target) const;

private:
    friend class TOfficeGroupItems;
    void Changed();

    TOfficeGroupItems* m_collection;
    std::u16string m_caption = u"Item";
    int m_imageIndex = -1;
    qv::TColor m_fillColor = qv::clWindow;
    bool m_enabled = true;
    std::u16string m_hint;
    int m_helpContext = 0;
    std::string m_helpKeyword;
    bool m_helpTypeContext = true;
};

class TRVOfficeRadioGroup;

// The items of a radio group, owned by the group and reporting to it.
class TOfficeGroupItems {
public:
    explicit TOfficeGroupItems(TRVOfficeRadioGroup* group);

    int Count() const { return int(m_items.size()); }
    // Raises "List index out of bounds (%d)" for an index outside the items.
    TOfficeGroupItem& GetItem(int index);
    TOfficeGroupItem& Add();
    void Delete(int index);
    void Clear();
    // Replaces the items by copies of the other collection's.
    void Assign(const TOfficeGroupItems& other);

private:
    friend class TOfficeGroupItem;
    void ItemChanged(const TOfficeGroupItem* item);

    TRVOfficeRadioGroup* m_group;
    std::vector<std::unique_ptr<TOfficeGroupItem>> m_items;
};

// A button of a radio group: created with the group as owner and parent; arrow keys move the
// focus, and with it the check, to the next button.
class TOfficeGroupButton : public TRVOfficeRadioButton {
    Q_OBJECT
public:
    explicit TOfficeGroupButton(TRVOfficeRadioGroup* group);
    ~TOfficeGroupButton() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    TRVOfficeRadioGroup* m_group;
};

// A group box of office radio buttons, one per item, laid out in Columns columns.
class TRVOfficeRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRVOfficeRadioGroup(QWidget* parent = nullptr);
    ~TRVOfficeRadioGroup() override;

    TOfficeGroupItems& Items() { return *m_items; }
    // Copies the items.
    void SetItems(const TOfficeGroupItems& items);
    int ItemIndex() const { return m_itemIndex; }
    // Clamped to -1 .. count - 1; a change unchecks the old button, checks the new one and
    // raises OnClick.
    void SetItemIndex(int value);
    int Columns() const { return m_columns; }
    // 1 to 16.
    void SetColumns(int value);
    int Margin() const { return m_margin; }
    void SetMargin(int value);
    const TCustomImageList* Images() const { return m_images; }
    void SetImages(const TCustomImageList* value);
    qv::TColor SelColor() const { return m_selColor; }
    void SetSelColor(qv::TColor value);
    int SelWidth() const { return m_selWidth; }
    void SetSelWidth(int value);
    int TextAreaHeight() const { return m_textAreaHeight; }
    void SetTextAreaHeight(int value);
    bool Disabled3D() const { return m_disabled3D; }
    void SetDisabled3D(bool value);
    TORBTextPosition TextPosition() const { return m_textPosition; }
    void SetTextPosition(TORBTextPosition value);
    bool Square() const { return m_square; }
    void SetSquare(bool value);
    bool UseXPThemes() const { return m_useXPThemes; }
    void SetUseXPThemes(bool value);

    std::function<void()> OnClick;
    std::function<void()> OnDblClickItem;
    // Sender, item index, canvas, picture area, do-default flag.
    std::function<void(TRVOfficeRadioGroup&, int, qv::Canvas&, const qv::TRect&, bool&)> OnCustomDraw;

    virtual bool CanModify() { return true; }

    const std::vector<TOfficeGroupButton*>& Buttons() const { return m_buttons; }
    // Places the buttons (see ArrangeOfficeButtons); nothing without buttons.
    void ArrangeButtons();
    // Makes one button per item and gives each its item's values.
    void UpdateButtons();
    // The button an arrow key moves to from `button`; nullptr when none can take the focus.
    TOfficeGroupButton* FindNextButton(TOfficeGroupButton* button, TRVArrowKey key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class TOfficeGroupItems;
    friend class TOfficeGroupButton;
    void ItemClick(TOfficeGroupButton* button);
    void ItemDoubleClick();
    void ItemChanged(int index);
    void CopySharedProperties(TOfficeGroupButton* button);
    void CheckButton(int index);
    void ButtonDestroyed(TOfficeGroupButton* button);

    std::unique_ptr<TOfficeGroupItems> m_items;
    std::vector<TOfficeGroupButton*> m_buttons;
    int m_itemIndex = -1;
    int m_columns = 1;
    int m_margin = 10;
    const TCustomImageList* m_images = nullptr;
    qv::TColor m_selColor = qv::clHighlight;
    int m_selWidth = 2;
    int m_textAreaHeight = 30;
    bool m_disabled3D = true;
    TORBTextPosition m_textPosition = orbtpBottom;
    bool m_square = false;
    bool m_useXPThemes = true;
    bool m_suppressClick = false;
    bool m_inClick = false;
    bool m_destroying = false;
};
