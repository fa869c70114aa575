// Weights with which style entries score how alike two styles are when styles are mapped.
#pragma once

#include "platform/Graphics.h"

// Identical values give weight; the score falls with the relative distance and can be negative.
int SimilarityWeight(int a, int b, int weight);
// Both clNone: 3 * weight + bonus; exactly one clNone: 0; otherwise minus the weighted channel
// distances, plus bonus when both colours or neither are bright.
int ColorDifference(qv::TColor color1, qv::TColor color2, int weight, int bonus);
