// Pictures of RTF: the graphic made from a picture's data by its type (with the WMF size, the DIB
// file header, device-dependent bitmaps checked against their data, lone metafile bitmaps and goal
// sizes). Pictures linked by file name are read by LoadPictureLocation (richtext/core/RVPictureFile.h).
#pragma once

#include <memory>
#include <string>

class TRVGraphic;
struct TRVRTFPicture;

// Makes the graphic of the picture's data into `graphic` (none for empty data of a known type) and
// sets the picture's pixel size. False when the type has no graphic class here (Macintosh PICT,
// OS/2 metafiles, PNG without a registered class): such a picture is not delivered. Data that
// makes no picture raises qv::Exception.
bool RTFMakePictureGraphic(TRVRTFPicture& picture, std::unique_ptr<TRVGraphic>& graphic, int pixelsPerInch,
    bool extractMetafileBitmaps);
