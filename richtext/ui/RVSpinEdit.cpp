// The spin edit: number rules, up-down buttons, stepping, typing filter and exit handling.
#include "richtext/ui/RVSpinEdit.h"

#include "platform/CharType.h"
#include "platform/DrawControls.h"
#include "platform/Messages.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Turns the text of a one-line edit into a bounded number and back. The rules part parses, rounds,
// clamps and formats without any widget, while the edit keeps no number: a step reads the text,
// adds the increment, checks the sum and writes new text. The buttons only report a press and a
// direction through two callbacks that the edit's constructor fills in. A changed flag, raised by
// typing and stepping and lowered when a caller fills the field, decides whether leaving the field
// may rewrite the text.
constexpr double kLimitTolerance = 1e-20;
// Also the space kept free of text: SetEditRect reserves this width and two pixels more.
constexpr int kUpDownWidth = 15;
constexpr int kUpDownHeight = 17;
// A three-dimensional edit border: the client area lies this far inside on every side.
constexpr int kEditBorder = 2;
// The system's thin border (SM_CYBORDER).
constexpr int kSystemBorder = 1;

}

bool TRVSpinValueRules::LimitsApply() const
{
    // Equal limits therefore mean no limits: 0 and 0 leave 5000 alone, while 0 and 1000 cut it to
    // 1000.
    return std::fabs(MaxValue - MinValue) > kLimitTolerance;
}

double TRVSpinValueRules::CheckValue(double value) const
{
    // Rounding comes before the limits, so a fractional limit can still be the result: with
    // MaxValue 10.5, 10.7 becomes 11 and then 10.5.
    if (IntegerValue) {
        // Beyond the 64-bit range (or not a number) a value cannot be rounded: it counts as 0.
        if (!(value > -9.2e18 && value < 9.2e18))
            return CheckValue(0);
        value = double(qv::Round(value));
    }
    if (LimitsApply()) {
        // The tolerance matters only for limits very near zero; next to 1 or 1000, subtracting
        // 1e-20 yields the same double.
        if (value < MinValue - kLimitTolerance)
            value = MinValue;
        else if (value > MaxValue + kLimitTolerance)
            value = MaxValue;
    }
    return value;
}

std::optional<double> TRVSpinValueRules::Parse(std::string_view text) const
{
    double value = 0;
    // A number that overflows to infinity is refused like unreadable text, so callers get only
    // finite values.
    if (qv::Trim(text).empty() || !qv::TryStrToFloat(text, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double TRVSpinValueRules::ValueOf(std::string_view text) const
{
    // Only the fallback is clamped: with limits 5 and 1000, "5000" reads as 5000 but a blank text
    // reads as 5.
    std::optional<double> value = Parse(text);
    return value ? *value : CheckValue(0);
}

std::string TRVSpinValueRules::Format(double value) const
{
    // Digits 0 does not round: 2.5 shows its fraction here, while with Digits 2 it is padded to
    // two decimals.
    if (IntegerValue || Digits == 0)
        return qv::FloatToStr(value);
    return qv::FloatToStrF(value, qv::FloatFormat::Fixed, 18, Digits);
}

bool TRVSpinValueRules::IsValidChar(char16_t ch, bool editorEnabled) const
{
    const bool control = qv::IsControlChar(ch);
    // Backspace and Delete edit the text as typing does.
    if (!editorEnabled && (!control || ch == 8 || ch == 127))
        return false;
    if (control)
        return ch != 13;
    // Characters are judged one at a time, not by position, so "5-3" gets through and Parse has to
    // judge the whole text on exit.
    if (ch == u'+' || ch == u'-' || (ch >= u'0' && ch <= u'9'))
        return true;
    // Going through unsigned char keeps a separator above 127 from turning negative when it is
    // widened.
    return !IntegerValue && ch == char16_t(static_cast<unsigned char>(qv::CurrentFormatSettings().DecimalSeparator));
}

// ---- TRVUpDown ---------------------------------------------------------------------------------

TRVUpDown::TRVUpDown(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("TRVUpDown");
    resize(kUpDownWidth, kUpDownHeight);
    // A click on the buttons must not take the focus from the edit, which would run its exit
    // handling in mid-edit.
    setFocusPolicy(Qt::NoFocus);
    // Without its own cursor the child would show the text cursor of the line edit.
    setCursor(Qt::ArrowCursor);
}

void TRVUpDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    const int half = height() / 2;
    const bool inactive = !isEnabled();
    qv::DrawFrameButton(canvas, qv::TRect{0, 0, width(), half}, qv::FrameButton::ScrollUp, m_pressed > 0, inactive);
    qv::DrawFrameButton(canvas, qv::TRect{0, half, width(), height()}, qv::FrameButton::ScrollDown, m_pressed < 0,
        inactive);
}

void TRVUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (OnPress)
        OnPress();
    // Uses the same integer half as paintEvent: at height 17 the up half has 8 rows and the down
    // half 9.
    m_pressed = event->position().y() < height() / 2 ? 1 : -1;
    update();
    if (OnDeltaPos)
        OnDeltaPos(m_pressed);
}

void TRVUpDown::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = 0;
    update();
}

// ---- TRVSpinEdit -------------------------------------------------------------------------------

TRVSpinEdit::TRVSpinEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_upDown(new TRVUpDown(this))
{
    setText(QStringLiteral("0"));
    m_upDown->OnPress = [this] {
        if ((focusPolicy() & Qt::TabFocus) && isEnabled() && isVisible() && !hasFocus())
            setFocus(Qt::MouseFocusReason);
    };
    m_upDown->OnDeltaPos = [this](int step) { Step(step); };
    // Qt emits textEdited for user edits but not for setText, so values written by code leave the
    // flag alone and Step has to set it itself.
    connect(this, &QLineEdit::textEdited, this, [this] { m_userChanged = true; });
    setMinimumHeight(GetMinHeight());
    ResizeButton();
}

void TRVSpinEdit::SetEditorEnabled(bool value)
{
    m_editorEnabled = value;
}

double TRVSpinEdit::Value() const
{
    return m_rules.ValueOf(qv::QStringToAnsi(text()));
}

void TRVSpinEdit::SetValue(double value)
{
    if (m_rules.IntegerValue && value > -9.2e18 && value < 9.2e18)
        value = double(qv::Round(value));
    setText(qv::AnsiToQString(m_rules.Format(value)));
    // With the flag down, DoExit leaves the value alone: 5000 filled in over a maximum of 1000
    // stays until the user edits or steps.
    m_userChanged = false;
}

bool TRVSpinEdit::Indeterminate() const
{
    return text().trimmed().isEmpty();
}

void TRVSpinEdit::SetIndeterminate(bool value)
{
    if (value) {
        clear();
        m_userChanged = false;
    } else if (text().isEmpty()) {
        SetValue(CheckValue(0));
    }
}

std::int64_t TRVSpinEdit::GetRoundedValue() const
{
    const double value = Value();
    if (!(value > -9.2e18 && value < 9.2e18))
        return 0;
    return qv::Round(value);
}

void TRVSpinEdit::ShowValue(double value)
{
    setText(qv::AnsiToQString(m_rules.Format(CheckValue(value))));
}

void TRVSpinEdit::Step(int count)
{
    if (isReadOnly()) {
        qv::Beep();
        return;
    }
    // A blank text starts from CheckValue(0): with minimum 5 and increment 1, one step up shows 6.
    ShowValue(Value() + count * m_increment);
    m_userChanged = true;
}

void TRVSpinEdit::DoExit()
{
    if (Indeterminate() || !m_userChanged)
        return;
    const std::optional<double> typed = m_rules.Parse(qv::QStringToAnsi(text()));
    if (!typed) {
        // What a text that is no number reads as is what the dialog hands back: show that.
        ShowValue(0);
        return;
    }
    // Rewrites only what the rules would alter, so "007" keeps its typed form while 2.5 becomes 2
    // in an integer field.
    if (std::fabs(CheckValue(*typed) - *typed) >= kLimitTolerance)
        ShowValue(*typed);
}

int TRVSpinEdit::GetMinHeight() const
{
    qv::FontMetrics& metrics = qv::QtFontMetrics::Shared();
    const int fontHeight = metrics.GetTextMetrics(qv::FromQFont(font())).tmHeight;
    const int systemHeight = metrics.GetTextMetrics(qv::TFont{}).tmHeight;
    // With a font height of 16 and a system height of 13 this gives 16 + 3 + 4 + 2 = 25.
    return fontHeight + std::min(systemHeight, fontHeight) / 4 + 4 * kSystemBorder + 2;
}

void TRVSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // These shortcuts may carry just a control character, which the filter below lets through, so
    // they are stopped here.
    if ((event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste))
        && (!m_editorEnabled || isReadOnly())) {
        event->accept();
        return;
    }
    int steps = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        steps = 1;
        break;
    case Qt::Key_Down:
        steps = -1;
        break;
    case Qt::Key_PageUp:
        steps = 10;
        break;
    case Qt::Key_PageDown:
        steps = -10;
        break;
    default:
        break;
    }
    if (steps != 0)
        Step(steps);
    // Enter belongs to the dialog (its default button); every other character is filtered.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter && steps == 0) {
        // Keys without text, such as Home or the left arrow, skip the loop and reach the base
        // class.
        for (QChar ch : event->text()) {
            if (!m_rules.IsValidChar(char16_t(ch.unicode()), m_editorEnabled)) {
                qv::Beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TRVSpinEdit::wheelEvent(QWheelEvent* event)
{
    // Accepted even when nothing is stepped, so a scrolling parent does not move under the
    // pointer.
    event->accept();
    if (isReadOnly() || event->angleDelta().y() == 0)
        return;
    Step(event->angleDelta().y() > 0 ? 1 : -1);
}

void TRVSpinEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // With a mouse button down the selection is left alone, so a click can place the caret.
    if (QApplication::mouseButtons() == Qt::NoButton)
        selectAll();
}

void TRVSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the focus is no leaving of the field.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        DoExit();
}

void TRVSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    ResizeButton();
}

void TRVSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        setMinimumHeight(GetMinHeight());
        ResizeButton();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        ResizeButton();
    } else if (event->type() == QEvent::EnabledChange) {
        m_upDown->setEnabled(isEnabled());
    }
}

void TRVSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!m_editorEnabled || isReadOnly()) {
        // The actions are found by object name because their captions change with the language.
        for (QAction* action : menu->actions()) {
            if (action->objectName() == "edit-cut" || action->objectName() == "edit-paste")
                action->setEnabled(false);
        }
    }
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TRVSpinEdit::ResizeButton()
{
    const int b = hasFrame() ? kEditBorder : 0;
    const int buttonHeight = std::max(0, height() - 2 * b);
    // At width 100 with a frame the buttons start at 83 and end two pixels before the edge; right
    // to left they start at 2.
    const int left = isRightToLeft() ? b : width() - kUpDownWidth - b;
    m_upDown->setGeometry(left, b, kUpDownWidth, buttonHeight);
    SetEditRect();
}

void TRVSpinEdit::SetEditRect()
{
    if (isRightToLeft())
        setTextMargins(kUpDownWidth + 2, 0, 0, 0);
    else
        setTextMargins(0, 0, kUpDownWidth + 2, 0);
}
