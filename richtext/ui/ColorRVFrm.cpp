// The colour palette form: layout, glyphs, picking, keyboard walk and placement.
#include "richtext/ui/ColorRVFrm.h"

#include "platform/DrawControls.h"
#include "platform/Messages.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVXPTheme.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVGrids.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QGuiApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Shows a frameless colour palette and lets the user pick by mouse or arrow keys.
// BuildPaletteLayout computes the geometry and Init turns it into buttons, so Init has to run
// before one of the Popup methods places and shows the form. SelectedIndex counts through the
// caption rows and then the colour cells, and the layout, the key walk and the check marks rely on
// that same order. The form deletes itself on closing; its owner gets the result through
// OnDestroy, where Chosen tells whether ChosenColor was confirmed.
constexpr int kRows = 5;
constexpr int kColumns = 8;
// A cell leaves two pixels around the 14 pixel glyph on each side.
constexpr int kCell = 18;
constexpr int kMargin = 6;
// The default height of a speed button.
constexpr int kCaptionButtonHeight = 22;
constexpr int kColorCount = kRows * kColumns;

constexpr std::uint16_t kMsgTransparent = 287;
constexpr std::uint16_t kMsgAuto = 288;
constexpr std::uint16_t kMsgMoreColors = 289;
constexpr std::uint16_t kMsgDefault = 290;

}

// Without the default row, the caption row starts at y 6, the cells at 6 + 22 + 4 = 32 and "more
// colours" at 32 + 90 + 4 = 126, which gives a client area of 156 by 156. The default row moves
// everything below it down by 26.
TRVPaletteLayout BuildPaletteLayout(qv::TColor autoColor, bool showDefault, qv::TColor defaultColor)
{
    TRVPaletteLayout layout;
    const int x = kMargin;
    int y = kMargin;
    const int width = kColumns * kCell;
    if (showDefault) {
        layout.Buttons.push_back(
            {qv::Bounds(x, y, width, kCaptionButtonHeight), defaultColor, defaultColor != qv::clNone, kMsgDefault});
        y += kCaptionButtonHeight + 4;
    }
    // clNone as the automatic colour means that the row offers "transparent", which has no colour
    // to show in a glyph.
    if (autoColor == qv::clNone)
        layout.Buttons.push_back({qv::Bounds(x, y, width, kCaptionButtonHeight), qv::clNone, false, kMsgTransparent});
    else
        layout.Buttons.push_back({qv::Bounds(x, y, width, kCaptionButtonHeight), autoColor, true, kMsgAuto});
    y += kCaptionButtonHeight + 4;
    // 1, or 2 with the default row: the number of caption rows is also the index of the first
    // cell.
    layout.FirstColorIndex = int(layout.Buttons.size());
    const auto& palette = ColorPaletteNames();
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            // Cells run row by row, so row 2, column 3 takes palette entry 19. Caption id 0 makes
            // Init give the cell a tooltip instead of a text.
            layout.Buttons.push_back(
                {qv::Bounds(x + col * kCell, y + row * kCell, kCell, kCell), palette[size_t(row * kColumns + col)].Color,
                    true, 0});
        }
    }
    y += kRows * kCell + 4;
    // Kept apart from Buttons, so the arrow keys cannot reach it and it is never the selected one.
    layout.MoreColors = {qv::Bounds(x, y, width, kCaptionButtonHeight), qv::clNone, false, kMsgMoreColors};
    layout.ClientSize = qv::TSize{width + 2 * kMargin, y + kCaptionButtonHeight + 8};
    return layout;
}

qv::Bitmap MakeColorGlyph(qv::TColor color)
{
    qv::Bitmap glyph(14, 14);
    qv::Canvas& canvas = glyph.GetCanvas();
    canvas.Brush() = qv::TBrush{qv::clBtnFace, qv::bsSolid};
    canvas.Pen() = qv::TPen{qv::clBtnShadow, qv::psSolid, 1, qv::pmCopy};
    canvas.Rectangle(1, 1, 13, 13);
    canvas.Brush() = qv::TBrush{color, qv::bsSolid};
    canvas.FillRect(qv::TRect{2, 2, 12, 12});
    // The ring's colour is the one left out in drawing, so it must differ from the fill: a red
    // sample inside a red ring would vanish as a whole. ColorToRGB resolves system colours before
    // the comparison.
    const qv::TColor ring = qv::ColorToRGB(color) == qv::clRed ? qv::clWhite : qv::clRed;
    canvas.Brush().Style = qv::bsClear;
    canvas.Pen() = qv::TPen{ring, qv::psSolid, 1, qv::pmCopy};
    canvas.Rectangle(0, 0, 14, 14);
    // The bottom-left pixel's colour (the ring) is left out when drawn.
    glyph.Transparent = true;
    glyph.TransparentColor = qv::clDefault;
    return glyph;
}

// Returns the index selected after an arrow key, where a negative `selected` means none. Left and
// Right step through the whole sequence and wrap at its ends. Down and Up run through the cells
// column by column and pass into the caption rows at the first and last cell.
int PaletteKeyMove(int selected, TRVArrowKey key, int firstColorIndex)
{
    const int last = firstColorIndex + kColorCount - 1;
    const bool isColor = selected >= firstColorIndex && selected <= last;
    const int k = selected - firstColorIndex;
    switch (key) {
    case TRVArrowKey::Left:
        if (selected < 0)
            return 0;
        return selected == 0 ? last : selected - 1;
    case TRVArrowKey::Right:
        return selected < 0 || selected >= last ? 0 : selected + 1;
    case TRVArrowKey::Down:
        if (selected < 0)
            return 0;
        if (!isColor)
            return selected + 1;
        if (k / kColumns < kRows - 1)
            return selected + kColumns;
        // From the bottom row the walk goes on at the top of the next column. With the first cell
        // at 1, index 35 (column 2) leads to 1 + 2 + 1 = 4.
        if (k % kColumns < kColumns - 1)
            return firstColorIndex + k % kColumns + 1;
        return 0;
    case TRVArrowKey::Up:
        // The first cell needs its own case: the formula for the top row below goes one column to
        // the left, and column 0 has none.
        if (selected < 0 || selected == firstColorIndex)
            return firstColorIndex - 1 < 0 ? 0 : firstColorIndex - 1;
        if (!isColor)
            return selected == 0 ? last : selected - 1;
        if (k / kColumns > 0)
            return selected - kColumns;
        // The reverse of Down: with the first cell at 1, index 4 (column 3) leads to 1 + 32 + 3 -
        // 1 = 35.
        return firstColorIndex + (kRows - 1) * kColumns + k % kColumns - 1;
    }
    return selected;
}

// Prefers the place below the rectangle, aligned with its left edge. If the form would pass the
// bottom it goes above, and if it would pass the right edge it is aligned with the rectangle's
// right side.
qv::TPoint PopupAtRectPosition(const qv::TRect& rect, qv::TSize form, qv::TSize screen)
{
    qv::TPoint p{rect.Left, rect.Bottom};
    if (p.Y + form.cy > screen.cy)
        p.Y = rect.Top - form.cy;
    if (p.X + form.cx > screen.cx)
        p.X = rect.Right - form.cx;
    // Comes last, so that a form that fits on neither side still shows its top left corner.
    p.X = std::max(p.X, 0);
    p.Y = std::max(p.Y, 0);
    return p;
}

// Pushes the form back until it touches the screen edge instead of flipping it: a 156 wide form at
// x 1900 on a 1920 wide screen starts at 1764.
qv::TPoint PopupAtCursorPosition(qv::TPoint cursor, qv::TSize form, qv::TSize screen)
{
    qv::TPoint p = cursor;
    if (p.X + form.cx > screen.cx)
        p.X = screen.cx - form.cx;
    if (p.Y + form.cy > screen.cy)
        p.Y = screen.cy - form.cy;
    return p;
}

// ---- Palette buttons -------------------------------------------------------------------------

TRVPaletteButton::TRVPaletteButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // Without focus on the buttons, the arrow keys reach the form, which moves the selection.
    setFocusPolicy(Qt::NoFocus);
}

void TRVPaletteButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    qv::TRect client{0, 0, width(), height()};
    canvas.Brush() = qv::TBrush{BackColor, qv::bsSolid};
    canvas.FillRect(client);
    // A checked button looks the same as a pressed one, which is how the selected colour is
    // marked.
    const bool down = isChecked() || isDown();
    if (down) {
        qv::TRect edge = client;
        qv::DrawEdge(canvas, edge, qv::BDR_SUNKENOUTER, qv::BF_RECT);
    } else if (m_hot && isEnabled()) {
        qv::TRect edge = client;
        qv::DrawEdge(canvas, edge, qv::BDR_RAISEDINNER, qv::BF_RECT);
    }
    const int shift = down ? 1 : 0;
    const std::u16string caption = qv::FromQString(text());
    canvas.SetFont(qv::FromQFont(font()));
    const int textWidth = caption.empty() ? 0 : canvas.TextWidthW(caption);
    const int glyphWidth = Glyph.Empty() ? 0 : Glyph.Width();
    const int spacing = glyphWidth > 0 && textWidth > 0 ? 4 : 0;
    // Glyph, gap and caption are centred as one block. In a 144 wide button, a 14 wide glyph and a
    // 60 wide caption start at (144 - 78) / 2 = 33, the caption itself at 51; a pressed button
    // adds 1.
    int x = (width() - glyphWidth - spacing - textWidth) / 2 + shift;
    if (glyphWidth > 0) {
        canvas.Draw(x, (height() - Glyph.Height()) / 2 + shift, Glyph);
        x += glyphWidth + spacing;
    }
    if (!caption.empty()) {
        canvas.Brush().Style = qv::bsClear;
        canvas.Font().Color = isEnabled() ? qv::clBtnText : qv::clGrayText;
        qv::TRect area{x, shift, x + textWidth + 2, height() + shift};
        qv::DrawText(canvas, caption, area, qv::DT_LEFT | qv::DT_VCENTER | qv::DT_SINGLELINE);
    }
}

void TRVPaletteButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hot = true;
    update();
}

void TRVPaletteButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hot = false;
    update();
}

// ---- The form --------------------------------------------------------------------------------

TfrmColor::TfrmColor(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmColor");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Closing destroys the form, so a pointer kept by the owner is valid only until OnDestroy is
    // called.
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
    setWindowTitle(QString());
    if (RVA_UseXPThemes) {
        QPalette colors = palette();
        colors.setColor(QPalette::Window, qv::ToQColor(qv::clMenu));
        setPalette(colors);
    }
}

// Runs the callback while the form's own members still exist, so it can read the result. The
// callback is moved out and cleared first, so it runs only once.
TfrmColor::~TfrmColor()
{
    if (OnDestroy) {
        auto notify = std::move(OnDestroy);
        OnDestroy = nullptr;
        notify(*this);
    }
}

void TfrmColor::Init(qv::TColor autoColor, qv::TColorDialog* colorDialog, qv::TColor chosenColor, bool showDefault,
    qv::TColor defaultColor)
{
    ColorDialog = colorDialog ? colorDialog : &cd;
    ChosenColor = chosenColor;
    Chosen = false;
    SelectedIndex = -1;
    // Init may run again on the same form, so the buttons of the previous layout are removed
    // first.
    for (TRVPaletteButton* button : m_buttons)
        delete button;
    m_buttons.clear();
    delete m_moreColors;

    const TRVPaletteLayout layout = BuildPaletteLayout(autoColor, showDefault, defaultColor);
    m_firstColorIndex = layout.FirstColorIndex;
    const qv::TColor back = RVA_UseXPThemes ? qv::clMenu : qv::clBtnFace;
    const auto& palette = ColorPaletteNames();
    for (size_t i = 0; i < layout.Buttons.size(); ++i) {
        const TRVPaletteButtonInfo& info = layout.Buttons[i];
        auto* button = new TRVPaletteButton(this);
        button->setObjectName(QString("btnColor%1").arg(i));
        button->setGeometry(qv::ToQRect(info.Bounds));
        button->Color = info.Color;
        button->BackColor = back;
        if (info.HasGlyph)
            button->Glyph = MakeColorGlyph(info.Color);
        if (info.CaptionId != 0) {
            // The caption row directly above the cells, not the default row when both are present.
            const bool firstButton = int(i) == layout.FirstColorIndex - 1;
            button->setText(firstButton && !FirstButtonCaption.isEmpty() ? FirstButtonCaption : RVText(info.CaptionId));
        } else {
            const size_t colorIndex = i - size_t(layout.FirstColorIndex);
            button->setToolTip(qv::ToQString(MessageTextToUnicode(palette[colorIndex].Name)));
        }
        // The search does not stop at a match, so the last one wins: a colour found both in a
        // caption row and in a cell selects the cell.
        if (info.Color == ChosenColor) {
            SelectedIndex = int(i);
        }
        connect(button, &QAbstractButton::clicked, this, [this, button] { ColorButtonClick(button); });
        m_buttons.push_back(button);
    }
    // Done after the loop, when the final match is known, so that no more than one button is
    // checked.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(int(i) == SelectedIndex);

    m_moreColors = new TRVPaletteButton(this);
    m_moreColors->setObjectName("btnMoreColors");
    m_moreColors->setCheckable(false);
    m_moreColors->BackColor = back;
    m_moreColors->setGeometry(qv::ToQRect(layout.MoreColors.Bounds));
    m_moreColors->setText(RVText(layout.MoreColors.CaptionId));
    connect(m_moreColors, &QAbstractButton::clicked, this, &TfrmColor::MoreColorsClick);
    setFixedSize(layout.ClientSize.cx, layout.ClientSize.cy);
}

void TfrmColor::PopupAtCursor()
{
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Uses the form's size, which Init has fixed by now. A cursor outside every screen falls back
    // to the primary one.
    const qv::TPoint p = PopupAtCursorPosition(qv::FromQPoint(cursor), qv::FromQSize(size()),
        screen ? qv::FromQSize(screen->geometry().size()) : qv::FromQSize(size()));
    move(qv::ToQPoint(p));
    show();
    // The form must become active to receive keys, and it closes itself only when it loses that
    // activation.
    activateWindow();
}

void TfrmColor::PopupAtRect(const QRect& screenRect)
{
    QScreen* screen = QGuiApplication::screenAt(screenRect.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const qv::TPoint p = PopupAtRectPosition(qv::FromQRect(screenRect), qv::FromQSize(size()),
        screen ? qv::FromQSize(screen->geometry().size()) : qv::FromQSize(size()));
    move(qv::ToQPoint(p));
    show();
    activateWindow();
}

void TfrmColor::PopupBelow(QWidget* control)
{
    PopupAtRect(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
}

void TfrmColor::ColorButtonClick(TRVPaletteButton* button)
{
    ChosenColor = button->Color;
    // Set before closing, because the destructor passes the form to OnDestroy. close() only
    // schedules the deletion, so the clicked button outlives its own handler.
    Chosen = true;
    close();
}

void TfrmColor::MoreColorsClick()
{
    qv::TColorDialog* dialog = ColorDialog ? ColorDialog : &cd;
    // The colour dialog takes the activation: the palette stays open and alive until it
    // returns, and hears through the guard when something else closed it meanwhile.
    qv::TColorDialog running = *dialog;
    // clNone is no colour the dialog could start from, so yellow takes its place.
    running.Color = ChosenColor == qv::clNone ? qv::RGB(255, 255, 0) : ChosenColor;
    QPointer<TfrmColor> self(this);
    // Keeps FormDeactivate from closing the palette when the colour dialog becomes active.
    m_inColorDialog = true;
    const bool confirmed = running.Execute();
    // The form is gone: neither its members nor `dialog`, which may point to its own cd, can be
    // touched any more.
    if (!self)
        return;
    m_inColorDialog = false;
    // Only a confirmed choice is written back to the shared dialog object. After a cancel the
    // palette stays open with its colour unchanged.
    if (confirmed) {
        *dialog = running;
        ChosenColor = running.Color;
        Chosen = true;
        close();
    }
}

// Makes the check marks follow SelectedIndex and takes over that button's colour. With an index
// outside the buttons ChosenColor stays as it was.
void TfrmColor::UpdateSelection()
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(int(i) == SelectedIndex);
    if (SelectedIndex >= 0 && SelectedIndex < int(m_buttons.size()))
        ChosenColor = m_buttons[size_t(SelectedIndex)]->Color;
}

void TfrmColor::FormKeyDown(std::uint16_t key)
{
    switch (key) {
    case VK_RETURN:
        // Confirms the current ChosenColor, which is the one given to Init if no arrow key was
        // pressed.
        Chosen = true;
        close();
        return;
    case VK_ESCAPE:
        // The walk may already have changed ChosenColor, but Chosen stays false, so the owner has
        // to check that flag first.
        close();
        return;
    case VK_LEFT:
        SelectedIndex = PaletteKeyMove(SelectedIndex, TRVArrowKey::Left, m_firstColorIndex);
        break;
    case VK_RIGHT:
        SelectedIndex = PaletteKeyMove(SelectedIndex, TRVArrowKey::Right, m_firstColorIndex);
        break;
    case VK_UP:
        SelectedIndex = PaletteKeyMove(SelectedIndex, TRVArrowKey::Up, m_firstColorIndex);
        break;
    case VK_DOWN:
        SelectedIndex = PaletteKeyMove(SelectedIndex, TRVArrowKey::Down, m_firstColorIndex);
        break;
    default:
        return;
    }
    UpdateSelection();
}

void TfrmColor::FormDeactivate()
{
    if (!m_inColorDialog)
        close();
}

void TfrmColor::keyPressEvent(QKeyEvent* event)
{
    const std::uint16_t key = GridKeyCode(event->key());
    // Zero stands for a key with no code here; it is ignored so that Qt can offer it to the
    // parent. The base handler is not called, so QDialog's own handling of Enter and Escape does
    // not run.
    if (key == 0) {
        event->ignore();
        return;
    }
    FormKeyDown(key);
    event->accept();
}

void TfrmColor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    qv::TRect client{0, 0, width(), height()};
    canvas.Brush() = qv::TBrush{RVA_UseXPThemes ? qv::clMenu : qv::clBtnFace, qv::bsSolid};
    canvas.FillRect(client);
    // The window has no system frame, so the border is drawn here: a flat line with themes, else a
    // raised edge.
    if (RVA_UseXPThemes && RVThemeLibraryPresent()) {
        canvas.Brush() = qv::TBrush{qv::clBtnShadow, qv::bsSolid};
        canvas.FrameRect(client);
    } else {
        qv::DrawEdge(canvas, client, qv::EDGE_RAISED, qv::BF_RECT);
    }
}

void TfrmColor::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    if (!Silent)
        qv::PlayEventSound("MenuPopup");
}

void TfrmColor::changeEvent(QEvent* event)
{
    TfrmRVBase::changeEvent(event);
    // The event comes both on gaining and on losing activation, so the current state decides. A
    // form that is already hidden is not closed again.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}
