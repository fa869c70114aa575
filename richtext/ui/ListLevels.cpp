// The levels of the tool bar's bullets and numbering.
#include "richtext/ui/ListLevels.h"

#include "platform/Graphics.h"
#include "richtext/core/RVStyle.h"

#include <string>

namespace {

// Level i of either list: 24 + 48 x i pixels in, its marker 48 x i in.
TRVListLevel& AddLevel(TRVListLevelCollection& levels, TRVListType type, int i)
{
    // The marker stands 24 pixels left of the text at every level: i = 2 gives a left indent of
    // 120 and a marker indent of 96.
    TRVListLevel& level = levels.Add();
    level.ListType = type;
    level.LeftIndent = 24 + 48 * i;
    level.MarkerIndent = 48 * i;
    level.FirstIndent = 0;
    return level;
}

}

void FillBulletLevels(TRVListLevelCollection& levels)
{
    struct Bullet {
        const char* Face;
        int Charset;
        char Character;
    };
    static const Bullet bullets[3] = {
        {"Symbol", qv::SYMBOL_CHARSET, char(0xB7)},
        {"Courier New", qv::ANSI_CHARSET, 'o'},
        {"Wingdings", qv::SYMBOL_CHARSET, char(0xA7)},
    };
    // Clearing first makes a repeated call replace the levels instead of adding nine more.
    levels.Clear();
    for (int i = 0; i < 9; ++i) {
        TRVListLevel& level = AddLevel(levels, rvlstBullet, i);
        // Levels 0, 3 and 6 take the first entry, 1, 4 and 7 the second, 2, 5 and 8 the third.
        const Bullet& bullet = bullets[i % 3];
        TRVMarkerFont& font = level.Font();
        font.SetSize(12);
        font.Name = bullet.Face;
        font.Charset = bullet.Charset;
        level.FormatString = std::string(1, bullet.Character);
    }
}

void FillNumberingLevels(TRVListLevelCollection& levels)
{
    // As with the bullets, levels from an earlier fill must go first.
    levels.Clear();
    for (int i = 0; i < 9; ++i) {
        TRVListLevel& level = AddLevel(levels, rvlstDecimal, i);
        level.Font().SetSize(10);
        // The number after the percent sign picks the counter of the level itself, so i = 2 gives
        // "%2:s.".
        level.FormatString = "%" + std::to_string(i) + ":s.";
    }
}
