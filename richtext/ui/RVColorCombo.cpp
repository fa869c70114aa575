// The colour combo: swatch painting, caption colour, forced height and the palette it opens.
#include "richtext/ui/RVColorCombo.h"

#include "platform/DrawControls.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/ui/ColorRVFrm.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The width of a vertical scroll bar: the drop button's width.
constexpr int kButtonWidth = 17;
// The sunken client edge around the control.
constexpr int kClientEdge = 2;
// The system's thin border (SM_CYBORDER).
constexpr int kSystemBorder = 1;

}

// White gives (510 × 240 + 255) / 510 = 240.5, black 0.5 and pure red 120.5. Rounding halves to
// even turns these into 240, 0 and 120, so the result stays inside 0 to 240.
int ColorLightness(qv::TColor color)
{
    // System colours such as clWindowText hold no channels of their own, so they are resolved
    // before red, green and blue are taken.
    const qv::TColor rgb = qv::ColorToRGB(color);
    const int r = qv::GetRValue(rgb);
    const int g = qv::GetGValue(rgb);
    const int b = qv::GetBValue(rgb);
    const int sum = std::max({r, g, b}) + std::min({r, g, b});
    return int(qv::Round((sum * 240 + 255) / 510.0));
}

// Paints in layers, each over the one before, from look alone and without touching the widget. A
// client from 2 to 98 puts the button at 81 to 98 and the swatch at 4 to 79.
void PaintColorCombo(qv::Canvas& canvas, const TRVColorComboLook& look)
{
    qv::CanvasStateSaver saver(canvas);
    canvas.SetFont(look.Font);
    canvas.Brush() = qv::TBrush{qv::clWindow, qv::bsSolid};
    canvas.FillRect(look.Client);
    const qv::TRect button{look.Client.Right - kButtonWidth, look.Client.Top, look.Client.Right, look.Client.Bottom};
    qv::DrawFrameButton(canvas, button, qv::FrameButton::ComboDown, look.ButtonPushed, !look.Enabled);
    const qv::TRect area{look.Client.Left + 2, look.Client.Top + 2, button.Left - 2, look.Client.Bottom - 2};
    // Without a swatch the window colour from the first fill stays visible, which is how an
    // indeterminate or transparent choice looks.
    if (!look.Indeterminate && look.ChosenColor != qv::clNone) {
        canvas.Brush() = qv::TBrush{look.ChosenColor, qv::bsSolid};
        canvas.FillRect(area);
    }
    // The rectangle lies one pixel outside the swatch and still within its 2-pixel margin, so
    // neither covers the other.
    if (look.Focused) {
        canvas.Font().Color = qv::clBlack;
        canvas.Brush() = qv::TBrush{qv::clWindow, qv::bsSolid};
        canvas.DrawFocusRect(qv::TRect{area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1});
    }
    // Two clNone values match as well, so a transparent automatic choice gets its caption although
    // no swatch was painted.
    if (!look.Indeterminate && look.ChosenColor == look.AutoColor) {
        // clNone is kept away from the lightness test because its caption stands on the window
        // background. Pure red, with lightness 120, counts as dark; a grey of 192 gives 181 and
        // does not.
        const bool dark = look.AutoColor == qv::clWindowText
            || (look.AutoColor != qv::clNone && ColorLightness(look.AutoColor) <= 150);
        canvas.Font().Color = dark ? qv::clWindow : qv::clWindowText;
        // A clear brush keeps the text from filling its background over the swatch.
        canvas.Brush().Style = qv::bsClear;
        qv::TRect text = area;
        qv::DrawText(canvas, look.Caption, text, qv::DT_CENTER | qv::DT_VCENTER | qv::DT_SINGLELINE);
    }
}

TRVColorCombo::TRVColorCombo(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not erase the background, so paintEvent has to cover the whole widget: the
    // sunken edge takes the outer 2 pixels and the client fill the rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ForceHeight();
}

// The palette's callback captures this combo. It is removed before the palette is closed, so that
// closing cannot call PaletteClosed on an object being destroyed.
TRVColorCombo::~TRVColorCombo()
{
    if (m_paletteForm) {
        m_paletteForm->OnDestroy = nullptr;
        m_paletteForm->close();
    }
}

void TRVColorCombo::SetChosenColor(qv::TColor value)
{
    m_chosenColor = value;
    m_indeterminate = false;
    update();
}

void TRVColorCombo::SetAutoColor(qv::TColor value)
{
    m_autoColor = value;
    update();
}

void TRVColorCombo::SetIndeterminate(bool value)
{
    m_indeterminate = value;
    update();
}

void TRVColorCombo::SetAutoCaption(const QString& value)
{
    m_autoCaption = value;
    update();
}

void TRVColorCombo::SetTransparentCaption(const QString& value)
{
    m_transparentCaption = value;
    update();
}

void TRVColorCombo::SetDefaultCaption(const QString& value)
{
    m_defaultCaption = value;
    update();
}

TfrmColor* TRVColorCombo::PaletteForm() const
{
    return m_paletteForm;
}

QString TRVColorCombo::DisplayCaption() const
{
    if (!m_defaultCaption.isEmpty())
        return m_defaultCaption;
    return m_autoColor == qv::clNone ? m_transparentCaption : m_autoCaption;
}

// A snapshot of the state for one painting. Client leaves out the sunken edge on all four sides
// but stays in widget coordinates, so paintEvent can use one canvas for both.
TRVColorComboLook TRVColorCombo::Look() const
{
    TRVColorComboLook look;
    look.Client = qv::TRect{kClientEdge, kClientEdge, width() - kClientEdge, height() - kClientEdge};
    look.ChosenColor = m_chosenColor;
    look.AutoColor = m_autoColor;
    look.Indeterminate = m_indeterminate;
    look.Focused = hasFocus();
    look.Enabled = isEnabled();
    look.ButtonPushed = m_mouseDown;
    look.Caption = qv::FromQString(DisplayCaption());
    look.Font = qv::FromQFont(font());
    return look;
}

void TRVColorCombo::DropDown()
{
    if (isEnabled() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    // An open palette makes this call a close request. The pointer is not reset here:
    // PaletteClosed does it, and QPointer turns null by itself once the form is destroyed.
    if (m_paletteForm) {
        m_paletteForm->close();
        update();
        return;
    }
    // The palette belongs to the combo's window: a modal dialog leaves the mouse to its own windows.
    auto* form = new TfrmColor(window());
    m_paletteForm = form;
    form->FirstButtonCaption = m_defaultCaption;
    form->Silent = true;
    // Hooked up before the palette is shown, so its result reaches PaletteClosed however soon it
    // closes.
    form->OnDestroy = [this](TfrmColor& closed) { PaletteClosed(closed); };
    form->Init(m_autoColor, ColorDialog, m_chosenColor, false, qv::clNone);
    form->PopupBelow(this);
    update();
}

// Takes over the result while the form still exists. The colour is stored before OnColorChange, so
// a handler reads the new value from ChosenColor; a palette closed without a choice changes
// nothing.
void TRVColorCombo::PaletteClosed(TfrmColor& form)
{
    if (form.Chosen) {
        SetChosenColor(form.ChosenColor);
        if (OnColorChange)
            OnColorChange(*this);
        update();
    }
    m_paletteForm = nullptr;
}

// Adds to the font height a quarter of the smaller of the two heights, plus 10 pixels. With both
// heights 16 that is 16 + 4 + 10 = 30; a combo font of 32 gives 32 + 4 + 10 = 46.
void TRVColorCombo::ForceHeight()
{
    qv::FontMetrics& metrics = qv::QtFontMetrics::Shared();
    const int fontHeight = metrics.GetTextMetrics(qv::FromQFont(font())).tmHeight;
    const int systemHeight = metrics.GetTextMetrics(qv::TFont{}).tmHeight;
    setFixedHeight(fontHeight + std::min(systemHeight, fontHeight) / 4 + 4 * kSystemBorder + 6);
}

void TRVColorCombo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    qv::TRect frame{0, 0, width(), height()};
    qv::DrawEdge(canvas, frame, qv::EDGE_SUNKEN, qv::BF_RECT);
    PaintColorCombo(canvas, Look());
}

void TRVColorCombo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Set before DropDown, whose update then paints the button pushed. The release of any mouse
    // button clears it.
    m_mouseDown = true;
    DropDown();
}

void TRVColorCombo::mouseReleaseEvent(QMouseEvent*)
{
    m_mouseDown = false;
    update();
}

// Other keys go to QWidget, which leaves them unaccepted for the parent, so dialog keys keep
// working.
void TRVColorCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_F4) {
        DropDown();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The focus rectangle depends on hasFocus, so gaining and losing the focus both need a repaint.
void TRVColorCombo::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TRVColorCombo::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// The fixed height is derived from the font and has to be computed again when that changes; the
// enabled state only alters the button's drawing.
void TRVColorCombo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ForceHeight();
    else if (event->type() == QEvent::EnabledChange)
        update();
}
