// The ruler's widget: paints the ruler through a canvas on the widget, hands it the mouse as
// values and carries out what it asks of its window (cursors, hints, the tab menu, the timer).
#include "richtext/ui/RulerControl.h"

#include "platform/Dialogs.h"
#include "platform/FormControls.h"
#include "platform/Messages.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// The timer that asks the default printer for its paper.
constexpr int PageSizeTimer = 1;

}

int RulerMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return RulerLeftButton;
    case Qt::RightButton: return RulerRightButton;
    default: return RulerMiddleButton;
    }
}

int RulerShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return ((modifiers & Qt::ShiftModifier) ? qv::ssShift : 0) | ((modifiers & Qt::AltModifier) ? qv::ssAlt : 0)
        | ((modifiers & Qt::ControlModifier) ? qv::ssCtrl : 0) | ((buttons & Qt::LeftButton) ? qv::ssLeft : 0)
        | ((buttons & Qt::RightButton) ? qv::ssRight : 0) | ((buttons & Qt::MiddleButton) ? qv::ssMiddle : 0);
}

TRulerControl::TRulerControl(QWidget* parent)
    : TRulerControl(std::make_unique<TRuler>(), parent)
{
}

TRulerControl::TRulerControl(std::unique_ptr<TCustomRuler> ruler, QWidget* parent)
    : QWidget(parent)
    , m_ruler(std::move(ruler))
    , m_timers(std::make_unique<qv::WindowTimers>(this))
{
    // Hover hints and cursors need the pointer's moves without a pressed button.
    setMouseTracking(true);
    resize(m_ruler->Width(), m_ruler->Height());
    m_ruler->SetWindow(this);
}

TRulerControl::~TRulerControl()
{
    m_ruler->SetWindow(nullptr);
    if (m_overrideCursor)
        QGuiApplication::restoreOverrideCursor();
}

QSize TRulerControl::sizeHint() const
{
    return QSize(m_ruler->Width(), m_ruler->Height());
}

template <class Call>
void TRulerControl::Guarded(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        qv::ShowErrorMessage(e.what());
    }
}

bool TRulerControl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        // The hint of the item under the pointer, or the ruler's own.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (m_ruler->ShowHint() && !m_ruler->Hint().empty())
            QToolTip::showText(help->globalPos(), qv::ToQString(m_ruler->Hint()), this);
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::FontChange:
        QWidget::event(event);
        update();
        return true;
    default: return QWidget::event(event);
    }
}

void TRulerControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    Guarded([&] { m_ruler->Paint(canvas); });
}

void TRulerControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_ruler->Resize(width(), height());
}

void TRulerControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int shift = RulerShiftState(event->modifiers(), event->buttons());
    Guarded([&] { m_ruler->MouseDown(RulerMouseButton(event->button()), shift, p.x(), p.y()); });
}

void TRulerControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int shift = RulerShiftState(event->modifiers(), event->buttons());
    Guarded([&] { m_ruler->MouseMove(shift, p.x(), p.y()); });
}

void TRulerControl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int shift = RulerShiftState(event->modifiers(), event->buttons());
    Guarded([&] { m_ruler->MouseUp(RulerMouseButton(event->button()), shift, p.x(), p.y()); });
}

void TRulerControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click reaches the ruler as a press with ssDouble.
    const QPoint p = event->position().toPoint();
    const int shift = RulerShiftState(event->modifiers(), event->buttons()) | qv::ssDouble;
    Guarded([&] { m_ruler->MouseDown(RulerMouseButton(event->button()), shift, p.x(), p.y()); });
}

void TRulerControl::Invalidate()
{
    update();
}

void TRulerControl::SetSize(int width, int height)
{
    resize(width, height);
}

void TRulerControl::ShowCursor(qv::TCursor cursor)
{
    if (cursor == qv::crDefault)
        unsetCursor();
    else
        setCursor(qv::ToQtCursorShape(cursor));
}

void TRulerControl::SetScreenCursor(qv::TCursor cursor)
{
    if (cursor == qv::crDefault) {
        if (m_overrideCursor)
            QGuiApplication::restoreOverrideCursor();
        m_overrideCursor = false;
        return;
    }
    const QCursor shape(qv::ToQtCursorShape(cursor));
    if (m_overrideCursor)
        QGuiApplication::changeOverrideCursor(shape);
    else
        QGuiApplication::setOverrideCursor(shape);
    m_overrideCursor = true;
}

void TRulerControl::MovePointer(int x, int y)
{
    QCursor::setPos(mapToGlobal(QPoint(x, y)));
}

void TRulerControl::ActivateHint(const std::u16string& text)
{
    if (text.empty() || !m_ruler->ShowHint()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QCursor::pos(), qv::ToQString(text), this);
}

void TRulerControl::PopupMenu(const std::vector<std::u16string>& items, int x, int y, std::function<void(int)> chosen)
{
    m_menuChosen = std::move(chosen);
    if (!m_tabMenu) {
        // Made once, with the captions of the first time; the widget owns it.
        m_tabMenu = new QMenu(this);
        m_tabMenu->setObjectName("TabMenu");
        for (size_t i = 0; i < items.size(); ++i) {
            QAction* action = m_tabMenu->addAction(qv::ToQString(items[i]));
            const int tag = int(i);
            connect(action, &QAction::triggered, this, [this, tag] {
                if (m_menuChosen)
                    Guarded([&] { m_menuChosen(tag); });
            });
        }
    }
    // Not modal: the chosen item arrives through its action.
    m_tabMenu->popup(mapToGlobal(QPoint(x, y)));
}

void TRulerControl::PaintParentBackground(qv::Canvas&)
{
    // Nothing to do: a widget that does not fill its background shows its parent's, which Qt
    // has painted beneath it before the ruler paints.
}

void TRulerControl::SetTimer(bool enabled, unsigned intervalMs)
{
    if (enabled)
        m_timers->Set(PageSizeTimer, intervalMs, [this] { Guarded([this] { m_ruler->TimerTick(); }); });
    else
        m_timers->Kill(PageSizeTimer);
}
