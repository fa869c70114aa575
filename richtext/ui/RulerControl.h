// The widget that shows a ruler: painting through the canvas, mouse events handed to the
// ruler as values, cursors, hints, the tab menu and the page-size timer.
#pragma once

#include "richtext/ui/Ruler.h"

#include <QWidget>

#include <memory>

class QMenu;

namespace qv {
class WindowTimers;
}

// Owns the ruler it shows.
class TRulerControl : public QWidget, private TRulerWindow {
    Q_OBJECT
public:
    explicit TRulerControl(QWidget* parent = nullptr);
    TRulerControl(std::unique_ptr<TCustomRuler> ruler, QWidget* parent);
    ~TRulerControl() override;

    TCustomRuler& Ruler() { return *m_ruler; }
    QSize sizeHint() const override;
    // The page-size timer (timer 1), for tests that fire it.
    qv::WindowTimers& Timers() { return *m_timers; }
    // The tab menu last popped up; nullptr before the first.
    QMenu* TabMenu() const { return m_tabMenu; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Invalidate() override;
    void SetSize(int width, int height) override;
    void ShowCursor(qv::TCursor cursor) override;
    void SetScreenCursor(qv::TCursor cursor) override;
    void MovePointer(int x, int y) override;
    void ActivateHint(const std::u16string& text) override;
    void PopupMenu(const std::vector<std::u16string>& items, int x, int y, std::function<void(int)> chosen) override;
    void PaintParentBackground(qv::Canvas& canvas) override;
    void SetTimer(bool enabled, unsigned intervalMs) override;

    // Runs a handler of the ruler; a failure is reported (a drag that fails to finish still
    // leaves the ruler idle).
    template <class Call>
    void Guarded(Call call);

    std::unique_ptr<TCustomRuler> m_ruler;
    std::unique_ptr<qv::WindowTimers> m_timers;
    QMenu* m_tabMenu = nullptr;
    std::function<void(int)> m_menuChosen;
    bool m_overrideCursor = false;
};

// The ruler's button and ss bits of a Qt mouse event.
int RulerMouseButton(Qt::MouseButton button);
int RulerShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
