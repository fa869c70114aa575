// A combo-box-like control that shows a colour as a swatch and drops down the colour palette.
#pragma once

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class TfrmColor;

// The lightness of a colour from 0 (black) to 240 (white): (max + min of R, G, B) × 240 + 255,
// divided by 510, rounded halves to even.
int ColorLightness(qv::TColor color);

// Everything that decides how the combo looks.
struct TRVColorComboLook {
    qv::TRect Client;
    qv::TColor ChosenColor = qv::clNone;
    qv::TColor AutoColor = qv::clNone;
    bool Indeterminate = false;
    bool Focused = false;
    bool Enabled = true;
    bool ButtonPushed = false;
    // The caption shown over the swatch while ChosenColor equals AutoColor.
    std::u16string Caption;
    qv::TFont Font;
};
// Draws the client area: window colour, the drop button at the right edge, the swatch, the
// focus rectangle and the caption (in the window colour over a dark automatic colour).
void PaintColorCombo(qv::Canvas& canvas, const TRVColorComboLook& look);

// The colour combo. Writing ChosenColor clears Indeterminate; OnColorChange is raised only
// after the user picked a colour in the palette.
class TRVColorCombo : public QWidget {
    Q_OBJECT
public:
    explicit TRVColorCombo(QWidget* parent = nullptr);
    ~TRVColorCombo() override;

    qv::TColor ChosenColor() const { return m_chosenColor; }
    void SetChosenColor(qv::TColor value);
    qv::TColor AutoColor() const { return m_autoColor; }
    void SetAutoColor(qv::TColor value);
    bool Indeterminate() const { return m_indeterminate; }
    void SetIndeterminate(bool value);
    bool UseXPThemes() const { return m_useXPThemes; }
    void SetUseXPThemes(bool value) { m_useXPThemes = value; }
    const QString& AutoCaption() const { return m_autoCaption; }
    void SetAutoCaption(const QString& value);
    const QString& TransparentCaption() const { return m_transparentCaption; }
    void SetTransparentCaption(const QString& value);
    const QString& DefaultCaption() const { return m_defaultCaption; }
    void SetDefaultCaption(const QString& value);
    // The dialog of the palette's "More Colors..."; not owned, nullptr for the palette's own.
    qv::TColorDialog* ColorDialog = nullptr;

    std::function<void(TRVColorCombo&)> OnColorChange;

    // The open palette, nullptr when closed.
    TfrmColor* PaletteForm() const;
    // Opens the palette below the combo, or closes it when it is open.
    void DropDown();
    TRVColorComboLook Look() const;
    // The caption shown over the swatch: DefaultCaption, else TransparentCaption for a
    // transparent AutoColor, else AutoCaption.
    QString DisplayCaption() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaletteClosed(TfrmColor& form);
    void ForceHeight();

    qv::TColor m_chosenColor = qv::clNone;
    qv::TColor m_autoColor = qv::clNone;
    bool m_indeterminate = false;
    bool m_useXPThemes = true;
    bool m_mouseDown = false;
    QString m_autoCaption = QStringLiteral("Auto");
    QString m_transparentCaption = QStringLiteral("Transparent");
    QString m_defaultCaption;
    QPointer<TfrmColor> m_paletteForm;
};
