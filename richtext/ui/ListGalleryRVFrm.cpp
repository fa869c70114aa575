// The Bullets and Numbering gallery: the factory presets, the run-wide presets and the dialog.
#include "richtext/ui/ListGalleryRVFrm.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Graphics.h"
#include "platform/Rtl.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/RVReport.h"
#include "richtext/ui/ParaListRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// The samples drawn so far in this run, by what they were drawn from: a gallery opens with the
// same presets each time, and a sample depends on nothing but its list style (the sample sheet's
// text and paragraph styles are the same in every gallery). Dropped whole when full.
std::unordered_map<std::string, qv::Bitmap>& DrawnSamples()
{
    // Built on first use and kept until the program ends, so the samples outlive the dialog that
    // drew them; ForgetDrawnSamples empties it.
    static std::unordered_map<std::string, qv::Bitmap> samples;
    return samples;
}
// A gallery of presets needs 14 samples, seven a page, so the limit leaves room for edited presets
// and document lists before the whole store is dropped.
constexpr size_t kMaxDrawnSamples = 64;

// Everything of a list style that its sample shows, as bytes; empty when the sample cannot be
// kept (a marker from an image list, whose pictures may change, or a picture other than a
// bitmap).
std::string SampleKey(const TRVListInfo& list)
{
    // A field added to a level or a font must be added to the key below: a level's fields are
    // those of this copy of its layout, and a font's are bound one by one below, so that a field
    // added to either stops the build here whatever the sizes of the library's types.
    struct LevelFields {
        TRVListType ListType;
        TRVImageListRef ImageList;
        int ImageIndex;
        std::string FormatString;
        std::u16string FormatStringW;
        int LeftIndent, FirstIndent, MarkerIndent;
        TRVMarkerAlignment MarkerAlignment;
        TRVListLevelOptions Options;
        int StartFrom;
        std::unique_ptr<TRVMarkerFont> Font;
        std::unique_ptr<TRVGraphic> Picture;
        TRVListLevelCollection* Collection;
    };
    // The copy is only measured, never created. Its fields must keep the types and the order of
    // the real ones, or padding could make the sizes differ.
    static_assert(sizeof(TRVListLevel) == sizeof(LevelFields), "a new field of a level belongs in the key");
    std::string key;
    // Each number takes eight bytes whatever its own type, so neighbouring values cannot run
    // together in the key.
    auto put = [&key](std::int64_t value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    auto text = [&key, &put](std::string_view bytes) {
        // The length goes first so that two texts in a row stay apart: "ab" then "c" and "a" then
        // "bc" would otherwise give the same bytes.
        put(std::int64_t(bytes.size()));
        key += bytes;
    };
    // These two numbers are written even for a list without levels, so a real key is never empty
    // and an empty string can mean "do not keep this sample".
    put(list.OneLevelPreview);
    put(list.Levels.Count());
    for (int i = 0; i < list.Levels.Count(); ++i) {
        const TRVListLevel& level = list.Levels[i];
        // The empty key makes DrawSample skip both the look-up and the storing, so such a list is
        // drawn afresh each time.
        if (level.ImageList)
            return {};
        put(level.ListType);
        put(level.ImageIndex);
        text(level.FormatString);
        // A UTF-16 unit is two bytes, hence the doubled size; the length that text() writes is
        // then in bytes too.
        text(std::string_view(reinterpret_cast<const char*>(level.FormatStringW.data()), level.FormatStringW.size() * 2));
        put(level.LeftIndent);
        put(level.FirstIndent);
        put(level.MarkerIndent);
        put(level.MarkerAlignment);
        put(level.Options);
        put(level.StartFrom);
        if (const qv::TFont* font = level.FontOrNull()) {
            const auto& [name, height, width, color, style, charset, escapement, orientation, pitch, pixelsPerInch] =
                *font;
            text(name);
            for (std::int64_t value :
                {height, width, color, int(style), charset, escapement, orientation, int(pitch), pixelsPerInch})
                put(value);
        } else {
            // Stands for "no font". A font's part begins with the length of its name, which is
            // never negative, so the two cases cannot be confused.
            put(-1);
        }
        if (const TRVGraphic* picture = level.Picture()) {
            const auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(picture);
            if (!bitmap)
                return {};
            // Two bitmaps with the same pixels but another transparent colour look different on
            // the sample, so these settings are part of the key beside the saved bytes.
            put(bitmap->Picture.Transparent);
            put(bitmap->Picture.TransparentColor);
            put(bitmap->Picture.PixelFormat());
            text(bitmap->SaveToBytes());
        } else {
            put(-1);
        }
    }
    return key;
}

// The marker fonts: 12 points for bullets and 10 points for numbers at 96 pixels per inch.
constexpr int kBulletFontHeight = -16;
// A point is 1/72 inch: 12 * 96 / 72 gives 16 pixels, and 10 * 96 / 72 gives 13.3, cut to 13. The
// minus sign follows the Windows font convention, where a negative height measures the characters
// and not the line cell.
constexpr int kNumberFontHeight = -13;

// A bullet character of a face; the symbol faces use the symbol set, the others ANSI.
struct Bullet {
    // Points to a string literal in the preset tables, so nothing has to free it.
    const char* face;
    char character;
};

// The codes of these bullets lie above 127. The casts keep the byte as it is where char is signed,
// and which glyph it gives depends on the face used with it.
constexpr char kMiddleDot = char(0xB7);
constexpr char kWingdingsSquare = char(0xA7);
constexpr char kWingdingsArrow = char(0xD8);
constexpr char kSymbolDiamond = char(0xA8);
constexpr char kWingdingsCheck = char(0xFC);

// Appends the list, so the numbers must be passed in rising order from 1 for style "n" to sit at
// index n - 1. SlotOfName turns the same name back into that index when a document list is matched
// to a slot.
TRVListInfo& AddPreset(TRVListInfos& listStyles, int number, bool oneLevelPreview)
{
    TRVListInfo& list = listStyles.Add();
    list.SetStyleName(std::to_string(number));
    list.OneLevelPreview = oneLevelPreview;
    return list;
}

// The three indents are independent values from the left margin or, for firstIndent, from
// leftIndent. With 72, 0 and 48 the marker stands at 48 and all text lines start at 72.
TRVListLevel& AddLevel(TRVListInfo& list, int leftIndent, int firstIndent, int markerIndent)
{
    TRVListLevel& level = list.Levels.Add();
    level.LeftIndent = leftIndent;
    level.FirstIndent = firstIndent;
    level.MarkerIndent = markerIndent;
    return level;
}

// Taking the table by reference to an array of nine ties it to the nine levels of a list: an array
// of another size does not compile.
void AddCharacterBullets(TRVListInfos& listStyles, int number, const Bullet (&bullets)[9])
{
    TRVListInfo& list = AddPreset(listStyles, number, true);
    for (int i = 0; i < 9; ++i) {
        // Each level moves 48 to the right and its text starts 24 after the marker. Level index 2
        // has its marker at 96 and its text at 120.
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
        // The row's last pixel: row 5 reaches x = 9, rows 4 and 6 reach 7, and rows 1 and 9 only
        // 1. Row 0, row 10 and column 10 are never painted, so the arrowhead keeps a white margin.
        const int tip = 9 - 2 * std::abs(y - 5);
        for (int x = 1; x <= tip; ++x) {
            // The slanted side moves two pixels from row to row, so its outline is two pixels wide
            // to stay unbroken. In row 3, where tip is 5, pixels 1, 4 and 5 are black and 2 and 3
            // get the fill.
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
            // The centre of 16 pixels lies at 7.5, so the coordinates are doubled to stay whole.
            // Both terms are odd and their sum is even: 12 is the dark rim, 10 or less the inside.
            // Pixel (2, 7) gives 11 + 1 = 12 and is rim; (1, 7) gives 14 and stays magenta.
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
            // The grey lines fall on rows 4, 7, 10 and 13 and run from x = 5 to 10, which leaves
            // one white column between them and the outline on each side.
            const bool line = y % 3 == 1 && y > 1 && y < 14 && x > 4 && x < 11;
            bitmap.SetPixel(x, y, edge ? qv::clBlack : line ? qv::clGray : qv::clWhite);
        }
    }
    return bitmap;
}

// The picture comes by value, so the temporary bitmaps of Arrowhead, Gem and TextPage are moved
// into the graphic instead of being copied.
void SetPictureBullet(TRVListLevel& level, qv::Bitmap picture)
{
    level.ListType = rvlstPicture;
    level.Font().Height = kBulletFontHeight;
    const TRVBitmapGraphic graphic(std::move(picture));
    level.SetPicture(&graphic);
}

// The counter of level `index` in a format: "%<index>:s".
std::string Counter(int index) { return "%" + std::to_string(index) + ":s"; }

// The format parameter is a plain function pointer, so the lambdas passed here must capture
// nothing. It is called with the level index, 0 to 8, and returns the stored format of that level.
void AddNumbered(TRVListInfos& listStyles, int number, bool oneLevelPreview, bool hangingText,
    const TRVListType (&types)[9], std::string (*format)(int level))
{
    TRVListInfo& list = AddPreset(listStyles, number, oneLevelPreview);
    for (int i = 0; i < 9; ++i) {
        // Both forms put the marker at 48 * i and the first line's text 24 after it; they differ
        // in the lines below. On level index 1 the hanging form returns them to 48, under the
        // marker, and the other keeps them at 72, under the text.
        TRVListLevel& level = hangingText ? AddLevel(list, 48 * i, 24, 48 * i) : AddLevel(list, 24 + 48 * i, 0, 48 * i);
        level.ListType = types[i];
        level.FormatString = format(i);
        level.Font().Height = kNumberFontHeight;
    }
}

}

// Empties the sheet and adds seven lists in slot order: five of characters and two of pictures. It
// serves both the factory sheet of a dialog and the presets shared by the run, so a change here
// reaches new galleries and the Reset button alike.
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
    // The fixed indexes hold because the sheet was emptied above and the presets were added in
    // order: 4 is the list named "5", and 1 is its second level.
    listStyles[4].Levels[1].Options |= rvloLegalStyleNumbering;

    // The picture lists have fewer than nine levels, three here and eight below, so code that
    // walks a preset must ask for its level count. Both preview one level, so the sample repeats
    // the first picture only.
    TRVListInfo& arrows = AddPreset(listStyles, 6, true);
    const qv::TColor arrowColors[3] = {qv::clGreen, qv::RGB(255, 128, 0), qv::clBlue};
    for (int i = 0; i < 3; ++i)
        SetPictureBullet(AddLevel(arrows, 24 + 48 * i, 0, 48 * i), Arrowhead(arrowColors[i]));

    TRVListInfo& gems = AddPreset(listStyles, 7, true);
    for (int i = 0; i < 8; ++i) {
        // Whole division pairs the levels after the first: indexes 0 to 7 get the indents 0, 48,
        // 48, 96, 96, 144, 144 and 192. Gems take the even indexes and text pages the odd ones.
        const int indent = 48 * ((i + 1) / 2);
        SetPictureBullet(AddLevel(gems, 24 + indent, 0, indent), i % 2 == 0 ? Gem() : TextPage());
    }
}

void FillGalleryNumberPresets(TRVListInfos& listStyles)
{
    listStyles.Clear();
    // Short aliases that let a table of types be read level by level. As i is a list type in this
    // function, the lambda's loop below counts with k.
    constexpr TRVListType D = rvlstDecimal;
    constexpr TRVListType a = rvlstLowerAlpha;
    constexpr TRVListType A = rvlstUpperAlpha;
    constexpr TRVListType i = rvlstLowerRoman;
    constexpr TRVListType I = rvlstUpperRoman;
    const TRVListType decimal[9] = {D, D, D, D, D, D, D, D, D};

    // Outline numbering repeats the counters of all levels above: level index 2 gets
    // "%0:s.%1:s.%2:s.", printed for example as "1.1.1.". Its preview shows successive levels, so
    // the growth is visible on the sample.
    AddNumbered(listStyles, 1, false, false, decimal, [](int level) {
        std::string format;
        for (int k = 0; k <= level; ++k)
            format += Counter(k) + ".";
        return format;
    });
    const auto ownWithStop = [](int level) { return Counter(level) + "."; };
    AddNumbered(listStyles, 2, true, false, decimal, ownWithStop);
    AddNumbered(listStyles, 3, true, true, decimal, ownWithStop);
    // Levels 1 to 3 print like "1)", levels 4 to 6 like "(1)" and levels 7 to 9 like "1.", each
    // with its own counter only.
    AddNumbered(listStyles, 4, false, false, {D, a, i, D, a, i, D, a, i}, [](int level) {
        return level < 3 ? Counter(level) + ")" : level < 6 ? "(" + Counter(level) + ")" : Counter(level) + ".";
    });
    // Levels 1 to 3 end with a stop, level 4 with a parenthesis, and the deeper ones stand in a
    // pair of them: "I.", "A.", "1.", "a)", "(1)".
    AddNumbered(listStyles, 5, false, true, {I, A, D, a, D, a, i, a, i}, [](int level) {
        return level < 3 ? Counter(level) + "." : level == 3 ? Counter(level) + ")" : "(" + Counter(level) + ")";
    });
    const auto ownWithParenthesis = [](int level) { return Counter(level) + ")"; };
    AddNumbered(listStyles, 6, true, false, {a, a, a, a, a, a, a, a, a}, ownWithParenthesis);
    listStyles[5].Levels[1].Options |= rvloLegalStyleNumbering;
    AddNumbered(listStyles, 7, true, false, decimal, ownWithParenthesis);
}

// ---- The gallery ---------------------------------------------------------------------------------

namespace {

// One holder for each page, found by using the page value as the index, so the pages must stay 0
// and 1. The reference lets callers fill the holder or reset it.
std::unique_ptr<TRVStyle>& PresetsHolder(TfrmRVListGallery::Page page)
{
    static std::unique_ptr<TRVStyle> presets[2];
    return presets[page];
}

// A style sheet of list styles only.
std::unique_ptr<TRVStyle> MakeListSheet()
{
    auto sheet = std::make_unique<TRVStyle>();
    // With no styles left, the first one added afterwards gets number 0, the text and paragraph
    // style number that DrawSample uses.
    sheet->TextStyles().Clear();
    sheet->ParaStyles().Clear();
    sheet->ListStyles().Clear();
    return sheet;
}

// The style sheet of the samples: small bold grey text on the button face, lines close
// together, no wrapping.
std::unique_ptr<TRVStyle> MakeSampleSheet()
{
    auto sheet = MakeListSheet();
    TFontInfo& text = sheet->TextStyles().Add();
    text.FontName = "Arial";
    text.Size = 6;
    text.Style = qv::fsBold;
    text.CharSpacing = -1;
    TParaInfo& para = sheet->ParaStyles().Add();
    para.LineSpacing = 2;
    para.LineSpacingType = rvlsSpaceBetween;
    para.Options = rvpaoNoWrap;
    return sheet;
}

// Changes the first style only and leaves a sheet without text styles as it is.
void ColourFirstTextStyle(TRVStyle& sheet)
{
    if (sheet.TextStyles().Count() == 0)
        return;
    sheet.TextStyles()[0].Color = qv::clBtnShadow;
    sheet.TextStyles()[0].BackColor = qv::clBtnFace;
}

// A list style name "1" to "7" gives its slot (0 to 6); -1 for any other name.
int SlotOfName(const std::string& name)
{
    // all_of is true for an empty name, hence the separate test for it. Nine digits are at most
    // 999999999, which fits an int, so stoi cannot throw on a longer number. "3" gives slot 2; "0"
    // and "list" give -1.
    const bool digits = std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (name.empty() || name.size() > 9 || !digits)
        return -1;
    const int number = std::stoi(name);
    return number >= 1 && number <= TfrmRVListGallery::SlotCount ? number - 1 : -1;
}

// Makes one button more than there are slots. Button 0 is "None" and button n stands for slot n -
// 1, with picture n of the list; the clicks, the redrawing and GetChoice all rely on this shift by
// one. The group refers to the picture list, which must outlive it or be detached first.
TRVOfficeRadioGroup* MakeGroup(QWidget* parent, const char* name, const TCustomImageList& images)
{
    auto* group = new TRVOfficeRadioGroup(parent);
    group->setObjectName(name);
    group->SetColumns(4);
    group->SetTextAreaHeight(10);
    group->SetImages(&images);
    for (int i = 0; i <= TfrmRVListGallery::SlotCount; ++i) {
        TOfficeGroupItem& item = group->Items().Add();
        item.SetCaption(u" ");
        item.SetImageIndex(i);
    }
    return group;
}

}

// Builds the presets on the first call and returns the same sheet until FreeGalleryPresets.
// Editing or resetting a preset in the dialog writes into this sheet, which is how the change
// appears in the next gallery.
TRVStyle& GalleryBulletPresets()
{
    std::unique_ptr<TRVStyle>& presets = PresetsHolder(TfrmRVListGallery::pgBullets);
    if (!presets) {
        presets = MakeListSheet();
        FillGalleryBulletPresets(presets->ListStyles());
    }
    return *presets;
}

TRVStyle& GalleryNumberPresets()
{
    std::unique_ptr<TRVStyle>& presets = PresetsHolder(TfrmRVListGallery::pgNumbers);
    if (!presets) {
        presets = MakeListSheet();
        FillGalleryNumberPresets(presets->ListStyles());
    }
    return *presets;
}

// References got from the two functions above end here. The next call builds the factory presets
// again, so edits made during the run are lost.
void FreeGalleryPresets()
{
    PresetsHolder(TfrmRVListGallery::pgBullets).reset();
    PresetsHolder(TfrmRVListGallery::pgNumbers).reset();
}

// Three sets of lists work together. rvsTemplate1 and rvsTemplate2 hold the factory presets that
// Reset goes back to. RVStyle1 and RVStyle2 hold what the slots show, where document lists may
// replace presets. The sheets shared by the run hold presets with the user's edits. The
// constructor fills the sheets first and draws the samples from them afterwards; Init then puts in
// the document's lists.
TfrmRVListGallery::TfrmRVListGallery(QWidget* parent)
    : TfrmRVBase(parent)
    , il(std::make_unique<TCustomImageList>(SampleWidth, SampleHeight))
    , il2(std::make_unique<TCustomImageList>(SampleWidth, SampleHeight))
    , il3(std::make_unique<TCustomImageList>(SampleWidth, SampleHeight))
    , helper(std::make_unique<TRVReportHelper>())
    , RVStyle1(MakeSampleSheet())
    , RVStyle2(MakeSampleSheet())
    , rvsTemplate1(std::make_unique<TRVStyle>())
    , rvsTemplate2(std::make_unique<TRVStyle>())
    , rvstmp(MakeListSheet())
    , m_formatBitmap(std::make_unique<qv::Bitmap>(SampleWidth, SampleHeight))
{
    setObjectName("frmRVListGallery");
    HelpContext = 91100;

    pc = Named(new QTabWidget(this), "pc");
    ts1 = Named(new QWidget, "ts1");
    ts2 = Named(new QWidget, "ts2");
    rg1 = MakeGroup(ts1, "rg1", *il);
    rg2 = MakeGroup(ts2, "rg2", *il2);
    btnEdit1 = Named(new QPushButton(ts1), "btnEdit1");
    btnEdit2 = Named(new QPushButton(ts2), "btnEdit2");
    btnEdit1->setEnabled(false);
    btnEdit2->setEnabled(false);
    cmbNumbering = Named(new QComboBox(ts2), "cmbNumbering");
    seStartFrom = Named(new TRVSpinEdit(ts2), "seStartFrom");
    seStartFrom->SetMinValue(0);
    seStartFrom->SetMaxValue(1000);
    seStartFrom->SetIncrement(1);
    seStartFrom->SetValue(1);
    seStartFrom->setEnabled(false);

    auto* bulletBox = new QVBoxLayout(ts1);
    bulletBox->addWidget(rg1, 1);
    auto* bulletRow = new QHBoxLayout;
    bulletRow->addStretch(1);
    bulletRow->addWidget(btnEdit1);
    bulletBox->addLayout(bulletRow);
    auto* numberBox = new QVBoxLayout(ts2);
    numberBox->addWidget(rg2, 1);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(cmbNumbering, 1);
    numberRow->addWidget(seStartFrom);
    numberRow->addStretch(1);
    numberRow->addWidget(btnEdit2);
    numberBox->addLayout(numberRow);
    // The tabs must be added in the order of the page values, since ActivePage and setTabText use
    // these values as tab indexes.
    pc->addTab(ts1, QString());
    pc->addTab(ts2, QString());

    btnReset = Named(new QPushButton(this), "btnReset");
    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    buttons->insertWidget(0, btnReset);
    auto* box = new QVBoxLayout(this);
    box->addWidget(pc, 1);
    box->addLayout(buttons);
    resize(483, 416);

    FormCreate();
    // List number 0 and start value 0 are both valid, so -1 marks a slot without a document list
    // and, in m_startValues below, one without a start value.
    for (auto& links : m_links)
        links.fill(-1);
    m_startValues.fill(-1);

    SetBulletCharacters();
    FillGalleryNumberPresets(rvsTemplate2->ListStyles());
    for (TRVStyle* sheet : {RVStyle1.get(), RVStyle2.get(), rvsTemplate1.get(), rvsTemplate2.get()})
        ColourFirstTextStyle(*sheet);
    // Copied from the presets of the run and not from the factory sheets, so that edits made in an
    // earlier gallery show up. Being copies, they can take document lists without changing the
    // presets.
    RVStyle1->ListStyles().Assign(GalleryBulletPresets().ListStyles());
    RVStyle2->ListStyles().Assign(GalleryNumberPresets().ListStyles());
    // Must follow the colouring above: the samples are formatted with rvstmp, so it needs the text
    // style with its final colours.
    rvstmp->TextStyles().Assign(RVStyle1->TextStyles());
    rvstmp->ParaStyles().Assign(RVStyle1->ParaStyles());
    TReportZozaRiza& report = helper->GetZozaRiza();
    report.SetStyle(RVStyle1.get());
    report.LeftMargin = report.TopMargin = report.RightMargin = report.BottomMargin = 0;

    // The "None" picture: its name in the middle of a blank page.
    qv::Bitmap none(SampleWidth, SampleHeight);
    none.Fill(qv::ColorToRGB(qv::clWindow));
    qv::Canvas& canvas = none.GetCanvas();
    canvas.Font().Name = "Arial";
    canvas.Font().SetSize(12);
    canvas.Font().Color = qv::clWindowText;
    canvas.Brush().Style = qv::bsClear;
    const std::u16string noneText = MessageTextToUnicode(MessageTextPtr(453));
    const qv::TSize extent = canvas.TextExtentW(noneText);
    canvas.TextOutW((SampleWidth - extent.cx) / 2, (SampleHeight - extent.cy) / 2, noneText);
    // The blank page goes first in each list, so it has index 0 and the sample of slot n gets
    // index n + 1 in the loop below.
    for (TCustomImageList* list : {il.get(), il2.get(), il3.get()})
        list->Images.push_back(none);
    for (Page page : {pgBullets, pgNumbers}) {
        TRVStyle& sheet = PageStyle(page);
        for (int slot = 0; slot < sheet.ListStyles().Count(); ++slot) {
            qv::Bitmap sample(SampleWidth, SampleHeight);
            DrawSample(sample, slot, sheet);
            PageImages(page).Images.push_back(std::move(sample));
        }
    }

    rg1->OnClick = [this] { RunGuarded([this] { rg1Click(); }); };
    rg2->OnClick = [this] { RunGuarded([this] { rg2Click(); }); };
    // Both groups share one double-click handler, which only accepts the dialog; the click
    // handlers differ by page.
    rg1->OnDblClickItem = [this] { RunGuarded([this] { rg2DblClickItem(); }); };
    rg2->OnDblClickItem = [this] { RunGuarded([this] { rg2DblClickItem(); }); };
    // Qt sends activated only for a choice made by the user, so refilling the box in rg2Click does
    // not run this handler.
    connect(cmbNumbering, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbNumberingClick(); }); });
    connect(btnEdit1, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEdit1Click(); }); });
    connect(btnEdit2, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEdit2Click(); }); });
    connect(btnReset, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnResetClick(); }); });
    // Reset follows the page shown.
    connect(pc, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { UpdateResetButton(ActivePage()); }); });
}

TfrmRVListGallery::~TfrmRVListGallery()
{
    // The groups show the picture lists and the report's document refers to the scratch sheet:
    // both go before what they use.
    rg1->SetImages(nullptr);
    rg2->SetImages(nullptr);
    helper.reset();
}

void TfrmRVListGallery::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(446));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    pc->setTabText(pgBullets, RVTextPadded(447));
    pc->setTabText(pgNumbers, RVTextPadded(448));
    rg1->setTitle(RVTextPadded(449));
    rg2->setTitle(RVTextPadded(450));
    btnEdit1->setText(RVText(451));
    btnEdit2->setText(RVText(451));
    btnReset->setText(RVText(452));
    // The box holds one or three entries depending on the slot, so each text is found by the code
    // stored with the entry and not by its position.
    for (int i = 0; i < cmbNumbering->count(); ++i)
        cmbNumbering->setItemText(i, RVText(std::uint16_t(453 + cmbNumbering->itemData(i).toInt())));
}

void TfrmRVListGallery::SetBulletCharacters()
{
    FillGalleryBulletPresets(rvsTemplate1->ListStyles());
}

TfrmRVListGallery::Page TfrmRVListGallery::ActivePage() const
{
    // Any index but that of the numbers page counts as bullets, including -1, which Qt gives while
    // there are no tabs.
    return pc->currentIndex() == pgNumbers ? pgNumbers : pgBullets;
}

// ---- Samples -------------------------------------------------------------------------------------

void TfrmRVListGallery::DrawSample(qv::Bitmap& bitmap, int listNo, const TRVStyle& rvStyle)
{
    bitmap.SetSize(SampleWidth, SampleHeight);
    bitmap.Fill(qv::ColorToRGB(qv::clWindow));
    // A list that does not exist or has no levels leaves the blank page. The test for levels also
    // guards the remainder below, which would divide by zero.
    if (listNo < 0 || listNo >= rvStyle.ListStyles().Count() || rvStyle.ListStyles()[listNo].Levels.Count() == 0)
        return;
    TReportZozaRiza& report = helper->GetZozaRiza();
    // The document is emptied before the list styles, as the markers of the previous sample still
    // refer to them.
    report.Clear();
    rvstmp->ListStyles().Clear();
    TRVListInfo& list = rvstmp->ListStyles().Add();
    // Works on a copy in the scratch sheet, so the halving below never reaches the list the user
    // picks.
    list.Assign(rvStyle.ListStyles()[listNo]);
    // The sample page is half the size of a real one.
    for (int i = 0; i < list.Levels.Count(); ++i) {
        TRVListLevel& level = list.Levels[i];
        // Dividing by 2.0 keeps the half of an odd indent for RVRound to settle. A preset's 72
        // becomes 36, and a marker at 48 goes to 24.
        level.LeftIndent = RVRound(level.LeftIndent / 2.0);
        level.FirstIndent = RVRound(level.FirstIndent / 2.0);
        level.MarkerIndent = RVRound(level.MarkerIndent / 2.0);
    }
    // Taken after the halving, from what is really drawn. The style name is not part of it, so a
    // document list that looks like a preset finds that preset's sample.
    std::string key = SampleKey(list);
    if (!key.empty()) {
        if (auto drawn = DrawnSamples().find(key); drawn != DrawnSamples().end()) {
            // The pixels only: the bitmap keeps its own format and transparency.
            const qv::TPixelFormat format = bitmap.PixelFormat();
            const bool transparent = bitmap.Transparent;
            const qv::TColor transparentColor = bitmap.TransparentColor;
            bitmap = drawn->second;
            bitmap.SetPixelFormat(format);
            bitmap.Transparent = transparent;
            bitmap.TransparentColor = transparentColor;
            return;
        }
    }
    report.SetStyle(rvstmp.get());
    TCustomRVData& doc = report.RVData();
    // Rows of hyphens stand for lines of text. They are wider than the picture and, with wrapping
    // off in the sample's paragraph style, simply run out of it.
    const std::string hyphens(104, '-');
    int level = 0;
    for (int paragraph = 0; paragraph < 3; ++paragraph) {
        // The marker uses list 0, the only one in the scratch sheet, and has no start value of its
        // own.
        auto marker = std::make_unique<TRVMarkerItemInfo>(&doc, 0, level, 1, false);
        marker->ParaNo = 0;
        doc.AddItem("", std::move(marker));
        doc.AddMarkerInList(doc.GetItemCount() - 1);
        // Paragraph number -1 continues the marker's line. With new paragraphs switched off, the
        // next text starts a second line of the same paragraph, so the sample shows the left
        // indent too. The switch goes back on for the next marker.
        doc.AddTextA(hyphens, 0, -1);
        doc.SetAllowNewParagraphs(false);
        doc.AddTextA(hyphens, 0, 0);
        doc.SetAllowNewParagraphs(true);
        if (!list.OneLevelPreview)
            level = (level + 1) % list.Levels.Count();
    }
    helper->Init(m_formatBitmap->GetCanvas(), SampleWidth);
    helper->FormatNextPage(1000);
    // A page taller than the picture is shrunk into it (only notes could make it so).
    const int height = std::max(helper->LastPageEnd, SampleHeight);
    // Width and height grow by the same ratio, so the page keeps its proportions. Were it twice as
    // tall as the picture, both would double and the preview would draw it at half size; at normal
    // height MulDiv leaves the width as it was.
    report.PageClientWidth = qv::MulDiv(report.PageClientWidth, height, SampleHeight);
    report.PageClientHeight = height;
    helper->DrawPreview(1, bitmap.GetCanvas(), qv::TRect{0, 0, SampleWidth, SampleHeight});
    if (!key.empty()) {
        if (DrawnSamples().size() >= kMaxDrawnSamples)
            DrawnSamples().clear();
        DrawnSamples().insert_or_assign(std::move(key), bitmap);
    }
}

// Pictures already placed in an open gallery stay; the next DrawSample call draws anew.
void TfrmRVListGallery::ForgetDrawnSamples() { DrawnSamples().clear(); }

void TfrmRVListGallery::RedrawSlot(Page page, int slot)
{
    TCustomImageList& images = PageImages(page);
    // Slot n has picture n + 1. A slot whose picture does not exist yet is skipped. Otherwise the
    // picture is replaced in place, and the buttons need only a repaint.
    if (slot + 1 >= images.Count())
        return;
    DrawSample(images.Images[slot + 1], slot, PageStyle(page));
    for (TOfficeGroupButton* button : Group(page)->Buttons())
        button->update();
}

// ---- Reading the document ------------------------------------------------------------------------

void TfrmRVListGallery::Init(TCustomZozaRizaEdit& root)
{
    // Without a list at the selection the gallery opens on the bullets page with "None" chosen, as
    // slot -1 is button 0.
    m_shownPage = pgBullets;
    m_shownSlot = -1;
    // With the caret in a table cell, the innermost editor is the one whose paragraphs count.
    TCustomZozaRizaEdit& editor = *root.GetInnermostEditor();
    m_documentStyle = editor.GetStyle();
    TCustomRVFormattedData& data = editor.RVData();
    const int count = data.GetItemCount();
    int first = -1, firstOffs = 0, last = -1, lastOffs = 0;
    // The last argument asks for the bounds in document order, whichever way the user selected.
    // With no selection they stay negative and the item at the caret is used for both.
    data.GetSelectionBounds(first, firstOffs, last, lastOffs, true);
    if (first < 0 || last < 0)
        first = last = editor.GetCurItemNo();
    if (m_documentStyle && first >= 0 && last >= first && last < count) {
        int listNo = -1, level = 0, startFrom = 1;
        bool useStartFrom = false;
        // The list of the selection's last paragraph is the one shown.
        if (data.GetListMarker(last, listNo, level, startFrom, useStartFrom) >= 0)
            RegisterDocumentList(last, first, listNo, startFrom, useStartFrom, true);
        // Then the lists from the paragraph before the selection to the one after it.
        const int selectionStart = data.GetFirstParaItem(first);
        // Goes back to the first item of the paragraph before, or to 0 at the start of the
        // document. selectionStart keeps the old position, because start values count only from
        // there on.
        first = selectionStart > 0 ? data.GetFirstParaItem(selectionStart - 1) : 0;
        while (last < count - 1 && !data.IsParaStart(last))
            ++last;
        // Looking only at items that start a paragraph tests each paragraph once. The same list
        // may turn up many times; RegisterDocumentList ignores it after the first.
        for (int itemNo = first; itemNo <= last; ++itemNo)
            if (data.IsParaStart(itemNo) && data.GetListMarker(itemNo, listNo, level, startFrom, useStartFrom) >= 0)
                RegisterDocumentList(itemNo, selectionStart, listNo, startFrom, useStartFrom, false);
    }
    pc->setCurrentIndex(m_shownPage);
    Group(m_shownPage)->SetItemIndex(m_shownSlot + 1);
    // Both handlers run, whichever page is shown, so that the buttons and the numbering box of
    // each page match its selected item.
    rg1Click();
    rg2Click();
}

void TfrmRVListGallery::RegisterDocumentList(int itemNo, int firstCountedItemNo, int listNo, int startFrom,
    bool useStartFrom, bool setShown)
{
    if (listNo < 0 || !m_documentStyle || listNo >= m_documentStyle->ListStyles().Count())
        return;
    // A start value is kept only from a paragraph inside the selection or after it. For the
    // paragraph before it, as for one without its own start, the slot gets -1, which makes
    // "continue" the preselected choice.
    const int start = useStartFrom && itemNo >= firstCountedItemNo ? startFrom : -1;
    const TRVListInfo& list = m_documentStyle->ListStyles()[listNo];
    const Page page = list.HasNumbering() ? pgNumbers : pgBullets;
    std::array<int, SlotCount>& links = m_links[page];
    // A document list takes one slot at most, so its first registration decides the slot and the
    // start value.
    if (std::find(links.begin(), links.end(), listNo) != links.end())
        return;
    int slot = SlotOfName(list.StyleName());
    if (slot < 0)
        slot = SlotCount - 1;
    // A taken slot sends the list to the highest free one. Two lists with names that are not
    // numbers get slots 6 and 5. When all seven are linked, the list is left out of the gallery.
    // Init registers the list at the selection first, so that one always finds a place.
    if (links[slot] >= 0) {
        slot = -1;
        for (int free = SlotCount - 1; free >= 0 && slot < 0; --free)
            if (links[free] < 0)
                slot = free;
        if (slot < 0)
            return;
    }
    PutDocumentList(page, slot, listNo, start);
    if (setShown) {
        m_shownPage = page;
        m_shownSlot = slot;
    }
}

void TfrmRVListGallery::PutDocumentList(Page page, int slot, int listNo, int startFrom)
{
    TRVListInfos& listStyles = PageStyle(page).ListStyles();
    if (slot < 0 || slot >= listStyles.Count() || !m_documentStyle || listNo < 0
        || listNo >= m_documentStyle->ListStyles().Count())
        return;
    // From here on the slot stands for the document's own list, and GetChoice reports its number.
    // Only the shown sheet changes; the presets of the run keep theirs, so the next gallery has
    // the preset back.
    m_links[page][slot] = listNo;
    if (page == pgNumbers)
        m_startValues[slot] = startFrom;
    // Comes before the redraw, which reads the list from this sheet.
    listStyles[slot].Assign(m_documentStyle->ListStyles()[listNo]);
    RedrawSlot(page, slot);
}

// ---- Clicks --------------------------------------------------------------------------------------

void TfrmRVListGallery::UpdateResetButton(Page page)
{
    const int slot = Group(page)->ItemIndex() - 1;
    const TRVListInfos& factory = (page == pgBullets ? *rvsTemplate1 : *rvsTemplate2).ListStyles();
    const TRVListInfos& shown = PageStyle(page).ListStyles();
    // Reset is offered when the shown list differs from the factory one, whether the user edited
    // the preset or a document list took its slot. With "None" the slot is -1 and the button is
    // off.
    btnReset->setEnabled(slot >= 0 && slot < factory.Count() && slot < shown.Count()
        && !shown[slot].IsEqualTo(factory[slot], false, true));
}

void TfrmRVListGallery::AddNumberingItem(NumberingCode code)
{
    // The code travels as the entry's data because positions vary: the new-list entry is at index
    // 0 for a plain preset and at 2 for a linked list.
    cmbNumbering->addItem(RVText(std::uint16_t(453 + code)), int(code));
}

int TfrmRVListGallery::NumberingCodeSelected() const
{
    const int index = cmbNumbering->currentIndex();
    return index < 0 ? 0 : cmbNumbering->itemData(index).toInt();
}

void TfrmRVListGallery::rg1Click()
{
    btnEdit1->setEnabled(rg1->ItemIndex() > 0);
    // The Reset button is shared by both pages, so a handler touches it only when its own page is
    // in front.
    if (ActivePage() == pgBullets)
        UpdateResetButton(pgBullets);
}

// Rebuilds the numbering choices for the selected slot. A plain preset can only begin a new list,
// from 1. A linked list can also continue or restart: "continue" is preselected when no start
// value was recorded, else "restart" with that value.
void TfrmRVListGallery::rg2Click()
{
    if (ActivePage() == pgNumbers)
        UpdateResetButton(pgNumbers);
    // Cleared before the test for "None", so that no code of the previous slot stays selected for
    // GetChoice.
    cmbNumbering->clear();
    const int slot = rg2->ItemIndex() - 1;
    if (slot < 0) {
        cmbNumbering->setEnabled(false);
        seStartFrom->SetIndeterminate(true);
        seStartFrom->setEnabled(false);
        btnEdit2->setEnabled(false);
        return;
    }
    const bool linked = m_links[pgNumbers][slot] >= 0;
    if (linked) {
        AddNumberingItem(ncContinue);
        AddNumberingItem(ncReset);
    }
    AddNumberingItem(ncNewList);
    cmbNumbering->setEnabled(true);
    if (!linked) {
        cmbNumbering->setCurrentIndex(0);
        seStartFrom->SetValue(1);
        seStartFrom->setEnabled(true);
    } else if (m_startValues[slot] < 0) {
        cmbNumbering->setCurrentIndex(0);
        seStartFrom->SetIndeterminate(true);
        seStartFrom->setEnabled(false);
    } else {
        // Index 1 is the restart entry, as a linked list gets its continue and restart entries
        // first.
        cmbNumbering->setCurrentIndex(1);
        seStartFrom->SetValue(m_startValues[slot]);
        seStartFrom->setEnabled(true);
    }
    btnEdit2->setEnabled(true);
}

void TfrmRVListGallery::cmbNumberingClick()
{
    const int code = NumberingCodeSelected();
    // Continuing takes its numbers from the document, so the start box is blanked and switched
    // off.
    if (code != ncReset && code != ncNewList) {
        seStartFrom->SetIndeterminate(true);
        seStartFrom->setEnabled(false);
        return;
    }
    const int slot = rg2->ItemIndex() - 1;
    // Restarting offers the start value found in the document, if there is one; a new list always
    // begins with 1 in the box.
    const bool slotStart = code == ncReset && slot >= 0 && m_startValues[slot] >= 0;
    seStartFrom->SetValue(slotStart ? m_startValues[slot] : 1);
    seStartFrom->setEnabled(true);
}

// Passes the button's index, not the slot: 0 is "None", which CustomizePreset refuses.
void TfrmRVListGallery::btnEdit1Click() { CustomizePreset(*RVStyle1, rg1->ItemIndex()); }

void TfrmRVListGallery::btnEdit2Click() { CustomizePreset(*RVStyle2, rg2->ItemIndex()); }

void TfrmRVListGallery::rg2DblClickItem() { done(qv::mrOk); }

void TfrmRVListGallery::btnResetClick()
{
    const Page page = ActivePage();
    const int slot = Group(page)->ItemIndex() - 1;
    const TRVListInfos& factory = (page == pgBullets ? *rvsTemplate1 : *rvsTemplate2).ListStyles();
    TRVListInfos& presets = (page == pgBullets ? GalleryBulletPresets() : GalleryNumberPresets()).ListStyles();
    TRVListInfos& shown = PageStyle(page).ListStyles();
    if (slot < 0 || slot >= factory.Count() || slot >= presets.Count() || slot >= shown.Count())
        return;
    // Both copies go back to the factory list: the shown one for this dialog and the run's one for
    // later galleries.
    shown[slot].Assign(factory[slot]);
    presets[slot].Assign(factory[slot]);
    RedrawSlot(page, slot);
    // The slot no longer stands for a document list. Its old start value may remain, since it is
    // read only while the slot is linked. The click handler below then offers only a new list and
    // updates the Reset button.
    m_links[page][slot] = -1;
    page == pgBullets ? rg1Click() : rg2Click();
}

void TfrmRVListGallery::CustomizePreset(TRVStyle& rvStyle, int item)
{
    if (item <= 0 || item > rvStyle.ListStyles().Count())
        return;
    const int slot = item - 1;
    TfrmRVParaList dialog(this);
    dialog.Init(rvStyle.ListStyles()[slot]);
    // Cancelling leaves the gallery open with the slot, its link and the presets as they were.
    if (dialog.ShowModal() != qv::mrOk)
        return;
    // The edited list lives in the scratch sheet, which the next DrawSample call empties, so it
    // must be copied out before any sample is drawn.
    rvstmp->ListStyles().Clear();
    TRVListInfo& edited = rvstmp->ListStyles().Add();
    dialog.GetListStyle(edited);
    // The result decides the page, not the place where editing began. If button 3 of the bullets
    // is given numbering, it replaces the list of button 3 on the numbers page, and the bullet
    // stays.
    const Page page = edited.HasNumbering() ? pgNumbers : pgBullets;
    TRVListInfos& presets = (page == pgBullets ? GalleryBulletPresets() : GalleryNumberPresets()).ListStyles();
    TRVListInfos& shown = PageStyle(page).ListStyles();
    if (slot >= presets.Count() || slot >= shown.Count())
        return;
    // The edited list is a preset now, no longer the document's list: the link goes before the
    // page's click handler offers the numbering choices.
    m_links[page][slot] = -1;
    presets[slot].Assign(edited);
    shown[slot].Assign(edited);
    // The page and the button are set although the dialog is about to close, because GetChoice
    // reads the result from them. The sample is not redrawn, as accepting closes the gallery at
    // once.
    pc->setCurrentIndex(page);
    Group(page)->SetItemIndex(item);
    page == pgBullets ? rg1Click() : rg2Click();
    done(qv::mrOk);
}

TRVListGalleryChoice TfrmRVListGallery::GetChoice() const
{
    TRVListGalleryChoice choice;
    const Page page = ActivePage();
    const int slot = Group(page)->ItemIndex() - 1;
    const TRVListInfos& shown = PageStyle(page).ListStyles();
    if (slot < 0 || slot >= shown.Count())
        return choice;
    // Points into the dialog's own sheet, so the caller must use or copy the list while the dialog
    // exists. For "None" the function has already returned with nothing filled in.
    choice.ListStyle = &shown[slot];
    // The number of the document's list, or -1 for a preset that is not in the document yet.
    choice.ListNo = m_links[page][slot];
    if (page != pgNumbers)
        return choice;
    // The rounded value is 64 bits wide and is limited to the range of int before the cast.
    const int start = int(std::clamp<std::int64_t>(seStartFrom->GetRoundedValue(), INT_MIN, INT_MAX));
    switch (NumberingCodeSelected()) {
    // Keeps the list number and sets no start, so the numbering simply goes on.
    case ncContinue:
        break;
    // Keeps the same document list but forces its counter to begin at the given value.
    case ncReset:
        choice.UseStartFrom = true;
        choice.StartFrom = start;
        break;
    case ncNewList:
        // The list number is dropped even for a linked slot, so the choice means a separate list
        // that only looks the same. A start of 1 is where numbering begins anyway, so only another
        // value, such as 5, is marked as an explicit start.
        choice.StartFrom = start;
        choice.UseStartFrom = start != 1;
        choice.ListNo = -1;
        break;
    default:
        break;
    }
    return choice;
}
