// Button images, the picture box and picture files of the formatting dialogs.
#include "richtext/ui/RVDialogPictures.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/QtCanvas.h"
#include "platform/Rtl.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cctype>

namespace {

constexpr qv::TColor kInk = qv::clBlack;
const qv::TColor kGrey = qv::RGB(128, 128, 128);
const qv::TColor kLight = qv::RGB(192, 192, 192);

// A white bitmap to draw one image on.
qv::Bitmap Blank(int size)
{
    qv::Bitmap bitmap(size, size);
    bitmap.Fill(qv::clWhite);
    return bitmap;
}

void Line(qv::Canvas& canvas, int x1, int y1, int x2, int y2, qv::TColor color, int width = 1)
{
    canvas.Pen() = qv::TPen{color, qv::psSolid, width, qv::pmCopy};
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

void Fill(qv::Canvas& canvas, const qv::TRect& rect, qv::TColor color)
{
    canvas.Brush() = qv::TBrush{color, qv::bsSolid};
    canvas.FillRect(rect);
}

void Frame(qv::Canvas& canvas, const qv::TRect& rect, qv::TColor color)
{
    canvas.Brush() = qv::TBrush{color, qv::bsSolid};
    canvas.FrameRect(rect);
}

// A negative font height asks for the height of the characters without internal leading. The
// transparent background mode lets the text stand over what is already drawn.
void Text(qv::Canvas& canvas, int x, int y, const char* text, int height, qv::TColor color = kInk)
{
    qv::TFont font;
    font.Name = "Arial";
    font.Height = -height;
    font.Color = color;
    canvas.SetFont(font);
    canvas.SetBkMode(qv::TRANSPARENT);
    canvas.TextOut(x, y, text);
}

// A horizontal arrow from x1 to x2 (the head at x2).
void Arrow(qv::Canvas& canvas, int x1, int x2, int y)
{
    Line(canvas, x1, y, x2, y, kInk);
    // d steps from the tip back towards the tail. For an arrow from 1 to 9 it is -1, so the head's
    // bars stand at x = 8, 7 and 6 and are 3, 5 and 7 pixels high. The + 1 is there because a line
    // leaves out its end point.
    const int d = x2 > x1 ? -1 : 1;
    for (int i = 1; i <= 3; ++i)
        Line(canvas, x2 + d * i, y - i, x2 + d * i, y + i + 1, kInk);
}

// A vertical arrow from y1 to y2 (the head at y2).
void VArrow(qv::Canvas& canvas, int x, int y1, int y2)
{
    Line(canvas, x, y1, x, y2, kInk);
    // As in Arrow, with the axes exchanged: from 22 up to 16, d is 1 and the bars lie at y = 17,
    // 18 and 19.
    const int d = y2 > y1 ? -1 : 1;
    for (int i = 1; i <= 3; ++i)
        Line(canvas, x - i, y2 + d * i, x + i + 1, y2 + d * i, kInk);
}

// Lines of text as grey bars, each from its own left to right edge, 4 pixels apart.
void TextLines(qv::Canvas& canvas, int top, const std::initializer_list<std::pair<int, int>>& lines)
{
    // Each bar is 2 pixels high with a gap of 2. Three bars from 11 start at 11, 15 and 19 and end
    // at 21.
    int y = top;
    for (const auto& [left, right] : lines) {
        Fill(canvas, qv::TRect{left, y, right, y + 2}, kGrey);
        y += 4;
    }
}

// Runs the drawings at once, each on its own white bitmap, and adds the images in the order given.
// An image's index is thus its place in the initializer list, and inserting a drawing shifts all
// later ones.
TCustomImageList MakeList(int size, const std::initializer_list<std::function<void(qv::Canvas&)>>& drawings)
{
    TCustomImageList list(size, size);
    for (const auto& draw : drawings) {
        qv::Bitmap bitmap = Blank(size);
        draw(bitmap.GetCanvas());
        list.Images.push_back(std::move(bitmap));
    }
    return list;
}

// A paragraph border sample: a box with lines of text and a border of `lines` rules, each
// `width` wide, the inner ones at `inner` width.
void BorderSample(qv::Canvas& canvas, int rules, int outerWidth, int innerWidth)
{
    TextLines(canvas, 11, {{9, 23}, {9, 23}, {9, 19}});
    // inset is the distance of the next frame from the image's edge. It grows by 1 for each pixel
    // drawn and by 1 more for the gap between rules. Two rules of widths 1 and 3 put frames at 3,
    // then at 5, 6 and 7, still clear of the text, which starts at 9.
    int inset = 3;
    for (int r = 0; r < rules; ++r) {
        // Only the first, outermost rule takes outerWidth. With no rules the loop is skipped and
        // just the text remains.
        const int width = r == 0 ? outerWidth : innerWidth;
        for (int w = 0; w < width; ++w) {
            Frame(canvas, qv::TRect{inset, inset, 32 - inset, 32 - inset}, kInk);
            ++inset;
        }
        inset += 1;
    }
}

}

// The list is built on the first call and kept until the program ends, so the returned reference
// stays valid; the other image functions work the same way. The inline notes name the images in
// index order, from 0 for expanded to 6 for up.
const TCustomImageList& FontLayoutImages()
{
    static const TCustomImageList list = MakeList(24,
        {
            [](qv::Canvas& c) { // expanded
                Text(c, 2, 2, "a", 12);
                Text(c, 16, 2, "b", 12);
                Arrow(c, 11, 3, 19);
                Arrow(c, 12, 20, 19);
            },
            [](qv::Canvas& c) { // condensed
                Text(c, 6, 2, "ab", 12);
                Arrow(c, 1, 9, 19);
                Arrow(c, 22, 14, 19);
            },
            [](qv::Canvas& c) { // subscript
                Text(c, 3, 3, "x", 15);
                Text(c, 13, 12, "2", 9, qv::clNavy);
            },
            [](qv::Canvas& c) { // superscript
                Text(c, 3, 7, "x", 15);
                Text(c, 13, 1, "2", 9, qv::clNavy);
            },
            [](qv::Canvas& c) { // normal
                Text(c, 6, 4, "x", 15);
                Text(c, 15, 4, "2", 15, qv::clNavy);
            },
            [](qv::Canvas& c) { // down
                // The grey line marks the normal position, and the letters hang below it here and
                // stand above it in the next image.
                Line(c, 1, 10, 23, 10, kGrey);
                Text(c, 3, 9, "ab", 11, qv::clNavy);
                VArrow(c, 19, 2, 8);
            },
            [](qv::Canvas& c) { // up
                Line(c, 1, 14, 23, 14, kGrey);
                Text(c, 3, 1, "ab", 11, qv::clNavy);
                VArrow(c, 19, 22, 16);
            },
        });
    return list;
}

// Images 0 to 3 show alignments, 4 and 5 first-line indents, and 6 to 8 tab stops, told apart by
// the edges of their bars.
const TCustomImageList& ParagraphImages()
{
    static const TCustomImageList list = MakeList(32,
        {
            [](qv::Canvas& c) {
                // Left alignment: all bars start at 4 and end at different places.
                TextLines(c, 6, {{4, 28}, {4, 20}, {4, 26}, {4, 16}, {4, 24}, {4, 18}});
            },
            [](qv::Canvas& c) {
                // Right alignment: all bars end at 28.
                TextLines(c, 6, {{4, 28}, {12, 28}, {6, 28}, {16, 28}, {8, 28}, {14, 28}});
            },
            [](qv::Canvas& c) {
                // Centred: the two edges of each bar add up to 32, the image's width.
                TextLines(c, 6, {{4, 28}, {8, 24}, {6, 26}, {10, 22}, {5, 27}, {9, 23}});
            },
            [](qv::Canvas& c) {
                // Justified: every bar has the full width except the last, as in the last line of
                // a paragraph.
                TextLines(c, 6, {{4, 28}, {4, 28}, {4, 28}, {4, 28}, {4, 28}, {4, 16}});
            },
            [](qv::Canvas& c) {
                // The first line starts further right than the others; in the next image it starts
                // further left. Four bars from 6 end at 20, which leaves room for the black mark
                // at 22.
                TextLines(c, 6, {{12, 28}, {4, 28}, {4, 28}, {4, 22}});
                Fill(c, qv::TRect{4, 22, 10, 24}, kInk);
            },
            [](qv::Canvas& c) {
                TextLines(c, 6, {{4, 28}, {12, 28}, {12, 28}, {12, 22}});
                Fill(c, qv::TRect{4, 22, 10, 24}, kInk);
            },
            [](qv::Canvas& c) { // left tab
                // The corner's upright stands at the tab position and its foot points to where the
                // text goes. The bars below line up with the upright.
                Line(c, 8, 6, 8, 20, kInk, 2);
                Line(c, 8, 19, 16, 19, kInk, 2);
                TextLines(c, 23, {{8, 28}, {8, 22}});
            },
            [](qv::Canvas& c) { // right tab
                Line(c, 24, 6, 24, 20, kInk, 2);
                Line(c, 16, 19, 25, 19, kInk, 2);
                TextLines(c, 23, {{4, 24}, {12, 24}});
            },
            [](qv::Canvas& c) { // centre tab
                Line(c, 16, 6, 16, 20, kInk, 2);
                Line(c, 10, 19, 23, 19, kInk, 2);
                TextLines(c, 23, {{6, 26}, {10, 22}});
            },
        });
    return list;
}

// Small forms of the tab images of ParagraphImages, in the same order: left, right, centre.
const TCustomImageList& TabMarkImages()
{
    static const TCustomImageList list = MakeList(9,
        {
            [](qv::Canvas& c) {
                Line(c, 1, 0, 1, 8, kInk, 2);
                Line(c, 1, 7, 8, 7, kInk, 2);
            },
            [](qv::Canvas& c) {
                Line(c, 7, 0, 7, 8, kInk, 2);
                Line(c, 0, 7, 8, 7, kInk, 2);
            },
            [](qv::Canvas& c) {
                Line(c, 4, 0, 4, 8, kInk, 2);
                Line(c, 0, 7, 9, 7, kInk, 2);
            },
        });
    return list;
}

const TCustomImageList& BorderTypeImages()
{
    static const TCustomImageList list = MakeList(32,
        {
            [](qv::Canvas& c) {
                // No rules, so only the text is drawn. The light frame lies where the first rule
                // of the other samples is, at an inset of 3.
                BorderSample(c, 0, 0, 0);
                Frame(c, qv::TRect{3, 3, 29, 29}, kLight);
            },
            [](qv::Canvas& c) { BorderSample(c, 1, 1, 1); },
            [](qv::Canvas& c) { BorderSample(c, 2, 1, 1); },
            [](qv::Canvas& c) { BorderSample(c, 3, 1, 1); },
            [](qv::Canvas& c) { BorderSample(c, 2, 1, 3); },
            [](qv::Canvas& c) { BorderSample(c, 2, 3, 1); },
        });
    return list;
}

const TCustomImageList& BorderSideImages()
{
    // A box of dotted sides with the side of the button drawn solid.
    auto side = [](int which) {
        // which is captured by value because the drawing runs later, inside MakeList, when the
        // parameter of side no longer exists.
        return [which](qv::Canvas& c) {
            // Steps of 2 give the dots of the box, at 2, 4 and so on up to 12, with sides at 2 and
            // 13. The second loop adds a fainter cross in the middle.
            for (int i = 2; i <= 13; i += 2) {
                c.SetPixel(i, 2, kGrey);
                c.SetPixel(i, 13, kGrey);
                c.SetPixel(2, i, kGrey);
                c.SetPixel(13, i, kGrey);
            }
            for (int i = 4; i <= 11; i += 2) {
                c.SetPixel(i, 7, kLight);
                c.SetPixel(7, i, kLight);
            }
            // Drawn last, so that the solid side covers its dots. The right side is the default
            // case.
            switch (which) {
            case rvbsiTop:
                Line(c, 1, 2, 15, 2, kInk, 2);
                break;
            case rvbsiBottom:
                Line(c, 1, 13, 15, 13, kInk, 2);
                break;
            case rvbsiLeft:
                Line(c, 2, 1, 2, 15, kInk, 2);
                break;
            default:
                Line(c, 13, 1, 13, 15, kInk, 2);
                break;
            }
        };
    };
    static const TCustomImageList list
        = MakeList(16, {side(rvbsiTop), side(rvbsiBottom), side(rvbsiLeft), side(rvbsiRight)});
    return list;
}

const TCustomImageList& TableBorderTypeImages()
{
    // A table of four cells; the edges lit from the top left (raised) or the bottom right.
    auto table = [](qv::TColor topLeft, qv::TColor bottomRight, bool outer) {
        return [=](qv::Canvas& c) {
            // Four cells of 9 by 9 pixels, 2 apart.
            for (const qv::TRect& cell : {qv::TRect{6, 6, 15, 15}, qv::TRect{17, 6, 26, 15}, qv::TRect{6, 17, 15, 26},
                     qv::TRect{17, 17, 26, 26}}) {
                // Cells take the two colours the other way round from the outer border, so inside
                // a raised table they look sunken, and the reverse. Without an outer border all
                // their edges are light.
                Line(c, cell.Left, cell.Bottom - 1, cell.Left, cell.Top, outer ? bottomRight : kLight);
                Line(c, cell.Left, cell.Top, cell.Right, cell.Top, outer ? bottomRight : kLight);
                Line(c, cell.Right - 1, cell.Top + 1, cell.Right - 1, cell.Bottom, outer ? topLeft : kLight);
                Line(c, cell.Left, cell.Bottom - 1, cell.Right - 1, cell.Bottom - 1, outer ? topLeft : kLight);
            }
            if (!outer)
                return;
            Line(c, 3, 28, 3, 3, topLeft, 2);
            Line(c, 3, 3, 29, 3, topLeft, 2);
            Line(c, 28, 3, 28, 29, bottomRight, 2);
            Line(c, 3, 28, 29, 28, bottomRight, 2);
        };
    };
    // In order: no border, sunken, raised, and plain black. Exchanging the two colours is all that
    // separates sunken from raised.
    static const TCustomImageList list = MakeList(32,
        {
            table(kLight, kLight, false),
            table(kGrey, qv::RGB(224, 224, 224), true),
            table(qv::RGB(224, 224, 224), kGrey, true),
            table(kInk, kInk, true),
        });
    return list;
}

const TCustomImageList& PageOrientationImages()
{
    auto sheet = [](qv::Canvas& c, const qv::TRect& r) {
        Fill(c, r, qv::clWhite);
        Frame(c, r, kInk);
        // The text lines keep 4 pixels from the top and 3 from the sides. The upright sheet of 18
        // by 28 gets seven lines, the 28 by 18 one four.
        for (int y = r.Top + 4; y < r.Bottom - 3; y += 3)
            Line(c, r.Left + 3, y, r.Right - 3, y, kGrey);
    };
    static const TCustomImageList list = MakeList(32,
        {
            [=](qv::Canvas& c) { sheet(c, qv::TRect{7, 2, 25, 30}); },
            [=](qv::Canvas& c) { sheet(c, qv::TRect{2, 7, 30, 25}); },
        });
    return list;
}

const TCustomImageList& BackgroundImages()
{
    // A small picture: a sun over a hill.
    auto picture = [](qv::Canvas& c, int x, int y, int w, int h) {
        // Painted from back to front: sky, then the ground over the lower third, then the sun.
        // With a height of 26 the ground starts 17 pixels down.
        Fill(c, qv::TRect{x, y, x + w, y + h}, qv::RGB(160, 200, 240));
        Fill(c, qv::TRect{x, y + h * 2 / 3, x + w, y + h}, qv::RGB(60, 150, 60));
        c.Brush() = qv::TBrush{qv::clYellow, qv::bsSolid};
        c.Pen() = qv::TPen{qv::clYellow, qv::psSolid, 1, qv::pmCopy};
        // The sun measures a quarter of the picture but at least 2 pixels, so it does not vanish
        // in a small tile.
        c.Ellipse(x + w / 5, y + h / 6, x + w / 5 + std::max(2, w / 4), y + h / 6 + std::max(2, w / 4));
    };
    auto window = [](qv::Canvas& c) { Frame(c, qv::TRect{2, 2, 30, 30}, kInk); };
    // In order: no picture, one filling the window, two tiled forms that differ only in the mark
    // at the right edge, and one centred.
    static const TCustomImageList list = MakeList(32,
        {
            [=](qv::Canvas& c) {
                window(c);
                TextLines(c, 8, {{6, 26}, {6, 22}, {6, 26}, {6, 18}});
            },
            [=](qv::Canvas& c) {
                picture(c, 3, 3, 26, 26);
                window(c);
            },
            [=](qv::Canvas& c) {
                // Tiles of 8 pixels at a step of 9 start at 3, 12 and 21, with one pixel between
                // them. The limit of 29 holds them inside the window frame.
                for (int y = 3; y < 29; y += 9)
                    for (int x = 3; x < 29; x += 9)
                        picture(c, x, y, std::min(8, 29 - x), std::min(8, 29 - y));
                window(c);
                Fill(c, qv::TRect{26, 6, 29, 12}, kInk);
            },
            [=](qv::Canvas& c) {
                for (int y = 3; y < 29; y += 9)
                    for (int x = 3; x < 29; x += 9)
                        picture(c, x, y, std::min(8, 29 - x), std::min(8, 29 - y));
                window(c);
                VArrow(c, 27, 8, 24);
            },
            [=](qv::Canvas& c) {
                window(c);
                // 12 pixels from 10 to 22, so the same margin is left on every side of the
                // 32-pixel image.
                picture(c, 10, 10, 12, 12);
            },
        });
    return list;
}

// ---- TRVImageBox -------------------------------------------------------------------------------

TRVImageBox::TRVImageBox(QWidget* parent)
    : QWidget(parent)
{
}

TRVImageBox::~TRVImageBox() = default;

// Stores a clone, so the caller keeps its own picture and may change or free it. A null or empty
// picture clears the box.
void TRVImageBox::SetPicture(const TRVGraphic* picture)
{
    SetPicture(picture && !picture->Empty() ? picture->Clone() : nullptr);
}

// Takes ownership and frees the picture shown before; null clears the box.
void TRVImageBox::SetPicture(std::unique_ptr<TRVGraphic> picture)
{
    m_picture = std::move(picture);
    update();
}

// Gives the place of the picture in box coordinates, or an empty rectangle without a picture.
// Stretch scales up as well as down, Proportional only down, and both keep the proportions. Sizes
// of zero are not scaled, which avoids a division by zero.
qv::TRect TRVImageBox::PictureRect(int boxWidth, int boxHeight) const
{
    if (!m_picture)
        return qv::TRect{};
    int w = m_picture->Width();
    int h = m_picture->Height();
    if ((Stretch || (Proportional && (w > boxWidth || h > boxHeight))) && w > 0 && h > 0) {
        // The largest size of the picture's proportions inside the box.
        if (std::int64_t(boxWidth) * h <= std::int64_t(boxHeight) * w) {
            // The limiting side is found by cross-multiplying in 64 bits, without fractions or
            // overflow. A 400 × 200 picture in a 100 × 100 box compares 20000 with 40000, so the
            // width limits: the height becomes 200 × 100 / 400 = 50. It is computed first, while w
            // still holds the original width.
            h = int(std::int64_t(h) * boxWidth / w);
            w = boxWidth;
        } else {
            w = int(std::int64_t(w) * boxHeight / h);
            h = boxHeight;
        }
    }
    // An unscaled picture larger than the box gets a negative offset, so its middle shows: 300
    // wide in a box of 100 starts at -100.
    const int left = Center ? (boxWidth - w) / 2 : 0;
    const int top = Center ? (boxHeight - h) / 2 : 0;
    return qv::TRect{left, top, left + w, top + h};
}

void TRVImageBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    // With clNone nothing is filled, and what lies behind the widget shows around the picture.
    if (Color != qv::clNone) {
        canvas.Brush() = qv::TBrush{Color, qv::bsSolid};
        canvas.FillRect(qv::TRect{0, 0, width(), height()});
    }
    if (!m_picture)
        return;
    // Exceptions must not pass out of a Qt event handler, so a failing Draw is caught here.
    try {
        m_picture->Draw(canvas, PictureRect(width(), height()));
    } catch (const std::exception&) {
        // A picture that cannot be drawn leaves the box empty; it was read, so it stays.
    }
}

void TRVImageBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepted even without a handler, so the double click does not go on to the parent widget.
    event->accept();
    if (!OnDblClick)
        return;
    // The handler's errors end here as a message, because they must not travel through Qt's event
    // loop.
    try {
        OnDblClick();
    } catch (const std::exception& error) {
        qv::ShowErrorMessage(error.what());
    }
}

// ---- Picture files -----------------------------------------------------------------------------

namespace {

// Joins a file extension, in lower case and without the dot, to the class name that
// RVCreateGraphic is given for it.
struct PictureKind {
    const char* Extension;
    const char* ClassName;
};

// ORDER: the extensions a class is written with first.
constexpr PictureKind kKinds[] = {
    {"bmp", "TBitmap"},
    {"jpg", "TJPEGImage"},
    {"jpeg", "TJPEGImage"},
    {"png", "TPngImage"},
    {"ico", "TIcon"},
    {"emf", "TMetafile"},
    {"wmf", "TMetafile"},
};

// Gives the extension in lower case without its dot, or an empty string. "a/B.JPG" gives "jpg"; in
// "pics.old/photo" the last dot comes before the last slash and belongs to the folder, so the
// result is empty.
std::string ExtensionOf(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = fileName.substr(dot + 1);
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes above 127 could otherwise have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return ext;
}

}

// Chooses the class by the extension alone, not by the file's content. An unknown extension, a
// class that cannot be created and a picture that is empty after loading all throw, so the caller
// gets a non-empty picture or an exception.
std::unique_ptr<TRVGraphic> LoadPictureFile(const std::string& fileName)
{
    const std::string ext = ExtensionOf(fileName);
    const PictureKind* kind = nullptr;
    // The loop runs on after a match, which does no harm as each extension occurs once in the
    // table. A name without an extension matches no entry.
    for (const PictureKind& k : kKinds)
        if (ext == k.Extension)
            kind = &k;
    if (!kind)
        throw qv::Exception("Unknown picture file extension (." + ext + ")");
    std::unique_ptr<TRVGraphic> picture = RVCreateGraphic(kind->ClassName);
    if (!picture)
        throw qv::Exception(std::string("Unknown picture class ") + kind->ClassName);
    picture->LoadFromBytes(RVReadFileBytes(fileName));
    if (picture->Empty())
        throw qv::Exception("The picture \"" + fileName + "\" is empty");
    return picture;
}

// The bytes are those of the picture's own class, whatever extension the name has. They are
// complete before the writing function is called, so a failure in SaveToBytes leaves an existing
// file as it was.
void SavePictureFile(const TRVGraphic& picture, const std::string& fileName)
{
    RVWriteFileReplacing(fileName, picture.SaveToBytes());
}

// A filter is a row of description and pattern pairs separated by bars, with semicolons between
// the patterns of one entry. Classes with several extensions begin with an entry for all of them.
// The names are those of kKinds; any other class gets the general picture filter.
std::string GraphicFilterOf(std::string_view className)
{
    if (className == "TBitmap")
        return "Bitmaps (*.bmp)|*.bmp";
    if (className == "TJPEGImage")
        return "All (*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg";
    if (className == "TPngImage")
        return "Portable Network Graphics (*.png)|*.png";
    if (className == "TIcon")
        return "Icons (*.ico)|*.ico";
    if (className == "TMetafile")
        return "All (*.emf;*.wmf)|*.emf;*.wmf|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";
    return qv::GraphicFileFilter();
}
