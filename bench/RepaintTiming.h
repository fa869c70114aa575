// The time of one repaint of a widget, for the benchmarks of painted controls.
#pragma once

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <chrono>

// Renders the widget `repaints` times into an image of its size, in `rounds` rounds, and
// returns the seconds per repaint of the best round, so other work on the machine counts as
// little as it can.
inline double BestRepaintSeconds(QWidget& widget, int repaints, int rounds)
{
    using Clock = std::chrono::steady_clock;
    QImage image(widget.size(), QImage::Format_RGB32);
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto from = Clock::now();
        for (int i = 0; i < repaints; ++i)
            widget.render(&image);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - from).count() / repaints);
    }
    return best;
}
