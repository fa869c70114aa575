// The model file writer and reader.
#include "app/ModelFile.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Rtl.h"
#include "xml/XmlDom.h"

#include <exception>

namespace ModelFile {

namespace {

// BuildModelFile puts these strings in place of the section lines and ModelLinesFromFileText looks
// for the same ones, with the array index as the section number. With a changed string or order,
// files already saved would open with a bare marker in the text or with section lines swapped.
const char* const kMarkers[ModelText::kSectionCount] = {
    "{0007B8F0-3435-46BB-BF59-1D3652E6B7A2}",
    "{019971D6-4685-11D2-B48A-0000F87572EB}",
    "{0407F754-C199-403e-B89B-1D8E1FF3DC79}",
};

const char* BoolText(bool value)
{
    return value ? "True" : "False";
}

// A tag's attributes, written as ` name="value"` with nothing else in between.
class Tag {
public:
    // `indent` is a number of blanks and must not be negative, since the cast would turn it into a
    // huge length. The element name goes in unescaped.
    Tag(int indent, std::string_view name)
        : m_text(static_cast<size_t>(indent), ' ')
    {
        m_text += '<';
        m_text += name;
    }
    // Attributes appear in the file in the order of the chained calls. Only the value is escaped,
    // so `name` must already be a valid XML name.
    Tag& Attr(std::string_view name, std::string_view value)
    {
        m_text += ' ';
        m_text += name;
        m_text += "=\"";
        m_text += EscapeAttribute(value);
        m_text += '"';
        return *this;
    }
    Tag& Attr(std::string_view name, long long value) { return Attr(name, std::to_string(value)); }
    // Without this overload a plain int would be ambiguous, because its conversions to long long,
    // bool and double rank equally.
    Tag& Attr(std::string_view name, int value) { return Attr(name, static_cast<long long>(value)); }
    Tag& Attr(std::string_view name, bool value) { return Attr(name, std::string_view(BoolText(value))); }
    Tag& Attr(std::string_view name, double value) { return Attr(name, qv::FloatToStr(value)); }
    // A string literal would otherwise choose the bool overload, because the built-in
    // pointer-to-bool conversion wins over the one to string_view, and "g" would be written as
    // "True".
    Tag& Attr(std::string_view name, const char* value) { return Attr(name, std::string_view(value)); }
    Tag& Attr(std::string_view name, const std::string& value) { return Attr(name, std::string_view(value)); }
    std::string Open() const { return m_text + ">"; }
    std::string Empty() const { return m_text + "/>"; }

private:
    std::string m_text;
};

std::string EndTag(int indent, std::string_view name)
{
    return std::string(static_cast<size_t>(indent), ' ') + "</" + std::string(name) + ">";
}

// The cast matters where char is signed: the byte 0xE1 would be -31 there, count as a blank and be
// trimmed from the text's ends.
bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// The model text as the element's escaped text, trimmed as a CDATA text would come back.
std::string EscapedElementText(std::string_view text)
{
    // The second loop stops at `start`, so a text of blanks alone gives an empty result. The text
    // "  a<b" followed by CR LF becomes "a&lt;b"; blanks and line breaks inside it stay.
    size_t start = 0;
    while (start < text.size() && IsBlankOrControl(text[start]))
        ++start;
    size_t end = text.size();
    while (end > start && IsBlankOrControl(text[end - 1]))
        --end;
    std::string result;
    for (char c : text.substr(start, end - start)) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        // Escaping this character is what breaks up the terminator: "]]>" goes out as "]]&gt;".
        case '>':
            result += "&gt;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// The attribute names must match those ReadAxis asks for. A renamed one would raise no error on
// reading but come back as zero, false or an empty text.
void AppendAxis(ModelText::Lines& lines, std::string_view name, const Axis& axis)
{
    lines.push_back(Tag(15, name)
                        .Attr("title", axis.title)
                        .Attr("min", axis.min)
                        .Attr("max", axis.max)
                        .Attr("eFormat", axis.exponent)
                        .Attr("grid", axis.grid)
                        .Attr("line0", axis.line0)
                        .Empty());
}

// The order of the children is part of the format: ReadGraphPanel takes the x axis, the y axis and
// the series by their positions 0, 1 and 2, not by their names.
void AppendGraph(ModelText::Lines& lines, const Graph& graph)
{
    lines.push_back(
        Tag(10, "graph").Attr("title", graph.title).Attr("legend", graph.legend).Attr("crossHair", graph.crossHair).Open());
    AppendAxis(lines, "axisX", graph.x);
    AppendAxis(lines, "axisY", graph.y);
    // Written even for a graph without series, because the reader fetches the third child in any
    // case and fails when it is missing.
    lines.push_back(Tag(15, "series").Open());
    for (const Serie& serie : graph.series) {
        lines.push_back(Tag(19, "serie")
                            .Attr("name", serie.name)
                            .Attr("varX", serie.varX)
                            .Attr("varY", serie.varY)
                            .Attr("line", serie.line)
                            .Attr("color", static_cast<long long>(serie.color))
                            .Attr("point", serie.point)
                            .Attr("lock", serie.lock)
                            .Empty());
    }
    lines.push_back(EndTag(15, "series"));
    lines.push_back(EndTag(10, "graph"));
}

}

std::string_view SectionMarker(int which)
{
    // An index outside the array gives an empty view instead of a read past its end.
    if (which < 0 || which >= ModelText::kSectionCount)
        return {};
    return kMarkers[which];
}

// CR and LF become references because an XML parser turns literal line breaks in an attribute
// value into blanks. Each input character is looked at once, so the "&" of a reference just
// written is not escaped again.
std::string EscapeAttribute(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '"':
            result += "&quot;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '&':
            result += "&amp;";
            break;
        case '\r':
            result += "&#13;";
            break;
        case '\n':
            result += "&#10;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

ModelText::Lines BuildModelFile(int languageIndex, const ModelText::Lines& editorLines, const std::vector<Panel>& panels)
{
    // The editor's text: its lines joined with CR LF, no break after the last one.
    std::string text;
    for (size_t i = 0; i < editorLines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += editorLines[i];
    }
    // Only the first occurrence of each section line becomes a marker; a repeated one stays as
    // ordinary text. ModelLinesFromFileText reverses this in the same way.
    for (int which = 0; which < ModelText::kSectionCount; ++which)
        text = ModelText::ReplaceFirst(std::move(text), ModelText::SectionLine(which), SectionMarker(which));

    ModelText::Lines lines;
    lines.push_back(Tag(0, "data").Open());
    // Tested after the markers are in, so the test sees the very text that would go into the CDATA
    // section.
    if (text.find("]]>") == std::string::npos) {
        lines.push_back(Tag(0, "model").Attr("lang", languageIndex).Open());
        lines.push_back("<![CDATA[");
        // The whole model text is one entry with its CR LF pairs inside, so the number of returned
        // entries is not the number of lines in the file. Joining also puts a line break before
        // and after the text within the CDATA section.
        lines.push_back(std::move(text));
        lines.push_back("]]>");
        lines.push_back(EndTag(0, "model"));
    } else {
        // A CDATA section cannot hold its own terminator, and splitting it would join the parts
        // with a blank on reading; the escaped element text reads back unchanged.
        lines.push_back(Tag(0, "model").Attr("lang", languageIndex).Open() + EscapedElementText(text) + EndTag(0, "model"));
    }
    lines.push_back(Tag(0, "panels").Open());
    for (const Panel& panel : panels) {
        lines.push_back(Tag(4, "panel")
                            .Attr("type", panel.type)
                            .Attr("position", panel.position)
                            .Attr("width", panel.width)
                            .Attr("height", panel.height)
                            .Open());
        // Other panel types are written with their type, position and size but no children; the
        // reader passes over them.
        if (panel.type == "g")
            AppendGraph(lines, panel.graph);
        lines.push_back(EndTag(5, "panel"));
    }
    lines.push_back(EndTag(0, "panels"));
    lines.push_back(EndTag(0, "data"));
    return lines;
}

std::string ModelFileBytes(int languageIndex, const ModelText::Lines& editorLines, const std::vector<Panel>& panels)
{
    return ModelText::JoinLines(BuildModelFile(languageIndex, editorLines, panels));
}

// ---- Reading ----------------------------------------------------------------------------------

namespace {

using XmlDom::IXmlNode;
using XmlDom::XmlRef;

// Carries an exception of the target through the reader's conversion of library messages.
struct TargetFailure {
    // A target may throw qv::Exception too. Wrapped in this unrelated type, it escapes the handler
    // in ReadModelFile that converts and prefixes library messages.
    std::exception_ptr error;
};

// A fault of the file that the reader itself names, in a UTF-8 message that names the file.
struct FileFault {
    std::string message;
};

// Calls to the target go through here, while reading from the XML nodes stays outside the lambda.
// A read moved inside would have its library error passed on unconverted and perhaps without the
// file name.
template <class Call>
void ToTarget(Call&& call)
{
    try {
        call();
    } catch (...) {
        throw TargetFailure {std::current_exception()};
    }
}

// The library's messages are Windows-1251 text with the file name appended as it was given;
// people read UTF-8, so the text around the path is converted and the path kept.
std::string MessageToUtf8(const std::string& message, const std::string& path)
{
    size_t at = path.empty() ? std::string::npos : message.find(path);
    if (at == std::string::npos)
        return qv::CodePageToUtf8(message, 1251);
    // The path is already UTF-8. Converted as Windows-1251, each byte would count as a character
    // of its own, so a two-byte "ž" would turn into two other characters.
    return qv::CodePageToUtf8(message.substr(0, at), 1251) + path + qv::CodePageToUtf8(message.substr(at + path.size()), 1251);
}

// The fallbacks for missing attributes differ from the defaults in Axis: an axis without "max" and
// "grid" reads as 0 and false, not as 10 and true.
Axis ReadAxis(IXmlNode& node)
{
    Axis axis;
    axis.title = node.GetAttribute("title", "");
    axis.min = node.GetAttributeAsFloat("min", 0.0);
    axis.max = node.GetAttributeAsFloat("max", 0.0);
    axis.exponent = node.GetAttributeAsBoolean("eFormat", false);
    axis.grid = node.GetAttributeAsBoolean("grid", false);
    axis.line0 = node.GetAttributeAsBoolean("line0", false);
    return axis;
}

// Missing attributes read as empty, zero or false. The cast keeps the line style modulo 256, so
// 260 is read as 4 and -1 as 255.
Serie ReadSerie(IXmlNode& node)
{
    Serie serie;
    serie.name = node.GetAttribute("name", "");
    serie.varX = node.GetAttribute("varX", "");
    serie.varY = node.GetAttribute("varY", "");
    // The line style is kept in one byte.
    serie.line = static_cast<std::uint8_t>(node.GetAttributeAsInteger("line", 0));
    serie.color = node.GetAttributeAsInteger("color", 0);
    serie.point = node.GetAttributeAsInteger("point", 0);
    serie.lock = node.GetAttributeAsBoolean("lock", false);
    return serie;
}

// One graph panel: the graph is added first, so a node with too few children (the library's
// index error) leaves it with what was read up to there.
void ReadGraphPanel(IXmlNode& panel, ModelFileTarget& target)
{
    // Of the panel's own attributes only the position is used here; the width and height that the
    // writer stores are not read back.
    int position = panel.GetAttributeAsInteger("position", 0);
    ToTarget([&] { target.AddGraph(position); });
    XmlRef<IXmlNode> graph = panel.GetChildNodes()->Item(0);
    std::string title = graph->GetAttribute("title", "");
    bool legend = graph->GetAttributeAsBoolean("legend", false);
    bool crossHair = graph->GetAttributeAsBoolean("crossHair", false);
    ToTarget([&] { target.SetGraphTitle(title, legend, crossHair); });
    XmlRef<XmlDom::IXmlNodeList> parts = graph->GetChildNodes();
    // `which` is both the child's position in the graph node and the axis number that SetAxis
    // expects, 0 for x and 1 for y.
    for (int which = 0; which < 2; ++which) {
        Axis axis = ReadAxis(*parts->Item(which));
        ToTarget([&] { target.SetAxis(which, axis); });
    }
    XmlRef<XmlDom::IXmlNodeList> series = parts->Item(2)->GetChildNodes();
    for (int i = 0; i < series->GetLength(); ++i) {
        // Each series is read completely before it is handed over, so a failing read never passes
        // on a half-filled one.
        Serie serie = ReadSerie(*series->Item(i));
        ToTarget([&] { target.AddSerie(serie); });
    }
}

void ReadDocument(XmlDom::IXmlDocument& document, const std::string& path, ModelFileTarget& target)
{
    document.LoadFromFile(path);
    XmlRef<XmlDom::IXmlElement> root = document.GetDocumentElement();
    // Thrown as FileFault because the message is already UTF-8 and names the file, so it must not
    // be converted again.
    if (!root)
        throw FileFault {"Soubor \"" + path + "\" neobsahuje žádný prvek XML."};

    // Without a "model" child neither SetLanguage nor SetModelLines is called, and the panels are
    // still read.
    if (XmlRef<IXmlNode> model = root->FindChildElement("model")) {
        int language = model->GetAttributeAsInteger("lang", 0);
        // -1 is what the writer stores when no language is selected; a number that names no
        // language opens the same way, with none selected, so that the user reaches the text and
        // picks one. The compile says what is wrong meanwhile.
        if (language < -1 || language >= ModelText::kLanguageCount)
            language = -1;
        ToTarget([&] { target.SetLanguage(language); });
        ModelText::Lines lines = ModelLinesFromFileText(model->GetText());
        ToTarget([&] { target.SetModelLines(lines); });
    }

    if (XmlRef<IXmlNode> panels = root->FindChildElement("panels")) {
        XmlRef<XmlDom::IXmlNodeList> children = panels->GetChildNodes();
        for (int i = 0; i < children->GetLength(); ++i) {
            XmlRef<IXmlNode> panel = children->Item(i);
            // A child without a "type" attribute compares as empty and is skipped like any other
            // type.
            if (panel->GetAttribute("type", "") == "g")
                ReadGraphPanel(*panel, target);
        }
    }
}

}

// Markers are replaced before the text is split. A text of "a", CR LF and "b" gives the three
// lines "a", "b" and an empty one; a marker that is absent adds no section line.
ModelText::Lines ModelLinesFromFileText(std::string text)
{
    for (int which = 0; which < ModelText::kSectionCount; ++which)
        text = ModelText::ReplaceFirst(std::move(text), SectionMarker(which), ModelText::SectionLine(which));
    ModelText::Lines lines = ModelText::SplitLines(text);
    lines.emplace_back();
    return lines;
}

void ReadModelFile(const std::string& path, ModelFileTarget& target)
{
    // Created outside the try block, so a failure to make the document itself passes on
    // unconverted.
    XmlRef<XmlDom::IXmlDocument> document = XmlDom::MakeXmlDocument("", "1.0", "");
    try {
        ReadDocument(*document, path, target);
    } catch (const TargetFailure& failure) {
        // Rethrows the target's own exception object, with its type and message intact.
        std::rethrow_exception(failure.error);
    } catch (const FileFault& fault) {
        throw qv::Exception(fault.message);
    } catch (const qv::Exception& error) {
        // Conversion comes before the search for the path below, which works because MessageToUtf8
        // leaves the path's bytes as they were.
        const std::string message = MessageToUtf8(error.what(), path);
        // An index error of a panel or graph node does not say which file it is in.
        if (message.find(path) == std::string::npos)
            throw qv::Exception("Soubor \"" + path + "\": " + message);
        throw qv::Exception(message);
    }
}

void ModelContent::ApplyTo(ModelFileTarget& target) const
{
    // Tests whether a language was read, not its value: a stored -1 is still handed over. Without
    // a model element the target keeps its own language and text.
    if (language)
        target.SetLanguage(*language);
    if (lines)
        target.SetModelLines(*lines);
    for (const GraphPanel& panel : graphs) {
        // AddGraph must come first, since the title, axis and series calls act on the graph added
        // last. If the target throws part-way, the graphs already added stay with it.
        target.AddGraph(panel.position);
        target.SetGraphTitle(panel.graph.title, panel.graph.legend, panel.graph.crossHair);
        target.SetAxis(0, panel.graph.x);
        target.SetAxis(1, panel.graph.y);
        for (const Serie& serie : panel.graph.series)
            target.AddSerie(serie);
    }
}

ModelContent ReadModelContent(const std::string& path)
{
    // Records the calls instead of acting on them. When reading fails, the collector is destroyed
    // with the exception and the caller receives no partial content.
    class Collector : public ModelFileTarget {
    public:
        ModelContent content;
        void SetLanguage(int index) override { content.language = index; }
        void SetModelLines(const ModelText::Lines& lines) override { content.lines = lines; }
        void AddGraph(int position) override { content.graphs.push_back({position, Graph {}}); }
        void SetGraphTitle(const std::string& title, bool legend, bool crossHair) override
        {
            // back() needs a graph in the vector; ReadGraphPanel ensures this by calling AddGraph
            // before the title, axes and series.
            Graph& graph = content.graphs.back().graph;
            graph.title = title;
            graph.legend = legend;
            graph.crossHair = crossHair;
        }
        void SetAxis(int which, const Axis& axis) override
        {
            Graph& graph = content.graphs.back().graph;
            (which == 0 ? graph.x : graph.y) = axis;
        }
        void AddSerie(const Serie& serie) override { content.graphs.back().graph.series.push_back(serie); }
    } collector;
    ReadModelFile(path, collector);
    // The explicit move is needed because a member of a local object is not moved on return by
    // itself; without it the text and graphs would be copied.
    return std::move(collector.content);
}

}
