// The clipboard formats the rich-text library registers for itself: its own document format, RTF,
// a browser's address and the HTML format (read only for its source address). Registered once
// when the program starts; the numbers stay the same for every control until the process ends.
#pragma once

#include "platform/Clipboard.h"

// "ZozaRiza Format": a 32-bit little-endian byte count N, then N bytes of RVF.
extern const qv::ClipFormat CFRV_RVF;
// "Rich Text Format": RTF text without a length prefix.
extern const qv::ClipFormat CFRV_RTF;
// "UniformResourceLocator": an address as 8-bit text; accepted only from drops.
extern const qv::ClipFormat CFRV_URL;
// "HTML Format": only its "SourceURL:" header line is read.
extern const qv::ClipFormat CFRV_HTML;
// The shell's description of dropped files: only the first name is read (the title of a dropped
// address).
extern const qv::ClipFormat CFRV_FileGroupDescriptor;
