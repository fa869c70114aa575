// Parsing and writing large XML files with the XML document library next to pugixml and
// libxml2 in one run: speed in MB/s, memory allocated while parsing and writing, and the ratios.
//
// Usage: qv_xml_bench [file.xml ...]
//        qv_xml_bench --scaling [shape ...]   (only the scaling of the named shapes, or of all)
// Without arguments it measures its generated files and the large XML files that Debian
// packages put on the machine (the shared MIME database, the Vulkan registry) when present.
// Then it parses generated shapes (siblings, deep nesting, many attributes, long texts) of 1,
// 4 and 16 MB with ours and pugixml, and prints the share of its speed that each keeps.
//
// Every library gets the same work: the text is in memory, white space between elements is
// dropped, comments, processing instructions and CDATA are kept, and the tree is written
// back in compact form (no indentation) into memory. Memory is counted by one set of counting
// allocation functions that all three use: our library through the replaced operator new and
// delete, pugixml through its memory management hooks, libxml2 through xmlMemSetup. Each
// block is counted at its usable size (malloc_usable_size), so rounding is counted alike.
// A parse time includes freeing the tree again. The heap keeps what it has been given (no
// trimming, no mmap for blocks below 32 MB), so that the best of several runs measures the
// libraries and not the cost of the first touch of fresh pages, which is high in virtual machines.
#include "xml/XmlDom.h"

#include "Ratio.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <time.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "CountingAllocator.h"

namespace {

// Times are the processor time of this thread (user and system, so page faults count), which a
// machine busy with other work changes far less than the time on the wall.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    [[maybe_unused]] static constexpr bool is_steady = true;
    static time_point now()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec));
    }
};

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

constexpr double MB = 1024.0 * 1024.0;

// ---- Generated input ----

// A small deterministic generator (linear congruential), so that every run reads the same text.
class Random {
public:
    explicit Random(std::uint32_t seed)
        : m_state(seed)
    {
    }
    std::uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int Below(int limit) { return static_cast<int>(Next() % static_cast<std::uint32_t>(limit)); }
    const char* Pick(const std::vector<const char*>& words) { return words[static_cast<std::size_t>(Below(static_cast<int>(words.size())))]; }

private:
    std::uint32_t m_state;
};

const std::vector<const char*> kWords = { "model", "rate", "level", "flow", "stock", "delay", "growth", "time",
    "population", "capacity", "value", "index", "table", "graph", "series", "axis", "output", "input", "loop",
    "step", "žluťoučký", "kůň", "úpěl", "ďábelské", "ódy", "přesně", "hodnota", "čas" };
const std::vector<const char*> kIdentifiers = { "Population", "BirthRate", "DeathRate", "Capacity", "Stock1",
    "Flow_in", "Flow_out", "Delay3", "Smooth", "Level_A", "Level_B", "Aux12", "Price", "Demand", "Supply" };

std::string Number(Random& random)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", random.Below(100000) - 20000, random.Below(1000));
    return text;
}

// A model file as the workbench writes it: the model text in a CDATA section, then panels with
// graphs, axes and series, indented, lines ended by CR LF, no declaration.
std::string GenerateModelFile(std::size_t targetBytes)
{
    Random random(20261212);
    std::string text = "<data>\r\n<model lang=\"1\">\r\n<![CDATA[\r\n";
    // About a fifth of the file is model text.
    while (text.size() < targetBytes / 5) {
        text += "  ";
        text += random.Pick(kIdentifiers);
        text += std::to_string(random.Below(50));
        text += " := ";
        text += random.Pick(kIdentifiers);
        text += random.Below(3) == 0 ? " * " : " + ";
        text += Number(random);
        text += random.Below(4) == 0 ? " < " : " / ";
        text += random.Pick(kIdentifiers);
        text += "; { ";
        text += random.Pick(kWords);
        text += " }\r\n";
    }
    text += "]]>\r\n</model>\r\n<panels>\r\n";
    int panel = 0;
    while (text.size() < targetBytes) {
        ++panel;
        text += "    <panel type=\"g\" position=\"" + std::to_string(panel) + "\" width=\"" + std::to_string(200 + random.Below(600))
            + "\" height=\"" + std::to_string(150 + random.Below(400)) + "\">\r\n";
        text += "          <graph title=\"Graf &quot;" + std::string(random.Pick(kWords)) + "&quot; &amp; " + random.Pick(kWords)
            + "\" legend=\"True\" crossHair=\"False\">\r\n";
        for (const char* axis : { "axisX", "axisY" })
            text += std::string("               <") + axis + " title=\"" + random.Pick(kWords) + " &lt;" + random.Pick(kWords)
                + "&gt;\" min=\"" + Number(random) + "\" max=\"" + Number(random)
                + "\" eFormat=\"False\" grid=\"True\" line0=\"" + (random.Below(2) ? "True" : "False") + "\"/>\r\n";
        text += "               <series>\r\n";
        const int series = 1 + random.Below(8);
        for (int s = 0; s < series; ++s)
            text += std::string("                   <serie name=\"") + random.Pick(kIdentifiers) + "&#13;&#10;" + random.Pick(kWords)
                + "\" varX=\"time\" varY=\"" + random.Pick(kIdentifiers) + "\" line=\"" + std::to_string(random.Below(4))
                + "\" color=\"" + std::to_string(random.Next() & 0xFFFFFF) + "\" point=\"" + std::to_string(random.Below(6))
                + "\" lock=\"False\"/>\r\n";
        text += "               </series>\r\n          </graph>\r\n     </panel>\r\n";
    }
    text += "</panels>\r\n</data>\r\n";
    return text;
}

void AppendSentence(std::string& text, Random& random, int depth)
{
    const int words = 4 + random.Below(14);
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            text += ' ';
        switch (random.Below(24)) {
        case 0:
            text += "<b>" + std::string(random.Pick(kWords)) + "</b>";
            break;
        case 1:
            text += "<i class=\"em\">" + std::string(random.Pick(kWords)) + " " + random.Pick(kWords) + "</i>";
            break;
        case 2:
            text += "&amp;";
            break;
        case 3:
            text += "&lt;" + std::string(random.Pick(kWords)) + "&gt;";
            break;
        case 4:
            text += "&#38;&#x3C;";
            break;
        case 5:
            if (depth < 12) {
                text += "<span lang=\"cs\" id=\"s" + std::to_string(random.Next() % 100000) + "\">";
                AppendSentence(text, random, depth + 1);
                text += "</span>";
                break;
            }
            [[fallthrough]];
        default:
            text += random.Pick(kWords);
        }
    }
    text += '.';
}

void AppendSection(std::string& text, Random& random, int depth, std::size_t targetBytes)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    text += indent + "<section id=\"sec" + std::to_string(random.Next() % 1000000) + "\" level=\"" + std::to_string(depth)
        + "\" title=\"" + random.Pick(kWords) + " " + random.Pick(kWords) + "\">\n";
    const int parts = 3 + random.Below(8);
    for (int p = 0; p < parts && text.size() < targetBytes; ++p) {
        switch (random.Below(10)) {
        case 0:
            text += indent + "  <!-- " + random.Pick(kWords) + " " + random.Pick(kWords) + " -->\n";
            break;
        case 1:
            text += indent + "  <code lang=\"model\"><![CDATA[if (" + random.Pick(kIdentifiers) + " < " + Number(random) + " && x > 0) { y := "
                + random.Pick(kIdentifiers) + " & 1; }]]></code>\n";
            break;
        case 2:
            text += indent + "  <?page-break before=\"" + random.Pick(kWords) + "\"?>\n";
            break;
        case 3:
            if (depth < 8) {
                AppendSection(text, random, depth + 1, targetBytes);
                break;
            }
            [[fallthrough]];
        case 4:
            text += indent + "  <list type=\"bullet\">\n";
            for (int i = 0, n = 2 + random.Below(5); i < n; ++i) {
                text += indent + "    <item n=\"" + std::to_string(i + 1) + "\">";
                AppendSentence(text, random, 0);
                text += "</item>\n";
            }
            text += indent + "  </list>\n";
            break;
        case 5:
            text += indent + "  <table rows=\"3\" cols=\"3\">";
            for (int r = 0; r < 3; ++r) {
                text += "<tr>";
                for (int c = 0; c < 3; ++c)
                    text += "<td align=\"right\">" + Number(random) + "</td>";
                text += "</tr>";
            }
            text += "</table>\n";
            break;
        default:
            text += indent + "  <p class=\"body\" style=\"margin-left:" + std::to_string(random.Below(40)) + "pt\">";
            AppendSentence(text, random, 0);
            text += ' ';
            AppendSentence(text, random, 0);
            text += "</p>\n";
        }
    }
    text += indent + "</section>\n";
}

// A document: sections nested up to nine deep holding paragraphs of mixed content (text,
// inline elements, entity and character references, UTF-8), lists, tables, code in CDATA,
// comments and processing instructions.
std::string GenerateDocument(std::size_t targetBytes)
{
    Random random(4242);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- generated document -->\n<book id=\"b1\" xml:lang=\"cs\">\n";
    while (text.size() < targetBytes)
        AppendSection(text, random, 1, targetBytes);
    text += "</book>\n";
    return text;
}

// ---- The three libraries ----

// What one library does with one text: parse it (counting elements to check that the three
// read the same tree) and write it back.
struct Result {
    double parseSeconds = 0;
    double writeSeconds = 0;
    MemoryUse parseMemory;
    MemoryUse writeMemory;
    long elements = 0;
    std::size_t writtenBytes = 0;
    std::string error;
};

// Runs `step` until it has taken at least `budget` seconds in all and at least three times
// (at most 50), and gives the fastest run.
double Fastest(const std::function<void()>& step, double budget = 0.6)
{
    double best = 1e30;
    double total = 0;
    for (int run = 0; run < 50 && (run < 3 || total < budget); ++run) {
        const auto from = Clock::now();
        step();
        const double seconds = Seconds(from, Clock::now());
        best = std::min(best, seconds);
        total += seconds;
    }
    return best;
}

using namespace XmlDom;

XmlRef<IXmlDocument> OursParse(const std::string& text)
{
    XmlRef<IXmlDocument> document = MakeXmlDocument("", "1.0", "", MakeXmlNameTable());
    document->SetKeepWhiteSpace(false);
    document->LoadFromText(text);
    return document;
}

// The compact writer is the one a document that keeps white space uses.
std::string OursWrite(const XmlRef<IXmlDocument>& document)
{
    document->SetKeepWhiteSpace(true);
    std::string text = document->GetXml();
    document->SetKeepWhiteSpace(false);
    return text;
}

long OursCount(const XmlRef<IXmlNode>& node)
{
    long count = node->GetNodeType() == ELEMENT_NODE ? 1 : 0;
    const XmlRef<IXmlNodeList> children = node->GetChildNodes();
    for (int i = 0; i < children->GetLength(); ++i)
        count += OursCount(children->Item(i));
    return count;
}

Result MeasureOurs(const std::string& text)
{
    Result result;
    try {
        {
            const MemoryWindow window;
            XmlRef<IXmlDocument> document = OursParse(text);
            result.parseMemory = window.Use();
        }
        result.parseSeconds = Fastest([&] { OursParse(text); });
        XmlRef<IXmlDocument> document = OursParse(text);
        result.elements = OursCount(XmlRef<IXmlNode>(document));
        {
            const MemoryWindow window;
            result.writtenBytes = OursWrite(document).size();
            result.writeMemory = window.Use();
        }
        result.writeSeconds = Fastest([&] { OursWrite(document); });
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    return result;
}

constexpr unsigned kPugiParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;
constexpr unsigned kPugiFormat = pugi::format_raw | pugi::format_no_declaration;

class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

std::string PugiWrite(const pugi::xml_document& document)
{
    StringWriter writer;
    document.save(writer, "", kPugiFormat, pugi::encoding_utf8);
    return std::move(writer.text);
}

long PugiCount(const pugi::xml_node& node)
{
    long count = node.type() == pugi::node_element ? 1 : 0;
    for (const pugi::xml_node& child : node.children())
        count += PugiCount(child);
    return count;
}

Result MeasurePugi(const std::string& text)
{
    Result result;
    auto parse = [&](pugi::xml_document& document) {
        const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), kPugiParse, pugi::encoding_utf8);
        if (!parsed)
            result.error = parsed.description();
    };
    {
        const MemoryWindow window;
        {
            pugi::xml_document document;
            parse(document);
            result.parseMemory = window.Use();
        }
    }
    if (!result.error.empty())
        return result;
    result.parseSeconds = Fastest([&] {
        pugi::xml_document document;
        parse(document);
    });
    pugi::xml_document document;
    parse(document);
    result.elements = PugiCount(document);
    {
        const MemoryWindow window;
        result.writtenBytes = PugiWrite(document).size();
        result.writeMemory = window.Use();
    }
    result.writeSeconds = Fastest([&] { PugiWrite(document); });
    return result;
}

constexpr int kLibxmlOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

xmlDocPtr LibxmlParse(const std::string& text)
{
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xml", nullptr, kLibxmlOptions);
}

std::size_t LibxmlWrite(xmlDocPtr document)
{
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(document, &text, &size);
    xmlFree(text);
    return static_cast<std::size_t>(size);
}

long LibxmlCount(xmlNodePtr node)
{
    long count = 0;
    for (; node; node = node->next)
        count += (node->type == XML_ELEMENT_NODE ? 1 : 0) + LibxmlCount(node->children);
    return count;
}

Result MeasureLibxml(const std::string& text)
{
    Result result;
    {
        const MemoryWindow window;
        xmlDocPtr document = LibxmlParse(text);
        result.parseMemory = window.Use();
        if (!document) {
            const xmlError* error = xmlGetLastError();
            result.error = error && error->message ? error->message : "parse error";
            return result;
        }
        xmlFreeDoc(document);
    }
    result.parseSeconds = Fastest([&] { xmlFreeDoc(LibxmlParse(text)); });
    xmlDocPtr document = LibxmlParse(text);
    result.elements = LibxmlCount(document->children);
    {
        const MemoryWindow window;
        result.writtenBytes = LibxmlWrite(document);
        result.writeMemory = window.Use();
    }
    result.writeSeconds = Fastest([&] { LibxmlWrite(document); });
    xmlFreeDoc(document);
    return result;
}

// ---- Report ----

void PrintRow(const char* name, const Result& result, double megabytes)
{
    if (!result.error.empty()) {
        std::printf("  %-14s failed: %s\n", name, result.error.c_str());
        return;
    }
    std::printf("  %-14s %9.1f %9.1f %10.2f %9.2f %11llu %10.2f %9ld %10zu\n", name, megabytes / result.parseSeconds,
        megabytes / result.writeSeconds, result.parseMemory.peakBytes / MB, result.parseMemory.retainedBytes / MB,
        static_cast<unsigned long long>(result.parseMemory.allocations), result.writeMemory.peakBytes / MB, result.elements,
        result.writtenBytes);
}

// Ours against a peer: how many times the time, the memory and the allocations of ours are
// those of the peer (above 1: ours costs more).
void PrintRatio(const char* name, const Result& ours, const Result& peer)
{
    if (!ours.error.empty() || !peer.error.empty())
        return;
    std::printf("  %-14s %8.2fx %8.2fx %9.2fx %8.2fx %10.2fx %9.2fx\n", name, ours.parseSeconds / peer.parseSeconds,
        ours.writeSeconds / peer.writeSeconds, ours.parseMemory.peakBytes / peer.parseMemory.peakBytes,
        ours.parseMemory.retainedBytes / peer.parseMemory.retainedBytes,
        static_cast<double>(ours.parseMemory.allocations) / static_cast<double>(peer.parseMemory.allocations),
        ours.writeMemory.peakBytes / peer.writeMemory.peakBytes);
}

struct Summary {
    std::string name;
    double size = 0;
    double parseVsPugi = 0, parseVsLibxml = 0, writeVsPugi = 0, writeVsLibxml = 0, memVsPugi = 0, memVsLibxml = 0;
    // Reading our binary form of the same tree against parsing its text (time; below 1: faster).
    double binaryVsText = 0;
};

std::vector<Summary> g_summary;

// Our binary form of the same tree, which has no peer: what writing and reading it take.
struct BinaryResult {
    double megabytes = 0;
    double writeSeconds = 0;
    double readSeconds = 0;
    double readPeakBytes = 0;
    std::string error;
};

BinaryResult MeasureOursBinary(const std::string& text)
{
    BinaryResult result;
    try {
        XmlRef<IXmlDocument> document = OursParse(text);
        std::string binary;
        result.writeSeconds = Fastest([&] { binary = document->GetBinaryForm(); });
        {
            const MemoryWindow window;
            XmlRef<IXmlDocument> copy = MakeXmlDocument("", "1.0", "", MakeXmlNameTable());
            copy->LoadFromText(binary);
            result.readPeakBytes = window.Use().peakBytes;
        }
        result.readSeconds = Fastest([&] {
            XmlRef<IXmlDocument> copy = MakeXmlDocument("", "1.0", "", MakeXmlNameTable());
            copy->LoadFromText(binary);
        });
        result.megabytes = static_cast<double>(binary.size()) / MB;
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    return result;
}

std::vector<std::pair<std::string, BinaryResult>> g_binary;

void Compare(const std::string& name, const std::string& text)
{
    const double megabytes = static_cast<double>(text.size()) / MB;
    std::printf("\n== %s: %.2f MB ==\n", name.c_str(), megabytes);
    std::printf("  %-14s %9s %9s %10s %9s %11s %10s %9s %10s\n", "", "parse", "write", "parse peak", "tree", "parse", "write peak",
        "elements", "written");
    std::printf("  %-14s %9s %9s %10s %9s %11s %10s %9s %10s\n", "", "MB/s", "MB/s", "MB", "MB", "allocs", "MB", "", "bytes");
    const Result ours = MeasureOurs(text);
    const Result pugi = MeasurePugi(text);
    const Result libxml = MeasureLibxml(text);
    PrintRow("ours", ours, megabytes);
    PrintRow("pugixml", pugi, megabytes);
    PrintRow("libxml2", libxml, megabytes);
    std::printf("  %-14s %9s %9s %10s %9s %11s %10s   (time and memory of ours / peer)\n", "", "parse", "write", "parse peak", "tree",
        "allocs", "write peak");
    PrintRatio("ours/pugixml", ours, pugi);
    PrintRatio("ours/libxml2", ours, libxml);
    const BinaryResult binary = MeasureOursBinary(text);
    g_binary.emplace_back(name, binary);
    if (ours.error.empty() && pugi.error.empty() && libxml.error.empty() && binary.error.empty()) {
        if (ours.elements != pugi.elements || ours.elements != libxml.elements)
            std::printf("  note: the element counts differ\n");
        g_summary.push_back({ name, megabytes, ours.parseSeconds / pugi.parseSeconds, ours.parseSeconds / libxml.parseSeconds,
            ours.writeSeconds / pugi.writeSeconds, ours.writeSeconds / libxml.writeSeconds,
            ours.parseMemory.peakBytes / pugi.parseMemory.peakBytes, ours.parseMemory.peakBytes / libxml.parseMemory.peakBytes,
            binary.readSeconds / ours.parseSeconds });
    }
}

void PrintBinary(const std::string& name, const BinaryResult& result)
{
    if (!result.error.empty()) {
        std::printf("  %-46s failed: %s\n", name.c_str(), result.error.c_str());
        return;
    }
    std::printf("  %-46s %7.2f MB binary, write %7.1f MB/s, read %7.1f MB/s, read peak %.2f MB\n", name.c_str(), result.megabytes,
        result.megabytes / result.writeSeconds, result.megabytes / result.readSeconds, result.readPeakBytes / MB);
}

// Parse speed of ours and pugixml on one shape at growing sizes. A linear parse keeps its MB/s as
// the input grows, a quadratic one loses half of it each time the size doubles; a tree that
// outgrows the caches costs some speed in any library, which is why the share that ours keeps
// is set beside the share that pugixml keeps on the same input in the same run. So is the share
// that one plain copy of the input keeps: a tree that owns its texts copies them at least once,
// and where the parse is little more than that copy (long texts), it falls off as the copy does
// when the input no longer fits the caches. The three are timed in turns, so that a change in
// the load of the machine falls on all alike.
struct ScalingRow {
    std::string name;
    std::vector<double> megabytes, ours, pugi, copy, oursWrite, oursTree, pugiTree;
    std::string error;
};

std::vector<ScalingRow> g_scaling;

void Scaling(const char* name, const std::function<std::string(int)>& make, const std::vector<int>& sizes)
{
    ScalingRow row;
    row.name = name;
    for (const int size : sizes) {
        const std::string text = make(size);
        const double megabytes = static_cast<double>(text.size()) / MB;
        double oursBest = 1e30, pugiBest = 1e30, copyBest = 1e30, oursWrite = 0, oursTree = 0, pugiTree = 0;
        std::string copy(text.size(), ' ');
        try {
            {
                const MemoryWindow window;
                XmlRef<IXmlDocument> document = OursParse(text);
                oursTree = window.Use().retainedBytes / MB;
            }
            {
                const MemoryWindow window;
                pugi::xml_document document;
                document.load_buffer(text.data(), text.size(), kPugiParse, pugi::encoding_utf8);
                pugiTree = window.Use().retainedBytes / MB;
            }
            double total = 0;
            for (int round = 0; round < 40 && (round < 5 || total < 0.4); ++round) {
                auto from = Clock::now();
                OursParse(text);
                const double ours = Seconds(from, Clock::now());
                from = Clock::now();
                {
                    pugi::xml_document document;
                    document.load_buffer(text.data(), text.size(), kPugiParse, pugi::encoding_utf8);
                }
                const double pugi = Seconds(from, Clock::now());
                from = Clock::now();
                std::memcpy(copy.data(), text.data(), text.size());
                const double copied = Seconds(from, Clock::now());
                oursBest = std::min(oursBest, ours);
                pugiBest = std::min(pugiBest, pugi);
                copyBest = std::min(copyBest, copied);
                total += ours + pugi + copied;
            }
            XmlRef<IXmlDocument> document = OursParse(text);
            oursWrite = megabytes / Fastest([&] { OursWrite(document); }, 0.2);
        } catch (const std::exception& error) {
            row.error = std::to_string(size) + " MB: " + error.what();
            break;
        }
        row.megabytes.push_back(megabytes);
        row.ours.push_back(megabytes / oursBest);
        row.pugi.push_back(megabytes / pugiBest);
        row.copy.push_back(megabytes / copyBest);
        row.oursWrite.push_back(oursWrite);
        row.oursTree.push_back(oursTree);
        row.pugiTree.push_back(pugiTree);
    }
    if (!row.error.empty()) {
        std::printf("  %-18s failed at %s\n", name, row.error.c_str());
    } else {
        for (std::size_t i = 0; i < row.megabytes.size(); ++i)
            std::printf("  %-18s %6.2f %9.1f %9.1f %9.1f %9.1f %9.1f  %s\n", i == 0 ? name : "", row.megabytes[i], row.ours[i],
                row.pugi[i], row.oursWrite[i], row.oursTree[i], row.pugiTree[i], Ratio(row.pugi[i], row.ours[i], 2.5).c_str());
    }
    g_scaling.push_back(std::move(row));
}

std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::string();
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}

int main(int argc, char** argv)
{
    // Before libxml2 allocates anything, so that every block it frees was counted.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);
    xmlInitParser();
    pugi::set_memory_management_functions(CountedMalloc, CountedFree);

    std::printf("XML parse and write: ours (XmlDom) against pugixml %d.%d and libxml2 %s\n", PUGIXML_VERSION / 1000,
        PUGIXML_VERSION % 1000 / 10, LIBXML_DOTTED_VERSION);
    std::printf("Speed is the best of several runs; memory is what the step allocates above where it started\n"
                "(parse peak: the most held during parsing; tree: what the parsed tree holds; write peak: the\n"
                "most held while writing the text into memory).\n");

    // With --scaling only the scaling shapes run (those named after it, or all of them).
    const bool scalingOnly = argc > 1 && std::strcmp(argv[1], "--scaling") == 0;
    std::vector<std::string> shapes;
    if (scalingOnly)
        for (int i = 2; i < argc; ++i)
            shapes.emplace_back(argv[i]);
    const auto wanted = [&](const char* shape) {
        return shapes.empty() || std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
    };
    const auto scaling = [&](const char* shape, const std::function<std::string(int)>& make) {
        if (wanted(shape))
            Scaling(shape, make, { 1, 4, 16 });
    };

    std::vector<std::pair<std::string, std::string>> inputs;
    if (!scalingOnly)
        inputs.emplace_back("model file (generated)", GenerateModelFile(4 << 20));
    if (!scalingOnly)
        inputs.emplace_back("document (generated)", GenerateDocument(4 << 20));
    std::vector<std::string> files;
    for (int i = 1; i < argc && !scalingOnly; ++i)
        files.emplace_back(argv[i]);
    if (files.empty() && !scalingOnly)
        files = { "/usr/share/mime/packages/freedesktop.org.xml", "/usr/share/vulkan/registry/vk.xml" };
    for (const std::string& path : files) {
        std::string text = ReadFile(path);
        if (!text.empty())
            inputs.emplace_back(path, std::move(text));
        else if (argc > 1)
            std::printf("cannot read %s\n", path.c_str());
    }

    for (const auto& [name, text] : inputs)
        Compare(name, text);

    if (!scalingOnly) {
        std::printf("\n== Summary: time and parse peak memory of ours / peer (above 1: ours costs more) ==\n");
        std::printf("  %-46s %8s %9s %10s %9s %10s %10s %10s\n", "", "parse", "parse", "write", "write", "memory", "memory", "binary");
        std::printf("  %-46s %8s %9s %10s %9s %10s %10s %10s\n", "", "/pugixml", "/libxml2", "/pugixml", "/libxml2", "/pugixml", "/libxml2",
            "read/parse");
        for (const Summary& row : g_summary)
            std::printf("  %-46s %7.2fx %8.2fx %9.2fx %8.2fx %9.2fx %9.2fx %9.2fx\n", row.name.c_str(), row.parseVsPugi, row.parseVsLibxml,
                row.writeVsPugi, row.writeVsLibxml, row.memVsPugi, row.memVsLibxml, row.binaryVsText);
        std::printf("  %-46s %7.2fx %8.2fx %9.2fx %8.2fx %9.2fx %9.2fx %9.2fx\n", "(target: at most)", 2.5, 0.5, 1.0, 1.0, 1.5,
            1.0, 1.0);
        std::printf("  (binary read/parse: reading our binary form of the tree against parsing its text)\n");

        std::printf("\n== Binary form of ours (no peer) ==\n");
        for (const auto& [name, result] : g_binary)
            PrintBinary(name, result);
    }

    std::printf("\n== Scaling: parse speed of ours and pugixml as the input grows (best of runs taken in turns) ==\n");
    std::printf("  %-18s %6s %9s %9s %9s %9s %9s  %s\n", "", "input", "parse", "parse", "write", "tree", "tree", "parse time");
    std::printf("  %-18s %6s %9s %9s %9s %9s %9s  %s\n", "", "MB", "ours", "pugixml", "ours", "ours", "pugixml", "ours/peer");
    std::printf("  %-18s %6s %9s %9s %9s %9s %9s\n", "", "", "MB/s", "MB/s", "MB/s", "MB", "MB");
    scaling("document", [](int n) { return GenerateDocument(static_cast<std::size_t>(n) << 20); });
    scaling("siblings", [](int n) { return "<r>" + Repeat("<e a=\"1\"/>", n * 100000) + "</r>"; });
    scaling("one long text", [](int n) { return "<r>" + Repeat("abc &amp; def ", n * 80000) + "</r>"; });
    scaling("one long CDATA", [](int n) { return "<r><![CDATA[" + Repeat("x ] y ]] z", n * 100000) + "]]></r>"; });
    scaling("one long comment", [](int n) { return "<r><!--" + Repeat("x - y -", n * 130000) + "--></r>"; });
    scaling("many attributes", [](int n) {
        std::string text = "<r";
        for (int i = 0; i < n * 88000; ++i)
            text += " a" + std::to_string(i) + "=\"v\"";
        return text + "/>";
    });
    scaling("deep nesting", [](int n) {
        const std::string open = Repeat("<d>", XML_MAX_DEPTH - 2);
        const std::string close = Repeat("</d>", XML_MAX_DEPTH - 2);
        return "<r>" + Repeat(open + close, n * 150) + "</r>";
    });

    std::printf("\n== Scaling summary: the share of its parse speed at the smallest size that each keeps at the largest ==\n");
    std::printf("  %-18s %9s %9s %12s %9s\n", "", "ours", "pugixml", "ours/pugixml", "one copy");
    for (const ScalingRow& row : g_scaling) {
        if (!row.error.empty() || row.ours.size() < 2)
            continue;
        const double ours = row.ours.back() / row.ours.front();
        const double pugi = row.pugi.back() / row.pugi.front();
        const double copy = row.copy.back() / row.copy.front();
        std::printf("  %-18s %8.0f%% %8.0f%% %11.2fx %8.0f%%\n", row.name.c_str(), 100 * ours, 100 * pugi, ours / pugi, 100 * copy);
    }
    std::printf("  (linear: ours keeps about what pugixml keeps; one copy: a memcpy of the input, the least a tree\n"
                "   that owns its texts does, which is all that long texts cost)\n");

    xmlCleanupParser();
    return 0;
}
