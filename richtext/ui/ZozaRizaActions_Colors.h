// The colour actions: text colour, text background, paragraph background (with padding) and
// the document's background colour, asked for at once, with the colour dialog or with the
// drop-down palette under the button that fired the action.
#pragma once

#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QPointer>

class TfrmColor;

// How a colour action asks for its colour.
enum TrvaColorInterface : std::uint8_t { rvacNone, rvacColorDialog, rvacAdvanced };

// The base of the colour actions.
class TrvActionCustomColor : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionCustomColor(QObject* owner);
    ~TrvActionCustomColor() override;

    // The colour to apply; setting it applies caption and hint again when the control panel's
    // AddColorNameToHints is on.
    qv::TColor Color() const { return m_color; }
    void SetColor(qv::TColor value);
    TrvaColorInterface UserInterface = rvacAdvanced;
    // A control reference the program may keep; forgotten when the control is destroyed.
    QPointer<QWidget> CallerControl;
    std::function<void(TrvActionCustomColor&)> OnShowColorPicker;
    std::function<void(TrvActionCustomColor&)> OnHideColorPicker;

    // Caption from the message; with AddColorNameToHints on and no user interface the short hint
    // gets the colour's name in parentheses.
    void ApplyMessageCaption() override;

    // Applies Color to the editor's selection (document).
    virtual void ApplyColor(TCustomZozaRizaEdit& editor, int userData) = 0;
    // The colour at the caret (of the document).
    virtual qv::TColor GetCurrentColor(TCustomZozaRizaEdit& editor) = 0;

    // The palette while it is open; nullptr otherwise.
    TfrmColor* Palette() const;

protected:
    // A second execution while the palette is open closes it without applying anything.
    void ExecuteTarget(QWidget* target) override;
    // The palette's automatic colour.
    qv::TColor AutoColor = qv::clNone;

private:
    void PaletteClosed(TfrmColor& palette);

    qv::TColor m_color = qv::clNone;
    QPointer<TfrmColor> m_palette;
    QPointer<TCustomZozaRizaEdit> m_paletteEditor;
};

// Text colours through the text-style conversion.
class TrvActionFontCustomColor : public TrvActionCustomColor {
    Q_OBJECT
public:
    explicit TrvActionFontCustomColor(QObject* owner);
    void ApplyColor(TCustomZozaRizaEdit& editor, int userData) override;
    virtual void SetStyleColor(TFontInfo& style) = 0;
};
// "Text &Color...".
class TrvActionFontColor : public TrvActionFontCustomColor {
    Q_OBJECT
public:
    explicit TrvActionFontColor(QObject* owner);
    void SetStyleColor(TFontInfo& style) override;
    qv::TColor GetCurrentColor(TCustomZozaRizaEdit& editor) override;
};
// "Text Bac&kground Color...": a link whose hover background equals its background keeps them
// equal.
class TrvActionFontBackColor : public TrvActionFontCustomColor {
    Q_OBJECT
public:
    explicit TrvActionFontBackColor(QObject* owner);
    void SetStyleColor(TFontInfo& style) override;
    qv::TColor GetCurrentColor(TCustomZozaRizaEdit& editor) override;
};

// Paragraph colours through the paragraph-style conversion.
class TrvActionParaCustomColor : public TrvActionCustomColor {
    Q_OBJECT
public:
    explicit TrvActionParaCustomColor(QObject* owner);
    void ApplyColor(TCustomZozaRizaEdit& editor, int userData) override;
    virtual void SetStyleColor(TParaInfo& style) = 0;
};
// "Paragraph &Background Color...".
class TrvActionParaColor : public TrvActionParaCustomColor {
    Q_OBJECT
public:
    explicit TrvActionParaColor(QObject* owner);
    void SetStyleColor(TParaInfo& style) override;
    qv::TColor GetCurrentColor(TCustomZozaRizaEdit& editor) override;
};
// The paragraph background with padding on the chosen sides; each padded side's space grows to
// at least the padding.
class TrvActionParaColorAndPadding : public TrvActionParaColor {
    Q_OBJECT
public:
    explicit TrvActionParaColorAndPadding(QObject* owner);
    void SetStyleColor(TParaInfo& style) override;
    void SetPadding(const TRVRect& padding) { m_padding = padding; }
    void SetSides(const TRVBooleanRect& sides) { m_sides = sides; }

private:
    TRVRect m_padding;
    TRVBooleanRect m_sides;
};

// "Background &Color...": the editor's colour; marks the document modified when the background
// is saved with it and raises OnBackgroundChange.
class TrvActionColor : public TrvActionCustomColor {
    Q_OBJECT
public:
    explicit TrvActionColor(QObject* owner);
    void ApplyColor(TCustomZozaRizaEdit& editor, int userData) override;
    qv::TColor GetCurrentColor(TCustomZozaRizaEdit& editor) override;
};
