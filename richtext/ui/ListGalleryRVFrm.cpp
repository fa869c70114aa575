// The gallery's factory presets.
#include "richtext/ui/ListGalleryRVFrm.h"

#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"

#include <cstdlib>
#include <string>

namespace {

// The marker fonts: 12 points for bullets and 10 points for numbers at 96 pixels per inch.
constexpr int kBulletFontHeight = -16;
constexpr int kNumberFontHeight = -13;

// A bullet character of a face; the symbol faces use the symbol set, the others ANSI.
struct Bullet {
    const char* face;
    char character;
};

constexpr char kMiddleDot = char(0xB7);
constexpr char kWingdingsSquare = char(0xA7);
constexpr char kWingdingsArrow = char(0xD8);
constexpr char kSymbolDiamond = char(0xA8);
constexpr char kWingdingsCheck = char(0xFC);

TRVListInfo& AddPreset(TRVListInfos& listStyles, int number, bool oneLevelPreview)
{
    TRVListInfo& list = listStyles.Add();
    list.SetStyleName(std::to_string(number));
    list.OneLevelPreview = oneLevelPreview;
    return list;
}

TRVListLevel& AddLevel(TRVListInfo& list, int leftIndent, int firstIndent, int markerIndent)
{
    TRVListLevel& level = list.Levels.Add();
    level.LeftIndent = leftIndent;
    level.FirstIndent = firstIndent;
    level.MarkerIndent = markerIndent;
    return level;
}

void AddCharacterBullets(TRVListInfos& listStyles, int number, const Bullet (&bullets)[9])
{
    TRVListInfo& list = AddPreset(listStyles, number, true);
    for (int i = 0; i < 9; ++i) {
        TRVListLevel& level = AddLevel(list, 24 + 48 * i, 0, 48 * i);
        level.ListType = rvlstBullet;
        level.FormatString = std::string(1, bullets[i].character);
        TRVMarkerFont& font = level.Font();
        font.Name = bullets[i].face;
        font.Height = kBulletFontHeight;
        font.Charset = qv::SymbolFaceOf(font.Name) != qv::SymbolFace::None ? qv::SYMBOL_CHARSET : qv::ANSI_CHARSET;
    }
}

// A right-pointing arrowhead in a black outline on white, 11 x 11; the bottom-left pixel stays
// white, as it gives the colour left out when the picture is drawn.
qv::Bitmap Arrowhead(qv::TColor fill)
{
    qv::Bitmap bitmap(11, 11);
    bitmap.Fill(qv::clWhite);
    for (int y = 1; y < 10; ++y) {
        const int tip = 9 - 2 * std::abs(y - 5);
        for (int x = 1; x <= tip; ++x) {
            const bool edge = x == 1 || x >= tip - 1 || y == 1 || y == 9;
            bitmap.SetPixel(x, y, edge ? qv::clBlack : fill);
        }
    }
    return bitmap;
}

// A purple gem, 16 x 16, on magenta (the colour left out when drawn).
qv::Bitmap Gem()
{
    qv::Bitmap bitmap(16, 16);
    bitmap.Fill(qv::clFuchsia);
    for (int y = 1; y < 15; ++y) {
        for (int x = 1; x < 15; ++x) {
            const int distance = std::abs(2 * x - 15) + std::abs(2 * y - 15);
            if (distance <= 13)
                bitmap.SetPixel(x, y, distance >= 11 ? qv::RGB(64, 0, 64) : (x < 8 && y < 8 ? qv::RGB(192, 96, 192) : qv::clPurple));
        }
    }
    return bitmap;
}

// A page of text, 16 x 16, on magenta.
qv::Bitmap TextPage()
{
    qv::Bitmap bitmap(16, 16);
    bitmap.Fill(qv::clFuchsia);
    for (int y = 1; y < 15; ++y) {
        for (int x = 3; x < 13; ++x) {
            const bool edge = x == 3 || x == 12 || y == 1 || y == 14;
            const bool line = y % 3 == 1 && y > 1 && y < 14 && x > 4 && x < 11;
            bitmap.SetPixel(x, y, edge ? qv::clBlack : line ? qv::clGray : qv::clWhite);
        }
    }
    return bitmap;
}

void SetPictureBullet(TRVListLevel& level, qv::Bitmap picture)
{
    level.ListType = rvlstPicture;
    level.Font().Height = kBulletFontHeight;
    const TRVBitmapGraphic graphic(std::move(picture));
    level.SetPicture(&graphic);
}

// The counter of level `index` in a format: "%<index>:s".
std::string Counter(int index) { return "%" + std::to_string(index) + ":s"; }

void AddNumbered(TRVListInfos& listStyles, int number, bool oneLevelPreview, bool hangingText,
    const TRVListType (&types)[9], std::string (*format)(int level))
{
    TRVListInfo& list = AddPreset(listStyles, number, oneLevelPreview);
    for (int i = 0; i < 9; ++i) {
        TRVListLevel& level = hangingText ? AddLevel(list, 48 * i, 24, 48 * i) : AddLevel(list, 24 + 48 * i, 0, 48 * i);
        level.ListType = types[i];
        level.FormatString = format(i);
        level.Font().Height = kNumberFontHeight;
    }
}

}

void FillGalleryBulletPresets(TRVListInfos& listStyles)
{
    listStyles.Clear();
    constexpr const char* W = "Wingdings";
    constexpr const char* S = "Symbol";
    constexpr const char* C = "Courier New";
    const Bullet presets[5][9] = {
        {{W, 'v'}, {W, kWingdingsArrow}, {W, kWingdingsSquare}, {S, kMiddleDot}, {S, kSymbolDiamond},
            {W, kWingdingsArrow}, {W, kWingdingsSquare}, {S, kMiddleDot}, {S, kSymbolDiamond}},
        {{S, kMiddleDot}, {C, 'o'}, {W, kWingdingsSquare}, {S, kMiddleDot}, {C, 'o'}, {W, kWingdingsSquare},
            {S, kMiddleDot}, {C, 'o'}, {W, kWingdingsSquare}},
        {{W, 'q'}, {W, kWingdingsSquare}, {S, kMiddleDot}, {C, 'o'}, {W, kWingdingsSquare}, {S, kMiddleDot},
            {C, 'o'}, {W, kWingdingsSquare}, {S, kMiddleDot}},
        {{W, kWingdingsCheck}, {W, kWingdingsSquare}, {S, kMiddleDot}, {C, 'o'}, {W, kWingdingsSquare},
            {S, kMiddleDot}, {C, 'o'}, {W, kWingdingsSquare}, {S, kMiddleDot}},
        {{W, kWingdingsArrow}, {W, kWingdingsSquare}, {S, kMiddleDot}, {C, 'o'}, {W, kWingdingsSquare},
            {S, kMiddleDot}, {"Courier", 'o'}, {W, kWingdingsSquare}, {S, kMiddleDot}},
    };
    for (int preset = 0; preset < 5; ++preset)
        AddCharacterBullets(listStyles, preset + 1, presets[preset]);
    listStyles[4].Levels[1].Options |= rvloLegalStyleNumbering;

    TRVListInfo& arrows = AddPreset(listStyles, 6, true);
    const qv::TColor arrowColors[3] = {qv::clGreen, qv::RGB(255, 128, 0), qv::clBlue};
    for (int i = 0; i < 3; ++i)
        SetPictureBullet(AddLevel(arrows, 24 + 48 * i, 0, 48 * i), Arrowhead(arrowColors[i]));

    TRVListInfo& gems = AddPreset(listStyles, 7, true);
    for (int i = 0; i < 8; ++i) {
        const int indent = 48 * ((i + 1) / 2);
        SetPictureBullet(AddLevel(gems, 24 + indent, 0, indent), i % 2 == 0 ? Gem() : TextPage());
    }
}

void FillGalleryNumberPresets(TRVListInfos& listStyles)
{
    listStyles.Clear();
    constexpr TRVListType D = rvlstDecimal;
    constexpr TRVListType a = rvlstLowerAlpha;
    constexpr TRVListType A = rvlstUpperAlpha;
    constexpr TRVListType i = rvlstLowerRoman;
    constexpr TRVListType I = rvlstUpperRoman;
    const TRVListType decimal[9] = {D, D, D, D, D, D, D, D, D};

    AddNumbered(listStyles, 1, false, false, decimal, [](int level) {
        std::string format;
        for (int k = 0; k <= level; ++k)
            format += Counter(k) + ".";
        return format;
    });
    const auto ownWithStop = [](int level) { return Counter(level) + "."; };
    AddNumbered(listStyles, 2, true, false, decimal, ownWithStop);
    AddNumbered(listStyles, 3, true, true, decimal, ownWithStop);
    AddNumbered(listStyles, 4, false, false, {D, a, i, D, a, i, D, a, i}, [](int level) {
        return level < 3 ? Counter(level) + ")" : level < 6 ? "(" + Counter(level) + ")" : Counter(level) + ".";
    });
    AddNumbered(listStyles, 5, false, true, {I, A, D, a, D, a, i, a, i}, [](int level) {
        return level < 3 ? Counter(level) + "." : level == 3 ? Counter(level) + ")" : "(" + Counter(level) + ")";
    });
    const auto ownWithParenthesis = [](int level) { return Counter(level) + ")"; };
    AddNumbered(listStyles, 6, true, false, {a, a, a, a, a, a, a, a, a}, ownWithParenthesis);
    listStyles[5].Levels[1].Options |= rvloLegalStyleNumbering;
    AddNumbered(listStyles, 7, true, false, decimal, ownWithParenthesis);
}
