// How every benchmark prints a comparison with its peer: our time divided by the peer's (below 1
// ours is faster), with the target it must meet beside it, e.g. "0.85 (target <= 1)".
#pragma once

#include <cstdio>
#include <string>

// A ratio already taken as ours / peer, such as the median of the ratios of paired runs.
inline std::string RatioOf(double oursOverPeer, double target = 1.0)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (target <= %g)", oursOverPeer, target);
    return text;
}

inline std::string Ratio(double ours, double peer, double target = 1.0) { return RatioOf(ours / peer, target); }
