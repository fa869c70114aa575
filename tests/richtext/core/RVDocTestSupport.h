// A root document with settable options and a style sheet of plain styles, for the document
// model tests.
#pragma once

#include "platform/FontMetrics.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVStyle.h"

#include <map>
#include <string>
#include <vector>

// A style sheet with `textStyles` text styles and `paraStyles` paragraph styles, none Standard,
// every paragraph style's default text style unset.
inline std::unique_ptr<TRVStyle> MakeStyleSheet(int textStyles = 5, int paraStyles = 3)
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles().Clear();
    style->ParaStyles().Clear();
    for (int i = 0; i < textStyles; ++i) {
        TFontInfo& font = style->TextStyles().Add();
        font.SetStandard(false);
        font.SetStyleName("Text " + std::to_string(i));
    }
    for (int i = 0; i < paraStyles; ++i) {
        TParaInfo& para = style->ParaStyles().Add();
        para.SetStandard(false);
        para.SetStyleName("Para " + std::to_string(i));
    }
    return style;
}

// The root document: answers every forwarded query from its own fields.
class TestDoc : public TCustomRVData {
public:
    explicit TestDoc(TRVStyle* style = nullptr)
        : Style(style)
    {
    }
    ~TestDoc() override { Clear(); }

    TRVStyle* Style;
    TRVOptions Options = 0;
    TRVFOptions RVFOptions = 0;
    TRVRTFOptions RTFOptions = 0;
    TRVFWarnings Warnings = 0;
    TRVFlags Flags = 0;
    std::map<int, TCustomImageList*> ImageLists;
    std::vector<std::string> PictureRequests;
    std::vector<std::string> ControlRequests;
    std::vector<std::string> SavedPictures;
    std::vector<int> Jumps;
    TCursor Cursor = 0;
    bool Animate = false;
    bool AnimationAllowed() override { return Animate; }

    TRVStyle* GetRVStyle() override { return Style; }
    TRVOptions GetOptions() override { return Options; }
    void SetOptions(TRVOptions value) override { Options = value; }
    TRVFOptions GetRVFOptions() override { return RVFOptions; }
    void SetRVFOptions(TRVFOptions value) override { RVFOptions = value; }
    TRVRTFOptions GetRTFOptions() override { return RTFOptions; }
    TRVFWarnings GetRVFLoadWarnings() override { return Warnings; }
    void SetRVFLoadWarnings(TRVFWarnings value) override { Warnings = value; }
    TRVFlags GetFlags() override { return Flags; }
    void SetFlags(TRVFlags value) override { Flags = value; }
    bool Formatted = true;
    bool IsFormatted() const override { return Formatted; }
    void FireJump(int jump) override { Jumps.push_back(jump); }
    void SetDocumentCursor(TCursor cursor) override { Cursor = cursor; }
    TCustomImageList* RVFImageListNeeded(int tag) override
    {
        auto it = ImageLists.find(tag);
        return it == ImageLists.end() ? nullptr : it->second;
    }
    std::unique_ptr<TRVGraphic> RVFPictureNeeded(const std::string& name, const TRVTag&) override
    {
        PictureRequests.push_back(name);
        return nullptr;
    }
    std::unique_ptr<TRVControl> RVFControlNeeded(const std::string& name, const TRVTag&) override
    {
        ControlRequests.push_back(name);
        return nullptr;
    }
    // Pictures are not written to files: each gets the next name of the prefix.
    void SaveImage2(const TRVGraphic&, TRVSaveFormat, const std::string&, const std::string& prefix, int& counter,
        std::string& location, bool& doDefault) override
    {
        SavedPictures.push_back(prefix + std::to_string(++counter) + ".bmp");
        location = SavedPictures.back();
        doDefault = false;
    }
};

// Labels measure on fixed metrics while a test runs.
class FixedLabelMetrics {
public:
    FixedLabelMetrics() { TRVLabelItemInfo::ScreenMetrics = &m_metrics; }
    ~FixedLabelMetrics() { TRVLabelItemInfo::ScreenMetrics = nullptr; }

private:
    qv::FixedFontMetrics m_metrics;
};

// The whole content of a memory stream as text.
inline std::string StreamText(const TRVMemoryStream& stream) { return std::string(stream.Bytes()); }
