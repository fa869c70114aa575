// Weights with which style entries score how alike two styles are when styles are mapped.
#include "richtext/core/RVMapWht.h"

#include <cmath>
#include <cstdlib>

// Scores how close two style values or two colours are, scaled by a weight that the caller
// chooses; for numbers, 10 against 15 with weight 4 gives 2.
int SimilarityWeight(int a, int b, int weight)
{
    if (a != 0) {
        const double ratio = 1.0 - std::fabs(double(a) - double(b)) / std::fabs(double(a));
        return static_cast<int>(std::nearbyint(ratio * weight));
    }
    // A zero reference allows no ratio, so each unit of distance costs one weight: b = 3 with
    // weight 10 gives -20.
    return static_cast<int>((1 - static_cast<long long>(std::llabs(b))) * weight);
}

int ColorDifference(qv::TColor color1, qv::TColor color2, int weight, int bonus)
{
    if (color1 == qv::clNone && color2 == qv::clNone)
        return 3 * weight + bonus;
    if (color1 == qv::clNone || color2 == qv::clNone)
        return 0;
    const qv::TColor c1 = qv::ColorToRGB(color1), c2 = qv::ColorToRGB(color2);
    const int channels1[3] = {qv::GetRValue(c1), qv::GetGValue(c1), qv::GetBValue(c1)};
    const int channels2[3] = {qv::GetRValue(c2), qv::GetGValue(c2), qv::GetBValue(c2)};
    int result = 0;
    bool bright1 = false, bright2 = false;
    for (int i = 0; i < 3; ++i) {
        // Each channel is divided separately, dropping fractions; a full distance of 255 costs
        // exactly weight.
        result -= std::abs(channels1[i] - channels2[i]) * weight / 255;
        bright1 = bright1 || channels1[i] > 64;
        bright2 = bright2 || channels2[i] > 64;
    }
    if (bright1 == bright2)
        result += bonus;
    return result;
}
