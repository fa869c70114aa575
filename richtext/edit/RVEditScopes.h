// Scopes of the editing operations: a document state flag held, the undo group mode of a
// document kept and an editor's painting paused, for the length of a block, released also when
// an exception leaves it.
#pragma once

#include "richtext/edit/RVERVData.h"

#include <QPointer>
#include <QWidget>

// Sets a document state flag (such as rvstStyleReformat) while it lives.
class TRVStateFlagScope {
public:
    TRVStateFlagScope(TCustomRVData& data, TRVStateFlags flag)
        : m_data(data)
        , m_flag(flag)
    {
        m_data.StateFlags |= m_flag;
    }
    ~TRVStateFlagScope() { m_data.StateFlags &= ~m_flag; }
    TRVStateFlagScope(const TRVStateFlagScope&) = delete;
    TRVStateFlagScope& operator=(const TRVStateFlagScope&) = delete;

private:
    TCustomRVData& m_data;
    TRVStateFlags m_flag;
};

// The document's undo list joins every action begun while it lives to the last one.
class TRVUndoGroupScope {
public:
    explicit TRVUndoGroupScope(TRVEditRVData& data)
        : m_data(data)
    {
        m_data.SetUndoGroupMode(true);
    }
    ~TRVUndoGroupScope() { m_data.SetUndoGroupMode(false); }
    TRVUndoGroupScope(const TRVUndoGroupScope&) = delete;
    TRVUndoGroupScope& operator=(const TRVUndoGroupScope&) = delete;

private:
    TRVEditRVData& m_data;
};

// The editor (with the cell editors in it) paints nothing while the scope lives: a long run of
// searches and replacements would otherwise scroll and repaint the view at every match. The
// caller repaints it afterwards.
class PaintingPaused {
public:
    explicit PaintingPaused(QWidget& widget)
        : m_widget(&widget)
        , m_wasEnabled(widget.updatesEnabled())
    {
        widget.setUpdatesEnabled(false);
    }
    ~PaintingPaused()
    {
        if (m_widget && m_wasEnabled)
            m_widget->setUpdatesEnabled(true);
    }
    PaintingPaused(const PaintingPaused&) = delete;
    PaintingPaused& operator=(const PaintingPaused&) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_wasEnabled;
};
