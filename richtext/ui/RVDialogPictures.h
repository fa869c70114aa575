// Pictures in the formatting dialogs: the images of their picture buttons, a box that shows one
// picture, and reading and writing picture files by their extension.
#pragma once

#include "platform/Graphics.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TCustomImageList;
class TRVGraphic;

// ---- Images of the picture buttons, drawn once per run (black and grey on white, which the
// image list draws transparent). Each list's entries in the order of its enumeration.

// 24 x 24: expanded, condensed, subscript, superscript, normal, lowered, raised.
enum TRVFontLayoutImage {
    rvfliExpanded,
    rvfliCondensed,
    rvfliSubscript,
    rvfliSuperscript,
    rvfliNormal,
    rvfliDown,
    rvfliUp
};
const TCustomImageList& FontLayoutImages();

// 32 x 32: the four alignments (TRVAlignment order), the indented and the hanging first line,
// and the three tab alignments (TRVTabAlign order).
enum TRVParagraphImage {
    rvpiAlignLeft,
    rvpiAlignRight,
    rvpiAlignCenter,
    rvpiAlignJustify,
    rvpiFirstLineIndented,
    rvpiFirstLineHanging,
    rvpiTabLeft,
    rvpiTabRight,
    rvpiTabCenter
};
const TCustomImageList& ParagraphImages();

// 9 x 9: the tab stop marks of the tab list, in TRVTabAlign order.
const TCustomImageList& TabMarkImages();

// 32 x 32: the paragraph border types in TRVBorderStyle order.
const TCustomImageList& BorderTypeImages();

// 16 x 16: the side buttons' glyphs: top, bottom, left, right.
enum TRVBorderSideImage { rvbsiTop, rvbsiBottom, rvbsiLeft, rvbsiRight };
const TCustomImageList& BorderSideImages();

// 32 x 32: the table border types: none, sunken, raised, flat.
const TCustomImageList& TableBorderTypeImages();

// 32 x 32: the placements of a background picture: none, stretched, tiles fixed to the window,
// tiles that scroll, centred.
enum TRVBackgroundImage { rvbiNone, rvbiStretched, rvbiFixedTiles, rvbiTiles, rvbiCenter };
const TCustomImageList& BackgroundImages();

// 32 x 32: a sheet upright and a sheet on its side, with lines of text.
enum TRVPageOrientationImage { rvpoiPortrait, rvpoiLandscape };
const TCustomImageList& PageOrientationImages();

// ---- A picture box

// Shows one picture (owned) over its own colour: centred at its own size, or stretched into the
// box keeping its proportions. A double click calls OnDblClick.
class TRVImageBox : public QWidget {
    Q_OBJECT
public:
    explicit TRVImageBox(QWidget* parent = nullptr);
    ~TRVImageBox() override;

    // The picture shown; nullptr for none.
    const TRVGraphic* Picture() const { return m_picture.get(); }
    // Shows a copy of the picture (nullptr: none).
    void SetPicture(const TRVGraphic* picture);
    void SetPicture(std::unique_ptr<TRVGraphic> picture);
    // Stretched (keeping the proportions) into the box, else drawn at its own size.
    bool Stretch = false;
    // A picture wider or taller than the box is shrunk into it, keeping its proportions.
    bool Proportional = false;
    bool Center = true;
    // The box's colour behind the picture; clNone leaves the parent's background.
    qv::TColor Color = qv::clNone;

    std::function<void()> OnDblClick;

    // Where the picture is drawn in a box of that size.
    qv::TRect PictureRect(int boxWidth, int boxHeight) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<TRVGraphic> m_picture;
};

// ---- Picture files

// Reads a picture file as the class its extension names (.bmp, .jpg/.jpeg, .png, .ico, .emf and
// .wmf, in any letter case). Raises qv::Exception for another extension, a file that cannot be
// read, damaged data or an empty picture.
std::unique_ptr<TRVGraphic> LoadPictureFile(const std::string& fileName);
// Writes the picture in its own form; the old file is replaced only once the new one is whole.
// Raises qv::Exception when it cannot be written.
void SavePictureFile(const TRVGraphic& picture, const std::string& fileName);
// The file filter of a picture class ("TBitmap", "TJPEGImage", "TPngImage", "TIcon",
// "TMetafile"); every picture type for another name.
std::string GraphicFilterOf(std::string_view className);
