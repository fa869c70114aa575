// The model file writer.
#include "app/ModelFile.h"

#include "platform/Exception.h"
#include "platform/Rtl.h"

#include <QFileInfo>
#include <QSaveFile>

namespace ModelFile {

namespace {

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
    Tag(int indent, std::string_view name)
        : m_text(static_cast<size_t>(indent), ' ')
    {
        m_text += '<';
        m_text += name;
    }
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
    Tag& Attr(std::string_view name, int value) { return Attr(name, static_cast<long long>(value)); }
    Tag& Attr(std::string_view name, bool value) { return Attr(name, std::string_view(BoolText(value))); }
    Tag& Attr(std::string_view name, double value) { return Attr(name, qv::FloatToStr(value)); }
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

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// The model text as the element's escaped text, trimmed as a CDATA text would come back.
std::string EscapedElementText(std::string_view text)
{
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
        case '>':
            result += "&gt;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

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

void AppendGraph(ModelText::Lines& lines, const Graph& graph)
{
    lines.push_back(
        Tag(10, "graph").Attr("title", graph.title).Attr("legend", graph.legend).Attr("crossHair", graph.crossHair).Open());
    AppendAxis(lines, "axisX", graph.x);
    AppendAxis(lines, "axisY", graph.y);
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
    if (which < 0 || which >= ModelText::kSectionCount)
        return {};
    return kMarkers[which];
}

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
    for (int which = 0; which < ModelText::kSectionCount; ++which)
        text = ModelText::ReplaceFirst(std::move(text), ModelText::SectionLine(which), SectionMarker(which));

    ModelText::Lines lines;
    lines.push_back(Tag(0, "data").Open());
    if (text.find("]]>") == std::string::npos) {
        lines.push_back(Tag(0, "model").Attr("lang", languageIndex).Open());
        lines.push_back("<![CDATA[");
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

void WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    QString name = QString::fromStdString(path);
    QSaveFile file(name);
    auto fail = [&](const QString& reason) {
        throw qv::Exception("Cannot create file \"" + path + "\". " + reason.toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit())
        fail(file.errorString());
}

}
