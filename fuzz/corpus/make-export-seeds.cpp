// Writes the seeds of ExportFuzz into fuzz/corpus/ExportFuzz: documents of the export tests as
// RVF, each after a switches byte. Built like make-written-seeds.cpp (see fuzz/README.md);
// everything happens in LLVMFuzzerInitialize.
#include "tests/richtext/io/RtfExportDocuments.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

static void Write(const std::string& name, char switches, TCustomRVData& doc)
{
    TRVMemoryStream rvf;
    doc.SaveRVFToStream(rvf, false, qv::clNone);
    std::ofstream out("fuzz/corpus/ExportFuzz/" + name, std::ios::binary); // run from the repository root
    out.put(switches);
    out.write(reinterpret_cast<const char*>(rvf.Memory()), static_cast<std::streamsize>(rvf.GetSize()));
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    {
        EveryKindDocument every;
        Write("every-kind", 0, every.doc);
        Write("every-kind-switched", 0x1F, every.doc);
    }
    auto style = MakeExportStyleSheet();
    ExportDoc lists(style.get());
    for (int level = 0; level < 3; ++level) {
        lists.SetListMarker(-1, 1, level, 5, 0, level == 1);
        lists.AddText("level " + std::to_string(level), 0, -1);
    }
    lists.AddText("after", 1, 2);
    Write("lists", 0x06, lists);
    ExportDoc text(style.get());
    text.AddTextW(Raw(u"\u010C\u00E9 <&> {\\}"), 3, 0);
    text.AddText("\xE8 <&> {\\}", 0, 1);
    text.AddCheckpoint("a <b>", false);
    text.AddText("", 0, 0);
    Write("text", 0x11, text);
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
