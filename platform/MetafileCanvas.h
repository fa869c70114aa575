// The canvas that records drawing into a metafile, and the EMF and WMF written from such a
// recording.
#pragma once

#include "platform/QtCanvas.h"

#include <memory>
#include <string>

class QPicture;

namespace qv {

class Metafile;

namespace detail {

// The picture a MetafileCanvas records into: a base of the canvas, so that it exists before the
// QtCanvas that paints on it.
struct MetafileRecordingTarget {
    MetafileRecordingTarget();
    ~MetafileRecordingTarget();
    std::shared_ptr<QPicture> Picture;
};

}

// Records what is drawn on it, with the pixel rules of QtCanvas, at the screen's resolution; the
// metafile takes the drawing when the recording ends (Finish, or the destructor) and keeps its
// earlier picture until then. Does not own the metafile.
class MetafileCanvas : private detail::MetafileRecordingTarget, public QtCanvas {
public:
    explicit MetafileCanvas(Metafile& metafile);
    ~MetafileCanvas() override;

    // Ends the recording and hands the drawing to the metafile; what is drawn afterwards is not
    // kept. Nothing after the first call or after Detach.
    void Finish();
    // Forgets the metafile (it goes away before the canvas): the drawing is not kept.
    void Detach() { m_metafile = nullptr; }

private:
    Metafile* m_metafile;
};

// An EMF of the picture's drawing in a frame of width x height pixels at 96 per inch; a side not
// above 0 becomes the far edge, from the origin, of what the drawing covers, and both sides
// return the frame's size. Shapes, lines and text are written as filled polygons in sixteenths
// of a pixel, images as device-independent bitmaps, everything cut to the clip in force when
// drawn.
std::string WriteEmf(const QPicture& picture, int& width, int& height);
// The same drawing as an old-style metafile (WMF) with its placeable header: coordinates in
// 16-bit units of up to sixteen a pixel, as many as the larger side leaves room for.
std::string WriteWmf(const QPicture& picture, int& width, int& height);

}
