// The model file: the writer of the language, the model text and the graph panels as text lines,
// and the reader that walks the file's XML tree back into them.
#pragma once

#include "app/ModelText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ModelFile {

// One axis of a graph as the file records it. Texts are 8-bit.
struct Axis {
    std::string title;
    double min = 0;
    double max = 10;
    bool exponent = false;
    bool grid = true;
    bool line0 = false;
    friend bool operator==(const Axis&, const Axis&) = default;
};

// One series definition (its points are not stored).
struct Serie {
    std::string name;
    std::string varX;
    std::string varY;
    int line = 0;
    std::int32_t color = 0;
    int point = 0;
    bool lock = false;
    friend bool operator==(const Serie&, const Serie&) = default;
};

struct Graph {
    std::string title;
    bool legend = false;
    bool crossHair = false;
    Axis x;
    Axis y;
    std::vector<Serie> series;
    friend bool operator==(const Graph&, const Graph&) = default;
};

// One visible panel of the graph workspace; `graph` is written only for the type "g".
struct Panel {
    std::string type = "g";
    int position = 1;
    int width = 0;
    int height = 0;
    Graph graph;
};

// Where the writer takes the panels from: the graph workspace's visible panels in dock order.
class PanelSource {
public:
    virtual ~PanelSource() = default;
    virtual std::vector<Panel> ModelFilePanels() const = 0;
};

// The marker that stands for section line `which` (0-2) in a file; empty outside 0-2.
std::string_view SectionMarker(int which);

// The lines of the model file for language `languageIndex` (-1 when none is selected), the
// editor's lines and the panels. Texts are written as they are, except that a quotation mark,
// "<", "&", CR and LF in an attribute value become references, and a model text holding "]]>"
// is written trimmed and escaped as the element's text instead of a CDATA section; both forms
// read back to the same values.
ModelText::Lines BuildModelFile(int languageIndex, const ModelText::Lines& editorLines, const std::vector<Panel>& panels);

// An attribute value with the characters that the format cannot carry turned into references.
std::string EscapeAttribute(std::string_view value);

// The bytes of the file: every line followed by CR LF.
std::string ModelFileBytes(int languageIndex, const ModelText::Lines& editorLines, const std::vector<Panel>& panels);

// What the reader hands over, in file order. A failure part-way leaves whatever was handed over
// before it, so a target that applies each call at once keeps the graphs added until then.
class ModelFileTarget {
public:
    virtual ~ModelFileTarget() = default;
    // The language index of the file's model element (0 when it has none), 0 to 3, or -1 when
    // the model was saved with no language selected or the file names no language.
    virtual void SetLanguage(int index) = 0;
    // The model text: markers turned back into section lines, one empty line appended.
    virtual void SetModelLines(const ModelText::Lines& lines) = 0;
    // A graph panel at side `position`; the calls below act on its graph until the next one.
    virtual void AddGraph(int position) = 0;
    virtual void SetGraphTitle(const std::string& title, bool legend, bool crossHair) = 0;
    // `which` 0 is the x axis, 1 the y axis.
    virtual void SetAxis(int which, const Axis& axis) = 0;
    virtual void AddSerie(const Serie& serie) = 0;
};

// The editor lines of a model text as the file holds it: the first occurrence of each marker
// replaced by its section line, split at CR, LF or CR LF, and one empty line appended.
ModelText::Lines ModelLinesFromFileText(std::string text);

// Reads the model file at `path` (UTF-8) through the XML library and hands its content to
// `target`: the language and the text when the document element has a "model" child (the
// element's name does not matter), then, for each child of "panels" whose "type" is "g", the
// graph by child positions (graph node first child of the panel; x axis, y axis and series
// the graph node's first three children). A file that cannot be opened or parsed, and a panel
// or graph node with too few children, throw qv::Exception with the library's message converted
// to UTF-8 (the path in it kept as it is), after 'Soubor "…": ' when the message does not name
// the file; a document without an element throws 'Soubor "…" neobsahuje žádný prvek XML.'. A
// language index outside -1 to 3 is handed over as -1. Exceptions that `target` throws pass
// unchanged.
void ReadModelFile(const std::string& path, ModelFileTarget& target);

// The whole content of a model file, read before any of it is used.
struct ModelContent {
    struct GraphPanel {
        int position = 0;
        Graph graph;
    };
    // Both set when the file has a "model" element.
    std::optional<int> language;
    std::optional<ModelText::Lines> lines;
    std::vector<GraphPanel> graphs;

    // Hands the content to `target` in file order, as ReadModelFile does.
    void ApplyTo(ModelFileTarget& target) const;
};

// Reads the model file at `path` whole: what ReadModelFile would hand over, or its exception,
// thrown before anything is handed to anyone.
ModelContent ReadModelContent(const std::string& path);

}
