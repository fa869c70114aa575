// A root document with its own style sheet for the fuzz targets of the rich-text readers, the
// check that what they read is written as RVF that reads back, and a file in memory for those
// that open files by name.
#pragma once

#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

// A style sheet of four text styles (the second Unicode), three paragraph styles and one list
// style, and a document that answers the options the readers ask for.
class FuzzDocument : public TCustomRVData {
public:
    FuzzDocument()
        : Style(std::make_unique<TRVStyle>())
    {
        Style->TextStyles().Add();
        Style->TextStyles().Add().Unicode = true;
        Style->ParaStyles().Add();
        Style->ListStyles().Add().Levels.Add();
    }
    ~FuzzDocument() override { Clear(); }

    std::unique_ptr<TRVStyle> Style;
    TRVFOptions Options = 0;
    TRVFWarnings Warnings = 0;
    TRVFlags Flags = rvflSaveStyles;
    TRVFReaderStyleMode Mode = rvf_sInsertMerge;

    TRVStyle* GetRVStyle() override { return Style.get(); }
    TRVFOptions GetRVFOptions() override { return Options; }
    void SetRVFOptions(TRVFOptions value) override { Options = value; }
    TRVFWarnings GetRVFLoadWarnings() override { return Warnings; }
    void SetRVFLoadWarnings(TRVFWarnings value) override { Warnings = value; }
    TRVFReaderStyleMode GetRVFTextStylesReadMode() override { return Mode; }
    TRVFReaderStyleMode GetRVFParaStylesReadMode() override { return Mode; }
    TRVFlags GetFlags() override { return Flags; }
    void SetFlags(TRVFlags value) override { Flags = value; }
};

// The document's text as a UTF-16 text save writes it (the items that count as text).
inline std::string PlainTextOf(TCustomRVData& doc)
{
    TRVMemoryStream stream;
    doc.SaveTextToStream(std::string(), stream, 80, false, true, true, false);
    return std::string(stream.Bytes());
}

// What the RVF writer writes of the document, with its style tables, in hexadecimal or binary
// form, must read back into a new document (taking the tables as its style sheet) with the same
// text: the run stops when it does not. The document's RVF options and flags are set for the save
// and restored after it.
inline void RequireRVFReadsBack(TCustomRVData& doc, bool binary)
{
    const TRVFOptions options = doc.GetRVFOptions();
    const TRVFlags flags = doc.GetFlags();
    doc.SetRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody | (binary ? rvfoSaveBinary : 0));
    doc.SetFlags(flags | rvflSaveStyles);
    TRVMemoryStream written;
    const bool saved = doc.SaveRVFToStream(written, false, qv::clNone);
    doc.SetRVFOptions(options);
    doc.SetFlags(flags);
    if (!saved)
        return;
    written.SetPosition(0);
    FuzzDocument copy;
    qv::TColor color = qv::clNone;
    const char* fault = nullptr;
    if (!copy.LoadRVFFromStream(written, color))
        fault = "the reader refused what the writer wrote";
    else if (PlainTextOf(copy) != PlainTextOf(doc))
        fault = "what the writer wrote reads back with other text";
    if (fault) {
        std::fprintf(stderr, "%s:\n%s\n", fault, std::string(written.Bytes()).c_str());
        __builtin_trap();
    }
}

// A file in memory holding the bytes, for readers that open files by name: its /proc path. One
// file per process, refilled at each call.
inline const std::string& MemoryFile(std::string_view bytes)
{
    static const int fd = memfd_create("fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        __builtin_trap();
    return path;
}
