// Windows metafiles (EMF, and WMF with or without the placeable header): kept as their bytes with
// their declared size, their record structure checked, and drawn through a canvas as vectors
// (WMF through libwmf's SVG output, EMF through libemf2svg, both rendered by QSvgRenderer).
// A metafile recorded on a MetafileCanvas keeps the recorded drawing, which it draws back, and
// an EMF written from it as its bytes.
#pragma once

#include "platform/Graphics.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QPicture;

namespace qv {

class Canvas;

// A metafile; copies share the converted drawing, which is made on first use.
class Metafile {
public:
    Metafile();
    Metafile(const Metafile& other);
    Metafile& operator=(const Metafile& other);
    ~Metafile();

    // Reads the header for the size and keeps the bytes as they are (documents carry them
    // unchanged); data without a metafile header raises qv::Exception and keeps the old data.
    // The records are checked when the picture is drawn. A recorded drawing is dropped.
    void LoadFromBytes(std::string_view bytes);
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    // The records of a WMF without the placeable header, as a metafile picture hands them: a
    // placeable header is put in front whose box comes from the metafile's window records (else
    // the given pixel size) so that the picture keeps its size. The size in pixels is widthPx by
    // heightPx. mappingMode is the picture's mapping mode (1 pixels, 2 to 6 the metric and English
    // modes, 7 and 8 scaled by the records' own window); in modes 1 to 6 extX by extY is the
    // picture's extent in the mode's units (0: from the pixel size), and a pixel side of 0 with
    // an extent given is the extent's. Damaged records raise qv::Exception "Invalid metafile".
    void LoadFromWindowsBits(std::string_view records, int widthPx, int heightPx, int mappingMode = 8, int extX = 0,
        int extY = 0);
    const std::string& Bytes() const { return m_data; }
    bool Enhanced() const { return m_enhanced; }
    bool Empty() const { return m_data.empty(); }
    // Whether the picture was recorded on a MetafileCanvas (and is drawn from the recording).
    bool Recorded() const { return m_recording != nullptr; }
    // Size in screen pixels (96 per inch) from the header's frame or bounds.
    int Width = 0;
    int Height = 0;

    // Draws the picture stretched into rect; false (nothing drawn) when the drawing libraries
    // refuse it, so that the caller shows its placeholder. A recorded drawing is played back
    // (on a QtCanvas through its painter, elsewhere as pixels).
    bool Draw(Canvas& canvas, const TRect& rect) const;
    // The drawing as SVG text; empty when it cannot be made.
    const std::string& Svg() const;
    // The picture as an old-style metafile with its placeable header: a WMF's own bytes, else
    // the drawing (recorded, or played from the EMF) written as WMF records, as large as the
    // picture; empty for an empty picture or one the drawing libraries refuse.
    std::string WindowsMetafileBytes() const;
    // For a WMF made of exactly one device-independent bitmap record (set-DIB-bits-to-device or
    // stretch-DIB-bits) and records that only set up the device: that bitmap as a BMP file;
    // nullopt otherwise.
    std::optional<std::string> SingleBitmap() const;

private:
    friend class MetafileCanvas;
    // Takes a finished recording: each side of the size stays when it is set, else it reaches
    // from the origin to the drawing's far edge; the bytes become its EMF.
    void TakeRecording(std::shared_ptr<const QPicture> picture);

    struct Drawing;
    std::string m_data;
    bool m_enhanced = false;
    mutable std::shared_ptr<Drawing> m_drawing;
    std::shared_ptr<const QPicture> m_recording;
};

// Record checks used before the bytes reach the drawing libraries: true when the records of the
// WMF (after an optional placeable header) or EMF tile the data and end with an end record; an
// EMF's records also hold every array, string and bitmap their counts and offsets declare.
bool WmfRecordsValid(std::string_view bytes);
bool EmfRecordsValid(std::string_view bytes);
// The EMF as it goes to its drawing library: its records checked as EmfRecordsValid does, and
// what the library would misread left out of the copy (the header's description, text in glyph
// numbers, blits without a bitmap, text without characters) or made plain (characters in texts
// and face names that would end their place in the SVG it writes); nullopt for a damaged EMF.
std::optional<std::string> EmfForDrawing(std::string_view bytes);

}
