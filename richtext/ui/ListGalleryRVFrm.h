// The Bullets and Numbering gallery's factory presets: seven bulleted and seven numbered list
// styles, named "1" to "7", which the gallery offers until the user customises them.
#pragma once

class TRVListInfos;

// Replaces the list styles with the seven bulleted presets: single-byte characters of Symbol,
// Wingdings and Courier (New) at 12 points, and two sets of picture bullets; every one shows
// one level in its sample.
void FillGalleryBulletPresets(TRVListInfos& listStyles);

// Replaces the list styles with the seven numbered presets: nine levels each, numbers in Arial
// at 10 points, counters followed by "." or ")", in parentheses or joined with the counters of
// the higher levels.
void FillGalleryNumberPresets(TRVListInfos& listStyles);
