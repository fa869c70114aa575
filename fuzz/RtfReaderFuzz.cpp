// Fuzz target for RTF import: the first byte picks the settings, the rest is the RTF. The reader
// runs with every event handled, then the builder reads the same bytes into a styled document
// (tables, notes and lists built), once as a file read onto its end (with header and footer
// documents and page parameters) and once inserting into a document that already has text. Each
// document read is written as RVF, which must read back with the same text.
#include "fuzz/FuzzDocument.h"

#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/io/RVRTF.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/RVDocParams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class FuzzDoc : public TCustomRVData {
public:
    explicit FuzzDoc(TRVStyle* style)
        : m_style(style)
    {
    }
    ~FuzzDoc() override { Clear(); }
    TRVStyle* GetRVStyle() override { return m_style; }
    TRVFlags GetFlags() override { return Flags; }
    void SetFlags(TRVFlags value) override { Flags = value; }
    TRVFOptions GetRVFOptions() override { return Options; }
    void SetRVFOptions(TRVFOptions value) override { Options = value; }
    TRVDocParameters* GetDocParameters(bool) override { return &Params; }
    TRVDocParameters Params;
    TRVFlags Flags = 0;
    TRVFOptions Options = 0;

private:
    TRVStyle* m_style;
};

void Fill(TRVMemoryStream& stream, std::string_view bytes)
{
    stream.WriteString(bytes);
    stream.SetPosition(0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned switches = data[0];
    const std::string_view rtf(reinterpret_cast<const char*>(data + 1), size - 1);

    TRVRTFReader reader;
    std::size_t events = 0;
    reader.OnNewText = [&](TRVRTFReader&, const std::string&, TRVRTFPosition) { ++events; };
    reader.OnNewUnicodeText = [&](TRVRTFReader&, const std::u16string&, TRVRTFPosition) { ++events; };
    reader.OnNewPicture = [&](TRVRTFReader&, TRVRTFPicture*, std::unique_ptr<TRVGraphic>& graphic, TRVRTFPosition,
                              const std::string&, bool& inserted) {
        if (graphic && (switches & 1))
            graphic->ToBitmap();
        inserted = switches & 2;
    };
    reader.OnNewObject = [&](TRVRTFReader&, TRVRTFObject&, TRVRTFPosition, bool& inserted) { inserted = true; };
    reader.OnNote = [&](TRVRTFReader&, TRVRTFNoteEventType, TRVRTFPosition) { ++events; };
    reader.OnTable = [&](TRVRTFReader&, TRVRTFTableEventKind kind, bool& processed) {
        processed = kind != rvf_tbl_TableEnd || (switches & 4);
    };
    reader.OnHeaderFooter = [&](TRVRTFReader&, TRVRTFHeaderFooterType, bool, bool& supported) { supported = true; };
    reader.OnNewSeq = [&](TRVRTFReader&, TRVRTFPosition, const std::string&, TRVRTFSeqType, bool, int) { ++events; };
    reader.OnUpdateMarker = [&](TRVRTFReader&) { ++events; };
    {
        TRVMemoryStream stream;
        Fill(stream, rtf);
        reader.ReadFromStream(stream);
    }

    TRVStyle style;
    style.SpacesInTab = (switches & 8) ? 0 : 4;
    TRVRTFReaderProperties props;
    props.TextStyleMode = (switches & 16) ? rvrsAddIfNeeded : rvrsUseClosest;
    props.ParaStyleMode = (switches & 32) ? rvrsAddIfNeeded : rvrsUseClosest;
    props.UnicodeMode = static_cast<TRVReaderUnicode>((switches >> 6) % 3);
    props.SkipHiddenText = switches & 1;
    props.LineBreaksAsParagraphs = switches & 2;
    {
        FuzzDoc doc(&style);
        FuzzDoc header(&style);
        FuzzDoc footer(&style);
        doc.AddText("old", 0, 0);
        props.HeaderDocument = &header;
        props.FooterDocument = &footer;
        props.ReadDocParameters = true;
        props.ReadRTFFile(MemoryFile(rtf), &doc);
        RequireRVFReadsBack(doc, false);
        RequireRVFReadsBack(doc, true);
        props.HeaderDocument = props.FooterDocument = nullptr;
        props.ReadDocParameters = false;
    }
    {
        FuzzDoc doc(&style);
        doc.AddText("before", 0, 0);
        doc.AddText("after", 0, 0);
        TRVMemoryStream stream;
        Fill(stream, rtf);
        int index = 1;
        props.InsertRTFFromStream(stream, &doc, index);
        if (index > doc.GetItemCount())
            __builtin_trap();
        RequireRVFReadsBack(doc, false);
        RequireRVFReadsBack(doc, true);
    }
    return 0;
}
