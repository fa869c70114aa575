// Registration of the library's clipboard formats, in the order the program has always used.
#include "richtext/edit/RVClipboardFormats.h"

const qv::ClipFormat CFRV_RVF = qv::RegisterClipboardFormat("ZozaRiza Format");
const qv::ClipFormat CFRV_RTF = qv::RegisterClipboardFormat("Rich Text Format");
const qv::ClipFormat CFRV_URL = qv::RegisterClipboardFormat("UniformResourceLocator");
const qv::ClipFormat CFRV_HTML = qv::RegisterClipboardFormat("HTML Format");
const qv::ClipFormat CFRV_FileGroupDescriptor = qv::RegisterClipboardFormat("FileGroupDescriptor");
