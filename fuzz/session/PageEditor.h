// The editor of an editing session as the publication page sets it up, the copies that lay the
// same document out afresh for the checks, and the RVF that both save and read.
#pragma once

#include "platform/FontMetrics.h"
#include "platform/Messages.h"
#include "platform/RecordingCanvas.h"
#include "richtext/edit/RVEdit.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

class TCustomZozaRiza;
class TRVStyle;

namespace session {

// Time stands still in a session: a held button never starts a drag by waiting, and what a
// session does never depends on how fast the machine runs it.
class StillClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return m_now; }
    void Sleep(unsigned milliseconds) override { m_now += milliseconds; }

private:
    std::int64_t m_now = 1000000;
};

// An editor as the publication page sets it up, formatting with the screen's fonts or with fixed
// metrics (10 pixels a character), its text as wide as the page or following the window; shown,
// or (a copy for the checks) laid out without painting.
class PageEditor {
public:
    PageEditor(TRVStyle& style, bool fixedMetrics, int textWidth, bool flexible, QSize size, bool shown);

    TZozaRizaEdit editor;

private:
    qv::FixedFontMetrics m_metrics;
    qv::RecordingCanvas m_canvas;
};

// The publication's style sheet as a new page has it: one text and one paragraph style.
std::unique_ptr<TRVStyle> PageStyleSheet();

// The document as RVF (the items with their pictures, without the background, the layout and
// the page set-up), with or without the style tables; "(not saved)" when it cannot be saved.
std::string RVFOf(TCustomZozaRiza& control, bool styleTables);
// Reads the RVF into the control and formats it; false when it does not read.
bool LoadRVF(TCustomZozaRiza& control, const std::string& rvf);

} // namespace session
