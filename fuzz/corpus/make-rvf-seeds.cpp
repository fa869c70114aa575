// Writes the seeds of RvfReaderFuzz, ComponentStreamFuzz and PlainTextFuzz with our own writers:
// documents with style tables, notes, pictures, list markers, checkpoints and Unicode text in
// hexadecimal and binary RVF, the style collections alone, and plain texts. Run from the
// repository root (see fuzz/README.md).
#include "fuzz/FuzzDocument.h"

#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVFWriter.h"
#include "richtext/layout/RVBack.h"

#include <fstream>
#include <string>

namespace {

// The switches byte goes out as one raw char ahead of the data, so a seed is always one byte
// longer than bytes. The folder in path must exist already, as ofstream creates none.
void Put(const std::string& path, char switches, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << switches << bytes;
}

// Fills doc with text, checkpoints, a list marker, a picture, a footnote and a break, so that one
// save passes through the writer of each.
void BuildDocument(FuzzDocument& doc)
{
    doc.Style->TextStyles()[0].FontName = "Courier New";
    doc.Style->ParaStyles()[0].Tabs.Add().SetPosition(30);
    doc.Style->ListStyles()[0].Levels[0].ListType = rvlstDecimal;
    doc.AddText("Hello", 0, 0);
    doc.AddCheckpoint("mark", true);
    doc.AddTextW(WideStringToRawUnicode(u"\u010Cesky"), 1, -1);
    // The marker is appended first because the next two steps address it by its index, the last
    // one. The text added after it has -1 for its paragraph, which keeps it in the marker's
    // paragraph.
    doc.AddItem("", std::make_unique<TRVMarkerItemInfo>(&doc, 0, 0, 1, false));
    doc.GetItem(doc.GetItemCount() - 1)->ParaNo = 0;
    doc.AddMarkerInList(doc.GetItemCount() - 1);
    doc.AddText("item", 0, -1);
    doc.AddItem("pic", std::make_unique<TRVGraphicItemInfo>(&doc, std::make_unique<TRVBitmapGraphic>(qv::Bitmap(2, 2)),
                           rvvaBaseline));
    // The note's own text and paragraph are set before the move, since note is null afterwards.
    auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
    note->Document->AddText("note", 0, 0);
    note->ParaNo = 0;
    doc.AddItem("", std::move(note));
    doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&doc, 1, rvbrsLine, qv::clRed));
    doc.AddCheckpoint("tail", false);
}

} // namespace

int main()
{
    FuzzDocument doc;
    BuildDocument(doc);
    TRVBackground background;
    background.Style = bsTiled;
    TRVLayoutInfo layout;
    layout.LeftMargin = 5;
    const TRVFOptions all = rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody | rvfoSaveLayout
        | rvfoSaveBack | rvfoSaveDocProperties;
    // n runs on through both loops: four option sets with two switches bytes each give written-0
    // to written-7. The binary RVF, for instance, is written-2 (0x01) and written-3 (0x10).
    int n = 0;
    for (TRVFOptions options : {all, all | rvfoSaveBinary, rvfoUseStyleNames, TRVFOptions(0)}) {
        doc.Options = options;
        TRVMemoryStream stream;
        doc.WriteRVF(stream, rvfssWholeDocument, qv::clRed, &background, &layout);
        for (char switches : {'\x01', '\x10'})
            Put("fuzz/corpus/RvfReaderFuzz/written-" + std::to_string(n++), switches, stream.Bytes());
    }
    // kind is both the suffix of the file name and its switches byte: 0 for text styles, 1 for
    // paragraph styles, 2 for list styles.
    for (int kind = 0; kind < 3; ++kind) {
        TCustomRVInfos* styles = kind == 0 ? static_cast<TCustomRVInfos*>(&doc.Style->TextStyles())
            : kind == 1 ? static_cast<TCustomRVInfos*>(&doc.Style->ParaStyles())
                        : static_cast<TCustomRVInfos*>(&doc.Style->ListStyles());
        Put("fuzz/corpus/ComponentStreamFuzz/styles-" + std::to_string(kind), char(kind), RVFStyleCollectionBytes(*styles, &doc));
    }
    Put("fuzz/corpus/PlainTextFuzz/lines", '\x04', "a\r\nb\n\rc\r\rd\fe\tf\x00g");
    Put("fuzz/corpus/PlainTextFuzz/utf16", '\x01', WideStringToRawUnicode(u"\uFEFFa\r\nb\u2028c\u2029d\ve\ff\tg"));
    // Each unit has its two bytes swapped: 0xFFFE is the byte order mark 0xFEFF, 0x6100 is the
    // letter a (0x0061), 0x0D00 and 0x0A00 are CR and LF.
    Put("fuzz/corpus/PlainTextFuzz/utf16-reversed", '\x03', WideStringToRawUnicode(u"\uFFFE\u6100\u0d00\u0a00"));
    return 0;
}
