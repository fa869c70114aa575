// Fuzz target for the RVF reader. The first byte holds the switches: bit 0 the read replaces the
// style sheet's styles (loading) instead of merging them (inserting), bit 1 unknown styles become
// 0, bit 2 the style tables are mapped instead of merged, bit 3 editing mode, bit 4 the document
// already holds text. The rest is the stream, nested notes included. Whatever was read is then
// written in hexadecimal and binary form and read again: what the writer produces the reader
// must accept, with the same text.
#include "fuzz/FuzzDocument.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/layout/RVBack.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned switches = data[0];
    FuzzDocument doc;
    doc.Options = rvfoLoadBack | rvfoLoadLayout | rvfoLoadDocProperties | rvfoIgnoreUnknownPicFmt
        | rvfoIgnoreUnknownCtrls | ((switches & 2) ? rvfoConvUnknownStylesToZero : 0);
    doc.Mode = (switches & 4) ? rvf_sInsertMap : rvf_sInsertMerge;
    if (switches & 16)
        doc.AddText("existing", 0, 0);
    TRVMemoryStream stream;
    stream.WriteString(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    stream.SetPosition(0);
    qv::TColor color = qv::clNone;
    TRVBackground background;
    TRVLayoutInfo layout;
    int index = doc.GetItemCount();
    int added = 0;
    bool raised = false;
    doc.ReadRVF(stream, index, -1, switches & 1, false, switches & 8, color, &background, &layout, added, raised);
    if (index < 0 || index > doc.GetItemCount())
        __builtin_trap();
    RequireRVFReadsBack(doc, false);
    RequireRVFReadsBack(doc, true);
    return 0;
}
