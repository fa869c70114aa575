// A root document with its own style sheet for the fuzz targets of the rich-text readers.
#pragma once

#include "richtext/core/CRVData.h"
#include "richtext/core/RVStyle.h"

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
