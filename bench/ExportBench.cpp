// RTF and HTML export of a large document against pandoc (writing the same text from its JSON
// document) and LibreOffice's save of the same document (already loaded, through python3-uno).
// Each writer is timed at 5 and at 10 MB of text, so a cost that grows faster than the text
// shows in the ratio of the two. The peers run as programs: pandoc, and /usr/bin/python3 with
// bench/ExportBenchOffice.py (apt-get install pandoc libreoffice-writer python3-uno).
#include "richtext/core/CRVData.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/io/RVRTFWriter.h"

#include "Ratio.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A root document with a style sheet of its own.
class BenchDoc : public TCustomRVData {
public:
    explicit BenchDoc(TRVStyle& style)
        : m_style(style)
    {
    }
    ~BenchDoc() override { Clear(); }
    TRVStyle* GetRVStyle() override { return &m_style; }
    TRVFlags GetFlags() override { return 0; }
    void SetFlags(TRVFlags) override { }

private:
    TRVStyle& m_style;
};

std::unique_ptr<TRVStyle> MakeStyle()
{
    auto style = std::make_unique<TRVStyle>();
    TFontInfo& bold = style->TextStyles().Add();
    bold.Style = qv::fsBold;
    TFontInfo& italic = style->TextStyles().Add();
    italic.Style = qv::fsItalic;
    italic.Color = qv::clNavy;
    TParaInfo& centred = style->ParaStyles().Add();
    centred.Alignment = rvaCenter;
    TRVListLevel& level = style->ListStyles().Add().Levels.Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    return style;
}

const char* const Words[] = {"model", "iteration", "graph", "variable", "series", "publication", "curve", "value"};

// Paragraphs of about 200 bytes of words in three styles, every tenth a numbered list item,
// until the text reaches `bytes`; the same paragraphs as a pandoc JSON document.
void BuildDocument(BenchDoc& doc, size_t bytes, std::string& json)
{
    std::ostringstream blocks;
    size_t total = 0;
    unsigned seed = 1;
    bool first = true;
    for (int para = 0; total < bytes; ++para) {
        const bool listItem = para % 10 == 5;
        if (listItem)
            doc.SetListMarker(-1, 0, 0, 1, 0, false);
        std::string runs[3];
        std::ostringstream inlines;
        bool firstInline = true;
        for (int run = 0; run < 3; ++run) {
            std::string text;
            for (int w = 0; w < 8; ++w) {
                seed = seed * 1103515245 + 12345;
                const char* word = Words[(seed >> 16) % 8];
                text += word;
                text += ' ';
                inlines << (firstInline ? "" : ",") << "{\"t\":\"Str\",\"c\":\"" << word << "\"},{\"t\":\"Space\"}";
                firstInline = false;
            }
            runs[run] = text;
            doc.AddText(text, run, run == 0 && !listItem ? para % 7 == 0 : -1);
            total += text.size();
        }
        blocks << (first ? "" : ",");
        first = false;
        if (listItem)
            blocks << "{\"t\":\"OrderedList\",\"c\":[[1,{\"t\":\"Decimal\"},{\"t\":\"Period\"}],[[{\"t\":\"Para\",\"c\":["
                   << inlines.str() << "]}]]]}";
        else
            blocks << "{\"t\":\"Para\",\"c\":[" << inlines.str() << "]}";
    }
    json = "{\"pandoc-api-version\":[1,22,2,1],\"meta\":{},\"blocks\":[" + blocks.str() + "]}";
}

struct Timing {
    double rtf = 0;
    double html = 0;
    size_t rtfBytes = 0;
};

// The best of three writes, so that a busy machine disturbs the figures less.
Timing TimeOurs(BenchDoc& doc)
{
    Timing timing;
    timing.rtf = timing.html = 1e9;
    for (int run = 0; run < 3; ++run) {
        TRVMemoryStream rtf;
        auto from = Clock::now();
        doc.SaveRTFToStream(rtf, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr);
        timing.rtf = std::min(timing.rtf, Seconds(from, Clock::now()));
        timing.rtfBytes = static_cast<size_t>(rtf.GetSize());
        TRVMemoryStream html;
        int counter = 0;
        qv::TColor fileColor;
        from = Clock::now();
        doc.SaveHTMLCSSToStream(html, "", "Bench", "img", "", "", "", 0, qv::clWhite, fileColor, counter, 0, 0, 0, 0,
            nullptr, nullptr);
        timing.html = std::min(timing.html, Seconds(from, Clock::now()));
    }
    return timing;
}

double TimeCommand(const std::string& command)
{
    const auto from = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = Seconds(from, Clock::now());
    return status == 0 ? seconds : -1;
}

// LibreOffice's times for saving the loaded file as RTF and as HTML: the script prints them.
bool TimeOffice(const std::string& script, const std::string& file, double& rtf, double& html)
{
    const std::string output = file + ".times";
    if (std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + output + "' 2> /dev/null").c_str()) != 0)
        return false;
    std::ifstream in(output);
    return static_cast<bool>(in >> rtf >> html);
}

void Compare(const char* what, double ours, double peer)
{
    if (peer < 0)
        std::printf("  %-32s ours %8.3f s   peer not run\n", what, ours);
    else
        std::printf("  %-32s ours %8.3f s   peer %8.3f s   ours/peer %s\n", what, ours, peer, Ratio(ours, peer).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    RVScreenPixelsPerInchOverride = 96;
    RVRTFSeedListIdentifiers(1);
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "qv-export-bench";
    std::filesystem::create_directories(work);
    const std::string script = std::filesystem::path(QV_BENCH_SOURCE_DIR) / "ExportBenchOffice.py";
    auto style = MakeStyle();
    Timing sizes[2];
    for (int i = 0; i < 2; ++i) {
        const size_t bytes = size_t(5) << 20 << i;
        BenchDoc doc(*style);
        std::string json;
        BuildDocument(doc, bytes, json);
        std::printf("%zu MB of text in %d items\n", bytes >> 20, doc.GetItemCount());
        sizes[i] = TimeOurs(doc);
        const std::string jsonFile = (work / "doc.json").string();
        std::ofstream(jsonFile, std::ios::binary) << json;
        const double pandocRtf = TimeCommand("pandoc -f json -t rtf -s -o '" + (work / "pandoc.rtf").string() + "' '"
            + jsonFile + "' 2>/dev/null");
        const double pandocHtml = TimeCommand("pandoc -f json -t html -s --metadata title=Bench -o '"
            + (work / "pandoc.html").string() + "' '" + jsonFile + "' 2>/dev/null");
        TRVMemoryStream rtf;
        doc.SaveRTFToStream(rtf, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr);
        const std::string rtfFile = (work / "ours.rtf").string();
        std::ofstream(rtfFile, std::ios::binary).write(reinterpret_cast<const char*>(rtf.Memory()), rtf.GetSize());
        double officeRtf = -1, officeHtml = -1;
        if (!TimeOffice(script, rtfFile, officeRtf, officeHtml))
            officeRtf = officeHtml = -1;
        Compare("RTF against pandoc", sizes[i].rtf, pandocRtf);
        Compare("HTML against pandoc", sizes[i].html, pandocHtml);
        Compare("RTF against LibreOffice (warm)", sizes[i].rtf, officeRtf);
        Compare("HTML against LibreOffice (warm)", sizes[i].html, officeHtml);
    }
    std::printf("twice the text: RTF %.2f x the time, HTML %.2f x the time (2 is linear)\n",
        sizes[1].rtf / sizes[0].rtf, sizes[1].html / sizes[0].html);
    std::filesystem::remove_all(work);
    return 0;
}
