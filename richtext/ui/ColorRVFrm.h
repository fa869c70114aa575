// The drop-down colour palette: a borderless form with a button for the automatic or
// transparent choice, one per standard colour, and "More Colors..." for the colour dialog.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "richtext/ui/BaseRVFrm.h"
#include "richtext/ui/RVOfficeRadioBtn.h"

#include <QAbstractButton>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

// One button of the palette as the layout places it.
struct TRVPaletteButtonInfo {
    qv::TRect Bounds;
    qv::TColor Color = qv::clNone;
    bool HasGlyph = false;
    std::uint16_t CaptionId = 0; // the message of a caption button; 0 for a colour button
};

// Where the palette's buttons stand: the Default button (with ShowDefault), the first button
// and the 40 colours in list order, "More Colors..." apart, and the form's client size.
struct TRVPaletteLayout {
    std::vector<TRVPaletteButtonInfo> Buttons;
    TRVPaletteButtonInfo MoreColors;
    int FirstColorIndex = 1;
    qv::TSize ClientSize;
};

// The layout for 5 rows of 8 colours of 18 by 18 pixels from (6, 6), caption buttons 22 high.
TRVPaletteLayout BuildPaletteLayout(qv::TColor autoColor, bool showDefault, qv::TColor defaultColor);

// The 14 by 14 glyph of a colour: a button-shadow frame around the colour, inside a ring in the
// transparent colour (pure red, or white for a colour that is pure red).
qv::Bitmap MakeColorGlyph(qv::TColor color);

// The keyboard walk: the index selected after an arrow key from `selected` (-1 for none), with
// the caption buttons before `firstColorIndex` and 40 colours in rows of 8 after them.
int PaletteKeyMove(int selected, TRVArrowKey key, int firstColorIndex);

// The top-left corner of a form of `form` size shown under `rect` (screen coordinates) on a
// screen of `screen` size: above the rectangle when it would pass the bottom, aligned to its
// right edge when it would pass the right, never negative.
qv::TPoint PopupAtRectPosition(const qv::TRect& rect, qv::TSize form, qv::TSize screen);
// The top-left corner of a form at the cursor, moved left or up to stay on the screen.
qv::TPoint PopupAtCursorPosition(qv::TPoint cursor, qv::TSize form, qv::TSize screen);

// A flat speed button of the palette, drawn through the canvas: its glyph, its caption, a
// sunken edge while pressed. Its colour is its tag.
class TRVPaletteButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TRVPaletteButton(QWidget* parent = nullptr);

    qv::TColor Color = qv::clNone;
    // Empty for no glyph.
    qv::Bitmap Glyph;
    qv::TColor BackColor = qv::clBtnFace;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hot = false;
};

// The palette form. It lives from the click that opens it until it closes, which frees it
// (later, from the event loop); OnDestroy then tells the owner, with Chosen and ChosenColor
// holding the outcome.
class TfrmColor : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmColor(QWidget* parent = nullptr);
    ~TfrmColor() override;

    // The palette's own colour dialog, used when the caller gives none.
    qv::TColorDialog cd;
    // The dialog of "More Colors..."; not owned.
    qv::TColorDialog* ColorDialog = nullptr;
    qv::TColor ChosenColor = qv::clNone;
    bool Chosen = false;
    int SelectedIndex = -1;
    QString FirstButtonCaption;
    // No popup sound when shown.
    bool Silent = false;
    std::function<void(TfrmColor&)> OnDestroy;

    // Stores the dialog (cd when none) and the colour, clears Chosen and builds the buttons;
    // the button of the starting colour is pressed.
    void Init(qv::TColor autoColor, qv::TColorDialog* colorDialog, qv::TColor chosenColor, bool showDefault,
        qv::TColor defaultColor);
    void PopupAtCursor();
    void PopupAtRect(const QRect& screenRect);
    void PopupBelow(QWidget* control);

    const std::vector<TRVPaletteButton*>& Buttons() const { return m_buttons; }
    TRVPaletteButton* MoreColorsButton() const { return m_moreColors; }
    int FirstColorIndex() const { return m_firstColorIndex; }

    void ColorButtonClick(TRVPaletteButton* button);
    // The colour dialog on ChosenColor (yellow for transparent); OK picks its colour. The
    // palette ignores losing the activation meanwhile.
    void MoreColorsClick();
    // Enter picks the selected colour, Escape closes, arrows walk the buttons.
    void FormKeyDown(std::uint16_t key);
    // Closes the palette unless the colour dialog is running.
    void FormDeactivate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Unless Silent, the popup sound of the user's sound scheme.
    void showEvent(QShowEvent* event) override;

private:
    void UpdateSelection();

    std::vector<TRVPaletteButton*> m_buttons;
    TRVPaletteButton* m_moreColors = nullptr;
    int m_firstColorIndex = 1;
    bool m_inColorDialog = false;
};
